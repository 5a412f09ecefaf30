/*
 * Builds link handles for tests that share the program-wide buffer pool, and runs the transmitter
 * by hand. Wire and ScriptedPeer::Idle both follow the same steps under the handle's lock: start
 * the transmitter when its chunk is empty, copy the chunk out, then report it written with
 * TransmitPump. Feed and the peer put bytes into the receiver through ReceiveChar under that same
 * lock. The peer, installed as the idle routine, decodes what was sent into frames and answers
 * each one with DLE and its sequence byte, followed by whatever reply returns.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "machine_link.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"

// The pool is program-wide: it starts empty with the first live link of a
// test and is emptied after the last, as if each test were a fresh program.
static int live_links = 0;

// Only the first live link resets the shared state, and it does so before adding its buffers, so a
// test with one link starts with a pool of 3, the size the tests' PoolSize checks expect.
MachineLink::MachineLink() {
  if (live_links++ == 0) ResetLinkState();
  h = new LinkHandle;
  AddBuffersToPool(3);
}

MachineLink::~MachineLink() {
  LinkClose(h);
  // The handle is closed before the last link resets the shared state.
  if (--live_links == 0) ResetLinkState();
}

void MachineLink::Feed(const wire::Bytes& bytes) {
  std::lock_guard<std::mutex> g(h->lock);
  for (uint8_t b : bytes) ReceiveChar(*h, b);
}

wire::Bytes MachineLink::Wire(size_t max) {
  std::lock_guard<std::mutex> g(h->lock);
  wire::Bytes out;
  while (out.size() < max) {
    if (h->chunk_fill == 0) {
      StartTransmitter(*h);
      if (h->chunk_fill == 0) break;
    }
    if (TakeRequestStart(*h)) RequestStart(*h);  // as the transport does
    // max caps the total, and only the n bytes actually copied are reported written.
    size_t n = std::min<size_t>(h->chunk_fill, max - out.size());
    out.insert(out.end(), h->chunk, h->chunk + n);
    TransmitPump(*h, n);
  }
  return out;
}

void MachineLink::Queue(const wire::Bytes& data, const std::string& route) {
  MessageBuffer* b = TakeFromPool();
  ASSERT_NE(b, nullptr);
  size_t i = 0;
  // The route characters are followed by two 0xFF bytes; an empty route gives just the two 0xFF.
  for (char c : route) b->route[i++] = static_cast<uint8_t>(c);
  b->route[i++] = 0xFF;
  b->route[i++] = 0xFF;
  std::copy(data.begin(), data.end(), b->data);
  b->length = static_cast<uint16_t>(data.size());
  SendMessage(h, b);
}

void ScriptedPeer::Install() { LinkSetIdleCallback(h_, Idle, reinterpret_cast<std::uintptr_t>(this)); }

int ScriptedPeer::Idle(std::uintptr_t self) {
  auto* p = reinterpret_cast<ScriptedPeer*>(self);
  ++p->steps;
  // A step is counted even when it aborts; returning 0 is what makes the request end with the idle
  // abort.
  if (p->steps == p->abort_at_step) return 0;
  wire::Bytes sent;
  {
    std::lock_guard<std::mutex> g(p->h_->lock);
    // The loop stops once 64 or more bytes are collected, but it copies whole chunks, so one step
    // can take more than 64.
    while (sent.size() < 64) {
      if (p->h_->chunk_fill == 0) {
        StartTransmitter(*p->h_);
        if (p->h_->chunk_fill == 0) break;
      }
      size_t n = p->h_->chunk_fill;
      sent.insert(sent.end(), p->h_->chunk, p->h_->chunk + n);
      TransmitPump(*p->h_, n);
    }
  }
  p->raw.insert(p->raw.end(), sent.begin(), sent.end());
  p->decoder_.Feed(sent);
  // seen_ counts the frames already handled, so each decoded frame is answered exactly once across
  // steps.
  while (p->seen_ < p->decoder_.frames.size()) {
    const wire::Received& req = p->decoder_.frames[p->seen_++];
    p->requests.push_back(req);
    if (p->silent) continue;
    wire::Bytes answer = {wire::DLE, req.seq};
    if (p->reply) {
      wire::Bytes more = p->reply(req);
      answer.insert(answer.end(), more.begin(), more.end());
    }
    // The lock is held only while the answer is fed in; the reply script runs outside it.
    std::lock_guard<std::mutex> g(p->h_->lock);
    for (uint8_t b : answer) ReceiveChar(*p->h_, b);
  }
  return 1;
}

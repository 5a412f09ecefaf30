/*
 * Runs the link's serial framing in-process with no transport. The constructor builds a
 * LinkHandle, fills the pool with three buffers and installs Idle as the idle callback, so every
 * wait step of a Link call runs Idle. Idle collects the frame the transmitter produced through
 * Wire and checks its CRC or LRC. It then records the frame in raw and requests and feeds the
 * script's reply chunks back through ReceiveChar. Feed, Silence and Wire each hold h->lock.
 */
#include <gtest/gtest.h>

#include "modbus_machine.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"

// Link state is reset first so tests can expect PoolSize() to be exactly 3 at the end.
ModbusMachine::ModbusMachine(int link_type, int drop) : rtu_(link_type == kLinkModbusRtu) {
  ResetLinkState();
  h = new LinkHandle;
  h->link_type = link_type;
  h->framing_mode = FramingForLinkType(link_type);
  h->chunk_size = kIoBufferSize;
  h->route.count = static_cast<uint16_t>(drop);
  h->reply_timeout = 50;
  AddBuffersToPool(3);
  LinkSetIdleCallback(h, Idle, reinterpret_cast<std::uintptr_t>(this));
}

ModbusMachine::~ModbusMachine() {
  LinkClose(h);
  ResetLinkState();
}

void ModbusMachine::Feed(const mbwire::Bytes& bytes) {
  std::lock_guard<std::mutex> g(h->lock);
  for (uint8_t b : bytes) ReceiveChar(*h, b);
}

void ModbusMachine::Silence() {
  std::lock_guard<std::mutex> g(h->lock);
  LineSilence(*h);
}

mbwire::Bytes ModbusMachine::Wire() {
  std::lock_guard<std::mutex> g(h->lock);
  mbwire::Bytes out;
  // Refills the chunk from StartTransmitter whenever it is empty, and stops when refilling leaves
  // it empty.
  for (;;) {
    if (h->chunk_fill == 0) {
      StartTransmitter(*h);
      if (h->chunk_fill == 0) break;
    }
    // As the transport does before a request's first byte goes out.
    if (TakeRequestStart(*h)) {
      // Bytes in waiting arrive before the request starts, as a late reply would; on RTU a silence
      // closes them as a frame.
      for (uint8_t b : waiting) ReceiveChar(*h, b);
      if (rtu_ && !waiting.empty()) LineSilence(*h);
      RequestStart(*h);
    }
    out.insert(out.end(), h->chunk, h->chunk + h->chunk_fill);
    TransmitPump(*h, h->chunk_fill);
  }
  return out;
}

int ModbusMachine::Idle(std::uintptr_t self) {
  auto* m = reinterpret_cast<ModbusMachine*>(self);
  ++m->steps;
  mbwire::Bytes sent = m->Wire();
  // No request went out this step, so replies staged in next_step are delivered now instead.
  if (sent.empty()) {
    for (const mbwire::Bytes& chunk : m->next_step) {
      m->Feed(chunk);
      if (m->rtu_) m->Silence();
    }
    m->next_step.clear();
    return 1;
  }
  m->raw.push_back(sent);
  mbwire::Bytes body;
  if (m->rtu_) {
    EXPECT_GE(sent.size(), 4u);
    // Drops the two CRC bytes; framing the body again must give back exactly the bytes sent.
    body.assign(sent.begin(), sent.end() - 2);
    EXPECT_EQ(mbwire::Rtu(body), sent) << "request CRC";
  } else {
    body = mbwire::FromAscii(sent);
    EXPECT_EQ(mbwire::Ascii(body), sent) << "request LRC";
  }
  m->requests.push_back(body);
  if (!m->script) return 1;
  for (const mbwire::Bytes& chunk : m->script(body)) {
    m->Feed(chunk);
    if (m->rtu_) m->Silence();
  }
  return 1;
}

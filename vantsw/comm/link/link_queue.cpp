/*
 * Carries message buffers between the caller's thread and the link's reader thread. A caller puts
 * a request on the send queue under the handle's lock and starts the transmitter. TransmitPump
 * fills the chunk from the transmit machine and wakes the reader thread through the eventfd.
 * Receivers queue complete replies and notify reply_ready. The caller waits in WaitReplyUntil,
 * which drops the lock while the idle routine runs. SendRequest's flags are consumed once, by
 * TakeRequestStart and then RequestStart, before the request's first byte goes out.
 */
#include "vantsw/comm/link/link_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "vantsw/comm/link/framing.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/trace/link_trace.h"

MessageBuffer* BufferQueue::Take() {
  MessageBuffer* b = head;
  if (!b) return nullptr;
  head = b->next;
  // Emptying the queue also clears tail, so the next Put starts again from head.
  if (!head) tail = nullptr;
  // A taken buffer keeps no link into the queue it left.
  b->next = nullptr;
  return b;
}

void BufferQueue::Put(MessageBuffer* b) {
  b->next = nullptr;
  if (tail)
    tail->next = b;
  else
    head = b;
  tail = b;
}

int SendMessage(LinkHandle* h, MessageBuffer* b) {
  // Declared before the lock guard, so it is destroyed after the guard and the trace is written
  // once the lock is released.
  TraceDeferral trace;  // the frame starting now is written after the lock
  std::lock_guard<std::mutex> g(h->lock);
  h->send_queue.Put(b);
  StartTransmitter(*h);
  return 1;
}

int SendRequest(LinkHandle* h, MessageBuffer* b) {
  TraceDeferral trace;
  std::lock_guard<std::mutex> g(h->lock);
  // Both flags are set under the same lock as the enqueue, so the pump cannot gather this
  // request's first chunk before it knows a request starts there.
  h->request_pending = true;
  h->request_unsent = true;
  h->send_queue.Put(b);
  StartTransmitter(*h);
  return 1;
}

static int AlwaysContinue(std::uintptr_t) { return 1; }

MessageBuffer* WaitReply(LinkHandle* h, int steps) {
  // A step count of zero or less only polls, taking a queued reply or null at once.
  if (steps <= 0) {
    std::lock_guard<std::mutex> g(h->lock);
    h->idle_aborted = false;
    return h->reply_queue.Take();
  }
  return WaitReplyUntil(h, ReplyDeadline(steps));
}

MessageBuffer* WaitReplyUntil(LinkHandle* h, LinkClock::time_point deadline) {
  std::unique_lock<std::mutex> g(h->lock);
  h->idle_aborted = false;
  h->reply_wait_ended = false;
  // Three things end the wait: a queued reply, a receiver's EndReplyWait, or the deadline.
  while (h->reply_queue.Empty() && !h->reply_wait_ended) {
    const auto now = LinkClock::now();
    if (now >= deadline) break;
    // The routine is read under the lock on every pass, so a change made with LinkSetIdleCallback
    // takes effect at the next step.
    LinkIdleRoutine idle = h->idle ? h->idle : AlwaysContinue;
    std::uintptr_t argument = h->idle_argument;
    // The idle routine draws and reads keys; the reader thread must be free
    // to queue replies meanwhile. Its time counts against the deadline.
    g.unlock();
    int go_on = idle(argument);
    g.lock();
    if (!go_on) {
      h->idle_aborted = true;
      SetLinkError(h, "Application idle abort");
      // An abort is recorded under the lock, and the reply queue is still checked below.
      SetLinkFailure(h, LinkFailure::kAborted);
      break;
    }
    // Wait for a reply, a receiver ending the wait, the next call of the
    // idle routine or the deadline, whichever comes first.
    const auto until = std::min(deadline, LinkClock::now() + kReplyStep);
    // The predicate guards against spurious wakeups and against a reply queued before the wait
    // began.
    h->reply_ready.wait_until(g, until, [&] { return !h->reply_queue.Empty() || h->reply_wait_ended; });
  }
  // Returns null when nothing is queued, whether the wait ended by deadline, by abort or by
  // EndReplyWait.
  return h->reply_queue.Take();
}

void ReclaimBuffers(LinkHandle* h) {
  std::lock_guard<std::mutex> g(h->lock);
  while (MessageBuffer* b = h->reply_queue.Take()) PutToPool(b);
  while (MessageBuffer* b = h->send_queue.Take()) PutToPool(b);
}

int BufferShortage(LinkHandle* h) {
  SetLinkError(h, "Buffer shortage, try again");
  SetLinkFailure(h, LinkFailure::kRefused);
  // Reclaiming both queues refills the pool for the caller's next attempt.
  ReclaimBuffers(h);
  return 0;
}

void DiscardReplies(LinkHandle* h) {
  std::lock_guard<std::mutex> g(h->lock);
  while (MessageBuffer* b = h->reply_queue.Take()) PutToPool(b);
}

void QueueReply(LinkHandle& h, MessageBuffer* b) {
  h.reply_queue.Put(b);
  h.reply_ready.notify_all();
}

void EndReplyWait(LinkHandle& h) {
  h.reply_wait_ended = true;
  h.reply_ready.notify_all();
}

bool TakeRequestStart(LinkHandle& h) {
  const bool starts = h.request_pending;
  h.request_pending = false;
  return starts;
}

void StartTransmitter(LinkHandle& h) {
  // While kTxWriting is set, the reader thread calls the pump itself after each write, so no
  // second start is needed.
  if (!(h.tx_flags & kTxWriting)) TransmitPump(h, 0);
}

void TransmitPump(LinkHandle& h, size_t n_written) {
  // The count is clamped so that a report of more bytes than the chunk holds cannot underflow
  // chunk_fill.
  if (n_written > h.chunk_fill) n_written = h.chunk_fill;
  // memmove is needed because the ranges overlap. Example: with fill 8 and 3 bytes written, bytes
  // 3 to 7 move to 0 to 4, leaving fill 5.
  std::memmove(h.chunk, h.chunk + n_written, h.chunk_fill - n_written);
  h.chunk_fill = static_cast<uint16_t>(h.chunk_fill - n_written);
  // chunk_size may exceed the array, so the fill is capped at kIoBufferSize.
  uint16_t size = h.chunk_size <= kIoBufferSize ? h.chunk_size : kIoBufferSize;
  while (h.chunk_fill < size) {
    int c = TransmitChar(h);
    // kNoByte, and anything else outside 0 to 255, ends the refill.
    if (c < 0 || c > 0xFF) break;
    h.chunk[h.chunk_fill++] = static_cast<uint8_t>(c);
  }
  if (h.chunk_fill) {
    bool was_writing = h.tx_flags & kTxWriting;
    h.tx_flags |= kTxWriting;
    // The eventfd is signalled only on the change from idle to writing; later chunks are picked up
    // by the reader thread's own pump calls.
    if (!was_writing && h.wake_fd >= 0) {
      uint64_t one = 1;
      ssize_t r = write(h.wake_fd, &one, sizeof one);
      (void)r;  // the counter cannot overflow with one writer per event
    }
  } else {
    // An empty chunk marks the transmitter idle, so that the next StartTransmitter pumps again.
    h.tx_flags &= ~kTxWriting;
  }
}

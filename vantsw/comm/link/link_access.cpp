// The public register-access entry points: handle and argument checks, then
// the link type's driver.
#include <cstdarg>
#include <cstdio>

#include "vantsw/comm/link.h"
#include "vantsw/comm/link/link_drivers.h"
#include "vantsw/comm/link/link_queue.h"
#include "vantsw/comm/link/link_state.h"
#include "vantsw/comm/transport/serial_transport.h"

namespace {

// One request moves at most 128 registers, whatever the link type.
constexpr int kMaxCount = 128;
constexpr long kLastSyMaxRegister = 16384;

// When the handle's type has no driver, types up to 4 are still range-checked, so a damaged handle
// reports a bad register before it reaches Corrupt.
bool SyMaxRange(const LinkHandle* h, const LinkDriver* d) {
  return d ? d->sy_max_registers : h->link_type <= 4;
}

// Works in long so that first + count cannot overflow int. Example: first 16380 with count 5 ends
// at 16384 and passes, while count 6 ends at 16385 and is refused.
bool RegistersInRange(int first, int count) {
  return first >= 1 && static_cast<long>(first) + count - 1 <= kLastSyMaxRegister;
}

bool CountValid(int count) { return count >= 1 && count <= kMaxCount; }

// Reached when the handle's magic is intact but its link type has no driver row.
int Corrupt(LinkHandle* h) {
  SetLinkError(h, "Handle corruption 3");
  SetLinkFailure(h, LinkFailure::kRefused);
  return 0;
}

// A request refused by its arguments: nothing went out.
int Refuse(LinkHandle* h, const char* text) {
  // The text goes through "%s", so a '%' in it is printed as it stands.
  SetLinkError(h, "%s", text);
  SetLinkFailure(h, LinkFailure::kRefused);
  return 0;
}

// A new request: the kind of the last one's failure is forgotten.
bool Begin(LinkHandle* h) {
  // An invalid handle is left untouched, because there is nowhere to store text; LinkLastError
  // then answers "Handle not valid".
  if (!LinkValid(h)) return false;
  SetLinkFailure(h, LinkFailure::kNone);
  return true;
}

}  // namespace

void SetLinkError(LinkHandle* h, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // vsnprintf cuts the text to fit the 84-byte field, terminator included.
  std::vsnprintf(h->last_error, sizeof h->last_error, format, args);
  va_end(args);
}

int LinkReadRegisters(LinkHandle* h, int first, int count, uint16_t* values) {
  if (!Begin(h)) return 0;
  const LinkDriver* d = FindLinkDriver(h->link_type);
  // The range is checked before the count, so a request that fails both reports the register
  // error.
  if (SyMaxRange(h, d) && !RegistersInRange(first, count)) {
    return Refuse(h, "Illegal read register");
  }
  if (!CountValid(count)) {
    return Refuse(h, "Illegal read count");
  }
  return d ? d->read(h, first, count, values) : Corrupt(h);
}

int LinkWriteRegisters(LinkHandle* h, int first, int count, const uint16_t* values) {
  if (!Begin(h)) return 0;
  const LinkDriver* d = FindLinkDriver(h->link_type);
  if (SyMaxRange(h, d) && !RegistersInRange(first, count)) {
    return Refuse(h, "Illegal write register");
  }
  if (!CountValid(count)) {
    return Refuse(h, "Illegal write count");
  }
  return d ? d->write(h, first, count, values) : Corrupt(h);
}

// Input registers get no range check here; only the count is checked before the driver sees the
// request.
int LinkReadInputRegisters(LinkHandle* h, int /*ignored*/, int first, int count, uint16_t* values) {
  if (!Begin(h)) return 0;
  if (!CountValid(count)) {
    return Refuse(h, "Illegal read count");
  }
  const LinkDriver* d = FindLinkDriver(h->link_type);
  if (!d) return Corrupt(h);
  // Without a read_input hook the result is 0, and neither the text nor the kind is set, so the
  // kind keeps the kNone that Begin just stored.
  return d->read_input ? d->read_input(h, first, count, values) : 0;
}

int LinkWriteInputRegisters(LinkHandle* h, int first, int count, const uint16_t* values) {
  if (!Begin(h)) return 0;
  if (!CountValid(count)) {
    return Refuse(h, "Illegal write count");
  }
  const LinkDriver* d = FindLinkDriver(h->link_type);
  if (!d) return Corrupt(h);
  return d->write_input ? d->write_input(h, first, count, values) : 0;
}

const char* LinkLastError(const LinkHandle* h) {
  return LinkValid(h) ? h->last_error : "Handle not valid";
}

LinkFailure LinkLastFailure(const LinkHandle* h, unsigned* code) {
  // The code is filled in first; it is 0 for an invalid handle.
  if (code) *code = LinkValid(h) ? h->failure_code : 0;
  return LinkValid(h) ? h->failure : LinkFailure::kRefused;
}

int LinkSetIdleCallback(LinkHandle* h, LinkIdleRoutine routine, std::uintptr_t argument) {
  if (!LinkValid(h)) return 0;
  // The old idle_argument is kept when the routine is null; WaitReplyUntil's built-in routine
  // ignores its argument.
  h->idle = routine;  // null stands for the routine that always returns 1
  if (routine) h->idle_argument = argument;
  return 1;
}

int LinkSetOptions(LinkHandle* h, int crc, int priority) {
  if (!LinkValid(h)) return 0;
  // tx_flags is guarded by the lock because the transmit machine reads kTxCrc on the reader
  // thread.
  std::lock_guard<std::mutex> g(h->lock);
  if (crc)
    h->tx_flags |= kTxCrc;
  else
    h->tx_flags &= ~kTxCrc;
  h->priority = priority ? 1 : 0;
  return 1;
}

int LinkClose(LinkHandle* h) {
  if (!LinkValid(h)) return 0;
  // The transport is stopped first so that the reader thread no longer touches the queues or
  // buffers. The driver's close and the return of the buffers follow.
  StopSerialTransport(h);
  if (const LinkDriver* d = FindLinkDriver(h->link_type); d && d->close) d->close(h);
  // Buffers still held by this link go back to the pool, which outlives it.
  {
    std::lock_guard<std::mutex> g(h->lock);
    while (MessageBuffer* b = h->reply_queue.Take()) PutToPool(b);
    while (MessageBuffer* b = h->send_queue.Take()) PutToPool(b);
    // PutToPool ignores null, so a link with no message in progress passes through here unchanged.
    PutToPool(h->tx_msg);
    PutToPool(h->rx_msg);
    h->tx_msg = h->rx_msg = nullptr;
  }
  h->magic = 0;
  delete h;
  return 1;
}

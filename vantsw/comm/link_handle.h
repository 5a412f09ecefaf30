// The state of one open link, shared by the register-access layer, the
// protocol drivers and the serial transport.
//
// Threads: the caller's thread builds requests and waits for replies; the
// link's reader thread runs the character machines. Everything below the
// "guarded by lock" line is touched only with `lock` held, except where a
// field says otherwise.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/serial/serial_port.h"
#include "vantsw/comm/gateway/gateway_state.h"
#include "vantsw/comm/link.h"
#include "vantsw/comm/link/framing_mode.h"
#include "vantsw/comm/link_failure.h"

inline constexpr uint32_t kLinkMagic = 0x10BABEEE;
// What a transmit machine returns when it has nothing to send.
inline constexpr int kNoByte = 0xFFFF;

inline constexpr size_t kRouteAreaSize = 18;
inline constexpr size_t kDataAreaSize = 263;
inline constexpr size_t kIoBufferSize = 258;
inline constexpr size_t kLastErrorSize = 84;

// Control characters of the Sy/Max link layer.
inline constexpr uint8_t kSOH = 0x01, kSTX = 0x02, kETX = 0x03, kENQ = 0x05, kDLE = 0x10,
                         kDC1 = 0x11, kDC2 = 0x12, kNAK = 0x15, kSYN = 0x16, kFill = 0xFE;

// Transmit flags.
enum : uint16_t {
  kTxSecondDle = 0x01,
  kTxEnqDue = 0x02,
  kTxAckRequested = 0x04,
  kTxAckCharDue = 0x08,
  kTxBusyRequested = 0x10,
  kTxSynDue = 0x20,
  kTxCrc = 0x40,  // an option (LinkSetOptions), not a pending sequence
  kTxInControl = 0x80,
  kTxWriting = 0x100,
};

// Receive flags.
enum : uint8_t {
  kRxAfterDle = 0x01,
  kRxCheckByte = 0x02,
};

// The unit in which serial messages travel between a request, the queues and
// the character machines. Buffers live in the program-wide pool and are
// recycled; no request allocates one.
struct MessageBuffer {
  MessageBuffer* next = nullptr;
  uint16_t length = 0;                 // bytes used in data
  uint8_t route[kRouteAreaSize] = {};  // Sy/Max route digits + 0xFF 0xFF; Modbus: address
  uint8_t data[kDataAreaSize] = {};
};

// First-in first-out list of buffers linked through `next`.
struct BufferQueue {
  MessageBuffer* head = nullptr;
  MessageBuffer* tail = nullptr;
  MessageBuffer* Take();
  void Put(MessageBuffer* b);
  bool Empty() const { return head == nullptr; }
};

// Base of a driver's own state; each driver derives its small record.
struct LinkDriverState {
  virtual ~LinkDriverState() = default;
};

struct LinkHandle {
  uint32_t magic = kLinkMagic;
  int link_type = kLinkSyMax;
  LinkRoute route;

  // Transport (serial links only). The reader thread reads and writes the
  // port; the caller's thread only changes its settings, which the port
  // allows while a write is in progress.
  std::unique_ptr<serial::SerialPort> port;
  std::string port_path;  // what was opened, to open it again after a failure
  serial::LineSettings last_line;  // its settings, while a reopen has failed
  std::thread reader;
  int wake_fd = -1;  // eventfd: stop, or a chunk is ready to write
  std::mutex io_lock;
  bool stop = false;  // guarded by io_lock: the reader thread is to end
  uint8_t read_buffer[kIoBufferSize] = {};  // reader thread only

  // Set by a receiver that throws away a damaged frame, to end the reply
  // wait at once (EndReplyWait); each link keeps its own, so that ending
  // one link's wait never ends another's.
  std::atomic<bool> reply_wait_ended{false};

  // ---- caller's thread only ----
  uint16_t reply_timeout = 500;  // wait steps
  LinkIdleRoutine idle = nullptr;  // null: the built-in routine returning 1
  std::uintptr_t idle_argument = 0;
  bool idle_aborted = false;  // the last WaitReply ended by the idle routine
  uint16_t transaction = 0;   // Sy/Max and Modbus TCP transaction counter
  uint8_t net_to_net = 0;
  GatewayState gateway;  // gateway links
  // What one protocol keeps beyond this record (a Modbus TCP connection),
  // owned here so that LinkClose frees it with the handle.
  std::unique_ptr<LinkDriverState> driver_state;
  char last_error[kLastErrorSize] = {};
  // The kind of the last failure beside its text (SetLinkFailure), and the
  // slave's code for an exception.
  LinkFailure failure = LinkFailure::kNone;
  unsigned failure_code = 0;

  // ---- guarded by lock ----
  std::mutex lock;
  std::condition_variable reply_ready;
  // The link trace's frames in progress (only while the trace is on).
  std::unique_ptr<LinkDriverState> trace_state;

  FramingMode framing_mode = FramingMode::kSyMax;

  // Receiver.
  uint8_t rx_state = 0;
  uint8_t rx_flags = 0;
  BufferQueue reply_queue;
  MessageBuffer* rx_msg = nullptr;
  uint8_t* rx_cursor = nullptr;
  uint16_t rx_room = 0;
  uint16_t rx_check = 0;
  uint8_t ack_char = kNAK;  // sent after DLE when an acknowledgement is due
  uint8_t rx_seq = kNAK;    // sequence character (RTU: address) of the frame

  // Transmitter and the pump's chunk.
  uint8_t chunk[kIoBufferSize] = {};
  uint16_t chunk_fill = 0;
  uint16_t chunk_size = 8;
  uint8_t tx_state = 0;
  uint16_t tx_flags = 0;
  BufferQueue send_queue;
  MessageBuffer* tx_msg = nullptr;
  const uint8_t* tx_cursor = nullptr;
  uint16_t tx_count = 0;
  uint16_t tx_check = 0;
  uint8_t seq_char = kDC1;
  uint8_t enq_count = 0;
  uint8_t wait_count = 0;
  uint8_t retry_count = 0;

  // The chunk gathered next begins a request (SendRequest): before it goes
  // out the transport throws away what was received (RequestStart).
  bool request_pending = false;
  // From SendRequest until the transport has cleared the receiver for it
  // (RequestStart): frames are not taken meanwhile, since nothing that
  // arrives before the request goes out can be its reply.
  bool request_unsent = false;
  uint16_t reply_expected = 0;  // the line, RTU and ASCII receivers take frames only then
  uint8_t priority = 0;         // Sy/Max extended opcodes
  uint8_t expected_transaction = 0;
};

// Copies a formatted text into the handle's last-error text (cut to fit).
void SetLinkError(LinkHandle* h, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Records the kind of a failure (and an exception's code) beside its text.
inline void SetLinkFailure(LinkHandle* h, LinkFailure kind, unsigned code = 0) {
  h->failure = kind;
  h->failure_code = code;
}

// The line, RTU and ASCII receivers start a frame only while this holds.
inline bool TakingReplies(const LinkHandle& h) { return h.reply_expected && !h.request_unsent; }

// True when h is a live handle.
inline bool LinkValid(const LinkHandle* h) { return h != nullptr && h->magic == kLinkMagic; }

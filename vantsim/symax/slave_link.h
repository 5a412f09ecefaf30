#pragma once
// The slave end of a Sy/Max point-to-point line: frame reception with its
// checks, acknowledgement, NAK and busy answers, enquiry answers, and the
// transmission of reply frames with their own acknowledgement, enquiries and
// retransmission. What a frame means is the handler's business.
//
// Written apart from the utility's master machines on purpose: this is the
// independent peer they are tested against.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vantsim/protocol_engine.h"
#include "vantsim/symax/symax_check.h"

namespace vantsim::symax {

inline constexpr std::uint8_t kSOH = 0x01, kSTX = 0x02, kETX = 0x03, kENQ = 0x05,
                              kDLE = 0x10, kDC1 = 0x11, kDC2 = 0x12, kNAK = 0x15,
                              kSYN = 0x16;
inline constexpr std::size_t kMaxRoute = 16;   // characters, 8 drops
inline constexpr std::size_t kMaxData = 263;

struct Frame {
  std::vector<std::uint8_t> route;  // route characters as on the line
  std::vector<std::uint8_t> data;   // the message, DLEs undoubled
};

struct LinkConfig {
  CheckMode check = CheckMode::Bcc;
  // Silence after our frame before we ask with DLE ENQ, and how often.
  std::int64_t ack_timeout_us = 250'000;
  int enquiries = 10;
  int retries = 8;              // retransmissions after NAK
  std::size_t max_pending = 4;  // replies queued before we answer busy
};

// Misbehaviour on demand, for testing the master's recovery: the next n good
// frames are answered busy, NAKed, or not answered at all.
struct Faults {
  int busy = 0;
  int nak = 0;
  int ignore = 0;
  // A long run's faults: every `every`-th good frame starts a run of
  // `burst` frames ignored, NAKed or refused busy, the three in turn.
  int every = 0;
  int burst = 1;
  int periodic_started = 0;  // runs begun so far (the next kind to use)
};

class SlaveLink : public ProtocolEngine {
 public:
  // Called for every good frame; returns the reply, or none.
  using Handler = std::function<std::optional<Frame>(const Frame&)>;
  // Link events worth a note in a verbose log.
  using Notify = std::function<void(const std::string&)>;

  SlaveLink(LinkConfig config, Handler handler, Notify notify = {});

  void Receive(std::uint8_t byte, std::int64_t now_us) override;
  int NextByte(std::int64_t now_us) override;
  bool HasOutput() const override;
  std::int64_t NextDeadline() const override;
  void OnTimer(std::int64_t now_us) override;

  void SetFaults(const Faults& faults) { faults_ = faults; }

  struct Counters {
    int good = 0, damaged = 0, busy = 0, duplicates = 0, sent = 0, acked = 0, resent = 0,
        given_up = 0;
    // Line bytes of the frames served (each request once, from DLE SOH to
    // its check) and of the reply frames (each once): what a stop-and-wait
    // exchange cannot do without, the measure of a transfer's wire time.
    long request_bytes = 0, reply_bytes = 0;
  };
  const Counters& Stats() const { return stats_; }

 private:
  enum class Rx { Idle, Sequence, Route, Data, Check };

  // Receiving.
  void StartFrame();
  void Plain(std::uint8_t byte);
  void Escaped(std::uint8_t byte);  // frame byte that came after DLE
  void CheckByte(std::uint8_t byte);
  void Damaged(const char* why);
  void FrameDone();
  void LinkControl(std::uint8_t code);  // DC1, DC2, NAK or SYN from the master

  // Sending.
  void Control(std::uint8_t code);  // queue DLE + code
  void BuildFrame();
  void Retransmit(const char* why);
  void GiveUp(const char* why);
  void Note(const std::string& text) const {
    if (notify_) notify_(text);
  }

  LinkConfig config_;
  Handler handler_;
  Notify notify_;
  Faults faults_;
  Counters stats_;

  // Receiver state.
  Rx rx_ = Rx::Idle;
  bool after_dle_ = false;
  int check_left_ = 0;
  int check_index_ = 0;
  long rx_frame_bytes_ = 0;  // line bytes of the frame being received
  std::uint8_t rx_sequence_ = 0;
  FrameCheck rx_check_;
  Frame rx_frame_;
  std::uint8_t last_ack_ = kNAK;  // repeated when the master enquires
  bool has_last_ = false;         // the last frame served, to spot repeats
  std::uint8_t last_sequence_ = 0;
  Frame last_frame_;

  // Transmitter state. A reply frame is laid out whole; glued_ marks bytes
  // that may not be separated from the one before (DLE pairs, and ETX from
  // the check), which is where a control sequence must not be slipped in.
  std::deque<std::uint8_t> controls_;
  int control_partner_ = -1;
  std::deque<Frame> replies_;
  std::vector<std::uint8_t> tx_bytes_;
  std::vector<bool> glued_;
  std::size_t tx_pos_ = 0;
  bool sending_ = false;
  bool waiting_ = false;
  std::int64_t deadline_ = -1;
  int enquiries_left_ = 0;
  int retries_left_ = 0;
  std::uint8_t tx_sequence_ = kDC1;
};

}  // namespace vantsim::symax

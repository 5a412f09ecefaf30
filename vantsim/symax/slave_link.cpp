#include "vantsim/symax/slave_link.h"

#include <cstdio>

namespace vantsim::symax {

namespace {

std::string Hex(std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace

SlaveLink::SlaveLink(LinkConfig config, Handler handler, Notify notify)
    : config_(config), handler_(std::move(handler)), notify_(std::move(notify)),
      rx_check_(config.check) {}

// ---------------------------------------------------------------- receiving

void SlaveLink::Receive(std::uint8_t byte, std::int64_t) {
  if (rx_ != Rx::Idle) ++rx_frame_bytes_;
  // Check bytes are raw: a 0x10 there is not an escape.
  if (rx_ == Rx::Check) {
    CheckByte(byte);
    return;
  }
  if (after_dle_) {
    after_dle_ = false;
    switch (byte) {
      case kSOH:
        StartFrame();
        return;
      case kENQ:
        if (rx_ != Rx::Idle) rx_frame_bytes_ -= 2;  // not part of the frame
        Control(last_ack_);
        return;
      case kDC1:
      case kDC2:
      case kNAK:
      case kSYN:
        // Control sequences may sit between any two bytes of a frame being
        // received; they concern our own frame, not this one.
        if (rx_ != Rx::Idle) rx_frame_bytes_ -= 2;
        LinkControl(byte);
        return;
      default:
        Escaped(byte);
        return;
    }
  }
  if (byte == kDLE) {
    after_dle_ = true;
    return;
  }
  Plain(byte);
}

void SlaveLink::StartFrame() {
  if (rx_ != Rx::Idle) Note("frame restarted by DLE SOH, partial frame dropped");
  rx_ = Rx::Sequence;
  rx_frame_bytes_ = 2;  // DLE SOH
  rx_check_.Reset(config_.check);
  rx_frame_.route.clear();
  rx_frame_.data.clear();
}

void SlaveLink::Plain(std::uint8_t byte) {
  switch (rx_) {
    case Rx::Idle:
      return;  // fill bytes and line noise between frames
    case Rx::Sequence:
      if (byte != kDC1 && byte != kDC2) return Damaged("bad sequence character");
      rx_sequence_ = byte;
      rx_check_.Add(byte);
      rx_ = Rx::Route;
      return;
    case Rx::Route:
      if (rx_frame_.route.size() >= kMaxRoute) return Damaged("route too long");
      rx_frame_.route.push_back(byte);
      rx_check_.Add(byte);
      return;
    case Rx::Data:
      if (rx_frame_.data.size() >= kMaxData) return Damaged("data too long");
      rx_frame_.data.push_back(byte);
      rx_check_.Add(byte);
      return;
    case Rx::Check:
      return;  // not reached: Receive takes check bytes first
  }
}

void SlaveLink::Escaped(std::uint8_t byte) {
  switch (rx_) {
    case Rx::Idle:
      return;
    case Rx::Route:
      if (byte != kSTX) return Damaged("route not ended by DLE STX");
      rx_check_.Add(kDLE);
      rx_check_.Add(kSTX);
      rx_ = Rx::Data;
      return;
    case Rx::Data:
      if (byte == kETX) {
        rx_check_.Add(kDLE);
        rx_check_.Add(kETX);
        rx_ = Rx::Check;
        check_index_ = 0;
        check_left_ = rx_check_.Size();
        return;
      }
      if (byte != kDLE) return Damaged(("DLE " + Hex(byte) + " inside data").c_str());
      if (rx_frame_.data.size() >= kMaxData) return Damaged("data too long");
      rx_check_.Add(kDLE);  // both copies of a doubled DLE are covered
      rx_check_.Add(kDLE);
      rx_frame_.data.push_back(kDLE);
      return;
    default:
      return Damaged(("DLE " + Hex(byte) + " out of place").c_str());
  }
}

void SlaveLink::CheckByte(std::uint8_t byte) {
  if (byte != rx_check_.Byte(check_index_)) return Damaged("bad check");
  ++check_index_;
  if (--check_left_ == 0) FrameDone();
}

void SlaveLink::Damaged(const char* why) {
  ++stats_.damaged;
  Note(std::string("damaged frame: ") + why + ", NAK");
  rx_ = Rx::Idle;
  last_ack_ = kNAK;
  Control(kNAK);
}

void SlaveLink::FrameDone() {
  rx_ = Rx::Idle;
  ++stats_.good;
  if (faults_.every > 0 && stats_.good % faults_.every == 0) {
    int* kinds[] = {&faults_.ignore, &faults_.nak, &faults_.busy};
    *kinds[faults_.periodic_started++ % 3] = faults_.burst;
  }
  if (faults_.ignore > 0) {
    --faults_.ignore;
    Note("good frame ignored on purpose");
    return;
  }
  if (faults_.nak > 0) {
    --faults_.nak;
    Note("good frame NAKed on purpose");
    last_ack_ = kNAK;
    Control(kNAK);
    return;
  }
  if (faults_.busy > 0 || replies_.size() >= config_.max_pending) {
    if (faults_.busy > 0) --faults_.busy;
    ++stats_.busy;
    Note("busy: frame refused with DLE SYN");
    // Repeated on enquiry, so a master that missed it keeps retrying.
    last_ack_ = kSYN;
    Control(kSYN);
    return;
  }
  last_ack_ = rx_sequence_;
  Control(rx_sequence_);
  // A master that lost our acknowledgement (or took a stale one for a NAK)
  // sends the same frame again with the same sequence character: answer it,
  // but do not carry the request out twice.
  if (has_last_ && rx_sequence_ == last_sequence_ && rx_frame_.route == last_frame_.route &&
      rx_frame_.data == last_frame_.data) {
    ++stats_.duplicates;
    Note("duplicate frame acknowledged again, not served twice");
    return;
  }
  stats_.request_bytes += rx_frame_bytes_;
  has_last_ = true;
  last_sequence_ = rx_sequence_;
  last_frame_ = rx_frame_;
  if (handler_) {
    if (auto reply = handler_(rx_frame_)) replies_.push_back(std::move(*reply));
  }
}

void SlaveLink::LinkControl(std::uint8_t code) {
  if (!waiting_) return;  // nothing of ours is awaiting an answer
  if (code == kSYN) {
    // The master had no buffer: keep trying as long as it says so.
    retries_left_ = config_.retries;
  }
  if (code == tx_sequence_) {
    ++stats_.acked;
    waiting_ = false;
    deadline_ = -1;
    replies_.pop_front();
    tx_sequence_ = tx_sequence_ == kDC1 ? kDC2 : kDC1;
    return;
  }
  Retransmit(code == kSYN ? "master busy" : code == kNAK ? "NAK" : "wrong acknowledgement");
}

// ------------------------------------------------------------------ sending

void SlaveLink::Control(std::uint8_t code) {
  // An enquiry storm is answered once per queued slot; the master asks again.
  if (controls_.size() < 8) controls_.push_back(code);
}

void SlaveLink::BuildFrame() {
  const Frame& f = replies_.front();
  tx_bytes_.clear();
  glued_.clear();
  FrameCheck check(config_.check);
  auto put = [&](std::uint8_t b, bool glued, bool checked) {
    tx_bytes_.push_back(b);
    glued_.push_back(glued);
    if (checked) check.Add(b);
  };
  put(kDLE, false, false);
  put(kSOH, true, false);
  put(tx_sequence_, false, true);
  for (std::uint8_t c : f.route) put(c, false, true);
  put(kDLE, false, true);
  put(kSTX, true, true);
  for (std::uint8_t b : f.data) {
    put(b, false, true);
    if (b == kDLE) put(kDLE, true, true);
  }
  put(kDLE, false, true);
  put(kETX, true, true);
  for (int i = 0; i < check.Size(); ++i) put(check.Byte(i), true, false);
  tx_pos_ = 0;
}

int SlaveLink::NextByte(std::int64_t now_us) {
  if (control_partner_ >= 0) {
    const int b = control_partner_;
    control_partner_ = -1;
    return b;
  }
  const bool in_glued = sending_ && tx_pos_ < tx_bytes_.size() && glued_[tx_pos_];
  if (!in_glued && !controls_.empty()) {
    control_partner_ = controls_.front();
    controls_.pop_front();
    return kDLE;
  }
  if (!sending_ && !waiting_ && !replies_.empty()) {
    BuildFrame();
    stats_.reply_bytes += static_cast<long>(tx_bytes_.size());
    sending_ = true;
    retries_left_ = config_.retries;
  }
  if (!sending_) return -1;
  const std::uint8_t b = tx_bytes_[tx_pos_++];
  if (tx_pos_ == tx_bytes_.size()) {
    ++stats_.sent;
    sending_ = false;
    waiting_ = true;
    enquiries_left_ = config_.enquiries;
    deadline_ = now_us + config_.ack_timeout_us;
  }
  return b;
}

bool SlaveLink::HasOutput() const {
  return control_partner_ >= 0 || !controls_.empty() || sending_ ||
         (!waiting_ && !replies_.empty());
}

std::int64_t SlaveLink::NextDeadline() const { return waiting_ ? deadline_ : -1; }

void SlaveLink::OnTimer(std::int64_t now_us) {
  if (!waiting_ || now_us < deadline_) return;
  if (enquiries_left_ > 0) {
    --enquiries_left_;
    Control(kENQ);
    deadline_ = now_us + config_.ack_timeout_us;
    return;
  }
  GiveUp("no acknowledgement after enquiries");
}

void SlaveLink::Retransmit(const char* why) {
  if (retries_left_ <= 0) return GiveUp(why);
  --retries_left_;
  ++stats_.resent;
  Note(std::string("reply sent again: ") + why);
  waiting_ = false;
  deadline_ = -1;
  sending_ = true;
  tx_pos_ = 0;  // same frame, same sequence character
}

void SlaveLink::GiveUp(const char* why) {
  ++stats_.given_up;
  Note(std::string("reply given up: ") + why);
  // The sequence character stays: only an acknowledged frame changes it.
  waiting_ = false;
  sending_ = false;
  deadline_ = -1;
  replies_.pop_front();
}

}  // namespace vantsim::symax

/*
 * Plays a firmware loader on a byte line. Receive moves between Idle, Line and Frame: a ':' starts
 * a command line that CR hands to Command, and a 'Y' right after ':' switches to a hex frame read
 * two digits per byte. Command and Record log each request, let Fault replace the reply, and
 * otherwise answer with a status (two hex digits, CR, the fixed tail) or a text line ending in CR.
 * Flash writes need an E first, W also a K0, and C counts addresses differing from the expected
 * image. Replies queue in out_, and a granted rate takes effect when NextByte empties it.
 */
#include "vantsim/loader/loader_engine.h"

#include <cstdio>
#include <cstdlib>

namespace vantsim {

namespace {

// What follows the two digits and the carriage return of a status reply;
// the downloader reads these four bytes and ignores them.
constexpr const char kStatusTail[] = "\nOK\n";

bool IsUpperHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}
// Assumes an upper-case hex digit, as IsUpperHex checks.
int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

std::string Hex2(unsigned v) {
  char text[8];
  // Masking keeps two digits, e.g. 0x1A5 gives "A5".
  std::snprintf(text, sizeof text, "%02X", v & 0xFF);
  return text;
}

}  // namespace

LoaderEngine::LoaderEngine(const LoaderConfig& config, RequestLog& log)
    : config_(config), log_(log), baud_(config.start_baud) {}

void LoaderEngine::Put(const std::string& bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void LoaderEngine::Status(int value) {
  // e.g. Status(0x10) queues "10", CR, then the tail.
  Put(Hex2(value) + "\r" + kStatusTail);
}

// Text replies end at their carriage return, with nothing after it that
// could be taken for the start of the next reply.
void LoaderEngine::Text(const std::string& text) { Put(text + "\r"); }

bool LoaderEngine::Fault(const std::string& key) {
  // Every call counts its key from 1 whether or not a rule fires, so @N names the Nth time that
  // command reaches Fault.
  int n = ++seen_[key];
  for (const LoaderFault& f : config_.faults) {
    if (f.command != key) continue;
    // first 0 matches every occurrence; otherwise only the Nth, or with onwards the Nth and later,
    // e.g. first 2 with onwards gives 2, 3, 4 and so on.
    if (f.first != 0 && !(n == f.first || (f.onwards && n > f.first)))
      continue;
    log_.Event("fault on " + key);
    // Only the first matching rule applies.
    switch (f.kind) {
      // Nothing is queued.
      case LoaderFaultKind::NoReply: break;
      case LoaderFaultKind::Status: Status(f.value); break;
      case LoaderFaultKind::ShortStatus: Put("00\r"); break;
      case LoaderFaultKind::LowerCase: {
        char text[8];
        // Lower-case hex, 0x0A when no value was given, e.g. "0a" and CR, then the tail.
        std::snprintf(text, sizeof text, "%02x\r", f.value ? f.value : 0x0A);
        Put(std::string(text) + kStatusTail);
        break;
      }
      case LoaderFaultKind::Garbage: Put(std::string("#~\x7f\r!?&")); break;
      case LoaderFaultKind::Text: Text(f.text); break;
      // Only the flag is set; nothing is queued.
      case LoaderFaultKind::Hangup: hung_up_ = true; break;
    }
    // On true the caller skips its normal reply, and most callers also skip the command's effect.
    return true;
  }
  return false;
}

void LoaderEngine::Receive(std::uint8_t byte, std::int64_t now_us) {
  char c = static_cast<char>(byte);
  switch (state_) {
    case State::Frame:
      FrameByte(c, now_us);
      return;
    case State::Line:
      // The state returns to Idle before Command runs, so the next command needs its own ':'.
      if (c == '\r') {
        state_ = State::Idle;
        Command(line_);
      } else if (c == ':') {
        // A ':' inside a line discards it and starts a new one, staying in Line.
        log_.Request("BROKEN " + line_);
        line_.clear();
      } else if (line_.empty() && c == 'Y') {
        // Only as the first character after ':' does 'Y' start a frame; frame_need_ of 1 awaits
        // the opcode byte, and the idle deadline starts now.
        state_ = State::Frame;
        frame_hex_.clear();
        frame_.clear();
        frame_need_ = 1;
        frame_deadline_ = now_us + config_.frame_idle_us;
      } else if (line_.size() > 600) {
        log_.Request("BROKEN " + line_.substr(0, 40));
        state_ = State::Idle;
      } else {
        line_.push_back(c);
      }
      return;
    case State::Idle:
      if (c == ':') {
        state_ = State::Line;
        line_.clear();
      } else {
        // Bytes outside a line are only logged, never answered.
        log_.Request("STRAY " + Hex2(byte));
      }
      return;
  }
}

void LoaderEngine::Command(const std::string& text) {
  if (text.empty()) {
    log_.Request("BROKEN");
    return;
  }
  // Record prefixes are tried before the exact commands, the remainder going to Record as its hex
  // body.
  for (const char* letters : {"Z42", "W", "X", "F"}) {
    std::string l = letters;
    if (text.compare(0, l.size(), l) == 0) return Record(l, text.substr(l.size()));
  }
  if (text == "N") {
    log_.Request("N");
    if (!Fault("N")) Text(config_.module_type);
  } else if (text == "R") {
    log_.Request("R");
    if (!Fault("R")) Text(config_.revision);
  } else if (text[0] == 'U' && text.size() == 3 && IsUpperHex(text[1]) &&
             IsUpperHex(text[2])) {
    // U takes exactly two upper-case hex digits, e.g. "U0F"; the digits are only logged.
    log_.Request(text);
    if (!Fault("U")) Text(config_.usercode);
  } else if (text == "K0") {
    log_.Request("K0");
    if (!Fault("K")) {
      keyed_ = true;
      Status(0);
    }
  } else if (text == "E") {
    log_.Request("E");
    if (!Fault("E")) {
      erased_ = true;
      flash_.clear();
      Status(0);
    }
  } else if (text == "C") {
    log_.Request("C");
    if (Fault("C")) return;
    // With no expected image the count stays 0.
    size_t differ = 0;
    if (!config_.expected.empty()) {
      // Missing or different bytes and bytes outside the image each count; e.g. 100 expected
      // bytes, 99 written right and one stray byte elsewhere give 00000002.
      for (const auto& [address, byte] : config_.expected) {
        auto it = flash_.find(address);
        if (it == flash_.end() || it->second != byte) ++differ;
      }
      for (const auto& [address, byte] : flash_)
        if (!config_.expected.count(address)) ++differ;
    }
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08zX", differ);
    Text(sum);
  } else if (text == "Q") {
    log_.Request("Q");
    if (!Fault("Q")) Text("LOADER EXIT");
  } else if (text == "D444F4E45") {
    log_.Request("D444F4E45");
    // D gets a reply only from a fault.
    Fault("D");  // nothing is awaited either way
  } else if (text == "B57600" || text == "B38400") {
    log_.Request(text);
    if (Fault("B")) return;
    int rate = std::atoi(text.c_str() + 1);
    // Only these two rates reach here.
    bool refused = rate == 57600 ? config_.refuse_57600 : config_.refuse_38400;
    if (refused) {
      // A refusal is the rate behind '*', e.g. "*57600" and CR.
      Text(std::string(1, '*') + text.substr(1));
      return;
    }
    Text(text.substr(1));
    // With baud_switch_lies the rate is confirmed but never taken.
    if (!config_.baud_switch_lies) pending_baud_ = rate;
  } else {
    log_.Request("UNKNOWN " + text);
    Text("?");
  }
}

void LoaderEngine::Record(const std::string& letters, const std::string& body) {
  // Six hex digits of address and whole bytes after them; e.g. body "00100041" is address 0x001000
  // with one byte 0x41.
  bool valid = body.size() >= 6 && body.size() % 2 == 0;
  for (char c : body) valid = valid && IsUpperHex(c);
  if (!valid) {
    log_.Request("BADRECORD " + letters + body.substr(0, 40));
    Status(0x10);
    return;
  }
  uint32_t address = 0;
  for (int i = 0; i < 6; ++i) address = address * 16 + HexValue(body[i]);
  std::vector<uint8_t> data;
  for (size_t i = 6; i < body.size(); i += 2)
    data.push_back(static_cast<uint8_t>(HexValue(body[i]) * 16 + HexValue(body[i + 1])));
  char line[64];
  std::snprintf(line, sizeof line, "%s %06X %zu", letters.c_str(), address,
                data.size());
  log_.Request(line);
  // The fault key is the first letter, so Z42 records use "Z".
  if (Fault(letters.substr(0, 1))) return;

  const size_t n = data.size();
  // Z42 takes 1 to 8 data bytes, W 1 to 128, X and F 9 to 128.
  bool size_ok = letters == "Z42" ? n >= 1 && n <= 8
                 : letters == "W" ? n >= 1 && n <= 128
                                  : n >= 9 && n <= 128;
  // Each of these refusals answers status 10 and writes nothing.
  if (!size_ok || !erased_ || (letters == "W" && !keyed_) ||
      (letters == "X" && config_.refuse_x)) {
    Status(0x10);
    return;
  }
  // Later records overwrite earlier bytes at the same address.
  for (size_t i = 0; i < n; ++i) flash_[address + static_cast<uint32_t>(i)] = data[i];
  Status(0);
}

void LoaderEngine::FrameByte(char c, int64_t now_us) {
  // A ':' cuts the frame and starts a new command line at once; CR or another non-hex character
  // only ends the frame.
  if (c == ':' || c == '\r' || !IsUpperHex(c)) {
    FrameBroken(c == ':' ? "CUT" : "BADCHAR");
    if (c == ':') {
      state_ = State::Line;
      line_.clear();
    }
    return;
  }
  // Each accepted digit pushes the idle deadline back.
  frame_deadline_ = now_us + config_.frame_idle_us;
  frame_hex_.push_back(c);
  // A byte is complete only on its second digit.
  if (frame_hex_.size() % 2) return;
  uint8_t b = static_cast<uint8_t>(HexValue(frame_hex_[frame_hex_.size() - 2]) * 16 +
                                   HexValue(c));
  frame_.push_back(b);
  --frame_need_;
  // frame_need_ counts the bytes still expected after this one.
  if (frame_.size() == 1) {
    // The opcode says how many operand bytes follow.
    switch (b) {
      case 0x00: frame_need_ = 0; break;
      case 0x01: case 0x03: case 0x0C: case 0x0D: case 0x0E:
        // sdr_bytes_ comes from the last 0x08 frame.
        frame_need_ = sdr_bytes_; break;
      case 0x02: frame_need_ = 1; break;  // the length byte, then the bits
      case 0x04: case 0x08: frame_need_ = 4; break;
      case 0x07: case 0x12: case 0x13: case 0x14: frame_need_ = 1; break;
      case 0x09: case 0x0F: case 0x10: case 0x11:
        frame_need_ = 2 * sdr_bytes_; break;
      default:
        // An unknown opcode ends the frame with status 01.
        FrameBroken("OPCODE " + Hex2(b));
        return;
    }
  } else if (frame_[0] == 0x02 && frame_.size() == 2) {
    // The length byte is a bit count rounded up to bytes, e.g. 12 bits need 2 more bytes.
    frame_need_ = (b + 7) / 8;
  }
  if (frame_need_ == 0) FrameDone();
}

void LoaderEngine::FrameDone() {
  state_ = State::Idle;
  frame_deadline_ = -1;
  // Opcode 0x08 carries a big-endian 32-bit bit count that sets the operand length of later
  // frames, e.g. 33 bits give 5 bytes.
  if (frame_[0] == 0x08) {
    uint32_t bits = (uint32_t(frame_[1]) << 24) | (frame_[2] << 16) |
                    (frame_[3] << 8) | frame_[4];
    // Widened so that adding 7 cannot wrap for counts near 2^32.
    sdr_bytes_ = static_cast<int>((uint64_t(bits) + 7) / 8);
  }
  // Recorded and logged before Fault runs, so a faulted frame is still kept.
  frames_.push_back(frame_hex_);
  log_.Request("Y " + frame_hex_);
  if (!Fault("Y")) Status(0);
}

void LoaderEngine::FrameBroken(const std::string& why) {
  state_ = State::Idle;
  frame_deadline_ = -1;
  log_.Request("Y " + why + " " + frame_hex_);
  // Every broken frame answers status 01.
  Status(0x01);
}

std::int64_t LoaderEngine::NextDeadline() const {
  // The timer is armed only while a frame is in progress.
  return state_ == State::Frame ? frame_deadline_ : -1;
}

void LoaderEngine::OnTimer(std::int64_t now_us) {
  if (state_ == State::Frame && frame_deadline_ >= 0 && now_us >= frame_deadline_)
    FrameBroken("INCOMPLETE");
}

int LoaderEngine::NextByte(std::int64_t) {
  if (out_.empty()) return -1;
  int b = out_.front();
  out_.pop_front();
  // A new rate takes effect once the reply that granted it has gone out.
  if (out_.empty() && pending_baud_) {
    // e.g. after "B57600" the reply leaves at the old rate, and baud_ becomes 57600 only once its
    // last byte is taken.
    baud_ = pending_baud_;
    pending_baud_ = 0;
  }
  return b;
}

// Parses CMD[@N[+]]=KIND[:VALUE], e.g. "W@3+=status:10".
bool ParseLoaderFault(const std::string& rule, LoaderFault* fault,
                      std::string* error) {
  LoaderFault f;
  size_t eq = rule.find('=');
  if (eq == std::string::npos || eq == 0) {
    *error = "fault \"" + rule + "\": expected CMD[@N[+]]=KIND[:VALUE]";
    return false;
  }
  std::string target = rule.substr(0, eq), what = rule.substr(eq + 1);
  size_t at = target.find('@');
  // Without '@' the whole target is the command.
  f.command = target.substr(0, at);
  static const std::string kCommands[] = {"N", "R", "U", "K", "E", "C", "Q",
                                          "B", "D", "X", "F", "Z", "W", "Y"};
  bool known = false;
  for (const std::string& k : kCommands) known = known || k == f.command;
  if (!known) {
    *error = "fault \"" + rule + "\": unknown command " + f.command;
    return false;
  }
  if (at != std::string::npos) {
    std::string n = target.substr(at + 1);
    if (!n.empty() && n.back() == '+') {
      f.onwards = true;
      n.pop_back();
    }
    // Zero or a non-numeric count is refused below.
    f.first = std::atoi(n.c_str());
    if (f.first <= 0) {
      *error = "fault \"" + rule + "\": the occurrence counts from 1";
      return false;
    }
  }
  // Without ':' the whole text is the kind and the value is empty.
  std::string kind = what.substr(0, what.find(':'));
  std::string value =
      what.find(':') == std::string::npos ? "" : what.substr(what.find(':') + 1);
  if (kind == "none") f.kind = LoaderFaultKind::NoReply;
  else if (kind == "status") f.kind = LoaderFaultKind::Status;
  else if (kind == "short") f.kind = LoaderFaultKind::ShortStatus;
  else if (kind == "lower") f.kind = LoaderFaultKind::LowerCase;
  else if (kind == "garbage") f.kind = LoaderFaultKind::Garbage;
  else if (kind == "text") f.kind = LoaderFaultKind::Text;
  else if (kind == "hangup") f.kind = LoaderFaultKind::Hangup;
  else {
    *error = "fault \"" + rule + "\": unknown kind " + kind;
    return false;
  }
  if (f.kind == LoaderFaultKind::Text) {
    f.text = value;
  } else if (!value.empty()) {
    // A mistyped value must not quietly become status 00 (success).
    char* end = nullptr;
    // Base 16, so "status:10" means 0x10.
    long v = std::strtol(value.c_str(), &end, 16);
    if (*end != '\0' || v < 0 || v > 0xFF) {
      *error = "fault \"" + rule + "\": the value is one byte in hexadecimal";
      return false;
    }
    f.value = static_cast<int>(v);
  }
  // Only status needs a value; other kinds use 0 when none is given.
  if (f.kind == LoaderFaultKind::Status && value.empty()) {
    *error = "fault \"" + rule + "\": status needs a hexadecimal value";
    return false;
  }
  *fault = f;
  return true;
}

}  // namespace vantsim

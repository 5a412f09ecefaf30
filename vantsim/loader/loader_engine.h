#pragma once
// The module's serial loader, played byte by byte: it answers ":N", ":R",
// ":U", ":K0", ":E", the data records, ":C", ":Q", ":D", ":B" and the ":Y"
// XSVF frames the way the module does, at the rate it is set to, and can be
// told to misbehave (the faults below) so that every failure path of a
// download can be driven from a test or from the command line.
//
// It keeps its own reading of the protocol and of XSVF instruction lengths
// on purpose: it is the independent peer the downloader is tested against.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "vantsim/protocol_engine.h"
#include "vantsim/request_log.h"

namespace vantsim {

// What a fault does to the reply of the command it hits.
enum class LoaderFaultKind {
  NoReply,      // say nothing
  Status,       // a status reply with `value`
  ShortStatus,  // "00\r" and nothing after it
  LowerCase,    // a status reply in lower-case digits ("0a\r....")
  Garbage,      // bytes that are neither a status nor a text reply
  Text,         // a text reply of `text` instead of the real one
  Hangup,       // the line goes away (the adapter is pulled)
};

struct LoaderFault {
  std::string command;  // "N", "R", "U", "K", "E", "C", "Q", "B", "D",
                        // "X", "F", "Z", "W" or "Y"
  int first = 0;        // 0: every occurrence; else from the first-th (1-based)
  bool onwards = false; // with first: that occurrence and all after it
  LoaderFaultKind kind = LoaderFaultKind::NoReply;
  int value = 0;
  std::string text;
};

// Parses "CMD[@N[+]]=KIND[:VALUE]", KIND one of none, status:HH, short,
// lower, garbage, text:TEXT, hangup. False with *error on a bad fault rule.
bool ParseLoaderFault(const std::string& rule, LoaderFault* fault,
                      std::string* error);

struct LoaderConfig {
  std::string module_type = "VNT IBS MASTER";
  std::string revision = "VNT 01Jan14";
  std::string usercode = "VU01";
  int start_baud = 19200;
  bool refuse_57600 = false;
  bool refuse_38400 = false;
  // Says yes to a rate but keeps the old one (a loader that cannot switch).
  bool baud_switch_lies = false;
  // Refuses "X" records (an older loader that knows only "F" and "Z42").
  bool refuse_x = false;
  // What ":C" checks the programmed flash against: address -> byte. Empty:
  // any programming counts as correct.
  std::map<uint32_t, uint8_t> expected;
  std::vector<LoaderFault> faults;
  // An XSVF frame that stops in the middle of an instruction is answered
  // with an error after this long without a byte.
  int64_t frame_idle_us = 300000;
  // Replies go out at once instead of taking the line time of the rate
  // (speed tests of the downloader's own code).
  bool instant = false;
};

// Reads a ".vld" firmware image into the map ":C" compares with. False with
// *error when the file cannot be read or is not a firmware image.
bool LoadExpectedImage(const std::string& path,
                       std::map<uint32_t, uint8_t>* expected,
                       std::string* error);

class LoaderEngine : public ProtocolEngine {
 public:
  LoaderEngine(const LoaderConfig& config, RequestLog& log);

  void Receive(std::uint8_t byte, std::int64_t now_us) override;
  int NextByte(std::int64_t now_us) override;
  bool HasOutput() const override { return !out_.empty(); }
  std::int64_t NextDeadline() const override;
  void OnTimer(std::int64_t now_us) override;

  // The rate the loader listens and talks at now; bytes the line carries
  // at any other rate are noise to it.
  int Baud() const { return baud_; }
  // Set when a Hangup fault fired: the line must be torn down.
  bool HungUp() const { return hung_up_; }

  const std::map<uint32_t, uint8_t>& Flash() const { return flash_; }
  // Every ":Y" frame received, as its hexadecimal text.
  const std::vector<std::string>& Frames() const { return frames_; }
  bool Keyed() const { return keyed_; }

 private:
  void Command(const std::string& text);
  void Record(const std::string& letters, const std::string& body);
  void FrameByte(char c, int64_t now_us);
  void FrameDone();
  void FrameBroken(const std::string& why);
  // Applies a fault for this command, if one is due; true when it replaced
  // the reply.
  bool Fault(const std::string& key);
  void Status(int value);
  void Text(const std::string& text);
  void Put(const std::string& bytes);

  LoaderConfig config_;
  RequestLog& log_;
  std::map<std::string, int> seen_;  // occurrences per command key
  std::deque<uint8_t> out_;
  int baud_;
  int pending_baud_ = 0;
  bool hung_up_ = false;

  enum class State { Idle, Line, Frame } state_ = State::Idle;
  std::string line_;

  // The ":Y" frame being received.
  std::string frame_hex_;
  std::vector<uint8_t> frame_;
  int frame_need_ = 1;  // bytes still to come before the instruction is whole
  int64_t frame_deadline_ = -1;
  int sdr_bytes_ = 0;

  bool erased_ = false;
  bool keyed_ = false;
  std::map<uint32_t, uint8_t> flash_;
  std::vector<std::string> frames_;
};

}  // namespace vantsim

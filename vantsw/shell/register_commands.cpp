/*
 * Runs the register commands over a ScriptLink. It loads the setup file and refuses a register set
 * the link type cannot reach before connecting. It then connects and sends the requests that
 * PlanReads or PlanWrites cut the range into. A read is either one round or, with an interval, a
 * watch of timed rounds that ends after the given count or on SIGINT or SIGTERM. The signal
 * handler sets g_interrupted, and the round loop, WaitUntil and the link's idle callback all read
 * it.
 */
#include "vantsw/shell/register_commands.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "vantsw/shell/register_requests.h"
#include "vantsw/shell/script_link.h"

namespace {

using Clock = std::chrono::steady_clock;

// This is volatile sig_atomic_t because a signal handler writes it while the main flow reads it.
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// A request that waits for its reply gives up at once after Ctrl-C.
int KeepWaiting(std::uintptr_t) { return g_interrupted ? 0 : 1; }

// Ctrl-C ends a watch between or during rounds instead of killing the
// program, so the link is closed and the port given back as usual.
class InterruptCatcher {
 public:
  // Clears a flag left by an earlier watch and saves the previous handlers, which the destructor
  // puts back when Watch returns.
  InterruptCatcher() {
    g_interrupted = 0;
    struct sigaction a = {};
    a.sa_handler = OnInterrupt;
    sigemptyset(&a.sa_mask);
    sigaction(SIGINT, &a, &old_int_);
    sigaction(SIGTERM, &a, &old_term_);
  }
  ~InterruptCatcher() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
  }

 private:
  struct sigaction old_int_ = {}, old_term_ = {};
};

// Reached only for the input registers: every link type has holding ones.
int NoInputRegisters(bool write) {
  std::fprintf(stderr, "vantsw: the link of the setup file cannot %s input (3x) registers: %s\n",
               write ? "write" : "read",
               write ? "only Modbus links (RTU, ASCII, TCP) write them" : "a gateway has no such request");
  return kExitUsage;
}

// One round: all registers or none; false with the link's text in *why.
bool ReadRound(LinkHandle* link, int link_type, const RegisterRange& range, std::vector<uint16_t>* values,
               std::string* why) {
  // The vector is sized and zeroed first, and each run fills its slice at run.offset. On a Modbus
  // link, 1:300 splits into 125 registers at 1, 125 at 126 and 50 at 251. A failure leaves the
  // vector partly filled, and callers then print nothing.
  values->assign(static_cast<std::size_t>(range.count), 0);
  for (const RegisterRun& run : PlanReads(link_type, range.set, range.first, range.count)) {
    uint16_t* into = values->data() + run.offset;
    const int ok = range.set == RegisterSet::kInput ? LinkReadInputRegisters(link, 0, run.first, run.count, into)
                                                    : LinkReadRegisters(link, run.first, run.count, into);
    if (!ok) {
      *why = LinkLastError(link);
      return false;
    }
  }
  return true;
}

void PrintRound(const std::string& head, const RegisterRange& range, const std::vector<uint16_t>& values, bool hex) {
  for (int i = 0; i < range.count; ++i) {
    const unsigned v = values[static_cast<std::size_t>(i)];
    // A value prints as 0xFFFF in hex mode and 65535 otherwise, after the register's number
    // without a 3x prefix.
    if (hex)
      std::printf("%s%d 0x%04X\n", head.c_str(), range.first + i, v);
    else
      std::printf("%s%d %u\n", head.c_str(), range.first + i, v);
  }
  std::fflush(stdout);  // a watch piped into another program shows each round as it comes
}

long long NowMilliseconds() {
  // The time stamp uses the wall clock; pacing uses the steady clock.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Sleeps until the deadline or Ctrl-C.
void WaitUntil(Clock::time_point deadline) {
  while (!g_interrupted) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    // Sleeps at most 20 ms at a time, so the flag is checked at least that often.
    std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(20)));
  }
}

int Watch(LinkHandle* link, int link_type, const ReadCommand& command) {
  InterruptCatcher catcher;
  // Lets a request that is waiting for its reply give up once the flag is set; the callback is
  // removed again before returning.
  LinkSetIdleCallback(link, KeepWaiting, 0);
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(command.interval));
  bool any_failed = false;
  Clock::time_point next = Clock::now();
  std::vector<uint16_t> values;
  // A rounds value of 0 sets no limit, and the watch then ends only on an interrupt.
  for (long round = 0; !g_interrupted && (command.rounds == 0 || round < command.rounds); ++round) {
    if (round > 0) WaitUntil(next);
    if (g_interrupted) break;
    // Rounds keep their pace; one that overran starts the next at once.
    next = std::max(next + period, Clock::now());
    const std::string time = IsoTime(NowMilliseconds());
    std::string why;
    if (ReadRound(link, link_type, command.range, &values, &why)) {
      PrintRound(time + " ", command.range, values, command.hex);
    } else if (!g_interrupted) {
      any_failed = true;
      std::fprintf(stderr, "vantsw: %s %s\n", time.c_str(), why.c_str());
    }
  }
  LinkSetIdleCallback(link, nullptr, 0);
  return any_failed ? kExitFailed : kExitDone;
}

}  // namespace

std::string IsoTime(long long unix_milliseconds) {
  const std::time_t seconds = static_cast<std::time_t>(unix_milliseconds / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // tm_gmtoff is seconds east of UTC; an offset of -210 minutes prints as "-03:30".
  const long offset_minutes = local.tm_gmtoff / 60;
  const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  std::snprintf(text + n, sizeof text - n, ".%03d%c%02ld:%02ld", static_cast<int>(unix_milliseconds % 1000),
                offset_minutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

int ScriptRead(const std::string& setup_file, const ReadCommand& command) {
  ScriptLink link;
  std::string why;
  if (!link.Load(setup_file, &why)) return Fail(why);
  // This is checked before Connect, so a set the link type cannot carry ends with the usage status
  // without opening the port.
  if (!LinkCanRead(link.LinkType(), command.range.set)) return NoInputRegisters(false);
  if (!link.Connect(&why)) return Fail(why);
  if (command.interval > 0) return Watch(link.get(), link.LinkType(), command);
  std::vector<uint16_t> values;
  if (!ReadRound(link.get(), link.LinkType(), command.range, &values, &why)) return Fail(why);
  PrintRound("", command.range, values, command.hex);
  return kExitDone;
}

int ScriptWrite(const std::string& setup_file, const RegisterWrite& write) {
  ScriptLink link;
  std::string why;
  if (!link.Load(setup_file, &why)) return Fail(why);
  if (!LinkCanWrite(link.LinkType(), write.set)) return NoInputRegisters(true);
  if (!link.Connect(&why)) return Fail(why);
  const int last = write.first + static_cast<int>(write.values.size()) - 1;
  for (const RegisterRun& run : PlanWrites(link.LinkType(), write.set, write.first, write.values)) {
    const uint16_t* from = write.values.data() + run.offset;
    const int ok = write.set == RegisterSet::kInput ? LinkWriteInputRegisters(link.get(), run.first, run.count, from)
                                                    : LinkWriteRegisters(link.get(), run.first, run.count, from);
    if (!ok) {
      Say(LinkLastError(link.get()));
      // A write cut short leaves the module with part of the new values:
      // say which part, so nobody takes the registers for unchanged.
      std::string where = "the write stopped at register " + std::to_string(run.first) + ": ";
      // Modbus writes 123 registers at a time. A failure on the second run of a 200-value write
      // from register 1 reports 1 to 123 written and 124 to 200 uncertain.
      if (run.first > write.first)
        where += std::to_string(write.first) + " to " + std::to_string(run.first - 1) + " were written, ";
      Say(where + std::to_string(run.first) + " to " + std::to_string(last) + " may or may not have been");
      return kExitFailed;
    }
  }
  Say("wrote " + std::to_string(write.values.size()) + (write.values.size() == 1 ? " register" : " registers") +
      " from " + (write.set == RegisterSet::kInput ? "3x" : "") + std::to_string(write.first));
  return kExitDone;
}

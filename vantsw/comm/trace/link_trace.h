// The link trace: with VANTSW_TRACE=FILE in the environment, every frame of
// every link, in both directions, is appended to FILE as one line:
//
//   2026-12-13T04:40:01.123456Z symax  sent  good  10 01 11 10 02 00 ...
//
// time (UTC), link type, direction (sent / recv), whether the frame's check
// was good ("good", "BAD", or "-" for control sequences that carry none),
// then the bytes in hexadecimal exactly as they went over the line.
//
// For the drivers: call TraceFrame once per frame, when it is complete,
// from wherever the frame is known whole. Received frames are traced also
// when their check failed, cut short or otherwise refused (check_ok false);
// transmitted ones as they are sent. Guard any work done only for the
// trace (collecting bytes) with LinkTraceOn(), so a program run without
// the variable pays one test of a flag:
//
//   if (LinkTraceOn()) TraceFrame(kLinkModbusRtu, TraceDirection::kReceived, adu, n, crc_ok);
//
// Text links (gateway lines, Modbus ASCII) pass their characters as they
// are, line ends included; Modbus TCP passes each request and reply whole
// (MBAP header and PDU). TraceFrame may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

enum class TraceDirection { kSent, kReceived };
enum class TraceCheck { kGood, kBad, kNone };

extern std::atomic<bool> g_link_trace_on;

inline bool LinkTraceOn() { return g_link_trace_on.load(std::memory_order_relaxed); }

// link_type: one of the kLink... constants of link.h.
void TraceFrame(int link_type, TraceDirection direction, const uint8_t* bytes, size_t n, TraceCheck check);
inline void TraceFrame(int link_type, TraceDirection direction, const uint8_t* bytes, size_t n,
                       bool check_ok) {
  TraceFrame(link_type, direction, bytes, n, check_ok ? TraceCheck::kGood : TraceCheck::kBad);
}

// Holds the frames traced on this thread while it lives and writes them
// when it ends. Declared before a link's lock is taken, it writes after the
// lock is released: the file's write and flush then never stretch the time
// the receive and transmit machines hold the lock, which would shift the
// very timing the trace records.
class TraceDeferral {
 public:
  TraceDeferral();
  ~TraceDeferral();
  TraceDeferral(const TraceDeferral&) = delete;
  TraceDeferral& operator=(const TraceDeferral&) = delete;
};

// Opens (appends to) a trace file and turns the trace on; false with the
// reason otherwise. The program does this at start-up from VANTSW_TRACE;
// tests call it directly.
bool LinkTraceStart(const std::string& path, std::string* why);
// Turns the trace off and closes the file.
void LinkTraceStop();

inline constexpr const char* kLinkTraceVariable = "VANTSW_TRACE";

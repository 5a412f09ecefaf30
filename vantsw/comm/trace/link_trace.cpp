#include "vantsw/comm/trace/link_trace.h"

#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "vantsw/comm/link.h"

std::atomic<bool> g_link_trace_on{false};

namespace {

std::mutex g_mutex;
std::FILE* g_file = nullptr;

// Lines of frames traced inside a TraceDeferral on this thread, written
// when the outermost one ends.
thread_local int t_defer_depth = 0;
thread_local std::string t_pending;

void WriteLines(const std::string& lines) {
  std::lock_guard<std::mutex> g(g_mutex);
  if (!g_file) return;
  // Flushed as soon as written: the trace is read while the program runs,
  // and after a crash it must hold the frames that led there.
  std::fputs(lines.c_str(), g_file);
  std::fflush(g_file);
}

const char* LinkTypeName(int type) {
  switch (type) {
    case kLinkSyMax: return "symax";
    case kLinkGateway: return "gateway";
    case kLinkModbusRtu: return "rtu";
    case kLinkModbusAscii: return "ascii";
    case kLinkModbusTcp: return "tcp";
    default: return "link";
  }
}

const char* CheckName(TraceCheck check) {
  switch (check) {
    case TraceCheck::kGood: return "good";
    case TraceCheck::kBad: return "BAD ";
    case TraceCheck::kNone: return "-   ";
  }
  return "?";
}

// The trace is asked for before main runs, so that every link the program
// opens, in whatever mode, is traced from its first byte.
struct StartFromEnvironment {
  StartFromEnvironment() {
    const char* path = std::getenv(kLinkTraceVariable);
    if (!path || !*path) return;
    std::string why;
    if (!LinkTraceStart(path, &why)) std::fprintf(stderr, "vantsw: %s; the link trace is off\n", why.c_str());
  }
} g_start_from_environment;

}  // namespace

bool LinkTraceStart(const std::string& path, std::string* why) {
  std::lock_guard<std::mutex> g(g_mutex);
  std::FILE* f = std::fopen(path.c_str(), "ae");
  if (!f) {
    *why = "cannot open the trace file " + path + ": " + std::strerror(errno);
    return false;
  }
  if (g_file) std::fclose(g_file);
  g_file = f;
  std::fprintf(g_file, "# vantsw link trace: time, link, direction, check, bytes (hex)\n");
  std::fflush(g_file);
  g_link_trace_on.store(true, std::memory_order_relaxed);
  return true;
}

void LinkTraceStop() {
  std::lock_guard<std::mutex> g(g_mutex);
  g_link_trace_on.store(false, std::memory_order_relaxed);
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

void TraceFrame(int link_type, TraceDirection direction, const uint8_t* bytes, size_t n, TraceCheck check) {
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char stamp[40];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);

  std::string line;
  line.reserve(64 + 3 * n);
  char head[96];
  std::snprintf(head, sizeof head, "%s.%06ldZ %-7s %s  %s ", stamp, static_cast<long>(now.tv_usec),
                LinkTypeName(link_type), direction == TraceDirection::kSent ? "sent" : "recv", CheckName(check));
  line += head;
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < n; ++i) {
    line += ' ';
    line += kHex[bytes[i] >> 4];
    line += kHex[bytes[i] & 15];
  }
  line += '\n';
  if (t_defer_depth > 0) {
    t_pending += line;
    return;
  }
  WriteLines(line);
}

TraceDeferral::TraceDeferral() { ++t_defer_depth; }

TraceDeferral::~TraceDeferral() {
  if (--t_defer_depth > 0 || t_pending.empty()) return;
  std::string lines;
  lines.swap(t_pending);
  WriteLines(lines);
}

// The module's serial loader protocol: short ASCII commands that start with
// ':' and end with a carriage return, answered by a text line or by a
// seven-byte status reply.
//
// A LoaderSession is the state of one run or query: the open port, the
// fast-transfer flag, the last text reply, and where its traces and
// messages go. Reads use the loader's timeouts: a pause of T ms between
// bytes, and T ms plus 1 ms per byte in all.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/loader/exchange_style.h"
#include "common/loader/loader_view.h"
#include "common/loader/run_options.h"
#include "common/serial/serial_port.h"

namespace loader {

// Status values: 0 success, bits from the module, and kNoReply when no
// valid status reply came after all attempts.
inline constexpr int kWriteVerifyFailed = 0x01;
inline constexpr int kProgrammingVoltageLow = 0x08;
inline constexpr int kByteProgramFailed = 0x10;
inline constexpr int kBlockEraseFailed = 0x20;
inline constexpr int kNoReply = 0x100;

// Texts of the set bits of a status, in table order.
std::vector<std::string> StatusTexts(int status);

// The rates the loader is looked for at, in order; the first is its basic
// rate.
inline constexpr int kLoaderRates[] = {19200, 38400, 57600};

inline constexpr size_t kReplyBufferSize = 80;

// IsTypeName: three capital letters, then printable characters only.
bool IsTypeName(const std::string& text);

class LoaderSession {
 public:
  // view receives log lines, the module line and error boxes; cancel (may be
  // null) is the operator's Cancel flag, read by the run between records.
  LoaderSession(const RunOptions& options, LoaderView& view,
                const std::atomic<bool>* cancel = nullptr);
  ~LoaderSession();
  LoaderSession(const LoaderSession&) = delete;
  LoaderSession& operator=(const LoaderSession&) = delete;

  // Closes the port if open, then opens options.port at baud: 8 data bits,
  // one stop bit, no parity, no flow control (the loader speaks 8N1; a port
  // opened here has no earlier parity worth keeping). Clears the
  // fast-transfer flag. Unless quiet, a port that does not open gets
  // "Can't open COM port \"%s\"" in an error box.
  bool OpenLoaderPort(int baud, bool quiet);
  void ClosePort();
  bool IsOpen() const { return port_ != nullptr; }
  int Baud() const;

  // Tries 19200, 38400 and 57600 with ":N\r"; true with the port open at the
  // first rate whose reply passes IsTypeName, else false with the port
  // closed. Cancel stops the search after the attempt under way; a port
  // that cannot be opened stops it at once, reported once.
  bool FindLoader(bool quiet);

  // Asks the loader for 57600, then 38400, and follows it if it answers at
  // the new rate; otherwise returns to the basic rate.
  void GoFast();

  // Sends a command and waits for a status reply. Returns the status, or
  // kNoReply after options.retries attempts. A reply timeout of 0 sends once
  // and returns 0 without reading.
  int SendCommand(const std::string& command, int timeout_ms);

  // Sends a command and reads a text reply (left in Reply()). With a label
  // the reply is logged as: label "reply", and no reply at all shows
  // "Module not responding.". For ":N\r" the module line is set too.
  // Once Cancel is set the command is not repeated and false comes back
  // without a box.
  bool QueryModule(const std::string& command, const char* label,
                   int timeout_ms);
  const std::string& Reply() const { return reply_; }

  // Discards pending input: 80-byte reads with a 100 ms timeout until one
  // returns nothing, or for at most two seconds on a line that never falls
  // silent. With log set and verbose traces on, each chunk is logged as
  // "Flushing Rx:%s<=\n".
  void FlushInput(bool log = true, int timeout_ms = 100);
  // Discards what has already arrived, without waiting for more: enough
  // before a command when the last reply was good and complete (nothing of
  // it can still be on its way). Logged like FlushInput.
  void DrainInput(bool log = true);

  // A port opened and set up elsewhere (the utility opens it through its
  // own serial layer); ReleasePort hands it back without closing it.
  void AdoptPort(std::unique_ptr<serial::SerialPort> port) {
    ClosePort();
    port_ = std::move(port);
    port_failed_ = false;
    fast_ = false;
  }
  std::unique_ptr<serial::SerialPort> ReleasePort() { return std::move(port_); }
  void SetStyle(const ExchangeStyle& style) { style_ = style; }

  bool Fast() const { return fast_; }
  void SetFast(bool on) { fast_ = on; }

  // True once the port failed (device gone): every later exchange fails at
  // once instead of waiting out its timeouts.
  bool PortFailed() const { return port_failed_; }

  bool Cancelled() const { return cancel_ && cancel_->load(); }
  const RunOptions& Options() const { return options_; }
  LoaderView& View() { return view_; }

  // printf-like helpers that go to the view.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogReplace(const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Verbose traces only.
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  int ReadBytes(uint8_t* buf, size_t count, int timeout_ms);
  bool WriteText(const std::string& text);
  std::string ReadLine(int timeout_ms);

  RunOptions options_;
  LoaderView& view_;
  const std::atomic<bool>* cancel_;
  std::unique_ptr<serial::SerialPort> port_;
  bool fast_ = false;
  bool port_failed_ = false;
  bool open_refused_ = false;  // the last OpenLoaderPort found no device to open
  std::string reply_;
  ExchangeStyle style_;
};

}  // namespace loader

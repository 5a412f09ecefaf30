// A serial port on POSIX termios: the one serial transport of the project.
//
// Everything that talks to a serial line (the links of vantsw, nt_sio, the
// loader protocol of veldt) goes through this class, so that exclusivity,
// line-rate pacing and error texts are decided in one place.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <linux/serial.h>
#include <termios.h>

namespace serial {

enum class Parity { None, Even, Odd, Space, Mark, Unchanged };

// How RTS is driven. Toggle ("on only while transmitting") uses the kernel's
// RS-485 mode where the device has one and otherwise leaves RTS on.
enum class RtsMode { On, Handshake, Toggle };

struct LineSettings {
  int baud = 9600;
  int data_bits = 8;
  int stop_bits = 1;
  Parity parity = Parity::Even;
  bool parity_check = true;
  bool cts_flow = false;   // output flow control by CTS
  bool xon_xoff = false;   // software flow control both ways
  RtsMode rts = RtsMode::On;
};

// Why an open failed, for callers that map it to their own status codes.
enum class OpenError { None, NotFound, AccessDenied, Busy, Other };

class SerialPort {
 public:
  // Opens a device path (case kept as given), exclusively (flock + TIOCEXCL),
  // in raw mode. On failure returns null and fills error/why with a text a
  // Linux user can act on (dialout group, busy port, missing device).
  static std::unique_ptr<SerialPort> Open(const std::string& path,
                                          std::string* error = nullptr,
                                          OpenError* why = nullptr);
  // Takes over a descriptor that is already open, such as the master side
  // of a pseudo-terminal, without locking it. Null when fd is not a tty.
  static std::unique_ptr<SerialPort> Adopt(int fd, std::string name,
                                           std::string* error = nullptr);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Applies line settings (Parity::Unchanged keeps the parity). Returns
  // false with LastError() when the device refuses them. Open has already
  // applied the defaults of LineSettings. Safe while another thread is in
  // Read or Write: a write held off by flow control must not hold up a
  // change of settings (a Write in progress keeps the pace it began with).
  bool Configure(const LineSettings& settings);
  LineSettings Settings() const;

  // Reads up to count bytes. Returns when count bytes have come, when
  // interval_ms pass without a byte after the first one (interval_ms <= 0:
  // no interval limit), or when total_ms pass in all (total_ms < 0: no total
  // limit). Returns the number of bytes read, or -1 when the device failed
  // (unplugged); LastError() then says why.
  int Read(uint8_t* buf, size_t count, int interval_ms, int total_ms);

  // Writes all bytes and returns only when they have left the port, and
  // never sooner than the line needs at the set baud rate (pseudo-terminals
  // have no line rate of their own). total_ms < 0: no limit. Returns the
  // number written, or -1 on a device failure.
  int Write(const uint8_t* buf, size_t count, int total_ms = -1);

  // What has arrived, without waiting: up to count bytes, 0 when nothing
  // is there, -1 when the device failed. polled_readable: poll() has just
  // said the port is readable, so finding nothing means it hung up (a tty
  // in raw mode reads 0, not an error, once its device is gone).
  int ReadNow(uint8_t* buf, size_t count, bool polled_readable = false);

  // Hands bytes to the line without waiting: returns how many the kernel
  // took (possibly fewer than count, 0 when its buffer is full), or -1 when
  // the device failed. The pacing clock moves on by their line time, so
  // LineFreeAt() tells when they will have left; a caller that keeps
  // reading meanwhile polls fd() and sleeps until then.
  int WriteNow(const uint8_t* buf, size_t count);
  // Monotonic nanoseconds (NowNanos) at which everything handed to the
  // line has left it at the set rate.
  long long LineFreeAt() const { return line_free_ns_.load(); }
  // Bytes still in the kernel's output queue: a real port whose UART is
  // behind our clock (or held off by CTS). A pseudo-terminal reads 0.
  int OutputQueued();

  // Discards whatever has been received and not read yet.
  void FlushInput();

  // Closes the device. May be called from another thread while a Read or
  // Write is blocked: that call returns at once (with what it has, or -1),
  // and Close waits for it to leave before the descriptor goes. Idempotent;
  // the destructor calls it.
  void Close();
  bool IsOpen() const;
  // True once the device has failed (unplugged); it stays failed until the
  // path is opened again.
  bool Failed() const { return gone_; }

  // True when RtsMode::Toggle got the kernel's RS-485 mode; false when the
  // device has none and RTS was left on.
  bool Rs485Active() const { return rs485_; }

  // The descriptor, for callers that poll it together with their own
  // wake-up descriptor. Valid until Close.
  int fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  // A copy: the reader of a link and the caller's thread may both set it.
  std::string LastError() const;

 private:
  SerialPort(int fd, std::string path, bool locked);
  bool BeginOp();
  void EndOp();
  void MarkGone(int err);
  void SetError(std::string text);
  bool SleepUntilNanos(long long deadline_ns);
  void WaitOutputDrained(long long deadline_ns, long long byte_ns);
  bool ApplyRts(RtsMode mode);
  void SaveDeviceSettings();
  void RestoreDeviceSettings();

  int fd_ = -1;
  int wake_fd_ = -1;   // eventfd that Close signals to end a blocked call
  bool locked_ = false;  // we hold flock and TIOCEXCL, to undo at close
  bool rs485_ = false;
  // The device's own settings from before we opened it, written back at
  // close, so that the next program finds the port as we found it.
  bool have_saved_tio_ = false;
  struct termios saved_tio_ {};
  bool have_saved_rs485_ = false;
  bool rs485_written_ = false;
  int open_port_slot_ = -1;  // in the record of open ports (open_ports.h)
  struct serial_rs485 saved_rs485_ {};
  bool low_latency_set_ = false;  // we switched ASYNC_LOW_LATENCY on
  // When the bytes handed to the line so far will have left it.
  std::atomic<long long> line_free_ns_{0};
  std::atomic<bool> gone_{false};  // the device failed (unplugged): every call is -1
  std::string path_;
  LineSettings settings_;  // guarded by mu_
  mutable std::mutex err_mu_;  // taken after mu_, never before it
  std::string last_error_;     // guarded by err_mu_

  mutable std::mutex mu_;
  std::condition_variable idle_;
  int active_ = 0;      // Reads and Writes in progress
  bool closing_ = false;
};

// Microseconds one byte takes on the line with these settings.
long ByteTimeMicros(const LineSettings& settings);
// The same in nanoseconds, exact enough to add up over long transfers.
long long ByteTimeNanos(const LineSettings& settings);
// The monotonic clock of the pacing.
long long NowNanos();

// The RS-485 setting we switch on for "RTS on only while transmitting":
// RTS high while sending, low after, and the device's own RTS delays kept
// (an adapter's driver or its user may have tuned them to the transceiver).
struct serial_rs485 Rs485ForToggle(const struct serial_rs485& device);

// The machine's serial devices in a stable order (/dev/ttyS* with a driver,
// /dev/ttyUSB*, /dev/ttyACM*, then /dev/serial/by-id links), followed by the
// paths listed in VANT_SERIAL_PORTS (colon-separated), at most 40 names.
std::vector<std::string> EnumerateSerialPorts();

// Where EnumerateSerialPorts looks; tests point it at a fake tree.
struct PortScanRoots {
  std::string dev = "/dev";
  std::string sys_class_tty = "/sys/class/tty";
  const char* env_list = nullptr;  // null: read VANT_SERIAL_PORTS
};
std::vector<std::string> EnumerateSerialPorts(const PortScanRoots& roots);

// Most names the port list holds.
inline constexpr size_t kMaxSerialPorts = 40;

// Upper-cases Windows-style names such as com1; leaves device paths alone.
std::string NormalizePortName(const std::string& name);

}  // namespace serial

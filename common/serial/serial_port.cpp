// Opening, configuring and closing a serial device.
#include "common/serial/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/serial/baud_rate.h"
#include "common/serial/open_ports.h"

namespace serial {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// Real serial ports have modem lines; a pseudo-terminal answers ENOTTY.
bool HasModemLines(int fd) {
  int lines = 0;
  return ioctl(fd, TIOCMGET, &lines) == 0 || errno != ENOTTY;
}

// The texts a Linux user can act on; the kernel's own words only as a tail.
std::string OpenFailureText(const std::string& path, int err, OpenError* why) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      *why = OpenError::NotFound;
      return "No such serial device: " + path;
    case EACCES:
    case EPERM:
      *why = OpenError::AccessDenied;
      return "Permission denied on " + path +
             ": add your user to the dialout group (then log in again)";
    case EBUSY:
    case EWOULDBLOCK:
      *why = OpenError::Busy;
      return "Serial port " + path + " is busy: another program is using it";
    default:
      *why = OpenError::Other;
      return "Cannot open " + path + ": " + ErrnoText(err);
  }
}

}  // namespace

SerialPort::SerialPort(int fd, std::string path, bool locked)
    : fd_(fd), locked_(locked), path_(std::move(path)) {
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path,
                                             std::string* error,
                                             OpenError* why) {
  std::string local_error;
  OpenError local_why = OpenError::None;
  if (!error) error = &local_error;
  if (!why) why = &local_why;
  *why = OpenError::None;
  error->clear();

  // Non-blocking so that opening never waits for carrier, and so that all
  // waiting is done by poll(), where Close can interrupt it.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = OpenFailureText(path, errno, why);
    return nullptr;
  }
  if (!isatty(fd)) {
    ::close(fd);
    *why = OpenError::Other;
    *error = path + " is not a serial device";
    return nullptr;
  }
  // TIOCEXCL alone does not stop root from opening the device again, so the
  // advisory lock is what keeps two of our programs off one port.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    *error = OpenFailureText(path, err == EWOULDBLOCK ? EBUSY : err, why);
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);

  std::unique_ptr<SerialPort> port(new SerialPort(fd, path, true));
  port->SaveDeviceSettings();
  if (port->wake_fd_ < 0 || !port->Configure(LineSettings{})) {
    *why = OpenError::Other;
    *error = port->wake_fd_ < 0 ? "Cannot open " + path + ": " + ErrnoText(errno)
                                : port->LastError();
    return nullptr;
  }
  return port;
}

std::unique_ptr<SerialPort> SerialPort::Adopt(int fd, std::string name,
                                              std::string* error) {
  if (fd < 0 || !isatty(fd)) {
    if (error) *error = name + " is not a serial device";
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::unique_ptr<SerialPort> port(new SerialPort(fd, std::move(name), false));
  if (port->wake_fd_ < 0 || !port->Configure(LineSettings{})) {
    if (error) *error = port->LastError();
    return nullptr;
  }
  return port;
}

SerialPort::~SerialPort() { Close(); }

std::string SerialPort::LastError() const {
  std::lock_guard<std::mutex> lock(err_mu_);
  return last_error_;
}

void SerialPort::SetError(std::string text) {
  std::lock_guard<std::mutex> lock(err_mu_);
  last_error_ = std::move(text);
}

LineSettings SerialPort::Settings() const {
  std::lock_guard<std::mutex> lock(mu_);
  return settings_;
}

bool SerialPort::IsOpen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return !closing_ && fd_ >= 0;
}

void SerialPort::Close() {
  std::unique_lock<std::mutex> lock(mu_);
  if (closing_) {
    idle_.wait(lock, [this] { return active_ == 0; });
    return;
  }
  closing_ = true;
  if (wake_fd_ >= 0) {
    uint64_t one = 1;
    ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
    (void)ignored;
  }
  idle_.wait(lock, [this] { return active_ == 0; });
  if (fd_ >= 0) {
    ForgetOpenPort(open_port_slot_);
    open_port_slot_ = -1;
    RestoreDeviceSettings();
    if (locked_) {
      // The exclusive flag belongs to the tty, not to our descriptor: a pty
      // whose other side stays open would refuse the next ordinary open.
      ioctl(fd_, TIOCNXCL);
      flock(fd_, LOCK_UN);
    }
    ::close(fd_);
    fd_ = -1;
  }
  if (wake_fd_ >= 0) {
    ::close(wake_fd_);
    wake_fd_ = -1;
  }
}

bool SerialPort::BeginOp() {
  std::lock_guard<std::mutex> lock(mu_);
  if (closing_ || fd_ < 0) {
    SetError("Serial port " + path_ + " is closed");
    return false;
  }
  ++active_;
  return true;
}

void SerialPort::EndOp() {
  std::lock_guard<std::mutex> lock(mu_);
  if (--active_ == 0) idle_.notify_all();
}

void SerialPort::MarkGone(int err) {
  gone_ = true;
  std::string text = "Serial device " + path_ + " failed (unplugged?)";
  if (err) text += ": " + ErrnoText(err);
  SetError(std::move(text));
}

struct serial_rs485 Rs485ForToggle(const struct serial_rs485& device) {
  struct serial_rs485 rs = device;
  rs.flags &= ~(SER_RS485_RTS_AFTER_SEND | SER_RS485_RX_DURING_TX);
  rs.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
  return rs;
}

void SerialPort::SaveDeviceSettings() {
  have_saved_tio_ = tcgetattr(fd_, &saved_tio_) == 0;
  have_saved_rs485_ = ioctl(fd_, TIOCGRS485, &saved_rs485_) == 0;
  open_port_slot_ = RecordOpenPort(fd_, have_saved_tio_ ? &saved_tio_ : nullptr,
                                   have_saved_rs485_ ? &saved_rs485_ : nullptr);
  // USB adapters hold received bytes back for many milliseconds unless
  // asked for low latency; drivers without the setting (ptys, many
  // on-board UARTs) refuse or ignore it, which is fine.
  struct serial_struct ss {};
  if (ioctl(fd_, TIOCGSERIAL, &ss) == 0 && !(ss.flags & ASYNC_LOW_LATENCY)) {
    ss.flags |= ASYNC_LOW_LATENCY;
    low_latency_set_ = ioctl(fd_, TIOCSSERIAL, &ss) == 0;
  }
}

void SerialPort::RestoreDeviceSettings() {
  if (rs485_written_ && have_saved_rs485_) ioctl(fd_, TIOCSRS485, &saved_rs485_);
  if (have_saved_tio_) tcsetattr(fd_, TCSANOW, &saved_tio_);
  if (low_latency_set_) {
    struct serial_struct ss {};
    if (ioctl(fd_, TIOCGSERIAL, &ss) == 0) {
      ss.flags &= ~ASYNC_LOW_LATENCY;
      ioctl(fd_, TIOCSSERIAL, &ss);
    }
  }
}

bool SerialPort::ApplyRts(RtsMode mode) {
  int lines = TIOCM_DTR;
  bool want485 = mode == RtsMode::Toggle;
  if (want485) {
    struct serial_rs485 rs = Rs485ForToggle(have_saved_rs485_ ? saved_rs485_ : serial_rs485{});
    if (ioctl(fd_, TIOCSRS485, &rs) == 0) {
      rs485_ = true;
      rs485_written_ = true;
      MarkOpenPortRs485Written(open_port_slot_);
      ioctl(fd_, TIOCMBIS, &lines);
      return true;
    }
    // No RS-485 mode on this device (ptys and most USB adapters): RTS
    // simply stays on, which a two-wire line with auto-direction tolerates.
  } else if (rs485_ || (have_saved_rs485_ && (saved_rs485_.flags & SER_RS485_ENABLED))) {
    // RTS is to stay on: the device's RS-485 mode would drop it between
    // frames.
    struct serial_rs485 rs = have_saved_rs485_ ? saved_rs485_ : serial_rs485{};
    rs.flags &= ~SER_RS485_ENABLED;
    if (ioctl(fd_, TIOCSRS485, &rs) == 0) {
      rs485_written_ = true;
      MarkOpenPortRs485Written(open_port_slot_);
    }
  }
  rs485_ = false;
  if (mode != RtsMode::Handshake) lines |= TIOCM_RTS;
  if (ioctl(fd_, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
    SetError("Cannot set the modem lines of " + path_ + ": " + ErrnoText(errno));
    return false;
  }
  return true;
}

bool SerialPort::Configure(const LineSettings& wanted) {
  if (!BeginOp()) return false;
  struct OpEnd {
    SerialPort* p;
    ~OpEnd() { p->EndOp(); }
  } end{this};

  LineSettings s = wanted;
  if (s.parity == Parity::Unchanged) s.parity = Settings().parity;
  if (s.data_bits < 5 || s.data_bits > 8) {
    SetError("Unsupported number of data bits: " + std::to_string(s.data_bits));
    return false;
  }
  struct termios tio {};
  if (tcgetattr(fd_, &tio) != 0) {
    int err = errno;
    if (err == EIO || err == ENXIO) MarkGone(err);
    else SetError("Cannot read the settings of " + path_ + ": " + ErrnoText(err));
    return false;
  }
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  static constexpr tcflag_t kSize[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag |= kSize[s.data_bits - 5];
  if (s.stop_bits == 2) tio.c_cflag |= CSTOPB;
  switch (s.parity) {
    case Parity::Even: tio.c_cflag |= PARENB; break;
    case Parity::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case Parity::Space: tio.c_cflag |= PARENB | CMSPAR; break;
    case Parity::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    default: break;
  }
  tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  if (s.parity != Parity::None && s.parity_check) tio.c_iflag |= INPCK;
  if (s.xon_xoff) tio.c_iflag |= IXON | IXOFF;
  if (s.cts_flow || s.rts == RtsMode::Handshake) tio.c_cflag |= CRTSCTS;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;

  speed_t speed = detail::StandardSpeed(s.baud);
  if (speed != B0) {
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
  }
  int set = tcsetattr(fd_, TCSANOW, &tio);
  if (set != 0 && errno == EINVAL && !HasModemLines(fd_)) {
    // Recent kernels refuse parity and character sizes other than 8 on a
    // pseudo-terminal. It has no line to put them on anyway; the requested
    // frame still counts for the pacing.
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSIZE);
    tio.c_cflag |= CS8;
    tio.c_iflag &= ~INPCK;
    set = tcsetattr(fd_, TCSANOW, &tio);
  }
  if (set != 0) {
    int err = errno;
    if (err == EIO || err == ENXIO) MarkGone(err);
    else SetError("Cannot set the line of " + path_ + ": " + ErrnoText(err));
    return false;
  }
  if (speed == B0 && !detail::SetCustomSpeed(fd_, s.baud)) {
    SetError(path_ + " does not support " + std::to_string(s.baud) + " baud");
    return false;
  }
  if (!ApplyRts(s.rts)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  settings_ = s;
  return true;
}

}  // namespace serial

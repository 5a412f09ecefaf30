// The ports this process holds open, recorded so that a program ending by
// a signal still gives each line back the settings it had before we
// opened it (as SerialPort::Close does on an orderly way out).
#pragma once

#include <linux/serial.h>
#include <termios.h>

namespace serial {

// Restores every recorded port's settings. Only tcsetattr and ioctl on the
// recorded descriptors, with no lock and no allocation, so that a signal
// handler may call it; ports open meanwhile are left alone.
void RestoreOpenPorts();

// For SerialPort: records a port just opened with its device's own
// settings (either may be null when they could not be read). Returns a
// slot for the calls below, or -1 when every slot is taken (that port is
// then only restored by Close).
int RecordOpenPort(int fd, const struct termios* tio, const struct serial_rs485* rs485);
// The device's RS-485 setting was changed: restore it too.
void MarkOpenPortRs485Written(int slot);
// Before the descriptor is closed.
void ForgetOpenPort(int slot);

}  // namespace serial

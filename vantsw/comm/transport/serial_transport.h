// The serial transport of a link: one reader thread per link that feeds
// received bytes to the receive machine and writes what the transmit pump
// gathers.
#pragma once

#include "vantsw/comm/link_handle.h"

#include "common/serial/serial_port.h"

// The silence that separates two Modbus RTU frames: 3.5 character times,
// and 1.75 ms at rates above 19200 baud.
long long InterFrameSilenceNanos(const serial::LineSettings& settings);

// Starts the reader thread on the handle's open port. False (with the
// reason in the open-error text) when the thread cannot be started.
bool StartSerialTransport(LinkHandle* h);

// Ends the reader thread and closes the port before returning, also while a
// read or a write is outstanding. Does nothing for a link without a port.
void StopSerialTransport(LinkHandle* h);

// When the link's device has failed (an adapter pulled out), puts the
// device's own text into the last-error text and returns true: a request
// that got no reply then says why instead of only "timeout".
bool ReportFailedPort(LinkHandle* h);

// Before a request: a link whose device failed is opened again by its path
// with its line settings, so that a module line that came back (adapter
// plugged in again, simulator restarted) works without a trip through the
// setup form. True when the link has a usable port (or needs none); false
// with the open error in the last-error text.
bool ReviveFailedPort(LinkHandle* h);

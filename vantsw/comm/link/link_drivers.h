// One driver per link type behind the register-access entry points.
//
// A driver for a new link type plugs in by defining a LinkDriver and adding
// its row to the table in link_drivers.cpp (and, for a serial framing, its
// character machines to framing.cpp). The entry points validate the handle,
// the register range and the count before a driver is called.
#pragma once

#include <cstdint>

#include "vantsw/comm/link_handle.h"

struct LinkDriver {
  int (*read)(LinkHandle* h, int first, int count, uint16_t* values);
  int (*write)(LinkHandle* h, int first, int count, const uint16_t* values);
  // Null: the link type has no such request; the entry point returns 0 and
  // leaves the last-error text alone.
  int (*read_input)(LinkHandle* h, int first, int count, uint16_t* values);
  int (*write_input)(LinkHandle* h, int first, int count, const uint16_t* values);
  // Releases what the driver holds beyond the serial transport (a socket);
  // may be null.
  void (*close)(LinkHandle* h);
  // Register numbers are checked against the Sy/Max range 1..16384.
  bool sy_max_registers;
};

// The driver of a link type, or null for an unknown type.
const LinkDriver* FindLinkDriver(int link_type);

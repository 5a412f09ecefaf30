#pragma once
// How a run of registers is cut into the requests a link type can carry.
// The entry points take at most 128 registers a request, and each protocol
// has its own, often smaller, limit: a request beyond it fails on the wire
// or, worse, goes out with a byte count that no longer fits its field.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vantsw/shell/register_arguments.h"

// One request: registers first .. first+count-1, the values from
// offset of the caller's array.
struct RegisterRun {
  int first = 1;
  int count = 0;
  std::size_t offset = 0;
};

// Whether the link type (kLinkSyMax ...) has requests for the set.
bool LinkCanRead(int link_type, RegisterSet set);
bool LinkCanWrite(int link_type, RegisterSet set);

// The most registers one read of the set may carry on the link type.
int MostRegistersPerRead(int link_type, RegisterSet set);

// count registers from first in as few reads as the link type needs.
std::vector<RegisterRun> PlanReads(int link_type, RegisterSet set, int first, int count);
// The values from first in as few writes as the link type needs; on a
// gateway the command line's length, which depends on the values, decides.
std::vector<RegisterRun> PlanWrites(int link_type, RegisterSet set, int first, const std::vector<uint16_t>& values);

#pragma once
// Shrinks an I/O map by sorting it and joining entries that continue each
// other or repeat the same run. The caller decides whether to keep the result.

#include "vantsw/config/module_config.h"

namespace vantsw::config {

// Joins neighbours with equal from, to, count and rotate; the joined entry
// copies every bit that either of them copied.
void MergeDuplicateEntries(MapTable& map);

// Both passes (sort by to/from/rotate, merge; sort by from/to/rotate, merge)
// on `map` in place; returns the new map length.
int OptimizeMapEntries(MapTable& map);

}  // namespace vantsw::config

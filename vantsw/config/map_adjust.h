#pragma once
// Keeps the I/O map pointing at the same device words when devices of the
// ring layout are inserted, removed or resized: every bus register above the
// change moves, so map entries move with it, are cut, or are split in two.
// All operations work on a map the caller owns (the layout editor passes a
// scratch copy).

#include <cstdint>

#include "vantsw/config/module_config.h"

namespace vantsw::config {

enum AdjustResult { kAdjustDone = 0, kAdjustOutOfRange = 1, kAdjustMapFull = 2 };

// R must lie in 513..1024.
int RemoveRegister(MapTable& map, unsigned r);
int InsertRegister(MapTable& map, unsigned r);

// The layout still holds entry n (1-based) when this is called.
void LayoutEntryRemoved(MapTable& map, const ModuleConfig& cfg, int n);
// The new entry already stands at position n.
void LayoutEntryInserted(MapTable& map, const ModuleConfig& cfg, int n);
// Returns 1 when the widths differ (the map may have moved), else 0.
int LayoutEntryResized(MapTable& map, const ModuleConfig& cfg, int n, int oldWidth, int newWidth);

// Joins neighbours that continue each other with equal mask and rotate.
void MergeAdjacentEntries(MapTable& map);

// Helpers shared with the optimizer: remove entry i (0-based) moving the
// following entries up, and mark the place after the last entry as the end.
void RemoveMapEntry(MapTable& map, int i);
void MarkMapEnd(MapTable& map, int length);

}  // namespace vantsw::config

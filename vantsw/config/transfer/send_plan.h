#pragma once
// The writes of a send, worked out whole and checked before the first one
// goes out: a request the link cannot carry must not be found only after
// half of the new configuration is in a running module. When a write fails
// all the same, the plan says which parts the module already holds.

#include <cstdint>
#include <string>
#include <vector>

#include "vantsw/comm/link.h"
#include "vantsw/config/module_config.h"

namespace vantsw::config {

struct SendWrite {
  enum Part { kOptions, kLayoutCount, kLayout, kMap, kMapEnd };
  Part part;
  int lo = 0, hi = 0;  // layout or map entries carried, from 1
  int first = 0;       // register
  std::vector<std::uint16_t> values;
};

// Options, layout count, the layout in blocks of at most 64 registers
// (fewer where one gateway command line could not carry 64 values), the map
// entries up to and including its ending entry, then one all-zero entry
// (set in cfg as well) unless the map is full.
std::vector<SendWrite> PlanSend(const LinkHandle* link, ModuleConfig& cfg);

// Whether the link can carry the write as one request: its register range,
// the count, a gateway's line, a Modbus frame. False with the reason.
bool WriteFits(const LinkHandle* link, int first, int count, const std::uint16_t* values, std::string* why);

// The parts the first `done` writes of plan carried, e.g. "options, layout
// count, layout 1-64, map 1-12"; empty for none.
std::string WrittenParts(const std::vector<SendWrite>& plan, std::size_t done);

}  // namespace vantsw::config

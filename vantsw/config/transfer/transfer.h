#pragma once
// Moving the configuration between a ModuleConfig and the module's
// registers over a link, in the order and request sizes the module expects:
// layout in blocks of at most 64 registers, the map one entry (5 registers)
// per request.
//
// Each returns true on success. On failure it returns false at once and the
// link's last-error text (LinkLastError) says why; the caller shows it.

#include <string>

#include "vantsw/comm/link.h"
#include "vantsw/config/module_config.h"

namespace vantsw::config {

// Registers of the configuration image in the module.
inline constexpr int kRegLayoutCount = 1025;
inline constexpr int kRegLayout = 1026;
inline constexpr int kRegActualCount = 1282;
inline constexpr int kRegActualLayout = 1283;
inline constexpr int kRegOptions = 1795;
inline constexpr int kRegMap = 2049;
inline constexpr int kLayoutBlock = 64;

// Module to cfg: options, layout count and entries, then map entries up to
// and including the first ending entry (the entries after it are cleared).
// A layout count above 256 is held to 256. On failure cfg is left exactly
// as it was, so a broken line never leaves half a configuration behind.
bool FetchConfig(LinkHandle* link, ModuleConfig& cfg);

// How a send ended, for the operator.
struct SendReport {
  std::string error;    // why it failed: the link's text or the check's
  std::string written;  // what the module already holds of the new
                        // configuration ("options, layout count, layout
                        // 1-64"); empty when nothing was written
  // One line for the screen: "Partly sent: ... written".
  std::string PartlyText() const;
};

// cfg to the module: options, layout count and entries, then the map up to
// its ending entry, followed by one all-zero entry (set in cfg as well) so
// the module always finds two ending entries; a full map of 500 entries is
// sent as it is. Every write is checked against the link before the first
// one goes out; a failed check writes nothing. What was written before a
// failed write stays in the module, and the report says which parts that
// are (report may be null).
bool SendConfig(LinkHandle* link, ModuleConfig& cfg, SendReport* report = nullptr);

// The layout the module found on the ring: count (at most 256) and entries.
// On failure layout and count are left as they were.
bool ReadActualLayout(LinkHandle* link, LayoutTable& layout, int& count);

}  // namespace vantsw::config

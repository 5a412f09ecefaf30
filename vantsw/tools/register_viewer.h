#pragma once
// The register viewer: a live table of up to 20 consecutive registers of
// the connected module in four radices, each of which can be typed over.

#include "vantsw/comm/link.h"

namespace vantsw::tools {

// Runs on the current link until Esc (or until the module cannot be
// identified, or F9 leaves no link). `status_offset` is how far above a
// register its status word lies (8192 from the menu). Returns the link
// current at the end, which the caller keeps as its current link.
LinkHandle* RunRegisterViewer(int status_offset);

}  // namespace vantsw::tools

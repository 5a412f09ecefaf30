#pragma once
// The two oFfline menu functions that move the working copy to and from the
// module through the current link. The shell has copied the memory copy
// into the working copy and made sure of a link and the module's identity
// before calling them; after "Fetch memory from master" it copies the
// working copy back into the memory copy.

#include <string>

#include "vantsw/comm/link.h"
#include "vantsw/config/module_config.h"

namespace vantsw::config {

// A failed send: the reason in the error window, then, when the module
// already holds part of the new configuration, which part. Returns what the
// last window returned (1 for F10).
int ShowSendFailure(const std::string& error, const std::string& written);

// "SEND OFFLINE TO VANT": sends cfg; a failure shows the link's error text
// and what the module holds of the new configuration.
void SendMemoryToMaster(LinkHandle* link, ModuleConfig& cfg);
// "FETCH OFFLINE FROM VANT": fetches into cfg, "Reading..." meanwhile; a
// failure shows the link's error text and leaves cfg as it was.
void FetchMemoryFromMaster(LinkHandle* link, ModuleConfig& cfg);

// The same on the current link and the program's working copy.
void SendMemoryToMaster();
void FetchMemoryFromMaster();

}  // namespace vantsw::config

#pragma once
// What the editors need from the module when they run online. Offline they
// are given no link and never reach for one. The communications side
// supplies an implementation over the current link.

#include <cstdint>
#include <string>

#include "vantsw/config/module_config.h"

namespace vantsw::config {

class ModuleLink {
 public:
  virtual ~ModuleLink() = default;
  // Whole configuration, module to working copy and back.
  virtual bool FetchConfig(ModuleConfig& cfg) = 0;
  virtual bool SendConfig(ModuleConfig& cfg) = 0;
  // The layout the module found on the ring; count at most 256.
  virtual bool ReadActualLayout(LayoutTable& layout, int& count) = 0;
  virtual bool ReadRegisters(unsigned first, std::uint16_t* values, int n) = 0;
  virtual bool WriteRegisters(unsigned first, const std::uint16_t* values, int n) = 0;
  // F9 of the configuration screen: change this computer's communication
  // setup (the link may be replaced).
  virtual void ChangeCommSetup() {}
  // Puts `routine` in place of the link's idle routine (called about every
  // 10 ms while a request waits; returning 0 aborts the request). It stays
  // installed after the caller ends.
  virtual void InstallIdleRoutine(int (*routine)(std::uintptr_t), std::uintptr_t argument) {
    (void)routine;
    (void)argument;
  }
  // Why the last call failed, shown literally.
  virtual std::string LastError() = 0;
  // After a failed SendConfig: the parts of the new configuration the
  // module already holds ("options, layout count, layout 1-64"), empty
  // when nothing was written.
  virtual std::string SendWritten() { return {}; }
};

}  // namespace vantsw::config

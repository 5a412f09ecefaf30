#pragma once
// The editors' view of the module (ModuleLink) over a real link: the
// transfers of transfer.h and plain register access, each on whatever link
// is current when it is called.

#include "vantsw/comm/link.h"
#include "vantsw/config/editors/module_link.h"
#include "vantsw/config/transfer/transfer.h"

namespace vantsw::config {

class LinkModule : public ModuleLink {
 public:
  using LinkSource = LinkHandle* (*)();
  // Default: the program's current link.
  explicit LinkModule(LinkSource source = nullptr);

  bool FetchConfig(ModuleConfig& cfg) override;
  bool SendConfig(ModuleConfig& cfg) override;
  bool ReadActualLayout(LayoutTable& layout, int& count) override;
  bool ReadRegisters(unsigned first, std::uint16_t* values, int n) override;
  bool WriteRegisters(unsigned first, const std::uint16_t* values, int n) override;
  void InstallIdleRoutine(int (*routine)(std::uintptr_t), std::uintptr_t argument) override;
  std::string LastError() override;
  std::string SendWritten() override { return send_.written; }

 private:
  LinkHandle* Link() const;
  LinkSource source_;
  SendReport send_;       // of the last send
  bool last_was_send_ = false;
};

}  // namespace vantsw::config

/*
 * Forwards each ModuleLink call to the transfer functions or to raw register calls, on a link
 * looked up afresh for every call from the source given at construction or else the program's
 * current link. Each call records whether it was a send, so LastError can choose between the
 * stored send report and the link's own last-error text.
 */
#include "vantsw/config/transfer/link_module.h"

#include "vantsw/comm/setup/setup_state.h"
#include "vantsw/config/transfer/transfer.h"

namespace vantsw::config {

LinkModule::LinkModule(LinkSource source) : source_(source) {}

// Looked up on every call rather than kept, so a link changed between calls is picked up; a null
// source falls back to CurrentLink().
LinkHandle* LinkModule::Link() const { return source_ ? source_() : CurrentLink(); }

bool LinkModule::FetchConfig(ModuleConfig& cfg) {
  last_was_send_ = false;
  return config::FetchConfig(Link(), cfg);
}

bool LinkModule::SendConfig(ModuleConfig& cfg) {
  last_was_send_ = true;
  return config::SendConfig(Link(), cfg, &send_);
}

bool LinkModule::ReadActualLayout(LayoutTable& layout, int& count) {
  last_was_send_ = false;
  return config::ReadActualLayout(Link(), layout, count);
}

bool LinkModule::ReadRegisters(unsigned first, std::uint16_t* values, int n) {
  last_was_send_ = false;
  return LinkReadRegisters(Link(), static_cast<int>(first), n, values) != 0;
}

bool LinkModule::WriteRegisters(unsigned first, const std::uint16_t* values, int n) {
  last_was_send_ = false;
  return LinkWriteRegisters(Link(), static_cast<int>(first), n, values) != 0;
}

void LinkModule::InstallIdleRoutine(int (*routine)(std::uintptr_t), std::uintptr_t argument) {
  if (LinkHandle* link = Link()) LinkSetIdleCallback(link, routine, argument);
}

// A send refused by its checks never reached the link, whose text would
// then be about something else.
std::string LinkModule::LastError() { return last_was_send_ ? send_.error : LinkLastError(Link()); }

}  // namespace vantsw::config

#include "vantsw/comm/setup/port_choices.h"

#include <algorithm>

#include "vantsw/comm/setup/setup_state.h"

PortChoices::PortChoices(int max_width) {
  for (const std::string& port : Setup().ports) {
    std::string shown = port;
    if (static_cast<int>(shown.size()) > max_width && max_width > 1) {
      // The end of a long path tells ports apart; "~" marks the cut.
      std::string cut(1, '~');
      cut.append(shown, shown.size() - static_cast<size_t>(max_width - 1), std::string::npos);
      shown = std::move(cut);
    }
    width_ = std::max(width_, static_cast<int>(shown.size()));
    names_.push_back(std::move(shown));
  }
  // With no ports at all a port field shows nothing (rather than the
  // "INVALID" of an index outside its list), and connecting then fails.
  if (names_.empty()) names_.emplace_back();
  for (const std::string& name : names_) pointers_.push_back(name.c_str());
  pointers_.push_back(nullptr);
}

// The serial port list as a choice list for the setup forms.
#pragma once

#include <string>
#include <vector>

// Display names of the ports, cut from the left to fit max_width (device
// paths under /dev/serial/by-id are long; their tail tells them apart),
// and the null-ended list of pointers ChoiceField takes.
class PortChoices {
 public:
  explicit PortChoices(int max_width);
  const char* const* List() const { return pointers_.data(); }
  int Width() const { return width_; }

 private:
  std::vector<std::string> names_;
  std::vector<const char*> pointers_;
  int width_ = 0;
};

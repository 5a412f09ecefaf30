#pragma once
// The link of a setup file for the script commands: opened as the connect
// routine of the full-screen program opens it, with every word going to
// standard error instead of a popup or the error window, and closed however
// the command ends.

#include <string>

#include "vantsw/comm/link.h"
#include "vantsw/comm/setup/setup_record.h"

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// "vantsw: text" on standard error.
void Say(const std::string& text);
// Says text and gives the exit status of a failed command.
int Fail(const std::string& text);

// Which modules a command accepts at the other end of the link.
enum class ModuleCheck {
  kVantOrUnmarked,  // a VANT, or a module that gives no identification (a note)
  kVantOnly,        // only a module that identifies as a VANT
  kAnyModule,       // whatever answers; a mismatch or a failed check is a note
};

class ScriptLink {
 public:
  ScriptLink() = default;
  ScriptLink(const ScriptLink&) = delete;
  ScriptLink& operator=(const ScriptLink&) = delete;
  ~ScriptLink();

  // Reads the setup file; false with *why when there is none.
  bool Load(const std::string& setup_file, std::string* why);
  // Opens the link of the loaded setup; false with *why otherwise.
  bool Connect(std::string* why);
  bool Open(const std::string& setup_file, std::string* why) { return Load(setup_file, why) && Connect(why); }

  // Reads the module's identification and applies the check; false with
  // *why when the module is refused.
  bool Identify(ModuleCheck check, std::string* why);

  // The link type (kLinkSyMax ...) the loaded setup opens; 0 for none.
  int LinkType() const;
  LinkHandle* get() const { return link_; }

 private:
  SetupRecord record_{};
  std::string link_port_path_;
  LinkHandle* link_ = nullptr;
};

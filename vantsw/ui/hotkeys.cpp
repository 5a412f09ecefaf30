// The hot-key list. Entries live in shared_ptrs so that a callback may add
// or remove hot keys (even its own) while it runs.
#include "vantsw/ui/hotkeys.h"

#include <algorithm>

#include "vantsw/ui/screen_state.h"

void AddHotKey(int key, HotKeyCallback callback) {
  auto entry = std::make_shared<HotKeyEntry>();
  entry->key = key;
  entry->callback = std::move(callback);
  Screen().hotKeys.push_back(std::move(entry));
}

void RemoveHotKey(int key) {
  auto& list = Screen().hotKeys;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if ((*it)->key == key) {
      list.erase(std::next(it).base());
      return;
    }
  }
}

int DispatchHotKey(int key, int position) {
  auto& list = Screen().hotKeys;
  auto it = std::find_if(list.begin(), list.end(),
                         [key](const auto& e) { return e->key == key && !e->busy; });
  if (it == list.end()) return 0;
  std::shared_ptr<HotKeyEntry> entry = *it;
  entry->busy = true;
  if (entry->callback) entry->callback(key, position);
  entry->busy = false;
  return 1;
}

int HotKeyCount() { return static_cast<int>(Screen().hotKeys.size()); }
void ClearHotKeys() { Screen().hotKeys.clear(); }

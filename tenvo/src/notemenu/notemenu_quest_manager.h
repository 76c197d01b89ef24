// The quest manager: the owner of the player's quests and of the quest screens. This is the part
// the events call: the refresh of the quests at the end of every event. The quest records, the
// rules of the refresh over the quest table and the screens come with the notebook and quests.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"

namespace tenvo::quest {

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Brings the quests up to date with the scenario flags. The rules are not built yet: the call
  // logs a warning and changes nothing.
  void RefreshQuests();
};

inline constexpr char kMessageRefreshNotBuilt[] = "quest::Manager::RefreshQuests: the quest rules are not built yet";

}  // namespace tenvo::quest

// The quest manager: the owner of the player's quests and of the quest screens. It holds the quest
// records with the rules over the quest table that the events and the quest commands use; the
// refresh of the quests from the scenario flags and the screens come with the notebook and quests.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"
#include "quest/quest_record.h"

namespace tenvo::datatable {
struct QuestTitle;
}

namespace tenvo::quest {

class Manager : public vrx::Singleton<Manager> {
 public:
  // Quests numbered up to this one set their scenario flag when they start.
  static constexpr uint32_t kLastFlaggedQuest = 150;

  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Brings the quests up to date with the scenario flags. The rules are not built yet: the call
  // logs a warning and changes nothing.
  void RefreshQuests();

  // ORs the bits into the quest's state; bits of exactly kQuestDone also set the done-once byte
  // and recount the done-quests achievement work.
  // False for an id that names no record.
  bool SetQuestState(uint32_t quest, uint32_t bits);
  // QuestRecord::ClearStep on the quest's record, if it has one.
  void ClearQuestStep(uint32_t quest, uint32_t step);
  // Whether an enabled quest title (its enabling scenario flag 0 or set) names a quest that is
  // listed in a report and not done.
  bool HasQuestInProgress() const;

  // The quest table's title rows: their count and row i (null beyond the count or without a table).
  static uint32_t GetTitleCount();
  static const datatable::QuestTitle* GetTitle(uint32_t i);
  // The first title row whose id equals the low 16 bits of the quest id; null when none.
  static const datatable::QuestTitle* FindTitle(uint32_t quest);

  QuestBook quests;
};

inline constexpr char kMessageRefreshNotBuilt[] = "quest::Manager::RefreshQuests: the quest rules are not built yet";

}  // namespace tenvo::quest

// The turn battle's lines of the play journal: how it started (an event battle with its monster
// area) and the monsters it is fought against, the skills the charas act with (beyond their plain
// attack), the items used, the experience a skill grants the party, the S-break bar and the picks made on it, the overdrive button and the overdrive it
// gives, the sepith crystals a fall throws out, and a lost battle's game-over menu: the choice made
// on it, the enemies weakened by an easier retry and the retry itself. It only reads the battle
// manager, once a frame, and writes through the journal.
#pragma once

#include <cstdint>

#include "battle/manager/battle_manager.h"

namespace tenvo {

class PlayJournal;

class BattleJournal {
 public:
  // Looks at the running battle and writes what changed; forgets it between battles.
  void Step(PlayJournal& journal, const battle::Manager& battles);
  // The start of a battle: "battle started", with the area of an event battle, and its monsters.
  static void WriteStart(PlayJournal& journal, const battle::Manager& battles);
  // Whether the running battle has been lost: its "battle ended: lost" is written at the game over,
  // so its end after the menu writes no second line.
  bool Lost() const { return lost_; }

 private:
  // What a battle chara was doing when last seen, by the chara's record.
  struct Seen {
    const void* chara = nullptr;
    int32_t state = -1;
    bool overdrive = false;
    bool sbreak = false;
  };
  void StepCharas(PlayJournal& journal, const battle::Manager& battles);
  // The experience the battle's record holds for each member, as a skill grants it.
  void StepExperience(PlayJournal& journal);
  void StepHud(PlayJournal& journal, const battle::Manager& battles);
  void StepGameOver(PlayJournal& journal, const battle::Manager& battles);
  void Forget();

  Seen seen_[battle::Manager::kMaxCharas] = {};
  uint32_t seenCount_ = 0;
  int32_t sbreakState_ = -1;
  bool overdriveShown_ = false;
  uint32_t crystals_ = 0;
  int32_t managerState_ = -1;
  int32_t gameOverChoice_ = 0;
  int32_t weaken_ = 0;
  bool lost_ = false;
  struct Gained {
    int32_t chrId = -1;
    int32_t amount = 0;
  };
  static constexpr uint32_t kGainedSeen = 8;
  Gained gained_[kGainedSeen] = {};
};

}  // namespace tenvo

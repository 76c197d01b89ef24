/*
 * Turns what the battle manager holds into journal lines by comparing each frame with what the
 * last one left. While a turn battle is active, the charas, the HUD and the experience record are
 * compared in turn; without one, that per-battle memory is cleared, so the next battle starts
 * fresh. The manager's state, the game-over choice, the weaken count and the sepith crystals are
 * followed on every step, in battle or out. The start lines keep no state here and are written by
 * a separate call.
 */
#include "application/journal/application_play_journal_battle.h"

#include <algorithm>
#include <cstdio>

#include "application/journal/application_play_journal.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_overdrive.h"
#include "battleflow/hud/battleflow_sepith_controller.h"
#include "battleflow/hudinput/battleflow_sbreak_bar.h"
#include "battleflow/turn/battleflow_game_over.h"
#include "chara/actor/chara_actor.h"
#include "core/text/vrx_string.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_battle_result_log.h"
#include "savedata/savedata_manager.h"

namespace tenvo {
namespace {

// The skill kind of the actions every chara shares: the move, the wait, the guard.
constexpr uint8_t kKindCommonAction = 5;

// Gives "" rather than null for a missing chara, actor or display name, because the result goes
// straight into %s formats and string appends.
const char* NameOf(const battle::Chara* chara) {
  const char* name = chara != nullptr && chara->actor != nullptr ? chara->actor->GetDisplayName() : nullptr;
  return name != nullptr ? name : "";
}

// The item whose use-skill `skill` is (0 for none), as the item table pairs them.
uint32_t UsedItemId(const datatable::SkillParam* skill) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  const datatable::ItemTableData* item = items != nullptr && skill != nullptr ? items->FindItemOfSkill(skill->id) : nullptr;
  return item != nullptr ? item->id : 0;
}

}  // namespace

void BattleJournal::WriteStart(PlayJournal& journal, const battle::Manager& battles) {
  // Only an event battle names its monster area. The name comes through the link's function
  // pointer, so the link, the pointer and the area are each tested first, and the line ends in an
  // empty name when one of them is missing.
  if ((battles.startFlags & battle::TurnBattleStartFlag::kEventBattle) != 0) {
    const battle::MonsterAreaLink* link = battle::GetMonsterAreaLink();
    const char* area = link != nullptr && link->areaName != nullptr && battles.battleMonsterArea != nullptr
                           ? link->areaName(battles.battleMonsterArea)
                           : nullptr;
    journal.Write("battle started: event %s", area != nullptr ? area : "");
  } else {
    journal.Write("battle started");
  }
  vrx::StaticString<200> names;
  for (const battle::Chara* chara : battles.charas) {
    if (chara == nullptr || chara->IsPlayerSide(true)) continue;
    if (!names.IsEmpty()) names.Append(", ");
    names.Append(NameOf(chara));
  }
  journal.Write("battle monsters: %s", names.CStr());
}

// Clears only what belongs to one battle. The manager state, menu choice, weaken count and crystal
// count stay, since they are compared outside battles too.
void BattleJournal::Forget() {
  seenCount_ = 0;
  sbreakState_ = -1;
  overdriveShown_ = false;
  lost_ = false;
  for (Gained& seen : gained_) seen = Gained{};
}

void BattleJournal::StepCharas(PlayJournal& journal, const battle::Manager& battles) {
  // The new list is built apart from seen_, because each lookup below still needs the whole of the
  // last frame's list.
  Seen now[battle::Manager::kMaxCharas] = {};
  uint32_t count = 0;
  for (const battle::Chara* chara : battles.charas) {
    // Empty places are skipped, so a chara's index in the list can shift between frames; that is
    // why charas are matched by address and not by index.
    if (chara == nullptr || count == battle::Manager::kMaxCharas) continue;
    Seen& entry = now[count++];
    entry.chara = chara;
    entry.state = chara->stateMachine.GetCurrentState();
    const battle::Object* object = chara->GetObject();
    entry.overdrive = object != nullptr && object->conditions.Has(battle::Object::kConditionOverdrive);
    entry.sbreak = chara->sbreakTurn != 0;
    const Seen* before = nullptr;
    // Stays null for a chara not seen last frame. The tests below take that as a change, so a
    // state it is already in is written at once.
    for (uint32_t i = 0; i < seenCount_ && before == nullptr; ++i) before = seen_[i].chara == chara ? &seen_[i] : nullptr;
    // A skill as its user lets it go, unless it is the user's plain attack, an item's use or one of
    // the common actions (a move, the wait, the guard).
    const datatable::SkillParam* skill = chara->currentSkill;
    // Written only on entering the state: a skill that runs for 90 frames gives one line, not 90.
    if (entry.state == battle::Chara::kStateExecSkill && (before == nullptr || before->state != entry.state) &&
        skill != nullptr && skill != chara->GetAttackSkill() && skill->kind != battle::Chara::kKindItem &&
        skill->kind != kKindCommonAction) {
      journal.Write("battle skill: %s %s on %u targets", NameOf(chara), skill->name != nullptr ? skill->name : "",
                    static_cast<unsigned>(chara->targets.GetCount()));
    }
    // An item as its user takes it out, with the member it is used on.
    if (entry.state == battle::Chara::kStateItem && (before == nullptr || before->state != entry.state)) {
      // Only the first target is named; with no targets the name is empty.
      const battle::Chara* target = chara->targets.IsEmpty() ? nullptr : chara->targets[0].chara;
      journal.Write("battle item: %u on %s", static_cast<unsigned>(UsedItemId(chara->currentSkill)), NameOf(target));
    }
    if (entry.overdrive && (before == nullptr || !before->overdrive)) journal.Write("overdrive: %s", NameOf(chara));
    // The pick on the S-break bar gives its chara the coming turn.
    if (entry.sbreak && (before == nullptr || !before->sbreak)) journal.Write("S-break: %s", NameOf(chara));
  }
  for (uint32_t i = 0; i < count; ++i) seen_[i] = now[i];
  seenCount_ = count;
}

void BattleJournal::StepHud(PlayJournal& journal, const battle::Manager& battles) {
  const battle::Hud* hud = battles.hud;
  if (hud == nullptr) return;
  if (const battle::SBreakBar* bar = hud->sbreakBar) {
    const int32_t state = bar->stateMachine.GetCurrentState();
    // Every state is remembered but only the opening is written, so a bar that closes and opens
    // again gives a second line.
    if (state != sbreakState_) {
      if (state == battle::SBreakBar::kStateOpen) journal.Write("S-break bar opened");
      sbreakState_ = state;
    }
  }
  const bool shown = hud->overdriveButton != nullptr && hud->overdriveButton->shown;
  if (shown && !overdriveShown_) journal.Write("overdrive button shown: %s", NameOf(battles.actingChara));
  overdriveShown_ = shown;
}

void BattleJournal::StepExperience(PlayJournal& journal) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) return;
  for (uint32_t i = 0; i < kGainedSeen && i < savedata::kBattleRecordExperienceCount; ++i) {
    const savedata::BattleRecord::Experience& entry = save->GetLiveImage().battleRecord.experience[i];
    Gained& seen = gained_[i];
    // When an entry passes to another chara, counting restarts from 0, so that chara's whole
    // amount is written and not its difference from the previous one's.
    if (entry.chrId != seen.chrId) seen = Gained{entry.chrId, 0};
    if (entry.chrId == savedata::kBattleResultNoChara || entry.amount == seen.amount) continue;
    char number[16];
    // Writes the gain since the last line: an amount going from 0 to 120 and then to 150 gives
    // +120 and +30.
    journal.Write("experience: %s +%d", PlayJournal::NameOf(static_cast<uint32_t>(entry.chrId), number),
                  entry.amount - seen.amount);
    seen.amount = entry.amount;
  }
}

namespace {

// The game-over menu's rows by their ids.
const char* GameOverChoiceName(int32_t choice) {
  switch (choice) {
    case battle::GameOver::kRowRetry:
      return "retry";
    case battle::GameOver::kRowRetryEasier:
      return "easier retry";
    case battle::GameOver::kRowGoAhead:
      return "go ahead";
    case battle::GameOver::kRowLoadLatest:
      return "load latest save";
    case battle::GameOver::kRowTitle:
      return "title";
    default:
      return "unknown";
  }
}

// What an enemy weaken count leaves of the monsters' strength, in percent (10 % less a count, at
// least 10 % kept), as their level set-up applies it.
int32_t EnemyStrengthPercent(int32_t weaken) { return std::max(100 - 10 * weaken, 10); }

}  // namespace

void BattleJournal::StepGameOver(PlayJournal& journal, const battle::Manager& battles) {
  const int32_t state = battles.stateMachine.GetCurrentState();
  if (state != managerState_) {
    // lost_ limits this to one line per defeat, even if the manager leaves the game-over state and
    // comes back to it.
    if (state == battle::Manager::kStateGameOver && battles.turnBattleActive != 0 && !lost_) {
      journal.Write("battle ended: lost");
      lost_ = true;
    }
    if (state == battle::Manager::kStateRetry) {
      journal.Write("battle retried");
      // A retry can be lost as well, so the next defeat must be able to write its line.
      lost_ = false;
    }
    managerState_ = state;
  }
  const int32_t choice = battles.gameOver != nullptr ? battles.gameOver->choice : 0;
  // A choice is written when it changes to something other than 0; picking the same row again
  // shows only if 0 was seen in between.
  if (choice != gameOverChoice_ && choice != 0) journal.Write("game over menu: %s", GameOverChoiceName(choice));
  gameOverChoice_ = choice;
  if (battles.enemyWeakenCount != weaken_) {
    if (battles.enemyWeakenCount > weaken_) {
      // A count going from 0 to 3 writes 100% -> 70%; from 9 upwards the figure stays at 10%. A
      // falling count is stored without a line.
      journal.Write("difficulty: enemy strength %d%% -> %d%%", EnemyStrengthPercent(weaken_),
                    EnemyStrengthPercent(battles.enemyWeakenCount));
    }
    weaken_ = battles.enemyWeakenCount;
  }
}

void BattleJournal::Step(PlayJournal& journal, const battle::Manager& battles) {
  if (battles.turnBattleActive != 0) {
    StepCharas(journal, battles);
    StepHud(journal, battles);
    StepExperience(journal);
  } else {
    Forget();
  }
  // Runs after the clearing above, and its loss line needs an active battle, so lost_ stays false
  // between battles.
  StepGameOver(journal, battles);
  // Crystals fly on after the battle, and a field pick-up throws them too.
  const uint32_t crystals = battles.sepith != nullptr ? battles.sepith->GetActiveCount() : 0;
  // Compares totals, so 3 then 5 in flight writes 2 more, while a fall is only stored. Crystals
  // that start as others end in the same frame show as the net rise.
  if (crystals > crystals_) journal.Write("sepith crystals: %u more in flight", crystals - crystals_);
  crystals_ = crystals;
}

}  // namespace tenvo

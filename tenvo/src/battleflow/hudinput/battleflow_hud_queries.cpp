// The battle HUD's queries and input gates that the battle flow, the S-break bar, the key help,
// the enemy information panel and the escape hold gauge ask (battle_hud.h), and the S-break
// pick's application.
#include <cstdint>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_panels.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "battleflow/hudinput/battleflow_hud_input.h"
#include "battleflow/hudinput/battleflow_hud_sub_info.h"
#include "battleflow/hudinput/battleflow_sbreak_bar.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "core/script/script_thread.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/message/ui_message_help.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::battle {
namespace {

// These numbers are values of the HUD's main state and stand beside the Hud::kState names in the
// range tests below, so a renumbered state has to be changed here too.
constexpr int32_t kQuerySubCommand = 6;
constexpr int32_t kQueryCraftList = 7;
constexpr int32_t kQueryArtsList = 8;
constexpr int32_t kQueryItemMenu = 12;
constexpr int32_t kQueryEnemyInfo = 14;
// A bit of the manager's startFlags; a battle started with it refuses the S-break for its whole
// length as far as CanStartSBreak goes.
constexpr uint32_t kQueryStartNoSBreak = 0x80000;
// The skill whose waiting insert keeps S-breaks off.
constexpr uint32_t kQueryBlockingSkill = 1074;
// Cuts off the held escape key only; the sub-command state is answered before this flag is read.
constexpr uint32_t kQueryEscapeOffFlag = 79;
constexpr int32_t kQueryEscapeAction = 54;
// Scenario flags under which the sub-information panel does not open, and those that keep the
// S-break off (in the order they are tested).
constexpr uint32_t kQuerySubInfoFlags[] = {75, 76, 77, 86, 87};
constexpr uint32_t kQuerySBreakFlags[] = {41, 75, 86, 87, 76, 77};

// Stops at the first flag that is set, and an empty list gives false.
bool QueryAnyFlag(const uint32_t* flags, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (scenario::GetFlag(flags[i])) return true;
  }
  return false;
}

// Without a manager there is no turn battle, so notices do not count either.
bool QueryTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

// A restriction notice of a turn battle.
bool QueryNotice(int32_t state) {
  return QueryTurnBattle() && state >= Hud::kStateFirstNotice && state <= Hud::kStateLastNotice;
}

// What keeps the command queries shut: a running battle system script, or a restriction notice
// while a turn battle runs.
bool QueryBlocked(const Hud& hud) { return IsBattleSystemThreadBusy() || QueryNotice(hud.state); }

bool QuerySubInfoOpen(const Hud& hud) { return hud.subInfo != nullptr && hud.subInfo->IsOpen(); }

bool QuerySBreakSelecting(const Hud& hud) { return hud.sbreakBar != nullptr && hud.sbreakBar->IsSelecting(); }

// A capture fade or a fade on a single layer is enough; without a fade manager nothing counts as
// fading.
bool QueryFading() {
  const FadeManager* fade = FadeManager::GetInstance();
  if (fade == nullptr) return false;
  if (fade->IsCaptureFading()) return true;
  for (int32_t layer = 0; layer < FadeManager::kLayerCount; ++layer) {
    if (fade->IsLayerFading(layer)) return true;
  }
  return false;
}

// Only entries still waiting count, so the same skill in another insert state does not hold the
// S-break back. Entries without a skill are passed over.
bool QueryBlockingSkillQueued(const Manager& manager) {
  for (const Manager::InsertEntry& entry : manager.insertQueue) {
    if (entry.state == Manager::kInsertWaiting && entry.skill != nullptr && entry.skill->id == kQueryBlockingSkill) {
      return true;
    }
  }
  return false;
}

}  // namespace

// An absent UI manager or message window counts as idle, otherwise the callers would stay locked
// with no window to wait for.
bool IsMessageWindowIdle() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  if (message == nullptr) return true;
  const uint32_t state = message->GetState();
  return state == ui::WindowState::kIdle || state == ui::WindowState::kClosed;
}

// Takes command select and the two lists only, leaving out the sub-command and S-craft states, and
// it looks at neither the sub-information panel nor the message window.
bool Hud::IsCommandPhase() const {
  return !QueryBlocked(*this) && (state == kStateCommandSelect || state == kQueryCraftList || state == kQueryArtsList);
}

// Wider in states than IsCommandPhase, since it takes the whole range up to the S-craft selection,
// but stricter otherwise: an open panel or a busy message window ends it.
bool Hud::IsSelectingCommand() const {
  return !QueryBlocked(*this) && !QuerySubInfoOpen(*this) && IsMessageWindowIdle() && state >= kStateCommandSelect &&
         state <= kStateSCraftSelect;
}

bool Hud::CanOpenSubInfo() const {
  // Command select must be both the state the HUD is in and the one requested at the top of its
  // machine's stack, so a change already asked for keeps the panel from opening over the next
  // state.
  return !QueryBlocked(*this) && !QuerySBreakSelecting(*this) && IsMessageWindowIdle() && state == kStateCommandSelect &&
         machine.stack[machine.depth].requested == kStateCommandSelect &&
         !QueryAnyFlag(kQuerySubInfoFlags, sizeof(kQuerySubInfoFlags) / sizeof(kQuerySubInfoFlags[0]));
}

// The tests run as a chain of refusals, and SBreakBar::MayStayOpen asks this again while the bar
// is selecting, so a condition that turns false here also closes an open bar.
bool Hud::CanStartSBreak() const {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->turnBattleActive == 0 || (manager->startFlags & kQueryStartNoSBreak) != 0) {
    return false;
  }
  // The turn battle is established above, so the notice range is tested directly instead of
  // through QueryNotice.
  if (IsBattleSystemThreadBusy() || (state >= kStateFirstNotice && state <= kStateLastNotice)) return false;
  if (QuerySubInfoOpen(*this) || command.kind == kCommandSBreakPick) return false;
  if (QueryAnyFlag(kQuerySBreakFlags, sizeof(kQuerySBreakFlags) / sizeof(kQuerySBreakFlags[0]))) return false;
  // Refuses state 6 and the span from S-craft selection to 14. The craft list (7) and arts list
  // (8) lie between the two tests and still allow the bar.
  if (state == kQuerySubCommand || (state >= kStateSCraftSelect && state <= kQueryEnemyInfo)) return false;
  if (manager->skipAction != nullptr && manager->skipAction->skipping != 0) return false;
  if (QueryBlockingSkillQueued(*manager)) return false;
  // With a turn state present, only its empty, turn-begin and wait-for-insert slots leave room for
  // an S-break; without one the test is passed over.
  const TurnState* turn = manager->turnState;
  if (turn != nullptr && turn->state != TurnState::kSlotNone && turn->state != TurnState::kSlotTurnBegin &&
      turn->state != TurnState::kSlotWaitInsert) {
    return false;
  }
  // A chara already acting on its S-break turn must finish it before another can be picked.
  if (manager->actingChara != nullptr && manager->actingChara->sbreakTurn != 0) return false;
  if (QueryFading()) return false;
  return IsMessageWindowIdle();
}

bool Hud::IsEscapeRequested() const {
  const bool script = IsBattleSystemThreadBusy();
  const bool notice = QueryNotice(state);
  const bool sbreak = QuerySBreakSelecting(*this);
  const bool subInfo = QuerySubInfoOpen(*this);
  // The sub-command state is a request by itself, with no key held, as long as nothing blocks it.
  if (!script && !notice && !sbreak && state == kQuerySubCommand && !subInfo) return true;
  if (scenario::GetFlag(kQueryEscapeOffFlag)) return false;
  const bool held =
      (ui::ReadExtAction(kQueryEscapeAction, ui::kExtKeysOnly) & ui::kKeyHeld) != 0 && !ui::OneKeyShortcutsOff();
  // In other states the key has to be held, and the craft and arts lists are left out even then.
  return held && !script && !notice && !sbreak && !subInfo && state != kQueryCraftList && state != kQueryArtsList;
}

// Takes over the pick that SBreakBar::StateSelect left in the bar and returns true once for it. A
// chara whose S-break turn is already marked is refused, so it does not get a second turn.
bool Hud::ApplySBreakPick() {
  SBreakBar* bar = sbreakBar;
  if (bar == nullptr || !bar->IsSelecting() || bar->chosen == nullptr || bar->chosen->sbreakTurn != 0) return false;
  Chara* chara = bar->chosen;
  // Cleared before the turn is inserted, so a later call finds no pick and the same one is not
  // applied twice.
  bar->chosen = nullptr;
  // The picked chara's coming turn is its S-break.
  chara->sbreakTurn = 1;
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->atBar != nullptr) {
    // The second argument is true while the HUD stands between the beginning of the command phase
    // and the arts list. Without an AT bar the mark on the chara stays and the pick still counts
    // as applied.
    manager->atBar->InsertTurn(chara, state >= kStateCommandBegin && state <= kQueryArtsList);
  }
  return true;
}

void WriteHudInputGates(Hud& hud) {
  const int32_t state = hud.state;
  // The item menu's state (12) lies outside the command range and is added on its own.
  const bool inputState =
      (state >= Hud::kStateCommandSelect && state <= Hud::kStateSCraftSelect) || state == kQueryItemMenu;
  hud.commandInputOpen = inputState && !QuerySBreakSelecting(hud) && !IsBattleSystemThreadBusy();
  hud.noticePanelUp = hud.panels != nullptr && hud.panels->noticeSign != nullptr;
}

}  // namespace tenvo::battle

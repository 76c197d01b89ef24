// The battle commands that feed the battle's presentation: the HUD's opacity, charge and brave
// gauges and its notice sign, the brave attack's choice, the AT bar's order, delays, inserted
// turns and bonuses, the result dialog, voice lines, the action-name window, damage pop-ups,
// sepith pick-ups, and the save-data records battles feed (monster notebook, tactical bonuses,
// defeated enemies).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/atbar/battleflow_at_bonus.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/brave/battleflow_brave_cutin.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battleflow/hud/battleflow_sepith_controller.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::script {

namespace {

using battle::Chara;
using battle::ResultDialog;

// The battle flag that keeps the result dialog shut.
constexpr uint32_t kFlagNoResult = 0x200;
// The scenario flag that keeps the result dialog shut, as the dialog's own flow reads it.
constexpr uint32_t kScenarioFlagNoResult = 92;
// The chr id index 120 and 123 read as the acting chara.
constexpr uint32_t kActingChara = 0xFFED;
// Bounds the drop loop of ScpBtlDropSepith, where the kind also indexes lastSepith, so it must not
// exceed that array's length.
constexpr uint8_t kSepithKindCount = 8;

// The handlers ask for the manager afresh on each call and test it for null before use, so a
// script that runs with no battle manager present falls through without effect or with a default
// result.
battle::Manager* HudManager() { return battle::Manager::GetInstance(); }

// The result dialog stays shut: the battle's flag, the script manager's bit or scenario flag 92.
bool HudResultSuppressed(const battle::Manager& manager) {
  // The battle's flag is tested first because it needs no script manager. With no script manager
  // the other two conditions count as unset, so its absence alone does not suppress the dialog.
  if ((manager.flags & kFlagNoResult) != 0) return true;
  const Manager* scripts = Manager::GetInstance();
  return scripts != nullptr && ((scripts->flags & Manager::kFlagNoResult) != 0 ||
                                scripts->GetScenarioFlag(kScenarioFlagNoResult));
}

// The one test of a dialog already under way, shared by three commands: ScpBtlOpenResult waits
// while it holds, ScpBtlCanShowResult answers 1 on it, and ScpBtlShowResult declines to request a
// second opening.
bool HudDialogOpening(const ResultDialog& dialog) {
  return dialog.IsInOrEntering(ResultDialog::kStateIn, ResultDialog::kStateOut);
}

// Whether the dialog could open now: no turn battle, not showing, a result to show.
bool HudDialogMayOpen(const battle::Manager& manager, const ResultDialog& dialog) {
  // Says nothing about suppression; callers test HudResultSuppressed separately, because a dialog
  // that is already opening must still be told apart from one that may open.
  return manager.turnBattleActive == 0 && !dialog.IsShowing() && ResultDialog::IsAllowed();
}

}  // namespace

// Binds this group's command indexes to their handlers. A new command of the group needs a row
// here, since the loop registers just what the table lists.
void CommandBtl::SetHudHandlers() {
  const struct {
    uint32_t index;
    Handler handler;
  } handlers[] = {
      {kSetChargeGauge, &CommandBtl::ScpBtlSetChargeGauge},
      {kSetAtDelay, &CommandBtl::ScpBtlSetAtDelay},
      {kRequestVoice, &CommandBtl::ScpBtlRequestVoice},
      {kPickVoice, &CommandBtl::ScpBtlPickVoice},
      {kOpenResult, &CommandBtl::ScpBtlOpenResult},
      {kFadeHud, &CommandBtl::ScpBtlFadeHud},
      {kSetNoteFlag, &CommandBtl::ScpBtlSetNoteFlag},
      {kInsertTurn, &CommandBtl::ScpBtlInsertTurn},
      {kCanShowResult, &CommandBtl::ScpBtlCanShowResult},
      {kAddTacticalBonus, &CommandBtl::ScpBtlAddTacticalBonus},
      {kIsDefeated, &CommandBtl::ScpBtlIsDefeated},
      {kWaitPopups, &CommandBtl::ScpBtlWaitPopups},
      {kClearPopups, &CommandBtl::ScpBtlClearPopups},
      {kShowSupportName, &CommandBtl::ScpBtlShowSupportName},
      {kOpenBraveAttack, &CommandBtl::ScpBtlOpenBraveAttack},
      {kDropSepith, &CommandBtl::ScpBtlDropSepith},
      {kShowResult, &CommandBtl::ScpBtlShowResult},
      {kShowSkillName, &CommandBtl::ScpBtlShowSkillName},
      {kBraveGauge, &CommandBtl::ScpBtlBraveGauge},
      {kGiveAtBonus, &CommandBtl::ScpBtlGiveAtBonus},
      {kQueueTurnOrder, &CommandBtl::ScpBtlQueueTurnOrder},
      {kShowHudMarker, &CommandBtl::ScpBtlShowHudMarker},
  };
  // The flags come from FlagsOf by index rather than from the table, so a command's flags and its
  // handler are kept in two places and share the same index.
  for (const auto& entry : handlers) SetHandler(entry.index, entry.handler, FlagsOf(entry.index));
}

// Works only when argument 1 is 0; another value leaves the gauge alone. The result is set to 0
// before the checks, so the script reads 0 on the early return as well.
void CommandBtl::ScpBtlSetChargeGauge(Thread* thread) {
  thread->SetResultInt(0);
  battle::Manager* manager = HudManager();
  if (thread->GetArgInt(1) != 0 || manager == nullptr || manager->hud == nullptr) return;
  battle::Hud& hud = *manager->hud;
  // The stored value takes effect at once and is held in range: an argument of -5 stores 0, and
  // one above kChargeGaugeMax stores the maximum.
  hud.chargeGauge = std::clamp(thread->GetArgInt(2), 0, battle::Hud::kChargeGaugeMax);
  // The displayed value eases toward the clamped one over kGaugeDisplayTime, so the two differ
  // while the tween runs. Code that needs the real charge should read chargeGauge.
  hud.chargeGaugeShown.Start(static_cast<float>(hud.chargeGauge), battle::Hud::kGaugeDisplayTime,
                             vrx::kEasingQuadraticOut);
}

// The delay is stored exactly as passed, with no range check, and an id that finds no battle chara
// changes nothing.
void CommandBtl::ScpBtlSetAtDelay(Thread* thread) {
  if (Chara* chara = FindBattleChara(thread, ArgId(thread, 1))) chara->atDelay = thread->GetArgFloat(2);
}

void CommandBtl::ScpBtlRequestVoice(Thread* thread) {
  battle::Manager* manager = HudManager();
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  if (manager == nullptr || manager->battleVoice == nullptr || actor == nullptr) return;
  const int32_t type = thread->GetArgInt(2);
  // The script's number is used twice: converted to a voice type for the first parameter and
  // passed unconverted as the third.
  manager->battleVoice->Request(battle::BattleVoice::SituationToType(static_cast<uint32_t>(type)), actor, type, 0);
}

// Chooses a line and hands its id back to the script without requesting playback, unlike
// ScpBtlRequestVoice. When the actor is not found it returns before setting a result.
void CommandBtl::ScpBtlPickVoice(Thread* thread) {
  battle::Manager* manager = HudManager();
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  if (actor == nullptr) return;
  // Without a battle voice object no selection is made, and the script receives the voiceId that a
  // freshly constructed line holds.
  battle::BattleVoice::Line line;
  if (manager != nullptr && manager->battleVoice != nullptr) {
    manager->battleVoice->SelectLine(static_cast<uint32_t>(thread->GetArgInt(2)), actor->chrId,
                                     battle::VoiceChrIdOf(actor), line);
  }
  thread->SetResultInt(static_cast<int32_t>(line.voiceId));
}

// Runs in two phases told apart by the thread's waiting state: the first call opens the dialog and
// arms the wait, later calls poll until it ends. Suppression is tested in the first phase only, so
// a flag raised during the wait does not cut it short.
void CommandBtl::ScpBtlOpenResult(Thread* thread) {
  battle::Manager* manager = HudManager();
  ResultDialog* dialog = manager != nullptr ? manager->resultDialog : nullptr;
  if (IsWaiting(thread)) {
    // The wait ends once the dialog has closed, or when it is gone.
    if (dialog == nullptr || !HudDialogOpening(*dialog)) SetWaiting(thread, false);
    return;
  }
  // A non-null dialog was read through the manager, which makes dereferencing the manager here
  // valid; the null test must stay on the left.
  if (dialog == nullptr || HudResultSuppressed(*manager)) return;
  // A dialog that is already opening fails this test but passes the next one, so the script joins
  // the wait on it instead of opening it again.
  if (HudDialogMayOpen(*manager, *dialog)) dialog->Open();
  // Checked again after Open, so that a dialog that did not start opening never leaves the thread
  // waiting.
  if (!HudDialogOpening(*dialog)) return;
  dialog->SetWaitMode();
  if (dialog->layout != nullptr && dialog->layout->root != nullptr) dialog->layout->root->SetHidden(false);
  SetWaiting(thread, true);
}

void CommandBtl::ScpBtlFadeHud(Thread* thread) {
  battle::Manager* manager = HudManager();
  // As with the charge gauge, argument 1 must be 0 for the command to act.
  if (thread->GetArgInt(1) != 0 || manager == nullptr || manager->hud == nullptr) return;
  manager->hud->FadeHud(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4));
}

void CommandBtl::ScpBtlSetNoteFlag(Thread* thread) {
  const char* statusId = thread->GetArgString(1);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NoteMenuTable* notes = tables != nullptr ? tables->GetNoteMenuTable() : nullptr;
  // The notebook is consulted before the save data, so an id without a monster record never
  // reaches the save. A missing table manager or table is logged with the same message as an
  // unknown id.
  if (notes == nullptr || notes->FindMonsRecord(statusId) == nullptr) {
    VRX_LOG(3, kMessageNoMonsterNote, statusId);
    return;
  }
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->SetMonsterNoteFlag(statusId, 0);
}

void CommandBtl::ScpBtlInsertTurn(Thread* thread) {
  battle::Manager* manager = HudManager();
  Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (manager != nullptr && manager->atBar != nullptr && chara != nullptr) manager->atBar->InsertTurn(chara, false);
}

// Also answers 1 while the dialog is already opening, when ScpBtlShowResult would do nothing; that
// matches ScpBtlOpenResult, which can still wait on such a dialog.
void CommandBtl::ScpBtlCanShowResult(Thread* thread) {
  const battle::Manager* manager = HudManager();
  const ResultDialog* dialog = manager != nullptr ? manager->resultDialog : nullptr;
  bool can = false;
  if (dialog != nullptr && !HudResultSuppressed(*manager)) {
    can = HudDialogMayOpen(*manager, *dialog) || HudDialogOpening(*dialog);
  }
  thread->SetResultInt(can ? 1 : 0);
}

void CommandBtl::ScpBtlAddTacticalBonus(Thread* thread) {
  const battle::Manager* manager = HudManager();
  savedata::Manager* save = savedata::Manager::GetInstance();
  // Only a present manager can forbid the bonus: with none, the flag counts as unset and the bonus
  // is still recorded.
  if (save == nullptr || (manager != nullptr && (manager->flags & battle::Manager::kFlagNoTacticalBonus) != 0)) return;
  const auto id = static_cast<uint32_t>(thread->GetArgInt(1));
  // The progress to store is worked out from the save itself for the same id, so the script passes
  // just the id.
  save->AddTacticalBonus(id, save->NextTacticalBonusProgress(id));
}

void CommandBtl::ScpBtlIsDefeated(Thread* thread) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const char* name = thread->GetArgString(1);
  bool defeated = false;
  if (save != nullptr) {
    for (const savedata::Manager::DefeatedEnemy& entry : save->battleRecord.defeatedEnemies) {
      // Entries with chrId 0 are skipped, whatever their name holds. The length bound keeps the
      // comparison inside the stored name even if it fills its field without a terminator.
      if (entry.chrId != 0 && std::strncmp(entry.name, name, sizeof(entry.name)) == 0) defeated = true;
    }
  }
  thread->SetResultInt(defeated ? 1 : 0);
}

void CommandBtl::ScpBtlWaitPopups(Thread* thread) {
  const battle::Manager* manager = HudManager();
  const battle::DamagePopup* popups = manager != nullptr ? manager->popups : nullptr;
  // Suspended pop-ups do not count as pending, so a script is not held by pop-ups that are on
  // hold, nor when there is no pop-up object.
  WaitMirror(thread, popups != nullptr && !popups->active.IsEmpty() && popups->suspended == 0);
}

// Clears the HP gauges from view along with the pop-ups. The gauges are hidden rather than
// released, so their layouts stay with their charas.
void CommandBtl::ScpBtlClearPopups(Thread*) {
  battle::Manager* manager = HudManager();
  if (manager == nullptr) return;
  if (manager->popups != nullptr) manager->popups->ReleaseAll();
  for (Chara* chara : manager->charas) {
    if (chara != nullptr && chara->hpGauge != nullptr && chara->hpGauge->root != nullptr) {
      chara->hpGauge->root->SetHidden(true);
    }
  }
}

void CommandBtl::ScpBtlShowSupportName(Thread* thread) {
  const battle::Manager* manager = HudManager();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SupportAbilityTable* abilities = tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
  const int32_t id = thread->GetArgInt(2);
  // The range is tested before the cast to eight bits: otherwise 256 would become 0 and -1 would
  // become 255, and the window could name another ability.
  if (manager == nullptr || manager->actionNameWindow == nullptr || abilities == nullptr || id < 0 || id > UINT8_MAX) {
    return;
  }
  const datatable::SupportAbilityParam* row = abilities->FindAbility(static_cast<uint8_t>(id));
  const Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (row == nullptr || chara == nullptr) return;
  // The window is given a text and no skill here; ScpBtlShowSkillName does the reverse.
  manager->actionNameWindow->Show(nullptr, chara->IsPlayerSide(), row->name, 0.0f, 0.0f);
}

void CommandBtl::ScpBtlOpenBraveAttack(Thread* thread) {
  // Looked up again on each run of the command, so the test below works on the current object and
  // not on one remembered from when the wait was armed.
  battle::BraveAttack* brave = HudManager() != nullptr ? HudManager()->braveAttack : nullptr;
  WaitArmThenTest(
      thread,
      [brave] {
        if (brave != nullptr) brave->OpenCutin();
      },
      // The wait never outlives the cut-in: a chosen plate, a released cut-in or none at all.
      [brave] { return brave == nullptr || brave->cutin == nullptr || brave->cutin->chosenMode != 0; }, false);
}

void CommandBtl::ScpBtlDropSepith(Thread* thread) {
  const battle::Manager* manager = HudManager();
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  battle::Object* object = actor != nullptr ? actor->battleObject : nullptr;
  // The sepith spring from the chara that the battle object reports, while the amounts come from
  // the object itself.
  const chara::Actor* dropper = object != nullptr ? object->GetChara() : nullptr;
  if (manager == nullptr || manager->sepith == nullptr || dropper == nullptr) return;
  for (uint8_t kind = 0; kind < kSepithKindCount; ++kind) {
    manager->sepith->SpawnSepith(dropper, kind, object->lastSepith[kind], true);
    // Zeroed after spawning so the same amounts are not dropped twice: a stored 30 is passed as 30
    // now, and a second call with nothing new recorded passes 0.
    object->lastSepith[kind] = 0;
  }
}

// Requests the opening and returns, so the script carries on at once; ScpBtlOpenResult is the
// command that waits for the dialog.
void CommandBtl::ScpBtlShowResult(Thread*) {
  const battle::Manager* manager = HudManager();
  ResultDialog* dialog = manager != nullptr ? manager->resultDialog : nullptr;
  if (dialog == nullptr || HudResultSuppressed(*manager) || !HudDialogMayOpen(*manager, *dialog) ||
      HudDialogOpening(*dialog)) {
    return;
  }
  dialog->Request(ResultDialog::kStateIn);
}

void CommandBtl::ScpBtlShowSkillName(Thread* thread) {
  const battle::Manager* manager = HudManager();
  uint32_t chrId = ArgId(thread, 1);
  // A null id stands for the acting chara, so a script need not know whose turn it is.
  if (chrId == ChrId::kNull) chrId = kActingChara;
  const Chara* chara = FindBattleChara(thread, chrId);
  if (manager == nullptr || manager->actionNameWindow == nullptr || chara == nullptr) return;
  const uint16_t id = ArgU16(thread, 2);
  const datatable::SkillParam* skill = chara->currentSkill;
  // Skill id 0 means the chara's current skill. A non-zero id replaces that choice completely: if
  // the lookup fails, skill becomes null and no name is shown, rather than falling back to the
  // current skill.
  if (id != 0) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
    skill = skills != nullptr ? skills->FindSkill(id, ChrId::kNull, datatable::kAnySkillKind) : nullptr;
  }
  if (skill != nullptr) manager->actionNameWindow->Show(skill, chara->IsPlayerSide(), nullptr, 0.0f, 0.0f);
}

// Argument 1 selects the operation: 0 sets the points, 1 reads them. Setting, an unknown operation
// and a missing HUD all give 0.
void CommandBtl::ScpBtlBraveGauge(Thread* thread) {
  battle::Manager* manager = HudManager();
  battle::Hud* hud = manager != nullptr ? manager->hud : nullptr;
  int32_t result = 0;
  switch (thread->GetArgInt(1)) {
    case 0:
      if (hud != nullptr) {
        const int32_t value = std::clamp(thread->GetArgInt(2), 0, battle::Hud::kBravePointsMax);
        // Must compare before the next line overwrites the old value. Setting the same count again
        // does not raise the flag, and nothing here lowers it.
        if (value != hud->bravePoints) hud->bravePointsChanged = true;
        hud->bravePoints = value;
      }
      break;
    case 1:
      result = hud != nullptr ? hud->bravePoints : 0;
      break;
    default:
      break;
  }
  thread->SetResultInt(result);
}

void CommandBtl::ScpBtlGiveAtBonus(Thread* thread) {
  battle::Manager* manager = HudManager();
  if (manager == nullptr || manager->atBar == nullptr || manager->atBar->bonus == nullptr) return;
  const uint32_t chrId = ArgId(thread, 1);
  // A null id falls back to the manager's acting chara, which may itself be null, hence the check
  // that follows.
  Chara* chara = chrId == ChrId::kNull ? manager->actingChara : FindListedChara(chrId);
  if (chara == nullptr) return;
  battle::TurnATBar& bar = *manager->atBar;
  // The bonus is tied to an icon as well as a chara, so the bar is searched for the chara's icon
  // with kFindFirst.
  bar.bonus->GiveBonus(chara, bar.FindIcon(chara, battle::TurnATBar::kFindFirst), thread->GetArgInt(2), 0);
}

void CommandBtl::ScpBtlQueueTurnOrder(Thread* thread) {
  battle::Manager* manager = HudManager();
  // The id is queued as given, without looking up a chara, whereas ScpBtlInsertTurn needs one that
  // can be found now.
  if (manager != nullptr && manager->atBar != nullptr) manager->atBar->AddForcedOrder(ArgId(thread, 1));
}

void CommandBtl::ScpBtlShowHudMarker(Thread* thread) {
  battle::Manager* manager = HudManager();
  if (manager != nullptr && manager->hud != nullptr) {
    // Here argument 1 is passed on as a value and is not a condition as in the gauge and fade
    // commands. Any non-zero argument 2 counts as true.
    manager->hud->ShowCommandNoticeSign(thread->GetArgInt(1), thread->GetArgInt(2) != 0);
  }
}

}  // namespace tenvo::script

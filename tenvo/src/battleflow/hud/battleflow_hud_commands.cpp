// The battle HUD's command selection: the command keys of a player chara's turn with the
// restrictions scenes put on them and their notices, the sub-command ring, the craft, arts and
// S-craft lists, the item path (list, targets, confirmation) and the enemy information page
// pushed over the selection; the skill lists' filling, the weakness mark and the skills the party
// acted with last.
#include <cstdint>
#include <initializer_list>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_command.h"
#include "battleflow/hud/battleflow_hud_overdrive.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "battleflow/hud/battleflow_hud_turn.h"
#include "battleflow/hud/battleflow_item_menu.h"
#include "battleflow/hudinput/battleflow_hud_input.h"
#include "battleflow/hudinput/battleflow_hud_sub_info.h"
#include "battleflow/hudinput/battleflow_sbreak_bar.h"
#include "chara/actor/chara_actor.h"
#include "core/app/application.h"
#include "core/ui/ui_item.h"
#include "core/text/vrx_hash.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/message/ui_message_help.h"
#include "ui/panels/ui_system_log.h"

namespace tenvo::battle {
namespace {

// Extended key actions of the command selection.
constexpr int32_t kCmdActionHelp = 33;
constexpr int32_t kCmdActionSubInfo = 51;
constexpr int32_t kCmdActionAttack = 52;
constexpr int32_t kCmdActionGuard = 53;
constexpr int32_t kCmdActionArts = 55;
constexpr int32_t kCmdActionCraft = 56;
constexpr int32_t kCmdActionItem = 57;
constexpr int32_t kCmdActionSubCommand = 59;
// Scenario flags that hold commands back.
constexpr uint32_t kCmdFlagNoCraftKey = 38;
constexpr uint32_t kCmdFlagNoArtsKey = 39;
constexpr uint32_t kCmdFlagNoOneKeyItem = 46;
constexpr uint32_t kCmdFlagNoAttackKey = 61;
constexpr uint32_t kCmdFlagAttackOnly = 75;
constexpr uint32_t kCmdFlagArtsOnly = 76;
constexpr uint32_t kCmdFlagOverdriveOnly = 77;
constexpr uint32_t kCmdFlagNoSubCommand = 79;
constexpr uint32_t kCmdFlagCraftOnly = 86;
constexpr uint32_t kCmdFlagAttackCraftOnly = 87;
constexpr uint32_t kCmdRestrictingFlags[] = {kCmdFlagAttackOnly, kCmdFlagArtsOnly, kCmdFlagOverdriveOnly,
                                             kCmdFlagCraftOnly, kCmdFlagAttackCraftOnly};
// The notice states, by the command a restriction still allows.
constexpr int32_t kCmdNoticeAttackOnly = 16;
constexpr int32_t kCmdNoticeCraftOnly = 17;
constexpr int32_t kCmdNoticeAttackCraftOnly = 18;
constexpr int32_t kCmdNoticeArtsOnly = 19;
constexpr int32_t kCmdNoticeOverdriveOnly = 20;
// The order follows the notice states: CmdStateNotice indexes this table with the state minus the
// first notice state, so state 18 takes entry 2, the attack-and-craft text. A new notice needs its
// text at the matching place.
constexpr const char* kCmdNoticeTexts[] = {"TXT_STEAM_BTL_ATTACK_ONLY_NOTIFY", "TXT_STEAM_BTL_CRAFT_ONLY_NOTIFY",
                                           "TXT_STEAM_BTL_ATTACK_CRAFT_ONLY_NOTIFY", "TXT_STEAM_BTL_ARTS_ONLY_NOTIFY",
                                           "TXT_STEAM_BTL_OVERDRIVE_ONLY_NOTIFY"};
// Decided commands (the battle chara's command kinds).
constexpr uint32_t kCmdGuard = 2;
// Zero is kept free of these kinds: CmdStateSelect reads a command kind of 0 as "nothing decided
// yet".
constexpr uint32_t kCmdAttack = 3;
constexpr uint32_t kCmdCraft = 5;
constexpr uint32_t kCmdArts = 6;
constexpr uint32_t kCmdItem = 7;
constexpr uint32_t kCmdSCraft = 10;
constexpr int32_t kCmdNoteType = 5;
constexpr uint8_t kCmdSCraftKind = 3;
constexpr uint16_t kCmdGuardSkill = 63;
constexpr int32_t kCmdSoundSub = 10027;
constexpr int32_t kCmdSoundConfirm = 10021;
constexpr int32_t kCmdSoundRefuse = 10019;
constexpr float kCmdBannerFade = 0.2f;
// The message window: its option flags 0x8000 to 0x80000, the notices' and the confirmation's
// flags, and the confirmation's place.
constexpr uint32_t kCmdMessageOptions = 0xF8000;
constexpr uint32_t kCmdNoticeMessageFlags = 0x8001 | 0x40;
constexpr uint32_t kCmdConfirmMessageFlags = 0x801D;
constexpr float kCmdConfirmMessageY = 480.0f;
constexpr uint32_t kCmdYesNoSlot = 0;
constexpr float kCmdYesNoY = 600.0f;
constexpr int32_t kCmdYes = 0;
constexpr int32_t kCmdNo = 1;
constexpr const char* kCmdConfirmText = "TXT_HUD_BTL_USE_SPOM_MESSAGE";
constexpr int32_t kCmdLevelCap = 120;
constexpr const char* kCmdHookSubInfo = "btlsys.OnSubInfoOpened";
constexpr const char* kCmdHookSub = "btlsys.BattleCommandSub";

bool CmdFlag(uint32_t flag) { return scenario::GetFlag(flag); }
bool CmdAnyFlag(std::initializer_list<uint32_t> flags) {
  for (const uint32_t flag : flags) {
    if (CmdFlag(flag)) return true;
  }
  return false;
}
// Pressed or held on the action's keys and pad button, or (for the one-key shortcuts) its keys.
bool CmdPressed(int32_t action) { return (ui::ReadExtAction(action, ui::kExtKeysAndPad) & ui::kKeyPressed) != 0; }
bool CmdKeysPressed(int32_t action) { return (ui::ReadExtAction(action, ui::kExtKeysOnly) & ui::kKeyPressed) != 0; }
bool CmdHeld(int32_t action) { return (ui::ReadExtAction(action, ui::kExtKeysAndPad) & ui::kKeyHeld) != 0; }

// Null without a manager or outside a chara's turn. The callers pass it on or test it, so the
// selection states also run without an acting chara.
Chara* CmdActing() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->actingChara : nullptr;
}
bool CmdNoticeState(int32_t state) { return state >= Hud::kStateFirstNotice && state <= Hud::kStateLastNotice; }
// The battle-system script runs, or a restriction notice holds the turn battle.
bool CmdBlocked(const Hud& hud) {
  const Manager* manager = Manager::GetInstance();
  // A notice state counts as blocking only while the turn battle is active; the script test counts
  // in either case.
  const bool turnBattle = manager != nullptr && manager->turnBattleActive != 0;
  return IsBattleSystemThreadBusy() || (turnBattle && CmdNoticeState(hud.machine.GetCurrentState()));
}
// The player is not holding the hide-UI input.
bool CmdUiShown() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  // A missing UI manager counts as shown, so its absence does not hold the command keys back.
  return gameUi == nullptr || gameUi->uiHidden == 0;
}
// The stick or a mouse sweep moves the turn battle's target.
void CmdCameraInput(float dt) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->player.UpdateTargetSwitch(dt, true, false);
}
// The point of an area skill follows the player's input.
void CmdUpdateTargetCursor(float dt) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  TargetCursor& cursor = manager->targetCursor;
  if (cursor.turnMode && (cursor.areaFlags & TargetCursor::kAreaPoint) != 0) cursor.MovePointByInput(dt);
}
void CmdShowButton(Hud& hud, bool show) {
  if (hud.overdriveButton != nullptr) hud.overdriveButton->Show(show, OverdriveButton::ReadFrame(hud));
}
// Entering a selection state brings the announcement back to alpha 1. A restriction notice passes
// `leave` and fades it to 0, so that it does not stand beside the notice's own message.
void CmdFadeBanner(float alpha, bool leave) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr || gameUi->systemLog == nullptr) return;
  ui::SystemLog::Announce& banner = gameUi->systemLog->GetAnnounce();
  if (leave) banner.Leave();
  if (banner.announce != nullptr) banner.announce->alpha.Start(alpha, kCmdBannerFade, vrx::kEasingLinear);
}
void CmdSetRing(Hud& hud, int32_t ringState) {
  if (hud.ring != nullptr) hud.ring->ring.ChangeState(ringState);
}
// The message window opened without a speaker on the text at (-1, y).
void CmdShowMessage(const char* text, float y, uint32_t flags) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Message* message = gameUi != nullptr ? gameUi->GetMessage() : nullptr;
  if (message == nullptr) return;
  // The option bits are cleared before the new flags go in, because options left by an earlier
  // message would otherwise mix with this one's. Both flag sets used here put 0x8000 back.
  message->ClearFlags(kCmdMessageOptions);
  message->SetPosition(-1.0f, y);
  message->fixedAnchor = -1;
  message->SetText(text);
  message->SetFlags(flags);
  message->Open(nullptr);
}
// The question is made of two parts opened separately, the yes/no menu and the message window
// above it, so both are closed together. The menu must not be null; the message may be gone
// already.
void CmdCloseQuestion(ui::Menu* menu) {
  menu->Close();
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr) message->Close();
}
// Looked up for the preview when the sub ring opens. The guard decision itself stores only the
// command kind, so a missing table entry costs the preview and not the command.
const datatable::SkillParam* CmdGuardSkill() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  return skills != nullptr ? skills->FindSkill(kCmdGuardSkill, datatable::kNoSkillOwner, datatable::kAnySkillKind)
                           : nullptr;
}
// An item of the level-experience effect used on a target at the level cap asks first.
bool CmdNeedsConfirmation(const datatable::ItemTableData* item, const Chara* acting) {
  if (item == nullptr || acting == nullptr) return false;
  bool levelExperience = false;
  // An item may carry several effects; one of the level-experience kind is enough, whatever its
  // place in the list.
  for (const datatable::ItemEffect& effect : item->effects) levelExperience = levelExperience || effect.id == ItemMenu::kEffectLevelExperience;
  if (!levelExperience) return false;
  // One target at the cap is enough: with targets at levels 98 and 120 the question is asked.
  // Entries without a chara, object or status are passed over.
  for (const TargetEntry& entry : acting->targets) {
    const Object* object = entry.chara != nullptr ? entry.chara->GetObject() : nullptr;
    const Status* status = object != nullptr ? object->GetStatus() : nullptr;
    if (status != nullptr && status->level >= kCmdLevelCap) return true;
  }
  return false;
}
// Back to the item list on the item chosen last.
void CmdReopenItems(Hud& hud) {
  if (hud.itemMenu != nullptr) hud.itemMenu->Open(true);
  hud.ChangeState(Hud::kStateItemSelect);
}

// ---- Command selection: states 5, 7, 8 and 9 ----

// The restriction notice an attack, arts or craft key meets; 0 when the command may go ahead.
int32_t CmdAttackNotice() {
  // The order decides which notice appears when several flags are set: with 77 and 86 both on, the
  // overdrive notice (20) wins. The attack-only and attack-and-craft flags are not tested, since
  // they still allow an attack.
  if (CmdFlag(kCmdFlagOverdriveOnly)) return kCmdNoticeOverdriveOnly;
  if (CmdFlag(kCmdFlagArtsOnly)) return kCmdNoticeArtsOnly;
  if (CmdFlag(kCmdFlagCraftOnly)) return kCmdNoticeCraftOnly;
  return 0;
}
// Same scheme as CmdAttackNotice for the arts key: the arts-only flag is left out because it
// allows arts, and the four others each give their notice.
int32_t CmdArtsNotice() {
  if (CmdFlag(kCmdFlagOverdriveOnly)) return kCmdNoticeOverdriveOnly;
  if (CmdFlag(kCmdFlagAttackCraftOnly)) return kCmdNoticeAttackCraftOnly;
  if (CmdFlag(kCmdFlagAttackOnly)) return kCmdNoticeAttackOnly;
  if (CmdFlag(kCmdFlagCraftOnly)) return kCmdNoticeCraftOnly;
  return 0;
}
// The craft-only and attack-and-craft flags are left out, as both allow a craft.
int32_t CmdCraftNotice() {
  if (CmdFlag(kCmdFlagOverdriveOnly)) return kCmdNoticeOverdriveOnly;
  if (CmdFlag(kCmdFlagArtsOnly)) return kCmdNoticeArtsOnly;
  if (CmdFlag(kCmdFlagAttackOnly)) return kCmdNoticeAttackOnly;
  return 0;
}

// State 5's keys, the first that applies; true when one did something.
bool CmdMainKeys(Hud& hud, Chara* acting, bool uiShown) {
  // The overdrive button has the first say. Once it fires, no command key is read in this frame.
  if (hud.overdriveButton != nullptr && hud.overdriveButton->TryFire(OverdriveButton::ReadFrame(hud))) return true;
  // The two sorts of flag act differently. A "no key" flag such as 61 makes the press go unnoticed
  // and the chain moves on to the next key, while an "only" flag takes the press and answers with
  // a notice.
  if (uiShown && !CmdFlag(kCmdFlagNoAttackKey) && CmdPressed(kCmdActionAttack)) {
    if (const int32_t notice = CmdAttackNotice()) {
      hud.ChangeState(notice);
    } else {
      const datatable::SkillParam* attack = acting != nullptr ? acting->GetAttackSkill() : nullptr;
      // Three outcomes: usable decides the attack at once without a list, sealed plays the refusal
      // sound, and other answers do nothing. In each case the key counts as used, so the camera
      // does not take this frame's input.
      const int32_t usable = CheckSkillUsable(acting, attack, true);
      if (usable == skill_list::kUsable) {
        hud.command.skill = attack;
        hud.command.kind = kCmdAttack;
      } else if (usable == skill_list::kSealed) {
        sound::PlaySE(kCmdSoundRefuse);
      }
    }
  } else if (uiShown && !CmdFlag(kCmdFlagNoArtsKey) && CmdPressed(kCmdActionArts)) {
    // The notice is a state number itself, so a nonzero result goes straight into ChangeState; 0
    // opens the list.
    const int32_t notice = CmdArtsNotice();
    hud.ChangeState(notice != 0 ? notice : Hud::kStateArtsSelect);
  } else if (uiShown && !CmdFlag(kCmdFlagNoCraftKey) && CmdPressed(kCmdActionCraft)) {
    const int32_t notice = CmdCraftNotice();
    hud.ChangeState(notice != 0 ? notice : Hud::kStateCraftSelect);
  } else if (!CmdFlag(kCmdFlagNoSubCommand) && CmdKeysPressed(kCmdActionGuard) && !ui::OneKeyShortcutsOff()) {
    // The one-key guard does not decide here. State 6 reads and clears the request, opens the sub
    // ring as usual and, unless blocked, decides the guard in the same call, without the
    // sub-command key being held.
    hud.guardRequest = 1;
    hud.ChangeState(Hud::kStateSubCommand);
  } else if (!CmdAnyFlag({kCmdFlagNoSubCommand, kCmdFlagNoOneKeyItem}) && CmdKeysPressed(kCmdActionItem) &&
             !ui::OneKeyShortcutsOff()) {
    // Taken up like the guard request, but state 6 then opens the item menu and moves on to the
    // item list.
    hud.itemRequest = 1;
    hud.ChangeState(Hud::kStateSubCommand);
  } else {
    // Tells the caller that no key applied, which leaves the frame's input to the target switch.
    return false;
  }
  return true;
}

// A list's decision or cancel, and the switch to the other list (`switchKey` into `switchState`)
// unless the acting chara has nothing there or a flag holds it back.
void CmdListKeys(Hud& hud, SkillSelectCommand* list, uint32_t decided, int32_t switchKey, int32_t switchState,
                 bool switchBlocked, bool uiShown, float dt) {
  if (list == nullptr) return;
  // The decision is tested before the keys, so a switch key pressed in the same frame cannot take
  // a chosen skill away.
  if (list->result == SkillSelectCommand::kResultDecided) {
    hud.command.skill = list->chosenSkill;
    hud.command.kind = decided;
  } else if (switchKey >= 0 && uiShown && CmdPressed(switchKey)) {
    // The switch waits until the list takes input. A press that comes too early or is blocked is
    // still used up here: neither the cancel nor the camera is handled in that frame.
    if (list->GetState() == SkillSelectCommand::kStateInput && !switchBlocked) {
      // This list is closed before the state changes because the next state opens its own list on
      // its first frame.
      list->Close();
      hud.ChangeState(switchState);
    }
  } else if (switchKey >= 0 && list->result == SkillSelectCommand::kResultCancelled) {
    // Needs a `switchKey` of 0 or more, like the switch above. The S-craft state passes -1, and
    // that one value turns off both ways out.
    hud.ChangeState(Hud::kStateCommandSelect);
  } else {
    CmdCameraInput(dt);
  }
}

// The entry of a selection state; false when its list refused to open (state 5 is asked for).
bool CmdEnterSelection(Hud& hud, int32_t state, Chara* acting) {
  CmdFadeBanner(1.0f, false);
  if (state == Hud::kStateCommandSelect) {
    const OverdriveButton::Frame frame = OverdriveButton::ReadFrame(hud);
    // State 5 has no list to open. It previews the normal attack, and the overdrive button is
    // shown or hidden by whether the frame just read says it is ready.
    hud.PreviewSkill(acting != nullptr ? acting->GetAttackSkill() : nullptr);
    if (hud.overdriveButton != nullptr) hud.overdriveButton->Show(frame.ready, frame);
    return true;
  }
  // Two list objects serve three states: entry 1 the arts, entry 0 both the crafts and the
  // S-crafts.
  SkillSelectCommand* list = hud.skillLists[state == Hud::kStateArtsSelect ? 1 : 0];
  uint16_t preselected = 0;
  if (state == Hud::kStateSCraftSelect) {
    // The S-craft list starts on the chara's own S-break skill, the other lists on the skill
    // remembered for that chara. An id of 0 stands for no preselection, as RememberedSkill also
    // returns it for an unknown chara.
    preselected = acting != nullptr && acting->sbreakSkill != nullptr ? acting->sbreakSkill->id : 0;
  } else if (acting != nullptr) {
    preselected = hud.RememberedSkill(acting->chrId);
  }
  if (list == nullptr || !list->BeginSelect(preselected, acting)) {
    // The caller must leave its handler when this returns false, since the state it was working
    // for has already been given up.
    hud.ChangeState(Hud::kStateCommandSelect);
    return false;
  }
  CmdShowButton(hud, false);
  return true;
}

// One handler serves the four selection states and asks the machine which one it is in. After the
// entry come the help and sub-command keys, then the sub-information panel, and last the keys of
// the state itself; each stage can keep the later ones from running.
void CmdStateSelect(Hud* hud, float dt) {
  const int32_t state = hud->machine.GetCurrentState();
  Chara* acting = CmdActing();
  // A decided command waits for the battle flow to close the ring: nothing may replace it.
  if (hud->command.kind != 0) return;
  // The entry comes before the blocking test, so the list or the attack preview is set up even
  // while a script holds the keys.
  if (hud->machine.GetFramesInState() == 0 && !CmdEnterSelection(*hud, state, acting)) return;
  const bool blocked = CmdBlocked(*hud);
  const bool uiShown = CmdUiShown();
  if (!blocked) {
    if (state != Hud::kStateSCraftSelect && uiShown && CmdPressed(kCmdActionHelp)) {
      if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->OpenNoteMenu(kCmdNoteType, -1);
      return;
    }
    // This key is read as held, not pressed: state 6 lasts while it is down and goes back to state
    // 5 on release. It is ignored while the sub-information panel is open.
    if (state == Hud::kStateCommandSelect && !CmdFlag(kCmdFlagNoSubCommand) && !hud->subInfoOpen &&
        CmdHeld(kCmdActionSubCommand)) {
      // Only flags 77 and 76 answer with a notice here. Under 75, 86 or 87 the sub ring still
      // opens, but state 6 then ignores the item command.
      hud->ChangeState(CmdFlag(kCmdFlagOverdriveOnly) ? kCmdNoticeOverdriveOnly
                       : CmdFlag(kCmdFlagArtsOnly)    ? kCmdNoticeArtsOnly
                                                      : Hud::kStateSubCommand);
      return;
    }
  }
  // The S-break bar's selection takes the keys while it runs; its pick is applied by the HUD.
  bool input = !blocked && uiShown && (hud->sbreakBar == nullptr || !hud->sbreakBar->IsSelecting());
  // The sub-information panel stands in for the ring while its key is held; a HUD layout without
  // the panel keeps only the record's open state.
  if (input && hud->CanOpenSubInfo() && CmdHeld(kCmdActionSubInfo)) {
    // The hook, the filling and the opening run once, on the frame the key goes down; while it
    // stays held, `subInfoOpen` skips them.
    if (!hud->subInfoOpen) {
      RunBattleSystemHook(kCmdHookSubInfo);
      if (hud->subInfo != nullptr) {
        hud->subInfo->Fill(acting);
        hud->subInfo->RequestOpen();
      }
    }
    hud->subInfoOpen = true;
    // With the panel open the ring and the lists get no keys, so a press cannot decide a command
    // behind it.
    input = false;
  } else if (hud->subInfoOpen) {
    // Reached when the key is released, but also when the input is blocked or the panel may no
    // longer open. If input is still allowed, the state's own keys are read in this same frame.
    if (hud->subInfo != nullptr) hud->subInfo->RequestClose();
    hud->subInfoOpen = false;
  }
  if (!hud->subInfoOpen && input) {
    if (state == Hud::kStateCommandSelect && hud->OpenEnemyInfo()) {
      // The page is pushed over the selection.
    } else if (state == Hud::kStateCommandSelect) {
      // The target switch gets the input only when no command key used it, so one press does not
      // both decide and move the target.
      if (!CmdMainKeys(*hud, acting, uiShown)) CmdCameraInput(dt);
      hud->UpdateWeakMark();
    } else if (state == Hud::kStateCraftSelect) {
      // The bare numbers are the restriction flags defined above: 75 attack only, 86 craft only,
      // 87 attack and craft, 77 overdrive only. Flag 76 is missing because arts-only does not
      // forbid going to the arts.
      const bool noArts = (acting != nullptr && hud->skillLists[1] != nullptr && hud->skillLists[1]->arts.IsEmpty()) ||
                          CmdAnyFlag({75, 86, 87, 77, kCmdFlagNoArtsKey});
      CmdListKeys(*hud, hud->skillLists[0], kCmdCraft, kCmdActionArts, Hud::kStateArtsSelect, acting != nullptr && noArts,
                  uiShown, dt);
    } else if (state == Hud::kStateArtsSelect) {
      // Here 86 and 87 are missing from the numbers, since both still allow crafts; 75, 76 and 77
      // do not.
      const bool noCrafts = (acting != nullptr && hud->skillLists[0] != nullptr && hud->skillLists[0]->crafts.IsEmpty()) ||
                            CmdAnyFlag({75, 76, 77, kCmdFlagNoCraftKey});
      CmdListKeys(*hud, hud->skillLists[1], kCmdArts, kCmdActionCraft, Hud::kStateCraftSelect,
                  acting != nullptr && noCrafts, uiShown, dt);
    } else {
      // The S-craft list cannot be cancelled.
      CmdListKeys(*hud, hud->skillLists[0], kCmdSCraft, -1, Hud::kStateSCraftSelect, true, uiShown, dt);
    }
  }
  CmdUpdateTargetCursor(dt);
}

// ---- Sub-command: state 6 ----

void CmdStateSubCommand(Hud* hud, float) {
  // Both requests are copied and cleared at once, so each lasts for a single call. If they stayed
  // set, a later visit to this state would decide a guard or open the items without a key.
  const bool guard = hud->guardRequest != 0;
  const bool item = hud->itemRequest != 0;
  hud->guardRequest = hud->itemRequest = 0;
  // Read before the entry hook runs, so a script the hook starts does not hold this call back; it
  // counts from the next one.
  const bool blocked = CmdBlocked(*hud);
  // Releasing the key leads back to state 5, but not while blocked or with the UI hidden. A
  // one-key request skips this test for its call, because its sub-command key need not be down.
  if (!blocked && CmdUiShown() && !CmdHeld(kCmdActionSubCommand) && !guard && !item) {
    CmdSetRing(*hud, CommandRing::kRingMain);
    hud->ChangeState(Hud::kStateCommandSelect);
    sound::PlaySE(kCmdSoundSub);
    return;
  }
  if (hud->machine.GetFramesInState() == 0) {
    RunBattleSystemHook(kCmdHookSub);
    CmdSetRing(*hud, CommandRing::kRingSub);
    hud->PreviewSkill(CmdGuardSkill());
    sound::PlaySE(kCmdSoundSub);
    CmdShowButton(*hud, false);
  }
  if (blocked) return;
  const bool uiShown = CmdUiShown();
  if ((uiShown && CmdPressed(kCmdActionGuard)) || guard) {
    hud->command.kind = kCmdGuard;
    return;
  }
  // Flags 75, 86, 87 and 76 each keep the item command out, and the press then passes without a
  // notice.
  if (((uiShown && CmdPressed(kCmdActionItem)) || item) && !CmdAnyFlag({75, 86, 87, 76})) {
    // `false` opens the menu anew, unlike the `true` in CmdReopenItems. It is opened before the
    // state changes, because state 11 only reads the menu's result and never opens it.
    if (hud->itemMenu != nullptr) hud->itemMenu->Open(false);
    hud->ChangeState(Hud::kStateItemSelect);
  }
}

// ---- The item path: states 11, 12 and 13 ----

void CmdStateItemSelect(Hud* hud, float) {
  if (hud->machine.GetFramesInState() == 0) {
    CmdSetRing(*hud, CommandRing::kRingItemList);
    vrx::Application* app = vrx::Application::GetInstance();
    if (app != nullptr && app->confineShownCursor) app->SetCursorPosition(0.5f, 0.5f);
  }
  // Without an item menu the state counts as cancelled and leaves at once; otherwise the HUD would
  // wait for a result that cannot come.
  const int32_t result = hud->itemMenu != nullptr ? hud->itemMenu->list.result : ItemMenu::kResultCancelled;
  // A result is taken once: a list sent back to while it still closes is not read again.
  if (result == ItemMenu::kResultCancelled) {
    if (hud->itemMenu != nullptr) hud->itemMenu->list.result = ItemMenu::kResultNone;
    // State 6 decides where this ends: with the sub-command key still held the sub ring stays,
    // otherwise its first call goes on to state 5.
    hud->ChangeState(Hud::kStateSubCommand);
  } else if (result == ItemMenu::kResultDecided) {
    // The menu needs no null test here, since a missing one was already read as cancelled above.
    hud->itemMenu->list.result = ItemMenu::kResultNone;
    hud->ChangeState(Hud::kStateItemTarget);
  }
}

void CmdStateItemTarget(Hud* hud, float dt) {
  SkillSelectCommand* list = hud->skillLists[SkillSelectCommand::kModeItem];
  Chara* acting = CmdActing();
  Manager* manager = Manager::GetInstance();
  if (hud->machine.GetFramesInState() == 0) {
    // The item has to be handed over before BeginSelect, which starts the target selection for it.
    // When the start is refused the player returns to the item list.
    if (list != nullptr) list->selectedItem = hud->itemMenu != nullptr ? hud->itemMenu->list.decidedItem : nullptr;
    if (list == nullptr || !list->BeginSelect(0, acting)) {
      CmdReopenItems(*hud);
      return;
    }
  }
  if (list == nullptr) return;
  // The list accepts the item only while the cursor marks something it may be used on.
  list->itemTargetValid = manager != nullptr && manager->targetCursor.validity == TargetCursor::kValidityUsable;
  if (list->result == SkillSelectCommand::kResultDecided) {
    const datatable::ItemTableData* item = hud->itemMenu != nullptr ? hud->itemMenu->list.CursorItem() : nullptr;
    // The question is put after the targets are chosen because it depends on their levels. The
    // command stays undecided until state 13 gets a yes.
    if (CmdNeedsConfirmation(item, acting)) {
      sound::PlaySE(kCmdSoundConfirm);
      CmdShowMessage(datatable::Manager::FindText(vrx::NameHash(kCmdConfirmText)), kCmdConfirmMessageY,
                     kCmdConfirmMessageFlags);
      if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->OpenYesNoMenu(kCmdYesNoSlot, kCmdYesNoY);
      hud->ChangeState(Hud::kStateItemConfirm);
      CmdUpdateTargetCursor(dt);
      return;
    }
    // State 5 finds the command kind already set and returns at its first test, so its entry does
    // not run and the attack preview does not replace the item's selection.
    hud->ChangeState(Hud::kStateCommandSelect);
    hud->command.kind = kCmdItem;
  } else if (list->result == SkillSelectCommand::kResultCancelled) {
    CmdReopenItems(*hud);
  } else {
    CmdCameraInput(dt);
  }
  CmdUpdateTargetCursor(dt);
}

void CmdStateItemConfirm(Hud* hud, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Menu* menu = gameUi != nullptr ? gameUi->GetMenu(kCmdYesNoSlot) : nullptr;
  // Without the question the item waits.
  if (menu == nullptr) return;
  // Two ways lead to the closing lines at the end: a decision on no or on no row at all, and a
  // cancel. While neither flag is set the question stays open.
  if (menu->decided) {
    const ui::ListMenuItem* row = menu->GetCursorItem();
    // A question without rows or without a current row takes no consent: it counts as no.
    if (row != nullptr && row->id == kCmdYes) {
      CmdCloseQuestion(menu);
      hud->ChangeState(Hud::kStateCommandSelect);
      hud->command.kind = kCmdItem;
      return;
    }
    // A decided row that is neither yes nor no is ignored, and the question stays up.
    if (row != nullptr && row->id != kCmdNo) return;
  } else if (!menu->cancelled) {
    return;
  }
  CmdCloseQuestion(menu);
  // A refusal goes back to the item list, not to the targets, so another item can be picked.
  CmdReopenItems(*hud);
}

// ---- Enemy information: state 14 ----

void CmdStateEnemyInfo(Hud* hud, float dt) {
  if (hud->machine.GetFramesInState() == 0) CmdShowButton(*hud, false);
  // A true result means the page is still in use, and the state stays on the stack.
  if (hud->UpdateEnemyInfo(dt)) return;
  // The button was hidden on entry, so it is brought back before the pop, but only for a chara
  // whose overdrive is ready.
  if (Hud::IsOverdriveReady(CmdActing())) CmdShowButton(*hud, true);
  hud->machine.PopState();
}

// ---- Restriction notices: states 16 to 20 ----

void CmdStateNotice(Hud* hud, float) {
  if (hud->machine.GetFramesInState() == 0) {
    // The offset picks both the sign and the text: state 16 gives 0, the attack-only pair, and
    // state 20 gives 4, the overdrive-only pair.
    const int32_t kind = hud->machine.GetCurrentState() - Hud::kStateFirstNotice;
    hud->ShowCommandNoticeSign(kind, true);
    CmdShowMessage(datatable::Manager::FindText(vrx::NameHash(kCmdNoticeTexts[kind])), -1.0f, kCmdNoticeMessageFlags);
    CmdFadeBanner(0.0f, true);
  }
  // The notice has no key of its own. It ends when the message window has become idle, and state 5
  // then fades the announcement back in.
  if (IsMessageWindowIdle()) hud->ChangeState(Hud::kStateCommandSelect);
}

}  // namespace

void InstallHudCommandStates(Hud& hud) {
  for (const int32_t state : {Hud::kStateCommandSelect, Hud::kStateCraftSelect, Hud::kStateArtsSelect,
                              Hud::kStateSCraftSelect}) {
    hud.machine.states[state] = CmdStateSelect;
  }
  hud.machine.states[Hud::kStateSubCommand] = CmdStateSubCommand;
  hud.machine.states[Hud::kStateItemSelect] = CmdStateItemSelect;
  hud.machine.states[Hud::kStateItemTarget] = CmdStateItemTarget;
  hud.machine.states[Hud::kStateItemConfirm] = CmdStateItemConfirm;
  hud.machine.states[Hud::kStateEnemyInfo] = CmdStateEnemyInfo;
  for (int32_t state = Hud::kStateFirstNotice; state <= Hud::kStateLastNotice; ++state) {
    hud.machine.states[state] = CmdStateNotice;
  }
}

// Each list receives crafts, arts and S-crafts alike, not just the set it shows, because the
// selection looks into a list for emptiness before it allows a switch. With a null chara the lists
// keep what they held.
void Hud::FillSkillLists(Chara* chara) {
  if (chara == nullptr) return;
  for (SkillSelectCommand* list : skillLists) {
    if (list == nullptr) continue;
    chara->CollectSkills(list->crafts, false);
    chara->CollectArts(list->arts);
    // The S-crafts are appended one by one, so without the clear a second filling would list them
    // twice. They stay in `crafts` too; this is a selection from it, not a split.
    list->sCrafts.Clear();
    for (const datatable::SkillParam* skill : list->crafts) {
      if (skill != nullptr && skill->kind == kCmdSCraftKind) list->sCrafts.PushBack(skill);
    }
  }
}

void Hud::UpdateWeakMark() {
  const Manager* manager = Manager::GetInstance();
  const chara::Actor* target = manager != nullptr ? manager->targetCursor.GetTarget() : nullptr;
  if (target == nullptr || target->statusParam == nullptr || weakItem == nullptr) return;
  uint16_t efficacy[skill_list::kElementCount] = {};
  for (int32_t e = 0; e < skill_list::kElementCount; ++e) {
    // The table counts elements from 1 and the array from 0, so element 3 is kept at index 2.
    // Values are clamped before narrowing: -20 becomes 0, and 70000 becomes 65535 instead of
    // wrapping to 4464.
    const int32_t value = target->statusParam->GetElementEfficacy(e + 1);
    efficacy[e] = static_cast<uint16_t>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value);
  }
  // Looks for the greatest efficacy among the arts the target is weak to. With two such arts at
  // 120 and 150 the mark takes the colour for 150; with none, the value stays 0 and hides the
  // mark.
  int32_t strongest = 0;
  const SkillSelectCommand* arts = skillLists[SkillSelectCommand::kModeArts];
  if (arts != nullptr) {
    for (const datatable::SkillParam* skill : arts->arts) {
      if (skill == nullptr || !skill_list::IsWeak(datatable::GetSkillType(*skill), skill->element, efficacy)) continue;
      if (efficacy[skill->element - 1] > strongest) strongest = efficacy[skill->element - 1];
    }
  }
  weakItem->SetHidden(strongest == 0);
  if (strongest != 0) weakItem->color.Set(skill_list::WeakColor(static_cast<uint16_t>(strongest)));
}

bool Hud::OpenEnemyInfo() {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || !TryOpenEnemyInfo(manager->targetCursor.GetTarget())) return false;
  // Pushed, not changed to, so the selection stays underneath and CmdStateEnemyInfo returns to it
  // with a pop.
  machine.PushState(kStateEnemyInfo);
  return true;
}

void Hud::RememberSkill(uint32_t chrId, uint16_t skillId) {
  for (SkillMemory& memory : skillMemory) {
    if (memory.chrId == chrId) {
      // A known chara is updated in place and does not move to the end. The oldest entry is
      // therefore the one added first, even if its skill was changed a moment ago.
      memory.skillId = skillId;
      return;
    }
  }
  // A full memory gives up its oldest chara.
  if (skillMemory.IsFull()) skillMemory.Erase(skillMemory.begin());
  skillMemory.Add(SkillMemory{chrId, skillId});
}

uint16_t Hud::RememberedSkill(uint32_t chrId) const {
  for (const SkillMemory& memory : skillMemory) {
    if (memory.chrId == chrId) return memory.skillId;
  }
  // 0 means nothing is remembered for this chara; CmdEnterSelection hands it on as the preselected
  // id.
  return 0;
}

}  // namespace tenvo::battle

// The battle HUD: the battle's on-screen layer and the owner of its widgets. This is the part the
// field and the script commands use: the four status plates and the two accompany plates, filled
// from the selected party list, the records of the realtime-help, tips and place-name panels that
// scripts and the battle manager set, and the gauge values. The widgets that draw them, the HUD's
// two modes (the field column, the turn battle's command ring) and its state machines are defined
// with the battle flow (battleflow/hud/), marked so below.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/world/datatable_place.h"

namespace tenvo::chara {
class Actor;
}
namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::battle {

class ActionNameWindow;
class BraveGauge;
class BraveGaugeEffects;
class Chara;
class ChargeGauge;
class CommandRing;
class EnemyInfoMenu;
class EnemyInfoPanel;
class HPGauge;
class HudPanels;
class HudPlates;
class ItemMenu;
class OverdriveButton;
class SBreakBar;
class SkillSelectCommand;
class SubInfoPanel;
class TurnATBar;

// A member of the field's selected party list as the plates read it.
struct PlateMember {
  int32_t chrId = 0xFFFF;
  uint32_t flags = 0;
  uint8_t hasChara = 0;  // the field has a chara of that id
};

class Hud {
 public:
  static constexpr uint32_t kStatusPlateCount = 4;
  static constexpr uint32_t kAccompanyPlateCount = 2;
  static constexpr uint32_t kMaxPartyMembers = 64;
  static constexpr int32_t kEmptyPlate = 0xFFFF;
  // The scenario flag the plates were last set up under.
  static constexpr uint32_t kPlateScenarioFlag = 30;
  // Entry flags read by the plates.
  static constexpr uint32_t kNoPlateMask = 0x43;  // guest, companion, benched: ends the plate run
  static constexpr uint32_t kSkipPlate = 0x200;
  static constexpr uint32_t kAccompanyMask = 0x03;

  // The field map sits above the battle: start-up installs the reader of its selected list, which
  // writes at most `capacity` members in order and answers how many
  // (application/links/application_party_table_link.h). Unset, the list reads as empty. While a job of
  // the field on the loading thread may be rewriting the lists (a map load restoring a save), it
  // answers kPartyInJob instead and the plates stay as they are until the field takes them back.
  static constexpr uint32_t kPartyInJob = 0xFFFFFFFFu;
  static inline uint32_t (*readParty)(PlateMember* members, uint32_t capacity) = nullptr;

  // The number of leading members that get status plates: the first of the first four members
  // flagged kNoPlateMask ends the run.
  static uint32_t CountPlateMembers(const PlateMember* members, uint32_t count);

  // Empties every plate, then (unless the battle runs without player commands) fills the status
  // plates from the selected list, the first member on the highest used plate, and the accompany
  // plates from its guests and companions; a member without a field chara leaves its plate empty.
  // With `keepFaces` false every plate redraws, its face and gauges starting over without
  // animation; with true only the plates whose chara changed do.
  void SetupPartyPlates(bool keepFaces);
  void ClearPlates();
  // In a turn battle: one begun without player commands still shows a chara. Elsewhere: the plates
  // differ from what a set-up would show now, or scenario flag 30 changed since; never while the
  // list is in a job.
  bool PlatesNeedSetup() const;
  // The plates a set-up would show now, from the selected list (one mask and one collected list
  // for the set-up and its check); false, with every plate empty, while the list is in a job.
  bool ComputePlates(int32_t (&status)[kStatusPlateCount], int32_t (&accompany)[kAccompanyPlateCount]) const;

  // A chara's skin changes: its face is dropped (`clear`) before and reloaded after. The plates
  // and the AT bar each take the request on their next update.
  static constexpr uint8_t kFaceForPlates = 0x1;
  static constexpr uint8_t kFaceForAtBar = 0x2;
  static constexpr uint8_t kFaceForSBreak = 0x4;
  struct FaceRefresh {
    const chara::Actor* actor = nullptr;
    bool clear = false;
    uint8_t pending = 0;  // the kFaceFor* bits not yet taken
  };
  static constexpr uint32_t kMaxFaceRefreshes = 8;
  void RefreshCharaFaces(const chara::Actor* actor, bool clear);
  // Clears `taker`'s bit of every request, dropping those nobody still waits for.
  void TakeFaceRefreshes(uint8_t taker);
  vrx::FixedArray<FaceRefresh, kMaxFaceRefreshes> faceRefreshes;

  // The status plates' alternation between a shield and the HP under it during a turn battle:
  // `share` is the shield's share of alpha, swinging 1 <-> 0 every two seconds while no plate's
  // HP changes and held at 1 on a change (stepped in battleflow/hud/battleflow_hud_gauges.cpp).
  struct PlateWatcher {
    static constexpr int32_t kActive = 0;
    static constexpr int32_t kIdle = 1;
    static constexpr float kSwingSeconds = 2.0f;
    static constexpr float kFadeSeconds = 0.2f;
    vrx::Tween<float> share;
    int32_t state = kActive;
    bool entered = false;
    float idleTimer = 0.0f;
  };
  PlateWatcher plateWatcher;
  // Defined in battleflow/hud/battleflow_hud_gauges.cpp: one step of the plate watcher; the field
  // monsters' gauges (bound within surface distance 50, shown while engaged, faded out under the
  // target cursor); one monster's gauge shown with its direction marker; the pinch warning of the
  // field player's HP (levels 0-2 at > 40 %, <= 40 %, <= 20 %, announced to the script when they
  // rise or change); the HUD's gauges and plates showing an actor that goes.
  void StepPlateWatcher(float dt);
  void UpdateFieldGauges();
  void ShowFieldGauge(chara::Actor* chara);
  void UpdatePinch(bool force);
  void ForgetActorWidgets(const chara::Actor* actor);

  // ---- The HUD's modes ----
  // The main machine: state 0 is the field battle's mode, every other state the turn battle's.
  // The battle flow asks for the command ring's closing (10) and the end of an action (15); the
  // encounter and the turn loop wait for the turn battle's idle state (2).
  static constexpr int32_t kStateCount = 22;
  static constexpr int32_t kStateFieldIdle = 0;
  static constexpr int32_t kStateFieldToTurn = 1;
  static constexpr int32_t kStateIdle = 2;
  static constexpr int32_t kStateTurnAction = 3;
  static constexpr int32_t kStateCommandBegin = 4;
  static constexpr int32_t kStateCommandSelect = 5;
  static constexpr int32_t kStateSubCommand = 6;
  static constexpr int32_t kStateCraftSelect = 7;
  static constexpr int32_t kStateArtsSelect = 8;
  static constexpr int32_t kStateSCraftSelect = 9;
  static constexpr int32_t kStateCommandClose = 10;
  static constexpr int32_t kStateItemSelect = 11;
  static constexpr int32_t kStateItemTarget = 12;
  static constexpr int32_t kStateItemConfirm = 13;
  static constexpr int32_t kStateEnemyInfo = 14;
  static constexpr int32_t kStateActionEnd = 15;
  static constexpr int32_t kStateFirstNotice = 16;
  static constexpr int32_t kStateLastNotice = 20;
  static constexpr int32_t kStateTurnToField = 21;
  // The visibility machine: shown, or faded out while scenario flag 10 holds.
  static constexpr int32_t kHudShown = 0;
  static constexpr int32_t kHudHidden = 1;
  static constexpr uint32_t kHideHudFlag = 10;
  // The decided command (`command.kind`) of an S-break pick: the turn goes back to idle.
  static constexpr uint32_t kCommandSBreakPick = 8;
  vrx::StateMachine<Hud, kStateCount> machine;
  vrx::StateMachine<Hud, 2> visibility;
  // The main state last run (-1 before the first), as the turn loop, the key help and the
  // command ring read it.
  int32_t state = -1;
  // Idle in the turn battle; a HUD that cannot show anything (no layout, an inactive one or its
  // root hidden) runs no state and holds nothing up, so it counts as idle.
  bool IsIdle() const;
  // The layout is there, active and its root shown: only then does Update run.
  bool CanPresent() const;
  // A state asked for on the top level that has not started yet.
  bool IsStateChanging() const { return machine.GetRequestedState() != machine.GetCurrentState(); }

  // Defined with the battle flow (battleflow/hud/battleflow_hud.cpp):
  // Asks for a main state on the top level; one outside 0-21 is ignored.
  void ChangeState(int32_t requested);
  // Starts the HUD's alpha fade (fades[0]) from its current value towards `target` (at once for a
  // duration of 0 or less; `easing` -1 keeps the tween's) and the command ring root's the same way.
  void FadeHud(float target, float duration, int32_t easing);
  // Every widget back to its field-battle rest, main state 0 asked for.
  void Reset();
  // The HUD's frame: nothing while it cannot present; the plates, both machines, the AT bar, the
  // turn battle's panels, the field step, the alpha, the ring, gauges and panels.
  void Update(float dt);
  // Whether the command ring stands open.
  bool IsCommandRingOpen() const;

  // ---- Information panels ----
  // The records below are what scripts and the battle manager set; the panels that show them
  // (battleflow/hud/battleflow_hud_panels.h) take a request on their next frame and write back the
  // state their machine runs.
  // A short help text a script shows ("realtime_help"): its state (0 hidden, 1 in, 2 shown,
  // 3 out), the text and the display time (seconds; 0 until hidden).
  struct RealtimeHelp {
    static constexpr int32_t kHidden = 0;
    static constexpr int32_t kIn = 1;
    static constexpr int32_t kShown = 2;
    static constexpr int32_t kOut = 3;
    int32_t state = kHidden;
    int32_t duration = 0;
    const char* text = "";
    // A state asked for that the panel has not taken yet, and whether the panel enters it afresh
    // even when it stands there already.
    bool requested = false;
    bool restart = false;
    void Request(int32_t newState) {
      state = newState;
      requested = true;
    }
  };
  // The tips panel: its state (0 idle, 1 showing, 2 hiding, 3 timed), the tip shown, its title
  // and text, and the timer (idle time in state 0, display time in state 1, the countdown in
  // state 3).
  struct Tips {
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kShowing = 1;
    static constexpr int32_t kHiding = 2;
    static constexpr int32_t kTimed = 3;
    int32_t state = kIdle;
    float timer = 0.0f;
    const char* title = "";
    const char* text = "";
    // The tip shown is a first tip: the panel comes in with it.
    bool shown = false;
    // A title and text the panel has not shown yet, and a state asked for that it has not taken.
    bool changed = false;
    bool requested = false;
    void Request(int32_t newState) {
      state = newState;
      requested = true;
    }
  };
  // The rows come from the help and tips tables, which sit above the battle module: the caller
  // finds them and hands their values over.
  // Sets the help row's scenario flag (0: none), shows its text for `duration` seconds (0: until
  // it is hidden) and asks for state 1.
  void ShowRealtimeHelp(const char* text, uint32_t shownFlag, int32_t duration = 0);
  // Asks the realtime help for its state 3 (out).
  void HideRealtimeHelp();
  // Shows a tip's title and text (as a first tip the panel comes in) and sets its seen flag (0:
  // none); the caller sets the timer and the state.
  void ShowTips(const char* title, const char* text, uint32_t seenFlag, bool first);
  // A script's tip: shown as a first tip for `seconds`, the panel's machine started over in its
  // timed state.
  void ShowTimedTips(const char* title, const char* text, uint32_t seenFlag, float seconds);
  // The tips panel hidden and idle again, its idle time counted from 0.
  void ResetTips();
  // Whether the player gives any input this frame: a stick deflected, any keyboard key, mouse
  // button or pad button reporting a state, or the mouse moving. False without an input.
  static bool HasPlayerInput();

  // The place-name panel: shows the name of a place the player enters (0 resting, 1 in, 2 out).
  // The battle manager decides which places it shows and keeps the first unnamed place and the
  // last named one shown here.
  struct PlaceName {
    static constexpr int32_t kResting = 0;
    static constexpr int32_t kIn = 1;
    static constexpr int32_t kOut = 2;
    int32_t state = kResting;
    const datatable::PlaceTableData* firstArea = nullptr;
    const datatable::PlaceTableData* lastArea = nullptr;
    // The place last shown.
    const datatable::PlaceTableData* shown = nullptr;
    // The next Show is swallowed.
    bool skipOnce = false;
    // A place (state 1) or a reset (state 0) the panel has not taken yet.
    bool requested = false;
    // A place with a name comes in; one without shows nothing.
    void Show(const datatable::PlaceTableData* place) {
      if (skipOnce) {
        skipOnce = false;
        return;
      }
      if (place == nullptr || place->displayName == nullptr || place->displayName[0] == '\0') return;
      shown = place;
      state = kIn;
      requested = true;
    }
    // Forgets both places, hides and rests.
    void Reset() {
      *this = PlaceName{};
      requested = true;
    }
  };
  PlaceName placeName;

  // Back to rest between maps: the realtime help and tips hidden, the place name reset.
  void ResetPanels();
  // The panels' widgets (defined with the battle flow): the quest navigation, place name, tips,
  // realtime help, key help and the command notice sign. Made and released with the HUD's
  // layout; null without one.
  HudPanels* panels = nullptr;
  // Darkens the screen and shows the one command (type 0-4: attack, craft, attack and craft,
  // arts, overdrive) a restriction still allows; nothing while a sign is up. A dismissable sign
  // fades out on the confirm action, and any switch of the main state that neither leaves nor
  // enters a restriction notice (states 16-20) fades it out too. Defined with the battle flow; the
  // restriction notices raise it.
  void ShowCommandNoticeSign(int32_t type, bool dismissable);

  // The command-button panel under the command ring: its state (0 resting, 1 in) and the state
  // asked for. Its buttons and their animation wait on the command-button panel's widget.
  struct CommandButtons {
    static constexpr int32_t kResting = 0;
    static constexpr int32_t kIn = 1;
    int32_t state = kResting;
    int32_t requestedState = kResting;
    void Reset() { *this = CommandButtons{}; }
    void Request(int32_t requested) { requestedState = requested; }
  };
  CommandButtons commandButtons;

  // A turn battle opens: no command chosen or open, no voice waiting, the command part shown. The
  // command buttons keep what a retry asked of them; the HUD's own opening is BeginTurnBattle.
  void PrepareForBattle();
  // The turn battle's record closes; `gameOverChoice` is the game-over menu's choice (0 none) the
  // battle ends with, which EndTurnBattle is given too.
  void CloseBattle(int32_t gameOverChoice);
  uint8_t battleOpen = 0;
  int32_t closedWithChoice = 0;

  // The field's menus hide the command part when they open; it shows again with the battle
  // HUD's presentation.
  void HideCommandPart() { commandPartHidden = true; }

  // While a turn battle waits for the player's command: the HUD's update writes whether its main
  // state takes commands (5-9 or 12, no battle system script running, the S-break bar not
  // choosing) and whether a notice panel shows or fades; no command may be decided yet.
  bool IsCommandInputOpen() const;
  // A notice panel is shown or still fading (written by the HUD's update).
  bool noticePanelUp = false;
  // Whether the HUD takes the player's commands: set while the HUD has its layout, on which its
  // command selection runs. Without it the player's side takes its commands from its AI.
  bool takesCommands = false;

  // ---- The widgets (defined with the battle flow) ----
  // The HUD's layout ("layout/btl_hud.lay", id 14) and everything built on it, made with the
  // flow's parts (MakeHudTurnWidgets) and owned here. A widget or item the layout cannot give
  // stays null and every use of it is skipped.
  static constexpr int32_t kLayoutId = 14;
  static constexpr uint32_t kLayoutGroups = 0x821;
  static constexpr uint32_t kSkillListCount = 3;  // crafts and S-crafts, arts, the chosen item
  static constexpr int32_t kBraveGaugeEffectBase = 100;
  vrx::ui::Layout* layout = nullptr;
  TurnATBar* atBar = nullptr;
  CommandRing* ring = nullptr;
  SkillSelectCommand* skillLists[kSkillListCount] = {};
  HudPlates* plates = nullptr;
  BraveGauge* braveGaugeWidget = nullptr;
  BraveGaugeEffects* braveGaugeEffects = nullptr;
  ChargeGauge* chargeGaugeWidget = nullptr;
  // The overdrive button on the ring's "button_b" (battleflow/hud/battleflow_hud_overdrive.h).
  OverdriveButton* overdriveButton = nullptr;
  // The acting chara may enter overdrive now: it has an actor and an entity, scenario flag 60 is
  // clear, its row and side allow it, its points are 100 or more and it is not in overdrive yet.
  // Defined with the overdrive button.
  static bool IsOverdriveReady(const Chara* acting);
  // The battle item list on the layout's "item_menu" (battleflow/hud/battleflow_item_menu.h).
  ItemMenu* itemMenu = nullptr;
  // The small gauges the HUD hangs over field monsters; hidden and unbound while free.
  static constexpr uint32_t kHpGaugeCount = 16;
  HPGauge* hpGauges[kHpGaugeCount] = {};
  uint32_t hpGaugeCount = 0;
  // Every gauge of the pool hidden and unbound (defined in battleflow/).
  void ClearHpGauges();
  // The field battle's column, the weakness mark in the ring's "pivot_main", the pinch warning,
  // the plates' parent and the damage bonus under the craft list.
  vrx::ui::Item* fieldItem = nullptr;
  vrx::ui::Item* weakItem = nullptr;
  vrx::ui::Item* pinchItem = nullptr;
  vrx::ui::Item* statusPlatesItem = nullptr;
  struct DamageBonus {
    vrx::ui::Item* root = nullptr;
    vrx::ui::Item* base = nullptr;
    vrx::ui::Item* num = nullptr;
  };
  DamageBonus damageBonus;
  // The pinch level last announced to the script (0-2), and the one-key guard and item shortcuts
  // of the command selection that its sub-command state takes.
  uint8_t pinchLevel = 0;
  uint8_t guardRequest = 0;
  uint8_t itemRequest = 0;
  // The sub-information panel is open or opening: every AT bar icon shows its delay. Written after
  // each step of that panel; the turn battle's closing clears it.
  bool subInfoOpen = false;

  // ---- The command input's widgets and gates (battleflow/hudinput/) ----
  // The action-name window on "skill_name" (the battle manager points at it while the HUD
  // exists), the sub-information panel on "sub_info", the enemy information panel on
  // "target_info" and the S-break bar on its own layout; null where the layout cannot give them.
  ActionNameWindow* actionName = nullptr;
  SubInfoPanel* subInfo = nullptr;
  EnemyInfoPanel* enemyInfoPanel = nullptr;
  SBreakBar* sbreakBar = nullptr;
  // The queries the battle asks before it lets the player act (defined with the battle flow,
  // battleflow/hudinput/battleflow_hud_queries.cpp). Each is false while the battle system script
  // runs or a turn battle stands in a restriction notice (16-20).
  // Main state 5, 7 or 8.
  bool IsCommandPhase() const;
  // Main state 5 to 9 with the sub-information panel shut and the message window idle.
  bool IsSelectingCommand() const;
  // Main state 5 with no other state asked for, the S-break bar shut, the message window idle
  // and scenario flags 75, 76, 77, 86 and 87 clear.
  bool CanOpenSubInfo() const;
  // An S-break may be called now (the S-break bar opens on it).
  bool CanStartSBreak() const;
  // The escape hold gauge may fill: always while the sub-command ring is open, else while the
  // escape key is held under the one-key shortcut option outside the lists.
  bool IsEscapeRequested() const;
  // The S-break bar's pick, when it holds one whose chara has no S-break pending, goes to the
  // front of the AT bar (passing the actor in main states 4 to 8) and is taken; false otherwise.
  bool ApplySBreakPick();
  // The enemy information page while it is open (owned). The command input opens it on the target
  // cursor's monster when the player asks for it (EnemyInfoMenu::MayOpen), true when it opened;
  // the HUD then steps it every frame and destroys it once it has released (UpdateEnemyInfo is
  // true while a page is open). ReleaseEnemyInfo destroys an open page at once.
  EnemyInfoMenu* enemyInfo = nullptr;
  bool TryOpenEnemyInfo(chara::Actor* target);
  bool UpdateEnemyInfo(float dt);
  void ReleaseEnemyInfo();
  // The switches between the modes and what the HUD hands on to the battle's AT bar (defined with
  // the battle flow, battleflow/hud/battleflow_hud_turn.cpp): the turn battle's opening at the
  // encounter (the field column out, the ring in, TurnIdle once the transition has played), a
  // chara's turn (state 4 for one that takes the player's commands, else 3), a skill preview
  // (outside a turn battle nothing), an S-break (passing the actor's own turn while the command
  // input is open), a chara forgotten, a portrait refreshed (or given back with `clear`) and the
  // turn battle's closing with the battle's end code (through state 21 back to the field).
  void BeginTurnBattle();
  void BeginCommand(Chara* chara);
  void PreviewSkill(const datatable::SkillParam* skill);
  void RequestSBreak(Chara* chara);
  void ForgetChara(const Chara* chara);
  void RefreshPortrait(const Chara* chara, bool clear);
  void EndTurnBattle(int32_t code);

  // ---- The command selection (defined in battleflow/hud/battleflow_hud_commands.cpp) ----
  // The acting chara's crafts, arts and S-crafts into the three skill lists' fields.
  void FillSkillLists(Chara* chara);
  // Shows "weak" in the colour of the arts list's strongest weakness of the cursor's target, or
  // hides it; a missing target (or one without a status row) leaves the mark as it is.
  void UpdateWeakMark();
  // Opens the enemy information page on the target cursor's monster and pushes state 14; false,
  // with nothing done, when the page may not open now.
  bool OpenEnemyInfo();
  // The skill each player chara (by chr id) acted with last, which its skill lists open on.
  struct SkillMemory {
    uint32_t chrId = 0;
    uint16_t skillId = 0;
  };
  static constexpr uint32_t kSkillMemoryCount = 16;
  void RememberSkill(uint32_t chrId, uint16_t skillId);
  uint16_t RememberedSkill(uint32_t chrId) const;
  vrx::FixedArray<SkillMemory, kSkillMemoryCount> skillMemory;

  // The command the player chose in the command panel: a command kind of the battle chara (0 none
  // yet) and its skill. The acting chara takes it over; the panel writes it.
  struct Command {
    uint32_t kind = 0;
    const datatable::SkillParam* skill = nullptr;
  };
  Command command;

  // Battle voices the battle asks for (type 1 turn start, 2 many targets, 3 attack from behind
  // or the side), waiting for the voice presentation to take them; when it lags, the oldest
  // request gives way.
  struct VoiceRequest {
    int32_t type = 0;
    const chara::Actor* actor = nullptr;
    // The other chara of the line (type 11: the attacker) and the line's own flag (type 11: the
    // chara was pulled back from the brink).
    int32_t otherChrId = 0xFFFF;
    bool flag = false;
  };
  static constexpr uint32_t kMaxVoiceRequests = 8;
  void RequestVoice(int32_t type, const chara::Actor* actor, int32_t otherChrId = 0xFFFF, bool flag = false);
  // The actor goes: its voice, pick-up and face requests are dropped and the plates showing it
  // empty.
  void ForgetActor(const chara::Actor* actor);
  vrx::FixedArray<VoiceRequest, kMaxVoiceRequests> voiceRequests;

  // Sepith pick-ups the drops ask for at a chara, taken by the pick-up controller on its next
  // update; requests beyond the capacity are dropped.
  struct SepithSpawn {
    const chara::Actor* actor = nullptr;
    int32_t kind = 0;
    int32_t count = 0;
    bool flag = false;
  };
  static constexpr uint32_t kMaxSepithSpawns = 64;
  vrx::FixedArray<SepithSpawn, kMaxSepithSpawns> sepithSpawns;

  // ---- Field gauges ----
  static constexpr int32_t kBravePointsMax = 500;
  // Adds `amount` to the brave points, kept within 0..500; the changed mark is set when the value
  // moved. The brave gauge shows and spends them.
  void AddBravePoints(int32_t amount);
  // The charge gauge that the leader's charge attack spends and its just avoid fills.
  static constexpr int32_t kChargeGaugeMax = 200;
  // Adds `amount` to the charge gauge, kept within 0..200.
  void AddChargeGauge(int32_t amount);
  // What each gauge shows: a change eases from the value shown to the new one over this time.
  static constexpr float kGaugeDisplayTime = 0.2f;
  int32_t chargeGauge = 0;
  vrx::Tween<float> chargeGaugeShown;
  // The HUD's alpha (fades[0], written into the layout root each frame unless scenario flag 10
  // hides the HUD) and the command ring root's fade beside it (fades[1], the record of the ring's
  // own alpha); FadeHud starts both.
  vrx::Tween<float> fades[2] = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};

  RealtimeHelp realtimeHelp;
  Tips tips;
  int32_t bravePoints = 0;
  bool bravePointsChanged = false;
  bool commandInputOpen = false;
  bool commandPartHidden = false;

  // The chara id each plate shows; kEmptyPlate when none.
  int32_t statusPlates[kStatusPlateCount] = {kEmptyPlate, kEmptyPlate, kEmptyPlate, kEmptyPlate};
  int32_t accompanyPlates[kAccompanyPlateCount] = {kEmptyPlate, kEmptyPlate};
  // Scenario flag 30 at the last set-up.
  uint8_t plateFlag30 = 0;
  // Plates whose values changed (the status plates, then the accompany plates); the plates'
  // presentation redraws and clears them.
  bool plateRedraw[kStatusPlateCount + kAccompanyPlateCount] = {};
};

// The HUD of the battle manager sets up its party plates; nothing while either is missing.
void SetupBattlePartyPlates(bool keepFaces);

}  // namespace tenvo::battle

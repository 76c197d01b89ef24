// The battle HUD's information panels and prompts on its resident layout: the quest objective,
// the name of a place entered, the idle tips, the realtime help a script shows, the key help strips
// and the command notice sign. The HUD record in battle/ keeps what scripts and the battle manager
// ask of the panels; the panels take those requests on their frame and write back their state.
#pragma once

#include <cstdint>
#include <random>

#include "battle/manager/battle_hud.h"
#include "battleflow/hud/battleflow_hud_command.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"
#include "ui/panels/ui_gauge.h"

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
class Text;
}  // namespace vrx::ui
namespace tenvo::datatable {
class TipsTable;
struct TipsTableData;
}  // namespace tenvo::datatable
namespace tenvo::ui::plugin {
class BlinkColor;
}

namespace tenvo::battle {

// The current quest objective ("quest_list" under "field"): it slides in, slides out when the
// objective changes, and fades with the player's navigation option.
class QuestNaviPanel {
 public:
  static constexpr int32_t kHidden = 0;
  static constexpr int32_t kShown = 1;
  static constexpr int32_t kLeaving = 2;
  static constexpr float kSeconds = 0.2f;
  static constexpr float kSlideAway = -60.0f;
  // The navigation display option: shown always, while standing, while moving, never.
  static constexpr int32_t kModeAlways = 0;
  static constexpr int32_t kModeStanding = 1;
  static constexpr int32_t kModeMoving = 2;
  static constexpr int32_t kModeNever = 3;
  static constexpr uint32_t kSettingNavigationMode = 18;

  struct Inputs {
    bool turnBattle = false;
    int32_t displayMode = kModeAlways;
    bool playerMoving = false;
    // The objective text; the same pointer while the objective is unchanged.
    const char* naviText = nullptr;
  };
  // The objective text's source: the quest manager's, installed when the HUD's panels are made;
  // unset, there is no objective.
  static inline const char* (*currentNaviText)() = nullptr;

  // `panel` is "quest_list"; only kind 0 shows quests. A null panel leaves the widget inert.
  QuestNaviPanel(vrx::ui::Item* panel, int32_t kind);
  QuestNaviPanel(const QuestNaviPanel&) = delete;
  QuestNaviPanel& operator=(const QuestNaviPanel&) = delete;

  void Update(float dt, const Inputs& inputs);
  // The battle, the player's option and the field player.
  static Inputs Read();

  int32_t kind = 0;
  vrx::ui::Item* main = nullptr;
  vrx::ui::Text* text = nullptr;
  vrx::ui::Item* icon = nullptr;
  vrx::StateMachine<QuestNaviPanel, 3> stateMachine;
  vrx::Tween<float> slide;
  vrx::Tween<float> visibility;
  // The objective shown, compared by identity.
  const char* shownText = nullptr;

 private:
  static void StateHidden(QuestNaviPanel* self, float dt);
  static void StateShown(QuestNaviPanel* self, float dt);
  static void StateLeaving(QuestNaviPanel* self, float dt);
  const char* CurrentText() const;

  Inputs inputs_;
};

// The name of a place the player enters ("place_name" under "field"), with turning gears; the
// HUD record's PlaceName asks for it.
class PlaceNamePanel {
 public:
  static constexpr float kFrameMargin = 200.0f;
  static constexpr float kSmallGearSpeed = 0.8726646f;  // 50 degrees per second
  static constexpr float kLargeGearSpeed = -0.5235988f;  // -30 degrees per second
  static constexpr float kGearRampSeconds = 2.0f;
  static constexpr float kShownSeconds = 2.5f;

  // `layout` plays the panel's clips "place_in" and "place_out".
  PlaceNamePanel(vrx::ui::Item* panel, vrx::ui::Layout* layout);
  PlaceNamePanel(const PlaceNamePanel&) = delete;
  PlaceNamePanel& operator=(const PlaceNamePanel&) = delete;

  // Takes the record's request, steps the machine and turns the gears while the panel shows;
  // the record's state follows the machine.
  void Update(float dt, Hud::PlaceName& record);

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* panel = nullptr;
  vrx::ui::Item* frame = nullptr;
  vrx::ui::Text* name = nullptr;
  vrx::ui::Item* line = nullptr;
  // "2" driving "3" under "gears", and "1" alone.
  ui::GearPair smallGears;
  ui::GearPair largeGear;
  vrx::StateMachine<PlaceNamePanel, 3> stateMachine;

 private:
  static void StateHidden(PlaceNamePanel* self, float dt);
  static void StateIn(PlaceNamePanel* self, float dt);
  static void StateOut(PlaceNamePanel* self, float dt);
  void ShowName(const char* text);
};

// Gameplay tips while the player stands idle on the field ("tips" under "field"), and the timed
// tip a script shows; the HUD record's Tips holds the state, the timer and the tip shown.
class TipsPanel {
 public:
  static constexpr uint32_t kConstantIdleSeconds = 114;
  static constexpr uint32_t kConstantTipSeconds = 115;
  static constexpr uint32_t kSettingTips = 19;
  static constexpr uint32_t kBlockingScenarioFlag = 1;
  static constexpr float kFadeInSeconds = 0.5f;
  static constexpr float kFadeOutSeconds = 0.2f;
  static constexpr float kPanelX = 96.0f;
  static constexpr float kPanelStartY = 65.0f;
  static constexpr float kPanelY = 95.0f;
  // Bodies of fewer lines get this spacing; longer ones none.
  static constexpr uint32_t kSpacedBelowLines = 5;
  static constexpr int32_t kLineSpacing = 10;

  struct Inputs {
    bool tipsOn = false;
    // The field plays with no event, no turn battle runs and scenario flag 1 is clear.
    bool fieldIdle = false;
    // Any stick, button or mouse move this frame; asked only by a state that reads it.
    bool (*hasPlayerInput)() = nullptr;
    float idleSeconds = 0.0f;
    float tipSeconds = 0.0f;
    const datatable::TipsTable* table = nullptr;
    std::mt19937* random = nullptr;
  };

  TipsPanel(vrx::ui::Item* panel, Hud* hud);
  TipsPanel(const TipsPanel&) = delete;
  TipsPanel& operator=(const TipsPanel&) = delete;

  void Update(float dt, const Inputs& inputs);
  // The option, the field and battle managers, the player's input, the constants, the tips
  // table and the field's random generator.
  static Inputs Read();
  // Shows a tip through the HUD record (its seen flag set), as a first tip coming in.
  void ShowTip(const datatable::TipsTableData& row, bool first);
  // A uniform permutation drawn the same way for every list length: for i = 1 to n - 1, element i
  // changes place with a uniformly drawn index 0 to i.
  static void ShuffleTips(vrx::Array<const datatable::TipsTableData*>& list, std::mt19937& random);

  Hud* hud = nullptr;
  vrx::ui::Item* panel = nullptr;
  vrx::ui::Text* title = nullptr;
  vrx::ui::Text* text = nullptr;
  // The tips of one showing, unseen first.
  vrx::Array<const datatable::TipsTableData*> tips;
  uint32_t index = 0;
  vrx::StateMachine<TipsPanel, 4> stateMachine;

 private:
  static bool PlayerActed(const Inputs& in);
  static void StateIdle(TipsPanel* self, float dt);
  static void StateShowing(TipsPanel* self, float dt);
  static void StateHiding(TipsPanel* self, float dt);
  static void StateTimed(TipsPanel* self, float dt);
  void TakeRequest();
  void ApplyRecord();
  void CollectTips();

  Inputs inputs_;
};

// The short help a script shows ("realtime_help"); the HUD record's RealtimeHelp holds the text,
// the display time and the state.
class RealtimeHelpPanel {
 public:
  static constexpr float kBaseMargin = 130.0f;
  static constexpr float kSlideFrom = -40.0f;
  static constexpr float kInSeconds = 0.2f;
  static constexpr float kOutSeconds = 0.1f;

  RealtimeHelpPanel(vrx::ui::Item* panel, Hud* hud);
  RealtimeHelpPanel(const RealtimeHelpPanel&) = delete;
  RealtimeHelpPanel& operator=(const RealtimeHelpPanel&) = delete;

  // The help row of `key`: its flag set, its text shown until hidden. False when the help table
  // has no such row.
  bool Show(int32_t key);
  // Hidden at once with no display time.
  void Reset();
  void Update(float dt);

  Hud* hud = nullptr;
  vrx::ui::Item* panel = nullptr;
  vrx::ui::Item* pivot = nullptr;
  vrx::ui::Text* text = nullptr;
  vrx::ui::Item* base = nullptr;
  vrx::StateMachine<RealtimeHelpPanel, 4> stateMachine;

 private:
  static void StateHidden(RealtimeHelpPanel* self, float dt);
  static void StateIn(RealtimeHelpPanel* self, float dt);
  static void StateShown(RealtimeHelpPanel* self, float dt);
  static void StateOut(RealtimeHelpPanel* self, float dt);
};

// The key help strips: the turn battle's command keys, help, skip, sub information and S-break,
// and on the field the note shortcut and the combination-attack prompt, each shown, hidden,
// dimmed or lit by rules read every frame.
class KeyHelp {
 public:
  enum Strip : int32_t {
    kBattle = 0,      // "key_help_btl"
    kHelp = 1,        // "help" inside it
    kSkip = 2,        // "key_help_skip"
    kNoteShortcut = 3,
    kSub = 4,         // "key_help_sub"
    kSBreak = 5,      // "sbreak" inside "key_help_btl"
    kSubInfo = 6,     // "sub_info" inside "key_help_btl"
    kCombi = 7,       // "button_combi"
    kStripCount = 8,
  };
  static constexpr uint32_t kConstantCombiPoints = 86;
  static constexpr uint32_t kFlagCombiHidden = 51;

  struct Inputs {
    bool turnBattle = false;
    int32_t hudState = 0;
    // The system log's head entry is a help entry with an id.
    bool helpAtLogHead = false;
    bool canOpenHelp = false;
    bool canSkip = false;
    int32_t noteShortcutState = 0;
    bool canSBreak = false;
    bool canOpenSubInfo = false;
    bool playerHasChara = false;
    int32_t bravePoints = 0;
    int32_t combiPoints = 0;
    // Asked only when everything else allows the prompt: it runs the leader's script.
    bool (*hasCombiPartner)() = nullptr;
  };

  // Binds the strips in the layout root (a missing one stays inert).
  KeyHelp(Hud* hud, vrx::ui::Item* root);
  KeyHelp(const KeyHelp&) = delete;
  KeyHelp& operator=(const KeyHelp&) = delete;

  void Update(float dt, const Inputs& inputs);
  static Inputs Read(const Hud& hud);

  Hud* hud = nullptr;
  IconAnimator strips[kStripCount];
  ui::plugin::BlinkColor* combiBlink = nullptr;  // owned by "button_combi"
};

// The dark screen with the one command a restriction still allows: a copy of the ring's "main"
// with only that command and its button, over a 60% black backdrop.
class CommandNoticeSign {
 public:
  static constexpr int32_t kTypeAttack = 0;
  static constexpr int32_t kTypeCraft = 1;
  static constexpr int32_t kTypeAttackCraft = 2;
  static constexpr int32_t kTypeArts = 3;
  static constexpr int32_t kTypeOverdrive = 4;
  static constexpr float kBackdropAlpha = 0.6f;
  static constexpr float kDrawPriority = 100000.0f;
  static constexpr float kFadeInSeconds = 0.5f;
  static constexpr float kFadeOutSeconds = 0.2f;

  // Builds the sign under the layout's root; a layout without "main" under "pivot_main" shows the
  // backdrop alone.
  CommandNoticeSign(vrx::ui::Layout* layout, int32_t type, bool dismissable);
  // Takes the sign off the layout.
  ~CommandNoticeSign();
  CommandNoticeSign(const CommandNoticeSign&) = delete;
  CommandNoticeSign& operator=(const CommandNoticeSign&) = delete;

  // Starts the fade-out (once).
  void Dismiss();
  // Faded out after a dismissal: the owner deletes it.
  bool IsGone() const;

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Sprite* backdrop = nullptr;
  vrx::ui::Item* copy = nullptr;
  bool dismissable = false;
  bool leaving = false;
};

// The panels of one HUD layout, stepped with the HUD's frame.
class HudPanels {
 public:
  // The panels on the layout's items; the layout may be null (every panel inert).
  HudPanels(vrx::ui::Layout* layout, Hud* hud);
  ~HudPanels();
  HudPanels(const HudPanels&) = delete;
  HudPanels& operator=(const HudPanels&) = delete;

  // Each panel with what it reads of the world, then the notice sign: a dismissable one leaves
  // on `confirmPressed` and is deleted once faded out.
  void Update(float dt, bool confirmPressed);
  // The sign unless one is up.
  void ShowCommandNoticeSign(int32_t type, bool dismissable);

  vrx::ui::Layout* layout = nullptr;
  Hud* hud = nullptr;
  QuestNaviPanel questNavi;
  PlaceNamePanel placeName;
  TipsPanel tips;
  RealtimeHelpPanel realtimeHelp;
  KeyHelp keyHelp;
  CommandNoticeSign* noticeSign = nullptr;
};

// The HUD's panels made on its layout and released with it.
void MakeHudPanels(Hud& hud);
void ReleaseHudPanels(Hud& hud);
// The confirm action went down this frame.
bool ReadHudConfirm();

}  // namespace tenvo::battle

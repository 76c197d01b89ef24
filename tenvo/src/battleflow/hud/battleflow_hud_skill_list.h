// The battle HUD's skill selection list (crafts, S-crafts, arts, items) and the rules that decide
// how a row looks and where the cursor goes: the arc the rows lie on, the cost and grey states
// from the usability answer, the weakness mark and the arts list's jump between element groups.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_list_menu.h"

namespace tenvo::battle::skill_list {

inline constexpr int32_t kRowCount = 4;
inline constexpr float kRowPitch = 70.0f;
inline constexpr float kArcWidth = 40.0f;
inline constexpr uint32_t kDamagingSkill = 0x20;
inline constexpr int32_t kElementCount = 7;
inline constexpr int32_t kNoElement = -1;  // a row without a skill

// The usability answers of the HUD's skill check the rows show.
inline constexpr int32_t kUsable = 0;
inline constexpr int32_t kShortOfCost = 1;  // missing skill, too little EP or CP
inline constexpr int32_t kNotAllowed = 2;
inline constexpr int32_t kSealed = 3;

// The x of a row `y` pixels below the view centre (negative: above): left of the ring below it,
// right above it, on an arc.
float RowX(float y);

// A row's look from the usability answer: the cost number red only when the cost cannot be paid,
// the row grey for any answer but usable.
struct RowLook {
  bool costRed = false;
  bool grey = false;
};
RowLook LookOf(int32_t usable);
inline const vmath::Vector3 kCostRed{1.0f, 0.019608f, 0.019608f};
inline constexpr float kGreyRow = 0.7f;
inline constexpr float kGreyRowAlpha = 0.5f;

// Whether a skill of this type and element (1-7) hits a target of these seven resistance
// percentages (element 1 first) for more than normal damage.
bool IsWeak(uint32_t skillType, int32_t element, const uint16_t resistances[kElementCount]);
// The weakness mark's colour for a resistance above 100.
vmath::Vector3 WeakColor(uint16_t resistance);

// The cursor step of a jump to the next (+1) or back to the current or previous (-1) element
// group of rows whose elements are given (kNoElement: no skill), from the cursor row. 0 when
// nothing moves, and when the step would wrap past the list's end on a held key.
int32_t ElementGroupStep(const int32_t* elements, int32_t count, int32_t cursor, int32_t direction, bool freshPress);

}  // namespace tenvo::battle::skill_list

namespace vrx::ui {
class Item;
class Text;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct ItemTableData;
struct SkillParam;
}  // namespace tenvo::datatable

namespace tenvo::battle {

class Chara;
class CommandRing;
class Hud;

// The HUD's answer for a skill row: 0 usable, 1 no skill or too little EP or CP, 2 not allowed
// now (skill flag 0x200000, a skill the chara has sealed, a copy summon whose chara fights already,
// deciding while the target cursor marks nothing usable, the scenario's holds), 3 sealed (arts
// under condition 7, crafts under condition 6, an S-craft while the chara is dead or stunned). In
// the S-craft list of an S-break a decision for a chara that has its targets is usable at once.
int32_t CheckSkillUsable(const Chara* chara, const datatable::SkillParam* skill, bool deciding);

// The battle-system script thread (SCP_THREAD_BTL_SYS) runs: the HUD's command widgets take no
// input meanwhile.
bool IsBattleSystemThreadBusy();
// Starts the script function (a qualified name) on that thread with no owner; a busy thread skips
// it silently, a name no loaded script defines is logged.
void RunBattleSystemHook(const char* qualifiedName);

// The list of crafts (mode 0, S-crafts during an S-break), arts (mode 1) or the selected item
// (mode 2) beside the command ring: four looping rows on an arc, with their costs, grey states and
// weakness marks, the script hook of the command when it opens, and the choice it leaves.
class SkillSelectCommand : public ui::ListMenuBase {
 public:
  static constexpr int32_t kModeCraft = 0;
  static constexpr int32_t kModeArts = 1;
  static constexpr int32_t kModeItem = 2;
  static constexpr int32_t kStateClosed = 0;
  static constexpr int32_t kStateOpening = 1;
  static constexpr int32_t kStateInput = 2;
  static constexpr int32_t kStateClosing = 3;
  static constexpr int32_t kResultNone = 0;
  static constexpr int32_t kResultCancelled = 1;
  static constexpr int32_t kResultDecided = 2;
  static constexpr uint32_t kOpenFlagsSBreak = 0x420;
  static constexpr uint32_t kOpenFlags = 0x421;
  static constexpr float kOpenAngle = 2.0071287f;  // 115 degrees
  static constexpr float kFadeInTime = 0.1f;
  static constexpr float kTurnTime = 0.2f;
  static constexpr float kKeyHelpDim = 0.7f;
  static constexpr int32_t kSoundOpen = 10004;
  static constexpr int32_t kSoundDecide = 10000;
  static constexpr int32_t kSoundCancel = 10001;
  static constexpr int32_t kSoundCursor = 10002;
  static constexpr int32_t kSoundRefuse = 10019;
  static constexpr uint32_t kBattleSystemThread = 0xF8;
  // The arts list's jumps between element groups (basic actions).
  static constexpr int32_t kActionGroupBack = 11;
  static constexpr int32_t kActionGroupNext = 10;

  // One row: a deep copy of the template showing a skill or the selected item.
  class MenuItem : public ui::ListMenuItem {
   public:
    MenuItem(const datatable::SkillParam* skill, vrx::ui::Item* rowTemplate, const Chara* acting);
    MenuItem(const datatable::ItemTableData* item, vrx::ui::Item* rowTemplate);
    ~MenuItem() override;
    vrx::ui::Item* GetItem() override { return row; }
    // Shows "weak" in its band's colour when the target is weak to this art; nothing changes for
    // a target without a status row.
    void UpdateWeakIcon(const chara::Actor* target);

    vrx::ui::Item* row = nullptr;
    vrx::ui::Item* baseSel = nullptr;
    vrx::ui::Item* base = nullptr;
    vrx::ui::Text* name = nullptr;
    vrx::ui::Item* weak = nullptr;
    vrx::ui::Item* consume = nullptr;
    const datatable::SkillParam* skill = nullptr;
    const datatable::ItemTableData* item = nullptr;

   private:
    // The copy of the template, shown, with its parts found and its name set; false without one.
    bool BindRow(vrx::ui::Item* rowTemplate, const char* label);
    void ShowSkillIcons();
  };

  // Binds the items under the list root and sets the list up; `ring` (may be null) is the
  // command ring whose gear the list follows and whose ring it turns.
  SkillSelectCommand(Hud* newHud, CommandRing* newRing, vrx::ui::Item* listRoot, int32_t newMode);
  ~SkillSelectCommand() override;

  // Builds the rows and opens; false unless closed, or when no row could be built (mode 2
  // without a selected item among them).
  bool BeginSelect(uint16_t preselected, Chara* acting);
  void Close() override;
  void Update(float dt) override;
  void UpdateItemAnimation(vrx::ui::Item* rowItem, float focus, float y, int32_t index) override;
  void OnNotify(int32_t kind) override;
  bool HandleInput() override;
  // Moves the cursor to the first row of the next (+1) or of the current or previous (-1)
  // element group.
  void JumpElementGroup(int32_t direction, bool freshPress);
  void RefreshWeakIcons();

  int32_t GetState() const { return machine.GetCurrentState(); }

  // What the HUD fills before command input and reads after: the lists of the acting chara,
  // the item menu's selected item, whether the target cursor has a valid target for it, and
  // the target the weakness marks are judged against.
  vrx::Array<const datatable::SkillParam*> crafts;
  vrx::Array<const datatable::SkillParam*> sCrafts;
  vrx::Array<const datatable::SkillParam*> arts;
  const datatable::ItemTableData* selectedItem = nullptr;
  bool itemTargetValid = true;
  chara::Actor* weakTarget = nullptr;

  vrx::StateMachine<SkillSelectCommand, 4> machine;
  Hud* hud = nullptr;
  CommandRing* ring = nullptr;
  Chara* acting = nullptr;
  vrx::ui::Item* itemTemplate = nullptr;
  vrx::ui::Item* listRoot = nullptr;
  vrx::ui::Item* mainBase = nullptr;
  vrx::ui::Text* helpText = nullptr;
  vrx::ui::Item* keyHelp = nullptr;
  vrx::ui::Item* titles[4] = {};  // craft, arts, item, sbreak
  const datatable::SkillParam* chosenSkill = nullptr;
  int32_t result = kResultNone;
  int32_t openingIndex = 0;
  int32_t mode = kModeCraft;
  bool sBreak = false;

 private:
  static void StateClosed(SkillSelectCommand* self, float dt);
  static void StateOpening(SkillSelectCommand* self, float dt);
  static void StateInput(SkillSelectCommand* self, float dt);
  static void StateClosing(SkillSelectCommand* self, float dt);
  bool BuildList(uint16_t preselected);
  void RunCommandHook();
  void TintKeyHelp();
  void UpdateHelpText();
  const datatable::SkillParam* CursorSkill() const;
};

}  // namespace tenvo::battle

// The sub-information panel of the battle HUD: during command input it takes the command ring's
// place with a party chara's level and experience arc, HP, EP and CP, five stats against their
// base and its overdrive. The HUD builds it on "sub_info", steps its machine during a turn battle
// and closes it when the turn battle ends; the command selection fills it and opens and closes it.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::datatable {
struct OverDriveEffect;
}  // namespace tenvo::datatable

namespace tenvo::battle {

class Chara;
class Object;

class SubInfoPanel {
 public:
  static constexpr int32_t kStateClosed = 0;
  static constexpr int32_t kStateOpen = 1;
  static constexpr int32_t kStateClosing = 2;
  static constexpr int32_t kStateCount = 3;
  static constexpr int32_t kAbilityCount = 6;
  // The overdrive and its lines are left out while this scenario flag holds.
  static constexpr uint32_t kNoOverdriveFlag = 60;
  static constexpr uint32_t kConditionOverdrive = 53;
  static constexpr char kOverdriveTitle[] = "TXT_BTL_SUB_INFO_OVERDRIVE";
  static constexpr float kFullTurn = 6.2831855f;

  // `panel` is the HUD layout's "sub_info" (hidden here); the clips are the layout's.
  SubInfoPanel(vrx::ui::Layout* layout, vrx::ui::Item* panel);

  // One step of the machine.
  void Update(float dt) { stateMachine.Update(dt); }
  // Open: the ring goes out and the panel in. Closing: both back.
  void RequestOpen() { stateMachine.ChangeState(kStateOpen); }
  void RequestClose() { stateMachine.ChangeState(kStateClosing); }
  // Open or opening.
  bool IsOpen() const {
    return stateMachine.GetCurrentState() == kStateOpen || stateMachine.GetRequestedState() == kStateOpen;
  }
  // Only an open panel closes, at once: "cmd_in" from its start, "sub_info_in" backwards from
  // its end, the panel hidden and the machine entered afresh at 0.
  void Close();
  // Writes the chara's values into the panel; nothing for null.
  void Fill(const Chara* chara);
  // Its parts: the name, level and arc, points and stat rows of an entity; the overdrive's title
  // and ability lines of its row (the item hidden without one or under flag 60), bright while
  // the overdrive runs.
  void FillValues(const Object& object, const char* displayName);
  void FillOverdrive(const datatable::OverDriveEffect* row, bool active);

  // The experience arc's sweep (radians): the share of the way from this level's total to the
  // next one's, the full turn when the two are equal.
  static float LevelArc(int32_t experience, int32_t thisLevel, int32_t nextLevel);
  // The number colours: 0 normal, 1 full, 2 low. HP is low at 20 % of its maximum or less.
  static constexpr int32_t kToneNormal = 0;
  static constexpr int32_t kToneFull = 1;
  static constexpr int32_t kToneLow = 2;
  static int32_t HpTone(int32_t hp, int32_t maxHp);
  static int32_t PointsTone(int32_t value, int32_t max) { return value >= max ? kToneFull : kToneNormal; }
  // The overdrive title: the first "%s" of the text table's title replaced by the name, everything
  // else copied as it stands, cut to `size` - 1 bytes.
  static void ComposeTitle(const char* title, const char* name, char* out, uint32_t size);

  vrx::StateMachine<SubInfoPanel, kStateCount> stateMachine;
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* panel = nullptr;

 private:
  static void StateClosed(SubInfoPanel* self, float dt);
  static void StateOpen(SubInfoPanel* self, float dt);
  static void StateClosing(SubInfoPanel* self, float dt);
  void PlayBack();
};

}  // namespace tenvo::battle

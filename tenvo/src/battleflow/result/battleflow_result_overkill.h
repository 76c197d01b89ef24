// The result dialog's sepith panel: eight rows, one per sepith element, that count up to the
// sepith the defeated enemies gave and then, when the battle earned an overkill bonus, on to the
// base plus the bonus after the clip "overkill_bonus_in".
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"

namespace vrx::ui {
class Item;
class Layout;
class Number;
class Text;
}  // namespace vrx::ui

namespace tenvo::battle {

class OverkillPanel {
 public:
  static constexpr uint32_t kRowCount = 8;
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateBase = 1;
  static constexpr int32_t kStateBonusIn = 2;
  static constexpr int32_t kStateBonus = 3;
  static constexpr float kSecondsPerUnit = 0.05f;
  static constexpr float kMaxCountSeconds = 0.5f;
  static constexpr float kColourSeconds = 0.1f;
  static constexpr int32_t kTickSound = 40331;
  static constexpr char kBonusClip[] = "overkill_bonus_in";

  struct Row {
    vrx::ui::Item* item = nullptr;
    vrx::ui::Number* number = nullptr;
    vrx::ui::Text* sign = nullptr;
    vrx::TweenInt count;
  };

  // Binds "sepith" (null: the rows stay inert) and its rows "0" to "7"; idle.
  OverkillPanel(vrx::ui::Layout* layout, vrx::ui::Item* root);
  OverkillPanel(const OverkillPanel&) = delete;
  OverkillPanel& operator=(const OverkillPanel&) = delete;

  // Rows zero and white, the bonus clip rewound, idle entered afresh.
  void Reset();
  // The tally's numbers.
  void SetCounts(const int32_t (&baseCounts)[kRowCount], const int32_t (&bonusCounts)[kRowCount]);
  // The dialog starts the count: rows at 0, the base count next.
  void Start();
  // The machine's step.
  void Update(float dt);
  // Each row's count advances and shows; a changed value ticks. Whether any row still counts.
  bool StepRows(float dt);

  static void StateIdle(OverkillPanel* panel, float dt);
  static void StateBase(OverkillPanel* panel, float dt);
  static void StateBonusIn(OverkillPanel* panel, float dt);
  static void StateBonus(OverkillPanel* panel, float dt);

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* root = nullptr;
  Row rows[kRowCount];
  int32_t base[kRowCount] = {};
  int32_t bonus[kRowCount] = {};
  bool active = false;
  vrx::StateMachine<OverkillPanel, 4> stateMachine;

 private:
  // A row's count runs from its current value to `target` over min(0.5, units x 0.05) s; none
  // (jumping there) when that is not above 0.
  static void StartRow(Row& row, int32_t target, float seconds);
  void ShowRow(Row& row);
};

}  // namespace tenvo::battle

// The target cursor's small panel on the field: the lock-on target's level with an arrow telling
// whether it is weaker or stronger than the leader, and its HP and stun gauges. The cursor owns
// one, shows and hides its root and steps it after its own states.
#pragma once

#include "ui/panels/ui_gauge.h"

namespace vrx::ui {
class Item;
class Number;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::battle {

class TargetCursor;

class TargetInfoPanel {
 public:
  static constexpr float kValueSeconds = 0.2f;

  // Binds the items under `root` ("target_info"): "lv", "arrow", and the bars of "hp_gauge" (with
  // its hidden "damage" trail) and "stun_gauge". A missing item leaves its part unbound.
  TargetInfoPanel(vrx::ui::Item* root, TargetCursor* owner);
  TargetInfoPanel(const TargetInfoPanel&) = delete;
  TargetInfoPanel& operator=(const TargetInfoPanel&) = delete;

  // While the root shows and the cursor has a target: the level after a change of target, the
  // bars easing to the target's HP and stun, and the level arrow.
  void Update(float dt);
  // Weaker than the leader: cell (1, 0); stronger: cell (0, 0); equal: hidden.
  void UpdateLevelArrow();

  TargetCursor* owner = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Number* level = nullptr;
  vrx::ui::Sprite* arrow = nullptr;
  ui::HPGauge hpGauge;
  ui::HPGauge stunGauge;
};

}  // namespace tenvo::battle

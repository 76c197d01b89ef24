// The window that names a battle chara's action as it begins. The battle manager holds it while a
// turn battle runs; its layout comes with the battle HUD.
#pragma once

#include <cstdint>

#include "core/vrx_string.h"
#include "datatable/chara/datatable_skill.h"

namespace tenvo::battle {

class Chara;

// The window that names the skill (or tells a short text) at the start of an action.
class ActionNameWindow {
 public:
  static constexpr float kDefaultDuration = 2.0f;
  // Shows the skill's name, or `text` (a text key) when given; nothing without either. A duration
  // of 0 or less shows it for kDefaultDuration. Drawing waits on the battle HUD's action-name
  // window.
  void Show(const datatable::SkillParam* skill, bool playerSide, const char* text, float delay, float duration);

  const datatable::SkillParam* skill = nullptr;
  vrx::StaticString<64> text;
  bool playerSide = false;
  bool shown = false;
  float delay = 0.0f;
  float duration = 0.0f;
  // How often it was shown this battle.
  uint32_t showCount = 0;
};

}  // namespace tenvo::battle

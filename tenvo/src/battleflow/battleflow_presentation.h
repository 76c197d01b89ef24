// The pieces of the battle's presentation that a battle chara drives during its action: the
// action-name window and the skip control. The battle manager holds one of each
// while a turn battle runs; their layouts, effects and input come with the battle HUD.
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
  // of 0 or less shows it for kDefaultDuration. Drawing waits on the window's layout.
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

// The skip control: lets the player cut an action's presentation short.
struct SkipAction {
  // An action begins (its action-started mark is set by the caller) or ends.
  void BeginAction() { actionStarted = 0; }
  void EndAction() { actionStarted = 0; }
  // Whether a skip runs: its flag, or its machine out of state 0.
  bool IsRunning() const { return busy != 0 || state != 0; }
  // Polls the skip input for `chara`'s action. The input itself comes with the battle HUD; the
  // polls are counted.
  void CheckInput(const Chara* chara) {
    lastPolled = chara;
    ++inputChecks;
  }

  uint8_t busy = 0;
  uint8_t actionStarted = 0;
  int32_t state = 0;
  const Chara* lastPolled = nullptr;
  uint32_t inputChecks = 0;
};

}  // namespace tenvo::battle

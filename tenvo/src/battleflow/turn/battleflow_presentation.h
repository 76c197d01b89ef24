// The action-name window: the plate of the battle HUD that names the craft, art or item a
// combatant uses, or tells a short battle message, on the party's side or the enemies'. The HUD
// builds it on its "skill_name" item, owns it and steps it; the battle manager points at it while
// the HUD exists, so that the battle charas and the skip control reach it.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_skill.h"

namespace vrx::ui {
class Item;
class Text;
class Window;
}  // namespace vrx::ui

namespace tenvo::battle {

class ActionNameWindow {
 public:
  static constexpr int32_t kStateHidden = 0;
  static constexpr int32_t kStateDelay = 1;
  static constexpr int32_t kStateOpen = 2;
  static constexpr int32_t kStateShowing = 3;
  static constexpr int32_t kStateClose = 4;
  static constexpr int32_t kStateCount = 5;
  static constexpr float kDefaultDuration = 2.0f;
  // The plates widen from the first width to the second while they open.
  static constexpr float kClosedWidth = 500.0f;
  static constexpr float kOpenWidth = 720.0f;
  static constexpr float kFadeInTime = 0.1f;
  static constexpr float kWidenTime = 0.2f;
  static constexpr float kCloseTime = 0.2f;
  // A skill whose target flags hold this bit is not announced by its own name.
  static constexpr uint32_t kUnnamedSkill = 0x400000;

  // `root` is the HUD's "skill_name"; the plates and the text are the first items of their names
  // in the subtrees of its children. Without a root the window keeps only what it was asked to
  // show.
  explicit ActionNameWindow(vrx::ui::Item* root = nullptr);

  // Shows `text` when given, else the skill's name: nothing without either, for a skill without a
  // name or one flagged kUnnamedSkill. The plate of the side comes in after `delay` seconds and
  // stays `duration` seconds (kDefaultDuration for 0 or less); a plate already showing starts
  // over with the new name.
  void Show(const datatable::SkillParam* skill, bool playerSide, const char* text, float delay, float duration);
  // One frame: the state runs with dt, then dt is added to the time in the state.
  void Update(float dt);
  // The presentation skip ended: a plate opening, showing or about to open closes at once.
  void CloseForSkip();
  // No plate shows or waits to (a window never shown counts as closed).
  bool IsClosed() const {
    const int32_t current = stateMachine.GetCurrentState();
    return stateMachine.GetRequestedState() == kStateHidden && (current == kStateHidden || current < 0);
  }

  vrx::StateMachine<ActionNameWindow, kStateCount> stateMachine;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Window* partyWindow = nullptr;
  vrx::ui::Window* enemyWindow = nullptr;
  vrx::ui::Text* textItem = nullptr;
  // The plates' width.
  vrx::Tween<float> width;
  // What was shown last: the skill, the name and side, the seconds it waits and stays.
  const datatable::SkillParam* skill = nullptr;
  vrx::StaticString<128> text;
  bool playerSide = false;
  bool shown = false;
  float delay = 0.0f;
  float duration = 0.0f;
  // How often a name was shown.
  uint32_t showCount = 0;

 private:
  static void UpdateHidden(ActionNameWindow* self, float dt);
  static void UpdateDelay(ActionNameWindow* self, float dt);
  static void UpdateOpen(ActionNameWindow* self, float dt);
  static void UpdateShowing(ActionNameWindow* self, float dt);
  static void UpdateClose(ActionNameWindow* self, float dt);
  void SetPlateWidths(float value, bool shownOnly);
};

}  // namespace tenvo::battle

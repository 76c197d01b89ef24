// The skip menu of a running event: a small menu over the event (layout 84) that offers to skip
// the current event or the whole chain that follows it, or to close and go on. The event
// manager's skip-menu state creates it, steps it every frame and deletes it once inactive.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "event/event_manager.h"

namespace vrx::ui {
class Layout;
}

namespace tenvo::event {

// State bits of an action as the application reads them (0x1 pressed this frame, 0x4 held);
// 0 while the application has not linked its inputs.
uint8_t ReadActionInput(int32_t action, int32_t mode);
uint8_t ReadExtActionInput(int32_t action);
// Clears a layer (0-2) of the fade manager: its sprite back at the origin, white and uncovered.
void ClearFadeLayer(int32_t layer);

class Manager::SkipMenu {
 public:
  enum State : int32_t { kStateNone, kStateOpen, kStateSelect, kStateClose, kStateCloseSkip, kStateCount };

  // Takes the layout instance (may be null: no clips play and the sprites are not sized); the
  // menu starts active with state 1 requested.
  SkipMenu(Manager* owner, vrx::ui::Layout* layout);
  SkipMenu(const SkipMenu&) = delete;
  SkipMenu& operator=(const SkipMenu&) = delete;

  void Update(float time) { stateMachine.Update(time); }

  vrx::StateMachine<SkipMenu, kStateCount> stateMachine;
  vrx::ui::Layout* layout = nullptr;
  uint8_t active = 0;

 private:
  static void StateOpen(SkipMenu* menu, float time);
  static void StateSelect(SkipMenu* menu, float time);
  static void StateClose(SkipMenu* menu, float time);
  static void StateCloseSkip(SkipMenu* menu, float time);
  // True while the clip plays; a missing clip counts as finished.
  bool IsPlaying(const char* clip) const;
  void Play(const char* clip) const;
  // Sizes the first root item of the name, when it is a sprite, to the layout.
  void FitSprite(const char* name) const;

  Manager* owner_;
};

}  // namespace tenvo::event

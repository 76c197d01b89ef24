/*
 * Runs a small menu as a state machine whose four states play the clips of one layout and read
 * input. The open state waits for its clip, the select state turns a press into a choice, and one
 * of two closing states plays out. The choice reaches the owning manager through skipChosen and
 * chainSkip before the closing clip starts, while active falls to 0 only after that clip has
 * ended.
 */
#include "event/event_skip_menu.h"

#include <cstring>

#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"

namespace tenvo::event {
namespace {

constexpr char kClipIn[] = "in";
constexpr char kClipLoop[] = "loop";
constexpr char kClipOut[] = "out";
constexpr char kClipOutSkip[] = "out2";
constexpr int32_t kFadeLayerOfSkip = 1;

bool Pressed(int32_t action) { return (ReadExtActionInput(action) & vrx::kKeyStatePressed) != 0; }

}  // namespace

Manager::SkipMenu::SkipMenu(Manager* owner, vrx::ui::Layout* menuLayout) : layout(menuLayout), owner_(owner) {
  stateMachine.user = this;
  stateMachine.states[kStateOpen] = &SkipMenu::StateOpen;
  stateMachine.states[kStateSelect] = &SkipMenu::StateSelect;
  stateMachine.states[kStateClose] = &SkipMenu::StateClose;
  stateMachine.states[kStateCloseSkip] = &SkipMenu::StateCloseSkip;
  stateMachine.Reset(kStateOpen);
  active = 1;
}

bool Manager::SkipMenu::IsPlaying(const char* clip) const {
  // Without a layout a clip counts as finished at once, so the states that wait on it move on
  // instead of hanging.
  return layout != nullptr && layout->IsAnimationClipPlaying(clip);
}

void Manager::SkipMenu::Play(const char* clip) const {
  if (layout != nullptr) layout->PlayAnimationClip(clip);
}

void Manager::SkipMenu::FitSprite(const char* name) const {
  if (layout == nullptr || layout->root == nullptr) return;
  for (vrx::ui::Item* item : layout->root->children) {
    if (item == nullptr || std::strcmp(item->name.CStr(), name) != 0) continue;
    if (item->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
      auto* sprite = static_cast<vrx::ui::Sprite*>(item);
      sprite->width = static_cast<float>(layout->width);
      sprite->height = static_cast<float>(layout->height);
    }
    return;
  }
}

void Manager::SkipMenu::StateOpen(SkipMenu* menu, float) {
  // Frame 0 of a state is its entry step; starting the clips on a later frame too would restart
  // them and the wait would not end.
  if (menu->stateMachine.GetFramesInState() == 0) {
    if (menu->layout != nullptr) menu->layout->visible = 1;
    menu->Play(kClipIn);
    menu->Play(kClipLoop);
    menu->FitSprite("fade");
    menu->FitSprite("fade2");
  }
  if (!menu->IsPlaying(kClipIn)) menu->stateMachine.ChangeState(kStateSelect);
}

void Manager::SkipMenu::StateSelect(SkipMenu* menu, float) {
  Manager* owner = menu->owner_;
  // Closing is tested first, so it wins when a skip action is pressed in the same frame, and the
  // owner's choice stays untouched.
  if (Pressed(kActionEventSkip) || Pressed(kActionCancel)) {
    menu->stateMachine.ChangeState(kStateClose);
  } else if (Pressed(kActionSkipThis)) {
    owner->skipChosen = 1;
    owner->chainSkip = 0;
    menu->stateMachine.ChangeState(kStateCloseSkip);
  } else if (Pressed(kActionSkipChain)) {
    owner->skipChosen = 1;
    owner->chainSkip = 1;
    menu->stateMachine.ChangeState(kStateCloseSkip);
  }
}

void Manager::SkipMenu::StateClose(SkipMenu* menu, float) {
  if (menu->stateMachine.GetFramesInState() == 0) menu->Play(kClipOut);
  if (menu->IsPlaying(kClipOut)) return;
  menu->stateMachine.ChangeState(kStateNone);
  menu->active = 0;
}

void Manager::SkipMenu::StateCloseSkip(SkipMenu* menu, float) {
  if (menu->stateMachine.GetFramesInState() == 0) menu->Play(kClipOutSkip);
  if (menu->IsPlaying(kClipOutSkip)) return;
  // Cleared only once the clip is over, and not on a plain close.
  ClearFadeLayer(kFadeLayerOfSkip);
  menu->stateMachine.ChangeState(kStateNone);
  menu->active = 0;
}

}  // namespace tenvo::event

// One live face of the subtitle belt: the speaker drawn into an off-screen screen and shown at the
// lower left or right of the subtitle's layout with a drop shadow and an optional mono copy.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}

namespace tenvo::ui {

class SubtitleFace {
 public:
  enum State : int32_t { kStateIdle = 0, kStateOpening = 1, kStateShown = 2, kStateClosing = 3 };
  static constexpr int32_t kStateCount = 4;
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr float kShadowAlpha = 0.3f;
  // The x of a face before the text-size shift and the widescreen shift.
  static constexpr float kLeftX = 100.0f;
  static constexpr float kRightX = 1308.0f;
  static constexpr float kSmallLeftX = 228.0f;
  // Small faces stand this far above the layout's bottom.
  static constexpr float kSmallLift = 60.0f;

  // Builds the holder and its sprites under the root of `layout` (which owns them).
  explicit SubtitleFace(vrx::ui::Layout* layout);
  SubtitleFace(const SubtitleFace&) = delete;
  SubtitleFace& operator=(const SubtitleFace&) = delete;

  // Shows `speaker` as face type 0-3 (512 left/right, 384 left/right); a face that still holds its
  // screen only resumes it. The fade-in starts at the next step.
  void Open(chara::Actor* speaker, int32_t type, bool withMono);
  // Fades out; the screen goes and the speaker's markers close when the fade has run.
  void Close();
  // Ends the face at once.
  void Reset();
  // Once per frame.
  void Update(float dt) { machine.Update(dt); }
  // The chara is going away: the face no longer refers to it.
  void Forget(const chara::Actor* gone) {
    if (actor == gone) actor = nullptr;
  }

  int32_t GetState() const { return machine.GetCurrentState(); }
  vrx::ui::Item* GetHolder() const { return holder_; }
  vrx::ui::Sprite* GetFaceSprite() const { return faceSprite_; }
  vrx::ui::Sprite* GetShadowSprite() const { return shadowSprite_; }
  vrx::ui::Sprite* GetMonoSprite() const { return monoSprite_; }

  vrx::StateMachine<SubtitleFace, kStateCount> machine;
  int32_t screen = -1;
  vrx::ui::Layout* layout = nullptr;
  chara::Actor* actor = nullptr;
  int32_t faceType = 0;

 private:
  static void StateOpening(SubtitleFace* self, float dt);
  static void StateClosing(SubtitleFace* self, float dt);
  void ShowScreen(chara::Actor* speaker, int32_t type);
  void ReleaseScreen();
  void ShowMono();
  void ClearSprites();

  vrx::ui::Item* holder_ = nullptr;
  vrx::ui::Sprite* faceSprite_ = nullptr;
  vrx::ui::Sprite* monoSprite_ = nullptr;
  vrx::ui::Sprite* shadowSprite_ = nullptr;
};

}  // namespace tenvo::ui

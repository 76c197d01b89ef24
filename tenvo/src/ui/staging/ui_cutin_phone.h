// One portrait of the phone cut-in: a character rendered live by an off-screen screen of its own,
// shown in an inner frame of the phone's layout with a faint bluish ghost copy beside it and, on
// request, a monotone copy; the frame fades in when set up and gives its screen back when it has
// faded out.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "ui/staging/ui_cutin.h"

namespace vrx::ui {
class Item;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}

namespace tenvo::ui {

class CutinFrame {
 public:
  enum State : int32_t { kIdle = 0, kFadeIn = 1, kShown = 2, kFadeOut = 3, kStateCount = 4 };
  // Layout units of the portrait and its ghost; the screen's texels are these times the render
  // scale, taken from the bottom centre of a square screen of kScreenSize.
  static constexpr float kPortraitWidth = 397.0f;
  static constexpr float kPortraitHeight = 554.0f;
  static constexpr float kScreenSize = 1024.0f;
  // The ghost's window on the screen is offset by this many texels at 165 degrees for the left
  // frame and at 15 degrees for the others.
  static constexpr float kGhostDistance = 50.0f;
  static constexpr float kGhostAngleLeft = 2.8797932f;  // 165 degrees
  static constexpr float kGhostAngleOther = 0.2617994f;  // 15 degrees
  static constexpr float kGhostAlpha = 0.15f;
  static constexpr float kFadeTime = 0.2f;
  // Draw priorities against the frame's own items.
  static constexpr float kPriorityInnerFrameMono = 6.0f;
  static constexpr float kPriorityGhost = 7.0f;
  static constexpr float kPriorityPortrait = 8.0f;
  static constexpr float kPriorityPortraitMono = 9.0f;

  // Adds the ghost and then the portrait to the frame item, pivoted by the side (0 left,
  // 1 centre, 2 right).
  CutinFrame(vrx::ui::Item* item, int32_t newSide, bool mono, int32_t requested);
  CutinFrame(const CutinFrame&) = delete;
  CutinFrame& operator=(const CutinFrame&) = delete;
  ~CutinFrame() = default;

  // Shows the chara: takes a screen (or resumes the one held), lists the chara on it, points the
  // portrait and ghost at its image, places its camera by the chara's popup-face row, and fades in.
  void Setup(chara::Actor* newChara);
  void Update(float dt) { stateMachine.Update(dt); }
  // Fades out; the screen is given back once the fade has ended.
  void FadeOut() { stateMachine.Reset(kFadeOut); }
  // Ends at once: hidden, the chara let go, the screen given back. The sprites stay in the layout.
  void Release();
  bool HoldsScreen() const { return screen >= 0; }

  // The pivot code of a side: 0 -> 5, 1 -> 8, 2 -> 4.
  static int32_t PivotOf(int32_t side);

  vrx::StateMachine<CutinFrame, kStateCount> stateMachine;
  vrx::ui::Item* frameItem = nullptr;  // the layout's inner frame
  vrx::ui::Sprite* portrait = nullptr;
  vrx::ui::Sprite* monoCopy = nullptr;
  vrx::ui::Sprite* ghost = nullptr;
  int32_t screen = -1;
  chara::Actor* chara = nullptr;  // not owned
  uint32_t charaId = 0;
  int32_t side = 1;
  bool monotone = false;
  int32_t requestedScreen = -1;

 private:
  // The chara while the field still holds it: one destroyed during the call is not touched.
  chara::Actor* LiveChara() const;
  void PlaceCamera(chara::Actor& shown);
  void UpdatePortraitMono();
  // Lets the chara go, gives the screen back and empties the sprites.
  void LetGo();
  static void StateIdle(CutinFrame* self, float dt);
  static void StateFadeIn(CutinFrame* self, float dt);
  static void StateShown(CutinFrame* self, float dt);
  static void StateFadeOut(CutinFrame* self, float dt);
};

}  // namespace tenvo::ui

// The staging widgets of the game UI that event scripts put on screen: the cinema frame and the
// close icon, with the helpers the staging widgets share. The UI manager makes each on first use
// and deletes it once it has closed. Their layouts are loaded when the UI framework is there;
// without one a widget keeps its state and draws nothing.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"

namespace vrx::ui {
class Layout;
struct AnimationClipPlayer;
}  // namespace vrx::ui

namespace tenvo::ui {

// Copies at most capacity - 1 bytes of `text` (null: "") and terminates.
void CopyText(char* out, uint32_t capacity, const char* text);
// A design position (1920 x 1080) on the window of the UI manager's screen shape.
void DesignToWindow(float x, float y, float* outX, float* outY);
// The window aspect from the UI framework's screen scale (16:9 without one).
float GetWindowAspect();

// The player of the named clip in the instance; null, logged with the framework's
// "UIアニメーションクリップが見つかりません(%s)" when `logMissing`, for a clip the layout lacks.
vrx::ui::AnimationClipPlayer* FindClipPlayer(vrx::ui::Layout& layout, const char* clipName, bool logMissing);
// Plays the player from `time` forwards (speed 1, playing).
void StartClipPlayer(vrx::ui::AnimationClipPlayer& player, float time);

// A layout of the game UI loaded from its file under a fixed id; null when it could not be had.
// Instances of one id share the template, which is unregistered with the last of them.
vrx::ui::Layout* AcquireLayout(const char* path, int32_t id);
void ReleaseAcquiredLayout(vrx::ui::Layout* layout);

// The cinema frame: the letterbox bars of cut-scenes over an instance of the resident layout 77,
// sliding in and out through its clips "open" and "close". States: 0 idle, 1 opening, 2 shown,
// 3 closing, 4 closed (the game UI manager then deletes it). A missing clip counts as finished.
class CinemaFrame {
 public:
  static constexpr int32_t kLayoutId = 77;
  static constexpr uint32_t kGroupMask = 2;
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kOpening = 1;
  static constexpr int32_t kShown = 2;
  static constexpr int32_t kClosing = 3;
  static constexpr int32_t kClosed = 4;

  // Creates the instance (group mask 2, visible, its root shown), stands idle and stretches the
  // bars to the layout's width.
  CinemaFrame();
  // Releases the instance.
  ~CinemaFrame();
  CinemaFrame(const CinemaFrame&) = delete;
  CinemaFrame& operator=(const CinemaFrame&) = delete;

  // Nothing while shown; otherwise plays "open" from the start (also while closing).
  void Open();
  // Plays "close" from the start (again when it is closing already).
  void Close();
  void Update();
  int32_t GetState() const { return stateMachine_.GetCurrentState(); }
  bool IsClosed() const { return GetState() == kClosed; }
  vrx::ui::Layout* GetLayout() const { return layout_; }

 private:
  static void StateIdle(CinemaFrame* self, float);
  static void StateOpening(CinemaFrame* self, float);
  static void StateShown(CinemaFrame* self, float);
  static void StateClosing(CinemaFrame* self, float);
  static void StateClosed(CinemaFrame* self, float);
  // Plays the clip on the state's first frame; true once it no longer plays.
  bool PlayClip(const char* clipName);
  void StretchBars();

  vrx::StateMachine<CinemaFrame, 5> stateMachine_;
  vrx::ui::Layout* layout_ = nullptr;  // owned: released by the destructor
};

// The close icon (layout id 80) of a pause that waits for a key.
struct CloseIcon {
  static constexpr uint32_t kTextCapacity = 256;
  float x = 0.0f;
  float y = 0.0f;
  char text[kTextCapacity] = {};
  vrx::Tween<float> alpha;
  uint8_t shown = 0;
  vrx::ui::Layout* layout = nullptr;
};

}  // namespace tenvo::ui

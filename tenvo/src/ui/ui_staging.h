// The staging widgets of the game UI that event scripts put on screen: name visuals, the
// cinema frame, the close icon, the time-limit display and the map-name effect. Each is plain
// state with a per-frame step; the UI manager makes each on first use and deletes it once it has
// closed. Their layouts are loaded when the UI framework is there; without one a widget keeps its
// state and draws nothing.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_state_machine.h"
#include "core/vrx_tween.h"

namespace vrx {
class Texture;
}

namespace vrx::ui {
class Layout;
}

namespace tenvo::ui {

// Copies at most capacity - 1 bytes of `text` (null: "") and terminates.
void CopyText(char* out, uint32_t capacity, const char* text);
// A design position (1920 x 1080) on the window of the UI manager's screen shape.
void DesignToWindow(float x, float y, float* outX, float* outY);
// The window aspect from the UI framework's screen scale (16:9 without one).
float GetWindowAspect();

// A layout of the game UI loaded from its file under a fixed id; null when it could not be had.
// Instances of one id share the template, which is unregistered with the last of them.
vrx::ui::Layout* AcquireLayout(const char* path, int32_t id);
void ReleaseAcquiredLayout(vrx::ui::Layout* layout);

class NameVisual {
 public:
  enum Kind : int32_t { kChara = 0, kMap = 1, kBoss = 2, kChapter = 3 };
  static constexpr uint32_t kImageCapacity = 64;

  ~NameVisual();
  // Loads the kind's layout and the image and shows them for `time` seconds; false (the visual
  // then closes) with "ネームビジュアルのロードに失敗しました。" when loading fails.
  bool Open(int32_t newId, const char* image, float newX, float newY, int32_t newStyle, float time, int32_t newKind);
  // Counts the display time down; the visual closes once it has run out.
  void Update(float dt);
  bool IsClosed() const { return closed != 0; }
  // The variant the style selects ("large"/"small", "down"/"up", or the style in decimal).
  void GetVariant(char* out, uint32_t capacity) const;

  int32_t id = 0;
  int32_t kind = kChara;
  char imageName[kImageCapacity] = {};
  float x = 0.0f;
  float y = 0.0f;
  int32_t style = 0;
  float remaining = 0.0f;
  uint8_t closed = 0;
  vrx::ui::Layout* layout = nullptr;
  vrx::Texture* texture = nullptr;
};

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

class TimeLimitController {
 public:
  static constexpr int32_t kLoading = 1;
  static constexpr int32_t kShown = 2;
  static constexpr int32_t kClosing = 4;
  static constexpr float kFadeInSeconds = 0.2f;

  // Sets the times, places the display at once, lets the time run and fades in.
  void Start(float time, float alert, float newX, float newY);
  void Stop() { stopped = 1; }
  void Close() { state = kClosing; }
  // The load finishes on the first step; then the time falls by dt down to 0 unless stopped.
  void Update(float dt);
  bool IsClosed() const { return closed != 0; }
  bool IsAlert() const { return remaining < alertTime; }
  // "%02d" minutes, seconds and hundredths of the remaining time.
  void GetText(char* minutes, char* seconds, char* hundredths) const;

  float remaining = 0.0f;
  float alertTime = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  uint8_t stopped = 1;
  int32_t state = kLoading;
  vrx::Tween<float> alpha;
  uint8_t closed = 0;
};

// A map's name shown as an effect for a while.
class MapNameEffect {
 public:
  static constexpr uint32_t kTextCapacity = 256;
  void Show(const char* newText, float newX, float newY, float time);
  void Update(float dt);
  bool IsClosed() const { return remaining <= 0.0f; }

  char text[kTextCapacity] = {};
  float x = 0.0f;
  float y = 0.0f;
  float remaining = 0.0f;
};

}  // namespace tenvo::ui

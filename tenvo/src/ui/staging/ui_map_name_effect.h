// The map-name effect: the animated place-name plate scripts show on arriving somewhere, a window
// with three turning gears that opens at a screen position, widens to fit the name, stays for a
// while and closes. Each effect loads "layout/ui_mapname_effect.lay" in the background as layout
// 94 and lets it go when done; the game UI manager holds at most one and deletes it once released.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"

namespace vrx::ui {
class Layout;
}

namespace tenvo {
struct ASyncLoadRequest;
}

namespace tenvo::ui {

class MapNameEffect {
 public:
  enum State : int32_t {
    kIdle = 0,
    kLoading = 1,
    kOpening = 2,
    kShowing = 3,
    kClosing = 4,
    kReleasing = 5,
    kReleased = 6,
    kStateCount = 7
  };
  static constexpr int32_t kLayoutId = 94;
  static constexpr const char* kLayoutPath = "layout/ui_mapname_effect.lay";
  static constexpr uint32_t kLayoutGroups = 0x1;
  static constexpr float kTextWidth = 380.0f;
  static constexpr float kWindowWidth = 515.0f;
  static constexpr float kWindowStartWidth = 315.0f;
  static constexpr uint32_t kBaseLength = 18;
  static constexpr float kGrowthPerLetter = 0.0625f;
  static constexpr float kTextMargin = 10.5f;
  static constexpr float kOpenDelay = 0.4f;
  static constexpr float kWidenSeconds = 0.6f;
  static constexpr float kDefaultDisplayTime = 2.0f;
  static constexpr int32_t kAnchorLeft = 4;
  static constexpr int32_t kAnchorRight = 5;
  // The system setting that holds the text language.
  static constexpr uint32_t kSettingTextLanguage = 47;

  // Inert (released) until Show.
  MapNameEffect();
  // Releases the layout instance and the load request.
  virtual ~MapNameEffect();
  MapNameEffect(const MapNameEffect&) = delete;
  MapNameEffect& operator=(const MapNameEffect&) = delete;

  // Stores the name (when not null), the position and the display time and starts loading; a
  // running effect first lets its instance and load request go and starts afresh.
  void Show(const char* newText, float newX, float newY, float time);
  // The owner's step: nothing while idle or released; else the state, then the state time and
  // the width tween.
  void Update(float dt);
  // Released (or never started): the owner deletes it.
  bool IsClosed() const;

  // The number of letters that decides the width: the text item's laid-out letters, doubled for
  // a double-width name in text language 0.
  static uint32_t GetWidthLength(const char* name, uint32_t letters, uint32_t textLanguage);
  // Whether a name counts as written in double-width characters.
  static bool IsDoubleWidthName(const char* name);

  int32_t GetState() const { return machine_.GetCurrentState(); }
  vrx::ui::Layout* GetLayout() const { return layout_; }
  float GetWindowWidth() const { return windowWidth_; }
  // Seconds in the current state: cleared by the machine on a change, advanced by Update.
  float GetTimeInState() const { return machine_.stateCounter; }
  const vrx::Tween<float>& GetWidthTween() const { return widthTween_; }
  const char* GetText() const { return text_.CStr(); }
  float GetDisplayTime() const { return displayTime_; }

 private:
  static void StateLoad(MapNameEffect* self, float dt);
  static void StateOpen(MapNameEffect* self, float dt);
  static void StateShow(MapNameEffect* self, float dt);
  static void StateClose(MapNameEffect* self, float dt);
  static void StateRelease(MapNameEffect* self, float dt);
  // False when the instance cannot be made.
  bool SetupLayout();
  void ReleaseResources();
  // Plays the clip from its start; false when the layout lacks it (logged).
  bool PlayClip(const char* clipName);
  bool IsClipPlaying(const char* clipName);

  vrx::StateMachine<MapNameEffect, kStateCount> machine_;
  ASyncLoadRequest* loadRequest_ = nullptr;
  vrx::ui::Layout* layout_ = nullptr;
  vrx::String text_;
  float x_ = 0.0f;
  float y_ = 0.0f;
  float z_ = 0.0f;
  float displayTime_ = kDefaultDisplayTime;
  float windowWidth_ = 0.0f;
  vrx::Tween<float> widthTween_;
  bool widthTweenStarted_ = false;
};

}  // namespace tenvo::ui

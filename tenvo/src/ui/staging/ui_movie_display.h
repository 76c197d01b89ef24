// The full-screen movie display: the frames of a movie player slot on a sprite of its own empty
// layout, the frame rate held at 30 while the movie runs, the player's skip, a fade to black at
// the end and the slot closed. The game UI manager owns the one display and deletes it once closed.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Layout;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::ui {

class MovieDisplay {
 public:
  enum State : int32_t { kPlaying = 0, kEnding = 1, kClosed = 2, kStateCount = 3 };
  static constexpr uint32_t kFlagNoSkip = 0x2000;
  static constexpr uint32_t kFlagNoFade = 0x4000;
  static constexpr uint32_t kFlagAnyKey = 0x8000;
  static constexpr uint32_t kFlagMessageLayer = 0x10000;
  static constexpr uint32_t kFlagGroup2 = 0x20000;
  static constexpr int32_t kMessageLayer = 95;
  static constexpr int32_t kMovieFrameRate = 30;
  static constexpr float kFadeSeconds = 0.5f;
  // Input codes that skip: always, and with kFlagAnyKey also these keys (keyboard alias) and pad
  // codes.
  static constexpr int32_t kEscapeKey = 27;
  static constexpr int32_t kSkipPadCode = 273;
  static constexpr int32_t kAnyKeyCodes[] = {6, 5, 258, 257, 256, 13};
  static constexpr int32_t kAnyPadCodes[] = {263, 266, 265, 264};

  // The sprite (centre anchor, blend 0) on the root of a hidden empty layout of group mask 1.
  MovieDisplay();
  // Closes the slot it still holds, puts back the frame-rate limits it changed and releases the
  // layout, so that a reset in the middle of a movie leaves nothing behind.
  ~MovieDisplay();
  MovieDisplay(const MovieDisplay&) = delete;
  MovieDisplay& operator=(const MovieDisplay&) = delete;

  // Shows the slot's frame texture and plays; a handle of -1, an empty slot or a player without
  // a frame texture closes at once and leaves the frame rate alone.
  void Start(int32_t movieHandle, uint32_t newFlags);
  // One frame; `skipAction` is the key state of the event-skip binding this frame.
  void Update(uint8_t skipAction);
  // The player's skip from outside: the slot is closed at once and the skip reported.
  void Skip();

  int32_t GetState() const { return machine_.GetCurrentState(); }
  bool IsClosed() const { return GetState() == kClosed; }
  int32_t GetHandle() const { return handle_; }
  bool IsSkipped() const { return skipped_; }
  uint32_t GetFlags() const { return flags_; }
  vrx::ui::Layout* GetLayout() const { return layout_; }
  vrx::ui::Sprite* GetSprite() const { return sprite_; }

 private:
  static void StatePlay(MovieDisplay* self, uint8_t skipAction);
  static void StateEnd(MovieDisplay* self, uint8_t skipAction);
  static void StateClosed(MovieDisplay* self, uint8_t skipAction);
  bool IsSkipPressed(uint8_t skipAction) const;
  // Holds the frame rate at 30, saving the limit in force the first time.
  void HoldFrameRate();
  void RestoreFrameRate();
  // Clears the sprite, hides the layout and closes the slot.
  void CloseSlot();

  vrx::StateMachine<MovieDisplay, kStateCount, uint8_t> machine_;
  vrx::ui::Layout* layout_ = nullptr;
  vrx::ui::Sprite* sprite_ = nullptr;  // owned by the layout once attached
  int32_t handle_ = -1;
  uint32_t flags_ = 0;
  bool skipped_ = false;
  bool frameRateHeld_ = false;
  uint32_t savedFrameRate_ = 0;
  // The black fade has been asked of the fade manager.
  bool fading_ = false;
};

}  // namespace tenvo::ui

// The animation controller: the clips of a model's animation set played in slots, each with its
// own time, speed and play state. This is the part the map commands use: playing a clip by name,
// the clip's length, time and loop count, and the waits on them. Blending and the model's node
// animation come with the character actor; the animation set is handed in with AddClip.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_string.h"

namespace tenvo {

class AnimationController {
 public:
  // Play flags.
  static constexpr uint32_t kPlayLoop = 0x1;
  static constexpr uint32_t kPlayRestart = 0x2;
  static constexpr uint32_t kPlayStopAtEnd = 0x4;
  static constexpr uint32_t kPlaySnap = 0x8;
  static constexpr uint32_t kPlayCutOthers = 0x10;
  static constexpr uint32_t kPlayLoopFromModel = 0x20;
  static constexpr float kFrameTime = 1.0f / 30.0f;

  struct Clip {
    vrx::StaticString<64> name;
    float length = 0.0f;  // seconds
    bool loops = false;   // the model information marks it looping
  };
  struct Slot {
    int32_t clip = -1;  // negative: none
    float time = 0.0f;
    float speed = 1.0f;
    uint8_t playing = 0;
    uint8_t looping = 0;
    int32_t loopCount = 0;
  };

  explicit AnimationController(uint32_t slotCount);

  // Appends a clip of the animation set; its index.
  uint32_t AddClip(const char* name, float length, bool loops);
  // Plays the named clip in the slot from time 0 (unless it plays there already and 0x2 is
  // clear). False when the slot is bad (logged) or the clip is not found (logged when asked).
  bool Play(const char* clip, float blend, uint32_t flags, uint32_t slot, bool logMissing);
  // Advances every playing slot; a looping clip wraps and counts the wrap, another stops at its
  // end (or at 0 when it plays backwards).
  void Update(float dt);

  // The slot, or null with "アニメスロット番号が不正(%d)" at error level.
  Slot* GetSlot(uint32_t slot);
  const Slot* GetSlot(uint32_t slot) const;
  uint32_t GetSlotCount() const { return static_cast<uint32_t>(slots_.GetCount()); }
  // The slot's clip length in seconds; 0 without a clip.
  float GetLength(uint32_t slot) const;
  int32_t GetLoopCount(uint32_t slot) const;
  // Whether the slot clip's time has passed `time` in the direction of its speed; true for a
  // slot without a clip.
  bool IsTimeReached(uint32_t slot, float time) const;
  // Whether `time` lies within [0, the clip length].
  bool IsValidTime(uint32_t slot, float time) const;
  bool IsPlaying(uint32_t slot) const;

 private:
  const Clip* ClipOf(const Slot* slot) const;

  vrx::Array<Clip> clips_;
  vrx::Array<Slot> slots_;
};

inline constexpr char kMessageBadAnimationSlot[] = "アニメスロット番号が不正(%d)";
inline constexpr char kMessageMissingClip[] = "animation: clip not found (%s)";

}  // namespace tenvo

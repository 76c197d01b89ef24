// The animation controller: a fixed number of slots over one model instance, each starting,
// cross-fading, stopping and querying one clip of the instance's animation set. Map objects use it
// as it is; the chara and its attach objects derive from it to find their clips elsewhere.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace vrx {
class ModelInstance;
class ModelAnimation;
}  // namespace vrx

namespace tenvo {

// The value limited to [low, high].
float clamp(float value, float low, float high);

class AnimationController {
 public:
  // Play flags.
  static constexpr uint32_t kPlayLoop = 0x1;
  static constexpr uint32_t kPlayRestart = 0x2;
  static constexpr uint32_t kPlayStopAtEnd = 0x4;
  static constexpr uint32_t kPlaySnap = 0x8;
  static constexpr uint32_t kPlayCutOthers = 0x10;
  static constexpr uint32_t kPlayLoopFromModel = 0x20;
  // Slots below this count bind their clips to the animation set's layer of the slot.
  static constexpr uint32_t kLayerSlotCount = 4;

  struct Slot {
    int32_t clip = -1;     // index in the animation set; -1 none
    int32_t easing = 0;    // of cross-fades; -1 keeps the clip's own
    float weight = 1.0f;   // 0 once the slot's clip was discarded
  };

  AnimationController(vrx::ModelInstance* instance, uint32_t slotCount);
  virtual ~AnimationController();
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  // The clip of that name in the animation set, played through PlayByIndex; a missing clip is
  // logged when asked and answers false.
  virtual bool Play(const char* name, float blend, uint32_t flags, uint32_t slot, bool logMissing);
  // Fades the slot's clip and the other clips of its layer out over `blend` (at once with flag
  // 0x10) and starts the clip; false for a bad slot or a negative index.
  bool PlayByIndex(int32_t index, float blend, uint32_t flags, uint32_t slot, bool logMissing);
  // Fades the slot's clip out over `blend` (at once when 0 or less).
  void Stop(float blend, uint32_t slot);
  // Cuts every slot's clip at once, then takes every stopping clip out of the play list.
  void StopAll();
  // Clears every slot that plays `index` (clip -1, weight 0), as a released clip leaves them.
  void DiscardClip(int32_t index);

  float GetStartTime(uint32_t slot) const;
  float GetEndTime(uint32_t slot) const;
  // |end - start| of the slot clip's range; 0 without a clip.
  float GetLength(uint32_t slot) const;
  // The slot's clip has this name and still plays.
  bool IsPlaying(const char* name, uint32_t slot) const;
  // `time` clamped to the clip's range: reached when the clip's time has passed it in the
  // direction of its speed. A slot without a clip has nothing to reach (true).
  bool IsTimeReached(uint32_t slot, float time) const;
  // 0 <= time <= the clip's length.
  bool IsValidTime(uint32_t slot, float time) const;
  void SetEasingType(int32_t easing, uint32_t slot);
  int32_t GetLoopCount(uint32_t slot) const;
  void SetAdditiveMode(int32_t mask, uint32_t slot);
  int32_t GetClipIndex(uint32_t slot) const;
  float GetSpeed(uint32_t slot) const;
  void SetSpeed(uint32_t slot, float speed);
  float GetTime(uint32_t slot) const;
  void SetTime(uint32_t slot, float time);
  // The slot's clip is in the play list and its time still runs.
  bool IsSlotPlaying(uint32_t slot) const;
  // Fades the slot clip's blend weight linearly to `weight` over `time` from where it stands (a
  // time of 0 or less sets it at once); a weight above 0 keeps a stopping clip from going.
  void FadeWeight(uint32_t slot, float weight, float time);
  // The slot clip's current blend weight; 0 without a clip.
  float GetWeight(uint32_t slot) const;

  // The slot, or null with "アニメスロット番号が不正(%d)" at error level.
  Slot* GetSlot(uint32_t slot);
  const Slot* GetSlot(uint32_t slot) const;
  vrx::ModelAnimation* GetAnimation() const;

  vrx::ModelInstance* modelInstance = nullptr;  // not owned
  uint32_t slotCount = 0;
  vrx::Array<Slot> slots;
};

inline constexpr char kMessageBadAnimationSlot[] = "アニメスロット番号が不正(%d)";
inline constexpr char kMessageMissingClip[] = "アニメクリップが見つかりません(%s)";

}  // namespace tenvo

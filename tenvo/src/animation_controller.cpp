/*
 * Plays clips in a number of slots set at construction. AddClip fills a clip list shared by the
 * slots, Play points a slot at one entry and rewinds it, and Update moves the time on until the
 * clip wraps or stops. Slots keep a clip's index, not its address, so the list may grow while
 * clips play.
 */
#include "animation_controller.h"

#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"

namespace tenvo {

AnimationController::AnimationController(uint32_t slotCount) { slots_.Resize(slotCount); }

uint32_t AnimationController::AddClip(const char* name, float length, bool loops) {
  Clip clip;
  clip.name = name != nullptr ? name : "";
  clip.length = length > 0.0f ? length : 0.0f;
  clip.loops = loops;
  clips_.PushBack(clip);
  return static_cast<uint32_t>(clips_.GetCount() - 1);
}

AnimationController::Slot* AnimationController::GetSlot(uint32_t slot) {
  if (slot >= slots_.GetCount()) {
    VRX_LOG(3, kMessageBadAnimationSlot, static_cast<int32_t>(slot));
    return nullptr;
  }
  return &slots_[slot];
}

const AnimationController::Slot* AnimationController::GetSlot(uint32_t slot) const {
  return const_cast<AnimationController*>(this)->GetSlot(slot);
}

// Takes null, so GetSlot's result can be passed straight in and a bad slot number reads as a slot
// without a clip.
const AnimationController::Clip* AnimationController::ClipOf(const Slot* slot) const {
  if (slot == nullptr || slot->clip < 0 || static_cast<uint64_t>(slot->clip) >= clips_.GetCount()) return nullptr;
  return &clips_[static_cast<uint64_t>(slot->clip)];
}

bool AnimationController::Play(const char* clip, float, uint32_t flags, uint32_t slot, bool logMissing) {
  Slot* target = GetSlot(slot);
  if (target == nullptr) return false;
  int32_t found = -1;
  for (uint64_t i = 0; i < clips_.GetCount(); ++i) {
    if (clip != nullptr && std::strcmp(clips_[i].name.CStr(), clip) == 0) {
      found = static_cast<int32_t>(i);
      break;
    }
  }
  if (found < 0) {
    if (logMissing) VRX_LOG(3, kMessageMissingClip, clip != nullptr ? clip : "");
    return false;
  }
  // A repeated request returns before the loop flags are read, so it can't change looping; a clip
  // that has stopped starts again.
  if (target->clip == found && target->playing != 0 && (flags & kPlayRestart) == 0) return true;
  target->clip = found;
  target->time = 0.0f;
  target->playing = 1;
  target->loopCount = 0;
  target->looping = ((flags & kPlayLoop) != 0 || ((flags & kPlayLoopFromModel) != 0 && clips_[found].loops)) ? 1 : 0;
  return true;
}

void AnimationController::Update(float dt) {
  for (Slot& slot : slots_) {
    const Clip* clip = ClipOf(&slot);
    if (clip == nullptr || slot.playing == 0) continue;
    slot.time += dt * slot.speed;
    // Both ends count as inside: a clip exactly at its length stays playing until a later step
    // passes it.
    if (slot.time >= 0.0f && slot.time <= clip->length) continue;
    // A looping clip of length 0 stops below instead, as fmod by 0 gives NaN.
    if (slot.looping != 0 && clip->length > 0.0f) {
      // fmod keeps the sign: with length 2, 4.5 becomes 0.5 and counts one loop, while -0.5 stays
      // and becomes 1.5 below.
      slot.time = std::fmod(slot.time, clip->length);
      if (slot.time < 0.0f) slot.time += clip->length;
      ++slot.loopCount;
      continue;
    }
    slot.time = slot.time < 0.0f ? 0.0f : clip->length;
    slot.playing = 0;
  }
}

float AnimationController::GetLength(uint32_t slot) const {
  const Clip* clip = ClipOf(GetSlot(slot));
  return clip != nullptr ? clip->length : 0.0f;
}

int32_t AnimationController::GetLoopCount(uint32_t slot) const {
  const Slot* s = GetSlot(slot);
  return s != nullptr ? s->loopCount : 0;
}

bool AnimationController::IsTimeReached(uint32_t slot, float time) const {
  const Slot* s = GetSlot(slot);
  if (ClipOf(s) == nullptr) return true;
  return s->speed >= 0.0f ? s->time >= time : s->time <= time;
}

bool AnimationController::IsValidTime(uint32_t slot, float time) const {
  const Clip* clip = ClipOf(GetSlot(slot));
  return clip != nullptr && time >= 0.0f && time <= clip->length;
}

bool AnimationController::IsPlaying(uint32_t slot) const {
  const Slot* s = GetSlot(slot);
  return ClipOf(s) != nullptr && s->playing != 0;
}

}  // namespace tenvo

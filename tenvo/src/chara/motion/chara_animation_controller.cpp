/*
 * Turns slot numbers into clips of the instance's animation set and steers those clips' blend
 * weights, times and flags. A slot stores just a clip index and its fade settings; the running
 * state lives in the clip. Play finds an index by name and hands it to PlayByIndex, which fades
 * out the clips of the same layer before it starts or revives the new one. Stopping leaves the
 * index in the slot, so queries still describe a clip that is fading out; DiscardClip is what
 * clears it. The queries share SlotClipOf and give a fixed answer when there is no clip.
 */
#include "chara/motion/chara_animation_controller.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_tween.h"

namespace tenvo {
namespace {

using AnimationClip = vrx::ModelAnimation::Clip;

// Starts the clip's weight toward `target` over `blend`, reaching it at once when `blend` is 0 or
// less; `easing` -1 keeps the clip's own.
void FadeClipWeight(AnimationClip* clip, float target, float blend, int32_t easing) {
  clip->weight.Start(target, blend, easing);
}

// A slot can still name a clip that has left the play list, so a valid index alone does not prove
// that the clip plays.
bool IsInPlayList(const vrx::ModelAnimation& animation, const AnimationClip* clip) {
  for (const AnimationClip* playing : animation.GetPlaying()) {
    if (playing == clip) return true;
  }
  return false;
}

// The loop flag the model information gives the clip: only for a clip of the model's own file.
bool ModelInfoLoops(const vrx::ModelInstance* instance, const AnimationClip* clip) {
  const vrx::Model* model = instance != nullptr ? instance->GetModel() : nullptr;
  // Comparing curve sets comes first because a clip from another file could share a name with one
  // of the model's own.
  if (model == nullptr || clip->curves == nullptr || clip->curves != model->GetCurveSet()) return false;
  for (const vrx::ModelInfo::AnimationInfo& entry : model->GetModelInfo().animations) {
    // The first entry of that name decides, by bit 0x2 of its flag; a clip without an entry does
    // not loop.
    if (std::strcmp(entry.name.CStr(), clip->name.CStr()) == 0) return (entry.flag & 2) != 0;
  }
  return false;
}

}  // namespace

float clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

AnimationController::AnimationController(vrx::ModelInstance* instance, uint32_t count)
    : modelInstance(instance), slotCount(count) {
  slots.Resize(count);
}

AnimationController::~AnimationController() = default;

vrx::ModelAnimation* AnimationController::GetAnimation() const {
  return modelInstance != nullptr ? modelInstance->GetAnimation() : nullptr;
}

AnimationController::Slot* AnimationController::GetSlot(uint32_t slot) {
  // Both limits are tested, so a slot array shorter than slotCount is never read past its end.
  if (slot >= slotCount || slot >= slots.GetCount()) {
    VRX_LOG(3, kMessageBadAnimationSlot, static_cast<int32_t>(slot));
    return nullptr;
  }
  return &slots[slot];
}

const AnimationController::Slot* AnimationController::GetSlot(uint32_t slot) const {
  // The cast only lets both versions share one check and log message; the other version changes
  // nothing.
  return const_cast<AnimationController*>(this)->GetSlot(slot);
}

bool AnimationController::Play(const char* name, float blend, uint32_t flags, uint32_t slot, bool logMissing) {
  // Tested before the name lookup, so a bad slot is logged as such even when `logMissing` is
  // false, and not as a missing clip.
  if (GetSlot(slot) == nullptr) return false;
  const vrx::ModelAnimation* animation = GetAnimation();
  const int32_t index = animation != nullptr && name != nullptr ? animation->FindClip(name) : -1;
  if (index < 0) {
    if (logMissing) VRX_LOG(3, kMessageMissingClip, name != nullptr ? name : "");
    return false;
  }
  return PlayByIndex(index, blend, flags, slot, logMissing);
}

bool AnimationController::PlayByIndex(int32_t index, float blend, uint32_t flags, uint32_t slot, bool) {
  Slot* target = GetSlot(slot);
  vrx::ModelAnimation* animation = GetAnimation();
  if (target == nullptr || index < 0 || animation == nullptr) return false;
  AnimationClip* clip = animation->GetClip(index);
  if (clip == nullptr) return false;

  bool loop = (flags & kPlayLoop) != 0;
  // For a clip of the model's own file the model information replaces kPlayLoop entirely, and may
  // turn looping off. For a clip from elsewhere kPlayLoop still counts.
  if ((flags & kPlayLoopFromModel) != 0 && modelInstance->GetModel() != nullptr &&
      clip->curves == modelInstance->GetModel()->GetCurveSet()) {
    loop = ModelInfoLoops(modelInstance, clip);
  }
  // The slot's clip and the other clips of its layer give way to the new one.
  if (AnimationClip* previous = animation->GetClip(target->clip)) {
    previous->stopping = true;
    FadeClipWeight(previous, 0.0f, blend, target->easing);
  }
  // One bit per slot: slot 0 gives 1, slot 2 gives 4. Slots from 31 up share layer 0, which keeps
  // the shift out of the sign bit.
  const auto layer = static_cast<int32_t>(slot < 31 ? 1u << slot : 0u);
  for (AnimationClip* other : animation->GetPlaying()) {
    if (other == clip || other->tag != layer) continue;
    other->stopping = true;
    // The slot's previous clip is normally in this list too, so with kPlayCutOthers its fade from
    // above is replaced by an immediate cut.
    FadeClipWeight(other, 0.0f, (flags & kPlayCutOthers) != 0 ? 0.0f : blend, target->easing);
  }

  // A clip still running is faded back up from its current weight and keeps its time, so replaying
  // it does not jump. `stopping` must be cleared here, since the steps above set it when the clip
  // is also the slot's previous one.
  if (IsInPlayList(*animation, clip) && clip->isPlaying) {
    FadeClipWeight(clip, 1.0f, blend, vrx::kKeepEasing);
    clip->stopping = false;
    clip->loop = loop;
    clip->tag = layer;  // it may have played in another slot
  } else {
    animation->Play(index, blend, loop, -1.0f, -1.0f, layer);
  }
  // Each start resets the speed, so a caller wanting another one has to call SetSpeed after
  // playing.
  clip->speed = 1.0f;
  // Set after both branches, so the slot's easing applies to a revived clip as well as to a newly
  // started one.
  if (target->easing != vrx::kKeepEasing) clip->weight.easing = static_cast<vrx::EasingType>(target->easing);
  clip->snapToFrames = (flags & kPlaySnap) != 0;
  if ((flags & kPlayRestart) != 0) clip->time = 0.0f;
  // A clip that does not loop holds its last frame in the animation set, so kPlayStopAtEnd needs
  // nothing further here.
  target->clip = index;
  target->weight = 1.0f;
  return true;
}

void AnimationController::Stop(float blend, uint32_t slot) {
  const Slot* target = GetSlot(slot);
  vrx::ModelAnimation* animation = GetAnimation();
  AnimationClip* clip = target != nullptr && animation != nullptr ? animation->GetClip(target->clip) : nullptr;
  if (clip == nullptr) return;
  clip->stopping = true;
  FadeClipWeight(clip, 0.0f, blend, target->easing);
}

void AnimationController::StopAll() {
  vrx::ModelAnimation* animation = GetAnimation();
  if (animation == nullptr) return;
  for (const Slot& slot : slots) {
    if (AnimationClip* clip = animation->GetClip(slot.clip)) {
      clip->stopping = true;
      FadeClipWeight(clip, 0.0f, 0.0f, vrx::kKeepEasing);
    }
  }
  // Runs from the end because removal shortens the list being walked. It also takes out stopping
  // clips that no slot names any more, such as those faded out by an earlier PlayByIndex.
  for (uint64_t i = animation->GetPlaying().GetCount(); i > 0; --i) {
    const AnimationClip* clip = animation->GetPlaying()[i - 1];
    if (clip->stopping) animation->RemoveFromPlaying(clip);
  }
}

void AnimationController::DiscardClip(int32_t index) {
  // Goes through all slots, as several can hold the same index. One left behind would later refer
  // to whatever the set keeps at that index.
  for (Slot& slot : slots) {
    if (slot.clip != index) continue;
    slot.clip = -1;
    slot.weight = 0.0f;
  }
}

namespace {

// The clip a slot plays, or null (a bad slot logged).
AnimationClip* SlotClipOf(const AnimationController& controller, uint32_t slot) {
  const AnimationController::Slot* record = controller.GetSlot(slot);
  const vrx::ModelAnimation* animation = controller.GetAnimation();
  return record != nullptr && animation != nullptr ? animation->GetClip(record->clip) : nullptr;
}

}  // namespace

float AnimationController::GetStartTime(uint32_t slot) const {
  const AnimationClip* clip = SlotClipOf(*this, slot);
  return clip != nullptr ? clip->playStart : 0.0f;
}

float AnimationController::GetEndTime(uint32_t slot) const {
  const AnimationClip* clip = SlotClipOf(*this, slot);
  return clip != nullptr ? clip->playEnd : 0.0f;
}

float AnimationController::GetLength(uint32_t slot) const {
  const AnimationClip* clip = SlotClipOf(*this, slot);
  return clip != nullptr ? clip->GetLength() : 0.0f;
}

bool AnimationController::IsPlaying(const char* name, uint32_t slot) const {
  const AnimationClip* clip = SlotClipOf(*this, slot);
  return clip != nullptr && name != nullptr && std::strcmp(clip->name.CStr(), name) == 0 && IsSlotPlaying(slot);
}

bool AnimationController::IsTimeReached(uint32_t slot, float time) const {
  // A bad slot has to be told apart from an empty one here: the first answers false, the second
  // true.
  if (GetSlot(slot) == nullptr) return false;
  const AnimationClip* clip = SlotClipOf(*this, slot);
  if (clip == nullptr) return true;
  const float t = clamp(time, 0.0f, clip->GetLength());
  // With a length of 2, a request for 5 becomes 2 and is reached at the clip's end. A speed of 0
  // is judged like reverse play.
  return clip->speed > 0.0f ? t <= clip->time : t >= clip->time;
}

bool AnimationController::IsValidTime(uint32_t slot, float time) const {
  const AnimationClip* clip = SlotClipOf(*this, slot);
  return clip != nullptr && time >= 0.0f && time <= clip->GetLength();
}

void AnimationController::SetEasingType(int32_t easing, uint32_t slot) {
  Slot* target = GetSlot(slot);
  if (target == nullptr) return;
  target->easing = easing;
  AnimationClip* clip = SlotClipOf(*this, slot);
  // Also changes a fade already under way. With kKeepEasing the running clip is left alone and
  // just the slot's setting for later fades changes.
  if (clip != nullptr && easing != vrx::kKeepEasing) clip->weight.easing = static_cast<vrx::EasingType>(easing);
}

int32_t AnimationController::GetLoopCount(uint32_t slot) const {
  const AnimationClip* clip = SlotClipOf(*this, slot);
  return clip != nullptr ? clip->loopCount : 0;
}

void AnimationController::SetAdditiveMode(int32_t mask, uint32_t slot) {
  const Slot* target = GetSlot(slot);
  vrx::ModelAnimation* animation = GetAnimation();
  if (target != nullptr && animation != nullptr) animation->SetAdditiveMode(target->clip, mask, slot);
}

int32_t AnimationController::GetClipIndex(uint32_t slot) const {
  const Slot* target = GetSlot(slot);
  return target != nullptr ? target->clip : -1;
}

float AnimationController::GetSpeed(uint32_t slot) const {
  const AnimationClip* clip = SlotClipOf(*this, slot);
  return clip != nullptr ? clip->speed : 0.0f;
}

void AnimationController::SetSpeed(uint32_t slot, float speed) {
  if (AnimationClip* clip = SlotClipOf(*this, slot)) clip->speed = speed;
}

float AnimationController::GetTime(uint32_t slot) const {
  const AnimationClip* clip = SlotClipOf(*this, slot);
  return clip != nullptr ? clip->time : 0.0f;
}

void AnimationController::SetTime(uint32_t slot, float time) {
  // Stores the time as given, without clamping; IsValidTime tells whether it lies in the clip's
  // range.
  if (AnimationClip* clip = SlotClipOf(*this, slot)) clip->time = time;
}

void AnimationController::FadeWeight(uint32_t slot, float weight, float time) {
  AnimationClip* clip = SlotClipOf(*this, slot);
  if (clip == nullptr) return;
  clip->weight.target = weight;
  // Must come before `start` is copied from `current`, so that an immediate change leaves start,
  // current and target equal. Otherwise a clip at 0.4 asked for 1 over 0.5 starts at 0.4 and
  // climbs evenly.
  if (time <= 0.0f) clip->weight.current = weight;
  clip->weight.start = clip->weight.current;
  clip->weight.duration = time;
  clip->weight.elapsed = 0.0f;
  clip->weight.easing = vrx::kEasingLinear;
  // Cancels a pending stop, which would otherwise still end the clip while its weight rises.
  // Fading to 0 does not itself mark the clip as stopping.
  if (weight > 0.0f) {
    clip->stopping = false;
    clip->releaseWhenFaded = false;
  }
}

float AnimationController::GetWeight(uint32_t slot) const {
  const AnimationClip* clip = SlotClipOf(*this, slot);
  // Reads the clip's live weight, not the slot's own `weight` field, which does not follow fades.
  return clip != nullptr ? clip->weight.current : 0.0f;
}

bool AnimationController::IsSlotPlaying(uint32_t slot) const {
  const AnimationClip* clip = SlotClipOf(*this, slot);
  const vrx::ModelAnimation* animation = GetAnimation();
  // A clip can only come from an existing animation set, so the null test on `clip` covers
  // `animation` too. A clip that is fading out still counts as playing while both conditions hold.
  return clip != nullptr && clip->isPlaying && IsInPlayList(*animation, clip);
}

}  // namespace tenvo

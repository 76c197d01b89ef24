// Sounds and effects timed by a chara's animation: events listed at frames of a clip fire once
// each time the clip passes them (also across a loop), and play the footstep of the ground the
// chara stands on, chosen by the ground's collision material and the event's footstep set.
#include <cmath>

#include "chara/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/dag_node.h"
#include "core/graphics/model_instance.h"
#include "datatable/datatable_manager.h"
#include "datatable/datatable_scene.h"
#include "effect_controller.h"
#include "sound/sound_manager.h"

namespace tenvo::chara {
namespace {

constexpr float kEventFramesPerSecond = 30.0f;
// Two listed times closer than this count as the same moment when AddAnimationEvent looks for
// duplicates.
constexpr float kSameEventTime = 1.1920929e-7f;
// The effect slot footstep effects play in.
constexpr int32_t kFootstepEffectKey = -2;
constexpr float kPartyFootstepVolume = -6.0f;

const datatable::CollisionInfoTable* FootstepTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetCollisionInfoTable() : nullptr;
}

}  // namespace

// An unwrapped step forward covers last up to but not including t, so an event on the border of
// two updates fires in just one: going from 0.4 to 0.5, time 0.4 is due now and 0.5 in the next
// step. Backwards the open end changes sides, t itself being left out. Speed 0 takes the backward
// branch, where t equal to last leaves an empty range and nothing is due.
bool Actor::IsAnimationEventDue(float time, float last, float t, float speed, float length) {
  if (speed > 0.0f) {
    // Forward play with t behind last means the clip looped, so the range is split in two: with
    // last 0.95 and t 0.03, events at 0.97 and at 0.01 are both due.
    if (t < last) return last < time || time < t;  // wrapped past the end
    return last <= time && time < t;
  }
  if (t > last) return time < last || (t < time && time <= length);  // wrapped past the start
  return t < time && time <= last;
}

bool Actor::AddAnimationEvent(float frame, uint32_t slot, const char* nodeName, int32_t footstepSet, uint32_t flags) {
  if (animationController == nullptr || slot >= animationController->slotCount) return false;
  AnimationEvent event;
  // Frames are converted at a fixed rate, whatever the clip: frame 15 is stored as 0.5 and
  // compared directly with the controller's time.
  event.time = frame / kEventFramesPerSecond;
  event.slot = slot;
  event.clip = animationController->GetClipIndex(slot);
  // Starting from the slot's present time keeps an event the clip has already passed from firing
  // at once; it waits until the clip comes round again.
  event.lastTime = animationController->GetTime(slot);
  event.footstepSet = footstepSet != 0 ? footstepSet : footstepSetId;
  event.flags = flags;
  if (modelInstance != nullptr) {
    vrx::DAGNode* root = modelInstance->GetRoot();
    event.node = root != nullptr && nodeName != nullptr ? root->Find(nodeName) : nullptr;
    if (event.node == nullptr) event.node = root;
  }
  // Flags take no part in the comparison, so listing the same step again with other flags is
  // refused and the first listing's flags stay.
  for (const AnimationEvent& listed : animationEvents) {
    if (listed.slot == event.slot && listed.clip == event.clip && listed.node == event.node &&
        listed.footstepSet == event.footstepSet && std::fabs(listed.time - event.time) <= kSameEventTime) {
      return false;
    }
  }
  const uint64_t before = animationEvents.GetCount();
  return animationEvents.PushBack(event) > before;
}

void Actor::UpdateAnimationEvents(float) {
  if (kind == kCharaKindSubChara || animationController == nullptr) return;
  for (AnimationEvent* event = animationEvents.begin(); event != animationEvents.end();) {
    // An event belongs to the clip it was listed on; another clip in the slot ends it.
    if (animationController->GetClipIndex(event->slot) != event->clip) {
      // Erase hands back the entry to go on with, so this path skips the increment at the loop's
      // end; advancing here as well would pass over an event.
      event = animationEvents.Erase(event);
      continue;
    }
    const float t = animationController->GetTime(event->slot);
    const bool due = IsAnimationEventDue(event->time, event->lastTime, t, animationController->GetSpeed(event->slot),
                                         animationController->GetLength(event->slot));
    event->lastTime = t;
    if (due) PlayAnimationEvent(*event);
    ++event;
  }
}

const datatable::CollisionFootStepEntry* Actor::FindFootstepEntry(int32_t footstepSet) const {
  const vrx::Collider* ground = groundHit.groundCollider;
  const datatable::CollisionInfoTable* table = FootstepTable();
  if (ground == nullptr || table == nullptr) return nullptr;
  // Later sources overwrite earlier ones: collider attribute, then contact bits for the player and
  // party, then water, then the override. A party member on attribute 5 with the 140 bit, standing
  // in water of attribute 20, gets 20; an override of 7 would make it 7.
  int32_t material = static_cast<int32_t>(ground->attribute);
  if (kind == kCharaKindPlayer || kind == kCharaKindPartyMember) {
    if ((interactionSphere.contactBits & InteractionSphere::kContactMaterial140) != 0) {
      material = 140;
    } else if ((interactionSphere.contactBits & InteractionSphere::kContactMaterial130) != 0) {
      material = 130;
    }
  }
  if (groundHit.inWater && groundHit.waterCollider != nullptr) {
    material = static_cast<int32_t>(groundHit.waterCollider->attribute);
  }
  if (groundHit.materialOverride != -1) material = groundHit.materialOverride;
  const datatable::CollisionFootStepInfo* row = table->FindFootStep(material, footstepSet);
  return row != nullptr ? &row->entries[0] : nullptr;
}

void Actor::PlayAnimationEvent(const AnimationEvent& event) {
  if (!groundHit.onGround || groundHit.groundCollider == nullptr) return;
  // 1.
  const datatable::CollisionFootStepEntry* entry = FindFootstepEntry(event.footstepSet);
  if (entry == nullptr) return;
  vmath::Vector3 where = transform_.position;
  if (event.node != nullptr) where = event.node->transform.worldMatrix.GetTranslation();
  // 2.
  const bool seen = nearFade * distanceFade * colorLayers.alphaTween.current > 0.0f && !culled;
  if (kind == kCharaKindPartyMember && !seen) return;
  if (entry->soundCount > 0) {
    // Being inaudible mutes only the sound; the effect below is still tried.
    bool audible = true;
    if (kind == kCharaKindNpc) {
      const vrx::Actor* groundActor = groundHit.groundActor;
      if (groundActor != nullptr && (groundActor->GetFlags() & vrx::kActorDraw) == 0) audible = false;
      if ((event.flags & AnimationEvent::kFlagAlways) == 0 && occluded) audible = false;
    }
    // The counter walks through the entry's sounds in turn: with 3 sounds and a count of 7 it
    // picks index 1. It moves on only when a sound is requested, so muted steps do not use up a
    // turn.
    const int32_t soundId = datatable::CollisionInfoTable::GetSoundId(
        *entry, footstepCounter % static_cast<uint32_t>(entry->soundCount));
    const sound::Manager* sounds = sound::Manager::GetInstance();
    if (audible && soundId != 0 && sounds != nullptr) {
      const float volume = kind == kCharaKindPartyMember ? kPartyFootstepVolume : 0.0f;
      sounds->PlaySE(soundId, volume, 0.0f, 0.0f, 1.0f, -1, 0, static_cast<int32_t>(chrId));
      ++footstepCounter;
    }
  }
  // 3.
  if (entry->effectId != 0 && (event.flags & AnimationEvent::kFlagNoEffect) == 0 && effectController != nullptr) {
    if (effectController->Play(static_cast<uint32_t>(entry->effectId), kFootstepEffectKey, nullptr, 0, 0.0f, 0,
                               this) == EffectController::kPlayed) {
      effectController->SetTransform(kFootstepEffectKey, where, vmath::Quat::Identity(),
                                     vmath::Vector3(1.0f, 1.0f, 1.0f), nullptr, this, 0, false);
    }
  }
}

}  // namespace tenvo::chara

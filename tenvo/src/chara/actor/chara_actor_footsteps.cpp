// Sounds and effects timed by a chara's animation: ripples around a chara in water, and events listed at frames of a clip fire once
// each time the clip passes them (also across a loop), and play the footstep of the ground the
// chara stands on, chosen by the ground's collision material and the event's footstep set.
#include <algorithm>
#include <cmath>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_scene.h"
#include "datatable/world/datatable_sound.h"
#include "chara/model/chara_effect_controller.h"
#include "sound/sound_manager.h"

namespace tenvo::chara {
namespace {

constexpr float kEventFramesPerSecond = 30.0f;
constexpr float kSameEventTime = 1.1920929e-7f;
// The effect slot footstep effects play in.
constexpr int32_t kFootstepEffectKey = -2;
constexpr float kPartyFootstepVolume = -6.0f;
// Ground colliders with this flag have a second footstep entry.
constexpr uint32_t kColliderSecondFootstep = vrx::Collider::kFlagNoPush;
// What hides a culled NPC's footsteps from the camera.
constexpr uint32_t kFootstepOcclusionMask = 72;

constexpr uint32_t kRippleEffect = 217;
constexpr float kRippleFullSpeed = 6.0f;
constexpr float kRippleSpeedShare = 0.85f;
constexpr float kRippleMonsterRange = 30.0f;
constexpr float kRippleSpread = 0.1f;

// A draw of the field's random generator in [-spread, spread); 0 without the field.
float RandomOffset(float spread) {
  const FieldLink& field = GetFieldLink();
  if (field.drawRandom == nullptr) return 0.0f;
  const double unit = static_cast<double>(field.drawRandom()) / 4294967296.0;
  return static_cast<float>((unit * 2.0 - 1.0) * spread);
}

const datatable::CollisionInfoTable* FootstepTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetCollisionInfoTable() : nullptr;
}

// The distance a sound effect is heard within; 0 when its row gives none.
float AudibleRange(int32_t soundId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SETable* table = tables != nullptr ? tables->GetSETable() : nullptr;
  const datatable::SETableData* row = table != nullptr ? table->Find(static_cast<uint32_t>(soundId)) : nullptr;
  return row != nullptr ? row->farDistance : 0.0f;
}

}  // namespace

bool Actor::IsAnimationEventDue(float time, float last, float t, float speed, float length) {
  if (speed > 0.0f) {
    if (t < last) return last < time || time < t;  // wrapped past the end
    return last <= time && time < t;
  }
  if (t > last) return time < last || (t < time && time <= length);  // wrapped past the start
  return t < time && time <= last;
}

bool Actor::AddAnimationEvent(float frame, uint32_t slot, const char* nodeName, int32_t footstepSet, uint32_t flags) {
  // A bad slot is logged by the controller; no event is kept for it.
  if (animationController == nullptr || animationController->GetSlot(slot) == nullptr) return false;
  AnimationEvent event;
  event.time = frame / kEventFramesPerSecond;
  event.slot = slot;
  event.clip = animationController->GetClipIndex(slot);
  event.lastTime = animationController->GetTime(slot);
  event.footstepSet = footstepSet != 0 ? footstepSet : footstepSetId;
  event.flags = flags;
  if (modelInstance != nullptr) {
    vrx::DAGNode* root = modelInstance->GetRoot();
    event.node = root != nullptr && nodeName != nullptr ? root->Find(nodeName) : nullptr;
    if (event.node == nullptr) event.node = root;
  }
  for (const AnimationEvent& listed : animationEvents) {
    if (listed.slot == event.slot && listed.clip == event.clip && listed.node == event.node &&
        listed.footstepSet == event.footstepSet && std::fabs(listed.time - event.time) <= kSameEventTime) {
      return false;
    }
  }
  const uint64_t before = animationEvents.GetCount();
  return animationEvents.PushBack(event) > before;
}

void Actor::UpdateAnimationEvents(float s) {
  if (kind == kCharaKindSubChara) return;
  // 1. Ripples around a chara in water, closer together the faster it moves.
  rippleTimer += kind == kCharaKindMonster ? s * 0.5f : s;
  const float speed = s > 0.0f ? frameMoveLengthXZ / s : 0.0f;
  const float c = std::min(speed / kRippleFullSpeed, 1.0f);
  if (rippleTimer > 1.0f - kRippleSpeedShare * c) {
    rippleTimer = 0.0f;
    if (groundHit.inWater && (kind != kCharaKindMonster || IsSeenNear(kRippleMonsterRange))) PlayRipple(c);
  }
  if (animationController == nullptr) return;
  // 2.
  for (AnimationEvent* event = animationEvents.begin(); event != animationEvents.end();) {
    // An event belongs to the clip it was listed on; another clip in the slot ends it.
    if (animationController->GetClipIndex(event->slot) != event->clip) {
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

bool Actor::IsSeenNear(float range) const {
  if (culled || nearFade * distanceFade * colorLayers.alphaTween.current <= 0.0f) return false;
  const camera::Manager* cameras = camera::Manager::GetInstance();
  return cameras == nullptr || vmath::Length(transform_.position - cameras->camera.eye) <= range;
}

void Actor::PlayRipple(float c) {
  const FieldLink& field = GetFieldLink();
  EffectController* effects = field.fieldEffects != nullptr ? field.fieldEffects() : nullptr;
  if (effects == nullptr) return;
  const int32_t key = effects->PlayAuto(kRippleEffect, nullptr, 0, 0.0f);
  if (key < 0) return;
  const float dx = RandomOffset(kRippleSpread);
  const float dz = RandomOffset(kRippleSpread);
  const float size = 2.0f * c + 2.0f;
  effects->SetTransform(key, groundHit.waterPosition + vmath::Vector3(dx, 0.0f, dz), vmath::Quat::Identity(),
                        vmath::Vector3(size, 1.0f, size), nullptr, nullptr, 0, false);
  effects->SetSpeed(key, 0.5f * c + 0.5f, true);
}

const datatable::CollisionFootStepEntry* Actor::FindFootstepEntry(int32_t footstepSet) const {
  const vrx::Collider* ground = groundHit.groundCollider;
  const datatable::CollisionInfoTable* table = FootstepTable();
  if (ground == nullptr || table == nullptr) return nullptr;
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
  if (row == nullptr) return nullptr;
  // Grounds flagged for it sound otherwise while the environment says so (wet in the rain).
  const FieldLink& field = GetFieldLink();
  const bool second = (ground->flags & kColliderSecondFootstep) != 0 && field.secondFootsteps != nullptr &&
                      field.secondFootsteps();
  return &row->entries[second ? 1 : 0];
}

bool Actor::IsFootstepHeard(const AnimationEvent& event, int32_t soundId, const vmath::Vector3& where) const {
  if (kind != kCharaKindNpc) return true;
  const vrx::Actor* groundActor = groundHit.groundActor;
  if (groundActor != nullptr && (groundActor->GetFlags() & vrx::kActorDraw) == 0) return false;
  if ((event.flags & AnimationEvent::kFlagAlways) != 0) return true;
  const float range = AudibleRange(soundId);
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (range > 0.0f && cameras != nullptr && vmath::Length(where - cameras->camera.eye) > range) return false;
  // A culled chara has no occlusion query going: a line from the camera stands in for it.
  return culled ? !IsOccluded(kFootstepOcclusionMask, false) : !occluded;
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
    const int32_t soundId = datatable::CollisionInfoTable::GetSoundId(
        *entry, footstepCounter % static_cast<uint32_t>(entry->soundCount));
    sound::Manager* sounds = sound::Manager::GetInstance();
    vmath::Vector3 at = where;
    if (groundHit.inWater) at.y = groundHit.waterPosition.y;
    if (soundId != 0 && sounds != nullptr && IsFootstepHeard(event, soundId, at)) {
      const float volume = kind == kCharaKindPartyMember ? kPartyFootstepVolume : 0.0f;
      sounds->PlaySE3D(soundId, at, 0.0f, volume, 0.0f, 0.0f, 1.0f, -1, 0, static_cast<int32_t>(chrId));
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

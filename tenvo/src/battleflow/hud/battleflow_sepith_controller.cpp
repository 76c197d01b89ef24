/*
 * Launches, moves and frees the sepith crystals with a small physics step of its own, each crystal
 * drawn by one effect of the field's effect controller. Update turns the HUD's requests into
 * SpawnSepith and SpawnOne calls, which claim a pool entry, an effect slot and five draws. A
 * crystal then goes from flying to fading to free, and Step moves and places it in both of the
 * first two states. A pool entry is free while its effectSlot is -1, and active_ lists the taken
 * ones in spawn order. Stored controller and scene pointers are compared with the field's current
 * ones before they are used.
 */
#include "battleflow/hud/battleflow_sepith_controller.h"

#include <cmath>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene.h"
#include "core/vfx/vfx_instance.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "sound/sound_manager.h"

namespace tenvo::battle {
namespace {

constexpr float kRadiansPerDegree = 0.017453292519943295f;
// The launch's draws: 0-359 degrees of heading, 1-2 units per second across, 2-4 upwards, and
// the spin's x within +-1000 and y within +-360 degrees per second per unit of speed.
constexpr uint32_t kHeadingDivisor = 11963697;
// A 32-bit draw over 2^32 lies from 0 up to 1, and over 2^31 from 0 up to 2. SpawnOne adds 1 and 2
// to these to get the two speed ranges.
constexpr double kTwoTo32 = 4294967296.0;
constexpr double kTwoTo31 = 2147483648.0;
// A draw of 0 gives -1000 and the largest draw just under 2000 - 1000 = 1000. The y pair works
// alike with 720 - 360.
constexpr double kSpinXDivisor = 2147483.75;
constexpr double kSpinYDivisor = 5965232.5;
constexpr double kSpinXRange = 1000.0;
constexpr double kSpinYRange = 360.0;
// Speeds below these are taken as none after a bounce.
constexpr float kRestX = 0.1f;
constexpr float kRestY = 0.15f;
constexpr float kRestZ = 0.1f;
constexpr float kVerticalReach = 0.5f;
// SetTransform's flags: the rotation and scale as given, with no node.
constexpr uint32_t kTransformFlags = 3;

// The crystal colours of the sepith kinds, 0-255 per channel.
constexpr uint8_t kKindColors[8][3] = {{255, 176, 0},  {90, 220, 255}, {255, 90, 38},   {40, 255, 57},
                                       {70, 70, 150},  {185, 178, 26}, {128, 128, 128}, {1, 1, 1}};

EffectController* FieldEffects() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->effects : nullptr;
}

vrx::Scene* FieldScene() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->GetScene() : nullptr;
}

// Without a battle manager the draws are 0, which still gives a valid launch: heading 0, 1 unit
// per second across and 2 upwards.
uint32_t DrawLaunch() {
  Manager* battles = Manager::GetInstance();
  return battles != nullptr ? battles->Draw() : 0u;
}

// The record playing under `key`, with or without an effect instance.
const EffectController::Instance* FindRecord(const EffectController& effects, int32_t key) {
  for (const EffectController::Instance* instance : effects.instances) {
    if (instance->key == key) return instance;
  }
  return nullptr;
}

// The blocked flag mutes the messages about missing slots; the callers' results stay the same.
bool Quiet(const EffectController& effects) { return (effects.flags & EffectController::kFlagBlocked) != 0; }

float Snap(float value, float least) { return std::fabs(value) < least ? 0.0f : value; }

}  // namespace

// Kind 0, stored as 255, 176, 0, comes out as about 1.0, 0.69, 0.0. The range check also keeps
// kinds of 8 and above from reading past the table.
vmath::Vector3 SepithController::KindColor(uint8_t kind) {
  if (kind >= 8) return vmath::Vector3(1.0f, 1.0f, 1.0f);
  const uint8_t* rgb = kKindColors[kind];
  return vmath::Vector3(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
}

void SepithController::SpawnSepith(const chara::Actor* source, uint8_t kind, int32_t count, bool playSound) {
  const vrx::Collider* body = source != nullptr ? source->GetMainCollider() : nullptr;
  if (body == nullptr) return;
  const vmath::Vector3 centre = (body->bounds.min + body->bounds.max) * 0.5f;
  // The first half, rounded up, are the large crystals.
  const int32_t large = (count + 1) / 2;
  // A count of 5 gives large = 3, so crystals 0 to 2 are large and 3 and 4 small. A count of 0 or
  // less spawns nothing.
  for (int32_t i = 0; i < count; ++i) {
    const float scale = count <= 1 || i < large ? kLargeScale : kSmallScale;
    SpawnOne(centre, source->chrId, kind, scale, playSound);
  }
}

void SepithController::SpawnOne(const vmath::Vector3& position, uint32_t ownerId, uint8_t kind, float scale,
                                bool playSound) {
  EffectController* effects = FieldEffects();
  if (effects == nullptr || activeCount_ >= kMaxCrystals) return;
  // kMaxCrystals stands for "none found" here, and the loop ends at the first free entry.
  uint32_t index = kMaxCrystals;
  for (uint32_t i = 0; i < kMaxCrystals && index == kMaxCrystals; ++i) {
    if (pool_[i].effectSlot == -1) index = i;
  }
  if (index == kMaxCrystals) return;
  Crystal& crystal = pool_[index];
  // PlayAuto logs when every automatic key is taken.
  const int32_t slot = effects->PlayAuto(kCrystalEffect, nullptr, 0, 0.0f);
  // On failure the entry's effectSlot is still -1, so it stays free, and no draws have been spent.
  if (!SetupEffect(crystal, FieldScene(), slot, effects, kind, scale)) return;
  crystal.kind = kind;
  crystal.ownerId = ownerId;

  // The draws sit in statements of their own so that their order is fixed; inside one call's
  // arguments C++ would leave the order open.
  const uint32_t u1 = DrawLaunch();
  const uint32_t u2 = DrawLaunch();
  const uint32_t u3 = DrawLaunch();
  const uint32_t u4 = DrawLaunch();
  const uint32_t u5 = DrawLaunch();
  // This is an integer division, so the heading falls on whole degrees before it is turned into
  // radians.
  const float heading = static_cast<float>(u1 / kHeadingDivisor) * kRadiansPerDegree;
  const float across = static_cast<float>(u2 / kTwoTo32 + 1.0);
  const float upwards = static_cast<float>(u3 / kTwoTo31 + 2.0);
  crystal.velocity = vmath::Vector3(std::cos(heading) * across, upwards, std::sin(heading) * across);
  crystal.position = position;
  crystal.previousPosition = position;
  crystal.rotation = vmath::Vector3(0.0f);
  crystal.lifetime = kLifetime;
  crystal.spin = vmath::Vector3(static_cast<float>(u4 / kSpinXDivisor - kSpinXRange) * kRadiansPerDegree,
                                static_cast<float>(u5 / kSpinYDivisor - kSpinYRange) * kRadiansPerDegree, 0.0f);
  crystal.bouncePending = false;
  crystal.age = 0.0f;
  crystal.playSound = playSound;
  crystal.state = kStateFlying;
  // A step of zero seconds moves nothing and casts no rays, but it gives the effect its position,
  // rotation and scale at once instead of at the next update.
  Step(crystal, 0.0f);
  active_[activeCount_++] = static_cast<uint16_t>(index);
}

bool SepithController::SetupEffect(Crystal& crystal, vrx::Scene* scene, int32_t slot, EffectController* effects,
                                   uint8_t kind, float scale) {
  crystal.effects = effects;
  // FindRecord also accepts a record that has no effect instance yet. Such a crystal is kept, and
  // only its tint is skipped.
  const EffectController::Instance* record = slot != -1 ? FindRecord(*effects, slot) : nullptr;
  if (record == nullptr) {
    if (!Quiet(*effects)) VRX_LOG(3, kMessageNoEffectSlot, "GetTransform", slot);
    crystal.effects = nullptr;
    return false;
  }
  crystal.scale = scale;
  crystal.scene = scene;
  crystal.effectSlot = slot;
  if (record->effect != nullptr) {
    record->effect->SetColor(KindColor(kind), 0.0f, 0);
  } else if (!Quiet(*effects)) {
    VRX_LOG(3, kMessageNoEffectSlot, "SetColor", slot);
  }
  return true;
}

bool SepithController::IsEffectAlive(const Crystal& crystal) {
  // A controller that was replaced (the field's language reload) took its instances with it.
  if (crystal.effectSlot == -1 || crystal.effects == nullptr || crystal.effects != FieldEffects()) return false;
  const EffectController::Instance* record = crystal.effects->FindInstance(crystal.effectSlot);
  if (record == nullptr) {
    if (!Quiet(*crystal.effects)) VRX_LOG(3, kMessageNoEffectSlot, "GetTransform", crystal.effectSlot);
    return false;
  }
  return record->effect->HasContent();
}

// Leaves active_ alone: Update drops the freed index when it compacts the list, and ReleaseAll
// resets the count. A second call on the same crystal finds slot -1 and stops nothing.
void SepithController::Release(Crystal& crystal) {
  if (crystal.effectSlot != -1 && crystal.effects != nullptr && crystal.effects == FieldEffects()) {
    if (EffectController::Instance* record = crystal.effects->FindInstance(crystal.effectSlot)) record->effect->Stop(1);
  }
  crystal.effectSlot = -1;
  crystal.age = 0.0f;
  crystal.state = kStateIdle;
}

void SepithController::UpdateFlying(Crystal& crystal, float dt) {
  if (!IsEffectAlive(crystal)) {
    Release(crystal);
    return;
  }
  Step(crystal, dt);
  // Update adds dt after this test, so the age seen here leaves out the current frame. With steps
  // of 0.5 s the sixth update sees 2.5 and starts the fade, as 2.0 is not yet above 2.0.
  if (crystal.age > crystal.lifetime) {
    crystal.effects->SetAlpha(crystal.effectSlot, 1.0f);
    crystal.effects->FadeAlpha(crystal.effectSlot, 0.0f, kFadeTime);
    crystal.state = kStateFading;
  }
}

void SepithController::UpdateFading(Crystal& crystal, float dt) {
  if (!IsEffectAlive(crystal)) {
    Release(crystal);
    return;
  }
  Step(crystal, dt);
  // Step comes first, so a crystal keeps falling and bouncing while it fades.
  if (crystal.effects->GetAlpha(crystal.effectSlot) < kGoneAlpha) Release(crystal);
}

void SepithController::Step(Crystal& crystal, float dt) {
  if (!IsEffectAlive(crystal)) return;
  // The velocity changes before the position, so the motion tested for collision is the same one
  // the crystal has just made.
  crystal.velocity.y -= kGravity * dt;
  crystal.previousPosition = crystal.position;
  crystal.position += crystal.velocity * dt;
  TestCollision(crystal, crystal.velocity * dt);
  if (crystal.bouncePending) {
    crystal.bouncePending = false;
    crystal.position = crystal.contactPosition;
    const vmath::Vector3 n = crystal.contactNormal;
    // Mirrors the velocity at the surface and halves it. For v = (2, -4, 0) and n = (0, 1, 0) the
    // dot is -4, the mirrored velocity (2, 4, 0) and the result (1, 2, 0).
    vmath::Vector3 v = (crystal.velocity - n * (2.0f * vmath::Dot(crystal.velocity, n))) * kBounceDamping;
    v = vmath::Vector3(Snap(v.x, kRestX), Snap(v.y, kRestY), Snap(v.z, kRestZ));
    crystal.velocity = v;
    // The squared length is compared, so only bounces that leave with more than 1 unit per second
    // are heard.
    if (vmath::Dot(v, v) > 1.0f && crystal.playSound) {
      if (sound::Manager* sounds = sound::Manager::GetInstance()) {
        sounds->PlaySE3D(kBounceSound, crystal.contactPosition, kBounceSoundDistance, 0.0f, 0.0f, 0.0f, 1.0f, -1, 0, -1);
      }
    }
  }
  const float speed = vmath::Length(crystal.velocity);
  // The spin is scaled by the speed, so a crystal that has come to rest stops turning too.
  crystal.rotation += crystal.spin * (dt * speed);
  const float s = crystal.scale;
  crystal.effects->SetTransform(crystal.effectSlot, crystal.position, vrx::MakeQuaternionFromEuler(crystal.rotation, 0),
                                vmath::Vector3(s, s, s), nullptr, nullptr, kTransformFlags, true);
}

void SepithController::TestCollision(Crystal& crystal, const vmath::Vector3& motion) {
  const float length = vmath::Length(motion);
  // A zero motion has no direction to divide by below, and a scene the field has since replaced
  // must not be cast into.
  if (!(length > 0.0f) || crystal.scene == nullptr || crystal.scene != FieldScene()) return;
  const vmath::Vector3 offset(0.0f, kGroundOffset, 0.0f);
  const vmath::Vector3 from = crystal.previousPosition - offset;
  vrx::SceneRayCastCallbackGeneral along(from);
  crystal.scene->RayCast(vrx::collision::Ray(from, crystal.position - offset, kGroundMask, kGroundCategories), along);
  // Counts a hit only when the motion goes against the surface, so a crystal already leaving it
  // does not bounce again.
  if (along.hit && vmath::Dot(along.result.normal, motion / length) < 0.0f) {
    crystal.contactPosition = along.result.position + offset;
    crystal.contactNormal = along.result.normal;
    crystal.bouncePending = true;
  }
  const vmath::Vector3 reach(0.0f, kVerticalReach, 0.0f);
  const vmath::Vector3 top = crystal.position + reach;
  vrx::SceneRayCastCallbackGeneral down(top);
  crystal.scene->RayCast(vrx::collision::Ray(top, crystal.position - reach, kGroundMask, kGroundCategories), down);
  // Catches a crystal that sank into the ground. With its centre at y 0.05 over ground at 0, 0 is
  // above 0.05 - 0.09 = -0.04, so the contact is put at 0.09, in place of one found by the first
  // ray.
  if (down.hit && down.result.position.y > crystal.position.y - kGroundOffset) {
    crystal.contactPosition = down.result.position + offset;
    crystal.bouncePending = true;
  }
}

void SepithController::Update(float dt, Hud* hud) {
  if (hud != nullptr) {
    for (uint32_t i = 0; i < hud->sepithSpawns.GetCount(); ++i) {
      const Hud::SepithSpawn& spawn = hud->sepithSpawns[i];
      SpawnSepith(spawn.actor, static_cast<uint8_t>(spawn.kind), spawn.count, spawn.flag);
    }
    hud->sepithSpawns.Clear();
  }
  // Compacts active_ in place: kept never passes i, so no index is overwritten before it is read,
  // and the spawn order holds.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < activeCount_; ++i) {
    Crystal& crystal = pool_[active_[i]];
    if (crystal.state == kStateFlying) {
      UpdateFlying(crystal, dt);
    } else if (crystal.state == kStateFading) {
      UpdateFading(crystal, dt);
    }
    crystal.age += dt;
    // A crystal that let go of its slot is free from now on.
    if (crystal.effectSlot == -1) {
      // Release had set the age to 0, but the dt above was added after it.
      crystal.age = 0.0f;
      continue;
    }
    active_[kept++] = active_[i];
  }
  activeCount_ = kept;
}

void SepithController::ReleaseAll() {
  for (uint32_t i = 0; i < activeCount_; ++i) Release(pool_[active_[i]]);
  activeCount_ = 0;
}

void SepithController::MoveOwnedBy(uint32_t ownerId, const vmath::Vector3& delta) {
  for (uint32_t i = 0; i < activeCount_; ++i) {
    Crystal& crystal = pool_[active_[i]];
    if (crystal.effectSlot == -1 || crystal.ownerId != ownerId) continue;
    // Step copies position into previousPosition before it casts, so the jump itself is never
    // tested against the ground. The effect follows at the next Step.
    crystal.position += delta;
    crystal.previousPosition += delta;
  }
}

}  // namespace tenvo::battle

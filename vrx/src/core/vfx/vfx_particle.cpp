#include "core/vfx/vfx_particle.h"

#include <algorithm>
#include <cmath>

#include "core/collision/collision_collider.h"
#include "core/graphics/light.h"
#include "core/graphics/model_instance.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_animation.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_render_types.h"
#include "core/vfx/vfx_trail_work.h"
#include "core/vrx_math.h"

namespace vrx::vfx {
namespace {

// Units per second squared of a gravity factor of 1.
constexpr float kGravity = 9.8f;
// Directions this close to each other turn linearly: the slerp divides by the sine between them.
constexpr float kLinearTurnCosine = 0.999f;

// `from` turned towards `to` by the fraction t (not held to [0, 1]) and normalised; `from` itself
// when the turn has no length.
vmath::Vector3 TurnTowards(const vmath::Vector3& from, const vmath::Vector3& to, float t) {
  const float cosine = vmath::Dot(from, to);
  vmath::Vector3 turned;
  if (std::fabs(cosine) >= kLinearTurnCosine) {
    turned = from * (1.0f - t) + to * t;
  } else {
    const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    const float sine = std::sin(angle);
    turned = from * (std::sin((1.0f - t) * angle) / sine) + to * (std::sin(t * angle) / sine);
  }
  const float length = vmath::Length(turned);
  return length > 0.0f && std::isfinite(length) ? turned / length : from;
}

// The shortest turn of +Z onto the unit vector d; a half turn about Y for d at or next to -Z,
// where the shortest turn has no axis.
vmath::Quat TurnFromZ(const vmath::Vector3& d) {
  const float cosine = d.z;
  if (cosine <= -1.0f + 1e-6f) return vmath::Quat::RotationY(3.14159265358979f);
  return vmath::Normalize(vmath::Quat(vmath::Vector3(-d.y, d.x, 0.0f), 1.0f + cosine));
}

}  // namespace

void Particle::FireEndEvents(Particle* particle, const collision::HitResult* hit) {
  if (particle == nullptr || particle->endEventsFired) return;
  particle->endEventsFired = true;
  particle->endedByHit = hit != nullptr;
  if (hit != nullptr) particle->OnHit(*hit);
}

// Firing the Event modules of conditions 3 and 4, with their invalid_time and the hit cooldown,
// waits on the Event module.
void Particle::OnHit(const collision::HitResult& hit) {
  (void)hit;
  if ((stateFlags & kStateEndedByHit) != 0) return;
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  if (data != nullptr && (data->flags & Emitter::kFlagEndOnHit) != 0) stateFlags |= kStateEndedByHit;
}

// Handing the trail work's GPU part to the GPU particle manager waits on the GPU trails.
void Particle::Release(Manager* pools) {
  if (trailWork != nullptr && pools != nullptr) pools->ReleaseTrailWork(trailWork);
  trailWork = nullptr;
  if (light != nullptr && pools != nullptr) pools->ReleaseLight(light);
  light = nullptr;
  delete collider;
  collider = nullptr;
  delete modelInstance;
  modelInstance = nullptr;
}

void Particle::Reset() {
  Particle fresh;
  fresh.generation = generation;
  fresh.positionRandom = positionRandom;
  fresh.rotationRandom = rotationRandom;
  fresh.scaleFactor = scaleFactor;
  fresh.orbitRotationRandom = orbitRotationRandom;
  fresh.positionScaleFactor = positionScaleFactor;
  *this = fresh;
}

void Particle::ApplyEmitterSpace() {
  if (emitter == nullptr) return;
  const vmath::Matrix4& world = emitter->worldMatrix;
  position = (world * vmath::Vector4(position, 1.0f)).GetXYZ();
  const vmath::Vector3 turned = vmath::Rotate(MatrixToQuaternion(world), direction);
  const float length = vmath::Length(turned);
  direction = length > 0.0f ? turned / length : turned;
}

// The renderer's offsets and billboards, bounds and the collider's transform wait on the renderer module base and the Collider module.
void Particle::BuildTransform(bool first) {
  (void)first;
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  const vmath::Matrix4 emitterWorld = emitter != nullptr ? emitter->worldMatrix : vmath::Matrix4::Identity();
  const bool emitterSpace = data == nullptr || data->space == 0;
  // Without an Animation module the particle has no local shape of its own: L and O are identity.
  const auto* animation = data != nullptr ? static_cast<const module::Animation*>(data->animation) : nullptr;
  vmath::Matrix4 world = vmath::Matrix4::Identity();
  if (emitterSpace) world.SetTranslation(position);
  vmath::Matrix4 local = animation != nullptr ? animation->ComputeLocalMatrix(*this) : vmath::Matrix4::Identity();
  if (data != nullptr && (data->flags & Emitter::kFlagAlignToMotion) != 0) {
    const vmath::Vector3 heading = vmath::LengthSqr(velocity) > 0.0f ? velocity : direction;
    const float length = vmath::Length(heading);
    // Neither speed nor direction: it keeps the way it faced.
    if (length > 0.0f && std::isfinite(length)) motionTurn = TurnFromZ(heading / length);
    vmath::Matrix4 align = vmath::Matrix4(vmath::Matrix3(motionTurn), vmath::Vector3());
    if (!emitterSpace && emitter != nullptr) align = vmath::Matrix4(emitter->rotationInverse, vmath::Vector3()) * align;
    local = align * local;
  }
  world = world * local;
  if (emitterSpace && animation != nullptr) {
    const vmath::Vector4 orbited = animation->ComputeOrbitMatrix(*this) * vmath::Vector4(world.GetTranslation(), 1.0f);
    world.SetTranslation(orbited.GetXYZ());
  }
  if (emitterSpace) {
    world = emitterWorld * world;
  } else {
    vmath::Matrix4 placed = emitterWorld;
    placed.SetTranslation(position);
    world = placed * world;
  }
  // Billboard: its axes turn with the camera that sees it, whatever the emitter's turn.
  if (data != nullptr && emitter != nullptr && (data->flags & Emitter::kFlagBillboard) != 0) {
    const Manager* manager = emitter->instance != nullptr ? emitter->instance->manager : nullptr;
    if (manager != nullptr) {
      const uint32_t slot = emitter->layer != nullptr ? static_cast<uint32_t>(emitter->layer->cameraSlot) : 0;
      const CameraSlot& views = manager->GetCameraSlot(slot);
      const CameraView& view = (data->flags & Emitter::kFlagScreenSpace) != 0 ? views.screen : views.world;
      world.SetUpper3x3(view.cameraToWorld.GetUpper3x3() * emitter->rotationInverse * world.GetUpper3x3());
    }
  }
  worldMatrix = world;
  renderMatrix = world;
}

bool Particle::Update(float dt) {
  if ((stateFlags & kStateEndedByHit) != 0) return false;
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  if (emitter != nullptr && (emitter->flags & EmitterInstance::kFlagStopped) != 0) {
    const bool endsAtOnce = (emitter->flags & EmitterInstance::kFlagEndParticlesAtOnce) != 0 ||
                            (data != nullptr && (data->flags & (Emitter::kFlagEndParticlesOnStop |
                                                                Emitter::kFlagEndOnCycleEnd)) != 0);
    if (endsAtOnce) return false;
  }
  previousAge = age;
  frameTime = dt;
  age += dt;
  bool alive = true;
  if (age >= life) {
    const auto* spawn = data != nullptr ? static_cast<const module::Spawn*>(data->spawn) : nullptr;
    // A life of 0 has no cycle to wrap around.
    if (spawn != nullptr && spawn->isLoop && life > 0.0f) {
      age = std::fmod(age, life);
    } else {
      age = std::min(age, life);
      alive = false;
    }
  }
  if (alive) hitCooldown = std::max(hitCooldown - dt, 0.0f);
  // Gravity builds up a fall speed of its own; the speed moves along the direction.
  fallSpeed -= gravityFactor * kGravity * dt;
  velocity = vmath::Vector3(speed * direction.x, fallSpeed + speed * direction.y, speed * direction.z);
  position += velocity * dt;
  if (noiseRate > 0.0f) direction = TurnTowards(direction, noiseTarget, noiseRate * dt * 30.0f);
  BuildTransform(false);
  if (data != nullptr) {
    for (uint32_t i = 0; i < data->moduleCount; ++i) {
      const Module* module = data->modules[i];
      if (module != nullptr && module->typeInfo != nullptr && (module->typeInfo->flags & kModuleCallsUpdateParticle) != 0) {
        module->UpdateParticle(*this);
      }
    }
  }
  stateFlags &= ~kStateNew;
  return alive;
}

}  // namespace vrx::vfx

#include "core/vfx/vfx_particle.h"

#include <algorithm>
#include <cmath>

#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_animation.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vrx_math.h"

namespace vrx::vfx {
namespace {

// Units per second squared of a gravity factor of 1.
constexpr float kGravity = 9.8f;

}  // namespace

void Particle::FireEndEvents(Particle* particle, const collision::HitResult* hit) {
  if (particle == nullptr || particle->endEventsFired) return;
  particle->endEventsFired = true;
  particle->endedByHit = hit != nullptr;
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

// Align to motion, billboards, the render offsets, bounds and collider wait on the particle's transform step.
void Particle::BuildTransform(bool first) {
  (void)first;
  const Emitter* data = emitter != nullptr ? emitter->emitter : nullptr;
  const vmath::Matrix4 emitterWorld = emitter != nullptr ? emitter->worldMatrix : vmath::Matrix4::Identity();
  const bool emitterSpace = data == nullptr || data->space == 0;
  // Without an Animation module the particle has no local shape of its own: L and O are identity.
  const auto* animation = data != nullptr ? static_cast<const module::Animation*>(data->animation) : nullptr;
  vmath::Matrix4 world = vmath::Matrix4::Identity();
  if (emitterSpace) world.SetTranslation(position);
  if (animation != nullptr) world = world * animation->ComputeLocalMatrix(*this);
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
  // Gravity builds up a fall speed of its own; the speed moves along the direction.
  fallSpeed -= gravityFactor * kGravity * dt;
  velocity = vmath::Vector3(speed * direction.x, fallSpeed + speed * direction.y, speed * direction.z);
  position += velocity * dt;
  // Noise turning and the hit cooldown wait on the particle's motion step.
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

// One particle simulated on the CPU: taken from the effect manager's pool when its emitter
// instance spawns it, aged and placed every frame by that emitter instance, and handed back when
// it ends or its emitter instance goes. A generation counter tells followers that it was re-pooled.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {
class Collider;
class Light;
class ModelInstance;
namespace collision {
struct HitResult;
}  // namespace collision
}  // namespace vrx

namespace vrx::vfx {

class EmitterInstance;
class Manager;
struct TrailWork;

class Particle {
 public:
  // Bits of stateFlags.
  static constexpr uint32_t kStateSpawned = 0x1;  // the spawn sequence is complete
  static constexpr uint32_t kStateNew = 0x2;      // cleared by the first Update
  static constexpr uint32_t kStateEndedByHit = 0x4;
  static constexpr uint32_t kStateOnEndedList = 0x8;  // set and cleared by its emitter instance

  // The scene's report of a hit, once: later calls do nothing. The particle records that it came
  // and the hit (when given), which it takes through OnHit.
  static void FireEndEvents(Particle* particle, const collision::HitResult* hit);

  // The values of a particle just taken from the pool; the generation and the Animation module's
  // draws are kept.
  void Reset();
  // Moves the spawn position and direction from the emitter's space into the world, for emitters
  // whose particles stay where they were born (space 1).
  void ApplyEmitterSpace();
  // The world and render matrices from the position and the owner's world matrix; `first` for the
  // spawn's call.
  void BuildTransform(bool first);
  // Ages the particle by dt and rebuilds its transform, then runs the modules' per-particle
  // updates; false once it has ended (its life reached without a looping Spawn, a hit that ends
  // it, or its stopped emitter instance ending its particles at once).
  bool Update(float dt);
  // A hit of its collider: nothing once it has ended by a hit; the hit events wait on the Event
  // module; with its emitter's flag 0x80 it ends on its next Update.
  void OnHit(const collision::HitResult& hit);
  // Before it goes back to the pool: its trail work and light back to the pools of `pools`, its
  // collider and model instance deleted, every pointer cleared.
  void Release(Manager* pools);

  // The emitter instance that spawned the particle.
  EmitterInstance* emitter = nullptr;
  uint32_t stateFlags = kStateNew;
  float life = 0.0f;  // seconds, drawn by the Spawn module at birth
  float frameTime = 0.0f;  // dt of the last Update
  float age = 0.0f;
  float previousAge = 0.0f;
  // Emitter-local (space 0) or world (space 1) position of its origin.
  vmath::Vector3 position;
  // Derived each frame: speed x direction plus the fall speed on Y.
  vmath::Vector3 velocity;
  vmath::Vector3 direction;  // unit length once the Velocity module ran
  // The Noise module's direction to turn to and how fast (0: no turning).
  vmath::Vector3 noiseTarget;
  float noiseRate = 0.0f;
  float speed = 0.0f;  // never negative
  float gravityFactor = 0.0f;  // 1: 9.8 units per second squared downwards
  float fallSpeed = 0.0f;  // vertical speed built up by gravity
  // The Animation module's draws at birth (kept by Reset: every spawn writes them): ranges added
  // to its curves (rotations in degrees) and factors multiplied into them.
  vmath::Vector3 positionRandom;
  vmath::Vector3 rotationRandom;
  vmath::Vector3 scaleFactor = vmath::Vector3(1.0f);
  vmath::Vector3 orbitRotationRandom;
  vmath::Vector3 positionScaleFactor = vmath::Vector3(1.0f);
  vmath::Matrix4 worldMatrix = vmath::Matrix4::Identity();
  vmath::Matrix4 renderMatrix = vmath::Matrix4::Identity();
  // The turn of its last alignment to its motion, kept while it has neither speed nor direction.
  vmath::Quat motionTurn = vmath::Quat::Identity();
  float alpha = 1.0f;  // the alpha of its curves; a child emitter's alpha factor takes it over
  TrailWork* trailWork = nullptr;  // from the manager's trail pool
  Light* light = nullptr;  // from the manager's point or spot light pool
  // Optional; its owner kind is 2 and its owner this particle. Deleted by Release.
  Collider* collider = nullptr;
  ModelInstance* modelInstance = nullptr;  // deleted by Release
  uint32_t clipIndex = 0;
  float hitCooldown = 0.0f;  // seconds in which hit events are ignored
  bool endEventsFired = false;
  bool endedByHit = false;
  // Raised each time the particle goes back to the pool; never reset.
  uint32_t generation = 0;
};

}  // namespace vrx::vfx

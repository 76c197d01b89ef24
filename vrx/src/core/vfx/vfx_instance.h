// One effect brought to life: an instance of loaded effect data with the settings its owner may
// change while it plays (colour, alpha, specular, HSV, spawn rate, speed, visibility), the
// transform it follows, and the step the effect manager gives it each frame (with its catch-up).
// Instances come from the effect manager's pool, or are added to its live list by their owner.
// Emitters and particles (some carrying a collider the scene's collision pass walks) arrive with
// the effect subsystem; until then a pooled instance keeps its settings and spawns nothing, and
// an emitter holds only what its owner sets.
#pragma once

#include <cstdint>

#include "core/vfx/vfx_emitter_instance.h"
#include "core/vrx_array.h"
#include "core/vrx_string.h"
#include "core/vrx_transform.h"
#include "core/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Collider;
class SceneElementsAccumulator;
class Texture;
namespace collision {
struct HitResult;
}  // namespace collision
}  // namespace vrx

namespace vrx::vfx {

class Instance;
class Manager;

// Play flags of an instance.
inline constexpr uint32_t kPlayInheritRotation = 0x10;
inline constexpr uint32_t kPlayInheritScale = 0x20;
inline constexpr uint32_t kPlayPaused = 0x10000;
inline constexpr uint32_t kPlayHidden = 0x20000;
inline constexpr uint32_t kPlayFollowParent = 0x40000;
inline constexpr uint32_t kPlayHsvActive = 0x80000;
// Inherit rotation and scale and follow the parent every frame.
inline constexpr uint32_t kPlayDefaultFlags = kPlayFollowParent | kPlayInheritScale | kPlayInheritRotation;

// State flags of an instance.
inline constexpr uint32_t kInstanceDataReleased = 0x4;
// Some render module holds a material instance made for this instance; the manager releases it.
inline constexpr uint32_t kInstanceOwnMaterials = 0x8;

// The settings a play starts with.
struct PlayParam {
  uint32_t flags = kPlayDefaultFlags;
  void* attachedActor = nullptr;  // kept for the owner
  const void* userData = nullptr;  // at least the manager's user-data size in bytes, copied
  uint32_t groupId = 0;
  // An option of the owner's play that the effect's modules read; kept with the instance.
  bool ownerOption = false;
  float playSpeed = 1.0f;
  float startTime = 0.0f;
  int32_t layerOffset = 0;
  int32_t layerOverride = -1;
  float farDistance = 0.0f;
};

class Particle {
 public:
  // Runs the particle's end-of-life or hit events, once: later calls do nothing. The particle
  // records that they ran and the hit that ran them (when given).
  static void FireEndEvents(Particle* particle, const collision::HitResult* hit);

  // Optional; its owner kind is 2 and its owner this particle. Not owned.
  Collider* collider = nullptr;
  // The emitter that emitted the particle.
  EmitterInstance* emitter = nullptr;
  float life = 0.0f;  // seconds, drawn by the Spawn module at birth
  vmath::Vector3 position;
  bool endEventsFired = false;
  bool endedByHit = false;
};

// The drawing part of an emitter: it adds its draws to a frame's accumulator, at the emitter's
// alpha of that frame.
class RenderModule {
 public:
  virtual ~RenderModule() = default;
  virtual void Accumulate(SceneElementsAccumulator* accumulator, float alpha) = 0;
  // Makes a material instance of the module's material whose first texture is `texture`; false
  // for a module that draws without a material.
  virtual bool RecreateMaterial(Texture* texture) {
    (void)texture;
    return false;
  }
  // Drops the material instance RecreateMaterial made; the data's material draws again.
  virtual void ReleaseMaterial() {}
};

class Instance {
 public:
  // Bits of stepFlags.
  static constexpr uint32_t kStepCatchingUp = 0x1;
  static constexpr uint32_t kStepPaused = 0x4;
  // The fixed step of the catch-up.
  static constexpr float kCatchUpStep = 1.0f / 30.0f;

  Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  virtual ~Instance() = default;

  // Takes the play settings and copies the user data into this instance's slice.
  void Play(const PlayParam& param);
  // Stops the instance; the far distance drops to 0 so the distance fade cannot restart it.
  void Stop(int32_t mode);
  // Back to the initial values; the play settings keep their last values.
  void Reset();

  // One step of dt seconds, a normal one or a catch-up one; false once the effect has ended. An
  // instance without emitters has nothing to advance and keeps going.
  virtual bool Update(float dt, bool normal);
  // The frame's step of a paused instance.
  virtual void UpdatePaused();
  // A paused instance gets only its paused step. One with a start time above 0 first catches up
  // by ceil(start time x 30) steps of 1/30 s (the start time drops to 0), stopping when one
  // reports the end, and then, when all ran, takes one normal step of dt; otherwise one normal
  // step of dt.
  void Step(float dt);

  uint32_t GetDataId() const { return dataId_; }
  // Whether anything of the effect is still alive: emitters, or particles that outlived theirs.
  bool HasContent() const { return !emitters.IsEmpty() || !particles.IsEmpty(); }
  // The instance's copy of the play's user data, or null.
  const void* GetUserData() const { return userData_; }
  // The same copy for its readers that update it (a field attack marks itself warded off).
  void* GetUserData() { return userData_ != nullptr ? userDataSlice_ : nullptr; }
  // Bytes of the copy; 0 without one.
  uint32_t GetUserDataSize() const { return userData_ != nullptr ? userDataSize_ : 0; }

  uint32_t stateFlags = 0;
  uint32_t stepFlags = 0;
  Transform* parentTransform = nullptr;
  vmath::Vector3 positionOffset;
  uint32_t playFlags = kPlayDefaultFlags;
  void* attachedActor = nullptr;
  uint32_t groupId = 0;
  bool ownerOption = false;
  float playSpeed = 1.0f;
  float startTime = 0.0f;  // seconds the effect is ahead of its first frame
  int32_t layerOffset = 0;
  int32_t layerOverride = -1;
  float farDistance = 0.0f;
  Tween<vmath::Vector3> color;
  Tween<float> alpha;
  Tween<vmath::Vector3> specular;
  Tween<vmath::Vector3> hsv;  // hue shift, saturation and value factors
  Tween<float> spawnRate;
  // Scales how many particles the emitters make (the field's rain follows its environment).
  Tween<float> countScale;
  float distanceFade = 1.0f;
  // Who placed the effect (an actor, or null); the owner its particles' colliders count as.
  void* owner = nullptr;
  Array<EmitterInstance*> emitters;  // not owned
  Array<Particle*> particles;  // not owned; particles whose emitter has gone

 private:
  friend class Manager;

  uint32_t dataId_ = 0;
  uint8_t* userDataSlice_ = nullptr;  // from the manager's block; null without user data
  uint32_t userDataSize_ = 0;
  const void* userData_ = nullptr;
};

// The owner of the effect that emitted the particle; null when there is none.
inline void* GetParticleEffectOwner(const Particle* particle) {
  if (particle == nullptr || particle->emitter == nullptr || particle->emitter->instance == nullptr) return nullptr;
  return particle->emitter->instance->owner;
}

// The play's user data of the effect that emitted the particle when it holds at least `size`
// bytes; null otherwise (no effect, no user data, or a copy too small for the reader's record).
inline void* GetParticleUserData(const Particle* particle, uint32_t size) {
  if (particle == nullptr || particle->emitter == nullptr || particle->emitter->instance == nullptr) return nullptr;
  Instance* instance = particle->emitter->instance;
  return instance->GetUserDataSize() >= size ? instance->GetUserData() : nullptr;
}

}  // namespace vrx::vfx

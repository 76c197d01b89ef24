// One effect brought to life: an instance of loaded effect data that owns the emitter instances of
// its emitters (active ones, and pending ones created since the last update), the settings its
// owner may change while it plays (colour, alpha, specular, HSV, spawn rate, speed, visibility)
// as tweens, the distance fade, the transform it follows and the step the effect manager gives it
// each frame (with its catch-up). It plays, stops in six ways and adds its emitter instances to
// the render layers their renderers name. Instances come from the effect manager's pool, or are
// added to its live list by their owner.
#pragma once

#include <cstdint>

#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_particle.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_transform.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class DAGNode;
class MeshBatch;
class SceneElementsAccumulator;
class Texture;
}  // namespace vrx

namespace vrx::vfx {

class Data;
class Emitter;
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
// Set by a Stop that lets emitter instances finish: no further emitter instance is created.
inline constexpr uint32_t kInstanceNoNewEmitters = 0x2;
inline constexpr uint32_t kInstanceDataReleased = 0x4;
// A renderer of its emitters holds an override material instance made for this instance (a
// texture swap); Stop and the manager release it.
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

class Instance {
 public:
  // Bits of stepFlags.
  static constexpr uint32_t kStepCatchingUp = 0x1;
  static constexpr uint32_t kStepPaused = 0x4;
  // The fixed step of the catch-up.
  static constexpr float kCatchUpStep = 1.0f / 30.0f;
  // How fast the distance fade moves per second: a full fade takes 0.25 s.
  static constexpr float kDistanceFadeRate = 4.0f;

  Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  virtual ~Instance() = default;

  // Starts the effect: a playing one stops at once first; takes the play settings (and, with the
  // data's flag 0x4, the data's colours), copies the user data into this instance's slice and
  // creates the emitter instances of the data's emitters that are not children.
  void Play(const PlayParam& param);
  // Under the manager's lock: pending emitter instances become active, then by mode 0 every one is
  // released, 1 the looping ones (the others finish; no new ones are created), 2 all but those of
  // child emitters; 3, 4 and 5 as 0, 1 and 2 with the released ones' stop events fired first; any
  // other mode releases nothing. The far distance drops to 0 so the distance fade cannot restart
  // the effect, and own materials are released.
  void Stop(int32_t mode);
  // Back to the initial values; the play settings keep their last values.
  void Reset();
  // Releases every emitter instance and forgets the data (released data).
  void DetachData();
  // The emitter instances of the data's emitters that are not children.
  void StartEmitters();
  // A new pending emitter instance of `emitter` (of this instance's data), following the parent
  // particle or node when given; null when no new ones may be made, the emitter is not for this
  // platform, the pool is empty or a module refuses it.
  EmitterInstance* CreateEmitterInstance(const Emitter* emitter, Particle* parentParticle, DAGNode* parentNode);

  // One step of dt seconds (0 while paused by play flag 0x10000; times the play speed when
  // applySpeed): tweens, distance fade, the active emitter instances (those that end are
  // released), then the pending ones with dt 0, which become active. False once no active emitter
  // instance remains.
  virtual bool Update(float dt, bool applySpeed);
  // The frame's step of a paused instance.
  virtual void UpdatePaused();
  // A paused instance gets only its paused step. One with a start time above 0 first catches up
  // by ceil(start time x 30) steps of 1/30 s (the start time drops to 0), stopping when one
  // reports the end, and then, when all ran, takes one normal step of dt; otherwise one normal
  // step of dt.
  void Step(float dt);

  // Tweens to the value over `time` seconds (at once when time <= 0); easing -1 keeps the
  // current easing.
  void SetColor(const vmath::Vector3& rgb, float time, int32_t easing) { color.Start(rgb, time, easing); }
  void SetSpecular(const vmath::Vector3& rgb, float time, int32_t easing) { specular.Start(rgb, time, easing); }
  void SetHSV(float hue, float saturation, float value, float time, int32_t easing) {
    hsv.Start(vmath::Vector3(hue, saturation, value), time, easing);
  }
  // The alpha at once; a running alpha tween ends.
  void SetAlpha(float value) {
    alpha.start = alpha.target = alpha.current = value;
    alpha.duration = alpha.elapsed = 0.0f;
  }

  // The alpha its emitter instances draw with: distance fade x alpha, dimmed towards the ambient
  // alpha by the data's ambient colour ratio.
  float GetDrawAlpha(float ambientAlpha) const;
  // Adds what this instance draws in the layer to the batch (none given: only counts); nothing
  // while hidden (play flag 0x20000), detached or fully faded. An emitter instance whose renderer
  // draws it at once is one entry. Answers the emitter instances it drew in the layer.
  uint32_t AddToRenderLayer(MeshBatch* batch, int32_t layerId);

  uint32_t GetDataId() const { return dataId_; }
  // While active or pending emitter instances exist.
  bool IsPlaying() const { return !activeEmitters.IsEmpty() || !pendingEmitters.IsEmpty(); }
  // Whether anything of the effect is still alive: emitter instances, or particles that outlived
  // theirs.
  bool HasContent() const { return IsPlaying() || !particles.IsEmpty(); }
  // The instance's copy of the play's user data, or null.
  const void* GetUserData() const { return userData_; }
  // The same copy for its readers that update it (a field attack marks itself warded off).
  void* GetUserData() { return userData_ != nullptr ? userDataSlice_ : nullptr; }
  // Bytes of the copy; 0 without one.
  uint32_t GetUserDataSize() const { return userData_ != nullptr ? userDataSize_ : 0; }

  // The effect manager of a pooled instance, and its data (null once detached); an instance its
  // owner made has neither and only steps what its owner put into it.
  Manager* manager = nullptr;
  const Data* data = nullptr;
  uint32_t stateFlags = 0;
  uint32_t stepFlags = 0;
  // Updated and drawn; not owned (the manager's pool holds them).
  Array<EmitterInstance*> activeEmitters;
  // With the fields above, what the render preparation's walks read of every instance each
  // frame: kept on the first two cache lines.
  uint32_t playFlags = kPlayDefaultFlags;
  float distanceFade = 1.0f;
  Tween<float> alpha;
  // Created since the last update; moved to the active list by the next update.
  Array<EmitterInstance*> pendingEmitters;
  Transform* parentTransform = nullptr;
  vmath::Vector3 positionOffset;
  void* attachedActor = nullptr;
  uint32_t groupId = 0;
  bool ownerOption = false;
  float playSpeed = 1.0f;
  float startTime = 0.0f;  // seconds the effect is ahead of its first frame
  int32_t layerOffset = 0;
  int32_t layerOverride = -1;
  float farDistance = 0.0f;
  Tween<vmath::Vector3> color;
  Tween<vmath::Vector3> specular;
  Tween<vmath::Vector3> hsv;  // hue shift, saturation and value factors
  Tween<float> spawnRate;
  // Scales how many particles the emitters make, with the spawn rate (the field's rain follows
  // its environment).
  Tween<float> countScale;
  // Who placed the effect (an actor, or null); the owner its particles' colliders count as.
  void* owner = nullptr;
  Array<Particle*> particles;  // not owned; particles whose emitter has gone

 private:
  friend class Manager;

  // Unlinks the emitter instance at `index` of the active list and hands it to the manager.
  void ReleaseActiveAt(uint64_t index);
  void ReleaseAll();
  void MovePendingToActive();
  // Drops the override material instances its emitters' renderers hold (state flag 0x8).
  void ReleaseOwnMaterials();
  void UpdateDistanceFade(float dt);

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

// The Event module: when a particle is born, ends, reaches an age interval or is hit, it starts a
// sub-emitter that follows the particle (placed at the hit when asked), asks the game to play a
// sound effect (a name played by any effect is not repeated within its interval), or hands a
// string to the game's user callback.
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::collision {
struct HitResult;
}  // namespace vrx::collision

namespace vrx::vfx::module {

class Event : public Module {
 public:
  static constexpr const char* kTypeName = "Event";
  // Values of condition.
  static constexpr int32_t kConditionBirth = 0;
  static constexpr int32_t kConditionEnd = 1;
  static constexpr int32_t kConditionInterval = 2;
  static constexpr int32_t kConditionHit = 3;
  static constexpr int32_t kConditionHitOrEnd = 4;
  // Values of eventType.
  static constexpr int32_t kEventSubEmitter = 0;
  static constexpr int32_t kEventSound = 1;
  static constexpr int32_t kEventUser = 2;
  // Bits of flags: where a sub-emitter started by a hit is placed.
  static constexpr int32_t kFlagAtHitPoint = 0x1;
  static constexpr int32_t kFlagTurnToNormal = 0x2;
  // The sound category that plays nothing.
  static constexpr int32_t kNoVoice = 0xFFFF;
  // The shortest interval of condition 2 and of the Noise module's period: one frame at 30 fps.
  static constexpr float kMinInterval = 1.0f / 30.0f;

  struct Sound {
    StaticString<32> fileName;
    int32_t outputVoiceId = kNoVoice;  // a sound category registered with the effect manager
    float volumeDecibel = 0.0f;
    float pitchRatio = 1.0f;
    bool envelopeEnable = false;
    float attackTime = 0.0f;
    float attackLevel = 1.0f;
    float decayTime = 0.0f;
    float sustainLevel = 1.0f;
    float releaseTime = 0.0f;
    int32_t startSample = 0;
    bool audio3d = true;
    float radius = 0.0f;
    float range = 50.0f;
    float intervalTime = 0.1f;  // the same file is not played again within this many seconds
  };

  // An Event module with its construction defaults; null without memory.
  static Module* Create();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // Fires by its condition: 0 in the particle's first update, 1 and 4 when its age reaches its
  // life, 2 at birth and whenever the age passes a multiple of the interval (across a wrap too).
  void UpdateParticle(Particle& particle) const override;
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;
  // The target index read by Load becomes the emitter of that index in the file (the first when
  // none was given; none, logged once, for an index outside the list).
  void ResolveReferences() override;

  // What the event does for the particle, with the hit that caused it or null.
  void Fire(Particle& particle, const collision::HitResult* hit) const;
  // The pose of a sub-emitter started by `hit` in the frame of a particle at `world`: the hit
  // point (in the particle's scaled axes) with kFlagAtHitPoint, the shortest turn of the
  // particle's up axis onto the hit normal (capped by emitRotationLimit) with kFlagTurnToNormal.
  vmath::Matrix4 ComputeHitPose(const vmath::Matrix4& world, const vmath::Vector3& point,
                                const vmath::Vector3& normal) const;

  int32_t condition = kConditionBirth;
  float interval = 0.3f;  // seconds of condition 2
  float invalidTime = 0.0f;  // seconds in which a particle ignores further hits
  int32_t eventType = kEventSubEmitter;
  int32_t flags = 0;
  // The index Load read, until ResolveReferences turns it into the target; -1 when none is
  // pending.
  int32_t targetIndex = -1;
  const Emitter* targetEmitter = nullptr;
  StaticString<64> targetNodeName;  // a node of the particle's model to follow instead
  float emitRotationLimit = 0.0f;  // radians; 0 no limit
  Sound sound;
  StaticString<64> userString;
};

}  // namespace vrx::vfx::module

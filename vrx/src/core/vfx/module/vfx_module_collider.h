// The Collider module: every particle of the emitter gets a collider of its own (a capsule swept
// along its motion, a cylinder or a capsule), placed each frame by the particle, so that the
// scene's hit test reports its hits; the bounce settings reach GPU particles only.
#pragma once

#include <cstdint>

#include "core/vfx/module/vfx_module.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::vfx::module {

class Collider : public Module {
 public:
  static constexpr const char* kTypeName = "Collider";
  // Values of shape.
  static constexpr int32_t kShapeMotionCapsule = 0;  // swept from the previous position
  static constexpr int32_t kShapeCylinder = 1;
  static constexpr int32_t kShapeCapsule = 2;
  // The particles' colliders count as effect particles.
  static constexpr uint32_t kColliderCategory = 2;

  // A Collider module with its construction defaults; null without memory.
  static Module* Create();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // The particle's collider by shape (none for another shape), owned by the particle.
  void InitParticle(Particle& particle) const override;
  // Bit 0x40, "flags" and "restitution" of the GPU record.
  void SetupGPUParams(GPUEmitterParams& params) const override;
  // Missing keys read as 0, "restitution" as 0.9; rebuilds the local matrix and looks up the mask.
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;

  int32_t shape = kShapeMotionCapsule;
  float shapeParam[4] = {};  // x radius, y height; z and w are kept only
  int32_t axis = 2;
  vmath::Vector3 offset;
  int32_t collisionMask = 0;  // id of a collision group registered with the effect manager
  int32_t flags = 0;
  float restitution = 0.9f;
  // The shape's place on the particle: the axis turn (shapes other than 0) and the offset.
  vmath::Matrix4 localMatrix = vmath::Matrix4::Identity();
  uint32_t maskBits = 0;  // the registered group's mask; 0 for an unregistered id
};

}  // namespace vrx::vfx::module

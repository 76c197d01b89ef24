/*
 * Gives each particle a collision shape of its own and tells the GPU record how particles bounce.
 * Load works out the local matrix and the mask bits once; InitParticle then builds the collider
 * from the loaded settings and ties it to the particle's own transform. The effect manager must
 * know its collision groups before Load runs, since the mask is looked up there and not again at
 * spawn.
 */
#include "core/vfx/module/vfx_module_collider.h"

#include <new>

#include "core/collision/collision_collider.h"
#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/vfx/module/vfx_module_position.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx::module {

Module* Collider::Create() { return new (std::nothrow) Collider; }

uint32_t Collider::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

// An unknown shape or a failed allocation returns early and leaves whatever collider the particle
// already has.
void Collider::InitParticle(Particle& particle) const {
  // Qualified because plain Collider names the module inside this class.
  vrx::Collider* made = nullptr;
  switch (shape) {
    case kShapeMotionCapsule:
    case kShapeCapsule: {
      auto* capsule = new (std::nothrow) CapsuleCollider(shape == kShapeMotionCapsule);
      if (capsule != nullptr) {
        capsule->radius = shapeParam[0];
        // The swept capsule starts with no height, whatever shapeParam[1] holds.
        capsule->height = shape == kShapeMotionCapsule ? 0.0f : shapeParam[1];
      }
      made = capsule;
      break;
    }
    case kShapeCylinder: {
      auto* cylinder = new (std::nothrow) CylinderCollider;
      if (cylinder != nullptr) {
        cylinder->radius = shapeParam[0];
        cylinder->height = shapeParam[1];
      }
      made = cylinder;
      break;
    }
    default:  // a shape of no meaning has no collider
      return;
  }
  if (made == nullptr) return;
  made->ownerKind = vrx::Collider::kOwnerParticle;
  made->owner = &particle;
  // The collider points into the particle, so the particle must stay at its address while the
  // collider lives.
  made->transform = &particle.colliderTransform;
  made->category = kColliderCategory;
  made->group = 0;
  made->mask = maskBits;
  // Frees the collider of an earlier call; deleting null does nothing.
  delete particle.collider;
  particle.collider = made;
}

void Collider::SetupGPUParams(GPUEmitterParams& params) const {
  params.flags |= kGpuParamsCollider;
  params.collider.flags = flags;
  params.collider.restitution = restitution;
}

bool Collider::Load(const JSON& object) {
  shape = ReadJSONInt(object, "shape", 0);
  ReadModuleFloats(object, "shape_param", shapeParam, 4);
  axis = ReadJSONInt(object, "axis", 0);
  float values[3] = {};
  ReadModuleFloats(object, "offset", values, 3);
  offset = vmath::Vector3(values[0], values[1], values[2]);
  collisionMask = ReadJSONInt(object, "collision_mask", 0);
  flags = ReadJSONInt(object, "flags", 0);
  restitution = ReadJSONFloat(object, "restitution", 0.9f);
  vmath::Matrix3 turn = vmath::Matrix3::Identity();
  // The swept capsule takes no axis turn; its local matrix is the offset alone.
  if (shape != kShapeMotionCapsule) {
    // The axis turn as a matrix: where it takes each of the three axes.
    turn = vmath::Matrix3(TurnToAxis(vmath::Vector3(1.0f, 0.0f, 0.0f), axis), TurnToAxis(vmath::Vector3(0.0f, 1.0f, 0.0f), axis),
                          TurnToAxis(vmath::Vector3(0.0f, 0.0f, 1.0f), axis));
  }
  localMatrix = vmath::Matrix4(turn, offset);
  const Manager* manager = Manager::GetInstance();
  // collisionMask is a group id and not a set of bits; the bits come from the registered group.
  const Manager::NamedId* group = manager != nullptr ? manager->FindCollisionGroup(collisionMask) : nullptr;
  maskBits = group != nullptr ? group->value : 0;
  return true;
}

// The local matrix and mask bits are left out because Load derives them again from axis, offset
// and collision_mask.
bool Collider::Save(JSONImpl& writer) const {
  bool written = Module::Save(writer);
  int32_t failed = writer.WriteInt("shape", shape);
  written = WriteModuleFloats(writer, "shape_param", shapeParam, 4) && written;
  failed |= writer.WriteInt("axis", axis);
  const float values[3] = {offset.x, offset.y, offset.z};
  written = WriteModuleFloats(writer, "offset", values, 3) && written;
  failed |= writer.WriteInt("collision_mask", collisionMask);
  failed |= writer.WriteInt("flags", flags);
  failed |= writer.WriteFloat("restitution", restitution);
  return written && failed == 0;
}

}  // namespace vrx::vfx::module

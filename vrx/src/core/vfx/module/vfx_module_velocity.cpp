/*
 * Gives a new particle its direction, starting speed and gravity factor, then changes only the
 * speed from frame to frame. The direction is drawn once and nothing here moves the particle.
 * Random values come from the effect manager's shared generator. For GPU emitters the same
 * settings are copied out as ranges, not as drawn values.
 */
#include "core/vfx/module/vfx_module_velocity.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/vfx/module/vfx_module_position.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_random.h"

namespace vrx::vfx::module {

Module* Velocity::Create() { return new (std::nothrow) Velocity; }

uint32_t Velocity::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

vmath::Vector3 Velocity::DrawDirection(MersenneTwister& random) const {
  vmath::Vector3 direction(0.0f, 1.0f, 0.0f);
  switch (shape) {
    case kShapeAll:
      direction = RandomConeDirection(random, kModulePi);
      break;
    case kShapeHemisphere:
      direction = RandomConeDirection(random, kModulePi / 2.0f);
      break;
    case kShapeCone:
      // The angle is set in degrees; 90 gives the same cone as the hemisphere case.
      direction = RandomConeDirection(random, shapeParam[0] * kModuleRadiansPerDegree);
      break;
    default:  // a shape that has no directions: the axis itself
      break;
  }
  // The directions are drawn first and then turned to the chosen axis. A full sphere favours no
  // axis, so it skips the turn.
  return shape != kShapeAll ? TurnToAxis(direction, axis) : direction;
}

void Velocity::InitParticle(Particle& particle) const {
  // Set before the manager test, so gravity applies even when no direction or speed can be drawn;
  // those two then keep their earlier values.
  particle.gravityFactor = gravity;
  Manager* manager = Manager::GetInstance();
  // Without the effect manager's generator there is nothing to draw from.
  if (manager == nullptr) return;
  MersenneTwister& random = manager->GetRandom();
  particle.direction = DrawDirection(random);
  particle.speed = UniformRandom(random, minSpeed, maxSpeed);
}

void Velocity::UpdateParticle(Particle& particle) const {
  // Acceleration is speed gained per 1/30 s: a value of 2 adds 1 in a frame of 1/60 s. The upper
  // bound keeps the sum from reaching infinity.
  const float speed = std::min(particle.speed + acceleration * particle.frameTime * 30.0f, FLT_MAX);
  // Braking ends at rest and never reverses the particle: speed 1 with acceleration -4 over 1/60 s
  // comes to -1 and is stored as 0.
  particle.speed = speed < 0.0f ? 0.0f : speed;
}

void Velocity::SetupGPUParams(GPUEmitterParams& params) const {
  // Adds its own bit and leaves those already set in the shared block.
  params.flags |= kGpuParamsVelocity;
  params.velocity.shape = shape;
  params.velocity.axis = axis;
  for (int i = 0; i < 4; ++i) params.velocity.shapeParam[i] = shapeParam[i];
  params.velocity.minSpeed = minSpeed;
  params.velocity.maxSpeed = maxSpeed;
  params.velocity.acceleration = acceleration;
  params.velocity.gravity = gravity;
}

bool Velocity::Load(const JSON& object) {
  shape = ReadJSONInt(object, "shape", 0);
  ReadModuleFloats(object, "shape_param", shapeParam, 4);
  axis = ReadJSONInt(object, "axis", 0);
  minSpeed = ReadJSONFloat(object, "min_speed", 0.0f);
  maxSpeed = ReadJSONFloat(object, "max_speed", 0.0f);
  acceleration = ReadJSONFloat(object, "acceleration", 0.0f);
  gravity = ReadJSONFloat(object, "gravity", 0.0f);
  flags = ReadJSONInt(object, "flags", 0);
  return true;
}

bool Velocity::Save(JSONImpl& writer) const {
  bool written = Module::Save(writer);
  int32_t failed = writer.WriteInt("shape", shape);
  // This helper returns true on success, while the writer's calls return non-zero on failure,
  // hence the separate tally. Standing left of &&, it runs even after the base failed.
  written = WriteModuleFloats(writer, "shape_param", shapeParam, 4) && written;
  failed |= writer.WriteInt("axis", axis);
  failed |= writer.WriteInt("flags", flags);
  failed |= writer.WriteFloat("min_speed", minSpeed);
  failed |= writer.WriteFloat("max_speed", maxSpeed);
  failed |= writer.WriteFloat("acceleration", acceleration);
  failed |= writer.WriteFloat("gravity", gravity);
  return written && failed == 0;
}

}  // namespace vrx::vfx::module

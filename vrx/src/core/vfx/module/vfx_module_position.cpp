/*
 * Picks a newborn particle's start point: a random point of a shape built around +Y is turned to
 * the chosen axis and then moved by the offset. InitParticle does this on the CPU with the
 * manager's generator, while SetupGPUParams copies the same settings into the GPU record. The
 * order of the random draws matters, since another order gives other positions from the same
 * generator state.
 */
#include "core/vfx/module/vfx_module_position.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_random.h"

namespace vrx::vfx {
namespace {

// Outputs of the generator per radian: the single-precision value nearest 2^32 / 2 pi.
const float kOutputsPerRadian = static_cast<float>(4294967296.0 / (2.0 * 3.14159265358979323846));

}  // namespace

vmath::Vector3 RandomConeDirection(MersenneTwister& random, float maxAngle) {
  // Maps the full 32-bit range to one turn: a draw of 2147483648 gives about 3.14159, half a turn.
  const float theta = static_cast<float>(random.Next()) / kOutputsPerRadian;
  // The tilt axis lies in the XZ plane, at right angles to +Y, so turning +Y about it by phi ends
  // exactly phi away from +Y. With theta 0 the axis is +Z, and a phi of a quarter turn gives -X.
  const vmath::Vector3 tilt = vmath::Normalize(vmath::Vector3(std::sin(theta), 0.0f, std::cos(theta)));
  const float phi = UniformRandom(random, 0.0f, maxAngle);
  return vmath::Normalize(vmath::Rotate(vmath::Quat::Rotation(phi, tilt), vmath::Vector3(0.0f, 1.0f, 0.0f)));
}

// These are rotations of the whole point and not swaps of components: for axis 0, (0, 2, 0)
// becomes about (2, 0, 0), but (1, 0, 0) becomes about (0, -1, 0).
vmath::Vector3 TurnToAxis(const vmath::Vector3& point, int32_t axis) {
  switch (axis) {
    case 0:
      return vmath::Matrix3::RotationZ(-kModulePi / 2.0f) * point;
    case 1:
      return vmath::Matrix3::RotationZ(kModulePi / 2.0f) * point;
    case 3:
      return vmath::Matrix3::RotationX(kModulePi) * point;
    case 4:
      return vmath::Matrix3::RotationX(kModulePi / 2.0f) * point;
    case 5:
      return vmath::Matrix3::RotationX(-kModulePi / 2.0f) * point;
    default:
      return point;
  }
}

}  // namespace vrx::vfx

namespace vrx::vfx::module {

Module* Position::Create() { return new (std::nothrow) Position; }

uint32_t Position::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

vmath::Vector3 Position::DrawPosition(MersenneTwister& random) const {
  vmath::Vector3 point;
  switch (shape) {
    case kShapeSphere:
    case kShapeHemisphere: {
      const vmath::Vector3 direction = RandomConeDirection(random, shape == kShapeSphere ? kModulePi : kModulePi / 2.0f);
      // The distance is uniform between the inner and outer radius, so points lie denser towards
      // the centre than an even fill of the volume would.
      point = direction * UniformRandom(random, shapeParam[1], shapeParam[0]);
      break;
    }
    // The value drawn between the two bounds is a squared radius: bounds of 1 and 4 give radii
    // from 1 to 2, spread evenly over the area of the ring.
    case kShapeCylinder: {
      const float half = shapeParam[2] / 2.0f;
      // An inner bound below 0 would put the particle at the root of a negative number.
      const float radius = std::sqrt(std::max(UniformRandom(random, shapeParam[1], shapeParam[0]), 0.0f));
      const float angle = static_cast<float>(random.Next()) * (1.0f / 4294967296.0f) * (2.0f * kModulePi);
      // The cylinder is centred on the origin: a height of 3 gives values from -1.5 to 1.5.
      const float height = UniformRandom(random, -half, half);
      point = vmath::Vector3(radius * std::cos(angle), height, radius * std::sin(angle));
      break;
    }
    default:  // a point, or a shape that has none: the origin
      break;
  }
  // A sphere looks the same from each axis, so its turn is skipped. The offset is added after the
  // turn and is therefore never rotated.
  if (shape != kShapeSphere) point = TurnToAxis(point, axis);
  return point + offset;
}

void Position::InitParticle(Particle& particle) const {
  Manager* manager = Manager::GetInstance();
  // Without a manager there is no generator to draw from, and the particle starts at the bare
  // offset.
  particle.position = manager != nullptr ? DrawPosition(manager->GetRandom()) : offset;
}

void Position::SetupGPUParams(GPUEmitterParams& params) const {
  params.flags |= kGpuParamsPosition;
  params.position.shape = shape;
  for (int i = 0; i < 4; ++i) params.position.shapeParam[i] = shapeParam[i];
  params.position.axis = axis;
  params.position.offset[0] = offset.x;
  params.position.offset[1] = offset.y;
  params.position.offset[2] = offset.z;
}

bool Position::Load(const JSON& object) {
  shape = ReadJSONInt(object, "shape", 0);
  ReadModuleFloats(object, "shape_param", shapeParam, 4);
  axis = ReadJSONInt(object, "axis", 0);
  float read[3] = {};
  ReadModuleFloats(object, "offset", read, 3);
  offset = vmath::Vector3(read[0], read[1], read[2]);
  flags = ReadJSONInt(object, "flags", 0);
  return true;
}

bool Position::Save(JSONImpl& writer) const {
  bool written = Module::Save(writer);
  int32_t failed = writer.WriteInt("shape", shape);
  // The write stands before "&& written" so that it still runs after an earlier failure.
  written = WriteModuleFloats(writer, "shape_param", shapeParam, 4) && written;
  failed |= writer.WriteInt("axis", axis);
  failed |= writer.WriteInt("flags", flags);
  const float values[3] = {offset.x, offset.y, offset.z};
  written = WriteModuleFloats(writer, "offset", values, 3) && written;
  return written && failed == 0;
}

}  // namespace vrx::vfx::module

/*
 * Turns five key curves and a particle's birth draws into the two matrices the particle is placed
 * with. InitParticle stores the draws in the particle; LocalInputs and OrbitInputs later sample
 * the curves at its age and combine both, and the matrix functions work from those inputs alone.
 * That split lets the particle's memos compare a few vectors instead of rebuilding a matrix. For
 * GPU particles SetupGPUParams bakes the same curves into evenly spaced samples and passes on the
 * ranges. Degrees are kept throughout and become radians only on the way into a matrix or the GPU
 * record.
 */
#include "core/vfx/module/vfx_module_animation.h"

#include <new>

#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_random.h"

namespace vrx::vfx::module {
namespace {

// A three-component attribute of the shared key curve.
constexpr int32_t kCurveAttribute = 14;

// What Load, Save, the defaults and the GPU bake need to know of one curve; the key serves both as
// the JSON member and as the curve's name.
struct CurveRow {
  const char* key;
  float defaultValue;
  bool radians;  // sampled for the GPU in radians
};
// Indexed by Animation::Curve, so the rows must keep the order of that enum. Curves that are added
// default to 0 and curves that multiply default to 1, so a missing curve changes nothing.
constexpr CurveRow kCurveRows[Animation::kCurveCount] = {
    {"position", 0.0f, false},       {"rotation", 0.0f, true},       {"scale", 1.0f, false},
    {"orbit_rotation", 0.0f, true}, {"position_scale", 1.0f, false},
};

// One key with the same value on x, y and z; the key's other fields keep their own defaults.
AnimationCurve DefaultCurve(const CurveRow& row) {
  AnimationCurve curve;
  curve.name = row.key;
  curve.attr = kCurveAttribute;
  AnimationCurve::Key key;
  key.value[0] = key.value[1] = key.value[2] = row.defaultValue;
  curve.Keys.PushBack(key);
  return curve;
}

// A range of 0 still takes one output from the generator, so switching a range off does not shift
// the draws after it.
float SymmetricRandom(MersenneTwister& random, float range) { return UniformRandom(random, -range, range); }

// Three separate statements fix the order x, y, z. As constructor arguments the draws could run in
// an unspecified order and land on other axes.
vmath::Vector3 SymmetricRandom(MersenneTwister& random, const vmath::Vector3& range) {
  const float x = SymmetricRandom(random, range.x);
  const float y = SymmetricRandom(random, range.y);
  const float z = SymmetricRandom(random, range.z);
  return vmath::Vector3(x, y, z);
}

vmath::Vector3 ReadRange(const JSON& object, const char* key) {
  float values[3] = {};
  ReadModuleFloats(object, key, values, 3);
  return vmath::Vector3(values[0], values[1], values[2]);
}

bool WriteRange(JSONImpl& writer, const char* key, const vmath::Vector3& range) {
  const float values[3] = {range.x, range.y, range.z};
  return WriteModuleFloats(writer, key, values, 3);
}

// The scale is kModuleRadiansPerDegree for rotation ranges and 1 for the rest.
void StoreFloats(float* out, const vmath::Vector3& values, float scale) {
  out[0] = values.x * scale;
  out[1] = values.y * scale;
  out[2] = values.z * scale;
}

}  // namespace

// A curve without keys evaluates as zero, which would shrink the particles of a module that was
// never loaded to nothing; hence the defaults here.
Animation::Animation() {
  for (uint32_t i = 0; i < kCurveCount; ++i) curves[i] = DefaultCurve(kCurveRows[i]);
}

Module* Animation::Create() { return new (std::nothrow) Animation; }

uint32_t Animation::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

// The order of the draws is part of the result: the same seed gives the same particle only while
// it stands. One call takes 13 outputs, or 15 with kFlagScaleRandomXYZ, so that flag also changes
// what the orbit and position scale draws receive.
void Animation::DrawRandoms(MersenneTwister& random, Particle& particle) const {
  particle.positionRandom = SymmetricRandom(random, positionRandom);
  particle.rotationRandom = SymmetricRandom(random, rotationRandom);
  vmath::Vector3 scale;
  if ((flags & kFlagScaleRandomXYZ) != 0) {
    scale = SymmetricRandom(random, scaleRandom);
  } else {
    // One draw from the x range goes to all three axes, which keeps the particle's proportions;
    // the y and z ranges are ignored.
    scale = vmath::Vector3(SymmetricRandom(random, scaleRandom.x));
  }
  // Stored as a factor around 1: a range of 0.25 gives 0.75 to 1.25, and a range above 1 can give
  // a negative factor.
  particle.scaleFactor = vmath::Vector3(1.0f) + scale;
  particle.orbitRotationRandom = SymmetricRandom(random, orbitRotationRandom);
  particle.positionScaleFactor = vmath::Vector3(1.0f) + SymmetricRandom(random, positionScaleRandom);
}

// Without a manager there is no generator, and the particle's random fields stay as they were.
void Animation::InitParticle(Particle& particle) const {
  if (Manager* manager = Manager::GetInstance()) DrawRandoms(manager->GetRandom(), particle);
}

vmath::Vector3 Animation::Sample(Curve curve, float t) const {
  // Evaluate gets room for four components although only three are used here.
  float value[4];
  AnimationCurve::Evaluate(curves[curve], t, value);
  return vmath::Vector3(value[0], value[1], value[2]);
}

namespace {

// The particle's normalised age; a particle without a life has none to be through.
float NormalisedAge(const Particle& particle) { return particle.life > 0.0f ? particle.age / particle.life : 0.0f; }

vmath::Vector3 Multiply(const vmath::Vector3& a, const vmath::Vector3& b) {
  return vmath::Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
}

}  // namespace

// The memos are handed these counts, so an input added beyond their limit stops the build.
static_assert(Animation::kLocalInputCount <= MatrixMemo::kMaxInputs && Animation::kOrbitInputCount <= MatrixMemo::kMaxInputs);

// What the local matrix is made of: position, rotation in degrees, scale, position offset.
void Animation::LocalInputs(const Particle& particle, vmath::Vector3 (&out)[kLocalInputCount]) const {
  const float t = NormalisedAge(particle);
  out[0] = Sample(kPosition, t) + particle.positionRandom;
  // With the flag, the orbit rotation replaces the rotation curve and its draw altogether. It is
  // the same sum OrbitInputs makes, so the particle turns exactly as far as its position does.
  out[1] = (flags & kFlagApplyOrbitRotation) != 0 ? Sample(kOrbitRotation, t) + particle.orbitRotationRandom
                                                  : Sample(kRotation, t) + particle.rotationRandom;
  // The birth factor multiplies the curve: a sample of 2 with a factor of 1.25 gives 2.5.
  out[2] = Multiply(Sample(kScale, t), particle.scaleFactor);
  out[3] = positionOffset;
}

// What the orbit matrix is made of: the rotation in degrees and the position scale.
void Animation::OrbitInputs(const Particle& particle, vmath::Vector3 (&out)[kOrbitInputCount]) const {
  const float t = NormalisedAge(particle);
  out[0] = Sample(kOrbitRotation, t) + particle.orbitRotationRandom;
  out[1] = Multiply(Sample(kPositionScale, t), particle.positionScaleFactor);
}

namespace {

// The rightmost factor acts first, so the offset is itself scaled and turned. With offset (1, 0,
// 0), scale 2, 90 degrees about z and position (5, 0, 0), the particle's origin goes to (2, 0, 0),
// then (0, 2, 0), then (5, 2, 0).
vmath::Matrix4 AnimationLocalMatrix(const vmath::Vector3 (&in)[Animation::kLocalInputCount]) {
  return vmath::Matrix4::Translation(in[0]) * vmath::Matrix4::RotationZYX(in[1] * kModuleRadiansPerDegree) *
         vmath::Matrix4::Scale(in[2]) * vmath::Matrix4::Translation(in[3]);
}

// Scales before it turns: a position of (2, 0, 0) with scale 3 and 90 degrees about z becomes (6,
// 0, 0), then (0, 6, 0).
vmath::Matrix4 AnimationOrbitMatrix(const vmath::Vector3 (&in)[Animation::kOrbitInputCount]) {
  return vmath::Matrix4::RotationZYX(in[0] * kModuleRadiansPerDegree) * vmath::Matrix4::Scale(in[1]);
}

}  // namespace

// Leaves the memo alone, so it works on a const particle at the cost of building the matrix on
// each call.
vmath::Matrix4 Animation::ComputeLocalMatrix(const Particle& particle) const {
  vmath::Vector3 inputs[kLocalInputCount];
  LocalInputs(particle, inputs);
  return AnimationLocalMatrix(inputs);
}

vmath::Matrix4 Animation::ComputeOrbitMatrix(const Particle& particle) const {
  vmath::Vector3 inputs[kOrbitInputCount];
  OrbitInputs(particle, inputs);
  return AnimationOrbitMatrix(inputs);
}

// The returned reference points into the particle's memo: it lives no longer than the particle,
// and a later call can overwrite the matrix behind it.
const vmath::Matrix4& Animation::LocalMatrixFor(Particle& particle) const {
  vmath::Vector3 inputs[kLocalInputCount];
  LocalInputs(particle, inputs);
  if (!particle.localMemo.Holds(inputs, kLocalInputCount)) {
    particle.localMemo.matrix = AnimationLocalMatrix(inputs);
    // Describes the matrix just stored, so the two must be set together.
    particle.localMemo.plain = IsPlainMatrix(particle.localMemo.matrix);
  }
  return particle.localMemo.matrix;
}

const vmath::Matrix4& Animation::OrbitMatrixFor(Particle& particle) const {
  vmath::Vector3 inputs[kOrbitInputCount];
  OrbitInputs(particle, inputs);
  if (!particle.orbitMemo.Holds(inputs, kOrbitInputCount)) particle.orbitMemo.matrix = AnimationOrbitMatrix(inputs);
  return particle.orbitMemo.matrix;
}

void Animation::SetupGPUParams(GPUEmitterParams& params) const {
  params.flags |= kGpuParamsAnimation;
  GPUEmitterParams::AnimationBlock& block = params.animation;
  for (uint32_t c = 0; c < kCurveCount; ++c) {
    const float scale = kCurveRows[c].radians ? kModuleRadiansPerDegree : 1.0f;
    for (uint32_t i = 0; i < GPUEmitterParams::kCurveSamples; ++i) {
      float value[4];
      // Dividing by the sample count less one puts the first sample at t = 0 and the last at
      // exactly t = 1; five samples would sit at 0, 0.25, 0.5, 0.75 and 1. The count must
      // therefore be at least 2.
      AnimationCurve::Evaluate(curves[c], static_cast<float>(i) / (GPUEmitterParams::kCurveSamples - 1), value);
      for (int k = 0; k < 4; ++k) block.curves[c][i][k] = value[k] * scale;
    }
  }
  StoreFloats(block.positionRandom, positionRandom, 1.0f);
  StoreFloats(block.positionOffset, positionOffset, 1.0f);
  StoreFloats(block.rotationRandom, rotationRandom, kModuleRadiansPerDegree);
  const bool perAxis = (flags & kFlagScaleRandomXYZ) != 0;
  // Matches DrawRandoms: without the per-axis flag the x range stands for all three axes.
  StoreFloats(block.scaleRandom, perAxis ? scaleRandom : vmath::Vector3(scaleRandom.x), 1.0f);
  StoreFloats(block.orbitRotationRandom, orbitRotationRandom, kModuleRadiansPerDegree);
  StoreFloats(block.positionScaleRandom, positionScaleRandom, 1.0f);
  // kFlagScaleSync is masked out and does not reach the GPU record.
  block.flags = flags & (kFlagApplyOrbitRotation | kFlagScaleRandomXYZ);
}

bool Animation::Load(const JSON& object) {
  for (uint32_t i = 0; i < kCurveCount; ++i) {
    const JSON member = FindJSONMember(object, kCurveRows[i].key, kJSONTypeObject);
    // Starts from an empty curve so that nothing of an earlier load remains. A member that is
    // present but holds no keys stays empty and does not get the default.
    curves[i] = AnimationCurve();
    if (member.IsValid()) {
      curves[i].Load(member);
    } else {
      curves[i] = DefaultCurve(kCurveRows[i]);
    }
  }
  positionRandom = ReadRange(object, "position_random");
  positionOffset = ReadRange(object, "position_offset");
  rotationRandom = ReadRange(object, "rotation_random");
  scaleRandom = ReadRange(object, "scale_random");
  orbitRotationRandom = ReadRange(object, "orbit_rotation_random");
  positionScaleRandom = ReadRange(object, "position_scale_random");
  // Also clears the kFlagScaleSync a new module starts with; a file without "scale_sync" therefore
  // loads as false.
  flags = 0;
  if (ReadJSONBool(object, "apply_orbit_rot", false)) flags |= kFlagApplyOrbitRotation;
  if (ReadJSONBool(object, "scale_random_xyz", false)) flags |= kFlagScaleRandomXYZ;
  if (ReadJSONBool(object, "scale_sync", false)) flags |= kFlagScaleSync;
  return true;
}

bool Animation::Save(JSONImpl& writer) const {
  bool written = Module::Save(writer);
  // The write stands left of && so that it runs even after a failure; swapped, the first failure
  // would skip the remaining keys.
  for (uint32_t i = 0; i < kCurveCount; ++i) written = curves[i].Save(writer, kCurveRows[i].key) && written;
  written = WriteRange(writer, "position_random", positionRandom) && written;
  written = WriteRange(writer, "position_offset", positionOffset) && written;
  written = WriteRange(writer, "rotation_random", rotationRandom) && written;
  written = WriteRange(writer, "scale_random", scaleRandom) && written;
  written = WriteRange(writer, "orbit_rotation_random", orbitRotationRandom) && written;
  written = WriteRange(writer, "position_scale_random", positionScaleRandom) && written;
  // The writer's calls return 0 on success, so OR-ing them keeps any failure.
  int32_t failed = writer.WriteBool("apply_orbit_rot", (flags & kFlagApplyOrbitRotation) != 0);
  failed |= writer.WriteBool("scale_random_xyz", (flags & kFlagScaleRandomXYZ) != 0);
  failed |= writer.WriteBool("scale_sync", (flags & kFlagScaleSync) != 0);
  return written && failed == 0;
}

}  // namespace vrx::vfx::module

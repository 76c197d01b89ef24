#include "core/vfx/module/vfx_module_noise.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/vfx/module/vfx_module_event.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_random.h"

namespace vrx::vfx::module {
namespace {

// A 32-bit draw spread over the 360 degrees of a turn.
constexpr float kDrawsPerDegree = 11930465.0f;
constexpr float kTwoPowMinus32 = 2.3283064e-10f;
// Turns up to this many degrees are made in one frame; larger ones take 1/30 s per this much.
constexpr float kQuickTurnDegrees = 10.0f;

// The unit vector v turned about the unit axis by `degrees`, normalised; v when that has no
// length.
vmath::Vector3 TurnAbout(const vmath::Vector3& v, const vmath::Vector3& axis, float degrees) {
  const vmath::Vector3 turned = vmath::Rotate(vmath::Quat::Rotation(degrees * kModuleRadiansPerDegree, axis), v);
  const float length = vmath::Length(turned);
  return length > 0.0f && std::isfinite(length) ? turned / length : v;
}

}  // namespace

Module* Noise::Create() { return new (std::nothrow) Noise; }

uint32_t Noise::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

void Noise::InitParticle(Particle& particle) const { UpdateParticle(particle); }

void Noise::UpdateParticle(Particle& particle) const {
  if (noiseType != kTypeTurbulence) return;
  const float period = param[0];
  if (particle.previousAge > FLT_EPSILON) {
    // Without a period there is no later pick (an age divided by 0 has no period to count).
    if (!(period > 0.0f)) return;
    if (std::floor(particle.previousAge / period) == std::floor(particle.age / period)) return;
  }
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  PickTarget(manager->GetRandom(), particle);
}

void Noise::PickTarget(MersenneTwister& random, Particle& particle) const {
  const float length = vmath::Length(particle.direction);
  if (!(length > 0.0f) || !std::isfinite(length)) {
    particle.noiseTarget = vmath::Vector3();
    particle.noiseRate = 0.0f;
    return;
  }
  const vmath::Vector3 d = particle.direction / length;
  vmath::Vector3 reference(0.0f, 1.0f, 0.0f);
  if (std::fabs(d.x) < FLT_EPSILON && std::fabs(d.z) < FLT_EPSILON) reference = vmath::Vector3(d.y > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f);
  const float spin = static_cast<float>(random.Next()) / kDrawsPerDegree - 180.0f;
  const vmath::Vector3 tilt = TurnAbout(reference, d, spin);
  const float largest = param[1];
  const float angle = UniformRandom(random, largest * 0.7f, largest);
  const bool negative = static_cast<float>(random.Next()) * kTwoPowMinus32 < 0.5f;
  particle.noiseTarget = TurnAbout(d, tilt, negative ? -angle : angle);
  particle.noiseRate = angle < kQuickTurnDegrees ? 1.0f : kQuickTurnDegrees / angle;
}

void Noise::SetupGPUParams(GPUEmitterParams& params) const {
  params.flags |= kGpuParamsNoise;
  params.noise.noiseType = noiseType;
  for (int i = 0; i < 4; ++i) params.noise.param[i] = param[i];
}

bool Noise::Load(const JSON& object) {
  noiseType = ReadJSONInt(object, "noise_type", 0);
  ReadModuleFloats(object, "param", param, 4);
  if (noiseType == kTypeTurbulence && param[0] > 0.0f) param[0] = std::max(param[0], Event::kMinInterval);
  return true;
}

bool Noise::Save(JSONImpl& writer) const {
  bool written = Module::Save(writer);
  const int32_t failed = writer.WriteInt("noise_type", noiseType);
  written = WriteModuleFloats(writer, "param", param, 4) && written;
  return written && failed == 0;
}

}  // namespace vrx::vfx::module

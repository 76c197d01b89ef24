/*
 * Drags a chain of trail points behind each particle and hands the drawing to the GPU particle
 * manager. InitParticle attaches the trail storage, PostInitParticle fills it from the particle's
 * world matrix, and UpdateParticle moves it every frame, so the three have to run in that order. A
 * particle without a trail work still gets its material update. The module's own settings are only
 * read while particles run; what changes lives in the particle and its trail work.
 */
#include "core/vfx/module/vfx_module_trail_renderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/collision/collision_primitives.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_gpu_particle_manager.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/vfx/vfx_trail_work.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx::module {
namespace {

// Follow rates are set for 30 frames a second.
constexpr float kBaseFps = 30.0f;
// The follow factor of the last point. At 1/30 s a frame it gives k = min(1, 1.5) = 1, a full step
// onto the point ahead; at 1/60 s it gives 0.75, so the tail lags.
constexpr float kTailFollowFactor = 1.5f;

// Prefers the manager that owns the particle's effect instance and falls back to the global one
// only when the particle has no such owner. The result can be null on either path, so callers test
// it.
Manager* GetParticleManager(const Particle& particle) {
  const EmitterInstance* owner = particle.emitter;
  return owner != nullptr && owner->instance != nullptr ? owner->instance->manager : Manager::GetInstance();
}

// `from` turned towards `to` by t and normalised; `to` when the turn has no direction (opposite
// axes have no arc between them).
vmath::Vector3 TurnAxis(const vmath::Vector3& from, const vmath::Vector3& to, float t) {
  const vmath::Vector3 turned = vmath::Slerp(t, from, to);
  const float length = vmath::Length(turned);
  // A zero, infinite or NaN length would spoil the axis for good, since later updates start from
  // the stored value.
  return length > 0.0f && std::isfinite(length) ? turned / length : to;
}

}  // namespace

Module* TrailRenderer::Create() { return new (std::nothrow) TrailRenderer; }

TrailRenderer::TrailRenderer() {
  kind = kKindTrail;
  cullMode = 0;
}

uint32_t TrailRenderer::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

bool TrailRenderer::Load(const JSON& object) {
  const bool loaded = Renderer::Load(object);
  // These fallbacks differ from the construction defaults: an object without "point_count" gives 0
  // points and so no ribbon, not 16. The value is kept unchecked here; PostInitParticle applies
  // the range.
  pointCount = ReadJSONInt(object, "point_count", 0);
  subdivCount = ReadJSONInt(object, "subdiv_count", 0);
  width = ReadJSONFloat(object, "width", 0.0f);
  widthBias = ReadJSONFloat(object, "width_bias", 0.5f);
  widthAxis = ReadJSONInt(object, "width_axis", 0);
  trailFlag = ReadJSONInt(object, "trail_flag", 0);
  return loaded;
}

bool TrailRenderer::Save(JSONImpl& writer) const {
  const bool written = Renderer::Save(writer);
  int32_t failed = writer.WriteInt("point_count", pointCount);
  // Failures are gathered with |=, so a failed write does not keep the later keys from being
  // written.
  failed |= writer.WriteInt("subdiv_count", subdivCount);
  failed |= writer.WriteFloat("width", width);
  failed |= writer.WriteFloat("width_bias", widthBias);
  failed |= writer.WriteInt("width_axis", widthAxis);
  failed |= writer.WriteInt("trail_flag", trailFlag);
  return written && failed == 0;
}

bool TrailRenderer::SetupEmitterInstance(EmitterInstance&) const {
  if (materialInstance == nullptr) {
    VRX_LOG(2, "描画モジュールにシェーダーがセットされていません");
    return false;
  }
  return true;
}

void TrailRenderer::InitParticle(Particle& particle) const {
  // On a particle that has no trail yet this only fills the material block, because the point loop
  // needs a trail work.
  UpdateParticle(particle);
  Manager* manager = GetParticleManager(particle);
  // A particle that already holds a trail keeps it; allocating again would lose the first pair.
  if (manager == nullptr || particle.trailWork != nullptr) return;
  GPUParticleManager& gpu = manager->GetGPUParticleManager();
  GPUTrailWork* gpuWork = gpu.AllocateTrailWork(this, &particle);
  if (gpuWork == nullptr) return;
  TrailWork* trail = manager->AllocateTrailWork();
  if (trail == nullptr) {
    // Gives the GPU half back, as nothing else refers to it yet and it would stay taken.
    gpu.ReleaseTrailWork(gpuWork);
    return;
  }
  trail->gpuWork = gpuWork;
  particle.trailWork = trail;
}

vmath::Vector3 TrailRenderer::GetWidthAxis(const Particle& particle) const {
  const int32_t number = widthAxis == 1 || widthAxis == 2 ? widthAxis : 0;
  const vmath::Vector3 axis = particle.worldMatrix.col[number].GetXYZ();
  const float length = vmath::Length(axis);
  // Dividing by the length removes the particle's scale, which the matrix columns carry. A
  // particle scaled to zero takes the unit axis below instead.
  if (length > 0.0f && std::isfinite(length)) return axis / length;
  vmath::Vector3 unit(0.0f);
  (number == 0 ? unit.x : number == 1 ? unit.y : unit.z) = 1.0f;
  return unit;
}

void TrailRenderer::PostInitParticle(Particle& particle) const {
  TrailWork* trail = particle.trailWork;
  if (trail == nullptr) return;
  // A count outside the 64 points a trail holds gives no points (a negative one would pass an
  // "at most 64" test and index far past them).
  const bool fits = pointCount >= 0 && pointCount <= static_cast<int32_t>(TrailWork::kMaxPoints);
  trail->pointCount = fits ? static_cast<uint32_t>(pointCount) : 0;
  const vmath::Vector3 position = particle.worldMatrix.GetTranslation();
  const vmath::Vector3 axis = GetWidthAxis(particle);
  // All points start on the particle, so the ribbon has no length until it moves.
  for (uint32_t i = 0; i < trail->pointCount; ++i) {
    TrailPoint& point = trail->points[i];
    point.position = position;
    point.axis = axis;
    // The weight then spreads from the head: with three points at 1/30 s a frame, the weights go
    // 1, 0, 0, then 1, 1, 0, then 1, 1, 1.
    point.weight = i == 0 ? 1.0f : 0.0f;
  }
}

void TrailRenderer::UpdateParticle(Particle& particle) const {
  TrailWork* trail = particle.trailWork;
  // Zero covers both a missing trail and an empty one, and the test below keeps n - 1 from
  // wrapping.
  const uint32_t n = trail != nullptr ? std::min(trail->pointCount, TrailWork::kMaxPoints) : 0;
  if (n > 0) {
    TrailPoint& head = trail->points[0];
    // The head is placed before the loop, so point 1 follows its new position, not last frame's.
    head.position = particle.worldMatrix.GetTranslation();
    head.axis = GetWidthAxis(particle);
    head.weight = 1.0f;
    // From the tail forwards, so that each point follows what its predecessor was before this
    // update; a lone head has nothing to follow it.
    const float step = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
    float f = kTailFollowFactor;
    for (uint32_t i = n - 1; i >= 1; --i) {
      // The cap stops a long frame from carrying a point past the one ahead. With four points at
      // 1/60 s, f runs 1.5, 1.83, 2.17 from the tail, and k is 0.75, 0.92 and 1.
      const float k = std::min(1.0f, f * particle.frameTime * kBaseFps);
      TrailPoint& point = trail->points[i];
      const TrailPoint& ahead = trail->points[i - 1];
      point.position = vmath::Lerp(k, point.position, ahead.position);
      point.weight += (ahead.weight - point.weight) * k;
      point.axis = TurnAxis(point.axis, ahead.axis, k);
      f += step;
    }
  }
  UpdateParticleMaterial(particle);
}

void TrailRenderer::DrawEmitterInstance(EmitterInstance& emitterInstance, MeshDrawContext& context) const {
  Manager* manager = emitterInstance.instance != nullptr ? emitterInstance.instance->manager : Manager::GetInstance();
  if (manager != nullptr) manager->GetGPUParticleManager().DrawTrails(context, emitterInstance);
}

// The helper takes a half-size: a width of 0.5 reaches 0.25 to each side of the origin.
void TrailRenderer::GetLocalBounds(collision::AABB& out) const { SetCubeBounds(out, width * 0.5f); }

}  // namespace vrx::vfx::module

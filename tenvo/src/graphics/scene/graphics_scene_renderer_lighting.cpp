// The scene renderer's lighting inputs of a frame: the light clusters with their planes and
// probes, the environment probes blended into the frame's cube, the shadow-caster budgets and the
// shadow maps rebuilt for another shadow quality.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/graphics/camera.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/graphics/shadow/shadow_caster.h"
#include "graphics/lighting/graphics_environment_cube.h"
#include "graphics/visibility/graphics_hiz.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_renderer.h"

namespace tenvo::graphics {
namespace {

constexpr float kViewChangeEpsilon = 1.1920929e-7f;
// The grid has 32 * 18 * 8 = 4608 clusters. The shared count is checked against it below, so
// changing one dimension means changing kClusterCount too, as well as the corner steps in
// WriteClusterPlanes.
constexpr uint32_t kGridColumns = 32;
constexpr uint32_t kGridRows = 18;
constexpr uint32_t kGridSlices = 8;
constexpr uint32_t kCullGroupSize = 64;
constexpr uint32_t kFullShadowBudget = 128;
// The light culling's bindings.
constexpr uint32_t kCullSlotClusterConstants = 1;
constexpr uint32_t kCullSlotLights = 0;
constexpr uint32_t kCullSlotProbes = 1;
constexpr uint32_t kCullSlotPlanes = 2;
constexpr uint32_t kCullSlotHiZ = 3;

static_assert(kGridColumns * kGridRows * kGridSlices == SceneRenderer::kClusterCount);
static_assert(LightProbeRecord::kShaderFloats * sizeof(float) == SceneRenderer::kLightProbeBytes);

// The plane through the eye and two corners, its normal towards the tile's inside, w = 0.
vmath::Vector4 PlaneThrough(const vmath::Vector3& first, const vmath::Vector3& second) {
  const vmath::Vector3 normal = vmath::Normalize(vmath::Cross(first, second));
  return vmath::Vector4(normal, 0.0f);
}

}  // namespace

// Fills 16 floats for each cluster, so out must have room for 4608 * 16 = 73728 floats. The side
// planes pass through the eye and do not depend on depth, so the four planes of a tile are
// computed once and repeated for every slice.
void SceneRenderer::WriteClusterPlanes(float fov, float aspect, float* out) {
  const float t = std::tan(fov * 0.5f);
  // The distance at which the view is 2 high and 2 * aspect wide. For a fov of 90 degrees t is 1
  // and z is -1; a zero t would divide by zero, so it takes -1 as well.
  const float z = t != 0.0f ? -1.0f / t : -1.0f;
  // The corner at point column c and point row r (rows from the bottom).
  const auto corner = [&](uint32_t column, uint32_t row) {
    // 32 columns of aspect / 16 run from -aspect to +aspect, and 18 rows of 1 / 9 from -1 to +1.
    // Corner (16, 9) is therefore the middle of the view, at x = 0 and y = 0.
    return vmath::Vector3(-aspect + static_cast<float>(column) * (aspect / 16.0f), static_cast<float>(row) / 9.0f - 1.0f,
                          z);
  };
  for (uint32_t row = 0; row < kGridRows; ++row) {
    // Cluster rows count from the top of the view.
    const uint32_t bottom = kGridRows - 1 - row;
    for (uint32_t column = 0; column < kGridColumns; ++column) {
      const vmath::Vector3 bottomLeft = corner(column, bottom);
      const vmath::Vector3 topLeft = corner(column, bottom + 1);
      const vmath::Vector3 bottomRight = corner(column + 1, bottom);
      const vmath::Vector3 topRight = corner(column + 1, bottom + 1);
      // Left, right, bottom, top. The order of the two corners decides which way the normal
      // points, so swapping a pair would turn that plane outwards.
      const vmath::Vector4 planes[4] = {PlaneThrough(bottomLeft, topLeft), PlaneThrough(topRight, bottomRight),
                                        PlaneThrough(bottomRight, bottomLeft), PlaneThrough(topLeft, topRight)};
      for (uint32_t slice = 0; slice < kGridSlices; ++slice) {
        // Slices are outermost, then rows, then columns. Slice 1, row 2, column 3 is cluster 576 +
        // 64 + 3 = 643, which starts at float 10288.
        float* record = out + (slice * kGridColumns * kGridRows + row * kGridColumns + column) * 16;
        for (uint32_t i = 0; i < 4; ++i) {
          record[i * 4 + 0] = planes[i].x;
          record[i * 4 + 1] = planes[i].y;
          record[i * 4 + 2] = planes[i].z;
          record[i * 4 + 3] = planes[i].w;
        }
      }
    }
  }
}

// Needs the frame's probes already gathered in the accumulator. It also picks the probes around
// the eye that BlendEnvironmentProbes works from, so it has to run before that method.
void SceneRenderer::UpdateLightClusters(vrx::Renderer* renderer) {
  if (renderer == nullptr || camera == nullptr) return;
  // The planes depend only on fov and aspect, so they are rewritten just when one of these
  // changes.
  if (std::fabs(camera->fov - clusterFov_) > kViewChangeEpsilon || std::fabs(camera->aspect - clusterAspect_) > kViewChangeEpsilon) {
    if (clusterPlanes_ != nullptr) {
      if (void* mapped = clusterPlanes_->Map(renderer, false, true)) {
        WriteClusterPlanes(camera->fov, camera->aspect, static_cast<float*>(mapped));
        clusterPlanes_->Unmap(renderer);
        // Remembered only after a successful map; a failed one leaves the old values, and the next
        // call tries again.
        clusterFov_ = camera->fov;
        clusterAspect_ = camera->aspect;
      }
    }
  }

  const uint32_t probeCount = static_cast<uint32_t>(accumulator_.lightProbes.GetCount());
  const uint32_t written = std::min(probeCount, kLightProbeCount);
  uint32_t words[kClusterConstantBytes / sizeof(uint32_t)] = {};
  words[0] = GetPointLightsPacked();
  words[1] = static_cast<uint32_t>(GetSpotLightsPacked());
  // The shaders read only the probes the buffer holds.
  words[2] = written;
  // Without a pyramid these three words keep the zeros they were initialized with.
  if (hiz_ != nullptr) {
    words[3] = static_cast<uint32_t>(hiz_->GetLevelCount() - 1);
    words[4] = static_cast<uint32_t>(hiz_->GetLevel0Width());
    words[5] = static_cast<uint32_t>(hiz_->GetLevel0Height());
  }
  const float negatedNear = -camera->nearClip;
  // Copies the bits of the float. A plain assignment would convert to an integer and turn -0.1
  // into 0.
  std::memcpy(&words[6], &negatedNear, sizeof negatedNear);
  if (clusterConstants_ != nullptr) {
    if (void* mapped = clusterConstants_->Map(renderer)) {
      std::memcpy(mapped, words, sizeof words);
      clusterConstants_->Unmap(renderer);
    }
  }

  // Nearest first; equal depths may come in any order.
  std::sort(accumulator_.lightProbes.begin(), accumulator_.lightProbes.end(),
            [](const SceneAccumulator::LightProbeEntry& a, const SceneAccumulator::LightProbeEntry& b) {
              return a.viewDepth < b.viewDepth;
            });
  // Runs after the sort, so when there are more probes than the buffer holds, the ones with the
  // smallest view depth are kept.
  if (lightProbes_ != nullptr && written != 0) {
    if (auto* mapped = static_cast<uint8_t*>(lightProbes_->Map(renderer, false, true))) {
      for (uint32_t i = 0; i < written; ++i) {
        const LightProbeRecord* probe = accumulator_.lightProbes[i].probe;
        if (probe != nullptr) {
          std::memcpy(mapped + i * kLightProbeBytes, probe->shaderData, kLightProbeBytes);
        } else {
          // An entry without a record still fills its slot, so the later records keep the index
          // that matches the sorted list.
          std::memset(mapped + i * kLightProbeBytes, 0, kLightProbeBytes);
        }
      }
      lightProbes_->Unmap(renderer);
    }
  }

  pickedCount_ = 0;
  for (uint32_t i = 0; i < written && pickedCount_ < kMaxPickedProbes; ++i) {
    const LightProbeRecord* probe = accumulator_.lightProbes[i].probe;
    if (probe == nullptr || probe->cube == nullptr) continue;
    // Compares squares to avoid a root, and the border counts as inside: with radius 10 and an
    // offset of (6, 8, 0), 100 <= 100 picks the probe.
    if (vmath::LengthSqr(camera->eye - probe->centre) <= probe->radius * probe->radius) {
      pickedProbes_[pickedCount_++] = probe;
    }
  }

  Manager* manager = Manager::GetInstance();
  renderer->SetComputeShader(manager != nullptr ? manager->computeShaders[Manager::kComputeLightCull] : nullptr);
  renderer->SetCSConstantBuffer(0, frameConstants_);
  renderer->SetCSConstantBuffer(kCullSlotClusterConstants, clusterConstants_);
  renderer->SetCSResource(kCullSlotLights, lightBuffer_);
  renderer->SetCSResource(kCullSlotProbes, lightProbes_);
  renderer->SetCSResource(kCullSlotPlanes, clusterPlanes_);
  renderer->SetCSResource(kCullSlotHiZ, hiz_ != nullptr ? hiz_->GetTexture() : static_cast<vrx::Texture*>(nullptr));
  renderer->SetCSUnorderedAccess(0, clusterLightIndex_, nullptr);
  // 4608 / 64 = 72 groups. The division must leave no remainder, or the last clusters would get no
  // group.
  renderer->Dispatch(kClusterCount / kCullGroupSize, 1, 1);
  // Releases the index from writing, since InjectVolumeFog binds it as an input.
  renderer->SetCSUnorderedAccess(0, static_cast<vrx::GPUBuffer*>(nullptr), nullptr);
  for (uint32_t slot : {kCullSlotLights, kCullSlotProbes, kCullSlotPlanes}) {
    renderer->SetCSResource(slot, static_cast<vrx::GPUBuffer*>(nullptr));
  }
  renderer->SetCSConstantBuffer(kCullSlotClusterConstants, nullptr);
}

// Starts from the environment cube's current texture when there is one, then lets the picked
// probes replace it or blend over it. Every early return leaves a usable choice in globalCubemap
// unchanged.
void SceneRenderer::BlendEnvironmentProbes(vrx::Renderer* renderer) {
  if (accumulator_.environmentCube != nullptr) {
    accumulator_.environmentCube->Update(renderer);
    if (vrx::Texture* current = accumulator_.environmentCube->GetCurrent()) accumulator_.globalCubemap = current;
  }
  if (pickedCount_ == 0 || camera == nullptr) return;
  // Up to kMaxPickedProbes sources can be followed by the global cube, so the arrays need room for
  // one more than that.
  vrx::Texture* sources[CubemapFilterConstants::kMaxSources] = {};
  float weights[CubemapFilterConstants::kMaxSources] = {};
  uint32_t count = 0;
  float sum = 0.0f;
  for (uint32_t i = 0; i < pickedCount_; ++i) {
    const LightProbeRecord& probe = *pickedProbes_[i];
    const float d = vmath::Length(camera->eye - probe.centre);
    // Fades from the centre outwards. With d = 5, a scale of 0.1, an exponent of 2 and an
    // intensity of 0.8 the weight is (1 - 0.25) * 0.8 = 0.6.
    const float weight =
        std::max(1.0f - std::pow(std::fabs(d * probe.falloffScale), probe.falloffExponent), 0.0f) * probe.intensity;
    // Written as a negation so that a NaN weight is skipped too.
    if (!(weight > 0.0f)) continue;
    // One probe at full weight takes over alone, without a blend, even if earlier probes have
    // already been gathered.
    if (weight >= 1.0f) {
      accumulator_.globalCubemap = probe.cube;
      return;
    }
    sources[count] = probe.cube;
    weights[count] = weight;
    sum += weight;
    ++count;
  }
  if (!(sum > 0.0f)) return;
  // The global cube fills what the probes leave open: weights 0.5 and 0.2 leave it 0.3. From a sum
  // of 1 upwards it is left out, and the weights go to the blender as they are.
  if (sum < 1.0f) {
    sources[count] = accumulator_.globalCubemap;
    weights[count] = std::max(1.0f - sum, 0.0f);
    ++count;
  }
  // If the blend cannot be made, globalCubemap keeps the cube it had.
  if (cubeBlender_ != nullptr && cubeBlender_->Blend(renderer, blendedCube_, sources, weights, count)) {
    accumulator_.globalCubemap = blendedCube_;
  }
}

void SceneRenderer::SetFullShadowBudget() {
  if (shadow_ != nullptr) ApplySplitBudget(*shadow_, kFullShadowBudget, false);
}

// The clamped quality is stored even when there is no shadow renderer; -1, for example, becomes 0.
void SceneRenderer::RebuildShadowMaps(int32_t quality) {
  shadowQuality_ = std::clamp(quality, 0, static_cast<int32_t>(kShadowQualityCount) - 1);
  if (shadow_ == nullptr) return;
  vrx::ShadowMapRenderer::InitParam settings;
  BuildShadowSettings(shadowQuality_, &settings);
  // A registry shared with other renderers outlives the rebuild; the renderer's own is made anew.
  vrx::ShadowCasterRegistry* registry = shadow_->GetRegistry();
  // The registry and its owner are asked for before Finalize tears the shadow renderer down.
  if (registry != nullptr && registry->GetOwner() != shadow_) settings.registry = registry;
  shadow_->Finalize();
  shadow_->Initialize(settings);
  // Follows Initialize, so that the cascades are configured on the rebuilt maps.
  ConfigureCascades();
}

}  // namespace tenvo::graphics

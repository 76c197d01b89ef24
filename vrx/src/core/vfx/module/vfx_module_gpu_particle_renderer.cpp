/*
 * Hooks a mesh renderer's emitter instances up to the manager's GPU particle system.
 * SetupEmitterInstance attaches pooled work to the instance, SetupGPUParams turns curves and
 * material settings into plain numbers in the emitter's GPU record, and DrawEmitterInstance hands
 * the draw to the GPU particle manager. The link between them is emitterInstance.gpuWork, which is
 * set only when the shader row is of the GPU kind and both allocations succeed.
 */
#include "core/vfx/module/vfx_module_gpu_particle_renderer.h"

#include <algorithm>
#include <new>

#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_gpu_emitter_instance_work.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_gpu_particle_manager.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_render_types.h"
#include "core/text/vrx_hash.h"

namespace vrx::vfx::module {
namespace {

// Below this a fade width or a fade range counts as none: the shaders divide by it.
constexpr float kSmallestWidth = 1.1920929e-7f;
// Bit of the record's flags for a screen-space emitter.
constexpr uint32_t kRecordScreenSpace = 0x20000000;

// Spreads the samples evenly from age 0 to exactly age 1, which is why it divides by the count
// minus one: with 8 samples the step is 1/7. `keys` must have room for kCurveSamples rows.
void SampleCurve(const AnimationCurve& curve, float (*keys)[4]) {
  for (uint32_t i = 0; i < GPUEmitterParams::kCurveSamples; ++i) {
    AnimationCurve::Evaluate(curve, static_cast<float>(i) / (GPUEmitterParams::kCurveSamples - 1), keys[i]);
  }
}

// The value of the curve's first key, 0 without keys.
float FirstKey(const AnimationCurve& curve, uint32_t component) {
  return curve.Keys.IsEmpty() ? 0.0f : curve.Keys[0].value[component];
}

// Can return null when the emitter instance has no owning instance, so callers check the result.
Manager* GetManager(const EmitterInstance& emitterInstance) {
  return emitterInstance.instance != nullptr ? emitterInstance.instance->manager : Manager::GetInstance();
}

}  // namespace

Module* GPUParticleRenderer::Create() { return new (std::nothrow) GPUParticleRenderer; }

GPUParticleRenderer::GPUParticleRenderer() { kind = kKindGpu; }

uint32_t GPUParticleRenderer::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

bool GPUParticleRenderer::SetupEmitterInstance(EmitterInstance& emitterInstance) const {
  if (!MeshRenderer::SetupEmitterInstance(emitterInstance)) return false;
  // Success without gpuWork: the base class has already set the mesh, which is all a CPU emitter
  // instance gets here.
  if (shaderRow == nullptr || shaderRow->kind != kShaderGpu) return true;
  Manager* manager = GetManager(emitterInstance);
  if (manager == nullptr) return true;
  GPUParticleManager& gpu = manager->GetGPUParticleManager();
  // Held until return, so both allocations and the linking happen under one lock.
  plat::ScopedLock<plat::RecursiveMutex> lock(manager->GetMutex());
  GPUEmitterInstanceWork* work = gpu.AllocateEmitterInstanceWork();
  if (work == nullptr) return false;
  GPUEmitterWork* emitterWork = gpu.AcquireEmitterWork(emitter);
  if (emitterWork == nullptr) {
    // Hands the first allocation back, otherwise each failed setup would use up one pool entry.
    gpu.ReleaseEmitterInstanceWork(work);
    return false;
  }
  // The links go both ways and are made last, so a failed setup leaves gpuWork untouched.
  work->emitterInstance = &emitterInstance;
  work->emitterWork = emitterWork;
  emitterInstance.gpuWork = work;
  return true;
}

void GPUParticleRenderer::SetupGPUParams(GPUEmitterParams& params) const {
  // Adds its bit and keeps the others. The screen-space bit is read from the same flags below, so
  // it must be set before this call.
  params.flags |= kGpuParamsRenderer;
  GPUEmitterParams::RendererBlock& block = params.renderer;
  SampleCurve(color, block.color);
  SampleCurve(specular, block.specular);
  // Rows of block.uv beyond the module's texture count are not written here.
  const uint32_t slots = static_cast<uint32_t>(std::min<uint64_t>(textures.GetCount(), kMaxTextureSlots));
  for (uint32_t k = 0; k < slots; ++k) SampleCurve(textures[k].uvInfo, block.uv[k]);
  for (uint32_t i = 0; i < 4; ++i) block.shapeParam[i] = shapeParam[i];
  // These three are single values, not sampled curves: later keys of dissolve and distortion do
  // not reach this block.
  block.param2[0] = FirstKey(dissolve, 0);
  block.param2[1] = FirstKey(distortion, 0);
  block.param2[2] = FirstKey(distortion, 1);
  // Repacks the module's flags into bits 0 and 1; with both billboard flags set the value is 3.
  block.flags = ((flags & kFlagBillboard) != 0 ? 1u : 0u) | ((flags & kFlagBillboardY) != 0 ? 2u : 0u);
  block.cameraType = (params.flags & kRecordScreenSpace) != 0 ? 1u : 0u;
  block.uvMask = GetTextureBits();
  block.cameraDirectionBias = cameraDirBias;
  block.rimAlpha = rimAlpha;
  // Stored as a reciprocal: a width of 0.5 becomes 2, and no width becomes 0 instead of a division
  // by zero.
  block.depthFadeWidthInv = depthFadeWidth > kSmallestWidth ? 1.0f / depthFadeWidth : 0.0f;
  // The two distances may be set in either order: 10 and 2 are stored as 2 and 10.
  const float nearFade = std::min(cameraFadeParam[0], cameraFadeParam[2]);
  float farFade = std::max(cameraFadeParam[0], cameraFadeParam[2]);
  if (farFade - nearFade < kSmallestWidth) farFade = nearFade + kSmallestWidth;
  block.cameraFadeParam[0] = nearFade;
  block.cameraFadeParam[1] = cameraFadeParam[1];
  block.cameraFadeParam[2] = farFade;
  block.cameraFadeParam[3] = cameraFadeParam[3];
}

void GPUParticleRenderer::DrawEmitterInstance(EmitterInstance& emitterInstance, MeshDrawContext& context) const {
  Manager* manager = GetManager(emitterInstance);
  if (manager != nullptr) manager->GetGPUParticleManager().DrawParticles(context, emitterInstance);
}

}  // namespace vrx::vfx::module

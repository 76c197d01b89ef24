/*
 * Runs fog particles on the GPU: the manager owns buffers shared by a fixed number of slots, and
 * each renderer draws one slot's share of them. CreateResources makes a renderer ready, and a
 * later Compute gives it a slot, uploads its parameter block and sets up its particles. Each
 * Compute then simulates and sorts, and Draw issues an indirect draw with the arguments kept for
 * its slot. The manager's recursive mutex guards the slots and the ready flag, since Draw, Compute
 * and ReleaseResources all depend on them.
 */
#include "graphics/lighting/graphics_particlefogrenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/manager/graphics_material.h"
#include "graphics/visibility/graphics_mesh_instance.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;

constexpr uint32_t kSortBytes = ParticleFogManager::kParticleCount * sizeof(uint32_t);
// The group counts are fixed here, while the threads per group are declared in the compute
// programs, so the two have to change together.
constexpr uint32_t kInitGroups = 256;
constexpr uint32_t kSimulateGroupsX = 16;
constexpr uint32_t kSimulateGroupsY = 64;
constexpr uint32_t kSortGroups = 64;
constexpr uint32_t kSortSlot = 2;
constexpr uint32_t kTextureConstantSlot = 2;
// Texture-sampling codes of the fog texture: clamped on both axes, linear.
constexpr uint32_t kAddressClamp = 2;
constexpr uint32_t kFilterLinear = 1;

// Writes `count` floats from float `first` of the material-instance parameter of that name and
// marks the instance's constants dirty; a parameter the shaders do not have is skipped.
void WriteParam(vrx::MaterialInstance* instance, const char* name, uint32_t first, const float* values,
                uint32_t count) {
  // A null instance is accepted, so the setters may run before CreateResources; it applies the
  // kept values again once the instance exists. The range from first to first + count has to lie
  // inside the entry's value.
  vrx::MaterialInstance::ParamEntry* entry = instance != nullptr ? instance->FindParam(name) : nullptr;
  if (entry == nullptr) return;
  std::memcpy(entry->value + first * sizeof(float), values, count * sizeof(float));
  instance->MarkDirty();
}

vrx::GPUBuffer* MakeBuffer(uint32_t size, uint32_t stride, bool structured, bool unorderedAccess, bool dynamic,
                           const void* data, const vrx::GPUBufferFiller& filler) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return nullptr;
  vrx::GPUBufferDesc desc;
  desc.size = size;
  desc.stride = stride;
  desc.structured = structured ? 1 : 0;
  desc.shaderResource = 1;
  desc.unorderedAccess = unorderedAccess ? 1 : 0;
  desc.dynamic = dynamic ? 1 : 0;
  return device->CreateGPUBuffer(desc, data, filler);
}

void PutInt(uint8_t* out, uint32_t offset, int32_t value) { std::memcpy(out + offset, &value, sizeof value); }

// 1 / max(epsilon, end - begin): equal distances give a large factor, never a division by zero.
float FadeFactor(float begin, float end) { return 1.0f / std::max(ParticleFogRenderer::kEpsilon, end - begin); }

// Covers the slots that the passes in InitializeFog and Compute bind between them: outputs 0 to 2,
// resources 1 to 4 and constant buffer 2. A pass that binds another slot needs it added here,
// because these buffers change between being written by one pass and read by the next.
void UnbindCompute(vrx::Renderer* renderer) {
  for (uint32_t slot = 0; slot < 3; ++slot) renderer->SetCSUnorderedAccess(slot, static_cast<vrx::GPUBuffer*>(nullptr), nullptr);
  for (uint32_t slot = 1; slot < 5; ++slot) renderer->SetCSResource(slot, static_cast<vrx::GPUBuffer*>(nullptr));
  renderer->SetCSConstantBuffer(2, nullptr);
  renderer->SetComputeShader(nullptr);
}

}  // namespace

// Rounds up to a power of two. Taking the logarithm of count - 1 keeps exact powers as they are:
// 100 and 128 both give 128, and 129 gives 256. Counts of 2 and below, zero and negatives
// included, return early, which also avoids the logarithm of 0.
int32_t ParticleFogManager::SortSize(int32_t count) {
  if (count <= 2) return 2;
  return 1 << (static_cast<int32_t>(std::floor(std::log2(static_cast<double>(count - 1)))) + 1);
}

void ParticleFogManager::WriteInitialParticles(void* data) {
  auto* bytes = static_cast<uint8_t*>(data);
  std::memset(bytes, 0, static_cast<size_t>(kParticleCount) * kParticleBytes);
  const float one = 1.0f;
  for (uint32_t i = 0; i < kParticleCount; ++i) {
    uint8_t* particle = bytes + static_cast<size_t>(i) * kParticleBytes;
    std::memcpy(particle + 60, &one, sizeof one);
    // The time starts again at 0 in each slot, so a slot's particles are staggered: its third one
    // gets 2 * kParticleTimeStep. The byte offsets have to match the particle layout in the
    // shaders.
    const float t = static_cast<float>(i % kParticlesPerSlot) * kParticleTimeStep;
    std::memcpy(particle + 96, &t, sizeof t);
    std::memcpy(particle + 100, &t, sizeof t);
  }
}

// All or nothing: if one buffer is missing, the rest are released again, so IsReady tells whether
// the whole set exists.
bool ParticleFogManager::Initialize() {
  Finalize();
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  parameters_ = MakeBuffer(kSlotCount * kBlockBytes, kBlockBytes, true, true, false, nullptr,
                           [](void* data) { std::memset(data, 0, kSlotCount * kBlockBytes); });
  // Dynamic because Compute maps it on each run; the buffers that the compute programs write are
  // not.
  slotFlags_ = MakeBuffer(kSlotCount * sizeof(uint32_t), sizeof(uint32_t), true, false, true, nullptr, nullptr);
  uint32_t initial[kSlotCount * kDrawArgumentBytes / sizeof(uint32_t)] = {};
  // Each slot has five words, the arguments of an indexed indirect draw, so the stride of 5 must
  // agree with kDrawArgumentBytes. The instance count, the second word, starts at 0, and a slot
  // draws nothing until the GPU writes a count there.
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) initial[slot * 5] = 6;  // the quad's six indices
  vrx::GPUBufferDesc arguments;
  arguments.size = sizeof initial;
  arguments.raw = 1;
  arguments.unorderedAccess = 1;
  arguments.drawIndirectArgs = 1;
  drawArguments_ = device->CreateGPUBuffer(arguments, initial, nullptr);
  vrx::GPUBufferDesc initialArguments;
  initialArguments.size = sizeof initial;
  // A second copy that is never bound as an output; Compute restores the live arguments from it.
  initialDrawArguments_ = device->CreateGPUBuffer(initialArguments, initial, nullptr);
  particles_ = MakeBuffer(kParticleCount * kParticleBytes, kParticleBytes, true, true, false, nullptr,
                          WriteInitialParticles);
  sort_ = MakeBuffer(kSortBytes, sizeof(uint32_t), true, true, false, nullptr, nullptr);
  frameConstants_ = device->CreateConstantBuffer(kFrameConstantBytes, 1, nullptr);
  // All slots become free here, so no renderer may carry a slot number over from before this call.
  std::memset(slots_, 0, sizeof slots_);
  if (!IsReady()) {
    Finalize();
    return false;
  }
  return true;
}

// Renderers keep plain pointers to three of these buffers from WriteComputeParams, and nothing
// here resets them. They have to release their resources, or stop drawing, before the buffers go.
void ParticleFogManager::Finalize() {
  vrx::ReleaseAndClear(parameters_);
  vrx::ReleaseAndClear(slotFlags_);
  vrx::ReleaseAndClear(drawArguments_);
  vrx::ReleaseAndClear(initialDrawArguments_);
  vrx::ReleaseAndClear(particles_);
  vrx::ReleaseAndClear(sort_);
  vrx::ReleaseAndClear(frameConstants_);
}

bool ParticleFogManager::IsReady() const {
  return parameters_ != nullptr && slotFlags_ != nullptr && drawArguments_ != nullptr &&
         initialDrawArguments_ != nullptr && particles_ != nullptr && sort_ != nullptr && frameConstants_ != nullptr;
}

// Hands out the lowest free slot, or -1 when all are taken. The mutex has to be recursive: Compute
// already holds it when InitializeFog gets here through WriteComputeParams.
int32_t ParticleFogManager::TakeSlot() {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    if (slots_[slot] == 0) {
      slots_[slot] = 1;
      return static_cast<int32_t>(slot);
    }
  }
  return -1;
}

void ParticleFogManager::FreeSlot(int32_t slot) {
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // Out-of-range numbers are ignored, including the -1 of a renderer without a slot.
  if (slot >= 0 && slot < static_cast<int32_t>(kSlotCount)) slots_[slot] = 0;
}

void ParticleFogManager::InitializeFog(vrx::Renderer* renderer, const vrx::Array<ParticleFogRenderer*>& fogs) {
  // At most one fog a frame: the first ready one that still needs its particles.
  ParticleFogRenderer* listed[1] = {};
  uint32_t count = 0;
  for (ParticleFogRenderer* fog : fogs) {
    if (fog != nullptr && fog->IsReady() && fog->NeedsGpuInitialisation()) {
      listed[count++] = fog;
      break;
    }
  }
  if (count == 0) return;
  // The filler runs while the buffer is being made, so count is final only after this call. With
  // no free slot it drops to 0 and nothing is dispatched; the fog keeps its need for
  // initialisation and is tried again by a later Compute.
  vrx::GPUBuffer* block = MakeBuffer(kBlockBytes, kBlockBytes, true, false, false, nullptr, [&](void* data) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
      // A fog that finds no slot leaves the list; the ones after it move down.
      if (listed[i]->WriteComputeParams(renderer, static_cast<uint8_t*>(data) + kept * kBlockBytes, drawArguments_,
                                        particles_, sort_)) {
        listed[kept++] = listed[i];
      }
    }
    count = kept;
  });
  if (block != nullptr && count > 0) {
    // The first program takes the block as input and writes parameters_; the block carries its own
    // slot number. The program in the loop below then reads parameters_, so this order and the
    // unbinding between them matter.
    renderer->SetComputeShader(Manager::ComputeProgram(Manager::kComputeParticleFogBlockInit));
    renderer->SetCSUnorderedAccess(0, parameters_, nullptr);
    renderer->SetCSResource(1, block);
    renderer->Dispatch(count, 1, 1);
    UnbindCompute(renderer);
    for (uint32_t i = 0; i < count; ++i) {
      // A short-lived buffer that tells the program which slot to fill. Its single number is
      // padded to 16 bytes, the row size of a constant buffer.
      vrx::ConstantBuffer* slot = vrx::RenderDevice::GetInstance()->CreateConstantBuffer(16, 1, nullptr);
      const int32_t words[4] = {listed[i]->GetSlot(), 0, 0, 0};
      UploadConstants(renderer, slot, words);
      renderer->SetComputeShader(Manager::ComputeProgram(Manager::kComputeParticleFogInit));
      renderer->SetCSConstantBuffer(2, slot);
      renderer->SetCSUnorderedAccess(0, particles_, nullptr);
      renderer->SetCSResource(1, parameters_);
      renderer->Dispatch(kInitGroups, 1, 1);
      UnbindCompute(renderer);
      vrx::ReleaseAndClear(slot);
    }
  }
  vrx::ReleaseAndClear(block);
}

void ParticleFogManager::Compute(vrx::Renderer* renderer, const vrx::Array<ParticleFogRenderer*>& fogs, float dt) {
  if (renderer == nullptr || !IsReady()) return;
  // Held to the end, so no slot is taken or freed by another thread between the upload of the
  // flags and the dispatches that use them.
  plat::ScopedLock<plat::RecursiveMutex> lock(mutex_);
  // Comes before the flags are uploaded, so a fog that gets its slot now is already simulated in
  // this frame.
  InitializeFog(renderer, fogs);
  // The second word is the time step in thirtieths of a second: a dt of 1 / 60 gives 0.5.
  const float frame[4] = {dt * 0.5f, dt * 30.0f, 0.0f, 0.0f};
  UploadConstants(renderer, frameConstants_, frame);
  if (auto* flags = static_cast<uint32_t*>(slotFlags_->Map(renderer, false, true))) {
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) flags[slot] = slots_[slot];
    slotFlags_->Unmap(renderer);
  }
  // Puts the arguments back to their starting state before the simulation gets them as an output,
  // so last frame's instance counts do not carry over.
  renderer->CopyResource(drawArguments_, initialDrawArguments_);

  renderer->SetComputeShader(Manager::ComputeProgram(Manager::kComputeParticleFog));
  renderer->SetCSConstantBuffer(2, frameConstants_);
  renderer->SetCSUnorderedAccess(0, particles_, nullptr);
  renderer->SetCSUnorderedAccess(1, sort_, nullptr);
  renderer->SetCSUnorderedAccess(2, drawArguments_, nullptr);
  renderer->SetCSResource(3, parameters_);
  renderer->SetCSResource(4, slotFlags_);
  renderer->Dispatch(kSimulateGroupsX, kSimulateGroupsY, 1);
  UnbindCompute(renderer);

  // Runs after the simulation because it works on the same particles and sort list. The parameters
  // and flags sit one resource slot lower here than in the pass above.
  renderer->SetComputeShader(Manager::ComputeProgram(Manager::kComputeParticleFogSort));
  renderer->SetCSUnorderedAccess(0, particles_, nullptr);
  renderer->SetCSUnorderedAccess(1, sort_, nullptr);
  renderer->SetCSResource(2, parameters_);
  renderer->SetCSResource(3, slotFlags_);
  renderer->Dispatch(kSortGroups, 1, 1);
  UnbindCompute(renderer);
}

// Safe to repeat, as it releases the old resources first. The ready flag is raised last and under
// the manager's lock, so Draw cannot meet a half-built renderer; without a manager it stays down.
void ParticleFogRenderer::CreateResources() {
  ReleaseResources();
  needsInit_ = true;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  Manager* graphics = Manager::GetInstance();
  if (device != nullptr && graphics != nullptr) {
    if (graphics->unitQuad != nullptr) {
      MeshInstanceFactory factory;
      meshInstance_ = factory.CreateMeshInstance(graphics->unitQuad, nullptr, 0);
      if (meshInstance_ != nullptr) meshInstance_->SetWorldMatrix(&box);
    }
    vrx::RenderTargetDesc desc;
    desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
    // The texture is square and at least kMinResolution wide. DrawTexture applies the same lower
    // bound, so a new resolution needs CreateResources again before the two agree.
    desc.width = static_cast<uint32_t>(std::max(resolution, kMinResolution));
    desc.height = desc.width;
    texture_ = device->CreateRenderTarget(desc);
    vrx::MaterialRenderState state;
    state.blendMode = 1;
    state.cullMode = 0;
    state.renderFlags = vrx::MaterialRenderState::kDepthTest;
    material_ = new (std::nothrow) ModelMaterial();
    if (material_ != nullptr) {
      // The fog texture is handed over here, so its target has to exist by now. The choice between
      // the two pixel shaders is also made here, and a later change of useVolumeFog has no effect
      // until the next CreateResources.
      material_->SetupInCode(
          graphics->vertexShaders[Manager::kVertexParticleFog],
          graphics->pixelShaders[useVolumeFog ? Manager::kPostParticleFogVolume : Manager::kPostParticleFog], state,
          sp::TextureOf(texture_), kAddressClamp, kAddressClamp, kFilterLinear);
      material_->SetupParameters(true);
      materialInstance_ = new (std::nothrow) vrx::MaterialInstance(material_, true);
    }
    if (meshInstance_ != nullptr) {
      for (vrx::MeshPartInstance* part : meshInstance_->GetPartInstances()) {
        if (part != nullptr) part->SetOverrideMaterialInstance(materialInstance_);
      }
    }
    // Filled later: the first when WriteComputeParams takes a slot, the second when DrawTexture
    // draws.
    slotConstants_ = device->CreateConstantBuffer(16, 1, nullptr);
    textureConstants_ = device->CreateConstantBuffer(16, 1, nullptr);
  }
  // The new material instance has not seen the kept settings yet, so each one goes through its
  // setter again.
  SetColor(color[0], color[1], color[2], color[3]);
  SetShadowColor(shadowColor[0], shadowColor[1], shadowColor[2], shadowColor[3]);
  SetDensity(density);
  SetDepthFadeWidth(depthFadeWidth);
  UpdateBounds();
  textureDirty = true;
  if (manager_ == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(manager_->GetMutex());
  ready_ = true;
}

void ParticleFogRenderer::ReleaseResources() {
  if (manager_ != nullptr) {
    // Draw tests the ready flag and the slot under this same lock, so once the block ends it can
    // no longer start using the resources released below.
    plat::ScopedLock<plat::RecursiveMutex> lock(manager_->GetMutex());
    ready_ = false;
    if (slot_ >= 0) {
      manager_->FreeSlot(slot_);
      slot_ = -1;
    }
  } else {
    ready_ = false;
    slot_ = -1;
  }
  vrx::ReleaseAndClear(texture_);
  // Users go before what they use: the mesh instance refers to the material instance, which was
  // built on the material.
  vrx::ReleaseAndClear(meshInstance_);
  vrx::ReleaseAndClear(materialInstance_);
  vrx::ReleaseAndClear(material_);
  vrx::ReleaseAndClear(slotConstants_);
  vrx::ReleaseAndClear(textureConstants_);
  // These belong to the manager, so they are only forgotten, not released.
  drawArguments_ = particles_ = sort_ = nullptr;
}

// Draws the fog texture once and then again only when textureDirty is set. Roughness is read at
// that moment, so changing it shows nothing until the flag is raised.
void ParticleFogRenderer::DrawTexture(vrx::Renderer* renderer, vrx::VertexBuffer* quad) {
  if (!textureDirty) return;
  textureDirty = false;
  if (renderer == nullptr || texture_ == nullptr || quad == nullptr) return;
  const float zero[4] = {};
  renderer->ClearRenderTarget(texture_, zero, 0);
  const float words[4] = {roughness, 0.0f, 0.0f, 0.0f};
  UploadConstants(renderer, textureConstants_, words);
  const int32_t size = std::max(resolution, kMinResolution);
  BeginFullScreenPass(renderer, texture_, Manager::kPostParticleFogTexture, size, size);
  renderer->SetRasterizerState(1);
  renderer->SetPSConstantBuffer(kTextureConstantSlot, textureConstants_);
  DrawFullScreenQuad(renderer, quad);
  renderer->SetPSConstantBuffer(kTextureConstantSlot, nullptr);
}

void ParticleFogRenderer::SetColor(float r, float g, float b, float a) {
  color[0] = r;
  color[1] = g;
  color[2] = b;
  color[3] = a;
  // Only three floats are written, because the fourth float of this parameter holds the density,
  // set by SetDensity. The alpha is kept in the field alone.
  WriteParam(materialInstance_, "color_g", 0, color, 3);
}

void ParticleFogRenderer::SetShadowColor(float r, float g, float b, float a) {
  shadowColor[0] = r;
  shadowColor[1] = g;
  shadowColor[2] = b;
  shadowColor[3] = a;
  WriteParam(materialInstance_, "shadowColor_g", 0, shadowColor, 3);
}

void ParticleFogRenderer::SetDensity(float value) {
  density = value;
  WriteParam(materialInstance_, "color_g", 3, &value, 1);
}

void ParticleFogRenderer::SetDepthFadeWidth(float width) {
  depthFadeWidth = width;
  // A width of 4 gives 0.25. Widths up to kEpsilon give 0 instead of a huge factor.
  const float inverse = width > kEpsilon ? 1.0f / width : 0.0f;
  WriteParam(materialInstance_, "depthFadeWidthInv_g", 0, &inverse, 1);
}

// A count of 0 becomes 1 and is logged. The value reaches the GPU when WriteComputeParams fills
// the block.
void ParticleFogRenderer::SetParticleCount(int32_t count) {
  const int32_t bounded = std::clamp(count, 1, static_cast<int32_t>(ParticleFogManager::kParticlesPerSlot));
  if (bounded != count) {
    VRX_LOG(3, "particle fog count %d is outside 1..%u; %d is used", count, ParticleFogManager::kParticlesPerSlot,
            bounded);
  }
  particleCount_ = bounded;
}

// Bounds the box by the farthest a particle can drift and grow in its longest life. Velocities
// count per frame of kFrameTime: with 60 frames, a scale velocity of 0.01 and a scale of 2, the
// margin is (0.6 + 2) * 0.5 = 1.3. It has to run again after a change to the box, life, scale or
// velocity.
void ParticleFogRenderer::UpdateBounds() {
  const float frames = std::ceil(lifeMax / kFrameTime);
  const float grow = (frames * std::max(scaleVelocityMin, scaleVelocityMax) + std::max(scaleMin, scaleMax)) * 0.5f;
  const vmath::Vector3 centre = box.col[3].GetXYZ();
  const vmath::Vector3 extent(vmath::Length(box.col[0]), vmath::Length(box.col[1]), vmath::Length(box.col[2]));
  const vmath::Vector3 lowerCorner = centre - extent - vmath::Vector3(grow);
  const vmath::Vector3 upperCorner = centre + extent + vmath::Vector3(grow);
  const float lower[3] = {lowerCorner.x, lowerCorner.y, lowerCorner.z};
  const float upper[3] = {upperCorner.x, upperCorner.y, upperCorner.z};
  float minimum[3];
  float maximum[3];
  for (uint32_t axis = 0; axis < 3; ++axis) {
    // Velocities from -0.1 to 0.2 over 60 frames drift by -6 and 12, so an axis from -5 to 5 grows
    // to -11 to 17. Keeping low and high among the candidates covers particles that have just
    // started, even when both drifts point the same way.
    const float drift0 = std::min(velocityMin[axis], velocityMax[axis]) * frames;
    const float drift1 = std::max(velocityMin[axis], velocityMax[axis]) * frames;
    const float low = lower[axis];
    const float high = upper[axis];
    minimum[axis] = std::min({low, high, low + drift0, high + drift1});
    maximum[axis] = std::max({low, high, low + drift0, high + drift1});
  }
  bounds_.minimum = vmath::Vector4(minimum[0], minimum[1], minimum[2], 0.0f);
  bounds_.maximum = vmath::Vector4(maximum[0], maximum[1], maximum[2], 0.0f);
}

// Measures from the centre of the bounds, so UpdateBounds must have run. The priority is added in
// units of depth: a centre 20 away with priority 5 sorts as 25.
void ParticleFogRenderer::UpdateSortDepth(const vrx::Camera& camera) {
  const vmath::Vector4 centre = (bounds_.minimum + bounds_.maximum) * 0.5f;
  const vmath::Vector4 inView = camera.view * vmath::Vector4(centre.x, centre.y, centre.z, 1.0f);
  sortDepth_ = std::fabs(inView.z) + renderPriority;
}

bool ParticleFogRenderer::WriteComputeParams(vrx::Renderer* renderer, uint8_t* block, vrx::GPUBuffer* drawArguments,
                                             vrx::GPUBuffer* particles, vrx::GPUBuffer* sort) {
  if (block == nullptr || manager_ == nullptr) return false;
  // A slot already held is kept. The constants written with a new one give the index of its first
  // particle, so slot 3 starts at 3 * kParticlesPerSlot.
  if (slot_ < 0) {
    slot_ = manager_->TakeSlot();
    if (slot_ < 0) {
      VRX_LOG(3, "%s", kSlotLimitMessage);
      return false;
    }
    const int32_t words[4] = {slot_ * static_cast<int32_t>(ParticleFogManager::kParticlesPerSlot), 0, 0, 0};
    UploadConstants(renderer, slotConstants_, words);
  }
  std::memset(block, 0, ParticleFogManager::kBlockBytes);
  PutInt(block, 0, particleCount_);
  PutInt(block, 4, ParticleFogManager::SortSize(particleCount_));
  sp::PutFloat(block, 8, scaleMin);
  sp::PutFloat(block, 12, scaleMax);
  // Each vector fills three floats of a 16-byte row, and the matching scale velocity takes the
  // fourth, at bytes 28 and 44.
  for (uint32_t axis = 0; axis < 3; ++axis) {
    sp::PutFloat(block, 16 + axis * 4, velocityMin[axis]);
    sp::PutFloat(block, 32 + axis * 4, velocityMax[axis]);
  }
  sp::PutFloat(block, 28, scaleVelocityMin);
  sp::PutFloat(block, 44, scaleVelocityMax);
  sp::PutFloat(block, 48, lifeMin);
  sp::PutFloat(block, 52, lifeMax);
  // The near pair stores its begin and the far pair its end, each with the factor of its range: 10
  // to 30 gives 1 / 20 = 0.05.
  sp::PutFloat(block, 56, nearFadeBegin);
  sp::PutFloat(block, 60, FadeFactor(nearFadeBegin, nearFadeEnd));
  sp::PutFloat(block, 64, farFadeEnd);
  sp::PutFloat(block, 68, FadeFactor(farFadeBegin, farFadeEnd));
  PutInt(block, 72, slot_ * static_cast<int32_t>(ParticleFogManager::kParticlesPerSlot));
  PutInt(block, 76, slot_);
  float matrix[16];
  // The matrix fills bytes 80 to 143, so kBlockBytes must be at least 144.
  StoreTransposed(box, matrix);
  std::memcpy(block + 80, matrix, sizeof matrix);
  drawArguments_ = drawArguments;
  particles_ = particles;
  sort_ = sort;
  // Cleared only on success; the early returns leave it set, so the fog stays a candidate.
  needsInit_ = false;
  return true;
}

// The checks and the draw share one lock, so the slot cannot be freed in between. A fog that has
// not been through Compute has no slot and is skipped.
void ParticleFogRenderer::Draw(vrx::MeshDrawContext& context, uint32_t, uint32_t instanceSlot, uint32_t constantSlot) {
  if (manager_ == nullptr || context.renderer == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(manager_->GetMutex());
  if (!ready_ || slot_ < 0 || drawArguments_ == nullptr || meshInstance_ == nullptr || materialInstance_ == nullptr) {
    return;
  }
  const vrx::Array<vrx::MeshPartInstance*>& parts = meshInstance_->GetPartInstances();
  vrx::MeshPartInstance* part = parts.IsEmpty() ? nullptr : parts[0];
  if (part == nullptr) return;
  vrx::Renderer* renderer = context.renderer;
  // Brings over the parameters that the setters marked dirty, so it has to come before the draw.
  materialInstance_->UpdateConstantBuffer(renderer);
  renderer->SetPSSampler(2, sp::kSamplerLinear);
  renderer->SetVSResource(instanceSlot, particles_);
  renderer->SetVSResource(kSortSlot, sort_);
  renderer->SetVSConstantBuffer(constantSlot, slotConstants_);
  // The instance count comes from the GPU, at this slot's byte offset in the shared argument
  // buffer.
  part->Draw(context, 0, materialInstance_, drawArguments_,
             static_cast<uint32_t>(slot_) * ParticleFogManager::kDrawArgumentBytes, nullptr);
  // The next Compute writes both buffers, so they must not stay bound for reading.
  renderer->SetVSResource(instanceSlot, nullptr);
  renderer->SetVSResource(kSortSlot, nullptr);
}

}  // namespace tenvo::graphics

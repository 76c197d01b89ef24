/*
 * Runs effect particles and trail ribbons on the GPU, from CPU pools of works whose index is also
 * the place of their record in the GPU buffers. In a frame PrepareFrame reads back the live count,
 * uploads records and reserves a readback slot; Dispatch, which needs that slot, updates, sorts
 * and counts the particles and builds the draw arguments DrawParticles uses. Trails go another
 * way: UpdateTrails copies their CPU points and builds ribbon vertices, and DrawTrails draws them.
 * The pools are guarded by a mutex that is passed in, and a null one means the manager is not
 * running.
 */
#include "core/vfx/vfx_gpu_particle_manager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_device_shaders.h"
#include "core/graphics/renderer.h"
#include "core/vfx/module/vfx_module.h"
#include "core/vfx/module/vfx_module_renderer.h"
#include "core/vfx/module/vfx_module_spawn.h"
#include "core/vfx/module/vfx_module_trail_renderer.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/vfx/vfx_particle.h"
#include "core/vfx/vfx_render_types.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_random.h"

namespace vrx::vfx {
namespace {

// Flags of an `emitters` record taken from its emitter.
constexpr uint32_t kRecordEmitterSpace = 0x10000000;
constexpr uint32_t kRecordScreenSpace = 0x20000000;
constexpr uint32_t kRecordAlignToMotion = 0x40000000;
constexpr uint32_t kRecordBillboard = 0x80000000;
// Registers of the dispatches and draws.
constexpr uint32_t kRegisterCommon = 0;
constexpr uint32_t kRegisterSortLocal = 1;
constexpr uint32_t kRegisterEmitters = 8;
constexpr uint32_t kRegisterEmitterInstances = 9;
constexpr uint32_t kRegisterCameras = 10;
constexpr uint32_t kRegisterSceneFirst = 11;
constexpr uint32_t kRegisterSceneSecond = 12;
// Unordered-access registers are numbered apart from the constant and resource registers above, so
// 0 and 1 stand for other bindings here. They run from 0 to 7, the eight slots DispatchShader
// clears after its dispatch.
constexpr uint32_t kRegisterParticles = 0;
constexpr uint32_t kRegisterHeaders = 1;
constexpr uint32_t kRegisterCounts = 2;
constexpr uint32_t kRegisterDrawArguments = 3;
constexpr uint32_t kRegisterSortArguments = 4;
constexpr uint32_t kRegisterInstanceOffsets = 5;
constexpr uint32_t kRegisterCounts2 = 6;
constexpr uint32_t kRegisterRangesOrPoints = 7;
constexpr uint32_t kUnorderedSlots = 8;
constexpr uint32_t kDrawParticles = 11;
constexpr uint32_t kDrawHeaders = 12;
constexpr uint32_t kDrawInstanceOffsets = 13;
constexpr uint32_t kDrawConstantRegister = 3;
// Registers of the trail mesh dispatch and the trail draws.
constexpr uint32_t kTrailRegisterLocal = 0;
constexpr uint32_t kTrailRegisterRecords = 0;
constexpr uint32_t kTrailRegisterPoints = 1;
constexpr uint32_t kTrailRegisterCameras = 2;
constexpr uint32_t kTrailRegisterVertices = 3;
constexpr uint32_t kDrawTrailVertices = 11;
constexpr uint32_t kDrawTrails = 12;
constexpr uint32_t kTopologyTriangleStrip = 4;
// Values of the common constants.
constexpr float kGpuGravityFactor = -9.8f;
// The seed is a remainder of this, so it runs from 0 to 1000.
constexpr uint32_t kRandomSeedRange = 1001;
constexpr uint32_t kBaseFps = 30;
constexpr float kBounceDepthThickness = 3.0f;

// Divides rounding up, so a last part-filled group still runs: 1025 items in groups of 1024 give
// (1025 + 1023) / 1024 = 2 groups, 1024 items give 1 and none give 0. The thread count must not be
// 0.
uint32_t GroupsFor(uint32_t count, uint32_t threads) { return (count + threads - 1) / threads; }

// The flags of a run of free emitter-instance records, each on a cache line of its own. Plain
// stores: a streaming store of one word would send a part-filled line to memory for each record,
// while a plain store reads the line in (or finds it cached, when frames follow closely) and the
// whole line goes back later, off the frame's path.
void StoreFreeFlags(GPUEmitterInstanceParams* record, uint32_t count) {
  for (; count > 0; --count, ++record) record->flags = kGpuInstanceFree;
}

// A matrix as the shaders read it: its columns as the record's rows.
void StoreTransposed(float* out, const vmath::Matrix4& matrix) {
  const vmath::Matrix4 transposed = vmath::Transpose(matrix);
  std::memcpy(out, &transposed, 16 * sizeof(float));
}

// The stride picks the kind of buffer: a non-zero one makes it structured, 0 with unordered access
// makes it raw, and 0 without it leaves a plain buffer, used here as a source of zeros for copies.
// The callback starts the contents at zero.
GPUBuffer* MakeBuffer(RenderDevice& device, uint32_t size, uint32_t stride, bool shaderResource, bool unordered,
                      bool dynamic) {
  GPUBufferDesc desc;
  desc.size = size;
  desc.stride = stride;
  desc.shaderResource = shaderResource ? 1 : 0;
  desc.structured = stride != 0 ? 1 : 0;
  desc.raw = stride == 0 && unordered ? 1 : 0;
  desc.unorderedAccess = unordered ? 1 : 0;
  desc.dynamic = dynamic ? 1 : 0;
  return device.CreateGPUBuffer(desc, nullptr, [size](void* data) { std::memset(data, 0, size); });
}

// Arguments the compute passes write and the GPU then reads for indirect draws or dispatches, one
// kind per buffer. Zeroed at creation, they ask for nothing until a pass has filled them.
GPUBuffer* MakeArguments(RenderDevice& device, uint32_t size, bool draw) {
  GPUBufferDesc desc;
  desc.size = size;
  desc.raw = 1;
  desc.unorderedAccess = 1;
  desc.drawIndirectArgs = draw ? 1 : 0;
  desc.dispatchIndirectArgs = draw ? 0 : 1;
  return device.CreateGPUBuffer(desc, nullptr, [size](void* data) { std::memset(data, 0, size); });
}

// Clears the caller's pointer as well, so a second release does nothing and the null tests of the
// frame methods see that the buffer is gone.
template <typename T>
void Release(T*& resource) {
  if (resource != nullptr) ReleaseGraphicsResource(resource);
  resource = nullptr;
}

}  // namespace

// Rows are looked up by the kShader constants, so their order has to follow those. The number is
// the threads of one group, by which direct dispatches divide their item count; it has to agree
// with the shader's own group size, or too few or too many items are run.
const GPUParticleManager::ShaderInfo GPUParticleManager::kShaders[kShaderCount] = {
    {"vfx_init_particle_cs", 1024},      {"vfx_update_emitter_instance_cs", 1024},
    {"vfx_update_particle_cs", 512},     {"vfx_sort_particle_setup_cs", 22},
    {"vfx_sort_particle_pre_cs", 1024},  {"vfx_sort_particle_outer_cs", 1024},
    {"vfx_sort_particle_inner_cs", 1024}, {"vfx_count_particle_cs", 512},
    {"vfx_build_draw_args_cs", 1024},    {"vfx_generate_trail_mesh_cs", 256},
};

// Emitters and emitter instances share this one capacity.
uint32_t GPUParticleManager::ComputeEmitterCapacity(uint32_t emitterInstances) {
  return std::min(emitterInstances, kMaxEmitters);
}

// Rounds up to a power of two, because DispatchSort doubles its block size until it passes the
// capacity. 1000 gives 1024, 1024 stays, and 0 gives 1, so the particle buffers are never empty.
uint32_t GPUParticleManager::ComputeParticleCapacity(uint32_t requested) {
  const uint32_t n = std::min(requested, kMaxParticles);
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Starts from Finalize, so it can be called again on a running manager. A pool that cannot be made
// undoes the others and returns false; a missing render device does not fail it but leaves the
// buffers null, which the frame methods test before working.
bool GPUParticleManager::Initialize(uint32_t emitterInstances, uint32_t requestedParticles, uint32_t trailCapacity,
                                    plat::RecursiveMutex* mutex) {
  Finalize();
  emitterCapacity_ = ComputeEmitterCapacity(emitterInstances);
  particleCapacity_ = ComputeParticleCapacity(requestedParticles);
  trailCapacity_ = trailCapacity;
  if (!emitterPool_.Create(emitterCapacity_) || !instancePool_.Create(emitterCapacity_) ||
      !trailPool_.Create(trailCapacity) || !drawArgsPool_.Create(trailCapacity)) {
    Finalize();
    return false;
  }
  for (uint32_t i = 0; i < emitterCapacity_; ++i) {
    // A work's index is fixed here to its place in the pool and later selects its record in the
    // upload buffers. Whatever resets a work afterwards has to keep it.
    emitterPool_.At(i) = GPUEmitterWork{i};
    instancePool_.At(i) = GPUEmitterInstanceWork{};
    instancePool_.At(i).index = i;
  }
  for (uint32_t i = 0; i < trailCapacity; ++i) trailPool_.At(i) = GPUTrailWork{i};
  // Set after the pools are filled, since the work methods read a null mutex as a manager that is
  // not running.
  mutex_ = mutex;
  CreateBuffers();
  return true;
}

void GPUParticleManager::CreateBuffers() {
  camerasUploaded_ = false;
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return;
  const uint32_t e = emitterCapacity_;
  const uint32_t p = particleCapacity_;
  const uint32_t t = trailCapacity_;
  Buffers& b = buffers_;
  b.emitters = MakeBuffer(*device, GPUEmitterParams::kSize * e, GPUEmitterParams::kSize, true, false, true);
  b.emitterInstances =
      MakeBuffer(*device, sizeof(GPUEmitterInstanceParams) * e, sizeof(GPUEmitterInstanceParams), true, false, true);
  b.particles = MakeBuffer(*device, sizeof(GPUParticle) * p, sizeof(GPUParticle), true, true, false);
  // One header more than there are particles; the init dispatch in PrepareFrame counts the same
  // extra one.
  b.particleHeaders = MakeBuffer(*device, 8 * (p + 1), 8, true, true, false);
  // These strides are the sizes of the records UpdateTrails writes through typed pointers, so they
  // must change together with GPUTrailParams and GPUTrailPoint. Points and vertices are set aside
  // for every trail of the capacity, in use or not.
  b.trails = MakeBuffer(*device, 144 * t, 144, true, false, true);
  b.trailPoints = MakeBuffer(*device, 32 * t * kTrailPointsPerTrail, 32, true, false, true);
  b.trailVertices = MakeBuffer(*device, 64 * t * kTrailVerticesPerTrail, 64, true, true, false);
  b.pointCloudVertices = MakeBuffer(*device, 16 * kPointCloudVertexCount, 16, true, true, false);
  // Each slot has counts of its own, so the result of a dispatch still waiting to be read is not
  // overwritten by the next one.
  for (ReadbackSlot& slot : slots_) slot.counts = MakeBuffer(*device, 16, 0, false, true, false);
  b.particleCounts2 = MakeBuffer(*device, 16, 0, false, true, false);
  b.zero16 = MakeBuffer(*device, 16, 0, false, false, false);
  GPUBufferDesc staging;
  staging.size = 16;
  // The one buffer here made for the CPU to read; a finished slot's counts are copied into it
  // first.
  staging.cpuRead = 1;
  b.staging = device->CreateGPUBuffer(staging, nullptr, [](void* data) { std::memset(data, 0, 16); });
  b.sortArguments = MakeArguments(*device, kSortArgumentBytes, false);
  b.drawArguments = MakeArguments(*device, kDrawArgumentBytes * e, true);
  b.drawArgumentsZero = MakeBuffer(*device, kDrawArgumentBytes * e, 0, false, false, false);
  b.instanceOffsets = MakeBuffer(*device, 4 * e, 4, true, true, false);
  b.particleRanges = MakeBuffer(*device, 16 * e, 0, false, true, false);
  b.particleRangesZero = MakeBuffer(*device, 16 * e, 0, false, false, false);
  b.cameraParams = MakeBuffer(*device, sizeof(GPUCameraParams) * kCameraCount, sizeof(GPUCameraParams), true, false, true);
  // The second argument is 1 for the two constant buffers written through Map and 0 for the two
  // written through Update.
  b.common = device->CreateConstantBuffer(64, 1, nullptr);
  b.sortLocal = device->CreateConstantBuffer(16, 0, nullptr);
  b.drawConstant = device->CreateConstantBuffer(16, 0, nullptr);
  b.trailLocal = device->CreateConstantBuffer(16, 1, nullptr);
  for (uint32_t i = 0; i < kShaderCount; ++i) {
    const BuiltinShader* code = FindBuiltinShader(kShaders[i].name);
    // A shader that is not found or cannot be made leaves a null entry and a log line, and the
    // loop goes on with the others.
    shaders_[i] = code != nullptr ? device->CreateComputeShader(code->code, code->size, code->name) : nullptr;
    if (shaders_[i] == nullptr) VRX_LOG(3, "vfx: the GPU particle shader %s could not be made", kShaders[i].name);
  }
}

void GPUParticleManager::ReleaseBuffers() {
  // Drops with the buffers, since a new camera buffer holds none of the records UploadCameras
  // remembers having written.
  camerasUploaded_ = false;
  Buffers& b = buffers_;
  for (GPUBuffer** buffer :
       {&b.emitters, &b.emitterInstances, &b.particles, &b.particleHeaders, &b.trails, &b.trailPoints, &b.trailVertices,
        &b.pointCloudVertices, &b.particleCounts2, &b.zero16, &b.staging, &b.sortArguments, &b.drawArguments,
        &b.drawArgumentsZero, &b.instanceOffsets, &b.particleRanges, &b.particleRangesZero, &b.cameraParams}) {
    Release(*buffer);
  }
  for (ConstantBuffer** buffer : {&b.common, &b.sortLocal, &b.drawConstant, &b.trailLocal}) Release(*buffer);
  for (ReadbackSlot& slot : slots_) {
    Release(slot.counts);
    // Destroyed and built anew in place, so the slot keeps nothing of a dispatch made before the
    // release.
    slot.label.~DispatchLabel();
    new (&slot.label) DispatchLabel;
    slot.dispatched = false;
  }
  for (ComputeShader*& shader : shaders_) Release(shader);
}

void GPUParticleManager::Finalize() {
  // Emitter works are not walked: their emitters (the effect data's) are gone by now, each having
  // given its work back with its last emitter instance.
  if (instancePool_.GetCapacity() != 0) RecycleEmitterInstanceWorks(true);
  ReleaseBuffers();
  emitterPool_.Destroy();
  instancePool_.Destroy();
  trailPool_.Destroy();
  drawArgsPool_.Destroy();
  // Cleared after the recycling above, which does nothing without the mutex.
  mutex_ = nullptr;
  emitterCapacity_ = particleCapacity_ = trailCapacity_ = 0;
  busyCount_ = 0;
  pendingCount_ = 0;
  liveParticles_ = 0;
  // With initShaderRun_ cleared, the first frame with particles after the next Initialize runs the
  // init shader over the new buffers.
  initShaderRun_ = emittersDirty_ = instancesDirty_ = readbackPending_ = dispatched_ = pointCloudRequested_ = false;
}

// Works -----------------------------------------------------------------------------------------

GPUEmitterInstanceWork* GPUParticleManager::AllocateEmitterInstanceWork() {
  GPUEmitterInstanceWork* work = nullptr;
  if (mutex_ != nullptr) {
    plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
    work = instancePool_.Take();
    if (work != nullptr) {
      // The reset wipes the whole work, and the index must survive it because it names this
      // place's record and draw arguments. The pointers to the emitter instance and emitter work
      // start null, which the upload accepts.
      const uint32_t index = work->index;
      *work = GPUEmitterInstanceWork{};
      work->index = index;
      instancesDirty_ = true;
    }
  }
  if (work == nullptr) VRX_LOG(2, "GPUエミッターインスタンスワークが確保できません");
  return work;
}

// One work serves an emitter however many callers ask: the first call takes it from the pool,
// later ones only add a reference, so each successful call needs one ReleaseEmitterWork. Null
// comes back when the pool is exhausted, and the emitter is then left without a work.
GPUEmitterWork* GPUParticleManager::AcquireEmitterWork(Emitter* emitter) {
  if (emitter == nullptr || mutex_ == nullptr) return nullptr;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  if (emitter->gpuWork != nullptr) {
    ++emitter->gpuWork->references;
    return emitter->gpuWork;
  }
  GPUEmitterWork* work = emitterPool_.Take();
  if (work == nullptr) {
    VRX_LOG(2, "GPUエミッターワークが確保できません");
    return nullptr;
  }
  work->emitter = emitter;
  work->references = 1;
  emitter->gpuWork = work;
  emittersDirty_ = true;
  return work;
}

void GPUParticleManager::ReleaseEmitterWork(GPUEmitterWork* work) {
  if (work == nullptr || mutex_ == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  // The taken test comes first so that a work already returned is not counted down. With two
  // references the first release leaves 1 and stops here; the second reaches 0 and goes on to
  // return the work.
  if (!emitterPool_.IsTaken(work) || --work->references > 0) return;
  // Null after DetachEmitter, when the emitter may no longer exist.
  if (work->emitter != nullptr) work->emitter->gpuWork = nullptr;
  work->emitter = nullptr;
  emitterPool_.Return(work);
  emittersDirty_ = true;
}

// Cuts the links both ways for an emitter that goes away before its work. The work stays taken
// until its last reference is released, and UploadEmitters passes over it meanwhile.
void GPUParticleManager::DetachEmitter(Emitter* emitter) {
  if (emitter == nullptr || emitter->gpuWork == nullptr || mutex_ == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  GPUEmitterWork* work = emitter->gpuWork;
  emitter->gpuWork = nullptr;
  // Only a link to this very emitter is cut: a work that was returned and taken again for another
  // keeps its own.
  if (emitterPool_.IsTaken(work) && work->emitter == emitter) {
    work->emitter = nullptr;
    emittersDirty_ = true;
  }
}

// The first of two steps: the work is only marked here, and RecycleEmitterInstanceWorks returns it
// to the pool later. A second release changes nothing, so pendingCount_ counts each waiting work
// once.
void GPUParticleManager::ReleaseEmitterInstanceWork(GPUEmitterInstanceWork* work) {
  if (work == nullptr || mutex_ == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  if (!instancePool_.IsTaken(work) || work->pendingRelease) return;
  work->pendingRelease = true;
  ++pendingCount_;
  work->framesWaited = 0;
  // Dropped now, as the emitter instance may be gone before the slot is free. Only the pointer to
  // the emitter work is cleared; the reference itself has to be given back through
  // ReleaseEmitterWork.
  work->emitterInstance = nullptr;
  work->emitterWork = nullptr;
  instancesDirty_ = true;
}

// Each call ages the waiting works by one, so it counts frames only when called once a frame. With
// F for kFramesInFlight, a work comes back on call F + 1 after its release, or at once when
// forced.
void GPUParticleManager::RecycleEmitterInstanceWorks(bool force) {
  if (mutex_ == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  // While particles are counted live but nothing has been dispatched yet, waiting works neither
  // age nor return.
  if (!dispatched_ && liveParticles_ != 0 && !force) return;
  // Most frames nothing waits; the walk jumps between taken works and ends at the last pending.
  const uint32_t capacity = instancePool_.GetCapacity();
  uint32_t left = pendingCount_;
  for (uint32_t i = instancePool_.FindTaken(0); i < capacity && left > 0; i = instancePool_.FindTaken(i + 1)) {
    GPUEmitterInstanceWork& work = instancePool_.At(i);
    if (!work.pendingRelease) continue;
    // This copy falls for each pending work seen, returned or not, while pendingCount_ falls only
    // for those returned.
    --left;
    ++work.framesWaited;
    if (work.framesWaited > kFramesInFlight || force) {
      work.pendingRelease = false;
      instancePool_.Return(&work);
      --pendingCount_;
      instancesDirty_ = true;
    }
  }
}

// Only the other fields are set, so the work keeps its index. The particle is borrowed:
// UploadTrail follows the pointer at every upload, so the work has to be released before the
// particle goes.
GPUTrailWork* GPUParticleManager::AllocateTrailWork(const module::TrailRenderer* renderer, Particle* particle) {
  GPUTrailWork* work = nullptr;
  if (mutex_ != nullptr) {
    plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
    work = trailPool_.Take();
  }
  if (work == nullptr) {
    VRX_LOG(2, "GPUトレイルワークが確保できません");
    return nullptr;
  }
  work->renderer = renderer;
  work->particle = particle;
  work->pointsInUse = 0;
  return work;
}

// Goes back at once, unlike an emitter instance work. The fields are cleared first, so a free
// place holds no pointer to an ended particle.
void GPUParticleManager::ReleaseTrailWork(GPUTrailWork* work) {
  if (work == nullptr || mutex_ == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  if (!trailPool_.IsTaken(work)) return;
  work->renderer = nullptr;
  work->particle = nullptr;
  work->pointsInUse = 0;
  trailPool_.Return(work);
}

// Returns the argument to the pool only; taking it out of the emitter instance's trailDrawArgs is
// left to the caller.
void GPUParticleManager::ReleaseTrailDrawArgs(TrailDrawArgs* args) {
  if (args == nullptr || mutex_ == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  drawArgsPool_.Return(args);
}

// Frame -----------------------------------------------------------------------------------------

void GPUParticleManager::ReadBack(Renderer* renderer) {
  // The readback takes two calls: one copies a finished slot's counts to the staging buffer, a
  // later one maps it. There is a single staging buffer, so no slot is retired while a copy waits,
  // and a mapping that fails is tried again at the next call.
  if (readbackPending_) {
    if (void* counts = buffers_.staging != nullptr ? buffers_.staging->Map(renderer, true, false) : nullptr) {
      // The first word of the counts is taken as the live total. It replaces the running figure,
      // to which UploadEmitterInstances adds each accepted burst.
      std::memcpy(&liveParticles_, counts, sizeof liveParticles_);
      buffers_.staging->Unmap(renderer);
      readbackPending_ = false;
    }
    return;
  }
  // Only a slot whose own dispatch was signalled and reported done is over: a slot taken again
  // keeps the label of its previous dispatch, which must not free it early.
  int32_t last = -1;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < busyCount_; ++i) {
    ReadbackSlot& slot = slots_[busy_[i]];
    if (slot.dispatched && renderer->IsDispatchLabelDone(&slot.label)) {
      slot.dispatched = false;
      // Slots stay in the order they were taken, so the last one done is the newest result. With
      // busy_ = {0, 1, 2} and slots 0 and 1 done, slot 1 is copied, the older counts of slot 0 are
      // passed over and busy_ becomes {2}.
      last = static_cast<int32_t>(busy_[i]);
    } else {
      busy_[kept++] = busy_[i];
    }
  }
  busyCount_ = kept;
  if (last >= 0 && buffers_.staging != nullptr) {
    renderer->CopyResource(buffers_.staging, slots_[last].counts);
    readbackPending_ = true;
  }
}

void GPUParticleManager::UploadEmitters(Renderer* renderer) {
  auto* records = static_cast<GPUEmitterParams*>(buffers_.emitters->Map(renderer, false, true));
  if (records == nullptr) return;
  // Only taken works are written: the walk ends at the last of them.
  uint32_t taken = emitterPool_.GetInUse();
  for (uint32_t i = 0; i < emitterPool_.GetCapacity() && taken > 0; ++i) {
    if (!emitterPool_.IsTakenAt(i)) continue;
    --taken;
    GPUEmitterWork& work = emitterPool_.At(i);
    if (work.emitter == nullptr) continue;
    const Emitter& emitter = *work.emitter;
    GPUEmitterParams& record = records[work.index];
    // Reset first, so no block or flag bit lingers from an earlier upload to this place.
    record = GPUEmitterParams{};
    // These four bits sit at the top of the word, clear of the bits 0x1 to 0x40 that mark which
    // module blocks are present.
    if (emitter.space == 0) record.flags |= kRecordEmitterSpace;
    if ((emitter.flags & Emitter::kFlagScreenSpace) != 0) record.flags |= kRecordScreenSpace;
    if ((emitter.flags & Emitter::kFlagAlignToMotion) != 0) record.flags |= kRecordAlignToMotion;
    if ((emitter.flags & Emitter::kFlagBillboard) != 0) record.flags |= kRecordBillboard;
    for (uint32_t m = 0; m < emitter.moduleCount; ++m) {
      const Module* module = emitter.modules[m];
      // Only modules whose type declares the call are asked; a block left unfilled keeps its
      // defaults.
      if (module != nullptr && module->typeInfo != nullptr && (module->typeInfo->flags & kModuleCallsSetupGPUParams) != 0) {
        module->SetupGPUParams(record);
      }
    }
  }
  buffers_.emitters->Unmap(renderer);
}

void GPUParticleManager::UploadEmitterInstances(Renderer* renderer, Manager& manager) {
  auto* records = static_cast<GPUEmitterInstanceParams*>(buffers_.emitterInstances->Map(renderer, false, true));
  // When the mapping fails, spawn requests and one-shot moves stay in their works for the next
  // upload.
  if (records == nullptr) return;
  // Every work writes the record of its own index, which is its place in the pool. The shaders
  // read nothing of a free record past its flags: of most of the buffer, which is free, only
  // those are written, in runs from one taken work to the next.
  const uint32_t capacity = instancePool_.GetCapacity();
  // With 8 places and works 2 and 5 taken, the free runs are 0 to 1, 3 to 4 and, when the search
  // ends at 8, 6 to 7.
  uint32_t freeFrom = 0;
  for (uint32_t i = instancePool_.FindTaken(0);; i = instancePool_.FindTaken(i + 1)) {
    // By pointer: a 32-bit index makes the compiler work out every record's address anew.
    StoreFreeFlags(records + freeFrom, i - freeFrom);
    // Tested after the store, so the free records behind the last taken work are flagged as well.
    if (i >= capacity) break;
    freeFrom = i + 1;
    GPUEmitterInstanceWork& work = instancePool_.At(i);
    GPUEmitterInstanceParams& record = records[work.index];
    record = GPUEmitterInstanceParams{};
    if (work.pendingRelease) {
      // A waiting work sends nothing but this flag, since ReleaseEmitterInstanceWork has dropped
      // the pointers the rest would come from.
      record.flags = kGpuInstancePending;
      continue;
    }
    const EmitterInstance* running = work.emitterInstance;
    const Instance* instance = running != nullptr ? running->instance : nullptr;
    record.flags = kGpuInstanceLive;
    record.emitterIndex = work.emitterWork != nullptr ? work.emitterWork->index : 0;
    // Spawns that would pass the particle capacity wait for no one: the request is dropped.
    const uint32_t request = work.spawnRequest;
    // Cleared even when the request is refused below, so one burst is not asked for twice.
    work.spawnRequest = 0;
    // The sum is made in 64 bits so that it cannot wrap. With a capacity of 1024 and 1000 live, a
    // request of 24 fits, while one of 30 is dropped whole, not cut to 24.
    if (request > 0 && uint64_t{liveParticles_} + request <= particleCapacity_) {
      record.spawnCount = request;
      liveParticles_ += request;
      const Emitter* emitter = running != nullptr ? running->emitter : nullptr;
      const auto* spawn = emitter != nullptr ? static_cast<const module::Spawn*>(emitter->spawn) : nullptr;
      // The new particles may live as long as the Spawn module's longest time, so the remaining
      // life starts again from there.
      if (spawn != nullptr) work.remainingLife = spawn->maxTime;
    }
    const MeshInstance* meshInstance = running != nullptr ? running->meshInstance : nullptr;
    const Mesh* mesh = meshInstance != nullptr ? meshInstance->GetMesh() : nullptr;
    // Only the first part counts, the same one DrawParticles draws.
    const MeshPart* part = mesh != nullptr && !mesh->GetParts().IsEmpty() ? mesh->GetParts()[0] : nullptr;
    if (part != nullptr) {
      int32_t indices = part->GetIndexCount();
      const IndexBuffer* buffer = part->GetIndexBuffer();
      // A negative count is read as the whole index buffer: 6000 bytes at a stride of 2 give 3000
      // indices. Without a usable buffer it stays negative and is stored as 0.
      if (indices < 0 && buffer != nullptr && buffer->GetDesc().stride != 0) {
        indices = static_cast<int32_t>(buffer->GetDesc().size / buffer->GetDesc().stride);
      }
      record.indexCountPerInstance = static_cast<uint32_t>(std::max(indices, 0));
    }
    if (instance != nullptr) {
      record.positionOffset[0] = instance->positionOffset.x;
      record.positionOffset[1] = instance->positionOffset.y;
      record.positionOffset[2] = instance->positionOffset.z;
      vmath::Vector3 tint = instance->color.current;
      const float ratio = instance->data != nullptr ? instance->data->ambientColorRatio : 0.0f;
      if (ratio > 0.0f) {
        const float* ambient = manager.ambientColor;
        const vmath::Vector3 lit(tint.x * ambient[0], tint.y * ambient[1], tint.z * ambient[2]);
        // Moves the colour towards its product with the ambient colour: a channel of 1 with
        // ambient 0.5 and ratio 0.5 gives 1 + (0.5 - 1) x 0.5 = 0.75. A ratio of 0 or less leaves
        // the tint as it is.
        tint += (lit - tint) * ratio;
      }
      record.color[0] = tint.x;
      record.color[1] = tint.y;
      record.color[2] = tint.z;
      record.specular[0] = instance->specular.current.x;
      record.specular[1] = instance->specular.current.y;
      record.specular[2] = instance->specular.current.z;
      if ((instance->playFlags & kPlayHsvActive) != 0) {
        record.flags |= kGpuInstanceHsv;
        record.hsv[0] = instance->hsv.current.x;
        record.hsv[1] = instance->hsv.current.y;
        record.hsv[2] = instance->hsv.current.z;
      }
    }
    if (running != nullptr) {
      StoreTransposed(record.world, running->worldMatrix);
      StoreTransposed(record.inverseWorldRotation, vmath::Matrix4(running->rotationInverse, vmath::Vector3()));
      record.color[3] = running->GetDrawAlpha();
      // An emitter instance without a registered layer is given camera slot 0.
      record.cameraIndex = running->layer != nullptr ? static_cast<uint32_t>(running->layer->cameraSlot) : 0;
    }
    record.deltaTime = work.lastTimeStep;
    record.positionOffsetOnce[0] = work.positionOffset.x;
    record.positionOffsetOnce[1] = work.positionOffset.y;
    record.positionOffsetOnce[2] = work.positionOffset.z;
    // Cleared once sent, so the move goes out with one upload only, while the instance's
    // positionOffset above is sent with each.
    work.positionOffset = vmath::Vector3();
  }
  buffers_.emitterInstances->Unmap(renderer);
}

void GPUParticleManager::UploadCameras(Renderer* renderer, Manager& manager) {
  uint32_t filled = 0;
  bool changed = !camerasUploaded_;
  for (uint32_t slot = 0; slot < kCameraCount && slot < Manager::kCameraSlotCount; ++slot) {
    const CameraSlot& views = manager.GetCameraSlot(slot);
    // A slot needs both its world and its screen camera; otherwise its bit stays 0 and its record
    // is not written.
    if (views.world.camera == nullptr || views.screen.camera == nullptr) continue;
    filled |= 1u << slot;
    // In the paired matrices of the record, index 0 is the world view and 1 the screen view.
    const CameraView* pair[2] = {&views.world, &views.screen};
    CameraSources sources;
    for (int i = 0; i < 2; ++i) {
      sources.matrices[i * 4 + 0] = pair[i]->camera->view;
      sources.matrices[i * 4 + 1] = pair[i]->cameraToWorld;
      sources.matrices[i * 4 + 2] = pair[i]->camera->projection;
      sources.matrices[i * 4 + 3] = pair[i]->inverseProjection;
    }
    // The record also holds the inverse of this matrix, so a change in it alone has to be noticed
    // too.
    sources.matrices[8] = views.world.camera->viewProjection;
    // The record is made again, inverse and all, only when a matrix it is made of changed.
    if (camerasUploaded_ && (cameraSlotsFilled_ & (1u << slot)) != 0 &&
        std::memcmp(&cameraSources_[slot], &sources, sizeof sources) == 0) {
      // The comparison is by bytes, so values that are equal but differ in bits, such as 0 and -0,
      // cost a remake and nothing worse.
      continue;
    }
    changed = true;
    cameraSources_[slot] = sources;
    GPUCameraParams& record = cameraRecords_[slot];
    for (int i = 0; i < 2; ++i) {
      StoreTransposed(record.view[i], pair[i]->camera->view);
      StoreTransposed(record.viewInverse[i], pair[i]->cameraToWorld);
      StoreTransposed(record.projection[i], pair[i]->camera->projection);
      StoreTransposed(record.projectionInverse[i], pair[i]->inverseProjection);
    }
    StoreTransposed(record.viewProjectionInverse, InverseOrTranslation(views.world.camera->viewProjection));
  }
  // The buffer keeps what it was last given until it is mapped again: while no camera moved and
  // the same slots have cameras, it already holds this frame's records.
  if (!changed && filled == cameraSlotsFilled_) return;
  auto* records = static_cast<GPUCameraParams*>(buffers_.cameraParams->Map(renderer, false, true));
  if (records == nullptr) {
    // The sources are already remembered although the buffer never got their records; clearing
    // this makes the next call build and write them all again.
    camerasUploaded_ = false;
    return;
  }
  for (uint32_t slot = 0; slot < kCameraCount; ++slot) {
    // Unchanged slots are copied too, so the mapped memory need not still hold what was written
    // before.
    if ((filled & (1u << slot)) != 0) records[slot] = cameraRecords_[slot];
  }
  buffers_.cameraParams->Unmap(renderer);
  cameraSlotsFilled_ = filled;
  camerasUploaded_ = true;
}

void GPUParticleManager::PrepareFrame(Renderer* renderer, Manager& manager) {
  if (renderer == nullptr || buffers_.emitters == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  // Comes first, so that the bursts uploaded below are weighed against the newest count known.
  ReadBack(renderer);
  if (emitterPool_.GetInUse() > 0 || emittersDirty_) {
    UploadEmitters(renderer);
    emittersDirty_ = false;
  }
  // The dirty flag covers the upload after the last work was returned: none is in use, yet its
  // record must still be marked free.
  if (instancePool_.GetInUse() > 0 || instancesDirty_) {
    UploadEmitterInstances(renderer, manager);
    instancesDirty_ = false;
  }
  // The upload has already added this frame's bursts, so the very first burst passes this test in
  // its own frame. With nothing live no slot is reserved, and without a reserved slot Dispatch
  // returns early.
  if (liveParticles_ != 0) {
    GPUCommonConstants constants{};
    constants.maxEmitterInstanceCount = emitterCapacity_;
    constants.maxParticleCount = particleCapacity_;
    constants.maxTrailCount = trailCapacity_;
    constants.gravityFactor = kGpuGravityFactor;
    constants.baseRandomSeed = seedRandom_.Next() % kRandomSeedRange;
    constants.baseFps = kBaseFps;
    constants.maxPointCloudVertexCount = kPointCloudVertexCount;
    // A render size of 0 gives 0 here rather than a division by zero.
    constants.inverseViewportSize[0] = manager.renderWidth != 0 ? 1.0f / static_cast<float>(manager.renderWidth) : 0.0f;
    constants.inverseViewportSize[1] = manager.renderHeight != 0 ? 1.0f / static_cast<float>(manager.renderHeight) : 0.0f;
    constants.screenUvScale[0] = manager.renderScaleX;
    constants.screenUvScale[1] = manager.renderScaleY;
    constants.bounceDepthThickness = kBounceDepthThickness;
    if (void* out = buffers_.common->Map(renderer)) {
      std::memcpy(out, &constants, sizeof constants);
      buffers_.common->Unmap(renderer);
    }
    // When all slots are busy none is added, and if all of them already wait on the GPU, Dispatch
    // skips its passes.
    if (busyCount_ < kReadbackSlotCount) {
      // The lowest slot that is neither busy.
      for (uint32_t candidate = 0; candidate < kReadbackSlotCount; ++candidate) {
        // With busy_ = {0, 2} the search settles on 1.
        const bool busy = std::find(busy_, busy_ + busyCount_, candidate) != busy_ + busyCount_;
        if (busy) continue;
        // Marks the slot as reserved but not yet dispatched: Dispatch looks for this state, and
        // ReadBack leaves such a slot busy whatever its label says.
        slots_[candidate].dispatched = false;
        busy_[busyCount_++] = candidate;
        break;
      }
    }
    if (!initShaderRun_) {
      // Runs once per set of buffers, ahead of the first update pass, and covers the extra header
      // too: a capacity of 1024 makes 1025 items and so 2 groups of 1024.
      DispatchShader(renderer, kShaderInitParticle,
                     GroupsFor(particleCapacity_ + 1, kShaders[kShaderInitParticle].threads), nullptr, 0, nullptr);
      initShaderRun_ = true;
    }
  }
  UploadCameras(renderer, manager);
}

void GPUParticleManager::UpdateTrails(Renderer* renderer) {
  if (renderer == nullptr || mutex_ == nullptr || buffers_.trails == nullptr || buffers_.trailPoints == nullptr) return;
  plat::ScopedLock<plat::RecursiveMutex> lock(*mutex_);
  // Without a trail in use no new draw arguments can arise, so the mesh dispatch is skipped as
  // well.
  if (trailPool_.GetInUse() == 0) return;
  auto* records = static_cast<GPUTrailParams*>(buffers_.trails->Map(renderer, false, true));
  auto* points = static_cast<GPUTrailPoint*>(buffers_.trailPoints->Map(renderer, false, true));
  // The work needs both mappings, and the one that succeeded has to be closed before leaving.
  if (records == nullptr || points == nullptr) {
    if (records != nullptr) buffers_.trails->Unmap(renderer);
    if (points != nullptr) buffers_.trailPoints->Unmap(renderer);
    return;
  }
  // A work's record is the one of its place in the pool. The mesh shader reads nothing of a free
  // record past its point count, so of the free records between the taken works only that is
  // written: one word a record rather than its three cache lines.
  const uint32_t capacity = trailPool_.GetCapacity();
  uint32_t freeFrom = 0;
  for (uint32_t i = trailPool_.FindTaken(0);; i = trailPool_.FindTaken(i + 1)) {
    // The mesh dispatch runs over the whole capacity, so a stale count here would build a ribbon
    // for a trail that has ended.
    for (GPUTrailParams* free = records + freeFrom; free != records + i; ++free) free->pointCount = 0;
    if (i >= capacity) break;
    freeFrom = i + 1;
    UploadTrail(trailPool_.At(i), records, points);
  }
  buffers_.trails->Unmap(renderer);
  buffers_.trailPoints->Unmap(renderer);
  DispatchTrailMesh(renderer);
}

void GPUParticleManager::UploadTrail(GPUTrailWork& work, GPUTrailParams* records, GPUTrailPoint* points) {
  GPUTrailParams& record = records[work.index];
  record = GPUTrailParams{};
  // Cleared before the tests below, so that a work without a renderer or particle ends with no
  // points.
  work.pointsInUse = 0;
  const module::TrailRenderer* renderer = work.renderer;
  const Particle* particle = work.particle;
  if (renderer == nullptr || particle == nullptr) return;
  // A point count outside what a trail holds (negative, or past its 64 points) leaves no points.
  const uint32_t limit = renderer->pointCount >= 0 ? static_cast<uint32_t>(renderer->pointCount) : 0;
  const uint32_t cpuPoints = particle->trailWork != nullptr ? particle->trailWork->pointCount : 0;
  // With 20 CPU points and a limit of 16 the trail gets 16 points; a limit of 70, being over 64,
  // gives 0 and not 64.
  const uint32_t n = limit <= kTrailPointsPerTrail ? std::min({cpuPoints, limit, kTrailPointsPerTrail}) : 0;
  const uint32_t subdiv = renderer->subdivCount > 0 ? static_cast<uint32_t>(renderer->subdivCount) : 0;
  work.pointsInUse = n;

  const EmitterInstance* owner = particle->emitter;
  const Instance* instance = owner != nullptr ? owner->instance : nullptr;
  const Emitter* emitter = owner != nullptr ? owner->emitter : nullptr;
  const bool hsv = instance != nullptr && (instance->playFlags & kPlayHsvActive) != 0;
  record.pointCount = n;
  record.maxPointCount = limit;
  record.subdivCount = subdiv;
  record.flags = (renderer->flags & module::Renderer::kFlagBillboard) != 0 ? kGpuTrailBillboard : 0;
  // The HSV bit comes from the instance's play flags, so it is joined here to the particle's own
  // texture bits.
  record.uvMask = particle->textureBits | (hsv ? Particle::kTextureBitHsv : 0u);
  record.param2[0] = particle->dissolve;
  record.param2[1] = particle->distortion[0];
  record.param2[2] = particle->distortion[1];
  for (uint32_t k = 0; k < 3; ++k) std::memcpy(record.uv[k], &particle->uv[k], sizeof record.uv[k]);
  std::memcpy(record.color, &particle->color, sizeof record.color);
  std::memcpy(record.specular, &particle->specular, sizeof record.specular);
  float width = renderer->width;
  // The width follows the particle's scale along its first axis: 0.5 with an axis of length 2
  // gives 1.
  if ((renderer->trailFlag & module::TrailRenderer::kTrailWidthByScale) != 0) {
    width *= vmath::Length(particle->worldMatrix.col[0].GetXYZ());
  }
  record.width = width;
  record.widthBias = renderer->widthBias;
  record.cameraIndex = owner != nullptr && owner->layer != nullptr ? static_cast<uint32_t>(owner->layer->cameraSlot) : 0;
  record.cameraType = emitter != nullptr ? emitter->flags & Emitter::kFlagScreenSpace : 0;
  if (hsv) {
    record.hsv[0] = instance->hsv.current.x;
    record.hsv[1] = instance->hsv.current.y;
    record.hsv[2] = instance->hsv.current.z;
  }
  // The shader walks the ribbon from the tail: GPU point m is CPU point n - 1 - m.
  GPUTrailPoint* out = points + static_cast<size_t>(work.index) * kTrailPointsPerTrail;
  // With 4 points, out[0] takes points[3] and out[3] takes points[0]. The weight travels as the
  // fourth float beside the axis.
  for (uint32_t m = 0; m < n; ++m) {
    const TrailPoint& point = particle->trailWork->points[n - 1 - m];
    out[m] = GPUTrailPoint{{point.position.x, point.position.y, point.position.z, 0.0f},
                           {point.axis.x, point.axis.y, point.axis.z, point.weight}};
  }

  // Three points or fewer make no strip. Each trail owns 128 vertices of the ribbon buffer: a
  // longer draw would run into the next trail's.
  if (n <= 3 || owner == nullptr) return;
  // Each of the n - 1 segments gives 2 vertices per subdivision: 10 points at 4 subdivisions make
  // 18 x 4 = 72, while 20 points make 152 and are cut to 128. A subdivision count of 0 or less
  // gives 0 and so no draw.
  const uint32_t vertexCount = std::min((2 * n - 2) * subdiv, kTrailVerticesPerTrail);
  if (vertexCount == 0) return;
  TrailDrawArgs* args = drawArgsPool_.Take();
  // The trail's record and points are already written, so running out here costs only its draw
  // this frame.
  if (args == nullptr) {
    VRX_LOG(2, "トレイル描画引数ワークが確保できません");
    return;
  }
  args->trailIndex = work.index;
  args->vertexCount = vertexCount;
  // From here the emitter instance holds the argument until its ReleaseTrailDrawArgs hands it
  // back; DrawTrails only reads the list.
  Array<TrailDrawArgs*>& list = particle->emitter->trailDrawArgs;
  const uint64_t count = list.GetCount();
  // Without room in the list the argument would never come back: it goes back at once.
  if (list.PushBack(args) == count) drawArgsPool_.Return(args);
}

void GPUParticleManager::DispatchTrailMesh(Renderer* renderer) {
  if (void* local = buffers_.trailLocal != nullptr ? buffers_.trailLocal->Map(renderer) : nullptr) {
    // max_trail_count_ only: the other words are padding.
    std::memcpy(local, &trailCapacity_, sizeof trailCapacity_);
    buffers_.trailLocal->Unmap(renderer);
  }
  const uint32_t zero[1] = {0};
  renderer->SetComputeShader(shaders_[kShaderGenerateTrailMesh]);
  renderer->SetCSConstantBuffer(kTrailRegisterLocal, buffers_.trailLocal);
  renderer->SetCSResource(kTrailRegisterRecords, buffers_.trails);
  renderer->SetCSResource(kTrailRegisterPoints, buffers_.trailPoints);
  renderer->SetCSResource(kTrailRegisterCameras, buffers_.cameraParams);
  renderer->SetCSUnorderedAccess(kTrailRegisterVertices, buffers_.trailVertices, zero);
  renderer->Dispatch(GroupsFor(trailCapacity_, kShaders[kShaderGenerateTrailMesh].threads), 1, 1);
  renderer->SetComputeShader(nullptr);
  renderer->SetCSConstantBuffer(kTrailRegisterLocal, nullptr);
  for (uint32_t reg : {kTrailRegisterRecords, kTrailRegisterPoints, kTrailRegisterCameras}) {
    renderer->SetCSResource(reg, static_cast<GPUBuffer*>(nullptr));
  }
  // The ribbon vertices have to leave the compute stage before DrawTrails binds them for reading
  // in the vertex and pixel shaders.
  renderer->SetCSUnorderedAccess(kTrailRegisterVertices, static_cast<GPUBuffer*>(nullptr), nullptr);
}

// The common frame of the particle passes: it binds the full set of buffers, dispatches and
// unbinds them again. With an arguments buffer the group counts come from the GPU and groups is
// ignored; without one argumentsOffset is.
void GPUParticleManager::DispatchShader(Renderer* renderer, uint32_t shader, uint32_t groups, GPUBuffer* arguments,
                                        uint32_t argumentsOffset, GPUBuffer* counts) {
  if (renderer == nullptr || shader >= kShaderCount) return;
  const Buffers& b = buffers_;
  renderer->SetComputeShader(shaders_[shader]);
  renderer->SetCSConstantBuffer(kRegisterCommon, b.common);
  renderer->SetCSConstantBuffer(kRegisterSortLocal, b.sortLocal);
  renderer->SetCSResource(kRegisterEmitters, b.emitters);
  renderer->SetCSResource(kRegisterEmitterInstances, b.emitterInstances);
  renderer->SetCSResource(kRegisterCameras, b.cameraParams);
  const uint32_t zero[1] = {0};
  renderer->SetCSUnorderedAccess(kRegisterParticles, b.particles, zero);
  renderer->SetCSUnorderedAccess(kRegisterHeaders, b.particleHeaders, zero);
  // Null for all passes but the count pass, which writes into the reserved slot's buffer.
  renderer->SetCSUnorderedAccess(kRegisterCounts, counts, zero);
  renderer->SetCSUnorderedAccess(kRegisterDrawArguments, b.drawArguments, zero);
  // A buffer should not be bound for writing while the dispatch takes its group counts from it, so
  // the sort passes leave this register empty. The unbinding at the end of the previous call has
  // already cleared it.
  if (arguments != b.sortArguments) renderer->SetCSUnorderedAccess(kRegisterSortArguments, b.sortArguments, zero);
  renderer->SetCSUnorderedAccess(kRegisterInstanceOffsets, b.instanceOffsets, zero);
  renderer->SetCSUnorderedAccess(kRegisterCounts2, b.particleCounts2, zero);
  const bool ranges = shader == kShaderCountParticle || shader == kShaderBuildDrawArgs;
  // This register serves two buffers: the count and draw-argument passes get the particle ranges,
  // the others the point cloud.
  renderer->SetCSUnorderedAccess(kRegisterRangesOrPoints, ranges ? b.particleRanges : b.pointCloudVertices, zero);
  if (arguments != nullptr) {
    renderer->DispatchIndirect(arguments, argumentsOffset);
  } else {
    renderer->Dispatch(groups, 1, 1);
  }
  renderer->SetComputeShader(nullptr);
  for (uint32_t reg : {kRegisterCommon, kRegisterSortLocal}) renderer->SetCSConstantBuffer(reg, nullptr);
  for (uint32_t reg : {kRegisterEmitters, kRegisterEmitterInstances, kRegisterCameras}) {
    renderer->SetCSResource(reg, static_cast<GPUBuffer*>(nullptr));
  }
  // Buffers left bound for writing would clash with their next use, as shader resources of a draw
  // or as indirect arguments.
  for (uint32_t reg = 0; reg < kUnorderedSlots; ++reg) {
    renderer->SetCSUnorderedAccess(reg, static_cast<GPUBuffer*>(nullptr), nullptr);
  }
}

void GPUParticleManager::DispatchSort(Renderer* renderer) {
  uint32_t offset = 0;
  // A pass reads three 32-bit group counts, 12 bytes, so the offset moves by 12 each time. The
  // order of passes here therefore has to match the order of the entries in sortArguments.
  DispatchShader(renderer, kShaderSortPre, 0, buffers_.sortArguments, offset, nullptr);
  offset += 12;
  // With B for kSortBlock and a capacity of 4B, the passes after the first are outer (2B, B),
  // inner, outer (4B, 2B), outer (4B, B) and inner, at offsets 12, 24, 36, 48 and 60. A capacity
  // below 2B needs the first pass alone.
  for (uint32_t k = 2 * kSortBlock; k <= particleCapacity_; k *= 2) {
    for (uint32_t j = k / 2; j >= kSortBlock; j /= 2) {
      const uint32_t local[4] = {k, j, 0, 0};
      // Updated before each outer pass, as k and j reach the shader only through this buffer; the
      // inner pass finds the values of the last outer one.
      buffers_.sortLocal->Update(renderer, local);
      DispatchShader(renderer, kShaderSortOuter, 0, buffers_.sortArguments, offset, nullptr);
      offset += 12;
    }
    DispatchShader(renderer, kShaderSortInner, 0, buffers_.sortArguments, offset, nullptr);
    offset += 12;
  }
}

void GPUParticleManager::Dispatch(Renderer* renderer, Manager& manager) {
  if (renderer == nullptr || buffers_.emitters == nullptr) return;
  ReadbackSlot* slot = nullptr;
  for (uint32_t i = 0; i < busyCount_ && slot == nullptr; ++i) {
    // Looks for a slot PrepareFrame reserved and no dispatch has used yet. Without one the passes
    // are left out, because their counts would have nowhere to go.
    if (!slots_[busy_[i]].dispatched) slot = &slots_[busy_[i]];
  }
  if (slot == nullptr) return;
  const Buffers& b = buffers_;
  // The copies from the zero buffers wipe what the last dispatch left, so an emitter instance for
  // which no arguments are written this time draws nothing.
  renderer->CopyResource(b.drawArguments, b.drawArgumentsZero);
  renderer->CopyResource(slot->counts, b.zero16);
  renderer->CopyResource(b.particleRanges, b.particleRangesZero);
  if (pointCloudRequested_) {
    GeneratePointCloud(renderer, manager);
    // Dropped even when GeneratePointCloud found no textures or shader, so a request lasts for one
    // dispatch.
    pointCloudRequested_ = false;
  }
  // Runs ahead of the update passes, so what it writes into the particles and headers is taken up
  // in this same frame.
  if (manager.GetGpuSecondComputeShader() != nullptr) RunCustomCompute(renderer, manager);
  const uint32_t particleGroups = std::max(1u, GroupsFor(particleCapacity_, kShaders[kShaderUpdateParticle].threads));
  DispatchShader(renderer, kShaderUpdateEmitterInstance,
                 GroupsFor(emitterCapacity_, kShaders[kShaderUpdateEmitterInstance].threads), nullptr, 0, nullptr);
  DispatchShader(renderer, kShaderUpdateParticle, particleGroups, nullptr, 0, nullptr);
  // No CPU code fills sortArguments, so this pass has to run before DispatchSort takes its group
  // counts from there.
  DispatchShader(renderer, kShaderSortSetup, 1, nullptr, 0, nullptr);
  DispatchSort(renderer);
  // Counting comes before the draw-argument pass, and the two share particleRanges, which was
  // wiped above.
  DispatchShader(renderer, kShaderCountParticle, particleGroups, nullptr, 0, slot->counts);
  DispatchShader(renderer, kShaderBuildDrawArgs,
                 GroupsFor(emitterCapacity_, kShaders[kShaderBuildDrawArgs].threads), nullptr, 0, nullptr);
  // Signalled after the last pass, so a finished label means the counts are complete. Only then is
  // the slot marked as dispatched, which keeps ReadBack from going by the label of an earlier use.
  renderer->AllocateDispatchLabel(&slot->label, 0, true);
  renderer->SignalDispatchLabel(&slot->label);
  slot->dispatched = true;
  dispatched_ = true;
}

void GPUParticleManager::GeneratePointCloud(Renderer* renderer, Manager& manager) {
  Texture* first = manager.sceneTextures[0];
  Texture* second = manager.sceneTextures[1];
  // Both scene textures are needed; without them the point cloud keeps its earlier vertices.
  if (first == nullptr || second == nullptr) return;
  ComputeShader* shader = manager.GetGpuPointCloudShader();
  if (shader == nullptr) {
    VRX_LOG(3, "点群生成シェーダーがロードされていません");
    return;
  }
  const uint32_t zero[1] = {0};
  renderer->SetComputeShader(shader);
  renderer->SetCSConstantBuffer(kRegisterCommon, buffers_.common);
  renderer->SetCSResource(kRegisterSceneFirst, first);
  renderer->SetCSResource(kRegisterSceneSecond, second);
  renderer->SetCSResource(kRegisterCameras, buffers_.cameraParams);
  renderer->SetCSSampler(0, manager.sceneSamplers[0]);
  renderer->SetCSSampler(1, manager.sceneSamplers[1]);
  renderer->SetCSUnorderedAccess(0, buffers_.pointCloudVertices, zero);
  renderer->Dispatch(GroupsFor(kPointCloudVertexCount, 1024), 1, 1);
  renderer->SetComputeShader(nullptr);
  renderer->SetCSConstantBuffer(kRegisterCommon, nullptr);
  renderer->SetCSResource(kRegisterSceneFirst, static_cast<Texture*>(nullptr));
  renderer->SetCSResource(kRegisterSceneSecond, static_cast<Texture*>(nullptr));
  renderer->SetCSResource(kRegisterCameras, static_cast<GPUBuffer*>(nullptr));
  renderer->SetCSUnorderedAccess(0, static_cast<GPUBuffer*>(nullptr), nullptr);
}

void GPUParticleManager::RunCustomCompute(Renderer* renderer, Manager& manager) {
  Texture* first = manager.sceneTextures[0];
  Texture* second = manager.sceneTextures[1];
  ComputeShader* shader = manager.GetGpuSecondComputeShader();
  if (first == nullptr || second == nullptr || shader == nullptr) return;
  const uint32_t zero[1] = {0};
  renderer->SetComputeShader(shader);
  renderer->SetCSConstantBuffer(kRegisterCommon, buffers_.common);
  renderer->SetCSResource(kRegisterEmitters, buffers_.emitters);
  renderer->SetCSResource(kRegisterEmitterInstances, buffers_.emitterInstances);
  renderer->SetCSResource(kRegisterCameras, buffers_.cameraParams);
  // Bound for writing, so this shader can change particles in place; both buffers are unbound
  // below before DispatchShader binds them again.
  renderer->SetCSUnorderedAccess(kRegisterParticles, buffers_.particles, zero);
  renderer->SetCSUnorderedAccess(kRegisterHeaders, buffers_.particleHeaders, zero);
  renderer->SetCSResource(kRegisterSceneFirst, first);
  renderer->SetCSResource(kRegisterSceneSecond, second);
  renderer->SetCSSampler(0, manager.sceneSamplers[0]);
  renderer->SetCSSampler(1, manager.sceneSamplers[1]);
  renderer->Dispatch(std::max(1u, GroupsFor(particleCapacity_, 1024)), 1, 1);
  renderer->SetComputeShader(nullptr);
  renderer->SetCSConstantBuffer(kRegisterCommon, nullptr);
  for (uint32_t reg : {kRegisterEmitters, kRegisterEmitterInstances, kRegisterCameras}) {
    renderer->SetCSResource(reg, static_cast<GPUBuffer*>(nullptr));
  }
  renderer->SetCSResource(kRegisterSceneFirst, static_cast<Texture*>(nullptr));
  renderer->SetCSResource(kRegisterSceneSecond, static_cast<Texture*>(nullptr));
  for (uint32_t reg : {kRegisterParticles, kRegisterHeaders}) {
    renderer->SetCSUnorderedAccess(reg, static_cast<GPUBuffer*>(nullptr), nullptr);
  }
}

void GPUParticleManager::DrawParticles(MeshDrawContext& context, EmitterInstance& emitterInstance) {
  Renderer* renderer = context.renderer;
  const GPUEmitterInstanceWork* work = emitterInstance.gpuWork;
  MeshInstance* meshInstance = emitterInstance.meshInstance;
  if (renderer == nullptr || work == nullptr || meshInstance == nullptr || meshInstance->GetPartInstances().IsEmpty() ||
      buffers_.particles == nullptr) {
    return;
  }
  const module::Renderer* module = emitterInstance.emitter != nullptr ? emitterInstance.emitter->rendererBase : nullptr;
  if (module == nullptr) return;
  // An override material, when there is one, replaces the module's own for the whole draw.
  MaterialInstance* material =
      module->overrideMaterialInstance != nullptr ? module->overrideMaterialInstance : module->materialInstance;
  renderer->SetVSResource(kDrawParticles, buffers_.particles);
  renderer->SetPSResource(kDrawParticles, buffers_.particles);
  renderer->SetVSResource(kDrawHeaders, buffers_.particleHeaders);
  renderer->SetPSResource(kDrawHeaders, buffers_.particleHeaders);
  renderer->SetVSResource(kDrawInstanceOffsets, buffers_.instanceOffsets);
  // The index reaches the vertex shader as a constant and also picks the draw arguments below:
  // index 3 starts at 3 x kDrawArgumentBytes. How many particles are drawn is decided on the GPU
  // and is not known here.
  const uint32_t constant[4] = {work->index, 0, 0, 0};
  buffers_.drawConstant->Update(renderer, constant);
  renderer->SetVSConstantBuffer(kDrawConstantRegister, buffers_.drawConstant);
  meshInstance->GetPartInstances()[0]->Draw(context, 1, material, buffers_.drawArguments,
                                            kDrawArgumentBytes * work->index, nullptr);
  for (uint32_t reg : {kDrawParticles, kDrawHeaders, kDrawInstanceOffsets}) {
    renderer->SetVSResource(reg, static_cast<GPUBuffer*>(nullptr));
    // The instance offsets were bound to the vertex stage alone. All three buffers are released
    // because the next Dispatch binds them for writing.
    if (reg != kDrawInstanceOffsets) renderer->SetPSResource(reg, static_cast<GPUBuffer*>(nullptr));
  }
}

void GPUParticleManager::DrawTrails(MeshDrawContext& context, EmitterInstance& emitterInstance) {
  Renderer* renderer = context.renderer;
  if (renderer == nullptr || emitterInstance.trailDrawArgs.IsEmpty() || buffers_.trailVertices == nullptr) return;
  const module::Renderer* module = emitterInstance.emitter != nullptr ? emitterInstance.emitter->rendererBase : nullptr;
  if (module == nullptr) return;
  MaterialInstance* instance =
      module->overrideMaterialInstance != nullptr ? module->overrideMaterialInstance : module->materialInstance;
  const Material* material = instance != nullptr ? instance->GetMaterial() : nullptr;
  if (material == nullptr) return;
  // The ribbon has no bones, hence the unskinned set. A material lacking either shader for this
  // pass draws no trails in it.
  VertexShader* vertexShader = material->GetVertexShader(Material::kSetUnskinned, context.pass);
  PixelShader* pixelShader = material->GetPixelShader(context.pass);
  if (vertexShader == nullptr || pixelShader == nullptr) return;
  // The ribbon's vertices come from the trail buffers by vertex id.
  renderer->SetVertexShader(vertexShader, 0);
  renderer->SetPixelShader(pixelShader);
  renderer->ClearInputLayout();
  renderer->SetVertexBuffer(nullptr, 0, 0);

  const MaterialRenderState& state = instance->GetRenderState();
  // A shadow pass whose material has blend mode 0, cull mode 0 and no kShadowTextures flag goes
  // without textures; other draws bind them all.
  const bool plainShadow = context.pass == Material::kEntryShadow && state.blendMode == 0 && state.cullMode == 0 &&
                           (state.renderFlags & MaterialRenderState::kShadowTextures) == 0;
  if (!plainShadow) {
    const Array<MaterialTexture>& textures = material->GetTextures();
    for (const MaterialInstance::TextureEntry& entry : instance->GetTextures()) {
      if (entry.texture == nullptr) {
        // The index is checked against the material's list, so the log prints an empty name rather
        // than reading past the end.
        const char* fileName =
            entry.materialTexture < textures.GetCount() ? textures[entry.materialTexture].fileName.CStr() : "";
        VRX_LOG(3, "texture is null (material : %s, filename : %s)", material->GetName(), fileName);
        // One missing texture gives up all trails of this draw, not just its own slot.
        return;
      }
      renderer->SetPSSampler(entry.slot, entry.samplerState);
      renderer->SetPSResource(entry.slot, entry.texture);
    }
  }

  instance->UpdateConstantBuffer(renderer);
  ConstantBuffer* constants = instance->GetConstantBuffer();
  renderer->SetVSConstantBuffer(Material::kConstantRegister, constants);
  renderer->SetPSConstantBuffer(Material::kConstantRegister, constants);
  // Sub-passes 2 and 3 keep the states that are already set; the others take the material's.
  if (context.subPass != 2 && context.subPass != 3) {
    renderer->SetBlendState(instance->GetBlendState());
    renderer->SetRasterizerState(instance->GetRasterizerState());
    renderer->SetDepthStencilState(instance->GetDepthStencilState());
  }
  // Set after the material's rasterizer state so that the override wins; -1 stands for none.
  if (context.rasterizerOverride != -1) renderer->SetRasterizerState(static_cast<uint32_t>(context.rasterizerOverride));

  renderer->SetPrimitiveTopology(kTopologyTriangleStrip);
  renderer->SetVSResource(kDrawTrailVertices, buffers_.trailVertices);
  renderer->SetPSResource(kDrawTrailVertices, buffers_.trailVertices);
  renderer->SetVSResource(kDrawTrails, buffers_.trails);
  renderer->SetPSResource(kDrawTrails, buffers_.trails);
  // Each trail is a draw of its own, because its index and vertex count go through one shared
  // constant buffer that is rewritten before every draw.
  for (const TrailDrawArgs* args : emitterInstance.trailDrawArgs) {
    const uint32_t constant[4] = {args->trailIndex, args->vertexCount, 0, 0};
    buffers_.drawConstant->Update(renderer, constant);
    renderer->SetVSConstantBuffer(kDrawConstantRegister, buffers_.drawConstant);
    renderer->Draw(args->vertexCount);
    ++context.drawCount;
  }
  // The next trail mesh dispatch binds the ribbon vertices for writing, so they must not stay
  // bound to the draw stages.
  for (uint32_t reg : {kDrawTrailVertices, kDrawTrails}) {
    renderer->SetVSResource(reg, static_cast<GPUBuffer*>(nullptr));
    renderer->SetPSResource(reg, static_cast<GPUBuffer*>(nullptr));
  }
}

}  // namespace vrx::vfx

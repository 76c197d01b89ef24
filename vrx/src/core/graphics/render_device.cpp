/*
 * Builds the states, textures, shaders and buffers the renderers share, runs the ring that delays
 * the destruction of dropped GPU objects, and draws the final copies. InitializeBase creates the
 * defaults and starts the release thread last. ReleaseResource appends to the list after the
 * current one, NotifyPresent advances the present count and wakes the thread, and
 * ProcessReleaseList walks the current list and then tries to turn the ring. ownerLock_ guards the
 * owner's thread id and the stop flag, releaseListMutex_ the appends and the turn, and
 * deviceMutex_ keeps a release pass and a flush apart.
 */
#include "core/graphics/render_device.h"

#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/graphics/render_device_shaders.h"
#include "core/graphics/renderer.h"
#include "core/math/vrx_random.h"

namespace vrx {

const BuiltinShader* FindBuiltinShader(const char* name) {
  for (uint32_t i = 0; i < kBuiltinShaderCount; ++i) {
    if (std::strcmp(kBuiltinShaders[i].name, name) == 0) return &kBuiltinShaders[i];
  }
  return nullptr;
}

namespace {

constexpr uint32_t kReleaseListReserve = 10000;
constexpr uint32_t kNoiseSize = 256;
// A fixed seed, so the noise texture is the same on every run.
constexpr uint32_t kNoiseSeed = 3546;

// The standard states, whose handles every renderer relies on.
BlendDesc AlphaBlend() {
  BlendDesc desc;
  desc.targets[0].blendEnable = 1;
  desc.targets[0].srcBlend = 4;   // SRC_ALPHA
  desc.targets[0].destBlend = 5;  // INV_SRC_ALPHA
  // Each target follows its own description, so the blending set on target 0 does not spread to
  // the others.
  desc.independentBlend = 1;
  return desc;
}

BlendDesc NoColorWrites() {
  BlendDesc desc;
  for (BlendTargetDesc& target : desc.targets) target.writeMask = 0;
  return desc;
}

DepthStencilDesc DepthState(uint8_t test, uint8_t write) {
  DepthStencilDesc desc;
  desc.depthEnable = test;
  desc.depthWrite = write;
  desc.depthFunc = 6;  // greater-equal: the engine draws with reversed depth
  return desc;
}

RasterizerDesc SolidRasterizer(int32_t cullMode) {
  RasterizerDesc desc;
  desc.fillMode = 1;
  desc.cullMode = cullMode;
  return desc;
}

// One address mode serves all three axes; InitializeBase combines two filters with two address
// modes.
SamplerDesc Sampler(int32_t filter, int32_t address) {
  SamplerDesc desc;
  desc.filter = filter;
  desc.addressU = address;
  desc.addressV = address;
  desc.addressW = address;
  return desc;
}

// Deletes directly, bypassing the ring. Null is accepted and the pointer is cleared, so
// FinalizeBase can follow an InitializeBase that stopped halfway, or run twice.
template <typename T>
void DeleteAndClear(T*& object) {
  delete object;
  object = nullptr;
}

}  // namespace

RenderDevice::RenderDevice() = default;

void RenderDevice::SetWindow(WindowHandle) { VRX_LOG(3, "This render device presents to no window."); }

void RenderDevice::SetRenderSizeSource(RenderSizeSource, void*) {
  VRX_LOG(3, "This render device has no main targets to size.");
}

RenderTarget* RenderDevice::GetBackBufferTarget() const {
  VRX_LOG(3, "This render device has no back buffer.");
  return nullptr;
}

MonitorInfo RenderDevice::GetWindowMonitor() {
  VRX_LOG(3, "This render device knows no monitors.");
  return NoMonitor();
}

void RenderDevice::FitResolutionToDisplayModes(const MonitorInfo&) {
  VRX_LOG(3, "This render device knows no display modes.");
}

void RenderDevice::RequestDisplayApply() { VRX_LOG(3, "This render device applies no display settings."); }

const char* RenderDevice::GetAppliedDisplayName() const {
  VRX_LOG(3, "This render device applies no display settings.");
  return "";
}

// Left and top hold the largest int32 and right and bottom the smallest, so no point lies inside
// the rectangle.
MonitorInfo RenderDevice::NoMonitor() {
  MonitorInfo none;
  none.left = none.top = 0x7FFFFFFF;
  none.right = none.bottom = static_cast<int32_t>(0x80000000u);
  return none;
}

// The derived device is already destroyed here, so the virtual DestroyResource resolves to this
// class's version.
RenderDevice::~RenderDevice() {
  // A thread still running would outlive the members it uses.
  if (releaseThread_.IsJoinable()) StopReleaseThread(true);
}

// A 4x4 R8G8B8A8_UNORM texture with mipLevels 0 has 3 levels: 64 + 16 + 4 = 84 bytes, or 504 as a
// cube. A cube counts six faces whatever its arraySize.
int64_t RenderDevice::EstimateTextureBytes(const TextureDesc& desc) {
  const uint32_t faces = desc.cube ? 6 : (desc.arraySize < 1 ? 1 : desc.arraySize);
  // "Every level" counts the whole chain, as the device creates it.
  const uint32_t mips = desc.mipLevels != 0 ? desc.mipLevels : CountMipLevels(desc.width, desc.height);
  int64_t total = 0;
  for (uint32_t face = 0; face < faces; ++face) {
    // The bound of 32 keeps the shifts below defined, since a 32-bit value cannot be shifted by 32
    // or more.
    for (uint32_t mip = 0; mip < mips && mip < 32; ++mip) {
      const uint32_t width = desc.width >> mip > 0 ? desc.width >> mip : 1;
      const uint32_t height = desc.height >> mip > 0 ? desc.height >> mip : 1;
      int64_t level = static_cast<int64_t>(EstimateLevelBytes(desc.format, width, height));
      // Depth 0 marks a texture without a third dimension; otherwise the same depth multiplies
      // every level.
      if (desc.depth >= 1) level *= desc.depth;
      total += level;
    }
  }
  return total;
}

// The counters are loaded one after another, so the three values need not belong to the same
// instant.
int64_t RenderDevice::GetGPUMemoryStatus(GPUMemoryStatus* status) {
  status->textureBytes = textureBytes_.load();
  status->bufferBytes = bufferBytes_.load();
  status->shaderBytes = shaderBytes_.load();
  return status->shaderBytes;
}

bool RenderDevice::Reserved38(int32_t* a, int32_t* b) {
  *a = 0;
  *b = 0;
  return false;
}

bool RenderDevice::GetMainTargetSize(uint32_t* width, uint32_t* height) {
  if (mainColorTarget_ == nullptr || mainColorTarget_->GetTexture() == nullptr) return false;
  *width = mainColorTarget_->GetTexture()->GetDesc().width;
  *height = mainColorTarget_->GetTexture()->GetDesc().height;
  return true;
}

Texture* RenderDevice::CreateTextureFromDDS(const void* data, uint64_t size) {
  if (data == nullptr || size == 0) return nullptr;
  // The stream takes a non-const pointer, hence the cast; it is opened for reading only. It lives
  // on this stack frame, so the overload called below must finish reading before it returns.
  MemoryStream stream(const_cast<void*>(data), size);
  if (stream.Open(nullptr, kStreamModeReadBinary) != 0) return nullptr;
  return CreateTextureFromDDS(stream);
}

// Returns 1 at the first failing step and leaves what was already made in the members, where
// FinalizeBase deletes it. The braced list of states is evaluated left to right, which the
// language guarantees; CopyTarget depends on the resulting handles.
int RenderDevice::InitializeBase() {
  // 1. Standard states, in this order so that their handles are fixed.
  const uint32_t handles[] = {
      CreateBlendState(BlendDesc{}),
      CreateBlendState(AlphaBlend()),
      CreateBlendState(NoColorWrites()),
      CreateDepthStencilState(DepthState(1, 1)),
      CreateDepthStencilState(DepthState(0, 0)),
      CreateDepthStencilState(DepthState(1, 0)),
      CreateRasterizerState(SolidRasterizer(2)),
      CreateRasterizerState(SolidRasterizer(0)),
      CreateSamplerState(Sampler(0, 2)),
      CreateSamplerState(Sampler(0, 0)),
      CreateSamplerState(Sampler(1, 2)),
      CreateSamplerState(Sampler(1, 0)),
  };
  for (uint32_t handle : handles) {
    if (handle == kInvalidStateHandle) return 1;
  }

  // 2. Noise: red and blue from the generator, green and alpha copied from an offset texel, so
  // that shaders can sample four decorrelated channels.
  uint8_t* noise = static_cast<uint8_t*>(AllocateMemory(kNoiseSize * kNoiseSize * 4));
  if (noise == nullptr) return 1;
  MersenneTwister generator;
  generator.Seed(kNoiseSeed);
  for (uint32_t y = 0; y < kNoiseSize; ++y) {
    for (uint32_t x = 0; x < kNoiseSize; ++x) {
      uint8_t* texel = noise + (y * kNoiseSize + x) * 4;
      texel[0] = static_cast<uint8_t>(generator.Next());
      texel[2] = static_cast<uint8_t>(generator.Next());
    }
  }
  // A separate pass, because the offset wraps round: texel (0, 0) copies from (219, 239), which
  // the first pass must already have filled. It reads only channels 0 and 2 and writes only 1 and
  // 3, so working in place is sound.
  for (uint32_t y = 0; y < kNoiseSize; ++y) {
    for (uint32_t x = 0; x < kNoiseSize; ++x) {
      const uint32_t sx = (x + kNoiseSize - 37) % kNoiseSize;
      const uint32_t sy = (y + kNoiseSize - 17) % kNoiseSize;
      const uint8_t* from = noise + (sy * kNoiseSize + sx) * 4;
      uint8_t* texel = noise + (y * kNoiseSize + x) * 4;
      texel[1] = from[0];
      texel[3] = from[2];
    }
  }
  noiseTexture_ = CreateTexture2D(noise, kNoiseSize, kNoiseSize, RenderDataFormat::R8G8B8A8_UNORM, nullptr);
  // Freed before the null check, so the block is returned on the failing path too.
  FreeMemory(noise);
  if (noiseTexture_ == nullptr) return 1;

  // 3. Single-texel defaults.
  const uint32_t white = 0xFFFFFFFFu;
  // All four bytes are zero, alpha included, unlike the opaque black CopyTarget clears with.
  const uint32_t black = 0;
  whiteTexture_ = CreateTexture2D(&white, 1, 1, RenderDataFormat::R8G8B8A8_UNORM, "white");
  blackTexture_ = CreateTexture2D(&black, 1, 1, RenderDataFormat::R8G8B8A8_UNORM, "black");
  if (whiteTexture_ == nullptr || blackTexture_ == nullptr) return 1;

  // 4. A full-screen triangle strip of (x, y, u, v).
  const float quad[16] = {1, 1, 1, 0, -1, 1, 0, 0, 1, -1, 1, 1, -1, -1, 0, 1};
  // Sixteen floats at a stride of 16 bytes give the four vertices CopyTarget draws. v is 0 at y =
  // 1, which puts the top of the source at the top of the target.
  BufferDesc quadDesc;
  quadDesc.attribute = -1;
  quadDesc.size = sizeof quad;
  quadDesc.stride = 16;
  quadDesc.streams = 1;
  quadDesc.dynamic = 1;
  quadVertexBuffer_ = CreateVertexBuffer(quadDesc, quad);
  if (quadVertexBuffer_ == nullptr) return 1;

  // 5. The copy and clear shaders, and their constant buffers.
  const BuiltinShader* vs = FindBuiltinShader("copy_target_vs");
  const BuiltinShader* ps = FindBuiltinShader("copy_target_ps");
  const BuiltinShader* alpha1 = FindBuiltinShader("copy_target_alpha1_ps");
  const BuiltinShader* gamma = FindBuiltinShader("copy_target_gamma_ps");
  const BuiltinShader* hdr = FindBuiltinShader("copy_target_hdr_ps");
  const BuiltinShader* clear = FindBuiltinShader("clear_texture_cs");
  // Checked before the creation calls, which dereference all six.
  if (vs == nullptr || ps == nullptr || alpha1 == nullptr || gamma == nullptr || hdr == nullptr || clear == nullptr) {
    return 1;
  }
  copyTargetVS_ = CreateVertexShader(vs->code, vs->size, false, 0, vs->name);
  copyTargetPS_ = CreatePixelShader(ps->code, ps->size, ps->name);
  copyTargetAlpha1PS_ = CreatePixelShader(alpha1->code, alpha1->size, alpha1->name);
  copyTargetGammaPS_ = CreatePixelShader(gamma->code, gamma->size, gamma->name);
  copyTargetHDRPS_ = CreatePixelShader(hdr->code, hdr->size, hdr->name);
  clearTextureCS_ = CreateComputeShader(clear->code, clear->size, clear->name);
  // 16 bytes hold the four floats CopyTarget uploads.
  gammaConstants_ = CreateConstantBuffer(16, 0, nullptr);
  hdrConstants_ = CreateConstantBuffer(16, 0, nullptr);
  clearConstants_ = CreateConstantBuffer(16, 0, nullptr);
  if (copyTargetVS_ == nullptr || copyTargetPS_ == nullptr || copyTargetAlpha1PS_ == nullptr ||
      copyTargetGammaPS_ == nullptr || copyTargetHDRPS_ == nullptr || clearTextureCS_ == nullptr ||
      gammaConstants_ == nullptr || hdrConstants_ == nullptr || clearConstants_ == nullptr) {
    return 1;
  }

  // 6. The ring's lists, reserved so that appends do not allocate in normal play.
  for (Array<ReleaseEntry>& list : releaseLists_) list.Reserve(kReleaseListReserve);

  // 7. The release thread (normal priority, every hardware thread).
  if (manualReleasePasses_) return 0;
  const uint32_t threads = plat::GetHardwareThreadCount();
  // Eight threads give the mask 0xFF. Shifting a 64-bit one by 64 is undefined, so from 64 threads
  // on every bit is set directly.
  const uint64_t affinity = threads >= 64 ? ~0ull : (1ull << threads) - 1;
  // Started last, so the lists and default resources are complete before the thread can run.
  if (!releaseThread_.Start([this] { ReleaseThreadMain(); }, "", affinity, plat::kThreadPriorityNormal)) return 1;
  return 0;
}

int RenderDevice::FinalizeBase() {
  DeleteAndClear(noiseTexture_);
  DeleteAndClear(whiteTexture_);
  DeleteAndClear(blackTexture_);
  DeleteAndClear(quadVertexBuffer_);
  DeleteAndClear(copyTargetVS_);
  DeleteAndClear(copyTargetPS_);
  DeleteAndClear(copyTargetAlpha1PS_);
  DeleteAndClear(copyTargetGammaPS_);
  DeleteAndClear(copyTargetHDRPS_);
  DeleteAndClear(clearTextureCS_);
  DeleteAndClear(gammaConstants_);
  DeleteAndClear(hdrConstants_);
  DeleteAndClear(clearConstants_);
  // Each call empties one list and then turns the ring, so three calls reach all three. The walk
  // takes no lock on the list, so no release pass may be running now.
  for (int i = 0; i < 3; ++i) ProcessReleaseList(true);
  return 0;
}

// A spin lock, not recursive: a thread that takes it twice waits forever. Hold it only for a few
// reads or writes. The acquire here pairs with the release store in UnlockOwner.
void RenderDevice::LockOwner() {
  while (ownerLock_.exchange(1, std::memory_order_acquire) != 0) plat::YieldThread();
}

void ReleaseGraphicsResource(GraphicsResource* object) {
  if (RenderDevice* device = RenderDevice::GetInstance()) {
    device->ReleaseResource(object);
  } else {
    delete object;
  }
}

void RenderDevice::ReleaseResource(GraphicsResource* object) {
  if (object == nullptr) return;
  LockOwner();
  // The decision is taken under the lock but acted on after it is dropped, because a destructor
  // that releases further objects comes back here and would spin on the lock forever.
  const bool atOnce = stopping_ || plat::GetCurrentThreadId() == ownerThreadId_;
  UnlockOwner();
  ReleaseEntry entry;
  entry.object = object;
  entry.kind = 1;
  entry.presentStamp = static_cast<uint32_t>(presentCount_.load());
  if (atOnce) {
    DestroyResource(entry, true);
    return;
  }
  plat::ScopedLock<plat::RecursiveMutex> lock(releaseListMutex_);
  // The lock keeps the ring from turning between choosing the list and appending. The counter is
  // raised under it as well, so no pass can reach the entry and subtract it before it was added.
  releaseLists_[(currentReleaseList_ + 1) % 3].PushBack(entry);
  queuedReleases_.fetch_add(1);
}

// An entry stamped 7 stays while the present count is 7 and goes once it is 8. Only equality is
// tested, so wrapping of the counter does no harm.
bool RenderDevice::DestroyResource(const ReleaseEntry& entry, bool force) {
  if (!force && entry.presentStamp == static_cast<uint32_t>(presentCount_.load())) return false;
  if (entry.kind == 0) {
    FreeMemory(entry.object);
  } else {
    // The cast restores the type ReleaseResource stored; deleting a void pointer would run no
    // destructor.
    delete static_cast<GraphicsResource*>(entry.object);
  }
  return true;
}

bool RenderDevice::ProcessReleaseList(bool force) {
  // Appends go to the next list, never to this one, so it is walked without the list lock.
  Array<ReleaseEntry>& list = releaseLists_[currentReleaseList_];
  uint64_t kept = 0;
  for (uint64_t i = 0; i < list.GetCount(); ++i) {
    const ReleaseEntry entry = list[i];
    // Kept entries move to the front in order: if only B of A, B, C stays, it lands at index 0,
    // the list shrinks to 1 and the queue count drops by 2.
    if (!DestroyResource(entry, force)) list[kept++] = entry;
  }
  queuedReleases_.fetch_sub(static_cast<uint32_t>(list.GetCount() - kept));
  list.Resize(kept);
  // Only tried, so a pass does not wait for a thread that is appending. If it fails, the ring
  // stays put and the next pass walks the same list again.
  if (releaseListMutex_.TryLock()) {
    currentReleaseList_ = (currentReleaseList_ + 1) % 3;
    releaseListMutex_.Unlock();
  }
  return kept == 0;
}

void RenderDevice::NotifyPresent() {
  // Set before the wake, since ReleasePass walks nothing while this flag is 0.
  releasePending_.store(1);
  presentCount_.fetch_add(1);
  // With the ring empty a pass would only turn it: the release thread sleeps on until a present
  // finds something queued. A drop racing this test waits one more present, never fewer.
  if (queuedReleases_.load() != 0) releaseWakeEvent_.Set();
}

void RenderDevice::ReleasePass() {
  plat::ScopedLock<plat::RecursiveMutex> lock(deviceMutex_);
  while (releasePending_.load() != 0 && ownershipRequested_.load() == 0) {
    // Cleared before the walk, so a present that arrives during it sets the flag again and causes
    // another round; clearing afterwards would lose that present.
    releasePending_.store(0);
    ProcessReleaseList(false);
  }
  // Signalled even when the loop did not run, so a waiter learns that a pass ended, not that
  // something was destroyed.
  releaseDoneEvent_.Set();
}

void RenderDevice::ReleaseThreadMain() {
  LockOwner();
  // Registers this thread as owner, so that objects released by destructors during a pass are
  // destroyed at once instead of being queued again.
  ownerThreadId_ = plat::GetCurrentThreadId();
  UnlockOwner();
  for (;;) {
    LockOwner();
    const bool stop = stopping_;
    UnlockOwner();
    if (stop) break;
    releaseWakeEvent_.Wait();
    ReleasePass();
  }
}

void RenderDevice::RunReleasePass() {
  if (!manualReleasePasses_) return;
  // The pass runs as the owner, as it would on the release thread.
  LockOwner();
  // The earlier owner is put back after the pass; otherwise later releases on this thread would
  // skip the ring.
  const uint32_t previous = ownerThreadId_;
  ownerThreadId_ = plat::GetCurrentThreadId();
  UnlockOwner();
  ReleasePass();
  LockOwner();
  ownerThreadId_ = previous;
  UnlockOwner();
}

void RenderDevice::FlushReleaseQueue() {
  // A pass in progress sees the request and leaves its loop after the current walk, which frees
  // deviceMutex_ for this thread.
  ownershipRequested_.store(1);
  releaseWakeEvent_.Set();
  plat::ScopedLock<plat::RecursiveMutex> lock(deviceMutex_);
  ownershipRequested_.store(0);
  LockOwner();
  const uint32_t previous = ownerThreadId_;
  ownerThreadId_ = plat::GetCurrentThreadId();
  UnlockOwner();
  // Not forced: entries stamped with the current present count stay queued. Three calls let the
  // walk go round the whole ring.
  for (int i = 0; i < 3; ++i) ProcessReleaseList(false);
  LockOwner();
  ownerThreadId_ = previous;
  UnlockOwner();
}

void RenderDevice::StopReleaseThread(bool stopThread) {
  LockOwner();
  const bool stop = stopThread && !stopping_;
  // Set before the wake, so the thread finds the flag when it next tests it. From here on
  // ReleaseResource destroys on whichever thread calls it. A second call finds the flag set and
  // skips the join.
  if (stop) stopping_ = true;
  UnlockOwner();
  if (stop) {
    releaseWakeEvent_.Set();
    // The thread must have ended before the forced walks below, which read the lists without a
    // lock.
    releaseThread_.Join();
  }
  for (int i = 0; i < 3; ++i) ProcessReleaseList(true);
}

void RenderDevice::CopyTargetWithGamma(RenderTarget* target, Texture* source, float gamma) {
  CopyTarget(target, source, copyTargetGammaPS_, gammaConstants_, gamma);
}

void RenderDevice::CopyTargetHDR(RenderTarget* target, Texture* source) {
  // A peak brightness of 1000 gives the shader 10, and 400 gives 4.
  CopyTarget(target, source, copyTargetHDRPS_, hdrConstants_, settings_.hdr_peak_brightness / 400.0f * 4.0f);
}

// Returns without drawing when any input is missing. It takes no lock itself, so the caller must
// hold the context mutex for the immediate renderer.
void RenderDevice::CopyTarget(RenderTarget* target, Texture* source, PixelShader* shader, ConstantBuffer* constants,
                              float value) {
  Renderer* renderer = immediateRenderer_;
  if (renderer == nullptr || target == nullptr || source == nullptr || target->GetTexture() == nullptr ||
      shader == nullptr || constants == nullptr) {
    return;
  }
  const float data[4] = {value, 0.0f, 0.0f, 0.0f};
  constants->Update(renderer, data);
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The viewport may cover only part of the target; the clear makes the border around a smaller
  // source black.
  renderer->ClearRenderTarget(target, black, 0);
  const TextureDesc& to = target->GetTexture()->GetDesc();
  const TextureDesc& from = source->GetDesc();
  // A 1280 wide source in a 1920 target starts at 320; the other way round it starts at -320 and
  // is cropped equally on both sides. The signed 64-bit type is needed because the unsigned
  // difference would wrap.
  const int64_t x = (static_cast<int64_t>(to.width) - from.width) / 2;
  const int64_t y = (static_cast<int64_t>(to.height) - from.height) / 2;
  renderer->SetViewport(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(from.width),
                        static_cast<int32_t>(from.height));
  renderer->SetPSSampler(0, 2);
  // Handles from InitializeBase: depth state 1 neither tests nor writes, and blend state 0 is the
  // default description.
  renderer->SetDepthStencilState(1);
  renderer->SetBlendState(0);
  renderer->SetRasterizerState(0);
  renderer->SetVertexShader(copyTargetVS_, 0);
  renderer->SetPixelShader(shader);
  renderer->SetPSConstantBuffer(0, constants);
  RenderTarget* targets[1] = {target};
  renderer->SetRenderTargets(1, targets, nullptr, false, nullptr, 0);
  renderer->SetPSResource(0, source);
  renderer->SetVertexBuffer(quadVertexBuffer_, 16, 0);
  renderer->SetPrimitiveTopology(4);
  renderer->Draw(4);
  // Unbinds the source, since Direct3D 11 does not allow a texture to be bound for reading and as
  // a render target at once.
  renderer->SetPSResource(0, static_cast<Texture*>(nullptr));
}

}  // namespace vrx

// What the Direct3D 11 / DXGI stand-in is told by tests: the adapters and outputs it reports,
// which versioned interfaces it offers, calls that must fail once, when queries and fences
// complete, whether calls are recorded, and a count of live objects and held bytes to find leaks
// and growth. One process-wide environment; tests reset it before use.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/d3d11/d3d11_base.h"
#include "platform/d3d11/d3d11_dxgi.h"
#include "platform/d3d11/d3d11_record.h"

namespace plat::d3d11 {

class DeviceContext;
class Fence;

struct OutputConfig {
  OutputDesc1 desc;  // name, rectangle, monitor handle and colour space
  bool offersOutput6 = true;
  std::vector<ModeDesc> modes;
};

struct AdapterConfig {
  AdapterDesc desc;
  bool getDescFails = false;
  std::vector<OutputConfig> outputs;
};

struct DisplayModel {
  std::vector<AdapterConfig> adapters;
  // Adapter indices in high-performance order; empty means the order of `adapters`.
  std::vector<uint32_t> highPerformanceOrder;
  bool offersFactory5 = true;
  bool offersFactory6 = true;
  bool tearingSupported = true;
  bool offersSwapChain3 = true;
  bool offersDevice5 = true;
  bool offersContext4 = true;
  // Client size used by a swap chain created with width or height 0.
  uint32_t windowClientWidth = 1280;
  uint32_t windowClientHeight = 720;
};

// Calls the environment can make fail.
enum class Call {
  CreateFactory,
  CreateDevice,
  CreateSwapChain,
  ResizeBuffers,
  CreateTexture2D,
  CreateTexture3D,
  CreateBuffer,
  CreateShaderResourceView,
  CreateUnorderedAccessView,
  CreateRenderTargetView,
  CreateDepthStencilView,
  CreateVertexShader,
  CreateHullShader,
  CreateDomainShader,
  CreatePixelShader,
  CreateComputeShader,
  CreateInputLayout,
  CreateBlendState,
  CreateRasterizerState,
  CreateDepthStencilState,
  CreateSamplerState,
  CreateQuery,
  CreateFence,
  CreateDeferredContext,
  FinishCommandList,
  Map,
  Count,
};

class Environment {
 public:
  // Inline: every call of a context asks it whether calls are recorded.
  static Environment& Get() {
    static Environment environment;
    return environment;
  }

  // Back to the defaults: one 8 GiB adapter (vendor 0x10DE) with one 1920x1080 output at 60 Hz,
  // every interface offered, no failures, queries done at once, the GPU clock at 0, nothing
  // recorded.
  void Reset();

  // How many records each log keeps: every context's call log (draws and dispatches with a
  // snapshot of the bound state) and every swap chain's presents. Past the capacity the oldest
  // record goes. Off by default, so a program that runs for hours holds flat memory; tests that
  // read the logs switch it on. Live state (bindings, contents, counters) is kept either way.
  void SetRecordCapacity(uint32_t records) { g_recordCapacity.store(records, std::memory_order_relaxed); }
  uint32_t GetRecordCapacity() const { return g_recordCapacity.load(std::memory_order_relaxed); }

  // Bytes the logs hold now, over every context and swap chain.
  int64_t GetRecordedBytes() const { return recordedBytes_.load(std::memory_order_relaxed); }
  // Bytes of resource contents (textures and buffers) alive now.
  int64_t GetStorageBytes() const { return storageBytes_.load(std::memory_order_relaxed); }
  void OnRecordedBytes(int64_t delta) { recordedBytes_.fetch_add(delta, std::memory_order_relaxed); }
  void OnStorageBytes(int64_t delta) { storageBytes_.fetch_add(delta, std::memory_order_relaxed); }

  // The display model; change it before the factory is made.
  DisplayModel& Display() { return display_; }

  // The (skip + 1)-th next call of that kind fails, once.
  void FailCall(Call call, uint32_t skip = 0);
  // Consumed by the stand-in on every call of that kind: true when this one must fail. Without
  // an armed failure the answer is one load, inline.
  bool ShouldFail(Call call) { return failuresArmed_.load(std::memory_order_acquire) && ConsumeFailure(call); }

  // Queries ended from now on report "not ready" this many times before answering.
  void SetQueryPollsUntilDone(uint32_t polls);
  uint32_t GetQueryPollsUntilDone();

  // The GPU clock timestamp queries read, its frequency and whether intervals are disjoint.
  void SetGpuTimestamp(uint64_t ticks);
  uint64_t GetGpuTimestamp();
  void SetTimestampFrequency(uint64_t ticksPerSecond, bool disjoint);
  QueryDataTimestampDisjoint GetTimestampDisjoint();

  // Whether a discarding map fills the storage it hands back with 0xCD, so that a test sees any
  // reliance on discarded contents. Off by default: like a driver, the stand-in then hands back
  // the storage as it is, at no cost per map.
  void SetPoisonDiscardedMaps(bool poison) { poisonDiscardedMaps_.store(poison, std::memory_order_relaxed); }
  bool GetPoisonDiscardedMaps() const { return poisonDiscardedMaps_.load(std::memory_order_relaxed); }

  // The next `count` maps with MAP_FLAG_DO_NOT_WAIT report kErrorWasStillDrawing.
  void SetMapsStillDrawing(uint32_t count);
  bool ConsumeMapStillDrawing();

  // Completes every fence signal issued so far.
  void AdvanceGpu();

  // The one frame to trace (frames count from 1, each ending with a present) into `path` as
  // text; an empty path traces nothing. Recording is on for that frame only and goes back to
  // what it was afterwards. The environment starts (and Reset returns to) what the variables
  // VRX_D3D11_FRAME_TRACE and VRX_D3D11_FRAME_TRACE_AT say.
  void SetFrameTrace(const std::string& path, uint64_t frame);
  // Swap chains call this after each present with the count so far and their device's
  // immediate context.
  void OnPresent(DeviceContext* immediate, uint64_t presentCount);
  bool IsFrameTraceWritten() const { return traceWritten_; }

  // Objects of each kind alive now.
  int64_t GetLiveObjectCount(ObjectKind kind);
  int64_t GetLiveObjectCount();

  // Bookkeeping of the stand-in's objects.
  void OnObjectCreated(ObjectKind kind);
  void OnObjectDestroyed(ObjectKind kind);
  void RegisterFence(Fence* fence);
  void UnregisterFence(Fence* fence);

 private:
  Environment();

  std::recursive_mutex mutex_;
  DisplayModel display_;
  int64_t failAfter_[static_cast<int>(Call::Count)];
  uint32_t queryPolls_ = 0;
  uint64_t gpuTimestamp_ = 0;
  QueryDataTimestampDisjoint disjoint_;
  uint32_t mapsStillDrawing_ = 0;
  // Counts the call down towards its armed failure.
  bool ConsumeFailure(Call call);
  // Set once a test arms a failure or a still-drawing map (until Reset), so that the calls that
  // consume them skip the lock while none was ever armed.
  std::atomic<bool> failuresArmed_{false};
  std::atomic<bool> stillDrawingArmed_{false};
  int64_t live_[static_cast<int>(ObjectKind::Count)] = {};
  std::vector<Fence*> fences_;
  std::string envTracePath_;
  uint64_t envTraceFrame_ = 0;
  std::string tracePath_;
  uint64_t traceFrame_ = 0;
  bool traceActive_ = false;
  bool traceWritten_ = false;
  uint32_t savedCapacity_ = kRecordNothing;
  std::atomic<bool> poisonDiscardedMaps_{false};
  std::atomic<int64_t> recordedBytes_{0};
  std::atomic<int64_t> storageBytes_{0};
};

// Fills a wide device name ("\\.\DISPLAY1" style) from narrow text.
void SetWideName(wchar_t* out, uint32_t capacity, const char* text);

}  // namespace plat::d3d11

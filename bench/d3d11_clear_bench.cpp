// The Direct3D 11 stand-in's clears and target creation at 1920x1080, against plain fills of the
// same bytes in the same run: a clear of an RGBA8 back buffer and of an HDR (RGBA16F) target
// against std::fill_n of the encoded texel over the same storage, a clear to black against
// memset, and creating a target (whose contents start as zero) against mapping fresh zero pages
// of its size.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_environment.h"

namespace {

namespace d3d = plat::d3d11;

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
constexpr float kColour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// One device and immediate context for the whole run, recording nothing.
struct StandIn {
  StandIn() {
    d3d::Environment::Get().Reset();
    if (d3d::Failed(d3d::CreateDevice(nullptr, d3d::DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, d3d::kSdkVersion,
                                      &device, nullptr, &context))) {
      std::fprintf(stderr, "cannot create the stand-in device\n");
      std::abort();
    }
  }
  ~StandIn() {
    d3d::SafeRelease(context);
    d3d::SafeRelease(device);
  }
  d3d::Device* device = nullptr;
  d3d::DeviceContext* context = nullptr;
};

StandIn& GetStandIn() {
  static StandIn standIn;
  return standIn;
}

d3d::Texture2DDesc TargetDesc(d3d::Format format) {
  d3d::Texture2DDesc desc;
  desc.width = kWidth;
  desc.height = kHeight;
  desc.mipLevels = 1;
  desc.arraySize = 1;
  desc.format = format;
  desc.bindFlags = d3d::BIND_RENDER_TARGET | d3d::BIND_SHADER_RESOURCE;
  return desc;
}

// A full-screen render target and its view.
struct Target {
  explicit Target(d3d::Format format) {
    const d3d::Texture2DDesc desc = TargetDesc(format);
    if (d3d::Failed(GetStandIn().device->CreateTexture2D(&desc, nullptr, &texture)) ||
        d3d::Failed(GetStandIn().device->CreateRenderTargetView(texture, nullptr, &view))) {
      std::fprintf(stderr, "cannot create the target\n");
      std::abort();
    }
  }
  ~Target() {
    d3d::SafeRelease(view);
    d3d::SafeRelease(texture);
  }
  uint8_t* Data() const { return texture->GetSubresourceData(0); }
  uint64_t Bytes() const { return texture->GetStorageSize(); }

  d3d::Texture2D* texture = nullptr;
  d3d::RenderTargetView* view = nullptr;
};

// One target per format for the whole run, so that a clear and its reference write the same
// pages.
Target& SharedTarget(d3d::Format format) {
  static Target rgba8(d3d::FORMAT_R8G8B8A8_UNORM);
  static Target hdr(d3d::FORMAT_R16G16B16A16_FLOAT);
  return format == d3d::FORMAT_R8G8B8A8_UNORM ? rgba8 : hdr;
}

void ClearTarget(benchmark::State& state, d3d::Format format, const float* colour) {
  Target& target = SharedTarget(format);
  for (auto _ : state) {
    GetStandIn().context->ClearRenderTargetView(target.view, colour);
    // The stand-in fills a cleared target when its contents are next touched: reading them
    // here times the fill itself.
    benchmark::DoNotOptimize(target.Data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * target.Bytes()));
}

// The reference: the texel the stand-in encodes, as one word, written over the same storage.
template <typename Word>
void FillReference(benchmark::State& state, d3d::Format format) {
  Target& target = SharedTarget(format);
  GetStandIn().context->ClearRenderTargetView(target.view, kColour);
  Word texel;
  std::memcpy(&texel, target.Data(), sizeof texel);
  Word* words = reinterpret_cast<Word*>(target.Data());
  const uint64_t count = target.Bytes() / sizeof(Word);
  for (auto _ : state) {
    std::fill_n(words, count, texel);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * target.Bytes()));
}

void BM_ClearRgba8(benchmark::State& state) { ClearTarget(state, d3d::FORMAT_R8G8B8A8_UNORM, kColour); }
void BM_FillRgba8Reference(benchmark::State& state) { FillReference<uint32_t>(state, d3d::FORMAT_R8G8B8A8_UNORM); }
void BM_ClearHdr(benchmark::State& state) { ClearTarget(state, d3d::FORMAT_R16G16B16A16_FLOAT, kColour); }
void BM_FillHdrReference(benchmark::State& state) { FillReference<uint64_t>(state, d3d::FORMAT_R16G16B16A16_FLOAT); }
void BM_ClearRgba8Black(benchmark::State& state) { ClearTarget(state, d3d::FORMAT_R8G8B8A8_UNORM, kBlack); }

void BM_MemsetRgba8Reference(benchmark::State& state) {
  Target& target = SharedTarget(d3d::FORMAT_R8G8B8A8_UNORM);
  for (auto _ : state) {
    std::memset(target.Data(), 0, target.Bytes());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * target.Bytes()));
}

// Creating and releasing a target whose contents the program has not written yet.
void BM_CreateHdrTarget(benchmark::State& state) {
  const d3d::Texture2DDesc desc = TargetDesc(d3d::FORMAT_R16G16B16A16_FLOAT);
  for (auto _ : state) {
    d3d::Texture2D* texture = nullptr;
    if (d3d::Failed(GetStandIn().device->CreateTexture2D(&desc, nullptr, &texture))) {
      state.SkipWithError("CreateTexture2D failed");
      break;
    }
    benchmark::DoNotOptimize(texture->GetSubresourceData(0));
    texture->Release();
  }
}

// The reference: fresh zero pages of the same size from the system.
void BM_MapHdrReference(benchmark::State& state) {
  const uint64_t bytes = uint64_t{kWidth} * kHeight * 8;
  for (auto _ : state) {
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    benchmark::DoNotOptimize(block);
    munmap(block, bytes);
  }
}

BENCHMARK(BM_ClearRgba8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRgba8Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearHdr)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillHdrReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearRgba8Black)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemsetRgba8Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateHdrTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapHdrReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The render device of the tests and benchmarks that load resources: the Direct3D 11 stand-in as
// the program makes it, without default resources until a test draws, with a video-memory budget the caller sets and
// a present that runs one pass of the release ring as the release thread would.
#pragma once

#include <cstdint>

#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/dx11/renderer_dx11.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_environment.h"

namespace resource_test {

// The device as the program makes it, reduced to what the resource tests use: the stand-in
// device for textures and shaders, no default resources, a video-memory budget the test sets,
// and a present that runs one pass of the release ring as the release thread would.
class TestDevice : public vrx::RenderDeviceDX11 {
 public:
  TestDevice() {
    plat::d3d11::Environment::Get().Reset();
    SetManualReleasePasses(true);
    SetInstance(this);
  }
  ~TestDevice() override {
    StopReleaseThread(true);
    Finalize();
    SetInstance(nullptr);
  }

  int Initialize() override {
    namespace d3d = plat::d3d11;
    return d3d::Failed(d3d::CreateDevice(nullptr, d3d::DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, d3d::kSdkVersion,
                                         &device_, nullptr, &immediateContext_))
               ? 1
               : 0;
  }
  int Finalize() override {
    if (drawing_) FinalizeBase();
    drawing_ = false;
    ReleaseStateCaches();
    delete immediateRenderer_;
    immediateRenderer_ = nullptr;
    plat::d3d11::SafeRelease(immediateContext_);
    plat::d3d11::SafeRelease(device_);
    return 0;
  }
  // An immediate renderer over the device's context and the default resources (standard states,
  // the white texture untextured sprites draw with, the copy programs), as the program's device
  // has them, for a test that draws (the resource tests go without). Only after Initialize.
  void StartImmediateRenderer() {
    if (immediateRenderer_ != nullptr || immediateContext_ == nullptr) return;
    auto* renderer = new vrx::RendererDX11();
    renderer->Initialize(this);
    renderer->SetContext(immediateContext_);
    immediateRenderer_ = renderer;
    drawing_ = InitializeBase() == 0;
  }
  int ResizeBackBuffer(uint32_t, uint32_t) override { return 1; }
  vrx::Renderer* CreateDeferredRenderer() override { return nullptr; }
  void DestroyDeferredRenderer(vrx::Renderer*) override {}
  void Present(uint8_t) override {
    NotifyPresent();
    RunReleasePass();
  }
  void SetFrameRateLimit(int32_t) override {}
  // As the program's device answers from its start.
  float GetSafeAreaRatio() override { return 0.9f; }
  int32_t GetFrameLatency() override { return 3; }
  void SetGamma(float) override {}
  // Records the options a vertex shader is made with.
  vrx::VertexShader* CreateVertexShader(const void* code, uint64_t size, bool separateStreams, uint32_t flag,
                                        const char* name) override {
    vertexSeparateStreams = separateStreams;
    vertexFlag = flag;
    return RenderDeviceDX11::CreateVertexShader(code, size, separateStreams, flag, name);
  }
  // The three counters, with `budget` and what follows from it.
  int64_t GetGPUMemoryStatus(vrx::GPUMemoryStatus* status) override {
    RenderDevice::GetGPUMemoryStatus(status);
    status->budget = budget;
    status->used = status->textureBytes + status->bufferBytes + status->shaderBytes;
    status->available = budget - status->used;
    return status->shaderBytes;
  }

  int64_t budget = 0;
  bool vertexSeparateStreams = false;
  uint32_t vertexFlag = 0;

 private:
  bool drawing_ = false;
};

}  // namespace resource_test

// The Direct3D 11 render device as the program makes it, over the stand-in, for the tests of
// its buffers, shaders, states and renderer. Device start-up and presentation are kept to what
// these tests need: the stand-in device, a real immediate renderer and the base initialisation.
// The fixture fails a test that leaves a stand-in object alive.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/graphics/render_device_dx11.h"
#include "core/graphics/renderer_dx11.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_environment.h"

namespace test {

class DX11TestDevice : public vrx::RenderDeviceDX11 {
 public:
  DX11TestDevice() {
    plat::d3d11::Environment::Get().Reset();
    plat::d3d11::Environment::Get().SetRecordCapacity(plat::d3d11::kRecordEverything);
    SetManualReleasePasses(true);
    SetInstance(this);
  }

  ~DX11TestDevice() override {
    if (initialized_) Finalize();
    StopReleaseThread(true);
    SetInstance(nullptr);
  }

  int Initialize() override {
    namespace d3d = plat::d3d11;
    if (d3d::Failed(d3d::CreateDevice(nullptr, d3d::DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, d3d::kSdkVersion,
                                      &device_, nullptr, &immediateContext_))) {
      return 1;
    }
    auto* renderer = new vrx::RendererDX11();
    renderer->Initialize(this);
    renderer->SetContext(immediateContext_);
    immediateRenderer_ = renderer;
    initialized_ = true;
    return InitializeBase();
  }

  int Finalize() override {
    FinalizeBase();
    ReleaseStateCaches();
    for (vrx::Renderer* renderer : deferred_) delete renderer;
    deferred_.clear();
    delete immediateRenderer_;
    immediateRenderer_ = nullptr;
    plat::d3d11::SafeRelease(immediateContext_);
    plat::d3d11::SafeRelease(device_);
    initialized_ = false;
    return 0;
  }

  int ResizeBackBuffer(uint32_t, uint32_t) override { return 1; }
  vrx::Renderer* CreateDeferredRenderer() override {
    plat::d3d11::DeviceContext* context = nullptr;
    if (plat::d3d11::Failed(device_->CreateDeferredContext(0, &context))) return nullptr;
    auto* renderer = new vrx::RendererDX11();
    renderer->Initialize(this);
    renderer->SetContext(context);
    context->Release();
    deferred_.push_back(renderer);
    return renderer;
  }
  void DestroyDeferredRenderer(vrx::Renderer*) override {}
  void Present(uint8_t) override { NotifyPresent(); }
  void SetFrameRateLimit(int32_t) override {}
  float GetSafeAreaRatio() override { return 0.9f; }
  int32_t GetFrameLatency() override { return 3; }
  void SetGamma(float) override {}

  vrx::RendererDX11* Immediate() const { return static_cast<vrx::RendererDX11*>(immediateRenderer_); }

 private:
  bool initialized_ = false;
  std::vector<vrx::Renderer*> deferred_;
};

class DX11DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    baseObjects_ = plat::d3d11::Environment::Get().GetLiveObjectCount();
    ASSERT_EQ(device_->Initialize(), 0);
    renderer_ = device_->Immediate();
    context_ = renderer_->GetContext();
    baseBufferBytes_ = device_->GetBufferBytes();
    baseShaderBytes_ = device_->GetShaderBytes();
  }

  void TearDown() override {
    EXPECT_EQ(device_->GetBufferBytes(), baseBufferBytes_);
    EXPECT_EQ(device_->GetShaderBytes(), baseShaderBytes_);
    delete device_;
    device_ = nullptr;
    EXPECT_EQ(plat::d3d11::Environment::Get().GetLiveObjectCount(), baseObjects_);
  }

  // The calls of one kind the immediate context has logged since the last ClearLog.
  std::vector<const plat::d3d11::LogEntry*> Logged(plat::d3d11::Command command) const {
    std::vector<const plat::d3d11::LogEntry*> entries;
    for (const plat::d3d11::LogEntry& entry : context_->GetLog()) {
      if (entry.command == command) entries.push_back(&entry);
    }
    return entries;
  }

  DX11TestDevice* device_ = new DX11TestDevice();
  vrx::RendererDX11* renderer_ = nullptr;
  plat::d3d11::DeviceContext* context_ = nullptr;
  int64_t baseObjects_ = 0;
  int64_t baseBufferBytes_ = 0;
  int64_t baseShaderBytes_ = 0;
};

}  // namespace test

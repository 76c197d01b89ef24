// The Direct3D 11 render device over the stand-in as the graphics tests make it: the stand-in
// device, an immediate renderer the test device picks, and the base initialisation; no adapter,
// swap chain or window. DX11TestDevice pairs it with a real renderer for the tests of buffers,
// shaders, states and the renderer; graphics_test_device.h pairs it with a recording renderer
// and fakes. The fixture fails a test that leaves a stand-in object alive.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/dx11/renderer_dx11.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_environment.h"

namespace test {

// Publishes itself as the render device while it lives; finalisation (also at destruction) is
// the device's own and releases every stand-in object.
class StandInTestDevice : public vrx::RenderDeviceDX11 {
 public:
  explicit StandInTestDevice(bool manualReleasePasses) {
    plat::d3d11::Environment::Get().Reset();
    plat::d3d11::Environment::Get().SetRecordCapacity(plat::d3d11::kRecordEverything);
    SetManualReleasePasses(manualReleasePasses);
    SetInstance(this);
  }

  ~StandInTestDevice() override {
    Finalize();
    StopReleaseThread(true);
    SetInstance(nullptr);
  }

  int Initialize() override {
    namespace d3d = plat::d3d11;
    if (d3d::Failed(d3d::CreateDevice(nullptr, d3d::DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, d3d::kSdkVersion,
                                      &device_, nullptr, &immediateContext_))) {
      return 1;
    }
    vrx::RendererDX11* renderer = MakeImmediateRenderer();
    renderer->SetContext(immediateContext_);
    immediateRenderer_ = renderer;
    return InitializeBase();
  }

  // There is no swap chain to resize or present.
  int ResizeBackBuffer(uint32_t, uint32_t) override { return 1; }
  void Present(uint8_t) override { NotifyPresent(); }
  // What the device answers as its back buffer: the test's target (not owned), else none.
  vrx::RenderTarget* GetBackBufferTarget() const override { return backBuffer; }
  // The device's main depth or colour target from now on; the device deletes it when it finalises.
  void AdoptMainDepthTarget(vrx::RenderTarget* target) {
    delete mainDepthTarget_;
    mainDepthTarget_ = target;
  }
  void AdoptMainColorTarget(vrx::RenderTarget* target) {
    delete mainColorTarget_;
    mainColorTarget_ = target;
  }

  vrx::RenderTarget* backBuffer = nullptr;

 protected:
  virtual vrx::RendererDX11* MakeImmediateRenderer() = 0;
};

class DX11TestDevice : public StandInTestDevice {
 public:
  DX11TestDevice() : StandInTestDevice(true) {}

  vrx::RendererDX11* Immediate() const { return static_cast<vrx::RendererDX11*>(immediateRenderer_); }

 protected:
  vrx::RendererDX11* MakeImmediateRenderer() override {
    auto* renderer = new vrx::RendererDX11();
    renderer->Initialize(this);
    return renderer;
  }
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

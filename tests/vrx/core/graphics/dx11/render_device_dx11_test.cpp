/*
 * Runs the DX11 render device against modelled adapters, monitors and windows and checks start-up,
 * resizing, presenting, display changes and deferred renderers. A test edits the D3D11 and display
 * models and the device's settings, calls Initialize, and then reads the outcome from the swap
 * chain, the settings, the window record and the recorded mode changes. ApplyDisplaySettings
 * changes the mode and window and posts size messages; no message loop runs here, so a test that
 * wants the resize calls ResizeBackBuffer itself. The models are global state that the fixture
 * resets, and live D3D11 objects are counted against a baseline to find leaks.
 */
#include "core/graphics/dx11/render_device_dx11.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/graphics/dx11/renderer_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_environment.h"
#include "platform/display/plat_display.h"
#include "platform/window/plat_window_record.h"
#include "vrx/core/graphics/display_test_modes.h"
#include "support/output_capture.h"

namespace render_device_dx11_test {

namespace {

namespace d3d = plat::d3d11;
namespace display = plat::display;
namespace window = plat::window;

constexpr const char* kFirst = "\\\\.\\DISPLAY1";
constexpr const char* kSecond = "\\\\.\\DISPLAY2";

using test::Dxgi;
using test::Gdi;

// The default desktop of the stand-ins (one primary 1920x1080 monitor at 60 Hz on one NVIDIA
// adapter) with a small borderless window on it and a device for that window, whose main targets
// are made at a render size the test chooses. Sizes are small to keep buffers cheap.
class DX11Device : public ::testing::Test {
 protected:
  // The models are reset first because they are global and would carry over an earlier test's
  // adapters and monitors. The object baseline is taken after that and before the device exists.
  // Initialize is left to the tests, which first adjust models and settings.
  void SetUp() override {
    d3d::Environment::Get().Reset();
    d3d::Environment::Get().SetRecordCapacity(d3d::kRecordEverything);
    display::ResetDisplayForTests();
    // The tests of full screen and borderless read the recorded list of mode changes.
    display::GetModelForTests().recordChanges = true;
    window::ResetWindowsForTests();
    baseObjects_ = d3d::Environment::Get().GetLiveObjectCount();
    window_ = window::CreateWindowRecord(window::kStylePopup | window::kStyleVisible, false,
                                         window::Rect{0, 0, 640, 360});
    device_ = new vrx::RenderDeviceDX11();
    device_->SetManualReleasePasses(true);
    vrx::RenderDevice::SetInstance(device_);
    device_->SetWindow(window_);
    // The lambda captures nothing and gets the size through its context pointer, which is the
    // fixture's renderSize_ array. A test can therefore change the array later and the next resize
    // picks it up.
    device_->SetRenderSizeSource(
        [](void* context, uint32_t* width, uint32_t* height) {
          const auto* size = static_cast<const uint32_t*>(context);
          *width = size[0];
          *height = size[1];
        },
        renderSize_);
  }

  // Several tests initialize the device and do not finalize it, so deleting it has to release
  // everything by itself for the count to return to the baseline.
  void TearDown() override {
    delete device_;
    vrx::RenderDevice::SetInstance(nullptr);
    EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(), baseObjects_);
  }

  // A second monitor, 2560x1440 at 144 Hz, right of the first, on the same adapter.
  void AddSecondMonitor(d3d::ColorSpace colorSpace) {
    display::MonitorConfig monitor;
    monitor.handle = 2;
    monitor.deviceName = kSecond;
    monitor.friendlyName = L"ワイドモニター";
    monitor.rect = display::Rect{1920, 0, 4480, 1440};
    monitor.modes = {Gdi(1920, 1080, 60), Gdi(2560, 1440, 60), Gdi(2560, 1440, 144)};
    monitor.desktopMode = monitor.currentMode = Gdi(2560, 1440, 144);
    display::GetModelForTests().monitors.push_back(monitor);
    // The same monitor has to be described twice, once for the display functions and once as a
    // DXGI output of the adapter. Name, handle 2 and rectangle agree in both so that the device
    // can match them; the colour space exists on the DXGI side only.
    d3d::OutputConfig output;
    d3d::SetWideName(output.desc.deviceName, 32, kSecond);
    output.desc.desktopCoordinates = d3d::Rect{1920, 0, 4480, 1440};
    output.desc.monitor = 2;
    output.desc.colorSpace = colorSpace;
    output.modes = {Dxgi(2560, 1440, 60), Dxgi(2560, 1440, 144)};
    d3d::Environment::Get().Display().adapters[0].outputs.push_back(output);
  }

  // With kPosNoZOrder the insert-after argument has no effect. The move is recorded like one made
  // by the device, so a test that indexes the window's positions has to count it.
  void MoveWindow(int32_t x, int32_t y, int32_t width, int32_t height) {
    window::SetWindowPos(window_, window::kInsertTop, x, y, width, height, window::kPosNoZOrder);
  }

  // Looks the record up on each call instead of keeping a pointer. The window has to exist, as the
  // result is dereferenced at once.
  window::WindowRecord& Window() { return *window::FindWindowRecord(window_); }
  vrx::GraphicsSetting& Settings() { return device_->GetSettings(); }

  // A missing target or texture yields a default description, so the comparison in the test fails
  // instead of a null pointer being followed.
  static vrx::TextureDesc TargetDesc(vrx::RenderTarget* target) {
    return target != nullptr && target->GetTexture() != nullptr ? target->GetTexture()->GetDesc() : vrx::TextureDesc{};
  }

  vrx::RenderDeviceDX11* device_ = nullptr;
  window::WindowHandle window_ = 0;
  uint32_t renderSize_[2] = {480, 270};
  int64_t baseObjects_ = 0;
};

TEST_F(DX11Device, StartsWithTwoFlipBuffersForTheWindowAndTargetsAtTheRenderSize) {
  std::vector<d3d::ModeDesc>& modes = d3d::Environment::Get().Display().adapters[0].outputs[0].modes;
  // Both modes have the window's size but neither runs at 60 Hz. The test expects 59, which is 1
  // away from 60, where 75 is 15 away. They have to be listed before Initialize, which does the
  // choosing.
  modes.push_back(Dxgi(640, 360, 75));
  modes.push_back(Dxgi(640, 360, 59));
  ASSERT_EQ(device_->Initialize(), 0);
  const d3d::SwapChainDesc& desc = device_->GetSwapChainDesc();
  d3d::SwapChainDesc created;
  ASSERT_EQ(device_->GetSwapChain()->GetDesc(&created), d3d::kOk);
  EXPECT_EQ(created.bufferDesc.width, 640u);
  EXPECT_EQ(created.bufferDesc.height, 360u);
  EXPECT_EQ(created.bufferDesc.format, d3d::FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(created.bufferCount, 2u);
  EXPECT_EQ(created.swapEffect, d3d::SWAP_EFFECT_FLIP_DISCARD);
  EXPECT_EQ(created.flags, d3d::SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH | d3d::SWAP_CHAIN_FLAG_ALLOW_TEARING);
  EXPECT_EQ(created.outputWindow, window_);
  EXPECT_EQ(created.windowed, 1);
  // The settings named no display: they now name the window's, whose 60 Hz mode at the
  // window's size the swap chain asks for.
  EXPECT_STREQ(Settings().display_name.CStr(), kFirst);
  EXPECT_EQ(desc.bufferDesc.refreshRate.numerator, 59u);
  EXPECT_EQ(desc.bufferDesc.refreshRate.denominator, 1u);
  EXPECT_EQ(device_->GetFactory()->GetAssociationFlags(), d3d::MWA_NO_WINDOW_CHANGES | d3d::MWA_NO_ALT_ENTER);
  EXPECT_FALSE(device_->UsesExtraCpuBuffering());

  const vrx::TextureDesc back = TargetDesc(device_->GetBackBufferTarget());
  EXPECT_EQ(back.format, vrx::RenderDataFormat::R8G8B8A8_UNORM);
  EXPECT_EQ(back.width, 640u);
  // The back buffer's memory belongs to the swap chain and is estimated as 0 for this texture.
  EXPECT_EQ(device_->GetBackBufferTarget()->GetTexture()->GetMemoryEstimate(), 0);
  const vrx::TextureDesc color = TargetDesc(device_->GetMainColorTarget());
  EXPECT_EQ(color.format, vrx::RenderDataFormat::R8G8B8A8_UNORM);
  EXPECT_EQ(color.width, 480u);
  EXPECT_EQ(color.height, 270u);
  EXPECT_EQ(TargetDesc(device_->GetMainDepthTarget()).format, vrx::RenderDataFormat::R32_FLOAT);
  // The viewport starts at the window's 640x360 and not at the 480x270 render size of the main
  // targets.
  const d3d::Viewport& viewport = device_->GetImmediateContext()->GetBoundState().viewport;
  EXPECT_EQ(viewport.width, 640.0f);
  EXPECT_EQ(viewport.height, 360.0f);

  vrx::GPUMemoryStatus status;
  const int64_t available = device_->GetGPUMemoryStatus(&status);
  // The default adapter's 8 GiB less the 1 GiB kept back.
  EXPECT_EQ(status.budget, 7ll << 30);
  EXPECT_EQ(status.used, status.textureBytes + status.bufferBytes + status.shaderBytes);
  EXPECT_EQ(available, status.budget - status.used);
  EXPECT_EQ(device_->GetSafeAreaRatio(), 0.9f);
  EXPECT_EQ(device_->GetFrameLatency(), 3);

  // Finalize alone must release the device's objects, before the destructor runs. TearDown then
  // deletes an already finalized device.
  EXPECT_EQ(device_->Finalize(), 0);
  EXPECT_EQ(device_->GetSwapChain(), nullptr);
  EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(), baseObjects_);
}

TEST_F(DX11Device, AdapterVendorAndBufferingModeDecideExtraCpuBuffering) {
  struct AdapterDesc {
    uint32_t vendor;
    uint64_t memory;
  };
  // With buffering mode 0 the chosen adapter's vendor decides, mode 1 forces extra buffering on
  // and mode 2 forces it off. The budget is the adapter's memory less 1 GiB, as in 4 - 1 = 3 GiB,
  // but not below 0x94000000: the rows with 2 GiB, 1 GiB and no memory share that value.
  const struct Case {
    std::vector<AdapterDesc> adapters;
    std::vector<uint32_t> highPerformanceOrder;
    bool factory6;
    int32_t bufferingMode;
    uint32_t chosen;
    bool extraBuffering;
    int64_t budget;
  } cases[] = {
      // High-performance order first; one without memory of its own gives way to the next.
      {{{0x10DE, 4ull << 30}, {0x8086, 0}}, {1, 0}, true, 0, 0, false, 3ll << 30},
      {{{0x10DE, 4ull << 30}, {0x1002, 8ull << 30}}, {1, 0}, true, 0, 1, true, 7ll << 30},
      // Plain enumeration order without the newer factory.
      {{{0x8086, 0}, {0x1414, 0}, {0x1022, 2ull << 30}}, {}, false, 0, 2, true, 0x94000000},
      {{{0x8086, 0}, {0x1414, 0}}, {}, false, 0, 0, false, 0x94000000},
      {{{0x10DE, 1ull << 30}}, {}, true, 1, 0, true, 0x94000000},
      {{{0x1002, 1ull << 30}}, {}, true, 2, 0, false, 0x94000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    d3d::DisplayModel& model = d3d::Environment::Get().Display();
    // Copied by value because the list is cleared next. Each adapter of the row starts from this
    // copy and so keeps its outputs, with only vendor and memory replaced.
    const d3d::AdapterConfig original = model.adapters[0];
    model.adapters.clear();
    for (const AdapterDesc& desc : c.adapters) {
      d3d::AdapterConfig adapter = original;
      adapter.desc.vendorId = desc.vendor;
      adapter.desc.dedicatedVideoMemory = desc.memory;
      model.adapters.push_back(adapter);
    }
    model.highPerformanceOrder = c.highPerformanceOrder;
    model.offersFactory6 = c.factory6;
    vrx::RenderDeviceDX11 device;
    device.SetManualReleasePasses(true);
    device.SetWindow(window_);
    device.GetSettings().extra_buffering_mode = c.bufferingMode;
    ASSERT_EQ(device.Initialize(), 0);
    EXPECT_EQ(device.GetAdapter()->GetIndex(), c.chosen);
    EXPECT_EQ(device.UsesExtraCpuBuffering(), c.extraBuffering);
    vrx::GPUMemoryStatus status;
    device.GetGPUMemoryStatus(&status);
    EXPECT_EQ(status.budget, c.budget);
    device.Finalize();
    // Brings the default adapter back, which the next round copies as its original. The device is
    // finalized before this, so it holds nothing from the model being reset.
    d3d::Environment::Get().Reset();
  }
}

// Each row breaks one step of Initialize. Call::Count means that no call is made to fail; those
// rows break the start by an empty adapter list or a null window instead. A null message means
// that the output is not checked. Finalize has to succeed after a failed start as well.
TEST_F(DX11Device, EachFailedStartStepReturnsOneAndLeavesNothingAlive) {
  const struct {
    const char* what;
    d3d::Call failing;
    bool noAdapters;
    bool noWindow;
    const char* message;
  } cases[] = {
      {"factory", d3d::Call::CreateFactory, false, false, nullptr},
      {"adapter", d3d::Call::Count, true, false, nullptr},
      {"device", d3d::Call::CreateDevice, false, false, "Failed to create ID3D11Device."},
      {"swap chain", d3d::Call::CreateSwapChain, false, false, "Failed to create IDXGISwapChain3."},
      {"window", d3d::Call::Count, false, true, "Failed to create IDXGISwapChain3."},
      {"back buffer", d3d::Call::CreateRenderTargetView, false, false,
       "Failed to create the back buffer render target."},
      {"main target", d3d::Call::CreateTexture2D, false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d3d::Environment::Get().Reset();
    if (c.failing != d3d::Call::Count) d3d::Environment::Get().FailCall(c.failing);
    if (c.noAdapters) d3d::Environment::Get().Display().adapters.clear();
    test::OutputCapture capture;
    {
      // The inner scope destroys the device before the live objects are counted.
      vrx::RenderDeviceDX11 device;
      device.SetManualReleasePasses(true);
      device.SetWindow(c.noWindow ? 0 : window_);
      EXPECT_EQ(device.Initialize(), 1);
      EXPECT_EQ(device.Finalize(), 0);
    }
    if (c.message != nullptr) {
      EXPECT_NE(capture.StandardOutput().find(c.message), std::string::npos);
    }
    EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(), baseObjects_);
  }
}

// The rows name a display without HDR, or one that does not exist, in borderless (2) and exclusive
// (1) mode. In each case the setting itself is turned off during Initialize, so the swap chain is
// created in the 8-bit format and later code reading the setting agrees with it.
TEST_F(DX11Device, HdrIsDroppedBeforeTheSwapChainWhereTheDisplayDoesNotShowIt) {
  AddSecondMonitor(d3d::COLOR_SPACE_RGB_FULL_G22_NONE_P709);
  const struct {
    const char* name;
    int32_t windowMode;
  } cases[] = {{kSecond, 2}, {"\\\\.\\DISPLAY9", 2}, {"\\\\.\\DISPLAY9", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vrx::RenderDeviceDX11 device;
    device.SetManualReleasePasses(true);
    device.SetWindow(window_);
    device.GetSettings().display_name = c.name;
    device.GetSettings().window_mode = c.windowMode;
    device.GetSettings().hdr = true;
    ASSERT_EQ(device.Initialize(), 0);
    EXPECT_FALSE(device.GetSettings().hdr);
    d3d::SwapChainDesc desc;
    device.GetSwapChain()->GetDesc(&desc);
    EXPECT_EQ(desc.bufferDesc.format, d3d::FORMAT_R8G8B8A8_UNORM);
    device.Finalize();
  }
}

// The G2084 curve with P2020 primaries is the HDR10 signal, which marks the display as HDR.
// Initialize keeps the setting but still creates the swap chain in the standard colour space; the
// switch happens in a later resize.
TEST_F(DX11Device, HdrOnAnHdrDisplayTakesEffectThroughTheResizeTheFirstFrameAsksFor) {
  d3d::Environment::Get().Display().adapters[0].outputs[0].desc.colorSpace = d3d::COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
  Settings().display_name = kFirst;
  Settings().hdr = true;
  ASSERT_EQ(device_->Initialize(), 0);
  EXPECT_TRUE(Settings().hdr);
  EXPECT_EQ(device_->GetSwapChain()->GetColorSpace(), d3d::COLOR_SPACE_RGB_FULL_G22_NONE_P709);

  // The result does not tell whether a resize was posted: it is 1 here, and 0 further down when
  // turning HDR off posts one too.
  EXPECT_EQ(device_->ApplyDisplaySettings(), 1);
  // One resize for the applied mode, one for the HDR change.
  ASSERT_EQ(Window().posted.size(), 2u);
  for (const window::PostedMessage& message : Window().posted) {
    EXPECT_EQ(message.message, window::kMessageSize);
    EXPECT_EQ(message.wParam, window::kSizeRestored);
  }
  // Does what handling the posted size messages would lead to. The size is unchanged at 640x360,
  // yet the buffers are remade in 16-bit float, which goes with the linear G10 colour space, and
  // the main colour target follows.
  ASSERT_EQ(device_->ResizeBackBuffer(640, 360), 0);
  d3d::SwapChainDesc desc;
  device_->GetSwapChain()->GetDesc(&desc);
  EXPECT_EQ(desc.bufferDesc.format, d3d::FORMAT_R16G16B16A16_FLOAT);
  EXPECT_EQ(device_->GetSwapChain()->GetColorSpace(), d3d::COLOR_SPACE_RGB_FULL_G10_NONE_P709);
  EXPECT_EQ(TargetDesc(device_->GetBackBufferTarget()).format, vrx::RenderDataFormat::R16G16B16A16_FLOAT);
  EXPECT_EQ(TargetDesc(device_->GetMainColorTarget()).format, vrx::RenderDataFormat::R16G16B16A16_FLOAT);

  // Turning HDR off asks for one more resize, nothing else.
  Settings().hdr = false;
  EXPECT_EQ(device_->ApplyDisplaySettings(), 0);
  EXPECT_EQ(Window().posted.size(), 3u);
  // The HDR change has been handled by the call before, so a repeat posts nothing.
  EXPECT_EQ(device_->ApplyDisplaySettings(), 0);
  EXPECT_EQ(Window().posted.size(), 3u);
}

// An unknown name is replaced by the display the window is on. Modes 1 and 2 then take that
// monitor's size, while a window (mode 0) keeps its own unless it is larger than the desktop, as
// 2560x1440 is on 1920x1080. The refresh rate becomes the monitor's own in each row.
TEST_F(DX11Device, StartUpTakesTheWindowsDisplayForAnUnknownNameAndFitsOversizedWindows) {
  AddSecondMonitor(d3d::COLOR_SPACE_RGB_FULL_G22_NONE_P709);
  const struct {
    const char* name;
    int32_t windowMode;
    uint32_t width, height;
    const char* expectedName;
    uint32_t expectedWidth, expectedHeight;
    int32_t expectedRefresh;
  } cases[] = {
      {"\\\\.\\DISPLAY9", 2, 1280, 720, kSecond, 2560, 1440, 144},  // the monitor's size
      {"\\\\.\\DISPLAY9", 1, 1280, 720, kSecond, 2560, 1440, 144},  // its current mode
      {"\\\\.\\DISPLAY9", 0, 1280, 720, kSecond, 1280, 720, 144},
      {kFirst, 0, 2560, 1440, kFirst, 1920, 1080, 60},  // shrunk to a listed mode
      {kFirst, 0, 1280, 720, kFirst, 1280, 720, 60},
  };
  // x = 2000 lies within the second monitor, which spans 1920 to 4480, so the window's display is
  // the second one.
  MoveWindow(2000, 100, 640, 360);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.windowMode));
    vrx::RenderDeviceDX11 device;
    device.SetManualReleasePasses(true);
    device.SetWindow(window_);
    vrx::GraphicsSetting& settings = device.GetSettings();
    settings.display_name = c.name;
    settings.window_mode = c.windowMode;
    settings.width = c.width;
    settings.height = c.height;
    ASSERT_EQ(device.Initialize(), 0);
    EXPECT_STREQ(settings.display_name.CStr(), c.expectedName);
    EXPECT_EQ(settings.width, c.expectedWidth);
    EXPECT_EQ(settings.height, c.expectedHeight);
    EXPECT_EQ(settings.refresh_rate, c.expectedRefresh);
    device.Finalize();
  }
}

TEST_F(DX11Device, ResizeBackBufferRefusesEmptySizesAndKeepsItsBuffersWhenItFails) {
  ASSERT_EQ(device_->Initialize(), 0);
  // A copy, since GetSwapChainDesc returns the device's own description, which a resize changes.
  const d3d::SwapChainDesc before = device_->GetSwapChainDesc();
  vrx::RenderTarget* backBuffer = device_->GetBackBufferTarget();
  for (const auto& size : {std::pair<uint32_t, uint32_t>{0, 720}, {1280, 0}, {0, 0}}) {
    EXPECT_EQ(device_->ResizeBackBuffer(size.first, size.second), 1);
  }
  // The empty sizes are refused before the swap chain is reached, so it has counted no resize.
  EXPECT_EQ(device_->GetSwapChain()->GetResizeCount(), 0u);
  EXPECT_EQ(device_->GetBackBufferTarget(), backBuffer);
  EXPECT_EQ(device_->GetSwapChainDesc().bufferDesc.width, before.bufferDesc.width);

  // A frame that drew into the back buffer leaves it bound; resizing still succeeds.
  const float black[4] = {0, 0, 0, 1};
  // DXGI refuses to resize while references to the back buffers remain, and a binding on the
  // context is one. The device therefore has to unbind and release its target before it resizes.
  vrx::RenderTarget* targets[1] = {backBuffer};
  device_->GetImmediateRenderer()->SetRenderTargets(1, targets, nullptr, false, nullptr, 0);
  device_->GetImmediateRenderer()->ClearRenderTarget(backBuffer, black, 0);
  // Changed before the resize to show that the two sizes are independent: the back buffer becomes
  // 400x300 as asked, while the main targets are remade at 320x180 from the size source.
  renderSize_[0] = 320;
  renderSize_[1] = 180;
  ASSERT_EQ(device_->ResizeBackBuffer(400, 300), 0);
  EXPECT_EQ(TargetDesc(device_->GetBackBufferTarget()).width, 400u);
  EXPECT_EQ(device_->GetSwapChainDesc().bufferDesc.width, 400u);
  EXPECT_EQ(device_->GetSwapChain()->GetColorSpace(), d3d::COLOR_SPACE_RGB_FULL_G22_NONE_P709);
  EXPECT_EQ(TargetDesc(device_->GetMainColorTarget()).width, 320u);
  EXPECT_EQ(TargetDesc(device_->GetMainDepthTarget()).height, 180u);

  // After a failed resize there has to be a usable back buffer target again, still 400 wide, and
  // the stored description must not have taken the 800 that was asked for.
  d3d::Environment::Get().FailCall(d3d::Call::ResizeBuffers);
  EXPECT_EQ(device_->ResizeBackBuffer(800, 600), 1);
  EXPECT_EQ(TargetDesc(device_->GetBackBufferTarget()).width, 400u);
  EXPECT_EQ(device_->GetSwapChainDesc().bufferDesc.width, 400u);
}

// Tearing needs both the newer factory and the system's support, so the rows with just one of them
// present without the flag. Where it is supported it is still used for sync interval 0 only, since
// DXGI rejects the tearing flag together with a nonzero interval.
TEST_F(DX11Device, PresentCountsFramesAndTearsOnlyWhereAllowed) {
  const struct {
    bool factory5, tearing;
    uint32_t immediateFlags;
  } cases[] = {{true, true, d3d::PRESENT_ALLOW_TEARING}, {true, false, 0}, {false, true, 0}};
  for (const auto& c : cases) {
    // Gives each row its own trace number: 3, 2 and 1.
    SCOPED_TRACE(c.factory5 * 2 + c.tearing);
    d3d::Environment::Get().Display().offersFactory5 = c.factory5;
    d3d::Environment::Get().Display().tearingSupported = c.tearing;
    vrx::RenderDeviceDX11 device;
    device.SetManualReleasePasses(true);
    device.SetWindow(window_);
    ASSERT_EQ(device.Initialize(), 0);
    EXPECT_EQ(device.IsTearingSupported(), c.factory5 && c.tearing);
    // Read after Initialize, so the check depends on the difference made by the two presents and
    // not on the starting value.
    const int32_t count = device.GetPresentCount();
    device.Present(1);
    device.Present(0);
    EXPECT_EQ(device.GetPresentCount(), count + 2);
    const std::deque<d3d::PresentRecord>& presents = device.GetSwapChain()->GetPresents();
    ASSERT_EQ(presents.size(), 2u);
    EXPECT_EQ(presents[0].syncInterval, 1u);
    EXPECT_EQ(presents[0].flags, 0u);
    EXPECT_EQ(presents[1].syncInterval, 0u);
    EXPECT_EQ(presents[1].flags, c.immediateFlags);
    device.Finalize();
  }
}

TEST_F(DX11Device, FlushWaitsForItsEventQuery) {
  ASSERT_EQ(device_->Initialize(), 0);
  d3d::DeviceContext* context = device_->GetImmediateContext();
  d3d::Environment::Get().SetQueryPollsUntilDone(3);
  context->ClearLog();
  const uint64_t calls = context->GetCallCount();
  device_->Flush();
  // End, Flush, then three polls that find it not done and the one that does.
  EXPECT_EQ(context->GetCallCount() - calls, 6u);
  EXPECT_EQ(context->CountCalls(d3d::Command::End), 1u);
  EXPECT_EQ(context->CountCalls(d3d::Command::Flush), 1u);

  test::OutputCapture capture;
  d3d::Environment::Get().FailCall(d3d::Call::CreateQuery);
  device_->Flush();
  EXPECT_NE(capture.StandardOutput().find("RenderDeviceDX11::Flush query creation failed."), std::string::npos);
  // Still the one End from the first flush: without a query there is nothing to issue or wait for,
  // and Flush returns after printing the message.
  EXPECT_EQ(context->CountCalls(d3d::Command::End), 1u);
}

// The first monitor is primary, shows no HDR and does not hold the window, which gives 0x2 alone.
// The second shows HDR and holds the window, which gives 0x1 and 0x4.
TEST_F(DX11Device, MonitorsCarryTheirNamesAndHdrPrimaryAndWindowFlags) {
  AddSecondMonitor(d3d::COLOR_SPACE_RGB_FULL_G2084_NONE_P2020);
  MoveWindow(2000, 100, 640, 360);
  ASSERT_EQ(device_->Initialize(), 0);
  vrx::Array<vrx::MonitorInfo> monitors;
  monitors.PushBack(vrx::MonitorInfo{});  // the list is emptied first
  device_->GetMonitorInfo(monitors);
  ASSERT_EQ(monitors.GetCount(), 2u);
  EXPECT_STREQ(monitors[0].deviceName.CStr(), kFirst);
  EXPECT_STREQ(monitors[0].friendlyName.CStr(), "Stand-in Monitor");
  EXPECT_EQ(monitors[0].flags, 0x2);
  EXPECT_STREQ(monitors[1].deviceName.CStr(), kSecond);
  EXPECT_STREQ(monitors[1].friendlyName.CStr(), "ワイドモニター");
  EXPECT_EQ(monitors[1].left, 1920);
  EXPECT_EQ(monitors[1].bottom, 1440);
  EXPECT_EQ(monitors[1].flags, 0x1 | 0x4);
  EXPECT_STREQ(device_->GetWindowMonitor().deviceName.CStr(), kSecond);
  // An unknown name falls back to the monitor the window is on, the same rule as at start-up.
  EXPECT_STREQ(device_->FindMonitor("\\\\.\\DISPLAY9").deviceName.CStr(), kSecond);

  // A monitor whose friendly name cannot be read is left out; one the system cannot describe
  // as well, and then the window's flag cannot be given.
  display::GetModelForTests().monitors[0].friendlyNameFails = true;
  device_->GetMonitorInfo(monitors);
  ASSERT_EQ(monitors.GetCount(), 1u);
  EXPECT_STREQ(monitors[0].deviceName.CStr(), kSecond);
  test::OutputCapture capture;
  display::GetModelForTests().monitors[0].friendlyNameFails = false;
  display::GetModelForTests().monitors[1].infoFails = true;
  device_->GetMonitorInfo(monitors);
  ASSERT_EQ(monitors.GetCount(), 1u);
  EXPECT_EQ(monitors[0].flags, 0x2);
  EXPECT_NE(capture.StandardOutput().find("GetMonitorInfo failed."), std::string::npos);
  // With no monitor of its own, the window's is a record with no name.
  const vrx::MonitorInfo none = device_->GetWindowMonitor();
  EXPECT_TRUE(none.deviceName.IsEmpty());
  EXPECT_EQ(none.left, 0x7FFFFFFF);
  EXPECT_EQ(none.right, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(none.flags, 0);

  // Modes larger than the desktop are listed only for exclusive full screen.
  display::GetModelForTests().monitors[0].modes = {Gdi(1280, 720, 60), Gdi(1920, 1080, 60), Gdi(2560, 1440, 60)};
  vrx::Array<vrx::DisplayMode> modes;
  Settings().window_mode = 2;
  device_->GetDisplayModes(kFirst, modes);
  ASSERT_EQ(modes.GetCount(), 2u);
  EXPECT_EQ(modes[1].flags, 1u);
  Settings().window_mode = 1;
  device_->GetDisplayModes(kFirst, modes);
  EXPECT_EQ(modes.GetCount(), 3u);
}

// Follows one device from exclusive full screen through deactivation and activation back to a
// window. The request is 1920x1080 at 144 Hz; the one mode with that rate has 16 bits per pixel
// and is passed over, so the 120 Hz mode is applied and written back to the settings.
TEST_F(DX11Device, ExclusiveFullScreenSwitchesToTheNearestModeAndFollowsActivation) {
  display::MonitorConfig& first = display::GetModelForTests().monitors[0];
  first.modes = {Gdi(1280, 720, 60), Gdi(1920, 1080, 60), Gdi(1920, 1080, 120), Gdi(1920, 1080, 144, 16)};
  Settings().display_name = kFirst;
  Settings().window_mode = 1;
  Settings().width = 1920;
  Settings().height = 1080;
  Settings().refresh_rate = 144;
  ASSERT_EQ(device_->Initialize(), 0);
  // This is the first recorded position, so the device's own placement is the second, at index 1.
  // Starting away from the corner also makes the move to 0,0 visible.
  MoveWindow(300, 200, 800, 600);

  EXPECT_EQ(device_->ApplyDisplaySettings(), 0);
  // A reference to the live list, so the sizes checked below grow as the device changes modes.
  const std::vector<display::ModeChange>& changes = display::GetModelForTests().changes;
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_STREQ(changes[0].deviceName.c_str(), kFirst);
  EXPECT_EQ(changes[0].mode.frequency, 120u);
  EXPECT_EQ(changes[0].flags, display::kChangeFullscreen);
  EXPECT_EQ(Settings().refresh_rate, 120);
  EXPECT_EQ(Window().style & ~window::kStyleVisible, window::kStylePopup);
  ASSERT_EQ(Window().positions.size(), 2u);
  // Refers into the recorded positions, so it is read before the device places the window again
  // and the list can grow.
  const window::PositionCall& placed = Window().positions[1];
  EXPECT_EQ(placed.insertAfter, window::kInsertNotTopmost);
  EXPECT_EQ(placed.x, 0);
  EXPECT_EQ(placed.y, 0);
  EXPECT_EQ(placed.width, 1920);
  EXPECT_EQ(placed.height, 1080);
  EXPECT_EQ(placed.flags, window::kPosShowWindow | window::kPosFrameChanged);
  ASSERT_EQ(Window().posted.size(), 1u);
  EXPECT_STREQ(device_->GetAppliedDisplayName(), kFirst);

  // Nothing changed: nothing is applied again, until the window asks for it.
  EXPECT_EQ(device_->ApplyDisplaySettings(), 0);
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(Window().posted.size(), 1u);
  // Settings that equal the applied ones are skipped, so this request is what forces the second
  // mode change and the second size message.
  device_->RequestDisplayApply();
  device_->ApplyDisplaySettings();
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(Window().posted.size(), 2u);

  // Leaving an exclusive window gives the desktop its mode back and minimizes the window without
  // activating it. Activation applies the 120 Hz mode again from the settings.
  device_->OnWindowDeactivated();
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes[2].restore);
  EXPECT_TRUE(Window().minimized);
  EXPECT_EQ(Window().showCommands.back(), window::kShowMinNoActive);
  device_->OnWindowActivated();
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[3].mode.frequency, 120u);

  // Back to a window: the desktop mode returns and the window gets a frame around 1280x720.
  window::ShowWindow(window_, window::kShowRestore);
  Settings().window_mode = 0;
  Settings().width = 1280;
  Settings().height = 720;
  device_->ApplyDisplaySettings();
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_TRUE(changes[4].restore);
  // In a window the rate follows the desktop, so the 120 left from full screen becomes 60.
  EXPECT_EQ(Settings().refresh_rate, 60);
  EXPECT_EQ(Window().style & ~window::kStyleVisible,
            window::kStyleCaption | window::kStyleSysMenu | window::kStyleMinimizeBox);
  window::Rect client;
  window::GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 1280);
  EXPECT_EQ(client.bottom, 720);
  // It started at the monitor's corner and fits there, so it stays.
  window::Rect outer;
  window::GetWindowRect(window_, &outer);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);

  // Activation no longer touches the display mode.
  device_->OnWindowDeactivated();
  device_->OnWindowActivated();
  EXPECT_EQ(changes.size(), 5u);
}

TEST_F(DX11Device, BorderlessFillsTheNamedMonitorAtItsDesktopRate) {
  AddSecondMonitor(d3d::COLOR_SPACE_RGB_FULL_G22_NONE_P709);
  Settings().display_name = kSecond;
  Settings().window_mode = 2;
  ASSERT_EQ(device_->Initialize(), 0);
  // Set after Initialize so that the apply has something to correct. The monitor does list
  // 2560x1440 at 60 Hz, but borderless mode keeps the desktop's rate and the setting returns to
  // 144.
  Settings().refresh_rate = 60;
  device_->ApplyDisplaySettings();
  EXPECT_EQ(Settings().width, 2560u);
  EXPECT_EQ(Settings().height, 1440u);
  EXPECT_EQ(Settings().refresh_rate, 144);
  window::Rect outer;
  window::GetWindowRect(window_, &outer);
  EXPECT_EQ(outer.left, 1920);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(outer.right, 4480);
  EXPECT_EQ(outer.bottom, 1440);
  // Borderless mode moves and sizes the window only; the display mode is left alone.
  EXPECT_TRUE(display::GetModelForTests().changes.empty());
}

TEST_F(DX11Device, DeferredRenderersHoldTheirOwnContexts) {
  ASSERT_EQ(device_->Initialize(), 0);
  // Counted after Initialize, so that the immediate context is already included and the deferred
  // ones show as differences.
  const int64_t contexts = d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::DeviceContext);
  vrx::Renderer* first = device_->CreateDeferredRenderer();
  vrx::Renderer* second = device_->CreateDeferredRenderer();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(vrx::GetRendererContext(first), vrx::GetRendererContext(second));
  EXPECT_TRUE(vrx::GetRendererContext(first)->IsDeferred());
  EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::DeviceContext), contexts + 2);

  // Forgotten by the device, the renderer still works with its own reference until deleted.
  device_->DestroyDeferredRenderer(first);
  // A renderer the device no longer knows is ignored, so the second call drops no further
  // reference. From the first call on the test owns the renderer and has to delete it.
  device_->DestroyDeferredRenderer(first);
  EXPECT_EQ(vrx::GetRendererContext(first)->GetRefCount(), 1u);
  delete first;
  EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::DeviceContext), contexts + 1);

  test::OutputCapture capture;
  d3d::Environment::Get().FailCall(d3d::Call::CreateDeferredContext);
  EXPECT_EQ(device_->CreateDeferredRenderer(), nullptr);
  EXPECT_NE(capture.StandardOutput().find("Failed to create deferred context"), std::string::npos);
  // The second renderer is destroyed with the device.
}

}  // namespace

}  // namespace render_device_dx11_test

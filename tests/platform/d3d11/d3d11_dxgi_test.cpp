#include "platform/d3d11/d3d11_dxgi.h"

#include <gtest/gtest.h>

#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_environment.h"
#include "platform/d3d11/d3d11_resource.h"

namespace d3d11_dxgi_test {

namespace {

namespace d3d = plat::d3d11;

// The rate is stored as a fraction over 1000, so 120 Hz becomes 120000/1000; the numerator is what
// the mode list check compares.
d3d::ModeDesc Mode(uint32_t width, uint32_t height, uint32_t hz, d3d::Format format = d3d::FORMAT_R8G8B8A8_UNORM) {
  d3d::ModeDesc mode;
  mode.width = width;
  mode.height = height;
  mode.refreshRate = d3d::Rational{hz * 1000, 1000};
  mode.format = format;
  return mode;
}

// The environment is one shared object, so each test starts by resetting it and takes its object
// count afterwards; whatever survives the reset belongs to the baseline.
class D3D11Dxgi : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d::Environment::Get().Reset();
    // The swap chain test reads presents back from the record, which would be empty without this.
    d3d::Environment::Get().SetRecordCapacity(d3d::kRecordEverything);
    baseObjects_ = d3d::Environment::Get().GetLiveObjectCount();
  }
  // A failed ASSERT leaves the test body before its releases, so a count mismatch reported beside
  // one may be just its consequence.
  void TearDown() override { EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(), baseObjects_); }

  int64_t baseObjects_ = 0;
};

TEST_F(D3D11Dxgi, AdaptersOutputsAndModesAreWhatTheTestConfigures) {
  d3d::DisplayModel& display = d3d::Environment::Get().Display();
  d3d::AdapterConfig integrated;
  integrated.desc.vendorId = 0x8086;
  integrated.desc.dedicatedVideoMemory = 0;
  // Starting from the default adapter keeps its output, including the device name DISPLAY1 that is
  // checked further down; a bare AdapterConfig is enough for the adapter that is only listed.
  d3d::AdapterConfig discrete = display.adapters[0];
  discrete.desc.vendorId = 0x1002;
  discrete.outputs[0].desc.colorSpace = d3d::COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
  // Three of the four modes are R8G8B8A8, so a query for that format must count 3 and leave the
  // B8G8R8A8 one out.
  discrete.outputs[0].modes = {Mode(1920, 1080, 60), Mode(1920, 1080, 120), Mode(1280, 720, 60),
                               Mode(1920, 1080, 60, d3d::FORMAT_B8G8R8A8_UNORM)};
  display.adapters = {integrated, discrete};
  // The entries are indices into adapters: preference 0 leads to adapter 1, the one with vendor
  // 0x1002, although plain enumeration would list it second.
  display.highPerformanceOrder = {1, 0};

  d3d::Factory1* factory = nullptr;
  ASSERT_EQ(d3d::CreateFactory1(&factory), d3d::kOk);
  d3d::Factory6* factory6 = nullptr;
  ASSERT_EQ(d3d::QueryInterface(factory, &factory6), d3d::kOk);
  d3d::Adapter* adapter = nullptr;
  ASSERT_EQ(factory6->EnumAdapterByGpuPreference(0, d3d::GPU_PREFERENCE_HIGH_PERFORMANCE, &adapter), d3d::kOk);
  d3d::AdapterDesc desc;
  ASSERT_EQ(adapter->GetDesc(&desc), d3d::kOk);
  EXPECT_EQ(desc.vendorId, 0x1002u);
  d3d::Adapter* none = nullptr;
  // Two adapters are configured, so index 2 is the first past the end, by preference as well as in
  // plain order.
  EXPECT_EQ(factory6->EnumAdapterByGpuPreference(2, d3d::GPU_PREFERENCE_HIGH_PERFORMANCE, &none), d3d::kErrorNotFound);
  EXPECT_EQ(factory->EnumAdapters(2, &none), d3d::kErrorNotFound);

  d3d::Output* output = nullptr;
  ASSERT_EQ(adapter->EnumOutputs(0, &output), d3d::kOk);
  d3d::Output* missing = nullptr;
  EXPECT_EQ(adapter->EnumOutputs(1, &missing), d3d::kErrorNotFound);
  uint32_t count = 0;
  // A null array asks for the number of modes alone; callers size their array from it and call
  // again.
  ASSERT_EQ(output->GetDisplayModeList(d3d::FORMAT_R8G8B8A8_UNORM, d3d::ENUM_MODES_INTERLACED, &count, nullptr),
            d3d::kOk);
  ASSERT_EQ(count, 3u);
  d3d::ModeDesc modes[3];
  // Room for 2 of 3 modes must be reported as too little. The variable is passed by pointer and
  // may come back changed, so it is set anew before the next call.
  uint32_t room = 2;
  EXPECT_EQ(output->GetDisplayModeList(d3d::FORMAT_R8G8B8A8_UNORM, 0, &room, modes), d3d::kErrorMoreData);
  room = 3;
  ASSERT_EQ(output->GetDisplayModeList(d3d::FORMAT_R8G8B8A8_UNORM, 0, &room, modes), d3d::kOk);
  // The list keeps the configured order: index 1 is the 120 Hz mode, 120 * 1000.
  EXPECT_EQ(modes[1].refreshRate.numerator, 120000u);
  d3d::Output6* output6 = nullptr;
  ASSERT_EQ(d3d::QueryInterface(output, &output6), d3d::kOk);
  d3d::OutputDesc1 desc1;
  ASSERT_EQ(output6->GetDesc1(&desc1), d3d::kOk);
  EXPECT_EQ(desc1.colorSpace, d3d::COLOR_SPACE_RGB_FULL_G2084_NONE_P2020);
  EXPECT_EQ(std::wstring(desc1.deviceName), L"\\\\.\\DISPLAY1");

  // A successful QueryInterface adds a reference of its own, so the newer interface and the one it
  // was asked from are each released.
  for (d3d::Object* object : std::initializer_list<d3d::Object*>{output6, output, adapter, factory6, factory}) {
    object->Release();
  }

  // Without factory 6 or 5 the queries fail, as on older systems.
  display.offersFactory6 = false;
  display.offersFactory5 = false;
  ASSERT_EQ(d3d::CreateFactory1(&factory), d3d::kOk);
  // Unless the query overwrites it, factory6 still holds the pointer released above, so only the
  // result is looked at.
  EXPECT_EQ(d3d::QueryInterface(factory, &factory6), d3d::kErrorNoInterface);
  d3d::Factory5* factory5 = nullptr;
  EXPECT_EQ(d3d::QueryInterface(factory, &factory5), d3d::kErrorNoInterface);
  factory->Release();
}

TEST_F(D3D11Dxgi, SwapChainPresentsResizesAndChangesColourSpace) {
  d3d::Factory1* factory = nullptr;
  ASSERT_EQ(d3d::CreateFactory1(&factory), d3d::kOk);
  d3d::Device* device = nullptr;
  ASSERT_EQ(d3d::CreateDevice(nullptr, d3d::DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, d3d::kSdkVersion, &device,
                              nullptr, nullptr),
            d3d::kOk);
  d3d::Factory5* factory5 = nullptr;
  ASSERT_EQ(d3d::QueryInterface(factory, &factory5), d3d::kOk);
  d3d::Bool32 tearing = 0;
  ASSERT_EQ(factory5->CheckFeatureSupport(d3d::FEATURE_PRESENT_ALLOW_TEARING, &tearing, sizeof tearing), d3d::kOk);
  EXPECT_EQ(tearing, 1);

  d3d::SwapChainDesc desc;
  desc.bufferDesc.width = 640;
  desc.bufferDesc.height = 360;
  desc.bufferDesc.format = d3d::FORMAT_R8G8B8A8_UNORM;
  desc.bufferUsage = d3d::USAGE_RENDER_TARGET_OUTPUT;
  desc.bufferCount = 2;
  desc.outputWindow = 1;
  desc.swapEffect = d3d::SWAP_EFFECT_FLIP_DISCARD;
  desc.flags = d3d::SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH | d3d::SWAP_CHAIN_FLAG_ALLOW_TEARING;
  d3d::SwapChain* swapChain = nullptr;
  // The copy differs from desc in its swap effect alone, so the refusal can have no other cause
  // once the same call succeeds with desc.
  d3d::SwapChainDesc discard = desc;
  discard.swapEffect = d3d::SWAP_EFFECT_DISCARD;  // tearing needs the flip model
  EXPECT_EQ(factory->CreateSwapChain(device, &discard, &swapChain), d3d::kErrorInvalidCall);
  ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), d3d::kOk);

  d3d::Texture2D* buffer = nullptr;
  // The buffer comes with a reference that the caller must give back; it is the one that blocks
  // the first resize below.
  ASSERT_EQ(swapChain->GetBuffer(0, d3d::InterfaceId::Texture2D, reinterpret_cast<void**>(&buffer)), d3d::kOk);
  d3d::Texture2DDesc bufferDesc;
  buffer->GetDesc(&bufferDesc);
  EXPECT_EQ(bufferDesc.width, 640u);
  EXPECT_EQ(bufferDesc.bindFlags, d3d::BIND_RENDER_TARGET);
  // A buffer still held keeps the swap chain from resizing.
  EXPECT_EQ(swapChain->ResizeBuffers(2, 800, 600, d3d::FORMAT_R16G16B16A16_FLOAT, desc.flags), d3d::kErrorInvalidCall);
  buffer->Release();
  // The arguments are those of the refused call, which shows that the held buffer was the only
  // obstacle.
  ASSERT_EQ(swapChain->ResizeBuffers(2, 800, 600, d3d::FORMAT_R16G16B16A16_FLOAT, desc.flags), d3d::kOk);
  d3d::SwapChainDesc resized;
  swapChain->GetDesc(&resized);
  EXPECT_EQ(resized.bufferDesc.width, 800u);
  EXPECT_EQ(resized.bufferDesc.format, d3d::FORMAT_R16G16B16A16_FLOAT);

  d3d::SwapChain3* swapChain3 = nullptr;
  ASSERT_EQ(d3d::QueryInterface(swapChain, &swapChain3), d3d::kOk);
  EXPECT_EQ(swapChain3->SetColorSpace1(d3d::COLOR_SPACE_RGB_FULL_G10_NONE_P709), d3d::kOk);
  // Set through one interface and read through the other: both pointers stand for the same swap
  // chain.
  EXPECT_EQ(swapChain->GetColorSpace(), d3d::COLOR_SPACE_RGB_FULL_G10_NONE_P709);

  EXPECT_EQ(swapChain->Present(1, 0), d3d::kOk);
  EXPECT_EQ(swapChain->Present(0, d3d::PRESENT_ALLOW_TEARING), d3d::kOk);
  // Tearing is accepted with sync interval 0 and refused with 1. The refused call leaves no
  // record, so two presents are expected from three calls.
  EXPECT_EQ(swapChain->Present(1, d3d::PRESENT_ALLOW_TEARING), d3d::kErrorInvalidCall);
  ASSERT_EQ(swapChain->GetPresents().size(), 2u);
  EXPECT_EQ(swapChain->GetPresents()[1].flags, d3d::PRESENT_ALLOW_TEARING);
  // Presents are counted always but kept only while recording, up to the capacity.
  d3d::Environment::Get().SetRecordCapacity(1);
  // With a capacity of 1 the newest present pushes out the two kept before it, so the one left has
  // interval 2.
  EXPECT_EQ(swapChain->Present(2, 0), d3d::kOk);
  ASSERT_EQ(swapChain->GetPresents().size(), 1u);
  EXPECT_EQ(swapChain->GetPresents()[0].syncInterval, 2u);
  d3d::Environment::Get().SetRecordCapacity(d3d::kRecordNothing);
  EXPECT_EQ(swapChain->Present(3, 0), d3d::kOk);
  EXPECT_TRUE(swapChain->GetPresents().empty());
  // Four presents succeeded, with intervals 1, 0, 2 and 3; the refused one is not counted, and
  // lowering the capacity does not lower the count.
  EXPECT_EQ(swapChain->GetPresentCount(), 4u);
  EXPECT_EQ(d3d::Environment::Get().GetRecordedBytes(), 0);

  d3d::Factory1* parent = nullptr;
  // The parent is the factory that made the swap chain, handed out with a further reference. Flags
  // set through it must therefore show up through the factory pointer.
  ASSERT_EQ(swapChain->GetParent(d3d::InterfaceId::Factory1, reinterpret_cast<void**>(&parent)), d3d::kOk);
  EXPECT_EQ(parent->MakeWindowAssociation(1, d3d::MWA_NO_WINDOW_CHANGES | d3d::MWA_NO_ALT_ENTER), d3d::kOk);
  EXPECT_EQ(factory->GetAssociationFlags(), d3d::MWA_NO_WINDOW_CHANGES | d3d::MWA_NO_ALT_ENTER);

  for (d3d::Object* object :
       std::initializer_list<d3d::Object*>{parent, swapChain3, swapChain, factory5, device, factory}) {
    object->Release();
  }
}

}  // namespace

}  // namespace d3d11_dxgi_test

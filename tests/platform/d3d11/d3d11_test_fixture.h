// A stand-in device and its immediate context for the stand-in's tests, on a fresh environment
// that records every call; the test fails if it leaves any object of the stand-in alive.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/d3d11/d3d11_environment.h"

namespace test {

class StandInDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::d3d11::Environment::Get().Reset();
    plat::d3d11::Environment::Get().SetRecordCapacity(plat::d3d11::kRecordEverything);
    baseObjects_ = plat::d3d11::Environment::Get().GetLiveObjectCount();
    ASSERT_EQ(plat::d3d11::CreateDevice(nullptr, plat::d3d11::DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                        plat::d3d11::kSdkVersion, &device_, nullptr, &context_),
              plat::d3d11::kOk);
  }
  void TearDown() override {
    plat::d3d11::SafeRelease(context_);
    plat::d3d11::SafeRelease(device_);
    EXPECT_EQ(plat::d3d11::Environment::Get().GetLiveObjectCount(), baseObjects_);
  }

  static plat::d3d11::Texture2DDesc TextureDesc(plat::d3d11::Format format, uint32_t width, uint32_t height,
                                                uint32_t mips, uint32_t slices, uint32_t bind) {
    plat::d3d11::Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = mips;
    desc.arraySize = slices;
    desc.format = format;
    desc.bindFlags = bind;
    return desc;
  }

  plat::d3d11::Device* device_ = nullptr;
  plat::d3d11::DeviceContext* context_ = nullptr;
  int64_t baseObjects_ = 0;
};

}  // namespace test

/*
 * Drives a render device made for testing through start-up, delayed release and its final
 * full-screen copies, then compares what it recorded with expected values. Every test that renders
 * or releases must call Initialize first, because the fixed states, default textures, shaders and
 * constant buffers come from it. The expectations lean on creation order: a state's or constant
 * buffer's place in the recorded lists is how the tests identify it. The release tests call
 * Present and Pass by hand so that each step of the ring can be observed, and one further test
 * lets the real thread do the passes.
 */
#include "core/graphics/render_device.h"

#include <gtest/gtest.h>

#include <random>

#include "core/graphics/render_device_shaders.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "graphics_test_device.h"

namespace render_device_test {

namespace {

using test::TestDevice;
using test::Tracked;

// Sets fields on the first target alone. The other targets keep their defaults, and
// independentBlend is set to go with that difference between targets.
vrx::BlendDesc ExpectedAlphaBlend() {
  vrx::BlendDesc desc;
  desc.targets[0].blendEnable = 1;
  desc.targets[0].srcBlend = 4;
  desc.targets[0].destBlend = 5;
  desc.targets[0].srcBlendAlpha = 0;
  desc.targets[0].destBlendAlpha = 1;
  desc.independentBlend = 1;
  return desc;
}

// The comparison function is the same in all three standard depth states, so only the test and
// write switches are parameters.
vrx::DepthStencilDesc ExpectedDepth(uint8_t test, uint8_t write) {
  vrx::DepthStencilDesc desc;
  desc.depthEnable = test;
  desc.depthWrite = write;
  desc.depthFunc = 6;
  return desc;
}

// One address value serves all three axes; a state that differed on a single axis would fail the
// byte comparison.
vrx::SamplerDesc ExpectedSampler(int32_t filter, int32_t address) {
  vrx::SamplerDesc desc;
  desc.filter = filter;
  desc.addressU = desc.addressV = desc.addressW = address;
  return desc;
}

TEST(RenderDevice, StandardStatesGetTheirFixedHandles) {
  TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);

  vrx::BlendDesc opaque;
  // The expected descriptions below begin from the same default constructor that this one uses, so
  // a wrong default could appear on both sides and go unnoticed. These lines pin three defaults by
  // value, on a target that no expected description singles out.
  EXPECT_EQ(opaque.targets[3].writeMask, 0x0F);
  EXPECT_EQ(opaque.targets[3].srcBlend, 1);
  EXPECT_EQ(opaque.targets[3].destBlendAlpha, 1);
  vrx::BlendDesc noWrites;
  // The mask is cleared on every target, not just the first, because the comparison covers the
  // whole description.
  for (vrx::BlendTargetDesc& target : noWrites.targets) target.writeMask = 0;
  // The size is asserted before any indexing, and a further state added to the list fails here as
  // well.
  ASSERT_EQ(device.blendStates.size(), 3u);
  EXPECT_EQ(test::BytesOf(device.blendStates[0]), test::BytesOf(opaque));
  EXPECT_EQ(test::BytesOf(device.blendStates[1]), test::BytesOf(ExpectedAlphaBlend()));
  EXPECT_EQ(test::BytesOf(device.blendStates[2]), test::BytesOf(noWrites));

  ASSERT_EQ(device.depthStencilStates.size(), 3u);
  EXPECT_EQ(test::BytesOf(device.depthStencilStates[0]), test::BytesOf(ExpectedDepth(1, 1)));
  EXPECT_EQ(test::BytesOf(device.depthStencilStates[1]), test::BytesOf(ExpectedDepth(0, 0)));
  EXPECT_EQ(test::BytesOf(device.depthStencilStates[2]), test::BytesOf(ExpectedDepth(1, 0)));

  ASSERT_EQ(device.rasterizerStates.size(), 2u);
  vrx::RasterizerDesc cullFront;
  cullFront.fillMode = 1;
  cullFront.cullMode = 2;
  vrx::RasterizerDesc noCull;
  noCull.fillMode = 1;
  EXPECT_EQ(test::BytesOf(device.rasterizerStates[0]), test::BytesOf(cullFront));
  EXPECT_EQ(test::BytesOf(device.rasterizerStates[1]), test::BytesOf(noCull));

  ASSERT_EQ(device.samplerStates.size(), 4u);
  // The filter changes slowest: filter 0 with addresses 2 and 0, then filter 1 with the same two.
  // Reordering the creation would change which sampler a handle selects, for instance handle 2,
  // which the final copies bind.
  const vrx::SamplerDesc samplers[] = {ExpectedSampler(0, 2), ExpectedSampler(0, 0), ExpectedSampler(1, 2),
                                       ExpectedSampler(1, 0)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(test::BytesOf(device.samplerStates[i]), test::BytesOf(samplers[i])) << i;
}

TEST(RenderDevice, NoiseTextureIsReproducibleFromItsSeed) {
  TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  vrx::Texture* noise = device.GetNoiseTexture();
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(noise->GetDesc().format, vrx::RenderDataFormat::R8G8B8A8_UNORM);
  std::unique_ptr<vrx::TextureData> data(noise->ReadSubresource(0, 0));
  ASSERT_NE(data, nullptr);
  // A row is 256 texels of 4 bytes, so 1024 bytes with no padding. The offsets computed below
  // depend on that pitch.
  ASSERT_EQ(data->rowPitch, 1024u);
  ASSERT_EQ(data->size, 256u * 1024u);

  // Red then blue of every texel, row by row, from the standard generator seeded with 3546.
  std::mt19937 reference(3546);
  // The loop order is part of the expectation: each texel takes two values from the generator, so
  // walking columns first, or taking blue before red, would pair the values with the wrong texels.
  for (uint32_t y = 0; y < 256; ++y) {
    for (uint32_t x = 0; x < 256; ++x) {
      const uint8_t* texel = data->data + y * 1024 + x * 4;
      // The cast keeps the lowest 8 bits of each 32-bit value from the generator.
      const uint8_t red = static_cast<uint8_t>(reference());
      const uint8_t blue = static_cast<uint8_t>(reference());
      ASSERT_EQ(texel[0], red) << x << "," << y;
      ASSERT_EQ(texel[2], blue) << x << "," << y;
      // Green and alpha repeat the red and blue of the texel 37 to the left and 17 above, wrapping
      // at the edges. Adding 256 before subtracting keeps the unsigned arithmetic from going below
      // zero: texel (0, 0) reads column 219 of row 239. That source texel may come later in the
      // walk, where its own red and blue are checked against the generator.
      const uint8_t* from = data->data + ((y + 256 - 17) % 256) * 1024 + ((x + 256 - 37) % 256) * 4;
      ASSERT_EQ(texel[1], from[0]) << x << "," << y;
      ASSERT_EQ(texel[3], from[2]) << x << "," << y;
    }
  }
}

TEST(RenderDevice, DefaultResourcesHoldWhatRenderersExpect) {
  TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);

  for (auto [texture, value] : {std::pair{device.GetWhiteTexture(), 0xFFFFFFFFu}, std::pair{device.GetBlackTexture(), 0u}}) {
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesc().width, 1u);
    std::unique_ptr<vrx::TextureData> data(texture->ReadSubresource(0, 0));
    ASSERT_NE(data, nullptr);
    uint32_t texel;
    // Copying the four bytes out avoids reading a byte buffer through a uint32_t pointer. Both
    // expected values have four equal bytes, so the byte order of the machine does not matter.
    std::memcpy(&texel, data->data, 4);
    EXPECT_EQ(texel, value);
  }

  // The cast is unchecked and relies on the test device making its vertex buffers as
  // FakeVertexBuffer, whose contents can be read back.
  auto* quad = static_cast<test::FakeVertexBuffer*>(device.GetQuadVertexBuffer());
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetDesc().attribute, -1);
  EXPECT_EQ(quad->GetDesc().stride, 16u);
  EXPECT_EQ(quad->GetDesc().dynamic, 1);
  // Four vertices of four floats, x and y followed by u and v, which gives the stride of 16 and 64
  // bytes in all. The v axis runs opposite to y: the corner (-1, 1) has (0, 0) and the corner (1,
  // -1) has (1, 1).
  const float strip[16] = {1, 1, 1, 0, -1, 1, 0, 0, 1, -1, 1, 1, -1, -1, 0, 1};
  ASSERT_EQ(quad->contents.size(), sizeof strip);
  EXPECT_EQ(std::memcmp(quad->contents.data(), strip, sizeof strip), 0);

  // The six shaders come from the generated containers, by name.
  const std::pair<const vrx::ShaderBase*, const char*> shaders[] = {
      {device.GetCopyTargetVS(), "copy_target_vs"},        {device.GetCopyTargetPS(), "copy_target_ps"},
      {device.GetCopyTargetAlpha1PS(), "copy_target_alpha1_ps"}, {device.GetCopyTargetGammaPS(), "copy_target_gamma_ps"},
      {device.GetCopyTargetHDRPS(), "copy_target_hdr_ps"},  {device.GetClearTextureCS(), "clear_texture_cs"},
  };
  // Summed from the containers rather than from the device, so that the device's own shader count
  // is checked against an independent total.
  int64_t shaderBytes = 0;
  for (const auto& [shader, name] : shaders) {
    ASSERT_NE(shader, nullptr) << name;
    const vrx::BuiltinShader* builtin = nullptr;
    for (uint32_t i = 0; i < vrx::kBuiltinShaderCount; ++i) {
      if (std::string(vrx::kBuiltinShaders[i].name) == name) builtin = &vrx::kBuiltinShaders[i];
    }
    ASSERT_NE(builtin, nullptr) << name;
    // Checked before the comparison below reads the first four bytes of the code.
    ASSERT_GT(builtin->size, 32u);
    EXPECT_EQ(std::memcmp(builtin->code, "DXBC", 4), 0);
    EXPECT_EQ(shader->GetBytecodeSize(), builtin->size);
    shaderBytes += builtin->size;
  }
  const std::vector<std::string> names = {"copy_target_vs",       "copy_target_ps",     "copy_target_alpha1_ps",
                                          "copy_target_gamma_ps", "copy_target_hdr_ps", "clear_texture_cs"};
  // The vector comparison fixes the order of creation too, and fails if a seventh shader is made.
  EXPECT_EQ(device.shaderNames, names);
  EXPECT_FALSE(device.vertexShaderSeparateStreams);
  EXPECT_EQ(device.GetShaderBytes(), shaderBytes);

  ASSERT_EQ(device.constantBuffers.size(), 3u);
  for (const test::FakeConstantBuffer* buffer : device.constantBuffers) {
    EXPECT_EQ(buffer->GetSize(), 16u);
    EXPECT_EQ(buffer->GetFlags(), 0u);
  }
  // The third buffer holds the clear constants; the first two serve the gamma and HDR copies,
  // which the last test in this group finds by index.
  EXPECT_EQ(device.GetClearConstants(), device.constantBuffers[2]);

  // The noise texture accounts for 262144 bytes and the white and black texels for 4 each, so
  // 262152 in total.
  EXPECT_EQ(device.GetTextureBytes(), 256 * 256 * 4 + 4 + 4);
  // These are the 64 bytes of the quad alone. The three constant buffers of 16 bytes are not part
  // of this count.
  EXPECT_EQ(device.GetBufferBytes(), 64);
  vrx::GPUMemoryStatus status;
  // Naming the base class bypasses virtual dispatch, so the base version runs whatever the test
  // device overrides. It returns the shader bytes, while the texture and buffer bytes arrive
  // through the status.
  EXPECT_EQ(device.RenderDevice::GetGPUMemoryStatus(&status), shaderBytes);
  EXPECT_EQ(status.textureBytes, 256 * 256 * 4 + 8);
  EXPECT_EQ(status.bufferBytes, 64);

  // Finalisation gives back every counted byte and every stand-in object.
  device.Finalize();
  EXPECT_EQ(device.GetTextureBytes(), 0);
  EXPECT_EQ(device.GetBufferBytes(), 0);
  EXPECT_EQ(device.GetShaderBytes(), 0);
  EXPECT_EQ(device.GetNoiseTexture(), nullptr);
  EXPECT_EQ(plat::d3d11::Environment::Get().GetLiveObjectCount(), 0);
}

TEST(RenderDevice, InitializationStopsAtAFailingStep) {
  {
    // Each failure has its own scope so that its device is destroyed before the live objects are
    // counted at the end. A partly initialized device must therefore release what it had already
    // made.
    TestDevice device;
    device.failStates = true;
    EXPECT_EQ(device.Initialize(), 1);
  }
  {
    TestDevice device;
    // The failure is armed after the device is constructed and before Initialize, so it meets the
    // first 2D texture that initialization asks for.
    plat::d3d11::Environment::Get().FailCall(plat::d3d11::Call::CreateTexture2D);
    EXPECT_EQ(device.Initialize(), 1);  // the noise texture cannot be made
    EXPECT_EQ(device.GetNoiseTexture(), nullptr);
  }
  EXPECT_EQ(plat::d3d11::Environment::Get().GetLiveObjectCount(), 0);
}

TEST(RenderDevice, ShaderClassesReportTheirTypeHashes) {
  // The hash belongs to the class and needs no bytecode, so a null pointer with size 0 is enough
  // to construct each shader.
  EXPECT_EQ(vrx::VertexShader(nullptr, 0).GetTypeHash(), 0x270D3154u);
  EXPECT_EQ(vrx::PixelShader(nullptr, 0).GetTypeHash(), 0x17CF6FB3u);
  EXPECT_EQ(vrx::HullShader(nullptr, 0).GetTypeHash(), 0xA9E3FF9Fu);
  EXPECT_EQ(vrx::DomainShader(nullptr, 0).GetTypeHash(), 0x46D27B53u);
  EXPECT_EQ(vrx::ComputeShader(nullptr, 0).GetTypeHash(), 0xC53EA9C9u);
}

// The release ring, one pass at a time as the release thread would run it.
class ReleaseRing : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test in this fixture runs
  // on an uninitialized device.
  void SetUp() override { ASSERT_EQ(device_.Initialize(), 0); }

  // Presents and lets the release thread run its pass.
  void PresentAndPass() {
    // The order matters: the present advances the ring and the pass then processes that step. Both
    // run on the test's thread, so counters can be read straight afterwards.
    device_.Present(1);
    device_.Pass();
  }

  TestDevice device_;
};

TEST_F(ReleaseRing, ObjectDroppedAfterPresentKIsDestroyedByThePassAfterPresentKPlus2) {
  int destroyed = 0;
  PresentAndPass();  // present k = 1 and its pass
  // Dropped after present 1, so the passes after present 2 must leave it alone and the pass after
  // present 3 destroys it. The bare Pass between them shows that presents, not passes, are what is
  // counted.
  device_.ReleaseResource(new Tracked(&destroyed));
  EXPECT_EQ(destroyed, 0);
  PresentAndPass();  // k + 1
  EXPECT_EQ(destroyed, 0);
  device_.Pass();  // a pass with no present processes nothing
  EXPECT_EQ(destroyed, 0);
  PresentAndPass();  // k + 2
  EXPECT_EQ(destroyed, 1);
}

// Presents wake the release thread only while this count is above 0, so it must fall back to 0
// exactly when the ring has destroyed what it held.
TEST_F(ReleaseRing, QueuedCountFollowsDropsUntilTheRingDestroysThem) {
  EXPECT_EQ(device_.GetQueuedReleaseCount(), 0u);
  PresentAndPass();
  int first = 0;
  int second = 0;
  device_.ReleaseResource(new Tracked(&first));
  device_.ReleaseResource(new Tracked(&second));
  // Counted per object, not per pass or per present. The count stays at 2 through the next
  // present, since nothing has been destroyed yet.
  EXPECT_EQ(device_.GetQueuedReleaseCount(), 2u);
  PresentAndPass();
  EXPECT_EQ(device_.GetQueuedReleaseCount(), 2u);
  PresentAndPass();
  EXPECT_EQ(first + second, 2);
  EXPECT_EQ(device_.GetQueuedReleaseCount(), 0u);

  // Kept by its stamp through a flush, the entry still counts; a stopped device drops at once.
  int kept = 0;
  // No present follows this drop before the flush, which is why the flush may not destroy it.
  device_.ReleaseResource(new Tracked(&kept));
  device_.FlushReleaseQueue();
  EXPECT_EQ(kept, 0);
  EXPECT_EQ(device_.GetQueuedReleaseCount(), 1u);
  device_.StopReleaseThread(true);
  EXPECT_EQ(device_.GetQueuedReleaseCount(), 0u);
  int late = 0;
  device_.ReleaseResource(new Tracked(&late));
  EXPECT_EQ(device_.GetQueuedReleaseCount(), 0u);
}

TEST_F(ReleaseRing, FlushDestroysWhatWasQueuedBeforeTheLastPresentAndKeepsTheRest) {
  int before = 0;
  int after = 0;
  // No Pass runs between this drop and the check, so it is the flush itself that destroys the
  // first object. The present separates the two stamps.
  device_.ReleaseResource(new Tracked(&before));
  device_.Present(1);
  device_.ReleaseResource(new Tracked(&after));
  device_.FlushReleaseQueue();
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  // The kept entry goes with the ring's normal turn once a present has passed it.
  PresentAndPass();
  PresentAndPass();
  PresentAndPass();
  EXPECT_EQ(after, 1);
}

TEST_F(ReleaseRing, OwnerThreadAndStoppedDeviceDestroyAtOnce) {
  int child = 0;
  int parent = 0;
  // An object whose destructor drops another: on the release thread the second goes at once.
  struct Owner : Tracked {
    Owner(int* destroyed, vrx::RenderDevice* device, vrx::GraphicsResource* child)
        : Tracked(destroyed), device_(device), child_(child) {}
    // This body runs before the base destructor and while the members are still valid. The child
    // is handed over here exactly once, as nothing else deletes it.
    ~Owner() override { device_->ReleaseResource(child_); }
    vrx::RenderDevice* device_;
    vrx::GraphicsResource* child_;
  };
  // Dropped before the first present, so the pass after the second one destroys the parent. Had
  // the child been queued at that moment it would need two more presents; finding it destroyed
  // already shows that it skipped the ring.
  device_.ReleaseResource(new Owner(&parent, &device_, new Tracked(&child)));
  PresentAndPass();
  PresentAndPass();
  EXPECT_EQ(parent, 1);
  EXPECT_EQ(child, 1);

  int queued = 0;
  device_.ReleaseResource(new Tracked(&queued));
  device_.StopReleaseThread(true);  // destroys everything queued
  EXPECT_EQ(queued, 1);
  int late = 0;
  // After the stop no pass will come to empty the ring, so a queued object would never be
  // destroyed.
  device_.ReleaseResource(new Tracked(&late));
  EXPECT_EQ(late, 1);
}

TEST(RenderDeviceReleaseThread, DestroysOnItsOwnThreadAfterPresentsAndStopsCleanly) {
  // With false the device runs its release thread, so this test waits for passes instead of
  // calling them.
  TestDevice device(false);
  ASSERT_EQ(device.Initialize(), 0);
  int destroyed = 0;
  int queuedLast = 0;
  device.ReleaseResource(new Tracked(&destroyed));
  device.Present(1);
  // The counter is a plain int written on another thread. Each read therefore follows a wait for
  // the pass, and a pass that never finishes fails after the timeout instead of hanging the test.
  ASSERT_TRUE(device.WaitReleasePassDone(10000));
  EXPECT_EQ(destroyed, 0);
  device.Present(1);
  ASSERT_TRUE(device.WaitReleasePassDone(10000));
  EXPECT_EQ(destroyed, 1);
  // No present follows this drop, so only the draining stop can destroy it.
  device.ReleaseResource(new Tracked(&queuedLast));
  device.StopReleaseThread(true);
  EXPECT_EQ(queuedLast, 1);
}

TEST(RenderDevice, MainTargetSizeIsThatOfTheColourTarget) {
  TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  // Arbitrary non-zero values: when there is no colour target the call must return false and leave
  // both outputs as they were.
  uint32_t width = 7;
  uint32_t height = 9;
  EXPECT_FALSE(device.GetMainTargetSize(&width, &height));
  EXPECT_EQ(width, 7u);
  EXPECT_EQ(height, 9u);
  vrx::RenderTargetDesc desc;
  desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
  desc.width = 320;
  desc.height = 200;
  device.SetMainColorTarget(device.CreateRenderTarget(desc));
  EXPECT_TRUE(device.GetMainTargetSize(&width, &height));
  EXPECT_EQ(width, 320u);
  EXPECT_EQ(height, 200u);
}

TEST(RenderDevice, FinalCopiesDrawTheSourceCentredWithTheirConstants) {
  TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  vrx::RenderTargetDesc targetDesc;
  targetDesc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
  targetDesc.width = 1920;
  targetDesc.height = 1080;
  std::unique_ptr<vrx::RenderTarget> target(device.CreateRenderTarget(targetDesc));
  ASSERT_NE(target, nullptr);

  struct Case {
    uint32_t width, height;
    bool hdr;
    float constant;
    const char* viewport;
  } cases[] = {
      {1280, 720, false, 2.2f, "SetViewport 320 180 1280 720"},
      {2560, 1440, false, 1.0f, "SetViewport -320 -180 2560 1440"},  // cropped by the viewport
      {1280, 720, true, 5.0f, "SetViewport 320 180 1280 720"},       // 500 / 400 * 4
  };
  // The viewport keeps the source's size and splits the difference to the target evenly. For
  // 1280x720 on 1920x1080 that is (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 = 180; for
  // 2560x1440 the same sums give -320 and -180.
  for (const Case& c : cases) {
    vrx::TextureDesc sourceDesc;
    sourceDesc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
    sourceDesc.width = c.width;
    sourceDesc.height = c.height;
    sourceDesc.mipLevels = 1;
    sourceDesc.arraySize = 1;
    sourceDesc.shaderResource = 1;
    std::unique_ptr<vrx::Texture> source(device.CreateTexture(sourceDesc));
    ASSERT_NE(source, nullptr);
    // Drops the calls of the previous case, because the comparison below is with the complete
    // list.
    device.renderer->calls.clear();
    if (c.hdr) {
      device.CopyTargetHDR(target.get(), source.get());
    } else {
      device.CopyTargetWithGamma(target.get(), source.get(), c.constant);
    }
    test::FakeConstantBuffer* constants = device.constantBuffers[c.hdr ? 1 : 0];
    float value;
    std::memcpy(&value, constants->contents.data(), 4);
    EXPECT_FLOAT_EQ(value, c.constant);
    using test::RecordingRenderer;
    const void* ps = c.hdr ? static_cast<const void*>(device.GetCopyTargetHDRPS())
                           : static_cast<const void*>(device.GetCopyTargetGammaPS());
    // The whole sequence is compared, so an extra, missing or reordered call fails. The last entry
    // unbinds the source; Direct3D 11 does not allow a texture to be read by a shader and written
    // as a target at once, so leaving it bound would get in the way of rendering to it later.
    const std::vector<std::string> expected = {
        RecordingRenderer::Format("ClearRenderTarget %p 0 0 0 1 0", static_cast<void*>(target.get())),
        c.viewport,
        "SetPSSampler 0 2",
        "SetDepthStencilState 1",
        "SetBlendState 0",
        "SetRasterizerState 0",
        RecordingRenderer::Format("SetVertexShader %p 0", static_cast<void*>(device.GetCopyTargetVS())),
        RecordingRenderer::Format("SetPixelShader %p", ps),
        RecordingRenderer::Format("SetPSConstantBuffer 0 %p", static_cast<void*>(constants)),
        RecordingRenderer::Format("SetRenderTargets 1 %p (nil) 0 (nil) 0", static_cast<void*>(target.get())),
        RecordingRenderer::Format("SetPSResource 0 %p", static_cast<void*>(source.get())),
        RecordingRenderer::Format("SetVertexBuffer %p 16 0", static_cast<void*>(device.GetQuadVertexBuffer())),
        "SetPrimitiveTopology 4",
        "Draw 4",
        "SetPSResource 0 (nil)",
    };
    EXPECT_EQ(device.renderer->calls, expected);
  }
}

}  // namespace

}  // namespace render_device_test

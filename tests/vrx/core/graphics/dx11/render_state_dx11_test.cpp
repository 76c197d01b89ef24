/*
 * Checks the device's cache of blend, rasterizer, depth-stencil and sampler states, in which a
 * descriptor is exchanged for a small integer handle. The tests pass descriptors to the device's
 * create calls, then acquire the state behind the returned handle and read its description back,
 * so both the handle numbering and the translation to Direct3D codes are seen from outside.
 * Handles are expected to count up from the standard states that base initialisation makes, which
 * is why many expected numbers start at 2, 3 or 4. Injected device failures, a full cache, sampler
 * recreation and two threads creating at once cover the harder paths.
 */
#include "core/graphics/dx11/render_state_dx11.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <thread>
#include <vector>

#include "vrx/core/graphics/dx11_test_device.h"
#include "support/output_capture.h"

namespace render_state_dx11_test {

namespace {

namespace d3d = plat::d3d11;

// The four readers share one pattern: acquire the state by handle, copy its description, release
// the reference that the acquire gave. If no state comes back, the description keeps the values it
// was constructed with, so a bad handle shows up as a failed comparison in the calling test and
// not as a crash.
class RenderStateDX11Test : public test::DX11DeviceTest {
 protected:
  d3d::BlendStateDesc Blend(uint32_t handle) {
    d3d::BlendState* state = device_->GetStates().AcquireBlendState(handle);
    d3d::BlendStateDesc desc;
    if (state != nullptr) state->GetDesc(&desc);
    d3d::SafeRelease(state);
    return desc;
  }
  d3d::RasterizerStateDesc Rasterizer(uint32_t handle) {
    d3d::RasterizerState* state = device_->GetStates().AcquireRasterizerState(handle);
    d3d::RasterizerStateDesc desc;
    if (state != nullptr) state->GetDesc(&desc);
    d3d::SafeRelease(state);
    return desc;
  }
  d3d::DepthStencilStateDesc DepthStencil(uint32_t handle) {
    d3d::DepthStencilState* state = device_->GetStates().AcquireDepthStencilState(handle);
    d3d::DepthStencilStateDesc desc;
    if (state != nullptr) state->GetDesc(&desc);
    d3d::SafeRelease(state);
    return desc;
  }
  d3d::SamplerStateDesc Sampler(uint32_t handle) {
    d3d::SamplerState* state = device_->GetStates().AcquireSamplerState(handle);
    d3d::SamplerStateDesc desc;
    // Preset to a value that none of the expected filters has, so a handle without a state cannot
    // pass for a real sampler.
    desc.filter = 0xDEAD;
    if (state != nullptr) state->GetDesc(&desc);
    d3d::SafeRelease(state);
    return desc;
  }

  static vrx::SamplerDesc Anisotropic(int32_t address) {
    vrx::SamplerDesc desc;
    desc.filter = 2;
    // The address mode is what tells these descriptors apart: different arguments give different
    // cache entries, while filter code 2 stays the same.
    desc.addressU = desc.addressV = desc.addressW = address;
    desc.anisotropy = 4;  // the descriptor's own code does not decide
    return desc;
  }
};

TEST_F(RenderStateDX11Test, EqualDescriptorsShareOneHandleAndOneStateObject) {
  // The standard states of the base initialisation hold handles 0-2 (blend), 0-1 (rasterizer),
  // 0-2 (depth), 0-3 (sampler).
  vrx::BlendDesc additive;
  additive.targets[0].blendEnable = 1;
  additive.targets[0].destBlend = 1;
  const uint32_t first = device_->CreateBlendState(additive);
  EXPECT_EQ(first, 3u);
  // Counted after the first creation, so the repeated request must add no device object as well as
  // return the old handle.
  const int64_t states = d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::BlendState);
  EXPECT_EQ(device_->CreateBlendState(additive), first);
  EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::BlendState), states);
  // The bytes after the flag are not part of the descriptor.
  vrx::BlendDesc padded = additive;
  // Comparing the raw bytes of the whole struct would take this for a new descriptor and hand out
  // 4 instead of 3.
  padded.padding[1] = 7;
  EXPECT_EQ(device_->CreateBlendState(padded), first);

  // Descriptors equal to a standard state must find that entry and not take a new one, here blend
  // 0, rasterizer 1, depth-stencil 2 and sampler 3.
  EXPECT_EQ(device_->CreateBlendState(vrx::BlendDesc{}), 0u);
  vrx::RasterizerDesc noCull;
  noCull.fillMode = 1;
  EXPECT_EQ(device_->CreateRasterizerState(noCull), 1u);
  vrx::DepthStencilDesc testOnly;
  testOnly.depthEnable = 1;
  testOnly.depthFunc = 6;
  EXPECT_EQ(device_->CreateDepthStencilState(testOnly), 2u);
  vrx::SamplerDesc linearWrap;
  linearWrap.filter = 1;
  EXPECT_EQ(device_->CreateSamplerState(linearWrap), 3u);
  vrx::SamplerDesc other = linearWrap;
  // The comparison function counts in the lookup even though filter code 1 is plain linear
  // filtering. The result is 4, the first handle after the standard samplers 0-3.
  other.compareFunc = 3;
  EXPECT_EQ(device_->CreateSamplerState(other), 4u);
}

TEST_F(RenderStateDX11Test, DescriptorsReachTheDeviceAsItsOwnCodes) {
  vrx::BlendDesc blend;
  blend.independentBlend = 1;
  // In member order: enable, write mask, an empty member, then source, destination and operation
  // for colour and the same three for alpha. Factors and operations have separate code tables: 4
  // is SRC_ALPHA as the colour source but MAX as the alpha operation.
  blend.targets[2] = {1, 0x5, {}, 4, 5, 1, 3, 7, 4};
  const d3d::BlendStateDesc madeBlend = Blend(device_->CreateBlendState(blend));
  EXPECT_EQ(madeBlend.alphaToCoverageEnable, 0);
  EXPECT_EQ(madeBlend.independentBlendEnable, 1);
  const d3d::RenderTargetBlendDesc& target = madeBlend.renderTarget[2];
  EXPECT_EQ(target.blendEnable, 1);
  EXPECT_EQ(target.renderTargetWriteMask, 0x5);
  EXPECT_EQ(target.srcBlend, d3d::BLEND_SRC_ALPHA);
  EXPECT_EQ(target.destBlend, d3d::BLEND_INV_SRC_ALPHA);
  EXPECT_EQ(target.blendOp, d3d::BLEND_OP_SUBTRACT);
  EXPECT_EQ(target.srcBlendAlpha, d3d::BLEND_INV_SRC_COLOR);
  EXPECT_EQ(target.destBlendAlpha, d3d::BLEND_INV_DEST_ALPHA);
  EXPECT_EQ(target.blendOpAlpha, d3d::BLEND_OP_MAX);
  // Target 0 was left at its defaults and must still be translated: source code 1 and alpha
  // destination code 1 both become ONE.
  EXPECT_EQ(madeBlend.renderTarget[0].srcBlend, d3d::BLEND_ONE);
  EXPECT_EQ(madeBlend.renderTarget[0].destBlendAlpha, d3d::BLEND_ONE);

  struct RasterCase {
    int32_t fill;
    int32_t cull;
    uint32_t fillMode;
    uint32_t cullMode;
  };
  // Fill code 0 is wireframe and 1 is solid. The last row uses a cull code outside the known ones,
  // which falls back to no culling.
  const RasterCase rasterCases[] = {
      {0, 0, d3d::FILL_WIREFRAME, d3d::CULL_NONE},
      {1, 1, d3d::FILL_SOLID, d3d::CULL_BACK},
      {1, 2, d3d::FILL_SOLID, d3d::CULL_FRONT},
      {0, 7, d3d::FILL_WIREFRAME, d3d::CULL_NONE},
  };
  for (const RasterCase& c : rasterCases) {
    vrx::RasterizerDesc desc;
    desc.fillMode = c.fill;
    desc.cullMode = c.cull;
    // The bias values and the scissor flag pass through unchanged, so a negative bias must keep
    // its sign.
    desc.depthBias = -3;
    desc.depthBiasClamp = 0.25f;
    desc.slopeScaledDepthBias = 1.5f;
    desc.scissorEnable = 1;
    const d3d::RasterizerStateDesc made = Rasterizer(device_->CreateRasterizerState(desc));
    EXPECT_EQ(made.fillMode, c.fillMode) << c.fill;
    EXPECT_EQ(made.cullMode, c.cullMode) << c.cull;
    // The test sets no field for these four. Zero here makes clockwise triangles front-facing,
    // which is what gives the back and front culling codes their meaning.
    EXPECT_EQ(made.frontCounterClockwise, 0);
    EXPECT_EQ(made.depthBias, -3);
    EXPECT_EQ(made.depthBiasClamp, 0.25f);
    EXPECT_EQ(made.slopeScaledDepthBias, 1.5f);
    EXPECT_EQ(made.depthClipEnable, 1);
    EXPECT_EQ(made.scissorEnable, 1);
    EXPECT_EQ(made.multisampleEnable, 0);
    EXPECT_EQ(made.antialiasedLineEnable, 0);
  }

  // Direct3D numbers its comparison functions from 1, so codes 0 to 7 become 1 to 8.
  for (int32_t function = 0; function < 8; ++function) {
    vrx::DepthStencilDesc desc;
    desc.depthEnable = 1;
    // Alternating the write flag tests it apart from the function: code 3 writes depth, code 4
    // tests without writing.
    desc.depthWrite = static_cast<uint8_t>(function % 2);
    desc.depthFunc = function;
    const d3d::DepthStencilStateDesc made = DepthStencil(device_->CreateDepthStencilState(desc));
    EXPECT_EQ(made.depthFunc, static_cast<uint32_t>(function + 1));
    EXPECT_EQ(made.depthWriteMask, function % 2 != 0 ? d3d::DEPTH_WRITE_MASK_ALL : d3d::DEPTH_WRITE_MASK_ZERO);
    // Stencil is off, and both faces still carry full masks, KEEP operations and an ALWAYS test.
    EXPECT_EQ(made.stencilEnable, 0);
    EXPECT_EQ(made.stencilReadMask, 0xFF);
    EXPECT_EQ(made.stencilWriteMask, 0xFF);
    for (const d3d::DepthStencilOpDesc& face : {made.frontFace, made.backFace}) {
      EXPECT_EQ(face.stencilFailOp, d3d::STENCIL_OP_KEEP);
      EXPECT_EQ(face.stencilDepthFailOp, d3d::STENCIL_OP_KEEP);
      EXPECT_EQ(face.stencilPassOp, d3d::STENCIL_OP_KEEP);
      EXPECT_EQ(face.stencilFunc, d3d::COMPARISON_ALWAYS);
    }
  }

  struct SamplerCase {
    int32_t filter;
    uint32_t expected;
  };
  // Filter code 2 is left out because its result depends on the device's anisotropy setting, which
  // has its own test below. Codes 3 and 4 are the comparison forms of 0 and 1, and the unknown
  // code 9 falls back to point filtering.
  const SamplerCase samplerCases[] = {
      {0, d3d::FILTER_MIN_MAG_MIP_POINT},
      {1, d3d::FILTER_MIN_MAG_MIP_LINEAR},
      {3, d3d::FILTER_COMPARISON_MIN_MAG_MIP_POINT},
      {4, d3d::FILTER_COMPARISON_MIN_MAG_MIP_LINEAR},
      {9, d3d::FILTER_MIN_MAG_MIP_POINT},
  };
  for (const SamplerCase& c : samplerCases) {
    vrx::SamplerDesc desc;
    desc.filter = c.filter;
    // Address codes are also one below Direct3D's: 0 becomes 1 (WRAP), 3 becomes 4 (BORDER) and 4
    // becomes 5 (MIRROR_ONCE).
    desc.addressU = 0;
    desc.addressV = 3;
    desc.addressW = 4;
    desc.compareFunc = 5;
    const d3d::SamplerStateDesc made = Sampler(device_->CreateSamplerState(desc));
    EXPECT_EQ(made.filter, c.expected) << c.filter;
    EXPECT_EQ(made.addressU, d3d::TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(made.addressV, d3d::TEXTURE_ADDRESS_BORDER);
    EXPECT_EQ(made.addressW, d3d::TEXTURE_ADDRESS_MIRROR_ONCE);
    EXPECT_EQ(made.comparisonFunc, d3d::COMPARISON_NOT_EQUAL);
    EXPECT_EQ(made.mipLODBias, 0.0f);
    EXPECT_EQ(made.borderColor[0], 0.0f);
    EXPECT_EQ(made.borderColor[3], 0.0f);
    // The widest float range, so the sampler does not clamp the mip level.
    EXPECT_EQ(made.minLOD, -FLT_MAX);
    EXPECT_EQ(made.maxLOD, FLT_MAX);
  }
}

TEST_F(RenderStateDX11Test, TheDefaultBlendDescriptionWritesEveryChannelWithoutBlending) {
  const vrx::BlendDesc blend;
  for (const vrx::BlendTargetDesc& target : blend.targets) {
    EXPECT_EQ(target.blendEnable, 0);
    EXPECT_EQ(target.writeMask, 0x0F);
    const int32_t factors[6] = {target.srcBlend,      target.destBlend,      target.blendOp,
                                target.srcBlendAlpha, target.destBlendAlpha, target.blendOpAlpha};
    // Colour uses source ONE and destination ZERO, while alpha has them the other way round, ZERO
    // and ONE. With blending off neither pair takes effect.
    EXPECT_EQ(std::vector<int32_t>(factors, factors + 6), (std::vector<int32_t>{1, 0, 0, 0, 1, 0}));
  }
  EXPECT_EQ(blend.independentBlend, 0);
  const d3d::BlendStateDesc made = Blend(device_->CreateBlendState(blend));
  // Target 7 is the last of Direct3D's eight, so this shows that the defaults reach the end of the
  // array.
  EXPECT_EQ(made.renderTarget[7].blendEnable, 0);
  EXPECT_EQ(made.renderTarget[7].renderTargetWriteMask, 0x0F);
  EXPECT_EQ(made.renderTarget[7].srcBlend, d3d::BLEND_ONE);
  EXPECT_EQ(made.renderTarget[7].destBlend, d3d::BLEND_ZERO);
}

TEST_F(RenderStateDX11Test, AnisotropyFollowsTheDeviceSettingAndRecreationKeepsHandles) {
  ASSERT_EQ(device_->GetMaxAnisotropy(), 0);
  const uint32_t handle = device_->CreateSamplerState(Anisotropic(0));
  d3d::SamplerStateDesc made = Sampler(handle);
  EXPECT_EQ(made.filter, d3d::FILTER_MIN_MAG_MIP_LINEAR);
  // With the device setting at 0, filter code 2 becomes plain linear, and the 4 in the descriptor
  // is ignored.
  EXPECT_EQ(made.maxAnisotropy, 0u);

  // Recreation applies the setting in force when it runs, so the new limit has to be set first.
  device_->SetMaxAnisotropy(8);
  device_->RecreateSamplerStates();
  made = Sampler(handle);
  EXPECT_EQ(made.filter, d3d::FILTER_ANISOTROPIC);
  EXPECT_EQ(made.maxAnisotropy, 8u);
  EXPECT_EQ(made.addressU, d3d::TEXTURE_ADDRESS_WRAP);
  // The standard samplers keep their handles and settings.
  EXPECT_EQ(Sampler(2).filter, d3d::FILTER_MIN_MAG_MIP_LINEAR);
  EXPECT_EQ(Sampler(2).addressU, d3d::TEXTURE_ADDRESS_CLAMP);

  // The request for 64 is capped at 16, Direct3D 11's maximum. A sampler created after the change
  // picks up the setting without a recreation.
  device_->SetMaxAnisotropy(64);
  EXPECT_EQ(Sampler(device_->CreateSamplerState(Anisotropic(2))).maxAnisotropy, 16u);
}

TEST_F(RenderStateDX11Test, ASamplerTheDeviceRefusesAgainKeepsItsObjectAndNoHandleMoves) {
  const uint32_t a = device_->CreateSamplerState(Anisotropic(0));
  const uint32_t b = device_->CreateSamplerState(Anisotropic(1));
  const uint32_t c = device_->CreateSamplerState(Anisotropic(2));
  ASSERT_EQ(b, a + 1);
  ASSERT_EQ(c, a + 2);
  device_->SetMaxAnisotropy(4);
  // Remaking runs through the handles in order with one device call each, so b is also the number
  // of calls ahead of its own. With the standard samplers at 0-3, b is 5: the calls for 0-4
  // succeed and the one for 5 is refused.
  d3d::Environment::Get().FailCall(d3d::Call::CreateSamplerState, b);  // the remake of b
  test::OutputCapture capture;
  device_->RecreateSamplerStates();
  EXPECT_NE(capture.StandardOutput().find("could not be made again"), std::string::npos);
  EXPECT_EQ(Sampler(a).maxAnisotropy, 4u);
  EXPECT_EQ(Sampler(b).filter, d3d::FILTER_MIN_MAG_MIP_LINEAR);  // as it was
  EXPECT_EQ(Sampler(b).addressU, d3d::TEXTURE_ADDRESS_MIRROR);
  // c comes after the refused sampler, so its new anisotropy shows that one failure does not end
  // the loop.
  EXPECT_EQ(Sampler(c).maxAnisotropy, 4u);
  EXPECT_EQ(Sampler(c).addressU, d3d::TEXTURE_ADDRESS_CLAMP);
}

TEST_F(RenderStateDX11Test, AFullCacheRefusesNewStatesWithAMessageAndKeepsItsEntries) {
  vrx::RasterizerDesc desc;
  desc.fillMode = 1;
  uint32_t last = 0;
  // Starts at 2 because two standard rasterizer states are already there. The biases 1002 to 1255
  // make every descriptor new, and the last handle is 255.
  for (uint32_t i = 2; i < vrx::RenderStateCacheDX11::kCapacity; ++i) {
    desc.depthBias = static_cast<int32_t>(1000 + i);
    last = device_->CreateRasterizerState(desc);
    ASSERT_EQ(last, i);
  }
  const int64_t states = d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::RasterizerState);
  vrx::RasterizerDesc another;
  another.fillMode = 1;
  another.depthBias = -1;
  test::OutputCapture capture;
  EXPECT_EQ(device_->CreateRasterizerState(another), vrx::kInvalidStateHandle);
  EXPECT_NE(capture.StandardOutput().find("the rasterizer state cache is full (256 states)"), std::string::npos);
  // The refused request must leave no device object behind.
  EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::RasterizerState), states);
  // desc still holds the last bias, 1255. A full cache must go on answering requests for
  // descriptors it already has.
  EXPECT_EQ(device_->CreateRasterizerState(desc), last);  // still found
  EXPECT_EQ(Rasterizer(255).depthBias, 1255);
}

TEST_F(RenderStateDX11Test, DeviceRefusalGivesNoHandleAndTakesNoEntry) {
  vrx::RasterizerDesc desc;
  desc.fillMode = 1;
  desc.depthBias = 9;
  // The failure hits one call. The second attempt with the same descriptor must reach the device
  // again and get 2, so the refusal was neither remembered nor left a gap in the numbering.
  d3d::Environment::Get().FailCall(d3d::Call::CreateRasterizerState);
  EXPECT_EQ(device_->CreateRasterizerState(desc), vrx::kInvalidStateHandle);
  EXPECT_EQ(device_->CreateRasterizerState(desc), 2u);
}

TEST_F(RenderStateDX11Test, StatesMadeFromTwoThreadsAtOnceGetDistinctConsistentHandles) {
  constexpr uint32_t kPerThread = 100;
  // One vector per thread, so the test itself shares no container between writers and needs no
  // lock of its own.
  std::vector<uint32_t> handles[2];
  auto make = [this, &handles](int thread) {
    for (uint32_t i = 0; i < kPerThread; ++i) {
      vrx::RasterizerDesc desc;
      desc.fillMode = 1;
      // The biases run from 0 to 99 on one thread and from 1000 to 1099 on the other, so no
      // descriptor is requested twice. At most 200 new entries join the two standard ones, which
      // fits in the 256 places.
      desc.depthBias = static_cast<int32_t>(thread * 1000 + i);
      handles[thread].push_back(device_->CreateRasterizerState(desc));
    }
  };
  std::thread other(make, 1);
  make(0);
  other.join();
  std::vector<bool> seen(vrx::RenderStateCacheDX11::kCapacity, false);
  for (int thread = 0; thread < 2; ++thread) {
    for (uint32_t i = 0; i < kPerThread; ++i) {
      const uint32_t handle = handles[thread][i];
      // Stops the test before a refused handle could index past the end of seen.
      ASSERT_LT(handle, vrx::RenderStateCacheDX11::kCapacity);
      EXPECT_FALSE(seen[handle]);
      seen[handle] = true;
      // Distinct handles are not enough: each must also lead to the state made from its own
      // descriptor, not to one that the other thread stored.
      EXPECT_EQ(Rasterizer(handle).depthBias, static_cast<int32_t>(thread * 1000 + i));
    }
  }
}

}  // namespace

}  // namespace render_state_dx11_test

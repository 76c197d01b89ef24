/*
 * Exercises the Direct3D 11 renderer, which takes handles and engine objects, remembers what it
 * last bound, and passes on to its context just the changes. The tests call the renderer and then
 * look at the context from two sides: the command log shows which calls got through, and the bound
 * state shows what they left in place. Many tests therefore clear the log right before the calls
 * they count. Deferred renderers record into command lists that later run on the immediate
 * context, and both finishing and executing a list reset a context, after which the renderer has
 * to bind everything afresh. Dispatch labels follow the GPU's progress through fences.
 */
#include "core/graphics/dx11/renderer_dx11.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "vrx/core/graphics/dx11_test_device.h"
#include "platform/vectormath/vectormath.h"
#include "support/output_capture.h"
#include "tools/dxbc_writer/dxbc_writer.h"

namespace renderer_dx11_test {

namespace {

namespace d3d = plat::d3d11;
namespace dxbc = tools::dxbc;
using vrx::RenderDataFormat;

// Supplies small textures and render targets and a reader for the per-draw constants. The
// unique_ptr results hand ownership to the test, so a test has to keep an object alive for as long
// as it compares against its views.
class RendererDX11Test : public test::DX11DeviceTest {
 protected:
  std::unique_ptr<vrx::Texture> MakeTexture(RenderDataFormat format) {
    vrx::TextureDesc desc;
    desc.format = format;
    desc.width = 8;
    desc.height = 8;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.shaderResource = 1;
    return std::unique_ptr<vrx::Texture>(device_->CreateTexture(desc));
  }

  // The mask the last draw found in pixel constant buffer register 10.
  uint32_t DrawnMask() {
    const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::Draw);
    // The marker value stands for every way the constants can be absent or malformed. It differs
    // from the masks the tests expect, so a missing draw cannot look like an empty mask of 0.
    // Indexed draws are not considered here.
    if (draws.empty() || draws.back()->snapshot == nullptr) return 0xDEADBEEF;
    const std::vector<uint8_t>& constants = draws.back()->snapshot->Constants(d3d::ShaderStage::Pixel, 10);
    // A constant buffer register is four 32-bit words, 16 bytes. The mask is the first word and
    // the other three must be zero.
    if (constants.size() != 16) return 0xDEADBEEF;
    uint32_t words[4];
    std::memcpy(words, constants.data(), 16);
    return words[1] == 0 && words[2] == 0 && words[3] == 0 ? words[0] : 0xDEADBEEF;
  }

  std::unique_ptr<vrx::RenderTarget> MakeTarget(bool depth, uint32_t slices) {
    vrx::RenderTargetDesc desc;
    // The depth flag changes the format along with the usage: depth targets use a single 32-bit
    // float channel, colour targets four 8-bit channels.
    desc.format = depth ? RenderDataFormat::R32_FLOAT : RenderDataFormat::R8G8B8A8_UNORM;
    desc.width = 4;
    desc.height = 4;
    desc.arraySize = slices;
    desc.depth = depth ? 1 : 0;
    return std::unique_ptr<vrx::RenderTarget>(device_->CreateRenderTarget(desc));
  }
};

TEST_F(RendererDX11Test, StateChangesThatChangeNothingReachNoContext) {
  context_->ClearLog();
  renderer_->SetBlendState(1);
  renderer_->SetBlendState(1);
  // The invalid handle is ignored altogether: the getter still reports 1 and the log holds just
  // the one call made for the first request.
  renderer_->SetBlendState(vrx::kInvalidStateHandle);
  EXPECT_EQ(renderer_->GetBlendState(), 1u);
  ASSERT_EQ(Logged(d3d::Command::OMSetBlendState).size(), 1u);
  const d3d::LogEntry& blend = *Logged(d3d::Command::OMSetBlendState)[0];
  EXPECT_EQ(blend.args[0], 0xFFFFFFFFu);  // sample mask
  EXPECT_EQ(blend.values[0], 0.0f);       // blend factor
  // Acquiring adds a reference, so it is released once the pointer has been compared.
  d3d::BlendState* cached = device_->GetStates().AcquireBlendState(1);
  EXPECT_EQ(context_->GetBoundState().blendState, cached);
  d3d::SafeRelease(cached);

  renderer_->SetRasterizerState(1);
  renderer_->SetRasterizerState(1);
  renderer_->SetDepthStencilState(2);
  renderer_->SetDepthStencilState(2);
  // Unlike the invalid blend handle, an out-of-range depth-stencil handle is remembered and does
  // reach the context. It binds a null state, which Direct3D treats as its default, and the getter
  // returns the 200 that was asked for.
  renderer_->SetDepthStencilState(200);  // beyond the table: the default state
  EXPECT_EQ(Logged(d3d::Command::RSSetState).size(), 1u);
  ASSERT_EQ(Logged(d3d::Command::OMSetDepthStencilState).size(), 2u);
  EXPECT_EQ(Logged(d3d::Command::OMSetDepthStencilState)[1]->objects[0], nullptr);
  EXPECT_EQ(renderer_->GetDepthStencilState(), 200u);

  // The repeat reports success too, though it sends nothing. Of the five sampler calls two are
  // logged, one for each stage.
  EXPECT_EQ(renderer_->SetPSSampler(3, 2), 0u);
  EXPECT_EQ(renderer_->SetPSSampler(3, 2), 0u);
  EXPECT_EQ(renderer_->SetCSSampler(3, 2), 0u);  // the compute registers are their own
  // Direct3D 11 has 16 sampler registers per stage, 0 to 15, so 16 is the first one refused.
  EXPECT_EQ(renderer_->SetPSSampler(16, 2), 0xFFFFFFFFu);
  EXPECT_EQ(renderer_->SetCSSampler(16, 2), 0xFFFFFFFFu);
  ASSERT_EQ(Logged(d3d::Command::SetSamplers).size(), 2u);
  EXPECT_EQ(Logged(d3d::Command::SetSamplers)[0]->stage, d3d::ShaderStage::Pixel);
  EXPECT_EQ(Logged(d3d::Command::SetSamplers)[1]->stage, d3d::ShaderStage::Compute);
}

TEST_F(RendererDX11Test, SamplersTheDeviceMakesAgainAreBoundAsTheyAreNow) {
  vrx::SamplerDesc desc;
  desc.filter = 1;
  desc.addressU = desc.addressV = desc.addressW = 4;
  const uint32_t mirrored = device_->CreateSamplerState(desc);
  desc.filter = 0;
  const uint32_t point = device_->CreateSamplerState(desc);
  ASSERT_NE(mirrored, point);
  const d3d::BoundState& bound = context_->GetBoundState();
  const auto current = [this](uint32_t handle) {
    d3d::SamplerState* sampler = device_->GetStates().AcquireSamplerState(handle);
    // The returned pointer stays usable without this reference as long as the cache holds the
    // object. The test uses it for comparison alone.
    if (sampler != nullptr) sampler->Release();  // the cache keeps its own reference
    return sampler;
  };
  renderer_->SetPSSampler(0, mirrored);
  d3d::SamplerState* before = current(mirrored);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(bound.stages[3].samplers[0], before);
  // Moves the slot to another sampler before the recreation, so that asking for the mirrored one
  // afterwards is a real change and not a skipped repeat.
  renderer_->SetPSSampler(0, point);
  device_->RecreateSamplerStates();
  // Makes sure the recreation did replace the object, since otherwise the next comparison would
  // prove nothing.
  ASSERT_NE(current(mirrored), before);
  // The handle is the same as before but the object behind it is new. A renderer that had kept the
  // state pointer from the first binding would put the old sampler back.
  renderer_->SetPSSampler(0, mirrored);
  EXPECT_EQ(bound.stages[3].samplers[0], current(mirrored));
  renderer_->SetPSSampler(0, point);
  EXPECT_EQ(bound.stages[3].samplers[0], current(point));
}

TEST_F(RendererDX11Test, EveryDrawPublishesWhichPixelRegistersHoldBC4Textures) {
  std::unique_ptr<vrx::Texture> bc4 = MakeTexture(RenderDataFormat::BC4_UNORM);
  std::unique_ptr<vrx::Texture> bc1 = MakeTexture(RenderDataFormat::BC1_UNORM);
  ASSERT_NE(bc4, nullptr);
  ASSERT_NE(bc1, nullptr);
  context_->ClearLog();
  renderer_->SetPSResource(3, bc4.get());
  // Register 31 is the top bit of the 32-bit mask. Register 40 has no bit, and a shift that
  // wrapped round would wrongly set bit 8. The expected mask is 0x80000008.
  renderer_->SetPSResource(31, bc4.get());
  renderer_->SetPSResource(40, bc4.get());  // beyond the mask
  renderer_->Draw(3);
  EXPECT_EQ(DrawnMask(), (1u << 3) | (1u << 31));
  EXPECT_EQ(context_->GetBoundState().stages[3].resources[3], static_cast<vrx::TextureDX11*>(bc4.get())->GetShaderView());

  // Replacing the BC4 texture with another format must clear bit 3, not just leave it alone.
  renderer_->SetPSResource(3, bc1.get());
  // The indexed draw comes first so that it is the one that has to upload the new mask. The plain
  // draw after it lets DrawnMask read the result.
  renderer_->DrawIndexed(6, 0, 0);
  renderer_->Draw(3);
  EXPECT_EQ(DrawnMask(), 1u << 31);
  const std::vector<const d3d::LogEntry*> indexed = Logged(d3d::Command::DrawIndexed);
  ASSERT_EQ(indexed.size(), 1u);
  // The mask is now 0x80000000, stored with its lowest byte first, so the 0x80 sits in byte 3.
  EXPECT_EQ(indexed[0]->snapshot->Constants(d3d::ShaderStage::Pixel, 10)[3], 0x80);  // uploaded before it too

  // The cast picks the texture overload, because a bare nullptr would fit the buffer overloads as
  // well. Unbinding clears the register's bit.
  renderer_->SetPSResource(31, static_cast<vrx::Texture*>(nullptr));
  renderer_->Draw(3);
  EXPECT_EQ(DrawnMask(), 0u);
  renderer_->SetPSResource(0, static_cast<vrx::Texture*>(nullptr));
}

TEST_F(RendererDX11Test, IndexFormatFollowsTheBufferStride) {
  struct Case {
    uint32_t stride;
    d3d::Format format;
  };
  // Stride 2 selects 16-bit indices and the other two select 32-bit ones. Stride 1 is there to
  // show that a size matching neither format falls to the 32-bit side.
  const Case cases[] = {{2, d3d::FORMAT_R16_UINT}, {4, d3d::FORMAT_R32_UINT}, {1, d3d::FORMAT_R32_UINT}};
  for (const Case& c : cases) {
    vrx::BufferDesc desc;
    desc.size = 64;
    desc.stride = c.stride;
    std::unique_ptr<vrx::IndexBuffer> buffer(device_->CreateIndexBuffer(desc, nullptr));
    ASSERT_NE(buffer, nullptr);
    renderer_->SetIndexBuffer(buffer.get());
    EXPECT_EQ(context_->GetBoundState().indexFormat, c.format) << c.stride;
    EXPECT_EQ(context_->GetBoundState().indexBuffer, static_cast<vrx::IndexBufferDX11*>(buffer.get())->GetObjects().buffer);
    EXPECT_EQ(context_->GetBoundState().indexOffset, 0u);
    // Unbinding clears the buffer and sets the format to 16-bit whatever it was before. It also
    // drops the binding before the buffer is destroyed at the end of the pass.
    renderer_->SetIndexBuffer(nullptr);
    EXPECT_EQ(context_->GetBoundState().indexBuffer, nullptr);
    EXPECT_EQ(context_->GetBoundState().indexFormat, d3d::FORMAT_R16_UINT);
  }
}

TEST_F(RendererDX11Test, TopologiesMapToTheDevicesAndOthersAreRefused) {
  // The position in this array is the engine's topology code, from 0 for points to 5 for patches
  // with three control points.
  const d3d::PrimitiveTopology expected[] = {
      d3d::PRIMITIVE_TOPOLOGY_POINTLIST,     d3d::PRIMITIVE_TOPOLOGY_LINELIST,
      d3d::PRIMITIVE_TOPOLOGY_LINESTRIP,     d3d::PRIMITIVE_TOPOLOGY_TRIANGLELIST,
      d3d::PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, d3d::PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST,
  };
  for (uint32_t type = 0; type < 6; ++type) {
    EXPECT_EQ(renderer_->SetPrimitiveTopology(type), 0u);
    EXPECT_EQ(context_->GetBoundState().topology, expected[type]);
  }
  context_->ClearLog();
  // The first code past the table is reported as an error, and the topology bound before stays in
  // place.
  EXPECT_EQ(renderer_->SetPrimitiveTopology(6), 0xFFFFFFFFu);
  EXPECT_TRUE(Logged(d3d::Command::IASetPrimitiveTopology).empty());
}

TEST_F(RendererDX11Test, LayoutFlagsPickTheInputLayoutVariant) {
  dxbc::ShaderDescription description;
  description.stage = dxbc::Stage::Vertex;
  dxbc::SignatureElement position;
  position.semantic = "POSITION";
  position.components = 3;
  description.inputs = {position};
  // Direct3D checks an input layout against the input signature in the shader's bytecode, so the
  // generated container has to declare an input, here a three-component position.
  const std::vector<uint8_t> code = dxbc::WriteContainer(description);
  // Both shaders come from the same code. The boolean alone decides whether the extra layout
  // variants exist: the first shader has them, the second has just variant 0.
  std::unique_ptr<vrx::VertexShader> separate(device_->CreateVertexShader(code.data(), code.size(), true, 0, nullptr));
  std::unique_ptr<vrx::VertexShader> interleaved(
      device_->CreateVertexShader(code.data(), code.size(), false, 0, nullptr));
  ASSERT_NE(separate, nullptr);
  ASSERT_NE(interleaved, nullptr);
  // Bit 0 wins over the others, so every odd value gives variant 1. Without it, flags 2 give 2,
  // flags 4 give 3, and both together, 6, give 4.
  const uint32_t variants[8] = {0, 1, 2, 1, 3, 1, 4, 1};  // by flags 0 to 7
  for (uint32_t flags = 0; flags < 8; ++flags) {
    renderer_->SetVertexShader(separate.get(), flags);
    auto* dx11 = static_cast<vrx::VertexShaderDX11*>(separate.get());
    EXPECT_EQ(context_->GetBoundState().inputLayout, dx11->GetInputLayout(variants[flags])) << flags;
    EXPECT_EQ(context_->GetBoundState().stages[0].shader, dx11->GetShader());
    // A variant the shader does not have binds no layout.
    renderer_->SetVertexShader(interleaved.get(), flags);
    // For this shader just flags 0 find a layout. The other seven values must leave the slot empty
    // and not keep the layout that the separate shader bound a moment earlier.
    EXPECT_EQ(context_->GetBoundState().inputLayout == nullptr, variants[flags] != 0) << flags;
  }
  // Removing the vertex shader has to remove its input layout as well.
  renderer_->SetVertexShader(nullptr, 0);
  EXPECT_EQ(context_->GetBoundState().stages[0].shader, nullptr);
  EXPECT_EQ(context_->GetBoundState().inputLayout, nullptr);
}

TEST_F(RendererDX11Test, TargetsAreClearedAndBoundByViewIndex) {
  std::unique_ptr<vrx::RenderTarget> color = MakeTarget(false, 3);
  std::unique_ptr<vrx::RenderTarget> depth = MakeTarget(true, 2);
  ASSERT_NE(color, nullptr);
  ASSERT_NE(depth, nullptr);
  auto* colorDX11 = static_cast<vrx::RenderTargetDX11*>(color.get());
  auto* depthDX11 = static_cast<vrx::RenderTargetDX11*>(depth.get());

  // The last argument is the view index, which selects an array slice. Clearing view 2 to opaque
  // red writes the bytes FF 00 00 FF into subresource 2 and leaves subresource 1 at zero.
  renderer_->ClearRenderTarget(color.get(), vmath::Vector4(1.0f, 0.0f, 0.0f, 1.0f), 2);
  d3d::Resource* storage = static_cast<vrx::TextureDX11*>(color->GetTexture())->GetResource();
  EXPECT_EQ(storage->GetSubresourceData(2)[0], 0xFF);
  EXPECT_EQ(storage->GetSubresourceData(2)[1], 0x00);
  EXPECT_EQ(storage->GetSubresourceData(1)[0], 0x00);  // other views untouched
  // The flag argument 0xFF carries more bits than Direct3D defines for a depth clear, so it must
  // arrive as the depth and stencil bits alone.
  renderer_->ClearDepthStencil(depth.get(), 0.25f, 0, 0xFF, 1);
  const d3d::LogEntry& clear = *Logged(d3d::Command::ClearDepthStencilView).back();
  EXPECT_EQ(clear.args[0], d3d::CLEAR_DEPTH | d3d::CLEAR_STENCIL);  // other bits dropped
  EXPECT_EQ(clear.objects[0], depthDX11->GetDepthView(1, false));

  vrx::RenderTarget* targets[2] = {color.get(), color.get()};
  // One view index per target. Both entries of the target array name the same texture, so the
  // indices alone decide that slot 0 gets slice 1 and slot 1 gets slice 2.
  const uint32_t views[2] = {1, 2};
  renderer_->SetRenderTargets(2, targets, depth.get(), true, views, 1);
  // A reference to the live state, so the checks below see the effect of each later call without
  // fetching it again.
  const d3d::BoundState& bound = context_->GetBoundState();
  EXPECT_EQ(bound.renderTargetCount, 2u);
  EXPECT_EQ(bound.renderTargets[0], colorDX11->GetColorView(1));
  EXPECT_EQ(bound.renderTargets[1], colorDX11->GetColorView(2));
  EXPECT_EQ(bound.depthStencil, depthDX11->GetDepthView(1, true));
  // Without an index array every target uses view 0. Binding a single target also empties slot 1
  // and removes the depth view left by the previous call.
  renderer_->SetRenderTargets(1, targets, nullptr, false, nullptr, 0);
  EXPECT_EQ(bound.renderTargets[0], colorDX11->GetColorView(0));
  EXPECT_EQ(bound.renderTargets[1], nullptr);
  EXPECT_EQ(bound.depthStencil, nullptr);

  // The arguments are left, top, width and height in whole pixels, which arrive as floats. The
  // depth range is not an argument and comes out as 0 to 1.
  renderer_->SetViewport(10, 20, 300, 200);
  EXPECT_EQ(bound.viewport.topLeftX, 10.0f);
  EXPECT_EQ(bound.viewport.height, 200.0f);
  EXPECT_EQ(bound.viewport.minDepth, 0.0f);
  EXPECT_EQ(bound.viewport.maxDepth, 1.0f);
  renderer_->SetScissorRect({1, 2, 3, 4});
  EXPECT_EQ(bound.scissorCount, 1u);
  EXPECT_EQ(bound.scissor.bottom, 4);
  // Unbinds the targets while they still exist, since both are destroyed when the test returns.
  renderer_->SetRenderTargets(0, nullptr, nullptr, false, nullptr, 0);
}

TEST_F(RendererDX11Test, BuffersBindByTheirViewsAtEachStage) {
  vrx::BufferDesc vertexDesc;
  vertexDesc.size = 64;
  vertexDesc.stride = 16;
  // Asking for both views is what lets this vertex buffer be bound further down as a compute
  // shader resource and for unordered access.
  vertexDesc.shaderResource = 1;
  vertexDesc.unorderedAccess = 1;
  std::unique_ptr<vrx::VertexBuffer> vertices(device_->CreateVertexBuffer(vertexDesc, nullptr));
  vrx::GPUBufferDesc gpuDesc;
  gpuDesc.size = 64;
  gpuDesc.stride = 16;
  gpuDesc.structured = 1;
  gpuDesc.shaderResource = 1;
  gpuDesc.unorderedAccess = 1;
  // No initial data and an empty filler, because the test looks at the bindings and not at the
  // contents.
  std::unique_ptr<vrx::GPUBuffer> structured(device_->CreateGPUBuffer(gpuDesc, nullptr, vrx::GPUBufferFiller()));
  std::unique_ptr<vrx::GPUBuffer> copy(device_->CreateGPUBuffer(gpuDesc, nullptr, vrx::GPUBufferFiller()));
  std::unique_ptr<vrx::ConstantBuffer> constants(device_->CreateConstantBuffer(16, 0, nullptr));
  ASSERT_NE(vertices, nullptr);
  ASSERT_NE(structured, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(constants, nullptr);
  const auto& vertexObjects = static_cast<vrx::VertexBufferDX11*>(vertices.get())->GetObjects();
  const auto& gpuObjects = static_cast<vrx::GPUBufferDX11*>(structured.get())->GetObjects();
  const d3d::BoundState& bound = context_->GetBoundState();

  // The same buffer feeds both streams with different strides and offsets, so values mixed up
  // between the slots would show.
  vrx::VertexBuffer* streams[2] = {vertices.get(), vertices.get()};
  const uint32_t strides[2] = {16, 12};
  const uint32_t offsets[2] = {0, 32};
  renderer_->SetVertexBuffers(2, streams, strides, offsets);
  EXPECT_EQ(bound.vertexBuffers[1], vertexObjects.buffer);
  EXPECT_EQ(bound.vertexStrides[1], 12u);
  EXPECT_EQ(bound.vertexOffsets[1], 32u);
  // A null stream array unbinds the requested slots. The strides are still passed in, yet slot 1
  // must read 0 and not 12.
  renderer_->SetVertexBuffers(2, nullptr, strides, offsets);
  EXPECT_EQ(bound.vertexBuffers[1], nullptr);
  EXPECT_EQ(bound.vertexStrides[1], 0u);
  renderer_->SetVertexBuffer(vertices.get(), 16, 8);
  EXPECT_EQ(bound.vertexBuffers[0], vertexObjects.buffer);
  EXPECT_EQ(bound.vertexOffsets[0], 8u);

  // The slot numbers differ from call to call, so a binding that went to another stage or register
  // would be noticed. In the bound state, index 0 is the vertex stage, 1 hull, 3 pixel and 4
  // compute.
  renderer_->SetVSResource(4, structured.get());
  renderer_->SetPSResource(5, structured.get());
  renderer_->SetCSResource(6, vertices.get());
  renderer_->SetHSConstantBuffer(1, constants.get());
  const uint32_t counts[1] = {7};
  renderer_->SetCSUnorderedAccess(2, structured.get(), counts);
  renderer_->SetCSUnorderedAccess(3, vertices.get(), nullptr);
  EXPECT_EQ(bound.stages[0].resources[4], gpuObjects.shaderView);
  EXPECT_EQ(bound.stages[3].resources[5], gpuObjects.shaderView);
  EXPECT_EQ(bound.stages[4].resources[6], vertexObjects.shaderView);
  EXPECT_EQ(bound.stages[1].constantBuffers[1], static_cast<vrx::ConstantBufferDX11*>(constants.get())->GetBuffer());
  EXPECT_EQ(bound.computeUavs[2], gpuObjects.accessView);
  EXPECT_EQ(bound.computeUavs[3], vertexObjects.accessView);
  // Entry 0 is the call for slot 2, the one that was given counts. Its argument 2 says that counts
  // were supplied and argument 3 is the count itself.
  const d3d::LogEntry& uav = *Logged(d3d::Command::CSSetUnorderedAccessViews)[0];
  EXPECT_EQ(uav.args[2], 1u);  // initial counts passed through
  EXPECT_EQ(uav.args[3], 7u);
  renderer_->SetVSResource(4, nullptr);
  EXPECT_EQ(bound.stages[0].resources[4], nullptr);

  // Direct3D requires both resources of a copy to have the same type and size, which holds because
  // both buffers were created from the same description.
  renderer_->CopyResource(copy.get(), structured.get());
  EXPECT_FALSE(Logged(d3d::Command::CopyResource).back()->rejected);
}

TEST_F(RendererDX11Test, CommandListsBelongToDeferredRenderers) {
  // The renderer on the immediate context has no list to finish or run, so both calls return 1,
  // the failure code. Success is 0.
  EXPECT_EQ(renderer_->FinishCommandList(), 1);
  EXPECT_EQ(renderer_->ExecuteCommandList(), 1);
  auto* deferred = static_cast<vrx::RendererDX11*>(device_->CreateDeferredRenderer());
  ASSERT_NE(deferred, nullptr);
  EXPECT_EQ(deferred->ExecuteCommandList(), 1);  // nothing finished yet

  // Different blend states on the two renderers, so that each one has a remembered handle that the
  // resets below must make invalid.
  renderer_->SetBlendState(1);
  deferred->SetBlendState(2);
  deferred->Draw(3);
  ASSERT_EQ(deferred->FinishCommandList(), 0);
  context_->ClearLog();
  ASSERT_EQ(deferred->ExecuteCommandList(), 0);
  const std::vector<const d3d::LogEntry*> draws = Logged(d3d::Command::Draw);
  ASSERT_EQ(draws.size(), 1u);
  // The draw shows up in the immediate context's log just when the list runs, marked as replayed.
  EXPECT_TRUE(draws[0]->replayed);
  // The list brings its own per-draw constants: the recorded draw finds a full 16-byte register.
  EXPECT_EQ(draws[0]->snapshot->Constants(d3d::ShaderStage::Pixel, 10).size(), 16u);
  EXPECT_EQ(deferred->ExecuteCommandList(), 1);  // the list ran once

  // Both contexts were left in their default state: the same handles must be bound again.
  EXPECT_EQ(context_->GetBoundState().blendState, nullptr);
  context_->ClearLog();
  // Handle 1 is also the last one this renderer was asked for before the list ran. If it still
  // trusted that memory it would skip the call and leave the default blend state in place.
  renderer_->SetBlendState(1);
  EXPECT_EQ(Logged(d3d::Command::OMSetBlendState).size(), 1u);
  EXPECT_NE(context_->GetBoundState().blendState, nullptr);
  // The same check for the deferred side. Finishing the first list reset its context, so state 2
  // has to be recorded again. The replay therefore contains exactly one blend call, and the draw
  // sees a state.
  deferred->SetBlendState(2);
  deferred->Draw(3);
  ASSERT_EQ(deferred->FinishCommandList(), 0);
  context_->ClearLog();
  ASSERT_EQ(deferred->ExecuteCommandList(), 0);
  EXPECT_EQ(Logged(d3d::Command::OMSetBlendState).size(), 1u);
  EXPECT_NE(Logged(d3d::Command::Draw)[0]->snapshot->state.blendState, nullptr);
}

// Each kind of binding, made twice with one object and then with another: the repeat reaches no
// context, every change does, and what the context holds is the last object asked for.
TEST_F(RendererDX11Test, BindingsThatChangeNothingReachNoContext) {
  std::unique_ptr<vrx::Texture> textureA = MakeTexture(RenderDataFormat::R8G8B8A8_UNORM);
  std::unique_ptr<vrx::Texture> textureB = MakeTexture(RenderDataFormat::R8G8B8A8_UNORM);
  std::unique_ptr<vrx::ConstantBuffer> constantsA(device_->CreateConstantBuffer(16, 0, nullptr));
  std::unique_ptr<vrx::ConstantBuffer> constantsB(device_->CreateConstantBuffer(16, 0, nullptr));
  vrx::BufferDesc bufferDesc;
  bufferDesc.size = 64;
  bufferDesc.stride = 16;
  std::unique_ptr<vrx::VertexBuffer> verticesA(device_->CreateVertexBuffer(bufferDesc, nullptr));
  std::unique_ptr<vrx::VertexBuffer> verticesB(device_->CreateVertexBuffer(bufferDesc, nullptr));
  // The description is reused for the index buffers, where a stride of 2 means 16-bit indices. The
  // vertex buffers above keep their stride of 16.
  bufferDesc.stride = 2;
  std::unique_ptr<vrx::IndexBuffer> indicesA(device_->CreateIndexBuffer(bufferDesc, nullptr));
  std::unique_ptr<vrx::IndexBuffer> indicesB(device_->CreateIndexBuffer(bufferDesc, nullptr));
  dxbc::ShaderDescription description;
  description.stage = dxbc::Stage::Pixel;
  const std::vector<uint8_t> pixelCode = dxbc::WriteContainer(description);
  std::unique_ptr<vrx::PixelShader> pixelA(device_->CreatePixelShader(pixelCode.data(), pixelCode.size(), nullptr));
  // Made from the same bytes as the first, yet a separate object. The renderer must compare
  // objects, not contents, to see the change.
  std::unique_ptr<vrx::PixelShader> pixelB(device_->CreatePixelShader(pixelCode.data(), pixelCode.size(), nullptr));
  std::unique_ptr<vrx::RenderTarget> targetA = MakeTarget(false, 1);
  std::unique_ptr<vrx::RenderTarget> targetB = MakeTarget(false, 1);
  ASSERT_TRUE(textureA && textureB && constantsA && constantsB && verticesA && verticesB && indicesA && indicesB &&
              pixelA && pixelB && targetA && targetB);
  const d3d::BoundState& bound = context_->GetBoundState();
  auto view = [](const std::unique_ptr<vrx::Texture>& texture) {
    return static_cast<vrx::TextureDX11*>(texture.get())->GetShaderView();
  };
  auto buffer = [](const std::unique_ptr<vrx::ConstantBuffer>& constants) {
    return static_cast<vrx::ConstantBufferDX11*>(constants.get())->GetBuffer();
  };
  auto colorView = [](const std::unique_ptr<vrx::RenderTarget>& target) {
    return static_cast<vrx::RenderTargetDX11*>(target.get())->GetColorView(0);
  };
  // bind asks the renderer for the first or second variant, and holds tells whether the context
  // has that variant now. command names the log entry to count. The lambdas capture the test's
  // locals by reference, so the table must not outlive them.
  struct Case {
    const char* name;
    d3d::Command command;
    std::function<void(bool second)> bind;
    std::function<bool(bool second)> holds;
  };
  const Case cases[] = {
      {"pixel texture", d3d::Command::SetShaderResources,
       [&](bool b) { renderer_->SetPSResource(7, (b ? textureB : textureA).get()); },
       [&](bool b) { return bound.stages[3].resources[7] == view(b ? textureB : textureA); }},
      {"vertex constants", d3d::Command::SetConstantBuffers,
       [&](bool b) { renderer_->SetVSConstantBuffer(2, (b ? constantsB : constantsA).get()); },
       [&](bool b) { return bound.stages[0].constantBuffers[2] == buffer(b ? constantsB : constantsA); }},
      {"pixel shader", d3d::Command::SetShader, [&](bool b) { renderer_->SetPixelShader((b ? pixelB : pixelA).get()); },
       [&](bool b) {
         return bound.stages[3].shader == static_cast<vrx::PixelShaderDX11*>((b ? pixelB : pixelA).get())->GetShader();
       }},
      {"vertex stream", d3d::Command::IASetVertexBuffers,
       [&](bool b) { renderer_->SetVertexBuffer(verticesA.get(), 16, b ? 32 : 0); },
       [&](bool b) { return bound.vertexOffsets[0] == (b ? 32u : 0u); }},
      {"second vertex stream", d3d::Command::IASetVertexBuffers,
       [&](bool b) {
         // Stream 0 is identical in both variants. A check that stopped at the first stream would
         // take the second variant for a repeat.
         vrx::VertexBuffer* streams[2] = {verticesA.get(), (b ? verticesB : verticesA).get()};
         const uint32_t strides[2] = {16, b ? 12u : 16u};
         const uint32_t offsets[2] = {0, 0};
         renderer_->SetVertexBuffers(2, streams, strides, offsets);
       },
       [&](bool b) {
         const auto* second = static_cast<vrx::VertexBufferDX11*>((b ? verticesB : verticesA).get());
         return bound.vertexBuffers[1] == second->GetObjects().buffer && bound.vertexStrides[1] == (b ? 12u : 16u);
       }},
      {"index buffer", d3d::Command::IASetIndexBuffer,
       [&](bool b) { renderer_->SetIndexBuffer((b ? indicesB : indicesA).get()); },
       [&](bool b) {
         return bound.indexBuffer == static_cast<vrx::IndexBufferDX11*>((b ? indicesB : indicesA).get())->GetObjects().buffer;
       }},
      {"topology", d3d::Command::IASetPrimitiveTopology, [&](bool b) { renderer_->SetPrimitiveTopology(b ? 4 : 3); },
       [&](bool b) { return bound.topology == (b ? d3d::PRIMITIVE_TOPOLOGY_TRIANGLESTRIP : d3d::PRIMITIVE_TOPOLOGY_TRIANGLELIST); }},
      {"targets", d3d::Command::OMSetRenderTargets,
       [&](bool b) {
         vrx::RenderTarget* target = (b ? targetB : targetA).get();
         // The target array is a local variable, so the renderer cannot tell a repeat by the
         // array's address and has to compare what it contains.
         renderer_->SetRenderTargets(1, &target, nullptr, false, nullptr, 0);
       },
       [&](bool b) { return bound.renderTargets[0] == colorView(b ? targetB : targetA) && bound.renderTargetCount == 1; }},
      {"viewport", d3d::Command::RSSetViewports, [&](bool b) { renderer_->SetViewport(0, 0, b ? 8 : 4, 4); },
       [&](bool b) { return bound.viewport.width == (b ? 8.0f : 4.0f); }},
  };
  for (const Case& c : cases) {
    // Cleared for every case because some share a command, as the two vertex stream cases do.
    context_->ClearLog();
    c.bind(false);
    c.bind(false);
    // Two requests for the first variant give one call. Changing to the second and back again adds
    // two more, hence the three expected at the end of the loop.
    EXPECT_EQ(Logged(c.command).size(), 1u) << c.name;
    EXPECT_TRUE(c.holds(false)) << c.name;
    c.bind(true);
    EXPECT_TRUE(c.holds(true)) << c.name;
    // Going back to the first variant must count as a change, since the comparison is with the
    // latest binding and not with everything bound so far.
    c.bind(false);
    EXPECT_TRUE(c.holds(false)) << c.name;
    EXPECT_EQ(Logged(c.command).size(), 3u) << c.name;
  }

  // A context whose state was reset under the renderer (here by a command list that ran on it)
  // is given every binding again.
  auto* deferred = static_cast<vrx::RendererDX11*>(device_->CreateDeferredRenderer());
  ASSERT_NE(deferred, nullptr);
  // A single draw is enough, because it is running the list that resets the immediate context,
  // whatever the list contains.
  deferred->Draw(3);
  ASSERT_EQ(deferred->FinishCommandList(), 0);
  ASSERT_EQ(deferred->ExecuteCommandList(), 0);
  for (const Case& c : cases) {
    // Every case ended on its first variant, so this is the request that a stale record would
    // treat as a repeat. The context would then stay empty and holds would fail.
    c.bind(false);
    EXPECT_TRUE(c.holds(false)) << c.name << " after the list";
  }
}

// The per-draw constants are written only when the mask they hold changes; a deferred renderer
// whose finished list is dropped writes them again into its next list.
TEST_F(RendererDX11Test, DrawConstantsAreWrittenForANewMaskOnly) {
  std::unique_ptr<vrx::Texture> bc4 = MakeTexture(RenderDataFormat::BC4_UNORM);
  ASSERT_NE(bc4, nullptr);
  // The first draw uploads the empty mask. It happens before the log is cleared, so the two draws
  // that follow can be expected to upload nothing.
  renderer_->Draw(3);
  context_->ClearLog();
  renderer_->Draw(3);
  renderer_->Draw(3);
  EXPECT_TRUE(Logged(d3d::Command::UpdateSubresource).empty());
  // The constants are still bound at the skipped uploads: the draws read the mask 0 written
  // earlier.
  EXPECT_EQ(DrawnMask(), 0u);
  renderer_->SetPSResource(2, bc4.get());
  renderer_->Draw(3);
  // Bit 2 is new, so the mask goes from 0 to 4 and exactly one upload is due.
  EXPECT_EQ(Logged(d3d::Command::UpdateSubresource).size(), 1u);
  EXPECT_EQ(DrawnMask(), 1u << 2);

  auto* deferred = static_cast<vrx::RendererDX11*>(device_->CreateDeferredRenderer());
  ASSERT_NE(deferred, nullptr);
  deferred->SetPSResource(2, bc4.get());
  deferred->Draw(3);
  ASSERT_EQ(deferred->FinishCommandList(), 0);
  // Finishing the first list reset the deferred context, so the texture has to be bound again
  // before the second draw.
  deferred->SetPSResource(2, bc4.get());
  deferred->Draw(3);
  ASSERT_EQ(deferred->FinishCommandList(), 0);  // the first list is dropped unexecuted
  context_->ClearLog();
  ASSERT_EQ(deferred->ExecuteCommandList(), 0);
  // An upload recorded in a list takes effect only when that list is executed. The first list's
  // upload is lost with it, so the second list needs its own copy for this draw to see bit 2.
  EXPECT_EQ(DrawnMask(), 1u << 2);
}

TEST_F(RendererDX11Test, FinalizeForgetsTheBoundHandles) {
  renderer_->SetRasterizerState(1);
  renderer_->Finalize();
  // All bits set is the value reported when no state has been chosen.
  EXPECT_EQ(renderer_->GetRasterizerState(), 0xFFFFFFFFu);
  EXPECT_EQ(renderer_->GetContext(), nullptr);
  // The fixture's own context pointer outlives the renderer's, so it can still show that
  // finalizing also cleared the device state.
  EXPECT_EQ(context_->GetBoundState().rasterizerState, nullptr);
}

TEST_F(RendererDX11Test, DispatchLabelsAreDoneWhenTheGpuReachesTheirLastSignal) {
  vrx::DispatchLabel label;
  // The last argument says whether the label needs a fence. Without one, signalling is allowed and
  // leaves the value at 0.
  renderer_->AllocateDispatchLabel(&label, 0, false);
  EXPECT_EQ(label.fence, nullptr);
  EXPECT_TRUE(renderer_->IsDispatchLabelDone(&label));  // without fence: nothing to wait for
  renderer_->SignalDispatchLabel(&label);
  EXPECT_EQ(label.value, 0u);

  // The same label can be given a fence later. From then on, a further allocation must keep that
  // fence, so that signals already counted on it stay valid.
  renderer_->AllocateDispatchLabel(&label, 0, true);
  ASSERT_NE(label.fence, nullptr);
  d3d::Fence* fence = label.fence;
  renderer_->AllocateDispatchLabel(&label, 0, true);
  EXPECT_EQ(label.fence, fence);  // allocated once

  vrx::DispatchLabel other;
  renderer_->AllocateDispatchLabel(&other, 0, true);
  renderer_->SignalDispatchLabel(&label);
  renderer_->SignalDispatchLabel(&other);
  // The values come from one counter in the renderer and not from one per label: the first signal
  // gives label 1, the second gives other 2, and signalling label again further down gives 3.
  EXPECT_EQ(label.value, 1u);
  EXPECT_EQ(other.value, 2u);  // the renderer's running count
  // Signalling merely queues the mark. The label counts as done once the simulated GPU has moved
  // on and reached the label's value.
  EXPECT_FALSE(renderer_->IsDispatchLabelDone(&label));
  d3d::Environment::Get().AdvanceGpu();
  EXPECT_TRUE(renderer_->IsDispatchLabelDone(&label));
  EXPECT_TRUE(renderer_->IsDispatchLabelDone(&other));

  renderer_->SignalDispatchLabel(&label);
  EXPECT_EQ(label.value, 3u);
  // Signalling again makes a finished label pending, because it now waits for 3 and the GPU has
  // got no further than 2.
  EXPECT_FALSE(renderer_->IsDispatchLabelDone(&label));
  d3d::Environment::Get().AdvanceGpu();
  EXPECT_TRUE(renderer_->IsDispatchLabelDone(&label));
}

TEST_F(RendererDX11Test, ALabelWhoseFenceCannotBeMadeStaysWithoutOne) {
  // First way to fail: the device supports fences but refuses this one call.
  d3d::Environment::Get().FailCall(d3d::Call::CreateFence);
  vrx::DispatchLabel label;
  test::OutputCapture capture;
  renderer_->AllocateDispatchLabel(&label, 0, true);
  EXPECT_EQ(label.fence, nullptr);
  EXPECT_NE(capture.StandardOutput().find("failed to allocate dispatch label"), std::string::npos);
  // Second way to fail: Direct3D 11 offers fences through its ID3D11Device5 interface, and here
  // the device no longer has it. The result must be the same, a message and a label without a
  // fence.
  d3d::Environment::Get().Display().offersDevice5 = false;
  // Empties the captured text, so the message from the first failure cannot satisfy the second
  // check.
  capture.Clear();
  renderer_->AllocateDispatchLabel(&label, 0, true);
  EXPECT_EQ(label.fence, nullptr);
  EXPECT_NE(capture.StandardOutput().find("failed to allocate dispatch label"), std::string::npos);
}

}  // namespace

}  // namespace renderer_dx11_test

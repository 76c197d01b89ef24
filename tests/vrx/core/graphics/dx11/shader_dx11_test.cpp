/*
 * Checks how the DX11 device turns shader bytecode into shader objects. Each test describes a
 * shader as plain data, has the container writer turn it into bytes, sometimes with one chosen
 * kind of damage, and passes those bytes to a create call on the fixture's device. The results are
 * read back through the reflection, the attribute mask, the input layouts, the captured output and
 * the device's count of shader bytes. That count is compared with a baseline held by the fixture,
 * so a shader must be destroyed or released before its bytes leave the total.
 */
#include "core/graphics/dx11/shader_dx11.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/graphics/shader_reflection.h"
#include "vrx/core/graphics/dx11_test_device.h"
#include "support/output_capture.h"
#include "tools/dxbc_writer/dxbc_writer.h"

namespace shader_dx11_test {

namespace {

namespace d3d = plat::d3d11;
namespace dxbc = tools::dxbc;

// Builds one input signature entry. The system value stays 0 for inputs fed from vertex buffers;
// the entries here with SV_ names pass a nonzero one, and the tests expect those to get neither an
// attribute bit nor a layout element.
dxbc::SignatureElement Input(const char* semantic, uint32_t index, dxbc::ComponentType type, uint32_t components,
                             uint32_t reg, uint32_t systemValue = 0) {
  dxbc::SignatureElement element;
  element.semantic = semantic;
  element.index = index;
  element.type = type;
  element.components = components;
  element.reg = reg;
  element.systemValue = systemValue;
  return element;
}

constexpr dxbc::ComponentType kFloat = dxbc::ComponentType::Float;
constexpr dxbc::ComponentType kUint = dxbc::ComponentType::Uint;

// Position, a second texture coordinate and the vertex id.
dxbc::ShaderDescription MeshVertexShader() {
  dxbc::ShaderDescription shader;
  shader.stage = dxbc::Stage::Vertex;
  // Registers run 0, 1, 2 without a gap and the system value comes last. An application input
  // placed after a system value in register 0 would get no layouts at all, as a later test shows.
  shader.inputs = {Input("POSITION", 0, kFloat, 4, 0), Input("TEXCOORD", 1, kFloat, 2, 1),
                   Input("SV_VertexID", 0, kUint, 1, 2, 6)};
  return shader;
}

// Describes four constant buffers of which only two should reach the reflection, with the rejected
// pair in the middle, so a filter that merely cuts the list short would be noticed.
dxbc::ShaderDescription MaterialPixelShader() {
  dxbc::ShaderDescription shader;
  shader.stage = dxbc::Stage::Pixel;
  shader.resources = {{"albedo", dxbc::ResourceKind::Texture, 0, 1}, {"albedo_sampler", dxbc::ResourceKind::Sampler, 0, 1}};
  // The fields are name, bind point, size in bytes and then the variables, each given as name,
  // offset and size. Here gamma takes bytes 0 to 3 of a 16-byte buffer at bind point 2.
  dxbc::ConstantBuffer constants{"Constants", 2, 16, {{"gamma", 0, 4}}};
  dxbc::ConstantBuffer unlisted{"Unlisted", 3, 16, {{"hidden", 0, 4}}};
  unlisted.listed = false;
  // A bind point with all bits set marks a buffer that has no slot.
  dxbc::ConstantBuffer unbound{"Unbound", 0xFFFFFFFFu, 16, {{"unused", 0, 4}}};
  // The offsets are deliberately not contiguous: roughness ends at byte 20 while uv_scale starts
  // at 32. Offsets worked out by adding up the sizes would therefore fail the checks.
  dxbc::ConstantBuffer material{"Material", 5, 48, {{"color", 0, 16}, {"roughness", 16, 4}, {"uv_scale", 32, 8}}};
  shader.constantBuffers = {constants, unlisted, unbound, material};
  return shader;
}

// Adds nothing to the base fixture, which supplies the device and the byte baseline; it only
// groups these tests under their own name.
class ShaderDX11Test : public test::DX11DeviceTest {};

TEST_F(ShaderDX11Test, ReflectionListsTheBoundConstantBuffersWithTheirVariables) {
  const std::vector<uint8_t> code = dxbc::WriteContainer(MaterialPixelShader());
  std::unique_ptr<vrx::PixelShader> shader(device_->CreatePixelShader(code.data(), code.size(), "material_ps"));
  ASSERT_NE(shader, nullptr);
  ASSERT_NE(shader->GetReflection(), nullptr);
  const auto& buffers = shader->GetReflection()->GetConstantBuffers();
  // Asserted rather than expected, because the indexing below is only valid when both buffers are
  // present.
  ASSERT_EQ(buffers.GetCount(), 2u);  // the unlisted and unbound buffers are left out

  EXPECT_STREQ(buffers[0].name.CStr(), "Constants");
  EXPECT_EQ(buffers[0].size, 16u);
  EXPECT_EQ(buffers[0].bindPoint, 2u);
  ASSERT_EQ(buffers[0].variables.GetCount(), 1u);
  EXPECT_STREQ(buffers[0].variables[0].name.CStr(), "gamma");
  EXPECT_EQ(buffers[0].variables[0].offset, 0u);
  EXPECT_EQ(buffers[0].variables[0].size, 4u);

  EXPECT_STREQ(buffers[1].name.CStr(), "Material");
  EXPECT_EQ(buffers[1].size, 48u);
  EXPECT_EQ(buffers[1].bindPoint, 5u);
  const char* names[] = {"color", "roughness", "uv_scale"};
  const uint32_t offsets[] = {0, 16, 32};
  const uint32_t sizes[] = {16, 4, 8};
  ASSERT_EQ(buffers[1].variables.GetCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(buffers[1].variables[i].name.CStr(), names[i]);
    EXPECT_EQ(buffers[1].variables[i].offset, offsets[i]);
    EXPECT_EQ(buffers[1].variables[i].size, sizes[i]);
  }
  // Creating a shader adds exactly the length of its container to the device's total. The cast
  // keeps the sum signed, like the counter it is compared with.
  EXPECT_EQ(device_->GetShaderBytes(), baseShaderBytes_ + static_cast<int64_t>(code.size()));
}

// The same container, described as a pixel shader, is handed to four create calls, so what differs
// between the results comes from the call and not from the bytes.
TEST_F(ShaderDX11Test, EveryStageIsMadeWithItsReflectionAndCountsItsBytecode) {
  dxbc::ShaderDescription description = MaterialPixelShader();
  description.constantBuffers.clear();  // no constant buffers: an empty reflection
  const std::vector<uint8_t> code = dxbc::WriteContainer(description);
  const uint64_t size = code.size();
  std::unique_ptr<vrx::ShaderBase> shaders[] = {
      std::unique_ptr<vrx::ShaderBase>(device_->CreatePixelShader(code.data(), size, nullptr)),
      std::unique_ptr<vrx::ShaderBase>(device_->CreateHullShader(code.data(), size, nullptr)),
      std::unique_ptr<vrx::ShaderBase>(device_->CreateDomainShader(code.data(), size, nullptr)),
      std::unique_ptr<vrx::ShaderBase>(device_->CreateComputeShader(code.data(), size, nullptr)),
  };
  // Listed in the order of the array above: pixel, hull, domain, compute. Both arrays must be
  // reordered together.
  const uint32_t hashes[] = {0x17CF6FB3u, 0xA9E3FF9Fu, 0x46D27B53u, 0xC53EA9C9u};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(shaders[i], nullptr) << i;
    EXPECT_EQ(shaders[i]->GetTypeHash(), hashes[i]);
    ASSERT_NE(shaders[i]->GetReflection(), nullptr);
    EXPECT_EQ(shaders[i]->GetReflection()->GetConstantBuffers().GetCount(), 0u);
    EXPECT_EQ(shaders[i]->GetBytecodeSize(), size);
  }
  EXPECT_EQ(d3d::Environment::Get().GetLiveObjectCount(d3d::ObjectKind::Shader), 4 + 6);  // and the built-ins
  EXPECT_EQ(device_->GetShaderBytes(), baseShaderBytes_ + 4 * static_cast<int64_t>(size));

  // Makes the underlying pixel shader creation fail although the bytecode is good, which reaches
  // the error path after parsing.
  d3d::Environment::Get().FailCall(d3d::Call::CreatePixelShader);
  EXPECT_EQ(device_->CreatePixelShader(code.data(), size, nullptr), nullptr);
  // The failed shader must leave nothing in the total. With a 400-byte container the count stays
  // 1600 above the baseline, for the four shaders still alive.
  EXPECT_EQ(device_->GetShaderBytes(), baseShaderBytes_ + 4 * static_cast<int64_t>(size));
}

TEST_F(ShaderDX11Test, BrokenBytecodeIsRefusedWithAMessage) {
  struct Case {
    dxbc::Damage damage;
    bool vertex;  // the input signature is read by vertex shaders only
    const char* message;
  };
  const Case cases[] = {
      {dxbc::Damage::BadMagic, false, "the bytecode is not a valid shader container"},
      {dxbc::Damage::TotalSizeMismatch, false, "the bytecode is not a valid shader container"},
      {dxbc::Damage::Truncated, false, "the bytecode is not a valid shader container"},
      {dxbc::Damage::ChunkOffsetOutside, false, "the bytecode is not a valid shader container"},
      {dxbc::Damage::ChunkSizeOutside, false, "the bytecode is not a valid shader container"},
      {dxbc::Damage::RdefCountTooLarge, false, "the resource definitions point outside their chunk"},
      {dxbc::Damage::RdefOffsetOutside, false, "the resource definitions point outside their chunk"},
      {dxbc::Damage::RdefNameOutside, false, "the resource definitions point outside their chunk"},
      {dxbc::Damage::RdefVariablesOutside, false, "the resource definitions point outside their chunk"},
      {dxbc::Damage::IsgnCountTooLarge, true, "the input signature points outside its chunk"},
      {dxbc::Damage::IsgnNameOutside, true, "the input signature points outside its chunk"},
      {dxbc::Damage::IsgnRegisterTooLarge, true, "the input signature points outside its chunk"},
  };
  for (const Case& c : cases) {
    // Signature damage needs a shader that has inputs, and the material shader declares none, so
    // those cases use the mesh shader.
    dxbc::ShaderDescription description = c.vertex ? MeshVertexShader() : MaterialPixelShader();
    const std::vector<uint8_t> code = dxbc::WriteContainer(description, c.damage);
    // Created anew for each case and before the create call, so the message is captured and one
    // left by an earlier case cannot satisfy the search.
    test::OutputCapture capture;
    // The cast gives both branches a common type; pointers to two sibling classes would not
    // convert to each other in a conditional expression.
    vrx::ShaderBase* shader = c.vertex ? static_cast<vrx::ShaderBase*>(device_->CreateVertexShader(
                                             code.data(), code.size(), false, 0, "broken"))
                                       : device_->CreatePixelShader(code.data(), code.size(), "broken");
    EXPECT_EQ(shader, nullptr) << static_cast<int>(c.damage);
    // Does nothing for the expected null, and frees the shader if one was made after all, since
    // the failed expectation above does not end the loop.
    delete shader;
    EXPECT_NE(capture.StandardOutput().find(std::string("shader \"broken\": ") + c.message), std::string::npos)
        << static_cast<int>(c.damage) << ": " << capture.StandardOutput();
  }
  EXPECT_EQ(device_->CreatePixelShader(nullptr, 0, nullptr), nullptr);
}

TEST_F(ShaderDX11Test, VertexInputsGiveTheAttributeMaskAndOneElementPerApplicationInput) {
  const std::vector<uint8_t> code = dxbc::WriteContainer(MeshVertexShader());
  // False puts all attributes in one interleaved buffer, true gives each attribute its own input
  // slot.
  for (bool separate : {false, true}) {
    std::unique_ptr<vrx::VertexShader> shader(
        device_->CreateVertexShader(code.data(), code.size(), separate, 0, "mesh_vs"));
    ASSERT_NE(shader, nullptr);
    // POSITION contributes 1 and TEXCOORD with index 1 contributes 64, giving 65. The vertex id
    // sets no bit.
    EXPECT_EQ(shader->GetAttributeMask(), 1u | 64u);
    const auto& attributes = shader->GetAttributes();
    ASSERT_EQ(attributes.GetCount(), 2u);
    EXPECT_EQ(attributes[0].kind, 0);
    EXPECT_EQ(attributes[0].semanticIndex, 0u);
    EXPECT_EQ(attributes[1].kind, 4);
    EXPECT_EQ(attributes[1].semanticIndex, 1u);

    auto* dx11 = static_cast<vrx::VertexShaderDX11*>(shader.get());
    const d3d::InputLayout* layout = dx11->GetInputLayout(0);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->GetElementCount(), 2u);
    const d3d::InputElementDesc& position = layout->GetElement(0);
    const d3d::InputElementDesc& texcoord = layout->GetElement(1);
    EXPECT_STREQ(position.semanticName, "POSITION");
    EXPECT_EQ(position.format, d3d::FORMAT_R32G32B32A32_FLOAT);
    EXPECT_STREQ(texcoord.semanticName, "TEXCOORD");
    EXPECT_EQ(texcoord.semanticIndex, 1u);
    EXPECT_EQ(texcoord.format, d3d::FORMAT_R32G32_FLOAT);
    EXPECT_EQ(texcoord.inputSlot, separate ? 1u : 0u);
    // In the interleaved case the element follows the previous one: POSITION takes four floats, so
    // TEXCOORD lands at byte 16. In a slot of its own it starts at 0.
    EXPECT_EQ(texcoord.alignedByteOffset, separate ? 0u : d3d::kAppendAligned);
    EXPECT_EQ(texcoord.inputSlotClass, d3d::INPUT_PER_VERTEX_DATA);
    for (uint32_t variant = 1; variant < vrx::kInputLayoutVariants; ++variant) {
      // Variant 0 exists in both modes, the repacked variants only with separate streams.
      EXPECT_EQ(dx11->GetInputLayout(variant) != nullptr, separate) << variant;
    }
  }
}

TEST_F(ShaderDX11Test, LayoutVariantsRepackColoursNormalsAndTangents) {
  dxbc::ShaderDescription description;
  description.stage = dxbc::Stage::Vertex;
  description.inputs = {Input("COLOR", 0, kFloat, 4, 0), Input("NORMAL", 0, kFloat, 3, 1),
                        Input("TANGENT", 0, kFloat, 4, 2), Input("BLENDINDICES", 0, kUint, 4, 3),
                        Input("SV_InstanceID", 0, kUint, 1, 4, 8)};
  const std::vector<uint8_t> code = dxbc::WriteContainer(description);
  std::unique_ptr<vrx::VertexShader> shader(device_->CreateVertexShader(code.data(), code.size(), true, 0, nullptr));
  ASSERT_NE(shader, nullptr);
  // The bits follow the semantics and not the order of declaration: 8 for COLOR, 2 for NORMAL, 4
  // for TANGENT and 65536 for BLENDINDICES.
  EXPECT_EQ(shader->GetAttributeMask(), 8u | 2u | 4u | 65536u);
  const d3d::Format color = d3d::FORMAT_R32G32B32A32_FLOAT;
  const d3d::Format normal = d3d::FORMAT_R32G32B32_FLOAT;
  const d3d::Format tangent = d3d::FORMAT_R32G32B32A32_FLOAT;
  const d3d::Format indices = d3d::FORMAT_R32G32B32A32_UINT;
  const d3d::Format packed = d3d::FORMAT_R8G8B8A8_SNORM;
  // One row per layout variant, one column per input in declaration order. Variants 1 and 2 change
  // only the colour, 3 packs normal and tangent, and 4 combines 2 and 3. The blend indices keep
  // their format throughout. A new variant needs a row here, as missing rows are filled with
  // zeros.
  const d3d::Format expected[vrx::kInputLayoutVariants][4] = {
      {color, normal, tangent, indices},
      {d3d::FORMAT_B8G8R8A8_UNORM, normal, tangent, indices},
      {d3d::FORMAT_R8G8B8A8_UNORM, normal, tangent, indices},
      {color, packed, packed, indices},
      {d3d::FORMAT_R8G8B8A8_UNORM, packed, packed, indices},
  };
  auto* dx11 = static_cast<vrx::VertexShaderDX11*>(shader.get());
  for (uint32_t variant = 0; variant < vrx::kInputLayoutVariants; ++variant) {
    const d3d::InputLayout* layout = dx11->GetInputLayout(variant);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->GetElementCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(layout->GetElement(i).format, expected[variant][i]) << variant << " " << i;
      EXPECT_EQ(layout->GetElement(i).inputSlot, i);
    }
  }
}

TEST_F(ShaderDX11Test, AVertexShaderWhoseLayoutsCannotBeMadeIsStillMade) {
  struct Case {
    std::vector<dxbc::SignatureElement> inputs;
    uint32_t mask;
    const char* message;  // null: none
  };
  // The mask does not simply follow the layouts: POSITION keeps its bit 1 when only its format is
  // unsupported, while the empty register 0 leaves the mask at 0 even though NORMAL is declared.
  const Case cases[] = {
      // Only system values: nothing to lay out.
      {{Input("SV_VertexID", 0, kUint, 1, 0, 6)}, 0, nullptr},
      // A component type the layouts have no format for.
      {{Input("POSITION", 0, dxbc::ComponentType::Sint, 4, 0)}, 1, nullptr},
      // The application input after the system value leaves register 0 empty.
      {{Input("SV_VertexID", 0, kUint, 1, 0, 6), Input("NORMAL", 0, kFloat, 3, 1)}, 0,
       "leave register 0 empty"},
  };
  for (const Case& c : cases) {
    dxbc::ShaderDescription description;
    description.stage = dxbc::Stage::Vertex;
    description.inputs = c.inputs;
    const std::vector<uint8_t> code = dxbc::WriteContainer(description);
    test::OutputCapture capture;
    // Separate streams are requested because only then are the variants above 0 made for a usable
    // signature, so a null in each of them means something.
    std::unique_ptr<vrx::VertexShader> shader(device_->CreateVertexShader(code.data(), code.size(), true, 0, nullptr));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetAttributeMask(), c.mask);
    for (uint32_t variant = 0; variant < vrx::kInputLayoutVariants; ++variant) {
      EXPECT_EQ(static_cast<vrx::VertexShaderDX11*>(shader.get())->GetInputLayout(variant), nullptr);
    }
    if (c.message != nullptr) {
      EXPECT_NE(capture.StandardOutput().find(c.message), std::string::npos);
    }
  }
}

TEST_F(ShaderDX11Test, ShadersDroppedOffTheRenderThreadWaitInTheReleaseRing) {
  const std::vector<uint8_t> code = dxbc::WriteContainer(MeshVertexShader());
  // Kept as a raw pointer because the release queue takes over the shader; a smart pointer would
  // delete it a second time.
  vrx::VertexShader* shader = device_->CreateVertexShader(code.data(), code.size(), false, 0, nullptr);
  ASSERT_NE(shader, nullptr);
  const int64_t withShader = device_->GetShaderBytes();
  device_->ReleaseResource(shader);
  EXPECT_EQ(device_->GetShaderBytes(), withShader);  // queued: the GPU may still use it
  device_->FlushReleaseQueue();
  EXPECT_EQ(device_->GetShaderBytes(), withShader);  // queued after the last present
  // Presenting is what lets the next flush destroy the shader. The order matters: the flush before
  // it leaves the byte count unchanged, the one after brings it back to the baseline.
  device_->Present(0);
  device_->FlushReleaseQueue();
  EXPECT_EQ(device_->GetShaderBytes(), baseShaderBytes_);
}

}  // namespace

}  // namespace shader_dx11_test

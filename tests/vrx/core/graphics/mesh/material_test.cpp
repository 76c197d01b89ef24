/*
 * Writes material records to memory, reads them into materials, runs Setup and checks the shader
 * variants, states, textures and constant bindings that result, then what material instances write
 * into their constant buffers. Shader requests are seen through the log: a variant with no file
 * leaves a "file not found" line with its name, so tests about names write no shaders at all.
 * Tests that need real shaders must write them before Setup, because the constant layout comes
 * from the shaders it loads. The log is shared within a test, so it is cleared just before the
 * step whose lines are examined.
 */
#include "core/graphics/mesh/material.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/shader_reflection.h"
#include "vrx/core/graphics/mesh_test_fixture.h"

namespace material_test {

namespace {

using namespace mesh_test;

// The defines are joined without a separator, except for the space before a switch's value, and
// the key is taken over that text. The numbers are fixed because shader file names carry them: a
// change to the hash or to the way the text is joined would make Setup look for other files.
TEST(ShaderVariantKey, ExamplesEndInTheirHexValues) {
  const struct {
    const char* defines;
    uint32_t key;
  } cases[] = {
      {"COMPILE_VS", 0x92340bc5u},
      {"COMPILE_VSBUILD_SKIN", 0xb0fcde51u},
      {"COMPILE_PS", 0xc46eac43u},
      {"COMPILE_PSUSE_FOG 1", 0x2bc04a73u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vrx::ComputeShaderVariantKey(vrx::ShaderDefines(c.defines)), c.key) << c.defines;
  }
}

// Adds two ways to look at results on top of the mesh fixture: the shader names found in the log
// and the raw bytes of a constant buffer.
class MaterialTest : public MeshFixture {
 protected:
  // The shader variants a material asked the cache for, in order (none of them exists).
  std::vector<std::string> RequestedShaders() const {
    // Sees only variants whose file is missing; one that a test has written to disk doesn't
    // appear. The list goes back to the last time the log was cleared.
    std::vector<std::string> names;
    for (const std::string& path : LoggedLines("file not found: asset/dx11/shader/")) {
      // "fog#92340bc5.fxo" becomes "fog#92340bc5", the form in which expected names are written.
      names.push_back(path.substr(0, path.size() - 4));  // without ".fxo"
    }
    return names;
  }

  // The constant buffer's bytes as the stand-in holds them.
  static std::vector<uint8_t> Contents(vrx::ConstantBuffer* buffer) {
    // The cast is unchecked, so the buffer must come from a device that makes ConstantBufferDX11
    // objects.
    d3d::Buffer* native = static_cast<vrx::ConstantBufferDX11*>(buffer)->GetBuffer();
    const uint8_t* data = native->GetSubresourceData(0);
    // A copy at the buffer's full width, so a later update doesn't alter a result already taken,
    // and comparing it also compares the size.
    return std::vector<uint8_t>(data, data + native->GetByteWidth());
  }
};

TEST_F(MaterialTest, SetupAsksForTheVariantsOfEachFlagCombination) {
  const uint32_t kShadow = vrx::MaterialRenderState::kCastsShadows;
  const uint32_t kTessellation = vrx::MaterialRenderState::kTessellation;
  struct Case {
    const char* label;
    uint32_t flags2;
    uint32_t renderFlags;
    // A value of -1 adds the bare name, while any other value, 0 included, follows the name after
    // a space.
    std::vector<mdl::SwitchRecord> switches;
    std::vector<std::string> defines;  // in the order they are asked for
  };
  // The requests run stage by stage: vertex, then hull and domain when tessellated, then pixel,
  // and within a stage opaque, transparent, shadow. Only the vertex stage doubles for skinning,
  // unskinned first, so the third case has 6 + 3 + 3 + 3 = 15 names. When both skin flags are set,
  // both versions are asked for.
  const Case cases[] = {
      {"unskinned", 0, 0, {}, {"COMPILE_VS", "COMPILE_VSBUILD_TRANSPARENT", "COMPILE_PS", "COMPILE_PSBUILD_TRANSPARENT"}},
      {"skinned only, shadows",
       vrx::Material::kFlagSkinned,
       kShadow,
       {},
       {"COMPILE_VSBUILD_SKIN", "COMPILE_VSBUILD_SKINBUILD_TRANSPARENT", "COMPILE_VSBUILD_SHADOWBUILD_SKIN",
        "COMPILE_PS", "COMPILE_PSBUILD_TRANSPARENT", "COMPILE_PSBUILD_SHADOW"}},
      {"both skins, shadows, tessellation",
       vrx::Material::kFlagBothSkins | vrx::Material::kFlagSkinned,
       kShadow | kTessellation,
       {},
       {"COMPILE_VSBUILD_TESSELLATION", "COMPILE_VSBUILD_TESSELLATIONBUILD_SKIN",
        "COMPILE_VSBUILD_TESSELLATIONBUILD_TRANSPARENT", "COMPILE_VSBUILD_TESSELLATIONBUILD_SKINBUILD_TRANSPARENT",
        "COMPILE_VSBUILD_SHADOWBUILD_TESSELLATION", "COMPILE_VSBUILD_SHADOWBUILD_TESSELLATIONBUILD_SKIN",
        "COMPILE_HSBUILD_TESSELLATION", "COMPILE_HSBUILD_TESSELLATIONBUILD_TRANSPARENT",
        "COMPILE_HSBUILD_SHADOWBUILD_TESSELLATION", "COMPILE_DSBUILD_TESSELLATION",
        "COMPILE_DSBUILD_TESSELLATIONBUILD_TRANSPARENT", "COMPILE_DSBUILD_SHADOWBUILD_TESSELLATION",
        "COMPILE_PSBUILD_TESSELLATION", "COMPILE_PSBUILD_TESSELLATIONBUILD_TRANSPARENT",
        "COMPILE_PSBUILD_SHADOWBUILD_TESSELLATION"}},
      {"switches in list order, values after one space",
       0,
       0,
       {{"AB", -1}, {"CD", 0}, {"USE_FOG", 1}},
       {"COMPILE_VSABCD 0USE_FOG 1", "COMPILE_VSBUILD_TRANSPARENTABCD 0USE_FOG 1", "COMPILE_PSABCD 0USE_FOG 1",
        "COMPILE_PSBUILD_TRANSPARENTABCD 0USE_FOG 1"}},
      {"shaders supplied by a derived material", vrx::Material::kFlagNoShaders, kShadow | kTessellation, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mdl::MaterialRecord record;
    record.shader = "shd";
    record.technique = "tech";
    record.flags2 = c.flags2;
    record.renderFlags = c.renderFlags;
    record.switches = c.switches;
    vrx::Material* material = ReadMaterial(record);
    // Drops whatever reading the record logged, so only Setup's requests are compared.
    capture_.Clear();
    material->Setup(0);
    std::vector<std::string> expected;
    // Turns the readable defines into the hashed name under which the file is looked for; the
    // order of the list counts in the comparison.
    for (const std::string& defines : c.defines) expected.push_back(VariantName("shd", defines));
    EXPECT_EQ(RequestedShaders(), expected);
    // Without the opaque vertex shader the parameters cannot be placed.
    EXPECT_EQ(Logged().find("vertex shader is null (tech)") != std::string::npos,
              (c.flags2 & vrx::Material::kFlagNoShaders) == 0);
  }
}

TEST_F(MaterialTest, VariantNamesCarryTheKeyAsEightHexDigits) {
  mdl::MaterialRecord record;
  record.shader = "fog";
  record.flags2 = vrx::Material::kFlagBothSkins;
  ReadMaterial(record)->Setup(0);
  std::vector<std::string> names = RequestedShaders();
  // Four vertex variants, opaque and transparent in both skins, come before the two pixel
  // variants, so index 4 is the opaque pixel shader.
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0], "fog#92340bc5");  // COMPILE_VS
  EXPECT_EQ(names[1], "fog#b0fcde51");  // COMPILE_VSBUILD_SKIN
  EXPECT_EQ(names[4], "fog#c46eac43");  // COMPILE_PS

  record.switches = {{"USE_FOG", 1}};
  // Needed because the six names of the first Setup are still in the log and would make twelve.
  capture_.Clear();
  ReadMaterial(record)->Setup(0);
  names = RequestedShaders();
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[4], "fog#2bc04a73");  // COMPILE_PSUSE_FOG 1
}

// A variant whose defines are too long is dropped as a whole and never asked for. The five names
// alone take 5 * 250 = 1250 characters; text cut at the limit would give the key of some other
// combination.
TEST_F(MaterialTest, DefinesThatDoNotFitLeaveTheVariantOut) {
  mdl::MaterialRecord record;
  record.shader = "shd";
  // Five switches of 250 characters do not fit in 1023 bytes.
  for (char c = 'a'; c < 'f'; ++c) record.switches.push_back({std::string(250, c), -1});
  vrx::Material* material = ReadMaterial(record);
  capture_.Clear();
  material->Setup(0);
  EXPECT_TRUE(RequestedShaders().empty());
  EXPECT_NE(Logged().find("shader variant left out"), std::string::npos);
  // A dropped variant leaves a null shader, just like one whose file is missing, so users of a
  // material must expect null here.
  EXPECT_EQ(material->GetVertexShader(vrx::Material::kSetUnskinned, vrx::Material::kEntryOpaque), nullptr);
  EXPECT_EQ(material->GetPixelShader(vrx::Material::kEntryOpaque), nullptr);
}

TEST_F(MaterialTest, VertexShadersAreAskedForWithTheirOptions) {
  // Unskinned: separate streams, and the second option for tessellation; skinned: separate
  // streams only.
  const struct {
    uint32_t renderFlags;
    std::string unskinned, skinned;
    uint32_t unskinnedFlag;
  } cases[] = {
      {0, "COMPILE_VS", "COMPILE_VSBUILD_SKIN", 0},
      {vrx::MaterialRenderState::kTessellation, "COMPILE_VSBUILD_TESSELLATION",
       "COMPILE_VSBUILD_TESSELLATIONBUILD_SKIN", 1},
  };
  for (const auto& c : cases) {
    // Only the two opaque vertex variants get a file. The transparent ones aren't found and never
    // reach the device, which is why exactly two creations are expected below.
    WriteVariant("opt", c.unskinned, VertexShaderWith({{"POSITION", 0}}));
    WriteVariant("opt", c.skinned, VertexShaderWith({{"POSITION", 0}}));
    mdl::MaterialRecord record;
    record.shader = "opt";
    record.flags2 = vrx::Material::kFlagBothSkins;
    record.renderFlags = c.renderFlags;
    vrx::Material* material = ReadMaterial(record);
    // The device's list runs on across the cases; without this the second case would find four
    // entries.
    device_->vertexShaders.clear();
    material->Setup(0);
    ASSERT_EQ(device_->vertexShaders.size(), 2u);
    EXPECT_EQ(device_->vertexShaders[0].name, VariantName("opt", c.unskinned));
    EXPECT_TRUE(device_->vertexShaders[0].separateStreams);
    EXPECT_EQ(device_->vertexShaders[0].flag, c.unskinnedFlag);
    EXPECT_EQ(device_->vertexShaders[1].name, VariantName("opt", c.skinned));
    EXPECT_TRUE(device_->vertexShaders[1].separateStreams);
    // The skinned shader gets 0 in both cases, even where tessellation sets the unskinned one to
    // 1.
    EXPECT_EQ(device_->vertexShaders[1].flag, 0u);
    EXPECT_NE(material->GetVertexShader(vrx::Material::kSetSkinned, vrx::Material::kEntryOpaque), nullptr);
  }
}

TEST_F(MaterialTest, RenderStatesMapToTheirDescriptorsAndShareHandles) {
  // Blend modes: target 0 blends with these colour factors and alpha SRC_ALPHA / INV_SRC_ALPHA;
  // the other targets stay off; independent blending is on.
  const struct {
    uint32_t mode;
    bool blends;
    // Modes 0 and 6 don't blend but still carry the factors 1 and 0, so those are set for every
    // mode further down.
    int32_t source, destination, operation;
  } blends[] = {
      {0, false, 1, 0, 0}, {1, true, 4, 5, 0}, {2, true, 4, 1, 0}, {3, true, 0, 2, 0},
      {4, true, 4, 1, 2},  {5, true, 9, 1, 0}, {6, false, 1, 0, 0},
  };
  for (const auto& b : blends) {
    vrx::BlendDesc expected;
    expected.independentBlend = 1;
    // The alpha fields change only for blending modes. Otherwise they must keep their defaults,
    // since an expected descriptor that differs in any field would get another handle.
    if (b.blends) {
      expected.targets[0].blendEnable = 1;
      expected.targets[0].srcBlendAlpha = 4;
      expected.targets[0].destBlendAlpha = 5;
      expected.targets[0].blendOpAlpha = 0;
    }
    expected.targets[0].srcBlend = b.source;
    expected.targets[0].destBlend = b.destination;
    expected.targets[0].blendOp = b.operation;
    vrx::MaterialRenderState state;
    state.blendMode = b.mode;
    const uint32_t handle = vrx::Material::CreateBlendState(state);
    EXPECT_NE(handle, vrx::kInvalidStateHandle);
    // Works because the device gives equal descriptors the same handle: asking again with the
    // expected one returns the material's handle only if the two match. The material goes first,
    // so the expected descriptor can't have been stored before it in this pass.
    EXPECT_EQ(handle, device_->CreateBlendState(expected)) << "blend mode " << b.mode;
  }
  vrx::MaterialRenderState opaque, unknown;
  unknown.blendMode = 6;
  // A mode without an entry of its own falls back to the opaque state rather than to an invalid
  // handle.
  EXPECT_EQ(vrx::Material::CreateBlendState(unknown), vrx::Material::CreateBlendState(opaque));

  for (uint32_t cull = 0; cull < 3; ++cull) {
    vrx::MaterialRenderState state;
    state.cullMode = cull;
    vrx::RasterizerDesc expected;
    expected.fillMode = 1;
    expected.cullMode = static_cast<int32_t>(cull);
    EXPECT_EQ(vrx::Material::CreateRasterizerState(state), device_->CreateRasterizerState(expected));
  }
  // Goes through all eight combinations of the low three bits. Bit 2 turns the depth test on and
  // bit 4 depth writes, each on its own: flags 4 gives writes without the test. Bit 1 and the
  // shadow flag, set throughout, must have no influence.
  for (uint32_t flags = 0; flags < 8; ++flags) {
    vrx::MaterialRenderState state;
    state.renderFlags = flags | vrx::MaterialRenderState::kCastsShadows;
    vrx::DepthStencilDesc expected;
    expected.depthEnable = (flags & 2) != 0 ? 1 : 0;
    expected.depthWrite = (flags & 4) != 0 ? 1 : 0;
    expected.depthFunc = 6;
    EXPECT_EQ(vrx::Material::CreateDepthStencilState(state), device_->CreateDepthStencilState(expected));
  }

  // Read makes the three states of its block.
  mdl::MaterialRecord record;
  record.blendMode = 4;
  record.cullMode = 1;
  record.renderFlags = 6;
  vrx::Material* material = ReadMaterial(record);
  // The same three values as in the record, in the order blend mode, cull mode, render flags.
  vrx::MaterialRenderState state{4, 1, 6};
  EXPECT_EQ(material->GetBlendState(), vrx::Material::CreateBlendState(state));
  EXPECT_EQ(material->GetRasterizerState(), vrx::Material::CreateRasterizerState(state));
  EXPECT_EQ(material->GetDepthStencilState(), vrx::Material::CreateDepthStencilState(state));
}

TEST_F(MaterialTest, ReadTakesEveryFieldOfBothTextureLayouts) {
  mdl::MaterialRecord record;
  record.name = "body";
  record.shader = "chara";
  // Longer than the name can be: 31 characters are kept, and the hash is taken over the shortened
  // name, so a lookup must hash the shortened form too.
  record.technique = std::string(40, 't');
  record.textures = {{"tex_a", 3, 7, 1, 2, 9}, {"tex_b", 0, -1, 2, 0, 0}};
  // The types set how many values follow: one float for type 4, four for type 7 and none for type
  // 9. The empty one sits in the middle so that a wrong size would garble "tint" after it.
  record.params = {{"gamma", 4, {2.5f}}, {"none", 9, {}}, {"tint", 7, {1, 2, 3, 4}}};
  record.switches = {{"USE_FOG", 1}, {"", -1}};
  record.texcoordSets = {0, 3};
  record.colorSets = {1};
  record.renderFlags = 0x21;
  record.sortBias = 1.5f;
  record.flags2 = 0x14;
  // The first layout has no room for two of a texture's fields, so they come out as -1 and 0; the
  // rest must read alike in both.
  for (uint32_t version : {1u, 2u}) {
    SCOPED_TRACE(version);
    vrx::Material* material = ReadMaterial(record, version);
    EXPECT_STREQ(material->GetName(), "body");
    EXPECT_STREQ(material->GetShaderName(), "chara");
    EXPECT_EQ(std::string(material->GetTechniqueName()), std::string(31, 't'));
    EXPECT_EQ(material->GetTechniqueHash(), vrx::NameHash(std::string(31, 't').c_str()));
    const auto& textures = material->GetTextures();
    ASSERT_EQ(textures.GetCount(), 2u);
    EXPECT_STREQ(textures[0].fileName.CStr(), "tex_a");
    EXPECT_EQ(textures[0].slot, 3u);
    EXPECT_EQ(textures[0].valueA, version >= 2 ? 7 : -1);
    EXPECT_EQ(textures[0].addressU, 1u);
    EXPECT_EQ(textures[0].addressV, 2u);
    EXPECT_EQ(textures[0].valueB, version >= 2 ? 9u : 0u);
    // The record lists no filter; reading sets it to 1 in both layouts, and the sampler state is
    // made with that value.
    EXPECT_EQ(textures[0].filter, 1u);
    vrx::SamplerDesc sampler;
    sampler.filter = 1;
    sampler.addressU = 1;
    sampler.addressV = 2;
    EXPECT_EQ(textures[0].samplerState, device_->CreateSamplerState(sampler));
    // A type-9 parameter carries no value: the next record follows its type.
    const auto& params = material->GetParams();
    ASSERT_EQ(params.GetCount(), 3u);
    float gamma = 0;
    // Parameter values are raw bytes, so they are copied out instead of being read through a float
    // pointer.
    std::memcpy(&gamma, params[0].value, 4);
    EXPECT_EQ(gamma, 2.5f);
    EXPECT_EQ(params[1].type, 9);
    EXPECT_STREQ(params[2].name.CStr(), "tint");
    float tint[4];
    std::memcpy(tint, params[2].value, 16);
    // The last of the four floats, which shows that all 16 bytes were read.
    EXPECT_EQ(tint[3], 4.0f);
    const auto& switches = material->GetSwitches();
    ASSERT_EQ(switches.GetCount(), 2u);
    EXPECT_EQ(switches[0].nameHash, vrx::NameHash("USE_FOG"));
    EXPECT_EQ(switches[0].value, 1);
    EXPECT_EQ(switches[1].nameHash, 0xFFFFFFFFu);
    ASSERT_EQ(material->GetTexcoordSetTable().GetCount(), 2u);
    EXPECT_EQ(material->GetTexcoordSetTable()[1], 3);
    ASSERT_EQ(material->GetColorSetTable().GetCount(), 1u);
    EXPECT_EQ(material->GetRenderState().renderFlags, 0x21u);
    EXPECT_EQ(material->GetSortBias(), 1.5f);
    EXPECT_EQ(material->GetFlags2(), 0x14u);
  }
}

TEST_F(MaterialTest, BrokenRecordsFailTheRead) {
  mdl::MaterialRecord record;
  record.name = "broken";
  // One entry in every list, so each kind of damage has something to act on.
  record.textures = {{"t", 0}};
  record.params = {{"p", 4, {1}}};
  record.switches = {{"s", 1}};
  record.texcoordSets = {0};
  record.colorSets = {0};
  const struct {
    mdl::Damage damage;
    const char* message;
  } cases[] = {
      {mdl::Damage::TextureCountOutside, "invalid mdl: image_count=1048576"},
      {mdl::Damage::ParamCountOutside, "invalid mdl: param_count=1048576"},
      {mdl::Damage::SwitchCountOutside, "invalid mdl: switch_count=1048576"},
      {mdl::Damage::TexcoordCountOutside, "invalid mdl: uv_count=1048576"},
      {mdl::Damage::ColorCountOutside, "invalid mdl: color_count=1048576"},
      {mdl::Damage::NameOutside, "invalid mdl: data ends early"},
      {mdl::Damage::Truncated, "invalid mdl: data ends early"},
  };
  // Both layouts must fail alike: the damage is applied to each, and the message has to name the
  // field that was wrong.
  for (uint32_t version : {1u, 2u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(mdl::DamageName(c.damage));
      std::vector<uint8_t> bytes = mdl::WriteMaterial(record, version, c.damage);
      vrx::MemoryStream stream(bytes.data(), bytes.size());
      stream.Open(nullptr, vrx::kStreamModeReadBinary);
      // A fresh material for every case, so nothing a failed read left behind reaches the next
      // one.
      vrx::Material material;
      capture_.Clear();
      // Read reports failure as 1 and success as 0.
      EXPECT_EQ(material.Read(stream, version), 1);
      EXPECT_NE(Logged().find(c.message), std::string::npos) << Logged();
    }
  }
  // A count above 10000 that fits is logged and used.
  mdl::MaterialRecord many;
  // One above the limit, but with the data really there. The limit alone only logs; the huge
  // counts above fail because the data can't hold that many entries.
  many.texcoordSets.assign(10001, 0);
  capture_.Clear();
  EXPECT_EQ(ReadMaterial(many)->GetTexcoordSetTable().GetCount(), 10001u);
  EXPECT_NE(Logged().find("invalid mdl: uv_count=10001"), std::string::npos);
}

TEST_F(MaterialTest, SetupLoadsTexturesAndBindsParametersToTheMaterialConstants) {
  dxbc::ShaderDescription vertex = VertexShaderWith({{"POSITION", 0}});
  // The offsets leave a gap after "gamma", which ends at 20 while "extra" starts at 32, as
  // constant buffer values are laid out in 16-byte rows.
  vertex.constantBuffers.push_back(MaterialConstants(48, {{"tint", 0, 16}, {"gamma", 16, 4}, {"extra", 32, 16}}));
  WriteVariant("lit", "COMPILE_VS", vertex);
  WriteVariant("lit", "COMPILE_PS", ShaderOf(dxbc::Stage::Pixel));
  WriteTexture("albedo");

  mdl::MaterialRecord record;
  record.shader = "lit";
  // Only "albedo" has a file. The other entry must stay in the list, null and not ready, without
  // stopping the rest of Setup.
  record.textures = {{"albedo", 0}, {"missing", 1}};
  // Listed in the opposite order to the shader's variables, so a binding that merely repeated its
  // own position would be caught.
  record.params = {{"gamma", 4, {2.2f}}, {"tint", 7, {1, 1, 1, 1}}};
  vrx::Material* material = ReadMaterial(record);
  material->Setup(0);
  EXPECT_NE(material->GetTextures()[0].texture, nullptr);
  EXPECT_TRUE(material->GetTextures()[0].ready);
  EXPECT_EQ(material->GetTextures()[1].texture, nullptr);
  EXPECT_FALSE(material->GetTextures()[1].ready);

  ASSERT_NE(material->GetConstantBufferLayout(), nullptr);
  EXPECT_EQ(material->GetConstantBufferLayout()->size, 48u);
  const auto& bindings = material->GetConstantBindings();
  // One binding per shader variable, in the shader's order, each holding the index of the
  // parameter with the same name or -1.
  ASSERT_EQ(bindings.GetCount(), 3u);
  EXPECT_EQ(bindings[0].parameter, 1);   // tint
  EXPECT_EQ(bindings[1].parameter, 0);   // gamma
  EXPECT_EQ(bindings[2].parameter, -1);  // no parameter of that name

  // Rebuilt: one zero-valued parameter per variable, typed by its size.
  material->SetupParameters(true);
  const auto& params = material->GetParams();
  // The record's two parameters have been replaced by the shader's three: 16 bytes become type 7
  // and 4 bytes type 4.
  ASSERT_EQ(params.GetCount(), 3u);
  EXPECT_STREQ(params[0].name.CStr(), "tint");
  EXPECT_EQ(params[0].type, 7);
  EXPECT_EQ(params[1].type, 4);
  EXPECT_STREQ(params[2].name.CStr(), "extra");
  EXPECT_EQ(params[2].value[0], 0);
  // The bindings are redone together with the parameters, so "extra", at -1 before, now has a
  // parameter to point to.
  EXPECT_EQ(material->GetConstantBindings()[2].parameter, 2);
}

TEST_F(MaterialTest, ThePixelShaderLendsItsConstantsWhenTheVertexShaderHasNone) {
  dxbc::ShaderDescription pixel = ShaderOf(dxbc::Stage::Pixel);
  pixel.constantBuffers.push_back(MaterialConstants(16, {{"alpha", 0, 4}}));
  // The vertex shader declares no material constants, so the layout has to come from the pixel
  // shader. Only the skinned variant has a file, as the flag below makes Setup ask for no other.
  WriteVariant("px", "COMPILE_VSBUILD_SKIN", VertexShaderWith({{"POSITION", 0}}));
  WriteVariant("px", "COMPILE_PS", pixel);
  mdl::MaterialRecord record;
  record.shader = "px";
  record.flags2 = vrx::Material::kFlagSkinned;  // the parameters follow the skinned shaders
  record.params = {{"alpha", 4, {0.5f}}};
  vrx::Material* material = ReadMaterial(record);
  material->Setup(0);
  ASSERT_NE(material->GetConstantBufferLayout(), nullptr);
  EXPECT_EQ(material->GetConstantBufferLayout()->variables[0].name.CStr(), std::string("alpha"));
  EXPECT_EQ(material->GetConstantBindings()[0].parameter, 0);
}

// Bit 0x1 stands for an opaque material and 0x2 for a blended one. Casting shadows adds 0x4, or
// 0x8 when the second flag is set as well: blend 1 with both flags gives 0x2 | 0x8 = 0xA. The
// second flag without shadows adds nothing.
TEST_F(MaterialTest, InstanceSubPassMaskFollowsBlendAndShadowFlags) {
  const uint32_t kShadow = vrx::MaterialRenderState::kCastsShadows;
  const uint32_t kSecond = vrx::MaterialRenderState::kSecondShadowSubPass;
  const struct {
    uint32_t blend, flags, mask;
  } cases[] = {
      {0, 0, 0x1}, {2, 0, 0x2}, {0, kShadow, 0x5}, {1, kShadow | kSecond, 0xA}, {0, kSecond, 0x1},
  };
  for (const auto& c : cases) {
    mdl::MaterialRecord record;
    record.blendMode = c.blend;
    record.renderFlags = c.flags;
    vrx::MaterialInstance instance(ReadMaterial(record), true);
    EXPECT_EQ(instance.GetSubPassMask(), c.mask) << c.blend << " " << c.flags;
  }
}

TEST_F(MaterialTest, UpdateConstantBufferWritesParametersAtTheirOffsets) {
  // An oversized variable (80 bytes) takes the 64 value bytes; one that runs past the buffer
  // is cut at its end.
  dxbc::ShaderDescription vertex = VertexShaderWith({{"POSITION", 0}});
  // "big" covers bytes 32 to 111 and "tail" would end at 192, past the 176 bytes of the buffer.
  // "unbound" and "late" have no parameter and must come out as zeros.
  vertex.constantBuffers.push_back(MaterialConstants(
      176, {{"gamma", 0, 4}, {"unbound", 4, 4}, {"tint", 16, 16}, {"big", 32, 80}, {"late", 120, 4}, {"tail", 160, 32}}));
  WriteVariant("cb", "COMPILE_VS", vertex);
  WriteVariant("cb", "COMPILE_PS", ShaderOf(dxbc::Stage::Pixel));
  mdl::MaterialRecord record;
  record.shader = "cb";
  std::vector<float> sixteen(16);
  // Values from 1 to 16, none zero and no two alike, so a shifted or shortened copy shows in the
  // comparison.
  for (int i = 0; i < 16; ++i) sixteen[i] = static_cast<float>(i + 1);
  record.params = {{"gamma", 4, {2.0f}}, {"tint", 7, {1, 2, 3, 4}}, {"big", 8, sixteen}, {"tail", 8, sixteen}};
  vrx::Material* material = ReadMaterial(record);
  material->Setup(0);
  // Variables without a parameter have bindings too, hence six and not four.
  ASSERT_EQ(material->GetConstantBindings().GetCount(), 6u);

  vrx::MaterialInstance instance(material, true);
  ASSERT_TRUE(instance.OwnsConstantBuffer());
  ASSERT_NE(instance.GetConstantBuffer(), nullptr);
  EXPECT_EQ(instance.GetConstantBuffer()->GetSize(), 176u);
  // A new instance starts dirty, so the first update writes the buffer without a call to
  // MarkDirty.
  EXPECT_TRUE(instance.IsDirty());
  // Bytes no parameter fills come out zero, even where the buffer held something.
  std::memset(static_cast<vrx::ConstantBufferDX11*>(instance.GetConstantBuffer())->GetBuffer()->GetSubresourceData(0),
              0xCD, 176);
  instance.UpdateConstantBuffer(renderer_);
  EXPECT_FALSE(instance.IsDirty());

  // Everything no parameter fills is expected as zero, including the gaps between variables and
  // bytes 96 to 111, the part of "big" beyond its 64 value bytes.
  std::vector<uint8_t> expected(176, 0);
  // The offset is in bytes and the count in floats.
  auto put = [&expected](uint32_t offset, const float* values, size_t count) {
    std::memcpy(expected.data() + offset, values, count * 4);
  };
  const float gamma = 2.0f, tint[4] = {1, 2, 3, 4};
  put(0, &gamma, 1);
  put(16, tint, 4);
  put(32, sixteen.data(), 16);   // 64 of the variable's 80 bytes
  put(160, sixteen.data(), 4);   // 16 of 32 bytes fit
  EXPECT_EQ(Contents(instance.GetConstantBuffer()), expected);

  // Rewritten only when dirty again.
  instance.GetParams()[0].value[0] = 0x55;
  instance.UpdateConstantBuffer(renderer_);
  // Changing a value through GetParams doesn't mark the instance dirty, so the update does
  // nothing; whoever edits values directly must call MarkDirty.
  EXPECT_EQ(Contents(instance.GetConstantBuffer()), expected);
  instance.MarkDirty();
  instance.UpdateConstantBuffer(renderer_);
  EXPECT_EQ(Contents(instance.GetConstantBuffer())[0], 0x55);

  // A binding beyond the instance's parameters is zero-filled.
  vrx::Array<vrx::MaterialInstance::ParamEntry>& params = instance.GetParams();
  // Only "gamma" is left, while the binding of "tint" still holds index 1. The update has to check
  // the index against the count before it reads a value.
  params.Resize(1);
  instance.MarkDirty();
  instance.UpdateConstantBuffer(renderer_);
  EXPECT_EQ(Contents(instance.GetConstantBuffer())[16], 0);
}

TEST_F(MaterialTest, SharedConstantsAreNeverRewritten) {
  // sharedConstants_ can't be set from outside the class, so a small subclass opens it to the
  // test.
  class SharedMaterial : public vrx::Material {
   public:
    void Share(vrx::ConstantBuffer* buffer) { sharedConstants_ = buffer; }
  };
  dxbc::ShaderDescription vertex = VertexShaderWith({{"POSITION", 0}});
  vertex.constantBuffers.push_back(MaterialConstants(16, {{"gamma", 0, 4}}));
  WriteVariant("shared", "COMPILE_VS", vertex);
  mdl::MaterialRecord record;
  record.shader = "shared";
  record.params = {{"gamma", 4, {3.0f}}};
  // Read by hand because the material must be of the subclass, while ReadMaterial makes its own
  // object.
  std::vector<uint8_t> bytes = mdl::WriteMaterial(record, 2);
  vrx::MemoryStream stream(bytes.data(), bytes.size());
  stream.Open(nullptr, vrx::kStreamModeReadBinary);
  auto* material = Keep(new SharedMaterial);
  ASSERT_EQ(material->Read(stream, 2), 0);
  material->Setup(0);
  vrx::ConstantBuffer* shared = device_->CreateConstantBuffer(16, 1, nullptr);
  // Set before the instances are made, as each picks its buffer in its constructor.
  material->Share(shared);

  // With false the instance borrows the material's buffer and keeps no parameters of its own, so
  // it has nothing to write even when marked dirty.
  vrx::MaterialInstance sharing(material, false);
  EXPECT_EQ(sharing.GetConstantBuffer(), shared);
  EXPECT_FALSE(sharing.OwnsConstantBuffer());
  EXPECT_EQ(sharing.GetParams().GetCount(), 0u);
  sharing.MarkDirty();
  sharing.UpdateConstantBuffer(renderer_);
  // Still all zeros: a write of "gamma" at 3.0 would have left nonzero bytes.
  EXPECT_EQ(Contents(shared), std::vector<uint8_t>(16, 0));

  // With true the instance gets its own buffer and a copy of the parameters, although the material
  // has a shared one.
  vrx::MaterialInstance own(material, true);
  EXPECT_NE(own.GetConstantBuffer(), shared);
  EXPECT_TRUE(own.OwnsConstantBuffer());
  EXPECT_EQ(own.GetParams().GetCount(), 1u);
}

TEST_F(MaterialTest, SetSamplerChangesOnlyTheTextureAtThatSlot) {
  mdl::MaterialRecord record;
  record.textures = {{"a", 2}, {"b", 5}};
  vrx::MaterialInstance instance(ReadMaterial(record), true);
  // The first argument is a texture slot, not an index. No texture uses slot 3, so the call
  // reports false.
  EXPECT_FALSE(instance.SetSampler(3, 1, 1, 2, 4));
  const uint32_t before = instance.GetTextures()[0].samplerState;
  // After the slot come the filter, then addressV before addressU, then the anisotropy, as the
  // descriptor below shows: 1 ends up in V and 2 in U. Swapping the middle two would compile
  // without complaint.
  EXPECT_TRUE(instance.SetSampler(5, 2, 1, 2, 3));
  EXPECT_EQ(instance.GetTextures()[0].samplerState, before);
  const vrx::MaterialInstance::TextureEntry& entry = instance.GetTextures()[1];
  // Names the entry in the material's texture list, so it is 1 here although the slot is 5.
  EXPECT_EQ(entry.materialTexture, 1u);
  EXPECT_EQ(entry.filter, 2u);
  EXPECT_EQ(entry.anisotropy, 3u);
  vrx::SamplerDesc sampler;
  sampler.filter = 2;
  sampler.addressU = 2;
  sampler.addressV = 1;
  sampler.anisotropy = 3;
  // The handle must be the one the device gives for the full descriptor, so a setting stored in
  // the entry but left out of the sampler would fail here.
  EXPECT_EQ(entry.samplerState, device_->CreateSamplerState(sampler));
}

}  // namespace

}  // namespace material_test

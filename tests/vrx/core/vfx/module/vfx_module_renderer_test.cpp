// The renderer module base: its construction and loaded defaults, the legacy "uv" key, at most
// three texture slots and their packed option bits, the per-particle material of a frame, saving
// every key, and (over the stand-in device) the shared material instance with the checker for a
// texture that does not load and the one message of an unknown shader.
#include "core/vfx/module/vfx_module_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/file/json/json_impl_binary.h"
#include "core/vfx/vfx_emitter.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_particle.h"
#include "core/text/vrx_hash.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "vfx_module_fixture.h"
#include "vrx/core/graphics/mesh_test_fixture.h"

namespace vfx_module_renderer_test {

namespace {

using vrx::vfx::module::Renderer;

// The base as a mesh renderer draws it.
class Stub : public Renderer {
 public:
  const char* GetTypeName() const override { return "MeshRenderer"; }
  // Hashes the same string that GetTypeName returns, so the two must change together.
  uint32_t GetTypeHash() const override { return vrx::ComputeNameHash("MeshRenderer"); }
};

class VfxRendererTest : public vfx_module_test_support::ModuleFixture {
 protected:
  // Stops after Load: no shader or texture is looked up until a test calls ResolveReferences
  // itself.
  std::unique_ptr<Stub> Loaded(const std::string& text) {
    auto renderer = std::make_unique<Stub>();
    EXPECT_TRUE(renderer->Load(Object(text)));
    return renderer;
  }
};

TEST_F(VfxRendererTest, LoadedKeysReadAsZeroWhileANeverLoadedModuleKeepsItsDefaults) {
  const Stub built;
  EXPECT_EQ(built.blendMode, 1);
  EXPECT_EQ(built.cullMode, 2);
  // None of these construction bits survive a load: the flags compared below hold just the two
  // bits whose keys were given.
  EXPECT_EQ(built.flags, 0x20010001u);
  const std::unique_ptr<Stub> loaded = Loaded(R"({"shape_param": {"x": 2}, "is_billboard_y": true, "edge_alpha_u": true})");
  EXPECT_EQ(loaded->blendMode, 0);
  EXPECT_EQ(loaded->cullMode, 0);
  EXPECT_EQ(loaded->flags, Renderer::kFlagBillboardY | Renderer::kFlagEdgeAlphaU);
  EXPECT_EQ(loaded->shapeParam[0], 2.0f);
  EXPECT_EQ(loaded->shapeParam[1], 0.0f);
  EXPECT_EQ(loaded->cameraFadeParam[1], 1.0f);  // absent: unchanged
  // An absent colour curve does not load empty. It gets one key whose fourth value is 1, so a
  // module without the key still draws opaque.
  ASSERT_EQ(loaded->color.Keys.GetCount(), 1u);
  EXPECT_EQ(loaded->color.Keys[0].value[3], 1.0f);
  EXPECT_EQ(loaded->distortion.attr, 13);
}

TEST_F(VfxRendererTest, TheLegacyUvKeyBecomesOneUvInfoKeyThatSaveWritesAsUvInfo) {
  const std::unique_ptr<Stub> loaded =
      Loaded(R"({"texture": [{"filename": "fx/a", "uv": {"x": 2, "y": 3, "z": 0.5, "w": 0.25}, "uv_mode": {"u": 1, "v": 2}}]})");
  ASSERT_EQ(loaded->textures.GetCount(), 1u);
  const vrx::AnimationCurve& uv = loaded->textures[0].uvInfo;
  ASSERT_EQ(uv.Keys.GetCount(), 1u);
  // The halves change places: the old x and y end up in values 2 and 3, the old z and w in values
  // 0 and 1, so (2, 3, 0.5, 0.25) becomes (0.5, 0.25, 2, 3).
  EXPECT_EQ(uv.Keys[0].value[0], 0.5f);
  EXPECT_EQ(uv.Keys[0].value[1], 0.25f);
  EXPECT_EQ(uv.Keys[0].value[2], 2.0f);
  EXPECT_EQ(uv.Keys[0].value[3], 3.0f);
  EXPECT_EQ(loaded->textures[0].uvModeV, 2);
  const std::string saved = SavedCompact(*loaded);
  EXPECT_NE(saved.find("\"uv_info\""), std::string::npos);
  // The closing quote and colon keep this search from matching "uv_info" or "uv_mode".
  EXPECT_EQ(saved.find("\"uv\":"), std::string::npos);
  // Every key comes back.
  EXPECT_EQ(SavedCompact(*Loaded(Saved(*loaded))), saved);
  // Each search starts where the previous key was found, so the loop checks the order of the keys
  // as well as their presence. Moving a key in Save means moving it here.
  size_t at = 0;
  for (const char* key : {"\"type\"", "\"shader_name\"", "\"texture\"", "\"blend_mode\"", "\"cull_mode\"",
                          "\"depth_enable\"", "\"no_cull\"", "\"render_layer\"", "\"camera_dir_bias\"", "\"shape_param\"",
                          "\"edge_alpha_v\"", "\"color\"", "\"distortion\"", "\"rim_alpha\"", "\"camera_fade_param\""}) {
    const size_t found = saved.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << saved;
    at = found;
  }
}

TEST_F(VfxRendererTest, SlotOptionsPackIntoTheirBitsAndAFourthSlotIsDropped) {
  struct Case {
    uint32_t slot;
    uint32_t option;
    uint32_t bit;
  };
  // The bits are grouped by option, three slots to a group: option 1 << k of slot s lands on bit 3
  // * k + s. Option 4 of slot 1 has k = 2, giving bit 7, which is 0x80.
  const Case cases[] = {{0, 1, 0x1},  {1, 1, 0x2},   {2, 1, 0x4},   {0, 2, 0x8},   {1, 2, 0x10},  {2, 2, 0x20},
                        {0, 4, 0x40}, {1, 4, 0x80},  {2, 4, 0x100}, {0, 8, 0x200}, {1, 8, 0x400}, {2, 8, 0x800}};
  for (const Case& c : cases) {
    std::string text = R"({"texture": [{}, {}, {}]})";
    const std::unique_ptr<Stub> renderer = Loaded(text);
    // Set in place on a fresh module, so the result holds this one option and nothing from an
    // earlier case.
    renderer->textures[c.slot].flags = c.option;
    EXPECT_EQ(renderer->GetTextureBits(), c.bit) << c.slot << " " << c.option;
  }
  const std::unique_ptr<Stub> pair = Loaded(R"({"texture": [{}, {"flags": 4}, {"flags": 8}]})");
  // Slot 1 with option 4 gives 0x80 and slot 2 with option 8 gives 0x800. The empty slot 0 still
  // counts as a slot, so the others do not move down.
  EXPECT_EQ(pair->GetTextureBits(), 0x880u);
  EXPECT_EQ(Loaded(R"({"edge_alpha_u": true})")->GetTextureBits(), 0x1000u);
  EXPECT_EQ(Loaded(R"({"edge_alpha_v": true})")->GetTextureBits(), 0x2000u);

  // Drops earlier output, so that the message found below must come from the load of four
  // textures.
  capture_.Clear();
  const std::unique_ptr<Stub> four =
      Loaded(R"({"texture": [{"flags": 15}, {"flags": 15}, {"flags": 15}, {"flags": 15}], "edge_alpha_u": true, "edge_alpha_v": true})");
  EXPECT_EQ(four->textures.GetCount(), 3u);
  // Twelve slot bits and the two edge bits fill 14 bits, 0x3FFF. The message counts the 4 textures
  // asked for, not the 3 kept.
  EXPECT_EQ(four->GetTextureBits(), 0x3FFFu);
  EXPECT_NE(capture_.Debugger().find("names 4 textures"), std::string::npos) << capture_.Debugger();
  const std::unique_ptr<Stub> none = Loaded(R"({"texture": [], "shader_name": "vfx_basic"})");
  // Without a texture slot no material is made, even though a shader is named.
  none->ResolveReferences();
  EXPECT_TRUE(none->textures.IsEmpty());
  EXPECT_EQ(none->materialInstance, nullptr);
}

TEST_F(VfxRendererTest, AParticlesMaterialTakesTheInstancesColourAndTheDrawAlpha) {
  // The curves hold a single key each, so the expected values below do not depend on the
  // particle's age.
  const std::unique_ptr<Stub> renderer = Loaded(R"({"texture": [{"uv": {"x": 1, "y": 2, "z": 3, "w": 4}}], "rim_alpha": 0.5,
      "color": {"name": "color", "attr": 15, "Keys": [{"time": 0, "value": [1, 0.5, 0.5, 0.8]}]},
      "specular": {"name": "specular", "attr": 15, "Keys": [{"time": 0, "value": [0.5, 0.5, 0.5, 1]}]}})");
  vrx::vfx::Instance instance;
  instance.manager = &manager_;
  instance.SetColor(vmath::Vector3(1.0f, 1.0f, 0.5f), 0.0f, -1);
  instance.SetSpecular(vmath::Vector3(0.75f, 0.0f, 0.0f), 0.0f, -1);
  instance.SetAlpha(0.5f);
  vrx::vfx::EmitterInstance running;
  running.instance = &instance;
  vrx::vfx::Particle particle;
  particle.emitter = &running;
  particle.life = 1.0f;
  renderer->UpdateParticleMaterial(particle);
  // Curve colour times instance colour: (1, 0.5, 0.5) by (1, 1, 0.5) gives (1, 0.5, 0.25).
  EXPECT_NEAR(particle.color.x, 1.0f, 1e-6f);
  EXPECT_NEAR(particle.color.y, 0.5f, 1e-6f);
  EXPECT_NEAR(particle.color.z, 0.25f, 1e-6f);
  // The curve's 0.8 times the instance's alpha of 0.5. The next check shows that curveAlpha keeps
  // the 0.8 from before that product.
  EXPECT_NEAR(particle.color.w, 0.4f, 1e-6f);
  EXPECT_NEAR(particle.curveAlpha, 0.8f, 1e-6f);
  EXPECT_EQ(particle.specular.x, 1.0f);  // 0.5 + 0.75, capped
  // The instance colour scales the specular curve before the instance's own specular is added: 0.5
  // * 0.5 + 0 = 0.25 in z.
  EXPECT_EQ(particle.specular.z, 0.25f);
  EXPECT_EQ(particle.rimAlpha, 0.5f);
  EXPECT_EQ(particle.distortion[0], 1.0f);
  // The old "z" of 3 is the first value of the converted key, hence x here.
  EXPECT_EQ(particle.uv[0].x, 3.0f);
  EXPECT_EQ(particle.uv[1].z, 1.0f);  // slots it does not have keep their (0, 0, 1, 1)
  // Locals die in reverse order, so the emitter instance goes before the instance it points to;
  // unlinking it first keeps its destruction from reaching back into that instance.
  running.instance = nullptr;
}

// The module over the stand-in device, with two effect shaders loaded.
class VfxRendererMaterialTest : public mesh_test::MeshFixture {
 protected:
  // The shader and texture files are written before the manager is initialised with the table that
  // names the shaders. The manager becomes the shared instance only once Initialize has succeeded.
  void SetUp() override {
    MeshFixture::SetUp();
    // Each table name stands for a pair of containers, the vertex shader with the suffix _v and
    // the pixel shader with _p.
    for (const char* name : {"vfx_a", "vfx_b"}) {
      mesh_test::dxbc::ShaderDescription vertex = mesh_test::VertexShaderWith({{"POSITION", 0}});
      vertex.name = std::string(name) + "_v";
      WriteFile("asset/dx11/shader/" + vertex.name + ".fxo", mesh_test::dxbc::WriteContainer(vertex));
      mesh_test::dxbc::ShaderDescription pixel = mesh_test::ShaderOf(mesh_test::dxbc::Stage::Pixel);
      pixel.name = std::string(name) + "_p";
      WriteFile("asset/dx11/shader/" + pixel.name + ".fxo", mesh_test::dxbc::WriteContainer(pixel));
    }
    // The one texture file written here. Tests that name "fx/none" rely on there being no such
    // file.
    WriteTexture("fx/spark");
    // Static, so the table stays valid after SetUp returns, whoever keeps the pointer. Its order
    // matters too: a test expects "vfx_b" in row 1.
    static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_a", vrx::vfx::kShaderBasic}, {"vfx_b", vrx::vfx::kShaderBasic}};
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 2;
    param.capacities[vrx::vfx::Manager::kCapacityParticles] = 16;
    ASSERT_TRUE(manager_.Initialize(param));
    vrx::vfx::Manager::SetInstance(&manager_);
  }
  void TearDown() override {
    vrx::vfx::Manager::SetInstance(nullptr);
    manager_.Finalize();
    MeshFixture::TearDown();
  }
  // Takes a module through the binary JSON file, Load and ResolveReferences. Every call overwrites
  // module.bin and reloads the one document_, so nodes found by an earlier call must not be used
  // afterwards.
  std::unique_ptr<Stub> Resolved(const std::string& text) {
    std::string error;
    EXPECT_TRUE(tools::WriteJSONBinary("module.bin", "{\"m\": " + text + "}", {}, &error)) << error;
    EXPECT_EQ(document_.Load("module.bin", 0), 0);
    auto renderer = std::make_unique<Stub>();
    EXPECT_TRUE(renderer->Load(document_.Find("m")));
    renderer->ResolveReferences();
    return renderer;
  }

  vrx::vfx::Manager manager_;
  vrx::JSONImplBinary document_;
};

TEST_F(VfxRendererMaterialTest, EqualKeysShareOneInstanceAndAnUnknownShaderIsReportedOnce) {
  const std::string text = R"({"shader_name": "vfx_b", "blend_mode": 2, "texture": [{"filename": "fx/spark"}, {"filename": "fx/none"}]})";
  std::unique_ptr<Stub> first = Resolved(text);
  const std::unique_ptr<Stub> second = Resolved(text);
  ASSERT_NE(first->materialInstance, nullptr);
  EXPECT_EQ(second->materialInstance, first->materialInstance);
  EXPECT_EQ(first->shaderRow, &manager_.GetShaderRow(1));
  EXPECT_NE(first->textures[0].texture, nullptr);
  EXPECT_EQ(first->textures[1].texture, nullptr);  // stands in as the checker, never released twice
  // Two modules with equal keys add up to one cache entry.
  EXPECT_EQ(manager_.GetMaterialCacheCount(), 1u);
  first.reset();
  EXPECT_EQ(manager_.GetMaterialCacheCount(), 1u);  // the other keeps it
  EXPECT_NE(second->materialInstance, nullptr);

  capture_.Clear();
  const std::unique_ptr<Stub> unknown = Resolved(R"({"shader_name": "vfx_gone", "texture": [{}]})");
  EXPECT_EQ(unknown->materialInstance, nullptr);
  // A second try at the unknown shader, made directly. It fails again but must not add a second
  // message to the log read next.
  EXPECT_EQ(unknown->CreateMaterialInstance(nullptr, nullptr), nullptr);
  const std::string logged = capture_.Debugger();
  const std::string message = "VFXで使用されているシェーダーが登録されていません(vfx_gone)";
  ASSERT_NE(logged.find(message), std::string::npos) << logged;
  // Searches again from one character past the first hit, so finding nothing means the message was
  // written exactly once.
  EXPECT_EQ(logged.find(message, logged.find(message) + 1), std::string::npos);
  EXPECT_EQ(Resolved(R"({"texture": [{}]})")->materialInstance, nullptr);  // no shader name: silent
}

TEST_F(VfxRendererMaterialTest, AnEmittersTextureSwapIsReleasedWithTheInstance) {
  const std::string text = R"({"shader_name": "vfx_a", "texture": [{"filename": "fx/spark"}]})";
  vrx::vfx::Emitter face;
  vrx::vfx::Emitter glow;
  // Ownership leaves the unique_ptr here and goes to the emitter that the module is appended to
  // below. Both modules are built from the same text, so they share one material until the swap.
  Stub* drawn = Resolved(text).release();
  Stub* untouched = Resolved(text).release();
  face.AppendModule(drawn);
  glow.AppendModule(untouched);
  face.rendererBase = drawn;  // no registry row here to tell the emitter it is its renderer
  glow.rendererBase = untouched;
  vrx::vfx::Instance instance;
  instance.manager = &manager_;
  vrx::vfx::EmitterInstance named;
  vrx::vfx::EmitterInstance other;
  named.name = "face";
  other.name = "glow";
  named.emitter = &face;
  other.emitter = &glow;
  instance.activeEmitters.PushBack(&named);
  instance.activeEmitters.PushBack(&other);
  // The manager's own white and checker textures serve as two distinct replacements without
  // further files.
  vrx::Texture* first = manager_.GetWhiteTexture();
  vrx::Texture* second = manager_.GetCheckerTexture();
  // The baseline of the cache: a swap may add one entry to it, and stopping must bring it back.
  const uint32_t shared = manager_.GetMaterialCacheCount();

  // An emitter name that is not found changes nothing, so the instance is not marked as owning
  // materials.
  EXPECT_FALSE(manager_.ReplaceEmitterTexture(&instance, "none", first));
  EXPECT_EQ(instance.stateFlags & vrx::vfx::kInstanceOwnMaterials, 0u);
  ASSERT_TRUE(manager_.ReplaceEmitterTexture(&instance, "face", first));
  ASSERT_NE(drawn->overrideMaterialInstance, nullptr);
  // The swap builds a separate material instead of editing the shared one, which the "glow"
  // emitter still draws with.
  EXPECT_NE(drawn->overrideMaterialInstance, drawn->materialInstance);
  EXPECT_EQ(untouched->overrideMaterialInstance, nullptr);
  // A second swap drops the first override before making the next.
  ASSERT_TRUE(manager_.ReplaceEmitterTexture(&instance, "face", second));
  // One extra entry after two swaps. Had the first override been kept, there would be two.
  EXPECT_EQ(manager_.GetMaterialCacheCount(), shared + 1);
  // Stopping the instance must release the override, remove its cache entry and clear the
  // ownership flag, all checked below.
  instance.Stop(0);
  EXPECT_EQ(drawn->overrideMaterialInstance, nullptr);
  EXPECT_EQ(manager_.GetMaterialCacheCount(), shared);
  EXPECT_EQ(instance.stateFlags & vrx::vfx::kInstanceOwnMaterials, 0u);
  EXPECT_NE(drawn->materialInstance, nullptr);  // its own instance stays
  // The list holds addresses of locals that are destroyed before the instance, so it is emptied
  // while they still exist.
  instance.activeEmitters.Clear();
}

}  // namespace

}  // namespace vfx_module_renderer_test

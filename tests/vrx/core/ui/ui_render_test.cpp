// The UI's drawing side over the Direct3D 11 stand-in: the shader table, the material cache, the
// camera slots and their buffer, icons and text presets, the render preparation and the drawing of
// a layer, and sprites: their size, texture transform, instance record, icons and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/file/json/json_impl_text.h"
#include "core/graphics/camera.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "ui_render_fixture.h"

namespace ui_render_test {
namespace {

using vrx::ui::Item;
using vrx::ui::Layout;
using vrx::ui::Sprite;
using UiRenderTest = ui_render_fixture::UiRenderFixture;
namespace d3d = plat::d3d11;

// A layout of one sprite node (the JSON members after "type") under a root that passes nothing on.
std::string SpriteLayout(const std::string& members) {
  return R"({"Layout": {"mode": 0, "width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1,
    "children": [{"type": -850496169, "name": "sprite", )" +
         members + "}]}}";
}

// The element at (column, row) of a matrix stored column by column.
float Element(const vmath::Matrix4& matrix, int column, int row) {
  float values[16];
  std::memcpy(values, &matrix, sizeof values);
  return values[column * 4 + row];
}

Sprite* NewSprite() { return static_cast<Sprite*>(vrx::ui::CreateSprite(nullptr)); }

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void ExpectVector(const vmath::Vector4& actual, float x, float y, float z, float w) {
  EXPECT_FLOAT_EQ(actual.x, x);
  EXPECT_FLOAT_EQ(actual.y, y);
  EXPECT_FLOAT_EQ(actual.z, z);
  EXPECT_FLOAT_EQ(actual.w, w);
}

TEST_F(UiRenderTest, EqualKeysShareOneMaterialThatGoesWithItsLastReference) {
  InitializeWithGameShaders();
  ASSERT_EQ(manager_.GetShaderTable().GetCount(), 6u);
  const uint32_t base = manager_.GetMaterialCount();  // the default material stays
  EXPECT_EQ(base, 1u);
  Sprite* first = NewSprite();
  Sprite* second = NewSprite();
  Sprite* clamped = NewSprite();
  EXPECT_EQ(first->GetMaterial(), second->GetMaterial());  // both on the default key
  for (Sprite* sprite : {first, second, clamped}) {
    sprite->blend = 2;
    sprite->UpdateMaterial();
  }
  clamped->spriteFlags |= vrx::ui::kSpriteFlagClampU;
  clamped->UpdateMaterial();
  EXPECT_EQ(first->GetMaterial(), second->GetMaterial());
  EXPECT_NE(first->GetMaterial(), clamped->GetMaterial());
  EXPECT_EQ(manager_.GetMaterialCount(), base + 2);
  delete first;
  EXPECT_EQ(manager_.GetMaterialCount(), base + 2);
  delete second;
  EXPECT_EQ(manager_.GetMaterialCount(), base + 1);
  delete clamped;
  EXPECT_EQ(manager_.GetMaterialCount(), base);
  // An instance the cache does not hold (released already) is ignored.
  manager_.ReleaseMaterial(reinterpret_cast<vrx::MaterialInstance*>(0x10));
  EXPECT_EQ(manager_.GetMaterialCount(), base);
}

TEST_F(UiRenderTest, IncompletePairsAreSkippedAndAnOverlongNameIsRequestedBare) {
  WriteShaderPair("ui_basic");
  WriteShaderPair("vertex_only", true, false);
  WriteShaderPair("pixel_only", false, true);
  WriteShaderPair("ui_bold");
  const std::string longName(62, 'x');
  WriteShaderPair(longName);
  vrx::ui::ManagerConfig config;
  for (const char* name : {"ui_basic", "vertex_only", "pixel_only", "missing", "ui_bold"}) config.shaderNames.Add(name);
  config.shaderNames.Add(longName.c_str());
  manager_.Initialize(config);
  const auto& table = manager_.GetShaderTable();
  ASSERT_EQ(table.GetCount(), 2u);  // the long name's pair is looked up without its suffixes
  EXPECT_STREQ(table[0].name.CStr(), "ui_basic");
  EXPECT_STREQ(table[1].name.CStr(), "ui_bold");  // moved up to index 1
  EXPECT_EQ(CountOf(Logged(), "StaticString length over!!"), 2u);
  vrx::ui::MaterialKey key;
  key.shader = 2;
  EXPECT_EQ(manager_.AcquireMaterial(key), nullptr);
}

TEST_F(UiRenderTest, WithoutShadersThereIsNoMaterialAndSpritesSubmitNothing) {
  EXPECT_EQ(manager_.Initialize(vrx::ui::ManagerConfig()), nullptr);
  EXPECT_EQ(manager_.AcquireMaterial(vrx::ui::MaterialKey{}), nullptr);
  Layout* layout = Instance(SpriteLayout(R"("flag": 0, "alpha": 1, "width": 10, "height": 10)"), 3);
  ASSERT_NE(layout, nullptr);
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  EXPECT_TRUE(Submitted(0).empty());
}

TEST_F(UiRenderTest, CamerasTakeTheFirstFreeSlotAndTheBufferGrowsWithThem) {
  InitializeWithGameShaders();
  vrx::Camera cameras[9];
  EXPECT_EQ(manager_.RegisterCamera(&cameras[0], 2.0f, 3.0f), 1);
  EXPECT_EQ(manager_.RegisterCamera(&cameras[0], 4.0f, 5.0f), 1);  // only its parameters change
  EXPECT_FLOAT_EQ(manager_.GetCameraSlot(1).parameters[0], 4.0f);
  manager_.UnregisterCamera(&cameras[0]);
  EXPECT_EQ(manager_.GetCameraSlot(1).camera, nullptr);
  EXPECT_EQ(manager_.RegisterCamera(&cameras[1], 1.0f, 1.0f), 1);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(manager_.RegisterCamera(&cameras[i], 1.0f, 1.0f), i);
  manager_.SetDefaultCamera(&cameras[0], 6.0f, 7.0f);
  EXPECT_EQ(manager_.defaultCamera, &cameras[0]);

  vrx::Renderer* renderer = device_->Immediate();
  manager_.PrepareRender(renderer);
  ASSERT_NE(manager_.GetCameraBuffer(), nullptr);
  EXPECT_EQ(manager_.GetCameraBuffer()->GetDesc().size, 8u * 72u);
  cameras[8].fov = 0.5f;
  cameras[8].Update();
  EXPECT_EQ(manager_.RegisterCamera(&cameras[8], 0.25f, 0.5f), 8);
  manager_.PrepareRender(renderer);
  ASSERT_EQ(manager_.GetCameraBuffer()->GetDesc().size, 9u * 72u);
  EXPECT_EQ(manager_.GetCameraBuffer()->GetDesc().stride, 72u);
  std::vector<uint8_t> bytes = Bytes(manager_.GetCameraBuffer());
  const vmath::Matrix4 inverse = vmath::Inverse(cameras[8].projection);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_FLOAT_EQ(FloatAt(bytes, 8 * 18 + row * 4 + column), Element(inverse, column, row)) << row << column;
    }
  }
  EXPECT_FLOAT_EQ(FloatAt(bytes, 8 * 18 + 16), 0.25f);
  EXPECT_FLOAT_EQ(FloatAt(bytes, 8 * 18 + 17), 0.5f);
  EXPECT_FLOAT_EQ(FloatAt(bytes, 16), 6.0f);  // slot 0's parameters

  // A freed slot keeps the rows it held; its parameters are written as they stand.
  const std::vector<uint8_t> before = Bytes(manager_.GetCameraBuffer());
  manager_.UnregisterCamera(&cameras[3]);
  manager_.PrepareRender(renderer);
  bytes = Bytes(manager_.GetCameraBuffer());
  EXPECT_TRUE(std::equal(before.begin() + 3 * 72, before.begin() + 4 * 72, bytes.begin() + 3 * 72));

  // A layout that ends frees the slot of its camera.
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  layout->camera = &cameras[3];
  layout->cameraSlot = manager_.RegisterCamera(&cameras[3], 1.0f, 1.0f);
  EXPECT_EQ(layout->cameraSlot, 3);
  manager_.ReleaseLayout(layout);
  manager_.PrepareRender(renderer);
  EXPECT_EQ(manager_.GetCameraSlot(3).camera, nullptr);
}

TEST_F(UiRenderTest, IconCellsComeFromSlotZeroAndPresetsRefuseIndicesOutsideTheirRange) {
  InitializeWithGameShaders(27);
  const int32_t sizes[] = {0, 3, 11, 19, 27, 35, 43, 51, 59, 67};
  for (int32_t i = 0; i < vrx::ui::kFontSizePresetCount; ++i) EXPECT_EQ(manager_.GetFontSizePreset(i), sizes[i]);

  manager_.SetFontSizePreset(10, 5);
  EXPECT_EQ(manager_.GetFontSizePreset(10), 0);
  EXPECT_EQ(manager_.GetFontSizePreset(-1), 0);
  EXPECT_EQ(CountOf(Logged(), "文字サイズ番号がプリセットの最大数を超えています (10)"), 2u);
  EXPECT_EQ(CountOf(Logged(), "文字サイズ番号がプリセットの最大数を超えています (-1)"), 1u);
  manager_.textColorPresets[0].outlineThickness = 2.0f;
  EXPECT_FLOAT_EQ(manager_.GetTextColorPreset(32).outlineThickness, 2.0f);
  EXPECT_FLOAT_EQ(manager_.GetTextColorPreset(-3).outlineThickness, 2.0f);
  EXPECT_EQ(CountOf(Logged(), "文字色番号がプリセットの最大数を超えています (32)"), 1u);
  EXPECT_EQ(CountOf(Logged(), "文字色番号がプリセットの最大数を超えています (-3)"), 1u);
  EXPECT_EQ(manager_.GetIconSlot(256).texture, nullptr);
  EXPECT_EQ(CountOf(Logged(), "アイコンテクスチャのインデックスが範囲外です(256/256)"), 1u);

  ExpectVector(manager_.GetIconCell(13, 0.0f, 0.0f), 0.0f, 0.0f, 0.0f, 0.0f);  // no texture yet
  WriteTexture("icons", 480, 96);
  WriteTexture("narrow", 40, 40);
  vrx::Texture* icons = cache_->LoadTexture("icons", 0);
  vrx::Texture* narrow = cache_->LoadTexture("narrow", 0);
  ASSERT_NE(icons, nullptr);
  ASSERT_NE(narrow, nullptr);
  const struct {
    vrx::Texture* texture;
    float cell;
    int32_t index;
    float width;
    float height;
    float expected[4];
  } cases[] = {
      {icons, 48.0f, 13, 0.0f, 0.0f, {144.0f, 48.0f, 48.0f, 48.0f}},
      {icons, 48.0f, 9, 20.0f, -1.0f, {432.0f, 0.0f, 20.0f, 48.0f}},
      {icons, 0.0f, 13, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},   // no cell size
      {narrow, 48.0f, 1, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},  // narrower than a cell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    manager_.SetIconSlot(0, c.texture, c.cell);
    ExpectVector(manager_.GetIconCell(c.index, c.width, c.height), c.expected[0], c.expected[1], c.expected[2],
                 c.expected[3]);
  }

  // A sprite shows icon i of a 480-texel row of 48-texel cells at (i mod 10, i div 10).
  manager_.SetIconSlot(0, icons, 48.0f);
  Sprite* sprite = NewSprite();
  for (uint32_t i : {0u, 9u, 10u, 13u}) {
    sprite->SetIcon(i, 0.0f, 0.0f);
    ExpectVector(sprite->textureRect, static_cast<float>(i % 10 * 48), static_cast<float>(i / 10 * 48), 48.0f,
                 48.0f);
  }
  EXPECT_EQ(sprite->texture, icons);
  manager_.SetIconSlot(0, nullptr, 48.0f);
  sprite->SetIcon(3, 0.0f, 0.0f);
  ExpectVector(sprite->textureRect, 0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(sprite->texture, device_->GetWhiteTexture());
  delete sprite;
  cache_->Release(icons);
  cache_->Release(narrow);
}

// Root, a (sharing its depth with the next item), b under a, then c: pre-order depths 0, -1,
// -1, -2. Children are submitted before their parent.
constexpr const char* kThreeSprites = R"({"Layout": {"mode": 0, "width": 1920, "height": 1080},
  "Root": {"name": "root", "flag": 0, "alpha": 1, "children": [
    {"type": -850496169, "name": "a", "flag": 8192, "alpha": 1, "width": 8, "height": 8, "children": [
      {"type": -850496169, "name": "b", "flag": 0, "alpha": 1, "width": 8, "height": 8}]},
    {"type": -850496169, "name": "c", "flag": 0, "alpha": 1, "width": 8, "height": 8}]}})";

TEST_F(UiRenderTest, PreparationSubmitsTheShownLayoutsWithDepthsCountedDownInPreOrder) {
  InitializeWithGameShaders();
  Layout* layout = Instance(kThreeSprites, 5);
  Layout* released = manager_.CreateLayout(5, 2, true);
  ASSERT_NE(layout, nullptr);
  ASSERT_NE(released, nullptr);
  manager_.Update(0.0f);
  manager_.ReleaseLayout(released);  // destroyed before anything is gathered
  vrx::Renderer* renderer = device_->Immediate();
  manager_.PrepareRender(renderer);
  EXPECT_EQ(manager_.layouts.GetCount(), 1u);
  const auto* a = static_cast<Sprite*>(layout->root->Find("a", vrx::ui::kFindWholeTree, false));
  const auto* b = static_cast<Sprite*>(layout->root->Find("b", vrx::ui::kFindWholeTree, false));
  const auto* c = static_cast<Sprite*>(layout->root->Find("c", vrx::ui::kFindWholeTree, false));
  const std::vector<vrx::MeshInstance*> submitted = Submitted(0);
  ASSERT_EQ(submitted.size(), 3u);
  EXPECT_EQ(submitted[0], b->GetMeshInstance());
  EXPECT_EQ(submitted[1], a->GetMeshInstance());
  EXPECT_EQ(submitted[2], c->GetMeshInstance());
  EXPECT_FLOAT_EQ(a->GetMeshInstance()->sortDepth, -1.0f);
  EXPECT_FLOAT_EQ(b->GetMeshInstance()->sortDepth, -1.0f);
  EXPECT_FLOAT_EQ(c->GetMeshInstance()->sortDepth, -2.0f);
  ASSERT_EQ(Batch(0)->GetDrawEntries().GetCount(), 3u);

  // A layout whose alpha is 0, or whose group is hidden, submits nothing.
  manager_.SetGroupAlpha(1, 0.0f, 0.0f);
  manager_.Update(0.0f);
  manager_.PrepareRender(renderer);
  EXPECT_TRUE(Submitted(0).empty());
  manager_.SetGroupAlpha(1, 1.0f, 0.0f);
  manager_.Update(0.0f);
  manager_.hiddenGroupMask = 1;
  manager_.PrepareRender(renderer);
  EXPECT_TRUE(Submitted(0).empty());
  manager_.hiddenGroupMask = 0;
  manager_.PrepareRender(renderer);
  EXPECT_EQ(Submitted(0).size(), 3u);
}

// The index of the first logged call at or after `from` that matches; the log's size when none.
size_t FindCall(const std::deque<d3d::LogEntry>& log, size_t from, d3d::Command command, d3d::ShaderStage stage,
                uint32_t slot, bool bound) {
  for (size_t i = from; i < log.size(); ++i) {
    const d3d::LogEntry& entry = log[i];
    if (entry.command == command && entry.stage == stage && entry.args[0] == slot &&
        (entry.objects[0] != nullptr) == bound) {
      return i;
    }
  }
  return log.size();
}

TEST_F(UiRenderTest, DrawingALayerBindsTheUiResourcesAroundItsBatch) {
  InitializeWithGameShaders();
  ASSERT_NE(Instance(SpriteLayout(R"("flag": 0, "alpha": 1, "width": 10, "height": 10)"), 3), nullptr);
  vrx::Renderer* renderer = device_->Immediate();
  manager_.Update(0.0f);
  manager_.PrepareRender(renderer);
  EXPECT_FLOAT_EQ(FloatAt(Bytes(manager_.GetUIConstantBuffer()), 0), 1.0f);
  manager_.auxiliaryTexture = device_->GetBlackTexture();
  context_->ClearLog();
  manager_.DrawRenderLayer(renderer, 77);  // no such layer
  EXPECT_TRUE(context_->GetLog().empty());
  manager_.DrawRenderLayer(renderer, 0);

  const auto& log = context_->GetLog();
  size_t draw = log.size();
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].command == d3d::Command::DrawIndexedInstanced) {
      draw = i;
      break;
    }
  }
  ASSERT_LT(draw, log.size());
  const struct {
    d3d::Command command;
    d3d::ShaderStage stage;
    uint32_t slot;
  } bindings[] = {
      {d3d::Command::SetConstantBuffers, d3d::ShaderStage::Pixel, 4},
      {d3d::Command::SetShaderResources, d3d::ShaderStage::Vertex, 2},
      {d3d::Command::SetShaderResources, d3d::ShaderStage::Pixel, 1},
  };
  for (const auto& binding : bindings) {
    SCOPED_TRACE(binding.slot);
    EXPECT_LT(FindCall(log, 0, binding.command, binding.stage, binding.slot, true), draw);
    EXPECT_LT(FindCall(log, draw, binding.command, binding.stage, binding.slot, false), log.size());
  }

  device_->GetSettings().hdr = true;
  device_->GetSettings().hdr_ui_brightness = 0.6f;
  manager_.PrepareRender(renderer);
  EXPECT_FLOAT_EQ(FloatAt(Bytes(manager_.GetUIConstantBuffer()), 0), 0.6f);
  device_->GetSettings().hdr = false;
}

TEST_F(UiRenderTest, ALayerWithNothingToDrawOnlyLeavesTheUiSlotsEmpty) {
  InitializeWithGameShaders();
  ASSERT_TRUE(manager_.AddRenderLayer(42, "empty", 4, 0));
  ASSERT_NE(Instance(SpriteLayout(R"("flag": 0, "alpha": 1, "width": 10, "height": 10)"), 3), nullptr);
  vrx::Renderer* renderer = device_->Immediate();
  manager_.Update(0.0f);
  manager_.PrepareRender(renderer);
  // Whatever another pass left in the three slots is unbound, as the full sequence leaves them.
  renderer->SetPSConstantBuffer(vrx::ui::kUIConstantSlot, manager_.GetUIConstantBuffer());
  renderer->SetVSResource(vrx::ui::kCameraBufferSlot, Batch(0)->GetInstanceBuffer());
  renderer->SetPSResource(vrx::ui::kSceneDepthSlot, device_->GetBlackTexture());
  context_->ClearLog();
  manager_.DrawRenderLayer(renderer, 42);
  const d3d::BoundState& state = context_->GetBoundState();
  EXPECT_EQ(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].constantBuffers[vrx::ui::kUIConstantSlot],
            nullptr);
  EXPECT_EQ(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Vertex)].resources[vrx::ui::kCameraBufferSlot],
            nullptr);
  EXPECT_EQ(state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].resources[vrx::ui::kSceneDepthSlot],
            nullptr);
  for (const d3d::LogEntry& entry : context_->GetLog()) {
    EXPECT_EQ(entry.objects[0], nullptr) << "only unbinding: " << static_cast<int>(entry.command);
  }
  EXPECT_EQ(context_->GetLog().size(), 3u);
  // Already empty, the slots take no call at all.
  context_->ClearLog();
  manager_.DrawRenderLayer(renderer, 42);
  EXPECT_TRUE(context_->GetLog().empty());
  // The layer with the sprite still draws it.
  manager_.DrawRenderLayer(renderer, 0);
  EXPECT_EQ(context_->CountCalls(d3d::Command::DrawIndexedInstanced), 1u);
}

TEST_F(UiRenderTest, EveryLayerIsFoundByItsIdAmongMany) {
  InitializeWithGameShaders();
  // More ids than the lookup has slots, so that some share one; the default layer is index 0.
  std::vector<int32_t> ids;
  for (int32_t i = 1; i < 300; ++i) ids.push_back(i * 7 - 600);
  for (int32_t id : ids) {
    ASSERT_TRUE(manager_.AddRenderLayer(id, "layer", 0, 0)) << id;
  }
  EXPECT_EQ(manager_.FindRenderLayerIndex(0), 0);
  for (int32_t id : ids) {
    const int32_t index = manager_.FindRenderLayerIndex(id);
    ASSERT_GE(index, 0) << id;
    EXPECT_EQ(manager_.GetRenderLayers()[static_cast<uint64_t>(index)].id, id);
  }
  for (int32_t id = 5000; id < 5400; ++id) EXPECT_EQ(manager_.FindRenderLayerIndex(id), -1) << id;
  EXPECT_FALSE(manager_.AddRenderLayer(ids[7], "again", 0, 0));
}

TEST_F(UiRenderTest, ASpritesInstanceRecordReachesItsLayersUpload) {
  InitializeWithGameShaders();
  WriteTexture("atlas", 256, 128);
  Layout* layout = Instance(SpriteLayout(R"("flag": 0, "alpha": 0.5, "pos": {"x": 100, "y": 50},
      "color": {"r": 0.25, "g": 0.5, "b": 0.75}, "specular": {"r": 0.1, "g": 0.2, "b": 0.3},
      "dfade_start": 10, "dfade_width": 4, "mono": 0.25, "blend": 5, "sprite_flag": 0,
      "width": 64, "height": 32, "tex": "atlas", "uv": {"x": 8, "y": 16, "z": 64, "w": 32})"),
                            4);
  ASSERT_NE(layout, nullptr);
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  auto* sprite = static_cast<Sprite*>(layout->root->Find("sprite", 1, false));
  ASSERT_NE(sprite, nullptr);
  ASSERT_EQ(Submitted(0).size(), 1u);

  // The quad's corner (-0.5, -0.5) lands on the item's origin (pivot 0), through the layout's view.
  const vmath::Vector4 corner = sprite->drawMatrix * vmath::Vector4(-0.5f, -0.5f, 0.0f, 1.0f);
  const vmath::Vector4 origin = layout->viewProjection * vmath::Vector4(100.0f, 50.0f, 0.0f, 1.0f);
  EXPECT_NEAR(corner.x, origin.x, 1e-5f);
  EXPECT_NEAR(corner.y, origin.y, 1e-5f);

  const std::vector<uint8_t> bytes = Bytes(Batch(0)->GetInstanceBuffer());
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_FLOAT_EQ(FloatAt(bytes, row * 4 + column), Element(sprite->drawMatrix, column, row));
    }
  }
  const float expected[] = {0.25f, 0.5f, 0.75f, 0.5f,                   // colour and alpha
                            8.0f / 256, 16.0f / 128, 64.0f / 256, 0.25f,  // texture transform
                            -1.0f, 10.0f, 0.25f, 0.25f};                // parameters
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_FLOAT_EQ(FloatAt(bytes, 16 + i), expected[i]) << i;
  uint32_t slotValue = 0;
  std::memcpy(&slotValue, bytes.data() + 112, sizeof slotValue);
  EXPECT_EQ(slotValue, 0x100u);  // camera slot 0 with the screen blend
  EXPECT_FLOAT_EQ(FloatAt(bytes, 29), 0.1f);
  EXPECT_FLOAT_EQ(FloatAt(bytes, 31), 0.3f);
}

TEST_F(UiRenderTest, ASpritesFlagsAndTexelScaleShapeItsSizeAndTextureTransform) {
  InitializeWithGameShaders();
  WriteTexture("atlas", 256, 128);
  const struct {
    const char* members;
    float drawnWidth;
    float drawnHeight;
    float transform[4];
  } cases[] = {
      // No "sprite_flag": the size is read, the texture scale only narrows the window.
      {R"("width": 40, "height": 20, "uv_scale_x": 0.5, "uv": {"x": 0, "y": 0, "z": 128, "w": 64})", 40.0f, 20.0f,
       {0.0f, 0.0f, 64.0f / 256, 64.0f / 128}},
      // Bit 0x1 with a scale of (0.5, 1): the left half of the rectangle at half width.
      {R"("sprite_flag": 1, "uv_scale_x": 0.5, "uv": {"x": 0, "y": 0, "z": 128, "w": 64})", 64.0f, 64.0f,
       {0.0f, 0.0f, 64.0f / 256, 64.0f / 128}},
      // A declared width of twice the texture's doubles the horizontal texel scale.
      {R"("width": 40, "height": 20, "tex_w": 512, "uv": {"x": 32, "y": 0, "z": 128, "w": 64})", 40.0f, 20.0f,
       {32.0f / 512, 0.0f, 128.0f / 512, 64.0f / 128}},
      // Mirrored: the offset moves to x + z and the scale turns negative.
      {R"("sprite_flag": 2, "width": 8, "height": 8, "uv": {"x": 0, "y": 0, "z": 128, "w": 64})", 8.0f, 8.0f,
       {128.0f / 256, 0.0f, -128.0f / 256, 64.0f / 128}},
  };
  int32_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    Layout* layout = Instance(SpriteLayout(std::string(R"("flag": 0, "alpha": 1, "tex": "atlas", )") + c.members), id++);
    ASSERT_NE(layout, nullptr);
    manager_.Update(0.0f);
    auto* sprite = static_cast<Sprite*>(layout->root->Find("sprite", 1, false));
    ASSERT_NE(sprite, nullptr);
    const vrx::Vector2 drawn = sprite->GetDrawnSize();
    EXPECT_FLOAT_EQ(drawn.x, c.drawnWidth);
    EXPECT_FLOAT_EQ(drawn.y, c.drawnHeight);
    ExpectVector(sprite->GetMeshInstance()->addColor, c.transform[0], c.transform[1], c.transform[2], c.transform[3]);
    // Pivot 0 keeps the least-x edge on the origin.
    vmath::Vector3 corners[4];
    sprite->GetWorldQuad(&corners[0], &corners[1], &corners[2], &corners[3]);
    EXPECT_FLOAT_EQ(corners[0].x, 0.0f);
    EXPECT_FLOAT_EQ(corners[1].x, c.drawnWidth);
  }
  // Flags default to 0 for a sprite read without the key, to 1 for one built in code.
  const Item* read = manager_.layouts[0]->root->Find("sprite", 1, false);
  EXPECT_EQ(static_cast<const Sprite*>(read)->spriteFlags, 0u);
  Sprite* built = NewSprite();
  EXPECT_EQ(built->spriteFlags, vrx::ui::kSpriteFlagSizeFromRect);
  delete built;
}

TEST_F(UiRenderTest, SpriteTracksSetTheirValuesAtOnce) {
  InitializeWithGameShaders();
  Sprite* sprite = NewSprite();
  sprite->mono.Start(0.5f, 2.0f, vrx::kEasingLinear);
  sprite->OnUpdate(0.5f, nullptr);
  EXPECT_FLOAT_EQ(sprite->mono.current, 0.125f);
  const float one[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  sprite->SetAnimationValue(vrx::ui::kTargetMono, one);
  sprite->OnUpdate(0.5f, nullptr);
  EXPECT_FLOAT_EQ(sprite->mono.current, 1.0f);
  EXPECT_FLOAT_EQ(sprite->GetMeshInstance()->shadingA.w, 1.0f);
  const float scale[4] = {0.5f, 2.0f, 0.0f, 0.0f};
  sprite->SetAnimationValue(vrx::ui::kTargetTextureScale, scale);
  EXPECT_FLOAT_EQ(sprite->textureScale.target.y, 2.0f);
  const float rect[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  sprite->SetAnimationValue(vrx::ui::kTargetTextureRect, rect);
  ExpectVector(sprite->textureRect, 1.0f, 2.0f, 3.0f, 4.0f);
  const float alpha[4] = {0.25f, 0.0f, 0.0f, 0.0f};
  sprite->SetAnimationValue(vrx::ui::kTargetAlpha, alpha);  // the item's own
  EXPECT_FLOAT_EQ(sprite->alpha.current, 0.25f);
  delete sprite;
}

TEST_F(UiRenderTest, ANullTextureShowsTheWhiteOneAndACopyKeepsItsTemplatesTexture) {
  InitializeWithGameShaders();
  Sprite* sprite = NewSprite();
  sprite->SetTexture(nullptr, false);
  EXPECT_NE(Logged().find("UI: SetTexture(nullptr)ではなく、ClearTextureを使ってください"), std::string::npos);
  EXPECT_EQ(sprite->texture, device_->GetWhiteTexture());
  delete sprite;

  WriteTexture("atlas", 256, 128);
  Layout* instance = Instance(SpriteLayout(R"("flag": 0, "alpha": 1, "tex": "atlas", "width": 8, "height": 8)"), 6);
  ASSERT_NE(instance, nullptr);
  auto* shown = static_cast<Sprite*>(instance->root->Find("sprite", 1, false));
  vrx::Texture* atlas = shown->texture;
  ASSERT_NE(atlas, nullptr);
  EXPECT_FALSE(shown->textureOwned);
  Item* copy = manager_.CloneItem(shown, true);
  ASSERT_NE(copy, nullptr);
  // The template goes with its last instance; the copy still holds the texture.
  manager_.ReleaseLayout(instance);
  manager_.DestroyReleasedLayouts();
  manager_.UnregisterLayout(6);
  // Unreferenced textures are dropped from the cache and the device.
  cache_->FlushDelayedRelease(true);
  for (int frame = 0; frame < 4; ++frame) {
    device_->Present(0);
    device_->RunReleasePass();
  }
  Layout* holder = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(holder, nullptr);
  holder->root->AddChild(copy, nullptr);
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  ASSERT_EQ(Submitted(0).size(), 1u);
  EXPECT_EQ(static_cast<Sprite*>(copy)->texture, atlas);
  EXPECT_FLOAT_EQ(static_cast<Sprite*>(copy)->GetMeshInstance()->addColor.z, 96.0f / 256);

  vrx::JSONImplText document;
  ASSERT_EQ(document.BeginObject(nullptr), 0);
  copy->WriteProperties(document);
  ASSERT_EQ(document.EndObject(), 0);
  const vrx::JSON root{&document, reinterpret_cast<uint64_t>(document.GetRoot())};
  const vrx::JSON name = document.Find(root, "tex");
  ASSERT_TRUE(name.IsValid());
  EXPECT_STREQ(document.GetString(name), "");
  EXPECT_EQ(vrx::JSON::GetInt(root, "tex_w", 0), 256);
}


namespace steps {

// A sprite of 10 x 10 in a group under the root; the group and the sprite take the default flags
// and their parent's alpha.
constexpr char kGroupedSprite[] = R"({"Layout": {"mode": 0, "width": 1920, "height": 1080},
  "Root": {"name": "root", "flag": 0, "alpha": 1, "children": [{"type": -1526526060, "name": "group", "flag": 670,
    "alpha": 1, "children": [{"type": -850496169, "name": "sprite", "flag": 670, "alpha": 1, "sprite_flag": 0,
    "width": 10, "height": 10}]}]}})";

// Counts its item's steps.
class StepCounter : public vrx::ui::ItemPlugin {
 public:
  explicit StepCounter(int* steps) : steps_(steps) {}
  void PreUpdate(float, Item*, Layout*) override { ++*steps_; }
  int32_t GetType() const override { return 77; }

 private:
  int* steps_;
};

}  // namespace steps

TEST_F(UiRenderTest, AnUnchangedSpriteKeepsItsLastStepAndEveryChangeIsDrawnTheNextFrame) {
  InitializeWithGameShaders();
  Layout* layout = Instance(steps::kGroupedSprite, 6);
  ASSERT_NE(layout, nullptr);
  Item* group = layout->root->Find("group", 1, false);
  auto* sprite = static_cast<Sprite*>(layout->root->Find("sprite", vrx::ui::kFindWholeTree, false));
  ASSERT_NE(group, nullptr);
  ASSERT_NE(sprite, nullptr);
  vrx::Renderer* renderer = device_->Immediate();
  // One frame: the manager's step, then the drawing side; the sprite's uploaded record.
  auto frame = [&](float dt) {
    manager_.Update(dt);
    manager_.PrepareRender(renderer);
    const std::vector<uint8_t> bytes = Bytes(Batch(0)->GetInstanceBuffer());
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + 128);
  };
  // What a step of the whole tree gives, dt 0 so that no tween moves on.
  auto fullStep = [&] {
    layout->root->Update(0.0f, layout);
    manager_.PrepareRender(renderer);
    const std::vector<uint8_t> bytes = Bytes(Batch(0)->GetInstanceBuffer());
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + 128);
  };
  // A value no step computes, written where the sprite's step writes its colour.
  const vmath::Vector4 stale(9.0f, 9.0f, 9.0f, 9.0f);

  // The depths the first frame's drawing side gives are taken in by one more step.
  frame(1.0f / 60.0f);
  frame(1.0f / 60.0f);
  sprite->GetMeshInstance()->color = stale;
  frame(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(sprite->GetMeshInstance()->color.x, 9.0f) << "an unchanged sprite keeps what it computed";

  const struct {
    const char* what;
    std::function<void()> change;
    bool steps;  // else the sprite is as its last step left it
  } changes[] = {
      {"moved", [&] { sprite->translation.Set(vmath::Vector3(30.0f, 40.0f, 0.0f)); }, true},
      {"recoloured", [&] { sprite->color.Set(vmath::Vector3(0.5f, 0.25f, 1.0f)); }, true},
      {"resized through its field", [&] { sprite->width = 24.0f; }, true},
      {"its group moved", [&] { group->translation.Set(vmath::Vector3(-5.0f, 7.0f, 0.0f)); }, true},
      {"its group faded", [&] { group->alpha.Set(0.5f); }, true},
      {"the layout's groups faded", [&] { manager_.SetGroupAlpha(1, 0.25f, 0.0f); }, true},
      {"the layout's view changed",
       [&] { layout->viewProjection = layout->viewProjection * vmath::Matrix4::Scale(vmath::Vector3(2.0f, 2.0f, 1.0f)); },
       true},
      {"hidden and shown again",
       [&] {
         sprite->SetHidden(true);
         frame(1.0f / 60.0f);
         EXPECT_TRUE(Submitted(0).empty());
         sprite->SetHidden(false);
       },
       false},
      // A frame without time leaves a started tween where it was; the next one moves it on.
      {"a tween started on a frame without time",
       [&] {
         sprite->StartTranslation(vmath::Vector3(100.0f, 0.0f, 0.0f), 1.0f, vrx::kEasingLinear);
         frame(0.0f);
         sprite->GetMeshInstance()->color = stale;
       },
       true},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    if (change.steps) sprite->GetMeshInstance()->color = stale;
    change.change();
    const std::vector<uint8_t> drawn = frame(0.5f);
    EXPECT_NE(FloatAt(drawn, 16), 9.0f);
    ASSERT_EQ(Submitted(0).size(), 1u);
    EXPECT_EQ(drawn, fullStep());
    // Settled again: the next unchanged frame keeps it.
    frame(1.0f);
    sprite->GetMeshInstance()->color = stale;
    frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(sprite->GetMeshInstance()->color.x, 9.0f);
    fullStep();
  }

  // An item with a plug-in steps every frame.
  int steps = 0;
  group->AddPlugin(new steps::StepCounter(&steps));
  frame(1.0f / 60.0f);
  frame(1.0f / 60.0f);
  EXPECT_EQ(steps, 2);
}

namespace kept {

// Two layouts over layers 0 and 30: sprites "a" and "b" of the first on layer 0, "c" under a
// group on layer 30; the second layout's "d" on layer 0 and "e" on layer 30.
std::string TwoLayerLayout(const char* first, const char* second) {
  return std::string(R"({"Layout": {"mode": 0, "width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0,
    "alpha": 1, "children": [
      {"type": -850496169, "name": ")") + first + R"(", "flag": 670, "alpha": 1, "sprite_flag": 0, "width": 10,
       "height": 10, "tex": "red"},
      {"type": -1526526060, "name": "group", "flag": 0, "alpha": 1, "render_layer": 30, "children": [
        {"type": -850496169, "name": ")" + second + R"(", "flag": 670, "alpha": 1, "sprite_flag": 0, "width": 20,
         "height": 20}]}]}})";
}

// What a layer's batch draws: its entries, draw calls and the records of its upload.
struct LayerPicture {
  bool drawable = false;
  std::vector<const void*> entries;
  std::vector<uint32_t> calls;
  std::vector<uint8_t> records;
  bool operator==(const LayerPicture&) const = default;
};

}  // namespace kept

TEST_F(UiRenderTest, AnUnchangedLayerKeepsItsBatchAndEveryChangeIsDrawnAsAFullRebuildDrawsIt) {
  InitializeWithGameShaders();
  WriteTexture("red", 16, 16);
  WriteTexture("blue", 32, 8);
  ASSERT_TRUE(manager_.AddRenderLayer(30, "upper", 16, 0));
  Layout* first = Instance(kept::TwoLayerLayout("a", "c"), 8);
  Layout* second = Instance(kept::TwoLayerLayout("d", "e"), 9);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto find = [](Layout* layout, const char* name) {
    return static_cast<Sprite*>(layout->root->Find(name, vrx::ui::kFindWholeTree, false));
  };
  Sprite* a = find(first, "a");
  Sprite* c = find(first, "c");
  Sprite* d = find(second, "d");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(d, nullptr);
  Item* group = first->root->Find("group", 1, false);
  vrx::Texture* blue = cache_->LoadTexture("blue", 0);
  ASSERT_NE(blue, nullptr);
  vrx::Camera camera;
  camera.Update();
  vrx::Renderer* renderer = device_->Immediate();

  auto picture = [&] {
    std::vector<kept::LayerPicture> layers;
    for (const vrx::ui::RenderLayer& layer : manager_.GetRenderLayers()) {
      kept::LayerPicture shot;
      shot.drawable = !layer.batch->IsDirty();
      for (const auto& entry : layer.batch->GetDrawEntries()) {
        shot.entries.push_back(entry.holder->meshInstance);
        shot.entries.push_back(entry.partInstance);
        shot.entries.push_back(entry.materialInstance);
      }
      for (const auto& call : layer.batch->GetDrawCalls()) {
        shot.calls.insert(shot.calls.end(), {call.firstEntry, call.instanceCount, call.firstInstance});
      }
      const std::vector<uint8_t> bytes = Bytes(layer.batch->GetInstanceBuffer());
      const size_t used = layer.batch->GetDrawEntries().GetCount() * 128;
      shot.records.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(used, bytes.size())));
      layers.push_back(shot);
    }
    return layers;
  };
  // The uploads the last preparation made, by layer index.
  auto uploads = [&] {
    std::vector<int> counts(manager_.GetRenderLayers().GetCount());
    for (const d3d::LogEntry& entry : context_->GetLog()) {
      if (entry.command != d3d::Command::Map) continue;
      for (size_t i = 0; i < counts.size(); ++i) {
        auto* buffer = static_cast<vrx::GPUBufferDX11*>(manager_.GetRenderLayers()[i].batch->GetInstanceBuffer());
        if (buffer != nullptr && entry.objects[0] == buffer->GetObjects().buffer) ++counts[i];
      }
    }
    return counts;
  };
  // The frame as drawn, then as a preparation that walks everything again draws it.
  auto expectAsFullRebuild = [&] {
    const std::vector<kept::LayerPicture> drawn = picture();
    manager_.NoteDrawChange();
    manager_.PrepareRender(renderer);
    EXPECT_EQ(drawn, picture());
  };
  const int upper = manager_.FindRenderLayerIndex(30);
  auto settle = [&] {
    for (int i = 0; i < 3; ++i) {
      manager_.Update(1.0f / 60.0f);
      manager_.PrepareRender(renderer);
    }
  };
  settle();
  ASSERT_EQ(Submitted(0).size(), 2u);
  ASSERT_EQ(Submitted(30).size(), 2u);
  context_->ClearLog();
  manager_.Update(1.0f / 60.0f);
  manager_.PrepareRender(renderer);
  EXPECT_EQ(uploads(), std::vector<int>(manager_.GetRenderLayers().GetCount(), 0)) << "nothing changed";
  expectAsFullRebuild();

  Sprite* added = nullptr;
  // A field written directly after the step reaches the picture with the next step; everything
  // else is drawn in the frame it was made.
  const struct {
    const char* what;
    std::function<void()> change;
    bool field = false;
  } changes[] = {
      {"moved", [&] { a->translation.Set(vmath::Vector3(30.0f, 40.0f, 0.0f)); }},
      {"moved on the upper layer", [&] { c->translation.Set(vmath::Vector3(5.0f, 6.0f, 0.0f)); }},
      {"new texture", [&] { a->SetTexture(blue, true); }},
      {"recoloured", [&] { d->color.Set(vmath::Vector3(0.5f, 0.25f, 1.0f)); }},
      {"faded", [&] { a->alpha.Set(0.5f); }},
      {"faded out", [&] { a->alpha.Set(0.0f); }},
      {"faded in", [&] { a->alpha.Set(1.0f); }},
      {"hidden", [&] { a->SetHidden(true); }},
      {"shown", [&] { a->SetHidden(false); }},
      {"hidden through its flags", [&] { c->flags |= vrx::ui::kItemFlagHidden; }, true},
      {"shown through its flags", [&] { c->flags &= ~vrx::ui::kItemFlagHidden; }, true},
      {"group hidden", [&] { group->SetHidden(true); }},
      {"group shown", [&] { group->SetHidden(false); }},
      {"moved to the other layer", [&] { d->SetRenderLayer(30); }},
      {"moved back", [&] { d->SetRenderLayer(0); }},
      {"added",
       [&] {
         added = NewSprite();
         added->width = 12.0f;
         added->height = 12.0f;
         first->root->AddChild(added, nullptr);
       }},
      {"removed", [&] { first->root->RemoveChild(added); }},
      {"put back before a", [&] { first->root->AddChild(added, a); }},
      {"destroyed",
       [&] {
         delete added;
         added = nullptr;
       }},
      {"camera slot", [&] { second->cameraSlot = manager_.RegisterCamera(&camera, 1.0f, 1.0f); }},
      {"view changed",
       [&] { first->viewProjection = first->viewProjection * vmath::Matrix4::Scale(vmath::Vector3(2.0f, 2.0f, 1.0f)); }},
      {"layout hidden", [&] { second->visible = 0; }},
      {"layout shown", [&] { second->visible = 1; }},
      {"layout released", [&] { manager_.ReleaseLayout(second); }},
  };
  for (bool afterStep : {false, true}) {
    for (const auto& change : changes) {
      SCOPED_TRACE(std::string(change.what) + (afterStep ? " after the step" : " before the step"));
      if (afterStep) {
        manager_.Update(1.0f / 60.0f);
        change.change();
      } else {
        change.change();
        manager_.Update(1.0f / 60.0f);
      }
      manager_.PrepareRender(renderer);
      if (!(afterStep && change.field)) expectAsFullRebuild();
      // The frame after it is drawn as a full rebuild draws it too (an item added after a step is
      // drawn once it was stepped).
      manager_.Update(1.0f / 60.0f);
      manager_.PrepareRender(renderer);
      expectAsFullRebuild();
      settle();
      if (std::string(change.what) == "layout released") {
        second = manager_.CreateLayout(9, 1, true);
        ASSERT_NE(second, nullptr);
        d = find(second, "d");
        settle();
      }
    }
  }

  // A change in a layout that draws on layer 0 only leaves the upper layer's batch as it was.
  Layout* lone = Instance(SpriteLayout(R"("flag": 0, "alpha": 1, "width": 10, "height": 10)"), 3);
  ASSERT_NE(lone, nullptr);
  settle();
  context_->ClearLog();
  lone->root->children[0]->translation.Set(vmath::Vector3(1.0f, 2.0f, 0.0f));
  manager_.Update(1.0f / 60.0f);
  manager_.PrepareRender(renderer);
  const std::vector<int> counts = uploads();
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[static_cast<size_t>(upper)], 0);
  expectAsFullRebuild();
  cache_->Release(blue);
}

TEST_F(UiRenderTest, ThePreparationRewritesTheCameraRowsAndUiConstantsOnlyWhenTheyChange) {
  InitializeWithGameShaders();
  vrx::Camera camera;
  camera.fov = 0.5f;
  camera.Update();
  ASSERT_EQ(manager_.RegisterCamera(&camera, 1.0f, 2.0f), 1);
  vrx::Renderer* renderer = device_->Immediate();
  manager_.PrepareRender(renderer);
  auto maps = [&] {
    return std::count_if(context_->GetLog().begin(), context_->GetLog().end(),
                         [](const d3d::LogEntry& entry) { return entry.command == d3d::Command::Map; });
  };
  // Nothing drawn and nothing moved: no buffer is written again, and the rows stay.
  context_->ClearLog();
  manager_.PrepareRender(renderer);
  EXPECT_EQ(maps(), 0);
  auto inverseElement = [&](int row, int column) { return FloatAt(Bytes(manager_.GetCameraBuffer()), 18 + row * 4 + column); };
  EXPECT_FLOAT_EQ(inverseElement(0, 0), Element(vmath::Inverse(camera.projection), 0, 0));

  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"the projection", [&] {
         camera.fov = 1.0f;
         camera.Update();
       }},
      {"the parameters", [&] { manager_.RegisterCamera(&camera, 3.0f, 4.0f); }},
      {"the HDR brightness", [&] {
         device_->GetSettings().hdr = true;
         device_->GetSettings().hdr_ui_brightness = 0.5f;
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    change.change();
    context_->ClearLog();
    manager_.PrepareRender(renderer);
    EXPECT_EQ(maps(), 1);
  }
  const vmath::Matrix4 inverse = vmath::Inverse(camera.projection);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) EXPECT_FLOAT_EQ(inverseElement(row, column), Element(inverse, column, row));
  }
  EXPECT_FLOAT_EQ(FloatAt(Bytes(manager_.GetCameraBuffer()), 18 + 16), 3.0f);
  EXPECT_FLOAT_EQ(FloatAt(Bytes(manager_.GetUIConstantBuffer()), 0), 0.5f);
  device_->GetSettings().hdr = false;
}

namespace switches {

// Which live layouts a frame steps and shows, by the rules themselves, read from the layouts as
// they stand.
bool Stepped(const Layout& layout, uint32_t skipped) {
  return (layout.groupMask & skipped) == 0 && layout.visible != 0;
}
bool Shown(const Layout& layout, uint32_t hidden) {
  return (layout.groupMask & hidden) == 0 && layout.alpha > 0.0f && layout.visible != 0 && layout.root != nullptr;
}

// Runs a change once, inside its item's step.
class ChangeInStep : public vrx::ui::ItemPlugin {
 public:
  void PreUpdate(float, Item*, Layout*) override {
    if (change) std::exchange(change, nullptr)();
  }
  int32_t GetType() const override { return 78; }

  std::function<void()> change;
};

}  // namespace switches

TEST_F(UiRenderTest, EveryWayALayoutIsSteppedOrShownOrNotReachesTheFrame) {
  InitializeWithGameShaders();
  const std::string json = SpriteLayout(R"("flag": 0, "alpha": 1, "width": 10, "height": 10)");
  WriteLayout("layout/3.lay", json);
  ASSERT_TRUE(manager_.RegisterLayout("layout/3.lay", 3));
  // Groups and visibility mixed, so that every change meets layouts on both sides of it.
  const struct {
    uint32_t groups;
    bool visible;
  } starts[] = {{1, true}, {2, true}, {1, false}, {4, true}, {2 | 8, false}, {8, true}, {16, true}};
  for (const auto& start : starts) ASSERT_NE(manager_.CreateLayout(3, start.groups, start.visible), nullptr);
  // Every root moves a little in every step, so that a step shows in it.
  auto keepMoving = [&](Layout* layout) {
    if (layout->root != nullptr) layout->root->translation.Start(vmath::Vector3(1000.0f, 0.0f, 0.0f), 1000.0f, 0);
  };
  for (Layout* layout : manager_.layouts) keepMoving(layout);
  vrx::Renderer* renderer = device_->Immediate();

  // One frame, checked against the rules: which layouts stepped and took their groups' alpha, and
  // what reached the layer, in list order.
  auto frame = [&](const std::function<void()>& afterStep, bool checkStep = true) {
    const uint32_t skipped = manager_.hiddenGroupMask | manager_.pausedGroupMask;
    std::vector<float> before;
    std::vector<float> alphaBefore;
    std::vector<bool> stepped;
    for (Layout* layout : manager_.layouts) {
      before.push_back(layout->root != nullptr ? layout->root->translation.current.x : 0.0f);
      alphaBefore.push_back(layout->alpha);
      stepped.push_back(switches::Stepped(*layout, skipped));
    }
    manager_.Update(1.0f / 60.0f);
    for (uint64_t i = 0; checkStep && i < manager_.layouts.GetCount(); ++i) {
      const Layout& layout = *manager_.layouts[i];
      SCOPED_TRACE(i);
      if (layout.root != nullptr) {
        EXPECT_EQ(layout.root->translation.current.x != before[i], stepped[i]);
      }
      if ((layout.groupMask & skipped) != 0) {
        EXPECT_EQ(layout.alpha, alphaBefore[i]);
        continue;
      }
      float product = 1.0f;
      for (int g = 0; g < vrx::ui::kLayoutGroupCount; ++g) {
        if ((layout.groupMask & (1u << g)) != 0) product *= manager_.groupFades[g].current;
      }
      EXPECT_EQ(layout.alpha, product);
    }
    const std::vector<Layout*> steppedOnes(manager_.layouts.begin(), manager_.layouts.end());
    if (afterStep) afterStep();
    std::vector<vrx::MeshInstance*> expected;
    for (Layout* layout : manager_.layouts) {
      if (!switches::Shown(*layout, manager_.hiddenGroupMask)) continue;
      // A sprite draws once it was stepped: a layout created after the step shows the next frame.
      if (std::find(steppedOnes.begin(), steppedOnes.end(), layout) == steppedOnes.end()) continue;
      if (layout->root->children.GetCount() == 0) continue;  // a new root holds nothing
      expected.push_back(static_cast<Sprite*>(layout->root->children[0])->GetMeshInstance());
    }
    manager_.PrepareRender(renderer);
    EXPECT_EQ(Submitted(0), expected);
  };
  Layout* created = nullptr;
  // A layout late in the list changes those before and after it during its step; the frames
  // after such a frame are checked.
  auto* inStep = new switches::ChangeInStep;
  Layout* late = manager_.layouts[5];
  late->root->AddPlugin(inStep);
  const struct {
    const char* what;
    std::function<void()> change;
    bool duringStep = false;
  } changes[] = {
      {"hidden", [&] { manager_.layouts[0]->visible = 0; }},
      {"shown", [&] { manager_.layouts[2]->visible = 1; }},
      {"shown again", [&] { manager_.layouts[0]->visible = true; }},
      {"set to what it was", [&] { manager_.layouts[1]->visible = 1; }},
      {"into a hidden group", [&] { manager_.layouts[3]->groupMask = 2; }},
      {"copied group", [&] { manager_.layouts[5]->groupMask = manager_.layouts[0]->groupMask; }},
      {"groups hidden", [&] { manager_.hiddenGroupMask = 2; }},
      {"other groups hidden", [&] { manager_.hiddenGroupMask = 1 | 16; }},
      {"groups paused", [&] { manager_.pausedGroupMask = 4 | 8; }},
      {"hidden groups back", [&] { manager_.hiddenGroupMask = 0; }},
      {"paused groups back", [&] { manager_.pausedGroupMask = 0; }},
      {"group faded out", [&] { manager_.SetGroupAlpha(8, 0.0f, 0.0f); }},
      {"group fading in", [&] { manager_.SetGroupAlpha(8, 1.0f, 0.05f); }},
      {"fade written", [&] { manager_.groupFades[1].Set(0.5f); }},
      {"created",
       [&] {
         created = manager_.CreateLayout(3, 1, true);
         keepMoving(created);
       }},
      {"created hidden", [&] { keepMoving(manager_.CreateLayout(3, 2, false)); }},
      {"released", [&] { manager_.ReleaseLayout(manager_.layouts[1]); }},
      {"new root",
       [&] {
         created->CreateRoot();
         keepMoving(created);
       }},
      {"regrouped before the walk reaches it",
       [&] {
         // A hidden one, whose alpha the walk passed: it takes its new groups' product next frame.
         for (Layout* layout : manager_.layouts) {
           if (layout == late) break;
           if (layout->visible == 0) {
             layout->groupMask = layout->groupMask == 1u ? 2u : 1u;
             break;
           }
         }
       },
       true},
      {"regrouped itself", [&] { late->groupMask = 2 | 4; }, true},
      {"hidden during the walk", [&] { manager_.layouts[0]->visible = 0; }, true},
      {"shown during the walk", [&] { manager_.layouts[0]->visible = 1; }, true},
      {"released during the walk", [&] { manager_.ReleaseLayout(manager_.layouts[3]); }, true},
      {"created during the walk", [&] { keepMoving(manager_.CreateLayout(3, 1, true)); }, true},
  };
  for (bool afterStep : {false, true}) {
    for (const auto& change : changes) {
      SCOPED_TRACE(std::string(change.what) + (afterStep ? " after the step" : " before the step"));
      if (change.duringStep) {
        inStep->change = change.change;
        frame(nullptr, false);
        ASSERT_FALSE(inStep->change);  // ran
      } else if (afterStep) {
        frame(change.change);
      } else {
        change.change();
        frame(nullptr);
      }
      // And as the frames after it settle.
      for (int i = 0; i < 4; ++i) frame(nullptr);
    }
  }
}

}  // namespace
}  // namespace ui_render_test

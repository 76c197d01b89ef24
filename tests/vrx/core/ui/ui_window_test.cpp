// UI windows: the part layout of each window type, LayoutParts and the content size, the layout
// keys with "uvs" and presets, the instance record of every part and the release of replaced
// parts while a frame still holds them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/file/json/json_impl_text.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_window.h"
#include "ui_render_fixture.h"

namespace ui_window_test {
namespace {

using vrx::ui::Layout;
using vrx::ui::Window;
using UiWindowTest = ui_render_fixture::UiRenderFixture;

std::string WindowLayout(const std::vector<std::string>& windows) {
  return ui_render_fixture::KindLayout(vrx::ui::kWindowTypeHash, windows);
}

// Nine rectangles as "uvs" of a 64-texel frame with borders 16.
constexpr const char* kNineUvs = R"("uvs": [{"x": 0, "y": 0, "z": 16, "w": 16}, {"x": 16, "y": 0, "z": 32, "w": 16},
    {"x": 48, "y": 0, "z": 16, "w": 16}, {"x": 48, "y": 16, "z": 16, "w": 32}, {"x": 48, "y": 48, "z": 16, "w": 16},
    {"x": 16, "y": 48, "z": 32, "w": 16}, {"x": 0, "y": 48, "z": 16, "w": 16}, {"x": 0, "y": 16, "z": 16, "w": 32},
    {"x": 16, "y": 16, "z": 32, "w": 32}])";

struct Box {
  float minX, minY, maxX, maxY;
};

// Where the unit quad lands under a part's final matrix.
Box Covered(const Window& window, uint32_t part) {
  const vmath::Matrix4& matrix = window.GetPart(part)->finalMatrix;
  const vmath::Vector4 low = matrix * vmath::Vector4(-0.5f, -0.5f, 0.0f, 1.0f);
  const vmath::Vector4 high = matrix * vmath::Vector4(0.5f, 0.5f, 0.0f, 1.0f);
  return Box{low.x, low.y, high.x, high.y};
}

void ExpectBox(const Box& actual, float minX, float minY, float maxX, float maxY) {
  EXPECT_NEAR(actual.minX, minX, 1e-4f);
  EXPECT_NEAR(actual.minY, minY, 1e-4f);
  EXPECT_NEAR(actual.maxX, maxX, 1e-4f);
  EXPECT_NEAR(actual.maxY, maxY, 1e-4f);
}

void ExpectRect(const vmath::Vector4& actual, float x, float y, float z, float w) {
  EXPECT_FLOAT_EQ(actual.x, x);
  EXPECT_FLOAT_EQ(actual.y, y);
  EXPECT_FLOAT_EQ(actual.z, z);
  EXPECT_FLOAT_EQ(actual.w, w);
}

Window* NewWindow(int32_t type) {
  auto* window = static_cast<Window*>(vrx::ui::CreateWindow(nullptr));
  window->SetWindowType(type);
  return window;
}

TEST_F(UiWindowTest, NinePartsTileTheWindowAndOnlyEdgesAndCentreStretch) {
  InitializeWithGameShaders();
  Window* window = NewWindow(vrx::ui::kWindowNinePart);
  ASSERT_EQ(window->GetPartCount(), 9u);
  window->width = 200.0f;
  window->height = 100.0f;
  window->pivot = 8;  // centred: the layout as it is before the pivot
  window->LayoutParts(0.0f, 0.0f, 64.0f, 64.0f, 16.0f, 16.0f, 16.0f, 16.0f);
  ExpectRect(window->GetPart(1)->textureRect, 16.0f, 0.0f, 32.0f, 16.0f);
  ExpectRect(window->GetPart(6)->textureRect, 0.0f, 48.0f, 16.0f, 16.0f);
  ExpectRect(window->GetPart(8)->textureRect, 16.0f, 16.0f, 32.0f, 32.0f);
  window->OnUpdate(0.0f, nullptr);
  ExpectBox(Covered(*window, 0), -100.0f, -50.0f, -84.0f, -34.0f);
  ExpectBox(Covered(*window, 1), -84.0f, -50.0f, 84.0f, -34.0f);
  ExpectBox(Covered(*window, 8), -84.0f, -34.0f, 84.0f, 34.0f);
  ExpectBox(Covered(*window, 4), 84.0f, 34.0f, 100.0f, 50.0f);
  ExpectBox(Covered(*window, 7), -100.0f, -34.0f, -84.0f, 34.0f);

  // Pivot 0 puts the least corner on the origin: the window spans (0, 0) to (200, 100).
  window->pivot = 0;
  window->OnUpdate(0.0f, nullptr);
  ExpectBox(Covered(*window, 0), 0.0f, 0.0f, 16.0f, 16.0f);
  ExpectBox(Covered(*window, 4), 184.0f, 84.0f, 200.0f, 100.0f);

  // Track 8 resizes: the corners keep 16 x 16 texels, edges and centre take the rest.
  window->pivot = 8;
  const float size[4] = {320.0f, 120.0f, 0.0f, 0.0f};
  window->SetAnimationValue(vrx::ui::kTargetWindowSize, size);
  window->OnUpdate(0.0f, nullptr);
  ExpectBox(Covered(*window, 0), -160.0f, -60.0f, -144.0f, -44.0f);
  ExpectBox(Covered(*window, 1), -144.0f, -60.0f, 144.0f, -44.0f);
  ExpectBox(Covered(*window, 8), -144.0f, -44.0f, 144.0f, 44.0f);
  ExpectBox(Covered(*window, 4), 144.0f, 44.0f, 160.0f, 60.0f);

  // The content size round-trips through the frame of the nine parts.
  window->SetContentSize(100.0f, 40.0f);
  EXPECT_FLOAT_EQ(window->width, 132.0f);
  EXPECT_FLOAT_EQ(window->height, 72.0f);
  float contentWidth = 0.0f;
  float contentHeight = 0.0f;
  window->GetContentSize(&contentWidth, &contentHeight);
  EXPECT_FLOAT_EQ(contentWidth, 100.0f);
  EXPECT_FLOAT_EQ(contentHeight, 40.0f);

  // Unequal borders: the middle row is sized from the bottom corners, so the bottom row starts at
  // y0 + top + H - 2 x bottom.
  window->width = 200.0f;
  window->height = 100.0f;
  window->LayoutParts(0.0f, 0.0f, 64.0f, 64.0f, 16.0f, 16.0f, 10.0f, 20.0f);
  window->OnUpdate(0.0f, nullptr);
  ExpectBox(Covered(*window, 0), -100.0f, -50.0f, -84.0f, -40.0f);
  ExpectBox(Covered(*window, 7), -100.0f, -40.0f, -84.0f, 20.0f);
  ExpectBox(Covered(*window, 6), -100.0f, 20.0f, -84.0f, 40.0f);
  delete window;
}

TEST_F(UiWindowTest, OneAndThreePartWindowsTakeASizeFromTheirPartsAndIgnoreLayoutParts) {
  InitializeWithGameShaders();
  const struct {
    int32_t type;
    uint32_t parts;
  } kinds[] = {{0, 1}, {2, 3}, {3, 3}, {7, 1}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.type);
    Window* window = NewWindow(kind.type);
    ASSERT_EQ(window->GetPartCount(), kind.parts);
    window->LayoutParts(0.0f, 0.0f, 64.0f, 64.0f, 16.0f, 16.0f, 16.0f, 16.0f);
    for (uint32_t i = 0; i < kind.parts; ++i) ExpectRect(window->GetPart(i)->textureRect, 0.0f, 0.0f, 96.0f, 96.0f);
    delete window;
  }

  // Type 0 follows part 0's rectangle, whatever its size was.
  Window* single = NewWindow(vrx::ui::kWindowSingle);
  single->width = 500.0f;
  single->GetPart(0)->textureRect = vmath::Vector4(0.0f, 0.0f, 40.0f, 30.0f);
  single->pivot = 8;
  single->OnUpdate(0.0f, nullptr);
  EXPECT_FLOAT_EQ(single->width, 40.0f);
  EXPECT_FLOAT_EQ(single->height, 30.0f);
  ExpectBox(Covered(*single, 0), -20.0f, -15.0f, 20.0f, 15.0f);
  delete single;

  // Type 2 takes part 0's height; a width below the two ends leaves the middle 0 wide.
  Window* bar = NewWindow(vrx::ui::kWindowThreeAlongX);
  bar->GetPart(0)->textureRect = vmath::Vector4(0.0f, 0.0f, 10.0f, 24.0f);
  bar->GetPart(1)->textureRect = vmath::Vector4(10.0f, 0.0f, 4.0f, 24.0f);
  bar->GetPart(2)->textureRect = vmath::Vector4(14.0f, 0.0f, 10.0f, 24.0f);
  bar->width = 15.0f;
  bar->height = 500.0f;
  bar->pivot = 0;
  bar->OnUpdate(0.0f, nullptr);
  EXPECT_FLOAT_EQ(bar->height, 24.0f);
  ExpectBox(Covered(*bar, 0), 0.0f, 0.0f, 10.0f, 24.0f);
  ExpectBox(Covered(*bar, 1), 10.0f, 0.0f, 10.0f, 24.0f);
  ExpectBox(Covered(*bar, 2), 10.0f, 0.0f, 20.0f, 24.0f);
  bar->SetContentSize(30.0f, 5.0f);
  EXPECT_FLOAT_EQ(bar->width, 50.0f);
  EXPECT_FLOAT_EQ(bar->height, 5.0f);
  delete bar;

  // Type 3 takes part 0's width and stretches its middle along y.
  Window* column = NewWindow(vrx::ui::kWindowThreeAlongY);
  column->GetPart(0)->textureRect = vmath::Vector4(0.0f, 0.0f, 12.0f, 8.0f);
  column->GetPart(1)->textureRect = vmath::Vector4(0.0f, 8.0f, 12.0f, 2.0f);
  column->GetPart(2)->textureRect = vmath::Vector4(0.0f, 10.0f, 12.0f, 8.0f);
  column->height = 50.0f;
  column->pivot = 0;
  column->OnUpdate(0.0f, nullptr);
  EXPECT_FLOAT_EQ(column->width, 12.0f);
  ExpectBox(Covered(*column, 1), 0.0f, 8.0f, 12.0f, 42.0f);
  delete column;
}

TEST_F(UiWindowTest, LayoutKeysSetTypeRectanglesAndTextureAndAPresetGivesThemToItsUsers) {
  InitializeWithGameShaders();
  WriteTexture("frame", 128, 64);
  // The preset declares twice the texture's width: its texel scale doubles when it loads.
  WriteLayout("layout/window_preset.lay",
              WindowLayout({std::string(R"("name": "frame9", "window_type": 1, "texture": "frame", "tex_w": 256, )") +
                            kNineUvs}));
  ASSERT_TRUE(manager_.AddPresetLayout("layout/window_preset.lay"));

  Layout* layout = Instance(
      WindowLayout({std::string(R"("name": "read", "flag": 0, "alpha": 1, "window_type": 1, "texture": "frame",
                    "uv_offs_x": 3, "width": 120, "height": 80, )") + kNineUvs,
                    R"("name": "short", "flag": 0, "alpha": 1, "window_type": 1, "texture": "frame",
                    "uvs": [{"x": 1, "y": 2, "z": 3, "w": 4}, {"x": 1}])",
                    R"("name": "user", "flag": 0, "alpha": 1, "preset": "frame9", "window_type": 0, "width": 300,
                    "height": 200, "uvs": [{"x": 5}])"}),
      8);
  ASSERT_NE(layout, nullptr);
  auto* read = static_cast<Window*>(layout->root->Find("read", 1, false));
  auto* shortUvs = static_cast<Window*>(layout->root->Find("short", 1, false));
  auto* user = static_cast<Window*>(layout->root->Find("user", 1, false));
  ASSERT_NE(read, nullptr);
  ASSERT_NE(shortUvs, nullptr);
  ASSERT_NE(user, nullptr);

  EXPECT_EQ(read->GetWindowType(), 1);
  ExpectRect(read->GetPart(3)->textureRect, 48.0f, 16.0f, 16.0f, 32.0f);
  EXPECT_NE(read->texture, nullptr);
  EXPECT_FLOAT_EQ(read->textureOffset.x, 3.0f);
  EXPECT_FLOAT_EQ(read->texelScale.x, 1.0f);

  // Two rectangles for nine parts end the read before the texture: no texture, parts as made.
  EXPECT_EQ(shortUvs->GetPartCount(), 9u);
  EXPECT_EQ(shortUvs->texture, nullptr);
  ExpectRect(shortUvs->GetPart(0)->textureRect, 0.0f, 0.0f, 96.0f, 96.0f);

  // The user keeps its size; type, rectangles and texture come from the preset, whose already
  // doubled texel scale doubles again in the copy.
  EXPECT_FLOAT_EQ(user->width, 300.0f);
  EXPECT_FLOAT_EQ(user->height, 200.0f);
  EXPECT_EQ(user->GetWindowType(), 1);
  ExpectRect(user->GetPart(8)->textureRect, 16.0f, 16.0f, 32.0f, 32.0f);
  EXPECT_EQ(user->texture, read->texture);
  EXPECT_FLOAT_EQ(user->texelScale.x, 4.0f);
  EXPECT_FLOAT_EQ(user->texelScale.y, 1.0f);

  // Written back: the keys and one rectangle per part; a copy writes no texture name.
  vrx::JSONImplText document;
  ASSERT_EQ(document.BeginObject(nullptr), 0);
  read->WriteProperties(document);
  ASSERT_EQ(document.EndObject(), 0);
  const vrx::JSON root{&document, reinterpret_cast<uint64_t>(document.GetRoot())};
  EXPECT_EQ(vrx::JSON::GetInt(root, "window_type", -1), 1);
  EXPECT_EQ(vrx::JSON::GetInt(root, "tex_w", 0), 128);
  EXPECT_FLOAT_EQ(vrx::JSON::GetFloat(root, "uv_offs_x", 0.0f), 3.0f);
  const vrx::JSON uvs = document.Find(root, "uvs");
  ASSERT_EQ(document.GetCount(uvs), 9u);
  EXPECT_FLOAT_EQ(vrx::JSON::GetFloat(document.GetElement(uvs, 3), "x", 0.0f), 48.0f);
  EXPECT_STREQ(document.GetString(document.Find(root, "texture")), "");
}

TEST_F(UiWindowTest, EveryPartWritesItsRecordAndReplacedPartsOutliveTheFrameThatHoldsThem) {
  InitializeWithGameShaders();
  WriteTexture("frame", 128, 64);
  Layout* layout = Instance(WindowLayout({std::string(R"("name": "w", "flag": 0, "alpha": 0.5, "pos": {"x": 100, "y": 50},
      "color": {"r": 0.25, "g": 0.5, "b": 0.75}, "specular": {"r": 0.1, "g": 0.2, "b": 0.3},
      "dfade_start": 10, "dfade_width": 4, "blend": 5, "window_type": 1, "texture": "frame", "tex_sw": 2,
      "uv_offs_x": 4, "uv_offs_y": -2, "width": 200, "height": 100, )") + kNineUvs}),
                            9);
  ASSERT_NE(layout, nullptr);
  auto* window = static_cast<Window*>(layout->root->Find("w", 1, false));
  ASSERT_NE(window, nullptr);
  vrx::Renderer* renderer = device_->Immediate();
  manager_.Update(0.0f);
  manager_.PrepareRender(renderer);
  ASSERT_EQ(Batch(0)->GetHolders().GetCount(), 9u);
  EXPECT_EQ(window->GetCameraSlotValue(), 0x100u);  // slot 0 with the screen blend
  for (uint32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const Window::PartRenderer* part = window->GetPart(i);
    EXPECT_EQ(Batch(0)->GetHolders()[i].renderer, part);
    const std::vector<uint8_t> record = RendererRecord(0, part);
    ASSERT_EQ(record.size(), 128u);
    float matrix[16];
    std::memcpy(matrix, &part->finalMatrix, sizeof matrix);
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) EXPECT_FLOAT_EQ(FloatAt(record, row * 4 + column), matrix[column * 4 + row]);
    }
    const vmath::Vector4& r = part->textureRect;
    const float expected[] = {0.25f, 0.5f, 0.75f, 0.5f,  // colour and alpha
                              (r.x + 4.0f) / 256.0f, (r.y - 2.0f) / 64.0f, r.z / 256.0f, r.w / 64.0f,
                              -1.0f, 10.0f, 0.25f, 0.0f};
    for (size_t k = 0; k < std::size(expected); ++k) EXPECT_FLOAT_EQ(FloatAt(record, 16 + k), expected[k]) << k;
    uint32_t slot = 0;
    std::memcpy(&slot, record.data() + 112, sizeof slot);
    EXPECT_EQ(slot, 0x100u);
    EXPECT_FLOAT_EQ(FloatAt(record, 29), 0.1f);
    EXPECT_FLOAT_EQ(FloatAt(record, 31), 0.3f);
  }

  // The batch still holds the nine parts when the type changes: they must survive until the
  // device has presented, however the batch is walked again meanwhile.
  window->SetWindowType(vrx::ui::kWindowThreeAlongX);
  Batch(0)->BuildDrawList();
  Batch(0)->UpdateGPUBuffer(renderer);
  manager_.DrawRenderLayer(renderer, 0);
  device_->Present(0);
  device_->RunReleasePass();
  manager_.Update(0.0f);
  manager_.PrepareRender(renderer);
  EXPECT_EQ(Batch(0)->GetHolders().GetCount(), 3u);

  // A type other than 0 to 3 draws nothing.
  window->SetWindowType(4);
  manager_.Update(0.0f);
  manager_.PrepareRender(renderer);
  EXPECT_TRUE(Batch(0)->GetHolders().IsEmpty());
}

}  // namespace
}  // namespace ui_window_test

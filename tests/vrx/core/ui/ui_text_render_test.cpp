// The text item's drawing side: shadow and outline quads, icons, the baseline shift, the
// per-instance block as the layer's batch uploads it, materials made on demand, the letter
// sequence with its pauses and speeds, and the GPU objects that outlive a deleted text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/graphics/render_device.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "ui_text_fixture.h"

namespace ui_text_render_test {
namespace {

using vrx::ui::Text;
using TextRenderTest = ui_text_fixture::TextFixture;

// Icons of 32 x 16 texels on the icon slot of their number.
struct WideIcons : vrx::ui::IconDataFinder {
  void GetIconRect(float rect[4], int32_t icon) override {
    rect[0] = 8.0f;
    rect[1] = 16.0f;
    rect[2] = 32.0f;
    rect[3] = 16.0f;
    (void)icon;
  }
  uint32_t GetIconTexture(int32_t icon) override { return static_cast<uint32_t>(icon); }
};

TEST_F(TextRenderTest, ShadowAndOutlineGiveOneSecondQuadPerLetterWithItsColour) {
  manager_.textDefaults.outlineShaderIndex = 4;
  const struct {
    uint32_t flags;
    const char* text;
    bool outline;
    float second[4];  // colour of the second quad
  } cases[] = {
      {Text::Shadow | Text::Outline, "A", true, {0.5f, 0.5f, 0.5f, 1.0f}},
      {Text::Outline, "<c9005>A", true, {0.5f, 0.5f, 0.5f, 5 * 28.333334f / 255.0f}},  // shadow colour
      {Text::Shadow, "<c900>A", false, {0.0f, 0.0f, 0.0f, 1.0f}},  // the entry's outline colour
      {Text::Shadow, "A", false, {0.5f, 0.5f, 0.5f, 1.0f}},
      {Text::Shadow, "<C2>A", true, {0.0f, 0.0f, 1.0f, 1.0f}},  // a preset with a thickness outlines
  };
  manager_.textColorPresets[2].outline[2] = 1.0f;
  manager_.textColorPresets[2].outlineThickness = 3.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Text* text = NewText(c.flags);
    text->fontSize = 24;
    text->outlineThickness = 1.0f;
    text->shadowColor[0] = text->shadowColor[1] = text->shadowColor[2] = 0.5f;
    text->SetText(c.text);
    text->UpdateSequence(0.0f);
    const std::vector<Text::ItemRenderer*> quads = Quads(*text);
    ASSERT_EQ(quads.size(), 2u);
    Text::ItemRenderer& letter = *quads[0];
    Text::ItemRenderer& second = *quads[1];
    EXPECT_FALSE(letter.shadow || letter.outline);
    EXPECT_EQ(second.outline, c.outline);
    EXPECT_EQ(second.shadow, !c.outline);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(second.color[i], c.second[i]) << i;
    EXPECT_FLOAT_EQ(second.uvRect[0], letter.uvRect[0]);
    if (c.outline) {
      EXPECT_FLOAT_EQ(second.outlineThickness, (c.text[1] == 'C' ? 3.0f : 1.0f) / 0.5f);  // over the scale
      EXPECT_FLOAT_EQ(CentreX(second), CentreX(letter));
    } else {
      EXPECT_FLOAT_EQ(CentreX(second), CentreX(letter) + 1.0f);  // the manager's shadow offset
      EXPECT_FLOAT_EQ(CentreY(second), CentreY(letter) + 1.0f);
    }
    text->sortDepth = 10.0f;
    EXPECT_FLOAT_EQ(second.GetSortDepth(), 10.5f);  // behind its letter
    EXPECT_FLOAT_EQ(quads[0]->GetSortDepth(), 10.0f);
  }
  // Without an outline shader there is nothing to outline with.
  manager_.textDefaults.outlineShaderIndex = -1;
  Text* plain = NewText(Text::Outline, "AB");
  plain->UpdateSequence(0.0f);
  EXPECT_EQ(plain->quadsUsed, 2u);
}

TEST_F(TextRenderTest, IconsKeepTheirCellsAspectAtTheFontSizeAndSmallerLettersSitOnTheBaseline) {
  WideIcons finder;
  manager_.iconDataFinder = &finder;
  manager_.textDefaults.iconScale = 0.5f;
  WriteTexture("icons", 64, 32);
  vrx::Texture* icons = cache_->LoadTexture("icons", 0);
  ASSERT_NE(icons, nullptr);
  manager_.SetIconSlot(1, icons, 16.0f);
  Text* text = NewText(Text::WhiteIcons, "A<I1>A<s24>A");
  text->UpdateSequence(0.0f);
  const std::vector<Text::ItemRenderer*> quads = Quads(*text);
  ASSERT_EQ(quads.size(), 4u);
  const Text::ItemRenderer& icon = *quads[1];
  EXPECT_EQ(icon.kind, Text::ItemRenderer::kIcon);
  EXPECT_EQ(icon.iconTexture, 1u);
  EXPECT_FLOAT_EQ(Height(icon), 48.0f * 0.5f);  // base size x icon scale
  EXPECT_FLOAT_EQ(Width(icon), 48.0f);          // 32 / 16 of its height
  EXPECT_FLOAT_EQ(CentreX(icon), 32.0f + 24.0f);
  EXPECT_FLOAT_EQ(CentreY(icon), 28.0f);  // the middle of "?"
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(icon.color[i], 1.0f);
  const float uv[] = {8.0f / 64, 16.0f / 32, 32.0f / 64, 16.0f / 32};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(icon.uvRect[i], uv[i]) << i;
  // The icon advanced the pen by its displayed width.
  EXPECT_FLOAT_EQ(CentreX(*quads[2]), 32.0f + 48.0f + 13.0f);
  // Half-size "A": down by 48 x (1 - 0.5) from its own middle.
  EXPECT_FLOAT_EQ(CentreY(*quads[3]), 28.0f * 0.5f + 24.0f);

  // An icon slot past the 256 draws nothing and says so.
  struct FarIcons : WideIcons {
    uint32_t GetIconTexture(int32_t) override { return 300; }
  } far;
  manager_.iconDataFinder = &far;
  capture_.Clear();
  Text* lost = NewText(0, "<I1>");
  lost->UpdateSequence(0.0f);
  EXPECT_EQ(Logged(), "アイコンテクスチャのインデックスが範囲外です(300/256)\n");
  ASSERT_EQ(lost->quadsUsed, 1u);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Quads(*lost)[0]->uvRect[i], 0.0f);
  manager_.iconDataFinder = nullptr;
  cache_->Release(icons);
}

// A layout of one text node (the JSON members after "type") under a root that passes everything.
std::string TextLayout(const std::string& members) {
  return R"({"Layout": {"mode": 0, "width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1,
    "children": [{"type": 1682372358, "name": "text", )" +
         members + "}]}}";
}

float RecordFloat(const std::vector<uint8_t>& bytes, size_t record, size_t index) {
  float value = 0.0f;
  std::memcpy(&value, bytes.data() + record * 128 + index * sizeof value, sizeof value);
  return value;
}

TEST_F(TextRenderTest, EachQuadsInstanceBlockReachesTheLayersUpload) {
  manager_.textDefaults.outlineShaderIndex = 4;
  vrx::ui::Layout* layout = Instance(
      TextLayout(R"("flag": 0, "alpha": 0.5, "pos": {"x": 100, "y": 50}, "color": {"r": 0.5, "g": 0.5, "b": 0.5},
      "specular": {"r": 0.1, "g": 0.2, "b": 0.3}, "dfade_start": 10, "dfade_width": 4, "blend": 5,
      "width": 300, "height": 100, "text_flag": 128, "font_size": 48, "min_line_scale": 1, "monotone_alpha": 0.25,
      "outline_thickness": 2, "text_color": {"r": 1, "g": 0.5, "b": 0.25})"),
      4);
  ASSERT_NE(layout, nullptr);
  auto* text = static_cast<Text*>(layout->root->Find("text", 1, false));
  ASSERT_NE(text, nullptr);
  text->SetText("A");
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  ASSERT_EQ(text->quadsUsed, 2u);
  ASSERT_NE(text->GetOutlineMaterial(), nullptr);
  const std::vector<uint8_t> bytes = Bytes(Batch(0)->GetInstanceBuffer());
  ASSERT_GE(bytes.size(), 256u);
  // Which record is which follows the batch's sort: the letter has a channel and colour 0.5.
  for (size_t record = 0; record < 2; ++record) {
    SCOPED_TRACE(record);
    const bool outline = RecordFloat(bytes, record, 16) != 0.5f;
    const float letter[] = {0.5f, 0.25f, 0.125f, 0.5f};   // text colour x world colour, alpha x 0.5
    const float second[] = {0.0f, 0.0f, 0.0f, 0.5f};      // the shadow colour, alpha only
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(RecordFloat(bytes, record, 16 + i), outline ? second[i] : letter[i]);
    EXPECT_FLOAT_EQ(RecordFloat(bytes, record, 20), 'A' / ui_text_fixture::kFontTextureWidth);
    EXPECT_FLOAT_EQ(RecordFloat(bytes, record, 23), 40.0f / 64.0f);
    EXPECT_FLOAT_EQ(RecordFloat(bytes, record, 24), 2.0f);  // page 0
    EXPECT_FLOAT_EQ(RecordFloat(bytes, record, 25), 10.0f);
    EXPECT_FLOAT_EQ(RecordFloat(bytes, record, 26), 0.25f);
    EXPECT_FLOAT_EQ(RecordFloat(bytes, record, 27), outline ? text->outlinePixelScale * 2.0f : 0.0f);
    uint32_t flags = 0;
    std::memcpy(&flags, bytes.data() + record * 128 + 112, sizeof flags);
    EXPECT_EQ(flags, 0x100u);
    EXPECT_FLOAT_EQ(RecordFloat(bytes, record, 29), 0.1f);
    EXPECT_FLOAT_EQ(RecordFloat(bytes, record, 31), 0.3f);
  }
  EXPECT_GT(text->outlinePixelScale, 0.0f);
  // The letter's centre lands where the item's origin plus its centre does, through the view.
  const Text::ItemRenderer& letter = *Quads(*text)[0];
  const vmath::Vector4 centre = layout->viewProjection * letter.worldMatrix * vmath::Vector4(0, 0, 0, 1);
  const vmath::Vector4 expected = layout->viewProjection * vmath::Vector4(100.0f + 13.0f, 50.0f + 28.0f, 0, 1);
  EXPECT_NEAR(centre.x, expected.x, 1e-5f);
  EXPECT_NEAR(centre.y, expected.y, 1e-5f);
}

TEST_F(TextRenderTest, IconMaterialsAreDroppedByUpdateMaterialAndMadeAgainOnTheNextDepthUpdate) {
  WideIcons finder;
  manager_.iconDataFinder = &finder;
  manager_.textDefaults.outlineShaderIndex = 4;
  vrx::ui::Layout* layout = Instance(TextLayout(R"("flag": 0, "alpha": 1, "text_flag": 128, "font_size": 48,
      "width": 300, "height": 100, "min_line_scale": 1)"),
                                     5);
  ASSERT_NE(layout, nullptr);
  auto* text = static_cast<Text*>(layout->root->Find("text", 1, false));
  text->SetText("A<I1><I2><I1>");
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  EXPECT_EQ(text->GetHolder()->icons.GetCount(), 2u);  // one per texture
  EXPECT_EQ(Submitted(0).size(), 5u);  // the letter, its outline and three icons
  EXPECT_NE(text->GetHolder()->outlineMesh, nullptr);
  vrx::MaterialInstance* letterMaterial = text->GetLetterMaterial();
  text->shader = 1;
  text->UpdateMaterial();
  EXPECT_EQ(text->GetHolder()->icons.GetCount(), 0u);
  EXPECT_EQ(text->GetHolder()->outlineMesh, nullptr);
  EXPECT_EQ(text->GetOutlineMaterial(), nullptr);
  EXPECT_NE(text->GetLetterMaterial(), letterMaterial);
  manager_.Update(0.0f);
  manager_.PrepareRender(device_->Immediate());
  EXPECT_EQ(text->GetHolder()->icons.GetCount(), 2u);
  EXPECT_NE(text->GetOutlineMaterial(), nullptr);
  manager_.iconDataFinder = nullptr;
}

TEST_F(TextRenderTest, TheSequenceShowsLettersAtItsRateAndSkipsBlanksWithoutNotice) {
  int notices = 0;
  const auto shown = [&](const char* string, float dt, int updates, float defaultSpeed = 1.0f) {
    manager_.defaultSpeedFactor = defaultSpeed;
    Text* text = NewText(Text::Sequence);
    text->notificationCallback = [&](Text::NotifyMessage message) {
      EXPECT_EQ(message, Text::LettersShown);
      ++notices;
    };
    text->SetText(string);
    text->StartSequence();
    for (int i = 0; i < updates; ++i) text->OnUpdate(dt, nullptr);
    return text;
  };
  // 20 letters a second; what is shown lags one update behind.
  Text* text = shown("AAAAAAAAAAAAAAAAAAAA", 0.1f, 3);
  EXPECT_EQ(text->quadsUsed, 4u);
  EXPECT_FLOAT_EQ(text->shownLetters, 6.0f);
  EXPECT_EQ(notices, 2);

  notices = 0;
  text = shown("   ", 0.05f, 10);
  EXPECT_EQ(text->quadsUsed, 0u);
  EXPECT_EQ(text->GetLiveContext().lettersEmitted, 3);
  EXPECT_EQ(notices, 0);

  // The first update runs the leading commands; each later one shows what the one before it
  // counted.
  const struct {
    const char* text;
    float defaultSpeed;
    uint32_t quads;  // after 4 updates of 0.1 s
  } speeds[] = {
      {"<W2000>AAAAAAAAAAAAAAAAAAAA", 1.0f, 10},  // 2, then 4 a step
      {"<W1000>AAAAAAAAAAAAAAAAAAAA", 0.5f, 3},   // the default factor, 0.5
      {"<W1001>AAAAAAAAAAAAAAAAAAAA", 0.5f, 5},   // 1, then 2.002 a step
      {"<W0>AAAAAAAAAAAAAAAAAAAA", 1.0f, 2},
      {"AA<W0>AAAAAAAAAAAAAAAAAA", 1.0f, 4},
  };
  for (const auto& c : speeds) {
    SCOPED_TRACE(c.text);
    text = shown(c.text, 0.1f, 4, c.defaultSpeed);
    EXPECT_EQ(text->quadsUsed, c.quads);
  }
  // Frozen until the next StartSequence, which begins again from nothing.
  for (int i = 0; i < 20; ++i) text->OnUpdate(0.1f, nullptr);
  EXPECT_EQ(text->quadsUsed, 4u);
  EXPECT_FLOAT_EQ(text->shownLetters, 4.0f);
  text->StartSequence();
  EXPECT_EQ(text->quadsUsed, 0u);
  EXPECT_FLOAT_EQ(text->GetLiveContext().speedFactor, 1.0f);
  text->OnUpdate(0.1f, nullptr);
  text->OnUpdate(0.1f, nullptr);
  EXPECT_EQ(text->quadsUsed, 2u);

  text = shown("AAAAAAAAAA", 0.1f, 2);
  text->textFlag |= Text::SequenceHold;
  for (int i = 0; i < 5; ++i) text->OnUpdate(0.1f, nullptr);
  EXPECT_EQ(text->quadsUsed, 2u);
  text->textFlag &= ~Text::SequenceHold;
  text->OnUpdate(0.1f, nullptr);
  EXPECT_EQ(text->quadsUsed, 4u);
}

TEST_F(TextRenderTest, APauseHoldsTheShownLettersForItsTime) {
  Text* text = NewText(Text::Sequence, "AAA<w500>AAAA");
  EXPECT_EQ(text->pauseCount, 1u);
  EXPECT_EQ(text->pauseLetters[0], 3);
  text->StartSequence();
  std::vector<uint32_t> shown;
  for (int i = 0; i < 40; ++i) {
    text->OnUpdate(0.05f, nullptr);
    shown.push_back(text->quadsUsed);
  }
  const auto first = std::find(shown.begin(), shown.end(), 3u);
  const auto after = std::find(shown.begin(), shown.end(), 4u);
  ASSERT_NE(first, shown.end());
  ASSERT_NE(after, shown.end());
  // Three letters for the pause's 0.5 s (ten updates), give or take the update that reaches it.
  const auto held = after - first;
  EXPECT_GE(held, 10);
  EXPECT_LE(held, 12);
  EXPECT_EQ(shown.back(), 7u);
}

TEST_F(TextRenderTest, TheGpuHolderOutlivesTheFramesInFlightAfterTheTextIsDeleted) {
  Text* text = NewText(Text::Shadow, "AB");
  text->UpdateSequence(0.0f);
  Text::GraphicsResouceHolder* holder = text->GetHolder();
  texts_.clear();
  delete text;
  device_->RunReleasePass();
  // Still there for a frame that draws it (the sanitizers would see a freed holder here).
  EXPECT_EQ(holder->quads.GetCount(), 4u);
  EXPECT_NE(holder->letterMesh, nullptr);
  // Gone after the next present; the device's finalisation would free anything left.
  device_->Present(0);
  device_->RunReleasePass();
}

TEST_F(TextRenderTest, AnUnchangedTextKeepsItsLastStepAndANewStringPlaceOrColourIsDrawnTheNextFrame) {
  vrx::ui::Layout* layout =
      Instance(TextLayout(R"("flag": 654, "alpha": 1, "width": 300, "height": 100, "text_flag": 0, "font_size": 48)"), 5);
  ASSERT_NE(layout, nullptr);
  auto* text = static_cast<Text*>(layout->root->Find("text", 1, false));
  ASSERT_NE(text, nullptr);
  text->SetText("AB");
  vrx::Renderer* renderer = device_->Immediate();
  // The records of the text's quads as the layer's batch uploaded them.
  auto records = [&] {
    const std::vector<uint8_t> bytes = Bytes(Batch(0)->GetInstanceBuffer());
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(text->quadsUsed * 128));
  };
  auto frame = [&] {
    manager_.Update(1.0f / 60.0f);
    manager_.PrepareRender(renderer);
    return records();
  };
  // A matrix no step computes, written where the step places the first quad.
  const vmath::Matrix4 stale = vmath::Matrix4::Scale(vmath::Vector3(9.0f, 9.0f, 9.0f));
  auto isStale = [&] { return std::memcmp(&Quads(*text)[0]->worldMatrix, &stale, sizeof stale) == 0; };
  // The depths the first frame's drawing side gives are taken in by one more step.
  frame();
  frame();
  Quads(*text)[0]->worldMatrix = stale;
  frame();
  EXPECT_TRUE(isStale()) << "an unchanged text keeps what it computed";

  const struct {
    const char* what;
    std::function<void()> change;
    uint32_t quads;
  } changes[] = {
      {"a new string", [&] { text->SetText("ABC"); }, 3},
      {"moved", [&] { text->translation.Set(vmath::Vector3(40.0f, 20.0f, 0.0f)); }, 3},
      {"a new text colour", [&] { text->SetTextColor(0.25f, 0.5f, 1.0f); }, 3},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    Quads(*text)[0]->worldMatrix = stale;
    change.change();
    const std::vector<uint8_t> drawn = frame();
    EXPECT_FALSE(isStale());
    EXPECT_EQ(text->quadsUsed, change.quads);
    layout->root->Update(0.0f, layout);
    manager_.PrepareRender(renderer);
    EXPECT_EQ(drawn, records());
  }
}

TEST_F(TextRenderTest, ATextChangedBeforeOrAfterItsStepIsDrawnAsAFullRebuildDrawsIt) {
  vrx::ui::Layout* layout =
      Instance(TextLayout(R"("flag": 654, "alpha": 1, "width": 300, "height": 100, "text_flag": 0, "font_size": 48)"), 6);
  ASSERT_NE(layout, nullptr);
  auto* text = static_cast<Text*>(layout->root->Find("text", 1, false));
  ASSERT_NE(text, nullptr);
  text->SetText("AB");
  vrx::Renderer* renderer = device_->Immediate();
  // What layer 0 draws: its entries' renderers and the records of its upload.
  auto drawn = [&] {
    std::vector<const void*> entries;
    for (const auto& entry : Batch(0)->GetDrawEntries()) entries.push_back(entry.holder->renderer);
    const std::vector<uint8_t> bytes = Bytes(Batch(0)->GetInstanceBuffer());
    const size_t used = std::min(bytes.size(), entries.size() * 128);
    return std::make_pair(entries, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used)));
  };
  auto expectAsFullRebuild = [&] {
    const auto kept = drawn();
    manager_.NoteDrawChange();
    manager_.PrepareRender(renderer);
    EXPECT_EQ(kept, drawn());
  };
  auto frame = [&] {
    manager_.Update(1.0f / 60.0f);
    manager_.PrepareRender(renderer);
  };
  for (int i = 0; i < 3; ++i) frame();
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"a new string", [&] { text->SetText("ABC"); }},
      {"a shorter string", [&] { text->SetText("A"); }},
      {"a new text colour", [&] { text->SetTextColor(0.25f, 0.5f, 1.0f); }},
      {"letters shown one by one",
       [&] {
         text->textFlag |= Text::Sequence;
         text->SetText("ABCD");
         text->StartSequence();
       }},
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
      expectAsFullRebuild();
      frame();
      expectAsFullRebuild();
      text->textFlag &= ~Text::Sequence;
      text->SetText("AB");
      for (int i = 0; i < 3; ++i) frame();
    }
  }
}

}  // namespace
}  // namespace ui_text_render_test

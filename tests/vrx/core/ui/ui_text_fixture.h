// Shared set-up of the text item tests: the UI drawing fixture with the game's shader pairs, one
// test font written with the font writer (base size 48; "?", the space, the cut mark "…" and the
// letters the tests show) whose glyph cells sit at x = their code, so that a quad's texture
// coordinate names its letter, and readers of the quads a text holds.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text/font.h"
#include "core/ui/ui_text.h"
#include "tools/font_writer/font_writer.h"
#include "ui_render_fixture.h"

namespace ui_text_fixture {

using vrx::ui::Text;

// The font texture's width: a letter quad's u times this is its glyph's code.
inline constexpr float kFontTextureWidth = 256.0f;
inline constexpr uint16_t kBaseSize = 48;

class TextFixture : public ui_render_fixture::UiRenderFixture {
 protected:
  void SetUp() override {
    UiRenderFixture::SetUp();
    InitializeWithGameShaders();
    WriteFont(Letters(), 0);
    vrx::Font::SetInstance(&font_);
    ASSERT_EQ(font_.Initialize(), 0);
    manager_.cutMarkText = "…";
    manager_.emphasisMarkText = "・";
  }

  void TearDown() override {
    for (Text* text : texts_) delete text;
    texts_.clear();
    font_.Finalize();
    vrx::Font::SetInstance(nullptr);
    UiRenderFixture::TearDown();
  }

  static tools::font::Letter Letter(uint32_t code, uint16_t width, int16_t advance, int16_t bearing = 0,
                                    uint8_t flags = 0) {
    tools::font::Letter letter;
    letter.code = code;
    letter.flags = flags;
    letter.x = static_cast<uint16_t>(code);
    letter.width = width;
    letter.height = 40;
    letter.offsetY = 8;
    letter.bearingX = bearing;
    letter.advance = advance;
    return letter;
  }

  // The test font's letters, in ascending code order.
  static std::vector<tools::font::Letter> Letters() {
    std::vector<tools::font::Letter> letters = {
        Letter(' ', 16, 24),  Letter('/', 20, 24),  Letter('<', 24, 28), Letter('>', 24, 28),
        Letter('?', 24, 28),  Letter('A', 30, 32, -2), Letter('B', 30, 32, 1), Letter('I', 24, 28),
        Letter('Q', 24, 28),  Letter('W', 60, 62),  Letter('X', 24, 28), Letter('h', 20, 22, 0, vrx::Font::kLetterHalfWidth),
        Letter('x', 24, 28),  Letter(0x2026, 30, 32)};
    for (const uint32_t code : {0x304Bu, 0x3058u, 0x3093u, 0x30FBu, 0x5B57u, 0x6F22u}) {
      letters.push_back(Letter(code, 40, 44));
    }
    return letters;
  }

  // Writes font "main" and the configuration that lists it.
  static void WriteFont(const std::vector<tools::font::Letter>& letters, int16_t margin) {
    tools::font::Description description;
    description.defaultSize = kBaseSize;
    description.glyphMargin = margin;
    for (const tools::font::Letter& letter : letters) description.glyphs.push_back(tools::font::MakeGlyph(letter));
    WriteFile("asset/common/font/main.fnt", tools::font::WriteFont(description));
    WriteTexture("main", static_cast<uint32_t>(kFontTextureWidth), 64);
    WriteLayout("asset/asset_config.json", R"({"Font": [{"name": "main"}]})");
  }

  // A text item the fixture deletes, with the given flags and string.
  Text* NewText(uint32_t flags, const char* string = nullptr) {
    auto* text = static_cast<Text*>(vrx::ui::CreateText(nullptr));
    texts_.push_back(text);
    text->textFlag = flags;
    if (string != nullptr) text->SetText(string);
    return text;
  }

  static std::vector<Text::ItemRenderer*> Quads(const Text& text) {
    std::vector<Text::ItemRenderer*> quads;
    for (uint32_t i = 0; i < text.quadsUsed; ++i) quads.push_back(text.GetHolder()->quads[i]);
    return quads;
  }

  // The codes of the letters drawn, in order (no shadows, outlines or icons).
  static std::u16string Drawn(const Text& text) {
    std::u16string codes;
    for (const Text::ItemRenderer* quad : Quads(text)) {
      if (quad->kind != Text::ItemRenderer::kLetter || quad->shadow || quad->outline) continue;
      codes += static_cast<char16_t>(std::lround(quad->uvRect[0] * kFontTextureWidth));
    }
    return codes;
  }

  static float CentreX(const Text::ItemRenderer& quad) { return quad.localMatrix.col[3].x; }
  static float CentreY(const Text::ItemRenderer& quad) { return quad.localMatrix.col[3].y; }
  static float Width(const Text::ItemRenderer& quad) { return quad.localMatrix.col[0].x; }
  static float Height(const Text::ItemRenderer& quad) { return quad.localMatrix.col[1].y; }

  vrx::Font font_;
  std::vector<Text*> texts_;
};

}  // namespace ui_text_fixture

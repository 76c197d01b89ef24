// Random bytes as a string of a text table shown by a UI text item: byte 0 and the low two bits of
// byte 1 the text flags, the rest of byte 1 the box width, mono-space and alignment, the rest the
// string (an inner NUL ends it, as it would in a table). The item measures it, draws it whole and
// letter by letter with icons, ruby, emphasis and cut marks, and its head tags are parsed. Whatever
// the string holds, layout ends, the bounds hold what was measured, the head tags end inside the
// string, and nothing reads outside it (the sanitizers catch that).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/text/font.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "fuzz_support.h"
#include "tools/dds_writer/dds_writer.h"
#include "tools/font_writer/font_writer.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace {

using fuzz::Require;

// Icons of every number, some with a cell of no height and some past the icon slots.
struct FuzzIcons : vrx::ui::IconDataFinder {
  void GetIconRect(float rect[4], int32_t icon) override {
    rect[0] = static_cast<float>(icon % 7);
    rect[1] = 0.0f;
    rect[2] = 24.0f;
    rect[3] = icon % 5 == 0 ? 0.0f : 16.0f;
  }
  uint32_t GetIconTexture(int32_t icon) override { return static_cast<uint32_t>(icon) % 300u; }
};

struct TextParser : vrx::ui::TextTagParser {
  // Takes "<P...>" as the game's own; anything else is not its.
  const char* Parse(const char* tag, const char*, bool) override {
    if (*tag != 'P') return tag;
    const char* close = std::strchr(tag, '>');
    return close != nullptr ? close : tag;
  }
};

vrx::Font* g_font = nullptr;
vrx::ui::Manager* g_ui = nullptr;
FuzzIcons g_icons;
TextParser g_parser;

void Stop() {
  vrx::ui::Manager::SetInstance(nullptr);
  delete g_ui;
  g_ui = nullptr;
  vrx::Font::SetInstance(nullptr);
  delete g_font;
  g_font = nullptr;
}

// A font with the printable ASCII letters, the cut and emphasis marks and a few kana, half of
// them half-width, with bearings and offsets of either sign.
std::vector<uint8_t> FontFile() {
  tools::font::Description description;
  description.defaultSize = 48;
  description.glyphMargin = 3;
  std::vector<uint32_t> codes;
  for (uint32_t code = 32; code < 127; ++code) codes.push_back(code);
  for (const uint32_t code : {0x2026u, 0x304Bu, 0x3058u, 0x3093u, 0x30FBu, 0x6F22u}) codes.push_back(code);
  for (const uint32_t code : codes) {
    tools::font::Letter letter;
    letter.code = code;
    letter.flags = static_cast<uint8_t>(code % 8);
    letter.x = static_cast<uint16_t>(code % 256);
    letter.width = static_cast<uint16_t>(10 + code % 50);
    letter.height = static_cast<uint16_t>(30 + code % 20);
    letter.page = static_cast<uint8_t>(code % 3);
    letter.bearingX = static_cast<int16_t>(static_cast<int32_t>(code % 9) - 4);
    letter.offsetY = static_cast<int16_t>(static_cast<int32_t>(code % 13) - 3);
    letter.advance = static_cast<int16_t>(12 + code % 48);
    description.glyphs.push_back(tools::font::MakeGlyph(letter));
  }
  return tools::font::WriteFont(description);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kResources);
  std::string error;
  Require(tools::WriteJSONBinary("asset/asset_config.json", R"({"Font": [{"name": "fuzz"}]})", {}, &error));
  tools::dds::Description texture;
  texture.encoding = tools::dds::Encoding::Masked32;
  texture.width = 256;
  texture.height = 64;
  const std::vector<uint8_t> image = tools::dds::WriteDDS(texture);
  fuzz::WriteFile("asset/dx11/image/fuzz.dds", image.data(), image.size());
  const std::vector<uint8_t> font = FontFile();
  fuzz::WriteFile("asset/common/font/fuzz.fnt", font.data(), font.size());
  g_font = new vrx::Font;
  vrx::Font::SetInstance(g_font);
  Require(g_font->Initialize() == 0);
  g_ui = new vrx::ui::Manager;
  vrx::ui::Manager::SetInstance(g_ui);
  g_ui->cutMarkText = "…";
  g_ui->emphasisMarkText = "・";
  g_ui->iconDataFinder = &g_icons;
  g_ui->defaultTagParser = &g_parser;
  g_ui->textDefaults.outlineShaderIndex = 0;
  std::atexit(Stop);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string string(reinterpret_cast<const char*>(data + 2), size - 2);
  const char* text = string.c_str();
  const size_t length = std::strlen(text);

  vrx::ui::Text item;
  item.textFlag = data[0] | (data[1] & 0x3u) << 8;
  item.width = static_cast<float>((data[1] >> 2 & 0x7u) * 60 + 20);
  item.monoSpace = data[1] >> 5 & 0x3;
  item.align = data[1] >> 7;
  item.minLineScale = 0.5f;
  item.SetText(text);
  Require(item.textBounds[0] <= item.textBounds[2] && item.textBounds[1] <= item.textBounds[3]);
  item.StartSequence();
  for (int frame = 0; frame < 64; ++frame) item.OnUpdate(0.05f, nullptr);
  item.UpdateMaterial();

  const char* rest = vrx::ui::TextTagParser::ParseHeadTags(text, [](int, const char* value, bool) {
    Require(value != nullptr);
  });
  Require(rest >= text && rest <= text + length);
  return 0;
}

// Resident layout 6 of the speech balloon built in code (the content's layouts are empty roots):
// the "text", the frame root "popup" with its fifteen pieces, the two face sprites, the page icon
// "okuri_icon" (and on request its looping clip) and the name plate "name_window" with its "Text"
// and "Window"; and a test font whose printable ASCII letters are laid out 28 apart, so that
// pages have a size.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_manager.h"
#include "tools/font_writer/font_writer.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "ui/message/ui_message.h"
#include "vrx/core/resource/resource_fixture.h"

namespace popup_test {

// Corners 40 x 40, tails 48 x 40; each piece's texture rectangle starts at x = 100 x index, y 10.
inline constexpr float kCorner = 40.0f;
inline constexpr float kTailWidth = 48.0f;
inline constexpr float kPieceRectY = 10.0f;

inline std::string PopupPiece(int index) {
  const bool tail = index >= 11;
  const std::string size = tail ? R"("width": 48, "height": 40)" : R"("width": 40, "height": 40)";
  return std::string(R"({"type": -850496169, "name": ")") + tenvo::ui::Popup::kPieceNames[index] +
         R"(", "flag": 0, "alpha": 1, "sprite_flag": 0, )" + size + R"(, "uv": {"x": )" + std::to_string(100 * index) +
         R"(, "y": 10, "z": 40, "w": 40}})";
}

// Writes "layout/popup.lay" into the test's folder and registers it as layout 6; with
// `pageIconClip` the layout has the page icon's looping clip "okuri_icon_loop".
inline void RegisterPopupLayout(vrx::ui::Manager& ui, bool pageIconClip = false) {
  std::string pieces;
  for (int i = 0; i < 15; ++i) pieces += (i == 0 ? "" : ", ") + PopupPiece(i);
  const std::string clips =
      pageIconClip ? R"(, "AnimationClips": [{"name": "okuri_icon_loop", "end_time": 1, "flag": 1}])" : "";
  const std::string layout = R"({"Layout": {"width": 1920, "height": 1080},
 "Root": {"flag": 1, "alpha": 1, "children": [
   {"type": -1526526060, "name": "popup", "flag": 0, "alpha": 1, "children": [)" +
                             pieces + R"(]},
   {"type": 1682372358, "name": "text", "flag": 0, "alpha": 1, "width": 1600, "height": 600},
   {"type": -850496169, "name": "face_sprite", "flag": 0, "alpha": 1, "sprite_flag": 0},
   {"type": -850496169, "name": "face_sprite_mono", "flag": 0, "alpha": 1, "sprite_flag": 0},
   {"type": -1526526060, "name": "okuri_icon", "flag": 0, "alpha": 1},
   {"type": -1526526060, "name": "name_window", "flag": 0, "alpha": 1, "children": [
     {"type": 1682372358, "name": "Text", "flag": 0, "alpha": 1, "width": 600, "height": 60},
     {"type": 1941373716, "name": "Window", "flag": 0, "alpha": 1}]}]})" +
                             clips + "}";
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("layout/popup.lay", layout, {}, &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout("layout/popup.lay", 6));
}

// Writes font "main" (base size 48; the printable ASCII letters, 24 wide, 28 apart), its texture
// and the asset list naming it; the caller initialises a vrx::Font over them.
inline void WritePopupFont() {
  tools::font::Description description;
  description.defaultSize = 48;
  for (uint32_t code = 0x20; code < 0x7F; ++code) {
    tools::font::Letter letter;
    letter.code = code;
    letter.x = static_cast<uint16_t>(code);
    letter.width = 24;
    letter.height = 40;
    letter.offsetY = 8;
    letter.advance = 28;
    description.glyphs.push_back(tools::font::MakeGlyph(letter));
  }
  resource_test::ResourceFixture::WriteFile("asset/common/font/main.fnt", tools::font::WriteFont(description));
  resource_test::ResourceFixture::WriteTexture("main", 256, 64);
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("asset/asset_config.json", R"({"Font": [{"name": "main"}]})", {}, &error))
      << error;
}

}  // namespace popup_test

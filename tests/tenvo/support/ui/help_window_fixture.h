// The help window's layout 85 built in code ("layout/help.lay": the frame, the picture with its
// overlay, the four contents groups with their row templates, the held-item template, the arrows
// and the two key hints), and the set-up its tests share over the UI command tests' managers: the
// loading thread and loader that load the layout and the pictures, a test font so that texts have
// lines, scripted input, the sound manager over the audio test engine, and the help table rows a
// test gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/text/font.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "shell/shell_async_loader.h"
#include "shell/shell_loading_thread.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "tenvo/support/loading_thread_harness.h"
#include "tenvo/support/ui/ui_command_fixture.h"
#include "tools/font_writer/font_writer.h"
#include "ui/panels/ui_help_window.h"

namespace help_window_test {

using table_test::Row;
using tenvo::ui::HelpWindow;

// Kept as text, not as a number, because Node pastes it unquoted into the JSON, where it is then
// read as a number.
inline constexpr const char* kNumberType = "1858332061";
// The frame is 1260 x 700: centred, the root stands at (960 - 600, 540 - 350).
inline constexpr float kFrameWidth = 1260.0f;
inline constexpr float kFrameHeight = 700.0f;
// Both row templates stand here.
inline constexpr float kTemplateX = 100.0f;
inline constexpr float kTemplateY = 300.0f;

// Builds one JSON object as text. `members` is raw JSON without a leading comma, and `children` is
// a comma-separated list without its brackets; an empty string leaves that part out. The result
// has no trailing comma, so callers put the commas between siblings themselves.
inline std::string Node(const char* type, const std::string& name, const std::string& members = "",
                        const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name +
                     R"(", "flag": 654, "alpha": 1, "scale": {"x": 1, "y": 1, "z": 1})";
  if (!members.empty()) node += ", " + members;
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}
// Takes the children before the members, the other way round from Node, because most null nodes
// here are plain groups.
inline std::string NullNode(const std::string& name, const std::string& children = "", const std::string& members = "") {
  return Node(game_test::kNullType, name, members, children);
}
inline std::string TextNode(const std::string& name) {
  return Node(game_test::kTextType, name, R"("width": 1500, "height": 400, "font_size": 48, "min_line_scale": 1)");
}
inline std::string SpriteNode(const std::string& name, const std::string& children = "") {
  return Node(game_test::kSpriteType, name, R"("width": 64, "height": 64, "uv": {"x": 0, "y": 0, "z": 64, "w": 64})",
              children);
}
inline std::string PageInfo() {
  return NullNode("page_info", Node(kNumberType, "current_num") + "," + Node(kNumberType, "max_num"));
}
// Repeats kTemplateX and kTemplateY as literals, so a change to either place needs the same change
// in the other.
inline std::string TemplateAt() {
  return R"("pos": {"x": 100, "y": 300, "z": 0})";
}

// Names such as "title", "text" and "page_info" come back in several contents groups, so a lookup
// has to name the group first, as Find does with its two paths.
inline std::string HelpLayout() {
  std::string ruled;
  // The comma goes before every node but the first, which gives ruled_line_0 to ruled_line_3 with
  // none left over at either end.
  for (int i = 0; i < 4; ++i) ruled += (i > 0 ? "," : "") + SpriteNode("ruled_line_" + std::to_string(i));
  const std::string help = NullNode("help_contents", TextNode("title") + "," + TextNode("text") + "," +
                                                         NullNode("ruled_lines", ruled) + "," + PageInfo());
  const std::string tips = NullNode("tips_contents", TextNode("title") + "," + TextNode("text"));
  const std::string iconRow = SpriteNode("at_icon") + "," + SpriteNode("icon") + "," + TextNode("text_1") + "," +
                              TextNode("text_2") + "," + TextNode("text_3");
  const std::string iconList =
      NullNode("icon_list_contents", TextNode("title") + "," + TextNode("main_text") + "," + TextNode("sub_text") +
                                         "," + PageInfo() + "," + SpriteNode("top_ruled_line") + "," +
                                         NullNode("item_template", iconRow, TemplateAt()) + "," +
                                         NullNode("item_holder"));
  const std::string controller =
      NullNode("controller_contents", TextNode("title") + "," + TextNode("main_text") + "," + TextNode("sub_text") +
                                          "," + PageInfo() + "," + SpriteNode("text_ruled_line") + "," +
                                          NullNode("item_template", TextNode("text"), TemplateAt()) + "," +
                                          NullNode("item_holder"));
  // The width and height repeat kFrameWidth and kFrameHeight as literals; the constants and this
  // text have to change together.
  const std::string frame = Node(game_test::kSpriteType, "frame",
                                 R"("width": 1260, "height": 700, "sprite_flag": 1, "uv_scale_x": 1, "uv_scale_y": 1)");
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1, "children": [)" +
         frame + "," + SpriteNode("image", NullNode("button_icon_overlay")) + "," + help + "," + tips + "," +
         iconList + "," + controller + "," + SpriteNode("hold_item_template") + "," +
         NullNode("key_help_cross", TextNode("icon") + "," + TextNode("icon_key_left")) + "," +
         NullNode("key_help_close_icon", TextNode("text")) + "," + SpriteNode("l_arrow") + "," +
         SpriteNode("r_arrow") + R"(]}, "AnimationClips": [{"name": "arrow", "end_time": 1}]})";
}

// Row builders of the help and tips tables.
inline Row Title(uint16_t id, uint16_t flag, uint8_t category, const std::string& title = "title") {
  // The first argument of each column call is its byte offset in the row. The last column here
  // starts at byte 16, inside the 24 bytes LoadHelp declares for "HelpTitle".
  return Row().U16(0, id).U16(2, flag).Str(8, title).U8(16, category);
}
inline Row Page(uint16_t id, uint8_t page, uint8_t kind = 0, const std::string& image = "pic_a",
                const std::string& text = "A", const std::string& sub = "") {
  // The arguments take the page before the kind, but the row stores the kind at byte 2 and the
  // page at byte 3.
  return Row().U16(0, id).U8(2, kind).U8(3, page).Str(8, image).Str(16, text).Str(24, sub);
}
// Flag letters: "A" marks an AT-bonus picture.
inline Row IconRow(uint16_t id, uint8_t page, int32_t picture, const std::string& text1, const std::string& flags = "") {
  // Only the first text varies; the second and third are "two" and "three" in every row, with 400
  // and 800 as the numbers stored ahead of them.
  return Row().U16(0, id).U8(2, page).I32(4, picture).Str(8, text1).F32(16, 400.0f).Str(24, "two").F32(32, 800.0f)
      .Str(40, "three").Flags(48, flags);
}
inline Row ControllerRow(uint16_t id, uint8_t page, uint8_t slot, const std::string& text) {
  return Row().U16(0, id).U8(2, page).U8(3, slot).Str(8, text);
}
inline Row OverlayRow(uint16_t id, uint8_t page, const std::string& text, float x, uint8_t kind) {
  return Row().U16(0, id).U8(2, page).Str(8, text).F32(16, x).F32(20, 30.0f).U8(24, 36).F32(28, 0.5f).U8(32, kind);
}

// Each list becomes one section of the help table in LoadHelp. A list left empty still gives its
// section, with no rows.
struct HelpRows {
  std::vector<Row> titles;
  std::vector<Row> pages;
  std::vector<Row> icons;
  std::vector<Row> controllers;
  std::vector<Row> overlays;
};

// A test loads its rows with LoadHelp or LoadTips, opens a window with Show, then drives it with
// Step or the Press methods and reads the result through Find, TextOf and PlayedSounds. The
// fixture owns the windows and the managers they run on, and DestroyGameObjects takes them down in
// an order that keeps the managers alive until the windows are gone.
class HelpWindowFixture : public test::ListInputFixtureOver<ui_test::UiCommandFixture> {
 protected:
  static constexpr float kDt = 0.05f;

  // A failed ASSERT leaves only this function: gtest then skips the test body but still runs the
  // tear-down, so that has to cope with a set-up that stopped halfway.
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    loading_ = std::make_unique<tenvo::LoadingThread>();
    tenvo::LoadingThread::SetInstance(loading_.get());
    ASSERT_TRUE(loading_->Start());
    loader_ = std::make_unique<tenvo::ASyncLoader>();
    tenvo::ASyncLoader::SetInstance(loader_.get());
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
    // The font's files and the config naming it are written first, so that they exist when
    // Initialize runs.
    WriteHelpFont();
    vrx::Font::SetInstance(&font_);
    ASSERT_EQ(font_.Initialize(), 0);
    WriteLayout("layout/help.lay", HelpLayout());
    // The only sound row is the page sound, under the name "page", which is the name PlayedSounds
    // then gives for it.
    LoadTable(tenvo::datatable::kHolderSE,
              {{"SETableData", sizeof(tenvo::datatable::SETableData), {Row().U32(0, HelpWindow::kPageSound).Str(8, "page")}, {}}});
    KeyboardPlayer(true);
  }
  void DestroyGameObjects() override {
    // The windows go before everything else, while the loader, font and sound manager are still in
    // place; the loader then goes before its thread.
    windows_.clear();
    ListInputFixtureOver::DestroyGameObjects();
    loader_.reset();
    tenvo::ASyncLoader::SetInstance(nullptr);
    loading_.reset();
    tenvo::LoadingThread::SetInstance(nullptr);
    font_.Finalize();
    vrx::Font::SetInstance(nullptr);
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
  }

  // The font "main" of base size 48 with the letters the tests show.
  static void WriteHelpFont() {
    tools::font::Description description;
    description.defaultSize = 48;
    for (const uint32_t code : {uint32_t{' '}, uint32_t{'<'}, uint32_t{'>'}, uint32_t{'?'}, uint32_t{'A'},
                                uint32_t{'B'}, uint32_t{'C'}, uint32_t{'I'}}) {
      tools::font::Letter letter;
      letter.code = code;
      // The letter's code serves as its x in the picture: 'A' stands at 65 and 'B' at 66. The
      // 24-wide glyphs overlap there, but each can be told by its x, and the furthest, 'I' at 73,
      // ends at 97, within the 256-wide texture.
      letter.x = static_cast<uint16_t>(code);
      letter.width = 24;
      letter.height = 40;
      // Offset 8 and height 40 add up to the base size of 48.
      letter.offsetY = 8;
      letter.advance = 28;
      description.glyphs.push_back(tools::font::MakeGlyph(letter));
    }
    WriteFile("asset/common/font/main.fnt", tools::font::WriteFont(description));
    WriteTexture("main", 256, 64);
    WriteLayout("asset/asset_config.json", R"({"Font": [{"name": "main"}]})");
  }

  void LoadHelp(const HelpRows& rows) {
    // The number after each section name is its row size in bytes and has to cover the last column
    // the row builder writes, for example the flags at byte 48 of a 56-byte "HelpIconList" row.
    LoadTable(tenvo::datatable::kHolderHelp, {{"HelpTitle", 24, rows.titles, {}},
                                              {"HelpPage", 32, rows.pages, {}},
                                              {"HelpIconList", 56, rows.icons, {}},
                                              {"HelpController", 16, rows.controllers, {}},
                                              {"HelpOverlayIcon", 40, rows.overlays, {}}});
  }
  // Tips rows: category and title.
  void LoadTips(const std::vector<std::pair<uint8_t, std::string>>& tips) {
    std::vector<Row> rows;
    for (const auto& [category, title] : tips) rows.push_back(Row().U8(32, category).Str(40, title).Str(48, "tip text"));
    LoadTable(tenvo::datatable::kHolderTips, {{"TipsTableData", 56, rows, {}}});
  }

  // Sets the device directly, without any input event. SetUp leaves the keyboard chosen, so a test
  // of the pad's display calls this with false.
  static void KeyboardPlayer(bool keyboard) {
    vrx::Input::GetInstance()->lastInputDevice = keyboard ? 0 : vrx::kLastInputPad;
  }
  uint8_t* Settings() { return save_.GetSystemData().GetSettings(); }

  // The fixture keeps the window until DestroyGameObjects. The returned pointer stays good when
  // more windows are added, since the vector moves only the owning pointers.
  HelpWindow* NewWindow(const HelpWindow::OverflowHandler& handler = {}) {
    windows_.push_back(std::make_unique<HelpWindow>(handler));
    return windows_.back().get();
  }
  // One frame: the window's step, the loads it queued, then the layouts' tweens.
  void Step(HelpWindow* window, float dt = kDt) {
    // Loads queued by this update are run right after it, so the window can first see their
    // outcome in the next step.
    window->Update(dt);
    test::LoadingThreadHarness::Drain(*loading_);
    ui_->Update(dt);
  }
  // Opens and steps until the window shows its page.
  HelpWindow* Show(uint32_t id, uint32_t startPage = 1, bool embedded = false,
                   const HelpWindow::OverflowHandler& handler = {}, bool battle = false, bool tips = false) {
    HelpWindow* window = NewWindow(handler);
    // Set before Open, so that the window already has its first page when it opens.
    window->startPage = startPage;
    EXPECT_TRUE(window->Open(id, battle, -1.0f, -1.0f, tips, embedded));
    // Gives up after 20 steps, one second at kDt. A window that never shows fails the expectation
    // below but is still returned.
    for (int i = 0; i < 20 && window->GetState() != HelpWindow::kShown; ++i) Step(window);
    EXPECT_EQ(window->GetState(), HelpWindow::kShown);
    return window;
  }
  // A frame with one input pressed (fresh) and everything released after it.
  void PressPad(HelpWindow* window, int32_t code) {
    // The input is fresh for a single step, so two calls in a row count as two presses. ReleaseAll
    // also lets go of anything the test was holding before the call.
    Pad(code, kFresh);
    Step(window);
    ReleaseAll();
  }
  void PressAction(HelpWindow* window, int32_t action) {
    Action(action, kFresh);
    Step(window);
    ReleaseAll();
  }
  void PressExt(HelpWindow* window, int32_t action) {
    Ext(action, kFresh);
    Step(window);
    ReleaseAll();
  }

  // Looks up path0 from the root and then, if given, path1 anywhere below that item, so
  // "tips_contents" with "title" finds the title of that group and not another's. Answers null
  // when either is missing.
  static vrx::ui::Item* Find(const HelpWindow* window, const char* path0, const char* path1 = nullptr) {
    vrx::ui::Item* item = window->layout->root->Find(path0, 1, false);
    return item != nullptr && path1 != nullptr ? item->Find(path1, vrx::ui::kFindWholeTree, false) : item;
  }
  // A missing item or one of another type gives "(none)", so a comparison fails with a readable
  // text; the type check is also what makes the cast valid.
  static const char* TextOf(vrx::ui::Item* item) {
    return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item)->GetText()
                                                                            : "(none)";
  }
  static float Y(const vrx::ui::Item* item) { return item->translation.current.y; }
  static float X(const vrx::ui::Item* item) { return item->translation.current.x; }

  // The sound effects played, by file name.
  std::vector<std::string> PlayedSounds() const {
    // Nothing here clears the engine's commands, so the list runs from the start of the test in
    // queue order. Commands that are not plays give null from PlayOf and are passed over.
    std::vector<std::string> names;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(command)) names.push_back(play->name);
    }
    return names;
  }
  uint32_t TextureRequests() const {
    // Counts what the loader's list holds at the moment of the call.
    uint32_t count = 0;
    for (const tenvo::ASyncLoadRequest* request : loader_->GetRequests()) {
      count += request->kind == tenvo::ASyncLoadRequest::kTexture ? 1 : 0;
    }
    return count;
  }

  std::unique_ptr<tenvo::LoadingThread> loading_;
  std::unique_ptr<tenvo::ASyncLoader> loader_;
  vrx::audio::Audio audio_;
  // Handed to audio_ and ended through DestroyImpl; the fixture never deletes it itself.
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;
  vrx::Font font_;
  // Declared last, so the windows would also be destroyed first by member order, ahead of the
  // managers above.
  std::vector<std::unique_ptr<HelpWindow>> windows_;
};

}  // namespace help_window_test

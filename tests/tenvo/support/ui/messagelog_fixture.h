// Set-up of the message log page tests over the text item tests' set-up (UI manager with the game's
// shaders, one test font of base size 48, device and resource cache): the save data whose ring and
// history the pages read, the data tables with the cursor's sound effect and the active-voice rows
// a test gives, the audio engine that records the plays, an input whose key states a test sets,
// the default key bindings linked, and the template layout 66 and a page layout written here.
//
// The test font's letters are 48 high: a line of text measures 1 (its line record) + 48 = 49, so a
// nameless message row is 49 + 39 = 88 high. The page's view lies between y 200 and 800 (600 high);
// the list slides to y 200 when the page opens.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/input/input_mouse_device.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "messagelog/messagelog_link.h"
#include "messagelog/messagelog_menu.h"
#include "messagelog/messagelog_text_window.h"
#include "messagelog/messagelog_text_window_entry.h"
#include "savedata/savedata_manager.h"
#include "shell/shell_key_config.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/support/fake_input.h"
#include "ui/panels/ui_plugin.h"
#include "vrx/core/datatable/table_fixture.h"
#include "vrx/core/ui/ui_text_fixture.h"

namespace messagelog_fixture {

using tenvo::messagelog::TextWindow;

inline constexpr const char* kNull = "-1526526060";
inline constexpr const char* kSprite = "-850496169";
inline constexpr const char* kText = "1682372358";
inline constexpr const char* kWindow = "1941373716";

inline constexpr int32_t kPageLayoutId = 65;
inline constexpr float kTop = 200.0f;
inline constexpr float kBottom = 800.0f;
inline constexpr float kBarHeight = 600.0f;
// The thumb's frame: the least height it takes.
inline constexpr float kThumbFrameHeight = 8.0f;
// A nameless one-line message row.
inline constexpr float kMessageRowHeight = 88.0f;

// A layout node that takes its parent's translation, rotation, scale and render layer (item flags
// 0x28E), as the game's layouts do, so that hit tests see rows where they are drawn.
inline std::string Node(const char* type, const std::string& name, const std::string& members = "",
                        const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 654, "alpha": 1)";
  if (!members.empty()) node += ", " + members;
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

inline std::string LayoutOf(const std::string& children) {
  return R"({"Layout": {"mode": 0, "width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1,
    "children": [)" + children + "]}}";
}

// A hit area of the item's own rectangle.
inline const std::string kMouse = R"("mouse_control": {"control_type": 0, "flag": 2})";

// Window parts of 4 x 4 texels: a nine-part frame keeps the size it is given, and a frame of three
// parts along y its height, with 8 of it for the two ends.
inline std::string Parts(int count) {
  std::string uvs = R"("uvs": [)";
  for (int i = 0; i < count; ++i) uvs += std::string(i == 0 ? "" : ", ") + R"({"x": 0, "y": 0, "z": 4, "w": 4})";
  return uvs + "]";
}

// The rows, the line cursor and the scroll bar the pages clone.
inline std::string TemplateLayout() {
  const std::string row =
      Node(kWindow, "window", R"("window_type": 1, "width": 1400, "height": 100, )" + Parts(9) + ", " + kMouse) + ", " +
      Node(kText, "name", R"("width": 1200, "height": 40, "font_size": 48)") + ", " +
      Node(kText, "text", R"("width": 1200, "height": 300, "font_size": 48)") + ", " +
      Node(kSprite, "separate_line", R"("pos": {"x": 5, "y": 0, "z": 0})") + ", " +
      Node(kNull, "active_voice", "", Node(kSprite, "face")) + ", " +
      Node(kNull, "play_voice", R"("pos": {"x": 1300, "y": 0, "z": 0}, )" + kMouse,
           Node(kSprite, "play") + ", " + Node(kSprite, "icon"));
  const std::string scrollBar =
      Node(kWindow, "bar", R"("window_type": 3, "width": 4, "height": 600, )" + Parts(3)) + ", " +
      Node(kWindow, "cursor", R"("window_type": 3, "width": 4, "height": 40, )" + Parts(3) + ", " + kMouse);
  return LayoutOf(Node(kNull, "item_template", "", row) + ", " + Node(kNull, "cursor", "", Node(kSprite, "image")) +
                  ", " + Node(kNull, "scroll_bar", "", scrollBar));
}

// A page: the page root with its list ("items", which holds an item of its own), its view lines,
// and beside it the slot of the scroll bar (also with an item of its own). `leaveOut` drops the
// item of that name.
inline std::string PageLayout(const std::string& leaveOut = "") {
  auto keep = [&leaveOut](const std::string& name, const std::string& node) {
    return name == leaveOut ? Node(kNull, "unused") : node;
  };
  const std::string lines = keep("top_line", Node(kNull, "top_line", R"("pos": {"x": 0, "y": 200, "z": 0})")) + ", " +
                            keep("bottom_line", Node(kNull, "bottom_line", R"("pos": {"x": 0, "y": 800, "z": 0})"));
  const std::string pageRoot =
      Node(kNull, "message_text_root", "",
           keep("items", Node(kNull, "items", "", Node(kNull, "frame"))) + ", " + Node(kNull, "root", "", lines));
  return LayoutOf(Node(kNull, "page", "", pageRoot + ", " + Node(kNull, "scroll_bar", "", Node(kNull, "bar_frame"))));
}

// An active-voice row: key, speakers, face name, voice ids and text (an empty text names none).
inline table_test::Row VoiceRow(int32_t key, std::vector<uint64_t> speakers, const std::string& face,
                                std::vector<uint64_t> voices, const std::string& text) {
  table_test::Row row;
  row.I32(0, key).Flags(40, "");
  if (!speakers.empty()) row.U16Array(8, 16, speakers);
  if (!face.empty()) row.Str(24, face);
  if (!voices.empty()) row.U32Array(96, 104, voices);
  if (!text.empty()) row.Str(112, text);
  return row;
}

class StillMouse : public vrx::MouseDevice {
 public:
  void Update(float) override {}
};

class MessageLogFixture : public ui_text_fixture::TextFixture {
 protected:
  void SetUp() override {
    TextFixture::SetUp();
    tenvo::savedata::Manager::SetInstance(save_.get());
    tenvo::datatable::Manager::SetInstance(&tables_);
    tables_.CreateHolders();
    LoadTable("table/t_se.tbl", tenvo::datatable::kHolderSE, "SETableData", sizeof(tenvo::datatable::SETableData),
              {table_test::Row().U32(0, kCursorSe).Str(8, "se_cursor")});
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
    input_.mouse = new StillMouse;
    input_.mouseCount = 1;
    vrx::Input::SetInstance(&input_);
    keys_.ResetKeyConfig();
    tenvo::messagelog::Link link;
    link.keyConfig = &keys_;
    link.createCursorMotion = [](int32_t mode) -> vrx::ui::ItemPlugin* {
      return new tenvo::ui::plugin::CursorMotion(mode);
    };
    tenvo::messagelog::InstallLink(&link);
    WriteLayout("layout/messagelog_mes.lay", TemplateLayout());
    ASSERT_TRUE(manager_.RegisterLayout("layout/messagelog_mes.lay", TextWindow::kTemplateLayoutId));
  }

  void TearDown() override {
    window_.reset();
    tenvo::messagelog::InstallLink(nullptr);
    vrx::Input::SetInstance(nullptr);
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
    tenvo::datatable::Manager::SetInstance(nullptr);
    tenvo::savedata::Manager::SetInstance(nullptr);
    TextFixture::TearDown();
  }

  void LoadTable(const std::string& path, uint32_t holder, const char* section, uint32_t rowSize,
                 const std::vector<table_test::Row>& rows) {
    WriteFile(path, table_test::TableBytes({{section, rowSize, rows, {}}}));
    tables_.GetHolder(holder)->Load(path.c_str());
    ASSERT_NE(tables_.GetTable(holder), nullptr) << path;
  }
  void LoadActiveVoices(const std::vector<table_test::Row>& rows) {
    LoadTable("table/t_active_voice.tbl", tenvo::datatable::kHolderActiveVoice, "ActiveVoiceTableData",
              sizeof(tenvo::datatable::ActiveVoiceTableData), rows);
  }

  // Logs `count` one-entry messages "A" without a name.
  void LogMessages(int count) {
    for (int i = 0; i < count; ++i) save_->AddMessageLog("A", nullptr, 0, 0);
  }

  // The page root of a new live page layout (the page written by PageLayout(leaveOut)).
  vrx::ui::Item* NewPage(const std::string& leaveOut = "") {
    if (page_ != nullptr) {
      manager_.ReleaseLayout(page_);
      manager_.UnregisterLayout(kPageLayoutId);
      page_ = nullptr;
    }
    WriteLayout("layout/page.lay", PageLayout(leaveOut));
    if (!manager_.RegisterLayout("layout/page.lay", kPageLayoutId)) return nullptr;
    page_ = manager_.CreateLayout(kPageLayoutId, 1, true);
    return page_ != nullptr ? page_->root->Find("message_text_root", vrx::ui::kFindWholeTree, false) : nullptr;
  }

  // A window of the kind set up on a new page.
  TextWindow& Window(int32_t kind, const std::string& leaveOut = "") {
    window_.reset();
    window_ = std::make_unique<TextWindow>(&menu_, kind);
    window_->Setup(NewPage(leaveOut));
    return *window_;
  }

  // One frame as the game runs it: the window (in the menu's update), then the UI's.
  void Frame(float dt = 1.0f / 60.0f) {
    window_->Update(dt);
    manager_.Update(dt);
  }
  // Opens the window and runs frames until it takes input.
  void OpenAndSettle() {
    window_->Open();
    for (int i = 0; i < 30 && !window_->IsActive(); ++i) Frame(0.05f);
    ASSERT_TRUE(window_->IsActive());
  }

  // Input bits of a pad code (read without keys) until changed.
  void Press(int32_t padCode, uint8_t bits) { input_.states[{padCode, false}] = bits; }
  void ReleaseAll() { input_.states.clear(); }

  // The pointer at layout y (the viewport is the design size), read by the mouse dispatcher.
  void PointAt(float y, float motion) {
    vrx::ui::MouseDispatcher* mouse = manager_.GetMouseDispatcher();
    mouse->enabled = true;
    mouse->viewportWidth = 1920;
    mouse->viewportHeight = 1080;
    input_.mouse->position.x = 960.0f;
    input_.mouse->position.y = y;
    input_.mouse->motion.y = motion;
    mouse->Update(0.0f);
  }

  // How often the cursor's sound effect was played.
  int CursorSounds() const {
    int count = 0;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->code != vrx::audio::kCommandPlaySe) continue;
      count += std::string(test::AudioTestEngine::PlayOf(command)->name) == "se_cursor" ? 1 : 0;
    }
    return count;
  }

  // The rows bound to a line.
  std::vector<TextWindow::Entry*> BoundRows() const {
    std::vector<TextWindow::Entry*> rows;
    for (uint32_t i = 0; i < window_->GetRowCount(); ++i) {
      if (window_->GetRow(i)->logIndex != -1) rows.push_back(window_->GetRow(i));
    }
    return rows;
  }

  static constexpr int32_t kCursorSe = 10002;

  std::unique_ptr<tenvo::savedata::Manager> save_ = std::make_unique<tenvo::savedata::Manager>();
  tenvo::datatable::Manager tables_;
  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;
  test::FakeInput input_;
  tenvo::KeyConfig keys_;
  tenvo::messagelog::MessageLogMenu menu_{0};
  vrx::ui::Layout* page_ = nullptr;
  std::unique_ptr<TextWindow> window_;
};

}  // namespace messagelog_fixture

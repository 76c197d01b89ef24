// The notebook's pages over the field bench with scripted input and a UI manager: a system script
// whose notebook hooks record their page in global work and wait and answer as the test says,
// synthetic layouts written from small JSON builders, and helpers that read works and scripted
// values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "application/links/application_note_menu_link.h"
#include "core/script/script_value.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "item/item_manager.h"
#include "notemenu/notemenu_note_menu.h"
#include "notemenu/notemenu_note_page.h"
#include "core/ui/ui_manager.h"
#include "script/manager/script_manager.h"
#include "shell/shell_async_loader.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace notemenu_test {

// Global work: the open hook writes its page to 1, waits work 6 frames and answers work 4; the
// close hook writes its page to 2, waits work 7 frames and answers work 5. A wait of 0 frames
// returns at once.
inline constexpr char kHookScript[] = R"(function OnNoteMenuOpen
  param page
  push_local -4
  push 1
  command 0 13 2
  drop_values 2
  push 6
  command 0 12 1
  drop_values 1
  push_reg 0
  push 0
  gt
  jump_if_false open_answer
  push_reg 0
  command 0 7 1
  drop_values 1
open_answer:
  push 4
  command 0 12 1
  drop_values 1
  drop_values 1
  return
function OnNoteMenuClose
  param page
  push_local -4
  push 2
  command 0 13 2
  drop_values 2
  push 7
  command 0 12 1
  drop_values 1
  push_reg 0
  push 0
  gt
  jump_if_false close_answer
  push_reg 0
  command 0 7 1
  drop_values 1
close_answer:
  push 5
  command 0 12 1
  drop_values 1
  drop_values 1
  return
)";

// The same file without the close hook.
inline constexpr char kOpenHookOnly[] = R"(function OnNoteMenuOpen
  param page
  push_local -4
  push 1
  command 0 13 2
  drop_values 2
  drop_values 1
  return
)";

inline constexpr int32_t kUntouched = -7;
// The frame time of the tests: one script frame.
inline constexpr float kFrame = 1.0f / 30.0f;

// ---- Layout builders: items as layout files store them ----
inline constexpr const char* kNull = "-1526526060";
inline constexpr const char* kSprite = "-850496169";
inline constexpr const char* kText = "1682372358";
inline constexpr const char* kNumber = "1858332061";
inline constexpr const char* kVertexSprite = "-303882014";
inline constexpr const char* kWindow = "1941373716";

// An item of the kind, shown (or hidden), at (x, y), with further keys and children.
inline std::string Node(const char* type, const std::string& name, const std::string& children = "",
                        float x = 0.0f, float y = 0.0f, bool hidden = false, const std::string& keys = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": )" +
                     (hidden ? "671" : "670") + R"(, "alpha": 1, "pos": {"x": )" + std::to_string(x) +
                     R"(, "y": )" + std::to_string(y) + R"(, "z": 0})";
  if (std::string(type) == kSprite) node += R"(, "sprite_flag": 0, "width": 64, "height": 64)";
  if (!keys.empty()) node += ", " + keys;
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}
// A whole layout: the root's children and clips of one second each.
inline std::string LayoutJson(const std::string& children, const std::vector<std::string>& clips = {},
                              float clipLength = 1.0f) {
  std::string list;
  for (const std::string& clip : clips) {
    if (!list.empty()) list += ", ";
    list += R"({"name": ")" + clip + R"(", "end_time": )" + std::to_string(clipLength) + "}";
  }
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)" + children +
         R"(]}, "AnimationClips": [)" + list + "]}";
}
// The six page-turn clips.
inline std::vector<std::string> PageTurnClips() {
  std::vector<std::string> clips;
  for (int i = 0; i < 6; ++i) clips.push_back("page_anime" + std::to_string(i));
  return clips;
}

// A page's list on "list_root": rows' holder, cursor, scroll arrow and bar, wheel area, the row
// template (sprite, text and the further row children) and the category strip "tab_root" at x 400
// (its holder, tab template, buttons at x -60 and 170).
inline std::string ListRootJson(const std::string& rowChildren = "", const char* rootName = "list_root") {
  const std::string row = Node(kNull, "item_template",
                               Node(kSprite, "sprite") + ", " + Node(kText, "text") +
                                   (rowChildren.empty() ? "" : ", " + rowChildren),
                               0, 0, true);
  const std::string tabs = Node(kNull, "tab_root",
                                Node(kNull, "items") + ", " +
                                    Node(kNull, "item_template",
                                         Node(kSprite, "sprite") + ", " + Node(kText, "text") + ", " +
                                             Node(kText, "ruby"),
                                         0, 0, true) +
                                    ", " + Node(kSprite, "button_l", "", -60) + ", " + Node(kSprite, "button_r", "", 170),
                                400, -90);
  return Node(kNull, rootName,
              Node(kNull, "items") + ", " + Node(kNull, "cursor", Node(kSprite, "sprite")) + ", " +
                  Node(kNull, "scroll_arrow", Node(kSprite, "arrow")) + ", " +
                  Node(kNull, "scroll_bar", Node(kSprite, "bar") + ", " + Node(kSprite, "cursor"), 420) + ", " +
                  Node(kNull, "scroll_area") + ", " + row + ", " + tabs,
              140, 220);
}

// What a synthetic monster page leaves out.
struct BattleLayoutOptions {
  bool badStatusTemplate = true;
  // Further children of the layout's root (the page's list and tabs) and of "note_base".
  std::string rootChildren;
  std::vector<std::string> clips;
};
// The monster page's record panel as the page finds it: the ruled-line templates of base_parts,
// infos with its name, numbers, row templates (hidden), drops and memo, the picture, and
// fixed_texts / change_visible.
inline std::string BattleLayoutJson(const BattleLayoutOptions& options = {}) {
  auto lines = [](const char* name) { return Node(kNull, name, Node(kSprite, "ruled_line_00", "", 0, 10)); };
  const std::string baseParts = Node(kNull, "base_parts", lines("parameters") + ", " + lines("weak_elements") + ", " +
                                                              lines("bad_status") + ", " + lines("memo"));
  std::string numbers;
  for (const char* name : {"base_level", "hp", "stun", "exp", "str", "def", "spd", "ats", "adf", "hit", "avoid"}) {
    numbers += (numbers.empty() ? "" : ", ") + Node(kNumber, name);
  }
  const std::string weak =
      Node(kNull, "template",
           Node(kSprite, "icon") + ", " + Node(kNull, "weak_gauge", Node(kSprite, "gauge")) + ", " + Node(kNumber, "num"),
           100, 300, true);
  const std::string bad = Node(kNull, "template",
                               Node(kSprite, "icon") + ", " + Node(kText, "text") + ", " + Node(kSprite, "valid"), 100,
                               500, true);
  const std::string drops =
      Node(kNull, "drops",
           Node(kNull, "sepith", Node(kNull, "template", Node(kSprite, "icon") + ", " + Node(kNumber, "num"), 10, 0, true)) +
               ", " +
               Node(kNull, "items", Node(kNull, "template", Node(kSprite, "icon") + ", " + Node(kText, "text"), 0, 60, true)));
  const std::string infos =
      Node(kNull, "infos",
           Node(kText, "display_name") + ", " + Node(kNull, "numbers", numbers) + ", " + Node(kNull, "weak_elements", weak) +
               ", " + Node(kNull, "bad_status", options.badStatusTemplate ? bad : Node(kNull, "other")) + ", " + drops +
               ", " + Node(kNull, "memo", Node(kText, "text")) + ", " +
               Node(kNull, "monster_sprite", Node(kVertexSprite, "vertex_sprite")));
  const std::string contents =
      Node(kNull, "page_contents", infos + ", " + Node(kNull, "fixed_texts", Node(kNull, "change_visible")));
  std::string root = Node(kNull, "note_base", baseParts + ", " + contents);
  if (!options.rootChildren.empty()) root += ", " + options.rootChildren;
  return LayoutJson(root, options.clips);
}

class NoteFixture : public test::ListInputFixtureOver<field_bench::FieldBench> {
 protected:
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    vrx::ui::Manager::SetInstance(&ui_);
    for (uint32_t work = 0; work < 8; ++work) Scripts()->SetGlobalWork(work, Int(0));
    Scripts()->SetGlobalWork(1, Int(kUntouched));
    Scripts()->SetGlobalWork(2, Int(kUntouched));
  }
  void TearDown() override {
    DestroyPages();
    vrx::ui::Manager::SetInstance(nullptr);
    ListInputFixtureOver::TearDown();
  }
  // What holds layouts goes before the UI manager.
  virtual void DestroyPages() {}

  // Writes the layout file and registers it under `id`.
  void RegisterLayout(const std::string& path, const std::string& json, int32_t id) {
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary(path, json, {}, &error)) << error;
    ASSERT_TRUE(ui_.RegisterLayout(path.c_str(), id));
  }

  // Loads the system script of the text (the hooks above by default).
  void LoadHooks(const char* text = kHookScript) {
    WriteScript("scena/system", text);
    ASSERT_NE(Scripts()->LoadScript("scena/system", tenvo::script::kOwnerKeyAny, 1, false), nullptr);
  }
  // The close hook waits `frames` frames and answers `answer`.
  void SetCloseHook(int32_t frames, int32_t answer) {
    Scripts()->SetGlobalWork(7, Int(frames));
    Scripts()->SetGlobalWork(5, Int(answer));
  }
  void SetOpenHook(int32_t frames, int32_t answer) {
    Scripts()->SetGlobalWork(6, Int(frames));
    Scripts()->SetGlobalWork(4, Int(answer));
  }

  static tenvo::script::Manager* Scripts() { return tenvo::script::Manager::GetInstance(); }
  static uint32_t Int(int32_t value) { return vrx::script::Value::FromInt(value).GetWord(); }
  static int32_t Work(uint32_t index) { return vrx::script::Value(Scripts()->GetGlobalWork(index)).GetInt(); }
  int32_t CountLogged(const std::string& line) const {
    int32_t count = 0;
    for (const std::string& logged : LogLines()) count += logged == line ? 1 : 0;
    return count;
  }

  vrx::ui::Manager ui_;
};

// A notebook of a type opened on its page, with the picture loader, a text table for the key
// texts, and frames that run the notebook, the UI, the loading thread and the loader.
class NotePageFixture : public NoteFixture {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    loader_ = std::make_unique<tenvo::ASyncLoader>();
    tenvo::ASyncLoader::SetInstance(loader_.get());
    // The save data's item counts look the items up through the item manager.
    tenvo::item::Manager::SetInstance(&items_);
    tenvo::item::Manager::ConnectSaveData(*save_);
  }
  void DestroyPages() override {
    notebook_.reset();
    RunLoadingJobs();
    loader_->DestroyReleasedRequests();
    ui_.DestroyReleasedLayouts();
    ui_.textDefaults.textTable = nullptr;
    tenvo::ASyncLoader::SetInstance(nullptr);
    tenvo::item::Manager::SetInstance(nullptr);
  }
  // The text rows as the UI's text table.
  void LoadTexts(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::vector<table_test::Row> rows;
    for (const auto& [key, text] : texts) rows.push_back(table_test::Row().Str(0, key).Str(8, text));
    LoadSections(tenvo::datatable::kHolderText, {{"TextTableData", 16, rows, {}}});
    ui_.textDefaults.textTable = tables_.GetTextTable();
  }
  // The notebook of the type with the opener's value, run until its page takes input.
  template <typename Page>
  Page* OpenPage(int32_t type, int32_t value = -1) {
    notebook_ = std::make_unique<tenvo::notemenu::NoteMenu>(type, value);
    notebook_->Open();
    for (int i = 0; i < 90 && (FindPage<Page>() == nullptr || FindPage<Page>()->GetState() != tenvo::notemenu::kNoteMain);
         ++i) {
      Frame();
    }
    ClearSoundEffects();
    return FindPage<Page>();
  }
  template <typename Page>
  Page* FindPage() const {
    if (notebook_ == nullptr) return nullptr;
    for (tenvo::menu::MenuBase* child : notebook_->GetChildren()) {
      if (child->GetMenuId() == Page::kMenuId) return static_cast<Page*>(child);
    }
    return nullptr;
  }
  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      notebook_->UpdateMenus(kFrame);
      ui_.Update(kFrame);
      RunLoadingJobs();
      loader_->DestroyReleasedRequests();
      ReleaseAll();
    }
  }
  // Frames until the notebook has no page left (at most `limit`); true when it went.
  template <typename Page>
  bool RunUntilClosed(int limit = 120) {
    for (int i = 0; i < limit && FindPage<Page>() != nullptr; ++i) Frame();
    return FindPage<Page>() == nullptr;
  }
  // Writes the layout file where the page's resource load registers it.
  static void WritePageLayout(const char* path, const std::string& json) {
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary(path, json, {}, &error)) << error;
  }

  std::unique_ptr<tenvo::ASyncLoader> loader_;
  std::unique_ptr<tenvo::notemenu::NoteMenu> notebook_;
  tenvo::item::Manager items_;
};

// The program's content on the field, the notebook made through the application's link: a page
// is reached as the player reaches it from the field. An off-screen renderer of a 1920 x 1080
// game screen draws the monster page's model.
class NoteContentFixture : public NotePageFixture {
 protected:
  void SetUp() override {
    NotePageFixture::SetUp();
    graphics_.SetRenderSize(1920, 1080);
    tenvo::graphics::Manager::SetInstance(&graphics_);
    tenvo::graphics::OffScreenRenderer::SetInstance(&renderer_);
    ASSERT_NO_FATAL_FAILURE(LoadSampleContent());
    tenvo::InstallNoteMenuLink();
    EnterField();
  }
  void DestroyPages() override {
    Field().DestroyMenus();
    tenvo::RemoveNoteMenuLink();
    RunLoadingJobs();
    renderer_.GetImpl().PrepareScreens(nullptr);
    NotePageFixture::DestroyPages();
    tenvo::graphics::OffScreenRenderer::SetInstance(nullptr);
    tenvo::graphics::Manager::SetInstance(nullptr);
  }
  // One game frame: the field (and the notebook it holds), the UI, the screens, the loading jobs.
  void FieldFrame() {
    Step();
    ui_.Update(kFrame);
    renderer_.GetImpl().Update(kFrame);
    renderer_.GetImpl().PrepareScreens(nullptr);
    RunLoadingJobs();
    loader_->DestroyReleasedRequests();
    ReleaseAll();
  }
  // The page of the field's notebook; null while none.
  template <typename Page>
  Page* FieldPage() {
    auto* notebook = static_cast<tenvo::notemenu::NoteMenu*>(Field().noteMenu);
    if (notebook == nullptr) return nullptr;
    for (tenvo::menu::MenuBase* child : notebook->GetChildren()) {
      if (child->GetMenuId() == Page::kMenuId) return static_cast<Page*>(child);
    }
    return nullptr;
  }
  // Frames until the field's notebook page takes input (at most `limit`).
  template <typename Page>
  Page* RunUntilFieldPage(int limit = 180) {
    for (int i = 0; i < limit && (FieldPage<Page>() == nullptr || FieldPage<Page>()->GetState() != tenvo::notemenu::kNoteMain);
         ++i) {
      FieldFrame();
    }
    return FieldPage<Page>();
  }
  // Cancel, then frames until the notebook is gone; true when the field is back in play.
  bool CloseToTheField() {
    Action(21, kFresh);
    for (int i = 0; i < 180 && Field().noteMenu != nullptr; ++i) FieldFrame();
    return Field().noteMenu == nullptr && Field().GetCurrentState() == tenvo::fieldmap::Manager::kStateField;
  }

  tenvo::graphics::Manager graphics_;
  tenvo::graphics::OffScreenRenderer renderer_;
};

}  // namespace notemenu_test

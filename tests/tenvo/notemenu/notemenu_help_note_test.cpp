// The help note in its notebook: the categories each variant offers and their strip, the topics
// listed by their flags, the saved topic and page of each variant, paging past a topic's ends
// with and without wrap, a tab change, and the close by the close hook's own answer.
#include "notemenu/notemenu_help_note.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/ui/ui_layout.h"
#include "notemenu/notemenu_note_menu.h"
#include "savedata/savedata_manager.h"
#include "tenvo/notemenu/notemenu_fixture.h"
#include "ui/list/ui_tab_control.h"
#include "ui/panels/ui_help_window.h"

namespace notemenu_help_note_test {
namespace {

using table_test::Row;
using tenvo::notemenu::HelpNote;
using tenvo::notemenu::NoteMenu;
using namespace notemenu_test;

constexpr uint32_t kFieldRecord = 2045512;
constexpr uint32_t kBattleRecord = 2045520;

struct Topic {
  uint16_t id;
  uint8_t category;
  uint16_t flag = 0;
  int32_t sortKey = 0;
  int pages = 1;
};

std::string HelpLayout() {
  std::string list = ListRootJson();
  const std::string heading = Node(kNull, "separate_template", Node(kSprite, "sprite") + ", " + Node(kText, "text"), 0, 0, true);
  list.insert(list.find(R"({"type": )" + std::string(kNull) + R"(, "name": "tab_root")"), heading + ", ");
  return LayoutJson(list + ", " + Node(kNull, "contents_root", "", 1220, 540), {"in", "out"}, 0.1f);
}

class HelpNoteTest : public NotePageFixture {
 protected:
  void SetUp() override {
    NotePageFixture::SetUp();
    LoadSoundEffects({10002, 10004, 40386});
    WritePageLayout(HelpNote::kLayoutPath, HelpLayout());
  }
  void LoadTopics(const std::vector<uint8_t>& categories, const std::vector<Topic>& topics) {
    std::vector<Row> tabs;
    for (uint8_t id : categories) {
      tabs.push_back(Row().U8(0, id).Str(8, "tab " + std::to_string(id)).Str(16, "ruby").Str(24, "heading " + std::to_string(id)));
    }
    LoadSections(tenvo::datatable::kHolderNoteMenu, {{"NoteHelpCategory", 32, tabs, {}}});
    std::vector<Row> titles;
    std::vector<Row> pages;
    for (const Topic& t : topics) {
      titles.push_back(Row().U16(0, t.id).U16(2, t.flag).I32(4, t.sortKey).Str(8, "topic " + std::to_string(t.id)).U8(16, t.category));
      for (int p = 1; p <= t.pages; ++p) pages.push_back(Row().U16(0, t.id).U8(3, static_cast<uint8_t>(p)).Str(16, "text"));
    }
    LoadSections(tenvo::datatable::kHolderHelp, {{"HelpTitle", 24, titles, {}}, {"HelpPage", 32, pages, {}}});
  }
  // The notebook of the help type (4 the field's, 5 the battle's), run until its page takes input.
  HelpNote* Open(int32_t type = NoteMenu::kTypeHelp) {
    notebook_ = std::make_unique<NoteMenu>(type, -1);
    notebook_->Open();
    for (int i = 0; i < 90 && (Page() == nullptr || Page()->GetState() != tenvo::notemenu::kNoteMain); ++i) Frame();
    ClearSoundEffects();
    return Page();
  }
  HelpNote* Page() const {
    if (notebook_ == nullptr) return nullptr;
    for (tenvo::menu::MenuBase* child : notebook_->GetChildren()) {
      if (child->GetMenuId() == HelpNote::kMenuIdField || child->GetMenuId() == HelpNote::kMenuIdBattle) {
        return static_cast<HelpNote*>(child);
      }
    }
    return nullptr;
  }
  HelpNote::ListMenu& List() const { return *Page()->GetList(); }
  std::vector<int32_t> Tabs() const {
    std::vector<int32_t> ids;
    for (tenvo::ui::TabControllItem* tab : List().tabControll->tabs) ids.push_back(static_cast<HelpNote::TabItem*>(tab)->categoryId);
    return ids;
  }
  // Each row's topic (-1 the heading).
  std::vector<int32_t> Rows() const {
    std::vector<int32_t> rows;
    for (tenvo::ui::ListMenuItem* row : List().rows) rows.push_back(static_cast<HelpNote::ListItemBase*>(row)->topic);
    return rows;
  }
  void Record(uint32_t offset, uint8_t page, uint8_t category, int32_t topic) {
    uint8_t* data = save_->GetPlayData();
    data[offset] = page;
    data[offset + 1] = category;
    std::memcpy(data + offset + 4, &topic, sizeof topic);
  }
};

TEST_F(HelpNoteTest, EachVariantOffersItsCategoriesWithATopicShown) {
  // Category 4's only topic waits on a clear flag; 1 and 3 have topics without one.
  LoadTopics({1, 2, 3, 4, 5}, {{10, 1}, {11, 2}, {12, 3}, {13, 4, 700}, {14, 5}, {15, 1, 701}});
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{1, 2, 3, 5}));
  EXPECT_EQ(Rows(), (std::vector<int32_t>{-1, 10}));
  EXPECT_EQ(List().cursorIndex, 1);
  notebook_.reset();
  scripts_->SetScenarioFlag(701);
  ASSERT_NE(Open(NoteMenu::kTypeBattleHelp), nullptr);
  EXPECT_EQ(Page()->GetVariant(), 1);
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{2, 5}));
  notebook_.reset();
  // Three tabs move the strip left by 300 and its right button right by as much.
  LoadTopics({1, 2, 3}, {{10, 1}, {11, 2}, {12, 3}});
  ASSERT_NE(Open(), nullptr);
  const tenvo::ui::TabControll& strip = *List().tabControll;
  EXPECT_FLOAT_EQ(strip.root->translation.current.x, 400.0f - 300.0f);
  // (The button's cursor motion sways it by a few units.)
  EXPECT_NEAR(strip.nextButtonItem->translation.current.x, 170.0f + 300.0f, 4.0f);
}

TEST_F(HelpNoteTest, EachVariantOpensOnItsOwnRecordAndABadPageOpensPageOne) {
  LoadTopics({1, 2}, {{5, 1, 0, 1, 3}, {7, 1, 0, 2, 3}, {8, 2, 0, 1, 1}});
  Record(kFieldRecord, 2, 1, 7);
  Record(kBattleRecord, 1, 2, 8);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(List().GetCurrentTab()->categoryId, 1);
  EXPECT_EQ(List().GetCursorRow()->topic, 7);
  EXPECT_EQ(Page()->GetHelpWindow()->startPage, 2u);
  notebook_.reset();
  ASSERT_NE(Open(NoteMenu::kTypeBattleHelp), nullptr);
  EXPECT_EQ(List().GetCursorRow()->topic, 8);
  notebook_.reset();
  // A saved page beyond the topic's three pages, and a topic no longer listed.
  Record(kFieldRecord, 9, 1, 7);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Page()->GetHelpWindow()->startPage, 1u);
  notebook_.reset();
  Record(kFieldRecord, 1, 9, 40);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(List().GetCurrentTab()->categoryId, 1);
  EXPECT_EQ(List().cursorIndex, 1);
}

TEST_F(HelpNoteTest, PagingPastATopicsEndsWrapsOnlyWhenAsked) {
  // Sorted by key: 6 (key 1), 5 (key 2, three pages), 4 (key 3).
  LoadTopics({1}, {{4, 1, 0, 3}, {5, 1, 0, 2, 3}, {6, 1, 0, 1}});
  HelpNote* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{-1, 6, 5, 4}));
  page->StepTopic(-1, false);
  EXPECT_EQ(List().cursorIndex, 1);
  page->StepTopic(-1, true);
  EXPECT_EQ(List().cursorIndex, 3);
  EXPECT_EQ(page->GetHelpWindow()->startPage, 1u);
  page->StepTopic(-1, false);
  EXPECT_EQ(List().GetCursorRow()->topic, 5);
  EXPECT_EQ(page->GetHelpWindow()->startPage, 3u);
  page->StepTopic(1, false);
  page->StepTopic(1, false);
  EXPECT_EQ(List().cursorIndex, 3);
  page->StepTopic(1, true);
  EXPECT_EQ(List().cursorIndex, 1);
  EXPECT_EQ(page->GetHelpWindow()->startPage, 1u);
}

TEST_F(HelpNoteTest, ATabChangeRebuildsTheListAndTheCloseHookDecidesTheClose) {
  LoadHooks();
  SetOpenHook(0, 1);
  LoadTopics({1, 2}, {{4, 1}, {5, 2}, {6, 2}});
  HelpNote* page = Open();
  ASSERT_NE(page, nullptr);
  // A 1 left by the open hook does not close the page.
  EXPECT_EQ(Work(1), HelpNote::kOpenHookPage);
  Frame();  // the next-tab button up: the strip takes it
  EXPECT_EQ(page->GetState(), tenvo::notemenu::kNoteMain);
  Pad(268, kFresh);
  Frame();
  EXPECT_EQ(List().GetCurrentTab()->categoryId, 2);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{-1, 5, 6}));
  EXPECT_EQ(List().cursorIndex, 1);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10004});
  SetCloseHook(0, 0);
  Action(21, kFresh);
  Frame(2);
  EXPECT_EQ(Work(2), HelpNote::kCloseHookPage);
  EXPECT_EQ(page->GetState(), tenvo::notemenu::kNoteMain);
  SetCloseHook(1, 1);
  ClearSoundEffects();
  Action(21, kFresh);
  for (int i = 0; i < 60 && Page() != nullptr; ++i) Frame();
  EXPECT_EQ(Page(), nullptr);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{40386});
}

}  // namespace
}  // namespace notemenu_help_note_test

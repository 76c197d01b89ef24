// The books page in its notebook: the page's texts, arrows and key help, leafing and changing
// titles (with and without wrapping), single mode, the remembered selection, the titles listed by
// obtained item, the pictures' requests, and over the sample content the book a new game gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "application/links/application_note_menu_link.h"
#include "core/text/vrx_hash.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_books_note.h"
#include "notemenu/notemenu_note_menu.h"
#include "savedata/savedata_manager.h"
#include "tenvo/notemenu/notemenu_fixture.h"

namespace notemenu_books_note_test {
namespace {

using table_test::Row;
using tenvo::notemenu::BooksNote;
using tenvo::notemenu::BooksNoteMemory;
using tenvo::notemenu::NoteMenu;
using namespace notemenu_test;

struct Title {
  uint16_t book;
  uint16_t category;
  uint16_t item;
  int pages;
  std::string picture = "";
};

std::string BooksLayout() {
  const std::string contents =
      Node(kNull, "contents_root",
           Node(kText, "title_text") + ", " + Node(kNumber, "current_num") + ", " + Node(kNumber, "max_num") + ", " +
               Node(kText, "contents_text") + ", " + Node(kSprite, "image"));
  const std::string base =
      Node(kNull, "note_base", Node(kNull, "base_lines", Node(kSprite, "ruled_line_00")) + ", " + contents);
  std::vector<std::string> clips = PageTurnClips();
  for (const char* clip : {"note_in", "note_out", "note_in_single", "note_out_single", "lr_arrow"}) clips.push_back(clip);
  return LayoutJson(base + ", " + Node(kSprite, "l_arrow") + ", " + Node(kSprite, "r_arrow") + ", " +
                        Node(kNull, "key_help_close_icon", Node(kText, "text"), 0, 0, true) + ", " +
                        ListRootJson("", "title_root"),
                    clips, 0.2f);
}

class BooksNoteTest : public NotePageFixture {
 protected:
  void SetUp() override {
    NotePageFixture::SetUp();
    LoadSoundEffects({10002, 10004, 10029, 40386});
    WritePageLayout(BooksNote::kLayoutPath, BooksLayout());
    LoadTexts({{"TXT_KEY_HELP_NEXT", "Next"}, {"TXT_KEY_HELP_CLOSE", "Close"}});
  }
  // Categories, titles with their pages ("page <n> of <book>"; a picture on each when given),
  // items for the titles' ids below 5000, and the obtained ones added to the save data.
  void LoadBooks(const std::vector<uint16_t>& categories, const std::vector<Title>& titles,
                 const std::vector<uint16_t>& obtained) {
    std::vector<Row> categoryRows;
    for (uint16_t id : categories) categoryRows.push_back(Row().U16(0, id).Str(8, "tab " + std::to_string(id)));
    std::vector<Row> titleRows;
    std::vector<Row> texts;
    std::vector<Row> items;
    for (const Title& t : titles) {
      titleRows.push_back(Row().U16(0, t.book).U16(2, t.category).Str(8, "title " + std::to_string(t.book)).U16(16, t.item));
      for (int p = 1; p <= t.pages; ++p) {
        Row text;
        text.U16(0, t.book).U16(2, static_cast<uint16_t>(p)).Str(8, "page " + std::to_string(p) + " of " + std::to_string(t.book));
        if (!t.picture.empty()) text.Str(16, t.picture + std::to_string(p));
        texts.push_back(text);
      }
    }
    for (uint16_t item : obtained) items.push_back(Row().U32(0, item).U32(184, 1).Str(200, "book"));
    LoadSections(tenvo::datatable::kHolderBooks, {{"BooksCategory", 24, categoryRows, {}},
                                                  {"BooksTitle", 24, titleRows, {}},
                                                  {"BooksText", 24, texts, {}}});
    LoadSections(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), items, {}}});
    for (uint16_t item : obtained) ASSERT_TRUE(save_->AddItem(item, 1));
  }
  BooksNote* Open(int32_t value = -1) { return OpenPage<BooksNote>(NoteMenu::kTypeBooks, value); }
  BooksNote* Page() const { return FindPage<BooksNote>(); }
  vrx::ui::Item* Find(const char* name) const { return tenvo::notemenu::NoteFind(Page()->GetLayout(), name); }
  const char* TextOf(const char* name) const { return static_cast<vrx::ui::Text*>(Find(name))->GetText(); }
  uint32_t KeyHelp() const { return static_cast<vrx::ui::Text*>(Find("key_help_close_icon")->Find("text", 1, false))->strKeyHash; }
  void Press(int32_t pad) {
    Pad(pad, kFresh);
    Frame();
  }
};

TEST_F(BooksNoteTest, ThePageShowsItsTextCounterArrowsAndKeyHelp) {
  LoadBooks({1}, {{1, 1, 10, 1}, {2, 1, 10, 3}}, {10});
  BooksNote* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetBook(), 1);
  EXPECT_STREQ(TextOf("title_text"), "title 1");
  EXPECT_STREQ(TextOf("contents_text"), "page 1 of 1");
  EXPECT_TRUE(Find("l_arrow")->IsHidden());
  EXPECT_TRUE(Find("r_arrow")->IsHidden());
  EXPECT_EQ(KeyHelp(), vrx::NameHash("TXT_KEY_HELP_CLOSE"));
  // The second title, leafed to its page 2 of 3.
  Press(261);
  ASSERT_EQ(page->GetBook(), 2);
  Press(260);
  EXPECT_EQ(page->GetPage(), 2);
  EXPECT_STREQ(TextOf("contents_text"), "page 2 of 2");
  EXPECT_STREQ(static_cast<vrx::ui::Number*>(Find("max_num"))->text.CStr(), "3");
  EXPECT_FALSE(Find("l_arrow")->IsHidden());
  EXPECT_FALSE(Find("r_arrow")->IsHidden());
  EXPECT_EQ(KeyHelp(), vrx::NameHash("TXT_KEY_HELP_NEXT"));
  // Confirm leafs on; a frame turns one page only, whatever direction is held with it.
  Pad(262, kFresh);
  Action(20, kFresh);
  Frame();
  EXPECT_EQ(page->GetPage(), 3);
}

TEST_F(BooksNoteTest, PastTheEndsTheTitleChangesOnAFreshPressOnlyAndNotWithTwoTitles) {
  LoadBooks({1}, {{1, 1, 10, 2}, {2, 1, 10, 1}, {3, 1, 10, 4}}, {10});
  BooksNote* page = Open();
  // Left on page 1 of the first title: a repeat does nothing, a fresh press opens the last title's
  // last page.
  Pad(262, kRepeatHeld);
  Frame();
  EXPECT_EQ(page->GetBook(), 1);
  Press(262);
  EXPECT_EQ(page->GetBook(), 3);
  EXPECT_EQ(page->GetPage(), 4);
  EXPECT_EQ(page->GetList()->cursorIndex, 2);
  // Right on its last page wraps to the first title's first page.
  Press(260);
  EXPECT_EQ(page->GetBook(), 1);
  EXPECT_EQ(page->GetPage(), 1);
}

TEST_F(BooksNoteTest, WithTwoTitlesTheEndsStayPut) {
  LoadBooks({1}, {{1, 1, 10, 2}, {2, 1, 10, 1}}, {10});
  BooksNote* page = Open();
  Press(262);
  EXPECT_EQ(page->GetBook(), 1);
  EXPECT_EQ(page->GetPage(), 1);
  Press(260);
  Press(260);
  EXPECT_EQ(page->GetBook(), 1);
  EXPECT_EQ(page->GetPage(), 2);
}

TEST_F(BooksNoteTest, SingleModeLeafsOnAndClosesAfterTheLastPageWithoutAMemory) {
  LoadBooks({1}, {{1, 1, 10, 2}, {7, 1, 11, 2}}, {10});
  tenvo::notemenu::StoreNoteMemory(BooksNoteMemory::kRecord, BooksNoteMemory{2, 1, {0, 0}, 1});
  BooksNote* page = Open(7);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsSingle());
  EXPECT_EQ(page->GetBook(), 7);
  EXPECT_TRUE(Find("title_root")->IsHidden());
  EXPECT_FALSE(Find("key_help_close_icon")->IsHidden());
  Action(20, kFresh);
  Frame();
  EXPECT_EQ(page->GetPage(), 2);
  Action(20, kFresh);
  Frame();
  EXPECT_TRUE(RunUntilClosed<BooksNote>());
  const BooksNoteMemory memory = tenvo::notemenu::LoadNoteMemory<BooksNoteMemory>(BooksNoteMemory::kRecord);
  EXPECT_EQ(memory.page, 2);
  EXPECT_EQ(memory.book, 1);
  const std::vector<int32_t> shown(notebook_->GetShownBooks().begin(), notebook_->GetShownBooks().end());
  EXPECT_EQ(shown, std::vector<int32_t>{7});
}

TEST_F(BooksNoteTest, TheNormalPageRemembersItsCategoryTitleAndPage) {
  LoadBooks({1, 2}, {{1, 1, 10, 1}, {10, 2, 10, 1}, {11, 2, 10, 4}}, {10});
  tenvo::notemenu::StoreNoteMemory(BooksNoteMemory::kRecord, BooksNoteMemory{9, 1, {0, 0}, 11});
  // The remembered book's own category decides; page 9 of its 4 shows 4.
  BooksNote* page = Open();
  EXPECT_EQ(page->GetBook(), 11);
  EXPECT_EQ(page->GetPage(), 4);
  EXPECT_EQ(page->GetList()->GetCurrentTab()->categoryId, 2);
  Press(262);
  ASSERT_EQ(page->GetPage(), 3);
  Action(21, kFresh);
  Frame();
  ASSERT_TRUE(RunUntilClosed<BooksNote>());
  BooksNoteMemory memory = tenvo::notemenu::LoadNoteMemory<BooksNoteMemory>(BooksNoteMemory::kRecord);
  EXPECT_EQ(memory.page, 3);
  EXPECT_EQ(memory.category, 2);
  EXPECT_EQ(memory.book, 11);
  notebook_.reset();
  page = Open();
  EXPECT_EQ(page->GetBook(), 11);
  EXPECT_EQ(page->GetPage(), 3);
  // A page above 255 is kept as 255.
  notebook_.reset();
  LoadBooks({1}, {{1, 1, 10, 300}}, {10});
  tenvo::notemenu::StoreNoteMemory(BooksNoteMemory::kRecord, BooksNoteMemory{255, 1, {0, 0}, 1});
  page = Open();
  for (int i = 0; i < 60; ++i) {
    Action(20, kFresh);
    Frame();
  }
  ASSERT_EQ(page->GetPage(), 300);
  Action(21, kFresh);
  Frame();
  ASSERT_TRUE(RunUntilClosed<BooksNote>());
  EXPECT_EQ(tenvo::notemenu::LoadNoteMemory<BooksNoteMemory>(BooksNoteMemory::kRecord).page, 255);
}

TEST_F(BooksNoteTest, TitlesNeedTheirItemObtainedAndAnIdOf5000IsRefusedWithALine) {
  LoadBooks({1, 2, 3}, {{1, 1, 5000, 1}, {2, 1, 10, 1}, {3, 2, 11, 1}, {4, 3, 10, 1}}, {10});
  ClearLog();
  BooksNote* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Logged("不正なアイテムIDでセーブデータにアクセスしようとしています(5000)"));
  // Category 2's only item is not obtained: no tab.
  ASSERT_EQ(page->GetList()->tabControll->tabs.GetCount(), 2u);
  EXPECT_EQ(page->GetList()->GetRowCount(), 1);
  EXPECT_EQ(page->GetList()->GetCursorTitle()->book, 2);
}

TEST_F(BooksNoteTest, EachPictureRequestReleasesThePendingOneAndAnEmptyNameAsksForTheNewspaper) {
  LoadBooks({1}, {{1, 1, 10, 1, "pic"}, {2, 1, 10, 1, "pic"}, {3, 1, 10, 1, "alt"}, {4, 1, 10, 1}}, {10});
  WriteTexture("pic1", 16, 16);
  BooksNote* page = Open();
  EXPECT_STREQ(page->GetImageLoader().GetName(), "pic1");
  EXPECT_NE(page->GetImage()->texture, nullptr);
  // Quickly over the next titles while the loading thread is held: title 2 shares the picture (no
  // request), 3 asks for its own, 4 (no picture) for the newspaper's; only the last stays asked.
  HoldLoading();
  auto held = [this] {
    uint32_t live = 0;
    for (const tenvo::ASyncLoadRequest* request : loader_->GetRequests()) {
      live += request->state.load() != tenvo::ASyncLoadRequest::kReleased ? 1u : 0u;
    }
    return live;
  };
  for (int i = 0; i < 3; ++i) {
    Pad(261, kFresh);
    notebook_->UpdateMenus(kFrame);
    ui_.Update(kFrame);
    ReleaseAll();
    EXPECT_EQ(held(), 1u) << i;
  }
  EXPECT_STREQ(page->GetImageLoader().GetName(), "newspaper00");
  ReleaseLoading();
  Frame(2);
  // No newspaper picture in this folder: the picture stays clear.
  EXPECT_EQ(page->GetImage()->texture, nullptr);
  // Back to the first title: its picture loads and fades in.
  for (int i = 0; i < 3; ++i) {
    Pad(259, kFresh);
    Frame();
  }
  Frame(2);
  EXPECT_STREQ(page->GetImageLoader().GetName(), "pic1");
  EXPECT_NE(page->GetImage()->texture, nullptr);
}

TEST_F(BooksNoteTest, APictureNameOutsideTheDataFoldersIsRefused) {
  LoadBooks({1}, {{1, 1, 10, 1, "../x"}}, {10});
  ClearLog();
  BooksNote* page = Open();
  EXPECT_TRUE(Logged("Refused data path(../x1)"));
  EXPECT_EQ(page->GetImage()->texture, nullptr);
  EXPECT_TRUE(loader_->GetRequests().IsEmpty());
}

// Over the program's content: the book a new game gives, listed on a notebook opened from the
// field.
using BooksNoteContentTest = NoteContentFixture;

TEST_F(BooksNoteContentTest, TheAlmanacOfANewGameIsListedAndThePageClosesBackToTheField) {
  EXPECT_FALSE(Field().OpenNoteMenu(NoteMenu::kTypeBooks, -1));
  // What the new game's script does for the books page.
  scripts_->SetScenarioFlag(66);
  ASSERT_TRUE(save_->AddItem(601, 1));
  ASSERT_TRUE(Field().OpenNoteMenu(NoteMenu::kTypeBooks, -1));
  BooksNote* page = RunUntilFieldPage<BooksNote>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetList()->GetRowCount(), 2);
  EXPECT_EQ(page->GetBook(), 1);
  EXPECT_EQ(page->GetList()->tabControll->tabs.GetCount(), 1u);
  EXPECT_STREQ(page->GetImageLoader().GetName(), "book_harbor01");
  EXPECT_TRUE(CloseToTheField());
}

}  // namespace
}  // namespace notemenu_books_note_test

// The monster page in its notebook: tabs of the categories with a recorded monster, rows in record
// order with their looks and pictures, the remembered selection, the tab change and the close, a
// notebook without any recorded monster, and over the sample content the beetle's page opened from
// the field.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "application/links/application_note_menu_link.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "notemenu/notemenu_battle_note.h"
#include "notemenu/notemenu_note_menu.h"
#include "savedata/savedata_manager.h"
#include "shell/shell_async_loader.h"
#include "tenvo/notemenu/notemenu_fixture.h"
#include "ui/panels/ui_plugin.h"

namespace notemenu_battle_note_test {
namespace {

using table_test::Row;
using tenvo::notemenu::BattleNote;
using tenvo::notemenu::MonsterNoteMemory;
using tenvo::notemenu::NoteMenu;
using namespace notemenu_test;

// One monster as LoadMonsters spreads it over the tables. The name joins its status row to its
// record row, and recorded decides whether its note flag is set in the save. An unrecorded monster
// still gets both rows, so a test can have it listed without having been met.
struct Monster {
  const char* name;
  uint16_t category;
  int32_t recordNumber;
  bool recorded;
  bool boss = false;
};

// The tables, the save flags and the remembered selection have to be in place before the page is
// built, so the tests call LoadMonsters, then Remember where they need it, then Open. The helpers
// that read the list or the layout dereference Page() unchecked and so need an open page; Page()
// itself may be null, which the closing loops rely on.
class BattleNoteTest : public NotePageFixture {
 protected:
  void SetUp() override {
    NotePageFixture::SetUp();
    LoadSoundEffects({10002, 10004, 10029, 40386});
    BattleLayoutOptions options;
    // The list rows are built with an at_icon sprite because the tests read a row's picture
    // through its atIcon.
    options.rootChildren = ListRootJson(Node(kSprite, "at_icon"));
    options.clips = PageTurnClips();
    options.clips.push_back("note_in");
    options.clips.push_back("note_out");
    WritePageLayout(BattleNote::kLayoutPath, BattleLayoutJson(options));
  }
  // Category rows of the ids; monster records and status rows, and the recorded ones' notes.
  void LoadMonsters(const std::vector<uint8_t>& categories, const std::vector<Monster>& monsters) {
    std::vector<Row> categoryRows;
    for (uint8_t id : categories) {
      categoryRows.push_back(Row().U8(0, id).Str(8, "category " + std::to_string(id)).Str(16, "ruby"));
    }
    std::vector<Row> records;
    std::vector<Row> statuses;
    // Counts the records from 1 in the order given, independently of recordNumber, so a test can
    // hand the monsters over in another order than the one the page has to show.
    uint32_t index = 1;
    for (const Monster& m : monsters) {
      records.push_back(Row().Str(0, m.name).I32(8, m.recordNumber).U32(12, index++).U16(16, m.category));
      statuses.push_back(Row()
                             .Str(0, m.name)
                             .Flags(8, m.boss ? "O" : "")
                             .U8(16, 1)
                             .Str(32, m.name)
                             .U8(216, 1)
                             .Str(400, std::string("shown ") + m.name));
    }
    LoadSections(tenvo::datatable::kHolderStatus, {{"StatusParam", sizeof(tenvo::datatable::StatusParam), statuses, {}}});
    LoadSections(tenvo::datatable::kHolderNoteMenu,
                 {{"NoteBattleCategory", 24, categoryRows, {}}, {"NoteMonsRecordData", 40, records, {}}});
    // A failed ASSERT in here leaves just this helper; the calling test runs on with the flags set
    // so far.
    for (const Monster& m : monsters) {
      if (m.recorded) {
        ASSERT_TRUE(save_->SetMonsterNoteFlag(m.name, 0));
      }
    }
  }
  // The leading 1 marks the memory as valid. The category goes in as its id, not as a tab
  // position, while the row is a position within that category's list.
  void Remember(uint8_t category, int32_t row) {
    MonsterNoteMemory memory{1, category, {0, 0}, row};
    tenvo::notemenu::StoreNoteMemory(MonsterNoteMemory::kRecord, memory);
  }
  void Open() { ASSERT_NE(OpenPage<BattleNote>(NoteMenu::kTypeBattle), nullptr); }
  BattleNote* Page() const { return FindPage<BattleNote>(); }
  BattleNote::ListMenu& List() const { return *Page()->GetList(); }
  // There is no range check: i has to be below GetRowCount(), and a negative value would become a
  // huge index through the cast.
  BattleNote::ListItem* ListRow(int32_t i) const {
    return static_cast<BattleNote::ListItem*>(List().rows[static_cast<uint64_t>(i)]);
  }
  // A list without a tab control counts as zero tabs, so the test without recorded monsters can
  // ask without a null check.
  int32_t TabCount() const { return List().tabControll != nullptr ? static_cast<int32_t>(List().tabControll->tabs.GetCount()) : 0; }
  vrx::ui::Item* Find(const char* name) const { return tenvo::notemenu::NoteFind(Page()->GetLayout(), name); }
};

TEST_F(BattleNoteTest, OnlyCategoriesWithARecordedMonsterGetATabAndTheStripMovesByItsWidth) {
  // Category 5 has a row, but its one monster D is unrecorded, so four loaded categories have to
  // end as three tabs with the ids 0, 2 and 3.
  LoadMonsters({0, 2, 3, 5}, {{"A", 0, 1, true}, {"B", 2, 1, true}, {"C", 3, 1, true}, {"D", 5, 1, false}});
  Open();
  ASSERT_EQ(TabCount(), 3);
  const int32_t ids[] = {0, 2, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<BattleNote::TabItem*>(List().tabControll->tabs[static_cast<uint64_t>(i)])->categoryId, ids[i]);
  }
  // The same 314 is taken from the strip's x here and added to the right button's 170 below,
  // giving 86 and 484; the two expectations have to change together.
  EXPECT_FLOAT_EQ(Find("tab_root")->translation.current.x, 400.0f - 314.0f);
  // The right button swings about its new place.
  Frame();
  auto* swing = static_cast<tenvo::ui::plugin::CursorMotion*>(
      Find("button_r")->FindPlugin(tenvo::ui::plugin::kTypeCursorMotion));
  ASSERT_NE(swing, nullptr);
  EXPECT_FLOAT_EQ(swing->baseX, 170.0f + 314.0f);
  EXPECT_FALSE(Find("button_l")->IsHidden());
}

TEST_F(BattleNoteTest, RowsStandInRecordOrderAndAnUnrecordedOneShowsOnlyThePlaceholder) {
  // The monsters come in as C, A, B with the record numbers 30, 10, 20, so the expected A, B, C
  // can only come from sorting by number. A is unrecorded and still takes its place as row 0.
  LoadMonsters({1}, {{"C", 1, 30, true}, {"A", 1, 10, false}, {"B", 1, 20, true}});
  Open();
  ASSERT_EQ(List().GetRowCount(), 3);
  const char* order[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(ListRow(i)->name, order[i]);
    EXPECT_EQ(ListRow(i)->index, i);
  }
  // The placeholder is recognised by its string key, which keeps the test free of the wording; the
  // recorded row after it is compared by its text.
  auto* unrecordedText = static_cast<vrx::ui::Text*>(ListRow(0)->item->Find("text", 1, false));
  EXPECT_EQ(unrecordedText->strKeyHash, BattleNote::kUnrecordedNameKey);
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(ListRow(1)->item->Find("text", 1, false))->GetText(), "shown B");
  // The cursor on the unrecorded row: no model is asked for, its picture stays clear.
  EXPECT_EQ(Page()->GetSelectedName(), ListRow(0)->name);
  // The cursor starts on row 0, which is the unrecorded A, so no character entry may have been
  // made although two recorded rows stand below it.
  EXPECT_TRUE(Page()->GetCharaEntries().IsEmpty());
  EXPECT_EQ(static_cast<vrx::ui::Sprite*>(ListRow(0)->atIcon)->texture, nullptr);
  // A recorded row asked for its picture "at_B".
  EXPECT_STREQ(ListRow(1)->image.GetName(), "at_B");
}

TEST_F(BattleNoteTest, TheRememberedCategoryAndRowAreFoundByIdWithTheFirstAsFallBack) {
  const std::vector<Monster> monsters = {{"A", 0, 1, true}, {"B", 2, 1, true}, {"B2", 2, 2, true},
                                         {"B3", 2, 3, true}, {"C", 3, 1, true}};
  // Category 2 is the second tab and holds B, B2 and B3. Row 1 there is found as it is; row 40
  // lies beyond the three rows, so the tab stays and the cursor falls back to 0. Category 7 has no
  // tab, which leads to tab 0 and row 0.
  const struct {
    uint8_t category;
    int32_t row;
    int32_t tab;
    int32_t cursor;
  } cases[] = {{2, 1, 1, 1}, {7, 0, 0, 0}, {2, 40, 1, 0}};
  bool loaded = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    // The tables and save flags serve the three passes, so they are loaded in the first one only.
    if (!loaded) LoadMonsters({0, 2, 3}, monsters);
    loaded = true;
    Remember(c.category, c.row);
    Open();
    EXPECT_EQ(List().tabControll->currentTab, c.tab);
    EXPECT_EQ(List().cursorIndex, c.cursor);
    // The notebook goes before the next pass, so that its Open builds a new page from the memory
    // just stored instead of meeting the old one.
    notebook_.reset();
    RunLoadingJobs();
  }
}

TEST_F(BattleNoteTest, ATabChangeRebuildsOnRowZeroAndTheCloseHookDecidesTheClose) {
  LoadHooks();
  LoadMonsters({0, 2}, {{"A", 0, 1, true}, {"A2", 0, 2, true}, {"B", 2, 1, true}, {"B2", 2, 2, true}});
  // Starting on row 1 makes the later check for row 0 meaningful: the cursor must have been reset
  // by the tab change.
  Remember(0, 1);
  Open();
  ASSERT_EQ(List().cursorIndex, 1);
  Frame();  // the next-tab button up: the strip takes it
  Pad(268, kFresh);
  Frame();
  EXPECT_EQ(List().tabControll->currentTab, 1);
  EXPECT_EQ(List().cursorIndex, 0);
  EXPECT_STREQ(ListRow(0)->name, "B");
  // Both sounds are looked for by membership, as opening and moving may have added others to the
  // list.
  const std::vector<int32_t> played = SoundEffects();
  EXPECT_NE(std::find(played.begin(), played.end(), 10004), played.end());
  EXPECT_NE(std::find(played.begin(), played.end(), 10029), played.end());
  // Down to row 1, then cancel: the hook answers 1 after a frame; the page plays out and keeps
  // the tab and row.
  Pad(261, kFresh);
  Frame();
  ASSERT_EQ(List().cursorIndex, 1);
  SetCloseHook(1, 1);
  // Emptied here so that the list can be compared as a whole after the close, where exactly one
  // sound is expected.
  ClearSoundEffects();
  Action(21, kFresh);
  Frame();
  EXPECT_EQ(Work(2), NoteMenu::kHookBattle);
  // The loop ends as soon as the page is gone; 90 frames are just the limit that turns a page that
  // stays into a failure instead of an endless test.
  for (int i = 0; i < 90 && Page() != nullptr; ++i) Frame();
  EXPECT_EQ(Page(), nullptr);
  // The notebook closes through its states once its page has gone.
  for (int i = 0; i < 4 && !notebook_->IsFinished(); ++i) Frame();
  EXPECT_TRUE(notebook_->IsFinished());
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{40386});
  const MonsterNoteMemory memory = tenvo::notemenu::LoadNoteMemory<MonsterNoteMemory>(MonsterNoteMemory::kRecord);
  EXPECT_EQ(memory.valid, 1);
  // The stored category is the id 2, although the tab shown was at position 1; the row is the one
  // the cursor was moved to before the cancel.
  EXPECT_EQ(memory.category, 2);
  EXPECT_EQ(memory.row, 1);
}

TEST_F(BattleNoteTest, BossRowsTakeTheirOwnStripInBothLooks) {
  LoadMonsters({1}, {{"Boss", 1, 1, true, true}, {"Minion", 1, 2, true}});
  Open();
  auto rect = [](BattleNote::ListItem* row) {
    return static_cast<vrx::ui::Sprite*>(row->item->Find("sprite", 1, false))->textureRect;
  };
  // Row 0 holds the cursor here. The y picks the strip by boss and by look, and z is 360 with the
  // cursor and 315 without it: a boss goes from 1065 to 1005 when the cursor leaves, a common
  // monster from 1125 to 1185 when it arrives.
  EXPECT_FLOAT_EQ(rect(ListRow(0)).y, 1065.0f);
  EXPECT_FLOAT_EQ(rect(ListRow(0)).z, 360.0f);
  EXPECT_FLOAT_EQ(rect(ListRow(1)).y, 1125.0f);
  EXPECT_FLOAT_EQ(rect(ListRow(1)).z, 315.0f);
  Pad(261, kFresh);
  Frame();
  EXPECT_FLOAT_EQ(rect(ListRow(0)).y, 1005.0f);
  EXPECT_FLOAT_EQ(rect(ListRow(0)).z, 315.0f);
  EXPECT_FLOAT_EQ(rect(ListRow(1)).y, 1185.0f);
  EXPECT_FLOAT_EQ(rect(ListRow(1)).z, 360.0f);
}

TEST_F(BattleNoteTest, WithoutARecordedMonsterThereAreNoTabsNorRowsAndCancelStillAsksTheHook) {
  LoadHooks();
  // The category and the monster both exist in the tables; the missing save flag alone leaves the
  // list empty.
  LoadMonsters({1}, {{"A", 1, 1, false}});
  Open();
  EXPECT_EQ(TabCount(), 0);
  EXPECT_EQ(List().GetRowCount(), 0);
  // With no row under the cursor the name is null, so code using the selection has to allow for
  // that.
  EXPECT_EQ(Page()->GetSelectedName(), nullptr);
  SetCloseHook(0, 1);
  Action(21, kFresh);
  Frame();
  EXPECT_EQ(Work(2), NoteMenu::kHookBattle);
  for (int i = 0; i < 90 && Page() != nullptr; ++i) Frame();
  EXPECT_EQ(Page(), nullptr);
}

// Over the program's content: the notebook opened from the field on the beetle recorded in the
// sample battle.
using BattleNoteContentTest = NoteContentFixture;

TEST_F(BattleNoteContentTest, TheBeetlesPageOpensWithItsRecordAndModelAndClosesBackToTheField) {
  ASSERT_TRUE(save_->SetMonsterNoteFlag("Beetle", 0));
  scripts_->SetScenarioFlag(64);
  ASSERT_TRUE(Field().OpenNoteMenu(NoteMenu::kTypeBattle, -1));
  BattleNote* page = RunUntilFieldPage<BattleNote>();
  ASSERT_NE(page, nullptr);
  // The model comes up over several frames. The loop may also run out after 60, which the check of
  // the model state further down then reports.
  for (int i = 0; i < 60 && page->GetModelState() != BattleNote::kModelView; ++i) FieldFrame();
  // Unrecorded monsters get rows as well, so this count rests on the sample content listing a
  // single monster in the beetle's category.
  ASSERT_EQ(page->GetList()->GetRowCount(), 1);
  EXPECT_STREQ(page->GetList()->GetCursorRow()->name, "Beetle");
  EXPECT_EQ(page->GetList()->GetCurrentTab()->categoryId, 1);
  auto* name = static_cast<vrx::ui::Text*>(tenvo::notemenu::NoteFind(page->GetInfos(), "display_name"));
  EXPECT_STREQ(name->GetText(), "Horned Beetle");
  EXPECT_EQ(page->GetModelState(), BattleNote::kModelView);
  EXPECT_GE(page->GetScreen(), 0);
  // The item drop shows the salve.
  auto* drop = static_cast<vrx::ui::Text*>(tenvo::notemenu::NoteFind(page->GetInfos(), "items")->Find(
      "item0", vrx::ui::kFindWholeTree, false)->Find("text", 1, false));
  EXPECT_STREQ(drop->GetText(), "Healing Salve");
  // Without a close hook in the sample scripts, cancel closes the page and the notebook.
  EXPECT_TRUE(CloseToTheField());
}

}  // namespace
}  // namespace notemenu_battle_note_test

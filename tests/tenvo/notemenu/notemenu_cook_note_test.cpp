// The cooking page in its notebook: the tabs and rows of the known recipes, the remembered and
// focused selection, rows that cannot be cooked, the cook entries' places and frames, the choice
// of a cook and of a count, the way back, and over the sample content the page a new game opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "application/links/application_note_menu_link.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_cook_note.h"
#include "notemenu/notemenu_note_menu.h"
#include "savedata/savedata_manager.h"
#include "ui/panels/ui_plugin.h"
#include "tenvo/notemenu/notemenu_cook_fixture.h"

namespace notemenu_cook_note_test {
namespace {

using tenvo::notemenu::CookNote;
using tenvo::notemenu::CookNoteMemory;
using tenvo::notemenu::NoteMenu;
using namespace notemenu_test;

class CookNoteTest : public CookFixture {
 protected:
  // The entries' x in order, the hidden ones left out.
  std::vector<float> ShownEntryX() const {
    std::vector<float> x;
    for (const CookNote::CookEntry* entry : Page()->GetCookEntries()) {
      if (!entry->item->IsHidden()) x.push_back(entry->item->translation.current.x);
    }
    return x;
  }
  float IconFrame(uint64_t entry) const {
    auto* icon = static_cast<vrx::ui::Sprite*>(Page()->GetCookEntries()[entry]->item->Find("icon", 1, false));
    return -icon->textureScroll.current.x;
  }
  // Main, decide, the first cook: the count selector of the cursor's dish.
  CookNote::CountInput* SelectCount() {
    Decide();
    EXPECT_EQ(Page()->GetState(), CookNote::kStateSelectCook);
    Decide();
    EXPECT_EQ(Page()->GetState(), CookNote::kStateSelectCount);
    ClearSoundEffects();
    return Page()->GetCountInput();
  }
};

TEST_F(CookNoteTest, WithoutAKnownRecipeOnlyTheSummaryShowsAndDecideDoesNothing) {
  LoadCooking({0, 1}, {0, 1}, {{1, 11, 0, 0, {0, 0}, {{501, 1}}}});
  Give(501, 3);
  CookNote* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetList()->GetTabCount(), 1);
  EXPECT_EQ(CurrentCategory(), 0);
  EXPECT_EQ(page->GetList()->GetRowCount(), 0);
  EXPECT_TRUE(page->GetList()->iconLeft->IsHidden());
  EXPECT_TRUE(page->GetList()->iconRight->IsHidden());
  EXPECT_FLOAT_EQ(page->GetTopContents()->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(page->GetNormalContents()->alpha.target, 0.0f);
  EXPECT_TRUE(page->GetCommonCursor()->IsHidden());
  Decide();
  EXPECT_EQ(page->GetState(), CookNote::kStateMain);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{});
}

TEST_F(CookNoteTest, TheRememberedCategoryOrTheFocusDishChoosesTheTabAndRow) {
  LoadCooking({0, 1, 2, 3}, {0, 1},
              {{2, 21, 0, 0, {0, 0}, {{501, 1}}},
               {2, 22, 0, 0, {0, 0}, {{501, 1}}},
               {3, 40, 0, 0, {2, 0}, {{501, 1}}},
               {3, 41, 0, 0, {2, 0}, {{501, 1}}},
               {3, 42, 0, 0, {2, 0}, {{501, 1}}}});
  Know({21, 22, 40, 41});
  // Category 1 has no known recipe: tabs 0, 2, 3, the remembered category 2 and its dish 22.
  tenvo::notemenu::StoreNoteMemory(CookNoteMemory::kRecord, CookNoteMemory{1, 2, {0, 0}, 22});
  CookNote* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetList()->GetTabCount(), 3);
  EXPECT_EQ(CurrentCategory(), 2);
  EXPECT_EQ(CursorDish(), 22u);
  EXPECT_FALSE(page->GetList()->iconLeft->IsHidden());
  notebook_.reset();
  // The focus dish decides over the memory.
  page = Open(41);
  EXPECT_EQ(CurrentCategory(), 3);
  EXPECT_EQ(CursorDish(), 41u);
  notebook_.reset();
  // A dish of its category not listed (recipe unknown) leaves row 0.
  page = Open(42);
  EXPECT_EQ(CurrentCategory(), 3);
  EXPECT_EQ(page->GetList()->cursorIndex, 0);
  // Closing remembers the category and the dish under the cursor.
  Cancel();
  ASSERT_TRUE(RunUntilClosed<CookNote>());
  const CookNoteMemory memory = tenvo::notemenu::LoadNoteMemory<CookNoteMemory>(CookNoteMemory::kRecord);
  EXPECT_EQ(memory.valid, 1);
  EXPECT_EQ(memory.category, 3);
  EXPECT_EQ(memory.dish, 40);
}

TEST_F(CookNoteTest, ARowThatCannotBeCookedIsRefusedAndAFullTabShowsItsScrollBar) {
  std::vector<Dish> dishes = {{1, 11, 0, 0, {0, 0}, {{501, 2}}}, {1, 12, 13, 0, {0, 0}, {{501, 1}}}};
  for (int32_t d = 0; d < 14; ++d) dishes.push_back({2, 30 + d, 0, 0, {0, 0}, {{501, 1}}});
  // Dish 12 and its failure 13 have no room left.
  LoadCooking({0, 1, 2}, {0, 1}, dishes, {{12, 1}, {13, 1}});
  std::vector<int32_t> known = {11, 12};
  for (int32_t d = 0; d < 14; ++d) known.push_back(30 + d);
  Know(known);
  Give(501, 1);
  Give(12, 1);
  Give(13, 1);
  tenvo::notemenu::StoreNoteMemory(CookNoteMemory::kRecord, CookNoteMemory{1, 1, {0, 0}, 12});
  CookNote* page = Open();
  ASSERT_EQ(CursorDish(), 12u);
  EXPECT_NE(page->GetList()->GetCursorRow()->flags & CookNote::kFlagCannotCook, 0u);
  Decide();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(page->GetState(), CookNote::kStateMain);
  EXPECT_TRUE(page->GetList()->inputEnabled);
  // Two of the first ingredient are needed and one is owned.
  Press(259);
  ASSERT_EQ(CursorDish(), 11u);
  EXPECT_NE(page->GetList()->GetCursorRow()->flags & CookNote::kFlagCannotCook, 0u);
  // The next tab's 14 rows fill the list: the bar shows, the arrow has nothing below.
  Press(268);
  ASSERT_EQ(CurrentCategory(), 2);
  EXPECT_EQ(page->GetList()->GetRowCount(), 14);
  EXPECT_EQ(page->GetList()->GetCursorRow()->flags & CookNote::kFlagCannotCook, 0u);
  EXPECT_FALSE(Find("scroll_bar")->IsHidden());
  EXPECT_TRUE(Find("scroll_arrow")->IsHidden());
}

TEST_F(CookNoteTest, TheCookEntriesStandByTheirCountAndShowTheirAptitude) {
  LoadCooking({0, 1, 3}, {0, 1, 2},
              {{1, 11, 0, 50, {0, 1, 2}, {{501, 1}}}, {3, 12, 0, 0, {0, 2, 1}, {{501, 1}}}});
  Know({11, 12});
  Give(501, 5);
  CookNote* page = Open(11);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ShownEntryX(), (std::vector<float>{795.0f, 919.0f, 1043.0f}));
  EXPECT_FLOAT_EQ(page->GetCookEntries()[0]->item->translation.current.y, 530.0f);
  EXPECT_FLOAT_EQ(IconFrame(0), 0.0f);
  EXPECT_FLOAT_EQ(IconFrame(1), 1.0f);
  // The specialty cook of a dish whose specialty dish 50 is not known yet.
  EXPECT_FLOAT_EQ(IconFrame(2), 3.0f);
  // A specialty-only dish shows its specialty cook alone, in the middle.
  Press(268);
  ASSERT_EQ(CurrentCategory(), 3);
  EXPECT_EQ(ShownEntryX(), std::vector<float>{925.0f});
  EXPECT_FALSE(page->GetCookEntries()[1]->item->IsHidden());
  EXPECT_FLOAT_EQ(IconFrame(1), 2.0f);
}

TEST_F(CookNoteTest, TwoCooksStandApartAroundTheMiddle) {
  LoadCooking({0, 1}, {0, 1}, {{1, 11, 0, 0, {0, 0}, {{501, 1}}}});
  Know({11});
  Open(11);
  ASSERT_EQ(CurrentCategory(), 1);
  EXPECT_EQ(ShownEntryX(), (std::vector<float>{860.0f, 984.0f}));
}

TEST_F(CookNoteTest, TheCookChoiceWrapsAndCancelGoesBackAStep) {
  LoadCooking({0, 1, 3}, {0, 1, 2}, {{1, 11, 0, 0, {0, 0, 0}, {{501, 1}}}, {3, 12, 0, 0, {0, 0, 2}, {{501, 1}}}});
  Know({11, 12});
  Give(501, 3);
  CookNote* page = Open(11);
  Decide();
  ASSERT_EQ(page->GetState(), CookNote::kStateSelectCook);
  EXPECT_EQ(page->GetSelectedCook(), 0);
  ClearSoundEffects();
  Press(262);
  EXPECT_EQ(page->GetSelectedCook(), 2);
  Press(260);
  EXPECT_EQ(page->GetSelectedCook(), 0);
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10002, 10002}));
  // Only the selected entry blinks.
  EXPECT_FALSE(page->GetCookEntries()[0]->blink->stop);
  EXPECT_TRUE(page->GetCookEntries()[1]->blink->stop);
  Press(260);
  Decide();
  ASSERT_EQ(page->GetState(), CookNote::kStateSelectCount);
  // The selected cook's face is bright, the others dimmed.
  EXPECT_FLOAT_EQ(page->GetCookEntries()[1]->item->Find("chara_face", 1, false)->color.current.x, 1.0f);
  EXPECT_FLOAT_EQ(page->GetCookEntries()[0]->item->Find("chara_face", 1, false)->color.current.x, 0.5f);
  ClearSoundEffects();
  Cancel();
  EXPECT_EQ(page->GetState(), CookNote::kStateSelectCook);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  Cancel();
  EXPECT_EQ(page->GetState(), CookNote::kStateMain);
  // A specialty-only dish goes straight to the count with its specialty cook, and back to the list.
  Press(268);
  ASSERT_EQ(CurrentCategory(), 3);
  Decide();
  ASSERT_EQ(page->GetState(), CookNote::kStateSelectCount);
  EXPECT_EQ(page->GetSelectedCook(), 2);
  Cancel();
  EXPECT_EQ(page->GetState(), CookNote::kStateMain);
}

TEST_F(CookNoteTest, OneDigitCountWrapsAtItsEnds) {
  LoadCooking({0, 1}, {0, 1}, {{1, 11, 0, 0, {0, 0}, {{501, 2}, {502, 1}}}});
  Know({11});
  Give(501, 15);
  Give(502, 9);
  Open(11);
  CookNote::CountInput* count = SelectCount();
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->maximum, 7u);
  EXPECT_EQ(count->digits, 1u);
  EXPECT_EQ(count->value, 1u);
  EXPECT_TRUE(Find("num1")->IsHidden());
  Press(262);
  EXPECT_EQ(count->value, 7u);
  ClearSoundEffects();
  Press(259);
  EXPECT_EQ(count->value, 7u);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{});
  Press(260);
  EXPECT_EQ(count->value, 1u);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10002});
  ClearSoundEffects();
  Press(260);
  EXPECT_EQ(count->value, 1u);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{});
}

TEST_F(CookNoteTest, TwoDigitCountStepsByTensAndOnes) {
  LoadCooking({0, 1}, {0, 1}, {{1, 11, 0, 0, {0, 0}, {{501, 1}}}});
  Know({11});
  Give(501, 35);
  Open(11);
  CookNote::CountInput* count = SelectCount();
  ASSERT_EQ(count->maximum, 35u);
  EXPECT_EQ(count->digits, 2u);
  EXPECT_FALSE(Find("num1")->IsHidden());
  // Left moves the cursor to the tens cell, 31 left of it.
  Press(262);
  ASSERT_EQ(count->digit, 2u);
  EXPECT_FLOAT_EQ(count->cursor->translation.current.x, Find("num1")->translation.current.x - 31.0f);
  Press(259);
  Press(259);
  Press(259);
  EXPECT_EQ(count->value, 31u);
  count->value = 30;
  Press(259);
  EXPECT_EQ(count->value, 35u);
  EXPECT_STREQ(static_cast<vrx::ui::Number*>(Find("num1"))->text.CStr(), "3");
  EXPECT_STREQ(static_cast<vrx::ui::Number*>(Find("num0"))->text.CStr(), "5");
  count->value = 15;
  Press(261);
  EXPECT_EQ(count->value, 5u);
  Press(261);
  EXPECT_EQ(count->value, 1u);
}

TEST_F(CookNoteTest, NothingStartsWithoutACookOrWithNothingToCook) {
  // No cooks: a decide on a cookable row is refused.
  LoadCooking({0, 1}, {}, {{1, 11, 0, 0, {}, {{501, 1}}}});
  Know({11});
  Give(501, 2);
  CookNote* page = Open(11);
  Decide();
  EXPECT_EQ(page->GetState(), CookNote::kStateMain);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
}

TEST_F(CookNoteTest, ACountOfNothingIsRefused) {
  LoadCooking({0, 1}, {0}, {{1, 11, 0, 0, {0}, {{501, 1}}}});
  Know({11});
  Give(501, 1);
  CookNote* page = Open(11);
  Decide();
  ASSERT_EQ(page->GetState(), CookNote::kStateSelectCook);
  // The ingredient went meanwhile: the selector opens on a maximum of 0.
  ASSERT_TRUE(save_->AddItem(501, -1));
  Decide();
  ASSERT_EQ(page->GetState(), CookNote::kStateSelectCount);
  ASSERT_EQ(page->GetCountInput()->value, 0u);
  ClearSoundEffects();
  Decide();
  EXPECT_EQ(page->GetState(), CookNote::kStateSelectCount);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
}

class CookNoteContentTest : public NoteContentFixture {};

TEST_F(CookNoteContentTest, TheKnownSampleDishIsListedAndThePageClosesBackToTheField) {
  EXPECT_FALSE(Field().OpenNoteMenu(NoteMenu::kTypeCook, -1));
  // What the new game's script does for the cooking page: the fish stew's recipe and ingredients.
  scripts_->SetScenarioFlag(65);
  save_->SetItemCooked(611);
  ASSERT_TRUE(save_->AddItem(621, 4));
  ASSERT_TRUE(save_->AddItem(623, 3));
  ASSERT_TRUE(Field().OpenNoteMenu(NoteMenu::kTypeCook, -1));
  CookNote* page = RunUntilFieldPage<CookNote>();
  ASSERT_NE(page, nullptr);
  // The cookbook's tab and the meals' (the memory is empty: the cookbook first).
  EXPECT_EQ(page->GetList()->GetTabCount(), 2);
  Pad(268, kFresh);
  FieldFrame();
  ASSERT_EQ(page->GetList()->GetCurrentTab()->categoryId, 1);
  ASSERT_EQ(page->GetList()->GetRowCount(), 1);
  EXPECT_EQ(page->GetList()->GetCursorRow()->dishId, 611u);
  EXPECT_EQ(page->GetList()->GetCursorRow()->flags & CookNote::kFlagCannotCook, 0u);
  EXPECT_TRUE(CloseToTheField());
}

}  // namespace
}  // namespace notemenu_cook_note_test

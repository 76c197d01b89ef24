// The camp item page over the camp hub, the sample layouts and an item table written by the test:
// the opening from the hub with its layouts, hook and sepith window; decisions refused and
// accepted; a salve used on a member with the voice that names a rescue; the discard question;
// the close hook; and the status-raise test.
#include "campmenu/item/campmenu_item_menu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/item/campmenu_item_list.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_notebook.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "tenvo/campmenu/campmenu_fixture.h"
#include "ui/list/ui_menu.h"
#include "ui/panels/ui_status_list.h"

namespace campmenu_item_menu_test {
namespace {

using table_test::Row;
using tenvo::campmenu::CampMenu;
using tenvo::campmenu::ItemMenu;

// These are chara ids, not roster places: SetUp() puts the two at roster 1 and 2, where Hero() and
// Mage() find them.
constexpr int32_t kHero = 7;
constexpr int32_t kMage = 8;
constexpr uint32_t kSalve = 1;
constexpr uint32_t kSword = 10;
constexpr uint32_t kCharm = 20;
constexpr uint32_t kTonic = 21;   // 500 HP to the whole party
constexpr uint32_t kLetter = 22;  // runs its own script
constexpr uint32_t kStew = 23;    // a dish with a recipe
// The whole-party test hands this to the page as its clock, which makes the choice of speaker
// repeatable.
constexpr uint32_t kSeed = 12345;
constexpr uint16_t kSalveIcon = 33;
constexpr int32_t kDown = 27;      // "menu_down"
constexpr int32_t kDiscard = 75;   // "menu_action2"
constexpr int32_t kNextTab = 30;   // "menu_tab_next"
constexpr int32_t kPreviousTab = 31;
constexpr uint32_t kSingle = 257;

// An item: id, category, sub-category, use letters, attribute letters, target shape and its
// first effect (type, value).
Row Item(uint32_t id, uint8_t category, uint8_t kind, const char* letters, const char* attributes, uint16_t shape = 0,
         uint16_t effect = 0, int32_t value = 0) {
  // The columns are written at the byte offsets of ItemTableData, so a change to that struct must
  // be followed here. Each item gets the same icon and a stack of 99.
  return Row()
      .U32(0, id)
      .U32(4, 0xFFFF)
      .Flags(8, letters)
      .Flags(16, attributes)
      .U8(24, category)
      .U8(25, kind)
      .U16(26, kSalveIcon)
      .U16(32, shape)
      .U16(44, effect)
      .I32(48, value)
      .U32(184, 99)
      .Str(200, "item " + std::to_string(id));
}

// Drives the item page through the hub, one frame at a time. SetUp() writes the tables and a party
// of two, a test puts items in the save data and calls OpenOnItems(), then presses keys and reads
// sounds, script works and page state. Items have to be added before the opening if the list is to
// show them at once.
class CampItemPageTest : public campmenu_test::CampGameFixture {
 protected:
  void SetUp() override {
    CampGameFixture::SetUp();
    LoadSoundEffects({1055, 10000, 10001, 10002, 10004, 10019, 20999});
    std::string error;
    // These two are just written to disk: the page registers them itself under its own ids, and
    // would find an id taken if the fixture had done so.
    for (const char* name : {"camp_item", "status_list"}) ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "message", 8, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "menu0", 30, &error)) << error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(ui_, "button_menu", 31, &error)) << error;
    LoadRows(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
             {Row().Str(0, "hero").Str(32, "hero"), Row().Str(0, "mage").Str(32, "mage")});
    // The sword lacks both letters, so it can be neither used nor discarded. Effect 122 gives back
    // HP (10 for the salve, 500 for the tonic) and 151 raises a status value by 5.
    std::vector<Row> items = {Item(kSalve, 1, 1, "M", "D", kSingle, 122, 10), Item(kSword, 11, 8, "", ""),
                              Item(kCharm, 1, 2, "M", "D", kSingle, 151, 5), Item(kTonic, 1, 1, "M", "D", 1, 122, 500),
                              Item(kLetter, 1, 5, "M", "D").Str(192, "system.MyClose"),
                              Item(kStew, 1, 3, "M", "D", kSingle, 122, 10)};
    // The sepith, ids 310 to 317, have no category that the tab table below names, so holding them
    // adds no row to a tab.
    for (uint32_t i = 0; i < 8; ++i) items.push_back(Row().U32(0, 310 + i).U32(4, 0xFFFF).U32(184, 99999));
    LoadSections(tenvo::datatable::kHolderItem,
                 {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), items, {}},
                  {"ItemTabType", 12, {Row().I32(0, 1).I32(8, 2), Row().I32(0, 11).I32(8, 4)}, {}}});
    // Both rows name the stew: they make it a dish whose recipe can still be learned.
    LoadSections(tenvo::datatable::kHolderNoteMenu,
                 {{"NoteCookItem", sizeof(tenvo::datatable::NoteCookItem), {Row().U8(0, 1).I32(4, kStew)}, {}},
                  {"NoteCookRecipe", sizeof(tenvo::datatable::NoteCookRecipe), {Row().I32(0, kStew)}, {}}});
    SetParty({{kHero, 0}, {kMage, 0}}, 1000);
    LoadNames({chara_test::NameRow(kHero, "Hero", "hero_model", "", "hero", "", 1),
               chara_test::NameRow(kMage, "Mage", "mage_model", "", "mage", "", 2)});
    Field().parties[0].memberLimit = 2;
    // Works 14 to 17 receive the voice call. Starting from kUntouched lets a test tell that no
    // voice was asked for, as a real call may well leave a 0.
    for (uint32_t work = 14; work < 18; ++work) Scripts()->SetGlobalWork(work, Int(campmenu_test::kUntouched));
    ClearSoundEffects();
  }
  tenvo::savedata::Manager& Save() { return *tenvo::savedata::Manager::GetInstance(); }
  tenvo::battle::Status& Hero() { return save_->roster[1]; }
  tenvo::battle::Status& Mage() { return save_->roster[2]; }
  ItemMenu* Items() const { return static_cast<ItemMenu*>(Page(CampMenu::kPageItem)); }
  // Runs at most 90 frames. The state is tested before a frame is run, so a call made while the
  // page is already in that state returns at once. The null test covers the frames before the hub
  // has made the page.
  bool RunUntilPage(int32_t state) {
    for (int i = 0; i < 90; ++i) {
      if (Items() != nullptr && Items()->GetState() == state) return true;
      gameUi_->Update(campmenu_test::kFrameTime);
      Frame();
    }
    return Items() != nullptr && Items()->GetState() == state;
  }
  // The camp opened on the item page, the list taking input.
  void OpenOnItems() {
    OpenCamp(CampMenu::kPageItem, nullptr, false);
    ASSERT_TRUE(RunUntilPage(ItemMenu::kStateItemSelect));
    // One more frame after the state is reached, then the sounds of the opening are dropped, so
    // that a test compares its own sounds alone.
    Step();
    ClearSoundEffects();
  }
  // The game's UI, which owns the yes/no menu, is updated ahead of the camp, in the same order as
  // in RunUntilPage().
  void Step() {
    gameUi_->Update(campmenu_test::kFrameTime);
    Frame();
  }
  // One press and one step. A decision's sound can be read right after it, but the state it leads
  // to may need a further Step().
  void Confirm() {
    Action(campmenu_test::kConfirm, kFresh);
    Step();
  }
  void Press(int32_t extAction) {
    Ext(extAction, kFresh);
    Step();
  }
  // Gives 0 when the cursor is on no row, which no item of the table can be mistaken for, as their
  // ids start at 1.
  uint32_t FocusedId() const {
    const ItemMenu::ItemBase* row = Items()->itemList->GetCursorRow();
    return row != nullptr ? row->GetItemId() : 0;
  }
  // In order: the speaker's chara id, the item id, the item's icon, and 1 if the use brought a
  // member out of danger, else 0.
  std::vector<int32_t> Voice() const { return {Work(14), Work(15), Work(16), Work(17)}; }
  // The yes/no menu of the discard question answered with `row` (-1: cancelled).
  void Answer(int32_t row) {
    // Sets the menu's result directly instead of pressing keys, so the menu makes no sound of its
    // own. Row 0 is yes and row 1 is no. Just the camp's frame follows, in which the page reads
    // the answer.
    tenvo::ui::Menu* menu = gameUi_->GetMenu(0);
    ASSERT_NE(menu, nullptr);
    if (row < 0) {
      menu->cancelled = true;
    } else {
      menu->SetCursorIndex(row, -1, false);
      menu->decided = true;
    }
    Frame();
  }
};

// Held sepith must appear in their own window and not in the list, and the window must keep the
// counts it was opened with.
TEST_F(CampItemPageTest, OpeningFromTheHubShowsTheFirstTabTheSepithAndRunsTheOpenHook) {
  // The counts are 1, 11, 21 and so on up to 71, all different, so a row showing its neighbour's
  // count would fail.
  for (uint32_t i = 0; i < 8; ++i) ASSERT_TRUE(Save().AddItem(310 + i, static_cast<int32_t>(10 * i + 1)));
  ASSERT_TRUE(Save().AddItem(kSalve, 3));
  OpenOnItems();
  ItemMenu* page = Items();
  EXPECT_NE(page->GetLayout(), nullptr);
  EXPECT_EQ(page->statusList->layoutId, ItemMenu::kStatusListLayoutId);
  EXPECT_EQ(Work(3), ItemMenu::kOpenHookTab);
  EXPECT_FALSE(Logged("campmenu: the item page's content is not built yet"));
  // The salve's heading, then the salve, focused; the status list holds both members.
  EXPECT_EQ(page->itemList->GetCurrentTabId(), 2);
  // Nine kinds of item are held, yet there are two rows: the salve and the heading of its
  // sub-category.
  EXPECT_EQ(page->itemList->GetRowCount(), 2);
  EXPECT_EQ(FocusedId(), kSalve);
  EXPECT_EQ(page->statusList->menu->GetRowCount(), 2);
  EXPECT_TRUE(page->itemList->inputEnabled);
  // Eight sepith rows below the template, the eighth 10 further, with the counts of the moment.
  vrx::ui::Item* window = page->GetLayout()->root->Find("sepith_window", vrx::ui::kFindWholeTree, false);
  ASSERT_NE(window, nullptr);
  const float top = window->Find("item_template", 1, false)->translation.current.y;
  // Added after the opening: the first row must still read 1, not 6.
  ASSERT_TRUE(Save().AddItem(310, 5));
  for (int32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    vrx::ui::Item* row = window->Find(("sepith" + std::to_string(i)).c_str(), 1, false);
    ASSERT_NE(row, nullptr);
    // Rows 0 to 6 stand at 0, 50, up to 300 below the template, and row 7 at 350 + 10 = 360.
    EXPECT_FLOAT_EQ(row->translation.current.y - top, 50.0f * static_cast<float>(i) + (i == 7 ? 10.0f : 0.0f));
    auto* num = static_cast<vrx::ui::Number*>(row->Find("num", 1, false));
    EXPECT_STREQ(num->text.CStr(), std::to_string(10 * i + 1).c_str());
  }
}

TEST_F(CampItemPageTest, DecisionsAndTheDiscardKeyAreRefusedOrAcceptedByTheItemsLetters) {
  ASSERT_TRUE(Save().AddItem(kSalve, 1));
  ASSERT_TRUE(Save().AddItem(kSword, 1));
  OpenOnItems();
  ItemMenu* page = Items();
  // The sword (no menu use, not discardable) on tab 4: both refused, the list keeps its input.
  Press(kNextTab);
  // The list opens on tab 2, so two presses pass the empty tab 3 and reach tab 4.
  Press(kNextTab);
  ASSERT_EQ(page->itemList->GetCurrentTabId(), 4);
  ASSERT_EQ(FocusedId(), kSword);
  ClearSoundEffects();
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(page->GetState(), ItemMenu::kStateItemSelect);
  EXPECT_TRUE(page->itemList->inputEnabled);
  ClearSoundEffects();
  Press(kDiscard);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(page->GetState(), ItemMenu::kStateItemSelect);
  // The salve: the discard key asks the question.
  Press(kPreviousTab);
  Press(kPreviousTab);
  ASSERT_EQ(FocusedId(), kSalve);
  ClearSoundEffects();
  Press(kDiscard);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  // The sound comes with the key press, while the question's state is entered a step later.
  Step();
  EXPECT_EQ(page->GetState(), ItemMenu::kStateDiscardConfirm);
}

// Two presses make a use: the first takes the item to the target choice, the second uses it on the
// status row under the cursor, here the hero's. Each round uses up its one copy, so the next
// starts from none.
TEST_F(CampItemPageTest, ASalveOnALowMemberHealsItNamesTheRescueAndTheLastCopyLeavesTheList) {
  struct Case {
    int32_t hp;
    int32_t rescued;
  };
  for (const Case c : {Case{200, 1}, Case{210, 0}}) {
    SCOPED_TRACE(c.hp);
    Hero().hp = c.hp;
    Hero().maxHp = 1000;
    ASSERT_TRUE(Save().AddItem(kSalve, 1));
    OpenOnItems();
    ItemMenu* page = Items();
    ASSERT_EQ(FocusedId(), kSalve);
    Confirm();
    ASSERT_TRUE(RunUntilPage(ItemMenu::kStateUseItem));
    EXPECT_TRUE(page->statusList->menu->inputEnabled);
    ClearSoundEffects();
    Confirm();
    // 10 HP back: 200 of 1000 is in danger (at most 20 %), 210 is not, and 220 is out of it.
    EXPECT_EQ(Hero().hp, c.hp + 10);
    // The healing sound stands alone, without the usual decision sound 10000.
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{1055});
    EXPECT_EQ(Voice(), (std::vector<int32_t>{kHero, static_cast<int32_t>(kSalve), kSalveIcon, c.rescued}));
    EXPECT_EQ(Save().GetItemCount(kSalve), 0u);
    EXPECT_TRUE(Save().IsItemCooked(kSalve));
    EXPECT_EQ(page->useCount, 1u);
    EXPECT_EQ(page->usedOn, static_cast<uint32_t>(kHero));
    // The row stays until the continue step, which finds none left and goes back to the list.
    EXPECT_EQ(FocusedId(), kSalve);
    ASSERT_TRUE(RunUntilPage(ItemMenu::kStateItemSelect));
    Step();
    EXPECT_EQ(page->itemList->GetRowCount(), 0);
    EXPECT_FALSE(page->statusList->menu->inputEnabled);
    // The next round opens a camp of its own, so this one and the field's menus must go first. The
    // pointer is cleared because the camp it named no longer exists.
    delete camp_;
    camp_ = nullptr;
    Field().DestroyMenus();
  }
}

// At 1000 HP the salve has nothing to give back. The refusal must cost nothing: both copies stay,
// no voice is asked for and the use is not counted.
TEST_F(CampItemPageTest, AnItemThatCanDoNothingIsKeptAndTellsSo) {
  Hero().hp = 1000;
  ASSERT_TRUE(Save().AddItem(kSalve, 2));
  OpenOnItems();
  ItemMenu* page = Items();
  Confirm();
  ASSERT_TRUE(RunUntilPage(ItemMenu::kStateUseItem));
  ClearSoundEffects();
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  // The requested state is read, as the page has had a single step since the decision.
  EXPECT_EQ(page->stateMachine.GetRequestedState(), ItemMenu::kStateNoEffect);
  EXPECT_EQ(Save().GetItemCount(kSalve), 2u);
  EXPECT_EQ(Work(14), campmenu_test::kUntouched);
  EXPECT_EQ(page->useCount, 0u);
}

TEST_F(CampItemPageTest, TheDiscardQuestionTakesOneCopyOnYesOnly) {
  ASSERT_TRUE(Save().AddItem(kSalve, 2));
  OpenOnItems();
  ItemMenu* page = Items();
  struct Case {
    const char* name;
    int32_t answer;
    uint32_t left;
  };
  // The rounds build on each other, from two copies: no and cancel leave 2, the first yes leaves
  // 1, the second 0. The focus check at the top of a round also shows that the cursor came back to
  // the salve.
  for (const Case& c : {Case{"no", 1, 2}, Case{"cancel", -1, 2}, Case{"yes", 0, 1}, Case{"yes again", 0, 0}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(FocusedId(), kSalve);
    Press(kDiscard);
    ASSERT_TRUE(RunUntilPage(ItemMenu::kStateDiscardConfirm));
    Step();
    ClearSoundEffects();
    Answer(c.answer);
    EXPECT_EQ(Save().GetItemCount(kSalve), c.left);
    EXPECT_TRUE(SoundEffects().empty());
    ASSERT_TRUE(RunUntilPage(ItemMenu::kStateItemSelect));
    Step();
  }
  // The last copy gone: the list is built again without it.
  EXPECT_EQ(page->itemList->GetRowCount(), 0);
  // Counts the copies thrown away, not the questions asked.
  EXPECT_EQ(page->discardCount, 2u);
}

TEST_F(CampItemPageTest, TheCloseHookKeepsThePageOnTheSameRowOrLetsItClose) {
  ASSERT_TRUE(Save().AddItem(kSalve, 1));
  // Work 5 is the close hook's answer: 0 keeps the page open, 1 lets it close.
  Scripts()->SetGlobalWork(5, Int(0));
  OpenOnItems();
  ItemMenu* page = Items();
  Key(campmenu_test::kEscapeKey, kFresh);
  Step();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10001});
  // Leaves the hook time to answer and the page time to come back, so that a late close would be
  // noticed.
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(page->GetState(), ItemMenu::kStateItemSelect);
  EXPECT_TRUE(page->itemList->inputEnabled);
  EXPECT_EQ(FocusedId(), kSalve);
  Scripts()->SetGlobalWork(5, Int(1));
  Key(campmenu_test::kEscapeKey, kFresh);
  Step();
  for (int i = 0; i < 60 && Items() != nullptr; ++i) Step();
  EXPECT_EQ(Items(), nullptr);
}

// Both questions are static and answered from the tables and the save data, so no camp is opened
// here.
TEST_F(CampItemPageTest, AStatusRaisingItemWorksOnlyWhereTheValueWouldRise) {
  ASSERT_TRUE(Save().AddItem(kCharm, 1));
  EXPECT_TRUE(ItemMenu::IsStatusRaiseItem(kCharm));
  EXPECT_FALSE(ItemMenu::IsStatusRaiseItem(kSalve));
  EXPECT_TRUE(ItemMenu::WouldRaiseStatus(kCharm, kHero));
  // No roster record, no chara, no item row.
  EXPECT_FALSE(ItemMenu::WouldRaiseStatus(kCharm, 99));
  EXPECT_FALSE(ItemMenu::WouldRaiseStatus(kCharm, 0xFFFF));
  EXPECT_FALSE(ItemMenu::WouldRaiseStatus(4999, kHero));
}

TEST_F(CampItemPageTest, AWholePartyItemMarksEveryRowAndPicksTheSpeakerByTheSeed) {
  // The standard fixes the output of mt19937, so the test can work out the same draw as the page:
  // with two candidate rows, an even number picks the hero and an odd one the mage.
  const uint32_t r = std::mt19937(kSeed)();
  const int32_t speaker = r % 2 == 0 ? kHero : kMage;
  struct Case {
    const char* name;
    int32_t hp;
    int32_t rescued;
  };
  // Both in danger and both lifted out of it; then nobody in danger: among all rows.
  for (const Case& c : {Case{"both rescued", 100, 1}, Case{"nobody in danger", 400, 0}}) {
    SCOPED_TRACE(c.name);
    Hero().hp = Mage().hp = c.hp;
    ASSERT_TRUE(Save().AddItem(kTonic, 2));
    OpenOnItems();
    ItemMenu* page = Items();
    // The clock belongs to the page object, so it is replaced again in each round, before the use
    // that reads it.
    page->secondsClock = [] { return kSeed; };
    ASSERT_EQ(FocusedId(), kTonic);
    Confirm();
    ASSERT_TRUE(RunUntilPage(ItemMenu::kStateUseItem));
    EXPECT_FALSE(page->statusList->menu->inputEnabled);
    EXPECT_EQ(page->statusList->menu->cursorIndex, 0);
    // With two members, the list's own cursor marks row 0 and a single copy marks row 1. Input is
    // off because there is no target to choose.
    EXPECT_EQ(page->cursorCopies.GetCount(), 1u);
    ClearSoundEffects();
    Confirm();
    EXPECT_EQ(Hero().hp, c.hp + 500);
    EXPECT_EQ(Mage().hp, c.hp + 500);
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{1055});
    EXPECT_EQ(Voice(), (std::vector<int32_t>{speaker, static_cast<int32_t>(kTonic), kSalveIcon, c.rescued}));
    // There is no single target, so usedOn keeps kNoChara although the voice has a speaker.
    EXPECT_EQ(page->usedOn, ItemMenu::kNoChara);
    // A copy is left: back to the target choice, the rows still marked; cancel leaves it.
    ASSERT_TRUE(RunUntilPage(ItemMenu::kStateUseItem));
    EXPECT_EQ(page->stateMachine.depth, 0);
    Key(campmenu_test::kEscapeKey, kFresh);
    Step();
    ASSERT_TRUE(RunUntilPage(ItemMenu::kStateItemSelect));
    EXPECT_TRUE(page->cursorCopies.IsEmpty());
    delete camp_;
    camp_ = nullptr;
    Field().DestroyMenus();
    // Two copies were added and one was used. Taking away the other lets the next round start from
    // none.
    ASSERT_TRUE(Save().RemoveItem(kTonic, 1));
  }
}

// The preview appears while the charm is merely focused in the list, before it is decided on.
TEST_F(CampItemPageTest, AStatusRaisingItemShowsItsPreviewAndItsMessage) {
  ASSERT_TRUE(Save().AddItem(kCharm, 2));
  OpenOnItems();
  ItemMenu* page = Items();
  ASSERT_EQ(FocusedId(), kCharm);
  // Every row previews the STR it would reach, green where it rises.
  tenvo::ui::StatusListItem* row = page->statusList->GetRow(0);
  vrx::ui::Item* passive = row->rowRoot->Find("passive", vrx::ui::kFindWholeTree, false);
  vrx::ui::Item* status = row->rowRoot->Find("status", vrx::ui::kFindWholeTree, false);
  ASSERT_NE(passive, nullptr);
  EXPECT_FALSE(passive->IsHidden());
  EXPECT_TRUE(status->IsHidden());
  auto* current = static_cast<vrx::ui::Number*>(passive->Find("current_num", vrx::ui::kFindWholeTree, false));
  auto* expected = static_cast<vrx::ui::Number*>(passive->Find("expect_num", vrx::ui::kFindWholeTree, false));
  // The charm's value of 5 is checked against the number shown beside it, so the hero's actual STR
  // does not matter.
  EXPECT_EQ(std::stoi(expected->text.CStr()), std::stoi(current->text.CStr()) + 5);
  // The tolerance is much finer than one colour step (1/255, about 0.004), so 253 or 255 in place
  // of 254 would fail.
  EXPECT_NEAR(expected->color.target.y, 254.0f / 255.0f, 1e-4f);
  EXPECT_NEAR(expected->color.target.x, 0.0f, 1e-4f);
  Confirm();
  ASSERT_TRUE(RunUntilPage(ItemMenu::kStateUseItem));
  ClearSoundEffects();
  Confirm();
  // A raise has its own sound, and its message state comes in place of the plain use that the
  // salve goes through.
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{20999});
  EXPECT_EQ(page->stateMachine.GetRequestedState(), ItemMenu::kStateStatusRaised);
  EXPECT_EQ(Save().GetItemCount(kCharm), 1u);
  EXPECT_EQ(page->useCount, 1u);
}

// The letter's row names a script function, so one decision runs it straight from the list, with
// no member to choose in between.
TEST_F(CampItemPageTest, AnItemWithItsOwnScriptRunsItWithItsIdAndReturnsToTheList) {
  ASSERT_TRUE(Save().AddItem(kLetter, 1));
  OpenOnItems();
  ItemMenu* page = Items();
  ASSERT_EQ(FocusedId(), kLetter);
  ClearSoundEffects();
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  Step();
  EXPECT_EQ(Work(2), 1);  // the script ran
  ASSERT_TRUE(RunUntilPage(ItemMenu::kStateItemSelect));
  EXPECT_TRUE(page->itemList->inputEnabled);
}

// No category is sent to tab 3, so it is empty whatever is held. The page and its list have a
// cursor each, and both must fade.
TEST_F(CampItemPageTest, AnEmptyTabHidesTheCursorsDimsTheKeyHelpAndRefusesTheDiscard) {
  ASSERT_TRUE(Save().AddItem(kSalve, 1));
  OpenOnItems();
  ItemMenu* page = Items();
  Press(kNextTab);
  ASSERT_EQ(page->itemList->GetCurrentTabId(), 3);
  EXPECT_EQ(page->itemList->GetRowCount(), 0);
  // The target is the value the fade is heading for, so the test need not wait for it to end.
  EXPECT_EQ(page->cursor->alpha.target, 0.0f);
  EXPECT_EQ(page->itemList->cursor->alpha.target, 0.0f);
  vrx::ui::Item* use = page->GetLayout()->root->Find("use", vrx::ui::kFindWholeTree, false);
  ASSERT_NE(use, nullptr);
  EXPECT_FLOAT_EQ(use->color.target.x, 0.5f);
  ClearSoundEffects();
  Press(kDiscard);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(page->GetState(), ItemMenu::kStateItemSelect);
}

// A layout left registered by one round would make its id unavailable, which the checks after the
// closing would catch.
TEST_F(CampItemPageTest, OpenedAndClosedAgainAndAgainThePageGivesItsLayoutsBack) {
  ASSERT_TRUE(Save().AddItem(kSalve, 1));
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    OpenOnItems();
    // Both ids are taken while the page lives.
    EXPECT_FALSE(ui_.RegisterLayout("layout/camp_item.lay", ItemMenu::kLayoutId));
    EXPECT_FALSE(ui_.RegisterLayout("layout/status_list.lay", ItemMenu::kStatusListLayoutId));
    Key(campmenu_test::kEscapeKey, kFresh);
    Step();
    for (int i = 0; i < 60 && Items() != nullptr; ++i) Step();
    ASSERT_EQ(Items(), nullptr);
    for (int32_t id : {ItemMenu::kLayoutId, ItemMenu::kStatusListLayoutId}) {
      // Registering works only if the page has given the id back. It is released again at once,
      // because the next round's page needs it.
      ASSERT_TRUE(ui_.RegisterLayout(id == ItemMenu::kLayoutId ? "layout/camp_item.lay" : "layout/status_list.lay", id));
      ui_.UnregisterLayout(id);
    }
    delete camp_;
    camp_ = nullptr;
    Field().DestroyMenus();
  }
}

// Learning a recipe is reason enough to eat a dish that heals nothing. Two copies are held, so the
// same use can be tried before and after the recipe is known.
TEST_F(CampItemPageTest, ADishWithANewRecipeIsEatenEvenWithoutEffectAndTeachesIt) {
  Hero().hp = 1000;
  ASSERT_TRUE(Save().AddItem(kStew, 2));
  OpenOnItems();
  ItemMenu* page = Items();
  ASSERT_EQ(FocusedId(), kStew);
  vrx::ui::Item* recipe = page->GetLayout()->root->Find("recipe", vrx::ui::kFindWholeTree, false);
  auto* icon = static_cast<vrx::ui::Sprite*>(recipe->Find("icon", 1, false));
  EXPECT_FALSE(recipe->IsHidden());
  // The icon's texture scroll tells whether the recipe is known: 0 before the dish is eaten, 1
  // after.
  EXPECT_EQ(icon->textureScroll.target.x, 0.0f);
  Confirm();
  ASSERT_TRUE(RunUntilPage(ItemMenu::kStateUseItem));
  ClearSoundEffects();
  Confirm();
  // Nothing to heal, yet the dish goes and its recipe is learned, with the member's comment.
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10000});
  EXPECT_EQ(page->stateMachine.GetRequestedState(), ItemMenu::kStateUnlockRecipe);
  EXPECT_EQ(Save().GetItemCount(kStew), 1u);
  EXPECT_TRUE(Save().IsItemCooked(kStew));
  EXPECT_EQ(Voice(), (std::vector<int32_t>{kHero, static_cast<int32_t>(kStew), kSalveIcon, 0}));
  Step();
  // The log says that the script function name is invalid: the scripts loaded here have no such
  // function, so the message is the proof that the page called it.
  EXPECT_TRUE(Logged("スクリプト関数名が不正 (system.UnLockRecipe)"));
  EXPECT_EQ(icon->textureScroll.target.x, 1.0f);
  // A copy left: back to the target choice; now known, the dish does nothing and stays.
  ASSERT_TRUE(RunUntilPage(ItemMenu::kStateUseItem));
  ClearSoundEffects();
  Confirm();
  // The same dish and the same full HP as before, but with no recipe left to learn it is refused
  // and the copy is kept.
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(page->stateMachine.GetRequestedState(), ItemMenu::kStateNoEffect);
  EXPECT_EQ(Save().GetItemCount(kStew), 1u);
}

}  // namespace
}  // namespace campmenu_item_menu_test

// The battle item menu over a small HUD layout and item table written here: which owned items
// list and in what order under their category separators, where the cursor starts and returns,
// the refused rows of the level-experience items and the menu's open, select and close walk.
#include "battleflow/hud/battleflow_item_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "item/item_manager.h"
#include "support/output_capture.h"
#include "tenvo/battleflow/hud/battleflow_hud_widget_fixture.h"
#include "tenvo/support/game_fixture.h"

namespace battleflow_item_menu_test {
namespace {

using battleflow_hud_widget_test::Node;
using tenvo::battle::ItemMenu;
using tenvo::datatable::ItemTableData;

constexpr float kFrame = 0.05f;
constexpr int32_t kConfirm = 20;
// The row letters of the battle flag (0x4000) and of the never-listed flag (0x10000).
constexpr const char* kUsable = "B";
constexpr const char* kUsableNeverListed = "BT";

// Builds the JSON of a single "item_menu" subtree. The row and separator designs stand beside the
// empty "items" node as templates, and the tests later look up "select_cursor" and "kind" by the
// names given here, so renaming a node breaks those lookups.
std::string MenuLayout() {
  using battleflow_hud_widget_test::kNumberType;
  using game_test::kNullType;
  using game_test::kSpriteType;
  using game_test::kTextType;
  const std::string row = Node(kSpriteType, "icon") + ", " + Node(kTextType, "name") + ", " +
                          Node(kNumberType, "num") + ", " + Node(kSpriteType, "eff_icon") + ", " +
                          Node(kSpriteType, "range_icon") + ", " + Node(kSpriteType, "recipe_learn");
  const std::string menu =
      Node(kSpriteType, "window") + ", " + Node(kNullType, "items") + ", " + Node(kNullType, "item_template", row) +
      ", " + Node(kNullType, "separator_template", Node(kTextType, "kind")) + ", " +
      Node(kNullType, "select_cursor", Node(kSpriteType, "cursor")) + ", " +
      Node(kNullType, "scroll_bar", Node(kSpriteType, "cursor")) + ", " +
      Node(kNullType, "scroll_arrow", Node(kSpriteType, "cursor")) + ", " +
      Node(kNullType, "explain", Node(kTextType, "text"));
  return battleflow_hud_widget_test::Layout(Node(kNullType, "item_menu", menu));
}

// An item row: id, letters, category (byte 25), list order (220) and an effect type in its first
// entry.
struct ItemRow {
  uint32_t id;
  const char* letters;
  uint8_t category;
  // Order and effect have defaults so that rows which don't depend on them can be written with
  // three values.
  int32_t order = 0;
  uint16_t effect = 0;
};

class ItemMenuTest : public battleflow_hud_widget_test::HudWidgetFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first because SetUpWidgets loads its sound table through it, and Make
    // later needs the layout that SetUpWidgets creates.
    HudWidgetFixture::SetUp();
    SetUpWidgets(MenuLayout(), {10000, 10001, 10002, 10004, 10019});
    tenvo::item::Manager::SetInstance(&items_);
    // The default start flags make this a battle in which level-experience items are accepted; the
    // refusal test overrides them for each case.
    battles_.startFlags = tenvo::battle::TurnBattleStartFlag::kEscapeAllowed;
  }
  void TearDown() override {
    // The menu goes before TearDownWidgets, which releases the layout whose items the menu was
    // built on. The rest undoes SetUp in reverse, with the base fixture last.
    menu_.reset();
    TearDownWidgets();
    tenvo::item::Manager::SetInstance(nullptr);
    HudWidgetFixture::TearDown();
  }

  // The item table of these rows, each owned `count` times, and the category names.
  void LoadItems(const std::vector<ItemRow>& rows, uint32_t count = 3) {
    std::vector<table_test::Row> built;
    for (const ItemRow& r : rows) {
      built.push_back(table_test::Row()
                          .U32(0, r.id)
                          .Flags(8, r.letters)
                          .U8(25, r.category)
                          .U16(44, r.effect)
                          .U32(184, 99)
                          .Str(200, "item" + std::to_string(r.id))
                          .I32(220, r.order));
      // Ids from 5000 up get a table row but no owned count, which lets a test list an item that
      // the save data has no record for.
      if (r.id < 5000) save_->GetItemRecord(r.id)->count = count;
    }
    std::vector<table_test::Row> kinds;
    // The digits in the name matter: Listed reads the category back out of "kind1" and "kind3", so
    // a test expecting another separator must add its category here.
    for (int32_t kind : {1, 3}) kinds.push_back(table_test::Row().I32(0, kind).Str(8, "kind" + std::to_string(kind)));
    LoadSections(tenvo::datatable::kHolderItem,
                 {{"ItemTableData", sizeof(ItemTableData), built, {}}, {"ItemKindParam2", 16, kinds, {}}});
  }
  ItemMenu& Make() {
    // The new menu is constructed before the assignment destroys the previous one. A reference
    // returned by an earlier call dangles after this one.
    menu_ = std::make_unique<ItemMenu>(layout_->root->Find("item_menu", vrx::ui::kFindWholeTree, false));
    return *menu_;
  }
  // Input is released at the end of the frame, so an action scripted before the call is seen by
  // one menu update only and can't repeat in the next.
  void Frame() {
    ui_->Update(kFrame);
    menu_->Update(kFrame);
    ReleaseAll();
  }
  // Opened and taking input.
  void OpenShown(bool keepCursor = false) {
    // Opening may take up to 20 frames of 0.05 s, one second in all. The bound makes a menu that
    // never reaches the select state fail the assertion instead of looping forever. A failed
    // assertion leaves this helper only; the calling test runs on.
    menu_->Open(keepCursor);
    for (int i = 0; i < 20 && menu_->list.GetState() != ItemMenu::kStateSelect; ++i) Frame();
    ASSERT_EQ(menu_->list.GetState(), ItemMenu::kStateSelect);
    Frame();
    // Sounds of the opening are dropped here, so a later Played() reports only what the test
    // itself caused.
    ForgetPlayed();
  }
  void CloseDown() {
    // Only waits, within the same 20-frame bound: the closing must already have been started by
    // Close(), a decision or a cancel.
    for (int i = 0; i < 20 && menu_->list.GetState() != ItemMenu::kStateIdle; ++i) Frame();
    ASSERT_EQ(menu_->list.GetState(), ItemMenu::kStateIdle);
  }
  void Press(int32_t action) {
    Action(action, kFresh);
    Frame();
  }
  // The listed rows: "-N" for the separator of category N, else the item id.
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (tenvo::ui::ListMenuItem* row : menu_->list.rows) {
      // The skipped flag tells the two row types apart, and both static casts below rely on it.
      if ((row->flags & tenvo::ui::ListMenuItem::kFlagSkipped) != 0) {
        const vrx::ui::Item* kind =
            static_cast<ItemMenu::SeparatorItem*>(row)->root->Find("kind", vrx::ui::kFindWholeTree, false);
        // Cuts the four letters of "kind" from the shown name, so "kind3" is reported as "-3".
        out.push_back(std::string("-").append(std::string(static_cast<const vrx::ui::Text*>(kind)->GetText()).substr(4)));
      } else {
        out.push_back(std::to_string(static_cast<ItemMenu::MenuItem*>(row)->item->id));
      }
    }
    return out;
  }
  tenvo::item::Manager items_;
  std::unique_ptr<ItemMenu> menu_;
};

TEST_F(ItemMenuTest, OwnedBattleItemsListByCategoryThenListOrderUnderSeparators) {
  // Item 10 comes first in the table but has category 3, so it must end up last; 12 and 13 share
  // list order 2 to show how a tie is settled.
  LoadItems({{10, kUsable, 3, 0},
             {11, kUsable, 1, 5},
             {12, kUsable, 1, 2},
             {13, kUsable, 1, 2},
             {20, kUsable, 18, 0},
             {21, "", 1, 0},
             {22, kUsableNeverListed, 1, 0},
             {5000, kUsable, 1, 0}});
  test::OutputCapture capture;
  ItemMenu& menu = Make();
  save_->GetItemRecord(11)->count = 3;
  // The rows are checked without running a frame, so Open itself has to build the list.
  menu.Open(false);
  // Equal list orders keep the table's order; category 18, rows without the battle flag, rows
  // never listed and ids without a save record stay out, the last with the save data's message.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-1", "12", "13", "11", "-3", "10"}));
  EXPECT_NE(capture.Debugger().find("不正なアイテムIDでセーブデータにアクセスしようとしています(5000)"), std::string::npos);
  // Row 0 is the separator of category 1, which the cursor can't rest on, so it starts on item 12
  // at index 1.
  EXPECT_EQ(menu.list.cursorIndex, 1);

  // An unowned item does not list either.
  save_->GetItemRecord(10)->count = 0;
  // Rebuilding drops item 10 and the separator "-3" with it, as a category without listed items
  // gets no heading.
  menu.list.BuildList(nullptr);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"-1", "12", "13", "11"}));
}

TEST_F(ItemMenuTest, TheCursorStartsOnTheFirstItemAndAnEmptyListHidesIt) {
  // Category 0 lists without a separator, so here the first item is row 0 and not row 1.
  LoadItems({{30, kUsable, 0, 0}});
  ItemMenu& menu = Make();
  OpenShown();
  ASSERT_EQ(Listed(), std::vector<std::string>{"30"});
  EXPECT_EQ(menu.list.cursorIndex, 0);
  EXPECT_FALSE(Find("select_cursor")->IsHidden());
  EXPECT_EQ(menu.list.CursorItem()->id, 30u);

  menu.list.Close();
  CloseDown();
  // The count is changed while the menu is closed; reopening must read the save data again to come
  // up empty.
  save_->GetItemRecord(30)->count = 0;
  OpenShown();
  EXPECT_EQ(menu.list.GetRowCount(), 0);
  EXPECT_TRUE(Find("select_cursor")->IsHidden());
  EXPECT_EQ(menu.list.GetCursorItem(), nullptr);
  // Nothing to decide: the list stays open until cancelled.
  Press(kConfirm);
  EXPECT_EQ(menu.list.GetState(), ItemMenu::kStateSelect);
}

// Item 40 carries the level-experience effect and 41 doesn't. The cases vary the start flags and
// the used mark one at a time, so each refusal has a single cause.
TEST_F(ItemMenuTest, LevelExperienceItemsAreRefusedOutsideFieldBattlesAndOnceUsed) {
  LoadItems({{40, kUsable, 1, 0, ItemMenu::kEffectLevelExperience}, {41, kUsable, 1, 1}});
  const struct {
    const char* what;
    uint32_t startFlags;
    uint8_t applied;
    bool refused;
  } cases[] = {
      {"field battle, not used yet", tenvo::battle::TurnBattleStartFlag::kEscapeAllowed, 0, false},
      {"not from the field", 0, 0, true},
      {"already used in this battle", tenvo::battle::TurnBattleStartFlag::kEscapeAllowed, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    battles_.startFlags = c.startFlags;
    battles_.experienceItemApplied = c.applied;
    // Each case gets a fresh menu, so no cursor or result carries over from the case before.
    ItemMenu& menu = Make();
    OpenShown();
    ASSERT_EQ(Listed(), (std::vector<std::string>{"-1", "40", "41"}));
    // Index 1 is item 40, as the separator takes index 0. The cursor starts there too, which is
    // why confirm acts on it without any movement.
    const auto* row = static_cast<ItemMenu::MenuItem*>(menu.list.rows[1]);
    // A refused row is still listed as an item, so the value 3 can't include the skipped flag: the
    // cursor reaches the row, but it can't be decided.
    EXPECT_EQ(row->flags, c.refused ? 3u : 0u);
    EXPECT_FLOAT_EQ(row->root->color.current.x, c.refused ? 0.5f : 1.0f);
    EXPECT_FLOAT_EQ(row->num->color.current.x, c.refused ? 195.0f / 255.0f : 26.0f / 255.0f);
    Press(kConfirm);
    if (c.refused) {
      // Refusal is heard and changes nothing else: the menu stays in the select state with no
      // result.
      EXPECT_EQ(Played(), std::vector<std::string>{"se10019"});
      EXPECT_EQ(menu.list.GetState(), ItemMenu::kStateSelect);
      EXPECT_EQ(menu.list.result, ItemMenu::kResultNone);
    } else {
      EXPECT_EQ(Played(), std::vector<std::string>{"se10000"});
      EXPECT_EQ(menu.list.result, ItemMenu::kResultDecided);
      EXPECT_EQ(menu.list.decidedItem->id, 40u);
    }
  }
}

TEST_F(ItemMenuTest, ReopeningKeepsTheCursorOnTheItemDecidedLastScrolledToIt) {
  std::vector<ItemRow> rows;
  // Item 50 + i has list order i and, after the separator at row 0, stands at row i + 1. The last
  // one, 63, is therefore at index 14.
  for (uint32_t i = 0; i < 14; ++i) rows.push_back({50 + i, kUsable, 1, static_cast<int32_t>(i)});
  LoadItems(rows);
  ItemMenu& menu = Make();
  OpenShown();
  EXPECT_EQ(Played(), std::vector<std::string>{});
  menu.list.SetCursorIndex(14, -1, false);
  Press(kConfirm);
  ASSERT_EQ(menu.list.result, ItemMenu::kResultDecided);
  ASSERT_EQ(menu.list.decidedItem->id, 63u);
  // No Close() is needed, since the decision itself starts the closing.
  CloseDown();
  EXPECT_TRUE(menu.list.IsFinished());

  OpenShown(true);
  EXPECT_EQ(menu.list.cursorIndex, 14);
  // A top index above 0 and the visible range check below together show that the list was scrolled
  // to the kept row, not just given its index.
  EXPECT_GT(menu.list.topIndex, 0);
  EXPECT_LE(menu.list.cursorIndex, menu.list.GetLastVisibleIndex(menu.list.topIndex));
  // Keeping the cursor doesn't keep the outcome: the earlier decision and its item are cleared on
  // opening, so a caller can't take them for a new choice.
  EXPECT_EQ(menu.list.result, ItemMenu::kResultNone);
  EXPECT_EQ(menu.list.decidedItem, nullptr);

  // Cancelled, the list hands back nothing; opened afresh, the cursor starts on the first item.
  Ext(25, kFresh);
  Frame();
  EXPECT_EQ(Played(), std::vector<std::string>{"se10001"});
  EXPECT_EQ(menu.list.result, ItemMenu::kResultCancelled);
  CloseDown();
  OpenShown(false);
  // Without keepCursor the position at 14 is forgotten: the cursor returns to the first item below
  // the separator and the list to its top.
  EXPECT_EQ(menu.list.cursorIndex, 1);
  EXPECT_EQ(menu.list.topIndex, 0);
}

}  // namespace
}  // namespace battleflow_item_menu_test

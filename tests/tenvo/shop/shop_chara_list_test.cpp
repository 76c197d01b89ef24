// The shop's party side over the sample shop layout: which members the chara list lists, the
// comparison a row shows for a piece (its lines, colours and frame width) on a copy of the roster
// status, the accessory slot a piece goes to, the slot window's cursor, the customise window's
// bag row, and scrolling the list while it compares.
#include "shop/shop_chara_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_item.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_name.h"
#include "savedata/savedata_manager.h"
#include "shop/shop_chara_windows.h"
#include "shop/shop_data.h"
#include "tenvo/shop/shop_fixture.h"
#include "tenvo/shop/shop_window_fixture.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_item_size.h"

namespace shop_chara_list_test {
namespace {

using shop_test::Menu;
using table_test::Row;
using tenvo::shop::CharaList;

constexpr uint32_t kSalve = 1;
constexpr uint32_t kBlade = 500;     // raises seven parameters, lowers one of them
constexpr uint32_t kRingA = 600;
constexpr uint32_t kRingB = 601;
constexpr uint32_t kQuartz = 700;
constexpr uint32_t kOwnBlade = 510;  // only for member 1

TEST(ExpectFrameWidthTest, TheFrameWidensWithTheLinesShown) {
  const float widths[] = {144.0f, 390.0f, 390.0f, 600.0f, 600.0f, 810.0f, 810.0f};
  for (int32_t lines = 0; lines <= 6; ++lines) EXPECT_EQ(tenvo::shop::ExpectFrameWidth(lines), widths[lines]) << lines;
}

TEST(AccessorySlotTest, APieceGoesToTheFirstEmptySlotOrBesideItsOwnCopy) {
  struct Case {
    uint32_t e3, e4, item, slot;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, kRingA, 3, "both empty"},
      {0, kRingB, kRingA, 3, "slot 3 empty"},
      {kRingB, 0, kRingA, 4, "slot 3 filled, slot 4 empty"},
      {kRingB, kRingB, kRingA, 3, "both filled"},
      {kRingA, kRingB, kRingA, 4, "its copy in slot 3"},
      {kRingB, kRingA, kRingA, 3, "its copy in slot 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(tenvo::shop::ChooseAccessorySlot(c.e3, c.e4, c.item), c.slot) << c.why;
}

class ShopCharaListTest : public shop_test::ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    LoadSoundEffects({10000, 10001, 10002, 10004, 10019});
    LoadRows(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
             {Row().Str(0, "member").Flags(8, "M")});
    std::vector<Row> names;
    for (uint16_t id = 0; id < 6; ++id) names.push_back(Row().U16(0, id).Str(8, "member").U8(56, static_cast<uint8_t>(id + 1)).Str(64, "member"));
    LoadSections(tenvo::datatable::kHolderName, {{"NameTableData", sizeof(tenvo::datatable::NameTableData), names, {}}});
    // The blade: max HP, max EP, STR, DEF, ATS, ADF and AGL change, DEF downward.
    Row blade = shop_window_test::ItemRow(kBlade, 11, 8, 9, 100);
    for (const auto& [offset, bonus] : std::vector<std::pair<uint32_t, int32_t>>{
             {128, 50}, {132, 10}, {136, 8}, {140, -4}, {144, 3}, {148, 2}, {152, 1}}) {
      blade.I32(offset, bonus);
    }
    LoadSections(tenvo::datatable::kHolderItem,
                 {{"ItemTableData",
                   sizeof(tenvo::datatable::ItemTableData),
                   {shop_window_test::ItemRow(kSalve, 1, 1, 99, 10), blade,
                    shop_window_test::ItemRow(kOwnBlade, 11, 8, 9, 100).U32(4, 1).I32(136, 5),
                    shop_window_test::ItemRow(kRingA, 14, 11, 9, 100).I32(148, 4),
                    shop_window_test::ItemRow(kRingB, 14, 11, 9, 100).I32(140, 2),
                    shop_window_test::ItemRow(kQuartz, 18, 18, 9, 100).I32(128, 20)},
                   {}}});
    for (uint32_t i = 0; i < 6; ++i) {
      tenvo::battle::Status& record = save_->roster[i];
      record.chrId = i;
      record.level = 1;
      // DEF to lose some of.
      record.bonusSet1[2] = 20;
      record.UpdateParams(nullptr, true);
    }
    // Six members, four of them in the lineup: 5 and 6 never stand in reserve, and only the four
    // below the limit are listed.
    tenvo::fieldmap::Party* party = Field().GetCurrentParty();
    ASSERT_NE(party, nullptr);
    party->count = 6;
    party->memberLimit = 4;
    for (uint32_t i = 0; i < 6; ++i) party->entries[i] = tenvo::fieldmap::PartyMember{static_cast<int32_t>(i), 0};
    party->entries[4].flags = party->entries[5].flags = tenvo::fieldmap::Party::kNeverReserve;
    ASSERT_NO_FATAL_FAILURE(OpenOnTopMenu());
    ASSERT_NE(Shop()->charaList, nullptr);
  }
  tenvo::battle::Status& Record(uint32_t chrId) { return *save_->FindCharaRecord(static_cast<uint16_t>(chrId)); }
  const tenvo::datatable::ItemTableData* Item(uint32_t id) { return tenvo::shop::FindItemRow(id); }
  CharaList& List() { return *Shop()->charaList; }
  CharaList::ListMenuItem& Row0() { return *List().list.GetRow(0); }
  std::vector<int32_t> Rows() {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < List().list.GetRowCount(); ++i) ids.push_back(List().list.GetRow(i)->chrId);
    return ids;
  }
};

TEST_F(ShopCharaListTest, APartyOfSixWithLimitFourListsTheFourInTheLineup) {
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 2, 3}));
  // Single mode shows one row, rebuilt only for another chara; party mode comes back whole.
  List().ShowSingle(2);
  EXPECT_EQ(Rows(), std::vector<int32_t>{2});
  List().ShowSingle(0xFFFF);
  EXPECT_EQ(Rows(), std::vector<int32_t>{0});
  List().ShowParty();
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(ShopCharaListTest, ABladeChangingSevenParametersShowsTheFirstSixOnACopyOfTheRecord) {
  tenvo::battle::Status before = Record(0);
  Row0().SetPreviewItem(Item(kBlade), -1);
  const tenvo::shop::ExpectStatus& expect = *Row0().expect;
  ASSERT_EQ(Row0().shownLines, 6);
  EXPECT_EQ(tenvo::ui::GetItemWidth(Row0().frameWindow), 810.0f);
  // Max HP, max EP, STR, DEF, ATS, ADF; AGL (the seventh) is left out.
  EXPECT_EQ(std::vector<uint32_t>(expect.shownParams, expect.shownParams + 6), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(expect.expected[2], expect.current[2] + 8);
  for (uint32_t j = 0; j < 6; ++j) {
    vrx::ui::Item* line = expect.lines[j];
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->IsHidden()) << j;
    vrx::ui::Item* number = tenvo::ui::FindChildItem(line, "expect_num");
    const bool loss = expect.shownParams[j] == 3;
    EXPECT_EQ(shop_window_test::Red(number), loss ? 226 : 0) << j;
    EXPECT_EQ(static_cast<int>(number->color.current.y * 255.0f + 0.5f), loss ? 67 : 254) << j;
    EXPECT_EQ(static_cast<int>(number->color.current.z * 255.0f + 0.5f), loss ? 67 : 136) << j;
  }
  EXPECT_FALSE(Row0().IsGreyed());
  // The saved record is byte for byte what it was.
  EXPECT_EQ(std::memcmp(&before, &Record(0), sizeof before), 0);
  // An item that is no equipment greys every row and shows nothing.
  List().ComparePreview(Item(kSalve), -1);
  EXPECT_EQ(Row0().shownLines, 0);
  EXPECT_EQ(tenvo::ui::GetItemWidth(Row0().frameWindow), 144.0f);
}

TEST_F(ShopCharaListTest, ARestrictedPieceGreysTheOthersAndTheCursorGoesToItsWearer) {
  List().ComparePreview(Item(kOwnBlade), -1);
  std::vector<bool> greyed;
  for (int32_t i = 0; i < 4; ++i) greyed.push_back(List().list.GetRow(i)->IsGreyed());
  EXPECT_EQ(greyed, (std::vector<bool>{true, false, true, true}));
  List().FocusFirstEquippable(Item(kOwnBlade));
  EXPECT_EQ(List().GetCursorChara(), 1u);
  // A worn copy shows its mark.
  Record(1).equip[0] = kOwnBlade;
  List().ComparePreview(Item(kOwnBlade), -1);
  EXPECT_FALSE(List().list.GetRow(1)->equiped->IsHidden());
  EXPECT_TRUE(List().list.GetRow(0)->equiped->IsHidden());
}

TEST_F(ShopCharaListTest, AQuartzSlotOutsideTheOrbmentIsRefusedAndTouchesNothing) {
  tenvo::battle::Status before = Record(0);
  ClearLog();
  tenvo::shop::ExpectStatus& expect = *Row0().expect;
  const tenvo::battle::Status work = expect.work;
  EXPECT_EQ(expect.Compare(*Item(kQuartz), 6), 0);
  EXPECT_TRUE(Logged("shop: quartz slot 6 is outside 0-5; no preview")) << LogText();
  EXPECT_EQ(expect.Compare(*Item(kQuartz), -1), 0);
  EXPECT_EQ(std::memcmp(&before, &Record(0), sizeof before), 0);
  EXPECT_EQ(std::memcmp(&work, &expect.work, sizeof work), 0);
  // A slot inside it compares.
  EXPECT_GT(expect.Compare(*Item(kQuartz), 0), 0);
  EXPECT_EQ(std::memcmp(&before, &Record(0), sizeof before), 0);
}

TEST_F(ShopCharaListTest, TheSlotWindowOpensOnTheSlotThePieceGoesTo) {
  tenvo::shop::EquipSlotWindow* window = Shop()->equipSlotWindow;
  ASSERT_NE(window, nullptr);
  struct Case {
    uint32_t e3, e4, slot;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 3, "slot 3 empty"},
      {kRingB, 0, 4, "slot 3 filled, slot 4 empty"},
      {kRingB, kRingB, 3, "both filled"},
  };
  for (const Case& c : cases) {
    Record(0).equip[3] = c.e3;
    Record(0).equip[4] = c.e4;
    window->Open(0, nullptr, kRingA);
    ASSERT_NE(window->list, nullptr) << c.why;
    ASSERT_EQ(window->list->GetRowCount(), 2) << c.why;
    EXPECT_EQ(window->GetChosenSlot(), c.slot) << c.why;
    EXPECT_TRUE(window->open);
    window->Close();
    EXPECT_EQ(window->list, nullptr);
  }
}

TEST_F(ShopCharaListTest, TheCustomiseWindowListsTheWearersAndTheBagOnlyWhenItHoldsEnough) {
  tenvo::shop::CustomizeCharaWindow* window = Shop()->customizeWindow;
  ASSERT_NE(window, nullptr);
  Record(1).equip[3] = kRingA;
  Record(3).equip[4] = kRingA;
  auto rows = [&] {
    std::vector<uint32_t> ids;
    for (tenvo::ui::ListMenuItem* row : window->list.rows) {
      ids.push_back(static_cast<tenvo::shop::CustomizeCharaWindow::ListItem*>(row)->chrId);
    }
    return ids;
  };
  save_->SetItemCount(kRingA, 1);
  window->list.Setup(Item(kRingA), 2, nullptr);
  EXPECT_EQ(rows(), (std::vector<uint32_t>{1, 3}));
  save_->SetItemCount(kRingA, 2);
  window->list.Setup(Item(kRingA), 2, nullptr);
  EXPECT_EQ(rows(), (std::vector<uint32_t>{1, 3, 0xFFFF}));
  // Held by no member and short in the bag: nothing to choose.
  Record(1).equip[3] = Record(3).equip[4] = 0;
  save_->SetItemCount(kRingA, 1);
  window->list.Setup(Item(kRingA), 2, nullptr);
  EXPECT_TRUE(rows().empty());
}

TEST_F(ShopCharaListTest, ThePadScrollsTheListOnlyWhileItCompares) {
  tenvo::fieldmap::Party* party = Field().GetCurrentParty();
  party->entries[4].flags = party->entries[5].flags = 0;
  List().ShowParty();
  ASSERT_EQ(List().list.GetRowCount(), 6);
  auto press = [&](int32_t code) {
    ClearSoundEffects();
    Pad(code, kFresh);
    List().Update(shop_test::kFrameTime);
    ReleaseAll();
  };
  press(CharaList::kScrollDownCode);
  EXPECT_EQ(List().list.topIndex, 0);
  List().compareMode = true;
  press(CharaList::kScrollDownCode);
  EXPECT_EQ(List().list.topIndex, 1);
  EXPECT_EQ(List().list.cursorIndex, 0);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10002});
  press(CharaList::kScrollUpCode);
  EXPECT_EQ(List().list.topIndex, 0);
  // At the top, up does nothing and plays nothing.
  press(CharaList::kScrollUpCode);
  EXPECT_EQ(List().list.topIndex, 0);
  EXPECT_TRUE(SoundEffects().empty());
}

}  // namespace
}  // namespace shop_chara_list_test

// The orbment screen's two arts lists on the sample layout: the usable-arts list's order against a
// preview whose quartz changed, its EP costs and greying, the element list's change states and
// which arts it lists, and the inactive lists' hidden cursor.
#include "campmenu/orbment/campmenu_orbment_arts_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "datatable/items/datatable_item_orbment.h"
#include "fieldmap/party/fieldmap_party.h"
#include "tenvo/campmenu/orbment/orbment_lists_fixture.h"
#include "tenvo/support/field/scenario_flag_store.h"
#include "ui/list/ui_list_menu.h"

namespace campmenu_orbment_arts_lists_test {
namespace {

using orbment_lists_test::Row;
using tenvo::campmenu::ArtsChange;
using tenvo::campmenu::OrbmentMenu;
using HaveRow = OrbmentMenu::HaveArtsListMenu::ListMenuItem;
using ElemRow = OrbmentMenu::ArtsElemListMenu::ListMenuItem;

// Builds either arts list over the same layout item and cursor, and reads the results from the
// rows. Both lists report cursor moves through a callback that counts into moves_.
class OrbmentArtsListsTest : public orbment_lists_test::OrbmentListsFixture {
 protected:
  // The lists refer to items of the layout, so they have to go before it does.
  void DestroyLists() override {
    have_.reset();
    elem_.reset();
  }
  // The reference stays good until the next call, which replaces the list.
  OrbmentMenu::HaveArtsListMenu& Have() {
    have_ = std::make_unique<OrbmentMenu::HaveArtsListMenu>(Find("quartz_arts_list"), -1, Find("common_cursor"),
                                                             [this] { ++moves_; });
    return *have_;
  }
  OrbmentMenu::ArtsElemListMenu& Elem() {
    elem_ = std::make_unique<OrbmentMenu::ArtsElemListMenu>(Find("quartz_arts_list"), Find("common_cursor"),
                                                             [this] { ++moves_; });
    return *elem_;
  }
  // The rows' skill ids and change states, as "id:state".
  template <typename Row>
  static std::vector<std::string> Listed(const tenvo::ui::ListMenuBase& list) {
    // The cast is unchecked, so the template argument must be the row type of the list passed in;
    // the two lists use different ones.
    std::vector<std::string> out;
    for (tenvo::ui::ListMenuItem* item : list.rows) {
      const auto* row = static_cast<const Row*>(item);
      out.push_back(std::to_string(row->skill->id) + ":" + std::to_string(static_cast<int>(row->state)));
    }
    return out;
  }
  static bool Greyed(const tenvo::ui::ListMenuBase& list, int32_t row) {
    return (list.rows[static_cast<uint64_t>(row)]->flags & tenvo::ui::ListMenuItem::kFlagGreyed) != 0;
  }
  // The hero with quartz 501 (arts 41-44) and a preview copy with 500 instead (arts 40, 42-44).
  tenvo::battle::Status PreviewWith500() {
    // The hero is changed before the copy is taken, so the two records differ in their quartz and
    // the arts that follow from it. Callers keep the result in a local, because the lists are
    // given its address.
    SetQuartz(Hero(), 501);
    tenvo::battle::Status preview = Hero();
    SetQuartz(preview, 500);
    return preview;
  }

  std::unique_ptr<OrbmentMenu::HaveArtsListMenu> have_;
  std::unique_ptr<OrbmentMenu::ArtsElemListMenu> elem_;
  int32_t moves_ = 0;
};

TEST_F(OrbmentArtsListsTest, UsableArtsListGainedThenLostThenMenuArtsThenTheRestBySkillId) {
  const tenvo::battle::Status preview = PreviewWith500();
  OrbmentMenu::HaveArtsListMenu& list = Have();
  list.SetupItems(orbment_lists_test::kHero, &preview, true);
  // 45 is kept out of the camp lists; 42 and 44 are usable from the menu.
  EXPECT_EQ(Listed<HaveRow>(list), (std::vector<std::string>{"40:1", "41:2", "42:0", "44:0", "43:0"}));
  const auto* gained = static_cast<const HaveRow*>(list.rows[0]);
  EXPECT_EQ(TextColor(gained->name), Unit(25, 161, 232));
  EXPECT_FALSE(gained->gained->IsHidden());
  const auto* lost = static_cast<const HaveRow*>(list.rows[1]);
  EXPECT_EQ(TextColor(lost->name), Unit(211, 76, 74));
  EXPECT_FALSE(lost->lost->IsHidden());
  // Without a preview there is nothing to compare: 40 is gone, and 41 falls back among the arts
  // that are not for the menu, ahead of 43 by its id.
  list.SetupItems(orbment_lists_test::kHero, nullptr, true);
  EXPECT_EQ(Listed<HaveRow>(list), (std::vector<std::string>{"42:0", "44:0", "41:0", "43:0"}));
}

TEST_F(OrbmentArtsListsTest, ElementListTakesTheFourChangeColours) {
  // The table has to be in place before the quartz is set. Quartz 500 brings 2 of element 1 and so
  // meets 40, 501 brings 3 of element 2 and meets 41, 42 needs nothing, and neither reaches the 9
  // that 46 asks for.
  LoadArts({{40, "", 1, 10, {2}}, {41, "", 2, 10, {0, 3}}, {42, "M", 3, 10, {}}, {45, "T", 6, 10, {}},
            {46, "", 3, 10, {0, 0, 9}}, {47, "", 3, 10, {}, 100}});
  const tenvo::battle::Status preview = PreviewWith500();
  OrbmentMenu::ArtsElemListMenu& list = Elem();
  list.CreateItems(orbment_lists_test::kHero);
  // 45 is kept out; 47 waits for scenario flag 100.
  EXPECT_EQ(Listed<ElemRow>(list), (std::vector<std::string>{"40:3", "41:0", "42:0", "46:3"}));
  list.UpdateItems(orbment_lists_test::kHero, nullptr, &preview);
  EXPECT_EQ(Listed<ElemRow>(list), (std::vector<std::string>{"40:1", "41:2", "42:0", "46:3"}));
  // These follow the rows, not the state numbers: gained, lost, held, not held, which are states
  // 1, 2, 0 and 3.
  const std::vector<float> colours[] = {Unit(64, 239, 255), Unit(220, 65, 65), Unit(226, 255, 125), Unit(217, 217, 217)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(TextColor(static_cast<const ElemRow*>(list.rows[static_cast<uint64_t>(i)])->name), colours[i]) << i;
  }
  scenario_test::Flags().insert(100);
  // The flag is read when the rows are made, so the list has to be created again before 47 shows
  // up.
  list.CreateItems(orbment_lists_test::kHero);
  EXPECT_EQ(list.GetRowCount(), 5);
}

TEST_F(OrbmentArtsListsTest, LineShownIsTheFirstQualifyingOrTheBestMatch) {
  // Line 0 holds 3 of element 2 (quartz 501 in slot 0 on every line, plus slot 1), line 1 holds 3
  // of element 2 and 2 of element 1 (quartz 500 in slot 2).
  Hero().quartz[0] = 501;
  Hero().quartz[2] = 500;
  tenvo::battle::Status::LineValues lines{};
  Hero().GetQuartzElementValues(&lines);
  ASSERT_EQ(lines.lineCount, 2u);
  tenvo::datatable::ArtsParam needs{};
  needs.required[0] = 2;
  needs.required[1] = 3;
  EXPECT_FALSE(OrbmentMenu::ArtsElemListMenu::IsLineSufficient(needs, lines, 0));
  EXPECT_TRUE(OrbmentMenu::ArtsElemListMenu::IsLineSufficient(needs, lines, 1));
  EXPECT_FALSE(OrbmentMenu::ArtsElemListMenu::IsLineSufficient(needs, lines, 2));
  EXPECT_EQ(OrbmentMenu::ArtsElemListMenu::FindBestLine(needs, &lines), 1);
  // Both lines meet the one need; the larger sum wins.
  needs.required[0] = 0;
  EXPECT_EQ(OrbmentMenu::ArtsElemListMenu::FindBestLine(needs, &lines), 1);
  // Nothing met: line 0.
  needs.required[2] = 9;
  needs.required[1] = 9;
  EXPECT_EQ(OrbmentMenu::ArtsElemListMenu::FindBestLine(needs, &lines), 0);
  EXPECT_EQ(OrbmentMenu::ArtsElemListMenu::FindBestLine(needs, nullptr), 0);
}

TEST_F(OrbmentArtsListsTest, CostsTakeTheEquipmentFactorsAndGreyUntilTheEpIsThere) {
  LoadItems({Row().U32(0, 800).U16(44, 1022).I32(48, 50), Row().U32(0, 801).U16(44, 1024).I32(48, 20)});
  LoadArts({{42, "M", 3, 30, {}}, {43, "", 4, 5, {}}});
  Hero().equip[3] = 800;
  Hero().equip[4] = 801;
  Hero().UpdateArts();
  // One short of the 12 that the art costs with both items on, down from 30 in the table.
  Hero().ep = 11;
  Hero().cp = 0;
  OrbmentMenu::HaveArtsListMenu& list = Have();
  // Rows are greyed only while the list is active, so this comes before the rows are set up.
  list.SetActive(true, 0.0f);
  list.SetupItems(orbment_lists_test::kHero, nullptr, true);
  ASSERT_EQ(list.GetRowCount(), 2);
  const auto* art = static_cast<const HaveRow*>(list.rows[0]);
  EXPECT_EQ(NumberText(art->ep), "12");
  EXPECT_TRUE(Greyed(list, 0));
  EXPECT_EQ(TextColor(art->name), Unit(168, 162, 145));
  EXPECT_FALSE(art->cover->IsHidden());
  // 43 costs little but may not be cast from the menu.
  EXPECT_TRUE(Greyed(list, 1));
  // EP equal to the cost is enough. UpdateUsable changes the existing rows without rebuilding
  // them, so the art pointer taken above can still be used.
  Hero().ep = 12;
  list.UpdateUsable();
  EXPECT_FALSE(Greyed(list, 0));
  EXPECT_EQ(TextColor(art->name), Unit(26, 1, 1));
  EXPECT_TRUE(art->cover->IsHidden());
  EXPECT_TRUE(Greyed(list, 1));
  // Inactive, nothing is greyed.
  list.SetActive(false, 0.0f);
  list.UpdateUsable();
  EXPECT_FALSE(Greyed(list, 1));
}

TEST_F(OrbmentArtsListsTest, AReserveMemberSeesEveryArtGreyWhileTheListIsActive) {
  // Both arts are for the menu and cost nothing, so being in reserve is the one reason left for
  // greying them.
  LoadArts({{42, "M", 3, 0, {}}, {44, "M", 5, 0, {}}});
  field_->parties[0].entries[0].flags = tenvo::fieldmap::Party::kReserve;
  Hero().UpdateArts();
  OrbmentMenu::HaveArtsListMenu& list = Have();
  list.SetActive(true, 0.0f);
  list.SetupItems(orbment_lists_test::kHero, nullptr, true);
  ASSERT_EQ(list.GetRowCount(), 2);
  EXPECT_TRUE(Greyed(list, 0) && Greyed(list, 1));
  list.SetActive(false, 0.0f);
  list.UpdateUsable();
  EXPECT_FALSE(Greyed(list, 0) || Greyed(list, 1));
}

TEST_F(OrbmentArtsListsTest, AnInactiveListKeepsItsHiddenCursorFourRowsBelowTheTop) {
  std::vector<orbment_lists_test::Art> arts;
  for (uint16_t id = 50; id < 64; ++id) arts.push_back({id, "M", 1, 0, {}});
  LoadArts(arts);
  Hero().UpdateArts();
  OrbmentMenu::HaveArtsListMenu& have = Have();
  have.SetupItems(orbment_lists_test::kHero, nullptr, true);
  OrbmentMenu::ArtsElemListMenu& elem = Elem();
  elem.CreateItems(orbment_lists_test::kHero);
  // The two lists have different types, so both are cast to their common base to share one loop.
  for (tenvo::ui::ListMenuBase* list : {static_cast<tenvo::ui::ListMenuBase*>(&have), static_cast<tenvo::ui::ListMenuBase*>(&elem)}) {
    ASSERT_EQ(list->GetRowCount(), 14);
    static_cast<OrbmentMenu::ArtsListMenuBase*>(list)->SetActive(false, 0.0f);
    // Each step scrolls the list by one row and keeps the cursor four rows below the top: top 1
    // with cursor 5, then 2 with 6, then 3 with 7.
    for (int32_t step = 1; step <= 3; ++step) {
      list->MoveCursor(1, true);
      EXPECT_EQ(list->topIndex, step);
      EXPECT_EQ(list->cursorIndex, step + 4);
    }
  }
  EXPECT_EQ(have.cursor->alpha.current, 0.0f);
  EXPECT_FALSE(have.keyHelp->IsHidden());
}

}  // namespace
}  // namespace campmenu_orbment_arts_lists_test

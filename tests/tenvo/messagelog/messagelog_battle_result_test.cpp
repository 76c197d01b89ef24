// The message log's battle-result page over a layout written here and a battle result put into
// the save data: the panels' circles, counters and support gauge, the counter rows' signs and
// colours, the drops, the bonus list with its rates and total, the cut to four members and five
// drops, the replay at every opening and a page without a logged battle.
#include "messagelog/messagelog_battle_result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "application/links/application_status_table_link.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_progress.h"
#include "item/item_manager.h"
#include "tenvo/support/ui/messagelog_fixture.h"

namespace messagelog_battle_result_test {
namespace {

using messagelog_fixture::kNull;
using messagelog_fixture::kSprite;
using messagelog_fixture::kText;
using messagelog_fixture::LayoutOf;
using messagelog_fixture::Node;
using table_test::Row;
using tenvo::messagelog::BattleResult;
using tenvo::savedata::BattleResultChara;

constexpr const char* kNumber = "1858332061";
constexpr const char* kCircle = "753180592";
// A full circle in radians. The circle gauges are checked as a share of it: 1,800 of a 2,400 span
// is 0.75 of the turn, about 4.712.
constexpr float kTurn = 6.2831855f;
// SetUp writes this into the constant table. Member 1 gains 100 experience, so 50 support points
// are added to the 120 held before, which gives 170.
constexpr int32_t kSupportShare = 50;  // percent of the gained experience

std::string NumberNode(const char* name) { return Node(kNumber, name); }
std::string TextNode(const char* name) { return Node(kText, name, R"("width": 300, "height": 60, "font_size": 48)"); }

// Repeats the same members under parents named "0", "1" and so on, the index being the name.
// Commas go only between rows, so a caller that adds siblings after them has to write the next
// comma itself, as the "sepith" node does for "overkill_bonus".
std::string Rows(int count, const std::string& members) {
  std::string rows;
  for (int i = 0; i < count; ++i) rows += (i == 0 ? "" : ", ") + Node(kNull, std::to_string(i), "", members);
  return rows;
}

// Assembles the layout from the innermost nodes outwards, with four status panels, eight counter
// rows and five drop rows. No animation clips are written, and the test without a logged battle
// relies on that when it expects the page to appear and leave at once.
std::string ResultLayout() {
  const std::string level = Node(kNull, "level", "",
                                 NumberNode("level_num") + ", " + NumberNode("exp_num") + ", " +
                                     Node(kCircle, "prev_gauge") + ", " + Node(kCircle, "exp_gauge") + ", " +
                                     NumberNode("next_num"));
  // Names repeat across the tree: "level_num" and "next_num" exist under both "level" and
  // "support", and "support" holds a text of its own name. A lookup by name therefore depends on
  // the node it starts from. The "+" stands at x 100, the base of the shift checked in the panel
  // test.
  const std::string support =
      Node(kNull, "support", "",
           TextNode("support") + ", " + TextNode("lv") + ", " + TextNode("level_num") + ", " +
               Node(kNull, "+", R"("pos": {"x": 100, "y": 5, "z": 0})") + ", " + NumberNode("next_num") + ", " +
               Node(kSprite, "gauge", R"("width": 200, "height": 10)"));
  const std::string status = Node(kNull, "status", "", Rows(4, Node(kSprite, "face") + ", " + level + ", " + support));
  const std::string sepith =
      Node(kNull, "sepith", "", Rows(8, TextNode("symbol") + ", " + NumberNode("num")) + ", " + Node(kNull, "overkill_bonus"));
  const std::string drop =
      Node(kNull, "drop", "", Rows(5, Node(kSprite, "icon") + ", " + TextNode("text") + ", " + NumberNode("num")));
  const std::string scrollBar =
      Node(kNull, "scroll_bar", R"("pos": {"x": 500, "y": 20, "z": 0})",
           Node(kSprite, "base", R"("width": 4, "height": 400)") + ", " +
               Node(kNull, "key_help", R"("pos": {"x": 7, "y": 0, "z": 0})") + ", " +
               Node(kNull, "bar", "", Node(kSprite, "cursor", R"("width": 4, "height": 40)")));
  const std::string bonusList =
      Node(kNull, "bonus_list", "",
           Node(kNull, "items") + ", " + Node(kNull, "item_template", "", TextNode("text") + ", " + NumberNode("num")) +
               ", " + scrollBar);
  return LayoutOf(Node(kNull, "title", "", NumberNode("bonus_num")) + ", " + status + ", " + sepith + ", " + drop +
                  ", " + bonusList);
}

// The experience reached within the level is not stored but follows from three arguments: span
// minus toNext is the state after the battle, and taking off gained gives the state before. For
// 2400, 600 and 100 that is 1,800 and then 1,700.
BattleResultChara Chara(int32_t chrId, int32_t level, int32_t span, int32_t toNext, int32_t gained, int32_t supportBefore) {
  BattleResultChara chara;
  chara.chrId = chrId;
  chara.level = level;
  chara.levelSpan = span;
  chara.expToNext = toNext;
  chara.expGained = gained;
  chara.supportPointsBefore = supportBefore;
  return chara;
}

// An empty flags string leaves the flags column unset. The one item given a flag, "rare", is also
// the one whose name the drop test expects in the highlight colour.
Row ItemRow(uint32_t id, const char* name, const char* flags) {
  Row row = Row().U32(0, id).U32(4, 0xFFFF).U8(24, 1).U16(26, 3).Str(200, name);
  if (flags[0] != '\0') row.Flags(16, flags);
  return row;
}

class BattleResultTest : public messagelog_fixture::MessageLogFixture {
 protected:
  // The layout has to be registered and the tables loaded before OpenPage, which sets the page up
  // from them. Tests add the battle themselves through LogBattle, so a test that skips it gets a
  // page without one.
  void SetUp() override {
    MessageLogFixture::SetUp();
    WriteLayout("layout/btl_result_log.lay", ResultLayout());
    ASSERT_TRUE(manager_.RegisterLayout("layout/btl_result_log.lay", BattleResult::kLayoutId));
    // A row's position is the bonus kind and its byte at offset 4 is the rate in tenths: kind 1
    // holds 5 and shows as "0.5", kind 3 holds 10 and shows as "1.0".
    LoadTable("table/t_battle_sys.tbl", tenvo::datatable::kHolderBattleSys, "TacticalBonus", 16,
              {Row().U8(4, 1).Str(8, "first"), Row().U8(4, 5).Str(8, "half"), Row().U8(4, 20).Str(8, "unearned"),
               Row().U8(4, 10).Str(8, "whole")});
    // Points are totals from the start, not steps. Character 1 needs 100 for level 2 and 250 for
    // level 3, so the step between them is 150. Character 2 ends at level 2, and characters 3 and
    // 4 have no rows.
    LoadTable("table/t_support.tbl", tenvo::datatable::kHolderSupportAbility, "SupportLevelData",
              sizeof(tenvo::datatable::SupportLevelData),
              {Support(1, 1, 0), Support(1, 2, 100), Support(1, 3, 250), Support(2, 1, 0), Support(2, 2, 100)});
    LoadTable("table/t_constant.tbl", tenvo::datatable::kHolderConstantValue, "ConstantValue",
              sizeof(tenvo::datatable::ConstantValue), {Row().I32(0, 14).I32(4, kSupportShare)});
    // Item 103 is left out although LogBattle drops it, which gives the case of an unknown item.
    // Item 105 is present, so its absence from the page comes from the cut to five rows and not
    // from a missing name.
    LoadTable("table/t_item.tbl", tenvo::datatable::kHolderItem, "ItemTableData",
              sizeof(tenvo::datatable::ItemTableData),
              {ItemRow(100, "rare", "R"), ItemRow(101, "plain", ""), ItemRow(102, "c", ""), ItemRow(104, "e", ""),
               ItemRow(105, "f", "")});
    tenvo::item::Manager::SetInstance(&items_);
    tenvo::InstallStatusTableLink();
  }
  void TearDown() override {
    // The page is destroyed first, while the status link, the item manager and the registered
    // layout it was built on are still in place.
    page_.reset();
    tenvo::RemoveStatusTableLink();
    tenvo::item::Manager::SetInstance(nullptr);
    manager_.UnregisterLayout(BattleResult::kLayoutId);
    MessageLogFixture::TearDown();
  }

  static Row Support(uint16_t chrId, uint8_t level, int32_t points) {
    return Row().U16(0, chrId).U8(2, level).I32(4, points);
  }

  // Members 1 (level 10, support 2 of 3), 2 (highest level, highest support), 3 (without a roster
  // record nor a span) and 4 before a gap, and 5 beyond the four panels; seven drops with a gap.
  void LogBattle() {
    // The third record is a gap that the panels must skip, so character 4 takes the fourth panel
    // and character 5 finds none left.
    const BattleResultChara charas[] = {Chara(1, 10, 2400, 600, 100, 120), Chara(2, 120, 5000, 0, 300, 90),
                                        Chara(tenvo::savedata::kBattleResultNoChara, 0, 0, 0, 0, 0),
                                        Chara(3, 10, 0, 0, 50, 0), Chara(4, 2, 100, 50, 10, 0), Chara(5, 2, 100, 50, 10, 0)};
    for (size_t i = 0; i < std::size(charas); ++i) save_->battleResultCharas[i] = charas[i];
    for (int32_t chrId : {1, 2, 4, 5}) save_->roster[chrId].chrId = chrId;
    const int32_t drops[][2] = {{100, 2}, {0, 9}, {101, 1}, {102, 3}, {103, 4}, {104, 5}, {105, 6}};
    // The entry with item id 0 is a gap even though it has a count of 9. Without it the first five
    // drops are 100, 101, 102, 103 and 104.
    for (size_t i = 0; i < std::size(drops); ++i) save_->battleResultLog.drops[i] = {drops[i][0], drops[i][1]};
    // Rows -3, 0 and 12 with a bonus on the third.
    save_->battleResultLog.counterAmounts[0] = -3;
    save_->battleResultLog.counterAmounts[2] = 10;
    // The bonus is added to the row's own amount: 10 and 2 give the 12 the row counts up to.
    save_->battleResultLog.bonusAmounts[2] = 2;
  }

  void OpenPage() {
    // Calling this again in one test replaces the page: the new one is constructed before the
    // assignment destroys the old one.
    page_ = std::make_unique<BattleResult>(&menu_);
    page_->Setup();
    page_->Open();
    // A frame of zero length lets the page process its opening without advancing any count, so
    // tests can check the starting values.
    Frame(0.0f);
  }
  void Frame(float dt) {
    // The page runs before the UI manager, so values it sets in a frame are already there when the
    // manager updates the items with the same time step.
    page_->Update(dt);
    manager_.Update(dt);
  }
  // Frames until every count and gauge of the opening has ended.
  void RunOut() {
    // Twelve steps make 1.2 seconds, well past the 0.8 seconds that the experience circle takes.
    for (int i = 0; i < 12; ++i) Frame(0.1f);
  }

  // A missing node yields a text that matches no expectation, so the check fails instead of
  // reading through null. Whatever is not a number item is cast to a text item without a check, so
  // pass no other kind.
  static std::string Shown(const vrx::ui::Item* item) {
    if (item == nullptr) return "<none>";
    if (item->GetTypeHash() == vrx::ui::kNumberTypeHash) return static_cast<const vrx::ui::Number*>(item)->text.CStr();
    return static_cast<const vrx::ui::Text*>(item)->GetText();
  }
  static std::vector<int> Rgb(const vrx::ui::Item* item) {
    const vmath::Vector3 c = item->color.current;
    // Rounding matters here: a component stored as 244/255 may come back slightly below 244, and a
    // plain cast would then cut it to 243.
    return {static_cast<int>(std::lround(c.x * 255.0f)), static_cast<int>(std::lround(c.y * 255.0f)),
            static_cast<int>(std::lround(c.z * 255.0f))};
  }

  tenvo::item::Manager items_;
  std::unique_ptr<BattleResult> page_;
};

TEST_F(BattleResultTest, TheBonusListShowsEachEarnedRateAndTheTotalRate) {
  struct Case {
    std::vector<int32_t> counters;  // kinds 0..n: times obtained | last progress << 8
    std::vector<std::string> rates;
    const char* total;
  };
  // Kind 2 was never obtained, though it saw progress; kind 31 has no row.
  const Case cases[] = {{{0, 1, 0x100, 0x201}, {"0.5", "1.0"}, "2.5"}, {{}, {}, "1.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    // LogBattle writes only some fields, so the log is cleared first; otherwise the second case
    // would keep the bonus counters of the first.
    save_->battleResultLog = {};
    LogBattle();
    for (size_t i = 0; i < c.counters.size(); ++i) {
      // The low byte is the times obtained and the high byte the progress: 0x201 becomes {1, 2},
      // while 0x100 becomes {0, 1} and earns nothing.
      save_->battleResultLog.bonusCounters[i] = {static_cast<uint8_t>(c.counters[i] & 0xFF),
                                                 static_cast<uint8_t>(c.counters[i] >> 8), {}};
    }
    // Set in both cases. The table ends at kind 3, so this counter must add neither a row nor a
    // rate, even where it is the only one obtained.
    save_->battleResultLog.bonusCounters[31] = {1, 0, {}};
    OpenPage();
    BattleResult::BonusListMenu* list = page_->bonusListMenu;
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rates;
    for (tenvo::ui::ListMenuItem* row : list->rows) {
      vrx::ui::Item* item = row->GetItem();
      rates.push_back(Shown(item->Find("num", vrx::ui::kFindWholeTree, false)));
    }
    EXPECT_EQ(rates, c.rates);
    if (!c.rates.empty()) {
      // Kind 0 was not obtained, so the first row belongs to kind 1.
      EXPECT_EQ(Shown(list->rows[0]->GetItem()->Find("text", vrx::ui::kFindWholeTree, false)), "half");
    }
    EXPECT_EQ(Shown(page_->title->Find("bonus_num", 1, false)), c.total);
  }
}

// The sign is shown by its own text and the number counts the absolute amount, so -3 appears as
// "-" beside "3". Zero counts as positive for the sign but has a colour of its own.
TEST_F(BattleResultTest, CounterRowsShowTheirSignInTheirColourAndCountToTheirTotal) {
  LogBattle();
  OpenPage();
  EXPECT_FALSE(page_->root->Find("overkill_bonus", vrx::ui::kFindWholeTree, false)->IsHidden());
  const struct {
    uint32_t row;
    const char* sign;
    std::vector<int> color;
    const char* counted;
  } cases[] = {{0, "-", {244, 67, 54}, "3"}, {1, "+", {255, 255, 255}, "0"}, {2, "+", {105, 249, 255}, "12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const BattleResult::SepithRow* row = page_->sepithRows[c.row];
    EXPECT_FALSE(row->root->IsHidden());
    EXPECT_EQ(Shown(row->symbol), c.sign);
    EXPECT_EQ(Rgb(row->symbol), c.color);
    EXPECT_EQ(Rgb(row->num), c.color);
    EXPECT_EQ(Shown(row->num), "0");
  }
  RunOut();
  for (const auto& c : cases) EXPECT_EQ(Shown(page_->sepithRows[c.row]->num), c.counted) << c.row;
}

TEST_F(BattleResultTest, PanelsReplayTheExperienceAndSupportOfTheFirstFourMembers) {
  LogBattle();
  OpenPage();
  int32_t shownIds[4] = {};
  for (int i = 0; i < 4; ++i) {
    shownIds[i] = page_->panels[i]->chrId;
    EXPECT_FALSE(page_->panels[i]->root->IsHidden());
  }
  EXPECT_EQ(std::vector<int32_t>(shownIds, shownIds + 4), (std::vector<int32_t>{1, 2, 3, 4}));

  // Level 10 of a 2,400 span: 1,700 reached before the battle, 1,800 after.
  BattleResult::StatusPanel& member = *page_->panels[0];
  // The first circle covers what was reached before the battle and stands still. The second starts
  // where it ends and grows over the gained part alone, so the two must agree on the 1,700 mark.
  EXPECT_NEAR(member.prevGauge->endAngle.current, 1700.0f / 2400.0f * kTurn, 1e-4f);
  EXPECT_NEAR(member.expGauge->beginAngle.current, 1700.0f / 2400.0f * kTurn, 1e-4f);
  EXPECT_NEAR(member.expGauge->endAngle.target, 1800.0f / 2400.0f * kTurn, 1e-4f);
  EXPECT_FLOAT_EQ(member.expGauge->endAngle.duration, 0.8f);
  EXPECT_EQ(Shown(member.levelNum), "10");
  // The remaining experience starts at the whole span, not at the 700 left before the battle, and
  // counts down to 600.
  EXPECT_EQ(Shown(member.nextNum), "2400");
  // Support: 120 + 50 points, level 2 of 3; the gauge fills 70 of the 150 to level 3.
  EXPECT_EQ(Shown(member.supportLevelText), "2");
  // Both values are measured from the threshold of level 2: 250 - 100 is the length, and 170 - 100
  // is the filled part.
  EXPECT_FLOAT_EQ(member.supportGauge.max, 150.0f);
  EXPECT_FLOAT_EQ(member.supportGauge.target, 70.0f);
  EXPECT_FLOAT_EQ(member.supportGauge.minFillPx, 2.0f);

  // The highest level: nothing left to fill, the span counts down to 0.
  BattleResult::StatusPanel& top = *page_->panels[1];
  EXPECT_FLOAT_EQ(top.prevGauge->endAngle.current, 0.0f);
  EXPECT_FLOAT_EQ(top.expGauge->beginAngle.current, 0.0f);
  EXPECT_FLOAT_EQ(top.expGauge->endAngle.current, kTurn);
  EXPECT_EQ(Shown(top.nextNum), "5000");
  // A record without a span shows the level complete rather than dividing by it.
  BattleResult::StatusPanel& spanless = *page_->panels[2];
  EXPECT_FLOAT_EQ(spanless.prevGauge->endAngle.current, 0.0f);
  EXPECT_FLOAT_EQ(spanless.expGauge->endAngle.current, kTurn);

  // Mid-count the "+" moves left by a digit for the two-digit count.
  Frame(0.4f);
  // Half of the 0.8 seconds has passed, so half of the 50 points is shown.
  EXPECT_EQ(member.supportCounter.current, 25);
  EXPECT_FLOAT_EQ(member.plus->translation.current.x, 100.0f - 11.0f);
  RunOut();
  EXPECT_EQ(Shown(member.expNum), "100");
  EXPECT_EQ(Shown(member.nextNum), "600");
  EXPECT_EQ(Shown(top.nextNum), "0");
  EXPECT_EQ(Shown(top.expNum), "300");
  EXPECT_FLOAT_EQ(member.supportGauge.displayed, 70.0f);
  // Below the highest support level the counter and its "+" stay, in the support colour; at the
  // highest they go once counted and the texts turn to the highlight.
  EXPECT_FALSE(member.plus->IsHidden());
  EXPECT_FALSE(member.supportNextNum->IsHidden());
  EXPECT_EQ(Rgb(member.supportText), (std::vector<int>{162, 230, 234}));
  EXPECT_EQ(Shown(member.supportNextNum), "50");
  // Character 2 ends at 90 + 150 = 240 points, past the 100 of its last level, so there is no next
  // level to count towards.
  EXPECT_TRUE(top.plus->IsHidden());
  EXPECT_TRUE(top.supportNextNum->IsHidden());
  for (const vrx::ui::Item* text : {top.supportText, top.supportLvText, top.supportLevelText}) {
    EXPECT_EQ(Rgb(text), (std::vector<int>{255, 236, 150}));
  }
  EXPECT_EQ(Shown(top.supportLevelText), "2");

  // Every opening replays the counts from the start.
  page_->Close();
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_EQ(page_->GetState(), BattleResult::kStateClosed);
  // The same page is opened again without another Setup, so Open itself has to reset the counters
  // and gauges.
  page_->Open();
  Frame(0.0f);
  EXPECT_EQ(Shown(member.expNum), "0");
  EXPECT_EQ(Shown(member.nextNum), "2400");
  RunOut();
  EXPECT_EQ(Shown(member.nextNum), "600");
}

TEST_F(BattleResultTest, DropsShowTheFirstFiveItemsWithTheirNamesColoursAndCounts) {
  LogBattle();
  OpenPage();
  const struct {
    const char* name;
    std::vector<int> color;
    const char* count;
  } rows[] = {{"rare", {255, 236, 150}, "2"}, {"plain", {255, 255, 255}, "1"}, {"c", {255, 255, 255}, "3"},
              // Item 103 is not in the item table: the row keeps what it showed.
              {"", {255, 255, 255}, ""}, {"e", {255, 255, 255}, "5"}};
  for (uint32_t i = 0; i < BattleResult::kDropRowCount; ++i) {
    SCOPED_TRACE(i);
    // The row of the unknown item 103 stays visible and keeps its place, so item 104 is expected
    // in the fifth row and does not move up.
    const BattleResult::DropRow* row = page_->dropRows[i];
    EXPECT_FALSE(row->root->IsHidden());
    EXPECT_EQ(Shown(row->text), rows[i].name);
    EXPECT_EQ(Rgb(row->text), rows[i].color);
    EXPECT_EQ(Shown(row->num), rows[i].count);
  }
}

TEST_F(BattleResultTest, WithoutALoggedBattleTheSectionsStayHiddenAndThePageStillOpensAndCloses) {
  OpenPage();
  // The sections must exist and be hidden, so a node missing from the layout fails here rather
  // than passing as hidden.
  for (const vrx::ui::Item* section : {page_->title, page_->status, page_->sepith, page_->drop, page_->bonusList}) {
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->IsHidden()) << section->name.CStr();
  }
  // No list is built at all here. A logged battle without earned bonuses differs: its list exists
  // but has no rows.
  EXPECT_EQ(page_->bonusListMenu, nullptr);
  EXPECT_EQ(page_->root->widescreenAnchor, 8);
  // Without its clips the page comes in and goes out at once.
  Frame(0.1f);
  EXPECT_EQ(page_->GetState(), BattleResult::kStateShown);
  EXPECT_TRUE(page_->IsShown());
  page_->Close();
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_EQ(page_->GetState(), BattleResult::kStateClosed);
  EXPECT_FALSE(page_->IsShown());
}

}  // namespace
}  // namespace messagelog_battle_result_test

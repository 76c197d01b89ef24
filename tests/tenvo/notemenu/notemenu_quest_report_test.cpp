// The quest report's panels over its layouts: the quest shown with its bonus and the reward's unit
// placed by the mira's digits, the rank meter's texts, alphas and rectangle, and the rank-up
// sheet's cell.
#include "notemenu/notemenu_quest_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/text/datatable_quest.h"
#include "tenvo/notemenu/notemenu_fixture.h"
#include "tenvo/support/script_command_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace notemenu_quest_report_test {
namespace {

using notemenu_test::kNull;
using notemenu_test::kNumber;
using notemenu_test::kSprite;
using notemenu_test::kText;
using notemenu_test::LayoutJson;
using notemenu_test::Node;
using table_test::Row;
using tenvo::quest::Report;

// One step of a thirtieth, handed to the quest screens and to the layouts alike so that both
// advance together.
constexpr float kFrame = 1.0f / 30.0f;

// The names nest as the tests look them up. "num" and "name" stand under several parents, so a
// test has to find the parent first and search from there. The unit gets y 40 here to show that
// placing it by the digits changes x and leaves y alone.
std::string ReportLayout() {
  const std::string info = Node(
      kNull, "report_info",
      Node(kText, "quest_title") + ", " + Node(kNull, "requester", Node(kText, "name")) + ", " +
          Node(kNull, "get_bp",
               Node(kNumber, "num") + ", " + Node(kSprite, "add", "", 0, 0, true) + ", " +
                   Node(kSprite, "add_end", "", 0, 0, true) + ", " + Node(kText, "add_num", "", 0, 0, true)) +
          ", " + Node(kNull, "reward", Node(kNumber, "num") + ", " + Node(kText, "unit", "", 0, 40)));
  const std::string list = Node(
      kNull, "list_info",
      Node(kNull, "rank", Node(kText, "name")) + ", " +
          Node(kNull, "rank_meter",
               Node(kNumber, "child") + ", " + Node(kNumber, "parent") + ", " + Node(kSprite, "meter") + ", " +
                   Node(kText, "next") + ", " + Node(kText, "max")) +
          ", " + Node(kNull, "get_total_bp", Node(kNumber, "num")));
  return LayoutJson(info + ", " + list + ", " + Node(kNull, "help", Node(kText, "text")),
                    {"open", "on_reward", "no_reward", "quest_set", "key_guide_on"}, 0.1f);
}

class QuestReportPanelTest : public script_test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    // The instance points at a member of the fixture, so TearDown has to clear it before the
    // fixture is destroyed.
    vrx::ui::Manager::SetInstance(&layouts_);
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("layout/quest_report.lay", ReportLayout(), {}, &error)) << error;
    const std::string rankUp = LayoutJson(Node(kNull, "plate", Node(kSprite, "rank") + ", " + Node(kNull, "eff_point")),
                                          {"reset", "open"}, 0.1f);
    ASSERT_TRUE(tools::WriteJSONBinary("layout/quest_rankup.lay", rankUp, {}, &error)) << error;
  }
  void TearDown() override {
    // The quest manager goes first because its report holds layouts. Once those are released they
    // can be destroyed while the layout manager is still the instance, and the instance is cleared
    // after that.
    quests_.reset();
    layouts_.DestroyReleasedLayouts();
    vrx::ui::Manager::SetInstance(nullptr);
    CommandFixture::TearDown();
  }
  // Quest 5 with its points and mira, and quest 6 (60 points) already reported when `atTop`.
  void LoadQuest(uint8_t points, int32_t mira, bool atTop = false) {
    const std::vector<Row> titles = {Row().U16(0, 5).Str(8, "The Net").Str(16, "Mira").U8(40, points).I32(44, mira),
                                     Row().U16(0, 6).Str(8, "Earlier").U8(40, 60)};
    // The value at offset 16 is the points a rank starts from. 25 points stay in "Ninth" with 50
    // as the next goal, while 60 points reach "Eighth", the last rank.
    const std::vector<Row> ranks = {Row().I32(0, 1).Str(8, "Ninth").U32(16, 0),
                                    Row().I32(0, 2).Str(8, "Eighth").U32(16, 50)};
    Load(tenvo::datatable::kHolderQuest, {{"QuestRank", 24, ranks, {}}, {"QuestTitle", 104, titles, {}}});
    // The 60 points of quest 6 already pass the 50 of the last rank, so reporting quest 5 can't
    // raise the rank any further.
    if (atTop) quests_->quests.Find(6)->state = tenvo::quest::kQuestReported;
  }
  // Opens a report of quest 5 and steps it to `state`.
  Report* ReportTo(int32_t state) {
    const uint32_t quest = 5;
    // A fatal assertion needs a function returning void, so a failed opening is noted here and the
    // callers assert on the returned pointer.
    EXPECT_TRUE(quests_->OpenReport(0, &quest, 1));
    // The loop also ends when the report goes away, which returns null, and after 300 steps (ten
    // seconds of thirtieths), so a state that isn't reached can't hang the test.
    for (int i = 0; i < 300 && quests_->GetReport() != nullptr && quests_->GetReport()->GetState() != state; ++i) {
      quests_->UpdateScreens(kFrame);
      layouts_.Update(kFrame);
    }
    return quests_->GetReport();
  }
  // Needs an open report, since the pointer isn't checked. Call it after ReportTo has returned
  // one.
  vrx::ui::Item* Find(const char* name) const {
    const Report* report = quests_->GetReport();
    return report->GetReportLayout()->root->Find(name, vrx::ui::kFindWholeTree, false);
  }
  // The cast is unchecked: the item must be a node the layout made as kText, and for NumberOf one
  // made as kNumber.
  const char* TextOf(vrx::ui::Item* item) const { return static_cast<vrx::ui::Text*>(item)->GetText(); }
  const char* NumberOf(vrx::ui::Item* item) const { return static_cast<vrx::ui::Number*>(item)->text.CStr(); }

  vrx::ui::Manager layouts_;
};

TEST(QuestReportUnitTest, TheUnitStandsByTheMirasDigits) {
  const struct {
    int32_t mira;
    float x;
  } cases[] = {{0, -125.0f}, {9, -125.0f}, {1500, -65.0f}, {1000000, -5.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Report::UnitX(c.mira), c.x) << c.mira;
}

TEST_F(QuestReportPanelTest, TheQuestAndTheMeterShowWhatTheReportCounts) {
  LoadQuest(20, 1500);
  // The bonus is shown apart from the quest's own points: "num" stays at 20, "add_num" reads "+5",
  // and the meter counts 20 + 5 = 25.
  quests_->AddBonusPoints(5, 5);
  Report* report = ReportTo(Report::kStateWaiting);
  ASSERT_NE(report, nullptr);
  ASSERT_NE(report->GetReportLayout(), nullptr);
  EXPECT_STREQ(TextOf(Find("quest_title")), "The Net");
  EXPECT_STREQ(TextOf(Find("requester")->Find("name", 1, false)), "Mira");
  EXPECT_STREQ(NumberOf(Find("get_bp")->Find("num", 1, false)), "20");
  EXPECT_FALSE(Find("add_num")->IsHidden());
  EXPECT_STREQ(TextOf(Find("add_num")), "+5");
  vrx::ui::Item* unit = Find("unit");
  EXPECT_FLOAT_EQ(unit->translation.current.x, -65.0f);
  EXPECT_FLOAT_EQ(unit->translation.current.y, 40.0f);
  EXPECT_FLOAT_EQ(unit->translation.current.z, 1.0f);
  // 25 of the 50 points to the next rank.
  EXPECT_STREQ(TextOf(Find("rank")->Find("name", 1, false)), "Ninth");
  EXPECT_STREQ(NumberOf(Find("child")), "25");
  EXPECT_STREQ(NumberOf(Find("parent")), "50");
  EXPECT_FLOAT_EQ(Find("next")->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(Find("max")->alpha.current, 0.0f);
  const vmath::Vector4 rect = static_cast<vrx::ui::Sprite*>(Find("meter"))->textureRect;
  EXPECT_FLOAT_EQ(rect.x, 648.0f);
  EXPECT_FLOAT_EQ(rect.y, 66.0f);
  // Half of the full width of 252, for 25 of 50 points.
  EXPECT_FLOAT_EQ(rect.z, 126.0f);
  EXPECT_FLOAT_EQ(rect.w, 26.0f);
}

TEST_F(QuestReportPanelTest, ARankUpShowsTheNewRanksCellAndTheTopRankShowsMax) {
  // 60 points pass the 50 of "Eighth" in one report, so the rank-up sheet comes up. No bonus is
  // added, so "add_num" stays hidden.
  LoadQuest(60, 0);
  Report* report = ReportTo(Report::kStateRankShown);
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(Find("add_num")->IsHidden());
  const auto* cell = static_cast<vrx::ui::Sprite*>(report->GetRankUpLayout()->root->Find("rank", vrx::ui::kFindWholeTree, false));
  EXPECT_FLOAT_EQ(cell->textureScroll.current.x, 0.0f);
  EXPECT_FLOAT_EQ(cell->textureScroll.current.y, -1.0f);
  quests_.reset();
  // A new manager drops the first report and its quest states, and the instance has to follow it
  // because the old object is gone.
  quests_ = std::make_unique<tenvo::quest::Manager>();
  tenvo::quest::Manager::SetInstance(quests_.get());

  // Already at the last rank: "max" replaces "next" and the meter is full.
  LoadQuest(1, 0, true);
  ASSERT_NE(ReportTo(Report::kStateWaiting), nullptr);
  EXPECT_STREQ(TextOf(Find("rank")->Find("name", 1, false)), "Eighth");
  EXPECT_FLOAT_EQ(Find("max")->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(Find("next")->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(static_cast<vrx::ui::Sprite*>(Find("meter"))->textureRect.z, 252.0f);
}

}  // namespace
}  // namespace notemenu_quest_report_test

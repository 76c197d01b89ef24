// The quest screens run from scripts: the report (named and collected quests, mira, points, the
// rank-up with its reward, the rank list, the voices) and the board (the quests it offers, taking
// one, its grid moves), the commands that open them and wait, the refusal while one is open, and
// the report voices.
#include "notemenu/notemenu_command_quest_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_quest_board.h"
#include "notemenu/notemenu_quest_report.h"
#include "tenvo/support/script_command_fixture.h"

namespace notemenu_command_quest_screen_test {
namespace {

using table_test::Row;
using tenvo::quest::Check;
using tenvo::quest::QuestRecord;
using tenvo::quest::Report;

constexpr uint32_t kQuest = 23;
constexpr float kFrame = 1.0f / 30.0f;

// The player's input this frame, read through the script manager's application link.
uint8_t gConfirm = 0;
uint8_t gCancel = 0;
uint8_t gRankList = 0;

struct Title {
  uint16_t id;
  uint8_t points = 0;
  int32_t mira = 0;
  uint16_t acceptFlag = 0;
  uint16_t startFlag = 0;
  uint16_t appearFlag = 0;
  uint16_t expireFlag = 0;
  uint16_t withdrawFlag = 0;
  const char* boardMap = "";
  uint16_t linked = 0;
};

struct Rank {
  int32_t id;
  uint32_t threshold;
  uint16_t reward = 0;
  uint16_t alternate = 0;
};

class QuestScreenTest : public script_test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    gConfirm = gCancel = gRankList = 0;
    scripts_->application.actionInput = [](int32_t action, int32_t) -> uint8_t {
      return action == 20 ? gConfirm : (action == 21 ? gCancel : 0);
    };
    scripts_->application.extActionInput = [](int32_t action) -> uint8_t { return action == 75 ? gRankList : 0; };
  }

  void LoadQuests(const std::vector<Title>& titles, const std::vector<Rank>& ranks,
                  const std::vector<Row>& voices = {}) {
    std::vector<Row> titleRows;
    for (const Title& t : titles) {
      titleRows.push_back(Row()
                              .U16(0, t.id)
                              .Str(8, "title")
                              .Str(32, t.boardMap)
                              .U8(40, t.points)
                              .I32(44, t.mira)
                              .U16(48, t.acceptFlag)
                              .U16(50, t.startFlag)
                              .U16(52, t.appearFlag)
                              .U16(58, t.expireFlag)
                              .U16(64, t.withdrawFlag)
                              .U16(96, t.linked));
    }
    std::vector<Row> rankRows;
    for (const Rank& r : ranks) {
      rankRows.push_back(Row().I32(0, r.id).Str(8, "rank").U32(16, r.threshold).U16(20, r.reward).U16(22, r.alternate));
    }
    Load(tenvo::datatable::kHolderQuest,
         {{"QuestRank", 24, rankRows, {}}, {"QuestTitle", 104, titleRows, {}}, {"QuestReportVoice", 88, voices, {}}});
  }
  QuestRecord& Record(uint32_t quest) { return *quests_->quests.Find(quest); }
  Report* OpenReport() { return quests_->GetReport(); }
  Check* Board() { return quests_->GetBoard(); }

  // Steps the screens until the report (or the board) is in `state` or gone; false after 300 frames.
  bool RunReportTo(int32_t state) {
    for (int i = 0; i < 300; ++i) {
      if (OpenReport() == nullptr || OpenReport()->GetState() == state) return true;
      quests_->UpdateScreens(kFrame);
    }
    return false;
  }
  bool RunBoardTo(int32_t state) {
    for (int i = 0; i < 300; ++i) {
      if (Board() == nullptr || Board()->GetState() == state) return true;
      quests_->UpdateScreens(kFrame);
    }
    return false;
  }
  // One frame with an action pressed.
  void Press(uint8_t& action) {
    action = 1;
    quests_->UpdateScreens(kFrame);
    action = 0;
  }
  size_t Voices() { return Count(Log(), "スクリプト関数名が不正 (system.PlayReportVoice)"); }
};

TEST_F(QuestScreenTest, ReportPaysEachNamedQuestCountsItsPointsAndEndsTheWaitOnConfirm) {
  LoadQuests({{5, 30, 100}, {6, 40, 0}}, {{1, 0}, {2, 50}, {3, 200}});
  const uint32_t miraBefore = save_->GetMira();
  Call(kQuest, 9, {"0", "5", "300", "65541"});
  ASSERT_NE(OpenReport(), nullptr);
  // Ids of 256 or more are left out; the named quests are listed at once.
  EXPECT_EQ(OpenReport()->GetQuests().GetCount(), 1u);
  EXPECT_TRUE(OpenReport()->IsNamed());
  EXPECT_EQ(Record(5).state, tenvo::quest::kQuestCleared);

  // A second report while one is open is refused and leaves the first alone.
  Report* first = OpenReport();
  Call(kQuest, 9, {"0", "6"});
  EXPECT_EQ(OpenReport(), first);
  EXPECT_EQ(Record(6).state, 0);
  EXPECT_NE(Log().find(tenvo::script::kMessageReportOpen), std::string::npos);

  tenvo::script::Thread* wait = Start(kQuest, 10, {});
  EXPECT_TRUE(IsWaiting(wait));
  ASSERT_TRUE(RunReportTo(Report::kStateWaiting));
  EXPECT_EQ(save_->GetMira(), miraBefore + 100);
  EXPECT_EQ(Record(5).state & tenvo::quest::kQuestReported, tenvo::quest::kQuestReported);
  EXPECT_EQ(Record(5).doneOnce, 1);
  EXPECT_EQ(OpenReport()->GetPoints(), 30);
  EXPECT_EQ(OpenReport()->GetSpan(), 50);
  EXPECT_FLOAT_EQ(OpenReport()->GetFill(), 30.0f / 50.0f);
  wait->Update(kFrame);
  EXPECT_TRUE(IsWaiting(wait));

  // Confirm closes the report (with the closing voice) and the field update deletes it.
  Press(gConfirm);
  ASSERT_TRUE(RunReportTo(Report::kStateDone));
  quests_->UpdateScreens(kFrame);
  EXPECT_EQ(OpenReport(), nullptr);
  EXPECT_TRUE(scripts_->GetScenarioFlag(Report::kFlagReportClosed));
  EXPECT_EQ(Voices(), 2u);  // opened with reports, closing
  wait->Update(kFrame);
  EXPECT_FALSE(IsWaiting(wait));
  EXPECT_EQ(vrx::script::Value(wait->GetRegister(0)).GetInt(), -1);
}

TEST_F(QuestScreenTest, AFullMeterRanksUpGivesTheRewardAndCarriesTheRestIntoTheNextRank) {
  LoadQuests({{5, 60, 0}}, {{1, 0}, {2, 50, 20}, {3, 200}});
  // The reward item has a row, so the dialog shows it.
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), {Row().U32(0, 20).U32(184, 99)}, {}}});
  Call(kQuest, 9, {"1", "5"});
  ASSERT_TRUE(RunReportTo(Report::kStateRankShown));
  EXPECT_EQ(OpenReport()->GetShownRank(), 2);
  // The rank-up waits for confirm, then the reward dialog, which the player closes.
  for (int i = 0; i < 10; ++i) quests_->UpdateScreens(kFrame);
  EXPECT_EQ(OpenReport()->GetState(), Report::kStateRankShown);
  Press(gConfirm);
  ASSERT_TRUE(RunReportTo(Report::kStateReward));
  quests_->UpdateScreens(kFrame);
  ASSERT_NE(ui_.GetItemGetDialog(), nullptr);
  EXPECT_EQ(ui_.GetItemGetDialog()->GetEntries()[0].item, 20);
  for (int i = 0; i < 10; ++i) quests_->UpdateScreens(kFrame);
  EXPECT_EQ(OpenReport()->GetState(), Report::kStateReward);
  ui_.actionInput = [](int32_t action) -> uint8_t {
    return action == tenvo::ui::ItemGetDialog::kActionConfirm ? 1 : 0;
  };
  for (int i = 0; i < 8 && ui_.GetItemGetDialog() != nullptr; ++i) ui_.Update(kFrame);
  ASSERT_EQ(ui_.GetItemGetDialog(), nullptr);
  ASSERT_TRUE(RunReportTo(Report::kStateWaiting));
  EXPECT_EQ(OpenReport()->GetPoints(), 10);
  EXPECT_EQ(OpenReport()->GetSpan(), 150);

  // The rank list opens on its action and closes on cancel, back to waiting.
  Press(gRankList);
  quests_->UpdateScreens(kFrame);
  EXPECT_EQ(OpenReport()->GetState(), Report::kStateRankList);
  EXPECT_EQ(OpenReport()->GetTotalShown(), 60);
  Press(gCancel);
  quests_->UpdateScreens(kFrame);
  EXPECT_EQ(OpenReport()->GetState(), Report::kStateWaiting);
  // Opened, rank-up, reward: three voices so far.
  EXPECT_EQ(Voices(), 3u);
}

// A quest named again after it was reported is shown but pays and counts nothing; a rank's reward
// id beyond the save's items is refused with its message and no dialog.
TEST_F(QuestScreenTest, AReportedQuestPaysNoMoreAndABadRewardIdGivesNothing) {
  LoadQuests({{5, 60, 100}, {6, 10, 50}}, {{1, 0}, {2, 50, 5000}, {3, 200}});
  Record(6).state = tenvo::quest::kQuestCleared | tenvo::quest::kQuestReported;
  const uint32_t miraBefore = save_->GetMira();
  Call(kQuest, 9, {"1", "6"});
  ASSERT_TRUE(RunReportTo(Report::kStateWaiting));
  EXPECT_EQ(save_->GetMira(), miraBefore);
  EXPECT_EQ(OpenReport()->GetPoints(), 10);  // the points it brought once, no more
  Press(gConfirm);
  ASSERT_TRUE(RunReportTo(Report::kStateDone));
  quests_->UpdateScreens(kFrame);

  Call(kQuest, 9, {"1", "5"});
  ASSERT_TRUE(RunReportTo(Report::kStateRankShown));
  Press(gConfirm);
  ASSERT_TRUE(RunReportTo(Report::kStateReward));
  quests_->UpdateScreens(kFrame);
  EXPECT_EQ(ui_.GetItemGetDialog(), nullptr);
  EXPECT_EQ(Count(Log(), "不正なアイテムIDでセーブデータにアクセスしようとしています(5000)"), 1u);
  EXPECT_EQ(save_->GetMira(), miraBefore + 100);
}

TEST_F(QuestScreenTest, ReportCollectsReadyQuestsAndItsVoicesFollowTheStyle) {
  // Ready: listed, not done, paying points or mira, not linked.
  LoadQuests({{1, 10, 0}, {2, 0, 0}, {3, 0, 5}, {4, 10, 0, 0, 0, 0, 0, 0, "", 1}, {7, 10, 0}},
             {{1, 0}, {2, 1000}});
  struct Case {
    const char* style;
    std::vector<uint8_t> states;  // of quests 1, 2, 3, 4, 7
    size_t quests;
    size_t voices;  // opening, and closing unless style 2 or nothing was reported
  };
  const Case cases[] = {
      {"0", {0x02, 0x02, 0x02, 0x02, 0x06}, 2, 2},
      {"2", {0x02, 0x00, 0x00, 0x00, 0x00}, 1, 1},
      {"0", {0x00, 0x02, 0x00, 0x02, 0x00}, 0, 1},
  };
  for (const Case& c : cases) {
    const uint32_t ids[] = {1, 2, 3, 4, 7};
    for (size_t i = 0; i < 5; ++i) Record(ids[i]).state = c.states[i];
    capture_.Clear();
    Call(kQuest, 9, {c.style});
    ASSERT_NE(OpenReport(), nullptr);
    ASSERT_TRUE(RunReportTo(Report::kStateWaiting)) << c.style;
    EXPECT_EQ(OpenReport()->GetQuests().GetCount(), c.quests) << c.style;
    EXPECT_EQ(OpenReport()->HasReports(), c.quests != 0);
    while (OpenReport() != nullptr) {
      Press(gConfirm);
      RunReportTo(Report::kStateWaiting);
    }
    EXPECT_EQ(Voices(), c.voices) << c.style;
  }
}

TEST_F(QuestScreenTest, BoardOffersTheMapsQuestsTakesOneAndStartsItWhenDeleted) {
  field_->currentMapName = "m01";
  scripts_->SetScenarioFlag(100);  // appear
  scripts_->SetScenarioFlag(101);  // expire / withdraw
  LoadQuests(
      {
          {1, 0, 0, 201, 201, 100, 0, 0, "m01"},    // offered; its accept flag starts it
          {2, 0, 0, 202, 203, 100, 0, 0, "m01"},    // offered; started separately
          {3, 0, 0, 204, 204, 100, 101, 0, "m01"},  // expired before it started
          {4, 0, 0, 205, 205, 100, 0, 101, "m01"},  // withdrawn
          {5, 0, 0, 206, 206, 100, 0, 0, "m02"},    // another map's board
          {6, 0, 0, 0, 0, 100, 0, 0, "m01"},        // no accept flag
          {7, 0, 0, 207, 207, 102, 0, 0, "m01"},    // not yet appeared
          {152, 0, 0, 208, 208, 100, 0, 0, "m01"},  // past the board's ids
          {151, 0, 0, 209, 209, 100, 0, 0, "m01"},  // offered
      },
      {});
  Call(kQuest, 11, {});
  ASSERT_NE(Board(), nullptr);
  std::vector<uint32_t> offered(Board()->GetQuestIds().begin(), Board()->GetQuestIds().end());
  EXPECT_EQ(offered, (std::vector<uint32_t>{1, 2, 151}));
  Check* first = Board();
  Call(kQuest, 11, {});
  EXPECT_EQ(Board(), first);

  tenvo::script::Thread* wait = Start(kQuest, 12, {});
  EXPECT_TRUE(IsWaiting(wait));
  ASSERT_TRUE(RunBoardTo(Check::kStateBrowse));
  quests_->UpdateScreens(kFrame);

  // Taking quest 1 accepts it and sets its accept flag; it starts once the board has gone.
  Press(gConfirm);
  EXPECT_EQ(Record(1).state, tenvo::quest::kQuestAccepted);
  EXPECT_TRUE(scripts_->GetScenarioFlag(201));
  // Taking it again changes nothing; quest 2 has a start flag of its own and does not start.
  quests_->UpdateScreens(kFrame);
  Press(gConfirm);
  EXPECT_EQ(Record(1).state, tenvo::quest::kQuestAccepted);
  Board()->MoveColumn(+1, false);
  quests_->UpdateScreens(kFrame);
  Press(gConfirm);
  EXPECT_EQ(Record(2).state, tenvo::quest::kQuestAccepted);

  Press(gCancel);
  ASSERT_TRUE(RunBoardTo(Check::kStateDone));
  quests_->UpdateScreens(kFrame);
  EXPECT_EQ(Board(), nullptr);
  EXPECT_EQ(Record(1).state, tenvo::quest::kQuestAccepted | tenvo::quest::kQuestStarted);
  EXPECT_EQ(Record(2).state, tenvo::quest::kQuestAccepted);
  wait->Update(kFrame);
  EXPECT_FALSE(IsWaiting(wait));
}

TEST_F(QuestScreenTest, ABoardWithNothingOfferedEndsWithoutOpening) {
  LoadQuests({{1, 0, 0, 201, 201, 100, 0, 0, "m01"}}, {});
  field_->currentMapName = "m01";  // flag 100 not set
  Call(kQuest, 11, {});
  ASSERT_NE(Board(), nullptr);
  EXPECT_TRUE(Board()->GetQuestIds().IsEmpty());
  for (int i = 0; i < 4; ++i) quests_->UpdateScreens(kFrame);
  EXPECT_EQ(Board(), nullptr);
  EXPECT_EQ(Count(Log(), "スクリプト関数名が不正 (system.PlayQuestBoardVoice)"), 1u);
}

TEST_F(QuestScreenTest, BoardCursorMovesInAGridOfFourColumns) {
  struct Case {
    uint32_t rows;
    int32_t from;
    bool vertical;
    int32_t direction;
    bool wrap;
    int32_t to;
  };
  const Case cases[] = {
      {3, 0, true, +1, true, 0},    // fewer than four rows: no vertical move
      {3, 2, false, +1, true, 0},   // right from the last wraps to its row's first
      {3, 2, false, +1, false, 2},  // without wrap it stays
      {7, 5, true, +1, true, 1},    // down from the last row: same column of the first
      {7, 1, true, -1, true, 5},    // up from the first row: same column of the last
      {7, 3, true, -1, true, 6},    // the last row lacks column 3: the last item
      {7, 1, true, +1, true, 5},
      {7, 2, true, +1, true, 6},
      {8, 3, true, +1, true, 7},
      {8, 0, true, +1, false, 4},
      {7, 3, false, +1, true, 0},   // from column 3 back to column 0
      {7, 4, false, -1, true, 6},   // left from column 0 of the last row: the last item
      {7, 0, false, -1, true, 3},   // left from column 0 of an earlier row: its column 3
      {7, 0, false, -1, false, 0},
      {9, 4, true, -1, false, 0},
      {9, 5, true, +1, true, 8},    // down from an earlier row past the end: the last item
  };
  for (const Case& c : cases) {
    std::vector<Title> titles;
    for (uint16_t i = 1; i <= c.rows; ++i) titles.push_back({i, 0, 0, 201, 201, 100, 0, 0, "m01"});
    scripts_->SetScenarioFlag(100);
    field_->currentMapName = "m01";
    LoadQuests(titles, {});
    ASSERT_TRUE(quests_->OpenBoard("m01"));
    Check* board = Board();
    for (int32_t i = 0; i < c.from / 4; ++i) board->MoveRow(+1, false);
    for (int32_t i = 0; i < c.from % 4; ++i) board->MoveColumn(+1, false);
    ASSERT_EQ(board->GetCursor(), c.from);
    if (c.vertical) {
      board->MoveRow(c.direction, c.wrap);
    } else {
      board->MoveColumn(c.direction, c.wrap);
    }
    EXPECT_EQ(board->GetCursor(), c.to) << c.rows << " rows from " << c.from;
    quests_.reset(new tenvo::quest::Manager());
    tenvo::quest::Manager::SetInstance(quests_.get());
  }
}

TEST_F(QuestScreenTest, ReportVoicesFollowTheirGroupsRules) {
  const std::vector<Row> voices = {
      Row()
          .U16(0, 3)
          .U32Array(8, 16, {100, 101, 102})
          .U32Array(24, 32, {200, 201})
          .U32Array(40, 48, {300})
          .I32(52, 999)
          .U32Array(56, 64, {})
          .U32Array(72, 80, {400, 401}),
  };
  LoadQuests({}, {{1, 0}, {2, 500}}, voices);
  struct Case {
    const char* set;
    const char* group;
    const char* variant;
    std::vector<int32_t> expected;  // any of these
  };
  const Case cases[] = {
      {"3", "1", "1", {200}},
      {"3", "1", "2", {200}},
      {"3", "1", "0", {200, 201}},
      {"3", "0", "0", {100, 101, 102}},
      {"3", "2", "0", {300}},   // not the top rank: drawn
      {"3", "3", "0", {0}},     // empty list
      {"3", "4", "0", {400}},   // the script's pick (missing: 0)
      {"3", "5", "0", {0}},
      {"3", "-1", "0", {0}},
      {"4", "0", "0", {0}},     // no row for the set
  };
  for (const Case& c : cases) {
    const int32_t voice = Int(kQuest, 15, {c.set, c.group, c.variant});
    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), voice), c.expected.end())
        << c.set << " " << c.group << " " << c.variant << " gave " << voice;
  }
  // At the top rank, group 2 answers the fixed voice.
  LoadQuests({}, {{1, 0}, {8, 0}}, voices);
  EXPECT_EQ(Int(kQuest, 15, {"3", "2", "0"}), 999);
}

}  // namespace
}  // namespace notemenu_command_quest_screen_test

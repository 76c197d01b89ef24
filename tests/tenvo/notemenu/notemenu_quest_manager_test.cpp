// The quest manager: its record operations (steps, bits, bonus, rewards), the refresh from the
// scenario flags with its automatic quests, start, expiry, withdrawal and failure hook, the steps
// reached by their flags, the pending report, the bracer rank, and the quest objective (the first
// navigation row whose flags hold, its alternate wording, and the text kept by identity while the
// objective is unchanged).
#include "notemenu/notemenu_quest_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_command_quest.h"
#include "quest/quest_record.h"
#include "script/manager/script_manager.h"
#include "tenvo/support/script_command_fixture.h"

namespace notemenu_quest_manager_test {
namespace {

using table_test::Row;
using tenvo::quest::Manager;
using tenvo::quest::QuestRecord;

struct Navi {
  std::vector<uint64_t> set;
  std::vector<uint64_t> clear;
  const char* text;
  const char* alternate;  // null: no alternate text
};

class QuestObjectiveTest : public script_test::CommandFixture {
 protected:
  void LoadNavi(const std::vector<Navi>& rows) {
    std::vector<Row> built;
    for (const Navi& n : rows) {
      Row row;
      row.Str(8, n.text);
      if (n.alternate != nullptr) row.Str(16, n.alternate);
      if (!n.set.empty()) row.U16Array(24, 32, n.set);
      if (!n.clear.empty()) row.U16Array(40, 48, n.clear);
      built.push_back(row);
    }
    Load(tenvo::datatable::kHolderQuest, {{"NaviText", 56, built, {}}});
  }
  static std::string Objective(bool alternate) {
    const char* text = tenvo::quest::Manager::GetCurrentNaviText(alternate);
    return text != nullptr ? text : "(none)";
  }
};

TEST_F(QuestObjectiveTest, TheFirstRowWhoseFlagsHoldWinsAndItsAlternateFallsBackToTheText) {
  LoadNavi({
      {{10, 12}, {}, "Find the cat", "Cat: the harbour"},
      {{}, {11}, "Report to the guild", ""},
      {{}, {}, "Rest at the inn", nullptr},
  });
  struct Case {
    std::vector<uint32_t> flags;
    const char* text;
    const char* alternate;
  } cases[] = {
      // Row 0 needs both of its flags; row 1 holds while 11 is clear.
      {{}, "Report to the guild", "Report to the guild"},
      {{10}, "Report to the guild", "Report to the guild"},
      {{10, 12}, "Find the cat", "Cat: the harbour"},
      // Row 1 fails on its clear list; row 2 has no alternate text.
      {{11}, "Rest at the inn", "Rest at the inn"},
      {{10, 11, 12}, "Find the cat", "Cat: the harbour"},
  };
  for (const Case& c : cases) {
    scripts_->ClearScenarioFlags(0, 0x7FFF);
    for (uint32_t flag : c.flags) scripts_->SetScenarioFlag(flag);
    const std::string label = ::testing::PrintToString(c.flags);
    EXPECT_EQ(Objective(false), c.text) << label;
    EXPECT_EQ(Objective(true), c.alternate) << label;
  }
}

TEST_F(QuestObjectiveTest, NoRowHoldingIsNoObjectiveAndAnUnchangedObjectiveKeepsItsPointer) {
  EXPECT_EQ(tenvo::quest::Manager::GetCurrentNaviText(false), nullptr);  // no quest table

  // A flag beyond the scenario flags never holds.
  LoadNavi({{{20}, {}, "Open the gate", nullptr}, {{0x8000}, {}, "Out of range", nullptr}});
  EXPECT_EQ(tenvo::quest::Manager::GetCurrentNaviText(false), nullptr);
  EXPECT_EQ(tenvo::quest::Manager::GetCurrentNaviText(true), nullptr);
  const std::string log = capture_.StandardOutput() + capture_.Debugger();
  EXPECT_NE(log.find(tenvo::script::kMessageScenarioFlagRange), std::string::npos) << log;

  scripts_->SetScenarioFlag(20);
  const char* first = tenvo::quest::Manager::GetCurrentNaviText(false);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "Open the gate");
  scripts_->SetScenarioFlag(21);
  EXPECT_EQ(tenvo::quest::Manager::GetCurrentNaviText(false), first);
}


// A quest title row: the id and the flag fields the refresh reads (0: none).
struct Title {
  uint16_t id;
  uint16_t accept = 0;
  uint16_t start = 0;
  uint16_t appear = 0;
  uint16_t expire = 0;
  uint16_t withdraw = 0;
  uint16_t linked = 0;
  uint8_t points = 0;
  int32_t mira = 0;
};
// A quest text row: quest, step, reach flag.
struct Text {
  uint16_t quest;
  uint16_t step;
  uint16_t reach;
};
struct Rank {
  int32_t id;
  uint32_t threshold;
};

// The failure hook counts its runs in the quest's script counter (command 23 6 with the id).
constexpr char kFailedHook[] = R"(function QuestFailedProcess
  param quest
  push 1
  push_local -8
  command 23 6 2
  drop_values 2
  drop_values 1
  return
)";

class QuestStateTest : public script_test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    // The manager's own threads run the hooks: they take the quest group as the application sets it.
    scripts_->SetCommandGroup(tenvo::script::CommandQuest::kGroupId, new tenvo::script::CommandQuest);
    WriteText("scena/system", kFailedHook);
    ASSERT_NE(scripts_->LoadScript("scena/system", tenvo::script::kOwnerKeyAny, 1, false), nullptr);
  }
  void LoadQuests(const std::vector<Title>& titles, const std::vector<Text>& texts = {},
                  const std::vector<Rank>& ranks = {}) {
    std::vector<Row> titleRows;
    for (const Title& t : titles) {
      titleRows.push_back(Row()
                              .U16(0, t.id)
                              .Str(8, "Lost cat")
                              .U8(40, t.points)
                              .I32(44, t.mira)
                              .U16(48, t.accept)
                              .U16(50, t.start)
                              .U16(52, t.appear)
                              .U16(58, t.expire)
                              .U16(64, t.withdraw)
                              .U16(96, t.linked));
    }
    std::vector<Row> textRows;
    for (const Text& t : texts) textRows.push_back(Row().U16(0, t.quest).U16(2, t.step).Str(8, "step").U16(16, t.reach));
    std::vector<Row> rankRows;
    for (const Rank& r : ranks) rankRows.push_back(Row().I32(0, r.id).Str(8, "rank").U32(16, r.threshold));
    Load(tenvo::datatable::kHolderQuest,
         {{"QuestRank", 24, rankRows, {}}, {"QuestTitle", 104, titleRows, {}}, {"QuestText", 32, textRows, {}}});
  }
  QuestRecord& Record(uint32_t quest) { return *quests_->quests.Find(quest); }
  size_t FailedHookRuns(uint32_t quest) { return static_cast<size_t>(Record(quest).value); }
};

TEST_F(QuestStateTest, StepsBitsAndBonusFollowTheirRulesAndIdsPastTheRecordsChangeNothing) {
  Manager& quests = *quests_;
  quests.Reset();
  for (uint32_t q = 0; q < tenvo::quest::kQuestCount; ++q) {
    for (uint16_t slot : Record(q).steps) ASSERT_EQ(slot, tenvo::quest::kEmptyStepSlot);
    ASSERT_EQ(Record(q).stepMask, 0u);
  }
  for (uint32_t step : {3u, 5u, 7u, 5u, 40u}) quests.AddQuestStep(9, step);
  quests.ClearQuestStep(9, 5);
  EXPECT_EQ(Record(9).steps[0], 3);
  EXPECT_EQ(Record(9).steps[1], 7);
  EXPECT_EQ(Record(9).steps[2], tenvo::quest::kEmptyStepSlot);
  EXPECT_EQ(Record(9).stepMask, (1u << 3) | (1u << 7));
  EXPECT_TRUE(quests.HasQuestStep(9, 3));
  EXPECT_FALSE(quests.HasQuestStep(9, 35));  // not step 3
  quests.ClearQuestStep(9, 32);
  EXPECT_EQ(Record(9).stepMask, 0u);
  EXPECT_EQ(Record(9).steps[0], tenvo::quest::kEmptyStepSlot);

  // A full list only marks the bit; a damaged slot reads as empty.
  for (uint16_t& slot : Record(10).steps) slot = 1;
  quests.AddQuestStep(10, 4);
  EXPECT_EQ(Record(10).stepMask, 1u << 4);
  EXPECT_EQ(Record(10).steps[31], 1);
  Record(10).steps[0] = 40;
  EXPECT_EQ(Record(10).GetStep(0), tenvo::quest::kEmptyStepSlot);
  EXPECT_EQ(Record(10).steps[0], 40);

  quests.SetQuestState(11, 0x136);
  EXPECT_EQ(Record(11).state, 0x36);
  quests.ClearQuestStateBits(11, 0x104);
  EXPECT_EQ(Record(11).state, 0x32);
  EXPECT_TRUE(quests.TestQuestState(11, 0x02));
  EXPECT_FALSE(quests.TestQuestState(11, 0x0C));
  quests.FailQuest(11);  // cleared: not failed
  EXPECT_EQ(Record(11).state, 0x32);

  quests.AddBonusPoints(12, -1);
  EXPECT_EQ(quests.GetBonusPoints(12), 0);
  Record(12).bonus = 65535;
  quests.AddBonusPoints(12, 1);
  EXPECT_EQ(quests.GetBonusPoints(12), 65535);
  quests.AddQuestCounter(12, -3);
  EXPECT_EQ(Record(12).value, -3);

  // Id 256 (low 16 bits) names no record: nothing moves anywhere.
  const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(&quests.quests),
                                    reinterpret_cast<const uint8_t*>(&quests.quests) + sizeof(quests.quests));
  quests.AddQuestStep(256, 1);
  quests.ClearQuestStep(256, 32);
  quests.SetQuestState(256, 0x3F);
  quests.AddBonusPoints(256, 5);
  quests.AddQuestCounter(256, 5);
  EXPECT_FALSE(quests.HasQuestStep(256, 1));
  EXPECT_EQ(quests.GetBonusPoints(256), 0);
  const std::vector<uint8_t> after(reinterpret_cast<const uint8_t*>(&quests.quests),
                                   reinterpret_cast<const uint8_t*>(&quests.quests) + sizeof(quests.quests));
  EXPECT_EQ(after, before);
}

TEST_F(QuestStateTest, StartingAQuestUpTo150ShowsItsStartAndReportingCountsTheAchievement) {
  LoadQuests({{150, 900}, {151, 901}, {300, 0, 0, 0, 0, 0, 0, 0, 70}});
  LoadTexts({{"TXT_QUEST_START_MES", "Quest started: %s"}});
  const std::string voice = "スクリプト関数名が不正 (system.PlayQuestStartVoice)";
  capture_.Clear();
  quests_->SetQuestState(150, 0x20);
  EXPECT_TRUE(scripts_->GetScenarioFlag(900));
  EXPECT_EQ(Count(Log(), voice), 1u);
  ASSERT_EQ(ui_.GetSystemLog()->GetCount(), 1u);
  EXPECT_STREQ(ui_.GetSystemLog()->GetEntry(0)->text, "Quest started: Lost cat");
  quests_->SetQuestState(151, 0x20);
  quests_->SetQuestState(150, 0x24);
  EXPECT_EQ(Count(Log(), voice), 1u);
  EXPECT_EQ(ui_.GetSystemLog()->GetCount(), 1u);
  EXPECT_FALSE(scripts_->GetScenarioFlag(901));
  EXPECT_EQ(Record(151).state, 0x20);
  EXPECT_EQ(Record(150).doneOnce, 0);  // 0x24 is not exactly reported

  quests_->SetQuestState(151, 4);
  quests_->SetQuestState(151, 4);
  EXPECT_EQ(Record(151).doneOnce, 1);

  // The reward of a row; none (0) for a quest without one, or an id past the records.
  EXPECT_EQ(Manager::GetMiraReward(5), 0);
  EXPECT_EQ(Manager::GetMiraReward(300), 0);
}

TEST_F(QuestStateTest, TheRefreshAcceptsStartsFailsAndReportsQuestsByTheirFlags) {
  constexpr uint16_t kStart = 1000, kAppear = 1001, kExpire = 1002, kWithdraw = 1003;
  struct Case {
    const char* label;
    Title title;
    uint8_t before;
    std::vector<uint16_t> flags;
    uint8_t after;
    bool message;
  };
  const Case cases[] = {
      {"an accepted quest expires", {5, 0, 0, 0, kExpire}, 0x10, {kExpire}, 0x18, false},
      {"a started one does not", {5, 0, 0, 0, kExpire}, 0x30, {kExpire}, 0x30, false},
      {"its withdraw flag fails it", {5, 0, 0, 0, 0, kWithdraw}, 0x30, {kWithdraw}, 0x38, false},
      {"an untaken quest neither", {5, 0, 0, 0, kExpire, kWithdraw}, 0x00, {kExpire, kWithdraw}, 0x00, false},
      {"a cleared one is not failed", {5, 0, 0, 0, 0, kWithdraw}, 0x32, {kWithdraw}, 0x32, false},
      {"the start flag starts it", {5, 0, kStart}, 0x00, {kStart}, 0x30, true},
      {"not once it is over", {5, 0, kStart}, 0x08, {kStart}, 0x08, false},
      {"nor without its flag", {5, 0, kStart}, 0x00, {}, 0x00, false},
      {"an automatic quest starts silently", {160, 0, 0, kAppear}, 0x00, {kAppear}, 0x30, false},
      {"with a start flag it waits for it", {160, 0, kStart + 5, kAppear}, 0x00, {kAppear}, 0x10, false},
      {"not with an accept flag", {160, 900, 0, kAppear}, 0x00, {kAppear}, 0x00, false},
      {"not while it does not appear", {160, 0, 0, kAppear}, 0x00, {}, 0x00, false},
      {"up to 150 it is not automatic", {150, 0, 0, kAppear}, 0x00, {kAppear}, 0x00, false},
  };
  LoadTexts({{"TXT_QUEST_START_MES", "Quest started: %s"}});
  for (const Case& c : cases) {
    quests_->Reset();
    ui_.GetSystemLog()->Clear();
    scripts_->ClearScenarioFlags(0, 0x7FFF);
    for (uint16_t flag : c.flags) scripts_->SetScenarioFlag(flag);
    scripts_->SetScenarioFlag(Manager::kFlagReportClosed);
    LoadQuests({c.title});
    Record(c.title.id).state = c.before;
    quests_->RefreshQuests();
    EXPECT_EQ(Record(c.title.id).state, c.after) << c.label;
    EXPECT_EQ(ui_.GetSystemLog()->GetCount(), c.message ? 1u : 0u) << c.label;
    EXPECT_FALSE(scripts_->GetScenarioFlag(Manager::kFlagReportClosed)) << c.label;
  }

  // An automatic quest is reported once its linked quest is, without the done-once byte.
  quests_->Reset();
  scripts_->SetScenarioFlag(kAppear);
  LoadQuests({{20}, {160, 0, 0, kAppear, 0, 0, 20}});
  quests_->RefreshQuests();
  EXPECT_EQ(Record(160).state, 0x30);
  Record(20).state = 0x34;
  quests_->RefreshQuests();
  EXPECT_EQ(Record(160).state, 0x34);
  EXPECT_EQ(Record(160).doneOnce, 0);
}

TEST_F(QuestStateTest, TheFailureHookRunsOnceWithTheIdInTheRefreshThatFailsTheQuest) {
  constexpr uint16_t kWithdraw = 1003;
  LoadQuests({{5, 0, 0, 0, 0, kWithdraw}, {6}});
  Record(5).state = 0x30;
  Record(6).state = 0x30;
  quests_->RefreshQuests();
  EXPECT_EQ(FailedHookRuns(5), 0u);
  scripts_->SetScenarioFlag(kWithdraw);
  quests_->RefreshQuests();
  quests_->RefreshQuests();
  EXPECT_EQ(Record(5).state, 0x38);
  EXPECT_EQ(FailedHookRuns(5), 1u);
  EXPECT_EQ(FailedHookRuns(6), 0u);

  // The fail command fails the quest without the hook, and the refresh then passes it by.
  Call(23, 4, {"6"});
  quests_->RefreshQuests();
  EXPECT_EQ(Record(6).state, 0x38);
  EXPECT_EQ(FailedHookRuns(6), 0u);
}

TEST_F(QuestStateTest, ReachedStepsPendingReportsAndTheRankFollowTheAppearFlags) {
  constexpr uint16_t kAppear = 1001, kReach = 1010, kOther = 1011;
  LoadQuests({{5, 0, 0, 0, 0, 0, 0, 10}, {7, 0, 0, kAppear, 0, 0, 0, 30}},
             {{5, 0, kReach}, {5, 2, kReach}, {5, 3, kOther}, {5, 40, kReach}, {7, 2, kReach}},
             {{1, 0}, {2, 20}, {3, 35}, {4, 1000}});
  scripts_->SetScenarioFlag(kReach);
  quests_->RefreshQuests();
  EXPECT_EQ(Record(5).stepMask, 1u << 2);  // not step 0, not 3 (its flag clear), not 40
  EXPECT_EQ(Record(5).steps[0], 2);
  EXPECT_EQ(Record(7).stepMask, 0u);  // its title does not appear
  scripts_->SetScenarioFlag(kOther);
  quests_->AddReachedSteps();
  EXPECT_EQ(Record(5).steps[1], 3);
  EXPECT_EQ(Record(5).steps[2], tenvo::quest::kEmptyStepSlot);

  // A cleared, unreported quest is pending only while its title appears.
  EXPECT_FALSE(quests_->HasQuestToReport());
  Record(7).state = 0x32;
  EXPECT_FALSE(quests_->HasQuestToReport());
  scripts_->SetScenarioFlag(kAppear);
  EXPECT_TRUE(quests_->HasQuestToReport());
  Record(7).state = 0x36;
  EXPECT_FALSE(quests_->HasQuestToReport());

  // Points and bonus of reported quests; the last rank reached wins; work 18 keeps the highest.
  Record(7).bonus = 4;
  int32_t total = 0;
  int32_t rank = -1;
  quests_->ComputeBracerRank(&total, &rank);
  EXPECT_EQ(total, 34);
  EXPECT_EQ(rank, 2);
  Record(5).state = 0x34;
  total = 0;
  quests_->ComputeBracerRank(&total, &rank);
  EXPECT_EQ(total, 44);
  EXPECT_EQ(rank, 3);
  Record(5).state = 0;
  Record(7).state = 0;
  total = 0;
  quests_->ComputeBracerRank(&total, &rank);
  EXPECT_EQ(rank, 1);
  EXPECT_EQ(vrx::script::Value(scripts_->GetGlobalWork(Manager::kWorkHighestPoints)).GetInt(), 44);
}

}  // namespace
}  // namespace notemenu_quest_manager_test

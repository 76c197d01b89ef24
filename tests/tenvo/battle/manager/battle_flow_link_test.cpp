/*
 * Checks how calls into the battle flow behave with and without an installed link. The Flow
 * functions go through one global link: an entry that is set gets the call, and one that is not
 * yields false or a default and is logged once. InstallFlowLink also forgets which entries were
 * logged, so the fixture calls it with null around each test. The trace and battle log hooks are
 * static members of Manager, which the last test sets and clears itself.
 */
#include "battle/manager/battle_flow_link.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/manager/battle_manager.h"
#include "support/output_capture.h"

namespace battle_flow_link_test {
namespace {

using tenvo::battle::CharaInfo;
using tenvo::battle::FlowLink;
using tenvo::battle::Manager;

// Stands in for a battle chara; the link only hands the pointer on.
tenvo::battle::Chara* FakeChara() {
  static int storage = 0;
  return reinterpret_cast<tenvo::battle::Chara*>(&storage);
}

// The search moves on by one character after a match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class FlowLinkTest : public ::testing::Test {
 protected:
  // Whatever ran before may have called entries already: each test starts with no link and no
  // entry reported.
  void SetUp() override { tenvo::battle::InstallFlowLink(nullptr); }
  void TearDown() override { tenvo::battle::InstallFlowLink(nullptr); }
  test::OutputCapture capture_;
  Manager manager_;
};

// The second round repeats every call, so a count of one in the log proves that repeats stay
// silent.
TEST_F(FlowLinkTest, EntriesNotInstalledAnswerNothingAndLogOnce) {
  int32_t value = 5;
  vmath::Vector3 position(1.0f, 2.0f, 3.0f);
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(tenvo::battle::FlowInitialize(manager_));
    EXPECT_FALSE(tenvo::battle::FlowTurnBattleStart(manager_, nullptr, 0x14));
    EXPECT_FALSE(tenvo::battle::FlowResolveTarget(0xFFFE, nullptr, &position, nullptr));
    EXPECT_FALSE(tenvo::battle::FlowAtBonus(FakeChara(), 5, &value));
    EXPECT_FALSE(tenvo::battle::FlowCharaFunction(FakeChara(), "AniBtlWait"));
    tenvo::battle::FlowUpdate(manager_, 0.1f);
    tenvo::battle::FlowReset(manager_);
    tenvo::battle::FlowCloseWindows(manager_);
    tenvo::battle::FlowCancelAria(FakeChara(), true);
    tenvo::battle::FlowCharaRefresh(FakeChara(), tenvo::battle::kCharaRefreshSkills);
    const CharaInfo info = tenvo::battle::FlowCharaInfo(FakeChara());
    EXPECT_FALSE(info.playerSide);
    EXPECT_EQ(info.state, -1);
  }
  // An entry that is not installed must leave the caller's value alone.
  EXPECT_EQ(value, 5);
  const std::string log = capture_.StandardOutput();
  for (const char* entry : {"initialize", "turnBattleStart", "resolveTarget", "atBonus", "charaFunction", "update",
                            "reset", "closeWindows", "cancelAria", "charaInfo", "charaRefresh"}) {
    // The words around the name make it match as a whole, not as part of a longer entry name.
    EXPECT_EQ(Count(log, std::string("entry ") + entry + " is not"), 1u) << entry << "\n" << log;
  }
  // A null chara reads as nobody, without a word.
  capture_.Clear();
  // Without this, the entries would still count as reported from the loop above, and the silence
  // checked below would prove nothing about null.
  tenvo::battle::InstallFlowLink(nullptr);
  EXPECT_FALSE(tenvo::battle::FlowCharaInfo(nullptr).playerSide);
  tenvo::battle::FlowCharaRefresh(nullptr, tenvo::battle::kCharaRefreshSkills);
  EXPECT_EQ(capture_.StandardOutput().find("charaInfo"), std::string::npos);
  EXPECT_EQ(capture_.StandardOutput().find("charaRefresh"), std::string::npos);
}

TEST_F(FlowLinkTest, InstalledEntriesAreCalledAndARemovedOneLogsAgain) {
  // The hooks reach these without captures; each run of the test starts them afresh.
  static int updates;
  static float lastDt;
  updates = 0;
  lastDt = 0.0f;
  FlowLink link;
  link.update = [](Manager&, float dt) {
    ++updates;
    lastDt = dt;
  };
  link.charaInfo = [](const tenvo::battle::Chara*) {
    CharaInfo info;
    info.playerSide = true;
    info.state = 11;
    return info;
  };
  // The link is a local held by address, so it has to be removed before the test ends.
  tenvo::battle::InstallFlowLink(&link);
  tenvo::battle::FlowUpdate(manager_, 0.25f);
  EXPECT_EQ(updates, 1);
  EXPECT_FLOAT_EQ(lastDt, 0.25f);
  EXPECT_TRUE(tenvo::battle::FlowCharaInfo(FakeChara()).playerSide);
  EXPECT_EQ(tenvo::battle::FlowCharaInfo(FakeChara()).state, 11);
  EXPECT_EQ(capture_.StandardOutput().find("not installed"), std::string::npos);
  // Removing the link also lets the update entry be reported afresh: two more calls leave the
  // counter at 1 and add a single line.
  tenvo::battle::InstallFlowLink(nullptr);
  tenvo::battle::FlowUpdate(manager_, 0.25f);
  tenvo::battle::FlowUpdate(manager_, 0.25f);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(Count(capture_.StandardOutput(), "entry update is not installed"), 1u);
}

// The hooks receive the finished text, with "%d" and 7 already joined, along with the level.
TEST_F(FlowLinkTest, TraceAndBattleLogLinesGoToTheirHooks) {
  static std::string trace;
  static std::string battleLog;
  trace.clear();
  battleLog.clear();
  Manager::traceHook = [](int32_t level, const char* text) { trace += std::to_string(level) + ":" + text; };
  Manager::battleLogHook = [](int32_t level, const char* text) { battleLog += std::to_string(level) + ":" + text; };
  manager_.TraceAI(2, "think %d", 7);
  Manager::BattleLog(0, "delay %.1f", 1.5);
  EXPECT_EQ(trace, "2:think 7");
  EXPECT_EQ(battleLog, "0:delay 1.5");
  // These outlive the test; left set, they would go on catching lines from later tests. With no
  // hook, a line is simply dropped.
  Manager::traceHook = nullptr;
  Manager::battleLogHook = nullptr;
  manager_.TraceAI(2, "dropped");
  EXPECT_EQ(trace, "2:think 7");
}

}  // namespace
}  // namespace battle_flow_link_test

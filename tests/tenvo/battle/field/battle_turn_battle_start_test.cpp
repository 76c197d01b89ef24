// The turn battle's start as the field and the scripts ask for it: refused while one runs or
// starts, or when vetoed, without asking the battle flow; otherwise handed to the flow with every
// argument, and recorded only when the flow accepts it.
#include <gtest/gtest.h>

#include <string>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"

namespace battle_turn_battle_start_test {
namespace {

using tenvo::battle::Manager;

// What the flow was handed, and its answer.
struct Handed {
  int calls = 0;
  bool answer = true;
  // Read during the call, since the starting flag is down again by the time TurnBattleStart
  // returns.
  bool startingMeanwhile = false;
  tenvo::chara::Actor* contact = nullptr;
  uint32_t flags = 0;
  std::string area;
  const vmath::Vector3* position = nullptr;
  std::string setting;
};
// HandOver has no parameter for test data, so what it sees goes through this global, which SetUp
// resets for each test.
Handed g_handed;

bool HandOver(Manager& manager, tenvo::chara::Actor* contact, uint32_t flags, const char* area,
              const vmath::Vector3* position, const char* setting) {
  ++g_handed.calls;
  g_handed.startingMeanwhile = manager.turnBattleStarting != 0;
  g_handed.contact = contact;
  g_handed.flags = flags;
  // A std::string cannot be built from a null pointer, so null is recorded as empty text. The
  // position is kept as a pointer, to compare its identity.
  g_handed.area = area != nullptr ? area : "";
  g_handed.position = position;
  g_handed.setting = setting != nullptr ? setting : "";
  // Plays the flow's part: only an accepted start makes the battle active, so a refusal leaves the
  // manager as it was.
  if (g_handed.answer) manager.turnBattleActive = 1;
  return g_handed.answer;
}

// The link is installed by address and belongs to the fixture, so TearDown must take it out before
// the fixture is destroyed.
class BattleTurnBattleStart : public ::testing::Test {
 protected:
  void SetUp() override {
    g_handed = Handed{};
    link_.turnBattleStart = &HandOver;
    tenvo::battle::InstallFlowLink(&link_);
  }
  void TearDown() override { tenvo::battle::InstallFlowLink(nullptr); }

  tenvo::battle::FlowLink link_;
  Manager battles_;
};

TEST_F(BattleTurnBattleStart, AnAcceptedStartIsHandedOverWithEveryArgumentAndRecorded) {
  // A made-up address that is only compared, never followed.
  auto* contact = reinterpret_cast<tenvo::chara::Actor*>(0x10);
  const vmath::Vector3 at(1.0f, 2.0f, 3.0f);
  ASSERT_TRUE(battles_.TurnBattleStart(contact, 0, 0x34, "area", &at, "boss"));
  EXPECT_EQ(g_handed.calls, 1);
  EXPECT_TRUE(g_handed.startingMeanwhile);
  EXPECT_EQ(battles_.turnBattleStarting, 0);
  EXPECT_EQ(g_handed.contact, contact);
  EXPECT_EQ(g_handed.flags, 0x34u);
  EXPECT_EQ(g_handed.area, "area");
  EXPECT_EQ(g_handed.position, &at);
  EXPECT_EQ(g_handed.setting, "boss");
  EXPECT_EQ(battles_.lastTurnBattleStart.contact, contact);
  EXPECT_EQ(battles_.lastTurnBattleStart.flags, 0x34u);
  EXPECT_EQ(battles_.lastTurnBattlePosition.x, 1.0f);
}

// The first three rows are turned down before the flow is reached, so it counts no call although
// it would have accepted. The last passes every check, is asked once and gets no for an answer.
TEST_F(BattleTurnBattleStart, ARunningStartingOrVetoedStartIsRefusedWithoutAskingTheFlow) {
  struct Case {
    const char* what;
    uint8_t active;
    uint8_t starting;
    bool veto;
    bool flowAnswer;
    int asked;
  };
  for (const Case& c : {Case{"running", 1, 0, false, true, 0}, Case{"starting", 0, 1, false, true, 0},
                        Case{"vetoed", 0, 0, true, true, 0}, Case{"refused by the flow", 0, 0, false, false, 1}}) {
    g_handed = Handed{};
    g_handed.answer = c.flowAnswer;
    battles_.turnBattleActive = c.active;
    battles_.turnBattleStarting = c.starting;
    battles_.refuseTurnBattleStart = c.veto;
    // Emptied for each row, so a null contact afterwards shows that the refused start was not
    // recorded.
    battles_.lastTurnBattleStart = {};
    EXPECT_FALSE(battles_.TurnBattleStart(reinterpret_cast<tenvo::chara::Actor*>(0x10), 0, 0x11)) << c.what;
    EXPECT_EQ(g_handed.calls, c.asked) << c.what;
    EXPECT_EQ(battles_.lastTurnBattleStart.contact, nullptr) << c.what;
    // Only the running row expects 1 here; a refusal neither ends a running battle nor marks a new
    // one active.
    EXPECT_EQ(battles_.turnBattleActive, c.active) << c.what;
  }
}

}  // namespace
}  // namespace battle_turn_battle_start_test

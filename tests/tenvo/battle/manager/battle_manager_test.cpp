// The battle manager's own life: its generator seeded from the clock and the draw forms over the
// one draw source, the parts Initialize makes in order and Finalize releases once, and the
// gauges restored from a save.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "battle/manager/battle_turn_state.h"
#include "platform/plat_clock.h"
#include "tenvo/battle/manager/battle_part_recorder.h"

namespace battle_manager_test {
namespace {

using tenvo::battle::Manager;
using tenvo::battle::ManagerPart;

// The clock's raw tick count while FixedCounter is installed. It stands still until a test sets
// it, so the seed is predictable.
uint64_t g_counter = 0;
uint64_t FixedCounter() { return g_counter; }

// Converts seconds to ticks with the platform's own frequency, so the test does not depend on the
// machine. The fixed source stays installed until it is replaced by null.
void SetClockSeconds(double seconds) {
  g_counter = static_cast<uint64_t>(seconds * static_cast<double>(plat::GetPerformanceFrequency()));
  plat::SetPerformanceCounterSourceForTests(&FixedCounter);
}

TEST(BattleManager, SeedsTheGeneratorWithTheWholeSecondsOfTheClock) {
  // 100.4 gives seed 100 and 101.9 gives 101: the fraction is cut off, not rounded.
  for (const auto& [seconds, seed] : {std::pair{100.4, 100u}, std::pair{101.9, 101u}}) {
    SetClockSeconds(seconds);
    Manager battles;
    // The real clock can return at once, because the seed is taken in the constructor and later
    // draws do not look at the time.
    plat::SetPerformanceCounterSourceForTests(nullptr);
    // A separate generator with the expected seed. Four equal draws in a row show the same seed
    // and the same algorithm.
    std::mt19937 expected(seed);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(battles.Draw(), static_cast<uint32_t>(expected())) << seconds;
  }
}

TEST(BattleManager, DrawFormsFollowTheirFormulasOverTheDrawSource) {
  Manager battles;
  std::vector<uint32_t> script;
  uint32_t taken = 0;
  // Counts each draw and repeats the script when it runs out. The count lets the cases below prove
  // that some calls take no draw, which matters because an extra draw would shift all the later
  // ones.
  battles.randomSource = [&] {
    ++taken;
    return script.empty() ? 0u : script[(taken - 1) % script.size()];
  };
  struct RangeCase {
    int32_t lo, hi;
    uint32_t draw;
    int32_t expected;
    uint32_t draws;
  };
  // The result is lo + draw % (hi - lo + 1). For 3..7 the span is 5, so draw 4 gives 7 and draw 5
  // wraps to 3. Reversed bounds return lo without a draw. The full int32 range has a span of 2^32,
  // which does not fit into 32 bits, and must still give INT32_MIN + 5 for draw 5.
  for (const RangeCase& c : {RangeCase{3, 7, 0, 3, 1}, RangeCase{3, 7, 4, 7, 1}, RangeCase{3, 7, 5, 3, 1},
                             RangeCase{3, 7, 0xFFFFFFFFu, 3 + 0xFFFFFFFFu % 5, 1}, RangeCase{-2, 2, 9, 2, 1},
                             RangeCase{7, 3, 1, 7, 0}, RangeCase{INT32_MIN, INT32_MAX, 5, INT32_MIN + 5, 1}}) {
    script = {c.draw};
    taken = 0;
    EXPECT_EQ(battles.DrawRange(c.lo, c.hi), c.expected) << c.lo << ".." << c.hi << " draw " << c.draw;
    EXPECT_EQ(taken, c.draws);
  }
  struct FloatCase {
    float min, max;
    uint32_t draw;
    float expected;
    uint32_t draws;
  };
  // The draw is scaled as a fraction of 2^32: 0x80000000 is one half, so 1..3 gives 2.0, and
  // 0x40000000 is a quarter. Equal bounds return the minimum without a draw.
  for (const FloatCase& c : {FloatCase{1.0f, 3.0f, 0, 1.0f, 1}, FloatCase{1.0f, 3.0f, 0x80000000u, 2.0f, 1},
                             FloatCase{0.0f, 1.0f, 0x40000000u, 0.25f, 1}, FloatCase{2.5f, 2.5f, 7, 2.5f, 0}}) {
    script = {c.draw};
    taken = 0;
    EXPECT_FLOAT_EQ(battles.DrawFloat(c.min, c.max), c.expected) << c.min << ".." << c.max;
    EXPECT_EQ(taken, c.draws);
  }
  // The remainder by 100, so results run from 0 to 99 and 100 itself wraps to 0.
  for (const auto& [draw, expected] :
       {std::pair{0u, 0}, std::pair{99u, 99}, std::pair{100u, 0}, std::pair{4321u, 21}}) {
    script = {draw};
    EXPECT_EQ(battles.DrawPercent(), expected) << draw;
  }
  // Without a script the range stays inside its bounds.
  battles.randomSource = nullptr;
  // Now the manager's own generator answers. Its seed comes from the clock, so the values differ
  // between runs and just the bounds can be checked.
  for (int i = 0; i < 200; ++i) {
    const int32_t value = battles.DrawRange(3, 7);
    ASSERT_GE(value, 3);
    ASSERT_LE(value, 7);
  }
}

using battle_test::PartRecorder;

class BattleManagerParts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the flow link Initialize makes just the battle's own parts, so the expected list
    // stays at five.
    tenvo::battle::InstallFlowLink(nullptr);
    PartRecorder::Install();
  }
  // The hook is a static of Manager, so it must not outlive the test.
  void TearDown() override { PartRecorder::Remove(); }
};

TEST_F(BattleManagerParts, WithoutTheFlowMakesTheBattlePartsInOrderAndReleasesEachOnce) {
  Manager battles;
  ASSERT_TRUE(battles.Initialize());
  // The order in which Initialize asks the hook; true stands for a creation and false for a
  // release.
  const std::vector<std::pair<ManagerPart, bool>> made = {{ManagerPart::kTurnState, true},
                                                          {ManagerPart::kHud, true},
                                                          {ManagerPart::kFieldBattle, true},
                                                          {ManagerPart::kResultDialog, true},
                                                          {ManagerPart::kTargetCursor, true}};
  EXPECT_EQ(PartRecorder::events, made);
  ASSERT_NE(battles.turnState, nullptr);
  EXPECT_EQ(battles.turnState->state, tenvo::battle::TurnState::kStateIdle);
  ASSERT_NE(battles.resultDialog, nullptr);
  EXPECT_FALSE(battles.resultDialog->IsShowingResult());

  PartRecorder::events.clear();
  // The second call finds nothing left. Still five events afterwards means that no part was
  // reported released twice.
  battles.Finalize();
  battles.Finalize();
  ASSERT_EQ(PartRecorder::events.size(), made.size());
  // The parts are released in the same order they were made, not in reverse.
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(PartRecorder::events[i].first, made[i].first);
  EXPECT_EQ(battles.turnState, nullptr);
  EXPECT_EQ(battles.hud, nullptr);
  EXPECT_EQ(battles.fieldBattle, nullptr);
  EXPECT_EQ(battles.resultDialog, nullptr);

  // Back at the title: everything is built anew.
  PartRecorder::events.clear();
  // Finalize must leave the manager ready for a second Initialize that makes the same five parts
  // in the same order.
  ASSERT_TRUE(battles.Initialize());
  EXPECT_EQ(PartRecorder::events, made);
}

TEST_F(BattleManagerParts, AFailedFifthPartLeavesTheFourMadeForFinalizeToReleaseOnce) {
  // The fifth and last part in the order. The hook refuses before it records, so the failed
  // creation leaves no event and the count is 4.
  PartRecorder::failAt = ManagerPart::kTargetCursor;
  {
    // The inner scope makes the destructor run before the last check, which would see more than
    // four events if it reported a release again.
    Manager battles;
    EXPECT_FALSE(battles.Initialize());
    EXPECT_EQ(PartRecorder::events.size(), 4u);
    PartRecorder::events.clear();
    battles.Finalize();
    EXPECT_EQ(PartRecorder::events.size(), 4u);
    // The destructor finalizes again: nothing is released twice (the sanitizer build sees it).
  }
  EXPECT_EQ(PartRecorder::events.size(), 4u);
}

TEST(BattleManager, RestoreGaugesClampsSavedValues) {
  Manager battles;
  battles.RestoreGauges(50, 300);  // no HUD yet: nothing to restore into
  ASSERT_TRUE(battles.Initialize());
  struct Case {
    int32_t charge, brave, expectedCharge, expectedBrave;
  };
  // Both gauges are held between 0 and their maximum, 500 for brave and kChargeGaugeMax for
  // charge. So -1 becomes 0 and 600 becomes 500, while 120 and 250 lie inside and pass unchanged.
  for (const Case& c : {Case{-1, 600, 0, 500}, Case{-5, 9000, 0, 500}, Case{120, 250, 120, 250},
                        Case{9000, -3, tenvo::battle::Hud::kChargeGaugeMax, 0}}) {
    battles.RestoreGauges(c.charge, c.brave);
    EXPECT_EQ(battles.hud->chargeGauge, c.expectedCharge) << c.charge;
    EXPECT_EQ(battles.hud->bravePoints, c.expectedBrave) << c.brave;
  }
}

}  // namespace
}  // namespace battle_manager_test

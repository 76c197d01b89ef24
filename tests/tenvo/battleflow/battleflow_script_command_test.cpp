// The battle script commands' services: the slot layouts of the formations and the shares the
// party keeps across a change of its maxima.
#include <gtest/gtest.h>

#include <vector>

#include "battle/battle_flow_link.h"
#include "battle/battle_script_command.h"
#include "battleflow/battleflow_chara.h"
#include "tenvo/battleflow/battleflow_fixture.h"
#include "battleflow/battleflow_link.h"
#include "battleflow/battleflow_script_command.h"

namespace battleflow_script_command_test {
namespace {

using tenvo::battle::ArrangeSlots;

// A position on the ground plane. The height is left out because ExpectPoints holds it to a single
// value.
struct Point {
  float x, z;
};

// Compares slot by slot in order, so a right set of positions handed out in another order fails.
// The height must be 1, the y of the centre that the cases pass in. The array must hold at least
// as many entries as expected.
void ExpectPoints(const vmath::Vector3* out, const std::vector<Point>& expected) {
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(out[i].x, expected[i].x, 1e-5f);
    EXPECT_NEAR(out[i].y, 1.0f, 1e-5f);
    EXPECT_NEAR(out[i].z, expected[i].z, 1e-5f);
  }
}

TEST(ScriptArrangeSlots, FormationsLayTheCharasOutAroundTheCentre) {
  struct Case {
    const char* what;
    int32_t formation;
    uint32_t count;
    uint32_t flags;
    // One point per chara, so its length must equal count; a shorter list would leave the last
    // slots unchecked.
    std::vector<Point> expected;
  };
  // Centre (10, 1, 20), spacing 2; a ring angle a lies at (-sin a, cos a) x 2 from the centre.
  const Case cases[] = {
      {"the largest in the centre, two opposite", 0, 3, 0, {{10, 20}, {10, 22}, {10, 18}}},
      {"a ring, the free slot 0 and half a turn", 1, 3, tenvo::battle::kArrangeFreeSlot, {{12, 20}, {10, 22}, {8, 20}}},
      {"a ring", 1, 2, 0, {{10, 22}, {10, 18}}},
      {"across from the middle", 3, 3, 0, {{10, 20}, {12, 20}, {8, 20}}},
      {"across, an even count shifted", 3, 2, 0, {{11, 20}, {13, 20}}},
      {"along, centred", 4, 3, 0, {{10, 22}, {10, 20}, {10, 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Four entries cover the largest count in the table, 3. A case with a larger count needs a
    // larger array.
    vmath::Vector3 out[4];
    // ASSERT rather than EXPECT, since after a refusal there would be no layout to compare.
    ASSERT_TRUE(ArrangeSlots(c.formation, c.count, vmath::Vector3(10.0f, 1.0f, 20.0f), 2.0f, c.flags, 0.0f, out));
    ExpectPoints(out, c.expected);
  }
  vmath::Vector3 out[1];
  // A formation number that is not known is refused by the return value.
  EXPECT_FALSE(ArrangeSlots(5, 1, vmath::Vector3(0.0f, 0.0f, 0.0f), 2.0f, 0, 0.0f, out));
}

TEST(ScriptCarryRatio, KeepsTheShareExactlyWithAFloorOfOne) {
  struct Case {
    int32_t value, recordedMax, currentMax, expected;
  };
  // The plain share is value x currentMax / recordedMax: 500 x 2000 / 1000 = 1000. For 1 x 10 /
  // 1000 it drops below one and is lifted to 1, while a value of 0 stays 0. The last row's
  // product, 4 x 10^18, does not fit in 32 bits.
  const Case cases[] = {
      {500, 1000, 2000, 1000},      // the maximum doubled
      {1, 1000, 1000, 1},           // one of a thousand stays one
      {1, 1000, 10, 1},             // and never falls to none
      {99998, 99999, 99999, 99998},  // a share through a whole percent would lose almost 1000
      {0, 1000, 2000, 0},
      {5, 0, 100, 0},               // no recorded maximum
      {2000000000, 2000000000, 2000000000, 2000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(tenvo::battle::CarryRatio(c.value, c.recordedMax, c.currentMax), c.expected);
  }
}

// Installs the flow link after the base set-up and takes it out before the base tear-down, so it
// is in place only while the fixture's battle state exists.
class ScriptResolveTargetTest : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    LoadAiRows({"none"});
  }
  void TearDown() override {
    tenvo::battle::InstallFlowLink(nullptr);
    BattleFixture::TearDown();
  }
  // Charas differ in x alone, which lets a test tell from one number whose position was resolved.
  tenvo::battle::Chara* At(uint32_t chrId, uint32_t kind, float x) {
    tenvo::battle::Chara* chara = MakeChara(chrId, "Ai0", kind);
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, 0.0f);
    return chara;
  }
};

TEST_F(ScriptResolveTargetTest, CharaCodesAnswerForTheRelativeBattleChara) {
  tenvo::battle::Chara* hero = At(1, tenvo::chara::kCharaKindPartyMember, 1.0f);
  tenvo::battle::Chara* lone = At(2, tenvo::chara::kCharaKindPartyMember, 2.0f);
  tenvo::battle::Chara* near = At(100, tenvo::chara::kCharaKindMonster, 5.0f);
  At(101, tenvo::chara::kCharaKindMonster, 9.0f);
  hero->targets.Add(tenvo::battle::TargetEntry{near});
  lone->targets.Add(tenvo::battle::TargetEntry{hero});
  lone->targets.Add(tenvo::battle::TargetEntry{near});
  // An actor with no battle chara made for it, unlike the four above.
  tenvo::chara::Actor* stranger = MakeActor(7, "Ai0");
  struct Case {
    uint32_t code;
    const tenvo::chara::Actor* relative;
    bool resolved;
    float x;
  };
  // 0xFFFF gives the origin and 0xFFFE the relative chara's own place. 0xFFE4 takes the nearest of
  // the other side: from x 1 the monster at 5 beats the one at 9, and from x 5 the party member at
  // 2 beats the one at 1. 0xFFEF gives the middle of the relative's targets, (1 + 5) / 2 = 3.
  const Case cases[] = {
      {0xFFFF, hero->actor, true, 0.0f},
      {0xFFFE, hero->actor, true, 1.0f},
      {0xFFFE, stranger, false, 0.0f},
      {0xFFFE, nullptr, false, 0.0f},
      {0xFFE4, hero->actor, true, 5.0f},
      {0xFFE4, near->actor, true, 2.0f},
      {0xFFEF, lone->actor, true, 3.0f},
      {0xFFEF, stranger, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << " " << c.relative);
    // Starts at 7, where nobody stands, so the unresolved rows also prove that the position is
    // reset to 0 and not left as it was.
    vmath::Vector3 position(7.0f, 7.0f, 7.0f);
    EXPECT_EQ(tenvo::battle::ScriptCommand::ResolveTarget(c.code, nullptr, &position, nullptr, nullptr, c.relative),
              c.resolved);
    EXPECT_FLOAT_EQ(position.x, c.x);
  }
  // Without an opponent standing there is no nearest enemy.
  battles_.RemoveAllCharas();
  // A new party member is needed as the relative; with one present, the false answer comes from
  // the lack of monsters.
  tenvo::battle::Chara* alone = At(3, tenvo::chara::kCharaKindPartyMember, 1.0f);
  vmath::Vector3 position;
  EXPECT_FALSE(tenvo::battle::ScriptCommand::ResolveTarget(0xFFE4, nullptr, &position, nullptr, nullptr, alone->actor));
}

}  // namespace
}  // namespace battleflow_script_command_test

// Speed orders the turns: the SPD of a chara's status row reaches its combat entity through the
// status record, and the AT delay an action leaves shrinks with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "datatable/chara/datatable_battle.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace battleflow_chara_speed_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::Object;

class BattleCharaSpeedTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    // Two status rows alike but for their SPD (base 25 and 10, nothing per level), named by the
    // charas' name rows so that their records are built from them.
    std::vector<table_test::Row> rows;
    for (const auto& [name, spd] : {std::pair<const char*, int32_t>{"Quick", 25}, {"Slow", 10}}) {
      rows.push_back(table_test::Row().Str(0, name).F32(88, 1.0f).F32(92, 1.0f).I32(228, 100).I32(280, spd));
    }
    LoadTable(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam), rows);
    LoadNames({chara_test::NameRow(1, "quick", "", "", "Quick"), chara_test::NameRow(2, "slow", "", "", "Slow")});
    // Skill 11 leaves 40 of stiffness; delays are base / SPD x 100.
    LoadSkills({{11, 0xFFFF, 2, "", 0, 40}});
    LoadConstants({{23, 100}});
  }
};

TEST_F(BattleCharaSpeedTest, TheQuickerStatusRowTakesTheShorterDelay) {
  Chara* quick = MakeChara(1, "Quick", kParty);
  Chara* slow = MakeChara(2, "Slow", kParty);
  ASSERT_NE(quick->GetObject(), nullptr);
  ASSERT_NE(slow->GetObject(), nullptr);
  EXPECT_EQ(quick->GetObject()->GetStatus()->spd, 25);
  EXPECT_EQ(quick->GetObject()->GetParam(Object::kParamSpd), 25);
  EXPECT_EQ(slow->GetObject()->GetParam(Object::kParamSpd), 10);
  const float quickDelay = quick->ComputeDelay(Row(11), false, false, nullptr);
  const float slowDelay = slow->ComputeDelay(Row(11), false, false, nullptr);
  EXPECT_FLOAT_EQ(quickDelay, 160.0f);
  EXPECT_FLOAT_EQ(slowDelay, 400.0f);
  EXPECT_LT(quickDelay, slowDelay);
}

}  // namespace
}  // namespace battleflow_chara_speed_test

// The last battle's result in the game state: no battle is logged until the first character
// record is written, and a reset marks every character record unused again.
#include "savedata/savedata_battle_result_log.h"

#include <gtest/gtest.h>

#include <memory>

#include "savedata/savedata_manager.h"

namespace savedata_battle_result_log_test {
namespace {

using tenvo::savedata::kBattleResultNoChara;

TEST(BattleResultLog, NothingIsLoggedUntilTheFirstRecordIsWrittenAndAResetForgetsIt) {
  auto save = std::make_unique<tenvo::savedata::Manager>();
  for (const tenvo::savedata::BattleResultChara& chara : save->battleResultCharas) {
    ASSERT_EQ(chara.chrId, kBattleResultNoChara);
  }
  EXPECT_FALSE(save->HasBattleResultLog());
  // A record further down does not count: the dialog writes its members from the first.
  save->battleResultCharas[5].chrId = 3;
  EXPECT_FALSE(save->HasBattleResultLog());
  save->battleResultCharas[0].chrId = 0;
  save->battleResultCharas[0].expGained = 40;
  EXPECT_TRUE(save->HasBattleResultLog());
  save->ResetBattleResultCharas();
  EXPECT_FALSE(save->HasBattleResultLog());
  EXPECT_EQ(save->battleResultCharas[5].chrId, kBattleResultNoChara);
  EXPECT_EQ(save->battleResultCharas[0].expGained, 0);
}

}  // namespace
}  // namespace savedata_battle_result_log_test

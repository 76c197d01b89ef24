// The turn battle's defeated enemies: each is listed in the first free entry with its name cut to
// fit, a full list refuses with its message, and the battle record's reset frees every entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "savedata/savedata_manager.h"
#include "support/output_capture.h"

namespace savedata_battle_records_test {
namespace {

using tenvo::savedata::Manager;

Manager::DefeatedEnemy Enemy(uint32_t chrId, const std::string& name) {
  Manager::DefeatedEnemy enemy;
  enemy.chrId = chrId;
  enemy.level = 12;
  for (size_t i = 0; i < sizeof enemy.name && i < name.size(); ++i) enemy.name[i] = name[i];
  return enemy;
}

TEST(DefeatedEnemiesTest, EachEnemyTakesTheFirstFreeEntryUntilTheListIsFull) {
  auto saves = std::make_unique<Manager>();
  EXPECT_FALSE(saves->RegisterDefeatedEnemy(Enemy(0, "none"), 0));
  // A name longer than the field is cut to its first 31 characters.
  ASSERT_TRUE(saves->RegisterDefeatedEnemy(Enemy(500, std::string(40, 'x')), 0x103));
  const Manager::DefeatedEnemy& first = saves->battleRecord.defeatedEnemies[0];
  EXPECT_EQ(first.chrId, 500u);
  EXPECT_EQ(first.level, 12);
  EXPECT_EQ(first.flags, 0x3u);
  EXPECT_EQ(std::string(first.name), std::string(31, 'x'));

  for (uint32_t i = 1; i < Manager::kDefeatedEnemyCount; ++i) {
    ASSERT_TRUE(saves->RegisterDefeatedEnemy(Enemy(500 + i, "foe"), 0)) << i;
  }
  test::OutputCapture output;
  EXPECT_FALSE(saves->RegisterDefeatedEnemy(Enemy(999, "foe"), 0));
  EXPECT_NE(output.Debugger().find(tenvo::savedata::kMessageDefeatedEnemiesFull), std::string::npos);

  saves->battleRecord.Reset();
  EXPECT_TRUE(saves->RegisterDefeatedEnemy(Enemy(999, "foe"), 0));
  EXPECT_EQ(saves->battleRecord.defeatedEnemies[0].chrId, 999u);
}

}  // namespace
}  // namespace savedata_battle_records_test

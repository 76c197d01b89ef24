// The record of the last turn battle that its result dialog leaves in the game state, so that the
// message log can show the result again: the battle's record as stored (drops, counter amounts,
// bonus amounts and tactical-bonus counters at fixed offsets) and the 64 character records the
// dialog writes, all of which read as unused (chr id 0xFFFF) until a battle is logged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tenvo::savedata {

inline constexpr uint32_t kBattleResultDropCount = 64;
inline constexpr uint32_t kBattleResultCounterCount = 8;
inline constexpr uint32_t kBattleResultBonusKindCount = 32;
inline constexpr uint32_t kBattleResultCharaCount = 64;
inline constexpr int32_t kBattleResultNoChara = 0xFFFF;

// The battle's record, of which only the parts the result page reads are named.
struct BattleResultLog {
  struct Drop {
    int32_t itemId;  // 0 = none
    int32_t count;
  };

  uint8_t reserved0[3840];
  Drop drops[kBattleResultDropCount];
  uint8_t reserved4352[256];
  int32_t counterAmounts[kBattleResultCounterCount];
  int32_t bonusAmounts[kBattleResultCounterCount];
  // A kind counts as earned when the low byte of its counter is not 0.
  int32_t bonusCounters[kBattleResultBonusKindCount];
  uint8_t reserved4800[3456];
};
static_assert(sizeof(BattleResultLog) == 8256, "the battle-result log is stored as it is");
static_assert(offsetof(BattleResultLog, drops) == 3840 && offsetof(BattleResultLog, counterAmounts) == 4608 &&
              offsetof(BattleResultLog, bonusAmounts) == 4640 && offsetof(BattleResultLog, bonusCounters) == 4672);

// One character's line of the result.
struct BattleResultChara {
  int32_t chrId = kBattleResultNoChara;
  int32_t level = 0;      // after the battle
  int32_t expToNext = 0;  // experience the next level still needs
  int32_t expGained = 0;
  int32_t reserved16 = 0;
  int32_t levelSpan = 0;  // experience of level + 1 minus that of the level
  int32_t supportPointsBefore = 0;
  int32_t reserved28[6] = {};
};
static_assert(sizeof(BattleResultChara) == 52, "the result's character records are stored as they are");

}  // namespace tenvo::savedata

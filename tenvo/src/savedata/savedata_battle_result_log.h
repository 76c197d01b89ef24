// The battle record the play data keeps twice: record A of the running turn battle (its defeated
// enemies, drops, gained experience, counter amounts and the tactical-bonus counters) and record B
// of the last battle, which its result dialog fills so that the message log can show the result
// again, with the 64 member-registry lines the dialog writes. The registry reads as unused (chr id
// 0xFFFF) until a battle is logged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tenvo::savedata {

inline constexpr uint32_t kBattleResultDropCount = 64;
inline constexpr uint32_t kBattleResultCounterCount = 8;
inline constexpr uint32_t kBattleResultBonusKindCount = 32;
inline constexpr uint32_t kBattleResultCharaCount = 64;
inline constexpr uint32_t kBattleRecordEnemyCount = 64;
inline constexpr uint32_t kBattleRecordExperienceCount = 32;
inline constexpr int32_t kBattleResultNoChara = 0xFFFF;

// An enemy the battle defeated: the flag bits its registration OR-ed in, its level, the experience
// it gives (its status's), its chr id (other than 0 marks the entry used) and its name key, which
// need not end in a NUL.
struct DefeatedEnemyEntry {
  uint32_t flags = 0;
  int32_t level = 0;
  int32_t experience = 0;
  uint32_t chrId = 0;
  uint8_t reserved16[12] = {};
  char name[32] = {};
};
static_assert(sizeof(DefeatedEnemyEntry) == 60 && offsetof(DefeatedEnemyEntry, level) == 4 &&
              offsetof(DefeatedEnemyEntry, experience) == 8 && offsetof(DefeatedEnemyEntry, name) == 28);

// One tactical bonus of record A: how often it was obtained and the progress value it last saw.
struct TacticalBonusEntry {
  uint8_t times;
  uint8_t lastProgress;
  uint8_t reserved[2];
};
static_assert(sizeof(TacticalBonusEntry) == 4);

// One character's line of the result (the member registry).
struct BattleResultChara {
  int32_t chrId = kBattleResultNoChara;
  int32_t level = 0;      // after the battle
  int32_t expToNext = 0;  // experience the next level still needs
  int32_t expGained = 0;
  int32_t reserved16 = 0;  // participation bits
  int32_t levelSpan = 0;   // experience of level + 1 minus that of the level
  int32_t supportPointsBefore = 0;
  int32_t reserved28[6] = {};
};
static_assert(sizeof(BattleResultChara) == 52, "the result's character records are stored as they are");

struct BattleRecord {
  struct Drop {
    int32_t itemId;  // 0 = none
    int32_t count;
  };
  struct Experience {
    int32_t chrId;  // kBattleResultNoChara = a free entry
    int32_t amount;
  };

  // Empties the record: defeated enemies (flags, chr id and name), drops, the amounts and the
  // tactical-bonus counters zero, every experience entry and registry line free, the scratch zero.
  void Reset();

  DefeatedEnemyEntry defeatedEnemies[kBattleRecordEnemyCount];
  Drop drops[kBattleResultDropCount];
  Experience experience[kBattleRecordExperienceCount];
  int32_t counterAmounts[kBattleResultCounterCount];
  int32_t bonusAmounts[kBattleResultCounterCount];
  // A kind counts as earned when it was obtained at least once.
  TacticalBonusEntry bonusCounters[kBattleResultBonusKindCount];
  // Record A: the party's entries with their participation bits; the result copy: the result
  // log's lines of the tally.
  BattleResultChara registry[kBattleResultCharaCount];
  // kBattleFlag* bits.
  uint32_t battleFlags;
  uint8_t reserved8132[124];
};
// A skill hit landed on a player-side character.
inline constexpr uint32_t kBattleFlagPlayerHit = 0x1;
// The victory line may be the easy win's (BattleVoice::GetVictorySituation).
inline constexpr uint32_t kBattleFlagEasyWin = 0x2;
static_assert(sizeof(BattleRecord) == 8256, "the battle record is stored as it is");
static_assert(offsetof(BattleRecord, drops) == 3840 && offsetof(BattleRecord, experience) == 4352 &&
              offsetof(BattleRecord, counterAmounts) == 4608 && offsetof(BattleRecord, bonusAmounts) == 4640 &&
              offsetof(BattleRecord, bonusCounters) == 4672 && offsetof(BattleRecord, registry) == 4800 &&
              offsetof(BattleRecord, battleFlags) == 8128);

}  // namespace tenvo::savedata

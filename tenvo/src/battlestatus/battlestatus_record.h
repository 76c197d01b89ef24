// The combat status record of a character, also the roster record the save data keeps for every
// saved character: level and experience, HP/EP/CP, the derived parameters, stun state, permanent
// bonuses, crafts and arts, quartz, slot levels and equipment. It is plain data of a fixed layout,
// copied and stored byte for byte, and it reads the data tables itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tenvo::datatable {
struct StatusParam;
struct SkillParam;
}  // namespace tenvo::datatable

namespace tenvo::battle {

// What the status changes of `Status::Apply` do, by number.
enum StatusChangeKind : uint32_t {
  kStatusRaiseLevel = 0,
  kStatusRefillHp = 1,
  kStatusRefillEp = 2,
  kStatusRefillCp = 3,
  kStatusRefillAll = 4,
  kStatusRefillHpEp = 5,
  kStatusRefillHpCp = 6,
  kStatusSetHp = 7,
  kStatusAddHp = 8,
  kStatusSetEp = 9,
  kStatusAddEp = 10,
  kStatusSetCp = 11,
  kStatusAddCp = 12,
  kStatusHpPercent = 13,
  kStatusSetLevel = 14,
  kStatusStunPercent = 15,
  kStatusRaiseSupportLevel = 16,
  kStatusSetSupportLevel = 17,
  kStatusAddSupportPoints = 18,
  kStatusBonus1First = 20,  // 20-27: max HP, STR, DEF, ATS, ADF, DEX, AGL, SPD
  kStatusBonus1Last = 27,
  kStatusBonus2First = 30,  // 30-39: max HP, STR, DEF, ATS, ADF, SPD, accuracy, critical, evasion, magic evasion
  kStatusBonus2Last = 39,
  kStatusAddSupportPoints2 = 40,
};

// The difficulty's and battle level's rows the monster levels read, kept beside the record: the
// battle manager writes them when it refreshes its battle levels or sets the difficulty. Each row
// is the seven 32-bit values of a "BattleLevelTurn" / "BattleLevelField" row, the key first.
struct BattleLevelRows {
  bool hasTurn = false;
  int32_t turn[7] = {};
  bool hasField = false;
  int32_t field[7] = {};
  int32_t difficulty = 0;
};
BattleLevelRows& CurrentBattleLevels();

struct Status {
  static constexpr uint32_t kUnusedChrId = 0xFFFF;
  static constexpr uint32_t kQuartzSlotCount = 6;
  static constexpr uint32_t kEquipSlotCount = 10;
  static constexpr uint32_t kCraftCount = 16;
  static constexpr uint32_t kArtsCount = 80;
  static constexpr uint32_t kBonusCount = 12;
  static constexpr uint32_t kSepithKinds = 8;
  // The equipment slot of the outfit, the costume chosen in the costume menu.
  static constexpr uint32_t kOutfitSlot = 5;
  // Refill bits of SetLevel and ChangeLevel.
  static constexpr uint32_t kRefillHp = 1;
  static constexpr uint32_t kRefillEp = 2;
  static constexpr uint32_t kRefillCp = 4;
  // SetupMonsterLevel's level offset that keeps the stored one.
  static constexpr int32_t kKeepLevel = 255;
  // Achievement works the record reports progress of.
  static constexpr int32_t kWorkSupportPoints = 58;
  static constexpr int32_t kWorkArts = 65;
  // Orbment lines a character has at most.
  static constexpr uint32_t kMaxLines = 4;

  Status() = default;

  // Every field zero, the chara id unused; a roster slot above 0 takes the id of the name row
  // with that roster slot.
  void Reset(int32_t rosterSlot);
  // A status change by kind (StatusChangeKind).
  void Apply(uint32_t kind, int32_t n = 0);
  // A raw value for scripts: 0 level, 7 HP, 9 EP, 11 CP, 13 HP percent, 16 support level, 80-84
  // STR, DEF, ATS, ADF, SPD; other kinds 0.
  int32_t GetValue(uint32_t kind) const;
  // `percent` percent of `value`, truncated toward zero, without overflow for any value.
  static int32_t PercentOf(int32_t value, int32_t percent);
  // A record read from outside (a loaded save): the maxima held to 0 and above, HP, EP and CP
  // within 0 and their maxima.
  void ClampGauges();

  // ---- Levels and experience ----
  // false for a record without a chara, name row or status row; a monster row logs and refuses.
  bool SetLevel(const datatable::StatusParam* row, int32_t newLevel, uint32_t refill, bool resetExp);
  bool ChangeLevel(int32_t newLevel, uint32_t refill, bool resetExp);
  // The experience total that reaches `level` on the character's curve (the level held to 0..cap).
  static int32_t GetLevelExp(uint32_t charaId, int32_t newLevel);
  // The same on this record's own curve.
  int32_t GetLevelExp(int32_t newLevel) const { return GetLevelExp(chrId, newLevel); }
  int32_t GetNextLevelExp() const;
  int32_t GetLevelForExp(int32_t total) const;
  // true when the level rose.
  bool AddExp(int32_t n);
  // The level cap of the chara: 100 for a monster row, else 120.
  static int32_t GetLevelCap(uint32_t charaId);

  // ---- Monsters ----
  void SetupMonsterLevel(const datatable::StatusParam* row, int32_t newLevel, int32_t newLevelOffset,
                         int32_t adjustType, int32_t weaken, bool applyLevelAdjust);
  static int32_t GetAdjustedEnemyLevel(int32_t newLevel, const char* name);
  // The record's values from `level` through the stun fields, as SetupMonsterLevel keeps them.
  struct Snapshot {
    int32_t hp;
    int32_t maxHp;
    float stunGauge;
    float stunThreshold;
  };
  void ApplyEnemyAdjust(const datatable::StatusParam* row, const Snapshot& before, int32_t adjustType,
                        int32_t weaken);

  // ---- Parameters ----
  // Rebuilds the derived parameters from the row (the chara's own when null), the bonuses, the
  // orbment slots, the equipment and quartz. A record without a row stays as it is.
  void UpdateParams(const datatable::StatusParam* row, bool clamp);
  void ApplyStatusRow(const datatable::StatusParam& row);
  void AddBonuses();
  // Holds every value within its bounds; also makes a record read from a save safe to use.
  void ClampParams(const datatable::StatusParam* row);
  // Whether the stun gauge has reached a threshold above 0.
  bool IsStunFull() const { return stunThreshold > 0 && stunThreshold <= stunGauge; }
  // Whether orbment slot `slot` takes quartz: its level in this record is above 0. The slot table's
  // "open from the start" only seeds the level (a new game's slot command); the quartz rules, the
  // orbment page and its lock marks all ask this one record.
  bool IsSlotOpen(uint32_t slot) const { return slot < kQuartzSlotCount && slotLevel[slot] != 0; }
  // The item id of the outfit chosen in the costume menu; 0 for none.
  uint32_t GetSelectedCostume() const { return equip[kOutfitSlot]; }

  // ---- Crafts and arts ----
  struct CraftChange {
    uint16_t learned;
    uint16_t replaced;
  };
  bool add_craft(uint16_t skillId, CraftChange* out, bool logMissing, bool ignoreUpgradeLine);
  // Learns every craft of the chara up to its level; `out` takes up to 16 changes (may be null).
  bool LearnCrafts(CraftChange* out, uint32_t* outCount);
  void set_sbreak_craft(uint32_t skillId);
  void UpdateArts();
  bool add_arts(uint16_t skillId);
  struct LineValues {
    uint32_t lineCount;
    int32_t values[kMaxLines][7];
  };
  void GetQuartzElementValues(LineValues* out) const;
  // Sorts a craft or art list: rows by sort key then id, ids without a row after them, empty slots
  // last; a total order, so any sort gives the same list.
  void SortSkillList(uint16_t* list, uint32_t count) const;
  // Equipment slots 0-9, then quartz slots 0-5, non-empty ones only; how many were written.
  uint32_t GetEquipIds(uint32_t* out, uint32_t capacity) const;
  void CopyForSummon(const Status& master, int32_t hpPercent, const datatable::StatusParam* row);
  bool CanSkillAffect(const datatable::SkillParam& skill) const;

  // ---- Support points ----
  bool AddSupportPoints(int32_t n);
  void SetSupportLevel(int32_t supportLevel);
  static int32_t GetSupportLevel(uint32_t charaId, int32_t points);

  // The status row of the chara through its name row; null without either.
  static const datatable::StatusParam* FindStatusRow(uint32_t charaId);
  // The record's one progress hook for achievement works (installed by the application, which
  // sits above the achievements); null reports nothing.
  static inline void (*reportProgress)(int32_t work, int32_t chrId) = nullptr;

  uint32_t chrId = kUnusedChrId;
  int32_t level = 0;
  int32_t exp = 0;
  int32_t hp = 0, maxHp = 0;
  int32_t ep = 0, maxEp = 0;
  int32_t cp = 0, maxCp = 0;
  int32_t str = 0, def = 0, ats = 0, adf = 0, spd = 0, agl = 0, dex = 0, mov = 0;
  int32_t range = 0;
  int32_t attackReach = 0;
  int32_t reserved76[5] = {};
  int32_t accuracy = 0, evasion = 0, magicEvasion = 0, critical = 0, extraParam = 0;
  float stunGauge = 0;
  float stunThreshold = 0;
  int32_t stunTurns = 0;
  int32_t stunCount = 0;
  int32_t weaponClass = 0;
  int16_t sepithDrop[kSepithKinds] = {};
  uint8_t reserved152[4] = {};
  // Permanent bonuses: max HP, STR, DEF, ATS, ADF, AGL, DEX, SPD, accuracy, critical, evasion,
  // magic evasion.
  int32_t bonusSet1[kBonusCount] = {};
  uint8_t reserved204[32] = {};
  int32_t bonusSet2[kBonusCount] = {};
  uint8_t reserved284[32] = {};
  // [0] damage dealt to player-side targets, [1] the rate battle scripts set, [2] and [3] the
  // turn battle's rates (percent).
  static constexpr uint32_t kScriptDamageRate = 1;
  int32_t damageRate[4] = {};
  uint8_t reserved332[32] = {};
  uint16_t crafts[kCraftCount] = {};  // 0 = empty, kept sorted
  uint16_t arts[kArtsCount] = {};     // 0 = empty, kept sorted
  uint32_t quartz[kQuartzSlotCount] = {};     // item id per orbment slot, 0 = empty
  uint32_t slotLevel[kQuartzSlotCount] = {};  // level per orbment slot, 0 = closed
  uint32_t equip[kEquipSlotCount] = {};       // item id per equipment slot (0 the weapon), 0 = empty
  uint16_t orbmentCover = 0;  // the cover item on the orbment, 0 = the initial look
  // How a party member picks its field target: 0 its own choice, 1 the leader's target, 2 the
  // leader's target without attacks of its own (script commands keep it within 0..2).
  uint8_t controlMode = 0;
  uint8_t placementFlag = 0;
  uint16_t sbreakCraftId = 0;  // the craft the S-break uses, 0 = none
  int8_t levelOffset = 0;      // monsters: added to the row's base level when no level is given
  uint8_t overdrivePoints = 0;
  int32_t supportPoints = 0;
  // How the chara takes its formation place: 2 steps back to it facing as it stands.
  uint8_t formationClass = 0;
  uint8_t reserved657[7] = {};
};
static_assert(sizeof(Status) == 664);
static_assert(offsetof(Status, crafts) == 364 && offsetof(Status, arts) == 396 && offsetof(Status, quartz) == 556 &&
              offsetof(Status, equip) == 604 && offsetof(Status, supportPoints) == 652);
static_assert(offsetof(Status, stunGauge) == 116 && offsetof(Status, damageRate) == 316 &&
              offsetof(Status, controlMode) == 646 && offsetof(Status, orbmentCover) == 644);

}  // namespace tenvo::battle

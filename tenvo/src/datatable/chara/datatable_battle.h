// The tables the battle rules read besides skills and monster settings: status values by name
// (holder 4), support abilities (6), the battle-system tuning of AT bonuses, levels and damage
// (10), and conditions with their types and overdrive effects (22). Rows are read in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "core/templates/vrx_array.h"

namespace tenvo::datatable {

// Status letter '7': the row keeps its own values at 358, 360 and 362; without it they are 100.
inline constexpr uint32_t kStatusLetter7 = 0x800;
inline constexpr uint16_t kStatusDefaultValue = 100;

// A row of "StatusParam" after the build (at least 416 bytes in the file).
struct StatusParam {
  const char* name;  // the key characters and monsters find their row by
  uint32_t letters;  // 'E' 0x1 ... 'U' 0x80000
  uint32_t lettersHigh;
  // What kind of figure the row is: 0 a party chara, 1 a monster. The leader's free movement in a
  // turn battle turns a kind 2 at half the rate.
  uint8_t kind;
  uint8_t side;        // 0: an NPC (chara kind 0) holding the row takes the player's side
  uint8_t engagement;  // 1: a monster that takes the field's engagement slot 4
  uint8_t reserved19;
  int32_t imageMode;  // how the face images are named
  // What the character actor reads: its model, face images and face model, the material library,
  // the ani and AI scripts and its collision shape and scale range.
  const char* assetName;
  const char* faceImage;
  const char* faceAsset;
  const char* materialLibrary;
  const char* aniScriptName;
  const char* aiScriptName;
  // The chr id whose battle voices the chara speaks; 0xFFFF its own.
  uint16_t voiceChrId;
  uint8_t reserved74[2];
  float radius;
  float mapRadius;  // the map collider's radius; used as the radius where that is not above 0
  float height;
  float scaleMin;
  float scaleMax;
  float pushDamping;
  // What the field AI reads: the notice range and full cone (degrees), the move and turn values
  // and the attack cone (degrees).
  float noticeRange;
  float noticeAngle;
  // The battle's arcs (full angles, degrees) in which a hit counts as from the front and from the
  // back.
  float frontArc;
  float backArc;
  // How a defeated chara lies: 1 stays down for good (monsters).
  uint8_t deathType;
  uint8_t reserved117[3];
  // How much of a hit's shake the chara takes off (0 none, 1 all).
  float knockBackResistance;
  float centerHeight;
  float strollSpeed;  // the field monster's slow walk
  float moveSpeed;
  float turnSpeed;
  float attackAngle;
  // 'T' 0x1 ... 'A' 0x400; the field voices read bit 0x2 as a boss.
  uint32_t letters2;
  uint32_t letters2High;
  uint8_t reserved152[20];
  // A monster in its special state with a value of 8 or more is worth a field voice.
  float specialState;
  // How the enemy information page shows the monster: the model's scale, the camera's distance
  // with the zoom's limits, and how far above the model's centre the camera looks.
  float displayScale;
  float cameraDistance;
  float minCameraDistance;
  float maxCameraDistance;
  float lookHeightOffset;
  uint8_t reserved196[4];
  int32_t stunPercent;  // the stun threshold as a percentage of max HP
  uint8_t reserved204[12];
  uint8_t baseLevel;  // a monster's level before its offset
  uint8_t reserved217[3];
  // Monsters: the experience awarded at level 0; party charas: unused.
  int32_t experienceBase;
  // Party charas: how much more (above 1) or less experience each level takes; monsters: the
  // experience awarded per level.
  float experienceRate;
  int32_t hpBase;
  float hpPerLevel;
  int32_t maxEp;
  int32_t maxCp;
  int32_t initialCp;
  // STR, DEF, ATS, ADF, SPD, AGL, DEX: base + level x rate each.
  struct Growth {
    int32_t base;
    float perLevel;
  } growth[7];
  // The escaping kind's seconds from alert to escape; field attacks per second.
  float escapeDelay;
  float attackFrequency;
  float attackReach;  // the field attack's reach before the chara's scale
  // Seconds into a field attack at which its warning flash is due; the hard attack's charge and
  // scale.
  float flashTime;
  float hardAttackCharge;
  float hardAttackScale;
  uint8_t reserved328[30];
  uint16_t values358[3];  // the efficacies of elements 5 to 7 (see GetElementEfficacy)
  uint8_t sepithBase[8];  // a monster's dropped sepith at level 0, per sepith kind
  uint8_t sepithPerLevel[8];
  // An item a defeated chara may drop: it counts when the id, a count and the chance are set.
  struct DropEntry {
    uint32_t itemId;
    uint8_t countLow;
    uint8_t countHigh;
    uint8_t chance;  // percent
    uint8_t reserved7;
  };
  DropEntry drops[2];
  uint8_t reserved396[4];
  const char* string400;
  const char* string408;

  // The battle's fixed whole-number values from 304: MOV, range, attack reach, magic evasion,
  // accuracy, evasion, critical and the fifth parameter (index 0 to 7). The field monster reads
  // the first six words as its own float tuning values, so the battle reads them as raw words.
  static constexpr uint32_t kFixedValueCount = 8;
  int32_t GetFixedValue(uint32_t index) const;
  // The percentage damage of element 1 to 7 takes (100 normal, above 100 weak): u16 values from
  // 350; 100 for other elements.
  int32_t GetElementEfficacy(uint32_t element) const;
  // The percentage of an inflict chance that gets through resistance index 0 to 12 (bytes from
  // 336; 0 immune); 100 for other indexes.
  static constexpr uint32_t kResistanceCount = 13;
  int32_t GetResistance(uint32_t index) const;
  // The field voices' hit test reads the DEF and ADF base words raw: the limit at 256 and the
  // percentage at 272.
  uint32_t GetVoiceHitLimit() const { return static_cast<uint32_t>(growth[1].base); }
  uint32_t GetVoiceHitPercent() const { return static_cast<uint32_t>(growth[3].base); }
};
static_assert(sizeof(StatusParam) == 416);
static_assert(offsetof(StatusParam, stunPercent) == 200 && offsetof(StatusParam, baseLevel) == 216 &&
              offsetof(StatusParam, experienceBase) == 220 && offsetof(StatusParam, hpBase) == 228 &&
              offsetof(StatusParam, initialCp) == 244 && offsetof(StatusParam, growth) == 248 &&
              offsetof(StatusParam, sepithBase) == 364 && offsetof(StatusParam, sepithPerLevel) == 372);
static_assert(offsetof(StatusParam, letters2) == 144 && offsetof(StatusParam, values358) == 358 &&
              offsetof(StatusParam, string400) == 400);
static_assert(offsetof(StatusParam, specialState) == 172 && offsetof(StatusParam, growth[1].base) == 256 &&
              offsetof(StatusParam, growth[3].base) == 272);
static_assert(offsetof(StatusParam, frontArc) == 108 && offsetof(StatusParam, backArc) == 112);
static_assert(offsetof(StatusParam, displayScale) == 176 && offsetof(StatusParam, lookHeightOffset) == 192);
static_assert(offsetof(StatusParam, deathType) == 116 && offsetof(StatusParam, knockBackResistance) == 120);
static_assert(offsetof(StatusParam, noticeRange) == 100 && offsetof(StatusParam, moveSpeed) == 132 &&
              offsetof(StatusParam, attackAngle) == 140 && offsetof(StatusParam, attackReach) == 312);
static_assert(offsetof(StatusParam, kind) == 16 && offsetof(StatusParam, side) == 17 &&
              offsetof(StatusParam, imageMode) == 20 && offsetof(StatusParam, experienceRate) == 224);
static_assert(offsetof(StatusParam, assetName) == 24 && offsetof(StatusParam, aiScriptName) == 64 &&
              offsetof(StatusParam, voiceChrId) == 72 && offsetof(StatusParam, radius) == 76 &&
              offsetof(StatusParam, mapRadius) == 80 && offsetof(StatusParam, height) == 84 &&
              offsetof(StatusParam, scaleMin) == 88 && offsetof(StatusParam, pushDamping) == 96 &&
              offsetof(StatusParam, centerHeight) == 124);
// Status letters the character actor reads.
inline constexpr uint32_t kStatusMonsterCollider = 0x20;  // 'A': a monster's extra collider
inline constexpr uint32_t kStatusCylinder = 0x100;        // 'C': the map collider is a cylinder

class StatusTable : public vrx::datatable::Table {
 public:
  using vrx::datatable::Table::Table;

  // Builds the rows; a row whose letters lack '7' gets 100 in its three values at 358.
  bool Build(const char* file) override;

  uint32_t GetCount() const { return GetRowCount(slot_); }
  const StatusParam& GetParam(uint32_t index) const {
    return *reinterpret_cast<const StatusParam*>(GetRow(slot_, index));
  }
  // The first row of the name; null when none.
  const StatusParam* FindParam(const char* name) const {
    return reinterpret_cast<const StatusParam*>(FindRowByString(slot_, 0, name));
  }

 private:
  uint32_t slot_ = vrx::datatable::kNoSection;
};

// A row of "SupportLevelData": the support points a character needs for a support level; a
// character's rows come in level order.
struct SupportLevelData {
  uint16_t chrId;
  uint8_t level;
  uint8_t reserved3;
  int32_t points;
};
static_assert(sizeof(SupportLevelData) == 8);

// A row of "SupportAbilityParam" (64 bytes): one support ability.
struct SupportAbilityParam {
  uint8_t id;
  uint8_t superiorId;  // a related ability; 0 none
  uint8_t trigger;     // the trigger reason it fires on
  uint8_t kind;        // what it aims at (1 finishing blow ... 8 kind-6 skill bonus)
  int32_t bonus;       // percent
  int32_t bonus2;      // turns added to the conditions of the targeted chara's skills
  uint8_t reserved12[4];
  int32_t rate;   // firing chance in percent
  int32_t rate2;  // the alternative chance
  uint8_t priority;
  uint8_t reserved25[7];
  uint32_t letters;  // '1' 0x1 once per battle, 'C' 0x2, 'S' 0x4, 'N' 0x8
  uint32_t lettersHigh;
  const char* script;  // the function that performs it; empty: only recorded
  const char* name;
  const char* string56;
};
static_assert(sizeof(SupportAbilityParam) == 64 && offsetof(SupportAbilityParam, rate) == 16 &&
              offsetof(SupportAbilityParam, priority) == 24 && offsetof(SupportAbilityParam, letters) == 32 &&
              offsetof(SupportAbilityParam, script) == 40 && offsetof(SupportAbilityParam, name) == 48);

class SupportAbilityTable : public vrx::datatable::Table {
 public:
  enum Slot : uint32_t { kSlotParam, kSlotLevel, kSlotCount };

  using vrx::datatable::Table::Table;

  bool Build(const char* file) override;
  uint32_t GetSection(Slot slot) const { return slots_[slot]; }

  // The character's first `capacity` level rows, in table order; how many there are.
  uint32_t CollectSupportLevels(int32_t chrId, const SupportLevelData** out, uint32_t capacity) const;
  // The level of the character's last level row (its highest support level); 0 when it has none.
  int32_t GetHighestSupportLevel(int32_t chrId) const;
  // The level of the character's last row whose points `points` reach; 0 when none is reached.
  int32_t GetSupportLevel(int32_t chrId, int32_t points) const;
  // The points of the character's last level row; 0 when it has none.
  int32_t GetMaxSupportPoints(int32_t chrId) const;
  // The first ability row of the id; null when none.
  const SupportAbilityParam* FindAbility(uint8_t id) const;
  // The ability a level row unlocks (its byte at 8); 0 when the rows are too short to hold it.
  uint8_t GetUnlockedAbility(const SupportLevelData* row) const;

 private:
  uint32_t slots_[kSlotCount] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection};
};

// A row of "ATBonusParam".
struct ATBonusParam {
  uint8_t id;
  uint8_t predecessor;  // the bonus this one follows
  uint8_t reserved2[6];
  uint32_t letters;  // 'A' 0x1, 'S' 0x4
  uint32_t lettersHigh;
  uint8_t effect;  // what the bonus does (1-7)
  uint8_t reserved17[3];
  int32_t playerValue;  // its value for a holder on the player side
  int32_t enemyValue;   // and on the enemy side
  int32_t iconCell;
  const char* string32;
};
static_assert(sizeof(ATBonusParam) == 40 && offsetof(ATBonusParam, effect) == 16 &&
              offsetof(ATBonusParam, enemyValue) == 24);

// The record FindATBonusSet hands out: the first 20 bytes of an "ATBonusSet" row.
struct ATBonusSet {
  int32_t key;
  uint8_t selector;  // 1 for the unflagged set, 0 for the flagged one
  uint8_t values[15];
};
static_assert(sizeof(ATBonusSet) == 20);

// A row of "TacticalBonus": row i describes tactical bonus kind i.
struct TacticalBonusRow {
  uint32_t reserved0;
  uint8_t rate;  // tenths of the battle's reward rate the bonus adds
  // The progress a bonus must reach to be obtained once, and how often it can be obtained.
  uint8_t threshold;
  uint8_t maxCount;
  uint8_t reserved7;
  const char* name;
};
static_assert(sizeof(TacticalBonusRow) == 16 && offsetof(TacticalBonusRow, name) == 8);

class BattleSysTable : public vrx::datatable::Table {
 public:
  enum Slot : uint32_t {
    kSlotATBonusParam,
    kSlotATBonusSet,
    kSlotLevelField,
    kSlotLevelTurn,
    kSlotEnemyDamageAdjust,
    kSlotEnemyLevelStatusAdjust,
    kSlotEnemyLevelAdjust,
    kSlotSCraftDamageRatio,
    kSlotTacticalBonus,
    kSlotCount
  };

  using vrx::datatable::Table::Table;

  bool Build(const char* file) override;
  uint32_t GetSection(Slot slot) const { return slots_[slot]; }

  // The first "ATBonusParam" row of the id; null when none.
  const ATBonusParam* FindATBonus(uint8_t id) const;
  // 10 for equal ids (0 too); 0 when either is 0 or has no row; 1 when b follows a; -1 when a
  // follows b; else 0.
  int32_t CompareATBonus(int32_t a, int32_t b) const;
  // Copies the first set of the key whose selector is 1 (flag false) or 0 (flag true).
  bool FindATBonusSet(ATBonusSet* out, int32_t key, bool flag) const;
  // The percentage of the last "BattleEnemyDamageAdjust" row whose threshold is at most v; 0 when
  // none.
  int32_t GetEnemyDamageAdjust(int32_t v) const;
  // The ratio of the last "BattleSCraftDamageRatio" row (i16 CP, i16 ratio) whose CP is at most
  // `cp`; `fallback` when none.
  int32_t GetSCraftDamageRatio(int32_t cp, int32_t fallback) const;
  // The row of tactical bonus kind `kind`; null past the section's end.
  const TacticalBonusRow* GetTacticalBonus(uint32_t kind) const;

 private:
  uint32_t slots_[kSlotCount] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection, vrx::datatable::kNoSection,
                                 vrx::datatable::kNoSection, vrx::datatable::kNoSection, vrx::datatable::kNoSection,
                                 vrx::datatable::kNoSection, vrx::datatable::kNoSection, vrx::datatable::kNoSection};
};

// A row of "ConditionInfoTableData".
struct ConditionInfoTableData {
  int32_t id;
  uint32_t reserved4;
  const char* name;
  int32_t maxLevel;
  uint32_t defaultFlags;
  // The default turns; also used by the effect texts when an effect leaves its value 0.
  int32_t defaultValue;
  int32_t value1[4];  // per level 1 to 4
  int32_t value2[4];
  float hpLossFactor;  // applies to owners whose status row has flag 0x200
  int32_t icon;
  int32_t altIcon;  // shown when the first value is negative
  int32_t oppositeType;
  uint32_t reserved76;
  uint32_t letters;  // 'Z' 0x1, '1' 0x2, 'N' 0x4, 'P' 0x8, 'C' 0x20
  uint32_t lettersHigh;
};
static_assert(sizeof(ConditionInfoTableData) == 88 && offsetof(ConditionInfoTableData, letters) == 80 &&
              offsetof(ConditionInfoTableData, defaultValue) == 24 &&
              offsetof(ConditionInfoTableData, hpLossFactor) == 60 &&
              offsetof(ConditionInfoTableData, oppositeType) == 72);

// A row of "OverDriveEffect": five (effect id, value) pairs; readers add up the values of the
// pairs that carry an effect.
struct OverDriveEffect {
  int32_t chrId;
  struct Pair {
    uint32_t effect;
    int32_t value;
  } pairs[5];
  uint32_t reserved44;
  const char* strings48[7];  // at 48 to 96
};
static_assert(sizeof(OverDriveEffect) == 104 && offsetof(OverDriveEffect, strings48) == 48);

class ConditionInfoTable : public vrx::datatable::Table {
 public:
  enum Slot : uint32_t { kSlotInfo, kSlotType, kSlotOverDrive, kSlotCount };
  static constexpr uint32_t kConditionTypeCount = 6;

  using vrx::datatable::Table::Table;

  // Builds the rows and lists the condition ids of each condition type 0 to 5 in row order.
  bool Build(const char* file) override;
  uint32_t GetSection(Slot slot) const { return slots_[slot]; }

  // The condition ids of a type (below kConditionTypeCount).
  const vrx::Array<uint8_t>& GetConditions(uint32_t type) const { return conditions_[type]; }
  // The info row of a condition id; null when none.
  const ConditionInfoTableData* FindInfo(int32_t id) const;
  // The first "OverDriveEffect" row of the character; null when none.
  const OverDriveEffect* FindOverDriveEffect(int32_t chrId) const;

 private:
  uint32_t slots_[kSlotCount] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection,
                                 vrx::datatable::kNoSection};
  vrx::Array<uint8_t> conditions_[kConditionTypeCount];
};

}  // namespace tenvo::datatable

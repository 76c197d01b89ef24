// The skill table ("table/t_skill.tbl", holder 5): crafts, arts and other skills in the one
// 176-byte SkillParam layout, the skills each character learns together, and the rules that
// derive a skill's type bits and its range and kind icons.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datatable/datatable_table.h"

namespace tenvo::datatable {

// Skill letters (table K) at offset 8 of a SkillParam and of an item row.
inline constexpr uint32_t kSkillLetterF = 0x100;
inline constexpr uint32_t kSkillLetterS = 0x400;
inline constexpr uint32_t kSkillLetterB = 0x4000;
inline constexpr uint32_t kSkillLetterM = 0x8000;
inline constexpr uint32_t kSkillLetterH = 0x1000000;
// Table K, the letters the skill and item tables share, for their flag fields.
inline constexpr vrx::datatable::Letter kSkillLetters[] = {
    {'F', kSkillLetterF}, {'E', 0x200},         {'S', kSkillLetterS},  {'R', 0x800},     {'C', 0x1000},
    {'I', 0x2000},        {'B', kSkillLetterB}, {'M', kSkillLetterM},  {'T', 0x10000},   {'A', 0x20000},
    {'O', 0x40000},       {'P', 0x80000},       {'D', 0x100000},       {'G', 0x200000},  {'N', 0x400000},
    {'L', 0x800000},      {'H', kSkillLetterH}, {'Q', 0x2000000},      {'X', 0x4000000}, {'b', 0x8000000}};
inline constexpr uint32_t kSkillLetterCount = sizeof kSkillLetters / sizeof kSkillLetters[0];

// Kind -1 in SkillTable::FindSkill accepts every kind; owner 0xFFFF belongs to no character.
inline constexpr int32_t kAnySkillKind = -1;
inline constexpr uint32_t kNoSkillOwner = 0xFFFF;

struct SkillEffect {
  uint16_t id;
  uint16_t reserved2;
  int32_t a;
  int32_t b;
  int32_t c;
};
static_assert(sizeof(SkillEffect) == 16);

// A row of "SkillParam" after the build; the item table builds records of the same layout.
struct SkillParam {
  uint16_t id;
  uint16_t chrId;  // kNoSkillOwner: no particular character
  uint32_t reserved4;
  uint32_t letters;  // table K
  uint32_t lettersHigh;
  uint8_t kind;     // 1 to 3 crafts, 4 arts, 5 and 9 further kinds, 6 item skills, 10 item help
  uint8_t element;  // AttrData id, for arts
  uint8_t reserved18[6];
  uint32_t useFlags;  // 'M' 0x1, 'C' 0x2
  uint32_t useFlagsHigh;
  uint16_t targetShape;
  uint16_t options;  // 0x8: a player-side chara walks by the battle script's route move
  float value36;
  float rangeRadius;
  float rangeAngle;  // above 0 for shaped areas
  SkillEffect effects[5];
  float value128;
  int16_t driveTime;      // the cast time before the skill goes off; 0 acts at once
  int16_t stiffnessTime;  // the time the user stands after it
  int16_t cost;           // CP of a craft, EP of an art, before the user's own rules
  int16_t learnLevel;     // the level a craft is learned at; the sign bit keeps it through a reset
  uint16_t sortKey;       // the order of crafts and arts in a character's lists
  uint16_t icon;
  const char* string144;
  const char* name;
  const char* string160;
  const char* help;

  // The range icon, 294 to 302, from the target shape, the angle and the 'F'/'S' letters.
  uint32_t GetRangeIconId() const;
  // The kind icon from the kind and the skill type; arts take their element's icon.
  uint32_t GetKindIconId() const;
};
static_assert(sizeof(SkillParam) == 176);
static_assert(offsetof(SkillParam, letters) == 8 && offsetof(SkillParam, kind) == 16 &&
              offsetof(SkillParam, useFlags) == 24 && offsetof(SkillParam, targetShape) == 32 &&
              offsetof(SkillParam, rangeRadius) == 40 && offsetof(SkillParam, rangeAngle) == 44 &&
              offsetof(SkillParam, effects) == 48 && offsetof(SkillParam, value128) == 128 &&
              offsetof(SkillParam, stiffnessTime) == 134 &&
              offsetof(SkillParam, driveTime) == 132 && offsetof(SkillParam, cost) == 136 &&
              offsetof(SkillParam, learnLevel) == 138 && offsetof(SkillParam, sortKey) == 140 && offsetof(SkillParam, icon) == 142 &&
              offsetof(SkillParam, name) == 152 && offsetof(SkillParam, help) == 168);

// A row of "SkillGetParam": the skills a character learns together (0: none).
struct SkillGetParam {
  uint16_t key;
  uint16_t reserved2;
  uint16_t skills[3];
};
static_assert(offsetof(SkillGetParam, skills) == 4 && sizeof(SkillGetParam) == 10);

// The skills CollectGetSkills gives: at most four ids.
struct SkillIdList {
  uint32_t ids[4];
  uint32_t count;
};

// Letters of table K to their bits; other letters set nothing. Null is the empty set.
uint32_t ParseSkillLetters(const char* letters);
// The skill type bits of an effect id, 0 for an id the table does not know.
uint32_t FindSkillTypeByEffect(uint32_t effectId);
// The skill type bits of the skill's first effect. An unknown non-zero effect of a craft or an art
// (kinds 1 to 4) logs a warning naming the skill, each time.
uint32_t GetSkillType(const SkillParam& skill);

class SkillTable : public vrx::datatable::Table {
 public:
  enum Slot : uint32_t { kSlotParam, kSlotGetParam, kSlotPowerIcon, kSlotCount };

  using vrx::datatable::Table::Table;

  // Turns the letters into sets and the strings into pointers; every section may be absent.
  bool Build(const char* file) override;

  uint32_t GetSection(Slot slot) const { return slots_[slot]; }
  uint32_t GetSkillCount() const { return GetRowCount(slots_[kSlotParam]); }
  const SkillParam& GetSkill(uint32_t index) const {
    return *reinterpret_cast<const SkillParam*>(GetRow(slots_[kSlotParam], index));
  }

  // The first row of the id and owner that passes the kind test; else the first row of the id
  // that passes it, whatever its owner. Null when none.
  const SkillParam* FindSkill(uint16_t id, uint32_t owner, int32_t kind) const;
  // The ids of every "SkillGetParam" row of the key that holds `skill`, in row order, at most
  // four. An absent section gives none.
  void CollectGetSkills(uint16_t key, uint16_t skill, SkillIdList& out) const;

 private:
  uint32_t slots_[kSlotCount] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection,
                                 vrx::datatable::kNoSection};
};

}  // namespace tenvo::datatable

// The orbment table ("table/t_orbment.tbl", holder 29): each character's orbment slots on their
// lines, the quartz, the arts and the elements with their icons and colours.
#pragma once

#include <cstdint>

#include "datatable/manager/datatable_sectioned.h"

namespace tenvo::datatable {

struct OrbmentSlotParam {
  static constexpr uint32_t kSepithCount = 7;
  // A line byte of 0xFF puts the slot on every line.
  static constexpr uint8_t kEveryLine = 0xFF;

  int32_t chrId;  // a character's n-th row is its slot n
  uint8_t line;
  uint8_t position;            // 0 the centre slot, 1 the first after it, ...
  uint8_t elementRestriction;  // 0: any
  uint8_t initialState;
  uint16_t epBonus;   // max EP an opened slot adds
  uint16_t atsBonus;  // ATS an opened slot adds
  uint16_t sepithCosts[kSepithCount];
};

// A row of "ArtsParam": an art and the element values a line of quartz must reach for it. Rows of
// 16 bytes or more carry at kArtsScenarioFlagOffset the scenario flag that makes the art available
// (0: always); read it through OrbmentTable::GetArtsScenarioFlag.
struct ArtsParam {
  static constexpr uint32_t kArtsScenarioFlagOffset = 12;
  int32_t skillId;
  uint8_t required[7];  // elements 1 to 7
  uint8_t padding11;
};

struct QuartzParam {
  static constexpr uint32_t kElementCount = 7;
  uint16_t itemId;
  uint8_t group;
  uint8_t padding3[5];
  uint32_t flags;  // kQuartzOnePerOrbment, kQuartzOnePerLine
  uint32_t flagsHigh;
  // The sepith making the quartz takes, by kind 0-6 (items 310-316).
  uint16_t sepithCosts[kElementCount];
  uint8_t elements[kElementCount];  // elements 1 to 7 at 29 + element
};
inline constexpr uint32_t kQuartzOnePerOrbment = 0x1;  // 'S'
inline constexpr uint32_t kQuartzOnePerLine = 0x2;     // 'L'

struct AttrData {
  uint8_t id;
  uint8_t padding1[3];
  uint32_t iconId;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t padding11[5];
  const char* name;
};

struct AttrColor {
  float red;
  float green;
  float blue;
};

class OrbmentTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kSlots, kQuartz, kArts, kAttrs, kSlotCount };

  OrbmentTable(void* image, uint64_t size);

  // The character's n-th slot row (from 0), or null.
  const OrbmentSlotParam* FindSlotParam(int32_t chrId, int32_t n) const;
  // The number among the character's rows of the slot that slot n hangs from on its line: -1 for
  // the centre slot, a missing slot or a missing parent.
  int32_t GetSlotLineIndex(int32_t chrId, int32_t n) const;
  // The first quartz row of the item, or null.
  const QuartzParam* FindQuartzParam(uint32_t itemId) const {
    return reinterpret_cast<const QuartzParam*>(FindRowByLeadingKey(GetSlot(kQuartz), sizeof(uint16_t), itemId));
  }
  const AttrData* FindAttrData(uint8_t element) const {
    return reinterpret_cast<const AttrData*>(FindRowByLeadingKey(GetSlot(kAttrs), sizeof(uint8_t), element));
  }
  uint32_t GetArtsCount() const { return GetSlotRowCount(kArts); }
  const ArtsParam& GetArts(uint32_t row) const { return SlotRow<ArtsParam>(kArts, row); }
  // The scenario flag of arts row `row`; 0 for rows too short to hold one.
  uint32_t GetArtsScenarioFlag(uint32_t row) const;
  uint32_t GetQuartzCount() const { return GetSlotRowCount(kQuartz); }
  const QuartzParam& GetQuartz(uint32_t row) const { return SlotRow<QuartzParam>(kQuartz, row); }
  // 0 without a row.
  uint32_t GetAttrIconId(uint8_t element) const;
  // White without a row.
  AttrColor GetAttrColor(uint8_t element) const;
};

}  // namespace tenvo::datatable

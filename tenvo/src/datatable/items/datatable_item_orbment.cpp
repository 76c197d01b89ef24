/*
 * Declares the four orbment sections to SectionedTable and answers questions about slots, arts and
 * elements. A slot has no stored number: it is the count of the character's earlier rows, so the
 * row order in the table carries meaning and both slot lookups must count alike. Lookups without a
 * matching row give a neutral value (null, -1, 0 or white) instead of failing.
 */
#include "datatable/items/datatable_item_orbment.h"

#include <cstddef>
#include <cstring>

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;

static_assert(offsetof(OrbmentSlotParam, sepithCosts) == 12 && offsetof(OrbmentSlotParam, epBonus) == 8 &&
              offsetof(OrbmentSlotParam, atsBonus) == 10);
static_assert(offsetof(ArtsParam, required) == 4);
static_assert(offsetof(QuartzParam, flags) == 8 && offsetof(QuartzParam, sepithCosts) == 16 &&
              offsetof(QuartzParam, elements) == 30);
static_assert(offsetof(AttrData, red) == 8 && offsetof(AttrData, name) == 16);

constexpr vrx::datatable::Letter kQuartzLetters[] = {{'S', kQuartzOnePerOrbment}, {'L', kQuartzOnePerLine}};
constexpr FieldLayout kQuartzFields[] = {vrx::datatable::FlagField(8, kQuartzLetters, 2)};
constexpr FieldLayout kAttrFields[] = {vrx::datatable::StringField(16)};
// Sizes end at the last used byte, without tail padding: QuartzParam is 30 + 7 = 37 and ArtsParam
// 4 + 7 = 11.
constexpr vrx::datatable::SectionLayout kOrbmentSections[OrbmentTable::kSlotCount] = {
    RowsOf<OrbmentSlotParam>("OrbmentSlotParam"),
    Section("QuartzParam", offsetof(QuartzParam, elements) + QuartzParam::kElementCount, kQuartzFields),
    Section("ArtsParam", offsetof(ArtsParam, required) + 7),
    Section("AttrData", sizeof(AttrData), kAttrFields),
};

}  // namespace

OrbmentTable::OrbmentTable(void* image, uint64_t size) : SectionedTable(image, size, kOrbmentSections, kSlotCount) {}

const OrbmentSlotParam* OrbmentTable::FindSlotParam(int32_t chrId, int32_t n) const {
  if (n < 0) return nullptr;
  int32_t seen = 0;
  for (uint32_t i = 0; i < GetSlotRowCount(kSlots); ++i) {
    const auto& row = SlotRow<OrbmentSlotParam>(kSlots, i);
    if (row.chrId != chrId) continue;
    if (seen++ == n) return &row;
  }
  return nullptr;
}

int32_t OrbmentTable::GetSlotLineIndex(int32_t chrId, int32_t n) const {
  const OrbmentSlotParam* slot = FindSlotParam(chrId, n);
  if (slot == nullptr || slot->position == 0) return -1;
  // Assumes the centre slot is the character's first row. It is not searched for, since its line
  // byte may be 0xFF and would not equal this slot's line.
  if (slot->position == 1) return 0;
  int32_t number = 0;
  for (uint32_t i = 0; i < GetSlotRowCount(kSlots); ++i) {
    const auto& row = SlotRow<OrbmentSlotParam>(kSlots, i);
    if (row.chrId != chrId) continue;
    if (row.line == slot->line && row.position == slot->position - 1) return number;
    ++number;
  }
  return -1;
}

uint32_t OrbmentTable::GetArtsScenarioFlag(uint32_t row) const {
  const uint32_t section = GetSlot(kArts);
  // The flag ends at byte 16, beyond the declared 11, so the row size is tested before reading.
  if (row >= GetRowCount(section) || GetRowSize(section) < ArtsParam::kArtsScenarioFlagOffset + sizeof(uint32_t)) {
    return 0;
  }
  uint32_t flag = 0;
  std::memcpy(&flag, GetRow(section, row) + ArtsParam::kArtsScenarioFlagOffset, sizeof(flag));
  return flag;
}

uint32_t OrbmentTable::GetAttrIconId(uint8_t element) const {
  const AttrData* attr = FindAttrData(element);
  return attr != nullptr ? attr->iconId : 0;
}

AttrColor OrbmentTable::GetAttrColor(uint8_t element) const {
  const AttrData* attr = FindAttrData(element);
  if (attr == nullptr) return {1.0f, 1.0f, 1.0f};
  // Scales bytes to the range 0 to 1; 51 becomes 0.2.
  return {attr->red / 255.0f, attr->green / 255.0f, attr->blue / 255.0f};
}

}  // namespace tenvo::datatable

/*
 * Describes the item, item-help and field-item sections to SectionedTable and holds the lookups
 * that need more than a keyed search. Building an ItemTable runs in a fixed order: the base class
 * builds the rows, a skill record is derived from each usable item, and the item rows are then
 * sorted by id. The records take their numbers from file order, so they must exist before the
 * sort, while FindItem searches sorted rows and so needs the sort done. Records refer to items by
 * id, not by row address, because the sort moves the rows.
 */
#include "datatable/items/datatable_item.h"

#include <algorithm>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::ArrayField;
using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::StringField;

constexpr Letter kItemAttributes[] = {{'D', 0x1},  {'L', 0x2},  {'M', 0x4},      {'F', 0x8},
                                      {'G', 0x10}, {'R', 0x20}, {'1', 0x100000}, {'2', 0x200000}};

// The numbers are byte offsets in ItemTableData: 8 is letters, 16 is attributes, and 192, 200 and
// 208 are the three string pointers. The count after kItemAttributes must grow with that list.
constexpr FieldLayout kItemFields[] = {FlagField(8, kSkillLetters, kSkillLetterCount),
                                       FlagField(16, kItemAttributes, 8), StringField(192), StringField(200),
                                       StringField(208)};
// The position of an entry is its slot number, so the order has to match kSlotItems to
// kSlotShopTabs.
constexpr vrx::datatable::SectionLayout kItemSections[] = {
    Section("ItemTableData", sizeof(ItemTableData), kItemFields),
    Section("ItemKindParam2", sizeof(ItemKindParam2), kStringAt8),
    RowsOf<ItemTabType>("ItemTabType"),
    RowsOf<ItemShopTabType>("ItemShopTabType"),
};

constexpr FieldLayout kConditionHelp[] = {StringField(8), StringField(16), StringField(24), StringField(32)};
// ArrayField takes the offset of the pointer, the offset of the count and the element size:
// valueKinds at 16, valueKindCount at 24, four bytes each. Offset 64 is left out of the strings
// because two icon ids lie there.
constexpr FieldLayout kSkillEffectHelp[] = {StringField(8),  ArrayField(16, 24, sizeof(uint32_t)),
                                            StringField(32), StringField(40),
                                            StringField(48), StringField(56),
                                            StringField(72), StringField(80)};
constexpr FieldLayout kSkillRangeHelp[] = {StringField(8), StringField(24), StringField(32)};
constexpr FieldLayout kItemKindHelp[] = {StringField(8), StringField(24)};
constexpr FieldLayout kSkillItemStatus[] = {StringField(8), StringField(16), StringField(24), StringField(40)};
constexpr FieldLayout kSkillConnectList[] = {ArrayField(8, 16, sizeof(uint16_t))};
// Entries follow the Slot enum, by which the finders pick their section. The 16 bytes given for
// AttrTypeHelpData cover only key and name; GetAttrTypeIcon checks the row size itself before
// reading further.
constexpr vrx::datatable::SectionLayout kItemHelpSections[ItemHelpTable::kSlotCount] = {
    Section("ConditionHelpData", 40, kConditionHelp),
    Section("SkillEffectTypeHelpData", 24, kStringsAt8And16),
    Section("SkillEffectHelpData", 88, kSkillEffectHelp),
    Section("AttrTypeHelpData", 16, kStringAt8),
    Section("SkillTypeHelpData", 24, kStringsAt8And16),
    Section("SkillRangeHelpData", 40, kSkillRangeHelp),
    Section("ItemKindHelpData", 32, kItemKindHelp),
    Section("SkillItemStatusData", 48, kSkillItemStatus),
    Section("SkillConnectListData", 24, kSkillConnectList),
    Section("SkillTextArrayData", 24, kStringsAt8And16),
    RowsOf<SkillRangeData>("SkillRangeData"),
};

constexpr vrx::datatable::SectionLayout kFieldItemSection = Section("FieldItemTableData", sizeof(FieldItemTableData), kStringAt0);

// The skill whose stiffness time every item skill record copies.
constexpr uint16_t kItemSkillTemplateId = 64;

}  // namespace

ItemTable::ItemTable(void* image, uint64_t size) : SectionedTable(image, size, kItemSections, 4) {}

// Without a manager the skill table is passed as null, which the other overload accepts: the
// records are still made, with a stiffness time of 0.
bool ItemTable::Build(const char* file) {
  const Manager* tables = Manager::GetInstance();
  return Build(file, tables != nullptr ? tables->GetSkillTable() : nullptr);
}

bool ItemTable::Build(const char* file, const SkillTable* skills) {
  // Clearing comes before the base build, so a failed build leaves no records of an earlier one
  // and a repeated build numbers from 1100 again.
  itemSkills_.Clear();
  if (!SectionedTable::Build(file)) return false;
  const SkillParam* templateSkill =
      skills != nullptr ? skills->FindSkill(kItemSkillTemplateId, kNoSkillOwner, kAnySkillKind) : nullptr;
  const bool haveTemplate = templateSkill != nullptr;
  const int16_t stiffnessTime = haveTemplate ? templateSkill->stiffnessTime : int16_t{0};
  bool reported = false;
  for (uint32_t i = 0; i < GetItemCount(); ++i) {
    const ItemTableData& item = GetItem(i);
    // An item is usable with letter B or M, or with a non-zero id in any effect slot; an item
    // whose only effect is the fourth still gets a record.
    bool usable = (item.letters & (kSkillLetterB | kSkillLetterM)) != 0;
    for (const ItemEffect& effect : item.effects) usable = usable || effect.id != 0;
    if (!usable) continue;
    // Tested inside the loop so that a table without usable items logs nothing about the template.
    if (!haveTemplate && !reported) {
      VRX_LOG(3, "datatable: %s: skill %d is missing from the skill table; item skills take 0", file,
              static_cast<int>(kItemSkillTemplateId));
      reported = true;
    }
    // Skill ids are 16 bits wide. 0xFFFF - 1100 is 64435, so the record made when 64435 exist gets
    // id 65535, and later usable items are logged and skipped.
    if (itemSkills_.GetCount() > 0xFFFFu - kFirstItemSkillId) {
      VRX_LOG(3, "datatable: %s: too many item skills; item %u has none", file, item.id);
      continue;
    }
    BuildItemSkill(item, stiffnessTime);
  }
  // A failed sort fails the whole build, although the skill records made above stay in the array.
  return SortItems(file);
}

// Starts from a zeroed record, so skill fields not set here stay 0. The id comes from the record
// count before the Add: the first record is 1100, the third 1102. Skipped items therefore leave no
// gaps.
void ItemTable::BuildItemSkill(const ItemTableData& item, int16_t stiffnessTime) {
  ItemSkillParam record = {};
  SkillParam& skill = record.skill;
  skill.id = static_cast<uint16_t>(kFirstItemSkillId + itemSkills_.GetCount());
  skill.chrId = kNoSkillOwner;
  skill.letters = item.letters;
  skill.kind = 6;
  skill.element = item.element;
  skill.useFlags = 3;
  skill.targetShape = item.targetShape;
  skill.value36 = item.value36;
  skill.rangeRadius = item.rangeRadius;
  // The effects are copied as raw bytes. The assert catches a change in size only, so the fields
  // of both effect types must also keep the same order.
  static_assert(sizeof item.effects == sizeof skill.effects);
  std::memcpy(skill.effects, item.effects, sizeof item.effects);
  skill.stiffnessTime = stiffnessTime;
  skill.icon = item.skillIcon;
  skill.string144 = item.string192;
  skill.name = item.name;
  skill.help = item.help;
  record.itemId = item.id;
  itemSkills_.Add(record);
}

// Sorts a list of row indices, then rewrites the rows from a full copy. Rows move by the section's
// row size, not sizeof(ItemTableData), so bytes beyond the struct travel with their row.
bool ItemTable::SortItems(const char* file) {
  const uint32_t count = GetItemCount();
  if (count < 2) return true;
  const uint32_t rowSize = GetRowSize(GetSlot(kSlotItems));
  vrx::Array<uint32_t> order;
  uint8_t* copy = static_cast<uint8_t*>(vrx::AllocateMemory(uint64_t{rowSize} * count));
  // Both buffers are obtained before any row moves, so running out of memory leaves the rows in
  // file order.
  if (copy == nullptr || !order.Reserve(count)) {
    VRX_LOG(3, "datatable: %s: no memory to sort the items", file);
    vrx::FreeMemory(copy);
    return false;
  }
  // The comparison reads ids through GetItem, so the rows must stay untouched until the index sort
  // has finished.
  for (uint32_t i = 0; i < count; ++i) order.Add(i);
  // Stable, so that rows of one id keep their file order.
  std::stable_sort(order.begin(), order.end(),
                   [this](uint32_t a, uint32_t b) { return GetItem(a).id < GetItem(b).id; });
  uint8_t* rows = MutableRow(GetSlot(kSlotItems), 0);
  std::memcpy(copy, rows, uint64_t{rowSize} * count);
  // order[i] is the old index of the row that belongs at i. Ids 30, 10, 20 give the order 1, 2, 0;
  // writing row 0 destroys id 30, which row 2 still needs, hence the copy.
  for (uint32_t i = 0; i < count; ++i) {
    std::memcpy(rows + uint64_t{rowSize} * i, copy + uint64_t{rowSize} * order[i], rowSize);
  }
  vrx::FreeMemory(copy);
  return true;
}

// Stricter than the test in Build: an item with only a letter or a later effect has a record there
// but gives false here. The result carries the item's own id, not a number counted from 1100.
bool ItemTable::MakeSkillParam(uint32_t id, SkillParam& out) const {
  const ItemTableData* item = FindItem(id);
  if (item == nullptr || item->effects[0].id == 0) return false;
  out = SkillParam{};
  out.id = static_cast<uint16_t>(id);
  out.kind = 10;
  out.element = item->element;
  std::memcpy(out.effects, item->effects, sizeof item->effects);
  return true;
}

// The first pass keeps the earliest row of the item's category as a fallback; the second lets a
// sub-category match override it. With rows (3, 1, tab 4) and (3, 2, tab 5), an item of category 3
// gets tab 5 for sub-category 2 and tab 4 for sub-category 9.
int32_t ItemTable::GetItemTab(uint32_t id) const {
  const ItemTableData* item = FindItem(id);
  if (item == nullptr) return 0;
  const uint32_t count = GetSlotRowCount(kSlotTabs);
  const ItemTabType* byCategory = nullptr;
  for (uint32_t i = 0; i < count && byCategory == nullptr; ++i) {
    const ItemTabType& row = SlotRow<ItemTabType>(kSlotTabs, i);
    if (row.category == item->category) byCategory = &row;
  }
  if (byCategory == nullptr) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    const ItemTabType& row = SlotRow<ItemTabType>(kSlotTabs, i);
    if (row.subCategory == item->subCategory) return row.tab;
  }
  return byCategory->tab;
}

// A linear search, because the records stay in file order while the item rows are sorted. The
// result points into itemSkills_, so it does not outlive the next Build.
const SkillParam* ItemTable::FindItemSkill(uint32_t id) const {
  for (const ItemSkillParam& record : itemSkills_) {
    if (record.itemId == id) return &record.skill;
  }
  return nullptr;
}

int32_t ItemTable::GetShopTab(uint32_t id) const {
  const ItemTableData* item = FindItem(id);
  if (item == nullptr) return 0;
  for (uint32_t i = 0; i < GetSlotRowCount(kSlotShopTabs); ++i) {
    const ItemShopTabType& row = SlotRow<ItemShopTabType>(kSlotShopTabs, i);
    if (row.subCategory == item->subCategory) return row.shopTab;
  }
  return 1;
}

ItemHelpTable::ItemHelpTable(void* image, uint64_t size) : SectionedTable(image, size, kItemHelpSections, kSlotCount) {}

// The icon lies past the end of AttrTypeHelpData, so rows need at least 18 bytes. Only this
// table's row size is checked, so the row must come from this table.
uint32_t ItemHelpTable::GetAttrTypeIcon(const AttrTypeHelpData* row) const {
  constexpr uint32_t kIconOffset = 16;
  if (row == nullptr || GetRowSize(GetSlot(kAttrTypeHelp)) < kIconOffset + sizeof(uint16_t)) return 0;
  uint16_t icon = 0;
  std::memcpy(&icon, reinterpret_cast<const uint8_t*>(row) + kIconOffset, sizeof icon);
  return icon;
}

const SkillRangeData* ItemHelpTable::FindSkillRange(uint32_t id) const {
  return reinterpret_cast<const SkillRangeData*>(FindRowByLeadingKey(GetSlot(kSkillRange), sizeof(uint16_t), id));
}

const ItemKindHelpData* ItemHelpTable::FindItemKindHelp(uint32_t category, uint32_t subCategory,
                                                        uint32_t icon) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kItemKindHelp); ++i) {
    const auto& row = SlotRow<ItemKindHelpData>(kItemKindHelp, i);
    // The first fit wins, so a row with icon 0 hides a later row naming the exact icon; specific
    // rows belong before general ones.
    if (row.category == category && row.subCategory == subCategory && (row.icon == 0 || row.icon == icon)) {
      return &row;
    }
  }
  return nullptr;
}

const SkillTextArrayData* ItemHelpTable::FindSkillTextArray(uint32_t line, uint32_t displayKind) const {
  const SkillTextArrayData* fallback = nullptr;
  for (uint32_t i = 0; i < GetSlotRowCount(kSkillTextArray); ++i) {
    const auto& row = SlotRow<SkillTextArrayData>(kSkillTextArray, i);
    if (row.line != line) continue;
    // An exact match ends the search at once, so asking for display kind 0 gives the first such
    // row, whereas the fallback below is overwritten until the last.
    if (row.displayKind == displayKind) return &row;
    if (row.displayKind == 0) fallback = &row;
  }
  return fallback;
}

const SkillConnectListData* ItemHelpTable::FindSkillConnectList(uint32_t type) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kSkillConnectList); ++i) {
    const auto& row = SlotRow<SkillConnectListData>(kSkillConnectList, i);
    // A row with a count of 0 never has its types pointer read. A type listed in two rows resolves
    // to the earlier one.
    for (uint32_t j = 0; j < row.typeCount; ++j) {
      if (row.types[j] == type) return &row;
    }
  }
  return nullptr;
}

FieldItemTable::FieldItemTable(void* image, uint64_t size) : SectionedTable(image, size, &kFieldItemSection, 1) {}

}  // namespace tenvo::datatable

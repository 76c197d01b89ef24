/*
 * Turns the item file into rows that can be searched by id and derives battle skill records from
 * the usable items. ItemTable::Build depends on its order: the base class rewrites the rows, the
 * skill records are made while the items are still in file order, and the items are sorted last.
 * FindItem needs that sort, and MakeSkillParam, GetItemTab and GetShopTab all go through it. The
 * help and field-item tables only hand their section layouts to the shared base.
 */
#include "datatable/datatable_item.h"

#include <algorithm>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/vrx_memory.h"
#include "datatable/datatable_manager.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::ArrayField;
using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::StringField;

// The skill-letter table K, shared by skills and items.
constexpr Letter kSkillLetters[] = {{'F', 0x100},     {'E', 0x200},     {'S', 0x400},     {'R', 0x800},
                                    {'C', 0x1000},    {'I', 0x2000},    {'B', 0x4000},    {'M', 0x8000},
                                    {'T', 0x10000},   {'A', 0x20000},   {'O', 0x40000},   {'P', 0x80000},
                                    {'D', 0x100000},  {'G', 0x200000},  {'N', 0x400000},  {'L', 0x800000},
                                    {'H', 0x1000000}, {'Q', 0x2000000}, {'X', 0x4000000}, {'b', 0x8000000}};
constexpr Letter kItemAttributes[] = {{'D', 0x1},  {'L', 0x2},  {'M', 0x4},      {'F', 0x8},
                                      {'G', 0x10}, {'R', 0x20}, {'1', 0x100000}, {'2', 0x200000}};

// These offsets are those of ItemTableData: letters at 8, attributes at 16 and the three strings
// from 192. The struct and this list have to change together.
constexpr FieldLayout kItemFields[] = {FlagField(8, kSkillLetters, sizeof kSkillLetters / sizeof kSkillLetters[0]),
                                       FlagField(16, kItemAttributes, 8), StringField(192), StringField(200),
                                       StringField(208)};
// The position of a section here is its slot number, so the order must stay that of the kSlot
// constants in ItemTable.
constexpr vrx::datatable::SectionLayout kItemSections[] = {
    Section("ItemTableData", sizeof(ItemTableData), kItemFields),
    Section("ItemKindParam2", sizeof(ItemKindParam2), kStringAt8),
    Section("ItemTabType", sizeof(ItemTabType)),
    Section("ItemShopTabType", sizeof(ItemShopTabType)),
};

// Each list of help fields has to fit the row size given in kHelpSections: the last string here
// starts at 32 and takes 8 bytes, which gives the 40 of "ConditionHelpData".
constexpr FieldLayout kConditionHelp[] = {StringField(8), StringField(16), StringField(24), StringField(32)};
constexpr FieldLayout kSkillEffectHelp[] = {StringField(8),  ArrayField(16, 24, sizeof(uint32_t)),
                                            StringField(32), StringField(40),
                                            StringField(48), StringField(56),
                                            StringField(72), StringField(80)};
constexpr FieldLayout kSkillRangeHelp[] = {StringField(8), StringField(24), StringField(32)};
constexpr FieldLayout kItemKindHelp[] = {StringField(8), StringField(24)};
constexpr FieldLayout kSkillItemStatus[] = {StringField(8), StringField(16), StringField(24), StringField(40)};
constexpr FieldLayout kSkillConnectList[] = {ArrayField(8, 16, sizeof(uint16_t))};
// Same order as ItemHelpTable::Slot. An entry left out would still compile, since the array has a
// fixed size, but would shift the later sections to wrong slots.
constexpr vrx::datatable::SectionLayout kHelpSections[ItemHelpTable::kSlotCount] = {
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
    Section("SkillRangeData", 0),
};

constexpr vrx::datatable::SectionLayout kFieldItemSection = Section("FieldItemTableData", 8, kStringAt0);

// The skill table's holder, loaded before the item table.
constexpr uint32_t kSkillHolder = 5;
// The skill whose u16 at 134 every item skill record copies.
constexpr uint16_t kItemSkillTemplateId = 64;
constexpr uint32_t kSkillValue134 = 134;

template <typename T>
void Put(uint8_t* record, uint32_t offset, T value) {
  // Copying bytes lets a value of any plain type go to any offset of the raw record, without
  // alignment or aliasing concerns.
  std::memcpy(record + offset, &value, sizeof value);
}

// The u16 at 134 of the first "SkillParam" row with id 64, or nothing when the table, the section
// or the row is missing or the section does not fit the file.
bool FindItemSkillTemplateValue(const vrx::datatable::Table* skills, uint16_t* value) {
  if (skills == nullptr) return false;
  const uint32_t section = skills->FindSection("SkillParam");
  const uint32_t count = skills->GetRowCount(section);
  const uint32_t rowSize = skills->GetRowSize(section);
  // A row must reach the end of the u16 at 134, so it needs at least 136 bytes.
  if (count == 0 || rowSize < kSkillValue134 + sizeof(uint16_t)) return false;
  const uint64_t offset = static_cast<uint64_t>(skills->GetRow(section, 0) - skills->GetImage());
  // The 64-bit product cannot wrap for two 32-bit factors, so a huge row count fails the test
  // instead of passing as a small one.
  if (offset + uint64_t{rowSize} * count > skills->GetImageSize()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* row = skills->GetRow(section, i);
    uint16_t id;
    std::memcpy(&id, row, sizeof id);
    if (id != kItemSkillTemplateId) continue;
    std::memcpy(value, row + kSkillValue134, sizeof *value);
    return true;
  }
  return false;
}

}  // namespace

ItemTable::ItemTable(void* image, uint64_t size) : SectionedTable(image, size, kItemSections, 4) {}

// Without a manager the skill table is null, and the build goes on with 0 as the template value.
bool ItemTable::Build(const char* file) {
  const Manager* tables = Manager::GetInstance();
  return Build(file, tables != nullptr ? tables->GetTable(kSkillHolder) : nullptr);
}

bool ItemTable::Build(const char* file, const vrx::datatable::Table* skills) {
  // Clearing first makes a repeated build number its records from 1100 again, and leaves none
  // behind when the base build fails.
  itemSkills_.Clear();
  // The class name is needed: a plain Build(file) would select the override above, which calls
  // this overload again without end.
  if (!SectionedTable::Build(file)) return false;
  uint16_t value134 = 0;
  const bool haveTemplate = FindItemSkillTemplateValue(skills, &value134);
  bool reported = false;
  for (uint32_t i = 0; i < GetItemCount(); ++i) {
    const ItemTableData& item = GetItem(i);
    // An item counts as usable through either of two letters or through a non-zero id in any of
    // its five effects, not just the first. Other items get no record and use up no id.
    bool usable = (item.letters & (kItemLetterB | kItemLetterM)) != 0;
    for (const ItemEffect& effect : item.effects) usable = usable || effect.id != 0;
    if (!usable) continue;
    if (!haveTemplate && !reported) {
      VRX_LOG(3, "datatable: %s: skill %d is missing from the skill table; item skills take 0", file,
              static_cast<int>(kItemSkillTemplateId));
      reported = true;
    }
    // Ids are 16 bits wide: 0xFFFF - 1100 is 64435, so the record made at count 64435 takes id
    // 65535, and from count 64436 on items are skipped.
    if (itemSkills_.GetCount() > 0xFFFFu - kFirstItemSkillId) {
      VRX_LOG(3, "datatable: %s: too many item skills; item %u has none", file, item.id);
      continue;
    }
    BuildItemSkill(item, value134);
  }
  // Sorting earlier would change the skill ids, which follow file order: the first usable item
  // gets 1100, the next 1101.
  return SortItems(file);
}

// Copies values and text pointers out of the item and keeps no pointer to its row, because
// SortItems moves the rows afterwards. The item's id is stored in the record to lead back to it.
void ItemTable::BuildItemSkill(const ItemTableData& item, uint16_t value134) {
  // Starts zeroed, so every offset not written below reads as 0.
  ItemSkillParam record = {};
  uint8_t* skill = record.skill;
  Put<uint16_t>(skill, 0, static_cast<uint16_t>(kFirstItemSkillId + itemSkills_.GetCount()));
  Put<uint16_t>(skill, 2, 0xFFFF);
  Put<uint32_t>(skill, 8, item.letters);
  skill[16] = 6;
  skill[17] = item.element;
  Put<uint32_t>(skill, 24, 3);
  Put<uint16_t>(skill, 32, item.targetShape);
  Put<float>(skill, 36, item.value36);
  Put<float>(skill, 40, item.rangeRadius);
  // Five effects of 16 bytes fill offsets 48 to 127 and end before the value at 134.
  std::memcpy(skill + 48, item.effects, sizeof item.effects);
  Put<uint16_t>(skill, kSkillValue134, value134);
  Put<uint16_t>(skill, 142, item.skillIcon);
  Put<const char*>(skill, 144, item.string192);
  Put<const char*>(skill, 152, item.name);
  Put<const char*>(skill, 168, item.help);
  record.itemId = item.id;
  itemSkills_.Add(record);
}

bool ItemTable::SortItems(const char* file) {
  const uint32_t count = GetItemCount();
  if (count < 2) return true;
  // The stride comes from the table and not from sizeof(ItemTableData), so longer rows move whole.
  const uint32_t rowSize = GetRowSize(GetSlot(kSlotItems));
  vrx::Array<uint32_t> order;
  uint8_t* copy = static_cast<uint8_t*>(vrx::AllocateMemory(uint64_t{rowSize} * count));
  // Both allocations are settled before any row moves, so a failure leaves the rows in file order.
  if (copy == nullptr || !order.Reserve(count)) {
    VRX_LOG(3, "datatable: %s: no memory to sort the items", file);
    vrx::FreeMemory(copy);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) order.Add(i);
  // Stable, so that rows of one id keep their file order.
  std::stable_sort(order.begin(), order.end(),
                   [this](uint32_t a, uint32_t b) { return GetItem(a).id < GetItem(b).id; });
  uint8_t* rows = MutableRow(GetSlot(kSlotItems), 0);
  std::memcpy(copy, rows, uint64_t{rowSize} * count);
  for (uint32_t i = 0; i < count; ++i) {
    // Row order[i] goes to place i. It is read from the copy because its original place may
    // already be overwritten.
    std::memcpy(rows + uint64_t{rowSize} * i, copy + uint64_t{rowSize} * order[i], rowSize);
  }
  vrx::FreeMemory(copy);
  return true;
}

// Unlike BuildItemSkill, this uses the item's own id, writes 10 at offset 16, and fills in only
// the element and the effects; the rest stays 0. Only the first effect decides whether there is a
// record.
bool ItemTable::MakeSkillParam(uint32_t id, uint8_t* out) const {
  const ItemTableData* item = FindItem(id);
  if (item == nullptr || item->effects[0].id == 0) return false;
  std::memset(out, 0, kSkillParamSize);
  Put<uint16_t>(out, 0, static_cast<uint16_t>(id));
  out[16] = 10;
  out[17] = item->element;
  std::memcpy(out + 48, item->effects, sizeof item->effects);
  return true;
}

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
  // A sub-category match beats the category's own row, and it is tested without the category. With
  // rows (1, 5, tab 3) and (2, 7, tab 4), an item of category 1 and sub-category 7 gets tab 4.
  for (uint32_t i = 0; i < count; ++i) {
    const ItemTabType& row = SlotRow<ItemTabType>(kSlotTabs, i);
    if (row.subCategory == item->subCategory) return row.tab;
  }
  return byCategory->tab;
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

ItemHelpTable::ItemHelpTable(void* image, uint64_t size) : SectionedTable(image, size, kHelpSections, kSlotCount) {}

FieldItemTable::FieldItemTable(void* image, uint64_t size) : SectionedTable(image, size, &kFieldItemSection, 1) {}

}  // namespace tenvo::datatable

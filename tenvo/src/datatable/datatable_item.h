// The item tables: every item with its tabs and the battle skills of usable items
// ("table/t_item.tbl", holder 7), the building blocks of help texts ("table/t_itemhelp.tbl",
// holder 50) and the items dropped on the field ("table/t_field_item.tbl", holder 51).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vrx_array.h"
#include "datatable/datatable_sectioned.h"
#include "datatable/datatable_skill.h"

namespace tenvo::datatable {

// The ids of the item skill records start here, in file order of the items.
inline constexpr uint16_t kFirstItemSkillId = 1100;

struct ItemEffect {
  uint16_t id;  // 0: no effect
  uint16_t unused;
  int32_t a;
  int32_t b;
  int32_t c;
};
static_assert(sizeof(ItemEffect) == 16);

// A row of "ItemTableData", in file layout after the build.
struct ItemTableData {
  static constexpr uint32_t kEffectCount = 5;
  static constexpr uint32_t kBonusCount = 14;

  uint32_t id;
  uint32_t chrRestriction;  // 0xFFFF: anyone
  uint32_t letters;         // skill-letter table K
  uint32_t lettersHigh;
  uint32_t attributes;  // 'D' 0x1, 'L' 0x2, 'M' 0x4, 'F' 0x8, 'G' 0x10, 'R' 0x20, '1' 0x100000, '2' 0x200000
  uint32_t attributesHigh;
  uint8_t category;
  uint8_t subCategory;
  uint16_t icon;
  uint16_t skillIcon;
  uint8_t element;
  uint8_t padding31;
  uint16_t targetShape;
  uint16_t padding34;
  float value36;
  float rangeRadius;
  ItemEffect effects[kEffectCount];
  uint32_t padding124;
  int32_t bonuses[kBonusCount];
  uint32_t stackLimit;
  int32_t price;
  const char* string192;
  const char* name;
  const char* help;
  uint32_t reserved216;
  int32_t sortKey;
  uint32_t linkedItem;
  uint32_t padding228;
};
static_assert(sizeof(ItemTableData) == 232);
static_assert(offsetof(ItemTableData, effects) == 44 && offsetof(ItemTableData, bonuses) == 128);
static_assert(offsetof(ItemTableData, stackLimit) == 184 && offsetof(ItemTableData, string192) == 192);

struct ItemKindParam2 {
  int32_t key;
  uint32_t padding4;
  const char* text;
};
struct ItemTabType {
  int32_t category;
  int32_t subCategory;
  int32_t tab;
};
struct ItemShopTabType {
  int32_t subCategory;
  int32_t shopTab;
};

// A battle skill of an item, built at load: a skill record of the skill table's row layout,
// followed by the item's id.
struct ItemSkillParam {
  SkillParam skill;
  uint64_t itemId;
};
static_assert(sizeof(ItemSkillParam) == 184);

class ItemTable : public SectionedTable {
 public:
  static constexpr uint32_t kSlotItems = 0;
  static constexpr uint32_t kSlotKindParams = 1;
  static constexpr uint32_t kSlotTabs = 2;
  static constexpr uint32_t kSlotShopTabs = 3;

  ItemTable(void* image, uint64_t size);

  // Builds with the skill table of the data-table manager.
  bool Build(const char* file) override;
  // Rewrites the rows, builds the item skill records (their value134 from skill 64 of `skills`;
  // 0, logged once, when the table or the skill is missing) and sorts the items by id.
  bool Build(const char* file, const SkillTable* skills);

  uint32_t GetItemCount() const { return GetSlotRowCount(kSlotItems); }
  const ItemTableData& GetItem(uint32_t index) const { return SlotRow<ItemTableData>(kSlotItems, index); }
  const ItemTableData* FindItem(uint32_t id) const {
    return reinterpret_cast<const ItemTableData*>(FindRowSorted(GetSlot(kSlotItems), id));
  }
  const ItemKindParam2* FindKindParam(int32_t key) const {
    return reinterpret_cast<const ItemKindParam2*>(
        FindRowByLeadingKey(GetSlot(kSlotKindParams), sizeof(int32_t), static_cast<uint32_t>(key)));
  }
  // The skill record made for an item's help (kind 10) into `out`; false, with `out` untouched,
  // when the item is missing or its first effect id is 0.
  bool MakeSkillParam(uint32_t id, SkillParam& out) const;
  // The item's tab: 0 without the item, 1 when its category has no tab row.
  int32_t GetItemTab(uint32_t id) const;
  // The item's shop tab: 0 without the item, 1 when its sub-category has no row.
  int32_t GetShopTab(uint32_t id) const;

  const vrx::Array<ItemSkillParam>& GetItemSkills() const { return itemSkills_; }

 private:
  void BuildItemSkill(const ItemTableData& item, uint16_t value134);
  bool SortItems(const char* file);

  vrx::Array<ItemSkillParam> itemSkills_;
};

// Help-text building blocks, read by the item manager.
class ItemHelpTable : public SectionedTable {
 public:
  enum Slot : uint32_t {
    kConditionHelp,
    kSkillEffectTypeHelp,
    kSkillEffectHelp,
    kAttrTypeHelp,
    kSkillTypeHelp,
    kSkillRangeHelp,
    kItemKindHelp,
    kSkillItemStatus,
    kSkillConnectList,
    kSkillTextArray,
    kSkillRange,
    kSlotCount,
  };
  ItemHelpTable(void* image, uint64_t size);
};

struct FieldItemTableData {
  const char* name;
};

class FieldItemTable : public SectionedTable {
 public:
  FieldItemTable(void* image, uint64_t size);
  uint32_t GetCount() const { return GetSlotRowCount(0); }
  const FieldItemTableData& GetRow(uint32_t index) const { return SlotRow<FieldItemTableData>(0, index); }
};

}  // namespace tenvo::datatable

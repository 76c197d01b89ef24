// The item tables: every item with its tabs and the battle skills of usable items
// ("table/t_item.tbl", holder 7), the building blocks of help texts ("table/t_itemhelp.tbl",
// holder 50) and the items dropped on the field ("table/t_field_item.tbl", holder 51).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "datatable/manager/datatable_sectioned.h"
#include "datatable/chara/datatable_skill.h"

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
  int32_t autoEquipPriority;  // the automatic equipment choice takes the highest; below 0 never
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
  // Rewrites the rows, builds the item skill records (their stiffness time from skill 64 of `skills`;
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
  // The item whose use-skill has the id, or null.
  const ItemTableData* FindItemOfSkill(uint32_t skillId) const {
    for (const ItemSkillParam& row : itemSkills_) {
      if (row.skill.id == skillId) return FindItem(static_cast<uint32_t>(row.itemId));
    }
    return nullptr;
  }
  // The skill record built for the item (its icon the item's skill icon); null for none.
  const SkillParam* FindItemSkill(uint32_t id) const;

 private:
  void BuildItemSkill(const ItemTableData& item, int16_t stiffnessTime);
  bool SortItems(const char* file);

  vrx::Array<ItemSkillParam> itemSkills_;
};

// Rows of the help-text building blocks, in file layout after the build.
struct SkillEffectHelpData {
  uint16_t type;
  uint8_t padding2[6];
  const char* shortName;
  const uint32_t* valueKinds;
  uint32_t valueKindCount;
  int32_t partCount;  // 0 one part, -1 no text, n > 0 n + 1 parts
  const char* firstText;
  const char* secondText;
  const char* prefix;
  const char* noteText;
  uint32_t icon;
  uint32_t secondIcon;
  const char* connect4Text;
  const char* string80;
};
static_assert(sizeof(SkillEffectHelpData) == 88 && offsetof(SkillEffectHelpData, icon) == 64);

struct AttrTypeHelpData {
  uint16_t key;  // an element 1-7, or a value
  uint8_t padding2[6];
  const char* name;
};

struct SkillRangeHelpData {
  uint16_t id;
  uint8_t padding2[6];
  const char* firstText;
  uint32_t icon;
  uint32_t padding20;
  const char* secondText;
  const char* string32;
};

struct SkillRangeData {
  uint16_t id;
  uint16_t padding2;
  float small;
  float middle;
  float large;
};

struct ItemKindHelpData {
  uint16_t category;
  uint16_t subCategory;
  uint32_t icon;  // 0: any
  const char* name;
  uint32_t layout;  // 0-9
  uint32_t padding20;
  const char* string24;
};

struct SkillItemStatusData {
  uint16_t key;
  uint8_t padding2[6];
  const char* lineText;
  const char* statName;
  const char* valueFormat;
  uint64_t field32;
  const char* prefix;
};
static_assert(sizeof(SkillItemStatusData) == 48);

struct SkillConnectListData {
  uint16_t kind;
  uint8_t padding2[6];
  const uint16_t* types;
  uint32_t typeCount;
  uint32_t padding20;
};

struct SkillTextArrayData {
  uint16_t line;  // 0, 1, 2
  uint16_t displayKind;  // 0: any
  uint32_t padding4;
  const char* text;
  const char* prefix;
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

  // Each finder gives the first row that fits, or null.
  const SkillEffectHelpData* FindSkillEffectHelp(uint32_t type) const {
    return reinterpret_cast<const SkillEffectHelpData*>(
        FindRowByLeadingKey(GetSlot(kSkillEffectHelp), sizeof(uint16_t), type));
  }
  const AttrTypeHelpData* FindAttrTypeHelp(uint32_t key) const {
    return reinterpret_cast<const AttrTypeHelpData*>(
        FindRowByLeadingKey(GetSlot(kAttrTypeHelp), sizeof(uint16_t), key));
  }
  // The element icon at 16 of an AttrTypeHelpData row; 0 when the rows are too short to hold it.
  uint32_t GetAttrTypeIcon(const AttrTypeHelpData* row) const;
  const SkillRangeHelpData* FindSkillRangeHelp(uint32_t id) const {
    return reinterpret_cast<const SkillRangeHelpData*>(
        FindRowByLeadingKey(GetSlot(kSkillRangeHelp), sizeof(uint16_t), id));
  }
  const SkillRangeData* FindSkillRange(uint32_t id) const;
  const SkillItemStatusData* FindSkillItemStatus(uint32_t key) const {
    return reinterpret_cast<const SkillItemStatusData*>(
        FindRowByLeadingKey(GetSlot(kSkillItemStatus), sizeof(uint16_t), key));
  }
  // Equal category and sub-category, and an icon of 0 or equal to `icon`.
  const ItemKindHelpData* FindItemKindHelp(uint32_t category, uint32_t subCategory, uint32_t icon) const;
  // Both equal; else the last row of the line whose display kind is 0.
  const SkillTextArrayData* FindSkillTextArray(uint32_t line, uint32_t displayKind) const;
  // The row whose list holds the type.
  const SkillConnectListData* FindSkillConnectList(uint32_t type) const;
};

// An item lying on a map: the map, where it lies, its scenario flags (required, forbidden, and the
// one set once it is picked up; 0 none) and the two values its pickup script takes.
struct FieldItemTableData {
  const char* name;
  float position[3];
  uint16_t requiredFlag;
  uint16_t forbiddenFlag;
  uint16_t pickupFlag;
  uint16_t values[2];
};
static_assert(offsetof(FieldItemTableData, requiredFlag) == 20 && offsetof(FieldItemTableData, values) == 26);

class FieldItemTable : public SectionedTable {
 public:
  FieldItemTable(void* image, uint64_t size);
  uint32_t GetCount() const { return GetSlotRowCount(0); }
  const FieldItemTableData& GetRow(uint32_t index) const { return SlotRow<FieldItemTableData>(0, index); }
};

}  // namespace tenvo::datatable

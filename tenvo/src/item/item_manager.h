// The item manager: the rules of inventory counts, equipment, orbment quartz and slots over the
// records the save data keeps, and the help texts of items, skills and their effects composed
// from the help table and the text table. It keeps nothing between calls.
#pragma once

#include <cstdint>

#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"

namespace tenvo::datatable {
struct ItemTableData;
struct SkillParam;
}  // namespace tenvo::datatable
namespace tenvo::savedata {
class Manager;
}

namespace tenvo::item {

using HelpText = vrx::StaticString<2048>;

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr uint32_t kNoEquipSlot = 10;
  // RemoveEquip and RemoveOrbmentQuartz.
  static constexpr int32_t kRemoved = 0;
  static constexpr int32_t kInventoryFull = 1;
  static constexpr int32_t kNothingToRemove = 2;
  static constexpr int32_t kNoItemRow = 3;
  // CheckQuartz.
  static constexpr int32_t kQuartzAllowed = 0;
  static constexpr int32_t kQuartzGroupInOrbment = 1;
  static constexpr int32_t kQuartzGroupInLine = 2;
  static constexpr int32_t kQuartzRefused = 3;

  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Gives the save data the item and name-table facts its inventory and roster rules read.
  static void ConnectSaveData(savedata::Manager& save);

  // Inventory, equipment and quartz.
  uint32_t GetIconId(const datatable::ItemTableData* row) const;
  bool CanAddItem(const datatable::ItemTableData* row, uint32_t n) const;
  // Copies equipped (categories 11-17) or set (18) by the members of party list -1 (current) or
  // 0-3; 0 for any other index.
  uint32_t CountEquippedInParty(int32_t partyIndex, const datatable::ItemTableData* row) const;
  uint32_t CountEquippedInRoster(const datatable::ItemTableData* row) const;
  int32_t GetPartyMaxLevel() const;
  bool IsCookRecipe(int32_t id) const;
  bool GetCookItemFlag(int32_t id) const;
  uint32_t GetEquipSlot(int32_t id, const datatable::ItemTableData* row) const;
  bool CanEquip(int32_t chrId, uint32_t slot, int32_t itemId) const;
  bool CanEquipAttach(int32_t chrId, int32_t slot, int32_t itemId) const;
  // noInventory false takes the item from the inventory and gives the replaced one back; true
  // only rewrites the slot.
  bool SetEquip(int32_t chrId, uint32_t slot, uint32_t itemId, bool noInventory) const;
  int32_t RemoveEquip(int32_t chrId, uint32_t slot) const;
  void SetOrbmentSlotState(int32_t chrId, uint32_t slot, int32_t state) const;
  bool CanOpenOrbmentSlot(int32_t chrId, int32_t slot, bool checkCost) const;
  int32_t CheckQuartz(int32_t chrId, uint32_t slot, int32_t itemId) const;
  bool SetOrbmentQuartz(int32_t chrId, uint32_t slot, uint32_t itemId, bool noInventory) const;
  int32_t RemoveOrbmentQuartz(int32_t chrId, uint32_t slot) const;

  // Help texts. Modes of items: 0 full help, 1 cooking result, 4 without the item's own
  // description; of skills: 2 without and 3 with the description line. Other modes leave `out`
  // as it is (but for texts shown as written).
  HelpText& BuildItemHelpText(const datatable::ItemTableData* item, HelpText& out, int32_t mode) const;
  HelpText& BuildSkillHelpText(const datatable::SkillParam* skill, HelpText& out, uint32_t mode) const;
  // Appends the stat-bonus text of an item.
  void BuildEquipStatusText(const datatable::ItemTableData* item, HelpText& out) const;
  const char* GetRangeSizeText(uint32_t rangeHelpId, const datatable::SkillParam* skill) const;
  // Appends the effect text of a skill-shaped record in mode 0 (item help), 1 (cooking result) or
  // 3 (skill help); may set *companion.
  void BuildEffectText(const datatable::SkillParam* record, HelpText& out, uint32_t mode, bool* companion) const;
  // The number an effect entry shows, -1 for types without one.
  int32_t GetEffectValue(const datatable::SkillParam* record, int32_t n) const;
  int32_t GetEffectSubValue(const datatable::SkillParam* record, int32_t n) const;
};

inline constexpr char kMessageSetEquipNotSaved[] = "SetEquip:セーブ対象のキャラではありません(chrid = %d)";
inline constexpr char kMessageSetQuartzNotSaved[] = "SetOrbmentQuartz:セーブ対象のキャラではありません(chrid = %d)";

}  // namespace tenvo::item

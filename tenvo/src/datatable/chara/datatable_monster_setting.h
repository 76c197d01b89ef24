// The monster settings of the current map (holder 8): a main file named by the map and extra
// files merged into it. Readers walk the merged lists of row pointers, which point into the images
// of every merged table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "core/templates/vrx_array.h"

namespace tenvo::datatable {

// A row of "MonsterSettingParam" after the build: the monster a map row keeps in its monster
// area, where and when. The reserved bytes hold fields the battle side reads.
struct MonsterSettingParam {
  // Bits of `flags` (letters 'D', 'W', 'L'): the monster starts disabled; it stands at `position`;
  // `position` and `yaw` are relative to the area.
  static constexpr uint32_t kFlagDisabled = 0x1;
  static constexpr uint32_t kFlagFixedPosition = 0x2;
  static constexpr uint32_t kFlagRelativePosition = 0x4;
  // Bit of `flags` (letter 'E'): a turn battle the monster joins cannot be escaped.
  static constexpr uint32_t kFlagNoEscape = 0x10;
  // `kind` of the map's special monsters, which one area holds at a time.
  static constexpr uint8_t kKindSpecial = 1;
  static constexpr uint16_t kNoChara = 0xFFFF;
  // Bits of `settingFlags`: the monster stays away after a turn battle it did not join; it can
  // never be targeted.
  static constexpr uint32_t kSettingNoReturn = 0x1;
  static constexpr uint32_t kSettingNeverTargeted = 0x8;

  const char* statusName;  // the "t_status" row
  uint16_t chrId;          // kNoChara for none
  uint8_t reserved10[6];
  // Places in which the row applies; 0 in the list means every place, an empty list too.
  const int32_t* placeIds;
  uint32_t placeIdCount;
  uint32_t reserved28;
  uint32_t flags;  // kFlag*
  // Bits of the field monster's settings (kSetting*).
  uint32_t settingFlags;
  uint16_t eventId;     // the story event that owns the row; 0 none
  uint16_t defeatFlag;  // scenario flag set once the monster is beaten for good; 0 none
  // Start flags a turn battle the monster joins adds; 0 none.
  uint32_t battleStartFlags;
  // Scenario flags that must all be set, and those of which none may be.
  const uint16_t* requiredFlags;
  uint32_t requiredFlagCount;
  int32_t bgmSetId;  // the turn battle's music set; 0 none
  const uint16_t* forbiddenFlags;
  uint32_t forbiddenFlagCount;
  int32_t atBonusSetId;  // the turn battle's AT-bonus set; 0 none
  const char* areaName;  // the monster area's actor name
  uint8_t minCount;      // bounds of the number kept, in either order
  uint8_t maxCount;
  uint8_t kind;       // kKindSpecial
  uint8_t exclusion;  // not 0: never placed
  float position[3];
  float yaw;  // degrees
  float loadDistance;
  // Environments in which the field monster stays; empty, or holding 0, means every one. The
  // count sits at 148, beside the wave number.
  const int32_t* environmentIds;
  const char* initFunction;
  const char* runFunction;
  // The script function the field monster runs when it settles in Neutral; may be empty.
  const char* neutralFunction;
  // The wave of a turn battle the row's monster joins in (1 = the first after the opening one);
  // 0 for the map's own monsters.
  int32_t waveNumber;
  uint32_t environmentIdCount;
  uint32_t reserved152;
  // Bounds of the level a new field monster draws, in either order.
  int8_t levelMin;
  int8_t levelMax;
  // Not 0: the field monster settles instead of pursuing after a turn battle.
  uint16_t afterBattleMode;
  // Run by the chara when it is defeated (0), stunned (1) or hit by a field attack (2).
  const char* function;
  // The turn battle's setting script below "battle/"; may be empty.
  const char* battleSettingName;
};
static_assert(sizeof(MonsterSettingParam) == 176);

class MonsterSettingTable : public vrx::datatable::Table {
 public:
  // Least row sizes of the two sections, covering the fields the build rewrites.
  static constexpr uint32_t kParamRowSize = 176;
  static constexpr uint32_t kAreaRowSize = 16;

  using vrx::datatable::Table::Table;

  // Rewrites the rows of "MonsterSettingParam" and "BattleAreaSetting"; either may be absent.
  bool Build(const char* file) override;

  // Appends pointers to the other table's rows to this table's lists, after this table's own rows
  // the first time. The other table must stay loaded while the lists are read.
  void Merge(const MonsterSettingTable& other);

  const vrx::Array<const uint8_t*>& GetParams() const { return params_; }
  // The map's monster rows: the merged list when it is not empty, else this table's own section.
  // GetParam is null at or beyond GetParamCount.
  uint32_t GetParamCount() const;
  const MonsterSettingParam* GetParam(uint32_t index) const;
  // The row's place in the merged list (or this table's own section); -1 when it is in neither.
  // The save data stores it for the monsters on the map.
  int32_t GetRowIndex(const MonsterSettingParam* row) const;
  const vrx::Array<const uint8_t*>& GetAreas() const { return areas_; }

 private:
  // Appends the rows of one of `table`'s sections.
  static void Append(vrx::Array<const uint8_t*>& list, const MonsterSettingTable& table, uint32_t section);

  uint32_t slots_[2] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection};
  vrx::Array<const uint8_t*> areas_;
  vrx::Array<const uint8_t*> params_;
  // Set once this table's own rows are in the lists: a table without parameter rows would
  // otherwise add its areas again at every merge.
  bool ownRowsAdded_ = false;
};

}  // namespace tenvo::datatable

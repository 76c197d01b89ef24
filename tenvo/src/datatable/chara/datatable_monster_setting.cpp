/*
 * Rewrites the two sections of a monster-setting image through the layouts below, then serves
 * their rows as pointers into that image. Build fills slots_, which the getters and Merge work
 * from, so it has to run before either can find rows. Until a merge has put rows in params_,
 * lookups read this table's own parameter section; afterwards count, lookup and index all follow
 * the merged order.
 */
#include "datatable/chara/datatable_monster_setting.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::StringField;

constexpr uint32_t kParamSlot = 0;
constexpr uint32_t kAreaSlot = 1;

constexpr vrx::datatable::Letter kParamLetters[] = {{'D', 0x1}, {'W', 0x2}, {'L', 0x4}, {'A', 0x8}, {'E', 0x10}};
// An array entry gives the offset of the pointer, the offset of its count and the element size:
// 16, 24 and 4 describe placeIds and placeIdCount.
constexpr FieldLayout kMonsterParamFields[] = {
    vrx::datatable::ArrayField(16, 24, sizeof(int32_t)),  StringField(0),  vrx::datatable::FlagField(32, kParamLetters, 5),
    vrx::datatable::ArrayField(48, 56, sizeof(uint16_t)), vrx::datatable::ArrayField(64, 72, sizeof(uint16_t)),
    StringField(80), StringField(120), StringField(128), StringField(136), StringField(160), StringField(168),
    vrx::datatable::ArrayField(112, 148, sizeof(int32_t))};
// The layouts address fields by bare number. These checks tie such numbers to the struct, so
// moving a checked field stops the compile instead of letting the build rewrite the wrong bytes.
static_assert(offsetof(MonsterSettingParam, placeIds) == 16 && offsetof(MonsterSettingParam, flags) == 32 &&
              offsetof(MonsterSettingParam, eventId) == 40 && offsetof(MonsterSettingParam, requiredFlags) == 48 &&
              offsetof(MonsterSettingParam, forbiddenFlags) == 64 && offsetof(MonsterSettingParam, areaName) == 80 &&
              offsetof(MonsterSettingParam, position) == 92 && offsetof(MonsterSettingParam, initFunction) == 120 &&
              offsetof(MonsterSettingParam, function) == 160 && offsetof(MonsterSettingParam, settingFlags) == 36 &&
              offsetof(MonsterSettingParam, environmentIds) == 112 &&
              offsetof(MonsterSettingParam, environmentIdCount) == 148 && offsetof(MonsterSettingParam, levelMin) == 156 &&
              offsetof(MonsterSettingParam, waveNumber) == 144 &&
              offsetof(MonsterSettingParam, battleStartFlags) == 44 && offsetof(MonsterSettingParam, bgmSetId) == 60 &&
              offsetof(MonsterSettingParam, atBonusSetId) == 76 &&
              offsetof(MonsterSettingParam, battleSettingName) == 168);
constexpr FieldLayout kBattleAreaFields[] = {StringField(0), StringField(8)};
// The order must match kParamSlot and kAreaSlot, which index slots_ by position.
constexpr vrx::datatable::SectionLayout kMonsterSettingSections[] = {
    {"MonsterSettingParam", MonsterSettingTable::kParamRowSize, kMonsterParamFields,
     sizeof kMonsterParamFields / sizeof kMonsterParamFields[0]},
    {"BattleAreaSetting", MonsterSettingTable::kAreaRowSize, kBattleAreaFields, 2},
};

}  // namespace

bool MonsterSettingTable::Build(const char* file) { return BuildSections(file, kMonsterSettingSections, 2, slots_); }

uint32_t MonsterSettingTable::GetParamCount() const {
  return !params_.IsEmpty() ? params_.GetCount() : GetRowCount(slots_[kParamSlot]);
}

const MonsterSettingParam* MonsterSettingTable::GetParam(uint32_t index) const {
  if (index >= GetParamCount()) return nullptr;
  const uint8_t* row = !params_.IsEmpty() ? params_[index] : GetRow(slots_[kParamSlot], index);
  return reinterpret_cast<const MonsterSettingParam*>(row);
}

int32_t MonsterSettingTable::GetRowIndex(const MonsterSettingParam* row) const {
  if (row == nullptr) return -1;
  // Compares addresses, not contents, so a copy of a row gives -1. Merge puts this table's own
  // rows first, so their indices stay the same when other tables are appended.
  for (uint32_t i = 0; i < GetParamCount(); ++i) {
    if (GetParam(i) == row) return static_cast<int32_t>(i);
  }
  return -1;
}

void MonsterSettingTable::Append(vrx::Array<const uint8_t*>& list, const MonsterSettingTable& table, uint32_t section) {
  const uint32_t count = table.GetRowCount(section);
  list.Reserve(list.GetCount() + count);
  for (uint32_t i = 0; i < count; ++i) list.Add(table.GetRow(section, i));
}

void MonsterSettingTable::Merge(const MonsterSettingTable& other) {
  if (!ownRowsAdded_) {
    Append(params_, *this, slots_[kParamSlot]);
    Append(areas_, *this, slots_[kAreaSlot]);
    ownRowsAdded_ = true;
  }
  // Reads the other table's own sections, not its merged lists, so rows it gathered from a third
  // table are not carried over. Merging the same table twice lists its rows twice.
  Append(params_, other, other.slots_[kParamSlot]);
  Append(areas_, other, other.slots_[kAreaSlot]);
}

}  // namespace tenvo::datatable

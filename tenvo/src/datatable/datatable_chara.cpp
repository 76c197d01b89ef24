/*
 * Gives each table constructor the section layouts it hands to SectionedTable, and implements the
 * searches for popup faces and costumes. The searches scan rows in table order, so that order
 * settles which of several matching rows wins. Two of the costume searches also depend on scenario
 * flags, and GetCurrentCostume on the character's save record as well, so their results can change
 * between calls while the table stays the same.
 */
#include "datatable/datatable_chara.h"

#include <cstddef>
#include <cstring>

#include "savedata/savedata_manager.h"
#include "scenario_flags.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::StringField;

static_assert(offsetof(CostumeParam, flags) == 8 && offsetof(CostumeParam, attachPart) == 32);
static_assert(offsetof(ChrDataParam, drawOrder) == 40 && offsetof(ChrDataParam, joinFlag) == 42 &&
              offsetof(ChrDataParam, partyOrder) == 44 && offsetof(ChrDataParam, string48) == 48);

constexpr FieldLayout kString48[] = {StringField(48)};

// The entries follow the table's slot order. The array is sized by kSlotCount, so an extra entry
// stops the compile, but a missing one would leave a zeroed layout at the end.
constexpr vrx::datatable::SectionLayout kFaceSections[FaceAnimeTable::kSlotCount] = {
    Section("FaceAnimeData", 24, kStringsAt8And16),
    Section("EyePresetData", 0),
    Section("EyeScaleData", 0),
    Section("EyeAttachData", 32, kStringsAt8And24),
    Section("EyeModifyAttachData", 32, kStringsAt8And24),
    Section("MouthPatternMap", 0),
};
constexpr vrx::datatable::SectionLayout kChrDataSections[ChrDataTable::kSlotCount] = {
    Section("ChrDataParam", sizeof(ChrDataParam), kString48),
    Section("TalkChrData", 0),
    Section("PortraitDataParam", 24, kStringsAt8And16),
};
constexpr vrx::datatable::SectionLayout kPopupFaceSection = Section("PopupFaceParam", 24, kStringsAt8And16);
constexpr vrx::datatable::SectionLayout kAniParamSection = Section(nullptr, sizeof(AniParamTableData), kStringAt0);

constexpr vrx::datatable::Letter kCostumeLetters[] = {
    {'M', kCostumeNoPartConflict}, {'B', kCostumeB}, {'F', kCostumeForced}};
constexpr FieldLayout kCostumeFields[] = {vrx::datatable::FlagField(8, kCostumeLetters, 3), StringField(16),
                                          StringField(32), StringField(40), StringField(48)};
constexpr vrx::datatable::SectionLayout kCostumeSections[] = {
    Section("CostumeParam", sizeof(CostumeParam), kCostumeFields),
    Section("CostumeAttachOffset", 16, kStringAt8),
};

bool IsFlagSet(uint32_t flag) {
  return scenario::GetFlag(flag);
}

}  // namespace

// The layouts passed here and below have static storage, so they outlive every table built from
// them.
FaceAnimeTable::FaceAnimeTable(void* image, uint64_t size) : SectionedTable(image, size, kFaceSections, kSlotCount) {}
ChrDataTable::ChrDataTable(void* image, uint64_t size) : SectionedTable(image, size, kChrDataSections, kSlotCount) {}
PopupFaceTable::PopupFaceTable(void* image, uint64_t size) : SectionedTable(image, size, &kPopupFaceSection, 1) {}

const PopupFaceParam* PopupFaceTable::FindParam(uint16_t id) const {
  const PopupFaceParam* fallback = nullptr;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const PopupFaceParam& row = GetRow(i);
    if (row.id == id) return &row;
    // Only remembered, because an exact match may still follow. If the default id appears more
    // than once, its last row is the fallback; with neither an exact nor a default row the result
    // is null.
    if (row.id == PopupFaceParam::kDefaultId) fallback = &row;
  }
  return fallback;
}
AniParamTable::AniParamTable(void* image, uint64_t size) : SectionedTable(image, size, &kAniParamSection, 1) {}
// The 2 is the length of kCostumeSections and has to change along with it.
CostumeTable::CostumeTable(void* image, uint64_t size) : SectionedTable(image, size, kCostumeSections, 2) {}

const CostumeParam* CostumeTable::GetCurrentCostume(uint16_t chrId) const {
  uint32_t rosterChoice = 0;
  // With this flag set, or without a save manager or a record, the choice stays 0, which turns off
  // the roster test in the second loop.
  if (!IsFlagSet(kIgnoreRosterChoiceFlag)) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    const battle::Status* record = save != nullptr ? save->FindCharaRecord(chrId) : nullptr;
    if (record != nullptr) rosterChoice = record->GetSelectedCostume();
  }
  // Forced outfits get a full pass of their own, so one whose flag is set beats the roster choice
  // wherever it stands in the table. The first such row wins.
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const CostumeParam& row = Row(i);
    if (row.chrId != chrId || row.kind != CostumeParam::kKindOutfit) continue;
    if ((row.flags & kCostumeForced) != 0 && IsFlagSet(row.scenarioFlag)) return &row;
  }
  const CostumeParam* last = nullptr;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const CostumeParam& row = Row(i);
    if (row.chrId != chrId || row.kind != CostumeParam::kKindOutfit) continue;
    // The last row with a set flag is the default, while the roster choice returns at once and
    // needs no flag of its own. Take outfits with items 1, 2 and 3, where only the first two flags
    // are set: choice 0 gives item 2, choice 3 gives item 3. With no set flag and no matching
    // choice the result is null.
    if (IsFlagSet(row.scenarioFlag)) last = &row;
    if (rosterChoice != 0 && row.itemId == rosterChoice) return &row;
  }
  return last;
}

const CostumeParam* CostumeTable::FindAttachItem(uint16_t chrId, uint16_t itemId) const {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const CostumeParam& row = Row(i);
    // Rows for any character and rows for this one rank equally, so the first in table order is
    // returned.
    if (row.kind == CostumeParam::kKindAttachItem && row.itemId == itemId &&
        (row.chrId == CostumeParam::kAnyChara || row.chrId == chrId)) {
      return &row;
    }
  }
  return nullptr;
}

const char* CostumeTable::FindModelName(uint16_t chrId, const char* name) const {
  const char* result = nullptr;
  const bool named = name != nullptr && name[0] != '\0';
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const CostumeParam& row = Row(i);
    if (row.chrId != chrId) continue;
    // A set flag ends the search whatever the row's kind and the name asked for, and overrides a
    // name match found earlier.
    if (IsFlagSet(row.scenarioFlag)) return row.model;
    // A name match doesn't return, because a later row may have its flag set; among several
    // matches the last one stands. Rows with a null or empty model are passed over, so they can't
    // replace a usable earlier match.
    if (row.kind == CostumeParam::kKindOutfit && named && row.name != nullptr && std::strcmp(row.name, name) == 0 &&
        row.model != nullptr && row.model[0] != '\0') {
      result = row.model;
    }
  }
  return result;
}

}  // namespace tenvo::datatable

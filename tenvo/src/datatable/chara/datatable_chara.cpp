/*
 * Describes each character table to its SectionedTable base as named sections with row sizes and
 * fields given by byte offset, then answers lookups with linear scans over those rows. Nothing is
 * cached here: a lookup returns a pointer to the row itself, and the costume rules ask for
 * scenario flags on each call, so the same arguments can give another outfit once a flag changes.
 * Lookups differ in whether the first or the last match wins, which makes row order in the files
 * part of the rules.
 */
#include "datatable/chara/datatable_chara.h"

#include <cstddef>
#include <cstring>

#include "scenario/scenario_flags.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::StringField;

// The field layouts below name bare byte offsets, so these checks stop the build when a struct
// member moves away from the offset its layout uses.
static_assert(offsetof(CostumeParam, flags) == 8 && offsetof(CostumeParam, attachPart) == 32);
static_assert(offsetof(ChrDataParam, drawOrder) == 40 && offsetof(ChrDataParam, joinFlag) == 42 &&
              offsetof(ChrDataParam, partyOrder) == 44 && offsetof(ChrDataParam, string48) == 48);

constexpr FieldLayout kString48[] = {StringField(48)};

static_assert(offsetof(EyeAttachData, detachIds) == 8 && offsetof(EyeAttachData, detachCount) == 16 &&
              offsetof(EyeAttachData, function) == 24);
// The id list is a pointer at 8 with its element count at 16, two bytes per id; both eye-attach
// sections share this layout.
constexpr FieldLayout kEyeAttachFields[] = {vrx::datatable::ArrayField(8, 16, sizeof(int16_t)), StringField(24)};
// The order must follow FaceAnimeTable::Slot, because the lookups pick a section by that number.
constexpr vrx::datatable::SectionLayout kFaceSections[FaceAnimeTable::kSlotCount] = {
    Section("FaceAnimeData", sizeof(FaceAnimeData), kStringsAt8And16),
    RowsOf<EyePresetData>("EyePresetData"),
    RowsOf<EyeScaleData>("EyeScaleData"),
    Section("EyeAttachData", sizeof(EyeAttachData), kEyeAttachFields),
    Section("EyeModifyAttachData", sizeof(EyeAttachData), kEyeAttachFields),
    RowsOf<uint16_t>("MouthPatternMap"),
};

// The chara's first row, else the last row of any chara, among the rows `matches` takes.
template <typename Row, typename Matches>
const Row* FindCharaRow(const FaceAnimeTable& table, uint32_t slot, uint16_t chrId, Matches matches) {
  // Only an own row ends the scan; a wildcard row is remembered and replaced by later ones. With
  // matching rows any, any, chara 5, chara 5 gets the third and chara 7 the second. Asking for
  // kFaceAnyChara itself gives the first wildcard row, since the own-row test comes first.
  const Row* fallback = nullptr;
  for (uint32_t i = 0; i < table.GetSlotRowCount(slot); ++i) {
    const Row& row = table.SlotRow<Row>(slot, i);
    if (!matches(row)) continue;
    if (row.chrId == chrId) return &row;
    if (row.chrId == kFaceAnyChara) fallback = &row;
  }
  return fallback;
}

template <typename Row>
uint32_t CountAnyChara(const FaceAnimeTable& table, uint32_t slot) {
  // Counts rows, not distinct presets, so two wildcard rows for one preset count as two.
  uint32_t count = 0;
  for (uint32_t i = 0; i < table.GetSlotRowCount(slot); ++i) {
    if (table.SlotRow<Row>(slot, i).chrId == kFaceAnyChara) ++count;
  }
  return count;
}
// The talk and portrait sizes given here (0 and 24) are below their structs' 8 and 32 bytes.
// Callers must therefore bound row indexes by GetTalkCharaCount and GetPortraitCount, which return
// 0 for rows too short to read as the struct.
constexpr vrx::datatable::SectionLayout kChrDataSections[ChrDataTable::kSlotCount] = {
    Section("ChrDataParam", sizeof(ChrDataParam), kString48),
    Section("TalkChrData", 0),
    Section("PortraitDataParam", 24, kStringsAt8And16),
};
static_assert(offsetof(PopupFaceParam, heightOffsetA) == 24 && offsetof(PopupFaceParam, popupCameraDistance) == 40 &&
              offsetof(PopupFaceParam, yaw3) == 48 && offsetof(PopupFaceParam, subtitleCameraDistance) == 60 &&
              offsetof(PopupFaceParam, alternativeYawB) == 68);
constexpr vrx::datatable::SectionLayout kPopupFaceSection =
    Section("PopupFaceParam", sizeof(PopupFaceParam), kStringsAt8And16);
// The six floats end at 36; the pointer's alignment rounds the row up to 40.
static_assert(sizeof(AniParamTableData) == 40 && offsetof(AniParamTableData, key) == 8 &&
              offsetof(AniParamTableData, values) == 12);
constexpr vrx::datatable::SectionLayout kAniParamSection = Section(nullptr, sizeof(AniParamTableData), kStringAt0);

constexpr vrx::datatable::Letter kCostumeLetters[] = {
    {'M', kCostumeNoPartConflict}, {'B', kCostumeB}, {'F', kCostumeForced}};
// The count 3 must be kept equal to the number of entries in kCostumeLetters. The word at 24 is
// not a string and so has no entry.
constexpr FieldLayout kCostumeFields[] = {vrx::datatable::FlagField(8, kCostumeLetters, 3), StringField(16),
                                          StringField(32), StringField(40), StringField(48)};
// Slot 0 is what GetCount and Row read, slot 1 what FindAttachOffset reads. The 16 covers just the
// id and the name pointer; the offsets behind them need 52 bytes, checked at lookup.
constexpr vrx::datatable::SectionLayout kCostumeSections[] = {
    Section("CostumeParam", sizeof(CostumeParam), kCostumeFields),
    Section("CostumeAttachOffset", 16, kStringAt8),
};

bool IsFlagSet(uint32_t flag) {
  return scenario::GetFlag(flag);
}

}  // namespace

FaceAnimeTable::FaceAnimeTable(void* image, uint64_t size) : SectionedTable(image, size, kFaceSections, kSlotCount) {}

const FaceAnimeData* FaceAnimeTable::FindFaceAnime(uint16_t chrId, const char* key) const {
  if (key == nullptr) return nullptr;
  return FindCharaRow<FaceAnimeData>(*this, kFaceAnime, chrId, [key](const FaceAnimeData& row) {
    // Rows without a key are skipped before strcmp, which must not be given null.
    return row.key != nullptr && std::strcmp(row.key, key) == 0;
  });
}

const EyePresetData* FaceAnimeTable::FindEyePreset(uint16_t chrId, uint8_t preset) const {
  return FindCharaRow<EyePresetData>(*this, kEyePreset, chrId,
                                     [preset](const EyePresetData& row) { return row.preset == preset; });
}

const EyeScaleData* FaceAnimeTable::FindEyeScale(uint16_t chrId, uint8_t preset) const {
  return FindCharaRow<EyeScaleData>(*this, kEyeScale, chrId,
                                    [preset](const EyeScaleData& row) { return row.preset == preset; });
}

const EyeAttachData* FaceAnimeTable::FindEyeAttach(int8_t pose, uint8_t side) const {
  const EyeAttachData* fallback = nullptr;
  for (uint32_t i = 0; i < GetSlotRowCount(kEyeAttach); ++i) {
    const EyeAttachData& row = SlotRow<EyeAttachData>(kEyeAttach, i);
    if (row.side != side) continue;
    if (row.pose == pose) return &row;
    // The side has already matched here, so the wildcard covers poses but never the other side.
    if (row.pose == EyeAttachData::kAnyPose) fallback = &row;
  }
  return fallback;
}

const EyeAttachData* FaceAnimeTable::FindEyeModifyAttach(uint8_t pose, uint8_t side) const {
  for (uint32_t i = 0; i < GetSlotRowCount(kEyeModifyAttach); ++i) {
    const EyeAttachData& row = SlotRow<EyeAttachData>(kEyeModifyAttach, i);
    // The cast matters: a stored pose byte of 200 reads as -56 in the signed field and would not
    // equal 200 after promotion to int. Here 255 is an ordinary pose, not the wildcard -1.
    if (static_cast<uint8_t>(row.pose) == pose && row.side == side) return &row;
  }
  return nullptr;
}

uint32_t FaceAnimeTable::CountAnyCharaEyeScales() const { return CountAnyChara<EyeScaleData>(*this, kEyeScale); }
uint32_t FaceAnimeTable::CountAnyCharaEyePresets() const { return CountAnyChara<EyePresetData>(*this, kEyePreset); }
ChrDataTable::ChrDataTable(void* image, uint64_t size) : SectionedTable(image, size, kChrDataSections, kSlotCount) {}
PopupFaceTable::PopupFaceTable(void* image, uint64_t size) : SectionedTable(image, size, &kPopupFaceSection, 1) {}

const PopupFaceParam* PopupFaceTable::FindParam(uint16_t id) const {
  const PopupFaceParam* fallback = nullptr;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const PopupFaceParam& row = GetRow(i);
    if (row.id == id) return &row;
    // An unknown id ends up with the last default row, while asking for kDefaultId itself returns
    // the first one.
    if (row.id == PopupFaceParam::kDefaultId) fallback = &row;
  }
  return fallback;
}
AniParamTable::AniParamTable(void* image, uint64_t size) : SectionedTable(image, size, &kAniParamSection, 1) {}

const AniParamTableData* AniParamTable::Find(const char* assetName, uint32_t key) const {
  if (assetName == nullptr) return nullptr;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const AniParamTableData& row = GetRow(i);
    if (row.key == key && row.name != nullptr && std::strcmp(row.name, assetName) == 0) return &row;
  }
  return nullptr;
}
CostumeTable::CostumeTable(void* image, uint64_t size) : SectionedTable(image, size, kCostumeSections, 2) {}

const CostumeParam* CostumeTable::GetCurrentCostume(uint16_t chrId, uint32_t rosterChoice) const {
  if (IsFlagSet(kIgnoreRosterChoiceFlag)) rosterChoice = 0;
  // Forced outfits need a full pass of their own: a forced row at the end of the table must still
  // beat a roster match near its start.
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const CostumeParam& row = Row(i);
    if (row.chrId != chrId || row.kind != CostumeParam::kKindOutfit) continue;
    if ((row.flags & kCostumeForced) != 0 && IsFlagSet(row.scenarioFlag)) return &row;
  }
  const CostumeParam* last = nullptr;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const CostumeParam& row = Row(i);
    if (row.chrId != chrId || row.kind != CostumeParam::kKindOutfit) continue;
    if (IsFlagSet(row.scenarioFlag)) last = &row;
    // A roster match counts even when its own flag is clear. With outfits A (flag set), B (item
    // 500, flag clear) and C (flag set), choice 500 gives B and choice 0 gives C. The test against
    // 0 keeps rows with item id 0 from matching "no choice".
    if (rosterChoice != 0 && row.itemId == rosterChoice) return &row;
  }
  return last;
}

bool CostumeTable::FindAttachOffset(uint16_t chrId, const char* model, CostumeAttachOffset* out) const {
  constexpr uint32_t kSlot = 1;
  // The last field read is the scale, 12 bytes from 40, which ends exactly at 52. When the result
  // is false, `out` is left untouched.
  if (model == nullptr || out == nullptr || GetRowSize(GetSlot(kSlot)) < kCostumeAttachOffsetSize) return false;
  for (uint32_t i = 0; i < GetSlotRowCount(kSlot); ++i) {
    const auto* row = reinterpret_cast<const uint8_t*>(&SlotRow<uint8_t>(kSlot, i));
    uint16_t id = 0;
    const char* name = nullptr;
    std::memcpy(&id, row, sizeof(id));
    std::memcpy(&name, row + 8, sizeof(name));
    if (id != chrId || name == nullptr || std::strcmp(name, model) != 0) continue;
    // Hands out the table's own string pointer, not the caller's `model`, so it must not outlive
    // the table's data.
    out->model = name;
    std::memcpy(out->translation, row + 16, sizeof(out->translation));
    std::memcpy(out->rotation, row + 28, sizeof(out->rotation));
    std::memcpy(out->scale, row + 40, sizeof(out->scale));
    return true;
  }
  return false;
}

const CostumeParam* CostumeTable::FindItemRow(uint8_t kind, uint16_t chrId, uint16_t itemId) const {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const CostumeParam& row = Row(i);
    // A wildcard row ranks equal to the chara's own, unlike in the face tables: whichever comes
    // first in the table wins.
    if (row.kind == kind && row.itemId == itemId && (row.chrId == CostumeParam::kAnyChara || row.chrId == chrId)) {
      return &row;
    }
  }
  return nullptr;
}

const CostumeParam* CostumeTable::FindAttachItem(uint16_t chrId, uint16_t itemId) const {
  return FindItemRow(CostumeParam::kKindAttachItem, chrId, itemId);
}

const CostumeParam* CostumeTable::FindModelPartItem(uint16_t chrId, uint16_t itemId) const {
  return FindItemRow(CostumeParam::kKindModelPart, chrId, itemId);
}

const char* CostumeTable::FindModelName(uint16_t chrId, const char* name) const {
  const char* result = nullptr;
  // A null or empty name matches no row, leaving the flag test as the sole way to a model.
  const bool named = name != nullptr && name[0] != '\0';
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const CostumeParam& row = Row(i);
    if (row.chrId != chrId) continue;
    // Tested before the kind, so a row of any kind with its flag set ends the scan, even after a
    // name match was found. Among name matches the last one is kept.
    if (IsFlagSet(row.scenarioFlag)) return row.model;
    if (row.kind == CostumeParam::kKindOutfit && named && row.name != nullptr && std::strcmp(row.name, name) == 0 &&
        row.model != nullptr && row.model[0] != '\0') {
      result = row.model;
    }
  }
  return result;
}

}  // namespace tenvo::datatable

/*
 * Prepares the sound, voice, music and effect tables and picks their rows at run time. Most tables
 * only hand a layout to the shared build. SETable::Build also sorts its rows by id, and
 * BtlVoiceTable::Build checks and rewrites its rows itself, replacing a bad row with a marked
 * blank instead of failing the table. Music lookups test scenario conditions on each call and can
 * fall back from a place to its map's main place through the place table.
 */
#include "datatable/world/datatable_sound.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_place.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::ArrayField;
using vrx::datatable::FieldLayout;
using vrx::datatable::FlagField;
using vrx::datatable::Letter;
using vrx::datatable::SectionLayout;
using vrx::datatable::StringField;

constexpr FieldLayout kSEFields[] = {StringField(8)};
constexpr SectionLayout kSESection = {nullptr, sizeof(SETableData), kSEFields, std::size(kSEFields)};
constexpr FieldLayout kVoiceFields[] = {StringField(8), StringField(32)};
constexpr SectionLayout kVoiceSection = {nullptr, sizeof(VoiceTableData), kVoiceFields, std::size(kVoiceFields)};

constexpr FieldLayout kBGMFields[] = {StringField(8)};
constexpr SectionLayout kBGMSection = {nullptr, sizeof(BGMTableData), kBGMFields, std::size(kBGMFields)};

constexpr FieldLayout kBGMSetFields[] = {ArrayField(8, 16, sizeof(uint16_t)), ArrayField(24, 32, sizeof(uint16_t))};
// Both record types keep their two u16 lists at 8 and 24, with the counts at 16 and 32, so one
// field layout serves both. The order must follow the slots that index slots_.
constexpr SectionLayout kBGMSetSections[BGMSetTable::kSlotCount] = {
    {"MapBGM", sizeof(MapBGM), kBGMSetFields, std::size(kBGMSetFields)},
    {"BattleBGM", sizeof(BattleBGM), kBGMSetFields, std::size(kBGMSetFields)}};

constexpr Letter kActiveVoiceLetters[] = {
    {'W', kActiveVoiceLetterW}, {'F', kActiveVoiceLetterF}, {'D', kActiveVoiceLetterD}, {'C', kActiveVoiceLetterC},
    {'P', kActiveVoiceLetterP}, {'M', kActiveVoiceLetterM}, {'E', kActiveVoiceLetterE}, {'S', kActiveVoiceLetterS},
    {'L', kActiveVoiceLetterL}, {'R', kActiveVoiceLetterR}, {'N', kActiveVoiceLetterN}, {'T', kActiveVoiceLetterT},
    {'Q', kActiveVoiceLetterQ}};
constexpr FieldLayout kActiveVoiceFields[] = {
    StringField(8),  StringField(24), FlagField(40, kActiveVoiceLetters, std::size(kActiveVoiceLetters)),
    StringField(48), StringField(64), StringField(80),
    StringField(96), StringField(112)};
// The text at 40 is turned into letter bits; the other fields listed are plain strings.
constexpr SectionLayout kActiveVoiceSection = {"ActiveVoiceTableData", sizeof(ActiveVoiceTableData),
                                               kActiveVoiceFields, std::size(kActiveVoiceFields)};

// The battle voice rows rewrite their places themselves, row by row (BtlVoiceTable::Build).
constexpr SectionLayout kBtlVoiceSection = {nullptr, sizeof(BtlVoiceTableData), nullptr, 0,
                                            alignof(BtlVoiceTableData)};
constexpr SectionLayout kBtlResultSection = {nullptr, 0, nullptr, 0};

constexpr Letter kEffectLetters[] = {{'E', kEffectLetterE}};
constexpr FieldLayout kEffectFields[] = {StringField(8), FlagField(16, kEffectLetters, std::size(kEffectLetters))};
constexpr SectionLayout kEffectSection = {"EffectTableData", sizeof(EffectTableData), kEffectFields,
                                          std::size(kEffectFields)};

bool SameText(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }
bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Works for any row type that names its flag lists listA, countA, listB and countB; a row with two
// empty lists always holds.
template <typename Row>
bool Holds(const Row& row) {
  return ScenarioConditionHolds(row.listA, row.countA, row.listB, row.countB);
}

}  // namespace

SETable::SETable(void* image, uint64_t size) : SingleSectionTable(image, size, kSESection) {}
// Going through SETable with the voice layout makes SETable::Build measure the rows against the
// voice record and sort them by their leading id.
VoiceTable::VoiceTable(void* image, uint64_t size) : SETable(image, size, kVoiceSection) {}

// Leaves the rows in ascending order of their leading u32, compared as unsigned. The directory is
// checked first because the row count and size read next come from it.
bool SETable::Build(const char* file) {
  if (!CheckDirectory(file)) return false;
  // Rows shorter than the record would be sorted past their section.
  if (GetSectionCount() > 0 && GetRowCount(0) > 0 && GetRowSize(0) < layout_->rowSize) {
    VRX_LOG(3, "datatable: %s: section (entry 0): its rows are shorter than the %u-byte record; the section is "
            "taken as empty", file, layout_->rowSize);
    // Short rows do not fail the load: the build returns true before BuildSections has rewritten
    // anything or assigned slot_.
    return true;
  }
  if (!BuildSections(file, layout_, 1, &slot_)) return false;
  const uint32_t count = GetRowCount(slot_);
  if (count < 2) return true;
  // Sorted whole rows of the file's row size, so that GetRow still finds each row.
  const uint64_t rowSize = GetRowSize(slot_);
  // Row numbers are sorted instead of rows, because the row size is known only at run time. Both
  // buffers are needed at once, since rows are written back over their own source.
  uint32_t* order = static_cast<uint32_t*>(vrx::AllocateMemory(uint64_t{count} * sizeof(uint32_t)));
  uint8_t* copy = static_cast<uint8_t*>(vrx::AllocateMemory(rowSize * count));
  if (order == nullptr || copy == nullptr) {
    vrx::FreeMemory(order);
    vrx::FreeMemory(copy);
    VRX_LOG(3, "datatable: %s: no memory to sort the rows", file);
    return false;
  }
  uint8_t* rows = MutableRow(slot_, 0);
  std::memcpy(copy, rows, rowSize * count);
  for (uint32_t i = 0; i < count; ++i) order[i] = i;
  // Reads the id from the copy, through memcpy because the byte buffer has no typed rows. The copy
  // stays unchanged while the sort runs.
  auto key = [&](uint32_t i) {
    uint32_t id;
    std::memcpy(&id, copy + i * rowSize, sizeof id);
    return id;
  };
  // std::sort is not stable, so rows sharing an id may end in any order among themselves.
  std::sort(order, order + count, [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  // With ids 30, 10, 20 the order is 1, 2, 0, so row 0 receives the old row 1. The strings'
  // pointers move along with their rows and stay valid, as they do not depend on the row's
  // position.
  for (uint32_t i = 0; i < count; ++i) std::memcpy(rows + i * rowSize, copy + order[i] * rowSize, rowSize);
  vrx::FreeMemory(order);
  vrx::FreeMemory(copy);
  return true;
}

BGMTable::BGMTable(void* image, uint64_t size) : SingleSectionTable(image, size, kBGMSection) {}

bool BGMSetTable::Build(const char* file) { return BuildSections(file, kBGMSetSections, kSlotCount, slots_); }

// Without a manager there is no place table, and only rows for `place` itself can match.
const MapBGM* BGMSetTable::FindMapBGM(int32_t place) const {
  const Manager* tables = Manager::GetInstance();
  return FindMapBGM(place, tables != nullptr ? tables->GetPlaceTable() : nullptr);
}

const MapBGM* BGMSetTable::FindMapBGM(int32_t place, const PlaceTable* places) const {
  // Each round first tries the rows of the current place, then swaps `place` for its map's main
  // place. For a sub-area 7 whose main place is 3, rows of 7 are tried before rows of 3. The
  // fallback limit guarantees an end even if the place rows lead round in a circle.
  for (uint32_t fallback = 0;; ++fallback) {
    for (uint32_t i = 0; i < GetMapCount(); ++i) {
      const MapBGM& row = GetMap(i);
      if (row.placeId == place && Holds(row)) return &row;
    }
    if (places == nullptr || fallback == kMaxMapFallbacks) return nullptr;
    // Only the map name is taken from this row, so it does not matter whether its condition holds.
    const PlaceTableData* own = places->FindFirst(static_cast<uint32_t>(place));
    if (own == nullptr || own->map == nullptr) return nullptr;
    const PlaceTableData* mainPlace = nullptr;
    for (uint32_t i = 0; i < places->GetCount() && mainPlace == nullptr; ++i) {
      const PlaceTableData& row = places->GetData(i);
      // The first row that fits wins, conditional or not, as long as its condition holds now;
      // unconditional rows always pass.
      if (IsEmpty(row.subArea) && SameText(row.map, own->map) && PlaceTable::ConditionHolds(row)) mainPlace = &row;
    }
    // Being its own main place already, the place has nothing further to fall back to.
    if (mainPlace == nullptr || static_cast<int32_t>(mainPlace->id) == place) return nullptr;
    place = static_cast<int32_t>(mainPlace->id);
  }
}

const BattleBGM* BGMSetTable::FindBattleBGM(int32_t id) const {
  for (uint32_t i = 0; i < GetBattleCount(); ++i) {
    const BattleBGM& row = GetBattle(i);
    if (row.id == id && Holds(row)) return &row;
  }
  return nullptr;
}

ActiveVoiceTable::ActiveVoiceTable(void* image, uint64_t size) : SingleSectionTable(image, size, kActiveVoiceSection) {}

// Returns the `n`-th row of a key, counted from 0. Rows of one key must stand together: with keys
// 5, 5, 8, asking for key 5 and n 1 gives the second row, while n 2 stops at the 8 and gives null.
// A negative n matches nothing.
const ActiveVoiceTableData* ActiveVoiceTable::FindRow(int32_t key, int32_t n) const {
  int32_t seen = 0;
  for (uint32_t i = 0; i < GetCount(); ++i) {
    const ActiveVoiceTableData& row = GetData(i);
    if (row.key != key) {
      if (seen > 0) return nullptr;
      continue;
    }
    if (seen == n) return &row;
    ++seen;
  }
  return nullptr;
}

// Tells whether an array lies wholly inside the table's image; an empty one passes even with a
// null pointer. The start is compared before subtracting so that the difference cannot wrap, and
// the product is taken in 64 bits.
bool ActiveVoiceTable::HoldsArray(const void* data, uint32_t count, uint32_t elementSize) const {
  if (count == 0) return true;
  const auto begin = reinterpret_cast<uintptr_t>(GetImage());
  const auto at = reinterpret_cast<uintptr_t>(data);
  const uint64_t size = GetImageSize();
  return data != nullptr && at >= begin && at - begin <= size &&
         uint64_t{count} * elementSize <= size - (at - begin);
}

BtlVoiceTable::BtlVoiceTable(void* image, uint64_t size) : SingleSectionTable(image, size, kBtlVoiceSection) {}

bool BtlVoiceTable::HoldsBytes(uint64_t offset, uint64_t bytes) const {
  const uint64_t size = GetImageSize();
  // The length is compared with what remains after the offset, so a huge one cannot wrap the sum:
  // in a 1000-byte image, offset 990 leaves 10 bytes and a request for 20 fails. Offset 0 stands
  // for no place.
  if (offset == 0 || offset > size || bytes > size - offset) return false;
  if (bytes == 0) return true;
  // Over the rows the build rewrites, a list would read pointers.
  const uint64_t rowsBegin = Entry(slot_).dataOffset;
  const uint64_t rowsEnd = rowsBegin + uint64_t{GetRowSize(slot_)} * GetRowCount(slot_);
  // The range must end at or before the first row, or start at or after the end of the last.
  return offset + bytes <= rowsBegin || offset >= rowsEnd;
}

// The terminating zero has to lie inside the image, and the string with that zero must also stay
// clear of the rows.
bool BtlVoiceTable::HoldsString(uint64_t offset) const {
  const uint64_t size = GetImageSize();
  if (offset == 0 || offset >= size) return false;
  const void* nul = std::memchr(GetImage() + offset, 0, size - offset);
  return nul != nullptr && HoldsBytes(offset, static_cast<const uint8_t*>(nul) + 1 - (GetImage() + offset));
}

// Handles each row in two steps: all places are checked while they are still file offsets, and
// only a row that passes has them turned into pointers. A refused row therefore never keeps a
// half-rewritten mixture.
bool BtlVoiceTable::Build(const char* file) {
  if (!SingleSectionTable::Build(file)) return false;
  struct Place {
    uint32_t offset;
    uint32_t countOffset;  // the list's count; 0 for the function string
    uint32_t elementSize;
  };
  // The weights count as many as the voice ids.
  static constexpr Place kPlaces[] = {{16, 24, sizeof(uint16_t)}, {32, 40, sizeof(uint16_t)},
                                      {48, 56, sizeof(uint32_t)}, {72, 56, sizeof(uint8_t)},
                                      {64, 0, 0}};
  for (uint32_t i = 0; i < GetCount(); ++i) {
    uint8_t* row = MutableRow(slot_, i);
    const char* fault = nullptr;
    for (const Place& place : kPlaces) {
      uint64_t offset = 0;
      std::memcpy(&offset, row + place.offset, sizeof offset);
      if (place.elementSize == 0) {
        // A later fault replaces an earlier one, so the log names the last one found in the row.
        if (offset != 0 && !HoldsString(offset)) fault = "its function string runs outside the file";
        continue;
      }
      uint32_t count = 0;
      std::memcpy(&count, row + place.countOffset, sizeof count);
      if (offset == 0) {
        // Weights without a place leave the row unweighted in effect, which a weighted row may not be.
        uint32_t weighted = 0;
        std::memcpy(&weighted, row + offsetof(BtlVoiceTableData, weighted), sizeof weighted);
        // The weights share the voice ids' count at 56, so a missing weight list matters only when
        // the row is marked weighted and has voices.
        const bool needed = place.offset == 72 ? weighted != 0 && count != 0 : count != 0;
        if (needed) fault = "a list has entries but no place";
        continue;
      }
      // Offsets must be multiples of the element size, counted from the image start. A u32 list at
      // offset 102 is refused, as 102 % 4 = 2.
      if (offset % place.elementSize != 0 || !HoldsBytes(offset, uint64_t{count} * place.elementSize)) {
        fault = "a list lies outside the file";
      }
    }
    // The mark of a refused row is no situation any trigger speaks; a row carrying it is refused
    // too, so that the mark stays true.
    uint32_t situation = 0;
    std::memcpy(&situation, row + offsetof(BtlVoiceTableData, situation), sizeof situation);
    if (fault == nullptr && situation == kRefusedSituation) fault = "its situation is the refused rows' mark";
    if (fault != nullptr) {
      VRX_LOG(3, "datatable: %s: row %u: %s; the row is refused", file, i, fault);
      // The row stays in place, so the numbering of the others does not shift. Zeroing it clears
      // its offsets and counts, and the situation mark tells it from a real row.
      BtlVoiceTableData refused{};
      refused.chrId = 0xFFFF;
      refused.partner = 0xFFFF;
      refused.situation = kRefusedSituation;
      std::memcpy(row, &refused, sizeof refused);
      continue;
    }
    for (const Place& place : kPlaces) {
      uint64_t offset = 0;
      std::memcpy(&offset, row + place.offset, sizeof offset);
      // Offset 0 must become null here; added to the image it would point at the file's first
      // byte.
      const uint8_t* target = offset != 0 ? GetImage() + offset : nullptr;
      std::memcpy(row + place.offset, &target, sizeof target);
    }
  }
  return true;
}

BTLResultTable::BTLResultTable(void* image, uint64_t size) : SingleSectionTable(image, size, kBtlResultSection) {}

EffectTable::EffectTable(void* image, uint64_t size) : SingleSectionTable(image, size, kEffectSection) {}

}  // namespace tenvo::datatable

/*
 * Describes the rows of the poker, blackjack and fishing tables and answers the games' lookups in
 * them. Each constructor hands its layouts to SectionedTable, and the lookups then reach a section
 * through the table's Slot enum, so the layouts must stay in enum order. Results point into the
 * table's rows, and null means that no row fits.
 */
#include "datatable/world/datatable_minigame.h"

#include <cstring>

#include "scenario/scenario_flags.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::StringField;

// The medal and trick-level sections are given a size of 0 here, and their getters compare the row
// size with the struct before they use a row.
constexpr vrx::datatable::SectionLayout kPokerSections[MinigamePokerTable::kSlotCount] = {
    Section("PokerMessage", sizeof(PokerMessage), kStringAt8),
    Section("PokerMedal", 0),
    Section("PokerHelp", sizeof(PokerHelp), kStringAt8),
    Section("PokerTrickLevel", 0),
};

constexpr vrx::datatable::SectionLayout kBlackJackSections[MinigameBlackJackTable::kSlotCount] = {
    Section("BlackJackMessage", sizeof(BlackJackMessage), kStringAt8),
    RowsOf<BlackJackMedal>("BlackJackMedal"),
    Section("BlackJackHelp", sizeof(BlackJackHelp), kStringAt8),
    RowsOf<BlackJackProb>("BlackJackProb"),
};

constexpr FieldLayout kFishFields[] = {StringField(8), StringField(160)};
constexpr FieldLayout kFishingSpotFields[] = {StringField(0), StringField(8),
                                              vrx::datatable::ArrayField(24, 32, sizeof(uint16_t)),
                                              vrx::datatable::ArrayField(40, 48, sizeof(uint16_t))};
// FishingSpot is described with its row size instead of sizeof: the fish start at 52 and 16 of 24
// bytes end at 436, while the struct is padded to 440.
constexpr vrx::datatable::SectionLayout kFishingSections[MinigameFishingTable::kSlotCount] = {
    Section("FishInfo", sizeof(FishInfo), kFishFields),
    RowsOf<FishingConstant>("FishingConstant"),
    RowsOf<FishingBaitInfo>("FishingBaitInfo"),
    RowsOf<FishingCastInfo>("FishingCastInfo"),
    Section("FishingSpot", kFishingSpotRowSize, kFishingSpotFields),
};

}  // namespace

MinigamePokerTable::MinigamePokerTable(void* image, uint64_t size)
    : SectionedTable(image, size, kPokerSections, kSlotCount) {}

const PokerMessage* MinigamePokerTable::FindMessage(uint16_t charaId, int32_t id) const {
  const uint32_t section = GetSlot(kMessage);
  // Rows shorter than the struct would let the reads below run past their end.
  if (GetRowSize(section) < sizeof(PokerMessage)) return nullptr;
  for (uint32_t row = 0; row < GetRowCount(section); ++row) {
    const uint8_t* bytes = GetRow(section, row);
    uint16_t chara = 0;
    int32_t message = 0;
    // The row struct leaves its first 8 bytes untyped, so the key is copied out: a u16 chara at 0
    // and an i32 message id at 4. Bytes 2 and 3 take no part in the match.
    std::memcpy(&chara, bytes, sizeof(chara));
    std::memcpy(&message, bytes + 4, sizeof(message));
    if (chara == charaId && message == id) return reinterpret_cast<const PokerMessage*>(bytes);
  }
  return nullptr;
}

const PokerMedal* MinigamePokerTable::GetMedal() const {
  const uint32_t section = GetSlot(kMedal);
  // The count is tested before row 0 is fetched, and the size so that the last member, foldCost at
  // 36, lies within the row.
  if (GetRowCount(section) == 0 || GetRowSize(section) < sizeof(PokerMedal)) return nullptr;
  return reinterpret_cast<const PokerMedal*>(GetRow(section, 0));
}

const PokerTrickLevel* MinigamePokerTable::GetTrickLevel() const {
  const uint32_t section = GetSlot(kTrickLevel);
  if (GetRowCount(section) == 0 || GetRowSize(section) < sizeof(PokerTrickLevel)) return nullptr;
  return reinterpret_cast<const PokerTrickLevel*>(GetRow(section, 0));
}

MinigameBlackJackTable::MinigameBlackJackTable(void* image, uint64_t size)
    : SectionedTable(image, size, kBlackJackSections, kSlotCount) {}

const BlackJackMessage* MinigameBlackJackTable::FindMessage(uint16_t chrId, uint32_t messageIndex) const {
  for (uint32_t row = 0; row < GetSlotRowCount(kMessage); ++row) {
    const BlackJackMessage& line = SlotRow<BlackJackMessage>(kMessage, row);
    if (line.chrId == chrId && line.messageIndex == messageIndex) return &line;
  }
  return nullptr;
}

const BlackJackMedal* MinigameBlackJackTable::GetMedal() const {
  return GetSlotRowCount(kMedal) > 0 ? &SlotRow<BlackJackMedal>(kMedal, 0) : nullptr;
}

// The streak is itself the row number, so with five rows streak 4 gives the last one and streak 5
// gives null.
const BlackJackProb* MinigameBlackJackTable::GetProb(uint32_t streak) const {
  return streak < GetSlotRowCount(kProb) ? &SlotRow<BlackJackProb>(kProb, streak) : nullptr;
}

MinigameFishingTable::MinigameFishingTable(void* image, uint64_t size)
    : SectionedTable(image, size, kFishingSections, kSlotCount) {}

bool FishingSpot::FlagsPass() const {
  return scenario::CheckFlags(requiredFlags, requiredFlagCount, forbiddenFlags, forbiddenFlagCount);
}

const FishingConstant* MinigameFishingTable::GetConstant() const {
  return GetSlotRowCount(kConstant) > 0 ? &SlotRow<FishingConstant>(kConstant, 0) : nullptr;
}

const FishingBaitInfo* MinigameFishingTable::GetBait(uint32_t index) const {
  return index < GetSlotRowCount(kBaitInfo) ? &SlotRow<FishingBaitInfo>(kBaitInfo, index) : nullptr;
}

const FishingCastInfo* MinigameFishingTable::FindCast(int32_t placeId) const {
  const FishingCastInfo* fallBack = nullptr;
  for (uint32_t r = 0; r < GetSlotRowCount(kCastInfo); ++r) {
    const FishingCastInfo& row = SlotRow<FishingCastInfo>(kCastInfo, r);
    if (row.placeId == placeId) return &row;
    // Place 0 is only kept as a fallback, so an exact row wins even when it comes later. With rows
    // for places 0 and 3, place 3 gets its own row and place 9 gets that of place 0.
    if (row.placeId == 0 && fallBack == nullptr) fallBack = &row;
  }
  return fallBack;
}

const FishingSpot* MinigameFishingTable::FindMapSpot(const char* map) const {
  if (map == nullptr) return nullptr;
  for (uint32_t r = 0; r < GetSpotCount(); ++r) {
    const FishingSpot& row = GetSpot(r);
    if (row.map == nullptr || std::strcmp(row.map, map) != 0) continue;
    // A spot tied to an event box is not map-wide; a null box name counts as empty.
    if (row.boxName != nullptr && row.boxName[0] != '\0') continue;
    // A row whose flags fail does not end the search, so several rows of one map can serve
    // different stages of the story, the earliest passing one winning. The answer can change with
    // the scenario flags.
    if (row.FlagsPass()) return &row;
  }
  return nullptr;
}

}  // namespace tenvo::datatable

// The mini-game tables: poker ("table/t_minigame_poker.tbl", holder 32) and blackjack
// ("table/t_minigame_blackjack.tbl", holder 33), loaded while their games run, and fishing
// ("table/t_minigame_fishing.tbl", holder 34), loaded at start-up. The games read the rows.
#pragma once

#include <cstdint>

#include "datatable/datatable_sectioned.h"

namespace tenvo::datatable {

// A message or help row: its text at 8.
struct MinigameTextRow {
  uint8_t field0[8];
  const char* text;
};
using PokerMessage = MinigameTextRow;
using PokerHelp = MinigameTextRow;
using BlackJackMessage = MinigameTextRow;
using BlackJackHelp = MinigameTextRow;

struct FishInfo {
  uint16_t id;
  uint8_t padding2[6];
  const char* name;
  uint8_t field16[144];
  const char* string160;
};
static_assert(sizeof(FishInfo) == 168);

struct FishingSpot {
  const char* string0;
  const char* string8;
  uint8_t field16[8];
  const char* string24;
  uint8_t field32[8];
  const char* string40;
};
static_assert(sizeof(FishingSpot) == 48);

class MinigamePokerTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kMessage, kMedal, kHelp, kTrickLevel, kSlotCount };
  MinigamePokerTable(void* image, uint64_t size);
};

class MinigameBlackJackTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kMessage, kMedal, kHelp, kProb, kSlotCount };
  MinigameBlackJackTable(void* image, uint64_t size);
};

class MinigameFishingTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kFishInfo, kConstant, kBaitInfo, kCastInfo, kSpot, kSlotCount };
  MinigameFishingTable(void* image, uint64_t size);

  // The first fish row of `fishId` (its leading u16); null when none.
  const FishInfo* FindFish(uint32_t fishId) const {
    return reinterpret_cast<const FishInfo*>(FindRowByLeadingKey(GetSlot(kFishInfo), sizeof(uint16_t), fishId));
  }
};

}  // namespace tenvo::datatable

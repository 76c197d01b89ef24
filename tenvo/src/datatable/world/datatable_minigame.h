// The mini-game tables: poker ("table/t_minigame_poker.tbl", holder 32) and blackjack
// ("table/t_minigame_blackjack.tbl", holder 33), loaded while their games run, and fishing
// ("table/t_minigame_fishing.tbl", holder 34), loaded at start-up. The games read the rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datatable/manager/datatable_sectioned.h"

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

// Where fishing points appear: the map and its event box, the bounds of the point count (either
// order; both 0: the spot gives no points) and the scenario flags that must all be set and those
// of which none may be.
struct FishingSpot {
  const char* map;
  const char* boxName;
  int16_t minCount;
  int16_t maxCount;
  uint32_t reserved20;
  const uint16_t* requiredFlags;
  uint32_t requiredFlagCount;
  uint32_t reserved36;
  const uint16_t* forbiddenFlags;
  uint32_t forbiddenFlagCount;
  uint32_t reserved52;
};
static_assert(sizeof(FishingSpot) == 56 && offsetof(FishingSpot, requiredFlags) == 24 &&
              offsetof(FishingSpot, forbiddenFlags) == 40);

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

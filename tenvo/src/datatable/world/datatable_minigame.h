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

// A dealer's line at the blackjack table: the dealer's chr id, the message index, the text.
struct BlackJackMessage {
  uint16_t chrId;
  uint16_t unused;
  uint32_t messageIndex;
  const char* text;
};
static_assert(sizeof(BlackJackMessage) == 16 && offsetof(BlackJackMessage, text) == 8);

// A help line of the blackjack table by id (0 hit, 1 stand).
struct BlackJackHelp {
  uint32_t id;
  uint32_t unused;
  const char* text;
};
static_assert(sizeof(BlackJackHelp) == 16 && offsetof(BlackJackHelp, text) == 8);

// The blackjack table's stake and the prize of the first to the fifth win in a row (row 0 only).
struct BlackJackMedal {
  static constexpr uint32_t kPrizeCount = 5;
  uint32_t stake;
  uint32_t prize[kPrizeCount];
};
static_assert(sizeof(BlackJackMedal) == 24);

// The weights in percent of the dealer's modes 0-6, one row per win streak 0-4.
struct BlackJackProb {
  static constexpr uint32_t kModeCount = 7;
  uint32_t weight[kModeCount];
};
static_assert(sizeof(BlackJackProb) == 28);

// The poker table's stakes (row 0 only): the bet of a run, the prize by streak 0-6, the raise and
// the fold cost.
struct PokerMedal {
  static constexpr uint32_t kPrizeCount = 7;
  int32_t bet;
  int32_t prize[kPrizeCount];
  int32_t raiseCost;
  int32_t foldCost;
};
static_assert(sizeof(PokerMedal) == 40 && offsetof(PokerMedal, raiseCost) == 32);

// The dealer's trick level at the start of a run (row 0 only).
struct PokerTrickLevel {
  int32_t startLevel;
};

// One fish: its item id, its chara, the model name (also the picture "notefish_<name>"), the
// rewards and sepith by size class, the length range and the fight's ring, window and drain.
struct FishInfo {
  static constexpr uint32_t kSizeClasses = 3;
  static constexpr uint32_t kSepithKinds = 8;  // earth, water, fire, wind, time, sky, phantom, mass

  uint16_t id;
  uint16_t chrId;
  uint8_t padding4[4];
  const char* name;
  int32_t rewardItemIds[kSizeClasses];
  int32_t rewardCounts[kSizeClasses];
  int32_t sepith[kSizeClasses][kSepithKinds];
  float maxLength;
  float minLength;
  float ringSpeed;      // the needle's base speed, radians a second
  float windowDegrees;  // the hit window's base width
  float drain;          // the gauge's loss a second in the fight
  uint8_t padding156[4];
  const char* string160;
};
static_assert(sizeof(FishInfo) == 168 && offsetof(FishInfo, chrId) == 2 && offsetof(FishInfo, name) == 8 &&
              offsetof(FishInfo, rewardItemIds) == 16 && offsetof(FishInfo, rewardCounts) == 28 &&
              offsetof(FishInfo, sepith) == 40 && offsetof(FishInfo, maxLength) == 136 &&
              offsetof(FishInfo, minLength) == 140 && offsetof(FishInfo, ringSpeed) == 144 &&
              offsetof(FishInfo, windowDegrees) == 148 && offsetof(FishInfo, drain) == 152 &&
              offsetof(FishInfo, string160) == 160);

// The fishing game's constants (row 0): the gauge's changes and the fisher's lean per unit of stick.
struct FishingConstant {
  float missPenalty;
  float greatBonus;
  float excellentBonus;
  float pitchLean;  // degrees, backward lean only
  float yawLean;
  float rollLean;
};
static_assert(sizeof(FishingConstant) == 24);

// A bait by its row number: the item used up per cast, and its kind (2: the special bait).
struct FishingBaitInfo {
  static constexpr int32_t kKindSpecial = 2;
  int32_t itemId;
  int32_t kind;
};
static_assert(sizeof(FishingBaitInfo) == 8);

// How far a cast may go at a place (place 0: everywhere else).
struct FishingCastInfo {
  int32_t placeId;
  float minDistance;
  float maxDistance;
};
static_assert(sizeof(FishingCastInfo) == 12);

// A fish a spot holds: its FishInfo id, its probability rank and the size classes its length is
// drawn between (each 0 to 2), and whether the special bait aims at it.
struct FishingSpotFish {
  static constexpr int32_t kRanks = 3;
  int32_t fishId;
  int32_t probabilityRank;
  int32_t sizeClassLow;
  int32_t sizeClassHigh;
  int32_t specialBait;
  uint32_t reserved20;

  // An entry without a fish, or whose rank or size classes lie outside 0-2, holds nothing.
  bool IsEmpty() const {
    const auto inRange = [](int32_t value) { return value >= 0 && value < kRanks; };
    return fishId == 0 || !inRange(probabilityRank) || !inRange(sizeClassLow) || !inRange(sizeClassHigh);
  }
};
static_assert(sizeof(FishingSpotFish) == 24);

// Where fishing points appear: the map and its event box (empty: the map-wide spot of the game),
// the bounds of the point count (either order; both 0: the spot gives no points), the scenario
// flags that must all be set and those of which none may be, and the spot's fish.
struct FishingSpot {
  static constexpr uint32_t kFishCount = 16;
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
  FishingSpotFish fish[kFishCount];

  // Whether its scenario flags pass now.
  bool FlagsPass() const;
};
static_assert(sizeof(FishingSpot) == 440 && offsetof(FishingSpot, requiredFlags) == 24 &&
              offsetof(FishingSpot, forbiddenFlags) == 40 && offsetof(FishingSpot, fish) == 52);
// The rows are 436 bytes: the record's tail padding (its pointers align it to 8) is not in a row.
inline constexpr uint32_t kFishingSpotRowSize = 436;

class MinigamePokerTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kMessage, kMedal, kHelp, kTrickLevel, kSlotCount };
  MinigamePokerTable(void* image, uint64_t size);

  // The first message row of the chara whose message id is `id`; null when none.
  const PokerMessage* FindMessage(uint16_t charaId, int32_t id) const;
  // Row 0; null when the section has none or its rows are too short.
  const PokerMedal* GetMedal() const;
  const PokerTrickLevel* GetTrickLevel() const;
};

class MinigameBlackJackTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kMessage, kMedal, kHelp, kProb, kSlotCount };
  MinigameBlackJackTable(void* image, uint64_t size);

  // The first line of the dealer `chrId` with this message index; null when none.
  const BlackJackMessage* FindMessage(uint16_t chrId, uint32_t messageIndex) const;
  // Row 0; null when the section has none.
  const BlackJackMedal* GetMedal() const;
  // The weights of a streak; null past the last row.
  const BlackJackProb* GetProb(uint32_t streak) const;
  uint32_t GetProbCount() const { return GetSlotRowCount(kProb); }
};

class MinigameFishingTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kFishInfo, kConstant, kBaitInfo, kCastInfo, kSpot, kSlotCount };
  MinigameFishingTable(void* image, uint64_t size);

  // The first fish row of `fishId` (its leading u16); null when none.
  const FishInfo* FindFish(uint32_t fishId) const {
    return reinterpret_cast<const FishInfo*>(FindRowByLeadingKey(GetSlot(kFishInfo), sizeof(uint16_t), fishId));
  }
  // Row 0 of the constants; null without one.
  const FishingConstant* GetConstant() const;
  // The bait of row `index`; null past the last.
  const FishingBaitInfo* GetBait(uint32_t index) const;
  uint32_t GetBaitCount() const { return GetSlotRowCount(kBaitInfo); }
  // The first cast row of `placeId`, else the first row of place 0; null when neither exists.
  const FishingCastInfo* FindCast(int32_t placeId) const;
  // The first spot of `map` with an empty area name whose flags pass: the map-wide spot.
  const FishingSpot* FindMapSpot(const char* map) const;
  uint32_t GetSpotCount() const { return GetSlotRowCount(kSpot); }
  const FishingSpot& GetSpot(uint32_t row) const { return SlotRow<FishingSpot>(kSpot, row); }
};

}  // namespace tenvo::datatable

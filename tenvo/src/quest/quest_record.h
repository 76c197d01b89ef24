// The quest records of the play data: for each of the 256 quests its state bits, the progress
// steps recorded in order, the bonus points and a value that only scripts change, with the rules
// the quest commands and the quest manager apply to them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tenvo::quest {

inline constexpr uint32_t kQuestCount = 256;
inline constexpr uint32_t kStepSlotCount = 32;
inline constexpr uint16_t kEmptyStepSlot = 255;
// ClearStep of this step empties every slot.
inline constexpr uint32_t kAllSteps = 32;

// State bits.
inline constexpr uint8_t kQuestCleared = 0x02;  // the objective met: listed in a quest report
inline constexpr uint8_t kQuestReported = 0x04;
inline constexpr uint8_t kQuestFailed = 0x08;
inline constexpr uint8_t kQuestAccepted = 0x10;
inline constexpr uint8_t kQuestStarted = 0x20;
// Readers test these together: the quest is over (for markers, boards and deadlines), taken, or
// known at all.
inline constexpr uint8_t kQuestOver = kQuestCleared | kQuestReported | kQuestFailed;
inline constexpr uint8_t kQuestTaken = kQuestAccepted | kQuestStarted;
inline constexpr uint8_t kQuestKnown = kQuestOver | kQuestTaken;

// Laid out as the save image stores it (80 bytes, little-endian): the quest book is copied whole
// into the image and back.
struct QuestRecord {
  uint16_t reserved0 = 0;
  uint8_t state = 0;
  // Set once the quest was completed at least once.
  uint8_t doneOnce = 0;
  // The recorded steps in the order they were added, then kEmptyStepSlot.
  uint16_t steps[kStepSlotCount];
  // Added to the quest's base points in the bracer-point total.
  uint16_t bonus = 0;
  uint16_t reserved70 = 0;
  int32_t value = 0;
  // Bit s set while step s is recorded.
  uint32_t stepMask = 0;

  QuestRecord() { Reset(); }
  void Reset();

  // Step below 32 only. A recorded step changes nothing; else it takes the first empty slot (none
  // left: it is only marked in the mask).
  void AddStep(uint32_t step);
  // Step below 32: empties its slot (the later ones move down) and clears its mask bit; kAllSteps
  // empties every slot and the mask; larger steps change nothing.
  void ClearStep(uint32_t step);
  // The step's mask bit; false for steps of 32 or more (no bit stands for them).
  bool TestStep(uint32_t step) const { return step < kStepSlotCount && ((stepMask >> step) & 1u) != 0; }
  // The step in the slot; a stored value of 32 or more (a damaged save) reads as kEmptyStepSlot.
  uint16_t GetStep(uint32_t slot) const {
    return slot < kStepSlotCount && steps[slot] < kStepSlotCount ? steps[slot] : kEmptyStepSlot;
  }
  // A started quest that is neither listed nor done becomes failed; true when it did.
  bool Fail();
};
static_assert(sizeof(QuestRecord) == 80, "the quest records are stored as they are");
static_assert(offsetof(QuestRecord, state) == 2 && offsetof(QuestRecord, doneOnce) == 3 &&
              offsetof(QuestRecord, steps) == 4 && offsetof(QuestRecord, bonus) == 68 &&
              offsetof(QuestRecord, value) == 72 && offsetof(QuestRecord, stepMask) == 76);

// The 256 records, indexed by the low 16 bits of a quest id: ids whose low 16 bits are 256 or
// more name no record.
class QuestBook {
 public:
  QuestRecord* Find(uint32_t quest);
  const QuestRecord* Find(uint32_t quest) const;
  void Reset();

 private:
  QuestRecord records_[kQuestCount];
};

}  // namespace tenvo::quest

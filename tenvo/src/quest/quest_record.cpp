/*
 * Holds the rules that change a quest's record and finds records by quest id. The steps array
 * keeps the order and stepMask the membership, so AddStep and ClearStep update both.
 */
#include "quest/quest_record.h"

#include <algorithm>
#include <iterator>

namespace tenvo::quest {

void QuestRecord::Reset() {
  reserved0 = 0;
  reserved70 = 0;
  state = 0;
  doneOnce = 0;
  bonus = 0;
  value = 0;
  stepMask = 0;
  std::fill(std::begin(steps), std::end(steps), kEmptyStepSlot);
}

void QuestRecord::AddStep(uint32_t step) {
  if (step >= kStepSlotCount) return;
  if (!TestStep(step)) {
    uint16_t* slot = std::find(std::begin(steps), std::end(steps), kEmptyStepSlot);
    if (slot != std::end(steps)) *slot = static_cast<uint16_t>(step);
  }
  stepMask |= 1u << step;
}

void QuestRecord::ClearStep(uint32_t step) {
  // Handled before the shift below, since shifting a 32-bit value by 32 is undefined.
  if (step == kAllSteps) {
    std::fill(std::begin(steps), std::end(steps), kEmptyStepSlot);
    stepMask = 0;
    return;
  }
  if (step > kAllSteps) return;
  uint16_t* slot = std::find(std::begin(steps), std::end(steps), static_cast<uint16_t>(step));
  if (TestStep(step) && slot != std::end(steps)) {
    // Clearing 9 from 4, 9, 2 leaves 4, 2. The last slot is then set empty because the move leaves
    // its old value there.
    std::move(slot + 1, std::end(steps), slot);
    steps[kStepSlotCount - 1] = kEmptyStepSlot;
  }
  stepMask &= ~(1u << step);
}

bool QuestRecord::Fail() {
  if ((state & kQuestStarted) == 0 || (state & (kQuestCleared | kQuestReported)) != 0) return false;
  state |= kQuestFailed;
  return true;
}

QuestRecord* QuestBook::Find(uint32_t quest) {
  // The cast to const selects the other overload; without it this would call itself.
  return const_cast<QuestRecord*>(static_cast<const QuestBook*>(this)->Find(quest));
}

const QuestRecord* QuestBook::Find(uint32_t quest) const {
  // Id 0x20005 finds record 5, while 0x20100 finds none.
  const uint32_t index = quest & 0xFFFFu;
  return index < kQuestCount ? &records_[index] : nullptr;
}

void QuestBook::Reset() {
  for (QuestRecord& record : records_) record.Reset();
}

}  // namespace tenvo::quest

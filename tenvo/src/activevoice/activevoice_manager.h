// The active voices: short voiced pop-up lines of the party that scripts and field events ask
// for. Sixteen request slots hold the voice being shown (its id, 0 when the slot is free) and its
// line, a row of the active-voice table found by (id, line). This is the part the scripts use:
// requests by id and by trigger, advancing multi-line voices and the slot queries; the pop-up
// display that shows a slot's line and frees the slot when it has been shown comes with the active
// voices' line machine and pop-up windows.
#pragma once

#include <cstdint>
#include <random>

#include "core/vrx_singleton.h"

namespace tenvo::activevoice {

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr uint32_t kSlotCount = 16;
  // RequestByTrigger flag: request outside the quiet field as well.
  static constexpr uint32_t kTriggerAnywhere = 0x4;
  // A speaker id from this one up plays only while no other active voice is shown; a line that
  // names no speaker is not exclusive.
  static constexpr uint32_t kExclusiveSpeaker = 2;

  struct Slot {
    int32_t id = 0;  // 0: free
    int32_t line = 0;
  };

  // Seeds the random choice of RequestByTrigger from the clock, and answers the voice requests of
  // the charas and the field (the combat link's voice entry) until it goes.
  Manager();
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Shows the voice in the first free slot, at its first line. False, with a warning when the id
  // has no row, when the row's speaker is exclusive and a slot is in use, when `checkConditions`
  // is set and the row's scenario flags do not hold, or when no slot is free.
  bool Request(int32_t id, bool checkConditions);
  // Requests one of the trigger's voices whose conditions hold, at random but never the one this
  // call requested last. Without kTriggerAnywhere only on the quiet field: the field map in its
  // field state, no event, no battle and scenario flag 1 clear. False when nothing was requested.
  bool RequestByTrigger(uint32_t trigger, uint32_t flags);
  // Moves every shown multi-line voice on to its next line (`advance` false does nothing); a
  // voice on its last line stays there.
  void AdvanceRequests(bool advance);
  // Frees every slot.
  void Reset();

  // The first slot showing the id, for id 0 the first in use; null when none.
  const Slot* FindSlot(int32_t id) const;
  // Whether a slot in use shows a line whose speaker is the chr id.
  bool IsCharaActive(uint32_t chrId) const;
  const Slot& GetSlot(uint32_t index) const { return slots_[index % kSlotCount]; }

  std::mt19937 random;

 private:
  Slot slots_[kSlotCount];
  // The id of the last successful request.
  int32_t lastRequested_ = 0;
};

inline constexpr char kMessageNoActiveVoice[] = "アクティブボイスデータが見つかりません(id = %d)";

}  // namespace tenvo::activevoice

// The escape gauge of a turn battle: holding the escape input while a chara waits for its command
// fills it, and the battle is fled once it is full; a battle met in an ambush locks it for some
// turns. Its input binding, the leader's push out of the area and its displays come with the
// escape gauge's HUD.
#pragma once

#include <cstdint>

namespace tenvo::battle {

class EscapeGauge {
 public:
  // Start flags: escape allowed; an ambush that locks escape for kLockTurns turns.
  static constexpr uint32_t kStartEscapeAllowed = 0x10;
  static constexpr uint32_t kStartLocked = 0x4;
  static constexpr int32_t kLockTurns = 6;
  // The constant row that holds the escape time in milliseconds.
  static constexpr uint32_t kConstantEscapeTime = 15;
  static constexpr float kDrainRate = 1.5f;
  static constexpr float kHideDelay = 0.5f;

  // A turn battle is met.
  void Reset(uint32_t startFlags);
  // A frame of the command wait; `allowed` while the HUD's command input is open.
  void Update(float dt, bool allowed);
  // The command is chosen: nothing gathered, nothing shown.
  void Clear();
  // A turn ends: the lock counts down; true when it has just run out while escape is allowed.
  bool OnTurnEnd();
  // The battle is fled once the escape time gathered passes the time needed.
  bool IsFull() const { return progress > duration; }

  uint32_t startFlags = 0;
  float holdTime = 0.0f;
  float progress = 0.0f;
  float duration = 0.0f;
  float releaseTime = 0.0f;
  uint8_t armed = 0;
  uint8_t shown = 0;
  int32_t turnsLeft = 0;
  // Bit 0: the escape input held; bit 1: the leader pushed out of the area.
  int32_t holding = 0;
};

}  // namespace tenvo::battle

// The battle voices' own record: which chara spoke last, the pacing between lines and whether a
// battle has let them start. The battle resets it at each encounter and when it closes its
// windows; picking and playing the lines comes with the battle voice presentation.
#pragma once

#include <cstdint>

namespace tenvo::battle {

class BattleVoice {
 public:
  static constexpr int32_t kNoChara = 0xFFFF;
  static constexpr int32_t kResetMode = 5;
  static constexpr float kResetDelay = 8.0f;

  // Back to a fresh battle: nobody spoke, mode 5, counters cleared, the 8-second delay, neither
  // allowed to start nor ready.
  void Reset() { *this = BattleVoice{}; }
  // Each action starts its lines afresh: nothing spoken in it, the 8-second delay again. Dropping
  // the queued lines of no chara comes with the line queue.
  void OnActionEnd() {
    spokeThisAction = 0;
    delay = kResetDelay;
    actionWords[0] = 0;
    actionWords[1] = 0;
  }

  int32_t lastChrId = kNoChara;
  // The field player's chara the lines after a turn battle speak for.
  int32_t playerChrId = kNoChara;
  int32_t mode = kResetMode;
  int32_t lineCount = 0;
  float delay = kResetDelay;
  float coolDown = 0.0f;
  uint8_t allowStart = 0;
  uint8_t ready = 0;
  // What the current action has voiced: whether a line was spoken and two words the lines keep.
  uint8_t spokeThisAction = 0;
  uint32_t actionWords[2] = {};
};

}  // namespace tenvo::battle

// The turn battle's result dialog as the field and the HUD read it: the state it is in and the one
// it is about to enter. While it shows the result (states 3 to 6) the message log opens on its
// battle-result page; while it is in or about to enter states 2 to 7 the HUD's log holds the
// battle-reward lines. Its layouts, its states'
// work and the writing of the battle-result log wait on the result dialog's flow.
#pragma once

#include <cstdint>

namespace tenvo::battle {

class ResultDialog {
 public:
  static constexpr int32_t kFirstResultState = 3;
  static constexpr int32_t kLastResultState = 6;

  bool IsShowingResult() const { return state >= kFirstResultState && state <= kLastResultState; }
  // The current or the requested state lies in [first, last].
  bool IsInOrEntering(int32_t first, int32_t last) const {
    return (state >= first && state <= last) || (nextState >= first && nextState <= last);
  }

  // Whether the dialog may open: the save work's battle record holds something to show.
  static bool IsAllowed();

  // Asks for `next` at the dialog's next frame; asking it in (state 2) starts the running timer.
  void Request(int32_t next) {
    nextState = next;
    if (next == kOpeningState && runningTimer < 0.0f) runningTimer = 0.0f;
  }
  // The dialog's frame: it enters the state asked for and its running timer grows; back in its
  // idle state the timer stops. Its states' own work waits on the result dialog's flow.
  void Update(float dt = 0.0f) {
    state = nextState;
    if (state == 0) {
      runningTimer = -1.0f;
    } else if (runningTimer >= 0.0f) {
      runningTimer += dt;
    }
  }

  int32_t state = 0;
  int32_t nextState = 0;
  // Set while it shows; the skip mark of its display.
  uint8_t showing = 0;
  uint8_t skip = 0;
  // Seconds since the dialog was asked in; negative while it is not running.
  float runningTimer = -1.0f;

 private:
  static constexpr int32_t kOpeningState = 2;
};

}  // namespace tenvo::battle

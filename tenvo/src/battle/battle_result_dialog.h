// The turn battle's result dialog as the field and the HUD read it: the state it is in and the one
// it is about to enter. While it shows the result (states 3 to 6) the message log opens on its
// battle-result page; while it is in or about to enter states 2 to 7 the HUD's log holds the
// battle-reward lines. Its layouts, its states'
// work and the writing of the battle-result log come with the battle HUD's presentation.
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

  // Asks for `next` at the dialog's next frame.
  void Request(int32_t next) { nextState = next; }
  // The dialog's frame: it enters the state asked for. Its states' own work comes with the
  // battle HUD's presentation.
  void Update() { state = nextState; }

  int32_t state = 0;
  int32_t nextState = 0;
  // Set while it shows; the skip mark of its display.
  uint8_t showing = 0;
  uint8_t skip = 0;
};

}  // namespace tenvo::battle

// The turn battle's result dialog as the field reads it: the state it is in. While it shows the
// result (states 3 to 6) the message log opens on its battle-result page. Its layouts, its states'
// work and the writing of the battle-result log come with the battle HUD's presentation.
#pragma once

#include <cstdint>

namespace tenvo::battle {

class ResultDialog {
 public:
  static constexpr int32_t kFirstResultState = 3;
  static constexpr int32_t kLastResultState = 6;

  bool IsShowingResult() const { return state >= kFirstResultState && state <= kLastResultState; }

  int32_t state = 0;
};

}  // namespace tenvo::battle

// The talk guide: the prompt the game UI shows while the player can talk to an NPC or examine a
// look point, fading in when shown and out when hidden. This holds what it is shown for, the text
// of a look point and its fade; its layout comes with the game UI's screens.
#pragma once

#include <cstdint>

#include "core/vrx_tween.h"

namespace tenvo::fieldmap {
class LookPoint;
}

namespace tenvo::ui {

class TalkGuide {
 public:
  // The fade times of showing and, when the caller gives none, of hiding.
  static constexpr float kShowTime = 0.1f;
  static constexpr float kHideTime = 0.1f;

  // Shows the prompt for the look point with its display text, fading in from where the fade
  // stands; a null point hides it.
  void ShowLookPoint(const fieldmap::LookPoint* point);
  // Fades out over `time` (at once for 0 or less) and forgets what it was shown for.
  void Hide(float time = kHideTime);
  void Update(float dt) { fade_.Update(dt); }
  // 0 hidden .. 1 shown.
  float GetFade() const { return fade_.current; }
  const fieldmap::LookPoint* GetLookPoint() const { return lookPoint_; }
  // The prompt's text ("" while it shows none).
  const char* GetText() const { return text_; }

 private:
  const fieldmap::LookPoint* lookPoint_ = nullptr;
  const char* text_ = "";
  vrx::Tween<float> fade_;
};

}  // namespace tenvo::ui

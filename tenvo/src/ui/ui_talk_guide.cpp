/*
 * Moves the talk guide between shown and hidden by retargeting one fade, so a change made mid-fade
 * continues from the current value.
 */
#include "ui/ui_talk_guide.h"

#include "fieldmap/actors/fieldmap_look_point.h"

namespace tenvo::ui {

void TalkGuide::ShowLookPoint(const fieldmap::LookPoint* point) {
  if (point == nullptr) {
    Hide();
    return;
  }
  lookPoint_ = point;
  text_ = point->GetText();
  fade_.Start(1.0f, kShowTime, vrx::kEasingLinear);
}

void TalkGuide::Hide(float time) {
  lookPoint_ = nullptr;
  text_ = "";
  fade_.Start(0.0f, time, vrx::kEasingLinear);
}

}  // namespace tenvo::ui

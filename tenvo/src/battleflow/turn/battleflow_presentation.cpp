#include "battleflow/turn/battleflow_presentation.h"

namespace tenvo::battle {

void ActionNameWindow::Show(const datatable::SkillParam* shownSkill, bool side, const char* shownText,
                            float shownDelay, float shownDuration) {
  if (shownSkill == nullptr && shownText == nullptr) return;
  skill = shownSkill;
  text = shownText != nullptr ? shownText : "";
  playerSide = side;
  delay = shownDelay;
  duration = shownDuration > 0.0f ? shownDuration : kDefaultDuration;
  shown = true;
  ++showCount;
}

}  // namespace tenvo::battle

/*
 * Pure rules for the skill list: each function answers from its arguments alone and keeps no
 * state, so the caller owns the cursor, the row data and the resistances.
 */
#include "battleflow/battleflow_hud_skill_list.h"

#include <cmath>
#include <cstdint>

namespace tenvo::battle::skill_list {

float RowX(float y) {
  // The square root gives the arc: 70 pixels below the centre is x -40, 140 below about -56.6, and
  // the centre row 0.
  const float reach = kArcWidth * std::sqrt(std::fabs(y / kRowPitch));
  return y > 0.0f ? -reach : reach;
}

RowLook LookOf(int32_t usable) {
  RowLook look;
  look.costRed = usable == kShortOfCost;
  look.grey = usable != kUsable;
  return look;
}

bool IsWeak(uint32_t skillType, int32_t element, const uint16_t resistances[kElementCount]) {
  if ((skillType & kDamagingSkill) == 0 || element < 1 || element > kElementCount) return false;
  return resistances[element - 1] > 100;
}

vmath::Vector3 WeakColor(uint16_t resistance) {
  return resistance >= 250 ? vmath::Vector3(1.0f, 0.53333f, 0.0f) : vmath::Vector3(1.0f, 0.89412f, 0.0f);
}

int32_t ElementGroupStep(const int32_t* elements, int32_t count, int32_t cursor, int32_t direction, bool freshPress) {
  if (elements == nullptr || count <= 0 || cursor < 0 || cursor >= count) return 0;
  // Going back starts from the row before the cursor. With elements 1 1 2 2, cursor 3 steps -1 to
  // its own group's first row, cursor 2 steps -2 to the group before.
  int32_t row = direction > 0 ? cursor : (cursor + count - 1) % count;
  const int32_t reference = elements[row];
  if (reference == kNoElement) return 0;
  int32_t step = 0;
  for (int32_t i = 0; i < count - 1; ++i) {
    if (row != cursor && elements[row] != kNoElement && elements[row] != reference) break;
    row = (row + direction + count) % count;
    step += direction;
  }
  // The step is not wrapped: cursor 0 going back in that list returns -2 on a fresh press.
  const int32_t landing = cursor + step;
  if ((landing < 0 || landing >= count) && !freshPress) return 0;
  return step;
}

}  // namespace tenvo::battle::skill_list

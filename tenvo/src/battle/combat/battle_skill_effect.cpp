/*
 * Turns a base time and a speed into a waiting time, reading the scale from the constants on every
 * call.
 */
#include "battle/combat/battle_skill_effect.h"

#include "datatable/manager/datatable_manager.h"

namespace tenvo::battle {

float ScaleDelayBySpeed(float base, int32_t speed) {
  if (speed == 0) return kDelayWithoutSpeed;
  const auto scale = static_cast<float>(datatable::GetConstantValue(kConstantDelayScale));
  const float delay = base / static_cast<float>(speed) * scale;
  // A raw delay of 0.4 becomes 1, while exactly 0 stays 0.
  return delay > 0.0f && delay < 1.0f ? 1.0f : delay;
}

}  // namespace tenvo::battle

// The answer of the battle's route set-ups: what the battle manager found for a chara that has
// to walk before it acts, read by the battle charas and their AI.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::battle {

// A route the battle manager set up: kind 0 failed, 1 success, 2 partway, 3 same position.
struct FindRouteResult {
  static constexpr int32_t kFailed = 0;
  static constexpr int32_t kSuccess = 1;
  static constexpr int32_t kPartway = 2;
  static constexpr int32_t kSamePosition = 3;

  int32_t kind = 0;
  int32_t value = 0;
  vmath::Vector3 end{0.0f, 0.0f, 0.0f};
  float length = 0.0f;

  // Kinds 1 and 3: the chara can act from the route's end.
  bool Reaches() const { return kind == kSuccess || kind == kSamePosition; }
};

}  // namespace tenvo::battle

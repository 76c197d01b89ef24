// The answer of the battle's route set-ups: what the battle manager found for a chara that has
// to walk before it acts, read by the battle charas and their AI.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::battle {

// A route the battle manager set up: kind -1 no start or goal node, 0 failed, 1 success, 2 partway
// (cut at the search radius or the movement allowance), 3 same position (no walk needed).
struct FindRouteResult {
  static constexpr int32_t kNoEnds = -1;
  static constexpr int32_t kFailed = 0;
  static constexpr int32_t kSuccess = 1;
  static constexpr int32_t kPartway = 2;
  static constexpr int32_t kSamePosition = 3;

  int32_t kind = 0;
  int32_t value = 0;
  // Where the walk ends: the last point of the route, the walker's own position without one.
  vmath::Vector3 end{0.0f, 0.0f, 0.0f};
  float length = 0.0f;
  // The route's accumulated cost (0 without a route) and its goal node (zeros without one).
  float cost = 0.0f;
  vmath::Vector3 goal{0.0f, 0.0f, 0.0f};
  // An attack route's end to the target, less both body radii.
  float distance = 0.0f;

  // Kinds 1 and 3: the chara can act from the route's end.
  bool Reaches() const { return kind == kSuccess || kind == kSamePosition; }
};

}  // namespace tenvo::battle

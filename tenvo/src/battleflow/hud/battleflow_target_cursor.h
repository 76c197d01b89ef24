// The target cursor's marker actor: the small scene actor that carries the aimed point in the
// world during a turn battle, which the cursor's layout and the field camera follow. It draws
// nothing of its own.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::battle {

class MarkerActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x138E3C2Fu;  // the name hash of "TargetCursor"
  static constexpr uint32_t kTypeId = 67;
  static constexpr char kName[] = "PointCursor";

  const char* GetTypeName() const override { return "TargetCursor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }

  // Drops the marker onto the ground under it: the battle's navigation cell gives the height the
  // rays start from; x and z stay, and the last ground height is kept when no ray hits.
  void SnapToGround();
  // Whether the player (or the acting chara's walk) moved the marker since it was last placed.
  bool HasMoved() {
    const vmath::Vector3& at = GetTransform()->position;
    return at.x != previousPosition.x || at.y != previousPosition.y || at.z != previousPosition.z;
  }
  // Puts the marker at `position` as its placed position.
  void Place(const vmath::Vector3& position) {
    GetTransform()->position = position;
    previousPosition = position;
  }

  // The ground height the point was last dropped onto.
  float groundHeight = 0.0f;
  // Where the marker was last placed; MovePoint leaves it behind.
  vmath::Vector3 previousPosition{0.0f, 0.0f, 0.0f};
};

}  // namespace tenvo::battle

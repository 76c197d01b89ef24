// The target cursor's marker actor: the small scene actor that carries the aimed point in the
// world during a turn battle, which the cursor's layout and the field camera follow. It draws
// nothing of its own.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"

namespace tenvo::battle {

class MarkerActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x138E3C2Fu;  // the name hash of "TargetCursor"
  static constexpr uint32_t kTypeId = 67;
  static constexpr char kName[] = "PointCursor";

  const char* GetTypeName() const override { return "TargetCursor"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }

  // The ground height the point was last dropped onto.
  float groundHeight = 0.0f;
};

}  // namespace tenvo::battle

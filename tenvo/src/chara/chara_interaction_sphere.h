// The small sphere at the feet of the player and the party members that the scene renderer tests
// against the ground's materials; its answer, a word of contact bits, tells the chara which ground
// material it stands on. This holds the record; stepping and submitting it come with its own work.
#pragma once

#include <cstdint>

#include "core/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {

class Actor;

struct InteractionSphere {
  // Contact bits selecting a ground material: 140 first, failing it 130.
  static constexpr uint32_t kContactMaterial140 = 0x2000000;
  static constexpr uint32_t kContactMaterial130 = 0x1000000;
  static constexpr uint32_t kNoRequest = 0xFFFFFFFFu;

  Actor* owner = nullptr;
  vmath::Vector3 centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  float weight = 0.0f;
  uint32_t requestId = kNoRequest;  // sphere index (low 16 bits), accumulator frame (high 16 bits)
  uint32_t contactBits = 0;         // the renderer's last answer
  vrx::Tween<vmath::Vector3> jitter;

  // The ground material the contact bits select, 0 for none.
  int32_t GetContactMaterial() const {
    if ((contactBits & kContactMaterial140) != 0) return 140;
    if ((contactBits & kContactMaterial130) != 0) return 130;
    return 0;
  }
};

}  // namespace tenvo::chara

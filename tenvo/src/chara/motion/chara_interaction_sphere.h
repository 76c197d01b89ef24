// The small sphere at the feet of the player and the party members that the scene renderer tests
// against the ground's materials: it trembles more the faster the chara moves, and the renderer's
// answer, a word of contact bits read back a few frames later, tells the chara which ground
// material it stands on.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "chara/model/chara_sphere_feedback.h"

namespace tenvo::chara {

class Actor;

struct InteractionSphere {
  // Contact bits selecting a ground material: 140 first, failing it 130.
  static constexpr uint32_t kContactMaterial140 = 0x2000000;
  static constexpr uint32_t kContactMaterial130 = 0x1000000;
  static constexpr uint32_t kNoRequest = SphereReadbackRing::kNoRequest;

  // Moves the jitter on, places the sphere at the chara's feet and eases its weight by the chara's
  // speed over the last frame (dt: the chara's scaled frame time).
  void Update(float dt);
  // Lists the sphere for this frame and keeps its read-back request going: an answered request
  // gives new contact bits and is asked again, a pending one is waited for. Without a ring the
  // request and the bits are left as they are.
  void Submit(InteractionSphereFeedback& feedback);

  // The ground material the contact bits select, 0 for none.
  int32_t GetContactMaterial() const {
    if ((contactBits & kContactMaterial140) != 0) return 140;
    if ((contactBits & kContactMaterial130) != 0) return 130;
    return 0;
  }

  Actor* owner = nullptr;
  // What the renderer reads; the frame's list points here.
  InteractionSphereRecord record;
  uint32_t requestId = kNoRequest;  // sphere index (low 16 bits), accumulator frame (high 16 bits)
  uint32_t contactBits = 0;         // the renderer's last answer
  vrx::Tween<vmath::Vector3> jitter;
};

}  // namespace tenvo::chara

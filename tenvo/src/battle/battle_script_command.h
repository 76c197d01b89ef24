// What the battle's script commands share with other command groups: turning a battle target code
// (0xFFCE to 0xFFFF) into a position, a rotation and a yaw relative to a character.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class ScriptCommand {
 public:
  static constexpr uint32_t kCodeNone = 0xFFFF;
  static constexpr uint32_t kCodeSelf = 0xFFFE;
  static constexpr uint32_t kCodeDestination = 0xFFF0;
  static constexpr uint32_t kCodeTargetsCentre = 0xFFEF;
  static constexpr uint32_t kCodeSecondPosition = 0xFFE9;
  static constexpr uint32_t kCodeStoredRotation = 0xFFE8;
  static constexpr uint32_t kCodeThirdPosition = 0xFFE5;
  static constexpr uint32_t kCodeNearestEnemy = 0xFFE4;
  static constexpr uint32_t kCodeFirstPosition = 0xFFD1;
  static constexpr uint32_t kCodeAreaCentre = 0xFFD0;
  static constexpr uint32_t kCodeAreaCentreFacing = 0xFFCF;
  static constexpr uint32_t kCodeBraveSide = 0xFFCE;

  // `reference` is the rotation of the character the code is resolved for (null without one) and
  // `relative` that character (null without one). Every output given is first cleared (position
  // 0, rotation identity, yaw 0). 0xFFFF is true. The chara-based codes 0xFFFE (its position),
  // 0xFFF0 (its destination), 0xFFEF (its targets' centre) and 0xFFE4 (its nearest enemy) are
  // answered by the battle flow for `relative`'s battle chara: 0xFFFE, 0xFFEF and 0xFFE4 are false
  // without one, 0xFFF0 true. The stored positions and rotation (0xFFE9, 0xFFE8, 0xFFE5, 0xFFD1)
  // and the brave side (0xFFCE) wait on the battle chara's stored placements and the brave attack:
  // 0xFFE9 and 0xFFCE give false, the others true with the cleared outputs. 0xFFD0 gives the
  // turn-area centre with the battle area's rotation and the yaw of its forward axis; 0xFFCF with
  // a reference gives the centre turned by the reference's yaw, without one as 0xFFD0; both give
  // false while there is no battle area. Any other code is false.
  static bool ResolveTarget(uint32_t code, const vmath::Quat* reference, vmath::Vector3* position,
                            vmath::Quat* rotation, float* yaw, const chara::Actor* relative = nullptr);
};

}  // namespace tenvo::battle

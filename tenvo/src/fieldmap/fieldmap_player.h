// The field's player controller. This is the part the script runtime and the events read: the
// character the player controls and whether the player may control it. Input handling and
// control come with the field characters.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

class LookPoint;
class ObjectActor;

class Player {
 public:
  // None when null.
  chara::Actor* controlledChara = nullptr;
  // The map object the player examines; none when null.
  ObjectActor* examinedObject = nullptr;
  // The look point in interaction range; none when null.
  LookPoint* lookPoint = nullptr;
  // Whether the player's input moves the controlled chara; events switch it off and on.
  uint8_t controlEnabled = 1;
  // The leader's displacement since the previous frame, and whether the player pushes a move
  // this frame; the field camera follows both.
  vmath::Vector3 moveDelta{0.0f, 0.0f, 0.0f};
  bool hasMoveInput = false;
};

}  // namespace tenvo::fieldmap

// The door behaviour of a map object (kind 1): a state machine that opens the door towards one of
// its two sides and closes it again, the characters that hold it open, and opening it at once for
// a character that stands in its opening. Opening on touch, the player's arm animation and closing
// by itself when nobody is near come with the field's characters and cameras.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_state_machine.h"
#include "fieldmap/fieldmap_object_behavior.h"

namespace vrx {
class Collider;
}
namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

class DoorBehavior : public ObjectBehavior {
 public:
  // States 2-4 open the door towards its front (side 1), 5-7 towards its back (side 2).
  enum State : int32_t {
    kStateClosed = 0,
    kStateOpenDelay = 1,
    kStateOpen1 = 2,
    kStateOpenWait1 = 3,
    kStateClose1 = 4,
    kStateOpen2 = 5,
    kStateOpenWait2 = 6,
    kStateClose2 = 7,
    kStateCount
  };
  // Object flags that lock the door on one side each.
  static constexpr uint32_t kFlagLockedFront = 0x20000;
  static constexpr uint32_t kFlagLockedBack = 0x40000;
  // The capsule of a character without status parameters.
  static constexpr float kCharaRadius = 0.2f;
  static constexpr float kOpenDelaySeconds = 0.03335f;

  explicit DoorBehavior(ObjectActor* owner);

  void Update(float dt) override;
  // False without a character, for a door locked on either side, or when the character's capsule
  // touches none of the opening colliders. Otherwise the door goes at once to the open-wait state
  // that opens it away from the character (3 when the character stands in front, else 6), keeps
  // the character among those holding it open and steps once so that the state has begun.
  bool OpenFor(chara::Actor* chara);
  int32_t GetState() const { return states.GetCurrentState(); }

  vrx::StateMachine<DoorBehavior, kStateCount> states;
  // The colliders of the door's model that make up its opening; not owned.
  vrx::Array<vrx::Collider*> openingColliders;
  // The characters that touched the door since it last closed, without duplicates.
  vrx::Array<chara::Actor*> touchingCharas;
};

}  // namespace tenvo::fieldmap

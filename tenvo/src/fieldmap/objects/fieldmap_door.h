// The door behaviour of a map object (kind 1): a state machine that opens the door away from the
// character that walks into it and closes it once nobody is near and the camera is away, the
// characters that hold it open, the player's arm animation as it pushes, and the box that makes
// the door solid during a turn battle.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"

namespace vrx {
class BoxCollider;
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
  // The model colliders' group bit while the door is closed.
  static constexpr uint32_t kClosedGroup = 0x8;
  // The battle box's group while a turn battle runs.
  static constexpr uint32_t kBattleGroup = 0x80000000u;
  // Door types of the model's extra information: 3 opens by a trigger box and the camera's ray.
  static constexpr int32_t kTypeTrigger = 3;
  // Added to a character's radius for the capsule OpenFor tests.
  static constexpr float kCharaRadius = 0.2f;
  static constexpr float kOpenDelaySeconds = 0.03335f;
  // Beyond the half diagonal of the door's bounds a character lets the door close.
  static constexpr float kReachMargin = 2.0f;
  // The camera keeps the door open within this distance of its bounds.
  static constexpr float kCameraReach = 10.0f;
  // Character ids a turn battle places, which doors do not open for.
  static constexpr uint32_t kBattleChrIdFirst = 59900;
  static constexpr uint32_t kBattleChrIdLast = 59928;

  // Sets the closed state up, puts the model's mesh colliders in category 2, makes the object
  // solid in battles and builds the battle box (and for door type 3 the trigger box) over the
  // model's width and height. A static door logs and still works.
  explicit DoorBehavior(ObjectActor* owner);

  void Update(float dt) override;
  // Both close the door at once: the wait animation, the closed state and nobody holding it.
  void OnEventBegin(uint32_t kind, bool flag) override;
  void OnEventEnd(uint32_t kind, bool flag) override;
  // A character touching the closed door opens it away from itself after a short delay, unless
  // that side is locked; the player pushes with the arm on the opening side. False (no push)
  // for the leader while the field changes maps, and for the battle's own characters.
  bool OnActorHit(vrx::Actor* other, const vrx::collision::HitResult& hit) override;
  // The battle box's group: kBattleGroup while on, else 0. True.
  bool SetBattleCollision(bool on) override;
  // False without a character, for a door locked on either side, or when the character's
  // capsule (and for door type 3 the camera's line of sight) touches none of the model's
  // colliders. Otherwise the door goes at once to the open-wait state away from the character,
  // keeps the character among those holding it open and steps once so that the state has begun.
  bool OpenFor(chara::Actor* chara);
  // Characters that went beyond reach leave the list; true once none is left, the door is not
  // held open by its flag, a turn battle or field combat, and the camera is far enough. A door
  // without bounds cannot decide and stays open.
  bool CanClose();
  int32_t GetState() const { return states.GetCurrentState(); }
  int32_t GetDoorType() const { return doorType; }

  vrx::StateMachine<DoorBehavior, kStateCount> states;
  // Door type 3 only; held by the model instance.
  vrx::BoxCollider* triggerBox = nullptr;
  // Held by the map object as an extra collider.
  vrx::BoxCollider* battleBox = nullptr;
  // The characters that touched the door since it last closed, without duplicates.
  vrx::Array<chara::Actor*> touchingCharas;
  // "door_type" of the model's extra information; 0 without.
  int32_t doorType = 0;
};

inline constexpr char kMessageStaticDoor[] = "ドアが静的インスタンスです。正常に動作しません(obj = %s)";

}  // namespace tenvo::fieldmap

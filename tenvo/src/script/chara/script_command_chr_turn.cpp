// The character group's facing and surroundings: turns toward the field camera, toward the first
// free direction around a chara or to a reference's facing, the angle to a reference; and what the
// field scene tells about a chara's surroundings: lines of sight, the ground, charas in front, event
// boxes, the last frame's move, and where a chara's battle target stands.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_ray_cast.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_pair_tests.h"
#include "core/collision/collision_ray.h"
#include "core/scene/scene.h"
#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// 180 divided by pi, for the angles that go back to scripts in degrees.
constexpr float kRadiansToDegrees = 57.295776f;
// The free-direction probe: 16 candidates 22.5 degrees apart, alternating sides from the facing.
constexpr uint32_t kFreeDirectionCandidates = 16;
// An eighth of pi, so that 16 steps make a full circle.
constexpr float kFreeDirectionStep = 0.3926991f;
// Argument 5 of the turn command picks between these two masks: any value but zero takes this one,
// zero the narrow one.
constexpr uint32_t kFreeDirectionMaskWorld = 0x80000010u;
constexpr uint32_t kFreeDirectionMaskNarrow = 0x8u;
// The ground ray: 1.5 above a point down to 1000 below it, ground colliders only.
constexpr float kGroundRayUp = 1.5f;
constexpr float kGroundRayDown = 1000.0f;
constexpr uint32_t kGroundRayMask = 0x40u;
// The line of sight: collider groups and categories (static and model colliders).
constexpr uint32_t kSightRayGroups = 0x80000058u;
constexpr uint32_t kSightRayCategories = 5u;
// Charas flagged so (disabled, and flag 0x2) are not in front of anyone.
constexpr uint32_t kNotInFrontFlags = 0x3u;
// Event boxes of these kinds and above are left out of the any-box test.
constexpr uint32_t kAnyBoxKindLimit = 2;

// Drops the height and scales the rest to length 1. A vector that points straight up or down, or
// has no length, gives the zero vector instead of a division by zero.
vmath::Vector3 FlatUnit(const vmath::Vector3& v) {
  const vmath::Vector3 flat(v.x, 0.0f, v.z);
  const float length = vmath::Length(flat);
  return length > 0.0f ? flat * (1.0f / length) : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

// Yaw 0 looks along +z and a quarter turn along +x. This is the inverse of the atan2(x, z) used
// for the turns, so the two argument orders must stay matched.
vmath::Vector3 YawDirection(float yaw) { return vmath::Vector3(std::sin(yaw), 0.0f, std::cos(yaw)); }

// Reads three arguments in a row, starting at argument k.
vmath::Vector3 OffsetArgs(const Thread* thread, uint32_t k) {
  return vmath::Vector3(thread->GetArgFloat(k), thread->GetArgFloat(k + 1), thread->GetArgFloat(k + 2));
}

// The field's ground ray from `point`; the hit's height in *height.
bool GroundHeightAt(const vmath::Vector3& point, float* height) {
  // Without a field manager there is no hit. Callers set the height to 0 beforehand and use it
  // only when this returns true.
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr &&
         field->RayCastGround(point, height, nullptr, kGroundRayUp, kGroundRayDown, kGroundRayMask, nullptr);
}

// Whether a capsule along `direction` from the chara's look height meets a static collider of the
// field scene that the mask takes in (colliders flagged not to push never block).
bool IsDirectionBlocked(vrx::Scene* scene, const vmath::Vector3& from, const vmath::Vector3& direction, float radius,
                        float length, uint32_t mask) {
  vrx::Transform place;
  // The capsule is placed by its middle, so it is moved half its length along the direction: a
  // length of 4 puts the middle 2 units ahead, and the probe starts at the given point instead of
  // reaching behind it.
  place.position = from + direction * (length * 0.5f);
  place.UpdateLocalMatrix();
  // This transform stands alone, with no parent to update it, so its world matrix is taken from
  // the local one by hand. It has to be ready before the collider's update.
  place.worldMatrix = place.localMatrix;
  vrx::CapsuleCollider capsule;
  capsule.radius = radius;
  capsule.height = length;
  capsule.axis = vrx::kAxisCustom;
  capsule.customAxis = direction;
  capsule.category = vrx::Collider::kCategoryActor;
  capsule.mask = mask;
  // The collider only points at this local transform, so both are good for the length of this call
  // and must not be kept.
  capsule.transform = &place;
  // Comes after all fields are set and before the gathering below, which reads the bounds.
  capsule.Update();
  vrx::Array<vrx::Collider*> colliders;
  // The bounds only narrow the candidates down; the pair test in the loop decides whether the
  // capsule really meets one.
  scene->GatherStaticActorColliders(colliders, &capsule.bounds);
  for (vrx::Collider* collider : colliders) {
    if ((collider->flags & vrx::Collider::kFlagNoPush) != 0) continue;
    vrx::collision::HitResult hit;
    if (vrx::collision::HitTestColliders(&hit, &capsule, collider, true)) return true;
  }
  return false;
}

// Where the field player's field attack aims: its map-object target, else its chara target.
bool FieldAttackTargetPosition(vmath::Vector3* out) {
  // Writes the position only when it returns true. The map object is asked first, so it wins when
  // both targets are set.
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return false;
  if (fieldmap::ObjectActor* object = field->player.attackObjectTarget) {
    *out = object->GetTransform()->worldMatrix.GetTranslation();
    return true;
  }
  if (chara::Actor* target = field->player.attackTarget) {
    *out = target->GetTransform()->position;
    return true;
  }
  return false;
}

}  // namespace

// ---- Turns by rule ----

void CommandChr::ScpChrMatchRotation(Thread* thread) {
  // Argument 1 may name a whole group. Rate, offset, flags and easing are read once and shared,
  // while the reference is resolved anew for each chara, since its meaning can depend on who asks.
  const auto code = static_cast<uint32_t>(thread->GetArgInt(2));
  const float offset = thread->GetArgFloat(3) * vrx::kDegreesToRadians;
  const auto flags = static_cast<uint32_t>(thread->GetArgInt(5));
  const float rate = TurnRateArgument(thread->GetArgFloat(4), flags);
  const int32_t easing = thread->GetArgInt(6);
  vrx::Array<chara::Actor*> group;
  thread->GetActorList(static_cast<uint32_t>(thread->GetArgInt(1)), group);
  for (chara::Actor* chara : group) {
    vmath::Quat rotation = vmath::Quat::Identity();
    // A chara without a turn controller, or one whose reference does not resolve, is passed over
    // and the others still turn.
    if (chara->turnController == nullptr || !ResolveTargetPlace(thread, code, chara, nullptr, &rotation)) continue;
    // The offset is applied after the reference's rotation, so it turns about the vertical axis. A
    // reference facing yaw 90 with an offset of 30 gives 120 degrees. Only x and z of the result
    // are used, which drops the reference's tilt.
    const vmath::Vector3 facing = vmath::Rotate(vmath::Quat::RotationY(offset) * rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
    chara->turnController->TurnToYaw(std::atan2(facing.x, facing.z), rate, flags, easing, vrx::kDegreesToRadians);
  }
}

void CommandChr::ScpChrTurnControll(Thread* thread) {
  // The mode comes first here and the chara second. The meaning of the later arguments depends on
  // the mode, so each branch reads its own.
  const int32_t mode = thread->GetArgInt(1);
  chara::Actor* chara = ArgChara(thread, 2);
  if (chara == nullptr || chara->turnController == nullptr) return;
  const vmath::Vector3 here = chara->GetTransform()->position;
  if (mode == kTurnToCamera) {
    const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    if (field == nullptr || field->fieldCamera.data == nullptr) return;
    const vmath::Vector3 toward = field->fieldCamera.data->eye.current - here;
    // A camera at the chara's very position gives no direction. Written as a negated comparison,
    // the test also turns away a value that is not a number.
    if (!(vmath::LengthSqr(toward) > 0.0f)) return;
    const auto flags = static_cast<uint32_t>(thread->GetArgInt(4));
    // A turn speed goes where speeds are read (a rate or a time under flags 4 and 8), so that a
    // faster speed turns sooner.
    chara->turnController->TurnToYaw(std::atan2(toward.x, toward.z), TurnRateArgument(thread->GetArgFloat(3), flags),
                                     flags, thread->GetArgInt(5), vrx::kDegreesToRadians);
    return;
  }
  if (mode != kTurnToFreeDirection) return;
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  vrx::Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  if (scene == nullptr) return;
  const float radius = thread->GetArgFloat(3);
  const float length = thread->GetArgFloat(4);
  const uint32_t mask = thread->GetArgInt(5) != 0 ? kFreeDirectionMaskWorld : kFreeDirectionMaskNarrow;
  const float offset = thread->GetArgFloat(6) * vrx::kDegreesToRadians;
  const auto flags = static_cast<uint32_t>(thread->GetArgInt(8));
  // The probes start at head height above the chara's position, not at its feet.
  const vmath::Vector3 eye = here + vmath::Vector3(0.0f, chara->headHeight, 0.0f);
  const float facing = chara->GetYaw();
  for (uint32_t n = 0; n < kFreeDirectionCandidates; ++n) {
    // Candidate 0 is the facing itself, 1 is 22.5 degrees to the negative side, 2 is 22.5 to the
    // positive side, 3 is 45 to the negative side, and so on up to 15, which is straight behind.
    // The first free one is therefore among those that need the smallest turn.
    const float side = (n % 2) != 0 ? -1.0f : 1.0f;
    const float yaw = facing + side * static_cast<float>((n + 1) / 2) * kFreeDirectionStep;
    if (IsDirectionBlocked(scene, eye, YawDirection(yaw), radius, length, mask)) continue;
    // The offset is added only to the final turn and is not part of the probe: a free direction at
    // 45 degrees with an offset of 180 turns the chara to 225, its back to the free side.
    chara->turnController->TurnToYaw(yaw + offset, TurnRateArgument(thread->GetArgFloat(7), flags), flags,
                                     thread->GetArgInt(9), vrx::kDegreesToRadians);
    // The first free direction ends the search. If all 16 are blocked, the loop runs out and the
    // chara keeps its facing.
    return;
  }
}

void CommandChr::ScpChrGetAngleTo(Thread* thread) {
  // Set before anything can fail, so that each early return leaves a defined 0.
  thread->SetResultFloat(0.0f);
  chara::Actor* chara = ArgChara(thread, 1);
  vmath::Vector3 place;
  if (chara == nullptr || !ResolveTargetPlace(thread, static_cast<uint32_t>(thread->GetArgInt(2)), chara, &place, nullptr)) {
    return;
  }
  // The chara's own method measures the angle in radians; argument 3 is passed on as a switch, and
  // the result is turned into degrees for the script.
  const float angle = chara->GetAngleTo(place - chara->GetTransform()->position, thread->GetArgInt(3) != 0);
  thread->SetResultFloat(angle * kRadiansToDegrees);
}

// ---- Surroundings ----

void CommandChr::ScpChrIsChrInFront(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (chara == nullptr || field == nullptr) {
    thread->SetResultFloat(0.0f);
    return;
  }
  const float reach = thread->GetArgFloat(2);
  // A negative limit stands for 180, the largest angle possible, so every direction counts. Zero
  // is kept as it is. The limit is measured to either side of the facing, so 45 covers a cone of
  // 90 degrees.
  const float limit = thread->GetArgFloat(3) < 0.0f ? 180.0f : thread->GetArgFloat(3);
  const vmath::Vector3 here = chara->GetTransform()->position;
  const vmath::Vector3 facing = FlatUnit(chara->GetFacing());
  int32_t found = 0;
  {
    // The list is walked under its lock, and the block ends the lock before the result is written.
    plat::ScopedLock lock(field->charaListLock);
    for (chara::Actor* other : field->charas) {
      if (other == nullptr || other == chara || (other->charaFlags & kNotInFrontFlags) != 0) continue;
      // Reach is compared with the distance between surfaces, so a large chara counts from further
      // away than a small one at the same position.
      if (chara->GetSurfaceDistance(*other) > reach) continue;
      const vmath::Vector3 toward = FlatUnit(other->GetTransform()->position - here);
      // Rounding can push the product of two unit vectors slightly past 1, where acos gives no
      // number, hence the clamp. A chara exactly above or below has a zero direction, which makes
      // the product 0 and the angle about 90 degrees.
      const float angle = std::acos(std::clamp(vmath::Dot(facing, toward), -1.0f, 1.0f)) * kRadiansToDegrees;
      if (angle <= limit) {
        found = 1;
        break;
      }
    }
  }
  thread->SetResultInt(found);
}

void CommandChr::ScpChrGetMoveDistance(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr || !IsOperable(thread, chara)) return;
  // With argument 2 at zero the distance starts, and stays, at 0.
  float distance = thread->GetArgInt(2) != 0 ? chara->frameMoveLength : 0.0f;
  if (thread->GetArgInt(3) != 0) {
    const float step = thread->GetTimeStep();
    // Turns the frame's move into a speed: 0.1 units over a step of 0.05 gives 2 per second. A
    // step of zero, as when time stands still, gives 0 instead of a division by zero.
    distance = step > 0.0f ? distance / step : 0.0f;
  }
  thread->SetResultFloat(distance);
}

void CommandChr::ScpChrPlaceAtTarget(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  chara::Actor* reference = ArgChara(thread, 2);
  if (chara == nullptr || reference == nullptr) return;
  const battle::Manager* battles = battle::Manager::GetInstance();
  chara::Actor* target = battles != nullptr ? battles->GetTargetOf(reference) : nullptr;
  vmath::Vector3 point;
  if (target != nullptr) {
    // The battle target comes first. The field attack target is a fallback for a reference of the
    // player kind only; if neither exists, the result is 0 and the chara is not moved.
    point = target->GetTransform()->position;
  } else if (reference->kind != chara::kCharaKindPlayer || !FieldAttackTargetPosition(&point)) {
    thread->SetResultInt(0);
    return;
  }
  const vmath::Vector3 from = reference->GetTransform()->position;
  const float limit = thread->GetArgFloat(3);
  float distance = vmath::Length(point - from);
  if (limit > 0.0f && distance > limit) {
    // Pulls the point back toward the reference on the same line: a target 10 away with a limit of
    // 4 is scaled by 0.4 and ends up 4 away. The distance is above a positive limit here, so it
    // cannot be zero. A limit of zero or less means no limit.
    point = from + (point - from) * (limit / distance);
    distance = limit;
  }
  // Out arguments are counted from 0, while the ones read are counted from 1. The script gets the
  // distance after the limit was applied.
  thread->SetOutArg(3, vrx::script::Value::FromFloat(distance));  // argument 4
  vrx::Transform* transform = chara->GetTransform();
  transform->position = point;
  // Both positions are set together, so the difference between them does not show the jump as
  // movement.
  transform->previousPosition = point;
  thread->SetResultInt(1);
}

void CommandChr::ScpChrCheckEventBox(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (chara == nullptr || field == nullptr) return;
  const vmath::Vector3 here = chara->GetTransform()->position;
  const auto index = static_cast<uint64_t>(static_cast<uint32_t>(thread->GetArgInt(2)));
  // The sign is tested on the argument itself, before the widened index is compared with the
  // count.
  const bool valid = thread->GetArgInt(2) >= 0 && index < field->eventBoxes.GetCount();
  fieldmap::EventBox* box = valid ? field->eventBoxes[index] : nullptr;
  const int32_t mode = thread->GetArgInt(3);
  if (mode == kEventBoxInside) {
    bool inside = false;
    // A box that was found is tested alone. With no box, whether from a negative index, one past
    // the end or an empty slot, the chara is tested against the boxes of kinds below the limit,
    // and the first that contains it settles the answer.
    if (box != nullptr) {
      inside = box->ContainsPoint(here);
    } else {
      for (const fieldmap::EventBox* any : field->eventBoxes) {
        if (any != nullptr && any->event_type < kAnyBoxKindLimit && any->ContainsPoint(here)) {
          inside = true;
          break;
        }
      }
    }
    thread->SetResultInt(inside ? 1 : 0);
  } else if (mode == kEventBoxSide) {
    int32_t side = 0;
    if (box != nullptr) {
      const vmath::Vector3 origin = box->GetTransform()->worldMatrix.GetTranslation();
      // Height is left out, so the side is judged on the ground plane only.
      const vmath::Vector3 away(here.x - origin.x, 0.0f, here.z - origin.z);
      if (vmath::LengthSqr(away) > 0.0f) {
        // Argument 4 is a yaw in degrees. At 0 the direction is +z, so a chara with a greater z
        // than the box gets 1 and one with a smaller z gets -1. A chara exactly level with the box
        // across that direction also gets -1; 0 is left for no box or no distance.
        side = vmath::Dot(away, YawDirection(thread->GetArgFloat(4) * vrx::kDegreesToRadians)) > 0.0f ? 1 : -1;
      }
    }
    thread->SetResultInt(side);
  }
}

void CommandChr::ScpChrSnapToGround(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  vrx::Transform* transform = chara->GetTransform();
  vmath::Vector3 point = transform->position;
  float height = 0.0f;
  // Without ground under the chara its height stays as it was, but the previous position is still
  // brought level with the current one below.
  if (GroundHeightAt(point, &height)) point.y = height;
  transform->position = point;
  transform->previousPosition = point;
}

void CommandChr::ScpChrGetGroundHeight(Thread* thread) {
  const auto code = static_cast<uint32_t>(thread->GetArgInt(1));
  vmath::Vector3 place;
  vmath::Quat rotation = vmath::Quat::Identity();
  if (!ResolveTargetPlace(thread, code, thread->GetActor(code), &place, &rotation)) return;
  float height = 0.0f;
  // The offset is turned by the reference's rotation, so (0, 0, 2) means two units in front of it,
  // whichever way it faces.
  const bool hit = GroundHeightAt(place + vmath::Rotate(rotation, OffsetArgs(thread, 2)), &height);
  // A miss writes 0 as the height, which could also be real ground; the result, 1 or 0, tells the
  // two apart. If the reference does not resolve, neither is written.
  thread->SetOutArg(4, vrx::script::Value::FromFloat(hit ? height : 0.0f));  // argument 5
  thread->SetResultInt(hit ? 1 : 0);
}

void CommandChr::ScpChrIsLineBlocked(Thread* thread) {
  chara::Actor* from = ArgChara(thread, 1);
  const chara::Actor* to = ArgChara(thread, 2);
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // Without both charas and a field scene no result is set, which differs from the 0 of a clear
  // line.
  if (from == nullptr || to == nullptr || field == nullptr || field->GetScene() == nullptr) return;
  // The line runs from centre to centre, and the callback gets the start and the asking chara
  // along with it. It keeps the outcome, so it must outlive the cast and is read only afterwards.
  const vmath::Vector3 start = from->GetCenterPosition();
  chara::RayCastCallback callback(start, from);
  field->GetScene()->RayCast(vrx::collision::Ray(start, to->GetCenterPosition(), kSightRayGroups, kSightRayCategories),
                             callback);
  thread->SetResultInt(callback.hit ? 1 : 0);
}

// Ties the facing and surroundings commands to their ids.
void CommandChr::SetTurnHandlers() {
  Bind(kMatchRotation, &CommandChr::ScpChrMatchRotation);
  Bind(kTurnControll, &CommandChr::ScpChrTurnControll);
  Bind(kGetAngleTo, &CommandChr::ScpChrGetAngleTo);
  Bind(kIsChrInFront, &CommandChr::ScpChrIsChrInFront);
  Bind(kGetMoveDistance, &CommandChr::ScpChrGetMoveDistance);
  Bind(kPlaceAtTarget, &CommandChr::ScpChrPlaceAtTarget);
  Bind(kCheckEventBox, &CommandChr::ScpChrCheckEventBox);
  Bind(kSnapToGround, &CommandChr::ScpChrSnapToGround);
  Bind(kGetGroundHeight, &CommandChr::ScpChrGetGroundHeight);
  Bind(kIsLineBlocked, &CommandChr::ScpChrIsLineBlocked);
}

}  // namespace tenvo::script

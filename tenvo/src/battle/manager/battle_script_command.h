// What the battle's script commands share with other command groups: turning a battle target code
// (0xFFCE to 0xFFFF) into a position, a rotation and a yaw relative to a character; and the
// services the battle command group calls to group, arrange and place charas.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class Chara;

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
  // 0, rotation identity, yaw 0). 0xFFFF is true. The chara-based codes are answered by the battle
  // flow for `relative`'s battle chara: 0xFFFE its position, 0xFFF0 its destination, 0xFFEF its
  // targets' centre, 0xFFE4 its nearest enemy, 0xFFD1, 0xFFE9 and 0xFFE5 its formation position,
  // the start of its action and its home, 0xFFE8 its home rotation with the yaw of its forward
  // axis, 0xFFCE a point beside it away from the brave attack's partner. Without a chara 0xFFF0,
  // 0xFFE8, 0xFFE5 and 0xFFD1 are true with the cleared outputs and the others false; 0xFFE9 is
  // false without a position output, 0xFFCE without a partner. 0xFFD0 gives the turn-area centre
  // with the battle area's rotation and the yaw of its forward axis; 0xFFCF with a reference gives
  // the centre turned by the reference's yaw, without one as 0xFFD0; both give false while there
  // is no battle area. Any other code is false.
  static bool ResolveTarget(uint32_t code, const vmath::Quat* reference, vmath::Vector3* position,
                            vmath::Quat* rotation, float* yaw, const chara::Actor* relative = nullptr);

  // ---- Defined with the battle flow (battleflow_script_command.cpp) ----
  // Group codes of ResolveActorGroup: every battle chara (benched reserve members left out), the
  // chara's targets, its script selection, the party members.
  static constexpr uint32_t kGroupAll = 0xFFEA;
  static constexpr uint32_t kGroupTargets = 0xFFEB;
  static constexpr uint32_t kGroupSelection = 0xFFE2;
  static constexpr uint32_t kGroupParty = 0xFFE1;
  static constexpr uint32_t kMaxGroupActors = 1024;
  using ActorGroup = vrx::FixedArray<chara::Actor*, kMaxGroupActors>;
  // Appends the actors the group code names for the battle chara of `actor`'s chr id to `out`;
  // whether `out` holds any.
  static bool ResolveActorGroup(const chara::Actor* actor, uint32_t code, ActorGroup& out);
  // The actors a script's battle chr id or battle group names for `owner` (null none), the
  // battle flow's scriptActors entry: 0xFFED the acting chara, else the next turn chara; 0xFFEC
  // the owner's current target; 0xFFE3 the entry of the owner's script selection at its cursor;
  // 0xFFE4 the owner's nearest enemy; 0xFFE0 the partner chara; 0xFFEE while a brave attack runs
  // the other chara of its pair; 0xFFB4 + i and 0xFFA0 + i entry i of the monsters and of the
  // party members in list order; the four group codes as ResolveActorGroup. Up to `capacity` into
  // `out`; how many. None while no turn battle runs.
  static uint32_t ResolveScriptActors(uint32_t code, const chara::Actor* owner, chara::Actor** out,
                                      uint32_t capacity);
  // Lays the charas out in `formation` (ArrangeSlots) around `centre`, the largest body first, and
  // places them (PlaceActor): flag 0x2 turns each to `angle`, 0x4 drops each onto the ground and
  // formation 2 moves each to a reachable spot near its slot. The largest body radius + spacing
  // placed; 0 with no chara or for an unknown formation.
  static float ArrangeCharas(Chara* const* charas, uint32_t count, int32_t formation, const vmath::Vector3& centre,
                             float spacing, uint32_t flags, float angle);
  // ArrangeCharas over the battle charas of the group the code names for `chara`; 0 without the
  // chara or with an empty group.
  static float ArrangeCharaGroup(const Chara* chara, int32_t formation, uint32_t groupCode,
                                 const vmath::Vector3& centre, float spacing, uint32_t flags, float angle);
  // The actor (its battle chara's actor) stands at `position` now and for the last frame, turned
  // by the Euler angles in its rotation order; its swaying bones settle and a battle chara's
  // followers come along.
  static void PlaceActor(chara::Actor* actor, const vmath::Vector3& position, const vmath::Vector3& angles);

  // A script's repeated wall measures: the battle frame of its last call and how many calls came
  // in that frame in a row.
  struct CollisionCallState {
    int32_t frame = 0;
    int32_t repeat = 0;
  };
  static constexpr float kWallRayLength = 50.0f;
  static constexpr uint32_t kWallRayMask = 0x80000050u;
  // Surfaces that rise more steeply than this (degrees) count as walls; flatter ones are floors.
  static constexpr float kWallMinSlope = 45.0f;
  // The distance from the actor's position + `offset` to the nearest wall within 50 units along
  // its forward axis turned by the Euler angles (in its rotation order); -1 when there is none.
  // Flag of SetTargetsPull: a target the pull takes starts its hit reaction.
  static constexpr uint32_t kPullReact = 0x1;
  // For each of the chara's targets its current skill hits: with `apply` the target's knock-back
  // motion takes the point and, unless its actor is pinned (chara flag 0x10000), starts afresh with
  // the duration (0: -1, no pull), the speed, the two angles and the flags, and kPullReact starts
  // its hit reaction on a plain hit. Whether any hit target's pull still runs (duration above 0).
  static bool SetTargetsPull(Chara* chara, const vmath::Vector3& point, float duration, float speed, float startAngle,
                             float endAngle, uint32_t flags, bool apply);
  static float BtlGetCollisionDistance(CollisionCallState* state, chara::Actor* actor,
                                       const vmath::Vector3& offset, const vmath::Vector3& angles);
};

}  // namespace tenvo::battle

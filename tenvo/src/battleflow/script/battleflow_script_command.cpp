/*
 * Answers battle script commands that ask where charas stand, who a numeric code refers to, and
 * how a group is laid out. Layout runs as a chain: ArrangeCharaGroup turns a group code into
 * actors and then battle charas, ArrangeCharas sorts them and asks ArrangeSlots for bare
 * positions, and PlaceActor writes the transforms. Code lookups read the battle manager's chara
 * list and the per-chara target and selection data, so they give little or nothing without a
 * manager. The remaining functions measure the distance to a wall, push a skill's pull onto its
 * targets, and rescale a value to a new maximum.
 */
#include "battleflow/script/battleflow_script_command.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_script_command.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_ray_cast.h"
#include "core/collision/collision_ray.h"
#include "core/scene/scene.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "platform/plat_sync.h"

namespace tenvo::battle {

namespace {

constexpr float kArrangePi = 3.14159265358979f;
constexpr float kArrangeDegrees = kArrangePi / 180.0f;

// Angle 0 lies on +Z and growing angles move towards -X, the opposite turn to TurnAboutY, which
// takes +Z towards +X. Height stays that of the centre.
vmath::Vector3 ArrangeRing(const vmath::Vector3& centre, float angle, float spacing) {
  return centre + vmath::Vector3(-std::sin(angle) * spacing, 0.0f, std::cos(angle) * spacing);
}

// How far the brave side lies from the chara, and its turn off the line from the move point.
constexpr float kBraveSideDistance = 5.0f;
constexpr float kBraveSideTurn = 0.2617994f;

vmath::Vector3 TurnAboutY(const vmath::Vector3& v, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  return vmath::Vector3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

// A point 5 units from the chara along the line from its move point, turned 15 degrees to the side
// away from `partner`; the chara's facing stands in for the line when the move point is missing or
// on the chara.
vmath::Vector3 BraveSidePoint(const Chara& chara, const Chara* partner) {
  const vmath::Vector3 from = chara.actor->GetTransform()->position;
  vmath::Vector3 line(0.0f, 0.0f, 0.0f);
  // The line runs from the move point to the chara, so extending it from the chara leads further
  // away from the move point.
  if (chara.movePoint != nullptr) line = from - chara.movePoint->GetTransform()->position;
  // Height is dropped before the length is taken, so the 5 units are measured on the ground plane
  // and the result keeps the chara's own height.
  line.y = 0.0f;
  float length = std::sqrt(line.x * line.x + line.z * line.z);
  if (length <= 0.0f) {
    const float yaw = chara.actor->GetYaw();
    line = vmath::Vector3(std::sin(yaw), 0.0f, std::cos(yaw));
    // The facing vector already has length 1, and setting this keeps the division below from
    // dividing by zero.
    length = 1.0f;
  }
  line = line * (kBraveSideDistance / length);
  const vmath::Vector3 left = from + TurnAboutY(line, kBraveSideTurn);
  const vmath::Vector3 right = from + TurnAboutY(line, -kBraveSideTurn);
  if (partner == nullptr || partner->actor == nullptr) return left;
  const vmath::Vector3 other = partner->actor->GetTransform()->position;
  // Squared ground distance is enough here, as only the order of the two candidates matters.
  const auto distance = [&other](const vmath::Vector3& p) {
    const float dx = p.x - other.x;
    const float dz = p.z - other.z;
    return dx * dx + dz * dz;
  };
  // On a tie the left point wins, which is also the choice when there is no partner to avoid.
  return distance(left) >= distance(right) ? left : right;
}

}  // namespace

// Walks the slots in order and writes only the occupied ones, so `out` is filled without gaps and
// needs room for `count` entries. The order matters to ArrangeCharas, which gives its largest
// chara the first entry. A count of 0 succeeds without touching `out`.
bool ArrangeSlots(int32_t formation, uint32_t count, const vmath::Vector3& centre, float spacing, uint32_t flags,
                  float angle, vmath::Vector3* out) {
  if (formation < 0 || formation > 4) return false;
  if (count == 0) return true;
  const bool freeSlot = (flags & kArrangeFreeSlot) != 0;
  // The ring formations take the angle only through this base, so without the negate flag they
  // ignore it. The line formations below use the angle directly and are not affected by the base.
  float base = (flags & kArrangeNegateAngle) != 0 ? -angle : 0.0f;
  if (freeSlot) base += kArrangePi;
  // The free slot widens the division of the ring: three charas with a free slot stand on a ring
  // cut into four steps of 90 degrees, not three of 120.
  const uint32_t slots = count + (freeSlot ? 1 : 0);
  uint32_t placed = 0;
  for (uint32_t slot = 0; slot < slots && placed < count; ++slot) {
    switch (formation) {
      case 0:
        // Slot 0 is the centre, so the first ring slot is the one left free. With four charas and
        // no free slot, the ring holds three at base + 0, 120 and 240 degrees. The division by
        // slots - 1 is reached only from slot 1 on, when slots is at least 2.
        if (freeSlot && slot == 1) continue;
        out[placed++] = slot == 0 ? centre
                                  : ArrangeRing(centre, base + 360.0f / static_cast<float>(slots - 1) *
                                                                   static_cast<float>(slot - 1) * kArrangeDegrees,
                                                spacing);
        break;
      case 1:
      case 2:
        // The gap is the slot at the base angle itself, which the free-slot flag has turned by
        // half a turn.
        if (freeSlot && slot == 0) continue;
        out[placed++] =
            ArrangeRing(centre, base + 360.0f / static_cast<float>(slots) * static_cast<float>(slot) * kArrangeDegrees,
                        spacing);
        break;
      default: {
        float offset = 0.0f;
        if (formation == 3) {
          // 0, +1, -1, +2, -2 ... from the middle; the free slot is the middle one.
          const uint32_t step = freeSlot ? slot + 1 : slot;
          const float reach = static_cast<float>((step + 1) / 2);
          // Odd steps go to the positive side and even ones to the negative. Three charas at
          // spacing 2 without a free slot get steps 0, 1, 2 and so offsets 0, +2, -2.
          offset = (step % 2 == 1 ? reach : -reach) * spacing;
          if (count % 2 == 0) offset += spacing / 2.0f;
        } else {
          // Runs from the positive end to the negative, centred on 0: three charas at spacing 2
          // get 3 - 1 - 0 = 2, then 0, then -2.
          offset = static_cast<float>(count) * spacing / 2.0f - spacing / 2.0f - static_cast<float>(slot) * spacing;
        }
        if (freeSlot && slot + 1 == slots) continue;
        const vmath::Vector3 along = formation == 3 ? vmath::Vector3(1.0f, 0.0f, 0.0f) : vmath::Vector3(0.0f, 0.0f, 1.0f);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // The line turned by the angle about the vertical axis.
        const vmath::Vector3 turned(along.x * c + along.z * s, 0.0f, -along.x * s + along.z * c);
        out[placed++] = centre + turned * offset;
        break;
      }
    }
  }
  return true;
}

// Matches the battle chara by actor pointer, unlike GroupOwner, which compares chr ids. `position`
// is written only on success, so a caller's value survives a false return.
bool ResolveCharaTarget(uint32_t code, const chara::Actor* relative, vmath::Vector3* position, vmath::Quat* rotation) {
  const Manager* manager = Manager::GetInstance();
  const Chara* own = nullptr;
  if (manager != nullptr && relative != nullptr) {
    for (const Chara* chara : manager->charas) {
      if (chara->actor == relative) {
        own = chara;
        break;
      }
    }
  }
  // Cases that succeed without a battle chara leave this as it is, so the caller then receives the
  // origin together with true.
  vmath::Vector3 found(0.0f, 0.0f, 0.0f);
  bool resolved = false;
  switch (code) {
    case ScriptCommand::kCodeSelf:
      resolved = own != nullptr;
      if (resolved) found = own->actor->GetTransform()->position;
      break;
    case ScriptCommand::kCodeDestination:
      if (own != nullptr) own->GetDestinationPosition(found);
      resolved = true;
      break;
    case ScriptCommand::kCodeTargetsCentre: {
      // A battle chara can only have been found through the manager, so passing this check also
      // makes the manager use below valid.
      if (own == nullptr) break;
      uint32_t count = 0;
      for (const TargetEntry& target : own->targets) {
        const Chara* chara = target.chara;
        if (chara == nullptr || chara->actor == nullptr) continue;
        // Reserve members on the bench stand apart from the fight.
        bool benched = chara->actor->kind == chara::kCharaKindReserve && chara->IsPlayerSide(true);
        // One match in the joined list clears the flag, so a reserve member who has joined the
        // fight counts towards the centre.
        for (const Chara* joined : manager->joinedCharas) benched &= joined != chara;
        if (benched) continue;
        found += chara->actor->GetTransform()->position;
        ++count;
      }
      // No usable target means failure, which also keeps the average from dividing by zero.
      resolved = count != 0;
      if (resolved) found = found * (1.0f / static_cast<float>(count));
      break;
    }
    case ScriptCommand::kCodeNearestEnemy: {
      const Chara* nearest = own != nullptr ? manager->FindNearestEnemy(own) : nullptr;
      resolved = nearest != nullptr;
      if (resolved) found = nearest->actor->GetTransform()->position;
      break;
    }
    case ScriptCommand::kCodeSecondPosition:
      resolved = own != nullptr && position != nullptr;
      if (resolved) found = own->actionStartPos;
      break;
    case ScriptCommand::kCodeStoredRotation:
      if (own != nullptr && rotation != nullptr) *rotation = own->homeRot;
      resolved = true;
      break;
    case ScriptCommand::kCodeThirdPosition:
      if (own != nullptr) found = own->homePos;
      resolved = true;
      break;
    case ScriptCommand::kCodeFirstPosition:
      if (own != nullptr) found = own->formationPos;
      resolved = true;
      break;
    case ScriptCommand::kCodeBraveSide: {
      const Chara* partner = manager != nullptr && manager->braveAttack != nullptr ? manager->braveAttack->partner : nullptr;
      if (partner == nullptr) break;
      // The partner alone decides success. Without a battle chara for `relative` the result is
      // still true, but the position is the origin.
      resolved = true;
      if (own == nullptr || own->actor == nullptr) break;
      found = BraveSidePoint(*own, partner);
      break;
    }
    default:
      break;
  }
  if (resolved && position != nullptr) *position = found;
  return resolved;
}

namespace {

// The battle chara whose actor has the chr id of `actor`.
const Chara* GroupOwner(const Manager& manager, const chara::Actor* actor) {
  if (actor == nullptr) return nullptr;
  for (const Chara* chara : manager.charas) {
    if (chara->actor != nullptr && chara->actor->chrId == actor->chrId) return chara;
  }
  return nullptr;
}

bool GroupAdd(ScriptCommand::ActorGroup& out, chara::Actor* actor) {
  return actor != nullptr && out.Add(actor);
}

// The ground 1.5 above to 1000 below `position`, or `position` itself without a hit.
constexpr float kArrangeGroundUp = 1.5f;
constexpr float kArrangeGroundDown = 1000.0f;
constexpr uint32_t kArrangeGroundMask = 64;

}  // namespace

// Adds to `out` without emptying it first, so the return value tells whether the group holds
// anything at all, including entries the caller put there earlier. An unknown code therefore adds
// nothing and reports only what was already present.
bool ScriptCommand::ResolveActorGroup(const chara::Actor* actor, uint32_t code, ActorGroup& out) {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return !out.IsEmpty();
  const Chara* owner = GroupOwner(*manager, actor);
  switch (code) {
    case kGroupAll:
      for (Chara* chara : manager->charas) {
        if (chara->actor == nullptr) continue;
        bool benched = chara->actor->kind == chara::kCharaKindReserve && chara->IsPlayerSide(true);
        // The same bench test as in ResolveCharaTarget. The targets and selection groups do not
        // apply it, so a benched reserve listed there is still added.
        for (const Chara* joined : manager->joinedCharas) benched &= joined != chara;
        if (!benched) GroupAdd(out, chara->actor);
      }
      break;
    case kGroupTargets:
      if (owner == nullptr) break;
      for (const TargetEntry& target : owner->targets) {
        if (target.chara != nullptr) GroupAdd(out, target.chara->actor);
      }
      break;
    case kGroupSelection:
      if (owner == nullptr || owner->scriptSelection == nullptr) break;
      for (Chara* chara : owner->scriptSelection->charas) {
        if (chara != nullptr) GroupAdd(out, chara->actor);
      }
      break;
    case kGroupParty: {
      vrx::FixedArray<Chara*, Manager::kMaxCharas> party;
      manager->SelectCharas(owner, party, Manager::kSelectParty);
      for (Chara* chara : party) GroupAdd(out, chara->actor);
      break;
    }
    default:
      break;
  }
  return !out.IsEmpty();
}

// Writes up to `capacity` actors for a group code and at most one for any other code, returning
// the number written. Outside an active turn battle the result is 0, and `out` is left alone.
uint32_t ScriptCommand::ResolveScriptActors(uint32_t code, const chara::Actor* owner, chara::Actor** out,
                                            uint32_t capacity) {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr || manager->turnBattleActive == 0 || out == nullptr || capacity == 0) return 0;
  if (code == kGroupAll || code == kGroupTargets || code == kGroupSelection || code == kGroupParty) {
    ActorGroup group;
    ResolveActorGroup(owner, code, group);
    uint32_t count = 0;
    for (chara::Actor* actor : group) {
      // A group larger than the caller's array is cut off here, keeping the first actors in group
      // order.
      if (count >= capacity) break;
      out[count++] = actor;
    }
    return count;
  }
  const Chara* self = nullptr;
  {
    // The lock covers only the search for the owner and is released before the code is resolved.
    plat::ScopedLock lock(manager->battleLock);
    self = GroupOwner(*manager, owner);
  }
  // Picks the i-th chara of a filtered selection. An index past its end gives null, which ends as
  // a result of 0 below.
  const auto listed = [manager, self](uint32_t mask, uint32_t i) -> const Chara* {
    vrx::FixedArray<Chara*, Manager::kMaxCharas> selected;
    manager->SelectCharas(self, selected, mask);
    return i < selected.GetCount() ? selected[i] : nullptr;
  };
  chara::Actor* found = nullptr;
  const Chara* chara = nullptr;
  if (code == 0xFFED) {
    // Between turns nobody is acting, so the chara whose turn comes next stands in.
    chara = manager->actingChara != nullptr ? manager->actingChara : manager->GetNextTurnChara(true);
  } else if (code == 0xFFEC) {
    found = self != nullptr ? self->targetActor : nullptr;
  } else if (code == 0xFFE3) {
    const ScriptCharaSelection* selection = self != nullptr ? self->scriptSelection : nullptr;
    // The sign is tested before the cast, as a negative cursor would otherwise turn into a huge
    // unsigned index.
    if (selection != nullptr && selection->cursor >= 0 &&
        static_cast<uint32_t>(selection->cursor) < selection->charas.GetCount()) {
      chara = selection->charas[static_cast<uint32_t>(selection->cursor)];
    }
  } else if (code == kCodeNearestEnemy) {
    chara = manager->FindNearestEnemy(self);
  } else if (code == 0xFFE0) {
    chara = manager->partnerChara;
  } else if (code == 0xFFEE) {
    const BraveAttack* brave = manager->braveAttack;
    // Gives the other half of the pair: the partner gets the initiator, and any other chara gets
    // the partner.
    if (brave != nullptr && brave->active) chara = self == brave->partner ? brave->initiator : brave->partner;
  } else if (code >= 0xFFB4 && code <= 0xFFBD) {
    // The code's distance from the start of its range is the index, so 0xFFB6 asks for index 2 of
    // the monsters. The party range below works the same way.
    chara = listed(Manager::kSelectMonsters, code - 0xFFB4);
  } else if (code >= 0xFFA0 && code <= 0xFFA7) {
    chara = listed(Manager::kSelectParty, code - 0xFFA0);
  }
  if (chara != nullptr) found = chara->actor;
  if (found == nullptr) return 0;
  out[0] = found;
  return 1;
}

// Sorts, lays out and places the charas, returning the largest body radius plus spacing, or 0 when
// there is nobody to place or the formation is unknown. Null entries and charas without an actor
// are dropped first, so they take up no slot.
float ScriptCommand::ArrangeCharas(Chara* const* charas, uint32_t count, int32_t formation,
                                   const vmath::Vector3& centre, float spacing, uint32_t flags, float angle) {
  vrx::FixedArray<Chara*, Manager::kMaxCharas> sorted;
  for (uint32_t i = 0; charas != nullptr && i < count; ++i) {
    if (charas[i] != nullptr && charas[i]->actor != nullptr) sorted.Add(charas[i]);
  }
  if (sorted.IsEmpty()) return 0.0f;
  // The largest body comes first and so gets the first slot, which is the centre in formation 0.
  // The stable sort keeps the caller's order between equal radii, so repeated calls give the same
  // layout.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Chara* a, const Chara* b) { return a->GetBodyRadius() > b->GetBodyRadius(); });
  vmath::Vector3 spots[Manager::kMaxCharas];
  if (!ArrangeSlots(formation, sorted.GetCount(), centre, spacing, flags, angle, spots)) return 0.0f;
  Manager* manager = Manager::GetInstance();
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  float widest = 0.0f;
  for (uint32_t i = 0; i < sorted.GetCount(); ++i) {
    Chara* chara = sorted[i];
    // Starts as the plain slot, so a ground ray that misses leaves the height of the layout
    // unchanged.
    vmath::Vector3 spot = spots[i];
    if (formation == 2 && manager != nullptr) {
      manager->FindMovePosition(chara, chara->GetBodyRadius(), spots[i], 0.0f, spacing, &spot, 0x1);
    }
    // This runs after the move search so that the ground is sampled under the final spot, not
    // under the slot it came from.
    if ((flags & kArrangeToGround) != 0 && field != nullptr) {
      float height = 0.0f;
      if (field->RayCastGround(spot, &height, nullptr, kArrangeGroundUp, kArrangeGroundDown, kArrangeGroundMask,
                               chara->actor)) {
        spot.y = height;
      }
    }
    const float yaw = (flags & kArrangeFaceAngle) != 0 ? angle : chara->actor->GetYaw();
    PlaceActor(chara->actor, spot, vmath::Vector3(0.0f, yaw, 0.0f));
    widest = std::max(widest, chara->GetBodyRadius() + spacing);
  }
  return widest;
}

float ScriptCommand::ArrangeCharaGroup(const Chara* chara, int32_t formation, uint32_t groupCode,
                                       const vmath::Vector3& centre, float spacing, uint32_t flags, float angle) {
  if (chara == nullptr || chara->actor == nullptr) return 0.0f;
  ActorGroup actors;
  if (!ResolveActorGroup(chara->actor, groupCode, actors)) return 0.0f;
  vrx::FixedArray<Chara*, Manager::kMaxCharas> group;
  for (chara::Actor* actor : actors) {
    // Actors without a battle chara are skipped, and a refused Add ends the gathering with what
    // fits.
    if (actor->battleChara != nullptr && !group.Add(actor->battleChara)) break;
  }
  return ArrangeCharas(group.GetData(), group.GetCount(), formation, centre, spacing, flags, angle);
}

// Teleports the actor: rotation and position are replaced outright, with the angles read in the
// transform's own rotation order.
void ScriptCommand::PlaceActor(chara::Actor* actor, const vmath::Vector3& position, const vmath::Vector3& angles) {
  if (actor == nullptr) return;
  vrx::Transform* transform = actor->GetTransform();
  transform->rotation = vrx::MakeQuaternionFromEuler(angles, transform->rotationOrder);
  transform->position = position;
  // The previous position follows as well, so the difference between the two is zero and the jump
  // does not look like movement.
  transform->previousPosition = position;
  // The bones and followers are reset after the transform is written, so that they start from the
  // new place.
  actor->ResetDynamicBone(1, 1);
  if (actor->battleChara != nullptr) actor->battleChara->ResetFollowers(true);
}

namespace {

// Keeps the nearest hit on a surface steeper than a floor.
class WallRayCastCallback : public vrx::SceneRayCastCallback {
 public:
  explicit WallRayCastCallback(const vmath::Vector3& start_) : start(start_) {}

  void OnHit(vrx::Actor*, vrx::Collider*, const vrx::collision::HitResult& hit) override {
    // The clamp keeps a normal slightly longer than 1 from turning asin into NaN. A flat floor has
    // y = 1, elevation 90 and slope 0, and is skipped; an upright wall has y = 0 and slope 90.
    const float elevation = std::asin(std::clamp(hit.normal.y, -1.0f, 1.0f)) / kArrangeDegrees;
    if (90.0f - elevation <= ScriptCommand::kWallMinSlope) return;
    const float distance = vmath::Length(hit.position - start);
    // The hits may come in any order, so each is compared with the best so far; a negative value
    // marks that there is none.
    if (nearest < 0.0f || distance < nearest) nearest = distance;
  }

  vmath::Vector3 start;
  float nearest = -1.0f;  // none yet
};

}  // namespace

// Casts one ray from the actor and returns the distance to the nearest steep surface, or -1 when
// there is no actor, no scene or no such hit.
float ScriptCommand::BtlGetCollisionDistance(CollisionCallState* state, chara::Actor* actor,
                                             const vmath::Vector3& offset, const vmath::Vector3& angles) {
  if (state != nullptr) {
    const Manager* manager = Manager::GetInstance();
    const int32_t frame = manager != nullptr ? static_cast<int32_t>(manager->frameCounter) : 0;
    // Counts calls within one frame: the first gives 0, the second 1, and a new frame starts again
    // at 0.
    state->repeat = frame == state->frame ? state->repeat + 1 : 0;
    state->frame = frame;
  }
  if (actor == nullptr) return -1.0f;
  const vrx::Scene* scene = nullptr;
  if (const fieldmap::Manager* field = fieldmap::Manager::GetInstance()) scene = field->GetScene();
  // The field's scene is preferred; the actor's own serves when there is no field or the field has
  // none.
  if (scene == nullptr) scene = actor->GetScene();
  if (scene == nullptr) return -1.0f;
  const vrx::Transform* transform = actor->GetTransform();
  const vmath::Quat turn = vrx::MakeQuaternionFromEuler(angles, transform->rotationOrder);
  // The angles are applied within the actor's own rotation, so zero angles look straight ahead.
  // The offset below is added along world axes and does not turn with the actor.
  const vmath::Vector3 forward = vmath::Rotate(transform->rotation * turn, vmath::Vector3::ZAxis());
  const vmath::Vector3 start = transform->position + offset;
  const vrx::collision::Ray ray(start, start + forward * kWallRayLength, kWallRayMask, chara::kCharaRayFlags);
  WallRayCastCallback callback(start);
  scene->RayCast(ray, callback);
  return callback.nearest;
}

// With `apply` false this only asks whether a target that the current skill hits has a pull with a
// positive duration; with it true the pull is written first and then judged the same way.
bool ScriptCommand::SetTargetsPull(Chara* chara, const vmath::Vector3& point, float duration, float speed,
                                   float startAngle, float endAngle, uint32_t flags, bool apply) {
  // A pinned actor keeps its own pull; a hit whose result has only the plain-hit bit of these reacts.
  constexpr uint32_t kPinned = 0x10000;
  constexpr uint32_t kReactMask = 0x25;
  if (chara == nullptr || chara->GetObject() == nullptr) return false;
  bool pulled = false;
  for (const TargetEntry& entry : chara->targets) {
    Chara* target = entry.chara;
    if (target == nullptr || target->GetObject() == nullptr) continue;
    const uint32_t hit = chara->GetObject()->CheckHit(target->GetObject(), chara->currentSkill, 0, false);
    if (hit == 0) continue;
    Chara::KnockBack& pull = target->knockBack;
    if (apply) {
      // The source point is updated even for a pinned actor, whose timing, speed and angles stay
      // as they were.
      pull.source = point;
      if (target->actor == nullptr || (target->actor->charaFlags & kPinned) == 0) {
        pull.elapsed = 0.0f;
        pull.flags = flags;
        // A duration of 0 is stored as -1, which the test at the end of the loop does not count as
        // pulled.
        pull.duration = duration == 0.0f ? -1.0f : duration;
        pull.speed = speed;
        pull.startAngle = startAngle;
        pull.endAngle = endAngle;
      }
      // A hit value of 0x3 masks to 1 and reacts, while 0x5 masks to 5 and does not.
      if ((flags & kPullReact) != 0 && (hit & kReactMask) == 1) target->StartDamageReaction(chara, 1);
    }
    if (pull.duration > 0.0f) pulled = true;
  }
  return pulled;
}

// 50 of 200 carried to 300 gives 75. The division drops the fraction, so 1 of 1000 carried to 100
// would give 0 and is raised to 1.
int32_t CarryRatio(int32_t value, int32_t recordedMax, int32_t currentMax) {
  if (recordedMax == 0) return 0;
  // Two large 32-bit factors can exceed 32 bits, so the product is formed in 64 and clamped back
  // to the 32-bit range afterwards.
  const int64_t carried = int64_t{value} * int64_t{currentMax} / int64_t{recordedMax};
  const int64_t floor = value > 0 ? 1 : std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::clamp<int64_t>(carried, floor, std::numeric_limits<int32_t>::max()));
}

}  // namespace tenvo::battle

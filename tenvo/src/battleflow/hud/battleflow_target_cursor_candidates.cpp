// What the target cursor points at in a turn battle: the lock-on step through the battle charas
// by angle, the first target of a skill the acting chara begins to aim, the aimed chara, the point
// within reach or along a line with their validity, the point moved by stick, keys and mouse, and
// the marker dropped onto the ground.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_target_cursor.h"
#include "camera/camera_controller.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_ray_cast.h"
#include "core/input/input.h"
#include "core/scene/scene_navigation_path.h"
#include "core/ui/ui_item.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "shell/shell_key_config.h"

namespace tenvo::battle {
namespace {

// Area flag bits beyond the chara and point ones the cursor knows.
constexpr uint32_t kAreaPlaced = 0x2;
constexpr uint32_t kAreaInsideMoveArea = 0x8;
// SetupSkillTargets tests this bit before the line bit, so a shape carrying both is aimed by
// UpdateReachPoint alone.
constexpr uint32_t kAreaReachPoint = 0x10;
constexpr uint32_t kAreaLinePoint = 0x20;
constexpr uint32_t kAreaBattleCentre = 0x80;
// All of these: the point is placed freely within the skill's reach.
constexpr uint32_t kAreaFreePlacement = 0x11e;
// A point in reach keeps this far from the acting chara, a point of an area skill at least 1.
constexpr float kReachPointMin = 2.0f;
constexpr float kAreaPointMin = 1.0f;
// A line point this near the acting chara asks the battle camera to stand back.
constexpr float kLinePointNear = 0.5f;
constexpr uint32_t kCandidatesOcclusionMask = 8;
constexpr float kCandidatesFieldBattleRadius = 16.0f;
// Movement bindings of the point: forward, back, left, right.
constexpr int32_t kMoveForward = 0;
constexpr int32_t kMoveBack = 1;
constexpr int32_t kMoveLeft = 2;
constexpr int32_t kMoveRight = 3;
// Twenty units of mouse motion count as a full stick push, since 20 * 0.05 = 1; anything beyond is
// clamped in MovePointByInput.
constexpr float kMouseToStick = 0.05f;
// In navigation cells per frame at 60 frames per second, so a full push covers 0.4 * 60 = 24 cells
// each second.
constexpr float kPointSpeed = 0.4f;
constexpr float kFramesPerSecond = 60.0f;
constexpr float kGroundRayDown = 10.0f;
// Tried in order: the larger lift is used only when the cast with the smaller one finds no ground.
constexpr float kGroundRayUp[] = {3.0f, 6.0f};
constexpr uint32_t kGroundRayMask = 64;
constexpr float kFocusBlendTime = 0.25f;

vmath::Vector3 CandidatesPosition(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

float CandidatesFlatLength(float x, float z) { return std::sqrt(x * x + z * z); }

// Counts as the player's side by its kind alone: the party, the reserve, or a chara without a
// kind whose status row is on the player's side.
bool CandidatesPlayerKind(const chara::Actor& actor) {
  const uint32_t kind = actor.kind;
  return kind == chara::kCharaKindPlayer || kind == chara::kCharaKindPartyMember ||
         kind == chara::kCharaKindReserve ||
         (kind == chara::kCharaKindNpc && actor.statusParam != nullptr && actor.statusParam->kind == 0);
}

Chara* CandidatesCharaOf(const Manager& battles, uint32_t chrId) {
  for (Chara* chara : battles.charas) {
    if (chara != nullptr && chara->actor != nullptr && chara->actor->chrId == chrId) return chara;
  }
  return nullptr;
}

// The chara keeps the target as its same-side or other-side choice for its next turn.
void CandidatesRemember(Chara& chara, const chara::Actor& target) {
  if (chara.actor == nullptr) return;
  // The split is monster against non-monster, not player side against enemy side: two non-monsters
  // count as the same side whatever their kinds.
  const bool chooserMonster = chara.actor->kind == chara::kCharaKindMonster;
  const bool targetMonster = target.kind == chara::kCharaKindMonster;
  if (chooserMonster == targetMonster) {
    chara.lastAllyChrId = target.chrId;
  } else {
    chara.lastOpponentChrId = target.chrId;
  }
}

// How far the skill reaches for the chara: its equipment widens it, an item takes the chara's
// item reach when it has one.
float CandidatesReach(const Chara& acting, const datatable::SkillParam* skill) {
  // Without a skill the reach is 0. An item reach of 0 on the object means it has none, so the
  // item then falls through to the skill's own value36, widened by the passives.
  if (skill == nullptr) return 0.0f;
  const Object* object = acting.GetObject();
  if (skill->kind == Chara::kKindItem && object != nullptr && object->GetParam(Object::kParamItemReach) != 0) {
    return static_cast<float>(object->GetParam(Object::kParamItemReach));
  }
  return object != nullptr ? object->passive.ModifySkillArea(skill, skill->value36) : skill->value36;
}

float CandidatesRange(const Chara& acting, const datatable::SkillParam* skill) {
  // Unlike CandidatesReach this reads the skill unconditionally, so callers must have ruled out
  // null first.
  const Object* object = acting.GetObject();
  return object != nullptr ? object->passive.ModifySkillRange(skill, skill->rangeRadius) : skill->rangeRadius;
}

// Whether the chara has the CP and EP the skill costs.
bool CandidatesCanPay(const Chara& acting, const datatable::SkillParam* skill) {
  const Object* object = acting.GetObject();
  // A chara with no battle object counts as unable to pay, even for a skill that costs nothing.
  if (object == nullptr) return false;
  int32_t cost[2] = {0, 0};
  acting.GetSkillCost(skill, cost);
  return cost[0] <= object->GetParam(Object::kParamCp) && cost[1] <= object->GetParam(Object::kParamEp);
}

float CandidatesBattleRadius(const Manager& battles) {
  return battles.battleArea != nullptr ? static_cast<const TurnAreaActor*>(battles.battleArea)->GetRadius() : 0.0f;
}

// The unit direction of (x, z), or the chara's facing when it has no length.
vmath::Vector3 CandidatesDirection(float x, float z, float length, const chara::Actor& acting) {
  // The length is passed in because callers already have it; testing it here keeps a point exactly
  // on the chara from dividing by zero.
  if (length > 0.0f) return vmath::Vector3(x / length, 0.0f, z / length);
  return acting.GetFacing();
}

// The field camera's focus moves to `focus` (null: none); a change from a focused chara eases in.
void CandidatesFocus(fieldmap::CameraController& camera, chara::Actor* focus) {
  // The early return matters because this may be called again with the same focus: without it the
  // blend would restart from 0 each time.
  if (camera.lockTarget == focus) return;
  // The blend runs only when a chara was focused before, including when the new focus is null.
  // Going from no focus to a chara starts no blend.
  if (camera.lockTarget != nullptr) {
    camera.lockBlend.Set(0.0f);
    camera.lockBlend.Start(1.0f, kFocusBlendTime, vrx::kEasingLinear);
  }
  camera.lockTarget = focus;
}

// The field camera frames the aim: the aimed chara (the leader's own view when it aims at
// itself), or the point while the marker moves with it.
void CandidatesFrameChara(fieldmap::CameraController& camera, chara::Actor* target, const chara::Actor* leader) {
  if (target != nullptr && target == leader) {
    CandidatesFocus(camera, nullptr);
  } else if (leader != nullptr && CandidatesPlayerKind(*leader)) {
    CandidatesFocus(camera, target);
  } else {
    CandidatesFocus(camera, nullptr);
  }
  // Undoes what point aiming sets up in SetupSkillTargets, so the camera stops following the
  // marker and the user may rotate it again.
  camera.lockPoint = nullptr;
  camera.controlFlags &= ~fieldmap::CameraController::kNoUserRotation;
}

}  // namespace

void TargetCursor::StepTurnTarget(const chara::Actor* leader, int32_t step, bool skipOccluded, bool wrap) {
  const Manager* battles = Manager::GetInstance();
  if (battles == nullptr || leader == nullptr) return;
  // With no skill the step is still allowed; a skill must have the chara bit, as otherwise the aim
  // is a point and there is nobody to step through.
  if (skill != nullptr && (skill->targetShape & kAreaChara) == 0) return;
  const float radius = battles->IsFieldBattleActive() ? kCandidatesFieldBattleRadius : Manager::kLockOnRange;
  vrx::FixedArray<chara::Actor*, Manager::kMaxCharas> found;
  battles->CollectActorsInRange(leader, skill, targetFlags, areaFlags, radius, found, nullptr);
  const LockOnLink* link = GetLockOnLink();
  const vmath::Vector3 centre = CandidatesPosition(leader);
  LockOnEntry entries[kMaxLockOnEntries];
  uint32_t count = 0;
  for (chara::Actor* actor : found) {
    // The entry array has a fixed size, so actors collected beyond it are left out before sorting.
    if (count >= kMaxLockOnEntries) break;
    if (skipOccluded && link->occluded != nullptr && link->occluded(actor, kCandidatesOcclusionMask)) continue;
    const vmath::Vector3 d = CandidatesPosition(actor) - centre;
    // Height is dropped from both the distance and the angle, so a target on a ledge sorts by its
    // heading alone.
    entries[count++] = {d.x * d.x + d.z * d.z, leader->GetAngleTo(vmath::Vector3(d.x, 0.0f, d.z), false), actor};
  }
  if (count == 0) return;
  // Largest angle first: from the leader's left round to its right.
  std::stable_sort(entries, entries + count, [](const LockOnEntry& a, const LockOnEntry& b) { return a.key > b.key; });
  const vrx::Input* input = vrx::Input::GetInstance();
  // A pad always wraps round the ends of the list, whatever the caller passed in wrap.
  const bool wrapping = wrap || (input != nullptr && input->lastInputDevice == vrx::kLastInputPad);
  // Stays 0 when the current target is not in the list, so the step is ignored and the entry with
  // the largest angle is taken. With angles 1.2, 0.1 and -0.8 and the target at 0.1, stepping
  // starts from index 1 instead.
  int32_t next = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i].actor == target) {
      next = StepIndex(static_cast<int32_t>(i), step, static_cast<int32_t>(count), wrapping);
      break;
    }
  }
  chara::Actor* chosen = entries[next].actor;
  if (leader->battleChara != nullptr) CandidatesRemember(*leader->battleChara, *chosen);
  SetTarget(chosen);
}

void TargetCursor::SetupSkillTargets(Chara* acting, const datatable::SkillParam* newSkill) {
  Manager* battles = Manager::GetInstance();
  if (!turnMode || acting == nullptr || battles == nullptr) return;
  const Chara* rememberedChara = CandidatesCharaOf(*battles, acting->lastOpponentChrId);
  chara::Actor* remembered = rememberedChara != nullptr ? rememberedChara->actor : nullptr;
  chara::Actor* initial = nullptr;
  // Asking again for the same skill keeps a target that is already set and returns before anything
  // is reset. With no target, the remembered opponent is offered again.
  if (newSkill == skill) {
    if (target != nullptr) return;
    initial = remembered;
  } else if (newSkill != nullptr && newSkill->kind != Chara::kKindItem) {
    // A newly chosen skill that is not an item starts from the opponent remembered by chrId. An
    // item or no skill takes the other branch, which forgets the target and offers nobody.
    initial = remembered;
  } else {
    target = nullptr;
  }
  validity = kValidityNothing;
  // The skill and both flag words must be stored before the update methods run below, because
  // those read the members and not the argument.
  skill = newSkill;
  targetFlags = newSkill != nullptr ? newSkill->letters : kNoSkillTargetFlags;
  areaFlags = newSkill != nullptr ? newSkill->targetShape : kNoSkillAreaFlags;

  if (initial != nullptr && newSkill != nullptr) {
    const Chara* initialChara = CandidatesCharaOf(*battles, initial->chrId);
    if (initialChara == nullptr || !acting->CanTarget(initialChara, targetFlags, newSkill)) {
      initial = nullptr;
    } else if (battles->moveArea != nullptr && acting->actor != nullptr) {
      const vmath::Vector3 area = battles->moveArea->GetInfo().matrix.GetTranslation();
      // The gap is measured between the collision surfaces. With the centres 14 apart and radii of
      // 0.5 each it is 13; a move area of radius 8 and a rangeRadius of 4 allow 12, so that target
      // is dropped.
      const float gap = vmath::Length(area - CandidatesPosition(initial)) - initial->GetCollisionRadius() -
                        acting->actor->GetCollisionRadius();
      if (gap > battles->moveArea->GetRadius() + newSkill->rangeRadius) initial = nullptr;
    }
  }
  // Every bit of the mask must be present, not just some. A freely placed point does not start
  // from the remembered opponent.
  if ((areaFlags & kAreaFreePlacement) == kAreaFreePlacement) initial = nullptr;

  // Records where the chara stands now, so the first update below sees no walking and keeps the
  // marker's offset unchanged.
  if (acting->actor != nullptr) lastActorPosition = CandidatesPosition(acting->actor);
  vmath::Vector3 dest;
  acting->GetDestinationPosition(dest);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  fieldmap::CameraController* camera = field != nullptr ? &field->fieldCamera : nullptr;
  const chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  // The target is settled in three stages: the position search, then the remembered opponent if it
  // survived the checks, then a search for anyone the skill can take.
  if (battles->SearchSkillPositions(acting->actor, newSkill, initial, dest)) {
    SetTarget(initial);
  } else if (initial != nullptr) {
    SetTarget(initial);
    dest = CandidatesPosition(initial);
  } else {
    chara::Actor* found = nullptr;
    battles->CollectSkillTargets(acting->actor, newSkill, 0.0f, found, dest, false);
    // The wide search with FLT_MAX runs only if the first one, given 0, found nobody.
    if (found == nullptr) battles->CollectSkillTargets(acting->actor, newSkill, FLT_MAX, found, dest, false);
    SetTarget(found);
  }

  if ((areaFlags & kAreaChara) != 0) {
    if (point != nullptr) point->alpha = vrx::Tween<float>{};
    if (marker != nullptr) {
      constexpr uint32_t kStill = vrx::kActorNoUpdate | vrx::kActorNoCollide;
      // ChangeFlags takes the bits to set, then the bits to clear, and returns the flags as they
      // were; the visibility callback needs both the old and the new value.
      const uint32_t before = marker->ChangeFlags(kStill, 0);
      marker->OnVisibilityChanged(before, before | kStill);
    }
    if (camera != nullptr) CandidatesFrameChara(*camera, target, leader);
    // A shape with both the chara and point bits gets its validity from the point update further
    // down. If it has neither the reach nor the line bit, validity stays at kValidityNothing.
    if ((areaFlags & kAreaPoint) == 0) validity = UpdateCharaTarget();
  }
  if ((areaFlags & kAreaPoint) != 0) {
    bool noFollow = false;
    if ((areaFlags & kAreaChara) == 0) {
      if (point != nullptr) point->alpha.Set(1.0f);
      if (target != nullptr && marker != nullptr) {
        // Place also records the position as the placed one, so HasMoved is false and the first
        // update treats the point as untouched by the player.
        marker->Place(dest);
        marker->groundHeight = dest.y;
        const uint32_t before = marker->ChangeFlags(0, vrx::kActorNoUpdate);
        marker->OnVisibilityChanged(before, before & ~vrx::kActorNoUpdate);
      }
      // A line from the chara with neither reach nor size, or one at the battle's centre, keeps
      // the camera where it is.
      const bool fixedLine = (areaFlags & kAreaLinePoint) != 0 && newSkill->value36 == 0.0f && newSkill->rangeRadius == 0.0f;
      if ((fixedLine || (areaFlags & kAreaBattleCentre) != 0) && camera != nullptr) {
        CandidatesFocus(*camera, nullptr);
        camera->lockPoint = nullptr;
        noFollow = true;
      }
    }
    if ((areaFlags & kAreaReachPoint) != 0) {
      validity = UpdateReachPoint();
    } else if ((areaFlags & kAreaLinePoint) != 0) {
      validity = UpdateLinePoint();
    }
    if (camera != nullptr) {
      if (marker != nullptr && (marker->GetFlags() & vrx::kActorNoUpdate) == 0 && !noFollow) {
        CandidatesFocus(*camera, nullptr);
        // The camera keeps a raw pointer into the marker's transform and so follows it without
        // further calls. The pointer must be cleared before the marker goes away.
        camera->lockPoint = &marker->GetTransform()->position;
        camera->controlFlags |= fieldmap::CameraController::kNoUserRotation;
      } else {
        camera->controlFlags &= ~fieldmap::CameraController::kNoUserRotation;
      }
    }
  }
  // Comes after the updates because they may replace the target with the one nearest the point;
  // that final choice is what gets remembered.
  if (acting->actor != nullptr && target != nullptr) CandidatesRemember(*acting, *target);
  battles->ShowSkillRange(acting, newSkill);
}

int32_t TargetCursor::UpdateCharaTarget() {
  const Manager* battles = Manager::GetInstance();
  Chara* acting = battles != nullptr ? battles->actingChara : nullptr;
  if (acting == nullptr) return kValidityNothing;
  // Must be set before SetupSkillTargets, so that the acting chara works with the current target
  // and not the previous one.
  acting->targetActor = target;
  const int32_t result = acting->SetupSkillTargets(skill);
  // The payment check overrides whatever the target setup answered, and a missing skill also
  // reports as unpaid.
  if (skill == nullptr || !CandidatesCanPay(*acting, skill)) return kValidityUnpaid;
  return result;
}

int32_t TargetCursor::UpdateReachPoint() {
  const Manager* battles = Manager::GetInstance();
  Chara* acting = battles != nullptr ? battles->actingChara : nullptr;
  if (acting == nullptr || skill == nullptr || acting->actor == nullptr || marker == nullptr) return kValidityNothing;
  const float reach = CandidatesReach(*acting, skill);
  const vmath::Vector3 at = CandidatesPosition(acting->actor);
  vmath::Vector3 p = marker->GetTransform()->position;
  float cx = p.x - at.x;
  float cz = p.z - at.z;
  const float g = CandidatesFlatLength(cx, cz);
  if ((skill->targetShape & kAreaPlaced) != 0) {
    // While the player leaves the point alone it keeps its offset from the walking chara.
    if (!marker->HasMoved()) {
      // Measuring from the chara's last position recovers the old offset: if it walked from x 0 to
      // 1 and the marker stands at 4, the offset is 4 and the marker goes to 5. A marker the
      // player moved is measured from the current position instead.
      cx = p.x - lastActorPosition.x;
      cz = p.z - lastActorPosition.z;
    }
    const float v = CandidatesFlatLength(cx, cz);
    const vmath::Vector3 direction = CandidatesDirection(cx, cz, v, *acting->actor);
    // With a reach of 6, an offset of 9 becomes 6 and one of 0.5 becomes 2. The minimum is applied
    // last, so it wins even over a reach shorter than 2.
    marker->Place(at + direction * std::max(kReachPointMin, std::min(v, reach)));
  } else if ((skill->targetShape & kAreaChara) != 0 && target != nullptr) {
    marker->Place(CandidatesPosition(target));
  } else if (g != 0.0f) {
    marker->Place(at + vmath::Vector3(cx / g, 0.0f, cz / g) * std::max(kAreaPointMin, std::min(reach, g)));
  }
  // Read before the drop to the ground, so pointPosition and targetPos keep the height from
  // placement while only the marker takes the ground height.
  p = marker->GetTransform()->position;
  marker->SnapToGround();
  pointPosition = p;
  // Searches the acting chara's target list as it stood before the SetupSkillTargets call below.
  if ((skill->targetShape & kAreaChara) == 0) target = FindTargetNearPoint(p);
  acting->targetActor = target;
  acting->targetPos = p;
  const int32_t found = acting->SetupSkillTargets(skill);
  int32_t result = found;
  if (!CandidatesCanPay(*acting, skill)) {
    // Unpaid outranks blocked: the move area is tested only when the chara can pay.
    result = kValidityUnpaid;
  } else if ((skill->targetShape & kAreaInsideMoveArea) != 0 && battles->moveArea != nullptr &&
             !battles->moveArea->IsInside(p, acting->actor->GetCollisionRadius())) {
    result = kValidityBlocked;
  }
  // Updated last, since the offset above needs the position from the previous update.
  lastActorPosition = at;
  return result;
}

int32_t TargetCursor::UpdateLinePoint() {
  const Manager* battles = Manager::GetInstance();
  Chara* acting = battles != nullptr ? battles->actingChara : nullptr;
  if (acting == nullptr || skill == nullptr || acting->actor == nullptr || marker == nullptr) return kValidityNothing;
  const vmath::Vector3 at = CandidatesPosition(acting->actor);
  const vmath::Vector3 markerAt = marker->GetTransform()->position;
  const uint32_t shape = skill->targetShape;
  // The chara's own position is the answer when no branch below applies, as for a line whose
  // rangeRadius is 0.
  vmath::Vector3 p = at;
  if ((shape & kAreaBattleCentre) != 0) {
    p = battles->battleArea != nullptr ? battles->turnAreaInfo.matrix.GetTranslation() : markerAt;
  } else if ((shape & kAreaPlaced) != 0) {
    if (marker->HasMoved()) {
      // A marker the player moved is used as it stands; the reach limit in this method applies
      // only while the point is carried along with the chara.
      p = markerAt;
    } else {
      const float cx = markerAt.x - lastActorPosition.x;
      const float cz = markerAt.z - lastActorPosition.z;
      const float o = CandidatesFlatLength(cx, cz);
      // With no offset the direction is zero, not the chara's facing, so the point lands on the
      // chara and the near test below asks the camera to stand back.
      const vmath::Vector3 direction = o > 0.0f ? vmath::Vector3(cx / o, 0.0f, cz / o) : vmath::Vector3(0.0f);
      p = at + direction * std::min(o, CandidatesReach(*acting, skill));
    }
    if (CandidatesFlatLength(p.x - at.x, p.z - at.z) < kLinePointNear && battles->camera != nullptr) {
      battles->camera->cursorFlag = 1;
    }
  } else if ((shape & kAreaChara) != 0) {
    p = target != nullptr ? CandidatesPosition(target) : markerAt;
  } else if (skill->rangeRadius > 0.0f) {
    const bool moved = marker->HasMoved();
    const float cx = markerAt.x - (moved ? at.x : lastActorPosition.x);
    const float cz = markerAt.z - (moved ? at.z : lastActorPosition.z);
    const float m = CandidatesFlatLength(cx, cz);
    // The shortest of the skill's range, the battle area's diameter and the marker's distance
    // wins, but never less than 2. With range 12, battle radius 5 and distance 15 the length is
    // 10.
    const float length =
        std::max(kReachPointMin, std::min({CandidatesRange(*acting, skill), 2.0f * CandidatesBattleRadius(*battles), m}));
    p = at + CandidatesDirection(cx, cz, m, *acting->actor) * length;
  }
  marker->Place(p);
  marker->SnapToGround();
  pointPosition = p;
  // The answer is of the aim as it stood before this frame's target: the line settles a frame late.
  int32_t result = acting->SetupSkillTargets(skill);
  if ((shape & kAreaChara) == 0) target = FindTargetNearPoint(p);
  acting->targetActor = target;
  acting->targetPos = p;
  lastActorPosition = at;
  if (!CandidatesCanPay(*acting, skill)) result = kValidityUnpaid;
  return result;
}

chara::Actor* TargetCursor::FindTargetNearPoint(const vmath::Vector3& at) const {
  // A target on the player's side is kept wherever the point goes; only other targets are chosen
  // again by distance.
  if (target != nullptr && CandidatesPlayerKind(*target)) return target;
  const Manager* battles = Manager::GetInstance();
  const Chara* acting = battles != nullptr ? battles->actingChara : nullptr;
  if (acting == nullptr) return nullptr;
  chara::Actor* best = nullptr;
  float bestDistance = FLT_MAX;
  for (const TargetEntry& entry : acting->targets) {
    if (entry.chara == nullptr || entry.chara->actor == nullptr || entry.chara->IsPlayerSide(true)) continue;
    const vmath::Vector3 d = CandidatesPosition(entry.chara->actor) - at;
    const float distance = d.x * d.x + d.z * d.z;
    // The strict comparison keeps the earlier entry on a tie. Squared distances suffice, as only
    // their order matters.
    if (distance < bestDistance) {
      best = entry.chara->actor;
      bestDistance = distance;
    }
  }
  return best;
}

void TargetCursor::MovePointByInput(float dt) {
  const vrx::Input* input = vrx::Input::GetInstance();
  const camera::Manager* cameras = camera::Manager::GetInstance();
  const Manager* battles = Manager::GetInstance();
  if (input == nullptr || cameras == nullptr || battles == nullptr) return;
  const vmath::Vector3 toEye = cameras->current.eye.current - cameras->current.lookAt.current;
  const float flat = CandidatesFlatLength(toEye.x, toEye.z);
  const vmath::Vector3 back = flat > 0.0f ? vmath::Vector3(toEye.x / flat, 0.0f, toEye.z / flat) : vmath::Vector3(0.0f);
  // This vector is subtracted at the end of the method, not added: with back at (0, 0, 1) it is
  // (-1, 0, 0), so h = 1 moves the point towards +x. Its sign and the subtraction must change
  // together.
  const vmath::Vector3 right(-back.z, 0.0f, back.x);
  const vrx::InputVector stick = input->GetRightStick();
  float h = stick.x;
  float v = stick.y;
  const script::Manager* scripts = script::Manager::GetInstance();
  if (const KeyConfig* keys = scripts != nullptr ? scripts->application.keyConfig : nullptr) {
    h += (keys->IsHeld(kMoveRight) ? 1.0f : 0.0f) - (keys->IsHeld(kMoveLeft) ? 1.0f : 0.0f);
    v += (keys->IsHeld(kMoveBack) ? 1.0f : 0.0f) - (keys->IsHeld(kMoveForward) ? 1.0f : 0.0f);
  }
  // The input system answers no motion when the mouse is switched off while a pad is present.
  const vrx::InputVector motion = input->GetMouseMotion();
  h += kMouseToStick * motion.x;
  v += kMouseToStick * motion.y;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr && save->GetSystemData().ReversesPointHorizontal()) h = -h;
  // Each axis on its own: a diagonal moves faster than a straight push.
  h = std::clamp(h, -1.0f, 1.0f);
  v = std::clamp(v, -1.0f, 1.0f);
  // Returning here leaves the marker's position untouched, so HasMoved stays false and the point
  // goes on following the chara.
  if (!(CandidatesFlatLength(h, v) > 0.0f)) return;
  const vrx::SceneNavigationPath* path = battles->turnAreaInfo.path;
  // Without a navigation path the cell size is 0 and the displacement below vanishes.
  const float cell = path != nullptr ? path->GetCellSize() : 0.0f;
  // With cells of 0.5 and a frame of 1/60 second, a full push moves the point 0.5 * 0.4 * 1 = 0.2;
  // at 1/30 second it moves 0.4, so the speed does not depend on the frame rate.
  MovePoint((back * v - right * h) * (cell * kPointSpeed * (dt * kFramesPerSecond)));
}

void TargetCursor::MovePoint(const vmath::Vector3& displacement) {
  const Manager* battles = Manager::GetInstance();
  const Chara* acting = battles != nullptr ? battles->actingChara : nullptr;
  if (marker == nullptr || (areaFlags & kAreaChara) != 0 || acting == nullptr || acting->actor == nullptr) return;
  vmath::Vector3 p = marker->GetTransform()->position + displacement;
  const float reach = CandidatesReach(*acting, skill);
  const vmath::Vector3 at = CandidatesPosition(acting->actor);
  const float dx = p.x - at.x;
  const float dz = p.z - at.z;
  const float m = CandidatesFlatLength(dx, dz);
  if ((areaFlags & kAreaFreePlacement) == kAreaFreePlacement) {
    // Pulls the point back onto the reach circle and also takes the chara's height, whereas the
    // other limit below keeps the point's own.
    if (m > reach) p = vmath::Vector3(at.x + dx / m * reach, at.y, at.z + dz / m * reach);
  } else if (skill == nullptr || !(skill->rangeRadius > 0.0f)) {
    const float across = 2.0f * CandidatesBattleRadius(*battles);
    // A placed point takes the smaller of reach and diameter: with a diameter of 10, a reach of 6
    // gives 6 and one of 12 gives 10. Other points may go the full diameter.
    const float limit = (areaFlags & kAreaPlaced) != 0 && reach <= across ? reach : across;
    if (m > limit) p = vmath::Vector3(at.x + dx / m * limit, p.y, at.z + dz / m * limit);
  }
  // Written directly and not through Place, so previousPosition stays behind and HasMoved tells
  // the next update that the player moved the point.
  marker->GetTransform()->position = p;
}

void MarkerActor::SnapToGround() {
  vmath::Vector3& at = GetTransform()->position;
  float start = at.y;
  const Manager* battles = Manager::GetInstance();
  if (const vrx::SceneNavigationPath* path = battles != nullptr ? battles->turnAreaInfo.path : nullptr) {
    const float cell = path->GetCellSize();
    const vmath::Vector3& origin = path->GetBoundsMin();
    if (cell > 0.0f && path->GetWidth() > 0 && path->GetDepth() > 0) {
      const auto index = [cell](float coordinate, float low, int32_t cells) {
        // The half-cell shift means that with cells of 1 from 0, coordinate 2.7 gives index 2 but
        // 2.3 gives 1. Clamping before the cast maps points outside the grid to its edge cells.
        const float raw = std::floor((coordinate - low - cell * 0.5f) / cell);
        return static_cast<int32_t>(std::clamp(raw, 0.0f, static_cast<float>(cells - 1)));
      };
      const int32_t x = index(at.x, origin.x, path->GetWidth());
      const int32_t z = index(at.z, origin.z, path->GetDepth());
      // When no node is found, the rays start from the marker's own height.
      if (const vrx::SceneNavigationPath::Node* node = path->FindNode(x, at.y, z, -1.0f)) start = node->height;
    }
  }
  float height = groundHeight;
  const vrx::Scene* scene = GetScene();
  for (float up : kGroundRayUp) {
    if (chara::RayCastGround(scene, vmath::Vector3(at.x, start, at.z), &height, nullptr, up, kGroundRayDown,
                             kGroundRayMask, nullptr)) {
      break;
    }
    // Puts the last ground height back after a miss, so the result never rests on what a failed
    // cast left in the variable.
    height = groundHeight;
  }
  at.y = height;
  // The placed height follows the ground as well; otherwise the drop alone would make HasMoved
  // true. x and z are left alone, so a real move by the player still shows.
  previousPosition.y = height;
  groundHeight = height;
}

}  // namespace tenvo::battle

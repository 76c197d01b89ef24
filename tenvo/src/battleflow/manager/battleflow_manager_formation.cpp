// The turn battle's formation: where every battle chara stands when a turn battle begins. The
// leader stays near its spot, party charas follow their placement setting, monsters look for free
// nodes near where they stood, and no chara's body is placed into another's.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_primitives.h"
#include "core/collision/collision_shape_tests.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene_navigation_path.h"
#include "datatable/chara/datatable_battle.h"

namespace tenvo::battle {
namespace {

using FormationPath = vrx::SceneNavigationPath;

inline constexpr char kMessageFormationPartyNoPlace[] =
    "プレイヤーが戦闘エリアに立てる場所を見つけられませんでした。(%s)";
inline constexpr char kMessageFormationEnemyDropped[] =
    "敵キャラが戦闘エリアに立てる場所を見つけられなかったので戦闘から除外。(%d:%s)";
inline constexpr char kMessageFormationEnemyNoPlace[] = "battle: enemy %d (%s) found no formation spot and fights where it stands";

// The leader's spot keeps this far inside the battle area's edge, a chara that may move this far.
constexpr float kFormationLeaderMargin = 0.5f;
constexpr float kFormationMoveMargin = 2.0f;
// Placement 1 leaves this gap between the chara and the enemy; placement 2 keeps the leader's
// distance to the enemy, at least this much.
constexpr float kFormationCloseGap = 2.0f;
constexpr float kFormationMinLeaderDistance = 5.0f;
// A monster that may move looks for the node nearest its spot this far around the area's centre.
constexpr float kFormationSearchRadius = 30.0f;
// A first-pass place must lie this close to the chara's own height.
constexpr float kFormationHeightMatch = 0.1f;
// Nodes this much beyond a placed chara's radius are taken before a monster's search.
constexpr float kFormationMarkMargin = 0.25f;

vmath::Vector3 FormationPosition(const chara::Actor* actor) {
  return const_cast<chara::Actor*>(actor)->GetTransform()->position;
}

bool FormationIsParty(const chara::Actor* actor) {
  return actor->kind == chara::kCharaKindPlayer || actor->kind == chara::kCharaKindPartyMember;
}

// A monster of the encounter: the other side's charas the battle is fought against.
bool FormationIsEnemy(const chara::Actor* actor) { return actor->kind == chara::kCharaKindMonster; }

// The placement setting of a party chara or guest; 0 for every other chara.
uint8_t FormationPlacement(const chara::Actor* actor) {
  if (!FormationIsParty(actor) || actor->battleObject == nullptr) return 0;
  const Status* status = actor->battleObject->GetStatus();
  return status != nullptr ? status->placementFlag : 0;
}

// The body of an actor standing at `at`: a vertical capsule of the radius and the scaled row
// height, centred there.
vrx::collision::Capsule FormationCapsule(const chara::Actor* actor, const vmath::Vector3& at, float radius) {
  float height = 0.0f;
  if (const datatable::StatusParam* row = actor->statusParam) {
    height = row->height * const_cast<chara::Actor*>(actor)->GetTransform()->scale.y;
  }
  const float half = std::fmax(height * 0.5f - radius, 0.0f);
  vrx::collision::Capsule capsule;
  capsule.start = vmath::Vector3(at.x, at.y - half, at.z);
  capsule.end = vmath::Vector3(at.x, at.y + half, at.z);
  capsule.radius = radius;
  return capsule;
}

bool FormationOutsideWindow(const FormationPath::Context& context, const FormationPath::Node& node) {
  const int32_t x = node.GetCellX();
  const int32_t z = node.GetCellZ();
  return x < context.minCellX || x > context.maxCellX || z < context.minCellZ || z > context.maxCellZ;
}

// Whether `actor`'s body at `at` would meet that of a chara already given its place.
bool FormationOverlapsPlaced(const Manager& manager, const chara::Actor* actor, const vmath::Vector3& at) {
  const vrx::collision::Capsule own = FormationCapsule(actor, at, actor->GetCollisionRadius());
  for (const Chara* other : manager.charas) {
    if (other == nullptr || other->actor == nullptr || other->actor == actor || other->hasFormationPos == 0) continue;
    const vrx::collision::Capsule placed = FormationCapsule(other->actor, other->formationPos, other->GetBodyRadius());
    if (vrx::collision::IntersectCapsuleCapsule(nullptr, own, placed)) return true;
  }
  return false;
}

}  // namespace

bool Manager::DecideTurnBattleFormationPos(vmath::Vector3& position, const chara::Actor* actor,
                                           const chara::Actor* leader, const chara::Actor* enemy, bool monster) {
  const TurnAreaActor* area = Chara::GetBattleArea();
  const FormationPath* path = turnAreaInfo.path;
  if (area == nullptr || path == nullptr || actor == nullptr) return false;
  const datatable::StatusParam* row = actor->statusParam;
  const bool mayMove = !(monster && row != nullptr && row->moveSpeed <= 0.0f);
  const uint8_t placement = FormationPlacement(actor);
  const vmath::Vector3 from = FormationPosition(actor);
  const vmath::Vector3 clamped = area->ClampPoint(from, mayMove ? kFormationMoveMargin : 0.0f);
  const vmath::Vector3 centre = area->GetInfo().matrix.GetTranslation();
  const float tolerance = turnAreaInfo.heightTolerance;

  const FormationPath::Node* start = nullptr;
  if (leader != nullptr) start = path->FindNearestNode(FormationPosition(leader), tolerance);
  if (start == nullptr) start = path->FindNearestNode(centre, tolerance);
  if (start == nullptr) return false;

  // The wanted point, at the leader's height.
  vmath::Vector3 wanted = clamped;
  if ((placement == 1 || placement == 2) && enemy != nullptr) {
    const vmath::Vector3 at = FormationPosition(enemy);
    const vmath::Vector3 toEnemy = at - from;
    const float length = vmath::Length(toEnemy);
    const vmath::Vector3 d = length > 0.0f ? toEnemy / length : vmath::Vector3(0.0f, 0.0f, 0.0f);
    float back = actor->GetCollisionRadius() + enemy->GetCollisionRadius();
    if (placement == 1) {
      back += kFormationCloseGap;
    } else {
      float apart = kFormationMinLeaderDistance;
      if (leader != nullptr) {
        const vmath::Vector3 l = FormationPosition(leader);
        apart = std::fmax(std::sqrt((l.x - at.x) * (l.x - at.x) + (l.z - at.z) * (l.z - at.z)), apart);
      }
      back += apart;
    }
    wanted = vmath::Vector3(at.x - d.x * back, 0.0f, at.z - d.z * back);
  }
  wanted.y = leader != nullptr ? FormationPosition(leader).y : centre.y;

  // A monster takes its wanted point itself when the node there is free. Unlike the node search
  // below, these shortcuts would not look at the charas placed before; they are refused when the
  // body would meet one of them.
  if (monster) {
    const FormationPath::Node* node = nullptr;
    if (Chara::IsNavigationCellFree(wanted, &node) && node != nullptr) {
      const vmath::Vector3 on(wanted.x, node->height, wanted.z);
      if (!FormationOverlapsPlaced(*this, actor, on)) {
        position = on;
        return true;
      }
    }
  }
  if (!mayMove) return false;
  if (monster) {
    const FormationPath::Node* node = path->FindNearestNodeInCircle(centre, kFormationSearchRadius, clamped, routeContext);
    if (node != nullptr && !FormationOverlapsPlaced(*this, actor, path->GetNodePosition(*node))) {
      position = path->GetNodePosition(*node);
      return true;
    }
  }

  MarkBattleObstacles();
  if (FormationOutsideWindow(routeContext, *start) || FormationPath::GetMark(routeContext, *start) != 0 ||
      start->IsBlocked()) {
    if (const FormationPath::Node* near =
            path->FindNearestNodeInCircle(clamped, kFormationSearchRadius, centre, routeContext)) {
      start = near;
    }
  }
  const FormationPath::Node* best = nullptr;
  float bestDistance = FLT_MAX;
  path->VisitFromNode(start, routeContext, [&](const FormationPath::Node* node) {
    if (FormationOutsideWindow(routeContext, *node) || FormationPath::GetMark(routeContext, *node) != 0 ||
        node->IsBlocked()) {
      return true;
    }
    const vmath::Vector3 at = path->GetNodePosition(*node);
    const float q = vmath::LengthSqr(at - wanted);
    if (!(q < bestDistance) || FormationOverlapsPlaced(*this, actor, at)) return false;
    best = node;
    bestDistance = q;
    return false;
  });
  if (best == nullptr) return false;
  position = path->GetNodePosition(*best);
  return true;
}

void Manager::SetupFormation(vrx::FixedArray<Chara*, kMaxCharas>& dropped) {
  const TurnAreaActor* area = Chara::GetBattleArea();
  if (area == nullptr) return;
  const bool eventBattle = (startFlags & TurnBattleStartFlag::kEventBattle) != 0;
  const FieldAiLink* field = GetFieldAiLink();
  const chara::Actor* leader = field != nullptr && field->leaderChara != nullptr ? field->leaderChara() : nullptr;
  if (leader != nullptr && !eventBattle && leader->battleChara != nullptr) {
    leader->battleChara->StartFormation(area->ClampPoint(FormationPosition(leader), kFormationLeaderMargin), false,
                                        false);
  }
  const chara::Actor* enemy = targetCursor.GetTarget();
  if (enemy == nullptr && leader != nullptr) enemy = FindNearestMonster(leader);

  for (Chara* chara : charas) {
    if (chara == nullptr || chara->actor == nullptr || chara->hasFormationPos != 0) continue;
    const chara::Actor* actor = chara->actor;
    const bool monster = actor->kind == chara::kCharaKindMonster;
    const vmath::Vector3 here = FormationPosition(actor);
    if (actor->kind == chara::kCharaKindReserve || (actor->charaFlags & Chara::kCharaFlagFixedInPlace) != 0 ||
        (!monster && (startFlags & TurnBattleStartFlag::kKeepCharaSpots) != 0) ||
        (monster && (startFlags & TurnBattleStartFlag::kPlacementFlagged) != 0)) {
      chara->StartFormation(here, false, false);
      continue;
    }
    if (chara->formationSkip != 0 || !area->GetInfo().IsInside(here, 0.0f) || FormationPlacement(actor) != 0) {
      continue;
    }
    vmath::Vector3 place = here;
    if (DecideTurnBattleFormationPos(place, actor, leader, enemy, monster) &&
        std::fabs(place.y - here.y) < kFormationHeightMatch) {
      chara->StartFormation(place, true, eventBattle);
    }
  }

  const FormationPath* path = turnAreaInfo.path;
  for (Chara* chara : charas) {
    if (chara == nullptr || chara->actor == nullptr || chara->hasFormationPos != 0 ||
        chara->actor->kind == chara::kCharaKindReserve) {
      continue;
    }
    const chara::Actor* actor = chara->actor;
    const bool monster = actor->kind == chara::kCharaKindMonster;
    if (monster && path != nullptr) {
      MarkBattleObstacles();
      for (const Chara* other : charas) {
        if (other == nullptr || other == chara || other->actor == nullptr || other->hasFormationPos == 0) continue;
        const float reach = other->GetCollisionRadius() + kFormationMarkMargin;
        path->MarkNodesInRadius(routeContext, other->formationPos, reach);
        for (const Chara* linked : other->followers) {
          if (linked != nullptr && linked->actor != nullptr) {
            path->MarkNodesInRadius(routeContext, FormationPosition(linked->actor), reach);
          }
        }
      }
      path->MarkNodesInRange(routeContext, chara->GetCollisionRadius());
    }
    const vmath::Vector3 here = FormationPosition(actor);
    vmath::Vector3 place = here;
    if (DecideTurnBattleFormationPos(place, actor, leader, enemy, monster) || eventBattle) {
      chara->StartFormation(place, true, eventBattle);
    } else if (FormationIsParty(actor)) {
      VRX_LOG(3, kMessageFormationPartyNoPlace, actor->GetDisplayName());
      // It keeps its spot and still takes part: later charas keep clear of it.
      chara->StartFormation(here, false, false);
    } else if (!FormationIsEnemy(actor)) {
      VRX_LOG(0, kMessageFormationEnemyDropped, static_cast<int>(actor->chrId), actor->GetDisplayName());
      dropped.Add(chara);
    } else {
      // An enemy of the encounter always fights: the free node of the area nearest to it, else
      // its own spot, as a party chara keeps it.
      VRX_LOG(0, kMessageFormationEnemyNoPlace, static_cast<int>(actor->chrId), actor->GetDisplayName());
      const FormationPath::Node* node =
          path != nullptr ? path->FindNearestNodeInCircle(here, kFormationSearchRadius, here, routeContext) : nullptr;
      if (node != nullptr && !FormationOverlapsPlaced(*this, actor, path->GetNodePosition(*node))) {
        chara->StartFormation(path->GetNodePosition(*node), true, false);
      } else {
        chara->StartFormation(here, false, false);
      }
    }
  }
}

}  // namespace tenvo::battle

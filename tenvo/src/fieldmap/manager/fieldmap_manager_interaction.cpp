// What the leader may talk to and examine: each field frame the nearest NPC in front of the leader
// (or one behind when none is in front) becomes the talk target, the nearest look point within
// reach and sight the examine target, and of the two the nearer keeps its prompt and marker.
#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_ray_cast.h"
#include "core/scene/scene.h"
#include "datatable/world/datatable_npc.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

// Scenario flags that hold the targets as they are.
constexpr uint32_t kFlagNoInteraction1 = 1;
constexpr uint32_t kFlagNoInteraction80 = 80;
// An NPC within this angle of the leader's facing is ranked by distance, others by angle.
constexpr float kFrontAngle = 1.0471976f;
constexpr uint32_t kTalkOcclusionMask = 0x10;
// Placement flag of an NPC seen through walls.
constexpr uint32_t kNpcNoSightTest = datatable::kNpcA_H;
// Look-point flag of a point examined without a line of sight; the sight ray's mask.
constexpr uint32_t kLookPointNoSightTest = 0x2;
constexpr uint32_t kExamineSightMask = 8;
constexpr float kEyeHeight = 1.6f;
constexpr float kGuideFadeTime = 0.1f;
constexpr uint32_t kNpcPointType = 1;

void HideTalkGuide() {
  const chara::UiLink& ui = chara::GetUiLink();
  if (ui.hideTalkGuide != nullptr) ui.hideTalkGuide(kGuideFadeTime);
}

void OfferCharaTalkGuide(chara::Actor* chara) {
  const chara::UiLink& ui = chara::GetUiLink();
  if (ui.offerTalkGuide != nullptr) ui.offerTalkGuide(chara);
}

// The marker a look point shows while it is not the examine target: plain points 7, shops 3.
void ShowRestingMarker(LookPoint* point) {
  if (point->lp_type == LookPoint::kTypeNormal) point->ShowMarker(LookPoint::kMarkerNormal);
  if (point->lp_type == LookPoint::kTypeShop) point->ShowMarker(LookPoint::kMarkerShop);
}

void CloseMarker(LookPoint* point) { point->ReleaseMarker(); }

bool Examinable(LookPoint* point) {
  const uint32_t flags = point->GetFlags();
  return point->lp_type != kNpcPointType && point->IsLive() && (flags & vrx::kActorUpdate) != 0 &&
         (flags & vrx::kActorNoUpdate) == 0;
}

bool Talkable(chara::Actor* npc, const chara::Actor* leader) {
  if (npc == leader || !npc->loaded.load() || npc->hidden || npc->kind != chara::kCharaKindNpc) return false;
  if (npc->delayLoadMode && npc->delayLoadStates.GetCurrentState() != chara::Actor::kDelayLoadStateActive) return false;
  return !npc->talkFunction.IsEmpty() || !npc->eventTalkFunction.IsEmpty();
}

}  // namespace

void Manager::UpdateInteractionTargets() {
  if (eventlink::CurrentKind() != 0 || scenario::GetFlag(kFlagNoInteraction1) ||
      scenario::GetFlag(kFlagNoInteraction80)) {
    return;
  }
  plat::ScopedLock lock(charaListLock);
  // The examine target stays while the player climbs.
  const bool keepExamine = player.IsOnLadder();
  LookPoint* const previousExamine = player.lookPoint;
  chara::Actor* const previousTalk = player.talkTarget;

  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->turnBattleActive != 0) {
    if (previousTalk != nullptr) {
      previousTalk->HideEventMarker();
      previousTalk->UpdateEventMarker();
    }
    if (previousExamine != nullptr) {
      CloseMarker(previousExamine);
      ShowRestingMarker(previousExamine);
      HideTalkGuide();
    }
    if (!keepExamine) {
      player.lookPoint = nullptr;
      player.ladder = nullptr;
    }
    player.talkTarget = nullptr;
    return;
  }

  // The talk target: of the NPCs in front the nearest, else the one least turned away. An NPC
  // hidden by a wall still narrows the distance of those after it.
  chara::Actor* leader = player.chara;
  chara::Actor* talk = nullptr;
  if (leader != nullptr) {
    float bestAngle = FLT_MAX;
    float bestDistance = FLT_MAX;
    for (chara::Actor* npc : charas) {
      if (!Talkable(npc, leader)) continue;
      float distance = 0.0f;
      float angle = 0.0f;
      if (!npc->CanTalkTo(*leader, &distance, &angle)) continue;
      if (angle <= kFrontAngle) {
        if (distance > bestDistance) continue;
        bestDistance = distance;
      } else if (angle > bestAngle) {
        continue;
      }
      const bool sightTest = npc->npcPlacement == nullptr || (npc->npcPlacement->lettersA & kNpcNoSightTest) == 0;
      if (sightTest && npc->IsOccluded(kTalkOcclusionMask, true)) continue;
      talk = npc;
      bestAngle = angle;
    }
  }
  if (previousTalk != talk && previousTalk != nullptr) {
    previousTalk->HideEventMarker();
    previousTalk->UpdateEventMarker();
    HideTalkGuide();
  }
  player.talkTarget = talk;

  // The examine target: the nearest look point within reach at the leader's height and in sight.
  const vmath::Vector3 feet = leader != nullptr ? leader->GetTransform()->position : player.lastPosition;
  const vmath::Vector3 eye = feet + vmath::Vector3(0.0f, kEyeHeight, 0.0f);
  const float reach = leader != nullptr ? leader->GetCollisionRadius() : 0.0f;
  LookPoint* examine = nullptr;
  float bestReach = FLT_MAX;
  for (LookPoint* point : runtimeLookPoints) {
    if (!Examinable(point)) continue;
    const vmath::Vector3 at = point->GetTransform()->position;
    if (std::fabs(feet.y - at.y) > point->height * 0.5f) continue;
    const float dx = feet.x - at.x;
    const float dz = feet.z - at.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    if (h > reach + point->radius || h > bestReach) continue;
    if ((point->flag & kLookPointNoSightTest) == 0 && scene_ != nullptr) {
      const vmath::Matrix4& world = point->GetTransform()->worldMatrix;
      const vmath::Vector3 marker = (world * vmath::Vector4(point->markerPosition, 1.0f)).GetXYZ();
      chara::RayCastCallback sight(eye, nullptr);
      scene_->RayCast(vrx::collision::Ray(eye, marker, kExamineSightMask, chara::kCharaRayFlags), sight);
      if (sight.hit) continue;
    }
    examine = point;
    bestReach = h;
  }
  if (previousExamine != examine && previousExamine != nullptr) {
    CloseMarker(previousExamine);
    ShowRestingMarker(previousExamine);
    HideTalkGuide();
  }
  if (!keepExamine) {
    player.lookPoint = examine;
    // A climbing point offers its ladder: the event box the player mounts when it uses the point.
    const bool climbs = examine != nullptr && examine->lp_type == LookPoint::kTypeClimb &&
                        examine->boundActor != nullptr && examine->boundActor->GetTypeHash() == EventBox::kTypeHash;
    player.ladder = climbs ? static_cast<EventBox*>(examine->boundActor) : nullptr;
  }

  // Of a talk and an examine target the nearer keeps its prompt.
  chara::Actor* t = player.talkTarget;
  LookPoint* e = player.lookPoint;
  if (t != nullptr && e != nullptr) {
    const vmath::Vector3 from = leader != nullptr ? leader->GetTransform()->position : feet;
    const float toExamine = vmath::LengthSqr(e->GetTransform()->position - from);
    const float toTalk = vmath::LengthSqr(t->GetTransform()->position - from);
    if (toExamine < toTalk) {
      CloseMarker(e);
      e->OfferTalkGuide();
      if (t->eventMarker == nullptr) t->UpdateEventMarker();
      player.talkTarget = nullptr;
    } else {
      t->HideEventMarker();
      OfferCharaTalkGuide(t);
      if (e->marker == nullptr) ShowRestingMarker(e);
      if (!keepExamine) {
        player.lookPoint = nullptr;
        player.ladder = nullptr;
      }
    }
  } else if (e != nullptr) {
    CloseMarker(e);
    e->OfferTalkGuide();
  } else if (t != nullptr) {
    t->HideEventMarker();
    OfferCharaTalkGuide(t);
  }
}

}  // namespace tenvo::fieldmap

/*
 * Stages an S-craft by swapping a separate scene in for the field's and back again. Enter saves
 * the field's scene, camera settings and shadow cache, moves actors across and shows the space;
 * Leave undoes this from the same saved members, and ReleaseExtraSpace finishes by restoring the
 * shadow cache. Engine work goes through the installed link, and a function missing from it simply
 * skips its step. The end of the file places an acting chara and its targets facing each other,
 * using the same link for the centre and ground height.
 */
#include "battleflow/turn/battleflow_scraft_space.h"

#include <cmath>
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"

namespace tenvo::battle {

namespace {

// Not owned. Until a link is installed, the empty one stands in, so callers test single functions
// and never the link itself.
const SCraftSpaceLink* g_spaceLink = nullptr;
const SCraftSpaceLink kSpaceNoLink{};

const SCraftSpaceLink& SpaceLink() { return g_spaceLink != nullptr ? *g_spaceLink : kSpaceNoLink; }

// Travels through the link's `void* user`, because a lambda passed as a plain function pointer
// can't capture.
struct SpaceMoveWork {
  SCraftSpace* space;
  fieldmap::Scene* scene;
};

}  // namespace

// Must run before an SCraftSpace is constructed: the constructor loads the default space through
// the link and nothing here loads it later.
void InstallSCraftSpaceLink(const SCraftSpaceLink* link) { g_spaceLink = link; }

// Only the release state has a handler. The reserve matches the cap checked before every push.
SCraftSpace::SCraftSpace() {
  stateMachine.user = this;
  stateMachine.states[kStateRelease] = &StateRelease;
  movedActors.Reserve(kMaxMovedActors);
  defaultSpace = LoadSpace(kSCraftDefaultSpace);
}

// Leaving comes first, while the scenes it takes actors out of still exist. Leave may only request
// the release state, so the extra space is released here directly.
SCraftSpace::~SCraftSpace() {
  if (active != nullptr) Leave();
  if (extraSpace.IsLoaded()) ReleaseExtraSpace();
  const SCraftSpaceLink& link = SpaceLink();
  if (defaultSpace.IsLoaded() && link.releaseScene != nullptr) link.releaseScene(defaultSpace, nullptr, 0);
  defaultSpace = SCraftSpaceScene{};
}

SCraftSpaceScene SCraftSpace::LoadSpace(const char* name) {
  SCraftSpaceScene space;
  // The null test must precede strlen. With the 6-character prefix and a limit of 32, a name may
  // have 25 characters: 6 + 25 = 31 leaves room for the terminator.
  const size_t prefixLength = std::strlen(kSCraftScenePrefix);
  // A path cut short would load some other scene: refuse the name instead.
  if (name == nullptr || !vrx::CheckDataPath(name) || prefixLength + std::strlen(name) >= kPathLength) {
    VRX_LOG(3, kMessageSCraftSpaceName, name != nullptr ? name : "(null)");
    return space;
  }
  vrx::StaticString<kPathLength> path(kSCraftScenePrefix);
  path.Append(name);
  const SCraftSpaceLink& link = SpaceLink();
  spaceLoaded.exchange(0);
  if (link.loadScene != nullptr && !link.loadScene(path.CStr(), &space)) space = SCraftSpaceScene{};
  spaceLoaded.exchange(1);
  return space;
}

bool SCraftSpace::LoadExtraSpace(const char* name) {
  if (extraSpace.IsLoaded()) {
    VRX_LOG(3, "%s", kMessageSCraftSpaceLeft);
    return false;
  }
  extraSpace = LoadSpace(name);
  if (!extraSpace.IsLoaded()) return false;
  // Copied only after LoadSpace accepted the name, so it is neither null nor too long here.
  extraName = name;
  return true;
}

bool SCraftSpace::Enter() {
  if (active != nullptr) return false;
  const SCraftSpaceLink& link = SpaceLink();
  if (link.setSpaceFlag != nullptr) link.setSpaceFlag(true);
  // Scene, camera and cache are read before anything is switched; later they would describe the
  // space instead of the field.
  savedScene = link.fieldScene != nullptr ? link.fieldScene() : nullptr;
  if (link.readCamera != nullptr) link.readCamera(savedCamera);
  savedShadowCache = link.rendererShadowCache != nullptr ? link.rendererShadowCache() : nullptr;
  active = extraSpace.IsLoaded() ? &extraSpace : &defaultSpace;
  if (link.setRendererShadowCache != nullptr) link.setRendererShadowCache(active->shadowCache);
  if (active->scene != nullptr && link.forEachActorToMove != nullptr && link.addActor != nullptr) {
    SpaceMoveWork work{this, active->scene};
    link.forEachActorToMove(
        [](vrx::Actor* actor, void* user) {
          SpaceMoveWork& move = *static_cast<SpaceMoveWork*>(user);
          // Beyond the cap an actor stays out of the space: one that was added but not listed
          // would be missed by Leave.
          if (move.space->movedActors.GetCount() >= kMaxMovedActors) return;
          move.space->movedActors.PushBack(actor);
          SpaceLink().addActor(move.scene, actor);
        },
        &work);
  }
  if (link.showSpace != nullptr) link.showSpace(active->scene, savedScene);
  // The sepith pick-ups follow the scene now shown, as they do when the space is left.
  if (link.refreshSepith != nullptr) link.refreshSepith();
  // Counted after the move, so moved actors are included. A space without a scene, or a link that
  // can't count, is treated as empty, and Leave then refreshes the renderer.
  const uint32_t actors = link.actorCount != nullptr && active->scene != nullptr ? link.actorCount(active->scene) : 0;
  emptyOnEntry = actors == 0 ? 1 : 0;
  return true;
}

void SCraftSpace::Leave() {
  if (active == nullptr) return;
  const SCraftSpaceLink& link = SpaceLink();
  if (link.setSpaceFlag != nullptr) link.setSpaceFlag(false);
  if (active->scene != nullptr && link.removeActors != nullptr && !movedActors.IsEmpty()) {
    link.removeActors(active->scene, movedActors.GetData(), static_cast<uint32_t>(movedActors.GetCount()));
  }
  // Emptied once the actors are out, so the release that follows doesn't hand them to releaseScene
  // again.
  movedActors.RemoveAll();
  if (link.showField != nullptr) link.showField(savedScene);
  if (savedScene != nullptr && link.writeCamera != nullptr) link.writeCamera(savedCamera);
  if (link.refreshSepith != nullptr) link.refreshSepith();
  // Both branches end in ReleaseExtraSpace, even after the default space, since that is where the
  // field's shadow cache returns to the renderer.
  if (link.eventOrMenu != nullptr && link.eventOrMenu()) {
    ReleaseExtraSpace();
    stateMachine.ChangeState(kStateIdle);
  } else {
    stateMachine.ChangeState(kStateRelease);
  }
  active = nullptr;
  if (emptyOnEntry != 0 && link.refreshRenderer != nullptr) link.refreshRenderer();
  // The S-craft is over: the next turn start and skill begin afresh for the voices.
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->battleVoice != nullptr) manager->battleVoice->OnSCraftEnd();
}

void SCraftSpace::ReleaseExtraSpace() {
  VRX_LOG(0, kLogSCraftReleaseBegin, extraName.CStr());
  const SCraftSpaceLink& link = SpaceLink();
  if (extraSpace.IsLoaded() && link.releaseScene != nullptr) {
    link.releaseScene(extraSpace, movedActors.GetData(), static_cast<uint32_t>(movedActors.GetCount()));
  }
  extraSpace = SCraftSpaceScene{};
  extraName = "";
  if (savedShadowCache != nullptr && link.setRendererShadowCache != nullptr) link.setRendererShadowCache(savedShadowCache);
  // Cleared so that a second release can't put back an outdated cache.
  savedShadowCache = nullptr;
  VRX_LOG(0, "%s", kLogSCraftReleaseEnd);
}

bool SCraftSpace::AddActor(vrx::Actor* actor) {
  // The default space is chosen only while entered; before that, only a loaded extra space takes
  // actors.
  SCraftSpaceScene* space = active != nullptr ? active : extraSpace.IsLoaded() ? &extraSpace : nullptr;
  if (actor == nullptr || space == nullptr || space->scene == nullptr) return false;
  for (const vrx::Actor* moved : movedActors) {
    if (moved == actor) return false;
  }
  if (movedActors.GetCount() >= kMaxMovedActors) return false;
  movedActors.PushBack(actor);
  const SCraftSpaceLink& link = SpaceLink();
  if (link.addActor != nullptr) link.addActor(space->scene, actor);
  return true;
}

void SCraftSpace::StateRelease(SCraftSpace* self, float) {
  self->ReleaseExtraSpace();
  self->stateMachine.ChangeState(kStateIdle);
}

// `out` needs count + 1 places. With centre 0, forward +z, gap 4, chara radius 1 and a lone target
// of radius 0.5, they stand at z = -3 and z = 2.5, edges 4 apart.
void ArrangeSkillSpace(const vmath::Vector3& centre, const vmath::Vector3& forward, const SkillSpaceBody& chara,
                       const SkillSpaceBody* targets, uint32_t count, float gap, float spacing, vmath::Vector3* out) {
  out[0] = centre - forward * (chara.radius + gap / 2.0f);
  if (count == 0) return;
  uint32_t nearest = 0;
  float nearestSq = 0.0f;
  float sumX = 0.0f;
  float sumZ = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const vmath::Vector3 d = targets[i].position - chara.position;
    const float sq = d.x * d.x + d.y * d.y + d.z * d.z;
    // Strictly less, so the first of equally near targets sets the reach.
    if (i == 0 || sq < nearestSq) {
      nearest = i;
      nearestSq = sq;
    }
    sumX += targets[i].position.x;
    sumZ += targets[i].position.z;
  }
  const float reach = targets[nearest].radius + gap / 2.0f;
  const vmath::Vector3 anchor = centre + forward * reach;
  const float height = centre.y + forward.y * reach;
  const float midX = sumX / static_cast<float>(count);
  const float midZ = sumZ / static_cast<float>(count);
  for (uint32_t i = 0; i < count; ++i) {
    float dx = targets[i].position.x - midX;
    float dz = targets[i].position.z - midZ;
    const float length = std::sqrt(dx * dx + dz * dz);
    // A target on the centre itself stays at the anchor.
    if (length > 0.0f) {
      dx /= length;
      dz /= length;
    }
    // Only the direction from the middle is kept, not the distance: targets at x = -2 and 2,
    // radius 0.5, spacing 1, end 1.5 either side of the anchor.
    const float push = targets[i].radius + spacing;
    out[i + 1] = vmath::Vector3(anchor.x + dx * push, height, anchor.z + dz * push);
  }
}

void Manager::ArrangeCharasInSkillSpace(Chara* chara, float gap, float spacing) {
  if (chara == nullptr || chara->actor == nullptr || chara->targets.IsEmpty()) {
    VRX_LOG(3, "%s", kMessageSkillSpaceNoTargets);
    return;
  }
  const SCraftSpaceLink& link = SpaceLink();
  vmath::Vector3 centre(0.0f, 0.0f, 0.0f);
  if (link.skillSpaceCentre == nullptr || !link.skillSpaceCentre(&centre)) centre = turnAreaCenter;
  vrx::Transform* own = chara->actor->GetTransform();
  const vmath::Vector3 forward = vmath::Rotate(own->rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
  // Slot 0 is the acting chara and targets start at 1, matching the order of the spots.
  SkillSpaceBody bodies[kMaxCharas + 1];
  chara::Actor* actors[kMaxCharas + 1];
  uint32_t count = 0;
  bodies[0] = {own->position, chara->actor->GetCollisionRadius()};
  actors[0] = chara->actor;
  for (const TargetEntry& target : chara->targets) {
    if (count >= kMaxCharas || target.chara == nullptr || target.chara->actor == nullptr) continue;
    ++count;
    actors[count] = target.chara->actor;
    bodies[count] = {actors[count]->GetTransform()->position, actors[count]->GetCollisionRadius()};
  }
  // A filled list can still hold no target with an actor.
  if (count == 0) {
    VRX_LOG(3, "%s", kMessageSkillSpaceNoTargets);
    return;
  }
  vmath::Vector3 spots[kMaxCharas + 1];
  ArrangeSkillSpace(centre, forward, bodies[0], bodies + 1, count, gap, spacing, spots);
  for (uint32_t i = 0; i <= count; ++i) {
    float height = 0.0f;
    if (link.groundHeight != nullptr && link.groundHeight(spots[i], &height)) spots[i].y = height;
    vrx::Transform* transform = actors[i]->GetTransform();
    transform->position = spots[i];
    // Both positions are set, so the jump doesn't look like movement since the last frame.
    transform->previousPosition = spots[i];
  }
}

}  // namespace tenvo::battle

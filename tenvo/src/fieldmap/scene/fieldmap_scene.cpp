/*
 * Runs a field scene: its static mesh batch, global light probe, player light, environment,
 * contacts and shadow casters. Child scenes are made of the same class, and work for the whole
 * tree, such as the probe, the draw controls and the settings blend, is left to the root.
 * Environments are created here as the field's own type, which the casts in loading, inheriting
 * and blending rely on. The batch is shared between threads, so its rebuild, drawing and requests
 * run under batchLock. Scene indices, assigned down the tree, name each scene's group in the
 * root's batch.
 */
#include "fieldmap/scene/fieldmap_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "chara/actor/chara_links.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_triangle.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_info.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/shadow/shadow_caster.h"
#include "core/graphics/shadow/shadowmap_renderer.h"
#include "core/script/script_value.h"
#include "core/scene/scene_actor.h"
#include "core/vfx/vfx_instance.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/actors/fieldmap_light_probe_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "fieldmap/scene/fieldmap_scene_grid.h"
#include "fieldmap/scene/fieldmap_static_mesh_batch.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "graphics/scene/graphics_scene_renderer.h"

namespace tenvo::fieldmap {

// The batch is allocated without throwing and may be null, so the methods that use it test for
// that.
Scene::Scene(bool hasGlobalLightProbe, uint32_t batchCapacity_)
    : environmentOverride(this),
      batchCapacity(batchCapacity_),
      staticMeshBatch_(new (std::nothrow) StaticMeshBatch),
      hasGlobalLightProbe_(hasGlobalLightProbe) {
  playerLight.SetActive(true);
  shadowMapBox.scale = vmath::Vector3(kShadowMapSize);
  UpdateShadowMapBounds();
}

Scene::~Scene() {
  // Cleanup deletes the batch but makes a fresh one for the next map; that last one is deleted
  // here.
  Cleanup();
  delete staticMeshBatch_;
}

// A child asks for a probe too, but Setup makes one only in the root.
vrx::Scene* Scene::CreateChildScene(vrx::SceneTreeChildSceneNode*) { return new Scene(true, kDefaultBatchCapacity); }

void Scene::Setup() {
  vrx::Scene::Setup();
  if (!IsRoot() || !hasGlobalLightProbe_) return;
  delete globalLightProbe_;
  globalLightProbe_ = graphics::SceneRenderer::SetupGlobalLightProbe();
  ApplyGlobalLightProbe();
}

namespace {

// The first drawn light probe among `scene`'s own actors (not its child scenes'); with `withData`
// a probe without entries is passed over.
LightProbeActor* FindSourceProbe(const vrx::Scene* scene, bool withData) {
  if (scene == nullptr) return nullptr;
  for (vrx::Actor* actor : scene->GetActors()) {
    if (actor == nullptr || actor->GetTypeHash() != LightProbeActor::kTypeHash) continue;
    const uint32_t flags = actor->GetFlags();
    if (actor->GetHidden() != 0 || (flags & vrx::kActorDraw) == 0 || (flags & vrx::kActorNoDraw) != 0) continue;
    auto* probe = static_cast<LightProbeActor*>(actor);
    // Passing over an empty probe lets a later one be chosen; without withData the first drawn
    // probe is returned even when empty, and the caller has to test it.
    if (withData && !probe->HoldsProbeData()) continue;
    return probe;
  }
  return nullptr;
}

}  // namespace

void Scene::ApplyGlobalLightProbe() {
  if (globalLightProbe_ == nullptr) return;
  const vrx::SceneEnvironment* environment = GetCurrentEnvironment();
  if (environment == nullptr) {
    globalLightProbe_->StartChange(nullptr, nullptr, 0.0f);
  } else {
    for (uint32_t i = 0; i < vrx::kEnvironmentShCount; ++i) probeSource_.coefficients[i] = environment->sh[i];
    globalLightProbe_->StartChange(environment->globalCubemap, &probeSource_, 0.0f);
  }
  // The first drawn probe placed in the scene decides; one without entries keeps the environment's.
  LightProbeActor* probe = FindSourceProbe(this, false);
  if (probe != nullptr && probe->HoldsProbeData()) TakeProbeSource(probe, 0.0f);
}

// Both callers have checked that the global probe exists and that this probe holds data; neither
// is tested again here.
void Scene::TakeProbeSource(const LightProbeActor* probe, float time) {
  const vmath::Vector4* coefficients = probe->GetCoefficients();
  for (uint32_t i = 0; i < LightProbeActor::kShCount; ++i) probeSource_.coefficients[i] = coefficients[i];
  globalLightProbe_->StartChange(probe->GetCubemap(), &probeSource_, time);
}

vrx::SceneGrid* Scene::CreateGrid(int32_t cell) { return new SceneGrid(this, cell); }

void Scene::Cleanup() {
  // A cell's job merges into the batch and reads the cell: none may run once either is gone.
  for (vrx::SceneGrid* grid : GetGrids()) {
    if (auto* cell = dynamic_cast<SceneGrid*>(grid)) cell->AwaitJobs();
  }
  {
    // The batch goes first: its queued requests name results of the cells the framework deletes.
    vrx::SpinLockGuard guard(batchLock);
    delete staticMeshBatch_;
    staticMeshBatch_ = new (std::nothrow) StaticMeshBatch;
  }
  vrx::Scene::Cleanup();
  // The id names a model loaded for the map this scene held; it must not outlive that map.
  settings.minimap.minimapId = -1;
  // The controls hold plain pointers to scenes of this tree, and UpdateDrawControls would follow
  // them in the next frame.
  drawControls.Clear();
  // Both copies are cleared together, so the next Update sees no difference and sends no show or
  // hide.
  drawFlags = 0;
  previousDrawFlags = 0;
  StopRainEffect();
  delete globalLightProbe_;
  globalLightProbe_ = nullptr;
}

void Scene::Update(float dt) {
  // The flag stays up until the end of the method, so an early return added in between would leave
  // it set.
  updating_.store(true);
  frameTime_ = dt;
  vrx::Scene::Update(dt);
  // The controls may change the drawFlags of scenes in the tree; each scene notices it in its own
  // Update by the comparison below.
  if (IsRoot()) {
    UpdateDrawControls();
    if (globalLightProbe_ != nullptr) globalLightProbe_->Advance(dt);
    UpdateRain();
  }
  // The root's batch shows or hides this scene's instances on the GPU when the rule changes.
  if (((drawFlags ^ previousDrawFlags) & kDrawFlagHideStatic) != 0) {
    // The exclusive or leaves the bits that changed since the last Update: hidden now and shown
    // before gives 1, hidden both times gives 0, so the batch is told once per change.
    if (auto* root = dynamic_cast<Scene*>(GetRootScene())) {
      root->SetStaticGroupVisible(this, (drawFlags & kDrawFlagHideStatic) == 0);
    }
  }
  previousDrawFlags = drawFlags;
  updating_.store(false);
}

void Scene::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  vrx::Scene::Accumulate(accumulator);
  auto* game = dynamic_cast<graphics::SceneAccumulator*>(accumulator);
  if (game != nullptr && game->skyVisible != 0) {
    // The batch is replaced only under the lock (Cleanup); its copies are drawn after its cull.
    vrx::SpinLockGuard guard(batchLock);
    vrx::StaticMeshBatch* batch = staticMeshBatch_ != nullptr ? staticMeshBatch_->GetBatch() : nullptr;
    if (batch != nullptr && batch->GetInstanceCount() > 0) {
      game->customRenderers.PushBack(batch);
      game->staticBatches.PushBack(batch);
    }
  }
  if (!IsRoot()) return;
  if (game == nullptr) return;
  if (Manager* field = Manager::GetInstance(); field != nullptr && field->GetScene() == this) {
    field->GatherRenderInputs(game);
  }
  // A global light probe placed in the scene lights the view with its own cube map.
  if (globalLightProbe_ != nullptr && game->globalCubemap == nullptr) {
    game->environmentCube = globalLightProbe_;
    game->globalCubemap = globalLightProbe_->GetCurrent();
  }
  AccumulatePlayerLight(game);
}

// The accumulator keeps a pointer to playerLight, not a copy, so the light is a member and must
// stay unchanged until the frame has used it.
void Scene::AccumulatePlayerLight(vrx::SceneElementsAccumulator* accumulator) {
  const Environment* environment = GetEnvironmentInForce();
  const vrx::Camera* camera = GetCamera();
  const Manager* field = Manager::GetInstance();
  if (environment == nullptr || camera == nullptr || field == nullptr || field->player.GetChara() == nullptr) return;
  // The weight: a blend towards an environment without the light fades it out through 0.
  if (!(environment->playerLightDisable > 0.0f)) return;
  const vmath::Vector3& color = environment->playerLightColor;
  playerLight.position = camera->target;
  playerLight.color = vmath::Vector4(color.x, color.y, color.z, 0.0f);
  playerLight.radius = environment->playerLightRadius;
  playerLight.intensity = environment->playerLightIntensity;
  playerLight.attenuation = environment->playerLightAttenuation;
  playerLight.specularIntensity = environment->playerLightSpecularIntensity;
  playerLight.scatterIntensity = environment->playerLightScatterIntensity;
  playerLight.scatterAnisotropy = environment->playerLightScatterAnisotropy;
  playerLight.charaIntensity = environment->playerLightCharaIntensity;
  playerLight.SetFarClip(kPlayerLightFarClip);
  playerLight.SetFade(1.0f);
  accumulator->lights.pointLights.PushBack({&playerLight, 0.0f, 0});
}

// Two passes, because several controls may drive one scene: all flags are zeroed before any is
// added. With flags 1 and 2 on the same ctrlScene the result is 3; in a single pass the second
// control would wipe out the first.
void Scene::UpdateDrawControls() {
  for (SceneDrawControl& control : drawControls) {
    // An id that names no scene yet (its child scene may load later) is tried again next frame.
    if (control.scene == nullptr) {
      control.scene = dynamic_cast<Scene*>(FindSceneByNodeHash(static_cast<uint32_t>(control.sceneId)));
    }
    if (control.ctrlScene == nullptr) {
      control.ctrlScene = dynamic_cast<Scene*>(FindSceneByNodeHash(static_cast<uint32_t>(control.ctrlSceneId)));
    }
    if (control.ctrlScene != nullptr) control.ctrlScene->drawFlags = 0;
  }
  for (const SceneDrawControl& control : drawControls) {
    if (control.scene != nullptr && control.ctrlScene != nullptr && control.scene->IsActive()) {
      control.ctrlScene->drawFlags |= control.flag;
    }
  }
}

namespace {

bool ObjectAcceptsHit(vrx::Actor* object, vrx::Actor* other, const vrx::collision::HitResult& hit) {
  if (object == nullptr || object->GetTypeHash() != ObjectActor::kTypeHash) return true;
  ObjectBehavior* behavior = static_cast<ObjectActor*>(object)->behavior;
  return behavior == nullptr || behavior->OnActorHit(other, hit);
}

}  // namespace

// The order decides who has the last word: the charas' own refusal, the turn battle, the push
// between charas, map object behaviours, and then the framework's response for what is left.
void Scene::OnActorHit(vrx::Actor* a, vrx::Actor* b, const vrx::collision::HitResult& hit, bool first) {
  // Either chara may veto the contact (an event box's decision among them).
  if (a != nullptr && b != nullptr) {
    if (a->GetTypeHash() == chara::Actor::kTypeHash && !static_cast<chara::Actor*>(a)->OnActorHit(b, hit)) return;
    if (b->GetTypeHash() == chara::Actor::kTypeHash && !static_cast<chara::Actor*>(b)->OnActorHit(a, hit)) return;
  }
  const bool charas = a != nullptr && b != nullptr && a->GetTypeHash() == chara::Actor::kTypeHash &&
                      b->GetTypeHash() == chara::Actor::kTypeHash;
  if (charas) {
    // The turn battle places the charas itself: none may push another meanwhile.
    const battle::Manager* battles = battle::Manager::GetInstance();
    if (battles != nullptr && battles->turnBattleActive != 0) return;
    // True means the pair is already dealt with, so the framework must not push it a second time;
    // false falls through to the normal response.
    if (PushCharasApart(static_cast<chara::Actor*>(a), static_cast<chara::Actor*>(b), hit)) return;
  }
  // A map object's behaviour may refuse the contact (a door that opens for the chara).
  if (!ObjectAcceptsHit(a, b, hit) || !ObjectAcceptsHit(b, a, hit)) return;
  vrx::Scene::OnActorHit(a, b, hit, first);
}

// A return without FireEndEvents lets the particle fly on; reaching the end fires them with the
// hit.
void Scene::OnParticleHit(vrx::Actor* actor, vrx::vfx::Particle* particle, const vrx::collision::HitResult& hit,
                          bool) {
  if (const Manager* field = Manager::GetInstance(); field != nullptr && field->busy != 0) return;
  // The attack may be null, as the tests below allow for; the chara and the object behaviour
  // receive it untested.
  auto* attack =
      static_cast<chara::FieldAttack*>(vrx::vfx::GetParticleUserData(particle, sizeof(chara::FieldAttack)));
  const vrx::Collider* touched = hit.collider;
  // The hit may be reported from the particle's side; the group and attribute of interest are
  // those of the collider it struck.
  if (touched != nullptr && touched->ownerKind == vrx::Collider::kOwnerParticle) touched = hit.otherCollider;
  if (touched != nullptr && touched->group == kGroupParticleFiltered &&
      (touched->attribute & kAttributeTakesParticleHits) == 0) {
    return;
  }
  bool accepted = true;
  const uint32_t type = actor != nullptr ? actor->GetTypeHash() : 0;
  if (type == chara::Actor::kTypeHash) {
    // A chara takes the hit or lets the particle fly on; walls are for what is not a chara.
    if (static_cast<chara::Actor*>(actor)->OnFieldAttackHit(attack, hit)) {
      vrx::vfx::Particle::FireEndEvents(particle, &hit);
    }
    return;
  }
  if (type == ObjectActor::kTypeHash) {
    auto* object = static_cast<ObjectActor*>(actor);
    accepted = object->behavior == nullptr || object->behavior->OnParticleHit(attack, hit);
    // An accepted hit on an object of this kind ends the particle here, before the wall check, so
    // it never calls the attack's wall function.
    if (accepted && object->kind == ObjectActor::kKindBreakObject) {
      vrx::vfx::Particle::FireEndEvents(particle, &hit);
      return;
    }
  } else if (type == PlantActor::kTypeHash) {
    auto* plant = static_cast<PlantActor*>(actor);
    accepted = plant->OnWeedingHit(attack != nullptr ? attack->attacker : nullptr, particle, hit);
    if (accepted && (plant->flags & PlantActor::kFlagWeeding) != 0) {
      vrx::vfx::Particle::FireEndEvents(particle, &hit);
      return;
    }
  }
  if (!accepted) return;
  if (attack != nullptr && (attack->flags & chara::FieldAttack::kNotifyWallHits) != 0) {
    // The triangle's own normal is preferred to the contact normal, so the wall test judges the
    // surface that was struck.
    const vmath::Vector3& normal = hit.triangle != nullptr ? hit.triangle->normal : hit.normal;
    if (IsWallNormal(normal)) CallWallHit(attack->attacker, attack->attackId, attack->hitFunction, hit.position);
  }
  vrx::vfx::Particle::FireEndEvents(particle, &hit);
}

// Splits the overlap between two charas by weight and moves only their colliders, along the
// ground. False leaves the pair to the framework.
bool Scene::PushCharasApart(chara::Actor* a, chara::Actor* b, const vrx::collision::HitResult& hit) {
  vrx::Collider* hitCollider = hit.collider;
  vrx::Collider* other = hit.otherCollider;
  if (hitCollider == nullptr || other == nullptr) return false;
  auto movable = [](const vrx::Collider* collider) {
    return collider->category != vrx::Collider::kCategoryStatic && collider->category != vrx::Collider::kCategoryNoPush;
  };
  if (!movable(hitCollider) || !movable(other) || (hitCollider->flags & vrx::Collider::kFlagNoPush) != 0) return false;
  // X owns the obstacle H, Y the pushed collider O.
  chara::Actor* x = hitCollider->owner == static_cast<vrx::Actor*>(b) ? b : a;
  chara::Actor* y = x == a ? b : a;
  const bool bothMonsters = x->kind == chara::kCharaKindMonster && y->kind == chara::kCharaKindMonster;
  const bool anyMonster = x->kind == chara::kCharaKindMonster || y->kind == chara::kCharaKindMonster;
  const bool bothMembers = x->kind == chara::kCharaKindPartyMember && y->kind == chara::kCharaKindPartyMember;
  if (!anyMonster && !bothMembers) return false;
  if (x->npcPlacement != nullptr || y->npcPlacement != nullptr) return false;
  const float weights = x->pushWeight + y->pushWeight;
  if (!(weights > 0.0f)) return false;
  // share is the part of the depth that x moves; y moves the rest. Weights 1 for x and 3 for y
  // give 0.75, so the lighter x moves three times as far as y.
  float share = y->pushWeight / weights;
  if (bothMonsters) {
    // Monsters of unequal weight: the lighter one gives way almost entirely.
    const float offset = share - 0.5f;
    const float sign = offset > 0.0f ? 1.0f : (offset < 0.0f ? -1.0f : 0.0f);
    // The power 0.1 drives a small lead close to the limit: 0.75 gives offset 0.25, 0.5 to the
    // power 0.1 is about 0.933, and share becomes about 0.97. Equal weights have sign 0 and keep
    // 0.5.
    share = 0.5f + sign * 0.5f * std::pow(std::fabs(offset) * 2.0f, 0.1f);
  }
  // The height is dropped without normalising again, so a steeply tilted contact pushes less
  // sideways than its depth.
  const vmath::Vector3 flat(hit.normal.x, 0.0f, hit.normal.z);
  // Only a collider that follows the chara's own transform is moved; the new place is reckoned
  // from the transform, not from the collider's last position.
  if (other->transform != nullptr && other->transform == y->GetTransform()) {
    other->SetPosition(other->transform->position + flat * (hit.depth * (1.0f - share)));
  }
  if (hitCollider->transform != nullptr && hitCollider->transform == x->GetTransform()) {
    hitCollider->SetPosition(hitCollider->transform->position - flat * (hit.depth * share));
  }
  return true;
}

// A wall's normal leans between 45 and 135 degrees from straight up. A normal with y 0 gives 90
// degrees and passes; y 0.8 gives about 37 and does not. The clamp keeps a y rounded past 1 from
// making acos return no number.
bool Scene::IsWallNormal(const vmath::Vector3& normal) {
  const float angle = std::acos(std::clamp(normal.y, -1.0f, 1.0f));
  return angle > 0.7853982f && angle < 2.3561945f;
}

// Calls the attack's script function at most once per attack id among the ids still remembered.
// The result tells that the id was new, not that a function ran.
bool Scene::CallWallHit(chara::Actor* owner, int32_t attackId, const char* name, const vmath::Vector3& position) {
  if (name == nullptr || name[0] == '\0') return false;
  for (uint32_t i = 0; i < recentHitCount_; ++i) {
    if (recentHitIds_[i] == attackId) return false;
  }
  if (owner != nullptr) {
    uint32_t index = 0;
    vrx::script::Script* script = owner->FindAniFunction(name, &index);
    const chara::ScriptLink& link = chara::GetScriptLink();
    if (script == nullptr || link.callSync == nullptr) {
      VRX_LOG(3, chara::kMessageAniNotFound, static_cast<int>(owner->chrId), name);
    } else {
      const uint32_t arguments[4] = {
          vrx::script::Value::FromInt(0xFFFF).GetWord(), vrx::script::Value::FromFloat(position.x).GetWord(),
          vrx::script::Value::FromFloat(position.y).GetWord(), vrx::script::Value::FromFloat(position.z).GetWord()};
      link.callSync(owner, script, index, arguments, 4);
    }
  }
  // The id is stored even without an owner or a function found, so a missing function is not
  // logged again for every particle of the attack.
  if (recentHitCount_ < kRecentHitCapacity) {
    recentHitIds_[recentHitCount_++] = attackId;
  } else {
    // The list is full: the cursor overwrites the entries in turn, and an id that has dropped out
    // can call its function again.
    recentHitIds_[recentHitCursor_] = attackId;
    recentHitCursor_ = (recentHitCursor_ + 1) % kRecentHitCapacity;
  }
  return true;
}

namespace {

constexpr uint32_t kFieldTerrainTypeHash = 0x337225ABu;

bool MatchesHideName(const char* name, const vrx::Array<vrx::StaticString<32>>& names) {
  for (const vrx::StaticString<32>& hide : names) {
    const size_t length = std::strlen(hide.CStr());
    // An empty name is skipped because comparing 0 characters always succeeds and would hide
    // everything. The name "rock" matches "rock" and "rock_02" but not "bigrock".
    if (length != 0 && std::strncmp(name, hide.CStr(), length) == 0) return true;
  }
  return false;
}

// Depth first from `node`: a node is hidden when its name matches or an ancestor was hidden; a
// mesh node shows or hides its mesh instance.
void ApplyHideNames(vrx::ModelInstance* instance, vrx::DAGNode* node, bool hidden,
                    const vrx::Array<vrx::StaticString<32>>& names) {
  const bool nodeHidden = hidden || MatchesHideName(node->GetName(), names);
  // A node without a mesh still matters: it passes its hidden state on to its children.
  if (node->kind == vrx::DAGNode::kKindMesh && node->meshIndex >= 0) {
    const auto index = static_cast<uint32_t>(node->meshIndex);
    const vrx::Array<vrx::MeshInstance*>& meshes = instance->GetMeshInstances();
    // Only a change is written: the frame drawn beside the update reads the flags of what it draws.
    if (index < meshes.GetCount() && meshes[index] != nullptr && meshes[index]->visible == nodeHidden) {
      // Writes in both directions, so a mesh hidden under earlier names shows again once they no
      // longer match.
      meshes[index]->visible = !nodeHidden;
    }
  }
  for (vrx::DAGNode* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    ApplyHideNames(instance, child, nodeHidden, names);
  }
}

}  // namespace

// The names come from the actor's own scene, so an actor of a child scene follows that scene's
// list. The pointer leads into the environment and lasts only as long as it does.
const vrx::Array<vrx::StaticString<32>>* Scene::HideNamesFor(const vrx::Actor* actor) const {
  const vrx::Scene* scene = actor->GetScene() != nullptr ? actor->GetScene() : this;
  const auto* environment = static_cast<const Environment*>(scene->GetCurrentEnvironment());
  return environment != nullptr ? &environment->hideNodes : nullptr;
}

void Scene::ApplyHideNodesToLevel(const vrx::Actor* actor, vrx::ModelInstance* level) {
  if (actor == nullptr || level == nullptr || level->GetRoot() == nullptr) return;
  if (const vrx::Array<vrx::StaticString<32>>* names = HideNamesFor(actor)) {
    ApplyHideNames(level, level->GetRoot(), false, *names);
  }
}

void Scene::ApplyHideNodesToActor(vrx::Actor* actor) {
  if (actor == nullptr) return;
  const uint32_t type = actor->GetTypeHash();
  if (type != kFieldTerrainTypeHash && type != ObjectActor::kTypeHash) return;
  // An instanced static object hands the actor only the holder of its copies' colliders; the
  // names hide nodes of the model it draws.
  vrx::ModelInstance* instance = type == ObjectActor::kTypeHash ? static_cast<ObjectActor*>(actor)->modelInstance
                                                                : actor->GetModelInstance();
  const vrx::Array<vrx::StaticString<32>>* hideNames = HideNamesFor(actor);
  if (instance == nullptr || hideNames == nullptr) return;
  const vrx::Array<vrx::StaticString<32>>& names = *hideNames;
  if (instance->GetRoot() != nullptr) ApplyHideNames(instance, instance->GetRoot(), false, names);
  // Each level of detail has its own node tree and mesh instances, so the names are applied to
  // each.
  for (vrx::ModelInstance* lod : instance->GetLODInstances()) {
    if (lod != nullptr && lod->GetRoot() != nullptr) ApplyHideNames(lod, lod->GetRoot(), false, names);
  }
  for (vrx::ModelLight* light : instance->GetLights()) {
    if (light != nullptr) light->enabled = !MatchesHideName(light->name.CStr(), names);
  }
}

bool Scene::IsArmedArea() const {
  // The letter on this scene's own row is not final: one armed child makes the whole tree armed. A
  // scene without a row has zeroed data, so it counts as armed.
  if ((place.letters & datatable::kPlaceLetterA) == 0) return true;
  for (const vrx::Scene* child : GetChildScenes()) {
    // A child made outside CreateChildScene has no row of its own: it counts as armed.
    const auto* field = dynamic_cast<const Scene*>(child);
    if (field == nullptr || field->IsArmedArea()) return true;
  }
  return false;
}

// The row is looked up by the root's name and the name of this scene's node in the tree, and each
// child repeats this with its own node.
void Scene::LookUpPlaceParam() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PlaceTable* places = tables != nullptr ? tables->GetPlaceTable() : nullptr;
  vrx::Scene* root = GetRootScene();
  const vrx::SceneTreeChildSceneNode* node = GetChildSceneNode();
  const char* subArea = node != nullptr ? node->GetName() : "";
  datatable::PlaceTableData found{};
  // Without a row the copy is zeroed: an older copy would name strings of a table since let go.
  placeFound = places != nullptr && places->FindPlaceParam(&found, root->GetName(), subArea);
  place = placeFound ? found : datatable::PlaceTableData{};
  for (vrx::Scene* child : GetChildScenes()) {
    if (auto* field = dynamic_cast<Scene*>(child)) field->LookUpPlaceParam();
  }
}

// Numbers the tree depth first through one shared counter. From 0, a root with children P and Q,
// where P has a child R, gets root 0, P 1, R 2, Q 3. A child that is no field scene is skipped
// with all below it.
void Scene::AssignSceneIndices(uint32_t& counter, Scene* scene) {
  if (scene == nullptr) return;
  scene->sceneIndex = counter++;
  for (vrx::Scene* child : scene->GetChildScenes()) AssignSceneIndices(counter, dynamic_cast<Scene*>(child));
}

vrx::SceneEnvironment* Scene::CreateEnvironment() {
  auto* environment = new (std::nothrow) Environment();
  if (environment != nullptr && environment->sun.light == nullptr) {
    delete environment;
    return nullptr;
  }
  return environment;
}

bool Scene::LoadEnvironment(const vrx::JSON& element, vrx::SceneEnvironment* environment) {
  if (!vrx::Scene::LoadEnvironment(element, environment)) return false;
  // Every environment of a field scene is a field environment (CreateEnvironment).
  static_cast<Environment*>(environment)->LoadFieldBlocks(element);
  ApplyCameraClipAndFov();
  return true;
}

bool Scene::SaveEnvironment(vrx::JSONImpl& writer, vrx::SceneEnvironment* environment) {
  const bool saved = vrx::Scene::SaveEnvironment(writer, environment);
  // The field blocks stand on the left of the && so that they are written even when the
  // framework's part reported a failure.
  return static_cast<Environment*>(environment)->SaveFieldBlocks(writer) && saved;
}

void Scene::InheritEnvironment(vrx::SceneEnvironment* out) {
  vrx::Scene::InheritEnvironment(out);
  const Environment* selected = GetBaseEnvironment();
  if (selected != nullptr) selected->InheritFieldBlocks(static_cast<Environment*>(out), !IsRoot());
}

void Scene::OnEnvironmentChanged(uint32_t id) {
  // A light-probe actor of the new chain may take over the probe; until one does it blends no more.
  if (globalLightProbe_ != nullptr) globalLightProbe_->ClearNext();
  for (vrx::Actor* actor : GetActors()) actor->ApplyEnvironmentVisibility(id);
  if (!IsRoot()) return;
  BlendToShownScene(0.0f);
  // The hide names belong to the environment, so the actors are matched against them again after a
  // change.
  ForEachActor(
      [this](vrx::Actor* actor) {
        ApplyHideNodesToActor(actor);
        return true;
      },
      0);
  Manager* field = Manager::GetInstance();
  if (vrx::ShadowMapRenderer* shadow = field != nullptr ? field->sceneRenderer.GetShadowMapRenderer() : nullptr) {
    shadow->InvalidateCachedShadows();
    shadow->invalidateLocal = 1;
  }
}

void Scene::StartEnvironmentBlending(vrx::SceneEnvironment* out, vrx::SceneEnvironment* from,
                                     const vrx::SceneEnvironment* to, const vrx::Scene* scene, float time) {
  vrx::Scene::StartEnvironmentBlending(out, from, to, scene, time);
  if (!IsRoot()) return;
  StartSettingsBlending(scene, time);
  if (out == nullptr || from == nullptr || to == nullptr) return;
  // Without a duration there is no later blend step to rely on, so the target is copied straight
  // to the output.
  if (time <= 0.0f) {
    Environment::CopyFieldValues(static_cast<Environment*>(out), static_cast<const Environment*>(to));
  } else {
    // from takes a snapshot of the output, so a change that comes halfway through a blend starts
    // from the values now shown, without a jump.
    Environment::CopyFieldValues(static_cast<Environment*>(from), static_cast<const Environment*>(out));
  }
  // A probe placed in the shown scene lights the view, faded in over the blend; without one the
  // probe keeps its source.
  if (globalLightProbe_ == nullptr) return;
  if (const LightProbeActor* probe = FindSourceProbe(scene, true)) TakeProbeSource(probe, time);
}

void Scene::LerpEnvironment(vrx::SceneEnvironment* out, const vrx::SceneEnvironment* from,
                            const vrx::SceneEnvironment* to, float t) {
  vrx::Scene::LerpEnvironment(out, from, to, t);
  if (!IsRoot() || out == nullptr || from == nullptr || to == nullptr) return;
  Environment::LerpFieldValues(static_cast<Environment*>(out), static_cast<const Environment*>(from),
                               static_cast<const Environment*>(to), t);
  LerpSettings(t);
}

void Scene::OnPostUpdate(float dt) {
  // The overrides have to be written after the environment blend; in the other order
  // LerpFieldValues would write over them.
  if (GetEnvironmentInForce() != nullptr) environmentOverride.Update(dt);
}

Environment* Scene::GetEnvironmentInForce() const { return static_cast<Environment*>(GetOutputEnvironment()); }

Environment* Scene::GetBaseEnvironment() const { return static_cast<Environment*>(GetCurrentEnvironment()); }

// A registry set on the root comes before the shadow renderer's own. Without a renderer the far
// cascade distance is 0, so in RegisterShadowCaster every level counts as reaching it.
vrx::ShadowCasterRegistry* Scene::ShadowCasterCache(float* farCascade) {
  const vrx::ShadowMapRenderer* shadow = nullptr;
  if (const Manager* field = Manager::GetInstance()) shadow = field->sceneRenderer.GetShadowMapRenderer();
  *farCascade = shadow != nullptr ? shadow->GetFarCascadeDistance() : 0.0f;
  const auto* root = dynamic_cast<const Scene*>(GetRootScene());
  vrx::ShadowCasterRegistry* cache = (root != nullptr ? root : this)->shadowCasterCache;
  if (cache == nullptr && shadow != nullptr) cache = shadow->GetRegistry();
  return cache;
}

void Scene::RegisterShadowCaster(vrx::ModelInstance* instance, float farClip, uint32_t instanceCount,
                                 const vmath::Matrix4* instanceMatrices, const uint8_t* instanceVisibility,
                                 bool includeLods, float distanceScale, float lodScale) {
  if (instance == nullptr) return;
  float farCascade = 0.0f;
  vrx::ShadowCasterRegistry* cache = ShadowCasterCache(&farCascade);
  if (cache == nullptr) return;
  // A negative farClip means no limit and must stay negative for the test below, so it is not
  // scaled.
  if (farClip > 0.0f) farClip *= distanceScale;
  const auto add = [&](vrx::MeshInstance* mesh) {
    cache->Register(instance, mesh, -1.0f, farClip, instanceCount, instanceMatrices, instanceVisibility, 0.0f);
  };
  const vrx::Array<vrx::ModelInstance*>& lods = instance->GetLODInstances();
  const uint32_t levels = includeLods ? static_cast<uint32_t>(lods.GetCount()) + 1 : 1;
  const vrx::Model* model = instance->GetModel();
  const uint32_t lodDistances = model != nullptr ? static_cast<uint32_t>(model->GetModelInfo().lods.GetCount()) : 0;
  // Walks from the finest level outwards to the first one with casters for the far cascade. With
  // the cascade at 80, a first level ending at 50 and farClip 200, level 0 falls short and level 1
  // reaches it.
  for (uint32_t level = 0; level < levels; ++level) {
    vrx::ModelInstance* levelInstance = level == 0 ? instance : lods[level - 1];
    if (levelInstance == nullptr) continue;
    // How far out this level is drawn: up to where the next level takes over.
    const float reach = level < lodDistances ? lodScale * model->GetModelInfo().lods[level].dist : farClip;
    const bool reachesFarCascade = reach < 0.0f || reach >= farCascade;
    bool marked = false;
    for (vrx::MeshInstance* mesh : levelInstance->GetMeshInstances()) {
      if (mesh == nullptr || mesh->GetMesh() == nullptr) continue;
      bool meshMarked = false;
      bool added = false;
      for (const vrx::MeshPart* part : mesh->GetMesh()->GetParts()) {
        const vrx::Material* material = part != nullptr ? part->GetMaterial() : nullptr;
        if (material == nullptr) continue;
        const uint32_t flags = material->GetFlags2();
        // Such a material registers its mesh whatever the distance, but only at level 0; added
        // then keeps the mesh from being registered twice.
        if (level == 0 && (flags & kShadowCasterAlways) != 0) {
          add(mesh);
          added = true;
          break;
        }
        if ((flags & kShadowCasterFar) != 0 && reachesFarCascade) meshMarked = true;
      }
      if (meshMarked && !added) add(mesh);
      marked = marked || meshMarked;
    }
    // One level with far casters is enough; going on would register coarser copies of the same
    // model as well.
    if (marked) break;
  }
}

void Scene::UnregisterShadowCaster(vrx::ModelInstance* instance) {
  if (instance == nullptr) return;
  float farCascade = 0.0f;
  if (vrx::ShadowCasterRegistry* cache = ShadowCasterCache(&farCascade)) cache->Unregister(instance);
}

void Scene::ClearFrameState() {
  ResetTime();
  environmentOverride.Reset();
}

void Scene::SetupStaticMeshBatch() {
  if (BuildsStaticBatch()) {
    vrx::SpinLockGuard guard(batchLock);
    // The lock is released at the end of this block, before the children are visited; each child
    // takes its own.
    if (staticMeshBatch_ != nullptr) staticMeshBatch_->Setup(this, 0, batchCapacity);
  }
  for (vrx::Scene* child : GetChildScenes()) {
    if (auto* field = dynamic_cast<Scene*>(child)) field->SetupStaticMeshBatch();
  }
  // Kept until PrepareStaticBatches hands it to the batch once and clears it.
  staticBatchRebuilt = true;
}

void Scene::ProcessStaticBatchRequests(vrx::Renderer* renderer) {
  // Only the loading thread holds the lock at this point of the frame (the update thread is
  // between frames), for as long as a whole rebuild of the batch: the requests wait for the next
  // frame rather than the main thread for the loading thread.
  if (!batchLock.TryLock()) return;
  if (staticMeshBatch_ != nullptr) {
    staticMeshBatch_->ProcessPurgeRequests(renderer);
    staticMeshBatch_->ProcessMergeRequests(renderer);
  }
  // Unlocked by hand, since TryLock has no guard here: a return added above this line would leave
  // the batch locked.
  batchLock.Unlock();
}

void Scene::PrepareStaticBatches(const StaticMeshBatchRenderParams& params) {
  if (BuildsStaticBatch()) {
    vrx::SpinLockGuard guard(batchLock);
    if (staticMeshBatch_ != nullptr) {
      staticMeshBatch_->rebuilt = staticBatchRebuilt ? 1 : 0;
      staticMeshBatch_->flagB = params.flagB;
      staticMeshBatch_->PrepareRender(params);
    }
    staticBatchRebuilt = false;
  }
  for (vrx::Scene* child : GetChildScenes()) {
    if (auto* field = dynamic_cast<Scene*>(child)) field->PrepareStaticBatches(params);
  }
}

// Called on the root with the scene to switch. The group is found by sceneIndex, so the indices
// from AssignSceneIndices must be in place.
void Scene::SetStaticGroupVisible(const Scene* scene, bool visible) {
  vrx::SpinLockGuard guard(batchLock);
  if (scene != nullptr && staticMeshBatch_ != nullptr) staticMeshBatch_->SetGroupVisible(scene->sceneIndex, visible);
}

}  // namespace tenvo::fieldmap

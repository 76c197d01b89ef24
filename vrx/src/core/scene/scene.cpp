/*
 * Runs a tree of scenes, each owning its actors, child scenes and streamed grids, with the frame
 * driven from the root. A root Update advances the animation players, cutscene and camera, lists
 * the actors that can collide, updates the actors and child scenes, and then runs the collision
 * pass. Accumulate walks the same tree for drawing. The root keeps the collision actor list and
 * its index for the whole tree, so code in a child scene reaches them through GetRootScene.
 * UpdateGrids moves the grid objects through their load states, and Cleanup takes everything down
 * in a fixed order.
 */
#include "core/scene/scene.h"

#include <algorithm>

#include "core/collision/collision_collider.h"
#include "core/cutscene/cutscene_player.h"
#include "core/scene/scene_animation_player.h"
#include "core/debug/debug_print.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/scene/scene_actor.h"
#include "core/graphics/camera.h"
#include "core/scene/scene_environment.h"
#include "core/scene/scene_grid.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

// Updating and drawing share this test with different flag pairs. A `suppressed` bit wins over an
// `on` bit.
bool IsShown(const Actor* actor, uint32_t on, uint32_t suppressed) {
  const uint32_t flags = actor->GetFlags();
  return actor->GetHidden() == 0 && (flags & on) != 0 && (flags & suppressed) == 0;
}

// Any collider of a category other than static, disabled or not: the main collider, the extra ones
// and the model instance's.
bool HasMovingCategoryCollider(const Actor* actor) {
  if (actor->GetMainCollider() != nullptr && actor->GetMainCollider()->category != Collider::kCategoryStatic) {
    return true;
  }
  for (const Collider* collider : actor->GetExtraColliders()) {
    if (collider->category != Collider::kCategoryStatic) return true;
  }
  for (const Collider* collider : actor->GetModelColliders()) {
    if (collider->category != Collider::kCategoryStatic) return true;
  }
  return false;
}

// Pushable actors first, then those whose main collider is tested only, then static ones; an actor
// without a main collider sorts with the pushable ones, unless it shows a model, whose colliders
// come after all of them.
int32_t CollisionSortKey(const Actor* actor) {
  const Collider* main = actor->GetMainCollider();
  if (main == nullptr) return actor->GetModelInstance() != nullptr ? 10 : 0;
  switch (main->category) {
    case Collider::kCategoryActor:
      return 0;
    case Collider::kCategoryNoPush:
      return 1;
    default:
      return 2;
  }
}

template <typename T>
void RemoveAllOf(Array<T*>& list, const T* value) {
  // Erase returns the entry after the erased one, so the pointer advances only when nothing was
  // removed; adjacent duplicates are caught too.
  for (T** entry = list.begin(); entry != list.end();) {
    entry = *entry == value ? list.Erase(entry) : entry + 1;
  }
}

}  // namespace

// Because this is noexcept, a null result makes the new expression yield null without running the
// constructor, which the check in AddChildScene then catches.
void* Scene::operator new(std::size_t size) noexcept { return AllocateMemory(size); }
void Scene::operator delete(void* pointer) noexcept { FreeMemory(pointer); }

Scene::Scene() {
  frameColliders_.Reserve(kScratchReserve);
  framePairs_.Reserve(kScratchReserve);
  queryColliders_.Reserve(kScratchReserve);
  queryPairs_.Reserve(kScratchReserve);
  cutscenePlayer_ = new cutscene::Player(this);
}

Scene::~Scene() {
  // The derived part is already destroyed at this point, so only the base cleanup can run. An
  // override of Cleanup has to be called before the deletion, as Scene::Cleanup does for its child
  // scenes.
  if (!actors_.IsEmpty() || !childScenes_.IsEmpty() || !grids_.IsEmpty() || !gridCellRecords_.IsEmpty() ||
      !environments_.IsEmpty() || outputEnvironment_ != nullptr || !packIds_.IsEmpty() || document_ != nullptr ||
      dataStream_ != nullptr) {
    Scene::Cleanup();
  }
  delete cutscenePlayer_;
}

void Scene::SetMayaScenePlayer(uint32_t slot, MayaScenePlayer* player) {
  if (slot < kMayaScenePlayerSlots) mayaScenePlayers_[slot] = player;
}

MayaScenePlayer* Scene::GetMayaScenePlayer(uint32_t slot) const {
  return slot < kMayaScenePlayerSlots ? mayaScenePlayers_[slot] : nullptr;
}

void Scene::Setup() {
  VRX_LOG(0, "Setup Scene");
  SetupEnvironments();
  for (Scene* child : childScenes_) child->Setup();
}

void Scene::Cleanup() {
  VRX_LOG(0, "Cleanup Scene");
  // The players are stopped while the actors and the tree still exist. Those in the slots are not
  // owned, so they are cleaned up but stay in their slots.
  if (cutscenePlayer_ != nullptr) cutscenePlayer_->Stop();
  for (MayaScenePlayer* player : mayaScenePlayers_) {
    if (player != nullptr) player->Cleanup();
  }
  for (SceneGrid* grid : grids_) delete grid;
  grids_.RemoveAll();
  // Empties the actor lists of the child scenes as well, so their own Cleanup below finds no
  // actors left.
  DeleteActors();
  ReleaseEnvironments();
  gridCellRecords_.RemoveAll();
  activeScene_ = nullptr;
  collisionActors_.RemoveAll();
  actorIndex_.Invalidate();
  // Child scenes go before the tree nodes, because each keeps a pointer to its node in this tree.
  for (Scene* child : childScenes_) {
    child->Cleanup();
    delete child;
  }
  childScenes_.RemoveAll();
  actorColliderBVH_.Clear();
  sceneBVH_.Clear();
  delayedActorNodes_.RemoveAll();
  // The root node itself stays, since AttachActorNode needs it when the scene is filled again.
  if (SceneTreeSceneNode* root = tree_.GetRoot()) {
    while (SceneTreeNode* child = root->GetFirstChild()) SceneTree::DeleteSubtree(child);
  }
  if (!packIds_.IsEmpty()) {
    PackFileManager* packs = PackFileManager::GetInstance();
    for (uint32_t id : packIds_) {
      if (packs != nullptr) packs->Unmount(id);
    }
    packIds_.RemoveAll();
  }
  name_ = "";
  path_ = "";
  ReleaseDocument();
  childActorRecords_.RemoveAll();
}

void Scene::Update(float dt) {
  if (childSceneNode_ != nullptr) childSceneNode_->UpdateTransform();
  time_ += dt;
  const bool root = IsRoot();
  if (root) {
    for (MayaScenePlayer* player : mayaScenePlayers_) {
      if (player != nullptr) player->Update(dt, false);
    }
    if (cutscenePlayer_ != nullptr) cutscenePlayer_->Update(dt);
    if (camera_ != nullptr) camera_->Update();
    // The list is made before the actors update, so a flag that an actor changes in its Update
    // affects its membership from the next frame. RemoveActor takes an actor out at once.
    RebuildCollisionActorList();
    OnPreUpdate(dt);
  }
  // Count and element are read anew on each pass, so an actor appended by another's Update is
  // updated in the same frame, even if the array has moved.
  for (uint64_t i = 0; i < actors_.GetCount(); ++i) {
    Actor* actor = actors_[i];
    if (IsShown(actor, kActorUpdate, kActorNoUpdate)) actor->Update(dt);
  }
  for (uint64_t i = 0; i < childScenes_.GetCount(); ++i) childScenes_[i]->Update(dt);
  if (root) {
    // These steps wait until the whole tree has updated, and run once per frame from the root.
    UpdateEnvironmentBlend(dt);
    HitTest();
    OnPostUpdate(dt);
  }
}

void Scene::Accumulate(SceneElementsAccumulator* accumulator) {
  if (accumulator == nullptr) return;
  if (IsRoot()) accumulator->camera = camera_;
  // Fixed up front, so actors appended while accumulating wait for the next call.
  const uint64_t count = actors_.GetCount();
  for (uint64_t i = 0; i < count; ++i) {
    Actor* actor = actors_[i];
    if (IsShown(actor, kActorDraw, kActorNoDraw)) actor->Accumulate(accumulator);
  }
  if (IsRoot()) {
    SceneEnvironment* output = outputEnvironment_;
    if (output != nullptr) {
      // The two ambient values are filled in together and only when neither is set, so lighting
      // chosen by the caller stays.
      if (accumulator->shCoefficients == nullptr && accumulator->globalCubemap == nullptr) {
        accumulator->shCoefficients = output->sh;
        accumulator->globalCubemap = output->globalCubemap;
      }
      output->sun.Accumulate(accumulator);
    }
    accumulator->environment = output;
  }
  for (Scene* child : childScenes_) child->Accumulate(accumulator);
}

Scene* Scene::CreateChildScene(SceneTreeChildSceneNode*) { return new Scene(); }

SceneGrid* Scene::CreateGrid(int32_t cell) { return new SceneGrid(this, cell); }

void Scene::AddActor(Actor* actor, int32_t mode) {
  if (actor == nullptr) return;
  actors_.PushBack(actor);
  if (mode != kSceneAddNoNode) AttachActorNode(actor, mode);
}

void Scene::AttachActorNode(Actor* actor, int32_t mode) {
  SceneTreeActorNode* node = SceneTreeActorNode::Create(actor);
  // Without a node or a tree root the actor stays in the scene's list and simply gets no tree
  // node.
  if (node == nullptr || tree_.GetRoot() == nullptr) {
    delete node;
    return;
  }
  if (mode == kSceneAddNodeFirst) {
    tree_.GetRoot()->PrependChild(node);
  } else {
    tree_.GetRoot()->AddChild(node);
  }
  actor->SetTreeNode(node);
  actor->SetParentNode(tree_.GetRoot());
}

void Scene::RemoveActor(Actor* actor, bool destroyNode) {
  if (actor == nullptr) return;
  SceneTreeNode* node = actor->GetTreeNode();
  if (destroyNode && node != nullptr) {
    SceneTreeNode* parent = node->GetParent();
    // Unlinking makes the next child the first one, which is what ends the loop. Once the children
    // have moved to the parent, DeleteSubtree below removes this node alone; without a parent they
    // are deleted too.
    while (SceneTreeNode* child = node->GetFirstChild()) {
      child->Unlink();
      if (parent != nullptr) {
        parent->AddChild(child);
      } else {
        SceneTree::DeleteSubtree(child);
      }
    }
    SceneTree::DeleteSubtree(node);
    actor->SetTreeNode(nullptr);
    actor->SetParentNode(nullptr);
  }
  RemoveAllOf(actors_, actor);
  // The root's list holds the bare pointer and the index is built from that list, so both have to
  // let go before a caller deletes the actor.
  RemoveAllOf(GetRootScene()->collisionActors_, actor);
  GetRootScene()->actorIndex_.Invalidate();
}

void Scene::DeleteActors() {
  for (Actor* actor : actors_) delete actor;
  actors_.Clear();
  for (Scene* child : childScenes_) child->DeleteActors();
}

bool Scene::ForEachActor(const std::function<bool(Actor*)>& fn, int32_t flags) {
  // An empty function counts as a completed walk.
  if (!fn) return true;
  for (uint64_t i = 0; i < actors_.GetCount(); ++i) {
    if (!fn(actors_[i])) return false;
  }
  if ((flags & kSceneForEachNoChildren) != 0) return true;
  for (uint64_t i = 0; i < childScenes_.GetCount(); ++i) {
    if (!childScenes_[i]->ForEachActor(fn, flags)) return false;
  }
  return true;
}

Scene* Scene::AddChildScene(SceneTreeChildSceneNode* node) {
  Scene* child = CreateChildScene(node);
  if (child == nullptr) return nullptr;
  // Set before Setup, because IsRoot depends on it and a root scene is given working environments
  // that a child scene is not.
  child->childSceneNode_ = node;
  child->Setup();
  child->SetCamera(camera_);
  const uint64_t count = childScenes_.GetCount();
  // A result equal to the old count means the append failed: with 3 children, 4 is success and 3
  // is failure. The child is then deleted, as no list owns it.
  if (childScenes_.PushBack(child) == count) {
    delete child;
    return nullptr;
  }
  return child;
}

Scene* Scene::FindSceneByNodeHash(uint32_t hash) {
  // A root scene compares as 0, so searching for 0 from the root returns the root itself.
  const uint32_t own = childSceneNode_ != nullptr ? childSceneNode_->GetHash() : 0;
  if (own == hash) return this;
  for (Scene* child : childScenes_) {
    if (Scene* found = child->FindSceneByNodeHash(hash)) return found;
  }
  return nullptr;
}

Scene* Scene::GetRootScene() {
  Scene* scene = this;
  while (scene->childSceneNode_ != nullptr) {
    Scene* owner = scene->childSceneNode_->GetOwnerScene();
    // A node without an owner scene ends the climb, so the result can be a scene for which IsRoot
    // is false.
    if (owner == nullptr) break;
    scene = owner;
  }
  return scene;
}

void Scene::SetCamera(Camera* camera) {
  camera_ = camera;
  for (Scene* child : childScenes_) child->SetCamera(camera);
}

uint32_t Scene::IssueActorId(int32_t typeId) {
  if (typeId < 0 || typeId >= static_cast<int32_t>(kActorIdCounterCount)) {
    VRX_LOG(3, "Scene::IssueActorId: actor type id %d outside 0 to 255", typeId);
    return 0;
  }
  // fetch_add returns the value before the increment: with a counter of 3, type 5 gets 0x05000003
  // and the counter becomes 4. Relaxed order is enough, since only the atomic step keeps serials
  // apart. Each scene has its own counters.
  const int32_t serial = actorIdCounters_[typeId].fetch_add(1, std::memory_order_relaxed);
  return (static_cast<uint32_t>(typeId) << 24) | static_cast<uint32_t>(serial);
}

void Scene::SetActorIdCounter(int32_t typeId, int32_t next) {
  if (typeId < 0 || typeId >= static_cast<int32_t>(kActorIdCounterCount)) return;
  actorIdCounters_[typeId].store(next, std::memory_order_relaxed);
}

bool Scene::UpdateGrids(const vmath::Vector4& sphere, uint32_t flags) {
  if (!IsRoot() || gridCellRecords_.IsEmpty()) return true;
  const vmath::Vector3 centre = sphere.GetXYZ();
  const float radius = sphere.w;
  bool result = true;
  // First pass: a cell within the radius that has no grid object gets one, created with the
  // record's index as its cell.
  for (uint64_t i = 0; i < gridCellRecords_.GetCount(); ++i) {
    SceneGridCellRecord& record = gridCellRecords_[i];
    if (record.grid != nullptr || !(record.workingBox.Distance(centre) < radius)) continue;
    SceneGrid* grid = CreateGrid(static_cast<int32_t>(i));
    if (grid == nullptr) continue;
    const uint64_t count = grids_.GetCount();
    if (grids_.PushBack(grid) == count) {
      delete grid;
      continue;
    }
    // Linked only once the list holds the grid, so after a failed append the next call tries
    // again.
    record.grid = grid;
  }
  // Gathers the need for a new scene hierarchy from all grids, so that it is rebuilt at most once
  // per call.
  bool rebuild = false;
  // Second pass: inside the radius an idle grid starts loading. Outside it, a loading grid is
  // cancelled if CancelLoad agrees, a loaded one starts unloading and an idle one is deleted. The
  // comparison is strict: with radius 50, a box at distance 50 is outside.
  for (uint64_t i = 0; i < grids_.GetCount();) {
    SceneGrid* grid = grids_[i];
    grid->Update();
    const int32_t cell = grid->GetCellIndex();
    SceneGridCellRecord* record =
        cell >= 0 && static_cast<uint64_t>(cell) < gridCellRecords_.GetCount() ? &gridCellRecords_[cell] : nullptr;
    const bool inside = record != nullptr && record->workingBox.Distance(centre) < radius;
    const uint32_t state = grid->GetState();
    if (state == kSceneGridLoading) {
      result = false;
      if (!inside && grid->CancelLoad()) grid->SetState(kSceneGridCancelled);
    } else if (state == kSceneGridCancelled || state == kSceneGridUnloading) {
      result = false;
    } else if (inside) {
      if (state == kSceneGridIdle && (flags & kSceneGridsNoLoad) == 0) {
        // Set before the request, so that a state the request itself sets is not overwritten; the
        // state is read again below for the same reason.
        grid->SetState(kSceneGridLoading);
        grid->RequestLoadImpl();
        result = false;
      }
      if (grid->GetState() == kSceneGridLoaded && !grid->GetBVH().IsEmpty()) {
        bool listed = false;
        // Only a hierarchy not yet listed asks for a rebuild; otherwise each loaded grid would
        // cause one on every call.
        for (const collision::BVH::Entry& entry : sceneBVH_.GetEntries()) {
          listed = listed || entry.object == &grid->GetBVH();
        }
        rebuild = rebuild || !listed;
      }
    } else if (state == kSceneGridLoaded) {
      if ((flags & kSceneGridsNoUnload) == 0) {
        grid->SetState(kSceneGridUnloading);
        grid->Unload();
        // The scene hierarchy refers to this grid's own, so it is rebuilt when unloading starts,
        // before a later call deletes the grid.
        rebuild = true;
        result = false;
      }
    } else if (state == kSceneGridIdle) {
      // Clearing the link lets the first pass create a new grid when the cell comes back into
      // range. After the erase the next grid sits at index i, so the loop goes on without
      // advancing.
      if (record != nullptr) record->grid = nullptr;
      delete grid;
      grids_.Erase(grids_.begin() + i);
      continue;
    }
    ++i;
  }
  if (rebuild) RebuildSceneBVH();
  return result;
}

int32_t Scene::FindActorIndex(const Actor* actor) const {
  for (uint64_t i = 0; i < actors_.GetCount(); ++i) {
    if (actors_[i] == actor) return static_cast<int32_t>(i);
  }
  return -1;
}

void Scene::CollectCollisionActors() {
  // Each nested scene appends to the same root list. Nothing is cleared here, so the caller has to
  // empty the list once before the walk.
  Array<Actor*>& list = GetRootScene()->collisionActors_;
  for (Actor* actor : actors_) {
    if (actor->GetHidden() == 0 && (actor->GetFlags() & kActorCollide) != 0 &&
        (actor->GetFlags() & kActorNoCollide) == 0 && HasMovingCategoryCollider(actor)) {
      list.PushBack(actor);
    }
  }
  for (Scene* child : childScenes_) child->CollectCollisionActors();
}

void Scene::RebuildCollisionActorList() {
  // The index was built from the old list, so it is dropped before that list changes.
  actorIndex_.Invalidate();
  collisionActors_.RemoveAll();
  CollectCollisionActors();
  // The keys are 0, 1, 2 and 10. std::sort is not stable, so the order among actors with equal
  // keys must not be relied on.
  std::sort(collisionActors_.begin(), collisionActors_.end(),
            [](const Actor* a, const Actor* b) { return CollisionSortKey(a) < CollisionSortKey(b); });
}

}  // namespace vrx

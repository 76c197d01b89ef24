/*
 * Moves a cell's actors between the cell's ownership and the scene's. The count of handed actors
 * splits the list: those below it are in the scene, those from it on still belong to the cell.
 * Applying raises the count to the list's length and withdrawing drops it to zero. Deletion frees
 * just the part not handed over, so an unload has to withdraw before it deletes.
 */
#include "core/scene/scene_grid.h"

#include "core/scene/scene.h"
#include "core/scene/scene_actor.h"
#include "core/memory/vrx_memory.h"

namespace vrx {

void* SceneGrid::operator new(std::size_t size) noexcept { return AllocateMemory(size); }
void SceneGrid::operator delete(void* pointer) noexcept { FreeMemory(pointer); }

SceneGrid::~SceneGrid() { DeleteActors(); }

void SceneGrid::RequestLoadImpl() {
  LoadActors();
  Apply();
}

bool SceneGrid::CancelLoad() {
  SetState(kSceneGridIdle);
  return true;
}

void SceneGrid::Unload() {
  WithdrawActors();
  DeleteActors();
  SetState(kSceneGridIdle);
}

void SceneGrid::WithdrawActors() {
  for (uint64_t i = 0; i < handedCount_; ++i) {
    Actor* actor = actors_[i];
    Scene* scene = actor->GetScene() != nullptr ? actor->GetScene() : scene_;
    if (scene != nullptr) scene->RemoveActor(actor, true);
  }
  handedCount_ = 0;
}

void SceneGrid::LoadActors() {
  if (scene_ != nullptr) scene_->GetRootScene()->LoadGridActors(this);
  BuildBVH();
}

uint32_t SceneGrid::Apply() {
  // Starts at the count, so that a second call hands over just the actors added since: with 5
  // actors and 3 handed, it takes indices 3 and 4.
  for (uint64_t i = handedCount_; i < actors_.GetCount(); ++i) {
    Actor* actor = actors_[i];
    Scene* scene = actor->GetScene() != nullptr ? actor->GetScene() : scene_;
    if (scene != nullptr) scene->AddActor(actor, kSceneAddNoNode);
    if (actor->GetParentNode() != nullptr && actor->GetTreeNode() == nullptr) {
      SceneTreeActorNode* node = SceneTreeActorNode::Create(actor);
      if (node != nullptr) {
        actor->GetParentNode()->AddChild(node);
        actor->SetTreeNode(node);
      }
    }
  }
  handedCount_ = actors_.GetCount();
  return ExchangeState(kSceneGridLoaded);
}

void SceneGrid::DeleteActors() {
  for (uint64_t i = handedCount_; i < actors_.GetCount(); ++i) delete actors_[i];
  // Handed actors leave the list too, but undeleted, as the scene owns them.
  actors_.RemoveAll();
  handedCount_ = 0;
}

void SceneGrid::BuildBVH() {
  bvh_.Clear();
  for (Actor* actor : actors_) actor->CollectStaticColliders(bvh_);
  bvh_.Build();
  bvhDirty_ = false;
}

bool SceneGrid::AddActor(Actor* actor) {
  if (actor == nullptr) return false;
  const uint64_t count = actors_.GetCount();
  return actors_.PushBack(actor) != count;
}

}  // namespace vrx

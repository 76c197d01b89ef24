#include "core/scene/scene.h"

#include "core/debug/debug_print.h"
#include "core/scene/scene_actor.h"
#include "core/vrx_memory.h"

namespace vrx {

void* Scene::operator new(std::size_t size) noexcept { return AllocateMemory(size); }
void Scene::operator delete(void* pointer) noexcept { FreeMemory(pointer); }

Scene::Scene() = default;

Scene::~Scene() {
  DeleteActors();
  for (Scene* child : childScenes_) delete child;
  childScenes_.Clear();
}

Scene* Scene::CreateChildScene(SceneTreeChildSceneNode*) { return new Scene(); }

bool Scene::Load(const char* path) {
  VRX_LOG(3, "Scene files cannot be loaded yet(%s)", path != nullptr ? path : "");
  return false;
}

void Scene::LoadGridActors(SceneGrid*) { VRX_LOG(3, "Grid cell actors cannot be loaded from scene files yet"); }

void Scene::AddActor(Actor* actor, int32_t mode) {
  if (actor == nullptr) return;
  actors_.PushBack(actor);
  if (mode != kSceneAddNoNode) AttachActorNode(actor, mode);
}

void Scene::AttachActorNode(Actor* actor, int32_t mode) {
  SceneTreeActorNode* node = SceneTreeActorNode::Create(actor);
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
  for (Actor** entry = actors_.begin(); entry != actors_.end();) {
    entry = *entry == actor ? actors_.Erase(entry) : entry + 1;
  }
}

void Scene::DeleteActors() {
  for (Actor* actor : actors_) delete actor;
  actors_.Clear();
  for (Scene* child : childScenes_) child->DeleteActors();
}

Scene* Scene::AddChildScene(SceneTreeChildSceneNode* node) {
  Scene* child = CreateChildScene(node);
  if (child == nullptr) return nullptr;
  child->childSceneNode_ = node;
  const uint64_t count = childScenes_.GetCount();
  if (childScenes_.PushBack(child) == count) {
    delete child;
    return nullptr;
  }
  return child;
}

Scene* Scene::GetRootScene() {
  Scene* scene = this;
  while (scene->childSceneNode_ != nullptr) {
    Scene* owner = scene->childSceneNode_->GetOwnerScene();
    if (owner == nullptr) break;
    scene = owner;
  }
  return scene;
}

int32_t Scene::FindActorIndex(const Actor* actor) const {
  for (uint64_t i = 0; i < actors_.GetCount(); ++i) {
    if (actors_[i] == actor) return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace vrx

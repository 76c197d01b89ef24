// The scene: the owner of the actors placed in a world, of its child scenes and of its scene tree.
// A root scene has no child-scene node; a child scene is made for a child-scene node of an
// enclosing scene's tree. This holds what the actors, the scene tree and the grid cells use of it;
// loading scene files, environments, collision and the frame's update arrive with their issues.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/scene/scene_tree.h"
#include "core/vrx_array.h"

namespace vrx {

class Actor;
class Camera;
class SceneGrid;

// AddActor and AttachActorNode modes: 0 no tree node, 2 a node as the root's first child, any
// other a node as its last child.
inline constexpr int32_t kSceneAddNoNode = 0;
inline constexpr int32_t kSceneAddNodeLast = 1;
inline constexpr int32_t kSceneAddNodeFirst = 2;

class Scene {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  // Deletes the actors and child scenes still held, so that a scene dropped without cleanup
  // leaks nothing, then the tree.
  virtual ~Scene();

  // A new, empty scene for a child-scene node of this scene's tree.
  virtual Scene* CreateChildScene(SceneTreeChildSceneNode* node);

  // Scene file loading is not built yet: logs at level 3 and returns false.
  bool Load(const char* path);
  // Creating a grid cell's actors from the scene file is not built yet: logs at level 3 and
  // creates none.
  void LoadGridActors(SceneGrid* grid);

  // Appends the actor (the scene owns it from now on); with a mode other than kSceneAddNoNode
  // also attaches a tree node for it.
  void AddActor(Actor* actor, int32_t mode);
  // A new actor node under the tree's root (first child for kSceneAddNodeFirst, else last); it
  // becomes the actor's tree node and the root its parent node.
  void AttachActorNode(Actor* actor, int32_t mode);
  // With destroyNode, the actor's tree node is unlinked (its children move, in order, to the end
  // of its parent's children) and deleted, and the actor's nodes are cleared. Then every
  // occurrence of the actor leaves the list. The actor is not deleted.
  void RemoveActor(Actor* actor, bool destroyNode);
  // Deletes every actor of this scene and then of each child scene, depth first.
  void DeleteActors();
  // Creates a child scene for the node through CreateChildScene, links the two and keeps it.
  Scene* AddChildScene(SceneTreeChildSceneNode* node);
  // The top-level scene above this one (itself for a root scene).
  Scene* GetRootScene();

  SceneTree& GetTree() { return tree_; }
  const Array<Actor*>& GetActors() const { return actors_; }
  const Array<Scene*>& GetChildScenes() const { return childScenes_; }
  // The node of the enclosing scene's tree that holds this scene; null for a root scene.
  SceneTreeChildSceneNode* GetChildSceneNode() const { return childSceneNode_; }
  // The index of the actor in the list, -1 when it is not there.
  int32_t FindActorIndex(const Actor* actor) const;
  // The view the scene is seen through (not owned); null until the game sets one.
  Camera* GetCamera() const { return camera_; }
  void SetCamera(Camera* camera) { camera_ = camera; }

 private:
  Array<Actor*> actors_;
  Array<Scene*> childScenes_;
  SceneTreeChildSceneNode* childSceneNode_ = nullptr;
  Camera* camera_ = nullptr;
  SceneTree tree_{this};
};

}  // namespace vrx

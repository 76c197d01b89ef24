// The scene tree: an outline of a scene as a tree of nodes, read from the scene document's
// "SceneTree" block. Group nodes gather actors under a name with an environment mask and group
// flags; child-scene nodes place whole other scenes with a transform; each loaded actor gets an
// actor node under its group. The tree decides which actors show in which environment, which start
// hidden or are not created, and where a child scene's actors sit in the world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/templates/vrx_node.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_transform.h"

namespace vrx {

class Actor;
class JSONImpl;
class Scene;
struct JSON;

// Node kinds, as GetKind reports them and "type" stores them.
inline constexpr int32_t kSceneTreeSceneNode = 0;
inline constexpr int32_t kSceneTreeActorNode = 1;
inline constexpr int32_t kSceneTreeGroupNode = 2;
inline constexpr int32_t kSceneTreeChildSceneNode = 3;

// Kind mask bit of FindNode that also searches the trees of child scenes.
inline constexpr uint32_t kSceneTreeFindInChildScenes = 0x8;
// Save flag: actor nodes are written too.
inline constexpr uint32_t kSceneTreeSaveActors = 0x1;

// Group flags: actors below start hidden (0x2) or are not created at all (0x4).
inline constexpr uint32_t kSceneGroupHidden = 0x2;
inline constexpr uint32_t kSceneGroupNotCreated = 0x4;
// Environment mask bit: the mask limits the environments the actors below show in.
inline constexpr uint32_t kSceneMaskLimited = 0x80000000u;

// Deepest nesting of child scenes (the top-level scene counts 0).
inline constexpr int32_t kSceneMaxChildDepth = 8;
// Most child scenes one load of a top-level scene loads, however they nest: far above any map,
// and low enough that files naming each other many times over cannot multiply the loads.
inline constexpr uint32_t kSceneMaxChildLoads = 4096;

class SceneTreeNode : public Node<SceneTreeNode> {
 public:
  // Nodes come from the framework allocator; `new` yields null when it has none.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  virtual int32_t GetKind() const = 0;
  virtual const char* GetName() const = 0;
  // Reads the node's block of the document; the base reads "hash" and the children.
  virtual bool Load(const JSON& object);
  // Writes the node's keys into the object the caller opened.
  virtual bool Save(JSONImpl& writer, uint32_t flags);

  // The function on every actor of actor nodes in this subtree and, for child-scene nodes, on
  // the actors of the child scene's tree; the first false ends the walk (one inside a child
  // scene ends only that inner walk) and is returned.
  bool ForEachActor(const std::function<bool(Actor*)>& function);
  // The scene of the first scene node or child-scene node met walking up from this node.
  Scene* GetScene();
  // The same walk from the parent: the scene whose tree holds this node.
  Scene* GetOwnerScene();
  // The top-level scene, walking up through the child-scene nodes that loaded each scene.
  Scene* GetRootScene();
  // This node when it is a group node, else the nearest group or scene ancestor; null without.
  SceneTreeNode* FindGroupOrScene();
  // The OR of the group flags of this node and every enclosing group, across child scenes.
  uint32_t GetGroupFlags() const;
  // The position among the parent's children, from 0; -1 without a parent.
  int32_t GetChildIndex() const;
  // The first node from this one (its subtree, then its following siblings, then the trees of
  // child scenes when the mask has kSceneTreeFindInChildScenes) whose kind bit is in the mask
  // and whose name equals `name`.
  SceneTreeNode* FindNode(const char* name, uint32_t kindMask);

  uint32_t GetHash() const { return hash_; }
  void SetHash(uint32_t hash) { hash_ = hash; }

 protected:
  // "hash" and "Nodes" (group and child-scene elements only).
  bool LoadChildren(const JSON& object);
  // "type", "hash", "outline_order" and "Nodes".
  bool SaveNode(JSONImpl& writer, uint32_t flags);

 private:
  uint32_t hash_ = 0;
};

class SceneTreeSceneNode : public SceneTreeNode {
 public:
  explicit SceneTreeSceneNode(Scene* scene) : scene_(scene) {}
  int32_t GetKind() const override { return kSceneTreeSceneNode; }
  const char* GetName() const override { return "Scene"; }
  Scene* GetSceneOfNode() const { return scene_; }

  // Nodes a document may still add below this root while SceneTree::Load reads it. A document
  // whose arrays name the same element more than once would otherwise multiply without end.
  int64_t loadBudget = 0;

 private:
  Scene* scene_;
};

class SceneTreeActorNode : public SceneTreeNode {
 public:
  // A new node for the actor, unlinked, hash 0.
  static SceneTreeActorNode* Create(Actor* actor);
  explicit SceneTreeActorNode(Actor* actor) : actor_(actor) {}
  int32_t GetKind() const override { return kSceneTreeActorNode; }
  const char* GetName() const override;
  // Only with kSceneTreeSaveActors: the node's keys and "actor_index", the actor's place in its
  // scene's actor list (-1 when it is not there).
  bool Save(JSONImpl& writer, uint32_t flags) override;
  Actor* GetActor() const { return actor_; }

 private:
  Actor* actor_;
};

class SceneTreeGroupNode : public SceneTreeNode {
 public:
  int32_t GetKind() const override { return kSceneTreeGroupNode; }
  const char* GetName() const override { return name_.CStr(); }
  // "name" (kept when missing), "mask" and "group_flags", then the children.
  bool Load(const JSON& object) override;
  // The node's keys, then "name", "mask" and "group_flags".
  bool Save(JSONImpl& writer, uint32_t flags) override;
  // groupFlags = (groupFlags | set) & ~clear; when the hidden bit changed, every actor below
  // gets SetHidden with the hidden bit of its accumulated group flags.
  void ApplyGroupFlags(uint32_t set, uint32_t clear);

  uint32_t GetMask() const { return mask_; }
  uint32_t GetGroupFlagsOfNode() const { return groupFlags_; }
  void SetName(const char* name) { name_ = name; }
  void SetMask(uint32_t mask) { mask_ = mask; }
  void SetGroupFlags(uint32_t flags) { groupFlags_ = flags; }

 private:
  StaticString<32> name_;
  uint32_t mask_ = 0;
  uint32_t groupFlags_ = 0;
};

class SceneTreeChildSceneNode : public SceneTreeNode {
 public:
  int32_t GetKind() const override { return kSceneTreeChildSceneNode; }
  const char* GetName() const override { return name_.CStr(); }
  // The children, then "name", "filename", the placement, UpdateTransform and LoadChildScene.
  bool Load(const JSON& object) override;
  // The node's keys, then "name", "filename" and the placement.
  bool Save(JSONImpl& writer, uint32_t flags) override;
  // local = the placement; world = the world matrix of the child-scene node that loaded the
  // owner scene times local, or local for a top-level owner.
  void UpdateTransform();
  // Loads "scene/" + filename + ".json" into the child scene (a given filename replaces the
  // stored one). Refused with a log: a filename longer than 63 bytes or one that leaves the asset
  // folders, a file already loading further up the chain (the top-level scene's own file
  // included; each such ring logged once per top-level load), nesting deeper than
  // kSceneMaxChildDepth, a load past the top-level scene's child-scene load limit (logged once
  // per top-level load), or no child scene.
  bool LoadChildScene(const char* filename);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  const char* GetFilename() const { return filename_.CStr(); }
  Scene* GetChildScene() const { return scene_; }
  void SetChildScene(Scene* scene) { scene_ = scene; }
  void SetName(const char* name) { name_ = name; }

 private:
  Transform transform_;
  StaticString<32> name_;
  StaticString<64> filename_;
  Scene* scene_ = nullptr;
};

// One per scene: the root scene node and the operations over the whole tree.
class SceneTree {
 public:
  explicit SceneTree(Scene* scene);
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;
  ~SceneTree();

  // Reads the document's "SceneTree" object into a new root; a missing one leaves the tree as it
  // is. True either way.
  bool Load(const JSONImpl& document);
  SceneTreeNode* FindNode(const char* name, uint32_t kindMask);
  // The function on the node and then on each child's subtree in order; child scenes are not
  // entered. The first false ends the walk and is returned.
  static bool ForEachNode(SceneTreeNode* node, const std::function<bool(SceneTreeNode*)>& function);
  // Deletes the node and everything below it, unlinking it from its parent first.
  static void DeleteSubtree(SceneTreeNode* node);

  SceneTreeSceneNode* GetRoot() const { return root_; }
  Scene* GetScene() const { return scene_; }

 private:
  Scene* scene_;
  SceneTreeSceneNode* root_ = nullptr;
};

}  // namespace vrx

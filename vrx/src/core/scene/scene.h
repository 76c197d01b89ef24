// The scene: the owner of the actors placed in a world, of its child scenes, its scene tree and
// its streamed grid cells. A root scene has no child-scene node; a child scene is made for a
// child-scene node of an enclosing scene's tree. A root scene also runs the frame's collision pass
// and answers collision queries (scene_collision.cpp, scene_query.cpp) over the static collision
// hierarchies it keeps and the colliders of its collision actor list. Scenes load from scene files
// (scene_file.cpp) and select, inherit and blend environments (scene_environment.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/collision/collision_bvh.h"
#include "core/collision/collision_primitives.h"
#include "core/collision/collision_ray.h"
#include "core/scene/scene_actor_index.h"
#include "core/scene/scene_broad_phase.h"
#include "core/scene/scene_tree.h"
#include "core/file/json/json_impl.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Actor;
class Camera;
class Collider;
class MayaScenePlayer;
class JSONImpl;
class SceneDataStream;
class SceneEnvironment;
class SceneGrid;
class SceneElementsAccumulator;
struct JSON;

namespace cutscene {
class Player;
}  // namespace cutscene

namespace vfx {
class Particle;
}  // namespace vfx

// AddActor and AttachActorNode modes: 0 no tree node, 2 a node as the root's first child, any
// other a node as its last child.
inline constexpr int32_t kSceneAddNoNode = 0;
inline constexpr int32_t kSceneAddNodeLast = 1;
inline constexpr int32_t kSceneAddNodeFirst = 2;

// ForEachActor flag: this scene's actors only.
inline constexpr int32_t kSceneForEachNoChildren = 0x1;
// UpdateGrids flags: start no load; unload no loaded cell.
inline constexpr uint32_t kSceneGridsNoLoad = 0x1;
inline constexpr uint32_t kSceneGridsNoUnload = 0x2;

// One cell of the streamed grid, as the scene file lists it.
struct SceneGridCellRecord {
  struct ActorList {
    uint32_t sceneNodeHash = 0;  // 0: the root scene
    Array<int32_t> ids;
  };

  // UpdateGrids measures the distance to this box.
  collision::AABB workingBox;
  collision::AABB bounds;
  Array<ActorList> actorLists;
  float clipMin = 0.0f;
  float clipMax = 0.0f;
  // The cell's grid object while one exists.
  SceneGrid* grid = nullptr;
};

// A "ChildSceneActorInfo" entry: the override of one actor of a child scene.
struct SceneChildActorRecord {
  uint32_t nodeHash = 0;
  uint32_t actorId = 0;
  JSON element;
};

// The tree node a cell actor is placed under, by the "node_hash" of the scene file.
struct SceneDelayedActorNode {
  uint32_t nodeHash = 0;
  SceneTreeNode* node = nullptr;
};

class Scene {
 public:
  // A pair of colliders of the collision pass or of an immediate query.
  struct HitTestPair {
    static constexpr uint32_t kOverlap = 0x1;  // the bounds overlap in the current sub-step
    static constexpr uint32_t kSettled = 0x2;  // nothing more to test in this pass

    Collider* first = nullptr;
    Collider* second = nullptr;
    uint32_t flags = 0;
    uint32_t hitCount = 0;
  };
  // Room for a caller's working data in SweepSphere; the scene does not read it.
  struct HitTestWork {};

  using PairHitFunction = std::function<void(Collider*, Collider*, const collision::HitResult&, bool)>;
  using ActorHitFunction = std::function<void(Actor*, const collision::HitResult&)>;
  using SweepFilter = std::function<bool(Collider*, const collision::HitResult&)>;

  static constexpr uint32_t kActorIdCounterCount = 256;
  static constexpr uint64_t kScratchReserve = 1000;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  // Runs Cleanup when actors, child scenes or grids remain, so that a scene dropped without it
  // leaks nothing; then frees the tree and the cutscene player.
  virtual ~Scene();

  // Logs "Setup Scene", sets up the environments, then sets up every child scene.
  virtual void Setup();
  // The default environment (made current) and, in a root scene, the three working ones.
  virtual void SetupEnvironments();
  // Empties the scene: stops the cutscene player, deletes the grids and the actors, releases the
  // environments, forgets the grid cell records, the active scene and the collision actor list,
  // cleans up and deletes the child scenes, empties both hierarchies, the delayed actor nodes and
  // every node under the tree's root, unmounts the scene's packs, and drops the name, path, scene
  // document, data stream and child-scene actor records.
  virtual void Cleanup();
  // Deletes the listed environments and the working ones (the output and the listed ones, which
  // hold the cubemaps it may point at, through the render device's deferred release).
  virtual void ReleaseEnvironments();
  virtual void ResetTime() { time_ = 0.0f; }
  // Called by a root scene's Update before the actors update, and last.
  virtual void OnPreUpdate(float) {}
  virtual void Update(float dt);
  virtual void OnPostUpdate(float) {}
  virtual void Accumulate(SceneElementsAccumulator* accumulator);
  // A new, empty scene for a child-scene node of this scene's tree.
  virtual Scene* CreateChildScene(SceneTreeChildSceneNode* node);
  // A new grid object for cell index `cell`.
  virtual SceneGrid* CreateGrid(int32_t cell);
  // Environments (scene_environment.cpp).
  virtual SceneEnvironment* CreateEnvironment();
  // The game's per-map settings from the "Scene" block; the base reads nothing.
  virtual bool LoadSettings(const JSON&) { return true; }
  virtual bool SaveSettings(JSONImpl&) { return true; }
  // Reads an environment's "Lighting" and "Fog" blocks; a missing block leaves its values.
  virtual bool LoadEnvironment(const JSON& element, SceneEnvironment* environment);
  // Writes the two blocks (without the alphas of the shadow and fog colours).
  virtual bool SaveEnvironment(JSONImpl& writer, SceneEnvironment* environment);
  // Copies the current environment into `out` by the inherit rules of this scene.
  virtual void InheritEnvironment(SceneEnvironment* out);
  // Shows or hides the actors for the environment; a root scene then switches its output to the
  // values composed from the shown scene's chain at once.
  virtual void OnEnvironmentChanged(uint32_t id);
  // Root scene only: switches `out` to `to` at once (time <= 0) or starts a blend from what `out`
  // shows over `time` seconds.
  virtual void StartEnvironmentBlending(SceneEnvironment* out, SceneEnvironment* from, const SceneEnvironment* to,
                                        const Scene* scene, float time);
  // Root scene only: `out` at t between `from` and `to`.
  virtual void LerpEnvironment(SceneEnvironment* out, const SceneEnvironment* from, const SceneEnvironment* to,
                               float t);
  // The per-frame collision pass (scene_collision.cpp).
  virtual void HitTest();
  // Hit handlers of the collision pass, by what owns the two colliders. The base pushes the
  // pushed collider out of the obstacle, and fires a hit particle's end events.
  virtual void OnActorHit(Actor* a, Actor* b, const collision::HitResult& hit, bool first);
  virtual void OnParticleHit(Actor* actor, vfx::Particle* particle, const collision::HitResult& hit, bool first);
  virtual void OnParticlePairHit(vfx::Particle* a, vfx::Particle* b, const collision::HitResult& hit, bool first);

  // Scene files (scene_file.cpp). Reads the binary JSON scene document at `path` into the scene
  // (after Cleanup and Setup) with its data stream beside it; false when the document cannot be
  // read or an environment fails.
  bool Load(const char* path);
  // Reads "Scene"."Environment": the first element configures the default environment, each
  // further one a new environment; then LoadSettings with the "Scene" block.
  bool LoadEnvironments(const JSONImpl& document);
  // Without a grid: creates the actors of this scene that belong to no cell and remembers the
  // tree nodes of those that do. With one: creates the actors of this scene listed in its cell,
  // into the grid's own list. True.
  bool LoadActors(SceneGrid* grid, const JSONImpl* document);
  // LoadActors for the cell on this scene when the root's record of the cell lists actors for it,
  // then on every child scene. Called on the root scene.
  void LoadGridActors(SceneGrid* grid);
  // Root scene: hands the actor the first child-scene actor record of the node hash and its id,
  // when it takes one.
  void ApplyChildSceneActorInfo(Actor* actor, uint32_t nodeHash);

  // Environments (scene_environment.cpp).
  // Makes the first environment with the id in the chain current here and in every child scene,
  // then OnEnvironmentChanged. False (and nothing changes) when no scene of the chain has it.
  bool SetEnvironment(uint32_t id);
  // The first environment with the id here, else in the enclosing scenes; null when none has it.
  SceneEnvironment* FindEnvironment(uint32_t id);
  // Root scene only: shows `scene`'s environment chain, blended over `time` seconds. False on a
  // child scene and when the scene is already the active one.
  bool SetActiveScene(Scene* scene, float time);
  // Root scene only: composes the environment chain of the shown scene (the active one, else this)
  // and blends the output toward it over `time` seconds (at once for 0 or less).
  void BlendToShownScene(float time);
  // InheritEnvironment into `out` on the at most 8 nearest enclosing scenes, outermost first, and
  // then on this one.
  void ApplyEnvironmentChain(SceneEnvironment* out);
  // The scenes whose inheritable blocks a composition reads: at most this many enclosing ones.
  static constexpr int32_t kMaxEnclosingScenes = 8;
  // The scene owning this scene's child-scene node; null for a root scene.
  Scene* GetEnclosingScene() const;
  // The enclosing scenes, nearest first, stopping at the root or at kMaxEnclosingScenes; their
  // count.
  int32_t CollectEnclosingScenes(Scene* (&out)[kMaxEnclosingScenes]) const;
  // True when the root scene has no active scene or this scene is it.
  bool IsActive();
  // The root scene's light fade time (negative: each light uses its own).
  float GetLightFadeTime();
  void SetLightFadeTime(float time) { lightFadeTime_ = time; }

  // Appends the actor (the scene owns it from now on); with a mode other than kSceneAddNoNode
  // also attaches a tree node for it.
  void AddActor(Actor* actor, int32_t mode);
  // A new actor node under the tree's root (first child for kSceneAddNodeFirst, else last); it
  // becomes the actor's tree node and the root its parent node.
  void AttachActorNode(Actor* actor, int32_t mode);
  // With destroyNode, the actor's tree node is unlinked (its children move, in order, to the end
  // of its parent's children) and deleted, and the actor's nodes are cleared. Then every
  // occurrence of the actor leaves this scene's list and the root's collision actor list. The
  // actor is not deleted.
  void RemoveActor(Actor* actor, bool destroyNode);
  // Deletes every actor of this scene and then of each child scene, depth first.
  void DeleteActors();
  // Calls fn for this scene's actors in list order (actors appended meanwhile included), then,
  // without kSceneForEachNoChildren, for those of every child scene; false as soon as fn is.
  bool ForEachActor(const std::function<bool(Actor*)>& fn, int32_t flags);
  // Creates a child scene for the node through CreateChildScene, sets it up, gives it the camera
  // and keeps it.
  Scene* AddChildScene(SceneTreeChildSceneNode* node);
  // This scene when its child-scene node has the hash (a root scene counts as 0), else the first
  // match among the child scenes, depth first.
  Scene* FindSceneByNodeHash(uint32_t hash);
  // The top-level scene above this one (itself for a root scene).
  Scene* GetRootScene();
  // Top-level scene: counts one child-scene load of the current Load; false past the limit
  // (kSceneMaxChildLoads unless set), the first refusal of a Load logged with the file name.
  bool TakeChildSceneLoad(const char* filename);
  void SetChildSceneLoadLimit(uint32_t limit) { childSceneLoadLimit_ = limit; }
  uint32_t GetChildSceneLoadLimit() const { return childSceneLoadLimit_; }
  uint32_t GetChildSceneLoads() const { return childSceneLoads_; }
  // Top-level scene: true the first time in the current Load that a ring of child-scene files
  // with this key is found, so that a ring closed by many nodes is reported once.
  bool TakeRingReport(const char* ring);
  bool IsRoot() const { return childSceneNode_ == nullptr; }
  // Not owned; handed down to every child scene.
  void SetCamera(Camera* camera);
  Camera* GetCamera() const { return camera_; }
  // (typeId << 24) | the type's next serial, taken atomically; 0 for a type id outside 0..255.
  uint32_t IssueActorId(int32_t typeId);
  // Sets the next serial of a type (what scene loading reads); ignored outside 0..255.
  void SetActorIdCounter(int32_t typeId, int32_t next);
  // Streams grid cells around (x, y, z) within radius w (root scene only); true when no cell was
  // loading, cancelled, unloading or newly requested.
  bool UpdateGrids(const vmath::Vector4& sphere, uint32_t flags);

  // Static collision hierarchies (scene_collision.cpp). BuildBVH gathers the static colliders of
  // every actor in this and the nested scenes that belongs to no cell, then RebuildSceneBVH.
  void BuildBVH();
  // The scene hierarchy over the actor collider hierarchy and the hierarchies of loaded grids
  // (rebuilt first when the grid asks).
  void RebuildSceneBVH();
  // Tests the pairs whose bounds overlap and reports every hit to fn (when set) with the flag true
  // for a pair's first hit. `dynamic` is the collision pass: settled pairs are skipped and the
  // colliders' lastStep records `step`.
  void HitTestPairs(Array<HitTestPair>& pairs, const PairHitFunction& fn, int32_t step, bool dynamic);
  void OnColliderPairHit(Collider* a, Collider* b, const collision::HitResult& hit, bool first);
  void OnColliderBVHHit(Collider* collider, const collision::HitResult& hit, int32_t step);
  // Bends the push of a moving collider meeting a second surface from the other side back
  // towards where it stood before the step.
  void AdjustContact(collision::HitResult& hit);

  // Queries (scene_query.cpp); made on the root scene.
  // Reports every collider the ray crosses: flag bit 0 the static hierarchy, bits 1 and 2 the
  // colliders of the collision actor list.
  void RayCast(const collision::Ray& ray, SceneRayCastCallback& callback) const;
  // Moves a sphere of `radius` from `from` towards `to` and returns where it stops; *hit tells
  // whether it was stopped. An empty filter accepts hits whose normal faces back along the path;
  // maxSteps below 1 sets no limit on the steps. A radius of 0 or below returns `to` unhit; `from`
  // equal to `to` returns `from` after one test there.
  vmath::Vector3 SweepSphere(const vmath::Vector3& from, const vmath::Vector3& to, float radius, uint32_t mask,
                             bool* hit, uint32_t stepsPerRadius, const SweepFilter& filter, HitTestWork* work,
                             int32_t maxSteps);
  // Reports every collider the probe overlaps near `box`, with the collider's owner.
  void HitTestImmediately(Collider* probe, const collision::AABB* box, const ActorHitFunction& fn);
  void GatherHitTestPairs(Collider* probe, Array<Collider*>& colliders, Array<HitTestPair>& pairs,
                          const collision::AABB* box);
  void GatherDynamicActorColliders(Array<Collider*>& out, const collision::AABB* box);
  void GatherStaticActorColliders(Array<Collider*>& out, const collision::AABB* box);
  void HitTestImmediatelyInternal(Array<HitTestPair>& pairs, const ActorHitFunction& fn);

  const char* GetName() const { return name_.CStr(); }
  const char* GetPath() const { return path_.CStr(); }
  const JSONImpl* GetDocument() const { return document_; }
  SceneDataStream* GetDataStream() const { return dataStream_; }
  const Array<uint32_t>& GetPackIds() const { return packIds_; }
  const Array<SceneChildActorRecord>& GetChildActorRecords() const { return childActorRecords_; }
  const Array<SceneEnvironment*>& GetEnvironments() const { return environments_; }
  SceneEnvironment* GetCurrentEnvironment() const { return currentEnvironment_; }
  SceneEnvironment* GetOutputEnvironment() const { return outputEnvironment_; }
  SceneEnvironment* GetBlendTarget() const { return blendTarget_; }
  Scene* GetActiveScene() const { return activeScene_; }
  // The node remembered for a cell actor's "node_hash"; null when none.
  SceneTreeNode* FindDelayedActorNode(uint32_t nodeHash) const;
  SceneTree& GetTree() { return tree_; }
  const Array<Actor*>& GetActors() const { return actors_; }
  const Array<Scene*>& GetChildScenes() const { return childScenes_; }
  // The node of the enclosing scene's tree that holds this scene; null for a root scene.
  SceneTreeChildSceneNode* GetChildSceneNode() const { return childSceneNode_; }
  // The index of the actor in the list, -1 when it is not there.
  int32_t FindActorIndex(const Actor* actor) const;
  float GetTime() const { return time_; }
  cutscene::Player* GetCutscenePlayer() const { return cutscenePlayer_; }
  // Scene animation player slots: filled by the owner (not owned), updated and cleaned up here.
  static constexpr uint32_t kMayaScenePlayerSlots = 8;
  void SetMayaScenePlayer(uint32_t slot, MayaScenePlayer* player);
  MayaScenePlayer* GetMayaScenePlayer(uint32_t slot) const;
  Array<SceneGridCellRecord>& GetGridCellRecords() { return gridCellRecords_; }
  const Array<SceneGrid*>& GetGrids() const { return grids_; }
  const Array<Actor*>& GetCollisionActors() const { return collisionActors_; }
  const collision::BVH& GetActorColliderBVH() const { return actorColliderBVH_; }
  const collision::BVH& GetSceneBVH() const { return sceneBVH_; }
  const Array<Collider*>& GetFrameColliders() const { return frameColliders_; }
  const Array<HitTestPair>& GetFramePairs() const { return framePairs_; }
  const SceneActorIndex& GetActorIndex() const { return actorIndex_; }

 private:
  // The root's list of the actors, in this and the nested scenes, that carry a collider of a
  // category other than 0, sorted by the kind of their main collider.
  void RebuildCollisionActorList();
  void CollectCollisionActors();
  // Gives every actor of this and the nested scenes that belongs to no cell to the hierarchy.
  void CollectStaticActorColliders(collision::BVH& bvh);
  void CollectFrameColliders();
  void BuildFramePairs();
  void PlanSubSteps();
  // Frees the scene document and closes the data stream.
  void ReleaseDocument();
  void AddDelayedActorNode(uint32_t nodeHash, SceneTreeNode* node);
  // Scene file steps of the root scene: the grid cells and the child-scene actor records.
  void LoadGridInfo(const JSON& gridInfo);
  void LoadChildSceneActorInfo(const JSONImpl& document);
  // The environment blend step and the effect ambient colour of a root scene's Update.
  void UpdateEnvironmentBlend(float dt);

  Array<Actor*> actors_;
  Array<Scene*> childScenes_;
  Array<Actor*> collisionActors_;
  collision::BVH actorColliderBVH_;
  collision::BVH sceneBVH_;
  Array<Collider*> frameColliders_;
  Array<HitTestPair> framePairs_;
  SceneBroadPhase broadPhase_;
  // The collision actors for ray casts, built at the end of the collision pass.
  SceneActorIndex actorIndex_;
  Array<Collider*> queryColliders_;
  Array<HitTestPair> queryPairs_;
  Array<SceneGridCellRecord> gridCellRecords_;
  Array<SceneGrid*> grids_;
  JSONImpl* document_ = nullptr;
  SceneDataStream* dataStream_ = nullptr;
  Array<SceneChildActorRecord> childActorRecords_;
  StaticString<32> name_;
  StaticString<256> path_;
  Array<uint32_t> packIds_;
  Array<SceneEnvironment*> environments_;
  SceneEnvironment* blendSource_ = nullptr;
  SceneEnvironment* blendTarget_ = nullptr;
  SceneEnvironment* outputEnvironment_ = nullptr;
  SceneEnvironment* currentEnvironment_ = nullptr;
  Scene* activeScene_ = nullptr;
  SceneTreeChildSceneNode* childSceneNode_ = nullptr;
  Camera* camera_ = nullptr;
  float time_ = 0.0f;
  float lightFadeTime_ = -1.0f;
  // Child-scene loads of the current top-level Load, and their limit.
  uint32_t childSceneLoads_ = 0;
  uint32_t childSceneLoadLimit_ = kSceneMaxChildLoads;
  // The keys of the rings reported in the current top-level Load, sorted.
  Array<String> reportedRings_;
  float blendElapsed_ = 0.0f;
  float blendDuration_ = 0.0f;
  // Sorted by node hash.
  Array<SceneDelayedActorNode> delayedActorNodes_;
  SceneTree tree_{this};
  cutscene::Player* cutscenePlayer_ = nullptr;
  MayaScenePlayer* mayaScenePlayers_[kMayaScenePlayerSlots] = {};
  std::atomic<int32_t> actorIdCounters_[kActorIdCounterCount] = {};
};

}  // namespace vrx

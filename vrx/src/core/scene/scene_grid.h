// A grid cell of a streamed scene: it owns the actors loaded for it until it hands them to the
// scene, and carries an atomic load state that the scene's update and the game's loading thread
// both read. The framework's cell loads at once on the calling thread; the game derives its own
// cell that loads on its loading thread through the same virtual operations.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/collision/collision_bvh.h"
#include "core/templates/vrx_array.h"

namespace vrx {

class Actor;
class Scene;

// Load states. The cell writes idle and loaded; the scene writes loading, cancelled and unloading.
inline constexpr uint32_t kSceneGridIdle = 0;
inline constexpr uint32_t kSceneGridLoading = 1;
inline constexpr uint32_t kSceneGridLoaded = 2;
inline constexpr uint32_t kSceneGridCancelled = 3;
inline constexpr uint32_t kSceneGridUnloading = 4;

class SceneGrid {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  SceneGrid(Scene* scene, int32_t cellIndex) : cellIndex_(cellIndex), scene_(scene) {}
  SceneGrid(const SceneGrid&) = delete;
  SceneGrid& operator=(const SceneGrid&) = delete;
  // Deletes the actors it never handed to the scene; those Apply handed over are the scene's.
  virtual ~SceneGrid();

  // Called by the scene's grid update before it looks at the state; empty here.
  virtual void Update() {}
  // LoadActors, then Apply.
  virtual void RequestLoadImpl();
  // Sets the state to idle and reports the pending load cancelled.
  virtual bool CancelLoad();
  // Removes every cell actor from its scene with its tree node, deletes them, and goes idle.
  virtual void Unload();

  // Has the root scene create the cell's actors into the list, then builds the cell's hierarchy.
  void LoadActors();
  // Hands every actor to its scene (the cell's scene when it has none): appended to the scene's
  // actors, and given an actor node as the last child of its parent node when it has a parent
  // node but no node yet. Then the state becomes loaded; returns the state before.
  uint32_t Apply();
  // Deletes the actors never handed to the scene and empties the list; used when a load is
  // cancelled after the actors were read.
  void DeleteActors();
  // Removes every handed actor from its scene together with its tree node, without deleting it:
  // the cell owns them all again, so that DeleteActors (or the destructor) deletes them later.
  void WithdrawActors();
  // Appends an actor the cell now owns.
  bool AddActor(Actor* actor);

  uint32_t GetState() const { return state_.load(std::memory_order_acquire); }
  void SetState(uint32_t state) { state_.store(state, std::memory_order_release); }
  uint32_t ExchangeState(uint32_t state) { return state_.exchange(state, std::memory_order_acq_rel); }
  int32_t GetCellIndex() const { return cellIndex_; }
  Scene* GetScene() const { return scene_; }
  const Array<Actor*>& GetActors() const { return actors_; }
  // How many of the actors, from the front, Apply has handed to the scene.
  uint64_t GetHandedCount() const { return handedCount_; }
  // Rebuilds the cell's hierarchy over the static colliders of its actors and clears the
  // rebuild flag.
  void BuildBVH();
  const collision::BVH& GetBVH() const { return bvh_; }
  bool IsBVHDirty() const { return bvhDirty_; }
  void SetBVHDirty(bool dirty) { bvhDirty_ = dirty; }

 private:
  int32_t cellIndex_;
  Scene* scene_;
  Array<Actor*> actors_;
  uint64_t handedCount_ = 0;
  std::atomic<uint32_t> state_{kSceneGridIdle};
  bool bvhDirty_ = false;
  collision::BVH bvh_;
};

}  // namespace vrx

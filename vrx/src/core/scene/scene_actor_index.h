// The scene's index of its collision actors for ray casts: a grid over the ground plane of the
// boxes round each actor's colliders, built after the collision pass, when the colliders stand
// where the frame leaves them. A query offers only the actors whose box meets the query's box,
// in the order of the collision actor list, so that a ray cast reports what testing every actor
// would. The index holds while no actor collider has moved and no actor has changed the
// colliders it holds since it was built (collision_bounds_generation.h); otherwise it declines
// and the caller tests every actor.
#pragma once

#include <cstdint>

#include "core/collision/collision_primitives.h"
#include "core/templates/vrx_array.h"

namespace vrx {

class Actor;

class SceneActorIndex {
 public:
  // Cells along each side at most, cells an actor may cover before it is offered to every
  // query, and cells a query may cover before the index declines it.
  static constexpr uint32_t kMaxSide = 64;
  static constexpr uint32_t kMaxActorCells = 16;
  static constexpr uint32_t kMaxQueryCells = 64;

  // Indexes `actors` (their positions in the list are what queries offer) as they stand at
  // `generation`. The storage is kept from build to build.
  void Build(const Array<Actor*>& actors, uint64_t generation);
  // Until the next Build, every query is declined.
  void Invalidate() { valid_ = false; }
  bool Holds(uint64_t generation) const { return valid_ && generation == generation_; }

  // Calls visit(i) once for each actor i whose colliders may meet `box`, in ascending order:
  // every actor whose collider box meets the box's cells, and every actor whose colliders have no
  // box to index (meshes, planes, colliders never placed or without an actor owner). False, with
  // nothing visited, when the index does not hold at `generation`, the box is not finite or it
  // covers too many cells.
  template <typename Visit>
  bool Query(const collision::AABB& box, uint64_t generation, Visit&& visit) const;

 private:
  static constexpr uint32_t kMaxLists = kMaxQueryCells + 1;

  uint32_t CellX(float x) const;
  uint32_t CellZ(float z) const;
  // The cell lists (and the list of actors offered to every query) a box meets; false when it
  // is not finite or meets too many cells.
  bool Lists(const collision::AABB& box, const uint32_t** begin, const uint32_t** end, uint32_t* count) const;

  struct Entry {
    uint32_t x0 = 0;
    uint32_t x1 = 0;
    uint32_t z0 = 0;
    uint32_t z1 = 0;
    uint8_t kind = 0;  // kNone, kCells or kEverywhere
  };
  static constexpr uint8_t kNone = 0;
  static constexpr uint8_t kCells = 1;
  static constexpr uint8_t kEverywhere = 2;

  Array<Entry> entries_;
  Array<collision::AABB> boxes_;
  Array<uint32_t> cellStart_;
  Array<uint32_t> cellItems_;
  Array<uint32_t> everywhere_;
  float originX_ = 0.0f;
  float originZ_ = 0.0f;
  float scaleX_ = 0.0f;
  float scaleZ_ = 0.0f;
  uint32_t side_ = 1;
  uint64_t generation_ = 0;
  bool valid_ = false;
};

template <typename Visit>
bool SceneActorIndex::Query(const collision::AABB& box, uint64_t generation, Visit&& visit) const {
  if (!Holds(generation)) return false;
  const uint32_t* cursor[kMaxLists];
  const uint32_t* end[kMaxLists];
  uint32_t lists = 0;
  if (!Lists(box, cursor, end, &lists)) return false;
  // Each list is ascending: merge them, an actor in several cells offered once.
  for (;;) {
    uint32_t next = UINT32_MAX;
    for (uint32_t i = 0; i < lists; ++i) {
      if (cursor[i] != end[i] && *cursor[i] < next) next = *cursor[i];
    }
    if (next == UINT32_MAX) return true;
    for (uint32_t i = 0; i < lists; ++i) {
      if (cursor[i] != end[i] && *cursor[i] == next) ++cursor[i];
    }
    visit(next);
  }
}

}  // namespace vrx

// The collision actors' grid for ray casts.
#include "core/scene/scene_actor_index.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/collision/collision_collider.h"
#include "core/collision/collision_vector_ops.h"
#include "core/scene/scene_actor.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

namespace {

bool IsFinite(const collision::AABB& box) {
  return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.min.z) &&
         std::isfinite(box.max.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z);
}

// Whether the collider's bounds say where its ray tests can hit: a solid placed with a world
// shape, whose bounds moving the index learns of (an actor collider).
bool HasIndexableBounds(const Collider* collider) {
  return collider->kind != Collider::kKindMesh && collider->kind != Collider::kKindPlane &&
         collider->ownerKind == Collider::kOwnerActor && !collider->bounds.IsEmpty() && IsFinite(collider->bounds);
}

// The cell of a coordinate: monotonic, so that boxes that meet (touching included) share a cell.
uint32_t CellOf(float value, float origin, float scale, uint32_t side) {
  const float t = (value - origin) * scale;
  if (!(t > 0.0f)) return 0;
  if (t >= static_cast<float>(side - 1)) return side - 1;
  return static_cast<uint32_t>(t);
}

}  // namespace

uint32_t SceneActorIndex::CellX(float x) const { return CellOf(x, originX_, scaleX_, side_); }
uint32_t SceneActorIndex::CellZ(float z) const { return CellOf(z, originZ_, scaleZ_, side_); }

void SceneActorIndex::Build(const Array<Actor*>& actors, uint64_t generation) {
  valid_ = false;
  const uint64_t count = actors.GetCount();
  everywhere_.RemoveAll();
  if (count >= UINT32_MAX || !entries_.Resize(count) || !boxes_.Resize(count)) return;
  // 1. Each actor's box round its colliders, or why it has none to index.
  uint64_t boxed = 0;
  collision::AABB all;
  for (uint64_t i = 0; i < count; ++i) {
    const Actor* actor = actors[i];
    Entry& entry = entries_[i];
    collision::AABB box;
    bool any = false;
    bool everywhere = false;
    const auto add = [&](const Collider* collider) {
      if (collider == nullptr) return;
      any = true;
      if (!HasIndexableBounds(collider)) {
        everywhere = true;
        return;
      }
      box.min = collision::MinPerElem(box.min, collider->bounds.min);
      box.max = collision::MaxPerElem(box.max, collider->bounds.max);
    };
    add(actor->GetMainCollider());
    for (const Collider* collider : actor->GetExtraColliders()) add(collider);
    for (const Collider* collider : actor->GetModelColliders()) add(collider);
    entry = Entry();
    entry.kind = !any ? kNone : (everywhere ? kEverywhere : kCells);
    boxes_[i] = box;
    if (entry.kind != kCells) continue;
    ++boxed;
    all.min = collision::MinPerElem(all.min, box.min);
    all.max = collision::MaxPerElem(all.max, box.max);
  }
  // 2. A square grid of about one actor per cell over the boxes.
  side_ = 1;
  while (side_ < kMaxSide && static_cast<uint64_t>(side_) * side_ < boxed) ++side_;
  originX_ = boxed != 0 ? all.min.x : 0.0f;
  originZ_ = boxed != 0 ? all.min.z : 0.0f;
  const float spanX = boxed != 0 ? all.max.x - all.min.x : 0.0f;
  const float spanZ = boxed != 0 ? all.max.z - all.min.z : 0.0f;
  scaleX_ = spanX > 0.0f && std::isfinite(static_cast<float>(side_) / spanX) ? static_cast<float>(side_) / spanX : 0.0f;
  scaleZ_ = spanZ > 0.0f && std::isfinite(static_cast<float>(side_) / spanZ) ? static_cast<float>(side_) / spanZ : 0.0f;
  const uint32_t cells = side_ * side_;
  if (!cellStart_.Resize(cells + 1)) return;
  std::fill(cellStart_.begin(), cellStart_.end(), 0u);
  for (uint64_t i = 0; i < count; ++i) {
    Entry& entry = entries_[i];
    if (entry.kind == kEverywhere) {
      everywhere_.PushBack(static_cast<uint32_t>(i));
      continue;
    }
    if (entry.kind != kCells) continue;
    entry.x0 = CellX(boxes_[i].min.x);
    entry.x1 = CellX(boxes_[i].max.x);
    entry.z0 = CellZ(boxes_[i].min.z);
    entry.z1 = CellZ(boxes_[i].max.z);
    if ((entry.x1 - entry.x0 + 1) * (entry.z1 - entry.z0 + 1) > kMaxActorCells) {
      entry.kind = kEverywhere;
      everywhere_.PushBack(static_cast<uint32_t>(i));
      continue;
    }
    for (uint32_t z = entry.z0; z <= entry.z1; ++z) {
      for (uint32_t x = entry.x0; x <= entry.x1; ++x) ++cellStart_[z * side_ + x + 1];
    }
  }
  // 3. Counts to starts; the actors go in in list order, so every cell's list ascends.
  for (uint32_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  if (!cellItems_.Resize(cellStart_[cells])) return;
  for (uint32_t c = cells; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
  cellStart_[0] = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const Entry& entry = entries_[i];
    if (entry.kind != kCells) continue;
    for (uint32_t z = entry.z0; z <= entry.z1; ++z) {
      for (uint32_t x = entry.x0; x <= entry.x1; ++x) cellItems_[cellStart_[z * side_ + x + 1]++] = static_cast<uint32_t>(i);
    }
  }
  generation_ = generation;
  valid_ = true;
}

bool SceneActorIndex::Lists(const collision::AABB& box, const uint32_t** begin, const uint32_t** end,
                            uint32_t* count) const {
  if (!IsFinite(box)) return false;
  const uint32_t x0 = CellX(box.min.x);
  const uint32_t x1 = CellX(box.max.x);
  const uint32_t z0 = CellZ(box.min.z);
  const uint32_t z1 = CellZ(box.max.z);
  // A box turned inside out meets nothing; testing every actor answers it as before.
  if (x1 < x0 || z1 < z0 || (x1 - x0 + 1) * (z1 - z0 + 1) > kMaxQueryCells) return false;
  uint32_t lists = 0;
  begin[lists] = everywhere_.begin();
  end[lists] = everywhere_.end();
  ++lists;
  for (uint32_t z = z0; z <= z1; ++z) {
    for (uint32_t x = x0; x <= x1; ++x) {
      const uint32_t cell = z * side_ + x;
      begin[lists] = cellItems_.begin() + cellStart_[cell];
      end[lists] = cellItems_.begin() + cellStart_[cell + 1];
      ++lists;
    }
  }
  *count = lists;
  return true;
}

}  // namespace vrx

// The count of actor collider changes.
#include "core/collision/collision_bounds_generation.h"

#include <atomic>

namespace vrx::collision {

namespace {

std::atomic<uint64_t> generation{0};

}  // namespace

uint64_t BoundsGeneration() { return generation.load(std::memory_order_acquire); }

void NoteBoundsChange() { generation.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace vrx::collision

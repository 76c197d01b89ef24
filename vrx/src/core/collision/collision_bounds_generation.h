// A process-wide count of changes to the bounds of actor colliders and to which colliders an
// actor holds. An index built over actor colliders keeps the count it was built at and, with one
// read, knows whether it still answers as testing every collider would.
#pragma once

#include <cstdint>

namespace vrx::collision {

uint64_t BoundsGeneration();
void NoteBoundsChange();

}  // namespace vrx::collision

// The collider pair test: whether two colliders touch and, when they do, which one is pushed out
// of the other and along which normal. Filtering by flags, categories and masks comes first, then
// an optional bounds check, then the shape test of the two kinds from a 6 x 6 table.
#pragma once

#include "core/collision/collision_ray.h"

namespace vrx::collision {

// A shape test of the pair table: on contact, `out` gets a contact point, the unit direction in
// which `a` must move to leave `b`, and the depth.
using PairTest = bool (*)(HitResult* out, Collider* a, Collider* b);

// Indexed [kind of a * 6 + kind of b]. Meshes never meet meshes, and planes meet only spheres.
extern const PairTest PairTestTable[36];

// On true, `collider` is the obstacle and `otherCollider` the collider to push by `normal` *
// `depth`; `contactNormal` is the normal before a horizontal-push collider flattens it, and
// `swapped` tells that `otherCollider` is b. Callers that compared the bounds already pass
// `checkBounds` false. Zero `out` before the call; it is not to be read on false.
bool HitTestColliders(HitResult* out, Collider* a, Collider* b, bool checkBounds);

}  // namespace vrx::collision

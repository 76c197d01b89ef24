// The vector-math layer: 16-byte vector, point and quaternion value types and 3x3, 4x4 and affine
// matrices (columns, acting on column vectors), with the products, inverses, rotations and
// interpolations the engine relies on. Header-only; code outside the platform layer uses these
// names and never the library underneath.
#pragma once

#include "platform/vectormath/vectormath_matrix.h"
#include "platform/vectormath/vectormath_quat.h"
#include "platform/vectormath/vectormath_vector.h"

#include "core/collision/collision_mesh_tests.h"

#include <cmath>

#include "core/collision/collision_shape_tests.h"
#include "core/collision/collision_vector_ops.h"

namespace vrx {
namespace math {

bool IsUniformScale(const vmath::Matrix4& matrix) {
  float q[3];
  for (int i = 0; i < 3; ++i) {
    q[i] = std::floor(1000.0f * vmath::LengthSqr(matrix.col[i].GetXYZ())) * 0.001f;
  }
  return std::fabs(q[0] - q[1]) <= collision::kEpsilon && std::fabs(q[0] - q[2]) <= collision::kEpsilon;
}

}  // namespace math

namespace collision {
namespace {

using vmath::Matrix4;
using vmath::Vector3;

const Triangle* TriangleOf(const BVH::Entry* item) {
  return item->kind == BVH::kEntryTriangle ? static_cast<const Triangle*>(item->object) : nullptr;
}

// Where a query tests: the shape in mesh space (`inverse` moves it there, results go back by
// `matrix`), or the triangles in world space (`world`, the mesh matrix, moves each triangle).
struct QuerySpace {
  const Matrix4* matrix = nullptr;  // the mesh's world matrix, or null
  Matrix4 inverse = Matrix4::Identity();
  bool uniform = true;             // the shape moves into mesh space
  bool valid = true;               // false: the matrix has no inverse

  explicit QuerySpace(const Matrix4* matrix_) : matrix(matrix_) {
    if (matrix == nullptr) return;
    if (vmath::Determinant(*matrix) == 0.0f) {
      valid = false;
      return;
    }
    inverse = vmath::Inverse(*matrix);
    uniform = math::IsUniformScale(*matrix);
  }
  // The matrix each triangle is moved by before it is tested; null when the shape moved instead.
  const Matrix4* TriangleMatrix() const { return uniform ? nullptr : matrix; }
  // The matrix a mesh-space result goes back to the world by; null when it is already there.
  const Matrix4* ResultMatrix() const { return uniform ? matrix : nullptr; }
};

// Runs `test` (HitResult*, const Triangle&) -> bool on every triangle of each leaf, moved to
// the world first when `triangleMatrix` is set, and merges the hits.
template <typename Test>
class ShapeCallback final : public HitTestBVHCallback {
 public:
  ShapeCallback(const AABB& box, const Matrix4* triangleMatrix, const Test& test)
      : triangleMatrix_(triangleMatrix), test_(test) {
    queryBox = box;
  }

  void HitTestLeaf(const BVH::Node* leaf) override {
    for (const BVH::Entry* item : leaf->items) {
      const Triangle* triangle = TriangleOf(item);
      if (triangle == nullptr) continue;
      Triangle moved;
      if (triangleMatrix_ != nullptr) {
        Triangle::Transform(moved, *triangle, *triangleMatrix_);
        triangle = &moved;
      }
      HitResult result;
      if (test_(&result, *triangle)) AddHit(result);
    }
  }

 private:
  const Matrix4* triangleMatrix_;
  const Test& test_;
};

// The merged hit of a sphere, capsule or cylinder query, back in the world: false when its
// depth vector has no length.
bool ReportMerged(HitResult* out, const HitTestBVHCallback& callback, const Matrix4* resultMatrix) {
  if (!callback.hit) return false;
  Vector3 position = callback.best.position;
  Vector3 push = callback.best.normal * callback.best.depth;
  if (resultMatrix != nullptr) {
    position = TransformPoint(*resultMatrix, position);
    push = TransformDirection(*resultMatrix, push);
  }
  const float depth = vmath::Length(push);
  if (depth <= kEpsilon) return false;
  if (out != nullptr) {
    *out = callback.best;
    out->position = position;
    out->normal = push / depth;
    out->depth = depth;
  }
  return true;
}

template <typename Test>
bool RunShapeQuery(HitResult* out, const BVH& bvh, const QuerySpace& space, const AABB& box,
                   const Test& test) {
  ShapeCallback<Test> callback(box, space.TriangleMatrix(), test);
  bvh.Traverse(0, callback);
  return ReportMerged(out, callback, space.ResultMatrix());
}

AABB SphereBox(const Sphere& sphere) {
  const Vector3 reach(sphere.radius);
  return AABB{sphere.center - reach, sphere.center + reach};
}

// The mesh-space box around a world shape's world box, for the queries that test in the world.
AABB MeshSpaceBox(const AABB& worldBox, const Matrix4& inverse) {
  OBB box;
  OBB::FromAABB(box, worldBox, inverse);
  return box.GetAABB();
}

// A cylinder moved as a capsule is: ends as points, radius by the first column's length.
Cylinder Moved(const Cylinder& cylinder, const Matrix4& matrix) {
  Capsule capsule{cylinder.start, cylinder.end, cylinder.radius};
  capsule.Transform(matrix);
  return Cylinder{capsule.start, capsule.end, capsule.radius};
}

class LineCallback final : public HitTestBVHCallback {
 public:
  explicit LineCallback(const Line& segment) : segment_(segment) {
    queryBox = AABB{MinPerElem(segment.start, segment.end), MaxPerElem(segment.start, segment.end)};
  }

  void HitTestLeaf(const BVH::Node* leaf) override {
    if (leaf->items.IsEmpty()) {
      HitResult result;
      if (IntersectSegmentAABB(&result, segment_, leaf->minimum, leaf->maximum, nullptr)) Offer(result, nullptr);
      return;
    }
    for (const BVH::Entry* item : leaf->items) {
      const Triangle* triangle = TriangleOf(item);
      if (triangle == nullptr) continue;
      HitResult result;
      if (IntersectSegmentTriangle(&result, segment_, *triangle)) Offer(result, triangle);
    }
  }

 private:
  void Offer(HitResult& result, const Triangle* triangle) {
    hit = true;
    const float distance = vmath::Length(result.position - segment_.start);
    if (distance < nearest_) {
      nearest_ = distance;
      best = result;
      if (triangle != nullptr) best.triangle = triangle;
    }
  }

  const Line& segment_;
  float nearest_ = FLT_MAX;
};

}  // namespace

void HitTestBVHCallback::AddHit(const HitResult& result) {
  if (!hit) {
    best = result;
    hit = true;
    return;
  }
  if (result.backFace) return;
  if (best.backFace) {
    best = result;
    return;
  }
  const Vector3 offset = result.position - best.position;
  const float offsetLength = vmath::Length(offset);
  const bool unlike = vmath::Dot(best.normal, result.normal) < kEpsilon;
  if (unlike && offsetLength > 0.0f && vmath::Dot(offset / offsetLength, best.normal) > 0.0f) {
    best.position = (best.position + result.position) * 0.5f;
    const Vector3 sum = best.normal * best.depth + result.normal * result.depth;
    best.depth = vmath::Length(sum);
    best.normal = best.depth > 0.0f ? sum / best.depth : Vector3::YAxis();
    return;
  }
  if (result.depth > best.depth) best = result;
}

bool HitTestLineBVH(HitResult* out, const Line& segment, const BVH& bvh, const Matrix4* matrix) {
  const QuerySpace space(matrix);
  if (!space.valid) return false;
  Line local = segment;
  if (matrix != nullptr) local = Line{TransformPoint(space.inverse, segment.start), TransformPoint(space.inverse, segment.end)};
  LineCallback callback(local);
  bvh.Traverse(0, callback);
  if (!callback.hit) return false;
  if (out != nullptr) {
    *out = callback.best;
    if (matrix != nullptr) {
      out->position = TransformPoint(*matrix, callback.best.position);
      out->normal = NormalizeOr(TransformDirection(*matrix, callback.best.normal), callback.best.normal);
    }
  }
  return true;
}

bool HitTestSphereBVH(HitResult* out, const Sphere& sphere, const BVH& bvh, const Matrix4* matrix,
                      bool twoSided) {
  const QuerySpace space(matrix);
  if (!space.valid) return false;
  Sphere tested = sphere;
  if (matrix != nullptr && space.uniform) tested.Transform(space.inverse);
  // Under non-uniform scale the sphere is no sphere in mesh space: the box around its world box
  // holds it, where a radius scaled by one axis may fall short on another.
  const AABB box = space.uniform ? SphereBox(tested) : MeshSpaceBox(SphereBox(sphere), space.inverse);
  const auto test = [&tested, twoSided](HitResult* result, const Triangle& triangle) {
    return IntersectSphereTriangle(result, tested, triangle, twoSided);
  };
  return RunShapeQuery(out, bvh, space, box, test);
}

bool HitTestCapsuleBVH(HitResult* out, const Capsule& capsule, const BVH& bvh, const Matrix4* matrix) {
  const QuerySpace space(matrix);
  if (!space.valid) return false;
  Capsule tested = capsule;
  if (matrix != nullptr && space.uniform) tested.Transform(space.inverse);
  const AABB box = space.uniform ? tested.GetAABB() : MeshSpaceBox(capsule.GetAABB(), space.inverse);
  const auto test = [&tested](HitResult* result, const Triangle& triangle) {
    return IntersectCapsuleTriangle(result, tested, triangle);
  };
  return RunShapeQuery(out, bvh, space, box, test);
}

bool HitTestCylinderBVH(HitResult* out, const Cylinder& cylinder, const BVH& bvh, const Matrix4* matrix) {
  const QuerySpace space(matrix);
  if (!space.valid) return false;
  Cylinder tested = cylinder;
  if (matrix != nullptr && space.uniform) tested = Moved(cylinder, space.inverse);
  const AABB box = space.uniform ? tested.GetAABB() : MeshSpaceBox(cylinder.GetAABB(), space.inverse);
  const auto test = [&tested](HitResult* result, const Triangle& triangle) {
    return IntersectCylinderTriangle(result, tested, triangle);
  };
  return RunShapeQuery(out, bvh, space, box, test);
}

bool HitTestOBBBVH(HitResult* out, const OBB& box, const BVH& bvh, const Matrix4* matrix) {
  const QuerySpace space(matrix);
  if (!space.valid) return false;
  OBB local = box;
  if (matrix != nullptr) local.Transform(space.inverse);
  const OBB& tested = space.uniform ? local : box;
  const auto test = [&tested](HitResult* result, const Triangle& triangle) {
    return IntersectOBBTriangle(result, tested, triangle);
  };
  ShapeCallback<decltype(test)> callback(local.GetAABB(), space.TriangleMatrix(), test);
  bvh.Traverse(0, callback);
  if (!callback.hit) return false;
  if (out != nullptr) {
    *out = callback.best;
    if (const Matrix4* back = space.ResultMatrix(); back != nullptr) {
      // The mesh space's unit along the normal, in world units: the depth follows the scale.
      const Vector3 normal = TransformDirection(*back, callback.best.normal);
      const float scale = vmath::Length(normal);
      out->position = TransformPoint(*back, callback.best.position);
      out->normal = NormalizeOr(normal, callback.best.normal);
      out->depth = callback.best.depth * scale;
    }
  }
  return true;
}

}  // namespace collision
}  // namespace vrx

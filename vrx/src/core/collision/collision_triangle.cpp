/*
 * Point containment, nearest point and matrix transform for a single collision triangle. Contains
 * relies on the stored unit normal, while ClosestPoint works from the corners alone. Transform
 * rebuilds the normal and bounding sphere, so a moved triangle is ready for both queries.
 */
#include "core/collision/collision_triangle.h"

#include "core/collision/collision_vector_ops.h"

namespace vrx::collision {

using vmath::Vector3;

bool Triangle::Contains(const Vector3& point) const {
  for (int i = 0; i < 3; ++i) {
    const Vector3& next = Vertex((i + 1) % 3);
    const Vector3 edge = next - Vertex(i);
    // The product is edge length times distance inside the edge, so -1e-5 allows 1e-6 of distance
    // on an edge 10 long. An offset along the normal cancels out: a point off the plane is judged
    // by its projection.
    if (vmath::Dot(vmath::Cross(edge, point - next), normal) <= -1e-5f) return false;
  }
  return true;
}

Vector3 Triangle::ClosestPoint(const Vector3& p) const {
  const Vector3& a = vertex0;
  const Vector3& b = vertex1;
  const Vector3& c = vertex2;
  const Vector3 ab = b - a;
  const Vector3 ac = c - a;
  const float d1 = vmath::Dot(ab, p - a);
  const float d2 = vmath::Dot(ac, p - a);
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  const float d3 = vmath::Dot(ab, p - b);
  const float d4 = vmath::Dot(ac, p - b);
  if (d3 >= 0.0f && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  // Corners a and b are ruled out first. With a (0,0,0), b (2,0,0), c (0,2,0) and p (1,-1,0), d1 =
  // 2, d3 = -2 and vc = -8, giving the midpoint (1,0,0).
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * Ratio(d1, d1 - d3);
  const float d5 = vmath::Dot(ab, p - c);
  const float d6 = vmath::Dot(ac, p - c);
  if (d6 >= 0.0f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * Ratio(d2, d2 - d6);
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
    return b + (c - b) * Ratio(d4 - d3, (d4 - d3) + (d5 - d6));
  }
  const float sum = va + vb + vc;
  return a + ab * Ratio(vb, sum) + ac * Ratio(vc, sum);
}

void Triangle::Transform(Triangle& out, const Triangle& triangle, const vmath::Matrix4& matrix) {
  out.vertex0 = TransformPoint(matrix, triangle.vertex0);
  out.vertex1 = TransformPoint(matrix, triangle.vertex1);
  out.vertex2 = TransformPoint(matrix, triangle.vertex2);
  out.normal = NormalizeOr(vmath::Cross(out.vertex1 - out.vertex0, out.vertex2 - out.vertex1), Vector3());
  const Vector3 low = MinPerElem(MinPerElem(out.vertex0, out.vertex1), out.vertex2);
  const Vector3 high = MaxPerElem(MaxPerElem(out.vertex0, out.vertex1), out.vertex2);
  const Vector3 center = (low + high) * 0.5f;
  out.sphere[0] = center.x;
  out.sphere[1] = center.y;
  out.sphere[2] = center.z;
  out.sphere[3] = vmath::Length(high - low) * 0.5f;
}

}  // namespace vrx::collision

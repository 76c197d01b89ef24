/*
 * Composes an object's local matrix from position, rotation, scale and pivot, then its world
 * matrix from the parent's. Both local updates go through BuildLocalMatrix and overwrite
 * localMatrix, which UpdateWorldMatrix reads.
 */
#include "core/math/vrx_transform.h"

namespace vrx {
namespace {

using vmath::Matrix3;
using vmath::Matrix4;
using vmath::Quat;
using vmath::Vector3;

Matrix4 BuildLocalMatrix(const Vector3& position, const Quat& rotation, const Vector3& scale,
                         const Vector3* pivot) {
  const Matrix3 r(rotation);
  // Scaling the columns of R applies the scale first, along the object's own axes.
  const Matrix3 rs(r.col[0] * scale.x, r.col[1] * scale.y, r.col[2] * scale.z);
  if (pivot == nullptr) return Matrix4(rs, position);
  return Matrix4::Translation(position + *pivot) * Matrix4(rs, Vector3()) *
         Matrix4::Translation(-*pivot);
}

}  // namespace

void Transform::UpdateLocalMatrix() {
  localMatrix = BuildLocalMatrix(position, extraRotation * rotation, scale, pivot);
}

void Transform::UpdateLocalMatrixWithOffset(const Vector3& offsetPosition,
                                            const Quat& offsetRotation,
                                            const Vector3& offsetScale) {
  localMatrix =
      BuildLocalMatrix(position + offsetPosition, extraRotation * rotation * offsetRotation,
                       vmath::MulPerElem(scale, offsetScale), pivot);
}

void Transform::UpdateWorldMatrix(const Matrix4* parent, bool rebuildLocal) {
  // Pass false after UpdateLocalMatrixWithOffset, or the rebuild replaces the offset matrix.
  if (rebuildLocal) UpdateLocalMatrix();
  worldMatrix = parent != nullptr ? *parent * localMatrix : localMatrix;
}

}  // namespace vrx

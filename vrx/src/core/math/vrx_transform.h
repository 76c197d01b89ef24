// The placement record embedded in actors, nodes and many game objects: position, rotation and
// scale with an optional pivot, from which it builds a local matrix, and the world matrix found
// from a parent's. Matrices are columns with the translation in the last one (M * v).
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {

// Plain data: copying copies every field, the pivot pointer included.
struct Transform {
  vmath::Matrix4 localMatrix = vmath::Matrix4::Identity();
  vmath::Matrix4 worldMatrix = vmath::Matrix4::Identity();
  vmath::Vector3 position;
  // Where the owner stood before this frame's move; collision sweeps from it.
  vmath::Vector3 previousPosition;
  // Euler form of `rotation` in `rotationOrder`, meaningful while `eulerValid` is set.
  vmath::Vector3 eulerAngles;
  vmath::Quat rotation = vmath::Quat::Identity();
  // A fixed orientation applied after `rotation`, and the Euler angles it was made from.
  vmath::Vector3 extraEulerAngles;
  vmath::Quat extraRotation = vmath::Quat::Identity();
  vmath::Vector3 scale = vmath::Vector3(1.0f);
  // The point rotation and scale turn about, in the parent's space; not owned; null for none.
  const vmath::Vector3* pivot = nullptr;
  int32_t rotationOrder = 0;
  bool eulerValid = false;

  // localMatrix = T(position) * R * S, where R is the rotation extraRotation * rotation and S the
  // scale; with a pivot p, T(position) * T(p) * R * S * T(-p).
  void UpdateLocalMatrix();
  // The same with the position moved by `offsetPosition`, the rotation followed by
  // `offsetRotation` (R * offsetRotation) and the scale multiplied per axis by `offsetScale`; the
  // stored fields stay as they are.
  void UpdateLocalMatrixWithOffset(const vmath::Vector3& offsetPosition,
                                   const vmath::Quat& offsetRotation,
                                   const vmath::Vector3& offsetScale);
  // worldMatrix = parent * localMatrix, or localMatrix without a parent; `rebuildLocal` runs
  // UpdateLocalMatrix first.
  void UpdateWorldMatrix(const vmath::Matrix4* parent, bool rebuildLocal);
};

}  // namespace vrx

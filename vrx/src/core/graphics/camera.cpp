/*
 * Derives a camera's basis, matrices and cull planes from its plain input fields. Update runs the
 * chain in a fixed order, since each stage reads the one before: axes, view, projection, their
 * product, planes. Writing an input recomputes nothing, so matrices, planes and the projection
 * helpers reflect the last Update, while GetDirection reads eye and target directly.
 */
#include "core/graphics/camera.h"

#include <cmath>

namespace vrx {

using vmath::Matrix4;
using vmath::Vector3;
using vmath::Vector4;

namespace {

bool IsZero(const Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
bool SamePoint(const Vector3& a, const Vector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Matrices are stored by column, so a row takes the same component from each of the four columns.
Vector4 Row(const Matrix4& m, int row) {
  const auto at = [&](int column) {
    const Vector4& c = m.col[column];
    return row == 0 ? c.x : row == 1 ? c.y : row == 2 ? c.z : c.w;
  };
  return Vector4(at(0), at(1), at(2), at(3));
}

}  // namespace

Camera::Camera() { Update(); }

void Camera::Copy(const Camera* other) {
  if (other != nullptr) *this = *other;
}

void Camera::UpdateAxes() {
  // With eye and target equal there is no view direction, so the previous axes stay and the camera
  // keeps its orientation; they are reset only if one of them is zero.
  if (SamePoint(eye, target)) {
    if (IsZero(axisX) || IsZero(axisY) || IsZero(axisZ)) {
      axisX = Vector3::XAxis();
      axisY = Vector3::YAxis();
      axisZ = Vector3::ZAxis();
    }
    return;
  }
  const Vector3 z = vmath::Normalize(eye - target);
  // An up hint that is zero or parallel to the view direction gives no x axis; the previous y and
  // then z axes stand in for it so the matrices stay finite.
  const Vector3 hints[3] = {up, axisY, axisZ};
  Vector3 x;
  // Looking straight down with up and axisY both (0, 1, 0), the first two cross products vanish;
  // axisZ (0, 0, 1) then gives x = (-1, 0, 0).
  for (const Vector3& hint : hints) {
    if (IsZero(hint)) continue;
    x = vmath::Cross(vmath::Normalize(hint), z);
    if (vmath::LengthSqr(x) > collision::kEpsilon * collision::kEpsilon) break;
  }
  axisZ = z;
  axisX = vmath::Normalize(x);
  axisY = vmath::Cross(axisZ, axisX);
}

void Camera::Update() {
  UpdateAxes();
  Vector3 x = axisX;
  Vector3 y = axisY;
  // Roll turns local copies only; the stored axes stay unrolled, so repeated updates do not
  // accumulate it.
  if (roll != 0.0f) {
    const float c = std::cos(roll), s = std::sin(roll);
    x = axisX * c - axisY * s;
    y = axisX * s + axisY * c;
  }
  view = vmath::OrthoInverse(Matrix4(vmath::Matrix3(x, y, axisZ), eye));
  projection = MakePerspective(fov, aspect, nearClip, farClip);
  viewProjection = projection * view;
  UpdateFrustumPlanes(frustumPlanes);
}

Vector3 Camera::GetDirection() const {
  if (!SamePoint(eye, target)) return vmath::Normalize(target - eye);
  if (IsZero(axisZ)) return Vector3::ZAxis();
  return -axisZ;
}

bool Camera::IsSphereVisible(const Vector4& sphere) const {
  for (const Vector4& p : frustumPlanes) {
    // The plane normals have unit length, so the left side is a signed distance comparable with
    // the radius.
    if (p.x * sphere.x + p.y * sphere.y + p.z * sphere.z + p.w < -sphere.w) return false;
  }
  return true;
}

void Camera::UpdateFrustumPlanes(Vector4 out[6]) const {
  const Matrix4 m = projection * view;
  const Vector4 r0 = Row(m, 0), r1 = Row(m, 1), r2 = Row(m, 2), r3 = Row(m, 3);
  // A point is inside when -w <= x <= w, so row 3 minus row 0 is non-negative left of the
  // right-hand plane.
  out[0] = r3 - r0;
  out[1] = r3 + r0;
  out[2] = r3 - r1;
  out[3] = r3 + r1;
  out[4] = r2;
  out[5] = r3 + r2;
  for (int i = 0; i < 6; ++i) {
    const float length = vmath::Length(out[i].GetXYZ());
    if (length > 0.0f) out[i] /= length;
  }
}

Matrix4 Camera::MakePerspective(float fov, float aspect, float nearClip, float farClip) {
  const float e = std::tan(0.5f * 3.14159265f - 0.5f * fov);
  // At view z = -nearClip, clip z is depthScale * (farClip - nearClip) = nearClip and w is
  // nearClip, giving depth 1; at -farClip the terms cancel to 0. The two distances must differ.
  const float depthScale = nearClip / (farClip - nearClip);
  return Matrix4(Vector4(e / aspect, 0.0f, 0.0f, 0.0f), Vector4(0.0f, e, 0.0f, 0.0f),
                 Vector4(0.0f, 0.0f, depthScale, -1.0f),
                 Vector4(0.0f, 0.0f, depthScale * farClip, 0.0f));
}

Vector4 Camera::ProjectPoint(const Matrix4& projection, const Matrix4& view, const Vector3& point) {
  Vector4 clip = projection * (view * Vector4(point, 1.0f));
  if (std::fabs(clip.w) > 0.0f) {
    clip.x /= clip.w;
    clip.y /= clip.w;
  }
  return Vector4(clip.x * 0.5f + 0.5f, 1.0f - (clip.y * 0.5f + 0.5f), clip.z, clip.w);
}

Vector4 Camera::WorldToScreen(const Vector3& point) const {
  return ProjectPoint(projection, view, point);
}

collision::Line Camera::ScreenToWorld(float sx, float sy, float length) const {
  const Matrix4 inverse = vmath::Inverse(view);
  const Vector3 start = inverse.GetTranslation();
  const Vector3 local((2.0f * sx - 1.0f) / projection.col[0].x,
                      (1.0f - 2.0f * sy) / projection.col[1].y, -1.0f);
  const Vector3 direction = (inverse * local).GetXYZ();
  return collision::Line{start, start + direction * length};
}

}  // namespace vrx

// What the cameras ask of the field map (which includes the camera module): the loaded map's
// scene, whose collision keeps cameras out of walls, and its camera field of view. The field
// map manager installs the link while it exists; without it, or without a loaded map, nothing
// blocks a camera and no field of view is given.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {
class Scene;
}

namespace tenvo::camera {

struct FieldLink {
  // The loaded map's root scene; null when none is loaded.
  vrx::Scene* (*scene)() = nullptr;
  // The map's camera field of view in radians; false when no map is loaded.
  bool (*sceneFov)(float* out) = nullptr;
};

// The last install wins; null removes the link. `link` is copied.
void InstallFieldLink(const FieldLink* link);
// The loaded map's scene, or null.
vrx::Scene* FieldScene();
// The loaded map's camera field of view into *out; false (out untouched) without a map.
bool FieldSceneFov(float* out);
// Moves a sphere of `radius` from `from` towards `to` through the map's camera colliders and
// returns where it stops; *hit tells whether anything stopped it. Without a map: `to`, no hit.
// By default the camera's collider groups at the camera's resolution; a caller may name others.
inline constexpr uint32_t kCameraColliderGroups = 0x68;
inline constexpr uint32_t kCameraSweepStepsPerRadius = 10;
vmath::Vector3 SweepFieldSphere(const vmath::Vector3& from, const vmath::Vector3& to, float radius, bool* hit,
                                uint32_t groups = kCameraColliderGroups,
                                uint32_t stepsPerRadius = kCameraSweepStepsPerRadius);
// Moves a sphere of `radius` at `point` out of every collider of `groups` it touches, along each
// contact's normal by its depth; colliders that push nothing (collider flag 8) are left alone.
// Without a map: `point`.
vmath::Vector3 PushFieldSphereOut(const vmath::Vector3& point, float radius, uint32_t groups);
// Whether a sphere of `radius` at `point` touches a collider of `groups` that pushes (colliders
// with collider flag 8 do not count). False without a map.
bool TouchesFieldCollision(const vmath::Vector3& point, float radius, uint32_t groups = kCameraColliderGroups);
// Whether a capsule of `radius` around the segment from `from` to `to` touches any collider of
// `groups` of the map. False without a map.
bool CapsuleTouchesFieldCollision(const vmath::Vector3& from, const vmath::Vector3& to, float radius,
                                  uint32_t groups);

}  // namespace tenvo::camera

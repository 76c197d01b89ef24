// Meshes built in code: a plane, a unit box, a sphere segment and a cylinder segment, for effect
// emitter shapes and simple quads. Each is one part with position, texture-coordinate and normal
// streams and 32-bit indices of a triangle list, made through the render device; null (logged)
// when there is no device, a buffer cannot be made or the shape has no segment.
#pragma once

#include <cstdint>

namespace vrx {

class Mesh;

// Kind 0: the XY plane, facing +Z; kind 1: the XZ plane, facing +Y. Positions run from (a0, b0)
// to (a1, b1); texture coordinates from (U0, V0) to (U1, V1). Another kind gives null.
Mesh* CreatePlaneMesh(int32_t kind, float u0, float v0, float u1, float v1, float a0, float a1, float b0, float b1);

// The box of corners ±0.5, four vertices per face.
Mesh* CreateBoxMesh(float u0, float v0, float u1, float v1);

// `rings` + 1 rings of 65 vertices: ring i at height cos(i·heightSweep/rings)·heightScale +
// heightOffset with radius sin(i·radiusSweep/rings)·radius (sweeps in degrees).
Mesh* CreateSphereMesh(int32_t rings, float radius, float heightScale, float heightOffset, float heightSweep,
                       float radiusSweep, float u0, float v0, float u1, float v1);

// An open tube of `segments` (rounded up to even) columns over `sweep` degrees from -`start`
// degrees, between heights `top` and `bottom`.
Mesh* CreateCylinderMesh(int32_t segments, float radius, float top, float bottom, float sweep, float start, float u0,
                         float vTop, float u1, float vBottom);

}  // namespace vrx

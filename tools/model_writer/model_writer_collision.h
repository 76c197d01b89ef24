// Makes the collision block of a mesh record from plain triangles: each triangle record gets its
// unit normal and bounding sphere, and the node tree is built over the triangles the way the
// engine builds its trees (leaves of one or two triangles, splits at the middle along the axis of
// the widest spread of their centres). The records go into a MeshRecord, whose writer lays out
// the block.
#pragma once

#include <array>
#include <vector>

#include "tools/model_writer/model_writer.h"

namespace tools::model {

// Three corners, x y z each; their winding gives the front side.
using TriangleCorners = std::array<float, 9>;

// The record of one triangle: corners, (v1 - v0) x (v2 - v1) normalised (zero when degenerate),
// and the sphere around the box of the corners (its centre, half its diagonal).
CollisionTriangle MakeCollisionTriangle(const TriangleCorners& corners);

// Replaces the mesh's triangles and nodes with records over `triangles` (in that order) and a
// tree over them; no triangles give an empty block.
void BuildCollision(const std::vector<TriangleCorners>& triangles, MeshRecord* mesh);

}  // namespace tools::model

// Mesh collision trees for the collision tests, made the way model files carry them: triangle
// corners through the model writer's collision block, read back by BVH::Load.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/collision/collision_bvh.h"
#include "core/file/stream/file_memory_stream.h"
#include "tools/model_writer/model_writer.h"
#include "tools/model_writer/model_writer_collision.h"

namespace collision_test {

using tools::model::TriangleCorners;

// The block of a tree over `triangles`, as the model writer lays it out.
inline std::vector<uint8_t> MeshBlock(const std::vector<TriangleCorners>& triangles) {
  tools::model::MeshRecord mesh;
  tools::model::BuildCollision(triangles, &mesh);
  return tools::model::WriteCollision(mesh);
}

// Loads the tree over `triangles` into `bvh`; false when Load refuses it.
inline bool LoadMeshTree(const std::vector<TriangleCorners>& triangles, vrx::collision::BVH* bvh) {
  std::vector<uint8_t> bytes = MeshBlock(triangles);
  vrx::MemoryStream stream(bytes.data(), bytes.size());
  stream.Open(nullptr, vrx::kStreamModeReadBinary);
  return bvh->Load(stream) == 0;
}

// Two floor triangles forming the square [-2, 2] x [-2, 2] in the plane z = 0, facing +z.
inline std::vector<TriangleCorners> FloorSquare() {
  return {TriangleCorners{-2, -2, 0, 2, -2, 0, 2, 2, 0}, TriangleCorners{-2, -2, 0, 2, 2, 0, -2, 2, 0}};
}

}  // namespace collision_test

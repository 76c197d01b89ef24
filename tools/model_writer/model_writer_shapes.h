// Geometry of a mesh part made from shapes rather than written vertex by vertex: boxes, blocks of
// eight corners (ramps, roofs, anything with four sides) and single quads. Every face has its own
// four vertices with the face's normal and texture coordinates running over it, so edges stay
// sharp. A shape may be bound whole to one skinning joint. The part's vertex streams and index
// data, and the triangles its collision is built from, come out of the finished geometry.
//
// Winding: a triangle's front is the side (v1 - v0) x (v2 - v1) points to, as the collision
// triangles have it; every shape faces outwards.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/model_writer/model_writer.h"
#include "tools/model_writer/model_writer_collision.h"

namespace tools::model {

class ShapeGeometry {
 public:
  static constexpr int32_t kNoJoint = -1;

  // Four corners (x y z each) in winding order; its one or two non-degenerate triangles. False,
  // adding nothing, when both are degenerate.
  bool AddQuad(const float corners[12], int32_t joint);
  // The box between two corners.
  void AddBox(const float minimum[3], const float maximum[3], int32_t joint);
  // Eight corners: the bottom four around the block, then the top four, each above the bottom one
  // of the same place; the bottom four turn as a box's do: (min x, min z), (min x, max z),
  // (max x, max z), (max x, min z). Faces that collapse (a roof's ridge) are left out. False,
  // adding nothing, when the bottom four turn the other way.
  bool AddBlock(const float corners[24], int32_t joint);

  bool IsEmpty() const { return indices_.empty(); }
  bool IsSkinned() const { return skinned_; }
  uint32_t GetVertexCount() const { return static_cast<uint32_t>(positions_.size() / 3); }
  // The corners of every vertex: minimum and maximum (false when empty).
  bool GetBounds(float minimum[3], float maximum[3]) const;

  // Positions (kind 0), normals (1), texture coordinates (4), then for a skinned part the blend
  // weights (5) and blend indices (6, four 32-bit indices), and the index data (7; 16-bit indices
  // while the vertices allow).
  std::vector<StreamRecord> Streams() const;
  std::vector<TriangleCorners> Triangles() const;

 private:
  void AddVertex(const float* position, const float* normal, float u, float v, int32_t joint);

  std::vector<float> positions_;
  std::vector<float> normals_;
  std::vector<float> texcoords_;
  std::vector<int32_t> joints_;
  std::vector<uint32_t> indices_;
  bool skinned_ = false;
};

}  // namespace tools::model

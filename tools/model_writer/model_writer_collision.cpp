/*
 * Turns triangles given as plain corners into the triangle records and the node tree that a
 * MeshRecord carries. BuildCollision makes all the records first, then BuildNode starts at node 0
 * with every triangle index and halves the list until one or two are left. Nodes name triangles by
 * index, so sorting moves only the index lists and the records keep the caller's order.
 */
#include "tools/model_writer/model_writer_collision.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tools::model {
namespace {

// Starts inverted, so the first point added sets both ends on each axis. Adding the two corners of
// another box joins that box.
struct Box {
  float minimum[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float maximum[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};

  void Add(const float* point) {
    for (int i = 0; i < 3; ++i) {
      minimum[i] = std::min(minimum[i], point[i]);
      maximum[i] = std::max(maximum[i], point[i]);
    }
  }
};

Box CornersBox(const CollisionTriangle& triangle) {
  Box box;
  for (int v = 0; v < 3; ++v) box.Add(triangle.values + 3 * v);
  return box;
}

const float* Center(const CollisionTriangle& triangle) { return triangle.values + 12; }

// Builds node `index` over `items` (indices into the triangles), appending children to the nodes.
void BuildNode(const std::vector<CollisionTriangle>& triangles, size_t index, std::vector<uint32_t> items,
               std::vector<CollisionNode>* nodes) {
  Box box;
  Box centers;
  for (uint32_t item : items) {
    const Box corners = CornersBox(triangles[item]);
    box.Add(corners.minimum);
    box.Add(corners.maximum);
    centers.Add(Center(triangles[item]));
  }
  // Growing the vector below ends the life of this reference, which is why the child links are set
  // through the index again.
  CollisionNode& node = (*nodes)[index];
  std::copy(box.minimum, box.minimum + 3, node.minimum);
  std::copy(box.maximum, box.maximum + 3, node.maximum);
  if (items.size() < 3) {
    node.left = -1;
    node.right = -1;
    node.items = items;
    return;
  }
  float extent[3];
  for (int i = 0; i < 3; ++i) extent[i] = centers.maximum[i] - centers.minimum[i];
  // Ties go to the later axis: spreads of 2, 2 and 1 pick y, and three equal spreads pick z.
  const int axis = extent[0] > std::max(extent[1], extent[2]) ? 0 : (extent[1] > extent[2] ? 1 : 2);
  std::stable_sort(items.begin(), items.end(), [&triangles, axis](uint32_t a, uint32_t b) {
    return Center(triangles[a])[axis] < Center(triangles[b])[axis];
  });
  const size_t left = nodes->size();
  nodes->resize(left + 2);
  (*nodes)[index].left = static_cast<int32_t>(left);
  (*nodes)[index].right = static_cast<int32_t>(left + 1);
  // Five items split into two and three, and the three into one and two, so no child is left
  // empty.
  const auto middle = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
  BuildNode(triangles, left, std::vector<uint32_t>(items.begin(), middle), nodes);
  BuildNode(triangles, left + 1, std::vector<uint32_t>(middle, items.end()), nodes);
}

}  // namespace

CollisionTriangle MakeCollisionTriangle(const TriangleCorners& corners) {
  CollisionTriangle triangle;
  std::copy(corners.begin(), corners.end(), triangle.values);
  // Corners (0,0,0), (2,0,0), (0,2,0) give the cross product (0,0,4), the normal (0,0,1), the
  // centre (1,1,0) and the radius sqrt(8) / 2, about 1.414.
  const float* v = corners.data();
  const float e0[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
  const float e1[3] = {v[6] - v[3], v[7] - v[4], v[8] - v[5]};
  const float cross[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                          e0[0] * e1[1] - e0[1] * e1[0]};
  const float length = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
  for (int i = 0; i < 3; ++i) triangle.values[9 + i] = length > 0.0f ? cross[i] / length : 0.0f;
  const Box box = CornersBox(triangle);
  float diagonal = 0.0f;
  for (int i = 0; i < 3; ++i) {
    triangle.values[12 + i] = (box.minimum[i] + box.maximum[i]) * 0.5f;
    const float side = box.maximum[i] - box.minimum[i];
    diagonal += side * side;
  }
  triangle.values[15] = std::sqrt(diagonal) * 0.5f;
  return triangle;
}

void BuildCollision(const std::vector<TriangleCorners>& triangles, MeshRecord* mesh) {
  mesh->triangles.clear();
  mesh->nodes.clear();
  for (const TriangleCorners& corners : triangles) mesh->triangles.push_back(MakeCollisionTriangle(corners));
  if (triangles.empty()) return;
  std::vector<uint32_t> items(triangles.size());
  for (uint32_t i = 0; i < items.size(); ++i) items[i] = i;
  mesh->nodes.resize(1);
  BuildNode(mesh->triangles, 0, items, &mesh->nodes);
}

}  // namespace tools::model

/*
 * Builds the geometry of simple shapes in memory and hands it out as vertex and index streams,
 * bounds or loose triangles. Boxes become blocks, blocks become six quads, and quads append to the
 * same per-vertex arrays and index list, so shapes added one after another merge into one mesh.
 * Corner order decides which way a face looks: seen from its front, the corners run
 * counter-clockwise in right-handed axes. The output methods read what has been gathered so far
 * and change nothing.
 */
#include "tools/model_writer/model_writer_shapes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "tools/model_writer/model_writer_bytes.h"

namespace tools::model {
namespace {

// Below this squared length a cross product counts as zero: the triangle has no area.
constexpr float kDegenerate = 1e-12f;

struct Vec {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

Vec At(const float* p) { return {p[0], p[1], p[2]}; }
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The front of triangle (a, b, c), not normalised: its length is twice the area.
Vec TriangleFront(Vec a, Vec b, Vec c) { return Cross(Sub(b, a), Sub(c, b)); }

void Copy3(const float* from, float* to) { std::memcpy(to, from, 3 * sizeof(float)); }

}  // namespace

// The arrays run in parallel: a vertex adds three floats to positions and normals, two to
// texcoords and one joint. One vertex with a joint is enough for Streams to write weights and
// joints for the whole mesh.
void ShapeGeometry::AddVertex(const float* position, const float* normal, float u, float v, int32_t joint) {
  positions_.insert(positions_.end(), position, position + 3);
  normals_.insert(normals_.end(), normal, normal + 3);
  texcoords_.push_back(u);
  texcoords_.push_back(v);
  joints_.push_back(joint);
  if (joint != kNoJoint) skinned_ = true;
}

// Splits the quad along the diagonal from corner 0 to corner 2. Returns false, adding nothing,
// only when both halves have no area; with one flat half it still adds four vertices but a single
// triangle.
bool ShapeGeometry::AddQuad(const float corners[12], int32_t joint) {
  const Vec c[4] = {At(corners), At(corners + 3), At(corners + 6), At(corners + 9)};
  const Vec first = TriangleFront(c[0], c[1], c[2]);
  const Vec second = TriangleFront(c[0], c[2], c[3]);
  const bool useFirst = Dot(first, first) > kDegenerate;
  const bool useSecond = Dot(second, second) > kDegenerate;
  if (!useFirst && !useSecond) return false;
  // Weighted by area, the two fronts give the face's normal even when the quad is not flat.
  const Vec sum = Add(useFirst ? first : Vec{}, useSecond ? second : Vec{});
  const float length = std::sqrt(Dot(sum, sum));
  const float normal[3] = {sum.x / length, sum.y / length, sum.z / length};
  // Taken before the vertices go in, since the indices below count from the quad's first vertex.
  const uint32_t base = GetVertexCount();
  const float uv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
  for (int i = 0; i < 4; ++i) AddVertex(corners + 3 * i, normal, uv[i][0], uv[i][1], joint);
  if (useFirst) indices_.insert(indices_.end(), {base, base + 1, base + 2});
  if (useSecond) indices_.insert(indices_.end(), {base, base + 2, base + 3});
  return true;
}

void ShapeGeometry::AddBox(const float minimum[3], const float maximum[3], int32_t joint) {
  const float x[2] = {minimum[0], maximum[0]};
  const float y[2] = {minimum[1], maximum[1]};
  const float z[2] = {minimum[2], maximum[2]};
  float corners[24];
  // This order makes the ring's front point up, as AddBlock demands. A unit box gives a ring front
  // of (0, 2, 0) and a rise of (0, 4, 0), so their dot product is 8; a box with no extent along an
  // axis gives 0 and adds nothing.
  const int ring[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // (x, z) of the bottom four in turn
  for (int level = 0; level < 2; ++level) {
    for (int i = 0; i < 4; ++i) {
      float* corner = corners + 3 * (4 * level + i);
      corner[0] = x[ring[i][0]];
      corner[1] = y[level];
      corner[2] = z[ring[i][1]];
    }
  }
  AddBlock(corners, joint);
}

bool ShapeGeometry::AddBlock(const float corners[24], int32_t joint) {
  const float* bottom = corners;
  // Top corner i must stand above bottom corner i, because the sides pair them by index.
  const float* top = corners + 12;
  // The bottom ring's own front must point towards the top: otherwise every face would face in.
  const Vec ring = Cross(Sub(At(bottom + 6), At(bottom)), Sub(At(bottom + 9), At(bottom + 3)));
  Vec rise;
  for (int i = 0; i < 4; ++i) rise = Add(rise, Sub(At(top + 3 * i), At(bottom + 3 * i)));
  // Also refuses a block flattened to zero height, before any face has been added.
  if (Dot(ring, rise) <= 0.0f) return false;

  float face[12];
  // Bottom, seen from below.
  for (int i = 0; i < 4; ++i) Copy3(bottom + 3 * ((4 - i) % 4), face + 3 * i);
  AddQuad(face, joint);
  // Top, seen from above.
  AddQuad(top, joint);
  // The four sides, each seen from outside.
  for (int i = 0; i < 4; ++i) {
    const int next = (i + 1) % 4;
    Copy3(bottom + 3 * i, face);
    Copy3(bottom + 3 * next, face + 3);
    Copy3(top + 3 * next, face + 6);
    Copy3(top + 3 * i, face + 9);
    // A side collapsed to no area, as in a wedge, is simply left out.
    AddQuad(face, joint);
  }
  return true;
}

bool ShapeGeometry::GetBounds(float minimum[3], float maximum[3]) const {
  // Without vertices the outputs stay untouched.
  if (positions_.empty()) return false;
  for (int axis = 0; axis < 3; ++axis) {
    minimum[axis] = FLT_MAX;
    maximum[axis] = -FLT_MAX;
  }
  for (size_t i = 0; i < positions_.size(); i += 3) {
    for (int axis = 0; axis < 3; ++axis) {
      minimum[axis] = std::min(minimum[axis], positions_[i + axis]);
      maximum[axis] = std::max(maximum[axis], positions_[i + axis]);
    }
  }
  return true;
}

std::vector<StreamRecord> ShapeGeometry::Streams() const {
  std::vector<StreamRecord> streams;
  streams.push_back({0, 12, FloatBytes(positions_)});
  streams.push_back({1, 12, FloatBytes(normals_)});
  streams.push_back({4, 8, FloatBytes(texcoords_)});
  if (skinned_) {
    ByteWriter weights;
    ByteWriter joints;
    for (int32_t joint : joints_) {
      // The full weight goes to the first of four joint slots; the other three are zero padding.
      const float weight[4] = {1.0f, 0.0f, 0.0f, 0.0f};
      weights.Floats(weight, 4);
      joints.U32(static_cast<uint32_t>(joint));
      for (int i = 0; i < 3; ++i) joints.U32(0);
    }
    streams.push_back({5, 16, weights.bytes});
    streams.push_back({6, 16, joints.bytes});
  }
  // With 65536 vertices the highest index is 65535, which still fits in two bytes.
  const uint32_t indexStride = GetVertexCount() <= 0x10000u ? 2 : 4;
  streams.push_back({7, indexStride, IndexBytes(indices_, indexStride)});
  return streams;
}

std::vector<TriangleCorners> ShapeGeometry::Triangles() const {
  std::vector<TriangleCorners> triangles;
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    TriangleCorners corners;
    // Index 5, for example, starts at float 15 of the positions.
    for (int v = 0; v < 3; ++v) Copy3(&positions_[3 * static_cast<size_t>(indices_[i + v])], corners.data() + 3 * v);
    triangles.push_back(corners);
  }
  return triangles;
}

}  // namespace tools::model

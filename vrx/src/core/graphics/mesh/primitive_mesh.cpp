/*
 * Each public function checks its arguments, fills a CPU-side Geometry and passes it to BuildMesh,
 * which creates the device buffers, the single part and the bounds. Triangles are wound
 * counter-clockwise as seen from the side the face looks to, given positive sizes and sweeps.
 * Vertices are repeated wherever a normal or texture coordinate has to differ at the same
 * position, as at box edges and at the seam of a full turn. The render device must exist before a
 * shape is built, and the caller receives the finished mesh or null.
 */
#include "core/graphics/mesh/primitive_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

// Columns around a sphere ring.
constexpr int32_t kSphereColumns = 64;

// These structs are uploaded as raw bytes, so their sizes must match the strides of 12 and 8 that
// BuildMesh passes.
struct Float3 {
  float x, y, z;
};
struct Float2 {
  float u, v;
};

// The vertex and index data of one shape before it goes to the device.
struct Geometry {
  // The three vertex arrays run in step: one index names the same vertex in each. BuildMesh takes
  // the vertex count from positions alone, so vertices should go in through Add.
  std::vector<Float3> positions;
  std::vector<Float2> texcoords;
  std::vector<Float3> normals;
  std::vector<uint32_t> indices;

  void Add(const Float3& position, const Float2& texcoord, const Float3& normal) {
    positions.push_back(position);
    texcoords.push_back(texcoord);
    normals.push_back(normal);
  }
};

// The direction of `v`; a vector without length (the pole of a sphere, a tube of radius 0) faces up.
Float3 Normalized(const Float3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // The negated comparison also catches a NaN length, and the second test an infinite one, so the
  // division below never sees a zero or non-finite length.
  if (!(length > 1e-20f) || !std::isfinite(length)) return {0.0f, 1.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}

VertexBuffer* MakeStream(RenderDevice& device, VertexStreamKind kind, const void* data, uint32_t count,
                         uint32_t stride) {
  BufferDesc desc;
  desc.attribute = static_cast<int32_t>(kind);
  desc.size = count * stride;
  desc.stride = stride;
  return device.CreateVertexBuffer(desc, data);
}

// One part of four streams added in the order position, texture coordinate, normal, indices.
Mesh* BuildMesh(const Geometry& geometry, const char* shape) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) {
    VRX_LOG(3, "primitive mesh %s: no render device", shape);
    return nullptr;
  }
  const auto vertexCount = static_cast<uint32_t>(geometry.positions.size());
  auto* mesh = new Mesh;
  auto* part = new MeshPart(mesh);
  // Until AddPart succeeds the part has to be deleted separately; afterwards releasing the mesh is
  // the only cleanup.
  if (!mesh->AddPart(part)) {
    delete part;
    delete mesh;
    return nullptr;
  }
  bool made = part->AddVertexStream(MakeStream(*device, kStreamPosition, geometry.positions.data(), vertexCount, 12));
  // The short circuit skips creating this buffer, not just adding it, once an earlier step has
  // failed.
  made = made && part->AddVertexStream(
                     MakeStream(*device, kStreamTexcoord, geometry.texcoords.data(), vertexCount, 8));
  made = made && part->AddVertexStream(MakeStream(*device, kStreamNormal, geometry.normals.data(), vertexCount, 12));
  if (made) {
    BufferDesc desc;
    desc.attribute = kStreamIndices;
    desc.size = static_cast<uint32_t>(geometry.indices.size() * sizeof(uint32_t));
    desc.stride = 4;
    IndexBuffer* indices = device->CreateIndexBuffer(desc, geometry.indices.data());
    made = indices != nullptr;
    if (made) part->SetIndexBuffer(indices);
  }
  if (!made) {
    VRX_LOG(3, "primitive mesh %s: a buffer could not be made", shape);
    ReleaseGraphicsResource(mesh);
    return nullptr;
  }
  BoundingBox bounds;
  // The box grows from the default BoundingBox, so it fits the vertices tightly only if that
  // starts out empty, with its minimum above its maximum.
  for (const Float3& p : geometry.positions) {
    bounds.minimum = {std::min(bounds.minimum.x, p.x), std::min(bounds.minimum.y, p.y),
                      std::min(bounds.minimum.z, p.z), 0.0f};
    bounds.maximum = {std::max(bounds.maximum.x, p.x), std::max(bounds.maximum.y, p.y),
                      std::max(bounds.maximum.z, p.z), 0.0f};
  }
  mesh->SetBounds(bounds);
  return mesh;
}

// The two triangles of the quad of vertices base … base + 3.
void AddQuadIndices(Geometry& geometry, uint32_t base) {
  // The corners must go round the quad in order, as both triangles share the diagonal from corner
  // 1 to corner 3. A base of 4 gives 4, 7, 5 and 5, 7, 6.
  for (uint32_t offset : {0u, 3u, 1u, 1u, 3u, 2u}) geometry.indices.push_back(base + offset);
}

}  // namespace

Mesh* CreatePlaneMesh(int32_t kind, float u0, float v0, float u1, float v1, float a0, float a1, float b0, float b1) {
  Geometry geometry;
  const Float2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  if (kind == 0) {
    // The corners start at the top left, so v0 lies at b1 and v runs downwards; in the XZ plane
    // below, v0 lies at b0 instead.
    const Float3 corners[4] = {{a0, b1, 0.0f}, {a1, b1, 0.0f}, {a1, b0, 0.0f}, {a0, b0, 0.0f}};
    for (int i = 0; i < 4; ++i) geometry.Add(corners[i], uv[i], {0.0f, 0.0f, 1.0f});
  } else if (kind == 1) {
    // The XZ plane's face looks along +Y, so that is its normal.
    const Float3 corners[4] = {{a0, 0.0f, b0}, {a1, 0.0f, b0}, {a1, 0.0f, b1}, {a0, 0.0f, b1}};
    for (int i = 0; i < 4; ++i) geometry.Add(corners[i], uv[i], {0.0f, 1.0f, 0.0f});
  } else {
    VRX_LOG(3, "primitive mesh plane: unknown kind %d", kind);
    return nullptr;
  }
  AddQuadIndices(geometry, 0);
  return BuildMesh(geometry, "plane");
}

Mesh* CreateBoxMesh(float u0, float v0, float u1, float v1) {
  struct Face {
    Float3 normal;
    Float3 corners[4];
  };
  // Seen from outside, the corners of a face go clockwise from the one that takes (u0, v0), which
  // is the order AddQuadIndices turns into outward-facing triangles. Faces share no vertices
  // because their normals differ, making 24 vertices and 36 indices.
  static constexpr Face kFaces[6] = {
      {{0, 0, 1}, {{-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}}},
      {{-1, 0, 0}, {{-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}}},
      {{0, 0, -1}, {{0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}}},
      {{1, 0, 0}, {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}}},
      {{0, 1, 0}, {{-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}}},
      {{0, -1, 0}, {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}}},
  };
  const Float2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  Geometry geometry;
  for (uint32_t f = 0; f < 6; ++f) {
    for (int i = 0; i < 4; ++i) geometry.Add(kFaces[f].corners[i], uv[i], kFaces[f].normal);
    // Four vertices were added per face, so face f begins at vertex 4 * f.
    AddQuadIndices(geometry, 4 * f);
  }
  return BuildMesh(geometry, "box");
}

Mesh* CreateSphereMesh(int32_t rings, float radius, float heightScale, float heightOffset, float heightSweep,
                       float radiusSweep, float u0, float v0, float u1, float v1) {
  // The ring count also bounds the buffers: 2^16 rings is already far beyond any shape.
  if (rings < 1 || rings > 0x10000) {
    VRX_LOG(3, "primitive mesh sphere: %d rings", rings);
    return nullptr;
  }
  // At the limit of 65536 rings there are 65537 * 65 = 4259905 vertices and 100663296 bytes of
  // indices, so the 32-bit sizes in BuildMesh do not overflow.
  const auto n = static_cast<uint32_t>(rings);
  constexpr uint32_t kRow = kSphereColumns + 1;
  Geometry geometry;
  for (uint32_t i = 0; i <= n; ++i) {
    // Height and radius follow separate sweeps. With 2 rings, both sweeps 180, radius and scale 1
    // and no offset, the heights are 1, 0, -1 and the radii 0, 1 and about 0.
    const float y = std::cos(static_cast<float>(i) * heightSweep / static_cast<float>(n) * kDegreesToRadians) *
                        heightScale + heightOffset;
    const float r = std::sin(static_cast<float>(i) * radiusSweep / static_cast<float>(n) * kDegreesToRadians) * radius;
    for (uint32_t j = 0; j < kRow; ++j) {
      // The angle runs from -pi to pi, so columns 0 and 64 meet at the same place. They remain
      // separate vertices because one carries u0 and the other u1.
      const float theta = static_cast<float>(j) * 360.0f * (1.0f / kSphereColumns) * kDegreesToRadians - kPi;
      const Float3 position{r * std::sin(theta), y, r * std::cos(theta)};
      const Float2 uv{u0 + static_cast<float>(j) * (u1 - u0) / kSphereColumns,
                      v0 + static_cast<float>(i) * (v1 - v0) / static_cast<float>(n)};
      geometry.Add(position, uv, Normalized(position));
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < kSphereColumns; ++j) {
      // v is a vertex of ring i and w the one below it in the next ring: i = 1, j = 0 gives 65 and
      // 130. Stopping j at 63 keeps v + 1 within the row.
      const uint32_t v = i * kRow + j;
      const uint32_t w = (i + 1) * kRow + j;
      for (uint32_t index : {v, w, v + 1, v + 1, w, w + 1}) geometry.indices.push_back(index);
    }
  }
  return BuildMesh(geometry, "sphere");
}

Mesh* CreateCylinderMesh(int32_t segments, float radius, float top, float bottom, float sweep, float start, float u0,
                         float vTop, float u1, float vBottom) {
  if (segments < 1 || segments > 0x100000) {
    VRX_LOG(3, "primitive mesh cylinder: %d segments", segments);
    return nullptr;
  }
  // An odd count gains one column, 7 becoming 8. The upper limit is even, so rounding cannot pass
  // it.
  const auto m = static_cast<uint32_t>(segments + (segments & 1));
  Geometry geometry;
  for (uint32_t j = 0; j <= m; ++j) {
    // A sweep of 360 with start 180 and 4 columns gives -180, -90, 0, 90 and 180 degrees; the last
    // column repeats the first position so that u can reach u1.
    const float angle = (static_cast<float>(j) * sweep / static_cast<float>(m) - start) * kDegreesToRadians;
    const float x = std::sin(angle) * radius;
    const float z = std::cos(angle) * radius;
    const float u = u0 + static_cast<float>(j) * (u1 - u0) / static_cast<float>(m);
    // Leaving the height out keeps the normal horizontal, and the top and bottom vertices of a
    // column share it.
    const Float3 normal = Normalized({x, 0.0f, z});
    geometry.Add({x, top, z}, {u, vTop}, normal);
    geometry.Add({x, bottom, z}, {u, vBottom}, normal);
    // A quad needs the previous column, so indices begin with the second one. For j = 1 they are
    // 0, 1, 3 and 0, 3, 2, where even numbers are top vertices and odd ones bottom vertices.
    if (j >= 1) {
      for (uint32_t index : {2 * j - 2, 2 * j - 1, 2 * j + 1, 2 * j - 2, 2 * j + 1, 2 * j}) {
        geometry.indices.push_back(index);
      }
    }
  }
  return BuildMesh(geometry, "cylinder");
}

}  // namespace vrx

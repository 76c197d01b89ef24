// Meshes that UI items build in code (circles, vertex sprites): one part whose vertex streams the
// CPU rewrites in place through the renderer, over an immutable 16-bit index buffer, and the
// triangle fan of a disc of diameter 1 in the space of the sprite's unit quad.
#pragma once

#include <cstdint>

namespace vrx {
class Mesh;
class Renderer;
class VertexBuffer;
}  // namespace vrx

namespace vrx::ui {

// Streams beyond the positions (12 bytes a vertex): texture coordinates (8 bytes), colours (16).
inline constexpr uint32_t kMeshStreamTexcoords = 0x1;
inline constexpr uint32_t kMeshStreamColors = 0x2;
// 16-bit indices address at most this many vertices.
inline constexpr uint32_t kMaxItemMeshVertices = 65536;

// A mesh of one part with empty CPU-writable streams, positions first, then the ones `streams`
// asks for in the order above, and the indices (none for a count of 0). Null, logged, when the
// device is missing or a buffer cannot be made.
Mesh* CreateItemMesh(uint32_t vertexCount, uint32_t streams, const uint16_t* indices, uint32_t indexCount);
// Copies `bytes` bytes into the stream (map for writing, copy, unmap); false when it cannot be
// mapped or is smaller.
bool WriteItemMeshStream(Renderer* renderer, VertexBuffer* stream, const void* data, uint32_t bytes);

// The fan of `segments` triangles turning clockwise on screen from angle `begin` by `step` radians
// a segment (angle 0 points to -y): vertex 0 the centre, vertices 1 to segments + 1 on the rim at
// (0.5 sin t, -0.5 cos t, 0), with texture coordinates (0.5 + 0.5 sin t, 0.5 + 0.5 cos t).
// `positions` holds 3 and `coordinates` 2 floats for each of the segments + 2 vertices.
void BuildFanVertices(float* positions, float* coordinates, uint32_t segments, float begin, float step);
// Triangle k is (0, k + 1, k + 2); 3 x segments indices.
void BuildFanIndices(uint16_t* indices, uint32_t segments);

}  // namespace vrx::ui

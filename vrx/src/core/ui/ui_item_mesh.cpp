/*
 * Builds one-part meshes whose vertices the CPU rewrites, and computes the vertices and indices of
 * a disc drawn as a triangle fan. CreateItemMesh makes the vertex buffers without contents but
 * takes the indices at once, so fan indices have to be ready before creation, while positions and
 * coordinates follow through WriteItemMeshStream. A half-built mesh is never handed out: the
 * caller gets a complete one or null.
 */
#include "core/ui/ui_item_mesh.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"

namespace vrx::ui {
namespace {

bool AddStream(RenderDevice& device, MeshPart& part, VertexStreamKind kind, uint32_t vertexCount, uint32_t stride) {
  BufferDesc desc;
  desc.attribute = static_cast<int32_t>(kind);
  // Cannot overflow: at most 65536 vertices x 16 bytes = 1048576.
  desc.size = vertexCount * stride;
  desc.stride = stride;
  desc.dynamic = 1;
  return part.AddVertexStream(device.CreateVertexBuffer(desc, nullptr));
}

}  // namespace

Mesh* CreateItemMesh(uint32_t vertexCount, uint32_t streams, const uint16_t* indices, uint32_t indexCount) {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) {
    VRX_LOG(3, "ui: no render device for a mesh of %u vertices", vertexCount);
    return nullptr;
  }
  // The index limit keeps the byte size within a signed 32-bit value: 1073741823 indices take
  // 2147483646 bytes.
  if (vertexCount > kMaxItemMeshVertices || indexCount > 0x7FFFFFFFu / sizeof(uint16_t)) {
    VRX_LOG(3, "ui: a mesh of %u vertices and %u indices is too large", vertexCount, indexCount);
    return nullptr;
  }
  auto* mesh = new (std::nothrow) Mesh;
  auto* part = mesh != nullptr ? new (std::nothrow) MeshPart(mesh) : nullptr;
  // Until AddPart succeeds the part does not belong to the mesh, so both are deleted here; the
  // later failure path releases the mesh alone.
  if (part == nullptr || !mesh->AddPart(part)) {
    VRX_LOG(3, "ui: no memory for a mesh");
    delete part;
    delete mesh;
    return nullptr;
  }
  bool made = true;
  if (vertexCount > 0) {
    made = AddStream(*device, *part, kStreamPosition, vertexCount, 12);
    if (made && (streams & kMeshStreamTexcoords) != 0) {
      made = AddStream(*device, *part, kStreamTexcoord, vertexCount, 8);
    }
    if (made && (streams & kMeshStreamColors) != 0) made = AddStream(*device, *part, kStreamColor, vertexCount, 16);
  }
  if (made && indexCount > 0) {
    BufferDesc desc;
    desc.attribute = kStreamIndices;
    desc.size = indexCount * static_cast<uint32_t>(sizeof(uint16_t));
    desc.stride = sizeof(uint16_t);
    IndexBuffer* buffer = device->CreateIndexBuffer(desc, indices);
    made = buffer != nullptr;
    if (made) part->SetIndexBuffer(buffer);
  }
  if (!made) {
    VRX_LOG(3, "ui: a buffer of a mesh of %u vertices could not be made", vertexCount);
    ReleaseGraphicsResource(mesh);
    return nullptr;
  }
  // The unit quad's square: the item's draw matrix scales it to the drawn size.
  BoundingBox bounds;
  bounds.minimum = vmath::Vector4(-0.5f, -0.5f, 0.0f, 0.0f);
  bounds.maximum = vmath::Vector4(0.5f, 0.5f, 0.0f, 0.0f);
  mesh->SetBounds(bounds);
  return mesh;
}

bool WriteItemMeshStream(Renderer* renderer, VertexBuffer* stream, const void* data, uint32_t bytes) {
  // Checked before mapping, so a refused write leaves the stream untouched.
  if (renderer == nullptr || stream == nullptr || data == nullptr || stream->GetDesc().size < bytes) return false;
  void* mapped = stream->Map(renderer);
  if (mapped == nullptr) return false;
  std::memcpy(mapped, data, bytes);
  stream->Unmap(renderer);
  return true;
}

void BuildFanVertices(float* positions, float* coordinates, uint32_t segments, float begin, float step) {
  positions[0] = 0.0f;
  positions[1] = 0.0f;
  positions[2] = 0.0f;
  coordinates[0] = 0.5f;
  coordinates[1] = 0.5f;
  // Runs segments + 1 times, since the last triangle needs an end vertex of its own, even where a
  // full circle brings it back onto the first. With begin 0 and step pi/2, k = 1 gives position
  // (0.5, 0, 0) and coordinate (1, 0.5).
  for (uint32_t k = 0; k <= segments; ++k) {
    const float theta = static_cast<float>(k) * step + begin;
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    float* position = positions + 3 * (k + 1);
    position[0] = 0.5f * s;
    position[1] = -0.5f * c;
    position[2] = 0.0f;
    float* coordinate = coordinates + 2 * (k + 1);
    coordinate[0] = 0.5f + 0.5f * s;
    coordinate[1] = 0.5f + 0.5f * c;
  }
}

// The largest index is segments + 1, so segments must not exceed 65534 for 16 bits to hold it.
void BuildFanIndices(uint16_t* indices, uint32_t segments) {
  for (uint32_t k = 0; k < segments; ++k) {
    indices[3 * k] = 0;
    indices[3 * k + 1] = static_cast<uint16_t>(k + 1);
    indices[3 * k + 2] = static_cast<uint16_t>(k + 2);
  }
}

}  // namespace vrx::ui

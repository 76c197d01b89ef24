/*
 * Makes and rewrites the vertex buffer of a screen-covering quad; creation and rescaling both take
 * their 16 floats from QuadVertices, so the corner order cannot differ between them.
 */
#include "core/vfx/vfx_fullscreen_quad.h"

#include <cstring>

#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"

namespace vrx {
namespace {

void QuadVertices(float u, float v, float* out) {
  // The texture's left and top edges stay at 0: u = 0.5 samples only the left half.
  const float vertices[16] = {1, 1, u, 0, -1, 1, 0, 0, 1, -1, u, v, -1, -1, 0, v};
  std::memcpy(out, vertices, sizeof vertices);
}

}  // namespace

VertexBuffer* CreateFullScreenQuad() {
  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr) return nullptr;
  float vertices[16];
  QuadVertices(1.0f, 1.0f, vertices);
  BufferDesc desc;
  desc.attribute = -1;
  desc.size = sizeof vertices;
  desc.stride = kFullScreenQuadStride;
  desc.dynamic = 1;
  return device->CreateVertexBuffer(desc, vertices);
}

void SetFullScreenQuadScale(VertexBuffer* quad, Renderer* renderer, float u, float v) {
  if (quad == nullptr || renderer == nullptr) return;
  void* mapped = quad->Map(renderer);
  // A failed mapping leaves the quad with its previous texture coordinates.
  if (mapped == nullptr) return;
  float vertices[16];
  QuadVertices(u, v, vertices);
  std::memcpy(mapped, vertices, sizeof vertices);
  quad->Unmap(renderer);
}

}  // namespace vrx

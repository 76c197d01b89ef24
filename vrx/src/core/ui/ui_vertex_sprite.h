// The vertex-sprite item: a sprite that draws a mesh code supplies (positions, optional texture
// coordinates and colours, 16-bit indices) in the space of the sprite's unit quad, and that code
// may rewrite in place every frame. Cut-ins, note pictures and map pictures use it.
#pragma once

#include <cstdint>

#include "core/ui/ui_sprite.h"
#include "core/templates/vrx_array.h"

namespace vrx {
class Mesh;
}

namespace vrx::ui {

inline constexpr uint32_t kVertexSpriteTypeHash = 0xEDE320E2;  // the name hash of "VertexSprite"

// SetMesh flags: the streams beyond the positions.
inline constexpr uint32_t kVertexSpriteTexcoords = 0x1;
inline constexpr uint32_t kVertexSpriteColors = 0x2;

class VertexSprite : public Sprite {
 public:
  // Draws the sprite's quad until the first SetMesh.
  VertexSprite() = default;
  // The sprite copy with the topology and index limit, without mesh or arrays. It draws the plane
  // of a fresh sprite: a mesh of the source's own could end with the source while the copy lives.
  VertexSprite(const VertexSprite& other);
  // Hands the mesh to the render device's deferred release.
  ~VertexSprite() override;

  // While drawn and marked: the arrays into the mesh's streams, then the sprite's.
  void UpdateDepth(RenderContext& context) override;
  uint32_t GetTypeHash() const override { return kVertexSpriteTypeHash; }
  const char* GetTypeName() const override { return "VertexSprite"; }

  // A new mesh of `vertexCount` vertices and `indexCount` indices, with texture coordinates for
  // flag 0x1 and colours for flag 0x2, and new arrays filled from those given (a null array is
  // left for the caller to fill before the next draw). More than 65,536 vertices, an index not
  // below the vertex count or indices missing are refused with a message; the mesh drawn before
  // then stays.
  bool SetMesh(uint32_t vertexCount, uint32_t indexCount, uint32_t flags, const float* positions,
               const float* coordinates, const float* colors, const uint16_t* indices);
  // A full disc of `segments` triangles (1 to 65,534) as a fan with texture coordinates.
  bool SetCircleMesh(int32_t segments);

  // The arrays: 3, 2 and 4 floats a vertex; null when absent. Set verticesDirty after editing.
  float* GetPositions() { return positions_.IsEmpty() ? nullptr : positions_.GetData(); }
  float* GetTexcoords() { return texcoords_.IsEmpty() ? nullptr : texcoords_.GetData(); }
  float* GetColors() { return colors_.IsEmpty() ? nullptr : colors_.GetData(); }
  uint32_t GetVertexCount() const { return vertexCount_; }
  Mesh* GetMesh() const { return mesh_; }

  // Primitive topology of the renderer: 0 points, 1 lines, 2 line strip, 3 triangles, 4 triangle
  // strip, 5 patches of three control points.
  int32_t topology = 3;
  // The most indices drawn; -1 draws all.
  int32_t indexLimit = -1;
  // Copy the arrays to the GPU at the next drawn UpdateDepth.
  bool verticesDirty = false;

 private:
  // The part's draw index count from the index limit, and the topology.
  void ApplyDrawRange();

  Mesh* mesh_ = nullptr;  // owned
  Array<float> positions_;
  Array<float> texcoords_;
  Array<float> colors_;
  uint32_t vertexCount_ = 0;
  // What the index buffer holds.
  uint32_t indexCount_ = 0;
};

Item* CreateVertexSprite(const Item* source);

}  // namespace vrx::ui

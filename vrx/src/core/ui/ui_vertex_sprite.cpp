/*
 * Draws a sprite from geometry the caller supplies as plain float arrays and 16-bit indices.
 * SetMesh checks the input, builds arrays, mesh and instance aside, and only then replaces the
 * members, so a refused call leaves the old picture. The arrays reach the GPU later: verticesDirty
 * marks them, and the next drawn UpdateDepth writes them to the mesh's streams and renews the draw
 * range. SetCircleMesh builds a fan and goes through the same SetMesh path.
 */
#include "core/ui/ui_vertex_sprite.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_item_mesh.h"
#include "core/ui/ui_manager.h"

namespace vrx::ui {
namespace {

constexpr float kFanFullTurn = 6.2831855f;

// `count` floats, filled from `source` when given; false without memory.
bool MakeArray(Array<float>& array, uint64_t count, const float* source) {
  if (!array.Resize(count)) return false;
  if (source != nullptr && count > 0) std::memcpy(array.GetData(), source, count * sizeof(float));
  return true;
}

}  // namespace

VertexSprite::VertexSprite(const VertexSprite& other)
    : Sprite(other), topology(other.topology), indexLimit(other.indexLimit) {
  // A source without a mesh of its own needs no more than the Sprite copy. Otherwise the instance
  // is replaced, and mesh_ stays null, so GetMesh returns null on the copy until its own SetMesh.
  if (other.mesh_ == nullptr) return;
  Manager* manager = Manager::GetInstance();
  SetMeshInstance(manager != nullptr ? manager->CreateMeshInstance(0) : nullptr);
}

VertexSprite::~VertexSprite() { ReleaseAndClear(mesh_); }

bool VertexSprite::SetMesh(uint32_t vertexCount, uint32_t indexCount, uint32_t flags, const float* positions,
                           const float* coordinates, const float* colors, const uint16_t* indices) {
  if (vertexCount > kMaxItemMeshVertices) {
    VRX_LOG(3, "ui::VertexSprite: %s: %u vertices refused (16-bit indices address %u)", name.CStr(), vertexCount,
            kMaxItemMeshVertices);
    return false;
  }
  if (indexCount > 0 && indices == nullptr) {
    VRX_LOG(3, "ui::VertexSprite: %s: %u indices refused: none given", name.CStr(), indexCount);
    return false;
  }
  for (uint32_t i = 0; i < indexCount; ++i) {
    if (indices[i] >= vertexCount) {
      VRX_LOG(3, "ui::VertexSprite: %s: index %u names vertex %u of %u; the mesh is refused", name.CStr(), i,
              static_cast<uint32_t>(indices[i]), vertexCount);
      return false;
    }
  }
  const bool withCoordinates = (flags & kVertexSpriteTexcoords) != 0;
  const bool withColors = (flags & kVertexSpriteColors) != 0;
  // Built in locals so that a failure below leaves the members and the mesh drawn now untouched. A
  // stream whose flag is absent keeps an empty array, even when the caller passed data for it.
  Array<float> newPositions;
  Array<float> newCoordinates;
  Array<float> newColors;
  if (!MakeArray(newPositions, 3ull * vertexCount, positions) ||
      (withCoordinates && !MakeArray(newCoordinates, 2ull * vertexCount, coordinates)) ||
      (withColors && !MakeArray(newColors, 4ull * vertexCount, colors))) {
    VRX_LOG(3, "ui::VertexSprite: %s: no memory for %u vertices", name.CStr(), vertexCount);
    return false;
  }
  // These bits must agree with which arrays are filled, because UpdateDepth works out stream
  // numbers from the non-empty arrays.
  const uint32_t streams = (withCoordinates ? kMeshStreamTexcoords : 0u) | (withColors ? kMeshStreamColors : 0u);
  Mesh* built = CreateItemMesh(vertexCount, streams, indices, indexCount);
  if (built == nullptr) return false;
  // The last step that can fail comes before any member changes; on failure only the new mesh has
  // to be given back.
  auto* instance = new (std::nothrow) MeshInstance(built, nullptr, nullptr, 0);
  if (instance == nullptr) {
    ReleaseGraphicsResource(built);
    return false;
  }
  positions_ = std::move(newPositions);
  texcoords_ = std::move(newCoordinates);
  colors_ = std::move(newColors);
  vertexCount_ = vertexCount;
  indexCount_ = indexCount;
  // The vertex data is not written here, so a caller that passed null arrays can still fill them
  // before the next drawn UpdateDepth.
  verticesDirty = true;
  ReleaseGraphicsResource(mesh_);
  mesh_ = built;
  ApplyDrawRange();
  SetMeshInstance(instance);
  return true;
}

bool VertexSprite::SetCircleMesh(int32_t segments) {
  // The fan needs two vertices more than it has segments, so 65,534 segments use all 65,536
  // addressable vertices. Testing the signed value first keeps a negative count from becoming a
  // huge unsigned one.
  if (segments < 1 || segments > static_cast<int32_t>(kMaxItemMeshVertices) - 2) {
    VRX_LOG(3, "ui::VertexSprite: %s: a disc of %d segments refused", name.CStr(), segments);
    return false;
  }
  const auto count = static_cast<uint32_t>(segments);
  Array<float> positions;
  Array<float> coordinates;
  Array<uint16_t> indices;
  if (!positions.Resize(3ull * (count + 2)) || !coordinates.Resize(2ull * (count + 2)) ||
      !indices.Resize(3ull * count)) {
    VRX_LOG(3, "ui::VertexSprite: %s: no memory for a disc of %d segments", name.CStr(), segments);
    return false;
  }
  // Eight segments give 10 vertices, 24 indices and a step of about 0.785 radians.
  BuildFanVertices(positions.GetData(), coordinates.GetData(), count, 0.0f, kFanFullTurn / static_cast<float>(count));
  BuildFanIndices(indices.GetData(), count);
  return SetMesh(count + 2, 3 * count, kVertexSpriteTexcoords, positions.GetData(), coordinates.GetData(), nullptr,
                 indices.GetData());
}

// Changing topology or indexLimit has no effect on the mesh until this runs, which happens in
// SetMesh and in a drawn UpdateDepth with verticesDirty set.
void VertexSprite::ApplyDrawRange() {
  if (mesh_ == nullptr || mesh_->GetParts().IsEmpty()) return;
  MeshPart* part = mesh_->GetParts()[0];
  // Compared as signed numbers: a limit of -1 stays -1, which draws every index.
  const auto held = static_cast<int32_t>(indexCount_);
  // With 36 indices held, a limit of 12 draws 12, a limit of 100 draws 36 and -1 is passed on as
  // -1.
  part->SetIndexCount(indexLimit < held ? indexLimit : held);
  part->SetTopology(static_cast<uint32_t>(topology));
}

void VertexSprite::UpdateDepth(RenderContext& context) {
  // Its arrays are edited in place and written out here.
  context.walkWrites = true;
  // A hidden sprite, or one with a mesh but no renderer, keeps its mark, so the edit is written at
  // a later update instead of being lost.
  if (IsDrawn(*this) && verticesDirty && (mesh_ == nullptr || context.renderer != nullptr)) {
    if (mesh_ != nullptr && !mesh_->GetParts().IsEmpty()) {
      const MeshPart* part = mesh_->GetParts()[0];
      // The streams in the order SetMesh made them: positions, coordinates, colours.
      uint32_t stream = 0;
      // Sizes are in bytes, 4 for each float: four vertices take 48 bytes of positions, 32 of
      // coordinates and 64 of colours.
      WriteItemMeshStream(context.renderer, part->GetStream(stream++), positions_.GetData(), vertexCount_ * 12);
      if (!texcoords_.IsEmpty()) {
        WriteItemMeshStream(context.renderer, part->GetStream(stream++), texcoords_.GetData(), vertexCount_ * 8);
      }
      // Colours are stream 2 after coordinates but stream 1 without them, which is why the counter
      // moves only for streams that exist.
      if (!colors_.IsEmpty()) {
        WriteItemMeshStream(context.renderer, part->GetStream(stream), colors_.GetData(), vertexCount_ * 16);
      }
      ApplyDrawRange();
    }
    verticesDirty = false;
  }
  Sprite::UpdateDepth(context);
}

Item* CreateVertexSprite(const Item* source) {
  if (source == nullptr) return new (std::nothrow) VertexSprite();
  // The cast is unchecked, so the source must be a VertexSprite.
  return new (std::nothrow) VertexSprite(static_cast<const VertexSprite&>(*source));
}

}  // namespace vrx::ui

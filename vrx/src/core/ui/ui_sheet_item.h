// The base of the UI items drawn as cells of one texture sheet, each cell by a renderer entry of
// its own in the render layer's mesh batch: the window (one, three or nine frame parts) and the
// number (one glyph per character). All cells of an item share its unit-quad mesh instance and its
// one material; each writes its own 128-byte instance record.
#pragma once

#include <cstdint>

#include "core/graphics/mesh/mesh_batch.h"
#include "core/ui/ui_drawable.h"
#include "core/ui/ui_item.h"

namespace vrx {
class MaterialInstance;
class MeshInstance;
class Texture;
}  // namespace vrx

namespace vrx::ui {

class SheetItem : public Item {
 public:
  // One cell: a texel rectangle of the sheet placed by its local matrix (set by the item's layout
  // step) on the unit quad, and its final matrix with the item's world and the layout's view.
  class CellRenderer : public MeshBatch::MeshRendererInterface {
   public:
    explicit CellRenderer(SheetItem* owner) : owner_(owner) {}

    MeshInstance* GetMeshInstance() override { return owner_->meshInstance_; }
    MaterialInstance* GetMaterialInstance() override { return owner_->material_; }
    float GetSortDepth() override { return owner_->sortDepth; }
    void UpdateSortDepth(const Camera&) override {}
    const BoundingBox* GetBounds() override;
    bool IsCullEnabled() override { return true; }
    bool IsPassEnabled(uint32_t) override { return true; }

    vmath::Matrix4 localMatrix = vmath::Matrix4::Identity();
    vmath::Matrix4 finalMatrix = vmath::Matrix4::Identity();
    // Texels: x, y the corner, z the width, w the height.
    vmath::Vector4 textureRect{0.0f, 0.0f, 96.0f, 96.0f};

   protected:
    // The record: the final matrix, `tint` x the item's world colour and alpha, the texture
    // transform of the rectangle shifted by `texelOffset`, the shading parameters, the camera slot
    // value and the world specular.
    void WriteCell(ShaderConst::Instance* out, const vmath::Vector4& tint, const Vector2& texelOffset) const;

    SheetItem* owner_;
  };

  // A mesh instance of the UI manager's plane mesh 0 and the material of the default key.
  SheetItem();
  // The item copy with the sheet's values: the same texture with a cache reference of its own,
  // reported as not owned, no texture name; a mesh instance of its own and no material (CloneItem
  // rebuilds it).
  SheetItem(const SheetItem& other);
  // Releases the material, the mesh instance (deferred) and the texture reference it holds.
  ~SheetItem() override;

  // The item's depth; then, while the item is drawn, every cell into its render layer's batch.
  void UpdateDepth(RenderContext& context) override;
  // Acquires the material of (shader, blend, repeat, repeat, depth test, texture), hands it to the
  // mesh instance's parts and releases the one held before.
  void UpdateMaterial() override;

  // Loads the texture `name` names through the resource cache (an owned texture is given back
  // first) unless the name is empty; keeps the name (cut to 63 bytes) and the declared size. With a texture, a
  // declared size of 0 takes the texture's, and a declared size that differs from the texture's
  // multiplies the texel scale by declared / actual in place.
  void LoadTexture(const char* name, int32_t declaredWidth, int32_t declaredHeight);
  // Texture coordinates per texel, (1 / (width x texel scale x), 1 / (height x texel scale y));
  // (0, 0) without a texture or when either product is 0.
  Vector2 GetTexelFactors() const;
  uint32_t GetCameraSlotValue() const { return cameraSlotValue_; }
  MeshInstance* GetMeshInstance() const { return meshInstance_; }
  MaterialInstance* GetMaterial() const { return material_; }

  // The size the pivot places, layout units; each kind sets its own default.
  float width = 0.0f;
  float height = 0.0f;
  int32_t pivot = 0;
  int32_t shader = 0;
  int32_t blend = 1;
  Texture* texture = nullptr;
  // The declared texture size (0: the texture's own) and the texel scale.
  int32_t declaredTextureWidth = 0;
  int32_t declaredTextureHeight = 0;
  Vector2 texelScale{1.0f, 1.0f};
  StaticString<64> textureName;
  // The texture was loaded by name and is released with the item.
  bool textureOwned = false;

 protected:
  // The cells UpdateDepth submits, in order.
  virtual uint32_t GetCellCount() const = 0;
  virtual CellRenderer* GetCell(uint32_t index) = 0;

  // The keys every kind has: the texture keys with the name under `nameKey`, "height", "width",
  // "pivot", "shader" and "blend" (1 when missing; written by each kind in its own place).
  void ReadSheetKeys(const JSON& node, const char* nameKey);
  // The texture keys, "width", "height", "pivot" and "shader".
  void WriteSheetKeys(JSONImpl& writer, const char* nameKey) const;
  // What a preset gives every kind: the owned texture released, the preset's texel scale, then
  // the preset's texture loaded with its declared size.
  void CopySheet(const SheetItem& preset);
  // Gives the cache reference back; a texture set by code (no reference) stays shown.
  void ReleaseHeldTexture();

 private:
  MeshInstance* meshInstance_ = nullptr;  // owned
  MaterialInstance* material_ = nullptr;  // one reference of the UI manager's cache
  uint32_t cameraSlotValue_ = 0;
  // A resource-cache reference to the texture is held (loaded by name, or taken by a copy).
  bool textureReferenced_ = false;
};

}  // namespace vrx::ui

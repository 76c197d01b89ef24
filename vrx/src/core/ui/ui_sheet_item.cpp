/*
 * Provides what items drawn as cells of one texture share: the mesh instance, the material, the
 * texture reference and the JSON keys of the sheet. A derived item supplies its cells through
 * GetCellCount and GetCell, and UpdateDepth adds one batch instance for each. WriteCell then fills
 * an instance from the cell's matrix and texel rectangle and from its owner's colours, so the
 * cells' final matrices must be computed before that. Loading a texture does not renew the
 * material; UpdateMaterial does, since the texture is part of the material's key.
 */
#include "core/ui/ui_sheet_item.h"

#include <cstring>

#include "core/file/json/json_impl.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_manager.h"

namespace vrx::ui {

// All cells of an item share the bounds of its one mesh instance.
const BoundingBox* SheetItem::CellRenderer::GetBounds() {
  return owner_->meshInstance_ != nullptr ? &owner_->meshInstance_->worldBounds : nullptr;
}

void SheetItem::CellRenderer::WriteCell(ShaderConst::Instance* out, const vmath::Vector4& tint,
                                        const Vector2& texelOffset) const {
  const SheetItem& item = *owner_;
  std::memcpy(out->world, &finalMatrix, sizeof out->world);
  const vmath::Vector4 color(tint.x * item.worldColor.x, tint.y * item.worldColor.y, tint.z * item.worldColor.z,
                             tint.w * item.worldAlpha);
  std::memcpy(out->color, &color, sizeof out->color);
  const Vector2 factors = item.GetTexelFactors();
  // The rectangle goes from texels to texture fractions, corner first and then size. It travels in
  // the instance's addColor field.
  const float transform[4] = {(textureRect.x + texelOffset.x) * factors.x, (textureRect.y + texelOffset.y) * factors.y,
                              textureRect.z * factors.x, textureRect.w * factors.y};
  std::memcpy(out->addColor, transform, sizeof out->addColor);
  const vmath::Vector4 parameters = InstanceParameters(item, 0.0f);
  std::memcpy(out->shadingA, &parameters, sizeof out->shadingA);
  // Stored by UpdateDepth, which therefore has to run before the instance is written.
  out->boneOffset = static_cast<int32_t>(item.cameraSlotValue_);
  out->shadingB[0] = item.worldSpecular.x;
  out->shadingB[1] = item.worldSpecular.y;
  out->shadingB[2] = item.worldSpecular.z;
}

SheetItem::SheetItem() {
  // The mesh instance comes first so that UpdateMaterial finds parts to put the material on.
  if (Manager* manager = Manager::GetInstance()) meshInstance_ = manager->CreateMeshInstance(0);
  UpdateMaterial();
}

SheetItem::SheetItem(const SheetItem& other)
    : Item(other),
      width(other.width),
      height(other.height),
      pivot(other.pivot),
      shader(other.shader),
      blend(other.blend),
      texture(other.texture),
      declaredTextureWidth(other.declaredTextureWidth),
      declaredTextureHeight(other.declaredTextureHeight),
      texelScale(other.texelScale) {
  // A reference of its own, so that the copy never shows a texture its template's end freed.
  textureReferenced_ = AddTextureReference(texture);
  // The parts carry the item's own override material, so the mesh instance cannot be shared with
  // the template. No material is acquired here; UpdateMaterial has to run before the copy can be
  // drawn.
  if (Manager* manager = Manager::GetInstance()) meshInstance_ = manager->CreateMeshInstance(0);
}

SheetItem::~SheetItem() {
  // The material, whose key names the texture, is released before the texture reference.
  if (Manager* manager = Manager::GetInstance()) manager->ReleaseMaterial(material_);
  material_ = nullptr;
  ReleaseAndClear(meshInstance_);
  ReleaseHeldTexture();
}

void SheetItem::UpdateDepth(RenderContext& context) {
  Item::UpdateDepth(context);
  if (!IsDrawn(*this)) return;
  cameraSlotValue_ = CameraSlotValue(context, blend);
  MeshBatch* batch = LayerBatch(context, renderLayerIndex);
  // While one of these is missing the item simply adds no instances.
  if (batch == nullptr || meshInstance_ == nullptr || material_ == nullptr) return;
  const uint32_t count = GetCellCount();
  for (uint32_t i = 0; i < count; ++i) {
    MeshBatch::MeshInstanceHolder holder;
    // The batch receives the renderer itself, so a cell must outlive the batch's use of it.
    holder.renderer = GetCell(i);
    batch->AddInstance(holder);
  }
}

void SheetItem::UpdateMaterial() {
  NoteDrawChange();
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  // The new material is acquired and set on the parts before the old one is released, so no part
  // is left with a released material, and one that serves both keys keeps a holder throughout.
  MaterialInstance* acquired = manager->AcquireMaterial(MakeMaterialKey(*this, shader, blend, 0, 0, texture));
  if (meshInstance_ != nullptr) {
    for (MeshPartInstance* part : meshInstance_->GetPartInstances()) part->SetOverrideMaterialInstance(acquired);
  }
  manager->ReleaseMaterial(material_);
  material_ = acquired;
}

void SheetItem::LoadTexture(const char* name, int32_t declaredWidth, int32_t declaredHeight) {
  // A null or empty name keeps the current texture and only applies the declared size to it.
  if (name != nullptr && name[0] != '\0') {
    ReleaseHeldTexture();
    ResourceCache* cache = ResourceCache::GetInstance();
    texture = cache != nullptr ? cache->LoadTexture(name, 0) : nullptr;
    textureOwned = true;
    // A failed load leaves no reference to give back, so the flag follows the result.
    textureReferenced_ = texture != nullptr;
  }
  // Callers may pass textureName's own buffer, as Number::ReadProperties does; the pointer test
  // avoids assigning the string to itself.
  if (name != nullptr && name != textureName.CStr()) textureName = name;
  declaredTextureWidth = declaredWidth;
  declaredTextureHeight = declaredHeight;
  if (texture == nullptr) return;
  texelScale = ApplyDeclaredSize(*texture, &declaredTextureWidth, &declaredTextureHeight, texelScale);
}

Vector2 SheetItem::GetTexelFactors() const {
  if (texture == nullptr) return Vector2(0.0f, 0.0f);
  const float texelsU = static_cast<float>(texture->GetDesc().width) * texelScale.x;
  const float texelsV = static_cast<float>(texture->GetDesc().height) * texelScale.y;
  // Zero factors stand for "no usable size" and avoid a division by zero. Otherwise a texture 512
  // wide at scale 0.5 counts as 256 texels, so texel 64 lands at 0.25.
  if (texelsU == 0.0f || texelsV == 0.0f) return Vector2(0.0f, 0.0f);
  return Vector2(1.0f / texelsU, 1.0f / texelsV);
}

// Only reads the values; the caller decides whether to call LoadTexture. Missing width and height
// become 0, not the values set by the constructor.
void SheetItem::ReadSheetKeys(const JSON& node, const char* nameKey) {
  TextureKeys keys;
  keys.name = textureName.CStr();
  ReadTextureKeys(node, nameKey, &keys);
  textureName = keys.name.CStr();
  declaredTextureWidth = keys.declaredWidth;
  declaredTextureHeight = keys.declaredHeight;
  texelScale = keys.texelScale;
  height = JSON::GetFloat(node, "height", 0.0f);
  width = JSON::GetFloat(node, "width", 0.0f);
  pivot = JSON::GetInt(node, "pivot", 0);
  shader = JSON::GetInt(node, "shader", 0);
  blend = JSON::GetInt(node, "blend", 1);
}

void SheetItem::WriteSheetKeys(JSONImpl& writer, const char* nameKey) const {
  // The declared size is not passed on; the texture and the texel scale go to the writer instead.
  WriteTextureKeys(writer, nameKey, textureName.CStr(), texture, texelScale);
  writer.WriteFloat("width", width);
  writer.WriteFloat("height", height);
  writer.WriteInt("pivot", pivot);
  writer.WriteInt("shader", shader);
}

void SheetItem::CopySheet(const SheetItem& preset) {
  // Needed here because LoadTexture keeps the old texture when the preset has no name. The scale
  // is copied before the load, which feeds it to ApplyDeclaredSize.
  ReleaseHeldTexture();
  texelScale = preset.texelScale;
  LoadTexture(preset.textureName.CStr(), preset.declaredTextureWidth, preset.declaredTextureHeight);
}

void SheetItem::ReleaseHeldTexture() {
  // A texture held without a reference stays in place. Clearing the flag makes a second call do
  // nothing, as when CopySheet is followed by LoadTexture.
  if (!textureReferenced_) return;
  ReleaseTextureReference(texture);
  texture = nullptr;
  textureOwned = false;
  textureReferenced_ = false;
}

}  // namespace vrx::ui

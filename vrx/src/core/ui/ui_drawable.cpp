/*
 * Holds helpers for drawable UI items: texture keys and texel rectangles to and from JSON, texel
 * scales for textures of another size than declared, texture references counted by the resource
 * cache, and the values a draw is made with. They keep no state of their own; LayerBatch alone
 * writes to the render context, where it records the layers drawn into.
 */
#include "core/ui/ui_drawable.h"

#include "core/file/json/json_impl.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_json.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"

namespace vrx::ui {

void ReadTextureKeys(const JSON& node, const char* nameKey, TextureKeys* keys) {
  // An absent name leaves the caller's name as it was, while the size and scale are always
  // overwritten, with 0 and 1 as defaults.
  if (const char* text = ReadText(node, nameKey)) keys->name = text;
  keys->declaredWidth = JSON::GetInt(node, "tex_w", 0);
  keys->declaredHeight = JSON::GetInt(node, "tex_h", 0);
  keys->texelScale = Vector2(JSON::GetFloat(node, "tex_sw", 1.0f), JSON::GetFloat(node, "tex_sh", 1.0f));
}

void WriteTextureKeys(JSONImpl& writer, const char* nameKey, const char* name, const Texture* texture,
                      const Vector2& texelScale) {
  writer.WriteString(nameKey, name);
  // Without a texture no size is written; it reads back as 0, which ApplyDeclaredSize replaces
  // with the size of the texture shown.
  if (texture != nullptr) {
    writer.WriteInt("tex_w", static_cast<int32_t>(texture->GetDesc().width));
    writer.WriteInt("tex_h", static_cast<int32_t>(texture->GetDesc().height));
  }
  writer.WriteFloat("tex_sw", texelScale.x);
  writer.WriteFloat("tex_sh", texelScale.y);
}

vmath::Vector4 ReadTexelRect(const JSON& object) {
  return vmath::Vector4(JSON::GetFloat(object, "x", 0.0f), JSON::GetFloat(object, "y", 0.0f),
                        JSON::GetFloat(object, "z", 0.0f), JSON::GetFloat(object, "w", 0.0f));
}

void WriteTexelRect(JSONImpl& writer, const char* key, const vmath::Vector4& rect) {
  writer.BeginObject(key);
  writer.WriteFloat("x", rect.x);
  writer.WriteFloat("y", rect.y);
  writer.WriteFloat("z", rect.z);
  writer.WriteFloat("w", rect.w);
  writer.EndObject();
}

Vector2 RescaledTexelScale(const Texture& shown, int32_t declaredWidth, int32_t declaredHeight, const Vector2& scale) {
  const TextureDesc& desc = shown.GetDesc();
  if (desc.width == 0 || desc.height == 0) return scale;
  // Declared 1024 wide but shown with a 512 texture, a scale of 1 becomes 2. Textures without a
  // size returned above, which avoids a division by zero.
  return Vector2(static_cast<float>(declaredWidth) / static_cast<float>(desc.width) * scale.x,
                 static_cast<float>(declaredHeight) / static_cast<float>(desc.height) * scale.y);
}

Vector2 ApplyDeclaredSize(const Texture& shown, int32_t* declaredWidth, int32_t* declaredHeight, const Vector2& scale) {
  const TextureDesc& desc = shown.GetDesc();
  // A size of 0 counts as undeclared; the texture's own is stored through the pointer, so the
  // caller keeps it.
  if (*declaredWidth == 0) *declaredWidth = static_cast<int32_t>(desc.width);
  if (*declaredHeight == 0) *declaredHeight = static_cast<int32_t>(desc.height);
  if (static_cast<uint32_t>(*declaredWidth) == desc.width && static_cast<uint32_t>(*declaredHeight) == desc.height) {
    return scale;
  }
  return RescaledTexelScale(shown, *declaredWidth, *declaredHeight, scale);
}

bool AddTextureReference(Texture* texture) {
  if (texture == nullptr) return false;
  ResourceCache* cache = ResourceCache::GetInstance();
  // True only when the cache took the reference; without a cache there is none to release later.
  return cache != nullptr && cache->AddRef(texture);
}

void ReleaseTextureReference(Texture* texture) {
  if (texture == nullptr) return;
  if (ResourceCache* cache = ResourceCache::GetInstance()) cache->Release(texture);
}

MaterialKey MakeMaterialKey(const Item& item, int32_t shader, int32_t blend, int32_t addressU, int32_t addressV,
                            Texture* texture) {
  MaterialKey key;
  key.shader = shader;
  key.blend = blend;
  key.addressU = addressU;
  key.addressV = addressV;
  // Any nonzero inherited flag becomes 1, so items that differ only in that number get the same
  // key value.
  key.depthTest = item.GetInheritedMaterialFlag() != 0 ? 1 : 0;
  key.depthWrite = 0;
  key.texture = texture;
  return key;
}

vmath::Vector4 InstanceParameters(const Item& item, float mono) {
  // The fade width is passed as its reciprocal: 4 gives 0.25, while 0 or less gives 0 instead of a
  // division by zero.
  return vmath::Vector4(-1.0f, item.depthFadeStart, item.depthFadeWidth > 0.0f ? 1.0f / item.depthFadeWidth : 0.0f,
                        mono);
}

uint32_t CameraSlotValue(const RenderContext& context, int32_t blend) {
  // Without a layout the slot is 0; screen blending adds its offset on top.
  const int32_t slot = context.layout != nullptr ? context.layout->cameraSlot : 0;
  return static_cast<uint32_t>(slot) + (blend == kBlendScreen ? kCameraSlotScreenBlend : 0u);
}

MeshBatch* LayerBatch(RenderContext& context, int32_t index) {
  const Array<RenderLayer>* layers = context.renderLayers;
  if (layers == nullptr || index < 0 || static_cast<uint64_t>(index) >= layers->GetCount()) {
    return nullptr;
  }
  // The 64-bit masks have no bit for these layers and a shift that far is undefined, so their
  // batch is returned without being recorded or filtered.
  if (index >= 64) return (*layers)[static_cast<uint64_t>(index)].batch;
  // Recorded before the submit test, so a layer held back still shows as drawn into; index 3 sets
  // bit value 8.
  context.drawnLayers |= 1ull << index;
  if (((context.submitLayers >> index) & 1u) == 0) return nullptr;
  return (*layers)[static_cast<uint64_t>(index)].batch;
}

// Circle::UpdateDepth relies on this test to put off its mesh work.
bool IsDrawn(const Item& item) { return !item.IsHidden() && item.updated != 0 && item.worldAlpha > 0.0f; }

}  // namespace vrx::ui

#include "core/ui/ui_sprite.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/file/json_impl.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/resource_cache.h"

namespace vrx::ui {
namespace {

// The device's default texture, shown by a sprite without one of its own.
Texture* DefaultTexture() {
  const RenderDevice* device = RenderDevice::GetInstance();
  return device != nullptr ? device->GetWhiteTexture() : nullptr;
}

// The texel scale that shows a texture as if it had the declared size.
Vector2 RescaledTexelScale(const Texture& shown, int32_t declaredWidth, int32_t declaredHeight,
                           const Vector2& declaredScale) {
  const TextureDesc& desc = shown.GetDesc();
  if (desc.width == 0 || desc.height == 0) return declaredScale;
  return Vector2(static_cast<float>(declaredWidth) / static_cast<float>(desc.width) * declaredScale.x,
                 static_cast<float>(declaredHeight) / static_cast<float>(desc.height) * declaredScale.y);
}

}  // namespace

Sprite::Sprite() = default;

Sprite::Sprite(const Sprite& other)
    : Item(other),
      textureRect(other.textureRect),
      width(other.width),
      height(other.height),
      textureScroll(other.textureScroll),
      texture(other.texture),
      declaredTextureWidth(other.declaredTextureWidth),
      declaredTextureHeight(other.declaredTextureHeight),
      declaredTexelScale(other.declaredTexelScale),
      effectiveTexelScale(other.effectiveTexelScale) {}

Sprite::~Sprite() { ReleaseOwnedTexture(); }

void Sprite::OnUpdate(float dt, Layout*) { textureScroll.Update(dt); }

void Sprite::ReadProperties(const JSON& node) {
  Item::ReadProperties(node);
  const JSON textureKey = node.impl != nullptr ? node.impl->Find(node, "tex") : JSON{};
  if (textureKey.IsValid()) {
    const char* text = textureKey.impl->GetString(textureKey);
    textureName = text != nullptr ? text : "";
  }
  declaredTextureWidth = JSON::GetInt(node, "tex_w", 0);
  declaredTextureHeight = JSON::GetInt(node, "tex_h", 0);
  declaredTexelScale = Vector2(JSON::GetFloat(node, "tex_sw", 1.0f), JSON::GetFloat(node, "tex_sh", 1.0f));
  effectiveTexelScale = declaredTexelScale;
  width = JSON::GetFloat(node, "width", 0.0f);
  height = JSON::GetFloat(node, "height", 0.0f);
  const JSON rect = node.impl != nullptr ? node.impl->Find(node, "uv") : JSON{};
  if (rect.IsValid()) {
    textureRect = vmath::Vector4(JSON::GetFloat(rect, "x", 0.0f), JSON::GetFloat(rect, "y", 0.0f),
                                 JSON::GetFloat(rect, "z", 0.0f), JSON::GetFloat(rect, "w", 0.0f));
  }

  if (textureName.GetLength() == 0 || skipResources != 0) return;
  ReleaseOwnedTexture();
  ResourceCache* cache = ResourceCache::GetInstance();
  texture = cache != nullptr ? cache->LoadTexture(textureName.CStr(), 0) : nullptr;
  textureOwned = true;
  if (texture == nullptr) return;
  const TextureDesc& desc = texture->GetDesc();
  if (declaredTextureWidth == 0) declaredTextureWidth = static_cast<int32_t>(desc.width);
  if (declaredTextureHeight == 0) declaredTextureHeight = static_cast<int32_t>(desc.height);
  if (static_cast<uint32_t>(declaredTextureWidth) != desc.width ||
      static_cast<uint32_t>(declaredTextureHeight) != desc.height) {
    effectiveTexelScale =
        RescaledTexelScale(*texture, declaredTextureWidth, declaredTextureHeight, declaredTexelScale);
  }
}

void Sprite::SetTexture(Texture* newTexture, bool rescale) {
  if (newTexture == nullptr) {
    VRX_LOG(2, "UI: SetTexture(nullptr)ではなく、ClearTextureを使ってください");
    ClearTexture();
    return;
  }
  ReleaseOwnedTexture();
  texture = newTexture;
  textureOwned = false;
  if (rescale && declaredTextureWidth != 0 && declaredTextureHeight != 0) {
    effectiveTexelScale =
        RescaledTexelScale(*texture, declaredTextureWidth, declaredTextureHeight, declaredTexelScale);
  }
  UpdateMaterial();
}

void Sprite::ClearTexture() {
  ReleaseOwnedTexture();
  texture = DefaultTexture();
  textureOwned = false;
  UpdateMaterial();
}

void Sprite::ReleaseOwnedTexture() {
  if (textureOwned && texture != nullptr) {
    if (ResourceCache* cache = ResourceCache::GetInstance()) cache->Release(texture);
  }
  texture = nullptr;
  textureOwned = false;
}

Item* CreateSprite(const Item* source) {
  if (source == nullptr) return new (std::nothrow) Sprite();
  return new (std::nothrow) Sprite(static_cast<const Sprite&>(*source));
}

}  // namespace vrx::ui

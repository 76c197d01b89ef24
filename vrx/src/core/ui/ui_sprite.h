// The textured-rectangle item of a UI layout: one rectangle of one texture shown as a quad of a
// width and height in layout units. Its texture scroll shifts the shown window by whole multiples
// of the window's size, which is how sprite sheets are stepped cell by cell.
#pragma once

#include <cstdint>

#include "core/ui/ui_item.h"
#include "core/vrx_math.h"

namespace vrx {
class Texture;
}

namespace vrx::ui {

inline constexpr uint32_t kSpriteTypeHash = 0xCD4E7557;  // the name hash of "Sprite"

class Sprite : public Item {
 public:
  Sprite();
  // Copies the item and the sprite's values; the copy shows the same texture without owning it
  // and has no texture name.
  Sprite(const Sprite& other);
  // Gives an owned texture back to the resource cache.
  ~Sprite() override;

  void OnUpdate(float dt, Layout* layout) override;
  uint32_t GetTypeHash() const override { return kSpriteTypeHash; }
  const char* GetTypeName() const override { return "Sprite"; }
  // The item's keys, then the sprite's; a texture name loads its texture unless resources are
  // skipped.
  void ReadProperties(const JSON& node) override;

  // Shows `newTexture`, which stays the caller's. With `rescale` and both declared sizes set,
  // the effective texel scale becomes declared size / texture size x declared texel scale. A null
  // texture warns and does what ClearTexture does.
  void SetTexture(Texture* newTexture, bool rescale);
  // Gives an owned texture back and shows the render device's default texture.
  void ClearTexture();

  // Texels of the texture: x, y the corner, z the width, w the height.
  vmath::Vector4 textureRect{0.0f, 0.0f, 96.0f, 96.0f};
  float width = 96.0f;
  float height = 96.0f;
  // In multiples of the scaled rectangle's size.
  Tween<Vector2> textureScroll;
  Texture* texture = nullptr;
  // Declared texture size (0: the texture's own) and texel scale.
  int32_t declaredTextureWidth = 0;
  int32_t declaredTextureHeight = 0;
  Vector2 declaredTexelScale{1.0f, 1.0f};
  Vector2 effectiveTexelScale{1.0f, 1.0f};
  StaticString<64> textureName;
  // The texture came from the resource cache through the texture name and is released with
  // the sprite.
  bool textureOwned = false;

 private:
  void ReleaseOwnedTexture();
};

Item* CreateSprite(const Item* source);

}  // namespace vrx::ui

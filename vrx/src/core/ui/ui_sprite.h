// The textured-rectangle item of a UI layout: one rectangle of one texture shown as a quad of a
// width and height in layout units, placed on its origin by a pivot code and tinted by the item's
// world colour, alpha and specular. Its texture scroll shifts the shown window by whole multiples
// of the window's size, which is how sprite sheets are stepped cell by cell. The circle and vertex
// sprite build on it.
#pragma once

#include <cstdint>

#include "core/ui/ui_drawable.h"
#include "core/ui/ui_item.h"
#include "core/math/vrx_math.h"

namespace vrx {
class MaterialInstance;
class MeshInstance;
class Texture;
}  // namespace vrx

namespace vrx::ui {

inline constexpr uint32_t kSpriteTypeHash = 0xCD4E7557;  // the name hash of "Sprite"

// Sprite flags (layout key "sprite_flag").
inline constexpr uint32_t kSpriteFlagSizeFromRect = 0x1;  // size = rectangle x texture scale
inline constexpr uint32_t kSpriteFlagMirrorU = 0x2;
inline constexpr uint32_t kSpriteFlagMirrorV = 0x4;
inline constexpr uint32_t kSpriteFlagClampU = 0x8;
inline constexpr uint32_t kSpriteFlagClampV = 0x10;

// The animation tracks a sprite adds to the item's.
inline constexpr uint32_t kTargetTextureRect = 6;
inline constexpr uint32_t kTargetMono = 12;
inline constexpr uint32_t kTargetTextureScale = 13;

// The offset that puts point `pivot` (0 to 8, see the pivot codes) of a w x h rectangle centred
// on the origin onto the origin; any other code keeps it centred.
vmath::Vector3 PivotOffset(int32_t pivot, float w, float h);

class Sprite : public Item {
 public:
  // Sprite flags 1, a mesh instance of the UI manager's plane mesh 0 drawn with the draw matrix,
  // and the material of the default key.
  Sprite();
  // Copies the item and the sprite's values, with a mesh instance of its own and no material
  // (CloneItem rebuilds it). The copy shows the same texture with a cache reference of its own,
  // reports it as not owned and has no texture name.
  Sprite(const Sprite& other);
  // Releases the material, the mesh instance (deferred) and the texture reference it holds.
  ~Sprite() override;

  // Steps the tweens, rebuilds the draw matrix and the instance values.
  void OnUpdate(float dt, Layout* layout) override;
  // The item's depth, then the quad into its render layer's batch while its world alpha is above 0.
  void UpdateDepth(RenderContext& context) override;
  uint32_t GetTypeHash() const override { return kSpriteTypeHash; }
  const char* GetTypeName() const override { return "Sprite"; }
  // Kinds made from the sprite step by values of their own, so only the plain sprite takes part.
  StepState GetStepState() const override;
  // The item's tweens, the texture scale, scroll and mono finished, and the texture of the size
  // the last step read.
  bool IsSteady() const override;
  // Acquires the material of the current key and releases the one held before.
  void UpdateMaterial() override;
  // Tracks 6 (texture rectangle), 12 (mono) and 13 (texture scale), else the item's.
  void SetAnimationValue(uint32_t target, const float value[4]) override;
  // The drawn size centred on the origin, placed by world x pivot.
  void GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const override;
  // The item's keys, then the sprite's; a texture name loads its texture unless resources are
  // skipped.
  void ReadProperties(const JSON& node) override;
  void WriteProperties(JSONImpl& writer) const override;

  // Shows `newTexture`, which stays the caller's. With `rescale` and both declared sizes set,
  // the effective texel scale becomes declared size / texture size x declared texel scale. A null
  // texture warns and does what ClearTexture does.
  void SetTexture(Texture* newTexture, bool rescale);
  // Gives a held texture back and shows the render device's default texture.
  void ClearTexture();
  // Shows icon `index` of icon slot 0 (the UI manager's GetIconCell); the rectangle is
  // (0, 0, 0, 0) when the slot has no texture.
  void SetIcon(uint32_t index, float iconWidth, float iconHeight);
  // The translation of the pivot offset for the drawn size.
  vmath::Matrix4 GetPivotMatrix() const;
  // Width and height as drawn (times the texture scale with kSpriteFlagSizeFromRect).
  Vector2 GetDrawnSize() const;

  // Draws `instance` from now on (the sprite owns it): it takes the draw matrix as its world
  // matrix, the held material and the instance values; the one drawn before goes to the render
  // device's deferred release, as a frame in flight may still draw it.
  void SetMeshInstance(MeshInstance* instance);

  MeshInstance* GetMeshInstance() const { return meshInstance_; }
  MaterialInstance* GetMaterial() const { return material_; }

  // The unit quad's final transform, the layout's view-projection included.
  vmath::Matrix4 drawMatrix = vmath::Matrix4::Identity();
  // Texels of the texture: x, y the corner, z the width, w the height.
  vmath::Vector4 textureRect{0.0f, 0.0f, 96.0f, 96.0f};
  float width = 96.0f;
  float height = 96.0f;
  // Multiplies the rectangle's width and height.
  Tween<Vector2> textureScale;
  // In multiples of the scaled rectangle's size.
  Tween<Vector2> textureScroll;
  // The monochrome factor handed to the shader.
  Tween<float> mono;
  int32_t pivot = 0;
  int32_t shader = 0;
  uint32_t spriteFlags = kSpriteFlagSizeFromRect;
  int32_t blend = 1;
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

 protected:
  // Writes colour, texture transform, parameters and specular into the mesh instance.
  void UpdateInstanceValues();

 private:
  void ReleaseHeldTexture();

  MeshInstance* meshInstance_ = nullptr;  // owned
  MaterialInstance* material_ = nullptr;  // one reference of the UI manager's cache
  // A resource-cache reference to the texture is held (loaded by name, or taken by a copy).
  bool textureReferenced_ = false;
  // The texture's size when the instance values were last written.
  uint32_t steppedTextureWidth_ = 0;
  uint32_t steppedTextureHeight_ = 0;
};

Item* CreateSprite(const Item* source);

}  // namespace vrx::ui

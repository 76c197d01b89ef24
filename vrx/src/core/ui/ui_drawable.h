// What the UI's drawing kinds (sprites, windows, numbers, circles, vertex sprites) share: the
// texture keys of their layout nodes and the texel scale a declared texture size implies, the
// material key they ask the cache for, and the per-draw values they hand to their render layer's
// mesh batch.
#pragma once

#include <cstdint>

#include "core/math/vrx_math.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
struct JSON;
class JSONImpl;
class MeshBatch;
class Texture;
}  // namespace vrx

namespace vrx::ui {

class Item;
struct MaterialKey;
struct RenderContext;

// Blend code 5 (screen) also marks the camera slot value with this bit.
inline constexpr int32_t kBlendScreen = 5;
inline constexpr uint32_t kCameraSlotScreenBlend = 0x100;

// The texture keys of a drawing kind's layout node: the name under its own key, "tex_w" and
// "tex_h" (0 when missing), "tex_sw" and "tex_sh" (1 when missing).
struct TextureKeys {
  StaticString<64> name;
  int32_t declaredWidth = 0;
  int32_t declaredHeight = 0;
  Vector2 texelScale{1.0f, 1.0f};
};

// Reads the keys; a missing name leaves `keys->name` as it was.
void ReadTextureKeys(const JSON& node, const char* nameKey, TextureKeys* keys);
// Writes the name, "tex_w" and "tex_h" as the texture's own size (only with a texture), then
// "tex_sw" and "tex_sh".
void WriteTextureKeys(JSONImpl& writer, const char* nameKey, const char* name, const Texture* texture,
                      const Vector2& texelScale);

// A texel rectangle {"x", "y", "z", "w"} (z the width, w the height; a missing member gives 0):
// read from an object node, and written as an object named `key` (null inside an array).
vmath::Vector4 ReadTexelRect(const JSON& object);
void WriteTexelRect(JSONImpl& writer, const char* key, const vmath::Vector4& rect);

// The texel scale that shows `shown` as if it had the declared size; `scale` unchanged for a
// texture without size.
Vector2 RescaledTexelScale(const Texture& shown, int32_t declaredWidth, int32_t declaredHeight, const Vector2& scale);
// A texture's declared size: a width or height of 0 takes the texture's own. Returns `scale`
// rescaled by declared / actual when the declared size then differs from the texture's, else
// `scale` itself.
Vector2 ApplyDeclaredSize(const Texture& shown, int32_t* declaredWidth, int32_t* declaredHeight, const Vector2& scale);
// One more resource-cache reference to a texture the cache holds; false for null or a texture it
// does not know (one set by code).
bool AddTextureReference(Texture* texture);
// Gives a resource-cache reference back; nothing for null.
void ReleaseTextureReference(Texture* texture);

// The material key of a drawable: its shader, blend and sampler address codes, the item's
// inherited depth-test flag, no depth writes, and the texture.
MaterialKey MakeMaterialKey(const Item& item, int32_t shader, int32_t blend, int32_t addressU, int32_t addressV,
                            Texture* texture);

// The four shading parameters of a draw: -1, the depth-fade start, 1 / depth-fade width (0 for a
// width of 0 or less) and the mono factor.
vmath::Vector4 InstanceParameters(const Item& item, float mono);
// The camera slot of the context's layout, with the screen-blend bit for blend code 5.
uint32_t CameraSlotValue(const RenderContext& context, int32_t blend);
// The batch of the render layer at `index`; null when there is no such layer or the context
// keeps what that layer holds. Notes the layer among those the walk draws on.
MeshBatch* LayerBatch(RenderContext& context, int32_t index);
// Whether a drawable that has been placed is shown: not hidden, updated, world alpha above 0.
bool IsDrawn(const Item& item);

}  // namespace vrx::ui

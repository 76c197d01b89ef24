/*
 * Both functions read a material instance's flag words, change just the bits they own and write
 * them back, so other bits survive and repeating a call with the same arguments changes nothing
 * more.
 */
#include "chara/model/chara_material_flags.h"

#include "core/graphics/mesh/material.h"

namespace tenvo::chara {
namespace {

constexpr uint32_t kPassNormal = 0x1;
constexpr uint32_t kPassNormalSelected = 0x2;
constexpr uint32_t kPassAlternate = 0x100;
constexpr uint32_t kPassAlternateSelected = 0x200;
constexpr uint32_t kPassesWatched = 0x303;

}  // namespace

void ApplyFadeTranslucency(vrx::MaterialInstance& material, bool fading) {
  const uint8_t fade = material.GetFadeFlags();
  // Without this bit the opaque flag keeps its value, even while the owner is fading.
  if ((fade & vrx::MaterialInstance::kFadeFollowsAlpha) == 0) return;
  const bool translucent = fading || (fade & vrx::MaterialInstance::kFadeAlwaysTranslucent) != 0;
  const uint32_t render = material.GetFlags2();
  material.SetFlags2(translucent ? render & ~kRenderOpaque : render | kRenderOpaque);
}

void ApplyTweenAPasses(vrx::MaterialInstance& material, float tweenA) {
  uint32_t render = material.GetFlags2();
  uint32_t passes = material.GetSubPassMask();
  if ((render & kRenderPassesFixed) != 0 || (passes & kPassesWatched) == 0) return;
  // The pass selector: a blended material takes the second pass of each pair.
  const bool second = material.GetRenderState().blendMode != 0;
  if (tweenA <= 0.0f) {
    render &= ~kRenderAlternate;
    // Only the opposite pair is cleared; normal bits already set stay. With tweenA 0, mask 0x100
    // on an unblended material becomes 0x1, and 0x101 on a blended one becomes 0x3.
    passes = (passes & ~(kPassAlternate | kPassAlternateSelected)) | (second ? kPassNormalSelected : kPassNormal);
  } else {
    passes = (passes & ~(kPassNormal | kPassNormalSelected)) | (second ? kPassAlternateSelected : kPassAlternate);
    render |= kRenderAlternate;
  }
  material.SetFlags2(render);
  material.SetSubPassMask(passes);
}

}  // namespace tenvo::chara

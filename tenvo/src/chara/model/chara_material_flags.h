// The render states a chara sets on the material instances it draws (its own and its attach
// objects'): translucency while it fades, and the alternate passes 0x100/0x200 while material
// tween A is above 0.
#pragma once

#include <cstdint>

namespace vrx {
class MaterialInstance;
}

namespace tenvo::chara {

// Render flags (the material instance's second flag word) and pass bits the chara writes.
inline constexpr uint32_t kRenderOpaque = 0x20;
inline constexpr uint32_t kRenderAlternate = 0x8;
inline constexpr uint32_t kRenderPassesFixed = 0x100000;

// For an instance whose translucency follows its owner's fade: drawn translucent (opaque flag
// clear) when `fading` or when the instance is always translucent, else opaque.
void ApplyFadeTranslucency(vrx::MaterialInstance& material, bool fading);
// The normal passes 0x1/0x2 at or below 0, the alternate passes 0x100/0x200 above 0 (with render
// flag 0x8); a blended material takes the second pass of each pair. Instances with fixed passes,
// or in none of those passes, are left alone.
void ApplyTweenAPasses(vrx::MaterialInstance& material, float tweenA);

}  // namespace tenvo::chara

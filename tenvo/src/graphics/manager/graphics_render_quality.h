// The render quality the player's eleven graphics options choose: what every part of the game
// that scales its work reads (distances, the rendering scale, the shadow, fog, occlusion and
// reflection qualities, anisotropy, the anti-aliasing switches, depth of field), and the one place
// that turns the option bytes of the system settings into it.
#pragma once

#include <cstdint>

namespace tenvo::savedata {
struct SystemSaveData;
}

namespace tenvo::graphics {

// The graphics options in the order the system settings block holds them (from byte 55) and the
// settings file's "Graphics2" section writes them.
enum GraphicsOption : uint32_t {
  kOptionDrawDistance,
  kOptionLodDistance,
  kOptionLightDistance,
  kOptionRenderingScale,
  kOptionShadowMap,
  kOptionVolumetricLight,
  kOptionSsao,
  kOptionSsr,
  kOptionAnisotropicFiltering,
  kOptionAntiAliasing,
  kOptionDepthOfField,
  kGraphicsOptionCount,
};

// The highest value of each option's table (the lowest is 0), in option order.
inline constexpr int32_t kGraphicsOptionMax[kGraphicsOptionCount] = {2, 3, 2, 20, 3, 2, 3, 3, 3, 3, 1};

// Whether `value` is one of the option's choices.
inline bool IsGraphicsOptionValue(uint32_t option, int32_t value) {
  return option < kGraphicsOptionCount && value >= 0 && value <= kGraphicsOptionMax[option];
}

struct RenderQuality {
  float distanceScale = 1.0f;   // draw and cull distances
  float lodScale = 1.0f;        // level-of-detail distances are divided by it
  float renderingScale = 1.0f;  // the render size over the window size
  int32_t shadowQuality = 1;
  int32_t volumetricQuality = 1;
  int32_t anisotropy = 0;  // the sampler level: 0, 2, 8 or 16
  int32_t ssaoQuality = 0;
  int32_t ssrQuality = 0;
  bool fxaa = false;
  bool smaa = false;
  bool taa = false;
  bool depthOfField = false;

  bool operator==(const RenderQuality&) const = default;
};

// Fills `quality` from the graphics bytes of the system data, sets the light-distance scale and
// hands the anisotropy level to the render device (for the samplers it makes from now on). The
// bytes come from the settings file: one past the last row of its table (anisotropy 3, shadow and
// volumetric quality 2, SSAO and SSR quality 3) takes that row and is logged; a distance or scale
// step outside its option's range leaves its value as it was, and so does an anti-aliasing mode
// above 3 for the three switches.
void ApplyGraphicsOption(RenderQuality& quality, const savedata::SystemSaveData& data);

// The light culling's distance scale, from the "light_distance" option (1.0 until applied).
float GetLightDistanceScale();

}  // namespace tenvo::graphics

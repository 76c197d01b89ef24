// What a change of the graphics options re-creates: comparing the render quality in force before
// the option menu changed it with the new one, each difference re-creates exactly the parts of
// the renderer that depend on it, under the render device's lock once the GPU has drained.
#pragma once

#include <cstdint>

namespace tenvo::graphics {

class SceneRenderer;
struct RenderQuality;

// What the rules call beyond the scene renderer: the application's render size for a rendering
// scale, and the field's objects taking their distance settings again. Either may be null.
struct RenderQualityChangeLinks {
  void* context = nullptr;
  void (*applyRenderingScale)(void* context, float scale) = nullptr;
  void (*reapplyDistances)(void* context) = nullptr;
};

// The parts a change re-created (bits of the result).
enum RenderQualityChange : uint32_t {
  kChangedRenderingScale = 0x01,
  kChangedShadowMaps = 0x02,
  kChangedVolumeFog = 0x04,
  kChangedSSAO = 0x08,
  kChangedSSR = 0x10,
  kChangedDistances = 0x20,
  kChangedSamplers = 0x40,
};

// Runs the rules in order: the rendering scale resizes the render targets; a shadow map size or
// split count that differs rebuilds the shadow maps; the volumetric, SSAO and SSR qualities
// re-create their passes; the distance and LOD scales and the shadow rows re-apply the field's
// distance settings; the anisotropy re-creates the device's samplers. Floats count as changed
// beyond 1.1920929e-7. Returns the parts re-created; nothing is locked or flushed without a change.
// Runs on the thread that renders (it takes the render lock, then the device's): the update thread
// holds the application's mutex, which the render preparation takes inside the render lock.
uint32_t ApplyRenderQualityChange(const RenderQuality& previous, const RenderQuality& current, SceneRenderer& renderer,
                                  const RenderQualityChangeLinks& links);

}  // namespace tenvo::graphics

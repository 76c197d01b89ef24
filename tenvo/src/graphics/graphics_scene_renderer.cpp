#include "graphics/graphics_scene_renderer.h"

namespace tenvo::graphics {

void SceneRenderer::ResetSceneColor() {
  sceneColor.start = sceneColor.target = sceneColor.current = vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  sceneColor.duration = 0.0f;
  sceneColor.elapsed = 0.0f;
  selfVariation = false;
}

float SceneRenderer::ShadowSlotValue(uint32_t slot, bool* disabled) const {
  ShadowSlotProgress progress;
  if (slot >= kShadowSlotCount || shadowSlotReader_ == nullptr ||
      !shadowSlotReader_(shadowSlotContext_, slot, &progress)) {
    progress.disabled = true;
  }
  if (disabled != nullptr) *disabled = progress.disabled;
  if (progress.disabled) return 0.0f;
  if (progress.mode == ShadowSlotProgress::kModeBaked) return progress.bakedProgress;
  if (progress.mode == ShadowSlotProgress::kModeCached) return progress.cachedProgress;
  return 0.0f;
}

}  // namespace tenvo::graphics

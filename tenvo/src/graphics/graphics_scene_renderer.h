// The game's scene renderer: the part the map scripts steer. The scene colour handed to the
// shaders every frame (a tween), the flag that lets the renderer vary it on its own, the
// scene-draw flag, and the progress of the shadow-map renderer's three local-shadow slots that
// scripts wait on. The passes and their order come with the renderer itself.
#pragma once

#include <cstdint>

#include "core/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::graphics {

// One local-shadow slot as the shadow-map renderer reports it.
struct ShadowSlotProgress {
  static constexpr int32_t kModeBaked = 2;
  static constexpr int32_t kModeCached = 3;

  bool disabled = true;
  int32_t mode = 0;
  float bakedProgress = 0.0f;
  float cachedProgress = 0.0f;
};

class SceneRenderer {
 public:
  static constexpr uint32_t kShadowSlotCount = 3;
  // Fills `out` for slot 0-2; false when the slot cannot be read.
  using ShadowSlotReader = bool (*)(void* context, uint32_t slot, ShadowSlotProgress* out);

  // (1, 1, 1, 1) with the tween stopped, and the self-variation off.
  void ResetSceneColor();
  // The slot's progress: its baked progress in mode 2, its cached progress in mode 3, 0 otherwise
  // and 0 for a disabled slot. *disabled tells whether the slot is disabled (a slot the renderer
  // does not report counts as disabled).
  float ShadowSlotValue(uint32_t slot, bool* disabled) const;
  // The shadow-map renderer links its slots here; without it every slot reads as disabled.
  void SetShadowSlotReader(ShadowSlotReader reader, void* context) {
    shadowSlotReader_ = reader;
    shadowSlotContext_ = context;
  }

  vrx::Tween<vmath::Vector4> sceneColor{vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f), vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f), vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f)};
  bool selfVariation = false;
  // Off: static geometry, map objects, particle fog and god rays are not submitted.
  bool sceneDrawEnabled = true;

 private:
  ShadowSlotReader shadowSlotReader_ = nullptr;
  void* shadowSlotContext_ = nullptr;
};

}  // namespace tenvo::graphics

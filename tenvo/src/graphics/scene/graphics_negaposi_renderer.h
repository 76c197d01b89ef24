// The nega-posi pass: inverts the scene's colours by an intensity that script commands fade. It
// draws the scene renderer's full-screen quad (shared, not owned) with "post_negaposi", whose
// constants carry the intensity as their first float.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"

namespace vrx {
class ConstantBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class NegaPosiRenderer {
 public:
  static constexpr uint32_t kConstantBytes = 16;
  static constexpr uint32_t kConstantSlot = 2;

  NegaPosiRenderer() = default;
  ~NegaPosiRenderer();
  NegaPosiRenderer(const NegaPosiRenderer&) = delete;
  NegaPosiRenderer& operator=(const NegaPosiRenderer&) = delete;

  // Keeps the quad and makes the constants; false when they could not be made.
  bool Initialize(vrx::VertexBuffer* quad);
  void Finalize();

  // Fades the intensity to `target` over `time` seconds (at once for 0 or less); an easing of -1
  // keeps the last one.
  void StartFade(float target, float time, int32_t easing) { intensity.Start(target, time, easing); }
  // Advances the fade and, while the intensity is above 0, writes it into the constants.
  void Update(vrx::Renderer* renderer, float dt);
  bool IsActive() const { return intensity.current > 0.0f; }
  // Draws the inverted source into the target over its size times the scale.
  void Render(vrx::Renderer* renderer, vrx::Texture* source, vrx::RenderTarget* target, float scaleX, float scaleY);

  vrx::Tween<float> intensity;

 private:
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
};

}  // namespace tenvo::graphics

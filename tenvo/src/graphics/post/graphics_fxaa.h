// Fast approximate anti-aliasing: an opaque form (a prepare pass into a pooled target, then the
// filter) and a transparent form (the filter alone), drawn on its own full-screen quad.
#pragma once

#include <cstdint>

namespace vrx {
class ConstantBuffer;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class FXAARenderer {
 public:
  static constexpr uint32_t kConstantBytes = 16;

  FXAARenderer() = default;
  ~FXAARenderer();
  FXAARenderer(const FXAARenderer&) = delete;
  FXAARenderer& operator=(const FXAARenderer&) = delete;

  // Makes its quad and constants; false when either could not be made.
  bool Initialize();
  void Release();
  // Filters the source (`width` x `height`) into the target over width x height.
  void Render(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::Texture* source, uint32_t width,
              uint32_t height, float scaleX, float scaleY, bool transparent);
  bool IsReady() const { return quad_ != nullptr && constants_ != nullptr; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }

 private:
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
};

}  // namespace tenvo::graphics

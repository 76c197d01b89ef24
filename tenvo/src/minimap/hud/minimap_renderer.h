// The minimap's renderer: draws the minimap scene into a colour target of its own, which the
// HUD's disc (or the map menu's full screen) shows. Here it holds the target; drawing the scene
// into it waits on the minimap's render flow (the fade constants, FXAA and UI layer 80).
#pragma once

#include <cstdint>

namespace vrx {
class RenderTarget;
class Texture;
}  // namespace vrx

namespace tenvo::minimap {

class Renderer {
 public:
  Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer() { Finalize(); }

  // A colour target of width x height (R8G8B8A8); false, logged once, when the device makes none.
  bool Initialize(uint32_t width, uint32_t height);
  // Gives the target to the render device's deferred release; may run twice.
  void Finalize();
  // The target's texture; null before Initialize or after a failed one.
  vrx::Texture* GetTexture() const;
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }

 private:
  vrx::RenderTarget* colorTarget_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool failureLogged_ = false;
};

}  // namespace tenvo::minimap

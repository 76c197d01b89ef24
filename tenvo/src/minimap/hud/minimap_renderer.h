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
  // A target of the new size in place of the current one, which is released only once the new
  // one exists: on failure (logged once) the old target and its size stay.
  bool Resize(uint32_t width, uint32_t height);
  // Gives the target to the render device's deferred release; may run twice.
  void Finalize();
  // The target's texture; null before Initialize or after a failed one.
  vrx::Texture* GetTexture() const;
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }

 private:
  // A colour target of the size; null, logged once, when the device makes none.
  vrx::RenderTarget* CreateTarget(uint32_t width, uint32_t height);

  vrx::RenderTarget* colorTarget_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool failureLogged_ = false;
};

}  // namespace tenvo::minimap

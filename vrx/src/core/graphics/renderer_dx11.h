// The Direct3D 11 renderer: records over one device context. What the textures and render
// targets need of it is here: the context they map, copy and clear on.
#pragma once

#include "core/graphics/renderer.h"

namespace plat::d3d11 {
class DeviceContext;
}

namespace vrx {

class RendererDX11 : public Renderer {
 public:
  RendererDX11() = default;
  // Lets go of the context.
  ~RendererDX11() override;

  // Gives the renderer its context; it keeps a reference of its own.
  void SetContext(plat::d3d11::DeviceContext* context);
  plat::d3d11::DeviceContext* GetContext() const { return context_; }

 protected:
  RenderDevice* device_ = nullptr;
  plat::d3d11::DeviceContext* context_ = nullptr;
};

// The context of a Direct3D 11 renderer; null for a null renderer.
plat::d3d11::DeviceContext* GetRendererContext(Renderer* renderer);

}  // namespace vrx

#include "core/graphics/renderer_dx11.h"

#include "platform/d3d11/d3d11_context.h"

namespace vrx {

RendererDX11::~RendererDX11() { plat::d3d11::SafeRelease(context_); }

void RendererDX11::SetContext(plat::d3d11::DeviceContext* context) {
  if (context != nullptr) context->AddRef();
  plat::d3d11::SafeRelease(context_);
  context_ = context;
}

plat::d3d11::DeviceContext* GetRendererContext(Renderer* renderer) {
  // Every renderer the Direct3D 11 device makes is a RendererDX11.
  return renderer != nullptr ? static_cast<RendererDX11*>(renderer)->GetContext() : nullptr;
}

}  // namespace vrx

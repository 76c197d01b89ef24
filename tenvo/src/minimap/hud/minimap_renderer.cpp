#include "minimap/hud/minimap_renderer.h"

#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"

namespace tenvo::minimap {

vrx::RenderTarget* Renderer::CreateTarget(uint32_t width, uint32_t height) {
  vrx::RenderTarget* target = nullptr;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device != nullptr && width != 0 && height != 0) {
    vrx::RenderTargetDesc desc;
    desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
    desc.width = width;
    desc.height = height;
    target = device->CreateRenderTarget(desc);
  }
  if (target == nullptr) {
    if (!failureLogged_) VRX_LOG(3, "minimap: the render target (%ux%u) could not be created", width, height);
    failureLogged_ = true;
  }
  return target;
}

bool Renderer::Initialize(uint32_t width, uint32_t height) {
  Finalize();
  colorTarget_ = CreateTarget(width, height);
  if (colorTarget_ == nullptr) return false;
  width_ = width;
  height_ = height;
  return true;
}

bool Renderer::Resize(uint32_t width, uint32_t height) {
  vrx::RenderTarget* target = CreateTarget(width, height);
  if (target == nullptr) return false;
  Finalize();
  colorTarget_ = target;
  width_ = width;
  height_ = height;
  return true;
}

void Renderer::Finalize() {
  if (colorTarget_ != nullptr) vrx::ReleaseGraphicsResource(colorTarget_);
  colorTarget_ = nullptr;
  width_ = height_ = 0;
}

vrx::Texture* Renderer::GetTexture() const { return colorTarget_ != nullptr ? colorTarget_->GetTexture() : nullptr; }

}  // namespace tenvo::minimap

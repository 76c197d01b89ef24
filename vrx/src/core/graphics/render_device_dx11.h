// The render device the program runs with, over Direct3D 11 (the platform's stand-in of it):
// the device and its immediate context, and the creation of textures and render targets.
#pragma once

#include <cstdint>

#include "core/graphics/render_device.h"

namespace plat::d3d11 {
class Device;
class DeviceContext;
}  // namespace plat::d3d11

namespace vrx {

class RenderDeviceDX11 : public RenderDevice {
 public:
  RenderDeviceDX11() = default;

  Texture* CreateTexture(const TextureDesc& desc) override;
  Texture* CreateTexture2D(const void* pixels, uint32_t width, uint32_t height, RenderDataFormat format,
                           const char* name) override;
  Texture* CreateCubeTexture(const CubeImage& image, uint32_t width, uint32_t height,
                             RenderDataFormat format) override;
  using RenderDevice::CreateTextureFromDDS;
  Texture* CreateTextureFromDDS(IOStream& stream) override;
  RenderTarget* CreateRenderTarget(const RenderTargetDesc& desc) override;

  plat::d3d11::Device* GetDevice() const { return device_; }
  plat::d3d11::DeviceContext* GetImmediateContext() const { return immediateContext_; }

 protected:
  // The DDS file in a framework block, which a masked 32-bit file is converted in; the block
  // stays the caller's.
  Texture* CreateTextureFromDDSBlock(uint8_t* block, uint64_t size);

  plat::d3d11::Device* device_ = nullptr;
  plat::d3d11::DeviceContext* immediateContext_ = nullptr;
};

}  // namespace vrx

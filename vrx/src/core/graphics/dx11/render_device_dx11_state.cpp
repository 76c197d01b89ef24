// State objects and fences of the Direct3D 11 device.
#include "core/debug/debug_print.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "platform/d3d11/d3d11_device.h"

namespace vrx {
namespace d3d = plat::d3d11;

// The state methods hand the work to `states_` and return its 32-bit number, not a pointer.
uint32_t RenderDeviceDX11::CreateBlendState(const BlendDesc& desc) { return states_.CreateBlendState(device_, desc); }

uint32_t RenderDeviceDX11::CreateRasterizerState(const RasterizerDesc& desc) {
  return states_.CreateRasterizerState(device_, desc);
}

uint32_t RenderDeviceDX11::CreateDepthStencilState(const DepthStencilDesc& desc) {
  return states_.CreateDepthStencilState(device_, desc);
}

// The device's anisotropy limit is read at each call, so a later change does not reach samplers
// already made until RecreateSamplerStates runs.
uint32_t RenderDeviceDX11::CreateSamplerState(const SamplerDesc& desc) {
  return states_.CreateSamplerState(device_, desc, GetMaxAnisotropy());
}

void RenderDeviceDX11::RecreateSamplerStates() { states_.RecreateSamplerStates(device_, GetMaxAnisotropy()); }

void RenderDeviceDX11::CreateDispatchLabel(DispatchLabel* label) {
  // A label that already has a fence keeps it, so a repeated call does nothing.
  if (label == nullptr || label->fence != nullptr) return;
  d3d::Device5* device5 = nullptr;
  // Fences need the newer device interface, which older runtimes lack; the fence starts at value
  // 0.
  if (device_ == nullptr || d3d::Failed(d3d::QueryInterface(device_, &device5)) ||
      d3d::Failed(device5->CreateFence(0, d3d::FENCE_FLAG_NONE, &label->fence))) {
    label->fence = nullptr;
    VRX_LOG(3, "failed to allocate dispatch label");
  }
  // The query added a reference, which is dropped on success and failure alike.
  d3d::SafeRelease(device5);
}

}  // namespace vrx

// The Direct3D 11 forms of textures and render targets: a texture with its shader and
// unordered-access views, and a render target with one colour view, or a writable and a
// read-only depth view, per slice and mip.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"
#include "platform/d3d11/d3d11_base.h"

namespace plat::d3d11 {
class DepthStencilView;
class Device;
class RenderTargetView;
class Resource;
class ShaderResourceView;
class Texture2D;
class UnorderedAccessView;
}  // namespace plat::d3d11

namespace vrx {

class TextureDX11 : public Texture {
 public:
  // A cube texture with unordered access has one view per mip, at most this many.
  static constexpr uint32_t kMaxAccessViews = 12;

  // Takes over one reference to each view, and to the resource when it owns it (a view of
  // another texture's storage does not).
  TextureDX11(const TextureDesc& desc, int32_t memoryEstimate, plat::d3d11::Resource* resource, bool ownsResource,
              plat::d3d11::ShaderResourceView* shaderView, plat::d3d11::UnorderedAccessView* const* accessViews,
              uint32_t accessViewCount);
  ~TextureDX11() override;

  void* Map(Renderer* renderer, uint32_t* rowPitch, uint32_t* depthPitch) override;
  void Unmap(Renderer* renderer) override;
  TextureData* ReadSubresource(uint32_t slice, uint32_t mip) override;
  bool CopySubresource(Renderer* renderer, Texture* source, uint32_t sourceSlice, uint32_t sourceMip,
                       uint32_t destinationSlice, uint32_t destinationMip) override;
  using Texture::SaveDDS;
  bool SaveDDS(Array<uint8_t>& out) override;

  plat::d3d11::Resource* GetResource() const { return resource_; }
  plat::d3d11::ShaderResourceView* GetShaderView() const { return shaderView_; }
  // Whether the texture holds single-channel BC4 data; kept beside the view, which every bind
  // reads, so that a bind does not also read the description.
  bool IsBC4() const { return bc4_; }
  plat::d3d11::UnorderedAccessView* GetAccessView(uint32_t index) const {
    return index < accessViewCount_ ? accessViews_[index] : nullptr;
  }
  uint32_t GetAccessViewCount() const { return accessViewCount_; }

 private:
  plat::d3d11::Resource* resource_;
  bool ownsResource_;
  plat::d3d11::ShaderResourceView* shaderView_;
  bool bc4_;
  plat::d3d11::UnorderedAccessView* accessViews_[kMaxAccessViews] = {};
  uint32_t accessViewCount_ = 0;
};

class RenderTargetDX11 : public RenderTarget {
 public:
  // Owns the texture and the view arrays (framework blocks of viewCount entries; a colour
  // target has no depth arrays and a depth target no colour array).
  RenderTargetDX11(TextureDX11* texture, plat::d3d11::RenderTargetView** colorViews,
                   plat::d3d11::DepthStencilView** depthViews, plat::d3d11::DepthStencilView** readOnlyDepthViews,
                   uint32_t viewCount);
  ~RenderTargetDX11() override;

  uint32_t GetViewCount() const { return viewCount_; }
  plat::d3d11::RenderTargetView* GetColorView(uint32_t index) const {
    if (index == 0) return firstColorView_;
    return colorViews_ != nullptr && index < viewCount_ ? colorViews_[index] : nullptr;
  }
  plat::d3d11::DepthStencilView* GetDepthView(uint32_t index, bool readOnly) const {
    if (index == 0) return readOnly ? firstReadOnlyDepthView_ : firstDepthView_;
    plat::d3d11::DepthStencilView* const* views = readOnly ? readOnlyDepthViews_ : depthViews_;
    return views != nullptr && index < viewCount_ ? views[index] : nullptr;
  }

 private:
  // The views of index 0, which nearly every bind and clear asks for, held in the target itself
  // so that those need not also read the arrays (null when there is none).
  plat::d3d11::RenderTargetView* firstColorView_;
  plat::d3d11::DepthStencilView* firstDepthView_;
  plat::d3d11::DepthStencilView* firstReadOnlyDepthView_;
  plat::d3d11::RenderTargetView** colorViews_;
  plat::d3d11::DepthStencilView** depthViews_;
  plat::d3d11::DepthStencilView** readOnlyDepthViews_;
  uint32_t viewCount_;
};

struct DDSImage;

// The storage of a DDS file read by ParseDDS, initialised from its levels in `block`, in one
// creation call.
plat::d3d11::Result CreateDDSStorage(plat::d3d11::Device* device, const uint8_t* block, const DDSImage& image,
                                     plat::d3d11::Texture2D** texture);

}  // namespace vrx

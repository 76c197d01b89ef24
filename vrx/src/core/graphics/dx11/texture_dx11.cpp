/*
 * Gives textures and render targets their Direct3D 11 behaviour: mapping for writes, copying
 * between subresources, reading texels back to memory and packing a whole texture into DDS bytes.
 * Map, Unmap and CopySubresource work on the context of the renderer passed in, while
 * ReadSubresource goes through the device's immediate context under the device's context mutex.
 * SaveDDS is built on ReadSubresource, which makes a short-lived staging texture for each level.
 * Both classes hold references that their destructors release, and a render target also deletes
 * its texture.
 */
#include "core/graphics/dx11/texture_dx11.h"

#include <cstring>
#include <new>

#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/dx11/renderer_dx11.h"
#include "core/graphics/render_data_format.h"
#include "core/graphics/texture_dds.h"
#include "core/memory/vrx_memory.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_device.h"

namespace vrx {
namespace d3d = plat::d3d11;

TextureDX11::TextureDX11(const TextureDesc& desc, int32_t memoryEstimate, d3d::Resource* resource, bool ownsResource,
                         d3d::ShaderResourceView* shaderView, d3d::UnorderedAccessView* const* accessViews,
                         uint32_t accessViewCount)
    : Texture(desc, memoryEstimate), resource_(resource), ownsResource_(ownsResource), shaderView_(shaderView),
      bc4_(desc.format == RenderDataFormat::BC4_UNORM) {
  // Clamped to the size of accessViews_, which keeps the copy loop inside the array: a count of 15
  // stores 12.
  accessViewCount_ = accessViewCount < kMaxAccessViews ? accessViewCount : kMaxAccessViews;
  for (uint32_t i = 0; i < accessViewCount_; ++i) accessViews_[i] = accessViews[i];
}

TextureDX11::~TextureDX11() {
  // Storage borrowed from another texture is left to its owner; the views are released either way.
  if (ownsResource_) d3d::SafeRelease(resource_);
  d3d::SafeRelease(shaderView_);
  for (uint32_t i = 0; i < accessViewCount_; ++i) d3d::SafeRelease(accessViews_[i]);
}

void* TextureDX11::Map(Renderer* renderer, uint32_t* rowPitch, uint32_t* depthPitch) {
  d3d::DeviceContext* context = GetRendererContext(renderer);
  if (context == nullptr || resource_ == nullptr) return nullptr;
  d3d::MappedSubresource mapped;
  // Write-discard hands back fresh memory with undefined contents, so the caller has to write
  // everything it needs, not just what changed. Direct3D accepts it for dynamic resources alone;
  // for others the call fails and the result is null.
  if (d3d::Failed(context->Map(resource_, 0, d3d::MAP_WRITE_DISCARD, 0, &mapped))) return nullptr;
  if (rowPitch != nullptr) *rowPitch = mapped.rowPitch;
  if (depthPitch != nullptr) *depthPitch = mapped.depthPitch;
  return mapped.data;
}

// Needs the same renderer as the Map it ends, because a mapping belongs to the context that made
// it.
void TextureDX11::Unmap(Renderer* renderer) {
  d3d::DeviceContext* context = GetRendererContext(renderer);
  if (context != nullptr && resource_ != nullptr) context->Unmap(resource_, 0);
}

// Copies one level of one slice into a CPU-readable texture of just that size, maps it and returns
// a copy that the caller deletes. Null stands for a texture that is not 2D, an index out of range
// or a failed step.
TextureData* TextureDX11::ReadSubresource(uint32_t slice, uint32_t mip) {
  RenderDeviceDX11* device = static_cast<RenderDeviceDX11*>(RenderDevice::GetInstance());
  if (device == nullptr || device->GetImmediateContext() == nullptr || resource_ == nullptr ||
      resource_->GetDimension() != d3d::ResourceDimension::Texture2D) {
    return nullptr;
  }
  d3d::Texture2DDesc stored;
  static_cast<d3d::Texture2D*>(resource_)->GetDesc(&stored);
  // Indices count in the stored texture's levels: "every level" has been resolved there.
  if (slice >= stored.arraySize || mip >= stored.mipLevels) return nullptr;
  TextureDesc stagingDesc;
  stagingDesc.format = desc_.format;
  // Each level halves the size but never goes below 1: mip 7 of a 256x64 texture is 2x1.
  stagingDesc.width = stored.width >> mip > 0 ? stored.width >> mip : 1;
  stagingDesc.height = stored.height >> mip > 0 ? stored.height >> mip : 1;
  stagingDesc.mipLevels = 1;
  stagingDesc.arraySize = 1;
  stagingDesc.cpuRead = 1;
  TextureDX11* staging = static_cast<TextureDX11*>(device->CreateTexture(stagingDesc));
  if (staging == nullptr) return nullptr;

  // The immediate context is not thread-safe, so the lock is held from the copy through the unmap.
  plat::ScopedLock<plat::RecursiveMutex> lock(device->GetContextMutex());
  d3d::DeviceContext* context = device->GetImmediateContext();
  // Subresources are numbered slice by slice: slice 2, mip 1 of a texture with 5 levels is 1 + 2 *
  // 5 = 11. The null box copies the whole level.
  context->CopySubresourceRegion(staging->GetResource(), 0, 0, 0, 0, resource_, mip + slice * stored.mipLevels,
                                 nullptr);
  d3d::MappedSubresource mapped;
  // With no flags, this read mapping waits until the GPU has finished the copy above.
  if (d3d::Failed(context->Map(staging->GetResource(), 0, d3d::MAP_READ, 0, &mapped))) {
    delete staging;
    return nullptr;
  }
  // Block formats hold rows of 4x4 blocks.
  const uint32_t rows = IsBlockCompressed(desc_.format) ? (stagingDesc.height + 3) / 4 : stagingDesc.height;
  const uint64_t size = static_cast<uint64_t>(mapped.rowPitch) * rows;
  TextureData* result = new (std::nothrow) TextureData();
  uint8_t* block = static_cast<uint8_t*>(AllocateMemory(static_cast<std::size_t>(size)));
  // Either allocation may have failed, so whichever succeeded is given back too.
  if (result == nullptr || block == nullptr) {
    delete result;
    FreeMemory(block);
    context->Unmap(staging->GetResource(), 0);
    delete staging;
    return nullptr;
  }
  std::memcpy(block, mapped.data, static_cast<std::size_t>(size));
  result->data = block;
  result->size = static_cast<uint32_t>(size);
  // The driver may pad rows, so readers must step by this pitch and not by the packed row width.
  result->rowPitch = mapped.rowPitch;
  result->depthPitch = mapped.depthPitch;
  context->Unmap(staging->GetResource(), 0);
  delete staging;
  return result;
}

// The source must be a TextureDX11, as the cast does not check. The result is true even when a
// context or resource is missing and nothing is copied.
bool TextureDX11::CopySubresource(Renderer* renderer, Texture* source, uint32_t sourceSlice, uint32_t sourceMip,
                                  uint32_t destinationSlice, uint32_t destinationMip) {
  d3d::DeviceContext* context = GetRendererContext(renderer);
  d3d::Resource* from = source != nullptr ? static_cast<TextureDX11*>(source)->GetResource() : nullptr;
  if (context == nullptr || from == nullptr || resource_ == nullptr) return true;
  // Each index uses its own texture's level count, since the two may differ: slice 1, mip 0 is
  // subresource 1 in a texture with one level and 8 in a texture with eight.
  context->CopySubresourceRegion(resource_, destinationMip + destinationSlice * resource_->GetMipLevels(), 0, 0, 0,
                                 from, sourceMip + sourceSlice * from->GetMipLevels(), nullptr);
  return true;
}

// Appends the header, then every level of the first slice from the largest down, then the next
// slice, which is the order DDS files use.
bool TextureDX11::SaveDDS(Array<uint8_t>& out) {
  const uint32_t texelBytes = GetDDSSaveTexelBytes(desc_.format);
  // A texel size of 0 marks a format that is not saved here; it is refused before `out` is
  // touched.
  if (texelBytes == 0 || resource_ == nullptr) return false;
  const uint32_t mips = resource_->GetMipLevels();
  const uint32_t slices = desc_.cube ? 6 : (desc_.arraySize > 1 ? desc_.arraySize : 1);
  uint8_t header[kDDSHeaderBytes];
  if (!BuildDDSHeader(desc_.format, desc_.width, desc_.height, mips, desc_.cube != 0, header)) return false;
  // The array may already hold other bytes, so the rollback below returns to this length and not
  // to 0.
  const uint64_t start = out.GetCount();
  auto append = [&out](const uint8_t* bytes, uint64_t count) {
    const uint64_t at = out.GetCount();
    if (!out.Resize(at + count)) return false;
    std::memcpy(out.GetData() + at, bytes, static_cast<std::size_t>(count));
    return true;
  };
  bool ok = append(header, sizeof header);
  for (uint32_t slice = 0; slice < slices && ok; ++slice) {
    for (uint32_t mip = 0; mip < mips && ok; ++mip) {
      TextureData* level = ReadSubresource(slice, mip);
      if (level == nullptr) {
        ok = false;
        break;
      }
      const uint32_t width = desc_.width >> mip > 0 ? desc_.width >> mip : 1;
      const uint32_t height = desc_.height >> mip > 0 ? desc_.height >> mip : 1;
      // Rows go out one by one to drop the padding: 100 texels of 4 bytes add 400 bytes even when
      // rowPitch is 512.
      for (uint32_t row = 0; row < height && ok; ++row) {
        ok = append(level->data + static_cast<uint64_t>(row) * level->rowPitch, static_cast<uint64_t>(width) * texelBytes);
      }
      delete level;
    }
  }
  // A file cut short is worse than none: take back what was written.
  if (!ok) out.Resize(start);
  return ok;
}

// A missing or empty array leaves its first view null, so index 0 can be asked of either kind of
// target without reading the arrays.
RenderTargetDX11::RenderTargetDX11(TextureDX11* texture, d3d::RenderTargetView** colorViews,
                                   d3d::DepthStencilView** depthViews, d3d::DepthStencilView** readOnlyDepthViews,
                                   uint32_t viewCount)
    : firstColorView_(colorViews != nullptr && viewCount > 0 ? colorViews[0] : nullptr),
      firstDepthView_(depthViews != nullptr && viewCount > 0 ? depthViews[0] : nullptr),
      firstReadOnlyDepthView_(readOnlyDepthViews != nullptr && viewCount > 0 ? readOnlyDepthViews[0] : nullptr),
      colorViews_(colorViews),
      depthViews_(depthViews),
      readOnlyDepthViews_(readOnlyDepthViews),
      viewCount_(viewCount) {
  texture_ = texture;
}

// The first views are the same pointers as entry 0 of the arrays and hold no reference of their
// own, so they are not released separately. Entries must be released before their arrays are
// freed.
RenderTargetDX11::~RenderTargetDX11() {
  for (uint32_t i = 0; i < viewCount_; ++i) {
    if (colorViews_ != nullptr) d3d::SafeRelease(colorViews_[i]);
    if (depthViews_ != nullptr) d3d::SafeRelease(depthViews_[i]);
    if (readOnlyDepthViews_ != nullptr) d3d::SafeRelease(readOnlyDepthViews_[i]);
  }
  FreeMemory(colorViews_);
  FreeMemory(depthViews_);
  FreeMemory(readOnlyDepthViews_);
  delete texture_;
}

}  // namespace vrx

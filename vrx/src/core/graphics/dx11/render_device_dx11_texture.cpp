// Texture and render-target creation of the Direct3D 11 device.
#include <cstring>
#include <limits>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/stream/file_io_stream.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/texture_dds.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "core/memory/vrx_memory.h"
#include "platform/d3d11/d3d11_device.h"

namespace vrx {
namespace d3d = plat::d3d11;
namespace {

// The cast relies on the converter returning values with the numbering of the Direct3D format
// enum.
d3d::Format TableFormat(RenderDataFormat format) {
  return static_cast<d3d::Format>(RenderDataFormatConverter::Convert(format));
}

// Depth targets of the two depth formats are stored typeless, so that shaders can read them.
d3d::Format StorageFormat(const TextureDesc& desc) {
  if (desc.depthStencil) {
    // Typeless storage can carry views of different types: here a D32_FLOAT view for depth testing
    // and an R32 view for shaders over the same texels. Fully typed depth storage would not allow
    // the second.
    if (desc.format == RenderDataFormat::R32_FLOAT) return d3d::FORMAT_R32_TYPELESS;
    if (desc.format == RenderDataFormat::R16_FLOAT) return d3d::FORMAT_R16_TYPELESS;
  }
  return TableFormat(desc.format);
}

// A 16-bit depth target is written as D16_UNORM, so shaders must read it as R16_UNORM, although
// the engine format says float. 32-bit depth really is float and needs no special case.
d3d::Format ShaderViewFormat(const TextureDesc& desc) {
  if (desc.depthStencil && desc.format == RenderDataFormat::R16_FLOAT) return d3d::FORMAT_R16_UNORM;
  return TableFormat(desc.format);
}

// Picks the depth member of the typeless family chosen by StorageFormat. The two must agree, or
// the runtime refuses the view.
d3d::Format DepthViewFormat(RenderDataFormat format) {
  if (format == RenderDataFormat::R32_FLOAT) return d3d::FORMAT_D32_FLOAT;
  if (format == RenderDataFormat::R16_FLOAT) return d3d::FORMAT_D16_UNORM;
  return TableFormat(format);
}

void UsageOf(const TextureDesc& desc, d3d::Usage* usage, uint32_t* cpuAccess) {
  // Reading wins when both CPU flags are set. Staging storage cannot be bound to the pipeline, so
  // it does not go together with views.
  if (desc.cpuRead) {
    *usage = d3d::USAGE_STAGING;
    *cpuAccess = d3d::CPU_ACCESS_READ;
  } else if (desc.cpuWrite) {
    *usage = d3d::USAGE_DYNAMIC;
    *cpuAccess = d3d::CPU_ACCESS_WRITE;
  } else {
    *usage = d3d::USAGE_DEFAULT;
    *cpuAccess = 0;
  }
}

// `allowDepth` is false for 3D textures, because Direct3D has no depth-stencil views of them.
uint32_t BindFlagsOf(const TextureDesc& desc, bool allowDepth) {
  uint32_t flags = 0;
  if (desc.shaderResource) flags |= d3d::BIND_SHADER_RESOURCE;
  if (desc.unorderedAccess) flags |= d3d::BIND_UNORDERED_ACCESS;
  if (desc.renderTarget) flags |= d3d::BIND_RENDER_TARGET;
  if (desc.depthStencil && allowDepth) flags |= d3d::BIND_DEPTH_STENCIL;
  return flags;
}

// Keeps a large estimate from wrapping to a negative number: 3 GiB, or 3221225472 bytes, is
// counted as 2147483647.
int32_t ClampEstimate(int64_t bytes) {
  return bytes > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(bytes);
}

// The views a texture is made with, released together when creation fails.
struct TextureViews {
  d3d::ShaderResourceView* shaderView = nullptr;
  d3d::UnorderedAccessView* accessViews[TextureDX11::kMaxAccessViews] = {};
  // Tells the new texture how many entries are in use. The destructor does not depend on it.
  uint32_t accessViewCount = 0;

  // Runs on every early return of the functions that hold one. It goes through all slots and not
  // just the counted ones, so unused slots must be null.
  ~TextureViews() {
    d3d::SafeRelease(shaderView);
    for (d3d::UnorderedAccessView*& view : accessViews) d3d::SafeRelease(view);
  }

  // Hands the views to a new texture; null (views released) when it cannot be made.
  TextureDX11* Build(const TextureDesc& desc, int32_t estimate, d3d::Resource* resource, bool owns) {
    // The resource is not released here when the allocation fails; that stays with the caller,
    // which knows whether it owns it.
    TextureDX11* texture =
        new (std::nothrow) TextureDX11(desc, estimate, resource, owns, shaderView, accessViews, accessViewCount);
    if (texture == nullptr) return nullptr;
    // The texture holds the views from here on. Without clearing the pointers, the destructor
    // would release them a second time.
    shaderView = nullptr;
    for (d3d::UnorderedAccessView*& view : accessViews) view = nullptr;
    accessViewCount = 0;
    return texture;
  }
};

// A 2D texture with initial data and a shader view of all its mips, as the default textures,
// cube images and DDS files are made; null when the storage could not be made.
Texture* WrapInitializedTexture(RenderDevice* owner, d3d::Device* device, d3d::Result made, d3d::Texture2D* resource,
                                const TextureDesc& desc, int64_t estimate) {
  // Callers pass the creation result in unchecked, and `resource` is not touched unless it
  // succeeded. From then on this function owns the resource and releases it on each failure.
  if (d3d::Failed(made)) return nullptr;
  TextureViews views;
  d3d::Texture2DDesc storage;
  // Reading the description back gives the view exactly the format of the storage, whichever
  // caller made it.
  resource->GetDesc(&storage);
  d3d::ShaderResourceViewDesc viewDesc;
  viewDesc.format = storage.format;
  viewDesc.viewDimension = desc.cube ? d3d::SRV_DIMENSION_TEXTURECUBE : d3d::SRV_DIMENSION_TEXTURE2D;
  if (d3d::Failed(device->CreateShaderResourceView(resource, &viewDesc, &views.shaderView))) {
    resource->Release();
    return nullptr;
  }
  // The texture and the device total receive the same clamped number, so the two agree.
  const int32_t counted = ClampEstimate(estimate);
  TextureDX11* texture = views.Build(desc, counted, resource, true);
  if (texture == nullptr) {
    resource->Release();
    return nullptr;
  }
  // Reached only when the texture exists, so failures leave the total alone.
  owner->AddTextureBytes(counted);
  return texture;
}

// One level of 4-byte texels (row pitch width x 4) from one image per face: one face, or six for
// a cube. A single face without pixels is left uninitialised.
Texture* CreateImageTexture(RenderDevice* owner, d3d::Device* device, const void* const* faces, bool cube,
                            uint32_t width, uint32_t height, RenderDataFormat format) {
  if (device == nullptr) return nullptr;
  // Direct3D stores a cube as an array of six 2D slices, while the engine description below keeps
  // an array size of 1 and sets its cube flag.
  const uint32_t faceCount = cube ? 6 : 1;
  d3d::Texture2DDesc storage;
  storage.width = width;
  storage.height = height;
  storage.mipLevels = 1;
  storage.arraySize = faceCount;
  storage.format = TableFormat(format);
  storage.bindFlags = d3d::BIND_SHADER_RESOURCE;
  storage.miscFlags = cube ? uint32_t{d3d::RESOURCE_MISC_TEXTURECUBE} : 0u;
  d3d::SubresourceData data[6];
  for (uint32_t face = 0; face < faceCount; ++face) {
    data[face].sysMem = faces[face];
    // Bytes from one row to the next: 256 texels give 1024. Rows must be packed without padding,
    // and formats with another texel size do not fit here.
    data[face].sysMemPitch = width * 4;
  }
  TextureDesc desc;
  desc.format = format;
  desc.width = width;
  desc.height = height;
  desc.mipLevels = 1;
  desc.arraySize = 1;
  desc.cube = cube ? 1 : 0;
  desc.shaderResource = 1;
  d3d::Texture2D* resource = nullptr;
  // Passing no data at all is how Direct3D is told to leave the storage uninitialised. For a cube
  // the face pointers are not checked, so all six must point to pixels.
  const bool initialized = cube || faces[0] != nullptr;
  const d3d::Result made = device->CreateTexture2D(&storage, initialized ? data : nullptr, &resource);
  return WrapInitializedTexture(owner, device, made, resource, desc, RenderDevice::EstimateTextureBytes(desc));
}

}  // namespace

// Takes one of three paths: a 3D texture when a depth is given, a view into `desc.source` when
// that is set, and otherwise a 2D, array or cube texture. All end in the same Build call.
Texture* RenderDeviceDX11::CreateTexture(const TextureDesc& desc) {
  if (device_ == nullptr) return nullptr;
  d3d::Usage usage;
  uint32_t cpuAccess;
  UsageOf(desc, &usage, &cpuAccess);
  d3d::Resource* resource = nullptr;
  // Stays true for storage made here and turns false for storage borrowed from another texture. It
  // decides who releases the resource.
  bool owns = true;
  // Holds the views until Build hands them over, so the early returns below need to release only
  // the resource.
  TextureViews views;

  // The depth is tested first, so a 3D request ignores `source`, `cube` and `arraySize`.
  if (desc.depth != 0) {
    d3d::Texture3DDesc storage;
    storage.width = desc.width;
    storage.height = desc.height;
    storage.depth = desc.depth;
    storage.mipLevels = desc.mipLevels;
    storage.format = TableFormat(desc.format);
    storage.usage = usage;
    storage.cpuAccessFlags = cpuAccess;
    storage.bindFlags = BindFlagsOf(desc, false);
    d3d::Texture3D* texture = nullptr;
    if (d3d::Failed(device_->CreateTexture3D(&storage, nullptr, &texture))) return nullptr;
    resource = texture;
    if (desc.shaderResource) {
      d3d::ShaderResourceViewDesc viewDesc;
      viewDesc.format = storage.format;
      viewDesc.viewDimension = d3d::SRV_DIMENSION_TEXTURE3D;
      if (d3d::Failed(device_->CreateShaderResourceView(resource, &viewDesc, &views.shaderView))) {
        // The views go afterwards, when `views` leaves scope. Each Direct3D view keeps its own
        // reference to its resource, so this order works.
        resource->Release();
        return nullptr;
      }
    }
    if (desc.unorderedAccess) {
      d3d::UnorderedAccessViewDesc viewDesc;
      viewDesc.format = storage.format;
      viewDesc.viewDimension = d3d::UAV_DIMENSION_TEXTURE3D;
      if (d3d::Failed(device_->CreateUnorderedAccessView(resource, &viewDesc, &views.accessViews[0]))) {
        resource->Release();
        return nullptr;
      }
      views.accessViewCount = 1;
    }
  } else if (desc.source != nullptr) {
    // A view of one mip of another texture's storage: nothing new is stored.
    TextureDX11* source = static_cast<TextureDX11*>(desc.source);
    // The pointer is borrowed and no reference is added, so the failure returns on this path must
    // not release it.
    resource = source->GetResource();
    owns = false;
    if (resource == nullptr) return nullptr;
    // The format comes from the source texture, because the view must match the existing storage;
    // `desc.format` has no effect on it.
    const d3d::Format format = TableFormat(source->GetDesc().format);
    if (desc.shaderResource) {
      d3d::ShaderResourceViewDesc viewDesc;
      viewDesc.format = format;
      // The view holds a single level: with sourceMip 3, shaders see level 3 of the source as
      // their mip 0.
      viewDesc.mostDetailedMip = static_cast<uint32_t>(desc.sourceMip);
      viewDesc.mipLevels = 1;
      if (desc.cube) {
        viewDesc.viewDimension = d3d::SRV_DIMENSION_TEXTURECUBE;
      } else if (desc.arraySize < 2) {
        viewDesc.viewDimension = d3d::SRV_DIMENSION_TEXTURE2D;
      } else {
        viewDesc.viewDimension = d3d::SRV_DIMENSION_TEXTURE2DARRAY;
        viewDesc.firstArraySlice = 0;
        viewDesc.arraySize = desc.arraySize;
      }
      if (d3d::Failed(device_->CreateShaderResourceView(resource, &viewDesc, &views.shaderView))) return nullptr;
    }
    if (desc.unorderedAccess && !desc.cube) {
      d3d::UnorderedAccessViewDesc viewDesc;
      viewDesc.format = format;
      viewDesc.viewDimension = d3d::UAV_DIMENSION_TEXTURE2D;
      if (d3d::Failed(device_->CreateUnorderedAccessView(resource, &viewDesc, &views.accessViews[0]))) return nullptr;
      views.accessViewCount = 1;
    }
  } else {
    // A mip count of 0 asks for the full chain, which is 11 levels for 1024 x 512. The limit below
    // has to be tested against that real number and not against 0.
    const uint32_t levels = desc.mipLevels != 0 ? desc.mipLevels : CountMipLevels(desc.width, desc.height);
    // A cube gets one access view per mip in a fixed array, so more levels would write past its
    // end. Testing before the storage is made leaves nothing to release.
    if (desc.cube && desc.unorderedAccess && levels > TextureDX11::kMaxAccessViews) {
      VRX_LOG(3, "CreateTexture: a cube texture with unordered access has at most %u mips (asked %u)",
              TextureDX11::kMaxAccessViews, levels);
      return nullptr;
    }
    d3d::Texture2DDesc storage;
    storage.width = desc.width;
    storage.height = desc.height;
    // A 0 is passed on as it is, and the runtime then makes every level.
    storage.mipLevels = desc.mipLevels;
    storage.arraySize = desc.cube ? 6 : desc.arraySize;
    // The storage may be typeless for depth, so each view below must name a typed format of its
    // own.
    storage.format = StorageFormat(desc);
    storage.usage = usage;
    storage.cpuAccessFlags = cpuAccess;
    storage.bindFlags = BindFlagsOf(desc, true);
    storage.miscFlags = desc.cube ? uint32_t{d3d::RESOURCE_MISC_TEXTURECUBE} : 0u;
    d3d::Texture2D* texture = nullptr;
    if (d3d::Failed(device_->CreateTexture2D(&storage, nullptr, &texture))) return nullptr;
    resource = texture;
    d3d::Texture2DDesc made;
    texture->GetDesc(&made);  // the mip count "every level" resolved to
    if (desc.shaderResource) {
      d3d::ShaderResourceViewDesc viewDesc;
      viewDesc.format = ShaderViewFormat(desc);
      if (desc.cube) {
        viewDesc.viewDimension = d3d::SRV_DIMENSION_TEXTURECUBE;
      } else if (desc.arraySize < 2) {
        viewDesc.viewDimension = d3d::SRV_DIMENSION_TEXTURE2D;
      } else {
        viewDesc.viewDimension = d3d::SRV_DIMENSION_TEXTURE2DARRAY;
        // A texture array is shown to shaders with all its slices, as counted by the storage that
        // was really made.
        viewDesc.arraySize = made.arraySize;
      }
      if (d3d::Failed(device_->CreateShaderResourceView(resource, &viewDesc, &views.shaderView))) {
        resource->Release();
        return nullptr;
      }
    }
    if (desc.unorderedAccess) {
      d3d::UnorderedAccessViewDesc viewDesc;
      viewDesc.format = TableFormat(desc.format);
      // A cube gets one view per mip over its six faces; anything else one view of mip 0.
      const uint32_t count = desc.cube ? made.mipLevels : 1;
      // A cube with 4 mips gets views 0 to 3, each covering the six faces of one level, so a
      // shader can fill the mips one after another. Anything else runs the loop once.
      for (uint32_t mip = 0; mip < count; ++mip) {
        viewDesc.viewDimension = desc.cube ? d3d::UAV_DIMENSION_TEXTURE2DARRAY : d3d::UAV_DIMENSION_TEXTURE2D;
        viewDesc.mipSlice = mip;
        viewDesc.firstArraySlice = 0;
        viewDesc.arraySize = desc.cube ? 6 : 1;
        if (d3d::Failed(device_->CreateUnorderedAccessView(resource, &viewDesc, &views.accessViews[mip]))) {
          // Views made for earlier mips are still in `views` and are released by its destructor.
          resource->Release();
          return nullptr;
        }
        views.accessViewCount = mip + 1;
      }
    }
  }

  const int32_t estimate = ClampEstimate(EstimateTextureBytes(desc));
  TextureDX11* texture = views.Build(desc, estimate, resource, owns);
  if (texture == nullptr) {
    // Borrowed storage still belongs to the source texture, so only storage made here is released.
    if (owns) resource->Release();
    return nullptr;
  }
  AddTextureBytes(estimate);
  return texture;
}

// The address of the one pixel pointer serves as a list with a single face. Null pixels are
// allowed and give uninitialised storage; the name is ignored.
Texture* RenderDeviceDX11::CreateTexture2D(const void* pixels, uint32_t width, uint32_t height,
                                           RenderDataFormat format, const char*) {
  return CreateImageTexture(this, device_, &pixels, false, width, height, format);
}

// Each of the six faces must supply width x height texels of 4 bytes, since one pitch is used for
// all of them.
Texture* RenderDeviceDX11::CreateCubeTexture(const CubeImage& image, uint32_t width, uint32_t height,
                                             RenderDataFormat format) {
  return CreateImageTexture(this, device_, image.faces, true, width, height, format);
}

// Reads from the current position to the end of the stream, so a DDS image may follow other data.
// The whole rest is loaded into memory before parsing.
Texture* RenderDeviceDX11::CreateTextureFromDDS(IOStream& stream) {
  const uint64_t position = stream.Tell();
  // The comparison keeps the unsigned subtraction from wrapping when the position lies past the
  // end; the size then becomes 0 and is refused below.
  const uint64_t size = stream.GetSize() > position ? stream.GetSize() - position : 0;
  // The upper limit leaves room for the extra terminating byte, so the allocation size cannot
  // wrap.
  if (size == 0 || size > SIZE_MAX - 1) return nullptr;
  // A text-mode stream gets a terminating zero after the bytes, as every text reader expects.
  const bool text = stream.GetMode() == kStreamModeReadText;
  auto* block = static_cast<uint8_t*>(AllocateMemory(static_cast<std::size_t>(size) + (text ? 1 : 0)));
  if (block == nullptr) return nullptr;
  const uint64_t read = stream.Read(block, size);
  // Uses the count really read, so the zero directly follows the data even after a short read.
  if (text) block[read] = 0;
  // A short read gives no texture, because the levels could then point at bytes that were not
  // filled.
  Texture* texture = read == size ? CreateTextureFromDDSBlock(block, size) : nullptr;
  // The texture has its own copy of the pixels by now, so the block is freed on success and
  // failure alike.
  FreeMemory(block);
  return texture;
}

// Describes each stored level by a pointer into `block` without copying pixels, so the block must
// stay valid until the call returns.
d3d::Result CreateDDSStorage(d3d::Device* device, const uint8_t* block, const DDSImage& image,
                             d3d::Texture2D** texture) {
  *texture = nullptr;
  const uint64_t count = image.levels.GetCount();
  auto* data = static_cast<d3d::SubresourceData*>(AllocateMemory(static_cast<std::size_t>(count * sizeof(d3d::SubresourceData))));
  if (data == nullptr) return d3d::kErrorOutOfMemory;
  // Direct3D expects mipCount x faceCount entries, all mips of one face before the next face. With
  // 3 mips, entry 3 is therefore the largest level of the second face.
  for (uint64_t i = 0; i < count; ++i) {
    // The allocated memory is raw, so every entry is first set to its defaults before its pointer
    // and pitch are filled in.
    data[i] = d3d::SubresourceData{};
    data[i].sysMem = block + image.levels[i].offset;
    data[i].sysMemPitch = image.levels[i].rowPitch;
  }
  d3d::Texture2DDesc storage;
  storage.width = image.width;
  storage.height = image.height;
  storage.mipLevels = image.mipCount;
  storage.arraySize = image.faceCount;
  storage.format = static_cast<d3d::Format>(image.dxgiFormat);
  storage.bindFlags = d3d::BIND_SHADER_RESOURCE;
  storage.miscFlags = image.faceCount == 6 ? uint32_t{d3d::RESOURCE_MISC_TEXTURECUBE} : 0u;
  const d3d::Result result = device->CreateTexture2D(&storage, data, texture);
  // The runtime reads the entries only during creation, so the list is not needed afterwards,
  // whatever the result.
  FreeMemory(data);
  return result;
}

// Does not free `block`; that stays with the caller. Parsing comes before any Direct3D call, so a
// malformed file gives null with nothing to undo.
Texture* RenderDeviceDX11::CreateTextureFromDDSBlock(uint8_t* block, uint64_t size) {
  if (device_ == nullptr || block == nullptr || size == 0) return nullptr;
  DDSImage image;
  if (!ParseDDS(block, size, &image)) return nullptr;
  TextureDesc desc;
  // The file names a DXGI format, which is converted to the engine's own for the description. The
  // storage itself uses the file's value directly.
  desc.format = RenderDataFormatConverter::Convert(image.dxgiFormat);
  desc.width = image.width;
  desc.height = image.height;
  desc.mipLevels = image.mipCount;
  desc.arraySize = image.faceCount;
  desc.cube = image.faceCount == 6 ? 1 : 0;
  desc.shaderResource = 1;
  d3d::Texture2D* resource = nullptr;
  const d3d::Result made = CreateDDSStorage(device_, block, image, &resource);
  // The failure check happens inside this call. The size counted is the total found by the parser,
  // not an estimate from the dimensions.
  return WrapInitializedTexture(this, device_, made, resource, desc, static_cast<int64_t>(image.totalSize));
}

// Makes a texture through CreateTexture, then one view per mip and slice, so that each can be
// drawn to separately. Returns null when any part fails.
RenderTarget* RenderDeviceDX11::CreateRenderTarget(const RenderTargetDesc& desc) {
  if (device_ == nullptr) return nullptr;
  // Values below 1 mean one, here and in the view layout (a count of 0 would divide by zero).
  const uint32_t mips = desc.mipLevels > 1 ? desc.mipLevels : 1;
  const uint32_t slices = desc.arraySize > 1 ? desc.arraySize : 1;
  TextureDesc textureDesc;
  textureDesc.format = desc.format;
  textureDesc.width = desc.width;
  textureDesc.height = desc.height;
  textureDesc.mipLevels = mips;
  textureDesc.arraySize = slices;
  // A target is either colour or depth, and the two bind flags exclude each other.
  textureDesc.renderTarget = desc.depth ? 0 : 1;
  textureDesc.shaderResource = 1;
  textureDesc.depthStencil = desc.depth;
  textureDesc.unorderedAccess = desc.unorderedAccess;
  // The cast holds because CreateTexture builds only TextureDX11 objects.
  TextureDX11* texture = static_cast<TextureDX11*>(CreateTexture(textureDesc));
  if (texture == nullptr) return nullptr;

  // A target with 3 mips and 2 slices has 6 views. The same count sizes the arrays, drives the
  // loops and goes to the target.
  const uint32_t viewCount = mips * slices;
  const std::size_t arrayBytes = sizeof(void*) * viewCount;
  d3d::RenderTargetView** colorViews = nullptr;
  d3d::DepthStencilView** depthViews = nullptr;
  d3d::DepthStencilView** readOnlyViews = nullptr;
  bool ok = true;
  if (desc.depth) {
    depthViews = static_cast<d3d::DepthStencilView**>(AllocateMemory(arrayBytes));
    readOnlyViews = static_cast<d3d::DepthStencilView**>(AllocateMemory(arrayBytes));
    // Either allocation may fail alone. The one that succeeded is still cleared, because the
    // cleanup below walks through it.
    ok = depthViews != nullptr && readOnlyViews != nullptr;
    if (depthViews != nullptr) std::memset(depthViews, 0, arrayBytes);
    if (readOnlyViews != nullptr) std::memset(readOnlyViews, 0, arrayBytes);
  } else {
    colorViews = static_cast<d3d::RenderTargetView**>(AllocateMemory(arrayBytes));
    ok = colorViews != nullptr;
    // Zeroed entries let the cleanup tell views that were made from those the loop did not reach.
    if (colorViews != nullptr) std::memset(colorViews, 0, arrayBytes);
  }
  // View i addresses slice i / mips at mip i mod mips.
  for (uint32_t i = 0; i < viewCount && ok; ++i) {
    // With 3 mips, view 4 is mip 1 of slice 1. The mips of a slice lie next to each other, which
    // is also Direct3D's subresource order.
    const uint32_t slice = i / mips;
    const uint32_t mip = i % mips;
    if (desc.depth) {
      d3d::DepthStencilViewDesc viewDesc;
      viewDesc.format = DepthViewFormat(desc.format);
      viewDesc.viewDimension = slices < 2 ? d3d::DSV_DIMENSION_TEXTURE2D : d3d::DSV_DIMENSION_TEXTURE2DARRAY;
      viewDesc.mipSlice = mip;
      viewDesc.firstArraySlice = slices < 2 ? 0 : slice;
      viewDesc.arraySize = 1;
      ok = d3d::Succeeded(device_->CreateDepthStencilView(texture->GetResource(), &viewDesc, &depthViews[i]));
      // The second view differs only in this flag, so it must be set after the writable view was
      // made. A read-only view lets shaders sample the depth while it is bound for testing.
      viewDesc.flags = d3d::DSV_READ_ONLY_DEPTH;
      ok = ok && d3d::Succeeded(device_->CreateDepthStencilView(texture->GetResource(), &viewDesc, &readOnlyViews[i]));
    } else {
      d3d::RenderTargetViewDesc viewDesc;
      viewDesc.format = TableFormat(desc.format);
      viewDesc.viewDimension = slices < 2 ? d3d::RTV_DIMENSION_TEXTURE2D : d3d::RTV_DIMENSION_TEXTURE2DARRAY;
      viewDesc.mipSlice = mip;
      // A plain 2D view has no slice to choose, so the first slice matters only for arrays.
      viewDesc.firstArraySlice = slices < 2 ? 0 : slice;
      viewDesc.arraySize = 1;
      ok = d3d::Succeeded(device_->CreateRenderTargetView(texture->GetResource(), &viewDesc, &colorViews[i]));
    }
  }
  // On success the target takes over the texture and the view arrays, and nothing below frees
  // them.
  RenderTargetDX11* target =
      ok ? new (std::nothrow) RenderTargetDX11(texture, colorViews, depthViews, readOnlyViews, viewCount) : nullptr;
  if (target == nullptr) {
    // The target was not made: release what was, as its destructor would have.
    for (uint32_t i = 0; i < viewCount; ++i) {
      // Colour and depth arrays are not both present, so each is tested before its entries are
      // read.
      if (colorViews != nullptr) d3d::SafeRelease(colorViews[i]);
      if (depthViews != nullptr) d3d::SafeRelease(depthViews[i]);
      if (readOnlyViews != nullptr) d3d::SafeRelease(readOnlyViews[i]);
    }
    FreeMemory(colorViews);
    FreeMemory(depthViews);
    FreeMemory(readOnlyViews);
    // The texture came from CreateTexture as a finished object, so it is deleted as a whole, after
    // the views that refer to it.
    delete texture;
  }
  return target;
}

}  // namespace vrx

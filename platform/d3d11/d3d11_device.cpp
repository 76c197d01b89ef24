/*
 * Checks the arguments for creating Direct3D 11 resources, views, shaders, states and contexts,
 * then builds the matching object with a non-throwing new. The creators share one order: test the
 * output pointer, clear it, ask the environment whether this call should fail, validate the
 * description, allocate, and hand the object out last, so a failure past the clearing step leaves
 * null behind. Views are resolved against their resource into a range of mips and slices before
 * they are built. The device owns one reference to its immediate context, which CreateDevice
 * builds first and passes to the constructor.
 */
#include "platform/d3d11/d3d11_device.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_dxbc.h"
#include "platform/d3d11/d3d11_environment.h"

namespace plat::d3d11 {
namespace {

// These are the Direct3D 11 limits for feature level 11 hardware: 16384 texels per side of a 2D
// texture, 2048 per side of a 3D one and 2048 array slices.
constexpr uint32_t kMaxTexture2DSize = 16384;
constexpr uint32_t kMaxTexture3DSize = 2048;
constexpr uint32_t kMaxArraySize = 2048;
constexpr uint32_t kTextureBindFlags =
    BIND_SHADER_RESOURCE | BIND_RENDER_TARGET | BIND_DEPTH_STENCIL | BIND_UNORDERED_ACCESS;

// An injected failure is asked for before the description is validated, so a call set to fail
// reports that failure even when its description is also invalid.
bool Fails(Call call) { return Environment::Get().ShouldFail(call); }

// Usage and CPU access must agree as the real runtime demands.
bool CheckUsage(Usage usage, uint32_t bindFlags, uint32_t cpuAccess, bool hasData) {
  // Unknown access bits are refused up front because the staging case below tests only for a
  // non-zero value and would otherwise let them through.
  if ((cpuAccess & ~(CPU_ACCESS_READ | CPU_ACCESS_WRITE)) != 0) return false;
  switch (usage) {
    case USAGE_DEFAULT: return cpuAccess == 0;
    case USAGE_IMMUTABLE: return cpuAccess == 0 && hasData && (bindFlags & BIND_UNORDERED_ACCESS) == 0;
    // Dynamic demands exactly the write flag, so read and write together are refused. It may be
    // read by the pipeline but not bound as an unordered access, render target or depth-stencil
    // output.
    case USAGE_DYNAMIC:
      return cpuAccess == CPU_ACCESS_WRITE && (bindFlags & BIND_UNORDERED_ACCESS) == 0 &&
             (bindFlags & (BIND_RENDER_TARGET | BIND_DEPTH_STENCIL)) == 0;
    // Staging memory is for copies and CPU access only, so it may carry no bind flag and needs at
    // least one access flag.
    case USAGE_STAGING: return bindFlags == 0 && cpuAccess != 0;
  }
  // The usage comes straight from the caller's description, so a value outside the enumeration
  // ends up here and is refused.
  return false;
}

// Depth storage is either a depth format or the typeless format of one of three groups. A plain
// colour format such as R32_FLOAT shares a group with a depth format but is neither typeless nor
// depth, so it fails.
bool IsDepthCapableStorage(Format format) {
  const FormatInfo info = GetFormatInfo(format);
  return (info.typeless || info.depth) &&
         (info.typelessGroup == FORMAT_R32_TYPELESS || info.typelessGroup == FORMAT_R24G8_TYPELESS ||
          info.typelessGroup == FORMAT_R16_TYPELESS);
}

// Which bindings a texture format allows.
bool CheckTextureBinding(Format format, uint32_t bindFlags) {
  const FormatInfo info = GetFormatInfo(format);
  // An element size of zero marks a format that cannot back a texture, and the mask keeps
  // buffer-only bindings such as vertex or index off textures.
  if (info.bytesPerElement == 0 || (bindFlags & ~kTextureBindFlags) != 0) return false;
  if ((bindFlags & BIND_DEPTH_STENCIL) != 0) {
    if (!IsDepthCapableStorage(format)) return false;
    if ((bindFlags & (BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS)) != 0) return false;
  }
  // A texture stored in a depth format can be bound for depth only. To sample the same memory, it
  // must be created typeless, with the depth-stencil view and the shader resource view each naming
  // their own typed format.
  if (info.depth && (bindFlags & (BIND_SHADER_RESOURCE | BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS)) != 0) {
    return false;
  }
  // Block-compressed formats can be sampled but not written by the pipeline, so they may be
  // neither render targets nor unordered access textures.
  if (info.blockSize != 1 && (bindFlags & (BIND_RENDER_TARGET | BIND_UNORDERED_ACCESS)) != 0) return false;
  return true;
}

// Copies initial data into a freshly laid-out resource whose storage starts at `storage`: every
// byte of it, as rows of whole pitches fill each subresource. False when an entry is unusable.
bool CopyInitialData(Resource* resource, uint8_t* storage, const SubresourceData* data) {
  // All entries are checked before the first byte is copied. The array must hold one entry per
  // subresource, since its length is not passed in: a texture with 3 mips and 2 slices needs 6.
  for (uint32_t i = 0; i < resource->GetSubresourceCount(); ++i) {
    const SubresourceLayout& layout = resource->GetSubresourceLayout(i);
    if (data[i].sysMem == nullptr || data[i].sysMemPitch < layout.rowPitch) return false;
    // The slice pitch matters only when there is more than one depth slice, so 2D data may leave
    // it at zero. It must cover a whole slice: with rows of 256 bytes and 64 rows, at least 16384.
    if (layout.depth > 1 && data[i].sysMemSlicePitch < layout.rowPitch * layout.rowCount) return false;
  }
  for (uint32_t i = 0; i < resource->GetSubresourceCount(); ++i) {
    const SubresourceLayout& layout = resource->GetSubresourceLayout(i);
    uint8_t* out = storage + layout.offset;
    const uint8_t* in = static_cast<const uint8_t*>(data[i].sysMem);
    for (uint32_t z = 0; z < layout.depth; ++z) {
      for (uint32_t row = 0; row < layout.rowCount; ++row) {
        // Rows are copied one at a time because the caller's pitch may exceed the stored one. With
        // a stored pitch of 256 and a source pitch of 300, each row copies 256 bytes and skips 44.
        // The offsets are widened to 64 bits before multiplying so that large volumes do not wrap.
        std::memcpy(out + static_cast<uint64_t>(z) * layout.depthPitch + static_cast<uint64_t>(row) * layout.rowPitch,
                    in + static_cast<uint64_t>(z) * data[i].sysMemSlicePitch +
                        static_cast<uint64_t>(row) * data[i].sysMemPitch,
                    layout.rowPitch);
      }
    }
  }
  return true;
}

// Resolves a range of mips or slices against the `available` ones: a count of kAllRemaining
// means every one from the first.
bool ResolveSpan(uint32_t first, uint32_t count, uint32_t available, uint32_t* resolvedFirst,
                 uint32_t* resolvedCount) {
  // This test must come first, as the subtractions below would wrap round if first were beyond
  // available.
  if (first >= available) return false;
  if (count == kAllRemaining) count = available - first;
  // Comparing with what is left, rather than adding first and count, avoids overflow. With 10 mips
  // and first 3, kAllRemaining becomes 7; an explicit 7 passes and 8 is refused.
  if (count == 0 || count > available - first) return false;
  *resolvedFirst = first;
  *resolvedCount = count;
  return true;
}

// The mips a texture view covers.
bool ResolveMips(const Resource* resource, uint32_t firstMip, uint32_t mipCount, ViewRange* range) {
  return ResolveSpan(firstMip, mipCount, resource->GetMipLevels(), &range->firstMip, &range->mipCount);
}

// How a view of a 2D texture covers its slices.
enum class SliceShape { Plain, Array, Cube, Unsupported };

// The shape a target view's dimension names.
SliceShape TargetShape(uint32_t dimension, uint32_t plain, uint32_t array) {
  if (dimension == plain) return SliceShape::Plain;
  return dimension == array ? SliceShape::Array : SliceShape::Unsupported;
}

// The subresources a view of a 2D texture covers: its mips, and the first slice of a plain view,
// the slice range of an array view or the six faces of a cube view (over a cube texture).
bool ResolveTexture2DRange(const Resource* resource, SliceShape shape, uint32_t firstMip, uint32_t mipCount,
                           uint32_t firstSlice, uint32_t sliceCount, ViewRange* range) {
  // The range may be partly filled when this returns false, so callers use it only on success.
  if (!ResolveMips(resource, firstMip, mipCount, range)) return false;
  switch (shape) {
    // A plain view ignores the slice arguments, so whatever a description holds there does no
    // harm.
    case SliceShape::Plain:
      range->firstSlice = 0;
      range->sliceCount = 1;
      return true;
    case SliceShape::Array:
      return ResolveSpan(firstSlice, sliceCount, resource->GetArraySize(), &range->firstSlice, &range->sliceCount);
    case SliceShape::Cube:
      // Six faces can be assumed without checking the array size, because CreateTexture2D accepts
      // the cube flag only with a multiple of six slices. On a texture of 12 slices the view
      // covers the first cube.
      if ((resource->GetMiscFlags() & RESOURCE_MISC_TEXTURECUBE) == 0) return false;
      range->firstSlice = 0;
      range->sliceCount = 6;
      return true;
    case SliceShape::Unsupported: break;
  }
  return false;
}

// Typed, non-depth formats a shader may read or write.
bool IsShaderViewFormat(Format resourceFormat, Format viewFormat) {
  // Typeless formats say nothing about how to interpret the bits, so a view over typeless storage
  // must name a typed format that is compatible with it.
  const FormatInfo view = GetFormatInfo(viewFormat);
  return !view.typeless && !view.depth && IsViewFormatCompatible(resourceFormat, viewFormat);
}

// The elements a buffer view reads: 32-bit words for a raw view (R32_TYPELESS over a buffer that
// allows raw views), the stride of a structured buffer (format unknown) or a typed format's
// element otherwise; the range of `count` from `first` must lie inside the buffer.
bool CheckBufferView(const Buffer* buffer, Format format, bool raw, uint32_t first, uint32_t count) {
  BufferDesc desc;
  buffer->GetDesc(&desc);
  // Zero stands for a format that does not suit this kind of buffer. The branches set a size only
  // when the format fits, and the check after them turns zero into a refusal.
  uint32_t elementSize = 0;
  if (raw) {
    if (format == FORMAT_R32_TYPELESS && (desc.miscFlags & RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS) != 0) elementSize = 4;
  } else if ((desc.miscFlags & RESOURCE_MISC_BUFFER_STRUCTURED) != 0) {
    if (format == FORMAT_UNKNOWN) elementSize = desc.structureByteStride;
  } else {
    const FormatInfo info = GetFormatInfo(format);
    if (!info.typeless && !info.depth && info.blockSize == 1) elementSize = info.bytesPerElement;
  }
  if (elementSize == 0 || count == 0) return false;
  // The sum and product are taken in 64 bits, since both operands come from the caller. For
  // 16-byte elements, first 4 and count 12 end at byte 256, which fits a 256-byte buffer exactly;
  // count 13 does not.
  return (static_cast<uint64_t>(first) + count) * elementSize <= desc.byteWidth;
}

// What every view creator checks first: an output to write, the failure a test may inject, and a
// resource bound for this kind of view (for target views, a 2D texture).
template <typename V>
Result StartView(V** view, const Resource* resource, Call call, uint32_t bindFlag, bool texture2DOnly) {
  // A null output or resource is refused before anything is written. Past this point the output is
  // null until Publish fills it, so callers need not clear it on their own error paths.
  if (view == nullptr || resource == nullptr) return kErrorInvalidArg;
  *view = nullptr;
  if (Fails(call)) return kErrorOutOfMemory;
  // The bind flags were fixed when the resource was created, so a view cannot add a use that the
  // resource was not made for.
  if ((resource->GetBindFlags() & bindFlag) == 0) return kErrorInvalidArg;
  if (texture2DOnly && resource->GetDimension() != ResourceDimension::Texture2D) return kErrorInvalidArg;
  return kOk;
}

// A target view's description and the subresources it covers: one mip, and the first slice of a
// plain 2D view or the slice range of an array view. Without a description the view covers the
// whole texture in its own format, as a 2D view or an array view of all its slices.
template <typename Desc, typename Dimension>
bool ResolveTargetView(const Resource* resource, const Desc* desc, Dimension plain, Dimension array, Desc* resolved,
                       ViewRange* range) {
  if (desc != nullptr) {
    *resolved = *desc;
  } else {
    // Only the format, shape and slice count are derived here; the other fields stay as the
    // caller's resolved holds them. A texture with 6 slices gets an array view of 6, one with a
    // single slice a plain view.
    resolved->format = resource->GetFormat();
    resolved->viewDimension = resource->GetArraySize() > 1 ? array : plain;
    resolved->arraySize = resource->GetArraySize();
  }
  // The mip count is fixed at 1 because a target view writes to a single mip level.
  return ResolveTexture2DRange(resource, TargetShape(resolved->viewDimension, plain, array), resolved->mipSlice, 1,
                               resolved->firstArraySlice, resolved->arraySize, range);
}

// Hands a created object out, or reports that there was no memory for it.
template <typename T>
Result Publish(T* created, T** out) {
  // The non-throwing new yields null instead of an exception, and this is where that becomes an
  // error code. The output is left alone then, as the creators have already cleared it.
  if (created == nullptr) return kErrorOutOfMemory;
  *out = created;
  return kOk;
}

bool IsVertexFormat(Format format) {
  const FormatInfo info = GetFormatInfo(format);
  return info.bytesPerElement != 0 && !info.typeless && !info.depth && info.blockSize == 1;
}

bool InRange(uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; }

// Direct3D 11 numbers its blend factors 1 to 11 and 14 to 19; 12 and 13 are a gap in the
// numbering, so a plain range check would accept two values that mean nothing.
bool IsBlendFactor(uint32_t value) { return InRange(value, 1, 19) && value != 12 && value != 13; }

}  // namespace

// The context's reference is taken over rather than added to: there is no AddRef here, and the
// destructor gives it back. The context must not be null.
Device::Device(FeatureLevel level, DeviceContext* immediate)
    : Object(ObjectKind::Device), featureLevel_(level), immediate_(immediate) {}

Device::~Device() {
  // The immediate context lets go of what it still binds when the device goes.
  immediate_->ResetState();
  // This drops only the device's own reference. A caller who took one through GetImmediateContext
  // can keep the context alive after the device is gone, which is why its state is reset first.
  immediate_->Release();
}

// The result is an untyped pointer, so the caller must cast it back to exactly the interface it
// asked for. No reference is added here.
void* Device::FindInterface(InterfaceId id) {
  if (id == InterfaceId::Device) return this;
  if (id == InterfaceId::Device5 && Environment::Get().Display().offersDevice5) {
    // The cast holds because CreateDevice always builds a Device5. The environment decides only
    // whether the newer interface is admitted to, so callers can meet a system without it.
    return static_cast<Device5*>(this);
  }
  return nullptr;
}

Result Device::CreateTexture2D(const Texture2DDesc* desc, const SubresourceData* initialData, Texture2D** texture) {
  if (texture == nullptr || desc == nullptr) return kErrorInvalidArg;
  *texture = nullptr;
  if (Fails(Call::CreateTexture2D)) return kErrorOutOfMemory;
  if (!InRange(desc->width, 1, kMaxTexture2DSize) || !InRange(desc->height, 1, kMaxTexture2DSize) ||
      !InRange(desc->arraySize, 1, kMaxArraySize)) {
    return kErrorInvalidArg;
  }
  const uint32_t fullChain = FullMipCount(desc->width, desc->height, 1);
  // A level count of zero asks for the full chain down to 1x1. For 1024x256 that is 11 levels, so
  // 0 becomes 11, an explicit 11 passes and 12 is refused.
  const uint32_t mips = desc->mipLevels == 0 ? fullChain : desc->mipLevels;
  // Only single-sampled textures are supported, which keeps each subresource at one value per
  // texel.
  if (mips > fullChain || desc->sampleDesc.count != 1 || desc->sampleDesc.quality != 0) return kErrorInvalidArg;
  if (!CheckUsage(desc->usage, desc->bindFlags, desc->cpuAccessFlags, initialData != nullptr)) {
    return kErrorInvalidArg;
  }
  if (!CheckTextureBinding(desc->format, desc->bindFlags)) return kErrorInvalidArg;
  if ((desc->miscFlags & ~RESOURCE_MISC_TEXTURECUBE) != 0) return kErrorInvalidArg;
  // A cube needs six faces, so the slice count must be a multiple of six: 6 and 12 pass, 8 does
  // not.
  if ((desc->miscFlags & RESOURCE_MISC_TEXTURECUBE) != 0 && desc->arraySize % 6 != 0) return kErrorInvalidArg;

  Texture2D* created = new (std::nothrow) Texture2D();
  if (created == nullptr) return kErrorOutOfMemory;
  created->desc_ = *desc;
  // The stored description gets the resolved count in place of a requested zero, so it matches the
  // storage that is laid out.
  created->desc_.mipLevels = mips;
  created->usage_ = desc->usage;
  created->bindFlags_ = desc->bindFlags;
  created->cpuAccessFlags_ = desc->cpuAccessFlags;
  created->miscFlags_ = desc->miscFlags;
  // The order matters: the storage is asked for only after LayOutTexture has succeeded, and
  // CopyInitialData reads the subresource layouts it set up. If either fails, the half-built
  // texture is released and the caller's pointer stays null.
  if (!created->LayOutTexture(desc->format, desc->width, desc->height, 1, mips, desc->arraySize) ||
      (initialData != nullptr && !CopyInitialData(created, created->storage_.DataToOverwrite(), initialData))) {
    created->Release();
    return kErrorInvalidArg;
  }
  *texture = created;
  return kOk;
}

Result Device::CreateTexture3D(const Texture3DDesc* desc, const SubresourceData* initialData, Texture3D** texture) {
  if (texture == nullptr || desc == nullptr) return kErrorInvalidArg;
  *texture = nullptr;
  if (Fails(Call::CreateTexture3D)) return kErrorOutOfMemory;
  if (!InRange(desc->width, 1, kMaxTexture3DSize) || !InRange(desc->height, 1, kMaxTexture3DSize) ||
      !InRange(desc->depth, 1, kMaxTexture3DSize)) {
    return kErrorInvalidArg;
  }
  const uint32_t fullChain = FullMipCount(desc->width, desc->height, desc->depth);
  const uint32_t mips = desc->mipLevels == 0 ? fullChain : desc->mipLevels;
  // Depth-stencil has to be refused here, as CheckTextureBinding looks only at the format and
  // would allow it for a depth-capable one. Volumes also take no misc flags, so a cube flag is an
  // error.
  if (mips > fullChain || desc->miscFlags != 0 || (desc->bindFlags & BIND_DEPTH_STENCIL) != 0) {
    return kErrorInvalidArg;
  }
  if (!CheckUsage(desc->usage, desc->bindFlags, desc->cpuAccessFlags, initialData != nullptr) ||
      !CheckTextureBinding(desc->format, desc->bindFlags)) {
    return kErrorInvalidArg;
  }
  Texture3D* created = new (std::nothrow) Texture3D();
  if (created == nullptr) return kErrorOutOfMemory;
  created->desc_ = *desc;
  created->desc_.mipLevels = mips;
  created->usage_ = desc->usage;
  created->bindFlags_ = desc->bindFlags;
  created->cpuAccessFlags_ = desc->cpuAccessFlags;
  created->miscFlags_ = desc->miscFlags;
  // A volume has one array slice, so its subresources are simply its mips, each holding all of its
  // depth slices.
  if (!created->LayOutTexture(desc->format, desc->width, desc->height, desc->depth, mips, 1) ||
      (initialData != nullptr && !CopyInitialData(created, created->storage_.DataToOverwrite(), initialData))) {
    created->Release();
    return kErrorInvalidArg;
  }
  *texture = created;
  return kOk;
}

Result Device::CreateBuffer(const BufferDesc* desc, const SubresourceData* initialData, Buffer** buffer) {
  // Only the presence of initial data is passed on, because an immutable buffer is refused without
  // it. The data itself is stored once the buffer exists.
  const Result made = MakeBuffer(desc, initialData != nullptr, buffer);
  // A failure must return before the code below, which dereferences the output: it may be null
  // itself or point to null.
  if (Failed(made) || initialData == nullptr) return made;
  // The source pointer is checked only now, so the finished buffer has to be given back. The
  // pitches in the entry are not looked at, since a buffer is one run of bytes.
  if (initialData->sysMem == nullptr) {
    SafeRelease(*buffer);
    return kErrorInvalidArg;
  }
  (*buffer)->storage_.StoreInitial(static_cast<const uint8_t*>(initialData->sysMem));
  return made;
}

// Lets the caller write the contents straight into the buffer's storage, which saves preparing
// them elsewhere and copying. The filler receives only a pointer, so it must know the size and
// stay within byteWidth.
Result Device::CreateBufferFilledInPlace(const BufferDesc* desc, const BufferFiller& fill, Buffer** buffer) {
  if (!fill) {
    if (buffer != nullptr) *buffer = nullptr;
    return kErrorInvalidArg;
  }
  // Passing true counts the filler as initial data, so immutable buffers can be made this way too.
  // The filler runs only if creation succeeded.
  const Result made = MakeBuffer(desc, true, buffer);
  if (Succeeded(made)) fill((*buffer)->storage_.Data());
  return made;
}

Result Device::MakeBuffer(const BufferDesc* desc, bool hasInitialData, Buffer** buffer) {
  if (buffer == nullptr || desc == nullptr) return kErrorInvalidArg;
  *buffer = nullptr;
  if (Fails(Call::CreateBuffer)) return kErrorOutOfMemory;
  // The upper limit is 1 GiB, or 1073741824 bytes, inclusive.
  if (desc->byteWidth == 0 || desc->byteWidth > (1u << 30)) return kErrorInvalidArg;
  constexpr uint32_t kBufferBindFlags = BIND_VERTEX_BUFFER | BIND_INDEX_BUFFER | BIND_CONSTANT_BUFFER |
                                        BIND_SHADER_RESOURCE | BIND_UNORDERED_ACCESS;
  if ((desc->bindFlags & ~kBufferBindFlags) != 0) return kErrorInvalidArg;
  // A constant buffer can have no other binding, and its size must be whole 16-byte registers: 32
  // bytes pass, 40 do not.
  if ((desc->bindFlags & BIND_CONSTANT_BUFFER) != 0 &&
      (desc->bindFlags != BIND_CONSTANT_BUFFER || desc->byteWidth % 16 != 0)) {
    return kErrorInvalidArg;
  }
  const uint32_t misc = desc->miscFlags;
  constexpr uint32_t kBufferMisc =
      RESOURCE_MISC_DRAWINDIRECT_ARGS | RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS | RESOURCE_MISC_BUFFER_STRUCTURED;
  if ((misc & ~kBufferMisc) != 0) return kErrorInvalidArg;
  if ((misc & RESOURCE_MISC_BUFFER_STRUCTURED) != 0) {
    // A structured buffer needs a stride of 1 to 2048 bytes, as views over it count in strides. It
    // cannot also be raw or hold indirect arguments, nor serve as vertex, index or constant
    // buffer.
    if (desc->structureByteStride == 0 || desc->structureByteStride > 2048 ||
        (misc & (RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS | RESOURCE_MISC_DRAWINDIRECT_ARGS)) != 0 ||
        (desc->bindFlags & (BIND_VERTEX_BUFFER | BIND_INDEX_BUFFER | BIND_CONSTANT_BUFFER)) != 0) {
      return kErrorInvalidArg;
    }
  }
  if ((misc & RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS) != 0 && (desc->bindFlags & BIND_CONSTANT_BUFFER) != 0) {
    return kErrorInvalidArg;
  }
  if (!CheckUsage(desc->usage, desc->bindFlags, desc->cpuAccessFlags, hasInitialData)) return kErrorInvalidArg;
  Buffer* created = new (std::nothrow) Buffer();
  if (created == nullptr) return kErrorOutOfMemory;
  created->desc_ = *desc;
  created->usage_ = desc->usage;
  created->bindFlags_ = desc->bindFlags;
  created->cpuAccessFlags_ = desc->cpuAccessFlags;
  created->miscFlags_ = desc->miscFlags;
  created->LayOutBuffer(desc->byteWidth);
  *buffer = created;
  return kOk;
}

Result Device::CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                        ShaderResourceView** view) {
  if (const Result start = StartView(view, resource, Call::CreateShaderResourceView, BIND_SHADER_RESOURCE, false);
      Failed(start)) {
    return start;
  }
  ShaderResourceViewDesc resolved;
  if (desc != nullptr) {
    resolved = *desc;
  } else {
    // A buffer has no default view, because neither its element format nor a range of elements can
    // be derived from the resource.
    if (resource->GetDimension() == ResourceDimension::Buffer) return kErrorInvalidArg;
    resolved.format = resource->GetFormat();
    if (resource->GetDimension() == ResourceDimension::Texture3D) {
      // The order of these tests matters: a cube texture has at least six slices, so testing the
      // array size first would turn it into an array view.
      resolved.viewDimension = SRV_DIMENSION_TEXTURE3D;
    } else if ((resource->GetMiscFlags() & RESOURCE_MISC_TEXTURECUBE) != 0) {
      resolved.viewDimension = SRV_DIMENSION_TEXTURECUBE;
    } else if (resource->GetArraySize() > 1) {
      resolved.viewDimension = SRV_DIMENSION_TEXTURE2DARRAY;
      resolved.arraySize = resource->GetArraySize();
    } else {
      resolved.viewDimension = SRV_DIMENSION_TEXTURE2D;
    }
  }

  // For a buffer this range is not filled in; the elements covered are found in the resolved
  // description.
  ViewRange range;
  bool valid = false;
  switch (resource->GetDimension()) {
    case ResourceDimension::Buffer: {
      const bool raw =
          resolved.viewDimension == SRV_DIMENSION_BUFFEREX && (resolved.flags & BUFFEREX_SRV_FLAG_RAW) != 0;
      const bool buffer =
          resolved.viewDimension == SRV_DIMENSION_BUFFER || resolved.viewDimension == SRV_DIMENSION_BUFFEREX;
      // A view is either raw, through the extended dimension with its raw flag, or an ordinary one
      // without flags. The raw choice decides whether CheckBufferView counts in 4-byte words.
      valid = (raw || (buffer && resolved.flags == 0)) &&
              CheckBufferView(static_cast<const Buffer*>(resource), resolved.format, raw, resolved.firstElement,
                              resolved.numElements);
      break;
    }
    case ResourceDimension::Texture2D: {
      SliceShape shape = TargetShape(resolved.viewDimension, SRV_DIMENSION_TEXTURE2D, SRV_DIMENSION_TEXTURE2DARRAY);
      // TargetShape knows only plain and array views and reports a cube as unsupported, so the
      // cube case is put in afterwards.
      if (resolved.viewDimension == SRV_DIMENSION_TEXTURECUBE) shape = SliceShape::Cube;
      valid = IsShaderViewFormat(resource->GetFormat(), resolved.format) &&
              ResolveTexture2DRange(resource, shape, resolved.mostDetailedMip, resolved.mipLevels,
                                    resolved.firstArraySlice, resolved.arraySize, &range);
      break;
    }
    case ResourceDimension::Texture3D:
      valid = resolved.viewDimension == SRV_DIMENSION_TEXTURE3D &&
              IsShaderViewFormat(resource->GetFormat(), resolved.format) &&
              ResolveMips(resource, resolved.mostDetailedMip, resolved.mipLevels, &range);
      break;
  }
  if (!valid) return kErrorInvalidArg;
  return Publish(new (std::nothrow) ShaderResourceView(resource, range, resolved), view);
}

Result Device::CreateUnorderedAccessView(Resource* resource, const UnorderedAccessViewDesc* desc,
                                         UnorderedAccessView** view) {
  if (desc == nullptr) return kErrorInvalidArg;
  if (const Result start = StartView(view, resource, Call::CreateUnorderedAccessView, BIND_UNORDERED_ACCESS, false);
      Failed(start)) {
    return start;
  }
  ViewRange range;
  bool valid = false;
  switch (resource->GetDimension()) {
    case ResourceDimension::Buffer: {
      const bool structured = (resource->GetMiscFlags() & RESOURCE_MISC_BUFFER_STRUCTURED) != 0;
      const bool appendOrCounter = (desc->flags & (BUFFER_UAV_FLAG_APPEND | BUFFER_UAV_FLAG_COUNTER)) != 0;
      // Append and counter views exist only over structured buffers.
      valid = desc->viewDimension == UAV_DIMENSION_BUFFER &&
              (desc->flags & ~(BUFFER_UAV_FLAG_RAW | BUFFER_UAV_FLAG_APPEND | BUFFER_UAV_FLAG_COUNTER)) == 0 &&
              (!appendOrCounter || (structured && desc->format == FORMAT_UNKNOWN)) &&
              CheckBufferView(static_cast<const Buffer*>(resource), desc->format,
                              (desc->flags & BUFFER_UAV_FLAG_RAW) != 0, desc->firstElement, desc->numElements);
      break;
    }
    case ResourceDimension::Texture2D: {
      // This copy serves only as the place for ResolveTargetView to write to; the view itself is
      // built from the caller's description.
      UnorderedAccessViewDesc resolved;
      valid = IsShaderViewFormat(resource->GetFormat(), desc->format) &&
              ResolveTargetView(resource, desc, UAV_DIMENSION_TEXTURE2D, UAV_DIMENSION_TEXTURE2DARRAY, &resolved,
                                &range);
      break;
    }
    case ResourceDimension::Texture3D: {
      valid = desc->viewDimension == UAV_DIMENSION_TEXTURE3D &&
              IsShaderViewFormat(resource->GetFormat(), desc->format) &&
              ResolveMips(resource, desc->mipSlice, 1, &range);
      // The layout lookup below uses the mip as an index, so an invalid mip must leave before it.
      // The mip can serve as the subresource index because a volume has a single array slice.
      if (!valid) break;
      const uint32_t depth = resource->GetSubresourceLayout(desc->mipSlice).depth;
      // The W range is measured against the depth of the chosen mip, not of the whole texture. A
      // volume 64 deep has 16 slices at mip 2, so first 12 with size 4 fits and size 5 does not.
      valid = desc->firstWSlice < depth && (desc->wSize == kAllRemaining || desc->wSize <= depth - desc->firstWSlice);
      break;
    }
  }
  if (!valid) return kErrorInvalidArg;
  return Publish(new (std::nothrow) UnorderedAccessView(resource, range, *desc), view);
}

Result Device::CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc, RenderTargetView** view) {
  if (const Result start = StartView(view, resource, Call::CreateRenderTargetView, BIND_RENDER_TARGET, true);
      Failed(start)) {
    return start;
  }
  RenderTargetViewDesc resolved;
  ViewRange range;
  // ResolveTargetView has to run first, since it fills in the format tested next. Without a
  // description the format is the texture's own, so a typeless texture needs an explicit one.
  if (!ResolveTargetView(resource, desc, RTV_DIMENSION_TEXTURE2D, RTV_DIMENSION_TEXTURE2DARRAY, &resolved, &range) ||
      !IsShaderViewFormat(resource->GetFormat(), resolved.format)) {
    return kErrorInvalidArg;
  }
  return Publish(new (std::nothrow) RenderTargetView(resource, range, resolved), view);
}

Result Device::CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc, DepthStencilView** view) {
  if (const Result start = StartView(view, resource, Call::CreateDepthStencilView, BIND_DEPTH_STENCIL, true);
      Failed(start)) {
    return start;
  }
  DepthStencilViewDesc resolved;
  ViewRange range;
  // The format must be a depth format that fits the storage; typeless storage therefore needs a
  // description that names one. Only the two read-only flags are accepted.
  if (!ResolveTargetView(resource, desc, DSV_DIMENSION_TEXTURE2D, DSV_DIMENSION_TEXTURE2DARRAY, &resolved, &range) ||
      !GetFormatInfo(resolved.format).depth || !IsViewFormatCompatible(resource->GetFormat(), resolved.format) ||
      (resolved.flags & ~(DSV_READ_ONLY_DEPTH | DSV_READ_ONLY_STENCIL)) != 0) {
    return kErrorInvalidArg;
  }
  return Publish(new (std::nothrow) DepthStencilView(resource, range, resolved), view);
}

// Common path of the five stage creators. It writes to the output without testing it, so they pass
// the address of a local pointer and check the caller's own pointer themselves.
Result Device::CreateShader(Call call, ShaderStage stage, const void* code, uint64_t size, void* classLinkage,
                            Shader** shader) {
  *shader = nullptr;
  if (Fails(call)) return kErrorOutOfMemory;
  // The container is checked before a shader object is built from the bytes. Class linkage is not
  // supported, so a non-null one is an error.
  if (classLinkage != nullptr || !IsWellFormedContainer(code, size)) return kErrorInvalidArg;
  Shader* created = nullptr;
  switch (stage) {
    case ShaderStage::Vertex: created = new (std::nothrow) VertexShader(code, size); break;
    case ShaderStage::Hull: created = new (std::nothrow) HullShader(code, size); break;
    case ShaderStage::Domain: created = new (std::nothrow) DomainShader(code, size); break;
    case ShaderStage::Pixel: created = new (std::nothrow) PixelShader(code, size); break;
    case ShaderStage::Compute: created = new (std::nothrow) ComputeShader(code, size); break;
  }
  if (created == nullptr) return kErrorOutOfMemory;
  *shader = created;
  return kOk;
}

namespace {

// Hands a shader made by CreateShader out as its stage's class.
template <typename T>
Result AsStage(Result result, Shader* const* created, T** shader) {
  *shader = static_cast<T*>(*created);
  // The cast is sound because each caller pairs its stage with the class that CreateShader builds
  // for it. After a failure the pointer is null and stays null through the cast.
  return result;
}

}  // namespace

Result Device::CreateVertexShader(const void* code, uint64_t size, void* linkage, VertexShader** shader) {
  Shader* created = nullptr;
  if (shader == nullptr) return kErrorInvalidArg;
  // The address of the local is passed, not its value, because the order in which arguments are
  // evaluated is not fixed. AsStage reads it in its body, after CreateShader has run. The other
  // stage creators rely on the same thing.
  return AsStage(CreateShader(Call::CreateVertexShader, ShaderStage::Vertex, code, size, linkage, &created), &created,
                 shader);
}

Result Device::CreateHullShader(const void* code, uint64_t size, void* linkage, HullShader** shader) {
  Shader* created = nullptr;
  if (shader == nullptr) return kErrorInvalidArg;
  return AsStage(CreateShader(Call::CreateHullShader, ShaderStage::Hull, code, size, linkage, &created), &created,
                 shader);
}

Result Device::CreateDomainShader(const void* code, uint64_t size, void* linkage, DomainShader** shader) {
  Shader* created = nullptr;
  if (shader == nullptr) return kErrorInvalidArg;
  return AsStage(CreateShader(Call::CreateDomainShader, ShaderStage::Domain, code, size, linkage, &created), &created,
                 shader);
}

Result Device::CreatePixelShader(const void* code, uint64_t size, void* linkage, PixelShader** shader) {
  Shader* created = nullptr;
  if (shader == nullptr) return kErrorInvalidArg;
  return AsStage(CreateShader(Call::CreatePixelShader, ShaderStage::Pixel, code, size, linkage, &created), &created,
                 shader);
}

Result Device::CreateComputeShader(const void* code, uint64_t size, void* linkage, ComputeShader** shader) {
  Shader* created = nullptr;
  if (shader == nullptr) return kErrorInvalidArg;
  return AsStage(CreateShader(Call::CreateComputeShader, ShaderStage::Compute, code, size, linkage, &created),
                 &created, shader);
}

Result Device::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* code, uint64_t size,
                                 InputLayout** layout) {
  if (layout == nullptr) return kErrorInvalidArg;
  *layout = nullptr;
  if (Fails(Call::CreateInputLayout)) return kErrorOutOfMemory;
  // An empty layout may come with a null element array; it suits a shader whose inputs are all
  // system values.
  if (count > kInputElementLimit || (count > 0 && elements == nullptr)) return kErrorInvalidArg;
  std::vector<SignatureElement> signature;
  if (!ReadInputSignature(code, size, &signature)) return kErrorInvalidArg;
  for (uint32_t i = 0; i < count; ++i) {
    const InputElementDesc& element = elements[i];
    // The name must be known to be non-null before the signature comparison further down passes it
    // to strcasecmp.
    if (element.semanticName == nullptr || !IsVertexFormat(element.format) ||
        element.inputSlot >= kVertexBufferSlots || element.inputSlotClass > INPUT_PER_INSTANCE_DATA) {
      return kErrorInvalidArg;
    }
  }
  // Inputs the application must supply need an element of the same semantic.
  for (const SignatureElement& input : signature) {
    // System values such as the vertex index are supplied by the pipeline, so no element is needed
    // for them.
    if (input.systemValue != 0) continue;
    bool found = false;
    for (uint32_t i = 0; i < count && !found; ++i) {
      // HLSL semantics ignore case, so an element "TexCoord" with index 1 satisfies an input
      // "TEXCOORD" with index 1, but not one with index 0. Elements that match no input are
      // allowed.
      found = strcasecmp(elements[i].semanticName, input.semanticName.c_str()) == 0 &&
              elements[i].semanticIndex == input.semanticIndex;
    }
    if (!found) return kErrorInvalidArg;
  }
  InputLayout* created = new (std::nothrow) InputLayout();
  if (created == nullptr) return kErrorOutOfMemory;
  for (uint32_t i = 0; i < count; ++i) {
    auto element = std::make_unique<InputLayoutElement>();
    // The name is copied and the stored description pointed at the copy, so the caller's string
    // may go away after this call. Each element sits in its own allocation: if the vector held
    // elements directly, growing it could move a short string and leave that pointer dangling.
    element->semanticName = elements[i].semanticName;
    element->desc = elements[i];
    element->desc.semanticName = element->semanticName.c_str();
    created->elements_.push_back(std::move(element));
  }
  *layout = created;
  return kOk;
}

Result Device::CreateBlendState(const BlendStateDesc* desc, BlendState** state) {
  if (state == nullptr || desc == nullptr) return kErrorInvalidArg;
  *state = nullptr;
  if (Fails(Call::CreateBlendState)) return kErrorOutOfMemory;
  // All target entries are checked, whether or not blending is enabled on them, so unused ones
  // need valid values too. The write mask has four bits, one per colour channel.
  for (const RenderTargetBlendDesc& target : desc->renderTarget) {
    if (!IsBlendFactor(target.srcBlend) || !IsBlendFactor(target.destBlend) ||
        !IsBlendFactor(target.srcBlendAlpha) || !IsBlendFactor(target.destBlendAlpha) ||
        !InRange(target.blendOp, 1, 5) || !InRange(target.blendOpAlpha, 1, 5) ||
        target.renderTargetWriteMask > 0x0F) {
      return kErrorInvalidArg;
    }
  }
  return Publish(new (std::nothrow) BlendState(*desc), state);
}

Result Device::CreateRasterizerState(const RasterizerStateDesc* desc, RasterizerState** state) {
  if (state == nullptr || desc == nullptr) return kErrorInvalidArg;
  *state = nullptr;
  if (Fails(Call::CreateRasterizerState)) return kErrorOutOfMemory;
  // These checks rely on the enumerators being consecutive between the two named ends.
  if (!InRange(desc->fillMode, FILL_WIREFRAME, FILL_SOLID) || !InRange(desc->cullMode, CULL_NONE, CULL_BACK)) {
    return kErrorInvalidArg;
  }
  return Publish(new (std::nothrow) RasterizerState(*desc), state);
}

Result Device::CreateDepthStencilState(const DepthStencilStateDesc* desc, DepthStencilState** state) {
  if (state == nullptr || desc == nullptr) return kErrorInvalidArg;
  *state = nullptr;
  if (Fails(Call::CreateDepthStencilState)) return kErrorOutOfMemory;
  const DepthStencilOpDesc* faces[2] = {&desc->frontFace, &desc->backFace};
  if (desc->depthWriteMask > DEPTH_WRITE_MASK_ALL || !InRange(desc->depthFunc, 1, 8)) return kErrorInvalidArg;
  // Both faces must hold valid operations even when the stencil test is off, so a description
  // cannot leave them at zero. Comparison functions and stencil operations both run from 1 to 8.
  for (const DepthStencilOpDesc* face : faces) {
    if (!InRange(face->stencilFailOp, 1, 8) || !InRange(face->stencilDepthFailOp, 1, 8) ||
        !InRange(face->stencilPassOp, 1, 8) || !InRange(face->stencilFunc, 1, 8)) {
      return kErrorInvalidArg;
    }
  }
  return Publish(new (std::nothrow) DepthStencilState(*desc), state);
}

Result Device::CreateSamplerState(const SamplerStateDesc* desc, SamplerState** state) {
  if (state == nullptr || desc == nullptr) return kErrorInvalidArg;
  *state = nullptr;
  if (Fails(Call::CreateSamplerState)) return kErrorOutOfMemory;
  const uint32_t filter = desc->filter;
  // Filters are bit patterns rather than consecutive numbers, so they are matched one by one. Only
  // uniform point, uniform linear and anisotropic filtering are accepted, each with or without
  // comparison; mixed modes are refused.
  const bool knownFilter = filter == FILTER_MIN_MAG_MIP_POINT || filter == FILTER_MIN_MAG_MIP_LINEAR ||
                           filter == FILTER_ANISOTROPIC || filter == FILTER_COMPARISON_MIN_MAG_MIP_POINT ||
                           filter == FILTER_COMPARISON_MIN_MAG_MIP_LINEAR || filter == FILTER_COMPARISON_ANISOTROPIC;
  if (!knownFilter || !InRange(desc->addressU, 1, 5) || !InRange(desc->addressV, 1, 5) ||
      !InRange(desc->addressW, 1, 5) || desc->maxAnisotropy > 16 || !InRange(desc->comparisonFunc, 1, 8)) {
    return kErrorInvalidArg;
  }
  return Publish(new (std::nothrow) SamplerState(*desc), state);
}

Result Device::CreateQuery(const QueryDesc* desc, Query** query) {
  if (query == nullptr || desc == nullptr) return kErrorInvalidArg;
  *query = nullptr;
  if (Fails(Call::CreateQuery)) return kErrorOutOfMemory;
  // The query kinds are ordered, so one comparison with the last supported kind bounds them.
  if (desc->query > QUERY_TIMESTAMP_DISJOINT || desc->miscFlags != 0) return kErrorInvalidArg;
  return Publish(new (std::nothrow) Query(*desc), query);
}

Result Device::CreateDeferredContext(uint32_t flags, DeviceContext** context) {
  if (context == nullptr) return kErrorInvalidArg;
  *context = nullptr;
  if (Fails(Call::CreateDeferredContext)) return kErrorOutOfMemory;
  if (flags != 0) return kErrorInvalidArg;
  // The argument true makes the context deferred, while CreateDevice passes false for the
  // immediate one. The template argument is spelled out because the new object and the output have
  // different pointer types, and deduction would fail.
  return Publish<DeviceContext>(new (std::nothrow) DeviceContext4(true), context);
}

void Device::GetImmediateContext(DeviceContext** context) {
  // The caller receives its own reference and must release it. The output pointer is not tested,
  // so it must not be null.
  immediate_->AddRef();
  *context = immediate_;
}

Result Device5::CreateFence(uint64_t initialValue, uint32_t flags, Fence** fence) {
  if (fence == nullptr) return kErrorInvalidArg;
  *fence = nullptr;
  if (Fails(Call::CreateFence)) return kErrorOutOfMemory;
  // The shared flag is accepted, but the fence is built from its initial value alone.
  if ((flags & ~FENCE_FLAG_SHARED) != 0) return kErrorInvalidArg;
  return Publish(new (std::nothrow) Fence(initialValue), fence);
}

Result CreateDevice(Object* adapter, DriverType driverType, void* software, uint32_t flags,
                    const FeatureLevel* featureLevels, uint32_t featureLevelCount, uint32_t sdkVersion,
                    Device** device, FeatureLevel* reachedLevel, DeviceContext** immediateContext) {
  // All three outputs are optional, so each is tested before it is written.
  if (device != nullptr) *device = nullptr;
  if (immediateContext != nullptr) *immediateContext = nullptr;
  // Unlike the other creators, an injected failure here reports an unsupported device rather than
  // lack of memory.
  if (Environment::Get().ShouldFail(Call::CreateDevice)) return kErrorUnsupported;
  if (sdkVersion != kSdkVersion || software != nullptr || flags != 0) return kErrorInvalidArg;
  // An explicit adapter requires the unknown driver type, and without an adapter a concrete type
  // must be named. Both mismatches are refused.
  if (adapter != nullptr ? driverType != DRIVER_TYPE_UNKNOWN : driverType == DRIVER_TYPE_UNKNOWN) {
    return kErrorInvalidArg;
  }
  if (adapter != nullptr && adapter->GetKind() != ObjectKind::Adapter) return kErrorInvalidArg;
  FeatureLevel level = FEATURE_LEVEL_11_1;
  if (featureLevels != nullptr && featureLevelCount > 0) {
    bool found = false;
    for (uint32_t i = 0; i < featureLevelCount && !found; ++i) {
      // The first supported entry wins in the caller's order, not the highest: a list of 11_0 then
      // 11_1 yields 11_0. Other levels are skipped, and without a list the result is 11_1.
      if (featureLevels[i] == FEATURE_LEVEL_11_1 || featureLevels[i] == FEATURE_LEVEL_11_0) {
        level = featureLevels[i];
        found = true;
      }
    }
    if (!found) return kErrorUnsupported;
  }
  // The context comes first because the device's constructor takes it over. If the device cannot
  // be allocated, nobody else owns the context, so it is released here.
  DeviceContext* context = new (std::nothrow) DeviceContext4(false);
  if (context == nullptr) return kErrorOutOfMemory;
  Device* created = new (std::nothrow) Device5(level, context);
  if (created == nullptr) {
    context->Release();
    return kErrorOutOfMemory;
  }
  if (reachedLevel != nullptr) *reachedLevel = level;
  // This must happen before the device may be released below. A caller who wants only the context
  // then holds its own reference when the device's destructor drops the other.
  if (immediateContext != nullptr) created->GetImmediateContext(immediateContext);
  if (device != nullptr) {
    *device = created;
  } else {
    // With no output for it, the device is dropped again, so a caller can pass null just to learn
    // whether creation works and which level is reached.
    created->Release();
  }
  return kOk;
}

}  // namespace plat::d3d11

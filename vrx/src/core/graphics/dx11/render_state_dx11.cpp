/*
 * Turns the engine's fixed-function descriptors into Direct3D 11 state objects and hands them out
 * by index. A create call takes the lock and goes through FindOrCreate, which compares descriptor
 * bytes and, when none match, converts the descriptor, asks the device for the object and appends
 * it. An acquire call takes the same lock and returns the object with an added reference. Handles
 * are table indices, so they hold until Release empties the tables. RecreateSamplerStates and
 * Release replace or drop objects and then raise the generation, which tells renderers to forget
 * the pointers they kept.
 */
#include "core/graphics/dx11/render_state_dx11.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/debug/debug_print.h"
#include "platform/d3d11/d3d11_device.h"

namespace vrx {
namespace d3d = plat::d3d11;
namespace {

// The bytes of each descriptor that decide whether two states are the same.
constexpr std::size_t kBlendCompareBytes = offsetof(BlendDesc, independentBlend) + 1;
// These three are compared over their full size, so the sizes are pinned: a field that changes one
// stops the build until the comparison has been thought through. Padding inside such a struct
// would take part in the comparison and could make equal states look different.
static_assert(sizeof(RasterizerDesc) == 24 && sizeof(DepthStencilDesc) == 8 && sizeof(SamplerDesc) == 24);

// Being an exact non-template match, this overload wins over the template below for BlendDesc.
// Bytes after the first byte of independentBlend are left out of the comparison.
std::size_t CompareBytes(const BlendDesc&) { return kBlendCompareBytes; }
template <typename Desc>
std::size_t CompareBytes(const Desc&) {
  return sizeof(Desc);
}

// The engine numbers blend factors and operations, comparison functions and address modes as
// Direct3D 11 does, minus one.
uint32_t PlusOne(int32_t code) { return static_cast<uint32_t>(code) + 1u; }

// All eight targets are converted even when independentBlend is 0; Direct3D 11 then uses target 0
// for all of them. Factor code 0 becomes 1, which is the API's "zero" factor.
d3d::BlendStateDesc Convert(const BlendDesc& desc) {
  d3d::BlendStateDesc out;
  out.alphaToCoverageEnable = 0;
  out.independentBlendEnable = desc.independentBlend != 0 ? 1 : 0;
  for (uint32_t i = 0; i < 8; ++i) {
    const BlendTargetDesc& in = desc.targets[i];
    d3d::RenderTargetBlendDesc& target = out.renderTarget[i];
    target.blendEnable = in.blendEnable != 0 ? 1 : 0;
    target.renderTargetWriteMask = in.writeMask;
    target.srcBlend = PlusOne(in.srcBlend);
    target.destBlend = PlusOne(in.destBlend);
    target.blendOp = PlusOne(in.blendOp);
    target.srcBlendAlpha = PlusOne(in.srcBlendAlpha);
    target.destBlendAlpha = PlusOne(in.destBlendAlpha);
    target.blendOpAlpha = PlusOne(in.blendOpAlpha);
  }
  return out;
}

d3d::RasterizerStateDesc Convert(const RasterizerDesc& desc) {
  d3d::RasterizerStateDesc out;
  out.fillMode = static_cast<uint32_t>(desc.fillMode) + 2u;  // 0 wireframe, 1 solid
  // Codes other than 1 and 2 turn culling off.
  out.cullMode = desc.cullMode == 1 ? d3d::CULL_BACK : desc.cullMode == 2 ? d3d::CULL_FRONT : d3d::CULL_NONE;
  out.frontCounterClockwise = 0;
  out.depthBias = desc.depthBias;
  out.depthBiasClamp = desc.depthBiasClamp;
  out.slopeScaledDepthBias = desc.slopeScaledDepthBias;
  // Depth clipping has to be asked for here, because the structure is filled field by field; the
  // descriptor offers no way to turn it off.
  out.depthClipEnable = 1;
  out.scissorEnable = desc.scissorEnable != 0 ? 1 : 0;
  out.multisampleEnable = 0;
  out.antialiasedLineEnable = 0;
  return out;
}

d3d::DepthStencilStateDesc Convert(const DepthStencilDesc& desc) {
  d3d::DepthStencilStateDesc out;
  out.depthEnable = desc.depthEnable != 0 ? 1 : 0;
  out.depthWriteMask = desc.depthWrite != 0 ? d3d::DEPTH_WRITE_MASK_ALL : d3d::DEPTH_WRITE_MASK_ZERO;
  out.depthFunc = PlusOne(desc.depthFunc);
  // Stencil testing is off in all states made here. The masks and face operations are still given
  // valid values, so the whole description is defined.
  out.stencilEnable = 0;
  out.stencilReadMask = 0xFF;
  out.stencilWriteMask = 0xFF;
  for (d3d::DepthStencilOpDesc* face : {&out.frontFace, &out.backFace}) {
    face->stencilFailOp = d3d::STENCIL_OP_KEEP;
    face->stencilDepthFailOp = d3d::STENCIL_OP_KEEP;
    face->stencilPassOp = d3d::STENCIL_OP_KEEP;
    face->stencilFunc = d3d::COMPARISON_ALWAYS;
  }
  return out;
}

// The anisotropy comes from the caller and matters for filter code 2 alone. With that code, a
// setting of 8 gives 8, 32 is cut to 16, the limit of Direct3D 11, and 0 gives trilinear
// filtering.
d3d::SamplerStateDesc Convert(const SamplerDesc& desc, int32_t anisotropy) {
  d3d::SamplerStateDesc out;
  out.maxAnisotropy = 0;
  switch (desc.filter) {
    case 1: out.filter = d3d::FILTER_MIN_MAG_MIP_LINEAR; break;
    case 2:
      // Without an anisotropy setting anisotropic filtering falls back to trilinear.
      if (anisotropy > 0) {
        out.filter = d3d::FILTER_ANISOTROPIC;
        out.maxAnisotropy = static_cast<uint32_t>(anisotropy < 16 ? anisotropy : 16);
      } else {
        out.filter = d3d::FILTER_MIN_MAG_MIP_LINEAR;
      }
      break;
    case 3: out.filter = d3d::FILTER_COMPARISON_MIN_MAG_MIP_POINT; break;
    case 4: out.filter = d3d::FILTER_COMPARISON_MIN_MAG_MIP_LINEAR; break;
    default: out.filter = d3d::FILTER_MIN_MAG_MIP_POINT; break;
  }
  out.addressU = PlusOne(desc.addressU);
  out.addressV = PlusOne(desc.addressV);
  out.addressW = PlusOne(desc.addressW);
  out.mipLODBias = 0.0f;
  // The function is filled in for all filters, though the API uses it with the comparison filters,
  // codes 3 and 4, alone.
  out.comparisonFunc = PlusOne(desc.compareFunc);
  for (float& channel : out.borderColor) channel = 0.0f;
  // The widest float range leaves the choice of mip level unclamped.
  out.minLOD = -std::numeric_limits<float>::max();
  out.maxLOD = std::numeric_limits<float>::max();
  return out;
}

// The four Make overloads share one signature shape so that FindOrCreate can call them alike; the
// descriptor type selects the conversion and the device call. Kinds without a use for anisotropy
// leave that parameter unnamed.
d3d::Result Make(d3d::Device* device, const BlendDesc& desc, int32_t, d3d::BlendState** state) {
  const d3d::BlendStateDesc converted = Convert(desc);
  return device->CreateBlendState(&converted, state);
}

d3d::Result Make(d3d::Device* device, const RasterizerDesc& desc, int32_t, d3d::RasterizerState** state) {
  const d3d::RasterizerStateDesc converted = Convert(desc);
  return device->CreateRasterizerState(&converted, state);
}

d3d::Result Make(d3d::Device* device, const DepthStencilDesc& desc, int32_t, d3d::DepthStencilState** state) {
  const d3d::DepthStencilStateDesc converted = Convert(desc);
  return device->CreateDepthStencilState(&converted, state);
}

d3d::Result Make(d3d::Device* device, const SamplerDesc& desc, int32_t anisotropy, d3d::SamplerState** state) {
  const d3d::SamplerStateDesc converted = Convert(desc, anisotropy);
  return device->CreateSamplerState(&converted, state);
}

// The one pattern of the four caches: find an equal descriptor, else make and append the state.
template <typename Table, typename Desc>
uint32_t FindOrCreate(Table& table, d3d::Device* device, const Desc& desc, int32_t anisotropy, const char* kind) {
  // The search comes before the checks on device and capacity, so a known descriptor gets its
  // handle even with a null device or a full table. Anisotropy takes no part in the match: it is a
  // setting for the whole device, applied to existing samplers by RecreateSamplerStates.
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    if (std::memcmp(&table[i].desc, &desc, CompareBytes(desc)) == 0) return i;
  }
  if (device == nullptr) return kInvalidStateHandle;
  // A full table refuses: every handle it gave out stays the state it was given for.
  if (table.GetCount() >= RenderStateCacheDX11::kCapacity) {
    VRX_LOG(3, "the %s state cache is full (%u states)", kind, RenderStateCacheDX11::kCapacity);
    return kInvalidStateHandle;
  }
  // The pointer type is taken from the table's entry, which ties the table to the matching Make
  // overload. A refused state appends nothing, so a later request for it asks the device again.
  decltype(table[0].state) state = nullptr;
  if (d3d::Failed(Make(device, desc, anisotropy, &state))) return kInvalidStateHandle;
  typename std::remove_reference<decltype(table[0])>::type entry;
  // The entry takes over the reference that creation returned; ReleaseTable gives it back.
  entry.state = state;
  entry.desc = desc;
  table.Add(entry);
  // With three entries in the table the new one lands at index 3, the count becomes 4, and 3 is
  // returned.
  return table.GetCount() - 1;
}

// Callers hold the lock. The reference is added before they let it go, so a Release on another
// thread cannot destroy the object between the lookup and its use.
template <typename Table>
auto Acquire(Table& table, uint32_t handle) -> decltype(table[0].state) {
  if (handle >= table.GetCount() || table[handle].state == nullptr) return nullptr;
  table[handle].state->AddRef();
  return table[handle].state;
}

// Drops the cache's own references. Objects that someone else still references live on, but their
// handles are void once the table is cleared.
template <typename Table>
void ReleaseTable(Table& table) {
  for (auto& entry : table) d3d::SafeRelease(entry.state);
  table.Clear();
}

}  // namespace

// The lock spans search and append together; otherwise two threads asking for the same new state
// could both miss it and add it twice. The same holds for the three methods below.
uint32_t RenderStateCacheDX11::CreateBlendState(d3d::Device* device, const BlendDesc& desc) {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  return FindOrCreate(blend_, device, desc, 0, "blend");
}

uint32_t RenderStateCacheDX11::CreateRasterizerState(d3d::Device* device, const RasterizerDesc& desc) {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  return FindOrCreate(rasterizer_, device, desc, 0, "rasterizer");
}

uint32_t RenderStateCacheDX11::CreateDepthStencilState(d3d::Device* device, const DepthStencilDesc& desc) {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  return FindOrCreate(depthStencil_, device, desc, 0, "depth-stencil");
}

uint32_t RenderStateCacheDX11::CreateSamplerState(d3d::Device* device, const SamplerDesc& desc, int32_t anisotropy) {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  return FindOrCreate(sampler_, device, desc, anisotropy, "sampler");
}

void RenderStateCacheDX11::RecreateSamplerStates(d3d::Device* device, int32_t anisotropy) {
  if (device == nullptr) return;
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  // Entries are replaced at their own index, so handles stored in materials stay valid. The
  // descriptor is kept in the entry for this purpose.
  for (uint32_t i = 0; i < sampler_.GetCount(); ++i) {
    d3d::SamplerState* state = nullptr;
    // The new object is made before the old one is released, so that a refusal leaves the entry
    // with a usable state.
    if (d3d::Failed(Make(device, sampler_[i].desc, anisotropy, &state))) {
      VRX_LOG(3, "sampler state %u could not be made again; it keeps its previous settings", i);
      continue;
    }
    d3d::SafeRelease(sampler_[i].state);
    sampler_[i].state = state;
  }
  // Raised once after the whole pass, still under the lock. A renderer that sees the new number
  // finds the finished table when it acquires again.
  generation_.fetch_add(1, std::memory_order_acq_rel);
}

d3d::BlendState* RenderStateCacheDX11::AcquireBlendState(uint32_t handle) {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  return Acquire(blend_, handle);
}

d3d::RasterizerState* RenderStateCacheDX11::AcquireRasterizerState(uint32_t handle) {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  return Acquire(rasterizer_, handle);
}

d3d::DepthStencilState* RenderStateCacheDX11::AcquireDepthStencilState(uint32_t handle) {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  return Acquire(depthStencil_, handle);
}

d3d::SamplerState* RenderStateCacheDX11::AcquireSamplerState(uint32_t handle) {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  return Acquire(sampler_, handle);
}

// Also run by the destructor. A second run finds empty tables and merely raises the generation.
void RenderStateCacheDX11::Release() {
  plat::ScopedLock<plat::Mutex> lock(mutex_);
  ReleaseTable(blend_);
  ReleaseTable(rasterizer_);
  ReleaseTable(depthStencil_);
  ReleaseTable(sampler_);
  generation_.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace vrx

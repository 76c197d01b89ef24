/*
 * Carries out the engine's bind, draw, dispatch and copy calls on one Direct3D 11 context,
 * immediate or deferred, and leaves out many binds that would change nothing. Setters compare the
 * native object with what bound_ and the handle fields remember, and call the context on a
 * difference. ForgetBoundStates must therefore run whenever the context's state changes behind the
 * renderer's back, as when the context is replaced or a command list is finished or executed.
 * State handles are resolved through LookUpState, which keeps pointers from the device's state
 * cache for as long as its generation lasts. Draw calls first bring the pixel stage's draw
 * constants up to date.
 */
#include "core/graphics/dx11/renderer_dx11.h"

#include <algorithm>
#include <iterator>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/graphics/dx11/render_state_dx11.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "core/graphics/dx11/texture_dx11.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
namespace d3d = plat::d3d11;
namespace {

// Room for the four 32-bit values that UpdateDrawConstants writes: 4 x 4 = 16 bytes, which is also
// the step in which Direct3D 11 sizes constant buffers.
constexpr uint32_t kDrawConstantsBytes = 16;

// What a remembered slot names while the renderer does not know what its context holds there.
const char kUnknownBindingTag = 0;
// The address of a private variable equals neither null nor the address of a native object. A slot
// holding it fails the next comparison, so even binding null reaches the context.
const void* const kUnknownBinding = &kUnknownBindingTag;
// The mask is one 32-bit word with a bit for each register; a shift by 32 or more would be
// undefined.
constexpr uint32_t kBC4MaskRegisters = 32;

// Indexed by the engine's topology code, so the order matters: code 3 selects the triangle list.
constexpr d3d::PrimitiveTopology kTopologies[] = {
    d3d::PRIMITIVE_TOPOLOGY_POINTLIST,     d3d::PRIMITIVE_TOPOLOGY_LINELIST,
    d3d::PRIMITIVE_TOPOLOGY_LINESTRIP,     d3d::PRIMITIVE_TOPOLOGY_TRIANGLELIST,
    d3d::PRIMITIVE_TOPOLOGY_TRIANGLESTRIP, d3d::PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST,
};

// The Direct3D 11 objects behind the engine's; every object of the Direct3D 11 device is of its
// Direct3D 11 form, and null stays null.
d3d::ShaderResourceView* ShaderView(Texture* texture) {
  return texture != nullptr ? static_cast<TextureDX11*>(texture)->GetShaderView() : nullptr;
}
// The overloads let one expression, such as BufferOf(Objects(buffer)), serve vertex, index and
// general buffers. The result points into the engine's buffer and carries no ownership.
const BufferObjectsDX11* Objects(VertexBuffer* buffer) {
  return buffer != nullptr ? &static_cast<VertexBufferDX11*>(buffer)->GetObjects() : nullptr;
}
const BufferObjectsDX11* Objects(IndexBuffer* buffer) {
  return buffer != nullptr ? &static_cast<IndexBufferDX11*>(buffer)->GetObjects() : nullptr;
}
const BufferObjectsDX11* Objects(GPUBuffer* buffer) {
  return buffer != nullptr ? &static_cast<GPUBufferDX11*>(buffer)->GetObjects() : nullptr;
}
// Null passes through both steps, so a null engine buffer ends up as a null native pointer, which
// unbinds the slot.
d3d::Buffer* BufferOf(const BufferObjectsDX11* objects) { return objects != nullptr ? objects->buffer : nullptr; }
d3d::ShaderResourceView* ShaderView(const BufferObjectsDX11* objects) {
  return objects != nullptr ? objects->shaderView : nullptr;
}
d3d::UnorderedAccessView* AccessView(const BufferObjectsDX11* objects) {
  return objects != nullptr ? objects->accessView : nullptr;
}
d3d::Buffer* BufferOf(ConstantBuffer* buffer) {
  return buffer != nullptr ? static_cast<ConstantBufferDX11*>(buffer)->GetBuffer() : nullptr;
}

// Null without a device. The state setters test for that before they call LookUpState, which uses
// the pointer unchecked.
RenderStateCacheDX11* States(RenderDevice* device) {
  return device != nullptr ? &static_cast<RenderDeviceDX11*>(device)->GetStates() : nullptr;
}

void BindAccess(d3d::DeviceContext* context, uint32_t reg, d3d::UnorderedAccessView* view,
                const uint32_t* initialCounts) {
  // Unordered access views are not remembered: the initial counts reset the views' hidden counters
  // as part of the bind, so skipping a repeated bind would lose that reset.
  if (context != nullptr) context->CSSetUnorderedAccessViews(reg, 1, &view, initialCounts);
}

// The input-layout variant the flags ask for.
uint32_t LayoutVariant(uint32_t flags) {
  // Bit 0 wins over the others: flags 1 and 7 both give variant 1. Otherwise 0 gives 0, 2 gives 2,
  // 4 gives 3 and 6 gives 4.
  if ((flags & 1) != 0) return 1;
  if ((flags & 2) != 0) return (flags & 4) != 0 ? 4 : 2;
  return (flags & 4) != 0 ? 3 : 0;
}

}  // namespace

// The label holds a reference to its fence and gives it up here.
DispatchLabel::~DispatchLabel() { d3d::SafeRelease(fence); }

// A renderer keeps one pointer slot for each handle the cache can give out. If the sizes drifted
// apart, handles past the smaller one would miss the fast path in LookUpState.
static_assert(RendererDX11::kStateHandles == RenderStateCacheDX11::kCapacity);

// Starts with nothing known about the context. The generation is set to kNoHandle to mark the
// pointer tables as filled from no cache yet, so the first lookup clears them.
RendererDX11::RendererDX11() {
  ForgetBoundStates();
  states_.generation = kNoHandle;
}

RendererDX11::~RendererDX11() { ReleaseAll(); }

// Reports success in all cases. A null device is accepted: no constant buffer is made, and the
// setters that take state handles then do nothing. The device is kept as a plain pointer, and this
// class does not delete it.
int RendererDX11::Initialize(RenderDevice* device) {
  device_ = device;
  states_.generation = kNoHandle;  // another device's states are not this one's
  if (device != nullptr && drawConstants_ == nullptr) {
    drawConstants_ = device->CreateConstantBuffer(kDrawConstantsBytes, 0, nullptr);
  }
  return 0;
}

int RendererDX11::Finalize() {
  ReleaseAll();
  return 0;
}

// Run by both Finalize and the destructor, so drawConstants_ is set to null after the delete to
// make a second run harmless.
void RendererDX11::ReleaseAll() {
  delete drawConstants_;
  drawConstants_ = nullptr;
  d3d::SafeRelease(commandList_);
  // The context holds references to what is bound to it. Clearing its state while the pointer is
  // still held lets those objects go even if someone else keeps the context alive.
  if (context_ != nullptr) context_->ClearState();
  ForgetBoundStates();
  states_.generation = kNoHandle;
  d3d::SafeRelease(context_);
}

void RendererDX11::SetContext(d3d::DeviceContext* context) {
  // The new reference is taken before the old one is dropped. When the same context is passed
  // again, the reverse order could destroy it in between.
  if (context != nullptr) context->AddRef();
  d3d::SafeRelease(context_);
  context_ = context;
  ForgetBoundStates();
}

// Marks the remembered bindings as unknown, so the next setter for each goes through to the
// context. It issues no context calls itself and unbinds nothing.
void RendererDX11::ForgetBoundStates() {
  currentBlend_ = currentRasterizer_ = currentDepthStencil_ = kNoHandle;
  for (uint32_t i = 0; i < kSamplerRegisters; ++i) psSamplers_[i] = csSamplers_[i] = kNoHandle;
  std::fill(std::begin(bound_.shaders), std::end(bound_.shaders), kUnknownBinding);
  bound_.inputLayout = kUnknownBinding;
  for (auto& stage : bound_.views) std::fill(std::begin(stage), std::end(stage), kUnknownBinding);
  for (auto& stage : bound_.constants) std::fill(std::begin(stage), std::end(stage), kUnknownBinding);
  std::fill(std::begin(bound_.vertexBuffers), std::end(bound_.vertexBuffers), kUnknownBinding);
  // Strides and offsets need no unknown value of their own: the buffer slot beside them already
  // fails the comparison. The index format works the same way.
  std::fill(std::begin(bound_.vertexStrides), std::end(bound_.vertexStrides), 0u);
  std::fill(std::begin(bound_.vertexOffsets), std::end(bound_.vertexOffsets), 0u);
  bound_.indexBuffer = kUnknownBinding;
  bound_.indexFormat = 0;
  bound_.topology = kNoHandle;
  std::fill(std::begin(bound_.targets), std::end(bound_.targets), kUnknownBinding);
  bound_.targetCount = kNoHandle;
  bound_.depthTarget = kUnknownBinding;
  std::fill(std::begin(bound_.viewport), std::end(bound_.viewport), 0);
  // Four integers have no spare value that could mean "unknown", so a separate flag says whether
  // they count. The draw mask needs one too, since 0 is a valid mask.
  bound_.viewportKnown = false;
  bound_.drawMask = 0;
  bound_.drawMaskKnown = false;
}

// True means the slot already holds the object and the caller can skip the bind. On false the new
// object has been recorded, so the caller must go on and bind it, or the record would be wrong.
bool RendererDX11::Remember(const void*& slot, const void* object) {
  if (slot == object) return true;
  slot = object;
  return false;
}

template <RendererDX11::SetBuffersFunction set>
void RendererDX11::BindConstants(Stage stage, uint32_t reg, d3d::Buffer* buffer) {
  if (context_ == nullptr) return;
  // The register test comes first and guards the array index. Registers past the remembered range
  // are still bound, just without the comparison.
  if (reg < kConstantRegisters && Remember(bound_.constants[stage][reg], buffer)) return;
  (context_->*set)(reg, 1, &buffer);
}

template <RendererDX11::SetViewsFunction set>
void RendererDX11::BindView(Stage stage, uint32_t reg, d3d::ShaderResourceView* view) {
  if (context_ == nullptr) return;
  // Textures and buffers read by the same stage share these slots, so a buffer view that replaces
  // a texture view at a register counts as a change.
  if (reg < kRememberedViewRegisters && Remember(bound_.views[stage][reg], view)) return;
  (context_->*set)(reg, 1, &view);
}

void RendererDX11::ClearRenderTarget(RenderTarget* target, vmath::Vector4 color, uint32_t viewIndex) {
  const float rgba[4] = {color.x, color.y, color.z, color.w};
  ClearRenderTarget(target, rgba, viewIndex);
}

// Works on the target passed in, bound or not, and leaves the remembered bindings alone. A target
// without a view at this index is skipped.
void RendererDX11::ClearRenderTarget(RenderTarget* target, const float* color, uint32_t viewIndex) {
  if (context_ == nullptr || target == nullptr || color == nullptr) return;
  d3d::RenderTargetView* view = static_cast<RenderTargetDX11*>(target)->GetColorView(viewIndex);
  if (view != nullptr) context_->ClearRenderTargetView(view, color);
}

void RendererDX11::ClearDepthStencil(RenderTarget* target, float depth, uint8_t stencil, uint32_t flags,
                                     uint32_t viewIndex) {
  if (context_ == nullptr || target == nullptr) return;
  // The last argument asks for the view that is not read-only, since clearing writes to it.
  d3d::DepthStencilView* view = static_cast<RenderTargetDX11*>(target)->GetDepthView(viewIndex, false);
  // Bits other than depth and stencil are stripped before the flags reach the API.
  if (view != nullptr) context_->ClearDepthStencilView(view, flags & (d3d::CLEAR_DEPTH | d3d::CLEAR_STENCIL), depth, stencil);
}

// Closes the recording of a deferred context into commandList_, where it waits for
// ExecuteCommandList. Returns 0 on success and 1 otherwise; an immediate context has nothing to
// finish and gives 1.
int RendererDX11::FinishCommandList() {
  if (context_ == nullptr || !context_->IsDeferred()) return 1;
  // A list finished before and never executed is dropped.
  d3d::SafeRelease(commandList_);
  if (d3d::Failed(context_->FinishCommandList(0, &commandList_))) return 1;
  // Finishing without restoring leaves the deferred context in the default state.
  ForgetBoundStates();
  return 0;
}

// Replays the finished list on the device's immediate context. It needs a preceding successful
// FinishCommandList and returns 1 without one. The list is released after use, so a second call in
// a row returns 1 as well.
int RendererDX11::ExecuteCommandList() {
  if (context_ == nullptr || !context_->IsDeferred() || commandList_ == nullptr || device_ == nullptr) return 1;
  d3d::DeviceContext* immediate = static_cast<RenderDeviceDX11*>(device_)->GetImmediateContext();
  if (immediate == nullptr) return 1;
  immediate->ExecuteCommandList(commandList_, 0);
  d3d::SafeRelease(commandList_);
  // Executing without restoring leaves the immediate context in the default state: what the
  // immediate renderer remembers binding no longer holds.
  Renderer* renderer = device_->GetImmediateRenderer();
  // Skipped when this renderer is itself the immediate one, because the next line covers that
  // case.
  if (renderer != nullptr && renderer != this) static_cast<RendererDX11*>(renderer)->ForgetBoundStates();
  ForgetBoundStates();
  return 0;
}

void RendererDX11::SetRenderTargets(uint32_t count, RenderTarget* const* targets, RenderTarget* depthTarget,
                                    bool readOnlyDepth, const uint32_t* viewIndices, uint32_t depthViewIndex) {
  if (context_ == nullptr) return;
  // Counts beyond the API's slots are cut down, which also keeps the loops inside the views array.
  const uint32_t bound = count < d3d::kRenderTargetSlots ? count : d3d::kRenderTargetSlots;
  d3d::RenderTargetView* views[d3d::kRenderTargetSlots] = {};
  for (uint32_t i = 0; i < bound; ++i) {
    const auto* target = static_cast<RenderTargetDX11*>(targets != nullptr ? targets[i] : nullptr);
    // A null target leaves a null view in its slot, and the targets after it keep their positions.
    // Without viewIndices, view 0 of each target is used.
    views[i] = target != nullptr ? target->GetColorView(viewIndices != nullptr ? viewIndices[i] : 0) : nullptr;
  }
  d3d::DepthStencilView* depth =
      depthTarget != nullptr ? static_cast<RenderTargetDX11*>(depthTarget)->GetDepthView(depthViewIndex, readOnlyDepth)
                             : nullptr;
  // The context unbinds the slots past the count, and the remembered ones past a known count are
  // null: with the same count only the slots bound need comparing.
  bool same = bound_.targetCount == bound && bound_.depthTarget == depth;
  // After binding two targets, a call with the same two views and depth view returns early. A call
  // with one target differs in count and goes through, which unbinds the second.
  for (uint32_t i = 0; i < bound && same; ++i) same = bound_.targets[i] == views[i];
  if (same) return;
  // The full array is copied, including the nulls past the count, so that no older view lingers in
  // the remembered slots.
  std::copy(std::begin(views), std::end(views), bound_.targets);
  bound_.targetCount = bound;
  bound_.depthTarget = depth;
  context_->OMSetRenderTargets(bound, views, depth);
}

void RendererDX11::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (context_ == nullptr) return;
  const int32_t rect[4] = {x, y, width, height};
  // The comparison uses the integers as given, before the conversion to float. The depth range is
  // fixed at 0 to 1 and so needs no comparison.
  if (bound_.viewportKnown && std::equal(std::begin(rect), std::end(rect), bound_.viewport)) return;
  std::copy(std::begin(rect), std::end(rect), bound_.viewport);
  bound_.viewportKnown = true;
  d3d::Viewport viewport;
  viewport.topLeftX = static_cast<float>(x);
  viewport.topLeftY = static_cast<float>(y);
  viewport.width = static_cast<float>(width);
  viewport.height = static_cast<float>(height);
  viewport.minDepth = 0.0f;
  viewport.maxDepth = 1.0f;
  context_->RSSetViewports(1, &viewport);
}

// Scissor rectangles are not remembered; each call with a context reaches it. They take effect
// when the bound rasterizer state has scissoring enabled.
void RendererDX11::SetScissorRect(const RenderRect& rect) {
  if (context_ == nullptr) return;
  const d3d::Rect scissor{rect.left, rect.top, rect.right, rect.bottom};
  context_->RSSetScissorRects(1, &scissor);
}

template <typename T>
T* RendererDX11::LookUpState(T** table, uint32_t handle, T* (RenderStateCacheDX11::*acquire)(uint32_t)) {
  RenderStateCacheDX11* states = States(device_);
  // Read before the object is acquired. If the cache changes in between, the pointer is stored
  // under the older number, and the next lookup discards it.
  const uint32_t generation = states->GetGeneration();
  if (generation != states_.generation) {
    // One generation covers all four kinds, so the four tables are emptied together, whichever
    // kind was asked for.
    std::fill(std::begin(states_.blend), std::end(states_.blend), nullptr);
    std::fill(std::begin(states_.rasterizer), std::end(states_.rasterizer), nullptr);
    std::fill(std::begin(states_.depthStencil), std::end(states_.depthStencil), nullptr);
    std::fill(std::begin(states_.samplers), std::end(states_.samplers), nullptr);
    states_.generation = generation;
  }
  // The usual path: a known handle is answered from the renderer's own table without taking the
  // cache's lock.
  if (handle < kStateHandles && table[handle] != nullptr) return table[handle];
  T* state = (states->*acquire)(handle);
  // A null result is not stored, so the handle is asked for again at the next lookup.
  if (state == nullptr) return nullptr;
  // The cache's own reference keeps the object while the generation lasts.
  if (handle < kStateHandles) table[handle] = state;
  // Gives back the reference Acquire added. The returned pointer is borrowed: callers bind it at
  // once and do not release it.
  state->Release();
  return state;
}

void RendererDX11::SetBlendState(uint32_t handle) {
  // kNoHandle means "leave the state as it is". The device test belongs here because LookUpState
  // relies on a state cache being there.
  if (context_ == nullptr || handle == kNoHandle || handle == currentBlend_ || States(device_) == nullptr) return;
  d3d::BlendState* state = LookUpState(states_.blend, handle, &RenderStateCacheDX11::AcquireBlendState);
  const float factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // A null state binds the API's default. The constant blend factor is zero, and the mask of all
  // ones lets all samples be written.
  context_->OMSetBlendState(state, factor, 0xFFFFFFFFu);
  currentBlend_ = handle;
}

void RendererDX11::SetRasterizerState(uint32_t handle) {
  if (context_ == nullptr || handle == kNoHandle || handle == currentRasterizer_ || States(device_) == nullptr) return;
  context_->RSSetState(LookUpState(states_.rasterizer, handle, &RenderStateCacheDX11::AcquireRasterizerState));
  currentRasterizer_ = handle;
}

void RendererDX11::SetDepthStencilState(uint32_t handle) {
  if (context_ == nullptr || handle == kNoHandle || handle == currentDepthStencil_ || States(device_) == nullptr) {
    return;
  }
  // The final 0 is the stencil reference value, which has no effect on the cache's states, since
  // they are made with stencil testing off.
  context_->OMSetDepthStencilState(
      LookUpState(states_.depthStencil, handle, &RenderStateCacheDX11::AcquireDepthStencilState), 0);
  currentDepthStencil_ = handle;
}

uint32_t RendererDX11::SetPrimitiveTopology(uint32_t type) {
  // A code outside the table gives kNoHandle and changes nothing. Valid codes give 0, even without
  // a context or when the topology is already set.
  if (type >= sizeof kTopologies / sizeof kTopologies[0]) return kNoHandle;
  if (context_ == nullptr || bound_.topology == type) return 0;
  bound_.topology = type;
  context_->IASetPrimitiveTopology(kTopologies[type]);
  return 0;
}

void RendererDX11::SetPSResource(uint32_t reg, Texture* texture) {
  if (context_ == nullptr) return;
  BindView<&d3d::DeviceContext::PSSetShaderResources>(kPS, reg, ShaderView(texture));
  if (reg < kBC4MaskRegisters) {
    const bool bc4 = texture != nullptr && static_cast<TextureDX11*>(texture)->IsBC4();
    // Records which pixel registers hold a BC4 texture, for the next draw to pass on to the
    // shader. With mask 1, a BC4 texture at register 3 gives 1 | 8 = 9; a texture of another
    // format there later clears the bit and gives 1 again. This runs even when BindView skipped
    // the bind.
    bc4Mask_ = bc4 ? bc4Mask_ | (1u << reg) : bc4Mask_ & ~(1u << reg);
  }
}

// The single-buffer form is a list of one and sets slot 0; the other slots are left alone.
void RendererDX11::SetVertexBuffer(VertexBuffer* buffer, uint32_t stride, uint32_t offset) {
  SetVertexBuffers(1, &buffer, &stride, &offset);
}

void RendererDX11::SetVertexBuffers(uint32_t count, VertexBuffer* const* buffers, const uint32_t* strides,
                                    const uint32_t* offsets) {
  if (context_ == nullptr) return;
  // The range starts at slot 0 and is cut to the API's slot count. With a count of 0 the
  // comparison below has nothing to check, so the call returns without touching the context.
  const uint32_t bound = std::min(count, d3d::kVertexBufferSlots);
  // Without buffers every slot of the range is unbound, with stride and offset 0.
  const auto native = [buffers](uint32_t i) { return buffers != nullptr ? BufferOf(Objects(buffers[i])) : nullptr; };
  const auto stride = [buffers, strides](uint32_t i) {
    return buffers != nullptr && strides != nullptr ? strides[i] : 0u;
  };
  const auto offset = [buffers, offsets](uint32_t i) {
    return buffers != nullptr && offsets != nullptr ? offsets[i] : 0u;
  };
  // Compared in place first: most calls rebind what the slots hold, and only a change needs the
  // native list built (for the slots bound; the context reads no further).
  bool same = true;
  for (uint32_t i = 0; i < bound && same; ++i) {
    // All three values must match: the same buffer with another stride or offset is a different
    // binding.
    same = bound_.vertexBuffers[i] == native(i) && bound_.vertexStrides[i] == stride(i) &&
           bound_.vertexOffsets[i] == offset(i);
  }
  if (same) return;
  d3d::Buffer* natives[d3d::kVertexBufferSlots];
  for (uint32_t i = 0; i < bound; ++i) {
    natives[i] = native(i);
    // Remembered slots and API slots share their numbering because the bind starts at 0. That lets
    // the remembered strides and offsets be passed directly as arguments below.
    bound_.vertexBuffers[i] = natives[i];
    bound_.vertexStrides[i] = stride(i);
    bound_.vertexOffsets[i] = offset(i);
  }
  context_->IASetVertexBuffers(0, bound, natives, bound_.vertexStrides, bound_.vertexOffsets);
}

void RendererDX11::SetIndexBuffer(IndexBuffer* buffer) {
  if (context_ == nullptr) return;
  // A stride of 2 means 16-bit indices; other strides are read as 32-bit. A null buffer gets the
  // 16-bit format as a filler while the slot is unbound.
  const d3d::Format format =
      buffer == nullptr || buffer->GetDesc().stride == 2 ? d3d::FORMAT_R16_UINT : d3d::FORMAT_R32_UINT;
  d3d::Buffer* native = BufferOf(Objects(buffer));
  if (bound_.indexBuffer == native && bound_.indexFormat == static_cast<uint32_t>(format)) return;
  bound_.indexBuffer = native;
  bound_.indexFormat = static_cast<uint32_t>(format);
  context_->IASetIndexBuffer(native, format, 0);
}

// The template argument names the context call and kVS names the row of remembered slots. The two
// must be of the same stage, here and in the setters like it; a mismatch would skip binds the
// stage still needs.
void RendererDX11::SetVSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) {
  BindConstants<&d3d::DeviceContext::VSSetConstantBuffers>(kVS, reg, BufferOf(buffer));
}

void RendererDX11::SetVSResource(uint32_t reg, GPUBuffer* buffer) {
  BindView<&d3d::DeviceContext::VSSetShaderResources>(kVS, reg, ShaderView(Objects(buffer)));
}

void RendererDX11::SetHSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) {
  BindConstants<&d3d::DeviceContext::HSSetConstantBuffers>(kHS, reg, BufferOf(buffer));
}

void RendererDX11::SetHSResource(uint32_t reg, GPUBuffer* buffer) {
  BindView<&d3d::DeviceContext::HSSetShaderResources>(kHS, reg, ShaderView(Objects(buffer)));
}

void RendererDX11::SetDSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) {
  BindConstants<&d3d::DeviceContext::DSSetConstantBuffers>(kDS, reg, BufferOf(buffer));
}

// Domain shader slots are separate from hull shader slots, so a buffer read by both stages has to
// be bound through both setters.
void RendererDX11::SetDSResource(uint32_t reg, GPUBuffer* buffer) {
  BindView<&d3d::DeviceContext::DSSetShaderResources>(kDS, reg, ShaderView(Objects(buffer)));
}

void RendererDX11::SetPSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) {
  BindConstants<&d3d::DeviceContext::PSSetConstantBuffers>(kPS, reg, BufferOf(buffer));
}

void RendererDX11::SetPSResource(uint32_t reg, GPUBuffer* buffer) {
  BindView<&d3d::DeviceContext::PSSetShaderResources>(kPS, reg, ShaderView(Objects(buffer)));
}

// Pixel and compute samplers have separate slots in the API, so each stage passes its own array of
// remembered handles.
uint32_t RendererDX11::SetPSSampler(uint32_t reg, uint32_t handle) {
  return BindSampler<&d3d::DeviceContext::PSSetSamplers>(psSamplers_, reg, handle);
}

template <RendererDX11::SetSamplerFunction set>
uint32_t RendererDX11::BindSampler(uint32_t* bound, uint32_t reg, uint32_t handle) {
  // Only a register out of range gives kNoHandle. The result is 0 even when the bind is skipped
  // because there is no context, no device or no change.
  if (reg >= kSamplerRegisters) return kNoHandle;
  if (context_ == nullptr || handle == kNoHandle || handle == bound[reg] || States(device_) == nullptr) return 0;
  // Samplers are remembered by handle rather than by pointer. A handle the cache does not know
  // yields null, which binds the API's default sampler.
  d3d::SamplerState* sampler = LookUpState(states_.samplers, handle, &RenderStateCacheDX11::AcquireSamplerState);
  (context_->*set)(reg, 1, &sampler);
  bound[reg] = handle;
  return 0;
}

void RendererDX11::SetCSConstantBuffer(uint32_t reg, ConstantBuffer* buffer) {
  BindConstants<&d3d::DeviceContext::CSSetConstantBuffers>(kCS, reg, BufferOf(buffer));
}

// Vertex and index buffers can be read by compute shaders through their shader view; a buffer
// without such a view binds null.
void RendererDX11::SetCSResource(uint32_t reg, VertexBuffer* buffer) {
  BindView<&d3d::DeviceContext::CSSetShaderResources>(kCS, reg, ShaderView(Objects(buffer)));
}

void RendererDX11::SetCSResource(uint32_t reg, IndexBuffer* buffer) {
  BindView<&d3d::DeviceContext::CSSetShaderResources>(kCS, reg, ShaderView(Objects(buffer)));
}

void RendererDX11::SetCSResource(uint32_t reg, GPUBuffer* buffer) {
  BindView<&d3d::DeviceContext::CSSetShaderResources>(kCS, reg, ShaderView(Objects(buffer)));
}

// Binds one view of the texture, picked by viewIndex, for compute writes. A null texture unbinds
// the register.
void RendererDX11::SetCSUnorderedAccess(uint32_t reg, Texture* texture, const uint32_t* initialCounts,
                                        uint32_t viewIndex) {
  BindAccess(context_, reg, texture != nullptr ? static_cast<TextureDX11*>(texture)->GetAccessView(viewIndex) : nullptr,
             initialCounts);
}

void RendererDX11::SetCSUnorderedAccess(uint32_t reg, VertexBuffer* buffer, const uint32_t* initialCounts) {
  BindAccess(context_, reg, AccessView(Objects(buffer)), initialCounts);
}

void RendererDX11::SetCSUnorderedAccess(uint32_t reg, IndexBuffer* buffer, const uint32_t* initialCounts) {
  BindAccess(context_, reg, AccessView(Objects(buffer)), initialCounts);
}

void RendererDX11::SetCSUnorderedAccess(uint32_t reg, GPUBuffer* buffer, const uint32_t* initialCounts) {
  BindAccess(context_, reg, AccessView(Objects(buffer)), initialCounts);
}

void RendererDX11::SetCSResource(uint32_t reg, Texture* texture) {
  BindView<&d3d::DeviceContext::CSSetShaderResources>(kCS, reg, ShaderView(texture));
}

uint32_t RendererDX11::SetCSSampler(uint32_t reg, uint32_t handle) {
  return BindSampler<&d3d::DeviceContext::CSSetSamplers>(csSamplers_, reg, handle);
}

// Shader and input layout are remembered apart, so the same shader with other flags changes just
// the layout. A null shader unbinds both.
void RendererDX11::SetVertexShader(VertexShader* shader, uint32_t layoutFlags) {
  if (context_ == nullptr) return;
  auto* dx11 = static_cast<VertexShaderDX11*>(shader);
  d3d::VertexShader* native = dx11 != nullptr ? dx11->GetShader() : nullptr;
  if (!Remember(bound_.shaders[kVS], native)) context_->VSSetShader(native, nullptr, 0);
  d3d::InputLayout* layout = dx11 != nullptr ? dx11->GetInputLayout(LayoutVariant(layoutFlags)) : nullptr;
  if (!Remember(bound_.inputLayout, layout)) context_->IASetInputLayout(layout);
}

void RendererDX11::ClearInputLayout() {
  // The first call after ForgetBoundStates still reaches the context, because the unknown marker
  // differs from null.
  if (context_ == nullptr || Remember(bound_.inputLayout, nullptr)) return;
  context_->IASetInputLayout(nullptr);
}

void RendererDX11::SetPixelShader(PixelShader* shader) {
  if (context_ == nullptr) return;
  d3d::PixelShader* native = shader != nullptr ? static_cast<PixelShaderDX11*>(shader)->GetShader() : nullptr;
  if (!Remember(bound_.shaders[kPS], native)) context_->PSSetShader(native, nullptr, 0);
}

// Null unbinds the stage. Tessellation is off when neither a hull nor a domain shader is bound, so
// both setters are needed to leave it.
void RendererDX11::SetHullShader(HullShader* shader) {
  if (context_ == nullptr) return;
  d3d::HullShader* native = shader != nullptr ? static_cast<HullShaderDX11*>(shader)->GetShader() : nullptr;
  if (!Remember(bound_.shaders[kHS], native)) context_->HSSetShader(native, nullptr, 0);
}

void RendererDX11::SetDomainShader(DomainShader* shader) {
  if (context_ == nullptr) return;
  d3d::DomainShader* native = shader != nullptr ? static_cast<DomainShaderDX11*>(shader)->GetShader() : nullptr;
  if (!Remember(bound_.shaders[kDS], native)) context_->DSSetShader(native, nullptr, 0);
}

void RendererDX11::SetComputeShader(ComputeShader* shader) {
  if (context_ == nullptr) return;
  d3d::ComputeShader* native = shader != nullptr ? static_cast<ComputeShaderDX11*>(shader)->GetShader() : nullptr;
  if (!Remember(bound_.shaders[kCS], native)) context_->CSSetShader(native, nullptr, 0);
}

// Unlike the draw calls, a dispatch does not update the draw constants, which are bound to the
// pixel stage alone.
void RendererDX11::Dispatch(uint32_t x, uint32_t y, uint32_t z) {
  if (context_ != nullptr) context_->Dispatch(x, y, z);
}

// The three group counts are read from the buffer on the GPU, starting at the given byte offset.
void RendererDX11::DispatchIndirect(GPUBuffer* arguments, uint32_t offset) {
  if (context_ != nullptr) context_->DispatchIndirect(BufferOf(Objects(arguments)), offset);
}

void RendererDX11::AllocateDispatchLabel(DispatchLabel* label, uint32_t, bool allocate) {
  // A label that already has a fence keeps it, so repeated calls create nothing new.
  if (!allocate || label == nullptr || label->fence != nullptr || device_ == nullptr) return;
  static_cast<RenderDeviceDX11*>(device_)->CreateDispatchLabel(label);
}

void RendererDX11::SignalDispatchLabel(DispatchLabel* label) {
  if (context_ == nullptr || label == nullptr || label->fence == nullptr) return;
  // Signalling a fence needs the newer context interface. Where the query fails, the label's value
  // and the counter stay as they were.
  d3d::DeviceContext4* context4 = nullptr;
  if (d3d::Failed(d3d::QueryInterface(context_, &context4))) return;
  ++signalCount_;
  // The counter belongs to the renderer and grows with each signal: the first label signalled gets
  // 1, the next 2. The label stores its number so IsDispatchLabelDone can look for it. The GPU
  // sets the fence after the work submitted before the signal.
  label->value = signalCount_;
  context4->Signal(label->fence, label->value);
  context4->Release();
}

bool RendererDX11::IsDispatchLabelDone(DispatchLabel* label) {
  // A label without a fence counts as done, so a caller polling it does not wait forever.
  if (label == nullptr || label->fence == nullptr) return true;
  // After a signal with value 5, the fence still reports its earlier number until the GPU gets
  // there; then it reads 5 and the label is done.
  return label->fence->GetCompletedValue() == label->value;
}

void RendererDX11::Draw(uint32_t vertexCount) {
  if (context_ == nullptr) return;
  // The constants must be current before the draw is issued, since texture binds may have changed
  // the BC4 mask since the last one. The other draw methods do the same.
  UpdateDrawConstants();
  context_->Draw(vertexCount, 0);
}

void RendererDX11::DrawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex) {
  if (context_ == nullptr) return;
  UpdateDrawConstants();
  context_->DrawIndexed(indexCount, firstIndex, baseVertex);
}

void RendererDX11::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                        int32_t baseVertex) {
  if (context_ == nullptr) return;
  UpdateDrawConstants();
  context_->DrawIndexedInstanced(indexCount, instanceCount, firstIndex, baseVertex, 0);
}

void RendererDX11::DrawIndexedInstancedIndirect(GPUBuffer* arguments, uint32_t offset) {
  if (context_ == nullptr) return;
  UpdateDrawConstants();
  // Index and instance counts come from the buffer at the byte offset, so the CPU does not see
  // them here.
  context_->DrawIndexedInstancedIndirect(BufferOf(Objects(arguments)), offset);
}

void RendererDX11::CopyResource(GPUBuffer* destination, GPUBuffer* source) {
  d3d::Buffer* to = BufferOf(Objects(destination));
  d3d::Buffer* from = BufferOf(Objects(source));
  // Copies the whole buffer. The API expects both to have the same size; if either side is null
  // the call does nothing.
  if (context_ != nullptr && to != nullptr && from != nullptr) context_->CopyResource(to, from);
}

// Markers nest in the API, so each BeginMarker needs its EndMarker on the same context.
void RendererDX11::BeginMarker(const char* name) {
  if (context_ != nullptr) context_->BeginEvent(name);
}

void RendererDX11::EndMarker() {
  if (context_ != nullptr) context_->EndEvent();
}

void* RendererDX11::Map(d3d::Resource* resource, bool read, bool wait) {
  if (context_ == nullptr || resource == nullptr) return nullptr;
  d3d::MappedSubresource mapped;
  // Writing discards the old contents, so the caller must fill in whatever is to be used later;
  // reading keeps them.
  const d3d::MapType type = read ? d3d::MAP_READ : d3d::MAP_WRITE_DISCARD;
  // For a read with wait false, a resource the GPU is still using gives null at once instead of
  // stalling. Only subresource 0 is mapped, and a non-null result must be followed by Unmap.
  if (d3d::Failed(context_->Map(resource, 0, type, wait ? 0u : d3d::MAP_FLAG_DO_NOT_WAIT, &mapped))) return nullptr;
  return mapped.data;
}

void RendererDX11::Unmap(d3d::Resource* resource) {
  if (context_ != nullptr && resource != nullptr) context_->Unmap(resource, 0);
}

void RendererDX11::UpdateDrawConstants() {
  if (context_ == nullptr || drawConstants_ == nullptr) return;
  // The buffer keeps what was uploaded last: the same mask is not written again.
  if (!bound_.drawMaskKnown || bound_.drawMask != bc4Mask_) {
    // The mask goes in the first word; the three zeros fill the buffer's 16 bytes.
    const uint32_t constants[4] = {bc4Mask_, 0, 0, 0};
    drawConstants_->Update(this, constants);
    bound_.drawMask = bc4Mask_;
    bound_.drawMaskKnown = true;
  }
  // Bound even when the contents were current, because the register may have been forgotten or
  // given another buffer since the last draw. When it still holds this buffer, BindConstants skips
  // the call.
  BindConstants<&d3d::DeviceContext::PSSetConstantBuffers>(kPS, kDrawConstantsRegister, BufferOf(drawConstants_));
}

plat::d3d11::DeviceContext* GetRendererContext(Renderer* renderer) {
  // Every renderer the Direct3D 11 device makes is a RendererDX11.
  return renderer != nullptr ? static_cast<RendererDX11*>(renderer)->GetContext() : nullptr;
}

}  // namespace vrx

// Device contexts of the Direct3D 11 stand-in. The immediate context acts on resource contents
// at once (clears, copies, updates, maps) and, while the environment records, logs every call;
// draws and dispatches are not rasterised but logged with a snapshot of the bound state. A
// deferred context records its calls into a command list that the immediate context replays.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d11/d3d11_base.h"
#include "platform/d3d11/d3d11_record.h"
#include "platform/d3d11/d3d11_resource.h"
#include "platform/d3d11/d3d11_types.h"

namespace plat::d3d11 {

class Device;

enum class Command : uint32_t {
  ClearRenderTargetView,
  ClearDepthStencilView,
  OMSetRenderTargets,
  OMSetBlendState,
  OMSetDepthStencilState,
  RSSetState,
  RSSetViewports,
  RSSetScissorRects,
  IASetPrimitiveTopology,
  IASetInputLayout,
  IASetVertexBuffers,
  IASetIndexBuffer,
  SetShader,
  SetShaderResources,
  SetConstantBuffers,
  SetSamplers,
  CSSetUnorderedAccessViews,
  Draw,
  DrawIndexed,
  DrawIndexedInstanced,
  DrawIndexedInstancedIndirect,
  Dispatch,
  DispatchIndirect,
  CopyResource,
  CopySubresourceRegion,
  UpdateSubresource,
  Map,
  Unmap,
  Begin,
  End,
  Flush,
  ClearState,
  ExecuteCommandList,
  Signal,
  BeginEvent,
  EndEvent,
};

// The bindings of one shader stage. Pointers name the bound objects without holding them.
struct StageBindings {
  const Shader* shader = nullptr;
  const Buffer* constantBuffers[kConstantBufferSlots] = {};
  const ShaderResourceView* resources[kShaderResourceSlots] = {};
  const SamplerState* samplers[kSamplerSlots] = {};
};

// The pipeline's bound state at one moment.
struct BoundState {
  const RenderTargetView* renderTargets[kRenderTargetSlots] = {};
  uint32_t renderTargetCount = 0;
  const DepthStencilView* depthStencil = nullptr;
  Viewport viewport;
  uint32_t viewportCount = 0;
  Rect scissor;
  uint32_t scissorCount = 0;
  const BlendState* blendState = nullptr;
  float blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t sampleMask = 0xFFFFFFFFu;
  const DepthStencilState* depthStencilState = nullptr;
  uint32_t stencilRef = 0;
  const RasterizerState* rasterizerState = nullptr;
  PrimitiveTopology topology = PRIMITIVE_TOPOLOGY_UNDEFINED;
  const InputLayout* inputLayout = nullptr;
  const Buffer* vertexBuffers[kVertexBufferSlots] = {};
  uint32_t vertexStrides[kVertexBufferSlots] = {};
  uint32_t vertexOffsets[kVertexBufferSlots] = {};
  const Buffer* indexBuffer = nullptr;
  Format indexFormat = FORMAT_UNKNOWN;
  uint32_t indexOffset = 0;
  StageBindings stages[kShaderStageCount];
  const UnorderedAccessView* computeUavs[kUnorderedAccessSlots] = {};
};

// A draw's or dispatch's view of the pipeline, with the contents of every bound constant buffer
// as they were at the call.
struct StateSnapshot {
  BoundState state;
  std::vector<uint8_t> constantData[kShaderStageCount][kConstantBufferSlots];

  const StageBindings& Stage(ShaderStage stage) const { return state.stages[static_cast<uint32_t>(stage)]; }
  const std::vector<uint8_t>& Constants(ShaderStage stage, uint32_t slot) const {
    return constantData[static_cast<uint32_t>(stage)][slot];
  }
};

// One call as a context executed it.
struct LogEntry {
  Command command = Command::Flush;
  ShaderStage stage = ShaderStage::Vertex;  // per-stage calls
  bool rejected = false;  // the real interface would refuse the call; it had no effect
  bool replayed = false;  // executed from a command list
  uint32_t args[6] = {};  // the call's integer arguments, in order
  float values[4] = {};   // colours and depth values
  const Object* objects[2] = {};  // the first objects named by the call
  std::shared_ptr<const StateSnapshot> snapshot;  // draws and dispatches
  std::string name;  // a marker's name
};

// Puts an object into a binding slot, which holds one reference on it; binding what the slot
// holds already changes no count.
template <typename Slot, typename Value>
void BindSlot(const Slot*& slot, Value* value) {
  Slot* object = value;
  if (object == slot) return;
  if (object != nullptr) object->AddRef();
  if (slot != nullptr) const_cast<Slot*>(slot)->Release();
  slot = object;
}

class DeviceContext : public Object {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::DeviceContext;

  bool IsDeferred() const { return deferred_; }

  void ClearRenderTargetView(RenderTargetView* view, const float color[4]);
  void ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil);
  void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depthStencil) {
    // A quiet context only binds, without an entry's set-up.
    if (count > kRenderTargetSlots || !CountQuietly()) {
      SetRenderTargetsLogged(count, views, depthStencil);
      return;
    }
    BindTargets(count, [views](uint32_t i) { return views != nullptr ? views[i] : nullptr; }, depthStencil);
  }
  void OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask);
  void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef);
  void RSSetState(RasterizerState* state);
  void RSSetViewports(uint32_t count, const Viewport* viewports);
  void RSSetScissorRects(uint32_t count, const Rect* rects);

  void IASetPrimitiveTopology(PrimitiveTopology topology);
  void IASetInputLayout(InputLayout* layout);
  void IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets);
  void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset);

  // Class instances are not supported: pass null and 0.
  void VSSetShader(VertexShader* shader, void* const*, uint32_t) { SetShaderAt(ShaderStage::Vertex, shader); }
  void HSSetShader(HullShader* shader, void* const*, uint32_t) { SetShaderAt(ShaderStage::Hull, shader); }
  void DSSetShader(DomainShader* shader, void* const*, uint32_t) { SetShaderAt(ShaderStage::Domain, shader); }
  void PSSetShader(PixelShader* shader, void* const*, uint32_t) { SetShaderAt(ShaderStage::Pixel, shader); }
  void CSSetShader(ComputeShader* shader, void* const*, uint32_t) { SetShaderAt(ShaderStage::Compute, shader); }

  void VSSetShaderResources(uint32_t s, uint32_t n, ShaderResourceView* const* v) {
    SetResourcesAt(ShaderStage::Vertex, s, n, v);
  }
  void HSSetShaderResources(uint32_t s, uint32_t n, ShaderResourceView* const* v) {
    SetResourcesAt(ShaderStage::Hull, s, n, v);
  }
  void DSSetShaderResources(uint32_t s, uint32_t n, ShaderResourceView* const* v) {
    SetResourcesAt(ShaderStage::Domain, s, n, v);
  }
  void PSSetShaderResources(uint32_t s, uint32_t n, ShaderResourceView* const* v) {
    SetResourcesAt(ShaderStage::Pixel, s, n, v);
  }
  void CSSetShaderResources(uint32_t s, uint32_t n, ShaderResourceView* const* v) {
    SetResourcesAt(ShaderStage::Compute, s, n, v);
  }

  void VSSetConstantBuffers(uint32_t s, uint32_t n, Buffer* const* b) {
    SetConstantBuffersAt(ShaderStage::Vertex, s, n, b);
  }
  void HSSetConstantBuffers(uint32_t s, uint32_t n, Buffer* const* b) {
    SetConstantBuffersAt(ShaderStage::Hull, s, n, b);
  }
  void DSSetConstantBuffers(uint32_t s, uint32_t n, Buffer* const* b) {
    SetConstantBuffersAt(ShaderStage::Domain, s, n, b);
  }
  void PSSetConstantBuffers(uint32_t s, uint32_t n, Buffer* const* b) {
    SetConstantBuffersAt(ShaderStage::Pixel, s, n, b);
  }
  void CSSetConstantBuffers(uint32_t s, uint32_t n, Buffer* const* b) {
    SetConstantBuffersAt(ShaderStage::Compute, s, n, b);
  }

  void VSSetSamplers(uint32_t s, uint32_t n, SamplerState* const* v) { SetSamplersAt(ShaderStage::Vertex, s, n, v); }
  void PSSetSamplers(uint32_t s, uint32_t n, SamplerState* const* v) { SetSamplersAt(ShaderStage::Pixel, s, n, v); }
  void CSSetSamplers(uint32_t s, uint32_t n, SamplerState* const* v) { SetSamplersAt(ShaderStage::Compute, s, n, v); }

  // Initial counts (null keeps the counters) are recorded, not interpreted.
  void CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count, UnorderedAccessView* const* views,
                                 const uint32_t* initialCounts);

  // Draws change nothing kept: on a quiet context they are only counted.
  void Draw(uint32_t vertexCount, uint32_t startVertex) {
    if (!CountQuietly()) LogDraw(vertexCount, startVertex);
  }
  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    if (!CountQuietly()) LogDrawIndexed(indexCount, startIndex, baseVertex);
  }
  void DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                            int32_t baseVertex, uint32_t startInstance) {
    if (!CountQuietly()) {
      LogDrawIndexedInstanced(indexCountPerInstance, instanceCount, startIndex, baseVertex, startInstance);
    }
  }
  // The argument buffer must have RESOURCE_MISC_DRAWINDIRECT_ARGS and hold the arguments at the
  // offset; otherwise the call is rejected.
  void DrawIndexedInstancedIndirect(Buffer* arguments, uint32_t offset);
  void Dispatch(uint32_t x, uint32_t y, uint32_t z) {
    if (!CountQuietly()) LogDispatch(x, y, z);
  }
  void DispatchIndirect(Buffer* arguments, uint32_t offset);

  void CopyResource(Resource* destination, Resource* source);
  // A null box copies the whole source subresource to (x, y, z).
  void CopySubresourceRegion(Resource* destination, uint32_t destinationSubresource, uint32_t x, uint32_t y,
                             uint32_t z, Resource* source, uint32_t sourceSubresource, const Box* box);
  // Refused on dynamic, immutable and staging resources, on depth-stencil resources, and (with a
  // box) on constant buffers.
  void UpdateSubresource(Resource* destination, uint32_t subresource, const Box* box, const void* data,
                         uint32_t rowPitch, uint32_t depthPitch);
  // Refused on immutable and default resources, for reading without CPU read access, for
  // writing without CPU write access, and for a subresource already mapped.
  Result Map(Resource* resource, uint32_t subresource, MapType type, uint32_t flags, MappedSubresource* mapped);
  void Unmap(Resource* resource, uint32_t subresource);

  void Begin(Query* query);
  void End(Query* query);
  // kFalse until the query has ended and its polls have run out; immediate context only.
  Result GetData(Query* query, void* data, uint32_t size, uint32_t flags);

  // GPU markers around a stretch of work: they change nothing and only reach the log (begin with
  // its name) while the environment records.
  void BeginEvent(const char* name);
  void EndEvent();

  void Flush();
  void ClearState();
  // Deferred contexts only.
  Result FinishCommandList(Bool32 restoreDeferredContextState, CommandList** commandList);
  // Immediate context only. The list runs from the default state; without restore the context is
  // left in the default state afterwards.
  void ExecuteCommandList(CommandList* commandList, Bool32 restoreContextState);

  // Stand-in only. The log holds the calls executed while the environment records (the last
  // ones, up to its record capacity).
  const std::deque<LogEntry>& GetLog() const { return log_.Records(); }
  void ClearLog() { log_.Clear(); }
  // Every call made on this context, deferred or not, counted once, recorded or not.
  uint64_t GetCallCount() const { return callCount_; }
  uint64_t CountCalls(Command command) const;
  const BoundState& GetBoundState() const { return state_; }

 protected:
  explicit DeviceContext(bool deferred);
  ~DeviceContext() override;
  void* FindInterface(InterfaceId id) override;

  using Operation = std::function<void(DeviceContext&)>;
  // Runs the operation now on an immediate context; records it on a deferred one. Taken as it
  // is, so that an immediate call wraps nothing and allocates nothing.
  template <typename F>
  void Run(F&& operation) {
    if (deferred_) {
      recorded_.emplace_back(std::forward<F>(operation));
    } else {
      operation(*this);
    }
  }
  // The entry of an executed call, to fill in: a new record of the log, or a scratch entry that
  // is dropped while nothing is recorded. Draws and dispatches pass their snapshot, markers their
  // name. Every call asks this, so the case of nothing kept and nothing left to drop is answered
  // here, inline.
  [[gnu::always_inline]] LogEntry& AddEntry(Command command) {
    if (GetRecordCapacity() == kRecordNothing && log_.Records().empty()) return scratch_;
    return AddEntry(command, nullptr, nullptr);
  }
  LogEntry& AddEntry(Command command, std::shared_ptr<const StateSnapshot> snapshot,
                     const std::string* name = nullptr);

 private:
  struct PendingMap;

  // An immediate context while nothing is kept or left to drop: a call only does its work, as
  // its entry would go nowhere.
  bool IsQuiet() const { return !deferred_ && GetRecordCapacity() == kRecordNothing && log_.Records().empty(); }
  // Counts a call that has no effect on a quiet context; false (nothing counted) otherwise.
  bool CountQuietly() {
    if (!IsQuiet()) return false;
    ++callCount_;
    return true;
  }
  StageBindings& StageState(ShaderStage stage) { return state_.stages[static_cast<uint32_t>(stage)]; }
  // The binds take their short path inline: one object into one slot of a quiet context (the
  // bulk of a frame's calls). False, with nothing done, when the call needs its full path.
  template <typename T>
  bool BindOneQuietly(const T** slots, uint32_t limit, uint32_t start, uint32_t count, T* const* objects) {
    if (count != 1 || start >= limit || objects == nullptr || !IsQuiet()) return false;
    ++callCount_;
    BindSlot(slots[start], objects[0]);
    return true;
  }
  void SetShaderAt(ShaderStage stage, Shader* shader) {
    if (!CountQuietly()) {
      SetShaderLogged(stage, shader);
      return;
    }
    BindSlot(StageState(stage).shader, shader);
  }
  void SetResourcesAt(ShaderStage stage, uint32_t start, uint32_t count, ShaderResourceView* const* views) {
    if (!BindOneQuietly(StageState(stage).resources, kShaderResourceSlots, start, count, views)) {
      BindResources(stage, start, count, views);
    }
  }
  void SetConstantBuffersAt(ShaderStage stage, uint32_t start, uint32_t count, Buffer* const* buffers) {
    // A buffer the slot cannot take goes the full way, which binds null in its place.
    const bool fits = count == 1 && buffers != nullptr &&
                      (buffers[0] == nullptr || (buffers[0]->GetBindFlags() & BIND_CONSTANT_BUFFER) != 0);
    if (!fits || !BindOneQuietly(StageState(stage).constantBuffers, kConstantBufferSlots, start, count, buffers)) {
      BindConstantBuffers(stage, start, count, buffers);
    }
  }
  void SetSamplersAt(ShaderStage stage, uint32_t start, uint32_t count, SamplerState* const* samplers) {
    if (!BindOneQuietly(StageState(stage).samplers, kSamplerSlots, start, count, samplers)) {
      BindSamplers(stage, start, count, samplers);
    }
  }
  // The full paths of the calls above, out of line.
  void SetShaderLogged(ShaderStage stage, Shader* shader);
  void BindResources(ShaderStage stage, uint32_t start, uint32_t count, ShaderResourceView* const* views);
  void BindConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count, Buffer* const* buffers);
  void BindSamplers(ShaderStage stage, uint32_t start, uint32_t count, SamplerState* const* samplers);
  void LogDraw(uint32_t vertexCount, uint32_t startVertex);
  void LogDrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
  void LogDrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                               int32_t baseVertex, uint32_t startInstance);
  void LogDispatch(uint32_t x, uint32_t y, uint32_t z);
  // Binds `count` objects from `start` into the slot table `table` picks (`limit` slots), logged
  // as `command`; refused past the table's end.
  template <typename T>
  void BindRange(Command command, ShaderStage stage, uint32_t start, uint32_t count, T* const* objects,
                 uint32_t limit, const T** (*table)(BoundState& state, ShaderStage stage),
                 bool (*accept)(const T* object), uint32_t argument2, uint32_t argument3);
  // Binds `count` colour views (the view at index i from viewAt(i)) and the depth view, unbinding
  // the colour slots past the count.
  template <typename ViewAt>
  void BindTargets(uint32_t count, ViewAt viewAt, DepthStencilView* depth) {
    // Slots past the bound count hold nothing: only those either binding reaches are visited.
    const uint32_t reach = count > state_.renderTargetCount ? count : state_.renderTargetCount;
    for (uint32_t i = 0; i < reach; ++i) BindSlot(state_.renderTargets[i], i < count ? viewAt(i) : nullptr);
    state_.renderTargetCount = count;
    BindSlot(state_.depthStencil, depth);
  }
  void SetRenderTargetsLogged(uint32_t count, RenderTargetView* const* views, DepthStencilView* depthStencil);
  void LogWork(Command command, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, const Object* object,
               bool rejected);
  void ResetState();

  bool deferred_;
  bool replaying_ = false;
  BoundState state_;  // holds one reference per bound object
  RecordLog<LogEntry> log_;
  LogEntry scratch_;  // the entry calls fill in while nothing is recorded
  uint64_t callCount_ = 0;
  std::vector<Operation> recorded_;  // deferred contexts
  std::vector<std::unique_ptr<PendingMap>> pendingMaps_;

  friend class Device;
  friend class DeviceContext4;
  friend Result CreateDevice(Object*, DriverType, void*, uint32_t, const FeatureLevel*, uint32_t, uint32_t,
                             Device**, FeatureLevel*, DeviceContext**);
};

class DeviceContext4 : public DeviceContext {
 public:
  static constexpr InterfaceId kInterfaceId = InterfaceId::DeviceContext4;
  // The fence reaches the value when the environment next advances the GPU.
  Result Signal(Fence* fence, uint64_t value);

 private:
  explicit DeviceContext4(bool deferred) : DeviceContext(deferred) {}
  friend class Device;
  friend Result CreateDevice(Object*, DriverType, void*, uint32_t, const FeatureLevel*, uint32_t, uint32_t,
                             Device**, FeatureLevel*, DeviceContext**);
};

}  // namespace plat::d3d11

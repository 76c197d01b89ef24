/*
 * Carries out Direct3D 11 context calls on the CPU against resources held in memory, and logs them
 * as LogEntry records. A typical call counts itself, wraps its objects in Held and hands Run a
 * lambda, which logs an entry, validates, and then either marks the entry rejected or changes
 * bound state or resource bytes. The lambda works on the context passed to it, not on the
 * recording one: a deferred context's operations move from recorded_ into a CommandList and later
 * run through ExecuteCommandList. Draws and dispatches render nothing; they log a snapshot of the
 * bound state. Non-null pointers in state_ stand for references that ResetState gives back, so a
 * copy of that struct needs RetainAll to own anything.
 */
#include "platform/d3d11/d3d11_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/d3d11/d3d11_environment.h"

namespace plat::d3d11 {

// A reference held by a recorded call for as long as the call may still run. Not in the anonymous
// namespace: the context's own nested types and lambdas hold these, and a member of internal
// linkage in them is warned about once this file shares a translation unit with others.
// An immediate context runs the call before it returns, while the caller's reference still keeps
// the object: it passes owns = false and the object's count is not touched at all.
template <typename T>
class Held {
 public:
  Held() = default;
  // A null object is never owned, so the other members can act on owns_ alone without a null
  // check.
  explicit Held(T* object, bool owns = true) : object_(object), owns_(owns && object != nullptr) {
    if (owns_) object_->AddRef();
  }
  // A copy takes a reference of its own only when the source has one; a copy of a borrowed handle
  // is borrowed too. Lambdas that capture a Held need this constructor, because
  // CommandList::Command keeps them in a std::function, whose target must be copyable.
  Held(const Held& other) : object_(other.object_), owns_(other.owns_) {
    if (owns_) object_->AddRef();
  }
  // Ownership passes over without touching the count, so the object is released once. The source
  // keeps its pointer, and Get() on it still returns the object.
  Held(Held&& other) noexcept : object_(other.object_), owns_(other.owns_) { other.owns_ = false; }
  // Taken by value: the parameter arrives with the new reference, the swap gives it the old one,
  // and its destructor releases that. Assigning a handle to itself therefore cannot drop the last
  // reference in passing.
  Held& operator=(Held other) {
    std::swap(object_, other.object_);
    std::swap(owns_, other.owns_);
    return *this;
  }
  ~Held() {
    if (owns_) object_->Release();
  }
  // Adds no reference for the caller. The pointer lasts as long as this handle, or, for a borrowed
  // one, as long as the original caller's reference.
  T* Get() const { return object_; }

 private:
  T* object_ = nullptr;
  // False for an empty, borrowed or moved-from handle; the destructor then leaves the count alone.
  bool owns_ = false;
};

namespace {

// Takes references to a caller's array so that a deferred call can use it later. A null array is
// read as an array of nulls, so the result has `count` elements either way and can be indexed like
// the range. Callers pass a count already cut to the slot limit, which bounds the allocation.
template <typename T>
std::vector<Held<T>> HoldAll(T* const* objects, uint32_t count) {
  std::vector<Held<T>> held;
  held.reserve(count);
  for (uint32_t i = 0; i < count; ++i) held.emplace_back(objects != nullptr ? objects[i] : nullptr);
  return held;
}

// Makes `entry` a default one; the owned parts are released only when there are any.
void ResetEntry(LogEntry& entry) {
  entry.command = Command::Flush;
  entry.stage = ShaderStage::Vertex;
  entry.rejected = false;
  entry.replayed = false;
  std::fill(std::begin(entry.args), std::end(entry.args), 0u);
  std::fill(std::begin(entry.values), std::end(entry.values), 0.0f);
  std::fill(std::begin(entry.objects), std::end(entry.objects), nullptr);
  if (entry.snapshot != nullptr) entry.snapshot.reset();
  if (!entry.name.empty()) entry.name.clear();
}

// A bind range's effect alone, for a quiet immediate context: the objects go into their slots
// (one a slot cannot take as null), and a range past the table's end has no effect.
template <typename T, typename Accept>
void BindQuietly(const T** slots, uint32_t limit, uint32_t start, uint32_t count, T* const* objects, Accept accept) {
  // Written as a subtraction so that it cannot wrap. With limit 8, start 6 and count 0xFFFFFFFF,
  // start + count would wrap to 5 and pass, while count > 8 - 6 stops it. The test of start comes
  // first because limit - start could wrap as well.
  if (start >= limit || count > limit - start) return;
  for (uint32_t i = 0; i < count; ++i) {
    T* object = objects != nullptr ? objects[i] : nullptr;
    if (object != nullptr && !accept(object)) object = nullptr;
    BindSlot(slots[start + i], object);
  }
}

// Does not accept null: BindQuietly and BindRange test the object before they ask.
bool AcceptsConstants(const Buffer* buffer) { return (buffer->GetBindFlags() & BIND_CONSTANT_BUFFER) != 0; }
// For slots without a bind flag requirement; const void* lets it take a pointer to any of the
// object types.
bool AcceptsAnything(const void*) { return true; }

// Calls `visit` for the pointer slots of the state, empty ones included. RetainAll and ReleaseAll
// share this walk, which keeps their counts equal. A pointer slot added to BoundState has to be
// added here too, or its reference would never be given back by ResetState.
template <typename Visit>
void VisitBound(const BoundState& state, Visit visit) {
  for (const RenderTargetView* view : state.renderTargets) visit(view);
  visit(state.depthStencil);
  visit(state.blendState);
  visit(state.depthStencilState);
  visit(state.rasterizerState);
  visit(state.inputLayout);
  for (const Buffer* buffer : state.vertexBuffers) visit(buffer);
  visit(state.indexBuffer);
  for (const StageBindings& stage : state.stages) {
    visit(stage.shader);
    for (const Buffer* buffer : stage.constantBuffers) visit(buffer);
    for (const ShaderResourceView* view : stage.resources) visit(view);
    for (const SamplerState* sampler : stage.samplers) visit(sampler);
  }
  for (const UnorderedAccessView* view : state.computeUavs) visit(view);
}

// Turns a plain copy of a BoundState into an owner. References are counted per slot: a buffer
// bound in three slots gains three. The cast is needed because the slots point to const objects
// while AddRef changes the count.
void RetainAll(const BoundState& state) {
  VisitBound(state, [](const Object* object) {
    if (object != nullptr) const_cast<Object*>(object)->AddRef();
  });
}

// Gives back one reference per non-null slot but leaves the pointers in place, so the caller has
// to overwrite or drop the struct afterwards.
void ReleaseAll(const BoundState& state) {
  VisitBound(state, [](const Object* object) {
    if (object != nullptr) const_cast<Object*>(object)->Release();
  });
}

// Takes null as well, so a caller can test a pointer and its index in one step before using
// either.
bool IsValidSubresource(const Resource* resource, uint32_t index) {
  return resource != nullptr && index < resource->GetSubresourceCount();
}

// Looks at extents and row pitch only. Two textures of different formats can match here, which is
// why CopyResource compares formats separately. Neither pointer may be null.
bool SameLayout(const Resource* a, const Resource* b) {
  if (a->GetDimension() != b->GetDimension() || a->GetSubresourceCount() != b->GetSubresourceCount()) return false;
  for (uint32_t i = 0; i < a->GetSubresourceCount(); ++i) {
    const SubresourceLayout& la = a->GetSubresourceLayout(i);
    const SubresourceLayout& lb = b->GetSubresourceLayout(i);
    if (la.width != lb.width || la.height != lb.height || la.depth != lb.depth || la.rowPitch != lb.rowPitch) {
      return false;
    }
  }
  return true;
}

// A whole-resource copy touches all subresources, so a single mapped one is enough to refuse it.
bool AnyMapped(const Resource* resource) {
  for (uint32_t i = 0; i < resource->GetSubresourceCount(); ++i) {
    if (resource->IsMapped(i)) return true;
  }
  return false;
}

// Copies a box of one subresource into another at (x, y, z), in whole blocks. False when the
// real runtime would refuse the copy.
bool CopyRegion(Resource* destination, uint32_t destinationIndex, uint32_t x, uint32_t y, uint32_t z,
                Resource* source, uint32_t sourceIndex, const Box* box) {
  // Comes first because the mapped flags and layouts below are looked up with these indices.
  if (!IsValidSubresource(destination, destinationIndex) || !IsValidSubresource(source, sourceIndex)) return false;
  // Only the two subresources taking part matter; others of the same resources may stay mapped.
  if (destination->GetUsage() == USAGE_IMMUTABLE || destination->IsMapped(destinationIndex) ||
      source->IsMapped(sourceIndex)) {
    return false;
  }
  const bool destinationIsBuffer = destination->GetDimension() == ResourceDimension::Buffer;
  // Buffers are addressed in bytes and textures in blocks, so a copy between the two kinds is
  // refused.
  if (destinationIsBuffer != (source->GetDimension() == ResourceDimension::Buffer)) return false;
  const SubresourceLayout& from = source->GetSubresourceLayout(sourceIndex);
  const SubresourceLayout& to = destination->GetSubresourceLayout(destinationIndex);
  if (destinationIsBuffer) {
    const uint32_t left = box != nullptr ? box->left : 0;
    const uint32_t right = box != nullptr ? box->right : from.width;
    // For buffers left, right and x are byte offsets, and y, z and the other box edges are
    // ignored. The order of the tests keeps the subtractions from wrapping. With a 256-byte
    // destination and x = 192, a box of 64 bytes fits and one of 65 does not.
    if (left >= right || right > from.width || x > to.width || right - left > to.width - x) return false;
    // Source and destination may be the same buffer with overlapping ranges, which memcpy does not
    // allow.
    std::memmove(destination->GetSubresourceData(0) + x, source->GetSubresourceData(0) + left, right - left);
    return true;
  }
  if (!AreCopyCompatible(destination->GetFormat(), source->GetFormat())) return false;
  const FormatInfo info = GetFormatInfo(source->GetFormat());
  const uint32_t block = info.blockSize;
  Box region{0, 0, 0, from.width, from.height, from.depth};
  if (box != nullptr) region = *box;
  // An empty or inverted box fails the copy. Past this point right - left, bottom - top and back -
  // front are at least 1 and cannot wrap.
  if (region.left >= region.right || region.top >= region.bottom || region.front >= region.back ||
      region.right > from.width || region.bottom > from.height || region.back > from.depth) {
    return false;
  }
  // Block formats copy whole blocks: edges fall on block boundaries or the level's edge.
  auto aligned = [block](uint32_t value, uint32_t edge) { return value % block == 0 || value == edge; };
  // With a block size of 4, a level 10 texels wide takes a right edge of 4, 8 or 10 but not 6. The
  // destination corner has no such exception for the edge: it must lie on a block boundary.
  if (!aligned(region.left, from.width) || !aligned(region.top, from.height) || !aligned(region.right, from.width) ||
      !aligned(region.bottom, from.height) || x % block != 0 || y % block != 0) {
    return false;
  }
  // Rounds up, so a partial block at the level's edge counts as a whole one. With a block size of
  // 4, a box from 4 to 10 gives (6 + 3) / 4 = 2 columns.
  const uint32_t blockColumns = (region.right - region.left + block - 1) / block;
  const uint32_t blockRows = (region.bottom - region.top + block - 1) / block;
  const uint32_t slices = region.back - region.front;
  const uint32_t destinationColumns = to.rowPitch / info.bytesPerElement;
  // The fit is tested in blocks rather than texels, since a level smaller than a block still
  // stores a whole one. Without this test the row copies below could write past the destination
  // subresource.
  if (x / block + blockColumns > destinationColumns || y / block + blockRows > to.rowCount ||
      z + slices > to.depth) {
    return false;
  }
  const uint32_t rowBytes = blockColumns * info.bytesPerElement;
  for (uint32_t slice = 0; slice < slices; ++slice) {
    for (uint32_t row = 0; row < blockRows; ++row) {
      // Rows go one at a time because the two pitches may differ, and the factors are widened
      // first so that large resources do not overflow 32 bits. With a block size of 4 and 8 bytes
      // per block, a box starting at left 8 and top 4 begins one row pitch plus 2 * 8 = 16 bytes
      // into its slice.
      const uint64_t sourceOffset = static_cast<uint64_t>(region.front + slice) * from.depthPitch +
                                    static_cast<uint64_t>(region.top / block + row) * from.rowPitch +
                                    static_cast<uint64_t>(region.left / block) * info.bytesPerElement;
      const uint64_t destinationOffset = static_cast<uint64_t>(z + slice) * to.depthPitch +
                                         static_cast<uint64_t>(y / block + row) * to.rowPitch +
                                         static_cast<uint64_t>(x / block) * info.bytesPerElement;
      std::memmove(destination->GetSubresourceData(destinationIndex) + destinationOffset,
                   source->GetSubresourceData(sourceIndex) + sourceOffset, rowBytes);
    }
  }
  return true;
}

// Fills every texel of the view's subresources with one encoded value.
void FillView(View* view, const uint8_t* texel, uint32_t texelBytes) {
  Resource* resource = view->PeekResource();
  const ViewRange& range = view->GetRange();
  for (uint32_t slice = range.firstSlice; slice < range.firstSlice + range.sliceCount; ++slice) {
    for (uint32_t mip = range.firstMip; mip < range.firstMip + range.mipCount; ++mip) {
      // Subresources are numbered with the mip level running fastest. With 5 mip levels, mip 2 of
      // slice 3 is 2 + 3 * 5 = 17.
      const uint32_t index = mip + slice * resource->GetMipLevels();
      const SubresourceLayout& layout = resource->GetSubresourceLayout(index);
      // The byte count spans all depth slices of the level, so a volume level is filled as one
      // run.
      resource->ClearLater(index, static_cast<uint64_t>(layout.depthPitch) * layout.depth, texel, texelBytes);
    }
  }
}

// Clears the depth, the stencil or both of the view's slices. A clear that sets every byte of a
// texel is a fill; keeping one part of a packed depth-stencil texel needs each texel read.
void ClearDepth(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) {
  DepthStencilViewDesc desc;
  view->GetDesc(&desc);
  Resource* resource = view->PeekResource();
  const ViewRange& range = view->GetRange();
  // The order of the arguments matters for NaN: std::max returns its first argument when the
  // comparison is false, so a NaN depth becomes 0 before it is rounded to an integer below.
  const float clamped = std::min(1.0f, std::max(0.0f, depth));
  const uint32_t texelBytes = GetFormatInfo(desc.format).bytesPerElement;
  // Formats other than these two are handled as 32-bit texels with depth in the low 24 bits and
  // stencil in the high 8.
  const bool packed = desc.format != FORMAT_D32_FLOAT && desc.format != FORMAT_D16_UNORM;
  // Depth scaled to 24 bits: 0.5 gives 8388607.5, which rounds to 0x800000, and 1.0 gives
  // 0xFFFFFF. The clamp keeps the value from spilling into the stencil byte.
  const uint32_t depthBits = static_cast<uint32_t>(std::lround(clamped * 16777215.0f));
  uint8_t texel[4];
  if (desc.format == FORMAT_D32_FLOAT) {
    std::memcpy(texel, &depth, 4);
  } else if (desc.format == FORMAT_D16_UNORM) {
    const uint16_t value = static_cast<uint16_t>(std::lround(clamped * 65535.0f));
    std::memcpy(texel, &value, 2);
  } else {
    // Depth 1.0 with stencil 0x80 packs to 0x80FFFFFF.
    const uint32_t value = depthBits | (static_cast<uint32_t>(stencil) << 24);
    std::memcpy(texel, &value, 4);
  }
  // A texel can be overwritten unread when it has no stencil part or when both parts are being
  // set.
  const bool whole = !packed || flags == (CLEAR_DEPTH | CLEAR_STENCIL);
  // Without CLEAR_DEPTH there is nothing to write in a depth-only format, so a stencil-only clear
  // ends here.
  if (!packed && (flags & CLEAR_DEPTH) == 0) return;
  for (uint32_t slice = range.firstSlice; slice < range.firstSlice + range.sliceCount; ++slice) {
    // A depth view covers a single mip level, so only firstMip is visited in each slice.
    const uint32_t index = range.firstMip + slice * resource->GetMipLevels();
    const SubresourceLayout& layout = resource->GetSubresourceLayout(index);
    if (whole) {
      resource->ClearLater(index, layout.depthPitch, texel, texelBytes);
      continue;
    }
    // One part has to survive, so each texel is read, masked and written back. Clearing only the
    // stencil to 1 turns 0x80FFFFFF into 0x01FFFFFF. With no flags set neither mask applies and
    // the contents stay as they were.
    uint8_t* data = resource->GetSubresourceData(index);
    for (uint64_t offset = 0; offset + texelBytes <= layout.depthPitch; offset += texelBytes) {
      uint32_t value;
      std::memcpy(&value, data + offset, 4);
      if ((flags & CLEAR_DEPTH) != 0) value = (value & 0xFF000000u) | depthBits;
      if ((flags & CLEAR_STENCIL) != 0) value = (value & 0x00FFFFFFu) | (static_cast<uint32_t>(stencil) << 24);
      std::memcpy(data + offset, &value, 4);
    }
  }
}

// The size of the data GetData writes for each query type.
uint32_t QueryDataSize(QueryType type) {
  switch (type) {
    case QUERY_EVENT: return sizeof(Bool32);
    case QUERY_OCCLUSION:
    case QUERY_TIMESTAMP: return sizeof(uint64_t);
    case QUERY_TIMESTAMP_DISJOINT: return sizeof(QueryDataTimestampDisjoint);
  }
  // Reached only for a value without a case above. GetData then accepts no size but 0.
  return 0;
}

// `size` is the length of the argument block that starts at `offset`. In a 32-byte buffer a block
// of 20 bytes fits at offset 12 but not at 16. The sum is made in 64 bits, so an offset near the
// 32-bit limit cannot wrap round and pass.
bool CheckIndirectArguments(const Buffer* buffer, uint32_t offset, uint32_t size) {
  if (buffer == nullptr || (buffer->GetMiscFlags() & RESOURCE_MISC_DRAWINDIRECT_ARGS) == 0 || offset % 4 != 0) {
    return false;
  }
  return static_cast<uint64_t>(offset) + size <= buffer->GetByteWidth();
}

// What a log entry holds: itself and its snapshot with the constants copied into it.
uint64_t MeasureEntry(const LogEntry& entry) {
  // Counts capacity rather than size, since that is what the containers have allocated.
  uint64_t bytes = sizeof(LogEntry) + entry.name.capacity();
  if (entry.snapshot != nullptr) {
    bytes += sizeof(StateSnapshot);
    for (const auto& stage : entry.snapshot->constantData) {
      for (const std::vector<uint8_t>& constants : stage) bytes += constants.capacity();
    }
  }
  return bytes;
}

// Copies the bound state and the bytes of the constant buffers in it. The bytes have to be taken
// now because a later Map or UpdateSubresource would change the buffers before the log is read. An
// unbound slot leaves its vector empty.
std::shared_ptr<StateSnapshot> Capture(const BoundState& state) {
  auto snapshot = std::make_shared<StateSnapshot>();
  snapshot->state = state;
  for (uint32_t stage = 0; stage < kShaderStageCount; ++stage) {
    for (uint32_t slot = 0; slot < kConstantBufferSlots; ++slot) {
      const Buffer* buffer = state.stages[stage].constantBuffers[slot];
      if (buffer == nullptr) continue;
      Buffer* source = const_cast<Buffer*>(buffer);
      const uint8_t* data = source->GetSubresourceData(0);
      snapshot->constantData[stage][slot].assign(data, data + source->GetByteWidth());
    }
  }
  return snapshot;
}

}  // namespace

// One recorded call. The context is a parameter because the list runs on another context than the
// one that recorded it.
struct CommandList::Command {
  std::function<void(DeviceContext&)> run;
};

CommandList::CommandList() : Object(ObjectKind::CommandList) {}
// Defaulted here, after Command is complete, because destroying the unique_ptrs in commands_ needs
// the full type. It also drops the closures, and with them the references that their Held captures
// own.
CommandList::~CommandList() = default;

// A map that is still open on a deferred context. The application writes into `bytes` instead of
// the resource, and Unmap turns those bytes into a recorded copy. The resource stays referenced
// for as long as the map is open.
struct DeviceContext::PendingMap {
  Held<Resource> resource;
  uint32_t subresource = 0;
  // The application holds a pointer into this buffer between Map and Unmap, so it must not be
  // resized in that time.
  std::vector<uint8_t> bytes;
};

DeviceContext::DeviceContext(bool deferred)
    : Object(ObjectKind::DeviceContext), deferred_(deferred), log_(MeasureEntry) {}

DeviceContext::~DeviceContext() {
  // A map left open would otherwise leave its subresource marked as mapped, and later maps and
  // copies of it would be refused. The PendingMap still holds its reference here, so the resource
  // is alive.
  for (const auto& pending : pendingMaps_) pending->resource.Get()->SetMapped(pending->subresource, false);
  ResetState();
}

// Adds no reference to what it returns. DeviceContext4 is offered only when the environment's
// display says so, and the downcast relies on the object having been created as a DeviceContext4.
void* DeviceContext::FindInterface(InterfaceId id) {
  if (id == InterfaceId::DeviceContext) return this;
  if (id == InterfaceId::DeviceContext4 && Environment::Get().Display().offersContext4) {
    return static_cast<DeviceContext4*>(this);
  }
  return nullptr;
}

// Returns an entry for the caller to fill in: the one in the log, or scratch_ when the log keeps
// none, so callers need no null check. The reference is meant for the current call only, as a
// later AddEntry may reuse or displace the entry.
LogEntry& DeviceContext::AddEntry(Command command, std::shared_ptr<const StateSnapshot> snapshot,
                                  const std::string* name) {
  // Nothing kept and nothing left to drop: the scratch entry, without building a record.
  // Nobody reads the scratch entry, so it is not reset either.
  if (GetRecordCapacity() == kRecordNothing && log_.Records().empty()) return scratch_;
  LogEntry entry;
  entry.command = command;
  // Set while ExecuteCommandList runs a list, which tells replayed calls from direct ones.
  entry.replayed = replaying_;
  entry.snapshot = std::move(snapshot);
  // Named before it is kept: the log measures a record when it takes it.
  if (name != nullptr && GetRecordCapacity() != kRecordNothing) entry.name = *name;
  // Logged before the caller validates anything, so a refused call is in the log too, with
  // `rejected` set afterwards.
  LogEntry* kept = log_.Add(std::move(entry));
  if (kept != nullptr) return *kept;
  // The log did not keep the entry. scratch_ may still carry the fields of an earlier call, so it
  // is cleared before it is handed out.
  ResetEntry(scratch_);
  return scratch_;
}

// The release has to come before the assignment, which overwrites the pointers it needs.
void DeviceContext::ResetState() {
  ReleaseAll(state_);
  state_ = BoundState{};
}

// Counts the entries still in the log, replayed and rejected ones included. It can be lower than
// callCount_ suggests, since quiet binds and dropped entries leave nothing to count.
uint64_t DeviceContext::CountCalls(Command command) const {
  const std::deque<LogEntry>& log = log_.Records();
  return static_cast<uint64_t>(
      std::count_if(log.begin(), log.end(), [command](const LogEntry& entry) { return entry.command == command; }));
}

void DeviceContext::ClearRenderTargetView(RenderTargetView* view, const float color[4]) {
  ++callCount_;
  // Copied at the call, because a deferred clear runs when the caller's array may be gone. `color`
  // must not be null.
  const std::array<float, 4> rgba = {color[0], color[1], color[2], color[3]};
  Held<RenderTargetView> held(view, deferred_);
  Run([held, rgba](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::ClearRenderTargetView);
    entry.objects[0] = held.Get();
    std::copy(rgba.begin(), rgba.end(), entry.values);
    const uint8_t* texel = nullptr;
    uint32_t texelBytes = 0;
    // On success EncodeClearColor leaves the encoded texel and its size in the two locals, and
    // FillView repeats it over the view. A colour it cannot encode rejects the clear with the
    // contents untouched.
    if (held.Get() == nullptr || !held.Get()->EncodeClearColor(rgba.data(), &texel, &texelBytes)) {
      entry.rejected = true;
      return;
    }
    FillView(held.Get(), texel, texelBytes);
  });
}

void DeviceContext::ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil) {
  ++callCount_;
  Held<DepthStencilView> held(view, deferred_);
  Run([held, clearFlags, depth, stencil](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::ClearDepthStencilView);
    entry.objects[0] = held.Get();
    entry.args[0] = clearFlags;
    entry.args[1] = stencil;
    entry.values[0] = depth;
    // An unknown flag bit refuses the whole clear. Flags of 0 pass, and ClearDepth then leaves the
    // contents unchanged.
    if (held.Get() == nullptr || (clearFlags & ~(CLEAR_DEPTH | CLEAR_STENCIL)) != 0) {
      entry.rejected = true;
      return;
    }
    ClearDepth(held.Get(), clearFlags, depth, stencil);
  });
}

void DeviceContext::SetRenderTargetsLogged(uint32_t count, RenderTargetView* const* views,
                                           DepthStencilView* depthStencil) {
  ++callCount_;
  // Reads the caller's array directly, so it serves only the immediate path, which finishes before
  // the call returns.
  const auto caller = [views](uint32_t i) { return views != nullptr ? views[i] : nullptr; };
  // Array elements past the slot limit are never read. The entry still gets the count as passed,
  // and a count above the limit leaves the current targets as they were.
  const uint32_t kept = std::min(count, kRenderTargetSlots);
  // The call's effect, given the view at each index and the depth view.
  auto apply = [count, kept](DeviceContext& context, auto viewAt, DepthStencilView* depth) {
    // `viewAt` is a generic parameter so that one body serves both the caller's raw array and the
    // held copies, and the two paths cannot drift apart.
    LogEntry& entry = context.AddEntry(Command::OMSetRenderTargets);
    entry.args[0] = count;
    entry.objects[0] = kept == 0 ? nullptr : viewAt(0);
    entry.objects[1] = depth;
    if (count > kRenderTargetSlots) {
      entry.rejected = true;
      return;
    }
    context.BindTargets(count, viewAt, depth);
  };
  // An immediate context binds the caller's views at once; a deferred one holds them until its
  // command list runs.
  if (!deferred_) {
    apply(*this, caller, depthStencil);
    return;
  }
  std::array<Held<RenderTargetView>, kRenderTargetSlots> held;
  for (uint32_t i = 0; i < kept; ++i) held[i] = Held<RenderTargetView>(views != nullptr ? views[i] : nullptr);
  Held<DepthStencilView> depth(depthStencil);
  // The handles are moved into the closure, so the references taken above are passed on rather
  // than taken twice.
  Run([held = std::move(held), depth = std::move(depth), apply](DeviceContext& context) {
    apply(context, [&held](uint32_t i) { return held[i].Get(); }, depth.Get());
  });
}

void DeviceContext::OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask) {
  ++callCount_;
  // A null blendFactor means 1 in all four channels, as in Direct3D. The values are copied now
  // because the caller's array need not outlive the call.
  std::array<float, 4> factor = {1.0f, 1.0f, 1.0f, 1.0f};
  if (blendFactor != nullptr) factor = {blendFactor[0], blendFactor[1], blendFactor[2], blendFactor[3]};
  Held<BlendState> held(state, deferred_);
  Run([held, factor, sampleMask](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::OMSetBlendState);
    entry.objects[0] = held.Get();
    entry.args[0] = sampleMask;
    std::copy(factor.begin(), factor.end(), entry.values);
    BindSlot(context.state_.blendState, held.Get());
    std::copy(factor.begin(), factor.end(), context.state_.blendFactor);
    context.state_.sampleMask = sampleMask;
  });
}

void DeviceContext::OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef) {
  ++callCount_;
  Held<DepthStencilState> held(state, deferred_);
  Run([held, stencilRef](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::OMSetDepthStencilState);
    entry.objects[0] = held.Get();
    entry.args[0] = stencilRef;
    BindSlot(context.state_.depthStencilState, held.Get());
    context.state_.stencilRef = stencilRef;
  });
}

void DeviceContext::RSSetState(RasterizerState* state) {
  ++callCount_;
  Held<RasterizerState> held(state, deferred_);
  Run([held](DeviceContext& context) {
    context.AddEntry(Command::RSSetState).objects[0] = held.Get();
    BindSlot(context.state_.rasterizerState, held.Get());
  });
}

void DeviceContext::RSSetViewports(uint32_t count, const Viewport* viewports) {
  ++callCount_;
  // Only the first viewport is kept, next to the full count. A count of 0 or a null array gives a
  // default Viewport, while the count is stored as passed.
  const Viewport first = count > 0 && viewports != nullptr ? viewports[0] : Viewport{};
  Run([count, first](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::RSSetViewports);
    entry.args[0] = count;
    entry.values[0] = first.topLeftX;
    entry.values[1] = first.topLeftY;
    entry.values[2] = first.width;
    entry.values[3] = first.height;
    context.state_.viewport = first;
    context.state_.viewportCount = count;
  });
}

void DeviceContext::RSSetScissorRects(uint32_t count, const Rect* rects) {
  ++callCount_;
  // As with viewports, the first rectangle stands for the whole set.
  const Rect first = count > 0 && rects != nullptr ? rects[0] : Rect{};
  Run([count, first](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::RSSetScissorRects);
    entry.args[0] = count;
    // The edges are signed and the log's arguments are not, so a left edge of -1 is logged as
    // 0xFFFFFFFF and has to be cast back when read.
    entry.args[1] = static_cast<uint32_t>(first.left);
    entry.args[2] = static_cast<uint32_t>(first.top);
    entry.args[3] = static_cast<uint32_t>(first.right);
    entry.args[4] = static_cast<uint32_t>(first.bottom);
    context.state_.scissor = first;
    context.state_.scissorCount = count;
  });
}

void DeviceContext::IASetPrimitiveTopology(PrimitiveTopology topology) {
  ++callCount_;
  Run([topology](DeviceContext& context) {
    context.AddEntry(Command::IASetPrimitiveTopology).args[0] = topology;
    context.state_.topology = topology;
  });
}

void DeviceContext::IASetInputLayout(InputLayout* layout) {
  ++callCount_;
  Held<InputLayout> held(layout, deferred_);
  Run([held](DeviceContext& context) {
    context.AddEntry(Command::IASetInputLayout).objects[0] = held.Get();
    BindSlot(context.state_.inputLayout, held.Get());
  });
}

void DeviceContext::IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers,
                                       const uint32_t* strides, const uint32_t* offsets) {
  ++callCount_;
  const uint32_t kept = std::min(count, kVertexBufferSlots);
  // The call's effect, given the buffer, stride and offset at each index of the range.
  auto apply = [startSlot, count, kept](DeviceContext& context, auto bufferAt, auto strideAt, auto offsetAt) {
    LogEntry& entry = context.AddEntry(Command::IASetVertexBuffers);
    entry.args[0] = startSlot;
    entry.args[1] = count;
    entry.objects[0] = kept == 0 ? nullptr : bufferAt(0);
    // A range that runs past the last slot is refused as a whole; no slot in it changes.
    if (startSlot >= kVertexBufferSlots || count > kVertexBufferSlots - startSlot) {
      entry.rejected = true;
      return;
    }
    for (uint32_t i = 0; i < count; ++i) {
      Buffer* buffer = bufferAt(i);
      // A buffer without the vertex flag empties its slot, but the stride and offset of that slot
      // are set all the same.
      if (buffer != nullptr && (buffer->GetBindFlags() & BIND_VERTEX_BUFFER) == 0) buffer = nullptr;
      BindSlot(context.state_.vertexBuffers[startSlot + i], buffer);
      context.state_.vertexStrides[startSlot + i] = strideAt(i);
      context.state_.vertexOffsets[startSlot + i] = offsetAt(i);
    }
  };
  // An immediate context takes the caller's arrays at once; a deferred one copies them and holds
  // the buffers until its command list runs.
  if (!deferred_) {
    apply(
        *this, [buffers](uint32_t i) { return buffers != nullptr ? buffers[i] : nullptr; },
        [strides](uint32_t i) { return strides != nullptr ? strides[i] : 0u; },
        [offsets](uint32_t i) { return offsets != nullptr ? offsets[i] : 0u; });
    return;
  }
  auto held = HoldAll(buffers, kept);
  // Zero-filled, so a null stride or offset array reads as 0, just as on the immediate path. The
  // lists hold `kept` elements only; when `count` is larger it also exceeds the slot limit, and
  // apply rejects the call before it indexes beyond them.
  std::vector<uint32_t> strideList(kept, 0);
  std::vector<uint32_t> offsetList(kept, 0);
  for (uint32_t i = 0; i < kept; ++i) {
    if (strides != nullptr) strideList[i] = strides[i];
    if (offsets != nullptr) offsetList[i] = offsets[i];
  }
  Run([held = std::move(held), strideList = std::move(strideList), offsetList = std::move(offsetList),
       apply](DeviceContext& context) {
    apply(
        context, [&held](uint32_t i) { return held[i].Get(); }, [&strideList](uint32_t i) { return strideList[i]; },
        [&offsetList](uint32_t i) { return offsetList[i]; });
  });
}

void DeviceContext::IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) {
  ++callCount_;
  Held<Buffer> held(buffer, deferred_);
  Run([held, format, offset](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::IASetIndexBuffer);
    entry.objects[0] = held.Get();
    entry.args[0] = format;
    entry.args[1] = offset;
    // An unknown format is accepted only together with a null buffer, which unbinds. A rejected
    // call keeps the previous buffer, format and offset.
    const bool formatOk = format == FORMAT_R16_UINT || format == FORMAT_R32_UINT ||
                          (held.Get() == nullptr && format == FORMAT_UNKNOWN);
    if (!formatOk || (held.Get() != nullptr && (held.Get()->GetBindFlags() & BIND_INDEX_BUFFER) == 0)) {
      entry.rejected = true;
      return;
    }
    BindSlot(context.state_.indexBuffer, held.Get());
    context.state_.indexFormat = format;
    context.state_.indexOffset = offset;
  });
}

void DeviceContext::SetShaderLogged(ShaderStage stage, Shader* shader) {
  ++callCount_;
  Held<Shader> held(shader, deferred_);
  Run([held, stage](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::SetShader);
    entry.stage = stage;
    entry.objects[0] = held.Get();
    BindSlot(context.state_.stages[static_cast<uint32_t>(stage)].shader, held.Get());
  });
}

// Kept out of line: the quiet paths of its callers then pay for none of its set-up.
template <typename T>
[[gnu::noinline]] void DeviceContext::BindRange(Command command, ShaderStage stage, uint32_t start, uint32_t count, T* const* objects,
                              uint32_t limit, const T** (*table)(BoundState& state, ShaderStage stage),
                              bool (*accept)(const T* object), uint32_t argument2, uint32_t argument3) {
  // Callers with a quiet path of their own count only inside it and return, so a call is counted
  // once whichever way it takes.
  ++callCount_;
  // Quiet calls skip the log entry and the closure. BindQuietly has to leave the slots just as
  // `apply` below would, so a change to one needs the same change in the other. A null `accept`
  // means that any object fits.
  if (IsQuiet()) {
    BindQuietly(table(state_, stage), limit, start, count, objects,
                [accept](const T* object) { return accept == nullptr || accept(object); });
    return;
  }
  // The call's effect, given the object at each index of the range.
  auto apply = [command, stage, start, count, limit, table, accept, argument2, argument3](DeviceContext& context,
                                                                                           auto objectAt) {
    LogEntry& entry = context.AddEntry(command);
    entry.stage = stage;
    entry.args[0] = start;
    entry.args[1] = count;
    entry.args[2] = argument2;
    entry.args[3] = argument3;
    // The same bound as the length of the held list, so the first object is read only when there
    // is one. It is logged as passed, even if the slot then refuses it.
    entry.objects[0] = std::min(count, limit) == 0 ? nullptr : objectAt(0);
    if (start >= limit || count > limit - start) {
      entry.rejected = true;
      return;
    }
    // The slot array is looked up through a function because a deferred call binds into the state
    // of the context that runs it, which is not known at the time of recording.
    const T** slots = table(context.state_, stage);
    for (uint32_t i = 0; i < count; ++i) {
      T* object = objectAt(i);
      // An object the slot cannot take is bound as null, as the runtime does.
      if (object != nullptr && accept != nullptr && !accept(object)) {
        // The entry is marked, but the loop goes on: the other objects of the range are still
        // bound.
        entry.rejected = true;
        object = nullptr;
      }
      BindSlot(slots[start + i], object);
    }
  };
  // An immediate context binds the caller's objects at once; a deferred one holds them until
  // its command list runs.
  if (!deferred_) {
    apply(*this, [objects](uint32_t i) { return objects != nullptr ? objects[i] : nullptr; });
    return;
  }
  auto held = HoldAll(objects, std::min(count, limit));
  Run([held = std::move(held), apply](DeviceContext& context) {
    apply(context, [&held](uint32_t i) { return held[i].Get(); });
  });
}

void DeviceContext::BindResources(ShaderStage stage, uint32_t start, uint32_t count,
                                  ShaderResourceView* const* views) {
  // The quiet case is handled here with the slot array known directly, without a call through a
  // function pointer. The increment belongs inside this branch, as BindRange does its own.
  if (IsQuiet()) {
    ++callCount_;
    BindQuietly(state_.stages[static_cast<uint32_t>(stage)].resources, kShaderResourceSlots, start, count, views,
                AcceptsAnything);
    return;
  }
  // The type is spelled out because a lambda cannot take part in deducing T; with T given, the
  // captureless lambda converts to the plain function pointer that BindRange takes.
  BindRange<ShaderResourceView>(
      Command::SetShaderResources, stage, start, count, views, kShaderResourceSlots,
      [](BoundState& state, ShaderStage at) { return state.stages[static_cast<uint32_t>(at)].resources; }, nullptr, 0,
      0);
}

void DeviceContext::BindConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count, Buffer* const* buffers) {
  if (IsQuiet()) {
    ++callCount_;
    BindQuietly(state_.stages[static_cast<uint32_t>(stage)].constantBuffers, kConstantBufferSlots, start, count, buffers,
                AcceptsConstants);
    return;
  }
  // The same AcceptsConstants test serves both paths, so a buffer without the constant buffer flag
  // leaves its slot null whether the call is logged or not.
  BindRange<Buffer>(
      Command::SetConstantBuffers, stage, start, count, buffers, kConstantBufferSlots,
      [](BoundState& state, ShaderStage at) { return state.stages[static_cast<uint32_t>(at)].constantBuffers; },
      AcceptsConstants, 0, 0);
}

void DeviceContext::BindSamplers(ShaderStage stage, uint32_t start, uint32_t count, SamplerState* const* samplers) {
  if (IsQuiet()) {
    ++callCount_;
    BindQuietly(state_.stages[static_cast<uint32_t>(stage)].samplers, kSamplerSlots, start, count, samplers,
                AcceptsAnything);
    return;
  }
  BindRange<SamplerState>(
      Command::SetSamplers, stage, start, count, samplers, kSamplerSlots,
      [](BoundState& state, ShaderStage at) { return state.stages[static_cast<uint32_t>(at)].samplers; }, nullptr, 0,
      0);
}

void DeviceContext::CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count, UnorderedAccessView* const* views,
                                              const uint32_t* initialCounts) {
  // Initial counts are recorded: whether there were any, and the first.
  const uint32_t firstCount = initialCounts != nullptr && count > 0 ? initialCounts[0] : 0;
  // Needs no quiet branch, since BindRange checks for that itself. The table function ignores the
  // stage because these slots exist once, for compute. The last two arguments keep a missing count
  // array (0, 0) apart from one that starts with zero (1, 0).
  BindRange<UnorderedAccessView>(
      Command::CSSetUnorderedAccessViews, ShaderStage::Compute, startSlot, count, views, kUnorderedAccessSlots,
      [](BoundState& state, ShaderStage) { return state.computeUavs; }, nullptr, initialCounts != nullptr ? 1 : 0,
      firstCount);
}

// Common end of the draws and dispatches: it writes the entry and produces no pixels or buffer
// contents. `a` to `e` land in args[0] to args[4], and what they mean depends on the command;
// unused ones are passed as 0.
void DeviceContext::LogWork(Command command, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                            const Object* object, bool rejected) {
  // The snapshot copies every bound constant buffer: taken only when it is kept.
  const bool snapshot = !rejected && GetRecordCapacity() != kRecordNothing;
  // The snapshot shows the state of the context that executes the call, at the moment it executes.
  // A draw replayed from a command list thus sees what the earlier calls of that list have bound.
  LogEntry& entry = AddEntry(command, snapshot ? Capture(state_) : nullptr);
  entry.args[0] = a;
  entry.args[1] = b;
  entry.args[2] = c;
  entry.args[3] = d;
  entry.args[4] = e;
  entry.objects[0] = object;
  entry.rejected = rejected;
}

void DeviceContext::LogDraw(uint32_t vertexCount, uint32_t startVertex) {
  ++callCount_;
  Run([vertexCount, startVertex](DeviceContext& context) {
    context.LogWork(Command::Draw, vertexCount, startVertex, 0, 0, 0, nullptr, false);
  });
}

void DeviceContext::LogDrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
  ++callCount_;
  Run([indexCount, startIndex, baseVertex](DeviceContext& context) {
    // baseVertex may be negative and is stored as its bit pattern: -4 is logged as 0xFFFFFFFC and
    // has to be cast back to int32_t.
    context.LogWork(Command::DrawIndexed, indexCount, startIndex, static_cast<uint32_t>(baseVertex), 0, 0, nullptr,
                    false);
  });
}

void DeviceContext::LogDrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                            uint32_t startIndex, int32_t baseVertex, uint32_t startInstance) {
  ++callCount_;
  Run([=](DeviceContext& context) {
    context.LogWork(Command::DrawIndexedInstanced, indexCountPerInstance, instanceCount, startIndex,
                    static_cast<uint32_t>(baseVertex), startInstance, nullptr, false);
  });
}

void DeviceContext::DrawIndexedInstancedIndirect(Buffer* arguments, uint32_t offset) {
  ++callCount_;
  Held<Buffer> held(arguments, deferred_);
  Run([held, offset](DeviceContext& context) {
    // An indexed instanced draw takes five 32-bit arguments, hence 20 bytes. They are not read
    // here: the log keeps the buffer and the offset, and a failed check logs the call as rejected
    // without a snapshot.
    const bool ok = CheckIndirectArguments(held.Get(), offset, 20);
    context.LogWork(Command::DrawIndexedInstancedIndirect, offset, 0, 0, 0, 0, held.Get(), !ok);
  });
}

void DeviceContext::LogDispatch(uint32_t x, uint32_t y, uint32_t z) {
  ++callCount_;
  Run([x, y, z](DeviceContext& context) { context.LogWork(Command::Dispatch, x, y, z, 0, 0, nullptr, false); });
}

void DeviceContext::DispatchIndirect(Buffer* arguments, uint32_t offset) {
  ++callCount_;
  Held<Buffer> held(arguments, deferred_);
  Run([held, offset](DeviceContext& context) {
    // Three 32-bit group counts make 12 bytes.
    const bool ok = CheckIndirectArguments(held.Get(), offset, 12);
    context.LogWork(Command::DispatchIndirect, offset, 0, 0, 0, 0, held.Get(), !ok);
  });
}

void DeviceContext::CopyResource(Resource* destination, Resource* source) {
  ++callCount_;
  Held<Resource> to(destination, deferred_);
  Held<Resource> from(source, deferred_);
  Run([to, from](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::CopyResource);
    entry.objects[0] = to.Get();
    entry.objects[1] = from.Get();
    Resource* d = to.Get();
    Resource* s = from.Get();
    // A single memcpy moves the entire storage, so layouts, formats and total sizes must all
    // agree. The null tests come first because the rest dereferences both. Refusing d == s also
    // rules out the overlap that memcpy forbids.
    if (d == nullptr || s == nullptr || d == s || d->GetUsage() == USAGE_IMMUTABLE || !SameLayout(d, s) ||
        (d->GetDimension() != ResourceDimension::Buffer && !AreCopyCompatible(d->GetFormat(), s->GetFormat())) ||
        AnyMapped(d) || AnyMapped(s) || d->GetStorageSize() != s->GetStorageSize()) {
      entry.rejected = true;
      return;
    }
    // memcpy needs valid pointers even for a size of 0, so an empty resource skips it.
    if (d->GetStorageSize() > 0) std::memcpy(d->GetStorageData(), s->GetStorageData(), d->GetStorageSize());
  });
}

void DeviceContext::CopySubresourceRegion(Resource* destination, uint32_t destinationSubresource, uint32_t x,
                                          uint32_t y, uint32_t z, Resource* source, uint32_t sourceSubresource,
                                          const Box* box) {
  ++callCount_;
  Held<Resource> to(destination, deferred_);
  Held<Resource> from(source, deferred_);
  // Remembers whether a box was passed, as the copied Box alone cannot say so. Null means the
  // whole subresource and has to reach CopyRegion as null again.
  const bool hasBox = box != nullptr;
  const Box region = hasBox ? *box : Box{};
  Run([=](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::CopySubresourceRegion);
    entry.objects[0] = to.Get();
    entry.objects[1] = from.Get();
    entry.args[0] = destinationSubresource;
    entry.args[1] = x;
    entry.args[2] = y;
    entry.args[3] = z;
    entry.args[4] = sourceSubresource;
    entry.args[5] = hasBox ? 1 : 0;
    // Checked when the call runs, so a deferred copy is judged by what is mapped at replay, not
    // while recording.
    entry.rejected = !CopyRegion(to.Get(), destinationSubresource, x, y, z, from.Get(), sourceSubresource,
                                 hasBox ? &region : nullptr);
  });
}

// Works out the box, its row and slice sizes and most of the validity once, at the call, while the
// caller's arguments can still be read. Only the test for a mapped subresource waits until the
// write runs, since that can change in between.
void DeviceContext::UpdateSubresource(Resource* destination, uint32_t subresource, const Box* box, const void* data,
                                      uint32_t rowPitch, uint32_t depthPitch) {
  ++callCount_;
  Held<Resource> to(destination, deferred_);
  const bool hasBox = box != nullptr;
  const Box region = hasBox ? *box : Box{};
  // The null test leads because the other terms use the destination. A constant buffer can only be
  // updated whole, so a box on one is refused.
  bool ok = destination != nullptr && data != nullptr && subresource < destination->GetSubresourceCount() &&
            destination->GetUsage() == USAGE_DEFAULT && (destination->GetBindFlags() & BIND_DEPTH_STENCIL) == 0 &&
            !(hasBox && (destination->GetBindFlags() & BIND_CONSTANT_BUFFER) != 0);
  Box copyBox;
  uint32_t rowBytes = 0;
  uint32_t rows = 0;
  uint32_t slices = 0;
  uint32_t block = 1;
  uint32_t elementBytes = 0;
  if (ok) {
    const SubresourceLayout& layout = destination->GetSubresourceLayout(subresource);
    copyBox = hasBox ? region : Box{0, 0, 0, layout.width, layout.height, layout.depth};
    // A buffer is treated as a format with one-byte elements and a block size of 1, which lets the
    // texel arithmetic below work on bytes.
    const FormatInfo info = destination->GetDimension() == ResourceDimension::Buffer
                                ? FormatInfo{1, 1, FORMAT_UNKNOWN, false, false}
                                : GetFormatInfo(destination->GetFormat());
    block = info.blockSize;
    elementBytes = info.bytesPerElement;
    ok = copyBox.left < copyBox.right && copyBox.top < copyBox.bottom && copyBox.front < copyBox.back &&
         copyBox.right <= layout.width && copyBox.bottom <= layout.height && copyBox.back <= layout.depth &&
         copyBox.left % block == 0 && copyBox.top % block == 0;
    if (ok) {
      // Rounds up to whole blocks. With a block size of 4 and 16 bytes per block, a box 10 wide
      // and 6 high gives (10 + 3) / 4 * 16 = 48 bytes per row and (6 + 3) / 4 = 2 rows.
      rowBytes = (copyBox.right - copyBox.left + block - 1) / block * info.bytesPerElement;
      rows = (copyBox.bottom - copyBox.top + block - 1) / block;
      slices = copyBox.back - copyBox.front;
      if (destination->GetDimension() == ResourceDimension::Buffer) {
        // Pitches have no meaning for a buffer, so the caller's values are replaced by ones that
        // pass the check below.
        rowPitch = rowBytes;
        depthPitch = rowBytes;
      }
      // The depth pitch counts only when there is more than one slice to step over.
      ok = rowPitch >= rowBytes && (slices == 1 || depthPitch >= rowPitch * rows);
    }
  }
  // Copies the rows of the box from `in`, whose rows and slices lie the pitches apart.
  auto apply = [to, subresource, ok, copyBox, rowBytes, rows, slices, block, elementBytes](
                   DeviceContext& context, const uint8_t* in, uint64_t inRowPitch, uint64_t inDepthPitch) {
    LogEntry& entry = context.AddEntry(Command::UpdateSubresource);
    entry.objects[0] = to.Get();
    entry.args[0] = subresource;
    // `ok` is false for a null destination, so it has to be tested before to.Get() is
    // dereferenced.
    if (!ok || to.Get()->IsMapped(subresource)) {
      entry.rejected = true;
      return;
    }
    Resource* resource = to.Get();
    const SubresourceLayout& layout = resource->GetSubresourceLayout(subresource);
    uint8_t* out = resource->GetSubresourceData(subresource);
    for (uint32_t slice = 0; slice < slices; ++slice) {
      for (uint32_t row = 0; row < rows; ++row) {
        const uint64_t offset = static_cast<uint64_t>(copyBox.front + slice) * layout.depthPitch +
                                static_cast<uint64_t>(copyBox.top / block + row) * layout.rowPitch +
                                static_cast<uint64_t>(copyBox.left / block) * elementBytes;
        // The destination offset follows the resource's own layout, while the source steps by the
        // pitches passed in. That is how the same code reads both the caller's data and the packed
        // copy.
        std::memmove(out + offset, in + slice * inDepthPitch + row * inRowPitch, rowBytes);
      }
    }
  };
  // An immediate context copies straight from the caller's data; a deferred one packs the rows
  // now, as the runtime reads the source at the call, and writes them when its list runs.
  if (!deferred_) {
    // `data` may be null when `ok` is false; apply then returns before it reads anything.
    apply(*this, static_cast<const uint8_t*>(data), rowPitch, depthPitch);
    return;
  }
  std::vector<uint8_t> bytes;
  if (ok) {
    // Packs the rows without the padding between them: two rows of 48 bytes at a pitch of 64
    // become 96 bytes, with the second row at offset 48.
    bytes.resize(static_cast<uint64_t>(rowBytes) * rows * slices);
    const uint8_t* in = static_cast<const uint8_t*>(data);
    for (uint32_t slice = 0; slice < slices; ++slice) {
      for (uint32_t row = 0; row < rows; ++row) {
        std::memcpy(bytes.data() + (static_cast<uint64_t>(slice) * rows + row) * rowBytes,
                    in + static_cast<uint64_t>(slice) * depthPitch + static_cast<uint64_t>(row) * rowPitch, rowBytes);
      }
    }
  }
  const uint64_t packedSlice = static_cast<uint64_t>(rowBytes) * rows;
  // Recorded even when `ok` is false, with empty bytes, so that the rejected call still shows in
  // the log on replay. The packed sizes take the place of the caller's pitches.
  Run([apply, bytes = std::move(bytes), rowBytes, packedSlice](DeviceContext& context) {
    apply(context, bytes.data(), rowBytes, packedSlice);
  });
}

Result DeviceContext::Map(Resource* resource, uint32_t subresource, MapType type, uint32_t flags,
                          MappedSubresource* mapped) {
  ++callCount_;
  // Cleared before any check, so a failed map leaves no old pointer for the caller to use.
  if (mapped != nullptr) *mapped = MappedSubresource{};
  // These failures return before an entry is made and so leave no trace in the log, unlike the
  // refusals below.
  if (resource == nullptr || mapped == nullptr || subresource >= resource->GetSubresourceCount() ||
      (flags & ~MAP_FLAG_DO_NOT_WAIT) != 0 || type < MAP_READ || type > MAP_WRITE_NO_OVERWRITE) {
    return kErrorInvalidArg;
  }
  // A deferred map is not logged; the write that its Unmap records is, once the list runs. The
  // pointer holds because nothing further down adds another entry.
  LogEntry* entry = deferred_ ? nullptr : &AddEntry(Command::Map);
  if (entry != nullptr) {
    entry->objects[0] = resource;
    entry->args[0] = subresource;
    entry->args[1] = type;
    entry->args[2] = flags;
  }
  auto refuse = [entry](Result result) {
    if (entry != nullptr) entry->rejected = true;
    return result;
  };
  Environment& environment = Environment::Get();
  // Tested after the entry is made, so a forced failure is logged as rejected. It also takes
  // precedence over the checks of usage and access.
  if (environment.ShouldFail(Call::Map)) return refuse(kErrorDeviceRemoved);
  const Usage usage = resource->GetUsage();
  const uint32_t access = resource->GetCpuAccessFlags();
  const bool reads = type == MAP_READ || type == MAP_READ_WRITE;
  const bool writes = type != MAP_READ;
  const bool dynamicType = type == MAP_WRITE_DISCARD || type == MAP_WRITE_NO_OVERWRITE;
  if (usage == USAGE_IMMUTABLE || usage == USAGE_DEFAULT) return refuse(kErrorInvalidArg);
  // Each direction needs its own access bit; MAP_READ_WRITE needs both.
  if ((reads && (access & CPU_ACCESS_READ) == 0) || (writes && (access & CPU_ACCESS_WRITE) == 0)) {
    return refuse(kErrorInvalidArg);
  }
  // Refuses both mismatches: MAP_WRITE on a dynamic resource, and discard or no-overwrite on one
  // that is not dynamic.
  if (dynamicType != (usage == USAGE_DYNAMIC)) return refuse(kErrorInvalidArg);
  if (resource->IsMapped(subresource)) return refuse(kErrorInvalidArg);
  const SubresourceLayout& layout = resource->GetSubresourceLayout(subresource);
  if (deferred_) {
    // A deferred map hands out a new buffer rather than the resource's contents. Only a discard
    // allows that, as it promises nothing about the old data.
    if (type != MAP_WRITE_DISCARD) return kErrorInvalidCall;
    auto pending = std::make_unique<PendingMap>();
    pending->resource = Held<Resource>(resource);
    pending->subresource = subresource;
    const uint64_t size = static_cast<uint64_t>(layout.depthPitch) * layout.depth;
    if (environment.GetPoisonDiscardedMaps()) {
      pending->bytes.assign(size, 0xCD);
    } else {
      pending->bytes.resize(size);
    }
    mapped->data = pending->bytes.data();
    mapped->rowPitch = layout.rowPitch;
    mapped->depthPitch = layout.depthPitch;
    // Marked while recording, so a second map of the same subresource is refused until Unmap
    // clears the flag.
    resource->SetMapped(subresource, true);
    // mapped->data was taken before this move. Moving the unique_ptr leaves the PendingMap and its
    // bytes where they are, so the pointer stays valid.
    pendingMaps_.push_back(std::move(pending));
    return kOk;
  }
  // The order of the operands matters: without the flag ConsumeMapStillDrawing is not called, so a
  // blocking map does not use up an answer meant for a polling one.
  if ((flags & MAP_FLAG_DO_NOT_WAIT) != 0 && environment.ConsumeMapStillDrawing()) {
    return refuse(kErrorWasStillDrawing);
  }
  // Points into the resource's own storage. Writes through it take effect at once, which is why
  // the immediate Unmap has nothing to copy.
  uint8_t* data = resource->GetSubresourceData(subresource);
  // Discarded contents are undefined: the storage comes back as it is, or with a recognisable
  // pattern when a test looks for reliance on them.
  if (type == MAP_WRITE_DISCARD && environment.GetPoisonDiscardedMaps()) {
    std::memset(data, 0xCD, static_cast<uint64_t>(layout.depthPitch) * layout.depth);
  }
  resource->SetMapped(subresource, true);
  mapped->data = data;
  mapped->rowPitch = layout.rowPitch;
  mapped->depthPitch = layout.depthPitch;
  return kOk;
}

void DeviceContext::Unmap(Resource* resource, uint32_t subresource) {
  ++callCount_;
  if (deferred_) {
    for (auto it = pendingMaps_.begin(); it != pendingMaps_.end(); ++it) {
      if ((*it)->resource.Get() != resource || (*it)->subresource != subresource) continue;
      resource->SetMapped(subresource, false);
      // The reference and the bytes are taken out first, because erase destroys the PendingMap
      // that holds them.
      Held<Resource> held = (*it)->resource;
      std::vector<uint8_t> bytes = std::move((*it)->bytes);
      pendingMaps_.erase(it);
      Run([held, subresource, bytes](DeviceContext& context) {
        LogEntry& entry = context.AddEntry(Command::Unmap);
        entry.objects[0] = held.Get();
        entry.args[0] = subresource;
        // Map sized the buffer as depthPitch * depth of this subresource, so the copy replaces it
        // in full.
        std::memcpy(held.Get()->GetSubresourceData(subresource), bytes.data(), bytes.size());
      });
      return;
    }
    // No open map matches, so nothing is recorded.
    return;
  }
  LogEntry& entry = AddEntry(Command::Unmap);
  entry.objects[0] = resource;
  entry.args[0] = subresource;
  if (resource == nullptr || subresource >= resource->GetSubresourceCount() || !resource->IsMapped(subresource)) {
    entry.rejected = true;
    return;
  }
  resource->SetMapped(subresource, false);
}

void DeviceContext::Begin(Query* query) {
  ++callCount_;
  Held<Query> held(query, deferred_);
  Run([held](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::Begin);
    entry.objects[0] = held.Get();
    Query* q = held.Get();
    // Event and timestamp queries mark a single point and have only an End, so Begin refuses them.
    if (q == nullptr || q->desc_.query == QUERY_EVENT || q->desc_.query == QUERY_TIMESTAMP) {
      entry.rejected = true;
      return;
    }
    q->begun_ = true;
    // Starting again withdraws the previous result: GetData answers kFalse until the next End.
    q->ended_ = false;
  });
}

void DeviceContext::End(Query* query) {
  ++callCount_;
  Held<Query> held(query, deferred_);
  Run([held](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::End);
    entry.objects[0] = held.Get();
    Query* q = held.Get();
    // Only these two types measure a span. The others can be ended without a Begin, and ended
    // again.
    const bool needsBegin = q != nullptr && (q->desc_.query == QUERY_TIMESTAMP_DISJOINT || q->desc_.query == QUERY_OCCLUSION);
    if (q == nullptr || (needsBegin && !q->begun_)) {
      entry.rejected = true;
      return;
    }
    q->begun_ = false;
    q->ended_ = true;
    // Set when End runs, which for a deferred context is during replay. With a value of 2, the
    // first two GetData calls return kFalse and the third delivers.
    q->pollsLeft_ = Environment::Get().GetQueryPollsUntilDone();
    q->timestamp_ = Environment::Get().GetGpuTimestamp();
  });
}

Result DeviceContext::GetData(Query* query, void* data, uint32_t size, uint32_t flags) {
  ++callCount_;
  if (deferred_) return kErrorInvalidCall;
  if (query == nullptr || (flags & ~ASYNC_GETDATA_DONOTFLUSH) != 0) return kErrorInvalidArg;
  // Null data asks only whether the result is ready, and its size is not checked. Otherwise the
  // size must match exactly.
  if (data != nullptr && size != QueryDataSize(query->desc_.query)) return kErrorInvalidArg;
  if (!query->ended_) return kFalse;
  // A call with null data uses up a poll as well.
  if (query->pollsLeft_ > 0) {
    --query->pollsLeft_;
    return kFalse;
  }
  if (data == nullptr) return kOk;
  switch (query->desc_.query) {
    case QUERY_EVENT: {
      const Bool32 done = 1;
      std::memcpy(data, &done, sizeof done);
      break;
    }
    case QUERY_OCCLUSION: {
      // Draws are only logged and no samples are produced, so the count is 0.
      const uint64_t samples = 0;
      std::memcpy(data, &samples, sizeof samples);
      break;
    }
    case QUERY_TIMESTAMP: std::memcpy(data, &query->timestamp_, sizeof query->timestamp_); break;
    case QUERY_TIMESTAMP_DISJOINT: {
      const QueryDataTimestampDisjoint disjoint = Environment::Get().GetTimestampDisjoint();
      std::memcpy(data, &disjoint, sizeof disjoint);
      break;
    }
  }
  return kOk;
}

void DeviceContext::BeginEvent(const char* name) {
  ++callCount_;
  // Nothing to keep: an immediate context that does not record has no use for the name.
  if (!deferred_ && GetRecordCapacity() == kRecordNothing) return;
  // The name is copied into the closure, as the caller's string may be gone at replay. Null
  // becomes an empty string, since std::string cannot be built from a null pointer.
  Run([text = std::string(name != nullptr ? name : "")](DeviceContext& context) {
    context.AddEntry(Command::BeginEvent, nullptr, &text);
  });
}

void DeviceContext::EndEvent() {
  ++callCount_;
  Run([](DeviceContext& context) { context.AddEntry(Command::EndEvent); });
}

void DeviceContext::Flush() {
  ++callCount_;
  Run([](DeviceContext& context) { context.AddEntry(Command::Flush); });
}

void DeviceContext::ClearState() {
  ++callCount_;
  Run([](DeviceContext& context) {
    context.AddEntry(Command::ClearState);
    context.ResetState();
  });
}

Result DeviceContext::FinishCommandList(Bool32, CommandList** commandList) {
  ++callCount_;
  if (commandList == nullptr) return kErrorInvalidArg;
  *commandList = nullptr;
  if (!deferred_) return kErrorInvalidCall;
  // This failure and the next leave recorded_ untouched, so the calls are still there for another
  // attempt.
  if (Environment::Get().ShouldFail(Call::FinishCommandList)) return kErrorOutOfMemory;
  CommandList* list = new (std::nothrow) CommandList();
  if (list == nullptr) return kErrorOutOfMemory;
  for (Operation& operation : recorded_) {
    auto command = std::make_unique<CommandList::Command>();
    command->run = std::move(operation);
    list->commands_.push_back(std::move(command));
  }
  // The operations have been moved from, and clearing them lets the context start its next list
  // empty.
  recorded_.clear();
  *commandList = list;
  return kOk;
}

void DeviceContext::ExecuteCommandList(CommandList* commandList, Bool32 restoreContextState) {
  ++callCount_;
  if (deferred_) return;
  LogEntry& entry = AddEntry(Command::ExecuteCommandList);
  entry.objects[0] = commandList;
  entry.args[0] = restoreContextState ? 1 : 0;
  if (commandList == nullptr) {
    entry.rejected = true;
    return;
  }
  // Filled in before the commands run: they add entries of their own, after which this reference
  // may no longer lead to the same record.
  entry.args[1] = commandList->GetCommandCount();
  // Owns a reference, so the list outlives the loop even if its other holders let go.
  Held<CommandList> held(commandList);
  BoundState saved = state_;
  // `saved` is a plain copy of the pointers. It needs references of its own before ResetState
  // gives up the context's, or an object kept alive only by its binding would be destroyed here.
  RetainAll(saved);
  // The list starts from default state and inherits nothing from this context.
  ResetState();
  replaying_ = true;
  // Runs in recording order. The commands stay in the list, so it can be executed again.
  for (const auto& command : commandList->commands_) command->run(*this);
  replaying_ = false;
  // Drops what the list has bound. This must come before the assignment below, which would
  // otherwise overwrite those pointers with their references still counted.
  ResetState();
  if (restoreContextState) {
    state_ = saved;  // the retained references move back into the context
  } else {
    // The context is left in default state, so the references taken for the copy go back.
    ReleaseAll(saved);
  }
}

Result DeviceContext4::Signal(Fence* fence, uint64_t value) {
  ++callCount_;
  // Null is refused at the call, which is why the lambda uses the fence without a test.
  if (fence == nullptr) return kErrorInvalidArg;
  Held<Fence> held(fence, deferred_);
  Run([held, value](DeviceContext& context) {
    LogEntry& entry = context.AddEntry(Command::Signal);
    entry.objects[0] = held.Get();
    // The 64-bit value is split over two arguments, low half first: 0x100000002 is logged as 2 and
    // 1.
    entry.args[0] = static_cast<uint32_t>(value);
    entry.args[1] = static_cast<uint32_t>(value >> 32);
    // On a deferred context the fence is signalled only when the list runs, although the call has
    // already returned kOk.
    held.Get()->Signal(value);
  });
  return kOk;
}

}  // namespace plat::d3d11

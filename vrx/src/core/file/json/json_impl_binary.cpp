/*
 * Reads a prepared JSON document straight from one block of bytes, in which nodes and names are
 * found by their byte offset. A node is a type byte, then a 4-byte name offset unless the unnamed
 * bit is set, then the payload; a name offset leads to a 4-byte key hash. Load takes in the block
 * and walks its structure once, after which lookups hand out offsets as handles. The getters
 * resolve a handle again on each call and check their bounds themselves. Operations that would
 * build or change values return 1.
 */
#include "core/file/json/json_impl_binary.h"

#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/path/file_replace.h"
#include "core/file/stream/file_stream.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_hash.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

constexpr char kMagic[4] = {'J', 'S', 'O', 'N'};

// Doubles from here on round to infinity as floats.
constexpr double kFloatOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103

// NaN compares false with everything, so it is sorted out before the range tests. 1e39 gives
// INFINITY and -1e39 gives -INFINITY.
float ToFloat(double value) {
  if (std::isnan(value)) return NAN;
  if (value >= kFloatOverflow) return INFINITY;
  if (value <= -kFloatOverflow) return -INFINITY;
  return static_cast<float>(value);
}

// Saturates, because converting an out-of-range double to an integer is undefined: 3e9 gives
// INT32_MAX. The lower limit is one below INT32_MIN since the cast drops the fraction, so
// -2147483648.5 still converts to -2147483648.
int32_t ToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0) return INT32_MAX;
  if (value <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

JSONImplBinary::~JSONImplBinary() { JSONImplBinary::Clear(); }

JSON JSONImplBinary::MakeHandle(uint32_t node) const {
  return JSON{const_cast<JSONImplBinary*>(this), node};
}

// Puts the value together from single bytes, low byte first, so the offset needs no alignment.
// With a size of 10, offset 6 is the last that works. On failure `*value` is left alone, and
// callers rely on that by presetting it.
bool JSONImplBinary::ReadU32(uint64_t offset, uint32_t* value) const {
  if (offset > size_ || size_ - offset < 4) return false;
  const uint8_t* p = bytes_ + offset;
  *value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return true;
}

// A named node at 20 has its payload at 25, an unnamed one at 21. The payload may start exactly at
// `size_`, so callers must check its length before reading, but `size_ - payload` can never wrap.
bool JSONImplBinary::ResolveNode(uint64_t node, uint64_t* payload, uint8_t* type) const {
  if (node >= size_) return false;
  const uint8_t typeByte = bytes_[node];
  const uint64_t start = node + 1 + ((typeByte & kJSONBinaryUnnamed) != 0 ? 0 : 4);
  if (start > size_) return false;
  *payload = start;
  *type = typeByte;
  return true;
}

// A node is an offset into this block alone, so a handle from another document is refused.
bool JSONImplBinary::PayloadOf(const JSON& handle, uint64_t* payload, uint8_t* type) const {
  uint8_t typeByte;
  if (handle.impl != this || !ResolveNode(handle.node, payload, &typeByte)) return false;
  if (type != nullptr) *type = typeByte;
  return true;
}

// A count whose entries would run past the block reads as 0. The product is taken in 64 bits; in
// 32 bits a count of 0x40000000 would multiply to 0 and pass.
uint32_t JSONImplBinary::CountAt(uint64_t payload) const {
  uint32_t count;
  if (!ReadU32(payload, &count)) return 0;
  return (static_cast<uint64_t>(count) * 4 <= size_ - payload - 4) ? count : 0;
}

// Binary search that relies on the entries being in ascending order of unsigned key hash; in any
// other order, existing members can be missed.
JSON JSONImplBinary::SearchMember(uint64_t node, uint32_t hash) const {
  uint64_t payload;
  uint8_t type;
  if (!ResolveNode(node, &payload, &type) || (type & kJSONBinaryTypeMask) != kJSONTypeObject) {
    return JSON{};
  }
  const uint32_t count = CountAt(payload);
  int64_t lo = 0;
  // Signed, so that an empty object starts with hi at -1 and skips the loop.
  int64_t hi = static_cast<int64_t>(count) - 1;
  while (hi >= lo) {
    const int64_t mid = lo + (hi - lo) / 2;
    uint32_t member = kJSONBinaryNone;
    ReadU32(payload + 4 + static_cast<uint64_t>(mid) * 4, &member);
    uint64_t memberPayload;
    uint8_t memberType;
    // A member that is not in the file leaves nothing to compare with: the object is broken.
    if (member == kJSONBinaryNone || !ResolveNode(member, &memberPayload, &memberType)) {
      return JSON{};
    }
    // A member without a name takes part in the search as hash 0.
    uint32_t key = 0;
    if ((memberType & kJSONBinaryUnnamed) == 0) {
      uint32_t name = kJSONBinaryNone;
      ReadU32(member + 1, &name);
      if (name != kJSONBinaryNone && !ReadU32(name, &key)) return JSON{};
    }
    if (key == hash) return MakeHandle(member);
    if (key > hash) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return JSON{};
}

// Checks a single node and does not descend. `container` tells the caller that the node has
// entries still to be checked.
bool JSONImplBinary::CheckNode(uint32_t node, bool* container) const {
  *container = false;
  // No node or name lies in the header.
  uint64_t payload;
  uint8_t type;
  if (node < kJSONBinaryHeaderSize || !ResolveNode(node, &payload, &type)) return false;
  if ((type & kJSONBinaryUnnamed) == 0) {
    uint32_t name = kJSONBinaryNone;
    uint32_t hash;
    if (!ReadU32(node + 1, &name)) return false;
    if (name != kJSONBinaryNone && (name < kJSONBinaryHeaderSize || !ReadU32(name, &hash))) return false;
  }
  switch (type & kJSONBinaryTypeMask) {
    case kJSONTypeString:
      // The terminator has to lie inside the block, or a reader of the string would run past its
      // end.
      return payload < size_ && std::memchr(bytes_ + payload, '\0', size_ - payload) != nullptr;
    case kJSONTypeNumber:
      return size_ - payload >= sizeof(double);
    case kJSONTypeBool:
      return payload < size_;
    case kJSONTypeObject:
    case kJSONTypeArray: {
      uint32_t count;
      if (!ReadU32(payload, &count) || static_cast<uint64_t>(count) * 4 > size_ - payload - 4) return false;
      *container = true;
      return true;
    }
    default:
      // Other types carry nothing the reader reads.
      return true;
  }
}

// Checks everything reachable from `from`, using a list of pending containers instead of
// recursion, so deep nesting costs no call stack. With `refuseShared` set, a container that is
// reached twice fails the walk.
bool JSONImplBinary::WalkContainers(uint32_t from, bool refuseShared) const {
  bool container = false;
  if (!CheckNode(from, &container)) return false;
  if (!container) return true;
  // Each container is walked once, however many entries name it, so that a file whose entries
  // share or loop back to containers is walked in time linear in its size.
  const uint64_t words = (static_cast<uint64_t>(size_) + 63) / 64;
  // One bit for each byte offset: a block of 100 bytes needs 2 words.
  auto* walked = static_cast<uint64_t*>(AllocateMemory(words * sizeof(uint64_t)));
  Array<uint32_t> pending;
  if (walked == nullptr) return false;
  std::memset(walked, 0, words * sizeof(uint64_t));
  // Returns true the first time a node is marked. Node 70 is bit 6 of word 1.
  auto mark = [walked](uint32_t node) {
    const bool seen = (walked[node / 64] >> (node % 64) & 1u) != 0;
    walked[node / 64] |= uint64_t{1} << (node % 64);
    return !seen;
  };
  bool sound = mark(from) && pending.PushBack(from) == 1;
  while (sound && !pending.IsEmpty()) {
    const uint32_t node = pending[pending.GetCount() - 1];
    pending.RemoveLast();
    uint64_t payload;
    uint8_t type;
    // Every pending node passed CheckNode, so it resolves; a miss would mean an unchecked node.
    if (!ResolveNode(node, &payload, &type)) {
      sound = false;
      break;
    }
    uint32_t count = 0;
    ReadU32(payload, &count);
    for (uint32_t i = 0; sound && i < count; ++i) {
      uint32_t entry = kJSONBinaryNone;
      ReadU32(payload + 4 + static_cast<uint64_t>(i) * 4, &entry);
      // This entry value names no node, so there is nothing to check.
      if (entry == kJSONBinaryNone) continue;
      sound = CheckNode(entry, &container);
      if (!sound || !container) continue;
      if (mark(entry)) {
        const uint64_t before = pending.GetCount();
        // A count that did not grow means the entry was not stored, and the walk could no longer
        // vouch for it.
        sound = pending.PushBack(entry) != before;
      } else if (refuseShared) {
        sound = false;
      }
    }
  }
  // The loop above leaves by `break` or by `sound`, never by returning, so the bitmap is always
  // freed here.
  FreeMemory(walked);
  return sound;
}

// Shared containers are accepted here; only IsTree refuses them.
bool JSONImplBinary::CheckStructure() const {
  uint32_t root;
  return ReadU32(kJSONBinaryRootOffsetField, &root) && WalkContainers(root, false);
}

bool JSONImplBinary::IsTree(const JSON& handle) const {
  // The range test comes before the cast, which would otherwise cut a large node down to some
  // other offset.
  return handle.impl == this && handle.node <= UINT32_MAX && WalkContainers(static_cast<uint32_t>(handle.node), true);
}

int32_t JSONImplBinary::AssignRoot(const JSON&) { return 1; }

void JSONImplBinary::CopyFrom(const JSONImpl& other) {
  const auto* source = dynamic_cast<const JSONImplBinary*>(&other);
  // Copying from itself has to stop here, because Clear would free the very bytes to be copied. An
  // empty source leaves the content unchanged.
  if (source == nullptr || source == this || source->size_ == 0) return;
  Clear();
  auto* bytes = static_cast<uint8_t*>(AllocateMemory(source->size_));
  // The old content is already gone at this point, so a failed allocation leaves the document
  // empty.
  if (bytes == nullptr) return;
  std::memcpy(bytes, source->bytes_, source->size_);
  bytes_ = bytes;
  size_ = source->size_;
}

bool JSONImplBinary::IsEqual(const JSONImpl& other) const {
  const auto* source = dynamic_cast<const JSONImplBinary*>(&other);
  // Compares the raw blocks, so equal values that are laid out differently count as different. Two
  // empty documents are equal without memcmp seeing a null pointer.
  return source != nullptr && source->size_ == size_ &&
         (size_ == 0 || std::memcmp(source->bytes_, bytes_, size_) == 0);
}

void JSONImplBinary::Clear() {
  FreeMemory(bytes_);
  bytes_ = nullptr;
  size_ = 0;
}

int32_t JSONImplBinary::Load(const char* path, int32_t flags, bool* opened) {
  if (opened != nullptr) *opened = false;
  FileStream stream;
  if (path == nullptr || stream.Open(path, kStreamModeReadBinary, flags) != 0) return 1;
  if (opened != nullptr) *opened = true;
  const uint64_t size = stream.GetSize();
  // Offsets and `size_` are 32 bits wide.
  if (size > UINT32_MAX) return 1;
  auto* bytes = static_cast<uint8_t*>(AllocateMemory(static_cast<std::size_t>(size)));
  if (bytes == nullptr) return 1;
  uint64_t read = size;
  if (const uint8_t* cached = stream.GetMemoryPointer()) {
    std::memcpy(bytes, cached, static_cast<std::size_t>(size));
  } else {
    read = stream.Read(bytes, size);
  }
  stream.Close();
  // The old block is dropped only now, so a failed open or allocation keeps the previous content.
  Clear();
  bytes_ = bytes;
  // Takes the number of bytes that arrived, so after a short read the checks below do not look at
  // unfilled memory.
  size_ = static_cast<uint32_t>(read);
  if (size_ < sizeof(kMagic) || std::memcmp(bytes_, kMagic, sizeof(kMagic)) != 0 || !CheckStructure()) {
    VRX_LOG(3, "JSONの書式に異常が見られます(%s)", path);
    return 1;
  }
  return 0;
}

int32_t JSONImplBinary::Save(const char* path, int32_t) { return ReplaceFile(path, bytes_, size_); }

JSON JSONImplBinary::FindByHash(uint32_t hash) const {
  uint32_t root;
  if (!ReadU32(kJSONBinaryRootOffsetField, &root)) return JSON{};
  return SearchMember(root, hash);
}

JSON JSONImplBinary::Find(const char* key) const {
  return key != nullptr ? FindByHash(ComputeNameHash(key)) : JSON{};
}

int32_t JSONImplBinary::BeginObject(const char*) { return 1; }
int32_t JSONImplBinary::EndObject() { return 1; }
int32_t JSONImplBinary::BeginArray(const char*) { return 1; }
int32_t JSONImplBinary::EndArray() { return 1; }
int32_t JSONImplBinary::WriteString(const char*, const char*) { return 1; }
int32_t JSONImplBinary::WriteBool(const char*, bool) { return 1; }
int32_t JSONImplBinary::WriteInt(const char*, int32_t) { return 1; }
int32_t JSONImplBinary::WriteFloat(const char*, float) { return 1; }
int32_t JSONImplBinary::WriteJSON(const char*, const JSONImpl&) { return 1; }
int32_t JSONImplBinary::SetString(const JSON&, const char*, const char*) { return 1; }
int32_t JSONImplBinary::SetBool(const JSON&, const char*, bool) { return 1; }
int32_t JSONImplBinary::SetInt(const JSON&, const char*, int32_t) { return 1; }
int32_t JSONImplBinary::SetFloat(const JSON&, const char*, float) { return 1; }

bool JSONImplBinary::IsValid(const JSON& handle) const {
  uint64_t payload;
  return handle.node != kJSONBinaryNone && PayloadOf(handle, &payload);
}

uint8_t JSONImplBinary::GetType(const JSON& handle) const {
  uint64_t payload;
  uint8_t type;
  return PayloadOf(handle, &payload, &type) ? type & kJSONBinaryTypeMask : kJSONTypeNone;
}

// The result points into the document's own block and is valid only until that block is replaced
// or freed.
const char* JSONImplBinary::GetString(const JSON& handle) const {
  uint64_t payload;
  if (!PayloadOf(handle, &payload) || payload >= size_) return nullptr;
  const char* text = reinterpret_cast<const char*>(bytes_ + payload);
  return std::memchr(text, '\0', size_ - payload) != nullptr ? text : nullptr;
}

bool JSONImplBinary::GetBool(const JSON& handle) const {
  uint64_t payload;
  return PayloadOf(handle, &payload) && payload < size_ && bytes_[payload] != 0;
}

bool JSONImplBinary::ReadNumber(const JSON& handle, double* value) const {
  uint64_t payload;
  if (!PayloadOf(handle, &payload) || size_ - payload < sizeof(double)) return false;
  // The payload can start at any offset, so the double is copied out rather than read through a
  // cast pointer.
  std::memcpy(value, bytes_ + payload, sizeof(double));
  return true;
}

int32_t JSONImplBinary::GetInt(const JSON& handle) const {
  double value;
  return ReadNumber(handle, &value) ? ToInt(value) : 0;
}

float JSONImplBinary::GetFloat(const JSON& handle) const {
  double value;
  return ReadNumber(handle, &value) ? ToFloat(value) : 0.0f;
}

uint32_t JSONImplBinary::GetCount(const JSON& handle) const {
  uint64_t payload;
  return PayloadOf(handle, &payload) ? CountAt(payload) : 0;
}

JSON JSONImplBinary::GetElement(const JSON& handle, uint32_t index) const {
  uint64_t payload;
  uint32_t node;
  if (!PayloadOf(handle, &payload) || index >= CountAt(payload) ||
      !ReadU32(payload + 4 + static_cast<uint64_t>(index) * 4, &node)) {
    return JSON{};
  }
  uint64_t elementPayload;
  uint8_t type;
  // The entry's node is resolved before a handle is made, so an entry that points outside the
  // block gives an invalid handle.
  return ResolveNode(node, &elementPayload, &type) ? MakeHandle(node) : JSON{};
}

JSON JSONImplBinary::FindByHash(const JSON& handle, uint32_t hash) const {
  return handle.impl == this ? SearchMember(handle.node, hash) : JSON{};
}

JSON JSONImplBinary::Find(const JSON& handle, const char* key) const {
  return key != nullptr ? FindByHash(handle, ComputeNameHash(key)) : JSON{};
}

}  // namespace vrx

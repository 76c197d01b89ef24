/*
 * Binds script objects to images that stay in the caller's memory, and lets other code name those
 * objects by handle. Binding drops the previous image, checks the tables of the new one, allocates
 * the globals and the dispatch codes, and sets the image pointer and function count last. The
 * accessors then compare an index with a stored count and read the entry straight from the image,
 * relying on the offsets checked at binding. Unbound objects have zero counts, which makes those
 * accessors fail before they touch the null image. The handle table is shared by all script
 * objects and guarded by one mutex.
 */
#include "core/script/script_file.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/script/script_dispatch.h"
#include "core/script/script_messages.h"
#include "core/text/vrx_hash.h"
#include "core/memory/vrx_memory.h"
#include "platform/plat_sync.h"

namespace vrx::script {
namespace {

// The live scripts by handle: a fixed table of slots, each with a generation that changes when
// its script goes, so that a handle of a destroyed script never names its successor.
class Registry {
 public:
  static constexpr uint32_t kCapacity = 4096;

  // The search starts after the slot handed out last, so a freed slot is not reused at once. The
  // generation goes up when a slot is taken: slot 5 first gives handle 0x100000005 and, once freed
  // and taken again, 0x200000005, which the old handle no longer matches. Returns 0 when all slots
  // are in use.
  ScriptHandle Add(Script* script) {
    plat::ScopedLock<plat::Mutex> lock(lock_);
    for (uint32_t n = 0; n < kCapacity; ++n) {
      const uint32_t i = (next_ + n) % kCapacity;
      if (slots_[i].script != nullptr) continue;
      next_ = (i + 1) % kCapacity;
      slots_[i].script = script;
      // Generation 0 is skipped on wrapping, which keeps even the handle of slot 0 different from
      // 0.
      if (++slots_[i].generation == 0) slots_[i].generation = 1;
      return static_cast<ScriptHandle>(slots_[i].generation) << 32 | i;
    }
    return 0;
  }

  void Remove(ScriptHandle handle) {
    plat::ScopedLock<plat::Mutex> lock(lock_);
    Slot* slot = Find(handle);
    if (slot != nullptr) slot->script = nullptr;
  }

  Script* Get(ScriptHandle handle) {
    plat::ScopedLock<plat::Mutex> lock(lock_);
    Slot* slot = Find(handle);
    return slot != nullptr ? slot->script : nullptr;
  }

 private:
  struct Slot {
    Script* script = nullptr;
    uint32_t generation = 0;
  };

  // The caller must hold lock_. A slot whose script was removed still matches its last handle
  // until it is taken again; its null script is what tells Get that the script is gone.
  Slot* Find(ScriptHandle handle) {
    const uint32_t index = static_cast<uint32_t>(handle);
    const uint32_t generation = static_cast<uint32_t>(handle >> 32);
    // A slot never used has generation 0, so without the zero test a handle such as 7 would match
    // it.
    if (index >= kCapacity || generation == 0 || slots_[index].generation != generation) return nullptr;
    return &slots_[index];
  }

  plat::Mutex lock_;
  Slot slots_[kCapacity];
  uint32_t next_ = 0;
};

// Built on first use, inside the first Script constructor, so it is destroyed after any script
// object with static storage.
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

// True when `count` entries of `width` bytes from `offset` lie inside `size` bytes.
bool FitsInside(uint64_t offset, uint64_t count, uint64_t width, uint64_t size) {
  return count == 0 || offset + count * width <= size;
}

// True when a name value is not a string or names an offset inside the image.
bool NameInside(uint32_t name, uint32_t size) {
  const Value value(name);
  return !value.IsString() || value.GetStringOffset() < size;
}

// Copies the bytes because a table may start at any offset, aligned or not. There is no bounds
// check: the caller must have made one.
template <typename T>
T ReadAt(const uint8_t* image, uint64_t offset) {
  T value;
  std::memcpy(&value, image + offset, sizeof(T));
  return value;
}

}  // namespace

Script::Script() {
  handle_ = GetRegistry().Add(this);
  // The object can still be bound and read without a handle; only FromHandle cannot find it.
  if (handle_ == 0) VRX_LOG(3, "script: no handle left for a script object; its frames cannot return");
}

Script::~Script() {
  Unbind();
  if (handle_ != 0) GetRegistry().Remove(handle_);
}

Script* Script::FromHandle(ScriptHandle handle) { return handle != 0 ? GetRegistry().Get(handle) : nullptr; }

// Leaves the name and the handle alone, and does not free the image, which the object does not
// own. Setup also calls this on a fresh object, when both arrays are still null.
void Script::Unbind() {
  FreeMemory(globals_);
  globals_ = nullptr;
  FreeMemory(codes_);
  codes_ = nullptr;
  globalCount_ = 0;
  image_ = nullptr;
  imageSize_ = 0;
  functionTableOffset_ = 0;
  functionCount_ = 0;
  globalsOffset_ = 0;
}

// Works from its arguments since the members are not set yet. The order matters: a table is read
// only after its own bounds have passed, from the header to the function table, then each
// function's call records, then the arguments of each record.
const char* Script::Check(const uint8_t* image, uint32_t size) const {
  if (image == nullptr || size < sizeof(ScriptHeader)) return "shorter than its header";
  const auto header = ReadAt<ScriptHeader>(image, 0);
  if (header.magic != kScriptMagic) return "not a script file";
  if (!FitsInside(header.functionTableOffset, header.functionCount, sizeof(FunctionInfo), size)) {
    return "function table outside the image";
  }
  if (!FitsInside(header.globalsOffset, header.globalCount, sizeof(GlobalInfo), size)) {
    return "globals table outside the image";
  }
  for (uint32_t i = 0; i < header.functionCount; ++i) {
    const auto f = ReadAt<FunctionInfo>(image, header.functionTableOffset + uint64_t{i} * sizeof(FunctionInfo));
    // A code offset at the very end names an empty function: the thread stops on entering it.
    if (f.codeOffset > size) return "function code outside the image";
    if (!FitsInside(f.defaultsOffset, f.defaultCount, 4, size)) return "default values outside the image";
    if (!FitsInside(f.paramTypesOffset, f.paramCount, 4, size)) return "parameter types outside the image";
    if (!FitsInside(f.callRecordsOffset, f.callRecordCount, sizeof(CallRecord), size)) {
      return "call records outside the image";
    }
    if (!NameInside(f.name, size)) return "function name outside the image";
    for (uint32_t r = 0; r < f.callRecordCount; ++r) {
      const auto record = ReadAt<CallRecord>(image, f.callRecordsOffset + uint64_t{r} * sizeof(CallRecord));
      if (!FitsInside(record.argumentsOffset, record.argumentCount, sizeof(CallArgument), size)) {
        return "call arguments outside the image";
      }
    }
  }
  for (uint32_t i = 0; i < header.globalCount; ++i) {
    const auto g = ReadAt<GlobalInfo>(image, header.globalsOffset + uint64_t{i} * sizeof(GlobalInfo));
    if (!NameInside(g.name, size)) return "global name outside the image";
  }
  return nullptr;
}

bool Script::Setup(const void* image, uint32_t size, const char* name) {
  const auto* bytes = static_cast<const uint8_t*>(image);
  // Done before the check, so a refused image leaves nothing of the earlier binding behind.
  Unbind();
  // Set before the check so that a refusal is logged under the new name; a null name keeps the old
  // one.
  if (name != nullptr) name_ = name;
  const char* refusal = Check(bytes, size);
  if (refusal != nullptr) {
    VRX_LOG(3, message::kRefusedImage, name_.CStr(), refusal);
    return false;
  }
  const auto header = ReadAt<ScriptHeader>(bytes, 0);
  if (header.globalCount != 0) {
    globals_ = static_cast<uint32_t*>(AllocateMemory(sizeof(uint32_t) * uint64_t{header.globalCount}));
    if (globals_ == nullptr) {
      VRX_LOG(3, message::kRefusedImage, name_.CStr(), "no memory for its globals");
      return false;
    }
    for (uint32_t i = 0; i < header.globalCount; ++i) {
      const auto g = ReadAt<GlobalInfo>(bytes, header.globalsOffset + uint64_t{i} * sizeof(GlobalInfo));
      globals_[i] = g.isString != 0 ? Value::kStringTag : Value::kIntTag;
    }
    globalCount_ = header.globalCount;
  }
  // Widened before adding 1, as size 0xFFFFFFFF would otherwise ask for 0 bytes.
  codes_ = static_cast<uint8_t*>(AllocateMemory(uint64_t{size} + 1));
  if (codes_ == nullptr) {
    VRX_LOG(3, message::kRefusedImage, name_.CStr(), "no memory for its dispatch codes");
    // The globals and their count are already set here; leaving them would let GetGlobal pass its
    // index test and read from a null image.
    Unbind();
    return false;
  }
  dispatch::BuildCodes(bytes, size, codes_);
  image_ = bytes;
  imageSize_ = size;
  functionTableOffset_ = header.functionTableOffset;
  functionCount_ = header.functionCount;
  globalsOffset_ = header.globalsOffset;
  return true;
}

bool Script::GetFunction(uint32_t index, FunctionInfo* out) const {
  if (index >= functionCount_) return false;
  *out = ReadAt<FunctionInfo>(image_, functionTableOffset_ + uint64_t{index} * sizeof(FunctionInfo));
  return true;
}

const char* Script::GetFunctionName(uint32_t index) const {
  FunctionInfo function;
  return GetFunction(index, &function) ? GetText(Value(function.name)) : "";
}

// A null name is looked up as the empty one. The stored hash must match before the texts are
// compared, and the comparison rules out collisions. With duplicate names the lowest index wins.
uint32_t Script::FindFunctionIndex(const char* name) const {
  if (name == nullptr) name = "";
  if (functionCount_ == 0) return kNoFunction;
  const uint32_t hash = ComputeNameHash(name);
  for (uint32_t i = 0; i < functionCount_; ++i) {
    FunctionInfo function;
    GetFunction(i, &function);
    if (function.nameHash == hash && std::strcmp(GetText(Value(function.name)), name) == 0) return i;
  }
  return kNoFunction;
}

bool Script::FindFunction(const char* name, FunctionInfo* out) const {
  // kNoFunction is above any count that passes Check, so GetFunction answers false for it.
  return GetFunction(FindFunctionIndex(name), out);
}

// The entry must come from this script, since its offsets were checked against this image only.
// The same holds for the parameter types, call records and arguments below.
uint32_t Script::GetDefault(const FunctionInfo& function, uint32_t j) const {
  return j < function.defaultCount ? ReadWord(function.defaultsOffset + 4 * j) : 0;
}

uint32_t Script::GetParamType(const FunctionInfo& function, uint32_t i) const {
  return i < function.paramCount ? ReadWord(function.paramTypesOffset + 4 * i) : 0;
}

bool Script::HasOutParameter(const FunctionInfo& function) const {
  for (uint32_t i = 0; i < function.paramCount; ++i) {
    // Tests one bit, so type 5 counts as an out parameter and type 3 does not.
    if ((GetParamType(function, i) & kParamTypeOut) != 0) return true;
  }
  return false;
}

bool Script::GetCallRecord(const FunctionInfo& function, uint32_t i, CallRecord* out) const {
  if (i >= function.callRecordCount) return false;
  *out = ReadAt<CallRecord>(image_, function.callRecordsOffset + uint64_t{i} * sizeof(CallRecord));
  return true;
}

bool Script::GetCallArgument(const CallRecord& record, uint32_t j, CallArgument* out) const {
  if (j >= record.argumentCount) return false;
  *out = ReadAt<CallArgument>(image_, record.argumentsOffset + uint64_t{j} * sizeof(CallArgument));
  return true;
}

// Gives the table entry, not the current value, which is at the same index in GetGlobalValues.
bool Script::GetGlobal(uint32_t index, GlobalInfo* out) const {
  if (index >= globalCount_) return false;
  *out = ReadAt<GlobalInfo>(image_, globalsOffset_ + uint64_t{index} * sizeof(GlobalInfo));
  return true;
}

uint32_t Script::ReadWord(uint32_t offset) const { return ReadAt<uint32_t>(image_, offset); }

const char* Script::GetText(Value value) const {
  if (!value.IsString()) return "";
  const uint32_t offset = value.GetStringOffset();
  // Also catches an unbound object, whose size is 0, and keeps the subtraction below from
  // wrapping.
  if (offset == 0 || offset >= imageSize_) return "";
  const auto* text = reinterpret_cast<const char*>(image_ + offset);
  // With size 100 and offset 98 only two bytes are searched. The result points into the image, so
  // it lasts no longer than the image does.
  return std::memchr(text, '\0', imageSize_ - offset) != nullptr ? text : "";
}

}  // namespace vrx::script

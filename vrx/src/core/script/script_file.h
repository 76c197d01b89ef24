// Script files ("#scp" images) and the script object bound to one. An image is used in place:
// the virtual machine reads its byte code, tables, defaults and texts directly from it, and the
// image must not change while bound. The only mutable state of a script is the array of its global
// values. Setup checks every table of the image once, so that every later read stays inside it,
// and works out the machine's dispatch code for every byte offset; a refused image reads as a
// script with no functions and no globals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/script/script_value.h"
#include "core/text/vrx_string.h"

namespace vrx::script {

inline constexpr uint32_t kScriptMagic = 0x70637323u;  // "#scp"
inline constexpr uint32_t kNoFunction = 0xFFFFFFFFu;
// Parameter type bit of an out parameter (passed by reference).
inline constexpr uint32_t kParamTypeOut = 4u;

// The five header words at offset 0.
struct ScriptHeader {
  uint32_t magic;
  uint32_t functionTableOffset;
  uint32_t functionCount;
  uint32_t globalsOffset;
  uint32_t globalCount;
};

// One entry of the function table (32 bytes in the file).
struct FunctionInfo {
  uint32_t codeOffset;
  uint8_t paramCount;
  uint8_t keepCurrent;  // entering or returning into it leaves the thread's current function
  uint8_t reserved;
  uint8_t defaultCount;  // defaults of the trailing parameters
  uint32_t defaultsOffset;
  uint32_t paramTypesOffset;  // one u32 per parameter
  uint32_t callRecordCount;
  uint32_t callRecordsOffset;
  uint32_t nameHash;
  uint32_t name;  // a tagged string value
};

// A call or native command inside a function, for native code's analysis (12 bytes).
struct CallRecord {
  uint32_t target;  // function index in this script, or 0xFFFFFFFF
  uint16_t kind;    // 0 by index, 1 and 2 by name, 3 native command
  uint16_t argumentCount;
  uint32_t argumentsOffset;
};

// One argument descriptor of a call record (8 bytes).
struct CallArgument {
  uint32_t value;    // a tagged value, meaningful for a literal
  uint32_t computed; // 0 for a literal constant
};

// One entry of the globals table (8 bytes).
struct GlobalInfo {
  uint32_t name;  // a tagged string value
  uint8_t isString;
  uint8_t unused[3];
};

static_assert(sizeof(ScriptHeader) == 20 && sizeof(FunctionInfo) == 32 && sizeof(CallRecord) == 12 &&
              sizeof(CallArgument) == 8 && sizeof(GlobalInfo) == 8);

// Names a live script object without a pointer: byte code can forge any word it pushes, so the
// virtual machine keeps handles in its frames and looks them up. 0 names no script.
using ScriptHandle = uint64_t;

class Script {
 public:
  Script();
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // Binds the object to an image (not owned; it must outlive the binding). A first word other
  // than the magic, or a table, count or offset that does not lie inside the image, logs the
  // refusal and leaves the object as a script without functions or globals; the answer is then
  // false. Global values start as integer 0, or the empty string for string globals.
  bool Setup(const void* image, uint32_t size, const char* name);

  const char* GetName() const { return name_.CStr(); }
  const uint8_t* GetImage() const { return image_; }
  uint32_t GetImageSize() const { return imageSize_; }
  // One dispatch code per image byte and one for its end (see script_dispatch.h); null without an
  // image.
  const uint8_t* GetDispatchCodes() const { return codes_; }

  uint32_t GetFunctionCount() const { return functionCount_; }
  // The entry of function `index`; false (and `out` untouched) when there is none.
  bool GetFunction(uint32_t index, FunctionInfo* out) const;
  // What the machine's calls and returns need of function `index`, read in place rather than
  // copying the whole entry; false (and the outputs untouched) when there is none.
  bool GetFunctionEntry(uint32_t index, uint32_t* codeOffset, bool* keepCurrent) const {
    if (index >= functionCount_) return false;
    const uint8_t* entry = image_ + functionTableOffset_ + uint64_t{index} * sizeof(FunctionInfo);
    std::memcpy(codeOffset, entry + offsetof(FunctionInfo, codeOffset), sizeof(uint32_t));
    *keepCurrent = entry[offsetof(FunctionInfo, keepCurrent)] != 0;
    return true;
  }
  // The entry with exactly this name, found by hash first; false when none.
  bool FindFunction(const char* name, FunctionInfo* out) const;
  // Its index, or kNoFunction.
  uint32_t FindFunctionIndex(const char* name) const;
  // The function's name text, "" for none.
  const char* GetFunctionName(uint32_t index) const;
  // Default j of a function, parameter type i, call record i and argument j of a record: the
  // tables were checked at Setup; an index past their counts gives a zero word or false.
  uint32_t GetDefault(const FunctionInfo& function, uint32_t j) const;
  uint32_t GetParamType(const FunctionInfo& function, uint32_t i) const;
  bool HasOutParameter(const FunctionInfo& function) const;
  bool GetCallRecord(const FunctionInfo& function, uint32_t i, CallRecord* out) const;
  bool GetCallArgument(const CallRecord& record, uint32_t j, CallArgument* out) const;

  // The text of a string value: "" for any other value, offset 0, an offset outside the image or
  // a text without a NUL before the image ends.
  const char* GetText(Value value) const;

  uint32_t GetGlobalCount() const { return globalCount_; }
  uint32_t* GetGlobalValues() { return globals_; }
  const uint32_t* GetGlobalValues() const { return globals_; }
  bool GetGlobal(uint32_t index, GlobalInfo* out) const;

  // The u32 at `offset`, which the caller has checked against the image.
  uint32_t ReadWord(uint32_t offset) const;

  // This object's handle, and the live object a handle names (null for a destroyed one).
  ScriptHandle GetHandle() const { return handle_; }
  static Script* FromHandle(ScriptHandle handle);

 private:
  // Why the image cannot be used, or null when every table lies inside it.
  const char* Check(const uint8_t* image, uint32_t size) const;
  void Unbind();

  const uint8_t* image_ = nullptr;
  uint32_t imageSize_ = 0;
  uint8_t* codes_ = nullptr;
  StaticString<32> name_;
  uint32_t functionTableOffset_ = 0;
  uint32_t functionCount_ = 0;
  uint32_t globalsOffset_ = 0;
  uint32_t* globals_ = nullptr;
  uint32_t globalCount_ = 0;
  ScriptHandle handle_ = 0;
};

}  // namespace vrx::script

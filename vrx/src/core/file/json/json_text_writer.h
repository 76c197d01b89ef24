// Writing a value tree as JSON text: always indented by four spaces per level, with an option
// that prints containers inside arrays on one line each.
#pragma once

#include <cstddef>

#include "core/file/json/json_text_value.h"

namespace vrx {

// The written text, NUL-terminated; storage from the framework allocator.
class JSONTextBuffer {
 public:
  JSONTextBuffer() = default;
  JSONTextBuffer(const JSONTextBuffer&) = delete;
  JSONTextBuffer& operator=(const JSONTextBuffer&) = delete;
  ~JSONTextBuffer();

  const char* GetData() const { return data_ != nullptr ? data_ : ""; }
  std::size_t GetSize() const { return size_; }
  // False, keeping what was there, when no memory is left.
  bool Append(const char* text, std::size_t count);
  void Clear() { size_ = 0; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Appends the text of `root` to `out`. With `compactArrays`, every container that has an array
// around it is written on one line. False when no memory is left.
bool SerializeJSONText(const JSONTextValue* root, bool compactArrays, JSONTextBuffer* out);

}  // namespace vrx

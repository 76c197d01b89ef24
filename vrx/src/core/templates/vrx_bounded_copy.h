// Copying a text into a fixed-size name or path buffer of a record: cut to fit and always
// terminated, with the rest of the buffer cleared so that records compare and dump byte for byte.
#pragma once

#include <cstddef>
#include <cstring>

namespace vrx {

// Copies at most `capacity` - 1 bytes of `text` (null reads as "") and fills the rest with NULs.
inline void CopyTerminated(char* out, std::size_t capacity, const char* text) {
  if (out == nullptr || capacity == 0) return;
  if (text == nullptr) text = "";
  const std::size_t count = strnlen(text, capacity - 1);
  std::memcpy(out, text, count);
  std::memset(out + count, 0, capacity - count);
}

template <std::size_t N>
void CopyTerminated(char (&out)[N], const char* text) {
  CopyTerminated(out, N, text);
}

}  // namespace vrx

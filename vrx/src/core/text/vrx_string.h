// The two string types of the engine. StaticString<N> is a fixed-capacity, in-place string for
// names, paths and messages: it never allocates, and refuses (and logs) an append that does not
// fit. String is a small growable string whose storage comes from the framework allocator once it
// outgrows its 4-byte inline buffer. Both hold UTF-8 and count bytes.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/text/vrx_format.h"

namespace vrx {

// Length marker of a StaticString whose last Format was cut or failed.
inline constexpr uint32_t kStaticStringCut = 0xFFFFFFFFu;

namespace detail {

// The work of StaticString, shared by every capacity.
void StaticStringAssign(char* data, uint32_t& length, uint32_t capacity, const char* text);
bool StaticStringAppend(char* data, uint32_t& length, uint32_t capacity, const char* text);
bool StaticStringAppendChar(char* data, uint32_t& length, uint32_t capacity, char c);
void StaticStringFormatV(char* data, uint32_t& length, uint32_t capacity, const char* format,
                         va_list args);

}  // namespace detail

template <uint32_t N>
class StaticString {
  static_assert(N >= 2, "a StaticString holds at least one character");

 public:
  static constexpr uint32_t kCapacity = N;

  StaticString() { data_[0] = '\0'; }
  // Keeps at most N - 1 bytes of `text`, silently.
  StaticString(const char* text) { detail::StaticStringAssign(data_, length_, N, text); }

  StaticString& operator=(const char* text) {
    detail::StaticStringAssign(data_, length_, N, text);
    return *this;
  }

  // Replaces the text with the formatted one, cut to N - 1 bytes; the length reads as
  // kStaticStringCut when it was cut.
  StaticString& Format(const char* format, ...) VRX_PRINTF_FORMAT(2, 3) {
    va_list args;
    va_start(args, format);
    detail::StaticStringFormatV(data_, length_, N, format, args);
    va_end(args);
    return *this;
  }

  // Appends the whole text or nothing; a refusal logs "StaticString length over!!".
  bool Append(const char* text) { return detail::StaticStringAppend(data_, length_, N, text); }
  // A single character needs room for itself and one more byte.
  bool Append(char c) { return detail::StaticStringAppendChar(data_, length_, N, c); }

  StaticString& operator+=(const char* text) {
    Append(text);
    return *this;
  }
  StaticString& operator+=(char c) {
    Append(c);
    return *this;
  }
  StaticString operator+(const char* text) const {
    StaticString result = *this;
    result.Append(text);
    return result;
  }

  const char* CStr() const { return data_; }
  uint32_t GetLength() const { return length_; }
  bool IsEmpty() const { return data_[0] == '\0'; }

 private:
  char data_[N];
  uint32_t length_ = 0;
};

class String {
 public:
  String();
  String(const char* text);
  String(const String& other);
  String(String&& other) noexcept;
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  ~String() { Release(); }

  // Makes room for `length` bytes and a terminator and sets the length; the text is kept when the
  // current buffer is large enough. Returns the buffer to write into, or null (string unchanged)
  // when no storage could be had.
  char* Resize(uint32_t length);
  void Append(const char* text);
  // Frees the storage; the string then holds no text at all.
  void Release();

  const char* CStr() const { return data_ != nullptr ? data_ : ""; }
  bool HasData() const { return data_ != nullptr; }
  uint32_t GetLength() const { return length_; }
  // Size of the current buffer, terminator included: up to 4 for the inline buffer.
  uint32_t GetCapacity() const { return capacity_; }

 private:
  static constexpr uint32_t kInlineSize = 4;

  bool IsInline() const { return data_ == inline_; }
  void CopyFrom(const String& other);
  void MoveFrom(String& other);

  char* data_ = nullptr;
  char inline_[kInlineSize] = {};
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace vrx

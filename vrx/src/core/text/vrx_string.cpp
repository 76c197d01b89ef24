/*
 * Does the storage work behind both string types. The StaticString helpers work on a caller's
 * buffer, length and capacity, so one copy serves every template size. String funnels its growth
 * through Resize, which starts a larger buffer empty; Append and CopyFrom therefore put the text
 * in themselves.
 */
#include "core/text/vrx_string.h"

#include <cstdio>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

constexpr uint32_t kMaxStringLength = 0xFFFFFFFEu;

void LogLengthOver() { VRX_LOG(3, "StaticString length over!!\n"); }

// After a cut Format the stored length is the cut marker; the text itself is intact and
// terminated, so count it again before appending to it.
uint32_t UsableLength(const char* data, uint32_t& length, uint32_t capacity) {
  if (length >= capacity) length = static_cast<uint32_t>(strnlen(data, capacity - 1));
  return length;
}

}  // namespace

namespace detail {

void StaticStringAssign(char* data, uint32_t& length, uint32_t capacity, const char* text) {
  if (text == nullptr) text = "";
  const auto count = static_cast<uint32_t>(strnlen(text, capacity - 1));
  // memmove, because the text may be part of this same buffer.
  std::memmove(data, text, count);
  data[count] = '\0';
  length = count;
}

bool StaticStringAppend(char* data, uint32_t& length, uint32_t capacity, const char* text) {
  if (text == nullptr) return true;
  const uint32_t current = UsableLength(data, length, capacity);
  const auto count = static_cast<uint32_t>(strnlen(text, capacity));
  // The terminator needs a byte too: with capacity 8 and 5 bytes held, 2 more fit and 3 are
  // refused.
  if (current + count >= capacity) {
    LogLengthOver();
    return false;
  }
  std::memmove(data + current, text, count);
  length = current + count;
  data[length] = '\0';
  return true;
}

bool StaticStringAppendChar(char* data, uint32_t& length, uint32_t capacity, char c) {
  const uint32_t current = UsableLength(data, length, capacity);
  if (current + 2 >= capacity) {
    LogLengthOver();
    return false;
  }
  data[current] = c;
  length = current + 1;
  data[length] = '\0';
  return true;
}

void StaticStringFormatV(char* data, uint32_t& length, uint32_t capacity, const char* format,
                         va_list args) {
  // The buffer is emptied before the arguments are read, so none of them may point into this
  // string.
  data[0] = '\0';
  length = 0;
  const int written = FormatTextV(data, capacity, format, args);
  length = written < 0 ? kStaticStringCut : static_cast<uint32_t>(written);
}

}  // namespace detail

String::String() { Resize(0); }

String::String(const char* text) {
  Resize(0);
  Append(text);
}

String::String(const String& other) { CopyFrom(other); }

String::String(String&& other) noexcept { MoveFrom(other); }

String& String::operator=(const String& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    Release();
    MoveFrom(other);
  }
  return *this;
}

void String::CopyFrom(const String& other) {
  if (other.data_ == nullptr) {
    Release();
    return;
  }
  // Counts to the first zero byte instead of using the stored length, so a buffer sized larger
  // than its text copies as the shorter text.
  const auto count = static_cast<uint32_t>(strnlen(other.data_, kMaxStringLength));
  if (char* buffer = Resize(count)) {
    std::memcpy(buffer, other.data_, count);
    buffer[count] = '\0';
  }
}

// Overwrites data_ without freeing it, so assignment must call Release first. Inline text is
// copied because its pointer would lead into the other object; heap storage just changes owner.
void String::MoveFrom(String& other) {
  if (other.IsInline()) {
    std::memcpy(inline_, other.inline_, kInlineSize);
    data_ = inline_;
  } else {
    data_ = other.data_;
  }
  length_ = other.length_;
  capacity_ = other.capacity_;
  other.data_ = nullptr;
  other.length_ = 0;
  other.capacity_ = 0;
}

// Allocates exactly length + 1 bytes, with no slack, and does not carry the old text over when it
// grows, even within the inline buffer. The old buffer is freed only once the new one exists, so
// failure leaves the string intact.
char* String::Resize(uint32_t length) {
  if (length > kMaxStringLength) return nullptr;
  const uint32_t needed = length + 1;
  if (capacity_ < needed) {
    char* buffer = inline_;
    if (needed > kInlineSize) {
      buffer = static_cast<char*>(AllocateMemory(needed));
      if (buffer == nullptr) return nullptr;
    }
    std::memset(buffer, 0, needed);
    if (data_ != nullptr && !IsInline()) FreeMemory(data_);
    data_ = buffer;
    capacity_ = needed;
  }
  length_ = length;
  data_[length] = '\0';
  return data_;
}

void String::Append(const char* text) {
  if (text == nullptr) return;
  const uint32_t current = data_ != nullptr ? length_ : 0;
  // Limiting the count by what is already held keeps total from overflowing.
  const auto count = static_cast<uint32_t>(strnlen(text, kMaxStringLength - current));
  const uint32_t total = current + count;
  // "ab" has capacity 3, so adding "cd" (total 4) takes the other branch and moves to a 5-byte
  // heap buffer.
  if (data_ != nullptr && capacity_ > total) {
    std::memmove(data_ + current, text, count);
  } else {
    // Build the new text beside the old one: `text` may point into the current buffer.
    String joined;
    char* buffer = joined.Resize(total);
    if (buffer == nullptr) return;
    if (current > 0) std::memcpy(buffer, data_, current);
    std::memcpy(buffer + current, text, count);
    *this = static_cast<String&&>(joined);
  }
  length_ = total;
  data_[total] = '\0';
}

void String::Release() {
  if (data_ != nullptr && !IsInline()) FreeMemory(data_);
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

}  // namespace vrx

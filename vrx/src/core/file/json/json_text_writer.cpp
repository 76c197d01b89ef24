/*
 * Turns a value tree into JSON text with a recursive walk that appends small pieces to a growing
 * buffer. SerializeJSONText starts the walk at the root, Write picks the form by the value's type,
 * and containers call back into Write for their entries, passing down the level and the number of
 * arrays around them. The first append that fails ends the walk, since its false is handed
 * straight up, and the buffer then still holds the text written up to that point.
 */
#include "core/file/json/json_text_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file/json/json_impl.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

constexpr std::size_t kIndentWidth = 4;

class Writer {
 public:
  Writer(bool compactArrays, JSONTextBuffer* out) : compactArrays_(compactArrays), out_(out) {}

  bool Write(const JSONTextValue* value, uint32_t level, uint32_t arraysAround) {
    char number[64];
    switch (value->type) {
      case kJSONTypeNull: return Put("null");
      case kJSONTypeBool: return Put(value->boolean != 0 ? "true" : "false");
      case kJSONTypeInt:
        std::snprintf(number, sizeof(number), "%d", value->intValue);
        return Put(number);
      case kJSONTypeFloat:
        FormatFloat(value->floatValue, number, sizeof(number));
        return Put(number);
      case kJSONTypeNumber:
        // 17 significant digits are enough for every finite double to read back unchanged.
        std::snprintf(number, sizeof(number), "%1.17g", value->doubleValue);
        return Put(number);
      case kJSONTypeString: return PutString(value->String(), value->count);
      case kJSONTypeObject:
      case kJSONTypeArray: return WriteContainer(value, level, arraysAround);
      default: return false;
    }
  }

 private:
  // "%g" when it reads back as the same float, else enough digits to; a text that would read
  // back as an integer gets ".0", so the value keeps its type through a save and a load.
  static void FormatFloat(float value, char* out, std::size_t size) {
    // 0.1f stays "0.1", and 3 becomes "3.0". 16777216 prints as "1.67772e+07", which reads back as
    // another float, so it is printed again with nine digits and ends as "16777216.0". The 'i' and
    // 'n' in the search set keep ".0" off "inf" and "nan".
    std::snprintf(out, size, "%g", static_cast<double>(value));
    if (std::strtof(out, nullptr) != value) std::snprintf(out, size, "%.9g", static_cast<double>(value));
    if (std::strpbrk(out, ".eEin") == nullptr) std::strncat(out, ".0", size - std::strlen(out) - 1);
  }

  bool WriteContainer(const JSONTextValue* value, uint32_t level, uint32_t arraysAround) {
    const bool object = value->type == kJSONTypeObject;
    if (value->count == 0) return Put(object ? "{}" : "[]");
    // The outermost array still puts its entries on lines of their own; only containers below it
    // are compact. Since `inner` never decreases on the way down, everything inside a compact
    // container is compact too.
    const bool compact = compactArrays_ && arraysAround > 0;
    const uint32_t inner = arraysAround + (object ? 0 : 1);
    if (!Put(object ? "{" : "[")) return false;
    if (!compact && !Put("\n")) return false;
    for (uint32_t i = 0; i < value->count; ++i) {
      const JSONTextValue* item = value->container.items[i];
      if (!compact && !Indent(level + 1)) return false;
      if (object && (!PutString(item->Name(), item->nameLength) || !Put(": "))) return false;
      if (!Write(item, level + 1, inner)) return false;
      if (i + 1 < value->count && !Put(",")) return false;
      // The separator also follows the last entry: a line break before the closing bracket's
      // indent, or a space in compact form, so a compact array reads "[1, 2 ]".
      if (!Put(compact ? " " : "\n")) return false;
    }
    if (!compact && !Indent(level)) return false;
    return Put(object ? "}" : "]");
  }

  bool Indent(uint32_t level) {
    static const char kSpaces[] = "                                ";
    std::size_t count = static_cast<std::size_t>(level) * kIndentWidth;
    while (count > 0) {
      // The size less one leaves out the literal's NUL, which would otherwise end up in the text.
      // Deeper levels take several pieces.
      const std::size_t piece = count < sizeof(kSpaces) - 1 ? count : sizeof(kSpaces) - 1;
      if (!out_->Append(kSpaces, piece)) return false;
      count -= piece;
    }
    return true;
  }

  bool PutString(const char* text, uint32_t length) {
    if (!Put("\"")) return false;
    uint32_t run = 0;  // bytes copied as they are, pending
    for (uint32_t i = 0; i < length; ++i) {
      // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get escaped as
      // control bytes.
      const auto c = static_cast<uint8_t>(text[i]);
      char escape[8];
      switch (c) {
        case '"': std::strcpy(escape, "\\\""); break;
        case '\\': std::strcpy(escape, "\\\\"); break;
        case '\b': std::strcpy(escape, "\\b"); break;
        case '\t': std::strcpy(escape, "\\t"); break;
        case '\n': std::strcpy(escape, "\\n"); break;
        case '\f': std::strcpy(escape, "\\f"); break;
        case '\r': std::strcpy(escape, "\\r"); break;
        default:
          if (c >= 0x20) {
            ++run;
            continue;
          }
          // Also reached by a NUL inside the string, as the loop goes by length. The six
          // characters and their NUL fit `escape`.
          std::snprintf(escape, sizeof(escape), "\\u%04x", c);
      }
      // The pending run ends just before byte i. For a"b the quote flushes "a" and then its
      // escape, and "b" is left for the append after the loop.
      if (!out_->Append(text + i - run, run) || !Put(escape)) return false;
      run = 0;
    }
    return out_->Append(text + length - run, run) && Put("\"");
  }

  bool Put(const char* text) { return out_->Append(text, std::strlen(text)); }

  bool compactArrays_;
  JSONTextBuffer* out_;
};

}  // namespace

JSONTextBuffer::~JSONTextBuffer() { FreeMemory(data_); }

bool JSONTextBuffer::Append(const char* text, std::size_t count) {
  // Keeps the sums below, which include the NUL, from wrapping around.
  if (count > SIZE_MAX - size_ - 1) return false;
  if (size_ + count + 1 > capacity_) {
    std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
    while (capacity < size_ + count + 1) capacity = capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
    // The old block is freed only after the new one is filled, so a failed allocation loses
    // nothing. `text` must not point into this buffer, because it is copied after that block is
    // gone.
    auto* data = static_cast<char*>(AllocateMemory(capacity));
    if (data == nullptr) return false;
    if (size_ > 0) std::memcpy(data, data_, size_);
    FreeMemory(data_);
    data_ = data;
    capacity_ = capacity;
  }
  if (count > 0) std::memcpy(data_ + size_, text, count);
  size_ += count;
  data_[size_] = '\0';
  return true;
}

// Adds to what `out` already holds, so a caller that wants only this text passes an empty buffer.
bool SerializeJSONText(const JSONTextValue* root, bool compactArrays, JSONTextBuffer* out) {
  if (root == nullptr || out == nullptr) return false;
  Writer writer(compactArrays, out);
  return writer.Write(root, 0, 0);
}

}  // namespace vrx

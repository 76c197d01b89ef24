// The little-endian byte writer the model writers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tools::model {

// A count no record of the writers' tests holds, which the count damages write.
constexpr uint32_t kCountOutside = 0x00100000;

class ByteWriter {
 public:
  std::vector<uint8_t> bytes;

  size_t Mark() const { return bytes.size(); }
  void Raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  size_t U32(uint32_t value) {
    const size_t at = Mark();
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return at;
  }
  size_t I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
  void F32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    U32(bits);
  }
  void Floats(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) F32(values[i]);
  }
  // A one-byte length and the bytes; longer names are cut to 255 bytes.
  size_t String(const std::string& text) {
    const size_t at = Mark();
    const size_t length = text.size() < 255 ? text.size() : 255;
    bytes.push_back(static_cast<uint8_t>(length));
    Raw(text.data(), length);
    return at;
  }
  void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
  void Patch(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
};

}  // namespace tools::model

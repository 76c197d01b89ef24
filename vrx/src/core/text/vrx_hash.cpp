#include "core/text/vrx_hash.h"

#include <bit>
#include <cstring>

namespace vrx {
namespace {

static_assert(std::endian::native == std::endian::little, "the words are folded in little-endian order");

// Tables of the same CRC eight bytes at a time: slice[k][b] is the CRC of byte b followed by k
// zero bytes, so one step folds a whole word through eight independent lookups.
struct SliceTables {
  uint32_t slice[8][256];
};

constexpr SliceTables MakeSliceTables() {
  SliceTables tables{};
  for (uint32_t i = 0; i < 256; ++i) tables.slice[0][i] = detail::kNameHashTable.entries[i];
  for (uint32_t i = 0; i < 256; ++i) {
    for (int k = 1; k < 8; ++k) {
      const uint32_t previous = tables.slice[k - 1][i];
      tables.slice[k][i] = (previous >> 8) ^ tables.slice[0][previous & 0xFFu];
    }
  }
  return tables;
}

constexpr SliceTables kSlices = MakeSliceTables();

}  // namespace

uint32_t ComputeNameHash(const char* text, uint32_t seed) {
  if (text == nullptr) return seed;
  // The length first (the C library reads it a vector at a time), then eight bytes a step.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  std::size_t left = std::strlen(text);
  uint32_t hash = seed;
  for (; left >= 8; left -= 8, bytes += 8) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    word ^= hash;
    hash = kSlices.slice[7][word & 0xFFu] ^ kSlices.slice[6][(word >> 8) & 0xFFu] ^
           kSlices.slice[5][(word >> 16) & 0xFFu] ^ kSlices.slice[4][(word >> 24) & 0xFFu] ^
           kSlices.slice[3][(word >> 32) & 0xFFu] ^ kSlices.slice[2][(word >> 40) & 0xFFu] ^
           kSlices.slice[1][(word >> 48) & 0xFFu] ^ kSlices.slice[0][word >> 56];
  }
  for (; left > 0; --left, ++bytes) hash = (hash >> 8) ^ kSlices.slice[0][(hash ^ *bytes) & 0xFFu];
  return hash;
}

}  // namespace vrx

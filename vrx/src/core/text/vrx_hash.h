// The name hash: 32-bit identifiers for names (types, paths, keys). Stored files carry these
// values, so the function is fixed: a reflected CRC-32 (polynomial 0xEDB88320) without the final
// inversion, which makes it chainable: hashing a prefix and using the result as the seed for the
// rest gives the hash of the whole.
#pragma once

#include <cstdint>

namespace vrx {

inline constexpr uint32_t kNameHashSeed = 0xFFFFFFFFu;

namespace detail {

struct NameHashTable {
  uint32_t entries[256];
};

constexpr NameHashTable MakeNameHashTable() {
  NameHashTable table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table.entries[i] = value;
  }
  return table;
}

inline constexpr NameHashTable kNameHashTable = MakeNameHashTable();

}  // namespace detail

// Compile-time form for constant names, so callers can pre-hash them.
constexpr uint32_t NameHash(const char* text, uint32_t seed = kNameHashSeed) {
  uint32_t hash = seed;
  if (text == nullptr) return hash;
  for (; *text != '\0'; ++text) {
    hash = (hash >> 8) ^ detail::kNameHashTable.entries[(hash ^ static_cast<uint8_t>(*text)) & 0xFFu];
  }
  return hash;
}

// Hash of a NUL-terminated string starting from `seed`; a null string hashes like the empty one.
uint32_t ComputeNameHash(const char* text, uint32_t seed = kNameHashSeed);

}  // namespace vrx

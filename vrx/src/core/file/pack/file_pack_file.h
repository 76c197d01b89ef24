// The layout of pack archives, little-endian:
//   0  "VPAC"   4  entry count   8  directory size (header, entries and names)   12  flags
//   16 entries sorted by the name hash of their paths (unsigned), then the NUL-terminated names
//   anywhere inside the directory, then the file data anywhere in the file.
// Narrow entries (16 bytes): hash, name offset, size, data offset, each u32. Wide entries (flag
// bit 0, 32 bytes): hash u32, 4 unused bytes, then u64 name offset, size and data offset.
// A pack comes from outside, so PackDirectory checks every count, offset and size against the
// bytes read before anything is looked up.
#pragma once

#include <cstdint>

namespace vrx {

inline constexpr char kPackMagic[4] = {'V', 'P', 'A', 'C'};
inline constexpr uint32_t kPackHeaderSize = 16;
inline constexpr uint32_t kPackNarrowEntrySize = 16;
inline constexpr uint32_t kPackWideEntrySize = 32;
inline constexpr uint32_t kPackFlagWide = 1;

struct PackHeader {
  uint32_t entryCount = 0;
  uint32_t directorySize = 0;
  uint32_t flags = 0;
};

struct PackEntry {
  uint32_t hash = 0;
  uint64_t nameOffset = 0;
  uint64_t size = 0;
  uint64_t dataOffset = 0;
};

// Reads the 16 header bytes; false when they do not start with the magic.
bool ReadPackHeader(const uint8_t* bytes, PackHeader* header);

// True when the directory of `header` fits a file of `fileSize` bytes: at least the header,
// at most the file, and room for every entry.
bool CheckPackHeader(const PackHeader& header, uint64_t fileSize);

// A read-only view of a directory held in memory, with an index of where each hash prefix's
// entries start (the entries are sorted by hash), so that a lookup reads only a few entries.
class PackDirectory {
 public:
  PackDirectory() = default;
  ~PackDirectory();
  PackDirectory(PackDirectory&& other) noexcept;
  PackDirectory& operator=(PackDirectory&& other) noexcept;
  PackDirectory(const PackDirectory&) = delete;
  PackDirectory& operator=(const PackDirectory&) = delete;

  // Takes the directory bytes (header included) of a file of `fileSize` bytes. False, leaving
  // the view empty, when the header does not pass CheckPackHeader, a name does not end inside
  // the directory, an entry's data does not lie inside the file, or the index cannot be made.
  bool Attach(const uint8_t* directory, uint64_t directorySize, uint64_t fileSize);

  uint32_t GetCount() const { return count_; }
  bool IsWide() const { return entrySize_ == kPackWideEntrySize; }
  PackEntry GetEntry(uint32_t index) const;
  const char* GetName(uint32_t index) const;
  // Index of the entry named exactly `path`, whose name hash is `hash`; -1 when none is.
  int64_t Find(const char* path, uint32_t hash) const;

 private:
  uint32_t GetHash(uint32_t index) const;
  bool BuildPrefixIndex();
  void Reset();

  const uint8_t* directory_ = nullptr;
  uint64_t directorySize_ = 0;
  uint32_t count_ = 0;
  uint32_t entrySize_ = kPackNarrowEntrySize;
  // prefixStart_[p] is the first entry whose hash's top prefixBits_ bits are p or more; the last
  // of its (1 << prefixBits_) + 1 slots is the count. Null for an empty directory.
  uint32_t* prefixStart_ = nullptr;
  uint32_t prefixBits_ = 0;
};

}  // namespace vrx

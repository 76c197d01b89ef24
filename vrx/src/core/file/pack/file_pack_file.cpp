#include "core/file/pack/file_pack_file.h"

#include <bit>
#include <cstring>

#include "core/templates/vrx_sorted.h"

namespace vrx {
namespace {

static_assert(std::endian::native == std::endian::little, "pack fields are read in place");

uint32_t Load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

uint64_t Load64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

uint32_t EntrySize(const PackHeader& header) {
  return (header.flags & kPackFlagWide) != 0 ? kPackWideEntrySize : kPackNarrowEntrySize;
}

}  // namespace

bool ReadPackHeader(const uint8_t* bytes, PackHeader* header) {
  if (std::memcmp(bytes, kPackMagic, sizeof(kPackMagic)) != 0) return false;
  header->entryCount = Load32(bytes + 4);
  header->directorySize = Load32(bytes + 8);
  header->flags = Load32(bytes + 12);
  return true;
}

bool CheckPackHeader(const PackHeader& header, uint64_t fileSize) {
  if (header.directorySize < kPackHeaderSize || header.directorySize > fileSize) return false;
  const uint64_t entryBytes = uint64_t{header.entryCount} * EntrySize(header);
  return entryBytes <= header.directorySize - kPackHeaderSize;
}

bool PackDirectory::Attach(const uint8_t* directory, uint64_t directorySize, uint64_t fileSize) {
  *this = PackDirectory();
  PackHeader header;
  if (directory == nullptr || directorySize < kPackHeaderSize ||
      !ReadPackHeader(directory, &header) || header.directorySize != directorySize ||
      !CheckPackHeader(header, fileSize)) {
    return false;
  }
  PackDirectory view;
  view.directory_ = directory;
  view.directorySize_ = directorySize;
  view.count_ = header.entryCount;
  view.entrySize_ = EntrySize(header);
  for (uint32_t i = 0; i < view.count_; ++i) {
    const PackEntry entry = view.GetEntry(i);
    if (entry.nameOffset >= directorySize ||
        std::memchr(directory + entry.nameOffset, 0, directorySize - entry.nameOffset) ==
            nullptr) {
      return false;
    }
    if (entry.dataOffset > fileSize || entry.size > fileSize - entry.dataOffset) return false;
  }
  *this = view;
  return true;
}

PackEntry PackDirectory::GetEntry(uint32_t index) const {
  const uint8_t* p = directory_ + kPackHeaderSize + uint64_t{index} * entrySize_;
  PackEntry entry;
  entry.hash = Load32(p);
  if (IsWide()) {
    entry.nameOffset = Load64(p + 8);
    entry.size = Load64(p + 16);
    entry.dataOffset = Load64(p + 24);
  } else {
    entry.nameOffset = Load32(p + 4);
    entry.size = Load32(p + 8);
    entry.dataOffset = Load32(p + 12);
  }
  return entry;
}

const char* PackDirectory::GetName(uint32_t index) const {
  return reinterpret_cast<const char*>(directory_ + GetEntry(index).nameOffset);
}

uint32_t PackDirectory::GetHash(uint32_t index) const {
  return Load32(directory_ + kPackHeaderSize + uint64_t{index} * entrySize_);
}

int64_t PackDirectory::Find(const char* path, uint32_t hash) const {
  // Entries of equal hashes sit side by side; names tell them apart.
  const uint32_t first = LowerBound(count_, [&](uint32_t i) { return GetHash(i) < hash; });
  for (uint32_t i = first; i < count_ && GetHash(i) == hash; ++i) {
    if (std::strcmp(GetName(i), path) == 0) return i;
  }
  return -1;
}

}  // namespace vrx

/*
 * Checks a pack directory once and then answers path lookups from it in place. Attach validates
 * the header, then each entry's name and data range, builds a table of where each hash prefix
 * starts, and takes over the result only when all of it succeeded. GetEntry, GetName and Find rely
 * on those checks and test no index or offset themselves. The directory bytes are borrowed, not
 * copied, so they must outlive the view and stay unchanged; only the prefix table is owned.
 */
#include "core/file/pack/file_pack_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

static_assert(std::endian::native == std::endian::little, "pack fields are read in place");

// Goes through memcpy so that `p` needs no alignment.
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
  // Multiplied in 64 bits so a huge count cannot wrap; the subtraction below cannot either, as the
  // size is at least the header's. Three narrow entries take 48 bytes, so their directory must
  // hold at least 64.
  const uint64_t entryBytes = uint64_t{header.entryCount} * EntrySize(header);
  return entryBytes <= header.directorySize - kPackHeaderSize;
}

PackDirectory::~PackDirectory() { Reset(); }

PackDirectory::PackDirectory(PackDirectory&& other) noexcept { *this = static_cast<PackDirectory&&>(other); }

PackDirectory& PackDirectory::operator=(PackDirectory&& other) noexcept {
  if (this == &other) return *this;
  Reset();
  directory_ = other.directory_;
  directorySize_ = other.directorySize_;
  count_ = other.count_;
  entrySize_ = other.entrySize_;
  prefixStart_ = other.prefixStart_;
  prefixBits_ = other.prefixBits_;
  // The table now belongs to this view; without this line the Reset below would free it.
  other.prefixStart_ = nullptr;
  other.Reset();
  return *this;
}

void PackDirectory::Reset() {
  FreeMemory(prefixStart_);
  prefixStart_ = nullptr;
  prefixBits_ = 0;
  directory_ = nullptr;
  directorySize_ = 0;
  count_ = 0;
  entrySize_ = kPackNarrowEntrySize;
}

bool PackDirectory::Attach(const uint8_t* directory, uint64_t directorySize, uint64_t fileSize) {
  Reset();
  PackHeader header;
  if (directory == nullptr || directorySize < kPackHeaderSize ||
      !ReadPackHeader(directory, &header) || header.directorySize != directorySize ||
      !CheckPackHeader(header, fileSize)) {
    return false;
  }
  // Built in a local view, so a failure below drops it and leaves this one empty from the Reset
  // above.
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
    // Compared by subtraction because the sum of two 64-bit fields of a wide entry could wrap and
    // pass.
    if (entry.dataOffset > fileSize || entry.size > fileSize - entry.dataOffset) return false;
  }
  if (!view.BuildPrefixIndex()) return false;
  *this = static_cast<PackDirectory&&>(view);
  return true;
}

bool PackDirectory::BuildPrefixIndex() {
  if (count_ == 0) return true;
  // About one entry per prefix, at most 2^20 prefixes (4 MiB of index for a million entries).
  prefixBits_ = std::min<uint32_t>(std::max<uint32_t>(std::bit_width(count_), 1), 20);
  const uint32_t prefixes = 1u << prefixBits_;
  prefixStart_ = static_cast<uint32_t*>(AllocateMemory((uint64_t{prefixes} + 1) * sizeof(uint32_t)));
  if (prefixStart_ == nullptr) return false;
  // One sweep: the slots rise with the entries, so an index over entries out of order still
  // keeps every range inside the directory (such entries are only found where they fall).
  uint32_t entry = 0;
  for (uint32_t prefix = 0; prefix < prefixes; ++prefix) {
    while (entry < count_ && (GetHash(entry) >> (32 - prefixBits_)) < prefix) ++entry;
    prefixStart_[prefix] = entry;
  }
  // Closes the last range, so that Find can read slot prefix + 1 for the highest prefix too.
  prefixStart_[prefixes] = count_;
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
  if (prefixStart_ == nullptr) return -1;
  // With 3 prefix bits, hash 0xA0000000 has prefix 5, so the scan runs from slot 5's entry up to
  // slot 6's; equal slots mean no candidates.
  const uint32_t prefix = hash >> (32 - prefixBits_);
  const uint32_t end = prefixStart_[prefix + 1];
  // Entries of equal hashes sit side by side; names tell them apart.
  for (uint32_t i = prefixStart_[prefix]; i < end; ++i) {
    const uint32_t found = GetHash(i);
    if (found > hash) break;
    if (found == hash && std::strcmp(GetName(i), path) == 0) return i;
  }
  return -1;
}

}  // namespace vrx

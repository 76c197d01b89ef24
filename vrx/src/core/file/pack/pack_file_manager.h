// Mounted pack archives: keeps each pack's directory in memory and one open file per pack, hands
// out the pack and place of an entry to whoever reads it, and unmounts a pack once nobody mounts
// it and no reader still holds one of its entries.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/file/stream/file_allocated.h"
#include "core/file/pack/file_pack_file.h"
#include "core/file/path/file_path_resolver.h"
#include "core/file/stream/file_stream_impl.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "platform/plat_sync.h"

namespace vrx {

inline constexpr uint32_t kInvalidPackId = 0xFFFFFFFFu;

class PackFileManager : public Singleton<PackFileManager> {
 public:
  struct PackFile : FileAllocated {
    uint32_t hash = 0;  // of the name, not of the path
    uint32_t id = 0;
    FileStreamImplWin32 file;  // open on the pack for its lifetime; entries read it by ReadAt
    uint8_t* directory = nullptr;  // bytes 0 .. directory size - 1 of the file
    PackDirectory entries;         // the checked view of `directory`
    // The mounts in the high half, the readers holding one of its entries in the low half, in
    // one word so that whoever gives the last hold back knows it: the pack then unmounts.
    std::atomic<uint64_t> holds = 0;
    StaticString<256> name;
    StaticString<kFilePathCapacity> path;  // of its file on disk, as the path rules gave it

    int32_t GetMountCount() const { return static_cast<int32_t>(holds.load() >> 32); }
    int32_t GetOpenCount() const { return static_cast<int32_t>(holds.load() & 0xFFFFFFFFu); }
  };

  PackFileManager() = default;
  // Unmounts whatever is still mounted.
  ~PackFileManager() override;
  PackFileManager(const PackFileManager&) = delete;
  PackFileManager& operator=(const PackFileManager&) = delete;

  // Mounts "pac/steam/<name>.pac" (through the path rules), or raises the mount count of a pack of that name. Returns
  // the mount id, or kInvalidPackId with "PackFile Mount failed(%s)" (no such file) or
  // "PackFile Broken(%s)" (anything of the directory outside the file). The name comes from
  // data, so absolute names and ".." parts are refused.
  uint32_t Mount(const char* name);
  // One mount fewer; at none the pack goes at once, or when its last reader closes.
  void Unmount(uint32_t id);
  // Closes and frees the pack at `index` of the mount order at once.
  void UnmountNow(uint64_t index);
  // The oldest mounted pack holding exactly `path`, with the entry's size and offset in that
  // pack's file, and one more reader counted; null when no pack holds it. The pack stays
  // mounted until the reader gives it back with ReleaseEntry.
  const PackFile* FindEntry(const char* path, uint64_t* size, uint64_t* offset);
  // A reader of an entry of `pack` has closed. Takes no lock unless the pack waits to unmount.
  void ReleaseEntry(const PackFile* pack);

  uint64_t GetPackCount();
  // The pack at `index` of the mount order, or null; valid while it stays mounted.
  const PackFile* GetPack(uint64_t index);

 private:
  static constexpr const char* kPlatformFolder = "steam";

  enum class DirectoryState { kRead, kBroken, kNoMemory };

  // Reads and checks the directory of the pack whose file is open.
  static DirectoryState ReadDirectory(PackFile* pack);
  static void Destroy(PackFile* pack);
  // UnmountNow with the exclusive lock held.
  void UnmountLocked(uint64_t index);

  Array<PackFile*> packs_;  // in mount order
  uint32_t nextId_ = 0;
  // Lookups share it; mounts and unmounts change the list alone. The list and a mounted pack's
  // directory do not change while it is shared.
  plat::RWLock lock_;
};

}  // namespace vrx

#include "core/file/pack/pack_file_manager.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/path/file_path_resolver.h"
#include "core/text/vrx_hash.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

using Exclusive = plat::ScopedExclusiveLock;
using Shared = plat::ScopedSharedLock;

constexpr uint64_t kOneMount = uint64_t{1} << 32;

}  // namespace

PackFileManager::~PackFileManager() {
  Exclusive lock(lock_);
  while (!packs_.IsEmpty()) UnmountLocked(packs_.GetCount() - 1);
  packs_.Clear();
}

uint32_t PackFileManager::Mount(const char* name) {
  if (!CheckDataPath(name)) return kInvalidPackId;
  StaticString<256> path;
  path.Format("pac/%s/%s.pac", kPlatformFolder, name);
  if (path.GetLength() == kStaticStringCut) {
    VRX_LOG(3, "StaticString length over!!\n");
    VRX_LOG(3, "PackFile Mount failed(%s)", name);
    return kInvalidPackId;
  }
  // The path rules apply before the packs' lock is taken: the rules' own lock is never taken
  // under it, so a thread that reads a pack while it holds the rules cannot wait for this one.
  StaticString<kFilePathCapacity> work;
  uint16_t attribute = 0;
  const bool resolved = BuildOpenPath(path.CStr(), false, true, &attribute, &work);

  Exclusive lock(lock_);
  const uint32_t hash = ComputeNameHash(name);
  for (PackFile* pack : packs_) {
    if (pack->hash == hash && std::strcmp(pack->name.CStr(), name) == 0) {
      pack->holds.fetch_add(kOneMount);
      return pack->id;
    }
  }

  auto* pack = resolved ? new PackFile : nullptr;
  if (pack == nullptr || pack->file.Open(work.CStr(), kStreamModeReadBinary) != 0) {
    delete pack;
    VRX_LOG(3, "PackFile Mount failed(%s)", name);
    return kInvalidPackId;
  }
  const DirectoryState state = ReadDirectory(pack);
  if (state != DirectoryState::kRead) {
    Destroy(pack);
    if (state == DirectoryState::kBroken) {
      VRX_LOG(3, "PackFile Broken(%s)", name);
    } else {
      VRX_LOG(3, "PackFile Mount failed(%s)", name);
    }
    return kInvalidPackId;
  }
  pack->hash = hash;
  pack->path = work.CStr();
  pack->id = nextId_;
  pack->holds.store(kOneMount);
  pack->name = name;
  const uint64_t count = packs_.GetCount();
  if (packs_.PushBack(pack) == count) {
    Destroy(pack);
    VRX_LOG(3, "PackFile Mount failed(%s)", name);
    return kInvalidPackId;
  }
  // kInvalidPackId is never handed out.
  if (++nextId_ == kInvalidPackId) nextId_ = 0;
  VRX_LOG(0, "PackFile Mount(%s)", name);
  return pack->id;
}

void PackFileManager::Unmount(uint32_t id) {
  Exclusive lock(lock_);
  for (uint64_t i = 0; i < packs_.GetCount(); ++i) {
    PackFile* pack = packs_[i];
    if (pack->id != id) continue;
    // A pack waiting for its readers has no mount left to give back.
    if (pack->GetMountCount() <= 0) return;
    const uint64_t left = pack->holds.fetch_sub(kOneMount) - kOneMount;
    if (left == 0) {
      UnmountLocked(i);
    } else if (left < kOneMount) {
      VRX_LOG(0, "PackFile Unmount Pending(%s)", pack->name.CStr());
    }
    return;
  }
}

void PackFileManager::UnmountNow(uint64_t index) {
  Exclusive lock(lock_);
  UnmountLocked(index);
}

void PackFileManager::UnmountLocked(uint64_t index) {
  if (index >= packs_.GetCount()) return;
  PackFile* pack = packs_[index];
  VRX_LOG(0, "PackFile Unmount(%s)", pack->name.CStr());
  packs_.Erase(packs_.begin() + index);
  Destroy(pack);
}

const PackFileManager::PackFile* PackFileManager::FindEntry(const char* path, uint64_t* size, uint64_t* offset) {
  if (path == nullptr) return nullptr;
  const uint32_t hash = ComputeNameHash(path);
  Shared lock(lock_);
  for (PackFile* pack : packs_) {
    // A pack waiting to unmount serves no new opens. Mounts change only under the exclusive
    // lock, so a pack seen mounted here stays mounted until this hold is counted.
    if (pack->GetMountCount() < 1) continue;
    const int64_t index = pack->entries.Find(path, hash);
    if (index < 0) continue;
    const PackEntry entry = pack->entries.GetEntry(static_cast<uint32_t>(index));
    *size = entry.size;
    *offset = entry.dataOffset;
    pack->holds.fetch_add(1);
    return pack;
  }
  return nullptr;
}

void PackFileManager::ReleaseEntry(const PackFile* pack) {
  if (pack == nullptr) return;
  // The hold keeps the pack in the list until it is given back; after that the pack may go at
  // any time, so the last hold finds it again by address under the lock before touching it (a
  // mount of its name may have taken it up again meanwhile).
  const PackFile* const released = pack;
  if (const_cast<PackFile*>(pack)->holds.fetch_sub(1) != 1) return;
  Exclusive lock(lock_);
  for (uint64_t i = 0; i < packs_.GetCount(); ++i) {
    PackFile* held = packs_[i];
    if (held != released) continue;
    if (held->holds.load() == 0) UnmountLocked(i);
    return;
  }
}

uint64_t PackFileManager::GetPackCount() {
  Shared lock(lock_);
  return packs_.GetCount();
}

const PackFileManager::PackFile* PackFileManager::GetPack(uint64_t index) {
  Shared lock(lock_);
  return index < packs_.GetCount() ? packs_[index] : nullptr;
}

PackFileManager::DirectoryState PackFileManager::ReadDirectory(PackFile* pack) {
  uint8_t bytes[kPackHeaderSize];
  PackHeader header;
  const uint64_t fileSize = pack->file.GetSize();
  if (pack->file.Read(bytes, kPackHeaderSize) != kPackHeaderSize ||
      !ReadPackHeader(bytes, &header) || !CheckPackHeader(header, fileSize)) {
    return DirectoryState::kBroken;
  }
  pack->directory = static_cast<uint8_t*>(AllocateMemory(header.directorySize));
  if (pack->directory == nullptr) return DirectoryState::kNoMemory;
  std::memcpy(pack->directory, bytes, kPackHeaderSize);
  const uint64_t rest = header.directorySize - kPackHeaderSize;
  if (pack->file.Read(pack->directory + kPackHeaderSize, rest) != rest ||
      !pack->entries.Attach(pack->directory, header.directorySize, fileSize)) {
    return DirectoryState::kBroken;
  }
  return DirectoryState::kRead;
}

void PackFileManager::Destroy(PackFile* pack) {
  pack->file.Close();
  FreeMemory(pack->directory);
  delete pack;
}

}  // namespace vrx

#include "core/file/pack/pack_file_manager.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/path/file_path_resolver.h"
#include "core/text/vrx_hash.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

using Lock = plat::ScopedLock<plat::RecursiveMutex>;

}  // namespace

PackFileManager::~PackFileManager() {
  Lock lock(lock_);
  while (!packs_.IsEmpty()) UnmountNow(packs_.GetCount() - 1);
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

  Lock lock(lock_);
  const uint32_t hash = ComputeNameHash(name);
  for (PackFile* pack : packs_) {
    if (pack->hash == hash && std::strcmp(pack->name.CStr(), name) == 0) {
      ++pack->mountCount;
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
  pack->id = nextId_;
  pack->mountCount = 1;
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
  Lock lock(lock_);
  for (uint64_t i = 0; i < packs_.GetCount(); ++i) {
    PackFile* pack = packs_[i];
    if (pack->id != id) continue;
    // A pack waiting for its readers has no mount left to give back.
    if (pack->mountCount <= 0) return;
    if (--pack->mountCount > 0) return;
    if (pack->openCount <= 0) {
      UnmountNow(i);
    } else {
      VRX_LOG(0, "PackFile Unmount Pending(%s)", pack->name.CStr());
    }
    return;
  }
}

void PackFileManager::UnmountNow(uint64_t index) {
  Lock lock(lock_);
  if (index >= packs_.GetCount()) return;
  PackFile* pack = packs_[index];
  VRX_LOG(0, "PackFile Unmount(%s)", pack->name.CStr());
  packs_.Erase(packs_.begin() + index);
  Destroy(pack);
}

const PackFileManager::PackFile* PackFileManager::FindEntry(const char* path, uint64_t* size, uint64_t* offset) {
  if (path == nullptr) return nullptr;
  const uint32_t hash = ComputeNameHash(path);
  Lock lock(lock_);
  for (PackFile* pack : packs_) {
    // A pack waiting to unmount serves no new opens.
    if (pack->mountCount < 1) continue;
    const int64_t index = pack->entries.Find(path, hash);
    if (index < 0) continue;
    const PackEntry entry = pack->entries.GetEntry(static_cast<uint32_t>(index));
    *size = entry.size;
    *offset = entry.dataOffset;
    ++pack->openCount;
    return pack;
  }
  return nullptr;
}

void PackFileManager::ReleaseEntry(const PackFile* pack) {
  Lock lock(lock_);
  for (uint64_t i = 0; i < packs_.GetCount(); ++i) {
    PackFile* held = packs_[i];
    if (held != pack) continue;
    if (--held->openCount <= 0 && held->mountCount <= 0) UnmountNow(i);
    return;
  }
}

uint64_t PackFileManager::GetPackCount() {
  Lock lock(lock_);
  return packs_.GetCount();
}

const PackFileManager::PackFile* PackFileManager::GetPack(uint64_t index) {
  Lock lock(lock_);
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

// The stream every asset and user file is opened with. A path is served from the first source
// that has it: the whole-file cache (flag 1), an entry of a mounted pack archive (flag 2), then
// the loose file. Engine paths use '/', and read opens pass through the path rules first.
#pragma once

#include <cstdint>

#include "core/file/file_cache_manager.h"
#include "core/file/file_io_stream.h"
#include "core/file/file_memory_stream.h"
#include "core/file/file_path_resolver.h"
#include "core/file/file_stream_impl.h"
#include "core/file/pack_file_manager.h"

namespace vrx {

// Open flags.
inline constexpr int32_t kFileOpenUseCache = 1;  // read modes: share one in-memory copy
inline constexpr int32_t kFileOpenUsePacks = 2;  // read modes: look in the mounted packs
inline constexpr int32_t kFileOpenRawPath = 4;   // no '\' conversion and no path rules

class FileStream : public IOStream {
 public:
  FileStream() = default;
  ~FileStream() override { Close(); }

  int32_t GetType() const override { return kStreamTypeFile; }
  uint64_t GetSize() const override;
  bool IsOpen() const override;
  // Closes whatever was open first. Returns 0 on success and 1 when no source has the path,
  // the file is empty (read modes), or the path does not fit kFilePathCapacity (logged with
  // "StaticString length over!!").
  int32_t Open(const char* path, int32_t mode, int32_t flags, uint16_t attribute = 0) override;
  // 0 when a source was closed; 1 when nothing was open or buffered writes were lost.
  int32_t Close() override;
  uint64_t Read(void* buffer, uint64_t count) override;
  // 0 for a cached file or a pack entry: those are read-only.
  uint64_t Write(const void* data, uint64_t count) override;
  // A pack entry refuses a target outside [0, size] and then sits at size + 1, so that later
  // reads return nothing. A cached file refuses it and keeps its position; a loose file allows
  // positions past its end.
  bool Seek(int64_t offset, int32_t origin) override;
  uint64_t Tell() const override;
  const uint8_t* GetMemoryPointer() const override;

  int32_t GetOpenFlags() const { return openFlags_; }

 private:
  bool OpenCached(const char* path, int32_t mode, int32_t flags, uint16_t attribute);
  bool OpenPackEntry(const char* path);
  bool IsPackEntry() const { return pack_ != nullptr; }
  bool IsCached() const { return cached_ != nullptr; }

  FileStreamImplWin32 impl_;
  FileCacheManager::CachedFile* cached_ = nullptr;
  MemoryStream memory_;  // over the cached bytes while cached_ is set
  const PackFileManager::PackFile* pack_ = nullptr;
  uint64_t packSize_ = 0;
  uint64_t packOffset_ = 0;
  uint64_t packPosition_ = 0;
  int32_t openFlags_ = 0;
};

}  // namespace vrx

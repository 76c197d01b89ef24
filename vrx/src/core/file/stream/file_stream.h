// The stream every asset and user file is opened with. A path is served from the first source
// that has it: the whole-file cache (flag 1), an entry of a mounted pack archive (flag 2), then
// the loose file. Open picks that one source and every other operation is the source's own.
// Engine paths use '/', and read opens pass through the path rules first.
#pragma once

#include <cstdint>

#include "core/file/stream/file_cached_stream.h"
#include "core/file/stream/file_io_stream.h"
#include "core/file/stream/file_pack_entry_stream.h"
#include "core/file/path/file_path_resolver.h"
#include "core/file/stream/file_stream_impl.h"
#include "core/text/vrx_string.h"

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
  uint64_t GetSize() const override { return source_->GetSize(); }
  bool IsOpen() const override { return source_->IsOpen(); }
  // Closes whatever was open first. Returns 0 on success and 1 when no source has the path,
  // the file is empty (read modes), the path does not fit kFilePathCapacity (logged with
  // "StaticString length over!!"), or a folder, FIFO, socket or device sits where the loose
  // file should be (logged with "Not a regular file(%s)", never waited on).
  int32_t Open(const char* path, int32_t mode, int32_t flags, uint16_t attribute = 0) override;
  // 0 when a source was closed; 1 when nothing was open or buffered writes were lost.
  int32_t Close() override;
  uint64_t Read(void* buffer, uint64_t count) override { return source_->Read(buffer, count); }
  // Reads up to `count` bytes at `offset` of what is open, stopping at its end, without the
  // position or the read-ahead buffer: many threads may read one stream at once this way, and a
  // loose file or pack entry asks the system for exactly the bytes wanted.
  uint64_t ReadAt(void* buffer, uint64_t count, uint64_t offset) const;
  // 0 for a cached file or a pack entry: those are read-only.
  uint64_t Write(const void* data, uint64_t count) override {
    return source_->Write(data, count);
  }
  // A pack entry refuses a target outside [0, size] and then sits at size + 1, so that later
  // reads return nothing. A cached file refuses it and keeps its position; a loose file allows
  // positions past its end.
  bool Seek(int64_t offset, int32_t origin) override { return source_->Seek(offset, origin); }
  uint64_t Tell() const override { return source_->Tell(); }
  // The cached bytes at the current position; null for the other sources.
  const uint8_t* GetMemoryPointer() const override { return source_->GetMemoryPointer(); }

  int32_t GetOpenFlags() const { return openFlags_; }
  // The path the open source was found at, after the path rules: what a message about the
  // stream's content should name. Empty when nothing is open.
  const char* GetPath() const { return path_.CStr(); }

 private:
  // True when the cache serves the path. `refused` is set when its first read found something
  // that is not a regular file at the path.
  bool OpenCached(const char* path, int32_t mode, int32_t flags, uint16_t attribute,
                  bool* refused);

  // The sources; Open points source_ at the one that has the path. The loose file, closed,
  // also stands for a stream with nothing open.
  FileStreamImplWin32 file_;
  CachedFileStream cached_;
  PackEntryStream entry_;
  IOStream* source_ = &file_;
  int32_t openFlags_ = 0;
  StaticString<kFilePathCapacity> path_;
};

}  // namespace vrx

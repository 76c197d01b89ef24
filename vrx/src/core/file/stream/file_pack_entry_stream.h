// The file stream's source for an entry of a mounted pack: a read-only stream over the entry's
// bytes in the pack's shared file, with a position and a 64 KiB read-ahead buffer of its own
// (as a loose file has). It holds one reader of the pack while open, so the pack stays mounted
// until it closes.
#pragma once

#include <cstdint>

#include "core/file/stream/file_buffer.h"
#include "core/file/stream/file_io_stream.h"
#include "core/file/pack/pack_file_manager.h"

namespace vrx {

class PackEntryStream final : public IOStream {
 public:
  PackEntryStream() = default;
  ~PackEntryStream() override { Close(); }

  bool IsOpen() const override { return pack_ != nullptr; }
  // Opens the entry named exactly `path` in the oldest mounted pack that holds it. 1 when no
  // pack does. The flags and the attribute are not used.
  int32_t Open(const char* path, int32_t mode, int32_t flags = 0,
               uint16_t attribute = 0) override;
  // 0 when an entry was open; its reader goes back to the pack manager.
  int32_t Close() override;
  // Stops at the end of the entry, never reading the bytes that follow it in the pack. Reads of
  // 64 KiB or more, and reads of the rest of the entry, skip the buffer.
  uint64_t Read(void* buffer, uint64_t count) override;
  // Reads at `offset` of the entry, stopping at its end, without the position or the buffer;
  // many threads may call it at once.
  uint64_t ReadAt(void* buffer, uint64_t count, uint64_t offset) const;
  // Always 0: entries are read-only.
  uint64_t Write(const void* data, uint64_t count) override;
  // A target outside [0, size] is refused and leaves the stream at size + 1, so that later
  // reads return nothing; an unknown origin goes back to 0 and answers true.
  bool Seek(int64_t offset, int32_t origin) override;
  uint64_t Tell() const override { return position_; }

  // The open entry's pack file and the offset of its first byte there.
  const char* GetPackPath() const { return pack_ != nullptr ? pack_->path.CStr() : ""; }
  uint64_t GetOffset() const { return offset_; }

 private:
  const PackFileManager::PackFile* pack_ = nullptr;
  uint64_t offset_ = 0;  // of the entry's first byte in the pack's file
  uint64_t position_ = 0;
  FileBuffer buffer_;
};

}  // namespace vrx

// The platform side of a file stream: one loose file opened by the path as given, read and
// written through a 64 KiB buffer, with positioned reads that share the file between many
// pack-entry streams. It is a stream of its own: its size and mode are its own fields.
#pragma once

#include <cstdint>

#include "core/file/stream/file_buffer.h"
#include "core/file/stream/file_io_stream.h"
#include "platform/plat_file.h"

namespace vrx {

class FileStreamImpl : public IOStream {
 public:
  // Reads at an absolute offset without moving the position; many threads may call it at once.
  virtual uint64_t ReadAt(void* buffer, uint64_t count, uint64_t offset) const = 0;
  virtual void* GetNativeHandle() = 0;
};

class FileStreamImplWin32 final : public FileStreamImpl {
 public:
  static constexpr uint64_t kBufferSize = FileBuffer::kSize;

  FileStreamImplWin32() = default;
  ~FileStreamImplWin32() override;

  bool IsOpen() const override { return file_.IsOpen(); }
  // Read modes fail for an empty file. Something that is not a regular file (a folder, FIFO,
  // socket or device) is refused at once with "Not a regular file(%s)". The size is the file's
  // in read modes and 0 while writing. The open flags and the attribute are not used: no path
  // rules apply here.
  int32_t Open(const char* path, int32_t mode, int32_t flags = 0,
               uint16_t attribute = 0) override;
  // 1 also when buffered writes could not all be stored: the file is closed either way.
  int32_t Close() override;
  uint64_t ReadAt(void* buffer, uint64_t count, uint64_t offset) const override;
  uint64_t Read(void* buffer, uint64_t count) override;
  // count, or 0 unless every byte was taken.
  uint64_t Write(const void* data, uint64_t count) override;
  // Positions past the end are allowed, before the start are not.
  bool Seek(int64_t offset, int32_t origin) override;
  uint64_t Tell() const override { return file_.IsOpen() ? position_ : 0; }
  // The open plat::File, or null.
  void* GetNativeHandle() override { return file_.IsOpen() ? &file_ : nullptr; }
  // Why the last Open failed in the platform layer; None after one that succeeded.
  plat::FileError GetOpenError() const { return file_.GetOpenError(); }
  // The file itself, for positioned reads of parts of it (pack entries).
  const plat::File& GetFile() const { return file_; }

 private:
  // Stores the pending written bytes; false when the system did not take them all.
  bool Flush();

  plat::File file_;
  uint64_t position_ = 0;
  // Reading: bytes of the file read ahead. Writing: bytes not yet stored, which always end at
  // position_.
  FileBuffer buffer_;
  bool writeFailed_ = false;
};

}  // namespace vrx

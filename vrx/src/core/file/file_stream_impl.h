// The platform side of a file stream: one loose file opened by path, read and written through a
// 64 KiB buffer, with positioned reads that share the file between many pack-entry streams.
#pragma once

#include <cstdint>

#include "platform/plat_file.h"

namespace vrx {

class FileStream;

class FileStreamImpl {
 public:
  virtual ~FileStreamImpl() = default;
  virtual bool IsOpen() const = 0;
  // 0 on success, 1 on failure.
  virtual int32_t Open(const char* path, int32_t mode, uint16_t attribute) = 0;
  virtual int32_t Close() = 0;
  // Reads at an absolute offset without moving the position; many threads may call it at once.
  virtual uint64_t ReadAt(void* buffer, uint64_t count, uint64_t offset) = 0;
  virtual uint64_t Read(void* buffer, uint64_t count) = 0;
  virtual uint64_t Write(const void* data, uint64_t count) = 0;
  virtual bool Seek(int64_t offset, int32_t origin) = 0;
  virtual uint64_t Tell() const = 0;
  virtual void* GetNativeHandle() = 0;
};

class FileStreamImplWin32 final : public FileStreamImpl {
 public:
  static constexpr uint64_t kBufferSize = 65536;

  explicit FileStreamImplWin32(FileStream* owner) : owner_(owner) {}
  ~FileStreamImplWin32() override;
  FileStreamImplWin32(const FileStreamImplWin32&) = delete;
  FileStreamImplWin32& operator=(const FileStreamImplWin32&) = delete;

  bool IsOpen() const override { return file_.IsOpen(); }
  // Read modes fail for an empty file. On success the owner's mode and size are set. The
  // attribute is not used.
  int32_t Open(const char* path, int32_t mode, uint16_t attribute) override;
  // 1 also when buffered writes could not all be stored: the file is closed either way.
  int32_t Close() override;
  uint64_t ReadAt(void* buffer, uint64_t count, uint64_t offset) override;
  uint64_t Read(void* buffer, uint64_t count) override;
  // count, or 0 unless every byte was taken.
  uint64_t Write(const void* data, uint64_t count) override;
  // Positions past the end are allowed, before the start are not.
  bool Seek(int64_t offset, int32_t origin) override;
  uint64_t Tell() const override { return file_.IsOpen() ? position_ : 0; }
  // The open plat::File, or null.
  void* GetNativeHandle() override { return file_.IsOpen() ? &file_ : nullptr; }

 private:
  bool EnsureBuffer();
  // Stores the pending written bytes; false when the system did not take them all.
  bool Flush();
  void ReleaseBuffer();

  FileStream* owner_;
  plat::File file_;
  int32_t mode_ = 0;
  uint64_t position_ = 0;
  // Reading: bytes of the file from bufferOffset_ (read ahead). Writing: bytes not yet stored,
  // which always end at position_.
  uint8_t* buffer_ = nullptr;
  uint64_t bufferOffset_ = 0;
  uint64_t bufferLength_ = 0;
  bool writeFailed_ = false;
};

}  // namespace vrx

// A stream over a buffer it does not own: readers parse file images already in memory through
// it, and the file stream serves cached files with one.
#pragma once

#include <cstdint>

#include "core/file/stream/file_io_stream.h"

namespace vrx {

class MemoryStream : public IOStream {
 public:
  MemoryStream() = default;
  MemoryStream(void* data, uint64_t size) { SetBuffer(data, size); }
  ~MemoryStream() override;

  // The view; whoever makes the stream sets it and then calls Open.
  void SetBuffer(void* data, uint64_t size);

  int32_t GetType() const override { return kStreamTypeMemory; }
  bool IsOpen() const override { return open_; }
  // The path is not used. Starts at position 0.
  int32_t Open(const char* path, int32_t mode, int32_t flags = 0, uint16_t attribute = 0) override;
  // Forgets the buffer.
  int32_t Close() override;
  // Reads and writes both stop at the end of the buffer.
  uint64_t Read(void* buffer, uint64_t count) override;
  // Reads at `offset` without moving the position, stopping at the end of the buffer.
  uint64_t ReadAt(void* buffer, uint64_t count, uint64_t offset) const;
  uint64_t Write(const void* data, uint64_t count) override;
  // Refused (false, position kept) when the target lies outside [0, size]; an unknown origin
  // leaves the position and answers true.
  bool Seek(int64_t offset, int32_t origin) override;
  uint64_t Tell() const override { return open_ ? position_ : 0; }
  const uint8_t* GetMemoryPointer() const override;

 private:
  uint8_t* data_ = nullptr;
  uint64_t position_ = 0;
  bool open_ = false;
};

}  // namespace vrx

// The stream interface every asset and user file is read and written through, with the modes and
// seek origins its callers pass. Memory streams, file streams and the resource chunk reader
// implement it.
#pragma once

#include <cstdint>

#include "core/file/stream/file_allocated.h"

namespace vrx {

class String;

// Open modes. Text reads get no line-end translation on this system; whole-file readers still
// add a NUL after the bytes.
inline constexpr int32_t kStreamModeReadBinary = 0;
inline constexpr int32_t kStreamModeWriteBinary = 1;  // creates or empties the file
inline constexpr int32_t kStreamModeReadText = 2;

// Seek origins.
inline constexpr int32_t kSeekBegin = 0;
inline constexpr int32_t kSeekCurrent = 1;
inline constexpr int32_t kSeekEnd = 2;

// Stream kinds returned by GetType.
inline constexpr int32_t kStreamTypePlain = 0;
inline constexpr int32_t kStreamTypeMemory = 1;
inline constexpr int32_t kStreamTypeFile = 2;

class IOStream : public FileAllocated {
 public:
  IOStream() = default;
  IOStream(const IOStream&) = delete;
  IOStream& operator=(const IOStream&) = delete;
  virtual ~IOStream() = default;

  virtual int32_t GetType() const { return kStreamTypePlain; }
  virtual int32_t GetMode() const { return mode_; }
  virtual uint64_t GetSize() const { return size_; }
  virtual bool IsOpen() const = 0;
  // 0 on success, 1 on failure. The attribute word is handed on to the path rules' users.
  virtual int32_t Open(const char* path, int32_t mode, int32_t flags, uint16_t attribute = 0) = 0;
  // 0 when something open was closed, 1 otherwise.
  virtual int32_t Close() = 0;
  // Both return the bytes moved; fewer than asked means the end was reached or an error.
  virtual uint64_t Read(void* buffer, uint64_t count) = 0;
  virtual uint64_t Write(const void* data, uint64_t count) = 0;
  virtual bool Seek(int64_t offset, int32_t origin) = 0;
  virtual uint64_t Tell() const = 0;
  // The bytes at the current position when the whole stream is held in memory, else null.
  // Readers use it to parse in place instead of copying.
  virtual const uint8_t* GetMemoryPointer() const { return nullptr; }

  // Reads a one-byte length n and then n bytes, and stores them up to their first NUL in
  // `string`. Returns the bytes read (1 + n when all were there); a stream at its end reads 0
  // and leaves `string` as it was.
  static uint64_t ReadString(IOStream& stream, String& string);

 protected:
  int32_t mode_ = 0;
  uint64_t size_ = 0;
};

// Stores the target of a seek by `offset` from `base` and returns true when it lies in
// [0, size]; otherwise returns false and leaves *target as it was.
bool ComputeSeekTarget(uint64_t base, int64_t offset, uint64_t size, uint64_t* target);

}  // namespace vrx

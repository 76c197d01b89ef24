/*
 * Reads and writes a loose file through the platform file and one buffer. In the read modes the
 * buffer holds bytes read ahead; in write mode it holds bytes not yet stored, which belong at
 * buffer_.offset. Write gathers small pieces, Flush stores them before a seek, when the buffer
 * would overflow, and at Close, and writeFailed_ keeps a failure until Close can report it.
 */
#include "core/file/stream/file_stream_impl.h"

#include <cstring>

#include "core/file/path/file_replace.h"

namespace vrx {

FileStreamImplWin32::~FileStreamImplWin32() { Close(); }

int32_t FileStreamImplWin32::Open(const char* path, int32_t mode, int32_t /*flags*/,
                                  uint16_t /*attribute*/) {
  if (file_.IsOpen()) Close();
  if (path == nullptr) return 1;
  uint64_t size = 0;
  if (mode == kStreamModeReadBinary || mode == kStreamModeReadText) {
    if (!file_.OpenRead(path)) {
      LogFileRefusal(file_.GetOpenError(), path);
      return 1;
    }
    size = file_.GetSize();
    if (size == 0) {
      file_.Close();
      return 1;
    }
  } else if (mode == kStreamModeWriteBinary) {
    if (!file_.OpenWrite(path)) {
      LogFileRefusal(file_.GetOpenError(), path);
      return 1;
    }
  } else {
    return 1;
  }
  mode_ = mode;
  position_ = 0;
  buffer_.Release();
  writeFailed_ = false;
  size_ = size;
  return 0;
}

int32_t FileStreamImplWin32::Close() {
  if (!file_.IsOpen()) return 1;
  // Flush comes first in the condition so that pending bytes are still written after an earlier
  // failure, which then makes the result 1 all the same.
  const bool flushed = Flush() && !writeFailed_;
  const bool closed = file_.Close();
  buffer_.Release();
  size_ = 0;
  return flushed && closed ? 0 : 1;
}

uint64_t FileStreamImplWin32::ReadAt(void* buffer, uint64_t count, uint64_t offset) const {
  if (!file_.IsOpen() || mode_ == kStreamModeWriteBinary || count == 0) return 0;
  return file_.ReadAt(buffer, count, offset);
}

uint64_t FileStreamImplWin32::Read(void* buffer, uint64_t count) {
  if (!file_.IsOpen() || mode_ == kStreamModeWriteBinary || buffer == nullptr) return 0;
  // The range is left open, so reading stops where the file has no more bytes instead of at size_.
  return buffer_.Read(file_, 0, UINT64_MAX, &position_, buffer, count);
}

uint64_t FileStreamImplWin32::Write(const void* data, uint64_t count) {
  if (!file_.IsOpen() || mode_ != kStreamModeWriteBinary || data == nullptr || count == 0) {
    return 0;
  }
  // Whenever the direct branch below runs, the buffer is empty after this line, so a large write
  // cannot overtake older pending bytes.
  if (buffer_.length + count > kBufferSize && !Flush()) return 0;
  if (count >= kBufferSize || !buffer_.Allocate(kBufferSize)) {
    // Seek only changes position_, so the platform file has to be moved here before writing.
    if (!file_.Seek(static_cast<int64_t>(position_), plat::SeekOrigin::Begin)) return 0;
    const uint64_t written = file_.Write(data, count);
    position_ += written;
    buffer_.offset = position_;
    if (written == count) return count;
    writeFailed_ = true;
    return 0;
  }
  // The first piece fixes where the block belongs. Pieces of 100 and 50 bytes written from
  // position 1000 give offset 1000, length 150 and position 1150.
  if (buffer_.length == 0) buffer_.offset = position_;
  std::memcpy(buffer_.data + buffer_.length, data, count);
  buffer_.length += count;
  position_ += count;
  return count;
}

bool FileStreamImplWin32::Seek(int64_t offset, int32_t origin) {
  if (!file_.IsOpen()) return false;
  // Pending bytes must be stored before position_ moves, since later pieces are taken to follow
  // them directly; the file size used for kSeekEnd then includes them too.
  if (mode_ == kStreamModeWriteBinary && !Flush()) return false;
  uint64_t base;
  switch (origin) {
    case kSeekBegin: base = 0; break;
    case kSeekCurrent: base = position_; break;
    case kSeekEnd: base = file_.GetSize(); break;
    default: return false;
  }
  // Past the end is fine: reads there return nothing and writes extend the file.
  return ComputeSeekTarget(base, offset, static_cast<uint64_t>(INT64_MAX), &position_);
}

bool FileStreamImplWin32::Flush() {
  if (mode_ != kStreamModeWriteBinary || buffer_.length == 0) return true;
  const bool stored =
      file_.Seek(static_cast<int64_t>(buffer_.offset), plat::SeekOrigin::Begin) &&
      file_.Write(buffer_.data, buffer_.length) == buffer_.length;
  buffer_.offset = position_;
  // The block is dropped even when storing it failed, so it is not tried again; writeFailed_
  // carries the loss to Close.
  buffer_.length = 0;
  if (!stored) writeFailed_ = true;
  return stored;
}

}  // namespace vrx

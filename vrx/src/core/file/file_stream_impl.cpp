/*
 * Buffers one loose file in 64 KiB steps, with a single buffer that serves as read-ahead in the
 * read modes and as pending output in write mode. `position_` is the logical position: reads pass
 * it to the file as an absolute offset, and writes seek to the right place before storing. Pending
 * output reaches the file through Flush, which Write, Seek and Close call before they would break
 * the run of contiguous bytes.
 */
#include "core/file/file_stream_impl.h"

#include <cstring>

#include "core/vrx_memory.h"

namespace vrx {

FileStreamImplWin32::~FileStreamImplWin32() { Close(); }

int32_t FileStreamImplWin32::Open(const char* path, int32_t mode, int32_t /*flags*/,
                                  uint16_t /*attribute*/) {
  if (file_.IsOpen()) Close();
  if (path == nullptr) return 1;
  uint64_t size = 0;
  if (mode == kStreamModeReadBinary || mode == kStreamModeReadText) {
    if (!file_.OpenRead(path)) return 1;
    size = file_.GetSize();
    if (size == 0) {
      file_.Close();
      return 1;
    }
  } else if (mode == kStreamModeWriteBinary) {
    if (!file_.OpenWrite(path)) return 1;
  } else {
    return 1;
  }
  mode_ = mode;
  position_ = 0;
  bufferOffset_ = 0;
  bufferLength_ = 0;
  writeFailed_ = false;
  size_ = size;
  return 0;
}

int32_t FileStreamImplWin32::Close() {
  if (!file_.IsOpen()) return 1;
  // Flush needs the file still open. `writeFailed_` also brings up a loss from an earlier Flush or
  // direct write, which an empty buffer would otherwise hide here.
  const bool flushed = Flush() && !writeFailed_;
  const bool closed = file_.Close();
  ReleaseBuffer();
  size_ = 0;
  return flushed && closed ? 0 : 1;
}

// Touches neither the buffer nor `position_`, so it does not disturb sequential reads on the same
// object.
uint64_t FileStreamImplWin32::ReadAt(void* buffer, uint64_t count, uint64_t offset) const {
  if (!file_.IsOpen() || mode_ == kStreamModeWriteBinary || count == 0) return 0;
  return file_.ReadAt(buffer, count, offset);
}

uint64_t FileStreamImplWin32::Read(void* buffer, uint64_t count) {
  if (!file_.IsOpen() || mode_ == kStreamModeWriteBinary || buffer == nullptr) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    // The first comparison keeps the unsigned subtraction from wrapping after a seek to before the
    // buffer. With bytes 0 to 65535 buffered, 100 bytes at position 65500 take 36 from here, then
    // 64 after a refill at 65536.
    if (position_ >= bufferOffset_ && position_ - bufferOffset_ < bufferLength_) {
      const uint64_t at = position_ - bufferOffset_;
      uint64_t n = bufferLength_ - at;
      if (n > count - done) n = count - done;
      std::memcpy(out + done, buffer_ + at, n);
      done += n;
      position_ += n;
      continue;
    }
    const uint64_t rest = count - done;
    // Large requests go straight to the caller's buffer; a copy would only cost time.
    if (rest >= kBufferSize || !EnsureBuffer()) {
      const uint64_t got = file_.ReadAt(out + done, rest, position_);
      done += got;
      position_ += got;
      break;
    }
    bufferOffset_ = position_;
    bufferLength_ = file_.ReadAt(buffer_, kBufferSize, position_);
    // Nothing more could be read; without this exit the loop would never end.
    if (bufferLength_ == 0) break;
  }
  return done;
}

uint64_t FileStreamImplWin32::Write(const void* data, uint64_t count) {
  if (!file_.IsOpen() || mode_ != kStreamModeWriteBinary || data == nullptr || count == 0) {
    return 0;
  }
  // 60000 pending bytes plus 10000 new ones exceed 65536, so the old ones are stored first and the
  // new ones start a fresh buffer.
  if (bufferLength_ + count > kBufferSize && !Flush()) return 0;
  // Nothing is pending on this path: either the flush above emptied the buffer or there was none.
  // Direct output therefore cannot overtake older bytes.
  if (count >= kBufferSize || !EnsureBuffer()) {
    if (!file_.Seek(static_cast<int64_t>(position_), plat::SeekOrigin::Begin)) return 0;
    const uint64_t written = file_.Write(data, count);
    position_ += written;
    bufferOffset_ = position_;
    if (written == count) return count;
    writeFailed_ = true;
    return 0;
  }
  // A seek moves `position_` without touching `bufferOffset_`, so the first bytes of a batch set
  // it anew.
  if (bufferLength_ == 0) bufferOffset_ = position_;
  std::memcpy(buffer_ + bufferLength_, data, count);
  bufferLength_ += count;
  position_ += count;
  return count;
}

bool FileStreamImplWin32::Seek(int64_t offset, int32_t origin) {
  if (!file_.IsOpen()) return false;
  // Pending bytes have to end at `position_`, so they are stored before it moves. This also lets
  // the end origin below count them.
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

bool FileStreamImplWin32::EnsureBuffer() {
  if (buffer_ == nullptr) buffer_ = static_cast<uint8_t*>(AllocateMemory(kBufferSize));
  return buffer_ != nullptr;
}

bool FileStreamImplWin32::Flush() {
  if (mode_ != kStreamModeWriteBinary || bufferLength_ == 0) return true;
  const bool stored =
      file_.Seek(static_cast<int64_t>(bufferOffset_), plat::SeekOrigin::Begin) &&
      file_.Write(buffer_, bufferLength_) == bufferLength_;
  // The buffer is emptied even when storing failed; the loss stays recorded in `writeFailed_`
  // until the next successful Open.
  bufferOffset_ = position_;
  bufferLength_ = 0;
  if (!stored) writeFailed_ = true;
  return stored;
}

void FileStreamImplWin32::ReleaseBuffer() {
  FreeMemory(buffer_);
  buffer_ = nullptr;
  bufferOffset_ = 0;
  bufferLength_ = 0;
}

}  // namespace vrx

/*
 * Serves small reads from a window of bytes held in memory and sends large ones straight to the
 * file. Read alternates between copying from the window and refilling it at the current position,
 * and the storage is only made at the first refill.
 */
#include "core/file/stream/file_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/memory/vrx_memory.h"

namespace vrx {

uint64_t FileBuffer::Read(const plat::File& file, uint64_t base, uint64_t end,
                          uint64_t* position, void* out, uint64_t count) {
  if (*position >= end) return 0;
  count = std::min(count, end - *position);
  auto* bytes = static_cast<uint8_t*>(out);
  uint64_t done = 0;
  while (done < count) {
    const uint64_t at = *position;
    // With offset 100 and length 50, position 120 has 30 bytes to copy.
    if (at >= offset && at - offset < length) {
      const uint64_t n = std::min(length - (at - offset), count - done);
      std::memcpy(bytes + done, data + (at - offset), n);
      done += n;
      *position += n;
      continue;
    }
    const uint64_t rest = count - done;
    // A copy through the buffer would only cost time when the caller takes a whole buffer's
    // worth, or everything that is left, at once.
    if (rest >= kSize || rest >= end - at || !Allocate(end - at)) {
      // Also reached when the buffer cannot be allocated, so a lack of memory costs speed but no
      // data.
      const uint64_t got = file.ReadAt(bytes + done, rest, base + at);
      done += got;
      *position += got;
      break;
    }
    offset = at;
    length = file.ReadAt(data, std::min(capacity, end - at), base + at);
    // Without this exit a refill that gets nothing would repeat forever.
    if (length == 0) break;
  }
  return done;
}

bool FileBuffer::Allocate(uint64_t want) {
  if (data != nullptr) return true;
  const uint64_t size = std::min(want, kSize);
  data = static_cast<uint8_t*>(AllocateMemory(size));
  capacity = data != nullptr ? size : 0;
  return data != nullptr;
}

void FileBuffer::Release() {
  FreeMemory(data);
  data = nullptr;
  capacity = 0;
  offset = 0;
  length = 0;
}

}  // namespace vrx

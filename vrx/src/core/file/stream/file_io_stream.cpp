/*
 * Holds what the streams share: reading a length-prefixed string, and the range check for seeks.
 */
#include "core/file/stream/file_io_stream.h"

#include "core/text/vrx_string.h"

namespace vrx {

uint64_t IOStream::ReadString(IOStream& stream, String& string) {
  uint8_t length = 0;
  if (stream.Read(&length, 1) != 1) return 0;
  // Zero-filled so that a short read never hands on bytes that were not read.
  char text[256] = {};
  // The length is at most 255, so the last byte of `text` stays NUL.
  const uint64_t got = stream.Read(text, length);
  string = String(text);
  return 1 + got;
}

bool ComputeSeekTarget(uint64_t base, int64_t offset, uint64_t size, uint64_t* target) {
  uint64_t result;
  if (offset < 0) {
    // Negating as unsigned also handles INT64_MIN, whose magnitude does not fit int64_t.
    const uint64_t back = uint64_t{0} - static_cast<uint64_t>(offset);
    if (back > base) return false;
    result = base - back;
  } else {
    const auto forward = static_cast<uint64_t>(offset);
    // Subtracting cannot overflow as base + forward could.
    if (base > size || forward > size - base) return false;
    result = base + forward;
  }
  if (result > size) return false;
  *target = result;
  return true;
}

}  // namespace vrx

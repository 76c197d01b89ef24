/*
 * Hands out one block's bytes against a running count of what is left. The constructor sets that
 * count, reads, skips and Consume lower it by what they took, and Refuse is the shared failure
 * path. The count readers also test whether the announced records can fit in the remaining bytes.
 */
#include "core/resource/vrx_model_block_reader.h"

#include "core/debug/debug_print.h"
#include "core/file/stream/file_io_stream.h"
#include "core/text/vrx_string.h"

namespace vrx {

// A size of 500 at position 900 of a 1000-byte stream leaves 100; a position past the end leaves
// 0.
ModelBlockReader::ModelBlockReader(IOStream& stream, uint64_t size) : stream_(stream) {
  const uint64_t end = stream.GetSize();
  const uint64_t position = stream.Tell();
  const uint64_t available = end > position ? end - position : 0;
  left_ = size < available ? size : available;
}

// Leaves left_ alone, so a smaller request may still succeed afterwards; failed_ only silences
// repeated logs.
bool ModelBlockReader::Refuse(uint64_t wanted) {
  if (!failed_) {
    VRX_LOG(3, "invalid mdl: data ends early (%llu bytes wanted, %llu left)", static_cast<unsigned long long>(wanted),
            static_cast<unsigned long long>(left_));
  }
  failed_ = true;
  return false;
}

bool ModelBlockReader::Read(void* out, uint64_t bytes) {
  if (bytes > left_ || stream_.Read(out, bytes) != bytes) return Refuse(bytes);
  left_ -= bytes;
  return true;
}

bool ModelBlockReader::ReadString(String* string) {
  uint8_t length = 0;
  char text[256];
  if (!Read(&length, 1) || !Read(text, length)) return false;
  // length is at most 255, so the terminator fits the 256-byte buffer.
  text[length] = '\0';
  *string = text;
  return true;
}

bool ModelBlockReader::Skip(uint64_t bytes) {
  if (bytes > left_ || !stream_.Seek(static_cast<int64_t>(bytes), kSeekCurrent)) return Refuse(bytes);
  left_ -= bytes;
  return true;
}

bool ModelBlockReader::Consume(uint64_t bytes) {
  if (bytes > left_) return Refuse(bytes);
  left_ -= bytes;
  return true;
}

bool ModelBlockReader::ReadCount(uint32_t* count, uint64_t recordBytes, const char* message) {
  if (!ReadU32(count)) return false;
  // recordBytes must not be zero, as Holds divides by it; dividing avoids the overflow a product
  // could have.
  const bool fits = Holds(*count, recordBytes);
  if (*count > kModelRecordLimit || !fits) VRX_LOG(3, message, static_cast<int32_t>(*count));
  return fits;
}

bool ModelBlockReader::ReadLimitedCount(uint32_t* count, uint64_t recordBytes, uint32_t limit, const char* message) {
  if (!ReadU32(count)) return false;
  if (*count <= limit && Holds(*count, recordBytes)) return true;
  VRX_LOG(3, message, static_cast<int32_t>(*count));
  return false;
}

}  // namespace vrx

// Reads the fields of one block of a model file and never past its end: every read is checked
// against the bytes the block has left (and the stream's own end), so that no count, size or
// string length from the file can make a reader run past its data.
#pragma once

#include <cstdint>

namespace vrx {

class IOStream;
class String;

// The most records of one kind (materials, meshes, a mesh's parts, nodes, curves) a model reads.
inline constexpr uint32_t kModelRecordLimit = 10000;

class ModelBlockReader {
 public:
  // A block of `size` bytes from the stream's position; the stream's end bounds it as well.
  ModelBlockReader(IOStream& stream, uint64_t size);

  // Each is false, with nothing more read, when the block has fewer bytes left than asked; the
  // first such failure logs that the block ends early.
  bool Read(void* out, uint64_t bytes);
  bool ReadU32(uint32_t* value) { return Read(value, 4); }
  bool ReadI32(int32_t* value) { return Read(value, 4); }
  bool ReadFloat(float* value) { return Read(value, 4); }
  // A one-byte length and that many bytes, kept up to their first NUL.
  bool ReadString(String* string);
  bool Skip(uint64_t bytes);
  // Counts bytes the caller read from the stream itself.
  bool Consume(uint64_t bytes);
  // A count of records of at least `recordBytes` bytes each. A count above kModelRecordLimit is
  // logged with `message` (a format of the count as "%d") and used; a count whose records cannot all lie
  // in what is left of the block is logged the same way and refused.
  bool ReadCount(uint32_t* count, uint64_t recordBytes, const char* message);
  // As ReadCount, but a count above `limit` is refused as well.
  bool ReadLimitedCount(uint32_t* count, uint64_t recordBytes, uint32_t limit, const char* message);

  // Whether `count` records of at least `recordBytes` bytes each can still lie in the block.
  bool Holds(uint64_t count, uint64_t recordBytes) const { return count <= left_ / recordBytes; }
  uint64_t GetLeft() const { return left_; }
  IOStream& GetStream() const { return stream_; }

 private:
  bool Refuse(uint64_t wanted);

  IOStream& stream_;
  uint64_t left_;
  bool failed_ = false;
};

}  // namespace vrx

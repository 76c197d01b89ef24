// The record of what the file streams open for reading, kept only while a measurement asks for
// it: each loose file by its path and size, each pack entry by its pack's file, offset and size,
// so that a benchmark can read the same bytes itself as the reference of a load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrx {

struct FileOpenRecord {
  std::string path;  // the file on disk: the loose file, or the pack holding the entry
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Starts a new record (what an earlier one held is dropped); opens on every thread count.
void StartFileOpenRecord();
// Stops recording and hands over what was opened since the start, in the order of the opens.
std::vector<FileOpenRecord> StopFileOpenRecord();

// Called by the streams after each open for reading; does nothing unless a record runs.
void NoteFileOpen(const char* path, uint64_t offset, uint64_t size);

}  // namespace vrx

// Files by UTF-8 path: an open file with 64-bit positions, and whole-file operations (remove,
// rename, replace atomically). Paths may separate folders with '\' as well as '/'. Only regular
// files are opened or replaced: a folder, FIFO, socket or device at a path is refused at once,
// never waited on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The path with every '\' turned into '/'. Every function of this layer that takes a path
// applies it first.
std::string ToNativePath(std::string_view path);

enum class SeekOrigin { Begin, Current, End };

// Why an open or a replace failed, so that the caller can say so with the path.
enum class FileError {
  None,
  System,      // the system refused: missing, no permission, no space, ...
  NotRegular,  // a folder, FIFO, socket or device sits at the path
  ReadOnly,    // the file to replace has no write permission, and is left as it is
};

// An open file; closed when destroyed. Reads and writes go straight to the system (no buffer of
// its own), so what Write returned is visible to any other reader at once.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Both close whatever the object held first, and leave it closed on failure (see
  // GetOpenError). Neither waits: something that is not a regular file is refused at once.
  // OpenRead fails for a missing path.
  bool OpenRead(std::string_view path);
  // Creates the file, or empties an existing one; write-only.
  bool OpenWrite(std::string_view path);
  // Why the last OpenRead or OpenWrite failed; None after one that succeeded.
  FileError GetOpenError() const { return openError_; }

  // False when the system reported an error for the last writes; the file is closed anyway.
  bool Close();
  bool IsOpen() const { return descriptor_ >= 0; }

  // 0 when not open.
  uint64_t GetSize() const;
  // Cuts or extends the file (the new part reads as zeros); the position
  // stays where it was.
  bool SetSize(uint64_t bytes);

  // Each returns the bytes moved: fewer than asked means end of file or an error.
  size_t Read(void* buffer, size_t bytes);
  size_t Write(const void* data, size_t bytes);
  // Reads at `offset` without moving the position; safe from several threads at once.
  size_t ReadAt(void* buffer, size_t bytes, uint64_t offset) const;

  // A position past the end is allowed (a later write leaves a zero-filled gap); one before
  // the start is not.
  bool Seek(int64_t offset, SeekOrigin origin);
  // -1 when not open.
  int64_t Tell() const;

  // Written data already belongs to the system, so Flush only reports whether the file is open.
  bool Flush();
  // Waits until the data is on the storage device, surviving a crash of the machine.
  bool FlushToDisk();

 private:
  bool Open(std::string_view path, int flags);

  int descriptor_ = -1;
  FileError openError_ = FileError::None;
};

// Deletes a file (not a folder).
bool RemoveFile(std::string_view path);

// Moves a file (or folder), replacing an existing file at `to`; both must be on the same file
// system.
bool RenameFile(std::string_view from, std::string_view to);

// Replaces the file at `path` with `data` so that, whatever happens, the file holds either
// all of the old or all of the new content: written to a temporary file beside it, flushed to
// disk, then renamed over it. On failure the temporary file is removed and the old file kept,
// and `error` (may be null) says why.
// - A symbolic link is followed: the file it names is replaced, in that file's folder, and the
//   link stays a link.
// - The new file keeps the old one's permission bits. An old file without write permission is
//   left alone (ReadOnly); a folder, FIFO, socket or device is not replaced (NotRegular).
// - Temporary files of the same target whose writer process is gone (a save cut short by a
//   crash) are removed first; a writer that still runs keeps its own.
bool WriteFileAtomically(std::string_view path, const void* data, size_t size,
                         FileError* error = nullptr);

// One file replaced in two steps, so that several files can be replaced as a group and put in
// place in a chosen order: Stage writes the new content to a temporary file beside the target
// (WriteFileAtomically's rules: links followed, permissions kept, read-only and non-regular
// targets refused, flushed to disk) and Commit renames it over the target. A staged file that is
// not committed is removed by Discard or the destructor, leaving the old file as it was.
class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile() { Discard(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Open, then Write. Discards whatever was staged before. On failure nothing stays behind.
  bool Stage(std::string_view path, const void* data, size_t size, FileError* error = nullptr);
  // The first half of Stage: the target checked and its empty temporary made, for a writer that
  // learns of a refused target before it prepares the content. Discards what was staged before.
  bool Open(std::string_view path, FileError* error = nullptr);
  // The second half: the content written to the opened temporary and flushed to disk. On failure
  // the temporary is removed.
  bool Write(const void* data, size_t size, FileError* error = nullptr);
  // False, with the temporary removed, when the rename fails or nothing is staged.
  bool Commit();
  void Discard();
  bool IsStaged() const { return !temporary_.empty() && descriptor_ < 0; }

 private:
  std::string target_;
  std::string folder_;
  std::string temporary_;
  // The open temporary between Open and Write, -1 otherwise.
  int descriptor_ = -1;
  // The permission bits of the file replaced, or -1 for a new one.
  int mode_ = -1;
};

// Test hook: the next call of one step fails as if the system had refused it, once. It covers
// File::OpenWrite, File::Write, File::FlushToDisk and RenameFile, and the same steps of
// WriteFileAtomically and StagedFile.
enum class FileFault { None, OpenWrite, Write, FlushToDisk, Rename };
void SetFileFaultForTests(FileFault fault);

}  // namespace plat

#include "platform/plat_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace plat {
namespace {

// Linux moves at most about 2 GiB per call; larger requests go in pieces.
constexpr size_t kMaxBytesPerCall = size_t{1} << 30;
// As many links as the system itself follows before it gives up on a path.
constexpr int kMaxLinkHops = 40;
// The part of a target's name that goes into its temporary files' names, so that the whole
// stays within the system's limit on a file name.
constexpr size_t kTemporaryNamePart = 64;

std::atomic<FileFault> g_fault{FileFault::None};

// True, clearing the hook, when a test asked for this step to fail.
bool Faulted(FileFault step) {
  FileFault expected = step;
  return g_fault.load(std::memory_order_relaxed) == step &&
         g_fault.compare_exchange_strong(expected, FileFault::None);
}

size_t ReadAll(int descriptor, void* buffer, size_t bytes) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t got = read(descriptor, out + done, std::min(bytes - done, kMaxBytesPerCall));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

size_t WriteAll(int descriptor, const void* data, size_t bytes) {
  if (Faulted(FileFault::Write)) return 0;
  const auto* in = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t put = write(descriptor, in + done, std::min(bytes - done, kMaxBytesPerCall));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return done;
}

// Best effort: makes a rename inside the folder survive a crash of the machine.
void SyncFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  (void)fsync(descriptor);
  close(descriptor);
}

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.rfind('/');
  *folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Fail(FileError* error, FileError reason) {
  if (error != nullptr) *error = reason;
  return false;
}

// Follows symbolic links from *path to the file they name, which need not exist yet. False
// when a link cannot be read or the chain does not end.
bool FollowLinks(std::string* path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status;
    if (lstat(path->c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path->c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) return false;
    target.resize(static_cast<size_t>(length));
    if (target[0] != '/') {
      std::string folder;
      std::string name;
      SplitPath(*path, &folder, &name);
      target = folder + "/" + target;
    }
    *path = target;
  }
  return false;
}

// The temporary files of a target named `name` are ".<name>.tmp-<pid>-<serial>" beside it.
std::string TemporaryPrefix(const std::string& name) {
  std::string prefix = ".";
  prefix.append(name, 0, kTemporaryNamePart);
  prefix.append(".tmp-");
  return prefix;
}

// The writer's process id in a temporary's name after its prefix, or 0 when the rest is not
// "<pid>-<serial>".
pid_t TemporaryWriter(const char* rest) {
  const size_t pidDigits = std::strspn(rest, "0123456789");
  if (pidDigits == 0 || pidDigits > 9 || rest[pidDigits] != '-') return 0;
  const char* serial = rest + pidDigits + 1;
  const size_t serialDigits = std::strspn(serial, "0123456789");
  if (serialDigits == 0 || serial[serialDigits] != '\0') return 0;
  return static_cast<pid_t>(std::strtol(rest, nullptr, 10));
}

// Removes the temporaries with `prefix` in `folder` whose writer is gone: a save cut short by
// a crash. Only a process id that names no process at all counts as gone; one that still runs
// (even under another user, or a reused id) keeps its file.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const pid_t writer = TemporaryWriter(entry->d_name + prefix.size());
    if (writer <= 0 || kill(writer, 0) == 0 || errno != ESRCH) continue;
    (void)unlinkat(dirfd(listing), entry->d_name, 0);
  }
  closedir(listing);
}

}  // namespace

std::string ToNativePath(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

// ---- File

File::~File() { Close(); }

File::File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

bool File::Open(std::string_view path, int flags) {
  Close();
  openError_ = FileError::System;
  const std::string native = ToNativePath(path);
  if (native.empty()) return false;
  // Without O_NONBLOCK the open of a FIFO waits for the other end for ever. The flag goes
  // again once the descriptor is known to be a regular file.
  int descriptor;
  do {
    descriptor = open(native.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    // A folder opened for writing, a FIFO with no reader, a socket, a device without a driver.
    if (errno == EISDIR || errno == ENXIO) openError_ = FileError::NotRegular;
    return false;
  }
  struct stat status;
  const bool known = fstat(descriptor, &status) == 0;
  const int statusFlags = known ? fcntl(descriptor, F_GETFL) : -1;
  if (!known || !S_ISREG(status.st_mode) || statusFlags < 0 ||
      fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
    if (known && !S_ISREG(status.st_mode)) openError_ = FileError::NotRegular;
    close(descriptor);
    return false;
  }
  descriptor_ = descriptor;
  openError_ = FileError::None;
  return true;
}

bool File::OpenRead(std::string_view path) { return Open(path, O_RDONLY); }

bool File::OpenWrite(std::string_view path) {
  if (Faulted(FileFault::OpenWrite)) {
    Close();
    openError_ = FileError::System;
    return false;
  }
  return Open(path, O_WRONLY | O_CREAT | O_TRUNC);
}

bool File::Close() {
  if (descriptor_ < 0) return true;
  // The descriptor is gone even when close reports an error, so it is never retried.
  const bool closed = close(descriptor_) == 0 || errno == EINTR;
  descriptor_ = -1;
  return closed;
}

uint64_t File::GetSize() const {
  struct stat status;
  if (descriptor_ < 0 || fstat(descriptor_, &status) != 0) return 0;
  return static_cast<uint64_t>(status.st_size);
}

bool File::SetSize(uint64_t bytes) {
  if (descriptor_ < 0 || bytes > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
    return false;
  }
  return ftruncate(descriptor_, static_cast<off_t>(bytes)) == 0;
}

size_t File::Read(void* buffer, size_t bytes) {
  if (descriptor_ < 0 || (buffer == nullptr && bytes > 0)) return 0;
  return ReadAll(descriptor_, buffer, bytes);
}

size_t File::Write(const void* data, size_t bytes) {
  if (descriptor_ < 0 || (data == nullptr && bytes > 0)) return 0;
  return WriteAll(descriptor_, data, bytes);
}

size_t File::ReadAt(void* buffer, size_t bytes, uint64_t offset) const {
  if (descriptor_ < 0 || (buffer == nullptr && bytes > 0)) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < bytes) {
    if (offset + done > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;
    const ssize_t got = pread(descriptor_, out + done, std::min(bytes - done, kMaxBytesPerCall),
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool File::Seek(int64_t offset, SeekOrigin origin) {
  if (descriptor_ < 0) return false;
  int whence = SEEK_SET;
  if (origin == SeekOrigin::Current) whence = SEEK_CUR;
  if (origin == SeekOrigin::End) whence = SEEK_END;
  return lseek(descriptor_, static_cast<off_t>(offset), whence) >= 0;
}

int64_t File::Tell() const {
  if (descriptor_ < 0) return -1;
  return static_cast<int64_t>(lseek(descriptor_, 0, SEEK_CUR));
}

bool File::Flush() { return descriptor_ >= 0; }

bool File::FlushToDisk() { return descriptor_ >= 0 && !Faulted(FileFault::FlushToDisk) && fsync(descriptor_) == 0; }

// ---- Whole files

bool RemoveFile(std::string_view path) {
  const std::string native = ToNativePath(path);
  return !native.empty() && unlink(native.c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to) {
  const std::string source = ToNativePath(from);
  const std::string target = ToNativePath(to);
  if (source.empty() || target.empty() || Faulted(FileFault::Rename)) return false;
  return rename(source.c_str(), target.c_str()) == 0;
}

bool WriteFileAtomically(std::string_view path, const void* data, size_t size,
                         FileError* error) {
  StagedFile staged;
  if (!staged.Stage(path, data, size, error)) return false;
  if (!staged.Commit()) return Fail(error, FileError::System);
  return true;
}

bool StagedFile::Stage(std::string_view path, const void* data, size_t size, FileError* error) {
  if (data == nullptr && size > 0) {
    Discard();
    return Fail(error, FileError::System);
  }
  return Open(path, error) && Write(data, size, error);
}

bool StagedFile::Open(std::string_view path, FileError* error) {
  Discard();
  if (error != nullptr) *error = FileError::None;
  std::string target = ToNativePath(path);
  if (target.empty() || target.back() == '/' || !FollowLinks(&target)) {
    return Fail(error, FileError::System);
  }
  struct stat old;
  const bool replacing = lstat(target.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) return Fail(error, FileError::NotRegular);
  // The write bits, not only access(): a process with every right would otherwise replace a
  // file its owner made read-only.
  if (replacing && ((old.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)) {
    return Fail(error, FileError::ReadOnly);
  }

  std::string folder;
  std::string name;
  SplitPath(target, &folder, &name);
  const std::string prefix = TemporaryPrefix(name);
  RemoveStaleTemporaries(folder, prefix);

  // Same folder, so the rename stays on one file system; hidden, and unique per process and
  // call so that concurrent writers never share a temporary.
  static std::atomic<uint32_t> s_serial{0};
  std::string temporary;
  int descriptor = -1;
  if (Faulted(FileFault::OpenWrite)) return Fail(error, FileError::System);
  for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt) {
    temporary = folder + "/" + prefix + std::to_string(getpid()) + "-" +
                std::to_string(s_serial.fetch_add(1));
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST && errno != EINTR) {
      return Fail(error, FileError::System);
    }
  }
  if (descriptor < 0) return Fail(error, FileError::System);
  target_ = std::move(target);
  folder_ = std::move(folder);
  temporary_ = std::move(temporary);
  descriptor_ = descriptor;
  mode_ = replacing ? static_cast<int>(old.st_mode & 0777) : -1;
  return true;
}

bool StagedFile::Write(const void* data, size_t size, FileError* error) {
  if (error != nullptr) *error = FileError::None;
  if (descriptor_ < 0 || (data == nullptr && size > 0)) {
    Discard();
    return Fail(error, FileError::System);
  }
  bool written = (mode_ < 0 || fchmod(descriptor_, static_cast<mode_t>(mode_)) == 0) &&
                 WriteAll(descriptor_, data, size) == size && !Faulted(FileFault::FlushToDisk) &&
                 fsync(descriptor_) == 0;
  // The system's reason for a failed write outlives the close and the removal.
  int reason = errno;
  if (close(descriptor_) != 0) {
    if (written) reason = errno;
    written = false;
  }
  descriptor_ = -1;
  if (!written) {
    Discard();
    errno = reason;
    return Fail(error, FileError::System);
  }
  return true;
}

bool StagedFile::Commit() {
  // Opened and never written: nothing to put in place.
  if (temporary_.empty() || descriptor_ >= 0) {
    Discard();
    return false;
  }
  if (Faulted(FileFault::Rename) || rename(temporary_.c_str(), target_.c_str()) != 0) {
    Discard();
    return false;
  }
  temporary_.clear();
  SyncFolder(folder_);
  return true;
}

void StagedFile::Discard() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (temporary_.empty()) return;
  const int reason = errno;
  unlink(temporary_.c_str());
  temporary_.clear();
  errno = reason;
}

void SetFileFaultForTests(FileFault fault) { g_fault.store(fault, std::memory_order_relaxed); }

}  // namespace plat

#include "platform/plat_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <utility>

namespace plat {
namespace {

// Linux moves at most about 2 GiB per call; larger requests go in pieces.
constexpr size_t kMaxBytesPerCall = size_t{1} << 30;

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
  const std::string native = ToNativePath(path);
  if (native.empty()) return false;
  int descriptor;
  do {
    descriptor = open(native.c_str(), flags | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  // Linux opens folders for reading too; the engine's original system did not.
  struct stat status;
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    close(descriptor);
    return false;
  }
  descriptor_ = descriptor;
  return true;
}

bool File::OpenRead(std::string_view path) { return Open(path, O_RDONLY); }

bool File::OpenWrite(std::string_view path) { return Open(path, O_WRONLY | O_CREAT | O_TRUNC); }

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

bool File::FlushToDisk() { return descriptor_ >= 0 && fsync(descriptor_) == 0; }

// ---- Whole files

bool RemoveFile(std::string_view path) {
  const std::string native = ToNativePath(path);
  return !native.empty() && unlink(native.c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to) {
  const std::string source = ToNativePath(from);
  const std::string target = ToNativePath(to);
  if (source.empty() || target.empty()) return false;
  return rename(source.c_str(), target.c_str()) == 0;
}

bool WriteFileAtomically(std::string_view path, const void* data, size_t size) {
  if (data == nullptr && size > 0) return false;
  const std::string target = ToNativePath(path);
  if (target.empty() || target.back() == '/') return false;

  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);

  // Same folder, so the rename stays on one file system; hidden, and unique per process and
  // call so that concurrent writers never share a temporary. The name part is cut so the
  // whole stays within the system's limit on a file name.
  static std::atomic<uint32_t> s_serial{0};
  std::string temporary;
  int descriptor = -1;
  for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt) {
    temporary = folder + "/." + name.substr(0, 64) + ".tmp-" + std::to_string(getpid()) + "-" +
                std::to_string(s_serial.fetch_add(1));
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST && errno != EINTR) return false;
  }
  if (descriptor < 0) return false;

  bool written = WriteAll(descriptor, data, size) == size && fsync(descriptor) == 0;
  written = close(descriptor) == 0 && written;
  if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

}  // namespace plat

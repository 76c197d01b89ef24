/*
 * Inspects, creates, lists and removes folders, and works out two well-known locations. Paths
 * given by callers go through ToNativePath before they reach the system. The existence and kind
 * checks share one stat helper, so they follow symbolic links and answer false for any failure,
 * not just a missing path.
 */
#include "platform/plat_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/plat_file.h"

namespace plat {
namespace {

bool StatPath(std::string_view path, struct stat* status) {
  const std::string native = ToNativePath(path);
  return !native.empty() && stat(native.c_str(), status) == 0;
}

// Stops at one character so that the root stays "/" and does not become empty; "/a//" gives "/a".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

bool CreateDirectories(std::string_view path) {
  const std::string native = ToNativePath(path);
  if (native.empty()) return false;
  // Each prefix that ends a component, from the top; those that exist already are passed over.
  for (size_t end = 1; end <= native.size(); ++end) {
    // For "a//b" the prefixes made are "a" (end 1) and "a//b" (end 4): end 3 stops inside a
    // component, and end 2 is dropped by the next test because it would only repeat "a" with a
    // slash.
    if (end < native.size() && native[end] != '/') continue;
    if (native[end - 1] == '/') continue;
    const std::string prefix = native.substr(0, end);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // mkdir also reports EEXIST when a plain file holds the name, so this check decides whether the
  // path really ended as a folder. Folders made before a failure stay.
  return IsDirectory(native);
}

bool PathExists(std::string_view path) {
  struct stat status;
  return StatPath(path, &status);
}

bool IsDirectory(std::string_view path) {
  struct stat status;
  return StatPath(path, &status) && S_ISDIR(status.st_mode);
}

bool IsFile(std::string_view path) {
  struct stat status;
  return StatPath(path, &status) && S_ISREG(status.st_mode);
}

bool ListDirectory(std::string_view path, std::vector<DirectoryEntry>* entries) {
  if (entries == nullptr) return false;
  entries->clear();
  const std::string native = ToNativePath(path);
  if (native.empty()) return false;
  DIR* folder = opendir(native.c_str());
  if (folder == nullptr) return false;

  bool complete = true;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared on each pass because the fstatat below may have set it.
    errno = 0;
    const dirent* entry = readdir(folder);
    if (entry == nullptr) {
      complete = errno == 0;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isDirectory = entry->d_type == DT_DIR;
    // Some file systems do not report the type, and a link's type is that of its target.
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat status;
      // Flags of 0 make fstatat follow a link. A link whose target is gone fails here and is
      // listed as not a directory.
      isDirectory =
          fstatat(dirfd(folder), entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
    }
    entries->push_back(DirectoryEntry{std::string(name), isDirectory});
  }
  closedir(folder);
  if (!complete) {
    // A listing cut short by an error is emptied, so the caller never takes part of a folder for
    // the whole.
    entries->clear();
    return false;
  }
  // The system lists in no particular order; a fixed one keeps what the engine does repeatable.
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return true;
}

bool RemoveEmptyDirectory(std::string_view path) {
  const std::string native = ToNativePath(path);
  return !native.empty() && rmdir(native.c_str()) == 0;
}

std::string GetExecutableDirectory() {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) return {};
    // A result that fills the buffer may have been cut short.
    if (static_cast<size_t>(length) < target.size()) {
      // readlink writes no terminating null, so its length sets the end of the string.
      target.resize(static_cast<size_t>(length));
      break;
    }
    target.resize(target.size() * 2);
  }
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : target.substr(0, slash);
}

// The first non-empty variable wins, and one set to nothing counts as unset. With only
// HOME=/home/a/ the result is /home/a/.local/share. The folder is neither created nor checked
// here.
std::string GetSavedGamesFolder() {
  std::string folder = EnvironmentValue("VRX_SAVED_GAMES_DIR");
  if (folder.empty()) folder = EnvironmentValue("XDG_DATA_HOME");
  if (folder.empty()) {
    const std::string home = EnvironmentValue("HOME");
    if (home.empty()) return {};
    folder = WithoutTrailingSlashes(home) + "/.local/share";
  }
  return WithoutTrailingSlashes(folder);
}

}  // namespace plat

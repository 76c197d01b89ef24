// For tests of code that must refuse what is not a regular file: folders, FIFOs, sockets and
// devices made at a path, a process id that names no process, and a watch that keeps a test
// from hanging on a FIFO that something waits to open.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace test {

enum class IrregularFile { Folder, Fifo, Socket, Device };

inline constexpr IrregularFile kIrregularFiles[] = {IrregularFile::Folder, IrregularFile::Fifo,
                                                IrregularFile::Socket, IrregularFile::Device};

inline const char* IrregularFileName(IrregularFile kind) {
  switch (kind) {
    case IrregularFile::Folder: return "folder";
    case IrregularFile::Fifo: return "fifo";
    case IrregularFile::Socket: return "socket";
    case IrregularFile::Device: return "device";
  }
  return "?";
}

// Makes one at `path` (a device as a link to /dev/null); false when the system refused.
inline bool MakeIrregularFile(IrregularFile kind, const std::string& path) {
  switch (kind) {
    case IrregularFile::Folder: return mkdir(path.c_str(), 0755) == 0;
    case IrregularFile::Fifo: return mkfifo(path.c_str(), 0644) == 0;
    case IrregularFile::Device: return symlink("/dev/null", path.c_str()) == 0;
    case IrregularFile::Socket: {
      // Only the socket's node in the folder matters: the socket itself is closed at once.
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof(address.sun_path)) return false;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (server < 0) return false;
      const bool bound = bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
      close(server);
      return bound;
    }
  }
  return false;
}

// The id of a process that has ended (a child that exits at once, already reaped).
inline pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return child;
}

// Guards a step that must not wait on the FIFO at `path`: should the step still run after a
// generous time, the watch keeps opening the FIFO at its other end, so that waiting opens
// return and the test fails instead of hanging. A step that finishes ends the watch at once.
class FifoWatch {
 public:
  explicit FifoWatch(std::string path) : path_(std::move(path)), thread_([this] { Watch(); }) {}
  ~FifoWatch() { Finish(); }
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;

  // Ends the watch; true when the step finished without the watch's help.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return !released_;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::chrono::milliseconds patience = std::chrono::seconds(20);
    // Once the step has waited, every later open of it is released as well.
    while (!wake_.wait_for(lock, patience, [this] { return finished_; })) {
      released_ = true;
      // Read-write never waits and counts as both ends.
      const int descriptor = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (descriptor >= 0) close(descriptor);
      patience = std::chrono::milliseconds(100);
    }
  }

  std::string path_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false;
  bool released_ = false;
  std::thread thread_;
};

}  // namespace test

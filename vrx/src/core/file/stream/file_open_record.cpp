/*
 * Collects opens from any thread in one process-wide list. The atomic flag lets NoteFileOpen
 * return without locking while no record runs; the mutex guards the list and each change of the
 * flag.
 */
#include "core/file/stream/file_open_record.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace vrx {
namespace {

struct Record {
  std::atomic<bool> running{false};
  std::mutex lock;
  std::vector<FileOpenRecord> opened;
};

Record& Get() {
  static Record record;
  return record;
}

}  // namespace

void StartFileOpenRecord() {
  Record& record = Get();
  std::lock_guard<std::mutex> guard(record.lock);
  record.opened.clear();
  record.running.store(true);
}

std::vector<FileOpenRecord> StopFileOpenRecord() {
  Record& record = Get();
  std::lock_guard<std::mutex> guard(record.lock);
  record.running.store(false);
  return std::move(record.opened);
}

void NoteFileOpen(const char* path, uint64_t offset, uint64_t size) {
  Record& record = Get();
  if (!record.running.load(std::memory_order_relaxed) || path == nullptr) return;
  std::lock_guard<std::mutex> guard(record.lock);
  // Checked again under the lock, because a stop may have come in since the first check.
  if (record.running.load()) record.opened.push_back(FileOpenRecord{path, offset, size});
}

}  // namespace vrx

// The stand-in's logs of what it was asked (a context's calls, a swap chain's presents): bounded
// by the environment's record capacity and counted in its recorded bytes. While recording is off
// a log holds nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

namespace plat::d3d11 {

// Record capacities: keep nothing (the default), or every record.
inline constexpr uint32_t kRecordNothing = 0;
inline constexpr uint32_t kRecordEverything = UINT32_MAX;

// The environment's record capacity, asked on every call of a context: kept here, where the
// answer is one load, and set only through the environment.
inline std::atomic<uint32_t> g_recordCapacity{kRecordNothing};
inline uint32_t GetRecordCapacity() { return g_recordCapacity.load(std::memory_order_relaxed); }
// The environment's count of the bytes the logs hold.
void CountRecordedBytes(int64_t delta);

template <typename T>
class RecordLog {
 public:
  // The bytes one record holds: its own size and whatever it owns.
  using Measure = uint64_t (*)(const T& record);

  explicit RecordLog(Measure measure) : measure_(measure) {}
  RecordLog(const RecordLog&) = delete;
  RecordLog& operator=(const RecordLog&) = delete;
  ~RecordLog() { Clear(); }

  // Keeps the record when recording is on, dropping the oldest past the capacity. The record is
  // complete in what it owns: it is measured now. Null when nothing is kept.
  T* Add(T&& record) {
    const uint32_t capacity = GetRecordCapacity();
    while (!records_.empty() && records_.size() >= capacity) DropOldest();
    if (capacity == kRecordNothing) return nullptr;
    const uint64_t bytes = measure_(record);
    bytes_ += bytes;
    CountRecordedBytes(static_cast<int64_t>(bytes));
    records_.push_back(std::move(record));
    return &records_.back();
  }

  void Clear() {
    while (!records_.empty()) DropOldest();
  }

  const std::deque<T>& Records() const { return records_; }
  uint64_t GetBytes() const { return bytes_; }

 private:
  void DropOldest() {
    const uint64_t bytes = measure_(records_.front());
    bytes_ -= bytes;
    CountRecordedBytes(-static_cast<int64_t>(bytes));
    records_.pop_front();
  }

  Measure measure_;
  std::deque<T> records_;
  uint64_t bytes_ = 0;
};

}  // namespace plat::d3d11

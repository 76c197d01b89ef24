/*
 * Holds the one process-wide set of switches, records and engine pointers that tests and the
 * simulated mixer share. Tests set switches and step passes; engines register here, and the Record
 * calls and CaptureOutput gather what the getters later hand back as copies. Two locks split the
 * state: enginesMutex_ guards the engine list, mutex_ the records and the output ring. An engine
 * stepped under the first can therefore still record under the second.
 */
#include "platform/xaudio2/xaudio2_environment.h"

#include <algorithm>
#include <utility>

#include "platform/xaudio2/xaudio2_engine.h"

namespace plat::xaudio2 {

Environment& Environment::Get() {
  static Environment environment;
  return environment;
}

Environment::Environment() = default;

// Registered engines stay registered; only switches and records go back to defaults.
void Environment::Reset() {
  SetRecording(false);
  SetDevice(2, 48000);
  SetLibraryPresent(true);
  SetVersionedCreateOffered(true);
  SetManualPasses(false);
  SetSimulatedLoad(0.0f);
  for (std::atomic<Result>& failure : failures_) failure.store(kOk);
  SetOutputCapacity(4 * 48000);
}

void Environment::StepPasses(uint32_t passes) {
  // Held across the passes so that an engine is not released under them; recursive, because a
  // callback may release one.
  std::lock_guard<std::recursive_mutex> lock(enginesMutex_);
  for (uint32_t pass = 0; pass < passes; ++pass) {
    // One pass per engine in each round, so two engines A and B stepped twice run A, B, A, B. The
    // index and the size are read anew each time, since a callback that changes engines_ would
    // invalidate iterators.
    for (size_t i = 0; i < engines_.size(); ++i) engines_[i]->StepPasses(1);
  }
}

void Environment::RaiseCriticalError(Result error) {
  std::lock_guard<std::recursive_mutex> lock(enginesMutex_);
  for (Engine* engine : engines_) engine->RaiseCriticalError(error);
}

void Environment::SetRecording(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stored under the lock that the Record calls hold when they test it again, so a late record
  // cannot land after the clearing below.
  recording_.store(on, std::memory_order_release);
  if (on) return;
  // Off frees what the records held, so a long run without recording holds nothing.
  voices_ = {};
  calls_ = {};
  buffers_ = {};
  commits_ = {};
  output_ = {};
  outputNext_ = 0;
  outputWrapped_ = false;
  outputChannels_ = 0;
}

void Environment::SetOutputCapacity(uint32_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  outputCapacity_ = frames;
  // An empty ring makes the next CaptureOutput allocate it at the new capacity; a capacity of 0
  // captures nothing.
  output_ = {};
  outputNext_ = 0;
  outputWrapped_ = false;
}

std::vector<VoiceRecord> Environment::GetVoices() { return Copy(voices_); }

std::vector<CallRecord> Environment::GetCalls() { return Copy(calls_); }

std::vector<BufferRecord> Environment::GetBuffers() { return Copy(buffers_); }

std::vector<CommitRecord> Environment::GetCommits() { return Copy(commits_); }

std::vector<float> Environment::GetOutput() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!outputWrapped_) return std::vector<float>(output_.begin(), output_.begin() + static_cast<ptrdiff_t>(outputNext_));
  // Once wrapped, outputNext_ is the oldest sample: in a ring of 8 with outputNext_ at 2, samples
  // 2 to 7 come first, then 0 and 1.
  std::vector<float> ordered(output_.begin() + static_cast<ptrdiff_t>(outputNext_), output_.end());
  ordered.insert(ordered.end(), output_.begin(), output_.begin() + static_cast<ptrdiff_t>(outputNext_));
  return ordered;
}

uint32_t Environment::GetOutputChannels() {
  std::lock_guard<std::mutex> lock(mutex_);
  return outputChannels_;
}

void Environment::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.clear();
  calls_.clear();
  buffers_.clear();
  commits_.clear();
  // The ring keeps its size and old samples, but GetOutput no longer reaches them.
  outputNext_ = 0;
  outputWrapped_ = false;
}

void Environment::RecordVoice(const VoiceRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (recording_.load(std::memory_order_relaxed)) voices_.push_back(record);
}

// The record keeps the pointer `call`, not the text, so the name must outlive the records.
void Environment::RecordCall(uint64_t voice, const char* call, uint32_t operationSet, std::vector<float> values,
                             Result result, uint64_t target) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!recording_.load(std::memory_order_relaxed)) return;
  calls_.push_back(CallRecord{voice, call, operationSet, target, std::move(values), result});
}

void Environment::RecordBuffer(const BufferRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (recording_.load(std::memory_order_relaxed)) buffers_.push_back(record);
}

void Environment::RecordCommit(const CommitRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (recording_.load(std::memory_order_relaxed)) commits_.push_back(record);
}

void Environment::CaptureOutput(const float* samples, uint32_t frames, uint32_t channels) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!recording_.load(std::memory_order_relaxed) || outputCapacity_ == 0 || channels == 0) return;
  // A new channel count starts the ring over, because one ring cannot hold frames of two widths.
  if (channels != outputChannels_ || output_.empty()) {
    outputChannels_ = channels;
    output_.assign(static_cast<size_t>(outputCapacity_) * channels, 0.0f);
    outputNext_ = 0;
    outputWrapped_ = false;
  }
  const size_t count = static_cast<size_t>(frames) * channels;
  for (size_t i = 0; i < count; ++i) {
    output_[outputNext_] = samples[i];
    // The index counts samples, not frames. With 4 stereo frames of capacity, the ring has 8
    // samples; capturing 5 frames writes 10, the last two over the oldest frame.
    if (++outputNext_ == output_.size()) {
      outputNext_ = 0;
      outputWrapped_ = true;
    }
  }
}

void Environment::RegisterEngine(Engine* engine) {
  std::lock_guard<std::recursive_mutex> lock(enginesMutex_);
  engines_.push_back(engine);
}

// The list does not own its engines; removing one that is absent changes nothing.
void Environment::UnregisterEngine(Engine* engine) {
  std::lock_guard<std::recursive_mutex> lock(enginesMutex_);
  engines_.erase(std::remove(engines_.begin(), engines_.end(), engine), engines_.end());
}

uint32_t Environment::GetLiveEngineCount() {
  std::lock_guard<std::recursive_mutex> lock(enginesMutex_);
  return static_cast<uint32_t>(engines_.size());
}

}  // namespace plat::xaudio2

// What the mixer stand-in is told by tests: the output device, whether the library and its entry
// points are there, how passes are clocked (a mixer thread in real time, or passes a test steps
// with a virtual clock), calls that must fail, a device failure to report, and whether calls and
// the mastered output are recorded. One process-wide environment; tests reset it before use.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/xaudio2/xaudio2_types.h"

namespace plat::xaudio2 {

class Engine;

// Calls a test can make fail, each with the result it should give.
enum class Fault {
  CreateEngine,          // the library's engine creation (general failure)
  CreateMasteringVoice,  // kErrorNotFound stands for "no audio endpoint"
  CreateSourceVoice,
  SubmitSourceBuffer,
  CreateVolumeMeter,
  SetEffectChain,
  Count,
};

enum class VoiceKind {
  Source,
  Submix,
  Mastering,
};

struct VoiceRecord {
  uint64_t voice = 0;  // the voice's serial
  VoiceKind kind = VoiceKind::Source;
  uint32_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t flags = 0;
  uint32_t stage = 0;
  WaveFormat format;  // source voices
  Result result = kOk;
};

// A call on a voice or the engine, with its numeric arguments in the order of the call.
struct CallRecord {
  uint64_t voice = 0;      // 0 for the engine
  const char* call = "";   // the operation's name
  uint32_t operationSet = 0;
  uint64_t target = 0;     // the destination voice of a matrix, 0 otherwise
  std::vector<float> values;
  Result result = kOk;
};

struct BufferRecord {
  uint64_t voice = 0;
  Buffer buffer;
  Result result = kOk;
};

struct CommitRecord {
  uint32_t operationSet = 0;
  uint32_t applied = 0;  // deferred calls that took effect
};

class Environment {
 public:
  static Environment& Get();

  // Back to the defaults: a 2-channel 48000 Hz device, the library with both creation entry
  // points, real-time passes, no failures, no load, nothing recorded.
  void Reset();

  // The output device the mastering voice reports, whatever it was asked for.
  void SetDevice(uint32_t channels, uint32_t sampleRate) {
    deviceChannels_.store(channels);
    deviceRate_.store(sampleRate);
  }
  uint32_t GetDeviceChannels() const { return deviceChannels_.load(); }
  uint32_t GetDeviceSampleRate() const { return deviceRate_.load(); }

  // The library file, and its versioned creation entry point.
  void SetLibraryPresent(bool present) { libraryPresent_.store(present); }
  bool IsLibraryPresent() const { return libraryPresent_.load(); }
  void SetVersionedCreateOffered(bool offered) { versionedCreate_.store(offered); }
  bool IsVersionedCreateOffered() const { return versionedCreate_.load(); }

  // Engines created from now on run passes only when a test steps them (true), or on a mixer
  // thread paced by the platform clock (false, the default).
  void SetManualPasses(bool manual) { manualPasses_.store(manual); }
  bool IsManualPasses() const { return manualPasses_.load(); }
  // Runs `passes` passes on every live engine of manual passes, on the calling thread.
  void StepPasses(uint32_t passes);
  // Every live engine reports a device failure at its next pass slot and stops for good.
  void RaiseCriticalError(Result error);
  // The share of the time manual passes report as spent mixing, for the performance figures.
  void SetSimulatedLoad(float share) { simulatedLoad_.store(share); }
  float GetSimulatedLoad() const { return simulatedLoad_.load(); }

  // Every later call of that kind fails with `result` until the switch is set back to kOk.
  void SetFailure(Fault fault, Result result) { failures_[static_cast<int>(fault)].store(result); }
  Result InjectedFailure(Fault fault) const { return failures_[static_cast<int>(fault)].load(); }

  // Recording of voices, calls, buffers, commits and the mastered output; off by default and
  // after a reset. Switching it off empties every record.
  void SetRecording(bool on);
  bool IsRecording() const { return recording_.load(std::memory_order_acquire); }
  // How many frames of mastered output the capture keeps, the newest; 4 s at 48000 Hz unless
  // set.
  void SetOutputCapacity(uint32_t frames);

  std::vector<VoiceRecord> GetVoices();
  std::vector<CallRecord> GetCalls();
  std::vector<BufferRecord> GetBuffers();
  std::vector<CommitRecord> GetCommits();
  // Interleaved frames of the mastering voice's output, oldest first.
  std::vector<float> GetOutput();
  uint32_t GetOutputChannels();
  void ClearRecords();

  // Bookkeeping of the stand-in: only while recording (callers check IsRecording first).
  void RecordVoice(const VoiceRecord& record);
  void RecordCall(uint64_t voice, const char* call, uint32_t operationSet, std::vector<float> values, Result result,
                  uint64_t target = 0);
  void RecordBuffer(const BufferRecord& record);
  void RecordCommit(const CommitRecord& record);
  void CaptureOutput(const float* samples, uint32_t frames, uint32_t channels);

  void RegisterEngine(Engine* engine);
  void UnregisterEngine(Engine* engine);
  uint32_t GetLiveEngineCount();

 private:
  Environment();

  template <typename Record>
  std::vector<Record> Copy(const std::vector<Record>& records) {
    std::lock_guard<std::mutex> lock(mutex_);
    return records;
  }

  std::recursive_mutex enginesMutex_;
  std::vector<Engine*> engines_;

  std::atomic<uint32_t> deviceChannels_{2};
  std::atomic<uint32_t> deviceRate_{48000};
  std::atomic<bool> libraryPresent_{true};
  std::atomic<bool> versionedCreate_{true};
  std::atomic<bool> manualPasses_{false};
  std::atomic<float> simulatedLoad_{0.0f};
  std::atomic<Result> failures_[static_cast<int>(Fault::Count)] = {};

  // The records.
  std::mutex mutex_;
  std::atomic<bool> recording_{false};
  std::vector<VoiceRecord> voices_;
  std::vector<CallRecord> calls_;
  std::vector<BufferRecord> buffers_;
  std::vector<CommitRecord> commits_;
  uint32_t outputCapacity_ = 4 * 48000;
  uint32_t outputChannels_ = 0;
  std::vector<float> output_;  // a ring of outputCapacity_ frames once full
  size_t outputNext_ = 0;      // where the next frame goes
  bool outputWrapped_ = false;
};

}  // namespace plat::xaudio2

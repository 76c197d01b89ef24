// The mixer stand-in's voices: source voices that play queued buffers, submix voices that sum
// what is sent to them, and the mastering voice whose output is the device's. Every voice has
// a volume, an optional filter, an effect chain and (but the mastering voice) a send list with a
// level matrix per destination. Calls that take an operation set other than kCommitNow wait
// for the engine's CommitChanges. Voices are made and owned by their engine (xaudio2_engine.h);
// DestroyVoice ends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/xaudio2/xaudio2_environment.h"
#include "platform/xaudio2/xaudio2_types.h"
#include "platform/xaudio2/xaudio2_xapo.h"

namespace plat::xaudio2 {

class Engine;

class Voice {
 public:
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  void GetVoiceDetails(VoiceDetails* details);
  // A null list sends to the mastering voice. Destinations must be submix voices of a later
  // processing stage (at the same rate, for a submix sender) or the mastering voice; each
  // starts with the default level matrix.
  Result SetOutputVoices(const VoiceSends* sends);
  // Locks every effect for processing at the voice's channels and rate (its output channels
  // must be the voice's); the chain takes a reference to each. Null removes the chain.
  Result SetEffectChain(const EffectChain* chain);
  Result EnableEffect(uint32_t index, uint32_t operationSet = kCommitNow);
  Result DisableEffect(uint32_t index, uint32_t operationSet = kCommitNow);
  // Handed to the effect's parameter interface; a call at once does not wait for a pass.
  Result SetEffectParameters(uint32_t index, const void* parameters, uint32_t bytes,
                             uint32_t operationSet = kCommitNow);
  Result GetEffectParameters(uint32_t index, void* parameters, uint32_t bytes);
  // Refused unless the voice was made with kVoiceUseFilter.
  Result SetFilterParameters(const FilterParameters* parameters, uint32_t operationSet = kCommitNow);
  Result SetVolume(float volume, uint32_t operationSet = kCommitNow);
  // levels[sourceChannels * d + s] is the level of channel s of this voice into channel d of
  // the destination, which must be one of the sends (null: the only one).
  Result SetOutputMatrix(Voice* destination, uint32_t sourceChannels, uint32_t destinationChannels,
                         const float* levels, uint32_t operationSet = kCommitNow);
  // Refused (the voice lives on) while another voice sends to it, or for the mastering voice
  // while any other voice exists. Waits for a pass in progress on another thread, so that no
  // callback of the voice runs after it returns.
  void DestroyVoice();

  // Stand-in only: a number unique in the process, and the kind.
  uint64_t GetSerial() const { return serial_; }
  VoiceKind GetKind() const { return kind_; }

 protected:
  Voice(Engine* engine, VoiceKind kind, uint32_t channels, uint32_t sampleRate, uint32_t flags, uint32_t stage);
  virtual ~Voice();

  Result SetEffectState(uint32_t index, bool enabled, uint32_t operationSet);
  // Logs a call while recording is on; nothing is copied while it is off.
  void Record(const char* call, uint32_t operationSet, std::initializer_list<float> values, Result result,
              uint64_t target = 0) const;
  void Record(const char* call, uint32_t operationSet, const float* values, size_t count, Result result,
              uint64_t target = 0) const;

  Engine* const engine_;

 private:
  friend class Engine;
  friend class SourceVoice;

  struct Send {
    Voice* destination = nullptr;
    uint32_t flags = 0;
    std::vector<float> matrix;  // destination channels x this voice's channels
  };
  struct Effect {
    Xapo* xapo = nullptr;  // one reference
    XapoParameters* parameters = nullptr;  // the same object's parameter view, or null
    bool enabled = true;
  };

  const VoiceKind kind_;
  const uint64_t serial_;
  const uint32_t channels_;
  const uint32_t sampleRate_;
  const uint32_t flags_;
  const uint32_t stage_;

  // Engine-locked state.
  float volume_ = 1.0f;
  FilterParameters filter_;
  std::vector<float> filterLow_;   // per channel
  std::vector<float> filterBand_;  // per channel
  std::vector<Send> sends_;
  std::vector<Effect> effects_;
  std::vector<float> mix_;  // one pass of frames: what the voice hears, then what it sends
  // True while `mix_` is known to hold only zeros, so that a stopped or silent voice costs the
  // pass no work per sample: it is not cleared again, filtered, scaled or sent.
  bool mixSilent_ = true;
  // Submixes and the mastering voice, within a pass: silent, but `mix_` still holds the last
  // pass's samples, for the first send to write over.
  bool mixStale_ = false;
};

class SourceVoice final : public Voice {
 public:
  // Deferred starts of several voices in one set begin in the same pass.
  Result Start(uint32_t flags = 0, uint32_t operationSet = kCommitNow);
  // Keeps the queue and the play position; SamplesPlayed goes on counting from where it was.
  Result Stop(uint32_t flags = 0, uint32_t operationSet = kCommitNow);
  // Checks the buffer as the mixer's documentation asks and refuses what breaks the rules.
  Result SubmitSourceBuffer(const Buffer* buffer);
  void GetState(VoiceState* state, uint32_t flags = 0);
  // Clamped to 1/1024 and the voice's maximum ratio.
  Result SetFrequencyRatio(float ratio, uint32_t operationSet = kCommitNow);

 private:
  friend class Engine;

  struct Queued {
    Buffer buffer;
    uint32_t playEnd = 0;
    uint32_t loopBegin = 0;
    uint32_t loopEnd = 0;
    uint32_t loopsLeft = 0;  // kLoopInfinite loops for ever
    uint32_t cursor = 0;
    bool begun = false;
  };

  SourceVoice(Engine* engine, const WaveFormatExtensible& format, bool isFloat, uint32_t flags, float maxRatio,
              VoiceCallback* callback);

  Queued& Front() { return queue_[head_]; }
  void PopFront();

  WaveFormatExtensible format_;
  const bool isFloat_;
  const uint32_t bytesPerSample_;
  const float maxRatio_;
  VoiceCallback* const callback_;

  // Engine-locked state.
  float ratio_ = 1.0f;
  bool started_ = false;
  Queued queue_[kMaxQueuedBuffers];
  uint32_t head_ = 0;
  uint32_t count_ = 0;
  uint64_t samplesPlayed_ = 0;
  uint64_t phase_ = 0;  // how far the read position is past its cursor, in 1 / (device rate x 2^34) frames
};

class SubmixVoice final : public Voice {
 private:
  friend class Engine;
  SubmixVoice(Engine* engine, uint32_t channels, uint32_t sampleRate, uint32_t flags, uint32_t stage)
      : Voice(engine, VoiceKind::Submix, channels, sampleRate, flags, stage) {}
};

class MasteringVoice final : public Voice {
 private:
  friend class Engine;
  MasteringVoice(Engine* engine, uint32_t channels, uint32_t sampleRate, uint32_t flags)
      : Voice(engine, VoiceKind::Mastering, channels, sampleRate, flags, UINT32_MAX) {}
};

}  // namespace plat::xaudio2

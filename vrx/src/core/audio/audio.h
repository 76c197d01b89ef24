// The framework's audio facade: a singleton the application creates unconfigured and the game
// configures later, which then owns the audio engine. Framework shut-down finalises and destroys
// the engine; the facade itself goes with the application.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"

namespace vrx::audio {

// The audio engine behind the facade.
class AudioImpl {
 public:
  AudioImpl() = default;
  AudioImpl(const AudioImpl&) = delete;
  AudioImpl& operator=(const AudioImpl&) = delete;
  virtual ~AudioImpl() = default;

  // Stops the engine's threads and releases the device.
  virtual void Finalize() = 0;
};

class Audio : public Singleton<Audio> {
 public:
  // The configuration the game hands over; these are its defaults.
  struct InitParam {
    uint32_t threadAffinityMask = 0;  // 0 keeps the process's affinity
    int32_t threadPriority = 1;
    uint64_t cacheCapacity = 0;  // bytes of sound-effect data
    uint32_t cacheEntryLimit = 0;
    uint32_t maxSimultaneousSe = 64;
    uint32_t streamLineCount = 16;
    uint32_t streamBufferSeconds = 8;
  };

  Audio() = default;
  // Finalises and destroys an engine still held.
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  AudioImpl* GetImpl() const { return impl_; }
  // Takes ownership of an engine allocated with new.
  void SetImpl(AudioImpl* impl) { impl_ = impl; }
  // Finalises and destroys the engine, if any; the facade stays.
  void DestroyImpl();

  const InitParam& GetConfiguration() const { return configuration_; }

 private:
  InitParam configuration_;
  AudioImpl* impl_ = nullptr;
};

}  // namespace vrx::audio

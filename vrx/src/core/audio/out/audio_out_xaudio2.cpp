/*
 * Plays each external port through a source voice of its own, fed from a small ring of equal
 * buffers cut from one memory block. Submit converts the producer's PCM into a free buffer and
 * queues it once full; the voice callback marks it free again when the mixer has played it. The
 * port mutex guards the ports and is taken before the other two: the open mutex, which covers the
 * voice pointer and name, and each ring's mutex, which covers its free flags. A requested close is
 * carried out inside Submit, on the producer's thread.
 */
#include "core/audio/out/audio_out_xaudio2.h"

#include <algorithm>
#include <cstdio>

#include "core/audio/engine/audio_impl.h"
#include "core/audio/voice/audio_voice.h"
#include "core/debug/debug_print.h"
#include "core/memory/vrx_memory.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_voice.h"

namespace vrx::audio {

namespace {

using OutPortLock = plat::ScopedLock<plat::RecursiveMutex>;
using OutLock = plat::ScopedLock<plat::Mutex>;

constexpr char kOutOpenFailed[] = "外部入力オーディオ出力ポートを開けませんでした。パラメータを確認してください。";
constexpr float kOutVolumeScale = 0.5f;

}  // namespace

// Runs on the mixer's thread, with the buffer address that Submit stored as context. It takes only
// the ring mutex: Close destroys the voice while holding the port mutex, and since that waits for
// the mixer's thread, needing the port mutex here would deadlock.
void XAudio2VoiceCallback::OnBufferEnd(void* context) {
  OutLock lock(ring_->mutex);
  for (uint32_t i = 0; i < kExternalRingBuffers; ++i) {
    if (ring_->buffers[i] == nullptr || ring_->buffers[i] != context) continue;
    ring_->free[i] = 1;
    ring_->freed.Set();
  }
}

AudioOutXAudio2::AudioOutXAudio2(const VoiceContext* context, const std::atomic<bool>* mixerPlays)
    : context_(context), mixerPlays_(mixerPlays) {}

AudioOutXAudio2::~AudioOutXAudio2() { CloseAll(); }

// Affects later calls to Open only; a voice already open keeps the send it was created with.
void AudioOutXAudio2::SetMasterMix(AudioVoice* masterMix) {
  OutPortLock lock(portMutex_);
  masterMix_ = masterMix;
}

void AudioOutXAudio2::CloseAll() {
  // Close locks this mutex again, which works because it is recursive.
  OutPortLock lock(portMutex_);
  for (uint32_t i = 0; i < kPortCount; ++i) Close(i);
}

// Turns the producer's buffer length into device frames, rounded down to a multiple of the
// minimum. A hint of 1024 at 44100 Hz on a 48000 Hz device gives 1114 before rounding; a hint of 0
// ends at the minimum. The product is formed in 64 bits so that it cannot overflow.
uint32_t AudioOutXAudio2::FramesPerBuffer(uint32_t hint, uint32_t deviceRate, uint32_t producerRate) {
  uint64_t frames = hint;
  if (deviceRate != producerRate && deviceRate != 0 && producerRate != 0) {
    frames = frames * deviceRate / producerRate;
  }
  frames = frames / kMinFramesPerBuffer * kMinFramesPerBuffer;
  return static_cast<uint32_t>(std::clamp<uint64_t>(frames, kMinFramesPerBuffer, kMaxFramesPerBuffer));
}

// Undoes whatever Open had set up, through Close, which takes the port lock itself; the caller may
// hold that lock or not.
bool AudioOutXAudio2::Refuse(uint32_t port) {
  VRX_LOG(3, "%s", kOutOpenFailed);
  Close(port);
  return false;
}

bool AudioOutXAudio2::Open(uint32_t port, const ExternalPortFormat& given) {
  if (port >= kPortCount) {
    VRX_LOG(3, "%s", kOutOpenFailed);
    return false;
  }
  ExternalVoiceFormat format;
  const bool isFloat = given.sampleFormat == kPcmFloat32;
  format.sampleFormat = isFloat ? kPcmFloat32 : kPcmInt16;
  format.bitsPerSample = isFloat ? 32 : 16;
  format.bytesPerSample = isFloat ? 4 : 2;
  format.channels = given.channels;
  // The voice runs at the device's rate and keeps the producer's channel count; Submit does the
  // rate conversion before queuing.
  format.sampleRate = deviceSampleRate;
  format.framesPerBuffer = FramesPerBuffer(given.bufferLengthHint, deviceSampleRate, given.sampleRate);
  if (given.channels < 1 || given.channels > 2 || given.masterMixPort > kMaxMasterMixPort) return Refuse(port);
  OutPortLock lock(portMutex_);
  ExternalPort& p = ports_[port];
  char name[sizeof(p.name)];
  std::snprintf(name, sizeof(name), "Ext%u", static_cast<unsigned>(port));
  if (p.voice != nullptr) {
    VRX_LOG(3, "Audioout port(%s) is already opened.", p.name);
    VRX_LOG(3, "%s", kOutOpenFailed);
    return false;
  }
  plat::xaudio2::WaveFormat wave;
  wave.formatTag = isFloat ? plat::xaudio2::kFormatFloat : plat::xaudio2::kFormatPcm;
  wave.channels = static_cast<uint16_t>(format.channels);
  wave.samplesPerSecond = format.sampleRate;
  wave.bitsPerSample = static_cast<uint16_t>(format.bitsPerSample);
  wave.blockAlign = static_cast<uint16_t>(format.channels * format.bitsPerSample / 8);
  wave.averageBytesPerSecond = wave.samplesPerSecond * wave.blockAlign;
  auto* engine = context_ != nullptr ? static_cast<plat::xaudio2::Engine*>(context_->device) : nullptr;
  // Without an engine or a master-mix voice to send to, result keeps its failure value and the
  // open is refused below.
  plat::xaudio2::Voice* target = masterMix_ != nullptr ? masterMix_->GetOutputVoice(given.masterMixPort) : nullptr;
  const plat::xaudio2::SendDescriptor send{0, target};
  const plat::xaudio2::VoiceSends sends{1, &send};
  plat::xaudio2::Result result = plat::xaudio2::kErrorFail;
  plat::xaudio2::SourceVoice* voice = nullptr;
  if (engine != nullptr && target != nullptr) {
    result = engine->CreateSourceVoice(&voice, &wave, 0, 4.0f, &p.callback, &sends, nullptr);
  }
  if (plat::xaudio2::Failed(result) || voice == nullptr) {
    VRX_LOG(3, "*** Audio *** CreateSourceVoice() failed (result = 0x%08x)\n", static_cast<unsigned>(result));
    return Refuse(port);
  }
  {
    // Writers of the voice pointer hold both mutexes, so a reader needs only one of them. IsOpen
    // uses this one and does not wait while a Submit converts under the port mutex.
    OutLock open(openMutex_);
    p.voice = voice;
    std::snprintf(p.name, sizeof(p.name), "%s", name);
  }
  p.given = given;
  p.format = format;
  // Whole frames only: stereo float takes 8 bytes a frame, stereo 16-bit takes 4.
  p.bufferSize = static_cast<uint64_t>(format.framesPerBuffer) * format.channels * format.bytesPerSample;
  p.blockSize = p.bufferSize * kExternalRingBuffers;
  p.block = static_cast<uint8_t*>(AllocateMemory(p.blockSize));
  if (p.block == nullptr) return Refuse(port);
  {
    OutLock ring(p.ring.mutex);
    for (uint32_t i = 0; i < kExternalRingBuffers; ++i) {
      p.ring.buffers[i] = p.block + p.bufferSize * i;
      p.ring.free[i] = 1;
    }
  }
  p.fill = 0;
  p.filling = -1;
  p.voice->Start(0);
  // The port starts silent and is heard only after SetVolume raises it.
  p.voice->SetVolume(0.0f);
  return true;
}

bool AudioOutXAudio2::IsOpen(uint32_t port) {
  if (port >= kPortCount) return false;
  OutLock lock(openMutex_);
  return ports_[port].voice != nullptr;
}

// Only marks the port. The producer's next Submit closes it, even one with null data, and so does
// a Submit now waiting for a buffer once its wait ends.
void AudioOutXAudio2::RequestClose(uint32_t port) {
  if (port >= kPortCount) return;
  OutPortLock lock(portMutex_);
  if (ports_[port].voice != nullptr) ports_[port].closeRequested = 1;
}

void AudioOutXAudio2::SetVolume(uint32_t port, float volume) {
  if (port >= kPortCount) return;
  OutPortLock lock(portMutex_);
  // The scale halves the level: a volume of 1.0 reaches the voice as 0.5.
  if (ports_[port].voice != nullptr) ports_[port].voice->SetVolume(volume * kOutVolumeScale);
}

bool AudioOutXAudio2::HasQueuedBuffers() {
  OutPortLock lock(portMutex_);
  for (ExternalPort& p : ports_) {
    if (p.voice == nullptr) continue;
    OutLock ring(p.ring.mutex);
    for (uint8_t free : p.ring.free) {
      // Zero means queued and not yet played. A buffer that is only partly filled still counts as
      // free, so it is not reported here.
      if (free == 0) return true;
    }
  }
  return false;
}

// Returns the lowest free index, or -1. It does not reserve the buffer; Submit relies on holding
// the port mutex until it clears the flag.
int32_t AudioOutXAudio2::FirstFreeBuffer(ExternalPortRing& ring) {
  OutLock lock(ring.mutex);
  for (uint32_t i = 0; i < kExternalRingBuffers; ++i) {
    if (ring.free[i] != 0) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t AudioOutXAudio2::Submit(uint32_t port, const void* data, uint64_t bytes) {
  if (port >= kPortCount) return 0;
  const auto* input = static_cast<const uint8_t*>(data);
  uint64_t left = input != nullptr ? bytes : 0;
  OutPortLock lock(portMutex_);
  ExternalPort& p = ports_[port];
  // Tested again on each turn, because the port may have been closed while the lock was released
  // for the wait.
  while (p.voice != nullptr) {
    // A close carries out at once: whatever is still queued is cut off.
    if (p.closeRequested != 0) {
      Close(port);
      break;
    }
    if (left == 0) break;
    // A buffer an earlier call began is finished first, in place: in another free buffer the rest
    // would land at the fill offset behind stale samples, and the begun part would never play.
    const int32_t current = p.fill != 0 ? p.filling : FirstFreeBuffer(p.ring);
    if (current < 0) {
      // All three are queued: wait for the mixer without the lock, so that the volume updates
      // and a close never wait behind this producer.
      portMutex_.Unlock();
      const bool freed = p.ring.freed.WaitFor(kBufferWaitMilliseconds);
      portMutex_.Lock();
      // A timeout alone does not end the wait. The rest of the data is given up only when no
      // buffer is free and the mixer is not playing, since nothing would then free one.
      if (!freed && FirstFreeBuffer(p.ring) < 0 && mixerPlays_ != nullptr && !mixerPlays_->load()) break;
      continue;
    }
    // The conversion writes into the port's own block: it runs under the lock, so that a close
    // cannot free the block under it.
    uint8_t* buffer = p.ring.buffers[current];
    PcmConversion conversion;
    conversion.source = input;
    conversion.sourceSize = left;
    conversion.sourceFormat = p.given.sampleFormat == kPcmFloat32 ? kPcmFloat32 : kPcmInt16;
    conversion.sourceChannels = p.given.channels;
    conversion.sourceRate = p.given.sampleRate;
    conversion.destination = buffer + p.fill;
    conversion.destinationSize = p.bufferSize - p.fill;
    conversion.destinationFormat = p.format.sampleFormat;
    conversion.destinationChannels = p.format.channels;
    conversion.destinationRate = p.format.sampleRate;
    ConvertPcm(conversion);
    const uint64_t consumed = std::min(conversion.sourceConsumed, left);
    input += consumed;
    left -= consumed;
    p.fill += conversion.destinationProduced;
    if (p.fill < p.bufferSize) {
      // Too little to fill a buffer: it waits for the next call.
      p.filling = p.fill != 0 ? current : -1;
      // Less than one whole source frame is left, so another turn could make no progress.
      if (consumed == 0) break;
      continue;
    }
    // The conversion never writes past the buffer, so this leaves exactly 0 and the next turn
    // picks a new free buffer.
    p.fill -= p.bufferSize;
    p.filling = -1;
    {
      OutLock ring(p.ring.mutex);
      // Cleared before the buffer is queued: the callback may fire before SubmitSourceBuffer
      // returns, and clearing afterwards would overwrite its release and lose the buffer.
      p.ring.free[current] = 0;
    }
    plat::xaudio2::Buffer submission;
    submission.audioBytes = static_cast<uint32_t>(p.bufferSize);
    submission.audioData = buffer;
    submission.context = buffer;
    const plat::xaudio2::Result result = p.voice->SubmitSourceBuffer(&submission);
    if (plat::xaudio2::Failed(result)) {
      VRX_LOG(3, "*** Audio *** SubmitSourceBuffer() failed (result = 0x%08x)\n", static_cast<unsigned>(result));
      OutLock ring(p.ring.mutex);
      // No callback comes for a buffer that was not queued, so it is freed here; its sound is
      // dropped.
      p.ring.free[current] = 1;
    }
  }
  return 0;
}

// Also resets a port that has no voice, so Refuse can call it at any stage of Open.
void AudioOutXAudio2::Close(uint32_t port) {
  if (port >= kPortCount) return;
  OutPortLock lock(portMutex_);
  ExternalPort& p = ports_[port];
  if (p.voice != nullptr) {
    p.voice->Stop(0);
    // The voice goes before the block is freed, since queued buffers point into that block, and
    // without the ring mutex held, since a callback still running may need it.
    p.voice->DestroyVoice();
  }
  {
    OutLock open(openMutex_);
    p.voice = nullptr;
    p.name[0] = '\0';
  }
  p.closeRequested = 0;
  p.given = ExternalPortFormat{4, 2, kPcmInt16, 256, 48000};
  p.format = ExternalVoiceFormat{};
  FreeMemory(p.block);
  p.block = nullptr;
  p.blockSize = 0;
  p.bufferSize = 0;
  p.fill = 0;
  p.filling = -1;
  OutLock ring(p.ring.mutex);
  for (uint32_t i = 0; i < kExternalRingBuffers; ++i) {
    p.ring.buffers[i] = nullptr;
    p.ring.free[i] = 1;
  }
  // Clears a signal left by the old voice, so that it cannot wake a wait on the next one.
  p.ring.freed.Reset();
}

}  // namespace vrx::audio

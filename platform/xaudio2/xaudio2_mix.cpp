// One mixing pass of the engine: source voices read their queues at their frequency ratio, every
// voice runs its filter, effect chain and volume, and sends through its level matrices to the
// voices of later stages; the mastering voice's result is the captured output.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"

namespace plat::xaudio2 {

namespace {

constexpr int kPhaseBits = 34;

int Rank(const Voice* voice) {
  switch (voice->GetKind()) {
    case VoiceKind::Source:
      return 0;
    case VoiceKind::Submix:
      return 1;
    case VoiceKind::Mastering:
      return 2;
  }
  return 2;
}

// Blocks of samples are tested without a branch per sample, so that a quiet buffer, which is
// read to its end, is scanned at vector speed; a sounding one stops at its first block. A sample
// sounds when its bits without the sign are not all zero: -0 is silent, a NaN is not, as with
// `!= 0.0f`.
bool HasSignal(const std::vector<float>& samples) {
  constexpr size_t kBlock = 32;
  const float* data = samples.data();
  const size_t size = samples.size();
  size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    uint32_t sounding = 0;
    for (size_t k = 0; k < kBlock; ++k) {
      uint32_t bits;
      std::memcpy(&bits, data + i + k, sizeof(bits));
      sounding |= bits & 0x7FFFFFFFu;
    }
    if (sounding != 0) return true;
  }
  for (; i < size; ++i) {
    if (data[i] != 0.0f) return true;
  }
  return false;
}

bool AllZero(const std::vector<float>& values) {
  return std::all_of(values.begin(), values.end(), [](float value) { return value == 0.0f; });
}

// Clears a voice's pass buffer unless it is known to be clear already.
void ClearMix(std::vector<float>& mix, bool& silent) {
  if (!silent) std::fill(mix.begin(), mix.end(), 0.0f);
  silent = true;
}

}  // namespace

void Engine::SortVoices() {
  if (!orderDirty_) return;
  order_ = voices_;
  // Creation order within a stage, so that mixing is the same from run to run.
  std::stable_sort(order_.begin(), order_.end(), [](const Voice* a, const Voice* b) {
    if (Rank(a) != Rank(b)) return Rank(a) < Rank(b);
    return a->stage_ < b->stage_;
  });
  orderDirty_ = false;
}

void Engine::Mix() {
  SortVoices();
  for (Voice* voice : order_) {
    if (voice->kind_ != VoiceKind::Source) ClearMix(voice->mix_, voice->mixSilent_);
  }
  Environment& environment = Environment::Get();
  for (Voice* voice : order_) {
    if (voice->kind_ == VoiceKind::Source) RenderSource(static_cast<SourceVoice*>(voice));
    ApplyFilter(voice);
    ApplyEffects(voice);
    if (voice->volume_ != 1.0f && !voice->mixSilent_) {
      for (float& sample : voice->mix_) sample *= voice->volume_;
    }
    if (voice->kind_ == VoiceKind::Mastering) {
      if (environment.IsRecording()) environment.CaptureOutput(voice->mix_.data(), quantum_, voice->channels_);
    } else {
      SendOut(voice);
    }
    if (voice->kind_ == VoiceKind::Source) {
      auto* source = static_cast<SourceVoice*>(voice);
      Notify(NoticeKind::VoicePassEnd, source->callback_, source->serial_);
    }
  }
}

void Engine::RenderSource(SourceVoice* voice) {
  ClearMix(voice->mix_, voice->mixSilent_);
  if (!voice->started_ || voice->count_ == 0) return;
  // Nothing reads the samples of a voice that sends nowhere through no filter and no effect: its
  // queue moves on and its callbacks come as they would, but nothing is decoded.
  const bool unheard = voice->sends_.empty() && voice->effects_.empty() && (voice->flags_ & kVoiceUseFilter) == 0;
  if (!unheard) voice->mixSilent_ = false;
  const uint32_t channels = voice->channels_;
  // The read position moves by ratio x source rate / device rate frames per output frame, in
  // exact fixed point: a ratio (at least 2^-10, 24 significant bits) times 2^34 is a whole
  // number, so the step is a fraction of two integers and no rounding builds up over hours.
  const uint64_t denominator = static_cast<uint64_t>(mastering_->sampleRate_) << kPhaseBits;
  const uint64_t numerator = static_cast<uint64_t>(voice->format_.format.samplesPerSecond) *
                             static_cast<uint64_t>(std::ldexp(static_cast<double>(voice->ratio_), kPhaseBits));
  // Each output frame holds the source frame under the read position; whole frames passed
  // leave the fraction behind for the next frame.
  for (uint32_t frame = 0; frame < quantum_ && voice->count_ != 0; ++frame) {
    SourceVoice::Queued& queued = voice->Front();
    if (!queued.begun) {
      queued.begun = true;
      Notify(NoticeKind::BufferStart, voice->callback_, voice->serial_, queued.buffer.context);
    }
    if (!unheard) DecodeFrame(voice, queued, voice->mix_.data() + static_cast<size_t>(frame) * channels);
    voice->phase_ += numerator;
    // At most one frame passed, as at ratios up to 1 at the device's rate, needs no division.
    uint64_t whole = 0;
    if (voice->phase_ >= denominator) {
      whole = voice->phase_ < 2 * denominator ? 1 : voice->phase_ / denominator;
      voice->phase_ -= whole * denominator;
    }
    AdvanceSource(voice, whole);
  }
}

void Engine::AdvanceSource(SourceVoice* voice, uint64_t frames) {
  while (frames != 0 && voice->count_ != 0) {
    SourceVoice::Queued& queued = voice->Front();
    const uint32_t end = queued.loopsLeft != 0 ? queued.loopEnd : queued.playEnd;
    const uint64_t taken = std::min<uint64_t>(frames, end - queued.cursor);
    queued.cursor += static_cast<uint32_t>(taken);
    frames -= taken;
    voice->samplesPlayed_ += taken;
    if (queued.cursor < end) break;
    if (queued.loopsLeft != 0) {
      queued.cursor = queued.loopBegin;
      if (queued.loopsLeft != kLoopInfinite) --queued.loopsLeft;
      Notify(NoticeKind::LoopEnd, voice->callback_, voice->serial_, queued.buffer.context);
      continue;
    }
    const bool endOfStream = (queued.buffer.flags & kEndOfStream) != 0;
    Notify(NoticeKind::BufferEnd, voice->callback_, voice->serial_, queued.buffer.context);
    if (endOfStream) Notify(NoticeKind::StreamEnd, voice->callback_, voice->serial_);
    voice->PopFront();
  }
}

void Engine::DecodeFrame(const SourceVoice* voice, const SourceVoice::Queued& queued, float* out) const {
  const uint32_t channels = voice->channels_;
  const uint32_t bytes = voice->bytesPerSample_;
  const uint8_t* at = queued.buffer.audioData + static_cast<size_t>(queued.cursor) * voice->format_.format.blockAlign;
  for (uint32_t channel = 0; channel < channels; ++channel, at += bytes) {
    float value = 0.0f;
    if (voice->isFloat_) {
      std::memcpy(&value, at, sizeof(value));
    } else if (bytes == 1) {
      value = (static_cast<float>(at[0]) - 128.0f) / 128.0f;
    } else if (bytes == 2) {
      int16_t sample;
      std::memcpy(&sample, at, sizeof(sample));
      value = static_cast<float>(sample) / 32768.0f;
    } else if (bytes == 3) {
      // Little-endian 24-bit: built in the top of a 32-bit word so that the sign comes along.
      const uint32_t raw = (static_cast<uint32_t>(at[0]) << 8) | (static_cast<uint32_t>(at[1]) << 16) |
                           (static_cast<uint32_t>(at[2]) << 24);
      value = static_cast<float>(static_cast<int32_t>(raw)) / 2147483648.0f;
    } else {
      int32_t sample;
      std::memcpy(&sample, at, sizeof(sample));
      value = static_cast<float>(sample) / 2147483648.0f;
    }
    out[channel] = value;
  }
}

void Engine::ApplyFilter(Voice* voice) {
  if ((voice->flags_ & kVoiceUseFilter) == 0) return;
  const FilterParameters& filter = voice->filter_;
  // A low-pass fully open is no filter at all.
  if (filter.type == FilterType::LowPass && filter.frequency >= kMaxFilterFrequency) return;
  // Silence through a filter at rest stays silence.
  if (voice->mixSilent_ && AllZero(voice->filterLow_) && AllZero(voice->filterBand_)) return;
  voice->mixSilent_ = false;
  const uint32_t channels = voice->channels_;
  const float f = filter.frequency;
  const float damping = filter.oneOverQ;
  for (uint32_t frame = 0; frame < quantum_; ++frame) {
    for (uint32_t channel = 0; channel < channels; ++channel) {
      float& sample = voice->mix_[static_cast<size_t>(frame) * channels + channel];
      float& low = voice->filterLow_[channel];
      float& band = voice->filterBand_[channel];
      if (filter.type == FilterType::LowPassOnePole || filter.type == FilterType::HighPassOnePole) {
        low += f * (sample - low);
        sample = filter.type == FilterType::LowPassOnePole ? low : sample - low;
        continue;
      }
      // State-variable filter: one step gives all four responses.
      low += f * band;
      const float high = sample - low - damping * band;
      band += f * high;
      switch (filter.type) {
        case FilterType::LowPass:
          sample = low;
          break;
        case FilterType::BandPass:
          sample = band;
          break;
        case FilterType::HighPass:
          sample = high;
          break;
        default:
          sample = high + low;
          break;
      }
    }
  }
}

void Engine::ApplyEffects(Voice* voice) {
  if (voice->effects_.empty()) return;
  ProcessBuffer buffer;
  buffer.buffer = voice->mix_.data();
  buffer.validFrameCount = quantum_;
  // Whether the buffer is known to hold no signal: then it is not read again, before an effect
  // or after the chain, until an effect that may sound on silence has run.
  bool silent = voice->mixSilent_;
  for (Voice::Effect& effect : voice->effects_) {
    const bool valid = !silent && HasSignal(voice->mix_);
    buffer.flags = valid ? BufferFlags::Valid : BufferFlags::Silent;
    // In place: the effect's input is its output, and an effect may sound on silence (a tail).
    effect.xapo->Process(1, &buffer, 1, &buffer, effect.enabled);
    silent = !valid && effect.xapo->KeepsSilence();
  }
  voice->mixSilent_ = silent || !HasSignal(voice->mix_);
}

void Engine::SendOut(Voice* voice) {
  if (voice->mixSilent_) return;
  const uint32_t in = voice->channels_;
  for (const Voice::Send& send : voice->sends_) {
    Voice* destination = send.destination;
    destination->mixSilent_ = false;
    const uint32_t out = destination->channels_;
    for (uint32_t frame = 0; frame < quantum_; ++frame) {
      const float* source = voice->mix_.data() + static_cast<size_t>(frame) * in;
      float* target = destination->mix_.data() + static_cast<size_t>(frame) * out;
      for (uint32_t d = 0; d < out; ++d) {
        const float* levels = send.matrix.data() + static_cast<size_t>(in) * d;
        float sum = 0.0f;
        for (uint32_t s = 0; s < in; ++s) sum += levels[s] * source[s];
        target[d] += sum;
      }
    }
  }
}

}  // namespace plat::xaudio2

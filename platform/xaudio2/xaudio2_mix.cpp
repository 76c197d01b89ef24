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

// The sample formats a source voice reads, and None for a voice whose samples nobody hears.
enum class SampleKind { None, Float, Unsigned8, Signed16, Signed24, Signed32 };

template <SampleKind Kind>
constexpr uint32_t kSampleBytes = Kind == SampleKind::Unsigned8 ? 1
                                  : Kind == SampleKind::Signed16 ? 2
                                  : Kind == SampleKind::Signed24 ? 3
                                                                 : 4;

template <SampleKind Kind>
float ReadSample(const uint8_t* at) {
  if constexpr (Kind == SampleKind::Float) {
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
  } else if constexpr (Kind == SampleKind::Unsigned8) {
    return (static_cast<float>(at[0]) - 128.0f) / 128.0f;
  } else if constexpr (Kind == SampleKind::Signed16) {
    int16_t sample;
    std::memcpy(&sample, at, sizeof(sample));
    return static_cast<float>(sample) / 32768.0f;
  } else if constexpr (Kind == SampleKind::Signed24) {
    // Little-endian 24-bit: built in the top of a 32-bit word so that the sign comes along.
    const uint32_t raw = (static_cast<uint32_t>(at[0]) << 8) | (static_cast<uint32_t>(at[1]) << 16) |
                         (static_cast<uint32_t>(at[2]) << 24);
    return static_cast<float>(static_cast<int32_t>(raw)) / 2147483648.0f;
  } else {
    int32_t sample;
    std::memcpy(&sample, at, sizeof(sample));
    return static_cast<float>(sample) / 2147483648.0f;
  }
}

// Where a stretch of a pass inside one buffer's region ended: the output frames it filled, and
// whether its last step reaches the region's end, with that step's whole frames, which the
// caller hands to AdvanceSource (loops, buffer ends and their callbacks happen there).
struct Stretch {
  uint32_t frames = 0;
  uint64_t boundaryStep = 0;
  bool boundary = false;
};

// The read position as the mixer keeps it for one voice in one pass.
struct ReadPosition {
  const uint8_t* data;
  uint32_t blockAlign;
  uint32_t channels;
  uint32_t end;        // the region's end: the loop's, or the play region's
  uint64_t numerator;  // step per output frame, over `denominator`
  uint64_t denominator;
};

// Fills output frames from the cursor on, each with the source frame under the read position,
// until `frames` are filled or a step would take the cursor to the region's end. The cursor
// moves only inside the region. `Channels` is the voice's channel count, or 0 for one known only
// at run time.
template <SampleKind Kind, uint32_t Channels>
Stretch RenderStretch(const ReadPosition& read, uint32_t& cursorRef, uint64_t& phaseRef, float* out, uint32_t frames) {
  constexpr uint32_t bytes = kSampleBytes<Kind>;
  // Locals, so that the stores of samples need not be taken to change the read position.
  const uint32_t channels = Channels != 0 ? Channels : read.channels;
  const uint8_t* const data = read.data;
  const size_t blockAlign = read.blockAlign;
  const uint64_t numerator = read.numerator;
  const uint64_t denominator = read.denominator;
  const uint32_t end = read.end;
  uint32_t cursor = cursorRef;
  uint64_t phase = phaseRef;
  const auto decode = [&](uint32_t frame) {
    if constexpr (Kind != SampleKind::None) {
      const uint8_t* at = data + cursor * blockAlign;
      float* to = out + static_cast<size_t>(frame) * channels;
      for (uint32_t channel = 0; channel < channels; ++channel) to[channel] = ReadSample<Kind>(at + channel * bytes);
    }
  };
  const auto finish = [&](Stretch stretch) {
    cursorRef = cursor;
    phaseRef = phase;
    return stretch;
  };
  if (numerator == denominator) {
    // One source frame per output frame, the fraction never changing: a straight conversion of
    // the frames that follow each other in the buffer.
    const uint32_t left = end - cursor;
    const uint32_t count = std::min(frames, left);
    if constexpr (Kind != SampleKind::None) {
      const uint8_t* at = data + cursor * blockAlign;
      const size_t samples = static_cast<size_t>(count) * channels;
      for (size_t i = 0; i < samples; ++i) out[i] = ReadSample<Kind>(at + i * bytes);
    }
    if (count == left) {
      cursor += count - 1;
      return finish(Stretch{count, 1, true});
    }
    cursor += count;
    return finish(Stretch{count, 0, false});
  }
  uint32_t frame = 0;
  if (numerator < denominator) {
    // A step below one frame moves the cursor by one frame at most, so the steps that cannot
    // reach the region's end need no test for it.
    const uint32_t safe = std::min(frames, end - cursor - 1);
    for (; frame < safe; ++frame) {
      decode(frame);
      phase += numerator;
      const bool carry = phase >= denominator;
      phase -= carry ? denominator : 0;
      cursor += carry ? 1 : 0;
    }
  }
  for (; frame < frames; ++frame) {
    decode(frame);
    phase += numerator;
    // At most one frame passed, as at ratios up to 1 at the device's rate, needs no division.
    uint64_t whole = 0;
    if (phase >= denominator) {
      whole = phase < 2 * denominator ? 1 : phase / denominator;
      phase -= whole * denominator;
    }
    if (cursor + whole >= end) return finish(Stretch{frame + 1, whole, true});
    cursor += static_cast<uint32_t>(whole);
  }
  return finish(Stretch{frames, 0, false});
}

using StretchRenderer = Stretch (*)(const ReadPosition&, uint32_t&, uint64_t&, float*, uint32_t);

template <SampleKind Kind>
StretchRenderer PickChannels(uint32_t channels) {
  if (channels == 2) return &RenderStretch<Kind, 2>;
  if (channels == 1) return &RenderStretch<Kind, 1>;
  return &RenderStretch<Kind, 0>;
}

StretchRenderer PickRenderer(bool heard, bool isFloat, uint32_t bytesPerSample, uint32_t channels) {
  if (!heard) return &RenderStretch<SampleKind::None, 0>;
  if (isFloat) return PickChannels<SampleKind::Float>(channels);
  switch (bytesPerSample) {
    case 1:
      return PickChannels<SampleKind::Unsigned8>(channels);
    case 2:
      return PickChannels<SampleKind::Signed16>(channels);
    case 3:
      return PickChannels<SampleKind::Signed24>(channels);
    default:
      return PickChannels<SampleKind::Signed32>(channels);
  }
}

// Level matrices that map channel to channel, at unity or at a level per channel, are most of
// what voices send through. For them a destination sample takes only the one term that is not
// zero, which is the same sum as the whole row's for every finite sample.
enum class MatrixShape { Identity, Diagonal, Other };

MatrixShape ShapeOf(const std::vector<float>& matrix, uint32_t in, uint32_t out) {
  if (in != out) return MatrixShape::Other;
  bool unity = true;
  for (uint32_t d = 0; d < out; ++d) {
    for (uint32_t s = 0; s < in; ++s) {
      const float level = matrix[static_cast<size_t>(in) * d + s];
      if (s == d) {
        unity = unity && level == 1.0f;
      } else if (level != 0.0f) {
        return MatrixShape::Other;
      }
    }
  }
  return unity ? MatrixShape::Identity : MatrixShape::Diagonal;
}

// target += levels x source, frame by frame, each destination channel's row summed in order;
// target = the sums instead when `Add` is false, for the first send into a voice this pass, whose
// buffer still holds the last pass's samples. The channel counts are constants for the shapes
// that are common, so that the rows unroll.
template <bool Add>
void Put(float& target, float value) {
  if constexpr (Add) {
    target += value;
  } else {
    target = value;
  }
}

template <bool Add, uint32_t In, uint32_t Out>
void SendFrames(const float* source, float* target, const float* levels, uint32_t frames) {
  for (uint32_t frame = 0; frame < frames; ++frame) {
    const float* from = source + static_cast<size_t>(frame) * In;
    float* to = target + static_cast<size_t>(frame) * Out;
    for (uint32_t d = 0; d < Out; ++d) {
      float sum = 0.0f;
      for (uint32_t s = 0; s < In; ++s) sum += levels[In * d + s] * from[s];
      Put<Add>(to[d], sum);
    }
  }
}

template <bool Add>
void SendFramesAny(const float* source, float* target, const float* levels, uint32_t in, uint32_t out,
                   uint32_t frames) {
  for (uint32_t frame = 0; frame < frames; ++frame) {
    const float* from = source + static_cast<size_t>(frame) * in;
    float* to = target + static_cast<size_t>(frame) * out;
    for (uint32_t d = 0; d < out; ++d) {
      const float* row = levels + static_cast<size_t>(in) * d;
      float sum = 0.0f;
      for (uint32_t s = 0; s < in; ++s) sum += row[s] * from[s];
      Put<Add>(to[d], sum);
    }
  }
}

// Channels 0: a count known only at run time.
template <bool Add, uint32_t Channels>
void SendDiagonal(const float* source, float* target, const float* levels, uint32_t channels, uint32_t frames) {
  if constexpr (Channels != 0) {
    float diagonal[Channels];
    for (uint32_t c = 0; c < Channels; ++c) diagonal[c] = levels[Channels * c + c];
    for (uint32_t frame = 0; frame < frames; ++frame) {
      for (uint32_t c = 0; c < Channels; ++c) {
        const size_t at = static_cast<size_t>(frame) * Channels + c;
        Put<Add>(target[at], diagonal[c] * source[at]);
      }
    }
  } else {
    for (uint32_t c = 0; c < channels; ++c) {
      const float level = levels[static_cast<size_t>(channels) * c + c];
      for (uint32_t frame = 0; frame < frames; ++frame) {
        const size_t at = static_cast<size_t>(frame) * channels + c;
        Put<Add>(target[at], level * source[at]);
      }
    }
  }
}

template <bool Add>
void Send(const float* source, float* target, const std::vector<float>& matrix, uint32_t in, uint32_t out,
          uint32_t frames) {
  const float* levels = matrix.data();
  switch (ShapeOf(matrix, in, out)) {
    case MatrixShape::Identity: {
      const size_t samples = static_cast<size_t>(frames) * in;
      for (size_t i = 0; i < samples; ++i) Put<Add>(target[i], source[i]);
      return;
    }
    case MatrixShape::Diagonal:
      if (in == 2) {
        SendDiagonal<Add, 2>(source, target, levels, in, frames);
      } else if (in == 1) {
        SendDiagonal<Add, 1>(source, target, levels, in, frames);
      } else {
        SendDiagonal<Add, 0>(source, target, levels, in, frames);
      }
      return;
    case MatrixShape::Other:
      break;
  }
  if (in == 1 && out == 2) {
    SendFrames<Add, 1, 2>(source, target, levels, frames);
  } else if (in == 2 && out == 1) {
    SendFrames<Add, 2, 1>(source, target, levels, frames);
  } else if (in == 2 && out == 2) {
    SendFrames<Add, 2, 2>(source, target, levels, frames);
  } else {
    SendFramesAny<Add>(source, target, levels, in, out, frames);
  }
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
  // What a submix or the mastering voice hears starts as silence. Its buffer is cleared only if
  // no voice sends to it this pass: the first send writes over the last pass's samples.
  for (Voice* voice : order_) {
    if (voice->kind_ != VoiceKind::Source && !voice->mixSilent_) {
      voice->mixSilent_ = true;
      voice->mixStale_ = true;
    }
  }
  Environment& environment = Environment::Get();
  for (Voice* voice : order_) {
    if (voice->kind_ == VoiceKind::Source) {
      RenderSource(static_cast<SourceVoice*>(voice));
    } else if (voice->mixStale_) {
      // Every voice that sends to this one came before it: nothing did.
      std::fill(voice->mix_.begin(), voice->mix_.end(), 0.0f);
      voice->mixStale_ = false;
    }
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
  const bool wasSilent = voice->mixSilent_;
  // Nothing reads the samples of a voice that sends nowhere through no filter and no effect: its
  // queue moves on and its callbacks come as they would, but nothing is decoded.
  const bool unheard = voice->sends_.empty() && voice->effects_.empty() && (voice->flags_ & kVoiceUseFilter) == 0;
  if (!voice->started_ || voice->count_ == 0 || unheard) ClearMix(voice->mix_, voice->mixSilent_);
  if (!voice->started_ || voice->count_ == 0) return;
  if (!unheard) voice->mixSilent_ = false;
  const uint32_t channels = voice->channels_;
  // The read position moves by ratio x source rate / device rate frames per output frame, in
  // exact fixed point: a ratio (at least 2^-10, 24 significant bits) times 2^34 is a whole
  // number, so the step is a fraction of two integers and no rounding builds up over hours.
  ReadPosition read;
  read.blockAlign = voice->format_.format.blockAlign;
  read.channels = channels;
  read.denominator = static_cast<uint64_t>(mastering_->sampleRate_) << kPhaseBits;
  read.numerator = static_cast<uint64_t>(voice->format_.format.samplesPerSecond) *
                   static_cast<uint64_t>(std::ldexp(static_cast<double>(voice->ratio_), kPhaseBits));
  const StretchRenderer render = PickRenderer(!unheard, voice->isFloat_, voice->bytesPerSample_, channels);
  // Each output frame holds the source frame under the read position; whole frames passed
  // leave the fraction behind for the next frame. The pass goes by stretches inside one
  // buffer's region, and the step that reaches a region's end moves through AdvanceSource.
  uint32_t frame = 0;
  while (frame < quantum_ && voice->count_ != 0) {
    SourceVoice::Queued& queued = voice->Front();
    if (!queued.begun) {
      queued.begun = true;
      Notify(NoticeKind::BufferStart, voice->callback_, voice->serial_, queued.buffer.context);
    }
    read.data = queued.buffer.audioData;
    read.end = queued.loopsLeft != 0 ? queued.loopEnd : queued.playEnd;
    const uint32_t from = queued.cursor;
    float* out = unheard ? nullptr : voice->mix_.data() + static_cast<size_t>(frame) * channels;
    const Stretch stretch = render(read, queued.cursor, voice->phase_, out, quantum_ - frame);
    voice->samplesPlayed_ += queued.cursor - from;
    frame += stretch.frames;
    if (stretch.boundary) AdvanceSource(voice, stretch.boundaryStep);
  }
  // A queue that ran dry leaves the rest of the pass silent.
  if (!unheard && !wasSilent && frame < quantum_) {
    std::fill(voice->mix_.begin() + static_cast<ptrdiff_t>(frame) * channels, voice->mix_.end(), 0.0f);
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
  for (const Voice::Send& send : voice->sends_) {
    Voice* destination = send.destination;
    const float* source = voice->mix_.data();
    float* target = destination->mix_.data();
    if (destination->mixStale_) {
      Send<false>(source, target, send.matrix, voice->channels_, destination->channels_, quantum_);
    } else {
      Send<true>(source, target, send.matrix, voice->channels_, destination->channels_, quantum_);
    }
    destination->mixSilent_ = false;
    destination->mixStale_ = false;
  }
}

}  // namespace plat::xaudio2

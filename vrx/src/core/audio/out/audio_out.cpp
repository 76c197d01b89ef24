/*
 * Converts PCM between a producer's layout and the device's, and gives the base port class its
 * defaults. ConvertPcm takes one frame at a time through ReadPcmFrame into floats, interpolates it
 * when the rates differ, maps between mono and stereo, and stores it with WritePcmFrame. No state
 * survives a call: the caller moves its own pointers on by the consumed and produced byte counts
 * it gets back.
 */
#include "core/audio/out/audio_out.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"

namespace vrx::audio {
namespace {

// An unknown format code counts as one byte, so the size is never zero and ConvertPcm can divide
// by it.
uint32_t PcmSampleBytes(uint32_t format) {
  if (format == kPcmInt16) return 2;
  if (format == kPcmFloat32) return 4;
  return 1;
}

// Formats other than the two leave the frame as it was.
void ReadPcmFrame(const uint8_t* at, uint32_t format, uint32_t channels, float (&frame)[2]) {
  for (uint32_t c = 0; c < channels && c < 2; ++c) {
    if (format == kPcmInt16) {
      int16_t sample = 0;
      std::memcpy(&sample, at + c * 2, sizeof(sample));
      // Maps -32768 to -1.0 and 16384 to 0.5; the largest sample, 32767, ends just below 1.0.
      frame[c] = static_cast<float>(sample) * (1.0f / 32768.0f);
    } else if (format == kPcmFloat32) {
      std::memcpy(&frame[c], at + c * 4, sizeof(float));
    }
  }
}

void WritePcmFrame(uint8_t* at, uint32_t format, uint32_t channels, const float (&frame)[2]) {
  for (uint32_t c = 0; c < channels && c < 2; ++c) {
    const float value = std::clamp(frame[c], -1.0f, 1.0f);
    if (format == kPcmInt16) {
      // Full scale is not symmetric: 1.0 scales to 32768, which 16 bits cannot hold, and is cut to
      // 32767, while -1.0 gives exactly -32768.
      const int32_t scaled = std::clamp(static_cast<int32_t>(value * 32768.0f), -32768, 32767);
      const int16_t sample = static_cast<int16_t>(scaled);
      std::memcpy(at + c * 2, &sample, sizeof(sample));
    } else if (format == kPcmFloat32) {
      std::memcpy(at + c * 4, &value, sizeof(float));
    }
  }
}

}  // namespace

bool AudioOut::Initialize(uint32_t channels, uint32_t sampleRate, uint32_t frames) {
  deviceChannels = channels;
  deviceSampleRate = sampleRate;
  framesPer10ms = frames;
  return true;
}

bool AudioOut::OpenPlatformPort() {
  VRX_LOG(2, "このプラットフォームではオーディオポートに対応していません。");
  return false;
}

void AudioOut::ConvertPcm(PcmConversion& c) {
  if (c.source == nullptr || c.destination == nullptr || c.sourceSize == 0 || c.destinationSize == 0) return;
  // Comes before the channel check, so equal formats are copied whatever their channel count. The
  // memmove lets the two buffers overlap.
  if (c.sourceFormat == c.destinationFormat && c.sourceChannels == c.destinationChannels &&
      c.sourceRate == c.destinationRate) {
    const uint64_t bytes = std::min(c.sourceSize, c.destinationSize);
    std::memmove(c.destination, c.source, bytes);
    c.sourceConsumed = bytes;
    c.destinationProduced = bytes;
    return;
  }
  // A frame of no channels would never advance.
  if (c.sourceChannels > 2 || c.destinationChannels > 2 || c.sourceChannels == 0 || c.destinationChannels == 0) return;

  const uint32_t sourceSample = PcmSampleBytes(c.sourceFormat);
  const uint32_t destinationSample = PcmSampleBytes(c.destinationFormat);
  const uint64_t sourceFrame = static_cast<uint64_t>(sourceSample) * c.sourceChannels;
  const uint64_t destinationFrame = static_cast<uint64_t>(destinationSample) * c.destinationChannels;
  const uint64_t sourceEnd = c.sourceSize / sourceSample * sourceSample;
  const uint64_t destinationEnd = c.destinationSize / destinationSample * destinationSample;
  const bool sameRate = c.sourceRate == c.destinationRate;
  // Source frames per output frame: 24000 to 48000 gives 0.5, 48000 to 24000 gives 2.0. If one
  // rate is zero the step is 1.0 and frames pass one to one.
  const double step = !sameRate && c.sourceRate != 0 && c.destinationRate != 0
                          ? static_cast<double>(c.sourceRate) / static_cast<double>(c.destinationRate)
                          : 1.0;
  const auto* source = static_cast<const uint8_t*>(c.source);
  auto* destination = static_cast<uint8_t*>(c.destination);
  double position = 0.0;
  float current[2] = {}, next[2] = {};
  uint64_t read = 0, written = 0;
  while (written + destinationFrame <= destinationEnd && read + sourceFrame <= sourceEnd) {
    if (sameRate) {
      ReadPcmFrame(source + read, c.sourceFormat, c.sourceChannels, current);
      read += sourceFrame;
      position += step;
    } else {
      ReadPcmFrame(source + read, c.sourceFormat, c.sourceChannels, current);
      if (read + 2 * sourceFrame <= sourceEnd) {
        ReadPcmFrame(source + read + sourceFrame, c.sourceFormat, c.sourceChannels, next);
      } else {
        next[0] = current[0];
        next[1] = current[1];
      }
      // With a step of 0.5 the fraction runs 0, 0.5, 0: the first frame, the midpoint to the
      // second, then the second itself, because read moves on only when position passes a whole
      // number.
      const float fraction = static_cast<float>(position - std::floor(position));
      for (uint32_t k = 0; k < c.sourceChannels; ++k) current[k] += (next[k] - current[k]) * fraction;
      const double previous = position;
      position += step;
      const double advance = std::floor(position) - std::floor(previous);
      // A step above 1 can jump past the data, so read is held at its end and the consumed count
      // never exceeds the size given.
      if (advance >= 1.0) read = std::min(read + static_cast<uint64_t>(advance) * sourceFrame, sourceEnd);
    }
    // Follows the interpolation, which works on the source's channels. Stereo to mono is the
    // average: 0.5 and 0.1 give 0.3.
    if (c.sourceChannels == 1 && c.destinationChannels == 2) {
      current[1] = current[0];
    } else if (c.sourceChannels == 2 && c.destinationChannels == 1) {
      current[0] = (current[0] + current[1]) * 0.5f;
    }
    WritePcmFrame(destination + written, c.destinationFormat, c.destinationChannels, current);
    written += destinationFrame;
  }
  c.sourceConsumed = read;
  c.destinationProduced = written;
}

}  // namespace vrx::audio

// The RIFF wave parsers: a walk over the chunks of a "RIFF"/"WAVE" file that takes the first
// "fmt ", "fact", "smpl" and "data" chunk, for plain wave data (PCM, float, extensible) and for
// ATRAC9 data in the same container.
#pragma once

#include <cstdint>

#include "core/audio/data/audio_data_parser.h"

namespace vrx::audio {

// The wave format block as stored at the start of a "fmt " chunk.
struct RiffWaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t sampleRate;
  uint32_t averageBytesPerSecond;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
};
static_assert(sizeof(RiffWaveFormat) == 16);

struct RiffChunkHeader {
  uint32_t id;
  uint32_t size;
};

inline constexpr uint64_t kNoChunk = 0xFFFFFFFFFFFFFFFFull;

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint16_t kWaveFormatFloat = 3;
inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// A chunk id as it is stored: four characters, the first in the lowest byte.
constexpr uint32_t RiffId(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

class AudioDataParserRiff : public AudioDataParser {
 public:
  // Succeeds when the RIFF header, "fmt " and "data" were found and the data lies inside the
  // stream.
  bool Parse() override;

  uint16_t GetFormatTag() const override { return format_.formatTag; }
  uint32_t GetSampleRate() const override { return format_.sampleRate; }
  uint16_t GetChannels() const override { return format_.channels; }
  uint16_t GetBitsPerSample() const override { return format_.bitsPerSample; }
  uint32_t GetBitRate() const override { return format_.averageBytesPerSecond * 8u; }
  uint16_t GetBlockAlign() const override { return format_.blockAlign; }
  uint64_t GetSeekTableOffset() const override { return 0; }
  uint64_t GetSeekTableEnd() const override { return 0; }
  uint64_t GetSeekTableSize() const override { return 0; }
  uint64_t GetDataOffset() const override { return dataOffset_; }
  uint64_t GetDataEnd() const override { return dataOffset_ + dataSize_; }
  uint64_t GetDataSize() const override { return dataSize_; }
  uint32_t GetLoopStart() const override { return loopStart_; }
  uint32_t GetLoopEnd() const override { return loopEnd_; }
  uint32_t GetLoopCount() const override { return loopCount_; }

  virtual const RiffWaveFormat& GetWaveFormat() const { return format_; }
  // Finds the "RIFF" chunk and checks for "WAVE"; the walk goes on inside the chunk.
  virtual bool CheckRiffHeader();
  virtual bool ReadFmtChunk(const RiffChunkHeader& header);
  virtual bool ReadFactChunk(const RiffChunkHeader& header) = 0;
  virtual bool ReadSmplChunk(const RiffChunkHeader& header);
  virtual bool ReadDataChunk(const RiffChunkHeader& header);
  // Reads chunk headers from the current position, skipping those of other ids (id 0 takes any),
  // and returns the end of the one found with its header, or kNoChunk (and a zero header) at the
  // end of the stream, after a short read, or at a chunk that would end past the stream (the
  // "RIFF" chunk itself excepted: it is entered, never skipped).
  virtual uint64_t FindChunk(uint32_t id, RiffChunkHeader* out);
  virtual const uint8_t* GetFormatExtension() const = 0;

 protected:
  // The kind's own sample count, when it has one; otherwise Parse takes it from the data size.
  virtual bool KindSampleCount(uint32_t* out) const = 0;
  // The stored part of the format block (min(size, 16) bytes) and the channel warning.
  bool ReadCommonFmt(const RiffChunkHeader& header);
  virtual void ResetRiff();

  RiffWaveFormat format_ = {};
  uint32_t sampleCount_ = 0;
  uint32_t loopStart_ = 0;
  uint32_t loopEnd_ = 0;
  uint32_t loopCount_ = 0;
  uint64_t dataOffset_ = 0;
  uint64_t dataSize_ = 0;
  bool foundRiff_ = false;
  bool foundFmt_ = false;
  bool foundFact_ = false;
  bool foundSmpl_ = false;
  bool foundData_ = false;
};

// The extension of a WAVE_FORMAT_EXTENSIBLE format.
struct WaveFormatExtension {
  uint16_t cbSize;
  uint16_t validBitsPerSample;
  uint32_t channelMask;
  uint8_t subFormat[16];
};
static_assert(sizeof(WaveFormatExtension) == 24);

class AudioDataParserWave : public AudioDataParserRiff {
 public:
  void GetFormat(AudioFormatInfo* out) const override;
  uint16_t GetSamplesPerBlock() const override { return 1; }
  uint32_t GetSampleCount() const override { return sampleCount_; }
  uint32_t GetPlayEndSample() const override { return sampleCount_; }

  bool ReadFmtChunk(const RiffChunkHeader& header) override;
  bool ReadFactChunk(const RiffChunkHeader& header) override;
  const uint8_t* GetFormatExtension() const override { return reinterpret_cast<const uint8_t*>(&extension_); }
  // PCM, IEEE float and extensible (whose sub-format is not looked at).
  virtual bool IsSupportedFormatTag(uint16_t tag) const;

 protected:
  // The "fact" count.
  bool KindSampleCount(uint32_t* out) const override {
    *out = sampleCount_;
    return foundFact_;
  }
  void ResetRiff() override;

  WaveFormatExtension extension_ = {};
};

// The ATRAC9 extension of an extensible "fmt " chunk.
struct Atrac9FormatExtension {
  uint16_t cbSize;
  uint16_t samplesPerBlock;
  uint32_t channelMask;
  uint8_t subFormat[16];
  uint32_t version;
  uint8_t configData[4];
  uint32_t reserved;
};
static_assert(sizeof(Atrac9FormatExtension) == 36);

struct Atrac9FactRecord {
  uint32_t sampleCount;
  uint32_t encoderDelay;
  uint32_t unused;
};

class AudioDataParserAtrac9 : public AudioDataParserRiff {
 public:
  void GetFormat(AudioFormatInfo* out) const override;
  uint16_t GetSamplesPerBlock() const override { return extension_.samplesPerBlock; }
  // From the blocks; the fact record's count when the block align is 0.
  uint32_t GetSampleCount() const override;
  uint32_t GetPlayEndSample() const override;

  bool ReadFmtChunk(const RiffChunkHeader& header) override;
  bool ReadFactChunk(const RiffChunkHeader& header) override;
  const uint8_t* GetFormatExtension() const override { return reinterpret_cast<const uint8_t*>(&extension_); }

  virtual const Atrac9FactRecord& GetFactRecord() const { return fact_; }
  virtual uint32_t GetConfigData(bool bigEndian) const;
  virtual uint32_t GetEncoderDelay() const { return fact_.encoderDelay; }
  virtual bool HasSuperframes() const;
  virtual bool IsVersion2() const { return extension_.version == 2; }
  virtual bool IsBitRateSupported() const;

 protected:
  bool KindSampleCount(uint32_t* out) const override {
    *out = GetSampleCount();
    return true;
  }
  void ResetRiff() override;

 private:
  // Samples the stored blocks hold, saturated to 32 bits.
  uint32_t BlockSamples() const;

  Atrac9FormatExtension extension_ = {};
  Atrac9FactRecord fact_ = {};
};

}  // namespace vrx::audio

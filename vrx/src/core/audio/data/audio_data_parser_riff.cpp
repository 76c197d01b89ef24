/*
 * Walks the chunks of a RIFF/WAVE stream and keeps the format, loop, sample count and data range
 * for the getters. Parse drives the walk: it resets the state, enters the RIFF chunk, then hands
 * each known chunk to a virtual reader that the wave and ATRAC9 classes override. A reader starts
 * at the chunk's first payload byte and may stop anywhere, as Parse seeks to the chunk's end
 * itself. A reader that returns false ends the walk. Sample data is only located here, not read.
 */
#include "core/audio/data/audio_data_parser_riff.h"

#include <algorithm>
#include <cstring>

#include "core/debug/debug_print.h"

namespace vrx::audio {

namespace {

constexpr uint32_t kRiffChunkRiff = RiffId("RIFF");
constexpr uint32_t kRiffChunkWave = RiffId("WAVE");
constexpr uint32_t kRiffChunkFmt = RiffId("fmt ");
constexpr uint32_t kRiffChunkFact = RiffId("fact");
constexpr uint32_t kRiffChunkSmpl = RiffId("smpl");
constexpr uint32_t kRiffChunkData = RiffId("data");

constexpr uint32_t kRiffMaxChannels = 2;
constexpr uint32_t kRiffSamplerHeaderSize = 36;
constexpr uint32_t kRiffSamplerLoopCountOffset = 28;
constexpr uint32_t kRiffSampleLoopSize = 24;

}  // namespace

// The RIFF walk -------------------------------------------------------------------------------------

void AudioDataParserRiff::ResetRiff() {
  format_ = {};
  sampleCount_ = 0;
  loopStart_ = 0;
  loopEnd_ = 0;
  loopCount_ = 0;
  dataOffset_ = 0;
  dataSize_ = 0;
  foundRiff_ = false;
  foundFmt_ = false;
  foundFact_ = false;
  foundSmpl_ = false;
  foundData_ = false;
}

// On success the stream stands at the payload, just behind the 8 header bytes, and the return
// value is where the payload ends. A header at 12 with size 16 leaves the position at 20 and
// returns 36.
uint64_t AudioDataParserRiff::FindChunk(uint32_t id, RiffChunkHeader* out) {
  *out = {};
  if (IsEnd()) return kNoChunk;
  const uint64_t streamSize = StreamSize();
  for (;;) {
    uint8_t bytes[8];
    if (Read(bytes, sizeof bytes) != sizeof bytes) {
      *out = {};
      return kNoChunk;
    }
    const RiffChunkHeader header{LoadLittle32(bytes), LoadLittle32(bytes + 4)};
    // 64-bit positions: a stored size cannot wrap the end around to an earlier position, and a
    // chunk that claims more than the stream holds ends the walk.
    const uint64_t end = Tell() + header.size;
    // Only a search for "RIFF" may accept a size larger than the stream; Parse's walk with id 0
    // gets no such exception.
    const bool entered = header.id == kRiffChunkRiff && id == kRiffChunkRiff;
    if (end > streamSize && !entered) {
      *out = {};
      return kNoChunk;
    }
    if (id == 0 || header.id == id) {
      *out = header;
      return end;
    }
    Seek(end);
  }
}

bool AudioDataParserRiff::CheckRiffHeader() {
  RiffChunkHeader header;
  // The returned end is dropped, so the RIFF size does not bound the later walk; the stream's end
  // does. After the form id is read, the stream stands at the first inner chunk.
  if (FindChunk(kRiffChunkRiff, &header) == kNoChunk) return false;
  uint8_t form[4];
  const uint64_t read = Read(form, sizeof form);
  return read != 0 && read == sizeof form && LoadLittle32(form) == kRiffChunkWave;
}

bool AudioDataParserRiff::ReadCommonFmt(const RiffChunkHeader& header) {
  format_ = {};
  // A chunk shorter than 16 bytes fills only the leading fields; the rest stay 0 from the reset
  // above.
  const uint64_t wanted = std::min<uint64_t>(header.size, sizeof format_);
  if (Read(&format_, wanted) != wanted) return false;
  // This only logs; the chunk is still accepted.
  if (format_.channels > kRiffMaxChannels) {
    VRX_LOG(2, "%dチャンネルを超えるデータは未サポートです (%s: %d Channels)", static_cast<int>(kRiffMaxChannels),
            StreamNameText(), static_cast<int>(format_.channels));
  }
  return true;
}

bool AudioDataParserRiff::ReadFmtChunk(const RiffChunkHeader& header) { return ReadCommonFmt(header); }

// Accepts exactly one loop. Returning false also stops Parse from looking at later chunks, though
// Parse can still succeed if "fmt " and "data" came earlier.
bool AudioDataParserRiff::ReadSmplChunk(const RiffChunkHeader& header) {
  if (header.size < kRiffSamplerHeaderSize) return false;
  uint8_t sampler[kRiffSamplerHeaderSize];
  if (Read(sampler, sizeof sampler) != sizeof sampler) return false;
  const uint32_t loops = LoadLittle32(sampler + kRiffSamplerLoopCountOffset);
  if (loops == 0) return false;
  if (loops > 1) {
    VRX_LOG(2, "複数のループ情報を持つオーディオデータは未サポートです。(%s: %d loop datas)", StreamNameText(),
            static_cast<int>(loops));
    return false;
  }
  // One loop needs 36 + 24 = 60 bytes in total.
  if (header.size < kRiffSamplerHeaderSize + kRiffSampleLoopSize) return false;
  uint8_t loop[kRiffSampleLoopSize];
  if (Read(loop, sizeof loop) != sizeof loop) return false;
  const uint32_t start = LoadLittle32(loop + 8);
  const uint32_t end = LoadLittle32(loop + 12);
  const uint32_t playCount = LoadLittle32(loop + 20);
  // A reversed or empty range is logged but does not end the walk: true is returned with the loop
  // fields still 0 from ResetRiff. A start of 0 is let through, since 0 to 0 stands for no loop
  // below.
  if (start != 0 && start >= end) {
    VRX_LOG(2, "オーディオデータのループ情報が変です。(%s, Start:%d, End:%d, Count:%d)", StreamNameText(),
            static_cast<int>(start), static_cast<int>(end), static_cast<int>(playCount));
    return true;
  }
  loopStart_ = start;
  loopEnd_ = end;
  if (start == 0 && end == 0) {
    loopCount_ = 0;
  } else {
    // A stored play count of 0 means endless: start 0, end 48000, count 0 gives kEndlessLoop.
    loopCount_ = playCount != 0 ? playCount : kEndlessLoop;
  }
  return true;
}

bool AudioDataParserRiff::ReadDataChunk(const RiffChunkHeader& header) {
  dataOffset_ = Tell();
  dataSize_ = header.size;
  return true;
}

bool AudioDataParserRiff::Parse() {
  // A virtual call, so the derived class clears its extension and fact data too.
  ResetRiff();
  if (stream_ == nullptr) return false;
  foundRiff_ = CheckRiffHeader();
  while (foundRiff_ && !IsEnd()) {
    RiffChunkHeader header;
    const uint64_t end = FindChunk(0, &header);
    if (end == kNoChunk) break;
    bool handled = true;
    // The flag is set from the reader's result, so only the first chunk of each id is read.
    // Repeats and unknown ids leave `handled` true and are skipped.
    if (header.id == kRiffChunkFmt && !foundFmt_) {
      handled = foundFmt_ = ReadFmtChunk(header);
    } else if (header.id == kRiffChunkData && !foundData_) {
      handled = foundData_ = ReadDataChunk(header);
    } else if (header.id == kRiffChunkSmpl && !foundSmpl_) {
      handled = foundSmpl_ = ReadSmplChunk(header);
    } else if (header.id == kRiffChunkFact && !foundFact_) {
      handled = foundFact_ = ReadFactChunk(header);
    }
    if (!handled) break;
    // The next chunk follows at the stored size; a pad byte after an odd size is not skipped,
    // as the files are made that way.
    Seek(end);
  }
  // "fact" and "smpl" are optional.
  if (!foundRiff_ || !foundFmt_ || !foundData_) return false;
  // The cache copies the data range out of the file's bytes: it must lie within them.
  const uint64_t streamSize = StreamSize();
  if (dataOffset_ > streamSize || dataSize_ > streamSize - dataOffset_) return false;
  uint32_t kindCount = 0;
  // Must follow the walk, because the ATRAC9 count is worked out from the data size, block align
  // and extension. Wave data has a count of its own only if "fact" was read.
  if (KindSampleCount(&kindCount)) {
    sampleCount_ = kindCount;
  } else if (format_.channels != 0 && format_.bitsPerSample != 0) {
    // 176400 bytes of 16-bit stereo give 176400 / 2 * 8 / 16 = 44100 samples per channel.
    sampleCount_ = static_cast<uint32_t>(dataSize_ / format_.channels * 8 / format_.bitsPerSample);
  }
  return true;
}

// Wave ------------------------------------------------------------------------------------------

void AudioDataParserWave::ResetRiff() {
  AudioDataParserRiff::ResetRiff();
  extension_ = {};
}

bool AudioDataParserWave::IsSupportedFormatTag(uint16_t tag) const {
  return tag == kWaveFormatPcm || tag == kWaveFormatFloat || tag == kWaveFormatExtensible;
}

bool AudioDataParserWave::ReadFmtChunk(const RiffChunkHeader& header) {
  if (!ReadCommonFmt(header)) return false;
  // ReadCommonFmt has consumed exactly 16 bytes here, so the extension follows directly; both need
  // 40 bytes. For other tags the extension stays zero, and GetFormat reports it that way.
  if (format_.formatTag == kWaveFormatExtensible) {
    if (header.size < sizeof format_ + sizeof extension_) return false;
    if (Read(&extension_, sizeof extension_) != sizeof extension_) return false;
  }
  return IsSupportedFormatTag(format_.formatTag);
}

bool AudioDataParserWave::ReadFactChunk(const RiffChunkHeader& header) {
  if (header.size < 4) return false;
  uint8_t count[4];
  if (Read(count, sizeof count) != sizeof count) return false;
  // Kept in the shared field; KindSampleCount trusts it only once Parse has set foundFact_.
  sampleCount_ = LoadLittle32(count);
  return true;
}

void AudioDataParserWave::GetFormat(AudioFormatInfo* out) const {
  if (out == nullptr) return;
  AudioDataParser::GetFormat(out);
  out->kind = kAudioFileWave;
  out->wave.validBitsPerSample = extension_.validBitsPerSample;
  out->wave.channelMask = extension_.channelMask;
  std::memcpy(out->wave.subFormat, extension_.subFormat, sizeof out->wave.subFormat);
}

// ATRAC9 ----------------------------------------------------------------------------------------

void AudioDataParserAtrac9::ResetRiff() {
  AudioDataParserRiff::ResetRiff();
  extension_ = {};
  fact_ = {};
}

// Takes only the extensible tag, with at least 16 + 36 = 52 bytes; a refusal here makes Parse
// fail.
bool AudioDataParserAtrac9::ReadFmtChunk(const RiffChunkHeader& header) {
  if (!ReadCommonFmt(header)) return false;
  if (format_.formatTag != kWaveFormatExtensible) return false;
  if (header.size < sizeof format_ + sizeof extension_) return false;
  return Read(&extension_, sizeof extension_) == sizeof extension_;
}

bool AudioDataParserAtrac9::ReadFactChunk(const RiffChunkHeader& header) {
  fact_ = {};
  // A shorter record is accepted and its missing fields stay 0, so a 4-byte chunk gives a count
  // with no encoder delay.
  const uint64_t wanted = std::min<uint64_t>(header.size, sizeof fact_);
  return Read(&fact_, wanted) == wanted;
}

// Callers must rule out a block align of 0 first. A trailing partial block is dropped: 100000
// bytes in blocks of 192 make 520 blocks, at 256 samples each 133120.
uint32_t AudioDataParserAtrac9::BlockSamples() const {
  const uint64_t samples = dataSize_ / format_.blockAlign * extension_.samplesPerBlock;
  return samples > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(samples);
}

uint32_t AudioDataParserAtrac9::GetSampleCount() const {
  return format_.blockAlign != 0 ? BlockSamples() : fact_.sampleCount;
}

uint32_t AudioDataParserAtrac9::GetPlayEndSample() const {
  if (format_.blockAlign == 0) return fact_.sampleCount;
  // The delay is added only if the blocks hold that many samples. With 133120 held and a count of
  // 130000, a delay of 256 gives 130256, while 4000 would overshoot and leaves 130000. The 64-bit
  // sum cannot wrap.
  const uint64_t delayed = static_cast<uint64_t>(fact_.encoderDelay) + fact_.sampleCount;
  return BlockSamples() >= delayed ? static_cast<uint32_t>(delayed) : fact_.sampleCount;
}

uint32_t AudioDataParserAtrac9::GetConfigData(bool bigEndian) const {
  const uint8_t* b = extension_.configData;
  // Bytes 01 02 03 04 give 0x01020304 here and 0x04030201 below.
  if (bigEndian) {
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 |
           static_cast<uint32_t>(b[3]);
  }
  return LoadLittle32(b);
}

// Tests bits 3 and 4 of the last config byte, which is the lowest in big-endian order: 0x08 gives
// true, 0x07 false.
bool AudioDataParserAtrac9::HasSuperframes() const { return ((GetConfigData(true) >> 3) & 3u) != 0; }

// The limits are exclusive: stereo at 30000 bytes per second is 240000 bit/s and fails. Channel
// counts not listed have no limit, but version 2 is refused whatever its rate.
bool AudioDataParserAtrac9::IsBitRateSupported() const {
  if (IsVersion2()) return false;
  const uint32_t bitRate = GetBitRate();
  switch (format_.channels) {
    case 1: return bitRate < 120000;
    case 2: return bitRate < 240000;
    case 4: return bitRate < 384000;
    case 6: return bitRate < 480000;
    case 8: return bitRate < 672000;
    default: return true;
  }
}

void AudioDataParserAtrac9::GetFormat(AudioFormatInfo* out) const {
  if (out == nullptr) return;
  AudioDataParser::GetFormat(out);
  out->kind = kAudioFileAtrac9;
  out->atrac9.configData = GetConfigData(true);
  out->atrac9.encoderDelay = GetEncoderDelay();
  out->atrac9.superframes = HasSuperframes() ? 1 : 0;
  out->atrac9.version2 = IsVersion2() ? 1 : 0;
}

}  // namespace vrx::audio

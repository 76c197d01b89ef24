/*
 * Reads a 64-byte header and an optional seek table from a stream, then turns frame numbers into
 * byte offsets and byte budgets into sample counts. Parse must succeed first: the getters decode
 * fields straight from the kept header bytes, and GetFormat copies them into an AudioFormatInfo.
 * The two free functions work only from that info and a table passed in, not from the parser. With
 * a fixed frame size they multiply; otherwise they look frames up in the table.
 */
#include "core/audio/data/audio_data_parser_nxopus.h"

#include <algorithm>
#include <cstring>

namespace vrx::audio {

namespace {

constexpr uint8_t kNXOpusMagic[4] = {0x66, 0x6F, 0x78, 0x6E};  // "foxn"
constexpr uint8_t kNXOpusVersion = 1;
constexpr uint32_t kNXOpusDecodeUnitSamples = 3840;
// Scales a byte count by bit rate and frame duration into a frame estimate; it only picks where
// the search for the last frame that fits starts.
constexpr uint64_t kNXOpusEstimateFactor = 6400;

}  // namespace

uint16_t AudioDataParserNXOpus::U16(uint32_t offset) const { return LoadLittle16(header_ + offset); }

uint32_t AudioDataParserNXOpus::U32(uint32_t offset) const { return LoadLittle32(header_ + offset); }

// 20 ms at 48000 Hz gives 20 * 48000 / 1000 = 960. The product is formed in 64 bits, so only the
// final cast can drop bits.
uint16_t AudioDataParserNXOpus::GetSamplesPerBlock() const {
  return static_cast<uint16_t>(static_cast<uint64_t>(U16(0x2C)) * GetSampleRate() / 1000);
}

// Clears the old table and header first, so a reused parser keeps nothing from an earlier stream.
bool AudioDataParserNXOpus::Parse() {
  seekTable_.Resize(0);
  std::memset(header_, 0, sizeof header_);
  if (stream_ == nullptr) return false;
  if (Read(header_, sizeof header_) != sizeof header_) return false;
  if (std::memcmp(header_, kNXOpusMagic, sizeof kNXOpusMagic) != 0 || header_[0x04] != kNXOpusVersion) return false;
  // The cache copies the data range out of the file's bytes: it must lie within them.
  const uint64_t streamSize = StreamSize();
  // Comparing the offset first keeps the subtraction from going below zero.
  if (GetDataOffset() > streamSize || GetDataSize() > streamSize - GetDataOffset()) return false;
  // A file without a table is still valid; its frames can be found only if the header gives a
  // fixed frame size.
  if (GetSeekTableOffset() == 0 || U32(0x14) == 0) return true;
  const uint64_t tableSize = GetSeekTableSize();
  // Checked before Resize, so a huge stored entry count is refused before it can ask for memory.
  if (GetSeekTableOffset() > streamSize || tableSize > streamSize - GetSeekTableOffset()) return false;
  seekTable_.Resize(tableSize);
  if (seekTable_.size != tableSize) return false;
  Seek(GetSeekTableOffset());
  // A failed seek or short read empties the table again, so lookups never see a half-filled one.
  if (Tell() != GetSeekTableOffset() || Read(seekTable_.data, tableSize) != tableSize) {
    seekTable_.Resize(0);
    return false;
  }
  return true;
}

void AudioDataParserNXOpus::GetFormat(AudioFormatInfo* out) const {
  if (out == nullptr) return;
  AudioDataParser::GetFormat(out);
  out->kind = kAudioFileNXOpus;
  const uint16_t frameSamples = GetSamplesPerBlock();
  out->nxopus.frameBytes = U16(0x06);
  out->nxopus.frameSamples = frameSamples;
  out->nxopus.frameDurationMs = U16(0x2C);
  out->nxopus.preSkip = U16(0x28);
  // Frames of 960 samples give 3840 / 960 = 4 per unit; max() guards against dividing by a frame
  // length of 0.
  out->nxopus.framesPerDecodeUnit =
      header_[0x2E] != 0 ? static_cast<uint16_t>(kNXOpusDecodeUnitSamples / std::max<uint32_t>(frameSamples, 1)) : 1;
  out->nxopus.header2A = header_[0x2A];
  out->nxopus.header2B = header_[0x2B];
}

uint32_t NXOpusFrameOffset(const AudioByteBuffer* table, const AudioFormatInfo& info, uint32_t frame) {
  const uint32_t frameSamples = info.nxopus.frameSamples;
  // With 9600 samples in frames of 960, frames 0 to 10 pass and 11 does not; 10 marks the end of
  // the last frame. The sum is 64-bit so that the + 1 cannot wrap.
  if (frameSamples == 0 || frame >= uint64_t{info.sampleCount / frameSamples} + 1) return kNoFrameOffset;
  const uint32_t frameBytes = info.nxopus.frameBytes;
  const bool hasTable = table != nullptr && table->data != nullptr && table->size != 0;
  if (!hasTable || frameBytes != 0) {
    // Frames of varying size without a table cannot be found.
    if (frameBytes == 0) return kNoFrameOffset;
    const uint64_t offset = static_cast<uint64_t>(frame) * frameBytes;
    return offset < kNoFrameOffset ? static_cast<uint32_t>(offset) : kNoFrameOffset;
  }
  // Frame 35 lies in entry 35 / 16 = 2, at byte 72, slot 35 % 16 = 3. Its offset is the base at 72
  // plus the u16 at 72 + 4 + 6 = 82. The whole entry must be present, here 108 bytes of table.
  const uint64_t entry = static_cast<uint64_t>(frame / kNXOpusFramesPerEntry) * kNXOpusSeekEntrySize;
  if (entry + kNXOpusSeekEntrySize > table->size) return kNoFrameOffset;
  const uint8_t* record = table->data + entry;
  return LoadLittle32(record) + LoadLittle16(record + 4 + 2 * (frame % kNXOpusFramesPerEntry));
}

int32_t NXOpusSamplesInBytes(const AudioByteBuffer* table, const AudioFormatInfo& info, uint32_t startSample,
                             uint32_t bytes) {
  const uint32_t frameSamples = info.nxopus.frameSamples;
  if (frameSamples == 0) return -1;
  const uint32_t frameBytes = info.nxopus.frameBytes;
  const bool hasTable = table != nullptr && table->data != nullptr && table->size != 0;
  if (!hasTable || frameBytes != 0) {
    if (frameBytes == 0) return -1;
    if (startSample >= info.sampleCount) return 0;
    // Only whole frames count: 10000 bytes at 240 per frame reach 41 frames, or 39360 samples, cut
    // off at the sample count.
    const uint64_t reach = startSample + static_cast<uint64_t>(frameSamples) * (bytes / frameBytes);
    const uint64_t end = std::min<uint64_t>(info.sampleCount, reach);
    return static_cast<int32_t>(std::min<uint64_t>(end - startSample, 0x7FFFFFFF));
  }
  if (info.bitRate == 0 || info.nxopus.frameDurationMs == 0) return -1;
  const uint32_t first = startSample / frameSamples;
  const uint32_t total = info.sampleCount / frameSamples;
  if (first > total) return 0;
  const uint32_t firstOffset = NXOpusFrameOffset(table, info, first);
  // Past this point the table holds at least one full entry, so tableFrames - 1 below cannot wrap.
  if (firstOffset == kNoFrameOffset) return -1;
  // For 12000 bytes at 96000 bit/s and 20 ms frames the guess is first + 40.
  const uint64_t estimate = first + bytes * kNXOpusEstimateFactor / info.bitRate / info.nxopus.frameDurationMs;
  // Frames past the table have no offset: the search starts no further than its last frame, so
  // that a stored sample count far beyond the table cannot make it step back for ever.
  const uint64_t tableFrames = table->size / kNXOpusSeekEntrySize * kNXOpusFramesPerEntry;
  uint32_t frame = static_cast<uint32_t>(std::min<uint64_t>({total, estimate, tableFrames - 1}));
  const uint64_t target = static_cast<uint64_t>(bytes) + firstOffset;
  // A frame without an offset counts as lying past the target.
  auto within = [&](uint32_t k) {
    const uint32_t offset = NXOpusFrameOffset(table, info, k);
    return offset != kNoFrameOffset && offset <= target;
  };
  const uint32_t offset = NXOpusFrameOffset(table, info, frame);
  // `frame` is the end of the run: if its offset is within the target, all frames before it fit.
  // It never drops below `first`, whose own offset is always within, so the subtraction below
  // cannot wrap and the worst result is 0.
  if (offset != kNoFrameOffset && offset < target) {
    while (frame < total && within(frame + 1)) ++frame;
  } else if (!within(frame)) {
    while (frame > first && !within(frame)) --frame;
  }
  const uint64_t samples = static_cast<uint64_t>(frame - first) * frameSamples;
  return static_cast<int32_t>(std::min<uint64_t>(samples, 0x7FFFFFFF));
}

}  // namespace vrx::audio

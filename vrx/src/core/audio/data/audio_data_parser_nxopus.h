// The parser of the engine's own Opus container (".nxopus"): a 64-byte "foxn" header, version 1,
// and an optional seek table of 36-byte entries, with the queries the music streaming asks of
// that table to find the bytes of a run of samples.
#pragma once

#include <cstdint>

#include "core/audio/data/audio_data_parser.h"

namespace vrx::audio {

inline constexpr uint32_t kNXOpusHeaderSize = 64;
inline constexpr uint32_t kNXOpusSeekEntrySize = 36;  // base offset u32, 16 relative offsets u16
inline constexpr uint32_t kNXOpusFramesPerEntry = 16;

class AudioDataParserNXOpus : public AudioDataParser {
 public:
  // Reads the header and the table it names; both must lie inside the stream, as must the data.
  bool Parse() override;
  void GetFormat(AudioFormatInfo* out) const override;

  uint16_t GetFormatTag() const override { return 0; }
  uint32_t GetSampleRate() const override { return U32(0x08); }
  uint16_t GetChannels() const override { return header_[0x05]; }
  uint16_t GetBitsPerSample() const override { return 0; }
  uint32_t GetBitRate() const override { return U32(0x0C); }
  uint16_t GetBlockAlign() const override { return U16(0x06); }
  // Samples per frame: frame duration x sample rate / 1000, kept to 16 bits.
  uint16_t GetSamplesPerBlock() const override;
  uint32_t GetSampleCount() const override { return U32(0x20); }
  uint32_t GetPlayEndSample() const override { return U32(0x24); }
  uint64_t GetSeekTableOffset() const override { return U32(0x10); }
  uint64_t GetSeekTableEnd() const override { return GetSeekTableOffset() + GetSeekTableSize(); }
  uint64_t GetSeekTableSize() const override { return static_cast<uint64_t>(U32(0x14)) * kNXOpusSeekEntrySize; }
  uint64_t GetDataOffset() const override { return U32(0x18); }
  uint64_t GetDataEnd() const override { return GetDataOffset() + GetDataSize(); }
  uint64_t GetDataSize() const override { return U32(0x1C); }
  uint32_t GetLoopStart() const override { return U32(0x30); }
  uint32_t GetLoopEnd() const override { return U32(0x34); }
  uint32_t GetLoopCount() const override { return header_[0x38] == 255 ? kEndlessLoop : header_[0x38]; }

  const uint8_t* GetHeader() const { return header_; }

 private:
  uint16_t U16(uint32_t offset) const;
  uint32_t U32(uint32_t offset) const;

  uint8_t header_[kNXOpusHeaderSize] = {};
};

// The byte offset of frame `frame` from the data start, or kNoFrameOffset: past the last frame
// (the end of the last frame, sample count / frame samples, is still answered), for frames of
// varying size without a table entry for the frame, or without a frame size at all.
uint32_t NXOpusFrameOffset(const AudioByteBuffer* table, const AudioFormatInfo& info, uint32_t frame);
// The samples, in whole frames from the frame holding `startSample`, whose data fits in `bytes`;
// -1 when the format gives no way to tell (no frame length, no frame size and no table, or a
// table with a bit rate or frame duration of 0).
int32_t NXOpusSamplesInBytes(const AudioByteBuffer* table, const AudioFormatInfo& info, uint32_t startSample,
                             uint32_t bytes);

}  // namespace vrx::audio

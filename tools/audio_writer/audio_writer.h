// Writes the engine's sound files: RIFF wave files (PCM, float or extensible, with "fact" and
// "smpl" chunks in the order the caller picks), ATRAC9 RIFF headers over placeholder bytes, and
// NXOpus files (header, optional seek table, frame bytes), each also in the broken forms the
// parsers must refuse; and a tone generator for the sample sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::audio {

using Bytes = std::vector<uint8_t>;

// 16-bit PCM samples of a sine at `frequency` Hz, interleaved over `channels`, at a quarter of
// full scale.
Bytes Tone(double frequency, uint32_t sampleCount, uint32_t sampleRate, uint32_t channels);

struct Loop {
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t playCount = 0;  // 0 endless
};

// Chunk names for the order of a wave file's chunks.
inline constexpr char kChunkFmt[] = "fmt ";
inline constexpr char kChunkFact[] = "fact";
inline constexpr char kChunkSmpl[] = "smpl";
inline constexpr char kChunkData[] = "data";

struct WaveDescription {
  uint16_t formatTag = 1;  // 1 PCM, 3 float, 0xFFFE extensible (a PCM sub-format)
  uint16_t channels = 2;
  uint32_t sampleRate = 44100;
  uint16_t bitsPerSample = 16;
  uint32_t channelMask = 3;  // extensible only
  Bytes data;                // the "data" chunk's bytes; an odd size stays odd (no pad byte)
  bool writeFact = false;
  uint32_t factSamples = 0;
  bool writeSmpl = false;
  std::vector<Loop> loops;  // written into "smpl": 0, 1 or 2 of them
  // The chunks after "WAVE", each written once when named (a fact or smpl chunk only when asked
  // for above).
  std::vector<std::string> order = {kChunkFmt, kChunkFact, kChunkSmpl, kChunkData};
};

struct Atrac9Description {
  uint16_t channels = 2;
  uint32_t sampleRate = 48000;
  uint32_t averageBytesPerSecond = 18000;  // 144 kbit/s
  uint16_t blockAlign = 384;
  uint16_t samplesPerBlock = 2048;
  uint32_t version = 1;
  uint8_t configData[4] = {0xFE, 0x10, 0x0C, 0x00};  // stored as given, read big-endian
  uint32_t factSamples = 4096;
  uint32_t encoderDelay = 256;
  uint32_t blockCount = 3;  // data bytes: blockCount x blockAlign of a fixed pattern
  bool writeSmpl = false;
  Loop loop;
};

struct NXOpusDescription {
  uint8_t channels = 2;
  uint32_t sampleRate = 48000;
  uint32_t bitRate = 96000;
  uint16_t frameDurationMs = 20;
  uint16_t preSkip = 312;
  uint8_t groupFrames = 0;  // header byte 0x2E
  // Frames of one size (frameBytes, frameCount of them, no table) or of the sizes listed (a seek
  // table is written); the frame bytes are a fixed pattern.
  uint16_t frameBytes = 240;
  uint32_t frameCount = 10;
  std::vector<uint32_t> frameSizes;
  uint32_t sampleCount = 0;  // 0: frame count x frame samples
  uint32_t playEndSample = 0;  // 0: the sample count
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint8_t loopCount = 0;  // 255 endless
  uint8_t header2A = 0;
  uint8_t header2B = 0;
};

// Broken forms; each applies to the kinds named.
enum class Damage {
  None,
  TruncatedData,      // all kinds: the file ends before the data does
  WrappingChunkSize,  // RIFF kinds: a chunk before "data" whose size wraps a 32-bit end around
  TableOutsideFile,   // NXOpus: the seek table's entries reach past the file's end
  ZeroBitRate,        // NXOpus (with a table): bit rate 0; RIFF kinds: average bytes per second 0
};

const std::vector<Damage>& AllDamages();
const char* DamageName(Damage damage);

Bytes WriteWave(const WaveDescription& description, Damage damage = Damage::None);
Bytes WriteAtrac9(const Atrac9Description& description, Damage damage = Damage::None);
Bytes WriteNXOpus(const NXOpusDescription& description, Damage damage = Damage::None);

}  // namespace tools::audio

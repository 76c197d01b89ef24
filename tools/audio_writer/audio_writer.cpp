/*
 * Builds whole sound files in memory as byte vectors, each from a description struct and an
 * optional kind of damage. The two RIFF writers fill their chunk bodies first and hand them over
 * in file order to FinishRiff, which adds ids and sizes and applies the damages that depend on the
 * finished layout. A zero bit rate is instead written directly into the header fields. The NXOpus
 * writer lays out its own 64-byte header, table and frames, and applies its damages itself.
 * Numbers go out low byte first by shifting, so the result doesn't depend on the host's byte
 * order.
 */
#include "tools/audio_writer/audio_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tools::audio {

namespace {

// Keeps the low 16 bits only: 0x12345 is stored as 45 23.
void PutU16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Overwrites bytes that already exist and never grows the vector, so at + 4 must not exceed its
// size.
void SetU32(Bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Byte by byte: g++ 12 takes a four-byte range insert for an overflow of the vector's buffer.
void PutId(Bytes& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

// The size field counts the body alone, without the 8 bytes of id and size.
void PutChunk(Bytes& out, const char* id, const Bytes& body) {
  PutId(out, id);
  PutU32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

// The sub-format GUIDs' common tail after the format code.
constexpr uint8_t kGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

void PutGuid(Bytes& out, uint32_t code) {
  PutU32(out, code);
  out.insert(out.end(), kGuidTail, kGuidTail + sizeof kGuidTail);
}

// The body takes 36 bytes plus 24 for each loop, so one loop gives 60. Loop bounds are written
// unchecked, as given.
Bytes SmplBody(const std::vector<Loop>& loops) {
  Bytes body;
  for (int i = 0; i < 7; ++i) PutU32(body, 0);  // manufacturer .. SMPTE offset
  PutU32(body, static_cast<uint32_t>(loops.size()));
  PutU32(body, 0);  // sampler data
  for (size_t i = 0; i < loops.size(); ++i) {
    PutU32(body, static_cast<uint32_t>(i));  // cue point id
    PutU32(body, 0);                         // type: forward
    PutU32(body, loops[i].start);
    PutU32(body, loops[i].end);
    PutU32(body, 0);  // fraction
    PutU32(body, loops[i].playCount);
  }
  return body;
}

// "RIFF", its size, "WAVE" and the chunks, with the damage applied.
Bytes FinishRiff(const std::vector<std::pair<std::string, Bytes>>& chunks, Damage damage) {
  Bytes out;
  PutId(out, "RIFF");
  PutU32(out, 0);
  PutId(out, "WAVE");
  // Stays 0 when no data chunk is written, which turns the truncation below off.
  size_t dataEnd = 0;
  size_t dataSize = 0;
  for (const auto& [id, body] : chunks) {
    if (id == kChunkData && damage == Damage::WrappingChunkSize) {
      // Read with 32-bit positions, this chunk's end is its own start: a walk would never leave.
      PutId(out, "junk");
      // Only these 8 header bytes are written, with no body. In a default PCM file the chunk
      // starts at 36 and its header ends at 44; 44 + 0xFFFFFFF8 is 36 again in 32 bits.
      PutU32(out, 0xFFFFFFF8u);
    }
    PutChunk(out, id.c_str(), body);
    if (id == kChunkData) {
      dataEnd = out.size();
      dataSize = body.size();
    }
  }
  // The size leaves out "RIFF" and the field itself. It is set before the cut, so a truncated file
  // still claims its full length: with 100 data bytes in a default PCM file it says 136, while 94
  // bytes remain.
  SetU32(out, 4, static_cast<uint32_t>(out.size() - 8));
  // At least one byte of the data is gone (of an empty data chunk, a byte of its header).
  if (damage == Damage::TruncatedData && dataEnd != 0) out.resize(dataEnd - std::max<size_t>(1, dataSize / 2));
  return out;
}

}  // namespace

Bytes Tone(double frequency, uint32_t sampleCount, uint32_t sampleRate, uint32_t channels) {
  Bytes out;
  out.reserve(static_cast<size_t>(sampleCount) * channels * 2);
  // A sample rate of 0 gives a step of 0, hence silence instead of a division by zero.
  const double step = sampleRate != 0 ? 2.0 * 3.14159265358979323846 * frequency / sampleRate : 0.0;
  for (uint32_t i = 0; i < sampleCount; ++i) {
    const auto value = static_cast<int16_t>(std::lround(std::sin(step * i) * 8191.0));
    for (uint32_t c = 0; c < channels; ++c) PutU16(out, static_cast<uint16_t>(value));
  }
  return out;
}

// Leaves out None, so a loop over the list meets broken forms only. A new enumerator has to be
// added here by hand. A writer ignores a damage that doesn't apply to its kind and returns an
// intact file.
const std::vector<Damage>& AllDamages() {
  static const std::vector<Damage> kAll = {Damage::TruncatedData, Damage::WrappingChunkSize,
                                           Damage::TableOutsideFile, Damage::ZeroBitRate};
  return kAll;
}

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::None: return "none";
    case Damage::TruncatedData: return "truncated-data";
    case Damage::WrappingChunkSize: return "wrapping-chunk-size";
    case Damage::TableOutsideFile: return "table-outside-file";
    case Damage::ZeroBitRate: return "zero-bit-rate";
  }
  return "?";
}

Bytes WriteWave(const WaveDescription& d, Damage damage) {
  // Bytes for one sample across the channels: 2 channels of 16 bits give 4, and at 44100 Hz 176400
  // bytes per second.
  const uint32_t blockAlign = static_cast<uint32_t>(d.channels) * d.bitsPerSample / 8;
  Bytes fmt;
  PutU16(fmt, d.formatTag);
  PutU16(fmt, d.channels);
  PutU32(fmt, d.sampleRate);
  PutU32(fmt, damage == Damage::ZeroBitRate ? 0 : d.sampleRate * blockAlign);
  PutU16(fmt, blockAlign);
  PutU16(fmt, d.bitsPerSample);
  if (d.formatTag == 0xFFFE) {
    // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of GUID.
    PutU16(fmt, 22);
    PutU16(fmt, d.bitsPerSample);
    PutU32(fmt, d.channelMask);
    PutGuid(fmt, 1);
  }
  std::vector<std::pair<std::string, Bytes>> chunks;
  // Unknown names and chunks not asked for are skipped without an error; a name listed twice is
  // written twice.
  for (const std::string& id : d.order) {
    if (id == kChunkFmt) {
      chunks.emplace_back(id, fmt);
    } else if (id == kChunkFact && d.writeFact) {
      Bytes fact;
      PutU32(fact, d.factSamples);
      chunks.emplace_back(id, fact);
    } else if (id == kChunkSmpl && d.writeSmpl) {
      chunks.emplace_back(id, SmplBody(d.loops));
    } else if (id == kChunkData) {
      chunks.emplace_back(id, d.data);
    }
  }
  return FinishRiff(chunks, damage);
}

Bytes WriteAtrac9(const Atrac9Description& d, Damage damage) {
  Bytes fmt;
  PutU16(fmt, 0xFFFE);
  PutU16(fmt, d.channels);
  PutU32(fmt, d.sampleRate);
  PutU32(fmt, damage == Damage::ZeroBitRate ? 0 : d.averageBytesPerSecond);
  PutU16(fmt, d.blockAlign);
  PutU16(fmt, 0);  // bits per sample
  // The extension's size: 2 + 4 + 16 + 4 + 4 + 4 bytes, up to the closing zero. Adding a field
  // below means raising it.
  PutU16(fmt, 34);
  PutU16(fmt, d.samplesPerBlock);
  PutU32(fmt, d.channels == 1 ? 4u : 3u);
  // The ATRAC9 sub-format GUID.
  const uint8_t guid[16] = {0xD2, 0x42, 0xE1, 0x47, 0xBA, 0x36, 0x8D, 0x4D,
                            0x88, 0xFC, 0x61, 0x65, 0x4F, 0x8C, 0x83, 0x6C};
  fmt.insert(fmt.end(), guid, guid + sizeof guid);
  PutU32(fmt, d.version);
  fmt.insert(fmt.end(), d.configData, d.configData + 4);
  PutU32(fmt, 0);
  Bytes fact;
  PutU32(fact, d.factSamples);
  PutU32(fact, d.encoderDelay);
  PutU32(fact, d.encoderDelay);
  Bytes data(static_cast<size_t>(d.blockCount) * d.blockAlign);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<std::pair<std::string, Bytes>> chunks = {{kChunkFmt, fmt}, {kChunkFact, fact}};
  if (d.writeSmpl) chunks.emplace_back(kChunkSmpl, SmplBody({d.loop}));
  chunks.emplace_back(kChunkData, data);
  return FinishRiff(chunks, damage);
}

Bytes WriteNXOpus(const NXOpusDescription& d, Damage damage) {
  // Listed sizes take precedence: frameBytes and frameCount are then ignored.
  const bool variable = !d.frameSizes.empty();
  std::vector<uint32_t> sizes = d.frameSizes;
  if (!variable) sizes.assign(d.frameCount, d.frameBytes);
  // Multiplied in 64 bits so that the product can't wrap before the division; 20 ms at 48000 Hz
  // gives 960.
  const uint32_t frameSamples = static_cast<uint32_t>(static_cast<uint64_t>(d.frameDurationMs) * d.sampleRate / 1000);
  const uint32_t sampleCount = d.sampleCount != 0 ? d.sampleCount : static_cast<uint32_t>(sizes.size()) * frameSamples;
  // The table: one entry per 16 frames, with an extra offset for the end of the last frame.
  std::vector<uint32_t> offsets(sizes.size() + 1, 0);
  // Running sums: sizes 100, 120, 90 give offsets 0, 100, 220, 310, the last being the data size.
  for (size_t i = 0; i < sizes.size(); ++i) offsets[i + 1] = offsets[i] + sizes[i];
  Bytes table;
  if (variable) {
    // Each entry is 36 bytes: a 32-bit base and 16 offsets relative to it. Because of the extra
    // end offset, 16 frames already need a second entry.
    for (size_t first = 0; first < offsets.size(); first += 16) {
      PutU32(table, offsets[first]);
      for (size_t j = 0; j < 16; ++j) {
        // Places past the last offset repeat it. The differences are stored in 16 bits, so those
        // within one entry must stay below 65536.
        const size_t k = std::min(first + j, offsets.size() - 1);
        PutU16(table, offsets[k] - offsets[first]);
      }
    }
  }
  const uint32_t tableOffset = variable ? 64 : 0;
  const uint32_t dataOffset = 64 + static_cast<uint32_t>(table.size());
  const uint32_t dataSize = offsets.back();
  uint32_t tableCount = static_cast<uint32_t>(table.size() / 36);
  // Zero-filled, so header bytes not set below, such as 0x2F, stay 0.
  Bytes out(64, 0);
  std::memcpy(out.data(), "foxn", 4);
  out[0x04] = 1;
  out[0x05] = d.channels;
  out[0x06] = static_cast<uint8_t>(variable ? 0 : d.frameBytes);
  out[0x07] = static_cast<uint8_t>(variable ? 0 : d.frameBytes >> 8);
  SetU32(out, 0x08, d.sampleRate);
  SetU32(out, 0x0C, damage == Damage::ZeroBitRate ? 0 : d.bitRate);
  uint32_t writtenTableOffset = tableOffset;
  if (damage == Damage::TableOutsideFile) {
    writtenTableOffset = 64;
    // One entry more than the whole file could hold: 2464 bytes give 69, and 69 x 36 is 2484. No
    // table bytes are added.
    tableCount = (dataOffset + dataSize) / 36 + 1;
  }
  SetU32(out, 0x10, writtenTableOffset);
  SetU32(out, 0x14, tableCount);
  SetU32(out, 0x18, dataOffset);
  SetU32(out, 0x1C, dataSize);
  SetU32(out, 0x20, sampleCount);
  SetU32(out, 0x24, d.playEndSample != 0 ? d.playEndSample : sampleCount);
  out[0x28] = static_cast<uint8_t>(d.preSkip);
  out[0x29] = static_cast<uint8_t>(d.preSkip >> 8);
  out[0x2A] = d.header2A;
  out[0x2B] = d.header2B;
  out[0x2C] = static_cast<uint8_t>(d.frameDurationMs);
  out[0x2D] = static_cast<uint8_t>(d.frameDurationMs >> 8);
  out[0x2E] = d.groupFrames;
  SetU32(out, 0x30, d.loopStart);
  SetU32(out, 0x34, d.loopEnd);
  out[0x38] = d.loopCount;
  // Copied into room made first: g++ 12 takes an insert behind the 64-byte header for a read
  // past it.
  out.resize(64 + table.size());
  std::copy(table.begin(), table.end(), out.begin() + 64);
  for (uint32_t i = 0; i < dataSize; ++i) out.push_back(static_cast<uint8_t>(i * 13 + 5));
  // The header keeps the full data size, so 2400 data bytes are announced while 1200 remain. With
  // no data, the last byte before it goes.
  if (damage == Damage::TruncatedData) out.resize(out.size() - std::max<uint32_t>(1, dataSize / 2));
  return out;
}

}  // namespace tools::audio

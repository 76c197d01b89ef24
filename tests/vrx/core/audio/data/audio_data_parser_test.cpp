/*
 * Checks how audio files are recognised, parsed and searched, using byte images built in memory by
 * the writer library. Most tests shape a description, turn it into bytes and pass them through
 * ParseBytes to a parser, then compare the format record, offsets and captured log with values
 * worked out by hand. The NXOpus tests go on to feed the format record and the seek table to the
 * free functions that map frames and byte counts. The last test replaces the memory buffer with a
 * real file and with a stream owned by the caller. ParseBytes leaves the buffer with the caller,
 * which keeps it alive while the parser is queried.
 */
#include "core/audio/data/audio_data_parser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/data/audio_data_parser_nxopus.h"
#include "core/audio/data/audio_data_parser_riff.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/audio_writer/audio_writer.h"

namespace audio_data_parser_test {

namespace {

namespace writer = tools::audio;
using vrx::audio::AudioByteBuffer;
using vrx::audio::AudioDataParser;
using vrx::audio::AudioDataParserAtrac9;
using vrx::audio::AudioDataParserNXOpus;
using vrx::audio::AudioDataParserWave;
using vrx::audio::AudioFormatInfo;
using vrx::audio::NameRecord;
using vrx::audio::kEndlessLoop;
using vrx::audio::kNoFrameOffset;

// These texts contain the stream name "tone", which comes from the path in ParseBytes, and the
// numbers of the table rows that expect them: 4 channels, loop 2000 to 1000 with count 0, two
// loops. Change both sides together.
const char kChannelWarning[] = "2チャンネルを超えるデータは未サポートです (tone: 4 Channels)";
const char kLoopWarning[] = "オーディオデータのループ情報が変です。(tone, Start:2000, End:1000, Count:0)";
const char kMultiLoopWarning[] = "複数のループ情報を持つオーディオデータは未サポートです。(tone: 2 loop datas)";

// Parses a copy of exactly the file's size, so that a read past it is caught by the sanitizer.
bool ParseBytes(AudioDataParser& parser, const std::vector<uint8_t>& file, std::unique_ptr<uint8_t[]>* keep) {
  *keep = std::make_unique<uint8_t[]>(file.size());
  // A second call with the same keep frees the earlier buffer, so a parser opened on that one must
  // have answered its data queries before.
  std::copy(file.begin(), file.end(), keep->get());
  // The .wav path is used for ATRAC9 and NXOpus bytes too: the parser object passed in decides the
  // format here, not the extension.
  return parser.OpenMemory("se/tone.wav", keep->get(), file.size()) && parser.Parse();
}

// A frame of 16-bit stereo takes 4 bytes, so 400 bytes give 100 frames, the sample count expected
// in the wave cases. The resize makes the size exact when dataBytes is no multiple of 4.
writer::WaveDescription StereoTone(uint32_t dataBytes) {
  writer::WaveDescription description;
  description.data = writer::Tone(440.0, dataBytes / 4, 44100, 2);
  description.data.resize(dataBytes);
  return description;
}

TEST(AudioFileKindTest, TheExtensionFromTheLastDotDecidesWithoutRegardToCase) {
  const struct {
    const char* path;
    // 1 is wave, 2 ATRAC9, 3 NXOpus and 0 no known kind. "dir.wav/x.AT9" gives 2 because the dot
    // in the directory is not the last one, and "a.wave" gives 0 because the whole extension must
    // match.
    uint32_t kind;
  } kCases[] = {{"a.wav", 1},      {"a.WAV", 1},       {"a.Wav", 1},  {"a.b.at9", 2}, {"x.nxopus", 3},
                {"dir.wav/x.AT9", 2}, {"a.wave", 0},   {"a", 0},      {"a.wav.bak", 0}, {nullptr, 0}};
  for (const auto& c : kCases) {
    EXPECT_EQ(vrx::audio::GetAudioFileKind(c.path), c.kind) << (c.path != nullptr ? c.path : "null");
  }
}

TEST(AudioDataParserWaveTest, ChunksLoopsAndCountsAsStored) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each one edits a
    // fresh 100-sample stereo description.
    void (*shape)(writer::WaveDescription&);
    bool parses;
    // The count and loop columns are compared only in rows that parse; in the others they are
    // fillers.
    uint32_t sampleCount;
    uint32_t loopStart, loopEnd, loopCount;
    const char* warning;  // a line the log must hold, or null for none
  };
  const Case kCases[] = {
      {"no fact: count from the data size", [](writer::WaveDescription&) {}, true, 100, 0, 0, 0, nullptr},
      {"fact count preferred",
       [](writer::WaveDescription& d) {
         d.writeFact = true;
         // 77 differs on purpose from the 100 samples the data holds, so the result shows which
         // source was used.
         d.factSamples = 77;
       },
       true, 77, 0, 0, 0, nullptr},
      {"smpl without loops after data is refused, the file parses",
       [](writer::WaveDescription& d) {
         d.writeSmpl = true;
         // The default order writes smpl before data, where the next row expects its refusal to
         // fail the parse. Behind data the same empty chunk costs only the loop.
         d.order = {writer::kChunkFmt, writer::kChunkData, writer::kChunkSmpl};
       },
       true, 100, 0, 0, 0, nullptr},
      {"smpl without loops before data fails the parse", [](writer::WaveDescription& d) { d.writeSmpl = true; }, false,
       0, 0, 0, 0, nullptr},
      {"two loops are refused with a warning",
       [](writer::WaveDescription& d) {
         d.writeSmpl = true;
         d.loops = {{0, 10, 0}, {10, 20, 0}};
       },
       false, 0, 0, 0, 0, kMultiLoopWarning},
      {"loop 0..0 is no loop",
       [](writer::WaveDescription& d) {
         d.writeSmpl = true;
         // The play count of 5 must vanish as well: the expected loop count is 0, not 5.
         d.loops = {{0, 0, 5}};
       },
       true, 100, 0, 0, 0, nullptr},
      {"loop 0..1000 with play count 0 is endless",
       [](writer::WaveDescription& d) {
         d.writeSmpl = true;
         // The loop end of 1000 lies far past the 100 samples and is still reported as stored, not
         // clamped.
         d.loops = {{0, 1000, 0}};
       },
       true, 100, 0, 1000, kEndlessLoop, nullptr},
      {"a finite loop keeps its play count",
       [](writer::WaveDescription& d) {
         d.writeSmpl = true;
         d.loops = {{10, 90, 3}};
       },
       true, 100, 10, 90, 3, nullptr},
      {"start past end warns and leaves no loop",
       [](writer::WaveDescription& d) {
         d.writeSmpl = true;
         // The stored count of 0 would mean endless, but the range is rejected, so all three loop
         // fields end up 0.
         d.loops = {{2000, 1000, 0}};
       },
       true, 100, 0, 0, 0, kLoopWarning},
      {"four channels warn and parse",
       [](writer::WaveDescription& d) {
         d.channels = 4;
         // Four 16-bit channels make 8 bytes a frame, so 800 bytes are needed to keep the count at
         // 100.
         d.data.resize(800);
       },
       true, 100, 0, 0, 0, kChannelWarning},
      {"float data", [](writer::WaveDescription& d) { d.formatTag = 3; }, true, 100, 0, 0, 0, nullptr},
      {"extensible data", [](writer::WaveDescription& d) { d.formatTag = 0xFFFE; }, true, 100, 0, 0, 0, nullptr},
      {"an unsupported format tag", [](writer::WaveDescription& d) { d.formatTag = 2; }, false, 0, 0, 0, 0, nullptr},
      {"no data chunk", [](writer::WaveDescription& d) { d.order = {writer::kChunkFmt}; }, false, 0, 0, 0, 0, nullptr},
      {"no fmt chunk", [](writer::WaveDescription& d) { d.order = {writer::kChunkData}; }, false, 0, 0, 0, 0, nullptr},
      {"an odd data size: the next chunk follows without a pad byte",
       [](writer::WaveDescription& d) {
         // 401 / 4 leaves one spare byte, so the count stays 100. The smpl chunk then starts at an
         // odd distance from the data; a reader that skipped a pad byte would miss its header and
         // lose the loop 0..50.
         d.data.resize(401);
         d.writeSmpl = true;
         d.loops = {{0, 50, 2}};
         d.order = {writer::kChunkFmt, writer::kChunkData, writer::kChunkSmpl};
       },
       true, 100, 0, 50, 2, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    writer::WaveDescription description = StereoTone(400);
    c.shape(description);
    // The capture must start before the parse, which is when the warnings are written.
    test::OutputCapture capture;
    AudioDataParserWave parser;
    std::unique_ptr<uint8_t[]> keep;
    // A mismatch here ends the whole test, since the queries below make no sense on a parser in
    // the wrong state; later rows are then not run.
    ASSERT_EQ(ParseBytes(parser, writer::WriteWave(description), &keep), c.parses);
    if (c.warning != nullptr) {
      EXPECT_NE(capture.StandardOutput().find(c.warning), std::string::npos) << capture.StandardOutput();
    } else {
      // Rows without a warning must be silent, and that includes files that are refused, such as
      // those lacking a fmt or data chunk.
      EXPECT_EQ(capture.StandardOutput(), "");
    }
    if (!c.parses) continue;
    AudioFormatInfo info;
    parser.GetFormat(&info);
    EXPECT_EQ(info.kind, vrx::audio::kAudioFileWave);
    EXPECT_EQ(info.sampleCount, c.sampleCount);
    // For a wave the play end follows the sample count, whether that came from the fact chunk (77)
    // or from the data size (100).
    EXPECT_EQ(info.playEndSample, c.sampleCount);
    EXPECT_EQ(info.loopStart, c.loopStart);
    EXPECT_EQ(info.loopEnd, c.loopEnd);
    EXPECT_EQ(info.loopCount, c.loopCount);
    EXPECT_EQ(info.dataSize, description.data.size());
    EXPECT_EQ(info.formatTag, description.formatTag);
    EXPECT_EQ(info.samplesPerBlock, 1);
    EXPECT_EQ(parser.GetDataEnd(), parser.GetDataOffset() + info.dataSize);
    EXPECT_EQ(keep[parser.GetDataOffset()], description.data[0]);
    EXPECT_EQ(parser.GetSeekTable(), nullptr);
  }
}

TEST(AudioDataParserWaveTest, FormatRecordCarriesTheExtensibleExtension) {
  writer::WaveDescription description = StereoTone(400);
  description.formatTag = 0xFFFE;
  description.channelMask = 0x3;
  AudioDataParserWave parser;
  std::unique_ptr<uint8_t[]> keep;
  ASSERT_TRUE(ParseBytes(parser, writer::WriteWave(description), &keep));
  AudioFormatInfo info;
  parser.GetFormat(&info);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.sampleRate, 44100u);
  EXPECT_EQ(info.bitsPerSample, 16);
  EXPECT_EQ(info.blockAlign, 4);
  // 44100 frames of 4 bytes and 8 bits a byte: 1411200 bits a second.
  EXPECT_EQ(info.bitRate, 44100u * 4 * 8);
  EXPECT_EQ(info.wave.validBitsPerSample, 16);
  EXPECT_EQ(info.wave.channelMask, 3u);
  // The format tag stays 0xFFFE in an extensible file, so the real encoding has to be read from
  // the start of the sub-format.
  EXPECT_EQ(info.wave.subFormat[0], 1);  // PCM
  NameRecord name;
  ASSERT_TRUE(parser.GetStreamName(&name));
  EXPECT_STREQ(name.name, "tone");
}

TEST(AudioDataParserAtrac9Test, CountsFromBlocksAndTheFactRecord) {
  writer::Atrac9Description description;
  // Only the first two configuration bytes are set; the 0C and 00 in the word expected below are
  // the writer's defaults. The bytes are read as a big-endian word.
  description.configData[0] = 0xFE;
  description.configData[1] = 0x18;
  AudioDataParserAtrac9 parser;
  std::unique_ptr<uint8_t[]> keep;
  ASSERT_TRUE(ParseBytes(parser, writer::WriteAtrac9(description), &keep));
  AudioFormatInfo info;
  parser.GetFormat(&info);
  EXPECT_EQ(info.kind, vrx::audio::kAudioFileAtrac9);
  EXPECT_EQ(info.formatTag, 0xFFFE);
  EXPECT_EQ(info.samplesPerBlock, 2048);
  EXPECT_EQ(info.sampleCount, 3u * 2048);          // from the blocks
  // 256 + 4096 = 4352 is no more than the 6144 samples of the three blocks, so the delay can be
  // added.
  EXPECT_EQ(info.playEndSample, 256u + 4096);      // delay + fact count: within the blocks
  EXPECT_EQ(info.dataSize, 3u * 384);
  EXPECT_EQ(info.atrac9.configData, 0xFE180C00u);
  EXPECT_EQ(info.atrac9.encoderDelay, 256u);
  EXPECT_EQ(info.atrac9.superframes, 0);
  EXPECT_EQ(info.atrac9.version2, 0);
  EXPECT_TRUE(parser.IsBitRateSupported());

  // More samples than the blocks hold: the play ends at the fact count.
  description.factSamples = 6000;
  AudioDataParserAtrac9 longer;
  ASSERT_TRUE(ParseBytes(longer, writer::WriteAtrac9(description), &keep));
  EXPECT_EQ(longer.GetPlayEndSample(), 6000u);
  // The description carries over from above, so this file also has the fact count of 6000; only
  // the version differs.
  description.version = 2;
  AudioDataParserAtrac9 version2;
  ASSERT_TRUE(ParseBytes(version2, writer::WriteAtrac9(description), &keep));
  EXPECT_TRUE(version2.IsVersion2());
  EXPECT_FALSE(version2.IsBitRateSupported());

  // A plain wave is no ATRAC9 file.
  AudioDataParserAtrac9 plain;
  EXPECT_FALSE(ParseBytes(plain, writer::WriteWave(StereoTone(400)), &keep));
}

TEST(AudioDataParserAtrac9Test, SuperframesFromTheConfigurationWord) {
  // Bits 0x08 and 0x10 are tried alone and together, and either is enough. 0x07 sets just the bits
  // below them and must not count.
  const struct {
    uint8_t second;
    bool superframes;
  } kCases[] = {{0x00, false}, {0x08, true}, {0x10, true}, {0x18, true}, {0x07, false}};
  for (const auto& c : kCases) {
    writer::Atrac9Description description;
    description.configData[3] = c.second;  // the lowest byte of the big-endian word
    AudioDataParserAtrac9 parser;
    std::unique_ptr<uint8_t[]> keep;
    ASSERT_TRUE(ParseBytes(parser, writer::WriteAtrac9(description), &keep));
    EXPECT_EQ(parser.HasSuperframes(), c.superframes) << int(c.second);
  }
}

TEST(AudioDataParserNXOpusTest, ConstantFramesWithoutATable) {
  writer::NXOpusDescription description;
  // The expected figures follow from these two: 240 * 10 = 2400 data bytes, 960 * 10 = 9600
  // samples, and 240 bytes every 20 ms is 96000 bits a second.
  description.frameBytes = 240;
  description.frameCount = 10;
  description.loopStart = 960;
  description.loopEnd = 4800;
  // A stored count of 255 is reported as the endless value, whereas a wave file uses 0 for the
  // same thing.
  description.loopCount = 255;
  description.header2A = 7;
  description.groupFrames = 1;
  AudioDataParserNXOpus parser;
  std::unique_ptr<uint8_t[]> keep;
  ASSERT_TRUE(ParseBytes(parser, writer::WriteNXOpus(description), &keep));
  EXPECT_EQ(parser.GetSeekTable(), nullptr);
  AudioFormatInfo info;
  parser.GetFormat(&info);
  EXPECT_EQ(info.kind, vrx::audio::kAudioFileNXOpus);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.sampleRate, 48000u);
  EXPECT_EQ(info.bitRate, 96000u);
  EXPECT_EQ(info.samplesPerBlock, 960);
  EXPECT_EQ(info.sampleCount, 9600u);
  EXPECT_EQ(info.dataSize, 2400u);
  // Without a seek table the data begins right behind the 64-byte header.
  EXPECT_EQ(parser.GetDataOffset(), 64u);
  EXPECT_EQ(info.loopStart, 960u);
  EXPECT_EQ(info.loopEnd, 4800u);
  EXPECT_EQ(info.loopCount, kEndlessLoop);
  EXPECT_EQ(info.nxopus.frameBytes, 240);
  EXPECT_EQ(info.nxopus.frameSamples, 960);
  EXPECT_EQ(info.nxopus.frameDurationMs, 20);
  EXPECT_EQ(info.nxopus.preSkip, 312);
  EXPECT_EQ(info.nxopus.framesPerDecodeUnit, 4);  // 3840 / 960
  EXPECT_EQ(info.nxopus.header2A, 7u);
  // Frame 10 is one past the last and still valid: its offset, 2400, is the end of the data. Frame
  // 11 has no offset.
  for (uint32_t frame : {0u, 1u, 9u, 10u}) {
    EXPECT_EQ(vrx::audio::NXOpusFrameOffset(nullptr, info, frame), frame * 240) << frame;
  }
  EXPECT_EQ(vrx::audio::NXOpusFrameOffset(nullptr, info, 11), kNoFrameOffset);
  // Whole frames from the one holding the start sample, up to the sample count.
  EXPECT_EQ(vrx::audio::NXOpusSamplesInBytes(nullptr, info, 0, 500), 1920);
  // The bytes would cover far more than is left, so the answer is cut to 9600 - 8000 = 1600.
  EXPECT_EQ(vrx::audio::NXOpusSamplesInBytes(nullptr, info, 8000, 100000), 1600);
  EXPECT_EQ(vrx::audio::NXOpusSamplesInBytes(nullptr, info, 9600, 1000), 0);
}

TEST(AudioDataParserNXOpusTest, VaryingFramesThroughTheSeekTable) {
  writer::NXOpusDescription description;
  // The sizes jump between 100 and 189 bytes (100, 137, 174, 121, ...), so an offset computed from
  // a constant size would be wrong.
  for (uint32_t i = 0; i < 40; ++i) description.frameSizes.push_back(100 + (i * 37) % 90);
  // Running sums used as the reference: 40 frames give 41 offsets, the last being the end of the
  // data.
  std::vector<uint32_t> offsets = {0};
  for (uint32_t size : description.frameSizes) offsets.push_back(offsets.back() + size);
  AudioDataParserNXOpus parser;
  std::unique_ptr<uint8_t[]> keep;
  ASSERT_TRUE(ParseBytes(parser, writer::WriteNXOpus(description), &keep));
  ASSERT_NE(parser.GetSeekTable(), nullptr);
  EXPECT_EQ(parser.GetSeekTableOffset(), 64u);
  // 41 offsets need three records, whose 48 slots run to index 47.
  EXPECT_EQ(parser.GetSeekTableSize(), 3u * 36);  // 41 offsets, 16 a record
  AudioFormatInfo info;
  parser.GetFormat(&info);
  // The cast moves the table out of the parser, so the null check on GetSeekTable above has to
  // come first; from here on the local table is the one to use.
  AudioByteBuffer table = static_cast<AudioByteBuffer&&>(*parser.GetSeekTable());
  EXPECT_EQ(parser.GetSeekTable(), nullptr);  // moved out
  for (uint32_t frame = 0; frame <= 40; ++frame) {
    EXPECT_EQ(vrx::audio::NXOpusFrameOffset(&table, info, frame), offsets[frame]) << frame;
  }
  EXPECT_EQ(vrx::audio::NXOpusFrameOffset(&table, info, 41), kNoFrameOffset);
  // The answer is the longest run of whole frames from the start frame that fits.
  for (uint32_t start : {0u, 960u * 5 + 10, 960u * 39}) {
    // 0 and 99 bytes are below the smallest frame and must give 0. From frame 0, 150 bytes hold
    // one frame, as two need 237.
    for (uint32_t bytes : {0u, 99u, 150u, 1000u, 3000u, 100000u}) {
      // Counting begins at the frame's own start: sample 4810 lies in frame 5, so ample bytes give
      // 35 frames, or 33600 samples.
      const uint32_t first = start / 960;
      uint32_t last = first;
      while (last < 40 && offsets[last + 1] - offsets[first] <= bytes) ++last;
      EXPECT_EQ(vrx::audio::NXOpusSamplesInBytes(&table, info, start, bytes), static_cast<int32_t>((last - first) * 960))
          << start << " " << bytes;
    }
  }
  // A sample count far past the table: the search stays within the table's frames (the writer
  // repeats the end offset in the last entry's unused slots, up to frame 47).
  AudioFormatInfo endless = info;
  endless.sampleCount = 0xFFFFFFFF;
  // With one sample a frame the sample count would allow over four billion frames, so only the
  // table's size can stop the search, and the answer equals the frame index reached.
  endless.nxopus.frameSamples = 1;
  endless.nxopus.frameDurationMs = 1;
  endless.bitRate = 1;
  EXPECT_EQ(vrx::audio::NXOpusSamplesInBytes(&table, endless, 0, 0xFFFFFFFF), 47);
  EXPECT_EQ(vrx::audio::NXOpusSamplesInBytes(&table, endless, 0, 0), 0);
  AudioFormatInfo silent = info;
  // -1 means that no answer can be given, unlike the 0 above, which means that no whole frame
  // fits. A zero bit rate causes it even though the table is there.
  silent.bitRate = 0;
  EXPECT_EQ(vrx::audio::NXOpusSamplesInBytes(&table, silent, 0, 1000), -1);
  // Copied afresh so that the bit rate is valid again and the zero frame length is the only fault.
  silent = info;
  silent.nxopus.frameSamples = 0;
  EXPECT_EQ(vrx::audio::NXOpusSamplesInBytes(&table, silent, 0, 1000), -1);
  EXPECT_EQ(vrx::audio::NXOpusFrameOffset(&table, silent, 0), kNoFrameOffset);
  // Varying frames without their table cannot be found.
  EXPECT_EQ(vrx::audio::NXOpusFrameOffset(nullptr, info, 1), kNoFrameOffset);
  EXPECT_EQ(vrx::audio::NXOpusSamplesInBytes(nullptr, info, 0, 1000), -1);
}

TEST(AudioDataParserNXOpusTest, HeaderChecks) {
  std::vector<uint8_t> file = writer::WriteNXOpus({});
  std::unique_ptr<uint8_t[]> keep;
  AudioDataParserNXOpus parser;
  // The unchanged file must parse first, which ties each failure below to the single byte that was
  // altered.
  ASSERT_TRUE(ParseBytes(parser, file, &keep));
  const struct {
    size_t offset;
    // Byte 4 is tried with both 2 and 0, so a check that refuses only zero, or only larger values,
    // does not pass.
    uint8_t value;
  } kBreaks[] = {{0, 'F'}, {3, 'N'}, {4, 2}, {4, 0}};
  for (const auto& b : kBreaks) {
    std::vector<uint8_t> broken = file;
    broken[b.offset] = b.value;
    EXPECT_FALSE(ParseBytes(parser, broken, &keep)) << b.offset;
  }
  // 63 bytes is one short of the 64-byte header.
  EXPECT_FALSE(ParseBytes(parser, std::vector<uint8_t>(file.begin(), file.begin() + 63), &keep));
}

// Every broken form the writer makes, of every kind it applies to, read from a buffer of exactly
// the file's size.
TEST(AudioDataParserBrokenTest, BrokenFilesAreRefusedWithinTheirBytes) {
  writer::NXOpusDescription table;
  // Listing frame sizes makes the writer add a seek table; the rows built from {} have frames of
  // constant size and no table.
  table.frameSizes = {120, 130, 140, 150};
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t kind;
    bool parses;
  } kCases[] = {
      {"wave, data cut", writer::WriteWave(StereoTone(400), writer::Damage::TruncatedData), 1, false},
      {"wave, wrapping chunk", writer::WriteWave(StereoTone(400), writer::Damage::WrappingChunkSize), 1, false},
      {"ATRAC9, data cut", writer::WriteAtrac9({}, writer::Damage::TruncatedData), 2, false},
      {"ATRAC9, wrapping chunk", writer::WriteAtrac9({}, writer::Damage::WrappingChunkSize), 2, false},
      {"NXOpus, data cut", writer::WriteNXOpus({}, writer::Damage::TruncatedData), 3, false},
      {"NXOpus with a table, data cut", writer::WriteNXOpus(table, writer::Damage::TruncatedData), 3, false},
      {"NXOpus, table past the end", writer::WriteNXOpus({}, writer::Damage::TableOutsideFile), 3, false},
      {"NXOpus with a table, table past the end", writer::WriteNXOpus(table, writer::Damage::TableOutsideFile), 3,
       false},
      // Parses, and the seek queries decline to estimate.
      {"NXOpus with a table, bit rate 0", writer::WriteNXOpus(table, writer::Damage::ZeroBitRate), 3, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The factory hands over ownership, so the result goes straight into a unique_ptr.
    std::unique_ptr<AudioDataParser> parser(vrx::audio::CreateAudioDataParser(c.kind));
    std::unique_ptr<uint8_t[]> keep;
    ASSERT_EQ(ParseBytes(*parser, c.file, &keep), c.parses);
    if (!c.parses) continue;
    AudioFormatInfo info;
    parser->GetFormat(&info);
    // Only the zero bit rate row gets here. A new row that parses would have to expect -1 too, or
    // this check would need its own column.
    EXPECT_EQ(vrx::audio::NXOpusSamplesInBytes(parser->GetSeekTable(), info, 0, 200), -1);
  }
}

TEST(AudioDataParserStreamTest, OpenAttachAndLoadName) {
  test::TempDir dir;
  const std::vector<uint8_t> file = writer::WriteWave(StereoTone(400));
  const std::string path = dir.Join("Jump_01.WAV");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());

  AudioDataParserWave loaded;
  ASSERT_TRUE(loaded.LoadFile(path.c_str()));
  ASSERT_TRUE(loaded.Parse());
  NameRecord name;
  ASSERT_TRUE(loaded.GetStreamName(&name));
  // The stream name drops directory and extension and is lowercased.
  EXPECT_STREQ(name.name, "jump_01");
  EXPECT_EQ(loaded.GetSampleCount(), 100u);
  loaded.Close();
  // The record still holds "jump_01" from above, so the zero hash below shows that a failed call
  // clears it.
  EXPECT_FALSE(loaded.GetStreamName(&name));
  EXPECT_EQ(name.hash, 0u);
  EXPECT_TRUE(loaded.IsEnd());
  EXPECT_FALSE(loaded.LoadFile(dir.Join("missing.wav").c_str()));

  // An attached stream is read from its start and stays its owner's.
  vrx::audio::AudioFileIO stream;
  // Declared after the stream, so it is destroyed before the stream it is attached to.
  AudioDataParserWave attached;
  // A stream that has not been opened cannot be attached.
  EXPECT_FALSE(attached.Attach(&stream));
  // OpenFile reports success as 0, unlike the parser calls, which return true.
  ASSERT_EQ(stream.OpenFile(path.c_str(), vrx::kStreamModeReadBinary, 0), 0);
  // Moves the position off the start, so the parse succeeds only if attaching or parsing goes back
  // to the beginning.
  stream.Seek(20, vrx::kSeekBegin);
  ASSERT_TRUE(attached.Attach(&stream));
  ASSERT_TRUE(attached.Parse());
  attached.Close();
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_STREQ(stream.GetName().name, "jump_01");
  // The hash is taken over the lowercased name, so a lookup has to hash "jump_01" and not the
  // spelling on disk.
  EXPECT_EQ(stream.GetName().hash, vrx::audio::SoundNameHash("jump_01"));
}

}  // namespace

}  // namespace audio_data_parser_test

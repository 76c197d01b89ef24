/*
 * Checks source, submix and mastering voices by stepping the engine by hand and reading back what
 * the environment recorded. Typically a test queues buffers on a voice, starts it, advances it
 * with StepPasses and compares the captured output, the voice state, the callback log or the call
 * records with numbers worked out beforehand. A pass is 480 frames at 48 kHz, or 960 interleaved
 * stereo samples, and captured output piles up until ClearRecords. Forced failures are armed
 * shortly before the call meant to fail. The last test drives a volume meter directly, without an
 * engine.
 */
#include "platform/xaudio2/xaudio2_voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/xaudio2/xaudio2_effects.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "tests/platform/xaudio2/xaudio2_test_fixture.h"

namespace xaudio2_voice_test {

namespace {

using namespace plat::xaudio2;
using test::CallbackLog;
using test::MixerTest;

// Buffer contexts double as the text in the log: CallbackLog casts the context to a C string, so a
// context given to a logged voice must be null or point at terminated text. The loop test also
// compares the address itself with currentBufferContext.
char kLooped[] = "looped";
char kSecond[] = "second";

// The voice is not started, so nothing drains and the queue length counts the accepted
// submissions. A frame is 4 bytes here, which makes 4000 bytes 1000 frames; play regions and loops
// are given in frames.
TEST_F(MixerTest, SubmitSourceBufferRefusesWhatTheMixerForbids) {
  SourceVoice* voice = FloatSource(1);
  const std::vector<float> samples(1000, 0.5f);
  struct Case {
    const char* name;
    uint32_t bytes;
    uint32_t playBegin;
    uint32_t playLength;
    uint32_t loopBegin;
    uint32_t loopLength;
    uint32_t loopCount;
    uint32_t flags;
    Result expected;
  };
  // A play length of 0 means the whole buffer and goes only with a begin of 0. 900 + 101 = 1001
  // runs one frame past the end. 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so a check on the
  // bare sum would let it through. A loop may begin before the play region but has to end after
  // the region's start: with a start of 500, 100 + 600 = 700 is taken and 100 + 400 = 500 is
  // refused. 4002 bytes is no multiple of 4.
  const Case cases[] = {
      {"whole buffer", 4000, 0, 0, 0, 0, 0, 0, kOk},
      {"play region", 4000, 100, 900, 0, 0, 0, 0, kOk},
      {"whole loop", 4000, 0, 0, 0, 0, 3, 0, kOk},
      {"loop before the start", 4000, 500, 500, 100, 600, kLoopInfinite, 0, kOk},
      {"end of stream", 4000, 0, 0, 0, 0, 0, kEndOfStream, kOk},
      {"no loop with a loop length", 4000, 0, 0, 0, 100, 0, 0, kErrorInvalidArg},
      {"no loop with a loop begin", 4000, 0, 0, 10, 0, 0, 0, kErrorInvalidArg},
      {"whole buffer from a begin", 4000, 10, 0, 0, 0, 0, 0, kErrorInvalidArg},
      {"play region past the end", 4000, 900, 101, 0, 0, 0, 0, kErrorInvalidArg},
      {"wrapping play region", 4000, 0xFFFFFFF0u, 0x20, 0, 0, 0, 0, kErrorInvalidArg},
      {"loop past the play end", 4000, 0, 500, 400, 101, 1, 0, kErrorInvalidArg},
      {"loop ending at the start", 4000, 500, 500, 100, 400, 1, 0, kErrorInvalidArg},
      {"loop beginning at the play end", 4000, 0, 500, 500, 0, 1, 0, kErrorInvalidArg},
      {"loop count 254", 4000, 0, 0, 0, 0, 254, 0, kOk},
      {"loop count 256", 4000, 0, 0, 0, 0, 256, 0, kErrorInvalidArg},
      {"partial frame", 4002, 0, 0, 0, 0, 0, 0, kErrorInvalidArg},
      {"no bytes", 0, 0, 0, 0, 0, 0, 0, kErrorInvalidArg},
      {"unknown flag", 4000, 0, 0, 0, 0, 0, 0x1, kErrorInvalidArg},
  };
  for (const Case& c : cases) {
    Buffer buffer = Whole(samples.data(), c.bytes);
    buffer.playBegin = c.playBegin;
    buffer.playLength = c.playLength;
    buffer.loopBegin = c.loopBegin;
    buffer.loopLength = c.loopLength;
    buffer.loopCount = c.loopCount;
    buffer.flags = c.flags;
    EXPECT_EQ(voice->SubmitSourceBuffer(&buffer), c.expected) << c.name;
  }
  // Refusals leave the queue as it was and are recorded with their result.
  EXPECT_EQ(State(voice).buffersQueued, 6u);
  // Records stand in submission order with the refused ones among them, so index 5 is the first
  // refused row, the loop length of 100 without a loop count.
  const std::vector<BufferRecord> records = Environment::Get().GetBuffers();
  ASSERT_EQ(records.size(), std::size(cases));
  EXPECT_EQ(records[5].result, kErrorInvalidArg);
  EXPECT_EQ(records[5].buffer.loopLength, 100u);

  // At most 64 queued.
  const Buffer small = Whole(samples.data(), 4);
  while (State(voice).buffersQueued < kMaxQueuedBuffers) ASSERT_EQ(voice->SubmitSourceBuffer(&small), kOk);
  // Six accepted rows and 58 small buffers make 64. The result is kErrorInvalidCall and not
  // kErrorInvalidArg because the buffer itself is good and only the state of the queue stands in
  // the way.
  EXPECT_EQ(voice->SubmitSourceBuffer(&small), kErrorInvalidCall);

  // The failure is tied to submission, so FloatSource can still create a voice. A second voice is
  // needed because the first one's queue is full and refuses for that reason alone.
  Environment::Get().SetFailure(Fault::SubmitSourceBuffer, kErrorFail);
  SourceVoice* other = FloatSource(1);
  EXPECT_EQ(other->SubmitSourceBuffer(&small), kErrorFail);
  EXPECT_EQ(State(other).buffersQueued, 0u);
}

TEST_F(MixerTest, CreateSourceVoiceAcceptsPcmAndFloatOnly) {
  struct Case {
    const char* name;
    uint16_t tag;
    uint16_t bits;
    uint16_t extraBytes;
    Guid subFormat;
    Result expected;
  };
  // A compressed sub-format, as an encoded stream's header would carry.
  const Guid compressed = {0x12345678, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Bit depth is judged per tag: 32 bits pass as PCM and as float, while 12-bit PCM and 64-bit
  // float do not. An extensible header is judged by its sub-format, and only when extraBytes
  // announces the 22 bytes that hold it; the short header names the PCM sub-format and is still
  // refused.
  const Case cases[] = {
      {"pcm 8", kFormatPcm, 8, 0, {}, kOk},
      {"pcm 16", kFormatPcm, 16, 0, {}, kOk},
      {"pcm 24", kFormatPcm, 24, 0, {}, kOk},
      {"pcm 32", kFormatPcm, 32, 0, {}, kOk},
      {"pcm 12", kFormatPcm, 12, 0, {}, kErrorInvalidArg},
      {"float 32", kFormatFloat, 32, 0, {}, kOk},
      {"float 64", kFormatFloat, 64, 0, {}, kErrorInvalidArg},
      {"extensible pcm", kFormatExtensible, 16, 22, kSubFormatPcm, kOk},
      {"extensible float", kFormatExtensible, 32, 22, kSubFormatFloat, kOk},
      {"extensible compressed", kFormatExtensible, 16, 22, compressed, kErrorInvalidArg},
      {"extensible short header", kFormatExtensible, 16, 0, kSubFormatPcm, kErrorInvalidArg},
      {"tag 0", 0, 16, 0, {}, kErrorInvalidArg},
      {"adpcm", 2, 4, 0, {}, kErrorInvalidArg},
  };
  for (const Case& c : cases) {
    WaveFormatExtensible format;
    format.format = Pcm16(2, 48000);
    format.format.formatTag = c.tag;
    format.format.bitsPerSample = c.bits;
    // Alignment follows the row's depth, 2 x 24 / 8 = 6 bytes or 2 x 12 / 8 = 3, so that a refusal
    // comes from the tag, the depth or the sub-format and not from a mismatched block size.
    format.format.blockAlign = static_cast<uint16_t>(2 * c.bits / 8);
    format.format.extraBytes = c.extraBytes;
    format.validBitsPerSample = c.bits;
    format.subFormat = c.subFormat;
    SourceVoice* voice = nullptr;
    EXPECT_EQ(engine_->CreateSourceVoice(&voice, &format.format, 0, 4.0f, nullptr, nullptr, nullptr), c.expected)
        << c.name;
    // The pointer is null before the call, so a refusal has to leave it null and a success has to
    // fill it.
    EXPECT_EQ(voice != nullptr, c.expected == kOk) << c.name;
  }
  WaveFormat format = Pcm16(2, 48000);
  SourceVoice* voice = nullptr;
  // The format is good here; the maximum frequency ratio of 2000 is what is out of range.
  EXPECT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 2000.0f, nullptr, nullptr, nullptr), kErrorInvalidArg);
  // Two 16-bit channels need 4 bytes a frame, so 3 contradicts the rest of the header.
  format.blockAlign = 3;
  EXPECT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 4.0f, nullptr, nullptr, nullptr), kErrorInvalidArg);
  // The header is made good again before the failure is armed, otherwise the alignment of 3 would
  // be a second reason to refuse.
  format = Pcm16(2, 48000);
  Environment::Get().SetFailure(Fault::CreateSourceVoice, kErrorOutOfMemory);
  EXPECT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 4.0f, nullptr, nullptr, nullptr), kErrorOutOfMemory);
  // A failed creation is recorded too, with the format that was asked for.
  const std::vector<VoiceRecord> records = Environment::Get().GetVoices();
  EXPECT_EQ(records.back().result, kErrorOutOfMemory);
  EXPECT_EQ(records.back().format.channels, 2u);
}

TEST_F(MixerTest, IntegerSamplesComeOutAsTheirFloatValues) {
  // Each array is one stereo frame, +0.5 left and -0.5 right. 16-bit: 16384 / 32768 = 0.5. 8-bit
  // samples are unsigned around 128: (192 - 128) / 128 = 0.5 and (64 - 128) / 128 = -0.5. 24-bit
  // samples are little-endian: 00 00 40 is 0x400000 = 4194304, and over 8388608 that is 0.5.
  const int16_t pcm16[] = {16384, -16384};
  const uint8_t pcm8[] = {192, 64};
  const uint8_t pcm24[] = {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0};  // +0.5, -0.5
  struct Case {
    uint16_t bits;
    const void* data;
  };
  for (const Case& c : {Case{16, pcm16}, Case{8, pcm8}, Case{24, pcm24}}) {
    WaveFormat format = Pcm16(2, 48000);
    format.bitsPerSample = c.bits;
    format.blockAlign = static_cast<uint16_t>(2 * c.bits / 8);
    SourceVoice* voice = nullptr;
    ASSERT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 4.0f, nullptr, nullptr, nullptr), kOk);
    ASSERT_EQ(Submit(voice, Whole(c.data, format.blockAlign)), kOk);
    voice->Start();
    // Drops what the earlier depths left in the capture, so that index 0 is this voice's first
    // frame.
    Environment::Get().ClearRecords();
    engine_->StepPasses(1);
    const std::vector<float> output = Environment::Get().GetOutput();
    ASSERT_EQ(output.size(), 960u);
    EXPECT_FLOAT_EQ(output[0], 0.5f) << c.bits;
    EXPECT_FLOAT_EQ(output[1], -0.5f) << c.bits;
    EXPECT_FLOAT_EQ(output[2], 0.0f) << c.bits;  // one frame, then starved
    voice->DestroyVoice();
  }
}

TEST_F(MixerTest, LoopsCountInSamplesPlayedAndCallBackAtEachLoopEnd) {
  CallbackLog log;
  SourceVoice* voice = FloatSource(1, &log);
  const std::vector<float> samples(900, 0.5f);
  // Frames 0-900, then 480-900 twice more: 900 + 2 x 420 = 1740 frames; the next buffer takes
  // over within the fourth pass.
  Buffer looped = Whole(samples.data(), samples.size() * 4, kLooped, kEndOfStream);
  // With a loop length of 0 the loop reaches to the end of the play region, 900 - 480 = 420
  // frames. The count gives the repeats after the first playthrough.
  looped.loopBegin = 480;
  looped.loopCount = 2;
  ASSERT_EQ(Submit(voice, looped), kOk);
  const std::vector<float> next(240, 0.25f);
  ASSERT_EQ(Submit(voice, Whole(next.data(), next.size() * 4, kSecond)), kOk);
  voice->Start();

  // Four passes take 4 x 480 = 1920 frames: 1740 from the looped buffer and 180 from the second.
  // By then the finished buffer has left the queue, and its end-of-stream flag has not reset the
  // played count.
  engine_->StepPasses(4);
  EXPECT_EQ(State(voice).samplesPlayed, 1920u);
  EXPECT_EQ(State(voice).buffersQueued, 1u);
  EXPECT_EQ(State(voice).currentBufferContext, kSecond);
  const std::vector<float> output = Environment::Get().GetOutput();
  ASSERT_EQ(output.size(), 4u * 960u);
  // Frame n of the interleaved stereo output starts at index 2n. Frame 1739 is the last of the
  // looped buffer and 1740 the first of the next, with no gap although the change falls inside a
  // pass.
  EXPECT_FLOAT_EQ(output[2 * 1739], 0.5f);
  EXPECT_FLOAT_EQ(output[2 * 1740], 0.25f);
  engine_->StepPasses(1);
  // 240 - 180 = 60 frames are left, so the count stops at 1980; the starved remainder of the pass
  // is not counted.
  EXPECT_EQ(State(voice).samplesPlayed, 1980u);
  // The loop callback comes at each jump back, twice here. The last arrival at the end gives the
  // buffer end instead, then the stream end, and only then does the next buffer start.
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"start:looped", "loop:looped", "loop:looped", "end:looped",
                                                    "stream-end", "start:second", "end:second"}));

  // A stop keeps the count; the start goes on from it.
  voice->Stop();
  // Queued while the voice is stopped: three passes leave it untouched, and after the start its
  // 240 frames take the count from 1980 to 2220.
  ASSERT_EQ(Submit(voice, Whole(next.data(), next.size() * 4)), kOk);
  engine_->StepPasses(3);
  EXPECT_EQ(State(voice).samplesPlayed, 1980u);
  voice->Start();
  engine_->StepPasses(1);
  EXPECT_EQ(State(voice).samplesPlayed, 2220u);
}

TEST_F(MixerTest, ConsumptionFollowsRatioAndSourceRate) {
  struct Case {
    float ratio;
    uint32_t rate;
    uint64_t perTenPasses;
  };
  // Ten passes make 4800 output frames, and each takes ratio x rate / 48000 source frames. At 1.1
  // and 22050 Hz that is 2425.5, reported as 2425 whole frames; the ratio of 8 counts as 4, giving
  // 4 x 4800 = 19200.
  for (const Case& c : {Case{1.0f, 48000, 4800}, Case{2.0f, 48000, 9600}, Case{1.0f, 24000, 2400},
                        Case{1.0f, 44100, 4410}, Case{0.5f, 44100, 2205}, Case{1.1f, 22050, 2425},
                        Case{8.0f, 48000, 19200}}) {
    SourceVoice* voice = FloatSource(1, nullptr, c.rate);
    // 48000 frames outlast the 19200 of the fastest case, so no voice runs dry and cuts its count
    // short.
    const std::vector<float> samples(48000, 0.5f);
    ASSERT_EQ(Submit(voice, Whole(samples.data(), samples.size() * 4)), kOk);
    voice->SetFrequencyRatio(c.ratio);  // 8 is held to the voice's maximum of 4
    voice->Start();
    engine_->StepPasses(10);
    EXPECT_EQ(State(voice).samplesPlayed, c.perTenPasses) << c.ratio << " " << c.rate;
    voice->DestroyVoice();
  }
}

TEST_F(MixerTest, SendMatricesShapeTheCapturedOutput) {
  SourceVoice* voice = FloatSource(2);
  const std::vector<float> square = Square(480, 2, 0.5f);
  ASSERT_EQ(Submit(voice, Whole(square.data(), square.size() * 4)), kOk);
  // The matrix has a row per destination channel and a column per source channel, so the level
  // from source s to destination d is entry 2 x d + s. The halves lie on the diagonal: each
  // channel stays on its side at half level.
  const float halves[] = {0.5f, 0.0f, 0.0f, 0.5f};
  ASSERT_EQ(voice->SetOutputMatrix(master_, 2, 2, halves), kOk);
  voice->Start();
  engine_->StepPasses(1);
  const std::vector<float> output = Environment::Get().GetOutput();
  ASSERT_EQ(output.size(), square.size());
  for (size_t i = 0; i < output.size(); ++i) ASSERT_FLOAT_EQ(output[i], square[i] * 0.5f) << i;

  // Left only into the right channel; a wrong shape or a voice that is no send is refused.
  const float swap[] = {0.0f, 0.0f, 1.0f, 0.0f};
  // A null destination is accepted here, where the voice has a single send. Entry 2 is destination
  // 1, source 0. The two refused calls that follow leave this matrix in force, as the output below
  // shows.
  EXPECT_EQ(voice->SetOutputMatrix(nullptr, 2, 2, swap), kOk);
  EXPECT_EQ(voice->SetOutputMatrix(master_, 1, 2, swap), kErrorInvalidArg);
  SubmixVoice* submix = nullptr;
  ASSERT_EQ(engine_->CreateSubmixVoice(&submix, 2, 48000, 0, 0, nullptr, nullptr), kOk);
  EXPECT_EQ(voice->SetOutputMatrix(submix, 2, 2, swap), kErrorInvalidArg);
  // The first pass used up all 480 frames. The voice is still started, so a new buffer is heard on
  // the next pass.
  ASSERT_EQ(Submit(voice, Whole(square.data(), square.size() * 4)), kOk);
  Environment::Get().ClearRecords();
  engine_->StepPasses(1);
  const std::vector<float> swapped = Environment::Get().GetOutput();
  ASSERT_EQ(swapped.size(), 960u);
  EXPECT_FLOAT_EQ(swapped[0], 0.0f);
  EXPECT_FLOAT_EQ(swapped[1], 0.5f);
}

TEST_F(MixerTest, SubmixStagesVolumesAndSends) {
  // source -> submix (stage 1, volume 0.5) -> submix (stage 2) -> master.
  SubmixVoice* late = nullptr;
  // Destinations are created before their senders, because a send descriptor needs the target's
  // pointer. Given no send list, this voice goes to the mastering voice.
  ASSERT_EQ(engine_->CreateSubmixVoice(&late, 2, 48000, 0, 2, nullptr, nullptr), kOk);
  SubmixVoice* early = nullptr;
  const SendDescriptor toLate{0, late};
  const VoiceSends lateSends{1, &toLate};
  ASSERT_EQ(engine_->CreateSubmixVoice(&early, 2, 48000, 0, 1, &lateSends, nullptr), kOk);
  early->SetVolume(0.5f);
  const SendDescriptor toEarly{0, early};
  const VoiceSends earlySends{1, &toEarly};
  const WaveFormat format = Float32(1, 48000);
  SourceVoice* voice = nullptr;
  ASSERT_EQ(engine_->CreateSourceVoice(&voice, &format, 0, 4.0f, nullptr, &earlySends, nullptr), kOk);
  const std::vector<float> samples(480, 0.8f);
  Submit(voice, Whole(samples.data(), samples.size() * 4));
  voice->Start();
  engine_->StepPasses(1);
  const std::vector<float> output = Environment::Get().GetOutput();
  ASSERT_EQ(output.size(), 960u);
  // 0.8 x 0.5 = 0.4. The signal gets through both submixes within one pass, and index 959 is the
  // right channel of the last frame.
  EXPECT_FLOAT_EQ(output[0], 0.4f);
  EXPECT_FLOAT_EQ(output[959], 0.4f);

  // A submix sends only to a later stage, never to a source or itself.
  const SendDescriptor backwards{0, early};
  const VoiceSends backwardsSends{1, &backwards};
  // The two refusals differ: an earlier submix is a possible target in the wrong order, hence
  // kErrorInvalidCall, while a source voice is no target at all, hence kErrorInvalidArg.
  EXPECT_EQ(late->SetOutputVoices(&backwardsSends), kErrorInvalidCall);
  const SendDescriptor toSource{0, voice};
  const VoiceSends sourceSends{1, &toSource};
  EXPECT_EQ(early->SetOutputVoices(&sourceSends), kErrorInvalidArg);

  // A voice that others send to stays until they stop; then it goes.
  early->DestroyVoice();
  engine_->StepPasses(1);
  // The outcome of DestroyVoice is read from the newest call record.
  EXPECT_EQ(Environment::Get().GetCalls().back().result, kErrorInvalidCall);
  // An empty list is not a null one: a count of 0 sends nowhere, while null, as the next test uses
  // it, goes back to the mastering voice.
  const VoiceSends none{0, nullptr};
  ASSERT_EQ(voice->SetOutputVoices(&none), kOk);
  early->DestroyVoice();
  EXPECT_EQ(Environment::Get().GetCalls().back().result, kOk);
  Environment::Get().ClearRecords();
  engine_->StepPasses(1);
  EXPECT_FLOAT_EQ(Environment::Get().GetOutput()[0], 0.0f);
  master_->DestroyVoice();  // the other voices still live
  EXPECT_EQ(Environment::Get().GetCalls().back().result, kErrorInvalidCall);
}

// A voice that sends nowhere moves through its queue with its callbacks as a heard one does, and
// once it sends again it is heard from the sample its position has reached.
TEST_F(MixerTest, AVoiceSendingNowhereKeepsItsPlaceAndIsHeardFromItOnceItSends) {
  CallbackLog log;
  SourceVoice* voice = FloatSource(1, &log);
  std::vector<float> ramp(480 * 4);
  // The values are distinct, nonzero and exact in a float, being small integers over a power of
  // two. A slip of one sample therefore shows, and plain equality can be used.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i + 1) / 4096.0f;
  char first[] = "first";
  ASSERT_EQ(Submit(voice, Whole(ramp.data(), ramp.size() * 4, first)), kOk);
  const VoiceSends none{0, nullptr};
  ASSERT_EQ(voice->SetOutputVoices(&none), kOk);
  ASSERT_EQ(voice->SetFrequencyRatio(1.5f), kOk);
  ASSERT_EQ(voice->Start(), kOk);
  engine_->StepPasses(1);
  // 480 x 1.5 = 720 of the 1920 frames, so the log holds the buffer's start but no end.
  EXPECT_EQ(State(voice).samplesPlayed, 720u);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"start:first"}));
  for (float sample : Environment::Get().GetOutput()) ASSERT_EQ(sample, 0.0f);

  ASSERT_EQ(voice->SetOutputVoices(nullptr), kOk);
  engine_->StepPasses(1);
  const std::vector<float> output = Environment::Get().GetOutput();
  ASSERT_EQ(output.size(), 1920u);
  // Output frame f of the second pass holds source frame 720 + floor(1.5 f), on both channels.
  for (uint32_t frame = 0; frame < 480; ++frame) {
    // Integer frame * 3 / 2 is the floor of 1.5 f: frame 3 reads source frame 720 + 4 = 724. A
    // position between two samples takes the lower one, without interpolation. The offset of 960
    // skips the silent first pass.
    const float want = ramp[720 + frame * 3 / 2];
    ASSERT_EQ(output[960 + frame * 2], want) << frame;
    ASSERT_EQ(output[960 + frame * 2 + 1], want) << frame;
  }
  EXPECT_EQ(State(voice).samplesPlayed, 1440u);
}

TEST_F(MixerTest, FilterNeedsTheFilterFlagAndShapesTheSignal) {
  SourceVoice* plain = FloatSource(1);
  // The frequency is a ratio and not hertz. For small values it is close to 2 pi f / rate, so 0.05
  // stands for 0.05 x 48000 / (2 pi), about 382 Hz.
  const FilterParameters lowPass{FilterType::LowPass, 0.05f, 1.0f};
  EXPECT_EQ(plain->SetFilterParameters(&lowPass), kErrorInvalidCall);

  const WaveFormat format = Float32(1, 48000);
  SourceVoice* filtered = nullptr;
  ASSERT_EQ(engine_->CreateSourceVoice(&filtered, &format, kVoiceUseFilter, 4.0f, nullptr, nullptr, nullptr), kOk);
  const FilterParameters tooOpen{FilterType::LowPass, 1.5f, 1.0f};
  EXPECT_EQ(filtered->SetFilterParameters(&tooOpen), kErrorInvalidArg);
  const FilterParameters noQ{FilterType::HighPass, 0.5f, 0.0f};
  EXPECT_EQ(filtered->SetFilterParameters(&noQ), kErrorInvalidArg);
  ASSERT_EQ(filtered->SetFilterParameters(&lowPass), kOk);

  // A square wave of 48 frames a period loses most of its edge through a low-pass at about
  // 380 Hz: the peak falls well under the input's.
  const std::vector<float> square = Square(4800, 1, 0.5f, 24);
  Submit(filtered, Whole(square.data(), square.size() * 4));
  filtered->Start();
  engine_->StepPasses(10);
  const std::vector<float> output = Environment::Get().GetOutput();
  float peak = 0.0f;
  // Only the second half is measured, which keeps the filter's settling out. The lower bound rules
  // out silence and the upper one an input of 0.5 that went through unfiltered.
  for (size_t i = output.size() / 2; i < output.size(); ++i) peak = std::fmax(peak, std::fabs(output[i]));
  EXPECT_GT(peak, 0.05f);
  EXPECT_LT(peak, 0.4f);
}

TEST_F(MixerTest, VolumeMeterReadsPeakAndRmsOfTheLastPass) {
  const ModuleHandle module = LoadModule(kLibraryName, kLoadFromSystemFolder);
  const auto createMeter = EntryAs<CreateVolumeMeterProc>(FindEntryByOrdinal(module, kOrdinalCreateVolumeMeter));
  ASSERT_NE(createMeter, nullptr);
  Xapo* meter = nullptr;
  ASSERT_EQ(createMeter(&meter), kOk);
  SourceVoice* voice = FloatSource(2);
  ASSERT_EQ(SetOneEffect(voice, meter, 2), kOk);
  meter->Release();  // the chain holds it now

  const std::vector<float> square = Square(960, 2, 0.5f);
  Submit(voice, Whole(square.data(), square.size() * 4));
  voice->Start();
  engine_->StepPasses(1);
  float peaks[2] = {};
  float rms[2] = {};
  // The levels are written through these pointers into the caller's arrays, which must have room
  // for the channel count given.
  VolumeMeterLevels levels{peaks, rms, 2};
  ASSERT_EQ(voice->GetEffectParameters(0, &levels, sizeof(levels)), kOk);
  EXPECT_FLOAT_EQ(peaks[0], 0.5f);
  EXPECT_FLOAT_EQ(peaks[1], 0.5f);
  // The square wave has a magnitude of 0.5 at each sample, so its RMS equals its peak.
  EXPECT_FLOAT_EQ(rms[0], 0.5f);

  // The second pass plays the rest and the third hears silence: the meter reads 0.
  engine_->StepPasses(2);
  ASSERT_EQ(voice->GetEffectParameters(0, &levels, sizeof(levels)), kOk);
  EXPECT_FLOAT_EQ(peaks[0], 0.0f);
  EXPECT_EQ(voice->GetEffectParameters(1, &levels, sizeof(levels)), kErrorInvalidArg);

  // Meter creation and chains can be made to fail.
  Environment::Get().SetFailure(Fault::CreateVolumeMeter, kErrorOutOfMemory);
  // The variable still holds the pointer released above, so the failing call itself has to set it
  // to null.
  EXPECT_EQ(createMeter(&meter), kErrorOutOfMemory);
  EXPECT_EQ(meter, nullptr);
  Environment::Get().SetFailure(Fault::SetEffectChain, kErrorFail);
  EXPECT_EQ(voice->SetEffectChain(nullptr), kErrorFail);
  ASSERT_EQ(voice->GetEffectParameters(0, &levels, sizeof(levels)), kOk);  // the old chain stays
}

// The meter's levels are the plain per-channel peak and double-precision RMS, to the bit, for any
// channel count and an odd frame count; a NaN sample leaves the peak as it was.
TEST(VolumeMeterLevels, MatchPlainSumsForEveryChannelCount) {
  for (uint32_t channels : {1u, 2u, 3u}) {
    // An odd count leaves a remainder for code that takes frames in groups.
    constexpr uint32_t kFrames = 481;
    std::vector<float> samples(static_cast<size_t>(kFrames) * channels);
    // A fixed seed gives the same samples on each run; the unsigned arithmetic wraps modulo 2^32.
    uint32_t state = 99;
    for (float& sample : samples) {
      state = state * 1664525u + 1013904223u;
      sample = static_cast<float>(static_cast<int32_t>(state)) / 1073741824.0f;  // within [-2, 2)
    }
    // Sample 7 is frame 7 with one channel, frame 3 of channel 1 with two, and frame 2 of channel
    // 1 with three.
    samples[7] = std::nanf("");
    samples[8] = -0.0f;
    std::vector<float> peak(channels, 0.0f);
    std::vector<double> sums(channels, 0.0);
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
      for (uint32_t channel = 0; channel < channels; ++channel) {
        const float value = samples[static_cast<size_t>(frame) * channels + channel];
        // fmax returns the other argument when one is NaN, so the peak passes over that sample,
        // while the sum stays NaN from there on. Summing in double and in frame order matters
        // because the results are compared exactly.
        peak[channel] = std::fmax(peak[channel], std::fabs(value));
        sums[channel] += static_cast<double>(value) * value;
      }
    }
    Xapo* meter = nullptr;
    ASSERT_EQ(CreateVolumeMeter(&meter), kOk);
    WaveFormat format;
    format.formatTag = kFormatFloat;
    format.bitsPerSample = 32;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSecond = 48000;
    const LockParameters lock{&format, kFrames};
    ASSERT_EQ(meter->LockForProcess(1, &lock, 1, &lock), kOk);
    ProcessBuffer buffer{samples.data(), BufferFlags::Valid, kFrames};
    meter->Process(1, &buffer, 1, &buffer, true);
    float peaks[3] = {};
    float rms[3] = {};
    VolumeMeterLevels levels{peaks, rms, channels};
    void* view = nullptr;
    // QueryInterface adds a reference, so the view is released as well as the meter.
    ASSERT_EQ(meter->QueryInterface(XapoInterface::Parameters, &view), kOk);
    static_cast<XapoParameters*>(view)->GetParameters(&levels, sizeof(levels));
    static_cast<XapoParameters*>(view)->Release();
    for (uint32_t channel = 0; channel < channels; ++channel) {
      EXPECT_EQ(peaks[channel], peak[channel]) << channels << " channels, channel " << channel;
      // The channel that met the NaN has a NaN RMS, as the sum it went into.
      const float expected = static_cast<float>(std::sqrt(sums[channel] / kFrames));
      // NaN is unequal to itself, so that case needs its own test; other values have to match
      // exactly.
      EXPECT_TRUE(std::isnan(expected) ? std::isnan(rms[channel]) : rms[channel] == expected)
          << channels << " channels, channel " << channel << ": " << rms[channel] << " against " << expected;
    }
    meter->UnlockForProcess();
    meter->Release();
  }
}

}  // namespace

}  // namespace xaudio2_voice_test

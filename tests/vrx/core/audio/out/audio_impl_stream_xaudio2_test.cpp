#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/out/audio_impl_xaudio2.h"
#include "core/audio/engine/audio_streaming.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "core/audio/out/audio_voice_sampler_xaudio2.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "platform/xaudio2/xaudio2_voice.h"
#include "support/audio_back_end_fixture.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/audio_writer/audio_writer.h"

namespace audio_impl_stream_xaudio2_test {
namespace {

using namespace vrx::audio;
namespace xa = plat::xaudio2;

class MusicBackEnd : public test::TestBackEnd {
 public:
  using AudioImpl::bgmSampler_;
  using AudioImpl::streamingEvent_;
  using AudioImpl::streamLines_;
  using AudioImpl::streamStates_;
  AudioSamplerVoiceXAudio2* Sampler() const { return static_cast<AudioSamplerVoiceXAudio2*>(bgmSampler_); }
  xa::SourceVoice* Voice(uint32_t line) const { return Sampler()->GetSourceVoice(line); }
  uint32_t Queued(uint32_t line) const {
    xa::VoiceState state;
    Voice(line)->GetState(&state);
    return state.buffersQueued;
  }
  uint64_t Played(uint32_t line) const {
    xa::VoiceState state;
    Voice(line)->GetState(&state);
    return state.samplesPlayed;
  }
};

class MusicStreamTest : public test::AudioBackEndTest {
 protected:
  void SetUp() override {
    AudioBackEndTest::SetUp();
    std::filesystem::create_directories(dir.Join("wav"));
    directories[0] = Audio::BaseDirectory{0, dir.Path().c_str()};
    configuration.baseDirectories.Add(directories[0]);
    configuration.streamLineCount = 4;
    configuration.streamBufferSeconds = 1;
    StartDevice(backEnd);
    backEnd.ApplyVoiceSetup();
    VoiceHandle handles[1] = {};
    ASSERT_EQ(backEnd.ListVoiceHandles(handles, 1, true), 1u);
    masterHandle = handles[0];
  }
  void TearDown() override {
    StopDevice(backEnd);
    AudioBackEndTest::TearDown();
  }
  // A 16-bit file of the given samples, with a loop played `loopPasses` more times when given.
  std::vector<uint8_t> Write(const char* name, tools::audio::Bytes data, uint16_t channels, uint32_t rate,
                             tools::audio::Loop loop = {}) {
    tools::audio::WaveDescription description;
    description.channels = channels;
    description.sampleRate = rate;
    description.data = std::move(data);
    description.writeSmpl = loop.end != 0;
    if (loop.end != 0) description.loops = {loop};
    const std::vector<uint8_t> bytes = tools::audio::WriteWave(description);
    std::ofstream(dir.Join("wav/") + name + ".wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return description.data;
  }
  StreamPlayParam Request(const char* name, StreamLineId line) const {
    StreamPlayParam param;
    param.baseDirId = 0;
    param.name = name;
    param.line = line;
    param.outputVoice = masterHandle;
    param.loop = 1;
    return param;
  }
  // Runs the play handler on a command of `key` until it is Done (at most a few streaming passes).
  int32_t RunPlay(int32_t (AudioImpl::*handler)(AudioCommand&), const void* block, uint32_t size,
                  uint32_t* retries = nullptr) {
    AudioCommand* command = backEnd.AllocateCommand(true);
    SetCommandBlock(command, block, size);
    int32_t result = kCommandRetry;
    uint32_t count = 0;
    for (; count < 4 && result == kCommandRetry; ++count) {
      result = (backEnd.*handler)(*command);
      if (result == kCommandRetry) backEnd.UpdateStreaming(backEnd.bgmSampler_, nullptr);
    }
    if (retries != nullptr) *retries = count - 1;
    backEnd.FreeCommand(command);
    return result;
  }
  // One mixer pass of 10 ms with the system and streaming steps around it.
  void Step() {
    backEnd.RunSystemStep();
    backEnd.GetEngine()->StepPasses(1);
    Advance(0.01);
    backEnd.UpdateStreaming(backEnd.bgmSampler_, nullptr);
  }

  test::TempDir dir;
  Audio::BaseDirectory directories[1] = {};
  MusicBackEnd backEnd;
  VoiceHandle masterHandle = kNoVoice;
};

// The loop wraps three times through the ring, the pre-roll and the submit slots, and what the
// device hears is the file played as its loop says, sample for sample.
TEST_F(MusicStreamTest, ALoopedPieceReachesTheDeviceSampleExact) {
  constexpr uint32_t kFrames = 40000;
  const tools::audio::Bytes pcm =
      Write("theme", tools::audio::Tone(441.7, kFrames, 48000, 2), 2, 48000, tools::audio::Loop{10000, 30000, 2});
  const StreamPlayParam request = Request("theme", 0);
  uint32_t retries = 0;
  ASSERT_EQ(RunPlay(&AudioImpl::PlayBgm, &request, sizeof(request), &retries), kCommandDone);
  EXPECT_EQ(retries, 1u);  // Retry until the streaming pass opened the line
  ASSERT_NE(backEnd.Voice(0), nullptr);
  EXPECT_EQ(backEnd.Played(0), 0u);  // held silent until its data is queued

  std::vector<uint32_t> expected;  // frame indices in play order
  for (uint32_t f = 0; f < 30000; ++f) expected.push_back(f);
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t f = 10000; f < 30000; ++f) expected.push_back(f);
  }
  for (uint32_t f = 30000; f < kFrames; ++f) expected.push_back(f);

  xa::Environment::Get().ClearRecords();
  uint32_t maxQueued = 0;
  for (int i = 0; i < 260 && backEnd.Sampler()->tracks[0].inUse != 0; ++i) {
    Step();
    if (backEnd.Voice(0) != nullptr) maxQueued = std::max(maxQueued, backEnd.Queued(0));
  }
  EXPECT_EQ(backEnd.Sampler()->tracks[0].inUse, 0);  // freed after its last block
  EXPECT_LE(maxQueued, kStreamSubmitSlotCount);
  backEnd.UpdateStreaming(backEnd.bgmSampler_, nullptr);
  EXPECT_FALSE(backEnd.streamLines_[0].IsOpen());

  const std::vector<float> out = xa::Environment::Get().GetOutput();
  ASSERT_EQ(xa::Environment::Get().GetOutputChannels(), 2u);
  // The tone's first frame is silent: the piece starts one frame before the first sound.
  const auto* samples = reinterpret_cast<const int16_t*>(pcm.data());
  ASSERT_EQ(samples[0], 0);
  ASSERT_NE(samples[2], 0);
  size_t first = 0;
  while (first < out.size() && out[first] == 0.0f) ++first;
  ASSERT_GE(first, 2u);
  first = (first / 2 - 1) * 2;
  ASSERT_GE(out.size(), first + expected.size() * 2);
  // The route scales the piece by one gain; every frame is the file's frame in play order.
  const float gain = out[first + 2] / (samples[2] / 32768.0f);
  EXPECT_GT(gain, 0.1f);
  size_t mismatches = 0;
  for (size_t i = 0; i < expected.size() * 2; ++i) {
    const float want = gain * samples[expected[i / 2] * 2 + i % 2] / 32768.0f;
    if (std::fabs(out[first + i] - want) > 1e-5f) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0u);
  for (size_t i = first + expected.size() * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

// The streaming thread sleeps while an endless piece's ring is full enough: the pass that takes
// the block running it low wakes the thread, which then reads it full again.
TEST_F(MusicStreamTest, AFullRingNeedsNoWatchingAndTheBlockThatRunsItLowWakesTheStreaming) {
  Write("endless", tools::audio::Tone(441.7, 48000, 48000, 2), 2, 48000, tools::audio::Loop{0, 48000, 0});
  const StreamPlayParam request = Request("endless", 0);
  ASSERT_EQ(RunPlay(&AudioImpl::PlayBgm, &request, sizeof(request)), kCommandDone);
  backEnd.UpdateStreaming(backEnd.bgmSampler_, nullptr);
  AudioStreaming& reader = backEnd.streamLines_[0];
  ASSERT_FALSE(reader.NeedsRefill());
  EXPECT_FALSE(backEnd.StreamLinesNeedWatching());
  backEnd.streamingEvent_->WaitFor(0);  // the start request's

  uint32_t steps = 0;
  bool woken = false;
  for (; steps < 1000 && !woken; ++steps) {
    const bool low = reader.NeedsRefill();
    backEnd.RunSystemStep();
    backEnd.GetEngine()->StepPasses(1);
    Advance(0.01);
    woken = backEnd.streamingEvent_->WaitFor(0);
    // Nothing wakes the thread before the ring runs low, and the step that runs it low does.
    ASSERT_EQ(woken, !low && reader.NeedsRefill()) << steps;
  }
  ASSERT_TRUE(woken);
  EXPECT_TRUE(backEnd.StreamLinesNeedWatching());
  EXPECT_TRUE(backEnd.UpdateStreaming(backEnd.bgmSampler_, nullptr));
  EXPECT_FALSE(reader.NeedsRefill());
  EXPECT_FALSE(backEnd.StreamLinesNeedWatching());

  // A line asked to stop is watched until its track has gone and its reader closed.
  backEnd.RequestStreamStop(0);
  EXPECT_TRUE(backEnd.StreamLinesNeedWatching());
}

// A group stays silent until every line started and is ready, then its lines resume in one
// committed batch and play in step; a line that cannot open leaves the group.
TEST_F(MusicStreamTest, AGroupStartsTogetherAndAFailedLineLeavesIt) {
  Write("layer_a", tools::audio::Tone(300.0, 30000, 48000, 2), 2, 48000);
  Write("layer_c", tools::audio::Tone(500.0, 30000, 48000, 2), 2, 48000);
  StreamPlayParam entries[3] = {Request("layer_a", 0), Request("missing", 1), Request("layer_c", 2)};
  entries[1].name = nullptr;
  MultiTrackBlock block{entries, 3};
  {
    test::OutputCapture quiet;
    ASSERT_EQ(RunPlay(&AudioImpl::PlayBgmMultiTrack, &block, sizeof(block)), kCommandDone);
  }
  uint32_t group[4] = {};
  ASSERT_EQ(backEnd.FindStreamGroup(group, 4, backEnd.streamStates_[0].groupKey), 2u);
  EXPECT_EQ(group[1], 2u);
  EXPECT_FALSE(backEnd.streamStates_[1].multitrack);
  EXPECT_EQ(backEnd.Voice(1), nullptr);

  xa::Environment::Get().ClearRecords();
  backEnd.RunSystemStep();  // queues the blocks and resumes the group
  bool startsCommittedTogether = false;
  uint32_t startSet = 0;
  for (const xa::CallRecord& call : xa::Environment::Get().GetCalls()) {
    if (std::string(call.call) != "Start") continue;
    if (startSet == 0) startSet = call.operationSet;
    startsCommittedTogether = call.operationSet != 0 && call.operationSet == startSet;
  }
  EXPECT_TRUE(startsCommittedTogether);
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_GT(backEnd.Played(0), 0u);
  EXPECT_EQ(backEnd.Played(0), backEnd.Played(2));

  // A pause asked on one line reaches the group with the same fade.
  AudioCommand command;
  StreamLineFadeBlock pause{2, 0.5f, 0};
  command.block = &pause;
  command.blockSize = sizeof(pause);
  backEnd.PauseBgm(command);
  EXPECT_TRUE(backEnd.streamStates_[0].pauseRequested);
  EXPECT_FLOAT_EQ(backEnd.streamStates_[0].pauseFade, 0.5f);
  command.block = nullptr;
}

// A stop fades the track out and the reader stays open until the track is freed; the query
// reports a playing line's figures meanwhile.
TEST_F(MusicStreamTest, AStoppedLineClosesAfterItsFadeAndQueriesReportThePosition) {
  Write("field", tools::audio::Tone(440.0, 96000, 48000, 2), 2, 48000);
  const StreamPlayParam request = Request("field", 1);
  ASSERT_EQ(RunPlay(&AudioImpl::PlayBgm, &request, sizeof(request)), kCommandDone);
  for (int i = 0; i < 20; ++i) Step();
  StreamLineInfo info;
  ASSERT_TRUE(backEnd.QueryStreamLine(1, &info, nullptr));
  EXPECT_EQ(info.playing, 1);
  EXPECT_EQ(std::string(info.name), "field");
  EXPECT_EQ(info.position, backEnd.Sampler()->tracks[1].position);  // as the last system step read it
  EXPECT_GT(info.position, 0u);

  AudioCommand command;
  StreamLineFadeBlock stop{1, 0.2f, 0};
  command.block = &stop;
  command.blockSize = sizeof(stop);
  backEnd.StopBgm(command);
  command.block = nullptr;
  Step();
  EXPECT_TRUE(backEnd.streamLines_[1].IsOpen());
  for (int i = 0; i < 40 && backEnd.streamLines_[1].IsOpen(); ++i) Step();
  EXPECT_FALSE(backEnd.streamLines_[1].IsOpen());
  EXPECT_FALSE(backEnd.QueryStreamLine(1, &info, nullptr));
}

// A new voice setup stops the music as it stops every track: the lines are asked to stop, and a
// playing line lets go of its file and its ring once its track is gone, instead of holding them
// until the line is used again.
TEST_F(MusicStreamTest, AVoiceSetupStopsTheStreamLinesAndTheirReadersClose) {
  Write("long", tools::audio::Tone(440.0, 96000, 48000, 2), 2, 48000);
  const StreamPlayParam request = Request("long", 2);
  ASSERT_EQ(RunPlay(&AudioImpl::PlayBgm, &request, sizeof(request)), kCommandDone);
  for (int i = 0; i < 5; ++i) Step();
  ASSERT_TRUE(backEnd.streamLines_[2].IsOpen());

  AudioCommand command;
  VoiceBlock block{kNoVoice};
  command.group = kCommandGroupSe;
  command.code = kCommandBeginVoiceSetup;
  command.block = &block;
  command.blockSize = sizeof(block);
  command.attempts = 1;
  EXPECT_EQ(backEnd.ExecuteCommand(command), kCommandDone);
  command.block = nullptr;
  for (uint32_t line = 0; line < configuration.streamLineCount; ++line) {
    EXPECT_EQ(backEnd.streamStates_[line].state, StreamLineState::kStopRequested) << line;
  }
  for (int i = 0; i < 10 && backEnd.streamLines_[2].IsOpen(); ++i) Step();
  EXPECT_FALSE(backEnd.streamLines_[2].IsOpen());
}

// A file cut short after the line opened ends the music once the blocks read before the cut
// have played; a line the engine does not have ends the command instead of retrying for ever.
TEST_F(MusicStreamTest, AReadErrorEndsTheMusicAfterTheFilledBlocksAndAMissingLineFails) {
  Write("cut", tools::audio::Tone(440.0, 120000, 8000, 1), 1, 8000);
  const StreamPlayParam request = Request("cut", 0);
  ASSERT_EQ(RunPlay(&AudioImpl::PlayBgm, &request, sizeof(request)), kCommandDone);
  AudioStreaming& reader = backEnd.streamLines_[0];
  // Cut halfway through the second ring's worth of data.
  std::filesystem::resize_file(dir.Join("wav/cut.wav"), 44 + reader.BlockCount() * reader.BlockSize() * 3 / 2 + 100);
  for (int i = 0; i < 1000 && backEnd.Sampler()->tracks[0].inUse != 0; ++i) Step();
  EXPECT_EQ(backEnd.Sampler()->tracks[0].inUse, 0);
  EXPECT_FALSE(reader.IsOpen());

  StreamPlayParam beyond = Request("cut", 9);
  EXPECT_EQ(RunPlay(&AudioImpl::PlayBgm, &beyond, sizeof(beyond)), kCommandDone);
}

}  // namespace
}  // namespace audio_impl_stream_xaudio2_test

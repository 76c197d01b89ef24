/*
 * Runs the engine's stream lines by hand: a test files start, stop or pause requests, runs a
 * streaming pass that opens, fills or closes the readers, then runs a pause pass and compares the
 * calls it made. StreamEngine is the engine under test with its inner parts opened to the tests,
 * and StreamSampler stands where the music sampler would. Both write into the same log, so batch
 * brackets and track calls can be checked in one sequence. A request merely marks the line's
 * record, so a pass has to follow before the reader shows its effect.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/voice/audio_sampler_voice.h"
#include "core/audio/engine/audio_streaming.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/audio_writer/audio_writer.h"

namespace audio_impl_stream_test {

namespace {

namespace writer = tools::audio;
using vrx::audio::AudioImpl;
using vrx::audio::AudioSamplerVoice;
using vrx::audio::AudioStreaming;
using vrx::audio::StreamLineState;

// A music sampler with at most one voice behind it that writes its pauses,
// resumes and the engine's batches into one log.
class StreamSampler : public AudioSamplerVoice {
 public:
  // Four tracks cover the largest line count a test starts, and the logged track number is the
  // line number.
  explicit StreamSampler(std::vector<std::string>* log) : AudioSamplerVoice(4, kTypeBgm, "sys_bgm_sampler"), log_(log) {}
  bool PauseTrack(uint32_t track, float fadeTime, int32_t easing, bool keepRunning) override {
    // The fade is cut to three characters, so 1.5 is logged as "1.5" from "1.500000"; a fade of 10
    // or more would lose its decimal.
    log_->push_back("pause " + std::to_string(track) + " " + std::to_string(fadeTime).substr(0, 3) + " " +
                    std::to_string(easing) + (keepRunning ? " run" : ""));
    // Nothing is forwarded to the base class: success is reported while the track itself stays as
    // it was.
    return true;
  }
  // A stopped line's reader may close once its track has no voice. The default value matches no
  // track, so readers close on the next pass unless a test names a track here.
  bool HasNativeVoice(uint32_t track) const override { return track == voicedTrack; }
  bool StopTrack(uint32_t track, float fadeTime, int32_t easing) override {
    log_->push_back("stop " + std::to_string(track) + " " + std::to_string(fadeTime).substr(0, 3) + " " +
                    std::to_string(easing));
    return true;
  }
  bool ResumeTrack(uint32_t track, float fadeTime, int32_t easing) override {
    log_->push_back("resume " + std::to_string(track) + " " + std::to_string(fadeTime).substr(0, 3) + " " +
                    std::to_string(easing));
    return true;
  }

  uint32_t voicedTrack = 0xFFFFFFFF;  // the one track still fading out, if any

 private:
  std::vector<std::string>* log_;
};

class StreamEngine : public AudioImpl {
 public:
  // The sampler keeps the address of the log, which is why the log is declared before it: built
  // first, destroyed last.
  StreamEngine() : sampler(&log) {}
  // Finalize runs here, while the sampler, the log and the configuration still exist; by the time
  // the base destructor runs they are gone.
  ~StreamEngine() override { Finalize(); }

  void Start(uint32_t lines) {
    configuration.streamLineCount = lines;
    configuration.streamBufferSeconds = 1;
    ASSERT_TRUE(Initialize(&configuration));
    ASSERT_TRUE(CreateStreamLines());
    // The pause pass and the music handlers take no sampler argument, so the logging sampler is
    // put in as the engine's own.
    bgmSampler_ = &sampler;
  }
  void BeginDeferred() override { log.push_back("begin"); }
  void CommitDeferred() override { log.push_back("commit"); }
  // True when the pass read something, as on opening or refilling; false when the rings were left
  // alone.
  bool Pass() { return UpdateStreaming(&sampler, &voiceLock_); }
  // The calls one pause pass makes.
  std::vector<std::string> PausePass() {
    // Emptied first, so the returned list holds the calls of this pass and none from the passes or
    // commands before it.
    log.clear();
    UpdateStreamPause();
    return log;
  }
  // Runs a music command's handler on its block.
  template <typename Block>
  std::vector<std::string> Command(int32_t (AudioImpl::*handler)(vrx::audio::AudioCommand&), Block block) {
    // The block is this function's own copy and lives on the stack, so the command borrows it just
    // for the call and lets go of it before returning.
    vrx::audio::AudioCommand command;
    command.block = &block;
    log.clear();
    // Handlers must report the command as done even when its line does not exist, otherwise a
    // queue would keep it.
    EXPECT_EQ((this->*handler)(command), vrx::audio::kCommandDone);
    command.block = nullptr;
    return log;
  }
  using AudioImpl::PauseBgm;
  using AudioImpl::StopAllBgm;
  using AudioImpl::StopBgm;
  StreamLineState& Record(uint32_t line) { return streamStates_[line]; }
  AudioStreaming& Reader(uint32_t line) { return streamLines_[line]; }

  // A member rather than a local, because Initialize receives its address and it has to last until
  // Finalize.
  vrx::audio::Audio::InitParam configuration;
  std::vector<std::string> log;
  StreamSampler sampler;
};

using Calls = std::vector<std::string>;

std::string WriteMusic(const test::TempDir& dir, const char* name) {
  writer::WaveDescription description;
  description.channels = 1;
  description.sampleRate = 8000;
  // 40000 samples at 8000 a second last five seconds against a buffer of one, so a ring can be
  // emptied and refilled twice before the sound ends.
  description.data = writer::Tone(440.0, 40000, 8000, 1);
  const std::vector<uint8_t> file = writer::WriteWave(description);
  const std::string path = dir.Join(name);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before an engine opens it. Binary mode keeps newline bytes in the samples from being
  // translated.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  return path;
}

TEST(AudioImplStreamTest, PassOpensOnceRefillsBelowTheMarkAndClosesAStoppedLine) {
  test::TempDir dir;
  const std::string path = WriteMusic(dir, "theme.wav");
  StreamEngine engine;
  engine.Start(2);
  engine.RequestStreamStart(1, path.c_str(), 7, false, 0, 0);
  engine.RequestStreamStart(5, path.c_str(), 8, false, 0, 0);  // no such line: ignored

  EXPECT_TRUE(engine.Pass());
  StreamLineState& record = engine.Record(1);
  AudioStreaming& reader = engine.Reader(1);
  EXPECT_EQ(record.openResult, StreamLineState::kOpened);
  EXPECT_EQ(record.openedKey, 7u);
  // Starved is set right after opening although the ring is full: the line counts as unable to
  // sound until a block has been submitted.
  EXPECT_TRUE(record.starved);
  ASSERT_TRUE(reader.IsOpen());
  EXPECT_FALSE(reader.PrefillPending());
  EXPECT_EQ(reader.FilledCount(), reader.BlockCount());
  EXPECT_FALSE(engine.Reader(0).IsOpen());

  // A full ring is left alone and the same request is not opened again.
  const uint32_t readPos = reader.ReadPosition();
  EXPECT_FALSE(engine.Pass());
  EXPECT_EQ(reader.ReadPosition(), readPos);
  // Above 60% filled nothing is read; at it the ring is filled up again.
  const uint32_t blocks = reader.BlockCount();
  const uint32_t mark = blocks * 60 / 100;
  // With 10 blocks the mark is 6: this empties 3 and leaves 7, which is above the mark. Emptying
  // one more leaves 6 and triggers the refill. The mark is below any non-zero block count, so the
  // unsigned subtraction cannot wrap.
  for (uint32_t i = 0; i < blocks - mark - 1; ++i) reader.Blocks()[i].filled = 0;
  EXPECT_FALSE(engine.Pass());
  reader.Blocks()[blocks - mark - 1].filled = 0;
  EXPECT_TRUE(engine.Pass());
  EXPECT_EQ(reader.FilledCount(), blocks);

  engine.RequestStreamStop(1);
  // The sampler reports no voice for the track, so the reader closes in this very pass. The record
  // stays at kStopRequested afterwards.
  engine.Pass();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(record.state, StreamLineState::kStopRequested);
}

TEST(AudioImplStreamTest, FailedLineLeavesTheGroupAndPauseReachesTheRest) {
  test::TempDir dir;
  const std::string path = WriteMusic(dir, "layer.wav");
  const std::string missing = dir.Join("missing.wav");
  StreamEngine engine;
  engine.Start(4);
  engine.RequestStreamStart(0, path.c_str(), 9, true, 0, 0);
  engine.RequestStreamStart(1, missing.c_str(), 9, true, 0, 0);
  engine.RequestStreamStart(2, path.c_str(), 9, true, 0, 0);
  engine.RequestStreamStart(3, path.c_str(), 10, false, 0, 0);
  {
    // Holds back whatever the failed open prints; the scope ends with the pass so later output is
    // not swallowed.
    test::OutputCapture quiet;
    engine.Pass();
  }
  EXPECT_EQ(engine.Record(1).openResult, StreamLineState::kOpenFailed);
  uint32_t group[8] = {};
  ASSERT_EQ(engine.FindStreamGroup(group, 8, 9), 2u);
  EXPECT_EQ(group[0], 0u);
  EXPECT_EQ(group[1], 2u);
  // The result counts the entries written, not the size of the group: with room for one, a group
  // of two gives 1.
  EXPECT_EQ(engine.FindStreamGroup(group, 1, 9), 1u);

  engine.SetStreamPause(2, 0.5f, 3, true);
  for (uint32_t line : {0u, 2u}) {
    EXPECT_TRUE(engine.Record(line).pauseRequested) << line;
    EXPECT_TRUE(engine.Record(line).pauseChanged) << line;
    EXPECT_FLOAT_EQ(engine.Record(line).pauseFade, 0.5f) << line;
    EXPECT_EQ(engine.Record(line).pauseCurve, 3) << line;
  }
  EXPECT_FALSE(engine.Record(3).pauseRequested);
  // A line that is not open takes no pause.
  engine.Record(1).pauseChanged = false;
  engine.SetStreamPause(1, 0.0f, 0, true);
  EXPECT_FALSE(engine.Record(1).pauseChanged);
}

TEST(AudioImplStreamTest, StartRecordCutsTheLongPathAndResetsTheLine) {
  StreamEngine engine;
  engine.Start(1);
  // Both results are given leftover values first, so the checks below prove that a new request
  // wipes them.
  engine.Record(0).openResult = StreamLineState::kOpenFailed;
  engine.Record(0).startResult = StreamLineState::kOpened;
  const std::string longPath(400, 'a');
  engine.RequestStreamStart(0, longPath.c_str(), 3, false, 2, 100);
  const StreamLineState& record = engine.Record(0);
  // 259 characters and the terminator make 260 bytes; the rest of the 400 is dropped.
  EXPECT_EQ(std::string(record.path), longPath.substr(0, 259));
  EXPECT_EQ(record.state, StreamLineState::kStartRequested);
  EXPECT_EQ(record.openResult, StreamLineState::kOpenNone);
  EXPECT_EQ(record.startResult, StreamLineState::kOpenNone);
  // The key 3 was passed without asking for a group, so no group key is recorded.
  EXPECT_EQ(record.groupKey, StreamLineState::kNoKey);
  EXPECT_EQ(record.loopMode, 2);
  EXPECT_EQ(record.startSample, 100u);
}

TEST(AudioImplStreamTest, DryLinePausesAtOnceAndResumesWithoutFadeUnlessPaused) {
  test::TempDir dir;
  const std::string path = WriteMusic(dir, "theme.wav");
  StreamEngine engine;
  engine.Start(1);
  engine.RequestStreamStart(0, path.c_str(), 7, false, 0, 0);
  engine.Pass();
  AudioStreaming& reader = engine.Reader(0);
  EXPECT_EQ(engine.PausePass(), Calls({"pause 0 0.0 0"}));  // nothing submitted yet
  // Nothing has changed since the last pass, and an unchanged state makes no call.
  EXPECT_EQ(engine.PausePass(), Calls({}));
  reader.CountSubmitted();
  EXPECT_EQ(engine.PausePass(), Calls({"resume 0 0.0 0"}));

  // The ring runs dry: paused at once, resumed when refilled.
  for (uint32_t i = 0; i < reader.BlockCount(); ++i) reader.Blocks()[i].filled = 0;
  EXPECT_EQ(engine.PausePass(), Calls({"pause 0 0.0 0"}));
  engine.Pass();
  EXPECT_EQ(engine.PausePass(), Calls({"resume 0 0.0 0"}));

  // The game's pause keeps its fade; a dry spell meanwhile does not resume the line.
  engine.SetStreamPause(0, 1.5f, 2, true);
  EXPECT_EQ(engine.PausePass(), Calls({"pause 0 1.5 2"}));
  for (uint32_t i = 0; i < reader.BlockCount(); ++i) reader.Blocks()[i].filled = 0;
  // The dry spell issues an immediate pause although the game's own pause, with its 1.5 fade, is
  // already in force.
  EXPECT_EQ(engine.PausePass(), Calls({"pause 0 0.0 0"}));
  engine.Pass();
  // Refilling ends the dry spell but not the game's pause, so the pass repeats the pause instead
  // of resuming. The resume below takes the fade of the request that lifts the pause.
  EXPECT_EQ(engine.PausePass(), Calls({"pause 0 0.0 0"}));
  engine.SetStreamPause(0, 0.5f, 1, false);
  EXPECT_EQ(engine.PausePass(), Calls({"resume 0 0.5 1"}));
}

TEST(AudioImplStreamTest, GroupStaysSilentUntilEveryLineIsReadyThenResumesInOneBatch) {
  test::TempDir dir;
  const std::string path = WriteMusic(dir, "layer.wav");
  StreamEngine engine;
  engine.Start(3);
  for (uint32_t line = 0; line < 3; ++line) engine.RequestStreamStart(line, path.c_str(), 9, true, 0, 0);
  engine.Pass();
  // The whole group goes between one begin and one commit, and its pauses carry keepRunning,
  // unlike those of a single line. The brackets are logged even when no track call falls between
  // them.
  EXPECT_EQ(engine.PausePass(), Calls({"begin", "pause 0 0.0 0 run", "pause 1 0.0 0 run", "pause 2 0.0 0 run", "commit"}));
  for (uint32_t line = 0; line < 3; ++line) engine.Reader(line).CountSubmitted();
  // Ready data alone is not enough: the group's start must have finished on every line.
  EXPECT_EQ(engine.PausePass(), Calls({"begin", "commit"}));
  engine.Record(0).groupReady = engine.Record(1).groupReady = true;
  EXPECT_EQ(engine.PausePass(), Calls({"begin", "commit"}));
  engine.Record(2).groupReady = true;
  EXPECT_EQ(engine.PausePass(), Calls({"begin", "resume 0 0.0 0", "resume 1 0.0 0", "resume 2 0.0 0", "commit"}));

  // One dry line holds the whole group; a pause on any line pauses all with its fade.
  for (uint32_t i = 0; i < engine.Reader(1).BlockCount(); ++i) engine.Reader(1).Blocks()[i].filled = 0;
  EXPECT_EQ(engine.PausePass(), Calls({"begin", "pause 0 0.0 0 run", "pause 1 0.0 0 run", "pause 2 0.0 0 run", "commit"}));
  engine.Pass();
  EXPECT_EQ(engine.PausePass(), Calls({"begin", "resume 0 0.0 0", "resume 1 0.0 0", "resume 2 0.0 0", "commit"}));
  engine.SetStreamPause(1, 2.0f, 1, true);
  EXPECT_EQ(engine.PausePass(), Calls({"begin", "pause 0 2.0 1 run", "pause 1 2.0 1 run", "pause 2 2.0 1 run", "commit"}));
}

TEST(AudioImplStreamTest, StopFadesTheGroupAndClosesItsReadersOnceTheTracksAreGone) {
  test::TempDir dir;
  const std::string path = WriteMusic(dir, "layer.wav");
  StreamEngine engine;
  engine.Start(3);
  engine.RequestStreamStart(0, path.c_str(), 9, true, 0, 0);
  engine.RequestStreamStart(1, path.c_str(), 9, true, 0, 0);
  engine.RequestStreamStart(2, path.c_str(), 4, false, 0, 0);
  engine.Pass();

  using vrx::audio::StreamLineFadeBlock;
  engine.Command(&StreamEngine::PauseBgm, StreamLineFadeBlock{1, 0.5f, 2});
  EXPECT_TRUE(engine.Record(0).pauseRequested);
  EXPECT_FALSE(engine.Record(2).pauseRequested);

  EXPECT_EQ(engine.Command(&StreamEngine::StopBgm, StreamLineFadeBlock{1, 2.0f, 1}),
            Calls({"stop 0 2.0 1", "stop 1 2.0 1"}));
  EXPECT_EQ(engine.Record(1).state, StreamLineState::kStopRequested);
  EXPECT_EQ(engine.Record(0).state, StreamLineState::kStartRequested);  // only the line asked for
  EXPECT_EQ(engine.Command(&StreamEngine::StopBgm, StreamLineFadeBlock{7, 1.0f, 0}), Calls({}));

  EXPECT_EQ(engine.Command(&StreamEngine::StopAllBgm, vrx::audio::FadeBlock{1.0f, 0}),
            Calls({"stop 0 1.0 0", "stop 1 1.0 0", "stop 2 1.0 0"}));
  engine.sampler.voicedTrack = 0;  // still fading out
  engine.Pass();
  // A voice that is still fading needs its data, so this reader stays open and a later pass closes
  // it once the voice is gone.
  EXPECT_TRUE(engine.Reader(0).IsOpen());
  EXPECT_FALSE(engine.Reader(1).IsOpen());
  EXPECT_FALSE(engine.Reader(2).IsOpen());
  engine.sampler.voicedTrack = 0xFFFFFFFF;
  engine.Pass();
  EXPECT_FALSE(engine.Reader(0).IsOpen());
}

}  // namespace

}  // namespace audio_impl_stream_test

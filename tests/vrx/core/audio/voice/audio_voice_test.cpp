/*
 * Checks the base voice: connecting ports, walking the graph, fading, building matrices and
 * setting native sends. Most tests use a subclass that records apply calls and has settable input
 * voices, so they run on plain objects without an engine. The send and meter tests at the end
 * create a real engine whose passes are stepped by hand. Log texts are captured and compared, as
 * they are how a refused connection, a ring or a missing input is reported in detail.
 */
#include "core/audio/voice/audio_voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/audio/engine/audio_impl.h"
#include "platform/xaudio2/xaudio2_effects.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "platform/xaudio2/xaudio2_module.h"
#include "support/output_capture.h"

namespace audio_voice_test {
namespace {

using vrx::audio::AudioVoice;
constexpr float kPi = 3.14159265358979f;

// A voice whose back-end operations record their calls; its input voices are set by the test.
class RecordingVoice : public AudioVoice {
 public:
  using AudioVoice::AudioVoice;
  // The test decides through applySucceeds whether the back end reports success, which is how a
  // failed apply is simulated.
  bool ApplyOutputMatrix(uint32_t port, bool force) override {
    applied.emplace_back(port, force);
    return applySucceeds;
  }
  // Ports 0 and 1 give what the test has stored, null by default; a null input is what a missing
  // native voice looks like to the sender.
  plat::xaudio2::Voice* GetInputVoice(uint32_t inputPort) override { return inputPort < 2 ? inputs[inputPort] : nullptr; }

  std::vector<std::pair<uint32_t, bool>> applied;
  bool applySucceeds = true;
  plat::xaudio2::Voice* inputs[2] = {};
};

// Occurrences are counted without overlap, as each search resumes behind the last hit. `part` must
// not be empty, or the search would never move on.
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(AudioVoiceConnect, PortRulesLogAndLeaveTheGraphAsItWas) {
  RecordingVoice source(2, "src");
  RecordingVoice a(1, "a"), b(1, "b");
  {
    test::OutputCapture capture;
    // Port -1 asks for the first free port, so the two calls fill ports 0 and 1 in turn.
    EXPECT_TRUE(source.Connect(-1, 0.5f, &a, 0));
    EXPECT_TRUE(source.Connect(-1, 0.25f, &b, 1));
    EXPECT_EQ(capture.Debugger(), "");
  }
  EXPECT_EQ(source.ports[0].target, &a);
  EXPECT_EQ(source.ports[1].target, &b);
  EXPECT_EQ(source.GetOutputTargetPort(1), 1);
  EXPECT_EQ(source.GetOutputVolume(1), 0.25f);

  RecordingVoice c(1, "c");
  test::OutputCapture capture;
  // With no free port left, -1 is reported as full and then fails the port number check as well.
  // Both messages are expected, in that order.
  EXPECT_FALSE(source.Connect(-1, 1.0f, &c, 0));
  const std::string full = "ボイス(src) これ以上ボイスを接続できません。";
  const std::string invalid = "ボイス(src) port:-1 出力ポート番号が不正です。";
  const std::string log = capture.Debugger();
  ASSERT_NE(log.find(full), std::string::npos) << log;
  EXPECT_GT(log.find(invalid), log.find(full)) << log;
  capture.Clear();
  EXPECT_FALSE(source.Connect(2, 1.0f, &c, 0));
  EXPECT_NE(capture.Debugger().find("ボイス(src) port:2 出力ポート番号が不正です。"), std::string::npos);
  // The refused calls must leave targets and volumes as they were; port 0 still has the 0.5 of its
  // first connection.
  EXPECT_EQ(source.ports[0].target, &a);
  EXPECT_EQ(source.ports[1].target, &b);
  EXPECT_EQ(source.GetOutputVolume(0), 0.5f);

  // A port without a voice: nothing happens and nothing is said.
  RecordingVoice portless(0, "none");
  capture.Clear();
  EXPECT_FALSE(portless.Connect(-1, 1.0f, &a, 0));
  EXPECT_EQ(capture.Debugger(), "");
}

TEST(AudioVoiceConnect, OnlySystemVoicesFeedOneTargetFromTwoPorts) {
  RecordingVoice user(3, "bus"), target(1, "rev");
  ASSERT_TRUE(user.Connect(0, 1.0f, &target, 0));
  test::OutputCapture capture;
  // Between two user voices a target may appear on one port only. The message names both the port
  // already in use and the refused one, here 0 and 2.
  EXPECT_FALSE(user.Connect(2, 1.0f, &target, 0));
  EXPECT_NE(capture.Debugger().find("現在のバージョンではボイス出力先に同一ボイスを複数含めることはできません。(SrcVoice=\"bus\", "
                                    "OutputPort=0,2, TargetVoice=\"rev\")"),
            std::string::npos)
      << capture.Debugger();
  EXPECT_EQ(user.ports[2].target, nullptr);

  RecordingVoice root(3, "*sys_root*");
  // The same double connection is allowed as soon as either end is a system voice; here it is the
  // source.
  root.system = true;
  EXPECT_TRUE(root.Connect(0, 1.0f, &target, 0));
  EXPECT_TRUE(root.Connect(1, 1.0f, &target, 0));
  // A system target may also be fed twice by a user voice.
  RecordingVoice master(1, "master");
  master.system = true;
  EXPECT_TRUE(user.Connect(1, 1.0f, &master, 0));
  EXPECT_TRUE(user.Connect(2, 1.0f, &master, 0));
}

// The build's cycle check: from each target of the root, with the root alone on the path.
bool CheckFromRoot(AudioVoice& root) {
  bool found = false;
  for (uint32_t i = 0; i < root.portCount; ++i) {
    if (root.ports[i].target == nullptr) continue;
    // The path starts afresh for each target, with the root as its one entry, so voices seen on
    // one branch do not count as repeats on the next.
    AudioVoice* path[vrx::audio::kMaxVoicePathDepth] = {&root};
    // The call stands left of the || on purpose: the other way round, a ring found on the first
    // port would keep later ports from being walked and reported.
    found = root.ports[i].target->FindCycle(path, 1) || found;
  }
  return found;
}

TEST(AudioVoiceGraph, ARingIsReportedOnceForEachVoiceInTheRootsPortOrder) {
  RecordingVoice root(2, "root"), a(1, "va"), b(1, "vb");
  root.system = true;
  root.Connect(0, 1.0f, &a, 0);
  root.Connect(1, 1.0f, &b, 0);
  a.Connect(0, 1.0f, &b, 0);
  b.Connect(0, 1.0f, &a, 0);
  test::OutputCapture capture;
  // From port 0 the walk goes va, vb and back to va, so va is reported; from port 1 it goes vb,
  // va, vb and reports vb. Each start names only the voice it meets again, which gives one message
  // per voice.
  EXPECT_TRUE(CheckFromRoot(root));
  const std::string log = capture.Debugger();
  const std::string cycleA = "ボイス「va」で循環接続を検出しました", cycleB = "ボイス「vb」で循環接続を検出しました";
  EXPECT_EQ(CountOf(log, cycleA), 1u) << log;
  EXPECT_EQ(CountOf(log, cycleB), 1u) << log;
  EXPECT_LT(log.find(cycleA), log.find(cycleB));
}

TEST(AudioVoiceGraph, APathOf33VoicesIsTooLong) {
  for (const uint32_t length : {32u, 33u}) {
    // The path holds 32 voices. With 33 the last one, v32, no longer fits and is named in the
    // message, but the result stays false: too long is not a ring.
    SCOPED_TRACE(length);
    std::vector<std::unique_ptr<RecordingVoice>> chain;
    for (uint32_t i = 0; i < length; ++i) {
      chain.push_back(std::make_unique<RecordingVoice>(1, std::string("v").append(std::to_string(i)).c_str()));
      if (i > 0) chain[i - 1]->Connect(0, 1.0f, chain[i].get(), 0);
    }
    test::OutputCapture capture;
    AudioVoice* path[vrx::audio::kMaxVoicePathDepth] = {};
    EXPECT_FALSE(chain[0]->FindCycle(path, 0));
    const bool tooLong = capture.Debugger().find("ボイス「v32」までの接続経路が長すぎます") != std::string::npos;
    EXPECT_EQ(tooLong, length == 33) << capture.Debugger();
  }
}

TEST(AudioVoiceGraph, DepthsFlagsUpstreamAndOrder) {
  // root -> A; A -> B and A -> C -> B; B feeds the side chain of D.
  RecordingVoice root(1, "root"), a(2, "a"), b(1, "b"), c(1, "c"), d(1, "d");
  root.system = true;
  root.Connect(0, 1.0f, &a, 0);
  a.Connect(0, 1.0f, &b, 0);
  a.Connect(1, 1.0f, &c, 0);
  c.Connect(0, 1.0f, &b, 0);
  b.Connect(0, 1.0f, &d, 1);
  // Stale depths show that the reset works; a 99 left in place would be seen below.
  for (AudioVoice* v : {&a, &b, &c, &d}) v->depth = 99;
  a.ResetDepth();
  // Voice b is reached from a at depth 20 and through c at 30. It has to end at 30, behind both
  // voices that feed it, and d follows at 40.
  a.AssignDepth(root.depth + 10);
  EXPECT_EQ(a.depth, 10u);
  EXPECT_EQ(c.depth, 20u);
  EXPECT_EQ(b.depth, 30u);
  EXPECT_EQ(d.depth, 40u);

  AudioVoice* list[vrx::audio::kMaxCollectedVoices] = {};
  // The root itself is not in the list, and b is there once although two paths lead to it.
  const uint32_t count = root.CollectVoices(list, false, 0);
  ASSERT_EQ(count, 4u);
  // Swapping the ends makes sure the sort has something to do, whatever order the collection came
  // in.
  std::swap(list[0], list[3]);
  AudioVoice::SortByDepth(list, count);
  EXPECT_EQ(list[0], &a);
  EXPECT_EQ(list[1], &c);
  EXPECT_EQ(list[2], &b);
  EXPECT_EQ(list[3], &d);

  a.AddFlags(0x10);
  b.AddFlags(vrx::audio::kVoiceFlagNo3d | 0x01000000);
  d.AddFlags(0x4);  // behind a side-chain input: not collected
  root.AddFlags(0x8);
  // The flags of a and of the voices behind its main inputs are joined: 0x10 from a, 0x01000000
  // and the no-3D bit 1 from b. The 0x4 of d stays out.
  EXPECT_EQ(a.CollectFlags(), 0x01000011u);
  // The root's own 0x8 is not part of its result, which equals that of a.
  EXPECT_EQ(root.CollectFlags(), 0x01000011u);
  b.RemoveFlags(0x01000000);
  EXPECT_EQ(c.CollectFlags(), 1u);

  EXPECT_TRUE(AudioVoice::HasUpstreamUserVoice(&b, &root));
  EXPECT_TRUE(AudioVoice::HasUpstreamUserVoice(&c, &root));
  EXPECT_FALSE(AudioVoice::HasUpstreamUserVoice(&a, &root));  // only the system root feeds it
  EXPECT_FALSE(AudioVoice::HasUpstreamUserVoice(&d, &root));  // fed on its side chain only
  // Reaches does follow side chains, unlike the flag collection: d can only be reached through
  // one.
  EXPECT_TRUE(root.Reaches(&d));
  EXPECT_FALSE(d.Reaches(&a));
}

// What counts here is mainly that the calls return. A walk that did not notice voices it had
// already visited would circle between a and b for good. Voice c lies outside the ring, so
// searches for it have to go all the way round before giving up.
TEST(AudioVoiceGraph, WalksOfARingEnd) {
  RecordingVoice a(1, "a"), b(1, "b");
  a.Connect(0, 1.0f, &b, 0);
  b.Connect(0, 1.0f, &a, 0);
  a.AddFlags(2);
  a.ResetDepth();
  a.AssignDepth(10);
  EXPECT_EQ(a.CollectFlags(), 2u);
  RecordingVoice c(0, "c");
  EXPECT_FALSE(AudioVoice::HasUpstreamUserVoice(&c, &a));
  EXPECT_FALSE(a.Reaches(&c));
}

// Fades ------------------------------------------------------------------------------------------

TEST(AudioVoiceFades, SettersFadeByExactStepsAndKeepTheEasingOnMinusOne) {
  RecordingVoice voice(2, "v");
  voice.SetVolume(0.0f, 1.0f, 1);  // quadratic in
  // Quadratic in: half-way a quarter of the change is done, 1 - 0.25 = 0.75.
  voice.Update(0.5f, false);
  EXPECT_FLOAT_EQ(voice.GetVolume(), 0.75f);
  // The new fade starts at the value reached, and -1 keeps the curve: 0.75 + 0.25 * 0.25 = 0.8125
  // half-way.
  voice.SetVolume(1.0f, 1.0f, -1);  // from 0.75, still quadratic
  voice.Update(0.5f, false);
  EXPECT_FLOAT_EQ(voice.GetVolume(), 0.8125f);
  // The step is longer than the 0.5 s left; the fade stops exactly at its target, while the clock
  // takes the full step.
  voice.Update(0.75f, false);
  EXPECT_FLOAT_EQ(voice.GetVolume(), 1.0f);
  EXPECT_DOUBLE_EQ(voice.clock, 1.75);
  voice.SetOutputVolume(1, 0.2f, 0.0f, 0);  // at once
  EXPECT_FLOAT_EQ(voice.GetOutputVolume(1), 0.2f);
  voice.SetOutputVolume(1, 1.0f, 2.0f, 77);  // an unknown curve is linear
  // Half-way on a straight line from 0.2 to 1.0 lies 0.6.
  voice.Update(1.0f, false);
  EXPECT_FLOAT_EQ(voice.GetOutputVolume(1), 0.6f);
  // Port 5 does not exist. The setter ignores it, and the getters answer with 0 and -1 instead of
  // reading past the ports.
  voice.SetOutputVolume(5, 0.3f, 0.0f, 0);
  EXPECT_EQ(voice.GetOutputVolume(5), 0.0f);
  EXPECT_EQ(voice.GetOutputTargetPort(5), -1);
  EXPECT_FALSE(voice.SetOutputPanAngle(2, 1.0f, 0.0f, 0));
}

TEST(AudioVoiceFades, PanIsKeptAsAnAngleAndReadBackAsMinusItsSine) {
  const struct {
    float pan;
    float angle;
    float readBack;
  } cases[] = {
      {1.0f, -kPi / 2.0f, 1.0f},      {-1.0f, kPi / 2.0f, -1.0f},         {0.0f, 0.0f, 0.0f},
      {0.5f, -kPi / 4.0f, 0.7071068f}, {3.0f, -kPi / 2.0f, 1.0f},  // clamped
  };
  RecordingVoice voice(1, "v");
  // Pan is turned into an angle in a straight line, -pan * pi / 2, but read back through a sine.
  // The two agree only at -1, 0 and 1: a pan of 0.5 comes back as 0.7071, so a value read back
  // must not be set again as if it were the same.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pan);
    voice.SetOutputPan(0, c.pan, 0.0f, 0);
    EXPECT_FLOAT_EQ(voice.GetOutputPanAngle(0), c.angle);
    EXPECT_NEAR(voice.GetOutputPan(0), c.readBack, 1e-6f);
  }
}

TEST(AudioVoiceFades, OutputsAreAppliedWhileDirtyOrForced) {
  RecordingVoice voice(3, "v");
  voice.Update(0.1f, false);
  EXPECT_FALSE(voice.volumeDirty);
  // A failed apply has to leave the outputs dirty, or the change would be lost.
  voice.applySucceeds = false;
  voice.ApplyOutputs(false);
  EXPECT_TRUE(voice.outputsDirty);  // the back end failed: tried again next time
  voice.applySucceeds = true;
  voice.ApplyOutputs(false);
  EXPECT_FALSE(voice.outputsDirty);
  voice.ApplyOutputs(false);
  voice.ApplyOutputs(true);
  // The second value is the force flag the back end received. Dirty outputs are applied as forced
  // even if the caller passed false, so the failed try and its repeat both show true. The third
  // call finds clean outputs and passes false on; the last is forced by the caller.
  const std::vector<std::pair<uint32_t, bool>> expected = {{3, true}, {3, true}, {3, false}, {3, true}};
  EXPECT_EQ(voice.applied, expected);
}

// Matrices ---------------------------------------------------------------------------------------

TEST(AudioVoiceMatrix, OutputAndPanMatricesByChannelCounts) {
  // Matrices have one row per destination channel, so with 6 sources the right-to-right entry is
  // at 1 * 6 + 1 = 7. Panning takes from one side what it gives the other: full right turns 0.5
  // and 0.5 into 0 and 1. Blend scales that shift: in the fourth case 0.5 * 2 = 1 becomes 0.5 and
  // 1.5. With one destination the pan has no effect, and two sources are averaged, 0.8 / 2 = 0.4.
  const struct {
    uint32_t destination, source;
    float volume, gain, angle, blend;
    std::vector<float> matrix;
  } cases[] = {
      {2, 2, 0.5f, 1.0f, 0.0f, 1.0f, {0.5f, 0.0f, 0.0f, 0.5f}},
      {2, 2, 0.5f, 1.0f, -kPi / 2.0f, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f}},  // full right
      {2, 1, 0.5f, 1.0f, kPi / 2.0f, 1.0f, {1.0f, 0.0f}},               // full left
      {2, 1, 0.5f, 2.0f, -kPi / 2.0f, 0.5f, {0.5f, 1.5f}},              // half blended, doubled
      {1, 1, 1.0f, 1.0f, -kPi / 2.0f, 1.0f, {1.0f}},
      {1, 2, 0.8f, 1.0f, 0.0f, 1.0f, {0.4f, 0.4f}},
      {6, 2, 1.0f, 1.0f, 0.0f, 1.0f, {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},  // no level beyond two
      {2, 6, 1.0f, 1.0f, 0.0f, 1.0f, {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.destination << "x" << c.source << " angle " << c.angle);
    // The 9 is a marker: an entry the function failed to write would keep it and miss the
    // comparison, even where 0 is expected.
    std::vector<float> out(c.destination * c.source, 9.0f);
    EXPECT_EQ(AudioVoice::BuildPanMatrix(out.data(), c.destination, c.source, c.volume, c.gain, c.angle, c.blend),
              out.size());
    ASSERT_EQ(out.size(), c.matrix.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.matrix[i], 1e-6f) << i;
  }
  float none[1] = {9.0f};
  // With a channel count of 0 the result is 0 entries, and the buffer is left untouched.
  EXPECT_EQ(AudioVoice::BuildOutputMatrix(none, 0, 1.0f, 1.0f, 2), 0u);
  EXPECT_EQ(none[0], 9.0f);
}

// Native sends -------------------------------------------------------------------------------------

class AudioVoiceSends : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace plat::xaudio2;
    Environment::Get().Reset();
    // Manual passes and recording are switched on before the engine exists, so no pass runs on its
    // own and no call is missed.
    Environment::Get().SetManualPasses(true);
    Environment::Get().SetRecording(true);
    const ModuleHandle module = LoadModule(kLibraryName, kLoadFromSystemFolder);
    const auto create = EntryAs<CreateWithVersionInfoProc>(FindEntry(module, kEntryCreateWithVersionInfo));
    ASSERT_NE(create, nullptr);
    ASSERT_EQ(create(&engine_, 0, kDefaultProcessor, kSystemVersionWin10), kOk);
    // The mastering voice must exist before the submix voices: given no send list, XAudio2
    // connects those to it by default.
    ASSERT_EQ(engine_->CreateMasteringVoice(&master_, 2, 48000, 0, nullptr, nullptr, kCategoryGameEffects), kOk);
    // The sending voice is at stage 0 and its targets at stage 1, as a send must lead to a higher
    // stage.
    ASSERT_EQ(engine_->CreateSubmixVoice(&source_, 2, 48000, 0, 0, nullptr, nullptr), kOk);
    for (SubmixVoice*& input : inputs_) ASSERT_EQ(engine_->CreateSubmixVoice(&input, 2, 48000, 0, 1, nullptr, nullptr), kOk);
  }
  void TearDown() override {
    // Releasing the engine frees its voices too, so they are not destroyed one by one. The null
    // check covers a SetUp that failed early, after which TearDown still runs.
    if (engine_ != nullptr) engine_->Release();
    plat::xaudio2::Environment::Get().Reset();
  }
  float LastSendCount() {
    // -1 means that no send list was set at all, which differs from a list with 0 entries. The
    // loop runs through all calls so that the latest one wins.
    float count = -1.0f;
    for (const auto& call : plat::xaudio2::Environment::Get().GetCalls()) {
      if (std::string(call.call) == "SetOutputVoices" && call.voice == source_->GetSerial()) count = call.values[0];
    }
    return count;
  }

  plat::xaudio2::Engine* engine_ = nullptr;
  plat::xaudio2::MasteringVoice* master_ = nullptr;
  plat::xaudio2::SubmixVoice* source_ = nullptr;
  plat::xaudio2::SubmixVoice* inputs_[10] = {};
};

TEST_F(AudioVoiceSends, OnlyPortsZeroToSevenAreSent) {
  RecordingVoice voice(10, "bus");
  std::vector<std::unique_ptr<RecordingVoice>> targets;
  for (uint32_t i = 0; i < 10; ++i) {
    targets.push_back(std::make_unique<RecordingVoice>(1, "t"));
    targets.back()->inputs[0] = inputs_[i];
    // All ten connections are accepted; the limit of eight applies only when the sends are passed
    // to the native voice.
    ASSERT_TRUE(voice.Connect(static_cast<int32_t>(i), 1.0f, targets.back().get(), 0));
  }
  EXPECT_EQ(voice.ApplySends(source_, "bus"), plat::xaudio2::kOk);
  EXPECT_EQ(LastSendCount(), 8.0f);
  EXPECT_EQ(voice.ClearSends(source_, "bus"), plat::xaudio2::kOk);
  EXPECT_EQ(LastSendCount(), 0.0f);
  // A null native voice is answered with the voice's own error code.
  EXPECT_EQ(voice.ClearSends(nullptr, "bus"), vrx::audio::kErrorNullVoice);
}

TEST_F(AudioVoiceSends, AMissingInputIsLeftOutWithItsMessage) {
  RecordingVoice voice(2, "bus"), main(1, "main"), side(1, "comp");
  main.inputs[0] = inputs_[0];
  voice.Connect(0, 1.0f, &main, 0);
  // The target's input 1 is null, so this port cannot be sent. The call still succeeds with the
  // one remaining send; the log is the only sign that something was left out.
  voice.Connect(1, 1.0f, &side, 1);
  test::OutputCapture capture;
  EXPECT_EQ(voice.ApplySends(source_, "bus"), plat::xaudio2::kOk);
  EXPECT_EQ(LastSendCount(), 1.0f);
  const std::string log = capture.Debugger();
  EXPECT_NE(log.find("ボイス「bus」port:1 出力先ボイス(comp)の入力ポート(1)が見つかりません"), std::string::npos) << log;
  EXPECT_NE(log.find("サイドチェインを想定していた場合は接続先ボイスのサイドチェインが有効になっているか確認してください。"),
            std::string::npos);
}

TEST_F(AudioVoiceSends, MeterLevelsAreReadFromTheVoicesMeter) {
  using namespace plat::xaudio2;
  Xapo* meter = nullptr;
  ASSERT_EQ(CreateVolumeMeter(&meter), kOk);
  const EffectDescriptor descriptor{meter, true, 2};
  const EffectChain chain{1, &descriptor};
  ASSERT_EQ(source_->SetEffectChain(&chain), kOk);
  // The effect chain holds its own reference to the meter, so the creator's reference can be given
  // up here.
  meter->Release();
  SourceVoice* tone = nullptr;
  const WaveFormat format{kFormatFloat, 2, 48000, 48000 * 8, 8, 32, 0};
  SendDescriptor send{0, source_};
  const VoiceSends sends{1, &send};
  // The send list routes the tone into the metered voice alone. Its format takes 8 bytes per
  // frame, two channels of 4 bytes.
  ASSERT_EQ(engine_->CreateSourceVoice(&tone, &format, 0, 2.0f, nullptr, &sends, nullptr), kOk);
  std::vector<float> samples(4800 * 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 == 0 ? 0.5f : -0.25f;  // left 0.5, right -0.25
  Buffer buffer;
  buffer.audioData = reinterpret_cast<const uint8_t*>(samples.data());
  buffer.audioBytes = static_cast<uint32_t>(samples.size() * sizeof(float));
  ASSERT_EQ(tone->SubmitSourceBuffer(&buffer), kOk);
  ASSERT_EQ(tone->Start(), kOk);
  engine_->StepPasses(2);
  // Kinds 0 and 1 give the highest peak, 0.5 from the left channel. Kind 2 averages the squares
  // over the channels asked for: the left alone gives 0.5, both give sqrt((0.25 + 0.0625) / 2),
  // about 0.395. No channels or an unknown kind give 0.
  const struct {
    uint32_t channels, kind;
    float level;
  } cases[] = {
      {2, 0, 0.5f}, {2, 1, 0.5f}, {1, 2, 0.5f}, {2, 2, std::sqrt((0.25f + 0.0625f) / 2.0f)}, {0, 2, 0.0f}, {2, 3, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, kind " << c.kind);
    EXPECT_NEAR(AudioVoice::ReadMeterLevel(source_, c.channels, 0, c.kind), c.level, 1e-5f);
  }
  EXPECT_EQ(AudioVoice::ReadMeterLevel(nullptr, 2, 0, 1), 0.0f);
  EXPECT_EQ(AudioVoice::ReadMeterLevel(source_, 2, 3, 1), 0.0f);  // no such effect
  // The tone reads straight from `samples`, so it has to be gone before the vector is.
  tone->DestroyVoice();
}

}  // namespace
}  // namespace audio_voice_test

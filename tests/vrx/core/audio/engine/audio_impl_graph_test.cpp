#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/audio/engine/audio_impl.h"
#include "core/audio/effect/audio_reverb_param.h"
#include "core/audio/effect/audio_voice_efx_delay.h"
#include "core/audio/effect/audio_voice_efx_reverb.h"
#include "core/audio/voice/audio_voice_mastermix.h"
#include "core/audio/voice/audio_voice_submix.h"
#include "core/debug/debug_dump.h"
#include "platform/xaudio2/xaudio2_environment.h"
#include "support/audio_back_end_fixture.h"
#include "support/output_capture.h"

namespace audio_impl_graph_test {
namespace {

using namespace vrx::audio;
namespace xa = plat::xaudio2;

// Voice-graph commands run as the sound-effect thread runs them, on the device of the fixture.
class AudioGraphTest : public test::AudioBackEndTest {
 protected:
  // The device starts after the base fixture is up, and TearDown undoes the two in the opposite
  // order, so the device stops while the fixture around it still stands.
  void SetUp() override {
    test::AudioBackEndTest::SetUp();
    StartDevice(backEnd);
  }
  void TearDown() override {
    StopDevice(backEnd);
    test::AudioBackEndTest::TearDown();
  }
  // Executes the command before returning, so its block can point at a local copy. The block size
  // comes from the template type, which therefore has to be the block type that belongs to the
  // code.
  template <typename Block>
  int32_t Run(uint32_t code, const Block& block, uint32_t attempts = 1) {
    AudioCommand command;
    command.group = kCommandGroupSe;
    command.code = code;
    Block copy = block;
    command.block = &copy;
    command.blockSize = sizeof(copy);
    command.attempts = attempts;
    return backEnd.ExecuteCommand(command);
  }
  int32_t Begin() { return Run(kCommandBeginVoiceSetup, VoiceBlock{kNoVoice}); }
  // The handle is allocated first and returned whatever the command answers. A refused creation
  // therefore still gives a handle, and the refusal shows in the debugger text alone.
  VoiceHandle Create(const char* name, int32_t kind) {
    const VoiceHandle handle = backEnd.AllocateVoiceHandle();
    Run(kCommandCreateVoice, CreateVoiceBlock{name, kind, handle, 0});
    return handle;
  }
  // Ends the setup as the command thread retries it, with a system step after the first attempt.
  int32_t End(int32_t* retries) {
    *retries = 0;
    // The attempt number travels with the command and rises before each retry. The limit keeps a
    // setup that is not applied from hanging the test: after attempt 10 the loop ends with 9
    // retries and kCommandRetry as the result.
    uint32_t attempt = 1;
    int32_t result = Run(kCommandEndVoiceSetup, VoiceBlock{kNoVoice}, attempt);
    while (result == kCommandRetry && attempt < 10) {
      ++*retries;
      // The clock and the system step move once, after the first attempt. Later rounds merely ask
      // again, so one step has to be enough to apply the setup.
      if (attempt == 1) {
        Advance(0.05);
        backEnd.RunSystemStep();
      }
      result = Run(kCommandEndVoiceSetup, VoiceBlock{kNoVoice}, ++attempt);
    }
    return result;
  }
  // How %p prints is up to the C library, so expected messages take the pointer text from the same
  // conversion instead of assuming a width or a prefix.
  static std::string Pointer(const void* voice) {
    char text[32];
    std::snprintf(text, sizeof(text), "%p", voice);
    return text;
  }

  test::TestBackEnd backEnd;
};

TEST_F(AudioGraphTest, ASetupBuildsItsVoicesOnTheMixerOnceTheSystemThreadAppliesIt) {
  EXPECT_EQ(Begin(), kCommandDone);
  const VoiceHandle a = Create("bus_a", kVoiceKindSubmix);
  const VoiceHandle b = Create("bus_b", kVoiceKindSubmix);
  const VoiceHandle reverb = Create("rev", kVoiceKindEfxReverb);
  const VoiceHandle delay = Create("dly", kVoiceKindEfxDelay);
  for (VoiceHandle voice : {a, b, reverb, delay}) {
    Run(kCommandConnectVoiceToMaster, ConnectToMasterBlock{voice, 0, 0.0f, 1});
  }
  // Output 1 of bus a goes to input 0 of the reverb at -6 dB, since its output 0 already leads to
  // the master. This edge alone lifts the reverb one level above the other voices.
  Run(kCommandConnectVoice, ConnectVoiceBlock{a, 1, -6.0f, reverb, 0});
  // The counts below concern the native voices made while the setup ends, so records from the
  // device start are dropped first.
  xa::Environment::Get().ClearRecords();
  int32_t retries = 0;
  EXPECT_EQ(End(&retries), kCommandDone);
  EXPECT_GE(retries, 1);
  // Bus a feeds the reverb: the buses and the delay at depth 10, the reverb at 20 and the master
  // mix, rebuilt, at 30, each voice after the voices it feeds.
  std::vector<uint32_t> stages;
  uint32_t masterPorts = 0;
  for (const xa::VoiceRecord& voice : xa::Environment::Get().GetVoices()) {
    if (voice.kind != xa::VoiceKind::Submix) continue;
    // A master record must turn up before any other submix: if one came later, stages would no
    // longer be empty here.
    if (voice.stage == 30) {
      EXPECT_EQ(stages.size(), 0u);
      ++masterPorts;
    } else {
      stages.push_back(voice.stage);
    }
  }
  EXPECT_EQ(masterPorts, kMasterMixPortCount);
  // The stages sit just above the depths: the three voices at depth 10 account for 11 three times
  // and 12 twice, and the reverb at depth 20 for the single 21.
  ASSERT_EQ(stages.size(), 6u);
  EXPECT_EQ(stages[0], 21u);  // the reverb before the voices feeding it
  // Sorting loses the creation order, which is why the first element is checked beforehand. Voices
  // of equal depth may come in any order.
  std::sort(stages.begin(), stages.end());
  EXPECT_EQ(stages, (std::vector<uint32_t>{11, 11, 11, 12, 12, 21}));
  AudioVoice* busA = nullptr;
  {
    VoiceInfo info;
    ASSERT_TRUE(backEnd.GetVoiceInfo(a, &info));
    EXPECT_STREQ(info.name, "bus_a");
    EXPECT_EQ(info.kind, kVoiceKindSubmix);
    EXPECT_NEAR(info.outputs[1].volumeDb, -6.0f, 1e-4f);
    // Port 1 of the root is taken to hold the first voice created in the setup. The same port is
    // looked at again after the second Begin, where it has to be empty.
    busA = backEnd.GetRootVoice()->ports[1].target;
  }
  ASSERT_NE(busA, nullptr);
  EXPECT_NE(busA->GetInputVoice(0), nullptr);
  // A second setup forgets every handle and voice of the first.
  test::OutputCapture capture;
  Begin();
  Run(kCommandSetVoiceVolume, VoiceVolumeBlock{a, -3.0f, 0.0f, 0});
  char expected[96];
  // The old handle is still printed in full, while the pointer is null because it no longer leads
  // to a voice.
  std::snprintf(expected, sizeof(expected), "ボイスハンドルが無効です。(handle=0x%08x, ptr=%p)", a,
                static_cast<void*>(nullptr));
  EXPECT_NE(capture.Debugger().find(expected), std::string::npos);
  EXPECT_EQ(backEnd.GetRootVoice()->ports[1].target, nullptr);
  // Closes the second setup too, so the device is not stopped with a setup open.
  End(&retries);
}

// A ring X -> Y -> X keeps only its own two voices silent: the master mix and the voices outside
// the ring (W, which the ring feeds, among them) get their native voices and their order, so the
// rest of the graph still reaches the device.
TEST_F(AudioGraphTest, ACycleSilencesOnlyTheVoicesOnIt) {
  Begin();
  const VoiceHandle x = Create("ring_x", kVoiceKindSubmix);
  const VoiceHandle y = Create("ring_y", kVoiceKindSubmix);
  const VoiceHandle z = Create("bus_z", kVoiceKindSubmix);
  const VoiceHandle w = Create("bus_w", kVoiceKindSubmix);
  Run(kCommandConnectVoice, ConnectVoiceBlock{x, 0, 0.0f, y, 0});
  Run(kCommandConnectVoice, ConnectVoiceBlock{y, 0, 0.0f, x, 0});
  // Output 1 of ring_y leaves the ring. It gives bus_w an input from a voice without a depth of
  // its own, which must not hold bus_w back.
  Run(kCommandConnectVoice, ConnectVoiceBlock{y, 1, 0.0f, w, 0});
  Run(kCommandConnectVoiceToMaster, ConnectToMasterBlock{z, 0, 0.0f, 1});
  Run(kCommandConnectVoiceToMaster, ConnectToMasterBlock{w, 0, 0.0f, 1});
  test::OutputCapture capture;
  int32_t retries = 0;
  // A cycle is reported in the debugger text, yet the setup still ends as done and not as a
  // failure.
  EXPECT_EQ(End(&retries), kCommandDone);
  EXPECT_NE(capture.Debugger().find("で循環接続を検出しました"), std::string::npos);

  struct Want {
    const char* name;
    bool native;
    uint32_t depth;
  };
  // The ring adds no level: bus_w stays at 10 although ring_y feeds it, and the master follows at
  // 20, not at 30 as in the test with a bus feeding a reverb. The zeros of the ring voices are
  // placeholders, since depth is compared for native voices alone.
  const Want wants[] = {{"ring_x", false, 0}, {"ring_y", false, 0}, {"bus_z", true, 10}, {"bus_w", true, 10},
                        {"sys_mastermix", true, 20}};
  AudioVoice* root = backEnd.GetRootVoice();
  for (const Want& want : wants) {
    AudioVoice* voice = nullptr;
    // Voices are found by name, as the handles give no pointer. Empty ports are skipped, and the
    // names have to be unique because a later match replaces an earlier one.
    for (uint32_t i = 0; i < root->portCount; ++i) {
      AudioVoice* target = root->ports[i].target;
      if (target != nullptr && std::string(target->name.name) == want.name) voice = target;
    }
    ASSERT_NE(voice, nullptr) << want.name;
    EXPECT_EQ(voice->GetInputVoice(0) != nullptr, want.native) << want.name;
    if (want.native) {
      EXPECT_EQ(voice->depth, want.depth) << want.name;
    }
  }
}

TEST_F(AudioGraphTest, CommandsRefuseWhatTheGraphCannotTake) {
  test::OutputCapture capture;
  // Outside a setup.
  Run(kCommandCreateVoice, CreateVoiceBlock{"late", kVoiceKindSubmix, kNoVoice, 0});
  // Handles 0 and 1 come from no Create call here; the message looked for is the one about the
  // missing setup.
  Run(kCommandConnectVoice, ConnectVoiceBlock{0, 0, 0.0f, 1, 0});
  EXPECT_NE(capture.Debugger().find("ボイスの作成はボイスセットアップ中のみ可能です。"), std::string::npos);
  EXPECT_NE(capture.Debugger().find("ボイスの接続はボイスセットアップ中のみ可能です。"), std::string::npos);

  Begin();
  // The capture is cleared between cases, so a message from an earlier command cannot satisfy a
  // later check.
  capture.Clear();
  Create("system", kVoiceKindMasterMix);
  EXPECT_NE(capture.Debugger().find("システム系のボイスは作成できません。"), std::string::npos);
  capture.Clear();
  // An unknown kind leaves no debugger text at all, unlike the system kind just above.
  Create("unknown", 6);
  EXPECT_EQ(capture.Debugger(), "");
  const VoiceHandle bus = Create("bus", kVoiceKindSubmix);
  const VoiceHandle delay = Create("dly", kVoiceKindEfxDelay);
  Run(kCommandConnectVoice, ConnectVoiceBlock{bus, 0, 0.0f, bus, 0});
  EXPECT_NE(capture.Debugger().find("接続元ボイスと接続先ボイスが同じです"), std::string::npos);
  capture.Clear();
  Run(kCommandConnectVoice, ConnectVoiceBlock{kNoVoice, 0, 0.0f, bus, 0});
  EXPECT_NE(capture.Debugger().find("ボイスハンドルが無効です。(handle1=0xffffffff, ptr="), std::string::npos);
  capture.Clear();
  Run(kCommandSetReverbParam, ReverbBlock{delay, ReverbParam(1)});
  AudioVoice* delayVoice = nullptr;
  // The expected message contains the voice's address, so the delay is looked up by its kind. This
  // works because the setup has a single delay voice.
  for (uint32_t i = 0; i < backEnd.GetRootVoice()->portCount; ++i) {
    AudioVoice* voice = backEnd.GetRootVoice()->ports[i].target;
    if (voice != nullptr && voice->kind == kVoiceKindEfxDelay) delayVoice = voice;
  }
  ASSERT_NE(delayVoice, nullptr);
  EXPECT_NE(capture.Debugger().find("指定されたボイスはEFXリバーブボイスではありません。(handle=0x" + [&] {
              char hex[16];
              std::snprintf(hex, sizeof(hex), "%08x", delay);
              return std::string(hex);
            }() + ", ptr=" + Pointer(delayVoice) + ")"),
            std::string::npos);
  capture.Clear();
  Run(kCommandSetFilterParam, FilterParamBlock{delay, 0, kFilterLowPass, 500.0f, 1.0f, 0.0f, 0});
  EXPECT_NE(capture.Debugger().find("フィルタモジュールを持っていません。"), std::string::npos);
  // The parameters can be read back before the setup ends. The delay time is compared exactly, as
  // 120 is stored and not computed.
  Run(kCommandSetDelayParam, DelayParamBlock{delay, 0.25f, 120.0f});
  DelayParam delayParam;
  bool enabled = false;
  ASSERT_TRUE(backEnd.GetDelayParam(delay, &delayParam, &enabled));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(delayParam.delay, 120.0f);
  int32_t retries = 0;
  End(&retries);
}

TEST_F(AudioGraphTest, TheListenerFrontIsNormalisedForTheSamplerOnly) {
  // A front of zero length has no direction, so the sampler gets -1 on z while the listener record
  // keeps the zeros it was given.
  Run(kCommandSetListener, ListenerBlock{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}});
  EXPECT_EQ(backEnd.GetSeSampler()->listenerFront[2], -1.0f);
  ListenerRecord record;
  backEnd.GetListener(&record);
  EXPECT_EQ(record.front.z, 0.0f);
  EXPECT_EQ(record.position.y, 2.0f);
  // The front (0, 3, 4) has length 5, so the sampler's y becomes 3 / 5 = 0.6 and the record still
  // holds 4 on z.
  Run(kCommandSetListener, ListenerBlock{{0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 4.0f}});
  EXPECT_FLOAT_EQ(backEnd.GetSeSampler()->listenerFront[1], 0.6f);
  backEnd.GetListener(&record);
  EXPECT_EQ(record.front.z, 4.0f);
}

// The listing as written to a dump file, line by line.
std::vector<std::string> GraphDumpLines(test::TestBackEnd& backEnd, bool includeSystem) {
  // The listing is written and read through one temporary FILE, so the rewind between the two is
  // required: without it reading would start at the end. A line longer than the buffer would come
  // back as two.
  std::FILE* file = std::tmpfile();
  vrx::DebugDump dump(file, false);
  backEnd.DumpVoices(&dump, backEnd.GetRootVoice(), includeSystem);
  std::rewind(file);
  std::vector<std::string> lines;
  char text[4096];
  while (std::fgets(text, sizeof(text), file) != nullptr) {
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  std::fclose(file);
  return lines;
}

// Compares whole lines, so padding counts: the spaces in "<Submix   > a" are part of what is
// checked.
bool GraphHasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(AudioGraphTest, TheDumpListsVoicesAndRoutesWithSideChainsMarked) {
  Begin();
  const VoiceHandle a = Create("a", kVoiceKindSubmix);
  const VoiceHandle b = Create("b", kVoiceKindSubmix);
  Run(kCommandConnectVoiceToMaster, ConnectToMasterBlock{a, 0, 0.0f, 0});
  // Input 1 of bus a is the side chain; the dump marks this route and leaves the one into input 0
  // plain.
  Run(kCommandConnectVoice, ConnectVoiceBlock{b, 0, 0.0f, a, 1});
  // Built by hand and hung on the root directly, to give the dump a kind for which it has no
  // label. It counts as a user voice, which together with a and b makes three.
  auto* odd = new AudioVoice(2, "odd");
  odd->kind = 7;
  backEnd.GetRootVoice()->Connect(-1, 1.0f, odd, 0);
  int32_t retries = 0;
  End(&retries);

  const std::vector<std::string> all = GraphDumpLines(backEnd, true);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0], std::string(64, '-'));
  EXPECT_EQ(all[1], "Audio Voice List:");
  EXPECT_TRUE(GraphHasLine(all, "<Submix   > a"));
  EXPECT_TRUE(GraphHasLine(all, "<MasterMix> sys_mastermix"));
  EXPECT_TRUE(GraphHasLine(all, "<unknown> odd"));
  EXPECT_TRUE(GraphHasLine(all, "SystemVoice: 2"));
  EXPECT_TRUE(GraphHasLine(all, "UserVoice: 3"));
  EXPECT_TRUE(GraphHasLine(all, "Audio Voice Route List:"));
  EXPECT_TRUE(GraphHasLine(all, "[a](Out:0) -> (In:0)[sys_mastermix]"));
  EXPECT_TRUE(GraphHasLine(all, "[b](Out:0) -> (In:1)[a] // SideChain"));

  // Leaving out the system voices shortens the voice list and its counts, but a route from a user
  // voice into the master mix is still listed.
  const std::vector<std::string> users = GraphDumpLines(backEnd, false);
  EXPECT_FALSE(GraphHasLine(users, "SystemVoice: 2"));
  EXPECT_FALSE(GraphHasLine(users, "<MasterMix> sys_mastermix"));
  EXPECT_TRUE(GraphHasLine(users, "UserVoice: 3"));
  EXPECT_TRUE(GraphHasLine(users, "[a](Out:0) -> (In:0)[sys_mastermix]"));
}

}  // namespace
}  // namespace audio_impl_graph_test

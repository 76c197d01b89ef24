// The sound commands of group 6: the voice-graph commands' values as the engine gets them, the
// selector commands, and the music commands and waits.
#include "script/staging/script_command_sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/audio/audio.h"
#include "core/audio/audio_impl.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "sound/sound_music.h"
#include "support/output_capture.h"
#include "tenvo/support/staging_command_fixture.h"

namespace script_command_sound_test {
namespace {

using tenvo::script::CommandSound;
using tenvo::script::Thread;
using vrx::audio::AudioCommand;

// Goes first to Start and Result with the command's index after it, and also fetches the group
// object itself, so the indices below are positions in this one group.
constexpr uint32_t kGroup = 6;

// Lines busy while the test says so; plays recorded by line.
class SoundLines final : public tenvo::sound::MusicEngine {
 public:
  // The range check comes before busy is read, so a line such as -1 or 16 answers idle instead of
  // indexing outside the array. On false neither name nor position is written.
  bool QueryLine(int32_t line, char (&name)[kNameSize], int32_t* position) const override {
    if (line < 0 || line >= 16 || !busy[line]) return false;
    std::snprintf(name, sizeof(name), "x");
    if (position != nullptr) *position = 0;
    return true;
  }
  // Records only the line and leaves busy alone, so a play here does not make a later wait hold. A
  // test sets busy itself.
  void PlayBgm(const vrx::audio::StreamPlayParam& p) override { plays.push_back(p.line); }
  void PlayBgmMultiTrack(const vrx::audio::StreamPlayParam*, uint32_t) override {}
  void StopBgm(int32_t, float) override {}
  void SetBgmVolume(int32_t, float, float) override {}
  bool busy[16] = {};
  std::vector<int32_t> plays;
};

class SoundCommandTest : public staging_test::StagingCommandFixture {
 protected:
  // The base fixture is set up first and the music is installed on top of it. TearDown undoes the
  // two in reverse order.
  void SetUp() override {
    StagingCommandFixture::SetUp();
    tenvo::sound::Music::SetInstance(&music_);
  }
  void TearDown() override {
    // The static instance points at a member of this fixture, so it is cleared before the fixture
    // is destroyed. Otherwise the next test would start with a dangling pointer.
    tenvo::sound::Music::SetInstance(nullptr);
    StagingCommandFixture::TearDown();
  }
  // The commands the group queued to the engine from now on.
  std::vector<AudioCommand*> Queued(size_t from) const {
    // `from` is the size of engine_->commands noted earlier and must not exceed the present size.
    // The result is a snapshot of pointers, so commands queued later need a new call.
    return std::vector<AudioCommand*>(engine_->commands.begin() + static_cast<std::ptrdiff_t>(from),
                                      engine_->commands.end());
  }
  // The cast is unchecked. The Block type has to be the one that belongs to the command's code,
  // which is why most tests compare the code before they read the block.
  template <typename Block>
  static const Block& BlockOf(const AudioCommand* command) {
    return *static_cast<const Block*>(command->block);
  }

  // Declared before music_, which takes its address, so it is built first and destroyed last.
  SoundLines lines_;
  tenvo::sound::Music music_{&lines_};
};

// A voice is made once per bus; a new setup forgets the old handles so that "sound.Init" can run
// again; a bus outside the map is refused.
TEST_F(SoundCommandTest, VoicesBindTheBusMapOnceAndANewSetupStartsItAfresh) {
  // Created before the first command so that both refusal messages, checked at the end of the
  // first round, are caught.
  test::OutputCapture capture;
  const size_t before = engine_->commands.size();
  Start(kGroup, 0, {});
  Start(kGroup, 2, {"5", "3", "0", "\"reverb_bus\""});
  const vrx::audio::VoiceHandle first = sounds_.GetBusVoice(5);
  EXPECT_NE(first, vrx::audio::kNoVoice);
  // Bus 5 already has a voice. The handle must stay the same, and the name "again" must not reach
  // the engine.
  Start(kGroup, 2, {"5", "3", "0", "\"again\""});
  EXPECT_EQ(sounds_.GetBusVoice(5), first);
  Start(kGroup, 2, {"300", "3", "0", "\"far\""});
  Start(kGroup, 1, {});
  const std::vector<AudioCommand*> queued = Queued(before);
  // Five commands were started but only three are queued: begin, one create and end. The second
  // create for bus 5 and the one for bus 300 end in the log instead.
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0]->code, vrx::audio::kCommandBeginVoiceSetup);
  EXPECT_EQ(queued[0]->flags, vrx::audio::kCommandFlagEndsBatch);
  EXPECT_EQ(queued[1]->code, vrx::audio::kCommandCreateVoice);
  EXPECT_STREQ(BlockOf<vrx::audio::CreateVoiceBlock>(queued[1]).name, "reverb_bus");
  // The engine is told the same handle that the bus map hands out, so later commands for bus 5
  // address the voice created here.
  EXPECT_EQ(BlockOf<vrx::audio::CreateVoiceBlock>(queued[1]).handle, first);
  EXPECT_EQ(queued[2]->code, vrx::audio::kCommandEndVoiceSetup);
  ASSERT_EQ(engine_->waits.size(), 2u);  // each setup command waited for
  const std::string log = capture.Debugger();
  EXPECT_NE(log.find("既に作成済みのボイスです(id = 5)"), std::string::npos);
  EXPECT_NE(log.find("ボイスIDが範囲外です(id = 300)"), std::string::npos);

  Start(kGroup, 0, {});
  EXPECT_EQ(sounds_.GetBusVoice(5), vrx::audio::kNoVoice);
  // The same create that would be refused as a duplicate is accepted now, because the second setup
  // emptied the map.
  Start(kGroup, 2, {"5", "3", "0", "\"reverb_bus\""});
  EXPECT_NE(sounds_.GetBusVoice(5), vrx::audio::kNoVoice);
}

TEST_F(SoundCommandTest, ReverbValuesAreClampedAndUnknownPresetsRefused) {
  const size_t before = engine_->commands.size();
  // room, room HF, HF reference, decay, decay HF, reflections, reflections delay, reverb, reverb
  // delay, diffusion, density
  Start(kGroup, 7, {"3", "500.0", "-20000.0", "10.0", "30.0", "1.0", "0.0", "0.0", "0.0", "0.5", "0.0", "50.0"});
  const std::vector<AudioCommand*> queued = Queued(before);
  ASSERT_EQ(queued.size(), 1u);
  ASSERT_EQ(queued[0]->code, vrx::audio::kCommandSetReverbParam);
  const vrx::audio::ReverbParam& reverb = BlockOf<vrx::audio::ReverbBlock>(queued[0]).reverb;
  // Each value is limited to its own range: 500 falls to 0, -20000 rises to -10000, the HF
  // reference 10 rises to 20 and the decay 30 falls to 20.
  EXPECT_EQ(reverb.room, 0.0f);
  EXPECT_EQ(reverb.roomHF, -10000.0f);
  EXPECT_EQ(reverb.hfReference, 20.0f);
  EXPECT_EQ(reverb.decayTime, 20.0f);
  // The two delays have different limits. The reflections delay of 0 rises to 0.001, while the
  // reverb delay of 0.5 falls to 0.1.
  EXPECT_EQ(reverb.reflectionsDelay, 0.001f);
  EXPECT_EQ(reverb.reverbDelay, 0.1f);
  EXPECT_EQ(reverb.diffusion, 0.1f);
  // Already in range, so it passes through unchanged.
  EXPECT_EQ(reverb.density, 50.0f);
  // Presets 31 and -1 lie outside the table at either end and queue nothing. The count stays at 1,
  // which is the reverb command from above, until preset 2 adds a second.
  Start(kGroup, 8, {"3", "31"});
  Start(kGroup, 8, {"3", "-1"});
  EXPECT_EQ(Queued(before).size(), 1u);
  Start(kGroup, 8, {"3", "2"});
  EXPECT_EQ(Queued(before).size(), 2u);
}

TEST_F(SoundCommandTest, VoiceFlagBitsArePackedAndBusMinusOneDoesNothing) {
  struct Case {
    int32_t bits;
    uint32_t flags;
  };
  // Bit 0 is kept as 0x1, bit 1 gives 0x01000000, bit 2 gives 0x02000000 and bit 3 sets both of
  // those. So 9, which is bits 3 and 0, packs to 0x03000001. Bits from 4 up add nothing: 0x101
  // leaves just 0x1, and 0xFE leaves 0x03000000.
  for (const Case& c : {Case{9, 0x03000001u}, Case{4, 0x02000000u}, Case{2, 0x01000000u}, Case{0x101, 0x1u},
                        Case{0xFE, 0x03000000u}}) {
    EXPECT_EQ(CommandSound::PackVoiceFlags(c.bits), c.flags) << c.bits;
  }
  const size_t before = engine_->commands.size();
  Start(kGroup, 25, {"-1", "9"});
  Start(kGroup, 26, {"-1", "9"});
  EXPECT_TRUE(Queued(before).empty());
  // Bus 4 gets no voice in this test and the command is still queued. Only the bus number -1 is
  // dropped on the way.
  Start(kGroup, 25, {"4", "9"});
  const std::vector<AudioCommand*> queued = Queued(before);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0]->code, vrx::audio::kCommandSetVoiceFlags);
  EXPECT_EQ(BlockOf<vrx::audio::VoiceFlagsBlock>(queued[0]).bits, 0x03000001u);
}

TEST_F(SoundCommandTest, DelayIsSentInMillisecondsAndSelectorsWithoutCriteriaMatchNothing) {
  const size_t before = engine_->commands.size();
  Start(kGroup, 10, {"2", "0.25", "0.5"});
  Start(kGroup, 21, {"-1", "-1", "0.5"});
  const std::vector<AudioCommand*> queued = Queued(before);
  ASSERT_EQ(queued.size(), 2u);
  // The script gives 0.25 seconds and the engine gets 250. The feedback beside it is not scaled.
  EXPECT_EQ(BlockOf<vrx::audio::DelayParamBlock>(queued[0]).delay, 250.0f);
  EXPECT_EQ(BlockOf<vrx::audio::DelayParamBlock>(queued[0]).feedback, 0.5f);
  const vrx::audio::SeSelector& selector = BlockOf<vrx::audio::StopSeBlock>(queued[1]).selector;
  // Both -1 arguments leave the selector without tags, voice and name. Passed on as a tag or a
  // bus, they would count as criteria.
  EXPECT_EQ(selector.tagCount, 0u);
  EXPECT_EQ(selector.voice, vrx::audio::kNoVoice);
  EXPECT_EQ(selector.name, nullptr);
}

TEST_F(SoundCommandTest, EntriesEndAt45AndMusicCommandsReachTheMusic) {
  vrx::script::command::CommandBase* group = tenvo::script::Manager::GetInstance()->GetCommandGroup(kGroup);
  ASSERT_NE(group, nullptr);
  // All bits set is the answer when no index is free, so the group's table is filled without gaps.
  EXPECT_EQ(group->FindUnusedIndex(), 0xFFFFFFFFu);
  for (uint32_t index : {0u, 28u, 44u}) EXPECT_EQ(group->GetFlags(index), 1u) << index;
  const size_t before = engine_->commands.size();
  Thread* thread = Start(kGroup, 28, {});
  EXPECT_TRUE(WentOn(thread));
  EXPECT_TRUE(Queued(before).empty());
  // One past the last entry, 44. Execute has to report false rather than run anything.
  EXPECT_FALSE(group->Execute(thread, 45));

  // Tracks outside the table play nothing; a waited track holds the script while it is busy.
  Start(kGroup, 29, {"0", "0.0", "-1", "0.0", "0", "0"});
  Start(kGroup, 29, {"0", "0.0", "16", "0.0", "0", "0"});
  // The third argument is the track, tried just below and just above the 16 lines. An empty record
  // shows that neither play reached the engine.
  EXPECT_TRUE(lines_.plays.empty());
  EXPECT_TRUE(WentOn(Start(kGroup, 31, {"1"})));
  // The same wait on track 1 went on a moment ago while the line was idle, so the busy flag alone
  // makes the difference.
  lines_.busy[1] = true;
  Thread* waiting = Start(kGroup, 31, {"1"});
  EXPECT_TRUE(Waiting(waiting));
  EXPECT_EQ(Result(kGroup, 43, {"0", "1"}).GetInt(), 1);
  EXPECT_EQ(Result(kGroup, 43, {"0", "2"}).GetInt(), 0);
}

// Without a voice row or a chara nothing plays: the query answers 0 and the wait goes on at once.
TEST_F(SoundCommandTest, VoiceQueriesWithoutAPlayAnswerIdle) {
  for (const char* chr : {"65535", "1234"}) {
    EXPECT_EQ(Result(kGroup, 44, {chr, "0"}).GetInt(), 0) << chr;
    // No Run follows Start, so the wait has to be over within the call that began it.
    EXPECT_TRUE(WentOn(Start(kGroup, 37, {chr, "0"}))) << chr;
  }
}

}  // namespace
}  // namespace script_command_sound_test

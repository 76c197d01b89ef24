// The sound commands of group 6: the voice-graph commands' values as the engine gets them, the
// selector commands, the plays on charas and map objects, the voices and random voices, the
// ambience switches, and the music commands and waits.
#include "script/staging/script_command_sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_env_sound_actor.h"
#include "datatable/world/datatable_sound.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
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

constexpr uint32_t kGroup = 6;

// Lines busy while the test says so; plays recorded by line.
class SoundLines final : public tenvo::sound::MusicEngine {
 public:
  bool QueryLine(int32_t line, char (&name)[kNameSize], int32_t* position) const override {
    if (line < 0 || line >= 16 || !busy[line]) return false;
    std::snprintf(name, sizeof(name), "x");
    if (position != nullptr) *position = 0;
    return true;
  }
  void PlayBgm(const vrx::audio::StreamPlayParam& p) override { plays.push_back(p.line); }
  void PlayBgmMultiTrack(const vrx::audio::StreamPlayParam*, uint32_t) override {}
  void StopBgm(int32_t, float) override {}
  void SetBgmVolume(int32_t, float, float) override {}
  bool busy[16] = {};
  std::vector<int32_t> plays;
};

class SoundCommandTest : public staging_test::StagingCommandFixture {
 protected:
  void SetUp() override {
    StagingCommandFixture::SetUp();
    tenvo::sound::Music::SetInstance(&music_);
  }
  void TearDown() override {
    tenvo::sound::Music::SetInstance(nullptr);
    StagingCommandFixture::TearDown();
  }
  // The commands the group queued to the engine from now on.
  std::vector<AudioCommand*> Queued(size_t from) const {
    return std::vector<AudioCommand*>(engine_->commands.begin() + static_cast<std::ptrdiff_t>(from),
                                      engine_->commands.end());
  }
  template <typename Block>
  static const Block& BlockOf(const AudioCommand* command) {
    return *static_cast<const Block*>(command->block);
  }

  SoundLines lines_;
  tenvo::sound::Music music_{&lines_};
};

constexpr int32_t kSe = 7;
constexpr int32_t kVoice = 100;
constexpr uint32_t kHeroId = 12;
const std::string kHero = std::to_string(kHeroId);

// Sound-effect row 7 ("se_7") and voice row 100 ("v100"); plays read back from the engine.
class SoundPlayTest : public SoundCommandTest {
 protected:
  void SetUp() override {
    SoundCommandTest::SetUp();
    LoadSoundEffects({kSe});
    LoadRows(tenvo::datatable::kHolderVoice, "VoiceTableData", sizeof(tenvo::datatable::VoiceTableData),
             {table_test::Row().U32(0, kVoice).Str(8, "v100")});
    ClearSoundEffects();
  }
  // The plays queued since the last ClearSoundEffects, by file name.
  std::vector<vrx::audio::PlayParam> Plays() const {
    std::vector<vrx::audio::PlayParam> plays;
    for (const AudioCommand* command : engine_->commands) {
      if (const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(command)) plays.push_back(*play);
    }
    return plays;
  }
  static void ExpectAt(const vrx::audio::PlayParam& play, const vmath::Vector3& at, const std::string& what) {
    EXPECT_EQ(play.spatial.enabled, 1) << what;
    EXPECT_NEAR(play.spatial.position.x, at.x, 1e-4f) << what;
    EXPECT_NEAR(play.spatial.position.y, at.y, 1e-4f) << what;
    EXPECT_NEAR(play.spatial.position.z, at.z, 1e-4f) << what;
  }
  // A map object of the field scene whose model root stands at `at`.
  tenvo::fieldmap::ObjectActor* AddObject(const char* name, const vmath::Vector3& at) {
    auto* object = new tenvo::fieldmap::ObjectActor();
    object->SetName(name);
    auto* instance = new vrx::ModelInstance(nullptr, 0);
    object->modelInstance = instance;
    auto* root = new vrx::DAGNode();
    root->transform.worldMatrix = vmath::Matrix4::Translation(at);
    instance->SetRoot(root);
    Field().GetScene()->AddActor(object, vrx::kSceneAddNoNode);
    return object;
  }
};

// A voice is made once per bus; a new setup forgets the old handles so that "sound.Init" can run
// again; a bus outside the map is refused.
TEST_F(SoundCommandTest, VoicesBindTheBusMapOnceAndANewSetupStartsItAfresh) {
  test::OutputCapture capture;
  const size_t before = engine_->commands.size();
  Start(kGroup, 0, {});
  Start(kGroup, 2, {"5", "3", "0", "\"reverb_bus\""});
  const vrx::audio::VoiceHandle first = sounds_.GetBusVoice(5);
  EXPECT_NE(first, vrx::audio::kNoVoice);
  Start(kGroup, 2, {"5", "3", "0", "\"again\""});
  EXPECT_EQ(sounds_.GetBusVoice(5), first);
  Start(kGroup, 2, {"300", "3", "0", "\"far\""});
  Start(kGroup, 1, {});
  const std::vector<AudioCommand*> queued = Queued(before);
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0]->code, vrx::audio::kCommandBeginVoiceSetup);
  EXPECT_EQ(queued[0]->flags, vrx::audio::kCommandFlagEndsBatch);
  EXPECT_EQ(queued[1]->code, vrx::audio::kCommandCreateVoice);
  EXPECT_STREQ(BlockOf<vrx::audio::CreateVoiceBlock>(queued[1]).name, "reverb_bus");
  EXPECT_EQ(BlockOf<vrx::audio::CreateVoiceBlock>(queued[1]).handle, first);
  EXPECT_EQ(queued[2]->code, vrx::audio::kCommandEndVoiceSetup);
  ASSERT_EQ(engine_->waits.size(), 2u);  // each setup command waited for
  const std::string log = capture.Debugger();
  EXPECT_NE(log.find("既に作成済みのボイスです(id = 5)"), std::string::npos);
  EXPECT_NE(log.find("ボイスIDが範囲外です(id = 300)"), std::string::npos);

  Start(kGroup, 0, {});
  EXPECT_EQ(sounds_.GetBusVoice(5), vrx::audio::kNoVoice);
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
  EXPECT_EQ(reverb.room, 0.0f);
  EXPECT_EQ(reverb.roomHF, -10000.0f);
  EXPECT_EQ(reverb.hfReference, 20.0f);
  EXPECT_EQ(reverb.decayTime, 20.0f);
  EXPECT_EQ(reverb.reflectionsDelay, 0.001f);
  EXPECT_EQ(reverb.reverbDelay, 0.1f);
  EXPECT_EQ(reverb.diffusion, 0.1f);
  EXPECT_EQ(reverb.density, 50.0f);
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
  for (const Case& c : {Case{9, 0x03000001u}, Case{4, 0x02000000u}, Case{2, 0x01000000u}, Case{0x101, 0x1u},
                        Case{0xFE, 0x03000000u}}) {
    EXPECT_EQ(CommandSound::PackVoiceFlags(c.bits), c.flags) << c.bits;
  }
  const size_t before = engine_->commands.size();
  Start(kGroup, 25, {"-1", "9"});
  Start(kGroup, 26, {"-1", "9"});
  EXPECT_TRUE(Queued(before).empty());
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
  EXPECT_EQ(BlockOf<vrx::audio::DelayParamBlock>(queued[0]).delay, 250.0f);
  EXPECT_EQ(BlockOf<vrx::audio::DelayParamBlock>(queued[0]).feedback, 0.5f);
  const vrx::audio::SeSelector& selector = BlockOf<vrx::audio::StopSeBlock>(queued[1]).selector;
  EXPECT_EQ(selector.tagCount, 0u);
  EXPECT_EQ(selector.voice, vrx::audio::kNoVoice);
  EXPECT_EQ(selector.name, nullptr);
}

TEST_F(SoundCommandTest, EntriesEndAt45AndMusicCommandsReachTheMusic) {
  vrx::script::command::CommandBase* group = tenvo::script::Manager::GetInstance()->GetCommandGroup(kGroup);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->FindUnusedIndex(), 0xFFFFFFFFu);
  for (uint32_t index : {0u, 28u, 44u}) EXPECT_EQ(group->GetFlags(index), 1u) << index;
  const size_t before = engine_->commands.size();
  Thread* thread = Start(kGroup, 28, {});
  EXPECT_TRUE(WentOn(thread));
  EXPECT_TRUE(Queued(before).empty());
  EXPECT_FALSE(group->Execute(thread, 45));

  // Tracks outside the table play nothing; a waited track holds the script while it is busy.
  Start(kGroup, 29, {"0", "0.0", "-1", "0.0", "0", "0"});
  Start(kGroup, 29, {"0", "0.0", "16", "0.0", "0", "0"});
  EXPECT_TRUE(lines_.plays.empty());
  EXPECT_TRUE(WentOn(Start(kGroup, 31, {"1"})));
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
    EXPECT_TRUE(WentOn(Start(kGroup, 37, {chr, "0"}))) << chr;
  }
}

// Sound effects on map objects: the named object's root (or a node under it) places (x, y, z).
TEST_F(SoundPlayTest, ObjectSoundsPlayOnTheObjectsNodes) {
  AddObject("crate", vmath::Vector3(10.0f, 0.0f, 0.0f));
  const auto run = [this](const char* object, const char* node) {
    Start(kGroup, 27, {"7", object, "1.0", "2.0", "3.0", node, "30.0", "0.0", "0.0", "0.0", "1.0", "-1", "0", "5"});
  };
  run("\"barrel\"", "\"\"");
  EXPECT_TRUE(Logged("マップオブジェクトが見つかりません(obj = barrel)")) << LogText();
  run("\"crate\"", "\"n\"");
  EXPECT_TRUE(Logged("マップオブジェクトのノードが見つかりません(obj = crate, node = n)")) << LogText();
  EXPECT_TRUE(Plays().empty());
  run("\"crate\"", "\"\"");
  const std::vector<vrx::audio::PlayParam> plays = Plays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_STREQ(plays[0].name, "se_7");
  ExpectAt(plays[0], vmath::Vector3(11.0f, 2.0f, 3.0f), "root");
  EXPECT_EQ(plays[0].spatial.farDistance, 30.0f);
}

// Where a chara's sound effect plays: the point for no chara, a node of the chara's model, the
// chara itself; a missing node or chara plays nothing.
TEST_F(SoundPlayTest, CharaSoundsResolveTheirPoint) {
  DeclareCharas({{kHeroId, tenvo::chara::kCharaKindNpc, vmath::Vector3(4.0f, 0.0f, 6.0f)}});
  tenvo::chara::Actor* hero = MakeChara(kHeroId);
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(hero->modelInstance, nullptr);
  const vrx::DAGNode* head = hero->modelInstance->GetRoot()->Find("Head");
  ASSERT_NE(head, nullptr);
  const vmath::Vector3 onHead = (head->transform.worldMatrix * vmath::Vector4(1.0f, 0.0f, 0.0f, 1.0f)).GetXYZ();
  struct Case {
    std::string chr;
    const char* node;
    bool plays;
    vmath::Vector3 at;
  };
  const Case cases[] = {
      {"0xFFFF", "\"Head\"", true, vmath::Vector3(1.0f, 0.0f, 0.0f)},
      {kHero, "\"Head\"", true, onHead},
      {kHero, "\"\"", true, vmath::Vector3(4.0f, 0.0f, 6.0f)},
      {kHero, "\"Tail\"", false, vmath::Vector3(0.0f)},
      {"999", "\"\"", false, vmath::Vector3(0.0f)},
  };
  for (const Case& c : cases) {
    const std::string what = c.chr + " " + c.node;
    ClearSoundEffects();
    Start(kGroup, 18, {"7", c.chr, "1.0", "0.0", "0.0", c.node, "0.0", "0.0", "0.0", "0.0", "1.0", "-1", "0", "0"});
    const std::vector<vrx::audio::PlayParam> plays = Plays();
    ASSERT_EQ(plays.size(), c.plays ? 1u : 0u) << what;
    if (c.plays) ExpectAt(plays[0], c.at, what);
  }
  EXPECT_TRUE(Logged("ノードが見つかりません(Tail)")) << LogText();
}

// The enveloped plays take the whole envelope, skip their five unread arguments and route to the
// given bus and tag.
TEST_F(SoundPlayTest, EnvelopedPlaysCarryTheirEnvelope) {
  sounds_.SetBusVoice(9, 42);
  Start(kGroup, 17, {"7", "-3.0", "0.1", "0.8", "0.2", "0.5", "0.3", "0.25", "1.5", "1", "1", "1", "1", "1", "9",
                     "2", "77"});
  Start(kGroup, 19, {"7", "0xFFFF", "1.0", "2.0", "3.0", "\"\"", "40.0", "-3.0", "0.1", "0.8", "0.2", "0.5", "0.3",
                     "0.25", "1.5", "1", "1", "1", "1", "1", "9", "2", "77"});
  const std::vector<vrx::audio::PlayParam> plays = Plays();
  ASSERT_EQ(plays.size(), 2u);
  for (const vrx::audio::PlayParam& play : plays) {
    EXPECT_EQ(play.envelope.enabled, 1);
    EXPECT_FLOAT_EQ(play.envelope.attackTime, 0.1f);
    EXPECT_FLOAT_EQ(play.envelope.attackLevel, 0.8f);
    EXPECT_FLOAT_EQ(play.envelope.decayTime, 0.2f);
    EXPECT_FLOAT_EQ(play.envelope.sustainLevel, 0.5f);
    EXPECT_FLOAT_EQ(play.envelope.releaseTime, 0.3f);
    EXPECT_FLOAT_EQ(play.volume, -3.0f);
    EXPECT_FLOAT_EQ(play.pan, 0.25f);
    EXPECT_FLOAT_EQ(play.pitch, 1.5f);
    EXPECT_EQ(play.outputVoice, 42u);
    EXPECT_EQ(play.outputPort, 2);
    EXPECT_EQ(play.tags[0], 77u);
  }
  EXPECT_EQ(plays[0].spatial.enabled, 0);
  ExpectAt(plays[1], vmath::Vector3(1.0f, 2.0f, 3.0f), "enveloped on a point");
}

// Random voices draw from the field map's generator: one candidate always plays, a 0 among two
// plays nothing about half the time, too few arguments play nothing.
TEST_F(SoundPlayTest, RandomVoicesDrawFromTheFieldGenerator) {
  struct Case {
    uint32_t index;
    std::vector<std::string> arguments;
    int low;
    int high;
  };
  const Case cases[] = {
      {34, {"0xFFFF", "100"}, 100, 100},
      {34, {"0xFFFF", "100", "0"}, 35, 65},
      {34, {"0xFFFF"}, 0, 0},
      {35, {"0xFFFF", "1.0", "2.0", "3.0", "20.0", "100"}, 100, 100},
      {35, {"0xFFFF", "1.0", "2.0", "3.0", "20.0"}, 0, 0},
  };
  for (const Case& c : cases) {
    Field().random.seed(5);
    ClearSoundEffects();
    for (int i = 0; i < 100; ++i) Start(kGroup, c.index, c.arguments);
    const std::vector<vrx::audio::PlayParam> plays = Plays();
    const int played = static_cast<int>(plays.size());
    EXPECT_GE(played, c.low) << c.index << " " << c.arguments.size();
    EXPECT_LE(played, c.high) << c.index << " " << c.arguments.size();
    for (const vrx::audio::PlayParam& play : plays) {
      EXPECT_STREQ(play.name, "v100");
      EXPECT_EQ(play.pitch, 1.0f);
      if (c.index == 35) ExpectAt(play, vmath::Vector3(1.0f, 2.0f, 3.0f), "random at");
    }
  }
}

// A found chara speaks its own voice (kept, so the wait and the query see it), from its head for
// the positioned play; without a chara the voice plays for the code as speaker.
TEST_F(SoundPlayTest, VoicesPlayAsTheCharasOwn) {
  DeclareCharas({{kHeroId, tenvo::chara::kCharaKindNpc, vmath::Vector3(4.0f, 0.0f, 6.0f)}});
  tenvo::chara::Actor* hero = MakeChara(kHeroId);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(Result(kGroup, 44, {kHero, "0"}).GetInt(), 0);
  Start(kGroup, 32, {kHero, "100", "-2.0", "0.0", "1.0", "-1", "0"});
  EXPECT_NE(hero->voiceHandles[0], -1);
  EXPECT_EQ(Result(kGroup, 44, {kHero, "0"}).GetInt(), 1);
  EXPECT_TRUE(Waiting(Start(kGroup, 37, {kHero, "0"})));
  Start(kGroup, 33, {kHero, "100", "0.0", "0.0", "0.0", "25.0", "0.0", "0.0", "1.0", "-1", "0"});
  Start(kGroup, 33, {"0xFFFF", "100", "1.0", "2.0", "3.0", "25.0", "0.0", "0.0", "1.0", "-1", "0"});
  Start(kGroup, 32, {"0xFFFF", "0", "0.0", "0.0", "1.0", "-1", "0"});
  const std::vector<vrx::audio::PlayParam> plays = Plays();
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[0].spatial.enabled, 0);
  EXPECT_EQ(plays[0].volume, -2.0f);
  EXPECT_EQ(plays[0].tags[0], kHeroId);
  ASSERT_NE(hero->headNode, nullptr);
  ExpectAt(plays[1], vrx::PositionOf(hero->headNode), "head");
  EXPECT_EQ(plays[1].spatial.farDistance, 25.0f);
  ExpectAt(plays[2], vmath::Vector3(1.0f, 2.0f, 3.0f), "no chara");
  EXPECT_EQ(plays[2].tags[0], 0xFFFFu);
}

// The ambience: by exact name, enabled or muted; by place, the actors of other places muted and
// those of scenes without a place left alone.
TEST_F(SoundPlayTest, AmbientActorsFollowNameAndPlace) {
  tenvo::fieldmap::Scene* here = Field().GetScene();
  here->placeFound = true;
  here->place.id = 3;
  tenvo::fieldmap::Scene elsewhere;
  elsewhere.placeFound = true;
  elsewhere.place.id = 4;
  tenvo::fieldmap::Scene unplaced;
  std::vector<vrx::EnvSoundActor*> actors;
  for (const char* name : {"river", "wind", "birds"}) {
    auto* actor = new vrx::EnvSoundActor();
    actor->SetName(name);
    here->AddActor(actor, vrx::kSceneAddNoNode);
    actors.push_back(actor);
  }
  sounds_.GatherEnvSEActors(here);
  actors[0]->SetScene(here);
  actors[1]->SetScene(&elsewhere);
  actors[2]->SetScene(&unplaced);
  const auto mutes = [&actors] {
    return std::vector<bool>{actors[0]->mute, actors[1]->mute, actors[2]->mute};
  };

  Start(kGroup, 38, {"\"Rive\"", "0"});
  EXPECT_EQ(mutes(), (std::vector<bool>{false, false, false}));
  Start(kGroup, 38, {"\"river\""});
  EXPECT_EQ(mutes(), (std::vector<bool>{true, false, false}));
  Start(kGroup, 39, {"3"});
  EXPECT_EQ(mutes(), (std::vector<bool>{true, true, false}));
  Start(kGroup, 38, {"\"river\"", "1"});
  Start(kGroup, 38, {"\"wind\"", "1"});
  EXPECT_EQ(mutes(), (std::vector<bool>{false, true, false}));
  Start(kGroup, 39, {"4"});
  EXPECT_EQ(mutes(), (std::vector<bool>{true, false, false}));
  for (vrx::EnvSoundActor* actor : actors) actor->SetScene(nullptr);
}

}  // namespace
}  // namespace script_command_sound_test

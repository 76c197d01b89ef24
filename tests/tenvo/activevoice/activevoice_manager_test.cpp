// The active voices' queue and line machine: the request rules (played flags, kinds, priority,
// interrupts), the windows the lines share or take, the line times, the voices with their tag,
// the history written when every voice ends, the pause of a story scene, battle talk (its skip
// input and its speakers out of the battle), the speakers' mouths and the field's and battle's calls.
#include "activevoice/activevoice_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "core/audio/engine/audio.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_sound.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "shell/shell_async_loader.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/loading_thread_harness.h"
#include "tenvo/support/sound_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"

namespace activevoice_manager_test {
namespace {

using tenvo::activevoice::Manager;
using table_test::Row;

constexpr int32_t kVoiceId = 500;
constexpr uint32_t kBusVoice = 0x00020033u;

// A line: key, kind, speakers, flag letters, text, voice ids, played flags, group and delay.
struct Line {
  int32_t key;
  uint16_t kind = 0;
  std::vector<uint64_t> speakers = {1};
  std::string letters = "";
  std::string text = "a";
  std::vector<uint64_t> voices = {};
  std::vector<uint64_t> played = {};
  uint8_t group = 0;
  float delay = 0.0f;
  std::string face = "";
};

Row AvRow(const Line& line) {
  Row row;
  row.I32(0, line.key).U8(4, line.group).U16(32, line.kind).F32(36, line.delay).Flags(40, line.letters).Str(112, line.text);
  if (!line.speakers.empty()) row.U16Array(8, 16, line.speakers);
  if (!line.played.empty()) row.U16Array(80, 88, line.played);
  if (!line.voices.empty()) row.U32Array(96, 104, line.voices);
  if (!line.face.empty()) row.Str(24, line.face);
  return row;
}

class ActiveVoiceTest : public sound_test::SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    script_ = std::make_unique<tenvo::script::Manager>();
    tenvo::script::Manager::SetInstance(script_.get());
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    tenvo::fieldmap::Party* party = field_->GetCurrentParty();
    ASSERT_NE(party, nullptr);
    for (uint32_t i = 0; i < 4; ++i) party->entries[i] = {static_cast<int32_t>(i + 1), 0};
    party->count = 4;
    save_ = std::make_unique<tenvo::savedata::Manager>();
    tenvo::savedata::Manager::SetInstance(save_.get());
    LoadVoiceTable({sound_test::VoiceRow(kVoiceId, "v_line", 51)});
    sounds_.SetBusVoice(Manager::kVoiceBus, kBusVoice);
    voices_ = std::make_unique<Manager>();
    Manager::SetInstance(voices_.get());
  }
  void TearDown() override {
    Manager::SetInstance(nullptr);
    voices_.reset();
    tenvo::savedata::Manager::SetInstance(nullptr);
    save_.reset();
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    tenvo::script::Manager::SetInstance(nullptr);
    script_.reset();
    SoundFixture::TearDown();
  }

  void LoadLines(const std::vector<Line>& lines) {
    std::vector<Row> rows;
    for (const Line& line : lines) rows.push_back(AvRow(line));
    WriteFile("table/t_active_voice.tbl",
              table_test::TableBytes(
                  {{"ActiveVoiceTableData", sizeof(tenvo::datatable::ActiveVoiceTableData), rows, {}}}));
    tables_->CreateHolders();
    tables_->GetHolder(tenvo::datatable::kHolderActiveVoice)->Load("table/t_active_voice.tbl");
    ASSERT_NE(tables_->GetActiveVoiceTable(), nullptr);
  }

  // Updates until the machine is in the state (at most `limit` frames); false when it never is.
  bool RunUntil(int32_t state, float dt = 0.25f, int limit = 400) {
    for (int i = 0; i < limit && voices_->GetState() != state; ++i) voices_->Update(dt);
    return voices_->GetState() == state;
  }
  // The frames the machine stays in its present state.
  int FramesIn(float dt = 0.25f, int limit = 400) {
    const int32_t state = voices_->GetState();
    int frames = 0;
    while (frames < limit && voices_->GetState() == state) {
      voices_->Update(dt);
      ++frames;
    }
    return frames;
  }

  std::unique_ptr<tenvo::script::Manager> script_;
  std::unique_ptr<tenvo::fieldmap::Manager> field_;
  std::unique_ptr<tenvo::savedata::Manager> save_;
  std::unique_ptr<Manager> voices_;
};

TEST_F(ActiveVoiceTest, PlayedFlagsRefuseAVoiceOnlyWhenEveryOneIsSet) {
  LoadLines({{.key = 10, .played = {200, 201}}, {.key = 11, .played = {200, 0}}, {.key = 12, .letters = "D", .played = {202}}});
  EXPECT_TRUE(voices_->Request(10, true));  // sets 200 and 201 at once
  EXPECT_TRUE(script_->GetScenarioFlag(200) && script_->GetScenarioFlag(201));
  const struct {
    int32_t id;
    bool check;
    bool queued;
  } cases[] = {{10, true, false}, {10, false, true}, {11, true, true}, {12, true, true}, {12, true, true}};
  for (const auto& c : cases) {
    voices_->Reset();
    EXPECT_EQ(voices_->Request(c.id, c.check), c.queued) << c.id;
  }
  // Flag D sets the played flags only when the voice has been presented.
  EXPECT_FALSE(script_->GetScenarioFlag(202));
  ASSERT_TRUE(RunUntil(Manager::kPlay));
  ASSERT_TRUE(RunUntil(Manager::kIdle));
  EXPECT_EQ(voices_->FindSlot(0), nullptr);
  EXPECT_TRUE(script_->GetScenarioFlag(202));
  EXPECT_FALSE(voices_->Request(12, true));
}

TEST_F(ActiveVoiceTest, TriggerKindsNeedAnEmptyQueueAndGiveWayToLaterVoices) {
  LoadLines({{.key = 20, .kind = 2, .speakers = {1}}, {.key = 20, .kind = 2, .speakers = {2}},
             {.key = 21, .kind = 0, .speakers = {3}}, {.key = 22, .kind = 2, .letters = "Q"}});
  ASSERT_TRUE(voices_->Request(20, true));
  EXPECT_FALSE(voices_->Request(22, true));
  EXPECT_FALSE(voices_->GetSlot(0).interrupt);
  EXPECT_TRUE(voices_->Request(21, true));
  EXPECT_EQ(voices_->GetSlot(1).id, 21);
  EXPECT_TRUE(voices_->GetSlot(0).interrupt);
  EXPECT_FALSE(voices_->GetSlot(1).interrupt);
  // Each line of the interrupted voice is cut on its first frame of play.
  ASSERT_TRUE(RunUntil(Manager::kPlay));
  EXPECT_EQ(FramesIn(), 2);
  ASSERT_TRUE(RunUntil(Manager::kPlay));
  EXPECT_EQ(voices_->GetSlot(0).line, 1);
  EXPECT_EQ(FramesIn(), 2);
  ASSERT_TRUE(RunUntil(Manager::kPlay));
  EXPECT_EQ(voices_->GetSlot(0).id, 21);
  EXPECT_EQ(FramesIn(), 6);  // one text line with a window: 1.5 s
}

TEST_F(ActiveVoiceTest, APriorityVoiceCutsThePlayingLineGoesNextAndDropsTheLastQueued) {
  LoadLines({{.key = 5}, {.key = 6, .letters = "P"}, {.key = 8}});
  ASSERT_TRUE(voices_->Request(5, true));
  ASSERT_TRUE(voices_->Request(5, true));
  ASSERT_TRUE(RunUntil(Manager::kPlay));
  voices_->Update(0.25f);
  ASSERT_TRUE(voices_->Request(6, true));
  EXPECT_EQ(voices_->GetSlot(1).id, 6);
  EXPECT_EQ(voices_->GetSlot(2).id, 5);
  EXPECT_EQ(FramesIn(), 2);
  ASSERT_TRUE(RunUntil(Manager::kPrepare));
  EXPECT_EQ(voices_->GetSlot(0).id, 6);

  voices_->Reset();
  for (uint32_t i = 0; i + 1 < Manager::kSlotCount; ++i) ASSERT_TRUE(voices_->Request(5, true));
  ASSERT_TRUE(voices_->Request(8, true));
  EXPECT_FALSE(voices_->Request(5, true));
  EXPECT_TRUE(voices_->Request(6, true));
  EXPECT_EQ(voices_->GetSlot(1).id, 6);
  EXPECT_EQ(voices_->FindSlot(8), nullptr);
}

TEST_F(ActiveVoiceTest, LinesOfOneSpeakerShareAWindowAndAnotherSpeakerTakesTheNext) {
  LoadLines({{.key = 30, .speakers = {1}}, {.key = 30, .speakers = {1}}, {.key = 30, .speakers = {2}},
             {.key = 30, .speakers = {3}, .letters = "W", .text = "abcdefghij"}});
  ASSERT_TRUE(voices_->Request(30, true));
  ASSERT_TRUE(RunUntil(Manager::kPlay));
  EXPECT_EQ(voices_->GetCurrentPopup(), 0);
  ASSERT_TRUE(RunUntil(Manager::kNext));
  ASSERT_TRUE(RunUntil(Manager::kPlay));
  EXPECT_EQ(voices_->GetSlot(0).line, 1);
  EXPECT_EQ(voices_->GetCurrentPopup(), 0);
  EXPECT_EQ(voices_->GetPopup(0).state, Manager::kPopupShown);

  ASSERT_TRUE(RunUntil(Manager::kDelay));
  EXPECT_EQ(voices_->GetSlot(0).line, 2);
  EXPECT_EQ(voices_->GetCurrentPopup(), 1);
  // The first window closes over 0.3 s while the second opens; a quarter second has passed.
  EXPECT_TRUE(voices_->GetPopup(0).inUse);
  EXPECT_EQ(voices_->GetPopup(0).state, Manager::kPopupClose);
  voices_->Update(0.03125f);
  EXPECT_TRUE(voices_->GetPopup(0).inUse);
  voices_->Update(0.03125f);
  EXPECT_FALSE(voices_->GetPopup(0).inUse);

  // A voice-only line closes the window and lasts 0.15 s a character.
  ASSERT_TRUE(RunUntil(Manager::kPlay));
  ASSERT_TRUE(RunUntil(Manager::kNext));
  ASSERT_TRUE(RunUntil(Manager::kPlay));
  EXPECT_EQ(voices_->GetSlot(0).line, 3);
  EXPECT_EQ(voices_->GetCurrentPopup(), -1);
  EXPECT_FALSE(voices_->GetPopup(1).inUse);
  EXPECT_NEAR(FramesIn() * 0.25f, 1.5f, 0.25f);
  ASSERT_TRUE(RunUntil(Manager::kIdle));
  EXPECT_EQ(voices_->FindSlot(0), nullptr);
}

TEST_F(ActiveVoiceTest, ALineLastsItsTextLinesOrUntilItsVoiceEndsAndPlaysWithTheActiveVoiceTag) {
  LoadLines({{.key = 40, .text = "one\ntwo", .voices = {kVoiceId}}});
  for (const bool voiceOutlasts : {false, true}) {
    voices_->Reset();
    ClearCommands();
    ASSERT_TRUE(voices_->Request(40, false));
    ASSERT_TRUE(RunUntil(Manager::kPlay));
    voices_->Update(0.25f);
    int frames = 1;
    const std::vector<sound_test::Play> plays = Plays();
    ASSERT_EQ(plays.size(), 1u);
    ASSERT_EQ(plays[0].param.tagCount, 2u);
    EXPECT_EQ(plays[0].param.tags[0], 0xFFFFu);
    EXPECT_EQ(plays[0].param.tags[1], 70015u);
    if (!voiceOutlasts) engine_->endedPlays.insert(plays[0].key);
    while (frames < 20 && voices_->GetState() == Manager::kPlay) {
      voices_->Update(0.25f);
      if (++frames == 16) engine_->endedPlays.insert(plays[0].key);
    }
    EXPECT_EQ(frames, voiceOutlasts ? 17 : 12);
  }
}

TEST_F(ActiveVoiceTest, WithThreeWindowsClosingTheNextLineWaitsInPrepare) {
  LoadLines({{.key = 50, .kind = 2, .speakers = {1}}, {.key = 50, .kind = 2, .speakers = {2}},
             {.key = 50, .kind = 2, .speakers = {3}}, {.key = 51, .speakers = {4}}});
  ASSERT_TRUE(voices_->Request(50, true));
  ASSERT_TRUE(voices_->Request(51, true));
  const float dt = 0.01f;
  int guard = 0;
  while (voices_->GetSlot(0).id != 51 && ++guard < 200) voices_->Update(dt);
  ASSERT_EQ(voices_->GetSlot(0).id, 51);
  auto allClosing = [&] {
    for (uint32_t i = 0; i < Manager::kPopupCount; ++i) {
      if (voices_->GetPopup(i).state != Manager::kPopupClose) return false;
    }
    return true;
  };
  ASSERT_TRUE(allClosing());
  int waited = 0;
  while (allClosing() && waited < 100) {
    voices_->Update(dt);
    if (allClosing()) {
      EXPECT_EQ(voices_->GetState(), Manager::kPrepare);
    }
    ++waited;
  }
  EXPECT_GT(waited, 5);
  ASSERT_TRUE(RunUntil(Manager::kPlay, dt));
  EXPECT_EQ(voices_->GetSlot(0).id, 51);
  EXPECT_GE(voices_->GetCurrentPopup(), 0);
}

TEST_F(ActiveVoiceTest, EndingEveryVoiceRecordsTheRemainingStoryLinesNewestFirst) {
  LoadLines({{.key = 60, .letters = "D", .played = {300}}, {.key = 60, .group = 5}, {.key = 60, .group = 5},
             {.key = 60, .speakers = {9}, .letters = "N"}, {.key = 61, .text = "x"}, {.key = 62, .kind = 2}});
  ASSERT_TRUE(voices_->Request(62, true));
  ASSERT_TRUE(voices_->Request(60, true));
  ASSERT_TRUE(voices_->Request(61, true));
  EXPECT_FALSE(script_->GetScenarioFlag(300));
  voices_->EndAllRequests(true);
  EXPECT_EQ(voices_->FindSlot(0), nullptr);
  EXPECT_EQ(voices_->GetState(), Manager::kIdle);
  // Line 2 repeats line 1's group and line 3's speaker is not in the party.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{61, 0}, {60, 1}, {60, 0}};
  ASSERT_EQ(save_->CountActiveVoiceRecords(), expected.size());
  for (uint32_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(save_->GetActiveVoiceRecord(i).key, expected[i].first) << i;
    EXPECT_EQ(save_->GetActiveVoiceRecord(i).line, expected[i].second) << i;
  }
  EXPECT_TRUE(script_->GetScenarioFlag(300));

  // A voice already heard up to a line records only the lines after it; without record nothing.
  ASSERT_TRUE(voices_->Request(60, false));
  save_->PushActiveVoiceRecord(60, 2, "");
  const uint32_t before = save_->CountActiveVoiceRecords();
  voices_->EndAllRequests(true);
  EXPECT_EQ(save_->CountActiveVoiceRecords(), before);
  ASSERT_TRUE(voices_->Request(61, false));
  voices_->EndAllRequests(false);
  EXPECT_EQ(save_->CountActiveVoiceRecords(), before);
}

TEST_F(ActiveVoiceTest, AStoryScenePausesTheQueueAndTheActiveVoiceBus) {
  LoadLines({{.key = 70, .delay = 1.0f}});
  script_->SetScenarioFlag(Manager::kPauseFlag);
  ASSERT_TRUE(voices_->Request(70, true));
  ClearCommands();
  for (int i = 0; i < 10; ++i) voices_->Update(0.25f);
  EXPECT_EQ(voices_->GetState(), Manager::kIdle);
  EXPECT_TRUE(voices_->IsPaused());
  script_->ClearScenarioFlag(Manager::kPauseFlag);
  voices_->Update(0.25f);
  EXPECT_FALSE(voices_->IsPaused());
  EXPECT_EQ(voices_->GetState(), Manager::kPrepare);
  const uint32_t codes[] = {vrx::audio::kCommandPauseSe, vrx::audio::kCommandResumeSe};
  for (uint32_t code : codes) {
    const std::vector<const vrx::audio::AudioCommand*> found = Commands(code);
    ASSERT_EQ(found.size(), 1u) << code;
    const auto block = test::AudioTestEngine::BlockOf<vrx::audio::SeSelectorFadeBlock>(found[0]);
    EXPECT_EQ(block.selector.voice, kBusVoice);
    EXPECT_EQ(block.fade, 0.2f);
  }

  // The delay does not count down while paused.
  ASSERT_TRUE(RunUntil(Manager::kDelay));
  const float left = voices_->GetSlot(0).timeLeft;
  script_->SetScenarioFlag(Manager::kPauseFlag);
  for (int i = 0; i < 5; ++i) voices_->Update(0.25f);
  EXPECT_EQ(voices_->GetSlot(0).timeLeft, left);
  EXPECT_EQ(voices_->GetState(), Manager::kDelay);
}

// A chara of the field's list with a face and a battle entity over its own status.
struct FieldSpeaker {
  FieldSpeaker(tenvo::fieldmap::Manager& field, uint32_t chrId, uint32_t battleKind) : field_(field) {
    actor.chrId = chrId;
    actor.faceController = new tenvo::chara::FaceController(&actor, nullptr);
    status.hp = 10;
    status.maxHp = 10;
    actor.battleObject = new tenvo::battle::Object(&status, &actor);
    actor.battleObject->charaKind = battleKind;
    field.charas.PushBack(&actor);
  }
  ~FieldSpeaker() { field_.charas.RemoveAll(); }
  tenvo::fieldmap::Manager& field_;
  tenvo::battle::Status status;
  tenvo::chara::Actor actor;
};

// Battle talk marked M (player side) or E (monsters) is refused during a battle while such a
// speaker of any of its lines is dead (voice 40's member speaks its second line); other kinds and
// the field are not affected.
TEST_F(ActiveVoiceTest, BattleTalkIsRefusedInBattleWhileASpeakerIsOut) {
  LoadLines({{.key = 40, .kind = 1, .speakers = {7}, .letters = "M"}, {.key = 40, .kind = 1, .speakers = {1}},
             {.key = 41, .kind = 1, .speakers = {7}, .letters = "E"}, {.key = 42, .kind = 1, .speakers = {7}, .letters = "M"},
             {.key = 43, .kind = 0, .speakers = {1}, .letters = "M"}});
  FieldSpeaker member(*field_, 1, tenvo::battle::Object::kKindPartyMember);
  FieldSpeaker monster(*field_, 7, 3);
  tenvo::battle::Manager battles;
  tenvo::battle::Manager::SetInstance(&battles);
  struct Case {
    bool running;
    int32_t memberHp;
    int32_t monsterHp;
    std::vector<bool> queued;  // voices 40 to 43
  };
  const Case cases[] = {
      {true, 10, 10, {true, true, true, true}},
      {true, 0, 10, {false, true, true, true}},
      {true, 10, 0, {true, false, true, true}},
      {false, 0, 0, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    battles.running = c.running ? 1 : 0;
    member.status.hp = c.memberHp;
    monster.status.hp = c.monsterHp;
    for (int32_t id = 40; id <= 43; ++id) {
      voices_->Reset();
      EXPECT_EQ(voices_->Request(id, true), c.queued[static_cast<size_t>(id - 40)])
          << id << " running " << c.running << " hp " << c.memberHp << "/" << c.monsterHp;
    }
  }
  tenvo::battle::Manager::SetInstance(nullptr);
}

// With flag C the speaker whose voice it is keeps the play and moves its mouth; voices that do not
// pair with the speakers move no mouth.
TEST_F(ActiveVoiceTest, SpeakersMoveTheirMouthsWithTheirVoices) {
  LoadLines({{.key = 50, .speakers = {1}, .letters = "C", .voices = {kVoiceId}},
             {.key = 51, .speakers = {2, 3}, .letters = "C", .voices = {kVoiceId}},
             {.key = 52, .speakers = {4}, .voices = {kVoiceId}}});
  FieldSpeaker one(*field_, 1, tenvo::battle::Object::kKindPartyMember);
  FieldSpeaker two(*field_, 2, tenvo::battle::Object::kKindPartyMember);
  FieldSpeaker four(*field_, 4, tenvo::battle::Object::kKindPartyMember);
  for (int32_t id : {50, 51, 52}) {
    voices_->Reset();
    ClearCommands();
    ASSERT_TRUE(voices_->Request(id, true));
    ASSERT_TRUE(RunUntil(Manager::kPlay));
    voices_->Update(0.25f);
  }
  EXPECT_NE(one.actor.voiceHandles[0], -1);
  EXPECT_TRUE(one.actor.faceController->lipSync);
  EXPECT_EQ(two.actor.voiceHandles[0], -1);
  EXPECT_FALSE(two.actor.faceController->lipSync);
  EXPECT_EQ(four.actor.voiceHandles[0], -1);
  EXPECT_FALSE(four.actor.faceController->lipSync);
}

std::vector<std::string> g_soundCalls;
bool g_skipPressed = false;

bool RecordSoundCall(const char* name, const int32_t*, uint32_t) {
  g_soundCalls.emplace_back(name);
  return true;
}

uint8_t SkipInput(int32_t action) { return g_skipPressed && action == 21 ? tenvo::ui::kKeyPressed : 0; }

// Battle talk with flag 50: the first skip press shows the send icon, the second cuts the line;
// the battle-talk sound starts and ends once. Without the flag presses do nothing.
TEST_F(ActiveVoiceTest, ASecondSkipPressCutsBattleTalk) {
  LoadLines({{.key = 60, .kind = 1, .text = "one\ntwo\nthree"}});
  static const tenvo::ui::ListInputLink kInput = {&SkipInput, nullptr, nullptr};
  tenvo::ui::InstallListInputLink(&kInput);
  sounds_.callScript = &RecordSoundCall;
  for (const bool allowed : {false, true}) {
    g_soundCalls.clear();
    voices_->Reset();
    if (allowed) script_->SetScenarioFlag(Manager::kBattleTalkSkipFlag);
    ASSERT_TRUE(voices_->Request(60, true));
    ASSERT_TRUE(RunUntil(Manager::kPlay));
    int frames = 0;
    for (; frames < 40 && voices_->GetState() == Manager::kPlay; ++frames) {
      g_skipPressed = frames == 2 || frames == 4;
      voices_->Update(0.25f);
      if (frames == 2) {
        EXPECT_EQ(voices_->IsSendIconShown(), allowed);
      }
    }
    g_skipPressed = false;
    // Three text lines last 4.5 s (18 frames) unless the second press cut them.
    EXPECT_EQ(frames, allowed ? 6 : 18) << allowed;
    ASSERT_TRUE(RunUntil(Manager::kIdle));
    EXPECT_FALSE(voices_->IsSendIconShown());
    EXPECT_EQ(g_soundCalls, (std::vector<std::string>{"sound.BattleTalkStartSound", "sound.BattleTalkEndSound"}))
        << allowed;
  }
  tenvo::ui::InstallListInputLink(nullptr);
  sounds_.callScript = nullptr;
}

// The field steps the voices each frame of its field state and a battle's start ends them with
// their story lines recorded, through the hooks the manager installs while it exists.
TEST_F(ActiveVoiceTest, TheFieldAndTheBattleReachTheVoicesThroughTheirHooks) {
  ASSERT_NE(tenvo::fieldmap::Manager::updateActiveVoices, nullptr);
  ASSERT_NE(tenvo::battle::Manager::endActiveVoices, nullptr);
  LoadLines({{.key = 70}, {.key = 70}});
  ASSERT_TRUE(voices_->Request(70, true));
  tenvo::fieldmap::Manager::updateActiveVoices(0.25f);
  EXPECT_EQ(voices_->GetState(), Manager::kPrepare);
  tenvo::battle::Manager::endActiveVoices();
  EXPECT_EQ(voices_->FindSlot(0), nullptr);
  EXPECT_EQ(save_->CountActiveVoiceRecords(), 2u);
  voices_.reset();
  Manager::SetInstance(nullptr);
  EXPECT_EQ(tenvo::fieldmap::Manager::updateActiveVoices, nullptr);
  EXPECT_EQ(tenvo::battle::Manager::endActiveVoices, nullptr);
}

// The story voices the save image keeps come back once on the next map load, slot 0 keeping its
// history mark; trigger voices are not kept.
TEST_F(ActiveVoiceTest, AMapLoadQueuesTheKeptStoryVoicesAgainOnce) {
  LoadLines({{.key = 100}, {.key = 101, .kind = 2}, {.key = 102}, {.key = 103, .played = {300}}});
  ASSERT_TRUE(voices_->Request(100, true));
  ASSERT_TRUE(voices_->Request(102, true));
  ASSERT_TRUE(voices_->Request(103, true));
  ASSERT_TRUE(RunUntil(Manager::kPlay));
  EXPECT_TRUE(voices_->GetSlot(0).recorded);
  // The image keeps the current voice, its progress with the history mark, then the queue.
  tenvo::savedata::Manager::imageLink.storeActiveVoices = [] { Manager::GetInstance()->StoreStoryVoices(); };
  auto image = std::make_unique<tenvo::savedata::GameSaveData>();
  ASSERT_TRUE(save_->BuildSaveImage(*image, 0));
  tenvo::savedata::Manager::imageLink = {};
  EXPECT_EQ(image->queuedVoices[0], 100);
  EXPECT_EQ(image->queuedVoices[1], 102);
  EXPECT_EQ(image->queuedVoices[2], 103);
  EXPECT_EQ(image->queuedVoices[3], 0);
  EXPECT_EQ(image->queuedVoiceFlags, 0x80000000u | static_cast<uint32_t>(voices_->GetSlot(0).line));
  voices_->EndAllRequests(false);
  ASSERT_TRUE(voices_->Request(101, true));

  // Queued without their checks: voice 103's played flag is set and does not refuse it.
  tenvo::fieldmap::Manager::resetActiveVoices();
  const int32_t expected[] = {100, 102, 103, 0};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(voices_->GetSlot(i).id, expected[i]) << i;
  EXPECT_TRUE(voices_->GetSlot(0).recorded);
  EXPECT_FALSE(voices_->GetSlot(1).recorded);
  tenvo::fieldmap::Manager::resetActiveVoices();
  EXPECT_EQ(voices_->FindSlot(0), nullptr);
}

// The pop-up layout: the window "item" under "items" with its face and text, and the send icon.
constexpr char kPopupLayout[] = R"({"Layout": {"width": 1920, "height": 1080},
 "Root": {"flag": 0, "alpha": 1, "children": [
   {"type": -1526526060, "name": "items", "flag": 0, "alpha": 1, "children": [
     {"type": -1526526060, "name": "item", "flag": 0, "alpha": 1, "children": [
       {"type": -850496169, "name": "face", "flag": 0, "alpha": 1, "sprite_flag": 0},
       {"type": 1682372358, "name": "text", "flag": 0, "alpha": 1, "width": 800, "height": 200}]}]},
   {"type": -1526526060, "name": "okuri_icon", "flag": 0, "alpha": 1, "children": [
     {"type": -850496169, "name": "sprite", "flag": 0, "alpha": 1, "sprite_flag": 0}]}]}})";

class ActiveVoiceLayoutTest : public ActiveVoiceTest {
 protected:
  void SetUp() override {
    ActiveVoiceTest::SetUp();
    vrx::ui::Manager::SetInstance(&ui_);
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("layout/active_voice.lay", kPopupLayout, {}, &error)) << error;
    ASSERT_TRUE(ui_.RegisterLayout("layout/active_voice.lay", Manager::kLayoutId));
    voices_->SetupLayout();
    ASSERT_NE(voices_->GetLayout(), nullptr);
  }
  void TearDown() override {
    voices_.reset();
    Manager::SetInstance(nullptr);
    vrx::ui::Manager::SetInstance(nullptr);
    ActiveVoiceTest::TearDown();
  }
  vrx::ui::Item* Root() const { return voices_->GetLayout()->root; }

  vrx::ui::Manager ui_;
};

TEST_F(ActiveVoiceLayoutTest, SetupGivesEachWindowItsOwnCopyAndHidesThemWithTheSendIcon) {
  vrx::ui::Item* items = Root()->Find("items", vrx::ui::kFindWholeTree, false);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->children.GetCount(), Manager::kPopupCount);
  for (uint32_t i = 0; i < Manager::kPopupCount; ++i) {
    const Manager::Popup& popup = voices_->GetPopup(i);
    ASSERT_NE(popup.window, nullptr) << i;
    EXPECT_EQ(popup.window, items->children[i]) << i;
    EXPECT_TRUE(popup.window->IsHidden()) << i;
    ASSERT_NE(popup.face, nullptr) << i;
    ASSERT_NE(popup.text, nullptr) << i;
    EXPECT_EQ(popup.text->parent, popup.window) << i;
    // No extra gap between the text's lines.
    EXPECT_EQ(popup.text->rubyLineGap, 0.0f) << i;
  }
  vrx::ui::Item* icon = Root()->Find("okuri_icon", vrx::ui::kFindWholeTree, false);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->IsHidden());
  vrx::ui::Item* sprite = icon->Find("sprite", vrx::ui::kFindWholeTree, false);
  ASSERT_NE(sprite, nullptr);
  const auto* motion =
      static_cast<const tenvo::ui::plugin::CursorMotion*>(sprite->FindPlugin(tenvo::ui::plugin::kTypeCursorMotion));
  ASSERT_NE(motion, nullptr);
  EXPECT_EQ(motion->mode, 1);

  // Set up again (the title screen does): the old instance goes, the windows are the new ones.
  vrx::ui::Layout* first = voices_->GetLayout();
  voices_->SetupLayout();
  EXPECT_NE(voices_->GetLayout(), first);
  EXPECT_EQ(voices_->GetPopup(2).window->parent->parent, voices_->GetLayout()->root);
}

// A line waits for its face picture, then its window shows the face and the text in the size its
// line count asks; the next speaker's window takes the smaller text and the first window closes.
TEST_F(ActiveVoiceLayoutTest, AWindowShowsItsFaceOnceLoadedAndSizesItsText) {
  WriteTexture("avf_a", 4, 4);
  LoadLines({{.key = 80, .text = "one\ntwo", .face = "avf_a"},
             {.key = 80, .speakers = {2}, .letters = "F", .text = "1\n2\n3"}});
  tenvo::LoadingThread loading;
  tenvo::LoadingThread::SetInstance(&loading);
  ASSERT_TRUE(loading.Start());
  tenvo::ASyncLoader loader;
  tenvo::ASyncLoader::SetInstance(&loader);
  test::LoadingThreadHarness harness;
  harness.Hold(loading);

  ASSERT_TRUE(voices_->Request(80, true));
  for (int i = 0; i < 4; ++i) voices_->Update(0.25f);
  EXPECT_EQ(voices_->GetState(), Manager::kPrepare);
  ASSERT_NE(voices_->GetPopup(0).faceRequest, nullptr);
  EXPECT_STREQ(voices_->GetPopup(0).faceRequest->name.CStr(), "avf_a");
  harness.Release();
  test::LoadingThreadHarness::Drain(loading);
  ASSERT_TRUE(RunUntil(Manager::kPlay));

  struct Shown {
    uint32_t popup;
    const char* text;
    uint32_t fontSize;
    int32_t lineSpacing;
    float y;
    bool face;
  };
  const Shown shown[] = {{0, "one\ntwo", 32, 3, -60.0f, true}, {1, "1\n2\n3", 24, 0, -65.0f, false}};
  for (const Shown& c : shown) {
    if (c.popup == 1) {
      ASSERT_TRUE(RunUntil(Manager::kNext));
      ASSERT_TRUE(RunUntil(Manager::kPlay));
    }
    const Manager::Popup& popup = voices_->GetPopup(c.popup);
    ASSERT_EQ(voices_->GetCurrentPopup(), static_cast<int32_t>(c.popup));
    EXPECT_FALSE(popup.window->IsHidden()) << c.popup;
    EXPECT_EQ(popup.window->alpha.current, popup.opacity) << c.popup;
    EXPECT_STREQ(popup.text->text.CStr(), c.text);
    EXPECT_EQ(popup.text->fontSize, c.fontSize) << c.popup;
    EXPECT_EQ(popup.text->lineSpacing, c.lineSpacing) << c.popup;
    EXPECT_EQ(popup.text->translation.current.y, c.y) << c.popup;
    // The first line is lifted into the window's frame.
    EXPECT_EQ(popup.text->rubyOffset, -10.0f) << c.popup;
    EXPECT_EQ(popup.face->texture != nullptr, c.face) << c.popup;
    EXPECT_EQ(popup.face->IsHidden(), !c.face) << c.popup;
  }
  // The first window has closed: hidden, its face cleared and its request given back.
  const Manager::Popup& closed = voices_->GetPopup(0);
  EXPECT_FALSE(closed.inUse);
  EXPECT_TRUE(closed.window->IsHidden());
  EXPECT_EQ(closed.face->texture, nullptr);
  EXPECT_EQ(closed.faceRequest, nullptr);

  voices_->EndAllRequests(false);
  tenvo::ASyncLoader::SetInstance(nullptr);
  tenvo::LoadingThread::SetInstance(nullptr);
}

// The layout fades out on the frame a story scene's pause begins and draws over the battle.
TEST_F(ActiveVoiceLayoutTest, TheLayoutFadesAsAPauseBeginsAndDrawsOnTheBattleLayer) {
  LoadLines({{.key = 90, .text = "a"}});
  vrx::ui::Item* root = Root();
  voices_->Update(0.25f);
  EXPECT_EQ(root->alpha.target, 1.0f);
  script_->SetScenarioFlag(Manager::kPauseFlag);
  voices_->Update(0.25f);
  EXPECT_EQ(root->alpha.target, 0.0f);
  EXPECT_EQ(root->alpha.duration, 0.2f);
  voices_->Update(0.25f);
  EXPECT_EQ(root->alpha.target, 1.0f);
  script_->ClearScenarioFlag(Manager::kPauseFlag);

  tenvo::battle::Manager battles;
  tenvo::battle::Manager::SetInstance(&battles);
  for (const bool running : {false, true}) {
    battles.running = running ? 1 : 0;
    voices_->Reset();
    ASSERT_TRUE(voices_->Request(90, true));
    ASSERT_TRUE(RunUntil(Manager::kPlay));
    EXPECT_EQ(root->renderLayerId, running ? Manager::kBattleRenderLayer : 0) << running;
  }
  tenvo::battle::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace activevoice_manager_test

// Save images built on the field bench through the application's image link: the field's charas,
// the battle's gauges, the script stores, the sentinels of the snapshot regions and the checksum;
// the round trip of an image through a load from save data, and of every record through the save
// dialog and a slot load on disk; the snapshot a chapter jump keeps; and a build without links.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "application/links/application_save_image_link.h"
#include "application/links/application_note_menu_link.h"
#include "battle/manager/battle_hud.h"
#include "chara/actor/chara_actor.h"
#include "core/savedata/win32/savedata_accessor_win32.h"
#include "core/ui/ui_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/world/datatable_event.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "notemenu/notemenu_quest_manager.h"
#include "quest/quest_record.h"
#include "savedata/savedata_field_monster_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tenvo/support/sample_content.h"
#include "tenvo/support/field/field_bench.h"

namespace fieldmap_save_image_test {
namespace {

using tenvo::savedata::GameSaveData;

bool HasValidChecksum(const GameSaveData& image) {
  return image.checksum == tenvo::savedata::ComputeBodyChecksum(image.Body(), GameSaveData::kBodySize);
}

bool FlagSet(const GameSaveData& image, uint32_t flag) { return (image.scenarioFlags[flag / 8] >> (flag % 8) & 1u) != 0; }

class SaveImageTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    tenvo::InstallSaveImageLink();
    // A load restores the quests through the notebook's link.
    tenvo::InstallNoteMenuLink();
    tenvo::quest::Manager::SetInstance(&quests_);
  }
  void TearDown() override {
    tenvo::quest::Manager::SetInstance(nullptr);
    tenvo::RemoveNoteMenuLink();
    tenvo::RemoveSaveImageLink();
    FieldBench::TearDown();
  }

  tenvo::quest::Manager quests_;
};

TEST_F(SaveImageTest, TheImageHoldsTheFieldsCharasTheScriptStoresAndItsChecksum) {
  ASSERT_NO_FATAL_FAILURE(LoadFlatMap());
  MakeCharas({{10, tenvo::chara::kCharaKindNpc, {1.0f, 0.0f, 2.0f}},
              {11, tenvo::chara::kCharaKindPartyMember, {3.0f, 0.0f, 4.0f}},
              {12, tenvo::chara::kCharaKindMonster, {5.0f, 0.0f, 5.0f}}});
  field_->currentMapName = "m07";
  scripts_->SetScenarioFlag(77);
  scripts_->talkFlags[100] = 5;
  scripts_->globalWork[3] = 0x1234;
  auto image = std::make_unique<GameSaveData>();
  EXPECT_FALSE(save_->BuildSaveImage(save_->GetLiveImage(), 0));
  ASSERT_TRUE(save_->BuildSaveImage(*image, 0));
  EXPECT_EQ(image->kind, GameSaveData::kKind);
  EXPECT_EQ(image->version, GameSaveData::kVersion);
  EXPECT_TRUE(HasValidChecksum(*image));
  EXPECT_STREQ(image->sceneName, "m07");
  EXPECT_TRUE(FlagSet(*image, 77));
  EXPECT_EQ(image->scriptWork[100], 5);
  EXPECT_EQ(image->globalWork[3], 0x1234u);

  // The NPC and the party member, in list order; the party member's record is flagged.
  EXPECT_EQ(image->fieldCharas[0].chrId, 10);
  EXPECT_EQ(image->fieldCharas[0].state, 0);
  EXPECT_EQ(image->fieldCharas[0].flags, 0);
  EXPECT_FLOAT_EQ(image->fieldCharas[0].position[2], 2.0f);
  EXPECT_EQ(image->fieldCharas[1].chrId, 11);
  EXPECT_EQ(image->fieldCharas[1].state, 2);
  EXPECT_EQ(image->fieldCharas[1].flags, 0x2);
  EXPECT_EQ(image->fieldCharas[2].chrId, -1);
  // The snapshot regions not written keep their sentinels.
  EXPECT_EQ(image->followers[0].chrId, -1);
  using Layout = tenvo::savedata::FieldMonsterRecordLayout;
  EXPECT_EQ(tenvo::savedata::ReadRecordField<uint16_t>(image->fieldMonsters[0], Layout::kRowIndex), Layout::kNoRow);
  EXPECT_EQ(tenvo::savedata::ReadRecordField<uint32_t>(image->fieldMonsters[0], Layout::kChrId), 0xFFFFu);
  EXPECT_EQ(image->fieldMonsters[0][Layout::kStatusName], 0);

  // A chapter-interval image without a current chapter row is told and named after the map.
  ClearLog();
  ASSERT_TRUE(save_->BuildSaveImage(*image, 1));
  EXPECT_TRUE(Logged("章間セーブパラメーターが見つかりません"));
  EXPECT_STREQ(image->sceneName, "m07");
  EXPECT_TRUE(HasValidChecksum(*image));
}

// A chapter-interval image names the scene of its chapter's event (the system map's events that
// of the first event); an event id without a row is told and leaves the map's name, and a normal
// image always has the map's.
TEST_F(SaveImageTest, AChapterIntervalImageNamesItsChaptersEventScene) {
  ASSERT_NO_FATAL_FAILURE(LoadFlatMap());
  field_->currentMapName = "m07";
  scripts_->SetScenarioFlag(302);
  LoadRows(tenvo::datatable::kHolderEvent, "EventTableData", sizeof(tenvo::datatable::EventTableData),
           {table_test::Row().U16(0, 4).Str(56, "sys_event"), table_test::Row().U16(0, 5).Str(56, "t1200")});
  const struct {
    int32_t event;
    const char* scene;
    bool told;  // the event id has no row
  } cases[] = {{4, "e0000", false}, {5, "t1200", false}, {6, "m07", true}};
  auto image = std::make_unique<GameSaveData>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    // The chapter of global work 12 (0 here) that flag 302 opens.
    LoadRows(tenvo::datatable::kHolderChapter, "ChapterParam", sizeof(tenvo::datatable::ChapterParam),
             {table_test::Row().I32(0, 0).U32(4, 302).Str(24, "Prologue").I32(56, c.event)});
    ClearLog();
    ASSERT_TRUE(save_->BuildSaveImage(*image, 1));
    EXPECT_STREQ(image->sceneName, c.scene);
    EXPECT_FALSE(Logged("章間セーブパラメーターが見つかりません"));
    EXPECT_EQ(Logged("章間セーブパラメーターに記述されているイベントIDが間違っています"), c.told);
    EXPECT_TRUE(HasValidChecksum(*image));
    ASSERT_TRUE(save_->BuildSaveImage(*image, 0));
    EXPECT_STREQ(image->sceneName, "m07");
  }
}

// With a player on the field the image carries the battle's charge gauge and brave points;
// without one its field words stay those of the live image.
TEST_F(SaveImageTest, WithAPlayerTheImageCarriesTheBattlesGauges) {
  ASSERT_NO_FATAL_FAILURE(LoadFlatMap());
  tenvo::chara::Actor* leader = MakeCharas({{1, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}}})[0];
  tenvo::battle::Hud hud;
  hud.chargeGauge = 150;
  hud.bravePoints = 320;
  battles_.hud = &hud;
  save_->GetLiveImage().battleFieldWords[0] = 1;
  save_->GetLiveImage().battleFieldWords[1] = 2;
  auto image = std::make_unique<GameSaveData>();
  for (tenvo::chara::Actor* player : {static_cast<tenvo::chara::Actor*>(nullptr), leader}) {
    SCOPED_TRACE(player != nullptr);
    field_->player.chara = player;
    ASSERT_TRUE(save_->BuildSaveImage(*image, 0));
    EXPECT_EQ(image->battleFieldWords[0], player != nullptr ? 150u : 1u);
    EXPECT_EQ(image->battleFieldWords[1], player != nullptr ? 320u : 2u);
  }
  field_->player.chara = nullptr;
  battles_.hud = nullptr;
}

TEST_F(SaveImageTest, AnImageBroughtBackByALoadFromSaveDataRestoresWhatChangedSince) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m01"));
  DeclareCharas({{10}, {11}});
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  tenvo::fieldmap::Party& party = field_->parties[1];
  party.count = 0;
  ASSERT_TRUE(party.Join(10, 0));
  ASSERT_TRUE(party.Join(11, 0));
  field_->partyIndex = 1;
  quests_.quests.Find(4)->state = tenvo::quest::kQuestStarted;
  quests_.quests.Find(4)->AddStep(2);
  scripts_->SetScenarioFlag(91);
  auto image = std::make_unique<GameSaveData>();
  ASSERT_TRUE(save_->BuildSaveImage(*image, 0));
  const tenvo::quest::QuestRecord saved = *quests_.quests.Find(4);

  quests_.quests.Find(4)->Reset();
  party.count = 0;
  field_->partyIndex = 0;
  scripts_->ClearScenarioFlag(91);
  std::memcpy(static_cast<void*>(&save_->GetLiveImage()), image.get(), sizeof *image);
  field_->LoadFromSaveData("m01");
  RunMapChange();
  EXPECT_EQ(std::memcmp(quests_.quests.Find(4), &saved, sizeof saved), 0);
  EXPECT_EQ(field_->partyIndex, 1u);
  ASSERT_EQ(field_->parties[1].count, 2u);
  EXPECT_EQ(field_->parties[1].entries[0].chrId, 10);
  EXPECT_EQ(field_->parties[1].entries[1].chrId, 11);
  EXPECT_TRUE(scripts_->GetScenarioFlag(91));
}

TEST_F(SaveImageTest, AChapterJumpKeepsASnapshotOfTheMapLeft) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m01"));
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m02"));
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  EXPECT_EQ(field_->jumpImage, nullptr);
  ASSERT_NO_FATAL_FAILURE(JumpTo("m02", tenvo::fieldmap::Manager::kJumpChapterSave));
  ASSERT_NE(field_->jumpImage, nullptr);
  EXPECT_TRUE(HasValidChecksum(*field_->jumpImage));
  EXPECT_STREQ(field_->jumpImage->sceneName, "m01");
  EXPECT_STREQ(field_->currentMapName.CStr(), "m02");
}

vrx::savedata::KeyboardDialogControlParam g_keys;

// One record of the live image: it takes a value of its own before the save, another after it,
// and reads back as a number.
struct Record {
  const char* name;
  std::function<void()> setSaved;
  std::function<void()> change;
  std::function<int64_t()> read;
};

// Every record takes a distinct value, the game is saved into slot 3 through the save dialog on
// disk, every record is changed, slot 3 is loaded through the flow and the field loads from the
// save data: each record reads its saved value again.
TEST_F(SaveImageTest, EveryRecordRoundTripsThroughTheSaveDialogOnDisk) {
  ASSERT_NO_FATAL_FAILURE(WriteBenchMap("m01"));
  DeclareCharas({{10}, {11}});
  EnterField();
  ASSERT_NO_FATAL_FAILURE(JumpTo("m01"));
  tenvo::savedata::Manager& save = *save_;
  const std::vector<Record> records = {
      {"mira", [&] { save.counters[tenvo::savedata::kCounterMira] = 4321; },
       [&] { save.counters[tenvo::savedata::kCounterMira] = 1; }, [&] { return save.counters[tenvo::savedata::kCounterMira]; }},
      {"counter 0", [&] { save.counters[0] = 77; }, [&] { save.counters[0] = 0; }, [&] { return save.counters[0]; }},
      {"achievement byte", [&] { save.achievements[3] = 1; }, [&] { save.achievements[3] = 0; },
       [&] { return save.achievements[3]; }},
      {"roster level", [&] { save.roster[2].level = 42; }, [&] { save.roster[2].level = 1; },
       [&] { return save.roster[2].level; }},
      {"roster experience", [&] { save.roster[2].exp = 9000; }, [&] { save.roster[2].exp = 0; },
       [&] { return save.roster[2].exp; }},
      {"talk-flag stash", [&] { save.talkFlagStashes[1][10] = 6; }, [&] { save.talkFlagStashes[1][10] = 0; },
       [&] { return save.talkFlagStashes[1][10]; }},
      {"tactical bonus", [&] { save.tacticalBonuses[2].times = 3; }, [&] { save.tacticalBonuses[2].times = 0; },
       [&] { return save.tacticalBonuses[2].times; }},
      {"fight flags", [&] { save.fightFlags = 0x5; }, [&] { save.fightFlags = 0; }, [&] { return save.fightFlags; }},
      {"scenario flag", [&] { scripts_->SetScenarioFlag(91); }, [&] { scripts_->ClearScenarioFlag(91); },
       [&] { return scripts_->GetScenarioFlag(91) ? 1 : 0; }},
      {"talk flag", [&] { scripts_->talkFlags[100] = 5; }, [&] { scripts_->talkFlags[100] = 0; },
       [&] { return scripts_->talkFlags[100]; }},
      {"global work", [&] { scripts_->globalWork[3] = 0x1234; }, [&] { scripts_->globalWork[3] = 0; },
       [&] { return scripts_->globalWork[3]; }},
      // The achievement works are global work 50 to 179.
      {"achievement work", [&] { scripts_->globalWork[65] = 0x40000007; }, [&] { scripts_->globalWork[65] = 0; },
       [&] { return scripts_->globalWork[65]; }},
      {"quest", [&] { quests_.quests.Find(4)->state = tenvo::quest::kQuestStarted; },
       [&] { quests_.quests.Find(4)->Reset(); }, [&] { return static_cast<int64_t>(quests_.quests.Find(4)->state); }},
      {"party", [&] { field_->partyIndex = 1; }, [&] { field_->partyIndex = 0; },
       [&] { return static_cast<int64_t>(field_->partyIndex); }},
  };
  field_->parties[1].count = 0;
  ASSERT_TRUE(field_->parties[1].Join(10, 0));
  std::vector<int64_t> saved;
  for (const Record& record : records) {
    record.setSaved();
    saved.push_back(record.read());
  }

  // The dialog's layouts and a save folder of the test's own.
  std::string error;
  for (const char* name : {"savemenu_base", "savemenu_item", "savemenu_yesno"}) {
    ASSERT_TRUE(tenvo_test::WriteSampleLayout(name, &error)) << error;
  }
  std::unique_ptr<vrx::ui::Manager> ui;
  if (vrx::ui::Manager::GetInstance() == nullptr) {
    ui = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui.get());
  }
  test::TempDir saves;
  auto* disk = new vrx::savedata::AccessorWin32(saves.Join("Vesmar/tenvo").c_str());
  disk->SetCompressionLevel(1);
  save.SetAccessor(disk);
  g_keys = {};
  tenvo::savedata::SaveLoadState::link.readKeys = [](vrx::savedata::KeyboardDialogControlParam& keys) { keys = g_keys; };
  auto frame = [&] {
    save.Update(field_bench::kFrame);
    vrx::ui::Manager::GetInstance()->Update(field_bench::kFrame);
    std::this_thread::yield();
  };
  auto until = [&](const std::function<bool()>& done) {
    for (int step = 0; step < 10'000'000 && !done(); ++step) frame();
    return done();
  };
  auto idle = [&] { return save.saveLoad.IsIdle() && disk->IsIdle(); };
  auto browsing = [&] {
    return disk->GetRequestedState() == vrx::savedata::AccessorWin32::kStateDialog &&
           disk->GetState() == vrx::savedata::AccessorWin32::kStateDialog && disk->GetDialog().IsBrowsing();
  };
  auto press = [&](uint8_t vrx::savedata::KeyboardDialogControlParam::*key) {
    g_keys.*key = 3;
    frame();
    g_keys = {};
  };
  ASSERT_TRUE(until(idle));
  ASSERT_TRUE(save.RequestSave(0));
  ASSERT_TRUE(until(browsing));
  disk->GetDialog().SelectSlot(3, 0);
  press(&vrx::savedata::KeyboardDialogControlParam::decide);
  press(&vrx::savedata::KeyboardDialogControlParam::left);
  press(&vrx::savedata::KeyboardDialogControlParam::decide);
  ASSERT_TRUE(until([&] { return browsing() && disk->GetResult() == vrx::savedata::kAccessSuccess; }));
  press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(until(idle));
  ASSERT_EQ(save.saveLoad.lastResult, tenvo::savedata::SaveLoadState::kResultSuccess);

  for (const Record& record : records) record.change();
  save.RequestLoadSlot(3);
  ASSERT_TRUE(until(idle));
  ASSERT_EQ(save.saveLoad.lastResult, tenvo::savedata::SaveLoadState::kResultSuccess);
  field_->LoadFromSaveData("m01");
  RunMapChange();
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].read(), saved[i]) << records[i].name;

  tenvo::savedata::SaveLoadState::link.readKeys = nullptr;
  save.SetAccessor(nullptr);
  if (ui != nullptr) vrx::ui::Manager::SetInstance(nullptr);
}

TEST(SaveImageWithoutLinksTest, TheImageIsValidAndEachMissingLinkIsToldOnce) {
  tenvo::savedata::Manager save;
  save.GetLiveImage().globalWork[9] = 0x55;
  // The live image's snapshot regions are not carried into the image.
  save.GetLiveImage().fieldMonsters[3][0] = 'm';
  save.GetLiveImage().fieldCharas[2].chrId = 40;
  auto image = std::make_unique<GameSaveData>();
  test::OutputCapture output;
  ASSERT_TRUE(save.BuildSaveImage(*image, 0));
  ASSERT_TRUE(save.BuildSaveImage(*image, 0));
  EXPECT_FALSE(save.BuildSaveImage(*image, 2));
  EXPECT_TRUE(HasValidChecksum(*image));
  EXPECT_EQ(image->globalWork[9], 0x55u);
  EXPECT_EQ(image->fieldCharas[0].chrId, -1);
  EXPECT_EQ(image->fieldCharas[2].chrId, -1);
  EXPECT_EQ(image->fieldMonsters[3][0], 0);
  const std::string log = output.Debugger();
  for (const char* link : {"script stores", "field", "quest book", "active voices"}) {
    const std::string line = std::string("savedata: the save image's ") + link + " link is not installed";
    const size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << link;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << link;
  }
}

}  // namespace
}  // namespace fieldmap_save_image_test

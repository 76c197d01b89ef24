/*
 * Pins the stored form of the game save image and the settings record: region offsets, record
 * sizes, checksums and the values a reset leaves behind. The layout tests compare compiled offsets
 * with literal numbers, so a field that grows or moves fails here before stored data is misread.
 * The image and battle-record reset tests fill the object with a marker byte, call Reset and check
 * that the marker is gone. Resetting a game image reads a name table through the global data-table
 * manager, and resetting settings reads the store's language, so the fixtures install and clear
 * that shared state.
 */
#include "savedata/savedata_game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "application/application.h"
#include "battleflow/manager/battleflow_retry_block.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "platform/store/plat_store.h"
#include "tenvo/support/script_file_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace savedata_game_data_test {
namespace {

using tenvo::savedata::BattleRecord;
using tenvo::savedata::GameSaveData;
using tenvo::savedata::SystemSaveData;
namespace rb = tenvo::battle::retry_block;

// The image takes 2,048,008 bytes, which is too much for many stacks, so the tests keep it on the
// heap.
std::unique_ptr<GameSaveData> MakeImage() { return std::make_unique<GameSaveData>(); }

// The pointer is good for as long as the caller's image lives.
const uint8_t* Bytes(const GameSaveData& image) { return reinterpret_cast<const uint8_t*>(&image); }

// Starts the store platform reporting `language`.
void StartStore(const char* language) {
  // The configuration has to be in place before Init starts the store. A failed ASSERT leaves just
  // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
  plat::store::Config config;
  config.language = language;
  plat::store::ConfigureForTests(config);
  ASSERT_EQ(plat::store::Init(), 0);
}

TEST(GameSaveDataLayout, EveryRegionSitsAtItsStoredOffset) {
  // Each row pairs the compiled offset with the literal stored one. Neighbouring rows also fix the
  // size of what lies between them: partyLists runs from 267340 to 268908, which is 1568 bytes or
  // four lists of 392. The BattleRecord rows count from the start of that record, not of the
  // image, so defeatedEnemies[1].level is one 60-byte entry plus 4, giving 64.
  const std::pair<size_t, size_t> regions[] = {
      {offsetof(GameSaveData, checksum), 8},
      {offsetof(GameSaveData, scenarioFlags), 12},
      {offsetof(GameSaveData, scriptWork), 4108},
      {offsetof(GameSaveData, talkFlagStashes), 69644},
      {offsetof(GameSaveData, globalWork), 266252},
      {offsetof(GameSaveData, sceneName), 267276},
      {offsetof(GameSaveData, playerPosition), 267308},
      {offsetof(GameSaveData, playerYaw), 267320},
      {offsetof(GameSaveData, cameraAngles), 267324},
      {offsetof(GameSaveData, partyLists), 267340},
      {offsetof(GameSaveData, currentPartyList), 268908},
      {offsetof(GameSaveData, fieldCharas), 268912},
      {offsetof(GameSaveData, fieldMonsters), 279152},
      {offsetof(GameSaveData, monsterSpawns), 1041008},
      {offsetof(GameSaveData, followers), 1057392},
      {offsetof(GameSaveData, roster), 1057520},
      {offsetof(GameSaveData, battleFieldWords), 1123920},
      {offsetof(GameSaveData, battleRecord), 1123928},
      {offsetof(GameSaveData, battleResultLog), 1132184},
      {offsetof(GameSaveData, fieldBattle), 1140440},
      {offsetof(GameSaveData, items), 1140508},
      {offsetof(GameSaveData, miniMapLog), 1160508},
      {offsetof(GameSaveData, messageLog), 1368508},
      {offsetof(GameSaveData, activeVoiceHistory), 2002108},
      {offsetof(GameSaveData, weeding), 2004508},
      {offsetof(GameSaveData, weeding) + offsetof(tenvo::savedata::WeedingRecord, currentSlot), 2020900},
      {offsetof(GameSaveData, quests), 2020904},
      {offsetof(GameSaveData, monsterNotes), 2041384},
      {offsetof(GameSaveData, notePages), 2045480},
      {offsetof(GameSaveData, achievements), 2045528},
      {offsetof(GameSaveData, reserved2046040), 2046040},
      {offsetof(GameSaveData, counters), 2046168},
      {offsetof(GameSaveData, playTime), 2046208},
      {offsetof(GameSaveData, queuedVoices), 2046216},
      {offsetof(GameSaveData, queuedVoiceFlags), 2046280},
      {offsetof(GameSaveData, positionTrail), 2046284},
      {offsetof(GameSaveData, positionTrail) + offsetof(tenvo::savedata::PositionTrail, next), 2047484},
      {offsetof(GameSaveData, positionTrail) + offsetof(tenvo::savedata::PositionTrail, count), 2047488},
      {offsetof(GameSaveData, reserved2047492), 2047492},
      {offsetof(BattleRecord, defeatedEnemies), 0},
      {offsetof(BattleRecord, drops), 3840},
      {offsetof(BattleRecord, experience), 4352},
      {offsetof(BattleRecord, counterAmounts), 4608},
      {offsetof(BattleRecord, bonusAmounts), 4640},
      {offsetof(BattleRecord, bonusCounters), 4672},
      {offsetof(BattleRecord, registry), 4800},
      {offsetof(BattleRecord, battleFlags), 8128},
      {offsetof(BattleRecord, defeatedEnemies[1].level), 64},
      {offsetof(BattleRecord, defeatedEnemies[1].experience), 68},
      {offsetof(BattleRecord, defeatedEnemies[1].name), 88},
  };
  // EXPECT instead of ASSERT lets one run list all shifted rows. A field that grew moves the
  // regions after it, so the first failing row is the one nearest the cause.
  for (size_t i = 0; i < std::size(regions); ++i) EXPECT_EQ(regions[i].first, regions[i].second) << "row " << i;
  // Arrays stride by these sizes, so a wrong one misplaces later entries even when the region
  // starts where it should. The 8256 of BattleRecord is also the distance from battleRecord at
  // 1123928 to battleResultLog at 1132184.
  const std::pair<size_t, size_t> sizes[] = {
      {sizeof(GameSaveData), 2048008},
      {sizeof(SystemSaveData), 612},
      {sizeof(BattleRecord), 8256},
      {sizeof(tenvo::quest::QuestRecord), 80},
      {sizeof(tenvo::savedata::ConfigData), 86},
      {sizeof(tenvo::savedata::PartySaveRecord), 392},
      {sizeof(tenvo::savedata::FieldCharaRecord), 20},
      {sizeof(tenvo::savedata::FollowerRecord), 8},
      {sizeof(tenvo::savedata::DefeatedEnemyEntry), 60},
      {sizeof(tenvo::savedata::TacticalBonusEntry), 4},
      {sizeof(tenvo::savedata::MonsterNoteEntry), 4},
      {sizeof(tenvo::savedata::FieldBattleBlock), 68},
  };
  for (size_t i = 0; i < std::size(sizes); ++i) EXPECT_EQ(sizes[i].first, sizes[i].second) << "size row " << i;
}

// The battle's retry code reads the retry image at its own offsets; they are the image's.
TEST(GameSaveDataLayout, TheRetryBlocksOffsetsAreTheImages) {
  // The retry constants state the layout a second time, so moving a field in the image means
  // changing them too. Strides are paired as well as starts, because entry n is found at the start
  // plus n times the stride.
  const std::pair<size_t, size_t> offsets[] = {
      {rb::kPlayerPosition, offsetof(GameSaveData, playerPosition)},
      {rb::kPlayerYaw, offsetof(GameSaveData, playerYaw)},
      {rb::kPartyLists, offsetof(GameSaveData, partyLists)},
      {rb::kPartyListSize, sizeof(tenvo::savedata::PartySaveRecord)},
      {rb::kPartyMembers, offsetof(tenvo::savedata::PartySaveRecord, chrIds)},
      {rb::kCurrentPartyList, offsetof(GameSaveData, currentPartyList)},
      {rb::kPlacements, offsetof(GameSaveData, fieldCharas)},
      {rb::kPlacementSize, sizeof(tenvo::savedata::FieldCharaRecord)},
      {rb::kCharaRecords, offsetof(GameSaveData, fieldMonsters)},
      {rb::kCharaRecordSize, sizeof(GameSaveData::fieldMonsters[0])},
      {rb::kPopRecords, offsetof(GameSaveData, monsterSpawns)},
      {rb::kPopRecordSize, sizeof(GameSaveData::monsterSpawns[0])},
      {rb::kAtDelays, offsetof(GameSaveData, followers)},
      {rb::kAtDelaySize, sizeof(tenvo::savedata::FollowerRecord)},
      {rb::kGauges, offsetof(GameSaveData, battleFieldWords)},
  };
  for (size_t i = 0; i < std::size(offsets); ++i) EXPECT_EQ(offsets[i].first, offsets[i].second) << "row " << i;
}

TEST(GameSaveDataChecksum, ZeroBodiesGiveTheReferenceValues) {
  // Neither object is Reset, so the bodies are still zero and the sums depend on the algorithm and
  // the range of bytes it covers. Changing either would stop already stored checksums from
  // matching.
  auto image = MakeImage();
  EXPECT_EQ(image->Checksum(), 0x04A0D7D2u);
  SystemSaveData settings;
  EXPECT_EQ(settings.Checksum(), 0xCC6BD290u);
}

TEST(GameSaveDataChecksum, CoversTheBodyAndNotTheHeader) {
  auto image = MakeImage();
  // Reset leaves a matching checksum in the header, which serves as the baseline for the
  // comparisons below.
  image->Reset();
  const uint32_t stored = image->checksum;
  EXPECT_EQ(image->Checksum(), stored);
  // Both fields lie in the 12 bytes before the body, so new values here must leave the sum
  // unchanged.
  image->kind = 5;
  image->version = 3;
  EXPECT_EQ(image->Checksum(), stored);
  // Samples the first body byte, the start of the roster and the last byte of the image, so a sum
  // that starts late or ends early is noticed. The flipped bit is restored after each check, which
  // keeps the three offsets independent.
  for (const size_t offset : {size_t{12}, size_t{1057520}, size_t{GameSaveData::kSize - 1}}) {
    uint8_t* byte = reinterpret_cast<uint8_t*>(image.get()) + offset;
    *byte ^= 0x40;
    EXPECT_NE(image->Checksum(), stored) << offset;
    *byte ^= 0x40;
  }
}

// A folder of its own with the file layer over it, and a data-table manager holding the name table
// the roster's reset reads.
class GameSaveDataResetTest : public script_test::ScriptFileFixture {
 protected:
  // Character id of the single name-table row. That row also carries the byte 3 at offset 56, and
  // the reset test expects the id in roster entry 3.
  static constexpr uint16_t kAda = 12;
  void SetUp() override {
    // The base goes first because the relative paths below belong in the folder it provides. The
    // manager must be installed and its holders created before a table can be loaded into one of
    // them.
    ScriptFileFixture::SetUp();
    tenvo::datatable::Manager::SetInstance(&tables_);
    tables_.CreateHolders();
    const std::vector<uint8_t> bytes = table_test::TableBytes(
        {{"NameTableData", sizeof(tenvo::datatable::NameTableData), {table_test::Row().U16(0, kAda).U8(56, 3).Str(64, "ada")}, {}}});
    std::filesystem::create_directories("table");
    FILE* file = std::fopen("table/savedata_names.tbl", "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Closing flushes the buffered bytes; a load before this could read a short file.
    std::fclose(file);
    tables_.GetHolder(tenvo::datatable::kHolderName)->Load("table/savedata_names.tbl");
    // Without the table the roster checks would fail for a reason that has nothing to do with
    // Reset.
    ASSERT_NE(tables_.GetTable(tenvo::datatable::kHolderName), nullptr);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the table is released while the manager is still installed, and the
    // global pointer is cleared before tables_ is destroyed with the fixture.
    tables_.GetHolder(tenvo::datatable::kHolderName)->Release();
    tenvo::datatable::Manager::SetInstance(nullptr);
    ScriptFileFixture::TearDown();
  }

  tenvo::datatable::Manager tables_;
};

TEST_F(GameSaveDataResetTest, AConstructedImageIsZeroAndAResetOneHoldsTheSentinels) {
  auto image = MakeImage();
  const uint8_t* bytes = Bytes(*image);
  EXPECT_TRUE(std::all_of(bytes, bytes + GameSaveData::kSize, [](uint8_t b) { return b == 0; }));

  // 0x5A is neither zero nor part of an expected sentinel, so a checked field that Reset skipped
  // fails. The cast to a void pointer avoids a compiler warning about overwriting a class object.
  std::memset(static_cast<void*>(image.get()), 0x5A, sizeof *image);
  image->Reset();
  EXPECT_EQ(image->kind, 6u);
  EXPECT_EQ(image->version, 2u);
  // Holds only if the stored sum was taken from the body's final contents, so Reset has to compute
  // it after filling the body.
  EXPECT_EQ(image->checksum, image->Checksum());
  for (const tenvo::savedata::PartySaveRecord& list : image->partyLists) {
    EXPECT_EQ(list.chrIds[0], 0xFFFF);
    EXPECT_EQ(list.chrIds[63], 0xFFFF);
    EXPECT_EQ(list.leaderIndex, 0);
  }
  EXPECT_TRUE(std::all_of(std::begin(image->fieldCharas), std::end(image->fieldCharas),
                          [](const auto& chara) { return chara.chrId == -1 && chara.position[0] == 0.0f; }));
  // The two sentinels differ in width: offset 42 holds a 16-bit -1, while offset 44 holds the
  // 32-bit value 0x0000FFFF, which does not read as -1. ASSERT stops at the first bad record
  // instead of repeating the failure across the array.
  for (const auto& monster : image->fieldMonsters) {
    ASSERT_EQ(tenvo::savedata::ReadRecordField<int16_t>(monster, 42), -1);
    ASSERT_EQ(tenvo::savedata::ReadRecordField<uint32_t>(monster, 44), 0xFFFFu);
    ASSERT_EQ(monster[0], 0);
  }
  EXPECT_TRUE(std::all_of(std::begin(image->followers), std::end(image->followers),
                          [](const auto& follower) { return follower.chrId == -1 && follower.word == 0; }));
  // The loaded name table has one row, so one roster entry receives a character id and the others
  // hold the unused id.
  for (uint32_t i = 0; i < tenvo::savedata::kRosterCount; ++i) {
    EXPECT_EQ(image->roster[i].chrId, i == 3 ? kAda : tenvo::battle::Status::kUnusedChrId) << i;
  }
  for (const tenvo::quest::QuestRecord& quest : image->quests) {
    const uint8_t* record = reinterpret_cast<const uint8_t*>(&quest);
    for (uint32_t b = 0; b < 80; ++b) {
      // Bytes 4 to 67 alternate FF 00, which is 32 little-endian 16-bit values of 0x00FF, and the
      // bytes around them are zero. Bytes 4 and 66 are therefore 0xFF, while 3, 5, 67 and 68 are
      // 0.
      const uint8_t expected = b >= 4 && b < 68 && b % 2 == 0 ? 0xFF : 0;
      ASSERT_EQ(record[b], expected) << b;
    }
  }
  for (const BattleRecord* record : {&image->battleRecord, &image->battleResultLog}) {
    for (const auto& gained : record->experience) ASSERT_TRUE(gained.chrId == 0xFFFF && gained.amount == 0);
    for (const auto& member : record->registry) ASSERT_EQ(member.chrId, 0xFFFF);
  }
  EXPECT_EQ(image->counters[tenvo::savedata::kCounterMira], 0u);
  EXPECT_EQ(image->playTime, 0.0);
}

TEST(BattleRecordReset, EmptiesEveryEntryOfTheRecord) {
  auto record = std::make_unique<BattleRecord>();
  std::memset(static_cast<void*>(record.get()), 0x33, sizeof *record);
  record->Reset();
  // Many of the samples below are high entries, such as drops[63] and registry[63], where a loop
  // that stopped early would leave 0x33 behind.
  const tenvo::savedata::DefeatedEnemyEntry& enemy = record->defeatedEnemies[5];
  EXPECT_EQ(enemy.flags, 0u);
  EXPECT_EQ(enemy.chrId, 0);
  EXPECT_EQ(enemy.level, 0);
  EXPECT_EQ(enemy.experience, 0);
  EXPECT_EQ(enemy.name[0], 0);
  EXPECT_EQ(enemy.name[31], 0);
  EXPECT_EQ(record->drops[63].itemId, 0);
  // An empty experience or registry entry carries 0xFFFF, while an empty defeated enemy has id 0,
  // so one emptiness test does not fit all the tables.
  EXPECT_EQ(record->experience[31].chrId, 0xFFFF);
  EXPECT_EQ(record->counterAmounts[7], 0);
  EXPECT_EQ(record->bonusAmounts[0], 0);
  EXPECT_EQ(record->bonusCounters[31].times, 0);
  EXPECT_EQ(record->registry[63].chrId, 0xFFFF);
  EXPECT_EQ(record->registry[63].reserved28[5], 0);
  EXPECT_EQ(record->battleFlags, 0u);
  EXPECT_EQ(record->reserved8132[123], 0);

  // Refilled because Reset has already cleared these tables, and InitRecordTables would otherwise
  // have nothing to prove.
  std::memset(static_cast<void*>(record.get()), 0x33, sizeof *record);
  GameSaveData::InitRecordTables(*record);
  EXPECT_EQ(record->defeatedEnemies[63].name[31], 0);
  EXPECT_EQ(record->drops[63].count, 0);
  EXPECT_EQ(record->bonusAmounts[7], 0);
  EXPECT_EQ(record->experience[0].chrId, 0x33333333);  // not one of the tables it clears
}

class SystemSaveDataTest : public ::testing::Test {
 protected:
  // The store's language is shared between tests, so it is put back before the next one runs.
  void TearDown() override { plat::store::ResetStoreForTests(); }
};

TEST_F(SystemSaveDataTest, AResetRecordChecksumsAsTheStoresLanguageGives) {
  // The language defaults lie inside the checksummed body, so the two store languages give
  // different sums for otherwise equal defaults.
  const std::pair<const char*, uint32_t> cases[] = {{"english", 0x854A02FDu}, {"japanese", 0xC219001Bu}};
  for (const auto& [language, expected] : cases) {
    // The second pass starts the store again with another language, so the first one is cleared
    // away here.
    plat::store::ResetStoreForTests();
    ASSERT_NO_FATAL_FAILURE(StartStore(language));
    SystemSaveData settings;
    // A stray value that Reset must clear; left in place it would also change the checksum.
    settings.body[3] = 9;
    settings.Reset();
    EXPECT_EQ(settings.kind, 0u);
    EXPECT_EQ(settings.version, 14u);
    EXPECT_EQ(settings.body[3], 0);
    EXPECT_EQ(settings.checksum, expected) << language;
    EXPECT_EQ(settings.Checksum(), expected) << language;
  }
}

TEST_F(SystemSaveDataTest, TheFieldsNameTheBytesTheReadersUse) {
  SystemSaveData settings;
  settings.Reset();
  // Config refers to the record's own bytes and is no copy: the write to fov further down is read
  // back through FieldOfView.
  const tenvo::savedata::ConfigData& config = settings.Config();
  EXPECT_EQ(config.bgm_volume, 7);
  EXPECT_EQ(config.brightness, 50);
  EXPECT_EQ(config.control_flags, 0x8B);
  EXPECT_EQ(config.camera_distance, settings.CameraDistance());
  EXPECT_EQ(config.pad_buttons[2], settings.PadButtonOption(2));
  EXPECT_EQ(config.message_auto_speed_set, 1);
  settings.Config().fov = 9;
  EXPECT_EQ(settings.FieldOfView(), 9);
  // fields and body name the same storage, so a write to the named member shows up at its byte
  // offset in body.
  settings.fields.title_progress = 4;
  EXPECT_EQ(settings.body[SystemSaveData::kTitleProgressOffset], 4);
}

TEST(SystemSaveDataLanguages, TheStoreLanguageGivesTheTextAndVoiceLanguage) {
  struct Case {
    const char* language;
    uint8_t text;
    uint8_t voice;
  };
  // Voice is 0 for japanese and 1 for the other rows, and latam shares text 4 with spanish. A
  // listed name such as koreana, an unknown name and a null pointer all give text 1 and voice 1,
  // the same as english.
  const Case cases[] = {
      {"japanese", 0, 0}, {"english", 1, 1}, {"german", 2, 1},  {"french", 3, 1},  {"spanish", 4, 1},
      {"latam", 4, 1},    {"tchinese", 1, 1}, {"schinese", 1, 1}, {"koreana", 1, 1}, {"klingon", 1, 1},
      {nullptr, 1, 1},
  };
  for (const Case& c : cases) {
    const tenvo::savedata::LanguageDefaults languages = tenvo::savedata::GetLanguageDefaults(c.language);
    EXPECT_EQ(languages.text, c.text) << (c.language != nullptr ? c.language : "no store");
    EXPECT_EQ(languages.voice, c.voice) << (c.language != nullptr ? c.language : "no store");
  }
}

// The shell fills an existing block and keeps its own positions; everything else is Reset's.
TEST_F(SystemSaveDataTest, TheShellsDefaultsAgreeWithResetOutsideTheKeptPositions) {
  // German gives text 2 and voice 1, Japanese 0 and 0, so both language bytes differ between the
  // passes.
  for (const char* language : {"german", "japanese"}) {
    plat::store::ResetStoreForTests();
    ASSERT_NO_FATAL_FAILURE(StartStore(language));
    // Built under the same store language as the shell's block; otherwise the language bytes would
    // disagree.
    SystemSaveData reset;
    reset.Reset();
    uint8_t block[SystemSaveData::kSettingsSize];
    // 0xEE marks what the shell leaves alone. A kept position must still hold it afterwards, and
    // the remaining positions must equal the bytes that Reset produced.
    std::fill(std::begin(block), std::end(block), uint8_t{0xEE});
    tenvo::Application::SetDefaultSystemSettings(block);
    for (uint32_t i = 0; i < SystemSaveData::kSettingsSize; ++i) {
      const uint8_t expected = tenvo::savedata::IsShellKeptSetting(i) ? uint8_t{0xEE} : reset.GetSettings()[i];
      EXPECT_EQ(block[i], expected) << language << " position " << i;
    }
  }
}

}  // namespace
}  // namespace savedata_game_data_test

// The field save writer: the record block's layout, its damaged variants and the text it reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "savedata/savedata_game_data.h"
#include "tools/field_save_writer/field_save_writer.h"

namespace field_save_writer_test {
namespace {

using tools::field_save::CharaRecord;
using tools::field_save::Damage;

// The id is the first two bytes of a record. It is read unsigned, so an empty record shows as
// 0xFFFF.
uint16_t ChrIdAt(const std::vector<uint8_t>& bytes, size_t index) {
  uint16_t id = 0;
  std::memcpy(&id, bytes.data() + index * tools::field_save::kCharaRecordSize, 2);
  return id;
}

TEST(FieldSaveWriterTest, WritesEveryRecordOfTheBlockAndBreaksTheFirstOnRequest) {
  const std::vector<CharaRecord> records = {{7, 2, 0x4, {1.0f, 2.0f, 3.0f}, 0.25f}};
  const std::vector<uint8_t> bytes = tools::field_save::WriteCharaRecords(records);
  // One record is given, but the whole block is written: 512 records of 20 bytes.
  ASSERT_EQ(bytes.size(), 10240u);
  EXPECT_EQ(ChrIdAt(bytes, 0), 7u);
  EXPECT_EQ(bytes[2], 2u);
  EXPECT_EQ(bytes[3], 0x4u);
  float y = 0.0f;
  std::memcpy(&y, bytes.data() + 8, 4);
  EXPECT_FLOAT_EQ(y, 2.0f);
  // Records past the given ones are marked with id 0xFFFF; the second and the very last are
  // checked.
  EXPECT_EQ(ChrIdAt(bytes, 1), 0xFFFFu);
  EXPECT_EQ(ChrIdAt(bytes, 511), 0xFFFFu);

  EXPECT_EQ(tools::field_save::WriteCharaRecords(records, Damage::UnknownKind)[2], 200u);
  EXPECT_EQ(ChrIdAt(tools::field_save::WriteCharaRecords(records, Damage::LocalId), 0), 22005u);
  const std::vector<uint8_t> nan = tools::field_save::WriteCharaRecords(records, Damage::NanPosition);
  std::memcpy(&y, nan.data() + 8, 4);
  // NaN is unequal even to itself, so an equality check could not find it.
  EXPECT_TRUE(std::isnan(y));
  // One byte short of the block, the smallest cut a size check must notice.
  EXPECT_EQ(tools::field_save::WriteCharaRecords(records, Damage::Truncated).size(), 10239u);
}

TEST(FieldSaveWriterTest, ReadsOneRecordPerLineAndNamesTheBadLine) {
  std::vector<CharaRecord> records;
  std::string error;
  // Of the four lines only two are records. The comment line and the blank one are skipped, and so
  // is the text after # on the last.
  ASSERT_TRUE(tools::field_save::ParseCharaRecords("# npc\n10 0 4 1 2 3 0.5\n\n11 6 0 0 0 0 0 # reserve\n", &records,
                                                   &error))
      << error;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].chrId, 11u);
  EXPECT_EQ(records[1].kind, 6u);
  EXPECT_FLOAT_EQ(records[0].yaw, 0.5f);
  // In turn: a field too few, a field too many, an id above the 16-bit limit of 65535, and a
  // letter where a number belongs.
  for (const char* bad : {"10 0 4 1 2 3\n", "10 0 4 1 2 3 0 9\n", "70000 0 4 1 2 3 0\n", "10 x 4 1 2 3 0\n"}) {
    // A good line goes first, so the error has to count lines to say 2.
    EXPECT_FALSE(tools::field_save::ParseCharaRecords(std::string("1 0 0 0 0 0 0\n") + bad, &records, &error)) << bad;
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

TEST(FieldSaveWriterTest, PlacesEachBlockWhereTheGamesImageHoldsIt) {
  using tenvo::savedata::GameSaveData;
  using tools::field_save::ImageRegion;
  const std::pair<ImageRegion, size_t> places[] = {
      {ImageRegion::CharaRecords, offsetof(GameSaveData, fieldCharas)},
      {ImageRegion::PartyLists, offsetof(GameSaveData, partyLists)},
      {ImageRegion::Weeding, offsetof(GameSaveData, weeding)},
      {ImageRegion::AreaEntries, offsetof(GameSaveData, monsterSpawns)},
      {ImageRegion::FieldMonsters, offsetof(GameSaveData, fieldMonsters)},
  };
  // The writer's offsets are compared with the game's own struct, so moving a member there fails
  // here until the writer follows.
  for (const auto& [region, offset] : places) EXPECT_EQ(tools::field_save::ImageRegionOffset(region), offset);
  EXPECT_EQ(tools::field_save::kImageSize, sizeof(GameSaveData));

  // The records and the second party record read back from the image as the game reads it.
  std::vector<uint8_t> bytes;
  // The buffer starts empty. The two placements together must leave a full image, with the second
  // keeping what the first wrote.
  tools::field_save::PlaceInImage(&bytes, ImageRegion::CharaRecords,
                                  tools::field_save::WriteCharaRecords({{7, 2, 0x4, {1.0f, 2.0f, 3.0f}, 0.25f}}));
  tools::field_save::PartyRecord party;
  party.leaderIndex = 1;
  party.members = {{30, 0}, {31, 0}};
  // An extra offset of one party record lands on partyLists[1] and leaves partyLists[0] at zero,
  // as the last check confirms.
  tools::field_save::PlaceInImage(&bytes, ImageRegion::PartyLists, tools::field_save::WritePartyRecord(party),
                                  tools::field_save::kPartyRecordSize);
  // Must stop the test on a mismatch, because the memcpy below copies bytes.size() bytes into one
  // GameSaveData and a longer buffer would run past it.
  ASSERT_EQ(bytes.size(), sizeof(GameSaveData));
  const auto image = std::make_unique<GameSaveData>();
  std::memcpy(static_cast<void*>(image.get()), bytes.data(), bytes.size());
  EXPECT_EQ(image->fieldCharas[0].chrId, 7);
  EXPECT_FLOAT_EQ(image->fieldCharas[0].position[1], 2.0f);
  // The writer's 0xFFFF marker reads as -1 through the game's signed id.
  EXPECT_EQ(image->fieldCharas[1].chrId, -1);
  EXPECT_EQ(image->partyLists[1].leaderIndex, 1);
  EXPECT_EQ(image->partyLists[1].chrIds[1], 31u);
  EXPECT_EQ(image->partyLists[0].leaderIndex, 0);
}

}  // namespace
}  // namespace field_save_writer_test

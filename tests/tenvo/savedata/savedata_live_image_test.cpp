// The records of the save-data manager are the regions of its live image: a value written through
// each record's owner is found at the region's stored offset, each record is as large as its
// region, and the image copied out and back brings every record back.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include "battlestatus/battlestatus_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"

namespace savedata_live_image_test {
namespace {

using tenvo::savedata::Manager;

// One write made through a record's owner, and the place in the image where its bytes must then
// appear. The offset counts from the start of the image. The lambdas in the table convert to the
// plain function pointer because they capture nothing.
struct Landing {
  const char* record;
  void (*write)(Manager& save, uint32_t value);
  size_t offset;
  // May be narrower than the 32-bit value: a row for a one-byte field compares one byte and says
  // nothing about its neighbours.
  uint32_t width;      // bytes compared
  bool stored = true;  // false: the bytes hold the value as a float
};

// The values used here are small whole numbers, which a float holds exactly, so the bytes can be
// compared without a tolerance.
float AsFloat(uint32_t value) { return static_cast<float>(value); }

// Starts of the two battle records and of the field-battle block. They are literals instead of
// offsetof expressions, so a region that moves cannot move the expectation along with it.
constexpr size_t kRecordA = 1123928;
constexpr size_t kRecordB = 1132184;
constexpr size_t kFieldBattle = 1140440;

// Offsets read as region start plus index times stride plus field: item 77 is at 1140508 + 77 * 4
// = 1140816. The rows run from top to bottom against one manager, so their order matters where a
// write takes the next free entry. counters and sepithObtained share a region, with
// sepithObtained[3] at byte 12 and the mira counter at byte 32. weeding.slots[1] starts 8196 bytes
// in, which is the size of one slot.
const Landing kLandings[] = {
    {"items_", [](Manager& s, uint32_t v) { s.GetItemRecord(77)->count = static_cast<uint16_t>(v); },
     1140508 + 77 * 4, 2},
    {"counters (mira)", [](Manager& s, uint32_t v) { s.counters[tenvo::savedata::kCounterMira] = v; }, 2046168 + 32, 4},
    {"sepithObtained", [](Manager& s, uint32_t v) { s.sepithObtained[3] = v; }, 2046168 + 12, 4},
    {"roster", [](Manager& s, uint32_t v) { s.roster[5].chrId = v; },
     1057520 + 5 * 664 + offsetof(tenvo::battle::Status, chrId), 4},
    {"achievements", [](Manager& s, uint32_t v) { s.achievements[17] = static_cast<uint8_t>(v); }, 2045528 + 17, 1},
    {"messageLog", [](Manager& s, uint32_t v) { s.messageLog[3].voiceId = static_cast<int32_t>(v); }, 1368508 + 3 * 396, 4},
    {"activeVoiceHistory_", [](Manager& s, uint32_t v) { s.PushActiveVoiceRecord(static_cast<int32_t>(v), 1, "f"); },
     2002108, 4},
    {"miniMapLog", [](Manager& s, uint32_t v) { s.miniMapLog.SetVisited(static_cast<int32_t>(v), 9); }, 1160508, 4},
    {"weeding (index)", [](Manager& s, uint32_t v) { s.weeding.currentSlot = v; }, 2020900, 4},
    {"weeding", [](Manager& s, uint32_t v) { s.weeding.slots[1].key = v; }, 2004508 + 8196, 4},
    {"positionTrail", [](Manager& s, uint32_t v) { s.positionTrail.Record(vmath::Vector3(AsFloat(v), 0.0f, 0.0f)); },
     2046284, 4, false},
    {"positionTrail (count)", [](Manager& s, uint32_t v) { s.positionTrail.count = v; }, 2047488, 4},
    {"positionTrail (index)", [](Manager& s, uint32_t v) { s.positionTrail.next = v; }, 2047484, 4},
    {"monsterNotes", [](Manager& s, uint32_t v) { s.monsterNotes[9].value = static_cast<uint16_t>(v); }, 2041384 + 9 * 4 + 2, 2},
    {"battleRecord (sepith)", [](Manager& s, uint32_t v) { s.battleRecord.sepithGains[2] = static_cast<int32_t>(v); },
     kRecordA + 4608 + 8, 4},
    {"battleRecord (bonus sepith)",
     [](Manager& s, uint32_t v) { s.battleRecord.bonusSepithGains[1] = static_cast<int32_t>(v); }, kRecordA + 4640 + 4, 4},
    {"battleRecord (items)", [](Manager& s, uint32_t v) { s.battleRecord.items[1].itemId = static_cast<int32_t>(v); },
     kRecordA + 3840 + 8, 4},
    {"battleRecord (experience)", [](Manager& s, uint32_t v) { s.battleRecord.AddExperience(v, 5); }, kRecordA + 4352, 4},
    {"battleRecord (enemy chr id)",
     [](Manager& s, uint32_t v) {
       // The first registration in the table, so it takes entry 0, where chrId lies at byte 12.
       // The value must not be zero, because an enemy with id 0 is refused.
       Manager::DefeatedEnemy enemy;
       enemy.chrId = v;
       s.RegisterDefeatedEnemy(enemy, 0);
     },
     kRecordA + 12, 4},
    {"battleRecord (enemy level)",
     [](Manager& s, uint32_t v) {
       Manager::DefeatedEnemy enemy;
       // A filler id that gets the enemy accepted, since the value under test is the level. Entry
       // 1 starts at byte 60 and its level is 4 bytes in, so the value is expected at byte 64 of
       // the record.
       enemy.chrId = 1;
       enemy.level = static_cast<int32_t>(v);
       s.RegisterDefeatedEnemy(enemy, 0);
     },
     kRecordA + 60 + 4, 4},  // the second entry: the first is taken
    {"battleRecord (enemy experience)",
     [](Manager& s, uint32_t v) {
       Manager::DefeatedEnemy enemy;
       // Again a filler id. This row relies on the two registrations above having run: it takes
       // entry 2, whose experience is at 2 * 60 + 8 = 128. Adding, removing or reordering enemy
       // rows would shift that.
       enemy.chrId = 1;
       enemy.experience = static_cast<int32_t>(v);
       s.RegisterDefeatedEnemy(enemy, 0);
     },
     kRecordA + 2 * 60 + 8, 4},  // the third entry
    {"tacticalBonuses", [](Manager& s, uint32_t v) { s.tacticalBonuses[3].lastProgress = static_cast<uint8_t>(v); },
     kRecordA + 4672 + 3 * 4 + 1, 1},
    {"battleResultLog", [](Manager& s, uint32_t v) { s.battleResultLog.counterAmounts[0] = static_cast<int32_t>(v); },
     kRecordB + 4608, 4},
    {"battleResultCharas", [](Manager& s, uint32_t v) { s.battleResultCharas[2].chrId = static_cast<int32_t>(v); },
     kRecordB + 4800 + 2 * 52, 4},
    {"gameState (attack count)", [](Manager& s, uint32_t v) { s.gameState.normalAttackCount = static_cast<uint8_t>(v); },
     kFieldBattle, 1},
    {"gameState (second count)", [](Manager& s, uint32_t v) { s.gameState.normalAttackCount2 = static_cast<uint8_t>(v); },
     kFieldBattle + 1, 1},
    {"gameState (intervals)", [](Manager& s, uint32_t v) { s.gameState.attackIntervals[12] = AsFloat(v); },
     kFieldBattle + 52, 4, false},
    {"fightFlags", [](Manager& s, uint32_t v) { s.fightFlags = v; }, kFieldBattle + 56, 4},
    {"lastHelp (field)", [](Manager& s, uint32_t v) { s.lastHelp[0].id = static_cast<int32_t>(v); }, 2045512 + 4, 4},
    {"lastHelp (battle)", [](Manager& s, uint32_t v) { s.lastHelp[1].id = static_cast<int32_t>(v); }, 2045520 + 4, 4},
    {"talkFlagStashes", [](Manager& s, uint32_t v) { s.talkFlagStashes[1][5] = static_cast<uint8_t>(v); },
     69644 + 65536 + 5, 1},
    {"field (scenario flags)", [](Manager& s, uint32_t v) { s.field.scenarioFlags[3] = static_cast<uint8_t>(v); }, 12 + 3, 1},
    {"field (talk flags)", [](Manager& s, uint32_t v) { s.field.talkFlags[7] = static_cast<uint8_t>(v); }, 4108 + 7, 1},
    {"field (global work)", [](Manager& s, uint32_t v) { s.field.globalWork[2] = v; }, 266252 + 8, 4},
    {"field (map name)", [](Manager& s, uint32_t v) { s.field.mapName[0] = static_cast<char>(v); }, 267276, 1},
    {"field (leader)", [](Manager& s, uint32_t v) { s.field.leaderPosition[1] = AsFloat(v); }, 267312, 4, false},
    {"field (leader yaw)", [](Manager& s, uint32_t v) { s.field.leaderYaw = AsFloat(v); }, 267320, 4, false},
    {"field (camera)", [](Manager& s, uint32_t v) { s.field.cameraRotation[2] = AsFloat(v); }, 267332, 4, false},
    {"field (charas)", [](Manager& s, uint32_t v) { s.field.charaRecords[20] = static_cast<uint8_t>(v); }, 268912 + 20, 1},
    {"field (area entries)", [](Manager& s, uint32_t v) { s.field.areaEntries[16] = static_cast<uint8_t>(v); },
     1041008 + 16, 1},
    {"field (monsters)", [](Manager& s, uint32_t v) { s.field.monsterRecords[744] = static_cast<uint8_t>(v); },
     279152 + 744, 1},
};

TEST(LiveImageTest, EveryRecordWrittenThroughItsOwnerLandsAtItsRegion) {
  const auto save = std::make_unique<Manager>();
  const uint8_t* image = save->GetPlayData();
  // The owners' writes are looked for through this byte pointer, so both accessors have to give
  // the same address.
  ASSERT_EQ(image, reinterpret_cast<const uint8_t*>(&save->GetLiveImage()));
  // Raised by one before each write, so the first row gets 0x41 and a match cannot come from the
  // value of the row before. It stays below 0x80 to the end of the table, which lets the one-byte
  // fields hold it whole; a much longer table would lose that.
  uint32_t value = 0x40;
  for (const Landing& landing : kLandings) {
    // The rows share one comparison line, so the record's name is what tells a failing row from
    // the others.
    SCOPED_TRACE(landing.record);
    ++value;
    landing.write(*save, value);
    uint8_t expected[4] = {};
    if (landing.stored) {
      // Copies the value in memory order. Narrow rows compare the leading bytes, which are the low
      // ones on a little-endian machine: 0x41 becomes 41 00 00 00, and a two-byte row compares 41
      // 00.
      std::memcpy(expected, &value, sizeof value);
    } else {
      // A float row expects the bit pattern of the converted number. The first of them gets 0x4B,
      // which is 75.0f and is stored as 00 00 96 42.
      const float f = AsFloat(value);
      std::memcpy(expected, &f, sizeof f);
    }
    // Compared right after its own write, so a later row may change the same record without
    // disturbing this result.
    EXPECT_EQ(std::memcmp(image + landing.offset, expected, landing.width), 0) << "at " << landing.offset;
  }
}

TEST(LiveImageTest, EveryMovedRecordIsAsLargeAsItsRegion) {
  const auto save = std::make_unique<Manager>();
  // Most expected sizes are differences between region starts: the roster must fill 1123920 -
  // 1057520 = 66400 bytes, which is 100 entries of 664. sizeof gives the full size while the
  // member is an array or a reference to one; a plain pointer would yield the pointer's size and
  // fail its row.
  const std::pair<size_t, size_t> sizes[] = {
      {sizeof save->counters, 40},
      {sizeof save->sepithObtained, 32},
      {sizeof save->roster, 1123920 - 1057520},
      {sizeof save->achievements, 512},
      {sizeof save->messageLog, 2002108 - 1368508},
      {sizeof(tenvo::savedata::MiniMapLog), 1368508 - 1160508},
      {sizeof(tenvo::savedata::WeedingRecord), 2020904 - 2004508},
      {sizeof(tenvo::savedata::PositionTrail), 2047492 - 2046284},
      {sizeof save->monsterNotes, 2045480 - 2041384},
      {sizeof(tenvo::savedata::BattleRecord), kRecordB - kRecordA},
      {sizeof save->tacticalBonuses, 4800 - 4672},
      {sizeof save->battleResultCharas, 8128 - 4800},
      {sizeof(tenvo::savedata::GameState), 68},
      {sizeof save->lastHelp, 16},
      {sizeof save->talkFlagStashes, 266252 - 69644},
      {sizeof save->field.scenarioFlags + sizeof save->field.talkFlags, 69644 - 12},
      {sizeof save->field.globalWork, 1024},
      {sizeof save->field.charaRecords, 279152 - 268912},
      {sizeof save->field.monsterRecords, 1041008 - 279152},
      {sizeof save->field.areaEntries, 1057392 - 1041008},
  };
  for (size_t i = 0; i < std::size(sizes); ++i) EXPECT_EQ(sizes[i].first, sizes[i].second) << "row " << i;
}

TEST(LiveImageTest, TheImageCopiedOutAndBackBringsTheRecordsBack) {
  const auto save = std::make_unique<Manager>();
  save->counters[tenvo::savedata::kCounterMira] = 1234;
  save->roster[2].chrId = 7;
  save->positionTrail.Record(vmath::Vector3(4.0f, 5.0f, 6.0f));
  save->battleRecord.sepithGains[0] = 9;
  // One block copy saves all four records without code for each, because they live inside the
  // image.
  std::memcpy(save->GetRetryBlock(), save->GetPlayData(), Manager::kPlayDataSize);

  // The live values are changed after the snapshot; otherwise the checks at the end would pass
  // even if copying back did nothing.
  save->counters[tenvo::savedata::kCounterMira] = 0;
  save->roster[2].chrId = 8;
  save->positionTrail.Clear();
  save->battleRecord.Reset();
  // Overwrites the image in place. The manager's members refer to that storage, so they show the
  // earlier values again without a further call.
  std::memcpy(save->GetPlayData(), save->GetRetryBlock(), Manager::kPlayDataSize);
  EXPECT_EQ(save->GetMira(), 1234u);
  EXPECT_EQ(save->roster[2].chrId, 7u);
  // ASSERT, because reading the newest position makes sense only if one was recorded.
  ASSERT_EQ(save->positionTrail.GetCount(), 1u);
  EXPECT_FLOAT_EQ(save->positionTrail.GetNewest(0).y, 5.0f);
  EXPECT_EQ(save->battleRecord.sepithGains[0], 9);
}

TEST(LiveImageTest, TheFrameCountsThePlayTimeInTheImageAndLowersTheAutosaveCoolDown) {
  const auto save = std::make_unique<Manager>();
  // The numbers in this test are sums of powers of two, so the additions and subtractions are
  // exact in binary.
  save->GetLiveImage().playTime = 10.0;
  save->autoSaveCoolDown = 0.5f;
  save->Update(0.25f);
  EXPECT_DOUBLE_EQ(save->GetLiveImage().playTime, 10.25);
  EXPECT_FLOAT_EQ(save->autoSaveCoolDown, 0.25f);
  // This step is longer than the 0.25 that remains. The cool-down must stop at zero instead of
  // reaching -0.25, while the play time still gains the full 0.5.
  save->Update(0.5f);
  EXPECT_DOUBLE_EQ(save->GetLiveImage().playTime, 10.75);
  EXPECT_EQ(save->autoSaveCoolDown, 0.0f);
}

TEST(LiveImageTest, TheItemFlagAccessorsChangeTheirOwnBitOfTheRecord) {
  const auto save = std::make_unique<Manager>();
  // Points into the live records, so changes made by the accessors show through it without
  // fetching it again.
  tenvo::savedata::ItemRecord* record = save->GetItemRecord(120);
  ASSERT_NE(record, nullptr);
  // Starts with two bits that the setters below do not own, to show that they survive.
  record->flags = tenvo::savedata::kItemFlagObtained | tenvo::savedata::kItemFlagFirstCooked;
  EXPECT_TRUE(save->IsItemObtained(120));
  EXPECT_TRUE(save->IsItemFirstCookDone(120));
  save->SetItemSeen(120);
  save->SetItemCooked(120);
  save->SetItemBought(120);
  EXPECT_EQ(record->flags, 0x1F);
  EXPECT_TRUE(save->IsItemSeen(120) && save->IsItemCooked(120) && save->IsItemBought(120));
  save->ClearItemSeen(120);
  save->ClearItemBought(120);
  // 0x1F less 0x15 is 0x0A, so the two cleared flags are the bits 0x02 and 0x08. Obtained, first
  // cooked and cooked make up the 0x15 that remains.
  EXPECT_EQ(record->flags, 0x15);
  EXPECT_FALSE(save->IsItemSeen(120) || save->IsItemBought(120));
  // An id past the records changes nothing and tests false (the id is logged).
  save->SetItemSeen(tenvo::savedata::kItemRecordCount);
  // The count itself is the first id out of range. The 0xFFFFFFFF below is the other extreme,
  // which would turn into -1 if it were used as a signed index.
  EXPECT_FALSE(save->IsItemSeen(tenvo::savedata::kItemRecordCount));
  EXPECT_FALSE(save->IsItemObtained(0xFFFFFFFFu));
}

}  // namespace
}  // namespace savedata_live_image_test

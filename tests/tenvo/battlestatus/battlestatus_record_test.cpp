// The status record over small tables: change kinds, levels and experience on each curve,
// parameters from the row, equipment and bonuses, monster levels with the battle levels, crafts
// along their upgrade lines, arts from the quartz lines, support points, summons and the bounds a
// hostile saved record is brought back into.
#include "battlestatus/battlestatus_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "support/output_capture.h"
#include "tenvo/support/game_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace battlestatus_record_test {
namespace {

using table_test::Row;
using tenvo::battle::Status;

// Loads small hand-made datatables through the table manager and checks what a battle status
// record derives from them. The row helpers write values at byte offsets, so they must match the
// layout of the table structs. Most tests take a filled record from Party, change a few fields or
// call one method, and compare with figures worked out from these rows. The battle levels and the
// progress callback are shared by all records, so the fixture clears them when a test ends.
constexpr uint32_t kAda = 1;      // party chara, rate 1
constexpr uint32_t kWolf = 2;     // monster
constexpr uint32_t kFast = 7;     // party chara, rate 1.5
constexpr uint32_t kNoRow = 9;    // a name row without a status row

// A status row: HP 100 + 10 per level, STR 20 + 2 per level, DEF 40, fixed values from 304.
Row StatusRow(const char* name, uint8_t kind, float rate) {
  Row row = Row().Str(0, name).U8(16, kind).I32(200, 50).U8(216, 5).I32(220, 7).F32(224, rate).I32(228, 100)
                .F32(232, 10.0f).I32(236, 80).I32(240, 200).I32(244, 30);
  // Only the first value, STR, grows with the level. The other six stay at their base, so a test
  // can expect the same DEF or ATS at any level.
  const int32_t bases[7] = {20, 40, 10, 10, 15, 5, 5};
  for (uint32_t i = 0; i < 7; ++i) row.I32(248 + 8 * i, bases[i]).F32(252 + 8 * i, i == 0 ? 2.0f : 0.0f);
  for (uint32_t i = 0; i < 8; ++i) row.I32(304 + 4 * i, 3 + static_cast<int32_t>(i));
  return row.U8(364, 2).U8(372, 1);
}

// Kind 3 marks an S-craft, kind 4 an art, and owner 0xFFFF an art that belongs to no single chara.
// A craft with learn level 0 is not picked up by learning through levels.
Row Skill(uint16_t id, uint16_t owner, uint8_t kind, uint16_t sortKey, int16_t learnLevel = 0) {
  return Row().U16(0, id).U16(2, owner).U8(16, kind).U16(138, static_cast<uint16_t>(learnLevel)).U16(140, sortKey);
}

Row Item(uint32_t id, std::vector<std::pair<uint16_t, int32_t>> effects, int32_t flatDef = 0) {
  // Effects are 16-byte entries from offset 44, with the id first and its value 4 bytes later. The
  // flat DEF is entry 3 of the 32-bit array at 128.
  Row row = Row().U32(0, id).I32(128 + 3 * 4, flatDef);
  for (uint32_t i = 0; i < effects.size(); ++i) row.U16(44 + 16 * i, effects[i].first).I32(48 + 16 * i, effects[i].second);
  return row;
}

class StatusRecordTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The holders must exist before the first Load, which fetches one by number.
    tables_.CreateHolders();
    // Byte 56 is the roster slot, 3 for ada. The other rows leave it at 0, and Reset(0) still
    // gives the unused id, so 0 does not pick one of them.
    Load(tenvo::datatable::kHolderName, {{"NameTableData", sizeof(tenvo::datatable::NameTableData),
                                          {Row().U16(0, kAda).U8(56, 3).Str(64, "ada"), Row().U16(0, kWolf).Str(64, "wolf"),
                                           Row().U16(0, kFast).Str(64, "fast"), Row().U16(0, kNoRow).Str(64, "none")},
                                          {}}});
    // A status row is found through the name in the chara's name row, so the strings here must
    // equal those above. Kind 1 makes wolf a monster, which ChangeLevel refuses and
    // SetupMonsterLevel requires.
    Load(tenvo::datatable::kHolderStatus,
         {{"StatusParam", sizeof(tenvo::datatable::StatusParam),
           {StatusRow("ada", 0, 1.0f), StatusRow("wolf", 1, 30.0f), StatusRow("fast", 0, 1.5f)}, {}}});
    // Crafts of ada: 10 < 11 < 12 on one upgrade line; 20 an S-craft; 30 learned at level 5.
    Load(tenvo::datatable::kHolderSkill,
         {{"SkillParam", sizeof(tenvo::datatable::SkillParam),
           {Skill(10, kAda, 1, 5), Skill(11, kAda, 1, 6), Skill(12, kAda, 1, 7), Skill(20, kAda, 3, 1),
            Skill(30, kAda, 2, 9, 5), Skill(31, kAda, 2, 2, 50), Skill(40, 0xFFFF, 4, 3), Skill(41, 0xFFFF, 4, 1)},
           {}},
          {"SkillGetParam", sizeof(tenvo::datatable::SkillGetParam), {Row().U16(0, kAda).U16(4, 10).U16(6, 11).U16(8, 12)}, {}}});
    // ada's slots: slot 0 on every line, slot 1 on line 0, slot 2 on line 1. Quartz 500 gives 2 of
    // element 1, 501 gives 3 of element 2. Art 40 needs 2 of element 1, art 41 needs 3 of element 2.
    Load(tenvo::datatable::kHolderOrbment,
         {{"OrbmentSlotParam", 32,
           {Row().I32(0, kAda).U8(4, 0xFF).U16(8, 10).U16(10, 4), Row().I32(0, kAda).U8(4, 0).U16(8, 20).U16(10, 1),
            Row().I32(0, kAda).U8(4, 1)},
           {}},
          {"QuartzParam", 40, {Row().U16(0, 500).U8(30, 2), Row().U16(0, 501).U8(31, 3)}, {}},
          {"ArtsParam", 12, {Row().I32(0, 40).U8(4, 2), Row().I32(0, 41).U8(5, 3)}, {}}});
    Load(tenvo::datatable::kHolderItem,
         {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
           {Item(300, {{1010, 20}, {1005, 10}}), Item(301, {{1044, 0}}, 5), Item(302, {{1004, 50}, {1001, 100}})}, {}}});
    Load(tenvo::datatable::kHolderSupportAbility,
         {{"SupportLevelData", sizeof(tenvo::datatable::SupportLevelData),
           {Row().U16(0, kAda).U8(2, 1).I32(4, 0), Row().U16(0, kAda).U8(2, 2).I32(4, 100),
            Row().U16(0, kAda).U8(2, 3).I32(4, 250)},
           {}}});
    Load(tenvo::datatable::kHolderBattleSys,
         {{"BattleEnemyLevelAdjust", 16, {Row().Str(0, "wolf").U32(8, 0).I32(12, 4)}, {}}});
    tenvo::battle::CurrentBattleLevels() = {};
  }
  void TearDown() override {
    tenvo::battle::CurrentBattleLevels() = {};
    // A test's callback writes through a static pointer to one of its locals, so it must not stay
    // installed for the next test.
    Status::reportProgress = nullptr;
    GameFixture::TearDown();
  }
  test::OutputCapture capture_;
  void Load(uint32_t holder, const std::vector<table_test::Section>& sections) {
    // The holder number in the path keeps one table from overwriting another. A failed ASSERT_NE
    // leaves only this helper, and SetUp then goes on with the next table.
    const std::string path = "table/status_" + std::to_string(holder) + ".tbl";
    WriteFile(path, table_test::TableBytes(sections));
    tables_.GetHolder(holder)->Load(path.c_str());
    ASSERT_NE(tables_.GetTable(holder), nullptr) << path;
  }
  bool Logged(const char* text) const { return capture_.StandardOutput().find(text) != std::string::npos; }
  static Status Party(uint32_t chrId, int32_t level) {
    Status status;
    status.chrId = chrId;
    // EXPECT_TRUE is used because an ASSERT cannot stand in a function that returns a value. The
    // three flags start HP, EP and CP at their maximum for the level.
    EXPECT_TRUE(status.ChangeLevel(level, Status::kRefillHp | Status::kRefillEp | Status::kRefillCp, true));
    return status;
  }
};

TEST_F(StatusRecordTest, ANewRecordHasLevelZeroAndNoDamageRatesUntilItsFirstUpdate) {
  Status status;
  EXPECT_EQ(status.chrId, Status::kUnusedChrId);
  EXPECT_EQ(status.level, 0);
  EXPECT_EQ(std::count(std::begin(status.damageRate), std::end(status.damageRate), 0), 4);
  status.chrId = kAda;
  status.level = 10;
  // Writing the level directly computes nothing; the parameters and the damage rates of 100 appear
  // only with this call.
  status.UpdateParams(nullptr, true);
  EXPECT_EQ(std::count(std::begin(status.damageRate), std::end(status.damageRate), 100), 4);
  // Level 10: HP 100 + 10 x 10, STR 20 + 2 x 10; the fixed values in their order.
  EXPECT_EQ(status.maxHp, 200);
  EXPECT_EQ(status.str, 40);
  EXPECT_EQ(status.def, 40);
  EXPECT_EQ(status.maxCp, 200);
  EXPECT_EQ(status.stunThreshold, 100.0f);
  // The row holds eight different numbers, 3 to 10, so two swapped fields would show.
  EXPECT_EQ((std::vector<int32_t>{status.mov, status.range, status.attackReach, status.magicEvasion, status.accuracy,
                                  status.evasion, status.critical, status.extraParam}),
            (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10}));

  Status reset = status;
  reset.Reset(3);
  EXPECT_EQ(reset.chrId, kAda);  // roster slot 3 is ada's
  EXPECT_EQ(reset.level, 0);
  reset.Reset(0);
  EXPECT_EQ(reset.chrId, Status::kUnusedChrId);
}

TEST_F(StatusRecordTest, ChangeKindsSetAddRefillAndClamp) {
  struct Case {
    uint32_t kind;
    int32_t n;
    // A pointer to member names the field to read back, which lets one table cover HP, EP, CP,
    // EXP, level and the parameters.
    int32_t Status::*field;
    int32_t expected;
  };
  // The record below starts at level 10 with HP 50/200, EP 10/80, CP 5/200.
  const Case cases[] = {
      {tenvo::battle::kStatusAddHp, -9999, &Status::hp, 0},       {tenvo::battle::kStatusAddHp, 9999, &Status::hp, 200},
      {tenvo::battle::kStatusHpPercent, 150, &Status::hp, 200},   {tenvo::battle::kStatusHpPercent, 25, &Status::hp, 50},
      {tenvo::battle::kStatusHpPercent, -5, &Status::hp, 0},      {tenvo::battle::kStatusSetHp, 70, &Status::hp, 70},
      {tenvo::battle::kStatusSetEp, 500, &Status::ep, 80},        {tenvo::battle::kStatusAddCp, -6, &Status::cp, 0},
      {tenvo::battle::kStatusRefillHpCp, 0, &Status::cp, 200},    {tenvo::battle::kStatusRefillHpCp, 0, &Status::ep, 10},
      {tenvo::battle::kStatusRefillAll, 0, &Status::ep, 80},      {tenvo::battle::kStatusRaiseLevel, 10, &Status::hp, 50},
      {tenvo::battle::kStatusRaiseLevel, 9, &Status::level, 10},  {tenvo::battle::kStatusRaiseLevel, 12, &Status::hp, 220},
      {tenvo::battle::kStatusSetLevel, 10, &Status::hp, 50},      {tenvo::battle::kStatusSetLevel, 10, &Status::exp, 13000},
      {tenvo::battle::kStatusSetLevel, 8, &Status::level, 8},     {28, 5, &Status::hp, 50},
      {27, 1500, &Status::spd, 999},                          {21, -40, &Status::str, 40},
  };
  for (const Case& c : cases) {
    Status status = Party(kAda, 10);
    status.hp = 50;
    status.ep = 10;
    status.cp = 5;
    // 13500 lies between the totals of level 10 (13000) and level 11 (15400). Setting level 10
    // again therefore shows as EXP falling to 13000, while HP stays at 50. Raising to 10 or 9
    // changes nothing, and raising to 12 refills HP to 100 + 10 x 12 = 220.
    status.exp = 13500;
    status.Apply(c.kind, c.n);
    EXPECT_EQ(status.*c.field, c.expected) << "kind " << c.kind << " with " << c.n;
  }
  Status bonus = Party(kAda, 10);
  // The stored bonus is capped at 999, and so is the sum: base SPD 5 + 999 would be 1004, but the
  // case above expects 999.
  bonus.Apply(27, 1500);
  EXPECT_EQ(bonus.bonusSet1[7], 999);
  bonus.Apply(25, 7);  // DEX, whose entry follows AGL's
  EXPECT_EQ(bonus.bonusSet1[6], 7);
  EXPECT_EQ(bonus.dex, 12);

  Status stun = Party(kAda, 10);
  stun.Apply(tenvo::battle::kStatusStunPercent, 150);
  // 150 percent stops at the threshold. Value 13 is the gauge as a percentage of that threshold,
  // and a record that was never updated answers 0.
  EXPECT_EQ(stun.stunGauge, stun.stunThreshold);
  EXPECT_EQ(stun.GetValue(13), 100);
  EXPECT_EQ(Status().GetValue(13), 0);
}

TEST_F(StatusRecordTest, ExperienceFollowsTheCurveUpToTheCap) {
  struct Case {
    uint32_t chrId;
    int32_t level;
    int32_t total;
  };
  // The curve is 100 x level x level + 300 x level, times the row's rate: level 10 gives 10000 +
  // 3000 = 13000, and 19500 at rate 1.5. Party levels stop at 120 and monster levels at 100, so
  // wolf at 101 gets 1030000 x 30. Levels below 1 give 0, and a chara without a status row counts
  // with rate 1.
  const Case cases[] = {{kAda, 1, 400},       {kAda, 2, 1000},        {kAda, 10, 13000},   {kAda, 100, 1030000},
                        {kAda, 120, 1476000}, {kAda, 121, 1476000},   {kAda, 0, 0},        {kAda, -10, 0},
                        {kFast, 10, 19500},   {kWolf, 101, 30900000},  {kNoRow, 10, 13000}, {Status::kUnusedChrId, 130, 1476000}};
  for (const Case& c : cases) EXPECT_EQ(Status::GetLevelExp(c.chrId, c.level), c.total) << c.chrId << " at " << c.level;

  Status capped = Party(kAda, 120);
  EXPECT_EQ(capped.GetNextLevelExp(), 0);
  Status ada = Party(kAda, 10);
  EXPECT_EQ(ada.GetNextLevelExp(), 2400);
  // From 13000, adding 2400 reaches exactly 15400, the total of level 11. Reaching the total is
  // enough, and the result is true because the level rose.
  EXPECT_TRUE(ada.AddExp(2400));
  EXPECT_EQ(ada.level, 11);
  EXPECT_FALSE(ada.AddExp(-100000));  // the total stays at 0 and the level does not fall below 1
  EXPECT_EQ(ada.exp, 0);
  EXPECT_EQ(ada.level, 1);
  EXPECT_TRUE(ada.AddExp(std::numeric_limits<int32_t>::max()));
  // However much is added, the total stops at that of level 120. One point less, 1475999, is still
  // level 119.
  EXPECT_EQ(ada.exp, 1476000);
  EXPECT_EQ(ada.level, 120);
  EXPECT_EQ(ada.GetLevelForExp(1475999), 119);
  EXPECT_EQ(ada.GetLevelForExp(-5), 0);

  Status nobody;
  // Three causes of refusal follow: the unused id, a name without a status row, and a monster's
  // row, for which the log is checked too.
  EXPECT_FALSE(nobody.ChangeLevel(5, 0, true));
  nobody.chrId = kNoRow;
  EXPECT_FALSE(nobody.ChangeLevel(5, 0, true));
  Status wolf;
  wolf.chrId = kWolf;
  EXPECT_FALSE(wolf.ChangeLevel(5, 0, true));
  EXPECT_TRUE(Logged("SetLevelはモンスターには使えません(wolf)"));
}

TEST_F(StatusRecordTest, MonsterLevelsFollowTheOffsetAdjustmentAndBattleLevels) {
  const tenvo::datatable::StatusParam* wolfRow = Status::FindStatusRow(kWolf);
  ASSERT_NE(wolfRow, nullptr);
  tenvo::battle::BattleLevelRows& levels = tenvo::battle::CurrentBattleLevels();
  levels.hasTurn = true;
  const int32_t turn[7] = {0, 90, 80, 100, 100, 100, 10};
  // The entries do not map in order: entry 1 (90) ends up in damageRate[3] and entry 2 (80) in
  // damageRate[2]. The last entry, 10, is added to the level used for computing the parameters.
  std::copy(std::begin(turn), std::end(turn), levels.turn);

  Status wolf;
  wolf.chrId = kWolf;
  // The given level 105 is cut to 100, and the turn's 10 cannot lift the computed level above 100
  // either. EXP is the row's 7 plus rate 30 x 100, and the sepith drop is the row's 2 plus the
  // level.
  wolf.SetupMonsterLevel(wolfRow, 105, Status::kKeepLevel, 1, 0, false);
  EXPECT_EQ(wolf.level, 100);
  EXPECT_EQ(wolf.maxHp, 100 + 10 * 100);  // computed at 100 too
  EXPECT_EQ(wolf.hp, wolf.maxHp);
  EXPECT_EQ(wolf.exp, 7 + 3000);
  EXPECT_EQ(wolf.sepithDrop[0], 2 + 100);
  EXPECT_EQ(wolf.damageRate[2], 80);
  EXPECT_EQ(wolf.damageRate[3], 90);
  EXPECT_EQ(wolf.damageRate[0], 100);

  // No level given: the row's base 5 + the offset 3 + the adjust row's 4; the turn row adds 10
  // to the computed level only.
  Status offset;
  offset.chrId = kWolf;
  offset.SetupMonsterLevel(wolfRow, -1, 3, 3, 0, true);
  EXPECT_EQ(offset.level, 12);
  EXPECT_EQ(offset.levelOffset, 3);
  // The record shows level 12, but HP is computed at 12 + 10 = 22, which gives 320.
  EXPECT_EQ(offset.maxHp, 100 + 10 * 22);
  EXPECT_EQ(offset.cp, 30);  // adjust type 3 starts at the row's initial CP

  // Weaken 2 takes 20 percent off; adjust type 2 keeps the share of HP.
  Status weak = offset;
  weak.hp = weak.maxHp / 2;
  // kKeepLevel leaves the offset at 3, so the computed level is 22 again and the maximum falls
  // from 320 to 256. HP was 160, half of the old maximum, and becomes 128, half of the new one.
  weak.SetupMonsterLevel(wolfRow, -1, Status::kKeepLevel, 2, 2, true);
  EXPECT_EQ(weak.maxHp, 320 * 80 / 100);
  EXPECT_EQ(weak.hp, 128);

  Status party = Party(kAda, 10);
  party.SetupMonsterLevel(Status::FindStatusRow(kAda), 50, 0, 1, 0, false);
  EXPECT_EQ(party.level, 10);  // not a monster row: nothing
}

TEST_F(StatusRecordTest, EquipmentBonusesAndSlotsBuildTheParameters) {
  Status status = Party(kAda, 10);
  status.equip[1] = 300;  // 1005 + 10 and 1010 - 20: DEF 40 lowered by 10 percent
  status.UpdateParams(nullptr, true);
  EXPECT_EQ(status.def, 36);
  EXPECT_EQ(status.weaponClass, 0);

  status.equip[0] = 301;  // effect 1044 and a flat DEF 5, before the percentage
  status.quartz[2] = 302;  // a quartz counts like equipment: STR +50 %, max HP +100 %
  // A slot adds its EP and ATS only once it has a level. Slots 0 and 1 then bring EP 10 and 20 and
  // ATS 4 and 1.
  status.slotLevel[0] = 1;
  status.slotLevel[1] = 1;
  status.bonusSet1[1] = 4;
  status.bonusSet2[1] = 6;
  status.UpdateParams(nullptr, true);
  EXPECT_EQ(status.weaponClass, 1);
  // Ten percent of 45 is 4.5, and the amount taken off is cut to 4, so DEF is 41.
  EXPECT_EQ(status.def, 45 - 4);
  // Both bonus sets are added before the percentage: 40 + 4 + 6 = 50, then half as much again
  // makes 75.
  EXPECT_EQ(status.str, (40 + 10) * 3 / 2);
  EXPECT_EQ(status.maxHp, 400);
  EXPECT_EQ(status.maxEp, 80 + 10 + 20);
  EXPECT_EQ(status.ats, 10 + 4 + 1);
  uint32_t ids[16];
  // Empty places are skipped. Equipment comes first in slot order, then the quartz, so 302 stands
  // last although it was set before the update.
  ASSERT_EQ(status.GetEquipIds(ids, 16), 3u);
  EXPECT_EQ((std::vector<uint32_t>(ids, ids + 3)), (std::vector<uint32_t>{301, 300, 302}));
}

TEST_F(StatusRecordTest, CraftsFollowTheirUpgradeLineAndStayInATotalOrder) {
  Status ada = Party(kAda, 10);
  Status::CraftChange change{};
  EXPECT_TRUE(ada.add_craft(11, &change, true, false));
  EXPECT_EQ(change.learned, 11);
  // Craft 10 was never learned, so 11 takes an empty slot and replaces nothing.
  EXPECT_EQ(change.replaced, 0);
  EXPECT_FALSE(ada.add_craft(10, nullptr, true, false));  // its upgrade is learned
  EXPECT_FALSE(ada.add_craft(11, nullptr, true, false));  // already there
  EXPECT_TRUE(ada.add_craft(12, &change, true, false));
  EXPECT_EQ(change.learned, 12);
  EXPECT_EQ(change.replaced, 11);
  // 12 took the place of 11, so the 16 slots hold one craft and 15 zeros.
  EXPECT_EQ(std::count(std::begin(ada.crafts), std::end(ada.crafts), 0), 15);
  EXPECT_TRUE(ada.add_craft(20, nullptr, true, false));
  // Learning the S-craft also made it the S-break craft, without a call to set_sbreak_craft.
  EXPECT_EQ(ada.sbreakCraftId, 20);
  EXPECT_EQ(ada.crafts[0], 20);  // sort key 1 before 7
  EXPECT_EQ(ada.crafts[1], 12);

  // Learning by level takes the craft of level 5 and leaves that of level 50.
  Status learner = Party(kAda, 10);
  Status::CraftChange learned[16];
  uint32_t count = 0;
  EXPECT_TRUE(learner.LearnCrafts(learned, &count));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(learned[0].learned, 30);

  EXPECT_FALSE(ada.add_craft(99, nullptr, true, false));
  EXPECT_TRUE(Logged("add_craft:クラフトデータがありません(SkillId=99)"));
  // Craft 30 is of kind 2, and only kind 3 is accepted here.
  ada.set_sbreak_craft(30);
  EXPECT_TRUE(Logged("Sクラフト以外はSブレイクに設定出来ません(ID:30)"));

  // A full list refuses a craft that replaces nothing.
  Status full = Party(kAda, 10);
  // These ids have no rows and are not on 30's upgrade line, so none of them can make room for it.
  for (uint16_t i = 0; i < Status::kCraftCount; ++i) full.crafts[i] = static_cast<uint16_t>(1000 + i);
  EXPECT_FALSE(full.add_craft(30, nullptr, true, false));

  // Ids without a row sort after the rows, by id, empty slots last, from any start order.
  const std::vector<uint16_t> expected = {20, 10, 30, 700, 900, 0, 0, 0};
  std::vector<uint16_t> list = {900, 0, 30, 700, 0, 10, 20, 0};
  // next_permutation reaches all orders only when it starts from the sorted one. With three equal
  // zeros that makes 8! / 3! = 6720 orders. ASSERT_EQ stops at the first wrong one.
  std::sort(list.begin(), list.end());
  do {
    std::vector<uint16_t> sorted = list;
    ada.SortSkillList(sorted.data(), static_cast<uint32_t>(sorted.size()));
    ASSERT_EQ(sorted, expected);
  } while (std::next_permutation(list.begin(), list.end()));
}

TEST_F(StatusRecordTest, ArtsComeFromTheQuartzOfEachLine) {
  std::vector<std::pair<int32_t, int32_t>> reports;
  static std::vector<std::pair<int32_t, int32_t>>* sink = nullptr;
  sink = &reports;
  // The lambda captures nothing and reaches the local list through the static pointer.
  Status::reportProgress = [](int32_t work, int32_t chrId) { sink->emplace_back(work, chrId); };

  Status ada = Party(kAda, 10);
  ada.quartz[0] = 500;  // slot 0 is on every line
  ada.quartz[2] = 501;  // line 1 only
  Status::LineValues lines;
  ada.GetQuartzElementValues(&lines);
  ASSERT_EQ(lines.lineCount, 2u);
  EXPECT_EQ(lines.values[0][0], 2);
  EXPECT_EQ(lines.values[1][0], 2);
  EXPECT_EQ(lines.values[0][1], 0);
  EXPECT_EQ(lines.values[1][1], 3);
  ada.UpdateArts();
  EXPECT_EQ(ada.arts[0], 41);  // sort key 1 before 3
  EXPECT_EQ(ada.arts[1], 40);
  // Both lines satisfy art 40, yet it is listed once.
  EXPECT_EQ(ada.arts[2], 0);
  // The callback was already installed when Party ran, so this also shows that setting the level
  // reports no arts work.
  EXPECT_EQ(reports, (std::vector<std::pair<int32_t, int32_t>>{{Status::kWorkArts, static_cast<int32_t>(kAda)}}));

  ada.quartz[1] = 777;
  ada.GetQuartzElementValues(&lines);
  EXPECT_TRUE(Logged("クォーツパラメータが見つかりません(item_id = 777)"));
  // Art 40 is refused because it is already listed, art 98 because it has no row.
  EXPECT_FALSE(ada.add_arts(40));
  EXPECT_FALSE(ada.add_arts(98));
  EXPECT_TRUE(Logged("add_arts:アーツデータがありません(SkillId=98)"));
  // The callback stays installed until TearDown, so the pointer must not go on naming the local
  // list.
  sink = nullptr;
}

TEST_F(StatusRecordTest, SupportPointsGiveLevelsWithinTheCharasRows) {
  int32_t reported = 0;
  static int32_t* counter = nullptr;
  counter = &reported;
  Status::reportProgress = [](int32_t work, int32_t) { *counter += work == Status::kWorkSupportPoints ? 1 : 0; };
  Status ada = Party(kAda, 10);
  EXPECT_EQ(Status::GetSupportLevel(kAda, 99), 1);
  EXPECT_EQ(Status::GetSupportLevel(kAda, 100), 2);
  // A chara without support rows has level 1, whatever its points.
  EXPECT_EQ(Status::GetSupportLevel(kWolf, 500), 1);
  EXPECT_TRUE(ada.AddSupportPoints(120));
  EXPECT_TRUE(ada.AddSupportPoints(10000));
  // The sum is cut to the 250 points of ada's highest row, level 3, so the next addition changes
  // nothing and answers false.
  EXPECT_EQ(ada.supportPoints, 250);
  EXPECT_FALSE(ada.AddSupportPoints(5));
  EXPECT_EQ(ada.GetValue(16), 3);
  ada.Apply(tenvo::battle::kStatusSetSupportLevel, 2);
  // Setting a level stores the points its row asks for, 100 for level 2. Raising to level 1
  // afterwards does not lower them.
  EXPECT_EQ(ada.supportPoints, 100);
  ada.Apply(tenvo::battle::kStatusRaiseSupportLevel, 1);
  EXPECT_EQ(ada.supportPoints, 100);
  // The points changed three times: by the first two additions and by setting level 2.
  EXPECT_EQ(reported, 3);
  counter = nullptr;
}

TEST_F(StatusRecordTest, AHostileSavedRecordIsClampedAndASummonDealsDamage) {
  Status saved = Party(kAda, 10);
  // NaN compares false with every number, so a plain comparison against the bounds would not catch
  // it. Both it and the infinite threshold must come back as 0.
  saved.stunGauge = std::numeric_limits<float>::quiet_NaN();
  saved.stunThreshold = std::numeric_limits<float>::infinity();
  saved.hp = saved.maxHp + 500;
  saved.level = -5;
  saved.controlMode = 9;
  saved.arts[0] = 41;
  saved.arts[1] = 4242;
  saved.crafts[0] = 4243;
  saved.ClampParams(nullptr);
  EXPECT_EQ(saved.stunGauge, 0.0f);
  EXPECT_EQ(saved.stunThreshold, 0.0f);
  EXPECT_EQ(saved.hp, saved.maxHp);
  EXPECT_EQ(saved.level, 0);
  EXPECT_EQ(saved.controlMode, 2);
  // Art 41 stays because it has a row, even though no quartz here provides it. Ids without a row
  // are cleared.
  EXPECT_EQ(saved.arts[0], 41);
  EXPECT_EQ(saved.arts[1], 0);
  EXPECT_EQ(saved.crafts[0], 0);

  Status master = Party(kAda, 10);
  master.crafts[0] = 30;
  Status summon;
  summon.chrId = kFast;
  // The summon keeps its own chara id but takes level and crafts from its master. Its maximum HP
  // is 50 percent of the master's 200.
  summon.CopyForSummon(master, 50, nullptr);
  EXPECT_EQ(summon.chrId, kFast);
  EXPECT_EQ(summon.level, 10);
  EXPECT_EQ(summon.maxHp, 100);
  EXPECT_EQ(summon.hp, 100);
  EXPECT_EQ(summon.crafts[0], 30);
  // A new record starts with rates of 0, so the copy has to bring them to 100.
  EXPECT_EQ(std::count(std::begin(summon.damageRate), std::end(summon.damageRate), 100), 4);
}

TEST_F(StatusRecordTest, ASkillAffectsTheRecordOnlyWhenItWouldChangeIt) {
  struct Case {
    uint16_t effect;
    int32_t hp;
    bool affects;
  };
  // Effect 22 needs more than 1 HP. Effect 120 works at 0 HP but not at the full 200, effect 122
  // works at 150 but not at 0, and effect 150 works even at full HP. Effect 0 is an empty entry.
  const Case cases[] = {{22, 2, true},   {22, 1, false},   {120, 200, false}, {120, 0, true},
                        {122, 0, false}, {122, 150, true}, {150, 200, true},  {0, 0, false}};
  for (const Case& c : cases) {
    Status status = Party(kAda, 10);
    status.hp = c.hp;
    // The braces zero the whole row, so the effects after the first have id 0 and cannot sway the
    // answer.
    tenvo::datatable::SkillParam skill{};
    skill.effects[0].id = c.effect;
    EXPECT_EQ(status.CanSkillAffect(skill), c.affects) << c.effect << " at " << c.hp;
  }
}

}  // namespace
}  // namespace battlestatus_record_test

// The character-status commands run from scripts over small tables: which records a status change
// reaches and how a new member's record is claimed, the parameters read from a loaded chara and
// from the roster, crafts and arts, equipment and quartz through the item rules, orbment slots,
// the follow mode and the status-name query.
#include "script/chara/script_command_chr_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "script/manager/script_command_groups.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_status_test {
namespace {

using table_test::Row;
using tenvo::battle::Status;
using tenvo::script::CommandChrStatus;

constexpr uint32_t kGroup = 24;
// Party charas with roster slots 3, 4, 5 and 6; a monster with roster slot 9; two charas that share
// roster slot 7; charas without a roster slot (30 has a status row, 31 none).
constexpr uint32_t kAda = 1;
constexpr uint32_t kBeth = 2;
constexpr uint32_t kCid = 3;
constexpr uint32_t kDan = 4;
constexpr uint32_t kWolfy = 9;
constexpr uint32_t kFirstOfSeven = 7;
constexpr uint32_t kSecondOfSeven = 8;
constexpr uint32_t kNpc = 30;
constexpr uint32_t kNoRow = 31;
constexpr uint32_t kNobody = 999;
constexpr uint32_t kPartyTop = 65000;

// A status row: HP 100 + 10 per level, STR 20 + 2 per level, DEF 40, max EP 80, max CP 200.
Row StatusRow(const char* name, uint8_t kind) {
  Row row = Row().Str(0, name).U8(16, kind).I32(200, 50).U8(216, 5).I32(220, 7).F32(224, 1.0f).I32(228, 100)
                .F32(232, 10.0f).I32(236, 80).I32(240, 200).I32(244, 30);
  const int32_t bases[7] = {20, 40, 10, 10, 15, 5, 5};
  for (uint32_t i = 0; i < 7; ++i) row.I32(248 + 8 * i, bases[i]).F32(252 + 8 * i, i == 0 ? 2.0f : 0.0f);
  return row.U8(364, 2).U8(372, 1);
}

Row NameRow(uint16_t id, uint8_t rosterSlot, const char* status) {
  return Row().U16(0, id).U8(56, rosterSlot).Str(64, status);
}

Row Skill(uint16_t id, uint16_t owner, uint8_t kind, uint16_t sortKey, int16_t learnLevel = 0) {
  return Row().U16(0, id).U16(2, owner).U8(16, kind).U16(138, static_cast<uint16_t>(learnLevel)).U16(140, sortKey);
}

Row Item(uint32_t id, uint8_t category) { return Row().U32(0, id).U32(4, 0xFFFF).U8(24, category).U32(184, 99); }

class ChrStatusCommandTest : public script_test::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    Load(tenvo::datatable::kHolderName,
         {{"NameTableData", sizeof(tenvo::datatable::NameTableData),
           {NameRow(kAda, 3, "ada"), NameRow(kBeth, 4, "ada"), NameRow(kCid, 5, "ada"), NameRow(kDan, 6, "ada"),
            NameRow(kFirstOfSeven, 7, "ada"), NameRow(kSecondOfSeven, 7, "ada"), NameRow(kWolfy, 9, "wolf"),
            NameRow(kNpc, 0, "npc"), NameRow(kNoRow, 0, "")},
           {}}});
    Load(tenvo::datatable::kHolderStatus, {{"StatusParam", sizeof(tenvo::datatable::StatusParam),
                                            {StatusRow("ada", 0), StatusRow("wolf", 1), StatusRow("npc", 0)}, {}}});
    // Crafts of ada: 10 < 11 < 12 on one upgrade line, 20 an S-craft, 30 learned at level 5, 31
    // kept out of a reset; arts 40 and 41 for anyone.
    Load(tenvo::datatable::kHolderSkill,
         {{"SkillParam", sizeof(tenvo::datatable::SkillParam),
           {Skill(10, kAda, 1, 5), Skill(11, kAda, 1, 6), Skill(12, kAda, 1, 7), Skill(20, kAda, 3, 1),
            Skill(30, kAda, 2, 9, 5), Skill(31, kAda, 2, 2, -1), Skill(40, 0xFFFF, 4, 3), Skill(41, 0xFFFF, 4, 1)},
           {}},
          {"SkillGetParam", sizeof(tenvo::datatable::SkillGetParam), {Row().U16(0, kAda).U16(4, 10).U16(6, 11).U16(8, 12)}, {}}});
    // Orbment slots: ada three (initial values 1, 0, 2), beth two (initial 3, 0); quartz 500.
    Load(tenvo::datatable::kHolderOrbment,
         {{"OrbmentSlotParam", 32,
           {SlotRow(kAda, 0, 1), SlotRow(kAda, 1, 0), SlotRow(kAda, 2, 2), SlotRow(kBeth, 0, 3), SlotRow(kBeth, 1, 0)},
           {}},
          {"QuartzParam", 40, {Row().U16(0, 500).U8(30, 2)}, {}}});
    Load(tenvo::datatable::kHolderItem,
         {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), {Item(100, 11), Item(101, 12), Item(500, 18)}, {}}});
    Claim(kAda, 3, 10);
    Claim(kBeth, 4, 10);
    Claim(kCid, 5, 10);
    Claim(kWolfy, 9, 10);
    tenvo::fieldmap::Party& party = field_->parties[0];
    for (const uint32_t member : {kAda, kBeth, kCid}) party.entries[party.count++] = {static_cast<int32_t>(member), 0};
  }

  static Row SlotRow(uint32_t chrId, uint8_t position, uint8_t initial) {
    return Row().I32(0, static_cast<int32_t>(chrId)).U8(4, 0).U8(5, position).U8(7, initial);
  }
  void Claim(uint32_t chrId, uint32_t slot, int32_t level) {
    Status& record = save_->roster[slot];
    record.Reset(static_cast<int32_t>(slot));
    ASSERT_EQ(record.chrId, chrId);
    record.level = level;
    record.UpdateParams(nullptr, true);
    record.Apply(tenvo::battle::kStatusRefillAll);
  }
  Status& Slot(uint32_t slot) { return save_->roster[slot]; }
  Status& Record(uint32_t chrId) { return *save_->FindCharaRecord(static_cast<uint16_t>(chrId)); }
  static std::string Id(uint32_t id) { return std::to_string(id); }
  void Change(uint32_t chrId, uint32_t kind, int32_t value) {
    Call(kGroup, CommandChrStatus::kStatusChange, {Id(chrId), Id(kind), std::to_string(value)});
  }
  int32_t Query(uint32_t index, const std::vector<std::string>& arguments) { return Int(kGroup, index, arguments); }
  // A loaded chara of the field: a party member's kind without a roster slot keeps its status in its
  // combat entity.
  tenvo::chara::Actor* LoadChara(uint32_t chrId) {
    tenvo::chara::Actor* actor = field_->CreateChara(chrId, tenvo::chara::kCharaKindPartyMember);
    EXPECT_NE(actor, nullptr);
    return actor;
  }
};

TEST_F(ChrStatusCommandTest, TheGroupHasTwentyFiveNormalRunCommands) {
  std::unique_ptr<vrx::script::command::CommandBase> group(tenvo::script::CreateCommandGroup(kGroup));
  ASSERT_NE(dynamic_cast<CommandChrStatus*>(group.get()), nullptr);
  for (uint32_t i = 0; i < CommandChrStatus::kCount; ++i) EXPECT_EQ(group->GetFlags(i), 1u) << i;
  EXPECT_EQ(group->FindUnusedIndex(), 0xFFFFFFFFu);
  // Past the table: no command, flag word 0.
  EXPECT_EQ(group->GetFlags(25), 0u);
  EXPECT_EQ(group->GetFlags(0xFFFFFFFFu), 0u);
  tenvo::script::Thread thread("probe");
  EXPECT_FALSE(group->Execute(&thread, 25));
}

TEST_F(ChrStatusCommandTest, AChangeReachesTheRecordsItsIdSelects) {
  struct Case {
    const char* what;
    uint32_t chrId;
    std::vector<uint32_t> changed;  // roster slots whose HP drops to 7
  };
  const Case cases[] = {
      {"a party slot past the list", kPartyTop + 5, {}},
      {"the second party slot", kPartyTop + 1, {4}},
      {"the whole party", CommandChrStatus::kPartyAll, {3, 4, 5}},
      {"a chara by its roster slot", kCid, {5}},
      {"nobody", 0xFFFF, {}},
      {"a chara whose roster record is still free", kDan, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const uint32_t slot : {3u, 4u, 5u, 6u}) Slot(slot).hp = Slot(slot).maxHp;
    Change(c.chrId, tenvo::battle::kStatusSetHp, 7);
    for (const uint32_t slot : {3u, 4u, 5u, 6u}) {
      const bool changed = std::find(c.changed.begin(), c.changed.end(), slot) != c.changed.end();
      EXPECT_EQ(Slot(slot).hp, changed ? 7 : Slot(slot).maxHp) << slot;
    }
  }
  // Every roster record refills, free ones included.
  for (Status& record : save_->roster) {
    record.maxHp = record.maxEp = record.maxCp = 9;
    record.hp = record.ep = record.cp = 1;
  }
  Change(CommandChrStatus::kRosterAll, tenvo::battle::kStatusRefillAll, 0);
  for (const Status& record : save_->roster) {
    EXPECT_EQ(std::vector<int32_t>({record.hp, record.ep, record.cp}), std::vector<int32_t>({9, 9, 9}));
  }
}

TEST_F(ChrStatusCommandTest, ValuesGoThroughTheStatusChangeAndItsBounds) {
  struct Case {
    uint32_t kind;
    int32_t value;
    int32_t hp;
  };
  // Ada at level 10 has 200 HP.
  const Case cases[] = {{tenvo::battle::kStatusAddHp, -9999, 0}, {tenvo::battle::kStatusHpPercent, 150, 200},
                        {tenvo::battle::kStatusSetHp, 500, 200},  {tenvo::battle::kStatusHpPercent, 25, 50}};
  for (const Case& c : cases) {
    Record(kAda).hp = 120;
    Change(kAda, c.kind, c.value);
    EXPECT_EQ(Record(kAda).hp, c.hp) << c.kind << " with " << c.value;
  }
  // The level keeps to 1..120 and refills; for a party chara nothing is logged.
  capture_.Clear();
  Change(kAda, tenvo::battle::kStatusSetLevel, 500);
  EXPECT_EQ(Record(kAda).level, 120);
  EXPECT_EQ(Record(kAda).hp, 100 + 10 * 120);
  Change(kAda, tenvo::battle::kStatusSetLevel, -3);
  EXPECT_EQ(Record(kAda).level, 1);
  EXPECT_EQ(Log(), "");
  // A monster's status row refuses a set level with its message.
  Change(kWolfy, tenvo::battle::kStatusSetLevel, 20);
  EXPECT_EQ(Record(kWolfy).level, 10);
  EXPECT_NE(Log().find("SetLevelはモンスターには使えません(wolf)"), std::string::npos) << Log();
}

TEST_F(ChrStatusCommandTest, ALevelRaiseClaimsTheFreeRecordOfTheRosterSlot) {
  // Other kinds leave the free record alone, the set level among them.
  Slot(6).hp = 5;
  Slot(6).maxHp = 50;
  for (const uint32_t kind : {tenvo::battle::kStatusSetLevel, tenvo::battle::kStatusRefillHp, tenvo::battle::kStatusSetHp}) {
    Change(kDan, kind, 12);
    EXPECT_EQ(Slot(6).chrId, Status::kUnusedChrId) << kind;
    EXPECT_EQ(Slot(6).level, 0) << kind;
    EXPECT_EQ(Slot(6).hp, 5) << kind;
  }
  // The raise claims it for the chara, then raises the level with the row's parameters, refilled.
  Change(kDan, tenvo::battle::kStatusRaiseLevel, 12);
  EXPECT_EQ(Slot(6).chrId, kDan);
  EXPECT_EQ(Slot(6).level, 12);
  EXPECT_EQ(Slot(6).maxHp, 100 + 10 * 12);
  EXPECT_EQ(Slot(6).hp, Slot(6).maxHp);
  EXPECT_EQ(Slot(6).ep, Slot(6).maxEp);
  EXPECT_EQ(Slot(6).cp, Slot(6).maxCp);
  EXPECT_EQ(Slot(6).str, 20 + 2 * 12);
  EXPECT_EQ(Slot(6).exp, Status::GetLevelExp(kDan, 12));
  // A raise to a level not above the current one changes nothing.
  Slot(6).hp = 1;
  Change(kDan, tenvo::battle::kStatusRaiseLevel, 12);
  EXPECT_EQ(Slot(6).hp, 1);

  // A roster slot the name table gives to another chara first is not claimed by the second.
  Change(kSecondOfSeven, tenvo::battle::kStatusRaiseLevel, 5);
  EXPECT_EQ(Slot(7).chrId, Status::kUnusedChrId);
  // A party member joins the same way through its party slot.
  tenvo::fieldmap::Party& party = field_->parties[0];
  party.entries[party.count++] = {static_cast<int32_t>(kFirstOfSeven), 0};
  Change(kPartyTop + 3, tenvo::battle::kStatusRaiseLevel, 5);
  EXPECT_EQ(Slot(7).chrId, kFirstOfSeven);
  EXPECT_EQ(Slot(7).level, 5);
}

TEST_F(ChrStatusCommandTest, ACharaWithoutRosterSlotChangesItsCombatEntity) {
  tenvo::chara::Actor* npc = LoadChara(kNpc);
  ASSERT_NE(npc, nullptr);
  ASSERT_NE(npc->battleObject, nullptr);
  Status* status = npc->battleObject->GetStatus();
  status->hp = status->maxHp;
  Change(kNpc, tenvo::battle::kStatusSetHp, 3);
  EXPECT_EQ(status->hp, 3);
  capture_.Clear();
  Change(kNobody, tenvo::battle::kStatusSetHp, 3);
  EXPECT_EQ(Log(), "");
}

TEST_F(ChrStatusCommandTest, ParamsComeFromTheCombatEntityOfALoadedCharaElseFromTheRoster) {
  tenvo::chara::Actor* npc = LoadChara(kNpc);
  ASSERT_NE(npc, nullptr);
  Status* loaded = npc->battleObject->GetStatus();
  loaded->hp = 1;
  loaded->maxHp = 1000;
  loaded->str = 33;
  Record(kAda).hp = 1;
  Record(kAda).maxHp = 1000;
  struct Case {
    uint32_t chrId;
    int32_t code;
    int32_t value;
  };
  const Case cases[] = {
      {kNpc, 13, 1},  {kNpc, 7, 1},  {kNpc, 0, 1},   {kNpc, 16, 0},  {kNpc, 80, 0},  {kNpc, 84, 0},
      {kAda, 13, 0},  {kAda, 7, 1},  {kAda, 0, 10},  {kAda, 16, 1},  {kAda, 80, 40}, {kAda, 81, 40},
      {kPartyTop, 0, 10},  // ada through her party slot
      {kPartyTop + 3, 0, 0}, {kDan, 0, 0}, {kNobody, 0, 0}, {0xFFFF, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Query(CommandChrStatus::kGetParam, {Id(c.chrId), std::to_string(c.code)}), c.value)
        << c.chrId << " code " << c.code;
  }
}

TEST_F(ChrStatusCommandTest, CraftsFollowTheUpgradeLinesAndKeepTheSBreakCraft) {
  struct Step {
    const char* what;
    uint32_t index;
    uint32_t skill;
    int32_t result;                 // -1: no result
    std::vector<uint16_t> crafts;  // the list after the step, sorted
    uint16_t sbreak;
  };
  const Step steps[] = {
      {"a craft", CommandChrStatus::kAddCraft, 10, 1, {10}, 0},
      {"owned already", CommandChrStatus::kAddCraft, 10, 0, {10}, 0},
      {"the next on its line replaces it", CommandChrStatus::kAddCraft, 11, 1, {11}, 0},
      {"an earlier one of the line", CommandChrStatus::kAddCraft, 10, 0, {11}, 0},
      {"an S-craft is the S-break craft", CommandChrStatus::kAddCraft, 20, 1, {20, 11}, 20},
      {"beyond the skill ids", CommandChrStatus::kAddCraft, 0x1000A, 0, {20, 11}, 20},
      {"what the level allows", CommandChrStatus::kAddCraft, 0, 1, {20, 11, 30}, 20},
      {"nothing more to learn", CommandChrStatus::kAddCraft, 0, 0, {20, 11, 30}, 20},
      {"another craft goes", CommandChrStatus::kRemoveCraft, 11, -1, {20, 30}, 20},
      {"the S-break craft goes with its craft", CommandChrStatus::kRemoveCraft, 20, -1, {30}, 0},
      {"every craft row without the upgrade rules", CommandChrStatus::kResetCrafts, 0, -1, {20, 10, 11, 12, 30}, 20},
      {"cleared", CommandChrStatus::kClearCrafts, 0, -1, {}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int32_t result = Query(s.index, {Id(kAda), Id(s.skill)});
    if (s.result >= 0) {
      EXPECT_EQ(result, s.result);
    }
    std::vector<uint16_t> crafts(std::begin(Record(kAda).crafts), std::end(Record(kAda).crafts));
    crafts.erase(std::remove(crafts.begin(), crafts.end(), uint16_t{0}), crafts.end());
    EXPECT_EQ(crafts, s.crafts);
    EXPECT_EQ(Record(kAda).sbreakCraftId, s.sbreak);
  }
  capture_.Clear();
  EXPECT_EQ(Query(CommandChrStatus::kAddCraft, {Id(kAda), "999"}), 0);
  EXPECT_NE(Log().find("add_craft:クラフトデータがありません(SkillId=999)"), std::string::npos) << Log();
  // A chara whose record is not its own has nothing to add to.
  EXPECT_EQ(Query(CommandChrStatus::kAddCraft, {Id(kDan), "10"}), 0);
  EXPECT_EQ(Slot(6).crafts[0], 0);

  // The S-break craft is set by the status's own rules.
  Query(CommandChrStatus::kAddCraft, {Id(kAda), "10"});
  Query(CommandChrStatus::kSetSBreakCraft, {Id(kAda), "10"});
  EXPECT_EQ(Record(kAda).sbreakCraftId, 0);
  EXPECT_NE(Log().find("set_sbreak_craft: Sクラフト以外はSブレイクに設定出来ません(ID:10)"), std::string::npos);
  Query(CommandChrStatus::kAddCraft, {Id(kAda), "20"});
  Record(kAda).sbreakCraftId = 0;
  Query(CommandChrStatus::kSetSBreakCraft, {Id(kAda), "20"});
  EXPECT_EQ(Record(kAda).sbreakCraftId, 20);
}

TEST_F(ChrStatusCommandTest, HasQueriesFindIdsAndEmptyEntries) {
  Status& ada = Record(kAda);
  ada.crafts[0] = 10;
  ada.arts[0] = 40;
  ada.equip[0] = 100;
  ada.quartz[0] = 500;
  struct Case {
    const char* what;
    uint32_t index;
    uint32_t chrId;
    uint32_t id;
    int32_t answer;
  };
  const Case cases[] = {
      {"a craft held", CommandChrStatus::kHasCraft, kAda, 10, 1},
      {"an empty craft entry", CommandChrStatus::kHasCraft, kAda, 0, 1},
      {"a craft id beyond the skill ids", CommandChrStatus::kHasCraft, kAda, 0x1000A, 0},
      {"a craft not held", CommandChrStatus::kHasCraft, kAda, 11, 0},
      {"an art held, through the party slot", CommandChrStatus::kHasArts, kPartyTop, 40, 1},
      {"an empty art entry", CommandChrStatus::kHasArts, kAda, 0, 1},
      {"an art id beyond the skill ids", CommandChrStatus::kHasArts, kAda, 0x10028, 0},
      {"equipment worn", CommandChrStatus::kHasEquip, kAda, 100, 1},
      {"an empty equipment slot", CommandChrStatus::kHasEquip, kAda, 0, 1},
      {"a quartz set", CommandChrStatus::kHasQuartz, kAda, 500, 1},
      {"an empty quartz slot", CommandChrStatus::kHasQuartz, kAda, 0, 1},
      {"a quartz not set", CommandChrStatus::kHasQuartz, kAda, 501, 0},
      {"a free record", CommandChrStatus::kHasCraft, kDan, 0, 0},
      {"nobody", CommandChrStatus::kHasEquip, kNobody, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Query(c.index, {Id(c.chrId), Id(c.id)}), c.answer) << c.what;
  }
  // Full lists have no empty entry.
  std::fill(std::begin(ada.crafts), std::end(ada.crafts), uint16_t{10});
  std::fill(std::begin(ada.quartz), std::end(ada.quartz), 500u);
  EXPECT_EQ(Query(CommandChrStatus::kHasCraft, {Id(kAda), "0"}), 0);
  EXPECT_EQ(Query(CommandChrStatus::kHasQuartz, {Id(kAda), "0"}), 0);
}

TEST_F(ChrStatusCommandTest, ArtsAreAddedByTheStatusRulesAndCleared) {
  Call(kGroup, CommandChrStatus::kAddArts, {Id(kAda), "40"});
  Call(kGroup, CommandChrStatus::kAddArts, {Id(kAda), "41"});
  EXPECT_EQ(Record(kAda).arts[0], 41);  // sorted by the sort key
  EXPECT_EQ(Record(kAda).arts[1], 40);
  capture_.Clear();
  Call(kGroup, CommandChrStatus::kAddArts, {Id(kAda), "999"});
  EXPECT_NE(Log().find("add_arts:アーツデータがありません(SkillId=999)"), std::string::npos) << Log();
  // An id beyond the skill ids is no art (it does not stand for art 40).
  Record(kAda).arts[1] = 0;
  Call(kGroup, CommandChrStatus::kAddArts, {Id(kAda), Id(0x10028)});
  EXPECT_EQ(Record(kAda).arts[1], 0);
  Call(kGroup, CommandChrStatus::kClearArts, {Id(kAda)});
  EXPECT_EQ(std::count(std::begin(Record(kAda).arts), std::end(Record(kAda).arts), 0), 80);
}

TEST_F(ChrStatusCommandTest, EquipmentAndQuartzGoThroughTheItemRules) {
  // Free: neither taken from the inventory nor the replaced item given back.
  Call(kGroup, CommandChrStatus::kSetEquip, {Id(kAda), "0", "100", "1"});
  EXPECT_EQ(Record(kAda).equip[0], 100u);
  EXPECT_EQ(save_->GetItemCount(100), 0u);
  Call(kGroup, CommandChrStatus::kRemoveEquip, {Id(kAda), "0"});
  EXPECT_EQ(Record(kAda).equip[0], 0u);
  EXPECT_EQ(save_->GetItemCount(100), 1u);
  // From the inventory, into slot 1 through the party slot.
  Call(kGroup, CommandChrStatus::kSetEquip, {Id(kPartyTop), "1", "100", "0"});
  EXPECT_EQ(Record(kAda).equip[1], 100u);
  EXPECT_EQ(save_->GetItemCount(100), 0u);
  // Removing an item removes it from the first slot holding it; an item not worn changes nothing.
  Call(kGroup, CommandChrStatus::kRemoveEquipItem, {Id(kAda), "101"});
  Call(kGroup, CommandChrStatus::kRemoveEquipItem, {Id(kAda), "100"});
  EXPECT_EQ(Record(kAda).equip[1], 0u);
  EXPECT_EQ(save_->GetItemCount(100), 1u);
  // A slot outside 0-9 is the item manager's to refuse.
  Call(kGroup, CommandChrStatus::kSetEquip, {Id(kAda), "10", "100", "0"});
  EXPECT_EQ(save_->GetItemCount(100), 1u);

  // Quartz: orbment slots 0-5 only, once the record has them open (slot 0 by its initial value).
  Call(kGroup, CommandChrStatus::kSetQuartz, {Id(kAda), "0", "500", "1"});
  EXPECT_EQ(Record(kAda).quartz[0], 0u) << "closed in the record";
  Call(kGroup, CommandChrStatus::kInitOrbmentSlots, {Id(kAda), "0"});
  Call(kGroup, CommandChrStatus::kSetQuartz, {Id(kAda), "0", "500", "1"});
  EXPECT_EQ(Record(kAda).quartz[0], 500u);
  Call(kGroup, CommandChrStatus::kSetQuartz, {Id(kAda), "6", "500", "1"});
  Call(kGroup, CommandChrStatus::kSetQuartz, {Id(kAda), "-1", "500", "1"});
  EXPECT_EQ(std::count(std::begin(Record(kAda).quartz), std::end(Record(kAda).quartz), 500u), 1);
  Call(kGroup, CommandChrStatus::kRemoveQuartz, {Id(kAda), "6"});
  EXPECT_EQ(Record(kAda).quartz[0], 500u);
  Call(kGroup, CommandChrStatus::kRemoveQuartz, {Id(kAda), "0"});
  EXPECT_EQ(Record(kAda).quartz[0], 0u);
  EXPECT_EQ(save_->GetItemCount(500), 1u);

  // A chara whose roster record is still free takes nothing, and nothing is logged.
  capture_.Clear();
  Call(kGroup, CommandChrStatus::kSetEquip, {Id(kDan), "0", "100", "1"});
  Call(kGroup, CommandChrStatus::kSetQuartz, {Id(kDan), "0", "500", "1"});
  EXPECT_EQ(Slot(6).equip[0], 0u);
  EXPECT_EQ(Slot(6).quartz[0], 0u);
  EXPECT_EQ(Log(), "");
}

TEST_F(ChrStatusCommandTest, OrbmentSlotsRiseUnlessForcedAndFollowTheSlotTable) {
  auto slots = [this](uint32_t chrId) {
    const Status& record = Record(chrId);
    return std::vector<uint32_t>(std::begin(record.slotLevel), std::end(record.slotLevel));
  };
  auto set = [this](uint32_t chrId, std::vector<uint32_t> values) {
    std::copy(values.begin(), values.end(), Record(chrId).slotLevel);
  };
  struct Case {
    const char* what;
    uint32_t index;
    std::vector<std::string> arguments;
    std::vector<uint32_t> before;
    std::vector<uint32_t> after;
  };
  const std::string ada = Id(kAda);
  const Case cases[] = {
      {"slot 7 is no slot", CommandChrStatus::kSetOrbmentSlot, {ada, "7", "1", "1"}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"all six open where closed", CommandChrStatus::kSetOrbmentSlot, {ada, "6", "1", "0"}, {0, 2, 0, 3, 0, 0},
       {1, 2, 1, 3, 1, 1}},
      {"a lower value needs the force", CommandChrStatus::kSetOrbmentSlot, {ada, "1", "1", "0"}, {0, 2, 0, 0, 0, 0},
       {0, 2, 0, 0, 0, 0}},
      {"forced", CommandChrStatus::kSetOrbmentSlot, {ada, "1", "0", "1"}, {0, 2, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"a party slot id is not resolved", CommandChrStatus::kSetOrbmentSlot, {Id(kPartyTop), "0", "4", "1"},
       {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"initial values where greater", CommandChrStatus::kInitOrbmentSlots, {ada, "0"}, {0, 5, 0, 4, 0, 0},
       {1, 5, 2, 4, 0, 0}},
      {"initial values forced", CommandChrStatus::kInitOrbmentSlots, {ada, "1"}, {0, 5, 0, 4, 0, 0}, {1, 0, 2, 4, 0, 0}},
      {"all six opened", CommandChrStatus::kOpenAllOrbmentSlots, {ada}, {0, 5, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set(kAda, c.before);
    Call(kGroup, c.index, c.arguments);
    EXPECT_EQ(slots(kAda), c.after);
  }
  // Every chara of the slot table: each slot that has a row.
  set(kAda, {0, 5, 0, 0, 0, 0});
  set(kBeth, {0, 0, 0, 0, 0, 0});
  Call(kGroup, CommandChrStatus::kInitOrbmentSlots, {"0xFFFF", "0"});
  EXPECT_EQ(slots(kAda), std::vector<uint32_t>({1, 5, 2, 0, 0, 0}));
  EXPECT_EQ(slots(kBeth), std::vector<uint32_t>({3, 0, 0, 0, 0, 0}));
  Call(kGroup, CommandChrStatus::kOpenAllOrbmentSlots, {"0xFFFF"});
  EXPECT_EQ(slots(kAda), std::vector<uint32_t>({1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(slots(kBeth), std::vector<uint32_t>({1, 1, 0, 0, 0, 0}));

  set(kAda, {0, 7, 0, 0, 0, 0});
  EXPECT_EQ(Query(CommandChrStatus::kGetOrbmentSlot, {ada, "1"}), 7);
  EXPECT_EQ(Query(CommandChrStatus::kGetOrbmentSlot, {ada, "6"}), 0);
  EXPECT_EQ(Query(CommandChrStatus::kGetOrbmentSlot, {Id(kDan), "1"}), 0);
  // A free record is not opened for a chara.
  Call(kGroup, CommandChrStatus::kOpenAllOrbmentSlots, {Id(kDan)});
  EXPECT_EQ(Slot(6).slotLevel[0], 0u);
}

TEST_F(ChrStatusCommandTest, TheFollowModeKeepsToItsThreeSettings) {
  const std::pair<int32_t, uint8_t> cases[] = {{5, 2}, {-1, 0}, {1, 1}, {2, 2}};
  for (const auto& [setting, stored] : cases) {
    Call(kGroup, CommandChrStatus::kSetFollowMode, {Id(kPartyTop + 1), std::to_string(setting)});
    EXPECT_EQ(Record(kBeth).controlMode, stored) << setting;
  }
  Call(kGroup, CommandChrStatus::kClearFollowMode, {Id(kBeth)});
  EXPECT_EQ(Record(kBeth).controlMode, 0);
}

TEST_F(ChrStatusCommandTest, TheStatusNameIsAskedOfALoadedChara) {
  ASSERT_NE(LoadChara(kNpc), nullptr);
  ASSERT_NE(LoadChara(kNoRow), nullptr);
  struct Case {
    uint32_t chrId;
    const char* name;
    int32_t answer;  // 77: nothing stored
  };
  const Case cases[] = {{kNpc, "npc", 1}, {kNpc, "np", 0}, {kNpc, "NPC", 0}, {kNobody, "npc", 77}, {kNoRow, "", 77},
                        {kAda, "ada", 77}};  // ada has a record but is not loaded
  for (const Case& c : cases) {
    EXPECT_EQ(Query(CommandChrStatus::kIsStatusName, {Id(c.chrId), std::string("\"") + c.name + "\""}), c.answer)
        << c.chrId << " " << c.name;
  }
}

}  // namespace
}  // namespace script_command_chr_status_test

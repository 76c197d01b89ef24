// Skills outside a battle: costs with the equipment's art factors, and skills the camp menus use
// on roster records, for one chara or the party the field lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_manager.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace battle_object_camp_test {
namespace {

using table_test::Row;
using tenvo::battle::Object;

// The party the fake field lists.
std::vector<int32_t>& Party() {
  // Static because the link's partyMembers is a plain function with no access to the fixture.
  // SetUp clears it so that no party carries over between tests.
  static std::vector<int32_t> party;
  return party;
}

// Writes no more than the capacity and returns the number written, not the size of the party.
uint32_t PartyMembers(int32_t* out, uint32_t capacity) {
  uint32_t count = 0;
  for (const int32_t id : Party()) {
    if (count < capacity) out[count++] = id;
  }
  return count;
}

void Record(void* context, int32_t chrId) { static_cast<std::vector<int32_t>*>(context)->push_back(chrId); }

// Uses skills with the turn battle switched off, so that their effects land on the save data's
// roster records. Record 1 is hurt and low on EP while 2 and 3 are full, which separates members a
// recovery can help from those it cannot.
class CampTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    battles_.turnBattleActive = 0;
    link_.partyMembers = &PartyMembers;
    tenvo::battle::InstallFieldAiLink(&link_);
    Party().clear();
    // Roster records 1 (hurt), 2 and 3 (both at full HP).
    for (uint32_t i = 0; i < 3; ++i) {
      tenvo::battle::Status& record = save_.roster[i];
      record.chrId = i + 1;
      record.maxHp = 100;
      record.hp = i == 0 ? 40 : 100;
      record.maxEp = 50;
      record.ep = i == 0 ? 10 : 50;
    }
  }
  void TearDown() override {
    tenvo::battle::InstallFieldAiLink(nullptr);
    RulesFixture::TearDown();
  }
  // A skill with one effect entry and the target shape.
  static tenvo::datatable::SkillParam Heal(uint16_t effect, uint16_t shape) {
    // Value-initialised so that the fields left unset are zero and effects[0] is the only entry
    // filled in.
    tenvo::datatable::SkillParam skill{};
    skill.kind = 6;
    skill.targetShape = shape;
    skill.effects[0].id = effect;
    skill.effects[0].a = 30;
    return skill;
  }
  Object::UseSkillResult Use(const tenvo::datatable::SkillParam& skill, int32_t chrId) {
    // Emptied before each use, so applied_ holds just the ids the callback reported for this one
    // call.
    applied_.clear();
    return attacker_.UseSkill(&skill, chrId, Object::UseSkillCallback{&Record, &applied_});
  }

  tenvo::battle::FieldAiLink link_;
  std::vector<int32_t> applied_;
};

TEST_F(CampTest, OneCharaTakesTheSkillOnItsRosterRecord) {
  const tenvo::datatable::SkillParam heal = Heal(122, 257);
  const struct {
    const char* name;
    int32_t chrId;
    Object::UseSkillResult result;
    int32_t hp;
  } cases[] = {
      {"hurt", 1, Object::kUseSkillUsed, 70},
      {"full HP", 2, Object::kUseSkillCannotUse, 100},
      {"no record", 9, Object::kUseSkillNoChara, 0},
      {"the null chara", 0xFFFF, Object::kUseSkillNoChara, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Use(heal, c.chrId), c.result);
    EXPECT_EQ(applied_, c.result == Object::kUseSkillUsed ? std::vector<int32_t>{c.chrId} : std::vector<int32_t>{});
    // An expected HP of 0 marks the ids without a roster record, for which there is nothing to
    // look up.
    if (c.hp != 0) {
      EXPECT_EQ(save_.FindCharaRecord(static_cast<uint16_t>(c.chrId))->hp, c.hp);
    }
  }
  // EP recovery reaches the record, within its maximum.
  EXPECT_EQ(Use(Heal(124, 257), 1), Object::kUseSkillUsed);
  EXPECT_EQ(save_.roster[0].ep, 40);
  EXPECT_EQ(Use(Heal(124, 257), 1), Object::kUseSkillUsed);
  EXPECT_EQ(save_.roster[0].ep, 50);
  // Shape 265 is single too; the party is not asked.
  Party() = {2, 3};
  // The record still has 70 HP from the first case and so can be healed again. The listed party
  // leaves out chara 1, yet it alone is reported.
  EXPECT_EQ(Use(Heal(122, 265), 1), Object::kUseSkillUsed);
  EXPECT_EQ(applied_, std::vector<int32_t>{1});
}

// The result and the callback answer different questions. One qualifying member is enough for the
// skill to count as used, while the callback runs just for members it took effect on; effect 129
// is used here with no callback at all. Id 9 has no record and is passed over.
TEST_F(CampTest, APartySkillCountsMembersThatQualifyAndCallsBackWhereItApplied) {
  const struct {
    const char* name;
    std::vector<int32_t> party;
    uint16_t effect;
    Object::UseSkillResult result;
    std::vector<int32_t> applied;
  } cases[] = {
      {"heal: only the hurt member", {1, 2, 9, 3}, 122, Object::kUseSkillUsed, {1}},
      {"everyone at full HP", {2, 3}, 122, Object::kUseSkillCannotUse, {}},
      {"empty party", {}, 122, Object::kUseSkillCannotUse, {}},
      // Regeneration qualifies the hurt member but works only in a turn battle.
      {"a turn-only effect", {1, 2}, 129, Object::kUseSkillUsed, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier heal leaves 70 on the record, so each case puts the hurt member back to 40.
    save_.roster[0].hp = 40;
    Party() = c.party;
    EXPECT_EQ(Use(Heal(c.effect, 0x4), 0xFFFF), c.result);
    EXPECT_EQ(applied_, c.applied);
  }
}

// The two items cut an art's cost by 50 and then 20 percent: 30 becomes 15 and then 12, and 20
// becomes 10 and then 8. A craft keeps its cost. An S-craft takes all CP, 150 of 150, but never
// reports less than its own cost, so 90 CP still gives 100.
TEST_F(CampTest, CostsTakeTheArtFactorsAndAnSCraftTakesAllCp) {
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData",
         sizeof(tenvo::datatable::ItemTableData),
         {Row().U32(0, 800).U16(44, 1022).I32(48, 50), Row().U32(0, 801).U16(44, 1024).I32(48, 20)},
         {}}});
  const struct {
    const char* name;
    uint8_t kind;
    int16_t cost;
    uint32_t letters;
    int32_t cp;
    bool equipped;
    int32_t result, cpCost, epCost;
  } cases[] = {
      {"art with both factors", 4, 30, 0, 0, true, 12, 0, 12},
      {"art of 20", 4, 20, 0, 0, true, 8, 0, 8},
      {"art without equipment", 4, 30, 0, 0, false, 30, 0, 30},
      {"craft", 1, 20, 0, 0, true, 20, 20, 0},
      {"craft paid in EP", 2, 20, Object::kSkillEpCraft, 0, true, 20, 0, 20},
      {"S-craft at 150 CP", 3, 100, 0, 150, true, 150, 150, 0},
      {"S-craft at 90 CP", 3, 100, 0, 90, true, 100, 100, 0},
      {"other kind", 6, 7, 0, 0, true, 7, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    attackerStatus_.quartz[0] = c.equipped ? 800 : 0;
    attackerStatus_.quartz[1] = c.equipped ? 801 : 0;
    attacker_.cp = c.cp;
    tenvo::datatable::SkillParam skill{};
    skill.kind = c.kind;
    skill.cost = c.cost;
    skill.letters = c.letters;
    // Starts at -1 so that a slot GetSkillCost left unwritten would fail the checks. Slot 0 is CP
    // and slot 1 is EP; kind 6 returns its cost of 7 yet charges neither.
    int32_t cost[2] = {-1, -1};
    EXPECT_EQ(attacker_.GetSkillCost(&skill, cost), c.result);
    EXPECT_EQ(cost[0], c.cpCost);
    EXPECT_EQ(cost[1], c.epCost);
  }
  int32_t cost[2] = {-1, -1};
  EXPECT_EQ(attacker_.GetSkillCost(nullptr, cost), 0);
}

}  // namespace
}  // namespace battle_object_camp_test

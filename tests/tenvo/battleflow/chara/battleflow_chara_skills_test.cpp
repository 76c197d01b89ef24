/*
 * Checks how a battle chara turns loaded skill rows, its status record and its AI into answers:
 * which row an id finds, what its plain attack is, what the skill lists hold, whether an S-break
 * can be used, what a skill costs and how far it reaches. Each test loads its tables before it
 * makes charas, then changes the record, the combat entity or the AI directly and asks again.
 * Row(id) gives the loaded table row, so comparing pointers tells a table row from one that an AI
 * brought along.
 */
#include <gtest/gtest.h>

#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/model_instance.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"

namespace {

using tenvo::battle::Chara;
using tenvo::datatable::SkillParam;

class BattleCharaSkillsTest : public battleflow_test::TurnFixture {};

TEST_F(BattleCharaSkillsTest, RoutineIdsFindTheRowOf1090TheAisFirst) {
  LoadSkills({{1090, 0xFFFF, 5}, {62, 0xFFFF, 1}});
  Chara* plain = MakePlain(1, kMonster);
  Chara* brains = MakePlain(2, kMonster, 100, "Brains");
  // Only 1090 and 62 are in the table, so 1093 and 1095 can be found only by being folded onto
  // 1090. 1096 below lies past the folded ids and finds nothing.
  for (const uint32_t id : {1090u, 1093u, 1095u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(plain->FindSkill(id), Row(1090));
    const SkillParam* own = brains->FindSkill(id);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, Row(1090));
    EXPECT_EQ(own->kind, 2);
  }
  EXPECT_EQ(plain->FindSkill(1096), nullptr);
  // The AI's own row is of kind 2, so asking for kind 5 passes it over and falls through to the
  // table's row.
  EXPECT_EQ(brains->FindSkillOfKind(1092, 5), Row(1090));
}

TEST_F(BattleCharaSkillsTest, TheAttackSkillFollowsWhoDrivesTheChara) {
  // The second number is the chara id a row belongs to, with 0xFFFF standing for any chara. Chara
  // 7 therefore gets its own row and chara 8 falls back on the general one.
  LoadSkills({{62, 0xFFFF, 1}, {62, 7, 1}});
  const SkillParam* generic = Row(62);
  const SkillParam* own = tables_.GetSkillTable()->FindSkill(62, 7, tenvo::datatable::kAnySkillKind);
  ASSERT_NE(generic, own);
  EXPECT_EQ(MakePlain(7, kParty)->GetAttackSkill(), own);
  EXPECT_EQ(MakePlain(8, kParty)->GetAttackSkill(), generic);
  // An AI that names no attack skill gives null; there is no fallback to row 62, so callers must
  // expect null here.
  EXPECT_EQ(MakePlain(9, kMonster, 100, "Brains")->GetAttackSkill(), nullptr);
  const SkillParam* fighter = MakePlain(10, kMonster, 100, "Fighter")->GetAttackSkill();
  ASSERT_NE(fighter, nullptr);
  EXPECT_EQ(fighter->id, 500);
  Chara* driven = MakePlain(11, kParty, 100, "Brains");
  EXPECT_EQ(driven->GetAttackSkill(), generic);
  // Having an AI is not enough for a party chara: the table's attack is used until this flag hands
  // control to the AI.
  driven->aiControlled = 1;
  EXPECT_EQ(driven->GetAttackSkill(), nullptr);
}

TEST_F(BattleCharaSkillsTest, HiddenCraftsAreListedOnlyWhenAskedUnlessGivenAsExtraSkills) {
  LoadSkills({{100, 0xFFFF, 2, "BT"}, {101, 0xFFFF, 2, "B"}, {102, 0xFFFF, 2, ""}, {300, 0xFFFF, 4, "B"}});
  Chara* chara = MakePlain(1, kParty);
  StatusOf(chara).crafts[0] = 100;
  StatusOf(chara).crafts[3] = 101;
  StatusOf(chara).crafts[4] = 102;
  StatusOf(chara).arts[10] = 300;
  vrx::Array<const SkillParam*> list;
  chara->CollectSkills(list, false);
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list[0]->id, 101);
  // The same list is passed again without being cleared. A count of 2 rather than 3 shows that
  // each call replaces the old contents.
  chara->CollectSkills(list, true);
  EXPECT_EQ(list.GetCount(), 2u);
  chara->extraSkillIds.PushBack(100);
  chara->CollectSkills(list, false);
  ASSERT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list[1]->id, 100);
  chara->CollectArts(list);
  ASSERT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list[0]->id, 300);
}

TEST_F(BattleCharaSkillsTest, SBreakAvailabilityTellsShortFromUnavailable) {
  LoadSkills({{310, 0xFFFF, 3, "B", 0, 0, 100}});
  Chara* chara = MakePlain(1, kParty);
  tenvo::battle::Object* object = chara->GetObject();
  StatusOf(chara).crafts[0] = 310;
  StatusOf(chara).sbreakCraftId = 310;
  StatusOf(chara).hp = StatusOf(chara).maxHp = 100;
  EXPECT_EQ(chara->GetSBreakAvailability(), Chara::kSBreakUnavailable);  // no S-break chosen yet
  chara->SelectSBreakSkill(0);
  ASSERT_NE(chara->sbreakSkill, nullptr);
  // The row's last number, 100, is the CP needed. 50 is short of it, and this is reported although
  // the chara has no turn on the bar either.
  object->cp = 50;
  EXPECT_EQ(chara->GetSBreakAvailability(), Chara::kSBreakShort);
  object->cp = 200;
  EXPECT_EQ(chara->GetSBreakAvailability(), Chara::kSBreakUnavailable);  // no turn on the bar
  bar_.NewIcon(chara);
  EXPECT_EQ(chara->GetSBreakAvailability(), Chara::kSBreakAvailable);
  chara->sealedSkillIds.PushBack(310);
  EXPECT_EQ(chara->GetSBreakAvailability(), Chara::kSBreakUnavailable);
  // Shortage is tested before the seal, so a sealed S-break that can't be paid for still reads as
  // short.
  object->cp = 50;
  EXPECT_EQ(chara->GetSBreakAvailability(), Chara::kSBreakShort);
  // A stun outranks the shortage: CP is still 50, yet the answer changes to unavailable.
  StatusOf(chara).stunTurns = 1;
  EXPECT_EQ(chara->GetSBreakAvailability(), Chara::kSBreakUnavailable);
}

TEST_F(BattleCharaSkillsTest, CostsByKindWithTheFreeArtsBonusAndTheAisNoCostLetter) {
  LoadSkills({{400, 0xFFFF, 4, "", 0, 0, 30},
              {401, 0xFFFF, 2, "", 0, 0, 20},
              {402, 0xFFFF, 2, "A", 0, 0, 20},
              {403, 0xFFFF, 3, "", 0, 0, 100},
              {404, 0xFFFF, 5, "", 0, 0, -5}});
  LoadATBonus(3, Chara::kBonusFreeArts, 80);
  Chara* chara = MakePlain(1, kParty, 100, "Brains");
  chara->GetObject()->cp = 150;
  // Kind 4 is paid in EP and kind 2 in CP, unless letter A moves the cost to EP. The bonus frees
  // only what EP pays: 400 and 402 drop to 0 while 401 stays at 20. Kind 3 takes all the CP there
  // is, 150 and not the row's 100, and the negative cost of 404 becomes 0.
  const struct {
    uint16_t id;
    bool bonus;
    int32_t result, cp, ep;
  } cases[] = {{400, false, 30, 0, 30}, {400, true, 0, 0, 0},    {401, false, 20, 20, 0}, {401, true, 20, 20, 0},
               {402, false, 20, 0, 20}, {402, true, 0, 0, 0},    {403, false, 150, 150, 0}, {404, false, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " bonus " << c.bonus);
    bar_.bonus->ResetAll();
    bar_.bonus->active = c.bonus;
    if (c.bonus) bar_.bonus->GiveBonus(chara, nullptr, 3, 0);
    // Starting from -1 reveals a slot that the call failed to write, since 0 is a valid cost.
    int32_t cost[2] = {-1, -1};
    EXPECT_EQ(chara->GetSkillCost(Row(c.id), cost), c.result);
    EXPECT_EQ(cost[0], c.cp);
    EXPECT_EQ(cost[1], c.ep);
  }
  // The skill an algorithm with letter C decided costs nothing and leaves the costs alone.
  tenvo::battle::BattleAI::Algo algo;
  algo.flags = tenvo::battle::BattleAI::AlgoFlag::kNoCost;
  chara->ai->decision.skill = Row(401);
  chara->ai->decision.algo = &algo;
  int32_t cost[2] = {7, 7};
  EXPECT_EQ(chara->GetSkillCost(Row(401), cost), 0);
  EXPECT_EQ(cost[0], 7);
  EXPECT_EQ(cost[1], 7);
  algo.flags = 0;
  EXPECT_EQ(chara->GetSkillCost(Row(401), cost), 20);
  // The algorithm is a local of this test, so the AI must let go of it before the test returns.
  chara->ai->decision.algo = nullptr;
}

TEST_F(BattleCharaSkillsTest, MoveRangeComesFromTheReachOrTheMov) {
  LoadSkills({{90, 0xFFFF, 2, "I"}, {91, 0xFFFF, 6, "I"}, {92, 0xFFFF, 2, ""}});
  Chara* chara = MakePlain(1, kParty);
  tenvo::battle::Object* object = chara->GetObject();
  // Letter 'I': the reach is the range; an item's reach override replaces it.
  SkillParam craft = *Row(90);
  SkillParam item = *Row(91);
  craft.value36 = item.value36 = 4.5f;
  EXPECT_FLOAT_EQ(chara->GetMoveRange(&craft), 4.5f);
  EXPECT_FLOAT_EQ(chara->GetMoveRange(&item), 4.5f);
  // Only the kind 6 row takes the override; the craft keeps its own 4.5.
  object->itemReachOverride = 7;
  EXPECT_FLOAT_EQ(chara->GetMoveRange(&item), 7.0f);
  EXPECT_FLOAT_EQ(chara->GetMoveRange(&craft), 4.5f);
  object->mov = 6;
  EXPECT_FLOAT_EQ(chara->GetMoveRange(Row(92)), 6.0f);
  object->mov = 0;
  EXPECT_FLOAT_EQ(chara->GetMoveRange(Row(92)), 0.0f);
  // MOV lowered to nothing by a condition still leaves one step.
  object->mov = 3;
  object->conditions.Add(42, 100, 3, -5);
  EXPECT_FLOAT_EQ(chara->GetMoveRange(Row(92)), 1.0f);
  // Being fixed in place beats the minimum of one step that the condition left just above.
  chara->actor->SetCharaFlags(chara->actor->charaFlags | 0x10000);  // fixed in place
  EXPECT_FLOAT_EQ(chara->GetMoveRange(Row(92)), 0.0f);
}

TEST_F(BattleCharaSkillsTest, TheCollisionRadiusIsTheModelsFirstSphereElseTheStatusRows) {
  LoadStatus({{"Round", "", "", "", "", 1.5f, 2.0f}});
  const struct {
    const char* name;
    int32_t firstShape;  // the kind of the model's first collider; -1 none
    float expected;      // at an x scale of 2
  } cases[] = {{"no model collider", -1, 3.0f}, {"a sphere first", 0, 1.0f}, {"a capsule first", 2, 3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* chara = MakeChara(1, "Round", kMonster);
    // Only x is scaled, so the expected values follow from it: the status row's 1.5 x 2 = 3.0, and
    // the sphere's 0.5 x 2 = 1.0. A capsule in first place is passed over for the status row.
    chara->actor->GetTransform()->scale = vmath::Vector3(2.0f, 1.0f, 1.0f);
    if (c.firstShape >= 0) {
      auto* model = new vrx::ModelInstance(nullptr, 0);  // the actor deletes it
      if (c.firstShape == 0) {
        auto* sphere = new vrx::SphereCollider();
        sphere->radius = 0.5f;
        model->AddCollider(sphere);
      } else {
        model->AddCollider(new vrx::CapsuleCollider());
      }
      chara->actor->modelInstance = model;
    }
    EXPECT_FLOAT_EQ(chara->GetCollisionRadius(), c.expected);
    // Each round makes chara 1 anew, so the previous one has to go first.
    battles_.RemoveAllCharas();
  }
}

}  // namespace

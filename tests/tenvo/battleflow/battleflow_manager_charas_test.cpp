// The battle chara registry's queries: an actor added twice keeps one entry, the party's defeat
// with a frozen or a held member, the pinch over the party line-up, the reacting party and the
// nearest chara of the other side.
#include <gtest/gtest.h>

#include <vector>

#include "battle/battle_condition.h"
#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battleflow/battleflow_chara.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace battleflow_manager_charas_test {
namespace {

using tenvo::battle::Chara;

// Condition id. A party member bearing it counts neither as standing in CheckPartyDefeat nor as
// reacting in IsPartyCharaReacting, whatever its HP or reaction state.
constexpr uint32_t kHeld = 23;

class BattleManagerCharas : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    // The one row is named after its index, "Ai0", which is the name Member asks for; without it
    // no chara here has its status row.
    LoadAiRows({""});
  }
  // Lists a chara with a maximum of 100 HP, so `hp` reads as a percentage in the cases below. The
  // HP is written after the chara is listed, straight into its status.
  Chara* Member(uint32_t chrId, int32_t hp, uint32_t kind = tenvo::chara::kCharaKindPartyMember) {
    Chara* chara = MakeChara(chrId, "Ai0", kind);
    EXPECT_NE(chara, nullptr);
    tenvo::battle::Status& status = *chara->GetObject()->GetStatus();
    status.maxHp = 100;
    status.hp = hp;
    return chara;
  }
};

TEST_F(BattleManagerCharas, AnActorAddedAgainKeepsItsOneEntry) {
  Chara* first = Member(1, 100);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(battles_.AddChara(first->actor, 0), first);
  EXPECT_EQ(battles_.charas.GetCount(), 1u);
  EXPECT_TRUE(battles_.IsBattleActor(first->actor));
  EXPECT_FALSE(battles_.IsBattleActor(nullptr));
}

TEST_F(BattleManagerCharas, ThePartyFallsWhenNobodyStandsButAHeldFallenMemberKeepsIt) {
  struct Case {
    bool secondDead;
    bool secondHeld;     // frozen
    bool firstHolds;     // the fallen first member keeps the party (flag 0x10)
    int32_t expected;
  };
  // The first member has 0 HP in every case, so the second decides. With 50 HP it keeps the party
  // up (0); with 50 HP but frozen it does not (1); with both at 0 the party falls (1), unless the
  // first carries the flag (0).
  const Case cases[] = {{false, false, false, 0}, {false, true, false, 1}, {true, false, false, 1},
                        {true, false, true, 0}};
  for (const Case& c : cases) {
    battles_.RemoveAllCharas();
    Chara* first = Member(1, 0);
    Chara* second = Member(2, c.secondDead ? 0 : 50);
    // This monster stands with 50 HP throughout, so the cases expecting 1 also show that the other
    // side's charas do not keep the party up.
    Member(3, 50, tenvo::chara::kCharaKindMonster);
    if (c.secondHeld) second->GetObject()->conditions.Add(kHeld, 100, 3, 0);
    if (c.firstHolds) first->actionFlags |= 0x10;
    EXPECT_EQ(battles_.CheckPartyDefeat(), c.expected) << c.secondDead << c.secondHeld << c.firstHolds;
  }
  // With nobody listed nobody stands, so an empty registry reads as a defeat too.
  battles_.RemoveAllCharas();
  EXPECT_EQ(battles_.CheckPartyDefeat(), 1);
}

TEST_F(BattleManagerCharas, APinchNeedsHalfTheLineUpLowOrOneOfItDown) {
  struct Case {
    std::vector<int32_t> hp;
    bool pinch;
  };
  // The limit for low is 20 of 100, inclusive: 20 counts and 21 does not. Half is rounded down, so
  // one low member is enough among three (3 / 2 = 1) but not among four (4 / 2 = 2).
  const Case cases[] = {{{100, 100, 20}, true}, {{100, 100, 21}, false}, {{100, 100, 0}, true},
                        {{100, 20, 20, 100}, true}, {{100, 19, 100, 100}, false}};
  battles_.turnBattleActive = 1;
  for (const Case& c : cases) {
    battles_.RemoveAllCharas();
    // After the loop `id` is one past the last member's, which gives the monster an id of its own.
    uint32_t id = 1;
    for (const int32_t hp : c.hp) Member(id++, hp);
    // The other side does not count.
    Member(id, 0, tenvo::chara::kCharaKindMonster);
    // The message reads the second and third HP, so a new case needs at least three members.
    EXPECT_EQ(battles_.IsPartyInPinch(), c.pinch) << c.hp.size() << " " << c.hp[1] << " " << c.hp[2];
  }
}

TEST_F(BattleManagerCharas, OnlyTheLineUpsReactionsHoldTheDefeat) {
  // Both charas have 0 HP, so the true answer below shows that a fallen member's reaction still
  // counts.
  Chara* member = Member(1, 0);
  Chara* monster = Member(2, 0, tenvo::chara::kCharaKindMonster);
  // The state is written straight into the bottom entry of the machine's stack, so no reaction has
  // to be played through frames.
  monster->reactionMachine.stack[0].current = Chara::kReactionKnockDown;
  EXPECT_FALSE(battles_.IsPartyCharaReacting());
  member->reactionMachine.stack[0].current = Chara::kReactionGetUp;
  EXPECT_TRUE(battles_.IsPartyCharaReacting());
  // The get-up state stays set; the condition alone turns the answer back to false.
  member->GetObject()->conditions.Add(kHeld, 100, 3, 0);
  EXPECT_FALSE(battles_.IsPartyCharaReacting());
}

TEST_F(BattleManagerCharas, TheNearestEnemyIsOfTheOtherSideFallenOrNot) {
  Chara* member = Member(1, 100);
  Chara* ally = Member(2, 100);
  Chara* far = Member(3, 100, tenvo::chara::kCharaKindMonster);
  Chara* nearFallen = Member(4, 0, tenvo::chara::kCharaKindMonster);
  member->actor->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 0.0f);
  ally->actor->GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 0.0f);
  far->actor->GetTransform()->position = vmath::Vector3(20.0f, 0.0f, 0.0f);
  nearFallen->actor->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 10.0f);
  // The ally at 3 is nearer but on the same side. Of the monsters, the fallen one at 10 beats the
  // standing one at 20.
  EXPECT_EQ(battles_.FindNearestEnemy(member), nearFallen);
  // Seen from x = 20 the ally is 17 away and the member 20; the fallen monster is on the asker's
  // own side.
  EXPECT_EQ(battles_.FindNearestEnemy(far), ally);
  EXPECT_EQ(battles_.FindNearestEnemy(nullptr), nullptr);
}

}  // namespace
}  // namespace battleflow_manager_charas_test

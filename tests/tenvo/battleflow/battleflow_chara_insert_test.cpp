// The battle chara's inserted actions: the AI interrupts and the kept interrupt a chara queues,
// and the death camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>

#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battleflow/battleflow_ai.h"
#include "battleflow/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"

namespace {

using tenvo::battle::BattleAI;
using tenvo::battle::Chara;
using tenvo::battle::Manager;
using tenvo::datatable::SkillParam;

// Drives what a battle chara adds to the manager's insert queue around its turns. The fixture sets
// up a hero on the party's side and a monster near it, two attack rows and a scripted random
// source, so the outcome of each roll is fixed. The tests give a chara's AI a skill and an
// algorithm, or set its kept interrupt or death camera flag directly. They then call
// TryInsertAction or PrepareInterruptSkill repeatedly and read the shared queue, the battle log
// and the kept skill.
class BattleCharaInsertTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    battles_.randomSource = [this] {
      // With no draws queued every roll is 0. The suffix matters: all returns of the lambda must
      // have the same unsigned type for its return type to be deduced.
      if (draws_.empty()) return 0u;
      const uint32_t draw = draws_.front();
      draws_.pop_front();
      return draw;
    };
    // Row 62, the attack, reaches 1.5 on the other side; row 66 is the generic counter.
    table_test::Row attack = SkillRowOf(62, 1, 0, 0x1);
    attack.Flags(8, "E").F32(36, 1.5f);
    LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", 176, {attack, SkillRowOf(66, 1, 0, 0x1)});
    hero_ = MakeActing(1, "Hero", kParty);
    mob_ = MakeActing(2, "Mob", kMonster);
    Place(mob_, 2.0f);
    hero_->counterTarget = mob_;
    hero_->GetObject()->counterRate = 100;
  }
  // The random source captures this fixture and the queue entries point at charas, so both are
  // cleared before the base class takes the battle down.
  void TearDown() override {
    battles_.randomSource = nullptr;
    battles_.insertQueue.Clear();
    ActionFixture::TearDown();
  }
  static void Place(Chara* chara, float x) {
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, 0.0f);
    chara->actor->RefreshTransform();
  }
  std::deque<uint32_t> draws_;
  Chara* hero_ = nullptr;
  Chara* mob_ = nullptr;
};

TEST_F(BattleCharaInsertTest, AiInterruptsKeptInterruptsAndTheDeathCameraQueueInKindOrder) {
  // The monster's AI offers skill 500 after every turn while its algorithm has uses left.
  BattleAI::SkillTexts texts;
  texts.texts[0] = "AniSkill";
  texts.texts[1] = "burst";
  SkillParam row{};
  row.id = 500;
  row.chrId = 0xFFFF;
  row.kind = 2;
  mob_->ai->AddSkill(row, texts);
  // Set on the skill the AI holds, after AddSkill has created it, and not on the local row, which
  // is used again for the hero below.
  mob_->ai->skills[0]->row.letters = 0x4000;
  BattleAI::Algo algo;
  algo.skillId = 500;
  algo.percent = 100;
  // One use only: the first TryInsertAction spends it, so the later calls have to fall through to
  // the kept interrupt and then to the camera.
  algo.maxUses = 1;
  algo.useCondition = BattleAI::Use::kAfterAllTurns;
  algo.targetKind = BattleAI::Target::kSelf;
  ASSERT_TRUE(mob_->ai->AddAlgo(0, algo, ""));
  const SkillParam* kept = Row(62);
  mob_->aiInterruptSkill = kept;
  mob_->actionFlags |= tenvo::battle::ActionFlags::kDeathCameraWanted;
  // The hero's death camera is queued first, to show that skills inserted later still go ahead of
  // it.
  battles_.insertQueue.Add(Manager::InsertEntry{hero_, nullptr, Manager::kInsertDeathCamera, nullptr});

  EXPECT_TRUE(mob_->TryInsertAction(hero_->actor, 3));
  // The queue is now the AI's skill, then the hero's camera. The second call puts the kept skill
  // between them, and the third adds the monster's camera at the end, which gives the four entries
  // checked below.
  ASSERT_EQ(battles_.insertQueue.GetCount(), 2u);
  EXPECT_EQ(battles_.insertQueue[0].kind, Manager::kInsertSkill);
  EXPECT_EQ(battles_.insertQueue[0].skill->id, 500u);
  // The search text stops at the opening bracket, so the test does not depend on what the log
  // prints inside it.
  EXPECT_NE(battleLog().find("0:技挿入("), std::string::npos) << battleLog();
  // The AI's use is spent: the kept interrupt goes once, then the death camera once.
  EXPECT_TRUE(mob_->TryInsertAction(hero_->actor, 3));
  EXPECT_EQ(battles_.insertQueue[1].skill, kept);
  EXPECT_TRUE(mob_->TryInsertAction(hero_->actor, 3));
  EXPECT_NE(battleLog().find("0:死亡カメラ演出挿入("), std::string::npos) << battleLog();
  // Every source is used up, so the fourth call returns false and the count stays at 4: the camera
  // queued by the test and three inserts.
  EXPECT_FALSE(mob_->TryInsertAction(hero_->actor, 3));
  ASSERT_EQ(battles_.insertQueue.GetCount(), 4u);
  EXPECT_EQ(battles_.insertQueue[2].chara, hero_);  // the earlier death camera keeps its place
  EXPECT_EQ(battles_.insertQueue[3].chara, mob_);

  // A player-controlled chara gets no AI inserts, but its kept interrupt goes once.
  battles_.insertQueue.Clear();
  hero_->ai->AddSkill(row, texts);
  hero_->ai->skills[0]->row.letters = 0x4000;
  // With 255 uses the AI still has its skill to offer, so the refusal below does not come from a
  // spent count.
  algo.maxUses = 255;
  ASSERT_TRUE(hero_->ai->AddAlgo(0, algo, ""));
  EXPECT_FALSE(hero_->TryInsertAction(mob_->actor, 3));
  hero_->aiInterruptSkill = kept;
  EXPECT_TRUE(hero_->TryInsertAction(mob_->actor, 3));
  EXPECT_FALSE(hero_->TryInsertAction(mob_->actor, 3));
  ASSERT_EQ(battles_.insertQueue.GetCount(), 1u);
  EXPECT_EQ(battles_.insertQueue[0].skill, kept);
}

TEST_F(BattleCharaInsertTest, PreparingTheFallKeepsTheAisDeathInterrupt) {
  BattleAI::SkillTexts texts;
  texts.texts[0] = "AniSkill";
  SkillParam row{};
  row.id = 501;
  row.chrId = 0xFFFF;
  row.kind = 2;
  mob_->ai->AddSkill(row, texts);
  mob_->ai->skills[0]->row.letters = 0x4000;
  BattleAI::Algo algo;
  algo.skillId = 501;
  algo.percent = 100;
  algo.maxUses = 255;
  algo.useCondition = BattleAI::Use::kTurnEndDie;
  algo.targetKind = BattleAI::Target::kSelf;
  ASSERT_TRUE(mob_->ai->AddAlgo(0, algo, ""));
  // While the chara is busy, PrepareInterruptSkill returns true and keeps nothing; once the flag
  // is cleared it returns false and has stored the skill.
  mob_->actionFlags |= tenvo::battle::ActionFlags::kBusy;
  StatusOf(mob_).hp = 0;
  EXPECT_TRUE(mob_->PrepareInterruptSkill());
  EXPECT_EQ(mob_->aiInterruptSkill, nullptr);
  mob_->actionFlags &= ~tenvo::battle::ActionFlags::kBusy;
  EXPECT_FALSE(mob_->PrepareInterruptSkill());
  ASSERT_NE(mob_->aiInterruptSkill, nullptr);
  EXPECT_EQ(mob_->aiInterruptSkill->id, 501u);
  // The player's side keeps none.
  StatusOf(hero_).hp = 0;
  // The hero gets the same skill row and algorithm at HP 0, so the missing interrupt comes from
  // its side and not from its AI data.
  hero_->ai->AddSkill(row, texts);
  hero_->ai->skills[0]->row.letters = 0x4000;
  ASSERT_TRUE(hero_->ai->AddAlgo(0, algo, ""));
  EXPECT_FALSE(hero_->PrepareInterruptSkill());
  EXPECT_EQ(hero_->aiInterruptSkill, nullptr);
}

}  // namespace

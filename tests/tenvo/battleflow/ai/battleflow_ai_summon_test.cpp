// The AI's summons: entries by mask bit and count, the side limit with its warning, the missing
// entry, the player side's summon chrids, the links and the status copy of entry 0x80, and the
// first delay from the preset order or the wait skill; then the same through the field's own
// chara and monster creation on a field map.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tenvo/support/field/field_bench.h"

namespace battleflow_ai_summon_test {
namespace {

using tenvo::battle::BattleAI;
using tenvo::battle::Chara;

// A skill whose effect in the slot summons by the mask and count.
tenvo::datatable::SkillParam MakeSummonSkill(uint32_t slot, int32_t effect, int32_t mask, int32_t count) {
  tenvo::datatable::SkillParam skill = battleflow_test::MakeSkill(0x200, 0x1);
  skill.effects[slot].id = effect;
  skill.effects[slot].a = mask;
  skill.effects[slot].b = count;
  return skill;
}

// The listed charas that have a summoner, in list order.
std::vector<Chara*> SummonedCharas(const tenvo::battle::Manager& battles) {
  std::vector<Chara*> out;
  for (Chara* chara : battles.charas) {
    if (chara->summoner != nullptr) out.push_back(chara);
  }
  return out;
}

class AISummonTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    self() = this;
    created_.clear();
    nextMonsterId_ = 60000;
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    BattleAI::summonCreateHook = [](uint32_t chrId, const char* statusName, tenvo::chara::Actor*) {
      AISummonTest* test = self();
      const bool monster = chrId == tenvo::chara::Actor::kChrIdNone;
      tenvo::chara::Actor* actor =
          test->MakeActor(monster ? test->nextMonsterId_++ : chrId, "Plain",
                          monster ? tenvo::chara::kCharaKindMonster : tenvo::chara::kCharaKindPartyMember);
      if (test->summonSpd_ != 0) {
        actor->CreateBattleObject(nullptr);
        actor->battleObject->spd = test->summonSpd_;
      }
      test->created_.push_back(statusName);
      // The field lists the charas it makes: the next summon finds the id taken.
      if (!monster) test->field_->charas.PushBack(actor);
      return actor;
    };
  }
  void TearDown() override {
    BattleAI::summonCreateHook = nullptr;
    field_->charas.RemoveAll();
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    TurnFixture::TearDown();
  }
  static AISummonTest*& self() {
    static AISummonTest* test = nullptr;
    return test;
  }

  // A summoner of the kind at the origin with an AI holding the entries (id, status row, value).
  Chara* Summoner(uint32_t kind, const std::vector<std::pair<int32_t, const char*>>& entries) {
    Chara* chara = MakePlain(1, kind);
    StatusOf(chara).maxHp = 100;
    StatusOf(chara).hp = 40;
    StatusOf(chara).str = 77;
    if (chara->ai == nullptr) chara->ai = new BattleAI(chara->actor);
    for (const auto& [id, name] : entries) EXPECT_TRUE(chara->ai->AddSummonEntry(id, name, 0, id + 1000));
    return chara;
  }
  // A summon skill with one effect of the mask and count.
  static tenvo::datatable::SkillParam SummonSkill(int32_t mask, int32_t count) {
    return MakeSummonSkill(1, BattleAI::kEffectSummonOther, mask, count);
  }
  std::vector<Chara*> Summoned() const { return SummonedCharas(battles_); }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  std::unique_ptr<tenvo::fieldmap::Manager> field_ = std::make_unique<tenvo::fieldmap::Manager>();
  std::vector<std::string> created_;
  uint32_t nextMonsterId_ = 60000;
  // The SPD the summons start with when set (the field's monster set-up is not run here).
  int32_t summonSpd_ = 0;
};

TEST_F(AISummonTest, MaskBitsCreateEachEntryCountTimesInOrderWithTheirLinks) {
  Chara* owner = Summoner(kMonster, {{2, "Bat"}, {1, "Wolf"}});
  owner->actor->GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 4.0f);
  battles_.actionCount = 9;
  const auto skill = SummonSkill(0x3, 2);
  owner->ai->CreateSummonChara(&skill);
  EXPECT_EQ(created_, (std::vector<std::string>{"Wolf", "Wolf", "Bat", "Bat"}));
  const std::vector<Chara*> summoned = Summoned();
  ASSERT_EQ(summoned.size(), 4u);
  for (size_t i = 0; i < summoned.size(); ++i) {
    const Chara* chara = summoned[i];
    const int32_t id = i < 2 ? 1 : 2;
    EXPECT_EQ(chara->summoner, owner);
    EXPECT_EQ(chara->summonId, id);
    EXPECT_EQ(chara->summonValue, id + 1000);
    // The target and defeat rules read the same links as partner, partner flags and control flags.
    EXPECT_EQ(chara->partner, owner);
    EXPECT_EQ(chara->partnerFlags, static_cast<uint32_t>(id + 1000));
    EXPECT_EQ(chara->controlFlags, static_cast<uint32_t>(id));
    EXPECT_EQ(chara->summonStamp, 9);
    const vmath::Vector3 at = chara->actor->GetTransform()->position;
    EXPECT_FLOAT_EQ(at.x, 3.0f);
    EXPECT_FLOAT_EQ(at.z, 4.5f);
  }
  ASSERT_EQ(owner->targets.GetCount(), 4u);
  EXPECT_EQ(owner->targets[3].chara, summoned[3]);
  ASSERT_EQ(owner->ai->decision.targets.GetCount(), 4u);
  // A count below 1 still makes one.
  const auto single = SummonSkill(0x1, 0);
  owner->ai->CreateSummonChara(&single);
  EXPECT_EQ(Summoned().size(), 5u);
}

TEST_F(AISummonTest, TheSideLimitAndAMissingEntryStopTheRest) {
  struct Case {
    const char* name;
    uint32_t monsters;  // the summoner included
    int32_t mask;
    int32_t count;
    size_t created;
    const char* message;
  };
  const Case cases[] = {
      {"one place left of three asked", 31, 0x1, 3, 1, "戦闘に参加できるキャラ数限界のためキャラは作成しませんでした。(1/3)"},
      {"a full side stops the next bit", 32, 0x3, 1, 0, "(0/1)"},
      {"a missing entry ends the summon", 1, 0x5, 1, 1, "指定ID4のキャラは SummonTable に登録されていません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* owner = Summoner(kMonster, {{1, "Wolf"}, {2, "Bat"}});
    for (uint32_t i = 1; i < c.monsters; ++i) MakePlain(100 + i, kMonster);
    const auto skill = SummonSkill(c.mask, c.count);
    owner->ai->CreateSummonChara(&skill);
    EXPECT_EQ(Summoned().size(), c.created);
    EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
    battles_.RemoveAllCharas();
    actors_.clear();
    created_.clear();
  }
}

TEST_F(AISummonTest, PlayerSummonsTakeFreeChrIdsAndLogEachOneWithoutAnId) {
  Chara* owner = Summoner(kParty, {{1, "Fairy"}});
  for (uint32_t id = BattleAI::kSummonChrIdFirst; id < BattleAI::kSummonChrIdLast; ++id) {
    field_->charas.PushBack(MakeActor(id, "Plain"));
  }
  const auto skill = SummonSkill(0x1, 3);
  owner->ai->CreateSummonChara(&skill);
  const std::vector<Chara*> summoned = Summoned();
  ASSERT_EQ(summoned.size(), 1u);
  EXPECT_EQ(summoned[0]->chrId, BattleAI::kSummonChrIdLast);
  const char* noId = "CreateSummonChara is faild. not found empty chrid.";
  EXPECT_EQ(Count(capture_.StandardOutput(), noId), 2u) << Log();
  owner->ai->CreateSummonChara(&skill);
  EXPECT_EQ(Summoned().size(), 1u);
  EXPECT_EQ(Count(capture_.StandardOutput(), noId), 5u) << Log();
}

TEST_F(AISummonTest, ACopyEntryStartsWithTheSummonersStatusAtFullHp) {
  Chara* owner = Summoner(kMonster, {{0x80, "Mirror"}, {1, "Wolf"}});
  const auto skill = SummonSkill(0x81, 1);
  owner->ai->CreateSummonChara(&skill);
  const std::vector<Chara*> summoned = Summoned();
  ASSERT_EQ(summoned.size(), 2u);
  Chara* copy = summoned[1];
  ASSERT_EQ(copy->summonId, 0x80);
  EXPECT_EQ(StatusOf(copy).str, 77);
  EXPECT_EQ(StatusOf(copy).maxHp, 100);
  EXPECT_EQ(StatusOf(copy).hp, 100);
  EXPECT_NE(StatusOf(summoned[0]).str, 77);
}

TEST_F(AISummonTest, APresetSummonActsInItsPlaceOthersAfterTheWaitDelay) {
  // The wait (skill 60) stiffens for 10 with the delay scale 100: at SPD 100 a delay of 10.
  LoadSkills({{60, 0xFFFF, 1, "", 0, 10}});
  LoadConstants({{23, 100}});
  summonSpd_ = 100;
  Chara* owner = Summoner(kMonster, {{1, "Wolf"}});
  bar_.AddForcedOrder(7);
  bar_.AddForcedOrder(60001);
  const auto skill = SummonSkill(0x1, 2);
  owner->ai->CreateSummonChara(&skill);
  const std::vector<Chara*> summoned = Summoned();
  ASSERT_EQ(summoned.size(), 2u);
  EXPECT_EQ(summoned[0]->chrId, 60000u);
  ASSERT_EQ(summoned[0]->GetObject()->GetParam(tenvo::battle::Object::kParamSpd), 100);
  EXPECT_FLOAT_EQ(summoned[0]->atDelay, 10.0f);
  EXPECT_EQ(summoned[1]->chrId, 60001u);
  EXPECT_FLOAT_EQ(summoned[1]->atDelay, 20.0f);
}

TEST_F(AISummonTest, BattleCommand16SummonsForItsOwnCharaOnlyWhileABattleRuns) {
  using tenvo::script::CommandBtl;
  // The summon table's function asks for the summon itself, so each reload is a command 16 call.
  const std::string id = std::to_string(CommandBtl::kSummonSelf);
  WriteScript("ai/ai_fighterfile",
              battleflow_test::Function("SummonTable",
                                        battleflow_test::Command(CommandBtl::kAddSummon, {"1", "\"Wolf\"", "0", "5"}) +
                                            battleflow_test::Command(CommandBtl::kCreateMonster, {id, "\"\"", "\"\""})));
  Chara* owner = MakePlain(1, kMonster, 100, "Fighter");
  ASSERT_NE(owner->ai, nullptr);
  const auto skill = SummonSkill(0x1, 1);
  owner->currentSkill = &skill;
  owner->ai->LoadSummonTable();
  EXPECT_TRUE(Summoned().empty());  // no battle runs
  battles_.running = 1;
  owner->ai->LoadSummonTable();
  ASSERT_EQ(Summoned().size(), 1u);
  EXPECT_EQ(Summoned()[0]->summonValue, 5);
  owner->currentSkill = nullptr;
  owner->ai->LoadSummonTable();
  EXPECT_EQ(Summoned().size(), 1u);
  battles_.running = 0;
}

// Summons made by the field: a party summoner (1) and a monster summoner (2) on a flat map; the
// summon chrids have no rows of their own, so a summon's chara takes the name and status rows of
// its entry's status-row name ("bench3", a declared chara's).
class AISummonFieldTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadFlatMap();
    DeclareCharas({Decl(1, tenvo::chara::kCharaKindPartyMember), Decl(2, tenvo::chara::kCharaKindMonster),
                   Decl(3, tenvo::chara::kCharaKindNpc)});
    battles_.atBar = &bar_;
    // The battle's monster area, which the monster summons join; the scene owns it.
    auto* area = new tenvo::fieldmap::MonsterAreaActor();
    Field().GetScene()->AddActor(area, vrx::kSceneAddNoNode);
    area->SetScene(Field().GetScene());
    battles_.OnMapLoaded();
    battles_.battleMonsterArea = area;
  }
  void TearDown() override {
    battles_.RemoveAllCharas();
    battles_.battleMonsterArea = nullptr;
    battles_.atBar = nullptr;
    standing_.clear();
    FieldBench::TearDown();
  }
  static field_bench::CharaDecl Decl(uint32_t chrId, uint32_t kind) {
    field_bench::CharaDecl decl;
    decl.chrId = chrId;
    decl.kind = kind;
    return decl;
  }
  // The summoner of the declared chara, HP 40 of 100 and STR 77, holding the entries.
  Chara* Summoner(uint32_t chrId, const std::vector<std::pair<int32_t, const char*>>& entries) {
    Chara* chara = battles_.AddChara(MakeChara(chrId), 0);
    EXPECT_NE(chara, nullptr);
    tenvo::battle::Status& status = *chara->GetObject()->GetStatus();
    status.maxHp = 100;
    status.hp = 40;
    status.str = 77;
    for (const auto& [id, name] : entries) EXPECT_TRUE(chara->ai->AddSummonEntry(id, name, 0, 5));
    return chara;
  }
  // Monsters already in the battle, outside the field's registry.
  void AddMonsters(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      standing_.push_back(std::make_unique<tenvo::chara::Actor>());
      standing_.back()->chrId = 100 + i;
      standing_.back()->kind = tenvo::chara::kCharaKindMonster;
      ASSERT_NE(battles_.AddChara(standing_.back().get(), Chara::kInitDummy), nullptr);
    }
  }
  static tenvo::datatable::SkillParam SummonSkill(int32_t mask, int32_t count) {
    return MakeSummonSkill(0, BattleAI::kEffectSummon, mask, count);
  }
  std::vector<Chara*> Summoned() const { return SummonedCharas(battles_); }
  size_t LinesWith(const std::string& part) const {
    size_t n = 0;
    for (const std::string& line : LogLines()) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }

  tenvo::battle::TurnATBar bar_;
  std::vector<std::unique_ptr<tenvo::chara::Actor>> standing_;
};

TEST_F(AISummonFieldTest, APartySummonIsAFieldCharaOfAFreeSummonChrIdOwnedByItsSummoner) {
  Chara* owner = Summoner(1, {{1, "bench3"}});
  // Every summon chrid but the last is taken.
  for (uint32_t id = BattleAI::kSummonChrIdFirst; id < BattleAI::kSummonChrIdLast; ++id) {
    auto* taken = new tenvo::chara::Actor();
    taken->chrId = id;
    field_->charas.PushBack(taken);
  }
  ClearLog();
  const auto skill = SummonSkill(0x1, 3);
  owner->ai->CreateSummonChara(&skill);
  const std::vector<Chara*> summoned = Summoned();
  ASSERT_EQ(summoned.size(), 1u);
  tenvo::chara::Actor* made = summoned[0]->actor;
  EXPECT_EQ(made, field_->FindChara(static_cast<int32_t>(BattleAI::kSummonChrIdLast)));
  EXPECT_EQ(made->owner, owner->actor);
  ASSERT_NE(made->statusParam, nullptr);
  EXPECT_STREQ(made->statusParam->name, "bench3");
  EXPECT_NE(made->battleObject, nullptr);
  EXPECT_EQ(LinesWith("CreateSummonChara is faild. not found empty chrid."), 2u) << LogText();
}

TEST_F(AISummonFieldTest, AMonsterSummonTakesTheLastPlaceOfTheSideAndWarnsOfTheRest) {
  Chara* owner = Summoner(2, {{1, "bench2"}});
  AddMonsters(30);
  ClearLog();
  const auto skill = SummonSkill(0x1, 3);
  owner->ai->CreateSummonChara(&skill);
  const std::vector<Chara*> summoned = Summoned();
  ASSERT_EQ(summoned.size(), 1u);
  const tenvo::chara::Actor* made = summoned[0]->actor;
  EXPECT_EQ(made, field_->FindChara(60000));
  EXPECT_EQ(made->kind, tenvo::chara::kCharaKindMonster);
  EXPECT_TRUE(Logged("召喚：戦闘に参加できるキャラ数限界のためキャラは作成しませんでした。(1/3)")) << LogText();
}

TEST_F(AISummonFieldTest, ACopyStartsAtTheSummonersStatusWithFullHpAndAPresetSummonActsInItsPlace) {
  Chara* owner = Summoner(2, {{1, "bench2"}, {0x80, "bench2"}});
  // The second monster made (entry 0x80's, chrid 60001) stands first in the preset order.
  bar_.AddForcedOrder(60001);
  const auto skill = SummonSkill(0x81, 1);
  owner->ai->CreateSummonChara(&skill);
  const std::vector<Chara*> summoned = Summoned();
  ASSERT_EQ(summoned.size(), 2u);
  Chara* plain = summoned[0];
  Chara* copy = summoned[1];
  ASSERT_EQ(copy->chrId, 60001u);
  const tenvo::battle::Status& copied = *copy->GetObject()->GetStatus();
  EXPECT_EQ(copied.str, 77);
  EXPECT_EQ(copied.maxHp, 100);
  EXPECT_EQ(copied.hp, 100);
  EXPECT_NE(plain->GetObject()->GetStatus()->str, 77);
  EXPECT_FLOAT_EQ(copy->atDelay, 10.0f);
  EXPECT_FLOAT_EQ(plain->atDelay, plain->ComputeDelay(nullptr, false, false, nullptr));
}

}  // namespace
}  // namespace battleflow_ai_summon_test

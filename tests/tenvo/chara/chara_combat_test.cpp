// The chara's combat-side hooks on the field bench: which field attacks count, the avoid
// collider, what a defeat records, the forced-encounter roll, reflection, the creation of the
// battle side and the defeat and stun notices.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_combat.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_ray.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "tenvo/support/field/field_battle_enemy.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/tactical_bonus_rows.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace chara_combat_test {
namespace {

using field_bench::CharaDecl;
using tenvo::battle::Object;
using tenvo::battle::Status;
using tenvo::chara::Actor;
using tenvo::chara::FieldAttack;

constexpr uint32_t kPlayerId = 1;
constexpr uint32_t kMonsterId = 60001;
constexpr uint32_t kOtherMonsterId = 60002;
constexpr uint32_t kNpcId = 300;
constexpr uint32_t kMemberId = 2;
constexpr int32_t kAvoidRadius = 400;  // constant 83, thousandths
// Skill letters: the other side, the attacker's own side.
constexpr uint32_t kOtherSide = 0x200;
constexpr uint32_t kOwnSide = 0x100;
constexpr uint32_t kCannotBeEvaded = 0x2000;
// The fixed-damage effect and the physical field attack (reflected by status letter 0x10).
constexpr uint16_t kFixedDamage = 24;
constexpr uint16_t kPhysical = 3;

// Global 0 keeps the first argument a hook was called with, global 1 counts the calls.
constexpr char kHookScript[] = R"(global last
global calls
function OnHit
  param id
  param x
  param y
  param z
  push_local -4
  pop_global 0
  push_global 1
  push 1
  add
  pop_global 1
  return
function OnSetting
  param what
  push_local -4
  pop_global 0
  push_global 1
  push 1
  add
  pop_global 1
  return
)";
constexpr uint32_t kLast = 0;
constexpr uint32_t kCalls = 1;

tenvo::datatable::SkillParam MakeSkill(uint32_t letters, uint16_t effect = 0, int32_t amount = 0) {
  tenvo::datatable::SkillParam skill;
  std::memset(&skill, 0, sizeof skill);
  skill.letters = letters;
  skill.effects[0].id = effect;
  skill.effects[0].a = amount;
  return skill;
}

class CharaCombatTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadConstantValues({{83, kAvoidRadius}});
    DeclareCharas({{kPlayerId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, {}, kHookScript},
                   {kMonsterId, tenvo::chara::kCharaKindMonster, {0.0f, 0.0f, 1.0f}, false, false, {}, kHookScript},
                   {kOtherMonsterId, tenvo::chara::kCharaKindMonster, {1.0f, 0.0f, 1.0f}, false, false, {},
                    kHookScript},
                   {kNpcId, tenvo::chara::kCharaKindNpc, {-1.0f, 0.0f, 1.0f}},
                   {kMemberId, tenvo::chara::kCharaKindPartyMember, {2.0f, 0.0f, 0.0f}}});
    // A block across x 10, away from where the charas stand.
    field_bench::MapDecl map;
    map.blocks.push_back({vmath::Vector3(10.0f, 1.0f, 5.0f), vmath::Vector3(4.0f, 3.0f, 0.4f)});
    LoadFlatMap(map);
    player_ = MakeChara(kPlayerId);
    monster_ = MakeChara(kMonsterId);
    other_ = MakeChara(kOtherMonsterId);
    ASSERT_NE(player_, nullptr);
    ASSERT_NE(monster_, nullptr);
    ASSERT_NE(other_, nullptr);
    EnterField();
    field_->player.SetChara(player_);
    for (Actor* chara : {player_, monster_, other_}) {
      chara->CreateBattleObject(nullptr);
      ASSERT_NE(chara->battleObject, nullptr);
      SetHp(chara, 100, 100);
    }
    tenvo::achievement::Manager::SetInstance(&achievements_);
    achievements_.Initialize();
    ClearLog();
  }
  void TearDown() override {
    if (monster_ != nullptr && monster_->monsterCollider == &avoid_) monster_->monsterCollider = nullptr;
    tenvo::achievement::Manager::SetInstance(nullptr);
    FieldBench::TearDown();
  }

  static void SetHp(Actor* chara, int32_t hp, int32_t maxHp) {
    Status* status = chara->battleObject->GetStatus();
    status->hp = hp;
    status->maxHp = maxHp;
  }
  static int32_t Hp(const Actor* chara) { return chara->battleObject->GetStatus()->hp; }
  static int32_t Global(const Actor* chara, uint32_t index) {
    return vrx::script::Value(chara->aniScript->GetGlobalValues()[index]).AsInt();
  }

  bool Hit(Actor* attacker, Actor* target, const tenvo::datatable::SkillParam& skill, FieldAttack* attack = nullptr,
           vrx::Collider* collider = nullptr) {
    FieldAttack local;
    FieldAttack& used = attack != nullptr ? *attack : local;
    used.attacker = attacker;
    used.skill = &skill;
    vrx::collision::HitResult hit;
    hit.position = target->GetTransform()->position;
    hit.collider = collider;
    return target->OnFieldAttackHit(&used, hit);
  }

  Actor* player_ = nullptr;
  Actor* monster_ = nullptr;
  Actor* other_ = nullptr;
  tenvo::achievement::Manager achievements_;
  vrx::SphereCollider avoid_;
};

TEST_F(CharaCombatTest, SidesDecideWhetherAHitCounts) {
  struct Case {
    const char* what;
    bool playerAttacks;
    uint32_t letters;
    bool counts;
  };
  const Case cases[] = {
      {"monster on monster, other side", false, kOtherSide, false},
      {"monster on monster, own side", false, kOwnSide, true},
      {"player on monster, other side", true, kOtherSide, true},
      {"player on monster, own side", true, kOwnSide, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetHp(monster_, 100, 100);
    const auto skill = MakeSkill(c.letters, kFixedDamage, 10);
    EXPECT_EQ(Hit(c.playerAttacks ? player_ : other_, monster_, skill), c.counts);
    EXPECT_EQ(Hp(monster_), c.counts ? 90 : 100);
  }
}

TEST_F(CharaCombatTest, GatesLetTheAttackPass) {
  const auto skill = MakeSkill(kOtherSide, kFixedDamage, 10);
  // An attacker hitting itself, a missing skill, a chara without a battle side.
  EXPECT_FALSE(Hit(player_, player_, skill));
  FieldAttack noSkill;
  noSkill.attacker = player_;
  vrx::collision::HitResult hit;
  EXPECT_FALSE(monster_->OnFieldAttackHit(&noSkill, hit));
  // A chara that takes no field hits, and the field out of its play state.
  monster_->battleObject->flags |= Object::kFlagNoFieldHits;
  EXPECT_FALSE(Hit(player_, monster_, skill));
  monster_->battleObject->flags = 0;
  field_->stateMachine.ChangeState(tenvo::fieldmap::Manager::kStateNoteMenu);
  Step();
  EXPECT_FALSE(Hit(player_, monster_, skill));
  EXPECT_EQ(Hp(monster_), 100);
}

// A hit that asks for a clear line lands in the open and is stopped by a wall between attacker
// and target.
TEST_F(CharaCombatTest, AHitThatNeedsAClearLineLandsOnlyWithNothingInBetween) {
  const auto skill = MakeSkill(kOtherSide, kFixedDamage, 10);
  FieldAttack attack;
  attack.flags = FieldAttack::kNeedsClearLine;
  EXPECT_TRUE(Hit(monster_, player_, skill, &attack));
  EXPECT_EQ(Hp(player_), 90) << "nothing between them";

  // Behind the block the map put at x 10: the same throw stops at it.
  for (const auto& [chara, z] : {std::pair{monster_, 6.0f}, std::pair{player_, 4.0f}}) {
    chara->GetTransform()->position = vmath::Vector3(10.0f, 0.0f, z);
    chara->RefreshTransform();
  }
  FieldAttack blocked;
  blocked.flags = FieldAttack::kNeedsClearLine;
  Hit(monster_, player_, skill, &blocked);
  EXPECT_EQ(Hp(player_), 90) << "the block is in the way";
}

TEST_F(CharaCombatTest, TheAvoidColliderLetsTheParticlePass) {
  const auto skill = MakeSkill(kOtherSide, kFixedDamage, 10);
  // A monster's avoid collider: the hit still lands, the particle passes.
  monster_->monsterCollider = &avoid_;
  EXPECT_FALSE(Hit(player_, monster_, skill, nullptr, &avoid_));
  EXPECT_EQ(Hp(monster_), 90);
  // Another collider of the monster stops the particle.
  EXPECT_TRUE(Hit(player_, monster_, skill, nullptr, nullptr));
  // The player's avoid collider: nothing is applied while the player does not ward.
  player_->CreateAvoidCollider();
  ASSERT_NE(player_->monsterCollider, nullptr);
  EXPECT_FALSE(Hit(monster_, player_, skill, nullptr, player_->monsterCollider));
  EXPECT_EQ(Hp(player_), 100);
}

TEST_F(CharaCombatTest, APlayerDefeatCountsAchievementsAndTheTacticalBonus) {
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  ASSERT_NE(save, nullptr);
  LoadRows(tenvo::datatable::kHolderBattleSys, tactical_bonus_test::kSection, tactical_bonus_test::kRowSize,
           tactical_bonus_test::Rows());
  const auto skill = MakeSkill(kOtherSide, kFixedDamage, 50);
  struct Case {
    const char* what;
    int32_t hp;
    uint32_t battleFlags;
    int32_t works;   // 86 and 87 each
    uint32_t bonus;  // tactical bonus 13
  };
  const Case cases[] = {
      {"defeated", 40, 0, 1, 1},
      {"survives", 80, 0, 0, 0},
      {"defeated without tactical bonuses", 40, tenvo::battle::Manager::kFlagNoTacticalBonus, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t works86 = tenvo::achievement::ReadWork(86);
    const int32_t works87 = tenvo::achievement::ReadWork(87);
    const uint32_t bonus = save->tacticalBonuses[13].times;
    battles_.flags = c.battleFlags;
    SetHp(monster_, c.hp, 100);
    EXPECT_TRUE(Hit(player_, monster_, skill));
    EXPECT_EQ(tenvo::achievement::ReadWork(86) - works86, c.works);
    EXPECT_EQ(tenvo::achievement::ReadWork(87) - works87, c.works);
    EXPECT_EQ(save->tacticalBonuses[13].times - bonus, c.bonus);
    EXPECT_EQ(tenvo::achievement::ReadWork(91), 0);
  }
  // A chara that was dead before the hit counts nothing.
  const int32_t works86 = tenvo::achievement::ReadWork(86);
  SetHp(monster_, 0, 100);
  EXPECT_TRUE(Hit(player_, monster_, skill));
  EXPECT_EQ(tenvo::achievement::ReadWork(86), works86);
}

// The first seed whose first draw mod 101 is `roll`.
uint32_t SeedForRoll(uint32_t roll) {
  for (uint32_t seed = 1;; ++seed) {
    std::mt19937 generator(seed);
    if (generator() % 101u == roll) return seed;
  }
}

TEST_F(CharaCombatTest, AMonsterHitOnAWeakPlayerRollsTheForcedEncounter) {
  // A turn battle may start: an enemy of the field battle can fight. A hit of no damage still lands.
  const field_battle_enemy::Enemy enemy(battles_);
  const auto skill = MakeSkill(kOtherSide, kFixedDamage, 0);
  struct Case {
    const char* what;
    int32_t hp;
    uint32_t roll;
    bool contact;
  };
  // At 30 % the chance is floor(100 - 30 / 40 * 99) = 25.
  const Case cases[] = {
      {"30 %, roll 25", 30, 25, true},
      {"30 %, roll 26", 30, 26, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field_->player.contactTarget = nullptr;
    field_->player.contactByHit = false;
    SetHp(player_, c.hp, 100);
    battles_.random.seed(SeedForRoll(c.roll));
    EXPECT_TRUE(Hit(monster_, player_, skill));
    EXPECT_EQ(field_->player.contactTarget, c.contact ? monster_ : nullptr);
    EXPECT_EQ(field_->player.contactByHit, c.contact);
  }
  // At 41 % nothing is drawn and no contact is recorded.
  field_->player.contactTarget = nullptr;
  SetHp(player_, 41, 100);
  battles_.random.seed(7);
  std::mt19937 untouched(7);
  EXPECT_TRUE(Hit(monster_, player_, skill));
  EXPECT_EQ(battles_.random(), untouched());
  EXPECT_EQ(field_->player.contactTarget, nullptr);
  // A player that cannot be hit on the field takes no hit, so no contact either.
  player_->battleObject->flags |= Object::kFlagCannotBeHit;
  SetHp(player_, 10, 100);
  EXPECT_TRUE(Hit(monster_, player_, skill));
  EXPECT_EQ(field_->player.contactTarget, nullptr);
  // An evading player struck by an attack that cannot be evaded records the contact without a
  // roll, not forced.
  player_->battleObject->flags = Object::kFlagWarded;
  const auto unevadable = MakeSkill(kOtherSide | kCannotBeEvaded, kFixedDamage, 0);
  EXPECT_TRUE(Hit(monster_, player_, unevadable));
  EXPECT_EQ(field_->player.contactTarget, monster_);
  EXPECT_FALSE(field_->player.contactByHit);
}

TEST_F(CharaCombatTest, AReflectedHitRunsTheReflectHookInsteadOfTheHitFunction) {
  const auto skill = MakeSkill(kOtherSide, kPhysical, 0);
  FieldAttack attack;
  attack.hitFunction = "OnHit";
  // Not reflected: the attacker's hit function runs with the chara's id.
  EXPECT_TRUE(Hit(player_, monster_, skill, &attack));
  EXPECT_EQ(Global(player_, kCalls), 1);
  EXPECT_EQ(Global(player_, kLast), static_cast<int32_t>(kMonsterId));
  // A monster whose status reflects physical damage.
  monster_->battleObject->statusLetters = Object::kReflectPhysical;
  ClearLog();
  EXPECT_TRUE(Hit(player_, monster_, skill, &attack));
  EXPECT_EQ(Global(player_, kCalls), 1);
  EXPECT_NE(player_->battleObject->flags & Object::kFlagReflected, 0u);
  const std::string missing = "Ani関数が見つかりません (chrid=" + std::to_string(kMonsterId) + ")(";
  EXPECT_TRUE(Logged(missing + tenvo::chara::kReflectEffectFunction + ")"));
  EXPECT_TRUE(Logged(missing + tenvo::chara::kReflectFunction + ")"));
}

TEST_F(CharaCombatTest, CreateBattleObjectKeepsTheFirstAndRaisesLevelZero) {
  Object* first = monster_->battleObject;
  monster_->CreateBattleObject(nullptr);
  EXPECT_EQ(monster_->battleObject, first);
  // A fresh chara over a status of level 0: raised to level 1 when the record's chara has rows (this
  // one has none, so it stays at 0) and refilled; the stun gauge is the battle's to empty.
  Status status;
  status.level = 0;
  status.maxHp = 70;
  status.hp = 5;
  status.stunGauge = 3;
  Actor* extra = MakeChara(kNpcId);
  ASSERT_NE(extra, nullptr);
  ASSERT_EQ(extra->battleObject, nullptr);
  extra->CreateBattleObject(&status);
  EXPECT_EQ(extra->battleObject->GetStatus(), &status);
  EXPECT_EQ(status.level, 0);
  EXPECT_EQ(status.hp, 70);
  EXPECT_EQ(status.stunGauge, 3);
}

TEST_F(CharaCombatTest, TheEntityKnowsItsSideFromTheStartAndAsThePartyChanges) {
  // Before any turn battle: the player and a party member fight on the player's side.
  Actor* member = MakeChara(kMemberId);
  ASSERT_NE(member, nullptr);
  member->CreateBattleObject(nullptr);
  Object* entity = member->battleObject;
  EXPECT_TRUE(player_->battleObject->IsPlayerSide(false));
  EXPECT_TRUE(entity->IsPlayerSide(false));
  EXPECT_FALSE(monster_->battleObject->IsPlayerSide(true));
  // A monster's hit that would fell the member on the field leaves it at 1 HP, and a member found
  // at 0 HP is brought back at 1.
  SetHp(member, 10, 100);
  EXPECT_TRUE(Hit(monster_, member, MakeSkill(kOtherSide, kFixedDamage, 50)));
  EXPECT_EQ(Hp(member), 1);
  SetHp(member, 0, 100);
  entity->UpdateFieldRecovery(0.0f);
  EXPECT_EQ(Hp(member), 1);
  // The party list decides after the entity is made: as a guest the member counts only with
  // guests; as an escort the field neither holds it up nor brings it back.
  tenvo::fieldmap::Party* party = field_->GetCurrentParty();
  party->Join(kPlayerId, 0);
  party->Join(kMemberId, 0);
  party->entries[party->Find(kMemberId)].flags = tenvo::fieldmap::Party::kGuest;
  EXPECT_FALSE(entity->IsPlayerSide(false));
  EXPECT_TRUE(entity->IsPlayerSide(true));
  party->entries[party->Find(kMemberId)].flags = 0x100;
  SetHp(member, 10, 100);
  EXPECT_TRUE(Hit(monster_, member, MakeSkill(kOtherSide, kFixedDamage, 50)));
  EXPECT_EQ(Hp(member), 0);
  entity->UpdateFieldRecovery(0.0f);
  EXPECT_EQ(Hp(member), 0);
  // A leader change swaps the kinds, and the entities follow.
  member->ChangeKind(tenvo::chara::kCharaKindPlayer, 0);
  player_->ChangeKind(tenvo::chara::kCharaKindPartyMember, 0);
  EXPECT_EQ(entity->charaKind, Object::kKindPlayer);
  EXPECT_EQ(player_->battleObject->charaKind, Object::kKindPartyMember);
}

TEST_F(CharaCombatTest, AnNpcTakesThePlayersSideByItsStatusRowsSideByte) {
  Actor* npc = MakeChara(kNpcId);
  ASSERT_NE(npc, nullptr);
  const tenvo::datatable::StatusParam* benchRow = npc->statusParam;
  ASSERT_NE(benchRow, nullptr);
  npc->CreateBattleObject(nullptr);
  EXPECT_TRUE(npc->battleObject->IsPlayerSide(false));  // the bench row's side byte is 0
  // A row bound later decides again; without a row the NPC is not on the player's side.
  tenvo::datatable::StatusParam row = *benchRow;
  row.side = 1;
  npc->SetStatusParam(&row);
  EXPECT_FALSE(npc->battleObject->IsPlayerSide(true));
  npc->SetStatusParam(nullptr);
  EXPECT_FALSE(npc->battleObject->IsPlayerSide(true));
  npc->SetStatusParam(benchRow);
  EXPECT_TRUE(npc->battleObject->IsPlayerSide(true));
}

TEST_F(CharaCombatTest, DefeatAndStunRunTheMonsterSettingFunction) {
  // The setting names another status row than the monster's own: the notebook notes that one.
  const std::string settingName = "bench" + std::to_string(kOtherMonsterId);
  tenvo::datatable::MonsterSettingParam setting;
  std::memset(&setting, 0, sizeof setting);
  setting.statusName = settingName.c_str();
  setting.function = "OnSetting";
  monster_->monsterSetting = &setting;
  monster_->battleObject->GetStatus()->level = 12;
  // Its notebook entry is number 40.
  LoadRows(tenvo::datatable::kHolderNoteMenu, "NoteMonsRecordData", sizeof(tenvo::datatable::NoteMonsRecordData),
           {table_test::Row().Str(0, settingName).U32(12, 40)});
  monster_->NotifyBattleStun();
  EXPECT_EQ(Global(monster_, kLast), 1);
  monster_->NotifyBattleDead();
  EXPECT_EQ(Global(monster_, kLast), 0);
  EXPECT_EQ(Global(monster_, kCalls), 2);
  const tenvo::savedata::Manager::MonsterNote* note =
      tenvo::savedata::Manager::GetInstance()->GetMonsterNoteFlag(settingName.c_str());
  ASSERT_EQ(note, &tenvo::savedata::Manager::GetInstance()->monsterNotes[40]);
  EXPECT_EQ(note->value, 12);
  // A function no script has is logged.
  setting.function = "Missing";
  ClearLog();
  monster_->NotifyBattleDead();
  EXPECT_TRUE(Logged("スクリプト関数名が不正 (Missing)"));
  monster_->monsterSetting = nullptr;
}

TEST_F(CharaCombatTest, OnlyADefeatSetsTheMonsterSettingsDefeatFlag) {
  tenvo::datatable::MonsterSettingParam setting;
  std::memset(&setting, 0, sizeof setting);
  setting.statusName = "wolf";
  monster_->monsterSetting = &setting;
  // Each case its own flag, so that a case sees only what it set.
  struct Case {
    uint16_t flag;
    bool dead;
    bool setAfter;
  };
  const Case cases[] = {
      {1234, false, false},  // a stun leaves the monster to come back
      {1235, true, true},
      {0, true, false},  // no flag: flag 0 is not set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag << (c.dead ? " dead" : " stunned"));
    setting.defeatFlag = c.flag;
    if (c.dead) {
      monster_->NotifyBattleDead();
    } else {
      monster_->NotifyBattleStun();
    }
    EXPECT_EQ(tenvo::scenario::GetFlag(c.flag), c.setAfter);
  }
  // A flag outside the store is logged and the defeat goes on.
  setting.defeatFlag = 0x8000;
  ClearLog();
  monster_->NotifyBattleDead();
  EXPECT_TRUE(Logged("シナリオフラグ範囲外アクセス"));
  monster_->monsterSetting = nullptr;
}

TEST_F(CharaCombatTest, ADeadEscortPutsThePartyDownAndTheGameOverFollows) {
  using tenvo::fieldmap::Follower;
  using tenvo::fieldmap::Manager;
  constexpr uint32_t kEscort = 0x100;
  Actor* member = MakeChara(kMemberId);
  ASSERT_NE(member, nullptr);
  member->CreateBattleObject(nullptr);
  SetHp(member, 0, 100);
  tenvo::fieldmap::Party* party = field_->GetCurrentParty();
  party->Join(kPlayerId, 0);
  party->Join(kMemberId, 0);
  auto* follower = new Follower(0);
  field_->followers[0] = follower;
  field_->followerCount = 1;
  follower->SetChara(member);
  // Down, but no escort: the member comes back at 1 HP and the field plays on; an escort stays
  // down, and the field plays on while a battle runs.
  Step();
  EXPECT_EQ(member->battleObject->GetStatus()->hp, 1);
  EXPECT_EQ(field_->stateMachine.GetRequestedState(), Manager::kStateField);
  party->entries[party->Find(kMemberId)].flags = kEscort;
  SetHp(member, 0, 100);
  battles_.turnBattleActive = 1;
  Step();
  EXPECT_EQ(field_->stateMachine.GetRequestedState(), Manager::kStateField);
  battles_.turnBattleActive = 0;
  Step();
  EXPECT_EQ(field_->stateMachine.GetRequestedState(), Manager::kStatePartyDown);
  Step(110);
  EXPECT_EQ(field_->GetCurrentState(), Manager::kStatePartyDown);
  Step(15);
  EXPECT_EQ(field_->GetCurrentState(), Manager::kStateGameOver);
}

}  // namespace
}  // namespace chara_combat_test

// Support abilities over a fake battle flow: the abilities a support level unlocks, their order,
// the cover and finishing-blow targets, the silences that firings impose and the skill bonuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace battle_support_ability_test {
namespace {

using table_test::Row;
using tenvo::battle::Chara;
using tenvo::battle::Object;
using tenvo::battle::SupportAbility;

constexpr uint32_t kOwnerId = 10;
constexpr uint32_t kAllyId = 11;
constexpr uint32_t kFoeId = 20;

// Ability rows: id, superior, trigger, kind, bonus, bonus2, rate, rate2, priority, script.
struct Ability {
  uint8_t id;
  uint8_t superior;
  uint8_t trigger;
  uint8_t kind;
  int32_t bonus;
  int32_t bonus2;
  uint8_t priority;
};
constexpr Ability kAbilities[] = {
    {1, 0, 2, 2, 0, 0, 1},    // cover
    {2, 1, 2, 2, 0, 0, 1},    // a cover that names 1 as its superior
    {3, 0, 1, 1, 0, 0, 5},    // finishing blow
    {4, 0, 2, 4, 0, 0, 9},    // aid the weakest
    {5, 0, 2, 2, 0, 0, 5},    // a second cover
    {6, 0, 4, 6, 30, 2, 1},   // craft bonus
    {7, 0, 5, 7, 20, 1, 1},   // art bonus
    {8, 0, 6, 8, 10, 0, 1},   // kind-6 skill bonus
};

// Each fake chara stands for one entity; its target list is the foe's.
std::map<const Chara*, Object*>& Objects() {
  static std::map<const Chara*, Object*> objects;
  return objects;
}
std::vector<tenvo::battle::CharaTarget>& ActingTargets() {
  static std::vector<tenvo::battle::CharaTarget> targets;
  return targets;
}
tenvo::datatable::SkillParam& ActingSkill() {
  static tenvo::datatable::SkillParam skill{};
  return skill;
}
tenvo::datatable::SkillParam& AttackSkill() {
  static tenvo::datatable::SkillParam skill{};
  return skill;
}

Chara* FakeChara(uintptr_t n) { return reinterpret_cast<Chara*>(0x100 + n * 0x10); }

class SupportAbilityTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    std::vector<Row> abilities;
    for (const Ability& a : kAbilities) {
      abilities.push_back(Row()
                              .U8(0, a.id)
                              .U8(1, a.superior)
                              .U8(2, a.trigger)
                              .U8(3, a.kind)
                              .I32(4, a.bonus)
                              .I32(8, a.bonus2)
                              .I32(16, 100)
                              .I32(20, 100)
                              .U8(24, a.priority)
                              .Flags(32, "")
                              .Str(40, "")
                              .Str(48, "ability" + std::to_string(a.id))
                              .Str(56, ""));
    }
    // The owner reaches level 1 at 0 points (ability 2) and level 2 at 100 (ability 1).
    Load(tenvo::datatable::kHolderSupportAbility,
         {{"SupportAbilityParam", 64, abilities, {}},
          {"SupportLevelData",
           12,
           {Row().U16(0, kOwnerId).U8(2, 1).I32(4, 0).U8(8, 2), Row().U16(0, kOwnerId).U8(2, 2).I32(4, 100).U8(8, 1)},
           {}}});
    ownerStatus_.chrId = kOwnerId;
    allyStatus_.chrId = kAllyId;
    attackerStatus_.chrId = kFoeId;
    for (tenvo::battle::Status* status : {&ownerStatus_, &allyStatus_}) {
      status->maxHp = 1000;
      status->hp = 1000;
      for (int32_t& rate : status->damageRate) rate = 100;
    }
    owner_.charaKind = Object::kKindPlayer;
    ally_.charaKind = Object::kKindPartyMember;
    owner_.battleChara = FakeChara(1);
    ally_.battleChara = FakeChara(2);
    attacker_.battleChara = FakeChara(3);
    target_.battleChara = FakeChara(4);
    Objects() = {{FakeChara(1), &owner_}, {FakeChara(2), &ally_}, {FakeChara(3), &attacker_}};
    for (const auto& [chara, object] : Objects()) battles_.charas.Add(const_cast<Chara*>(chara));
    battles_.actingChara = FakeChara(3);
    ActingTargets() = {{FakeChara(1), 0}, {FakeChara(2), 0}};
    ActingSkill() = {};
    ActingSkill().kind = 6;  // hits surely
    AttackSkill() = {};
    AttackSkill().effects[0] = {24, 0, 300, 0, 0};  // fixed damage 300
    link_.charaInfo = [](const Chara* chara) {
      tenvo::battle::CharaInfo info;
      const auto found = Objects().find(chara);
      info.object = found != Objects().end() ? found->second : nullptr;
      info.currentSkill = &ActingSkill();
      info.attackSkill = &AttackSkill();
      return info;
    };
    link_.charaTargets = [](const Chara*, tenvo::battle::CharaTarget* out, uint32_t capacity) {
      uint32_t count = 0;
      for (const auto& target : ActingTargets()) {
        if (count < capacity) out[count++] = target;
      }
      return count;
    };
    tenvo::battle::InstallFlowLink(&link_);
  }
  void TearDown() override {
    tenvo::battle::InstallFlowLink(nullptr);
    battles_.charas.Clear();
    RulesFixture::TearDown();
  }
  static std::vector<int> Ids(const SupportAbility& support) {
    std::vector<int> ids;
    for (const auto& entry : support.entries) ids.push_back(entry.row->id);
    return ids;
  }

  tenvo::battle::FlowLink link_;
  tenvo::battle::Status ownerStatus_;
  tenvo::battle::Status allyStatus_;
  Object owner_{&ownerStatus_, battle_rules_test::kCharaMarker};
  Object ally_{&allyStatus_, battle_rules_test::kCharaMarker};
};

TEST_F(SupportAbilityTest, AReachedSuperiorSupersedesTheAbilityNamingIt) {
  ownerStatus_.supportPoints = 100;
  owner_.support.Rebuild();
  EXPECT_EQ(Ids(owner_.support), (std::vector<int>{1}));
  ownerStatus_.supportPoints = 0;
  owner_.support.Rebuild();
  EXPECT_EQ(Ids(owner_.support), (std::vector<int>{2}));
}

TEST_F(SupportAbilityTest, EntriesRunByPriorityWithTiesInOrderOfAddition) {
  owner_.support.Add(5, -1, -1);
  owner_.support.Add(4, -1, -1);
  owner_.support.Add(3, -1, -1);
  owner_.support.Add(3, -1, -1);   // already held
  owner_.support.Add(99, -1, -1);  // unknown
  EXPECT_EQ(Ids(owner_.support), (std::vector<int>{4, 5, 3}));
}

TEST_F(SupportAbilityTest, ACoverAtLowHpTargetsNobodyUnlessAddedWithValueOne) {
  struct Case {
    int32_t ownerHp;
    int32_t value;
    bool fires;
  };
  const Case cases[] = {{1000, -1, true}, {200, -1, false}, {200, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ownerHp << " value " << c.value);
    ownerStatus_.hp = c.ownerHp;
    owner_.support.entries.Clear();
    owner_.support.activations.Clear();
    owner_.support.Add(1, -1, c.value);
    EXPECT_EQ(owner_.support.Trigger(tenvo::battle::kSupportAllyHit), c.fires);
    if (c.fires) {
      ASSERT_EQ(owner_.support.activations.GetCount(), 1u);
      EXPECT_EQ(owner_.support.activations[0].targets[0], static_cast<int32_t>(kAllyId));
    }
  }
}

TEST_F(SupportAbilityTest, AFinishingBlowOnlyForAFoeItWouldFell) {
  // The owner acts; the foe is its target and would take the fixed 300 of the normal attack.
  Objects()[FakeChara(3)] = &attacker_;
  battles_.actingChara = FakeChara(2);
  ActingTargets() = {{FakeChara(3), 0}};
  owner_.support.Add(3, -1, -1);
  for (const int32_t hp : {301, 300}) {
    SCOPED_TRACE(hp);
    attackerStatus_.hp = hp;
    owner_.support.activations.Clear();
    EXPECT_EQ(owner_.support.Trigger(tenvo::battle::kSupportFoeSkillBegins), hp <= 300);
  }
  // A foe a battle script keeps alive while a flag is unset (or always, flag 0) is spared.
  for (const uint32_t flag : {0u, 500u}) {
    SCOPED_TRACE(flag);
    attacker_.holdHp.Clear();
    attacker_.AddHoldHp(1, flag);
    owner_.support.activations.Clear();
    EXPECT_FALSE(owner_.support.Trigger(tenvo::battle::kSupportFoeSkillBegins));
  }
  attacker_.holdHp.Clear();
  // The blow is the owner's normal attack, marked as a support action.
  EXPECT_EQ(owner_.support.finishingSkill.effects[0].id, 24);
  EXPECT_EQ(owner_.support.finishingSkill.letters & 0x40002020u, 0x40002020u);
}

TEST_F(SupportAbilityTest, ACoverSilencesAidOnItsSideAndAFiringAllyHitRowEndsTheCall) {
  ally_.support.Add(4, -1, -1);  // aid, priority 9
  owner_.support.Add(1, -1, -1);  // a cover of lower priority
  owner_.support.Add(5, -1, -1);
  EXPECT_TRUE(owner_.support.Trigger(tenvo::battle::kSupportAllyHit));
  // Only the higher cover fired: the trigger-2 row ended the call.
  ASSERT_EQ(owner_.support.activations.GetCount(), 1u);
  EXPECT_EQ(owner_.support.activations[0].row->id, 5);
  // The ally's aid stays silent for the rest of the battle.
  EXPECT_FALSE(ally_.support.Trigger(tenvo::battle::kSupportAllyHit));
}

TEST_F(SupportAbilityTest, SkillBonusesByTheKindOfTheSkill) {
  // The ally's three bonus abilities fired for the owner.
  for (const uint8_t id : {6, 7, 8}) {
    tenvo::battle::SupportActivation activation;
    activation.row = tenvo::datatable::Manager::GetInstance()->GetSupportAbilityTable()->FindAbility(id);
    activation.targets.Add(static_cast<int32_t>(kOwnerId));
    ally_.support.activations.Add(activation);
  }
  const struct {
    uint8_t kind;
    int32_t bonus;
    int32_t turns;
  } cases[] = {{2, 30, 2}, {3, 30, 2}, {4, 20, 1}, {6, 10, 0}, {1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    tenvo::datatable::SkillParam skill{};
    skill.kind = c.kind;
    EXPECT_EQ(owner_.support.GetSkillBonus(&skill), c.bonus);
    EXPECT_EQ(owner_.support.GetSkillTurnBonus(&skill), c.turns);
  }
  EXPECT_EQ(owner_.support.GetSkillBonus(nullptr), 0);
  // A dead ally's firings no longer count.
  allyStatus_.hp = 0;
  tenvo::datatable::SkillParam craft{};
  craft.kind = 2;
  EXPECT_EQ(owner_.support.GetSkillBonus(&craft), 0);
}

}  // namespace
}  // namespace battle_support_ability_test

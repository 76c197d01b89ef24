// The AT bonuses on the bar's turns: the weighted draw and its boost, merging related kinds, the
// kind that clears a chara's bonuses, theft by a chara that fells another, the turn-end steps of
// stolen bonuses, the values a holder reads during its turn, the bonuses given at turn begin, and
// a used-up pool.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_flow_link.h"
#include "battle/combat/battle_object.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/turn/battleflow_party_experience.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"
#include "datatable/items/datatable_item.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "support/output_capture.h"

namespace battleflow_at_bonus_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::TurnATBar;
using tenvo::battle::TurnATBonus;

struct BonusRow {
  uint8_t id = 0;
  uint8_t upgrade = 0;
  std::string letters = {};
  uint8_t effect = 5;
  int32_t playerValue = 0;
  int32_t enemyValue = 0;
};

class AtBonusTest : public battleflow_test::TurnFixture {
 protected:
  // The bonus kinds and the weights of set 7 (kinds 0 to 13) for the player side; the enemy side
  // has no row.
  void LoadBonuses(const std::vector<BonusRow>& rows, const std::vector<uint8_t>& allyWeights = {}) {
    std::vector<table_test::Row> params;
    for (const BonusRow& r : rows) {
      params.push_back(table_test::Row()
                           .U8(0, r.id)
                           .U8(1, r.upgrade)
                           .Flags(8, r.letters)
                           .U8(16, r.effect)
                           .I32(20, r.playerValue)
                           .I32(24, r.enemyValue)
                           .I32(28, r.id)
                           .Str(32, "kind" + std::to_string(r.id)));
    }
    table_test::Row set;
    set.I32(0, 7).U8(4, 0);
    for (size_t i = 0; i < allyWeights.size(); ++i) set.U8(static_cast<uint32_t>(5 + i), allyWeights[i]);
    LoadSections(tenvo::datatable::kHolderBattleSys, {{"ATBonusParam", 40, params, {}}, {"ATBonusSet", 20, {set}, {}}});
    battles_.atBonusSetId = 7;
  }

  // The kinds the chara holds on its bar icon (any icon when null), in pool order.
  std::vector<int32_t> Kinds(const Chara* chara, const TurnATBar::Icon* icon = nullptr) const {
    std::vector<int32_t> kinds;
    for (const TurnATBonus::BonusIcon& bonus : bar_.bonus->icons) {
      if (bonus.chara == chara && bonus.kind != 0 && (icon == nullptr || bonus.barIcon == icon)) {
        kinds.push_back(bonus.kind);
      }
    }
    return kinds;
  }
  TurnATBonus::BonusIcon* FindBonus(const Chara* chara) {
    for (TurnATBonus::BonusIcon& bonus : bar_.bonus->icons) {
      if (bonus.chara == chara && bonus.kind != 0) return &bonus;
    }
    return nullptr;
  }
  TurnATBar::Icon* IconOf(const Chara* chara) const { return bar_.FindIcon(chara, TurnATBar::kFindFirst); }
};

TEST_F(AtBonusTest, DrawsFollowTheWeightsTheBoostAndTheRows) {
  struct Case {
    std::vector<uint8_t> weights;
    int32_t boost;
    uint32_t d;
    int32_t kind;
  };
  // Kind 5 has no row: its weight counts for nothing.
  const std::vector<uint8_t> zero(14, 0);
  const std::vector<uint8_t> mixed = {40, 0, 0, 60};
  const std::vector<uint8_t> rowless = {10, 0, 0, 0, 0, 90};
  const Case cases[] = {
      {zero, 0, 0, 0},      {zero, 0, 12345, 0},  {mixed, 50, 0, 0},   {mixed, 50, 39, 0},  {mixed, 50, 40, 3},
      {mixed, 50, 130, 3},  {mixed, 50, 131, 0},  {mixed, 0, 39, 0},   {mixed, 0, 40, 3},   {mixed, 0, 100, 3},
      {rowless, 0, 5, 0},   {rowless, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "boost " << c.boost << " d " << c.d << " weight0 " << int{c.weights[0]});
    battles_.RemoveAllCharas();
    LoadBonuses({{3}}, c.weights);
    Chara* member = MakeTurnTaker(1, kParty, 5.0f);
    // The member wears an accessory with effect 1073.
    LoadTable(tenvo::datatable::kHolderItem, "ItemTableData", sizeof(tenvo::datatable::ItemTableData),
              {table_test::Row().U32(0, 900).U16(44, 1073).I32(48, c.boost)});
    StatusOf(member).equip[2] = 900;
    bar_.SetupForBattle();
    battles_.randomSource = [&c]() { return c.d; };
    EXPECT_EQ(bar_.bonus->Draw(true), c.kind);
    // The enemy side has no row for the set and draws only kind 0.
    EXPECT_EQ(bar_.bonus->Draw(false), 0);
    bar_.bonus->AttachNewBonus(member, IconOf(member));
    EXPECT_EQ(Kinds(member), c.kind == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.kind});
  }
  battles_.randomSource = nullptr;
}

TEST_F(AtBonusTest, RelatedBonusesOnOneTurnMerge) {
  // 1 upgrades into 2; 3 has no upgrade.
  LoadBonuses({{1, 2}, {2}, {3}});
  struct Case {
    int32_t held;
    int32_t added;
    std::vector<int32_t> kinds;
  };
  const Case cases[] = {
      {1, 1, {2}},     // two of one kind become its upgrade
      {3, 3, {3}},     // without an upgrade the second is dropped
      {2, 1, {2}},     // a bonus whose upgrade is held is dropped
      {1, 2, {2}},     // a held bonus that upgrades into the new kind is replaced
      {1, 3, {1, 3}},  // unrelated kinds ride side by side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " + " << c.added);
    battles_.RemoveAllCharas();
    Chara* chara = MakeTurnTaker(1, kParty, 5.0f);
    bar_.SetupForBattle();
    TurnATBar::Icon* icon = IconOf(chara);
    bar_.bonus->GiveBonus(chara, icon, c.held, 0);
    bar_.bonus->GiveBonus(chara, icon, c.added, TurnATBonus::kGiveMerge);
    EXPECT_EQ(Kinds(chara, icon), c.kinds);
  }
}

TEST_F(AtBonusTest, KindZeroClearsTheCharasBonusesAndKeepsNewOnesAway) {
  LoadBonuses({{3}}, {0, 0, 0, 100});
  Chara* chara = MakeTurnTaker(1, kParty, 5.0f);
  bar_.SetupForBattle();
  bar_.bonus->GiveBonus(chara, IconOf(chara), 3, 0);
  ASSERT_EQ(Kinds(chara), std::vector<int32_t>{3});
  bar_.bonus->GiveBonus(chara, IconOf(chara), 0, TurnATBonus::kGiveMerge);
  EXPECT_TRUE(Kinds(chara).empty());
  EXPECT_NE(chara->actionFlags & TurnATBonus::kCharaNoBonus, 0u);
  bar_.bonus->AttachNewBonus(chara, IconOf(chara));
  EXPECT_TRUE(Kinds(chara).empty());
  chara->actionFlags &= ~TurnATBonus::kCharaNoBonus;
  bar_.bonus->AttachNewBonus(chara, IconOf(chara));
  EXPECT_EQ(Kinds(chara), std::vector<int32_t>{3});
}

TEST_F(AtBonusTest, ACharaFellingAnotherByAHitTakesItsBonusesOntoItsNextTurn) {
  LoadBonuses({{3}, {4, 0, "S"}});
  Chara* actor = MakeTurnTaker(1, kParty, 1.0f);
  Chara* victim = MakeTurnTaker(2, kMonster, 5.0f);
  Chara* bystander = MakeTurnTaker(3, kMonster, 6.0f);
  bar_.SetupForBattle();
  bar_.bonus->GiveBonus(victim, IconOf(victim), 3, 0);
  bar_.bonus->GiveBonus(victim, IconOf(victim), 4, TurnATBonus::kGiveMerge);
  bar_.bonus->GiveBonus(bystander, IconOf(bystander), 3, 0);
  bar_.BeginTurn(actor);
  // The preset order gives the actor's next turn its place.
  bar_.AddForcedOrder(actor->chrId);
  bar_.PreviewPlainTurn(actor);
  TurnATBar::Icon* next = bar_.FindIcon(actor, TurnATBar::kFindGhost);
  ASSERT_NE(next, nullptr);
  victim->AddDamageRecord(actor->GetObject(), 1, 0);
  bystander->AddDamageRecord(actor->GetObject(), 1, 0);
  StatusOf(victim).hp = 0;
  StatusOf(bystander).hp = 0;
  // The bystander fell without a hit of this turn's actor.
  bystander->damageRecords[0].stamp = battles_.actionCount - 1;
  bar_.OnTurnEnd(actor);
  // The theft-proof kind 4 stays behind and goes with its holder.
  EXPECT_EQ(Kinds(actor, next), std::vector<int32_t>{3});
  EXPECT_TRUE(Kinds(victim).empty());
  EXPECT_TRUE(Kinds(bystander).empty());
  // The thief's mark spares it a new bonus this turn end, and is cleared.
  EXPECT_EQ(actor->actionFlags & TurnATBonus::kCharaStoleBonus, 0u);
}

TEST_F(AtBonusTest, AStolenBonusOutlastsTheThiefsTurnEndsItWasGivenFor) {
  LoadBonuses({{3}});
  struct Case {
    bool extra;
    int32_t survivedEnds;
  };
  for (const Case c : {Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(c.extra);
    battles_.RemoveAllCharas();
    Chara* thief = MakeTurnTaker(1, kParty, 1.0f);
    Chara* victim = MakeTurnTaker(2, kMonster, 5.0f);
    bar_.SetupForBattle();
    bar_.bonus->GiveBonus(victim, IconOf(victim), 3, 0);
    ASSERT_TRUE(bar_.bonus->Steal(victim, thief, c.extra));
    EXPECT_FALSE(bar_.bonus->Steal(victim, thief, c.extra));
    TurnATBonus::BonusIcon* stolen = FindBonus(thief);
    ASSERT_NE(stolen, nullptr);
    EXPECT_EQ(stolen->barIcon, IconOf(thief));
    for (int32_t end = 0; end < c.survivedEnds; ++end) {
      bar_.bonus->StepAtTurnEnd(thief, nullptr);
      EXPECT_FALSE(stolen->IsUsed()) << end;
    }
    bar_.bonus->StepAtTurnEnd(thief, nullptr);
    EXPECT_TRUE(stolen->IsUsed());
  }
}

TEST_F(AtBonusTest, TurnEffectsAnswerFromTheHoldersSideOnItsRunningTurnOnly) {
  LoadBonuses({{6, 0, "", 6, 50, 70}});
  Chara* monster = MakeTurnTaker(1, kMonster, 1.0f);
  Chara* member = MakeTurnTaker(2, kParty, 2.0f);
  bar_.SetupForBattle();
  bar_.bonus->GiveBonus(monster, IconOf(monster), 6, 0);
  bar_.bonus->GiveBonus(member, IconOf(member), 6, 0);
  EXPECT_EQ(bar_.bonus->GetBonusValue(monster, 6), nullptr);
  bar_.bonus->active = true;
  ASSERT_NE(bar_.bonus->GetBonusValue(monster, 6), nullptr);
  EXPECT_EQ(*bar_.bonus->GetBonusValue(monster, 6), 70);
  EXPECT_EQ(*bar_.bonus->GetBonusValue(member, 6), 50);
  EXPECT_EQ(bar_.bonus->GetBonusValue(member, 4), nullptr);
  int32_t linked = 0;
  tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  EXPECT_TRUE(tenvo::battle::FlowAtBonus(monster, 6, &linked));
  tenvo::battle::InstallFlowLink(nullptr);
  EXPECT_EQ(linked, 70);
  // Moved onto a later turn of its holder, the bonus no longer counts.
  bar_.BeginTurn(monster);
  bar_.AddForcedOrder(monster->chrId);
  bar_.PreviewPlainTurn(monster);
  bar_.bonus->MoveBonuses(IconOf(monster), bar_.FindIcon(monster, TurnATBar::kFindGhost), true);
  bar_.bonus->active = true;
  EXPECT_EQ(bar_.bonus->GetBonusValue(monster, 6), nullptr);
}

TEST_F(AtBonusTest, HpEpAndCpBonusesAreGivenWhenTheirTurnBegins) {
  LoadBonuses({{1, 0, "", 1, 20, 20}, {2, 0, "", 2, 50, 50}, {3, 0, "", 3, 15, 15}});
  Chara* chara = MakeTurnTaker(1, kParty, 1.0f);
  StatusOf(chara).hp = 5;
  StatusOf(chara).maxEp = 40;
  StatusOf(chara).maxCp = 200;
  bar_.SetupForBattle();
  for (int32_t kind : {1, 2, 3}) bar_.bonus->GiveBonus(chara, IconOf(chara), kind, TurnATBonus::kGiveMerge);
  bar_.BeginTurn(chara);
  EXPECT_EQ(StatusOf(chara).hp, 7);
  EXPECT_EQ(chara->GetObject()->ep, 20);
  EXPECT_EQ(chara->GetObject()->cp, 15);
  std::vector<int32_t> popups;
  for (const tenvo::battle::ResultEntry& entry : chara->GetObject()->results) popups.push_back(entry.result.kind);
  EXPECT_EQ(popups, (std::vector<int32_t>{4, 5, 6}));
  for (const TurnATBonus::BonusIcon& bonus : bar_.bonus->icons) {
    if (bonus.chara == chara) {
      EXPECT_EQ(bonus.applyState, TurnATBonus::kApplyFlash);
    }
  }
  // Given once: the next frames play the animation and free the bonuses.
  for (int32_t frame = 0; frame < 200 && !Kinds(chara).empty(); ++frame) bar_.Update(1.0f / 30.0f);
  EXPECT_TRUE(Kinds(chara).empty());
}

TEST_F(AtBonusTest, AUsedUpPoolRefusesGivenBonusesAndDropsDraws) {
  LoadBonuses({{3}}, {0, 0, 0, 100});
  Chara* chara = MakeTurnTaker(1, kParty, 1.0f);
  Chara* other = MakeTurnTaker(2, kParty, 2.0f);
  bar_.SetupForBattle();
  for (TurnATBonus::BonusIcon& bonus : bar_.bonus->icons) {
    bonus.chara = other;
    bonus.kind = 3;
  }
  test::OutputCapture capture;
  bar_.bonus->GiveBonus(chara, IconOf(chara), 3, 0);
  EXPECT_NE(capture.Debugger().find(tenvo::battle::kLogAtBonusGiveFailed), std::string::npos);
  bar_.bonus->AttachNewBonus(chara, IconOf(chara));
  bar_.bonus->DrawPending(true);
  EXPECT_TRUE(Kinds(chara).empty());
  EXPECT_EQ(bar_.bonus->pendingAlly, nullptr);
}

TEST_F(AtBonusTest, TheWaitingBonusGoesToTheNextTurnOfItsSide) {
  LoadBonuses({{3}}, {0, 0, 0, 100});
  Chara* chara = MakeTurnTaker(1, kParty, 1.0f);
  MakeTurnTaker(2, kMonster, 3.0f);
  bar_.SetupForBattle();
  bar_.bonus->DrawPending(true);
  TurnATBonus::BonusIcon* waiting = bar_.bonus->pendingAlly;
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(waiting->chara, nullptr);
  bar_.BeginTurn(chara);
  bar_.AddForcedOrder(chara->chrId);
  bar_.PreviewPlainTurn(chara);
  chara->atDelay = 10.0f;
  bar_.OnTurnEnd(chara);
  EXPECT_EQ(waiting->chara, chara);
  EXPECT_EQ(waiting->barIcon, bar_.FindIcon(chara, TurnATBar::kFindGhost));
  // A new waiting bonus is drawn at once.
  EXPECT_NE(bar_.bonus->pendingAlly, nullptr);
  EXPECT_NE(bar_.bonus->pendingAlly, waiting);
  EXPECT_FALSE(bar_.bonus->active);
}

// The party's level experience of skill effect 141: into the save data's result tables once per
// battle, with the fighting members' result marks and AT bonuses.
TEST_F(AtBonusTest, PartyLevelExperienceIsGrantedOncePerBattle) {
  LoadBonuses({{1}, {3}, {5}, {7}, {9}});
  auto field = std::make_unique<tenvo::fieldmap::Manager>();
  tenvo::fieldmap::Manager::SetInstance(field.get());
  tenvo::fieldmap::Party& party = *field->GetCurrentParty();
  // 1 fights at level 10, 2 fights at the cap, 3 is a guest, 4 is excluded.
  party.Clear();
  ASSERT_TRUE(party.Join(1, 0));
  ASSERT_TRUE(party.Join(2, 0));
  ASSERT_TRUE(party.Join(3, tenvo::fieldmap::Party::kGuest));
  party.entries[party.count] = {4, 0x40};
  ++party.count;
  tenvo::savedata::Manager& save = *save_;
  for (uint32_t i = 0; i < 4; ++i) {
    save.roster[i].chrId = i + 1;
    save.roster[i].level = i == 1 ? 120 : 10;
  }
  Chara* first = MakeTurnTaker(1, kParty, 1.0f);
  Chara* capped = MakeTurnTaker(2, kParty, 2.0f);
  bar_.SetupForBattle();
  auto hasResult = [](const Chara* chara, int32_t kind) {
    for (const tenvo::battle::ResultEntry& entry : chara->GetObject()->results) {
      if (entry.result.kind == kind) return true;
    }
    return false;
  };

  bool done = false;
  tenvo::battle::GrantPartyLevelExperience(&done, 77, 2);
  EXPECT_TRUE(done);
  const auto& record = save.battleRecord;
  EXPECT_EQ(record.experience[0].chrId, 1u);
  EXPECT_EQ(record.experience[0].amount, 2400);  // level 11's total less level 10's
  EXPECT_EQ(record.experience[1].chrId, 0xFFFFu);
  EXPECT_EQ(record.defeated[0].enemyId, 77u);
  EXPECT_EQ(record.defeated[0].count, 2);
  EXPECT_TRUE(hasResult(first, 53));
  EXPECT_TRUE(hasResult(first, 54));
  EXPECT_FALSE(hasResult(capped, 53));
  EXPECT_TRUE(hasResult(capped, 54));
  EXPECT_FALSE(Kinds(first).empty());
  for (const int32_t kind : Kinds(first)) EXPECT_NE(std::string("13579").find(static_cast<char>('0' + kind)), std::string::npos);

  // A second hit grants nothing.
  tenvo::battle::GrantPartyLevelExperience(&done, 77, 2);
  EXPECT_EQ(record.experience[0].amount, 2400);
  EXPECT_EQ(record.defeated[0].count, 2);

  // Full tables log and drop the entry, and the battle's flag is set all the same.
  for (auto& entry : save.battleRecord.experience) entry.chrId = 500;
  for (auto& entry : save.battleRecord.defeated) entry.enemyId = 500;
  test::OutputCapture capture;
  done = false;
  tenvo::battle::GrantPartyLevelExperience(&done, 77, 2);
  EXPECT_TRUE(done);
  EXPECT_NE(capture.Debugger().find(tenvo::savedata::kMessageGainedExpFull), std::string::npos);
  EXPECT_NE(capture.Debugger().find(tenvo::battle::kMessageResultItemsFull), std::string::npos);
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

}  // namespace
}  // namespace battleflow_at_bonus_test

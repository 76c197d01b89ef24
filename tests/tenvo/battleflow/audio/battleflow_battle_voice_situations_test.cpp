// Which situation a battle voice trigger speaks: the turn start by the chara's state and the turn
// before, idle chatter's retries, the battle start on contact, the victory with its reply, and a
// support ability's pair line.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/combat/battle_support_ability.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_battle_result_log.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "tenvo/battleflow/audio/battleflow_battle_voice_fixture.h"

namespace battleflow_voice_test {
namespace {

using tenvo::battle::BattleVoice;
using tenvo::battle::Chara;

class BattleVoiceSituationsTest : public VoiceFixture {
 protected:
  void SetUp() override {
    VoiceFixture::SetUp();
    acting_ = MakeTurnTaker(1, kParty, 0.0f);
    partner_ = MakeTurnTaker(2, kParty, 5.0f);
    OnField(acting_->actor);
    OnField(partner_->actor);
  }
  // A seed of the field's generator whose first draw modulo 100 is below 70 (or not).
  static uint32_t SeedDrawing(bool below70) {
    for (uint32_t seed = 1;; ++seed) {
      std::mt19937 probe(seed);
      if ((probe() % 100 < 70) == below70) return seed;
    }
  }
  // The turn start of the acting chara after the previous chara's action of that kind.
  std::vector<std::string> TurnStart(uint32_t previous, uint32_t kind, bool below70) {
    battles_.previousTurnChrId = previous;
    voices_.RecordAction(previous, kind, 7);
    field_->random.seed(SeedDrawing(below70));
    Played();
    EXPECT_TRUE(voices_.Request(BattleVoice::kTypeTurnStart, acting_->actor));
    voices_.StopAll();
    return Played();
  }

  Chara* acting_ = nullptr;
  Chara* partner_ = nullptr;
};

TEST_F(BattleVoiceSituationsTest, ATurnStartAddressesThePreviousPartyActorOrFollowsAnEnemysTurn) {
  Chara* monster = MakeTurnTaker(3, kMonster, 9.0f);
  Chara* other = MakeTurnTaker(4, kParty, 9.0f);
  LoadLines({VoiceLine(2, 1, {20001}, 1), VoiceLine(1, 0, {20002}), VoiceLine(1, 2, {20003}), VoiceLine(1, 3, {20004})});
  const std::vector<std::string> pair = {"v20001"};
  const std::vector<std::string> plain = {"v20002"};
  EXPECT_EQ(TurnStart(2, 2, true), pair);
  EXPECT_EQ(TurnStart(2, 2, false), plain);
  // After an art, or the same chara again, the pair line is not drawn.
  EXPECT_EQ(TurnStart(2, BattleVoice::kArtsKind, true), plain);
  EXPECT_EQ(TurnStart(1, 2, true), plain);
  // After the monster's turn: whether it hit another party member in that action.
  EXPECT_EQ(TurnStart(3, 2, true), std::vector<std::string>{"v20004"});
  other->damageRecords.Add(tenvo::battle::DamageRecord{monster->GetObject(), 7, tenvo::battle::Object::kHitAttack});
  EXPECT_EQ(TurnStart(3, 2, true), std::vector<std::string>{"v20003"});
  // One try a turn.
  EXPECT_FALSE(voices_.Request(BattleVoice::kTypeTurnStart, acting_->actor));
}

TEST_F(BattleVoiceSituationsTest, PinchOverdriveAndBadConditionLinesAndTheirOnceFlags) {
  LoadLines({VoiceLine(1, 4, {20004}), VoiceLine(1, 6, {20006}), VoiceLine(1, 7, {20007})});
  tenvo::battle::Status& status = StatusOf(acting_);
  status.hp = 2;  // a fifth of 10
  EXPECT_EQ(TurnStart(2, BattleVoice::kArtsKind, false), std::vector<std::string>{"v20004"});
  // A bad condition speaks once while it lasts.
  acting_->GetObject()->conditions.Add(5, 0, 2, 0);
  EXPECT_EQ(TurnStart(2, BattleVoice::kArtsKind, false), std::vector<std::string>{"v20006"});
  EXPECT_EQ(TurnStart(2, BattleVoice::kArtsKind, false), std::vector<std::string>{"v20004"});
  // The overdrive ready comes first, once; a turn start where it is not ready lets it speak again.
  turnRows_[0]->letters |= 0x10000;
  status.overdrivePoints = 100;
  EXPECT_EQ(TurnStart(2, BattleVoice::kArtsKind, false), std::vector<std::string>{"v20007"});
  EXPECT_EQ(TurnStart(2, BattleVoice::kArtsKind, false), std::vector<std::string>{"v20004"});
  status.overdrivePoints = 40;
  EXPECT_EQ(TurnStart(2, BattleVoice::kArtsKind, false), std::vector<std::string>{"v20004"});
  status.overdrivePoints = 100;
  EXPECT_EQ(TurnStart(2, BattleVoice::kArtsKind, false), std::vector<std::string>{"v20007"});
}

TEST_F(BattleVoiceSituationsTest, IdleChatterRetriesSoonerWithTwoCharas) {
  battles_.actingChara = acting_;
  for (const uint32_t charas : {2u, 3u}) {
    SCOPED_TRACE(charas);
    if (charas == 3) MakeTurnTaker(3, kParty, 9.0f);
    // Everybody else spoke last: no candidate.
    voices_.PushRecentSpeaker(2);
    voices_.PushRecentSpeaker(3);
    voices_.chatterTimer = 0.0f;
    EXPECT_FALSE(voices_.RequestIdle());
    EXPECT_FLOAT_EQ(voices_.chatterTimer, charas == 2 ? 2.0f : 8.0f);
    // Not before the timer runs out.
    voices_.chatterTimer = 0.5f;
    EXPECT_FALSE(voices_.RequestIdle());
    EXPECT_FLOAT_EQ(voices_.chatterTimer, 0.5f);
  }
  // A quiet chara speaks its line about the hurt acting chara.
  LoadLines({VoiceLine(2, 11, {20005})});
  StatusOf(acting_).hp = 7;
  voices_.Reset();
  voices_.chatterTimer = 0.0f;
  draws_ = {1};
  EXPECT_TRUE(voices_.Request(BattleVoice::kTypeIdle, nullptr));
  EXPECT_EQ(Played(), std::vector<std::string>{"v20005"});
  EXPECT_EQ(voices_.recentSpeakers[voices_.recentSpeakerCount - 1], 2u);
  battles_.actingChara = nullptr;
}

TEST_F(BattleVoiceSituationsTest, AContactStartUsesItsOwnLine) {
  LoadLines({VoiceLine(1, 19, {20001}), VoiceLine(1, 20, {20002})});
  for (const uint32_t flags : {0u, tenvo::battle::TurnBattleStartFlag::kContact}) {
    battles_.startFlags = flags;
    EXPECT_TRUE(voices_.Request(BattleVoice::kTypeBattleStart, acting_->actor));
    EXPECT_EQ(Played(), std::vector<std::string>{flags == 0 ? "v20001" : "v20002"});
    voices_.StopAll();
  }
  battles_.startFlags = 0;
}

TEST_F(BattleVoiceSituationsTest, AHighScoreVictoryIsAnsweredOnceItsLineEnds) {
  tenvo::fieldmap::Party& party = field_->parties[field_->partyIndex];
  party.Clear();
  party.entries[0] = {1, 0};
  party.entries[1] = {2, 0};
  party.count = 2;
  scripts_->SetGlobalWork(BattleVoice::kVictorySpeakerWork, vrx::script::Value::FromInt(1).GetWord());
  LoadLines({VoiceLine(1, 62, {20001}), VoiceLine(1, 63, {20002}), VoiceLine(2, 65, {20003}, 1)});
  for (const uint8_t points : {5, 6}) {
    SCOPED_TRACE(points);
    // The tactical bonus of row 3 was obtained: 10 + its points.
    LoadTable(tenvo::datatable::kHolderBattleSys, "TacticalBonus", 16,
              {table_test::Row(), table_test::Row(), table_test::Row(), table_test::Row().U8(4, points)});
    // The live counters of the next battle do not count; the last battle's record does.
    save_->battleResultLog.bonusCounters[3].times = 0;
    save_->tacticalBonuses[3].times = 1;
    ASSERT_EQ(voices_.GetTacticalBonusScore(), 10);
    save_->tacticalBonuses[3].times = 0;
    save_->battleResultLog.bonusCounters[3].times = 1;
    ASSERT_EQ(voices_.GetTacticalBonusScore(), 10 + points);
    EXPECT_TRUE(voices_.RequestVictory());
    const bool high = points == 6;
    EXPECT_EQ(Played(), std::vector<std::string>{high ? "v20002" : "v20001"});
    voices_.Update(0.1f);
    EXPECT_TRUE(Played().empty());
    EndPlays();
    voices_.Update(0.1f);
    EXPECT_EQ(Played(), high ? std::vector<std::string>{"v20003"} : std::vector<std::string>{});
    voices_.StopAll();
  }
}

TEST_F(BattleVoiceSituationsTest, AMarkedWinIsEasyWhileEveryEnemyStaysFarBelowTheLeader) {
  field_->player.chara = acting_->actor;
  tenvo::battle::Status& record = save_->roster[5];
  record.chrId = acting_->chrId;
  record.level = 10;
  tenvo::savedata::BattleRecord& last = save_->battleResultLog;
  // Without the mark the score decides; with it, the 64 enemies (unused ones at level 0) decide.
  EXPECT_EQ(voices_.GetVictorySituation(), 0u);
  last.battleFlags = tenvo::savedata::kBattleFlagEasyWin;
  EXPECT_EQ(voices_.GetVictorySituation(), 2u);
  last.defeatedEnemies[63].level = 6;
  EXPECT_EQ(voices_.GetVictorySituation(), 2u);
  last.defeatedEnemies[63].level = 7;
  EXPECT_EQ(voices_.GetVictorySituation(), 0u);
  // Nothing to measure against: no roster record of the leader, or no leader.
  record.chrId = tenvo::battle::Status::kUnusedChrId;
  ASSERT_EQ(save_->FindCharaRecord(static_cast<uint16_t>(acting_->chrId)), nullptr);
  EXPECT_EQ(voices_.GetVictorySituation(), 2u);
  field_->player.chara = nullptr;
  EXPECT_EQ(voices_.GetVictorySituation(), 2u);
  // The easy win has its own line.
  field_->player.chara = acting_->actor;
  scripts_->SetGlobalWork(BattleVoice::kVictorySpeakerWork, vrx::script::Value::FromInt(1).GetWord());
  LoadLines({VoiceLine(1, 62, {20001}), VoiceLine(1, 64, {20004})});
  Played();
  EXPECT_TRUE(voices_.RequestVictory());
  EXPECT_EQ(Played(), std::vector<std::string>{"v20004"});
  field_->player.chara = nullptr;
}

TEST_F(BattleVoiceSituationsTest, ALinkedSupportAbilityPairsItsLineWithTheActingChara) {
  LoadLines({VoiceLine(2, 30, {20004}, 1)});
  tenvo::datatable::SupportAbilityParam row{};
  row.id = 12;
  battles_.actingChara = acting_;
  tenvo::battle::SupportAbility& support = partner_->GetObject()->support;
  for (const int32_t linkedTo : {5, 1}) {
    support.entries.Clear();
    support.entries.Add(tenvo::battle::SupportAbilityEntry{&row, 0, linkedTo, -1});
    EXPECT_TRUE(voices_.RequestSupportAbility(6, partner_->actor, nullptr));
    EXPECT_EQ(Played(), linkedTo == 1 ? std::vector<std::string>{"v20004"} : std::vector<std::string>{});
    voices_.StopAll();
  }
  support.entries.Clear();
  battles_.actingChara = nullptr;
}

}  // namespace
}  // namespace battleflow_voice_test

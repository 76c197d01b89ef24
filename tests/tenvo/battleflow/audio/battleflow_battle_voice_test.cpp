// The battle voices: the situation table, choosing a row (speaker, partner, flags, script
// function) and a voice (weights, uniform), the comment cooldown and once-per-turn lines, playing
// through a chara or the sound manager, the playing list, the HUD's requests, resets and stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/manager/battleflow_manager.h"
#include "battleflow/turn/battleflow_skip_stage.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "script/manager/script_manager.h"
#include "support/output_capture.h"
#include "tenvo/battleflow/audio/battleflow_battle_voice_fixture.h"

namespace battleflow_voice_test {
namespace {

using tenvo::battle::BattleVoice;
using tenvo::battle::Chara;

class BattleVoiceTest : public VoiceFixture {};

TEST(BattleVoiceSituations, EachSituationMapsToItsTrigger) {
  std::vector<int32_t> types;
  for (uint32_t situation = 0; situation <= 70; ++situation) types.push_back(BattleVoice::SituationToType(situation));
  std::vector<int32_t> expected(71, 0);
  for (uint32_t s = 0; s <= 7; ++s) expected[s] = 1;
  expected[8] = 2;
  expected[9] = 3;
  for (uint32_t s = 10; s <= 16; ++s) expected[s] = 5;
  expected[17] = expected[18] = 4;
  expected[19] = expected[20] = 7;
  expected[22] = 10;
  for (uint32_t s = 25; s <= 33; ++s) expected[s] = 15;
  expected[35] = 8;
  expected[40] = 13;
  expected[41] = 14;
  expected[53] = expected[54] = expected[55] = 11;
  expected[60] = 12;
  expected[62] = expected[63] = expected[64] = 16;
  expected[66] = 17;
  expected[67] = 18;
  EXPECT_EQ(types, expected);
  EXPECT_EQ(BattleVoice::SituationToType(0xFFFFFFFFu), 0);
}

TEST_F(BattleVoiceTest, AreaLinesWaitForTheCooldownAndSpeakOncePerActingChara) {
  Chara* aster = MakeTurnTaker(1, kParty, 0.0f);
  Chara* other = MakeTurnTaker(2, kParty, 5.0f);
  OnField(aster->actor);
  LoadLines({VoiceLine(1, 8, {20001})});
  EXPECT_TRUE(voices_.Request(BattleVoice::kTypeAreaSkill, aster->actor));
  EXPECT_EQ(Played(), std::vector<std::string>{"v20001"});
  voices_.Update(1.0f);
  // A second request within the cooldown is refused and restarts it.
  EXPECT_FALSE(voices_.Request(BattleVoice::kTypeAreaSkill, aster->actor));
  EXPECT_FLOAT_EQ(voices_.commentCooldown, 1.5f);
  // Past the cooldown the turn's area line is still spoken.
  voices_.Update(2.0f);
  EXPECT_FALSE(voices_.Request(BattleVoice::kTypeAreaSkill, aster->actor));
  voices_.Update(2.0f);
  // The next acting chara lets it speak again.
  battles_.BeginCharaTurn(other);
  EXPECT_TRUE(voices_.Request(BattleVoice::kTypeAreaSkill, aster->actor));
  EXPECT_EQ(Played(), std::vector<std::string>{"v20001"});
}

TEST_F(BattleVoiceTest, AWeightedRowWalksARunningSumThatMustReachTheDraw) {
  LoadLines({VoiceLine(1, 22, {20001, 20002}, 0xFFFF, {20, 50})});
  const tenvo::datatable::BtlVoiceTableData& row = tables_.GetBtlVoiceTable()->GetData(0);
  const struct {
    uint32_t draw;
    uint32_t voice;
  } cases[] = {{0, 20001}, {20, 20001}, {121, 20002}, {70, 20002}, {71, 0}, {199, 0}};
  for (const auto& c : cases) {
    draws_ = {c.draw};
    EXPECT_EQ(voices_.PickVoice(row), c.voice) << c.draw;
  }
  // Unweighted: the draw modulo the count, one draw even for a single voice.
  LoadLines({VoiceLine(1, 22, {20003, 20004, 20005}), VoiceLine(1, 22, {20006})});
  draws_ = {4, 7};
  EXPECT_EQ(voices_.PickVoice(tables_.GetBtlVoiceTable()->GetData(0)), 20004u);
  EXPECT_EQ(voices_.PickVoice(tables_.GetBtlVoiceTable()->GetData(1)), 20006u);
  EXPECT_TRUE(draws_.empty());
}

TEST_F(BattleVoiceTest, PairLinesPreferTheExactPartnerAndSkipARepeatedTurnStart) {
  BattleVoice::Line line;
  LoadLines({VoiceLine(1, 53, {20001}), VoiceLine(1, 53, {20002}, 7), VoiceLine(1, 53, {20003}, 8)});
  voices_.SelectPairLine(53, 1, 7, line);
  EXPECT_EQ(line.voiceId, 20002u);
  EXPECT_EQ(line.chrId, 1u);
  line = BattleVoice::Line{};
  voices_.SelectPairLine(53, 1, 9, line);
  EXPECT_EQ(line.voiceId, 20001u);
  // The turn-start pair line passes over a row that would repeat the last turn-start voice.
  LoadLines({VoiceLine(1, 1, {20004}, 7), VoiceLine(1, 1, {20005}, 7)});
  voices_.lastTurnStartVoice = 20004;
  line = BattleVoice::Line{};
  voices_.SelectPairLine(1, 1, 7, line);
  EXPECT_EQ(line.voiceId, 20005u);
}

// A status row naming another chr id makes the chara speak that chara's lines: two charas of one
// voice chr id pick the same row; a row naming none (0xFFFF), or no row, keeps the chara's own.
TEST_F(BattleVoiceTest, CharasOfOneVoiceChrIdPickTheSameRow) {
  LoadLines({VoiceLine(7, 22, {20003}), VoiceLine(3, 22, {20005})});
  tenvo::datatable::StatusParam shared{};
  shared.voiceChrId = 7;
  tenvo::datatable::StatusParam own{};
  own.voiceChrId = BattleVoice::kNoChara;
  tenvo::chara::Actor first, second, third, bare;
  first.chrId = 1;
  second.chrId = 2;
  third.chrId = 3;
  bare.chrId = 4;
  first.statusParam = second.statusParam = &shared;
  third.statusParam = &own;
  EXPECT_EQ(tenvo::battle::VoiceChrIdOf(&first), 7u);
  EXPECT_EQ(tenvo::battle::VoiceChrIdOf(&third), 3u);
  EXPECT_EQ(tenvo::battle::VoiceChrIdOf(&bare), 4u);
  EXPECT_EQ(tenvo::battle::VoiceChrIdOf(nullptr), BattleVoice::kNoChara);
  for (const tenvo::chara::Actor* actor : {&first, &second, &third}) {
    SCOPED_TRACE(actor->chrId);
    BattleVoice::Line line;
    voices_.SelectLine(22, actor->chrId, tenvo::battle::VoiceChrIdOf(actor), line);
    EXPECT_EQ(line.voiceId, actor == &third ? 20005u : 20003u);
    EXPECT_EQ(line.chrId, actor->chrId);
  }
  for (tenvo::chara::Actor* actor : {&first, &second, &third}) actor->statusParam = nullptr;
}

TEST_F(BattleVoiceTest, RowsNeedTheirScenarioFlagsAndFallBackWhenTheirFunctionIsMissing) {
  WriteScript("battle/voicetest", battleflow_test::Function("Choose", "  push 20009\n  pop_reg 0\n"));
  ASSERT_NE(scripts_->LoadScript("battle/voicetest", tenvo::script::kOwnerKeyAny, 0, false), nullptr);
  table_test::Row needs = VoiceLine(1, 22, {20001});
  needs.U16Array(16, 24, {0, 40});
  table_test::Row outOfRange = VoiceLine(1, 22, {20002});
  outOfRange.U16Array(16, 24, {0x8000});
  table_test::Row barred = VoiceLine(1, 22, {20003});
  barred.U16Array(32, 40, {41});
  table_test::Row scripted = VoiceLine(1, 23, {20004});
  scripted.Str(64, "voicetest.Choose");
  table_test::Row missing = VoiceLine(1, 24, {20005});
  missing.Str(64, "voicetest.Nowhere");
  LoadLines({needs, outOfRange, barred, VoiceLine(1, 22, {20006}), scripted, missing});
  scripts_->SetScenarioFlag(41);
  test::OutputCapture capture;
  BattleVoice::Line line;
  // Flag 40 is clear (and a zero beside it fails too), 0x8000 is no flag, 41 bars the third row.
  voices_.SelectLine(22, 1, BattleVoice::kNoChara, line);
  EXPECT_EQ(line.voiceId, 20006u);
  EXPECT_NE(capture.StandardOutput().find("シナリオフラグ範囲外アクセス"), std::string::npos);
  // With 40 set the zero beside it still fails the first row; 41 clear lets the third speak.
  scripts_->ClearScenarioFlag(41);
  scripts_->SetScenarioFlag(40);
  line = BattleVoice::Line{};
  voices_.SelectLine(22, 1, BattleVoice::kNoChara, line);
  EXPECT_EQ(line.voiceId, 20003u);
  line = BattleVoice::Line{};
  voices_.SelectLine(23, 1, BattleVoice::kNoChara, line);
  EXPECT_EQ(line.voiceId, 20009u);
  line = BattleVoice::Line{};
  voices_.SelectLine(24, 1, BattleVoice::kNoChara, line);
  EXPECT_EQ(line.voiceId, 20005u);
  EXPECT_NE(capture.StandardOutput().find("スクリプト関数名が不正 (voicetest.Nowhere)"), std::string::npos);
}

TEST_F(BattleVoiceTest, AnEventKeepsPlayingLinesAndTheSkipStopsThem) {
  Chara* aster = MakeTurnTaker(1, kParty, 0.0f);
  OnField(aster->actor);
  LoadLines({VoiceLine(1, 22, {20001}), VoiceLine(2, 22, {20002})});
  tenvo::chara::Actor* absent = MakeActor(2, "Plain", kParty);
  absent->battleChara = aster;
  ASSERT_TRUE(voices_.Request(BattleVoice::kTypeScript, aster->actor));
  ASSERT_TRUE(voices_.Request(BattleVoice::kTypeScript, absent));
  ASSERT_EQ(voices_.playing.GetCount(), 2u);
  // Each play first fades the speaker's earlier voice: the stops counted from here.
  const size_t stopsBefore = Stops();
  voices_.chatterTimer = 0.0f;
  // An event begins: the record starts afresh, the lines play on.
  tenvo::battle::CloseFlowWindows(battles_);
  EXPECT_FLOAT_EQ(voices_.chatterTimer, BattleVoice::kChatterDelay);
  EXPECT_EQ(voices_.playing.GetCount(), 2u);
  EXPECT_EQ(Stops(), stopsBefore);
  // Skipping the presentation stops both: the chara's voice by its tag, the other by its handle.
  tenvo::battle::FieldSkipStage stage;
  stage.StopVoices();
  EXPECT_TRUE(voices_.playing.IsEmpty());
  EXPECT_EQ(Stops(), stopsBefore + 2);
  EXPECT_EQ(aster->actor->voiceHandles[0], -1);
}

TEST_F(BattleVoiceTest, ARequestLeftInTheHudPlaysOnTheNextUpdate) {
  Chara* aster = MakeTurnTaker(1, kParty, 0.0f);
  OnField(aster->actor);
  LoadLines({VoiceLine(1, 35, {20001})});
  hud_.RequestVoice(BattleVoice::kTypeSCraftEnd, aster->actor);
  EXPECT_TRUE(Played().empty());
  voices_.Update(0.0f);
  EXPECT_EQ(Played(), std::vector<std::string>{"v20001"});
  EXPECT_TRUE(hud_.voiceRequests.IsEmpty());
  // The chara speaks it: its voice handle and the line's are the play's.
  ASSERT_EQ(voices_.playing.GetCount(), 1u);
  EXPECT_EQ(aster->actor->voiceHandles[0], voices_.playing[0].handle);
  EXPECT_NE(voices_.playing[0].handle, -1);
  // The play ends: the line goes.
  EndPlays();
  voices_.Update(0.0f);
  EXPECT_TRUE(voices_.playing.IsEmpty());
}

TEST_F(BattleVoiceTest, TheFlowStepsTheVoicesExceptWhileTheEnemyInformationMenuIsOpen) {
  Chara* aster = MakeTurnTaker(1, kParty, 0.0f);
  OnField(aster->actor);
  LoadLines({VoiceLine(1, 35, {20001})});
  hud_.RequestVoice(BattleVoice::kTypeSCraftEnd, aster->actor);
  hud_.state = tenvo::battle::Hud::kStateEnemyInfo;
  tenvo::battle::UpdateFlowParts(battles_, 0.5f);
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(hud_.voiceRequests.GetCount(), 1u);
  EXPECT_FLOAT_EQ(voices_.chatterTimer, BattleVoice::kChatterDelay);
  hud_.state = tenvo::battle::Hud::kStateIdle;
  tenvo::battle::UpdateFlowParts(battles_, 0.5f);
  EXPECT_EQ(Played(), std::vector<std::string>{"v20001"});
  EXPECT_FLOAT_EQ(voices_.chatterTimer, BattleVoice::kChatterDelay - 0.5f);
}

TEST_F(BattleVoiceTest, ASpeakerOffTheFieldPlaysWithoutLipFlapAndAFailedPlayIsDropped) {
  Chara* aster = MakeTurnTaker(1, kParty, 0.0f);
  LoadLines({VoiceLine(1, 35, {20001}), VoiceLine(1, 41, {30001})});
  // Not on the field: the sound manager plays it under its chr id.
  ASSERT_TRUE(voices_.Request(BattleVoice::kTypeSCraftEnd, aster->actor));
  EXPECT_EQ(Played(), std::vector<std::string>{"v20001"});
  EXPECT_EQ(aster->actor->voiceHandles[0], -1);
  ASSERT_EQ(voices_.playing.GetCount(), 1u);
  EXPECT_NE(voices_.playing[0].handle, -1);
  // On the field with a voice the table lacks: nothing plays, its voice stays, the line goes at
  // the next update.
  OnField(aster->actor);
  aster->actor->voiceHandles[0] = 77;
  EndPlays();
  ASSERT_TRUE(voices_.Request(BattleVoice::kTypeScriptLine, aster->actor));
  EXPECT_EQ(aster->actor->voiceHandles[0], 77);
  ASSERT_EQ(voices_.playing.GetCount(), 2u);
  EXPECT_EQ(voices_.playing[1].handle, -1);
  voices_.Update(0.0f);
  EXPECT_TRUE(voices_.playing.IsEmpty());
}

TEST_F(BattleVoiceTest, ATurnBattleEndStopsTheLinesAndAnEscapeHasTheLeaderSpeak) {
  Chara* aster = MakeTurnTaker(1, kParty, 0.0f);
  OnField(aster->actor);
  LoadLines({VoiceLine(1, 22, {20001}), VoiceLine(1, 17, {20002})});
  for (const int32_t result : {tenvo::battle::TurnBattleResult::kVictory, tenvo::battle::TurnBattleResult::kEscape}) {
    SCOPED_TRACE(result);
    ASSERT_TRUE(voices_.Request(BattleVoice::kTypeScript, aster->actor));
    Played();
    voices_.lastActor = 2;
    voices_.overdriveLineSaid = true;
    voices_.OnTurnBattleEnd(aster->actor, result, false);
    EXPECT_EQ(voices_.lastActor, BattleVoice::kNoChara);
    EXPECT_FALSE(voices_.overdriveLineSaid);
    EXPECT_EQ(voices_.victorySpeaker, 1u);
    EXPECT_EQ(vrx::script::Value(scripts_->GetGlobalWork(BattleVoice::kVictorySpeakerWork)).GetInt(), 1);
    EXPECT_FALSE(voices_.resultLinesEnabled);
    EXPECT_FLOAT_EQ(voices_.postBattleTimer, 1.0f);
    const bool escaped = result == tenvo::battle::TurnBattleResult::kEscape;
    EXPECT_EQ(Played(), escaped ? std::vector<std::string>{"v20002"} : std::vector<std::string>{});
    EXPECT_EQ(voices_.playing.GetCount(), escaped ? 1u : 0u);
    voices_.StopAll();
  }
}

}  // namespace
}  // namespace battleflow_voice_test

// A turn battle on the sample world played by the player's commands, end to end: the field bench's
// real loading thread, tables, scripts, layouts and scenes of the sample content, the battle
// started as the application starts it and the HUD taking the commands (the party's AI off), with
// the player's buttons pressed frame by frame. The leader opens the craft list and strikes the
// beetle with its craft once the cursor can reach it, a wounded member is healed from the item
// menu, the other turns attack, and the beetle falls; the result dialog tallies the battle and the
// field takes over again with the HUD back in its field mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "battleflow/turn/battleflow_game_over.h"
#include "battleflow/turn/battleflow_escape_gauge.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/dx11/render_device_dx11.h"
#include "core/input/input_records.h"
#include "core/ui/ui_layout.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/list/ui_menu.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/field/field_world.h"
#include "tenvo/support/field/field_world_player.h"

namespace battleflow_player_battle_test {
namespace {

using tenvo::battle::Hud;
using tenvo::battle::Manager;

constexpr uint32_t kBeetle = 300;
constexpr uint32_t kHealingSalve = 1;
using field_world::Player;
constexpr int kBattleFrames = Player::kBattleFrames;

class PlayerBattleTest : public field_bench::FieldBench {
 protected:
  // The frames may be drawn, as the program draws them, for the trace of one.
  PlayerBattleTest() { rendering_ = true; }

  void SetUp() override {
    FieldBench::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSampleGame());
  }

  template <typename Done>
  bool RunUntil(Done done, int limit) {
    return player_.RunUntil(done, limit);
  }
  int32_t HudState() const { return player_.HudState(); }
  bool HudAt(int32_t state) const { return player_.HudAt(state); }
  using Play = Player::Play;
  void PlayTurns(Play* play) {
    std::string error;
    ASSERT_TRUE(player_.PlayTurns(play, &error)) << error << "\n" << LogText();
  }

  // The trace of a frame drawn now: how many draws the UI pass made and how many sprites (their
  // instances) they drew.
  struct UiPass {
    int draws = 0;
    uint32_t sprites = 0;
  };
  UiPass TraceUiPass() {
    namespace d3d = plat::d3d11;
    d3d::DeviceContext* context =
        static_cast<vrx::RenderDeviceDX11*>(vrx::RenderDevice::GetInstance())->GetImmediateContext();
    context->ClearLog();
    d3d::Environment::Get().SetRecordCapacity(d3d::kRecordEverything);
    world_.RenderFrame();
    d3d::Environment::Get().SetRecordCapacity(d3d::kRecordNothing);
    UiPass pass;
    int depth = 0;
    for (const d3d::LogEntry& entry : context->GetLog()) {
      if (entry.command == d3d::Command::BeginEvent && (depth > 0 || entry.name == "UI")) ++depth;
      if (entry.command == d3d::Command::EndEvent && depth > 0) --depth;
      if (depth == 0) continue;
      if (entry.command == d3d::Command::DrawIndexedInstanced) {
        ++pass.draws;
        pass.sprites += entry.args[1];
      } else if (entry.command == d3d::Command::Draw || entry.command == d3d::Command::DrawIndexed) {
        ++pass.draws;
        ++pass.sprites;
      }
    }
    context->ClearLog();
    return pass;
  }

  Player player_{world_};
};

TEST_F(PlayerBattleTest, ThePlayerCommandsTheTurnsUntilTheBeetleFallsAndTheFieldReturns) {
  ClearLog();
  std::string error;
  ASSERT_TRUE(world_.MeetSampleBeetle({}, &error)) << error << "\n" << LogText();
  const uint32_t salves = save_->GetItemCount(kHealingSalve);
  ASSERT_GT(salves, 0u);
  // The HUD leaves the field column for the command ring, and the frame that waits for the first
  // command draws the HUD's sprites in the UI pass: without the HUD's layout the pass draws fewer.
  ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateCommandSelect); }, kBattleFrames)) << LogText();
  ASSERT_NE(battles_.hud->layout, nullptr);
  const UiPass drawn = TraceUiPass();
  EXPECT_GT(drawn.draws, 0);
  battles_.hud->layout->visible = 0;
  const UiPass without = TraceUiPass();
  battles_.hud->layout->visible = 1;
  EXPECT_GT(drawn.sprites, without.sprites);
  Play play;
  ASSERT_NO_FATAL_FAILURE(PlayTurns(&play));
  ASSERT_EQ(battles_.turnBattleActive, 0) << LogText();
  EXPECT_TRUE(play.craftUsed);
  EXPECT_TRUE(play.itemUsed);
  // The others attacked when their attack reached and guarded when it did not.
  EXPECT_GT(play.commanded - play.guarded, 2);
  EXPECT_EQ(save_->GetItemCount(kHealingSalve), salves - 1u);
  EXPECT_EQ(field_->FindChara(kBeetle), nullptr);
  EXPECT_EQ(save_->battleRecord.defeatedEnemies[0].chrId, kBeetle);

  // The result dialog opens once the field is calm, tallies the battle into the party's
  // experience, and ends; the field is back with the HUD in its field mode.
  const tenvo::battle::ResultDialog& dialog = *battles_.resultDialog;
  const int32_t expBefore = save_->FindCharaRecord(0)->exp;
  ASSERT_TRUE(RunUntil([&] { return dialog.state != 0; }, 20 * 60)) << LogText();
  ASSERT_TRUE(RunUntil([&] { return dialog.state == 0; }, 20 * 60)) << LogText();
  EXPECT_GT(save_->FindCharaRecord(0)->exp, expBefore);
  EXPECT_EQ(battles_.stateMachine.GetCurrentState(), Manager::kStateField);
  EXPECT_EQ(HudState(), Hud::kStateFieldIdle);
  ASSERT_NE(field_->player.chara, nullptr);
  EXPECT_EQ(field_->player.chara->chrId, 0u);
  EXPECT_EQ(LogText().find("パラメータが見つかりません"), std::string::npos) << LogText();
}

TEST_F(PlayerBattleTest, HoldingEscapeOnTheCommandRingFillsTheGaugeAndFleesTheBattle) {
  ClearLog();
  std::string error;
  ASSERT_TRUE(world_.MeetSampleBeetle({}, &error)) << error << "\n" << LogText();
  ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateCommandSelect); }, kBattleFrames)) << LogText();
  ASSERT_NE(battles_.escapeGauge, nullptr);
  ASSERT_TRUE(battles_.escapeGauge->CanEscapeNow());
  // The sub-command ring, then escape held on it.
  world_.Hold(Player::kSubCommand, true);
  ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateSubCommand) && battles_.hud->IsEscapeRequested(); }, 60))
      << HudState();
  // A frame of the gauge without the button: only a press it sees arms it.
  world_.frame();
  world_.Hold(Player::kEscape, true);
  float most = 0.0f;
  const bool fled = RunUntil(
      [&] {
        most = std::max(most, battles_.escapeGauge->progress);
        return battles_.turnBattleActive == 0;
      },
      kBattleFrames);
  world_.Hold(Player::kEscape, false);
  world_.Hold(Player::kSubCommand, false);
  ASSERT_TRUE(fled) << LogText();
  EXPECT_GT(most, 0.0f);
  ASSERT_TRUE(RunUntil([&] { return battles_.stateMachine.GetCurrentState() == Manager::kStateField; }, 600));
  // Fled, not won: the beetle is still on the field and the battle's record holds no defeat.
  EXPECT_NE(field_->FindChara(kBeetle), nullptr);
  EXPECT_EQ(save_->battleRecord.defeatedEnemies[0].chrId, 0u);
  EXPECT_EQ(HudState(), Hud::kStateFieldIdle);
}

// The enemy page opens from the command ring by its key (the pad's start) and one cancel closes it.
TEST_F(PlayerBattleTest, TheEnemyPageOpensFromTheRingAndOneCancelClosesIt) {
  ClearLog();
  std::string error;
  ASSERT_TRUE(world_.MeetSampleBeetle({}, &error)) << error << "\n" << LogText();
  ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateCommandSelect); }, kBattleFrames)) << LogText();
  world_.Press(field_world::World::Pad(vrx::kPadStart));
  ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateEnemyInfo); }, 120)) << HudState();
  for (int i = 0; i < 30; ++i) world_.frame();
  world_.Press(Player::kCancel);
  ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateCommandSelect); }, 240)) << HudState();
}

TEST_F(PlayerBattleTest, AfterTheFallTheRetryPutsTheBattleBackAsItBeganAndTheHealedLeaderWins) {
  ClearLog();
  std::string error;
  // Aster alone at 1 HP and without EP; the first attempt spends no salve and falls.
  ASSERT_TRUE(world_.MeetSampleBeetle({0}, &error)) << error << "\n" << LogText();
  tenvo::battle::Status* leader = save_->FindCharaRecord(0);
  ASSERT_NE(leader, nullptr);
  leader->hp = 1;
  leader->ep = 0;
  ASSERT_TRUE(RunUntil([&] { return battles_.stateMachine.GetCurrentState() == Manager::kStateTurnBattle; }, kBattleFrames));
  const uint32_t salves = save_->GetItemCount(kHealingSalve);
  const vmath::Vector3 began = field_->FindChara(0)->GetTransform()->position;
  save_->RemoveItem(kHealingSalve, static_cast<int32_t>(salves));
  Play first;
  ASSERT_NO_FATAL_FAILURE(PlayTurns(&first));
  ASSERT_EQ(battles_.stateMachine.GetCurrentState(), Manager::kStateGameOver) << LogText();
  ASSERT_TRUE(RunUntil([&] { return battles_.gameOver != nullptr && battles_.gameOver->GetMenu() != nullptr; }, 600));
  for (int i = 0; i < 120 && battles_.gameOver->GetMenu() != nullptr && !battles_.gameOver->GetMenu()->decided; ++i) {
    world_.Press(Player::kConfirm);
  }
  ASSERT_TRUE(RunUntil([&] { return battles_.stateMachine.GetCurrentState() == Manager::kStateRetry; }, kBattleFrames));
  ASSERT_TRUE(RunUntil([&] { return battles_.stateMachine.GetCurrentState() == Manager::kStateTurnBattle; }, kBattleFrames));
  // As it began: the leader where it stood, standing again, the salves back in the bag.
  EXPECT_LT(vmath::Length(field_->FindChara(0)->GetTransform()->position - began), 0.01f);
  EXPECT_GT(leader->hp, 0);
  EXPECT_EQ(save_->GetItemCount(kHealingSalve), salves);
  // The second attempt heals whenever the leader is hurt, and wins.
  Play second;
  second.healEveryTurn = true;
  ASSERT_NO_FATAL_FAILURE(PlayTurns(&second));
  EXPECT_TRUE(second.itemUsed);
  ASSERT_EQ(battles_.turnBattleActive, 0) << LogText();
  EXPECT_EQ(field_->FindChara(kBeetle), nullptr);
}

// Two worlds made anew, as two runs of the program, given the same presses play the same battle.
TEST(PlayerBattleRunsTest, TheSameSeedAndInputGiveTheSameBattleTwice) {
  std::vector<std::vector<std::vector<int32_t>>> played;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    field_world::Environment environment;
    field_world::World world;
    std::string error;
    const bool started = environment.Start(false, &error) && world.Start(false, &error) &&
                         world.LoadSampleContent(&error) && world.StartBattle(&error) &&
                         world.MeetSampleBeetle({}, &error, true);
    Player::Play play;
    if (started) {
      Player player(world);
      EXPECT_TRUE(player.PlayTurns(&play, &error)) << error;
      played.push_back(play.turns);
    }
    world.Stop();
    environment.Stop();
    ASSERT_TRUE(started) << error;
  }
  EXPECT_GT(played[0].size(), 4u);
  EXPECT_EQ(played[0], played[1]);
}

}  // namespace
}  // namespace battleflow_player_battle_test

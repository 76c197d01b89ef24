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

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "battle/manager/battle_target_cursor.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/turn/battleflow_game_over.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "battleflow/hud/battleflow_item_menu.h"
#include "battleflow/turn/battleflow_escape_gauge.h"
#include "chara/actor/chara_actor.h"
#include "core/input/input_records.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/list/ui_menu.h"
#include "tenvo/support/field_bench.h"
#include "tenvo/support/field_world.h"

namespace battleflow_player_battle_test {
namespace {

using tenvo::battle::Hud;
using tenvo::battle::Manager;

constexpr uint32_t kBeetle = 300;
constexpr uint16_t kRisingEdge = 1;
constexpr uint32_t kHealingSalve = 1;
// The buttons a player presses, read through the default key bindings as the program reads them:
// the pad's B confirms and attacks, A cancels, Y opens the craft list, RB held opens the sub-command
// ring, on which A held flees; the keyboard's guard and item keys are the ring's one-key shortcuts.
using Button = field_world::World::Button;
const Button kConfirm = field_world::World::Pad(vrx::kPadB);
const Button kCancel = field_world::World::Pad(vrx::kPadA);
const Button kAttackKey = field_world::World::Pad(vrx::kPadB);
const Button kCraftKey = field_world::World::Pad(vrx::kPadY);
const Button kEscapeKey = field_world::World::Pad(vrx::kPadA);
const Button kSubCommandKey = field_world::World::Pad(vrx::kPadRightShoulder);
constexpr int32_t kGuardKeyIndex = 68;
constexpr int32_t kItemKeyIndex = 67;
const Button kGuardKey = field_world::World::Key(kGuardKeyIndex);
const Button kItemKey = field_world::World::Key(kItemKeyIndex);
constexpr int kBattleFrames = 90 * 60;

// The player at the pad of a world: frames run by the world's own frame, buttons pressed as a
// person presses them.
class Player {
 public:
  explicit Player(field_world::World& played) : world(played) {}

  static tenvo::savedata::Manager& Save() { return *tenvo::savedata::Manager::GetInstance(); }

  // Frames until `done` holds, at most `limit`; answers whether it held.
  template <typename Done>
  bool RunUntil(Done done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      world.frame();
    }
    return done();
  }

  int32_t HudState() const { return world.battles.hud != nullptr ? world.battles.hud->machine.GetCurrentState() : -1; }
  bool HudAt(int32_t state) const {
    return world.battles.hud != nullptr && world.battles.hud->machine.GetCurrentState() == state &&
           world.battles.hud->machine.GetRequestedState() == state;
  }
  tenvo::battle::Chara* Acting() const { return world.battles.turnState != nullptr ? world.battles.turnState->chara : nullptr; }

  // What a run of commanded turns did.
  struct Play {
    bool healEveryTurn = false;  // a salve whenever somebody is wounded, not only the first time
    bool craftUsed = false;
    bool itemUsed = false;
    int commanded = 0;
    int guarded = 0;
    // Per commanded turn: who was asked, then every listed chara's HP.
    std::vector<std::vector<int32_t>> turns;
  };
  // The player's turns until the battle ends or the game-over menu comes: a wounded member gets a
  // salve from the item menu, the leader strikes with its craft once the cursor can reach the
  // beetle (cancelling back to the ring and guarding while it cannot), the others attack, or guard
  // when their attack cannot reach.
  void PlayTurns(Play* play) {
    int frames = 0;
    while (frames < kBattleFrames && world.battles.turnBattleActive != 0 &&
           world.battles.stateMachine.GetCurrentState() != Manager::kStateGameOver) {
      if (!HudAt(Hud::kStateCommandSelect)) {
        world.frame();
        ++frames;
        continue;
      }
      tenvo::battle::Chara* acting = Acting();
      ASSERT_NE(acting, nullptr);
      ASSERT_TRUE(acting->IsPlayerControlled());
      ++play->commanded;
      std::vector<int32_t> turn{static_cast<int32_t>(acting->actor->chrId)};
      for (const tenvo::battle::Chara* chara : world.battles.charas) {
        const tenvo::battle::Object* object = chara->GetObject();
        turn.push_back(object != nullptr && object->GetStatus() != nullptr ? object->GetStatus()->hp : -1);
      }
      play->turns.push_back(turn);
      // A wounded member first: the item menu, the salve, the member as its target.
      tenvo::battle::Chara* wounded = nullptr;
      for (tenvo::battle::Chara* chara : world.battles.charas) {
        const tenvo::battle::Object* object = chara->GetObject();
        const tenvo::battle::Status* status = object != nullptr ? object->GetStatus() : nullptr;
        if (chara->IsPlayerSide(true) && status != nullptr && !object->IsDead() && status->hp < status->maxHp) {
          wounded = chara;
        }
      }
      if ((play->healEveryTurn || !play->itemUsed) && wounded != nullptr && Save().GetItemCount(kHealingSalve) > 0) {
        world.Press(kItemKey);
        ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateItemSelect) && world.battles.hud->itemMenu->list.machine.GetCurrentState() == tenvo::battle::ItemMenu::kStateSelect; }, 120)) << HudState();
        world.Press(kConfirm);
        ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateItemTarget); }, 120)) << HudState();
        play->itemUsed = true;
        const tenvo::battle::SkillSelectCommand* targets = world.battles.hud->skillLists[tenvo::battle::SkillSelectCommand::kModeItem];
        ASSERT_TRUE(RunUntil([&] { return targets->GetState() == tenvo::battle::SkillSelectCommand::kStateInput &&
                                          world.battles.targetCursor.validity == tenvo::battle::TargetCursor::kValidityUsable; }, 60));
        ASSERT_NE(world.battles.targetCursor.GetTarget(), nullptr);
        EXPECT_EQ(world.battles.targetCursor.GetTarget(), wounded->actor);
        world.Press(kConfirm);
        ASSERT_TRUE(RunUntil([&] { return !HudAt(Hud::kStateItemTarget); }, 60)) << HudState();
        // The salve's staging heals the member.
        const tenvo::battle::Status* healed = wounded->GetObject()->GetStatus();
        const int32_t before = healed->hp;
        EXPECT_TRUE(RunUntil([&] { return healed->hp > before; }, 600));
        continue;
      }
      if (!play->craftUsed && acting->actor->chrId == 0) {
        world.Press(kCraftKey);
        ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateCraftSelect); }, 120)) << HudState();
        tenvo::battle::SkillSelectCommand* list = world.battles.hud->skillLists[0];
        ASSERT_TRUE(RunUntil([&] { return list->GetState() == tenvo::battle::SkillSelectCommand::kStateInput; }, 120));
        const auto* row = static_cast<const tenvo::battle::SkillSelectCommand::MenuItem*>(list->GetCursorItem());
        ASSERT_TRUE(row != nullptr && row->skill != nullptr);
        ASSERT_EQ(row->skill->id, kRisingEdge);
      // The cursor is on the beetle, the only enemy.
        ASSERT_NE(world.battles.targetCursor.GetTarget(), nullptr);
        EXPECT_EQ(world.battles.targetCursor.GetTarget()->chrId, kBeetle);
        if (world.battles.targetCursor.validity == tenvo::battle::TargetCursor::kValidityUsable) {
          play->craftUsed = true;
          world.Press(kConfirm);
          ASSERT_TRUE(RunUntil([&] { return !HudAt(Hud::kStateCraftSelect); }, 60)) << HudState();
          continue;
        }
        // Out of reach this turn: back to the ring, and guard.
        world.Press(kCancel);
        ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateCommandSelect); }, 120)) << HudState();
        world.Press(kGuardKey);
        ASSERT_TRUE(RunUntil([&] { return !HudAt(Hud::kStateCommandSelect); }, 10));
        continue;
      }
      // The attack, or a guard when the attack cannot reach this turn.
      world.Press(kAttackKey);
      if (!RunUntil([&] { return !HudAt(Hud::kStateCommandSelect); }, 10)) {
        ++play->guarded;
        world.Press(kGuardKey);
      }
      ASSERT_TRUE(RunUntil([&] { return !HudAt(Hud::kStateCommandSelect); }, 10));
    }
  }

  field_world::World& world;
};

class PlayerBattleTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadSampleContent());
    std::string error;
    ASSERT_TRUE(world_.StartBattle(&error)) << error << "\n" << LogText();
    world_.frame = [this] {
      Step();
      RunLoadingJobs();
    };
  }

  template <typename Done>
  bool RunUntil(Done done, int limit) {
    return player_.RunUntil(done, limit);
  }
  int32_t HudState() const { return player_.HudState(); }
  bool HudAt(int32_t state) const { return player_.HudAt(state); }
  using Play = Player::Play;
  void PlayTurns(Play* play) { player_.PlayTurns(play); }

  Player player_{world_};
};

TEST_F(PlayerBattleTest, ThePlayerCommandsTheTurnsUntilTheBeetleFallsAndTheFieldReturns) {
  ClearLog();
  std::string error;
  ASSERT_TRUE(world_.MeetSampleBeetle({}, &error, true)) << error << "\n" << LogText();
  const uint32_t salves = save_->GetItemCount(kHealingSalve);
  ASSERT_GT(salves, 0u);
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
  world_.Hold(kSubCommandKey, true);
  ASSERT_TRUE(RunUntil([&] { return HudAt(Hud::kStateSubCommand) && battles_.hud->IsEscapeRequested(); }, 60))
      << HudState();
  // A frame of the gauge without the button: only a press it sees arms it.
  world_.frame();
  world_.Hold(kEscapeKey, true);
  float most = 0.0f;
  const bool fled = RunUntil(
      [&] {
        most = std::max(most, battles_.escapeGauge->progress);
        return battles_.turnBattleActive == 0;
      },
      kBattleFrames);
  world_.Hold(kEscapeKey, false);
  world_.Hold(kSubCommandKey, false);
  ASSERT_TRUE(fled) << LogText();
  EXPECT_GT(most, 0.0f);
  ASSERT_TRUE(RunUntil([&] { return battles_.stateMachine.GetCurrentState() == Manager::kStateField; }, 600));
  // Fled, not won: the beetle is still on the field and the battle's record holds no defeat.
  EXPECT_NE(field_->FindChara(kBeetle), nullptr);
  EXPECT_EQ(save_->battleRecord.defeatedEnemies[0].chrId, 0u);
  EXPECT_EQ(HudState(), Hud::kStateFieldIdle);
}

TEST_F(PlayerBattleTest, AfterTheFallTheRetryPutsTheBattleBackAsItBeganAndTheHealedLeaderWins) {
  ClearLog();
  std::string error;
  // Aster alone at 1 HP and without EP; the first attempt spends no salve and falls.
  ASSERT_TRUE(world_.MeetSampleBeetle({0}, &error, true)) << error << "\n" << LogText();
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
    world_.Press(kConfirm);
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
      player.PlayTurns(&play);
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

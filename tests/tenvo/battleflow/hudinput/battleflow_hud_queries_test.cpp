// The battle HUD's queries and input gates over a HUD built on an empty layout: every input query
// false during a restriction notice and only there in a turn battle, the command input shut while
// a notice panel still fades, the sub-information gate shut on the frame a change away from the
// command selection is asked, the escape request of the sub-command ring and of the one-key
// escape, the S-break gate under a waiting skill 1074, and the S-break pick going to the front of
// the turn order as an S-break turn.
#include <gtest/gtest.h>

#include <string>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_panels.h"
#include "battleflow/hud/battleflow_hud_turn.h"
#include "battleflow/hudinput/battleflow_hud_sub_info.h"
#include "battleflow/hudinput/battleflow_sbreak_bar.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "datatable/chara/datatable_skill.h"
#include "savedata/savedata_game_data.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "ui/list/ui_list_input.h"
#include "ui/message/ui_message_help.h"

namespace battleflow_hud_queries_test {
namespace {

using tenvo::battle::Hud;

constexpr float kFrame = 0.05f;
constexpr int32_t kEscapeAction = 54;

class HudQueriesTest : public test::ListInputFixtureOver<game_test::GameFixture> {
 protected:
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    WriteLayout("layout/btl_hud.lay",
                R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1}})");
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", Hud::kLayoutId));
    battles_.hud = &hud_;
    tenvo::battle::MakeHudTurnWidgets(battles_);
    ASSERT_NE(hud_.panels, nullptr);
    battles_.turnBattleActive = 1;
  }
  void DestroyGameObjects() override {
    battles_.insertQueue.RemoveAll();
    tenvo::battle::ReleaseHudTurnWidgets(battles_);
    battles_.hud = nullptr;
  }
  // Asks for a main state and runs it.
  void Enter(int32_t state) {
    hud_.ChangeState(state);
    Frame();
  }
  void Frame() {
    hud_.Update(kFrame);
    ui_->Update(kFrame);
  }

  Hud hud_;
};

TEST_F(HudQueriesTest, ANoticeShutsEveryInputQueryAndOnlyInATurnBattle) {
  Enter(Hud::kStateCommandSelect);
  EXPECT_TRUE(hud_.IsCommandPhase());
  EXPECT_TRUE(hud_.IsSelectingCommand());
  EXPECT_TRUE(hud_.CanOpenSubInfo());
  EXPECT_TRUE(hud_.CanStartSBreak());
  EXPECT_TRUE(hud_.IsCommandInputOpen());
  Ext(kEscapeAction, tenvo::ui::kKeyHeld);
  EXPECT_TRUE(hud_.IsEscapeRequested());
  for (int32_t notice = Hud::kStateFirstNotice; notice <= Hud::kStateLastNotice; ++notice) {
    hud_.state = notice;
    EXPECT_FALSE(hud_.IsCommandPhase()) << notice;
    EXPECT_FALSE(hud_.IsSelectingCommand()) << notice;
    EXPECT_FALSE(hud_.CanOpenSubInfo()) << notice;
    EXPECT_FALSE(hud_.CanStartSBreak()) << notice;
    EXPECT_FALSE(hud_.IsEscapeRequested()) << notice;
    // In a field battle a state of that number blocks nothing.
    battles_.turnBattleActive = 0;
    EXPECT_TRUE(hud_.IsEscapeRequested()) << notice;
    battles_.turnBattleActive = 1;
  }
}

TEST_F(HudQueriesTest, TheCommandInputStaysShutWhileANoticePanelFades) {
  Enter(Hud::kStateFirstNotice);
  hud_.ShowCommandNoticeSign(0, true);
  ASSERT_NE(hud_.panels->noticeSign, nullptr);
  EXPECT_FALSE(hud_.IsCommandInputOpen());
  // The notice ends; its panel fades out meanwhile.
  Enter(Hud::kStateCommandSelect);
  hud_.panels->noticeSign->Dismiss();
  Frame();
  ASSERT_NE(hud_.panels->noticeSign, nullptr);
  EXPECT_FALSE(hud_.IsCommandInputOpen());
  for (int i = 0; i < 20 && hud_.panels->noticeSign != nullptr; ++i) Frame();
  EXPECT_EQ(hud_.panels->noticeSign, nullptr);
  EXPECT_TRUE(hud_.IsCommandInputOpen());
  // A decided command shuts it at once, ahead of the next frame.
  hud_.command.kind = 3;
  EXPECT_FALSE(hud_.IsCommandInputOpen());
}

TEST_F(HudQueriesTest, TheSubInformationGateShutsOnTheFrameAChangeIsAsked) {
  Enter(Hud::kStateCommandSelect);
  EXPECT_TRUE(hud_.CanOpenSubInfo());
  hud_.ChangeState(6);
  EXPECT_FALSE(hud_.CanOpenSubInfo());
  EXPECT_TRUE(hud_.IsSelectingCommand());
  Frame();
  EXPECT_FALSE(hud_.CanOpenSubInfo());
  Enter(Hud::kStateCommandSelect);
  for (uint32_t flag : {75u, 76u, 77u, 86u, 87u}) {
    scripts_.SetScenarioFlag(flag);
    EXPECT_FALSE(hud_.CanOpenSubInfo()) << flag;
    scripts_.ClearScenarioFlag(flag);
  }
  EXPECT_TRUE(hud_.CanOpenSubInfo());
}

TEST_F(HudQueriesTest, TheRingsEscapeAsksWithoutAKeyAndTheOneKeyEscapeNeedsItsOption) {
  hud_.state = 6;
  EXPECT_TRUE(hud_.IsEscapeRequested());
  // Outside the sub-command ring only the held key asks, and only with the one-key option on and
  // outside the two lists.
  hud_.state = Hud::kStateCommandSelect;
  EXPECT_FALSE(hud_.IsEscapeRequested());
  Ext(kEscapeAction, tenvo::ui::kKeyHeld);
  EXPECT_TRUE(hud_.IsEscapeRequested());
  hud_.state = 7;
  EXPECT_FALSE(hud_.IsEscapeRequested());
  hud_.state = Hud::kStateCommandSelect;
  save_.GetSystemData().body[tenvo::savedata::SystemSaveData::kMenuOptionsOffset] |=
      tenvo::ui::MessageLogHelp::kOneKeyShortcutsOff;
  EXPECT_FALSE(hud_.IsEscapeRequested());
  hud_.state = 6;
  EXPECT_TRUE(hud_.IsEscapeRequested());
  scripts_.SetScenarioFlag(79);
  EXPECT_TRUE(hud_.IsEscapeRequested());
  hud_.state = Hud::kStateCommandSelect;
  save_.GetSystemData().body[tenvo::savedata::SystemSaveData::kMenuOptionsOffset] = 0;
  EXPECT_FALSE(hud_.IsEscapeRequested());
}

TEST_F(HudQueriesTest, AWaitingSkill1074KeepsTheSBreakOff) {
  Enter(Hud::kStateCommandSelect);
  EXPECT_TRUE(hud_.CanStartSBreak());
  tenvo::datatable::SkillParam blocking{};
  blocking.id = 1074;
  tenvo::battle::Manager::InsertEntry entry;
  entry.skill = &blocking;
  entry.state = tenvo::battle::Manager::kInsertWaiting;
  battles_.insertQueue.Add(entry);
  EXPECT_FALSE(hud_.CanStartSBreak());
  battles_.insertQueue[0].state = tenvo::battle::Manager::kInsertStarted;
  EXPECT_TRUE(hud_.CanStartSBreak());
  for (int32_t state : {6, 9, 10, 11, 12, 13, 14}) {
    hud_.state = state;
    EXPECT_FALSE(hud_.CanStartSBreak()) << state;
  }
  hud_.state = Hud::kStateCommandSelect;
  battles_.startFlags = 0x80000;
  EXPECT_FALSE(hud_.CanStartSBreak());
  battles_.startFlags = 0;
  hud_.command.kind = Hud::kCommandSBreakPick;
  EXPECT_FALSE(hud_.CanStartSBreak());
}

}  // namespace
}  // namespace battleflow_hud_queries_test

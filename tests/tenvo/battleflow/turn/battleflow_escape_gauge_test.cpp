// The escape gauge: the hold wait, filling and draining against the escape time of the constant
// table, the contact's lock with its grey icon, the leader pushed out across the area's edge, the
// arming of an input held too early, the display kept through a short release, and the ring's
// angle without an escape time, and where the shown gauge stands.
#include <gtest/gtest.h>

#include <memory>

#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/turn/battleflow_escape_gauge.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "tenvo/battleflow/battleflow_fixture.h"
#include "ui/list/ui_list_input.h"

namespace battleflow_escape_gauge_test {
namespace {

using tenvo::battle::EscapeGauge;
using tenvo::battle::EscapeGaugeView;

// The escape action's state bits, keys only and keys with the pad.
uint8_t g_keys = 0;
uint8_t g_any = 0;
uint8_t ExtAction(int32_t action, int32_t mode) {
  if (action != EscapeGauge::kEscapeAction) return 0;
  return mode == tenvo::ui::kExtKeysOnly ? g_keys : g_any;
}

// A sixteenth of a second: sums stay exact.
constexpr float kFrame = 0.0625f;

class EscapeGaugeTest : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    g_keys = 0;
    g_any = 0;
    link_.extActionInput = &ExtAction;
    tenvo::ui::InstallListInputLink(&link_);
    LoadTable(tenvo::datatable::kHolderConstantValue, "ConstantValue", sizeof(tenvo::datatable::ConstantValue),
              {chara_test::Row().I32(0, EscapeGauge::kConstantEscapeTime).I32(4, 3000)});
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    LoadAiRows({""});
    leader_ = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPartyMember);
    ASSERT_NE(leader_, nullptr);
    field_->player.chara = leader_->actor;
    battles_.turnAreaInfo.radius = 10.0f;
    // The HUD's command part with the icon and the hold item the gauge finds.
    Add(Add(Add(&hudRoot_, "command"), "pivot_sub"), "escape_icon");
    Add(Add(hudRoot_.Find("pivot_sub", vrx::ui::kFindWholeTree, false), "button_b"), "hold");
    gauge_ = std::make_unique<EscapeGauge>(&hudRoot_);
  }
  void TearDown() override {
    gauge_.reset();
    field_->player.chara = nullptr;
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    tenvo::ui::InstallListInputLink(nullptr);
    BattleFixture::TearDown();
  }
  static vrx::ui::Item* Add(vrx::ui::Item* parent, const char* name) {
    auto* item = new vrx::ui::NullItem();
    item->name = name;
    parent->AddChild(item, nullptr);
    return item;
  }
  // Holds the escape key from a fresh press on.
  static void Press() {
    g_keys = g_any = tenvo::ui::kKeyHeld | tenvo::ui::kKeyPressed;
  }
  static void Hold() { g_keys = g_any = tenvo::ui::kKeyHeld; }
  static void Release() { g_keys = g_any = 0; }
  // Frames of kFrame until the gauge is full; -1 when it is not within `limit` frames.
  int FramesUntilFull(int limit) {
    for (int i = 1; i <= limit; ++i) {
      gauge_->Update(kFrame, true);
      if (gauge_->IsFull()) return i;
    }
    return -1;
  }

  tenvo::ui::ListInputLink link_;
  std::unique_ptr<tenvo::fieldmap::Manager> field_ = std::make_unique<tenvo::fieldmap::Manager>();
  vrx::ui::NullItem hudRoot_;
  std::unique_ptr<EscapeGauge> gauge_;
  tenvo::battle::Chara* leader_ = nullptr;
};

TEST_F(EscapeGaugeTest, HoldingFillsAfterTheWaitAndTheEscapeTimeAndDrainsHalfAgainAsFast) {
  gauge_->Reset(EscapeGauge::kStartEscapeAllowed);
  EXPECT_FLOAT_EQ(gauge_->duration, 3.0f);
  Press();
  gauge_->Update(kFrame, true);
  Hold();
  // The wait ends in the frame that passes 0.4 s, which gathers too; then 3 s more: the first
  // frame past 3.4 s.
  EXPECT_EQ(FramesUntilFull(80) + 1, 55);

  gauge_->Reset(EscapeGauge::kStartEscapeAllowed);
  Press();
  for (int i = 0; i < 30; ++i) gauge_->Update(kFrame, true);
  EXPECT_EQ(gauge_->progress, 1.5f);
  Release();
  for (int i = 0; i < 15; ++i) gauge_->Update(kFrame, true);
  EXPECT_GT(gauge_->progress, 0.0f);
  gauge_->Update(kFrame, true);
  EXPECT_EQ(gauge_->progress, 0.0f);
}

TEST_F(EscapeGaugeTest, TheShownGaugeStandsAtTheMiddleOfItsLayout) {
  vrx::ui::Layout layout(EscapeGaugeView::kLayoutId);
  ASSERT_NE(layout.root, nullptr);
  layout.width = 1280;
  layout.height = 720;
  gauge_->view->layout = &layout;
  gauge_->Reset(EscapeGauge::kStartEscapeAllowed);
  Press();
  gauge_->Update(kFrame, true);
  Hold();
  for (int i = 0; i < 8; ++i) gauge_->Update(kFrame, true);
  ASSERT_TRUE(gauge_->view->shown);
  EXPECT_FLOAT_EQ(layout.root->translation.current.x, 640.0f);
  EXPECT_FLOAT_EQ(layout.root->translation.current.y, 360.0f);
  gauge_->view->layout = nullptr;
}

TEST_F(EscapeGaugeTest, AContactLocksTheEscapeForSixTurnsWithAGreyIcon) {
  gauge_->Reset(tenvo::battle::TurnBattleStartFlag::kContact);
  EXPECT_EQ(gauge_->turnsLeft, 6);
  EXPECT_EQ(gauge_->escapeIcon->color.target.x, 0.5f);
  Press();
  for (int i = 0; i < 60; ++i) gauge_->Update(kFrame, true);
  EXPECT_EQ(gauge_->progress, 0.0f);
  EXPECT_TRUE(gauge_->view->shown);
  EXPECT_FALSE(gauge_->view->ready);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(gauge_->OnTurnEnd()) << i;
  EXPECT_TRUE(gauge_->OnTurnEnd());
  EXPECT_EQ(gauge_->escapeIcon->color.target.x, 1.0f);
  EXPECT_FALSE(gauge_->OnTurnEnd());
  gauge_->Update(kFrame, true);
  EXPECT_GT(gauge_->progress, 0.0f);
}

TEST_F(EscapeGaugeTest, TheLeaderWalkingAgainstTheAreasEdgeCountsAsHolding) {
  struct Case {
    float x;
    float direction;
    int32_t bits;
  };
  // The probe lies one body radius ahead of the leader.
  for (const Case& c : {Case{9.5f, 1.0f, EscapeGauge::kHoldPushedOut}, Case{9.5f, -1.0f, 0}, Case{9.5f, 0.0f, 0},
                        Case{5.0f, 1.0f, 0}}) {
    leader_->actor->GetTransform()->position = vmath::Vector3(c.x, 0.0f, 0.0f);
    field_->player.moveInput = vmath::Vector3(c.direction, 0.0f, 0.0f);
    EXPECT_EQ(gauge_->CheckInput() & EscapeGauge::kHoldPushedOut, c.bits) << c.x << " " << c.direction;
  }
  gauge_->Reset(EscapeGauge::kStartEscapeAllowed);
  leader_->actor->GetTransform()->position = vmath::Vector3(9.5f, 0.0f, 0.0f);
  field_->player.moveInput = vmath::Vector3(1.0f, 0.0f, 0.0f);
  EXPECT_EQ(FramesUntilFull(80), 55);
  // Without a field player nothing counts.
  field_->player.chara = nullptr;
  EXPECT_EQ(gauge_->CheckInput(), 0);
}

TEST_F(EscapeGaugeTest, AnInputHeldBeforeTheWaitCountsOnlyOnceTakenUpAgain) {
  gauge_->Reset(EscapeGauge::kStartEscapeAllowed);
  Hold();
  for (int i = 0; i < 10; ++i) gauge_->Update(kFrame, true);
  EXPECT_EQ(gauge_->holding, 0);
  EXPECT_FALSE(gauge_->view->shown);
  Release();
  gauge_->Update(kFrame, true);
  Hold();
  gauge_->Update(kFrame, true);
  EXPECT_EQ(gauge_->holding, EscapeGauge::kHoldInput);
  // Input the turn loop does not let count reads as nothing.
  gauge_->Update(kFrame, false);
  EXPECT_EQ(gauge_->holding, 0);
}

TEST_F(EscapeGaugeTest, AShortReleaseKeepsTheDisplayWhileTheGaugeDrains) {
  gauge_->Reset(EscapeGauge::kStartEscapeAllowed);
  Press();
  for (int i = 0; i < 16; ++i) gauge_->Update(kFrame, true);
  ASSERT_TRUE(gauge_->view->shown);
  const float gathered = gauge_->progress;
  Release();
  for (int i = 0; i < 4; ++i) gauge_->Update(kFrame, true);
  EXPECT_LT(gauge_->progress, gathered);
  EXPECT_NE(gauge_->view->stateMachine.GetRequestedState(), EscapeGaugeView::kStateHide);
  Press();
  gauge_->Update(kFrame, true);
  EXPECT_EQ(gauge_->releaseTime, 0.0f);
  Release();
  for (int i = 0; i < 7; ++i) gauge_->Update(kFrame, true);
  EXPECT_NE(gauge_->view->stateMachine.GetRequestedState(), EscapeGaugeView::kStateHide);
  gauge_->Update(kFrame, true);
  EXPECT_EQ(gauge_->view->stateMachine.GetRequestedState(), EscapeGaugeView::kStateHide);
  EXPECT_EQ(gauge_->holdTime, 0.0f);
}

TEST_F(EscapeGaugeTest, WithoutAnEscapeTimeTheRingIsFullAndAnyProgressEscapes) {
  struct Case {
    float progress;
    float duration;
    float angle;
  };
  for (const Case& c : {Case{0.0f, 3.0f, EscapeGaugeView::kRingEmpty},
                        Case{3.0f, 3.0f, EscapeGaugeView::kRingEmpty + EscapeGaugeView::kRingSweep},
                        Case{0.0f, 0.0f, EscapeGaugeView::kRingEmpty},
                        Case{0.1f, 0.0f, EscapeGaugeView::kRingEmpty + EscapeGaugeView::kRingSweep}}) {
    EXPECT_FLOAT_EQ(EscapeGaugeView::RingAngle(c.progress, c.duration), c.angle) << c.progress << " " << c.duration;
  }
  LoadTable(tenvo::datatable::kHolderConstantValue, "ConstantValue", sizeof(tenvo::datatable::ConstantValue), {});
  gauge_->Reset(EscapeGauge::kStartEscapeAllowed);
  EXPECT_EQ(gauge_->duration, 0.0f);
  Press();
  for (int i = 0; i < 6; ++i) gauge_->Update(kFrame, true);
  EXPECT_FALSE(gauge_->IsFull());
  gauge_->Update(kFrame, true);
  EXPECT_TRUE(gauge_->IsFull());
}

}  // namespace
}  // namespace battleflow_escape_gauge_test

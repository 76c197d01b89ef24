// The charge gauge over a HUD layout built here: a fill past the top clamps and plays the needle
// effect once per needle, a refill at the top plays none, the needles' end angles, and the panel
// sliding out for a story event and back in with the current value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battleflow/hud/battleflow_hud_charge.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "tenvo/support/game_fixture.h"

namespace battleflow_hud_charge_test {
namespace {

using tenvo::battle::ChargeGauge;

std::vector<float> gChargeTurns;
void RecordCharge(const vmath::Vector3&, float, float halfTurn) { gChargeTurns.push_back(halfTurn); }
const ChargeGauge::Effects kChargeRecorder{RecordCharge};

std::string ChargeNode(const std::string& name, const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + game_test::kNullType + R"(, "name": ")" + name +
                     R"(", "flag": 0, "alpha": 1)";
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

class ChargeGaugeTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WriteLayout("layout/btl_hud.lay",
                std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                    ChargeNode("charge_gauge", ChargeNode("slide", ChargeNode("half") + ", " + ChargeNode("full"))) +
                    ", " + ChargeNode("charge_gauge_attach") + R"(]}, "AnimationClips": []})");
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", 14));
    vrx::ui::Layout* layout = ui_->CreateLayout(14, 1, true);
    ASSERT_NE(layout, nullptr);
    gauge_ = std::make_unique<ChargeGauge>(layout, layout->root->Find("charge_gauge", vrx::ui::kFindWholeTree, false),
                                           layout->root->Find("charge_gauge_attach", vrx::ui::kFindWholeTree, false));
    gauge_->effects = &kChargeRecorder;
    gChargeTurns.clear();
  }
  void DestroyGameObjects() override { gauge_.reset(); }
  void Step(float dt, bool visible) {
    hud_.Update(dt);
    gauge_->Update(dt, hud_, visible);
    ui_->Update(dt);
  }
  void Run(float seconds, bool visible) {
    for (float t = 0.0f; t < seconds; t += 0.02f) Step(0.02f, visible);
  }

  tenvo::battle::Hud hud_;
  std::unique_ptr<ChargeGauge> gauge_;
};

TEST_F(ChargeGaugeTest, AFillPastTheTopPlaysEachNeedleEffectOnceAndARefillAtTheTopNone) {
  hud_.AddChargeGauge(90);
  gauge_->Reset(hud_);
  Run(0.1f, true);
  ASSERT_EQ(gauge_->stateMachine.GetCurrentState(), ChargeGauge::kShown);
  EXPECT_TRUE(gChargeTurns.empty());
  hud_.AddChargeGauge(120);
  EXPECT_EQ(hud_.chargeGauge, 200);
  Run(0.3f, true);
  // At 100 the half needle, at 200 the full one.
  EXPECT_EQ(gChargeTurns, (std::vector<float>{0.7853982f, 0.3926991f}));
  EXPECT_FLOAT_EQ(gauge_->halfAngle, ChargeGauge::kHalfTop);
  EXPECT_FLOAT_EQ(gauge_->fullAngle, ChargeGauge::kFullTop);
  EXPECT_FLOAT_EQ(gauge_->half->eulerAngles.z, ChargeGauge::kHalfTop);
  hud_.AddChargeGauge(50);
  Run(0.3f, true);
  EXPECT_EQ(gChargeTurns.size(), 2u);
  // The needles vanish at their ends and stand again once the leader spends the charge.
  EXPECT_FLOAT_EQ(gauge_->full->scale.current.x, 0.0f);
  EXPECT_FLOAT_EQ(gauge_->half->scale.current.x, 0.0f);
  hud_.AddChargeGauge(-150);
  Run(0.3f, true);
  EXPECT_FLOAT_EQ(gauge_->full->scale.current.x, 1.0f);
  EXPECT_FLOAT_EQ(gauge_->half->scale.current.x, 1.0f);
  EXPECT_FLOAT_EQ(gauge_->halfAngle, ChargeGauge::HalfAngle(50.0f));
}

TEST_F(ChargeGaugeTest, AStoryEventSlidesThePanelOutAndItsEndBringsItBackWithTheCurrentValue) {
  hud_.AddChargeGauge(40);
  gauge_->Reset(hud_);
  EXPECT_TRUE(gauge_->gauge->IsHidden());
  EXPECT_FLOAT_EQ(gauge_->slide->translation.current.x, ChargeGauge::kSlideAway);
  Run(0.3f, true);
  EXPECT_FALSE(gauge_->gauge->IsHidden());
  EXPECT_FLOAT_EQ(gauge_->slide->translation.current.x, 0.0f);
  EXPECT_FLOAT_EQ(gauge_->slide->alpha.current, 1.0f);
  Run(0.3f, false);  // the event runs
  EXPECT_EQ(gauge_->stateMachine.GetCurrentState(), ChargeGauge::kHidden);
  EXPECT_TRUE(gauge_->gauge->IsHidden());
  EXPECT_FLOAT_EQ(gauge_->slide->translation.current.x, ChargeGauge::kSlideAway);
  hud_.AddChargeGauge(110);  // filled meanwhile
  Run(0.1f, false);
  Step(0.02f, true);  // the event ended
  Step(0.02f, true);
  EXPECT_EQ(gauge_->stateMachine.GetCurrentState(), ChargeGauge::kShown);
  EXPECT_FLOAT_EQ(hud_.chargeGaugeShown.current, 150.0f);
  EXPECT_FLOAT_EQ(gauge_->halfAngle, ChargeGauge::kHalfTop);
  EXPECT_FLOAT_EQ(gauge_->fullAngle, ChargeGauge::FullAngle(150.0f));
  EXPECT_TRUE(gChargeTurns.empty());  // a jump plays nothing
  Run(0.3f, true);
  EXPECT_FLOAT_EQ(gauge_->slide->translation.current.x, 0.0f);
}

}  // namespace
}  // namespace battleflow_hud_charge_test

// The battle HP gauge over the sample layout and a camera looking down -z from z 10: the HP bar's
// quarter-sine ease and its trail, the bars' 2-unit margins, a fade-in that a second show does not
// restart, the stun and shield bars by side, the hide timer, the place on screen and the battle
// manager's pool of gauges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "battle/combat/battle_condition.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud_slot.h"
#include "battleflow/chara/battleflow_chara_ui.h"
#include "battlestatus/battlestatus_record.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "platform/vectormath/vectormath.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"
#include "ui/panels/ui_gauge.h"

namespace battleflow_hp_gauge_test {
namespace {

using tenvo::battle::HPGauge;

constexpr float kPi = 3.14159265f;

// Holds one monster at full HP, its battle object, a camera and a created gauge, wired together
// but with no chara set on the gauge yet. The tests call SetChara themselves, except the pool
// test, which uses the battle manager's gauges instead.
class HPGaugeTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::string error;
    // The layout has to be in place before Create at the end of SetUp, which needs it for the
    // gauge; the error text is printed if loading fails.
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "btl_hp_gauge", HPGauge::kLayoutId, &error)) << error;
    cameras_.camera.eye = vmath::Vector3(0.0f, 0.0f, 10.0f);
    cameras_.camera.target = vmath::Vector3(0.0f, 0.0f, 0.0f);
    cameras_.camera.Update();
    tenvo::camera::Manager::SetInstance(&cameras_);
    status_.hp = status_.maxHp = 100;
    chara_.kind = tenvo::chara::kCharaKindMonster;
    object_ = std::make_unique<tenvo::battle::Object>(&status_, &chara_);
    chara_.battleObject = object_.get();
    ASSERT_TRUE(gauge_.Create());
  }
  void DestroyGameObjects() override {
    gauge_.Destroy();
    // Frees the pool that the last test creates; where there is none, deleting null does nothing.
    delete battles_.charaUi;
    battles_.charaUi = nullptr;
    chara_.battleObject = nullptr;
    // The camera manager is a member of this fixture, so the global pointer must not outlive it.
    tenvo::camera::Manager::SetInstance(nullptr);
  }
  // Layout units of the bar's 100 that it fills.
  static float Filled(const tenvo::ui::HPGauge* bar) { return bar->bar->textureScale.current.x * bar->bar->width; }

  tenvo::camera::Manager cameras_;
  tenvo::battle::Status status_;
  tenvo::chara::Actor chara_;
  std::unique_ptr<tenvo::battle::Object> object_;
  HPGauge gauge_;
};

TEST_F(HPGaugeTest, AHitEasesAlongAQuarterSineThenTheTrailHides) {
  gauge_.SetChara(&chara_);
  gauge_.Show(HPGauge::kShow, 0.0f);
  EXPECT_FLOAT_EQ(gauge_.hp->displayed, 100.0f);
  status_.hp = 40;
  gauge_.Update(0.0f);
  ASSERT_NE(gauge_.hp->damageBar, nullptr);
  EXPECT_FALSE(gauge_.hp->damageBar->IsHidden());
  EXPECT_FLOAT_EQ(Filled(gauge_.hp), 40.0f);  // the bar stands at the new value at once
  // The ease runs 0.6 seconds, so 0.3 is its middle: 100 - 60 * 0.7071 is about 57.57. A linear
  // ease would stand at 70 here.
  gauge_.Update(0.3f);
  EXPECT_NEAR(gauge_.hp->displayed, 100.0f - 60.0f * std::sin(kPi / 4.0f), 1e-3f);
  EXPECT_FALSE(gauge_.hp->damageBar->IsHidden());
  // 0.3 + 0.31 passes the 0.6 seconds, so the value lands on exactly 40 and the trail goes.
  gauge_.Update(0.31f);
  EXPECT_FLOAT_EQ(gauge_.hp->displayed, 40.0f);
  EXPECT_TRUE(gauge_.hp->damageBar->IsHidden());
  // A hidden gauge keeps its value but its trail does not run.
  gauge_.Show(0, 0.0f);
  status_.hp = 10;
  gauge_.Update(1.0f);
  // The step of one second would outlast the ease, yet the trail is still up below: a hidden gauge
  // takes the new target without stepping the ease.
  EXPECT_FLOAT_EQ(gauge_.GetHpTarget(), 10.0f);
  EXPECT_FALSE(gauge_.hp->damageBar->IsHidden());
}

TEST_F(HPGaugeTest, BarsKeepTwoUnitsOffEitherEnd) {
  struct Case {
    int32_t hp;
    int32_t maxHp;
    float filled;
  };
  // 1 of 1000 would fill 0.1 units and is raised to 2; 999 would fill 99.9 and is held at 98. Only
  // exact zero and exact full reach the ends of the bar.
  for (const Case& c : {Case{1, 1000, 2.0f}, Case{999, 1000, 98.0f}, Case{1000, 1000, 100.0f}, Case{0, 1000, 0.0f}}) {
    SCOPED_TRACE(c.hp);
    status_.hp = c.hp;
    status_.maxHp = c.maxHp;
    gauge_.SetChara(&chara_);
    EXPECT_FLOAT_EQ(Filled(gauge_.hp), c.filled);
  }
}

TEST_F(HPGaugeTest, ASecondShowDoesNotRestartTheFadeAndPicksOneMarker) {
  gauge_.SetChara(&chara_);
  gauge_.Show(HPGauge::kShow, 0.2f);
  gauge_.root->alpha.Update(0.1f);
  const float halfway = gauge_.root->alpha.current;
  gauge_.Show(HPGauge::kShow, 0.2f);
  EXPECT_FLOAT_EQ(gauge_.root->alpha.elapsed, 0.1f);
  EXPECT_FLOAT_EQ(gauge_.root->alpha.current, halfway);
  gauge_.root->alpha.Update(0.2f);
  gauge_.Show(HPGauge::kShow, 0.2f);
  EXPECT_FLOAT_EQ(gauge_.root->alpha.current, 1.0f);
  EXPECT_TRUE(gauge_.root->alpha.IsFinished());

  struct Case {
    uint32_t flags;
    bool side;
    bool back;
  };
  // Bit 0x10 asks for the side marker and 0x20 for the back marker; with both set, as in 0x31, the
  // side marker wins and the back one stays hidden.
  for (const Case& c : {Case{0x1, false, false}, Case{0x11, true, false}, Case{0x21, false, true}, Case{0x31, true, false}}) {
    SCOPED_TRACE(c.flags);
    gauge_.Show(c.flags, 0.2f);
    EXPECT_EQ(!gauge_.sideMarker->IsHidden(), c.side);
    EXPECT_EQ(!gauge_.backMarker->IsHidden(), c.back);
  }
}

TEST_F(HPGaugeTest, StunBarOnlyOffThePlayersSideWithAThresholdAndTheShieldSitsOverIt) {
  struct Case {
    const char* what;
    uint32_t kind;
    float threshold;
    bool stun;
    bool named;
    float shieldY;
  };
  // The shield's y is 20 when the stun bar is up and 10 when it is not. A threshold of 0 means no
  // stun bar, and a party member gets the name instead, even with a threshold of 50.
  const Case cases[] = {
      {"a monster that can be stunned", tenvo::chara::kCharaKindMonster, 50.0f, true, false, 20.0f},
      {"a monster that cannot", tenvo::chara::kCharaKindMonster, 0.0f, false, false, 10.0f},
      {"a party member", tenvo::chara::kCharaKindPartyMember, 50.0f, false, true, 10.0f},
  };
  tenvo::battle::ConditionEntry* shield = object_->conditions.Add(HPGauge::kConditionShield, 100, 3, 0);
  shield->shieldMax = 200;
  shield->shield = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chara_.kind = c.kind;
    // The object keeps a kind of its own beside the actor's, so a case sets both.
    object_->charaKind = c.kind;
    status_.stunThreshold = c.threshold;
    status_.stunGauge = 20.0f;
    gauge_.SetChara(&chara_);
    EXPECT_EQ(!gauge_.stun->root->IsHidden(), c.stun);
    EXPECT_EQ(!gauge_.name->IsHidden(), c.named);
    if (c.stun) {
      EXPECT_FLOAT_EQ(gauge_.stun->displayed, 20.0f);
    }
    gauge_.RefreshValues(0.0f);
    EXPECT_FALSE(gauge_.shield->root->IsHidden());
    EXPECT_FLOAT_EQ(gauge_.shield->root->translation.current.y, c.shieldY);
    EXPECT_FLOAT_EQ(Filled(gauge_.shield), 25.0f);
  }
  object_->conditions.RemoveEntry(0);
  gauge_.RefreshValues(0.0f);
  EXPECT_TRUE(gauge_.shield->root->IsHidden());
}

TEST_F(HPGaugeTest, TheHideTimerAndAnUndrawnCharaHideTheGauge) {
  gauge_.SetChara(&chara_);
  gauge_.Show(HPGauge::kShow, 0.0f);
  gauge_.hideTimer = 1.25f;
  // 1.25 - 1.0 leaves 0.25 seconds, which the next step of 0.3 uses up.
  gauge_.Update(1.0f);
  EXPECT_TRUE(gauge_.IsShown());
  gauge_.Update(0.3f);
  EXPECT_FALSE(gauge_.IsShown());

  gauge_.Show(HPGauge::kShow, 0.0f);
  chara_.charaFlags |= tenvo::chara::CharaFlags::kNoDraw;
  gauge_.Update(0.0f);
  EXPECT_FALSE(gauge_.IsShown());
  chara_.charaFlags = 0;

  gauge_.SetChara(nullptr);
  EXPECT_EQ(gauge_.chara, nullptr);
  EXPECT_FALSE(gauge_.layout->visible);
}

TEST_F(HPGaugeTest, TheGaugeHangsOverTheHeadHeldAboveTheBottomAndOffScreenBehindTheCamera) {
  gauge_.SetChara(&chara_);
  // The screen centre is expected for a position 0.25 below the camera's axis, so the gauge hangs
  // 0.25 above this actor's position.
  chara_.GetTransform()->position = vmath::Vector3(0.0f, -0.25f, 0.0f);
  vmath::Vector3 at = gauge_.GetScreenPosition();
  EXPECT_NEAR(at.x, 960.0f, 0.5f);
  EXPECT_NEAR(at.y, 540.0f, 0.5f);
  EXPECT_GT(at.z, 0.0f);

  // Far below the view, y is held at 0.9 of the height, 972 of 1080.
  chara_.GetTransform()->position = vmath::Vector3(0.0f, -20.0f, 0.0f);
  at = gauge_.GetScreenPosition();
  EXPECT_FLOAT_EQ(at.y, 1080.0f * 0.9f);

  // z 20 lies behind the camera at z 10, which looks down -z; a fixed point, (-1000, 0, 0), is
  // expected instead of a mirrored projection.
  chara_.GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 20.0f);
  at = gauge_.GetScreenPosition();
  EXPECT_FLOAT_EQ(at.x, -1000.0f);
  EXPECT_FLOAT_EQ(at.y, 0.0f);
  EXPECT_FLOAT_EQ(at.z, 0.0f);
}

TEST_F(HPGaugeTest, TheBattleManagersSeventySlotsEachGetAGauge) {
  ASSERT_TRUE(battles_.CreateCharaUiPool());
  for (const tenvo::battle::HudSlot& slot : battles_.charaUi->slots) {
    ASSERT_NE(slot.hpGauge.layout, nullptr);
    EXPECT_NE(slot.hpGauge.hp, nullptr);
    EXPECT_FALSE(slot.hpGauge.IsShown());
  }
}

}  // namespace
}  // namespace battleflow_hp_gauge_test

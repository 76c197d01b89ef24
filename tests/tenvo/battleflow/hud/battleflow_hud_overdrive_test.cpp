// The overdrive button over a HUD layout built here: readiness at the points' edge, a key held
// when the button appears, a release short of the full second, the full gauge firing on the next
// frame without any effect controller, the blocked input and the announcement once per entity.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battleflow/hud/battleflow_hud_overdrive.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/help_window_fixture.h"

namespace battleflow_hud_overdrive_test {
namespace {

using help_window_test::NullNode;
using tenvo::battle::OverdriveButton;

// The hooks are free functions that cannot reach the fixture, so the counts live at namespace
// scope. SetUp zeroes them before each test; otherwise counts from an earlier test would carry
// over.
int gAnnounced = 0;
int gHoldsBegun = 0;
int gEntered = 0;
// The fixture's readiness: entering overdrive ends it, as condition 53 does.
bool* gReady = nullptr;
void CountAnnounce(const vmath::Vector3&) { ++gAnnounced; }
void CountHold() { ++gHoldsBegun; }
// Readiness drops inside the hook, while TryFire is still running, so the Update later in the same
// Step sees an unready chara and does not show the button again.
void CountEnter(tenvo::battle::Chara*) {
  ++gEntered;
  if (gReady != nullptr) *gReady = false;
}
const OverdriveButton::Hooks kOverdriveCounters{CountAnnounce, CountHold, CountEnter};

class OverdriveButtonTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The nesting matters: gauge sits inside gauge_root, and the constructor resolves both from
    // button_b, as the asserts below check.
    const std::string button = NullNode("button_b", NullNode("hold") + ", " + NullNode("gauge_root", NullNode("gauge")));
    WriteLayout("layout/btl_hud.lay",
                std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                    NullNode("command", NullNode("pivot_main", button)) + R"(]}, "AnimationClips": []})");
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", 14));
    vrx::ui::Layout* layout = ui_->CreateLayout(14, 1, true);
    ASSERT_NE(layout, nullptr);
    // The button lies below command and pivot_main, not directly under the root, hence the search
    // of the whole tree.
    button_ = std::make_unique<OverdriveButton>(layout, layout->root->Find("button_b", vrx::ui::kFindWholeTree, false),
                                                &hud_);
    ASSERT_NE(button_->gaugeRoot, nullptr);
    ASSERT_NE(button_->gauge, nullptr);
    button_->hooks = &kOverdriveCounters;
    gAnnounced = gHoldsBegun = gEntered = 0;
    // The starting frame meets every condition for showing the button, so a test changes only the
    // one it is about.
    frame_.hudState = tenvo::battle::Hud::kStateCommandSelect;
    frame_.ready = true;
    frame_.object = &object_;
    gReady = &frame_.ready;
  }
  void DestroyGameObjects() override {
    // The global points into this fixture's frame and must not outlive it.
    gReady = nullptr;
    button_.reset();
  }
  // One HUD frame: the command selection's check comes before the button's own update.
  bool Step(bool held, float dt = 0.01f) {
    frame_.keyHeld = held;
    // Entry is judged by the hook's count and not by TryFire's result, which can be true without
    // overdrive being entered.
    const int before = gEntered;
    // With the check first, a gauge that Update fills in this frame can fire only in the next
    // Step.
    button_->TryFire(frame_);
    button_->Update(dt, frame_);
    ui_->Update(dt);
    return gEntered != before;
  }

  tenvo::battle::Hud hud_;
  // It has neither status nor chara; the tests here use only its flags.
  tenvo::battle::Object object_{nullptr, nullptr};
  OverdriveButton::Frame frame_;
  std::unique_ptr<OverdriveButton> button_;
};

TEST(OverdriveReadinessTest, FullPointsOnAnAllowedEntityOutsideOverdrive) {
  struct Case {
    bool blocked;
    bool canOverdrive;
    int32_t points;
    bool inOverdrive;
    bool ready;
  };
  // The first row meets all four conditions and each other row breaks exactly one: 99 is a point
  // short, and 200 points do not help while overdrive is running.
  const Case cases[] = {
      {false, true, 100, false, true},  {false, true, 99, false, false}, {false, true, 200, true, false},
      {true, true, 100, false, false},  {false, false, 100, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OverdriveButton::IsReady(c.blocked, c.canOverdrive, c.points, c.inOverdrive), c.ready)
        << c.blocked << c.canOverdrive << c.points << c.inOverdrive;
  }
}

TEST_F(OverdriveButtonTest, AppearsOnlyForAReadyCharaInCommandSelection) {
  frame_.ready = false;
  Step(false);
  EXPECT_FALSE(button_->shown);
  frame_.ready = true;
  frame_.hudState = tenvo::battle::Hud::kStateIdle;
  Step(false);
  EXPECT_FALSE(button_->shown);
  frame_.hudState = tenvo::battle::Hud::kStateCommandSelect;
  Step(false);
  EXPECT_TRUE(button_->shown);
  EXPECT_FALSE(button_->gaugeRoot->IsHidden());
}

TEST_F(OverdriveButtonTest, AKeyHeldWhenTheButtonAppearsCountsOnlyAfterARelease) {
  button_->Show(true, frame_);
  // Twenty frames of 0.01 s would bring progress to 0.2 if the held key counted.
  for (int i = 0; i < 20; ++i) Step(true);
  EXPECT_FLOAT_EQ(button_->progress, 0.0f);
  EXPECT_EQ(gHoldsBegun, 0);
  Step(false);
  Step(true);
  EXPECT_GT(button_->progress, 0.0f);
  EXPECT_EQ(gHoldsBegun, 1);
}

TEST_F(OverdriveButtonTest, ReleasingShortOfASecondDropsTheGaugeAndTheNextHoldStartsOver) {
  button_->Show(true, frame_);
  Step(false);
  // 99 frames of 0.01 s add up to 0.99, one frame short of full. The sum is built in float steps,
  // so it is compared with a tolerance.
  for (int i = 0; i < 99; ++i) EXPECT_FALSE(Step(true));
  EXPECT_NEAR(button_->progress, 0.99f, 1e-4f);
  EXPECT_FLOAT_EQ(button_->gaugeRoot->alpha.target, 1.0f);
  Step(false);
  EXPECT_FLOAT_EQ(button_->progress, 0.0f);
  EXPECT_FLOAT_EQ(button_->gaugeRoot->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(button_->gaugeRoot->alpha.duration, OverdriveButton::kFadeSeconds);
  EXPECT_FALSE(Step(false));
  Step(true);
  EXPECT_EQ(gHoldsBegun, 2);
  // The needle stands at one frame's progress, 0.01, and not at 0.99 plus 0.01, so the second hold
  // began from zero.
  EXPECT_NEAR(button_->gauge->eulerAngles.z, OverdriveButton::NeedleAngle(0.01f), 1e-4f);
  EXPECT_EQ(gEntered, 0);
}

TEST_F(OverdriveButtonTest, AFullGaugeFiresOnTheNextFrameWithoutAnEffectController) {
  ASSERT_EQ(frame_.effects, nullptr);
  button_->Show(true, frame_);
  Step(false);
  int frames = 0;
  // Four steps of 0.25 reach 1.0 exactly. The fourth fills the gauge after its own TryFire has
  // run, so it still reports no entry. The limit of 200 ends the loop if progress stalls.
  while (button_->progress < 1.0f && frames < 200) {
    EXPECT_FALSE(Step(true, 0.25f));
    ++frames;
  }
  EXPECT_EQ(frames, 4);
  EXPECT_NEAR(button_->gauge->eulerAngles.z, 2.2689281f, 1e-5f);
  // The fifth frame's TryFire finds the gauge already full.
  EXPECT_TRUE(Step(true, 0.25f));
  EXPECT_FALSE(button_->shown);
  EXPECT_TRUE(button_->gaugeRoot->IsHidden());
  // Hidden, it neither fires again nor comes back for a chara in overdrive.
  EXPECT_FALSE(Step(true, 0.25f));
  EXPECT_EQ(gEntered, 1);
}

TEST_F(OverdriveButtonTest, AGaugeFullForAnUnreadyCharaHidesNothingButTakesTheFrame) {
  button_->Show(true, frame_);
  Step(false);
  for (int i = 0; i < 4; ++i) Step(true, 0.25f);
  frame_.ready = false;
  // TryFire is called directly so that no Update reacts to the lost readiness first. Its true
  // result means the frame is taken, not that overdrive began.
  EXPECT_TRUE(button_->TryFire(frame_));
  EXPECT_EQ(gEntered, 0);
}

TEST_F(OverdriveButtonTest, ABlockedInputNeitherFillsNorWaitsForARelease) {
  button_->Show(true, frame_);
  frame_.inputBlocked = true;
  for (int i = 0; i < 10; ++i) Step(true);
  EXPECT_FLOAT_EQ(button_->progress, 0.0f);
  // The key is held throughout, yet no wait for a release remains, so the first unblocked frame
  // fills at once.
  EXPECT_FALSE(button_->waitRelease);
  frame_.inputBlocked = false;
  Step(true);
  EXPECT_GT(button_->progress, 0.0f);
}

TEST_F(OverdriveButtonTest, TheAnnouncementPlaysOncePerEntity) {
  for (int i = 0; i < 3; ++i) {
    button_->Show(true, frame_);
    button_->Show(false, frame_);
  }
  // The first showing sets the flag on the entity; hiding leaves it set, so the second and third
  // showings stay silent.
  EXPECT_EQ(gAnnounced, 1);
  EXPECT_NE(object_.flags & tenvo::battle::Object::kFlagBattleOnly, 0u);
  // The battle rules clear the flag once overdrive runs: the next showing announces again.
  object_.flags &= ~tenvo::battle::Object::kFlagBattleOnly;
  button_->Show(true, frame_);
  EXPECT_EQ(gAnnounced, 2);
}

}  // namespace
}  // namespace battleflow_hud_overdrive_test

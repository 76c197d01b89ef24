/*
 * Steps a command ring over a small HUD layout written here as JSON, and reads the results from
 * the ring's state machines and the layout's items. Build writes, registers and creates the layout
 * and resets the ring; a test then sets inputs or scenario flags and calls Frame, which updates
 * the ring before the UI. A change of state takes a frame or more to arrive, so the frame counts
 * before a check matter. The ring points into the layout, so it has to go first when a test
 * rebuilds both.
 */
#include "battleflow/hud/battleflow_hud_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "tenvo/support/game_fixture.h"
#include "ui/panels/ui_plugin.h"

namespace {

using tenvo::battle::CommandRing;
using tenvo::battle::IconAnimator;

constexpr int32_t kHudLayoutId = 14;
constexpr float kFrame = 0.05f;
constexpr int32_t kNotRun = -1;  // a machine never stepped

// Builds one layout node as JSON text. The type is pasted in unquoted, so it must already be a
// JSON value; children must be complete nodes joined by commas, and an empty string leaves the key
// out.
std::string CmdNode(const char* type, const std::string& name, const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 654, "alpha": 1)";
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

// The HUD layout's ring; the face-button glyphs are text items (keyboard labels) or sprites (pad).
std::string HudLayout(bool keyboard) {
  using game_test::kNullType;
  using game_test::kSpriteType;
  const char* glyph = keyboard ? game_test::kTextType : kSpriteType;
  const std::string buttons = CmdNode(glyph, "button_x") + ", " + CmdNode(glyph, "button_y") + ", " +
                              CmdNode(glyph, "button_a") + ", " + CmdNode(glyph, "button_b");
  const std::string icons = CmdNode(kSpriteType, "x_func_icon") + ", " + CmdNode(kSpriteType, "y_func_icon") + ", " +
                            CmdNode(kSpriteType, "a_func_icon") + ", " + CmdNode(kSpriteType, "b_func_icon") + ", " +
                            CmdNode(kSpriteType, "encount_sign");
  // button_b stands here as well as among the face buttons, and base occurs under three parents,
  // so the tests look these up through Under.
  const std::string main = CmdNode(kNullType, "base") + ", " + CmdNode(kSpriteType, "attack_icon") + ", " +
                           CmdNode(kSpriteType, "craft_icon") + ", " + CmdNode(kSpriteType, "arts_icon") + ", " +
                           CmdNode(kSpriteType, "overdrive_icon") + ", " + CmdNode(kSpriteType, "button_b");
  const std::string sub = CmdNode(kNullType, "base") + ", " + CmdNode(kSpriteType, "item_icon");
  const std::string command =
      CmdNode(kNullType, "command", CmdNode(kNullType, "buttons", buttons) + ", " + icons + ", " +
                                        CmdNode(kNullType, "pivot_gear") + ", " + CmdNode(kNullType, "brave_gauge_attach") +
                                        ", " + CmdNode(kNullType, "pivot_main", main) + ", " +
                                        CmdNode(kNullType, "pivot_sub", sub));
  const std::string root = command + ", " + CmdNode(kNullType, "brave_gauge", CmdNode(kNullType, "gear")) + ", " +
                           CmdNode(kNullType, "brave_gauge_origin") + ", " +
                           CmdNode(kNullType, "item_list", CmdNode(kNullType, "base"));
  // At 0.05 seconds a frame, cmd_in lasts 20 frames and the other two clips 4 each.
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1, "children": [)" +
         root +
         R"(]}, "AnimationClips": [{"name": "cmd_in", "end_time": 1}, {"name": "cmd_out", "end_time": 0.2},
            {"name": "cmd_gear_in", "end_time": 0.2}]})";
}

class CommandRingTest : public game_test::GameFixture {
 protected:
  void Build(bool keyboard = false) {
    WriteLayout("layout/btl_hud.lay", HudLayout(keyboard));
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", kHudLayoutId));
    layout_ = ui_->CreateLayout(kHudLayoutId, 1, true);
    ASSERT_NE(layout_, nullptr);
    ring_ = std::make_unique<CommandRing>(layout_, Item("command"), Item("item_list"));
    ring_->Reset();
  }
  void DestroyGameObjects() override { ring_.reset(); }

  vrx::ui::Item* Item(const char* name) { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  vrx::ui::Item* Under(const char* parent, const char* name) { return Item(parent)->Find(name, vrx::ui::kFindWholeTree, false); }
  void Frame(float dt = kFrame) {
    ring_->Update(dt);
    ui_->Update(dt);
  }
  // Opens the ring in the command phase and lets it settle.
  void OpenForCommands() {
    // The inputs are set before the two state changes, so the states start with the turn battle's
    // values; ten frames then give half a second to settle.
    ring_->inputs.turnBattle = true;
    ring_->inputs.hudState = CommandRing::kHudCommandOpening;
    ring_->openClose.ChangeState(CommandRing::kOpen);
    ring_->ReturnToMain(false);
    for (int i = 0; i < 10; ++i) Frame();
  }
  static float Gray(const vrx::ui::Item* item) { return item->color.current.x; }

  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<CommandRing> ring_;
};

TEST_F(CommandRingTest, OpeningFromIdleClearsBusyOnTheNextFrameWhileTheInClipPlays) {
  Build();
  Frame();  // closed: asks to open at once (nothing holds it closed)
  Frame();  // open, entry frame
  EXPECT_EQ(ring_->openClose.GetCurrentState(), CommandRing::kOpen);
  EXPECT_TRUE(ring_->busy);
  Frame();
  EXPECT_FALSE(ring_->busy);
  EXPECT_TRUE(layout_->IsAnimationClipPlaying("cmd_in"));
}

TEST_F(CommandRingTest, NoteShortcutAndScenarioFlagsCloseTheRing) {
  Build();
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_EQ(ring_->openClose.GetCurrentState(), CommandRing::kOpen);

  // State 1 while turning closes the ring, state 2 at rest keeps it closed, and state 3 while
  // turning opens it again.
  ring_->inputs.noteShortcutState = 1;
  ring_->inputs.noteShortcutTurning = true;
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_EQ(ring_->openClose.GetCurrentState(), CommandRing::kClosed);
  ring_->inputs.noteShortcutState = 2;
  ring_->inputs.noteShortcutTurning = false;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(ring_->openClose.GetCurrentState(), CommandRing::kClosed);
  ring_->inputs.noteShortcutState = 3;
  ring_->inputs.noteShortcutTurning = true;
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_EQ(ring_->openClose.GetCurrentState(), CommandRing::kOpen);

  // Either flag alone closes the ring and holds it closed while it is set; once it is cleared, two
  // frames bring the ring back.
  for (uint32_t flag : {4u, 6u}) {
    ring_->inputs.noteShortcutState = 0;
    scripts_.SetScenarioFlag(flag);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(ring_->openClose.GetCurrentState(), CommandRing::kClosed) << flag;
    scripts_.ClearScenarioFlag(flag);
    for (int i = 0; i < 2; ++i) Frame();
    EXPECT_EQ(ring_->openClose.GetCurrentState(), CommandRing::kOpen) << flag;
  }
}

TEST_F(CommandRingTest, CraftAndArtsDimWithoutSkillsOrUnderTheirFlags) {
  Build();
  struct Case {
    uint32_t crafts;
    uint32_t arts;
    uint32_t flag;  // 0: none
    bool craftDimmed;
    bool artsDimmed;
  };
  // The first two cases have no crafts or no arts. In the rest both are there and only the flag
  // dims: 38 takes the crafts, 39 and 86 take the arts, and 77 takes both.
  const Case cases[] = {
      {0, 3, 0, true, false}, {2, 0, 0, false, true}, {2, 3, 38, true, false},
      {2, 3, 39, false, true}, {2, 3, 77, true, true}, {2, 3, 86, false, true},
  };
  for (const Case& c : cases) {
    ring_->inputs.hasActor = true;
    ring_->inputs.craftCount = c.crafts;
    ring_->inputs.artsCount = c.arts;
    if (c.flag != 0) scripts_.SetScenarioFlag(c.flag);
    OpenForCommands();
    EXPECT_FLOAT_EQ(Gray(Under("pivot_main", "craft_icon")), c.craftDimmed ? 0.5f : 1.0f) << c.flag;
    EXPECT_FLOAT_EQ(Gray(Item("button_x")), c.craftDimmed ? 0.5f : 1.0f) << c.flag;
    EXPECT_FLOAT_EQ(Gray(Under("pivot_main", "arts_icon")), c.artsDimmed ? 0.5f : 1.0f) << c.flag;
    EXPECT_FLOAT_EQ(Gray(Item("button_y")), c.artsDimmed ? 0.5f : 1.0f) << c.flag;
    if (c.flag != 0) scripts_.ClearScenarioFlag(c.flag);
  }
}

TEST_F(CommandRingTest, OverdriveLightsAndBlinksFromAHundredPointsUnlessRunning) {
  Build();
  struct Case {
    int32_t points;
    bool running;
    bool lit;
  };
  // 100 points are enough to light the icon, a running overdrive darkens it even so, and 99 is one
  // short. The lit case comes first, so the second also covers going from lit to dark.
  for (const Case& c : {Case{100, false, true}, Case{100, true, false}, Case{99, false, false}}) {
    ring_->inputs.hasEntity = true;
    ring_->inputs.canOverdrive = true;
    ring_->inputs.overdrivePoints = c.points;
    ring_->inputs.overdriveRunning = c.running;
    OpenForCommands();
    vrx::ui::Item* icon = Under("pivot_main", "overdrive_icon");
    EXPECT_FLOAT_EQ(Gray(icon), c.lit ? 1.0f : 0.5f) << c.points << c.running;
    EXPECT_FLOAT_EQ(Gray(Under("pivot_main", "button_b")), c.lit ? 1.0f : 0.5f);
    EXPECT_EQ(ring_->overdriveBlink->stop, !c.lit);
    EXPECT_EQ(ring_->buttonBlink->stop, !c.lit);
    if (!c.lit) {
      EXPECT_FLOAT_EQ(icon->specular.current.x, 0.0f);
    }
  }
}

TEST_F(CommandRingTest, SkillListStateHoldsTheMainRingAwayAndMainTurnsItBack) {
  Build();
  OpenForCommands();
  ring_->ring.ChangeState(CommandRing::kRingSkillList);
  for (int i = 0; i < 6; ++i) Frame();
  // Asking again for the state the ring is already in must leave the pivot at its away angle, not
  // turn it farther.
  ring_->ring.ChangeState(CommandRing::kRingSkillList);
  for (int i = 0; i < 6; ++i) Frame();
  vrx::ui::Item* pivot = Item("pivot_main");
  EXPECT_NEAR(pivot->eulerAngles.z, CommandRing::kMainAwayAngle, 1e-4f);
  EXPECT_FLOAT_EQ(pivot->alpha.current, 0.0f);

  ring_->ring.ChangeState(CommandRing::kRingMain);
  Frame();  // entry: the turn starts
  Frame();
  // Strictly between the two ends: the turn back is spread over frames rather than a jump, and
  // three more frames finish it.
  const float partway = pivot->eulerAngles.z;
  EXPECT_GT(partway, 0.0f);
  EXPECT_LT(partway, CommandRing::kMainAwayAngle);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_NEAR(pivot->eulerAngles.z, 0.0f, 1e-5f);
}

TEST_F(CommandRingTest, FunctionIconCellsAndKeyMachinesFollowKeyboardLabels) {
  for (bool keyboard : {false, true}) {
    SCOPED_TRACE(keyboard);
    Build(keyboard);
    ring_->inputs.chargeGauge = 100;
    for (int i = 0; i < 3; ++i) Frame();
    // Horizontal scroll of each icon, in the order x, y, a, b; with pad glyphs the icons stay at
    // 0.
    const float cells[] = {4.0f, 2.0f, 0.0f, 3.0f};
    const char* icons[] = {"x_func_icon", "y_func_icon", "a_func_icon", "b_func_icon"};
    for (int i = 0; i < 4; ++i) {
      const auto* sprite = static_cast<const vrx::ui::Sprite*>(Item(icons[i]));
      EXPECT_FLOAT_EQ(sprite->textureScroll.current.x, keyboard ? cells[i] : 0.0f) << icons[i];
    }
    EXPECT_EQ(ring_->keyY.GetCurrentState(), keyboard ? 2 : kNotRun);
    EXPECT_EQ(ring_->keyX.GetCurrentState(), keyboard ? 0 : kNotRun);
    // The next pass registers the same layout id again, so the ring goes first, then the layout it
    // points into, then the registration.
    ring_.reset();
    ui_->ReleaseLayout(layout_);
    ui_->UnregisterLayout(kHudLayoutId);
  }
}

TEST_F(CommandRingTest, KeyboardMachinesFollowTheFieldBattleAndTheChargeGauge) {
  Build(true);
  Frame();
  // An engaging monster in a field battle puts the Y machine in state 1, and a charge of 99, one
  // below 100, puts the X machine in state 1.
  ring_->inputs.fieldBattleState = 1;
  ring_->inputs.monsterEngaging = true;
  ring_->inputs.chargeGauge = 99;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(ring_->keyY.GetCurrentState(), 1);
  EXPECT_EQ(ring_->keyX.GetCurrentState(), 1);
  // Flag 31 moves the Y machine to 2 though the monster still engages, and a charge of 100 moves
  // the X machine to 0.
  scripts_.SetScenarioFlag(31);
  ring_->inputs.chargeGauge = 100;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(ring_->keyY.GetCurrentState(), 2);
  EXPECT_EQ(ring_->keyX.GetCurrentState(), 0);
  scripts_.ClearScenarioFlag(31);
  ring_->inputs.monsterEngaging = false;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(ring_->keyY.GetCurrentState(), 0);

  // A turn battle stops tracking: the icons go back to plain colour.
  ring_->inputs.turnBattle = true;
  Frame();
  EXPECT_EQ(ring_->trackedYIcon, nullptr);
  EXPECT_FLOAT_EQ(Gray(Item("y_func_icon")), 1.0f);
}

// Plates set up under another scenario flag 30 refresh the ring's plate-dependent parts once: the
// keyboard function icons are tracked anew and their machines start over.
TEST_F(CommandRingTest, ThePlatesFlagThirtyRefreshesThePartsThatStandByThem) {
  Build(true);
  ring_->inputs.chargeGauge = 100;
  for (int i = 0; i < 20; ++i) Frame();
  ASSERT_NE(ring_->trackedYIcon, nullptr);
  // The machine must have been in its state for a while, since a fresh start is told below by its
  // frame count falling to 1 or less.
  ASSERT_GT(ring_->keyY.GetFramesInState(), 5);
  ring_->inputs.plateFlag30 = 1;
  Frame();
  EXPECT_EQ(ring_->plateFlag30, 1);
  Frame();
  EXPECT_NE(ring_->trackedYIcon, nullptr);
  EXPECT_LE(ring_->keyY.GetFramesInState(), 1);
  // The same flag again refreshes nothing.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_GT(ring_->keyY.GetFramesInState(), 3);
}

TEST_F(CommandRingTest, GearTurnsTheBasesInATurnBattle) {
  Build();
  ring_->inputs.turnBattle = true;
  for (int i = 0; i < 20; ++i) Frame();
  ASSERT_EQ(ring_->openClose.GetCurrentState(), CommandRing::kOpen);
  const float turned = ring_->gearAngle * CommandRing::kGearRatio;
  // The first of the twenty frames adds no turn, so the angle is 19 * 0.05 = 0.95 seconds of gear
  // speed.
  EXPECT_NEAR(ring_->gearAngle, 19 * kFrame * CommandRing::kGearSpeed, 1e-4f);
  // Both parts carry one degree on top of the turn. The base goes the negative way; the brave
  // gauge's gear goes the other way and faster, by 23/11, so one degree becomes about 2.09 there.
  EXPECT_NEAR(Under("pivot_main", "base")->eulerAngles.z, -turned - 3.14159265f / 180.0f, 1e-4f);
  EXPECT_NEAR(Under("brave_gauge", "gear")->eulerAngles.z, (turned + 3.14159265f / 180.0f) * 23.0f / 11.0f, 1e-4f);
}

TEST_F(CommandRingTest, MissingItemsLeaveTheRingInert) {
  WriteLayout("layout/btl_hud.lay", R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"name": "root"}})");
  ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", kHudLayoutId));
  layout_ = ui_->CreateLayout(kHudLayoutId, 1, true);
  // The layout has neither the two items nor a clip, so the ring gets null for both items; it must
  // still take the open state and run its frames.
  ring_ = std::make_unique<CommandRing>(layout_, nullptr, nullptr);
  ring_->Reset();
  ring_->inputs.turnBattle = true;
  ring_->inputs.hudState = CommandRing::kHudCommandInput;
  ring_->openClose.ChangeState(CommandRing::kOpen);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(ring_->busy);  // missing clips count as not playing
  // Without an overdrive icon no blink is made, so code that uses overdriveBlink must allow for
  // null.
  EXPECT_EQ(ring_->overdriveBlink, nullptr);
}

}  // namespace

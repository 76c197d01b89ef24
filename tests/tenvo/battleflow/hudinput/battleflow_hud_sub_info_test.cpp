// The sub-information panel on a small "sub_info": the points in the shared value colours at their
// edges, the experience arc (full where the next level's total is this one's), the overdrive's
// ability lines, its title taken as text, the swap with the command ring both ways and the HUD
// record's open mark that the AT bar reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/hudinput/battleflow_hud_input.h"
#include "battleflow/hudinput/battleflow_hud_sub_info.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/help_window_fixture.h"

namespace battleflow_hud_sub_info_test {
namespace {

using help_window_test::Node;
using help_window_test::NullNode;
using help_window_test::TextNode;
using tenvo::battle::SubInfoPanel;

constexpr const char* kNumberType = "1858332061";
constexpr const char* kCircleType = "753180592";
// Two pi, since the arc's angles are in radians. A full circle ends exactly here.
constexpr float kFullTurn = 6.2831855f;

// The names "cur" and "max" repeat in the hp, ep and cp rows, so a test has to look them up below
// their row, as Under does, and not from the layout's root.
std::string Pair(const std::string& name) { return NullNode(name, Node(kNumberType, "cur") + ", " + Node(kNumberType, "max")); }

// Builds the layout the tests run on: one "sub_info" tree with the item names the tests look up,
// and the three clips of the swap. "name" occurs twice, as the panel's own text and as the
// overdrive's title, so a lookup must start from the parent that is meant.
std::string SubInfoLayout() {
  std::string abilities;
  // Each piece brings its own leading ", ", so the list can be appended straight after the node
  // before it. The same holds for the stats below.
  for (int i = 0; i < 6; ++i) abilities += ", " + TextNode("ability" + std::to_string(i));
  std::string stats;
  for (const char* stat : {"str", "def", "ats", "adf", "spd"}) {
    stats += ", " + NullNode(stat, Node(kNumberType, "num") + ", " + NullNode("up") + ", " + NullNode("down"));
  }
  const std::string panel =
      NullNode("sub_info", TextNode("name") + ", " +
                               NullNode("level", Node(kNumberType, "num") + ", " +
                                                     Node(kCircleType, "exp", R"("width": 96, "height": 96)")) +
                               ", " + Pair("hp") + ", " + Pair("ep") + ", " + Pair("cp") + stats + ", " +
                               NullNode("overdrive", TextNode("name") + abilities));
  // The clips have a name and a length but no tracks, so playing them moves no item. Hiding and
  // colours seen by the tests therefore come from the panel's code, and the clips are checked
  // through their players' time, speed and flags.
  return std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
         panel + R"(]}, "AnimationClips": [{"name": "cmd_in", "end_time": 0.3}, {"name": "cmd_out", "end_time": 0.2},
            {"name": "sub_info_in", "end_time": 0.2}]})";
}

class SubInfoPanelTest : public game_test::GameFixture {
 protected:
  // The order matters: the layout is registered under id 14 before it is created from that id, and
  // the panel is built on the finished layout. Every point row starts at its maximum, so a test
  // changes only the values it is about.
  void SetUp() override {
    GameFixture::SetUp();
    WriteLayout("layout/btl_hud.lay", SubInfoLayout());
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", 14));
    layout_ = ui_->CreateLayout(14, 1, true);
    ASSERT_NE(layout_, nullptr);
    panel_ = std::make_unique<SubInfoPanel>(layout_, Item("sub_info"));
    status_.chrId = 0;
    status_.level = 10;
    status_.hp = status_.maxHp = 100;
    status_.ep = status_.maxEp = 50;
    status_.cp = status_.maxCp = 200;
  }
  // The panel works on items of the layout, so it is released through the fixture's hook. Left to
  // the member's own destructor, it would outlive TearDown.
  void DestroyGameObjects() override { panel_.reset(); }
  vrx::ui::Item* Item(const char* name) const { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  // The parent has to exist in the layout, as its lookup is used unchecked.
  vrx::ui::Item* Under(const char* parent, const char* name) const {
    return Item(parent)->Find(name, vrx::ui::kFindWholeTree, false);
  }
  // Finds a clip's player by the clip's name. An unknown name fails the test but still returns the
  // first player, because a reference has to refer to something; the layout must therefore have at
  // least one clip.
  const vrx::ui::AnimationClipPlayer& Clip(const char* name) const {
    for (const vrx::ui::AnimationClipPlayer& player : layout_->players) {
      if (std::strcmp(player.clip->name.CStr(), name) == 0) return player;
    }
    ADD_FAILURE() << name;
    return layout_->players[0];
  }
  bool Playing(const char* name) const { return (Clip(name).flags & vrx::ui::kClipPlaying) != 0; }
  // The panel goes first, so a clip it starts is already advanced by dt within the same frame.
  // Tests that need a clip's exact start or end time step the panel without this helper.
  void Frame(float dt = 0.05f) {
    panel_->Update(dt);
    ui_->Update(dt);
  }

  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<SubInfoPanel> panel_;
  tenvo::battle::Status status_;
  // Points at status_, so writing to status_ and calling FillValues again is enough to change what
  // the panel shows.
  tenvo::battle::Object object_{&status_, nullptr};
};

vmath::Vector3 Rgb(int r, int g, int b) {
  return vmath::Vector3(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f);
}

TEST_F(SubInfoPanelTest, PointsTakeTheFullAndLowColoursAtTheirEdges) {
  struct Case {
    const char* row;
    int32_t value;
    int32_t max;
    vmath::Vector3 colour;
  };
  const vmath::Vector3 full = Rgb(249, 255, 91);
  const vmath::Vector3 low = Rgb(255, 142, 142);
  const vmath::Vector3 white(1.0f, 1.0f, 1.0f);
  // The hp edge lies at a fifth of the maximum and includes it: 20 of 100 is low, 21 is white. ep
  // has no low colour, staying white even at 0 of 50, and one point below the maximum already
  // loses the full colour.
  const Case cases[] = {{"hp", 20, 100, low},   {"hp", 21, 100, white}, {"hp", 100, 100, full}, {"hp", 0, 100, low},
                        {"ep", 50, 50, full},   {"ep", 49, 50, white},  {"ep", 0, 50, white},   {"cp", 200, 200, full},
                        {"cp", 199, 200, white}};
  for (const Case& c : cases) {
    const bool hp = std::strcmp(c.row, "hp") == 0;
    const bool ep = std::strcmp(c.row, "ep") == 0;
    int32_t& value = hp ? status_.hp : ep ? status_.ep : status_.cp;
    int32_t& max = hp ? status_.maxHp : ep ? status_.maxEp : status_.maxCp;
    value = c.value;
    max = c.max;
    panel_->FillValues(object_, "Hero");
    const vmath::Vector3 shown = Under(c.row, "cur")->color.current;
    EXPECT_NEAR(shown.x, c.colour.x, 1e-5f) << c.row << " " << c.value;
    EXPECT_NEAR(shown.y, c.colour.y, 1e-5f) << c.row << " " << c.value;
    EXPECT_NEAR(shown.z, c.colour.z, 1e-5f) << c.row << " " << c.value;
    // Puts the row back to full, so the next case starts with no other row lowered.
    value = max;
  }
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Under("sub_info", "name"))->GetText(), "Hero");
}

TEST_F(SubInfoPanelTest, TheArcSweepsTheWayToTheNextLevelAndIsFullAtTheCap) {
  // The arguments are the experience, this level's total and the next one's: (150 - 100) / (200 -
  // 100) gives half a turn. With 500 for both totals the span is zero, and the answer is a full
  // turn instead of a division by it.
  EXPECT_FLOAT_EQ(SubInfoPanel::LevelArc(150, 100, 200), kFullTurn * 0.5f);
  EXPECT_FLOAT_EQ(SubInfoPanel::LevelArc(100, 100, 200), 0.0f);
  EXPECT_FLOAT_EQ(SubInfoPanel::LevelArc(500, 500, 500), kFullTurn);
  // At the level cap the next level's total is this one's.
  status_.level = 120;
  status_.exp = tenvo::battle::Status::GetLevelExp(0, 120);
  panel_->FillValues(object_, "Hero");
  const auto* arc = static_cast<const vrx::ui::Circle*>(Under("level", "exp"));
  EXPECT_FLOAT_EQ(arc->endAngle.current, kFullTurn);
  EXPECT_TRUE(arc->verticesDirty);
}

TEST_F(SubInfoPanelTest, TheOverdriveShowsItsLinesAndItsTitleAsText) {
  tenvo::datatable::OverDriveEffect row{};
  row.strings48[0] = "ATS up";
  row.strings48[1] = "CP regen";
  row.strings48[2] = "";
  row.strings48[6] = "Flame Heart";
  panel_->FillOverdrive(&row, false);
  EXPECT_FALSE(Item("overdrive")->IsHidden());
  // With false as the second argument the overdrive is still shown, but at half brightness; true
  // brings it to 1.0.
  EXPECT_FLOAT_EQ(Item("overdrive")->color.current.x, 0.5f);
  for (int i = 0; i < 6; ++i) {
    const std::string name = "ability" + std::to_string(i);
    EXPECT_EQ(Under("overdrive", name.c_str())->IsHidden(), i >= 2) << i;
  }
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Under("overdrive", "ability1"))->GetText(), "CP regen");
  panel_->FillOverdrive(&row, true);
  EXPECT_FLOAT_EQ(Item("overdrive")->color.current.x, 1.0f);
  // No row, or scenario flag 60: the overdrive is left out.
  panel_->FillOverdrive(nullptr, true);
  EXPECT_TRUE(Item("overdrive")->IsHidden());
  scripts_.SetScenarioFlag(SubInfoPanel::kNoOverdriveFlag);
  panel_->FillOverdrive(&row, true);
  EXPECT_TRUE(Item("overdrive")->IsHidden());

  // The title's "%s" takes the name; nothing else in it is read as a format.
  char title[64];
  SubInfoPanel::ComposeTitle("Overdrive: %s", "Flame Heart", title, sizeof(title));
  EXPECT_STREQ(title, "Overdrive: Flame Heart");
  // Given to a printf-style call, "%d" would read an argument nobody passed and "%n" would write
  // through one. Both must come out unchanged, and "%%" must stay two characters.
  SubInfoPanel::ComposeTitle("%d%% %s %n", "X", title, sizeof(title));
  EXPECT_STREQ(title, "%d%% X %n");
  SubInfoPanel::ComposeTitle("", "X", title, sizeof(title));
  EXPECT_STREQ(title, "");
  // The size counts the terminator: "Overdrive " takes 10 of the 12 bytes, leaving one for the "F"
  // and one for the end.
  SubInfoPanel::ComposeTitle("Overdrive %s", "Flame Heart", title, 12);
  EXPECT_STREQ(title, "Overdrive F");
}

TEST_F(SubInfoPanelTest, OpeningSwapsTheRingOutAndClosingRunsTheSwapBack) {
  tenvo::battle::Hud hud;
  hud.subInfo = panel_.get();
  // Closing a panel that is not open changes nothing.
  panel_->Close();
  EXPECT_FALSE(Playing("cmd_in"));
  EXPECT_FALSE(Playing("sub_info_in"));
  // Opening (asked, then run) marks the record for the AT bar at once.
  panel_->RequestOpen();
  tenvo::battle::StepHudTurnInput(hud, 0.05f);
  EXPECT_TRUE(hud.subInfoOpen);
  EXPECT_FALSE(Item("sub_info")->IsHidden());
  EXPECT_TRUE(Playing("cmd_out"));
  EXPECT_TRUE(Playing("sub_info_in"));
  EXPECT_FLOAT_EQ(Clip("sub_info_in").speed, 1.0f);
  // Moves the panel's clip off its start, so that 0.2 after Close shows a jump to the end and not
  // a turn on the spot.
  ui_->Update(0.05f);
  // Closing an open panel snaps back: the ring in from its start, the panel's clip backwards from
  // its end, the panel hidden at once.
  panel_->Close();
  EXPECT_TRUE(Item("sub_info")->IsHidden());
  EXPECT_TRUE(Playing("cmd_in"));
  EXPECT_FLOAT_EQ(Clip("cmd_in").time, 0.0f);
  EXPECT_FLOAT_EQ(Clip("sub_info_in").speed, -1.0f);
  EXPECT_FLOAT_EQ(Clip("sub_info_in").time, 0.2f);
  // Close is given no HUD record, so the open mark is read after one more step has run.
  tenvo::battle::StepHudTurnInput(hud, 0.05f);
  EXPECT_FALSE(hud.subInfoOpen);
  EXPECT_EQ(panel_->stateMachine.GetCurrentState(), SubInfoPanel::kStateClosed);

  // The closing state waits for the panel's clip to run back, then rests closed.
  panel_->RequestOpen();
  Frame();
  // With the frame above this makes 0.3 s, more than the clip's 0.2 s, so closing starts from a
  // fully opened panel.
  for (int i = 0; i < 5; ++i) Frame();
  panel_->RequestClose();
  Frame();
  EXPECT_EQ(panel_->stateMachine.GetCurrentState(), SubInfoPanel::kStateClosing);
  EXPECT_FLOAT_EQ(Clip("sub_info_in").speed, -1.0f);
  int frames = 0;
  // The limit of 20 turns a panel stuck in closing into a failed check below instead of an endless
  // loop.
  while (panel_->stateMachine.GetCurrentState() != SubInfoPanel::kStateClosed && frames < 20) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(panel_->stateMachine.GetCurrentState(), SubInfoPanel::kStateClosed);
  // The frame that entered closing already took the clip from 0.2 to 0.15. Three more bring it to
  // 0, and since the panel updates before the clips, it can notice that only in the fourth.
  EXPECT_GE(frames, 4);
  EXPECT_TRUE(Item("sub_info")->IsHidden());
  // The fixture still owns the panel, so the local record lets go of it before leaving scope.
  hud.subInfo = nullptr;
}

}  // namespace
}  // namespace battleflow_hud_sub_info_test

// The status panel: blocks stacked by flags with the window sized to them, the parameter rows'
// places and labels, the level ring, the numbers and their full colour, the comparison against an
// edited snapshot, and characters without roster status.
#include "ui/panels/ui_status_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sheet_item.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_math.h"
#include "tenvo/support/ui/status_widget_fixture.h"
#include "ui/panels/ui_gauge.h"

namespace ui_status_panel_test {
namespace {

using game_test::kNullType;
using game_test::kSpriteType;
using game_test::kTextType;
using status_widget_test::At;
using status_widget_test::Bar;
using status_widget_test::Node;
using status_widget_test::Number;
using tenvo::ui::StatusPanel;

constexpr int32_t kLayoutId = 502;
using messagelog_fixture::kWindow;
constexpr int32_t kChara = 20;

// The x offsets of 30, 20, 12 and 10 differ from block to block to show that stacking changes y
// and leaves the layout's x alone. The window is 10 high here, so its final height must come from
// the panel.
std::string PanelLayout() {
  const std::string bar = Bar("gauge") + ", " + Number("current_num") + ", " + Number("max_num");
  // The name sprite shows a strip 40 high of its texture, which is why label n is expected at a
  // texture y of n x 40.
  const std::string paramRow = Node(kSpriteType, "name", R"("uv": {"x": 0, "y": 0, "z": 100, "w": 40})") + ", " +
                               Number("num") + ", " + Node(kSpriteType, "split") + ", " + Node(kSpriteType, "%");
  const std::string blocks =
      Node(kWindow, "window", R"("window_type": 1, "height": 10)") + ", " +
      Node(kNullType, "name_root", "", Node(kTextType, "name", R"("width": 300, "height": 40)")) + ", " +
      Node(kNullType, "level_root", "", Number("level_num") + ", " + Node(status_widget_test::kCircleType, "gauge")) +
      ", " + Node(kNullType, "hp_root", At(30, 0), bar) + ", " + Node(kNullType, "ep_root", At(30, 0), bar) + ", " +
      Node(kNullType, "cp_root", At(30, 0), bar + ", " + Bar("max_gauge")) + ", " +
      Node(kNullType, "exp_root", At(30, 0),
           Node(kNullType, "exp", "", Number("num")) + ", " + Node(kNullType, "next", "", Number("num"))) +
      ", " + Node(kNullType, "param_separator", At(10, 0)) + ", " +
      Node(kNullType, "param", At(20, 0), Node(kNullType, "item_template", At(12, 0), paramRow));
  return status_widget_test::LayoutOf(blocks);
}

enum class Color { kWhite, kFull, kIncrease, kDecrease, kOther };

// The comparison is exact, so a colour still on its way between two of the known ones comes out as
// kOther and fails the check.
Color ColorOf(const vrx::ui::Item* item) {
  const vmath::Vector3 c = item->color.current;
  auto is = [&c](float r, float g, float b) { return c.x == r / 255.0f && c.y == g / 255.0f && c.z == b / 255.0f; };
  if (is(255, 255, 255)) return Color::kWhite;
  if (is(255, 235, 59)) return Color::kFull;
  if (is(0, 254, 136)) return Color::kIncrease;
  if (is(226, 67, 67)) return Color::kDecrease;
  return Color::kOther;
}

class StatusPanelTest : public status_widget_test::StatusWidgetFixture {
 protected:
  void SetUp() override {
    StatusWidgetFixture::SetUp();
    LoadNames({{kChara, "", "Ada"}});
    Register(PanelLayout(), kLayoutId);
    // The character's record is in roster slot 3, the one Current returns for later edits.
    tenvo::battle::Status& status = Roster(3, kChara);
    status.level = 10;
    status.exp = 13000;
    // HP equal to its maximum gives the full colour in the tests below, while EP at 40 of 90 stays
    // white.
    status.hp = status.maxHp = 250;
    status.ep = 40;
    status.maxEp = 90;
    status.cp = 150;
    status.maxCp = 200;
    status.str = 120;
  }
  void DestroyGameObjects() override { panel_.reset(); }

  // Builds a new panel with the given blocks and destroys the one before, so references and items
  // taken from an earlier call are dead after this.
  StatusPanel& Panel(int32_t flags) {
    if (panel_ != nullptr) {
      // A panel gives its layout id back: the next one needs it registered again.
      panel_.reset();
      Register(PanelLayout(), kLayoutId);
    }
    panel_ = std::make_unique<StatusPanel>();
    panel_->layoutId = kLayoutId;
    // The layout id must be in place before this call, and the check can't be an ASSERT because
    // the function returns a reference.
    EXPECT_TRUE(panel_->Create(flags));
    return *panel_;
  }
  vrx::ui::Item* Find(const char* name) const { return panel_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  // Names such as "num" and "gauge" appear in several blocks, so a search from the root could meet
  // the wrong one. This starts the search inside the named parent.
  vrx::ui::Item* Under(const char* parent, const char* name) const {
    return Find(parent)->Find(name, vrx::ui::kFindWholeTree, false);
  }
  static std::string Shown(vrx::ui::Item* number) { return static_cast<vrx::ui::Number*>(number)->text.CStr(); }
  float Y(const char* name) const { return Find(name)->translation.current.y; }
  tenvo::battle::Status& Current() { return save_.roster[3]; }

  std::unique_ptr<StatusPanel> panel_;
};

TEST_F(StatusPanelTest, BlocksStackFrom77AndTheWindowFitsThem) {
  struct Case {
    int32_t flags;
    float hp, ep, cp, exp, separator, param;  // -1: hidden
    float window;
  };
  // Bit 0x02 is experience, 0x04 HP, 0x08 EP, 0x10 CP and 0x20 the parameters. For 0x3c the bars
  // stand 34 apart at 77, 111 and 145, the separator at 179, the parameters 20 below it at 199,
  // and the window ends 350 further down at 549. Experience takes 70 in place of 34, and stacks
  // below CP although its bit is lower.
  const Case cases[] = {
      {0x3c, 77, 111, 145, -1, 179, 199, 549},
      {0x20, -1, -1, -1, -1, -1, 77, 427},
      {0x3f, 77, 111, 145, 179, 249, 269, 619},
      {0x0a, -1, 77, -1, 111, -1, -1, 241},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    StatusPanel& panel = Panel(c.flags);
    const std::pair<const char*, float> blocks[] = {{"hp_root", c.hp},   {"ep_root", c.ep},
                                                    {"cp_root", c.cp},   {"exp_root", c.exp},
                                                    {"param_separator", c.separator}, {"param", c.param}};
    for (const auto& [name, y] : blocks) {
      // The separator shows when there are parameters with another stacked block above them.
      // Parameters alone, 0x20, start at 77 without it, and 0x0a has no parameters to separate.
      EXPECT_EQ(Find(name)->IsHidden(), y < 0) << name;
      if (y >= 0) {
        EXPECT_EQ(Y(name), y) << name;
      }
    }
    EXPECT_EQ(Find("hp_root")->translation.current.x, 30.0f);
    EXPECT_EQ(static_cast<vrx::ui::SheetItem*>(panel.windowItem)->height, c.window);
    // The level block is outside the stack: 0x3f has it and 0x3c doesn't, yet HP stands at 77 in
    // both.
    EXPECT_EQ(Find("level_root")->IsHidden(), (c.flags & StatusPanel::kBlockLevel) == 0);
    // A block not chosen gets no gauge.
    EXPECT_EQ(panel.hpGauge != nullptr, c.hp >= 0);
    EXPECT_EQ(panel.epGauge != nullptr, c.ep >= 0);
    EXPECT_EQ(panel.cpGauge != nullptr, c.cp >= 0);
    EXPECT_EQ(panel.paramRowCount, c.param >= 0 ? 13u : 0u);
    EXPECT_NE(panel.root->flags & vrx::ui::kItemFlagAlphaFromParent, 0u);
  }
}

TEST_F(StatusPanelTest, ParameterRowsSitInTwoColumnsThenOnFullLinesWithTheirLabels) {
  StatusPanel& panel = Panel(0x20);
  struct Place {
    float x, y;
    float label;
    bool percent;
  };
  const Place places[13] = {{12, 0, 0, false},   {155, 0, 1, false},  {12, 35, 2, false},  {155, 35, 3, false},
                            {12, 70, 5, false},  {155, 70, 4, false}, {12, 105, 6, false}, {155, 105, 7, false},
                            {12, 140, 8, false}, {12, 185, 9, true},  {12, 220, 10, true}, {12, 255, 11, true},
                            {12, 290, 12, true}};
  panel.SetChara(kChara);
  for (uint32_t i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    vrx::ui::Item* row = panel.paramRows[i].row;
    ASSERT_NE(row, nullptr);
    // The rows hang under "param", so the places in the table are relative to that block and don't
    // depend on where it was stacked.
    EXPECT_EQ(row->parent, Find("param"));
    EXPECT_FALSE(row->IsHidden());
    EXPECT_EQ(row->translation.current.x, places[i].x);
    EXPECT_EQ(row->translation.current.y, places[i].y);
    auto* label = static_cast<vrx::ui::Sprite*>(row->Find("name", 1, false));
    // Row 4, for example, has label 5 and so reads its texture from y 200.
    EXPECT_EQ(label->textureRect.y, places[i].label * 40.0f);
    EXPECT_EQ(row->Find("%", 1, false)->IsHidden(), !places[i].percent);
    // The percent rows take a whole line, so their parts are moved and the split line is widened;
    // the half-width rows aren't checked for these places.
    if (places[i].percent) {
      EXPECT_EQ(static_cast<vrx::ui::Sprite*>(row->Find("split", 1, false))->width, 260.0f);
      EXPECT_EQ(row->Find("split", 1, false)->translation.current.x, 25.0f);
      EXPECT_EQ(label->translation.current.x, 45.0f);
      EXPECT_EQ(row->Find("num", 1, false)->translation.current.x, 248.0f);
      EXPECT_EQ(row->Find("%", 1, false)->translation.current.x, 265.0f);
    }
  }
}

TEST_F(StatusPanelTest, SetCharaShowsNameLevelRingBarsExperienceAndParameters) {
  StatusPanel& panel = Panel(0x3f);
  // The roster is edited after the panel was created and before SetChara, which is the call that
  // reads it.
  Current().str = 120;
  Current().def = 80;
  Current().magicEvasion = 7;
  panel.SetChara(kChara);
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Under("name_root", "name"))->text.CStr(), "Ada");
  EXPECT_EQ(Shown(Under("level_root", "level_num")), "10");
  // 13,000 is where level 10 starts: an empty ring.
  auto* ring = static_cast<vrx::ui::Circle*>(Under("level_root", "gauge"));
  EXPECT_EQ(ring->beginAngle.current, 0.0f);
  EXPECT_EQ(Shown(Under("hp_root", "current_num")), "250");
  EXPECT_EQ(ColorOf(Under("hp_root", "current_num")), Color::kFull);
  EXPECT_EQ(Shown(Under("ep_root", "current_num")), "40");
  EXPECT_EQ(ColorOf(Under("ep_root", "current_num")), Color::kWhite);
  EXPECT_EQ(Shown(Under("ep_root", "max_num")), "90");
  // The bar stands at its final value straight after SetChara, with no update needed to ease it
  // there.
  EXPECT_EQ(panel.hpGauge->displayed, 250.0f);
  EXPECT_EQ(panel.hpGauge->minFillPx, 1.0f);
  // Of 150 CP the upper bar shows the part above 100, which is half of it.
  EXPECT_EQ(panel.cpGauge->upperBar->textureScale.current.x, 0.5f);
  EXPECT_EQ(Shown(Under("exp", "num")), "13000");
  // Level 11 needs 11 x 14 x 100.
  EXPECT_EQ(Shown(Under("next", "num")), "2400");
  EXPECT_EQ(panel.paramRows[0].shown, 120);
  EXPECT_EQ(panel.paramRows[1].shown, 80);
  // Row 12 is the last of the thirteen, so the first two and this one pin both ends of the
  // parameter order.
  EXPECT_EQ(panel.paramRows[12].shown, 7);
  EXPECT_EQ(ColorOf(panel.paramRows[0].row->Find("num", 1, false)), Color::kWhite);
  // SetChara also copies the values into baseStatus, the snapshot that a later comparison works
  // from.
  EXPECT_EQ(panel.baseStatus.str, 120);
}

TEST_F(StatusPanelTest, TheRingFillsWithTheLevelsExperienceAndIsFullAtTheCap) {
  struct Case {
    int32_t level;
    int32_t exp;
    float angle;
    const char* next;
  };
  // Level 10 runs from 13,000 to 15,400, a span of 2,400. At 14,200 half of it is done and the
  // ring stands at pi. With 20,000 the ring stops at a full turn, but the number isn't limited:
  // 15,400 - 20,000 = -4,600. At level 119 the experience already reaches the next level, which
  // leaves 0.
  const Case cases[] = {{10, 13000, 0.0f, "2400"},
                        {10, 14200, vrx::kPi, "1200"},
                        {119, 1476000, 2.0f * vrx::kPi, "0"},
                        {120, 1476000, 2.0f * vrx::kPi, "0"},
                        {10, 20000, 2.0f * vrx::kPi, "-4600"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    StatusPanel& panel = Panel(0x3);
    Current().level = c.level;
    // Level and experience are set separately, so a case can hold a pair that doesn't match, such
    // as level 10 with 20,000.
    Current().exp = c.exp;
    panel.SetChara(kChara);
    EXPECT_FLOAT_EQ(static_cast<vrx::ui::Circle*>(Under("level_root", "gauge"))->beginAngle.current, c.angle);
    EXPECT_EQ(Shown(Under("next", "num")), c.next);
  }
}

TEST_F(StatusPanelTest, ComparingShowsTheSnapshotGreenAboveAndRedBelowTheCurrentValues) {
  StatusPanel& panel = Panel(0x3c);
  panel.SetChara(kChara);
  struct Case {
    int32_t snapshot;
    Color color;
  };
  const Case cases[] = {{130, Color::kIncrease}, {110, Color::kDecrease}, {120, Color::kWhite}};
  for (const Case& c : cases) {
    panel.baseStatus.str = c.snapshot;
    // The offset of 130 makes a snapshot of 120 give a maximum HP of 250, the roster's own value.
    // The same three cases then go above, below and level with the current value for both numbers.
    panel.baseStatus.maxHp = c.snapshot + 130;
    // The snapshot is edited here and the roster is left alone, so the colours tell how the edited
    // values compare with the character's present ones.
    panel.UpdateParams(true);
    vrx::ui::Item* str = panel.paramRows[0].row->Find("num", 1, false);
    EXPECT_EQ(Shown(str), std::to_string(c.snapshot));
    EXPECT_EQ(ColorOf(str), c.color) << c.snapshot;
    EXPECT_EQ(panel.paramRows[0].shown, c.snapshot);
    EXPECT_EQ(Shown(Under("hp_root", "max_num")), std::to_string(c.snapshot + 130));
    EXPECT_EQ(ColorOf(Under("hp_root", "max_num")), c.color) << c.snapshot;
    // The gauges and current values stay.
    EXPECT_EQ(Shown(Under("hp_root", "current_num")), "250");
  }
  // Without comparing, the numbers return to the roster's values and to white, although the
  // snapshot still holds the last edit.
  panel.UpdateParams(false);
  vrx::ui::Item* str = panel.paramRows[0].row->Find("num", 1, false);
  EXPECT_EQ(Shown(str), "120");
  EXPECT_EQ(ColorOf(str), Color::kWhite);
  EXPECT_EQ(Shown(Under("hp_root", "max_num")), "250");
  EXPECT_EQ(ColorOf(Under("hp_root", "max_num")), Color::kWhite);
  // Rows past the last are ignored.
  panel.SetParamValue(13, 5, false, 0);
}

TEST_F(StatusPanelTest, ACharacterWithoutRosterStatusLeavesThePanelAsItWas) {
  StatusPanel& panel = Panel(0x3c);
  panel.SetChara(kChara);
  // The 99 is a marker: if SetChara took a new snapshot despite the missing status, it would be
  // overwritten.
  panel.baseStatus.str = 99;
  Current().chrId = tenvo::battle::Status::kUnusedChrId;
  panel.SetChara(kChara);
  EXPECT_EQ(Shown(Under("hp_root", "current_num")), "250");
  EXPECT_EQ(panel.baseStatus.str, 99);
  panel.UpdateParams(true);
  // UpdateParams also finds no status and returns before the snapshot's 99 reaches the row.
  EXPECT_EQ(panel.paramRows[0].shown, 120);

  StatusPanel missing;
  // No layout is registered under this id, so Create fails and the calls after it work on a panel
  // that has no items.
  missing.layoutId = kLayoutId + 7;
  EXPECT_FALSE(missing.Create(0x3f));
  missing.SetChara(kChara);
  missing.UpdateParams(true);
}

}  // namespace
}  // namespace ui_status_panel_test

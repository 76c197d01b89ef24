// The battle HUD's information panels over a HUD layout built in the test, with the balloon
// tests' font so that texts have widths and lines: the quest objective with the navigation
// option, the place name, the idle and timed tips, the realtime help, the key help strips and
// the command notice sign. The panels read what the tests hand them; no clock but the frames.
#include "battleflow/hud/battleflow_hud_panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/text/font.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_quest.h"
#include "datatable/text/datatable_tips.h"
#include "datatable/world/datatable_place.h"
#include "support/output_capture.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/popup_layout.h"
#include "ui/panels/ui_plugin.h"
#include "vrx/core/datatable/table_fixture.h"

namespace battleflow_hud_panels_test {
namespace {

using tenvo::battle::CommandNoticeSign;
using tenvo::battle::Hud;
using tenvo::battle::HudPanels;
using tenvo::battle::KeyHelp;
using tenvo::battle::QuestNaviPanel;
using tenvo::battle::TipsPanel;

// The same number has to go to RegisterLayout and to CreateLayout, since Build creates the layout
// by this id and not by its path.
constexpr int32_t kHudLayoutId = 14;
constexpr float kFrame = 0.05f;

// Puts one layout item together as JSON text. `children` is a list already joined with commas,
// without its brackets. `extra` is pasted in unchanged after the alpha, so it has to bring its own
// leading comma. Nothing is escaped: names with quotes or backslashes would break the JSON.
std::string Node(const char* type, const std::string& name, const std::string& children = "",
                 const std::string& extra = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 654, "alpha": 1)" + extra;
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}
std::string Null(const std::string& name, const std::string& children = "") {
  return Node(game_test::kNullType, name, children);
}
std::string Sprite(const std::string& name) { return Node(game_test::kSpriteType, name); }
// Text items carry a box and a font size besides the common keys, passed through `extra`. Tests
// that compare a frame's width with its text rely on the bounds measured for these items.
std::string Text(const std::string& name) {
  return Node(game_test::kTextType, name, "", R"(, "width": 1600, "height": 1000, "font_size": 48)");
}

// Writes the whole HUD as one JSON document. The item names are what the panels and the tests
// search for, so renaming one here makes a lookup fail. Several names occur more than once: "text"
// in the quest, tips and help parts, "main" in the quest list and the command ring, "button_combi"
// at the top level and in the ring. With `placeOutClip` false the "place_out" clip is left out.
std::string HudLayout(bool placeOutClip) {
  const std::string quest = Null("quest_list", Null("main", Text("text") + ", " + Sprite("icon")));
  const std::string place = Null("place_name", Sprite("frame") + ", " + Text("name") + ", " + Null("line") + ", " +
                                                   Null("gears", Null("1") + ", " + Null("2") + ", " + Null("3")));
  const std::string tips = Null("tips", Text("title") + ", " + Text("text"));
  const std::string help = Null("realtime_help", Null("pivot", Sprite("base") + ", " + Text("text")));
  const std::string keys = Null("key_help_btl", Sprite("help") + ", " + Sprite("sbreak") + ", " + Sprite("sub_info")) +
                           ", " + Sprite("key_help_skip") + ", " + Sprite("note_shortcut") + ", " +
                           Sprite("key_help_sub") + ", " + Sprite("button_combi");
  std::string commands;
  for (const char* name : {"attack_icon", "craft_icon", "arts_icon", "overdrive_icon", "button_a", "button_x",
                           "button_y", "button_b"}) {
    commands += (commands.empty() ? "" : ", ") + Sprite(name);
  }
  // The ring's main item has parts a notice sign must hide (base, fbtl, button_combi) beside the
  // command icons and buttons under cbtl, of which it keeps some.
  const std::string main = Null("main", Sprite("base") + ", " + Null("fbtl") + ", " + Sprite("button_combi") + ", " +
                                            Null("cbtl", commands));
  const std::string ring = Null("command", Null("pivot_main", main));
  const std::string clips = placeOutClip ? R"({"name": "place_in", "end_time": 0.5}, {"name": "place_out", "end_time": 0.5})"
                                         : R"({"name": "place_in", "end_time": 0.5})";
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0, "alpha": 1, "children": [)" +
         Null("field", quest + ", " + place + ", " + tips) + ", " + help + ", " + keys + ", " + ring +
         R"(]}, "AnimationClips": [)" + clips + "]}";
}

class HudPanelsTest : public game_test::GameFixture {
 protected:
  // The popup font is written before Initialize, and the instance is set before any layout is
  // built, because the tests need texts with measured widths.
  void SetUp() override {
    GameFixture::SetUp();
    popup_test::WritePopupFont();
    vrx::Font::SetInstance(&font_);
    ASSERT_EQ(font_.Initialize(), 0);
  }
  // Goes from user to used: the panels were built on the layout's items, so they go before it, and
  // the font goes after the texts. A test that never calls Build has no layout, hence the null
  // check.
  void DestroyGameObjects() override {
    panels_.reset();
    if (layout_ != nullptr) ui_->ReleaseLayout(layout_);
    font_.Finalize();
    vrx::Font::SetInstance(nullptr);
  }
  // Tests that need other widgets or tables set up load them around this call. The layout is
  // registered before it is created, and the panels come last because they are given the finished
  // layout.
  void Build(bool placeOutClip = true) {
    WriteLayout("layout/btl_hud.lay", HudLayout(placeOutClip));
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_hud.lay", kHudLayoutId));
    layout_ = ui_->CreateLayout(kHudLayoutId, 1, true);
    ASSERT_NE(layout_, nullptr);
    panels_ = std::make_unique<HudPanels>(layout_, &hud_);
  }
  // Searches everything captured so far and not just the latest line, so a test has to look for a
  // message that nothing earlier in it could have written.
  bool WasLogged(const std::string& part) const { return capture_.Debugger().find(part) != std::string::npos; }

  // Searches the whole tree from the root. For a name that occurs more than once, use Under with a
  // parent that tells the items apart.
  vrx::ui::Item* Item(const char* name) const { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  // The parent has to exist in the layout, because its result is used without a check.
  vrx::ui::Item* Under(const char* parent, const char* name) const {
    return Item(parent)->Find(name, vrx::ui::kFindWholeTree, false);
  }
  // `frames` frames of the UI after the widget's own step.
  template <typename Step>
  void Run(int frames, Step step) {
    // The widget steps first and the UI moves afterwards, so a fade started by a step already
    // advances in that same frame. A 0.1 s fade therefore stands at one half after a single pass.
    for (int i = 0; i < frames; ++i) {
      step();
      ui_->Update(kFrame);
    }
  }
  // Adds a half before cutting off, because a quotient such as 0.35 / 0.05 may come out just below
  // 7 in floating point and would otherwise lose a frame.
  static int Frames(float seconds) { return static_cast<int>(seconds / kFrame + 0.5f); }

  test::OutputCapture capture_;
  vrx::Font font_;
  // The panels get a pointer to it, so it is declared before them and outlives them. Tests put
  // requests in here, and a panel answers them at its next Update.
  Hud hud_;
  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<HudPanels> panels_;
};

// ---- Quest navigation ----

TEST_F(HudPanelsTest, NavigationOptionFadesTheObjectiveWithThePlayersMovementAndATurnBattleHidesIt) {
  Build();
  QuestNaviPanel& navi = panels_->questNavi;
  QuestNaviPanel::Inputs in;
  in.naviText = "Find the lost cat";
  // Holds `in` by reference: a field changed between two runs reaches the panel at its next frame.
  auto step = [&] { navi.Update(kFrame, in); };
  vrx::ui::Item* main = Under("quest_list", "main");
  struct Case {
    int32_t mode;
    bool moving;
    bool turnBattle;
    float alpha;
  };
  // Mode 7 is none of the known modes and behaves like kModeAlways. The two turn battle rows use
  // modes that would otherwise show the text, so the zero alpha can only come from the battle.
  const Case cases[] = {
      {QuestNaviPanel::kModeAlways, true, false, 1.0f},   {QuestNaviPanel::kModeStanding, false, false, 1.0f},
      {QuestNaviPanel::kModeStanding, true, false, 0.0f}, {QuestNaviPanel::kModeMoving, false, false, 0.0f},
      {QuestNaviPanel::kModeMoving, true, false, 1.0f},   {QuestNaviPanel::kModeNever, false, false, 0.0f},
      {7, true, false, 1.0f},                             {QuestNaviPanel::kModeAlways, false, true, 0.0f},
      {QuestNaviPanel::kModeStanding, false, true, 0.0f},
  };
  for (const Case& c : cases) {
    in.displayMode = c.mode;
    in.playerMoving = c.moving;
    in.turnBattle = c.turnBattle;
    // One second, far longer than the 0.2 s fade, so each case ends settled whatever alpha the
    // case before it left.
    Run(20, step);
    EXPECT_FLOAT_EQ(main->alpha.current, c.alpha) << c.mode << c.moving << c.turnBattle;
    // The option works through the alpha alone. Hiding the item is kept for having no objective at
    // all, which the next test covers.
    EXPECT_FALSE(main->IsHidden());
  }
  auto* text = static_cast<vrx::ui::Text*>(Under("quest_list", "text"));
  EXPECT_STREQ(text->GetText(), "Find the lost cat");

  // Standing while shown, the player starts moving: half faded after 0.1 s, gone after 0.2 s, and
  // back over 0.2 s once the player stops.
  in = QuestNaviPanel::Inputs{false, QuestNaviPanel::kModeStanding, false, in.naviText};
  // The last case ended faded out by its turn battle, so the text first needs time to come back
  // in.
  Run(20, step);
  ASSERT_FLOAT_EQ(main->alpha.current, 1.0f);
  in.playerMoving = true;
  Run(2, step);
  EXPECT_NEAR(main->alpha.current, 0.5f, 1e-4f);
  Run(2, step);
  EXPECT_FLOAT_EQ(main->alpha.current, 0.0f);
  in.playerMoving = false;
  Run(2, step);
  EXPECT_NEAR(main->alpha.current, 0.5f, 1e-4f);
  Run(2, step);
  EXPECT_FLOAT_EQ(main->alpha.current, 1.0f);
}

TEST_F(HudPanelsTest, ANewObjectiveSlidesTheOldTextLeftBeforeTheNewOneComesIn) {
  Build();
  QuestNaviPanel& navi = panels_->questNavi;
  static const char kFirst[] = "Reach the harbour";
  static const char kSecond[] = "Talk to the mayor";
  QuestNaviPanel::Inputs in;
  auto step = [&] { navi.Update(kFrame, in); };
  vrx::ui::Item* main = Under("quest_list", "main");
  auto* text = static_cast<vrx::ui::Text*>(Under("quest_list", "text"));
  Run(5, step);
  EXPECT_TRUE(main->IsHidden());  // no objective, nothing shown

  in.naviText = kFirst;
  Run(10, step);
  EXPECT_EQ(navi.stateMachine.GetCurrentState(), QuestNaviPanel::kShown);
  EXPECT_STREQ(text->GetText(), kFirst);
  EXPECT_FLOAT_EQ(main->translation.current.x, 0.0f);

  in.naviText = kSecond;
  // After 0.15 s the panel is still on its way out: the old text stays in place while it slides
  // left and shrinks. Changing the text at once would show the new objective on the leaving panel.
  Run(3, step);
  EXPECT_EQ(navi.stateMachine.GetCurrentState(), QuestNaviPanel::kLeaving);
  EXPECT_STREQ(text->GetText(), kFirst);
  EXPECT_LT(main->translation.current.x, 0.0f);
  EXPECT_LT(navi.slide.current, 1.0f);
  Run(3, step);
  EXPECT_FLOAT_EQ(main->translation.target.x, QuestNaviPanel::kSlideAway);
  // Long enough to finish leaving, change the text and slide back in, so position and alpha are
  // both at rest again.
  Run(10, step);
  EXPECT_EQ(navi.stateMachine.GetCurrentState(), QuestNaviPanel::kShown);
  EXPECT_STREQ(text->GetText(), kSecond);
  EXPECT_FLOAT_EQ(main->translation.current.x, 0.0f);
  EXPECT_FLOAT_EQ(main->alpha.current, 1.0f);

  // The objective gone: the text leaves and the panel hides.
  in.naviText = nullptr;
  // A null objective also goes through the leaving state first, so the item is hidden only once
  // the slide is over.
  Run(10, step);
  EXPECT_EQ(navi.stateMachine.GetCurrentState(), QuestNaviPanel::kHidden);
  EXPECT_TRUE(main->IsHidden());
}

// ---- Place name ----

TEST_F(HudPanelsTest, APlaceNameComesInWithItsFrameAndGearsAndLeavesAfterItsClip) {
  Build();
  tenvo::datatable::PlaceTableData place{};
  place.displayName = "Harbour";
  auto step = [&] { panels_->placeName.Update(kFrame, hud_.placeName); };
  vrx::ui::Item* panel = Under("field", "place_name");
  // The flag uses itself up: it eats one Show, and the second Show of the same place further down
  // comes through although the test never clears it.
  hud_.placeName.skipOnce = true;
  hud_.placeName.Show(&place);  // swallowed
  Run(2, step);
  EXPECT_EQ(hud_.placeName.state, Hud::PlaceName::kResting);
  EXPECT_TRUE(panel->IsHidden());

  hud_.placeName.Show(&place);
  Run(1, step);
  EXPECT_EQ(hud_.placeName.state, Hud::PlaceName::kIn);
  EXPECT_FALSE(panel->IsHidden());
  auto* name = static_cast<vrx::ui::Text*>(Under("place_name", "name"));
  EXPECT_STREQ(name->GetText(), "Harbour");
  // Elements 0 and 2 are the left and right edges of the measured text. The check for a positive
  // width matters, since with an unmeasured text the frame comparison would only test the constant
  // 200.
  const float nameWidth = static_cast<float>(name->textBounds[2] - name->textBounds[0]);
  ASSERT_GT(nameWidth, 0.0f);
  EXPECT_FLOAT_EQ(static_cast<vrx::ui::Sprite*>(Under("place_name", "frame"))->width, nameWidth + 200.0f);
  EXPECT_TRUE(layout_->IsAnimationClipPlaying("place_in"));

  Run(Frames(2.0f), step);  // 2.05 s in
  // The two speeds have opposite signs, so the large gear turns against the small ones.
  EXPECT_FLOAT_EQ(panels_->placeName.smallGears.speed.current, 0.8726646f);
  EXPECT_FLOAT_EQ(panels_->placeName.largeGear.speed.current, -0.5235988f);
  // Gear 2 must have turned before the ratio is compared: two gears standing at zero would satisfy
  // it too. With 6 and 4 teeth, a turn of 1.0 on gear 2 means -1.5 on gear 3.
  EXPECT_NE(Under("gears", "2")->eulerAngles.z, 0.0f);
  // The partner turns the other way at the ratio of the teeth.
  EXPECT_NEAR(Under("gears", "3")->eulerAngles.z, -Under("gears", "2")->eulerAngles.z * (6.0f / 4.0f), 1e-4f);
  Run(Frames(0.35f), step);  // 2.4 s in
  EXPECT_EQ(hud_.placeName.state, Hud::PlaceName::kIn);
  // 2.65 s in. Together with the check at 2.4 s this pins the change to the out state between the
  // two times.
  Run(Frames(0.25f), step);
  EXPECT_EQ(hud_.placeName.state, Hud::PlaceName::kOut);
  EXPECT_TRUE(layout_->IsAnimationClipPlaying("place_out"));
  // Longer than the 0.5 s the layout gives the "place_out" clip, whose end brings the panel to
  // rest.
  Run(Frames(0.6f), step);
  EXPECT_EQ(hud_.placeName.state, Hud::PlaceName::kResting);
  EXPECT_TRUE(panel->IsHidden());
}

TEST_F(HudPanelsTest, AMissingOutClipCountsAsFinishedAndAResetHidesThePlaceAtOnce) {
  Build(false);
  tenvo::datatable::PlaceTableData place{};
  place.displayName = "Harbour";
  auto step = [&] { panels_->placeName.Update(kFrame, hud_.placeName); };
  hud_.placeName.Show(&place);
  // The rest of the stay goes frame by frame in the loop below. Without a clip the out state is
  // over within two more frames, and a fixed count could step right past it.
  Run(Frames(2.5f), step);
  while (hud_.placeName.state == Hud::PlaceName::kIn) Run(1, step);
  EXPECT_EQ(hud_.placeName.state, Hud::PlaceName::kOut);
  Run(2, step);
  EXPECT_EQ(hud_.placeName.state, Hud::PlaceName::kResting);
  // The message says that the UI animation clip was not found, with its name in brackets.
  EXPECT_TRUE(WasLogged("UIアニメーションクリップが見つかりません(place_out)"));

  hud_.placeName.Show(&place);
  Run(3, step);
  // Called while the place is still coming in: one frame later it is at rest and hidden, with no
  // out state in between.
  hud_.placeName.Reset();
  Run(1, step);
  EXPECT_EQ(hud_.placeName.state, Hud::PlaceName::kResting);
  EXPECT_TRUE(Under("field", "place_name")->IsHidden());
}

// ---- Tips ----

class HudTipsTest : public HudPanelsTest {
 protected:
  // Writes the rows as a table file and loads it through the tips holder. Call it before Idle,
  // which copies `table_` into the inputs. An empty list still gives a table, only one without
  // tips.
  void LoadTips(const std::vector<table_test::Row>& rows) {
    WriteFile("table/t_tips.tbl",
              table_test::TableBytes({{"TipsTableData", sizeof(tenvo::datatable::TipsTableData), rows, {}}}));
    tables_.CreateHolders();
    tables_.GetHolder(tenvo::datatable::kHolderTips)->Load("table/t_tips.tbl");
    table_ = tables_.GetTipsTable();
    ASSERT_NE(table_, nullptr);
  }
  // The offsets are those of the fields in TipsTableData and have to follow it if it changes. The
  // flag is relative to the game flags' base: 3 here is scenario flag 7503.
  static table_test::Row TipRow(uint16_t id, uint16_t gameFlag, const char* title, const char* text) {
    table_test::Row row;
    row.U16(0, id).U16(2, gameFlag).Str(40, title).Str(48, text);
    return row;
  }
  // Inputs that meet every condition for an idle showing except the waiting time. `hasPlayerInput`
  // stays unset, which counts as no input.
  TipsPanel::Inputs Idle(float idleSeconds, float tipSeconds) {
    TipsPanel::Inputs in;
    in.tipsOn = true;
    in.fieldIdle = true;
    in.idleSeconds = idleSeconds;
    in.tipSeconds = tipSeconds;
    in.table = table_;
    // The panel draws from the fixture's own generator and so moves it on. Expected orders depend
    // on the state it has just before a showing.
    in.random = &random_;
    return in;
  }
  // The tips the table makes available, in the order a showing puts them.
  std::vector<uint16_t> ShownOrder() const {
    std::vector<uint16_t> ids;
    // The panel's list holds pointers to table rows, already in the order of the showing.
    for (const tenvo::datatable::TipsTableData* tip : panels_->tips.tips) ids.push_back(tip->id);
    return ids;
  }

  // The order a showing must give `ids` (the tips' ids, their flags the same numbers): a uniform
  // permutation drawn as i = 1 to n - 1 changing place with a uniform index 0 to i, then the tips
  // whose flag is set after the others, each group in that order.
  static std::vector<uint16_t> SeededOrder(std::vector<uint16_t> ids, std::mt19937 random,
                                           const std::set<uint16_t>& seen) {
    // `random` came in by value, so predicting an order leaves the caller's generator where it
    // was. The number of draws, their ranges and the uint64_t result type all have to match the
    // panel's: any difference can take other values from the generator and change the order from
    // there on.
    for (uint64_t i = 1; i < ids.size(); ++i) {
      std::swap(ids[i], ids[std::uniform_int_distribution<uint64_t>(0, i)(random)]);
    }
    // Keeps the drawn order within both groups. Drawn as 5, 1, 2, 4 with 2 and 5 seen, the list
    // becomes 1, 4, 5, 2.
    std::stable_partition(ids.begin(), ids.end(), [&seen](uint16_t id) { return seen.count(id) == 0; });
    return ids;
  }
  // A list of `count` tips with every third one seen shows in the seeded order.
  void ExpectSeededOrder(uint16_t count) {
    std::vector<table_test::Row> rows;
    std::vector<uint16_t> ids;
    std::set<uint16_t> seen;
    for (uint16_t id = 1; id <= count; ++id) {
      // Each tip gets its own id as its flag number, which lets SeededOrder look flags up by id.
      rows.push_back(TipRow(id, id, "T", "t"));
      ids.push_back(id);
      if (id % 3 == 0) {
        // Game flags are numbered from 7500 by the table.
        scripts_.SetScenarioFlag(7500u + id);
        seen.insert(id);
      }
    }
    LoadTips(rows);
    Build();
    // Has to be worked out before the first frame, because the showing advances `random_`.
    const std::vector<uint16_t> expected = SeededOrder(ids, random_, seen);
    // A threshold of zero starts the showing within the three frames, and a second per tip keeps
    // the list from moving on meanwhile.
    TipsPanel::Inputs in = Idle(0.0f, 1.0f);
    Run(3, [&] { panels_->tips.Update(kFrame, in); });
    ASSERT_EQ(hud_.tips.state, Hud::Tips::kShowing);
    EXPECT_EQ(ShownOrder(), expected);
  }

  const tenvo::datatable::TipsTable* table_ = nullptr;
  // A fixed seed, so a failing order comes out the same on every run.
  std::mt19937 random_{1234};
};

TEST_F(HudTipsTest, StandingIdlePastTheThresholdShowsTheFirstTipAndAnyInputFadesItOut) {
  LoadTips({TipRow(1, 0, "Camp", "Rest at camp."), TipRow(2, 0, "Dash", "Hold the stick.")});
  Build();
  // 100 s per tip, so no rotation changes the text during this test.
  TipsPanel::Inputs in = Idle(8.0f, 100.0f);
  auto step = [&] { panels_->tips.Update(kFrame, in); };
  vrx::ui::Item* panel = Under("field", "tips");
  // 7 s of waiting, one frame of input and 7.9 s more. Without the input starting the count over,
  // the 8 s threshold would have passed long before the end.
  Run(Frames(7.0f), step);
  in.hasPlayerInput = [] { return true; };
  Run(1, step);
  in.hasPlayerInput = nullptr;
  Run(Frames(7.9f), step);
  EXPECT_EQ(hud_.tips.state, Hud::Tips::kIdle);
  EXPECT_TRUE(panel->IsHidden());

  // Nothing counts while tips are off or the field is busy.
  for (bool tipsOn : {false, true}) {
    // Each pass takes away one condition and leaves the other: first the option off on an idle
    // field, then the option on with a busy field.
    in.tipsOn = tipsOn;
    in.fieldIdle = !tipsOn;
    Run(Frames(1.0f), step);
    EXPECT_EQ(hud_.tips.state, Hud::Tips::kIdle);
  }
  in = Idle(8.0f, 100.0f);

  // The count was held and not cleared by the two pauses: 7.9 s from before and 0.2 s now pass the
  // 8 s threshold.
  Run(Frames(0.2f), step);
  ASSERT_EQ(hud_.tips.state, Hud::Tips::kShowing);
  EXPECT_FALSE(panel->IsHidden());
  EXPECT_FLOAT_EQ(panel->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(panel->translation.start.y, TipsPanel::kPanelStartY);
  Run(Frames(0.5f), step);
  EXPECT_FLOAT_EQ(panel->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(panel->translation.current.x, TipsPanel::kPanelX);
  EXPECT_FLOAT_EQ(panel->translation.current.y, TipsPanel::kPanelY);
  // The list is shuffled, so either tip may come first. The title is checked against whichever
  // did.
  const uint16_t first = panels_->tips.tips[0]->id;
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Under("tips", "title"))->GetText(), first == 1 ? "Camp" : "Dash");

  in.hasPlayerInput = [] { return true; };
  Run(2, step);
  EXPECT_EQ(hud_.tips.state, Hud::Tips::kHiding);
  in.hasPlayerInput = nullptr;
  // One frame beyond the 0.2 s fade, for the step that notices its end and hides the panel.
  Run(Frames(0.2f) + 1, step);
  EXPECT_EQ(hud_.tips.state, Hud::Tips::kIdle);
  EXPECT_TRUE(panel->IsHidden());
}

TEST_F(HudTipsTest, UnseenTipsComeFirstInShuffledOrderAndEveryShownTipIsMarkedSeen) {
  LoadTips({TipRow(1, 1, "A", "a"), TipRow(2, 2, "B", "b"), TipRow(3, 3, "C", "c"), TipRow(4, 4, "D", "d"),
            TipRow(5, 5, "E", "e"), TipRow(6, 6, "F", "f")});
  Build();
  // Game flags are numbered from 7500 by the table.
  for (uint32_t seen : {7502u, 7505u}) scripts_.SetScenarioFlag(seen);
  // Computed before any frame runs, while `random_` is still in the state the panel will draw
  // from.
  const std::vector<uint16_t> expected = SeededOrder({1, 2, 3, 4, 5, 6}, random_, {2, 5});

  TipsPanel::Inputs in = Idle(0.0f, 1.0f);
  auto step = [&] { panels_->tips.Update(kFrame, in); };
  Run(3, step);
  ASSERT_EQ(hud_.tips.state, Hud::Tips::kShowing);
  EXPECT_EQ(ShownOrder(), expected);
  // The tips rotate every second, wrapping at the end; each one shown is marked seen.
  Run(Frames(6.0f), step);
  for (uint32_t flag = 7501; flag <= 7506; ++flag) EXPECT_TRUE(scripts_.GetScenarioFlag(flag)) << flag;
  // Six changes in a list of six lead back to the start: (0 + 6) % 6 = 0. The few frames shown
  // before the 6 s are too short for a seventh.
  EXPECT_EQ(panels_->tips.index, 0u);

  // All seen now: the next showing keeps the shuffled order.
  in.hasPlayerInput = [] { return true; };
  // The input lasts beyond the fade-out. With a threshold of zero, an earlier end could let a new
  // showing begin before the idle state is checked.
  Run(Frames(0.5f), step);
  in.hasPlayerInput = nullptr;
  ASSERT_EQ(hud_.tips.state, Hud::Tips::kIdle);
  // The first showing has moved `random_` on, so this copy predicts the second shuffle. It starts
  // again from the table's order 1 to 6 and not from the order shown last.
  const std::vector<uint16_t> shuffled = SeededOrder({1, 2, 3, 4, 5, 6}, random_, {});
  Run(3, step);
  ASSERT_EQ(hud_.tips.state, Hud::Tips::kShowing);
  EXPECT_EQ(ShownOrder(), shuffled);
}

// A list of at most 32 tips and a longer one follow the same order rule.
TEST_F(HudTipsTest, AShortListShowsInTheSeededStableOrder) { ExpectSeededOrder(10); }
TEST_F(HudTipsTest, ALongListShowsInTheSeededStableOrder) { ExpectSeededOrder(40); }

TEST_F(HudTipsTest, BodiesOfFewerThanFiveLinesAreSpacedAndNoTipsMeansNoShowing) {
  LoadTips({TipRow(1, 0, "A", "a")});
  Build();
  struct Case {
    const char* body;
    int32_t spacing;
  };
  const Case cases[] = {{"one\ntwo\nthree\nfour\nfive", 0}, {"one\ntwo\nthree\nfour", 10}, {"one", 10}};
  auto* text = static_cast<vrx::ui::Text*>(Under("tips", "text"));
  for (const Case& c : cases) {
    tenvo::datatable::TipsTableData row{};
    row.title = "T";
    row.text = c.body;
    // Called directly, without a showing or a frame, so the spacing seen is that of this body
    // alone. Four line breaks make five lines and no extra spacing, three make four lines and a
    // spacing of 10.
    panels_->tips.ShowTip(row, true);
    EXPECT_EQ(text->lineSpacing, c.spacing) << c.body;
  }

  // A table without available tips: the showing goes straight back to idle.
  scripts_.SetScenarioFlag(tenvo::datatable::kNoTipsScenarioFlag);
  TipsPanel::Inputs in = Idle(0.0f, 1.0f);
  Run(5, [&] { panels_->tips.Update(kFrame, in); });
  EXPECT_TRUE(Under("field", "tips")->IsHidden());
  // The table still has its one row, so the empty list is the scenario flag's doing.
  EXPECT_TRUE(panels_->tips.tips.IsEmpty());
}

TEST_F(HudTipsTest, AScriptsTipShowsForItsSecondsThenFades) {
  LoadTips({});
  Build();
  TipsPanel::Inputs in;  // tips off: only the script shows one
  auto step = [&] { panels_->tips.Update(kFrame, in); };
  Run(2, step);
  hud_.ShowTimedTips("Camp", "Rest at camp.", 7510, 1.0f);
  // The flag is set by the call itself, before any frame. It is given as a full scenario flag
  // number, unlike the relative numbers in the table.
  EXPECT_TRUE(scripts_.GetScenarioFlag(7510));
  Run(1, step);
  EXPECT_EQ(hud_.tips.state, Hud::Tips::kTimed);
  EXPECT_FALSE(Under("field", "tips")->IsHidden());
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Under("tips", "text"))->GetText(), "Rest at camp.");
  // 0.85 s after the showing began, still within its one second; the next run brings it to 1.15 s,
  // past the end but still inside the fade.
  Run(Frames(0.8f), step);
  EXPECT_EQ(hud_.tips.state, Hud::Tips::kTimed);
  Run(Frames(0.3f), step);
  EXPECT_EQ(hud_.tips.state, Hud::Tips::kHiding);

  // Closing the windows hides a shown tip too; the HUD's reset puts the machine back to idle.
  hud_.ShowTimedTips("Camp", "Rest at camp.", 0, 5.0f);
  Run(2, step);
  // The request takes effect at the next Update and does not wait for the 5 s to run out.
  hud_.tips.Request(Hud::Tips::kHiding);
  Run(1, step);
  EXPECT_EQ(hud_.tips.state, Hud::Tips::kHiding);
  // Unlike hiding, this skips the fade: a single frame later the panel is idle and hidden.
  hud_.ResetPanels();
  Run(1, step);
  EXPECT_EQ(hud_.tips.state, Hud::Tips::kIdle);
  EXPECT_TRUE(Under("field", "tips")->IsHidden());
}

// ---- Realtime help ----

TEST_F(HudPanelsTest, ARealtimeHelpOfDurationZeroStaysUntilHiddenAndATimedOneLeaves) {
  Build();
  auto step = [&] { panels_->realtimeHelp.Update(kFrame); };
  vrx::ui::Item* panel = Item("realtime_help");
  // The second pass starts from the panel the first one hid, so it also shows that a help can come
  // up again.
  for (int32_t duration : {0, 2}) {
    SCOPED_TRACE(duration);
    hud_.ShowRealtimeHelp("Press X to guard", 0, duration);
    Run(1, step);
    EXPECT_EQ(hud_.realtimeHelp.state, Hud::RealtimeHelp::kIn);
    EXPECT_FALSE(panel->IsHidden());
    EXPECT_FLOAT_EQ(Under("realtime_help", "pivot")->translation.start.x, -40.0f);
    auto* text = static_cast<vrx::ui::Text*>(Under("realtime_help", "text"));
    EXPECT_STREQ(text->GetText(), "Press X to guard");
    const float width = static_cast<float>(text->textBounds[2] - text->textBounds[0]);
    EXPECT_FLOAT_EQ(static_cast<vrx::ui::Sprite*>(Under("realtime_help", "base"))->width, width + 130.0f);
    Run(Frames(0.3f), step);
    EXPECT_EQ(hud_.realtimeHelp.state, Hud::RealtimeHelp::kShown);
    EXPECT_FLOAT_EQ(panel->alpha.current, 1.0f);
    // Now 2.15 s after the request, and the 2 s help is still shown: its time counts from the end
    // of the entry and not from the request. The 0.35 s in the else branch carry it past its end.
    Run(Frames(1.8f), step);
    EXPECT_EQ(hud_.realtimeHelp.state, Hud::RealtimeHelp::kShown);
    if (duration == 0) {
      Run(Frames(60.0f), step);
      EXPECT_EQ(hud_.realtimeHelp.state, Hud::RealtimeHelp::kShown);
      // A duration of zero has no end of its own, so this call is the only thing here that takes
      // the help away.
      hud_.HideRealtimeHelp();
      Run(2, step);
    } else {
      Run(Frames(0.35f), step);
    }
    EXPECT_EQ(hud_.realtimeHelp.state, Hud::RealtimeHelp::kOut);
    Run(Frames(0.1f) + 1, step);
    EXPECT_EQ(hud_.realtimeHelp.state, Hud::RealtimeHelp::kHidden);
    EXPECT_TRUE(panel->IsHidden());
  }
}

TEST_F(HudPanelsTest, RealtimeHelpByKeySetsItsFlagAndAKeyWithoutARowShowsNothing) {
  WriteFile("table/t_help.tbl",
            table_test::TableBytes({{"RealTimeHelpTableData", 16,
                                     {table_test::Row().I32(0, 5).U32(4, 120).Str(8, "Dash"),
                                      table_test::Row().I32(0, 6).U32(4, 0x8000).Str(8, "Guard")},
                                     {}}}));
  tables_.CreateHolders();
  tables_.GetHolder(tenvo::datatable::kHolderHelp)->Load("table/t_help.tbl");
  Build();
  EXPECT_FALSE(panels_->realtimeHelp.Show(9));
  // A failed lookup must not leave a request behind, or the next Update would bring up a help
  // without a text.
  EXPECT_FALSE(hud_.realtimeHelp.requested);
  EXPECT_TRUE(panels_->realtimeHelp.Show(5));
  EXPECT_TRUE(scripts_.GetScenarioFlag(120));
  // A help shown by its key is of the untimed kind and stays until it is hidden.
  EXPECT_EQ(hud_.realtimeHelp.duration, 0);
  // A flag number out of range is logged and not set; the help still shows.
  EXPECT_TRUE(panels_->realtimeHelp.Show(6));
  // The message reports a scenario flag access out of range, caused by the 0x8000 in the second
  // row.
  EXPECT_TRUE(WasLogged("シナリオフラグ範囲外アクセス"));
  // No frame ran between the two Show calls, so the later request has replaced the earlier one and
  // "Guard" is the text that appears.
  panels_->realtimeHelp.Update(kFrame);
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Under("realtime_help", "text"))->GetText(), "Guard");
  // A reset hides it at once.
  panels_->realtimeHelp.Reset();
  panels_->realtimeHelp.Update(kFrame);
  EXPECT_EQ(hud_.realtimeHelp.state, Hud::RealtimeHelp::kHidden);
  EXPECT_TRUE(Item("realtime_help")->IsHidden());
  // Hiding enters the hide state afresh even on a hidden panel: its fade-out starts again.
  Item("realtime_help")->alpha.Set(1.0f);
  hud_.HideRealtimeHelp();
  panels_->realtimeHelp.Update(kFrame);
  EXPECT_EQ(panels_->realtimeHelp.stateMachine.GetCurrentState(), Hud::RealtimeHelp::kOut);
  EXPECT_FLOAT_EQ(Item("realtime_help")->alpha.target, 0.0f);
  // Only the panel is stepped here and not the UI, so the fade is read from its target and
  // duration; the alpha itself has not moved.
  EXPECT_GT(Item("realtime_help")->alpha.duration, 0.0f);
  hud_.HideRealtimeHelp();
  panels_->realtimeHelp.Update(kFrame);
  // A second request enters the state again and restarts its frame count. Had the first hide
  // simply gone on, the count would be higher than 1.
  EXPECT_EQ(panels_->realtimeHelp.stateMachine.GetFramesInState(), 1);
}

// ---- Key help ----

bool Shown(const vrx::ui::Item* item) { return !item->IsHidden() && item->alpha.current > 0.0f; }
// Dimming is done with the colour and fading with the alpha, so an item can be shown and dimmed at
// once. Red alone is enough to tell.
bool Dimmed(const vrx::ui::Item* item) { return item->color.current.x < 1.0f; }

TEST_F(HudPanelsTest, KeyHelpStripsFollowTheTurnBattlesHudState) {
  Build();
  KeyHelp::Inputs in;
  in.turnBattle = true;
  auto step = [&] { panels_->keyHelp.Update(kFrame, in); };
  struct Case {
    int32_t hudState;
    bool battle;
    bool sub;
  };
  // The strips go by the HUD state: in these four, only state 5 brings the sub strip, and state 2
  // shows neither. Six frames give the fades time to end before each check.
  for (const Case& c : {Case{6, true, false}, Case{5, true, true}, Case{9, true, false}, Case{2, false, false}}) {
    in.hudState = c.hudState;
    Run(6, step);
    EXPECT_EQ(Shown(Item("key_help_btl")), c.battle) << c.hudState;
    EXPECT_EQ(Shown(Item("key_help_sub")), c.sub) << c.hudState;
    EXPECT_FALSE(Shown(Item("note_shortcut")));
  }
  in.hudState = 5;
  in.helpAtLogHead = true;
  in.canOpenHelp = false;
  scripts_.SetScenarioFlag(76);
  Run(6, step);
  // Hiding and dimming are separate results: the help item is faded out here and carries the
  // dimmed colour as well.
  EXPECT_FALSE(Shown(Under("key_help_btl", "help")));
  EXPECT_TRUE(Dimmed(Under("key_help_btl", "help")));
  EXPECT_TRUE(Dimmed(Item("key_help_sub")));
  EXPECT_TRUE(Dimmed(Under("key_help_btl", "sbreak")));
  in.canSBreak = true;
  in.canOpenHelp = true;
  Run(6, step);
  EXPECT_FALSE(Dimmed(Under("key_help_btl", "sbreak")));

  // On the field the note shortcut fades out over 0.1 s while its ring opens, and comes back.
  in = KeyHelp::Inputs{};
  // Default inputs mean no turn battle, which takes the strips to their field side.
  Run(6, step);
  EXPECT_TRUE(Shown(Item("note_shortcut")));
  in.noteShortcutState = 1;
  Run(1, step);
  EXPECT_NEAR(Item("note_shortcut")->alpha.current, 0.5f, 1e-4f);
  Run(3, step);
  EXPECT_FALSE(Shown(Item("note_shortcut")));
  in.noteShortcutState = 0;
  Run(4, step);
  EXPECT_TRUE(Shown(Item("note_shortcut")));
}

// Plain functions, so that the case table can hold them as pointers. The panel asks for the
// partner through this callback.
bool HasPartner() { return true; }
bool NoPartner() { return false; }

TEST_F(HudPanelsTest, TheCombinationPromptHidesUnderFlag51AndLightsOnlyWhenItCanBeAnswered) {
  Build();
  KeyHelp::Inputs in;
  in.playerHasChara = true;
  in.combiPoints = 100;
  auto step = [&] { panels_->keyHelp.Update(kFrame, in); };
  vrx::ui::Item* combi = Item("button_combi");
  struct Case {
    bool flag51;
    int32_t points;
    bool (*partner)();
    bool shown;
    bool lit;
  };
  // The first three rows each fail on one point: the flag, 99 points where 100 are needed, or no
  // partner. The last row has exactly 100, which is enough.
  const Case cases[] = {
      {true, 500, HasPartner, false, false}, {false, 99, HasPartner, true, false},
      {false, 100, NoPartner, true, false},  {false, 100, HasPartner, true, true},
  };
  for (const Case& c : cases) {
    if (c.flag51) scripts_.SetScenarioFlag(KeyHelp::kFlagCombiHidden);
    in.bravePoints = c.points;
    in.hasCombiPartner = c.partner;
    Run(6, step);
    EXPECT_EQ(Shown(combi), c.shown) << c.points;
    // The colour is compared only for a prompt that can be seen; the blinking has to stop in every
    // unlit case, hidden or not.
    if (c.shown) {
      EXPECT_EQ(Dimmed(combi), !c.lit) << c.points;
    }
    EXPECT_EQ(panels_->keyHelp.combiBlink->stop, !c.lit) << c.points;
    // Cleared after each case, or the flag from the first row would keep the prompt hidden in the
    // rest.
    scripts_.ClearScenarioFlag(KeyHelp::kFlagCombiHidden);
  }
  // The last case left the prompt lit and visible, so its disappearance is due to the battle.
  in.turnBattle = true;
  Run(6, step);
  EXPECT_FALSE(Shown(combi));
}

// ---- Command notice sign ----

TEST_F(HudPanelsTest, ANoticeSignShowsOnlyTheAllowedCommandOverADarkBackdrop) {
  Build();
  const std::vector<std::string> all = {"attack_icon", "craft_icon", "arts_icon", "overdrive_icon",
                                        "button_a",    "button_x",   "button_y",  "button_b"};
  struct Case {
    int32_t type;
    std::vector<std::string> visible;
  };
  const Case cases[] = {
      {CommandNoticeSign::kTypeAttack, {"attack_icon", "button_a"}},
      {CommandNoticeSign::kTypeCraft, {"craft_icon", "button_x"}},
      {CommandNoticeSign::kTypeAttackCraft, {"attack_icon", "craft_icon", "button_a", "button_x"}},
      {CommandNoticeSign::kTypeArts, {"arts_icon", "button_y"}},
      {CommandNoticeSign::kTypeOverdrive, {"overdrive_icon", "button_b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Built straight on the layout, without going through the panels. It is destroyed at the end
    // of each pass, so the signs of the five types never overlap.
    CommandNoticeSign sign(layout_, c.type, false);
    ASSERT_NE(sign.copy, nullptr);
    EXPECT_EQ(sign.root->parent, layout_->root);
    EXPECT_FLOAT_EQ(sign.root->depthOffset, 100000.0f);
    // No frame has run yet: the sign starts invisible with a 0.5 s fade-in pending, while its
    // backdrop already has its final darkness.
    EXPECT_FLOAT_EQ(sign.root->alpha.current, 0.0f);
    EXPECT_FLOAT_EQ(sign.root->alpha.target, 1.0f);
    EXPECT_FLOAT_EQ(sign.root->alpha.duration, 0.5f);
    EXPECT_FLOAT_EQ(sign.backdrop->alpha.current, 0.6f);
    EXPECT_FLOAT_EQ(sign.backdrop->color.current.x, 0.0f);
    EXPECT_FLOAT_EQ(sign.backdrop->width, static_cast<float>(layout_->width));
    EXPECT_EQ(sign.copy->flags & 0x40u, 0u);
    for (const char* hidden : {"base", "fbtl", "button_combi"}) {
      EXPECT_TRUE(sign.copy->Find(hidden, vrx::ui::kFindWholeTree, false)->IsHidden()) << hidden;
    }
    // The search starts in the copy, because the ring itself has items of the same names.
    vrx::ui::Item* commands = sign.copy->Find("cbtl", vrx::ui::kFindWholeTree, false);
    for (const std::string& name : all) {
      const bool visible = std::find(c.visible.begin(), c.visible.end(), name) != c.visible.end();
      EXPECT_EQ(commands->Find(name.c_str(), 1, false)->IsHidden(), !visible) << name;
    }
    // The ring's own items stay as they were.
    EXPECT_FALSE(Under("cbtl", "arts_icon")->IsHidden());
  }
  // The sign works on a copy of the ring's main item; the original has kept its parent and was not
  // moved under the sign.
  EXPECT_EQ(Under("pivot_main", "main")->parent, Item("pivot_main"));
}

TEST_F(HudPanelsTest, OneSignAtATimeAndADismissableOneLeavesOnConfirm) {
  Build();
  // Build does not connect the HUD to its panels, and the HUD's sign requests go through this
  // pointer.
  hud_.panels = panels_.get();
  hud_.ShowCommandNoticeSign(CommandNoticeSign::kTypeArts, false);
  CommandNoticeSign* first = panels_->noticeSign;
  ASSERT_NE(first, nullptr);
  hud_.ShowCommandNoticeSign(CommandNoticeSign::kTypeAttack, true);
  // The same pointer as before: a request made while a sign stands is dropped, and does not
  // replace the sign or wait its turn.
  EXPECT_EQ(panels_->noticeSign, first);
  // Not dismissable: confirm does nothing.
  Run(Frames(1.0f), [&] { panels_->Update(kFrame, true); });
  EXPECT_EQ(panels_->noticeSign, first);
  EXPECT_FLOAT_EQ(first->root->alpha.current, 1.0f);
  // The sign is held by a raw pointer. Whoever deletes it has to clear the pointer as well, or the
  // next Update would step a destroyed sign.
  delete panels_->noticeSign;
  panels_->noticeSign = nullptr;

  hud_.ShowCommandNoticeSign(CommandNoticeSign::kTypeAttack, true);
  ASSERT_NE(panels_->noticeSign, nullptr);
  Run(Frames(0.5f), [&] { panels_->Update(kFrame, false); });
  // A single frame of confirm only starts the leaving; the sign still exists during its fade.
  Run(1, [&] { panels_->Update(kFrame, true); });
  ASSERT_NE(panels_->noticeSign, nullptr);
  EXPECT_TRUE(panels_->noticeSign->leaving);
  // After the 0.2 s fade the panels delete the sign themselves and clear the pointer, which makes
  // room for the next request.
  Run(Frames(0.2f) + 1, [&] { panels_->Update(kFrame, false); });
  EXPECT_EQ(panels_->noticeSign, nullptr);
  EXPECT_EQ(layout_->root->children.GetCount(), Item("command")->parent->children.GetCount());

  // An unknown type creates no sign at all. The message names the number as an invalid kind of
  // command restriction.
  hud_.ShowCommandNoticeSign(7, true);
  EXPECT_EQ(panels_->noticeSign, nullptr);
  EXPECT_TRUE(WasLogged("コマンド制限の種類が不正です(7)"));
  hud_.panels = nullptr;
}

TEST_F(HudPanelsTest, ThePanelsReadTheOptionsTheBattleAndTheSystemLog) {
  // The options are plain bytes, found by the index constants each panel declares.
  uint8_t* settings = save_.GetSystemData().GetSettings();
  settings[QuestNaviPanel::kSettingNavigationMode] = QuestNaviPanel::kModeMoving;
  settings[TipsPanel::kSettingTips] = 1;
  field_.player.moveDelta = vmath::Vector3(0.0f, 0.0f, 0.5f);
  // Read collects the inputs from the running game's objects, so the test changes those and calls
  // it again.
  QuestNaviPanel::Inputs navi = QuestNaviPanel::Read();
  EXPECT_EQ(navi.displayMode, QuestNaviPanel::kModeMoving);
  EXPECT_TRUE(navi.playerMoving);
  EXPECT_FALSE(navi.turnBattle);
  // While a field job on the loading thread may write the player, the panels leave it alone.
  field_.loadJobId = 7;
  EXPECT_FALSE(QuestNaviPanel::Read().playerMoving);
  field_.loadJobId = 0;
  EXPECT_TRUE(TipsPanel::Read().tipsOn);
  // The battle alone changes both answers: the objective counts as in battle, and the field no
  // longer counts as idle for tips.
  battles_.turnBattleActive = 1;
  EXPECT_TRUE(QuestNaviPanel::Read().turnBattle);
  EXPECT_FALSE(TipsPanel::Read().fieldIdle);

  hud_.state = 5;
  hud_.ChangeState(5);
  KeyHelp::Inputs keys = KeyHelp::Read(hud_);
  EXPECT_TRUE(keys.turnBattle);
  EXPECT_TRUE(keys.canOpenHelp);
  EXPECT_TRUE(keys.canOpenSubInfo);
  EXPECT_TRUE(keys.canSBreak);
  EXPECT_FALSE(keys.helpAtLogHead);
  // Between the two reads only the pushed help and flag 75 change, and the sub info and S-break
  // answers go from true to false.
  gameUi_.GetSystemLog()->PushHelp(12);
  scripts_.SetScenarioFlag(75);
  keys = KeyHelp::Read(hud_);
  EXPECT_TRUE(keys.helpAtLogHead);
  EXPECT_FALSE(keys.canOpenSubInfo);
  EXPECT_FALSE(keys.canSBreak);
  hud_.state = 17;  // a restriction notice
  EXPECT_FALSE(KeyHelp::Read(hud_).canOpenHelp);
  battles_.turnBattleActive = 0;

  // The objective is the quest table's once the HUD's panels are made (without a layout only the
  // source is installed).
  WriteFile("table/t_quest.tbl", table_test::TableBytes({{"NaviText", sizeof(tenvo::datatable::NaviText),
                                                          {table_test::Row().Str(8, "Open the gate")}, {}}}));
  tables_.CreateHolders();
  tables_.GetHolder(tenvo::datatable::kHolderQuest)->Load("table/t_quest.tbl");
  // The HUD here has no layout, so no panels come out of it, but the quest table is connected as
  // the objective's source all the same.
  MakeHudPanels(hud_);
  EXPECT_EQ(hud_.panels, nullptr);
  ASSERT_NE(QuestNaviPanel::Read().naviText, nullptr);
  EXPECT_STREQ(QuestNaviPanel::Read().naviText, "Open the gate");
}

TEST_F(HudPanelsTest, AHudLayoutWithoutThePanelsItemsLeavesThemInert) {
  vrx::ui::Layout* empty = ui_->CreateLayout(0, 1, true);
  ASSERT_NE(empty, nullptr);
  {
    // The inner scope destroys the panels before the layout they were built on is released further
    // down.
    HudPanels panels(empty, &hud_);
    tenvo::datatable::PlaceTableData place{};
    place.displayName = "Harbour";
    hud_.placeName.Show(&place);
    hud_.ShowRealtimeHelp("Dash", 0);
    hud_.ShowTimedTips("Camp", "Rest.", 0, 1.0f);
    // Without a command ring there is nothing to copy, yet the sign is still made and can be
    // dismissed.
    panels.ShowCommandNoticeSign(CommandNoticeSign::kTypeArts, true);
    ASSERT_NE(panels.noticeSign, nullptr);
    EXPECT_EQ(panels.noticeSign->copy, nullptr);  // the backdrop alone
    // Confirm comes in the sixth frame, before the 0.5 s fade-in is over. Frames 5 to 9 then give
    // 0.25 s, enough for the 0.2 s fade-out and the deletion.
    for (int i = 0; i < 10; ++i) {
      panels.Update(kFrame, i == 5);
      ui_->Update(kFrame);
    }
    EXPECT_EQ(panels.noticeSign, nullptr);
  }
  // The sign took its items off the root when it was deleted, so the layout is as empty as it was
  // created.
  EXPECT_EQ(empty->root->children.GetCount(), 0u);
  ui_->ReleaseLayout(empty);
  // With no layout at all, both updating and asking for a sign do nothing.
  HudPanels without(nullptr, &hud_);
  without.Update(kFrame, true);
  without.ShowCommandNoticeSign(CommandNoticeSign::kTypeAttack, false);
  EXPECT_EQ(without.noticeSign, nullptr);
}

}  // namespace
}  // namespace battleflow_hud_panels_test

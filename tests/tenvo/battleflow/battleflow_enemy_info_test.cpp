// The enemy information page's fill rules over a page layout built here: known and unknown
// monsters, stat marks, efficacy colours and gauge, drop cells, resistance marks, the view's pitch
// and zoom limits and the voice pause flag held while the page is open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "battleflow/battleflow_enemy_info.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "datatable/chara/datatable_battle.h"
#include "savedata/savedata_manager.h"
#include "tenvo/support/game_fixture.h"

namespace battleflow_enemy_info_test {
namespace {

using tenvo::battle::EnemyInfoMenu;

// Builds a small page layout as JSON text and runs the enemy information menu's rules on it. The
// fixture writes and registers that layout, creates it and looks its nodes up by name; the menu's
// static methods then fill those nodes and the tests read back visibility, colour, scale and
// position. Rules that need only numbers run as plain tests without the layout. The last part
// concerns the page object, which is stepped by Update from load to release while it shares one
// scenario flag with the script manager, a flag it must give back as it found it.
std::string InfoNode(const std::string& name, const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + game_test::kNullType + R"(, "name": ")" + name +
                     R"(", "flag": 0, "alpha": 1)";
  // The children key is left out for a leaf, so a node without children carries no empty list.
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

std::string InfoStatRow(const std::string& name) {
  return InfoNode(name, InfoNode("num") + ", " + InfoNode("up") + ", " + InfoNode("down"));
}

// The item lookup handed to PlaceDropItems: only 500 and 600 have a row, so an id such as 777
// counts as missing.
bool InfoHasRow(int32_t id) { return id == 500 || id == 600; }

class EnemyInfoTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    const std::string status = InfoNode(
        "status", InfoStatRow("str") + ", " + InfoStatRow("spd") + ", " +
                      InfoNode("explain", InfoNode("text") + ", " + InfoNode("unknown")));
    const std::string drop =
        InfoNode("drop", InfoNode("unknown") + ", " + InfoNode("known") + ", " + InfoNode("item0") + ", " +
                             InfoNode("item1"));
    std::string cells;
    for (int i = 0; i < 4; ++i) {
      // The separator goes before every cell but the first, which keeps the joined text valid as a
      // JSON list.
      if (i > 0) cells += ", ";
      // All four cells use the same child names, so a gauge, number or arrow has to be searched
      // for from its own cell and not from the root.
      cells += InfoNode("attr" + std::to_string(i), InfoNode("gauge") + ", " + InfoNode("num") + ", " + InfoNode("arrow"));
    }
    const std::string attr = InfoNode("attr", cells) + ", " +
                             InfoNode("cond", InfoNode("items") + ", " +
                                                  InfoNode("item_template", InfoNode("name") + ", " + InfoNode("icon") +
                                                                                ", " + InfoNode("valid_icon")));
    WriteLayout("layout/btl_enemy_info.lay",
                std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                    status + ", " + drop + ", " + attr + R"(]}, "AnimationClips": []})");
    // The layout must be registered under its id before CreateLayout can use that id. A failed
    // ASSERT in SetUp also keeps the test body from running with a null layout.
    ASSERT_TRUE(ui_->RegisterLayout("layout/btl_enemy_info.lay", 23));
    layout_ = ui_->CreateLayout(23, 4, true);
    ASSERT_NE(layout_, nullptr);
  }
  vrx::ui::Item* Find(const char* name) { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  // Names such as "num", "up" and "unknown" occur several times on the page, so the search starts
  // at the parent. The parent must exist in the layout, as the result of the first search is used
  // at once.
  vrx::ui::Item* Under(const char* parent, const char* name) {
    return Find(parent)->Find(name, vrx::ui::kFindWholeTree, false);
  }

  vrx::ui::Layout* layout_ = nullptr;
};

TEST_F(EnemyInfoTest, AnUnknownMonsterHidesExplanationAndDropsAndAKnownOneShowsThem) {
  EXPECT_FALSE(EnemyInfoMenu::IsKnown(&save_, "m_wolf"));
  EnemyInfoMenu::ShowKnowledge(Find("status"), Find("drop"), EnemyInfoMenu::IsKnown(&save_, "m_wolf"));
  EXPECT_TRUE(Under("explain", "text")->IsHidden());
  EXPECT_FALSE(Under("explain", "unknown")->IsHidden());
  EXPECT_TRUE(Under("drop", "known")->IsHidden());
  EXPECT_FALSE(Under("drop", "unknown")->IsHidden());
  // The stat rows stay as they are: status and attributes show for any monster.
  EXPECT_FALSE(Find("str")->IsHidden());

  // An entry without its registered bit is not known either.
  tenvo::savedata::Manager::MonsterNote unregistered;
  unregistered.name = "m_wolf";
  // The entry carries the name but no flag, which separates "has an entry" from "is known".
  save_.monsterNotes.PushBack(unregistered);
  EXPECT_FALSE(EnemyInfoMenu::IsKnown(&save_, "m_wolf"));
  // Sets the flag on the entry that is already there, found by its name; from here on IsKnown must
  // answer true.
  save_.SetMonsterNoteFlag("m_wolf", 3);
  ASSERT_TRUE(EnemyInfoMenu::IsKnown(&save_, "m_wolf"));
  EnemyInfoMenu::ShowKnowledge(Find("status"), Find("drop"), true);
  EXPECT_FALSE(Under("explain", "text")->IsHidden());
  EXPECT_TRUE(Under("explain", "unknown")->IsHidden());
  EXPECT_FALSE(Under("drop", "known")->IsHidden());
  EXPECT_TRUE(Under("drop", "unknown")->IsHidden());
}

TEST_F(EnemyInfoTest, AStatRowMarksAndColoursItsValueAgainstTheBase) {
  const vmath::Vector3 upColour(0.2f, 0.9f, 0.3f);
  const vmath::Vector3 downColour(0.9f, 0.1f, 0.1f);
  // The two marks get different colours of their own, so the test can tell that the number takes
  // its colour from the mark that is shown and not from a fixed value.
  Under("str", "up")->color.Set(upColour);
  Under("str", "down")->color.Set(downColour);
  struct Case {
    int32_t value;
    bool up;
    bool down;
    vmath::Vector3 colour;
  };
  for (const Case& c : {Case{120, true, false, upColour}, Case{80, false, true, downColour},
                        Case{100, false, false, vmath::Vector3(1.0f, 1.0f, 1.0f)}}) {
    SCOPED_TRACE(c.value);
    // The base is 100, so 120 shows the up mark and 80 the down mark. The equal value comes last
    // on purpose: it has to hide the mark left by the case before and set the number back to
    // white.
    EnemyInfoMenu::SetStatRow(Find("str"), c.value, 100);
    EXPECT_EQ(!Under("str", "up")->IsHidden(), c.up);
    EXPECT_EQ(!Under("str", "down")->IsHidden(), c.down);
    const vmath::Vector3 num = Under("str", "num")->color.current;
    EXPECT_FLOAT_EQ(num.x, c.colour.x);
    EXPECT_FLOAT_EQ(num.y, c.colour.y);
    EXPECT_FLOAT_EQ(num.z, c.colour.z);
  }
}

TEST_F(EnemyInfoTest, DropIdsSkipZeroAndMissingRowsAndMoveUp) {
  struct Case {
    int32_t ids[2];
    int32_t count;
    int32_t first;
  };
  // Only the second set; a first without an item row; both set.
  for (const Case& c : {Case{{0, 500}, 1, 500}, Case{{777, 600}, 1, 600}, Case{{500, 600}, 2, 500}, Case{{0, 0}, 0, 0}}) {
    SCOPED_TRACE(c.ids[0]);
    // Starts at -1, so the 0 expected when nothing is dropped must have been written by the call.
    int32_t placed[2] = {-1, -1};
    // For {777, 600} the first id has no row, so 600 moves up into the first cell, the count is 1
    // and the second cell is hidden.
    EXPECT_EQ(EnemyInfoMenu::PlaceDropItems(Find("drop"), c.ids, InfoHasRow, placed), c.count);
    EXPECT_EQ(placed[0], c.first);
    EXPECT_EQ(!Under("drop", "item0")->IsHidden(), c.count >= 1);
    EXPECT_EQ(!Under("drop", "item1")->IsHidden(), c.count >= 2);
  }
}

TEST(EnemyInfoRules, EfficacyBandsColourAndFillTheGauge) {
  struct Case {
    int32_t efficacy;
    vmath::Vector3 colour;
    float fill;
  };
  const vmath::Vector3 grey(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
  // Up to 100 the gauge fills by efficacy / 200, so 99 gives 0.495. Above that it fills half as
  // fast, 0.5 + (efficacy - 100) / 400: 249 gives 0.5 + 0.3725 = 0.8725 and 300 gives exactly 1.
  // The values sit on both sides of the colour changes at 100 and 250.
  for (const Case& c : {Case{0, grey, 0.0f}, Case{99, grey, 0.495f}, Case{100, vmath::Vector3(1.0f, 1.0f, 1.0f), 0.5f},
                        Case{249, vmath::Vector3(1.0f, 228.0f / 255.0f, 0.0f), 0.8725f},
                        Case{250, vmath::Vector3(1.0f, 136.0f / 255.0f, 0.0f), 0.875f},
                        Case{300, vmath::Vector3(1.0f, 136.0f / 255.0f, 0.0f), 1.0f}}) {
    SCOPED_TRACE(c.efficacy);
    const vmath::Vector3 colour = EnemyInfoMenu::AttributeColor(c.efficacy);
    EXPECT_FLOAT_EQ(colour.x, c.colour.x);
    EXPECT_FLOAT_EQ(colour.y, c.colour.y);
    EXPECT_FLOAT_EQ(colour.z, c.colour.z);
    EXPECT_FLOAT_EQ(EnemyInfoMenu::AttributeGaugeFill(c.efficacy), c.fill);
  }
}

TEST(EnemyInfoRules, ResistanceMarksByBand) {
  struct Case {
    int32_t resistance;
    int32_t icon;
  };
  // The values are the edges of the bands 0, 1 to 50, 51 to 100 and above 100; the icon number
  // falls by one from each band to the next.
  for (const Case& c : {Case{0, 312}, Case{1, 311}, Case{50, 311}, Case{51, 310}, Case{100, 310}, Case{101, 309}}) {
    EXPECT_EQ(EnemyInfoMenu::ResistanceMark(c.resistance), c.icon) << c.resistance;
  }
  // Resistance index 11 is never shown; every other index once.
  int32_t seen[13] = {};
  // Counts how often each resistance index is used. The index goes straight into the array, so a
  // cell must name one from 0 to 12.
  for (const EnemyInfoMenu::ConditionCell& cell : EnemyInfoMenu::kConditionCells) ++seen[cell.resistance];
  for (int32_t i = 0; i < 13; ++i) EXPECT_EQ(seen[i], i == 11 ? 0 : 1) << i;
}

TEST(EnemyInfoRules, PitchStaysWithinItsRangeAndZoomWithinTheRowLimits) {
  EnemyInfoMenu::View view;
  view.pitch = 0.3490659f;  // 20 degrees
  view.distance = 5.0f;
  view.minDistance = 3.0f;
  view.maxDistance = 8.0f;
  EnemyInfoMenu::ViewInput input;
  input.down = true;
  input.zoomIn = true;
  // Four seconds in steps of a thirtieth, enough for the pitch to reach its upper limit and the
  // distance its lower one and to be held there.
  for (int i = 0; i < 120; ++i) EnemyInfoMenu::StepView(view, input, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(view.pitch, EnemyInfoMenu::kMaxPitch);
  EXPECT_FLOAT_EQ(view.distance, 3.0f);
  input = {};
  input.stickY = -1.0f;
  input.up = true;  // together past full tilt: still one speed
  input.zoomOut = true;
  // Stick and key both ask for up. If they added up, the pitch would fall by a whole kPitchSpeed
  // in this half second; it falls by half of it. The zoom covers the full way from 3 to 8 in the
  // same step.
  EnemyInfoMenu::StepView(view, input, 0.5f);
  EXPECT_NEAR(view.pitch, EnemyInfoMenu::kMaxPitch - 0.5f * EnemyInfoMenu::kPitchSpeed, 1e-5f);
  EXPECT_FLOAT_EQ(view.distance, 8.0f);
  // Up is still held, so the pitch runs down to its lower limit of 0 and stops there.
  for (int i = 0; i < 120; ++i) EnemyInfoMenu::StepView(view, input, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(view.pitch, 0.0f);

  // Equal limits keep the distance fixed.
  view.minDistance = view.maxDistance = view.distance = 6.0f;
  // The zoom-out input is still set, so a whole second of zoom is asked for and only the equal
  // limits hold the distance at 6.
  EnemyInfoMenu::StepView(view, input, 1.0f);
  EXPECT_FLOAT_EQ(view.distance, 6.0f);

  // Half a second of full turn: 60 degrees about the vertical axis.
  view.rotation = vmath::Quat(0.0f, 0.0f, 0.0f, 1.0f);
  input = {};
  input.right = true;
  EnemyInfoMenu::StepView(view, input, 0.5f);
  // A quaternion holds the sine and cosine of half the angle. For 60 degrees that is 30 degrees,
  // or 0.5235988 radians, so y is about 0.5 and w about 0.866.
  EXPECT_NEAR(view.rotation.y, std::sin(0.5235988f), 1e-5f);
  EXPECT_NEAR(view.rotation.w, std::cos(0.5235988f), 1e-5f);
}

TEST_F(EnemyInfoTest, TheVoicePauseFlagIsHeldWhileOpenAndRestoredOnClose) {
  // Both starting states are needed: a page that simply cleared the flag on release would pass
  // with false and fail with true.
  for (const bool setBefore : {false, true}) {
    SCOPED_TRACE(setBefore);
    if (setBefore) {
      scripts_.SetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag);
    } else {
      scripts_.ClearScenarioFlag(EnemyInfoMenu::kVoicePauseFlag);
    }
    // Each opening builds the page anew.
    EnemyInfoMenu page(nullptr);
    page.HoldVoicePause();
    EXPECT_TRUE(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag));
    page.ReleaseVoicePause();
    EXPECT_EQ(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag), setBefore);
  }
}

// The page's life without a target: the layout comes from the loading job, the voice pause is
// held from the load to the close and put back as it stood, and each opening starts anew.
TEST_F(EnemyInfoTest, ThePageHoldsTheVoicePauseWhileOpenAndIsBuiltAnewEachTime) {
  // Drops the layout made by SetUp and then its registration, so that the page gets its layout
  // through its own load. The layout file written by SetUp remains.
  ui_->ReleaseLayout(layout_);
  ui_->UnregisterLayout(EnemyInfoMenu::kLayoutId);
  // The third run repeats the first after a run that began paused, which shows that the remembered
  // flag does not carry over to a new page.
  for (const bool pausedBefore : {false, true, false}) {
    SCOPED_TRACE(pausedBefore);
    if (pausedBefore) {
      scripts_.SetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag);
    } else {
      scripts_.ClearScenarioFlag(EnemyInfoMenu::kVoicePauseFlag);
    }
    // Held by pointer so that the page can be destroyed inside the loop and the flag read once
    // more afterwards.
    auto page = std::make_unique<EnemyInfoMenu>(nullptr);
    page->Update(0.0f);  // load: the job runs in place without the loading thread
    EXPECT_TRUE(page->loaded.load());
    ASSERT_NE(page->layout, nullptr);
    // Loading creates the layout but keeps it invisible; the next update shows it. The voice pause
    // is already held at this point.
    EXPECT_EQ(page->layout->visible, 0);
    EXPECT_TRUE(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag));
    page->Update(0.1f);  // open: shown; the page's clips are missing and count as ended
    EXPECT_EQ(page->layout->visible, 1);
    page->Update(0.1f);
    EXPECT_EQ(page->stateMachine.GetCurrentState(), EnemyInfoMenu::kStateShown);
    // Another frame in the shown state, to check that the flag stays held while the page is simply
    // open.
    page->Update(0.1f);
    EXPECT_TRUE(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag));
    // Cancel is only noticed by the next update, which leaves the shown state; the update after
    // that closes the page and puts the flag back.
    page->cancelPressed = true;
    page->Update(0.1f);
    page->Update(0.1f);  // close
    EXPECT_EQ(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag), pausedBefore);
    page->Update(0.1f);  // release
    EXPECT_TRUE(page->IsReleased());
    EXPECT_EQ(page->screen, -1);
    // Destroying a page that has already closed must not touch the flag a second time.
    page.reset();
    EXPECT_EQ(scripts_.GetScenarioFlag(EnemyInfoMenu::kVoicePauseFlag), pausedBefore);
  }
}

TEST_F(EnemyInfoTest, AttributeCellsColourAndFillByEfficacy) {
  // Elements 1 to 4 at 99, 100, 249 and 300.
  tenvo::datatable::StatusParam row{};
  const uint16_t efficacies[] = {99, 100, 249, 300};
  for (uint32_t element = 1; element <= 4; ++element) {
    // The efficacies are 16-bit values starting at byte 348 and indexed by element, so elements 1
    // to 4 go to bytes 350 to 356 and element 0 stays zero. Copying the bytes avoids writing
    // through a pointer of the wrong type.
    std::memcpy(reinterpret_cast<uint8_t*>(&row) + 348 + element * 2, &efficacies[element - 1], 2);
  }
  EnemyInfoMenu::SetupAttributes(Find("attr"), row);
  // Cell i belongs to element i + 1. The arrow is hidden only at exactly 100, where the efficacy
  // is neither raised nor lowered.
  const struct {
    const char* cell;
    bool arrow;
    float fill;
  } cells[] = {{"attr0", true, 0.495f}, {"attr1", false, 0.5f}, {"attr2", true, 0.8725f}, {"attr3", true, 1.0f}};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cells[i].cell);
    vrx::ui::Item* cell = Find(cells[i].cell);
    const vmath::Vector3 colour = EnemyInfoMenu::AttributeColor(efficacies[i]);
    vrx::ui::Item* num = cell->Find("num", vrx::ui::kFindWholeTree, false);
    vrx::ui::Item* arrow = cell->Find("arrow", vrx::ui::kFindWholeTree, false);
    EXPECT_EQ(num->color.current.x, colour.x);
    EXPECT_EQ(num->color.current.y, colour.y);
    EXPECT_EQ(arrow->IsHidden(), !cells[i].arrow);
    EXPECT_EQ(arrow->color.current.y, colour.y);
    // The gauge shows its fill as the horizontal scale of its node.
    EXPECT_NEAR(cell->Find("gauge", vrx::ui::kFindWholeTree, false)->scale.current.x, cells[i].fill, 1e-5f);
  }
}

TEST_F(EnemyInfoTest, ConditionCellsAreCopiesOfTheTemplateTwoToALine) {
  // The template is hidden first, so the copies have to be made visible by the call itself.
  Find("item_template")->SetHidden(true);
  const tenvo::datatable::StatusParam row{};
  EnemyInfoMenu::SetupConditions(Find("cond"), row);
  vrx::ui::Item* items = Find("items");
  // Twelve cells: the thirteen resistance indices without index 11.
  ASSERT_EQ(items->children.GetCount(), 12u);
  for (uint32_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const vrx::ui::Item* cell = items->children[i];
    EXPECT_FALSE(cell->IsHidden());
    EXPECT_EQ(cell->translation.current.x, static_cast<float>(i % 2) * 184.0f);
    EXPECT_EQ(cell->translation.current.y, static_cast<float>(i / 2) * 48.0f);
  }
}

}  // namespace
}  // namespace battleflow_enemy_info_test

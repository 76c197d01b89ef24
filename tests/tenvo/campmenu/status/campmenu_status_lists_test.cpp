// The status page's skill lists on the sample layout's list subtrees: which craft slots become
// rows and what they show, the support level with the points of the next one, the overdrive
// behind its scenario flag, the overflow into the sibling list, the wheel at the ends and the
// craft list's scroll arrow.
#include "campmenu/status/campmenu_status_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "scenario/scenario_flags.h"
#include "tenvo/support/field/chara_image_fixture.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "tenvo/support/sample_content.h"

namespace campmenu_status_lists_test {
namespace {

using tenvo::campmenu::StatusMenu;
using table_test::Row;

// Builds the status page's list menus one at a time on subtrees of a single sample layout, without
// the page or the hub around them. Tables are written as files and loaded first, and a save record
// gives the hero's crafts, S-break and support points. A list reads all of this when it is
// constructed or when SetupItems runs, so a test fills the tables and the record before it calls
// Make, or rebuilds the list afterwards. What a list reports to its page arrives in two callbacks,
// which the fixture records for the tests to compare.
constexpr uint16_t kHero = 7;

// A skill row: id, owner, kind, letters ('T' kept out of the camp lists, 'A' a craft paid with
// EP), cost and name.
Row Skill(uint16_t id, uint8_t kind, const std::string& letters, int16_t cost, const std::string& name) {
  // The numbers are byte offsets into SkillParam. Kind 2 puts a skill in the craft list and kind 3
  // in the S-craft list.
  Row row;
  row.U16(0, id).U16(2, kHero).Flags(8, letters).U8(16, kind).Bytes(136, &cost, 2).Str(152, name);
  return row;
}

// A support level row of 12 bytes: chara, level, threshold and the ability it unlocks.
Row Level(uint8_t level, int32_t points, uint8_t ability) {
  Row row;
  row.U16(0, kHero).U8(2, level).U32(4, static_cast<uint32_t>(points)).U8(8, ability);
  return row;
}

// Owns the layout, the lists built on it and the tables loaded beyond the names and skills.
class StatusListsTest : public test::ListInputFixtureOver<chara_image_test::CharaImageFixture> {
 protected:
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    std::string error;
    // The sample must be registered under id 38 before CreateLayout can build a layout from that
    // id.
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "camp_status", 38, &error)) << error;
    layout_ = ui_->CreateLayout(38, 4, true);
    ASSERT_NE(layout_, nullptr);
    Row name;
    name.U16(0, kHero).Str(8, "Hero").Str(16, "model").U8(56, 1).Str(64, "hero");
    LoadTable(tenvo::datatable::kHolderName, "NameTableData", sizeof(tenvo::datatable::NameTableData), {name});
    LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", sizeof(tenvo::datatable::SkillParam),
              {Skill(10, 2, "", 20, "Slash"), Skill(11, 2, "A", 30, "Focus"), Skill(12, 2, "T", 5, "Hidden"),
               Skill(13, 3, "", 100, "Blaze"), Skill(14, 3, "", 100, "Storm"), Skill(15, 2, "", 10, "Kick"),
               Skill(16, 2, "", 10, "Jab"), Skill(17, 2, "", 10, "Sweep"), Skill(18, 2, "", 10, "Lunge"),
               Skill(19, 2, "", 10, "Parry")});
    // The lists are given only a chara id, so the record has to carry the same id for its crafts
    // and points to be found.
    record_ = &save_.roster[1];
    record_->chrId = kHero;
  }
  // Teardown runs from user to used: the lists refer to items of the layout, so they go before it,
  // and the base's objects go last. The null check covers a SetUp that stopped before the layout
  // existed.
  void DestroyGameObjects() override {
    lists_.clear();
    if (layout_ != nullptr) ui_->ReleaseLayout(layout_);
    layout_ = nullptr;
    for (uint32_t holder : extraHolders_) tables_.GetHolder(holder)->Release();
    ListInputFixtureOver::DestroyGameObjects();
  }

  void LoadSupport(const std::vector<Row>& levels) {
    Row ability;
    ability.U8(0, 4).Str(48, "Second Wind");
    LoadSections(tenvo::datatable::kHolderSupportAbility,
                 {{"SupportAbilityParam", 64, {ability}, {}}, {"SupportLevelData", 12, levels, {}}});
  }
  // The holder's number is part of the file name, so tables of two holders don't overwrite each
  // other. A loaded holder is noted for release at teardown; loading the same one twice would note
  // it twice.
  void LoadSections(uint32_t holder, const std::vector<table_test::Section>& sections) {
    const std::string path = "table/status_lists_" + std::to_string(holder) + ".tbl";
    WriteFile(path, table_test::TableBytes(sections));
    tables_.GetHolder(holder)->Load(path.c_str());
    ASSERT_NE(tables_.GetTable(holder), nullptr);
    extraHolders_.push_back(holder);
  }
  // Writes all 16 slots, with 0 for those beyond the given ids: {10, 11, 15} fills slots 0 to 2
  // and clears 3 to 15. A list already built keeps its rows until SetupItems.
  void SetCrafts(const std::vector<uint16_t>& ids) {
    for (size_t i = 0; i < 16; ++i) record_->crafts[i] = i < ids.size() ? ids[i] : 0;
  }
  vrx::ui::Item* ListRoot(const char* name) { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  template <typename List>
  List& Make(const char* root) {
    // The callbacks capture the fixture, so they must not outlive it. The list is on the heap and
    // owned by lists_, which keeps the returned reference valid when later calls grow the vector.
    auto list = std::make_unique<List>(
        ListRoot(root), kHero, [this] { ++focusCalls_; }, [this](int step) { overflows_.push_back(step); });
    List& made = *list;
    lists_.push_back(std::move(list));
    return made;
  }
  // The row must be below GetRowCount and must have a child of that name; neither is checked here.
  static vrx::ui::Item* RowChild(StatusMenu::SkillListMenu& list, int32_t row, const char* name) {
    return list.rows[static_cast<uint64_t>(row)]->GetItem()->Find(name, 1, false);
  }
  static std::string RowText(StatusMenu::SkillListMenu& list, int32_t row, const char* name) {
    return static_cast<vrx::ui::Text*>(RowChild(list, row, name))->GetText();
  }
  // Compares the digits as displayed, so the child has to be a number item, as RowText's has to be
  // a text item.
  static std::string RowNumber(StatusMenu::SkillListMenu& list, int32_t row, const char* name) {
    return static_cast<vrx::ui::Number*>(RowChild(list, row, name))->text.CStr();
  }
  static std::string NumberUnder(vrx::ui::Item* root, const char* parent, const char* name) {
    return static_cast<vrx::ui::Number*>(root->Find(parent, 1, false)->Find(name, 1, false))->text.CStr();
  }

  vrx::ui::Layout* layout_ = nullptr;
  tenvo::battle::Status* record_ = nullptr;
  std::vector<std::unique_ptr<StatusMenu::SkillListMenu>> lists_;
  std::vector<uint32_t> extraHolders_;
  int focusCalls_ = 0;
  // The steps passed to the overflow callback, in call order: negative past the first row,
  // positive past the last.
  std::vector<int> overflows_;
};

TEST_F(StatusListsTest, CraftSlotsSplitIntoSCraftsAndCraftsWithTheirCosts) {
  // Slot order decides row order: 13 and 14 become the S-craft rows, 10 and 11 the craft rows, 12
  // is held back by its letter, and 99 matches no skill row and is logged.
  SetCrafts({13, 10, 12, 99, 11, 14});
  record_->sbreakCraftId = 14;
  auto& scrafts = Make<StatusMenu::SCraftListMenu>("scraft_list");
  auto& crafts = Make<StatusMenu::CraftListMenu>("craft_list");
  EXPECT_NE(Logged().find("campmenu: the craft slot's skill 99 has no skill row"), std::string::npos);

  ASSERT_EQ(scrafts.GetRowCount(), 2);
  EXPECT_EQ(RowText(scrafts, 0, "name"), "Blaze");
  EXPECT_EQ(RowText(scrafts, 1, "name"), "Storm");
  EXPECT_TRUE(RowChild(scrafts, 0, "equip_icon")->IsHidden());
  EXPECT_FALSE(RowChild(scrafts, 1, "equip_icon")->IsHidden());
  // Blaze costs 100 in its skill row, yet an S-craft row hides the number.
  EXPECT_TRUE(RowChild(scrafts, 0, "num")->IsHidden());

  // The craft with 0x10000 is left out; the one with 0x20000 shows its EP cost.
  ASSERT_EQ(crafts.GetRowCount(), 2);
  EXPECT_EQ(RowText(crafts, 0, "name"), "Slash");
  EXPECT_EQ(RowNumber(crafts, 0, "num"), "20");
  EXPECT_EQ(RowText(crafts, 1, "name"), "Focus");
  EXPECT_EQ(RowNumber(crafts, 1, "num"), "30");
  EXPECT_NE(crafts.rows[0]->flags & tenvo::ui::ListMenuItem::kFlagSkipped, 0u);

  // Every list shows its own number of rows at the pitch of 50.
  auto& overdrive = Make<StatusMenu::OverdriveListMenu>("overdrive_list");
  auto& abilities = Make<StatusMenu::AbilityListMenu>("ability_list");
  // The window size belongs to the kind of list and not to its content: the craft list has 2 rows
  // here and still a window of 5.
  const std::vector<int32_t> shown = {scrafts.visibleRows, crafts.visibleRows, overdrive.visibleRows, abilities.visibleRows};
  EXPECT_EQ(shown, (std::vector<int32_t>{2, 5, 1, 7}));
  EXPECT_FLOAT_EQ(abilities.rowPitch, 50.0f);
}

TEST_F(StatusListsTest, TheOverdriveRowHidesBehindItsFlagAndABuiltListTellsItsPageOnlyLater) {
  Row overdrive;
  overdrive.I32(0, kHero).Str(96, "Limit Break");
  LoadSections(tenvo::datatable::kHolderConditionInfo, {{"ConditionInfoTableData", 88, {}, {}},
                                                         {"ConditionTypeParam", 8, {}, {}},
                                                         {"OverDriveEffect", 104, {overdrive}, {}}});
  auto& list = Make<StatusMenu::OverdriveListMenu>("overdrive_list");
  ASSERT_EQ(list.GetRowCount(), 1);
  EXPECT_EQ(RowText(list, 0, "name"), "Limit Break");
  EXPECT_EQ(focusCalls_, 0);
  // The constructor filled the rows without the focus callback; the same fill through SetupItems
  // calls it once.
  list.SetupItems(kHero);
  EXPECT_EQ(focusCalls_, 1);

  tenvo::scenario::SetFlag(StatusMenu::OverdriveListMenu::kFlagNoOverdrive);
  // Setting the flag alone leaves the built row in place, so the list is filled again to read it.
  list.SetupItems(kHero);
  EXPECT_EQ(list.GetRowCount(), 0);
  // No chara empties the list and keeps the one it was built for.
  scripts_.ClearScenarioFlag(StatusMenu::OverdriveListMenu::kFlagNoOverdrive);
  list.SetupItems(StatusMenu::SkillListMenu::kNoChara);
  EXPECT_EQ(list.chrId, kHero);
}

TEST_F(StatusListsTest, TheSupportLevelAndTheNextLevelsPoints) {
  // A threshold counts as reached when the points equal it, so 100 gives level 2. With 10 points,
  // below even the first threshold, the level is still 1 and the next goal is level 2's 100. At
  // the last level the goal stays its own 300.
  LoadSupport({Level(1, 50, 0), Level(2, 100, 4), Level(3, 300, 9)});
  const struct {
    int32_t points;
    const char* level;
    const char* max;
    int32_t unlocked;
  } cases[] = {{150, "2", "300", 2}, {300, "3", "300", 3}, {100, "2", "300", 2}, {10, "1", "100", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    record_->supportPoints = c.points;
    auto& list = Make<StatusMenu::AbilityListMenu>("ability_list");
    EXPECT_EQ(NumberUnder(list.root, "header", "num"), c.level);
    EXPECT_EQ(NumberUnder(list.root, "exp", "max"), c.max);
    EXPECT_EQ(NumberUnder(list.root, "exp", "num"), std::to_string(c.points));
    ASSERT_EQ(list.GetRowCount(), 3);
    for (int32_t row = 0; row < 3; ++row) {
      const auto* ability = static_cast<StatusMenu::AbilityListItem*>(list.rows[static_cast<uint64_t>(row)]);
      // Locked levels keep their row but have no level item, so the row count is 3 in every case.
      EXPECT_EQ(ability->level != nullptr, row < c.unlocked) << row;
    }
    if (c.unlocked >= 2) {
      EXPECT_EQ(RowText(list, 1, "name"), "Second Wind");
    }
  }
}

TEST_F(StatusListsTest, WithoutLevelRowsTheLevelIsOneAndNothingIsNext) {
  LoadSupport({});
  // Many points can't raise the level when the table has no rows for it.
  record_->supportPoints = 500;
  auto& list = Make<StatusMenu::AbilityListMenu>("ability_list");
  EXPECT_EQ(NumberUnder(list.root, "header", "num"), "1");
  EXPECT_EQ(NumberUnder(list.root, "exp", "max"), "0");
  EXPECT_EQ(list.GetRowCount(), 0);
}

TEST_F(StatusListsTest, KeyMovesPastAnEndOverflowAndTheWheelStopsThere) {
  SetCrafts({10, 11, 15});
  auto& list = Make<StatusMenu::CraftListMenu>("craft_list");
  list.Open(tenvo::ui::ListMenuBase::kOpenCancellable | tenvo::ui::ListMenuBase::kOpenClamp);
  list.SetInputEnable(true);
  // The step past the end leaves the cursor where it is and hands the direction to the callback.
  list.MoveCursor(-1, true);
  EXPECT_EQ(overflows_, std::vector<int>{-1});
  EXPECT_EQ(list.cursorIndex, 0);
  list.SetCursorIndex(2, -1, false);
  list.MoveCursor(+1, true);
  EXPECT_EQ(overflows_, (std::vector<int>{-1, 1}));
  EXPECT_EQ(list.cursorIndex, 2);

  // The wheel at the last row does nothing; above it, it moves down one.
  overflows_.clear();
  Point(list.root, -1, vrx::ui::kMouseWheelDown);
  list.Update(1.0f / 60.0f);
  EXPECT_EQ(list.cursorIndex, 2);
  EXPECT_TRUE(overflows_.empty());
  list.SetCursorIndex(1, -1, false);
  Point(list.root, -1, vrx::ui::kMouseWheelDown);
  list.Update(1.0f / 60.0f);
  EXPECT_EQ(list.cursorIndex, 2);
  EXPECT_TRUE(overflows_.empty());

  // A list without rows answers every step with its sign.
  SetCrafts({});
  list.SetupItems(kHero);
  // Three steps are reported as 1, because the callback gets the direction and not the distance.
  list.MoveCursor(+3, true);
  EXPECT_EQ(overflows_, std::vector<int>{1});
}

TEST_F(StatusListsTest, TheScrollArrowShowsWhileRowsLieBelowTheWindow) {
  SetCrafts({10, 11, 15, 16, 17, 18, 19});
  auto& list = Make<StatusMenu::CraftListMenu>("craft_list");
  ASSERT_EQ(list.GetRowCount(), 7);
  for (int32_t top : {0, 1, 2}) {
    // With 7 rows and a window of 5, the last possible top row is 7 - 5 = 2, where nothing lies
    // below and the arrow hides. The cursor sits on the window's last row each time: 4, 5 and 6.
    list.SetCursorIndex(top + 4, top, false);
    list.PlaceCursor(0.0f);
    EXPECT_EQ(list.scrollArrow->IsHidden(), top == 2) << top;
    EXPECT_FLOAT_EQ(list.cursorItem->translation.current.y, list.GetCursorOffsetY());
  }
}

}  // namespace
}  // namespace campmenu_status_lists_test

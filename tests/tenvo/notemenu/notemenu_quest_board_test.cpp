// The quest board over its layout: the rows cloned per quest at the list points with their marks,
// the details panel's deadline and state, the cursor moved by the player's keys, a quest taken by
// confirm, a cancel that ends the input, and a layout that cannot be made ending the board.
#include "notemenu/notemenu_quest_board.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/text/vrx_hash.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/text/datatable_quest.h"
#include "notemenu/notemenu_quest_board_list.h"
#include "notemenu/notemenu_quest_manager.h"
#include "tenvo/notemenu/notemenu_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace notemenu_quest_board_test {
namespace {

using notemenu_test::kNull;
using notemenu_test::kNumber;
using notemenu_test::kSprite;
using notemenu_test::kText;
using notemenu_test::LayoutJson;
using notemenu_test::Node;
using table_test::Row;
using tenvo::quest::Check;

constexpr float kFrame = 1.0f / 30.0f;
constexpr int32_t kConfirm = 20;
constexpr int32_t kEscape = 27;
constexpr int32_t kMenuRight = 29;

std::string BoardLayout() {
  std::string row;
  for (const char* sprite : {"frame", "check", "quest_mark", "deadline", "new_mark", "report_mark"}) {
    row += Node(kSprite, sprite) + ", ";
  }
  row += Node(kText, "quest_name") + ", " + Node(kNull, "cursor_point", "", 10, 20);
  const std::string list = Node(kNull, "quest_list", Node(kNull, "items") + ", " + Node(kNull, "item_template", row, 0, 0, true));
  const std::string points = Node(kNull, "list_points", Node(kNull, "list_point0", "", 100, 50) + ", " +
                                                            Node(kNull, "list_point1", "", 400, 50));
  const std::string cursor = Node(kNull, "cursor", Node(kNull, "cursor_move") + ", " +
                                                       Node(kNull, "cursor_mark", Node(kSprite, "back", Node(kText, "text"))));
  std::string info;
  for (const char* text : {"quest_name", "important_num", "requester_text", "reward_hatena", "deadline_text",
                           "explain_text", "state_text"}) {
    info += Node(kText, text) + ", ";
  }
  info += Node(kNumber, "reward_num") + ", " + Node(kNumber, "getBP_num") + ", " + Node(kSprite, "report_stump");
  return LayoutJson(list + ", " + points + ", " + cursor + ", " + Node(kNull, "quest_info", info),
                    {"open", "gear_0_loop", "gear_1_loop", "gear_2_loop", "quest_info_in", "quest_info_out"}, 0.1f);
}

class QuestBoardTest : public notemenu_test::NoteFixture {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    tenvo::quest::Manager::SetInstance(quests_.get());
    LoadSoundEffects({10000, 10001, 10002, 40391});
    Scripts()->SetScenarioFlag(100);
    // Quest 1: offered, its short flag 0 (the deadline is near); quest 2: taken, cleared and
    // started, board mark 2; both taken quests start with their accept flag.
    const std::vector<Row> titles = {
        Row().U16(0, 1).Str(8, "Net").Str(16, "Mira").Str(32, "m01").U8(40, 3).I32(44, 500).U16(48, 201).U16(50, 201)
            .U16(52, 100).I32(68, 2),
        Row().U16(0, 2).Str(8, "Path").Str(16, "Guild").Str(32, "m01").U16(48, 202).U16(50, 202).U16(52, 100)
            .U16(62, 300).U8(72, 2)};
    const std::vector<Row> texts = {Row().U16(0, 1).U16(2, 0).Str(8, "The net is lost.")};
    LoadSections(tenvo::datatable::kHolderQuest, {{"QuestTitle", 104, titles, {}}, {"QuestText", 32, texts, {}}});
    quests_->quests.Find(2)->state = tenvo::quest::kQuestAccepted | tenvo::quest::kQuestStarted | tenvo::quest::kQuestCleared;
  }
  void DestroyPages() override {
    quests_.reset();
    ui_.DestroyReleasedLayouts();
    tenvo::quest::Manager::SetInstance(nullptr);
  }
  Check* Board() { return quests_->GetBoard(); }
  void Step() {
    quests_->UpdateScreens(kFrame);
    ui_.Update(kFrame);
  }
  bool RunTo(int32_t state) {
    for (int i = 0; i < 300; ++i) {
      if (Board() == nullptr || Board()->GetState() == state) return true;
      Step();
    }
    return false;
  }
  // One frame with the menus' action pressed, then released.
  void Press(int32_t action) {
    Action(action, kFresh);
    Step();
    Action(action, 0);
  }
  Check* OpenBrowsing() {
    std::string error;
    EXPECT_TRUE(tools::WriteJSONBinary("layout/quest_check.lay", BoardLayout(), {}, &error)) << error;
    EXPECT_TRUE(quests_->OpenBoard("m01"));
    EXPECT_TRUE(RunTo(Check::kStateBrowse));
    Step();  // the frame the list skips
    Step();
    ClearSoundEffects();
    return Board();
  }
  vrx::ui::Item* Find(vrx::ui::Item* within, const char* name) {
    return within != nullptr ? within->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  }
  vrx::ui::Item* Find(const char* name) { return Find(Board()->GetLayout()->root, name); }
  vrx::ui::Item* RowItem(int32_t i) { return Board()->GetList()->GetRows()[static_cast<uint32_t>(i)]->GetItem(); }
  static float Cell(vrx::ui::Item* sprite) { return static_cast<vrx::ui::Sprite*>(sprite)->textureScroll.current.x; }
  static uint32_t KeyOf(vrx::ui::Item* text) { return static_cast<vrx::ui::Text*>(text)->strKeyHash; }

  std::unique_ptr<tenvo::quest::Manager> quests_ = std::make_unique<tenvo::quest::Manager>();
};

TEST_F(QuestBoardTest, RowsStandAtTheListPointsWithTheirMarksAndTheDetailsFollowTheCursor) {
  Check* board = OpenBrowsing();
  ASSERT_NE(board, nullptr);
  ASSERT_NE(board->GetLayout(), nullptr);
  ASSERT_EQ(board->GetList()->GetRows().GetCount(), 2u);
  EXPECT_FLOAT_EQ(RowItem(1)->translation.current.x, 400.0f);
  EXPECT_FLOAT_EQ(RowItem(1)->alpha.current, 1.0f);
  // Row 0 focused and offered; row 1 taken and cleared: its check on cell 2, its board mark, no
  // new mark and no deadline.
  EXPECT_FLOAT_EQ(Cell(Find(RowItem(0), "frame")), -1.0f);
  EXPECT_FLOAT_EQ(Cell(Find(RowItem(0), "quest_mark")), 4.0f);
  EXPECT_FALSE(Find(RowItem(0), "new_mark")->IsHidden());
  EXPECT_FALSE(Find(RowItem(0), "deadline")->IsHidden());
  EXPECT_TRUE(Find(RowItem(0), "check")->IsHidden());
  EXPECT_FALSE(Find(RowItem(1), "check")->IsHidden());
  EXPECT_FLOAT_EQ(Cell(Find(RowItem(1), "check")), 2.0f);
  EXPECT_FLOAT_EQ(Cell(Find(RowItem(1), "quest_mark")), 2.0f);
  EXPECT_TRUE(Find(RowItem(1), "new_mark")->IsHidden());
  EXPECT_TRUE(Find(RowItem(1), "deadline")->IsHidden());

  // The offered quest's details: the short deadline in red, not yet taken.
  vrx::ui::Item* info = Find("quest_info");
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Find(info, "quest_name"))->GetText(), "Net");
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(Find(info, "explain_text"))->GetText(), "The net is lost.");
  EXPECT_EQ(KeyOf(Find(info, "important_num")), vrx::NameHash("TXT_QUEST_IMPORTANT_2"));
  EXPECT_EQ(KeyOf(Find(info, "deadline_text")), vrx::NameHash("TXT_QUEST_DEADLINE_SHORT"));
  const float* colour = static_cast<vrx::ui::Text*>(Find(info, "deadline_text"))->textColor;
  EXPECT_FLOAT_EQ(colour[0], 1.0f);
  EXPECT_FLOAT_EQ(colour[1], 0x3A / 255.0f);
  EXPECT_EQ(KeyOf(Find(info, "state_text")), vrx::NameHash("TXT_QUEST_STATE_CHECK"));
  EXPECT_FLOAT_EQ(Find("cursor_mark")->alpha.current, 1.0f);

  // Right moves the cursor: its sound, the taken quest's details with their own sound and clip,
  // the cursor gliding to the row's point and its cursor point, its mark gone for a taken quest.
  Ext(kMenuRight, kFresh);
  Step();
  Ext(kMenuRight, 0);
  EXPECT_EQ(board->GetCursor(), 1);
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10002, 40391}));
  EXPECT_EQ(KeyOf(Find(info, "state_text")), vrx::NameHash("TXT_QUEST_STATE_CLEAR"));
  EXPECT_EQ(KeyOf(Find(info, "deadline_text")), vrx::NameHash("TXT_QUEST_DEADLINE_NONE"));
  EXPECT_TRUE(board->GetLayout()->IsAnimationClipPlaying("quest_info_in"));
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_FLOAT_EQ(Find("cursor")->translation.current.x, 410.0f);
  EXPECT_FLOAT_EQ(Find("cursor")->translation.current.y, 70.0f);
  EXPECT_FLOAT_EQ(Find("cursor_mark")->alpha.current, 0.0f);
}

TEST_F(QuestBoardTest, ConfirmTakesTheQuestAndACancelEndsTheInputOfTheClosingBoard) {
  Check* board = OpenBrowsing();
  ASSERT_NE(board, nullptr);
  Press(kConfirm);
  EXPECT_TRUE(quests_->TestQuestState(1, tenvo::quest::kQuestAccepted));
  EXPECT_FALSE(quests_->TestQuestState(1, tenvo::quest::kQuestStarted));
  EXPECT_TRUE(Scripts()->GetScenarioFlag(201));
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10000, 40391}));
  EXPECT_TRUE(Find(RowItem(0), "new_mark")->IsHidden());
  // Taking it again plays nothing.
  Step();
  ClearSoundEffects();
  Press(kConfirm);
  EXPECT_TRUE(SoundEffects().empty());

  // Cancel, and a confirm in the next frame on an offered quest takes nothing.
  quests_->quests.Find(1)->state = 0;
  Step();
  Key(kEscape, kFresh);
  Step();
  Key(kEscape, 0);
  Press(kConfirm);
  EXPECT_FALSE(quests_->TestQuestState(1, tenvo::quest::kQuestAccepted));
  EXPECT_EQ(board->GetState(), Check::kStateClose);
  ASSERT_TRUE(RunTo(Check::kStateDone));
  Step();
  EXPECT_EQ(Board(), nullptr);
}

TEST_F(QuestBoardTest, ALayoutThatCannotBeMadeEndsTheBoard) {
  ASSERT_TRUE(quests_->OpenBoard("m01"));  // no layout file
  ASSERT_TRUE(RunTo(Check::kStateDone));
  EXPECT_TRUE(Logged("quest::Check: the layout 82 could not be made"));
  Step();
  EXPECT_EQ(Board(), nullptr);
}

}  // namespace
}  // namespace notemenu_quest_board_test

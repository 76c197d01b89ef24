// The title's command and difficulty lists on a small title layout: the continue row and the start
// row by the save searches, the sounds and the exit command's kept decide sound, and the difficulty
// list's opening row and its highlight that closes while it slides and opens with the row's help.
#include "title/title_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "savedata/savedata_saveload_state.h"
#include "tenvo/support/ui/menu_sound_fixture.h"
#include "tenvo/support/ui/ui_command_fixture.h"
#include "ui/panels/ui_plugin.h"

namespace title_lists_test {
namespace {

using tenvo::title::DifficultMenu;
using tenvo::title::TopMenu;

constexpr int32_t kLayoutId = 2;

// `children` is a ready JSON list without its brackets, its nodes joined by commas; an empty one
// leaves the member out instead of writing an empty array.
std::string Node(const char* type, const std::string& name, const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 670, "alpha": 1)";
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

std::string Row(const std::string& name) { return Node(game_test::kNullType, name, Node(game_test::kSpriteType, "base")); }

// Both lists live in one layout as siblings under the root. Each test list is built on its own
// subtree, so names that occur in both, such as "items" and "base", do not clash. The order of the
// rows here matches the cursor indices the tests use: 0 is continue, 1 the new game, 4 the exit.
std::string TitleLayout() {
  const std::string main = Node(game_test::kNullType, "main",
                                Node(game_test::kNullType, "items") + "," + Row("continue") + "," + Row("new_game") +
                                    "," + Row("load_game") + "," + Row("system") + "," + Row("exit") + "," +
                                    Node(game_test::kNullType, "ps") + "," + Node(game_test::kNullType, "nx"));
  const std::string cursor = Node(game_test::kNullType, "cursor",
                                  Node(game_test::kSpriteType, "base") + "," + Node(game_test::kTextType, "text"));
  const std::string difficulty =
      Node(game_test::kNullType, "difficulty",
           Node(game_test::kNullType, "items") + "," + Row("very_easy") + "," + Row("easy") + "," + Row("normal") + "," +
               Row("hard") + "," + Row("nightmare") + "," + cursor);
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)" + main + "," +
         difficulty + "]}}";
}

class TitleListsTest : public menu_sound_test::MenuSoundFixtureOver<ui_test::UiCommandFixture> {
 protected:
  void SetUp() override {
    MenuSoundFixtureOver::SetUp();
    WriteLayout("layout/title_test.lay", TitleLayout());
    ASSERT_TRUE(ui_->RegisterLayout("layout/title_test.lay", kLayoutId));
    layout_ = ui_->CreateLayout(kLayoutId, 4, true);
    ASSERT_NE(layout_, nullptr);
  }
  // The lists go first because they work on items of `layout_`, and the layout goes while the UI
  // manager is still up. The null check covers a set-up or a test that stopped at a failed
  // assertion before it had a layout.
  void DestroyGameObjects() override {
    top_.reset();
    difficult_.reset();
    if (layout_ != nullptr) ui_->ReleaseLayout(layout_);
    layout_ = nullptr;
    UiCommandFixture::DestroyGameObjects();
  }

  TopMenu& OpenTop() {
    top_ = std::make_unique<TopMenu>(layout_->root->Find("main", 1, false));
    top_->Open(0);
    // Played() hands out the sounds since its last call. Dropping the result here keeps the sounds
    // of opening out of the test's first comparison.
    Played();
    return *top_;
  }
  // The list is returned unopened so that a test can put it into a state of its own before Open.
  DifficultMenu& MakeDifficult() {
    difficult_ = std::make_unique<DifficultMenu>(layout_->root->Find("difficulty", 1, false));
    return *difficult_;
  }
  // One frame of the list and of the layout's items (their tweens).
  void Step(tenvo::ui::ListMenuBase& list, float dt) {
    // The list runs before the layout, so targets it sets in this step already advance by the same
    // `dt`. The end of a layout tween, in turn, is seen by the list in the next step.
    list.Update(dt);
    layout_->root->Update(dt, layout_);
  }

  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<TopMenu> top_;
  std::unique_ptr<DifficultMenu> difficult_;
};

TEST_F(TitleListsTest, TheSaveSearchesGreyContinueAndChooseTheStartRow) {
  struct Case {
    int32_t slot;
    bool clear;
    int64_t clearKey;
    int32_t expectedCommand;
  };
  // The later time key wins. With the save at 200, clear data at 100 starts on continue and clear
  // data at 300 starts on the new game. Without clear data a found save is enough for continue,
  // and slot -1 means that no save was found.
  for (const Case& c : {Case{-1, false, 0, TopMenu::kNewGame}, Case{3, true, 100, TopMenu::kContinue},
                        Case{3, true, 300, TopMenu::kNewGame}, Case{3, false, 0, TopMenu::kContinue}}) {
    // The search results have to be in place before OpenTop, since the rows and the start row are
    // set up from them there.
    save_.saveLoad.foundSlot = c.slot;
    save_.saveLoad.latestDetail.timeKey = 200;
    save_.saveLoad.clearDataFound = c.clear;
    save_.saveLoad.clearDetail.timeKey = c.clearKey;
    TopMenu& top = OpenTop();
    ASSERT_EQ(top.GetRowCount(), 5);
    const auto* row = static_cast<const TopMenu::Item*>(top.GetCursorItem());
    EXPECT_EQ(row->command, c.expectedCommand) << c.slot << " " << c.clearKey;
    const uint32_t continueFlags = top.FindCommand(TopMenu::kContinue)->flags;
    // The flags depend on the slot alone: in the third case the cursor starts on the new game, yet
    // continue stays open to choose.
    EXPECT_EQ(continueFlags, c.slot < 0 ? 0x3u : 0u);
    EXPECT_FLOAT_EQ(row->base->textureRect.x, 1378.0f);
    EXPECT_FALSE(row->blink->stop);
    // Exit is not the start row in these cases, so it shows the texture column of a row without
    // the cursor: 870 against 1378.
    EXPECT_FLOAT_EQ(top.FindCommand(TopMenu::kExit)->base->textureRect.x, 870.0f);
    EXPECT_TRUE(layout_->root->Find("ps", vrx::ui::kFindWholeTree, false) == nullptr ||
                layout_->root->Find("ps", vrx::ui::kFindWholeTree, false)->IsHidden());
    EXPECT_FALSE(top.IsFinished());
    // The rows left the layout with the list: the next case takes a fresh instance.
    top_.reset();
    ui_->ReleaseLayout(layout_);
    layout_ = ui_->CreateLayout(kLayoutId, 4, true);
    ASSERT_NE(layout_, nullptr);
  }
}

TEST_F(TitleListsTest, ContinueWithoutASaveIsRefusedAndOnlyExitKeepsItsDecideSound) {
  save_.saveLoad.foundSlot = -1;
  TopMenu& top = OpenTop();
  top.SetCursorIndex(0, -1, false);
  EXPECT_FALSE(top.Decide());
  // A refused row answers with its own sound and leaves the list undecided, which lets the same
  // list go on to the new game below.
  EXPECT_EQ(Played(), std::vector<int32_t>{10019});

  top.SetCursorIndex(1, -1, false);
  EXPECT_TRUE(top.Decide());
  EXPECT_EQ(Played(), std::vector<int32_t>{10000});
  // The new game's decide sound is played as well, but its play id is not kept; the exit row
  // further down keeps the id of the sound just played.
  EXPECT_EQ(top.decideSound, vrx::audio::kNoPlayId);

  // The accepted decision is taken back by hand so that the same list can decide a second time.
  top.Activate();
  top.decided = false;
  top.SetCursorIndex(4, -1, false);
  EXPECT_TRUE(top.Decide());
  EXPECT_NE(top.decideSound, vrx::audio::kNoPlayId);
  EXPECT_EQ(top.decideSound, LastPlayKey());

  top.OnNotify(tenvo::ui::ListMenuBase::kNotifyCursorMoved);
  top.OnNotify(tenvo::ui::ListMenuBase::kNotifyCancelled);
  // The first 10000 is the exit row's decide sound, not yet fetched above; 10002 belongs to the
  // cursor move and 10001 to the cancel.
  EXPECT_EQ(Played(), (std::vector<int32_t>{10000, 10002, 10001}));
}

TEST_F(TitleListsTest, TheDifficultyHighlightOpensOnNormalAndShowsTheNewHelpOnlyAfterTheSlide) {
  DifficultMenu& list = MakeDifficult();
  // The cursor is put on the last row beforehand, so ending on normal shows that Open chooses the
  // row itself and does not keep the old index.
  list.SetCursorIndex(4, -1, false);
  list.Open(0);
  ASSERT_EQ(list.GetRowCount(), 5);
  EXPECT_EQ(static_cast<const DifficultMenu::Item*>(list.GetCursorItem())->difficulty, DifficultMenu::kNormal);
  const DifficultMenu::Highlight& light = list.GetHighlight();
  ASSERT_NE(light.cursor, nullptr);
  EXPECT_FLOAT_EQ(light.cursor->alpha.current, 0.0f);

  // A step of zero length lets the list set its targets without moving the tweens, so the start of
  // the opening can be checked apart from its end.
  Step(list, 0.0f);
  EXPECT_FLOAT_EQ(light.cursor->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(light.cursor->alpha.duration, 0.1f);
  EXPECT_FLOAT_EQ(light.height.target, 128.0f);
  EXPECT_EQ(light.text->strKeyHash, 0x73E9E4D5u);
  Step(list, 0.1f);
  EXPECT_FLOAT_EQ(static_cast<vrx::ui::Sprite*>(light.base)->height, 128.0f);
  Played();

  list.MoveCursor(1, true);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
  // The move itself starts the closing, before any step: the height heads for 16 and the alpha for
  // 0.
  EXPECT_FLOAT_EQ(light.height.target, 16.0f);
  EXPECT_FLOAT_EQ(light.cursor->alpha.target, 0.0f);
  // Half of the 0.1 second slide: the old row's help must still stand while the highlight closes.
  Step(list, 0.05f);
  EXPECT_EQ(light.text->strKeyHash, 0x73E9E4D5u);
  Step(list, 0.05f);
  // The two steps of 0.05 complete the slide. This extra step of zero length gives the list a turn
  // after it, in which it changes the help and opens the highlight to 128 again.
  Step(list, 0.0f);
  EXPECT_EQ(light.text->strKeyHash, 0x11D7FB1Bu);
  EXPECT_FLOAT_EQ(light.height.target, 128.0f);
  EXPECT_FALSE(list.IsFinished());
}

}  // namespace
}  // namespace title_lists_test

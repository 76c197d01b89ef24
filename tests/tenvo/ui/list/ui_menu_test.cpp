// The choice menu on its two layouts: rows and pitch by type, how many rows show, where the menu
// stands, the fade-in that holds input back, the sounds and the cursor function of each input, the
// hide request, closing, and the button form with and without rows.
#include "ui/list/ui_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "datatable/world/datatable_sound.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "tenvo/support/ui/menu_layout_fixture.h"
#include "tenvo/support/ui/ui_command_fixture.h"
#include "ui/list/ui_item_size.h"
#include "ui/panels/ui_plugin.h"

namespace ui_menu_test {
namespace {

using tenvo::ui::ListMenuBase;
using tenvo::ui::ListMenuItem;
using tenvo::ui::Menu;
using Calls = std::vector<std::pair<std::string, int32_t>>;

// The tests press kConfirm through Action and the two kExt codes through Ext, so the prefix tells
// which helper a code belongs to.
constexpr int32_t kConfirm = 20;
constexpr int32_t kExtCancel = 25;
constexpr int32_t kExtDown = 27;

// Lives at namespace level because the runner lambda installed in SetUp captures nothing and so
// cannot reach a fixture member. SetUp and OpenShown empty it.
Calls gCalls;

// Owns one menu at a time and records its two side effects: sounds as commands of a test audio
// engine, cursor functions as entries in gCalls. Menus are built with Make, opened directly or
// through OpenShown, and stepped with Frame.
class MenuTest : public test::ListInputFixtureOver<ui_test::UiCommandFixture> {
 protected:
  // The base goes first because the menu layouts are registered on the ui_ it provides.
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    menu_layout_test::RegisterMenuLayouts(ui_.get());
    // Each row holds a sound id at offset 0 and its name at offset 8. Played() reports these
    // names, so a test that expects another sound needs a row for it here.
    LoadTable(tenvo::datatable::kHolderSE,
              {{"SETableData", sizeof(tenvo::datatable::SETableData),
                {ui_test::Row().U32(0, 10000).Str(8, "se_decide"), ui_test::Row().U32(0, 10001).Str(8, "se_cancel"),
                 ui_test::Row().U32(0, 10002).Str(8, "se_cursor"), ui_test::Row().U32(0, 10019).Str(8, "se_refuse")},
                {}}});
    // Kept as a plain pointer so the tests can read the recorded commands. There is no delete in
    // this fixture; TearDown ends with audio_.DestroyImpl().
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
    gCalls.clear();
    Menu::SetCursorFunctionRunner([](const char* function, int32_t rowId) { gCalls.emplace_back(function, rowId); });
    // The tests here use keys or call the menu directly, so the pointer is switched off to keep it
    // from choosing a row.
    pointer_.active = false;
  }
  // Both global instances point at members of this fixture, so they are cleared before the engine
  // behind them is destroyed and before the members go.
  void TearDown() override {
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
    ListInputFixtureOver::TearDown();
  }
  // The menu is released first, while the objects that the base destroys next still exist.
  void DestroyGameObjects() override {
    menu_.reset();
    UiCommandFixture::DestroyGameObjects();
  }

  // A menu of the type with rows of ids 0, 1, ... (the flags per row id).
  Menu& Make(int32_t type, int32_t visible, int32_t rowCount, const std::map<int32_t, uint32_t>& rowFlags = {},
             int32_t textSize = 27) {
    // The constructor takes visible rows, text size and type, a different order from Make's own
    // parameters. The assignment destroys the previous menu, so a reference from an earlier Make
    // must not be used after this.
    menu_ = std::make_unique<Menu>(visible, textSize, type);
    for (int32_t i = 0; i < rowCount; ++i) {
      const auto found = rowFlags.find(i);
      menu_->AddItem(("row" + std::to_string(i)).c_str(), i, found != rowFlags.end() ? found->second : 0);
    }
    return *menu_;
  }
  // One frame: the layouts' step, then the menu's.
  void Frame(float dt) {
    // The fades move before the menu looks at them, so a fade that completes in this step is
    // noticed in the same frame.
    ui_->Update(dt);
    menu_->Update(dt);
  }
  // Opened and faded in; the next frame reads input.
  Menu& OpenShown(Menu& menu, uint32_t flags, const char* function = "") {
    // Opens centred on both axes with the cursor on row 0.
    menu.Open(-1, -1, flags, 0, function);
    Frame(Menu::kFadeInTime);
    // Opening already runs the cursor function for the first row. Dropping that call, and moving
    // the sound mark past what opening played, leaves only the effects of the input under test.
    gCalls.clear();
    played_ = engine_->commands.size();
    return menu;
  }
  // The sound effects played since the last look.
  std::vector<std::string> Played() {
    // Commands that are not plays yield null from PlayOf and are skipped.
    std::vector<std::string> names;
    for (size_t i = played_; i < engine_->commands.size(); ++i) {
      if (const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(engine_->commands[i])) {
        names.emplace_back(play->name);
      }
    }
    // Moving the mark makes a second call return only what was played after this one.
    played_ = engine_->commands.size();
    return names;
  }

  std::unique_ptr<Menu> menu_;
  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;
  size_t played_ = 0;
};

// ---- Types and layout ----

TEST_F(MenuTest, ListTypesTakePitchAndSpacingFromTheTextSizeAndFitTheirRowsToTheLayout) {
  // A visible count of 0 lets the menu fit the rows itself. 31 rows need 31 x 33.75 + 6.75 = 1053
  // and fit; 32 need 1086.75, so 1080 / 40.5 = 26.67 is cut to 26. A count above the number of
  // rows, 5 for 3, shows just the 3.
  struct Case {
    int32_t visible;
    int32_t rows;
    int32_t shown;
  };
  // 1080 high: n rows fit while n x 33.75 + 6.75 stays below it, else 1080 / 40.5 of them show.
  const Case cases[] = {{0, 3, 3}, {0, 31, 31}, {0, 32, 26}, {5, 3, 3}, {2, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.visible << " of " << c.rows);
    Menu& menu = Make(0, c.visible, c.rows);
    ASSERT_NE(menu.layout, nullptr);
    EXPECT_FLOAT_EQ(menu.rowPitch, 27.0f);
    // A quarter of the text size 27; pitch and spacing together put the rows 33.75 apart.
    EXPECT_FLOAT_EQ(menu.rowSpacing, 6.75f);
    EXPECT_FLOAT_EQ(menu.scrollTime, 0.1f);
    EXPECT_EQ(menu.layout->visible, 0);  // made hidden and transparent
    EXPECT_FLOAT_EQ(menu.root->alpha.current, 0.0f);
    // The visible count is checked only after Open, since Make adds the rows after the constructor
    // has run.
    menu.Open(-1, -1, 0, 0, "");
    EXPECT_EQ(menu.visibleRows, c.shown);
    EXPECT_EQ(menu.layout->visible, 1);
  }
}

TEST_F(MenuTest, RowsAreTextsDarkOnType0AndWhiteOnType1WithTheTextSize) {
  for (const int32_t type : {0, 1}) {
    Menu& menu = Make(type, 2, 2);
    // The cast is unchecked: types 0 and 1 build ListItem rows, while the button types 2 and 3
    // build ButtonItem.
    auto* row = static_cast<Menu::ListItem*>(menu.GetRow(1));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->textItem->GetText(), "row1");
    EXPECT_EQ(row->textItem->fontSize, 27u);
    // The mask covers two bits: 0x200 has to be set and 0x2 has to be clear.
    EXPECT_EQ(row->textItem->textFlag & 0x202u, 0x200u);
    // With this flag the text follows the alpha of its parent, so the rows fade together with the
    // menu.
    EXPECT_NE(row->textItem->flags & vrx::ui::kItemFlagAlphaFromParent, 0u);
    EXPECT_FLOAT_EQ(row->textItem->textColor[0], type == 1 ? 1.0f : 58.0f / 255.0f);
    EXPECT_FLOAT_EQ(row->textItem->shadowColor[0], type == 1 ? 0.0f : 199.0f / 255.0f);
    EXPECT_EQ(row->textItem->parent, menu.rowHolder);
  }
}

TEST_F(MenuTest, Type1FramesItsWindowWithBordersOf36) {
  Menu& menu = Make(1, 2, 2);
  menu.Open(-1, -1, 0, 0, "");
  auto* window = static_cast<vrx::ui::Window*>(menu.windowItem);
  // Must hold before the window is used, because the static_cast above does not check the type.
  ASSERT_EQ(window->GetTypeHash(), vrx::ui::kWindowTypeHash);
  float contentWidth = 0.0f;
  float contentHeight = 0.0f;
  window->GetContentSize(&contentWidth, &contentHeight);
  // 72 is the 36 border counted on both sides.
  EXPECT_FLOAT_EQ(window->width - contentWidth, 72.0f);
  EXPECT_FLOAT_EQ(window->height - contentHeight, 72.0f);
  // Two rows of 33.75 and one more spacing: 67.5 + 6.75 = 74.25.
  EXPECT_FLOAT_EQ(contentHeight, 2.0f * 33.75f + 6.75f);
}

TEST_F(MenuTest, ThePositionPicksTheAnchorAndMinusOneCentresOnThatAxis) {
  struct Case {
    int32_t x;
    int32_t y;
    int32_t anchorOverride;
    int32_t anchor;
  };
  // An override of -1 leaves the anchor to the position. The last case repeats 100, 300 but forces
  // anchor 2 in place of 8, and the coordinates still apply.
  const Case cases[] = {{-1, -1, -1, 0}, {-1, 300, -1, 4}, {100, -1, -1, 6}, {100, 300, -1, 8}, {100, 300, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    Menu& menu = Make(0, 2, 2);
    // Set before Open, which chooses the anchor.
    menu.anchorOverride = c.anchorOverride;
    menu.Open(c.x, c.y, 0, 0, "");
    EXPECT_EQ(menu.root->widescreenAnchor, c.anchor);
    const float windowWidth = tenvo::ui::GetItemWidth(menu.windowItem);
    const float windowHeight = tenvo::ui::GetItemHeight(menu.windowItem);
    // A centred axis is cut to a whole number: a window 501 wide would stand at 709, not 709.5.
    EXPECT_FLOAT_EQ(menu.root->translation.current.x, c.x == -1 ? std::trunc((1920.0f - windowWidth) / 2.0f) : 100.0f);
    EXPECT_FLOAT_EQ(menu.root->translation.current.y, c.y == -1 ? std::trunc((1080.0f - windowHeight) / 2.0f) : 300.0f);
  }
}

TEST_F(MenuTest, TheCursorGlidesToItsRowAndTheArrowShowsOnlyWhenAsked) {
  Menu& menu = Make(0, 3, 3);
  // Opening on row 1 places the cursor there at once, at 1 x 33.75, with no glide from row 0.
  menu.Open(-1, -1, Menu::kOpenArrow, 1, "");
  EXPECT_FALSE(menu.cursorItem->IsHidden());
  EXPECT_FALSE(menu.arrowItem->IsHidden());
  EXPECT_FLOAT_EQ(menu.cursorItem->translation.current.y, 33.75f);
  EXPECT_EQ(menu.lastCursor, 1);
  menu.MoveCursor(+1, true);
  // Checks the target, not the current value, since no frame has run since the move: row 2 lies at
  // 2 x 33.75 and the glide lasts the menu's scrollTime.
  EXPECT_FLOAT_EQ(menu.cursorItem->translation.target.y, 67.5f);
  EXPECT_FLOAT_EQ(menu.cursorItem->translation.duration, 0.1f);
  EXPECT_NE(menu.GetRow(0)->GetItem()->mouseControl, nullptr);  // rows take the pointer
  EXPECT_NE(menu.arrowItem->Find("sprite", 1, false)->FindPlugin(tenvo::ui::plugin::kTypeCursorMotion), nullptr);
  EXPECT_TRUE(menu.layout->IsAnimationClipPlaying("brink"));
  EXPECT_EQ(menu.wheelItem, menu.windowItem);

  // Replaces the menu above, whose reference is dead from here on.
  Menu& plain = Make(0, 3, 0);
  plain.Open(-1, -1, 0, 0, "");
  EXPECT_TRUE(plain.cursorItem->IsHidden());  // nothing to point at
  EXPECT_TRUE(plain.arrowItem->IsHidden());
}

// ---- Input, sounds and the cursor function ----

TEST_F(MenuTest, InputWaitsForTheFadeIn) {
  Menu& menu = Make(0, 2, 2);
  menu.Open(-1, -1, 0, 0, "");
  EXPECT_FALSE(menu.inputEnabled);
  EXPECT_FLOAT_EQ(menu.root->alpha.target, 1.0f);
  // Nothing releases this press, so it stays fresh through all three frames. The missing decision
  // in the first two therefore comes from the menu holding input back, not from a lost key.
  Action(kConfirm, kFresh);
  Frame(0.1f);
  EXPECT_FALSE(menu.inputEnabled);
  Frame(0.1f);  // opaque: input starts, and its first frame reads nothing
  EXPECT_TRUE(menu.inputEnabled);
  EXPECT_FALSE(menu.decided);
  // A step of zero time lets the menu read input without moving a fade.
  Frame(0.0f);
  EXPECT_TRUE(menu.decided);
}

TEST_F(MenuTest, EachInputPlaysItsSoundAndCursorMovesRunTheFunctionWithTheRowId) {
  struct Case {
    const char* what;
    uint32_t openFlags;
    uint32_t firstRowFlags;
    int32_t action;
    int32_t ext;
    std::vector<std::string> sounds;
    Calls calls;
  };
  // An action or ext of 0 means that kind of input is not pressed. Only the cursor move expects a
  // call; deciding, being refused and cancelling leave the cursor where it is.
  const Case cases[] = {
      {"decide", 0, 0, kConfirm, 0, {"se_decide"}, {}},
      {"decide without its sound", Menu::kOpenNoDecideSound, 0, kConfirm, 0, {}, {}},
      {"refused decide", 0, ListMenuItem::kFlagNotSelectable, kConfirm, 0, {"se_refuse"}, {}},
      {"cancel", ListMenuBase::kOpenCancellable, 0, 0, kExtCancel, {"se_cancel"}, {}},
      {"cursor move", 0, 0, 0, kExtDown, {"se_cursor"}, {{"menu.OnCursor", 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts without rows and adds ids 10 and 11, so id and index differ: the expected 11 proves
    // that the function gets the id of the second row and not its index 1.
    Menu& menu = Make(0, 3, 0);
    menu.AddItem("first", 10, c.firstRowFlags);
    menu.AddItem("second", 11, 0);
    OpenShown(menu, c.openFlags, "menu.OnCursor");
    if (c.action != 0) Action(c.action, kFresh);
    if (c.ext != 0) Ext(c.ext, kFresh);
    Frame(0.0f);
    // Without the release, the fresh press would carry over into the next case's menu.
    ReleaseAll();
    EXPECT_EQ(Played(), c.sounds);
    EXPECT_EQ(gCalls, c.calls);
  }
}

TEST_F(MenuTest, OpeningRunsTheFunctionOnceForTheCursorRowAndAnEmptyNameRunsNothing) {
  Menu& menu = Make(0, 3, 3);
  // Opens on row 2 to show that the call names the starting cursor row and not the first one.
  menu.Open(-1, -1, 0, 2, "menu.OnCursor");
  EXPECT_EQ(gCalls, (Calls{{"menu.OnCursor", 2}}));
  gCalls.clear();
  Menu& quiet = Make(0, 3, 3);
  quiet.Open(-1, -1, 0, 0, "");
  quiet.MoveCursor(+1, true);
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(MenuTest, AHideRequestFadesTheMenuOutAndHoldsInputUntilItStops) {
  // A menu not opened hideable ignores the request.
  Menu& fixed = OpenShown(Make(0, 2, 2), 0);
  Frame(0.0f);  // past the frame in which input started
  fixed.OfferHideRequest(true);
  EXPECT_FALSE(fixed.hideRequested);

  Menu& menu = OpenShown(Make(0, 2, 2), Menu::kOpenHideable);
  Frame(0.0f);
  // Stays pressed to the end of the test, so each check of decided shows whether input was being
  // read in that frame.
  Action(kConfirm, kFresh);
  // The UI asks every frame; a new fade starts once the last one has ended.
  menu.OfferHideRequest(true);
  Frame(0.1f);
  // The fade-out starts inside this frame, after the layouts' step, so only the next frame brings
  // the alpha down to 0.
  EXPECT_FLOAT_EQ(menu.root->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(menu.root->alpha.duration, 0.1f);
  EXPECT_FALSE(menu.decided);
  menu.OfferHideRequest(true);
  Frame(0.1f);
  EXPECT_FLOAT_EQ(menu.root->alpha.current, 0.0f);
  EXPECT_FALSE(menu.decided);
  Frame(0.1f);  // the request stopped: back in, and input again
  EXPECT_FLOAT_EQ(menu.root->alpha.target, 1.0f);
  // Input returns in the very frame that starts the fade back in. Only the fade of an opening
  // makes input wait.
  EXPECT_TRUE(menu.decided);
}

TEST_F(MenuTest, ClosingFadesOutAndFinishesWhenTheFadeEnds) {
  Menu& menu = OpenShown(Make(0, 2, 2), 0);
  menu.Close();
  // Input ends with the call itself, while IsFinished waits for the fade, so an owner has to keep
  // updating a closed menu until then.
  EXPECT_FALSE(menu.inputEnabled);
  EXPECT_FALSE(menu.IsFinished());
  Frame(0.1f);
  EXPECT_FALSE(menu.IsFinished());
  Frame(0.1f);
  EXPECT_TRUE(menu.IsFinished());
}

// ---- Buttons ----

TEST_F(MenuTest, ButtonMenusMarkTheCursorButtonWithTheArtBelowAndGreyWithMonotone) {
  Menu& menu = Make(2, 3, 3, {{2, ListMenuItem::kFlagGreyed}});
  // Button rows have a fixed pitch and spacing, although Make passes the same text size 27 as for
  // the lists.
  EXPECT_FLOAT_EQ(menu.rowPitch, 85.0f);
  EXPECT_FLOAT_EQ(menu.rowSpacing, 1.0f);
  EXPECT_FLOAT_EQ(menu.scrollTime, 0.0f);
  menu.Open(-1, -1, 0, 1, "");
  // Reads through menu, so it must not be called once Make has replaced that menu further down.
  auto button = [&](uint32_t i) { return static_cast<Menu::ButtonItem*>(menu.GetRow(i)); };
  ASSERT_NE(button(1)->buttonSprite, nullptr);
  EXPECT_FALSE(button(1)->buttonRoot->IsHidden());
  // The marked picture sits 98 below the plain one in the texture, so marking a button shifts only
  // its y from uvOrigin.
  EXPECT_FLOAT_EQ(button(1)->buttonSprite->textureRect.y, button(1)->uvOrigin[1] + 98.0f);
  EXPECT_NE(button(1)->buttonRoot->flags & 0x8000u, 0u);
  EXPECT_FLOAT_EQ(button(0)->buttonSprite->textureRect.y, button(0)->uvOrigin[1]);
  EXPECT_FLOAT_EQ(button(2)->buttonSprite->mono.current, 0.8f);
  EXPECT_FLOAT_EQ(button(0)->buttonSprite->mono.current, 0.0f);
  EXPECT_FLOAT_EQ(button(0)->textItem->translation.current.y, 14.0f);
  // The left edge stands 452 left of the screen's middle, at 508.
  EXPECT_FLOAT_EQ(menu.root->translation.current.x, 960.0f - 452.0f);
  menu.MoveCursor(+1, true);
  EXPECT_FLOAT_EQ(button(1)->buttonSprite->textureRect.y, button(1)->uvOrigin[1]);
  // The greyed row still takes the cursor; greying changes its look, not whether it can be
  // reached.
  EXPECT_NE(button(2)->buttonRoot->flags & 0x8000u, 0u);

  // Type 3 has its own art; an inactive opening marks nothing until it is activated.
  Menu& other = Make(3, 2, 2);
  // The art stays at its plain 440 although the cursor starts on row 0. Activate moves it to 440 +
  // 98 = 538 and turns selfUpdate on.
  other.Open(-1, -1, ListMenuBase::kOpenInactive, 0, "");
  auto first = static_cast<Menu::ButtonItem*>(other.GetRow(0));
  EXPECT_FLOAT_EQ(first->uvOrigin[1], 440.0f);
  EXPECT_FLOAT_EQ(first->buttonSprite->textureRect.y, 440.0f);
  EXPECT_FALSE(other.selfUpdate);
  other.Activate();
  EXPECT_TRUE(other.selfUpdate);
  EXPECT_FLOAT_EQ(first->buttonSprite->textureRect.y, 538.0f);
}

TEST_F(MenuTest, AWheelStepTheCursorCannotFollowKeepsItsButtonMarked) {
  // Three of five rows show. After one wheel step these are rows 1 to 3, and row 1 is still among
  // them, so the cursor may stay on it.
  Menu& menu = Make(2, 3, 5, {{2, ListMenuItem::kFlagSkipped}});
  menu.Open(-1, -1, 0, 1, "");
  menu.SetCursorIndex(1, 0, false);
  menu.ScrollByWheel(+1, false);  // row 2 is skipped: the cursor waits on row 1, the window moves
  // These two asserts make sure the window moved while the cursor stayed; otherwise the checks of
  // the mark below would prove nothing.
  ASSERT_EQ(menu.topIndex, 1);
  ASSERT_EQ(menu.cursorIndex, 1);
  const auto* button = static_cast<Menu::ButtonItem*>(menu.GetRow(1));
  EXPECT_NE(button->buttonRoot->flags & 0x8000u, 0u);
  EXPECT_FLOAT_EQ(button->buttonSprite->textureRect.y, button->uvOrigin[1] + 98.0f);
}

TEST_F(MenuTest, AButtonMenuWithoutRowsOpensWithoutASelection) {
  Menu& menu = Make(2, 0, 0);
  // Drops earlier log output, so the message found below must come from this opening.
  capture_.Clear();
  // Not done through OpenShown, which would wipe the calls and sounds that this test expects never
  // to happen.
  menu.Open(-1, -1, 0, 0, "menu.OnCursor");
  // The button layout has no "brink" clip: only logged.
  EXPECT_NE(Logged().find("UIアニメーションクリップが見つかりません(brink)"), std::string::npos);
  Frame(Menu::kFadeInTime);
  Action(kConfirm, kFresh);
  Frame(0.0f);
  // A function name was given, but without a cursor row there is no id to pass, so it is not run.
  // The confirm press is silent too, with not even the refusal sound.
  EXPECT_TRUE(gCalls.empty());
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(menu.GetRow(0), nullptr);
}

}  // namespace
}  // namespace ui_menu_test

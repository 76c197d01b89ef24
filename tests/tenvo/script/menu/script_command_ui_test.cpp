// The UI commands run from scripts: name visuals and their wait, the cinema frame, the pause
// for a key with its close icon, phone and vertex-sprite cut-ins on the off-screen renderer (the
// calendar's commands are tested with the calendar), help entries and help flags, the time
// limit, the system log and the map-name effect.
#include "script/menu/script_command_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_text.h"
#include "datatable/text/datatable_notebook.h"
#include "shell/shell_async_loader.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "ui/staging/ui_cutin.h"
#include "ui/staging/ui_map_name_effect.h"
#include "ui/staging/ui_name_visual.h"
#include "ui/staging/ui_time_limit.h"
#include "tenvo/support/ui/ui_command_fixture.h"

namespace script_command_ui_test {
namespace {

using tenvo::ui::Cutin;
using tenvo::ui::CutinPhone;
using tenvo::ui::CutinVertexSprite;
using ui_test::Row;
using ui_test::Thread;

constexpr uint32_t kGroup = 22;
constexpr uint8_t kPressed = 1 | 4;

using test::FakeInput;

class UiCommandTest : public ui_test::UiCommandFixture {
 protected:
  void SetUp() override {
    UiCommandFixture::SetUp();
    vrx::Input::SetInstance(&input_);
  }
  void DestroyGameObjects() override {
    vrx::Input::SetInstance(nullptr);
    UiCommandFixture::DestroyGameObjects();
  }
  void LoadHelp(std::initializer_list<std::pair<uint16_t, uint16_t>> rows) {
    std::vector<Row> titles;
    for (const auto& [id, flag] : rows) titles.push_back(Row().U16(0, id).U16(2, flag).Str(8, "title"));
    LoadTable(tenvo::datatable::kHolderHelp, {{"HelpTitle", 24, titles, {}}});
  }
  CutinVertexSprite* Vertex(int32_t id) {
    Cutin* cutin = gameUi_.cutins.Find(id);
    return cutin != nullptr && cutin->IsVertexSprite() ? static_cast<CutinVertexSprite*>(cutin) : nullptr;
  }
  const tenvo::graphics::OffScreenRenderer::Screen& Screen(int32_t slot) {
    const tenvo::graphics::OffScreenRenderer::Screen* screen = renderer_.GetScreen(static_cast<uint32_t>(slot));
    EXPECT_TRUE(screen != nullptr && screen->InUse()) << slot;
    return *screen;
  }

  FakeInput input_;
};

TEST_F(UiCommandTest, ANameVisualIdIsTakenUntilTheCardEndsAndWaitsFollowIt) {
  Start(kGroup, 0, {"3", Str("name_a"), "100.0", "200.0", "1", "1.0"});
  ASSERT_EQ(gameUi_.nameVisuals.GetCount(), 1u);
  const tenvo::ui::NameVisual* visual = gameUi_.FindNameVisual(3);
  ASSERT_NE(visual, nullptr);
  EXPECT_EQ(visual->type, tenvo::ui::NameVisual::kChara);
  EXPECT_STREQ(visual->GetTextureName(), "name_a");
  EXPECT_FLOAT_EQ(visual->x, 100.0f);
  EXPECT_EQ(visual->variant, 1);
  EXPECT_FLOAT_EQ(visual->displayTime, 1.0f);

  // The same id again, through another kind: refused with the message, nothing added.
  Start(kGroup, 2, {"3", Str("name_a"), "0", "1.0"});
  EXPECT_EQ(Count(Logged(), "そのＩＤのネームビジュアルは既に使用しています。"), 1u);
  EXPECT_EQ(gameUi_.nameVisuals.GetCount(), 1u);

  // Each command passes its kind, the chapter one variant 0.
  const struct {
    uint32_t command;
    std::vector<std::string> arguments;
    int32_t type;
    int32_t variant;
  } kinds[] = {{2, {"4", Str("a"), "5", "1.0"}, tenvo::ui::NameVisual::kMap, 5},
               {7, {"5", Str("a"), "6", "1.0"}, tenvo::ui::NameVisual::kBoss, 6},
               {8, {"6", Str("a"), "1.0"}, tenvo::ui::NameVisual::kChapter, 0}};
  for (const auto& kind : kinds) {
    Start(kGroup, kind.command, kind.arguments);
    const tenvo::ui::NameVisual* card = gameUi_.FindNameVisual(std::stoi(kind.arguments[0]));
    ASSERT_NE(card, nullptr) << kind.command;
    EXPECT_EQ(card->type, kind.type) << kind.command;
    EXPECT_EQ(card->variant, kind.variant) << kind.command;
  }

  // Without a loader the cards cannot load: each says so and ends, and the wait ends with it.
  Thread* wait = Start(kGroup, 1, {"3"});
  EXPECT_TRUE(Waiting(wait));
  Frame(wait);
  EXPECT_EQ(Count(Logged(), "ネームビジュアルのロードに失敗しました。"), 4u);
  EXPECT_TRUE(Waiting(wait));
  Frame(wait);
  EXPECT_FALSE(Waiting(wait));
  EXPECT_TRUE(gameUi_.nameVisuals.IsEmpty());
  EXPECT_FALSE(Waiting(Start(kGroup, 1, {"3"})));
}

TEST_F(UiCommandTest, TheCinemaFrameOpensOnceAndClosesFromItsShownState) {
  Start(kGroup, 5, {});
  ASSERT_NE(gameUi_.cinemaFrame, nullptr);
  gameUi_.Update(0.0f);
  EXPECT_EQ(gameUi_.cinemaFrame->GetState(), tenvo::ui::CinemaFrame::kOpening);
  gameUi_.Update(0.0f);
  EXPECT_EQ(gameUi_.cinemaFrame->GetState(), tenvo::ui::CinemaFrame::kShown);
  Start(kGroup, 5, {});  // already shown: not restarted
  gameUi_.Update(0.0f);
  EXPECT_EQ(gameUi_.cinemaFrame->GetState(), tenvo::ui::CinemaFrame::kShown);
  Start(kGroup, 6, {});
  gameUi_.Update(0.0f);
  EXPECT_EQ(gameUi_.cinemaFrame->GetState(), tenvo::ui::CinemaFrame::kClosing);
  gameUi_.Update(0.0f);
  EXPECT_EQ(gameUi_.cinemaFrame, nullptr);
}

TEST_F(UiCommandTest, WaitKeyWaitsForAnyOfItsKeysAndShowsTheIconOnlyWhenAsked) {
  // Without icon and sound: still waits, shows nothing.
  Thread* quiet = Start(kGroup, 9, {"100.0", "200.0", "0", "0", Str("")});
  EXPECT_TRUE(Waiting(quiet));
  EXPECT_EQ(gameUi_.closeIcon, nullptr);
  Frame(quiet);
  EXPECT_TRUE(Waiting(quiet));
  // A pad code asked with the keyboard alias does not count; asked without it, it does.
  input_.states[{264, true}] = kPressed;
  Frame(quiet);
  EXPECT_TRUE(Waiting(quiet));
  input_.states.clear();
  struct Key {
    int32_t code;
    bool alias;
  } keys[] = {{5, true}, {6, true}, {13, true}, {27, true}, {257, true}, {258, true},
              {263, false}, {264, false}, {265, false}, {266, false}, {256, true}};
  for (const Key& key : keys) {
    Thread* thread = Start(kGroup, 9, {"0.0", "0.0", "0", "0", Str("")});
    input_.states = {{{key.code, key.alias}, kPressed}};
    Frame(thread);
    EXPECT_FALSE(Waiting(thread)) << key.code;
    input_.states.clear();
  }

  // The left button does not count while a mouse item is under the pointer.
  vrx::ui::MouseDispatcher* dispatcher = ui_->GetMouseDispatcher();
  ASSERT_NE(dispatcher, nullptr);
  dispatcher->mouseItemVisible = true;
  Thread* overItem = Start(kGroup, 9, {"0.0", "0.0", "0", "0", Str("")});
  input_.states = {{{256, true}, kPressed}};
  Frame(overItem);
  EXPECT_TRUE(Waiting(overItem));
  dispatcher->mouseItemVisible = false;
  input_.states.clear();

  // With the icon: shown at the window position with the default text, faded out on the key.
  LoadTable(tenvo::datatable::kHolderText,
            {{"TextTableData", 16, {Row().Str(0, "TXT_KEY_HELP_CLOSE").Str(8, "Close")}, {}}});
  Thread* icon = Start(kGroup, 9, {"960.0", "540.0", "1", "0", Str("")});
  ASSERT_NE(gameUi_.closeIcon, nullptr);
  EXPECT_EQ(gameUi_.closeIcon->shown, 1);
  EXPECT_STREQ(gameUi_.closeIcon->text, "Close");
  EXPECT_FLOAT_EQ(gameUi_.closeIcon->x, 960.0f);
  EXPECT_FLOAT_EQ(gameUi_.closeIcon->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(gameUi_.closeIcon->alpha.duration, 0.1f);
  input_.states = {{{13, true}, kPressed}};
  Frame(icon);
  EXPECT_FALSE(Waiting(icon));
  EXPECT_EQ(gameUi_.closeIcon->shown, 0);
  EXPECT_FLOAT_EQ(gameUi_.closeIcon->alpha.target, 0.0f);
  Start(kGroup, 9, {"0.0", "0.0", "1", "0", Str("Skip")});
  EXPECT_STREQ(gameUi_.closeIcon->text, "Skip");
}

TEST_F(UiCommandTest, DesignPositionsFollowTheWindowsAspect) {
  struct Case {
    double scaleX;
    double scaleY;
    float x;
    float y;
    float wantX;
    float wantY;
  } cases[] = {
      {1.0, 1.0, 960.0f, 540.0f, 960.0f, 540.0f},
      {21.0 / 16.0, 1.0, 960.0f, 540.0f, 1260.0f, 540.0f},      // wider: x stretches
      {1.0, 4.0 / 3.0, 960.0f, 540.0f, 960.0f, 720.0f},         // 4:3: y stretches
  };
  for (const Case& c : cases) {
    ui_->screenScaleX = c.scaleX;
    ui_->screenScaleY = c.scaleY;
    float x = 0.0f;
    float y = 0.0f;
    tenvo::ui::DesignToWindow(c.x, c.y, &x, &y);
    EXPECT_NEAR(x, c.wantX, 0.01f) << c.scaleX;
    EXPECT_NEAR(y, c.wantY, 0.01f) << c.scaleY;
  }
}

TEST_F(UiCommandTest, APhoneCutinKeepsTheGivenCharasAndClosesThroughTheCloseCommand) {
  // The phone's layout, registered already, so that the phone needs no loading thread.
  WriteLayout("layout/cutin.lay", std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"children": [
    {"type": )") + game_test::kNullType + R"(, "name": "frame", "alpha": 1}]}})");
  ASSERT_TRUE(ui_->RegisterLayout("layout/cutin.lay", CutinPhone::kLayoutId));
  Thread* phone = Start(kGroup, 10, {"4", "0.8", "1", "65535", "5", "65535"});
  Cutin* cutin = gameUi_.cutins.Find(4);
  ASSERT_NE(cutin, nullptr);
  ASSERT_FALSE(cutin->IsVertexSprite());
  const auto* made = static_cast<const CutinPhone*>(cutin);
  ASSERT_EQ(made->charaCount, 1u);
  EXPECT_EQ(made->charas[0], 5u);
  EXPECT_TRUE(made->monotone);
  // The float is the phone's scale, not a time it closes after.
  EXPECT_FLOAT_EQ(made->scale, 0.8f);
  EXPECT_EQ(made->requestedScreen, -1);

  // The id in use: the message and no wait.
  Thread* again = Start(kGroup, 10, {"4", "1.0", "0", "7", "65535", "65535"});
  EXPECT_FALSE(Waiting(again));
  EXPECT_EQ(Count(Logged(), "カットインを既に開いています。一度閉じてから再使用してください。"), 1u);

  // Vertex-sprite commands leave a phone cut-in alone.
  Start(kGroup, 12, {"4", "0", "10.0", "10.0", "0.0", "-1"});
  Start(kGroup, 22, {"4", "1.0", "1.0", "1.0", "1"});

  gameUi_.Update(0.0f);
  EXPECT_EQ(Int(kGroup, 21, {"4"}), 1);
  ASSERT_NE(made->layout, nullptr);
  EXPECT_FLOAT_EQ(made->layout->root->Find("frame", 1, false)->scale.current.x, 0.8f);
  for (int frame = 0; frame < 20; ++frame) Frame(phone, 1.0f);
  EXPECT_TRUE(Waiting(phone));
  EXPECT_EQ(Int(kGroup, 21, {"4"}), 1);
  Start(kGroup, 16, {"4", "0.0"});
  EXPECT_EQ(Int(kGroup, 21, {"4"}), 0);
  Frame(phone, 0.0f);
  EXPECT_FALSE(Waiting(phone));
  for (int frame = 0; frame < 3 && gameUi_.cutins.Find(4) != nullptr; ++frame) gameUi_.Update(0.0f);
  EXPECT_EQ(gameUi_.cutins.Find(4), nullptr);
}

TEST_F(UiCommandTest, VertexCutinsTakeAnOffScreenScreenAndDriveIt) {
  // Size types: 1 512, 2 1024, 3 the window's 1080 rows, others 256; an explicit slot must be 4-7.
  struct Case {
    int32_t id;
    int32_t sizeType;
    int32_t slot;
    int32_t wantSlot;
    int32_t width;
    int32_t height;
  } cases[] = {{1, 1, -1, 0, 1920, 512}, {2, 2, 5, 5, 1920, 1024}, {3, 3, 5, 1, 1920, 1080}, {4, 9, 2, 2, 1920, 256}};
  for (const Case& c : cases) {
    Start(kGroup, 11, {std::to_string(c.id), std::to_string(c.sizeType), std::to_string(c.slot)});
    CutinVertexSprite* cutin = Vertex(c.id);
    ASSERT_NE(cutin, nullptr) << c.id;
    EXPECT_EQ(cutin->screen, c.wantSlot) << c.id;
    const auto& screen = Screen(c.wantSlot);
    EXPECT_EQ(screen.width, c.width) << c.id;
    EXPECT_EQ(screen.height, c.height) << c.id;
    EXPECT_FLOAT_EQ(screen.clearColor.w, 1.0f);
  }
  // The warning numbers the requested screen less 4.
  EXPECT_EQ(Count(Logged(), "(OFFSCREEN_ID_1)"), 1u);
  EXPECT_EQ(Count(Logged(), "(OFFSCREEN_ID_-2)"), 1u);
  EXPECT_EQ(Int(kGroup, 11, {"1", "2", "6"}), 0);  // the id in use: nothing
  EXPECT_FALSE(renderer_.GetScreen(6)->InUse());

  // Corners: 0-3 move to the window position; 4 does nothing.
  Start(kGroup, 12, {"1", "2", "480.0", "270.0", "0.0", "-1"});
  CutinVertexSprite* cutin = Vertex(1);
  EXPECT_FLOAT_EQ(cutin->corners[2].current.x, 480.0f);
  EXPECT_FLOAT_EQ(cutin->corners[2].current.y, 270.0f);
  EXPECT_TRUE(cutin->meshDirty);
  cutin->meshDirty = false;
  Start(kGroup, 12, {"1", "4", "1.0", "1.0", "0.0", "-1"});
  Start(kGroup, 23, {"1", "4", "0.5", "0.5", "0.5", "0.5"});
  EXPECT_FALSE(cutin->meshDirty);
  Start(kGroup, 23, {"1", "3", "0.5", "0.25", "0.125", "0.75"});
  EXPECT_FLOAT_EQ(cutin->cornerColors[3].w, 0.75f);
  EXPECT_TRUE(cutin->meshDirty);

  // The clear colour: transparent gives alpha 0.
  Start(kGroup, 22, {"1", "0.25", "0.5", "0.75", "1"});
  EXPECT_FLOAT_EQ(Screen(0).clearColor.x, 0.25f);
  EXPECT_FLOAT_EQ(Screen(0).clearColor.w, 0.0f);
  Start(kGroup, 22, {"1", "0.25", "0.5", "0.75", "0"});
  EXPECT_FLOAT_EQ(Screen(0).clearColor.w, 1.0f);

  // Colour and alpha take the easing as a float; rotation turns degrees into radians.
  Start(kGroup, 24, {"1", "0.5", "0.5", "0.5", "0.0", "-1.0"});
  ASSERT_NE(cutin->layout, nullptr);
  vrx::ui::Item* root = cutin->layout->root;
  EXPECT_FLOAT_EQ(root->color.current.x, 0.5f);
  Start(kGroup, 25, {"1", "0.25", "2.0", "2.9"});
  EXPECT_EQ(root->alpha.easing, vrx::kEasingQuadraticOut);
  EXPECT_FLOAT_EQ(root->alpha.target, 0.25f);
  Start(kGroup, 26, {"1", "90.0", "0.0", "0"});
  EXPECT_NEAR(root->rotation.current.z, 0.7071068f, 1e-5f);
  EXPECT_NEAR(root->rotation.current.w, 0.7071068f, 1e-5f);
  Start(kGroup, 17, {"1", "30.0", "40.0", "0.0", "-1"});
  EXPECT_FLOAT_EQ(root->translation.current.z, 1.0f);

  // The screen: paused and resumed; a resolution scale above 1 keeps the full size as minimum.
  Start(kGroup, 32, {"1", "0"});
  EXPECT_EQ(Screen(0).paused, 1);
  Start(kGroup, 32, {"1", "1"});
  EXPECT_EQ(Screen(0).paused, 0);
  Start(kGroup, 40, {"1", "1.5", "0.25"});
  EXPECT_EQ(Screen(0).resolution.minimumWidth, 1920u);
  EXPECT_FLOAT_EQ(Screen(0).resolution.frameBudget, 0.25f);

  // Open, is open, close: a closed cut-in is deleted with its screen.
  // The fade is the layout root's, which the framework's UI manager steps.
  const auto step = [&](float dt) {
    ui_->Update(dt);
    gameUi_.Update(dt);
  };
  Start(kGroup, 15, {"1", "0.0"});
  EXPECT_EQ(Int(kGroup, 21, {"1"}), 1);
  step(0.0f);
  EXPECT_EQ(cutin->layout->visible, 1);
  Start(kGroup, 16, {"1", "0.5"});
  step(0.0f);
  step(0.25f);
  EXPECT_NE(gameUi_.cutins.Find(1), nullptr);
  step(0.25f);
  step(0.0f);
  step(0.0f);
  EXPECT_EQ(gameUi_.cutins.Find(1), nullptr);
  // The release is asked for; the next preparation frees the screen.
  EXPECT_EQ(Screen(0).releaseRequested, 1);
  renderer_.GetImpl().PrepareScreens(nullptr);
  EXPECT_FALSE(renderer_.GetScreen(0)->InUse());
}

TEST_F(UiCommandTest, HelpFlagsAreSetOnceAndAnnouncedOnce) {
  LoadHelp({{10, 100}, {12, 0x7FFF}});
  EXPECT_EQ(Int(kGroup, 33, {"10"}), 0);
  Start(kGroup, 34, {"10", "1"});
  EXPECT_TRUE(scripts_.GetScenarioFlag(100));
  EXPECT_EQ(Int(kGroup, 33, {"10"}), 1);
  ASSERT_NE(gameUi_.systemLog, nullptr);
  ASSERT_EQ(gameUi_.systemLog->GetCount(), 1u);
  EXPECT_EQ(gameUi_.systemLog->GetEntry(0)->kind, tenvo::ui::SystemLog::kKindHelp);
  EXPECT_EQ(gameUi_.systemLog->GetEntry(0)->a, 10);
  Start(kGroup, 34, {"10", "1"});  // already set: no second entry
  EXPECT_EQ(gameUi_.systemLog->GetCount(), 1u);
  Start(kGroup, 34, {"12", "0"});  // set without an announcement
  EXPECT_TRUE(scripts_.GetScenarioFlag(0x7FFF));
  EXPECT_EQ(gameUi_.systemLog->GetCount(), 1u);

  EXPECT_EQ(Int(kGroup, 33, {"99"}), 0);
  Start(kGroup, 34, {"98", "1"});
  EXPECT_EQ(Count(Logged(), "ヘルプがありません(99)"), 1u);
  EXPECT_EQ(Count(Logged(), "ヘルプがありません(98)"), 1u);
}

// The battle HUD's realtime help by key and its tips panel by tip id; keys and ids without a row
// change nothing.
TEST_F(UiCommandTest, TheBattleHudShowsRealtimeHelpAndTimedTips) {
  LoadTable(tenvo::datatable::kHolderHelp,
            {{"RealTimeHelpTableData", 16, {Row().I32(0, 5).U32(4, 120).Str(8, "dash with the left stick")}, {}}});
  LoadTable(tenvo::datatable::kHolderTips,
            {{"TipsTableData", 56, {Row().U16(0, 3).U16(2, 4).Str(40, "Camp").Str(48, "rest at camp")}, {}}});
  tenvo::battle::Hud hud;
  battles_.hud = &hud;

  EXPECT_EQ(Int(kGroup, 35, {"7"}), 0);
  EXPECT_EQ(hud.realtimeHelp.state, tenvo::battle::Hud::RealtimeHelp::kHidden);
  EXPECT_EQ(Int(kGroup, 35, {"5"}), 1);
  EXPECT_EQ(hud.realtimeHelp.state, tenvo::battle::Hud::RealtimeHelp::kIn);
  EXPECT_STREQ(hud.realtimeHelp.text, "dash with the left stick");
  EXPECT_TRUE(scripts_.GetScenarioFlag(120));
  Start(kGroup, 36, {});
  EXPECT_EQ(hud.realtimeHelp.state, tenvo::battle::Hud::RealtimeHelp::kOut);

  Start(kGroup, 41, {"9", "2.5"});
  EXPECT_EQ(hud.tips.state, tenvo::battle::Hud::Tips::kIdle);
  Start(kGroup, 41, {"3", "2.5"});
  EXPECT_EQ(hud.tips.state, tenvo::battle::Hud::Tips::kTimed);
  EXPECT_FLOAT_EQ(hud.tips.timer, 2.5f);
  EXPECT_STREQ(hud.tips.title, "Camp");
  EXPECT_STREQ(hud.tips.text, "rest at camp");
  EXPECT_TRUE(hud.tips.shown);
  // The tip's game flag, numbered from 7500 by the table.
  EXPECT_TRUE(scripts_.GetScenarioFlag(7504));
  battles_.hud = nullptr;
}

TEST_F(UiCommandTest, TheHelpWindowWaitsOnlyForAnEntryThatExistsAndCloses) {
  LoadHelp({{10, 100}});
  // A loading thread that is never started keeps the window's layout load pending.
  tenvo::LoadingThread loading;
  tenvo::LoadingThread::SetInstance(&loading);
  tenvo::ASyncLoader loader;
  tenvo::ASyncLoader::SetInstance(&loader);
  Thread* missing = Start(kGroup, 19, {"99", "0", "-1.0", "-1.0"});
  EXPECT_FALSE(Waiting(missing));
  EXPECT_EQ(gameUi_.helpWindow, nullptr);

  Thread* open = Start(kGroup, 19, {"10", "1", "-1.0", "200.0"});
  EXPECT_TRUE(Waiting(open));
  ASSERT_NE(gameUi_.helpWindow, nullptr);
  ASSERT_NE(gameUi_.helpWindow->titleRow, nullptr);
  EXPECT_EQ(gameUi_.helpWindow->titleRow->id, 10);
  EXPECT_TRUE(gameUi_.helpWindow->inBattle);
  EXPECT_FLOAT_EQ(gameUi_.helpWindow->y, 200.0f);
  Frame(open);
  EXPECT_TRUE(Waiting(open));

  Thread* close = Start(kGroup, 20, {});
  EXPECT_TRUE(Waiting(close));
  // A window whose layout never came closes without a fade on its next steps.
  Frame(close);
  Frame(close);
  EXPECT_FALSE(Waiting(close));
  Frame(open);
  EXPECT_FALSE(Waiting(open));
  EXPECT_FALSE(Waiting(Start(kGroup, 20, {})));  // no window: nothing to wait for
  tenvo::ASyncLoader::SetInstance(nullptr);
  tenvo::LoadingThread::SetInstance(nullptr);
}

TEST_F(UiCommandTest, TheTimeLimitCountsDownToOverAndStops) {
  WriteLayout("layout/time_limit.lay", R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"children": [
      {"type": )" + std::string(game_test::kTextType) + R"(, "name": "minute"},
      {"type": )" + std::string(game_test::kTextType) + R"(, "name": "second"},
      {"type": )" + std::string(game_test::kTextType) + R"(, "name": "millisecond"}]},
      "AnimationClips": [{"name": "alert", "end_time": 1}]})");
  EXPECT_EQ(Int(kGroup, 29, {}), 1);  // no display
  Start(kGroup, 28, {"5.0", "1.0", "0.0", "0.0"});  // no display: nothing
  EXPECT_EQ(gameUi_.timeLimit, nullptr);

  // Without a loading thread the layout is registered on the first step.
  Thread* open = Start(kGroup, 27, {});
  EXPECT_TRUE(Waiting(open));
  Frame(open);
  EXPECT_FALSE(Waiting(open));

  Start(kGroup, 28, {"62.5", "10.0", "100.0", "50.0"});
  tenvo::ui::TimeLimitController* limit = gameUi_.timeLimit;
  ASSERT_NE(limit, nullptr);
  const tenvo::ui::TimeLimitController::Display& display = limit->GetDisplay();
  ASSERT_NE(display.layout, nullptr);
  EXPECT_FALSE(display.paused);
  EXPECT_FLOAT_EQ(display.layout->root->translation.current.x, 100.0f);
  EXPECT_FLOAT_EQ(display.layout->root->alpha.duration, 0.2f);
  EXPECT_STREQ(display.minute->GetText(), "01");
  EXPECT_STREQ(display.second->GetText(), "02");
  EXPECT_STREQ(display.millisecond->GetText(), "50");
  EXPECT_EQ(Int(kGroup, 29, {}), 0);
  Start(kGroup, 30, {});
  gameUi_.Update(100.0f);
  EXPECT_FLOAT_EQ(display.remaining, 62.5f);
  EXPECT_EQ(Int(kGroup, 29, {}), 0);
  Start(kGroup, 28, {"1.0", "10.0", "100.0", "50.0"});
  gameUi_.Update(100.0f);
  EXPECT_FLOAT_EQ(display.remaining, 0.0f);
  EXPECT_EQ(Int(kGroup, 29, {}), 1);
  Start(kGroup, 31, {});
  gameUi_.Update(0.1f);
  EXPECT_EQ(limit->GetState(), tenvo::ui::TimeLimitController::kClosing);
  gameUi_.Update(0.1f);
  gameUi_.Update(0.1f);
  gameUi_.Update(0.1f);
  EXPECT_EQ(gameUi_.timeLimit, nullptr);
}

TEST_F(UiCommandTest, SystemLogTextsNoticesAndTheMapNameEffect) {
  Start(kGroup, 37, {Str("A gate opened.")});
  ASSERT_NE(gameUi_.systemLog, nullptr);
  ASSERT_EQ(gameUi_.systemLog->GetCount(), 1u);
  EXPECT_EQ(gameUi_.systemLog->GetEntry(0)->kind, tenvo::ui::SystemLog::kKindText);
  EXPECT_STREQ(gameUi_.systemLog->GetEntry(0)->text, "A gate opened.");

  // Notices queued through the game UI go into the same log, after the text, in arrival order;
  // clearing the log drops them all.
  ASSERT_TRUE(gameUi_.QueueItemNotice(100, 3));
  ASSERT_TRUE(gameUi_.QueueAchievementNotice(9));
  ASSERT_EQ(gameUi_.GetNoticeCount(), 3u);
  const tenvo::ui::SystemLog::Entry* item = gameUi_.systemLog->GetEntry(1);
  EXPECT_EQ(item->kind, tenvo::ui::SystemLog::kKindItem);
  EXPECT_EQ(item->a, 100);
  EXPECT_EQ(item->b, 3);
  EXPECT_EQ(item->layer, -1);
  tenvo::ui::Manager::Notice notice;
  ASSERT_TRUE(gameUi_.TakeNotice(&notice));
  EXPECT_EQ(notice.kind, tenvo::ui::SystemLog::kKindText);
  ASSERT_TRUE(gameUi_.TakeNotice(&notice));
  EXPECT_EQ(notice.kind, tenvo::ui::Manager::kNoticeItem);
  EXPECT_EQ(notice.id, 100u);
  EXPECT_EQ(notice.count, 3);
  EXPECT_EQ(gameUi_.systemLog->GetEntry(0)->kind, tenvo::ui::SystemLog::kKindAchievement);
  gameUi_.ClearSystemLog();
  EXPECT_EQ(gameUi_.systemLog->GetCount(), 0u);
  EXPECT_FALSE(gameUi_.TakeNotice(&notice));

  Start(kGroup, 38, {Str("Harbour"), "10.0", "20.0", "1.5"});
  ASSERT_NE(gameUi_.mapNameEffect, nullptr);
  EXPECT_STREQ(gameUi_.mapNameEffect->GetText(), "Harbour");
  EXPECT_FLOAT_EQ(gameUi_.mapNameEffect->GetDisplayTime(), 1.5f);
  // Without a loader the plate cannot load: it is released and deleted a frame later.
  Thread* wait = Start(kGroup, 39, {});
  EXPECT_TRUE(Waiting(wait));
  Frame(wait, 1.0f);
  Frame(wait, 1.0f);
  EXPECT_TRUE(Waiting(wait));
  Frame(wait, 1.0f);
  EXPECT_FALSE(Waiting(wait));
}

TEST(UiCommandGroup, EveryEntryRunsInNormalRunsOnly) {
  tenvo::script::CommandUI group;
  for (uint32_t i = 0; i < 42; ++i) EXPECT_EQ(group.GetFlags(i), 1u) << i;
}

}  // namespace
}  // namespace script_command_ui_test

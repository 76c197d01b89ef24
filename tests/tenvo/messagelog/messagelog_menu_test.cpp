// The message log menu over layouts written by the fixture, its loading job on a running loading
// thread: a full open-close cycle with its sounds, screen bars, group fades and releases, the tab
// strip's steps, an empty log, the page the menu opens on, the sound pause of a table event and a
// menu without a loading thread.
#include "messagelog/messagelog_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_mouse_action.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "messagelog/messagelog_battle_result.h"
#include "messagelog/messagelog_text_window.h"
#include "scenario/scenario_event_kind_link.h"
#include "script/manager/script_manager.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/loading_thread_harness.h"
#include "tenvo/support/ui/messagelog_fixture.h"
#include "support/audio_test_engine.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_manager.h"

namespace messagelog_logMenu_test {
namespace {

using messagelog_fixture::kNull;
using messagelog_fixture::kSprite;
using messagelog_fixture::LayoutOf;
using messagelog_fixture::Node;
using tenvo::messagelog::MessageLogMenu;

constexpr int32_t kScreenBarLayoutId = 90;
constexpr int32_t kTableEvent = 1;

// The input the menu reads through the list-input link: basic actions (20 confirm, 21 cancel)
// and extended actions (30 next tab, 31 previous tab), pressed for one frame.
uint8_t gActions[32] = {};
uint8_t gExtActions[64] = {};
uint32_t gEventKind = 0;

uint8_t ActionBits(int32_t action) { return action >= 0 && action < 32 ? gActions[action] : 0; }
uint8_t ExtActionBits(int32_t action, int32_t) { return action >= 0 && action < 64 ? gExtActions[action] : 0; }
uint32_t EventKind(const void*) { return gEventKind; }
// Whether the event manager has paused the sound for the log itself.
bool gEventPausedSound = false;
bool EventPausedSound(const void*) { return gEventPausedSound; }
// A left-button press on the tab of this index for one frame; -1 for none.
int32_t gClickedTab = -1;
// The pointer as the tab strip reads it: a button press on tab gClickedTab, or nothing.
class ClickPointer : public tenvo::ui::ListPointer {
 public:
  bool IsActive() const override { return true; }
  uint32_t GetItemStateAt(vrx::ui::Item*, int32_t* outIndex) const override {
    if (outIndex != nullptr) *outIndex = gClickedTab;
    return gClickedTab >= 0 ? static_cast<uint32_t>(vrx::ui::kMouseButtonDown) : 0u;
  }
};
ClickPointer gClickPointer;

// The main layout: the tab strip "category" with its template, arrows and base, the two page
// roots (each as the text window's page written by the fixture) and the scroll area.
std::string MainLayout() {
  const std::string tab = Node(kNull, "item_template", "", Node(kSprite, "image", R"("pos": {"x": 4, "y": 6, "z": 0})"));
  const std::string category =
      Node(kNull, "category", "",
           Node(kNull, "items") + ", " + tab + ", " + Node(kNull, "l_button", R"("pos": {"x": 0, "y": 7, "z": 0})") +
               ", " + Node(kNull, "r_button", R"("pos": {"x": 0, "y": 7, "z": 0})") + ", " +
               Node(kSprite, "base", R"("width": 10, "height": 33)"));
  auto page = [](const char* name) {
    const std::string lines = Node(kNull, "top_line", R"("pos": {"x": 0, "y": 200, "z": 0})") + ", " +
                              Node(kNull, "bottom_line", R"("pos": {"x": 0, "y": 800, "z": 0})");
    return Node(kNull, std::string(name) + "_holder", "",
                Node(kNull, name, "", Node(kNull, "items", "", Node(kNull, "frame")) + ", " + Node(kNull, "root", "", lines)) +
                    ", " + Node(kNull, "scroll_bar", "", Node(kNull, "bar_frame")));
  };
  return LayoutOf(category + ", " + page("message_text_root") + ", " + page("active_voice_root") + ", " +
                  Node(kNull, "scroll_area"));
}

class MessageLogMenuTest : public messagelog_fixture::MessageLogFixture {
 protected:
  void SetUp() override {
    MessageLogFixture::SetUp();
    // The menu registers the template itself.
    manager_.UnregisterLayout(tenvo::messagelog::TextWindow::kTemplateLayoutId);
    WriteLayout("layout/messagelog_main.lay", MainLayout());
    WriteLayout("layout/btl_result_log.lay",
                LayoutOf(Node(kNull, "title") + ", " + Node(kNull, "status") + ", " + Node(kNull, "bonus_list")));
    LoadTable("table/t_se.tbl", tenvo::datatable::kHolderSE, "SETableData", sizeof(tenvo::datatable::SETableData),
              {table_test::Row().U32(0, 10001).Str(8, "se_close"), table_test::Row().U32(0, 10004).Str(8, "se_tab"),
               table_test::Row().U32(0, 10008).Str(8, "se_open"), table_test::Row().U32(0, kCursorSe).Str(8, "se_cursor")});
    std::fill(std::begin(gActions), std::end(gActions), 0);
    std::fill(std::begin(gExtActions), std::end(gExtActions), 0);
    inputLink_.actionInput = &ActionBits;
    inputLink_.extActionInput = &ExtActionBits;
    tenvo::ui::InstallListPointer(&gClickPointer);
    gClickedTab = -1;
    tenvo::ui::InstallListInputLink(&inputLink_);
    gEventKind = 0;
    gEventPausedSound = false;
    hooks_.kind = &EventKind;
    hooks_.logSoundPaused = &EventPausedSound;
    tenvo::eventlink::Install(&events_, &hooks_);
    // The screen bars: four items of their own layout.
    WriteLayout("layout/bars.lay", LayoutOf(Node(kNull, "0") + ", " + Node(kNull, "1") + ", " + Node(kNull, "2") +
                                             ", " + Node(kNull, "3")));
    ASSERT_TRUE(manager_.RegisterLayout("layout/bars.lay", kScreenBarLayoutId));
    gameUi_.screenBars = manager_.CreateLayout(kScreenBarLayoutId, 2, true);
    for (vrx::ui::Item* bar : gameUi_.screenBars->root->children) bar->alpha.Set(0.0f);
    tenvo::ui::Manager::SetInstance(&gameUi_);
    loading_ = std::make_unique<tenvo::LoadingThread>();
    tenvo::LoadingThread::SetInstance(loading_.get());
    ASSERT_TRUE(loading_->Start());
  }
  void TearDown() override {
    logMenu_.reset();
    loading_.reset();
    tenvo::LoadingThread::SetInstance(nullptr);
    tenvo::ui::Manager::SetInstance(nullptr);
    gameUi_.screenBars = nullptr;
    tenvo::eventlink::Install(nullptr, nullptr);
    tenvo::ui::InstallListInputLink(nullptr);
    tenvo::ui::InstallListPointer(nullptr);
    MessageLogFixture::TearDown();
  }

  // One game frame: the menu, then the UI's own update.
  void Step(float dt = 0.05f) {
    logMenu_->Update(dt);
    manager_.Update(dt);
    std::fill(std::begin(gActions), std::end(gActions), 0);
    std::fill(std::begin(gExtActions), std::end(gExtActions), 0);
    gClickedTab = -1;
  }
  // A new menu on the page, run until it is past its loading (the job run to its end).
  void Open(int32_t page) {
    logMenu_ = std::make_unique<MessageLogMenu>(page);
    Step();
    test::LoadingThreadHarness::Drain(*loading_);
    Step();
    ASSERT_TRUE(logMenu_->IsReady());
  }
  // Frames until the pages' slides have ended.
  void Settle() {
    for (int i = 0; i < 10; ++i) Step();
  }
  // Frames until the menu reaches `state` (at most 40).
  void RunTo(int32_t state) {
    for (int i = 0; i < 40 && logMenu_->GetState() != state; ++i) Step();
    ASSERT_EQ(logMenu_->GetState(), state);
  }
  int Plays(const char* name) const {
    int count = 0;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(command)) {
        count += std::string(play->name) == name ? 1 : 0;
      }
    }
    return count;
  }
  // Whether a layout id is registered: an instance of it can be made.
  bool Registered(int32_t id) {
    vrx::ui::Layout* layout = manager_.CreateLayout(id, 1, false);
    if (layout == nullptr) return false;
    manager_.ReleaseLayout(layout);
    return true;
  }
  // The play ids and fades of the stops by play id.
  std::vector<std::pair<int32_t, float>> Stops() const {
    std::vector<std::pair<int32_t, float>> stops;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->code != vrx::audio::kCommandStopSe) continue;
      const auto* block = static_cast<const vrx::audio::StopSeBlock*>(command->block);
      if (block->selector.playId == vrx::audio::kNoPlayId) continue;
      stops.emplace_back(static_cast<int32_t>(block->selector.playId), block->fade);
    }
    return stops;
  }
  int Commands(uint32_t code) const {
    int count = 0;
    for (const vrx::audio::AudioCommand* command : engine_->commands) count += command->code == code ? 1 : 0;
    return count;
  }

  int events_ = 0;
  // The links keep pointers to these.
  tenvo::eventlink::Hooks hooks_;
  tenvo::ui::ListInputLink inputLink_;
  tenvo::ui::Manager gameUi_;
  std::unique_ptr<tenvo::LoadingThread> loading_;
  std::unique_ptr<MessageLogMenu> logMenu_;
};

TEST_F(MessageLogMenuTest, AFullCycleOpensWithItsSoundsAndBarsAndReleasesEverythingOnDeletion) {
  LogMessages(3);
  save_->PushActiveVoiceRecord(7, 0, "face_a");
  save_->PushActiveVoiceRecord(8, 0, "face_a");  // the same face is loaded once
  save_->PushActiveVoiceRecord(9, 0, "face_b");
  WriteTexture("face_a", 4, 4);
  WriteTexture("face_b", 4, 4);
  Open(0);
  // Groups 0 and 7 fade out over 0.2 s while the menu is open.
  EXPECT_FLOAT_EQ(manager_.groupFades[0].target, 0.0f);
  EXPECT_FLOAT_EQ(manager_.groupFades[7].target, 0.0f);
  EXPECT_FLOAT_EQ(manager_.groupFades[0].duration, 0.2f);
  ASSERT_EQ(logMenu_->faceTextures.GetCount(), 2u);
  EXPECT_TRUE(Registered(65));
  EXPECT_TRUE(Registered(66));
  EXPECT_TRUE(Registered(21));
  ASSERT_NE(logMenu_->scrollArea, nullptr);
  EXPECT_STREQ(logMenu_->scrollArea->name.CStr(), "scroll_area");

  // Without an "in" clip the opening ends at once, on the message page.
  RunTo(MessageLogMenu::kStateMessageLog);
  EXPECT_EQ(Plays("se_open"), 1);
  for (vrx::ui::Item* bar : gameUi_.screenBars->root->children) EXPECT_FLOAT_EQ(bar->alpha.current, 1.0f);
  // Three tabs at a pitch of 149, centred, with the arrows 50 beyond and the base 350 wider.
  MessageLogMenu::TabControll* tabs = logMenu_->GetTabs();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->tabs.GetCount(), 3u);
  EXPECT_FLOAT_EQ(tabs->tabHolder->translation.current.x, -447.0f / 2.0f);
  // The arrows swing about their places, 50 beyond the strip.
  ASSERT_EQ(tabs->leftButton->plugins.GetCount(), 2u);
  const auto* left = static_cast<const tenvo::ui::plugin::CursorMotion*>(tabs->leftButton->plugins[0]);
  const auto* right = static_cast<const tenvo::ui::plugin::CursorMotion*>(tabs->rightButton->plugins[0]);
  EXPECT_EQ(left->mode, 5);
  EXPECT_EQ(right->mode, 6);
  EXPECT_FLOAT_EQ(left->baseX, -447.0f / 2.0f - 50.0f);
  EXPECT_FLOAT_EQ(right->baseX, 447.0f / 2.0f + 50.0f);
  EXPECT_FLOAT_EQ(tabs->leftButton->translation.current.y, 7.0f);
  EXPECT_EQ(tabs->currentTab, 0);
  // While the page slides in the menu takes no cancel.
  gActions[21] = 0x1;
  Step();
  EXPECT_EQ(logMenu_->GetState(), MessageLogMenu::kStateMessageLog);
  Settle();

  gActions[21] = 0x1;
  Step();
  EXPECT_EQ(Plays("se_close"), 1);
  RunTo(MessageLogMenu::kStateEnd);
  EXPECT_FLOAT_EQ(manager_.groupFades[0].target, 1.0f);
  for (vrx::ui::Item* bar : gameUi_.screenBars->root->children) EXPECT_FLOAT_EQ(bar->alpha.current, 0.0f);
  logMenu_.reset();
  EXPECT_FALSE(Registered(65));
  EXPECT_FALSE(Registered(66));
  EXPECT_FALSE(Registered(21));
}

TEST_F(MessageLogMenuTest, TabStepsWrapAndChangeThePageWithTheirSound) {
  LogMessages(3);
  Open(0);
  RunTo(MessageLogMenu::kStateMessageLog);
  Settle();
  const struct {
    int32_t extAction;
    int32_t state;
    int32_t tab;
  } steps[] = {
      {31, MessageLogMenu::kStateBattleResult, 2},  // previous on the first tab: the third
      {30, MessageLogMenu::kStateMessageLog, 0},    // next on the last: the first
      {30, MessageLogMenu::kStateActiveVoiceLog, 1},
  };
  int sounds = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.tab);
    gExtActions[step.extAction] = 0x1;
    Step();
    Step();
    EXPECT_EQ(logMenu_->GetState(), step.state);
    EXPECT_EQ(logMenu_->GetTabs()->currentTab, step.tab);
    EXPECT_EQ(logMenu_->GetMode(), step.tab);
    EXPECT_EQ(Plays("se_tab"), ++sounds);
  }
  // A click on a tab selects it; on the current tab it changes nothing.
  gClickedTab = 2;
  Step();
  Step();
  EXPECT_EQ(logMenu_->GetState(), MessageLogMenu::kStateBattleResult);
  EXPECT_EQ(Plays("se_tab"), ++sounds);
  gClickedTab = 2;
  Step();
  EXPECT_EQ(Plays("se_tab"), sounds);
}

TEST_F(MessageLogMenuTest, ConfirmReplaysTheCursorLinesVoiceWhichTabsKeepAndClosingFadesOut) {
  LoadTable("table/t_voice.tbl", tenvo::datatable::kHolderVoice, "", 48, {table_test::Row().U32(0, 77).Str(8, "v77")});
  save_->AddMessageLog("A", "N", 77, 0);
  save_->AddMessageLog("B", "N", 0, 0);
  Open(0);
  RunTo(MessageLogMenu::kStateMessageLog);
  Settle();
  tenvo::messagelog::TextWindow* window = logMenu_->GetMessageWindow();
  ASSERT_EQ(window->GetLineCount(), 2);
  window->MoveCursor(-1, false);
  Settle();
  gActions[20] = 0x1;
  Step();
  const int32_t handle = logMenu_->replayVoiceHandle;
  ASSERT_NE(handle, -1);
  EXPECT_EQ(logMenu_->GetReplayVoiceId(), 77);
  EXPECT_EQ(window->playingLine, 0);
  EXPECT_EQ(Plays("v77"), 1);

  // A tab there and back keeps the voice.
  gExtActions[30] = 0x1;
  Step();
  gExtActions[31] = 0x1;
  Step();
  Settle();
  EXPECT_EQ(logMenu_->replayVoiceHandle, handle);
  EXPECT_TRUE(Stops().empty());

  // A line without a voice stops the one replayed, at once, and plays nothing.
  window->MoveCursor(1, false);
  Settle();
  gActions[20] = 0x1;
  Step();
  ASSERT_EQ(Stops().size(), 1u);
  EXPECT_EQ(Stops()[0].first, handle);
  EXPECT_FLOAT_EQ(Stops()[0].second, 0.0f);
  EXPECT_EQ(logMenu_->replayVoiceHandle, -1);
  EXPECT_EQ(Plays("v77"), 1);

  // Closing fades a replayed voice out over 0.1 s.
  window->MoveCursor(-1, false);
  Settle();
  gActions[20] = 0x1;
  Step();
  const int32_t second = logMenu_->replayVoiceHandle;
  ASSERT_NE(second, -1);
  gActions[21] = 0x1;
  Step();
  Step();
  ASSERT_EQ(Stops().size(), 2u);
  EXPECT_EQ(Stops()[1].first, second);
  EXPECT_FLOAT_EQ(Stops()[1].second, 0.1f);
}

TEST_F(MessageLogMenuTest, AnEmptyLogShowsNoRowsConfirmDoesNothingAndCancelClosesAtOnce) {
  Open(0);
  RunTo(MessageLogMenu::kStateMessageLog);
  EXPECT_EQ(logMenu_->GetMessageWindow()->GetLineCount(), 0);
  EXPECT_EQ(logMenu_->GetMessageWindow()->GetRowCount(), 0u);
  gActions[20] = 0x1;
  Step();
  EXPECT_EQ(logMenu_->GetReplayVoiceId(), 0);
  EXPECT_EQ(logMenu_->replayVoiceHandle, -1);
  EXPECT_EQ(logMenu_->GetState(), MessageLogMenu::kStateMessageLog);
  gActions[21] = 0x1;
  Step();
  Step();
  EXPECT_EQ(logMenu_->GetState(), MessageLogMenu::kStateClose);
}

TEST_F(MessageLogMenuTest, TheMenuOpensOnItsPageAndCancelWorksOnTheBattleResultPage) {
  Open(MessageLogMenu::kModeBattleResult);
  RunTo(MessageLogMenu::kStateBattleResult);
  EXPECT_EQ(logMenu_->GetTabs()->currentTab, 2);
  gActions[21] = 0x1;
  Step();
  RunTo(MessageLogMenu::kStateEnd);
}

TEST_F(MessageLogMenuTest, OnlyATableEventsSoundIsPausedAndTheDestructorResumesJustThat) {
  for (uint32_t kind : {0u, static_cast<uint32_t>(kTableEvent)}) {
    SCOPED_TRACE(kind);
    gEventKind = kind;
    const int pausesBefore = Commands(vrx::audio::kCommandPauseAllSe);
    const int resumesBefore = Commands(vrx::audio::kCommandResumeAllSe);
    logMenu_ = std::make_unique<MessageLogMenu>(0);
    EXPECT_EQ(logMenu_->PausedEffects(), kind == static_cast<uint32_t>(kTableEvent));
    // Without the script manager's flag 17 the music plays on.
    EXPECT_FALSE(logMenu_->PausedMusic());
    EXPECT_EQ(Commands(vrx::audio::kCommandPauseAllSe) - pausesBefore, logMenu_->PausedEffects() ? 1 : 0);
    // The event's end before the menu's does not change what the menu resumes.
    gEventKind = 0;
    const bool paused = logMenu_->PausedEffects();
    logMenu_.reset();
    EXPECT_EQ(Commands(vrx::audio::kCommandResumeAllSe) - resumesBefore, paused ? 1 : 0);
  }
}

TEST_F(MessageLogMenuTest, AMenuDeletedWhileItsJobIsQueuedTakesTheJobBackFirst) {
  for (int i = 0; i < 3; ++i) {
    logMenu_ = std::make_unique<MessageLogMenu>(0);
    Step();
    logMenu_.reset();
    EXPECT_FALSE(Registered(65));
  }
}

TEST_F(MessageLogMenuTest, WithoutALoadingThreadTheMenuEndsInsteadOfWaiting) {
  loading_.reset();
  tenvo::LoadingThread::SetInstance(nullptr);
  logMenu_ = std::make_unique<MessageLogMenu>(0);
  Step();
  Step();
  EXPECT_TRUE(logMenu_->IsFinished());
  EXPECT_NE(Logged().find(tenvo::messagelog::kMessageNoLoadingThread), std::string::npos);
}

}  // namespace
}  // namespace messagelog_logMenu_test

namespace messagelog_logMenu_test {
namespace {

TEST_F(MessageLogMenuTest, TheMusicPausesOnlyWithFlag17AndNeverWhenTheEventPausedTheSoundItself) {
  tenvo::script::Manager scripts;
  tenvo::script::Manager::SetInstance(&scripts);
  const struct {
    bool flag17;
    bool eventPausedSound;
    bool music;
    bool effects;
  } cases[] = {{true, false, true, true}, {false, false, false, true}, {true, true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flag17 << c.eventPausedSound);
    if (c.flag17) {
      scripts.SetScenarioFlag(17);
    } else {
      scripts.ClearScenarioFlag(17);
    }
    gEventKind = kTableEvent;
    gEventPausedSound = c.eventPausedSound;
    const int pauses = Commands(vrx::audio::kCommandPauseBgm);
    const int resumes = Commands(vrx::audio::kCommandResumeBgm);
    const int effectResumes = Commands(vrx::audio::kCommandResumeAllSe);
    logMenu_ = std::make_unique<MessageLogMenu>(0);
    EXPECT_EQ(logMenu_->PausedMusic(), c.music);
    EXPECT_EQ(logMenu_->PausedEffects(), c.effects);
    EXPECT_EQ(Commands(vrx::audio::kCommandPauseBgm) - pauses, c.music ? 1 : 0);
    // What the destructor resumes is what was paused, whatever holds by then.
    scripts.ClearScenarioFlag(17);
    gEventPausedSound = !c.eventPausedSound;
    logMenu_.reset();
    EXPECT_EQ(Commands(vrx::audio::kCommandResumeBgm) - resumes, c.music ? 1 : 0);
    EXPECT_EQ(Commands(vrx::audio::kCommandResumeAllSe) - effectResumes, c.effects ? 1 : 0);
  }
  tenvo::script::Manager::SetInstance(nullptr);
}

TEST_F(MessageLogMenuTest, TheMusicLinePausedAndResumedIsTheFirstOfTheBankThatPlays) {
  tenvo::script::Manager scripts;
  tenvo::script::Manager::SetInstance(&scripts);
  scripts.SetScenarioFlag(17);
  gEventKind = kTableEvent;
  // The stream lines of the music commands of one code, in their order.
  auto lines = [this](uint32_t code) {
    std::vector<int32_t> found;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->group != vrx::audio::kCommandGroupBgm || command->code != code) continue;
      found.push_back(static_cast<int32_t>(static_cast<const vrx::audio::StreamLineFadeBlock*>(command->block)->line));
    }
    return found;
  };
  for (uint32_t bank : {0u, 1u}) {
    SCOPED_TRACE(bank);
    sounds_.music.bank = bank;
    logMenu_ = std::make_unique<MessageLogMenu>(0);
    ASSERT_FALSE(lines(vrx::audio::kCommandPauseBgm).empty());
    EXPECT_EQ(lines(vrx::audio::kCommandPauseBgm).back(), static_cast<int32_t>(3 * bank));
    logMenu_.reset();
    ASSERT_FALSE(lines(vrx::audio::kCommandResumeBgm).empty());
    EXPECT_EQ(lines(vrx::audio::kCommandResumeBgm).back(), static_cast<int32_t>(3 * bank));
  }
  tenvo::script::Manager::SetInstance(nullptr);
}

TEST_F(MessageLogMenuTest, TheFieldBehindIsDimmedWhileTheMenuIsOpen) {
  tenvo::fieldmap::Manager field;
  tenvo::graphics::SceneRenderer::InitParam param;
  param.renderWidth = 32;
  param.renderHeight = 16;
  field.sceneRenderer.Initialize(param);
  tenvo::fieldmap::Manager::SetInstance(&field);
  tenvo::graphics::ScreenCaptureFilter* filter = field.sceneRenderer.GetCaptureFilter();
  ASSERT_NE(filter, nullptr);
  Open(0);
  // The field applies the request in its render preparation.
  field.ApplyPendingMenuBackground();
  EXPECT_EQ(filter->requestState, tenvo::graphics::ScreenCaptureFilter::kRequesting);
  EXPECT_FLOAT_EQ(filter->cover.duration, 0.25f);
  EXPECT_FLOAT_EQ(filter->cover.target, 0.5f);
  RunTo(MessageLogMenu::kStateMessageLog);
  Settle();
  gActions[21] = 0x1;
  Step();
  Step();
  field.ApplyPendingMenuBackground();
  EXPECT_EQ(filter->requestState, 0);
  EXPECT_FLOAT_EQ(filter->cover.duration, 0.25f);
  EXPECT_FLOAT_EQ(filter->cover.target, 0.0f);
  logMenu_.reset();
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

TEST_F(MessageLogMenuTest, TheBattleResultPageTakesCancelOnlyWhileShownAndTabsOpenAndCloseIt) {
  Open(MessageLogMenu::kModeBattleResult);
  RunTo(MessageLogMenu::kStateBattleResult);
  Step();
  tenvo::messagelog::BattleResult* page = logMenu_->GetBattleResult();
  ASSERT_NE(page, nullptr);
  // No battle has been logged: the page's sections stay hidden.
  EXPECT_TRUE(page->title->IsHidden());
  EXPECT_TRUE(page->status->IsHidden());
  EXPECT_TRUE(page->IsShown());

  // A tab away closes the page and a tab back opens it again.
  gExtActions[30] = 0x1;
  Step();
  Step();
  EXPECT_EQ(page->GetState(), tenvo::messagelog::BattleResult::kStateClosed);
  gExtActions[31] = 0x1;
  Step();
  EXPECT_FALSE(page->IsShown());
  // Until the page is shown again cancel is not taken.
  gActions[21] = 0x1;
  Step();
  EXPECT_EQ(logMenu_->GetState(), MessageLogMenu::kStateBattleResult);
  ASSERT_TRUE(page->IsShown());
  gActions[21] = 0x1;
  Step();
  Step();
  EXPECT_EQ(logMenu_->GetState(), MessageLogMenu::kStateClose);
  RunTo(MessageLogMenu::kStateEnd);
  EXPECT_EQ(page->GetState(), tenvo::messagelog::BattleResult::kStateClosed);
}

}  // namespace
}  // namespace messagelog_logMenu_test

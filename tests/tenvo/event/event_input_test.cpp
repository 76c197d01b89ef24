// Input while an event runs: the fast-forward pulse of a held cancel, when the skip menu and the
// message log may open, the skip menu's flows with the sound and the game paused around them, and
// the skip that runs the event's end function; the reset that puts a kept NPC back on its
// placement.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/input/input_records.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "datatable/world/datatable_event.h"
#include "datatable/world/datatable_npc.h"
#include "event/event_manager.h"
#include "event/event_que.h"
#include "event/event_skip_menu.h"
#include "tenvo/support/field/event_fixture.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "minigame/minigame_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "savedata/savedata_manager.h"
#include "menu/menu_menubase.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "ui/list/ui_list_menu.h"
#include "ui/message/ui_message_help.h"

namespace event_input_test {
namespace {

using event_test::EventRow;
using tenvo::chara::Actor;
using tenvo::event::Manager;

// The inputs of the frame by action, and the pause switches the manager asked for.
uint8_t g_basic[32];
uint8_t g_extended[96];
std::vector<std::pair<uint32_t, uint32_t>> g_pauses;

constexpr uint8_t kPressed = vrx::kKeyStatePressed;
constexpr uint8_t kHeld = vrx::kKeyStateHeld;
// The application's option byte of the settings, with the bits the event's own option byte uses
// (0x1 skip on the store's overlay, 0x4 one-key shortcuts off): neither is read for them.
constexpr uint32_t kSettingsOptionByte = 54;
constexpr uint8_t kSettingsBits = 0x1 | 0x4;
bool g_overlay = false;

class EventInputTest : public event_test::EventFixture {
 protected:
  void SetUp() override {
    EventFixture::SetUp();
    std::memset(g_basic, 0, sizeof g_basic);
    std::memset(g_extended, 0, sizeof g_extended);
    g_pauses.clear();
    tenvo::script::ApplicationLink& link = scripts_->application;
    link.actionInput = [](int32_t action, int32_t) -> uint8_t { return g_basic[action]; };
    link.extActionInput = [](int32_t action) -> uint8_t { return g_extended[action]; };
    link.setPause = [](uint32_t flags, uint32_t groups) { g_pauses.emplace_back(flags, groups); };
    link.isOverlayActive = [] { return g_overlay; };
    g_overlay = false;
    link.timeScales = timeScales_;
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    WriteText("scena/mapa", "function Ev1\n  return\nfunction Ev1_END\n  push 12\n  push 5\n  command 0 13 2\n"
                            "  drop_values 2\n  return\n");
    vrx::script::Script* script = scripts_->LoadScript("scena/mapa", 0xFFFF, tenvo::script::ScriptKind::kMap, false);
    ASSERT_NE(script, nullptr);
    field_->mapScripts[0] = script;
    field_->mapScriptCount = 1;
  }
  void TearDown() override {
    vrx::audio::Audio::SetInstance(nullptr);
    for (tenvo::ui::ListMenuBase*& menu : ui_.choiceMenus) menu = nullptr;
    EventFixture::TearDown();
  }

  // A story event with its inputs open, as the event command that enables them leaves it.
  void BeginStory(int32_t id) {
    events_->BeginEvent(1, nullptr, id, false);
    events_->inputEnabled = 1;
    Frame();
  }
  // One frame of the manager with these inputs; they are released afterwards.
  void Frame(std::initializer_list<int32_t> pressedExtended = {}) {
    for (int32_t action : pressedExtended) g_extended[action] |= kPressed;
    events_->UpdateStateMachine(1.0f / 30.0f);
    for (uint8_t& bits : g_extended) bits &= static_cast<uint8_t>(~kPressed);
    for (uint8_t& bits : g_basic) bits &= static_cast<uint8_t>(~kPressed);
  }
  void ClearCommands() {
    for (vrx::audio::AudioCommand* command : engine_->commands) vrx::audio::Audio::FreeCommand(command);
    engine_->commands.clear();
  }
  int32_t State() const { return events_->GetStateMachine().GetCurrentState(); }
  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> codes;
    for (const vrx::audio::AudioCommand* command : engine_->commands) codes.push_back(command->group * 100 + command->code);
    return codes;
  }

  vrx::Tween<float> timeScales_[2];
  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
};

TEST_F(EventInputTest, AHeldCancelPulsesEveryTenThenEveryFiveThenEveryFrame) {
  BeginStory(0);
  ui_.scriptWaiting = 1;
  g_extended[Manager::kActionCancel] = kHeld;
  std::vector<int32_t> pulses;
  for (int32_t frame = 0; frame < 54; ++frame) {
    Frame();
    if (events_->fastForwardPulse != 0) pulses.push_back(frame);
  }
  EXPECT_EQ(pulses, (std::vector<int32_t>{0, 10, 20, 30, 35, 40, 45, 50, 51, 52, 53}));

  // Without a script waiting for a message the count stands still and the pulse stays on.
  ui_.scriptWaiting = 0;
  events_->heldFrames = 20;
  events_->pulseCount = 1;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(events_->heldFrames, 20);
  EXPECT_EQ(events_->fastForwardPulse, 1);

  // Releasing cancel starts over.
  g_extended[Manager::kActionCancel] = 0;
  Frame();
  EXPECT_EQ(events_->fastForwardPulse, 0);
  EXPECT_EQ(events_->heldFrames, 0);
  EXPECT_EQ(events_->pulseCount, 0);
}

TEST_F(EventInputTest, TheEventLinkTellsTheMessageWindowsThePulseTheLogAndTheLetInInputs) {
  events_->BeginEvent(1, nullptr, 0, false);
  EXPECT_EQ(tenvo::eventlink::CurrentKind(), 1u);
  EXPECT_FALSE(tenvo::eventlink::IsInputReleased()) << "a new event holds its inputs";
  events_->inputEnabled = 1;
  EXPECT_TRUE(tenvo::eventlink::IsInputReleased());
  EXPECT_EQ(tenvo::eventlink::IsMessageLogAvailable(), events_->CanOpenMessageLog());
  EXPECT_TRUE(tenvo::eventlink::IsMessageLogAvailable());
  tenvo::ui::ListMenuBase openMenu;
  ui_.choiceMenus[0] = &openMenu;
  EXPECT_FALSE(tenvo::eventlink::IsMessageLogAvailable());
  ui_.choiceMenus[0] = nullptr;

  ui_.scriptWaiting = 1;
  g_extended[Manager::kActionCancel] = kHeld;
  Frame();
  EXPECT_TRUE(tenvo::eventlink::IsSkipPulse());
  Frame();
  EXPECT_FALSE(tenvo::eventlink::IsSkipPulse());
  g_extended[Manager::kActionCancel] = 0;

  // The event's log state runs while the field shows the log.
  auto& machine = const_cast<vrx::StateMachine<Manager, Manager::kStateCount>&>(events_->GetStateMachine());
  ASSERT_TRUE(machine.PushState(Manager::kStateMessageLog));
  EXPECT_FALSE(tenvo::eventlink::IsMessageLogOpen());
  Frame();
  EXPECT_TRUE(tenvo::eventlink::IsMessageLogOpen());
  Frame();  // the field never showed it: the state pops
  EXPECT_FALSE(tenvo::eventlink::IsMessageLogOpen());
}

TEST_F(EventInputTest, TheMenusOpenOnlyWhenNothingElseHoldsThePlayer) {
  LoadEvents({{1, "mapa", "Ev1", "", 0, tenvo::datatable::kEventEndBattle}, {2, "mapa", "Ev1", ""}});
  // What holds the player, and whether the skip menu, the menus for the log and the log open.
  struct Case {
    const char* what;
    bool story = false, input = false, ending = false;
    int32_t eventId = 0;
    bool camp = false, dialog = false, saving = false, delayLoad = false;
    int32_t gameState = 0, gameRequest = -1;
    bool shop = false, shopFinished = false;
    bool board = false, report = false;
    bool choiceOpen = false, choiceFinished = false, logAllowed = false, logKey = false, logKeyOff = false;
    // The same bit in the application's own option byte of the settings, which is not the one.
    bool settingsBit = false;
    bool logButton = false;
    bool eventMenu, forLog, messageLog;
  };
  const Case cases[] = {
      {.what = "nothing", .eventMenu = true, .forLog = true, .messageLog = true},
      {.what = "story without input", .story = true, .eventMenu = false, .forLog = false, .messageLog = false},
      {.what = "story with input", .story = true, .input = true, .eventMenu = true, .forLog = true, .messageLog = true},
      {.what = "ending", .story = true, .input = true, .ending = true, .eventId = 2,
       .eventMenu = false, .forLog = true, .messageLog = true},
      {.what = "ending before a battle", .story = true, .input = true, .ending = true, .eventId = 1,
       .eventMenu = false, .forLog = false, .messageLog = false},
      {.what = "camp menu", .camp = true, .eventMenu = false, .forLog = false, .messageLog = false},
      {.what = "dialog", .dialog = true, .eventMenu = false, .forLog = false, .messageLog = false},
      {.what = "saving", .saving = true, .eventMenu = false, .forLog = false, .messageLog = false},
      {.what = "delayed load", .delayLoad = true, .eventMenu = false, .forLog = false, .messageLog = false},
      {.what = "a mini-game", .gameState = 1, .eventMenu = false, .forLog = false, .messageLog = false},
      {.what = "a mini-game asked for", .gameRequest = 1, .eventMenu = false, .forLog = false, .messageLog = false},
      {.what = "the shop open", .shop = true, .eventMenu = false, .forLog = false, .messageLog = false},
      {.what = "the shop closed", .shop = true, .shopFinished = true, .eventMenu = true, .forLog = true,
       .messageLog = true},
      {.what = "the quest board", .board = true, .eventMenu = false, .forLog = false, .messageLog = false},
      {.what = "a quest report", .report = true, .eventMenu = false, .forLog = false, .messageLog = false},
      // An open choice menu keeps the skip menu shut; the log opens when the menu lets it, on the
      // log key unless the option forbids it, or on the log button.
      {.what = "choice menu", .choiceOpen = true, .eventMenu = false, .forLog = true, .messageLog = false},
      {.what = "choice menu, log allowed", .choiceOpen = true, .logAllowed = true,
       .eventMenu = false, .forLog = true, .messageLog = true},
      {.what = "choice menu, log key", .choiceOpen = true, .logKey = true,
       .eventMenu = false, .forLog = true, .messageLog = true},
      {.what = "choice menu, log key off", .choiceOpen = true, .logKey = true, .logKeyOff = true,
       .eventMenu = false, .forLog = true, .messageLog = false},
      {.what = "choice menu, log key, the settings' bit", .choiceOpen = true, .logKey = true, .settingsBit = true,
       .eventMenu = false, .forLog = true, .messageLog = true},
      {.what = "choice menu, log button", .choiceOpen = true, .logButton = true,
       .eventMenu = false, .forLog = true, .messageLog = true},
      {.what = "finished choice menu", .choiceOpen = true, .choiceFinished = true,
       .eventMenu = true, .forLog = true, .messageLog = true},
  };
  tenvo::ui::ListMenuBase menu;
  // The field asks its shop screen only whether it has finished.
  struct Shop : tenvo::menu::MenuBase {
    Shop() : MenuBase(0) {}
    bool IsFinished() override { return finished; }
    void Update(float) override {}
    bool finished = false;
  } shop;
  int dialog = 0;
  tenvo::minigame::Manager games;
  tenvo::minigame::Manager::SetInstance(&games);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    games.stateMachine.stack[0].current = c.gameState;
    games.stateMachine.stack[0].requested = c.gameRequest < 0 ? c.gameState : c.gameRequest;
    shop.finished = c.shopFinished;
    field_->shopMenu = c.shop ? &shop : nullptr;
    // A quest manager of the case's own, with the board or the report open.
    auto quests = std::make_unique<tenvo::quest::Manager>();
    tenvo::quest::Manager::SetInstance(quests.get());
    if (c.board) quests->OpenBoard("mapa");
    if (c.report) quests->OpenReport(0, nullptr, 0);
    events_->storyActive = c.story;
    events_->inputEnabled = c.input;
    events_->ending = c.ending;
    events_->delayLoadWait = c.delayLoad;
    if (c.eventId != 0) events_->SetNextEvent(c.eventId);
    field_->campMenu = c.camp ? reinterpret_cast<tenvo::campmenu::CampMenu*>(&dialog) : nullptr;
    field_->logButton = c.logButton;
    ui_.blockingDialogs[2] = c.dialog ? &dialog : nullptr;
    menu.finished = c.choiceFinished;
    ui_.choiceMenus[1] = c.choiceOpen ? &menu : nullptr;
    ui_.logAllowed = c.logAllowed;
    save_.saveLoad.Request(c.saving ? tenvo::savedata::SaveLoadState::kSaveDialog : tenvo::savedata::SaveLoadState::kIdle);
    // The one-key shortcut option the UI reads: the keyboard option byte of the system data.
    save_.GetSystemData().body[tenvo::savedata::SystemSaveData::kMenuOptionsOffset] =
        c.logKeyOff ? tenvo::ui::MessageLogHelp::kOneKeyShortcutsOff : 0;
    save_.GetSystemData().GetSettings()[kSettingsOptionByte] = c.settingsBit ? kSettingsBits : 0;
    g_basic[Manager::kActionLogMenu] = c.logKey ? kPressed : 0;
    EXPECT_EQ(events_->CanOpenEventMenu(false), c.eventMenu);
    EXPECT_EQ(events_->CanOpenEventMenu(true), c.forLog);
    EXPECT_EQ(events_->CanOpenMessageLog(), c.messageLog);
    tenvo::quest::Manager::SetInstance(&quests_);
  }
  field_->campMenu = nullptr;
  field_->shopMenu = nullptr;
  tenvo::minigame::Manager::SetInstance(nullptr);
}

TEST_F(EventInputTest, TheSkipMenuPausesTheSoundAndTheGameAndClosingItResumesThem) {
  LoadEvents({{1, "mapa", "Ev1", "", 0, 0, 0, 0, "", {}, {}, "", 80}});
  BeginStory(1);
  tenvo::ui::ListMenuBase openMenu;
  ui_.choiceMenus[0] = &openMenu;
  Frame({Manager::kActionEventSkip});
  EXPECT_EQ(events_->skipMenuShown, 0) << "an open choice menu keeps the skip input back";
  ui_.choiceMenus[0] = nullptr;

  const std::vector<uint32_t> paused = {100 + vrx::audio::kCommandPauseBgm, vrx::audio::kCommandPauseAllSe};
  const std::vector<uint32_t> resumed = {100 + vrx::audio::kCommandResumeBgm, vrx::audio::kCommandResumeAllSe};
  // Event skip and cancel close the menu with the sound resumed; "menu_action1" keeps it paused.
  for (int32_t closer : {Manager::kActionEventSkip, Manager::kActionCancel}) {
    SCOPED_TRACE(closer);
    ClearCommands();
    g_pauses.clear();
    Frame({Manager::kActionEventSkip});
    EXPECT_EQ(events_->skipMenuShown, 1);
    EXPECT_EQ(Codes(), paused);
    EXPECT_EQ(g_pauses, (std::vector<std::pair<uint32_t, uint32_t>>{{0x77, 0x101}}));
    // A message log opened now finds the sound paused already and leaves it alone.
    EXPECT_TRUE(tenvo::eventlink::IsLogSoundPaused());
    Frame();
    EXPECT_EQ(State(), Manager::kStateSkipMenu);
    ASSERT_NE(events_->GetSkipMenu(), nullptr);
    Frame({closer});
    Frame();
    EXPECT_EQ(events_->GetSkipMenu(), nullptr);
    EXPECT_EQ(events_->skipMenuShown, 0);
    EXPECT_EQ(events_->skipChosen, 0);
    std::vector<uint32_t> both = paused;
    both.insert(both.end(), resumed.begin(), resumed.end());
    EXPECT_EQ(Codes(), both);
    EXPECT_EQ(g_pauses.back(), (std::pair<uint32_t, uint32_t>{0, 0x101}));
    EXPECT_FALSE(tenvo::eventlink::IsLogSoundPaused());
    Frame();
    EXPECT_EQ(State(), Manager::kStateEvent);
  }
  ClearCommands();
  g_pauses.clear();

  // Skipping this event: the menu closes with the sound still paused, the finalize state resumes
  // it and runs "OnEventFinalize" on thread 0.
  Frame({Manager::kActionEventSkip});
  Frame();
  Frame({Manager::kActionSkipThis});
  EXPECT_EQ(events_->skipChosen, 1);
  EXPECT_EQ(events_->chainSkip, 0);
  Frame();
  EXPECT_EQ(events_->GetSkipMenu(), nullptr);
  EXPECT_EQ(Codes(), paused);
  EXPECT_EQ(g_pauses.size(), 1u);
  EXPECT_TRUE(tenvo::eventlink::IsLogSoundPaused());
  Frame();  // back in the event state, which pushes finalize
  Frame();
  EXPECT_EQ(Codes().size(), 4u);
  EXPECT_EQ(g_pauses.back(), (std::pair<uint32_t, uint32_t>{0, 0x101}));
  EXPECT_FALSE(tenvo::eventlink::IsLogSoundPaused());
  RunThreads();
  EXPECT_EQ(Work(6), 1);
  EXPECT_EQ(events_->skipChosen, 1) << "the skip itself comes from the finalize script";

  // "menu_action2" chooses the chain.
  events_->skipChosen = 0;
  Frame();
  Frame({Manager::kActionEventSkip});
  Frame();
  Frame({Manager::kActionSkipChain});
  EXPECT_EQ(events_->skipChosen, 1);
  EXPECT_EQ(events_->chainSkip, 1);
}

// "OnEventFinalize" finishes the event once the player chose the skip: that finish is the skip,
// which takes the choice back (else the event state would ask for the finalize again), clears the
// scene and runs the end function; an ordinary finish leaves the scene as it is.
TEST_F(EventInputTest, TheFinishTheFinalizeAsksForOnceTheSkipWasChosenIsTheSkip) {
  LoadEvents({{1, "mapa", "Ev1", "", 0, 0, 0, 0, "", {}, {}, "", 80}});
  BeginStory(1);
  EXPECT_TRUE(events_->FinishEvent(true));
  EXPECT_EQ(events_->ending, 0);
  EXPECT_EQ(events_->finishFlag, 1);
  EXPECT_EQ(Work(5), 12) << "the end function ran";
  EXPECT_TRUE(scripts_->GetScenarioFlag(80));

  scripts_->SetGlobalWork(5, event_test::IntWord(-1));
  events_->skipChosen = 1;
  timeScales_[0].current = 0.5f;
  EXPECT_TRUE(events_->FinishEvent(true));
  EXPECT_EQ(events_->skipChosen, 0);
  EXPECT_EQ(events_->ending, 1);
  EXPECT_EQ(events_->seamlessEnd, 0) << "a chosen skip is never seamless";
  EXPECT_EQ(timeScales_[0].current, 1.0f) << "the scene was reset";
  EXPECT_EQ(Work(5), 12);
  Frame();
  EXPECT_EQ(State(), Manager::kStateEvent) << "no second finalize";
}

TEST_F(EventInputTest, TheStoreOverlayOpensTheSkipMenuWhenTheKeyboardOptionAsks) {
  LoadEvents({{1, "mapa", "Ev1", "", 0, 0, 0, 0, "", {}, {}, "", 80}});
  BeginStory(1);
  uint8_t& option = save_.GetSystemData().body[tenvo::savedata::SystemSaveData::kMenuOptionsOffset];
  uint8_t& settings = save_.GetSystemData().GetSettings()[kSettingsOptionByte];
  const struct {
    bool overlay;
    uint8_t option;
    uint8_t settings;
    bool opens;
  } cases[] = {{false, Manager::kOptionSkipOnOverlay, 0, false},
               {true, 0, 0, false},
               {true, 0, kSettingsBits, false},
               {true, Manager::kOptionSkipOnOverlay, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.overlay << " " << int(c.option) << " " << int(c.settings));
    g_overlay = c.overlay;
    option = c.option;
    settings = c.settings;
    Frame();
    EXPECT_EQ(events_->skipMenuShown, c.opens ? 1 : 0);
    if (!c.opens) continue;
    g_overlay = false;
    Frame();
    Frame({Manager::kActionCancel});
    Frame();
    EXPECT_EQ(events_->skipMenuShown, 0);
  }
}

TEST_F(EventInputTest, TheSkipMenuPausesAndResumesTheMusicLinesOfTheBankThatPlays) {
  LoadEvents({{1, "mapa", "Ev1", "", 0, 0, 0, 0, "", {}, {}, "", 80}});
  BeginStory(1);
  tenvo::sound::Manager sounds;
  tenvo::sound::Manager::SetInstance(&sounds);
  for (uint32_t bank : {0u, 1u}) {
    SCOPED_TRACE(bank);
    sounds.music.bank = bank;
    ClearCommands();
    Frame({Manager::kActionEventSkip});
    Frame();
    Frame({Manager::kActionCancel});
    Frame();
    std::vector<int32_t> lines;
    for (const vrx::audio::AudioCommand* command : engine_->commands) {
      if (command->group != vrx::audio::kCommandGroupBgm) continue;
      lines.push_back(static_cast<int32_t>(static_cast<const vrx::audio::StreamLineFadeBlock*>(command->block)->line));
    }
    EXPECT_EQ(lines, (std::vector<int32_t>{static_cast<int32_t>(3 * bank), static_cast<int32_t>(3 * bank)}));
  }
  tenvo::sound::Manager::SetInstance(nullptr);
}

TEST_F(EventInputTest, ASkipMenuWithoutALevelLeftOnTheStackResumesTheSoundAndTheGame) {
  LoadEvents({{1, "mapa", "Ev1", "", 0, 0, 0, 0, "", {}, {}, "", 80}});
  BeginStory(1);
  // The event state runs on the top level of a full stack.
  auto& machine = const_cast<vrx::StateMachine<Manager, Manager::kStateCount>&>(events_->GetStateMachine());
  while (machine.PushState(Manager::kStateEvent)) {
  }
  Frame();
  ClearCommands();
  g_pauses.clear();
  Frame({Manager::kActionEventSkip});
  EXPECT_EQ(events_->skipMenuShown, 0);
  EXPECT_EQ(State(), Manager::kStateEvent);
  EXPECT_EQ(Codes(), (std::vector<uint32_t>{100 + vrx::audio::kCommandPauseBgm, vrx::audio::kCommandPauseAllSe,
                                            100 + vrx::audio::kCommandResumeBgm, vrx::audio::kCommandResumeAllSe}));
  EXPECT_EQ(g_pauses, (std::vector<std::pair<uint32_t, uint32_t>>{{0x77, 0x101}, {0, 0x101}}));
  EXPECT_FALSE(tenvo::eventlink::IsLogSoundPaused());
}

TEST_F(EventInputTest, SkipEventResetsTheGameUiRunsTheEndFunctionAndSetsTheFlag) {
  LoadEvents({{1, "mapa", "Ev1", "", Manager::kTriggerEventBox, 0, 0, 0, "", {}, {}, "", 80}});
  tenvo::fieldmap::EventBox box;
  box.SetName("Ev1");
  field_->eventBoxes.PushBack(&box);
  BeginStory(1);
  Actor* keptNpc = NewChara(30);
  Actor* doomedNpc = NewChara(31);
  field_->parties[0].entries[0] = {30, 0};
  field_->parties[0].count = 1;
  events_->AddEntryChara(30);
  events_->AddEntryChara(31);
  events_->GetEventEffects().PushBack(5000);
  timeScales_[1].Start(0.25f, 3.0f, 0);
  events_->skipChosen = 1;
  ClearCommands();
  ui_.popupPosition[0] = 0.5f;

  EXPECT_TRUE(events_->SkipEvent(true));
  EXPECT_EQ(events_->seamlessEnd, 0) << "a skip the player chose is never seamless";
  EXPECT_EQ(ui_.popupPosition[0], -1.0f) << "the game UI is reset";
  EXPECT_TRUE(scripts_->GetScenarioFlag(80));
  EXPECT_EQ(events_->ending, 1);
  EXPECT_EQ(events_->skipChosen, 0);
  EXPECT_FALSE(box.IsLive());
  EXPECT_TRUE(events_->GetEventEffects().IsEmpty());
  EXPECT_FLOAT_EQ(timeScales_[1].current, 1.0f);
  EXPECT_TRUE(timeScales_[1].IsFinished());
  EXPECT_TRUE(OnField(keptNpc));
  EXPECT_FALSE(OnField(doomedNpc));
  ASSERT_EQ(engine_->commands.size(), 1u);
  EXPECT_EQ(engine_->commands[0]->code, vrx::audio::kCommandStopAllSe);
  const auto block = test::AudioTestEngine::BlockOf<vrx::audio::FadeBlock>(engine_->commands[0]);
  EXPECT_EQ(block.fade, 0.5f);
  RunThreads();
  EXPECT_EQ(Work(5), 12) << "Ev1_END ran on thread 0";
  field_->eventBoxes.RemoveAll();

  // A seamless skip keeps its seamless end and the game UI, and queues no stop.
  ClearCommands();
  ui_.popupPosition[0] = 0.5f;
  EXPECT_TRUE(events_->SkipEvent(true));
  EXPECT_EQ(events_->seamlessEnd, 1);
  EXPECT_TRUE(engine_->commands.empty());
  EXPECT_EQ(ui_.popupPosition[0], 0.5f);
}

// An NPC the row keeps through a seamless reset loses its event mark and, with a placement, takes
// the placement's flags and talk again; one without a placement keeps its other flags.
TEST_F(EventInputTest, AKeptNpcOfASeamlessResetStandsOnItsPlacementAgain) {
  using tenvo::chara::CharaFlags;
  AddRow(50, tenvo::datatable::kEventKeepNpcs);
  static tenvo::datatable::NPCTableData placement{};
  placement.charaFlags = 0x40;
  const struct {
    uint32_t chrId;
    const tenvo::datatable::NPCTableData* placement;
    uint32_t flags;
  } cases[] = {{30, &placement, 0x40 | CharaFlags::kFromPlacement}, {31, nullptr, 0x2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chrId);
    BeginStory(50);
    Actor* npc = NewChara(c.chrId);
    npc->npcPlacement = c.placement;
    npc->charaFlags = 0x2 | Manager::kCharaFlagPlacedNpc;
    npc->eventTalkFunction = "EventTalk";
    events_->AddEntryChara(static_cast<int32_t>(c.chrId));
    events_->seamlessEnd = 1;
    EXPECT_TRUE(events_->ResetEventScene());
    EXPECT_TRUE(OnField(npc));
    EXPECT_EQ(npc->charaFlags, c.flags);
    EXPECT_STREQ(npc->eventTalkFunction.CStr(), c.placement != nullptr ? "" : "EventTalk");
    events_->AbortEvents(Manager::kAbortEndEvents);
    events_->GetEntryCharas().RemoveAll();
  }
}

// The field's event-end hook: a skipped story event stops the environment overrides and puts the
// scene colour back; a story event that ends normally leaves both in force.
TEST_F(EventInputTest, SkippingAStoryEventStopsTheFieldOverridesAndANormalEndKeepsThem) {
  auto* scene = new tenvo::fieldmap::Scene();
  scene->Setup();
  field_->SetScene(scene);
  const vmath::Vector4 grey(0.5f, 0.5f, 0.5f, 1.0f);
  const auto override = [&] {
    scene->environmentOverride.SetStarCount(5);
    field_->sceneRenderer.sceneColor.Start(grey, 0.0f, 0);
  };

  override();
  BeginStory(0);
  EXPECT_TRUE(events_->EndEvent());
  EXPECT_EQ(scene->environmentOverride.GetMask(), tenvo::fieldmap::EnvironmentOverride::kStarCount);
  EXPECT_FLOAT_EQ(field_->sceneRenderer.sceneColor.current.x, 0.5f);

  BeginStory(0);
  EXPECT_TRUE(events_->SkipEvent(false));
  EXPECT_EQ(scene->environmentOverride.GetMask(), 0u);
  EXPECT_FLOAT_EQ(field_->sceneRenderer.sceneColor.current.x, 1.0f);
}

// A skip on the field bench, whose effect controller plays the bench effect under any id.
using SkipEffectsTest = field_bench::FieldBench;
constexpr uint32_t kStagingEffect = 222;
constexpr uint32_t kLoadedEffect = 223;

// Plays the effect under the key, kept alive (the bench effect has no content), and marks it
// running by a far distance, which a stop drops to 0.
vrx::vfx::Instance* PlayMarked(tenvo::EffectController& effects, uint32_t effect, int32_t key) {
  EXPECT_EQ(effects.Play(effect, key, nullptr, tenvo::EffectController::kPlayKeepAlive, 0.0f, 0, nullptr),
            tenvo::EffectController::kPlayed);
  tenvo::EffectController::Instance* instance = effects.FindInstance(key);
  if (instance == nullptr || instance->effect == nullptr) return nullptr;
  instance->effect->farDistance = 100.0f;
  return instance->effect;
}

TEST_F(SkipEffectsTest, ASkipStopsTheStagingsEffectsAndReleasesTheEffectsTheEventLoaded) {
  ASSERT_NO_FATAL_FAILURE(StartEvents({kStagingEffect, kLoadedEffect}));
  tenvo::EffectController& effects = *field_->effects;
  const std::pair<int32_t, bool> staged[] = {{499, false}, {500, true}, {600, true}, {601, false}};
  std::vector<vrx::vfx::Instance*> playing;
  for (const auto& entry : staged) {
    playing.push_back(PlayMarked(effects, kStagingEffect, entry.first));
    ASSERT_NE(playing.back(), nullptr) << entry.first;
  }
  ASSERT_NE(PlayMarked(effects, kLoadedEffect, 10), nullptr);
  events_->GetEventEffects().PushBack(kLoadedEffect);
  EXPECT_TRUE(events_->SkipEvent(true));
  for (size_t i = 0; i < playing.size(); ++i) {
    EXPECT_EQ(playing[i]->farDistance == 0.0f, staged[i].second) << staged[i].first;
  }
  // The loaded effect's instance went with it, and the event forgot it.
  EXPECT_EQ(effects.FindInstance(10), nullptr);
  EXPECT_TRUE(effects.IsEffectReady(kStagingEffect));
  EXPECT_TRUE(events_->GetEventEffects().IsEmpty());
}

}  // namespace
}  // namespace event_input_test

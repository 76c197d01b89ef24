// The dialogue window over a layout 8 built in the test: the inert window without its items,
// placement and frame styles, the showing state's input (confirm, "next_message", the event's
// skip pulse) with its sounds and automatic advance with injected times, and the game UI's
// services around it (busy test, yes/no menu, screen bars, a speaker that goes with its cut-ins).
#include "ui/message/ui_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "core/audio/engine/audio.h"
#include "core/input/input.h"
#include "core/input/input_records.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "datatable/world/datatable_sound.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/support/field/fake_event_link.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/message_layout.h"
#include "ui/staging/ui_cutin.h"
#include "ui/manager/ui_manager.h"
#include "ui/list/ui_menu.h"
#include "vrx/core/datatable/table_fixture.h"

namespace ui_message_window_test {
namespace {

using tenvo::ui::Message;
using tenvo::ui::MessageBase;
using tenvo::ui::WindowState;

// Kept at namespace scope because ConfirmInput is a free function that cannot see the fixture.
// SetUp puts it back to 0, so a press left on by one test does not reach the next.
uint8_t confirmState = 0;
// Answers for the confirm action alone; every other action reads as not pressed here. The
// automatic-message and next-message actions reach the window as bound keys through input_
// instead.
uint8_t ConfirmInput(int32_t action) { return action == MessageBase::kActionConfirm ? confirmState : 0; }
constexpr int32_t kAutoKey = 24;
constexpr int32_t kNextKey = 25;
// Binds the two actions to the key codes the tests press by setting input_.states. An action
// without a key here gets a default ActionInputs.
tenvo::ActionInputs AutoBinding(int32_t action) {
  if (action == MessageBase::kActionNextMessage) return tenvo::ActionInputs{kNextKey, -1, -1};
  return action == MessageBase::kActionAutoMessage ? tenvo::ActionInputs{kAutoKey, -1, -1} : tenvo::ActionInputs{};
}

// Runs the window inside the real game UI but with replaceable edges: confirm comes from
// confirmState, keys from input_, the skip pulse from event_, and sounds end up as commands in
// engine_. A test sets these, steps frames with Run and reads the window's state, options and
// elapsed time.
class MessageWindowTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    confirmState = 0;
    gameUi_.actionInput = &ConfirmInput;
    gameUi_.actionBindings = &AutoBinding;
    vrx::Input::SetInstance(&input_);
    // The three sounds of the window, read back by name.
    tables_.CreateHolders();
    // Each row has its id at offset 0 and its sound name at offset 8. The names are what
    // TakeSounds returns, so a test tells the sounds apart without knowing their ids.
    const std::vector<table_test::Row> rows = {
        table_test::Row().U32(0, MessageBase::kSoundAutoToggle).Str(8, "se_auto"),
        table_test::Row().U32(0, MessageBase::kSoundAdvance).Str(8, "se_advance"),
        table_test::Row().U32(0, MessageBase::kSoundTyping).Str(8, "se_typing")};
    WriteFile("table/t_se.tbl", table_test::TableBytes({{"SETableData", sizeof(tenvo::datatable::SETableData), rows, {}}}));
    tables_.GetHolder(tenvo::datatable::kHolderSE)->Load("table/t_se.tbl");
    // And a voice for the window's own lines.
    WriteFile("table/t_voice.tbl", table_test::TableBytes({{"VoiceTableData", sizeof(tenvo::datatable::VoiceTableData),
                                                             {table_test::Row().U32(0, kVoiceId).Str(8, "v077")}, {}}}));
    tables_.GetHolder(tenvo::datatable::kHolderVoice)->Load("table/t_voice.tbl");
    // The fixture keeps this pointer only to read commands and mark plays as ended; it has no
    // delete of its own, and the engine goes with audio_.DestroyImpl at teardown.
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
  }
  // The game UI is finalized first, while the input, sound and audio instances are still set,
  // because dropping a page can still send a voice stop. The engine is destroyed last, after
  // nothing can reach it through the instance.
  void DestroyGameObjects() override {
    gameUi_.Finalize();
    vrx::Input::SetInstance(nullptr);
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
  }
  // The sound effects played since the last call, by name.
  std::vector<std::string> TakeSounds() {
    // Empties the queue as it reads: commands that are not plays are left out of the names but
    // freed as well, and the list is cleared because its pointers are dead afterwards. Tests also
    // call it just to drop the sounds of opening a page.
    std::vector<std::string> names;
    for (vrx::audio::AudioCommand* command : engine_->commands) {
      if (const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(command)) names.emplace_back(play->name);
      vrx::audio::Audio::FreeCommand(command);
    }
    engine_->commands.clear();
    return names;
  }
  void RegisterLayout8() { message_test::RegisterMessageLayout(*ui_); }
  uint8_t* Settings() { return save_.GetSystemData().GetSettings(); }
  // Frames of the game UI with the frame time, the framework's step (tweens, clips) first.
  void Run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
      ui_->Update(dt);
      gameUi_.Update(dt);
    }
  }
  // A page without letters (the test layout has no font) opened and shown.
  Message* OpenPage(uint32_t flags) {
    // ResetFlags comes before SetFlags so that the page has only the options passed in. The
    // position is not touched, so a SetPosition made before this call still decides where the page
    // opens.
    Message* message = gameUi_.GetMessage();
    message->ResetFlags();
    message->SetText("");
    message->SetFlags(flags);
    message->Open(nullptr);
    return message;
  }
  // The same, through the 0.2 s fade-in: the first showing frame has counted 0.25 s.
  Message* ShowPage(uint32_t flags) {
    Message* message = OpenPage(flags);
    // Three frames are needed: the first starts the fade-in, the second takes it past its 0.2 s,
    // and the third is the first showing frame, which leaves the elapsed time at 0.25.
    Run(3, kStep);
    EXPECT_EQ(message->GetState(), WindowState::kShowing);
    EXPECT_EQ(message->GetElapsed(), kStep);
    return message;
  }
  // A quarter second is exact in binary, so sums of steps can be compared with EXPECT_EQ. It is
  // also longer than the 0.2 s fade, so one step finishes a fade.
  static constexpr float kStep = 0.25f;
  static constexpr int32_t kVoiceId = 77;
  test::FakeInput input_;
  test::FakeEventLink event_;
  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;
};

TEST_F(MessageWindowTest, WithoutLayout8TheWindowIsInertAndSaysSoOnce) {
  // RegisterLayout8 is not called in this test, so the GetMessage below has no layout to find.
  // Clearing the capture first ties the logged line to that call.
  capture_.Clear();
  Message* message = gameUi_.GetMessage();
  EXPECT_TRUE(message->IsInert());
  EXPECT_NE(Logged().find("レイアウトが見つかりません(id = 8)"), std::string::npos) << Logged();
  message->SetText("hello");
  message->Open(nullptr);
  // Open on an inert window does not set the open option. That is why the busy test stays false
  // and the updates below leave the state at kIdle.
  EXPECT_EQ(message->options & MessageBase::kOptionOpen, 0u);
  EXPECT_FALSE(gameUi_.IsMessageBusy());
  Run(3, 0.1f);
  EXPECT_EQ(message->GetState(), WindowState::kIdle);
}

TEST_F(MessageWindowTest, OpeningPlacesTheFrameByThePositionAndPicksTheFrameStyle) {
  RegisterLayout8();
  // A coordinate of -1 centres the window on that axis, and the anchor follows from which axes are
  // given: 0 for none, 8 for both, 6 for x alone, 4 for y alone. The frame flag independently
  // moves the texture source of the frame's first part.
  const struct {
    float x, y;
    uint32_t flags;
    int32_t anchor;
    float sourceX, sourceY;
  } cases[] = {
      {-1.0f, -1.0f, 0, 0, 1540.0f, 0.0f},
      {100.0f, 200.0f, Message::kOptionFrameB, 8, 1832.0f, 296.0f},
      {100.0f, -1.0f, Message::kOptionFrameC, 6, 1396.0f, 0.0f},
      {-1.0f, 200.0f, 0, 4, 1540.0f, 0.0f},
  };
  for (const auto& c : cases) {
    Message* message = gameUi_.GetMessage();
    // All cases share one window, so the page the previous case left open has to go before the
    // next position and style are set.
    message->Reset();
    message->ResetFlags();
    message->SetPosition(c.x, c.y);
    message->SetText("");
    message->SetFlags(c.flags);
    message->Open(nullptr);
    const vrx::ui::Window* frame = message->GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->widescreenAnchor, c.anchor) << c.x << "," << c.y;
    EXPECT_EQ(frame->width, 120.0f);
    EXPECT_EQ(frame->height, 42.0f + 18.0f);
    // With the empty page's frame of 120 by 60, a centred window lands at x (1920 - 120) / 2 = 900
    // and y (1080 - 60) / 2 = 510. The third case mixes both rules and expects 100, 510.
    const float wantX = c.x != -1.0f ? c.x : (1920.0f - frame->width) / 2.0f;
    const float wantY = c.y != -1.0f ? c.y : (1080.0f - frame->height) / 2.0f;
    EXPECT_EQ(frame->translation.current.x, wantX);
    EXPECT_EQ(frame->translation.current.y, wantY);
    ASSERT_EQ(frame->GetPartCount(), 9u);
    EXPECT_EQ(frame->GetPart(0)->textureRect.x, c.sourceX) << c.flags;
    EXPECT_EQ(frame->GetPart(0)->textureRect.y, c.sourceY) << c.flags;
    EXPECT_TRUE(gameUi_.IsMessageBusy());
  }
}

TEST_F(MessageWindowTest, TheRootTakesClicksWhileOpenUnlessTheWindowOrTheApplicationTakesNoMouseInput) {
  RegisterLayout8();
  Message* message = gameUi_.GetMessage();
  vrx::ui::Item::MouseControl control;
  // The root is given a mouse control here because the clicks lambda below reads its flags through
  // root->mouseControl.
  message->GetLayout()->root->SetMouseControl(control);
  // The application's mouse-input flag as its link reports it.
  static bool mouseInput = true;
  // The flag is static so that the lambda reaches it without a capture; each case changes it
  // before opening its page.
  gameUi_.mouseInputFlag = [] { return mouseInput; };
  // Frame C and the no-sequence option each still take clicks alone, but together they refuse
  // them. The no-input option refuses them by itself, and with the application's flag off the
  // window's own options no longer matter.
  const struct {
    uint32_t flags;
    bool mouseInputOn;
    bool clicks;
  } cases[] = {
      {0, true, true},
      {MessageBase::kOptionNoInput, true, false},
      {Message::kOptionFrameC | MessageBase::kOptionNoSequence, true, false},
      {Message::kOptionFrameC, true, true},
      {MessageBase::kOptionNoSequence, true, true},
      {0, false, false},
      {Message::kOptionFrameC, false, false},
  };
  const auto clicks = [message] {
    return (message->GetLayout()->root->mouseControl->flags & vrx::ui::kMouseControlDisabled) == 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.mouseInputOn);
    mouseInput = c.mouseInputOn;
    OpenPage(c.flags);
    EXPECT_EQ(clicks(), c.clicks);
    message->Close();
    // No frame runs between Close and this check: clicks stop at the call itself, not when the
    // fade-out has ended.
    EXPECT_FALSE(clicks());
    message->Reset();
  }
  gameUi_.mouseInputFlag = nullptr;
}

TEST_F(MessageWindowTest, ConfirmClosesACompletePageAndTheWindowEndsClosedWithItsFlagsReset) {
  RegisterLayout8();
  Message* message = OpenPage(MessageBase::kOptionHideable);
  Run(1, kStep);  // opening: the fade-in starts
  EXPECT_EQ(message->GetState(), WindowState::kOpening);
  Run(2, kStep);
  EXPECT_EQ(message->GetState(), WindowState::kShowing);
  // No script waits and no flag 0x8000: the input is not read.
  confirmState = vrx::kKeyStatePressed;
  Run(2, 0.1f);
  EXPECT_EQ(message->GetState(), WindowState::kShowing);
  // Confirm is still held from above, so the waiting script is the only thing that changes, and
  // one frame is then enough to start the close.
  gameUi_.scriptWaiting = 1;
  Run(1, 0.1f);
  EXPECT_NE(message->options & MessageBase::kOptionClosing, 0u);
  // The busy test turns false as soon as the close begins, while the window is still fading out.
  EXPECT_FALSE(gameUi_.IsMessageBusy());
  confirmState = 0;
  Run(4, 0.1f);
  EXPECT_EQ(message->GetState(), WindowState::kClosed);
  // The hideable option given at the opening is gone too: the end of the close clears the whole
  // option word, not just the open and closing bits.
  EXPECT_EQ(message->options, 0u);
}

TEST_F(MessageWindowTest, TheFirstAdvanceCompletesThePageAndTheNextClosesItWithItsSound) {
  RegisterLayout8();
  gameUi_.scriptWaiting = 1;
  ui_->lettersPerSecond = 0.0f;  // the letters type only when the test says so
  const struct {
    const char* name;
    uint32_t flags;
    int trigger;  // 0 confirm, 1 "next_message", 2 the event's skip pulse
    std::vector<std::string> sounds;
  } cases[] = {
      {"confirm", 0, 0, {"se_advance"}},
      {"next_message", 0, 1, {"se_advance"}},
      {"skip pulse", 0, 2, {"se_advance"}},
      {"confirm, no advance sound", MessageBase::kOptionNoAdvanceSound, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Message* message = ShowPage(c.flags | MessageBase::kOptionNoSendIcon);
    vrx::ui::Text* text = message->GetTextItem();
    // Written after ShowPage, once the page is laid out. With 0 of 50 letters shown and a typing
    // speed of 0, the page stays incomplete until an advance fills it.
    text->letterTotal = 50;
    text->shownLetters = 0.0f;
    TakeSounds();
    // The first pass must only raise the shown letters from 0 to 50, silently and without closing.
    // The second finds a complete page, so the same trigger closes it and plays the advance sound
    // unless the option mutes it.
    for (const bool closes : {false, true}) {
      confirmState = c.trigger == 0 ? vrx::kKeyStatePressed : 0;
      input_.states[{kNextKey, true}] = c.trigger == 1 ? vrx::kKeyStatePressed : 0;
      event_.skipPulse = c.trigger == 2;
      Run(1, 0.01f);
      // Every trigger is released after one frame, so each pass counts as one press and nothing is
      // held while the window closes.
      confirmState = 0;
      input_.states[{kNextKey, true}] = 0;
      event_.skipPulse = false;
      EXPECT_EQ(text->shownLetters, 50.0f);
      EXPECT_EQ((message->options & MessageBase::kOptionClosing) != 0, closes);
      EXPECT_EQ(TakeSounds(), closes ? c.sounds : std::vector<std::string>{});
    }
    // Lets the fade-out finish. The next case's ShowPage counts on a full fade-in from a closed
    // window for its elapsed time of 0.25.
    Run(4, kStep);
    ASSERT_EQ(message->GetState(), WindowState::kClosed);
  }
}

TEST_F(MessageWindowTest, NewLettersPlayTheTypingSoundUnlessTheLineIsVoiced) {
  RegisterLayout8();
  for (const uint32_t flags : {0u, static_cast<uint32_t>(MessageBase::kOptionNoLetterSound)}) {
    Message* message = ShowPage(flags);
    vrx::ui::Text* text = message->GetTextItem();
    ASSERT_TRUE(text->notificationCallback) << "bound when the page starts to show";
    TakeSounds();
    // The test layout has no font and so types nothing by itself; calling the bound callback
    // directly stands for a new letter appearing.
    text->notificationCallback(vrx::ui::Text::NotifyMessage{});
    EXPECT_EQ(TakeSounds(), flags == 0 ? std::vector<std::string>{"se_typing"} : std::vector<std::string>{});
    message->Reset();
    Run(1, kStep);
  }
}

TEST_F(MessageWindowTest, AutomaticAdvanceWaitsTheMinimumUnitsAndFlag0x10NeverAdvances) {
  RegisterLayout8();
  Settings()[tenvo::ui::Manager::kSettingMessageAuto] = 1;
  gameUi_.autoAdvanceUnit = 1.0f;
  gameUi_.scriptWaiting = 1;
  Message* message = ShowPage(0);
  // Never before 1.8 units of showing time (the letter wait of a page without letters is 0).
  Run(6, kStep);
  // ShowPage counted 0.25 and six more steps give 1.75, just under the 1.8 minimum. The next step
  // reaches 2.0 and closes the page.
  EXPECT_EQ(message->GetElapsed(), 1.75f);
  EXPECT_EQ(message->options & MessageBase::kOptionClosing, 0u);
  Run(1, kStep);
  EXPECT_NE(message->options & MessageBase::kOptionClosing, 0u);

  Run(4, kStep);
  EXPECT_EQ(message->GetState(), WindowState::kClosed);
  message = ShowPage(0x801D);
  confirmState = vrx::kKeyStatePressed;
  // Six seconds with automatic advance on, the script waiting and confirm held: each would end an
  // ordinary page, but the 0x10 bit keeps this one showing. The page also refuses the hide
  // request.
  Run(60, 0.1f);
  EXPECT_EQ(message->GetState(), WindowState::kShowing);
  EXPECT_FALSE(message->SetHidden(true));
}

TEST_F(MessageWindowTest, TheLetterWaitFollowsTheTextLanguageAndAVoicedLineWaitsForTheVoice) {
  RegisterLayout8();
  Settings()[tenvo::ui::Manager::kSettingMessageAuto] = 1;
  gameUi_.autoAdvanceUnit = 1.0f;
  gameUi_.scriptWaiting = 1;
  // 50 letters that type only when the test says so.
  ui_->lettersPerSecond = 0.0f;
  // The letters are held back until the elapsed time is 1.0. The same 50 letters then keep the
  // page until 7.0 for language 0 but only until 3.5 for language 1. Time moves in quarter
  // seconds, so the wait is pinned to one step: the first page is still open at 6.75.
  const struct {
    uint8_t language;
    float closesAt;
  } cases[] = {{0, 7.0f}, {1, 3.5f}};
  for (const auto& c : cases) {
    Settings()[47] = c.language;
    Message* message = ShowPage(0);
    vrx::ui::Text* text = message->GetTextItem();
    text->letterTotal = 50;
    text->shownLetters = 0.0f;
    Run(3, kStep);
    text->shownLetters = 50.0f;
    // Each turn checks that the page is not closing before it steps, so the loop ends on the very
    // frame that must start the close.
    while (message->GetElapsed() < c.closesAt) {
      EXPECT_EQ(message->options & MessageBase::kOptionClosing, 0u) << message->GetElapsed();
      Run(1, kStep);
    }
    EXPECT_EQ(message->GetElapsed(), c.closesAt);
    EXPECT_NE(message->options & MessageBase::kOptionClosing, 0u) << int(c.language);
    Run(4, kStep);
    ASSERT_EQ(message->GetState(), WindowState::kClosed);
  }

  // A speaker speaking a lip-synced line: 0.4 units after it stops, but never before 1.8.
  tenvo::chara::Actor speaker;
  speaker.chrId = 3;
  speaker.faceController = new tenvo::chara::FaceController(&speaker, nullptr);
  speaker.voiceHandles[0] = 7;  // its voice plays
  Message* message = gameUi_.GetMessage();
  message->ResetFlags();
  message->SetText("");
  message->Open(&speaker);
  // The loop above left 50 letters on this same text item. Without the 0, the letter wait would
  // decide the close instead of the voice.
  message->GetTextItem()->letterTotal = 0;  // the page without letters again
  Run(3, kStep);
  ASSERT_EQ(message->GetState(), WindowState::kShowing);
  Run(1, kStep);  // elapsed 0.5
  // The wait after the voice would end at 0.5 + 0.4 = 0.9, below the 1.8 minimum, so the minimum
  // decides and the page closes at 2.0.
  speaker.voiceHandles[0] = -1;
  Run(5, kStep);  // 1.75: the voice ended long ago, the minimum holds
  EXPECT_EQ(message->options & MessageBase::kOptionClosing, 0u);
  Run(1, kStep);
  EXPECT_NE(message->options & MessageBase::kOptionClosing, 0u);
  Run(4, kStep);
  speaker.voiceHandles[0] = 7;  // its voice plays
  message->ResetFlags();
  message->Open(&speaker);
  message->GetTextItem()->letterTotal = 0;
  Run(3, kStep);
  Run(12, kStep);  // 3.25 s with the voice on
  EXPECT_EQ(message->options & MessageBase::kOptionClosing, 0u);
  // Now the voice decides, as 3.25 is long past the minimum. The wait ends at 3.65, so the step to
  // 3.5 must not close the page and the step to 3.75 must.
  speaker.voiceHandles[0] = -1;
  Run(1, kStep);  // the wait was set to 3.25 + 0.4
  EXPECT_EQ(message->options & MessageBase::kOptionClosing, 0u);
  Run(1, kStep);
  EXPECT_NE(message->options & MessageBase::kOptionClosing, 0u);
  // The speaker is a local that dies before the fixture's teardown, so the game UI has to let go
  // of its pointer here.
  gameUi_.ForgetChara(&speaker);
}

TEST_F(MessageWindowTest, TheWindowsOwnVoiceHoldsTheAutomaticAdvanceAndAResetStopsIt) {
  RegisterLayout8();
  Settings()[tenvo::ui::Manager::kSettingMessageAuto] = 1;
  gameUi_.autoAdvanceUnit = 1.0f;
  gameUi_.scriptWaiting = 1;
  Message* message = gameUi_.GetMessage();
  message->ResetFlags();
  message->SetText("");
  // The voice starts after ResetFlags, which would stop it, and before Open, so that the page is
  // voiced from its first frame.
  message->PlayVoice(kVoiceId);
  const int32_t voice = message->GetVoiceHandle();
  ASSERT_NE(voice, -1);
  message->Open(nullptr);
  Run(3, kStep);
  Run(10, kStep);  // 2.75 s with the voice on
  EXPECT_EQ(message->options & MessageBase::kOptionClosing, 0u);
  // Marks the play as finished in the engine, the way the window learns that its voice is over.
  // The wait then ends at 3.15: the page is still open at 3.0 and closes at 3.25.
  engine_->endedPlays.insert(static_cast<vrx::audio::PlayId>(voice));
  Run(1, kStep);  // the wait was set to 2.75 + 0.4
  EXPECT_EQ(message->options & MessageBase::kOptionClosing, 0u);
  Run(1, kStep);
  EXPECT_NE(message->options & MessageBase::kOptionClosing, 0u);
  Run(4, kStep);
  ASSERT_EQ(message->GetState(), WindowState::kClosed);

  // A voice still playing when the page's flags reset is stopped, not forgotten.
  message->PlayVoice(kVoiceId);
  ASSERT_NE(message->GetVoiceHandle(), -1);
  const size_t before = engine_->commands.size();
  message->ResetFlags();
  EXPECT_EQ(message->GetVoiceHandle(), -1);
  // Exactly one command is added and it is the stop, so clearing the handle does not leave the
  // voice playing with nobody holding it.
  ASSERT_EQ(engine_->commands.size(), before + 1);
  EXPECT_EQ(engine_->commands.back()->code, vrx::audio::kCommandStopSe);
}

TEST_F(MessageWindowTest, TheSpeakersMouthFlapsWhileAnUnvoicedPageTypesAndAVoicedLineStopsAtTheClose) {
  RegisterLayout8();
  gameUi_.scriptWaiting = 1;
  ui_->lettersPerSecond = 0.0f;
  tenvo::chara::Actor speaker;
  speaker.chrId = 3;
  speaker.faceController = new tenvo::chara::FaceController(&speaker, nullptr);
  tenvo::chara::FaceController* face = speaker.faceController;
  for (const bool voiced : {false, true}) {
    SCOPED_TRACE(voiced);
    // A handle of 7 stands for a playing voice and -1 for none. The window moves the mouth only in
    // the second case.
    speaker.voiceHandles[0] = voiced ? 7 : -1;
    Message* message = gameUi_.GetMessage();
    message->ResetFlags();
    message->SetText("");
    message->SetFlags(MessageBase::kOptionNoSendIcon);
    message->Open(&speaker);
    // One frame fewer than ShowPage, so that the 50 untyped letters are in place before the first
    // showing frame, where the mouth is checked.
    Run(2, kStep);  // faded in; the page is laid out
    vrx::ui::Text* text = message->GetTextItem();
    text->letterTotal = 50;
    text->shownLetters = 0.0f;
    Run(1, kStep);
    ASSERT_EQ(message->GetState(), WindowState::kShowing);
    EXPECT_EQ(face->lipSync, !voiced) << "the window flaps only a mouth no voice moves";
    text->shownLetters = 50.0f;
    Run(1, kStep);
    EXPECT_FALSE(face->lipSync);
    // In the voiced pass the flag is set by hand, since no real voice drives it. The close must
    // then clear both the lip sync and the speaker's voice handle.
    face->lipSync = voiced;  // the voice's own lip sync
    confirmState = vrx::kKeyStatePressed;
    Run(1, kStep);
    confirmState = 0;
    ASSERT_NE(message->options & MessageBase::kOptionClosing, 0u);
    EXPECT_FALSE(face->lipSync);
    EXPECT_EQ(speaker.voiceHandles[0], -1);
    Run(4, kStep);
  }
  gameUi_.ForgetChara(&speaker);
}

TEST_F(MessageWindowTest, AutoMessageTogglesTheOptionRestartsTheTimeAndShowsTheAutoIconUnlessRefused) {
  RegisterLayout8();
  gameUi_.scriptWaiting = 1;
  // Besides the plain page, each row has one reason to refuse the toggle: the script's own
  // automatic mode, the no-auto option, a page without the send icon, the message log being open,
  // or a window that takes no input.
  const struct {
    uint32_t flags;
    uint8_t scriptAuto;
    bool logPage;
    bool toggles;
  } cases[] = {
      {0, 0, false, true},
      {0, 1, false, false},
      {MessageBase::kOptionNoAuto, 0, false, false},
      {MessageBase::kOptionNoSendIcon, 0, false, false},
      {0, 0, true, false},
      {MessageBase::kOptionNoInput, 0, false, false},
  };
  for (const auto& c : cases) {
    Settings()[tenvo::ui::Manager::kSettingMessageAuto] = 0;
    Message* message = ShowPage(c.flags);
    gameUi_.scriptAutoMode = c.scriptAuto;
    if (c.logPage) field_.stateMachine.stack[0].current = tenvo::fieldmap::Manager::kStateMessageLog;
    input_.states[{kAutoKey, true}] = vrx::kKeyStatePressed;
    message->Update(kStep);  // the window alone: the manager leaves windows still on the log page
    input_.states[{kAutoKey, true}] = 0;
    // The field state is put back before the next case: on the log page the manager would leave
    // the window still, and ShowPage would never reach the showing state.
    field_.stateMachine.stack[0].current = tenvo::fieldmap::Manager::kStateField;
    EXPECT_EQ(Settings()[tenvo::ui::Manager::kSettingMessageAuto], c.toggles ? 1 : 0) << c.flags;
    EXPECT_EQ(TakeSounds(), c.toggles ? std::vector<std::string>{"se_auto"} : std::vector<std::string>{}) << c.flags;
    // A toggle restarts the showing time at 0. A refused one lets it run on, from the 0.25 of
    // ShowPage to 0.5.
    EXPECT_EQ(message->GetElapsed(), c.toggles ? 0.0f : 2 * kStep) << c.flags;
    const vrx::ui::Item* autoIcon = message->GetSendIcon()->Find("auto_icon", vrx::ui::kFindWholeTree, false);
    EXPECT_EQ(autoIcon->IsHidden(), !c.toggles) << c.flags;
    gameUi_.scriptAutoMode = 0;
    message->Reset();
    Run(1, kStep);
  }
}

TEST_F(MessageWindowTest, AWholePageShowsItsIconOnTheFirstFrameWhenInputIsTaken) {
  RegisterLayout8();
  for (const uint8_t waiting : {1, 0}) {
    gameUi_.scriptWaiting = waiting;
    Message* message = ShowPage(MessageBase::kOptionNoSequence);
    EXPECT_EQ(message->GetTextItem()->textFlag & vrx::ui::Text::Sequence, 0u);
    // The target is checked rather than the current alpha, because the icon may still be fading. A
    // page shown whole has no typing to wait for, so only the waiting script decides.
    EXPECT_EQ(message->GetSendIcon()->alpha.target, waiting != 0 ? 1.0f : 0.0f) << int(waiting);
    message->Reset();
    Run(1, kStep);
  }
}

TEST_F(MessageWindowTest, AMoveTimeGlidesFrameTextAndIconTogetherFromThePreviousPage) {
  RegisterLayout8();
  Message* message = gameUi_.GetMessage();
  message->SetPosition(100.0f, 200.0f);
  message = ShowPage(0);
  const vmath::Vector3 frameBefore = message->GetFrame()->translation.current;
  const vmath::Vector3 textBefore = message->GetTextItem()->translation.current;
  const vmath::Vector3 iconBefore = message->GetSendIcon()->translation.current;
  // The empty page's text sits 60 right of and 24 below the frame's corner, so a frame at 100, 200
  // puts it at 160, 224.
  EXPECT_EQ(textBefore.x, 160.0f);
  EXPECT_EQ(textBefore.y, 224.0f);
  message->SetPosition(300.0f, 400.0f);
  // The window is neither reset nor closed before the second Open. That lets it glide from the
  // page still on screen, without a fade-in, by 300 - 100 = 200 and 400 - 200 = 200.
  message->moveTime = 0.5f;
  message->SetText("");
  message->Open(nullptr);
  EXPECT_EQ(message->GetLayout()->root->alpha.current, 1.0f);  // no second fade-in
  for (const vrx::ui::Item* item : {static_cast<const vrx::ui::Item*>(message->GetFrame()),
                                    static_cast<const vrx::ui::Item*>(message->GetTextItem()),
                                    static_cast<const vrx::ui::Item*>(message->GetSendIcon())}) {
    EXPECT_EQ(item->translation.duration, 0.5f);
    EXPECT_EQ(item->translation.target.x - item->translation.start.x, 200.0f);
    EXPECT_EQ(item->translation.target.y - item->translation.start.y, 200.0f);
  }
  // Each glide starts from the place the item had on the previous page, so nothing jumps when the
  // new page opens.
  EXPECT_EQ(message->GetFrame()->translation.start.x, frameBefore.x);
  EXPECT_EQ(message->GetTextItem()->translation.start.y, textBefore.y);
  EXPECT_EQ(message->GetSendIcon()->translation.start.x, iconBefore.x);
}

TEST_F(MessageWindowTest, TheHideRequestStopsTheShowingTimeAndFadesTheWindowOut) {
  RegisterLayout8();
  gameUi_.scriptWaiting = 1;
  Message* message = ShowPage(MessageBase::kOptionHideable | MessageBase::kOptionNoSendIcon);
  const float before = message->GetElapsed();
  // The hide request the manager hands over each frame, here directly before the step.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(message->SetHidden(true));
    // With the script waiting, this press would close a visible page. Only the hide request keeps
    // the window in the showing state.
    confirmState = vrx::kKeyStatePressed;
    ui_->Update(0.05f);
    message->Update(0.05f);
  }
  EXPECT_EQ(message->GetElapsed(), before);
  EXPECT_EQ(message->GetHideFade().target, 0.0f);
  EXPECT_EQ(message->GetState(), WindowState::kShowing);  // not advanced while hidden
  EXPECT_LT(message->GetLayout()->root->alpha.current, 1.0f);
  // Released: the fade turns back to 1 and the time runs again.
  confirmState = 0;
  // The request holds for one step only, so updating without SetHidden is the release. Three steps
  // of 0.05 s are enough for the fade to return to 1.
  for (int i = 0; i < 3; ++i) message->Update(0.05f);
  EXPECT_EQ(message->GetHideFade().target, 1.0f);
  EXPECT_EQ(message->GetHideFade().current, 1.0f);
  EXPECT_GT(message->GetElapsed(), before);
}

TEST_F(MessageWindowTest, ServicesYesNoMenuScreenBarsAndASpeakerThatGoes) {
  RegisterLayout8();
  // Both calls refuse 4 as their first argument and return null, while the same yes/no menu opens
  // for 0.
  EXPECT_EQ(gameUi_.CreateMenu(4, 2, 27, 0), nullptr);
  EXPECT_EQ(gameUi_.OpenYesNoMenu(4, 100.0f), nullptr);
  tenvo::ui::Menu* menu = gameUi_.OpenYesNoMenu(0, 100.0f);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetRowCount(), 2);
  EXPECT_EQ(menu->GetRow(0)->id, 0);
  EXPECT_EQ(menu->GetRow(1)->id, 1);
  EXPECT_EQ(menu->cursorIndex, 0);
  EXPECT_NE(menu->openFlags & 0x1u, 0u);

  gameUi_.Initialize();
  ASSERT_NE(gameUi_.screenBars, nullptr);
  // A duration of 0 sets the alphas at once, so the current values can be read without a frame.
  // Kind 0 shows bars 2 and 3, kind 1 shows bar 0 and takes bar 2 away, and kind 2 below shows all
  // four.
  gameUi_.SetScreenBars(true, 0.0f, 0, 7.0f);
  vrx::ui::Item* const* bars = gameUi_.screenBars->root->children.GetData();
  EXPECT_EQ(bars[0]->alpha.current, 0.0f);
  EXPECT_EQ(bars[2]->alpha.current, 1.0f);
  EXPECT_EQ(bars[3]->alpha.current, 1.0f);
  gameUi_.SetScreenBars(true, 0.0f, 1, 7.0f);
  EXPECT_EQ(bars[0]->alpha.current, 1.0f);
  EXPECT_EQ(bars[2]->alpha.current, 0.0f);
  gameUi_.SetScreenBars(true, 0.5f, 2, 3.0f);
  EXPECT_EQ(gameUi_.screenBars->root->depthOffset, 3.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bars[i]->alpha.target, 1.0f) << i;
  EXPECT_EQ(bars[2]->alpha.duration, 0.5f);
  gameUi_.SetScreenBars(false, 0.5f, 0, 9.0f);
  // The depth is taken only when the bars are shown: hiding them with 9 keeps the 3 of the last
  // call that showed them.
  EXPECT_EQ(gameUi_.screenBars->root->depthOffset, 3.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bars[i]->alpha.target, 0.0f) << i;

  auto* speaker = new tenvo::chara::Actor();
  speaker->chrId = 9;
  Message* message = gameUi_.GetMessage();
  message->ResetFlags();
  message->SetText("");
  message->Open(speaker);
  gameUi_.GetPopup(speaker);
  // Phone cut-ins: one shows the speaker, one another chara.
  for (const int32_t id : {1, 2}) {
    ASSERT_TRUE(gameUi_.cutins.Create(id, 0, 0, -1));
    auto* phone = static_cast<tenvo::ui::CutinPhone*>(gameUi_.cutins.Find(id));
    // Cut-in 1 carries the speaker's chrId 9 and cut-in 2 the id 4, so only the first may go with
    // the speaker.
    phone->charas[0] = id == 1 ? 9u : 4u;
    phone->charaCount = 1;
  }
  gameUi_.ForgetChara(speaker);
  EXPECT_EQ(message->GetSpeaker(), nullptr);
  EXPECT_EQ(message->GetState(), WindowState::kClosed);
  EXPECT_TRUE(gameUi_.GetPopups().IsEmpty());
  EXPECT_EQ(gameUi_.cutins.Find(1), nullptr);
  EXPECT_NE(gameUi_.cutins.Find(2), nullptr);
  // The speaker is deleted before the last frames on purpose: the window, popups and cut-ins must
  // run on without the pointer that ForgetChara took from them.
  delete speaker;
  Run(3, 0.1f);
}

}  // namespace
}  // namespace ui_message_window_test

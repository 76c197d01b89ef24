// The game UI manager's frame: the hide-UI chord, key and first-person view, the hide-message request (the key, a
// battle, a story event that holds its inputs, the field's full-screen log page), the choice
// menus' hide request and the key-help wish, the windows standing still while the event has the
// message log open, popups removed in one frame, the close icon released once faded out.
#include "ui/manager/ui_manager.h"

#include <gtest/gtest.h>

#include "chara/actor/chara_actor.h"
#include "core/input/input.h"
#include "core/input/input_records.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "tenvo/support/field/fake_event_link.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/message_layout.h"
#include "ui/list/ui_menu.h"
#include "ui/message/ui_message.h"

namespace ui_manager_update_test {
namespace {

using tenvo::ui::Message;
using tenvo::ui::MessageBase;
using tenvo::ui::WindowState;

// Keys and pad buttons of the bindings the frame reads.
constexpr int32_t kHideUiKey = 43;
constexpr int32_t kHideUiPad = 270;
constexpr int32_t kNotePad = 265;
constexpr int32_t kHideMessageKey = 45;

// Replaces the game's bindings through gameUi_.actionBindings. The key comes first and the pad
// button last, with -1 in a slot that has no input. Pad button 270 of action 88 works only
// together with button 265 of action 64, while key 43 works alone. Other actions get an empty
// result.
tenvo::ActionInputs Bindings(int32_t action) {
  if (action == 88) return {kHideUiKey, -1, kHideUiPad};
  if (action == 64) return {24, -1, kNotePad};
  if (action == MessageBase::kActionHideMessage) return {kHideMessageKey, -1, -1};
  return {};
}

// Runs the manager's frame against a fake input and a fake event link. Tests set key states, event
// fields or the field's state directly, step a few frames, and read the fade targets and flags
// that result.
class GameUiFrameTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The global input now points at a member of this fixture, so DestroyGameObjects has to clear
    // it before the fixture goes away.
    vrx::Input::SetInstance(&input_);
    gameUi_.actionBindings = &Bindings;
  }
  void DestroyGameObjects() override {
    // The widgets are deleted first, while the fake input is still in place.
    gameUi_.Finalize();
    vrx::Input::SetInstance(nullptr);
  }
  // States are stored under the code together with the alias flag, so press and release must pass
  // the same flag. The tests here use true for keyboard keys and false for pad buttons. A release
  // writes 0 and leaves the entry in the map.
  void Hold(int32_t code, bool alias, bool held) {
    input_.states[{code, alias}] = held ? vrx::kKeyStateHeld : 0;
  }
  void Run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
      // The framework UI is stepped before the manager, so the manager sees this frame's fades and
      // text progress.
      ui_->Update(dt);
      gameUi_.Update(dt);
    }
  }
  // A shown page a script waits on, hideable (the flags given), on layout 8 registered before.
  Message* ShowPage(uint32_t flags = MessageBase::kOptionHideable | MessageBase::kOptionNoSendIcon) {
    // A test may call this once per case, but the layout is registered the first time only.
    if (!layoutRegistered_) message_test::RegisterMessageLayout(*ui_);
    layoutRegistered_ = true;
    gameUi_.scriptWaiting = 1;
    Message* message = gameUi_.GetMessage();
    // The message may still carry the state and flags of an earlier case, so both are cleared
    // before this case's flags go in.
    message->Reset();
    message->ResetFlags();
    message->SetText("");
    message->SetFlags(flags);
    message->Open(nullptr);
    // Gives the page 0.75 to finish opening.
    Run(3, 0.25f);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(message->GetState(), WindowState::kShowing);
    return message;
  }
  // Current and requested state are set together, so the state machine has no change pending and
  // stays where it is put.
  void SetFieldState(int32_t state) { field_.stateMachine.stack[0].current = field_.stateMachine.stack[0].requested = state; }

  test::FakeInput input_;
  test::FakeEventLink event_;
  bool layoutRegistered_ = false;
};

TEST_F(GameUiFrameTest, TheHideUiChordKeyOrFirstPersonViewFadesTheHudGroupOutAndBack) {
  // The cases run in order on one manager. Each hidden one is followed by a visible one, so the
  // table checks the way back as well as the way out.
  const struct {
    bool notePad, hideUiPad, hideUiKey, firstPerson, hidden;
  } cases[] = {
      {true, true, false, false, true},
      {false, true, false, false, false},  // the chord needs both buttons
      {false, false, true, false, true},
      {false, false, false, false, false},
      {false, false, false, true, true},  // the field camera looks through the leader's eyes
      {false, false, false, false, false},
  };
  for (const auto& c : cases) {
    Hold(kNotePad, false, c.notePad);
    Hold(kHideUiPad, false, c.hideUiPad);
    Hold(kHideUiKey, true, c.hideUiKey);
    // Overwrites the whole flag word, so a case without first person also clears what the case
    // before it set.
    field_.fieldCamera.controlFlags = c.firstPerson ? tenvo::fieldmap::CameraController::kFirstPerson : 0;
    // No time has to pass: the checks read the fade's target and duration, not its current value.
    gameUi_.Update(0.0f);
    EXPECT_EQ(gameUi_.uiHidden != 0, c.hidden);
    EXPECT_EQ(ui_->groupFades[11].target, c.hidden ? 0.0f : 1.0f);
    EXPECT_EQ(ui_->groupFades[11].duration, 0.1f);
  }
}

TEST_F(GameUiFrameTest, TheHideKeyHidesAWaitedPageExceptInABattleAndTheLogPageHidesWithoutIt) {
  Message* message = ShowPage();
  Hold(kHideMessageKey, true, true);
  Run(1, 0.05f);
  EXPECT_EQ(message->GetHideFade().target, 0.0f);
  // Taken with the page already hiding. The same value two frames later shows that the page's
  // clock stands still while the key hides it.
  const float elapsed = message->GetElapsed();
  Run(2, 0.05f);
  EXPECT_EQ(message->GetElapsed(), elapsed);

  // The key stays held, so the battle alone brings the page back and lets its clock run again.
  battles_.running = 1;
  Run(3, 0.05f);
  EXPECT_EQ(message->GetHideFade().target, 1.0f);
  EXPECT_GT(message->GetElapsed(), elapsed);
  battles_.running = 0;
  // Released before the next frame; otherwise the end of the battle would let the held key hide
  // the page again.
  Hold(kHideMessageKey, true, false);
  Run(3, 0.05f);
  // Six frames of 0.05, 0.3 in total, have passed since the battle began, enough for the fade to
  // come fully back.
  EXPECT_EQ(message->GetHideFade().current, 1.0f);
}

TEST_F(GameUiFrameTest, WhileTheEventHasTheLogOpenTheWindowsStandStillAndClosedPopupsWaitForIt) {
  Message* message = ShowPage();
  tenvo::ui::Popup* first = gameUi_.GetPopup(nullptr);
  first->SetText("a");
  first->Open();
  Run(1, 0.1f);
  event_.messageLogOpen = true;
  const float elapsed = message->GetElapsed();
  gameUi_.ClosePopups(0xFFFF);  // a popup without a speaker closes too
  // The request is recorded at once, even with the log open; it is the removal that waits.
  EXPECT_TRUE(first->IsCloseRequested());
  Run(5, 0.1f);
  EXPECT_EQ(message->GetElapsed(), elapsed);
  // Still in the list after 0.5 with the log open, whereas two frames of 0.1 remove it once the
  // log is closed.
  EXPECT_EQ(gameUi_.GetPopups().GetCount(), 1u);
  // The text item carries its own hold flag, so the text sequence stops together with the page's
  // clock.
  EXPECT_NE(message->GetTextItem()->textFlag & vrx::ui::Text::SequenceHold, 0u);
  event_.messageLogOpen = false;
  Run(2, 0.1f);
  // The popup has been deleted by now, so first must not be used any more.
  EXPECT_TRUE(gameUi_.GetPopups().IsEmpty());
  EXPECT_GT(message->GetElapsed(), elapsed);
  EXPECT_EQ(message->GetTextItem()->textFlag & vrx::ui::Text::SequenceHold, 0u);
}

TEST_F(GameUiFrameTest, TheHideKeyFollowsTheEventAndTheKeyHelpIsWantedOnlyForTheKey) {
  // Hidden and help are separate results. A scene whose log may open wants the key help although
  // its page cannot be hidden, and the field's log page hides the message without asking for help.
  // An open log suppresses both, even with the key held and a hideable page.
  const struct {
    const char* name;
    bool key;
    bool fieldMenu;
    uint32_t kind;
    bool released, available, logOpen;
    uint32_t flags;
    bool hidden, help;
  } cases[] = {
      {"key outside events", true, false, 0, false, false, false, MessageBase::kOptionHideable, true, true},
      {"story event holding its inputs", true, false, 1, false, true, false, MessageBase::kOptionHideable, false, false},
      {"story event with inputs let in", true, false, 1, true, false, false, MessageBase::kOptionHideable, true, true},
      {"scene: the log may open", true, false, 2, false, true, false, 0, false, true},
      {"scene: nothing answers", true, false, 2, false, false, false, 0, false, false},
      {"field menu without the key", false, true, 0, false, false, false, MessageBase::kOptionHideable, true, false},
      {"log open", true, false, 2, false, true, true, MessageBase::kOptionHideable, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The page is opened before the event fields are set, so it reaches its shown state outside an
    // event.
    Message* message = ShowPage(c.flags | MessageBase::kOptionNoSendIcon);
    event_.kind = c.kind;
    event_.inputReleased = c.released;
    event_.messageLogAvailable = c.available;
    event_.messageLogOpen = c.logOpen;
    Hold(kHideMessageKey, true, c.key);
    if (c.fieldMenu) SetFieldState(tenvo::fieldmap::Manager::kStateMessageLog);
    // One frame is enough, as the fade's target changes at once and the current value is not
    // checked.
    Run(1, 0.05f);
    EXPECT_EQ(message->GetHideFade().target, c.hidden ? 0.0f : 1.0f);
    EXPECT_EQ(gameUi_.IsKeyHelpWanted(), c.help);
    EXPECT_EQ(gameUi_.GetKeyHelpKind(), 0);
    // Puts back what would disturb the next case's ShowPage: a held key could hide the page, and
    // an open log would keep it from finishing its opening.
    Hold(kHideMessageKey, true, false);
    SetFieldState(tenvo::fieldmap::Manager::kStateField);
    event_.kind = 0;
    event_.messageLogOpen = false;
  }
}

TEST_F(GameUiFrameTest, AHideableMenuTakesTheHideRequestAndAKeyHelpMenuAsksForTheMenuForm) {
  // The key is held in each case. The last one shows that the key alone asks for nothing when the
  // menu is not hideable and no page is waiting.
  const struct {
    uint32_t openFlags;
    bool menuHide, help;
  } cases[] = {
      {tenvo::ui::Menu::kOpenHideable | tenvo::ui::Menu::kOpenKeyHelp, true, true},
      {tenvo::ui::Menu::kOpenHideable, true, true},  // the key held over a hiding menu
      {tenvo::ui::Menu::kOpenKeyHelp, false, true},
      {0, false, false},
  };
  for (const auto& c : cases) {
    // The menu of the case before is not closed first, so the final case also shows that earlier
    // open flags do not linger.
    tenvo::ui::Menu* menu = gameUi_.OpenChoiceMenu(0, 100.0f, "a", "b", c.openFlags);
    ASSERT_NE(menu, nullptr);
    Run(1, 0.05f);  // the menu takes input from its first step
    Hold(kHideMessageKey, true, true);
    Run(1, 0.05f);
    EXPECT_EQ(gameUi_.menuHide != 0, c.menuHide) << c.openFlags;
    EXPECT_EQ(gameUi_.IsKeyHelpWanted(), c.help) << c.openFlags;
    // The kind depends on kOpenKeyHelp alone: the second case wants the help because of the held
    // key, yet its kind stays 0.
    EXPECT_EQ(gameUi_.GetKeyHelpKind(), (c.openFlags & tenvo::ui::Menu::kOpenKeyHelp) != 0 ? 1 : 0) << c.openFlags;
    Hold(kHideMessageKey, true, false);
  }
}

TEST_F(GameUiFrameTest, PopupsClosedInOneFrameAreAllRemovedAndTheFadedCloseIconIsReleased) {
  tenvo::chara::Actor a, b, c;
  // The ids must differ, because ClosePopups picks its popups by speaker id.
  a.chrId = 1;
  b.chrId = 2;
  c.chrId = 3;
  for (tenvo::chara::Actor* actor : {&a, &b, &c}) {
    tenvo::ui::Popup* popup = gameUi_.GetPopup(actor);
    popup->SetText("x");
    popup->Open();
  }
  Run(1, 0.1f);
  // Both requests come before the next frame, so two neighbouring entries leave the list in one
  // pass. That is the case in which removing one entry could make the loop skip the next.
  gameUi_.ClosePopups(1);
  gameUi_.ClosePopups(2);
  EXPECT_TRUE(gameUi_.IsMessageBusy());  // the third has no close request
  Run(2, 0.1f);
  // Has to stop the test on a wrong count, before the remaining popup is read by index.
  ASSERT_EQ(gameUi_.GetPopups().GetCount(), 1u);
  EXPECT_EQ(gameUi_.GetPopups()[0]->GetSpeakerId(), 3u);

  gameUi_.ShowCloseIcon(10.0f, 20.0f, "");
  ASSERT_NE(gameUi_.closeIcon, nullptr);
  Run(2, 0.1f);
  EXPECT_NE(gameUi_.closeIcon, nullptr);
  gameUi_.HideCloseIcon();
  // HideCloseIcon starts the fade and the manager's later updates release the icon, so the pointer
  // is checked after 0.3 and not right after the call.
  Run(3, 0.1f);
  EXPECT_EQ(gameUi_.closeIcon, nullptr);
}

}  // namespace
}  // namespace ui_manager_update_test

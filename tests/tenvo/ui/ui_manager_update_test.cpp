// The game UI manager's frame: the hide-UI chord and key, the hide-message request (the key, a
// battle, the field's full-screen log page), the windows standing still while the message log is
// open, popups removed in one frame, the close icon released once faded out.
#include "ui/ui_manager.h"

#include <gtest/gtest.h>

#include "chara/actor/chara_actor.h"
#include "core/input/input.h"
#include "core/input/input_records.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/message_layout.h"
#include "ui/ui_message.h"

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

// Stands in for the binding lookup the frame calls through actionBindings. The chord needs both
// pad buttons: action 88 carries the hide key and its pad button, while action 64 supplies the
// other half, kNotePad. An action not listed gets a value-initialised set.
tenvo::ActionInputs Bindings(int32_t action) {
  if (action == 88) return {kHideUiKey, -1, kHideUiPad};
  if (action == 64) return {24, -1, kNotePad};
  if (action == MessageBase::kActionHideMessage) return {kHideMessageKey, -1, -1};
  return {};
}

class GameUiFrameTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    vrx::Input::SetInstance(&input_);
    gameUi_.actionBindings = &Bindings;
  }
  // The UI manager is finalised while the fake input is still installed. The global pointer is
  // then cleared because input_ is a member of this fixture and dies with it.
  void DestroyGameObjects() override {
    gameUi_.Finalize();
    vrx::Input::SetInstance(nullptr);
  }
  // The tests pass alias as true for keyboard keys and false for pad buttons. The pair is the map
  // key, so a hold set with the wrong alias lands in another entry.
  void Hold(int32_t code, bool alias, bool held) {
    input_.states[{code, alias}] = held ? vrx::kKeyStateHeld : 0;
  }
  // The framework's manager goes first in each frame and the game's manager second, both with the
  // same step.
  void Run(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
      ui_->Update(dt);
      gameUi_.Update(dt);
    }
  }
  // A shown page a script waits on, hideable.
  Message* ShowPage() {
    // The layout has to be registered before GetMessage, and scriptWaiting marks the page as one a
    // script waits on. Three frames of 0.25 s then bring the window to kShowing, which the tests
    // take as their starting point.
    message_test::RegisterMessageLayout(*ui_);
    gameUi_.scriptWaiting = 1;
    Message* message = gameUi_.GetMessage();
    message->ResetFlags();
    message->SetText("");
    message->SetFlags(MessageBase::kOptionHideable | MessageBase::kOptionNoSendIcon);
    message->Open(nullptr);
    Run(3, 0.25f);
    EXPECT_EQ(message->GetState(), WindowState::kShowing);
    return message;
  }
  // Current and requested are set together, so the field is in the state at once with no change
  // left pending.
  void SetFieldState(int32_t state) { field_.stateMachine.stack[0].current = field_.stateMachine.stack[0].requested = state; }

  test::FakeInput input_;
};

TEST_F(GameUiFrameTest, TheHideUiChordOrKeyFadesTheHudGroupOutAndBack) {
  const struct {
    bool notePad, hideUiPad, hideUiKey, hidden;
  } cases[] = {
      {true, true, false, true},
      {false, true, false, false},  // the chord needs both buttons
      {false, false, true, true},
      {false, false, false, false},
  };
  for (const auto& c : cases) {
    Hold(kNotePad, false, c.notePad);
    Hold(kHideUiPad, false, c.hideUiPad);
    Hold(kHideUiKey, true, c.hideUiKey);
    // A zero step moves no fade along, so the checks below read the fade's target and duration,
    // not its current value.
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
  // Taken after the hide has begun: the next two frames must add nothing to the page's time.
  const float elapsed = message->GetElapsed();
  Run(2, 0.05f);
  EXPECT_EQ(message->GetElapsed(), elapsed);

  // The key stays held here, so the battle alone has to bring the page back and let its time run
  // on.
  battles_.running = 1;
  Run(3, 0.05f);
  EXPECT_EQ(message->GetHideFade().target, 1.0f);
  EXPECT_GT(message->GetElapsed(), elapsed);
  battles_.running = 0;
  Hold(kHideMessageKey, true, false);
  Run(3, 0.05f);
  EXPECT_EQ(message->GetHideFade().current, 1.0f);
}

TEST_F(GameUiFrameTest, WhileTheLogIsOpenTheWindowsStandStillAndClosedPopupsWaitForIt) {
  Message* message = ShowPage();
  tenvo::ui::Popup* first = gameUi_.GetPopup(nullptr);
  first->SetText("a");
  first->Open();
  Run(1, 0.1f);
  SetFieldState(tenvo::fieldmap::Manager::kStateMessageLog);
  const float elapsed = message->GetElapsed();
  gameUi_.ClosePopups(0xFFFF);  // a popup without a speaker closes too
  EXPECT_TRUE(first->IsCloseRequested());
  // Half a second passes with the close already requested, yet the popup stays in the list until
  // the field leaves the log state.
  Run(5, 0.1f);
  EXPECT_EQ(message->GetElapsed(), elapsed);
  EXPECT_EQ(gameUi_.GetPopups().GetCount(), 1u);
  EXPECT_NE(message->GetTextItem()->textFlag & vrx::ui::Text::SequenceHold, 0u);
  SetFieldState(tenvo::fieldmap::Manager::kStateField);
  Run(2, 0.1f);
  EXPECT_TRUE(gameUi_.GetPopups().IsEmpty());
  EXPECT_GT(message->GetElapsed(), elapsed);
  EXPECT_EQ(message->GetTextItem()->textFlag & vrx::ui::Text::SequenceHold, 0u);
}

TEST_F(GameUiFrameTest, PopupsClosedInOneFrameAreAllRemovedAndTheFadedCloseIconIsReleased) {
  tenvo::chara::Actor a, b, c;
  a.chrId = 1;
  b.chrId = 2;
  c.chrId = 3;
  for (tenvo::chara::Actor* actor : {&a, &b, &c}) {
    tenvo::ui::Popup* popup = gameUi_.GetPopup(actor);
    popup->SetText("x");
    popup->Open();
  }
  Run(1, 0.1f);
  // Two of the three popups end in the same frame, so the removal must not skip an entry when the
  // list shrinks under it.
  gameUi_.ClosePopups(1);
  gameUi_.ClosePopups(2);
  EXPECT_TRUE(gameUi_.IsMessageBusy());  // the third has no close request
  Run(2, 0.1f);
  ASSERT_EQ(gameUi_.GetPopups().GetCount(), 1u);
  EXPECT_EQ(gameUi_.GetPopups()[0]->GetSpeakerId(), 3u);

  gameUi_.ShowCloseIcon(10.0f, 20.0f, "");
  ASSERT_NE(gameUi_.closeIcon, nullptr);
  // The icon must outlast frames in which nobody hides it; only HideCloseIcon followed by 0.3 s of
  // frames may release it.
  Run(2, 0.1f);
  EXPECT_NE(gameUi_.closeIcon, nullptr);
  gameUi_.HideCloseIcon();
  Run(3, 0.1f);
  EXPECT_EQ(gameUi_.closeIcon, nullptr);
}

}  // namespace
}  // namespace ui_manager_update_test

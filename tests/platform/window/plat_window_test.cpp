#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/display/plat_display.h"
#include "platform/plat_clock.h"
#include "platform/window/plat_cursor.h"
#include "platform/window/plat_ime.h"
#include "platform/window/plat_message_queue.h"
#include "platform/window/plat_window.h"
#include "tests/platform/environment_override.h"

namespace plat_window_test {

namespace window = plat::window;

namespace {

// One call of the procedure, kept by value so that it can be examined after the call, and after
// the window itself is gone.
struct Received {
  window::WindowHandle window;
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;           // the flags of a position-changed message
};

std::vector<Received> g_received;
// The procedure's answer to the create message: 0 accepts the window, -1 refuses it.
int64_t g_createAnswer = 0;
// The procedure handles the position-changed message itself, without the default handling.
bool g_handlePositionChanged = false;

int64_t RecordingProc(window::WindowHandle handle, uint32_t message, uint64_t wParam, int64_t lParam) {
  // For this message lParam is a pointer to a WindowPos, which need not outlive the call, so its
  // flags are stored in place of the address.
  const bool positionChanged = message == window::kMessageWindowPosChanged;
  g_received.push_back(Received{
      handle, message, wParam,
      positionChanged ? static_cast<int64_t>(reinterpret_cast<const window::WindowPos*>(lParam)->flags) : lParam});
  if (message == window::kMessageCreate) return g_createAnswer;
  // Size and move messages come out of the default handling, so returning here suppresses both.
  if (positionChanged && g_handlePositionChanged) return 0;
  return window::DefWindowProc(handle, message, wParam, lParam);
}

// Reduces the shared record to one window's message numbers in arrival order. The record itself
// stays as it is, unlike with PlacementMessages.
std::vector<uint32_t> MessagesTo(window::WindowHandle handle) {
  std::vector<uint32_t> messages;
  for (const Received& entry : g_received) {
    if (entry.window == handle) messages.push_back(entry.message);
  }
  return messages;
}

class WindowStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    window::ResetWindowSystemForTests();
    window::ResetMessageQueueForTests();
    window::ResetCursorForTests();
    window::ResetImeForTests();
    plat::display::ResetDisplayForTests();
    g_received.clear();
    g_createAnswer = 0;
    g_handlePositionChanged = false;
    window::WindowClass windowClass;
    windowClass.proc = RecordingProc;
    windowClass.className = "TestClass";
    // A class name can be registered once, so this succeeds in a later test only because the
    // resets above forget the class.
    ASSERT_TRUE(window::RegisterClass(windowClass));
  }

  void TearDown() override {
    window::ResetWindowSystemForTests();
    window::ResetMessageQueueForTests();
  }

  // The size is the outer one. The frame and caption take 6 from the width and 29 from the height,
  // so 326 x 226 outside leaves 320 x 197 inside.
  static window::WindowHandle Create(const char* title = "Test") {
    return window::CreateWindow("TestClass", title, window::kStyleCaption, 100, 50, 326, 226, 0, false, 0);
  }
};

TEST_F(WindowStandIn, CreationSendsCreateAndARefusalDestroysTheWindow) {
  window::WindowClass duplicate;
  duplicate.proc = RecordingProc;
  duplicate.className = "TestClass";
  EXPECT_FALSE(window::RegisterClass(duplicate));
  EXPECT_EQ(window::CreateWindow("NoSuchClass", "x", 0, 0, 0, 10, 10, 0, false, 0), 0u);

  const window::WindowHandle handle =
      window::CreateWindow("TestClass", "Title", window::kStyleCaption, window::kUseDefault, window::kUseDefault,
                           326, 226, window::GetDesktopWindow(), false, 0);
  ASSERT_NE(handle, 0u);
  // Creation sends the create message alone, with no size or move; the placement tests below build
  // on this.
  EXPECT_EQ(MessagesTo(handle), std::vector<uint32_t>{window::kMessageCreate});
  window::Rect rect;
  ASSERT_TRUE(window::GetWindowRect(handle, &rect));
  EXPECT_EQ(rect.left, window::kDefaultX);
  EXPECT_EQ(rect.top, window::kDefaultY);
  EXPECT_EQ(rect.right - rect.left, 326);

  g_createAnswer = -1;
  g_received.clear();
  // A refused window comes back as 0, so there is no handle to filter by and the whole record is
  // read: create first, then destroy.
  EXPECT_EQ(Create(), 0u);
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[1].message, window::kMessageDestroy);

  g_createAnswer = 0;
  // With the answer back at 0 the procedure would accept the window, so this failure comes from
  // the switch.
  window::SetWindowCreationFailsForTests(true);
  EXPECT_EQ(Create(), 0u);
}

TEST_F(WindowStandIn, PostedMessagesComeInPostingOrderAcrossWindowsAndQuitComesLast) {
  const window::WindowHandle first = Create();
  const window::WindowHandle second = Create();
  // Posted before the others and still delivered last: quit waits until the posted messages have
  // been taken.
  window::PostQuitMessage(7);
  window::PostMessage(second, 0x401, 1, 0);
  window::PostMessage(first, 0x402, 2, 0);
  window::PostMessage(second, 0x403, 3, 0);

  window::Message message;
  // Looking without removing leaves 0x401 in the queue, so the loop below meets it again as its
  // first message.
  ASSERT_TRUE(window::PeekMessage(&message, window::kPeekNoRemove));
  EXPECT_EQ(message.message, 0x401u);
  std::vector<uint32_t> order;
  while (window::PeekMessage(&message, window::kPeekRemove)) {
    order.push_back(message.message);
    if (message.message == window::kMessageQuit) {
      EXPECT_EQ(message.wParam, 7u);
    } else {
      // Dispatching hands the message to its window's procedure; quit is a signal to the loop and
      // is not dispatched.
      window::DispatchMessage(message);
    }
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{0x401, 0x402, 0x403, window::kMessageQuit}));
  // 0x402 is absent because it went to the first window; the posting order holds within each
  // window as well as across both.
  EXPECT_EQ(MessagesTo(second), (std::vector<uint32_t>{window::kMessageCreate, 0x401, 0x403}));
  EXPECT_FALSE(window::PeekMessage(&message, window::kPeekRemove));
}

TEST_F(WindowStandIn, DestroyingAWindowSendsDestroyAndDropsWhatWasPostedToIt) {
  const window::WindowHandle handle = Create();
  window::PostMessage(handle, 0x401, 0, 0);
  ASSERT_TRUE(window::DestroyWindow(handle));
  EXPECT_EQ(MessagesTo(handle).back(), window::kMessageDestroy);
  window::Message message;
  // The message posted before the destruction is dropped with its window, so a loop does not
  // receive a handle that no longer exists.
  EXPECT_FALSE(window::PeekMessage(&message, window::kPeekRemove));
  EXPECT_FALSE(window::DestroyWindow(handle));
}

TEST_F(WindowStandIn, DefaultHandlingClosesAndAnswersTheTitle) {
  const window::WindowHandle handle = Create("A long window title");
  char text[7] = {};
  // The buffer size counts the terminating null: seven bytes hold six characters, and the answer
  // is the number copied without the null.
  EXPECT_EQ(window::SendMessage(handle, window::kMessageGetText, sizeof text, reinterpret_cast<int64_t>(text)), 6);
  EXPECT_STREQ(text, "A long");

  window::WindowRecord* record = window::FindWindowRecord(handle);
  // Copied now because the close below destroys the window and its record, after which this
  // pointer must not be read.
  const uint64_t handled = record->defaultCount;
  // The low bits are set as well, so the default handling has to disregard them to recognise the
  // close command. Closing then leads to destruction within this one call.
  window::SendMessage(handle, window::kMessageSysCommand, window::kSysCommandClose | 0x3, 0);
  EXPECT_EQ(window::FindWindowRecord(handle), nullptr);
  EXPECT_EQ(MessagesTo(handle).back(), window::kMessageDestroy);
  EXPECT_GT(handled, 0u);
}

// What a call sent the window, without the activation messages.
std::vector<Received> PlacementMessages(window::WindowHandle handle) {
  std::vector<Received> messages;
  for (const Received& entry : g_received) {
    if (entry.window == handle && entry.message != window::kMessageActivateApp &&
        entry.message != window::kMessageActivate) {
      messages.push_back(entry);
    }
  }
  // Empties the whole record, entries of other windows included, so the next reading starts from
  // nothing.
  g_received.clear();
  return messages;
}

// The flags of a change that altered neither the outer rectangle nor the client area.
constexpr uint32_t kUnchanged =
    window::kPosNoSize | window::kPosNoMove | window::kPosNoClientSize | window::kPosNoClientMove;

// One step of the placement table: a call and the messages it must produce. The size fields are
// read only when sized is true, so the other rows leave them at zero.
struct PlacementCase {
  const char* name;
  std::function<void(window::WindowHandle)> call;
  // The position-changed flags (or nothing sent when kNone), then the size message's kind and
  // client size and whether a move message follows.
  int64_t positionFlags;
  bool sized;
  uint64_t sizeKind;
  int32_t clientWidth;
  int32_t clientHeight;
  bool moved;
};

// An unsigned 32-bit flag set widens to a non-negative number, so -1 cannot be mistaken for one.
constexpr int64_t kNone = -1;

TEST_F(WindowStandIn, PlacingAndShowingSendTheChangeBeforeTheyReturn) {
  // At (100, 50), 326 x 226 outside; 420 x 297 inside once it is 426 x 326.
  const window::WindowHandle handle = Create();
  // The order of the cases matters: they share one window, and each starts from the placement the
  // previous one left. The second sends nothing but unchanged flags because the first already made
  // the window 426 x 326. Minimising and restoring keep the outer size flagged as unchanged but
  // not the client size, which goes to 0 x 0 and back to 420 x 297.
  const PlacementCase cases[] = {
      {"resize while hidden",
       [](auto h) { window::SetWindowPos(h, window::kInsertTop, 100, 50, 426, 326, window::kPosNoZOrder); },
       window::kPosNoMove | window::kPosNoClientMove, true, window::kSizeRestored, 420, 297, false},
      {"the same place", [](auto h) { window::MoveWindow(h, 100, 50, 426, 326, true); }, kUnchanged, false, 0, 0, 0,
       false},
      {"move only", [](auto h) { window::MoveWindow(h, 10, 20, 426, 326, true); },
       window::kPosNoSize | window::kPosNoClientSize, false, 0, 0, 0, true},
      // Its size was sent already: the first show changes nothing but the visibility.
      {"first show", [](auto h) { window::ShowWindow(h, window::kShowNoActivate); },
       kUnchanged | window::kPosShowWindow, false, 0, 0, 0, false},
      {"showing again", [](auto h) { window::ShowWindow(h, window::kShowNoActivate); }, kNone, false, 0, 0, 0,
       false},
      {"minimise", [](auto h) { window::ShowWindow(h, window::kShowMinimized); },
       window::kPosNoSize | window::kPosNoMove | window::kPosNoClientMove, true, window::kSizeMinimized, 0, 0, false},
      {"restore", [](auto h) { window::ShowWindow(h, window::kShowRestore); },
       window::kPosNoSize | window::kPosNoMove | window::kPosNoClientMove, true, window::kSizeRestored, 420, 297,
       false},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_received.clear();
    c.call(handle);
    const std::vector<Received> sent = PlacementMessages(handle);
    // Index of the next expected message. The optional parts are checked in the order position,
    // size, move, and each one found moves the index on.
    size_t next = 0;
    if (c.positionFlags != kNone) {
      // ASSERT rather than EXPECT, since it leaves the test before the vector is indexed past its
      // end.
      ASSERT_GT(sent.size(), next);
      EXPECT_EQ(sent[next].message, window::kMessageWindowPosChanged);
      // The z-order flag is masked out, because the calls differ in whether they pass it and the
      // table does not state it.
      EXPECT_EQ(sent[next].lParam & ~static_cast<int64_t>(window::kPosNoZOrder), c.positionFlags);
      ++next;
    }
    if (c.sized) {
      ASSERT_GT(sent.size(), next);
      EXPECT_EQ(sent[next].message, window::kMessageSize);
      EXPECT_EQ(sent[next].wParam, c.sizeKind);
      EXPECT_EQ(sent[next].lParam, window::MakeSizeParam(c.clientWidth, c.clientHeight));
      ++next;
    }
    if (c.moved) {
      ASSERT_GT(sent.size(), next);
      EXPECT_EQ(sent[next].message, window::kMessageMove);
      // The move message carries the client area's origin, not the window's. The fixed 10 and 20
      // belong to the one case that sets moved.
      const window::Point origin = window::PointFromParam(sent[next].lParam);
      EXPECT_EQ(origin.x, 10 + window::kFrameBorder);
      EXPECT_EQ(origin.y, 20 + window::kFrameBorder + window::kCaptionHeight);
      ++next;
    }
    // Fails when a call sent more than its row lists; for the row with kNone the index is still 0,
    // so nothing may have been sent.
    EXPECT_EQ(sent.size(), next);
  }
}

TEST_F(WindowStandIn, TheFirstShowSendsTheSizeNothingSentYetAndAHandledChangeSendsNoSize) {
  // Set before the window exists, so the procedure swallows its changes from the start and the new
  // size goes unannounced.
  g_handlePositionChanged = true;
  const window::WindowHandle handle = Create();
  window::SetWindowPos(handle, window::kInsertTop, 0, 0, 426, 326, window::kPosNoZOrder);
  EXPECT_EQ(MessagesTo(handle),
            (std::vector<uint32_t>{window::kMessageCreate, window::kMessageWindowPosChanged}));
  g_received.clear();
  window::ShowWindow(handle, window::kShowNoActivate);
  const std::vector<Received> sent = PlacementMessages(handle);
  // The first show makes up for it: size and move follow even though the procedure handled the
  // position change. The size is the current client area, 420 x 297.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].message, window::kMessageWindowPosChanged);
  EXPECT_EQ(sent[1].message, window::kMessageSize);
  EXPECT_EQ(sent[1].lParam, window::MakeSizeParam(420, 297));
  EXPECT_EQ(sent[2].message, window::kMessageMove);
  // Once the size has been sent, hiding and showing again bring one position change apiece and no
  // second size or move.
  window::ShowWindow(handle, window::kShowHide);
  window::ShowWindow(handle, window::kShowNoActivate);
  EXPECT_EQ(MessagesTo(handle),
            (std::vector<uint32_t>{window::kMessageWindowPosChanged, window::kMessageWindowPosChanged}));

  // A drag: the size-move bracket around the change.
  g_handlePositionChanged = false;
  g_received.clear();
  // The drag goes from 426 x 326 at (0, 0) to 500 x 400 at (5, 5), so origin and size both change
  // and both messages appear inside the bracket.
  ASSERT_TRUE(window::DragWindowForTests(handle, window::Rect{5, 5, 505, 405}));
  EXPECT_EQ(MessagesTo(handle), (std::vector<uint32_t>{window::kMessageEnterSizeMove, window::kMessageWindowPosChanged,
                                                       window::kMessageSize, window::kMessageMove,
                                                       window::kMessageExitSizeMove}));
  EXPECT_FALSE(window::DragWindowForTests(0x999, window::Rect{}));
}

TEST_F(WindowStandIn, AWindowKeepsOnlyItsLastCalls) {
  const window::WindowHandle handle = Create();
  // Each pass adds one placement, with x equal to i, and one show command. The last pass has i =
  // 99, which is odd, so the newest command is a hide.
  for (int32_t i = 0; i < 100; ++i) {
    window::SetWindowPos(handle, window::kInsertTop, i, 0, 326, 226, window::kPosNoZOrder);
    window::ShowWindow(handle, i % 2 == 0 ? window::kShowNoActivate : window::kShowHide);
  }
  const window::WindowRecord* record = window::FindWindowRecord(handle);
  ASSERT_EQ(record->positions.size(), window::kDefaultCallHistory);
  // With N entries kept, x runs from 100 - N to 99: the oldest go first.
  EXPECT_EQ(record->positions.front().x, 100 - static_cast<int32_t>(window::kDefaultCallHistory));
  EXPECT_EQ(record->positions.back().x, 99);
  ASSERT_EQ(record->showCommands.size(), window::kDefaultCallHistory);
  EXPECT_EQ(record->showCommands.back(), window::kShowHide);

  window::SetCallHistoryForTests(2);
  // The new limit takes effect with the next recorded call: after the move to 7 just the entries
  // for 99 and 7 remain.
  window::MoveWindow(handle, 7, 0, 326, 226, false);
  ASSERT_EQ(record->positions.size(), 2u);
  EXPECT_EQ(record->positions[0].x, 99);
  EXPECT_EQ(record->positions[1].x, 7);
  window::SetCallHistoryForTests(0);
  window::MoveWindow(handle, 8, 0, 326, 226, false);
  // With a limit of 0 the following call leaves the length at 2; it neither grows the list nor
  // empties it.
  EXPECT_EQ(record->positions.size(), 2u);
}

TEST_F(WindowStandIn, ShowingActivatesAndDestroyingTheForegroundWindowDeactivates) {
  const window::WindowHandle handle = Create();
  window::ShowWindow(handle, window::kShowNoActivate);
  EXPECT_EQ(window::GetForegroundWindow(), 0u);
  g_received.clear();
  // The window is already visible, so this show adds activation messages and no position change.
  // The application message comes first, with 1 for gaining the foreground.
  window::ShowWindow(handle, window::kShowDefault);
  EXPECT_EQ(window::GetForegroundWindow(), handle);
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[0].message, window::kMessageActivateApp);
  EXPECT_EQ(g_received[0].wParam, 1u);

  g_received.clear();
  window::DestroyWindow(handle);
  // Deactivation comes before destruction. The application message now carries 0, and no window is
  // left in the foreground.
  EXPECT_EQ(MessagesTo(handle),
            (std::vector<uint32_t>{window::kMessageActivateApp, window::kMessageActivate, window::kMessageDestroy}));
  EXPECT_EQ(g_received[0].wParam, 0u);
  EXPECT_EQ(window::GetForegroundWindow(), 0u);
}

TEST_F(WindowStandIn, ClientCoordinatesStartInsideTheFrame) {
  const window::WindowHandle handle = Create();
  window::Point point{0, 0};
  // The client origin lies one border in and one border plus caption down from the window's (100,
  // 50); ScreenToClient takes the same offset off again.
  ASSERT_TRUE(window::ClientToScreen(handle, &point));
  EXPECT_EQ(point.x, 100 + window::kFrameBorder);
  EXPECT_EQ(point.y, 50 + window::kFrameBorder + window::kCaptionHeight);
  ASSERT_TRUE(window::ScreenToClient(handle, &point));
  EXPECT_EQ(point.x, 0);
  EXPECT_EQ(point.y, 0);

  window::WindowPlacement placement;
  window::ShowWindow(handle, window::kShowMaximized);
  ASSERT_TRUE(window::GetWindowPlacement(handle, &placement));
  EXPECT_EQ(placement.showCommand, window::kShowMaximized);
  // While the window is maximised the normal position still holds the rectangle it would return
  // to, so left stays 100.
  EXPECT_EQ(placement.normalPosition.left, 100);
  window::ShowWindow(handle, window::kShowMinimized);
  window::GetWindowPlacement(handle, &placement);
  EXPECT_EQ(placement.showCommand, window::kShowMinimized);
}

// What the hook returns: non-zero swallows the mouse message, 0 lets it through.
int64_t g_hookAnswer = 0;
std::vector<window::MouseHookInfo> g_hooked;

int64_t Hook(int32_t code, uint64_t wParam, int64_t lParam) {
  EXPECT_EQ(code, window::kHookAction);
  EXPECT_EQ(wParam, window::kMessageMouseMove);
  // Copies the structure behind lParam, so the test can check it after the hook has returned.
  g_hooked.push_back(*reinterpret_cast<const window::MouseHookInfo*>(lParam));
  return g_hookAnswer;
}

TEST_F(WindowStandIn, SystemMouseInputPassesTheThreadHook) {
  const window::WindowHandle handle = Create();
  g_hooked.clear();
  const window::HookHandle hook = window::SetWindowsHookEx(window::kHookMouse, Hook, 0, 0);
  ASSERT_NE(hook, 0u);
  // A second mouse hook is refused while the first is installed.
  EXPECT_EQ(window::SetWindowsHookEx(window::kHookMouse, Hook, 0, 0), 0u);

  g_hookAnswer = 1;
  window::PostMouseInputForTests(handle, window::kMessageMouseMove, window::Point{120, 90}, window::kHitClient);
  window::Message message;
  // The hook answered 1, so no message comes out, yet it saw the input once, in screen
  // coordinates.
  EXPECT_FALSE(window::PeekMessage(&message, window::kPeekRemove));
  ASSERT_EQ(g_hooked.size(), 1u);
  EXPECT_EQ(g_hooked[0].point.x, 120);
  EXPECT_EQ(g_hooked[0].window, handle);

  g_hookAnswer = 0;
  window::PostMouseInputForTests(handle, window::kMessageMouseMove, window::Point{120, 90}, window::kHitClient);
  ASSERT_TRUE(window::PeekMessage(&message, window::kPeekRemove));
  // The delivered message holds client coordinates: the window position, border and caption are
  // subtracted from the screen point (120, 90). The cursor position stays in screen coordinates.
  const window::Point client = window::PointFromParam(message.lParam);
  EXPECT_EQ(client.x, 120 - 100 - window::kFrameBorder);
  EXPECT_EQ(client.y, 90 - 50 - window::kFrameBorder - window::kCaptionHeight);
  window::Point cursor;
  window::GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 120);

  EXPECT_TRUE(window::UnhookWindowsHookEx(hook));
  EXPECT_FALSE(window::UnhookWindowsHookEx(hook));
  window::PostMouseInputForTests(handle, window::kMessageMouseMove, window::Point{1, 1}, window::kHitClient);
  EXPECT_TRUE(window::PeekMessage(&message, window::kPeekRemove));
  // Still 2 after the third input: without the hook the message arrives and the hook is not
  // called.
  EXPECT_EQ(g_hooked.size(), 2u);
}

TEST_F(WindowStandIn, CursorCountsItsDisplayAndStaysInsideItsConfinement) {
  // The display count starts at 0; hiding lowers it, showing raises it, and the call returns the
  // new value. After two hides one show is not enough to bring it back to 0.
  EXPECT_EQ(window::ShowCursor(false), -1);
  EXPECT_EQ(window::ShowCursor(false), -2);
  EXPECT_EQ(window::ShowCursor(true), -1);

  const window::CursorHandle arrow = window::LoadSystemCursor(window::kCursorArrow);
  EXPECT_NE(arrow, 0u);
  EXPECT_EQ(window::LoadSystemCursor(1), 0u);
  // SetCursor returns the cursor it replaces, which is 0 as none was set before.
  EXPECT_EQ(window::SetCursor(arrow), 0u);
  EXPECT_EQ(window::GetCursor(), arrow);

  const window::Rect clip{10, 20, 110, 220};
  ASSERT_TRUE(window::ClipCursor(&clip));
  window::SetCursorPos(500, -5);
  window::Point point;
  window::GetCursorPos(&point);
  // The right and bottom edges are exclusive: with x from 10 up to 110 a request for 500 stops at
  // 109. The top edge is inclusive, so y = -5 becomes 20.
  EXPECT_EQ(point.x, 109);
  EXPECT_EQ(point.y, 20);
  window::Rect current;
  EXPECT_TRUE(window::GetClipCursor(&current));
  ASSERT_TRUE(window::ClipCursor(nullptr));
  // The return value tells whether a confinement is set; after the null rectangle there is none,
  // and 500 is accepted below.
  EXPECT_FALSE(window::GetClipCursor(&current));
  window::SetCursorPos(500, -5);
  window::GetCursorPos(&point);
  EXPECT_EQ(point.x, 500);
}

uint64_t g_counter = 0;
// Stands in for the performance counter so that time moves only when the test changes g_counter. A
// billion counts make one second.
uint64_t FakeCounter() { return g_counter; }

TEST_F(WindowStandIn, TheEnvironmentCanCloseTheFirstWindowAfterSomeSeconds) {
  plat::SetPerformanceCounterSourceForTests(FakeCounter);
  g_counter = 1'000'000'000;
  {
    test::EnvironmentOverride seconds(window::kCloseAfterSecondsVariable, "2.5");
    const window::WindowHandle handle = Create();
    Create();
    window::Message message;
    // One count short of 2.5 seconds after the start value, so nothing is due; the single count
    // added next makes the close message appear.
    g_counter += 2'499'999'999;
    EXPECT_FALSE(window::PeekMessage(&message, window::kPeekRemove));
    g_counter += 1;
    ASSERT_TRUE(window::PeekMessage(&message, window::kPeekRemove));
    // The message goes to the first window; the second one gets none.
    EXPECT_EQ(message.window, handle);
    EXPECT_EQ(message.message, window::kMessageClose);
    // Ten more seconds bring nothing further, so the timer fires once.
    g_counter += 10'000'000'000;
    EXPECT_FALSE(window::PeekMessage(&message, window::kPeekRemove));
  }
  {
    // A run that has seen what it came for closes at once; without a timer nothing closes.
    window::ResetMessageQueueForTests();
    // With no timer variable in force this request does nothing, even for the window created after
    // it.
    window::CloseTimedWindowNow();
    Create();
    window::Message message;
    EXPECT_FALSE(window::PeekMessage(&message, window::kPeekRemove));
    window::ResetMessageQueueForTests();
    test::EnvironmentOverride seconds(window::kCloseAfterSecondsVariable, "100");
    const window::WindowHandle handle = Create();
    EXPECT_FALSE(window::PeekMessage(&message, window::kPeekRemove));
    // Closes the window although the counter has not moved towards the 100 seconds, and again just
    // once.
    window::CloseTimedWindowNow();
    ASSERT_TRUE(window::PeekMessage(&message, window::kPeekRemove));
    EXPECT_EQ(message.window, handle);
    EXPECT_EQ(message.message, window::kMessageClose);
    EXPECT_FALSE(window::PeekMessage(&message, window::kPeekRemove));
  }
  // Settings that must leave the timer off: zero and negative numbers, words, and a number with
  // trailing text such as 1s, which is not read as 1. The counter then advances by 1000 seconds,
  // far beyond a one-second timer.
  for (const char* value : {"", "0", "-3", "two", "1s"}) {
    window::ResetMessageQueueForTests();
    test::EnvironmentOverride seconds(window::kCloseAfterSecondsVariable, value);
    Create();
    g_counter += 1'000'000'000'000;
    window::Message message;
    EXPECT_FALSE(window::PeekMessage(&message, window::kPeekRemove)) << value;
  }
  // The counter source outlives this test, so FakeCounter is taken out again before other tests
  // run.
  plat::SetPerformanceCounterSourceForTests(nullptr);
}

TEST_F(WindowStandIn, InputMethodContextsAreCounted) {
  const window::ImeContext context = window::ImmCreateContext();
  EXPECT_NE(context, 0u);
  EXPECT_TRUE(window::ImmSetConversionStatus(context, 0, 0));
  EXPECT_EQ(window::GetLiveImeContextCountForTests(), 1u);
  EXPECT_TRUE(window::ImmDestroyContext(context));
  // A destroyed context is no longer known: destroying it again or setting its status fails, and
  // the failed second destroy does not push the live count below 0.
  EXPECT_FALSE(window::ImmDestroyContext(context));
  EXPECT_FALSE(window::ImmSetConversionStatus(context, 0, 0));
  EXPECT_EQ(window::GetLiveImeContextCountForTests(), 0u);
}

}  // namespace

}  // namespace plat_window_test

/*
 * Feeds the main thread its next message in a fixed order: posted messages first, then mouse and
 * raw input, then the quit request. One static QueueState holds the input list, the hook, the quit
 * request, the close timer and the replay position, while posted messages stay in the window
 * records and are found through FindOldestPosted. NoteWindowCreated may arm the timer and the
 * replay for a new window, and PeekMessage drives both, so neither moves on unless the program
 * keeps peeking. Sending and dispatching run the window's procedure directly on the caller's
 * stack.
 */
#include "platform/window/plat_message_queue.h"

#include <atomic>
#include <cstdlib>
#include <vector>

#include "platform/input/plat_input_replay.h"
#include "platform/input/plat_raw_input.h"
#include "platform/pad/plat_pad.h"
#include "platform/plat_clock.h"
#include "platform/window/plat_cursor.h"

namespace plat::window {
namespace {

// One fixed value is enough because SetWindowsHookEx refuses a second hook while one is installed.
constexpr HookHandle kMouseHookHandle = 0x20001;

struct InputMessage {
  Message message;
  // Filled for mouse messages only; raw input leaves it at its defaults, which the hook never
  // sees.
  MouseHookInfo info;
};

struct QueueState {
  std::vector<InputMessage> input;  // system mouse input, oldest first
  bool quitRequested = false;
  int32_t exitCode = 0;
  HookProc mouseHook = nullptr;
  // The close the environment asked for.
  WindowHandle closeTarget = 0;
  // In performance counter ticks, not seconds.
  uint64_t closeDeadline = 0;
  // Cleared when the close is posted, while closeTarget stays set so that a later window cannot
  // start the timer again.
  bool closeArmed = false;
  // The recorded input being played into the first window: the frame it has reached (a frame is
  // a look that finds the queue empty), whether that frame's events were delivered, and the pad
  // state the recording has built up.
  WindowHandle replayTarget = 0;
  uint64_t replayFrame = 0;
  bool replayDelivered = false;
  plat::pad::PadState replayPad;
};

// Set from any thread by CloseTimedWindowNow; read by the main thread's queue.
std::atomic<bool> g_closeNow{false};

QueueState& Queue() {
  static QueueState state;
  return state;
}

// Covers the client range 0x0200 to 0x020E and the non-client range 0x00A0 to 0x00AD, both ends
// included. kMessageInput (0x00FF) lies in neither, so raw input bypasses the hook.
bool IsMouseMessage(uint32_t message) {
  return (message >= kMessageMouseMove && message <= 0x020E) ||
         (message >= kMessageNcMouseMove && message <= 0x00AD);
}

// A positive number of seconds from the environment, else 0.
double CloseAfterSeconds() {
  const char* text = std::getenv(kCloseAfterSecondsVariable);
  if (text == nullptr || text[0] == '\0') return 0.0;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // The whole text must be a number: "2.5" gives 2.5, while "2.5s" and "-1" give 0. Writing the
  // test as !(seconds > 0.0) also turns away NaN, which compares false with everything, and the
  // upper bound turns away infinity.
  if (end == text || *end != '\0' || !(seconds > 0.0) || seconds > 1e6) return 0.0;
  return seconds;
}

void PostDueClose(QueueState& state) {
  if (!state.closeArmed) return;
  // The acquire load pairs with the release store in CloseTimedWindowNow, whose request skips the
  // wait for the deadline.
  if (!g_closeNow.load(std::memory_order_acquire) && plat::GetPerformanceCounter() < state.closeDeadline) return;
  // Disarmed before posting, so the close goes out once even if the window's procedure ignores it.
  state.closeArmed = false;
  PostMessage(state.closeTarget, kMessageClose, 0, 0);
}

void QueueRawInput(QueueState& state, const plat::input::RawInput& record) {
  const plat::input::RawInputHandle handle = plat::input::PostRawInputForTests(record);
  InputMessage input;
  input.message = Message{state.replayTarget, kMessageInput, plat::input::kRawInputForeground,
                          static_cast<int64_t>(handle)};
  state.input.push_back(input);
}

// Hands one replayed event to the stand-ins the system's input would reach: raw records and
// button states for keys and the pointer, the first pad slot for the pad, the close message for
// a quit.
void DeliverReplayEvent(QueueState& state, const plat::input::ReplayEvent& event) {
  using plat::input::ReplayAction;
  using plat::input::ReplayDevice;
  const bool down = event.action == ReplayAction::Down;
  switch (event.device) {
    case ReplayDevice::Key: {
      uint16_t flags = down ? 0 : plat::input::kRawKeyBreak;
      // An extended scan code is split into a flag and its low byte: 0xE01D becomes kRawKeyE0 with
      // make code 0x1D.
      if ((event.scanCode & 0xFF00) == 0xE000) flags |= plat::input::kRawKeyE0;
      plat::input::SetAsyncKeyDownForTests(static_cast<int32_t>(event.code), down);
      QueueRawInput(state, plat::input::MakeRawKeyboardInput(static_cast<uint16_t>(event.scanCode & 0xFF), flags,
                                                             static_cast<uint16_t>(event.code)));
      break;
    }
    case ReplayDevice::Pad: {
      plat::pad::PadState& pad = state.replayPad;
      if (event.action == ReplayAction::Stick) {
        (event.code == 0 ? pad.thumbLX : pad.thumbRX) = static_cast<int16_t>(event.x);
        (event.code == 0 ? pad.thumbLY : pad.thumbRY) = static_cast<int16_t>(event.y);
      } else if (event.action == ReplayAction::Trigger) {
        (event.code == 0 ? pad.leftTrigger : pad.rightTrigger) = static_cast<uint8_t>(event.x);
      } else if (down) {
        // The code is a bit mask, so held buttons add up: 0x0001 down and then 0x0002 down give
        // 0x0003, and 0x0001 up leaves 0x0002.
        pad.buttons = static_cast<uint16_t>(pad.buttons | event.code);
      } else {
        pad.buttons = static_cast<uint16_t>(pad.buttons & ~event.code);
      }
      plat::pad::SetStateForTests(0, pad);
      break;
    }
    case ReplayDevice::Pointer: {
      if (event.action == ReplayAction::Wheel) {
        QueueRawInput(state, plat::input::MakeRawMouseInput(plat::input::kRawMouseMoveRelative, plat::input::kRawMouseWheel,
                                                            static_cast<int16_t>(event.x * plat::input::kWheelNotch), 0, 0));
        break;
      }
      Point cursor;
      // Read before anything below moves the cursor: a move needs the old position for its
      // relative distance, and a button acts where the cursor stands.
      GetCursorPos(&cursor);
      if (event.action == ReplayAction::Move) {
        Point point{event.x, event.y};
        // Recorded positions are relative to the client area. With the cursor at (100, 100) and a
        // converted point of (130, 90), the raw record says (30, -10); the mouse message queued
        // after it then puts the cursor at (130, 90).
        ClientToScreen(state.replayTarget, &point);
        QueueRawInput(state, plat::input::MakeRawMouseInput(plat::input::kRawMouseMoveRelative, 0, 0, point.x - cursor.x,
                                                            point.y - cursor.y));
        PostMouseInputForTests(state.replayTarget, kMessageMouseMove, point, 0);
        break;
      }
      plat::input::SetAsyncKeyDownForTests(static_cast<int32_t>(event.code), down);
      // Code 1 is the left button, the one that also produces window messages; other codes change
      // the async state alone.
      if (event.code == 1) {
        PostMouseInputForTests(state.replayTarget, down ? kMessageLButtonDown : kMessageLButtonUp, cursor, 0);
      }
      break;
    }
    case ReplayDevice::Quit:
      // Posts a close rather than the quit request, so the window's procedure still decides what
      // happens.
      PostMessage(state.replayTarget, kMessageClose, 0, 0);
      break;
  }
}

}  // namespace

// Looking without kPeekRemove can still post a due close, but it never starts or ends a replay
// frame and never calls the hook.
bool PeekMessage(Message* message, uint32_t flags) {
  if (message == nullptr) return false;
  QueueState& state = Queue();
  PostDueClose(state);
  const bool remove = (flags & kPeekRemove) != 0;
  // A frame's recorded input arrives once everything queued before it has been taken.
  if (remove && state.replayTarget != 0 && !state.replayDelivered && state.input.empty() &&
      FindOldestPosted() == nullptr) {
    // Set before delivery and kept until a removing look finds nothing, so a frame's events are
    // taken once however many looks it needs to drain them.
    state.replayDelivered = true;
    for (const plat::input::ReplayEvent& event : plat::input::TakeDueReplayEvents(state.replayFrame)) {
      // Once the target window is gone its events are still taken and dropped, and the frames keep
      // counting.
      if (FindWindowRecord(state.replayTarget) != nullptr) DeliverReplayEvent(state, event);
    }
  }

  if (WindowRecord* record = FindOldestPosted()) {
    const PostedMessage& posted = record->posted.front();
    *message = Message{record->handle, posted.message, posted.wParam, posted.lParam};
    // Erased only after the copy, because `posted` refers to the element being removed.
    if (remove) record->posted.erase(record->posted.begin());
    return true;
  }

  while (!state.input.empty()) {
    const InputMessage input = state.input.front();
    if (!remove) {
      *message = input.message;
      return true;
    }
    // Taken off before the hook runs, so a hook that peeks or queues input itself does not meet
    // this message again.
    state.input.erase(state.input.begin());
    if (FindWindowRecord(input.message.window) == nullptr) continue;
    if (state.mouseHook != nullptr && IsMouseMessage(input.message.message)) {
      // The hook gets a copy; whatever it writes there does not reach the delivered message.
      MouseHookInfo info = input.info;
      if (state.mouseHook(kHookAction, input.message.message, reinterpret_cast<int64_t>(&info)) != 0) continue;
    }
    *message = input.message;
    return true;
  }

  if (state.quitRequested) {
    *message = Message{0, kMessageQuit, static_cast<uint64_t>(static_cast<int64_t>(state.exitCode)), 0};
    if (remove) state.quitRequested = false;
    return true;
  }
  // Ends the frame. If nothing was due at frame 0, the first removing look passes straight through
  // to here, moves on to frame 1 and returns false.
  if (remove && state.replayDelivered) {
    ++state.replayFrame;
    state.replayDelivered = false;
  }
  return false;
}

bool TranslateMessage(const Message&) { return false; }

int64_t DispatchMessage(const Message& message) {
  return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

// The procedure runs before this returns and may destroy windows, so a WindowRecord pointer held
// across the call has to be looked up again.
int64_t SendMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
  const WindowRecord* record = FindWindowRecord(window);
  if (record == nullptr || record->proc == nullptr) return 0;
  return record->proc(window, message, wParam, lParam);
}

bool SendMessageTimeout(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam, uint32_t,
                        uint32_t, int64_t* result) {
  if (FindWindowRecord(window) == nullptr) return false;
  const int64_t answer = SendMessage(window, message, wParam, lParam);
  // Left untouched when the window is unknown; a window without a procedure counts as answering 0.
  if (result != nullptr) *result = answer;
  return true;
}

void PostQuitMessage(int32_t exitCode) {
  // There is one request, not a list: a second call before delivery replaces the exit code.
  Queue().quitRequested = true;
  Queue().exitCode = exitCode;
}

HookHandle SetWindowsHookEx(int32_t kind, HookProc proc, uintptr_t, uint32_t) {
  QueueState& state = Queue();
  if (kind != kHookMouse || proc == nullptr || state.mouseHook != nullptr) return 0;
  state.mouseHook = proc;
  return kMouseHookHandle;
}

bool UnhookWindowsHookEx(HookHandle hook) {
  QueueState& state = Queue();
  if (hook != kMouseHookHandle || state.mouseHook == nullptr) return false;
  state.mouseHook = nullptr;
  return true;
}

int64_t CallNextHookEx(HookHandle, int32_t, uint64_t, int64_t) { return 0; }

void NoteWindowCreated(WindowHandle window) {
  QueueState& state = Queue();
  // Tried for each new window until a recording loads; that window then stays the target.
  if (state.replayTarget == 0 && plat::input::LoadReplayFromEnvironment()) state.replayTarget = window;
  if (state.closeTarget != 0) return;
  const double seconds = CloseAfterSeconds();
  if (seconds <= 0.0) return;
  state.closeTarget = window;
  // For example, 2.5 seconds at 10,000,000 ticks per second puts the deadline 25,000,000 ticks
  // ahead.
  state.closeDeadline =
      plat::GetPerformanceCounter() + static_cast<uint64_t>(seconds * static_cast<double>(plat::GetPerformanceFrequency()));
  state.closeArmed = true;
}

// Stays 0 when no recording is loaded, since frames are counted only after a delivery.
uint64_t GetReplayFrame() { return Queue().replayFrame; }

void CloseTimedWindowNow() { g_closeNow.store(true, std::memory_order_release); }

void PostMouseInputForTests(WindowHandle window, uint32_t message, Point screenPoint, uint64_t hitTest) {
  SetCursorPos(screenPoint.x, screenPoint.y);
  InputMessage input;
  input.info = MouseHookInfo{screenPoint, window, static_cast<uint32_t>(hitTest), 0};
  const bool nonClient = message >= kMessageNcMouseMove && message <= 0x00AD;
  Point point = screenPoint;
  // With the client area starting at (30, 50), screen point (130, 90) becomes (100, 40) in lParam;
  // `info` keeps the screen point for the hook.
  if (!nonClient) ScreenToClient(window, &point);
  input.message = Message{window, message, nonClient ? hitTest : 0, MakePointParam(point.x, point.y)};
  Queue().input.push_back(input);
}

void ResetMessageQueueForTests() {
  // Also drops the replay target, its frame and the pad state. Messages posted to windows are not
  // touched, as they belong to the window records.
  Queue() = QueueState();
  g_closeNow.store(false, std::memory_order_release);
}

}  // namespace plat::window

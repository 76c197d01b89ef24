// Stand-in for the main thread's message queue: messages posted to its windows, taken in posting
// order; system mouse input, which passes the thread's mouse hook (a plain function the queue
// calls) before it is delivered; and the quit request, delivered once nothing else is waiting.
// Dispatching hands a message to its window's procedure, sending calls the procedure at once.
//
// A run without anyone at the keyboard can be ended from the environment: with
// VRX_WINDOW_CLOSE_AFTER_SECONDS set to a positive number of seconds, the queue posts the close
// message to the first window made through a window class once that many seconds (on the
// performance counter) have passed since it was created, as a user closing it would. Tests never
// need it. With VRX_INPUT_REPLAY_FILE naming a recorded input (see plat_input_replay.h), the
// queue plays it into the first window: each look that finds the queue empty ends a frame, and
// the events due at the next frame are queued as the system's input before it. Main thread only.
#pragma once

#include <cstdint>

#include "platform/window/plat_window.h"

namespace plat::window {

inline constexpr char kCloseAfterSecondsVariable[] = "VRX_WINDOW_CLOSE_AFTER_SECONDS";

struct Message {
  WindowHandle window = 0;
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

// Peek flags.
inline constexpr uint32_t kPeekNoRemove = 0;
inline constexpr uint32_t kPeekRemove = 1;

// The next message for any window of the thread, taken off the queue with kPeekRemove; false when
// none is waiting. The quit message carries the exit code in wParam.
bool PeekMessage(Message* message, uint32_t flags);
// Makes no character messages: the stand-in posts no key messages. Always false.
bool TranslateMessage(const Message& message);
// The result of the window's procedure; 0 for a window without one.
int64_t DispatchMessage(const Message& message);
int64_t SendMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

// Flags of SendMessageTimeout; the stand-in's windows never hang, so they change nothing.
inline constexpr uint32_t kSendAbortIfHung = 0x0002;
inline constexpr uint32_t kSendErrorOnExit = 0x0020;
// Sends like SendMessage; false for an unknown window.
bool SendMessageTimeout(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam, uint32_t flags,
                        uint32_t timeoutMilliseconds, int64_t* result);

// Asks for the quit message with that exit code.
void PostQuitMessage(int32_t exitCode);

// The thread mouse hook. For every mouse message the queue delivers from system input it calls
// the hook with kHookAction, the message in wParam and a MouseHookInfo in lParam; a non-zero
// answer swallows the message.
inline constexpr int32_t kHookMouse = 7;
inline constexpr int32_t kHookAction = 0;
using HookProc = int64_t (*)(int32_t code, uint64_t wParam, int64_t lParam);
using HookHandle = uintptr_t;

struct MouseHookInfo {
  Point point;  // screen coordinates
  WindowHandle window = 0;
  uint32_t hitTest = 0;
  uintptr_t extraInfo = 0;
};

// One hook per thread: 0 for another kind, no procedure, or a hook already installed.
HookHandle SetWindowsHookEx(int32_t kind, HookProc proc, uintptr_t module, uint32_t threadId);
bool UnhookWindowsHookEx(HookHandle hook);
// The end of the chain: 0.
int64_t CallNextHookEx(HookHandle hook, int32_t code, uint64_t wParam, int64_t lParam);

// Called by CreateWindow: starts the close timer when the environment asks for one.
void NoteWindowCreated(WindowHandle window);
// The frames the recorded input has reached: the looks that found the queue empty so far.
uint64_t GetReplayFrame();
// Brings the environment's close forward to the queue's next look, for a run that has seen what
// it came for. Does nothing without a close timer. Any thread.
void CloseTimedWindowNow();

// Test hooks.
// System mouse input for `window` at a point on the desktop: moves the cursor there and queues
// the message with the point in client coordinates (non-client messages keep screen ones and
// carry the hit-test code in wParam).
void PostMouseInputForTests(WindowHandle window, uint32_t message, Point screenPoint, uint64_t hitTest);
// Forgets the queued input, the quit request, the hook and the close timer.
void ResetMessageQueueForTests();

}  // namespace plat::window

// A recorded input played back into the headless stand-ins, so that a run without anyone at the
// keyboard can be driven from the title onwards. The recording is a small text file named by
// VRX_INPUT_REPLAY_FILE, read once when the window stand-in makes its first window; the message
// queue then hands each frame's events to the raw input records, the button states and the pad
// slots, the same path the system's own input takes.
//
// One event a line; blank lines and text after '#' are ignored:
//   <time> key down|up <name or virtual-key number>
//   <time> pad down|up <button>          (a b x y start back lb rb ls rs up down left right)
//   <time> pad stick left|right <x> <y>  (-32768 to 32767, y positive upward)
//   <time> pad trigger left|right <value> (0 to 255)
//   <time> pointer move <x> <y>          (client pixels of the window)
//   <time> pointer down|up left|right|middle
//   <time> pointer wheel <notches>
//   <time> quit                          (the user closes the window)
// <time> is a frame number ("120") or milliseconds since the first frame ("2000ms"), counted at
// the run's frame rate; times never go backwards. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::input {

inline constexpr char kReplayFileVariable[] = "VRX_INPUT_REPLAY_FILE";
// Set to 1, a recording is played at the frame rate on the real clock, as a person's frames
// come, instead of as fast as the frames run (the frames' own times are the same either way).
inline constexpr char kReplayPacedVariable[] = "VRX_INPUT_REPLAY_PACED";

// A recording larger than this is refused: a hand-written play file is a few kilobytes.
inline constexpr uint64_t kReplayFileSizeLimit = 1u << 20;

enum class ReplayDevice : uint8_t { Key, Pad, Pointer, Quit };

enum class ReplayAction : uint8_t { Down, Up, Stick, Trigger, Move, Wheel, Quit };

struct ReplayEvent {
  uint32_t time = 0;
  bool milliseconds = false;
  ReplayDevice device = ReplayDevice::Key;
  ReplayAction action = ReplayAction::Down;
  // Key: the virtual key; pad: the button bit, or 0/1 for the left/right stick or trigger;
  // pointer: the button's virtual key.
  uint32_t code = 0;
  uint16_t scanCode = 0;     // keys only: with the E0 prefix in the high byte
  int32_t x = 0;             // stick x, trigger value, pointer x or wheel notches
  int32_t y = 0;             // stick y or pointer y
  uint32_t line = 0;         // where the event stands in its file
};

// Parses a recording. On a malformed line, returns false with `error` naming the file, the line
// number and the reason ("play.txt:7: unknown key \"Entr\"") and leaves `events` empty.
bool ParseReplay(std::string_view text, const char* fileName, std::vector<ReplayEvent>* events, std::string* error);

// Reads the file the environment names, once per process (later calls do nothing). A file that
// cannot be read, or that holds a malformed line, is reported once on the debugger channel and on
// standard output, and the run goes on with no replayed input. True when a recording is loaded.
bool LoadReplayFromEnvironment();

// Whether a recording is being played: the frame pacer then keeps simulated time.
bool IsReplaying();

// Whether the environment asks for a played recording's frames to be paced on the real clock.
bool IsReplayPaced();

// The run's frame rate, for events timed in milliseconds (60 until the framework sets it).
void SetReplayFrameRate(uint32_t framesPerSecond);

// The events due at `frame` (counted from 0, the first frame) not handed out before, in file order.
std::span<const ReplayEvent> TakeDueReplayEvents(uint64_t frame);

// Whether every event has been handed out.
bool IsReplayFinished();

// Test hooks.
// Plays `events` as a loaded recording would (an empty list stops the replay).
void SetReplayForTests(std::vector<ReplayEvent> events);
// Forgets the recording and lets the environment be read again.
void ResetReplayForTests();

}  // namespace plat::input

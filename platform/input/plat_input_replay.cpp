/*
 * Turns the text of a replay file into a list of events and hands them out frame by frame.
 * ParseReplay cuts the text into lines, ParseLine checks the words of one line and fills one
 * event, and DueFrame puts frame and millisecond times on one scale. The list, the position in it
 * and the frame rate live in a single ReplayState behind Replay(). LoadReplayFromEnvironment or a
 * test fills the list, then TakeDueReplayEvents moves the position forward; only loading, setting
 * or resetting puts it back to the start.
 */
#include "platform/input/plat_input_replay.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/pad/plat_pad.h"
#include "platform/plat_output.h"

namespace plat::input {
namespace {

// Scan codes carry the E0 prefix in their high byte, as the system's extended keys do.
constexpr uint16_t kExtended = 0xE000;
constexpr uint32_t kLongestLine = 256;
constexpr uint32_t kMostEvents = 65536;

struct KeyName {
  const char* name;
  uint16_t virtualKey;
  uint16_t scanCode;
};

// Names are in lower case because ParseKey lowers the word before it compares. Each virtual key
// appears once, so a lookup by number finds at most one scan code. Arrow and paging keys carry the
// prefix: "up" is 0xE000 | 0x48 = 0xE048.
constexpr KeyName kKeys[] = {
    {"enter", 13, 0x1C},     {"escape", 27, 0x01},   {"space", 32, 0x39},   {"tab", 9, 0x0F},
    {"backspace", 8, 0x0E},  {"shift", 160, 0x2A},   {"rshift", 161, 0x36}, {"ctrl", 162, 0x1D},
    {"alt", 164, 0x38},      {"up", 38, kExtended | 0x48},    {"down", 40, kExtended | 0x50},
    {"left", 37, kExtended | 0x4B},  {"right", 39, kExtended | 0x4D}, {"home", 36, kExtended | 0x47},
    {"end", 35, kExtended | 0x4F},   {"pageup", 33, kExtended | 0x49}, {"pagedown", 34, kExtended | 0x51},
    {"f1", 112, 0x3B},       {"f2", 113, 0x3C},      {"f3", 114, 0x3D},     {"f4", 115, 0x3E},
    {"f5", 116, 0x3F},       {"f6", 117, 0x40},      {"f7", 118, 0x41},     {"f8", 119, 0x42},
    {"f9", 120, 0x43},       {"f10", 121, 0x44},
};

// Scan codes of the letters A-Z and the digits 0-9 by their position on the keyboard.
constexpr uint16_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by the digit's value, so 0 comes first: '0' gives 0x0B and '5' gives 0x06.
constexpr uint16_t kDigitScanCodes[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

struct PadButtonName {
  const char* name;
  uint16_t bit;
};

// "up", "down", "left" and "right" are also key names; the device word of the line decides which
// table is searched.
constexpr PadButtonName kPadButtons[] = {
    {"a", plat::pad::kButtonA},
    {"b", plat::pad::kButtonB},
    {"x", plat::pad::kButtonX},
    {"y", plat::pad::kButtonY},
    {"start", plat::pad::kButtonStart},
    {"back", plat::pad::kButtonBack},
    {"lb", plat::pad::kButtonLeftShoulder},
    {"rb", plat::pad::kButtonRightShoulder},
    {"ls", plat::pad::kButtonLeftThumb},
    {"rs", plat::pad::kButtonRightThumb},
    {"up", plat::pad::kButtonDpadUp},
    {"down", plat::pad::kButtonDpadDown},
    {"left", plat::pad::kButtonDpadLeft},
    {"right", plat::pad::kButtonDpadRight},
};

// Virtual keys of the pointer's buttons.
constexpr KeyName kPointerButtons[] = {{"left", 1, 0}, {"right", 2, 0}, {"middle", 4, 0}};

struct ReplayState {
  bool environmentRead = false;
  std::vector<ReplayEvent> events;
  // Counts the events already handed out, so it stays between 0 and the size of the list.
  size_t next = 0;
  uint32_t framesPerSecond = 60;
};

ReplayState& Replay() {
  static ReplayState state;
  return state;
}

// Changes only the ASCII letters, whatever the locale; other bytes pass through as they are.
std::string Lower(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Accepts a decimal number only if it fills the whole word and lies within both limits, which are
// inclusive. An empty word, "12x", "+5" or a value too large for 64 bits is refused, and `out`
// then keeps its old value.
bool ParseInteger(std::string_view word, int64_t lowest, int64_t highest, int64_t* out) {
  int64_t value = 0;
  const char* end = word.data() + word.size();
  const auto result = std::from_chars(word.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || value < lowest || value > highest) return false;
  *out = value;
  return true;
}

// A key by name (letters, digits and the names above) or by its virtual-key number.
bool ParseKey(std::string_view word, ReplayEvent* event) {
  const std::string name = Lower(word);
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
    event->code = static_cast<uint32_t>('A' + (name[0] - 'a'));
    event->scanCode = kLetterScanCodes[name[0] - 'a'];
    return true;
  }
  // A single digit names the key that prints it, not a virtual-key number: "5" gives code 53 and
  // scan code 0x06. This test has to come before the numeric one below.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    event->code = static_cast<uint32_t>(name[0]);
    event->scanCode = kDigitScanCodes[name[0] - '0'];
    return true;
  }
  for (const KeyName& key : kKeys) {
    if (name == key.name) {
      event->code = key.virtualKey;
      event->scanCode = key.scanCode;
      return true;
    }
  }
  int64_t number = 0;
  if (name.size() > 1 && ParseInteger(name, 1, 254, &number)) {
    event->code = static_cast<uint32_t>(number);
    for (const KeyName& key : kKeys) {
      // A number that stands in kKeys gets its scan code as well: "13" ends up the same as
      // "enter", with 0x1C.
      if (key.virtualKey == number) event->scanCode = key.scanCode;
    }
    return true;
  }
  return false;
}

// The words are views into `line`, so they last only as long as the text behind it. Runs of spaces
// and tabs count as one gap, and a blank line gives an empty list.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// One line's event; the reason it is refused otherwise.
bool ParseLine(const std::vector<std::string_view>& words, ReplayEvent* event, std::string* reason) {
  // Needs at least one word; ParseReplay skips lines that have none.
  std::string_view time = words[0];
  // The length test leaves a bare "ms" whole, so it fails below as a bad time. The suffix must be
  // in lower case.
  if (time.size() > 2 && time.substr(time.size() - 2) == "ms") {
    event->milliseconds = true;
    time.remove_suffix(2);
  }
  int64_t value = 0;
  if (!ParseInteger(time, 0, UINT32_MAX, &value)) {
    *reason = "bad time \"" + std::string(words[0]) + "\" (a frame number or milliseconds such as 2000ms)";
    return false;
  }
  event->time = static_cast<uint32_t>(value);
  if (words.size() < 2) {
    *reason = "nothing after the time";
    return false;
  }
  const std::string device = Lower(words[1]);
  const std::string action = words.size() > 2 ? Lower(words[2]) : std::string();
  // Has to succeed before a word past the action is read, since the helpers below index `words`
  // without a check. The count includes the time, the message does not: expect(6) for a stick
  // reports 5 words.
  const auto expect = [&](size_t count) {
    if (words.size() == count) return true;
    *reason = "\"" + device + (action.empty() ? "" : " " + action) + "\" takes " + std::to_string(count - 1) +
              " words after the time, not " + std::to_string(words.size() - 1);
    return false;
  };
  const auto number = [&](size_t index, int64_t lowest, int64_t highest, int32_t* out) {
    int64_t parsed = 0;
    if (!ParseInteger(words[index], lowest, highest, &parsed)) {
      *reason = "bad number \"" + std::string(words[index]) + "\" (" + std::to_string(lowest) + " to " +
                std::to_string(highest) + ")";
      return false;
    }
    *out = static_cast<int32_t>(parsed);
    return true;
  };
  // Relies on `action` being lowered already, and leaves the event's action alone when the word is
  // neither of the two.
  const auto downOrUp = [&]() {
    if (action == "down" || action == "up") {
      event->action = action == "down" ? ReplayAction::Down : ReplayAction::Up;
      return true;
    }
    *reason = "unknown " + device + " action \"" + action + "\"";
    return false;
  };
  const auto side = [&](size_t index) {
    const std::string which = Lower(words[index]);
    if (which == "left" || which == "right") {
      event->code = which == "left" ? 0 : 1;
      return true;
    }
    *reason = "unknown side \"" + std::string(words[index]) + "\" (left or right)";
    return false;
  };

  if (device == "quit") {
    if (!expect(2)) return false;
    event->device = ReplayDevice::Quit;
    event->action = ReplayAction::Quit;
    return true;
  }
  if (device == "key") {
    event->device = ReplayDevice::Key;
    // The order matters: the word count is checked first, so words[3] exists by the time ParseKey
    // reads it.
    if (!expect(4) || !downOrUp()) return false;
    if (!ParseKey(words[3], event)) {
      *reason = "unknown key \"" + std::string(words[3]) + "\"";
      return false;
    }
    return true;
  }
  if (device == "pad") {
    event->device = ReplayDevice::Pad;
    if (action == "stick") {
      event->action = ReplayAction::Stick;
      // The chain stops at the first failure, so `reason` describes the leftmost problem and no
      // missing word is read.
      return expect(6) && side(3) && number(4, -32768, 32767, &event->x) && number(5, -32768, 32767, &event->y);
    }
    if (action == "trigger") {
      event->action = ReplayAction::Trigger;
      return expect(5) && side(3) && number(4, 0, 255, &event->x);
    }
    // An unknown action also lands here. With the right number of words it is refused by downOrUp,
    // otherwise by the count.
    if (!expect(4) || !downOrUp()) return false;
    const std::string button = Lower(words[3]);
    for (const PadButtonName& name : kPadButtons) {
      if (button == name.name) {
        event->code = name.bit;
        return true;
      }
    }
    *reason = "unknown pad button \"" + std::string(words[3]) + "\"";
    return false;
  }
  if (device == "pointer") {
    event->device = ReplayDevice::Pointer;
    if (action == "move") {
      event->action = ReplayAction::Move;
      return expect(5) && number(3, -65536, 65536, &event->x) && number(4, -65536, 65536, &event->y);
    }
    if (action == "wheel") {
      event->action = ReplayAction::Wheel;
      return expect(4) && number(3, -100, 100, &event->x);
    }
    if (!expect(4) || !downOrUp()) return false;
    const std::string button = Lower(words[3]);
    for (const KeyName& name : kPointerButtons) {
      if (button == name.name) {
        event->code = name.virtualKey;
        return true;
      }
    }
    *reason = "unknown pointer button \"" + std::string(words[3]) + "\"";
    return false;
  }
  *reason = "unknown device \"" + std::string(words[1]) + "\" (key, pad, pointer or quit)";
  return false;
}

// An event's frame at the run's frame rate; milliseconds round down to the frame they fall in.
uint64_t DueFrame(const ReplayEvent& event, uint32_t framesPerSecond) {
  if (!event.milliseconds) return event.time;
  // Widened to 64 bits before multiplying, because a large time would overflow 32 bits. At 60
  // frames a second 2000ms gives 120000 / 1000 = frame 120, and 40ms gives 2400 / 1000 = frame 2.
  return static_cast<uint64_t>(event.time) * framesPerSecond / 1000;
}

void Report(const std::string& text) {
  plat::WriteDebugOutput((text + "\n").c_str());
  plat::WriteStandardOutputLine(text.c_str());
}

}  // namespace

bool ParseReplay(std::string_view text, const char* fileName, std::vector<ReplayEvent>* events, std::string* error) {
  events->clear();
  const std::string name = fileName != nullptr ? fileName : "(replay)";
  // Every refusal goes through here, so events parsed from earlier lines are dropped too and a
  // caller never sees half a recording.
  const auto refuse = [&](uint32_t line, const std::string& reason) {
    events->clear();
    if (error != nullptr) *error = name + ":" + std::to_string(line) + ": " + reason;
    return false;
  };
  uint32_t lineNumber = 0;
  uint64_t lastFrame = 0;
  size_t at = 0;
  while (at < text.size()) {
    ++lineNumber;
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Steps over the newline. After a last line without one this is size + 1, which still ends the
    // loop; a final newline does not start another line.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Checked after the carriage return is removed but before the comment is cut off, so a long
    // comment counts towards the limit.
    if (line.size() > kLongestLine) return refuse(lineNumber, "line longer than " + std::to_string(kLongestLine));
    if (line.find('\0') != std::string_view::npos) return refuse(lineNumber, "NUL byte in the line");
    const size_t comment = line.find('#');
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) continue;
    // Stands after the skip of empty lines, so blank and comment lines do not use up the limit.
    if (events->size() >= kMostEvents) return refuse(lineNumber, "more than " + std::to_string(kMostEvents) + " events");
    ReplayEvent event;
    event.line = lineNumber;
    std::string reason;
    if (!ParseLine(words, &event, &reason)) return refuse(lineNumber, reason);
    // Frames and milliseconds may be mixed; they are compared at 60 frames a second, the rate
    // play files are written for. Events are handed out in file order in any case.
    const uint64_t frame = DueFrame(event, 60);
    // Equal frames are allowed: "2000ms" may follow "120", as both are frame 120, but it is
    // refused after "121".
    if (frame < lastFrame) return refuse(lineNumber, "time goes backwards");
    lastFrame = frame;
    events->push_back(event);
  }
  return true;
}

bool LoadReplayFromEnvironment() {
  ReplayState& state = Replay();
  if (state.environmentRead) return !state.events.empty();
  // Set before the first step that can fail, so a missing or refused file is neither tried nor
  // reported again.
  state.environmentRead = true;
  const char* path = std::getenv(kReplayFileVariable);
  if (path == nullptr || path[0] == '\0') return false;
  std::ifstream file(path, std::ios::binary);
  std::string text;
  if (file) {
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    // tellg gives -1 when the position cannot be had, so the sign is tested before the cast to
    // unsigned, which would turn it into a huge size.
    if (size < 0 || static_cast<uint64_t>(size) > kReplayFileSizeLimit) {
      Report(std::string("The input replay ") + path + " is not played: it is not a file of at most " +
             std::to_string(kReplayFileSizeLimit) + " bytes.");
      return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // A file that did not open skipped the block above and arrives here with its fail bit set.
  if (!file && !file.eof()) {
    Report(std::string("The input replay ") + path + " cannot be read: " + std::strerror(errno) + ".");
    return false;
  }
  std::vector<ReplayEvent> events;
  std::string error;
  if (!ParseReplay(text, path, &events, &error)) {
    Report("The input replay is refused: " + error + "; the run goes on without it.");
    return false;
  }
  // Reached only once the whole file has parsed, so the shared list never holds part of a
  // recording. A file with nothing but comments gives an empty list and counts as no replay.
  state.events = std::move(events);
  state.next = 0;
  return !state.events.empty();
}

// Stays true after the last event is handed out, because the list is kept; IsReplayFinished tells
// the two apart.
bool IsReplaying() { return !Replay().events.empty(); }

bool IsReplayPaced() {
  const char* paced = std::getenv(kReplayPacedVariable);
  // Only the exact text "1" counts; "true" or "01" does not. The variable is read afresh on each
  // call.
  return paced != nullptr && std::strcmp(paced, "1") == 0;
}

// Zero is raised to 1; a rate of 0 would put every millisecond event on frame 0.
void SetReplayFrameRate(uint32_t framesPerSecond) { Replay().framesPerSecond = std::max(framesPerSecond, 1u); }

std::span<const ReplayEvent> TakeDueReplayEvents(uint64_t frame) {
  ReplayState& state = Replay();
  const size_t first = state.next;
  // Stops at the first event that is not due, which keeps file order even when the rate is not 60.
  // At 30 frames a second "2000ms" is frame 60, yet after an event at frame 100 it waits for that
  // one. Skipped frames lose nothing: a later call returns all that has fallen due.
  while (state.next < state.events.size() && DueFrame(state.events[state.next], state.framesPerSecond) <= frame) {
    ++state.next;
  }
  // The span points into the shared list, so it must be used before the recording is replaced or
  // reset.
  return std::span<const ReplayEvent>(state.events.data() + first, state.next - first);
}

// Also true when no recording is loaded, since 0 >= 0.
bool IsReplayFinished() { return Replay().next >= Replay().events.size(); }

void SetReplayForTests(std::vector<ReplayEvent> events) {
  ReplayState& state = Replay();
  // Keeps a later LoadReplayFromEnvironment from replacing the test's events with a file.
  state.environmentRead = true;
  state.events = std::move(events);
  state.next = 0;
}

// Also puts the frame rate back to 60.
void ResetReplayForTests() { Replay() = ReplayState(); }

}  // namespace plat::input

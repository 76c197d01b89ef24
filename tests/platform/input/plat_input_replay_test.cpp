// The recorded input: its text form, the refusal of a malformed or unreadable file, and its play
// through the message queue into raw input records, button states and the pad.
#include "platform/input/plat_input_replay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/input/plat_raw_input.h"
#include "platform/pad/plat_pad.h"
#include "platform/plat_output.h"
#include "platform/window/plat_cursor.h"
#include "platform/window/plat_message_queue.h"
#include "platform/window/plat_window.h"
#include "tests/platform/environment_override.h"

namespace plat_input_replay_test {
namespace {

namespace input = plat::input;
namespace window = plat::window;
using input::ReplayAction;
using input::ReplayDevice;
using input::ReplayEvent;

// Shared by the whole process, so text from one test would still be here in the next; SetUp
// empties it, and a test with two halves empties it in between.
std::string g_output;
// Appends rather than assigns, so a message given in several pieces can still be searched as one
// string. Text on other channels is dropped.
void CaptureOutput(plat::OutputChannel channel, const char* text, void*) {
  if (channel == plat::OutputChannel::StandardOutput) g_output += text;
}

TEST(InputReplayParse, EveryEventKindAndBothTimeUnits) {
  const char* text =
      "# the title\n"
      "\n"
      "10 key down Enter   # confirm\r\n"
      "12 key up 13\n"
      "12 key down up\n"
      "20 pad down A\n"
      "20 pad stick left -32768 32767\n"
      "21 pad trigger right 255\n"
      "1000ms pointer move 640 360\n"
      "1000ms pointer down left\n"
      "1000ms pointer wheel -2\n"
      "90 quit\n";
  std::vector<ReplayEvent> events;
  std::string error;
  ASSERT_TRUE(input::ParseReplay(text, "play.txt", &events, &error)) << error;
  // Twelve lines of text give ten events: the comment line and the empty line yield none.
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[0].time, 10u);
  EXPECT_EQ(events[0].line, 3u);
  EXPECT_EQ(events[0].code, 13u);
  // A key can be given by name or by number: "Enter" here and "13" in the next event lead to the
  // same scan code.
  EXPECT_EQ(events[0].scanCode, 0x1C);
  EXPECT_EQ(events[1].action, ReplayAction::Up);
  EXPECT_EQ(events[1].scanCode, 0x1C);
  EXPECT_EQ(events[2].scanCode, 0xE048);  // an arrow is an extended key
  EXPECT_EQ(events[3].device, ReplayDevice::Pad);
  EXPECT_EQ(events[3].code, plat::pad::kButtonA);
  EXPECT_EQ(events[4].action, ReplayAction::Stick);
  EXPECT_EQ(events[4].x, -32768);
  EXPECT_EQ(events[4].y, 32767);
  // For a trigger, code tells the side, 1 being the right one, and the pull goes into x.
  EXPECT_EQ(events[5].code, 1u);
  EXPECT_EQ(events[5].x, 255);
  // The parser keeps the number as written and only marks its unit. The order check still has to
  // weigh both units: 1000 ms is frame 60 at 60 frames a second, so the later "90 quit" does not
  // go backwards although 90 is less than 1000.
  EXPECT_TRUE(events[6].milliseconds);
  EXPECT_EQ(events[6].time, 1000u);
  EXPECT_EQ(events[7].code, 1u);
  EXPECT_EQ(events[8].x, -2);
  EXPECT_EQ(events[9].device, ReplayDevice::Quit);
}

TEST(InputReplayParse, AMalformedLineIsRefusedWithItsFileLineAndReason) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"1 key down Entr\n", "p.txt:1: unknown key \"Entr\""},
      {"1 key down A\nsoon key down A\n", "p.txt:2: bad time \"soon\""},
      {"1 key press A\n", "p.txt:1: unknown key action \"press\""},
      {"1 key down\n", "p.txt:1: \"key down\" takes 3 words after the time, not 2"},
      {"1 pad stick left 0 40000\n", "p.txt:1: bad number \"40000\" (-32768 to 32767)"},
      {"1 pad trigger middle 4\n", "p.txt:1: unknown side \"middle\""},
      {"1 pad down Z\n", "p.txt:1: unknown pad button \"Z\""},
      {"1 joystick down A\n", "p.txt:1: unknown device \"joystick\""},
      {"\n\n30 quit\n29 quit\n", "p.txt:4: time goes backwards"},
      {"1 pointer down thumb\n", "p.txt:1: unknown pointer button \"thumb\""},
      {"-1 quit\n", "p.txt:1: bad time \"-1\""},
  };
  for (const Case& c : cases) {
    std::vector<ReplayEvent> events;
    std::string error;
    EXPECT_FALSE(input::ParseReplay(c.text, "p.txt", &events, &error)) << c.text;
    // A find that may only match at position 0 is a prefix test, so a message may go on after the
    // expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_TRUE(events.empty());
  }
}

// Windows, messages, raw input, pads and the replay keep their state outside any object, so each
// test starts and ends with a reset of them.
class InputReplayPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    window::ResetWindowSystemForTests();
    window::ResetMessageQueueForTests();
    window::ResetCursorForTests();
    input::ResetRawInputForTests();
    input::ResetReplayForTests();
    plat::pad::ResetPadsForTests();
    window::WindowClass windowClass;
    windowClass.proc = window::DefWindowProc;
    windowClass.className = "ReplayClass";
    // Done after the window reset, so that the class belongs to the state the test will use;
    // Create names the same class.
    ASSERT_TRUE(window::RegisterClass(windowClass));
    g_output.clear();
    plat::SetOutputHook(CaptureOutput, nullptr);
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("replay_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // Unhooked first, so that nothing printed during the resets below reaches g_output.
    plat::SetOutputHook(nullptr, nullptr);
    window::ResetWindowSystemForTests();
    window::ResetMessageQueueForTests();
    input::ResetRawInputForTests();
    input::ResetReplayForTests();
    plat::pad::ResetPadsForTests();
    std::filesystem::remove_all(folder_);
  }

  // The unnamed stream closes at the end of its statement, so the text is in the file before the
  // path is returned. Binary mode writes line ends as given.
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // The replay variable has to be set before this call: the test of a bad file finds the error
  // already reported after it, with no frame run.
  static window::WindowHandle Create() {
    return window::CreateWindow("ReplayClass", "Replay", window::kStyleCaption, 0, 0, 200, 100, 0, false, 0);
  }

  // The messages one frame's look at the queue hands over, up to the empty answer that ends it.
  static std::vector<window::Message> Frame() {
    std::vector<window::Message> messages;
    window::Message message;
    while (window::PeekMessage(&message, window::kPeekRemove)) messages.push_back(message);
    return messages;
  }

  std::filesystem::path folder_;
};

TEST_F(InputReplayPlay, EventsArriveAtTheirFrameThroughRawInputButtonsAndThePad) {
  // The override needs its name: an unnamed one would restore the variable at the end of this
  // statement. The path from Write lives just as long as the constructor needs it.
  test::EnvironmentOverride file(input::kReplayFileVariable,
                                 Write("play.txt", "1 key down left\n2 key up left\n2 pad down a\n"
                                                   "2 pad stick left 100 -200\n100ms pointer down left\n"
                                                   "6 quit\n")
                                     .c_str());
  const window::WindowHandle handle = Create();
  Frame();  // what creating the window posted, then frame 0, which has no events
  ASSERT_TRUE(input::IsReplaying());

  const std::vector<window::Message> first = Frame();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].window, handle);
  EXPECT_EQ(first[0].message, window::kMessageInput);
  input::RawInput record;
  // The message carries only a handle in lParam; the record itself has to be fetched, and a result
  // above 0 means that bytes were copied.
  ASSERT_GT(input::GetRawInputData(static_cast<input::RawInputHandle>(first[0].lParam), &record, sizeof record), 0);
  EXPECT_EQ(record.header.type, input::kRawInputTypeKeyboard);
  EXPECT_EQ(record.data.keyboard.virtualKey, 37);
  // An extended key is split here: the parsed form puts 0xE0 in the high byte of the scan code,
  // while the record has the plain code 0x4B and a separate E0 flag.
  EXPECT_EQ(record.data.keyboard.makeCode, 0x4B);
  EXPECT_EQ(record.data.keyboard.flags, input::kRawKeyE0);
  EXPECT_NE(input::GetAsyncKeyState(37), 0);

  const std::vector<window::Message> second = Frame();
  // Frame 2 has three events but one message. The two pad events only change what GetState
  // returns.
  ASSERT_EQ(second.size(), 1u);
  ASSERT_GT(input::GetRawInputData(static_cast<input::RawInputHandle>(second[0].lParam), &record, sizeof record), 0);
  // A release keeps the E0 flag and adds the break flag, so the two are compared together.
  EXPECT_EQ(record.data.keyboard.flags, input::kRawKeyE0 | input::kRawKeyBreak);
  EXPECT_EQ(input::GetAsyncKeyState(37), 0);
  plat::pad::PadState pad;
  ASSERT_TRUE(plat::pad::GetState(0, &pad));
  EXPECT_EQ(pad.buttons, plat::pad::kButtonA);
  EXPECT_EQ(pad.thumbLX, 100);
  EXPECT_EQ(pad.thumbLY, -200);

  // 100 ms is frame 6 at 60 frames a second.
  for (int frame = 3; frame < 6; ++frame) EXPECT_TRUE(Frame().empty()) << frame;
  const std::vector<window::Message> last = Frame();
  EXPECT_NE(input::GetAsyncKeyState(1), 0);
  // The file lists the pointer press before the quit, yet the close message comes out ahead of the
  // button message.
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0].message, window::kMessageClose);
  EXPECT_EQ(last[1].message, window::kMessageLButtonDown);
  EXPECT_TRUE(input::IsReplayFinished());
  // Each Frame call moves the replay on by one: one call for frame 0, two for frames 1 and 2,
  // three in the loop and the last one make 7.
  EXPECT_EQ(window::GetReplayFrame(), 7u);
}

TEST_F(InputReplayPlay, AMalformedOrUnreadableFileIsReportedOnceAndNothingIsPlayed) {
  {
    test::EnvironmentOverride file(input::kReplayFileVariable,
                                   Write("bad.txt", "1 key down A\n2 key down Entr\n").c_str());
    Create();
    // The second window gives the loader a chance to report the same file again, which the check
    // on "refused" below rules out.
    Create();
    EXPECT_FALSE(input::IsReplaying());
    EXPECT_NE(g_output.find("bad.txt:2: unknown key \"Entr\""), std::string::npos) << g_output;
    // The first and the last match are at the same place when the word does not occur twice.
    EXPECT_EQ(g_output.find("refused"), g_output.rfind("refused"));
    for (int frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(input::GetAsyncKeyState('A'), 0);
  }
  // Without these resets the outcome of the first file would still stand and the second file would
  // not get a fresh start. The first override has already ended with its block.
  window::ResetMessageQueueForTests();
  input::ResetReplayForTests();
  g_output.clear();
  {
    test::EnvironmentOverride file(input::kReplayFileVariable, (folder_ / "missing.txt").string().c_str());
    Create();
    Create();
    EXPECT_FALSE(input::IsReplaying());
    EXPECT_NE(g_output.find("missing.txt cannot be read"), std::string::npos) << g_output;
    EXPECT_EQ(g_output.find("cannot be read"), g_output.rfind("cannot be read"));
  }
}

}  // namespace
}  // namespace plat_input_replay_test

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "application_fixture.h"
#include "core/file/json/json_impl_text.h"
#include "core/store/steam/store_steam.h"
#include "core/video/video_manager.h"
#include "support/movie_test_player.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"
#include "support/output_capture.h"

namespace main_win32_test {

namespace {

namespace window = plat::window;
using test::ApplicationTest;
using test::Events;

// The two path helpers build on the fixture's saved-games folder, so a test that points the
// program at another folder has to build its own paths.
class MainWin32Test : public ApplicationTest {
 protected:
  std::string UserFolder() const { return savedGames_.Path() + "/Vesmar/vrx_app"; }
  // Holds outside editor mode only; editor mode keeps its state in state_editor.json.
  std::string StatePath() const { return UserFolder() + "/state.json"; }

  // Creates the folder first, so a test can call this before the program has made one. The text
  // goes in as given, which lets tests store broken JSON. A failed ASSERT leaves this helper only,
  // not the calling test.
  void WriteState(const std::string& text) {
    ASSERT_TRUE(plat::CreateDirectories(UserFolder()));
    ASSERT_TRUE(plat::WriteFileAtomically(StatePath(), text.data(), text.size()));
  }

  static int64_t Send(window::WindowHandle handle, uint32_t message, uint64_t wParam = 0, int64_t lParam = 0) {
    return window::SendMessage(handle, message, wParam, lParam);
  }

  // Whether the message reached the default procedure.
  static bool PassedOn(window::WindowHandle handle, uint32_t message, uint64_t wParam = 0, int64_t lParam = 0) {
    // Compares the count of default calls before and after, so an earlier default call for the
    // same message is not mistaken for this one. The last message must match too, because handling
    // one message can pass a different one on. The record is looked up again after sending and
    // read without a null check, so do not use this with a message that destroys the window.
    const uint64_t before = window::FindWindowRecord(handle)->defaultCount;
    Send(handle, message, wParam, lParam);
    const window::WindowRecord* record = window::FindWindowRecord(handle);
    return record->defaultCount != before && record->lastDefaultMessage == message;
  }

  // Gives the outer rectangle in screen coordinates, frame and caption included. Client sizes are
  // smaller by the frame: an outer 1286x749 has a 1280x720 client.
  static window::Rect WindowRect(window::WindowHandle handle) {
    window::Rect rect;
    window::GetWindowRect(handle, &rect);
    return rect;
  }
};

TEST(CommandLine, SplitsAtBlanksWithoutEmptyWordsAndCutsLongLines) {
  vrx::Array<vrx::String> words;
  vrx::SplitCommandLine("  -reset_graphics   -resume_latest x  ", words);
  ASSERT_EQ(words.GetCount(), 3u);
  EXPECT_STREQ(words[0].CStr(), "-reset_graphics");
  EXPECT_STREQ(words[1].CStr(), "-resume_latest");
  EXPECT_STREQ(words[2].CStr(), "x");
  // The array still holds three words here, so the count of 0 also shows that a call replaces the
  // old words instead of appending to them.
  vrx::SplitCommandLine("", words);
  EXPECT_EQ(words.GetCount(), 0u);
  const std::string longLine = "a " + std::string(2000, 'b');
  vrx::SplitCommandLine(longLine.c_str(), words);
  ASSERT_EQ(words.GetCount(), 2u);
  // A line is kept up to the capacity less one for the terminator. Two of those characters are the
  // "a " in front, and the rest are b's that form one cut word.
  EXPECT_EQ(words[1].GetLength(), vrx::kCommandLineCapacity - 1 - 2);
}

TEST_F(MainWin32Test, TheUserFolderIsCreatedWithItsSceneFolder) {
  vrx::CreateUserFolder();
  EXPECT_TRUE(plat::IsDirectory(UserFolder() + "/scene"));
  vrx::String path;
  vrx::GetWindowStatePath(path);
  EXPECT_EQ(std::string(path.CStr()), StatePath());
  // Editor mode only changes the file name; the folder stays the same.
  application()->editorMode = true;
  vrx::GetWindowStatePath(path);
  EXPECT_EQ(std::string(path.CStr()), UserFolder() + "/state_editor.json");
}

// Walks through the number of user files: no folder, an empty folder, one user file, then two.
// Only the state with exactly one answers false.
TEST_F(MainWin32Test, SaveDataAsksForMigrationUnlessItHoldsExactlyOneUserFile) {
  const std::string saves = UserFolder() + "/savedata/sdmem000";
  EXPECT_TRUE(vrx::NeedsSaveDataMigration(UserFolder().c_str()));
  ASSERT_TRUE(plat::CreateDirectories(saves));
  EXPECT_TRUE(vrx::NeedsSaveDataMigration(UserFolder().c_str()));
  ASSERT_TRUE(plat::WriteFileAtomically(saves + "/user.dat", "x", 1));
  // A file with an unrelated name does not count, so there is still one user file after this.
  ASSERT_TRUE(plat::WriteFileAtomically(saves + "/other.bin", "x", 1));
  EXPECT_FALSE(vrx::NeedsSaveDataMigration(UserFolder().c_str()));
  // The .bak name counts as a second user file, which brings the request for migration back.
  ASSERT_TRUE(plat::WriteFileAtomically(saves + "/user.dat.bak", "x", 1));
  EXPECT_TRUE(vrx::NeedsSaveDataMigration(UserFolder().c_str()));
}

TEST_F(MainWin32Test, TheWindowStateRoundTrips) {
  const window::WindowHandle handle = StartFramework();
  vrx::CreateUserFolder();
  // Position and size become edges in the file: left 100 and width 1300 give right 1400, top 80
  // and height 760 give bottom 840.
  window::SetWindowPos(handle, window::kInsertTop, 100, 80, 1300, 760, window::kPosNoZOrder);
  vrx::SaveWindowState(handle);
  // The temporary file beside the state must be gone once the save has returned.
  EXPECT_FALSE(plat::PathExists(StatePath() + ".tmp"));

  vrx::JSONImplText saved;
  ASSERT_EQ(saved.Load(StatePath().c_str(), 0), 0);
  const vrx::JSON rect = saved.Find("window_rect");
  EXPECT_EQ(vrx::JSON::GetInt(rect, "left", -1), 100);
  EXPECT_EQ(vrx::JSON::GetInt(rect, "bottom", -1), 840);
  EXPECT_EQ(vrx::JSON::GetInt(rect, "state", -1), window::kShowNormal);

  window::SetWindowPos(handle, window::kInsertTop, 0, 0, 500, 400, window::kPosNoZOrder);
  // Taken after the shrink to 500x400, so the one further resize expected below belongs to the
  // restore alone.
  const uint32_t resizes = device()->GetSwapChain()->GetResizeCount();
  int32_t show = window::kShowDefault;
  vrx::RestoreWindowState(handle, &show);
  const window::Rect restored = WindowRect(handle);
  EXPECT_EQ(restored.left, 100);
  EXPECT_EQ(restored.top, 80);
  EXPECT_EQ(restored.right, 1400);
  EXPECT_EQ(restored.bottom, 840);
  EXPECT_EQ(show, window::kShowDefault);
  EXPECT_EQ(window::FindWindowRecord(handle)->positions.back().flags,
            window::kPosNoZOrder | window::kPosNoOwnerZOrder | window::kPosShowWindow);
  // The restored client size went to the application and the back buffer.
  EXPECT_EQ(device()->GetSwapChain()->GetResizeCount(), resizes + 1);
  EXPECT_EQ(device()->GetSwapChainDesc().bufferDesc.width, 1300u - 2 * window::kFrameBorder);
}

// The state is raw JSON text pasted after the key, so "\"3\"" stores a string and not a number.
// With nullptr the key is left out altogether.
struct StoredState {
  const char* state;
  int32_t showCommand;
};

TEST_F(MainWin32Test, TheStoredShowStateMapsToAShowCommand) {
  const window::WindowHandle handle = StartFramework();
  // Stored 2, 6 and 7 all come back as 7, 3 stays 3, and 1 and 0 become 10. A string or a missing
  // state leaves the caller's value alone, which is why those rows expect 5, the kShow set before
  // the call. The rectangle is applied in each case, whatever the state holds.
  const StoredState cases[] = {{"2", 7}, {"6", 7}, {"7", 7}, {"3", 3}, {"1", 10}, {"0", 10}, {"\"3\"", 5}, {nullptr, 5}};
  for (const StoredState& c : cases) {
    SCOPED_TRACE(c.state != nullptr ? c.state : "none");
    // The text stays open after the last edge, so that a state can be added; the two closing
    // braces come when it is written.
    std::string text = R"({"window_rect": {"left": 10, "top": 20, "right": 650, "bottom": 500)";
    if (c.state != nullptr) text += std::string(R"(, "state": )") + c.state;
    WriteState(text + "}}");
    int32_t show = window::kShow;
    vrx::RestoreWindowState(handle, &show);
    EXPECT_EQ(show, c.showCommand);
    EXPECT_EQ(WindowRect(handle).right, 650);
  }

  // A hidden window overrides the stored state: the position is still applied, but without the
  // show flag, and the command becomes hide.
  application()->hiddenWindow = true;
  int32_t show = window::kShowDefault;
  vrx::RestoreWindowState(handle, &show);
  EXPECT_EQ(show, window::kShowHide);
  EXPECT_EQ(window::FindWindowRecord(handle)->positions.back().flags,
            window::kPosNoZOrder | window::kPosNoOwnerZOrder);
  // The file is removed first, so that its absence afterwards shows that a hidden window saves
  // nothing.
  std::remove(StatePath().c_str());
  vrx::SaveWindowState(handle);
  EXPECT_FALSE(plat::PathExists(StatePath()));
}

TEST_F(MainWin32Test, ABrokenOrImpossibleWindowStateChangesNothing) {
  const window::WindowHandle handle = StartFramework();
  const window::Rect before = WindowRect(handle);
  // In order: no JSON, a rectangle that is a number, no rectangle, zero width, right edge left of
  // the left edge, no edges, a place outside the monitor, and a width that does not fit 32 bits.
  // In the last one right minus left is 4294967295, which would wrap to -1. Several entries carry
  // state 3, so an unchanged show command proves that the state is ignored along with a bad
  // rectangle.
  const char* const files[] = {
      "not json",
      R"({"window_rect": 5})",
      R"({"other": {"left": 10, "top": 20, "right": 650, "bottom": 500}})",
      R"({"window_rect": {"left": 10, "top": 20, "right": 10, "bottom": 500, "state": 3}})",
      R"({"window_rect": {"left": 700, "top": 20, "right": 650, "bottom": 500, "state": 3}})",
      R"({"window_rect": {"state": 3}})",
      R"({"window_rect": {"left": 5000, "top": 3000, "right": 6000, "bottom": 4000, "state": 3}})",
      R"({"window_rect": {"left": -2147483648, "top": 0, "right": 2147483647, "bottom": 500}})",
  };
  const uint32_t resizes = device()->GetSwapChain()->GetResizeCount();
  for (const char* file : files) {
    SCOPED_TRACE(file);
    WriteState(file);
    int32_t show = window::kShow;
    vrx::RestoreWindowState(handle, &show);
    EXPECT_EQ(show, window::kShow);
    EXPECT_EQ(WindowRect(handle).left, before.left);
    EXPECT_EQ(WindowRect(handle).right, before.right);
  }
  EXPECT_EQ(device()->GetSwapChain()->GetResizeCount(), resizes);
}

// The expected width and height are outer window sizes, compared with the edges after the restore.
struct OversizeCase {
  window::Rect monitor;
  window::Rect stored;
  int32_t width;
  int32_t height;
};

// Two limits apply to each side separately: the monitor's size and 16384. On the 30000x20000
// monitor the stored 10..16000 by 10..18000 gives 15990 wide, which fits, and 17990 high, which is
// cut to 16384. Left and top are not moved by the cut.
TEST_F(MainWin32Test, AStoredWindowIsCutToItsMonitorsWorkAreaAndToTheLargestSide) {
  const window::WindowHandle handle = CreateMainWindow();
  const OversizeCase cases[] = {
      {{0, 0, 1920, 1080}, {0, 0, 20000, 20000}, 1920, 1080},
      {{0, 0, 1920, 1080}, {100, 50, 1100, 650}, 1000, 600},
      {{0, 0, 30000, 20000}, {0, 0, 20000, 20000}, 16384, 16384},
      {{0, 0, 30000, 20000}, {10, 10, 16000, 18000}, 15990, 16384},
  };
  for (const OversizeCase& c : cases) {
    SCOPED_TRACE(c.stored.right);
    // The monitor changes while the window exists, so the restore has to ask for its size at the
    // time of the call and not rely on a value from window creation.
    plat::display::GetModelForTests().monitors[0].rect = c.monitor;
    WriteState(R"({"window_rect": {"left": )" + std::to_string(c.stored.left) + R"(, "top": )" +
               std::to_string(c.stored.top) + R"(, "right": )" + std::to_string(c.stored.right) + R"(, "bottom": )" +
               std::to_string(c.stored.bottom) + "}}");
    int32_t show = window::kShowDefault;
    vrx::RestoreWindowState(handle, &show);
    const window::Rect rect = WindowRect(handle);
    EXPECT_EQ(rect.left, c.stored.left);
    EXPECT_EQ(rect.top, c.stored.top);
    EXPECT_EQ(rect.right - rect.left, c.width);
    EXPECT_EQ(rect.bottom - rect.top, c.height);
  }
}

TEST_F(MainWin32Test, MinimisingAndRestoringDoNotResizeButARealSizeChangeDoes) {
  const window::WindowHandle handle = StartFramework();
  // The first show may size the scene itself, so it is done before the count is taken.
  window::ShowWindow(handle, window::kShowDefault);
  const uint32_t resizes = device()->GetSwapChain()->GetResizeCount();
  window::ShowWindow(handle, window::kShowMinimized);
  // The flag is what tells a minimised window from one that really shrank; the swap chain keeps
  // its size through both steps.
  EXPECT_TRUE(framework()->minimized.load());
  window::ShowWindow(handle, window::kShowRestore);
  EXPECT_FALSE(framework()->minimized.load());
  EXPECT_EQ(device()->GetSwapChain()->GetResizeCount(), resizes);

  // Dragging the border: the system sends the new size before the drag's step returns.
  ASSERT_TRUE(window::DragWindowForTests(handle, window::Rect{0, 0, 1286, 749}));
  EXPECT_EQ(device()->GetSwapChain()->GetResizeCount(), resizes + 1);
  EXPECT_EQ(device()->GetSwapChainDesc().bufferDesc.width, 1280u);
  EXPECT_EQ(application()->width, 1280u);
  // One finished resize in total: with the application already at the client's size, neither the
  // first show nor minimising and restoring counted as one.
  EXPECT_EQ(application()->resizesFinished, 1);

  // A wider client keeps the scene at the viewport's size inside a wider back buffer.
  ASSERT_TRUE(window::DragWindowForTests(handle, window::Rect{0, 0, 2566, 1109}));
  uint32_t sceneWidth = 0;
  uint32_t sceneHeight = 0;
  ASSERT_TRUE(device()->GetMainTargetSize(&sceneWidth, &sceneHeight));
  EXPECT_EQ(sceneWidth, 1920u);
  EXPECT_EQ(sceneHeight, 1080u);
  EXPECT_EQ(device()->GetSwapChainDesc().bufferDesc.width, 2560u);
  EXPECT_EQ(application()->viewportOffsetX, 320);
  const uint32_t resized = device()->GetSwapChain()->GetResizeCount();

  // While resizing is locked the window itself still changes size, but the back buffer keeps its
  // 2560 pixels. The lock has to be lifted again before the refused resize below, or the device
  // would not be asked at all.
  framework()->resizeLocked.store(true);
  ASSERT_TRUE(window::DragWindowForTests(handle, window::Rect{0, 0, 806, 476}));
  EXPECT_EQ(device()->GetSwapChain()->GetResizeCount(), resized);

  // A resize the device refuses is reported.
  framework()->resizeLocked.store(false);
  plat::d3d11::Environment::Get().FailCall(plat::d3d11::Call::ResizeBuffers);
  // The capture must exist before the drag, since the message is printed while the drag is
  // handled. The size it names is the client's: 1006x629 less the frame is 1000x600.
  test::OutputCapture capture;
  ASSERT_TRUE(window::DragWindowForTests(handle, window::Rect{0, 0, 1006, 629}));
  EXPECT_NE(capture.StandardOutput().find("The back buffer could not be resized to 1000x600."), std::string::npos);
  // After the refusal the swap chain still describes its old size, so the description must not be
  // updated ahead of a successful resize.
  EXPECT_EQ(device()->GetSwapChainDesc().bufferDesc.width, 2560u);
}

TEST_F(MainWin32Test, TheFirstShowSizesTheSceneToTheClientArea) {
  // The scene is made at the application's size, smaller than the window's client area.
  application()->width = 1280;
  application()->height = 720;
  // Three sizes are in play: the scene at 1280x720, and the client area and back buffer at
  // 1920x1080. Showing the window therefore has to resize the scene even though the swap chain
  // needs no change.
  const window::WindowHandle handle = StartFramework();
  uint32_t sceneWidth = 0;
  uint32_t sceneHeight = 0;
  ASSERT_TRUE(device()->GetMainTargetSize(&sceneWidth, &sceneHeight));
  ASSERT_EQ(sceneWidth, 1280u);

  window::ShowWindow(handle, window::kShowDefault);
  ASSERT_TRUE(device()->GetMainTargetSize(&sceneWidth, &sceneHeight));
  EXPECT_EQ(sceneWidth, 1920u);
  EXPECT_EQ(sceneHeight, 1080u);
  EXPECT_EQ(application()->resizesFinished, 1);
  // The buffers had the client's size already.
  EXPECT_EQ(device()->GetSwapChain()->GetResizeCount(), 0u);
}

TEST_F(MainWin32Test, InWindowedModeADifferentWindowSizeAsksForTheSettingsAgain) {
  const window::WindowHandle handle = StartFramework();
  vrx::GraphicsSetting& settings = device()->GetSettings();
  settings.window_mode = vrx::GraphicsSetting::kWindowed;
  settings.width = 1280;
  settings.height = 720;
  // Applies the new mode once and then empties the queue, so that messages found later can only
  // come from the size changes below.
  device()->ApplyDisplaySettings();
  window::WindowRecord* record = window::FindWindowRecord(handle);
  record->posted.clear();

  window::WindowPos position;
  // The outer size that belongs to a 1280x720 client, 1286x749. It matches the settings, so the
  // message is answered without asking for them again.
  position.cx = 1280 + 2 * window::kFrameBorder;
  position.cy = 720 + 2 * window::kFrameBorder + window::kCaptionHeight;
  // In Win32 the default procedure is what turns this message into size and move messages.
  // Answering it here with 0 therefore keeps those from being sent.
  EXPECT_FALSE(PassedOn(handle, window::kMessageWindowPosChanged, 0, reinterpret_cast<int64_t>(&position)));
  EXPECT_EQ(Send(handle, window::kMessageWindowPosChanged, 0, reinterpret_cast<int64_t>(&position)), 0);
  device()->ApplyDisplaySettings();
  EXPECT_TRUE(record->posted.empty());

  // Now 40 pixels wider than the settings ask for. The handler only notes the difference; the size
  // message is posted when the settings are next applied.
  position.cx += 40;
  EXPECT_FALSE(PassedOn(handle, window::kMessageWindowPosChanged, 0, reinterpret_cast<int64_t>(&position)));
  device()->ApplyDisplaySettings();
  ASSERT_FALSE(record->posted.empty());
  EXPECT_EQ(record->posted.back().message, window::kMessageSize);

  // A change without a new size, or one outside windowed mode, goes to the default procedure as
  // usual.
  position.flags = window::kPosNoSize;
  EXPECT_TRUE(PassedOn(handle, window::kMessageWindowPosChanged, 0, reinterpret_cast<int64_t>(&position)));
  settings.window_mode = vrx::GraphicsSetting::kBorderless;
  position.flags = 0;
  EXPECT_TRUE(PassedOn(handle, window::kMessageWindowPosChanged, 0, reinterpret_cast<int64_t>(&position)));
}

// The data is the raw wheel movement, where 120 is one notch; the last two fields are the whole
// notches expected on each axis.
struct WheelCase {
  uint16_t buttonFlags;
  int16_t data;
  int32_t wheel;
  int32_t horizontal;
};

// The division drops the fraction: 359 / 120 gives 2 and 60 gives 0. The remainder is not carried
// over either, as 359 straight after 60 still gives 2 and not the 3 that 419 would.
TEST_F(MainWin32Test, RawWheelInputCountsWholeNotches) {
  const window::WindowHandle handle = CreateMainWindow();
  const WheelCase cases[] = {
      {plat::input::kRawMouseWheel, -240, -2, 0},
      {plat::input::kRawMouseWheel, 60, 0, 0},
      {plat::input::kRawMouseWheel, 359, 2, 0},
      {plat::input::kRawMouseHorizontalWheel, -120, 0, -1},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.data);
    input()->wheelDelta = 0;
    input()->horizontalWheelDelta = 0;
    const auto record = plat::input::PostRawInputForTests(plat::input::MakeRawMouseInput(0, c.buttonFlags, c.data, 3, 4));
    // Foreground input has to reach the default procedure as well, which in Win32 does the
    // clean-up for it.
    EXPECT_TRUE(PassedOn(handle, window::kMessageInput, plat::input::kRawInputForeground,
                         static_cast<int64_t>(record)));
    EXPECT_EQ(input()->wheelDelta, c.wheel);
    EXPECT_EQ(input()->horizontalWheelDelta, c.horizontal);
  }
  // Input meant for another application is dropped at once.
  input()->wheelDelta = 0;
  const auto record = plat::input::PostRawInputForTests(
      plat::input::MakeRawMouseInput(0, plat::input::kRawMouseWheel, 240, 0, 0));
  EXPECT_FALSE(PassedOn(handle, window::kMessageInput, plat::input::kRawInputSink, static_cast<int64_t>(record)));
  EXPECT_EQ(input()->wheelDelta, 0);
}

// The messages in "before" are sent to the window first, as pairs of message and wParam, to bring
// it into the state under test. An answer of 1 makes the system drop the hooked message, and 0
// lets it through.
struct HookCase {
  const char* name;
  uint32_t hookedMessage;
  std::vector<std::pair<uint32_t, uint64_t>> before;
  bool overlay;
  int64_t answer;
};

// The hook and the window procedure share state: the procedure notes an open menu or a caption
// drag, and the hook reads it. A drag starts with a non-client move over the caption followed by a
// press there, and the button's release ends it. The same two messages over the client area start
// none, so the move is still swallowed.
TEST_F(MainWin32Test, TheMouseHookSwallowsSystemMovesUnlessAMenuADragOrTheOverlayNeedsThem) {
  const window::WindowHandle handle = CreateMainWindow();
  const HookCase cases[] = {
      {"plain move", window::kMessageMouseMove, {}, false, 1},
      {"button", window::kMessageLButtonDown, {}, false, 0},
      {"menu open", window::kMessageMouseMove, {{window::kMessageInitMenuPopup, 0}}, false, 0},
      {"caption drag",
       window::kMessageMouseMove,
       {{window::kMessageNcMouseMove, window::kHitCaption}, {window::kMessageNcLButtonDown, window::kHitCaption}},
       false,
       0},
      {"drag ended",
       window::kMessageMouseMove,
       {{window::kMessageNcMouseMove, window::kHitCaption},
        {window::kMessageNcLButtonDown, window::kHitCaption},
        {window::kMessageLButtonUp, 0}},
       false,
       1},
      {"press outside the caption",
       window::kMessageMouseMove,
       {{window::kMessageNcMouseMove, window::kHitClient}, {window::kMessageNcLButtonDown, window::kHitClient}},
       false,
       1},
      {"overlay", window::kMessageMouseMove, {}, true, 0},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The menu and drag notes outlive a message, so without this the "menu open" case would change
    // the answers of those after it.
    vrx::ResetWindowProcState();
    for (const auto& [message, wParam] : c.before) Send(handle, message, wParam);
    vrx::store::steam::Manager* store = nullptr;
    if (c.overlay) {
      store = new vrx::store::steam::Manager();
      vrx::store::steam::Manager::SetInstance(store);
      ASSERT_TRUE(store->Initialize());
      plat::store::QueueOverlayActivatedForTests(true);
      // The overlay notice is only queued before this; the store manager learns of it when the
      // callbacks run.
      store->RunCallbacks();
    }
    window::MouseHookInfo info;
    EXPECT_EQ(vrx::MouseHookProc(window::kHookAction, c.hookedMessage, reinterpret_cast<int64_t>(&info)), c.answer);
    // Deleting null is harmless, so cases without the overlay take this path too. The instance is
    // cleared so that the next case does not find the deleted manager.
    delete store;
    vrx::store::steam::Manager::SetInstance(nullptr);
  }
}

// Writes its calls to the shared event list, which the test empties with each Take, so each step
// sees only its own plays and stops.
class RecordingPlayer : public movie_test::Player {
 public:
  bool Play() override {
    Events().Add("play");
    return true;
  }
  bool Stop() override {
    Events().Add("stop");
    return true;
  }
};

int64_t DialogProc(window::WindowHandle handle, uint32_t message, uint64_t wParam, int64_t lParam) {
  return window::DefWindowProc(handle, message, wParam, lParam);
}

TEST_F(MainWin32Test, ActivationChangesStopAndRestartTheApplication) {
  const window::WindowHandle handle = StartFramework();
  auto* movies = new vrx::video::Manager();
  vrx::video::Manager::SetInstance(movies);
  movies->players[2] = new RecordingPlayer();
  window::WindowClass dialogClass;
  dialogClass.proc = DialogProc;
  dialogClass.className = "Dialog";
  window::RegisterClass(dialogClass);
  // The focus is expected to go to this window when the application returns. The second dialog has
  // the same class and is created later, so neither the class nor the order of creation can
  // explain the choice, only the title.
  const window::WindowHandle dialog = window::CreateWindow("Dialog", "FileDialog: open", 0, 0, 0, 100, 100, 0, false, 0);
  window::CreateWindow("Dialog", "Other", 0, 0, 0, 100, 100, 0, false, 0);
  input()->rawKeyDown[65] = 1;

  // Losing activation also clears held keys, since their release would go to another application
  // and the key would seem stuck down.
  Send(handle, window::kMessageActivateApp, 0);
  EXPECT_FALSE(framework()->active.load());
  EXPECT_TRUE(application()->inactive);
  EXPECT_TRUE(application()->cursorShown);
  EXPECT_EQ(input()->windowActive, 0);
  EXPECT_EQ(input()->rawKeyDown[65], 0);
  EXPECT_EQ(Events().Take(), std::vector<std::string>{"stop"});

  // Set to 0 so that the 1 below must come from the activation itself.
  input()->blockNextFrame = 0;
  Send(handle, window::kMessageActivateApp, 1);
  EXPECT_TRUE(framework()->active.load());
  EXPECT_FALSE(application()->inactive);
  EXPECT_EQ(input()->windowActive, 1);
  EXPECT_EQ(input()->blockNextFrame, 1);
  EXPECT_EQ(window::GetFocus(), dialog);
  EXPECT_EQ(Events().Take(), std::vector<std::string>{"play"});

  // Work that goes on in the background keeps the application running.
  framework()->runInBackground.store(true);
  // The application is still told that it is inactive, but the framework stays active and the
  // movie is not stopped.
  Send(handle, window::kMessageActivateApp, 0);
  EXPECT_TRUE(framework()->active.load());
  EXPECT_TRUE(Events().Take().empty());
  EXPECT_TRUE(application()->inactive);

  delete movies;
  vrx::video::Manager::SetInstance(nullptr);
}

TEST_F(MainWin32Test, TheCursorIsConfinedToTheClientAreaOnlyWhenWanted) {
  const window::WindowHandle handle = CreateMainWindow();
  window::SetForegroundWindow(handle);
  window::Rect clip;

  // The confinement is worked out anew on each mouse move, so each change of a flag is followed by
  // one before the clip is read.
  application()->cursorShown = false;
  Send(handle, window::kMessageMouseMove);
  ASSERT_TRUE(window::GetClipCursor(&clip));
  EXPECT_EQ(clip.left, window::kFrameBorder);
  EXPECT_EQ(clip.top, window::kFrameBorder + window::kCaptionHeight);
  EXPECT_EQ(clip.right - clip.left, 1920);
  EXPECT_EQ(clip.bottom - clip.top, 1080);

  application()->cursorShown = true;
  Send(handle, window::kMessageMouseMove);
  EXPECT_FALSE(window::GetClipCursor(&clip));
  application()->confineShownCursor = true;
  Send(handle, window::kMessageMouseMove);
  EXPECT_TRUE(window::GetClipCursor(&clip));

  // Confining the shown cursor is still on here and the window is still in front, so only the
  // disabled mouse can explain the release. The flag is turned back on before the foreground check
  // for the same reason.
  input()->keyboardMouseEnabled = 0;
  Send(handle, window::kMessageMouseMove);
  EXPECT_FALSE(window::GetClipCursor(&clip));
  input()->keyboardMouseEnabled = 1;
  window::SetForegroundWindow(0);
  Send(handle, window::kMessageMouseMove);
  EXPECT_FALSE(window::GetClipCursor(&clip));
}

TEST_F(MainWin32Test, SystemMessagesTheWindowAnswersItself) {
  const window::WindowHandle handle = CreateMainWindow();
  // Windows uses the low four bits of a system command for itself, so the handler must mask them
  // before comparing. The added 0x5 checks this.
  EXPECT_FALSE(PassedOn(handle, window::kMessageSysCommand, window::kSysCommandKeyMenu | 0x5));
  EXPECT_EQ(Send(handle, window::kMessageSysCommand, window::kSysCommandKeyMenu), 0);
  EXPECT_TRUE(PassedOn(handle, window::kMessageSysCommand, 0xF020));
  EXPECT_FALSE(PassedOn(handle, window::kMessageActivate, 1));

  // The limits are widened as far as they go, so a window may grow beyond the desktop. The message
  // still reaches the default procedure.
  window::MinMaxInfo info;
  EXPECT_TRUE(PassedOn(handle, window::kMessageGetMinMaxInfo, 0, reinterpret_cast<int64_t>(&info)));
  EXPECT_EQ(info.minTrackSize.x, 0);
  EXPECT_EQ(info.maxTrackSize.x, 0x7FFFFFFF);
  EXPECT_EQ(info.maxTrackSize.y, 0x7FFFFFFF);

  EXPECT_TRUE(PassedOn(handle, window::kMessageInputLangChange, 0, static_cast<int64_t>(plat::input::kLayoutGerman)));
}

TEST_F(MainWin32Test, TheSettingsFollowTheWindowToAnotherDisplay) {
  plat::display::MonitorConfig second = plat::display::GetModelForTests().monitors[0];
  second.handle = 2;
  second.deviceName = "\\\\.\\DISPLAY2";
  second.primary = false;
  second.rect = plat::display::Rect{1920, 0, 3840, 1080};
  // Both displays are in the model before the start. The second lies to the right of the first,
  // from x 1920 to 3840.
  plat::display::GetModelForTests().monitors.push_back(second);
  const window::WindowHandle handle = StartFramework();
  device()->ApplyDisplaySettings();
  vrx::GraphicsSetting& settings = device()->GetSettings();
  ASSERT_STREQ(settings.display_name.CStr(), "\\\\.\\DISPLAY1");

  // A change of the desktop on the same display: the window is nudged, HDR checked again.
  settings.hdr = true;
  const window::Rect before = WindowRect(handle);
  EXPECT_TRUE(PassedOn(handle, window::kMessageDisplayChange));
  const std::vector<window::PositionCall>& moves = window::FindWindowRecord(handle)->positions;
  ASSERT_GE(moves.size(), 2u);
  // The nudge is one pixel to the right and back, so the last two position calls are left + 1 and
  // left, and the window ends where it was.
  EXPECT_EQ(moves[moves.size() - 2].x, before.left + 1);
  EXPECT_EQ(moves.back().x, before.left);
  EXPECT_FALSE(settings.hdr);

  // The end of a drag onto the second display makes it the settings' display.
  settings.hdr = true;
  // These two messages mark a caption drag as begun. The move to x 2000 then puts the window on
  // the second display, but the settings follow only when the drag ends.
  Send(handle, window::kMessageNcMouseMove, window::kHitCaption);
  Send(handle, window::kMessageNcLButtonDown, window::kHitCaption);
  window::SetWindowPos(handle, window::kInsertTop, 2000, 100, 800, 600, window::kPosNoZOrder);
  EXPECT_TRUE(PassedOn(handle, window::kMessageExitSizeMove));
  EXPECT_STREQ(settings.display_name.CStr(), "\\\\.\\DISPLAY2");
  EXPECT_FALSE(settings.hdr);
  window::MouseHookInfo info;
  // The answer is 1 only if the end of the drag also cleared the drag note; during a drag the hook
  // answers 0.
  EXPECT_EQ(vrx::MouseHookProc(window::kHookAction, window::kMessageMouseMove, reinterpret_cast<int64_t>(&info)), 1);
}

TEST_F(MainWin32Test, ClosingSavesTheStateAndEndsTheLoop) {
  const window::WindowHandle handle = StartFramework();
  vrx::CreateUserFolder();
  // Closing must clear this flag as well, because while it is set a deactivation leaves the
  // framework active.
  framework()->runInBackground.store(true);
  EXPECT_EQ(Send(handle, window::kMessageClose), 0);
  // The window is gone by the time the close returns, so its rectangle has to be saved before it
  // is destroyed.
  EXPECT_EQ(window::FindWindowRecord(handle), nullptr);
  EXPECT_TRUE(plat::IsFile(StatePath()));
  EXPECT_FALSE(framework()->active.load());
  EXPECT_FALSE(framework()->runInBackground.load());
  window::Message message;
  ASSERT_TRUE(window::PeekMessage(&message, window::kPeekRemove));
  EXPECT_EQ(message.message, window::kMessageQuit);
  EXPECT_EQ(message.wParam, 0u);
}

class WinMainTest : public MainWin32Test {
 protected:
  void SetUp() override {
    // The base set-up comes first, as the framework changed below belongs to the fixture.
    MainWin32Test::SetUp();
    // Every pass of the loop runs a frame, whatever the clock says.
    framework()->unpaced.store(true);
  }

  // Runs the entry sequence; `atFrame` acts on the main thread at the start of every frame.
  int Run(const char* commandLine, const std::function<void(int frame)>& atFrame) {
    // Frames are counted from 1, before the callback acts. The callback refers to this local,
    // which lives until WinMain has returned.
    int frames = 0;
    application()->onBeginFrame = [&] { atFrame(++frames); };
    const int exitCode = vrx::WinMain(commandLine, window::kShowDefault);
    framesSeen = frames;
    return exitCode;
  }

  // What the entry sequence leaves behind: nothing.
  void ExpectEverythingReleased() {
    EXPECT_EQ(vrx::store::steam::Manager::GetInstance(), nullptr);
    EXPECT_FALSE(plat::store::IsRunning());
    EXPECT_EQ(window::GetLiveImeContextCountForTests(), 0u);
    EXPECT_TRUE(window::ListWindows().empty());
    EXPECT_EQ(plat::d3d11::Environment::Get().GetLiveObjectCount(), 0);
    // In Win32 a class name that is still registered cannot be registered again, so success here
    // means the run unregistered its own. The check leaves a class and a hook behind itself, so it
    // must come last, before the fixture is torn down.
    window::WindowClass windowClass;
    windowClass.proc = vrx::WindowProc;
    windowClass.className = vrx::kWindowClassName;
    EXPECT_TRUE(window::RegisterClass(windowClass));
    EXPECT_NE(window::SetWindowsHookEx(window::kHookMouse, vrx::MouseHookProc, 0, 0), 0u);
  }

  // Set when Run returns; it stays 0 if the start-up failed before the first frame.
  int framesSeen = 0;
};

TEST_F(WinMainTest, ClosingTheWindowEndsTheProgramCleanly) {
  plat::store::SetRecordingForTests(true);
  vrx::InputVector mouseAtLastFrame;
  const int exitCode = Run("-first  -second", [&](int frame) {
    EXPECT_TRUE(framework()->active.load());
    if (frame == 2) {
      // A default point is the client's origin, so after the conversion the cursor lands 40 and 30
      // pixels inside the client area.
      window::Point cursor;
      window::ClientToScreen(application()->window, &cursor);
      window::SetCursorPos(cursor.x + 40, cursor.y + 30);
    }
    if (frame == 4) {
      mouseAtLastFrame = input()->mouse->position;
      // Posted and not sent, so the window is not destroyed in the middle of the frame; the loop
      // takes the message afterwards and no fifth frame runs.
      window::PostMessage(application()->window, window::kMessageClose, 0, 0);
    }
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(framesSeen, 4);
  // The mouse reads the cursor through the window, in client pixels.
  EXPECT_EQ(mouseAtLastFrame.x, 40.0f);
  EXPECT_EQ(mouseAtLastFrame.y, 30.0f);
  EXPECT_TRUE(plat::IsDirectory(UserFolder() + "/scene"));
  EXPECT_TRUE(plat::IsFile(StatePath()));
  EXPECT_EQ(plat::store::GetCallLogForTests().back(), "Shutdown");
  ExpectEverythingReleased();
}

TEST_F(WinMainTest, TheLoopSendsItsOwnMouseMovesOnlyOverTheClientArea) {
  // While the cursor is hidden, a mouse move confines it to the client area.
  window::Rect clip;
  // Both flags start with the opposite of the expected value, so the test cannot pass if the
  // frames never ran.
  bool clippedOverCaption = true;
  bool clippedOverClient = false;
  Run("", [&](int frame) {
    window::Point client;
    window::ClientToScreen(application()->window, &client);
    // Five pixels above the client area, which is still on the caption. Each frame first reads the
    // effect of the previous position and only then moves the cursor on.
    if (frame == 2) window::SetCursorPos(client.x + 50, client.y - 5);
    if (frame == 3) {
      clippedOverCaption = window::GetClipCursor(&clip);
      window::SetCursorPos(client.x + 50, client.y + 5);
    }
    if (frame == 4) {
      clippedOverClient = window::GetClipCursor(&clip);
      window::PostQuitMessage(0);
    }
  });
  EXPECT_FALSE(clippedOverCaption);
  EXPECT_TRUE(clippedOverClient);
}

TEST_F(WinMainTest, TheQuitMessageCarriesTheExitCode) {
  EXPECT_EQ(Run("", [](int frame) {
              if (frame == 2) window::PostQuitMessage(7);
            }),
            7);
  EXPECT_EQ(framesSeen, 2);
  ExpectEverythingReleased();
}

TEST_F(WinMainTest, TheRestoredWindowStateIsUsedBeforeTheFirstFrame) {
  WriteState(R"({"window_rect": {"left": 40, "top": 30, "right": 1000, "bottom": 600, "state": 3}})");
  // Copied out during the frame, because the window's record no longer exists once WinMain
  // returns.
  window::PositionCall restored;
  int32_t shown = -1;
  Run("", [&](int) {
    const window::WindowRecord* record = window::FindWindowRecord(application()->window);
    // The first position and first show command are read, not the latest, as these are what
    // happened before any frame. The stored edges give 1000 - 40 = 960 by 600 - 30 = 570.
    restored = record->positions.front();
    shown = record->showCommands.front();
    window::PostQuitMessage(0);
  });
  EXPECT_EQ(restored.x, 40);
  EXPECT_EQ(restored.y, 30);
  EXPECT_EQ(restored.width, 960);
  EXPECT_EQ(restored.height, 570);
  // Outside editor mode the window shows with the default command whatever was stored.
  EXPECT_EQ(shown, window::kShowDefault);
}

// Binary mode keeps line ends as they are, so the comparison is byte for byte. A file that cannot
// be opened gives an empty string.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// With a long user folder the path itself is the obstacle and the stored content is good. The
// message is the text expected right before the state file's path; null means none is checked.
struct HostileCase {
  const char* name;
  bool longUserFolder;
  std::string stored;  // the state file before the run
  bool keptAsItWas;    // else the run replaces it with a good one
  const char* message;
};

// Each case must start, run three frames and exit with 0, whatever the file holds. Afterwards the
// file is either unchanged or replaced by one whose size fits the 1920x1080 monitor.
TEST_F(WinMainTest, HostileUserFilesEndInFramesOrAClearMessageAndKeepTheLastGoodFile) {
  const std::string good = R"({"window_rect": {"left": 40, "top": 30, "right": 1000, "bottom": 600, "state": 1}})";
  const HostileCase cases[] = {
      {"oversized stored window", false,
       R"({"window_rect": {"left": 0, "top": 0, "right": 20000, "bottom": 20000, "state": 1}})", false, nullptr},
      {"corrupt state file", false, R"({"window_rect": {"left": 4)", false, nullptr},
      // Refused unread, and said so, then replaced at the end of the run.
      {"state file over a mebibyte", false,
       R"({"window_rect": {"left": 40, "top": 30, "right": 1000, "bottom": 600, "state": 1}, "pad": ")" +
           std::string(1 << 20, ' ') + R"("})",
       false, "The window state is not read: it is larger than 1048576 bytes: "},
      // The state's path does not fit a stream: neither read nor written, and said so.
      {"user folder too long to read from", true, good, true,
       "The window state is neither read nor saved: its path is longer than 511 bytes: "},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs the whole program, so it gets a fresh fixture. The first tear-down pairs with
    // the set-up the test framework made, and its final tear-down pairs with the last set-up here.
    TearDown();
    SetUp();
    std::string savedGames = savedGames_.Path();
    if (c.longUserFolder) {
      // Three folder names of 200 letters with their slashes add 603 characters, which passes the
      // 511-byte limit for the whole path while each single name stays short enough to create.
      for (const char letter : {'a', 'b', 'c'}) savedGames += "/" + std::string(200, letter);
      ASSERT_TRUE(plat::CreateDirectories(savedGames));
    }
    // Must be in place before the run, and lasts until the end of this pass of the loop.
    test::EnvironmentOverride savedGamesVariable("VRX_SAVED_GAMES_DIR", savedGames.c_str());
    const std::string folder = savedGames + "/Vesmar/vrx_app";
    const std::string state = folder + "/state.json";
    ASSERT_TRUE(plat::CreateDirectories(folder));
    ASSERT_TRUE(plat::WriteFileAtomically(state, c.stored.data(), c.stored.size()));

    test::OutputCapture capture;
    uint32_t widestBackBuffer = 0;
    const int exitCode = Run("", [&](int frame) {
      // The maximum over the frames is kept, so an oversized buffer in one frame is noticed even
      // if a later one is smaller.
      widestBackBuffer = std::max(widestBackBuffer, device()->GetSwapChainDesc().bufferDesc.width);
      if (frame == 3) window::PostMessage(application()->window, window::kMessageClose, 0, 0);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(framesSeen, 3);
    EXPECT_LE(widestBackBuffer, 1920u);
    if (c.message != nullptr) {
      EXPECT_NE(capture.StandardOutput().find(c.message + state), std::string::npos) << capture.StandardOutput();
    }

    if (c.keptAsItWas) {
      EXPECT_EQ(ReadWholeFile(state), c.stored);
    } else {
      vrx::JSONImplText saved;
      ASSERT_EQ(saved.Load(state.c_str(), 0), 0);
      const vrx::JSON rect = saved.Find("window_rect");
      // A missing edge reads as 0. With both edges missing the width is 0 and fails the check
      // below, so an incomplete file does not pass as good.
      const int32_t width = vrx::JSON::GetInt(rect, "right", 0) - vrx::JSON::GetInt(rect, "left", 0);
      const int32_t height = vrx::JSON::GetInt(rect, "bottom", 0) - vrx::JSON::GetInt(rect, "top", 0);
      EXPECT_GT(width, 0);
      EXPECT_LE(width, 1920);
      EXPECT_GT(height, 0);
      EXPECT_LE(height, 1080);
    }
    // Nothing half-written is left beside it.
    std::vector<plat::DirectoryEntry> entries;
    ASSERT_TRUE(plat::ListDirectory(folder, &entries));
    std::vector<std::string> names;
    for (const plat::DirectoryEntry& entry : entries) names.push_back(entry.name);
    // Sorted because a folder listing has no promised order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"scene", "state.json"}));
  }
}

TEST_F(WinMainTest, StartUpBuildsTheBuffersAndTheMainTargetsOnce) {
  // Put in place before the run so that it also counts the targets made during start-up.
  auto* recording = new test::RecordingDevice();
  test::ReplaceSingleton<vrx::RenderDevice>(recording);
  // Starts at 1 so that the expected 0 must have been read during a frame. Both values are copied
  // there because the entry sequence releases its device before it returns.
  uint32_t resizes = 1;
  int targets = 0;
  Run("", [&](int frame) {
    if (frame < 3) return;
    resizes = device()->GetSwapChain()->GetResizeCount();
    targets = recording->renderTargetsCreated;
    window::PostQuitMessage(0);
  });
  EXPECT_EQ(framesSeen, 3);
  EXPECT_EQ(resizes, 0u);
  EXPECT_EQ(targets, 2);  // the scene's colour and depth
}

TEST_F(WinMainTest, StartUpFailuresEndTheProgramWithOne) {
  // The store, the window and the device fail in turn, each in a fresh fixture, so each failure
  // has to undo exactly what was set up before it.
  plat::store::Config config;
  config.initResult = 1;
  plat::store::ConfigureForTests(config);
  EXPECT_EQ(Run("", [](int) {}), 1);
  EXPECT_TRUE(window::ListWindows().empty());
  ExpectEverythingReleased();

  TearDown();
  SetUp();
  window::SetWindowCreationFailsForTests(true);
  EXPECT_EQ(Run("", [](int) {}), 1);
  // Window creation works again from here on, so the failure does not reach the next case.
  window::SetWindowCreationFailsForTests(false);
  ExpectEverythingReleased();

  TearDown();
  SetUp();
  plat::d3d11::Environment::Get().FailCall(plat::d3d11::Call::CreateDevice);
  EXPECT_EQ(Run("", [](int) {}), 1);
  EXPECT_EQ(framesSeen, 0);
  // The application is finalised even though no frame was ever run.
  EXPECT_EQ(Events().Take(), std::vector<std::string>{"Finalize"});
  ExpectEverythingReleased();
}

}  // namespace

}  // namespace main_win32_test

#include "platform/display/plat_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/plat_window_record.h"

namespace plat_display_test {

namespace {

namespace display = plat::display;
namespace window = plat::window;

// Two monitors side by side: a primary 1920x1080 one and a 2560x1440 one on its right.
class DisplayStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    display::ResetDisplayForTests();
    // Set after the reset, on the fresh model; the mode test reads the changes back and later
    // turns this off.
    display::GetModelForTests().recordChanges = true;
    window::ResetWindowsForTests();
    display::MonitorConfig second;
    second.handle = 7;
    second.deviceName = "\\\\.\\DISPLAY2";
    second.friendlyName = L"ワイド";
    // The left edge meets the primary's right edge at 1920, and 1920 + 2560 gives 4480.
    second.rect = display::Rect{1920, 0, 4480, 1440};
    // Order matters: settings are looked up by index, and index 2 is the 144 Hz mode that also
    // serves as desktop and current mode.
    second.modes = {{32, 1920, 1080, 60}, {32, 2560, 1440, 60}, {32, 2560, 1440, 144}};
    second.desktopMode = second.currentMode = display::DeviceMode{32, 2560, 1440, 144};
    display::GetModelForTests().monitors.push_back(second);
  }
};

TEST_F(DisplayStandIn, MonitorsAnswerWithTheirNamesRectanglesAndPaths) {
  std::vector<display::MonitorHandle> seen;
  // A lambda without captures is used as the callback, so the result vector travels through the
  // context pointer. Returning true lets the enumeration go on to the second monitor.
  ASSERT_TRUE(display::EnumDisplayMonitors(
      [](display::MonitorHandle monitor, const display::Rect&, void* context) {
        static_cast<std::vector<display::MonitorHandle>*>(context)->push_back(monitor);
        return true;
      },
      &seen));
  EXPECT_EQ(seen, (std::vector<display::MonitorHandle>{1, 7}));

  display::MonitorInfo info;
  ASSERT_TRUE(display::GetMonitorInfo(7, &info));
  EXPECT_STREQ(info.deviceName, "\\\\.\\DISPLAY2");
  EXPECT_EQ(info.monitor.left, 1920);
  EXPECT_EQ(info.flags, 0u);
  ASSERT_TRUE(display::GetMonitorInfo(1, &info));
  EXPECT_EQ(info.flags, display::kMonitorInfoPrimary);
  EXPECT_FALSE(display::GetMonitorInfo(99, &info));

  // A rectangle goes to the monitor holding most of it; one off every monitor to the primary.
  EXPECT_EQ(display::MonitorFromRect(display::Rect{1800, 0, 2400, 100}, true), 7u);
  EXPECT_EQ(display::MonitorFromRect(display::Rect{-900, -900, -100, -100}, true), 1u);
  // The flag decides what a rectangle off every monitor gets: the primary's handle with true, 0
  // with false.
  EXPECT_EQ(display::MonitorFromRect(display::Rect{-900, -900, -100, -100}, false), 0u);

  uint32_t count = 0;
  ASSERT_TRUE(display::GetDisplayConfigBufferSizes(&count));
  ASSERT_EQ(count, 2u);
  display::DisplayConfigPath paths[2];
  // Room for one path is too little for two. The call fails but writes the needed count back, so
  // the same variable serves the second call.
  uint32_t room = 1;
  EXPECT_FALSE(display::QueryDisplayConfig(&room, paths));
  EXPECT_EQ(room, 2u);
  ASSERT_TRUE(display::QueryDisplayConfig(&room, paths));
  wchar_t name[display::kFriendlyNameCapacity];
  ASSERT_TRUE(display::GetSourceDeviceName(paths[1], name));
  EXPECT_EQ(std::wstring(name), L"\\\\.\\DISPLAY2");
  ASSERT_TRUE(display::GetTargetFriendlyName(paths[1], name));
  EXPECT_EQ(std::wstring(name), L"ワイド");
  // The paths were fetched earlier and stay in use; the name lookup still sees a switch set in the
  // model afterwards.
  display::GetModelForTests().monitors[1].friendlyNameFails = true;
  EXPECT_FALSE(display::GetTargetFriendlyName(paths[1], name));
  display::GetModelForTests().queryDisplayConfigFails = true;
  EXPECT_FALSE(display::GetDisplayConfigBufferSizes(&count));
}

TEST_F(DisplayStandIn, ModeChangesFollowTheListAndAreRecorded) {
  const char* name = "\\\\.\\DISPLAY2";
  display::DeviceMode mode;
  ASSERT_TRUE(display::EnumDisplaySettings(name, 2, &mode));
  EXPECT_EQ(mode.frequency, 144u);
  // Three modes are listed, so index 3 is past the end and stops an enumeration.
  EXPECT_FALSE(display::EnumDisplaySettings(name, 3, &mode));
  EXPECT_FALSE(display::EnumDisplaySettings("\\\\.\\DISPLAY9", 0, &mode));

  // Only a listed mode is taken; it resizes the monitor until the desktop mode comes back.
  const display::DeviceMode unlisted{32, 1280, 720, 60};
  // The refused change is recorded too, with its result, as changes[0] shows below.
  EXPECT_EQ(display::ChangeDisplaySettingsEx(name, &unlisted, display::kChangeFullscreen), display::kDispChangeBadMode);
  const display::DeviceMode listed{32, 1920, 1080, 60};
  EXPECT_EQ(display::ChangeDisplaySettingsEx(name, &listed, display::kChangeFullscreen),
            display::kDispChangeSuccessful);
  ASSERT_TRUE(display::EnumDisplaySettings(name, display::kEnumCurrentSettings, &mode));
  EXPECT_EQ(mode.width, 1920u);
  // The registry setting still gives the desktop mode, 2560 wide, while the current one has become
  // 1920; this is what a restore goes back to.
  ASSERT_TRUE(display::EnumDisplaySettings(name, display::kEnumRegistrySettings, &mode));
  EXPECT_EQ(mode.width, 2560u);
  display::MonitorInfo info;
  ASSERT_TRUE(display::GetMonitorInfo(7, &info));
  // The monitor keeps its left edge and takes the new size, so its right edge moves from 4480 to
  // 3840.
  EXPECT_EQ(info.monitor.right, 1920 + 1920);
  EXPECT_EQ(info.monitor.bottom, 1080);

  // A null device and null mode mean a restore, recorded below with the restore flag and an empty
  // device name.
  EXPECT_EQ(display::ChangeDisplaySettingsEx(nullptr, nullptr, 0), display::kDispChangeSuccessful);
  ASSERT_TRUE(display::GetMonitorInfo(7, &info));
  EXPECT_EQ(info.monitor.right, 1920 + 2560);

  // A reference to the model's own list, so the last size check sees whether the unrecorded change
  // was added.
  const std::vector<display::ModeChange>& changes = display::GetModelForTests().changes;
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].result, display::kDispChangeBadMode);
  EXPECT_EQ(changes[1].mode.width, 1920u);
  EXPECT_EQ(changes[1].flags, display::kChangeFullscreen);
  EXPECT_TRUE(changes[2].restore);
  EXPECT_EQ(changes[2].deviceName, "");

  // Without recording the change is made and nothing is kept.
  display::GetModelForTests().recordChanges = false;
  EXPECT_EQ(display::ChangeDisplaySettingsEx(name, &listed, 0), display::kDispChangeSuccessful);
  ASSERT_TRUE(display::EnumDisplaySettings(name, display::kEnumCurrentSettings, &mode));
  EXPECT_EQ(mode.width, 1920u);
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(DisplayStandIn, WindowRecordKeepsStyleGeometryShowStateAndPostedMessages) {
  const uint32_t captioned = window::kStyleCaption | window::kStyleSysMenu | window::kStyleVisible;
  // The rectangle is the outer one: 900 - 100 = 800 wide and 700 - 50 = 650 tall.
  const window::WindowHandle handle = window::CreateWindowRecord(captioned, true, window::Rect{100, 50, 900, 700});
  window::Rect rect;
  ASSERT_TRUE(window::GetClientRect(handle, &rect));
  // 800 wide less two borders; 650 tall less the borders, the title bar and the menu.
  EXPECT_EQ(rect.right, 800 - 2 * window::kFrameBorder);
  EXPECT_EQ(rect.bottom, 650 - 2 * window::kFrameBorder - window::kCaptionHeight - window::kMenuHeight);

  // The reverse of the client calculation: a client area at the origin grows outwards, so left and
  // top turn negative.
  window::Rect outer{0, 0, 640, 360};
  ASSERT_TRUE(window::AdjustWindowRect(&outer, captioned, true));
  EXPECT_EQ(outer.left, -window::kFrameBorder);
  EXPECT_EQ(outer.top, -window::kFrameBorder - window::kCaptionHeight - window::kMenuHeight);
  // A popup without a menu has no frame to add, so the rectangle stays as it was.
  window::Rect popup{0, 0, 640, 360};
  window::AdjustWindowRect(&popup, window::kStylePopup, false);
  EXPECT_EQ(popup.right, 640);
  EXPECT_EQ(popup.top, 0);

  EXPECT_EQ(window::SetWindowStyle(handle, window::kStylePopup), captioned);
  // Takes a position and a size, not two corners: 1920 + 2560 puts the right edge at 4480. The
  // window then covers the second monitor exactly, hence handle 7.
  ASSERT_TRUE(window::SetWindowPos(handle, window::kInsertNotTopmost, 1920, 0, 2560, 1440,
                                   window::kPosShowWindow | window::kPosFrameChanged));
  ASSERT_TRUE(window::GetWindowRect(handle, &rect));
  EXPECT_EQ(rect.left, 1920);
  EXPECT_EQ(rect.right, 4480);
  EXPECT_EQ(window::MonitorFromWindow(handle, window::kMonitorDefaultToPrimary), 7u);
  window::WindowRecord* record = window::FindWindowRecord(handle);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->visible);
  // Creating the window adds no entry; the single one comes from SetWindowPos.
  ASSERT_EQ(record->positions.size(), 1u);
  EXPECT_EQ(record->positions[0].flags, window::kPosShowWindow | window::kPosFrameChanged);

  // A minimised window has no client area.
  window::ShowWindow(handle, window::kShowMinNoActive);
  ASSERT_TRUE(window::GetClientRect(handle, &rect));
  EXPECT_EQ(rect.right, 0);
  EXPECT_TRUE(record->minimized);

  // The message is kept in the record for inspection, and an unknown handle is refused.
  ASSERT_TRUE(window::PostMessage(handle, window::kMessageSize, window::kSizeRestored, 0));
  ASSERT_EQ(record->posted.size(), 1u);
  EXPECT_EQ(record->posted[0].message, window::kMessageSize);
  EXPECT_FALSE(window::PostMessage(handle + 100, window::kMessageSize, 0, 0));

  // Ends the record's life: the pointer taken earlier must not be used after this.
  EXPECT_TRUE(window::DestroyWindowRecord(handle));
  EXPECT_EQ(window::FindWindowRecord(handle), nullptr);
}

}  // namespace

}  // namespace plat_display_test

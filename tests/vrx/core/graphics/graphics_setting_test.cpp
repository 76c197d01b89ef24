/*
 * Checks how a graphics settings record is filled, bounded and written back. ReadMembers takes
 * values already parsed, while Read takes them from the "Graphics" object of a JSON document;
 * ToMembers and Write go the other way. The tests mostly start from Customised(), whose values
 * differ from the defaults, so that a field left alone can be told from one that was reset.
 * ExpectSame then compares whole records after a round trip or a refused read.
 */
#include "core/graphics/graphics_setting.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/file/json/json_impl_text.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"

namespace graphics_setting_test {

namespace {

// A record far from every default, so that each default shows.
vrx::GraphicsSetting Customised() {
  // Every value here must also lie within its allowed range: the round-trip tests expect the
  // record back unchanged, and a bounded value would break them. The frame-rate limit of 999 is
  // the highest that passes.
  vrx::GraphicsSetting setting;
  setting.display_name = "\\\\.\\DISPLAY3";
  setting.window_mode = 0;
  setting.width = 1280;
  setting.height = 720;
  setting.refresh_rate = 144;
  setting.frame_rate_limit = 999;
  setting.vsync = false;
  setting.hdr = true;
  setting.hdr_peak_brightness = 1000.0f;
  setting.hdr_ui_brightness = 0.5f;
  return setting;
}

// Floats are compared exactly, which holds because 1000 and 0.5 have exact binary forms. EXPECT is
// used throughout, so one run reports each field that differs.
void ExpectSame(const vrx::GraphicsSetting& a, const vrx::GraphicsSetting& b) {
  EXPECT_STREQ(a.display_name.CStr(), b.display_name.CStr());
  EXPECT_EQ(a.window_mode, b.window_mode);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.refresh_rate, b.refresh_rate);
  EXPECT_EQ(a.frame_rate_limit, b.frame_rate_limit);
  EXPECT_EQ(a.vsync, b.vsync);
  EXPECT_EQ(a.hdr, b.hdr);
  EXPECT_EQ(a.hdr_peak_brightness, b.hdr_peak_brightness);
  EXPECT_EQ(a.hdr_ui_brightness, b.hdr_ui_brightness);
}

TEST(GraphicsSetting, MissingMembersTakeDefaultsWhileNameAndResolutionStay) {
  vrx::GraphicsSetting setting = Customised();
  vrx::GraphicsSettingMembers members;
  // Two flags guard the data: present says that the object itself was found, has_resolution that
  // it held a size. Here the second stays unset, so the record keeps its 1280 by 720.
  members.present = true;
  members.vsync = false;
  ASSERT_TRUE(setting.ReadMembers(members));
  EXPECT_STREQ(setting.display_name.CStr(), "\\\\.\\DISPLAY3");
  EXPECT_EQ(setting.width, 1280u);
  EXPECT_EQ(setting.height, 720u);
  EXPECT_EQ(setting.window_mode, 2);
  EXPECT_EQ(setting.refresh_rate, 60);
  EXPECT_EQ(setting.frame_rate_limit, 60);
  EXPECT_FALSE(setting.vsync);
  EXPECT_FALSE(setting.hdr);
  EXPECT_EQ(setting.hdr_peak_brightness, 500.0f);
  EXPECT_EQ(setting.hdr_ui_brightness, 0.75f);

  // An empty "resolution" object gives the default size.
  members.has_resolution = true;
  ASSERT_TRUE(setting.ReadMembers(members));
  EXPECT_EQ(setting.width, 1920u);
  EXPECT_EQ(setting.height, 1080u);
}

TEST(GraphicsSetting, WithoutTheObjectNothingChangesAndTheFileIsReportedBroken) {
  test::OutputCapture capture;
  vrx::GraphicsSetting setting = Customised();
  // Value-initialised members have present unset, so the read returns false before it touches the
  // record. The capture above must already exist to catch the message.
  EXPECT_FALSE(setting.ReadMembers(vrx::GraphicsSettingMembers{}));
  ExpectSame(setting, Customised());
  EXPECT_NE(capture.StandardOutput().find("Graphics setting file broken."), std::string::npos);
}

TEST(GraphicsSetting, ValuesOutsideTheirRangesAreBounded) {
  struct Case {
    int32_t windowMode, width, height, refreshRate, frameRateLimit;
    int32_t expectedMode;
    uint32_t expectedWidth, expectedHeight;
    int32_t expectedRefresh, expectedLimit;
  };
  // A window mode outside 0 to 2 reads as 2, not as the nearest bound: -1 gives 2, not 0. The
  // other values are clamped: a width of 100000 becomes 16384 and one of -1920 becomes 1, not the
  // huge number it would be as unsigned.
  const Case cases[] = {
      {1, 2560, 1440, 144, 999, 1, 2560, 1440, 144, 999},  // in range: taken as they are
      {0, 1, 1, 1, 1, 0, 1, 1, 1, 1},
      // A zero size would size nothing; a refresh rate of zero or below is the display's own; a
      // zero frame-rate limit is no limit and stays, a negative one reads as none.
      {3, 0, 0, 0, 0, 2, 1, 1, 0, 0},
      {-1, -1920, -1080, -60, -30, 2, 1, 1, 0, 0},
      {2, 100000, 70000, 100000, 5000, 2, 16384, 16384, 1000, 999},
  };
  for (const Case& c : cases) {
    // Mode and width combine into a number that differs for each row, 3560 for the first and
    // 102000 for the last, so a failure names its case.
    SCOPED_TRACE(c.windowMode * 1000 + c.width);
    vrx::GraphicsSetting setting;
    vrx::GraphicsSettingMembers members;
    members.present = true;
    members.has_resolution = true;
    members.window_mode = c.windowMode;
    members.width = c.width;
    members.height = c.height;
    members.refresh_rate = c.refreshRate;
    members.frame_rate_limit = c.frameRateLimit;
    ASSERT_TRUE(setting.ReadMembers(members));
    EXPECT_EQ(setting.window_mode, c.expectedMode);
    EXPECT_EQ(setting.width, c.expectedWidth);
    EXPECT_EQ(setting.height, c.expectedHeight);
    EXPECT_EQ(setting.refresh_rate, c.expectedRefresh);
    EXPECT_EQ(setting.frame_rate_limit, c.expectedLimit);
  }
}

TEST(GraphicsSetting, ABrightnessOutsideItsRangeIsBoundedAndANegativeOrNonFiniteOneReadsAsAbsent) {
  // Non-finite values need their own check: NaN compares false with every number, so bounding by
  // comparison alone could let it through, and infinity would otherwise end up at a bound instead
  // of the default.
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float peak, ui;
    float expectedPeak, expectedUi;
  } cases[] = {
      {1000.0f, 0.5f, 1000.0f, 0.5f},  // taken as they are
      {200.0f, 1.0f, 200.0f, 1.0f},
      {1500.0f, 0.25f, 1500.0f, 0.25f},
      // Into the option screen's ranges, 200..1500 and 0.25..1.
      {0.0f, 0.0f, 200.0f, 0.25f},
      {1e30f, 7.0f, 1500.0f, 1.0f},
      {199.5f, 1.0001f, 200.0f, 1.0f},
      {std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), 1500.0f, 0.25f},
      {-1.0f, -0.25f, 500.0f, 0.75f},
      {kInfinity, -kInfinity, 500.0f, 0.75f},
      {kNaN, -kNaN, 500.0f, 0.75f},
      {-std::numeric_limits<float>::max(), -0.0f, 500.0f, 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.peak << " " << c.ui);
    // Starting from 1000 and 0.5 shows that a rejected value is replaced by the default and does
    // not just leave the old one in place.
    vrx::GraphicsSetting setting = Customised();
    vrx::GraphicsSettingMembers members;
    members.present = true;
    members.hdr_peak_brightness = c.peak;
    members.hdr_ui_brightness = c.ui;
    ASSERT_TRUE(setting.ReadMembers(members));
    EXPECT_EQ(setting.hdr_peak_brightness, c.expectedPeak);
    EXPECT_EQ(setting.hdr_ui_brightness, c.expectedUi);
  }

  // Through a settings file, whose text cannot hold a non-finite number but can a negative or a
  // huge one.
  test::TempDir dir;
  const std::string path = dir.Join("brightness.json");
  const struct {
    float peak, ui;
    float expectedPeak, expectedUi;
  } files[] = {{-400.0f, -1.0f, 500.0f, 0.75f}, {1e30f, 0.1f, 1500.0f, 0.25f}};
  for (const auto& c : files) {
    SCOPED_TRACE(testing::Message() << "file " << c.peak << " " << c.ui);
    {
      vrx::JSONImplText settings;
      // The null name opens the unnamed root object; the named one goes inside it. Each
      // BeginObject needs its EndObject before the document is saved.
      ASSERT_EQ(settings.BeginObject(nullptr), 0);
      ASSERT_EQ(settings.BeginObject("Graphics"), 0);
      ASSERT_EQ(settings.WriteFloat("hdr_peak_brightness", c.peak), 0);
      ASSERT_EQ(settings.WriteFloat("hdr_ui_brightness", c.ui), 0);
      ASSERT_EQ(settings.EndObject(), 0);
      ASSERT_EQ(settings.EndObject(), 0);
      ASSERT_EQ(settings.Save(path.c_str(), 0), 0);
    }
    vrx::JSONImplText loaded;
    ASSERT_EQ(loaded.Load(path.c_str(), 0), 0);
    vrx::GraphicsSetting setting = Customised();
    ASSERT_TRUE(setting.Read(loaded));
    EXPECT_EQ(setting.hdr_peak_brightness, c.expectedPeak);
    EXPECT_EQ(setting.hdr_ui_brightness, c.expectedUi);
  }
}

TEST(GraphicsSetting, LongDisplayNamesAreCutAndWrittenRecordsReadBackTheSame) {
  vrx::GraphicsSetting setting;
  vrx::GraphicsSettingMembers members;
  members.present = true;
  // Forty characters are more than the record keeps: the first 31 remain and the read still
  // succeeds.
  const std::string forty(40, 'n');
  members.display_name = forty.c_str();
  ASSERT_TRUE(setting.ReadMembers(members));
  EXPECT_EQ(std::string(setting.display_name.CStr()), forty.substr(0, 31));

  const vrx::GraphicsSetting written = Customised();
  vrx::GraphicsSetting read;
  // ToMembers has to set both present and has_resolution: without the first the read would fail,
  // and without the second the size would not reach the fresh record.
  ASSERT_TRUE(read.ReadMembers(written.ToMembers()));
  ExpectSame(read, written);
}

// The "Graphics" object through a real settings file: written, saved, loaded and read back.
TEST(GraphicsSetting, TheGraphicsObjectRoundTripsThroughTheSettingsFile) {
  test::TempDir dir;
  const std::string path = dir.Join("setting.json");
  {
    vrx::JSONImplText settings;
    ASSERT_EQ(settings.BeginObject(nullptr), 0);
    // Write opens and closes the "Graphics" object itself, so the caller supplies only the
    // enclosing root.
    ASSERT_EQ(Customised().Write(settings), 0);
    ASSERT_EQ(settings.EndObject(), 0);
    ASSERT_EQ(settings.Save(path.c_str(), 0), 0);
  }
  vrx::JSONImplText loaded;
  ASSERT_EQ(loaded.Load(path.c_str(), 0), 0);
  vrx::GraphicsSetting read;
  ASSERT_TRUE(read.Read(loaded));
  ExpectSame(read, Customised());

  // Only "vsync" false: the rest take their defaults, name and size stay.
  const std::string partial = dir.Join("partial.json");
  {
    vrx::JSONImplText settings;
    ASSERT_EQ(settings.BeginObject(nullptr), 0);
    ASSERT_EQ(settings.BeginObject("Graphics"), 0);
    ASSERT_EQ(settings.WriteBool("vsync", false), 0);
    // Mode 3 is out of range and reads as 2, which is also the default.
    ASSERT_EQ(settings.WriteInt("window_mode", 3), 0);
    ASSERT_EQ(settings.EndObject(), 0);
    ASSERT_EQ(settings.EndObject(), 0);
    ASSERT_EQ(settings.Save(partial.c_str(), 0), 0);
  }
  // The same document object is loaded a second time; the values of the first file must be gone,
  // or the refresh rate would read 144 and not 60.
  ASSERT_EQ(loaded.Load(partial.c_str(), 0), 0);
  vrx::GraphicsSetting setting = Customised();
  ASSERT_TRUE(setting.Read(loaded));
  EXPECT_FALSE(setting.vsync);
  EXPECT_EQ(setting.window_mode, 2);
  EXPECT_EQ(setting.refresh_rate, 60);
  EXPECT_TRUE(setting.frame_rate_limit == 60 && !setting.hdr);
  EXPECT_EQ(setting.width, 1280u);
  EXPECT_STREQ(setting.display_name.CStr(), "\\\\.\\DISPLAY3");

  // A file without "Graphics" is reported and changes nothing.
  test::OutputCapture capture;
  vrx::JSONImplText empty;
  ASSERT_EQ(empty.BeginObject(nullptr), 0);
  ASSERT_EQ(empty.EndObject(), 0);
  // The read before this one changed the record, so it is set anew to have a known state to
  // compare with.
  setting = Customised();
  EXPECT_FALSE(setting.Read(empty));
  ExpectSame(setting, Customised());
  EXPECT_NE(capture.StandardOutput().find("Graphics setting file broken."), std::string::npos);
}

}  // namespace

}  // namespace graphics_setting_test

/*
 * Checks the display decisions as plain functions of their arguments: vendor class and memory
 * budget, swap chain description, refresh rate, mode lists, full-screen mode, fitted resolution
 * and window place. No device or window is created; mode lists are built by hand with the Gdi and
 * Dxgi helpers. Most tests walk a table of inputs and expected answers, and the order of modes in
 * a list matters wherever a tie goes to the first one listed.
 */
#include "core/graphics/display_policy.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "display_test_modes.h"

namespace display_policy_test {

namespace {

namespace d3d = plat::d3d11;
namespace display = plat::display;

using test::Dxgi;
using test::Gdi;

vrx::Array<display::DeviceMode> GdiList(std::initializer_list<display::DeviceMode> modes) {
  vrx::Array<display::DeviceMode> list;
  for (const display::DeviceMode& mode : modes) list.PushBack(mode);
  return list;
}

// A plain copy of the compared fields with a default ==, so that whole lists can be checked for
// content and order at once.
struct Listed {
  uint32_t width, height, refresh, flags;
  bool operator==(const Listed&) const = default;
};

std::vector<Listed> Entries(const vrx::Array<vrx::DisplayMode>& list) {
  std::vector<Listed> entries;
  for (const vrx::DisplayMode& mode : list) entries.push_back({mode.width, mode.height, mode.refreshRate, mode.flags});
  return entries;
}

TEST(DisplayPolicy, VendorsBufferingAndBudget) {
  // Ids that are not recognised, 0 among them, fall into class 3.
  const struct {
    uint32_t vendorId, vendorClass;
  } vendors[] = {{0x1002, 1}, {0x1022, 1}, {0x10DE, 0}, {0x163C, 2}, {0x8086, 2}, {0x8087, 2}, {0x1234, 3}, {0, 3}};
  for (const auto& v : vendors) EXPECT_EQ(vrx::GetVendorClass(v.vendorId), v.vendorClass) << std::hex << v.vendorId;

  // Mode 0 leaves the choice to the vendor class and is on for class 1 alone; mode 1 is on
  // whatever the class; the other values tested, 2 and -1, are off.
  const struct {
    int32_t mode;
    uint32_t vendorClass;
    bool on;
  } buffering[] = {{0, 1, true}, {0, 0, false}, {0, 2, false}, {0, 3, false}, {1, 0, true},
                   {1, 1, true}, {2, 1, false}, {-1, 1, false}};
  for (const auto& b : buffering) {
    EXPECT_EQ(vrx::DecideExtraCpuBuffering(b.mode, b.vendorClass), b.on) << b.mode << " " << b.vendorClass;
  }

  // The floor is 2368 MiB. 8 GiB of known memory gives 7 GiB, whereas 3 GiB less the same 1 GiB
  // would be 2048 MiB, so the floor applies. Unknown memory gives the floor too, even when a size
  // is passed.
  const int64_t floor = 0x94000000;
  const struct {
    bool known;
    uint64_t memory;
    int64_t budget;
  } budgets[] = {{true, 1ull << 30, floor}, {true, 0, floor}, {false, 8ull << 30, floor},
                 {true, 3ull << 30, floor}, {true, 8ull << 30, 7ll << 30}};
  for (const auto& b : budgets) EXPECT_EQ(vrx::ComputeGPUMemoryBudget(b.known, b.memory), b.budget) << b.memory;
}

TEST(DisplayPolicy, SwapChainDescriptionFollowsHdrFlipModelAndTearing) {
  const d3d::Rational refresh{60000, 1001};
  // The three booleans are, in order, HDR, flip model and tearing.
  const d3d::SwapChainDesc hdr = vrx::MakeSwapChainDesc(1280, 720, refresh, true, true, true, 5);
  EXPECT_EQ(hdr.bufferDesc.width, 1280u);
  EXPECT_EQ(hdr.bufferDesc.refreshRate.numerator, 60000u);
  EXPECT_EQ(hdr.bufferDesc.format, d3d::FORMAT_R16G16B16A16_FLOAT);
  EXPECT_EQ(hdr.sampleDesc.count, 1u);
  EXPECT_EQ(hdr.bufferUsage, d3d::USAGE_RENDER_TARGET_OUTPUT);
  EXPECT_EQ(hdr.bufferCount, 2u);
  EXPECT_EQ(hdr.outputWindow, 5u);
  EXPECT_EQ(hdr.windowed, 1);
  EXPECT_EQ(hdr.swapEffect, d3d::SWAP_EFFECT_FLIP_DISCARD);
  EXPECT_EQ(hdr.flags, d3d::SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH | d3d::SWAP_CHAIN_FLAG_ALLOW_TEARING);

  const d3d::SwapChainDesc standard = vrx::MakeSwapChainDesc(1280, 720, refresh, false, true, false, 5);
  EXPECT_EQ(standard.bufferDesc.format, d3d::FORMAT_R8G8B8A8_UNORM);
  EXPECT_EQ(standard.flags, d3d::SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);
  // Tearing needs the flip model.
  const d3d::SwapChainDesc old = vrx::MakeSwapChainDesc(1280, 720, refresh, false, false, true, 5);
  EXPECT_EQ(old.swapEffect, d3d::SWAP_EFFECT_DISCARD);
  EXPECT_EQ(old.flags, d3d::SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH);

  // The colour space has to agree with the buffer format: the linear one (G10) belongs to the
  // float buffer for HDR, the gamma 2.2 one to the 8-bit buffer.
  EXPECT_EQ(vrx::GetBackBufferColorSpace(true), d3d::COLOR_SPACE_RGB_FULL_G10_NONE_P709);
  EXPECT_EQ(vrx::GetBackBufferColorSpace(false), d3d::COLOR_SPACE_RGB_FULL_G22_NONE_P709);
}

TEST(DisplayPolicy, RefreshRateIsTheNearestAtExactlyThatSize) {
  vrx::Array<d3d::ModeDesc> modes;
  for (const d3d::ModeDesc& desc : {Dxgi(1920, 1080, 60000, 1000), Dxgi(1920, 1080, 59940, 1000),
                                    Dxgi(1920, 1080, 120), Dxgi(1920, 1080, 90, 0), Dxgi(2560, 1440, 144)}) {
    modes.PushBack(desc);
  }
  // The size has to match exactly, and only then does the distance in rate count. For 100, 120 is
  // 20 away and 60 is 40 away. For 60 at 2560x1440 the only listed rate, 144, is taken however far
  // it is. A size not in the list gives 0/0.
  const struct {
    uint32_t width, height;
    int32_t refresh;
    uint32_t numerator, denominator;
  } cases[] = {
      {1920, 1080, 60, 60000, 1000},  // exact
      {1920, 1080, 100, 120, 1},      // 120 is nearer than 60
      {1920, 1080, 90, 60000, 1000},  // 60 and 120 are as near: the first listed wins
      {1920, 1080, 91, 120, 1},       // a mode without denominator has no rate
      {2560, 1440, 60, 144, 1},
      {1280, 720, 60, 0, 0},  // no mode of that size
  };
  for (const auto& c : cases) {
    const d3d::Rational rate = vrx::ChooseRefreshRate(modes, c.width, c.height, c.refresh);
    EXPECT_EQ(rate.numerator, c.numerator) << c.width << " " << c.refresh;
    EXPECT_EQ(rate.denominator, c.denominator) << c.width << " " << c.refresh;
  }
}

TEST(DisplayPolicy, ModeListsAreFilteredDeduplicatedFlaggedAndSorted) {
  // The input is out of order, names 1280x720 at 60 twice and includes sizes above the desktop, so
  // one list exercises sorting, merging and filtering.
  const vrx::Array<display::DeviceMode> modes =
      GdiList({Gdi(2560, 1440, 60), Gdi(1920, 1080, 60, 16), Gdi(1920, 1080, 60), Gdi(1280, 1024, 60),
               Gdi(1280, 720, 60), Gdi(1920, 1080, 120), Gdi(1280, 720, 60), Gdi(3840, 2160, 30)});
  const display::DeviceMode desktop = Gdi(1920, 1080, 60);
  vrx::Array<vrx::DisplayMode> list;
  list.PushBack(vrx::DisplayMode{});  // the list is emptied first

  // With false, modes larger than the desktop are left out, here 2560x1440 and 3840x2160; with
  // true they stay. The result is ordered by width, then height, then refresh rate.
  vrx::BuildDisplayModeList(modes, desktop, false, list);
  // The desktop mode keeps its flag although a 16-bit variant came first.
  EXPECT_EQ(Entries(list), (std::vector<Listed>{
                               {1280, 720, 60, 0}, {1280, 1024, 60, 0}, {1920, 1080, 60, 1}, {1920, 1080, 120, 0}}));

  vrx::BuildDisplayModeList(modes, desktop, true, list);
  EXPECT_EQ(Entries(list), (std::vector<Listed>{{1280, 720, 60, 0},
                                                {1280, 1024, 60, 0},
                                                {1920, 1080, 60, 1},
                                                {1920, 1080, 120, 0},
                                                {2560, 1440, 60, 0},
                                                {3840, 2160, 30, 0}}));
}

TEST(DisplayPolicy, FullScreenModeIsNearestInHeightThenWidthThenRefresh) {
  // Height outranks width: for 1920x1080, 1680x1050 is 30 lines off and beats 1920x1200, which is
  // 120 off though its width matches. Modes with 16 bits or a frequency of 0 are not candidates,
  // so a list holding nothing else finds nothing.
  const struct {
    std::vector<display::DeviceMode> modes;
    uint32_t width, height;
    int32_t refresh;
    bool found;
    display::DeviceMode chosen;
  } cases[] = {
      {{Gdi(1920, 1080, 60), Gdi(1920, 1080, 120)}, 1920, 1080, 144, true, Gdi(1920, 1080, 120)},
      {{Gdi(2560, 1440, 60)}, 1920, 1080, 144, true, Gdi(2560, 1440, 60)},
      {{Gdi(1680, 1050, 60), Gdi(1920, 1200, 60), Gdi(1920, 1080, 60, 16)}, 1920, 1080, 60, true, Gdi(1680, 1050, 60)},
      {{Gdi(1280, 720, 60), Gdi(1280, 720, 50)}, 1280, 720, 55, true, Gdi(1280, 720, 60)},  // first of equals
      {{Gdi(1920, 1080, 60, 16)}, 1920, 1080, 60, false, {}},
      {{Gdi(1920, 1080, 0)}, 1920, 1080, 60, false, {}},
      {{}, 1920, 1080, 60, false, {}},
  };
  for (const auto& c : cases) {
    vrx::Array<display::DeviceMode> modes;
    for (const display::DeviceMode& mode : c.modes) modes.PushBack(mode);
    display::DeviceMode chosen;
    ASSERT_EQ(vrx::ChooseFullscreenMode(modes, c.width, c.height, c.refresh, &chosen), c.found) << c.modes.size();
    // The chosen mode is compared only when one was found.
    if (!c.found) continue;
    EXPECT_EQ(chosen.width, c.chosen.width);
    EXPECT_EQ(chosen.height, c.chosen.height);
    EXPECT_EQ(chosen.frequency, c.chosen.frequency);
  }
}

TEST(DisplayPolicy, ResolutionFitsTheNearestModeNoWiderThanAsked) {
  vrx::Array<vrx::DisplayMode> modes;
  vrx::BuildDisplayModeList(GdiList({Gdi(1280, 720, 60), Gdi(1280, 1024, 60), Gdi(1600, 900, 60), Gdi(1920, 1080, 60)}),
                            Gdi(1920, 1080, 60), false, modes);
  // Width decides first: for 1700 the 1920 mode is too wide, so 1600x900 is taken. Height is only
  // the nearest and may exceed the request, as 1000 becomes 1024, which is 24 away against 280 for
  // 720.
  const struct {
    uint32_t width, height, fittedWidth, fittedHeight;
  } cases[] = {
      {2560, 1440, 1920, 1080},
      {1700, 1000, 1600, 900},
      {1280, 1000, 1280, 1024},  // of one width, the nearest height
      {1000, 600, 1000, 600},    // every mode is wider: unchanged
  };
  for (const auto& c : cases) {
    // FitResolution changes its arguments in place, so each row works on copies.
    uint32_t width = c.width;
    uint32_t height = c.height;
    vrx::FitResolution(modes, &width, &height);
    EXPECT_EQ(width, c.fittedWidth) << c.width;
    EXPECT_EQ(height, c.fittedHeight) << c.width;
  }
}

TEST(DisplayPolicy, WindowsStayWhereTheyFitExceptInExclusiveFullScreen) {
  // The monitor starts at x = 1920 and is 4480 - 1920 = 2560 wide, so a result given relative to
  // the monitor instead of the desktop would be noticed.
  const display::Rect monitor{1920, 0, 4480, 1440};
  // The new size is tried at the window's old corner: 2000 + 1286 = 3286 stays within 4480, but
  // 4000 + 1286 = 5286 does not, and the window goes to the monitor's corner. Mode 1 goes to that
  // corner even though 2000 + 1280 would fit.
  const struct {
    int32_t mode;
    display::Rect window;
    int32_t width, height, x, y;
  } cases[] = {
      {0, {2000, 100, 2100, 200}, 1286, 749, 2000, 100},   // fits where it is
      {0, {4000, 100, 4100, 200}, 1286, 749, 1920, 0},     // would stick out
      {0, {100, 100, 200, 200}, 1286, 749, 1920, 0},       // starts on another monitor
      {2, {1920, 0, 4480, 1440}, 2560, 1440, 1920, 0},
      {1, {2000, 100, 2100, 200}, 1280, 720, 1920, 0},
  };
  for (const auto& c : cases) {
    int32_t x = 0;
    int32_t y = 0;
    vrx::PlaceWindow(c.mode, monitor, c.window, c.width, c.height, &x, &y);
    EXPECT_EQ(x, c.x) << c.mode << " " << c.window.left;
    EXPECT_EQ(y, c.y) << c.mode << " " << c.window.left;
  }
}

}  // namespace

}  // namespace display_policy_test

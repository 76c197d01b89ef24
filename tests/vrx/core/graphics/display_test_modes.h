// Display modes as the display stand-in and DXGI list them, for the tests of the device's
// display handling.
#pragma once

#include <cstdint>

#include "platform/d3d11/d3d11_dxgi.h"
#include "platform/display/plat_display.h"

namespace test {

inline plat::display::DeviceMode Gdi(uint32_t width, uint32_t height, uint32_t hz, uint32_t bits = 32) {
  plat::display::DeviceMode mode;
  mode.bitsPerPixel = bits;
  mode.width = width;
  mode.height = height;
  mode.frequency = hz;
  return mode;
}

inline plat::d3d11::ModeDesc Dxgi(uint32_t width, uint32_t height, uint32_t numerator, uint32_t denominator = 1) {
  plat::d3d11::ModeDesc mode;
  mode.width = width;
  mode.height = height;
  mode.refreshRate = plat::d3d11::Rational{numerator, denominator};
  mode.format = plat::d3d11::FORMAT_R8G8B8A8_UNORM;
  return mode;
}

}  // namespace test

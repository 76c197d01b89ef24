// The choices the Direct3D 11 device makes from what the system reports: the adapter and what its
// vendor implies, the swap chain's description, the GPU memory budget, which display modes a
// monitor lists, the mode exclusive full screen switches to, the resolution a window is fitted
// to and where the window goes. Kept apart from the device so that each can be checked alone.
#pragma once

#include <cstdint>

#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"
#include "platform/d3d11/d3d11_dxgi.h"
#include "platform/display/plat_display.h"

namespace vrx {

// Vendor classes of an adapter's PCI vendor id.
inline constexpr uint32_t kVendorNvidia = 0;
inline constexpr uint32_t kVendorAmd = 1;
inline constexpr uint32_t kVendorIntel = 2;
inline constexpr uint32_t kVendorOther = 3;

uint32_t GetVendorClass(uint32_t pciVendorId);

// Buffering mode 0 decides by vendor (on for AMD), 1 is always on, any other mode is off.
bool DecideExtraCpuBuffering(int32_t bufferingMode, uint32_t vendorClass);

// The adapter to make the device on, with one reference, or null when there is none: the first
// in high-performance order where the factory can tell it, else the first enumerated; when that
// one has no dedicated video memory, the first later one that has some.
plat::d3d11::Adapter* ChooseAdapter(plat::d3d11::Factory1* factory);

// The smallest budget reported, whatever the adapter.
inline constexpr int64_t kGPUMemoryBudgetFloor = 0x94000000;
// Dedicated video memory less 1 GiB (nothing when unknown or not above 1 GiB), at least the floor.
int64_t ComputeGPUMemoryBudget(bool memoryKnown, uint64_t dedicatedVideoMemory);

plat::d3d11::Format GetBackBufferFormat(bool hdr);
// scRGB (linear, BT.709 primaries) for HDR output, sRGB-like gamma 2.2 otherwise.
plat::d3d11::ColorSpace GetBackBufferColorSpace(bool hdr);
// Two windowed buffers of the HDR or standard format; the flip model when available, mode
// switches allowed, tearing allowed when the system supports it on the flip model.
plat::d3d11::SwapChainDesc MakeSwapChainDesc(uint32_t width, uint32_t height, const plat::d3d11::Rational& refreshRate,
                                             bool hdr, bool flipModel, bool tearingSupported, uintptr_t window);

// Of the modes of exactly width x height, the refresh rate closest to `refreshRate`, the first of
// equals winning; 0/0 when there is none.
plat::d3d11::Rational ChooseRefreshRate(const Array<plat::d3d11::ModeDesc>& modes, uint32_t width, uint32_t height,
                                        int32_t refreshRate);

// The list a monitor offers: each (width, height, refresh) once, flagged when it is the desktop
// mode at 32 bits, sorted by width then height. Modes larger than the desktop mode are left out
// unless `largerThanDesktop`.
void BuildDisplayModeList(const Array<plat::display::DeviceMode>& modes, const plat::display::DeviceMode& desktop,
                          bool largerThanDesktop, Array<DisplayMode>& list);

// The 32-bit mode nearest in height, then width, then refresh, the first of equals winning; false
// when there is none or it has no size or refresh.
bool ChooseFullscreenMode(const Array<plat::display::DeviceMode>& modes, uint32_t width, uint32_t height,
                          int32_t refreshRate, plat::display::DeviceMode* chosen);

// Moves width x height to the listed mode no wider than it that comes nearest in width, then in
// height; unchanged when every mode is wider.
void FitResolution(const Array<DisplayMode>& modes, uint32_t* width, uint32_t* height);

// Where a window of the outer size goes on the monitor: its top-left corner, except that a
// window not in exclusive full screen stays where it is when it starts on the monitor and still
// fits there.
void PlaceWindow(int32_t windowMode, const plat::display::Rect& monitor, const plat::display::Rect& window,
                 int32_t outerWidth, int32_t outerHeight, int32_t* x, int32_t* y);

}  // namespace vrx

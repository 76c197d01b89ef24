// Stand-in for the system's raw keyboard and mouse input: device registration, the records an
// input message refers to, and the asynchronous button state. Nothing here reads hardware: tests
// (and the window stand-in) post decoded records and set button states.
// Main thread only, like the window procedure that reads it.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::input {

// Generic-desktop usage page and its two usages the engine registers.
inline constexpr uint16_t kUsagePageGenericDesktop = 1;
inline constexpr uint16_t kUsageMouse = 2;
inline constexpr uint16_t kUsageKeyboard = 6;

struct RawInputDevice {
  uint16_t usagePage = 0;
  uint16_t usage = 0;
  uint32_t flags = 0;
  uint64_t targetWindow = 0;  // 0: whichever window has the keyboard focus
};

// Asks for raw reports of the given devices. False when refused; nothing is registered then. A
// device already registered (same usage page and usage) has its registration replaced, so the
// registrations stay one per device however often they are made.
bool RegisterRawInputDevices(const RawInputDevice* devices, uint32_t count);

// Record types.
inline constexpr uint32_t kRawInputTypeMouse = 0;
inline constexpr uint32_t kRawInputTypeKeyboard = 1;

// What an input message says about its record: input for the foreground application, or input
// delivered to a background sink.
inline constexpr uint32_t kRawInputForeground = 0;
inline constexpr uint32_t kRawInputSink = 1;

// Keyboard report flags.
inline constexpr uint16_t kRawKeyBreak = 0x0001;
inline constexpr uint16_t kRawKeyE0 = 0x0002;

// Mouse report flags: movement kind and button/wheel events.
inline constexpr uint16_t kRawMouseMoveRelative = 0x0000;
inline constexpr uint16_t kRawMouseMoveAbsolute = 0x0001;
inline constexpr uint16_t kRawMouseWheel = 0x0400;
inline constexpr uint16_t kRawMouseHorizontalWheel = 0x0800;
// Wheel data of one notch.
inline constexpr int32_t kWheelNotch = 120;

struct RawInputHeader {
  uint32_t type = 0;
  uint32_t size = 0;  // bytes of the whole record, header included
};

struct RawKeyboard {
  uint16_t makeCode = 0;  // scan code
  uint16_t flags = 0;
  uint16_t virtualKey = 0;
};

struct RawMouse {
  uint16_t flags = 0;
  uint16_t buttonFlags = 0;
  uint16_t buttonData = 0;  // wheel data: a signed 16-bit value carried unsigned
  int32_t lastX = 0;
  int32_t lastY = 0;
};

struct RawInput {
  RawInputHeader header;
  union {
    RawMouse mouse;
    RawKeyboard keyboard;
  } data{};
};

// Byte size of a well-formed record of `type` (header included); 0 for any other type.
uint32_t GetRawInputRecordSize(uint32_t type);

// Well-formed records, as the system would deliver them.
RawInput MakeRawKeyboardInput(uint16_t makeCode, uint16_t flags, uint16_t virtualKey);
RawInput MakeRawMouseInput(uint16_t flags, uint16_t buttonFlags, int16_t wheelData, int32_t lastX,
                           int32_t lastY);

// Names the record of one input message.
using RawInputHandle = uint64_t;

// Copies the record behind `handle` into `out`. Returns the record's size in bytes (its
// header.size), or -1 when the handle names no record or the record does not fit in `capacity`.
int32_t GetRawInputData(RawInputHandle handle, RawInput* out, uint32_t capacity);

// Asynchronous state of a key or mouse button by virtual-key number: the top bit is set while it
// is down.
int16_t GetAsyncKeyState(int32_t virtualKey);

// Test hooks.
// Queues a record as the system would before sending its input message; the handle stays valid
// for the next 64 records.
RawInputHandle PostRawInputForTests(const RawInput& record);
void SetRawInputRegistrationFailsForTests(bool fails);
// The registrations in force, in the order their devices were first registered.
std::vector<RawInputDevice> GetRawInputRegistrationsForTests();
void SetAsyncKeyDownForTests(int32_t virtualKey, bool down);
// Forgets registrations, records and button states, and lets registration succeed again.
void ResetRawInputForTests();

}  // namespace plat::input

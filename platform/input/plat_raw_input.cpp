/*
 * Keeps device registrations, posted input records and key states in one shared RawInputState.
 * PostRawInputForTests stores a record in a ring of slots and returns a handle, with which
 * GetRawInputData copies the record out until its slot is used again. Key states are separate:
 * posting a keyboard record does not change what GetAsyncKeyState reports.
 */
#include "platform/input/plat_raw_input.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace plat::input {
namespace {

constexpr uint32_t kRecordSlots = 64;

struct PostedRecord {
  RawInputHandle handle = 0;
  RawInput record;
};

struct RawInputState {
  bool registrationFails = false;
  std::vector<RawInputDevice> registrations;
  PostedRecord posted[kRecordSlots];
  // Starts at 1 because handle 0 marks an empty slot.
  RawInputHandle nextHandle = 1;
  bool keyDown[256] = {};
};

RawInputState& RawInputs() {
  static RawInputState state;
  return state;
}

}  // namespace

bool RegisterRawInputDevices(const RawInputDevice* devices, uint32_t count) {
  RawInputState& state = RawInputs();
  // Refusal comes before the loop, so a failed call leaves the registrations unchanged.
  if (state.registrationFails || devices == nullptr || count == 0) return false;
  for (const RawInputDevice& device : std::span(devices, count)) {
    const auto known = std::find_if(
        state.registrations.begin(), state.registrations.end(), [&](const RawInputDevice& other) {
          return other.usagePage == device.usagePage && other.usage == device.usage;
        });
    if (known != state.registrations.end()) {
      *known = device;
    } else {
      state.registrations.push_back(device);
    }
  }
  return true;
}

uint32_t GetRawInputRecordSize(uint32_t type) {
  switch (type) {
    case kRawInputTypeKeyboard:
      return sizeof(RawInputHeader) + sizeof(RawKeyboard);
    case kRawInputTypeMouse:
      return sizeof(RawInputHeader) + sizeof(RawMouse);
    default:
      return 0;
  }
}

RawInput MakeRawKeyboardInput(uint16_t makeCode, uint16_t flags, uint16_t virtualKey) {
  RawInput record;
  record.header.type = kRawInputTypeKeyboard;
  record.header.size = GetRawInputRecordSize(kRawInputTypeKeyboard);
  record.data.keyboard = RawKeyboard{makeCode, flags, virtualKey};
  return record;
}

RawInput MakeRawMouseInput(uint16_t flags, uint16_t buttonFlags, int16_t wheelData, int32_t lastX,
                           int32_t lastY) {
  RawInput record;
  record.header.type = kRawInputTypeMouse;
  record.header.size = GetRawInputRecordSize(kRawInputTypeMouse);
  // A negative wheel value keeps its bits: -120 is stored as 65416, and a cast back to int16_t
  // restores it.
  record.data.mouse = RawMouse{flags, buttonFlags, static_cast<uint16_t>(wheelData), lastX, lastY};
  return record;
}

int32_t GetRawInputData(RawInputHandle handle, RawInput* out, uint32_t capacity) {
  const PostedRecord& slot = RawInputs().posted[handle % kRecordSlots];
  // The slot must still hold this very handle. Handles 1 and 65 share slot 1, so once 65 is
  // posted, handle 1 gives -1. Handle 0 is tested by itself because it would match an unused slot.
  if (handle == 0 || slot.handle != handle || out == nullptr) return -1;
  const uint32_t size = slot.record.header.size;
  if (size > capacity) return -1;
  // The size comes from the posted record, which is stored as given, so the copy is capped at what
  // a slot holds.
  std::memcpy(out, &slot.record, std::min<std::size_t>(size, sizeof(RawInput)));
  return static_cast<int32_t>(size);
}

int16_t GetAsyncKeyState(int32_t virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  // As a signed 16-bit value the top bit makes the result negative, so a test for < 0 works too.
  return RawInputs().keyDown[virtualKey] ? static_cast<int16_t>(0x8000) : 0;
}

RawInputHandle PostRawInputForTests(const RawInput& record) {
  RawInputState& state = RawInputs();
  const RawInputHandle handle = state.nextHandle++;
  PostedRecord& slot = state.posted[handle % kRecordSlots];
  slot.handle = handle;
  slot.record = record;
  return handle;
}

void SetRawInputRegistrationFailsForTests(bool fails) { RawInputs().registrationFails = fails; }

std::vector<RawInputDevice> GetRawInputRegistrationsForTests() { return RawInputs().registrations; }

void SetAsyncKeyDownForTests(int32_t virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey <= 255) RawInputs().keyDown[virtualKey] = down;
}

// Handles start again at 1, so one kept from before the reset may name a newer record.
void ResetRawInputForTests() { RawInputs() = RawInputState(); }

}  // namespace plat::input

// Pad profiles: which physical button drives each logical pad code, and the keyboard key that
// stands in for each pad code. The input singleton holds the profiles; the default one, "Steam
// Controller", is added at start-up when missing.
#pragma once

#include <cstdint>

#include "core/text/vrx_string.h"

namespace vrx {

class PadConfig {
 public:
  static constexpr int32_t kEntryCount = 26;
  static constexpr const char* kDefaultProfileName = "Steam Controller";

  // Physical buttons a profile entry can name.
  enum PhysicalButton : int32_t {
    kButtonNone = -1,
    kButtonA = 0,
    kButtonB,
    kButtonX,
    kButtonY,
    kButtonLeftShoulder,
    kButtonRightShoulder,
    kButtonBack,
    kButtonStart,
    kButtonLeftThumb,
    kButtonRightThumb,
    kButtonLeftTrigger,
    kButtonRightTrigger,
    kPhysicalButtonCount,
  };

  struct Entry {
    int32_t keyboardKey = -1;  // key code of the keyboard alias, -1 none
    int32_t button = kButtonNone;
  };

  struct Profile {
    StaticString<256> name;
    Entry entries[kEntryCount];
    float leftSensitivity = 1.0f;
    float rightSensitivity = 1.0f;
  };

  // The pad code of a profile entry, -1 outside 0-25.
  static int32_t GetEntryCode(int32_t entry);
  // The entry of a pad code, -1 for codes no entry has.
  static int32_t FindEntryForCode(int32_t code);
  // Whether an entry takes its state from its physical button (the others only give aliases:
  // the direction pad and the stick directions have fixed sources).
  static bool IsButtonEntry(int32_t entry);
  // The default profile.
  static Profile MakeDefaultProfile();
};

}  // namespace vrx

/*
 * Ties the 26 profile entries to pad codes and builds the default profile. An entry is known by
 * its index alone, so the code table, the default table, IsButtonEntry and any stored entries must
 * keep the same order.
 */
#include "core/input/input_pad_config.h"

#include "core/input/input_records.h"

namespace vrx {
namespace {

// Inserting or moving a row shifts the meaning of every later entry index.
constexpr int32_t kEntryCodes[PadConfig::kEntryCount] = {
    kPadY,
    kPadB,
    kPadA,
    kPadX,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadStart,
    kPadBack,
    kPadLeftTrigger,
    kPadRightTrigger,
    kPadLeftThumb,
    kPadRightThumb,
    kPadUp,
    kPadRight,
    kPadDown,
    kPadLeft,
    kPadLeftStickUp,
    kPadLeftStickUp + 1,
    kPadLeftStickUp + 2,
    kPadLeftStickUp + 3,
    kPadRightStickUp,
    kPadRightStickUp + 1,
    kPadRightStickUp + 2,
    kPadRightStickUp + 3,
    kPadSpare1,
    kPadSpare2,
};

}  // namespace

int32_t PadConfig::GetEntryCode(int32_t entry) {
  return entry >= 0 && entry < kEntryCount ? kEntryCodes[entry] : -1;
}

// Code 281 gives entry 16; 277 to 280 have no entry and give -1.
int32_t PadConfig::FindEntryForCode(int32_t code) {
  for (int32_t entry = 0; entry < kEntryCount; ++entry) {
    if (kEntryCodes[entry] == code) return entry;
  }
  return -1;
}

// Entries 12-15 are the direction pad and 16-23 the stick directions; 24 and 25 are the spare
// codes.
bool PadConfig::IsButtonEntry(int32_t entry) {
  return (entry >= 0 && entry <= 11) || entry == 24 || entry == 25;
}

PadConfig::Profile PadConfig::MakeDefaultProfile() {
  // Rows follow kEntryCodes: row 2 belongs to kPadA, so key 88 and physical button A stand for
  // code 265.
  static constexpr Entry kDefaultEntries[kEntryCount] = {
      {86, kButtonY},
      {67, kButtonB},
      {88, kButtonA},
      {90, kButtonX},
      {81, kButtonLeftShoulder},
      {69, kButtonRightShoulder},
      {66, kButtonStart},
      {78, kButtonBack},
      {70, kButtonLeftTrigger},
      {71, kButtonRightTrigger},
      {82, kButtonLeftThumb},
      {84, kButtonRightThumb},
      {38, kButtonNone},
      {39, kButtonNone},
      {40, kButtonNone},
      {37, kButtonNone},
      {87, kButtonNone},
      {68, kButtonNone},
      {83, kButtonNone},
      {65, kButtonNone},
      {104, kButtonNone},
      {102, kButtonNone},
      {98, kButtonNone},
      {100, kButtonNone},
      {46, kButtonNone},
      {35, kButtonNone},
  };
  Profile profile;
  profile.name = kDefaultProfileName;
  for (int32_t entry = 0; entry < kEntryCount; ++entry)
    profile.entries[entry] = kDefaultEntries[entry];
  return profile;
}

}  // namespace vrx

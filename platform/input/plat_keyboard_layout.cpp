/*
 * Answers key translations from small tables, one per layout. The US English table is the base,
 * and BuildLayout applies each other layout's changes to a copy of it. MapVirtualKey picks a table
 * through FindLayout and returns the first entry that matches, so the order of entries decides
 * between keys that share a code. The current layout and its name sit in one shared LayoutState,
 * which MapVirtualKey consults when it is given layout 0.
 */
#include "platform/input/plat_keyboard_layout.h"

#include <cstdio>
#include <vector>

namespace plat::input {
namespace {

struct KeyEntry {
  uint32_t scan;
  uint32_t virtualKey;  // 0: the layout has no key at this scan code
  uint32_t character;
};

// MapVirtualKey returns the flag together with the character, so a dead '^' (0x5E) comes back as
// 0x8000005E.
constexpr uint32_t kDead = kDeadKeyFlag;

// US English. Where two virtual keys share a scan code, the first entry is the one the scan code
// translates to; the second only answers the virtual key's own translations.
const KeyEntry kUnitedStates[] = {
    {0x01, 27, 0x1B},  {0x02, '1', '1'}, {0x03, '2', '2'}, {0x04, '3', '3'}, {0x05, '4', '4'},
    {0x06, '5', '5'},  {0x07, '6', '6'}, {0x08, '7', '7'}, {0x09, '8', '8'}, {0x0A, '9', '9'},
    {0x0B, '0', '0'},  {0x0C, 189, '-'}, {0x0D, 187, '='}, {0x0E, 8, 8},     {0x0F, 9, 9},
    {0x10, 'Q', 'Q'},  {0x11, 'W', 'W'}, {0x12, 'E', 'E'}, {0x13, 'R', 'R'}, {0x14, 'T', 'T'},
    {0x15, 'Y', 'Y'},  {0x16, 'U', 'U'}, {0x17, 'I', 'I'}, {0x18, 'O', 'O'}, {0x19, 'P', 'P'},
    {0x1A, 219, '['},  {0x1B, 221, ']'}, {0x1C, 13, 13},   {0x1D, 162, 0},   {0x1D, 17, 0},
    {0x1E, 'A', 'A'},  {0x1F, 'S', 'S'}, {0x20, 'D', 'D'}, {0x21, 'F', 'F'}, {0x22, 'G', 'G'},
    {0x23, 'H', 'H'},  {0x24, 'J', 'J'}, {0x25, 'K', 'K'}, {0x26, 'L', 'L'}, {0x27, 186, ';'},
    {0x28, 222, '\''}, {0x29, 192, '`'}, {0x2A, 160, 0},   {0x2A, 16, 0},    {0x2B, 220, '\\'},
    {0x2C, 'Z', 'Z'},  {0x2D, 'X', 'X'}, {0x2E, 'C', 'C'}, {0x2F, 'V', 'V'}, {0x30, 'B', 'B'},
    {0x31, 'N', 'N'},  {0x32, 'M', 'M'}, {0x33, 188, ','}, {0x34, 190, '.'}, {0x35, 191, '/'},
    {0x36, 161, 0},    {0x37, 106, '*'}, {0x38, 164, 0},   {0x38, 18, 0},    {0x39, 32, ' '},
    {0x3A, 20, 0},     {0x3B, 112, 0},   {0x3C, 113, 0},   {0x3D, 114, 0},   {0x3E, 115, 0},
    {0x3F, 116, 0},    {0x40, 117, 0},   {0x41, 118, 0},   {0x42, 119, 0},   {0x43, 120, 0},
    {0x44, 121, 0},    {0x47, 103, '7'}, {0x48, 104, '8'}, {0x49, 105, '9'}, {0x4A, 109, '-'},
    {0x4B, 100, '4'},  {0x4C, 101, '5'}, {0x4D, 102, '6'}, {0x4E, 107, '+'}, {0x4F, 97, '1'},
    {0x50, 98, '2'},   {0x51, 99, '3'},  {0x52, 96, '0'},  {0x53, 110, '.'}, {0x56, 226, '\\'},
    {0x57, 122, 0},    {0x58, 123, 0},   {0xE01C, 13, 13}, {0xE01D, 163, 0}, {0xE035, 111, '/'},
    {0xE038, 165, 0},  {0xE047, 36, 0},  {0xE048, 38, 0},  {0xE049, 33, 0},  {0xE04B, 37, 0},
    {0xE04D, 39, 0},   {0xE04F, 35, 0},  {0xE050, 40, 0},  {0xE051, 34, 0},  {0xE052, 45, 0},
    {0xE053, 46, 0},   {0xE05B, 91, 0},  {0xE05C, 92, 0},  {0xE05D, 93, 0},
};

// The other layouts as changes to US English, by scan code: a known scan code gets the new key,
// an unknown one is added.
const KeyEntry kFrench[] = {
    {0x10, 'A', 'A'}, {0x11, 'Z', 'Z'}, {0x1E, 'Q', 'Q'}, {0x2C, 'W', 'W'}, {0x27, 'M', 'M'},
    {0x32, 188, ','}, {0x33, 190, ';'}, {0x34, 191, ':'}, {0x35, 223, '!'},
};

// Keys swap places here, so both sides of a swap must be listed: 'Z' moves to 0x15 and 'Y' to
// 0x2C. With one of them left out, a virtual key would stand at two scan codes and another at
// none.
const KeyEntry kGerman[] = {
    {0x15, 'Z', 'Z'},         {0x2C, 'Y', 'Y'}, {0x0C, 219, 0xDF}, {0x0D, 221, kDead | 0xB4},
    {0x1A, 186, 0xFC},        {0x1B, 187, '+'}, {0x27, 192, 0xF6}, {0x28, 222, 0xE4},
    {0x29, 220, kDead | '^'}, {0x2B, 191, '#'}, {0x35, 189, '-'},  {0x56, 226, '<'},
};

// The entry {0x56, 0, 0} takes away the US key at that scan code, because 226 now belongs to 0x73.
// Scan codes from 0x70 up are not in the base table and get appended.
const KeyEntry kJapanese[] = {
    {0x0D, 222, '^'}, {0x1A, 192, '@'}, {0x1B, 219, '['},  {0x27, 187, ';'}, {0x28, 186, ':'},
    {0x29, 243, 0},   {0x2B, 221, ']'}, {0x56, 0, 0},      {0x70, 242, 0},   {0x73, 226, '\\'},
    {0x79, 28, 0},    {0x7B, 29, 0},    {0x7D, 220, '\\'},
};

template <std::size_t N>
std::vector<KeyEntry> BuildLayout(const KeyEntry (&changes)[N]) {
  // Works on a copy, so the base table stays as it is for the other layouts.
  std::vector<KeyEntry> keys(std::begin(kUnitedStates), std::end(kUnitedStates));
  for (const KeyEntry& change : changes) {
    bool known = false;
    for (KeyEntry& key : keys) {
      // Only the first entry with this scan code takes the new key, in place, which keeps its
      // position in the search order.
      if (key.scan == change.scan && !known) {
        key = change;
        known = true;
      } else if (key.scan == change.scan) {
        // Zero makes MapVirtualKey skip the entry. If a layout changed 0x1D, the entry for 162
        // would be replaced and the one for 17 would stop answering.
        key.virtualKey = 0;  // the shared second entry goes with the old key
      }
    }
    if (!known) keys.push_back(change);
  }
  return keys;
}

// All four tables are built on the first call and live until the program ends, so the returned
// pointers stay valid. An unknown handle, 0 included, gives null; the caller replaces 0 with the
// current layout first.
const std::vector<KeyEntry>* FindLayout(KeyboardLayout layout) {
  static const std::vector<KeyEntry> unitedStates(std::begin(kUnitedStates),
                                                  std::end(kUnitedStates));
  static const std::vector<KeyEntry> french = BuildLayout(kFrench);
  static const std::vector<KeyEntry> german = BuildLayout(kGerman);
  static const std::vector<KeyEntry> japanese = BuildLayout(kJapanese);
  switch (layout) {
    case kLayoutUnitedStates:
      return &unitedStates;
    case kLayoutFrench:
      return &french;
    case kLayoutGerman:
      return &german;
    case kLayoutJapanese:
      return &japanese;
    default:
      return nullptr;
  }
}

struct LayoutState {
  KeyboardLayout current = kLayoutUnitedStates;
  // Eight digits and the terminating zero; it has to be kept in step with `current`.
  char name[9] = "00000409";
};

LayoutState& Layout() {
  static LayoutState state;
  return state;
}

}  // namespace

uint32_t MapVirtualKey(uint32_t code, uint32_t mapType, KeyboardLayout layout) {
  const std::vector<KeyEntry>* keys = FindLayout(layout != 0 ? layout : Layout().current);
  // Zero is both "no key" in the tables and the failure result, so it is never looked up.
  if (keys == nullptr || code == 0) return 0;
  // The first match wins. Scan code 0x1D gives 162, while virtual key 17 still finds 0x1D through
  // the second entry. Virtual key 13 gives 0x1C, as the main Enter key stands before the one at
  // 0xE01C.
  for (const KeyEntry& key : *keys) {
    if (key.virtualKey == 0) continue;
    switch (mapType) {
      case kMapVirtualKeyToScanCodeEx:
        if (key.virtualKey == code) return key.scan;
        break;
      case kMapScanCodeToVirtualKeyEx:
        if (key.scan == code) return key.virtualKey;
        break;
      case kMapVirtualKeyToChar:
        // Zero here can also mean that the key exists but prints nothing, as with the function
        // keys.
        if (key.virtualKey == code) return key.character;
        break;
      default:
        return 0;
    }
  }
  return 0;
}

KeyboardLayout GetKeyboardLayout() { return Layout().current; }

// Points into the shared state, so the text changes when the layout is switched; copy it to keep
// it.
const char* GetKeyboardLayoutName() { return Layout().name; }

void SetKeyboardLayoutForTests(KeyboardLayout layout) {
  LayoutState& state = Layout();
  state.current = layout;
  // The low 16 bits make the name: 0x04110411 & 0xFFFF is 0x0411, printed as "00000411".
  std::snprintf(state.name, sizeof(state.name), "%08X", static_cast<unsigned>(layout & 0xFFFF));
}

}  // namespace plat::input

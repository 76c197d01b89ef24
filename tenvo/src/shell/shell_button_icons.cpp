/*
 * Translates between pad codes, input codes, icon numbers and action numbers with constant tables.
 * Dense ranges are arrays indexed by code minus a first code; sparse ones are lists of runs or
 * single entries searched from the front. The lookups keep no state, but LayoutKeyGlyph and
 * KeyOfPadInput also ask the current input devices, so their answers can change with the keyboard
 * layout or the pad profile.
 */
#include "shell/shell_button_icons.h"

#include "core/input/input.h"
#include "core/input/input_joypad_device.h"
#include "core/input/input_keyboard_device.h"
#include "core/input/input_pad_config.h"

namespace tenvo::input {
namespace {

// The position is the option index, so the order matters: index 0 gives 264 and index 14 gives
// 260.
constexpr int32_t kPadCodes[kPadButtonIndexCount] = {264, 265, 263, 266, 268, 270, 267, 269,
                                                     274, 272, 271, 259, 261, 262, 260};

// The code of the first entry of kPadIcons. The 18 entries cover 259 to 276 without a gap: code
// 264 is entry 5, icon 1000.
constexpr int32_t kPadIconFirstCode = 259;
constexpr int32_t kPadIcons[] = {1029, 1032, 1030, 1031, 1002, 1000, 1001, 1003, 1004,
                                 1006, 1025, 1027, 1023, 1024, 1036, 1008, 1012, 1010};
constexpr int32_t kPadIconCount = static_cast<int32_t>(sizeof(kPadIcons) / sizeof(kPadIcons[0]));

// The glyph sheet: rows of 21 from 1100.
constexpr int32_t Glyph(int32_t row, int32_t column) { return 1100 + 21 * row + column; }

// Both ends are included, and the glyph advances with the code. Code 115 lies in the run from 112,
// whose first glyph is 1100, and gives 1100 + 3 = 1103.
struct GlyphRun {
  int32_t firstCode;
  int32_t lastCode;
  int32_t firstGlyph;
};
// Runs of consecutive codes with consecutive glyphs.
constexpr GlyphRun kGlyphRuns[] = {
    {112, 123, Glyph(0, 0)},  // F1-F12
    {49, 57, Glyph(1, 0)},    // 1-9
    {48, 48, Glyph(1, 9)},    // 0
    {65, 65, Glyph(3, 0)},    {66, 66, Glyph(4, 4)},  {67, 67, Glyph(4, 2)},  {68, 68, Glyph(3, 2)},
    {69, 69, Glyph(2, 2)},    {70, 70, Glyph(3, 3)},  {71, 71, Glyph(3, 4)},  {72, 72, Glyph(3, 5)},
    {73, 73, Glyph(2, 7)},    {74, 74, Glyph(3, 6)},  {75, 75, Glyph(3, 7)},  {76, 76, Glyph(3, 8)},
    {77, 77, Glyph(4, 6)},    {78, 78, Glyph(4, 5)},  {79, 79, Glyph(2, 8)},  {80, 80, Glyph(2, 9)},
    {81, 81, Glyph(2, 0)},    {82, 82, Glyph(2, 3)},  {83, 83, Glyph(3, 1)},  {84, 84, Glyph(2, 4)},
    {85, 85, Glyph(2, 6)},    {86, 86, Glyph(4, 3)},  {87, 87, Glyph(2, 1)},  {88, 88, Glyph(4, 1)},
    {89, 89, Glyph(2, 5)},    {90, 90, Glyph(4, 0)},  {32, 32, Glyph(4, 7)},
    {97, 105, Glyph(8, 0)},  // numpad 1-9
    {96, 96, Glyph(8, 9)},    // numpad 0
    {58, 61, Glyph(10, 0)},
};

// One code with its own glyph, for codes that form no run. Different codes may share a glyph: 16
// and 160 both give 1226, 1 and 256 both give 1331.
struct GlyphEntry {
  int32_t code;
  int32_t glyph;
};
constexpr GlyphEntry kGlyphs[] = {
    {192, 1205}, {189, 1206}, {187, 1207}, {219, 1208}, {221, 1209}, {220, 1210}, {186, 1211}, {15, 1212},
    {188, 1213}, {190, 1214}, {191, 1215}, {16, 1226},  {160, 1226}, {161, 1227}, {17, 1228},  {162, 1228},
    {163, 1229}, {18, 1230},  {164, 1230}, {165, 1231}, {27, 1232},  {13, 1233},  {8, 1234},   {9, 1235},
    {20, 1236},  {44, 1237},  {37, 1247},  {39, 1248},  {38, 1249},  {40, 1250},  {45, 1251},  {46, 1252},
    {36, 1253},  {35, 1254},  {33, 1255},  {34, 1256},  {107, 1289}, {109, 1290}, {106, 1291}, {111, 1292},
    {152, 1293}, {110, 1294}, {144, 1295}, {224, 1314}, {154, 1315}, {63, 1316},  {14, 1317},  {153, 1318},
    {222, 1319}, {151, 1320}, {1, 1331},   {256, 1331}, {2, 1332},   {257, 1332}, {4, 1333},   {258, 1333},
    {5, 1334},   {6, 1335},   {289, 1337}, {290, 1338}, {291, 1358}, {292, 1359},
};

// Placeholders 900-919 to basic actions (20 confirm, 21 cancel).
constexpr int32_t kBasicPlaceholderFirst = 900;
// Indexed by placeholder minus 900. The four -1 entries hold the places of 909-912, so that 913
// still lands on entry 13, which is action 7.
constexpr int32_t kBasicPlaceholders[] = {20, 21, 0, 1, 3, 4, 6, 5, 2, -1, -1, -1, -1, 7, 8, 9, 10, 11, 12, 13};

// Consecutive placeholders with consecutive actions, both ends included. In the run 1512-1515 from
// action 30, placeholder 1514 gives 30 + 2 = 32.
struct PlaceholderRun {
  int32_t first;
  int32_t last;
  int32_t firstAction;
};
constexpr PlaceholderRun kExtendedPlaceholders[] = {
    {1500, 1500, 34}, {1501, 1501, 35}, {1502, 1502, 37}, {1503, 1503, 36}, {1504, 1504, 20}, {1505, 1505, 21},
    {1506, 1506, 23}, {1507, 1507, 22}, {1508, 1508, 26}, {1509, 1509, 27}, {1510, 1510, 29}, {1511, 1511, 28},
    {1512, 1515, 30}, {1516, 1516, 24}, {1517, 1517, 25}, {1518, 1524, 39}, {1525, 1528, 46}, {1529, 1529, 50},
    {1530, 1530, 51}, {1531, 1534, 55}, {1535, 1535, 59}, {1536, 1546, 63}, {1547, 1547, 52}, {1548, 1548, 54},
    {1549, 1549, 53}, {1550, 1552, 60}, {1553, 1556, 74}, {1557, 1557, 38}, {1558, 1558, 78}, {1559, 1559, 79},
    {1560, 1569, 80},
};

// Tells the codes that no keyboard layout can change from those of keys. Code 3 counts as a mouse
// code here although it has no glyph.
bool IsMouseOrWheel(int32_t code) {
  return (code >= 1 && code <= 6) || (code >= vrx::kInputMouseLeft && code <= vrx::kInputMouseMiddle) ||
         (code >= vrx::kInputWheelForward && code <= vrx::kInputWheelRight);
}

}  // namespace

int32_t PadCodeOfButtonIndex(int32_t index) {
  return index >= 0 && index < kPadButtonIndexCount ? kPadCodes[index] : kNoPadCode;
}

int32_t PadIconOfCode(int32_t code) {
  const int32_t at = code - kPadIconFirstCode;
  return at >= 0 && at < kPadIconCount ? kPadIcons[at] : kNoIcon;
}

int32_t KeyGlyphOfCode(int32_t code) {
  // Runs are searched before single entries, so a code added to both tables would take the glyph
  // of its run.
  for (const GlyphRun& run : kGlyphRuns) {
    if (code >= run.firstCode && code <= run.lastCode) return run.firstGlyph + (code - run.firstCode);
  }
  for (const GlyphEntry& entry : kGlyphs) {
    if (entry.code == code) return entry.glyph;
  }
  return kUnknownKeyGlyph;
}

int32_t LayoutKeyGlyph(int32_t code) {
  // Mouse and wheel codes skip the translation, which is meant for keys. Without a keyboard device
  // a key code is looked up untranslated.
  if (!IsMouseOrWheel(code)) {
    const vrx::Input* input = vrx::Input::GetInstance();
    if (input != nullptr && input->keyboard != nullptr) code = input->keyboard->GetLayoutKeyCode(code);
  }
  return KeyGlyphOfCode(code);
}

int32_t KeyOfPadInput(int32_t padCode) {
  const vrx::Input* input = vrx::Input::GetInstance();
  if (input == nullptr || input->pad == nullptr || input->pad->profile == nullptr) return -1;
  const int32_t entry = vrx::PadConfig::FindEntryForCode(padCode);
  // A negative entry means the code has no place in the profile and must not be used as an index.
  return entry >= 0 ? input->pad->profile->entries[entry].keyboardKey : -1;
}

int32_t BasicActionOfPlaceholder(int32_t placeholder) {
  const int32_t at = placeholder - kBasicPlaceholderFirst;
  constexpr int32_t count = static_cast<int32_t>(sizeof(kBasicPlaceholders) / sizeof(kBasicPlaceholders[0]));
  // The table's own -1 entries and an id outside the table give the same answer, so a caller
  // cannot tell 910 from 950.
  return at >= 0 && at < count ? kBasicPlaceholders[at] : -1;
}

int32_t ExtendedActionOfPlaceholder(int32_t placeholder) {
  for (const PlaceholderRun& run : kExtendedPlaceholders) {
    // The runs do not overlap and together cover 1500 to 1569, so their order does not affect the
    // result.
    if (placeholder >= run.first && placeholder <= run.last) return run.firstAction + (placeholder - run.first);
  }
  return -1;
}

}  // namespace tenvo::input

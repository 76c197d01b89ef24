/*
 * Answers each lookup by scanning a small constant array from the start, so the first match wins
 * and the order of the pairs is part of the result. One array serves both scan-code directions;
 * the other is read only from character to key code.
 */
#include "core/input/input_key_tables.h"

namespace vrx {
namespace {

// The second member is a scan code in one table and a character value in the other.
struct CodePair {
  int32_t keyCode;
  int32_t other;
};

// Key code and scan code, in the order the pairs are entered.
constexpr CodePair kKeyScanPairs[] = {
    {65, 0x1E},  {66, 0x30},  {67, 0x2E},  {68, 0x20},  {69, 0x12},  {70, 0x21},  {71, 0x22},
    {72, 0x23},  {73, 0x17},  {74, 0x24},  {75, 0x25},  {76, 0x26},  {77, 0x32},  {78, 0x31},
    {79, 0x18},  {80, 0x19},  {81, 0x10},  {82, 0x13},  {83, 0x1F},  {84, 0x14},  {85, 0x16},
    {86, 0x2F},  {87, 0x11},  {88, 0x2D},  {89, 0x15},  {90, 0x2C},  {13, 0x1C},  {27, 0x01},
    {32, 0x39},  {153, 0x1A}, {219, 0x1B}, {221, 0x2B}, {192, 0x29}, {220, 0x56}, {220, 0x73},
    {186, 0x27}, {15, 0x28},  {14, 0x0D},  {188, 0x33}, {190, 0x34}, {191, 0x35}, {187, 0x0C},
    {160, 0x2A}, {161, 0x36}, {9, 0x0F},   {151, 0x7D}, {20, 0x3A},
};

// Printed character and the key code that stands for it.
constexpr CodePair kLayoutCharPairs[] = {
    {58, 228}, {59, 246}, {60, 252}, {61, 223}, {62, 60},  {63, 35},   {189, 45}, {154, 43},
    {14, 94},  {153, 64}, {186, 59}, {222, 58}, {192, 96}, {224, 180}, {15, 39},
};

}  // namespace

int32_t VirtualKeyToScanCode(int32_t keyCode) {
  for (const CodePair& pair : kKeyScanPairs) {
    if (pair.keyCode == keyCode) return pair.other;
  }
  return -1;
}

// DecodeKeyCode relies on the -1 to fall back to the reported virtual key.
int32_t ScanCodeToVirtualKey(int32_t scanCode) {
  for (const CodePair& pair : kKeyScanPairs) {
    if (pair.other == scanCode) return pair.keyCode;
  }
  return -1;
}

// For example, character 64 gives key code 153, and character 65 is not listed and gives -1.
int32_t LayoutCharToKeyCode(uint32_t character) {
  for (const CodePair& pair : kLayoutCharPairs) {
    if (static_cast<uint32_t>(pair.other) == character) return pair.keyCode;
  }
  return -1;
}

}  // namespace vrx

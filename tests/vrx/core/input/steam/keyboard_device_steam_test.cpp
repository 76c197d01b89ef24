/*
 * Checks how raw keyboard reports become key codes, how key records age over frames, and how a key
 * code is translated to what the current layout prints. The fixture tests send a report with Key,
 * which sets input->rawKeyDown, and Frame then carries those flags into keyboard->keys. The tests
 * without the fixture skip the decoding and call SetKeyFlags and Update on a device of their own.
 * The system layout is set through plat and is separate from the layout handle that the device
 * keeps.
 */
#include "core/input/steam/keyboard_device_steam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "core/input/input_key_tables.h"
#include "input_steam_fixture.h"

namespace keyboard_device_steam_test {

namespace {

using plat::input::kRawKeyE0;
using test::InputSteamFixture;

class KeyboardDeviceSteamTest : public InputSteamFixture {
 protected:
  // The key codes a make report sets, as a list.
  std::vector<int32_t> Decode(uint16_t makeCode, uint16_t flags, uint16_t virtualKey) {
    // Flags stay set until a break report or a clear, so without this the list would also hold the
    // keys of earlier calls. No Frame is needed, as the flags change with the report itself.
    input->Clear();
    Key(makeCode, virtualKey, true, flags);
    std::vector<int32_t> codes;
    for (int32_t code = 0; code < vrx::kKeyCount; ++code) {
      if (input->rawKeyDown[code]) codes.push_back(code);
    }
    return codes;
  }
};

TEST_F(KeyboardDeviceSteamTest, RawReportsDecodeToKeyCodes) {
  struct Case {
    uint16_t makeCode;
    uint16_t flags;
    uint16_t virtualKey;
    int32_t expected;
    const char* what;
  };
  // The position decides for most keys: make code 0x10 gives 81 even when the virtual key says 65.
  // Where two keys share a make code, the E0 flag tells them apart: 0x48 with virtual key 38 is
  // 104 on the keypad, but stays 38 with E0. Comparing with a one-element list also fails a report
  // that sets a second code.
  const Case cases[] = {
      {0x48, 0, 38, 104, "keypad 8, Num Lock off"},
      {0x48, 0, 104, 104, "keypad 8, Num Lock on"},
      {0x48, kRawKeyE0, 38, 38, "arrow Up"},
      {0x52, 0, 45, 96, "keypad 0, Num Lock off"},
      {0x52, kRawKeyE0, 45, 45, "Insert"},
      {0x53, 0, 46, 110, "keypad point, Num Lock off"},
      {0x53, kRawKeyE0, 46, 46, "Delete"},
      {0x4C, 0, 12, 101, "keypad 5, Num Lock off"},
      {0x1D, 0, 17, 162, "left Ctrl"},
      {0x1D, kRawKeyE0, 17, 163, "right Ctrl"},
      {0x38, 0, 18, 164, "left Alt"},
      {0x38, kRawKeyE0, 18, 165, "right Alt"},
      {0x1C, 0, 13, 13, "Enter"},
      {0x1C, kRawKeyE0, 13, 152, "keypad Enter"},
      {0x35, kRawKeyE0, 111, 111, "keypad divide keeps its code over the slash position"},
      {0x37, 0, 106, 106, "keypad multiply"},
      {0x10, 0, 65, 81, "the key at 0x10 is Q whatever the layout prints"},
      {0x15, 0, 90, 89, "the key at 0x15 is Y"},
      {0x2A, 0, 16, 160, "left Shift"},
      {0x36, 0, 16, 161, "right Shift"},
      {0x56, 0, 226, 220, "key at 0x56"},
      {0x73, 0, 193, 220, "key at 0x73"},
      {0x7D, 0, 220, 151, "key at 0x7D"},
      {0x0D, 0, 187, 14, "key at 0x0D"},
      {0x28, 0, 222, 15, "key at 0x28"},
      {0x3B, 0, 112, 112, "F1 keeps its code"},
      {0x3A, 0, 20, 20, "Caps Lock on a US layout"},
      {0, 0, 226, 226, "226 is kept"},
      {0, 0, 229, 229, "229 is kept"},
      {0, 0, 231, 231, "231 is kept"},
      {0, 0, 232, 232, "232 is kept"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.makeCode, c.flags, c.virtualKey), std::vector<int32_t>{c.expected})
        << c.what;
  }
}

TEST_F(KeyboardDeviceSteamTest, SomeKeysAreNeverRecorded) {
  struct Case {
    uint16_t makeCode;
    uint16_t flags;
    uint16_t virtualKey;
  };
  // The virtual key can veto a good position: 0x2A is left Shift with virtual key 16, but with 255
  // it records nothing. The flag matters too, as 0x37 without E0 is keypad multiply. Code 300 has
  // to be dropped before it can index the flags.
  const Case cases[] = {
      {0x37, kRawKeyE0, 44},                         // Print Screen
      {0x45, 0, 19},                                 // Pause
      {0x5B, kRawKeyE0, 91}, {0x5C, kRawKeyE0, 92},  // Windows keys
      {0x46, 0, 145},        {0, 0, 146},           {0, 0, 150}, {0x29, 0, 243},
      {0x29, 0, 244},        {0, 0, 225},           {0, 0, 230}, {0, 0, 240},
      {0, 0, 245},           {0x2A, 0, 255},  // no key
      {0, 0, 300},                            // beyond the key codes
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Decode(c.makeCode, c.flags, c.virtualKey).empty()) << c.virtualKey;
  }
}

TEST_F(KeyboardDeviceSteamTest, BreakReportsReleaseAndReservedCodesStayUp) {
  Key(0x1E, 65, true);
  Frame();
  EXPECT_EQ(input->keyboard->keys[65].down, 1);
  Key(0x1E, 65, false);
  Frame();
  EXPECT_EQ(input->keyboard->keys[65].down, 0);
  // Writes the flags directly, past the decoding, to show that the device itself also keeps these
  // three codes up.
  input->rawKeyDown[243] = input->rawKeyDown[244] = input->rawKeyDown[255] = 1;
  Frame();
  EXPECT_EQ(input->keyboard->keys[243].down, 0);
  EXPECT_EQ(input->keyboard->keys[244].down, 0);
  EXPECT_EQ(input->keyboard->keys[255].down, 0);
}

TEST(KeyboardDeviceSteamAloneTest, KeyFlagsStandUntilTheNextHandover) {
  plat::input::ResetRawInputForTests();
  vrx::KeyboardDeviceSteam keyboard;
  uint8_t flags[vrx::kKeyCount] = {};
  flags[65] = 1;
  keyboard.SetKeyFlags(flags);
  flags[65] = 0;  // the device holds its own copy
  // No new flags come between the two updates, so the key stays down and both frames count towards
  // its held time: 0.25 + 0.25 = 0.5, which is exact in binary.
  keyboard.Update(0.25f);
  keyboard.Update(0.25f);
  EXPECT_EQ(keyboard.keys[65].down, 1);
  EXPECT_EQ(keyboard.keys[65].heldTime, 0.5f);
  keyboard.SetKeyFlags(flags);
  keyboard.Update(0.25f);
  EXPECT_EQ(keyboard.keys[65].down, 0);
}

// Keys at rest are only given the frame time: over random presses, releases, handovers of the
// reserved codes, clears and frame lengths, every record stays as stepping each key would leave
// it, and AnyDown answers as a look at every record.
TEST(KeyboardDeviceSteamAloneTest, EveryRecordIsAsSteppingEachKey) {
  plat::input::ResetRawInputForTests();
  vrx::KeyboardDeviceSteam keyboard;
  vrx::KeyRecord expected[vrx::kKeyCount];
  uint8_t flags[vrx::kKeyCount] = {};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> code(0, vrx::kKeyCount - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  const float lengths[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.0171f, 0.25f};
  for (int frame = 0; frame < 400; ++frame) {
    // Quiet stretches let held keys come to rest and stay there.
    const int changes = frame % 50 < 20 ? percent(random) % 6 : 0;
    for (int i = 0; i < changes; ++i) {
      // One draw in five goes to a reserved code, split between 243 and 255, as a plain draw over
      // all codes would seldom hit them. Flags take values from 1 to 3, since anything but 0 means
      // down.
      const int key = percent(random) < 20 ? (percent(random) < 50 ? 243 : 255) : code(random);
      flags[key] = flags[key] != 0 ? 0 : static_cast<uint8_t>(1 + percent(random) % 3);
    }
    if (frame % 50 == 40) std::fill(std::begin(flags), std::end(flags), uint8_t{0});
    // Clears at frames 13, 110, 207 and 304, in busy and quiet stretches alike. The flags are left
    // as they are and handed over again below, so a key still held starts afresh as a new press.
    if (frame % 97 == 13) {
      keyboard.Clear();
      for (vrx::KeyRecord& record : expected) record = vrx::KeyRecord();
    }
    const float dt = lengths[percent(random) % 4];
    keyboard.SetKeyFlags(flags);
    keyboard.Update(dt);
    bool anyDown = false;
    // The loop stops one short: the last record is never stepped, so it must keep its default
    // values, frame time included. Codes 243 and 244 are different, as they are stepped like other
    // keys but always as up.
    for (int32_t key = 0; key < vrx::kKeyCount - 1; ++key) {
      expected[key].Update(flags[key] != 0 && key != 243 && key != 244, dt);
    }
    for (int32_t key = 0; key < vrx::kKeyCount; ++key) {
      const vrx::KeyRecord& record = keyboard.keys[key];
      anyDown = anyDown || expected[key].down != 0;
      ASSERT_TRUE(record.down == expected[key].down && record.wasDown == expected[key].wasDown &&
                  record.heldTime == expected[key].heldTime && record.prevHeldTime == expected[key].prevHeldTime &&
                  record.frameTime == expected[key].frameTime)
          << "frame " << frame << " key " << key;
    }
    ASSERT_EQ(keyboard.AnyDown(), anyDown) << "frame " << frame;
  }
}

TEST_F(KeyboardDeviceSteamTest, JapaneseLayoutDropsCapsLockAndFollowsLayoutChanges) {
  plat::input::SetKeyboardLayoutForTests(plat::input::kLayoutJapanese);
  input->OnInputLanguageChanged(plat::input::kLayoutJapanese);
  EXPECT_EQ(input->japaneseLayout, 1);
  // The same report gives nothing here and 20 under the German layout below, so the choice hangs
  // on the layout at the time of the report. The letter after it shows that other keys still work.
  EXPECT_TRUE(Decode(0x3A, 0, 20).empty());
  EXPECT_EQ(Decode(0x1E, 0, 65), std::vector<int32_t>{65});

  plat::input::SetKeyboardLayoutForTests(plat::input::kLayoutGerman);
  input->OnInputLanguageChanged(plat::input::kLayoutGerman);
  EXPECT_EQ(input->japaneseLayout, 0);
  EXPECT_EQ(Decode(0x3A, 0, 20), std::vector<int32_t>{20});
  EXPECT_EQ(static_cast<vrx::KeyboardDeviceSteam*>(input->keyboard)->layout,
            plat::input::kLayoutGerman);
  input->OnInputLanguageChanged(0);  // no handle: the device keeps its layout
  EXPECT_EQ(static_cast<vrx::KeyboardDeviceSteam*>(input->keyboard)->layout,
            plat::input::kLayoutGerman);
}

TEST_F(KeyboardDeviceSteamTest, LayoutKeyCodeIsWhatTheLayoutPrints) {
  using namespace plat::input;
  struct Case {
    KeyboardLayout layout;
    int32_t code;
    int32_t expected;
  };
  // A code is taken to its key position, then to the character the layout prints there, then back
  // to a code. For the French layout, 81 is the key at 0x10, which prints A, so the answer is 65.
  // Codes with no position in the table, such as 38, come back unchanged, and so do positions for
  // which the layout has no key.
  const Case cases[] = {
      {kLayoutUnitedStates, 81, 81},   {kLayoutUnitedStates, 187, 189},  // "-" at 0x0C
      {kLayoutUnitedStates, 15, 15},   {kLayoutUnitedStates, 14, 187},
      {kLayoutUnitedStates, 221, 220},  // backslash away from 0x7D
      {kLayoutUnitedStates, 38, 38},   {kLayoutUnitedStates, 112, 112},
      {kLayoutUnitedStates, 7, 7},  // no such key: unchanged
      {kLayoutUnitedStates, 49, 49},   {kLayoutUnitedStates, 104, 104},
      {kLayoutUnitedStates, 20, 20},   {kLayoutFrench, 81, 65},
      {kLayoutFrench, 65, 81},         {kLayoutFrench, 87, 90},
      {kLayoutFrench, 186, 77},        {kLayoutGerman, 89, 90},
      {kLayoutGerman, 90, 89},         {kLayoutGerman, 186, 59},
      {kLayoutGerman, 15, 58},         {kLayoutGerman, 153, 60},
      {kLayoutGerman, 187, 61},        {kLayoutGerman, 14, 224},
      {kLayoutGerman, 192, 14},  // dead keys
      {kLayoutGerman, 219, 154},       {kLayoutGerman, 221, 63},
      {kLayoutGerman, 220, 62},        {kLayoutGerman, 191, 189},
      {kLayoutJapanese, 151, 151},  // backslash at 0x7D
      {kLayoutJapanese, 220, 220},  // no key at 0x56
      {kLayoutJapanese, 153, 153},     {kLayoutJapanese, 186, 186},
      {kLayoutJapanese, 15, 222},      {kLayoutJapanese, 14, 14},
  };
  auto* keyboard = static_cast<vrx::KeyboardDeviceSteam*>(input->keyboard);
  for (const Case& c : cases) {
    keyboard->layout = c.layout;
    EXPECT_EQ(keyboard->GetLayoutKeyCode(c.code), c.expected)
        << "layout " << std::hex << c.layout << std::dec << " code " << c.code;
  }
  // Without a handle the thread's current layout answers.
  keyboard->layout = 0;
  plat::input::SetKeyboardLayoutForTests(kLayoutFrench);
  EXPECT_EQ(keyboard->GetLayoutKeyCode(81), 65);
}

// Scan codes 0x56 and 0x73 both give 220, but the way back can name only one, so a key at 0x73
// does not survive the round trip. A result of -1 means no entry: 0x48 has none because its
// virtual key and flag decide, and 'A' has none because a letter's character is already its key
// code.
TEST(KeyTablesTest, FirstEntryWinsForKeyCode220) {
  EXPECT_EQ(vrx::VirtualKeyToScanCode(220), 0x56);
  EXPECT_EQ(vrx::ScanCodeToVirtualKey(0x56), 220);
  EXPECT_EQ(vrx::ScanCodeToVirtualKey(0x73), 220);
  EXPECT_EQ(vrx::VirtualKeyToScanCode(38), -1);
  EXPECT_EQ(vrx::ScanCodeToVirtualKey(0x48), -1);
  EXPECT_EQ(vrx::LayoutCharToKeyCode(0x3A), 222);
  EXPECT_EQ(vrx::LayoutCharToKeyCode('A'), -1);
}

}  // namespace

}  // namespace keyboard_device_steam_test

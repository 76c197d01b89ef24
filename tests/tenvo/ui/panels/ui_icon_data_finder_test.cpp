// The icon finder: the cell and width of picture numbers under the button-icon setting, the device
// in use and the pad kind, the force and no-mapping bits, the action placeholders through the key
// bindings, the keyboard stand-ins of pad pictures, and the rectangle in the icon texture.
#include "ui/panels/ui_icon_data_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/input/input_joypad_device.h"
#include "core/input/input_pad_config.h"
#include "core/resource/resource_cache.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "ui/list/ui_list_input.h"

namespace ui_icon_data_finder_test {
namespace {

using Finder = tenvo::ui::IconDataFinder;

// SetDevice turns this value into a null pad pointer and a pad count of 0. It differs from the -1
// that means "none" for keys and pad codes in these tests.
constexpr int32_t kNoPad = -2;

// Stands in for a real pad. Update and ApplyVibration do nothing, so no hardware is touched, and a
// test picks the pad kind by writing padType.
class FakePad : public vrx::JoypadDevice {
 public:
  explicit FakePad(vrx::PadConfig::Profile* profile) : JoypadDevice(0, profile) {}
  void Update(float) override {}
  void ApplyVibration() override {}
  int32_t GetPadType() const override { return padType; }
  int32_t padType = vrx::kPadTypeXbox;
};

// What the key bindings answer: the key of every placeholder is "A" (picture 1163), its pad
// button picture 1004; the last mode asked is kept.
int32_t gLastMode = -1;
// Pad input that the confirm action answers with, -1 for none. It is a global because the link
// lambdas below capture nothing.
int32_t gConfirmPadCode = -1;
const tenvo::ui::ButtonIconLink kBindings = {
    .buttonIcon = [](int32_t, int32_t mode) -> int32_t {
      gLastMode = mode;
      return mode == 2 ? 1004 : 1163;
    },
};
// Placeholder 903 is basic action 1 on pad input 266 (picture 1003); 900 is confirm.
const tenvo::ui::ListInputLink kPadButtons = {
    .padButtonForAction = [](int32_t action) -> int32_t {
      // Action 20 is answered from gConfirmPadCode at call time, so a test can change the mapping
      // without installing the link again. Other actions get -1, no pad button.
      if (action == 1) return 266;
      return action == 20 ? gConfirmPadCode : -1;
    },
};

class IconDataFinderTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    for (vrx::PadConfig::Entry& entry : profile_.entries) entry.keyboardKey = -1;
    vrx::Input::SetInstance(&input_);
    tenvo::ui::InstallButtonIconLink(&kBindings);
    tenvo::ui::InstallListInputLink(&kPadButtons);
    gLastMode = -1;
    gConfirmPadCode = -1;
  }
  void TearDown() override {
    input_.pad = nullptr;
    input_.padCount = 0;
    tenvo::ui::InstallListInputLink(nullptr);
    tenvo::ui::InstallButtonIconLink(nullptr);
    vrx::Input::SetInstance(nullptr);
    GameFixture::TearDown();
  }

  // setting: the button-icon setting; padInUse: the last input came from the pad; padType:
  // kNoPad for no pad device.
  void SetDevice(uint8_t setting, bool padInUse, int32_t padType) {
    save_.GetSystemData().GetSettings()[Finder::kSettingButtonIcons] = setting;
    input_.lastInputDevice = padInUse ? vrx::kLastInputPad : vrx::kLastInputKeyboardMouse;
    pad_.padType = padType;
    input_.pad = padType == kNoPad ? nullptr : &pad_;
    input_.padCount = padType == kNoPad ? 0 : 1;
  }
  void BindKeyToPadInput(int32_t padCode, int32_t key) {
    // The result of FindEntryForCode is used as an index without a check, so padCode must be an
    // input that the profile has.
    profile_.entries[vrx::PadConfig::FindEntryForCode(padCode)].keyboardKey = key;
  }

  test::FakeInput input_;
  // Declared before pad_, whose constructor takes its address. BindKeyToPadInput edits this same
  // profile.
  vrx::PadConfig::Profile profile_ = vrx::PadConfig::MakeDefaultProfile();
  FakePad pad_{&profile_};
};

struct PictureCase {
  const char* what;
  // Picture number as passed to FindPicture, including any force or no-mapping bits above the
  // number itself.
  uint32_t number;
  uint8_t setting;
  bool padInUse;
  int32_t padType;
  int32_t keyFor264;  // -1: none
  int32_t cell;
  float width;
};

TEST_F(IconDataFinderTest, PictureNumbersGiveTheirCellAndWidth) {
  // Pad pictures lie in blocks of 63 cells, starting at 0 for family 2, 63 for family 0, 126 for
  // family 1, 189 for family 3 and 252 for family 4, so 1008 in family 4 is 252 + 8 = 260. Key and
  // mouse pictures are the number less 785: 1100 gives 315. Setting 0 follows the device in use, 1
  // means keyboard, and 2 to 6 choose families 2, 0, 1, 3 and 4.
  const PictureCase cases[] = {
      {"plain picture", 5, 0, false, kNoPad, -1, 5, 0.0f},
      {"plain picture after the placeholders", 950, 0, true, 0, -1, 950, 0.0f},
      {"F1", 1100, 0, false, kNoPad, -1, 315, 0.0f},
      {"mouse left", 1331, 0, true, 1, -1, 546, 0.0f},
      {"forced family 0 on a keyboard setting", 0x20000 | 1000, 1, false, kNoPad, 90, 63, 0.0f},
      {"forced family 0 with a pad of family 4", 0x20000 | 1000, 6, true, 4, -1, 63, 0.0f},
      {"the first force bit wins", 0x10000 | 0x80000 | 1001, 0, false, 0, -1, 1, 0.0f},
      {"no mapping for a keyboard player", 0x200000 | 1000, 0, false, 1, 90, 126, 0.0f},
      {"no mapping without a pad", 0x200000 | 1000, 1, false, kNoPad, 90, 0, 0.0f},
      {"wide pad picture", 1004, 0, true, 3, -1, 193, 72.0f},
      {"1008 in family 0", 1008, 3, false, kNoPad, -1, 71, 72.0f},
      {"1008 in family 1", 1008, 4, false, kNoPad, -1, 134, 72.0f},
      {"1008 in family 2", 1008, 2, false, kNoPad, -1, 8, 0.0f},
      {"1008 in family 3", 1008, 5, false, kNoPad, -1, 197, 0.0f},
      {"1008 in family 4", 1008, 6, false, kNoPad, -1, 260, 0.0f},
      {"pad player of family 0", 1000, 0, true, 0, 90, 63, 0.0f},
      {"keyboard player: the key driving input 264", 1000, 0, false, 3, 90, 1184 - 785, 0.0f},
      {"keyboard setting: the key driving input 264", 1000, 1, true, 3, 90, 1184 - 785, 0.0f},
      {"keyboard player without such a key", 1000, 0, false, 3, -1, 189, 0.0f},
      {"keyboard player with a key of no picture", 1000, 0, false, 3, 255, 189, 0.0f},
      {"pad picture without a pad input stays", 1005, 1, false, 3, 90, 194, 0.0f},
      {"1021 for a keyboard player", 1021, 1, false, kNoPad, -1, 1258 - 785, 0.0f},
      {"1022 for a keyboard player", 1022, 0, false, kNoPad, -1, 1355 - 785, 0.0f},
      {"1022 for a pad player", 1022, 0, true, kNoPad, -1, 22, 0.0f},
      {"placeholder on the keyboard setting", 903, 1, true, 0, -1, 1163 - 785, 0.0f},
      {"placeholder on pad setting 2", 903, 2, false, 0, -1, 3, 0.0f},
      {"placeholder for a pad player of family 1", 903, 0, true, 1, -1, 129, 0.0f},
      {"extended placeholder on pad setting", 1500, 2, false, kNoPad, -1, 4, 72.0f},
      {"number past the int32 range", 0x80000000u, 0, false, kNoPad, -1, -1, 0.0f},
  };
  for (const PictureCase& c : cases) {
    SetDevice(c.setting, c.padInUse, c.padType);
    // Clears the key bound by the case before, since the profile lives through the whole loop.
    for (vrx::PadConfig::Entry& entry : profile_.entries) entry.keyboardKey = -1;
    if (c.keyFor264 >= 0) BindKeyToPadInput(264, c.keyFor264);
    const Finder::Picture picture = Finder::FindPicture(c.number);
    EXPECT_EQ(picture.cell, c.cell) << c.what;
    EXPECT_EQ(picture.width, c.width) << c.what;
  }
}

// Extended placeholders such as 1500 ask in mode 0 on setting 0, even for a pad player, in mode 1
// on setting 1 and in mode 2 on a pad setting or with a force bit. 903 asks in mode 0 for the
// keyboard; for a pad it goes through the pad-button link, so the bindings stay unasked. 1650
// still asks, 1651 no longer does.
TEST_F(IconDataFinderTest, PlaceholdersAskTheBindingsInTheModeOfTheSetting) {
  const struct {
    uint32_t number;
    uint8_t setting;
    bool padInUse;
    int32_t mode;  // -1: the bindings are not asked
  } cases[] = {
      {903, 0, false, 0}, {903, 1, false, 0}, {903, 2, false, -1}, {903, 0, true, -1},
      {1500, 0, true, 0}, {1650, 1, true, 1}, {1500, 5, false, 2}, {0x40000 | 1500, 1, false, 2},
      {1651, 0, false, -1}, {0x200000 | 1500, 0, false, -1},
  };
  for (const auto& c : cases) {
    SetDevice(c.setting, c.padInUse, 0);
    // Without this reset a case that expects -1 would see the mode left by the case before.
    gLastMode = -1;
    Finder::FindPicture(c.number);
    EXPECT_EQ(gLastMode, c.mode) << c.number << " setting " << static_cast<int>(c.setting);
  }
  // Without the link a placeholder shows picture 0.
  tenvo::ui::InstallButtonIconLink(nullptr);
  // The keyboard setting sends 903 to the bindings too. On a pad setting it would be answered by
  // the pad-button link, which is still installed.
  SetDevice(1, false, kNoPad);
  EXPECT_EQ(Finder::FindPicture(903).cell, 0);
  EXPECT_EQ(Finder::FindPicture(1501).cell, 0);
}

TEST_F(IconDataFinderTest, ButtonIconsAreThePadAndKeyPicturesAndBoundPlaceholders) {
  EXPECT_FALSE(Finder::IsButtonIcon(950));
  EXPECT_FALSE(Finder::IsButtonIcon(5));
  EXPECT_TRUE(Finder::IsButtonIcon(1000));
  EXPECT_TRUE(Finder::IsButtonIcon(1331));
  // 5 alone is no button icon, as checked above; the force bit makes it one.
  EXPECT_TRUE(Finder::IsButtonIcon(0x10000 | 5));
  EXPECT_TRUE(Finder::IsButtonIcon(903));
  // Placeholder 900 (confirm) is a button only while its pad mapping is a pad picture.
  gConfirmPadCode = -1;
  EXPECT_FALSE(Finder::IsButtonIcon(900));
  // Input 264 has a pad picture, so the same number now counts as a button.
  gConfirmPadCode = 264;
  EXPECT_TRUE(Finder::IsButtonIcon(900));
  // Placeholders the bindings do not know.
  EXPECT_FALSE(Finder::IsButtonIcon(910));
}

TEST_F(IconDataFinderTest, TheRectangleIsTheCellOfIconSlotZeroAndEmptyWithoutATexture) {
  Finder finder;
  SetDevice(0, true, 0);
  // Starts at ones so that the zeros below prove the call wrote all four values.
  float rect[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  finder.GetIconRect(rect, 1004);
  for (float value : rect) EXPECT_EQ(value, 0.0f);

  // 16 cells of 48 in each direction, so a cell number splits by 16: 67 = 4 * 16 + 3.
  WriteTexture("icons", 48 * 16, 48 * 16);
  vrx::Texture* icons = vrx::ResourceCache::GetInstance()->LoadTexture("icons", 0);
  ASSERT_NE(icons, nullptr);
  ui_->SetIconSlot(0, icons, 48.0f);
  // Family 0: cell 63 + 4 = 67, row 4, column 3.
  finder.GetIconRect(rect, 1004);
  EXPECT_EQ(rect[0], 3 * 48.0f);
  EXPECT_EQ(rect[1], 4 * 48.0f);
  // The width is the picture's own 72, not the 48 of the cell; the height stays at the cell size.
  EXPECT_EQ(rect[2], 72.0f);
  EXPECT_EQ(rect[3], 48.0f);
  EXPECT_EQ(finder.GetIconTexture(1004), 0u);
  // The slot is emptied before the texture is released, so the UI manager is not left pointing to
  // a released texture.
  ui_->SetIconSlot(0, nullptr, 0.0f);
  vrx::ResourceCache::GetInstance()->Release(icons);
}

}  // namespace
}  // namespace ui_icon_data_finder_test

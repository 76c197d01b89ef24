/*
 * Turns a picture number from a text into a cell and width of the icon texture for the device in
 * use. FindPicture reads the device and the button-icon setting afresh on each call, lets force
 * bits override both, maps placeholders and pad pictures to the bound input, and computes the cell
 * from what remains. GetIconRect hands that cell to the UI manager for its rectangle. Key bindings
 * come through one shared link, so InstallButtonIconLink has to run before placeholders that need
 * them can resolve.
 */
#include "ui/panels/ui_icon_data_finder.h"

#include <iterator>

#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/input/input_joypad_device.h"
#include "core/ui/ui_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "shell/shell_button_icons.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::ui {
namespace {

const ButtonIconLink* gButtonIconLink = nullptr;

constexpr int32_t kModeAutomatic = 0;
constexpr int32_t kModeKeyboard = 1;
constexpr int32_t kModePad = 2;

constexpr uint32_t kPlaceholderFirst = 900;
constexpr uint32_t kPlaceholderLast = 949;
constexpr uint32_t kPadFirst = 1000;
constexpr uint32_t kPadLast = 1099;
constexpr uint32_t kKeyboardFirst = 1100;
constexpr uint32_t kExtendedFirst = 1500;
constexpr uint32_t kExtendedLast = 1650;
// Places picture 1100 at cell 315, right after the five pad blocks of 63 cells each.
constexpr int32_t kKeyboardCellOffset = 785;

// The pad families of the button-icon settings 2-6 and of the force bits 16-20.
constexpr int32_t kFamilies[] = {2, 0, 1, 3, 4};
// Force bit 16 + i and setting 2 + i both select kFamilies[i], so reordering that table changes
// the meaning of both.
constexpr uint32_t kFirstForceBit = 16;
constexpr uint8_t kSettingFirstPad = 2;

// In kKeyboardSubstitutes the second field holds a finished picture number, not a pad code.
struct PadPicture {
  uint32_t picture;
  int32_t padCode;
};
// The pad pictures that stand for a pad input; a keyboard player sees the key driving it.
constexpr PadPicture kPadPictures[] = {
    {1000, 264}, {1001, 265}, {1002, 263}, {1003, 266}, {1004, 267}, {1006, 268}, {1008, 274},
    {1010, 276}, {1012, 275}, {1023, 271}, {1024, 272}, {1025, 269}, {1027, 270}, {1029, 259},
    {1042, 259}, {1030, 261}, {1044, 261}, {1031, 262}, {1045, 262}, {1032, 260}, {1043, 260},
    {1036, 273},
};
// Pad pictures a keyboard player sees as fixed keyboard pictures.
constexpr PadPicture kKeyboardSubstitutes[] = {{1021, 1258}, {1022, 1355}};
constexpr uint32_t kWidePictures[] = {1004, 1006, 1010, 1012, 1025, 1027};
// Wide only in the families 0 and 1.
constexpr uint32_t kWideInFirstFamilies = 1008;

// padMode decides which way numbers are mapped, mappingMode is passed on only for 1500-1650, and
// family picks the block of cells.
struct Device {
  bool padMode = false;
  int32_t mappingMode = kModeAutomatic;
  int32_t family = IconDataFinder::kNoFamily;
};

Device ReadDevice() {
  Device device;
  if (const vrx::Input* input = vrx::Input::GetInstance()) {
    device.padMode = input->lastInputDevice == vrx::kLastInputPad;
    if (input->pad != nullptr && input->padCount > 0) device.family = input->pad->GetPadType();
  }
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // Without save data the setting counts as automatic, which keeps the device detected above.
  const uint8_t setting = save != nullptr ? save->GetSystemData().GetSettings()[IconDataFinder::kSettingButtonIcons] : 0;
  if (setting == kModeKeyboard) {
    device.padMode = false;
    device.mappingMode = kModeKeyboard;
  } else if (setting >= kSettingFirstPad && setting < kSettingFirstPad + std::size(kFamilies)) {
    // Setting 4 gives index 2 and so family 1. A setting past the table changes nothing and acts
    // as automatic.
    device.padMode = true;
    device.mappingMode = kModePad;
    device.family = kFamilies[setting - kSettingFirstPad];
  }
  return device;
}

int32_t ButtonIcon(uint32_t placeholder, int32_t mode) {
  const ButtonIconLink* link = gButtonIconLink;
  if (link == nullptr || link->buttonIcon == nullptr) {
    static bool logged = false;
    if (!logged) {
      VRX_LOG(2, "ui::IconDataFinder: no key bindings are linked; placeholder %u shows picture 0", placeholder);
      logged = true;
    }
    return 0;
  }
  return link->buttonIcon(static_cast<int32_t>(placeholder), mode);
}

// The pad picture of the pad button bound to the basic action of a placeholder; 0 when none.
int32_t PadIconOfPlaceholder(uint32_t placeholder) {
  const int32_t action = input::BasicActionOfPlaceholder(static_cast<int32_t>(placeholder));
  return action >= 0 ? input::PadIconOfCode(PadButtonForAction(action)) : input::kNoIcon;
}

// A pad picture as a keyboard player sees it.
uint32_t KeyboardPictureOf(uint32_t picture) {
  // The fixed substitutes need no binding, so 1021 becomes 1258 whatever the keys are.
  for (const PadPicture& substitute : kKeyboardSubstitutes) {
    if (substitute.picture == picture) return static_cast<uint32_t>(substitute.padCode);
  }
  for (const PadPicture& pad : kPadPictures) {
    if (pad.picture != picture) continue;
    const int32_t key = input::KeyOfPadInput(pad.padCode);
    const int32_t glyph = key >= 0 ? input::KeyGlyphOfCode(key) : input::kUnknownKeyGlyph;
    // An input without a key, or a key without a glyph, keeps the pad picture rather than showing
    // nothing.
    return glyph != input::kUnknownKeyGlyph ? static_cast<uint32_t>(glyph) : picture;
  }
  return picture;
}

// The first cell of a pad family; family 2 and an unknown family share the plain pictures' cells.
int32_t FamilyCellOffset(int32_t family) {
  // Indexed by family and counted in blocks: family 0 starts at cell 63, family 1 at 126 and
  // family 2 at 0.
  constexpr int32_t kOffsets[] = {1, 2, 0, 3, 4};
  const bool known = family >= 0 && family < static_cast<int32_t>(std::size(kOffsets));
  return known ? kOffsets[family] * IconDataFinder::kFamilyCells : 0;
}

}  // namespace

void InstallButtonIconLink(const ButtonIconLink* link) { gButtonIconLink = link; }

IconDataFinder::Picture IconDataFinder::FindPicture(uint32_t number) {
  Device device = ReadDevice();
  // The lowest force bit wins. For example 0x20000 + 1004 selects family 0 and ends as cell 4 + 63
  // = 67 with the wide width.
  for (uint32_t bit = 0; bit < std::size(kFamilies); ++bit) {
    if ((number & (1u << (kFirstForceBit + bit))) == 0) continue;
    device.padMode = true;
    device.mappingMode = kModePad;
    device.family = kFamilies[bit];
    break;
  }
  // The force bits must be gone before the range tests, or a forced number would match none of
  // them.
  number &= ~kForceFamilyBits;
  // A number still carrying bit 21 fails every range below: it stays as written.
  if (number >= kPlaceholderFirst && number <= kPlaceholderLast) {
    number = static_cast<uint32_t>(device.padMode ? PadIconOfPlaceholder(number) : ButtonIcon(number, kModeAutomatic));
  } else if (number >= kPadFirst && number <= kPadLast && !device.padMode) {
    number = KeyboardPictureOf(number);
  } else if (number >= kExtendedFirst && number <= kExtendedLast) {
    number = static_cast<uint32_t>(ButtonIcon(number, device.mappingMode));
  }
  // Bit 21 is removed only after the mapping it suppresses; the family's cell block and the wide
  // width still apply to the bare number.
  number &= ~kNoMapping;

  Picture picture;
  for (uint32_t wide : kWidePictures) {
    if (number == wide) picture.width = kWideWidth;
  }
  if (number == kWideInFirstFamilies && (device.family == 0 || device.family == 1)) picture.width = kWideWidth;
  if (number >= kPadFirst && number <= kPadLast) {
    picture.cell = static_cast<int32_t>(number - kPadFirst) + FamilyCellOffset(device.family);
  } else if (number >= kKeyboardFirst) {
    // Numbers past the int32 range have no cell.
    picture.cell = number <= 0x7FFFFFFFu ? static_cast<int32_t>(number) - kKeyboardCellOffset : -1;
  } else {
    // Below 1000 the number is the cell itself.
    picture.cell = static_cast<int32_t>(number);
  }
  return picture;
}

void IconDataFinder::GetIconRect(float rect[4], int32_t icon) {
  // Cleared first so that the caller gets an empty rectangle when there is no UI manager.
  for (int i = 0; i < 4; ++i) rect[i] = 0.0f;
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  const Picture picture = FindPicture(static_cast<uint32_t>(icon));
  const vmath::Vector4 cell = ui->GetIconCell(picture.cell, picture.width, 0.0f);
  rect[0] = cell.x;
  rect[1] = cell.y;
  rect[2] = cell.z;
  rect[3] = cell.w;
}

uint32_t IconDataFinder::GetIconTexture(int32_t) { return 0; }

bool IconDataFinder::IsButtonIcon(uint32_t number) {
  if (number >= kPadFirst) return true;
  // Placeholders are judged by their pad binding even while the keyboard is in use, so the answer
  // does not follow the device.
  return number >= kPlaceholderFirst && number <= kPlaceholderLast &&
         PadIconOfPlaceholder(number) >= static_cast<int32_t>(kPadFirst);
}

}  // namespace tenvo::ui

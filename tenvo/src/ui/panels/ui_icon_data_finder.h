// The game's answer to the "<I%d>" pictures of texts: which cell of the icon texture a picture
// number stands for on the device in use, so that a text written once shows a pad button to a pad
// player and the bound key to a keyboard player, following the key configuration and the
// button-icon setting.
#pragma once

#include <cstdint>

#include "core/ui/ui_text.h"

namespace tenvo::ui {

// The key bindings live with the application, above the UI: it installs this link.
struct ButtonIconLink {
  // The picture of the key or pad button bound to the action of a placeholder (900-949,
  // 1500-1650) under a mode: 0 automatic, 1 keyboard, 2 pad; 0 for a placeholder it does not know.
  int32_t (*buttonIcon)(int32_t placeholder, int32_t mode) = nullptr;
};

// The link stays the caller's; without one a placeholder shows picture 0 (logged once).
void InstallButtonIconLink(const ButtonIconLink* link);

class IconDataFinder : public vrx::ui::IconDataFinder {
 public:
  // The button-icon setting in the system settings block: 0 automatic, 1 keyboard, 2-6 the pad
  // pictures of the families 2, 0, 1, 3, 4.
  static constexpr uint32_t kSettingButtonIcons = 40;
  // Bits 16-20 force the pad pictures of a family; bit 21 shows the number as written.
  static constexpr uint32_t kForceFamilyBits = 0x1F0000;
  static constexpr uint32_t kNoMapping = 0x200000;
  static constexpr int32_t kNoFamily = -1;
  static constexpr int32_t kFamilyCells = 63;
  static constexpr float kWideWidth = 72.0f;

  // A picture: its cell and its width in texels (0: one cell).
  struct Picture {
    int32_t cell = 0;
    float width = 0.0f;
  };

  // The picture a number stands for on the present device and settings.
  static Picture FindPicture(uint32_t number);
  // The rectangle of that picture's cell in icon slot 0; empty without an icon texture.
  void GetIconRect(float rect[4], int32_t icon) override;
  // Every picture lies in icon slot 0.
  uint32_t GetIconTexture(int32_t icon) override;
  // Whether the picture is a device button or key: 1000 and above (flag bits included), or an
  // action placeholder 900-949 whose bound pad button has a pad picture.
  static bool IsButtonIcon(uint32_t number);
};

}  // namespace tenvo::ui

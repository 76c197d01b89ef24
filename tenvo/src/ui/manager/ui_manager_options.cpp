// The message options of the game UI: the text size, the letter speed and the pace of the
// automatic advance.
#include <cstdint>

#include "core/ui/ui_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::ui {
namespace {

constexpr int32_t kSmallFontSizes[vrx::ui::kFontSizePresetCount] = {13, 18, 22, 27, 31, 35, 44, 51, 58, 65};
constexpr int32_t kMiddleFontSizes[vrx::ui::kFontSizePresetCount] = {15, 20, 24, 29, 33, 37, 46, 53, 60, 67};
constexpr int32_t kLargeFontSizes[vrx::ui::kFontSizePresetCount] = {17, 22, 26, 31, 35, 39, 48, 55, 62, 69};
constexpr uint8_t kTextSizeSmall = 0;
constexpr uint8_t kTextSizeLarge = 2;
constexpr uint8_t kSpeedMiddle = 5;
constexpr uint8_t kSpeedInstant = 10;
// A page shows at once at the fastest message speed.
constexpr float kInstantLetterSpeed = 100.0f;

}  // namespace

const int32_t* Manager::GetFontSizePresets(uint8_t textSize) {
  if (textSize == kTextSizeSmall) return kSmallFontSizes;
  return textSize == kTextSizeLarge ? kLargeFontSizes : kMiddleFontSizes;
}

float Manager::GetLetterSpeedScale(uint8_t speed) {
  // The block comes from the settings file: a value past the scale is its end.
  if (speed >= kSpeedInstant) return kInstantLetterSpeed;
  const float s = static_cast<float>(speed);
  if (speed >= kSpeedMiddle) return 1.0f + (s - 5.0f) / 5.0f * 9.0f;
  return 0.5f + s / 5.0f * 0.5f;
}

float Manager::GetAutoAdvanceUnit(uint8_t speed) {
  // Past the scale the waits would turn negative.
  if (speed > kSpeedInstant) speed = kSpeedInstant;
  const float w = static_cast<float>(speed);
  if (speed >= kSpeedMiddle) return 1.0f - (w - 5.0f) / 5.0f * 0.75f;
  return 3.0f - w / 5.0f * 2.0f;
}

void Manager::ApplyMessageOptions(const uint8_t* settings) {
  if (settings == nullptr) return;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    const int32_t* sizes = GetFontSizePresets(settings[kSettingTextSize]);
    for (int32_t i = 0; i < vrx::ui::kFontSizePresetCount; ++i) ui->SetFontSizePreset(i, sizes[i]);
    ui->defaultSpeedFactor = GetLetterSpeedScale(settings[kSettingMessageSpeed]);
  }
  autoAdvanceUnit = GetAutoAdvanceUnit(settings[kSettingAutoSpeed]);
}

}  // namespace tenvo::ui

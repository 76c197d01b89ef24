// The message options: font sizes by the text-size option, the letter speed scale by the message
// speed and the automatic-advance unit by the auto speed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ui/ui_manager.h"
#include "tenvo/support/game_fixture.h"
#include "ui/manager/ui_manager.h"

namespace ui_manager_options_test {
namespace {

using tenvo::ui::Manager;

class MessageOptionsTest : public game_test::GameFixture {
 protected:
  void Apply(uint8_t textSize, uint8_t speed, uint8_t autoSpeed) {
    uint8_t block[75] = {};
    block[Manager::kSettingTextSize] = textSize;
    block[Manager::kSettingMessageSpeed] = speed;
    block[Manager::kSettingAutoSpeed] = autoSpeed;
    gameUi_.ApplyMessageOptions(block);
  }
  std::vector<int32_t> Presets() const {
    std::vector<int32_t> sizes;
    for (int32_t i = 0; i < vrx::ui::kFontSizePresetCount; ++i) sizes.push_back(ui_->GetFontSizePreset(i));
    return sizes;
  }
};

TEST_F(MessageOptionsTest, SizesSpeedsAndTheAutoUnitFollowTheOptions) {
  const std::vector<int32_t> small = {13, 18, 22, 27, 31, 35, 44, 51, 58, 65};
  const std::vector<int32_t> middle = {15, 20, 24, 29, 33, 37, 46, 53, 60, 67};
  const std::vector<int32_t> large = {17, 22, 26, 31, 35, 39, 48, 55, 62, 69};
  const struct {
    uint8_t textSize;
    uint8_t speed;
    uint8_t autoSpeed;
    const std::vector<int32_t>* presets;
    float letterScale;
    float unit;
  } cases[] = {
      {0, 0, 0, &small, 0.5f, 3.0f},      {2, 5, 5, &large, 1.0f, 1.0f},     {1, 9, 10, &middle, 8.2f, 0.25f},
      {3, 10, 2, &middle, 100.0f, 2.2f},  {255, 4, 7, &middle, 0.9f, 0.7f},  {1, 6, 4, &middle, 2.8f, 1.4f},
      // Values past the scale (from a damaged settings file) stay at its end.
      {2, 200, 200, &large, 100.0f, 0.25f},
  };
  for (const auto& c : cases) {
    Apply(c.textSize, c.speed, c.autoSpeed);
    EXPECT_EQ(Presets(), *c.presets) << static_cast<int>(c.textSize);
    EXPECT_FLOAT_EQ(ui_->defaultSpeedFactor, c.letterScale) << static_cast<int>(c.speed);
    EXPECT_FLOAT_EQ(gameUi_.autoAdvanceUnit, c.unit) << static_cast<int>(c.autoSpeed);
  }
  // No block: nothing changes.
  gameUi_.ApplyMessageOptions(nullptr);
  EXPECT_FLOAT_EQ(gameUi_.autoAdvanceUnit, 0.25f);
}

}  // namespace
}  // namespace ui_manager_options_test

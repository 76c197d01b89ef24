// The save-data manager's autosave requests and the settings it hands to the modules above it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/app/framework.h"
#include "core/input/input_joypad_device.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "support/output_capture.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/field/scenario_flag_store.h"

namespace savedata_manager_settings_test {
namespace {

using tenvo::savedata::Manager;
using tenvo::savedata::SaveLoadState;
using tenvo::savedata::SystemSaveData;

class AutoSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { scenario_test::InstallFlagStore(); }
  void TearDown() override { scenario_test::RemoveFlagStore(); }
  std::unique_ptr<Manager> save_ = std::make_unique<Manager>();
};

// A burst of asks (a battle's end and the map change of the same moment) saves once; the next
// ask is taken only after the cool-down has run out.
TEST_F(AutoSaveTest, AsksWithinTheCoolDownStartOneAutosave) {
  save_->RequestAutoSave();
  EXPECT_TRUE(save_->IsAutoSaveRequested());
  EXPECT_EQ(save_->saveLoad.GetState(), SaveLoadState::kAutoSave);
  EXPECT_FLOAT_EQ(save_->autoSaveCoolDown, Manager::kAutoSaveCoolDown);
  save_->RequestAutoSave();
  save_->Update(1.0f);
  EXPECT_FALSE(save_->IsAutoSaveRequested());
  EXPECT_EQ(save_->saveLoad.GetState(), SaveLoadState::kIdle);
  save_->RequestAutoSave();  // idle again, but 4 s of cool-down remain
  EXPECT_FALSE(save_->IsAutoSaveRequested());
  save_->Update(4.0f);
  save_->RequestAutoSave();
  EXPECT_TRUE(save_->IsAutoSaveRequested());
}

TEST_F(AutoSaveTest, NoAutosaveWhileTheStoryForbidsItOrAnotherRequestIsPending) {
  scenario_test::Flags().insert(Manager::kFlagNoAutoSave);
  save_->RequestAutoSave();
  EXPECT_FALSE(save_->IsAutoSaveRequested());
  EXPECT_EQ(save_->autoSaveCoolDown, 0.0f);
  scenario_test::Flags().clear();

  save_->RequestLoadSlot(3);
  save_->RequestAutoSave();
  EXPECT_FALSE(save_->IsAutoSaveRequested());
  EXPECT_EQ(save_->saveLoad.GetState(), SaveLoadState::kLoadSlot);
}

// What the installed settings link received, one call each.
std::vector<SystemSaveData>& Applied() {
  static std::vector<SystemSaveData> applied;
  return applied;
}

class ApplySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Applied().clear();
    Manager::settingsLink.applySystemData = [](const SystemSaveData& data) { Applied().push_back(data); };
  }
  void TearDown() override { Manager::settingsLink = {}; }
  std::unique_ptr<Manager> save_ = std::make_unique<Manager>();
};

// A gauge whose marker says it was never set takes its default and the marker; a set one keeps
// its value. The modules above receive the corrected record.
TEST_F(ApplySettingsTest, UnsetGaugesTakeTheirDefaultsBeforeTheRecordIsHandedOn) {
  struct Case {
    uint32_t offset;
    uint8_t value;
    uint8_t marker;
    uint8_t expected;
  };
  const Case cases[] = {
      {580, 9, 0, 3}, {582, 9, 0, 5}, {584, 9, 0, 5}, {580, 7, 1, 7}, {582, 2, 1, 2}, {584, 10, 1, 10},
  };
  for (const Case& c : cases) {
    SystemSaveData record{};
    record.Reset();
    record.body[c.offset] = c.value;
    record.body[c.offset + 1] = c.marker;
    record.Config().bgm_volume = 4;
    record.Config().text_size = 2;
    Applied().clear();
    save_->ApplySystemData(record);
    const SystemSaveData& held = save_->GetSystemData();
    EXPECT_EQ(held.body[c.offset], c.expected) << c.offset << " marker " << int{c.marker};
    EXPECT_EQ(held.body[c.offset + 1], 1) << c.offset;
    ASSERT_EQ(Applied().size(), 1u);
    EXPECT_EQ(Applied()[0].body[c.offset], c.expected);
    EXPECT_EQ(Applied()[0].Config().bgm_volume, 4);
    EXPECT_EQ(Applied()[0].Config().text_size, 2);
  }
}

// A record that passed its checksum still holds only what the option rows offer once taken: a
// gauge past its top step stops there, a choice the row does not list takes the row's default,
// each with a message; what lies within stays, and the record is written again.
TEST_F(ApplySettingsTest, ValuesOutsideTheirRowsAreBroughtIntoThemWithAMessage) {
  using tenvo::savedata::ConfigData;
  struct Case {
    uint32_t offset;  // within the settings block
    uint8_t value;
    uint8_t expected;
    const char* message;  // null: taken as it is
  };
  const Case cases[] = {
      {offsetof(ConfigData, bgm_volume), 255, 10, "the setting bgm_volume is 255, past its top step: 10 is used"},
      {offsetof(ConfigData, bgm_volume), 10, 10, nullptr},
      {offsetof(ConfigData, brightness), 250, 100, "the setting brightness is 250, past its top step: 100 is used"},
      {offsetof(ConfigData, brightness), 100, 100, nullptr},
      {offsetof(ConfigData, mouse_camera_lr_speed), 21, 20, "mouse_camera_lr_speed is 21"},
      {offsetof(ConfigData, message_auto_speed), 11, 10, "message_auto_speed is 11"},
      {offsetof(ConfigData, pad_buttons) + 3, 250, 2, "the setting pad_buttons[3] is 250, not one of its choices: 2 is used"},
      {offsetof(ConfigData, pad_buttons) + 13, 14, 14, nullptr},
      {offsetof(ConfigData, text_language), 77, 1, "the setting text_language is 77, not one of its choices: 1 is used"},
      {offsetof(ConfigData, text_language), 4, 4, nullptr},
      {offsetof(ConfigData, voice_language), 2, 1, "voice_language is 2"},
      {offsetof(ConfigData, dash_mode), 3, 1, "dash_mode is 3"},
      {offsetof(ConfigData, button_prompt), 7, 0, "button_prompt is 7"},
      {offsetof(ConfigData, text_size), 200, 1, "text_size is 200"},
      // Flags and on/off bytes take any value; the graphics options are bounded where they apply.
      {offsetof(ConfigData, control_flags), 0xFF, 0xFF, nullptr},
      {offsetof(ConfigData, vibration), 200, 200, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    SystemSaveData record{};
    record.Reset();
    record.GetSettings()[c.offset] = c.value;
    save_->systemDataDirty = false;
    Applied().clear();
    test::OutputCapture capture;
    save_->ApplySystemData(record);
    EXPECT_EQ(save_->GetSystemData().GetSettings()[c.offset], c.expected);
    ASSERT_EQ(Applied().size(), 1u);
    EXPECT_EQ(Applied()[0].GetSettings()[c.offset], c.expected);
    const std::string log = capture.Debugger();
    if (c.message == nullptr) {
      EXPECT_EQ(log.find("savedata: the setting"), std::string::npos) << log;
      EXPECT_FALSE(save_->systemDataDirty);
    } else {
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
      EXPECT_TRUE(save_->systemDataDirty);
    }
  }
}

// Without the link the record is still taken; nothing above it changes and nothing fails.
TEST_F(ApplySettingsTest, WithoutTheLinkTheRecordIsStillTaken) {
  Manager::settingsLink = {};
  SystemSaveData record{};
  record.Reset();
  record.Config().bgm_volume = 6;
  save_->ApplySystemData(record);
  save_->SetBgmSet(2);
  EXPECT_EQ(save_->GetSystemData().Config().bgm_volume, 6);
  EXPECT_EQ(save_->GetSystemData().Config().bgm_set, 2);
  EXPECT_TRUE(Applied().empty());
}

class StillPad : public vrx::JoypadDevice {
 public:
  StillPad() : vrx::JoypadDevice(0, nullptr) {}
  void Update(float) override {}
  void ApplyVibration() override {}
};

class EngineSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_.pad = new StillPad();
    vrx::Input::SetInstance(&input_);
    vrx::Framework::SetInstance(&framework_);
  }
  void TearDown() override {
    vrx::Input::SetInstance(nullptr);
    vrx::Framework::SetInstance(nullptr);
  }
  test::FakeInput input_;
  vrx::Framework framework_{nullptr};
  std::unique_ptr<Manager> save_ = std::make_unique<Manager>();
};

// The control bits reach the input device and the framework each time a record is applied.
TEST_F(EngineSettingsTest, TheControlBitsSetTheConfirmButtonTheKeyboardAndTheBackgroundRun) {
  struct Case {
    uint8_t flags;
    int32_t confirm;
    uint8_t keyboardMouse;
    bool runInBackground;
  };
  const Case cases[] = {
      {0x00, 264, 1, true}, {0x02, 265, 1, true}, {0x20, 264, 0, true}, {0x8B, 265, 1, false}, {0xA2, 265, 0, false},
  };
  for (const Case& c : cases) {
    SystemSaveData record{};
    record.Reset();
    record.Config().control_flags = c.flags;
    save_->ApplySystemData(record);
    EXPECT_EQ(input_.confirmPadCode, c.confirm) << int{c.flags};
    EXPECT_EQ(input_.keyboardMouseEnabled, c.keyboardMouse) << int{c.flags};
    EXPECT_EQ(framework_.runInBackground.load(), c.runInBackground) << int{c.flags};
  }
}

TEST_F(EngineSettingsTest, TheStickGaugesBecomeThePadsFactors) {
  SystemSaveData record{};
  record.Reset();
  record.Config().stick_left_sensitivity = 0;
  record.Config().stick_right_sensitivity = 10;
  save_->ApplySystemData(record);
  EXPECT_FLOAT_EQ(input_.pad->leftSensitivity, 0.5f);
  EXPECT_FLOAT_EQ(input_.pad->rightSensitivity, 0.9f);
  // The option row's own form of the factor gives the same value for every gauge.
  for (uint8_t gauge = 0; gauge <= 10; ++gauge) {
    EXPECT_NEAR(Manager::StickFactor(gauge), 0.5f + gauge / 10.0f * 0.39999998f, 1e-7) << int{gauge};
  }
  EXPECT_EQ(Manager::StickFactor(255), 1.0f);
}

}  // namespace
}  // namespace savedata_manager_settings_test

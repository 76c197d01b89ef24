// A started input singleton over freshly reset stand-ins, with helpers that feed it raw reports,
// pad states and frames of exact length.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/input/steam/input_steam.h"
#include "platform/input/plat_keyboard_layout.h"
#include "platform/input/plat_raw_input.h"
#include "platform/pad/plat_pad.h"
#include "platform/store/plat_store.h"
#include "tests/vrx/core/input/input_key_states.h"

namespace test {

class InputSteamFixture : public testing::Test {
 protected:
  // Exact in binary, so held times and envelopes add up without rounding.
  static constexpr float kFrame = 1.0f / 64.0f;

  explicit InputSteamFixture(
      plat::input::KeyboardLayout layout = plat::input::kLayoutUnitedStates) {
    plat::input::ResetRawInputForTests();
    plat::input::SetKeyboardLayoutForTests(layout);
    plat::pad::ResetPadsForTests();
    plat::store::ResetStoreForTests();
    input = std::make_unique<vrx::InputSteam>();
    input->Initialize();
  }

  ~InputSteamFixture() override {
    input->Finalize();
    plat::input::SetKeyboardLayoutForTests(plat::input::kLayoutUnitedStates);
  }

  void Key(uint16_t makeCode, uint16_t virtualKey, bool down, uint16_t flags = 0) {
    input->OnRawKeyboard(plat::input::RawKeyboard{
        makeCode, static_cast<uint16_t>(flags | (down ? 0 : plat::input::kRawKeyBreak)),
        virtualKey});
  }

  void Post(const plat::input::RawInput& record, uint32_t kind = plat::input::kRawInputForeground) {
    input->OnRawInput(kind, plat::input::PostRawInputForTests(record));
  }

  void Frame(float dt = kFrame) { input->Update(dt); }

  uint8_t State(int32_t code, bool alias = false) const { return input->GetKeyState(code, alias); }

  std::unique_ptr<vrx::InputSteam> input;
};

}  // namespace test

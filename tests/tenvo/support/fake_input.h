// An input whose key states and sticks a test sets: GetKeyState answers from a table of
// (code, keyboard alias) entries, so a key asked without the alias or a pad button asked with it
// answers 0.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "core/input/input.h"

namespace test {

class FakeInput : public vrx::Input {
 public:
  int32_t Initialize() override { return 0; }
  int32_t Finalize() override { return 0; }
  uint8_t GetKeyState(int32_t code, bool alias) const override {
    const auto found = states.find({code, alias});
    return found != states.end() ? found->second : 0;
  }
  const vrx::InputVector& GetLeftStick() const override { return leftStick; }
  const vrx::InputVector& GetRightStick() const override { return rightStick; }
  std::map<std::pair<int32_t, bool>, uint8_t> states;
  vrx::InputVector leftStick;
  vrx::InputVector rightStick;
};

}  // namespace test

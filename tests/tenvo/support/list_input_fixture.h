// Scripted per-frame input for the list menus and tab strips: pad codes through a fake input
// device, actions and extended actions and the pointer's state over a list control through the
// list input link. A test sets what this frame reports, steps, then changes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>

#include "fake_input.h"
#include "ui/ui_list_input.h"

namespace test {

// Holds the input state of one frame in maps and pointer fields, which stay as set until a test
// changes them. The setters fill them, and the code under test reads them back through the fake
// device or through the link's callbacks, which find the running fixture through Current().
class ListInputFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Current() = this;
    vrx::Input::SetInstance(&input_);
    link_.actionInput = [](int32_t action) -> uint8_t { return Lookup(Current()->actions_, action); };
    link_.extActionInput = [](int32_t action, int32_t mode) -> uint8_t {
      const uint8_t keys = Lookup(Current()->extKeys_, action);
      // Any mode other than kExtKeysOnly adds the pad's bits, so Ext(5, kKeyHeld) with ExtPad(5,
      // kKeyPressed) reads as both bits there and as held alone in the keys-only mode.
      return mode == tenvo::ui::kExtKeysOnly ? keys : static_cast<uint8_t>(keys | Lookup(Current()->extPad_, action));
    };
    link_.padButtonForAction = [](int32_t action) -> int32_t { return action == 21 ? kCancelPad : -1; };
    link_.pointerStateAt = [](vrx::ui::Item* control, int32_t* outIndex) -> uint32_t {
      ListInputFixture* self = Current();
      // A control other than the one given to Point() reads as state 0 and leaves *outIndex as it
      // was.
      if (control == nullptr || control != self->pointerControl_) return 0;
      if (outIndex != nullptr) *outIndex = self->pointerIndex_;
      return self->pointerState_;
    };
    tenvo::ui::InstallListInputLink(&link_);
  }

  void TearDown() override {
    // The link goes first: its callbacks dereference Current(), which is null from the end of
    // TearDown().
    tenvo::ui::InstallListInputLink(nullptr);
    vrx::Input::SetInstance(nullptr);
    Current() = nullptr;
  }

  // The pad button of the cancel action.
  static constexpr int32_t kCancelPad = 265;
  static constexpr uint8_t kFresh = tenvo::ui::kKeyPressed | tenvo::ui::kKeyRepeat | tenvo::ui::kKeyHeld;
  static constexpr uint8_t kRepeatHeld = tenvo::ui::kKeyRepeat | tenvo::ui::kKeyHeld;

  // The flag in the map key keeps pad codes and keyboard codes apart, so code 5 can be set in
  // both.
  void Pad(int32_t code, uint8_t bits) { input_.states[{code, false}] = bits; }
  void Key(int32_t code, uint8_t bits) { input_.states[{code, true}] = bits; }
  void Ext(int32_t action, uint8_t bits) { extKeys_[action] = bits; }
  void ExtPad(int32_t action, uint8_t bits) { extPad_[action] = bits; }
  void Action(int32_t action, uint8_t bits) { actions_[action] = bits; }
  void Point(vrx::ui::Item* control, int32_t index, uint32_t state) {
    pointerControl_ = control;
    pointerIndex_ = index;
    pointerState_ = state;
  }
  void ReleaseAll() {
    input_.states.clear();
    extKeys_.clear();
    extPad_.clear();
    actions_.clear();
    // The index and state may keep their old values, since no control matches a null
    // pointerControl_.
    pointerControl_ = nullptr;
  }

 private:
  static ListInputFixture*& Current() {
    static ListInputFixture* current = nullptr;
    return current;
  }
  static uint8_t Lookup(const std::map<int32_t, uint8_t>& table, int32_t code) {
    const auto found = table.find(code);
    return found != table.end() ? found->second : 0;
  }

  FakeInput input_;
  tenvo::ui::ListInputLink link_;
  std::map<int32_t, uint8_t> extKeys_;
  std::map<int32_t, uint8_t> extPad_;
  std::map<int32_t, uint8_t> actions_;
  vrx::ui::Item* pointerControl_ = nullptr;
  int32_t pointerIndex_ = -1;
  uint32_t pointerState_ = 0;
};

}  // namespace test

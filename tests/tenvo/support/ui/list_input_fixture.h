// Scripted per-frame input for the list menus and tab strips: pad codes through a fake input
// device, actions and extended actions through the list input link, and the mouse dispatcher's
// answers (item states, hit index, pointer position, hit areas) through a fake pointer source. A
// test sets what this frame reports, steps, then changes it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "core/input/input_mouse_device.h"
#include "core/ui/ui_item.h"
#include "tenvo/support/fake_input.h"
#include "ui/list/ui_list_input.h"

namespace test {

// The dispatcher as the lists see it: switched on, or absent while `active` is false.
class FakeListPointer : public tenvo::ui::ListPointer {
 public:
  bool IsActive() const override { return active; }
  uint32_t GetItemState(const vrx::ui::Item* item) const override {
    const auto found = states.find(item);
    return active && found != states.end() ? found->second : 0;
  }
  uint32_t GetItemStateAt(vrx::ui::Item* control, int32_t* outIndex) const override {
    if (outIndex != nullptr) *outIndex = -1;
    if (!active || control == nullptr || control != listControl) return 0;
    if (outIndex != nullptr) *outIndex = hitIndex;
    return listState;
  }
  void GetPointerInLayout(const vrx::ui::Item*, float out[2]) const override {
    out[0] = active ? pointer[0] : 0.0f;
    out[1] = active ? pointer[1] : 0.0f;
  }
  // Areas are rectangles {left, top, right, bottom} in layout units.
  bool IsPointInItem(const vrx::ui::Item* item, const float point[2]) const override {
    const auto found = areas.find(item);
    if (!active || found == areas.end()) return false;
    const std::array<float, 4>& r = found->second;
    return point[0] >= r[0] && point[0] <= r[2] && point[1] >= r[1] && point[1] <= r[3];
  }

  bool active = true;
  std::map<const vrx::ui::Item*, uint32_t> states;
  vrx::ui::Item* listControl = nullptr;
  int32_t hitIndex = -1;
  uint32_t listState = 0;
  float pointer[2] = {};
  std::map<const vrx::ui::Item*, std::array<float, 4>> areas;
};

// Gives a list root the direct child "items" that a list binds.
inline void AddItemsChild(vrx::ui::Item& root) {
  auto* items = new vrx::ui::NullItem();
  items->name = "items";
  root.AddChild(items, nullptr);
}

// A mouse whose motion a test sets.
class FakeMouse : public vrx::MouseDevice {
 public:
  void Update(float) override {}
};

// Over any test base, so that fixtures with managers of their own can script the lists' input.
template <typename Base>
class ListInputFixtureOver : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    Current() = this;
    vrx::Input::SetInstance(&input_);
    link_.actionInput = [](int32_t action) -> uint8_t { return Lookup(Current()->actions_, action); };
    link_.extActionInput = [](int32_t action, int32_t mode) -> uint8_t {
      const uint8_t keys = Lookup(Current()->extKeys_, action);
      return mode == tenvo::ui::kExtKeysOnly ? keys : static_cast<uint8_t>(keys | Lookup(Current()->extPad_, action));
    };
    link_.padButtonForAction = [](int32_t action) -> int32_t { return action == 21 ? kCancelPad : -1; };
    tenvo::ui::InstallListInputLink(&link_);
    tenvo::ui::InstallListPointer(&pointer_);
    mouse_ = new FakeMouse();  // the input deletes its devices
    input_.mouse = mouse_;
    input_.mouseCount = 1;
  }

  void TearDown() override {
    tenvo::ui::InstallListPointer(nullptr);
    tenvo::ui::InstallListInputLink(nullptr);
    vrx::Input::SetInstance(nullptr);
    Current() = nullptr;
    Base::TearDown();
  }

  // The pad button of the cancel action.
  static constexpr int32_t kCancelPad = 265;
  static constexpr uint8_t kFresh = tenvo::ui::kKeyPressed | tenvo::ui::kKeyRepeat | tenvo::ui::kKeyHeld;
  static constexpr uint8_t kRepeatHeld = tenvo::ui::kKeyRepeat | tenvo::ui::kKeyHeld;

  void Pad(int32_t code, uint8_t bits) { input_.states[{code, false}] = bits; }
  void Key(int32_t code, uint8_t bits) { input_.states[{code, true}] = bits; }
  void Ext(int32_t action, uint8_t bits) { extKeys_[action] = bits; }
  void ExtPad(int32_t action, uint8_t bits) { extPad_[action] = bits; }
  void Action(int32_t action, uint8_t bits) { actions_[action] = bits; }
  // The list control's state this frame and the sub-item it hit.
  void Point(vrx::ui::Item* control, int32_t index, uint32_t state) {
    pointer_.listControl = control;
    pointer_.hitIndex = index;
    pointer_.listState = state;
  }
  void ItemState(const vrx::ui::Item* item, uint32_t state) { pointer_.states[item] = state; }
  void RightStick(float x, float y) {
    input_.rightStick.x = x;
    input_.rightStick.y = y;
  }
  void MouseMotion(float x, float y) {
    mouse_->motion.x = x;
    mouse_->motion.y = y;
  }
  void ReleaseAll() {
    input_.states.clear();
    extKeys_.clear();
    extPad_.clear();
    actions_.clear();
    pointer_.listControl = nullptr;
    pointer_.states.clear();
    MouseMotion(0.0f, 0.0f);
  }

  FakeListPointer pointer_;

 private:
  static ListInputFixtureOver*& Current() {
    static ListInputFixtureOver* current = nullptr;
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
  FakeMouse* mouse_ = nullptr;
};

using ListInputFixture = ListInputFixtureOver<::testing::Test>;

}  // namespace test

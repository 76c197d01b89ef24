// The menu directions of the message log's pages: the pad code, both bound keys and the bound pad
// button of the matching menu action, the left stick when all are up, and codes outside the table.
#include "messagelog/messagelog_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/input/input.h"
#include "messagelog/messagelog_link.h"
#include "shell/shell_key_config.h"
#include "support/output_capture.h"
#include "tenvo/support/fake_input.h"

namespace messagelog_input_test {
namespace {

using tenvo::messagelog::GetMenuDirectionInput;

constexpr int32_t kMenuUp = 26;
constexpr int32_t kMenuZoomOut = 79;
constexpr int32_t kLeftStickUp = 281;

class MenuDirectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vrx::Input::SetInstance(&input_);
    keys_.ResetKeyConfig();
    tenvo::messagelog::Link link;
    link.keyConfig = &keys_;
    tenvo::messagelog::InstallLink(&link);
  }
  void TearDown() override {
    tenvo::messagelog::InstallLink(nullptr);
    vrx::Input::SetInstance(nullptr);
  }
  // Sets the state of a key index (read with keys) or a pad code (read without).
  void Key(int32_t keyIndex, uint8_t bits) {
    input_.states[{tenvo::KeyConfig::KeyIndexToKeyCode(keyIndex), true}] = bits;
  }
  void Pad(int32_t code, uint8_t bits) { input_.states[{code, false}] = bits; }

  test::FakeInput input_;
  tenvo::KeyConfig keys_;
};

TEST_F(MenuDirectionTest, UpOrsThePadCodeBothKeysAndThePadButtonAndFallsBackToTheStick) {
  tenvo::KeyBinding* up = keys_.GetRecord(kMenuUp);
  up->keySub = 43;
  up->padButton = 263;
  const struct {
    uint8_t pad, key, keySub, button, stick;
    uint8_t expected;
  } cases[] = {
      {0x1, 0x2, 0x4, 0x8, 0x2, 0xF},  // everything bound ORed; the stick is not asked
      {0x1, 0, 0, 0, 0x4, 0x1},
      {0, 0x4, 0, 0, 0x2, 0x4},
      {0, 0, 0x2, 0, 0, 0x2},
      {0, 0, 0, 0x6, 0, 0x6},
      {0, 0, 0, 0, 0x3, 0x3},          // all up: the left stick's up
      {0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    input_.states.clear();
    Pad(259, c.pad);
    Key(up->key, c.key);
    Key(43, c.keySub);
    Pad(263, c.button);
    Pad(kLeftStickUp, c.stick);
    EXPECT_EQ(GetMenuDirectionInput(259), c.expected) << int(c.pad) << int(c.key) << int(c.keySub) << int(c.button);
  }
}

TEST_F(MenuDirectionTest, EachCodeReadsItsOwnActionAndOnlyDirectionsFallBack) {
  const struct {
    int32_t padCode;
    int32_t action;
    int32_t stick;  // -1: none
  } cases[] = {{259, 26, 281}, {261, 27, 283}, {262, 28, 284}, {260, 29, 282}, {269, 79, -1}, {270, 78, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.padCode);
    const tenvo::KeyBinding binding = keys_.GetBinding(c.action);
    input_.states.clear();
    Key(binding.key, 0x1);
    EXPECT_EQ(GetMenuDirectionInput(c.padCode), 0x1);
    input_.states.clear();
    for (int32_t stick = 281; stick <= 284; ++stick) Pad(stick, 0x2);
    EXPECT_EQ(GetMenuDirectionInput(c.padCode), c.stick != -1 ? 0x2 : 0);
  }
  // Another code is read alone, as a pad code.
  input_.states.clear();
  Pad(300, 0x4);
  Key(keys_.GetBinding(kMenuUp).key, 0x1);
  EXPECT_EQ(GetMenuDirectionInput(300), 0x4);
}

TEST_F(MenuDirectionTest, AnAliasTakesItsKeyFromItsActionAndUnboundKeysAreSkipped) {
  tenvo::KeyBinding* zoomOut = keys_.GetRecord(kMenuZoomOut);
  zoomOut->key = 10;
  zoomOut->alias = kMenuUp - 20;  // the extended table's place of "menu_up"
  zoomOut->keySub = tenvo::KeyConfig::kNoKey;
  zoomOut->padButton = -1;
  Key(keys_.GetRecord(kMenuUp)->key, 0x1);
  Key(10, 0x2);
  EXPECT_EQ(GetMenuDirectionInput(269), 0x1);
}

TEST(MenuDirectionWithoutBindingsTest, ThePadCodeAloneIsReadAndTheWantLoggedOnce) {
  test::FakeInput input;
  vrx::Input::SetInstance(&input);
  tenvo::messagelog::InstallLink(nullptr);
  input.states[{259, false}] = 0x1;
  test::OutputCapture capture;
  EXPECT_EQ(GetMenuDirectionInput(259), 0x1);
  EXPECT_EQ(GetMenuDirectionInput(259), 0x1);
  const std::string log = capture.StandardOutput();
  EXPECT_EQ(log.find(tenvo::messagelog::kMessageNoKeyConfig), log.rfind(tenvo::messagelog::kMessageNoKeyConfig));
  EXPECT_NE(log.find(tenvo::messagelog::kMessageNoKeyConfig), std::string::npos);
  vrx::Input::SetInstance(nullptr);
}

}  // namespace
}  // namespace messagelog_input_test

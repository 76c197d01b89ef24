// The shop's count window on the sample layout's "count_window": the digit moves and their
// limits, the answers, the dimmed leading zeros of the exchange rows and the fitted base.
#include "shop/shop_count_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_window.h"
#include "tenvo/shop/shop_window_fixture.h"

namespace shop_count_window_test {
namespace {

using shop_window_test::NumberText;
using shop_window_test::Red;
using tenvo::shop::CountWindow;

constexpr int32_t kUp = 259, kRight = 260, kDown = 261, kLeft = 262;
constexpr int32_t kEscape = 27;

class CountWindowTest : public shop_window_test::ShopWindowFixture {
 protected:
  void SetUp() override {
    ShopWindowFixture::SetUp();
    root_ = Find("count_window");
    ASSERT_NE(root_, nullptr);
  }
  std::string Cell(uint32_t n, bool shadow = false) const {
    const std::string name = "num" + std::to_string(n) + (shadow ? "_shadow" : "");
    vrx::ui::Item* cell = Below(root_, name.c_str());
    return cell->IsHidden() ? "-" : NumberText(cell);
  }
  void Step(CountWindow& window) {
    window.Update();
    ReleaseAll();
  }

  vrx::ui::Item* root_ = nullptr;
};

TEST_F(CountWindowTest, ADigitMoveStaysWithinTheLimitsAndSoundsOnlyWhenItChangesSomething) {
  struct Case {
    uint32_t value, minimum, maximum, digits, digit;
    int32_t pad;
    uint32_t expectedValue, expectedDigit;
    bool sound;
  };
  const Case cases[] = {
      {1200, 1, 1234, 4, 3, kUp, 1234, 3, true},   // clamped to the maximum
      {15, 1, 99, 2, 2, kDown, 5, 2, true},        // one ten down
      {10, 1, 99, 2, 2, kDown, 1, 2, true},        // not above the step: the minimum
      {0, 0, 99, 2, 1, kRight, 0, 1, false},       // ones, already at the minimum
      {7, 1, 99, 2, 1, kRight, 1, 1, true},        // ones, right jumps to the minimum
      {5, 1, 321, 3, 3, kLeft, 321, 3, true},      // highest digit, left jumps to the maximum
      {321, 1, 321, 3, 3, kLeft, 321, 3, false},   // already at the maximum
      {321, 1, 321, 3, 1, kUp, 321, 1, false},     // up at the maximum
      {1, 1, 321, 3, 1, kDown, 1, 1, false},       // down at the minimum
      {40, 0, 999, 3, 1, kLeft, 40, 2, true},      // the cursor one digit up
      {40, 0, 999, 3, 3, kRight, 40, 2, true},     // and one down
  };
  for (const Case& c : cases) {
    CountWindow window(root_, 0);
    ASSERT_TRUE(window.Open(0.0f, 0.0f, c.maximum, c.minimum, c.value, c.digits));
    window.digit = c.digit;
    Played();
    Pad(c.pad, kFresh);
    Step(window);
    EXPECT_EQ(window.value, c.expectedValue) << c.value << " pad " << c.pad;
    EXPECT_EQ(window.digit, c.expectedDigit) << c.value << " pad " << c.pad;
    EXPECT_EQ(Played(), c.sound ? std::vector<int32_t>{10002} : std::vector<int32_t>{}) << c.value << " pad " << c.pad;
    EXPECT_EQ(Cell(0), std::to_string(c.expectedValue % 10));
  }
}

TEST_F(CountWindowTest, OnlyOneToFiveDigitsOpenTheWindow) {
  CountWindow window(root_, 0);
  const std::string before = Cell(0) + Cell(1);
  for (uint32_t digits : {0u, 6u}) {
    EXPECT_FALSE(window.Open(10.0f, 0.0f, 99, 1, 1, digits)) << digits;
    EXPECT_FALSE(window.active);
    EXPECT_EQ(Cell(0) + Cell(1), before);
    EXPECT_FLOAT_EQ(root_->translation.current.x, window.home.x);
  }
  Pad(kUp, kFresh);
  Step(window);
  EXPECT_EQ(window.result, CountWindow::kResultNone);
  EXPECT_EQ(Played(), std::vector<int32_t>{});

  ASSERT_TRUE(window.Open(10.0f, 0.0f, 99, 1, 12, 2));
  EXPECT_TRUE(window.active);
  EXPECT_EQ(window.result, CountWindow::kResultNone);
  EXPECT_EQ(Cell(2) + Cell(1) + Cell(0), "-12");
  EXPECT_EQ(Cell(1, true), "1");
}

TEST_F(CountWindowTest, CancelKeepsTheInitialValueAndDecideAnswersWithTheValue) {
  CountWindow window(root_, 0);
  ASSERT_TRUE(window.Open(0.0f, 0.0f, 99, 1, 3, 2));
  Pad(kUp, kFresh);
  Step(window);
  EXPECT_EQ(window.result, CountWindow::kResultChanged);
  // Cancel wins over a direction in the same frame.
  Key(kEscape, kFresh);
  Pad(kUp, kFresh);
  Step(window);
  EXPECT_EQ(window.result, CountWindow::kResultCancelled);
  EXPECT_EQ(window.value, 4u);
  EXPECT_EQ(window.initialValue, 3u);
  Action(20, kFresh);
  Step(window);
  EXPECT_EQ(window.result, CountWindow::kResultDecided);
  EXPECT_EQ(Played(), (std::vector<int32_t>{10002, 10001, 10000}));
  window.Close();
  EXPECT_FALSE(window.active);
  EXPECT_TRUE(window.cursor->IsHidden());
}

TEST_F(CountWindowTest, ThePointerOverADigitCellTakesTheCursorThere) {
  CountWindow window(root_, 0);
  ASSERT_TRUE(window.Open(0.0f, 0.0f, 999, 1, 3, 3));
  Point(root_, 2, vrx::ui::kMouseMoved);
  Step(window);
  EXPECT_EQ(window.digit, 3u);
  EXPECT_FLOAT_EQ(window.cursor->translation.current.x, Below(root_, "num2")->translation.current.x);
  // The same cell again, and a cell past the digits, change nothing.
  Point(root_, 2, vrx::ui::kMouseMoved);
  Step(window);
  Point(root_, 4, vrx::ui::kMouseMoved);
  Step(window);
  EXPECT_EQ(window.digit, 3u);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
}

TEST_F(CountWindowTest, TheExchangeModeShowsEveryDigitWithTheLeadingZerosDimmed) {
  CountWindow window(root_, CountWindow::kModeAllDigits);
  const int ones = Red(Below(root_, "num0"));
  ASSERT_TRUE(window.Open(0.0f, 0.0f, 99999, 0, 40, 5));
  EXPECT_EQ(Cell(4) + Cell(3) + Cell(2) + Cell(1) + Cell(0), "00040");
  for (uint32_t n : {2u, 3u, 4u}) EXPECT_EQ(Red(Below(root_, ("num" + std::to_string(n)).c_str())), 150) << n;
  EXPECT_EQ(Red(Below(root_, "num1")), 26);
  EXPECT_EQ(Red(Below(root_, "num0")), ones);
  EXPECT_EQ(Red(Below(root_, "num1_shadow")), Red(Below(root_, "num4_shadow")));
  // Two digits in this mode still show all five cells.
  ASSERT_TRUE(window.Open(0.0f, 0.0f, 99, 0, 7, 2));
  EXPECT_EQ(Cell(4) + Cell(3) + Cell(2) + Cell(1) + Cell(0), "00007");
  EXPECT_EQ(Red(Below(root_, "num1")), 150);
}

TEST_F(CountWindowTest, TheItemListModeFitsItsBaseAndCrossToTheDigits) {
  CountWindow window(root_, 0);
  ASSERT_TRUE(window.Open(0.0f, 0.0f, 999, 1, 5, 3));
  EXPECT_FLOAT_EQ(static_cast<vrx::ui::Window*>(Below(root_, "base"))->width, 135.0f);
  EXPECT_FLOAT_EQ(Below(root_, "x")->translation.current.x, 35.0f);
  EXPECT_FLOAT_EQ(Below(root_, "x_shadow")->translation.current.x, 36.0f);
  EXPECT_EQ(Cell(3), "-");
  // It slides in from 20 to the left of its home moved by the position.
  EXPECT_FLOAT_EQ(root_->translation.target.x, window.home.x);
  ASSERT_TRUE(window.Open(30.0f, 5.0f, 9, 1, 5, 1));
  EXPECT_FLOAT_EQ(root_->translation.current.x, window.home.x + 10.0f);
  EXPECT_FLOAT_EQ(root_->translation.target.x, window.home.x + 30.0f);
  EXPECT_FLOAT_EQ(static_cast<vrx::ui::Window*>(Below(root_, "base"))->width, 95.0f);
}

TEST(CountDigitsTest, CountsTheDecimalDigits) {
  EXPECT_EQ(tenvo::shop::CountDigits(0), 1u);
  EXPECT_EQ(tenvo::shop::CountDigits(9), 1u);
  EXPECT_EQ(tenvo::shop::CountDigits(10), 2u);
  EXPECT_EQ(tenvo::shop::CountDigits(99999), 5u);
  EXPECT_EQ(tenvo::shop::CountDigits(4294967295ull), 10u);
}

}  // namespace
}  // namespace shop_count_window_test

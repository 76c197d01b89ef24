// The shop's yes/no window on the sample layout's "select_window": the labels by kind, the
// answers of cancel and confirm with their sounds, the toggling choice and its marks, the pointer,
// and the way back to idle.
#include "shop/shop_check_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "tenvo/shop/shop_window_fixture.h"

namespace shop_check_window_test {
namespace {

using shop_window_test::NumberText;
using shop_window_test::Red;
using tenvo::shop::CheckWindow;

constexpr int32_t kUp = 259, kDown = 261;
constexpr int32_t kEscape = 27;
constexpr int32_t kConfirm = 20;

class CheckWindowTest : public shop_window_test::ShopWindowFixture {
 protected:
  void SetUp() override {
    ShopWindowFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleTexts(&error)) << error;
    tables_.GetHolder(tenvo::datatable::kHolderText)->Load("table/t_text.tbl");
    ASSERT_NE(tables_.GetHolder(tenvo::datatable::kHolderText)->GetTable(), nullptr);
    root_ = Find("select_window");
    ASSERT_NE(root_, nullptr);
    window_ = std::make_unique<CheckWindow>(nullptr, root_);
  }
  void TearDown() override {
    window_.reset();
    tables_.GetHolder(tenvo::datatable::kHolderText)->Release();
    ShopWindowFixture::TearDown();
  }
  void Frame() {
    window_->Update(shop_window_test::kFrameTime);
    ReleaseAll();
  }
  // Open with the question and run the fade-in frame and the frame that turns input on.
  void OpenAndWait(int32_t kind) {
    window_->Open(kind, "Buy 2 for 100 mira?");
    Frame();
    Frame();
    ASSERT_EQ(window_->stateMachine.GetCurrentState(), CheckWindow::kStateOpen);
    Frame();
    ASSERT_EQ(window_->stateMachine.GetCurrentState(), CheckWindow::kStateInput);
    Played();
  }
  std::string Label(const char* name) const {
    return static_cast<vrx::ui::Text*>(root_->Find(name, 1, false))->GetText();
  }
  float Y(const char* name) const { return root_->Find(name, 1, false)->translation.current.y; }

  vrx::ui::Item* root_ = nullptr;
  std::unique_ptr<CheckWindow> window_;
};

TEST_F(CheckWindowTest, TheLabelsFollowTheKindAsPlainText) {
  struct Case {
    int32_t kind;
    const char* yes;
  };
  for (const Case& c : {Case{0, "Buy"}, Case{1, "Buy"}, Case{2, "Sell"}, Case{3, "Make"}, Case{4, "Customise"},
                        Case{5, "Trade"}, Case{6, ""}, Case{-1, ""}}) {
    window_->Open(c.kind, "Trade 100% of it?");
    EXPECT_EQ(Label("select_text_0"), c.yes) << c.kind;
    EXPECT_EQ(Label("select_text_1"), "Cancel");
    EXPECT_EQ(Label("check_text"), "Trade 100% of it?");
  }
}

TEST_F(CheckWindowTest, AnAnswerIsGivenOnceAndCancelAlwaysSaysNo) {
  struct Case {
    const char* what;
    int toggles;
    bool cancel;
    int32_t result;
    std::vector<int32_t> sounds;
  };
  const Case cases[] = {
      {"confirm on yes", 0, false, CheckWindow::kResultYes, {10000}},
      {"confirm on no", 1, false, CheckWindow::kResultNo, {10002, 10001}},
      {"cancel on yes", 0, true, CheckWindow::kResultNo, {10001}},
      {"cancel on no", 1, true, CheckWindow::kResultNo, {10002, 10001}},
      {"confirm after two toggles", 2, false, CheckWindow::kResultYes, {10002, 10002, 10000}},
  };
  for (const Case& c : cases) {
    OpenAndWait(CheckWindow::kKindBuy);
    for (int i = 0; i < c.toggles; ++i) {
      Pad(i % 2 == 0 ? kDown : kUp, kRepeatHeld);
      Frame();
    }
    if (c.cancel) {
      // Cancel comes before a direction given in the same frame, which is not taken.
      Key(kEscape, kFresh);
      Pad(kDown, kFresh);
    } else {
      Action(kConfirm, kFresh);
    }
    Frame();
    EXPECT_TRUE(window_->finished) << c.what;
    EXPECT_EQ(window_->result, c.result) << c.what;
    EXPECT_EQ(Played(), c.sounds) << c.what;
    // The close runs once and leaves the window idle, its answer read.
    Frame();
    EXPECT_EQ(window_->result, CheckWindow::kResultNone) << c.what;
    EXPECT_TRUE(window_->finished) << c.what;
    EXPECT_FALSE(window_->inputOn) << c.what;
    Frame();
    EXPECT_EQ(window_->stateMachine.GetCurrentState(), CheckWindow::kStateIdle) << c.what;
    Action(kConfirm, kFresh);
    Frame();
    EXPECT_EQ(Played(), std::vector<int32_t>{}) << c.what;
  }
}

TEST_F(CheckWindowTest, TheMarksFollowTheChoiceWithAWipeAndThePointerChoosesByHovering) {
  window_->Open(CheckWindow::kKindSell, "Sell?");
  // Input is off while the window fades in.
  Action(kConfirm, kFresh);
  Frame();
  EXPECT_FALSE(window_->finished);
  EXPECT_FLOAT_EQ(Y("check_mark"), 158.0f);
  EXPECT_FLOAT_EQ(Y("cursor"), 195.0f);
  Frame();
  Frame();
  Played();
  Pad(kDown, kRepeatHeld);
  Frame();
  EXPECT_FALSE(window_->choice);
  EXPECT_FLOAT_EQ(Y("check_mark"), 212.0f);
  EXPECT_FLOAT_EQ(Y("cursor"), 250.0f);
  const auto* mark = static_cast<vrx::ui::Sprite*>(root_->Find("check_mark", 1, false));
  EXPECT_FLOAT_EQ(mark->textureScale.current.x, 0.0f);
  EXPECT_FLOAT_EQ(mark->textureScale.target.x, 1.0f);
  // Hovering the row already chosen does nothing; the other row takes the choice.
  ItemState(root_->Find("check_box_01", 1, false), vrx::ui::kMouseMoved);
  Frame();
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
  ItemState(root_->Find("check_box_00", 1, false), vrx::ui::kMouseMoved);
  Frame();
  EXPECT_TRUE(window_->choice);
  EXPECT_FLOAT_EQ(Y("check_mark"), 158.0f);
  EXPECT_EQ(Played(), std::vector<int32_t>{10002});
  // A new question starts on yes.
  Pad(kDown, kRepeatHeld);
  Frame();
  window_->Open(CheckWindow::kKindTrade, "Trade?");
  Frame();
  EXPECT_TRUE(window_->choice);
  EXPECT_FALSE(window_->finished);
}

}  // namespace
}  // namespace shop_check_window_test

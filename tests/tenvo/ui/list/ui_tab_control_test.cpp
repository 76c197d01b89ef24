// The tab strip: stepping by shoulder buttons and arrows (held steps stop at the ends, a fresh
// press wraps), hover and click by the strip's flags, the layout by pitch or own widths, greyed
// tabs and the empty strip.
#include "ui/list/ui_tab_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_mouse_action.h"
#include "tenvo/support/ui/list_input_fixture.h"

namespace ui_tab_control_test {
namespace {

using tenvo::ui::TabControll;
using tenvo::ui::TabControllItem;

// A tab that writes its focus changes to the test's log, which shows both which tab changed and in
// what order. It keeps only a pointer to the log, so the log must outlive it.
class Tab : public TabControllItem {
 public:
  Tab(std::vector<std::string>* log, int32_t index, float width) : log_(log), index_(index), width_(width) {}
  // The tab frees its own item; GetItem only lends it out.
  ~Tab() override { delete item_; }
  vrx::ui::Item* GetItem() override { return item_; }
  void OnFocus() override { log_->push_back("focus " + std::to_string(index_)); }
  void OnUnfocus() override { log_->push_back("unfocus " + std::to_string(index_)); }
  float GetWidth() override { return width_; }

 private:
  vrx::ui::NullItem* item_ = new vrx::ui::NullItem();
  std::vector<std::string>* log_;
  int32_t index_;
  float width_;
};

// root > frame > items
class TabStripTest : public test::ListInputFixture {
 protected:
  void SetUp() override {
    test::ListInputFixture::SetUp();
    // Puts the "items" item one level deeper, so Setup has to descend to find it.
    auto* frame = new vrx::ui::NullItem();
    frame->name = "frame";
    items_ = new vrx::ui::NullItem();
    items_->name = "items";
    root_.AddChild(frame, nullptr);
    frame->AddChild(items_, nullptr);
  }

  void TearDown() override {
    // Destroys the strip while the log and the item tree still exist. log_ is declared after
    // strip_, so left to the members' own destruction it would go first.
    strip_.reset();
    test::ListInputFixture::TearDown();
  }

  // Builds a fresh strip on the shared root and adds the tabs. A tab without an entry in widths
  // gets width 0, which is enough when the pitch is fixed.
  TabControll& Strip(int32_t count, float pitch, const std::vector<float>& widths = {}) {
    // The assignment destroys the previous strip before the new one is set up on the same root,
    // and ends any reference to it.
    strip_ = std::make_unique<TabControll>();
    EXPECT_TRUE(strip_->Setup(&root_, pitch));
    for (int32_t i = 0; i < count; ++i) {
      strip_->AddItem(new Tab(&log_, i, i < static_cast<int32_t>(widths.size()) ? widths[i] : 0.0f));
    }
    return *strip_;
  }

  vrx::ui::NullItem root_;
  vrx::ui::NullItem* items_ = nullptr;
  std::unique_ptr<TabControll> strip_;
  std::vector<std::string> log_;
};

TEST_F(TabStripTest, AFreshNextWrapsAndAHeldNextStopsAtTheLastTab) {
  struct Source {
    const char* name;
    uint32_t flags;
    bool pad;  // else the extended action's keys
    int32_t next;
    int32_t previous;
  };
  // Both sources of a flag are tried, pad buttons and keys, each with its own codes for next and
  // previous.
  const Source sources[] = {
      {"shoulder pad", TabControll::kTabShoulder, true, 268, 267},
      {"tab keys", TabControll::kTabShoulder, false, 30, 31},
      {"arrow pad", TabControll::kTabLeftRight, true, 260, 262},
      {"arrow keys", TabControll::kTabLeftRight, false, 29, 28},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    const auto press = [this](bool pad, int32_t code, uint8_t bits) { pad ? Pad(code, bits) : Ext(code, bits); };
    TabControll& strip = Strip(3, 100.0f);
    strip.tabFlags = source.flags;
    strip.Select(2, false);
    ASSERT_EQ(strip.currentTab, 2);
    // Drops the entries made while adding and selecting, so the log holds only the step that
    // follows.
    log_.clear();
    press(source.pad, source.next, kFresh);
    strip.Update();
    EXPECT_EQ(strip.currentTab, 0);
    // The old tab loses focus before the new one gains it.
    EXPECT_EQ(log_, (std::vector<std::string>{"unfocus 2", "focus 0"}));
    std::vector<int32_t> held;
    // The same code now reports a held repeat. From tab 0 three updates give 1, 2, 2: the third
    // repeat stops at the end where a fresh press would wrap.
    press(source.pad, source.next, kRepeatHeld);
    for (int frame = 0; frame < 3; ++frame) {
      strip.Update();
      held.push_back(strip.currentTab);
    }
    EXPECT_EQ(held, (std::vector<int32_t>{1, 2, 2}));
    ReleaseAll();
    // Previous steps back the same way: held stops at 0, a fresh press wraps to the last.
    press(source.pad, source.previous, kRepeatHeld);
    // From tab 2 the updates give 1, 0, 0; the third is the one that shows a held step does not
    // wrap.
    strip.Update();
    strip.Update();
    strip.Update();
    EXPECT_EQ(strip.currentTab, 0);
    press(source.pad, source.previous, kFresh);
    strip.Update();
    EXPECT_EQ(strip.currentTab, 2);
    ReleaseAll();
  }
}

TEST_F(TabStripTest, OnlyTheSourcesOfTheFlagsStepTheStrip) {
  TabControll& strip = Strip(3, 100.0f);
  strip.tabFlags = TabControll::kTabShoulder;
  Pad(260, kFresh);  // an arrow while only shoulder buttons count
  strip.Update();
  EXPECT_EQ(strip.currentTab, 0);
  // Needed before the flags change: the arrow is still fresh and would count as soon as
  // kTabLeftRight is set.
  ReleaseAll();
  strip.tabFlags = TabControll::kTabLeftRight;
  Pad(268, kFresh);
  strip.Update();
  EXPECT_EQ(strip.currentTab, 0);
  // A held key without the repeat pulse this frame does not step.
  Pad(260, tenvo::ui::kKeyHeld);
  // The arrow is an accepted source by now, so only the missing repeat pulse can keep the strip on
  // tab 0.
  strip.Update();
  EXPECT_EQ(strip.currentTab, 0);
}

TEST_F(TabStripTest, HoverSelectsOnlyWithFlag4AndClickOnlyWithFlag8) {
  struct Case {
    uint32_t flags;
    uint32_t pointer;
    int32_t want;
  };
  // Hover answers to movement and click to the button going down, and neither takes the other's
  // event. A press without movement thus selects nothing on a strip that only hovers.
  const Case cases[] = {
      {0, vrx::ui::kMouseMoved, 0},
      {TabControll::kTabHover, vrx::ui::kMouseMoved, 2},
      {TabControll::kTabClick, vrx::ui::kMouseMoved, 0},
      {TabControll::kTabClick, vrx::ui::kMouseButtonDown, 2},
      {TabControll::kTabHover, vrx::ui::kMouseButtonDown, 0},
      {TabControll::kTabHover | TabControll::kTabClick, vrx::ui::kMouseButtonDown | vrx::ui::kMouseMoved, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " pointer " << c.pointer);
    // A new strip for each case starts at tab 0, so a selection cannot carry over.
    TabControll& strip = Strip(3, 100.0f);
    strip.tabFlags = c.flags;
    Point(&root_, 2, c.pointer);
    strip.Update();
    EXPECT_EQ(strip.currentTab, c.want);
  }
  // A hit beyond the tabs or no hit at all selects nothing.
  TabControll& strip = Strip(3, 100.0f);
  strip.tabFlags = TabControll::kTabHover | TabControll::kTabClick;
  // 3 is the first index past the three tabs and -1 stands for no hit; both leave the current tab
  // alone.
  for (const int32_t index : {3, -1}) {
    Point(&root_, index, vrx::ui::kMouseMoved | vrx::ui::kMouseButtonDown);
    strip.Update();
    EXPECT_EQ(strip.currentTab, 0) << index;
  }
}

TEST_F(TabStripTest, TabsSitAtTheirPitchOrTheirOwnWidthsPlusSpacing) {
  // The pitch of -1 makes each tab use its own width. Starting with no tabs lets the spacing be
  // set before the first AddItem.
  TabControll& own = Strip(0, -1.0f);
  own.tabSpacing = 25.0f;
  own.AddItem(new Tab(&log_, 0, 100.0f));
  own.AddItem(new Tab(&log_, 1, 80.0f));
  EXPECT_EQ(own.tabs[0]->GetItem()->translation.current.x, 0.0f);
  // Width 100 of the first tab plus the spacing of 25. The target below is equal, so the tab is
  // placed there without gliding.
  EXPECT_EQ(own.tabs[1]->GetItem()->translation.current.x, 125.0f);
  EXPECT_EQ(own.tabs[1]->GetItem()->translation.target.x, 125.0f);
  // The sum of the widths alone, 100 + 80; the spacing is not part of it.
  EXPECT_EQ(own.GetTotalWidth(), 180.0f);
  // The strip hangs the tabs below a holder of its own, which in turn sits below "items".
  EXPECT_EQ(own.tabs[1]->GetItem()->parent, own.tabHolder);
  EXPECT_EQ(own.tabHolder->parent, items_);
  EXPECT_NE(own.tabHolder->flags & vrx::ui::kItemFlagAlphaFromParent, 0u);

  TabControll& fixed = Strip(0, 60.0f);
  fixed.tabSpacing = 10.0f;
  // The width of 500 is there to be ignored: with a fixed pitch tab 2 lies at 2 x (60 + 10) = 140.
  for (int32_t i = 0; i < 3; ++i) fixed.AddItem(new Tab(&log_, i, 500.0f));
  EXPECT_EQ(fixed.tabs[2]->GetItem()->translation.current.x, 140.0f);
  // Here the spacing counts for each tab, the last one included: 3 x (60 + 10).
  EXPECT_EQ(fixed.GetTotalWidth(), 210.0f);
}

TEST_F(TabStripTest, AGreyedTabIsDrawnAtHalfAndCanStillBeSelected) {
  TabControll& strip = Strip(1, 50.0f);
  auto* greyed = new Tab(&log_, 1, 0.0f);
  // Set before AddItem, because the colour is checked straight after it with no update in between.
  greyed->flags = TabControllItem::kFlagGreyed;
  strip.AddItem(greyed);
  EXPECT_EQ(greyed->GetItem()->color.current.x, 0.5f);
  EXPECT_EQ(greyed->GetItem()->color.target.z, 0.5f);
  EXPECT_EQ(strip.tabs[0]->GetItem()->color.current.x, 1.0f);
  // tabFlags keeps its default here, and the step to tab 1 shows that this default accepts the
  // shoulder button.
  Pad(268, kFresh);
  strip.Update();
  EXPECT_EQ(strip.currentTab, 1);
}

TEST_F(TabStripTest, AnEmptyStripIgnoresInputAndKeepsTab0) {
  TabControll& strip = Strip(0, 50.0f);
  strip.Select(1, true);
  strip.Select(-1, false);
  // currentTab reads 0 even though there is no tab 0, so code that indexes the tabs with it has to
  // check for an empty strip first.
  EXPECT_EQ(strip.currentTab, 0);
  Pad(268, kFresh);
  strip.Update();
  EXPECT_EQ(strip.currentTab, 0);
  EXPECT_TRUE(log_.empty());
}

TEST_F(TabStripTest, SetupNeedsAnItemsItemBelowAChildAndInputFollowsTheMouseControls) {
  vrx::ui::NullItem bare;
  auto* own = new vrx::ui::NullItem();
  own->name = "items";
  bare.AddChild(own, nullptr);
  // The root itself is never searched, only what lies below its children.
  vrx::ui::NullItem lone;
  lone.name = "items";
  // Declared after both trees and therefore destroyed before them.
  TabControll strip;
  EXPECT_FALSE(strip.Setup(&lone, 10.0f));
  // A failed Setup leaves root null, and the same strip can be set up again with another tree.
  EXPECT_EQ(strip.root, nullptr);
  EXPECT_TRUE(strip.Setup(&bare, 10.0f));
  EXPECT_EQ(strip.itemsItem, own);

  TabControll& bound = Strip(2, 10.0f);
  vrx::ui::Item::MouseControl control;
  root_.SetMouseControl(control);
  vrx::ui::NullItem next;
  next.SetMouseControl(control);
  bound.nextButtonItem = &next;
  bound.SetInputEnable(false);
  EXPECT_FALSE(bound.inputEnabled);
  // Turning input off sets the disabled bit on the root and on the next button alike, and turning
  // it on clears both.
  EXPECT_NE(root_.mouseControl->flags & vrx::ui::kMouseControlDisabled, 0u);
  EXPECT_NE(next.mouseControl->flags & vrx::ui::kMouseControlDisabled, 0u);
  bound.SetInputEnable(true);
  EXPECT_EQ(root_.mouseControl->flags & vrx::ui::kMouseControlDisabled, 0u);
  EXPECT_EQ(next.mouseControl->flags & vrx::ui::kMouseControlDisabled, 0u);
  // next is a local that ends with this test, while the strip lives until TearDown, so the strip
  // must not keep pointing at it.
  bound.nextButtonItem = nullptr;
}

}  // namespace
}  // namespace ui_tab_control_test

// The mouse dispatcher over layouts built in code: press, hold and release with the repeat pulse,
// target choice between overlapping items, eligibility, list controls and the wheel, simulated
// buttons, the cursor, the layout cache, and callbacks that destroy what they were called for.
#include "core/ui/ui_mouse_dispatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "platform/window/plat_cursor.h"
#include "ui_fixture.h"

namespace ui_mouse_dispatcher_test {
namespace {

using vrx::ui::Item;
using vrx::ui::MouseDispatcher;

// Runs the manager's own dispatcher against input devices that do nothing by themselves, so a test
// decides what is seen in a frame. Frame refreshes the items, writes pointer, wheel and left
// button into the mouse, empties calls_ and then updates the dispatcher. Callbacks made by Button
// append to calls_, which ActionsOf and CallsOf read back, so the record describes just the latest
// frame. A press is a Frame with the button down after one with it up, which is why cases that
// share a test end with a release.
class StillMouse : public vrx::MouseDevice {
 public:
  // Left empty so that the position, motion and wheel written by Frame reach the dispatcher
  // unchanged.
  void Update(float) override {}
};

// A pad that polls nothing: a key that reads pressed on it was put there by the dispatcher's
// simulated press.
class StillPad : public vrx::JoypadDevice {
 public:
  StillPad() : JoypadDevice(0, nullptr) {}
  void Update(float) override {}
  void ApplyVibration() override {}
};

// Opens no devices; SetUp and the tests fill in mouse, pad and their counts by hand.
class TestInput : public vrx::Input {
 public:
  int32_t Initialize() override { return 0; }
  int32_t Finalize() override { return 0; }
};

// One callback invocation. The item may already be destroyed when a test looks at the record, so
// the pointer is compared and never dereferenced.
struct Call {
  Item* item;
  // A set of mouse action bits; one call can carry several, such as moved, down, pulse and held on
  // a press frame.
  uint32_t action;
};

// At this step the repeat times fall close to whole frames: 0.30 s is 18 frames, 0.35 s is 21 and
// 0.40 s is 24.
constexpr float kFrame = 1.0f / 60.0f;

class MouseDispatcherTest : public ui_fixture::UiFixture {
 protected:
  void SetUp() override {
    // The base comes first because manager_ is used further down.
    UiFixture::SetUp();
    input_.mouse = new StillMouse;
    input_.mouseCount = 1;
    vrx::Input::SetInstance(&input_);
    dispatcher_ = manager_.GetMouseDispatcher();
    ASSERT_NE(dispatcher_, nullptr);
    dispatcher_->enabled = true;
    // As large as the layout space, so pointer coordinates and layout coordinates are the same
    // numbers in these tests.
    dispatcher_->viewportWidth = 1920;
    dispatcher_->viewportHeight = 1080;
    layout_ = manager_.CreateLayout(0, 1, true);
    ASSERT_NE(layout_, nullptr);
  }
  void TearDown() override {
    // input_ is a member of the fixture, so the global pointer has to be cleared before the
    // fixture goes away.
    vrx::Input::SetInstance(nullptr);
    UiFixture::TearDown();
  }

  // A plain item with a record of its bounding size at (x, y) under `parent` (the root when null)
  // whose callback records every call.
  Item* Button(const char* name, float x, float y, float size, Item* parent = nullptr, uint32_t flags = 0) {
    Item* item = NewItem(name);
    item->translation.Set(vmath::Vector3(x, y, 0.0f));
    Item::MouseControl record;
    record.boundingWidth = size;
    record.boundingHeight = size;
    record.flags = flags;
    // The closure holds the fixture pointer and writes to calls_, so a button must not be called
    // after its test has ended.
    record.callback = [this](Item* target, vrx::ui::MouseAction action, const void*) {
      calls_.push_back(Call{target, action});
    };
    item->SetMouseControl(record);
    (parent != nullptr ? parent : layout_->root)->AddChild(item, nullptr);
    return item;
  }

  // One frame: the pointer at (x, y), the left button down or up, the wheel; world values are
  // refreshed first.
  void Frame(float x, float y, bool down, float dt = kFrame, int32_t wheel = 0) {
    // Zero time: transforms and visibility set by the test are brought up to date without
    // advancing anything.
    manager_.Update(0.0f);
    vrx::MouseDevice* mouse = input_.mouse;
    // The motion has to be taken before the position is overwritten below; in the other order it
    // would be zero in each frame.
    mouse->motion.x = x - mouse->position.x;
    mouse->motion.y = y - mouse->position.y;
    mouse->position.x = x;
    mouse->position.y = y;
    mouse->wheel = wheel;
    mouse->buttons[0].Update(down, dt);
    // Cleared after the manager update and right before the dispatch, so what remains afterwards
    // comes from this dispatch alone.
    calls_.clear();
    dispatcher_->Update(dt);
  }

  // Merges the bits of the frame's calls to one item, so it cannot tell one call with two bits
  // from two calls with one; CallsOf makes that difference visible.
  uint32_t ActionsOf(const Item* item) const {
    uint32_t bits = 0;
    for (const Call& call : calls_) {
      if (call.item == item) bits |= call.action;
    }
    return bits;
  }
  int CallsOf(const Item* item) const {
    int count = 0;
    for (const Call& call : calls_) count += call.item == item ? 1 : 0;
    return count;
  }

  TestInput input_;
  MouseDispatcher* dispatcher_ = nullptr;
  vrx::ui::Layout* layout_ = nullptr;
  std::vector<Call> calls_;
};

TEST_F(MouseDispatcherTest, DraggingOffKeepsTheHoldPulsesOnlyOverTheItemAndReleasesOnce) {
  Item* button = Button("button", 100.0f, 100.0f, 100.0f);
  // The pointer comes from (0, 0), so this frame carries motion as well as the press, and the four
  // bits arrive together.
  Frame(150.0f, 150.0f, true);
  EXPECT_EQ(ActionsOf(button), vrx::ui::kMouseMoved | vrx::ui::kMouseButtonDown | vrx::ui::kMousePressPulse |
                                   vrx::ui::kMouseHeld);
  EXPECT_EQ(dispatcher_->GetPressTargetItem(), button);

  // Off the item past the first repeat time: held, never pushed.
  float held = 0.0f;
  // Runs 20 frames, to about 0.333 s. The pulse due at 0.30 s falls in this stretch and is lost,
  // not saved up for the return.
  while (held < 0.32f) {
    Frame(600.0f, 600.0f, true);
    held += kFrame;
    EXPECT_EQ(CallsOf(button), 1);
    EXPECT_NE(ActionsOf(button) & vrx::ui::kMouseHeld, 0u);
    EXPECT_EQ(ActionsOf(button) & vrx::ui::kMousePressPulse, 0u) << held;
  }
  // Back over it: the pulses of 0.35 s and 0.40 s arrive.
  int pulses = 0;
  // Six more frames, to about 0.433 s, which is short of the next pulse at 0.45 s.
  while (held < 0.42f) {
    Frame(150.0f, 150.0f, true);
    held += kFrame;
    pulses += (ActionsOf(button) & vrx::ui::kMousePressPulse) != 0 ? 1 : 0;
  }
  EXPECT_EQ(pulses, 2);

  Frame(150.0f, 150.0f, false);
  int released = 0;
  // Compares the whole action instead of testing a bit: the release must come as a call of its
  // own, with no other bits in it.
  for (const Call& call : calls_) released += call.action == vrx::ui::kMouseReleased ? 1 : 0;
  EXPECT_EQ(released, 1);
  EXPECT_EQ(dispatcher_->GetPressTargetItem(), nullptr);
  // The button stays up here, so a second release would mean that the press had not been
  // forgotten.
  Frame(150.0f, 150.0f, false);
  for (const Call& call : calls_) EXPECT_EQ(call.action & vrx::ui::kMouseReleased, 0u);
}

TEST_F(MouseDispatcherTest, HoldingPulsesOnThePressFrameThenAtThreeHundredAndEveryFiftyMilliseconds) {
  Item* button = Button("button", 0.0f, 0.0f, 100.0f);
  std::vector<float> pulseTimes;
  float hold = 0.0f;  // as the dispatcher adds it up
  // Frames 0 to 25, the last one at a hold of about 0.417 s, so the pulse at 0.40 s is included
  // and the one at 0.45 s is not.
  for (int frame = 0; frame * kFrame < 0.42f; ++frame) {
    Frame(50.0f, 50.0f, true);
    // The press frame adds nothing, which makes the first pulse time exactly 0.
    if (frame > 0) hold += kFrame;
    if ((ActionsOf(button) & vrx::ui::kMousePressPulse) != 0) pulseTimes.push_back(hold);
  }
  // An assertion that stops the test, because the loop below indexes up to pulseTimes[3].
  ASSERT_EQ(pulseTimes.size(), 4u);
  EXPECT_EQ(pulseTimes[0], 0.0f);
  const float thresholds[] = {0.30f, 0.35f, 0.40f};
  // Each pulse comes on the first frame at or after its time (up to the rounding of the summed
  // frame times); none between 0.25 s and 0.30 s.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(pulseTimes[i + 1], thresholds[i] - 1e-4f);
    // The frame before must lie below the threshold. If 18 summed frames come to slightly under
    // 0.30 s, the pulse arrives on frame 19 at about 0.3167 s, and 0.3167 - 0.0167 still passes
    // thanks to the 1e-4 margin.
    EXPECT_LT(pulseTimes[i + 1] - kFrame, thresholds[i] + 1e-4f);
  }
}

TEST_F(MouseDispatcherTest, TheTopmostOverlappingItemBecomesThePressTarget) {
  struct Case {
    int32_t firstLayer;
    float firstDepth;
    int32_t secondLayer;
    float secondDepth;
    bool firstWins;
  };
  // Render layer is compared before depth: in the last case layer 2 wins although its depth of 0.9
  // is far behind 0.1.
  const Case cases[] = {
      {0, 0.2f, 0, 0.5f, true},    // smaller depth
      {0, 0.5f, 0, 0.2f, false},
      {0, 0.3f, 0, 0.3f, false},   // equal depth: the later one
      {0, 0.3f, 0, 0.3f + 1e-8f, false},
      {2, 0.9f, 1, 0.1f, true},    // higher render layer
  };
  for (const Case& c : cases) {
    // Names the row of the table by its index when an expectation fails.
    SCOPED_TRACE(&c - cases);
    Item* first = Button("first", 0.0f, 0.0f, 100.0f);
    Item* second = Button("second", 0.0f, 0.0f, 100.0f);
    first->SetRenderLayer(c.firstLayer);
    first->sortDepth = c.firstDepth;
    second->SetRenderLayer(c.secondLayer);
    second->sortDepth = c.secondDepth;
    Frame(50.0f, 50.0f, true);
    EXPECT_EQ(dispatcher_->GetPressTargetItem(), c.firstWins ? first : second);
    // The winner is called first, and only it holds.
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].item, c.firstWins ? first : second);
    EXPECT_EQ(ActionsOf(c.firstWins ? second : first) & vrx::ui::kMouseHeld, 0u);
    // Releasing ends the press, so the next case starts with a fresh one.
    Frame(50.0f, 50.0f, false);
    // Both items must go before the next case, or four overlapping items would compete and the
    // call count of 2 would no longer hold.
    delete first;
    delete second;
  }
}

TEST_F(MouseDispatcherTest, TransparentHiddenAndNeverPressedItemsAreHandledAsTheirFlagsSay) {
  Item* faint = Button("faint", 0.0f, 0.0f, 100.0f);
  // Slightly below opaque is already too faint under the layout's initial threshold.
  faint->alpha.Set(0.9f);
  Item* hiddenParent = NewItem("hidden");
  layout_->root->AddChild(hiddenParent, nullptr);
  Item* hidden = Button("under_hidden", 0.0f, 0.0f, 100.0f, hiddenParent);
  // The child keeps its own visible state and full alpha, so what makes it ineligible is the
  // parent.
  hiddenParent->SetHidden(true);
  Frame(50.0f, 50.0f, true);
  EXPECT_EQ(CallsOf(faint), 0);
  EXPECT_EQ(CallsOf(hidden), 0);
  EXPECT_EQ(dispatcher_->GetPressTargetItem(), nullptr);
  // Nothing eligible lies under the pointer, although two item rectangles contain it.
  EXPECT_FALSE(dispatcher_->mouseItemVisible);
  Frame(50.0f, 50.0f, false);

  // The layout may lower the threshold.
  layout_->mouseActiveAlpha = 0.5f;
  // One unit to the right of the last frame, so the pointer also moves. With the threshold at 0.5
  // the alpha of 0.9 is enough.
  Frame(51.0f, 50.0f, true);
  EXPECT_EQ(dispatcher_->GetPressTargetItem(), faint);
  Frame(51.0f, 50.0f, false);
  // Removed so that it cannot take the press from the next item at the same place.
  delete faint;

  Item* passive = Button("passive", 0.0f, 0.0f, 100.0f, nullptr, MouseDispatcher::kFlagNeverPressTarget);
  Frame(52.0f, 50.0f, true);
  // The flag withholds the press target and with it the pulse and held bits; moved and down are
  // still reported.
  EXPECT_EQ(ActionsOf(passive), vrx::ui::kMouseMoved | vrx::ui::kMouseButtonDown);
  EXPECT_EQ(dispatcher_->GetPressTargetItem(), nullptr);
  // Visibility of an item under the pointer does not depend on there being a press target.
  EXPECT_TRUE(dispatcher_->mouseItemVisible);
  // A second frame with the button down, where a press target would go on receiving held.
  Frame(52.0f, 50.0f, true);
  EXPECT_EQ(ActionsOf(passive) & vrx::ui::kMouseHeld, 0u);
}

TEST_F(MouseDispatcherTest, AListReportsTheWheelOverItsSubItemsOnlyWithFlagFour) {
  for (const bool anySubItem : {true, false}) {
    Item* list = NewItem("list");
    layout_->root->AddChild(list, nullptr);
    Item* rows = NewItem("rows");
    list->AddChild(rows, nullptr);
    for (int i = 0; i < 3; ++i) {
      Item* row = NewItem("row");
      // Rows start at y = 0, 100 and 200, so with bounds of 100 a pointer at y = 150 is in row 1
      // and one at y = 250 in row 2. They share a name and are told apart by their order.
      row->translation.Set(vmath::Vector3(0.0f, 100.0f * static_cast<float>(i), 0.0f));
      rows->AddChild(row, nullptr);
    }
    // The wheel area: a sprite-less item whose rectangle is grown by the margins to the lower rows.
    Item* area = NewItem("wheel");
    area->translation.Set(vmath::Vector3(0.0f, 200.0f, 0.0f));
    list->AddChild(area, nullptr);
    Item::MouseControl record;
    record.controlType = vrx::ui::kMouseControlList;
    record.boundingWidth = 100.0f;
    record.boundingHeight = 100.0f;
    // The flag that the two passes differ in: with it the wheel counts over the sub-items, without
    // it the pointer has to be in the wheel area.
    record.flags = vrx::ui::kMouseControlItemListRoot | (anySubItem ? vrx::ui::kMouseControlNoWheelArea : 0u);
    record.itemListRootKind = Item::kReferenceByName;
    record.itemListRootName = "rows";
    record.wheelAreaKind = Item::kReferenceByName;
    record.wheelAreaName = "wheel";
    // The area has no size of its own; from its origin at (0, 200) these two margins make it reach
    // x = 100 and y = 300.
    record.wheelAreaMargin[2] = 100.0f;
    record.wheelAreaMargin[3] = 100.0f;
    list->SetMouseControl(record);

    // A value that neither query is expected to give, so the check on the index proves that it was
    // written.
    int32_t index = -2;
    // y = 150 is over row 1 but above the wheel area, so the flag alone decides whether the wheel
    // is reported.
    Frame(50.0f, 150.0f, false, kFrame, 1);
    uint32_t state = dispatcher_->GetItemMouseStateAt(list, &index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ((state & vrx::ui::kMouseWheelUp) != 0, anySubItem) << anySubItem;
    // y = 250 is over row 2 and inside the wheel area, so the wheel is reported in both passes.
    Frame(50.0f, 250.0f, false, kFrame, -1);
    state = dispatcher_->GetItemMouseStateAt(list, &index);
    EXPECT_EQ(index, 2);
    EXPECT_NE(state & vrx::ui::kMouseWheelDown, 0u);
    delete list;
  }
}

TEST_F(MouseDispatcherTest, HoveringSetsTheHoverCursorUnlessTheItemKeepsIt) {
  // Static because the link function captures nothing and still has to reach the table; the same
  // goes for selected.
  static uintptr_t handles[4] = {0, 0x51, 0x52, 0};
  static int32_t selected = -1;
  dispatcher_->SetLink(vrx::ui::MouseDispatcherLink{
      [](int32_t id) {
        selected = id;
        return handles[id];
      },
      nullptr});
  dispatcher_->defaultCursorId = 2;
  dispatcher_->hoverCursorId = 1;
  // The cursor state outlives a test, so it is reset here and again at the end.
  plat::window::ResetCursorForTests();
  Button("plain", 0.0f, 0.0f, 100.0f);
  Button("keeps", 500.0f, 0.0f, 100.0f, nullptr, MouseDispatcher::kFlagKeepCursor);

  Frame(50.0f, 50.0f, false);
  EXPECT_EQ(dispatcher_->cursorId, 1);
  EXPECT_EQ(plat::window::GetCursor(), 0x51u);
  // Over the second item, whose flag leaves the default shape 2 in place instead of the hover
  // shape 1.
  Frame(550.0f, 50.0f, false);
  EXPECT_EQ(dispatcher_->cursorId, 2);
  EXPECT_EQ(plat::window::GetCursor(), 0x52u);
  // Without pointer mode the shape is chosen but the system cursor stays.
  input_.keyboardMouseEnabled = 0;
  Frame(50.0f, 50.0f, false);
  // The link was asked for shape 1, yet the window still has the handle of shape 2.
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(plat::window::GetCursor(), 0x52u);
  plat::window::ResetCursorForTests();
}

TEST_F(MouseDispatcherTest, ClickingAnItemWithASimulateButtonPressesThatButtonForTheFrame) {
  input_.pad = new StillPad;
  input_.padCount = 1;
  // Static for the same reason as the cursor table: the hook lambda has no captures.
  static int32_t hooked = 0;
  dispatcher_->SetLink(vrx::ui::MouseDispatcherLink{nullptr, [](int32_t code) { hooked = code; }});
  struct Case {
    int32_t simulate;
    int32_t confirm;
    uint32_t flags;
    int32_t pressed;  // the pad code that reads pressed, 0 for the hook
  };
  // As the rows show, 10000 presses whichever of A and B is the confirm button and 10001 the other
  // one, while a real pad code presses itself. Flag 0x40 sends the code to the hook instead.
  const Case cases[] = {
      {10000, vrx::kPadB, 0, vrx::kPadB}, {10000, vrx::kPadA, 0, vrx::kPadA}, {10001, vrx::kPadB, 0, vrx::kPadA},
      {10001, vrx::kPadA, 0, vrx::kPadB}, {vrx::kPadLeft, vrx::kPadB, 0, vrx::kPadLeft},
      {vrx::kPadLeftStickUp, vrx::kPadB, 0, vrx::kPadLeftStickUp}, {10000, vrx::kPadB, 0x40, 0},
  };
  for (const Case& c : cases) {
    input_.confirmPadCode = c.confirm;
    hooked = 0;
    // Drops the key pressed by the previous case, which would otherwise still read as pressed.
    input_.pad->Clear();
    Item* button = Button("button", 0.0f, 0.0f, 100.0f, nullptr, c.flags);
    button->mouseControl->simulateButton = c.simulate;
    Frame(10.0f, 10.0f, true);
    if (c.pressed != 0) {
      EXPECT_NE(input_.GetKeyState(c.pressed, false) & vrx::kKeyStatePressed, 0) << c.simulate;
      EXPECT_EQ(hooked, 0);
    } else {
      EXPECT_EQ(hooked, c.simulate);
      // B is the confirm button in the hook case, so it is the key that 10000 would have pressed
      // without the flag.
      EXPECT_EQ(input_.GetKeyState(vrx::kPadB, false), 0);
    }
    Frame(10.0f, 10.0f, false);
    delete button;
  }
  // Without a connected pad nothing is pressed.
  input_.pad->Clear();
  // The device object stays in place; the count of 0 is what marks the pad as absent.
  input_.padCount = 0;
  input_.confirmPadCode = vrx::kPadB;
  Item* button = Button("button", 0.0f, 0.0f, 100.0f);
  button->mouseControl->simulateButton = 10000;
  Frame(10.0f, 10.0f, true);
  EXPECT_EQ(input_.GetKeyState(vrx::kPadB, false), 0);
}

TEST_F(MouseDispatcherTest, TheLayoutCacheKeepsTheTenMostRecentlyUsedLayouts) {
  std::vector<vrx::ui::Layout*> layouts;
  for (int i = 0; i < 12; ++i) layouts.push_back(manager_.CreateLayout(0, 1, true));
  for (vrx::ui::Layout* layout : layouts) {
    Item* child = NewItem("child");
    layout->root->AddChild(child, nullptr);
    // Each lookup puts its layout at the front, so after twelve of them entry 0 is layout 11,
    // entry 9 is layout 2, and layouts 0 and 1 have dropped out.
    EXPECT_EQ(dispatcher_->FindLayoutOfItem(child), layout);
  }
  // Held by reference, so the checks after the later hit and release see the changed cache.
  const MouseDispatcher::LayoutCache& cache = dispatcher_->GetLayoutCache();
  ASSERT_EQ(cache.count, MouseDispatcher::kLayoutCacheCapacity);
  EXPECT_EQ(cache.layouts[0], layouts[11]);
  EXPECT_EQ(cache.layouts[9], layouts[2]);
  // A hit moves its entry to the front.
  EXPECT_EQ(dispatcher_->FindLayoutOfItem(layouts[5]->root), layouts[5]);
  EXPECT_EQ(cache.layouts[0], layouts[5]);
  // The former front moves back one place; a hit reorders the entries and evicts none.
  EXPECT_EQ(cache.layouts[1], layouts[11]);
  // Released layouts leave the cache and the live list; hidden ones are not found.
  manager_.ReleaseLayout(layouts[5]);
  EXPECT_EQ(cache.count, MouseDispatcher::kLayoutCacheCapacity - 1);
  for (uint32_t i = 0; i < cache.count; ++i) EXPECT_NE(cache.layouts[i], layouts[5]);
  // The released layout can still be read here because DestroyReleasedLayouts has not run.
  EXPECT_EQ(dispatcher_->FindLayoutOfItem(layouts[5]->root), nullptr);
  // Layout 0 left the cache earlier, so its visibility is tested on a lookup that cannot be
  // answered from there.
  layouts[0]->visible = 0;
  EXPECT_EQ(dispatcher_->FindLayoutOfItem(layouts[0]->root), nullptr);
  // Hiding does not take a layout off the live list: 1 + 12 - 1 released = 12.
  EXPECT_EQ(dispatcher_->GetLayoutCount(), 12u);  // the fixture's layout and eleven of these
}

TEST_F(MouseDispatcherTest, ACallbackMayDestroyItsItemOrReleaseItsLayout) {
  Item* doomed = Button("doomed", 0.0f, 0.0f, 100.0f);
  Item* other = Button("other", 0.0f, 0.0f, 100.0f);
  // Places it behind the doomed item, which is therefore called first and is gone before this one
  // has its turn.
  other->sortDepth = 0.5f;
  doomed->mouseControl->callback = [this](Item* target, vrx::ui::MouseAction, const void*) {
    calls_.push_back(Call{target, 0});
    // Comes last because the closure, with the captured fixture pointer, belongs to the item being
    // deleted.
    delete target;
  };
  Frame(50.0f, 50.0f, true);
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(dispatcher_->GetPressTargetItem(), nullptr);
  // No held or pulse bit: the press of the destroyed winner is not passed on to the item behind
  // it.
  EXPECT_EQ(dispatcher_->GetItemMouseState(other), vrx::ui::kMouseMoved | vrx::ui::kMouseButtonDown);
  // Lets the button go so that the next frame down counts as a new press for the closer.
  Frame(50.0f, 50.0f, false);

  // A callback that releases its layout; the layout's items go with the next render preparation.
  vrx::ui::Layout* second = manager_.CreateLayout(0, 1, true);
  Item* closer = NewItem("closer");
  second->root->AddChild(closer, nullptr);
  Item::MouseControl record;
  record.boundingWidth = 100.0f;
  record.boundingHeight = 100.0f;
  // The release happens while the dispatcher is still working through the items of this frame.
  record.callback = [this, second](Item*, vrx::ui::MouseAction, const void*) { manager_.ReleaseLayout(second); };
  closer->SetMouseControl(record);
  closer->sortDepth = 0.0f;
  Frame(50.0f, 50.0f, true);
  // Destroys the released layout with its items now, so the next frame would show any pointer to
  // them that was left behind.
  manager_.DestroyReleasedLayouts();
  Frame(50.0f, 50.0f, true);
  EXPECT_EQ(dispatcher_->GetPressTargetItem(), nullptr);
  EXPECT_EQ(dispatcher_->GetLayoutCount(), 1u);
  // The surviving item is still called as an item under the pointer, though the held button does
  // not make it the press target.
  EXPECT_EQ(CallsOf(other), 1);
}

TEST_F(MouseDispatcherTest, ADestroyedItemLeavesEveryTargetAndBothLists) {
  Item* button = Button("button", 0.0f, 0.0f, 100.0f);
  Frame(50.0f, 50.0f, true);
  Frame(50.0f, 50.0f, true);
  ASSERT_EQ(dispatcher_->GetPressTargetItem(), button);
  ASSERT_EQ(dispatcher_->GetHoverTargetItem(), button);
  delete button;
  // Read straight after the deletion, with no frame in between: the item's destruction itself has
  // to clear both targets.
  EXPECT_EQ(dispatcher_->GetPressTargetItem(), nullptr);
  EXPECT_EQ(dispatcher_->GetHoverTargetItem(), nullptr);
  // A new item at the same address would not inherit the press; no Released goes anywhere.
  Frame(50.0f, 50.0f, false);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(MouseDispatcherTest, ThePointerMapsThroughTheViewportAndAZeroViewportGivesTheOrigin) {
  input_.mouse->position.x = 160.0f;
  input_.mouse->position.y = 90.0f;
  dispatcher_->viewportX = 100;
  dispatcher_->viewportY = 50;
  dispatcher_->viewportWidth = 960;
  dispatcher_->viewportHeight = 540;
  // Called directly instead of through Frame, because the pointer position has been written by
  // hand and no button is involved.
  dispatcher_->Update(0.0f);
  float point[2];
  dispatcher_->GetPointerInLayout(point, layout_);
  // The offset goes first, then the scale to 1920 x 1080: (160 - 100) * 1920 / 960 = 120 and (90 -
  // 50) * 1080 / 540 = 80.
  EXPECT_FLOAT_EQ(point[0], 120.0f);
  EXPECT_FLOAT_EQ(point[1], 80.0f);
  // A width of 0 would be a division by zero; both coordinates become 0 even though the height is
  // still 540.
  dispatcher_->viewportWidth = 0;
  dispatcher_->GetPointerInLayout(point, layout_);
  EXPECT_EQ(point[0], 0.0f);
  EXPECT_EQ(point[1], 0.0f);
  // Disabled, nothing is hit and queries answer 0.
  Item* button = Button("button", 0.0f, 0.0f, 100.0f);
  // The full viewport is restored so that the pointer does lie over the button, and being disabled
  // is the one reason for the silence.
  dispatcher_->viewportWidth = 1920;
  dispatcher_->viewportHeight = 1080;
  dispatcher_->viewportX = dispatcher_->viewportY = 0;
  dispatcher_->enabled = false;
  Frame(50.0f, 50.0f, true);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(dispatcher_->GetItemMouseState(button), 0u);
  EXPECT_FALSE(manager_.IsMouseEnabled());
}

}  // namespace
}  // namespace ui_mouse_dispatcher_test

// UI items: the world matrix and what it takes from the parent and the root, parent-rectangle
// pivots, fades and distance scale by depth, sort depths, animation values, the property keys
// written and read back, presets, copies, plug-ins and the material flag inherited up the tree.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "core/file/json/json_impl_text.h"
#include "core/graphics/camera.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/text/vrx_hash.h"
#include "ui_fixture.h"

namespace ui_item_test {
namespace {

using ui_fixture::Origin;
using vrx::ui::Item;
using vrx::ui::Layout;
using UiItemTest = ui_fixture::UiFixture;

// Half of pi, in radians. As a quaternion, a turn by it has sin(pi / 4) = 0.7071068 on its axis,
// the number the rotation checks below expect.
constexpr float kQuarterTurn = 1.5707964f;

// Compares each component within an absolute 1e-4, since a quarter turn in floats leaves tiny
// remainders where the exact result is 0. The checks are EXPECTs, so one wrong component does not
// hide the others. A failure reports a line in here and not the caller's, which is why the loops
// name their case with SCOPED_TRACE.
void ExpectNear(const vmath::Vector3& actual, const vmath::Vector3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// An item whose rectangle runs from (0, 0) to (200, 100), as a sprite's would.
class BoxItem final : public Item {
 public:
  // The kind is not registered with the manager, so the test makes its box with new instead of
  // CreateItem.
  uint32_t GetTypeHash() const override { return 0x1234; }
  const char* GetTypeName() const override { return "Box"; }
  // The corners are in the box's own space and the matrix takes them to the world, so the
  // rectangle follows the box: with the box at (15, 25), the far corner (200, 100) lands on (215,
  // 125).
  void GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const override {
    *min = vmath::Vector3(0.0f, 0.0f, 0.0f);
    *max = vmath::Vector3(200.0f, 100.0f, 0.0f);
    *matrix = worldMatrix;
  }
};

// Counts its calls and its deletion in a log the test owns.
class ProbePlugin final : public vrx::ui::ItemPlugin {
 public:
  // The log is borrowed and the destructor still writes to it, so it has to outlive the plug-in.
  ProbePlugin(int32_t type, std::vector<std::string>* log) : type_(type), log_(log) {}
  ~ProbePlugin() override { log_->push_back("deleted " + std::to_string(type_)); }
  // Writes down item->updated as it stands when the plug-in is called; a 0 in the log means that
  // the item had not been updated yet.
  void PreUpdate(float, Item* item, Layout*) override {
    log_->push_back("pre " + std::to_string(type_) + " " + std::to_string(item->updated));
  }
  void PostUpdate(float, Item*, Layout*) override { log_->push_back("post " + std::to_string(type_)); }
  int32_t GetType() const override { return type_; }

 private:
  int32_t type_;
  std::vector<std::string>* log_;
};

// The table below shows what the bits do: 0x2 takes the parent's place, 0x4 its turn and 0x8 its
// scale. Where a bit is missing, the root's turn and scale stand in, and the place starts from the
// origin. The x axis is thus 3 * 2 = 6 long with 0x8 and 3 without it.
struct InheritCase {
  uint32_t flags;
  vmath::Vector3 origin;  // where the child's origin lands
  float xAxisLength;      // the length of its world x axis
};

// The root is scaled by 3; the parent sits at (10, 20), turned a quarter about z and scaled by 2;
// the child sits at (1, 0) in its parent.
TEST_F(UiItemTest, AChildTakesTranslationRotationAndScaleFromTheParentOrTheRootByItsFlags) {
  // For 0xE, (1, 0) is scaled by 2 to (2, 0), turned to (0, 2), moved by (10, 20) to (10, 22) and
  // scaled by the root's 3 to (30, 66). For 0x2, the parent's world place (30, 60) gains the
  // child's (1, 0) scaled by 3, which gives (33, 60).
  const InheritCase cases[] = {
      {0xE, vmath::Vector3(30.0f, 66.0f, 0.0f), 6.0f},  // local under the parent's world
      {0x2, vmath::Vector3(33.0f, 60.0f, 0.0f), 3.0f},  // the parent's place, the root's turn and scale
      {0x0, vmath::Vector3(3.0f, 0.0f, 0.0f), 3.0f},    // the root's turn and scale only
      {0xA, vmath::Vector3(36.0f, 60.0f, 0.0f), 6.0f},  // the parent's place and scale, not its turn
      {0x6, vmath::Vector3(30.0f, 63.0f, 0.0f), 3.0f},  // the parent's place and turn, the root's scale
  };
  for (const InheritCase& c : cases) {
    SCOPED_TRACE(c.flags);
    // Each case builds its own tree, so no pose or flag of one case carries over into the next. Id
    // 0 needs no registered file and gives a layout with just a root.
    Layout* layout = manager_.CreateLayout(0, 1, true);
    ASSERT_NE(layout, nullptr);
    Item* root = layout->root;
    Item* parent = NewItem("parent");
    Item* child = NewItem("child");
    root->AddChild(parent, nullptr);
    parent->AddChild(child, nullptr);
    // A duration of 0 puts a tween at its target at once, so the update below can advance by 0
    // seconds and still see the final pose.
    root->StartScale(vmath::Vector3(3.0f, 3.0f, 3.0f), 0.0f, vrx::kKeepEasing);
    parent->StartTranslation(vmath::Vector3(10.0f, 20.0f, 0.0f), 0.0f, vrx::kKeepEasing);
    parent->StartRotationZ(kQuarterTurn, 0.0f, vrx::kKeepEasing);
    parent->StartScale(vmath::Vector3(2.0f, 2.0f, 2.0f), 0.0f, vrx::kKeepEasing);
    child->StartTranslation(vmath::Vector3(1.0f, 0.0f, 0.0f), 0.0f, vrx::kKeepEasing);
    // Assigned and not or-ed in: the case 0x0 needs the inheritance bits a new item may carry to
    // be gone.
    child->flags = c.flags;
    manager_.Update(0.0f);
    ExpectNear(Origin(*child), c.origin);
    // Column 0 is the item's x axis in the world, and its length is the scale gathered on the way
    // down, whatever the turn.
    EXPECT_NEAR(vmath::Length(child->worldMatrix.col[0].GetXYZ()), c.xAxisLength, 1e-4f);
    manager_.ReleaseLayout(layout);
    // ReleaseLayout only queues the layout. This call ends it, with its items, before the next
    // case starts.
    manager_.DestroyReleasedLayouts();
  }
}

// Pivot 0 is the rectangle's minimum corner and 3 its maximum. Pivot 4 is the middle of the edge
// at minimum x, 7 the middle of the edge at maximum y and 8 the centre. Pivot 9 ignores the
// rectangle.
struct PivotCase {
  int32_t pivot;
  vmath::Vector3 origin;
};

// The root sits at (5, 5) and the parent's 200 x 100 box at (10, 20) in it.
TEST_F(UiItemTest, AChildOnTheParentsRectangleSitsOnThePointItsPivotNames) {
  // For pivot 7, x is 5 + 10 + 200 / 2 = 115 and y is 5 + 20 + 100 = 125. Pivot 9 gives (10, 20)
  // without the root's (5, 5), because it takes the translation value and not the world position.
  const PivotCase cases[] = {
      {0, vmath::Vector3(15.0f, 25.0f, 0.0f)},   {3, vmath::Vector3(215.0f, 125.0f, 0.0f)},
      {4, vmath::Vector3(15.0f, 75.0f, 0.0f)},   {7, vmath::Vector3(115.0f, 125.0f, 0.0f)},
      {8, vmath::Vector3(115.0f, 75.0f, 0.0f)},  // the centre
      {9, vmath::Vector3(10.0f, 20.0f, 0.0f)},   // the parent's own translation value
  };
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  // The tree owns the box once it is added, so it ends with the layout and the test does not
  // delete it.
  auto* parent = new BoxItem;
  Item* child = NewItem("child");
  layout->root->AddChild(parent, nullptr);
  parent->AddChild(child, nullptr);
  layout->root->StartTranslation(vmath::Vector3(5.0f, 5.0f, 0.0f), 0.0f, vrx::kKeepEasing);
  // With 0x2 among its bits the box takes the root's (5, 5); without it the box and every point on
  // its rectangle would lie 5 less along x and y.
  parent->flags = 0xE;
  parent->StartTranslation(vmath::Vector3(10.0f, 20.0f, 0.0f), 0.0f, vrx::kKeepEasing);
  child->flags = 0xE | vrx::ui::kItemFlagOnParentRect;
  for (const PivotCase& c : cases) {
    SCOPED_TRACE(c.pivot);
    // The pivot is read again at each update, so one tree serves all the cases.
    child->parentRectPivot = c.pivot;
    manager_.Update(0.0f);
    ExpectNear(Origin(*child), c.origin);
  }
  manager_.ReleaseLayout(layout);
}

// The depth is positive into the screen; CheckFade negates it to get the item's z.
struct DepthCase {
  float depth;
  float alpha;
};

// Moves the item to each depth in turn and compares its world alpha after an update of 0 seconds.
// The item's own alpha and its layout's must be 1, or the result would be their product with the
// fade. The caller sets the fade flag first; this sets just the near pair.
void CheckFade(vrx::ui::Manager& manager, Item* item, float begin, float end, const DepthCase* cases, size_t count) {
  item->nearFadeBegin = begin;
  item->nearFadeEnd = end;
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].depth);
    item->StartTranslation(vmath::Vector3(0.0f, 0.0f, -cases[i].depth), 0.0f, vrx::kKeepEasing);
    manager.Update(0.0f);
    EXPECT_FLOAT_EQ(item->worldAlpha, cases[i].alpha);
  }
}

TEST_F(UiItemTest, ANearFadeRunsFromItsBeginToItsEndAndStepsAtBeginWhenTheyMeet) {
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  Item* item = NewItem("faded");
  layout->root->AddChild(item, nullptr);
  item->flags = vrx::ui::kItemFlagNearFade;
  // At depth 15 the alpha is 1 - (15 - 10) / (20 - 10) = 0.5. Depths before the begin stay at 1
  // and those past the end at 0, and both end points are checked exactly.
  const DepthCase ramp[] = {{5.0f, 1.0f}, {10.0f, 1.0f}, {15.0f, 0.5f}, {20.0f, 0.0f}, {40.0f, 0.0f}};
  CheckFade(manager_, item, 10.0f, 20.0f, ramp, std::size(ramp));
  // With begin and end both 10 the ramp's division would be by 0, so the fade becomes a step.
  // Depth 10 itself already belongs to the faded side.
  const DepthCase step[] = {{9.5f, 1.0f}, {10.0f, 0.0f}, {11.0f, 0.0f}};
  CheckFade(manager_, item, 10.0f, 10.0f, step, std::size(step));

  // The far fade follows the same rule on its own pair, after the near one.
  item->flags = vrx::ui::kItemFlagFarFade;
  // At depth 10 the alpha is 1 - 10 / 40 = 0.75. The near pair still holds 10 and 10, which would
  // give 0 here, so the result also shows that a pair without its flag has no effect.
  item->farFadeBegin = 0.0f;
  item->farFadeEnd = 40.0f;
  item->StartTranslation(vmath::Vector3(0.0f, 0.0f, -10.0f), 0.0f, vrx::kKeepEasing);
  manager_.Update(0.0f);
  EXPECT_FLOAT_EQ(item->worldAlpha, 0.75f);
  manager_.ReleaseLayout(layout);
}

// From begin to end the scale runs from the item's minimum to its maximum and is held at both
// outside. At depth 20 of 10 to 30 it is 0.5 + (20 - 10) / (30 - 10) * (1.5 - 0.5) = 1. With equal
// distances it steps, and the distance itself gets the maximum.
struct ScaleCase {
  float begin;
  float end;
  float depth;
  float scale;
};

TEST_F(UiItemTest, TheDistanceScaleOfA3DLayoutGrowsWithTheViewDepth) {
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  // The mode that takes its view from a scene camera, so the depth below is measured from that
  // camera.
  layout->mode = 2;
  vrx::Camera camera;  // at the origin, looking down -z: view depth is -z
  camera.eye = vmath::Vector3(0.0f, 0.0f, 0.0f);
  camera.target = vmath::Vector3(0.0f, 0.0f, -1.0f);
  // Derives the camera's matrices from eye and target; it has to follow any change to them.
  camera.Update();
  layout->camera = &camera;
  Item* item = NewItem("marker");
  layout->root->AddChild(item, nullptr);
  item->flags = vrx::ui::kItemFlagDistanceScale;
  item->minDistanceScale = 0.5f;
  item->maxDistanceScale = 1.5f;
  const ScaleCase cases[] = {
      {10.0f, 30.0f, 5.0f, 0.5f},  {10.0f, 30.0f, 20.0f, 1.0f}, {10.0f, 30.0f, 45.0f, 1.5f},
      {10.0f, 10.0f, 9.0f, 0.5f},  {10.0f, 10.0f, 10.0f, 1.5f},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.depth);
    item->scaleBeginDistance = c.begin;
    item->scaleEndDistance = c.end;
    item->StartTranslation(vmath::Vector3(0.0f, 0.0f, -c.depth), 0.0f, vrx::kKeepEasing);
    manager_.Update(0.0f);
    EXPECT_FLOAT_EQ(item->distanceScale, c.scale);
    // The distance scale shows in the length of the axes, while the check below it finds the
    // translation untouched.
    EXPECT_NEAR(vmath::Length(item->worldMatrix.col[1].GetXYZ()), c.scale, 1e-5f);
    EXPECT_NEAR(Origin(*item).z, -c.depth, 1e-4f);  // the place is not scaled
  }
  // Without a camera of its own the layout uses the default one; with none the depth is 0.
  layout->camera = nullptr;
  // The last case left the item at depth 10 with both distances at 10. A depth of 0 lies before
  // the step and gives 0.5; the default camera then restores depth 10, which gives 1.5.
  manager_.Update(0.0f);
  EXPECT_FLOAT_EQ(item->distanceScale, 0.5f);
  manager_.defaultCamera = &camera;
  manager_.Update(0.0f);
  EXPECT_FLOAT_EQ(item->distanceScale, 1.5f);
  // The camera is a local of this test and the manager outlives it, so the pointer must be cleared
  // before the body ends.
  manager_.defaultCamera = nullptr;
  manager_.ReleaseLayout(layout);
}

TEST_F(UiItemTest, ABillboardFacesTheCameraWhateverItsParentsTurn) {
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  layout->mode = 1;
  // The mode is a plain field and assigning it builds nothing, so the perspective camera the
  // billboard turns to is set up here, after the mode.
  layout->SetupCamera();
  Item* parent = NewItem("parent");
  Item* board = NewItem("board");
  layout->root->AddChild(parent, nullptr);
  parent->AddChild(board, nullptr);
  parent->flags = 0xE;
  // A quaternion in the order x, y, z, w: the sine and cosine of 45 degrees, half of the quarter
  // turn.
  const float quarterAboutY[4] = {0.0f, 0.7071068f, 0.0f, 0.7071068f};
  parent->SetAnimationValue(vrx::ui::kTargetRotation, quarterAboutY);
  // The board asks for its parent's turn with 0x4 as well, so the test shows that the billboard
  // flag wins over it. The board's own scale of 2 remains as the length of its axes.
  board->flags = 0xE | vrx::ui::kItemFlagBillboard;
  board->StartScale(vmath::Vector3(2.0f, 2.0f, 2.0f), 0.0f, vrx::kKeepEasing);
  manager_.Update(0.0f);
  // The camera looks down -z: the board's own z axis points back at it, unturned by the parent.
  ExpectNear(board->worldMatrix.col[2].GetXYZ(), vmath::Vector3(0.0f, 0.0f, 2.0f));
  ExpectNear(board->worldMatrix.col[0].GetXYZ(), vmath::Vector3(2.0f, 0.0f, 0.0f));
  layout->mode = 0;  // billboards are for the perspective modes only
  manager_.Update(0.0f);
  // Now the parent's turn counts: a quarter about y carries the z axis (0, 0, 2) to (2, 0, 0).
  ExpectNear(board->worldMatrix.col[2].GetXYZ(), vmath::Vector3(2.0f, 0.0f, 0.0f));
  manager_.ReleaseLayout(layout);
}

TEST_F(UiItemTest, SortDepthsCountDownALayerInPreOrderOrFollowTheViewDepth) {
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  Item* first = NewItem("first");
  Item* shared = NewItem("shared");
  Item* last = NewItem("last");
  layout->root->AddChild(first, nullptr);
  first->AddChild(shared, nullptr);
  layout->root->AddChild(last, nullptr);
  // A sharing item takes the counter's value but does not lower it, so the next item in pre-order
  // gets the same value.
  shared->flags |= vrx::ui::kItemFlagShareDepth;
  last->depthOffset = 0.25f;
  last->StartTranslation(vmath::Vector3(0.0f, 0.0f, -7.0f), 0.0f, vrx::kKeepEasing);
  manager_.Update(0.0f);
  Item* late = NewItem("late");  // attached after the update: not placed, not sorted
  layout->root->AddChild(late, nullptr);
  // A marker value: if the walk reached this item, it would be overwritten.
  late->sortDepth = 42.0f;

  // The counter is passed in and changed in place, which lets the test see where the walk left it.
  float counters[1] = {};
  vrx::ui::RenderContext context;
  context.layout = layout;
  context.depthCounters = counters;
  context.depthCounterCount = 1;
  // The walk visits root, first, shared and last, which take 0, -1, -2 and -2. Three of the four
  // lower the counter, so it ends at -3. The offset is taken from an item's own depth and not from
  // the counter.
  layout->root->UpdateDepth(context);
  EXPECT_FLOAT_EQ(layout->root->sortDepth, 0.0f);
  EXPECT_FLOAT_EQ(first->sortDepth, -1.0f);
  EXPECT_FLOAT_EQ(shared->sortDepth, -2.0f);
  EXPECT_FLOAT_EQ(last->sortDepth, -2.25f);  // shares the shared item's depth, less its offset
  EXPECT_FLOAT_EQ(late->sortDepth, 42.0f);
  EXPECT_FLOAT_EQ(counters[0], -3.0f);

  layout->mode = 1;
  // In a perspective mode the depth comes from the view and not from the counter: z is -7, so 7 -
  // 0.25 = 6.75.
  layout->root->UpdateDepth(context);
  EXPECT_FLOAT_EQ(last->sortDepth, 6.75f);
  manager_.ReleaseLayout(layout);
}

TEST_F(UiItemTest, AnimationValuesSetTheTweensTheUserValueAndTheMouseControl) {
  Item* item = NewItem("item");
  std::vector<int> heard;
  item->userValueCallback = [&heard](int value) { heard.push_back(value); };
  const float a[4] = {2.2f, 0.0f, 0.0f, 0.0f};
  const float b[4] = {2.9f, 0.0f, 0.0f, 0.0f};
  // User values are rounded up: 2.2 and 2.9 both become 3. The second call therefore changes
  // nothing, and the callback, which reports changes, is heard once.
  item->SetAnimationValue(vrx::ui::kTargetUserValue, a);
  item->SetAnimationValue(vrx::ui::kTargetUserValue, b);
  EXPECT_EQ(heard, std::vector<int>{3});
  EXPECT_EQ(item->userValue, 3);
  const float huge[4] = {1e30f, 0.0f, 0.0f, 0.0f};
  // 1e30 does not fit an int, and a bare conversion would be undefined behaviour, so the value is
  // held at the largest int.
  item->SetAnimationValue(vrx::ui::kTargetUserValue, huge);
  EXPECT_EQ(item->userValue, INT32_MAX);

  const float zero[4] = {};
  // A rotation that would run for 2 seconds. Setting an animation value has to end it, or the next
  // update would move the item away again; hence the checks that the duration is 0 and the target
  // equals the current value.
  item->StartRotationZ(1.0f, 2.0f, vrx::kEasingLinear);
  // Four zeros have no length to divide by, so the result is the identity, with w = 1.
  item->SetAnimationValue(vrx::ui::kTargetRotation, zero);
  EXPECT_FLOAT_EQ(item->rotation.current.w, 1.0f);
  EXPECT_FLOAT_EQ(item->rotation.duration, 0.0f);
  EXPECT_FLOAT_EQ(item->rotation.target.w, 1.0f);
  ExpectNear(item->eulerAngles, vmath::Vector3(0.0f, 0.0f, 0.0f));
  const float unnormalised[4] = {0.0f, 0.0f, 2.0f, 0.0f};  // a half turn about z
  // Divided by its length 2, (0, 0, 2, 0) becomes (0, 0, 1, 0).
  item->SetAnimationValue(vrx::ui::kTargetRotation, unnormalised);
  EXPECT_FLOAT_EQ(item->rotation.current.z, 1.0f);
  item->flags |= vrx::ui::kItemFlagEulerRotation;
  const float euler[4] = {0.0f, 0.0f, kQuarterTurn, 0.0f};
  // With the Euler flag set, the same target reads three angles in radians instead of a
  // quaternion, and keeps them beside the quaternion it makes from them.
  item->SetAnimationValue(vrx::ui::kTargetRotation, euler);
  EXPECT_NEAR(item->rotation.current.z, 0.7071068f, 1e-6f);
  ExpectNear(item->eulerAngles, vmath::Vector3(0.0f, 0.0f, kQuarterTurn));

  // Mouse targets do nothing without a record.
  const float size[4] = {30.0f, 40.0f, 0.0f, 0.0f};
  item->SetAnimationValue(vrx::ui::kTargetMouseBoundingSize, size);
  EXPECT_EQ(item->mouseControl, nullptr);
  Item::MouseControl record;
  record.flags = vrx::ui::kMouseControlDisabled;
  item->SetMouseControl(record);
  const float one[4] = {0.4f, 0.0f, 0.0f, 0.0f};  // rounds up to 1
  item->SetAnimationValue(vrx::ui::kTargetMouseEnabled, one);
  item->SetAnimationValue(vrx::ui::kTargetMouseWithChildren, one);
  item->SetAnimationValue(vrx::ui::kTargetMouseBoundingSize, size);
  // The enable value cleared the disabled bit the record began with and the other one set the
  // children bit, so just that one is left.
  EXPECT_EQ(item->mouseControl->flags, vrx::ui::kMouseControlWithChildren);
  EXPECT_FLOAT_EQ(item->mouseControl->boundingHeight, 40.0f);
  const float margin[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  item->SetAnimationValue(vrx::ui::kTargetMouseBoundingMargin, margin);
  EXPECT_FLOAT_EQ(item->mouseControl->boundingMargin[3], 4.0f);
  item->AddMouseControlFlags(vrx::ui::kMouseControlWholeLayout);
  const float other[4] = {9.0f, 9.0f, 9.0f, 9.0f};
  // A record that covers the whole layout does not take a new margin, so the 1 set before stays.
  item->SetAnimationValue(vrx::ui::kTargetMouseBoundingMargin, other);
  EXPECT_FLOAT_EQ(item->mouseControl->boundingMargin[0], 1.0f);
  // The item was not added to any tree, so the test has to delete it.
  delete item;
}

TEST_F(UiItemTest, TheMouseSwitchTogglesOnlyTheDisabledBitOfAnExistingRecord) {
  Item* item = NewItem("switch");
  // Without a record there is no bit to change, and the call does not create one.
  item->SetMouseControlEnabled(false);
  EXPECT_EQ(item->mouseControl, nullptr);
  Item::MouseControl record;
  record.flags = vrx::ui::kMouseControlOwnRect | vrx::ui::kMouseControlWithChildren;
  item->SetMouseControl(record);
  const uint32_t others = vrx::ui::kMouseControlOwnRect | vrx::ui::kMouseControlWithChildren;
  // Each state is asked for twice in a row: the call sets or clears the bit, and one that merely
  // flipped it would fail on the second step. The other two bits must come through every step.
  const struct {
    bool enabled;
    uint32_t flags;
  } steps[] = {{false, others | vrx::ui::kMouseControlDisabled},
               {false, others | vrx::ui::kMouseControlDisabled},
               {true, others},
               {true, others}};
  for (const auto& step : steps) {
    item->SetMouseControlEnabled(step.enabled);
    EXPECT_EQ(item->mouseControl->flags, step.flags) << step.enabled;
  }
  delete item;
}

// Every key the item writes: both fades, the distance scale, a preset, an anchor and a list
// mouse control with a wheel area by name and sub-item ids.
TEST_F(UiItemTest, WrittenPropertiesReadBackToTheSameValues) {
  Item* item = NewItem("written");
  item->id = 12;
  item->flags = vrx::ui::kItemFlagNearFade | vrx::ui::kItemFlagFarFade | vrx::ui::kItemFlagDistanceScale | 0x1E;
  item->renderLayerId = 0;
  item->depthOffset = 0.5f;
  item->nearFadeBegin = 1.0f;
  item->nearFadeEnd = 2.0f;
  item->farFadeBegin = 300.0f;
  item->farFadeEnd = 400.0f;
  item->depthFadeStart = 5.0f;
  item->depthFadeWidth = 6.0f;
  item->StartTranslation(vmath::Vector3(7.0f, 8.0f, 9.0f), 0.0f, vrx::kKeepEasing);
  // The flag has to be set before the rotation value, which would otherwise be read as a
  // quaternion.
  item->flags |= vrx::ui::kItemFlagEulerRotation;
  const float euler[4] = {0.1f, 0.2f, 0.3f, 0.0f};
  item->SetAnimationValue(vrx::ui::kTargetRotation, euler);
  item->StartScale(vmath::Vector3(1.5f, 2.5f, 3.5f), 0.0f, vrx::kKeepEasing);
  const float color[4] = {0.1f, 0.2f, 0.3f, 0.0f};
  item->SetAnimationValue(vrx::ui::kTargetColor, color);
  const float specular[4] = {0.4f, 0.5f, 0.6f, 0.0f};
  item->SetAnimationValue(vrx::ui::kTargetSpecular, specular);
  const float alpha[4] = {0.75f, 0.0f, 0.0f, 0.0f};
  item->SetAnimationValue(vrx::ui::kTargetAlpha, alpha);
  item->minDistanceScale = 0.5f;
  item->maxDistanceScale = 1.5f;
  item->scaleBeginDistance = 10.0f;
  item->scaleEndDistance = 30.0f;
  item->presetName = "look";
  item->parentRectPivot = 8;
  item->widescreenAnchor = 3;
  Item::MouseControl record;
  record.controlType = vrx::ui::kMouseControlList;
  record.flags = 0x20;
  record.wheelAreaKind = Item::kReferenceByName;
  record.wheelAreaName = "wheel";
  record.wheelAreaMargin[1] = 3.0f;
  record.itemIds.Add(4);
  // A negative id, to show that ids keep their sign through the text.
  record.itemIds.Add(-5);
  record.boundingWidth = 100.0f;
  record.boundingHeight = 50.0f;
  record.boundingMargin[0] = 1.0f;
  record.boundingMargin[3] = 2.0f;
  item->SetMouseControl(record);
  EXPECT_TRUE(record.itemIds.IsEmpty());  // moved into the item

  vrx::JSONImplText document;
  // WriteProperties adds its keys to the object that is open, so the test opens and closes one
  // around it. The tree is read after it is closed.
  ASSERT_EQ(document.BeginObject(nullptr), 0);
  item->WriteProperties(document);
  ASSERT_EQ(document.EndObject(), 0);
  // With Euler angles the quaternion key is left out, so the copy's quaternion checked below has
  // to be rebuilt from the angles.
  EXPECT_FALSE(document.Find("rot").IsValid());
  Item* copy = NewItem("");
  // The handle pairs the document with a node and owns neither, so the document must stay alive
  // while the copy reads.
  copy->ReadProperties(vrx::JSON{&document, reinterpret_cast<uint64_t>(document.GetRoot())});

  EXPECT_EQ(copy->id, 12);
  EXPECT_STREQ(copy->name.CStr(), "written");
  EXPECT_EQ(copy->flags, item->flags);
  EXPECT_FLOAT_EQ(copy->depthOffset, 0.5f);
  EXPECT_FLOAT_EQ(copy->nearFadeEnd, 2.0f);
  EXPECT_FLOAT_EQ(copy->farFadeBegin, 300.0f);
  EXPECT_FLOAT_EQ(copy->depthFadeWidth, 6.0f);
  ExpectNear(copy->translation.current, vmath::Vector3(7.0f, 8.0f, 9.0f));
  ExpectNear(copy->eulerAngles, vmath::Vector3(0.1f, 0.2f, 0.3f));
  EXPECT_NEAR(copy->rotation.current.x, item->rotation.current.x, 1e-6f);
  EXPECT_NEAR(copy->rotation.current.w, item->rotation.current.w, 1e-6f);
  ExpectNear(copy->scale.current, vmath::Vector3(1.5f, 2.5f, 3.5f));
  ExpectNear(copy->color.current, vmath::Vector3(0.1f, 0.2f, 0.3f));
  ExpectNear(copy->specular.current, vmath::Vector3(0.4f, 0.5f, 0.6f));
  EXPECT_FLOAT_EQ(copy->alpha.current, 0.75f);
  EXPECT_FLOAT_EQ(copy->scaleEndDistance, 30.0f);
  EXPECT_STREQ(copy->presetName.CStr(), "look");
  EXPECT_EQ(copy->parentRectPivot, 8);
  EXPECT_EQ(copy->widescreenAnchor, 3);
  ASSERT_NE(copy->mouseControl, nullptr);
  const Item::MouseControl& read = *copy->mouseControl;
  EXPECT_EQ(read.controlType, vrx::ui::kMouseControlList);
  EXPECT_EQ(read.flags, 0x20u);
  EXPECT_EQ(read.wheelAreaKind, Item::kReferenceByName);
  EXPECT_STREQ(read.wheelAreaName.CStr(), "wheel");
  EXPECT_FLOAT_EQ(read.wheelAreaMargin[1], 3.0f);
  ASSERT_EQ(read.itemIds.GetCount(), 2u);
  EXPECT_EQ(read.itemIds[1], -5);
  EXPECT_FLOAT_EQ(read.boundingWidth, 100.0f);
  EXPECT_FLOAT_EQ(read.boundingMargin[0], 1.0f);
  EXPECT_FLOAT_EQ(read.boundingMargin[3], 2.0f);
  delete copy;
  delete item;
}

// "mouse_control" nodes as files give them: the simulated button of a single hit area, and ids
// whose declared count claims more than there are.
TEST_F(UiItemTest, AMouseControlNodeReadsItsButtonAndNoMoreIdsThanItHolds) {
  // The ids are keyed "0", "1" and "3", with "2" missing: 3 and 4 are read and 6 is not reached,
  // although the count claims a million.
  WriteLayout("layout/mouse.lay", R"({"Layout": {"width": 100, "height": 100}, "Root": {"children": [
    {"type": -1526526060, "name": "button", "mouse_control": {"control_type": 0, "simulate_button": 7}},
    {"type": -1526526060, "name": "plain", "mouse_control": {"control_type": 1, "simulate_button": "x"}},
    {"type": -1526526060, "name": "list", "mouse_control": {"control_type": 2, "flag": 4,
      "wheel_area_id": 9, "item_id_array": {"array_size": 1000000, "0": 3, "1": 4, "3": 6}}}]}})");
  ASSERT_TRUE(manager_.RegisterLayout("layout/mouse.lay", 5));
  Layout* layout = manager_.CreateLayout(5, 1, false);
  ASSERT_NE(layout, nullptr);
  const Item* button = layout->root->Find("button", 1, false);
  ASSERT_NE(button->mouseControl, nullptr);
  EXPECT_EQ(button->mouseControl->simulateButton, 7);
  // A value that is not a number reads as -1, no button.
  EXPECT_EQ(layout->root->Find("plain", 1, false)->mouseControl->simulateButton, -1);
  const Item::MouseControl* list = layout->root->Find("list", 1, false)->mouseControl;
  EXPECT_EQ(list->wheelAreaKind, Item::kReferenceNone);  // flag 0x4: no wheel area
  ASSERT_EQ(list->itemIds.GetCount(), 2u);               // reading stops at the first missing key
  // The small capacity shows that the declared count is not used to reserve memory, which a file
  // could otherwise drive to any size.
  EXPECT_LE(list->itemIds.GetCapacity(), 4u);
  manager_.ReleaseLayout(layout);
}

// A kind that shows what CopyProperties received from its preset.
class PresetProbe final : public Item {
 public:
  static constexpr uint32_t kHash = 0xC0FFEE;
  PresetProbe() = default;
  // The copy takes copiedFrom along, so what was recorded while the layout was read still shows in
  // the instance cloned from it.
  PresetProbe(const PresetProbe& other) = default;
  uint32_t GetTypeHash() const override { return kHash; }
  const char* GetTypeName() const override { return "PresetProbe"; }
  // Replaces the usual copying and keeps just the preset's id, so nothing else of the preset
  // reaches the item.
  void CopyProperties(const Item& preset) override { copiedFrom = preset.id; }
  // 0 means that no preset was applied; the ids in the preset file start at 1.
  int32_t copiedFrom = 0;
};

// Serves both ways the manager makes an item: a new one without a source, a copy with one. The
// cast is unchecked and relies on the source being of the kind this function is registered for.
Item* CreatePresetProbe(const Item* source) {
  return source == nullptr ? new PresetProbe : new PresetProbe(static_cast<const PresetProbe&>(*source));
}

TEST_F(UiItemTest, APresetIsTheFirstRootChildOfItsKindAndNameInThePresetLayouts) {
  // Registered before either file is read, since both name the kind.
  manager_.RegisterItemType(PresetProbe::kHash, "PresetProbe", CreatePresetProbe);
  const int32_t probe = static_cast<int32_t>(PresetProbe::kHash);
  // Four candidates: id 1 has the right name but another kind, id 2 is the match, id 3 lies one
  // level too deep and id 4 repeats the match later on.
  WriteLayout("layout/preset.lay", R"({"Layout": {"width": 100, "height": 100}, "Root": {"children": [
    {"type": -1526526060, "name": "digits", "id": 1},
    {"type": )" + std::to_string(probe) + R"(, "name": "digits", "id": 2, "children": [
      {"type": )" + std::to_string(probe) + R"(, "name": "deep", "id": 3}]},
    {"type": )" + std::to_string(probe) + R"(, "name": "digits", "id": 4}]}})");
  ASSERT_TRUE(manager_.AddPresetLayout("layout/preset.lay"));
  EXPECT_FALSE(manager_.AddPresetLayout("layout/none.lay"));
  EXPECT_NE(Logged().find("UIレイアウトがロードできませんでした(layout/none.lay)"), std::string::npos);

  Layout* layout = Instance(R"({"Layout": {"width": 100, "height": 100}, "Root": {"children": [
    {"type": )" + std::to_string(probe) + R"(, "name": "a", "preset": "digits", "alpha": 0.5},
    {"type": )" + std::to_string(probe) + R"(, "name": "b", "preset": "deep", "alpha": 0.25}]}})",
                            6);
  ASSERT_NE(layout, nullptr);
  auto* a = static_cast<PresetProbe*>(layout->root->Find("a", 1, false));
  auto* b = static_cast<PresetProbe*>(layout->root->Find("b", 1, false));
  EXPECT_EQ(a->copiedFrom, 2);
  EXPECT_EQ(b->copiedFrom, 0);  // only the roots' direct children are presets
  // A missing preset is logged and does not stop the load: the item keeps the values of its own
  // node.
  EXPECT_FLOAT_EQ(b->alpha.current, 0.25f);
  EXPECT_NE(Logged().find("プリセットが見つかりません(deep)"), std::string::npos);
  EXPECT_STREQ(b->presetName.CStr(), "");  // instances are copies: no preset name
  manager_.ReleaseLayout(layout);
}

TEST_F(UiItemTest, ACopyLeavesParentPluginsCallbackAndPresetBehindAndKeepsTheMouseControl) {
  std::vector<std::string> log;
  Item* parent = NewItem("parent");
  Item* item = NewItem("item");
  Item* child = NewItem("child");
  parent->AddChild(item, nullptr);
  item->AddChild(child, nullptr);
  item->AddPlugin(new ProbePlugin(1, &log));
  item->userValueCallback = [](int) {};
  item->presetName = "look";
  item->userValue = 4;
  item->distanceScale = 3.0f;
  item->updated = 1;
  int calls = 0;
  Item::MouseControl record;
  record.itemIds.Add(8);
  // Unlike the user value callback, this one belongs to the mouse record and goes along with a
  // copy.
  record.callback = [&calls](Item*, vrx::ui::MouseAction, const void*) { ++calls; };
  item->SetMouseControl(record);

  // The copy has no parent although its source has one, so it belongs to the caller, who deletes
  // it below.
  Item* copy = manager_.CloneItem(item, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_TRUE(copy->plugins.IsEmpty());
  EXPECT_FALSE(copy->userValueCallback);
  EXPECT_STREQ(copy->presetName.CStr(), "");
  EXPECT_EQ(copy->userValue, 4);
  // The distance scale and the update mark are results of an update, so a copy starts afresh with
  // 1 and 0, while the user value is kept.
  EXPECT_FLOAT_EQ(copy->distanceScale, 1.0f);
  EXPECT_EQ(copy->updated, 0);
  ASSERT_EQ(copy->children.GetCount(), 1u);
  EXPECT_NE(copy->children[0], child);
  EXPECT_EQ(copy->children[0]->parent, copy);
  ASSERT_NE(copy->mouseControl, nullptr);
  // The copy has a record of its own, so changing one item's mouse control leaves the other's
  // alone.
  ASSERT_NE(copy->mouseControl, item->mouseControl);
  ASSERT_EQ(copy->mouseControl->itemIds.GetCount(), 1u);
  copy->mouseControl->callback(copy, vrx::ui::kMouseMoved, nullptr);
  EXPECT_EQ(calls, 1);
  delete copy;

  delete parent;  // the whole tree, plug-ins included
  // A single entry: the copy held no plug-in, and the source's was deleted once, by its item.
  EXPECT_EQ(log, std::vector<std::string>{"deleted 1"});
}

TEST_F(UiItemTest, PluginsRunAroundTheUpdateAndGoBackToTheCallerWhenRemoved) {
  std::vector<std::string> log;
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  Item* item = NewItem("item");
  layout->root->AddChild(item, nullptr);
  auto* kept = new ProbePlugin(7, &log);
  item->AddPlugin(kept);
  item->AddPlugin(new ProbePlugin(8, &log));
  item->AddPlugin(new ProbePlugin(7, &log));
  manager_.Update(0.0f);
  // All the calls before the update come first and all those after it follow, both in the order of
  // adding. Two plug-ins of one type may sit on the same item.
  EXPECT_EQ(log, (std::vector<std::string>{"pre 7 0", "pre 8 0", "pre 7 0", "post 7", "post 8", "post 7"}));
  EXPECT_EQ(item->FindPlugin(8), item->plugins[1]);
  EXPECT_EQ(item->FindPlugin(9), nullptr);

  log.clear();
  // Fetched before the removal, after which the item no longer lists it and the test could not
  // delete it.
  ProbePlugin* second = static_cast<ProbePlugin*>(item->plugins[2]);
  item->RemovePlugin(7);  // both, undeleted
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(item->plugins.GetCount(), 1u);
  delete kept;
  delete second;
  // Needed before the body ends: a released layout lives on in the queue, and a plug-in still on
  // its item would write to a log that is gone.
  item->DeleteAllPlugins();
  EXPECT_EQ(log, (std::vector<std::string>{"deleted 7", "deleted 7", "deleted 8"}));
  EXPECT_TRUE(item->plugins.IsEmpty());
  manager_.ReleaseLayout(layout);
}

TEST_F(UiItemTest, TheMaterialFlagComesFromTheNearestAncestorThatDoesNotPassItOn) {
  Item* top = NewItem("top");
  Item* middle = NewItem("middle");
  Item* bottom = NewItem("bottom");
  top->AddChild(middle, nullptr);
  middle->AddChild(bottom, nullptr);
  top->flags = vrx::ui::kItemFlagDepthTest;
  middle->flags = vrx::ui::kItemFlagInheritDepthTest;
  bottom->flags = vrx::ui::kItemFlagInheritDepthTest;
  // The answer is the flag bit itself and not a bool. It is found by walking up the parents at the
  // call, so no update is needed after a change of flags.
  EXPECT_EQ(bottom->GetInheritedMaterialFlag(), vrx::ui::kItemFlagDepthTest);
  top->flags = vrx::ui::kItemFlagInheritDepthTest;  // the topmost one answers even when it passes on
  EXPECT_EQ(bottom->GetInheritedMaterialFlag(), 0u);
  // The walk stops at the first item without the inherit bit, so the top no longer matters.
  middle->flags = vrx::ui::kItemFlagDepthTest;
  EXPECT_EQ(bottom->GetInheritedMaterialFlag(), vrx::ui::kItemFlagDepthTest);
  bottom->flags = 0;  // without 0x200 an item answers for itself
  EXPECT_EQ(bottom->GetInheritedMaterialFlag(), 0u);
  delete top;
}

}  // namespace
}  // namespace ui_item_test

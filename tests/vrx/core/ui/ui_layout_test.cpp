// Layouts and the UI manager's layout side: group fades and masks, widescreen anchors, the
// cameras of the three modes, files without a design size, the mode-2 root flag, the release
// queue and templates unregistered while their instances live.
#include <gtest/gtest.h>

#include <string>

#include "core/graphics/camera.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "ui_fixture.h"

namespace ui_layout_test {
namespace {

using ui_fixture::Origin;
using vrx::ui::Item;
using vrx::ui::Layout;
using UiLayoutTest = ui_fixture::UiFixture;

// Clip space after the divide by w.
vmath::Vector3 Project(const vmath::Matrix4& viewProjection, float x, float y, float z) {
  // The point must not lie in the plane of a perspective camera, where w is 0 and the divide has
  // no result.
  const vmath::Vector4 clip = viewProjection * vmath::Vector4(x, y, z, 1.0f);
  return vmath::Vector3(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
}

TEST_F(UiLayoutTest, ALayoutsAlphaIsTheProductOfItsGroupFades) {
  // The second argument is a mask of groups, so one layout can belong to several; the one with
  // mask 0 belongs to none, and its empty product is 1.
  Layout* both = manager_.CreateLayout(0, 0x3, true);
  Layout* first = manager_.CreateLayout(0, 0x1, true);
  Layout* none = manager_.CreateLayout(0, 0x0, true);
  ASSERT_NE(both, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(none, nullptr);
  Item* item = NewItem("item");
  both->root->AddChild(item, nullptr);
  manager_.SetGroupAlpha(0x1, 0.5f, 0.0f);  // at once
  // Runs from 1 to 0 over half a second. After 0.25 seconds it stands at 0.5, and with group 0x1
  // at 0.5 the layout in both gets 0.25.
  manager_.SetGroupAlpha(0x2, 0.0f, 0.5f);
  manager_.Update(0.0f);
  EXPECT_FLOAT_EQ(both->alpha, 0.5f);
  manager_.Update(0.25f);
  EXPECT_FLOAT_EQ(both->alpha, 0.25f);
  EXPECT_FLOAT_EQ(item->worldAlpha, 0.25f);
  EXPECT_FLOAT_EQ(first->alpha, 0.5f);
  EXPECT_FLOAT_EQ(none->alpha, 1.0f);

  // A paused group keeps its pose and alpha; a hidden one is neither updated nor drawn.
  item->StartTranslation(vmath::Vector3(100.0f, 0.0f, 0.0f), 1.0f, vrx::kEasingLinear);
  // One paused group is enough to hold a layout that is in others too.
  manager_.pausedGroupMask = 0x2;
  manager_.Update(0.25f);
  EXPECT_FLOAT_EQ(both->alpha, 0.25f);
  EXPECT_FLOAT_EQ(item->translation.current.x, 0.0f);
  EXPECT_TRUE(Prepared(item));
  manager_.pausedGroupMask = 0;
  manager_.hiddenGroupMask = 0x2;
  manager_.Update(0.25f);
  EXPECT_FLOAT_EQ(item->translation.current.x, 0.0f);
  EXPECT_FALSE(Prepared(item));
  manager_.hiddenGroupMask = 0;
  manager_.Update(0.25f);
  EXPECT_FLOAT_EQ(both->alpha, 0.0f);  // the fade ran on while the layout stood still
  // Of the three updates since the tween began, two were skipped, so it has run for 0.25 of its 1
  // second: 100 * 0.25 = 25.
  EXPECT_FLOAT_EQ(item->translation.current.x, 25.0f);

  // An invisible layout gets its alpha but no update.
  first->visible = 0;
  manager_.SetGroupAlpha(0x1, 1.0f, 0.0f);
  manager_.Update(0.0f);
  EXPECT_FLOAT_EQ(first->alpha, 1.0f);
  for (Layout* layout : {both, first, none}) manager_.ReleaseLayout(layout);
}

struct AnchorCase {
  int32_t anchor;
  float x;
  float y;
};

TEST_F(UiLayoutTest, AnchoredItemsKeepToTheirEdgeOfAWidenedLayout) {
  // Set before the instance is made, since its width is widened at creation: 1920 * 1.3333 =
  // 2559.936, rounded to 2560.
  manager_.screenScaleX = 1.3333;
  Layout* wide = Instance(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"alpha": 1, "children": [
    {"type": -1526526060, "name": "right", "flag": 14, "widescreen_anchor": 1, "pos": {"x": 10, "y": 20}},
    {"type": -1526526060, "name": "top", "flag": 14, "widescreen_anchor": 6, "pos": {"x": 10, "y": 20}}]}})",
                          3);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->width, 2560);
  EXPECT_EQ(wide->height, 1080);
  manager_.Update(0.0f);
  // The layout gained 2560 - 1920 = 640 pixels. Anchor 1 moves by all of them, 10 + 640 = 650, and
  // anchor 6 by half, 10 + 320 = 330. The offset goes into the world matrix alone, and the item's
  // own translation stays 10.
  EXPECT_FLOAT_EQ(Origin(*wide->root->Find("right", 1, false)).x, 650.0f);
  EXPECT_FLOAT_EQ(Origin(*wide->root->Find("top", 1, false)).x, 330.0f);
  EXPECT_FLOAT_EQ(wide->root->Find("top", 1, false)->translation.current.x, 10.0f);

  manager_.screenScaleX = 1.0;
  manager_.screenScaleY = 1.1111;
  Layout tall(0);
  tall.FitToScreen();
  EXPECT_EQ(tall.width, 1920);
  EXPECT_EQ(tall.height, 1200);
  tall.width = 1925;  // an odd difference: halves are cut towards zero
  // The extra size is 1925 - 1920 = 5 across and 1200 - 1080 = 120 down. Half of 5 is cut to 2.
  // Anchors 0 and 9 give no offset.
  const AnchorCase cases[] = {{0, 0, 0},   {1, 5, 0},  {2, 0, 120}, {3, 5, 120}, {4, 0, 60},
                              {5, 5, 60},  {6, 2, 0},  {7, 2, 120}, {8, 2, 60},  {9, 0, 0}};
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.anchor);
    const vrx::ui::AnchorOffset offset = tall.GetWidescreenAnchorOffset(c.anchor);
    EXPECT_EQ(offset.x, c.x);
    EXPECT_EQ(offset.y, c.y);
  }
  manager_.ReleaseLayout(wide);
}

TEST_F(UiLayoutTest, ModeZeroMapsThePixelsOntoTheScreenAndModeOneFillsItsViewWithTheDesignHeight) {
  Layout flat(0);
  // The constructor has already set up the mode 0 camera. It flips y, so pixel row 0 is at +1, and
  // maps z from -100000 to 100000 onto 1 to 0, which puts z = 0 at 0.5.
  const vmath::Vector3 topLeft = Project(flat.viewProjection, 0.0f, 0.0f, 0.0f);
  const vmath::Vector3 bottomRight = Project(flat.viewProjection, 1920.0f, 1080.0f, 100000.0f);
  EXPECT_FLOAT_EQ(topLeft.x, -1.0f);
  EXPECT_FLOAT_EQ(topLeft.y, 1.0f);
  EXPECT_FLOAT_EQ(topLeft.z, 0.5f);
  EXPECT_FLOAT_EQ(bottomRight.x, 1.0f);
  EXPECT_FLOAT_EQ(bottomRight.y, -1.0f);
  EXPECT_FLOAT_EQ(bottomRight.z, 0.0f);
  EXPECT_FLOAT_EQ(Project(flat.viewProjection, 0.0f, 0.0f, -100000.0f).z, 1.0f);

  Layout perspective(0);
  perspective.mode = 1;
  // Has to follow the change of mode, because the constructor's matrices are those of mode 0.
  perspective.SetupCamera();
  const vmath::Vector3 top = Project(perspective.viewProjection, 960.0f, 0.0f, 0.0f);
  const vmath::Vector3 left = Project(perspective.viewProjection, 0.0f, 540.0f, 0.0f);
  const vmath::Vector3 centre = Project(perspective.viewProjection, 960.0f, 540.0f, 0.0f);
  EXPECT_NEAR(top.y, 1.0f, 1e-5f);
  EXPECT_NEAR(left.x, -1.0f, 1e-5f);
  EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
  EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
  EXPECT_NEAR(perspective.cameraWorld.GetTranslation().z, 10.0f, 1e-5f);

  // Mode 2 takes the scene camera; without one nothing changes.
  Layout scene(0);
  scene.mode = 2;
  scene.SetupCamera();
  // Without a scene camera the call leaves the matrices the constructor made, the same as those of
  // the flat layout.
  EXPECT_FLOAT_EQ(scene.viewProjection.col[0].x, flat.viewProjection.col[0].x);
  vrx::Camera camera;
  camera.eye = vmath::Vector3(1.0f, 2.0f, 3.0f);
  camera.Update();
  manager_.defaultCamera = &camera;
  scene.SetupCamera();
  EXPECT_FLOAT_EQ(scene.viewProjection.col[2].z, camera.viewProjection.col[2].z);
  EXPECT_FLOAT_EQ(scene.cameraWorld.GetTranslation().y, 2.0f);
  // The camera is a local that the manager outlives, so the pointer is cleared here.
  manager_.defaultCamera = nullptr;
}

TEST_F(UiLayoutTest, AFileWithoutAUsableDesignSizeTakesFullHd) {
  manager_.screenScaleX = 1.3333;
  // No layout node, a zero, a negative and a width of 2000000000, which times 1.3333 would pass
  // the largest 32-bit int. The whole size is replaced, so a valid height of 720 beside a bad
  // width still gives 1080, and the default is widened like any other.
  const char* files[] = {R"({"Root": {"name": "top"}})", R"({"Layout": {"width": 0, "height": 720}, "Root": {}})",
                         R"({"Layout": {"width": 2000000000, "height": 720}, "Root": {}})",
                         R"({"Layout": {"mode": 1, "width": -4, "height": 100}, "Root": {}})"};
  int32_t id = 10;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    // Without this, the message logged for an earlier file would satisfy the check for this one.
    capture_.Clear();
    // Each file gets a new id and with it a path and a template of its own.
    Layout* layout = Instance(file, ++id);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->designWidth, 1920);
    EXPECT_EQ(layout->width, 2560);
    EXPECT_EQ(layout->height, 1080);
    EXPECT_NE(Logged().find("has no usable design size"), std::string::npos);
    manager_.Update(0.0f);
    manager_.ReleaseLayout(layout);
  }
  // The mode-1 file had no perspective either.
  EXPECT_NE(Logged().find("has no usable perspective (cam_fov 0, cam_dist 0)"), std::string::npos);
}

TEST_F(UiLayoutTest, LayoutSettingsReachEveryInstanceAndTheModeSetsTheRootFlag) {
  // Both files share this root, flag included, so the difference in the 3D bit below comes from
  // the mode.
  const std::string root = R"("Root": {"name": "menu", "flag": -2147483648, "alpha": 1})";
  Layout* spatial = Instance(R"({"Layout": {"mode": 2, "width": 640, "height": 480, "cam_fov": 1.0, "cam_dist": 20,
    "mouse_active_alpha": 0.5}, )" + root + "}",
                             1);
  Layout* flat = Instance(R"({"Layout": {"mode": 0, "width": 640, "height": 480, "mouse_active_alpha": "x"}, )" + root + "}", 2);
  ASSERT_NE(spatial, nullptr);
  ASSERT_NE(flat, nullptr);
  EXPECT_NE(spatial->root->flags & vrx::ui::kItemFlag3DRoot, 0u);
  EXPECT_EQ(flat->root->flags & vrx::ui::kItemFlag3DRoot, 0u);
  EXPECT_STREQ(spatial->root->name.CStr(), "menu");
  EXPECT_FLOAT_EQ(spatial->fov, 1.0f);
  EXPECT_FLOAT_EQ(spatial->cameraDistance, 20.0f);
  EXPECT_FLOAT_EQ(spatial->mouseActiveAlpha, 0.5f);
  // The value in the file is not a number, so the default stays.
  EXPECT_FLOAT_EQ(flat->mouseActiveAlpha, 0.95f);
  EXPECT_EQ(spatial->instance, 1);

  // The 3D root's scale carries pixels into world units (y flipped).
  manager_.Update(0.0f);
  // One pixel is 0.01 world units, so 100 pixels make one unit.
  EXPECT_FLOAT_EQ(spatial->root->worldMatrix.col[1].y, -0.01f);
  EXPECT_FLOAT_EQ(flat->root->worldMatrix.col[1].y, 1.0f);
  manager_.ReleaseLayout(spatial);
  manager_.ReleaseLayout(flat);
}

TEST_F(UiLayoutTest, AnItemInWorldUnitsIsPlacedInLayoutPixels) {
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  Item* item = NewItem("marker");
  layout->root->AddChild(item, nullptr);
  item->flags = 0xE | vrx::ui::kItemFlagWorldUnits;
  item->StartTranslation(vmath::Vector3(1.0f, 2.0f, 3.0f), 0.0f, vrx::kKeepEasing);
  manager_.Update(0.0f);
  // The reverse of the 3D root's scale: each unit becomes 100 pixels and y changes sign, while z
  // keeps its own.
  EXPECT_FLOAT_EQ(Origin(*item).x, 100.0f);
  EXPECT_FLOAT_EQ(Origin(*item).y, -200.0f);
  EXPECT_FLOAT_EQ(Origin(*item).z, 300.0f);
  manager_.ReleaseLayout(layout);
}

TEST_F(UiLayoutTest, AReleasedInstanceEndsAtTheNextRenderPreparationAndOnlyOnce) {
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  Item* item = NewItem("item");
  layout->root->AddChild(item, nullptr);
  manager_.ReleaseLayout(layout);
  // The layout leaves the live list at once, but its memory stays until the render preparation, so
  // pointers held during the frame remain usable.
  EXPECT_TRUE(manager_.layouts.IsEmpty());
  manager_.Update(0.1f);
  EXPECT_STREQ(item->name.CStr(), "item");  // still there: the sanitizer would say otherwise
  manager_.ReleaseLayout(layout);           // a second release is logged and changes nothing
  EXPECT_NE(Logged().find("is not a live layout; nothing is released"), std::string::npos);
  manager_.PrepareRender(nullptr);
  manager_.ReleaseLayout(layout);  // after its end: the pointer is only compared
  // Nothing may be left in the queue here; an entry queued twice would be deleted a second time.
  manager_.PrepareRender(nullptr);
}

// A template unregistered while an instance plays its clip: the instance keeps the clip until it
// is released, and the id is free at once.
TEST_F(UiLayoutTest, AnUnregisteredTemplateLastsAsLongAsItsInstances) {
  const std::string file = R"({"Layout": {"width": 100, "height": 100},
    "Root": {"alpha": 1, "children": [{"type": -1526526060, "name": "moved", "id": 1, "alpha": 1}]},
    "AnimationClips": [{"name": "slide", "end_time": 10, "flag": 1, "Curves": [{"item": 1, "target": 0,
      "Curve": {"Keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 10, "value": [10, 0, 0]}]}}]}]})";
  Layout* layout = Instance(file, 4);
  ASSERT_NE(layout, nullptr);
  Layout* second = manager_.CreateLayout(4, 1, true);
  ASSERT_NE(second, nullptr);
  manager_.UnregisterLayout(4);
  // The id no longer finds a template, although the template itself still lives for its two
  // instances.
  EXPECT_EQ(manager_.CreateLayout(4, 1, true), nullptr);
  layout->PlayAnimationClip("slide");
  manager_.Update(2.0f);
  // The clip moves x from 0 to 10 in 10 seconds, so 2 seconds give 2.
  EXPECT_FLOAT_EQ(layout->root->Find("moved", 1, false)->translation.current.x, 2.0f);

  WriteLayout("layout/again.lay", file);
  // The id is taken by a new template while the old one lives on; the existing instances stay with
  // the old one.
  EXPECT_TRUE(manager_.RegisterLayout("layout/again.lay", 4));
  manager_.ReleaseLayout(layout);
  manager_.PrepareRender(nullptr);
  manager_.Update(1.0f);  // the other instance still has the clip
  second->PlayAnimationClip("slide");
  manager_.Update(3.0f);
  // The second instance counts from its own start of the clip: the second that passed before it
  // does not add to the 3.
  EXPECT_FLOAT_EQ(second->root->Find("moved", 1, false)->translation.current.x, 3.0f);
  manager_.ReleaseLayout(second);
  manager_.PrepareRender(nullptr);  // the old template ends with it
}

TEST_F(UiLayoutTest, AClipBindingToADeletedItemIsCleared) {
  Layout* layout = Instance(R"({"Layout": {"width": 100, "height": 100},
    "Root": {"alpha": 1, "children": [{"type": -1526526060, "name": "gone", "id": 1, "alpha": 1},
                                      {"type": -1526526060, "name": "kept", "id": 2, "alpha": 1}]},
    "AnimationClips": [{"name": "fade", "end_time": 1, "flag": 4, "Curves": [
      {"item": 1, "target": 4, "Curve": {"Keys": [{"time": 0, "value": [0.5]}]}},
      {"item": 2, "target": 4, "Curve": {"Keys": [{"time": 0, "value": [0.25]}]}},
      {"item": 99, "target": 4, "Curve": {"Keys": [{"time": 0, "value": [0.75]}]}}]}]})",
                            8);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->players[0].bindings.GetCount(), 2u);  // id 99 names no item
  // Deletes an item that the clip still points to. The binding has to be cleared before the clip
  // writes to it in the update that follows.
  delete layout->root->Find("gone", 1, false);
  manager_.Update(0.5f);
  EXPECT_FLOAT_EQ(layout->root->Find("kept", 1, false)->alpha.current, 0.25f);
  // The entry stays in the list with a null item, so the binding after it keeps its place and
  // still sets its alpha to 0.25.
  EXPECT_EQ(layout->players[0].bindings[0].item, nullptr);
  manager_.ReleaseLayout(layout);
}

}  // namespace
}  // namespace ui_layout_test

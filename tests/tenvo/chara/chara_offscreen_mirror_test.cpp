// The popup-face double of a chara shown off-screen: turned and lowered for the view by its
// popup-face row, placed again every frame, left alone without its row or node, and holding the
// chara's attach objects as the chara holds them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "tenvo/support/field/chara_fixture.h"

namespace chara_offscreen_mirror_test {
namespace {

using tenvo::chara::Actor;
using tenvo::chara::AttachObject;

constexpr float kTolerance = 1e-4f;
constexpr float kDegrees = vrx::kDegreesToRadians;
// The popup-face node "Face" in the model: under "Head" (at 1.5) by (0.1, 0.2, 0.05).
const vmath::Vector3 kFaceInModel(0.1f, 1.7f, 0.05f);
constexpr float kHeightA = 0.25f;
constexpr float kHeightB = 0.5f;

vmath::Quat Yaw(float angle) { return vmath::Quat(0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)); }

void ExpectNear(const vmath::Vector3& actual, const vmath::Vector3& expected) {
  chara_test::ExpectNear(actual, expected, kTolerance);
}

class CharaOffScreenMirrorTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    chara_test::CharaModel body;
    body.headHeight = 1.5f;
    body.extraNodes = {{"Face", "Head", 0.1f, 0.2f, 0.05f}, {"hand", "root", 0.3f, 1.0f, 0.2f}};
    WriteCharaModel("body", body);
    WriteCharaModel("blade", {});
    WriteScript("ani/chr_empty", "function Init\n  return\n");
    LoadNames({{3, "Owner", "body", "", "", "F"}, {4, "Blind", "body", "", "", "F"}});
    LoadPopupFaces({{.id = 3,
                     .node = "Face",
                     .heightA = kHeightA,
                     .heightB = kHeightB,
                     .yaws = {10.0f, 20.0f, 30.0f, 40.0f},
                     .alternativeYaws = {50.0f, 60.0f}},
                    {.id = 4, .node = "Nowhere", .yaws = {10.0f}}});
  }
  std::unique_ptr<Actor> Make(uint32_t id) {
    auto chara = std::make_unique<Actor>();
    chara->Setup(id, tenvo::chara::kCharaKindNpc, false, "", "", 0, Actor::kChrIdNone, nullptr);
    EXPECT_NE(chara->subChara, nullptr);
    return chara;
  }
  // Where the double's popup-face node stands after its model's last advance.
  static vmath::Vector3 FaceInWorld(const Actor& face) { return vrx::PositionOf(face.popupFaceNode); }
};

TEST_F(CharaOffScreenMirrorTest, TheDoubleIsTurnedAndLoweredByTheRowOfItsModeAndVariant) {
  auto owner = Make(3);
  Actor& face = *owner->subChara;
  ASSERT_NE(face.popupFaceNode, nullptr);
  // The node is measured in the model, wherever the model was last advanced.
  face.modelInstance->Update(0.0f, vmath::Matrix4(Yaw(1.0f), vmath::Vector3(4.0f, 1.0f, -2.0f)), nullptr, nullptr);
  const struct {
    uint32_t mode;
    int32_t variant;
    float yaw;
    float height;
  } cases[] = {
      {1, 0, 10.0f, kHeightA}, {1, 1, 50.0f, kHeightA}, {1, 2, 10.0f, kHeightA}, {2, 0, 20.0f, kHeightA},
      {2, 1, 60.0f, kHeightA}, {3, 0, 30.0f, kHeightB}, {3, 1, 50.0f, kHeightB}, {5, 0, 30.0f, kHeightB},
      {5, 1, 50.0f, kHeightB}, {4, 0, 40.0f, kHeightB}, {4, 2, 60.0f, kHeightB}, {6, -1, 60.0f, kHeightB},
      {6, 0, 40.0f, kHeightB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " variant " << c.variant);
    face.GetTransform()->position = vmath::Vector3(9.0f, 9.0f, 9.0f);
    face.GetTransform()->previousPosition = vmath::Vector3(8.0f, 8.0f, 8.0f);
    face.PlaceForView(c.mode, c.variant);
    EXPECT_NEAR(face.GetYaw(), c.yaw * kDegrees, kTolerance);
    const vmath::Vector3 expected(-kFaceInModel.x, -kFaceInModel.y - c.height, -kFaceInModel.z);
    ExpectNear(face.GetTransform()->position, expected);
    ExpectNear(face.GetTransform()->previousPosition, expected);
  }
  // Other modes face the double ahead where it stands.
  for (const uint32_t mode : {0u, 7u}) {
    face.GetTransform()->position = vmath::Vector3(9.0f, 9.0f, 9.0f);
    face.GetTransform()->rotation = Yaw(1.0f);
    face.PlaceForView(mode, 1);
    EXPECT_NEAR(face.GetYaw(), 0.0f, kTolerance) << mode;
    ExpectNear(face.GetTransform()->position, vmath::Vector3(9.0f, 9.0f, 9.0f));
  }
}

// Without its row or its node a chara is not placed; a model last advanced at a placement scaled
// to nothing gives no place to measure the node in, so the double is only turned.
TEST_F(CharaOffScreenMirrorTest, WithoutItsRowOrNodeOrAMeasurableModelTheDoubleStaysWhereItIs) {
  auto owner = Make(3);
  auto blind = Make(4);
  ASSERT_NE(blind->subChara->popupFaceParam, nullptr);
  EXPECT_EQ(blind->subChara->popupFaceNode, nullptr);
  Actor* const unplaced[] = {owner.get(), blind->subChara};  // the owner has the row but no node
  for (Actor* chara : unplaced) {
    chara->GetTransform()->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
    chara->GetTransform()->rotation = Yaw(1.0f);
    chara->PlaceForView(1, 0);
    ExpectNear(chara->GetTransform()->position, vmath::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(chara->GetYaw(), 1.0f, kTolerance);
  }

  Actor& face = *owner->subChara;
  face.modelInstance->Update(0.0f, vmath::Matrix4::Scale(vmath::Vector3(0.0f)), nullptr, nullptr);
  face.GetTransform()->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
  face.PlaceForView(2, 0);
  ExpectNear(face.GetTransform()->position, vmath::Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_NEAR(face.GetYaw(), 20.0f * kDegrees, kTolerance);
}

// From the first frame on, wherever the chara stands, the double's face node comes to the view's
// origin turned by the row's yaw and lowered by its height offset; a change of variant turns it
// the next frame.
TEST_F(CharaOffScreenMirrorTest, EveryFrameOfTheViewPlacesTheDoubleForItsModeAndVariant) {
  auto owner = Make(3);
  Actor& face = *owner->subChara;
  owner->GetTransform()->position = vmath::Vector3(5.0f, 0.5f, -3.0f);
  owner->GetTransform()->rotation = Yaw(vrx::kPi / 2);
  owner->RefreshTransform();
  owner->SetOffScreenMode(3);
  // Turned by yaw 3 about the chara's origin, the node stands off the vertical through the view's
  // origin only as far as its own offset from the chara's upright axis turns.
  auto expectedFace = [](float yawDegrees, float height) {
    const vmath::Vector3 turned = vmath::Rotate(Yaw(yawDegrees * kDegrees), kFaceInModel);
    return turned - kFaceInModel - vmath::Vector3(0.0f, height, 0.0f);
  };
  owner->UpdateModel(0.1f);
  EXPECT_NEAR(face.GetYaw(), 30.0f * kDegrees, kTolerance);
  ExpectNear(FaceInWorld(face), expectedFace(30.0f, kHeightB));
  owner->UpdateModel(0.1f);
  ExpectNear(FaceInWorld(face), expectedFace(30.0f, kHeightB));

  owner->offScreenMode[1] = 1;
  owner->UpdateModel(0.1f);
  EXPECT_NEAR(face.GetYaw(), 50.0f * kDegrees, kTolerance);
  ExpectNear(FaceInWorld(face), expectedFace(50.0f, kHeightB));
}

// Shown off-screen, the double takes each attach object's offset and flags from the chara, with
// ids 10 to 15 kept out of its drawing; its weapon then sits in its hand as the chara's does.
TEST_F(CharaOffScreenMirrorTest, TheDoubleHoldsTheCharasAttachObjectsAsTheCharaHoldsThem) {
  auto owner = Make(3);
  Actor& face = *owner->subChara;
  for (const int32_t id : {2, 9, 10, 15, 16}) ASSERT_NE(owner->LoadAttachObject(id, "blade", false), nullptr);
  ASSERT_TRUE(owner->AttachToNode(2, "hand", "", false));
  ASSERT_TRUE(face.ReleaseAttachObject(16));  // an object the double lacks is passed over
  AttachObject* weapon = owner->FindAttachObject(2);
  weapon->offsetMatrix = vmath::Matrix4(Yaw(0.7f), vmath::Vector3(0.0f, 0.3f, 0.1f));
  weapon->flags = AttachObject::kFlagFollowOwner;
  owner->FindAttachObject(10)->flags = AttachObject::kFlagHidden;
  owner->FindAttachObject(15)->offsetMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.0f, 1.0f));
  owner->FindAttachObject(9)->flags = AttachObject::kFlagCollider;

  owner->SetOffScreenMode(1);
  const struct {
    int32_t id;
    uint32_t flags;
  } cases[] = {
      {2, AttachObject::kFlagFollowOwner},
      {9, AttachObject::kFlagCollider},
      {10, AttachObject::kFlagHidden | AttachObject::kFlagNotDrawn},
      {15, AttachObject::kFlagNotDrawn},
  };
  for (const auto& c : cases) {
    const AttachObject* own = owner->FindAttachObject(c.id);
    const AttachObject* mirrored = face.FindAttachObject(c.id);
    ASSERT_NE(mirrored, nullptr) << c.id;
    EXPECT_EQ(mirrored->flags, c.flags) << c.id;
    for (int column = 0; column < 4; ++column) {
      const vmath::Vector4& a = mirrored->offsetMatrix.col[column];
      const vmath::Vector4& b = own->offsetMatrix.col[column];
      EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << c.id << " column " << column;
    }
  }
  EXPECT_EQ(owner->FindAttachObject(10)->flags, AttachObject::kFlagHidden);  // the chara's own stay

  owner->UpdateModel(0.1f);
  const AttachObject* held = face.FindAttachObject(2);
  const vmath::Matrix4 hand = face.modelInstance->GetRoot()->Find("hand")->transform.worldMatrix;
  ExpectNear(held->modelInstance->GetRoot()->transform.worldMatrix.GetTranslation(),
             (hand * weapon->offsetMatrix).GetTranslation());
}

}  // namespace
}  // namespace chara_offscreen_mirror_test

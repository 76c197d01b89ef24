// The scene animation player: loading a set and its animation models, playing a clip, driving a
// camera from the rig nodes, carrying bound actors with the nodes, and the scene's player slots.
#include "core/scene/scene_animation_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene.h"
#include "core/graphics/camera.h"
#include "scene_fixture.h"
#include "tools/model_writer/model_writer_file.h"
#include "vrx/core/resource/resource_fixture.h"

namespace scene_animation_player_test {

namespace {

namespace mdl = tools::model;
using vrx::DAGNode;
using vrx::MayaScenePlayer;

// Radians per degree, for comparing the rig's field of view with the camera's.
constexpr float kDegrees = 0.017453292f;

// A model of one node whose curves move "chr_loc" along x from 0 at time 0 to 3 at time 1.
std::vector<uint8_t> AnimationModel() {
  mdl::ModelFile file;
  mdl::NodeRecord root;
  root.name = "root";
  file.nodes = {root};
  mdl::CurveRecord curve;
  curve.name = "chr_loc_translate";
  // The curve names a node that this file does not contain. It takes effect once the clip is bound
  // to a tree with a node called "chr_loc", which LoadSet builds.
  curve.target = "chr_loc";
  curve.attr = vrx::AnimationCurve::kAttrTranslation;
  mdl::CurveKey first;
  mdl::CurveKey last;
  last.time = 1.0f;
  last.value[0] = 3.0f;
  curve.keys = {first, last};
  file.curves = {curve};
  file.curveChunk = true;
  file.startTime = 0.0f;
  file.endTime = 1.0f;
  return mdl::WriteModelFile(file, mdl::FileDamage::None);
}

// Creates a node and hangs it under the parent if there is one. With a null parent the caller must
// hand the node on, as LoadSet does through SetRoot.
DAGNode* Node(const char* name, DAGNode* parent, vmath::Vector3 position, vmath::Vector3 scale = vmath::Vector3(1.0f)) {
  auto* node = new DAGNode;
  node->SetName(name);
  node->transform.position = position;
  node->transform.scale = scale;
  if (parent != nullptr) parent->AddChild(node);
  return node;
}

class ScenePlayerTest : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    WriteFile("asset/common/model/set.mdl", AnimationModel());
    WriteFile("asset/common/model/walk.mdl", AnimationModel());
    player_.SetCamera(&camera_);
  }

  void TearDown() override {
    // Members are destroyed in reverse order, so actor_ and camera_ go before player_. Cleaning up
    // here lets go of bound actors while they still exist.
    player_.Cleanup();
    ResourceFixture::TearDown();
  }

  std::string Log() const { return capture_.Debugger(); }

  // Loads the set, gives its instance the node tree of the set, then loads the clip "walk",
  // which binds to that tree.
  void LoadSet() {
    ASSERT_NE(player_.Load("set", "main"), nullptr);
    DAGNode* root = Node("set", nullptr, vmath::Vector3());
    chr_ = Node("chr_loc", root, vmath::Vector3(1.0f, 0.0f, 0.0f));
    big_ = Node("big_loc", root, vmath::Vector3(0.0f, 5.0f, 0.0f), vmath::Vector3(2.0f));
    Node("cam", root, vmath::Vector3(0.0f, 1.0f, 5.0f));
    aim_ = Node("cam_aim", root, vmath::Vector3(0.0f, 1.0f, 0.0f));
    // The z angle of the aim node becomes the camera's roll.
    aim_->transform.eulerAngles = vmath::Vector3(0.0f, 0.0f, 0.25f);
    aim_->transform.eulerValid = true;
    // The scale of this node is not a size: x is the near plane, y the far plane and z the field
    // of view in degrees.
    fov_ = Node("cam_fov", root, vmath::Vector3(), vmath::Vector3(0.1f, 500.0f, 45.0f));
    player_.GetInstance()->SetRoot(root);
    ASSERT_NE(player_.Load("walk", "walk"), nullptr);
    // Drops what loading wrote to the log, so that a test finds just its own messages.
    capture_.Clear();
  }

  MayaScenePlayer player_;
  vrx::Camera camera_;
  scene_test::TestActor actor_;
  DAGNode* chr_ = nullptr;
  DAGNode* big_ = nullptr;
  DAGNode* aim_ = nullptr;
  DAGNode* fov_ = nullptr;
};

// Calls that name a clip or node warn when no set is loaded, but the per-frame calls Update and
// SetFrame must stay silent, or they would fill the log on every frame.
TEST_F(ScenePlayerTest, AnEmptyPlayerWarnsAndTouchesNothing) {
  EXPECT_EQ(player_.Load("missing", "x"), nullptr);
  EXPECT_EQ(player_.GetInstance(), nullptr);
  EXPECT_TRUE(player_.GetModels().IsEmpty());
  player_.Play("walk");
  player_.AttachCamera("cam");
  player_.AttachActor(&actor_, "chr_loc");
  EXPECT_EQ(player_.FindNode("chr_loc"), nullptr);
  EXPECT_NE(Log().find("Mayaシーンが未初期化です"), std::string::npos);
  capture_.Clear();
  // A value other than the origin, so that a player placing the actor at zero by mistake would be
  // noticed.
  actor_.GetTransform()->position = vmath::Vector3(4.0f, 4.0f, 4.0f);
  const vmath::Vector3 eye = camera_.eye;
  player_.Update(1.0f, true);
  player_.SetFrame(10.0f);
  EXPECT_FALSE(player_.IsPlaying());
  EXPECT_EQ(actor_.GetTransform()->position.x, 4.0f);
  EXPECT_EQ(camera_.eye.z, eye.z);
  EXPECT_TRUE(Log().empty()) << Log();
}

TEST_F(ScenePlayerTest, PlayingAMissingClipLeavesEverythingStopped) {
  LoadSet();
  ASSERT_EQ(player_.GetModels().GetCount(), 2u);
  player_.Play("walk");
  EXPECT_TRUE(player_.IsPlaying());
  EXPECT_GE(player_.GetCurrentClip(), 0);
  // Asking for an unknown clip also stops the one that is running: the current clip becomes -1 and
  // the instance's list of playing animations is emptied.
  player_.Play("none");
  EXPECT_NE(Log().find("アニメーションクリップが見つかりません(none)"), std::string::npos);
  EXPECT_EQ(player_.GetCurrentClip(), -1);
  EXPECT_FALSE(player_.IsPlaying());
  EXPECT_TRUE(player_.GetInstance()->GetAnimation()->GetPlaying().IsEmpty());
}

TEST_F(ScenePlayerTest, BoundActorsFollowTheirNodeThroughTheRootTransformAndTheFrame) {
  LoadSet();
  actor_.GetTransform()->position = vmath::Vector3(4.0f, 4.0f, 4.0f);
  player_.AttachActor(&actor_, "chr_loc");
  // Before any Play, SetFrame does nothing: the actor stays where it was.
  player_.SetFrame(15.0f);
  EXPECT_EQ(actor_.GetTransform()->position.x, 4.0f);

  // The angle is in degrees and turns about y.
  player_.SetRootTransform(nullptr, vmath::Vector3(10.0f, 0.0f, 0.0f), 90.0f);
  player_.Play("walk");
  // Play poses the nodes and moves the actor at once, with no Update in between.
  EXPECT_NEAR(actor_.GetTransform()->position.x, 10.0f, 1e-5f);
  player_.SetFrame(15.0f);  // half a second: the node is at x 1.5, turned a quarter about y
  const vrx::Transform& placed = *actor_.GetTransform();
  EXPECT_NEAR(placed.position.x, 10.0f, 1e-5f);
  // Frame 15 is 0.5 seconds, so the node is at (1.5, 0, 0). A quarter turn about y takes that to
  // (0, 0, -1.5), and the root offset makes it (10, 0, -1.5).
  EXPECT_NEAR(placed.position.z, -1.5f, 1e-5f);
  // The previous position is moved along, so being placed by the player does not count as motion.
  EXPECT_EQ(placed.previousPosition.z, placed.position.z);
  // Sine and cosine of 45 degrees, half of the 90 degree turn.
  EXPECT_NEAR(placed.rotation.y, 0.70710677f, 1e-5f);
  EXPECT_NEAR(placed.rotation.w, 0.70710677f, 1e-5f);
  // The player writes the quaternion, which leaves the stored Euler angles out of date.
  EXPECT_FALSE(placed.eulerValid);
  player_.SetSpeed(2.0f);
  player_.Update(0.25f, false);  // twice as fast: the clip moves on by half a second
  // The clip goes from 0.5 to 0.5 + 0.25 * 2 = 1 second, its end. There the node is at x 3, which
  // the root turns into z -3, and playback stops.
  EXPECT_NEAR(actor_.GetTransform()->position.z, -3.0f, 1e-5f);
  EXPECT_FALSE(player_.IsPlaying());
}

TEST_F(ScenePlayerTest, BindingScaleMultipliesTheNodeScaleAndDetachingRestoresIt) {
  LoadSet();
  actor_.GetTransform()->scale = vmath::Vector3(1.5f);
  player_.AttachActor(&actor_, "big_loc");
  // An unknown node is logged and adds no binding, so the count below stays 1.
  player_.AttachActor(&actor_, "nowhere");
  EXPECT_NE(Log().find("アタッチノードが見つかりません(nowhere)"), std::string::npos);
  ASSERT_EQ(player_.GetBindings().GetCount(), 1u);
  // No clip has been played: Update places bound actors from the nodes' current transforms all the
  // same.
  player_.Update(0.0f, false);
  // The actor's own scale at binding time times the node's: 1.5 * 2 = 3.
  EXPECT_NEAR(actor_.GetTransform()->scale.x, 3.0f, 1e-5f);
  EXPECT_NEAR(actor_.GetTransform()->scale.z, 3.0f, 1e-5f);
  EXPECT_NEAR(actor_.GetTransform()->position.y, 5.0f, 1e-5f);
  player_.DetachActor(&actor_);
  EXPECT_TRUE(player_.GetBindings().IsEmpty());
  EXPECT_EQ(actor_.GetTransform()->scale.x, 1.5f);
  // Detaching gives back the scale but not the position; the actor stays where the node left it.
  EXPECT_NEAR(actor_.GetTransform()->position.y, 5.0f, 1e-5f);
  // Cleanup restores the scale of actors still bound as well.
  player_.AttachActor(&actor_, "big_loc");
  player_.Update(0.0f, false);
  // TearDown calls Cleanup again, so it has to be harmless on a player that is already empty.
  player_.Cleanup();
  EXPECT_EQ(actor_.GetTransform()->scale.x, 1.5f);
  EXPECT_EQ(player_.GetInstance(), nullptr);
  EXPECT_TRUE(player_.GetModels().IsEmpty());
}

TEST_F(ScenePlayerTest, TheRigSetsTheViewAndWidensTheClipPlanes) {
  LoadSet();
  struct Case {
    vmath::Vector3 fovScale;
    float nearClip;
    float farClip;
    float fov;
  };
  // The near plane becomes the smaller of the camera's and the rig's, the far plane the larger.
  // From 0.01 and 1000, the first rig (0.1, 500) changes neither, while the second (0.001, 5000)
  // replaces both.
  const Case cases[] = {
      {vmath::Vector3(0.1f, 500.0f, 45.0f), 0.01f, 1000.0f, 45.0f * kDegrees},
      {vmath::Vector3(0.001f, 5000.0f, 30.0f), 0.001f, 5000.0f, 30.0f * kDegrees},
  };
  for (const Case& c : cases) {
    // Put back for each case, since the planes widened by one rig would otherwise carry over to
    // the next.
    camera_.nearClip = 0.01f;
    camera_.farClip = 1000.0f;
    // A sideways up vector makes it visible that attaching sets it back to y.
    camera_.up = vmath::Vector3(1.0f, 0.0f, 0.0f);
    player_.AttachCamera("cam");
    // The set has no "cam_group" node. That is logged, yet the camera still attaches and follows
    // the other rig nodes.
    EXPECT_NE(Log().find("カメラノードが見つかりません(cam_group)"), std::string::npos);
    EXPECT_EQ(camera_.up.y, 1.0f);
    // Changed after attaching, so the expected values show that Update reads the node afresh.
    fov_->transform.scale = c.fovScale;
    player_.Update(0.0f, false);
    EXPECT_FLOAT_EQ(camera_.nearClip, c.nearClip);
    EXPECT_FLOAT_EQ(camera_.farClip, c.farClip);
    EXPECT_NEAR(camera_.fov, c.fov, 1e-6f);
    EXPECT_NEAR(camera_.eye.z, 5.0f, 1e-6f);
    EXPECT_NEAR(camera_.target.y, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(camera_.roll, 0.25f);
    player_.DetachCamera();
    // Detaching clears the roll that the aim node had given.
    EXPECT_EQ(camera_.roll, 0.0f);
    EXPECT_FALSE(player_.IsCameraAttached());
  }

  // A second attach keeps the first rig; a base name that does not fit finds nothing.
  player_.AttachCamera("cam");
  capture_.Clear();
  player_.AttachCamera("other");
  EXPECT_NE(Log().find("カメラは既にアタッチ済みです"), std::string::npos);
  player_.Update(0.0f, false);
  // Still the position of "cam": the refused attach did not disturb the rig in use.
  EXPECT_NEAR(camera_.eye.z, 5.0f, 1e-6f);
  player_.DetachCamera();
  const std::string longName(300, 'c');
  player_.AttachCamera(longName.c_str());
  // The player counts as attached even though no rig node was found. Update then leaves the camera
  // alone, so the eye keeps its 7.
  EXPECT_TRUE(player_.IsCameraAttached());
  camera_.eye = vmath::Vector3(7.0f, 7.0f, 7.0f);
  player_.Update(0.0f, false);
  EXPECT_EQ(camera_.eye.x, 7.0f);
}

TEST_F(ScenePlayerTest, TheRootSceneUpdatesAndCleansUpItsPlayerSlots) {
  LoadSet();
  player_.AttachActor(&actor_, "big_loc");
  vrx::Scene scene;
  scene.SetMayaScenePlayer(3, &player_);
  // This index is one past the last slot: setting it is ignored and reading it gives null.
  scene.SetMayaScenePlayer(vrx::Scene::kMayaScenePlayerSlots, &player_);
  EXPECT_EQ(scene.GetMayaScenePlayer(3), &player_);
  EXPECT_EQ(scene.GetMayaScenePlayer(vrx::Scene::kMayaScenePlayerSlots), nullptr);
  // The player's own Update is not called here; the actor reaches the node's y 5 through the
  // scene.
  scene.Update(0.0f);
  EXPECT_NEAR(actor_.GetTransform()->position.y, 5.0f, 1e-5f);
  scene.Cleanup();
  EXPECT_EQ(player_.GetInstance(), nullptr);
  // Cleanup empties the player but keeps the pointer in its slot, so the player must outlive the
  // scene's use of it. Here it is a fixture member and the scene a local.
  EXPECT_EQ(scene.GetMayaScenePlayer(3), &player_);
}

}  // namespace

}  // namespace scene_animation_player_test

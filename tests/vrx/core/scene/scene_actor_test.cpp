/*
 * Checks how vrx::Actor registers its types, stores its name and flags, loads from and saves to
 * JSON, and behaves inside a scene tree. The registry tests share static state in Actor, so their
 * fixture releases it after each test. The document tests pass one actor's values through Load,
 * Save and a second Load. The tree tests hang an actor under two nested groups and then read back
 * the flags, hidden state and saved keys that the groups give it.
 */
#include "core/scene/scene_actor.h"

#include <gtest/gtest.h>

#include "core/scene/scene.h"
#include "core/scene/scene_tree.h"
#include "scene_fixture.h"

namespace scene_actor_test {

namespace {

using scene_test::TestActor;
using vrx::Actor;
using vrx::ActorTypeInfo;
using vrx::JSON;
using vrx::JSONImplText;

class ActorRegistryTest : public ::testing::Test {
 protected:
  // The type table is reached through static calls and so outlives a test. Without this, entries
  // registered by one test would still be there for the next.
  void TearDown() override { Actor::ReleaseTypes(); }
};

TEST_F(ActorRegistryTest, RegisteredCreatorMakesAnActorOfItsClassWithTheTypeId) {
  Actor::RegisterBuiltinTypes();
  const uint32_t hash = vrx::NameHash("TestActor");
  // The entry comes from new and the test never deletes it; after this call the test reaches it
  // through FindType.
  Actor::RegisterType(new ActorTypeInfo{"TestActor", "\xEE\xA1\x9D", hash, &TestActor::Create, 2, scene_test::kTestTypeId});

  ActorTypeInfo* info = Actor::FindType(hash);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->creator, nullptr);
  Actor* actor = info->creator();
  ASSERT_NE(dynamic_cast<TestActor*>(actor), nullptr);
  // The actor has no type entry yet, so this id comes from the class itself. It has to agree with
  // the id in the registered entry.
  EXPECT_EQ(actor->GetTypeId(), info->typeId);
  EXPECT_STREQ(actor->GetTypeIcon(), "");  // no entry set yet
  actor->SetTypeInfo(info);
  EXPECT_STREQ(actor->GetTypeIcon(), "\xEE\xA1\x9D");
  // The caller owns what the creator returns. It goes before TearDown, while the entry set on it
  // is still registered.
  delete actor;

  // The framework's entries bring their creators; run-time game types are not registered.
  ASSERT_NE(Actor::FindType(0xAE47A5A8u), nullptr);
  EXPECT_NE(Actor::FindType(0xAE47A5A8u)->creator, nullptr);
  EXPECT_EQ(Actor::FindType(vrx::NameHash("Chara")), nullptr);
}

TEST(ActorTest, StartsVisibleUnnamedAndUnstreamed) {
  TestActor actor;
  // 7 is the three low flag bits, the same bits that the environment visibility test below sees
  // set or cleared together.
  EXPECT_EQ(actor.GetFlags(), 7u);
  EXPECT_EQ(actor.GetHidden(), 0u);
  EXPECT_EQ(actor.GetGridIndex(), -1);
  EXPECT_EQ(actor.GetNameHash(), 0u);
  EXPECT_EQ(actor.GetGroupFlags(), 0u);

  // The stored name keeps 31 characters, but the hash is taken from the full string. Two long
  // names with the same first 31 characters can therefore still be told apart by hash.
  actor.SetName("a name that is much longer than thirty-one bytes");
  EXPECT_STREQ(actor.GetName(), "a name that is much longer than");
  EXPECT_EQ(actor.GetNameHash(), vrx::NameHash("a name that is much longer than thirty-one bytes"));
  // A null name is ignored and the stored one stays.
  actor.SetName(nullptr);
  EXPECT_STREQ(actor.GetName(), "a name that is much longer than");
  actor.SetName("");
  EXPECT_EQ(actor.GetNameHash(), 0xFFFFFFFFu);
}

class ActorDocumentTest : public scene_test::SceneFixture {};

TEST_F(ActorDocumentTest, SaveAndLoadRoundTripTheCommonKeys) {
  JSONImplText document;
  LoadDocument(document, R"({"name": "lamp", "id": 33554437, "translation": {"x": 1.5, "y": -2, "z": 3},
                             "rotation": {"x": 90, "y": 0, "z": -45}, "scale": {"x": 2, "y": 2, "z": 0.5}})");
  TestActor actor;
  ASSERT_TRUE(actor.Load(Root(document), nullptr));
  EXPECT_STREQ(actor.GetName(), "lamp");
  // The decimal id in the document, 33554437, is 0x02000005.
  EXPECT_EQ(actor.GetId(), 0x02000005);
  const vrx::Transform& transform = *actor.GetTransform();
  // Documents hold degrees and the transform holds radians: 90 becomes 1.5707964.
  EXPECT_FLOAT_EQ(transform.eulerAngles.x, 1.5707964f);
  // Load sets the previous position as well, so a freshly loaded actor does not seem to have moved
  // there from the origin.
  EXPECT_FLOAT_EQ(transform.previousPosition.y, -2.0f);
  EXPECT_TRUE(transform.eulerValid);
  EXPECT_FLOAT_EQ(transform.scale.z, 0.5f);

  JSONImplText saved;
  // Save writes its keys into an object that the caller has already opened, and the caller closes
  // it too.
  ASSERT_EQ(saved.BeginObject(nullptr), 0);
  ASSERT_TRUE(actor.Save(saved));
  ASSERT_EQ(saved.EndObject(), 0);
  const JSON rotation = saved.Find("rotation");
  EXPECT_NEAR(JSON::GetFloat(rotation, "x", 0.0f), 90.0f, 1e-4f);
  EXPECT_NEAR(JSON::GetFloat(rotation, "z", 0.0f), -45.0f, 1e-4f);
  EXPECT_STREQ(saved.GetString(saved.Find("type")), "TestActor");
  EXPECT_FALSE(saved.IsValid(saved.Find("node_hash")));  // no tree node

  TestActor again;
  ASSERT_TRUE(again.Load(Root(saved), nullptr));
  EXPECT_STREQ(again.GetName(), "lamp");
  EXPECT_EQ(again.GetId(), actor.GetId());
  EXPECT_FLOAT_EQ(again.GetTransform()->position.x, 1.5f);
  EXPECT_NEAR(again.GetTransform()->eulerAngles.z, transform.eulerAngles.z, 1e-6f);
  EXPECT_FLOAT_EQ(again.GetTransform()->scale.x, 2.0f);

  // Saving from the quaternion alone gives the same angles.
  again.GetTransform()->eulerValid = false;
  JSONImplText fromQuaternion;
  fromQuaternion.BeginObject(nullptr);
  ASSERT_TRUE(again.Save(fromQuaternion));
  // The tolerance is ten times wider than above because the angle now also goes through the
  // quaternion.
  EXPECT_NEAR(JSON::GetFloat(fromQuaternion.Find("rotation"), "x", 0.0f), 90.0f, 1e-3f);
}

TEST_F(ActorDocumentTest, MissingKeysReadZeroExceptScaleAndName) {
  JSONImplText document;
  LoadDocument(document, R"({"translation": {"x": 4}, "scale": {"y": 3}})");
  TestActor actor;
  // Preset values show which fields Load overwrites: the name survives a missing key, while the id
  // 9 falls back to 0.
  actor.SetName("kept");
  actor.SetId(9);
  ASSERT_TRUE(actor.Load(Root(document), nullptr));
  EXPECT_STREQ(actor.GetName(), "kept");
  EXPECT_EQ(actor.GetId(), 0);
  EXPECT_FLOAT_EQ(actor.GetTransform()->position.x, 4.0f);
  EXPECT_FLOAT_EQ(actor.GetTransform()->position.z, 0.0f);
  // A present "scale" keeps its missing numbers at 0; a missing one is (1, 1, 1).
  EXPECT_FLOAT_EQ(actor.GetTransform()->scale.x, 0.0f);
  EXPECT_FLOAT_EQ(actor.GetTransform()->scale.y, 3.0f);

  LoadDocument(document, R"({"name": "plain"})");
  ASSERT_TRUE(actor.Load(Root(document), nullptr));
  EXPECT_STREQ(actor.GetName(), "plain");
  // The same actor held scale (0, 3, 0) from the load before, so reading 1 here proves that Load
  // writes the default and does not just skip the missing key.
  EXPECT_FLOAT_EQ(actor.GetTransform()->scale.x, 1.0f);
  EXPECT_FLOAT_EQ(actor.GetTransform()->scale.y, 1.0f);
  EXPECT_FLOAT_EQ(actor.GetTransform()->scale.z, 1.0f);
}

// A scene whose tree holds: outer (mask) > inner (mask) > the actor.
class ActorInTreeTest : public scene_test::SceneFixture {
 protected:
  void Place(uint32_t outerMask, uint32_t innerMask) {
    outer_->SetMask(outerMask);
    inner_->SetMask(innerMask);
  }

  void SetUp() override {
    SceneFixture::SetUp();
    outer_ = new vrx::SceneTreeGroupNode();
    inner_ = new vrx::SceneTreeGroupNode();
    outer_->SetHash(0x10);
    inner_->SetHash(0x20);
    scene_.GetTree().GetRoot()->AddChild(outer_);
    outer_->AddChild(inner_);
    actor_ = new TestActor();
    // The links are made by hand in both directions: the actor knows its scene, parent group and
    // node, and the node is created for the actor. kSceneAddNoNode keeps AddActor from making a
    // node of its own.
    actor_->SetScene(&scene_);
    actor_->SetParentNode(inner_);
    scene_.AddActor(actor_, vrx::kSceneAddNoNode);
    node_ = vrx::SceneTreeActorNode::Create(actor_);
    inner_->AddChild(node_);
    actor_->SetTreeNode(node_);
  }

  vrx::Scene scene_;
  vrx::SceneTreeGroupNode* outer_ = nullptr;
  vrx::SceneTreeGroupNode* inner_ = nullptr;
  TestActor* actor_ = nullptr;
  vrx::SceneTreeActorNode* node_ = nullptr;
};

// Bit 31 of the combined mask switches the test on; the actor is then shown if the bit numbered
// environment modulo 32 is set. With 0x80000002, environments 1, 33 and 65 all pick bit 1 and show
// it, while 0 and 2 do not. In the last case 0x8 and 0x80000001 combine to 0x80000009, and
// environment 3 finds bit 3.
TEST_F(ActorInTreeTest, EnvironmentMasksOfEnclosingGroupsDecideVisibility) {
  const struct {
    uint32_t outer, inner, environment;
    bool shown;
  } cases[] = {
      {0x00000000u, 0x00000000u, 0, true},  {0x00000004u, 0x00000000u, 5, true},  // bit 31 clear
      {0x80000002u, 0x00000000u, 1, true},  {0x80000002u, 0x00000000u, 33, true},
      {0x80000002u, 0x00000000u, 65, true}, {0x80000002u, 0x00000000u, 0, false},
      {0x80000002u, 0x00000000u, 2, false}, {0x00000000u, 0x80000001u, 1, false},
      {0x00000008u, 0x80000001u, 3, true},  // the masks of nested groups are OR-ed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.outer << " " << c.inner << " env " << std::dec << c.environment);
    Place(c.outer, c.inner);
    actor_->ChangeFlags(0x20, 0);  // the suppression bits are the owner's and stay
    // Drops the record of the ChangeFlags call above, so that what is counted below comes from
    // ApplyEnvironmentVisibility alone.
    actor_->changes.clear();
    actor_->ApplyEnvironmentVisibility(c.environment);
    EXPECT_EQ(actor_->GetFlags(), c.shown ? 0x27u : 0x20u);
    // One change is recorded even in the shown cases, where the flags were 0x27 before and stay
    // 0x27.
    ASSERT_EQ(actor_->changes.size(), 1u);
    EXPECT_EQ(actor_->changes[0].second, actor_->GetFlags());
    // The first argument is set and the second cleared, which brings the flags back to 7 for the
    // next case.
    actor_->ChangeFlags(7, 0x20);
  }
}

TEST_F(ActorInTreeTest, SaveNamesTheEnclosingGroupAndTheOutlineOrder) {
  vrx::SceneTreeActorNode* node = node_;
  // Linking the node again behind an empty group makes it the second child, so the zero-based
  // order saved below is 1.
  node->Unlink();
  inner_->AddChild(new vrx::SceneTreeGroupNode());
  inner_->AddChild(node);

  JSONImplText saved;
  saved.BeginObject(nullptr);
  ASSERT_TRUE(actor_->Save(saved));
  EXPECT_EQ(saved.GetInt(saved.Find("node_hash")), 0x20);
  EXPECT_EQ(saved.GetInt(saved.Find("outline_order")), 1);

  // A node that is not a direct child of its enclosing group: order -1.
  node->Unlink();
  // The holder is an actor node without an actor. As it is no group, the search for the enclosing
  // group passes over it and still ends at the inner one.
  auto* holder = new vrx::SceneTreeActorNode(nullptr);
  inner_->AddChild(holder);
  holder->AddChild(node);
  JSONImplText nested;
  nested.BeginObject(nullptr);
  ASSERT_TRUE(actor_->Save(nested));
  EXPECT_EQ(nested.GetInt(nested.Find("node_hash")), 0x20);
  EXPECT_EQ(nested.GetInt(nested.Find("outline_order")), -1);
}

TEST_F(ActorInTreeTest, ChildSceneNodePlacesTheActorsOfItsScene) {
  auto* node = new vrx::SceneTreeChildSceneNode();
  outer_->AddChild(node);
  vrx::Scene* child = scene_.AddChildScene(node);
  ASSERT_NE(child, nullptr);
  node->SetChildScene(child);
  node->GetTransform().position = vmath::Vector3(10.0f, 0.0f, 0.0f);
  // Runs before the actor's Update below, which combines this node's offset with the actor's own
  // position: 10 + 1 gives x 11, and y stays 2.
  node->UpdateTransform();

  auto* inside = new TestActor();
  inside->SetScene(child);
  child->AddActor(inside, vrx::kSceneAddNodeLast);
  inside->GetTransform()->position = vmath::Vector3(1.0f, 2.0f, 0.0f);
  inside->Update(0.016f);
  EXPECT_FLOAT_EQ(inside->GetTransform()->worldMatrix.col[3].x, 11.0f);
  EXPECT_FLOAT_EQ(inside->GetTransform()->worldMatrix.col[3].y, 2.0f);

  // Group flags reach across the child-scene boundary; the environment mask does not.
  outer_->SetGroupFlags(vrx::kSceneGroupHidden);
  outer_->SetMask(0x80000001u);
  EXPECT_EQ(inside->GetGroupFlags(), vrx::kSceneGroupHidden);
  inside->ApplyEnvironmentVisibility(3);
  // The mask on the outer group allows environment 0 alone, so environment 3 hides the fixture's
  // actor (flags 0), while the one in the child scene keeps 7.
  EXPECT_EQ(inside->GetFlags(), 7u);
  actor_->ApplyEnvironmentVisibility(3);
  EXPECT_EQ(actor_->GetFlags(), 0u);

  // Clearing the hidden bit of the outer group shows the actors below it, the child scene's too.
  inside->SetHidden(1);
  actor_->SetHidden(1);
  // The first argument is the bits to set, the second the bits to clear.
  outer_->ApplyGroupFlags(0, vrx::kSceneGroupHidden);
  EXPECT_EQ(inside->GetHidden(), 0u);
  EXPECT_EQ(actor_->GetHidden(), 0u);
  inner_->ApplyGroupFlags(vrx::kSceneGroupHidden | vrx::kSceneGroupNotCreated, 0);
  // 6 is the hidden and not-created bits together, held by the inner node itself; the outer
  // group's hidden bit was cleared just before.
  EXPECT_EQ(inner_->GetGroupFlagsOfNode(), 6u);
  EXPECT_EQ(actor_->GetHidden(), 1u);
  EXPECT_EQ(inside->GetHidden(), 0u);  // not below the inner group
}

}  // namespace

}  // namespace scene_actor_test

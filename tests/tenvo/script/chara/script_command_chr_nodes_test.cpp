// The character group's riding and node commands on bench charas: riders refused when they ride
// already or would ride on themselves, riders let go where they are seen, node positions in the
// three spaces and the root under "", node turns, node positions eased back, and charas linked
// to a node of a map object's model.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene.h"
#include "core/script/script_value.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_nodes_test {
namespace {

using tenvo::script::CommandChr;

constexpr uint32_t kCarrier = 1;
constexpr uint32_t kRider = 2;
constexpr uint32_t kOther = 3;
constexpr char kTwiceMessage[] = "既にアタッチされているキャラをアタッチしないで下さい";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class ChrNodeCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kCarrier}, {.chrId = kRider, .position = {4.0f, 0.0f, 0.0f}}, {.chrId = kOther}});
    Frames(1);
    ClearLog();
  }
  void Attach(uint32_t carrier, uint32_t rider, const std::string& node = "Head") {
    Start(CommandChr::kAttachChr,
          {std::to_string(carrier), Quoted(node), std::to_string(rider), "0.0", "0.5", "0.0"});
  }
  // Runs the command with three globals after the arguments and answers what it wrote there.
  vmath::Vector3 AskVector(uint32_t index, const std::vector<std::string>& arguments) {
    vrx::script::Script* script =
        AssembleScript(script_test::CommandScriptText(1, index, arguments, "global x\nglobal y\nglobal z\n"));
    auto thread = std::make_unique<tenvo::script::Thread>("test");
    EXPECT_TRUE(thread->CallByName(script, "Main", nullptr, 0));
    const uint32_t* globals = thread->GetScript()->GetGlobalValues();
    written_ = vrx::script::Value(globals[0]).IsFloat();
    return vmath::Vector3(vrx::script::Value(globals[0]).GetFloat(), vrx::script::Value(globals[1]).GetFloat(),
                          vrx::script::Value(globals[2]).GetFloat());
  }
  vmath::Vector3 NodePos(uint32_t chrId, const std::string& node, int mode) {
    return AskVector(CommandChr::kGetNodePos, {std::to_string(chrId), Quoted(node), "0x0F000000", "0x0F000001",
                                               "0x0F000002", std::to_string(mode)});
  }
  vrx::DAGNode* Node(uint32_t chrId, const char* name) { return Chara(chrId).modelInstance->GetRoot()->Find(name); }
  bool Rides(uint32_t carrier, uint32_t rider) {
    for (const tenvo::chara::AttachObject* object : Chara(carrier).attachObjects) {
      if (object->attachedChara == &Chara(rider)) return true;
    }
    return false;
  }
  // A map object named "lift" in the field's scene whose loaded model has a "deck" node at
  // (10, 2, 0).
  tenvo::fieldmap::ObjectActor* AddLift() {
    auto* object = new tenvo::fieldmap::ObjectActor();
    object->SetName("lift");
    auto* instance = new vrx::ModelInstance(nullptr, 0);
    auto* root = new vrx::DAGNode();
    auto* deck = new vrx::DAGNode();
    deck->SetName("deck");
    deck->transform.position = vmath::Vector3(10.0f, 2.0f, 0.0f);
    deck->transform.worldMatrix = vmath::Matrix4::Translation(deck->transform.position);
    root->AddChild(deck);
    instance->SetRoot(root);
    object->modelInstance = instance;
    object->modelLoaded = true;
    Field().GetScene()->AddActor(object, vrx::kSceneAddNoNode);
    deck_ = deck;
    return object;
  }

  bool written_ = false;
  vrx::DAGNode* deck_ = nullptr;
};

// A rider rides on the carrier's node at the offset; one riding already, the carrier itself and
// the carrier of the carrier are refused with the message and change nothing; a detach leaves the
// rider where it was seen.
TEST_F(ChrNodeCommandTest, RidersAreRefusedWithoutCyclesAndLeftWhereSeen) {
  Attach(kCarrier, kRider);
  ASSERT_TRUE(Rides(kCarrier, kRider));
  EXPECT_TRUE(Chara(kRider).attachedToChara);
  EXPECT_NE(Chara(kCarrier).FindAttachObject(static_cast<int32_t>(kRider | 0x10000000u)), nullptr);
  EXPECT_EQ(LogText(), "");

  const struct {
    uint32_t carrier;
    uint32_t rider;
  } refused[] = {{kOther, kRider}, {kRider, kCarrier}, {kOther, kOther}};
  for (const auto& c : refused) {
    ClearLog();
    Attach(c.carrier, c.rider);
    EXPECT_NE(LogText().find(kTwiceMessage), std::string::npos) << c.carrier << "->" << c.rider;
    EXPECT_TRUE(Chara(c.carrier).attachObjects.IsEmpty() || c.carrier == kCarrier);
  }
  EXPECT_FALSE(Chara(kCarrier).attachedToChara);
  EXPECT_FALSE(Chara(kOther).attachedToChara);
  EXPECT_EQ(Chara(kCarrier).attachObjects.GetCount(), 1u);

  Frames(2);
  const vmath::Vector3 seen = Chara(kRider).modelInstance->GetRoot()->transform.worldMatrix.GetTranslation();
  Start(CommandChr::kDetachChr, {std::to_string(kCarrier), std::to_string(kRider)});
  EXPECT_FALSE(Rides(kCarrier, kRider));
  EXPECT_FALSE(Chara(kRider).attachedToChara);
  chara_test::ExpectNear(Chara(kRider).GetTransform()->position, seen, 1e-4f);
  // Now free, it may ride on the other chara.
  ClearLog();
  Attach(kOther, kRider);
  EXPECT_TRUE(Rides(kOther, kRider));
  EXPECT_EQ(LogText(), "");
}

// Mode 4 and 5 answer the world position, 1 the position in the parent, 0 the chara's space;
// "" is the root; a node the model lacks writes nothing; the turn is relative to the parent.
TEST_F(ChrNodeCommandTest, NodePositionsTurnsAndQueries) {
  const vmath::Vector3 head = Node(kRider, "Head")->transform.worldMatrix.GetTranslation();
  chara_test::ExpectNear(NodePos(kRider, "Head", 4), head, 1e-5f);
  chara_test::ExpectNear(NodePos(kRider, "Head", 5), head, 1e-5f);
  chara_test::ExpectNear(NodePos(kRider, "Head", 1), Node(kRider, "Head")->transform.position, 1e-5f);
  chara_test::ExpectNear(NodePos(kRider, "Head", 0), vmath::Vector3(0.0f, 1.5f, 0.0f), 1e-4f);
  chara_test::ExpectNear(NodePos(kRider, "", 4), vmath::Vector3(4.0f, 0.0f, 0.0f), 1e-4f);
  EXPECT_TRUE(written_);
  NodePos(kRider, "Tail", 4);
  EXPECT_FALSE(written_);

  EXPECT_EQ(Result(Start(CommandChr::kHasNode, {std::to_string(kRider), "\"Head\""})).GetInt(), 1);
  EXPECT_EQ(Result(Start(CommandChr::kHasNode, {std::to_string(kRider), "\"Tail\""})).GetInt(), 0);
  EXPECT_EQ(Result(Start(CommandChr::kHasNode, {"9", "\"Head\""})).GetInt(), 0);

  // A turn of 0.5 about y set on the head's world matrix reads back in degrees.
  vrx::DAGNode* headNode = Node(kRider, "Head");
  headNode->transform.worldMatrix = headNode->GetParent()->transform.worldMatrix *
                                    vmath::Matrix4::Translation(vmath::Vector3(0.0f, 1.5f, 0.0f)) *
                                    vmath::Matrix4::RotationY(0.5f);
  chara_test::ExpectNear(AskVector(CommandChr::kGetNodeRot, {std::to_string(kRider), "\"Head\"", "0x0F000000",
                                                             "0x0F000001", "0x0F000002"}),
                         vmath::Vector3(0.0f, 28.647890f, 0.0f), 1e-3f);
}

// Time 0 puts a moved node back at the next update keeping its turn; a time eases it back.
TEST_F(ChrNodeCommandTest, NodePositionsEaseBackKeepingTheTurn) {
  vrx::DAGNode* head = Node(kRider, "Head");
  const vmath::Vector3 rest = head->transform.position;
  const vmath::Quat turned = vmath::Quat::RotationY(0.5f);
  head->transform.position = rest + vmath::Vector3(1.0f, 0.0f, 0.0f);
  head->transform.rotation = turned;
  Start(CommandChr::kResetNodePos, {std::to_string(kRider), "\"Head\"", "0.0", "-1"});
  Frames(1);
  chara_test::ExpectNear(head->transform.position, rest, 1e-5f);
  EXPECT_NEAR(vmath::Dot(head->transform.rotation, turned), 1.0f, 1e-5f);

  head->transform.position = rest + vmath::Vector3(1.0f, 0.0f, 0.0f);
  Start(CommandChr::kResetNodePos, {std::to_string(kRider), "\"Head\"", "1.0", "0"});
  Frames(30);
  EXPECT_GT(head->transform.position.x - rest.x, 0.2f);
  EXPECT_LT(head->transform.position.x - rest.x, 0.8f);
  Frames(40);
  chara_test::ExpectNear(head->transform.position, rest, 1e-5f);
}

// A chara linked to the lift's deck keeps its first link and offset; a detach leaves it where its
// model was seen and a new link starts from the new offset; missing objects and nodes link nothing.
TEST_F(ChrNodeCommandTest, CharasFollowAMapObjectNode) {
  AddLift();
  const std::string rider = std::to_string(kRider);
  Start(CommandChr::kAttachToObject, {rider, "\"lift\"", "\"nothing\"", "0.0", "0.0", "0.0"});
  Start(CommandChr::kAttachToObject, {rider, "\"crane\"", "\"deck\"", "0.0", "0.0", "0.0"});
  EXPECT_EQ(Chara(kRider).parentTransform, nullptr);

  Start(CommandChr::kAttachToObject, {rider, "\"lift\"", "\"deck\"", "1.0", "0.0", "0.0"});
  EXPECT_EQ(Chara(kRider).parentTransform, &deck_->transform);
  chara_test::ExpectNear(Chara(kRider).GetTransform()->position, vmath::Vector3(1.0f, 0.0f, 0.0f));
  Start(CommandChr::kAttachToObject, {rider, "\"lift\"", "\"deck\"", "3.0", "0.0", "0.0"});
  chara_test::ExpectNear(Chara(kRider).GetTransform()->position, vmath::Vector3(1.0f, 0.0f, 0.0f));

  Frames(2);
  const vmath::Vector3 seen = Chara(kRider).modelInstance->GetRoot()->transform.worldMatrix.GetTranslation();
  EXPECT_NEAR(seen.y, 2.0f, 1e-3f);
  EXPECT_GT(seen.x, 10.5f);
  Start(CommandChr::kDetachFromObject, {rider});
  EXPECT_EQ(Chara(kRider).parentTransform, nullptr);
  chara_test::ExpectNear(Chara(kRider).GetTransform()->position, seen, 1e-4f);
  Start(CommandChr::kAttachToObject, {rider, "\"lift\"", "\"deck\"", "3.0", "0.0", "0.0"});
  chara_test::ExpectNear(Chara(kRider).GetTransform()->position, vmath::Vector3(3.0f, 0.0f, 0.0f));
  Start(CommandChr::kDetachFromObject, {rider});
}

}  // namespace
}  // namespace script_command_chr_nodes_test

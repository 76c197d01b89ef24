// The map-object commands: operations recorded before the lookup and replayed in order when an
// object loads again, the empty name (the thread's own object) left out of replays, ani scripts
// with their defaults by argument count, the clip waits, and the object's place and yaw.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chara/motion/chara_animation_controller.h"
#include "core/animation/animation_curve.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_tree.h"
#include "core/vfx/vfx_manager.h"
#include "chara/model/chara_effect_controller.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "tenvo/support/field/map_command_fixture.h"
#include "objectop/objectop_recorder.h"
#include "script/field/script_command_map.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace script_command_mapobject_test {
namespace {

using map_test::MapCommandFixture;
using map_test::Thread;
using tenvo::AnimationController;
using tenvo::fieldmap::ObjectActor;
using vrx::script::Value;

class MapObjectCommandTest : public MapCommandFixture {
 protected:
  void SetUp() override {
    MapCommandFixture::SetUp();
    // The threads of ani scripts and object functions reach the manager's groups.
    scripts_->Initialize();
    door_ = AddObject("door");
  }
  // A map object in the field scene without flags, with two animation slots over a model instance
  // (a bare node tree) whose animation set holds the clips "open" (1 s) and "spin" (0.5 s).
  ObjectActor* AddObject(const char* name) {
    auto* object = new ObjectActor();
    object->SetName(name);
    object->objectFlags = 0;
    // The object draws the instance and owns it.
    auto* instance = new vrx::ModelInstance(nullptr, 0);
    object->modelInstance = instance;
    instance->SetRoot(new vrx::DAGNode());
    instance->GetAnimation()->AddClip("open", &open_, instance, -1.0f, -1.0f);
    instance->GetAnimation()->AddClip("spin", &spin_, instance, -1.0f, -1.0f);
    object->AttachModelColliders(instance, 0, 0);
    object->animation = new AnimationController(instance, 2);
    scene_->AddActor(object, vrx::kSceneAddNoNode);
    return object;
  }
  static vrx::AnimationCurveSet Range(float end) {
    vrx::AnimationCurveSet set;
    set.startTime = 0.0f;
    set.endTime = end;
    return set;
  }
  vrx::AnimationCurveSet open_ = Range(1.0f);
  vrx::AnimationCurveSet spin_ = Range(0.5f);
  float Yaw(const char* name) { return Call(97, {name}).GetFloat(); }

  ObjectActor* door_ = nullptr;
};

// The effect manager of a test, with the effect file "vfx/glow.vfx" registered as data 12.
struct InstalledEffects {
  InstalledEffects() {
    std::string error;
    EXPECT_TRUE(tools::WriteVfx("vfx/glow.vfx", tools::kEmptyVfx, &error)) << error;
    static const vrx::vfx::ShaderEntry kShaders[] = {{"vfx_basic", vrx::vfx::kShaderBasic}};
    vrx::vfx::InitParam param;
    param.shaders = kShaders;
    param.shaderCount = 1;
    param.capacities[vrx::vfx::Manager::kCapacityInstances] = 8;
    manager.Initialize(param);
    vrx::vfx::Manager::SetInstance(&manager);
    manager.LoadData("vfx/glow.vfx", 12, 0);
  }
  ~InstalledEffects() { vrx::vfx::Manager::SetInstance(nullptr); }
  vrx::vfx::Manager manager;
};

TEST_F(MapObjectCommandTest, OperationsOnAnUnloadedObjectApplyWhenItLoads) {
  Start(30, {"\"gate\"", "1.0", "2.0", "3.0"});
  Start(31, {"\"gate\"", "0.0", "90.0", "0.0"});
  Start(28, {"\"gate\"", "0x400"});
  Start(25, {"\"gate\"", "0.0", "0.0", "0"});
  Start(32, {"\"gate\"", "2.0", "2.0", "2.0"});
  EXPECT_EQ(field_->objectOperations.GetCount(), 5u);
  EXPECT_EQ(field_->FindObject("gate"), nullptr);

  ObjectActor* gate = AddObject("gate");
  field_->ApplyObjectOperations(gate);
  EXPECT_FLOAT_EQ(gate->GetTransform()->position.y, 2.0f);
  EXPECT_FLOAT_EQ(gate->GetTransform()->previousPosition.z, 3.0f);
  EXPECT_FLOAT_EQ(gate->GetTransform()->scale.x, 2.0f);
  EXPECT_NEAR(Yaw("\"gate\""), 90.0f, 1e-3f);
  EXPECT_EQ(gate->objectFlags, 0x400u);
  EXPECT_NE(gate->GetFlags() & vrx::kActorNoDraw, 0u);
  EXPECT_FALSE(gate->IsAlphaVisible());
  // The door was not touched by the gate's records.
  field_->ApplyObjectOperations(door_);
  EXPECT_EQ(door_->objectFlags, 0u);
}

TEST_F(MapObjectCommandTest, FlagCommandsRecordOncePerValueAndReplayTheLatest) {
  Start(28, {"\"door\"", "0x400"});
  Start(28, {"\"door\"", "0x400"});
  EXPECT_EQ(field_->objectOperations.GetCount(), 1u);
  Start(28, {"\"door\"", "0x200"});
  EXPECT_EQ(field_->objectOperations.GetCount(), 2u);
  EXPECT_EQ(door_->objectFlags, 0x600u);
  EXPECT_NE(door_->GetFlags() & vrx::kActorNoCollide, 0u);
  Start(29, {"\"door\"", "0x600"});
  EXPECT_EQ(door_->GetFlags() & (vrx::kActorNoCollide | vrx::kActorNoDraw), 0u);
  Start(28, {"\"door\"", "0x400"});

  ObjectActor* reloaded = AddObject("door");
  field_->ApplyObjectOperations(reloaded);
  EXPECT_EQ(reloaded->objectFlags, 0x400u);
  // Emptied on request: nothing more to replay.
  Start(82, {});
  EXPECT_EQ(field_->objectOperations.GetCount(), 0u);
}

TEST_F(MapObjectCommandTest, TheEmptyNameActsOnTheThreadsObjectAndIsNotReplayed) {
  threadObject_ = door_;
  Start(30, {"\"\"", "5.0", "6.0", "7.0"});
  EXPECT_FLOAT_EQ(door_->GetTransform()->position.x, 5.0f);
  ASSERT_EQ(field_->objectOperations.GetCount(), 1u);
  ObjectActor* reloaded = AddObject("door");
  field_->ApplyObjectOperations(reloaded);
  EXPECT_FLOAT_EQ(reloaded->GetTransform()->position.x, 0.0f);
  ObjectActor* unnamed = AddObject("");
  field_->ApplyObjectOperations(unnamed);
  EXPECT_FLOAT_EQ(unnamed->GetTransform()->position.x, 0.0f);
}

TEST_F(MapObjectCommandTest, PlayAniTakesItsDefaultsFromTheArgumentCount) {
  // The function keeps what it was called with in globals 0 to 2 and counts its starts in
  // global 3; it then waits while slot 0's clip plays, so it keeps running.
  WriteText("anim", R"(global a
global b
global f
global starts
function AniOpen
  param pa = 0.5
  param pb = 2.0
  param pf = 3
  push_local -4
  pop_global 0
  push_local -8
  pop_global 1
  push_local -12
  pop_global 2
  push_global 3
  push 1
  add
  pop_global 3
  push 0
  push ""
  command 11 22 2
  drop_values 2
  drop_values 3
  return
)");
  vrx::script::Script* script = scripts_->LoadScript("anim", 0xFFFF, tenvo::script::ScriptKind::kMap, false);
  ASSERT_NE(script, nullptr);
  script->GetGlobalValues()[3] = Value::FromInt(0).GetWord();
  auto global = [&](uint32_t i) { return Value(script->GetGlobalValues()[i]); };

  struct Case {
    std::vector<std::string> arguments;
    float a;
    float b;
    int32_t flags;
  };
  const Case cases[] = {
      {{"\"door\"", "\"anim.AniOpen\""}, 0.5f, 2.0f, 3},
      {{"\"door\"", "\"anim.AniOpen\"", "0.7"}, 0.7f, 2.0f, 3},
      {{"\"door\"", "\"anim.AniOpen\"", "0.7", "0.9"}, 0.7f, 0.9f, 3},
      {{"\"door\"", "\"anim.AniOpen\"", "0.7", "0.9", "0"}, 0.7f, 0.9f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    Start(20, c.arguments);
    EXPECT_FLOAT_EQ(global(0).GetFloat(), c.a);
    EXPECT_FLOAT_EQ(global(1).GetFloat(), c.b);
    EXPECT_EQ(global(2).GetInt(), c.flags);
  }
  EXPECT_EQ(global(3).GetInt(), 4);

  // While it runs (the clip plays) the same function is not started again, unless flag 0x1.
  ASSERT_TRUE(door_->animation->Play("open", 0.0f, 0, 0, true));
  Start(20, {"\"door\"", "\"anim.AniOpen\""});
  EXPECT_EQ(global(3).GetInt(), 5);
  ASSERT_NE(door_->aniThread->GetRunState() & vrx::script::ThreadState::kRunning, 0u);
  Start(20, {"\"door\"", "\"anim.AniOpen\""});
  Start(20, {"\"door\"", "\"anim.AniOpen\"", "0.1", "0.2", "0"});
  EXPECT_EQ(global(3).GetInt(), 5);
  Start(20, {"\"door\"", "\"anim.AniOpen\"", "0.1", "0.2", "1"});
  EXPECT_EQ(global(3).GetInt(), 6);
  EXPECT_EQ(global(2).GetInt(), 1);

  // The record replays on the reloaded object without a calling thread.
  ObjectActor* reloaded = AddObject("door");
  field_->ApplyObjectOperations(reloaded);
  ASSERT_NE(reloaded->aniThread, nullptr);
  EXPECT_GT(global(3).GetInt(), 6);
}

TEST_F(MapObjectCommandTest, ClipWaitsFollowTheSlotsClip) {
  Start(21, {"\"door\"", "\"open\"", "0.0", "0", "0"});
  ASSERT_TRUE(door_->animation->IsSlotPlaying(0));
  EXPECT_FLOAT_EQ(Call(77, {"\"door\"", "0"}).GetFloat(), 30.0f);

  // While the clip plays, then over.
  Thread* clip = Start(22, {"\"door\"", "0"});
  EXPECT_TRUE(Waiting(clip));
  // A frame within the clip: until its time is reached.
  Thread* frame = Start(23, {"\"door\"", "15.0", "0"});
  EXPECT_TRUE(Waiting(frame));
  // A frame past the end: waits while the clip plays and ends once it has stopped.
  Thread* past = Start(23, {"\"door\"", "45.0", "0"});
  EXPECT_TRUE(Waiting(past));
  door_->Update(0.6f);
  frame->Run(0.0f);
  EXPECT_TRUE(WentOn(frame));
  clip->Run(0.0f);
  past->Run(0.0f);
  EXPECT_TRUE(Waiting(clip));
  EXPECT_TRUE(Waiting(past));
  door_->Update(0.6f);
  clip->Run(0.0f);
  past->Run(0.0f);
  EXPECT_TRUE(WentOn(clip));
  EXPECT_TRUE(WentOn(past));

  // A bad slot is logged and does not wait; an empty slot does not wait.
  capture_.Clear();
  EXPECT_TRUE(WentOn(Start(22, {"\"door\"", "5"})));
  EXPECT_NE(Log().find("アニメスロット番号が不正(5)"), std::string::npos);
  EXPECT_TRUE(WentOn(Start(22, {"\"door\"", "1"})));
  // An object that is not there reports and does not wait.
  EXPECT_TRUE(WentOn(Start(22, {"\"nothing\"", "0"})));

  // A looping clip: until it wraps once more.
  Start(21, {"\"door\"", "\"spin\"", "0.0", "1", "1"});
  Thread* loop = Start(24, {"\"door\"", "1"});
  EXPECT_TRUE(Waiting(loop));
  door_->Update(0.3f);
  loop->Run(0.0f);
  EXPECT_TRUE(Waiting(loop));
  door_->Update(0.3f);
  loop->Run(0.0f);
  EXPECT_TRUE(WentOn(loop));
}

TEST_F(MapObjectCommandTest, ClipTimeAndSpeedRecordAndReplayAsThemselves) {
  Start(21, {"\"door\"", "\"open\"", "0.0", "0", "0"});
  Start(73, {"\"door\"", "15.0", "0"});
  Start(79, {"\"door\"", "2.0", "0"});
  EXPECT_FLOAT_EQ(door_->animation->GetTime(0), 0.5f);
  EXPECT_FLOAT_EQ(door_->animation->GetSpeed(0), 2.0f);
  ASSERT_EQ(field_->objectOperations.GetCount(), 3u);
  EXPECT_EQ(field_->objectOperations.GetRecord(1).operation, tenvo::fieldmap::kOperationClipTime);
  EXPECT_FLOAT_EQ(field_->objectOperations.GetRecord(1).GetFloat(0), 0.5f);

  ObjectActor* reloaded = AddObject("door");
  field_->ApplyObjectOperations(reloaded);
  EXPECT_EQ(reloaded->animation->GetClipIndex(0), 0);
  EXPECT_FLOAT_EQ(reloaded->animation->GetTime(0), 0.5f);
  EXPECT_FLOAT_EQ(reloaded->animation->GetSpeed(0), 2.0f);
}

TEST_F(MapObjectCommandTest, PlaceAndYawQueries) {
  struct Case {
    float degrees;
    float yaw;
  };
  for (const Case& c : {Case{0.0f, 0.0f}, Case{90.0f, 90.0f}, Case{-45.0f, -45.0f}, Case{180.0f, 180.0f}}) {
    Start(31, {"\"door\"", "0.0", std::to_string(c.degrees), "0.0"});
    EXPECT_NEAR(std::fabs(Yaw("\"door\"")), std::fabs(c.yaw), 1e-3f) << c.degrees;
  }
  Start(31, {"\"door\"", "0.0", "90.0", "0.0"});
  EXPECT_NEAR(Yaw("\"door\""), 90.0f, 1e-3f);

  Start(30, {"\"door\"", "1.5", "-2.0", "4.0"});
  Thread* thread = Start(96, {"\"door\"", "0x0F000000", "0x0F000001", "0x0F000002"},
                         "global x\nglobal y\nglobal z\n");
  const uint32_t* globals = thread->GetScript()->GetGlobalValues();
  EXPECT_FLOAT_EQ(Value(globals[0]).GetFloat(), 1.5f);
  EXPECT_FLOAT_EQ(Value(globals[1]).GetFloat(), -2.0f);
  EXPECT_FLOAT_EQ(Value(globals[2]).GetFloat(), 4.0f);

  // A missing object writes no result.
  EXPECT_EQ(Call(97, {"\"nothing\""}).GetInt(), 77);
  EXPECT_EQ(Call(77, {"\"nothing\"", "0"}).GetInt(), 77);

  door_->modelPath = "model/door.mdl";
  EXPECT_EQ(Call(19, {"\"door\"", "\"model/door.mdl\""}).GetInt(), 1);
  EXPECT_EQ(Call(19, {"\"door\"", "\"model/Door.mdl\""}).GetInt(), 0);
  EXPECT_EQ(Call(19, {"\"nothing\"", "\"model/door.mdl\""}).GetInt(), 0);
}

TEST_F(MapObjectCommandTest, GroupsAreFoundByNameAndQueuedUntilApplied) {
  auto* group = new vrx::SceneTreeGroupNode();
  group->SetName("lamps");
  scene_->GetTree().GetRoot()->AddChild(group);
  Start(40, {"\"lamps\""});
  ASSERT_EQ(field_->noLoadGroupChanges.GetCount(), 1u);
  EXPECT_EQ(field_->noLoadGroupChanges[0].group, group);
  EXPECT_TRUE(field_->noLoadGroupChanges[0].set);
  Start(39, {"\"lamps\""});
  ASSERT_EQ(field_->noLoadGroupChanges.GetCount(), 1u);
  EXPECT_FALSE(field_->noLoadGroupChanges[0].set);
  Start(39, {"\"door\""});
  EXPECT_EQ(field_->noLoadGroupChanges.GetCount(), 1u);
}

TEST_F(MapObjectCommandTest, FunctionsRunForTheObjectAndReplay) {
  WriteText("objfn", R"(function Mark
  push 0x2
  push ""
  command 11 28 2
  drop_values 2
  return
)");
  ASSERT_NE(scripts_->LoadScript("objfn", 0xFFFF, tenvo::script::ScriptKind::kMap, false), nullptr);
  Start(81, {"\"door\"", "\"objfn.Mark\""});
  EXPECT_EQ(door_->objectFlags, 0x2u);
  ObjectActor* reloaded = AddObject("door");
  field_->ApplyObjectOperations(reloaded);
  EXPECT_EQ(reloaded->objectFlags, 0x2u);
  // Effects and lights need the object's model: the operations are recorded all the same.
  Start(64, {"\"door\"", "1", "0.0", "0.0", "0.0", "0.0", "90.0", "0.0", "1.0", "1.0", "1.0", "\"root\"", "4"});
  const tenvo::fieldmap::ObjectOperation& attach =
      field_->objectOperations.GetRecord(field_->objectOperations.GetCount() - 1);
  EXPECT_EQ(attach.operation, tenvo::fieldmap::kOperationAttachEffect);
  EXPECT_NEAR(attach.GetFloat(5), 1.5707963f, 1e-6f);
  EXPECT_EQ(attach.GetInt(10), 4);
  EXPECT_STREQ(attach.text.CStr(), "root");
}

TEST_F(MapObjectCommandTest, EffectsPlayStopAttachAndPoseAndComeBackWithTheCell) {
  InstalledEffects effects;
  ASSERT_EQ(effects.manager.GetDataCount(), 1u);
  // The object's model: a "lamp" node 3 units up.
  const auto giveModel = [](ObjectActor* object) {
    auto* root = new vrx::DAGNode();
    auto* lamp = new vrx::DAGNode();
    lamp->SetName("lamp");
    lamp->transform.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 3.0f, 0.0f));
    root->AddChild(lamp);
    object->modelInstance->SetRoot(root);
    return lamp;
  };
  vrx::DAGNode* lamp = giveModel(door_);
  EXPECT_FALSE(door_->HasEffectController());
  Start(62, {"\"door\"", "12", "3", "0", "0.0"});
  ASSERT_TRUE(door_->HasEffectController());
  tenvo::EffectController::Instance* glow = door_->effectController->FindInstance(3);
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->effect->GetDataId(), 12u);
  Start(64, {"\"door\"", "3", "1.0", "0.0", "0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "\"lamp\"", "1"});
  EXPECT_EQ(glow->node, lamp);
  EXPECT_FLOAT_EQ(glow->transform.worldMatrix.GetTranslation().y, 3.0f);
  EXPECT_FLOAT_EQ(glow->transform.worldMatrix.GetTranslation().x, 1.0f);
  // A pose on a node the model lacks changes nothing.
  Start(65, {"\"door\"", "3", "5.0", "0.0", "0.0", "0.0", "0.0", "0.0", "1.0", "1.0", "1.0", "\"none\"", "1"});
  EXPECT_FLOAT_EQ(glow->transform.position.x, 1.0f);
  // A hidden object freezes and hides its effects until it shows again.
  door_->ChangeObjectFlags(ObjectActor::kFlagHidden, 0);
  EXPECT_EQ(glow->effect->playFlags & tenvo::EffectController::kInstanceFrozenHidden,
            tenvo::EffectController::kInstanceFrozenHidden);
  door_->ChangeObjectFlags(0, ObjectActor::kFlagHidden);
  EXPECT_EQ(glow->effect->playFlags & tenvo::EffectController::kInstanceFrozenHidden, 0u);
  glow->effect->farDistance = 20.0f;
  Start(63, {"\"door\"", "3", "0"});
  EXPECT_FLOAT_EQ(glow->effect->farDistance, 0.0f);  // stopped

  // The object loads again with its cell: the effect plays and sits on the new model's lamp.
  ObjectActor* reloaded = AddObject("door");
  vrx::DAGNode* newLamp = giveModel(reloaded);
  field_->ApplyObjectOperations(reloaded);
  ASSERT_TRUE(reloaded->HasEffectController());
  tenvo::EffectController::Instance* replayed = reloaded->effectController->FindInstance(3);
  ASSERT_NE(replayed, nullptr);
  EXPECT_EQ(replayed->node, newLamp);
  EXPECT_FLOAT_EQ(replayed->transform.worldMatrix.GetTranslation().x, 1.0f);
  EXPECT_FLOAT_EQ(replayed->effect->farDistance, 0.0f);
}

}  // namespace
}  // namespace script_command_mapobject_test

// Map objects placed by a scene file: the keys as stored, the flag word followed by the actor's
// suppress bits, colliders that bodies do not push, the distance fade, hiding and showing with the
// replay of recorded operations, the model lights and the minimap adapter.
#include "fieldmap/objects/fieldmap_object_actor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/collision/collision_collider.h"
#include "core/graphics/light.h"
#include "core/graphics/model/model_instance.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "objectop/objectop_recorder.h"

namespace fieldmap_object_actor_test {
namespace {

using tenvo::fieldmap::ObjectActor;
using tenvo::fieldmap::ObjectOperation;

// Loads small flat maps whose actors are written as JSON text, then calls the map objects directly
// and checks the state they end up in. The fixture writes the shared model before a test loads its
// map, and tests find their objects again by name through the field. Flag changes, camera moves
// and battle state are set by hand, and objects that need time are stepped with Update one frame
// at a time. The results are read from the object's flag words, main collider, model instance and
// lights, and from the log.
constexpr uint32_t kSuppressed = vrx::kActorNoCollide | vrx::kActorNoDraw | vrx::kActorNoUpdate;

class ObjectActorTest : public field_bench::FieldBench {
 protected:
  // The model "lamp_post": a "post" mesh node with a "bulb" node under it, the point light "lamp"
  // on the bulb and a sphere collider for actors.
  void SetUp() override {
    FieldBench::SetUp();
    // The parent list runs beside the node names: -1 makes "post" a root, and 0 hangs "bulb" from
    // node 0, the post.
    WriteNodeModel("lamp_post", {"post", "bulb"}, {-1, 0},
                   R"({"Lights": [{"name": "lamp", "node": "bulb", "radius": 4}],
                       "Collider": [{"usage": 0, "base_flags": 0, "type": 0, "param0": 0.5}]})");
  }
  // Loads the flat map with these "MapObject" actors (JSON members after the type).
  void LoadObjects(const std::vector<std::string>& members) {
    field_bench::MapDecl decl;
    // Ids count up from 100 in list order. The fifth entry therefore gets 104, the id that the
    // message about "copies" is expected to name.
    int id = 100;
    for (const std::string& m : members) {
      // The text is pasted in unchecked before the closing brace, so each entry must be
      // comma-separated JSON members without braces of its own.
      decl.actors.push_back(R"({"type": "MapObject", "id": )" + std::to_string(id++) + ", " + m + "}");
    }
    LoadFlatMap(decl);
  }
  ObjectActor* Object(const char* name) { return Field().FindObject(name); }
  static bool Draws(const ObjectActor* object) { return (object->GetFlags() & vrx::kActorNoDraw) == 0; }
  // An object collides only when both halves agree: the actor's suppress bit is clear, and a main
  // collider exists that is not disabled. An object without a collider counts as not colliding.
  static bool Collides(const ObjectActor* object) {
    const vrx::Collider* main = object->GetMainCollider();
    return (object->GetFlags() & vrx::kActorNoCollide) == 0 && main != nullptr &&
           (main->flags & vrx::Collider::kFlagDisabled) == 0;
  }
  // Answers null when there is no model instance or it has no lights. Hiding an object drops its
  // instance, so ask again after a reload instead of keeping the pointer.
  static const vrx::Light* Lamp(const ObjectActor* object) {
    const vrx::ModelInstance* instance = object->GetModelInstance();
    return instance != nullptr && !instance->GetLights().IsEmpty() ? instance->GetLights()[0]->light : nullptr;
  }
};

TEST_F(ObjectActorTest, KeysLoadAsStoredWithZeroForMissingOnes) {
  LoadObjects({R"("name": "plain")",
               R"("name": "battle", "obj_type": 4, "flags": 2, "far_clip": 12.5, "near_fade_start": 1.5)",
               R"("name": "tinted", "color": {"r": 0.5})",
               R"("name": "mirror", "flags": 65536, "mirror": {"x": 1, "w": 2})",
               R"("name": "copies", "flags": 32784)",
               R"("name": "glass", "flags": 65552)"});
  ObjectActor* plain = Object("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->objectFlags, 0u);
  EXPECT_EQ(plain->farClip, 0.0f);
  EXPECT_EQ(plain->nearFadeStart, 0.0f);
  EXPECT_EQ(plain->plantCollisionAttr, 0);
  EXPECT_FLOAT_EQ(plain->colorTween.current.x, 1.0f);

  ObjectActor* battle = Object("battle");
  // The stored obj_type of 4 does not survive as the kind. The object loads as kind 0, and its
  // flag word holds kFlagHideInBattleType beside kFlagFarClip.
  EXPECT_EQ(battle->kind, 0u);
  EXPECT_EQ(battle->objectFlags, ObjectActor::kFlagHideInBattleType | ObjectActor::kFlagFarClip);
  EXPECT_EQ(battle->farClip, 12.5f);
  EXPECT_EQ(battle->nearFadeStart, 1.5f);

  // A color with only "r" gives 0 for the other components, while an object without any color,
  // such as "plain", starts at 1.
  const vmath::Vector3 tint = Object("tinted")->colorTween.current;
  EXPECT_EQ(tint.x, 0.5f);
  EXPECT_EQ(tint.y, 0.0f);
  EXPECT_EQ(tint.z, 0.0f);

  const vmath::Vector4 plane = Object("mirror")->mirrorPlane;
  EXPECT_EQ(plane.x, 1.0f);
  EXPECT_EQ(plane.y, 1.0f);  // a missing component keeps its default
  EXPECT_EQ(plane.w, 2.0f);

  // Both messages come from pairs of flag bits. "copies" has 32784 = 32768 + 16 but no placement
  // data, and "glass" has 65552 = 65536 + 16, a mirror that is also a static instance.
  EXPECT_TRUE(Logged("マップオブジェクトのインスタンス配置情報が見つかりません(name = copies)(id = 104)"));
  EXPECT_TRUE(Logged("鏡は静的インスタンスにしてはいけません(glass)"));
  EXPECT_EQ(Object("glass")->mirrorPlane.y, 1.0f);  // read all the same
}

TEST_F(ObjectActorTest, AModelPathOutsideTheAssetsLoadsNothing) {
  LoadObjects({R"("name": "post", "model_path": "lamp_post")",
               R"("name": "astray", "model_path": "../lamp_post")"});
  EXPECT_NE(Object("post")->GetModelInstance(), nullptr);
  ObjectActor* astray = Object("astray");
  EXPECT_EQ(astray->GetModelInstance(), nullptr);
  // A refused path still counts as a finished load, so modelLoaded alone does not prove that there
  // is a model instance to use.
  EXPECT_TRUE(astray->modelLoaded);
  astray->Update(field_bench::kFrame);  // lives without model
}

TEST_F(ObjectActorTest, TheFlagWordSetsTheSuppressBitsAndAHiddenActorSuppressesAll) {
  LoadObjects({R"("name": "post", "model_path": "lamp_post")"});
  ObjectActor* post = Object("post");
  ASSERT_NE(post->GetMainCollider(), nullptr);
  struct Case {
    uint32_t flags;
    uint32_t suppressed;
  };
  const Case cases[] = {
      {0, 0},
      {ObjectActor::kFlagNoCollision, vrx::kActorNoCollide},
      {ObjectActor::kFlagHidden, vrx::kActorNoDraw},
      {ObjectActor::kFlagHiddenForBattle, vrx::kActorNoCollide | vrx::kActorNoDraw},
      {ObjectActor::kFlagDisabled, kSuppressed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // The first argument sets bits and the second clears them. Passing the word and its complement
    // replaces all flags, so nothing carries over from the row before.
    post->ChangeObjectFlags(c.flags, ~c.flags);
    EXPECT_EQ(post->GetFlags() & kSuppressed, c.suppressed);
    // The collider follows through OnVisibilityChanged.
    EXPECT_EQ((post->GetMainCollider()->flags & vrx::Collider::kFlagDisabled) != 0,
              (c.suppressed & vrx::kActorNoCollide) != 0);
  }
  post->ChangeObjectFlags(0, ~0u);
  // The qualified call takes the base class version and so bypasses the object's own SetHidden,
  // which would unload the model. The suppress bits are then worked out again by calling
  // OnFlagsChanged by hand, and all three must be set although the object's flag word is 0.
  post->vrx::Actor::SetHidden(1);
  post->OnFlagsChanged(0, 0);
  EXPECT_EQ(post->GetFlags() & kSuppressed, kSuppressed);
}

TEST_F(ObjectActorTest, CastShadowDecidesWhetherTheModelsMeshesCastShadows) {
  LoadObjects({R"("name": "post", "model_path": "lamp_post")"});
  ObjectActor* post = Object("post");
  ASSERT_NE(post->modelInstance, nullptr);
  ASSERT_FALSE(post->modelInstance->GetMeshInstances().IsEmpty());
  // Starts from true and would answer true for an empty list, which is why the test first asserts
  // that the model has meshes.
  const auto casting = [post] {
    bool all = true;
    for (const vrx::MeshInstance* mesh : post->modelInstance->GetMeshInstances()) all = all && mesh->castShadow;
    return all;
  };
  EXPECT_EQ(casting(), (post->objectFlags & ObjectActor::kFlagCastShadow) != 0);  // as loaded
  post->ChangeObjectFlags(ObjectActor::kFlagCastShadow, 0);
  EXPECT_TRUE(casting());
  post->ChangeObjectFlags(0, ObjectActor::kFlagCastShadow);
  // Checks mesh by mesh, because a false from casting() would only show that at least one mesh had
  // stopped casting.
  for (const vrx::MeshInstance* mesh : post->modelInstance->GetMeshInstances()) EXPECT_FALSE(mesh->castShadow);
}

TEST_F(ObjectActorTest, AFarClippedObjectFadesInAfterLoadingAndOutBeyondItsDistance) {
  LoadObjects({R"("name": "post", "model_path": "lamp_post", "flags": 2, "far_clip": 20)"});
  ObjectActor* post = Object("post");
  // The camera is about 5.4 units from the origin, inside the far_clip of 20. The later position,
  // at z = 40, is well beyond it.
  SetCamera(vmath::Vector3(0.0f, 2.0f, 5.0f), vmath::Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(post->farFadeFactor, 0.0f);
  EXPECT_FALSE(post->IsSeen());
  // The checks below read the flags through effectController, so it has to exist before the fade
  // starts.
  post->EnsureEffectController();
  for (int i = 0; i < 20; ++i) post->Update(field_bench::kFrame);
  EXPECT_FLOAT_EQ(post->farFadeFactor, 1.0f);
  EXPECT_TRUE(post->IsSeen());

  SetCamera(vmath::Vector3(0.0f, 2.0f, 40.0f), vmath::Vector3(0.0f, 0.0f, 0.0f));
  // Nineteen frames must leave some of the fade, and the twentieth must bring it to zero or below.
  // The effects are suspended only at that point, not while the object is still partly visible.
  for (int i = 0; i < 19; ++i) post->Update(field_bench::kFrame);
  EXPECT_GT(post->farFadeFactor, 0.0f);
  EXPECT_TRUE(post->IsSeen());
  EXPECT_EQ(post->effectController->flags & tenvo::EffectController::kFlagSuspended, 0u);
  post->Update(field_bench::kFrame);
  EXPECT_LE(post->farFadeFactor, 0.0f);
  EXPECT_FALSE(post->IsSeen());
  EXPECT_NE(post->effectController->flags & tenvo::EffectController::kFlagSuspended, 0u);
  // Near again: the effects show as the object fades back in.
  SetCamera(vmath::Vector3(0.0f, 2.0f, 5.0f), vmath::Vector3(0.0f, 0.0f, 0.0f));
  // One frame is enough to lift the suspension; it does not wait for the fade to finish.
  post->Update(field_bench::kFrame);
  EXPECT_EQ(post->effectController->flags & tenvo::EffectController::kFlagSuspended, 0u);
}

TEST_F(ObjectActorTest, AlphaAtOnceKeepsTheEasing) {
  LoadObjects({R"("name": "post", "model_path": "lamp_post")"});
  ObjectActor* post = Object("post");
  post->SetAlpha(0.5f, 1.0f, vrx::kEasingCosineInOut);
  // With a time of 0 the new alpha is in place without an Update, and an easing of -1 leaves the
  // one from the call before.
  post->SetAlpha(0.25f, 0.0f, -1);
  EXPECT_EQ(post->alpha.current, 0.25f);
  EXPECT_EQ(post->alpha.easing, vrx::kEasingCosineInOut);
}

TEST_F(ObjectActorTest, ModelLightsSwitchByNameAndAnUnknownNameChangesNothing) {
  LoadObjects({R"("name": "post", "model_path": "lamp_post")"});
  ObjectActor* post = Object("post");
  ASSERT_NE(Lamp(post), nullptr);
  EXPECT_FALSE(post->SetLightEnabled("torch", false));
  EXPECT_FALSE(Lamp(post)->IsDisabled());
  EXPECT_TRUE(post->SetLightEnabled("lamp", false));
  EXPECT_TRUE(Lamp(post)->IsDisabled());
  EXPECT_TRUE(post->SetLightEnabled("", true));
  EXPECT_FALSE(Lamp(post)->IsDisabled());
}

TEST_F(ObjectActorTest, ShowingAHiddenObjectReloadsItAndReplaysWhatScriptsDid) {
  LoadObjects({R"("name": "post", "model_path": "lamp_post")", R"("name": "gate", "model_path": "lamp_post")"});
  ObjectActor* post = Object("post");
  ObjectActor* gate = Object("gate");
  // The records belong to the field, not to the object, so they outlast the model that hiding
  // unloads.
  tenvo::fieldmap::ObjectOperationRecorder& records = Field().objectOperations;
  ObjectOperation light(tenvo::fieldmap::kOperationTargetObject, "post", tenvo::fieldmap::kOperationLight, "lamp");
  light.SetInt(0, 0);
  // The test never switches the lamp itself, so the dark lamp after showing can only come from
  // replaying this record.
  records.Record(light);
  ObjectOperation play(tenvo::fieldmap::kOperationTargetObject, "post", tenvo::fieldmap::kOperationPlayEffect);
  play.SetInt(0, 12);
  play.SetInt(1, 3);
  records.Record(play);
  ObjectOperation attach(tenvo::fieldmap::kOperationTargetObject, "post", tenvo::fieldmap::kOperationAttachEffect,
                         "nowhere");
  // The model has no node called "nowhere", so replaying this last record fails and logs the two
  // lines expected below.
  attach.SetInt(0, 3);
  records.Record(attach);
  // A script disabled the gate before it was hidden: that stays.
  gate->ChangeObjectFlags(ObjectActor::kFlagDisabled, 0);

  for (ObjectActor* object : {post, gate}) object->SetHidden(1);
  EXPECT_EQ(post->GetModelInstance(), nullptr);
  EXPECT_FALSE(post->modelLoaded);
  EXPECT_EQ(post->GetFlags() & kSuppressed, kSuppressed);
  // Drops what loading and hiding logged, so that the lines read later come from the showing.
  ClearLog();

  for (ObjectActor* object : {post, gate}) object->SetHidden(0);
  ASSERT_NE(post->GetModelInstance(), nullptr);
  // Hiding must not leave kFlagDisabled behind on an object that did not have it. The gate had it
  // set beforehand and keeps it.
  EXPECT_EQ(post->objectFlags & ObjectActor::kFlagDisabled, 0u);
  EXPECT_TRUE(Draws(post));
  EXPECT_TRUE(Collides(post));
  ASSERT_NE(Lamp(post), nullptr);
  EXPECT_TRUE(Lamp(post)->IsDisabled());
  EXPECT_TRUE(post->HasEffectController());
  const std::vector<std::string> lines = LogLines();
  const std::vector<std::string> expected = {
      "マップオブジェクトのノードが見つかりません(obj = post, node = nowhere)",
      "マップオブジェクトにエフェクトをアタッチできません(obj=post)"};
  ASSERT_GE(lines.size(), 2u);
  // Only the last two lines are compared, as the reload may log others before them. The gate is
  // shown after the post, so it must not add a line of its own.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), expected);

  EXPECT_NE(gate->objectFlags & ObjectActor::kFlagDisabled, 0u);
  EXPECT_FALSE(Draws(gate));
  EXPECT_FALSE(Lamp(gate)->IsDisabled());  // the post's records are not the gate's
}

TEST_F(ObjectActorTest, TheMiniMapAdapterAnswersTheBehavioursIconAndTheWorldPosition) {
  LoadObjects({R"("name": "post", "model_path": "lamp_post", "translation": {"x": 3, "y": 1, "z": -2})"});
  ObjectActor* post = Object("post");
  EXPECT_EQ(post->miniMapIcon.GetIconId(), 0);
  // The three coordinates differ and one is negative, so a swapped axis or a lost sign would show.
  const vmath::Vector3 at = post->miniMapIcon.GetPosition();
  EXPECT_FLOAT_EQ(at.x, 3.0f);
  EXPECT_FLOAT_EQ(at.y, 1.0f);
  EXPECT_FLOAT_EQ(at.z, -2.0f);
}

TEST_F(ObjectActorTest, ABattleThatHidesObjectsHidesThoseThatLoadDuringIt) {
  struct Case {
    uint8_t turnBattle;
    uint32_t battleFlags;
    uint32_t objectFlags;
    bool hidden;
  } cases[] = {{1, 0x8, ObjectActor::kFlagHideInBattle, true},
               {0, 0x8, ObjectActor::kFlagHideInBattle, false},
               {1, 0x0, ObjectActor::kFlagHideInBattle, false},
               {1, 0x8, 0, false}};
  for (const Case& c : cases) {
    // The battle state has to be set before the map loads, because the check is on what the object
    // does while loading.
    battles_.turnBattleActive = c.turnBattle;
    battles_.flags = c.battleFlags;
    LoadObjects({R"("name": "post", "model_path": "lamp_post", "flags": )" + std::to_string(c.objectFlags)});
    const ObjectActor* post = Object("post");
    EXPECT_EQ((post->objectFlags & ObjectActor::kFlagHiddenForBattle) != 0, c.hidden);
    // The hidden object starts at alpha 0 straight away; no frame is stepped here that could fade
    // it.
    EXPECT_EQ(post->alpha.current, c.hidden ? 0.0f : 1.0f);
    EXPECT_EQ(Draws(post), !c.hidden);
  }
  // The last row leaves a battle running in the fixture's state, so it is cleared before teardown.
  battles_.turnBattleActive = 0;
  battles_.flags = 0;
}

TEST_F(ObjectActorTest, AnObjectsModelCollidersStandStillWhenABodyWalksIntoThem) {
  // A static instance is never stepped unless moved: its collider must be in place from the start.
  LoadObjects({R"("name": "post", "model_path": "lamp_post")",
               R"("name": "stone", "model_path": "lamp_post", "flags": 16, "translation": {"x": 10})"});
  tenvo::chara::Actor* walker = MakeCharas({{1, tenvo::chara::kCharaKindNpc}})[0];
  ASSERT_NE(walker, nullptr);
  for (const char* name : {"post", "stone"}) {
    SCOPED_TRACE(name);
    ObjectActor* object = Object(name);
    const vrx::Collider* main = object->GetMainCollider();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->category, vrx::Collider::kCategoryStatic);
    EXPECT_EQ(main->group, 0x80000000u);
    EXPECT_EQ(main->mask, 0u);

    // A chara that walks 1.4 units in one frame into the object's sphere (radius 0.5) is stopped
    // by it, and the object stays where it stood.
    const vmath::Vector3 stood = object->GetTransform()->position;
    vrx::Transform* at = walker->GetTransform();
    at->previousPosition = stood + vmath::Vector3(0.0f, 0.0f, 2.0f);
    // The end point is 0.1 outside the sphere's radius, so it is the walker's own body that
    // overlaps. Being pushed out must leave it farther than 0.6 from the object.
    at->position = stood + vmath::Vector3(0.0f, 0.0f, 0.6f);
    walker->RefreshTransform();
    // No time passes in this update, so the change in the walker's position comes from resolving
    // the contact.
    Field().GetScene()->Update(0.0f);
    EXPECT_EQ(object->GetTransform()->position.x, stood.x);
    EXPECT_EQ(object->GetTransform()->position.z, stood.z);
    EXPECT_GT(at->position.z, stood.z + 0.6f);
  }
}

TEST_F(ObjectActorTest, AModelWithoutCollidersGetsABoxRoundItsBoundsWhenAsked) {
  WriteNodeModel("plinth", {"stone"}, {}, "{}");
  // 524288 is bit 19 (0x80000), which asks for the box. "bare" uses the same model without the bit
  // and shows that the box is not made by default.
  LoadObjects({R"("name": "boxed", "model_path": "plinth", "flags": 524288)",
               R"("name": "bare", "model_path": "plinth", "flags": 0)"});
  const vrx::Collider* box = Object("boxed")->GetMainCollider();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->kind, vrx::Collider::kKindBox);
  EXPECT_EQ(box->category, vrx::Collider::kCategoryStatic);
  // The generated box gets group 0x80, unlike the colliders from a model file, which the test
  // above finds in 0x80000000.
  EXPECT_EQ(box->group, 0x80u);
  EXPECT_EQ(box->owner, Object("boxed"));
  // The main collider can be null even with a model loaded, so callers have to check it.
  EXPECT_EQ(Object("bare")->GetMainCollider(), nullptr);
}

}  // namespace
}  // namespace fieldmap_object_actor_test

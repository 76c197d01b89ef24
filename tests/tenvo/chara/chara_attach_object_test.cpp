// Attach objects and the chara's attach list: attaching and detaching with the lent collider,
// borrowing the owner's clips, the render passes that follow material tween A, loading by id from
// two threads, cloning onto nodes, saved bindings and charas riding on charas.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/actor/chara_links.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "datatable/chara/datatable_chara.h"
#include "chara/model/chara_effect_controller.h"
#include "scenario/scenario_flags.h"

namespace chara_attach_object_test {
namespace {

using tenvo::chara::Actor;
using tenvo::chara::AttachObject;
using chara_test::Row;

// "arm_L" with "hand_L" below it comes before "hand_R": depth first finds "hand_L" first, breadth
// first would find "hand_R" first.
chara_test::CharaModel BodyWithHands() {
  chara_test::CharaModel body;
  body.extraNodes = {{"arm_L", "root", 0.3f, 1.2f}, {"hand_L", "arm_L", 0.1f, -0.4f}, {"hand_R", "root", -0.4f, 0.8f}};
  return body;
}

// Works with charas that went through the real Setup, unlike a chara put together by hand, so the
// model, controllers and colliders come from loaded files. Hero and Rider are plain charas; Twin
// also has a sub chara. All three share the model "body", which lets the tests use the same node
// names on each.
class CharaAttachObjectTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    WriteCharaModel("body", BodyWithHands());
    chara_test::CharaModel prop;
    // The body collider is what an object with kFlagCollider lends to its owner; "hat" is written
    // without one.
    prop.bodyCollider = true;
    prop.extraNodes = {{"grip", "root", 0.0f, 0.2f}};
    WriteCharaModel("prop", prop);
    WriteCharaModel("hat", {});
    chara_test::WriteClipFile("walk_clip");
    LoadNames({{1, "Hero", "body", "", "Hero"}, {2, "Rider", "body", "", "Hero"}, {3, "Twin", "body", "", "Hero", "F"}});
    LoadStatus({{"Hero"}});
  }
  std::unique_ptr<Actor> Make(uint32_t id) {
    auto chara = std::make_unique<Actor>();
    // The load is complete when Setup returns, as the check on the next line requires, so the
    // tests use the model at once.
    chara->Setup(id, tenvo::chara::kCharaKindNpc, false, "", "", 0, Actor::kChrIdNone, nullptr);
    EXPECT_TRUE(chara->loaded.load());
    return chara;
  }
  // Counts entries and not mere presence, so a collider that was lent twice shows up as 2.
  static int ColliderEntries(const Actor& chara, const vrx::Collider* collider) {
    int count = 0;
    for (const vrx::Collider* entry : chara.GetExtraColliders()) count += entry == collider ? 1 : 0;
    return count;
  }
  static const char* BoundNode(const AttachObject& object) {
    // Returns a text for an unbound object as well, so a string comparison fails with a readable
    // message and does not follow a null binding.
    return object.binding != nullptr ? object.binding->node->GetName() : "(none)";
  }
};

TEST_F(CharaAttachObjectTest, AttachingTwiceKeepsTheFirstBindingAndAnEmptyObjectNeverAttaches) {
  auto hero = Make(1);
  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->parentModel, hero->modelInstance);
  // The first name is a node of the owner's model, the second the locator in the object's own
  // model that is placed on it.
  ASSERT_TRUE(prop->Attach("hand_R", "grip"));
  vrx::ModelInstance::Attachment* first = prop->binding;
  EXPECT_STREQ(first->childNode->GetName(), "grip");
  // An object has to be detached before it can move to another node: the call is refused, and the
  // binding stays the same record on "hand_R".
  EXPECT_FALSE(prop->Attach("hand_L", ""));
  EXPECT_EQ(prop->binding, first);
  EXPECT_STREQ(BoundNode(*prop), "hand_R");
  ASSERT_EQ(hero->modelInstance->GetAttachments().GetCount(), 1u);

  // This object has an owner and a parent model but no model of its own, so there is nothing to
  // hang on the node.
  AttachObject empty(9, hero.get());
  empty.parentModel = hero->modelInstance;
  EXPECT_FALSE(empty.Attach("", ""));
  EXPECT_EQ(empty.binding, nullptr);

  EXPECT_TRUE(hero->DetachAttachObject(3));
  EXPECT_TRUE(hero->modelInstance->GetAttachments().IsEmpty());
  // The chara has already detached the object, so a second detach reports that there was nothing
  // to do. The same answer comes for id 4, which does not exist.
  EXPECT_FALSE(prop->Detach());
  EXPECT_FALSE(hero->DetachAttachObject(4));
}

// Lending the collider and binding the node are separate steps. Attach lends first, so a wrong
// node name leaves the collider with the owner, and Detach has to take it back even when it
// returns false for the missing binding.
TEST_F(CharaAttachObjectTest, TheColliderIsLentEvenOnAFailedAttachAndTakenBackOnce) {
  auto hero = Make(1);
  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  ASSERT_NE(prop, nullptr);
  prop->flags = AttachObject::kFlagCollider;
  // Taken before the first attach, so the final count shows one extra entry in all, however often
  // the object was attached.
  const uint64_t before = hero->GetExtraColliders().GetCount();

  EXPECT_FALSE(prop->Attach("no_such_node", ""));
  EXPECT_NE(Log().find("アタッチノードが見つかりません(attach node = no_such_node, locator = )"), std::string::npos);
  ASSERT_NE(prop->collider, nullptr);
  EXPECT_EQ(ColliderEntries(*hero, prop->collider), 1);
  EXPECT_EQ(prop->collider->mask, 0x40000000u);
  EXPECT_EQ(prop->collider->owner, hero.get());
  EXPECT_FALSE(prop->Detach());  // never attached, the collider comes back all the same
  EXPECT_EQ(ColliderEntries(*hero, prop->collider), 0);

  // The object keeps its collider when it takes it back, and the second attach lends the same one
  // again without making another.
  vrx::Collider* collider = prop->collider;
  EXPECT_TRUE(prop->Attach("hand_R", ""));
  EXPECT_TRUE(prop->Detach());
  EXPECT_TRUE(prop->Attach("hand_R", ""));
  EXPECT_EQ(prop->collider, collider);
  EXPECT_EQ(ColliderEntries(*hero, collider), 1);
  EXPECT_EQ(hero->GetExtraColliders().GetCount(), before + 1);
  // Released while lent: the chara's own colliders are released after the object took its back.
}

TEST_F(CharaAttachObjectTest, AnOwnerClipIsCopiedOnceUnlessTheObjectFollowsTheOwner) {
  auto hero = Make(1);
  ASSERT_GE(hero->AddClip(3, "walk_clip", "walk", "", "", false), 0);
  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  ASSERT_NE(prop, nullptr);
  ASSERT_NE(prop->animationController, nullptr);

  // The prop has no clip named "walk". Its controller finds the clip at the owner, loads it there
  // and puts a copy into the prop's own animation. The link records the index of that copy and is
  // marked as not linked, since the clip is not shared.
  ASSERT_TRUE(prop->animationController->Play("walk", 0.0f, 0, 0, true));
  ASSERT_EQ(prop->clipLinks.GetCount(), 1u);
  const AttachObject::ClipLink link = prop->clipLinks[0];
  EXPECT_FALSE(link.linked);
  ASSERT_GE(link.clipIndex, 0);
  EXPECT_EQ(hero->clips[0].referenceCount, 1);  // loaded for the copy
  const vrx::ModelAnimation* own = prop->modelInstance->GetAnimation();
  const uint64_t clips = own->GetClips().GetCount();
  // The second play uses another slot but finds the existing link, so no further copy is made: the
  // same index, the same number of clips and one link.
  ASSERT_TRUE(prop->animationController->Play("walk", 0.0f, 0, 1, true));
  EXPECT_EQ(prop->animationController->GetClipIndex(1), link.clipIndex);
  EXPECT_EQ(own->GetClips().GetCount(), clips);
  EXPECT_EQ(prop->clipLinks.GetCount(), 1u);
  // Unlinking removes the copy and empties the slots that played it.
  EXPECT_TRUE(prop->UnlinkClipByName("walk"));
  EXPECT_EQ(prop->animationController->GetClipIndex(0), -1);
  EXPECT_EQ(own->FindClip("walk"), -1);

  AttachObject* follower = hero->LoadAttachObject(4, "prop", false);
  ASSERT_NE(follower, nullptr);
  follower->flags = AttachObject::kFlagFollowOwner;
  capture_.Clear();
  // A follower does not fetch clips by itself; it takes over the ones its owner plays. The owner
  // does have "walk", and the play still fails and leaves no link.
  EXPECT_FALSE(follower->animationController->Play("walk", 0.0f, 0, 0, true));
  EXPECT_NE(Log().find("アニメクリップが見つかりません(walk)"), std::string::npos);
  EXPECT_TRUE(follower->clipLinks.IsEmpty());
}

TEST_F(CharaAttachObjectTest, AFollowerLinksTheClipsItsOwnerPlaysUntilTheOwnerReleasesThem) {
  auto hero = Make(1);
  ASSERT_GE(hero->AddClip(3, "walk_clip", "walk", "", "", false), 0);
  AttachObject* follower = hero->LoadAttachObject(4, "prop", false);
  AttachObject* loose = hero->LoadAttachObject(5, "prop", false);
  ASSERT_NE(follower, nullptr);
  ASSERT_NE(loose, nullptr);
  follower->flags = AttachObject::kFlagFollowOwner;

  // A play on the owner reaches its objects: the follower gets a link to the owner's own clip,
  // with the owner's index, while the object without the flag is passed over.
  ASSERT_TRUE(hero->animationController->Play("walk", 0.0f, 0, 0, true));
  ASSERT_EQ(follower->clipLinks.GetCount(), 1u);
  EXPECT_TRUE(follower->clipLinks[0].linked);
  EXPECT_EQ(follower->clipLinks[0].clipIndex, hero->clips[0].modelIndex);
  EXPECT_TRUE(loose->clipLinks.IsEmpty());
  // Attached later, the follower links what the owner's slots play.
  AttachObject* late = hero->LoadAttachObject(6, "prop", false);
  late->flags = AttachObject::kFlagFollowOwner;
  // Attaching goes through what the owner is playing at that moment, so an object that comes late
  // does not have to wait for the next play.
  ASSERT_TRUE(late->Attach("hand_R", ""));
  ASSERT_EQ(late->clipLinks.GetCount(), 1u);
  EXPECT_EQ(late->clipLinks[0].clipIndex, hero->clips[0].modelIndex);

  // The clip leaves the owner's model, so an index kept by a follower would point at nothing. The
  // link entries stay in the list and only their index becomes -1.
  EXPECT_TRUE(hero->ReleaseClip(hero->clips[0]));
  EXPECT_EQ(follower->clipLinks[0].clipIndex, -1);
  EXPECT_EQ(late->clipLinks[0].clipIndex, -1);
}

TEST_F(CharaAttachObjectTest, MaterialTweenACrossingZeroSwitchesThePassesAtTheNextDraw) {
  // Made in code: the test models draw nothing, so their instances hold no material instances.
  vrx::Material source;
  // Made after the source material, and therefore destroyed before it: the material instance added
  // below refers to that source.
  auto hero = Make(1);
  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  ASSERT_NE(prop, nullptr);
  auto* material = new vrx::MaterialInstance(&source, false);
  ASSERT_TRUE(prop->modelInstance->AddMaterialInstance(material));
  material->SetSubPassMask(0x1 | 0x4);
  vrx::SceneElementsAccumulator frame;
  const vmath::Vector3 light(0.0f, 0.0f, 1.0f);
  hero->materialTweenA.Set(0.5f);
  // Attaching copies the owner's current tween value, 0.5, to the object. The material is not
  // touched yet, which the unchanged mask 0x5 shows.
  EXPECT_TRUE(hero->AttachToNode(3, "hand_R", "", false));
  EXPECT_FLOAT_EQ(prop->paramATween.current, 0.5f);
  EXPECT_EQ(material->GetSubPassMask(), 0x5u);

  // With a value above zero, bit 0x1 is exchanged for 0x100 and the other bits are kept: 0x5
  // becomes 0x104. Bit 0x8 of the second flag word goes along with it.
  EXPECT_TRUE(prop->Accumulate(frame, light));
  EXPECT_EQ(material->GetSubPassMask(), 0x100u | 0x4u);
  EXPECT_NE(material->GetFlags2() & 0x8u, 0u);
  prop->paramATween.Set(0.0f);
  // Back at zero the exchange is undone in full, so the mask is 0x5 again and the extra flag is
  // off.
  EXPECT_FALSE(prop->Accumulate(frame, light));
  EXPECT_EQ(material->GetSubPassMask(), 0x1u | 0x4u);
  EXPECT_EQ(material->GetFlags2() & 0x8u, 0u);
  // A hidden object is skipped.
  prop->paramATween.Set(1.0f);
  prop->flags = AttachObject::kFlagHidden;
  // The value is 1 and would switch the passes, but a hidden object is left before that step, so
  // the mask stays as it was.
  EXPECT_FALSE(prop->Accumulate(frame, light));
  EXPECT_EQ(material->GetSubPassMask(), 0x5u);
}

TEST_F(CharaAttachObjectTest, LoadingKeepsOneObjectPerIdAndDeferredLoadsWaitInThePendingList) {
  auto hero = Make(1);
  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  ASSERT_NE(prop, nullptr);
  // Asking again for the same id and model returns the object that is there. Another model under
  // the same id gives null and leaves the first one in place.
  EXPECT_EQ(hero->LoadAttachObject(3, "prop", false), prop);
  EXPECT_EQ(hero->LoadAttachObject(3, "hat", false), nullptr);  // the id holds another model
  EXPECT_EQ(hero->LoadAttachObject(5, "no_such_model", false), nullptr);
  // A name that leads out of the model's folder is refused, even though a "prop" model exists.
  EXPECT_EQ(hero->LoadAttachObject(5, "../prop", false), nullptr);
  EXPECT_EQ(hero->attachObjects.GetCount(), 1u);

  // Two threads loading one id: one object survives, the other is freed.
  for (int round = 0; round < 8; ++round) {
    // Each thread writes its own element and both are read only after the joins, so the array
    // needs no lock.
    AttachObject* results[2] = {};
    std::thread a([&] { results[0] = hero->LoadAttachObject(10 + round, "hat", true); });
    std::thread b([&] { results[1] = hero->LoadAttachObject(10 + round, "hat", true); });
    a.join();
    b.join();
    EXPECT_NE(results[0], nullptr);
    EXPECT_EQ(results[0], results[1]);
  }
  EXPECT_EQ(hero->pendingAttachObjects.GetCount(), 8u);
  // A deferred object cannot be found by id until MovePendingAttachObjects has run. Then the list
  // holds the 8 new ones plus "prop", which makes 9.
  EXPECT_EQ(hero->FindAttachObject(10), nullptr);
  hero->MovePendingAttachObjects();
  EXPECT_TRUE(hero->pendingAttachObjects.IsEmpty());
  EXPECT_EQ(hero->attachObjects.GetCount(), 9u);
  EXPECT_NE(hero->FindAttachObject(17), nullptr);

  EXPECT_TRUE(hero->ReleaseAttachObject(3));
  EXPECT_FALSE(hero->ReleaseAttachObject(3));
  EXPECT_EQ(hero->attachObjects.GetCount(), 8u);
}

TEST_F(CharaAttachObjectTest, TheSubCharaMirrorsTheListAndKeepsDeferredLoadsPending) {
  auto twin = Make(3);
  ASSERT_NE(twin->subChara, nullptr);
  Actor& sub = *twin->subChara;
  // One deferred load on the main chara puts an object into the pending list of the sub chara as
  // well. Each of the two moves its own list, so both have to be told.
  AttachObject* hat = twin->LoadAttachObject(6, "hat", true);
  ASSERT_NE(hat, nullptr);
  EXPECT_TRUE(sub.attachObjects.IsEmpty());
  ASSERT_EQ(sub.pendingAttachObjects.GetCount(), 1u);
  sub.MovePendingAttachObjects();
  twin->MovePendingAttachObjects();
  ASSERT_NE(sub.FindAttachObject(6), nullptr);
  // The mirrored object hangs on the sub chara's model and not on the main one's.
  EXPECT_EQ(sub.FindAttachObject(6)->parentModel, sub.modelInstance);

  EXPECT_TRUE(twin->AttachToNode(6, "hand_L", "", false));
  EXPECT_STREQ(BoundNode(*sub.FindAttachObject(6)), "hand_L");
  EXPECT_TRUE(twin->ReleaseAttachObject(6));
  EXPECT_EQ(sub.FindAttachObject(6), nullptr);
}

TEST_F(CharaAttachObjectTest, ClonesGoOntoMatchingNodesDepthFirstWithConsecutiveIds) {
  auto hero = Make(1);
  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  ASSERT_NE(prop, nullptr);
  prop->flags = AttachObject::kFlagCollider;
  // The source itself is attached and counts as one attachment; with the two clones the total
  // below is 3.
  ASSERT_TRUE(hero->AttachToNode(3, "LeftLeg", "", false));

  // The third argument is matched as a part of the node names: "hand" fits "hand_L" and "hand_R".
  // The ids run on from 40 in the order the nodes are found, and the result is the number of
  // clones attached.
  EXPECT_EQ(hero->CloneAttachObjectAndAttach(3, 40, "hand", "grip"), 2u);
  AttachObject* first = hero->FindAttachObject(40);
  AttachObject* second = hero->FindAttachObject(41);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(BoundNode(*first), "hand_L");
  EXPECT_STREQ(BoundNode(*second), "hand_R");
  EXPECT_STREQ(first->binding->childNode->GetName(), "grip");
  EXPECT_EQ(first->flags, AttachObject::kFlagCollider);
  EXPECT_NE(first->collider, nullptr);
  // A clone takes over the flags of its source but has a model instance of its own, so the two can
  // move independently.
  EXPECT_NE(first->modelInstance, prop->modelInstance);
  EXPECT_EQ(hero->modelInstance->GetAttachments().GetCount(), 3u);
  // An unknown source id and a pattern without a match both give 0 and create nothing.
  EXPECT_EQ(hero->CloneAttachObjectAndAttach(99, 50, "hand", ""), 0u);
  EXPECT_EQ(hero->CloneAttachObjectAndAttach(3, 50, "no_match", ""), 0u);

  // An object that stands for a chara is never cloned, but the ids are used up all the same.
  auto rider = Make(2);
  ASSERT_TRUE(hero->AttachChara(rider.get(), "hand_R", vmath::Vector3(0.0f, 0.0f, 0.0f)));
  // An attached chara is held under its own id with 0x10000000 added, so rider 2 is found as 2 |
  // 0x10000000.
  EXPECT_EQ(hero->CloneAttachObjectAndAttach(2 | 0x10000000, 60, "hand", ""), 0u);
  EXPECT_EQ(hero->FindAttachObject(60), nullptr);
  EXPECT_TRUE(hero->DetachChara(rider.get()));
}

TEST_F(CharaAttachObjectTest, ASavedBindingRestoresToItsNodeOrToTheRoot) {
  auto hero = Make(1);
  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  AttachObject* hat = hero->LoadAttachObject(4, "hat", false);
  ASSERT_NE(prop, nullptr);
  ASSERT_NE(hat, nullptr);
  ASSERT_TRUE(prop->Attach("hand_R", "grip"));
  EXPECT_TRUE(hero->SaveAttachBinding(3));
  ASSERT_TRUE(prop->Detach());
  // An empty node name stands for the root of the owner's model, an empty locator for the root of
  // the object's.
  ASSERT_TRUE(prop->Attach("", ""));  // saved again at the root: the node names of before go
  prop->offsetMatrix = vmath::Matrix4::Translation(vmath::Vector3(1.0f, 2.0f, 3.0f));
  prop->flags = AttachObject::kFlagFollowOwner;
  // A second save for id 3 replaces its record and does not add one: after id 4 is saved too, the
  // list has 2 entries. The empty names show that "hand_R" and "grip" are gone from it.
  EXPECT_TRUE(hero->SaveAttachBinding(3));
  EXPECT_TRUE(hero->SaveAttachBinding(4));  // not attached
  ASSERT_EQ(hero->attachBindings.GetCount(), 2u);
  EXPECT_TRUE(hero->attachBindings[0].nodeName.IsEmpty());
  EXPECT_TRUE(hero->attachBindings[0].locatorName.IsEmpty());

  // Wipes the offset and flags, so that the values found after the restore can only have come from
  // the record.
  prop->Detach();
  prop->offsetMatrix = vmath::Matrix4::Identity();
  prop->flags = 0;
  EXPECT_TRUE(hero->RestoreAttachBinding(3));
  ASSERT_NE(prop->binding, nullptr);
  EXPECT_EQ(prop->binding->node, hero->modelInstance->GetRoot());
  EXPECT_EQ(prop->binding->childNode, prop->modelInstance->GetRoot());
  EXPECT_FLOAT_EQ(prop->offsetMatrix.GetTranslation().z, 3.0f);
  EXPECT_EQ(prop->flags, AttachObject::kFlagFollowOwner);
  EXPECT_FALSE(hero->RestoreAttachBinding(3));  // the record is gone
  // An object that was not attached when it was saved restores with success and stays unattached.
  EXPECT_TRUE(hero->RestoreAttachBinding(4));
  EXPECT_EQ(hat->binding, nullptr);
  EXPECT_FALSE(hero->SaveAttachBinding(77));
}

// Kept outside the test because the callback below captures nothing and has to reach the charas in
// some other way.
std::vector<Actor*> gFieldCharas;

TEST_F(CharaAttachObjectTest, ACharaRidesOnOneCharaAtATimeAndIsLeftWhereItRode) {
  auto hero = Make(1);
  auto rider = Make(2);
  auto other = Make(3);
  // Creates an object on the hero that stands for the rider. It has no model of its own: its
  // binding carries the rider's model instance.
  ASSERT_TRUE(hero->AttachChara(rider.get(), "hand_R", vmath::Vector3(0.5f, 0.0f, 0.0f)));
  EXPECT_TRUE(rider->attachedToChara);
  AttachObject* seat = hero->FindAttachObject(2 | 0x10000000);
  ASSERT_NE(seat, nullptr);
  EXPECT_EQ(seat->attachedChara, rider.get());
  ASSERT_NE(seat->binding, nullptr);
  EXPECT_EQ(seat->binding->child, rider->modelInstance);

  capture_.Clear();
  // A chara can ride on one carrier at a time. The refusal names both charas and leaves no
  // half-made object on the second carrier.
  EXPECT_FALSE(other->AttachChara(rider.get(), "hand_L", vmath::Vector3(0.0f, 0.0f, 0.0f)));
  EXPECT_NE(Log().find("既にアタッチされているキャラをアタッチしないで下さい(Rider->Twin)"), std::string::npos);
  EXPECT_TRUE(other->attachObjects.IsEmpty());
  EXPECT_EQ(hero->attachObjects.GetCount(), 1u);

  // Only the chara that carries the rider can let it go.
  EXPECT_FALSE(other->DetachChara(rider.get()));
  // Puts the rider's model somewhere its transform is not. The detach then has to copy this place
  // into the transform, so the rider stays where it was seen. The previous position is set as
  // well, or the rider would seem to have moved there within one frame.
  rider->modelInstance->GetRoot()->transform.worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(4.0f, 5.0f, 6.0f));
  EXPECT_TRUE(hero->DetachChara(rider.get()));
  EXPECT_FALSE(rider->attachedToChara);
  EXPECT_TRUE(hero->attachObjects.IsEmpty());
  EXPECT_TRUE(hero->modelInstance->GetAttachments().IsEmpty());
  EXPECT_FLOAT_EQ(rider->GetTransform()->position.y, 5.0f);
  EXPECT_FLOAT_EQ(rider->GetTransform()->previousPosition.z, 6.0f);

  // Hiding the rider makes every chara of the field let go of it.
  ASSERT_TRUE(hero->AttachChara(rider.get(), "hand_R", vmath::Vector3(0.0f, 0.0f, 0.0f)));
  gFieldCharas = {hero.get(), rider.get(), other.get()};
  tenvo::chara::FieldLink field;
  // Hiding a chara has to reach a carrier it knows nothing about, so it goes over every chara this
  // callback visits. The list holds the hero, the rider itself and a chara that carries nobody.
  field.forEachChara = [](void (*visit)(Actor*, void*), void* context) {
    for (Actor* chara : gFieldCharas) visit(chara, context);
  };
  tenvo::chara::InstallFieldLink(&field);
  rider->SetCharaHidden(true);
  EXPECT_FALSE(rider->attachedToChara);
  EXPECT_TRUE(hero->attachObjects.IsEmpty());
  rider->SetCharaHidden(false);

  // A rider destroyed while it rides leaves nothing behind on its carrier.
  ASSERT_TRUE(hero->AttachChara(rider.get(), "", vmath::Vector3(0.0f, 0.0f, 0.0f)));
  // The call a carrier gets when another actor goes away. It has to drop both the object and the
  // binding, because the binding refers to the rider's model.
  hero->OnActorRemoved(rider.get());
  EXPECT_TRUE(hero->attachObjects.IsEmpty());
  EXPECT_TRUE(hero->modelInstance->GetAttachments().IsEmpty());
}

TEST_F(CharaAttachObjectTest, ReleasingEverythingLeavesNoLentColliderOrBinding) {
  auto twin = Make(3);
  auto rider = Make(2);
  AttachObject* prop = twin->LoadAttachObject(3, "prop", false);
  ASSERT_NE(prop, nullptr);
  // Set after the load and before the attach, because the collider is lent while attaching.
  twin->FindAttachObject(3)->flags = AttachObject::kFlagCollider;
  ASSERT_TRUE(twin->AttachToNode(3, "hand_R", "", false));
  ASSERT_TRUE(twin->AttachChara(rider.get(), "hand_L", vmath::Vector3(0.0f, 0.0f, 0.0f)));
  ASSERT_NE(twin->LoadAttachObject(4, "hat", true), nullptr);
  // Counted while the prop's collider is lent, so exactly one entry fewer is expected after the
  // release.
  const uint64_t colliders = twin->GetExtraColliders().GetCount();
  EXPECT_EQ(ColliderEntries(*twin, prop->collider), 1);

  // Has to clear four lists, the attached and the pending ones of the chara and of its sub chara,
  // and also let go of the rider, which is not the object's to destroy.
  twin->ReleaseAllAttachObjects();
  EXPECT_TRUE(twin->attachObjects.IsEmpty());
  EXPECT_TRUE(twin->pendingAttachObjects.IsEmpty());
  EXPECT_TRUE(twin->subChara->attachObjects.IsEmpty());
  EXPECT_TRUE(twin->subChara->pendingAttachObjects.IsEmpty());
  EXPECT_EQ(twin->GetExtraColliders().GetCount(), colliders - 1);
  EXPECT_TRUE(twin->modelInstance->GetAttachments().IsEmpty());
  EXPECT_FALSE(rider->attachedToChara);
  // Unloading with objects attached runs the same release first.
  ASSERT_NE(twin->LoadAttachObject(3, "prop", false), nullptr);
  twin->FindAttachObject(3)->flags = AttachObject::kFlagCollider;
  ASSERT_TRUE(twin->AttachToNode(3, "hand_R", "", false));
  twin->UnloadChara(false);
  EXPECT_TRUE(twin->attachObjects.IsEmpty());
}

TEST_F(CharaAttachObjectTest, TheFrameStepPlacesAttachedObjectsByTheirOffsetAndAdvancesTheirTweens) {
  auto hero = Make(1);
  auto rider = Make(2);
  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  AttachObject* loose = hero->LoadAttachObject(4, "prop", false);
  ASSERT_NE(prop, nullptr);
  ASSERT_NE(loose, nullptr);
  ASSERT_TRUE(hero->AttachToNode(3, "hand_R", "", false));
  ASSERT_TRUE(hero->AttachChara(rider.get(), "hand_L", vmath::Vector3(0.0f, 1.0f, 0.0f)));
  // The first two arguments are the target and the time. A step of 0.25 out of 1 second takes
  // alpha from 1 to 0.75 and tween A from 0 to 0.25.
  prop->alphaTween.Start(0.0f, 1.0f, 0);
  prop->paramATween.Start(1.0f, 1.0f, 0);
  loose->paramATween.Start(1.0f, 1.0f, 0);
  // Cleared by hand, so that a set flag after the step can only come from the moving tween.
  prop->materialFlagsDirty = false;

  hero->UpdateAttachObjects(0.25f);
  // The binding keeps a pointer to the matrix and not a copy. A prop is placed by its own offset
  // matrix, a riding chara by the world matrix of its transform.
  EXPECT_EQ(prop->binding->offset, &prop->offsetMatrix);
  EXPECT_EQ(hero->FindAttachObject(2 | 0x10000000)->binding->offset, &rider->GetTransform()->worldMatrix);
  EXPECT_FLOAT_EQ(prop->alphaTween.current, 0.75f);
  EXPECT_FLOAT_EQ(prop->paramATween.current, 0.25f);
  EXPECT_TRUE(prop->materialFlagsDirty);
  EXPECT_FLOAT_EQ(loose->paramATween.current, 0.0f);  // only attached objects follow tween A

  // The hand's world place, moved by the offset, is where the model's root goes.
  prop->offsetMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.0f, 2.0f));
  hero->modelInstance->Update(0.0f, vmath::Matrix4::Identity(), nullptr, nullptr);
  const vmath::Vector3 hand = hero->modelInstance->GetRoot()->Find("hand_R")->transform.worldMatrix.GetTranslation();
  const vmath::Vector3 root = prop->modelInstance->GetRoot()->transform.worldMatrix.GetTranslation();
  EXPECT_FLOAT_EQ(root.x, hand.x);
  // The offset moves the prop by 2 along z from the hand and leaves x alone.
  EXPECT_FLOAT_EQ(root.z, hand.z + 2.0f);
  hero->DetachChara(rider.get());
}

// Read by a callback that captures nothing, so it cannot be a local of the test.
tenvo::EffectController* gFieldEffects = nullptr;

// Effects bound to an attach model's nodes, the chara's and the field's, let go of them when the
// object is released, one by one or all together.
TEST_F(CharaAttachObjectTest, ReleasedAttachModelsLeaveNoEffectOnTheirNodes) {
  auto hero = Make(1);
  tenvo::EffectController field(1, 8);
  gFieldEffects = &field;
  tenvo::chara::FieldLink link;
  link.fieldEffects = [] { return gFieldEffects; };
  tenvo::chara::InstallFieldLink(&link);
  ASSERT_NE(hero->effectController, nullptr);
  tenvo::EffectController::Instance own;
  tenvo::EffectController::Instance fieldBound;
  for (int32_t id : {3, 4}) ASSERT_NE(hero->LoadAttachObject(id, "prop", false), nullptr);
  // Points an effect at the model and its root node, as an effect playing on the object would be.
  auto bind = [](tenvo::EffectController::Instance& instance, AttachObject* object) {
    instance.model = object->modelInstance;
    instance.node = object->modelInstance->GetRoot();
  };
  bind(own, hero->FindAttachObject(3));
  bind(fieldBound, hero->FindAttachObject(3));
  hero->effectController->instances.PushBack(&own);
  field.instances.PushBack(&fieldBound);

  // The release must look through two controllers, the chara's own and the field's. An effect left
  // bound would hold a pointer to a node that is freed with the model.
  EXPECT_TRUE(hero->ReleaseAttachObject(3));
  EXPECT_EQ(own.node, nullptr);
  EXPECT_EQ(fieldBound.model, nullptr);

  // Both effects are bound again, now to object 4, because releasing all objects at once has to do
  // the same clean-up as releasing a single one.
  bind(own, hero->FindAttachObject(4));
  bind(fieldBound, hero->FindAttachObject(4));
  hero->ReleaseAllAttachObjects();
  EXPECT_EQ(own.model, nullptr);
  EXPECT_EQ(fieldBound.node, nullptr);
  // The records are the test's own.
  hero->effectController->instances.RemoveAll();
  field.instances.RemoveAll();
}

TEST_F(CharaAttachObjectTest, TheCostumeReloadsAChangedAssetAloneThenWearsAndHidesByAccessory) {
  using tenvo::datatable::CostumeParam;
  WriteCharaModel("body2", BodyWithHands());
  // Each Row call gives a byte offset and the value to store there. A costume row starts with the
  // chara id, where 0xFFFF fits any chara, then the kind and the item; offsets 32, 40 and 48 hold
  // the node, the locator and the model. The outfit row has scenario flag 5 at offset 6, which is
  // the flag set further down.
  LoadSections(
      tenvo::datatable::kHolderCostume,
      {{"CostumeParam",
        sizeof(CostumeParam),
        {Row().U16(0, 1).U8(2, CostumeParam::kKindOutfit).U16(4, 50).U16(6, 5).Str(48, "body2"),
         Row().U16(0, 1).U8(2, CostumeParam::kKindAttachItem).U16(4, 900).Flags(8, "B").Str(32, "hand_R").Str(40, "grip").Str(48, "prop"),
         Row().U16(0, 0xFFFF).U8(2, CostumeParam::kKindAttachItem).U16(4, 901).Flags(8, "M").Str(32, "hand_L").Str(48, "hat")},
        {}},
       // The accessory's model sits turned by 90 degrees about y, twice as large, 0.25 along x.
       {"CostumeAttachOffset",
        56,
        {Row().U16(0, 1).Str(8, "prop").F32(16, 0.25f).F32(32, 90.0f).F32(40, 2.0f).F32(44, 2.0f).F32(48, 2.0f)},
        {}}});
  save_->roster[0].chrId = 1;
  // The equip index decides the id of the attached object: index 6 gives object 100, index 7 gives
  // 101 and index 8 gives 102.
  save_->roster[0].equip[6] = 900;
  auto hero = Make(1);
  ASSERT_STREQ(hero->modelResource->GetName(), "body");

  // The outfit's flag makes "body2" the asset: only the reload happens in that call.
  tenvo::scenario::SetFlag(5);
  // The accessory is equipped already, but this call stops after changing the model. Object 100
  // must not exist until the next call, further down.
  hero->UpdateCostume();
  ASSERT_NE(hero->modelResource, nullptr);
  EXPECT_STREQ(hero->modelResource->GetName(), "body2");
  EXPECT_TRUE(hero->loaded.load());
  EXPECT_EQ(hero->FindAttachObject(100), nullptr);

  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  AttachObject* other = hero->LoadAttachObject(4, "prop", false);
  ASSERT_NE(prop, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(hero->AttachToNode(3, "hand_R", "", false));
  ASSERT_TRUE(hero->AttachToNode(4, "hand_L", "", false));
  // The model fits now, so this call goes on to the accessories: it attaches object 100 and hides
  // what else hangs on the same node.
  hero->UpdateCostume();
  const AttachObject* accessory = hero->FindAttachObject(100);
  ASSERT_NE(accessory, nullptr);
  EXPECT_STREQ(accessory->GetModelName(), "prop");
  ASSERT_STREQ(BoundNode(*accessory), "hand_R");
  EXPECT_STREQ(accessory->binding->childNode->GetName(), "grip");
  EXPECT_EQ(accessory->flags, AttachObject::kFlagFollowOwner);
  const vmath::Matrix4& offset = accessory->offsetMatrix;
  // Column 0 is where the x axis ends up. Turned by 90 degrees about y, (1, 0, 0) becomes (0, 0,
  // -1), and the scale of 2 makes it (0, 0, -2). The y axis is not turned, only scaled to 2, and
  // column 3 holds the shift of 0.25.
  EXPECT_NEAR(offset.col[0].z, -2.0f, 1e-5f);  // x turned onto -z, scaled by 2
  EXPECT_NEAR(offset.col[0].x, 0.0f, 1e-5f);
  EXPECT_NEAR(offset.col[1].y, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(offset.col[3].x, 0.25f);
  // The offset belongs to wearing the item and not to the model: object 3 uses the same "prop" and
  // keeps its own offset.
  EXPECT_EQ(prop->offsetMatrix.col[3].x, 0.0f);  // attached without the costume offset
  EXPECT_EQ(prop->flags, AttachObject::kFlagHidden);  // hangs on the accessory's node
  // Hangs on "hand_L", a node the accessory does not use, so it stays visible.
  EXPECT_EQ(other->flags, 0u);

  // An accessory with 'M' hides nothing; a taken-off accessory shows what it hid.
  save_->roster[0].equip[6] = 0;
  save_->roster[0].equip[7] = 901;
  hero->UpdateCostume();
  EXPECT_EQ(hero->FindAttachObject(100), nullptr);
  ASSERT_NE(hero->FindAttachObject(101), nullptr);
  EXPECT_STREQ(BoundNode(*hero->FindAttachObject(101)), "hand_L");
  EXPECT_EQ(prop->flags, 0u);
  // Shares "hand_L" with object 101 and is still shown, so it is the letter in the row that
  // decides whether an accessory hides anything, not the shared node alone.
  EXPECT_EQ(other->flags, 0u);

  capture_.Clear();
  // No costume row has item 902. The update reports it with the chara and item ids and creates no
  // object for that equip index.
  save_->roster[0].equip[8] = 902;
  hero->UpdateCostume();
  EXPECT_NE(Log().find("キャラのアタッチアイテムパラメータが見つかりません(chrid = 1, item = 902)"), std::string::npos);
  EXPECT_EQ(hero->FindAttachObject(102), nullptr);
}

}  // namespace
}  // namespace chara_attach_object_test

// The field's chara registry on the field bench: a chara made once per id, monsters with ids
// chosen for them, local charas per owner, the creation modes, and destruction at once, from a
// chara's own script, from the loading thread and of an owner with its local charas, after which
// no chara refers to the destroyed one, a chara taken out while a frame is drawn deleted after
// that frame, and the field effects on a chara's nodes.
#include <gtest/gtest.h>

#include <vector>

#include "chara/actor/chara_links.h"
#include "chara/model/chara_effect_controller.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "core/vfx/vfx_manager.h"
#include "datatable/chara/datatable_battle.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/objects/fieldmap_door.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "minimap/minimap_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace fieldmap_chara_registry_test {
namespace {

using field_bench::CharaDecl;
using tenvo::EffectController;
using tenvo::chara::Actor;
using tenvo::fieldmap::CharaCreateMode;
using tenvo::fieldmap::Manager;

constexpr uint32_t kShown = vrx::kActorVisible;

class CharaRegistryTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    LoadFlatMap();
    EnterField();
  }
  bool InScene(const Actor* chara) const {
    for (const vrx::Actor* actor : field_->GetScene()->GetActors()) {
      if (actor == chara) return true;
    }
    return false;
  }
  bool Registered(const Actor* chara) const {
    for (const Actor* registered : field_->charas) {
      if (registered == chara) return true;
    }
    return false;
  }
  // A chara registered with its id only, without set-up or scene.
  Actor* Bare(uint32_t chrId) {
    auto* chara = new Actor();
    chara->chrId = chrId;
    field_->charas.PushBack(chara);
    return chara;
  }
  // The charas every chara of the field refers to, by the references the chara keeps.
  static bool RefersTo(const Actor* chara, const Actor* other) {
    bool refers = chara->windInfluence.owner == other || chara->owner == other;
    for (const Actor* local : chara->localCharas) refers |= local == other;
    return refers;
  }
};

TEST_F(CharaRegistryTest, AnIdIsMadeOnceAndOnCreatedRunsForTheNewCharaOnly) {
  DeclareCharas({{5}});
  int created = 0;
  Actor* made = field_->CreateChara(5, tenvo::chara::kCharaKindNpc, CharaCreateMode::Immediate, nullptr, nullptr, 0,
                                    0xFFFF, nullptr, [&](Actor* chara) {
                                      ++created;
                                      // Set up and loaded, but not yet shown.
                                      EXPECT_TRUE(chara->loaded.load());
                                      EXPECT_EQ(chara->GetFlags() & kShown, 0u);
                                    });
  ASSERT_NE(made, nullptr);
  ClearLog();
  Actor* again = field_->CreateChara(5, tenvo::chara::kCharaKindNpc, CharaCreateMode::Immediate, nullptr, nullptr, 0,
                                     0xFFFF, nullptr, [&](Actor*) { ++created; });
  EXPECT_EQ(again, made);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(field_->charas.GetCount(), 1u);
  // Said at information level only, which the log drops.
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(made->chrId, 5u);
  EXPECT_STREQ(made->GetName(), "chara");
  EXPECT_EQ(made->GetScene(), field_->GetScene());
  EXPECT_TRUE(InScene(made));
  EXPECT_EQ(made->GetFlags() & kShown, kShown);
}

TEST_F(CharaRegistryTest, MonstersTakeTheFirstFreeAutomaticIdAndNeedTheirStatusRow) {
  DeclareCharas({{9}});
  Bare(60000);
  Actor* monster = field_->CreateMonster("bench9", CharaCreateMode::Immediate, 0xFFFF);
  ASSERT_NE(monster, nullptr);
  EXPECT_EQ(monster->chrId, 60001u);
  EXPECT_EQ(monster->kind, tenvo::chara::kCharaKindMonster);
  ASSERT_NE(monster->statusParam, nullptr);
  // An explicit id in use: null, without a word.
  ClearLog();
  EXPECT_EQ(field_->CreateMonster("bench9", CharaCreateMode::Immediate, 60001), nullptr);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(field_->CreateMonster("nothing", CharaCreateMode::Immediate, 0xFFFF), nullptr);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"CreateMonster：ステータスIDがt_statusに見つかりません。(nothing)"});
  // Every automatic id taken (60000 to 60998): null.
  for (uint32_t id = 60002; id <= 60998; ++id) Bare(id);
  EXPECT_EQ(field_->CreateMonster("bench9", CharaCreateMode::Immediate, 0xFFFF), nullptr);
  // 60999 is not among them.
  field_->DestroyChara(field_->FindChara(60500));
  Actor* late = field_->CreateMonster("bench9", CharaCreateMode::Immediate, 0xFFFF);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->chrId, 60500u);
}

TEST_F(CharaRegistryTest, LocalIdsBelongToTheirOwner) {
  DeclareCharas({{5}, {6}, {7}});
  Actor* first = MakeChara(5);
  Actor* second = MakeChara(6);
  const auto local = [this](Actor* owner) {
    return field_->CreateChara(22003, tenvo::chara::kCharaKindNpc, CharaCreateMode::Immediate, nullptr, nullptr, 0, 7,
                               owner);
  };
  Actor* firstLocal = local(first);
  Actor* secondLocal = local(second);
  ASSERT_NE(firstLocal, nullptr);
  ASSERT_NE(secondLocal, nullptr);
  EXPECT_NE(firstLocal, secondLocal);
  EXPECT_EQ(firstLocal->owner, first);
  EXPECT_EQ(firstLocal->chrId, 22003u);
  EXPECT_TRUE(firstLocal->loaded.load());  // on the model of name-table id 7
  ASSERT_EQ(first->localCharas.GetCount(), 1u);
  EXPECT_EQ(first->localCharas[0], firstLocal);
  ClearLog();
  EXPECT_EQ(local(first), nullptr);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"指定したローカルキャラは既に存在します(chrid = 22003)"});
  ClearLog();
  EXPECT_EQ(local(nullptr), nullptr);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"ローカルキャラの所有キャラが指定されていません(chrid = 22003)"});
  // 22010 is the owner's sub chara.
  Actor sub;
  second->subChara = &sub;
  ClearLog();
  EXPECT_EQ(field_->CreateChara(22010, 0, CharaCreateMode::Immediate, nullptr, nullptr, 0, 7, second), nullptr);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"指定したローカルキャラは既に存在します(chrid = 22010)"});
  second->subChara = nullptr;
  EXPECT_EQ(field_->charas.GetCount(), 4u);

  // The chara's own request: an NPC of the owner, named by the owner's name-table id, that joins
  // the scene with the next update.
  int created = 0;
  Actor* double_ = first->CreateLocalChara(22005, 0, nullptr, [&](Actor*) { ++created; });
  ASSERT_NE(double_, nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(double_->owner, first);
  EXPECT_EQ(double_->chrId, 22005u);
  EXPECT_EQ(double_->kind, tenvo::chara::kCharaKindNpc);
  EXPECT_TRUE(double_->loaded.load());
  EXPECT_FALSE(InScene(double_));
  Step();
  EXPECT_TRUE(InScene(double_));
  EXPECT_EQ(first->CreateLocalChara(22005, 0, nullptr, {}), nullptr);
}

TEST_F(CharaRegistryTest, ModesChooseWhenACharaLoadsAndJoinsTheScene) {
  DeclareCharas({{5}, {6}});
  // Mode 2: found at once, loaded and shown, but in the scene only after the next update.
  Actor* next = MakeChara(5, CharaCreateMode::NextUpdate);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(field_->FindChara(5), next);
  EXPECT_TRUE(next->loaded.load());
  EXPECT_EQ(next->GetFlags() & kShown, kShown);
  EXPECT_FALSE(InScene(next));
  ASSERT_EQ(field_->pendingSceneCharas.GetCount(), 1u);
  Step();
  EXPECT_TRUE(InScene(next));
  EXPECT_TRUE(field_->pendingSceneCharas.IsEmpty());
  // Mode 1: in the scene at once, not loaded, only updated.
  Actor* delayed = MakeChara(6, CharaCreateMode::DelayLoad);
  ASSERT_NE(delayed, nullptr);
  EXPECT_TRUE(InScene(delayed));
  EXPECT_FALSE(delayed->loaded.load());
  EXPECT_EQ(delayed->GetFlags() & kShown, vrx::kActorUpdate);
}

TEST_F(CharaRegistryTest, ACharaDestroyedFromItsOwnScriptIsDeletedOnlyOnceItsThreadsHaveStopped) {
  DeclareCharas({{5}});
  Actor* chara = MakeChara(5);
  ASSERT_TRUE(chara->PlayAni(Actor::THREAD_0, "AniWait", 0.0f, 0.0f, 0));
  Step();
  field_->DestroyChara(chara, true);
  // Disabled at once, out of the registry, still in the scene.
  EXPECT_NE(chara->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
  EXPECT_EQ(field_->FindChara(5), nullptr);
  EXPECT_TRUE(InScene(chara));
  ASSERT_EQ(field_->pendingDestroys.GetCount(), 1u);
  EXPECT_EQ(field_->pendingDestroys[0].stage, Manager::PendingDestroy::kStageDelete);
  // A thread that runs again holds the deletion back until it stops.
  ASSERT_TRUE(chara->PlayAni(Actor::THREAD_0, "AniWait", 0.0f, 0.0f, 0));
  Step(3);
  EXPECT_EQ(field_->pendingDestroys.GetCount(), 1u);
  EXPECT_TRUE(InScene(chara));
  auto* thread = static_cast<tenvo::script::Thread*>(chara->scriptThreads[Actor::THREAD_0]);
  thread->Stop();
  Step();
  EXPECT_TRUE(field_->pendingDestroys.IsEmpty());
  EXPECT_FALSE(InScene(chara));
}

TEST_F(CharaRegistryTest, ACharaTakenOutWhileAFrameIsDrawnIsDeletedOnlyAfterTheNextPreparation) {
  DeclareCharas({{5}});
  Actor* chara = MakeChara(5);
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  ASSERT_NE(cache, nullptr);
  cache->SetRenderWindow(true);
  field_->DestroyChara(chara);
  // Out of the registry and the scene at once, but the frame being drawn may read its model.
  EXPECT_EQ(field_->FindChara(5), nullptr);
  EXPECT_FALSE(InScene(chara));
  ASSERT_EQ(field_->deletesAfterDraw_.GetCount(), 1u);
  EXPECT_EQ(field_->deletesAfterDraw_[0].chara, chara);
  cache->SetRenderWindow(false);
  // An update before the next preparation keeps it: the frame drawn beside it was gathered with it.
  Step();
  EXPECT_EQ(field_->deletesAfterDraw_.GetCount(), 1u);
  field_->RenderField(nullptr, tenvo::ViewRecord());
  Step();
  EXPECT_TRUE(field_->deletesAfterDraw_.IsEmpty());
}

TEST_F(CharaRegistryTest, OnTheLoadingThreadADestructionOnlyQueuesAndTheUpdateFinishesIt) {
  DeclareCharas({{5}, {6}});
  Actor* chara = MakeChara(5);
  Actor* other = MakeChara(6);
  other->windInfluence.owner = chara;
  field_->SetPlaceReference(Manager::kPlaceAtChara, chara);
  field_->player.chara = chara;
  loading_.AddJob([this, chara](bool) { field_->DestroyChara(chara); }, 0, 0.0f);
  RunLoadingJobs();
  // Out of the registry at once, disabled, queued; the holders still hold it.
  EXPECT_EQ(field_->FindChara(5), nullptr);
  EXPECT_FALSE(Registered(chara));
  EXPECT_NE(chara->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
  ASSERT_EQ(field_->pendingDestroys.GetCount(), 1u);
  EXPECT_EQ(field_->pendingDestroys[0].stage, Manager::PendingDestroy::kStageForget);
  EXPECT_EQ(field_->placeReferenceChara, chara);
  EXPECT_EQ(field_->player.chara, chara);
  EXPECT_EQ(other->windInfluence.owner, chara);
  Step();
  EXPECT_TRUE(field_->pendingDestroys.IsEmpty());
  EXPECT_EQ(field_->placeReferenceChara, nullptr);
  EXPECT_EQ(field_->player.chara, nullptr);
  EXPECT_EQ(other->windInfluence.owner, other);
  EXPECT_FALSE(InScene(chara));
}

TEST_F(CharaRegistryTest, TheHoldersOutsideTheRegistryLetGoOfADestroyedChara) {
  tenvo::minimap::Manager minimap;
  DeclareCharas({{5}, {6}});
  Actor* chara = MakeChara(5);
  Actor* kept = MakeChara(6);
  ASSERT_EQ(minimap.markers.GetCount(), 2u);
  EXPECT_EQ(minimap.markers[0].chara, chara);
  tenvo::script::Thread* named = scripts_->GetNamedThread(0);
  named->owner = chara;
  tenvo::fieldmap::WindSource source;
  source.radius = 1.0f;
  source.chara = chara;
  field_->wind.AddSource(source);
  auto* door = new tenvo::fieldmap::ObjectActor();
  door->objectFlags = 0;  // not a static door, which would log
  door->SetObjectType(tenvo::fieldmap::ObjectActor::kKindDoor);
  field_->GetScene()->AddActor(door, vrx::kSceneAddNoNode);
  field_->RegisterObjectActor(door);
  auto* behavior = static_cast<tenvo::fieldmap::DoorBehavior*>(door->behavior);
  behavior->touchingCharas.PushBack(chara);
  behavior->touchingCharas.PushBack(kept);
  field_->player.chara = chara;
  field_->SetPlaceReference(Manager::kPlaceAtChara, chara);

  field_->DestroyChara(chara);
  EXPECT_EQ(minimap.markers[0].state, tenvo::minimap::Marker::kStateRemoved);
  EXPECT_EQ(minimap.markers[1].state, tenvo::minimap::Marker::kStateNew);
  EXPECT_EQ(named->owner, nullptr);
  EXPECT_EQ(field_->wind.GetSources()[0].chara, nullptr);
  ASSERT_EQ(behavior->touchingCharas.GetCount(), 1u);
  EXPECT_EQ(behavior->touchingCharas[0], kept);
  EXPECT_EQ(field_->player.chara, nullptr);
  EXPECT_EQ(field_->placeReferenceChara, nullptr);
  // The destruction is said at trace level, which the log drops.
  EXPECT_TRUE(LogLines().empty()) << (LogLines().empty() ? "" : LogLines()[0]);
  Step();
  EXPECT_EQ(minimap.markers.GetCount(), 1u);
}

TEST_F(CharaRegistryTest, DestroyingAnOwnerDestroysItsLocalCharas) {
  DeclareCharas({{5}, {7}});
  Actor* owner = MakeChara(5);
  const auto local = [this, owner](uint32_t id) {
    return field_->CreateChara(id, 0, CharaCreateMode::Immediate, nullptr, nullptr, 0, 7, owner);
  };
  Actor* gone = local(22003);
  ASSERT_NE(gone, nullptr);
  field_->DestroyChara(gone);
  EXPECT_TRUE(owner->localCharas.IsEmpty());
  ASSERT_NE(local(22003), nullptr);
  ASSERT_NE(local(22004), nullptr);
  EXPECT_EQ(field_->charas.GetCount(), 3u);
  field_->DestroyChara(owner);
  EXPECT_TRUE(field_->charas.IsEmpty());
  EXPECT_TRUE(field_->pendingDestroys.IsEmpty());
  EXPECT_TRUE(field_->GetScene()->GetActors().GetCount() > 0);  // the map's boxes stay
  Step();
}

void CollectVisitedChara(Actor* chara, void* context) { static_cast<std::vector<Actor*>*>(context)->push_back(chara); }

TEST_F(CharaRegistryTest, TheCharaLinkWalksTheRegistryAndNamesTheLeader) {
  const tenvo::chara::FieldLink& link = tenvo::chara::GetFieldLink();
  ASSERT_NE(link.forEachChara, nullptr);
  ASSERT_NE(link.leaderChara, nullptr);
  Actor* first = Bare(7);
  Actor* second = Bare(8);
  std::vector<Actor*> visited;
  link.forEachChara(&CollectVisitedChara, &visited);
  EXPECT_EQ(visited, (std::vector<Actor*>{first, second}));
  EXPECT_EQ(link.leaderChara(), nullptr);
  field_->player.chara = second;
  EXPECT_EQ(link.leaderChara(), second);
  field_->player.chara = nullptr;
}

// Samples the wind for a chara's swaying bones, reading the chara that phases it: a deleted one
// would be read after it is freed.
vmath::Vector3 SampleWindReadingThePhaser(const vmath::Vector3&, float, float, float, uint32_t chrId) {
  return vmath::Vector3(static_cast<float>(chrId) * 0.0f, 0.0f, 0.0f);
}

TEST_F(CharaRegistryTest, NoCharaLoadedOrNotRefersToADestroyedOneOnEitherPath) {
  tenvo::chara::FieldLink link = tenvo::chara::GetFieldLink();
  link.sampleWind = &SampleWindReadingThePhaser;
  tenvo::chara::InstallFieldLink(&link);
  std::vector<CharaDecl> decls;
  for (uint32_t id = 1; id <= 7; ++id) decls.push_back(CharaDecl{id, tenvo::chara::kCharaKindNpc, {}, true});
  DeclareCharas(decls);
  Actor* swaying = MakeChara(1);                              // loaded, its bones sampled every frame
  Actor* hidden = MakeChara(2);                               // loaded and hidden
  Actor* unloaded = MakeChara(3, CharaCreateMode::DelayLoad);  // never loaded
  Actor* loading = MakeChara(4);                              // its load runs on the loading thread
  Actor* settingUp = MakeChara(7);                            // the loading thread still sets it up
  hidden->hidden = true;
  Actor* doomed = MakeChara(5);
  Actor* doomedOnLoader = MakeChara(6);
  for (Actor* chara : {swaying, hidden, unloaded}) chara->windInfluence.owner = doomed;
  loading->windInfluence.owner = doomed;
  loading->loadJobPending.store(true);
  settingUp->windInfluence.owner = doomed;
  settingUp->setupOnLoader.store(true);
  ASSERT_TRUE(unloaded->localCharas.PushBack(doomed) == 1u);

  field_->DestroyChara(doomed);
  for (Actor* chara : {swaying, hidden, unloaded}) EXPECT_FALSE(RefersTo(chara, doomed)) << chara->chrId;
  // The loading chara and the one still being set up forget once the loading thread is done with them.
  EXPECT_EQ(loading->windInfluence.owner, doomed);
  Step(3);
  EXPECT_EQ(loading->windInfluence.owner, doomed);
  EXPECT_EQ(settingUp->windInfluence.owner, doomed);
  loading->loadJobPending.store(false);
  settingUp->setupOnLoader.store(false);
  Step();
  EXPECT_FALSE(RefersTo(loading, doomed));
  EXPECT_FALSE(RefersTo(settingUp, doomed));

  // The same for a chara destroyed on the loading thread.
  for (Actor* chara : {swaying, hidden, unloaded, loading}) chara->windInfluence.owner = doomedOnLoader;
  loading_.AddJob([this, doomedOnLoader](bool) { field_->DestroyChara(doomedOnLoader); }, 0, 0.0f);
  RunLoadingJobs();
  Step(3);
  for (Actor* chara : {swaying, hidden, unloaded, loading}) EXPECT_FALSE(RefersTo(chara, doomedOnLoader)) << chara->chrId;
  tenvo::chara::InstallFieldLink(nullptr);
  link.sampleWind = nullptr;
  tenvo::chara::InstallFieldLink(&link);
}

class CharaEffectsTest : public CharaRegistryTest {
 protected:
  static constexpr uint32_t kEffectId = 222;
  void SetUp() override {
    CharaRegistryTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartEvents({kEffectId}));
  }
};

TEST_F(CharaEffectsTest, FieldEffectsOnACharasNodeFollowItsNewModelAndLetGoOfTheCharaWhenItGoes) {
  DeclareCharas({{5}});
  Actor* chara = MakeChara(5);
  ASSERT_NE(chara->modelInstance, nullptr);
  vrx::DAGNode* head = chara->modelInstance->GetRoot()->Find("Head");
  ASSERT_NE(head, nullptr);
  EffectController& effects = *field_->effects;
  // The bench effect has no content: it is kept alive until removed.
  ASSERT_EQ(effects.Play(kEffectId, 10, nullptr, EffectController::kPlayKeepAlive, 0.0f, 0, nullptr),
            EffectController::kPlayed);
  ASSERT_TRUE(effects.AttachNode(10, chara->modelInstance, head, chara, 0, true));
  const EffectController::Instance* instance = effects.FindInstance(10);
  ASSERT_NE(instance, nullptr);
  // The old model goes: the effect keeps the node's name, not the node.
  field_->OnCharaModelReplaced(chara, true);
  EXPECT_EQ(instance->node, nullptr);
  EXPECT_EQ(instance->model, nullptr);
  EXPECT_STREQ(instance->nodeName.CStr(), "Head");
  // The new model (here the same one back) gives the node again.
  field_->OnCharaModelReplaced(chara, false);
  EXPECT_EQ(instance->node, head);
  EXPECT_EQ(instance->model, chara->modelInstance);
  // The chara goes: nothing of the effect points at it or its nodes.
  field_->DestroyChara(chara, false);
  EXPECT_EQ(instance->attachActor, nullptr);
  EXPECT_EQ(instance->node, nullptr);
}

}  // namespace
}  // namespace fieldmap_chara_registry_test

// The chara's set-up, loading and lifetime: loads refused, the name-table id during a load, the
// popup-face double, delayed loads, head height, colliders from the status row, script names
// refused or missing, the battle side's status, kind changes and the kinds' defaults after events,
// the face model, and the resources a destroyed chara gives back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_ik_solver.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/text/datatable_name.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace chara_setup_test {
namespace {

using chara_test::NameRow;
using chara_test::StatusRow;
using chara_test::WriteClipFile;
using tenvo::chara::Actor;

constexpr uint32_t kNone = Actor::kChrIdNone;

// Global 0 counts the runs of "Init", global 1 those of "AnimeClipTable", which registers one clip
// of the default group.
std::string AniScript() {
  return "global inits\nglobal tables\n"
         "function AnimeClipTable\n  push_global 1\n  push 1\n  add\n  pop_global 1\n"
         "  push \"\"\n  push \"\"\n  push \"AniWait\"\n  push \"anim_hero_wait\"\n  push 1\n"
         "  command 1 " + std::to_string(tenvo::script::CommandChr::kAddAnimeClip) + " 5\n  drop_values 5\n  return\n"
         "function Init\n  push_global 0\n  push 1\n  add\n  pop_global 0\n  return\n";
}

int32_t Global(const vrx::script::Script* script, uint32_t index) {
  return vrx::script::Value(script->GetGlobalValues()[index]).GetInt();
}

class CharaSetupTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    WriteCharaModel("hero", {1.5f, {}, true, false});
    WriteClipFile("anim_hero_wait");
    WriteScript("ani/hero", AniScript());
    WriteScript("ani/chr_empty", "function Init\n  return\n");
    WriteScript("ai/ai_heroai", "function Main\n  return\n");
    WriteScript("ai/ai_default", "function Main\n  return\n");
  }
  // A chara set up now, owned by the test.
  std::unique_ptr<Actor> Make(uint32_t id, uint32_t kind, uint32_t nameId = kNone, bool delay = false) {
    auto chara = std::make_unique<Actor>();
    chara->Setup(id, kind, delay, "", "", 0, nameId, nullptr);
    return chara;
  }
  static const char* ThreadName(const Actor& chara, uint32_t index) {
    return static_cast<const vrx::script::Thread*>(chara.scriptThreads[index])->GetName();
  }
};

TEST_F(CharaSetupTest, ASecondLoadWithoutReloadFailsAndChangesNothing) {
  LoadNames({{5, "Hero", "hero", "hero", "HeroStatus"}});
  LoadStatus({{"HeroStatus", "", "", "", "heroai", 0.3f, 0.0f, 1.7f, 0.85f}});
  auto hero = Make(5, tenvo::chara::kCharaKindPlayer);
  ASSERT_TRUE(hero->loaded.load());
  ASSERT_NE(hero->aniScript, nullptr);
  EXPECT_EQ(Global(hero->aniScript, 0), 1);
  vrx::ModelInstance* instance = hero->modelInstance;
  const int modelReferences = References("hero", vrx::kResourceTypeModel);
  capture_.Clear();

  EXPECT_FALSE(hero->LoadChara(false, nullptr));
  EXPECT_NE(Log().find("キャラの読み込みが複数回行われている！(chrid = 5)"), std::string::npos);
  EXPECT_EQ(hero->modelInstance, instance);
  EXPECT_EQ(References("hero", vrx::kResourceTypeModel), modelReferences);
  EXPECT_EQ(Global(hero->aniScript, 0), 1);  // no second "Init"
  EXPECT_EQ(hero->clips.GetCount(), 1u);
}

TEST_F(CharaSetupTest, ACharaWhoseTablesGiveNoAssetDoesNotLoad) {
  LoadNames({{6, "Nobody", "", "", "NobodyStatus"}});
  LoadStatus({{"NobodyStatus"}});
  auto nobody = Make(6, tenvo::chara::kCharaKindNpc);
  EXPECT_FALSE(nobody->loaded.load());
  EXPECT_EQ(nobody->modelInstance, nullptr);
  EXPECT_NE(Log().find("キャラのアセット名が特定できません"), std::string::npos);
  // An asset name too long for its buffer is refused, not cut to another name.
  capture_.Clear();
  Actor lengthy;
  lengthy.Setup(40, tenvo::chara::kCharaKindNpc, false, std::string(40, 'h').c_str(), "", 0, kNone, nullptr);
  EXPECT_FALSE(lengthy.loaded.load());
  EXPECT_TRUE(lengthy.assetName.IsEmpty());
  EXPECT_NE(Log().find("does not fit its buffer; refused"), std::string::npos);
}

// The owner's name row asks for a popup-face double: a kind-4 chara of the same model that runs
// no script, has no threads and keeps its solvers at weight 0.
TEST_F(CharaSetupTest, APopupFaceDoubleHasNoThreadsNoInitAndSolversAtZero) {
  LoadNames({{5, "Hero", "hero", "hero", "", "F"}});
  LoadPopupFaces({{.id = 0xFFFF, .node = "root", .idleClip = "idle"}, {.id = 5, .node = "Head", .idleClip = "smile"}});
  auto hero = Make(5, tenvo::chara::kCharaKindPlayer);
  ASSERT_TRUE(hero->loaded.load());
  Actor* face = hero->subChara;
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->owner, hero.get());
  EXPECT_EQ(face->kind, tenvo::chara::kCharaKindSubChara);
  EXPECT_TRUE(face->loaded.load());
  for (auto* thread : face->scriptThreads) EXPECT_EQ(thread, nullptr);
  EXPECT_EQ(face->aniScript, nullptr);
  EXPECT_EQ(Global(hero->aniScript, 0), 1);  // the owner's "Init" only
  EXPECT_EQ(face->dynamicBoneModifier, nullptr);
  EXPECT_EQ(face->charaFlags & 0x1Cu, 0x1Cu);
  ASSERT_FALSE(face->modelInstance->GetIKSolvers().IsEmpty());
  for (vrx::IKSolver* solver : face->modelInstance->GetIKSolvers()) {
    EXPECT_EQ(solver->GetWeight().current, 0.0f);
    EXPECT_EQ(solver->GetWeight().target, 0.0f);
  }
  // The double's row by its id, shared with the owner; its node found in the model.
  ASSERT_NE(face->popupFaceParam, nullptr);
  EXPECT_STREQ(face->popupFaceParam->idleClip, "smile");
  EXPECT_EQ(hero->popupFaceParam, face->popupFaceParam);
  EXPECT_NE(face->popupFaceNode, nullptr);
  EXPECT_EQ(References("hero", vrx::kResourceTypeModel), 2);
}

TEST_F(CharaSetupTest, ANameTableIdStandsForTheCharaUntilSetUpEnds) {
  // The model of row 7 is missing, so the load reports the id it runs under.
  LoadNames({{7, "Seven", "absent_model"}});
  struct Case {
    uint32_t id;
    const char* thread;  // local charas name their threads after the name-table id
  };
  for (const Case c : {Case{22003, "CHR007_THREAD_0"}, Case{30, "CHR030_THREAD_0"}}) {
    SCOPED_TRACE(c.id);
    capture_.Clear();
    auto chara = Make(c.id, tenvo::chara::kCharaKindNpc, 7);
    EXPECT_NE(Log().find("キャラのアセット読み込みに失敗(chrid = 7)"), std::string::npos);
    ASSERT_NE(chara->nameRow, nullptr);
    EXPECT_EQ(chara->nameRow->id, 7);
    EXPECT_EQ(chara->chrId, c.id);
    EXPECT_STREQ(ThreadName(*chara, Actor::THREAD_0), c.thread);
  }
}

TEST_F(CharaSetupTest, ADelayLoadedCharaIsHiddenAndHasNoModel) {
  LoadNames({{5, "Hero", "hero", "hero"}});
  auto hero = Make(5, tenvo::chara::kCharaKindNpc, kNone, true);
  EXPECT_FALSE(hero->loaded.load());
  EXPECT_EQ(hero->GetFlags() & (vrx::kActorDraw | vrx::kActorCollide), 0u);
  EXPECT_EQ(hero->modelInstance, nullptr);
  EXPECT_EQ(hero->modelResource, nullptr);
  EXPECT_EQ(References("hero", vrx::kResourceTypeModel), 0);
  EXPECT_NE(hero->scriptThreads[Actor::THREAD_0], nullptr);
  EXPECT_EQ(hero->delayLoadStates.GetRequestedState(), 0);
  // Its load comes later, and then with the model released at once with its last reference.
  ASSERT_TRUE(hero->LoadChara(false, nullptr));
  EXPECT_NE(hero->modelInstance, nullptr);
}

TEST_F(CharaSetupTest, HeadHeightFromTheHeadNodeElseTheStatusRowElseDefault) {
  WriteCharaModel("headless", {});
  LoadNames({{1, "A", "hero"}, {2, "B", "headless", "", "Tall"}, {3, "C", "headless"}});
  LoadStatus({{"Tall", "", "", "", "", 0.0f, 0.0f, 1.25f}});
  const struct {
    uint32_t id;
    float head;
  } cases[] = {{1, 1.5f}, {2, 1.25f}, {3, 1.6f}};
  for (const auto& c : cases) {
    auto chara = Make(c.id, tenvo::chara::kCharaKindNpc);
    ASSERT_TRUE(chara->loaded.load()) << c.id;
    EXPECT_FLOAT_EQ(chara->headHeight, c.head) << c.id;
    EXPECT_FLOAT_EQ(chara->legLength, 0.8f) << c.id;
  }
}

// Models without colliders of their own collide with the status row's shapes: a main collider of
// the radius and, with a map radius, a capsule against the map.
TEST_F(CharaSetupTest, StatusRowsGiveTheCollidersOfModelsWithoutAny) {
  LoadNames({{1, "Npc", "hero", "", "Npc"}, {2, "Beast", "hero", "", "Beast"}, {3, "Pillar", "hero", "", "Pillar"}});
  LoadStatus({{"Npc", "", "", "", "", 0.4f, 0.0f, 1.7f, 0.85f},
              {"Beast", "", "", "", "", 0.0f, 0.5f, 2.0f, 1.0f},
              {"Pillar", "C", "", "", "", 0.4f, 0.0f, 1.0f, 0.5f}});
  auto npc = Make(1, tenvo::chara::kCharaKindNpc);
  vrx::Collider* main = npc->GetMainCollider();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->kind, vrx::Collider::kKindCapsule);
  EXPECT_EQ(main->group, 0x40000000u);
  EXPECT_EQ(main->mask & ~0x40000000u, 0x80000010u);  // the kind's mask; bit 30 follows the flags
  EXPECT_EQ(npc->mapCollider, main);
  EXPECT_EQ(main->priority, 10);  // an NPC without a placement
  EXPECT_GT(npc->colliderArea, 0.0f);

  // Without a radius the map radius makes both; the monster's masks carry its class.
  auto beast = Make(2, tenvo::chara::kCharaKindMonster);
  ASSERT_NE(beast->GetMainCollider(), nullptr);
  EXPECT_EQ(beast->GetMainCollider()->mask & ~0x40000000u, 0x00000000u);  // the map radius' mask
  ASSERT_EQ(beast->GetExtraColliders().GetCount(), 1u);
  vrx::Collider* map = beast->GetExtraColliders()[0];
  EXPECT_EQ(beast->mapCollider, map);
  EXPECT_EQ(map->group, 0x20000000u);
  EXPECT_EQ(map->mask, 0x80000090u);
  EXPECT_FLOAT_EQ(static_cast<vrx::CapsuleCollider*>(map)->radius, 0.5f);
  EXPECT_EQ(beast->GetMainCollider()->priority, 20);

  // A cylinder needs a map radius.
  capture_.Clear();
  auto pillar = Make(3, tenvo::chara::kCharaKindNpc);
  EXPECT_NE(Log().find("Cフラグを入力したらマップあたり半径を入力してくださいPillar"), std::string::npos);
  EXPECT_EQ(pillar->GetMainCollider()->kind, vrx::Collider::kKindCapsule);

  // A model's own collider wins over the row.
  WriteCharaModel("bodied", {1.5f, {}, false, true});
  Actor bodied;
  bodied.Setup(4, tenvo::chara::kCharaKindMonster, false, "bodied", "Npc", 0, kNone, nullptr);
  vrx::Collider* own = bodied.GetMainCollider();
  ASSERT_NE(own, nullptr);
  EXPECT_FLOAT_EQ(static_cast<vrx::CapsuleCollider*>(own)->radius, 0.3f);
  EXPECT_EQ(own->mask & ~0x40000000u, 0x80000090u);
  EXPECT_TRUE(bodied.GetExtraColliders().IsEmpty());
  EXPECT_EQ(bodied.mapCollider, own);
}

TEST_F(CharaSetupTest, ScriptNamesThatDoNotFitOrLeaveTheirFolderFallBack) {
  const std::string longName(60, 'n');
  LoadNames({{1, "Long", "hero", longName}, {2, "Away", "hero", "../hero"}, {3, "Gone", "hero", "missing"},
             {4, "Fighter", "hero", "hero", "Fighter"}, {5, "Short", "hero", "hero", "Short"},
             {6, "Stray", "hero", "hero", "Stray"}, {7, "Escape", "hero", "hero", "Escape"}});
  LoadStatus({{"Fighter", "", "", "", "heroai"},
               {"Short", "", "", "", "abcd"},
               {"Stray", "", "", "", "nowhere"},
               {"Escape", "", "", "", "x/../../ai/ai_heroai"}});
  const struct {
    uint32_t id;
    uint32_t kind;
    const char* ani;
    const char* ai;  // "" for none
    const char* message;
  } cases[] = {
      {1, 0, "ani/chr_empty", "", "the name ani/nnnn"},
      {2, 0, "ani/chr_empty", "", "Refused data path"},
      {3, 0, "ani/chr_empty", "", nullptr},
      {4, 1, "ani/hero", "ai/ai_heroai", nullptr},
      {5, 1, "ani/hero", "", nullptr},  // four characters or fewer load no AI
      {6, 2, "ani/hero", "ai/ai_default", nullptr},
      {7, 2, "ani/hero", "ai/ai_default", "Refused data path"},  // a name leaving the AI folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    capture_.Clear();
    auto chara = Make(c.id, c.kind);
    ASSERT_NE(chara->aniScript, nullptr);
    EXPECT_STREQ(chara->aniScript->GetName(), c.ani);
    if (c.ai[0] == '\0') {
      EXPECT_EQ(chara->aiScript, nullptr);
    } else {
      ASSERT_NE(chara->aiScript, nullptr);
      EXPECT_STREQ(chara->aiScript->GetName(), c.ai);
    }
    if (c.message != nullptr) {
      EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
    }
  }
}

TEST_F(CharaSetupTest, PlayableKindsTakeTheirRosterStatusOthersTheirOwn) {
  LoadNames({{5, "Hero", "hero", "hero", "", "", 3}, {9, "Guest", "hero", "hero"}});
  save_->roster[3].chrId = 5;
  auto hero = Make(5, tenvo::chara::kCharaKindPartyMember);
  ASSERT_NE(hero->battleObject, nullptr);
  EXPECT_EQ(hero->battleObject->GetStatus(), &save_->roster[3]);
  EXPECT_EQ(hero->ownBattleStatus, nullptr);
  auto guest = Make(9, tenvo::chara::kCharaKindReserve);
  ASSERT_NE(guest->battleObject, nullptr);
  EXPECT_EQ(guest->battleObject->GetStatus(), guest->ownBattleStatus);
  EXPECT_EQ(guest->ownBattleStatus->chrId, 9);
  // A second request keeps the first battle side.
  tenvo::battle::Object* first = guest->battleObject;
  guest->CreateBattleObject(&save_->roster[3]);
  EXPECT_EQ(guest->battleObject, first);
  // NPCs have none.
  EXPECT_EQ(Make(9, tenvo::chara::kCharaKindNpc)->battleObject, nullptr);
}

TEST_F(CharaSetupTest, KindChangesOutsideThePlayableKindsOnlyClearTheMapColliderBit) {
  LoadNames({{5, "Hero", "hero", "hero", "Hero"}});
  LoadStatus({{"Hero", "", "", "", "", 0.3f, 0.25f, 1.7f, 0.85f}});
  auto hero = Make(5, tenvo::chara::kCharaKindPlayer);
  ASSERT_NE(hero->mapCollider, nullptr);
  EXPECT_NE(hero->mapCollider->mask & Actor::kMapColliderPlayerBit, 0u);  // the player's, outside battle
  for (uint32_t kind : {tenvo::chara::kCharaKindNpc, tenvo::chara::kCharaKindMenu}) {
    SCOPED_TRACE(kind);
    hero->mapCollider->mask |= Actor::kMapColliderPlayerBit;
    const uint32_t mask = hero->mapCollider->mask;
    const uint32_t flags = hero->charaFlags;
    const int32_t priority = hero->GetMainCollider()->priority;
    hero->ChangeKind(kind, 0);
    EXPECT_EQ(hero->kind, tenvo::chara::kCharaKindPlayer);
    EXPECT_EQ(hero->charaFlags, flags);
    EXPECT_EQ(hero->GetMainCollider()->priority, priority);
    EXPECT_EQ(hero->mapCollider->mask, mask & ~Actor::kMapColliderPlayerBit);
  }
  // To a party member: its flag, its priority, and the bit stays clear.
  hero->ChangeKind(tenvo::chara::kCharaKindPartyMember, 0);
  EXPECT_EQ(hero->kind, tenvo::chara::kCharaKindPartyMember);
  EXPECT_NE(hero->charaFlags & tenvo::chara::CharaFlags::kPartyMember, 0u);
  EXPECT_EQ(hero->GetMainCollider()->priority, -10);
  EXPECT_EQ(hero->mapCollider->mask & Actor::kMapColliderPlayerBit, 0u);
  // To a reserve member: reset and disabled.
  hero->ChangeKind(tenvo::chara::kCharaKindReserve, 0);
  EXPECT_NE(hero->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
  EXPECT_NE(hero->GetFlags() & vrx::kActorNoUpdate, 0u);
}

TEST_F(CharaSetupTest, KindDefaultsAfterAnEvent) {
  const struct {
    uint32_t kind;
    int32_t mode;
    bool apply;
    uint32_t flags;
  } cases[] = {
      {tenvo::chara::kCharaKindPlayer, 1, true, 0x0},   {tenvo::chara::kCharaKindPartyMember, 2, false, 0x100},
      {tenvo::chara::kCharaKindReserve, 1, true, 0x1},  {tenvo::chara::kCharaKindNpc, 2, false, 0x42},
      {tenvo::chara::kCharaKindNpc, 1, false, 0x100042}, {tenvo::chara::kCharaKindMonster, 1, false, 0x42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.mode);
    Actor chara;
    chara.kind = c.kind;
    chara.SetCharaFlags(0x42);
    chara.ApplyKindDefaults(c.mode, c.apply);
    EXPECT_EQ(chara.charaFlags, c.flags);
  }
}

TEST_F(CharaSetupTest, DestroyingALoadedCharaGivesBackEveryResource) {
  LoadNames({{5, "Hero", "hero", "hero", "Hero", "F"}});
  LoadStatus({{"Hero", "", "", "", "heroai", 0.3f, 0.0f, 1.7f, 0.85f}});
  // The test holds one reference of its own on the model, so that "before" is not just none.
  vrx::Model* held = cache_->LoadModel("hero", 0);
  ASSERT_NE(held, nullptr);
  const struct {
    const char* name;
    uint32_t type;
    int whileLoaded;
  } resources[] = {
      {"hero", vrx::kResourceTypeModel, 3},  // the test, the chara and its popup-face double
      {"anim_hero_wait", vrx::kResourceTypeModel, 1},
      {"script/ani/hero.dat", vrx::kResourceTypeBinaryResource, 1},
      {"script/ai/ai_heroai.dat", vrx::kResourceTypeBinaryResource, 1},
  };
  int before[4];
  for (int i = 0; i < 4; ++i) before[i] = References(resources[i].name, resources[i].type);
  auto* hero = new Actor;
  hero->Setup(5, tenvo::chara::kCharaKindPlayer, false, "", "", 0, kNone, nullptr);
  ASSERT_TRUE(hero->loaded.load());
  for (const auto& r : resources) EXPECT_EQ(References(r.name, r.type), r.whileLoaded) << r.name;
  delete hero;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(References(resources[i].name, resources[i].type), before[i]) << resources[i].name;
  cache_->Release(held);
}

// The face model comes from the name row, else from the status row; the face starts at its default
// expression, which runs the ani script's "DefaultFace" (again at each reset and after an event),
// and the popup-face double gets a face of the same model. Unloading gives every face model back.
TEST_F(CharaSetupTest, TheNameRowElseTheStatusRowNamesTheFaceModel) {
  WriteClipFile("face_name");
  WriteClipFile("face_status");
  WriteScript("ani/facer",
              "global faces\nfunction AnimeClipTable\n  return\nfunction Init\n  return\n"
              "function DefaultFace\n  push_global 0\n  push 1\n  add\n  pop_global 0\n  return\n");
  NameRow hero(5, "Hero", "hero", "facer", "HeroStatus", "F");
  hero.faceAsset = "face_name";
  NameRow other(6, "Other", "hero", "facer", "OtherStatus");
  NameRow missing(8, "Missing", "hero", "facer");
  missing.faceAsset = "face_absent";
  LoadNames({hero, other, {7, "Plain", "hero", "facer"}, missing});
  StatusRow heroStatus("HeroStatus");
  heroStatus.faceAsset = "face_status";
  StatusRow otherStatus("OtherStatus");
  otherStatus.faceAsset = "face_status";
  LoadStatus({heroStatus, otherStatus});

  auto withFace = Make(5, tenvo::chara::kCharaKindPlayer);
  ASSERT_NE(withFace->faceController, nullptr);
  const tenvo::chara::FaceController& face = *withFace->faceController;
  EXPECT_EQ(face.owner, withFace.get());
  ASSERT_NE(face.faceModel, nullptr);
  EXPECT_STREQ(face.faceModel->GetName(), "face_name");
  // The model lacks the pose clips, so the face model's curves give them.
  const tenvo::chara::FaceController::PartController& eyes = *face.parts[tenvo::chara::kFaceEyeBall];
  ASSERT_EQ(eyes.clipCount, 10u);
  EXPECT_GE(eyes.clips[0], 0);
  EXPECT_EQ(Global(withFace->aniScript, 0), 1);
  ASSERT_NE(withFace->subChara, nullptr);
  ASSERT_NE(withFace->subChara->faceController, nullptr);
  EXPECT_EQ(withFace->subChara->faceController->faceModel, face.faceModel);
  EXPECT_EQ(References("face_name", vrx::kResourceTypeModel), 2);
  EXPECT_EQ(References("face_status", vrx::kResourceTypeModel), 0);
  withFace->Reset(0x2);
  EXPECT_EQ(Global(withFace->aniScript, 0), 2);
  withFace->ApplyKindDefaults(1, false);
  EXPECT_EQ(Global(withFace->aniScript, 0), 3);

  auto fromStatus = Make(6, tenvo::chara::kCharaKindPlayer);
  ASSERT_NE(fromStatus->faceController, nullptr);
  EXPECT_STREQ(fromStatus->faceController->faceModel->GetName(), "face_status");
  EXPECT_EQ(Make(7, tenvo::chara::kCharaKindPlayer)->faceController, nullptr);
  auto absent = Make(8, tenvo::chara::kCharaKindPlayer);
  EXPECT_TRUE(absent->loaded.load());
  EXPECT_EQ(absent->faceController, nullptr);

  withFace->UnloadChara(false);
  fromStatus.reset();
  EXPECT_EQ(References("face_name", vrx::kResourceTypeModel), 0);
  EXPECT_EQ(References("face_status", vrx::kResourceTypeModel), 0);
}

// The field keeps a party chara's model and default clips across a map change through the
// references the chara hands it.
TEST_F(CharaSetupTest, CollectedResourcesAreReferencedOncePerList) {
  LoadNames({{5, "Hero", "hero", "hero"}});
  auto hero = Make(5, tenvo::chara::kCharaKindPlayer);
  vrx::Array<vrx::ResourceBase*> kept;
  hero->CollectResources(kept);
  hero->CollectResources(kept);
  ASSERT_EQ(kept.GetCount(), 2u);
  EXPECT_EQ(kept[0], hero->modelResource);
  EXPECT_EQ(kept[1], hero->clips[0].resource);
  EXPECT_EQ(References("hero", vrx::kResourceTypeModel), 2);
  EXPECT_EQ(References("anim_hero_wait", vrx::kResourceTypeModel), 2);
  for (vrx::ResourceBase* resource : kept) cache_->Release(resource);
  // A hidden chara hands nothing over.
  vrx::Array<vrx::ResourceBase*> none;
  hero->SetCharaFlags(tenvo::chara::CharaFlags::kNoDraw);
  hero->CollectResources(none);
  EXPECT_TRUE(none.IsEmpty());
}

// Unloading keeps the chara's set-up: it loads again, and a model-only reload keeps its scripts.
TEST_F(CharaSetupTest, UnloadingKeepsTheSetUpAndAReloadKeepsTheScripts) {
  LoadNames({{5, "Hero", "hero", "hero"}});
  auto hero = Make(5, tenvo::chara::kCharaKindPlayer);
  vrx::script::Script* script = hero->aniScript;
  hero->UnloadChara(true);
  EXPECT_TRUE(hero->loaded.load());
  EXPECT_EQ(hero->modelInstance, nullptr);
  EXPECT_TRUE(hero->LoadChara(true, nullptr));
  EXPECT_EQ(hero->aniScript, script);
  EXPECT_EQ(hero->clips.GetCount(), 1u);
  EXPECT_EQ(hero->clips[0].modelIndex, -1);
  hero->UnloadChara(false);
  EXPECT_FALSE(hero->loaded.load());
  EXPECT_EQ(hero->aniScript, nullptr);
  EXPECT_EQ(hero->clips.GetCount(), 0u);
  EXPECT_EQ(References("hero", vrx::kResourceTypeModel), 0);
  ASSERT_TRUE(hero->LoadChara(false, nullptr));
  EXPECT_EQ(Global(hero->aniScript, 0), 1);
}

}  // namespace
}  // namespace chara_setup_test

// The sample content's humanoid and monster as the game's charas load them: each of the humanoid's
// four colourings is the model of a chara, with the head height, stride and points the chara
// reads from its skeleton; the humanoid's clips, registered by name as an ani script registers
// them, play on every one, and the monster's on the monster; and the shared material libraries
// give each its three looks, which cover every part.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_model_part_set.h"
#include "chara/model/chara_shared_resources.h"
#include "chara/motion/chara_animation_controller.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "graphics/manager/graphics_material.h"
#include "graphics/visibility/graphics_mesh_instance.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "tenvo/support/field/chara_fixture.h"
#include "tenvo/support/sample_content.h"

namespace chara_sample_models_test {
namespace {

using tenvo::chara::Actor;

// A clip under the name an Ani function plays it by, with a joint it holds turned after its first
// tenth of a second.
struct Clip {
  const char* file;
  const char* name;
  const char* joint;
};
const Clip kHumanoidClips[] = {
    {"chr000_idle", "AniWait", "LeftArm"},  {"chr000_walk", "AniWalk", "LeftUpLeg"},
    {"chr000_run", "AniRun", "LeftUpLeg"},  {"chr000_turn", "AniTurn", "LeftUpLeg"},
    {"chr000_talk", "AniTalk", "RightForeArm"},
};
const Clip kMonsterClips[] = {
    {"mon000_idle", "AniWait", "Jaw"},
    {"mon000_walk", "AniWalk", "LeftFrontLeg"},
    {"mon000_run", "AniRun", "LeftFrontLeg"},
    {"mon000_attack", "AniFieldAttack", "Jaw"},
};

// Plays every clip on the chara: each turns its joint away from its rest, which is no turn.
void ExpectClipsPlay(Actor& chara, const Clip* clips, size_t count, const std::string& log) {
  vrx::DAGNode* root = chara.modelInstance->GetRoot();
  ASSERT_NE(root, nullptr);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(clips[i].file);
    chara.AddClip(0, clips[i].file, clips[i].name, "", "", true);
    ASSERT_TRUE(chara.animationController->Play(clips[i].name, 0.0f, 0x1, 0, true)) << log;
    chara.UpdateModel(0.1f);
    const vrx::DAGNode* joint = root->Find(clips[i].joint);
    ASSERT_NE(joint, nullptr);
    EXPECT_LT(std::fabs(joint->transform.rotation.w), 0.99999f);
  }
}

class SampleCharaModelsTest : public chara_test::CharaFixture {
 protected:
  // The game's materials and mesh instances, as the program makes them: a part's material
  // instance is where a look takes over.
  void SetUp() override {
    CharaFixture::SetUp();
    vrx::ModelMaterialFactory::Install(&materials_);
    vrx::MeshInstanceFactory::Install(&meshes_);
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleModels(nullptr, &error)) << error;
    WriteScript("ani/chr_empty", "function Init\n  return\n");
    WriteScript("ai/ai_default", "function Main\n  return\n");
  }
  void TearDown() override {
    vrx::MeshInstanceFactory::Install(nullptr);
    CharaFixture::TearDown();
  }

  tenvo::graphics::ModelMaterialFactory materials_;
  tenvo::graphics::MeshInstanceFactory meshes_;
};

// A chara of the name row set up (and so loaded) now.
std::unique_ptr<Actor> LoadChara(uint32_t id, uint32_t kind) {
  auto chara = std::make_unique<Actor>();
  chara->Setup(id, kind, false, "", "", 0, Actor::kChrIdNone, nullptr);
  return chara;
}

TEST_F(SampleCharaModelsTest, EveryColouringOfTheHumanoidLoadsAsACharaAndPlaysItsClips) {
  LoadNames({{0, "Aster", "chr000"}, {1, "Brenna", "chr001"}, {2, "Corin", "chr002"}, {100, "Villager", "chr100"}});
  for (uint32_t id : {0u, 1u, 2u, 100u}) {
    SCOPED_TRACE(id);
    capture_.Clear();
    auto chara = LoadChara(id, tenvo::chara::kCharaKindNpc);
    ASSERT_TRUE(chara->loaded.load()) << Log();
    EXPECT_EQ(Log().find("失敗"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("not found"), std::string::npos) << Log();
    // The skeleton's rest heights: the head at 1.52, the knee ("LeftLeg") at 0.47.
    EXPECT_NEAR(chara->headHeight, 1.52f, 1e-5f);
    EXPECT_NEAR(chara->legLength, 0.47f, 1e-5f);
    EXPECT_NE(chara->headPointNode, nullptr);
    EXPECT_NE(chara->emotionPointNode, nullptr);
    EXPECT_NE(chara->centerPointNode, nullptr);
    ExpectClipsPlay(*chara, kHumanoidClips, std::size(kHumanoidClips), Log());
  }
}

TEST_F(SampleCharaModelsTest, TheMonsterLoadsAsACharaAndPlaysItsClips) {
  LoadNames({{300, "Beetle", "mon000"}});
  auto monster = LoadChara(300, tenvo::chara::kCharaKindNpc);
  ASSERT_TRUE(monster->loaded.load()) << Log();
  EXPECT_EQ(Log().find("not found"), std::string::npos) << Log();
  EXPECT_NEAR(monster->headHeight, 0.4f, 1e-5f);  // its "Head" node
  ExpectClipsPlay(*monster, kMonsterClips, std::size(kMonsterClips), Log());
}

TEST_F(SampleCharaModelsTest, TheMaterialLibrariesGiveEveryPartOfTheirCharasTheThreeLooks) {
  tenvo::chara::SharedCharaResources shared;
  shared.Load();
  ASSERT_EQ(shared.materialLibraries.GetCount(), 2u);
  for (const tenvo::chara::MaterialLibraryEntry& entry : shared.materialLibraries) {
    for (uint32_t look = 1; look < tenvo::chara::MaterialLibraryEntry::kLookCount; ++look) {
      EXPECT_NE(entry.looks[look], nullptr) << entry.model->GetName() << " " << look;
    }
  }
  tenvo::chara::InstallSharedCharaResources(&shared);
  LoadNames({{1, "Brenna", "chr001", "", "Brenna"}, {300, "Beetle", "mon000", "", "Beetle"}});
  LoadTable(tenvo::datatable::kHolderStatus, "StatusParam", 416,
            {chara_test::Row().Str(0, "Brenna").Str(48, "chrm000_mat").F32(88, 1.0f).F32(92, 1.0f),
             chara_test::Row().Str(0, "Beetle").Str(48, "monm000_mat").F32(88, 1.0f).F32(92, 1.0f)});
  for (uint32_t id : {1u, 300u}) {
    SCOPED_TRACE(id);
    auto chara = LoadChara(id, tenvo::chara::kCharaKindNpc);
    ASSERT_TRUE(chara->loaded.load()) << Log();
    uint64_t parts = 0;
    for (const vrx::MeshInstance* mesh : chara->modelInstance->GetMeshInstances()) parts += mesh->GetPartInstances().GetCount();
    for (uint32_t look = 1; look < tenvo::chara::MaterialLibraryEntry::kLookCount; ++look) {
      capture_.Clear();
      chara->SetMaterialOverride(look);
      const tenvo::ModelPartSet::Part* part = chara->modelPartSet->FindPart(tenvo::ModelPartSet::kMaterialPartKey);
      ASSERT_NE(part, nullptr) << look;
      EXPECT_EQ(part->bindings.GetCount(), parts) << look;
      EXPECT_EQ(Log(), "") << look;
    }
  }
  tenvo::chara::InstallSharedCharaResources(nullptr);
  for (const tenvo::chara::MaterialLibraryEntry& entry : shared.materialLibraries) {
    vrx::ResourceCache::GetInstance()->Release(entry.model);
  }
}

}  // namespace
}  // namespace chara_sample_models_test

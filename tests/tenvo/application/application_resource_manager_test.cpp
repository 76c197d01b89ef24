/*
 * Checks that a resource manager fills a shared character block and a menu cube from a partly
 * populated set of assets, and that destroying it gives back the references it holds. The fixture
 * writes small textures and models before each test; Load() picks them up, and the tests read the
 * resulting slots and the reference counts in the cache. The last test skips Load() and fills the
 * manager's fields by hand, which covers destruction without the block.
 */
#include "application/application_resource_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chara/model/chara_shared_resources.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model.h"
#include "core/graphics/render_resource.h"
#include "tools/model_writer/model_writer_file.h"
#include "vrx/core/resource/resource_fixture.h"

namespace application_resource_manager_test {
namespace {

using tenvo::chara::SharedCharaResources;

// Files for part of the shared names: the missing ones show that a failed load leaves its slot
// empty and is skipped at shut-down.
class ResourceManagerTest : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    // Index 2 of the cheek textures is expected to be null only because "cheek_a_03_a" is absent
    // here.
    for (const char* name :
         {"cheek_a_01", "cheek_a_02_a", "cheek_a_04_a", "cheek_a_05_a", "cheek_a_06_a", "_cube_menu"}) {
      WriteTexture(name, 4, 4);
    }
    // Load() takes no reference to "extra"; the destruction tests load it themselves and hand it
    // to the manager.
    for (const char* name :
         {"chrm000_mat", "ef_obj_a330", "ef_obj_a332", "ef_obj_a336", "ef_obj_a331", "extra"}) {
      WriteModel(name);
    }
  }

  // The cache's reference count of a resource; -1 when the cache has no record of it.
  int RefCount(const char* name, uint32_t type) {
    // The -1 keeps "no record" apart from 0, a record nobody holds, which is what the destruction
    // tests expect.
    vrx::ResourceInfo* record = Find(name, type);
    return record != nullptr ? record->refCount.load() : -1;
  }
};

TEST_F(ResourceManagerTest, LoadFillsTheCharaBlockAndTheMenuCube) {
  tenvo::resource::Manager manager;
  manager.Load();
  SharedCharaResources* block = manager.characterResources;
  ASSERT_NE(block, nullptr);
  for (uint32_t i = 0; i < SharedCharaResources::kCheekTextureCount; ++i) {
    EXPECT_EQ(block->cheekTextures[i] == nullptr, i == 2) << i;  // "cheek_a_03_a" is missing
  }
  // A failed library adds no entry, whereas a failed texture leaves a null slot. The assertion
  // also guards the index below.
  ASSERT_EQ(block->materialLibraries.GetCount(), 1u);  // "monm000_mat" is missing
  EXPECT_STREQ(block->materialLibraries[0].model->GetName(), "chrm000_mat");
  // Each model fills two neighbouring slots, so the null pair at 4 and 5 is one missing model.
  // Slots from 10 up are outside this table and expected to be empty.
  const char* slots[] = {"ef_obj_a330", "ef_obj_a330", "ef_obj_a332", "ef_obj_a332", nullptr,
                         nullptr,       "ef_obj_a336", "ef_obj_a336", "ef_obj_a331", "ef_obj_a331"};
  for (uint32_t k = 0; k < SharedCharaResources::kEffectModelCount; ++k) {
    const char* expected = k < 10 ? slots[k] : nullptr;
    vrx::Model* model = block->effectModels[k];
    EXPECT_EQ(model != nullptr ? std::string(model->GetName()) : "", expected != nullptr ? expected : "")
        << k;
  }
  EXPECT_EQ(RefCount("ef_obj_a330", vrx::kResourceTypeModel), 2);  // one reference per slot
  // Face attach objects 200 to 219 take the slots; 210 and up find none.
  EXPECT_EQ(block->GetEffectModel(200), block->effectModels[0]);
  EXPECT_EQ(block->GetEffectModel(209), block->effectModels[9]);
  // 199 and 220 lie just outside the id range, while 210 and 219 map to slots the loop above found
  // empty. Both cases give null.
  for (int32_t id : {199, 210, 219, 220}) EXPECT_EQ(block->GetEffectModel(id), nullptr) << id;
  EXPECT_NE(manager.menuCube, nullptr);

  // Earlier output is dropped so that the message searched for below can only come from the second
  // Load(), which must keep the existing block.
  capture_.Clear();
  manager.Load();
  EXPECT_EQ(manager.characterResources, block);
  EXPECT_NE(capture_.Debugger().find("resource::Manager: the common resources are loaded already"),
            std::string::npos);
}

TEST_F(ResourceManagerTest, ALibraryLacksALookMaterialAndStillGetsAnEntry) {
  namespace mdl = tools::model;
  mdl::ModelFile file;
  // The order decides the result: a prefix match for "silhouette" would stop at index 0 instead of
  // 2, and a last-match search for "ice" would give 3 instead of 1.
  for (const char* name : {"silhouette_x", "ice", "silhouette", "ice"}) {
    mdl::MaterialRecord material;
    material.name = name;
    material.flags2 = vrx::Material::kFlagNoShaders;
    file.materials.push_back(material);
  }
  // The file has to exist before Load() runs, and it raises the library count from 1 to 2.
  WriteFile("asset/common/model/monm000_mat.mdl", mdl::WriteModelFile(file, mdl::FileDamage::None));
  tenvo::resource::Manager manager;
  manager.Load();
  SharedCharaResources* block = manager.characterResources;
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->materialLibraries.GetCount(), 2u);
  const tenvo::chara::MaterialLibraryEntry& entry = block->materialLibraries[1];
  EXPECT_STREQ(entry.model->GetName(), "monm000_mat");
  const vrx::Array<vrx::Material*>& materials = entry.model->GetMaterials();
  ASSERT_EQ(materials.GetCount(), 4u);
  EXPECT_EQ(entry.looks[0], nullptr);
  // Pointers are compared, so a look must be the model's own material and not a copy.
  EXPECT_EQ(entry.looks[1], materials[1]);  // the first "ice"
  EXPECT_EQ(entry.looks[2], nullptr);       // no "stone"
  EXPECT_EQ(entry.looks[3], materials[2]);  // exactly "silhouette"
  // The library without any of them has an entry with no looks.
  for (vrx::Material* look : block->materialLibraries[0].looks) EXPECT_EQ(look, nullptr);
}

TEST_F(ResourceManagerTest, DestructionReleasesEachHeldResourceExactlyOnce) {
  auto* manager = new tenvo::resource::Manager;
  manager->Load();
  manager->models.PushBack(cache_->LoadModel("extra", 0));
  // The destructor has to pass over null entries in this list.
  manager->models.PushBack(nullptr);
  struct Held {
    const char* name;
    uint32_t type;
    int references;  // held by the manager
  };
  const Held held[] = {
      {"cheek_a_01", vrx::kResourceTypeTexture, 1}, {"cheek_a_06_a", vrx::kResourceTypeTexture, 1},
      {"chrm000_mat", vrx::kResourceTypeModel, 1},  {"ef_obj_a330", vrx::kResourceTypeModel, 2},
      {"ef_obj_a331", vrx::kResourceTypeModel, 2},  {"extra", vrx::kResourceTypeModel, 1},
      {"_cube_menu", vrx::kResourceTypeTexture, 1},
  };
  // Counts are checked before deletion too, so the zeros afterwards prove a real drop, such as 2
  // to 0 for "ef_obj_a330", which needs one release per slot.
  for (const Held& h : held) EXPECT_EQ(RefCount(h.name, h.type), h.references) << h.name;
  delete manager;
  for (const Held& h : held) EXPECT_EQ(RefCount(h.name, h.type), 0) << h.name;
  // The text means "reference count zero"; its absence backs up the counts in showing that nothing
  // was released too often.
  EXPECT_EQ(capture_.Debugger().find("参照数ゼロ"), std::string::npos);
}

TEST_F(ResourceManagerTest, WithoutTheCharaBlockOnlyTheModelsAndTheMenuCubeAreReleased) {
  // Another holder of a chara resource keeps its reference.
  vrx::Texture* cheek = cache_->LoadTexture("cheek_a_01", 0);
  auto* manager = new tenvo::resource::Manager;
  manager->models.PushBack(cache_->LoadModel("extra", 0));
  manager->menuCube = cache_->LoadTexture("_cube_menu", 0);
  delete manager;
  EXPECT_EQ(RefCount("extra", vrx::kResourceTypeModel), 0);
  EXPECT_EQ(RefCount("_cube_menu", vrx::kResourceTypeTexture), 0);
  EXPECT_EQ(RefCount("cheek_a_01", vrx::kResourceTypeTexture), 1);
  // This reference belongs to the test, so the test gives it back once the count has been checked.
  cache_->Release(cheek);
}

}  // namespace
}  // namespace application_resource_manager_test

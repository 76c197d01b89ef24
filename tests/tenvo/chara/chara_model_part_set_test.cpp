// The model part set over models loaded through the cache: parts bound by material name, the
// material-library look, the face texture override, and who gives the model references back.
#include "chara/model/chara_model_part_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "tools/model_writer/model_writer_file.h"
#include "vrx/core/resource/resource_fixture.h"

namespace chara_model_part_set_test {
namespace {

namespace mdl = tools::model;
using tenvo::ModelPartSet;

struct MaterialDecl {
  const char* name;
  uint32_t flags;  // the game's material flags
  uint32_t textureSlot;
};

// Model instances keep a list of their material instances when a material factory is installed,
// as the game's graphics manager does.
class PlainMaterials : public vrx::ModelMaterialFactory {
 public:
  vrx::Material* CreateMaterial() override { return new vrx::Material(); }
  vrx::MaterialInstance* CreateMaterialInstance(vrx::Material* material, int32_t option) override {
    return new vrx::MaterialInstance(material, option != 0);
  }
};

class ModelPartSetTest : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    vrx::ModelMaterialFactory::Install(&materials_);
    WriteTexture("tex", 4, 4);
    WriteTexture("swap", 4, 4);
    // The base: a skin part that takes looks, and the face.
    Write("body", {{"skin", 0x1, 0}, {"face", 0, 1}});
    Write("coat", {{"cloth", 0, 0}, {"skin", 0, 0}});
    Write("lib", {{"ice", 0, 0}, {"silhouette", 0, 0}});
    body_ = cache_->LoadModel("body", 0);
    ASSERT_NE(body_, nullptr);
    base_ = new vrx::ModelInstance(body_, 0);
  }
  void TearDown() override {
    delete base_;
    cache_->Release(body_);
    ResourceFixture::TearDown();
    vrx::ModelMaterialFactory::Install(nullptr);
  }

  // A model of one mesh with one part per material, each material with one texture at its slot.
  static void Write(const std::string& name, const std::vector<MaterialDecl>& materials) {
    mdl::ModelFile file;
    mdl::MeshRecord mesh;
    mesh.name = "mesh";
    for (uint32_t i = 0; i < materials.size(); ++i) {
      mdl::MaterialRecord material;
      material.name = materials[i].name;
      material.flags2 = vrx::Material::kFlagNoShaders | materials[i].flags;
      mdl::TextureRecord texture;
      texture.file = "tex";
      texture.slot = materials[i].textureSlot;
      material.textures.push_back(texture);
      file.materials.push_back(material);
      mdl::PartRecord part;
      part.material = i;
      mesh.parts.push_back(part);
    }
    file.meshes.push_back(mesh);
    WriteFile("asset/common/model/" + name + ".mdl", mdl::WriteModelFile(file, mdl::FileDamage::None));
  }

  int References(const char* name) {
    vrx::ResourceInfo* record = Find(name, vrx::kResourceTypeModel);
    return record != nullptr ? record->refCount.load() : 0;
  }
  vrx::MeshPartInstance* BasePart(uint64_t index) const { return base_->GetMeshInstances()[0]->GetPartInstances()[index]; }

  PlainMaterials materials_;
  vrx::Model* body_ = nullptr;
  vrx::ModelInstance* base_ = nullptr;
};

TEST_F(ModelPartSetTest, APartBindsByMaterialNameAndASecondOfItsKeyIsRefused) {
  ModelPartSet set(base_);
  ASSERT_TRUE(set.AddPart(10, cache_->LoadModel("coat", 0)));
  EXPECT_FALSE(set.AddPart(10, cache_->LoadModel("coat", 0)));
  EXPECT_EQ(References("coat"), 1);  // the refused reference went back
  ASSERT_TRUE(set.AddPart(5, cache_->LoadModel("lib", 0)));
  ASSERT_EQ(set.parts.GetCount(), 2u);
  EXPECT_EQ(set.parts[0]->key, 5);  // sorted by key
  ModelPartSet::Part* coat = set.FindPart(10);
  ASSERT_EQ(coat->bindings.GetCount(), 1u);  // only "skin" is in both
  EXPECT_EQ(coat->bindings[0].partInstance, 0);
  EXPECT_STREQ(coat->bindings[0].material->GetMaterial()->GetName(), "skin");
  EXPECT_TRUE(set.FindPart(5)->bindings.IsEmpty());

  set.Apply(nullptr);
  EXPECT_EQ(BasePart(0)->GetOverrideMaterialInstance(), nullptr);  // disabled until enabled
  coat->enabled = true;
  set.Apply(nullptr);
  EXPECT_EQ(BasePart(0)->GetOverrideMaterialInstance(), coat->bindings[0].material);
  EXPECT_EQ(BasePart(1)->GetOverrideMaterialInstance(), nullptr);

  // A copy loads the part anew and takes its enabled state.
  ModelPartSet other(base_);
  set.CopyPart(10, other);
  set.CopyPart(99, other);
  ASSERT_EQ(other.parts.GetCount(), 1u);
  EXPECT_TRUE(other.FindPart(10)->enabled);
  EXPECT_EQ(References("coat"), 2);

  set.RemovePart(77);
  EXPECT_EQ(set.parts.GetCount(), 2u);
  set.RemovePart(-1);
  EXPECT_TRUE(set.parts.IsEmpty());
  EXPECT_EQ(References("coat"), 1);
  EXPECT_EQ(References("lib"), 0);
}

TEST_F(ModelPartSetTest, TheLibraryPartReplacesTheFirstAndIsNeverReleasedBySet) {
  vrx::Model* library = cache_->LoadModel("lib", 0);
  ASSERT_NE(library, nullptr);
  {
    ModelPartSet set(base_);
    set.SetMaterialPart(library, "ice");
    ASSERT_EQ(set.parts.GetCount(), 1u);
    ModelPartSet::Part* ice = set.FindPart(ModelPartSet::kMaterialPartKey);
    EXPECT_TRUE(ice->enabled);
    ASSERT_EQ(ice->bindings.GetCount(), 1u);  // the skin takes looks, the face does not
    EXPECT_STREQ(ice->bindings[0].material->GetMaterial()->GetName(), "ice");

    set.SetMaterialPart(library, "silhouette");
    ASSERT_EQ(set.parts.GetCount(), 1u);
    ModelPartSet::Part* silhouette = set.FindPart(ModelPartSet::kMaterialPartKey);
    ASSERT_EQ(silhouette->bindings.GetCount(), 1u);
    EXPECT_STREQ(silhouette->bindings[0].material->GetMaterial()->GetName(), "silhouette");
    set.Apply(nullptr);
    EXPECT_EQ(BasePart(0)->GetOverrideMaterialInstance(), silhouette->bindings[0].material);

    // A look the library lacks binds nothing and says so.
    capture_.Clear();
    set.SetMaterialPart(library, "stone");
    EXPECT_TRUE(set.FindPart(ModelPartSet::kMaterialPartKey)->bindings.IsEmpty());
    EXPECT_NE(capture_.Debugger().find("ModelPartSet: the library lib has no material stone"), std::string::npos);
  }
  EXPECT_EQ(References("lib"), 1);
  cache_->Release(library);
}

TEST_F(ModelPartSetTest, TheFaceTextureOverridesOnlyAMaterialNamedFace) {
  vrx::Texture* swap = cache_->LoadTexture("swap", 0);
  ASSERT_NE(swap, nullptr);
  ModelPartSet set(base_);
  ASSERT_TRUE(set.SetFaceTexture(swap));
  ASSERT_TRUE(set.SetFaceTexture(swap));
  ASSERT_EQ(set.overrides.GetCount(), 1u);
  ModelPartSet::TextureOverride& face = *set.overrides[0];
  face.sampler = 2;
  vrx::MaterialInstance* material = base_->GetMaterialInstances()[static_cast<uint64_t>(face.material)];
  EXPECT_STREQ(material->GetMaterial()->GetName(), "face");
  const vrx::Texture* own = material->GetTextures()[0].texture;
  set.Apply(nullptr);
  EXPECT_EQ(material->GetTextures()[0].texture, swap);
  EXPECT_EQ(material->GetTextures()[0].filter, 2u);
  EXPECT_TRUE(set.RemoveOverrides());
  EXPECT_EQ(material->GetTextures()[0].texture, own);
  EXPECT_EQ(material->GetTextures()[0].filter, material->GetMaterial()->GetTextures()[0].filter);
  EXPECT_TRUE(set.overrides.IsEmpty());
  EXPECT_FALSE(set.RemoveOverrides());

  // "face_a" is not the face.
  Write("masked", {{"face_a", 0, 1}});
  vrx::Model* masked = cache_->LoadModel("masked", 0);
  ASSERT_NE(masked, nullptr);
  {
    vrx::ModelInstance instance(masked, 0);
    ModelPartSet other(&instance);
    EXPECT_FALSE(other.SetFaceTexture(swap));
    EXPECT_TRUE(other.overrides.IsEmpty());
  }
  cache_->Release(masked);
  cache_->Release(swap);
}

}  // namespace
}  // namespace chara_model_part_set_test

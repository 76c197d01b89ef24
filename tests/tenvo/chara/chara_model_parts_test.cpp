// The chara's model parts and material look: the look switch on the chara and its attach objects,
// adding parts by key, and the per-frame step that brings the render states of the material
// instances up to date for the dirty bits only.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/model/chara_shared_resources.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_base.h"
#include "core/resource/resource_cache.h"
#include "datatable/chara/datatable_chara.h"
#include "chara/model/chara_model_part_set.h"
#include "scenario/scenario_flags.h"

namespace chara_model_parts_test {
namespace {

using chara_test::Row;
using tenvo::ModelPartSet;
using tenvo::chara::Actor;
using tenvo::chara::AttachObject;


class CharaModelPartsTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    WriteCharaModel("body", {});
    WriteCharaModel("prop", {});
    WriteCharaModel("lib", {});
    WriteCharaModel("hair", {});
    LoadNames({{1, "Hero", "body", "", "Hero"}, {2, "Plain", "body", "", "Plain"}});
    LoadTable(tenvo::datatable::kHolderStatus, "StatusParam", 416,
              {Row().Str(0, "Hero").Str(48, "lib").F32(88, 1.0f).F32(92, 1.0f),
               Row().Str(0, "Plain").F32(88, 1.0f).F32(92, 1.0f)});
    vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
    library_ = cache->LoadModel("lib", 0);
    ASSERT_NE(library_, nullptr);
    ASSERT_FALSE(library_->GetMaterials().IsEmpty());
    // Ice and stone, but no silhouette.
    tenvo::chara::MaterialLibraryEntry entry;
    entry.model = library_;
    entry.looks[1] = library_->GetMaterials()[0];
    entry.looks[2] = library_->GetMaterials()[0];
    shared_.materialLibraries.PushBack(entry);
    tenvo::chara::InstallSharedCharaResources(&shared_);
  }
  void TearDown() override {
    tenvo::chara::InstallSharedCharaResources(nullptr);
    shared_.materialLibraries.Clear();
    vrx::ResourceCache::GetInstance()->Release(library_);
    CharaFixture::TearDown();
  }
  std::unique_ptr<Actor> Make(uint32_t id) {
    auto chara = std::make_unique<Actor>();
    chara->Setup(id, tenvo::chara::kCharaKindNpc, false, "", "", 0, Actor::kChrIdNone, nullptr);
    EXPECT_TRUE(chara->loaded.load());
    EXPECT_NE(chara->modelPartSet, nullptr);
    return chara;
  }
  // A material instance of the chara's model, made in code (the test models draw nothing), with
  // "shadowOffsetDistance_g" at 0.5 when asked; its translucency follows the chara's fade.
  vrx::MaterialInstance* AddMaterial(Actor& chara, bool shadowParam) {
    auto material = std::make_unique<vrx::Material>();
    if (shadowParam) {
      vrx::MaterialParam param;
      param.name = "shadowOffsetDistance_g";
      param.type = 0;
      const float value = 0.5f;
      std::memcpy(param.value, &value, sizeof(value));
      material->GetParams().PushBack(param);
    }
    auto* instance = new vrx::MaterialInstance(material.get(), true);
    instance->SetFadeFlags(vrx::MaterialInstance::kFadeFollowsAlpha);
    instance->SetSubPassMask(0x1 | 0x4);
    EXPECT_TRUE(chara.modelInstance->AddMaterialInstance(instance));
    materials_.push_back(std::move(material));
    return instance;
  }
  static float ShadowOffset(vrx::MaterialInstance& instance) {
    float value = 0.0f;
    std::memcpy(&value, instance.FindParam("shadowOffsetDistance_g")->value, sizeof(value));
    return value;
  }

  vrx::Model* library_ = nullptr;
  tenvo::chara::SharedCharaResources shared_;
  // Outlive the charas declared in the tests.
  std::vector<std::unique_ptr<vrx::Material>> materials_;
};

TEST_F(CharaModelPartsTest, LooksComeFromTheStatusRowsLibraryOnTheCharaAndItsAttachObjects) {
  auto hero = Make(1);
  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  AttachObject* bare = hero->LoadAttachObject(4, "prop", false);
  ASSERT_NE(prop, nullptr);
  ASSERT_NE(bare, nullptr);

  hero->SetMaterialOverride(2);
  ASSERT_NE(hero->modelPartSet->FindPart(ModelPartSet::kMaterialPartKey), nullptr);
  EXPECT_EQ(hero->modelPartSet->FindPart(ModelPartSet::kMaterialPartKey)->model, library_);
  ASSERT_NE(prop->partSet, nullptr);  // made for the look
  EXPECT_NE(prop->partSet->FindPart(ModelPartSet::kMaterialPartKey), nullptr);
  EXPECT_TRUE(prop->materialFlagsDirty);
  EXPECT_EQ(hero->partSetDirty, 0xFFFFFFFFu);

  // 4 and above change nothing at all.
  hero->partSetDirty = 0;
  hero->SetMaterialOverride(4);
  EXPECT_NE(hero->modelPartSet->FindPart(ModelPartSet::kMaterialPartKey), nullptr);
  EXPECT_EQ(hero->partSetDirty, 0u);

  // Look 0 takes the look off everything that has a part set, and makes none.
  delete bare->partSet;
  bare->partSet = nullptr;
  hero->SetMaterialOverride(0);
  EXPECT_EQ(hero->modelPartSet->FindPart(ModelPartSet::kMaterialPartKey), nullptr);
  EXPECT_EQ(prop->partSet->FindPart(ModelPartSet::kMaterialPartKey), nullptr);
  EXPECT_EQ(bare->partSet, nullptr);
  EXPECT_EQ(hero->partSetDirty, 0xFFFFFFFFu);

  // A library without the look's material: the old look goes, none comes, and it is logged.
  hero->SetMaterialOverride(1);
  capture_.Clear();
  hero->SetMaterialOverride(3);
  EXPECT_EQ(hero->modelPartSet->FindPart(ModelPartSet::kMaterialPartKey), nullptr);
  EXPECT_EQ(prop->partSet->FindPart(ModelPartSet::kMaterialPartKey), nullptr);
  EXPECT_NE(Log().find("has no material for look 3"), std::string::npos);

  // A status row without a library only loses its earlier look.
  auto plain = Make(2);
  plain->SetMaterialOverride(1);
  EXPECT_EQ(plain->modelPartSet->FindPart(ModelPartSet::kMaterialPartKey), nullptr);
}

// An attach object draws with the owner's tint, fades and base or mixed layer.
TEST_F(CharaModelPartsTest, AttachObjectsDrawWithTheOwnersColourLayers) {
  auto hero = Make(1);
  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  ASSERT_NE(prop, nullptr);
  ASSERT_TRUE(prop->Attach("", ""));
  ASSERT_FALSE(prop->modelInstance->GetMeshInstances().IsEmpty());
  const vrx::MeshInstance& mesh = *prop->modelInstance->GetMeshInstances()[0];
  tenvo::chara::ColorLayerSet& layers = hero->colorLayers;
  layers.tint = vmath::Vector3(0.5f, 0.25f, 1.0f);
  layers.alphaTween.Set(0.5f);
  layers.baseLayer.colorTween.Set(vmath::Vector3(0.1f, 0.2f, 0.3f));
  layers.baseLayer.weightTween.Set(0.75f);
  layers.mixedColor = vmath::Vector3(0.7f, 0.8f, 0.9f);
  layers.mixedWeight = 1.5f;
  hero->nearFade = 0.5f;
  vrx::SceneElementsAccumulator frame;

  ASSERT_FALSE(prop->Accumulate(frame, vmath::Vector3(0.0f, 1.0f, 0.0f)));
  EXPECT_FLOAT_EQ(mesh.color.x, 1.0f);  // no tint without its flag
  EXPECT_FLOAT_EQ(mesh.color.w, 0.25f);
  EXPECT_FLOAT_EQ(mesh.shadingB.y, 0.2f);
  EXPECT_FLOAT_EQ(mesh.shadingA.w, 2.75f);  // paramW 2 + the base weight

  layers.flags = tenvo::chara::ColorLayerSet::kFlagTintAttachObjects | tenvo::chara::ColorLayerSet::kFlagMixedAttachObjects;
  prop->layerColorTween.Set(vmath::Vector3(0.1f, 0.0f, 0.0f));
  prop->Accumulate(frame, vmath::Vector3(0.0f, 1.0f, 0.0f));
  EXPECT_FLOAT_EQ(mesh.color.y, 0.25f);
  EXPECT_FLOAT_EQ(mesh.shadingB.x, 0.8f);
  EXPECT_FLOAT_EQ(mesh.shadingA.w, 3.5f);
}

TEST_F(CharaModelPartsTest, APartKeyInUseIsRefusedBeforeAnythingLoads) {
  auto hero = Make(1);
  EXPECT_TRUE(hero->AddModelPart(10, "hair"));
  ASSERT_NE(hero->modelPartSet->FindPart(10), nullptr);
  EXPECT_FALSE(hero->modelPartSet->FindPart(10)->enabled);
  EXPECT_EQ(hero->partSetDirty, 0xFFFFFFFFu);
  const int held = References("hair", vrx::kResourceTypeModel);
  EXPECT_FALSE(hero->AddModelPart(10, "prop"));
  EXPECT_EQ(References("prop", vrx::kResourceTypeModel), 0);  // never loaded
  EXPECT_EQ(References("hair", vrx::kResourceTypeModel), held);
  EXPECT_FALSE(hero->AddModelPart(11, "no_such_part"));
  EXPECT_FALSE(hero->AddModelPart(11, "../hair"));
  EXPECT_EQ(hero->modelPartSet->FindPart(11), nullptr);

  AttachObject* prop = hero->LoadAttachObject(3, "prop", false);
  ASSERT_NE(prop, nullptr);
  EXPECT_FALSE(prop->AddPart(1, "hair"));  // no part set yet
  prop->EnsurePartSet();
  EXPECT_TRUE(prop->AddPart(1, "hair"));
  EXPECT_FALSE(prop->AddPart(1, "hair"));
  EXPECT_EQ(References("hair", vrx::kResourceTypeModel), held + 1);
}

TEST_F(CharaModelPartsTest, TheFrameStepFollowsOnlyTheDirtyBits) {
  auto hero = Make(1);
  vrx::MaterialInstance* material = AddMaterial(*hero, true);
  vrx::MaterialInstance* mapLike = AddMaterial(*hero, false);
  mapLike->SetFlags2(0x100000);  // passes fixed: only translucency follows

  // Nothing dirty: nothing happens, not even the translucency (an opaque chara sets 0x20).
  hero->partSetDirty = 0;
  hero->ApplyPartSet();
  EXPECT_EQ(material->GetFlags2() & 0x20u, 0u);
  EXPECT_EQ(material->GetFlags2(), 0u);

  // Tween A above 0 moves the passes; the translucency follows the fade whatever the bit.
  hero->FadeOverlay(1.0f, 0.0f, 0);
  hero->partSetDirty = 0x4;
  hero->ApplyPartSet();
  EXPECT_EQ(material->GetSubPassMask(), 0x100u | 0x4u);
  EXPECT_NE(material->GetFlags2() & 0x20u, 0u);
  EXPECT_EQ(mapLike->GetSubPassMask(), 0x1u | 0x4u);
  EXPECT_EQ(hero->partSetDirty, 0u);
  hero->nearFade = 0.5f;
  hero->partSetDirty = 0x20;
  hero->ApplyPartSet();
  EXPECT_EQ(material->GetFlags2() & 0x20u, 0u);
  EXPECT_EQ(material->GetSubPassMask(), 0x100u | 0x4u);  // tween A's bit was not set

  // Chara flag 0x40 takes the shadow pass off the fading instances, and back.
  hero->SetCharaFlags(hero->charaFlags | tenvo::chara::CharaFlags::kPartSetChange);
  hero->ApplyPartSet();
  EXPECT_EQ(material->GetSubPassMask() & 0x4u, 0u);
  hero->SetCharaFlags(hero->charaFlags & ~tenvo::chara::CharaFlags::kPartSetChange);
  hero->ApplyPartSet();
  EXPECT_NE(material->GetSubPassMask() & 0x4u, 0u);

  // A forced shadow offset, then one of -999 or below: the material's own value again.
  hero->SetShadowOffset(2.0f);
  hero->ApplyPartSet();
  EXPECT_FLOAT_EQ(ShadowOffset(*material), 2.0f);
  EXPECT_NE(material->GetFlags2() & 0x2u, 0u);
  hero->SetShadowOffset(-999.0f);
  EXPECT_FALSE(hero->shadowOffsetOverridden);
  hero->ApplyPartSet();
  EXPECT_FLOAT_EQ(ShadowOffset(*material), 0.5f);
  EXPECT_EQ(material->GetFlags2() & 0x2u, 0u);
}

TEST_F(CharaModelPartsTest, TheCostumeWearsItsModelPartRowsAndTheHairItem) {
  using tenvo::datatable::CostumeParam;
  WriteCharaModel("coat", {});
  LoadTable(tenvo::datatable::kHolderCostume, "CostumeParam", sizeof(CostumeParam),
            {Row().U16(0, 1).U8(2, CostumeParam::kKindModelPart).U16(6, 7).Str(48, "coat"),
             Row().U16(0, 1).U8(2, CostumeParam::kKindModelPart).U16(6, 0x8001).Str(48, "prop"),
             Row().U16(0, 0xFFFF).U8(2, CostumeParam::kKindModelPart).U16(4, 700).Str(48, "hair")});
  save_->roster[0].chrId = 1;
  save_->roster[0].equip[9] = 700;
  auto hero = Make(1);

  // The row's flag is clear: no coat; the hair item is worn.
  hero->UpdateCostume();
  EXPECT_EQ(hero->modelPartSet->FindPart(0), nullptr);
  ASSERT_NE(hero->modelPartSet->FindPart(1), nullptr);
  EXPECT_TRUE(hero->modelPartSet->FindPart(1)->enabled);
  EXPECT_NE(Log().find("シナリオフラグ範囲外アクセス"), std::string::npos);

  tenvo::scenario::SetFlag(7);
  save_->roster[0].equip[9] = 0;
  hero->UpdateCostume();
  ASSERT_NE(hero->modelPartSet->FindPart(0), nullptr);
  EXPECT_STREQ(hero->modelPartSet->FindPart(0)->model->GetName(), "coat");
  EXPECT_TRUE(hero->modelPartSet->FindPart(0)->enabled);
  EXPECT_EQ(hero->modelPartSet->FindPart(1), nullptr);  // the hair item taken off

  capture_.Clear();
  save_->roster[0].equip[9] = 701;
  hero->UpdateCostume();
  EXPECT_NE(Log().find("キャラの髪の毛アイテムパラメータが見つかりません(chrid = 1, item = 701)"), std::string::npos);
  EXPECT_EQ(hero->modelPartSet->FindPart(1), nullptr);
}

}  // namespace
}  // namespace chara_model_parts_test

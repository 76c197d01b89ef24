// The wind on a chara's swaying bones: one record per bone drawn from the shared hash generator,
// and the force: the field's wind at the bone scaled by the chara's wind scale, its phase running
// with the environment's wind and held at 0 without one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_dynamic_bone_modifier.h"
#include "chara/actor/chara_links.h"
#include "tenvo/support/field/chara_fixture.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_random.h"

namespace chara_wind_test {
namespace {

using tenvo::chara::Actor;
using WindRecord = Actor::DynamicBoneModifier::WindRecord;

// The field as the test sets it: an environment or none, and a wind that answers a fixed vector
// and keeps what it was asked.
struct FakeField {
  bool environment = false;
  float speedFactor = 0.0f;
  float windTime = 0.0f;
  std::vector<float> phases;
  std::vector<uint32_t> charas;
};
FakeField gField;

bool FakeEnvironment(float* speedFactor, float* windTime) {
  *speedFactor = gField.speedFactor;
  *windTime = gField.windTime;
  return gField.environment;
}

vmath::Vector3 FakeWind(const vmath::Vector3&, float, float phase, float, uint32_t chrId) {
  gField.phases.push_back(phase);
  gField.charas.push_back(chrId);
  return vmath::Vector3(1.0f, 2.0f, 3.0f);
}

class CharaWindTest : public chara_test::CharaFixture {
 protected:
  void SetUp() override {
    CharaFixture::SetUp();
    WriteCharaModel("swayer", {1.5f, {3, 4}, false, false});
    WriteCharaModel("plain", {1.5f, {}, false, false});
    WriteScript("ani/chr_empty", "function Init\n  return\n");
    // No status rows: the scale draws nothing from the shared generator.
    LoadNames({{1, "Swayer", "swayer"}, {2, "Plain", "plain"}});
    gField = FakeField{};
  }
  std::unique_ptr<Actor> Make(uint32_t id, uint32_t kind = tenvo::chara::kCharaKindNpc) {
    auto chara = std::make_unique<Actor>();
    chara->Setup(id, kind, false, "", "", 0, Actor::kChrIdNone, nullptr);
    return chara;
  }
  static vrx::DynamicBone::Joint& FirstBone(Actor& chara) {
    return chara.modelInstance->GetDynamicBones()[0]->GetJoints()[0];
  }
};

TEST_F(CharaWindTest, EveryBoneGetsARecordOfTwoDraws) {
  vrx::SetHashRandomCounter(100);
  std::vector<float> draws;
  for (int i = 0; i < 28; ++i) draws.push_back(vrx::HashRandom());
  vrx::SetHashRandomCounter(100);

  auto first = Make(1);
  ASSERT_NE(first->dynamicBoneModifier, nullptr);
  EXPECT_EQ(first->modelInstance->dynamicBoneModifier, first->dynamicBoneModifier);
  const auto& records = first->dynamicBoneModifier->GetRecords();
  ASSERT_EQ(records.GetCount(), 7u);  // chains of 3 and 4 bones
  EXPECT_EQ(vrx::GetHashRandomCounter(), 114u);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_FLOAT_EQ(records[i].phase, 10.0f * draws[2 * i]) << i;
    EXPECT_FLOAT_EQ(records[i].offset, 2000.0f * draws[2 * i + 1] - 1000.0f) << i;
  }
  uint32_t at = 0;
  for (vrx::DynamicBone* chain : first->modelInstance->GetDynamicBones()) {
    for (vrx::DynamicBone::Joint& joint : chain->GetJoints()) EXPECT_EQ(joint.modifierRecord, &records[at++]);
  }
  // The next chara goes on from there: its first bone's phase is not the first one's.
  auto second = Make(1);
  EXPECT_FLOAT_EQ(second->dynamicBoneModifier->GetRecords()[0].phase, 10.0f * draws[14]);
  EXPECT_NE(second->dynamicBoneModifier->GetRecords()[0].phase, records[0].phase);

  // No chains, a menu chara or a popup-face double: no modifier.
  EXPECT_EQ(Make(2)->dynamicBoneModifier, nullptr);
  EXPECT_EQ(Make(1, tenvo::chara::kCharaKindMenu)->dynamicBoneModifier, nullptr);
  EXPECT_EQ(Make(1, tenvo::chara::kCharaKindSubChara)->dynamicBoneModifier, nullptr);
}

TEST_F(CharaWindTest, TheForceIsTheWindTimesTheScaleWithAPhaseThatRunsWithTheEnvironment) {
  tenvo::chara::FieldLink link;
  link.windEnvironment = &FakeEnvironment;
  link.sampleWind = &FakeWind;
  tenvo::chara::InstallFieldLink(&link);
  auto chara = Make(1);
  Actor::DynamicBoneModifier* wind = chara->dynamicBoneModifier;
  ASSERT_NE(wind, nullptr);
  vrx::DynamicBone* chain = chara->modelInstance->GetDynamicBones()[0];
  vrx::DynamicBone::Joint& bone = FirstBone(*chara);
  auto* record = static_cast<WindRecord*>(bone.modifierRecord);
  ASSERT_NE(record->phase, 0.0f);

  // Without an environment the phase is 0 and the wind is sampled there.
  vmath::Vector3 force = wind->GetExternalForce(0.5f, chain, &bone);
  EXPECT_EQ(record->phase, 0.0f);
  ASSERT_EQ(gField.phases.size(), 1u);
  EXPECT_EQ(gField.phases[0], 0.0f);
  EXPECT_EQ(gField.charas[0], 1u);
  EXPECT_FLOAT_EQ(force.x, 1.0f);
  EXPECT_FLOAT_EQ(force.z, 3.0f);

  // With one the phase runs by dt x the wind speed x |sin(0.1 x wind time)|, at least 0.1 of it.
  gField.environment = true;
  gField.speedFactor = 2.0f;
  gField.windTime = 0.0f;
  wind->GetExternalForce(0.5f, chain, &bone);
  EXPECT_NEAR(record->phase, 0.5f * 2.0f * 0.1f, 1e-6f);
  gField.windTime = 5.0f * 3.14159265f;  // sin(pi / 2)
  wind->GetExternalForce(0.5f, chain, &bone);
  EXPECT_NEAR(record->phase, 0.1f + 0.5f * 2.0f, 1e-5f);

  // The chara's wind scale and the bone's weight scale the force.
  chara->windInfluence.scale.current = 0.0f;
  force = wind->GetExternalForce(0.5f, chain, &bone);
  EXPECT_EQ(force.x, 0.0f);
  EXPECT_EQ(force.y, 0.0f);
  EXPECT_EQ(force.z, 0.0f);
  chara->windInfluence.scale.current = 2.0f;
  bone.weight.current = 0.5f;
  force = wind->GetExternalForce(0.5f, chain, &bone);
  EXPECT_FLOAT_EQ(force.y, 2.0f);

  // A bone without a record has no wind and asks for none.
  const size_t asked = gField.phases.size();
  vrx::DynamicBone::Joint stray;
  force = wind->GetExternalForce(0.5f, chain, &stray);
  EXPECT_EQ(force.x, 0.0f);
  EXPECT_EQ(gField.phases.size(), asked);

  // Unloading takes the records away from the bones with the modifier.
  chara->UnloadChara(true);
  EXPECT_EQ(chara->dynamicBoneModifier, nullptr);
}

}  // namespace
}  // namespace chara_wind_test

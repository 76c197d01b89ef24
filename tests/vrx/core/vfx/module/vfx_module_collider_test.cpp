// The Collider module: the collider each shape gives a particle (with the registered group's mask
// or none), its place on the particle, the GPU block and the saved keys.
#include "core/vfx/module/vfx_module_collider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/collision/collision_collider.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_particle.h"
#include "vfx_module_fixture.h"

namespace vfx_module_collider_test {

namespace {

using vfx_module_test_support::RecordValueAt;
using vrx::vfx::module::Collider;

// The helper builds a fresh module for each text, so nothing carries over between loads except
// what the fixture's manager holds. A failed load is reported by EXPECT_TRUE, which lets the test
// go on with the module as it is.
class VfxColliderTest : public vfx_module_test_support::ModuleFixture {
 protected:
  std::unique_ptr<Collider> Loaded(const std::string& text) {
    auto collider = std::make_unique<Collider>();
    EXPECT_TRUE(collider->Load(Object(text)));
    return collider;
  }
};

TEST_F(VfxColliderTest, EachShapeGivesItsColliderOwnedByTheParticle) {
  vrx::vfx::Particle particle;
  // The module is a temporary that is destroyed at the end of this statement, so the collider read
  // below has to outlive the module that made it.
  Loaded(R"({"shape": 1, "shape_param": {"x": 0.5, "y": 2}})")->InitParticle(particle);
  const auto* cylinder = dynamic_cast<const vrx::CylinderCollider*>(particle.collider);
  ASSERT_NE(cylinder, nullptr);
  EXPECT_EQ(cylinder->radius, 0.5f);
  EXPECT_EQ(cylinder->height, 2.0f);
  EXPECT_EQ(cylinder->ownerKind, vrx::Collider::kOwnerParticle);
  // Owner and transform are addresses inside this particle, so they hold only while the particle
  // stays where it is in memory.
  EXPECT_EQ(cylinder->owner, &particle);
  EXPECT_EQ(cylinder->transform, &particle.colliderTransform);
  EXPECT_EQ(cylinder->category, 2u);
  EXPECT_EQ(cylinder->group, 0u);

  // Shape 0 and shape 2 both give a CapsuleCollider and differ by the motion flag. Shape 0 drops
  // the y parameter, so y = 2 still gives height 0, while shape 2 keeps it as the height.
  Loaded(R"({"shape": 0, "shape_param": {"x": 0.25, "y": 2}})")->InitParticle(particle);
  const auto* swept = dynamic_cast<const vrx::CapsuleCollider*>(particle.collider);
  ASSERT_NE(swept, nullptr);
  EXPECT_TRUE(swept->motion);
  EXPECT_EQ(swept->radius, 0.25f);
  EXPECT_EQ(swept->height, 0.0f);

  Loaded(R"({"shape": 2, "shape_param": {"x": 0.25, "y": 2}})")->InitParticle(particle);
  const auto* capsule = dynamic_cast<const vrx::CapsuleCollider*>(particle.collider);
  ASSERT_NE(capsule, nullptr);
  EXPECT_FALSE(capsule->motion);
  EXPECT_EQ(capsule->height, 2.0f);

  // A new particle is needed here, because the one above already carries a collider and could not
  // show that shape 7 assigns none.
  vrx::vfx::Particle bare;
  Loaded(R"({"shape": 7})")->InitParticle(bare);
  EXPECT_EQ(bare.collider, nullptr);
}

TEST_F(VfxColliderTest, TheMaskIsTheRegisteredGroupsAndNoneForAnUnregisteredId) {
  // The id is resolved to mask bits during the load, so the module is loaded again after the
  // registration. Id 7 and mask 0x5 differ, which shows that the bits come from the group and not
  // from the id.
  EXPECT_EQ(Loaded(R"({"collision_mask": 7})")->maskBits, 0u);
  ASSERT_TRUE(manager_.RegisterCollisionGroup(7, "splash", 0x5));
  const std::unique_ptr<Collider> collider = Loaded(R"({"collision_mask": 7})");
  EXPECT_EQ(collider->maskBits, 0x5u);
  vrx::vfx::Particle particle;
  collider->InitParticle(particle);
  EXPECT_EQ(particle.collider->mask, 0x5u);
  EXPECT_EQ(Loaded("{}")->maskBits, 0xFFFFFFFFu);  // group 0, registered by the manager
}

TEST_F(VfxColliderTest, TheLocalMatrixTurnsOnlyShapedCollidersAndCarriesTheOffset) {
  const std::unique_ptr<Collider> turned = Loaded(R"({"shape": 1, "axis": 4, "offset": {"x": 1, "y": 2, "z": 3}})");
  // Axis 4 takes +Y to +Z.
  EXPECT_NEAR(turned->localMatrix.col[1].z, 1.0f, 1e-6f);
  EXPECT_EQ(turned->localMatrix.GetTranslation().z, 3.0f);
  // Shape 0 ignores the axis: the same axis 4 that turned the cylinder leaves +Y on +Y.
  const std::unique_ptr<Collider> swept = Loaded(R"({"shape": 0, "axis": 4})");
  EXPECT_EQ(swept->localMatrix.col[1].y, 1.0f);
}

TEST_F(VfxColliderTest, DefaultsTheGpuBlockAndTheSavedKeys) {
  Collider built;
  EXPECT_EQ(built.axis, 2);
  EXPECT_EQ(built.restitution, 0.9f);
  // Loading without keys is not the same as constructing: the axis goes from 2 to 0, while the
  // restitution stays 0.9.
  const std::unique_ptr<Collider> absent = Loaded("{}");
  EXPECT_EQ(absent->axis, 0);
  EXPECT_EQ(absent->restitution, 0.9f);

  const std::unique_ptr<Collider> collider = Loaded(R"({"flags": 6, "restitution": 0.5})");
  vrx::vfx::GPUEmitterParams params;
  collider->SetupGPUParams(params);
  EXPECT_EQ(params.flags & 0x40u, 0x40u);
  EXPECT_EQ(RecordValueAt<int32_t>(params, 1616), 6);
  EXPECT_EQ(RecordValueAt<float>(params, 1620), 0.5f);

  const std::string saved = SavedCompact(*collider);
  EXPECT_EQ(SavedCompact(*Loaded(Saved(*collider))), saved);
  // Each search starts where the last key was found, so a key written out of order fails. The
  // closing quote keeps "shape" from matching "shape_param".
  size_t at = 0;
  for (const char* key : {"\"type\"", "\"shape\"", "\"shape_param\"", "\"axis\"", "\"offset\"", "\"collision_mask\"",
                          "\"flags\"", "\"restitution\""}) {
    const size_t found = saved.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in " << saved;
    at = found;
  }
}

}  // namespace

}  // namespace vfx_module_collider_test

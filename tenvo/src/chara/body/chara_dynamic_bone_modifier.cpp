/*
 * Gives the joints of a chara's dynamic bone chains a wind record apiece and turns that record
 * into a force when the model asks for one. The constructor counts the joints, fills the records
 * and stores a pointer to one in each joint. GetExternalForce reaches the record through that
 * pointer alone, advances its phase and samples the field's wind with it. The destructor clears
 * the pointers, walking the chains the chara's model instance has at that moment.
 */
#include "chara/body/chara_dynamic_bone_modifier.h"

#include <cmath>

#include "chara/actor/chara_links.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_random.h"

namespace tenvo::chara {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kSwayFloor = 0.1f;

}  // namespace

template <typename Visit>
void Actor::DynamicBoneModifier::ForEachBone(Visit visit) const {
  const vrx::ModelInstance* instance = chara_ != nullptr ? chara_->modelInstance : nullptr;
  if (instance == nullptr) return;
  for (vrx::DynamicBone* chain : instance->GetDynamicBones()) {
    for (vrx::DynamicBone::Joint& joint : chain->GetJoints()) visit(joint);
  }
}

Actor::DynamicBoneModifier::DynamicBoneModifier(Actor* chara) : chara_(chara) {
  uint64_t count = 0;
  ForEachBone([&](vrx::DynamicBone::Joint&) { ++count; });
  // When the storage cannot be had, construction ends before a joint is pointed at a record.
  if (!records_.Reserve(count)) return;
  for (uint64_t i = 0; i < count; ++i) {
    WindRecord record;
    record.phase = 10.0f * vrx::HashRandom();
    record.offset = 2000.0f * vrx::HashRandom() - 1000.0f;
    records_.PushBack(record);
  }
  // The storage is reserved whole, so the bones may point into it.
  uint64_t next = 0;
  ForEachBone([&](vrx::DynamicBone::Joint& joint) { joint.modifierRecord = &records_[next++]; });
  const FieldLink& field = GetFieldLink();
  if (field.windEnvironment == nullptr) ReportMissingLink("field wind environment");
  if (field.sampleWind == nullptr) ReportMissingLink("field wind sample");
}

Actor::DynamicBoneModifier::~DynamicBoneModifier() {
  ForEachBone([](vrx::DynamicBone::Joint& joint) { joint.modifierRecord = nullptr; });
}

vmath::Vector3 Actor::DynamicBoneModifier::GetExternalForce(float dt, vrx::DynamicBone*,
                                                           vrx::DynamicBone::Joint* joint) {
  auto* record = joint != nullptr ? static_cast<WindRecord*>(joint->modifierRecord) : nullptr;
  if (record == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  const FieldLink& field = GetFieldLink();
  float speedFactor = 0.0f;
  float windTime = 0.0f;
  if (field.windEnvironment != nullptr && field.windEnvironment(&speedFactor, &windTime)) {
    // The sway is |sin(windTime * 0.1)|, held at 0.1 or more so that the phase keeps moving near
    // the sine's zeros. At windTime 5 it is about 0.48, so dt 0.02 with a speed factor of 2 adds
    // about 0.019.
    float sway = static_cast<float>(std::fabs(std::sin(std::fmod(static_cast<double>(windTime) * 0.1, kTwoPi))));
    if (sway < kSwayFloor) sway = kSwayFloor;
    record->phase += dt * speedFactor * sway;
  } else {
    record->phase = 0.0f;
  }
  if (field.sampleWind == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  // The influence owner lends just its chrId to the sample; the scale in the result is still this
  // chara's own.
  const Actor* phaser = chara_->windInfluence.owner != nullptr ? chara_->windInfluence.owner : chara_;
  const vmath::Vector3 at = joint->node != nullptr ? joint->node->transform.worldMatrix.col[3].GetXYZ() : joint->position;
  const vmath::Vector3 wind = field.sampleWind(at, dt, record->phase, record->offset, phaser->chrId);
  return wind * (joint->windFactor * joint->weight.current * chara_->windInfluence.scale.current);
}

}  // namespace tenvo::chara

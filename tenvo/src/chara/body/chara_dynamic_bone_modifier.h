// The wind on a chara's swaying bones: the force the model asks of its modifier for each bone,
// sampled from the field's wind sources with a phase and offset of the bone's own, so that
// neighbouring bones and charas do not sway in step.
#pragma once

#include "chara/actor/chara_actor.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/templates/vrx_array.h"

namespace tenvo::chara {

class Actor::DynamicBoneModifier : public vrx::DynamicBoneModifier {
 public:
  struct WindRecord {
    float phase = 0.0f;   // starts in [0, 10)
    float offset = 0.0f;  // in [-1000, 1000)
  };

  // One record per bone of every swaying-bone chain of the chara's model, each drawn from the
  // shared hash generator (two draws per bone), and each bone pointed at its record.
  explicit DynamicBoneModifier(Actor* chara);
  // Clears the bones' record pointers before the records go.
  ~DynamicBoneModifier() override;
  DynamicBoneModifier(const DynamicBoneModifier&) = delete;
  DynamicBoneModifier& operator=(const DynamicBoneModifier&) = delete;

  // The field's wind at the bone, times its wind factor, its weight and the chara's wind scale;
  // zero for a bone without a record. The phase runs with the environment's wind and stays 0
  // without an environment.
  vmath::Vector3 GetExternalForce(float dt, vrx::DynamicBone* chain, vrx::DynamicBone::Joint* joint) override;

  const vrx::Array<WindRecord>& GetRecords() const { return records_; }

 private:
  // Calls `visit` on every bone of the chara's chains.
  template <typename Visit>
  void ForEachBone(Visit visit) const;

  vrx::Array<WindRecord> records_;
  Actor* chara_;
};

}  // namespace tenvo::chara

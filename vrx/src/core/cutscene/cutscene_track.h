// The base of the cutscene's tracks: a sequence track that carries named key curves, belongs to a
// player, and is bound to, unbound from and reset for what it drives. Also the keyed step, by
// which a scalar curve fires entry k of a list when it reaches key k.
#pragma once

#include <cstdint>

#include "core/animation/animation_curve.h"
#include "core/cutscene/sequence_track.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::cutscene {

class Player;

class Track : public sequence::Track {
 public:
  struct CurveInfo {
    const char* name;
    int32_t attr;
  };

  Track() = default;
  // Deletes the curves.
  ~Track() override;

  // The common members, then each curve from the member named after it (a missing member leaves
  // the curve without keys). Always true.
  bool Load(const JSON& node) override;
  // The common members, then each curve as an object under its own name. Always true.
  bool Save(JSONImpl& writer) const override;
  virtual void Bind() {}
  virtual void Unbind() {}
  virtual void Reset() {}

  // Creates one empty curve per entry, appended in list order.
  void AddCurves(const CurveInfo* list, uint32_t count);
  // The curve of that index, or null.
  AnimationCurve* GetCurve(uint32_t index) const {
    return index < curves_.GetCount() ? curves_[index] : nullptr;
  }
  const Array<AnimationCurve*>& GetCurves() const { return curves_; }

  Player* player = nullptr;

 private:
  Array<AnimationCurve*> curves_;
};

// The index the keyed step fires at `time`, or -1: k = floor(curve value) fires when the value is
// finite, 0 <= k < count, k differs from `last`, the curve has a key k, and `time` has reached it.
int32_t KeyedStep(const AnimationCurve* curve, float time, uint64_t count, int32_t last);

// The four components of a curve at `time` (zeros for a null curve).
void EvaluateCurve(const AnimationCurve* curve, float time, float out[4]);
// The first three components of a curve at `time`.
vmath::Vector3 EvaluateVector(const AnimationCurve* curve, float time);

// The "StateInfo" array of a track object: one state per element, its "flags" (0 when missing).
// Left as it was when the member is not an array.
void LoadStates(const JSON& node, Array<int32_t>* states);
void SaveStates(JSONImpl& writer, const Array<int32_t>& states);

}  // namespace vrx::cutscene

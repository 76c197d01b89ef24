/*
 * Gives tracks a set of owned animation curves and the helpers that read them. A derived track has
 * to call AddCurves before Load, because loading only fills curves that already exist, matched by
 * name. Evaluation yields either plain values or, through KeyedStep, a list index that the caller
 * remembers as the last one fired.
 */
#include "core/cutscene/cutscene_track.h"

#include <cmath>
#include <new>

#include "core/debug/debug_print.h"

namespace vrx::cutscene {

Track::~Track() {
  for (AnimationCurve* curve : curves_) delete curve;
  curves_.Clear();
}

bool Track::Load(const JSON& node) {
  sequence::Track::Load(node);
  if (node.impl == nullptr) return true;
  for (AnimationCurve* curve : curves_) {
    const JSON member = node.impl->Find(node, curve->name.CStr());
    if (member.IsValid()) curve->Load(member);
  }
  return true;
}

bool Track::Save(JSONImpl& writer) const {
  sequence::Track::Save(writer);
  for (const AnimationCurve* curve : curves_) curve->Save(writer, curve->name.CStr());
  return true;
}

void Track::AddCurves(const CurveInfo* list, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    auto* curve = new (std::nothrow) AnimationCurve;
    if (curve == nullptr) {
      VRX_LOG(3, "cutscene track: no memory for curve %s", list[i].name);
      continue;
    }
    curve->name = list[i].name;
    curve->attr = list[i].attr;
    const uint64_t before = curves_.GetCount();
    if (curves_.Add(curve) == before) delete curve;
  }
}

// The caller passes the returned index back as `last`, which makes an entry fire once while the
// value stays on it. With 3 entries and a value of 2.4, k is 2; it fires if 2 was not the last
// index and the time of key 2 has come.
int32_t KeyedStep(const AnimationCurve* curve, float time, uint64_t count, int32_t last) {
  if (curve == nullptr) return -1;
  float value[4];
  AnimationCurve::Evaluate(*curve, time, value);
  if (!std::isfinite(value[0])) return -1;
  const float floored = std::floor(value[0]);
  // The range is settled before the cast, since converting a float that int32_t cannot hold is
  // undefined.
  if (floored < 0.0f || floored >= static_cast<float>(count) || floored >= 2147483648.0f) return -1;
  const auto k = static_cast<int32_t>(floored);
  if (k == last || static_cast<uint64_t>(k) >= curve->Keys.GetCount()) return -1;
  // Interpolation can bring the value to k ahead of key k, so the key's own time decides.
  if (time < curve->Keys[static_cast<uint64_t>(k)].time) return -1;
  return k;
}

void EvaluateCurve(const AnimationCurve* curve, float time, float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  if (curve != nullptr) AnimationCurve::Evaluate(*curve, time, out);
}


vmath::Vector3 EvaluateVector(const AnimationCurve* curve, float time) {
  float value[4];
  EvaluateCurve(curve, time, value);
  return vmath::Vector3(value[0], value[1], value[2]);
}

void LoadStates(const JSON& node, Array<int32_t>* states) {
  if (node.impl == nullptr) return;
  const JSON list = node.impl->Find(node, "StateInfo");
  if (!list.IsValid() || list.impl->GetType(list) != kJSONTypeArray) return;
  const uint32_t count = list.impl->GetCount(list);
  if (!states->Resize(count)) {
    VRX_LOG(3, "cutscene track: no memory for %u states", count);
    // An empty list gives KeyedStep a count of 0, so no state fires.
    states->Clear();
    return;
  }
  for (uint32_t i = 0; i < count; ++i) (*states)[i] = JSON::GetInt(list.impl->GetElement(list, i), "flags", 0);
}

void SaveStates(JSONImpl& writer, const Array<int32_t>& states) {
  writer.BeginArray("StateInfo");
  for (int32_t state : states) {
    writer.BeginObject(nullptr);
    writer.WriteInt("flags", state);
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace vrx::cutscene

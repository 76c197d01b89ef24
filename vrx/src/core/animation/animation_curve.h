// Animation key curves: the one keyframe curve every animated value uses (node and material
// channels of model animation, driven keys, cutscene tracks). A curve maps an input to up to four
// components, read from a JSON object or from a binary record of a model file.
#pragma once

#include <cstdint>

#include "core/file/json/json_impl.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace vrx {

class ModelBlockReader;

class AnimationCurve {
 public:
  struct Key {
    float value[4] = {};
    float time = 0.0f;
    int32_t interp = 0;
    float in_x = 0.0f;
    float in_y = 0.0f;
    float out_x = 0.0f;
    float out_y = 0.0f;
  };

  // Attribute types with more than one component.
  static constexpr int32_t kAttrTranslation = 9;
  static constexpr int32_t kAttrRotation = 10;
  static constexpr int32_t kAttrScale = 11;
  // Infinity modes and interpolation kinds the evaluator tells apart.
  enum Infinity : int32_t { kConstant = 0, kLinear = 1, kCycle = 3, kCycleOffset = 4, kOscillate = 5 };
  enum Interp : int32_t { kInterpLinear = 0, kInterpStep = 1, kInterpTangent = 2, kInterpSpline = 3,
                          kInterpEaseIn = 4, kInterpEaseOut = 5, kInterpEaseInOut = 6 };

  // Reads the JSON form; missing members read as 0 or leave a string as it was. Always true.
  bool Load(const JSON& node);
  // Writes the JSON form as an object under `key`. Always true.
  bool Save(JSONImpl& document, const char* key) const;
  // Reads one binary record and sets the target hash: 0, or 1 (logged) when the record runs past
  // the block or its key count cannot fit in it.
  int32_t Read(ModelBlockReader& in);
  // The value at `t`; all four components are written. A curve of one key or none holds one value
  // at every t, which is read here without the search (many curves of effects and layouts are so).
  static void Evaluate(const AnimationCurve& curve, float t, float out[4]) {
    const uint64_t count = curve.Keys.GetCount();
    if (count > 1) return EvaluateKeys(curve, t, out);
    // The 0 added keeps the sign the general path gives: a stored -0 reads as 0.
    for (int i = 0; i < 4; ++i) out[i] = (count != 0 ? curve.Keys[0].value[i] : 0.0f) + 0.0f;
  }
  static int32_t GetComponentCount(int32_t attr);

  String name;
  String target;
  uint32_t targetHash = 0;
  int32_t attr = 0;
  int32_t pre = 0;
  int32_t post = 0;
  Array<Key> Keys;

 private:
  // Evaluate for two keys or more.
  static void EvaluateKeys(const AnimationCurve& curve, float t, float out[4]);
};

// A model's own animation: its curves and the default range of a clip made from them.
struct AnimationCurveSet {
  Array<AnimationCurve> curves;
  float startTime = 0.0f;
  float endTime = 0.0f;
};

}  // namespace vrx

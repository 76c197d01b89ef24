// Driven keys: one node of a model instance moved as a function of other nodes' poses. Each driver
// reads an angle or a position of its node and feeds it through a key curve; the drivers' values
// are combined by a blend mode and turn or move the driven node in its own frame, or, for scale,
// are kept as an output the swaying bones below read.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class AnimationCurve;
class DAGNode;
class ModelInstance;

class DrivenKey {
 public:
  // Driven attributes; any other value moves the node.
  static constexpr int32_t kDrivenRotation = 3;
  static constexpr int32_t kDrivenScale = 11;
  enum Blend : int32_t { kOverride = 0, kAverage = 1, kAdditive = 2, kLargestScore = 3, kSmallestScore = 4 };

  struct Driver {
    DAGNode* node = nullptr;
    int32_t attr = 0;
    int32_t rotationOrder = 0;
    const AnimationCurve* curve = nullptr;  // owned by the model information
  };

  // `instance` gives the root node that attributes 8 to 10 are measured from; without it the
  // driver's topmost ancestor serves.
  DrivenKey(ModelInstance* instance, DAGNode* driven, int32_t drivenAttr, int32_t blend);

  // Adds a driver; false when it could not be stored.
  bool AddDriver(const Driver& driver);
  void Update(float dt);

  // The input of a driver attribute: degrees for 0 to 2, positions for 4 to 6 and 8 to 10, else 0.
  float GetDriverInput(const DAGNode* node, int32_t attr, int32_t rotationOrder) const;
  // The matrix the input is read from: relative to the root node for 8 to 10, else to the parent.
  vmath::Matrix4 GetRelativeMatrix(const DAGNode* node, int32_t attr) const;

  // The blend in effect: override whenever there are fewer than two drivers.
  int32_t GetBlend() const { return drivers_.GetCount() < 2 ? kOverride : blend_; }
  const float* GetOutput() const { return output_; }
  DAGNode* GetDrivenNode() const { return driven_; }
  int32_t GetDrivenAttr() const { return drivenAttr_; }
  const Array<Driver>& GetDrivers() const { return drivers_; }
  Tween<float>& GetWeight() { return weight_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }

 private:
  float output_[4] = {};
  ModelInstance* instance_;
  DAGNode* driven_;
  int32_t drivenAttr_;
  int32_t blend_;
  Array<Driver> drivers_;
  Tween<float> weight_;
  bool enabled_ = true;
};

}  // namespace vrx

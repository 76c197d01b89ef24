// The cutscene's camera track: eye, look-at and field of view from its curves, handed to the
// player's callback each update unless its state flags hold the camera.
#pragma once

#include <cstdint>

#include "core/cutscene/cutscene_track.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::cutscene::track {

class Camera : public cutscene::Track {
 public:
  enum CurveIndex : uint32_t { kEye = 0, kLookAt, kFov, kState };
  // Flag bit 0: do not drive the camera.
  static constexpr int32_t kFlagHold = 0x1;
  static constexpr uint32_t kTypeHash = 0xC34F14CCu;

  static sequence::Track* Create();

  Camera();

  const char* GetTypeName() const override { return "Camera"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  // The common members and "StateInfo".
  bool Load(const JSON& node) override;
  bool Save(JSONImpl& writer) const override;
  void Update(float time) override;
  void Reset() override;

  int32_t flags = 0;
  Array<int32_t> states;
  int32_t lastState = -1;

 private:
  // The up vector last handed on; a vertical view keeps it. Starts as the camera's default.
  vmath::Vector3 lastUp_{0.0f, 1.0f, 0.0f};
};

}  // namespace vrx::cutscene::track

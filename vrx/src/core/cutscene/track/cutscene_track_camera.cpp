/*
 * Turns the track's keyed curves into one camera pose per update and passes it to the player's
 * callback. The state curve is read first, so a newly reached key already decides whether this
 * update drives the camera. The up vector is rebuilt from the view direction, and the last one
 * handed on is kept for views that give none.
 */
#include "core/cutscene/track/cutscene_track_camera.h"

#include <cfloat>
#include <new>

#include "core/cutscene/cutscene_player.h"
#include "core/cutscene/cutscene_player_callback.h"
#include "core/math/vrx_math.h"

namespace vrx::cutscene::track {
namespace {

// In the order of CurveIndex, by which Update looks its curves up.
constexpr Track::CurveInfo kCameraCurves[] = {
    {"eye", AnimationCurve::kAttrTranslation}, {"look_at", AnimationCurve::kAttrTranslation},
    {"fov", 12}, {"state", 12},
};

}  // namespace

sequence::Track* Camera::Create() { return new (std::nothrow) Camera; }

Camera::Camera() { AddCurves(kCameraCurves, sizeof(kCameraCurves) / sizeof(kCameraCurves[0])); }

bool Camera::Load(const JSON& node) {
  cutscene::Track::Load(node);
  LoadStates(node, &states);
  return true;
}

bool Camera::Save(JSONImpl& writer) const {
  cutscene::Track::Save(writer);
  SaveStates(writer, states);
  return true;
}

void Camera::Reset() {
  flags = 0;
  lastState = -1;
}

void Camera::Update(float time) {
  CameraParam param;
  param.eye = EvaluateVector(GetCurve(kEye), time);
  param.lookAt = EvaluateVector(GetCurve(kLookAt), time);
  float fov[4];
  EvaluateCurve(GetCurve(kFov), time, fov);
  param.fov = fov[0] * kDegreesToRadians;
  const vmath::Vector3 view = param.lookAt - param.eye;
  const float distance = vmath::Length(view);
  const int32_t state = KeyedStep(GetCurve(kState), time, states.GetCount(), lastState);
  if (state >= 0) {
    lastState = state;
    flags = states[static_cast<uint64_t>(state)];
  }
  PlayerCallback* callback = player != nullptr ? player->GetCallback() : nullptr;
  // Written as a negated comparison so that a NaN distance is refused too, not only an eye that
  // coincides with its target.
  if (callback == nullptr || (flags & kFlagHold) != 0 || !(distance > FLT_EPSILON)) return;
  const vmath::Vector3 forward = view * (1.0f / distance);
  // A view along (0, 0, 1) gives side (1, 0, 0), and forward x right then gives up (0, 1, 0).
  const vmath::Vector3 side = vmath::Cross(vmath::Vector3(0.0f, 1.0f, 0.0f), forward);
  const float sideLength = vmath::Length(side);
  if (sideLength > FLT_EPSILON) {
    const vmath::Vector3 right = side * (1.0f / sideLength);
    param.up = vmath::Cross(forward, right);
  } else {
    // Looking straight up or down leaves no horizontal right axis: keep the up of the last view.
    param.up = lastUp_;
  }
  lastUp_ = param.up;
  callback->SetCamera(&param);
}

}  // namespace vrx::cutscene::track

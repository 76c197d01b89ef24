/*
 * Runs a visual effect that plays only while its actor is drawn and the root scene's camera is in
 * reach. Two resources are held in layers: a data id, taken when a path is known and the actor is
 * not hidden, and an instance created from that data. Load and showing the actor obtain the data;
 * Update alone creates instances, so any teardown is undone by a later Update once its conditions
 * hold again. Teardown runs in the opposite order, instance before data. Settings reach a running
 * instance through ApplyParams, while the fade is pushed on every drawn update that has one.
 */
#include "core/scene/scene_vfx_actor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/collision/collision_primitives.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/scene/scene.h"
#include "core/graphics/camera.h"
#include "core/scene/scene_json.h"
#include "core/vfx/vfx_manager.h"
#include "core/memory/vrx_memory.h"

namespace vrx {

Actor* VFXActor::Create() { return new VFXActor(); }

VFXActor::VFXActor() = default;

VFXActor::~VFXActor() {
  DestroyInstance();
  if (dataId != 0) {
    if (vfx::Manager* manager = vfx::Manager::GetInstance()) manager->ReleaseData(dataId);
    dataId = 0;
  }
  FreeMemory(userParams_);
}

// The no-draw flag wins over the draw flag when both are set.
bool VFXActor::IsDrawn() const {
  const uint32_t flags = GetFlags();
  return GetHidden() == 0 && (flags & kActorDraw) != 0 && (flags & kActorNoDraw) == 0;
}

void VFXActor::LoadData() {
  vfx::Manager* manager = vfx::Manager::GetInstance();
  // The dataId test makes repeated calls harmless: one id is held at a time, matching the single
  // release. A changed path is therefore not loaded while the old data is still held.
  if (path.IsEmpty() || GetHidden() != 0 || dataId != 0 || manager == nullptr) return;
  StaticString<160> file;
  if (!vfx::Manager::MakeDataPath(path.CStr(), file)) return;
  dataId = manager->LoadData(file.CStr(), 0, 0);
}

void VFXActor::DestroyInstance() {
  if (instance == nullptr) return;
  if (vfx::Manager* manager = vfx::Manager::GetInstance()) manager->DestroyInstance(instance);
  instance = nullptr;
}

bool VFXActor::SetUserParams(const void* data, uint32_t size) {
  // The old block is freed before the copy, so `data` must not point into it. If allocation fails,
  // the actor is left with no parameters.
  FreeMemory(userParams_);
  userParams_ = nullptr;
  userParamsSize_ = 0;
  if (data == nullptr || size == 0) return true;
  userParams_ = static_cast<uint8_t*>(AllocateMemory(size));
  if (userParams_ == nullptr) return false;
  std::memcpy(userParams_, data, size);
  userParamsSize_ = size;
  return true;
}

bool VFXActor::Load(const JSON& object, SceneDataStream* stream) {
  Actor::Load(object, stream);
  if (const char* name = FindSceneString(object, "path")) path = name;
  farClip = JSON::GetFloat(object, "far_clip", 0.0f);
  farFadeRange = JSON::GetFloat(object, "far_fade_range", 0.0f);
  alpha.Start(JSON::GetFloat(object, "alpha", 1.0f), 0.0f, kEasingLinear);
  playSpeed = JSON::GetFloat(object, "play_speed", 1.0f);
  startTime = JSON::GetFloat(object, "start_time", 0.0f);
  JSON member;
  // A missing object keeps the current colour, but a component missing inside a present object
  // becomes its default.
  if (FindSceneMember(object, "Color", kJSONTypeObject, &member)) {
    color = vmath::Vector4(JSON::GetFloat(member, "r", 1.0f), JSON::GetFloat(member, "g", 1.0f),
                           JSON::GetFloat(member, "b", 1.0f), JSON::GetFloat(member, "a", 1.0f));
  }
  if (FindSceneMember(object, "AddColor", kJSONTypeObject, &member)) {
    addColor = vmath::Vector3(JSON::GetFloat(member, "r", 0.0f), JSON::GetFloat(member, "g", 0.0f),
                              JSON::GetFloat(member, "b", 0.0f));
  }
  if (FindSceneMember(object, "HSV", kJSONTypeObject, &member)) {
    hsv = vmath::Vector3(JSON::GetFloat(member, "h", 0.0f), JSON::GetFloat(member, "s", 1.0f),
                         JSON::GetFloat(member, "v", 1.0f));
  }
  LoadData();
  return true;
}

// Like Load, always true: a refused value leaves the document without it.
bool VFXActor::Save(JSONImpl& writer) {
  Actor::Save(writer);
  writer.WriteString("path", path.CStr());
  writer.WriteFloat("far_clip", farClip);
  writer.WriteFloat("far_fade_range", farFadeRange);
  writer.WriteFloat("alpha", alpha.current);
  writer.WriteFloat("play_speed", playSpeed);
  writer.WriteFloat("start_time", startTime);
  // Each row is read as consecutive floats from its first component, so the vectors must keep
  // their components contiguous and in key order.
  const struct {
    const char* object;
    const char* keys[4];
    const float* values;
    int count;
  } groups[] = {{"Color", {"r", "g", "b", "a"}, &color.x, 4},
                {"AddColor", {"r", "g", "b"}, &addColor.x, 3},
                {"HSV", {"h", "s", "v"}, &hsv.x, 3}};
  for (const auto& group : groups) {
    writer.BeginObject(group.object);
    for (int i = 0; i < group.count; ++i) writer.WriteFloat(group.keys[i], group.values[i]);
    writer.EndObject();
  }
  return true;
}

void VFXActor::Update(float dt) {
  Actor::Update(dt);
  // The alpha tween stands still while the actor is not drawn.
  if (!IsDrawn()) return;
  alpha.Update(dt);
  Scene* scene = GetScene();
  const Camera* camera = scene != nullptr ? scene->GetRootScene()->GetCamera() : nullptr;
  vfx::Manager* manager = vfx::Manager::GetInstance();
  if (camera == nullptr || manager == nullptr) return;
  const vmath::Vector3 place = transform_.worldMatrix.GetTranslation();
  const float d2 = vmath::LengthSqr(place - camera->eye);
  const float reach = farClip + farFadeRange;
  // Comparing squares spares the root when out of reach. With farClip 50 and farFadeRange 5, reach
  // is 55; at distance 52 the fade is 1 - 2/5 = 0.6. A range of zero or less skips the division.
  if (reach * reach >= d2) {
    distanceFade = farFadeRange <= 0.0f
                       ? 1.0f
                       : 1.0f - std::clamp((std::sqrt(d2) - farClip) / farFadeRange, 0.0f, 1.0f);
    if (instance == nullptr && dataId != 0) {
      instance = manager->CreateInstance(dataId);
      if (instance == nullptr) {
        VRX_LOG(3, "VFXActor::Play failed");
      } else {
        // The instance points at this actor's own transform, so it must be destroyed before the
        // actor goes.
        instance->parentTransform = &transform_;
        vfx::PlayParam param;
        param.flags = kPlayFlags;
        const bool fits = userParamsSize_ >= manager->GetCapacity(vfx::Manager::kCapacityUserDataSize);
        param.userData = fits ? userParams_ : nullptr;
        param.playSpeed = playSpeed;
        param.startTime = startTime;
        instance->Play(param);
        ApplyParams();
      }
    }
  } else {
    DestroyInstance();
  }
  if (instance == nullptr) return;
  if (refresh != 0) {
    ApplyParams();
    refresh = 0;
  } else {
    instance->alpha.Start(GetInstanceAlpha(), 0.0f, kEasingLinear);
  }
}

void VFXActor::ApplyParams() {
  if (instance == nullptr) return;
  instance->playSpeed = playSpeed;
  instance->alpha.Start(GetInstanceAlpha(), 0.0f, kEasingLinear);
  instance->color.Start(color.GetXYZ(), 0.0f, kEasingLinear);
  instance->specular.Start(addColor, 0.0f, kEasingLinear);
  instance->hsv.Start(hsv, 0.0f, kEasingLinear);
  // Measures the distance from the neutral HSV (0, 1, 1), which gives exactly 0 and leaves the
  // flag alone.
  const float h = hsv.x, s = hsv.y - 1.0f, v = hsv.z - 1.0f;
  if (h * h + s * s + v * v > collision::kEpsilon) instance->playFlags |= vfx::kPlayHsvActive;
}

void VFXActor::SetHidden(uint32_t hidden) {
  // The base runs first because LoadData checks GetHidden and would return early on a stale hidden
  // state.
  Actor::SetHidden(hidden);
  if (hidden != 0) {
    DestroyInstance();
    if (dataId != 0) {
      if (vfx::Manager* manager = vfx::Manager::GetInstance()) manager->ReleaseData(dataId);
      dataId = 0;
    }
    return;
  }
  LoadData();
}

void VFXActor::OnVisibilityChanged(uint32_t oldFlags, uint32_t newFlags) {
  Actor::OnVisibilityChanged(oldFlags, newFlags);
  if (!IsDrawn()) DestroyInstance();
}

}  // namespace vrx

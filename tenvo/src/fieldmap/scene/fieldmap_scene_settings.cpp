/*
 * Reads and writes a scene's settings as JSON, combines them with those of its enclosing scenes
 * and blends the result into force. LoadSettings fills the scene's own values;
 * StartSettingsBlending folds the enclosing chain and the shown scene into targetSettings, and
 * LerpSettings then moves currentSettings towards it, so it relies on a blend having been started.
 * Camera values take a separate path: they are packed into SceneCameraValues, whose parts bits say
 * which fields count, and handed to the field manager. Merge folds a later set into an earlier one
 * and Apply puts a set in force.
 */
#include "fieldmap/scene/fieldmap_scene_settings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/scene/scene_json.h"
#include "core/text/vrx_utf8.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_scene.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace tenvo::fieldmap {
namespace {

constexpr float kNearClip = 0.1f;
constexpr uint32_t kStoryEventKind = 1;

bool FindObject(const vrx::JSON& parent, const char* key, vrx::JSON* out) {
  return vrx::FindSceneMember(parent, key, vrx::kJSONTypeObject, out);
}

// From 10 to 20 at t 0.25 gives 12.5. The end is returned directly because the formula can miss it
// by rounding: from 1e8 to 1 at t 1 would give 0 in float. A negative t is not clamped.
float BlendValue(float from, float to, float t) { return t >= 1.0f ? to : from + (to - from) * t; }

}  // namespace

// Swaps an infinite or NaN value for the fallback, so that neither reaches the blends, where it
// would spread into each later result. The fallback itself is not checked.
float ReadSceneFloat(const vrx::JSON& object, const char* key, float fallback) {
  const float value = vrx::JSON::GetFloat(object, key, fallback);
  return std::isfinite(value) ? value : fallback;
}

void CutSceneName(const char* text, vrx::StaticString<32>& out) {
  char cut[32];
  // The limit of 31 bytes leaves room in the 32-byte buffer for the terminator written at
  // cut[length].
  const std::size_t length = vrx::GetUTF8PrefixLength(text, sizeof(cut) - 1);
  std::memcpy(cut, text, length);
  cut[length] = '\0';
  out = cut;
}

void ReadSceneName(const vrx::JSON& object, const char* key, vrx::StaticString<32>& out) {
  // A missing name leaves out as it was, unlike the float reads, which fall back to a default.
  if (const char* text = vrx::FindSceneString(object, key)) CutSceneName(text, out);
}

// A group missing from the JSON keeps its present values, while a key missing from a present group
// gets its default: an empty AO object sets radius 0.4, limit 1 and bias 0.001. Callers that want
// a fresh state must reset the object first, as Scene::LoadSettings does.
void SceneSettings::Load(const vrx::JSON& scene) {
  using vrx::JSON;
  JSON block;
  if (FindObject(scene, "AO", &block)) {
    aoInherit = JSON::GetBool(block, "inherit_parent_map", false);
    aoColor[0] = ReadSceneFloat(block, "map_ao_color_r", 0.0f);
    aoColor[1] = ReadSceneFloat(block, "map_ao_color_g", 0.0f);
    aoColor[2] = ReadSceneFloat(block, "map_ao_color_b", 0.0f);
    aoIntensity = ReadSceneFloat(block, "map_ao_intensity", 0.0f);
    aoRadius = ReadSceneFloat(block, "map_ao_radius", 0.4f);
    aoLimit = ReadSceneFloat(block, "map_ao_limit", 1.0f);
    aoBias = ReadSceneFloat(block, "map_ao_bias", 0.001f);
    aoFadeStart = ReadSceneFloat(block, "map_ao_fade_start", 0.0f);
    aoFadeEnd = ReadSceneFloat(block, "map_ao_fade_end", 0.0f);
  }
  if (FindObject(scene, "Camera", &block)) {
    // A default-constructed object supplies the fallbacks, so a missing key returns to the class
    // default and not to the value this object holds now.
    const SceneSettings reset;
    cameraInherit = JSON::GetBool(block, "inherit_parent_map", false);
    charaDistance = ReadSceneFloat(block, "chara_distance", reset.charaDistance);
    lookOffsetX = ReadSceneFloat(block, "look_offset_x", reset.lookOffsetX);
    lookOffsetY = ReadSceneFloat(block, "look_offset_y", reset.lookOffsetY);
    pitch = ReadSceneFloat(block, "pitch", reset.pitch);
    pitchMin = ReadSceneFloat(block, "pitch_min", reset.pitchMin);
    pitchMax = ReadSceneFloat(block, "pitch_max", reset.pitchMax);
    fov = ReadSceneFloat(block, "fov", reset.fov);
  }
  if (FindObject(scene, "NPC", &block)) {
    npcInherit = JSON::GetBool(block, "inherit_parent_map", false);
    npcFarClip = ReadSceneFloat(block, "far_clip", 0.0f);
  }
  if (FindObject(scene, "MiniMap", &block)) {
    const SceneMiniMapSettings reset;
    minimap.minimapInherit = JSON::GetBool(block, "inherit_parent_map", false);
    ReadSceneName(block, "filename", minimap.filename);
    ReadSceneName(block, "base_actor", minimap.baseActor);
    minimap.northDir = ReadSceneFloat(block, "north_dir", reset.northDir);
    minimap.scale = ReadSceneFloat(block, "scale", reset.scale);
    minimap.fadeStartH = ReadSceneFloat(block, "fade_start_h", reset.fadeStartH);
    minimap.fadeEndH = ReadSceneFloat(block, "fade_end_h", reset.fadeEndH);
  }
}

// Uses the same group and key names as Load, so the two must change together. Results are ORed
// without short-circuiting: writing goes on after a failure, and one non-zero result makes the
// whole save return false. The minimap id is left out because LoadSettings obtains it anew from
// the file name.
bool SceneSettings::Save(vrx::JSONImpl& writer) const {
  int32_t failed = writer.BeginObject("AO");
  failed |= writer.WriteBool("inherit_parent_map", aoInherit);
  failed |= writer.WriteFloat("map_ao_color_r", aoColor[0]) | writer.WriteFloat("map_ao_color_g", aoColor[1]) |
            writer.WriteFloat("map_ao_color_b", aoColor[2]);
  failed |= writer.WriteFloat("map_ao_intensity", aoIntensity) | writer.WriteFloat("map_ao_radius", aoRadius) |
            writer.WriteFloat("map_ao_limit", aoLimit) | writer.WriteFloat("map_ao_bias", aoBias) |
            writer.WriteFloat("map_ao_fade_start", aoFadeStart) | writer.WriteFloat("map_ao_fade_end", aoFadeEnd);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("Camera");
  failed |= writer.WriteBool("inherit_parent_map", cameraInherit);
  failed |= writer.WriteFloat("chara_distance", charaDistance) | writer.WriteFloat("look_offset_x", lookOffsetX) |
            writer.WriteFloat("look_offset_y", lookOffsetY) | writer.WriteFloat("pitch", pitch) |
            writer.WriteFloat("pitch_min", pitchMin) | writer.WriteFloat("pitch_max", pitchMax) |
            writer.WriteFloat("fov", fov);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("NPC");
  failed |= writer.WriteBool("inherit_parent_map", npcInherit) | writer.WriteFloat("far_clip", npcFarClip);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("MiniMap");
  failed |= writer.WriteBool("inherit_parent_map", minimap.minimapInherit);
  failed |= writer.WriteString("filename", minimap.filename.CStr()) |
            writer.WriteString("base_actor", minimap.baseActor.CStr());
  failed |= writer.WriteFloat("north_dir", minimap.northDir) | writer.WriteFloat("scale", minimap.scale) |
            writer.WriteFloat("fade_start_h", minimap.fadeStartH) | writer.WriteFloat("fade_end_h", minimap.fadeEndH);
  failed |= writer.EndObject();
  return failed == 0;
}

// With skipInherited, a group that from marks as inherited is left alone, so the enclosing scene's
// values written before it survive. If the target holds aoRadius 0.4 and from has 0.9, the result
// is 0.4 with aoInherit set and 0.9 without. Each group is decided on its own, and its inherit
// flag travels with it.
void SceneSettings::CopyGroups(const SceneSettings& from, bool skipInherited) {
  if (!skipInherited || !from.aoInherit) {
    std::memcpy(aoColor, from.aoColor, sizeof(aoColor));
    aoIntensity = from.aoIntensity;
    aoRadius = from.aoRadius;
    aoLimit = from.aoLimit;
    aoBias = from.aoBias;
    aoFadeStart = from.aoFadeStart;
    aoFadeEnd = from.aoFadeEnd;
    aoInherit = from.aoInherit;
  }
  if (!skipInherited || !from.cameraInherit) {
    charaDistance = from.charaDistance;
    lookOffsetX = from.lookOffsetX;
    lookOffsetY = from.lookOffsetY;
    pitch = from.pitch;
    pitchMin = from.pitchMin;
    pitchMax = from.pitchMax;
    fov = from.fov;
    cameraInherit = from.cameraInherit;
  }
  if (!skipInherited || !from.npcInherit) {
    npcFarClip = from.npcFarClip;
    npcInherit = from.npcInherit;
  }
  if (!skipInherited || !from.minimap.minimapInherit) minimap = from.minimap;
}

// Mixes the AO and most camera values, but takes the character distance, the NPC clip and the
// minimap from to at any t. At t 0.5, pitch 10 to 20 gives 15, while distance 4 to 6 is already 6.
// aoInherit and cameraInherit are not touched.
void SceneSettings::Blend(const SceneSettings& from, const SceneSettings& to, float t) {
  for (uint32_t i = 0; i < 3; ++i) aoColor[i] = BlendValue(from.aoColor[i], to.aoColor[i], t);
  aoIntensity = BlendValue(from.aoIntensity, to.aoIntensity, t);
  aoRadius = BlendValue(from.aoRadius, to.aoRadius, t);
  aoLimit = BlendValue(from.aoLimit, to.aoLimit, t);
  aoBias = BlendValue(from.aoBias, to.aoBias, t);
  aoFadeStart = BlendValue(from.aoFadeStart, to.aoFadeStart, t);
  aoFadeEnd = BlendValue(from.aoFadeEnd, to.aoFadeEnd, t);
  // Not mixed here: the visible change of distance is run by the camera's own tween, started from
  // the legs that StartSettingsBlending hands over.
  charaDistance = to.charaDistance;
  lookOffsetX = BlendValue(from.lookOffsetX, to.lookOffsetX, t);
  lookOffsetY = BlendValue(from.lookOffsetY, to.lookOffsetY, t);
  pitch = BlendValue(from.pitch, to.pitch, t);
  pitchMin = BlendValue(from.pitchMin, to.pitchMin, t);
  pitchMax = BlendValue(from.pitchMax, to.pitchMax, t);
  fov = BlendValue(from.fov, to.fov, t);
  npcFarClip = to.npcFarClip;
  npcInherit = to.npcInherit;
  minimap = to.minimap;
}

void SceneCameraValues::Merge(const SceneCameraValues& later) {
  if ((later.parts & kClips) != 0) {
    nearClip = later.nearClip;
    // A far clip of 0 means none was given, so an earlier 500 stays in force when the later set
    // brings only a near clip.
    if (later.farClip > 0.0f) farClip = later.farClip;
  }
  if ((later.parts & kFov) != 0) fov = later.fov;
  if ((later.parts & kLegs) != 0) {
    legTime = later.legTime;
    charaDistance = later.charaDistance;
    restPitch = later.restPitch;
    lookOffset = later.lookOffset;
    // An earlier place distance followed by legs leaves only the legs. In the other order both
    // bits stay set, and Apply starts the place distance last. The bit comes back below if the
    // later set carries both.
    parts &= ~kPlaceDistance;  // the later legs set the distance
  }
  if ((later.parts & kPlaceDistance) != 0) placeDistance = later.placeDistance;
  parts |= later.parts;
}

// Clips go to the camera manager and need no field; the field of view, the legs and the place
// distance are dropped when field is null.
void SceneCameraValues::Apply(Manager* field) const {
  if ((parts & kClips) != 0) {
    if (camera::Manager* cameras = camera::Manager::GetInstance()) {
      cameras->nearClip = nearClip;
      if (farClip > 0.0f) cameras->farClip = farClip;
    }
  }
  if (field == nullptr) return;
  CameraController& camera = field->fieldCamera;
  if ((parts & kFov) != 0 && eventlink::CurrentKind() != kStoryEventKind) {
    camera.SetFov(fov, 0.0f, vrx::kEasingLinear);
  }
  const battle::Manager* battles = battle::Manager::GetInstance();
  // Legs are dropped, not postponed, while a turn battle is active; without a battle manager they
  // start.
  const bool legs = (parts & kLegs) != 0 && (battles == nullptr || battles->turnBattleActive == 0);
  if (legs) {
    const auto startLeg = [this](auto& tween, const auto& target) {
      tween.target = target;
      tween.duration = legTime;
      tween.elapsed = 0.0f;
      tween.easing = vrx::kEasingLinear;
      // With current 4 and target 6, a leg time of 2 starts from 4, while a time of 0 puts current
      // and start both at 6. The copy into start must therefore follow this line.
      if (legTime <= 0.0f) tween.current = tween.target;
      tween.start = tween.current;
    };
    startLeg(camera.charaDistance, charaDistance);
    startLeg(camera.restPitch, restPitch);
    startLeg(camera.lookOffset, lookOffset);
  }
  // Merged after any legs it is kept with, so it is put in force last.
  if ((parts & kPlaceDistance) != 0) camera.charaDistance.Start(placeDistance, 0.0f, vrx::kKeepEasing);
}

// ---- The scene's side ----

bool Scene::LoadSettings(const vrx::JSON& scene) {
  // Load leaves missing groups untouched, so without this reset a second load would keep values
  // from the first.
  settings = SceneSettings();
  settings.Load(scene);
  vrx::JSON block;
  // Without a ShadowMap object the box and its bounds stay as they are; one without Bounds gets a
  // cube of kShadowMapSize at the origin.
  if (FindObject(scene, "ShadowMap", &block)) {
    vrx::JSON bounds;
    if (FindObject(block, "Bounds", &bounds)) {
      shadowMapBox.position = vmath::Vector3(ReadSceneFloat(bounds, "x", 0.0f), ReadSceneFloat(bounds, "y", 0.0f),
                                             ReadSceneFloat(bounds, "z", 0.0f));
      shadowMapBox.scale = vmath::Vector3(ReadSceneFloat(bounds, "sx", 0.0f),
                                          ReadSceneFloat(bounds, "sy", 0.0f),
                                          ReadSceneFloat(bounds, "sz", 0.0f));
    } else {
      shadowMapBox.position = vmath::Vector3(0.0f);
      shadowMapBox.scale = vmath::Vector3(kShadowMapSize);
    }
    UpdateShadowMapBounds();
  }
  const SceneMiniMapSettings& minimap = settings.minimap;
  // A model is loaded only for a minimap of the scene's own: an inherited minimap or an empty file
  // name requests none.
  if (!minimap.minimapInherit && minimap.filename.CStr()[0] != '\0') {
    const int32_t id = LoadMiniMapModel(minimap.filename.CStr());
    // The id goes to two places: this one travels with the minimap group when settings are copied,
    // while registeredMinimapId stays with this scene. Both hold -1 when no minimap could load the
    // model.
    settings.minimap.minimapId = id;
    registeredMinimapId = id;
  }
  if (FindObject(scene, "Other", &block)) {
    manageStaticInstances = vrx::JSON::GetBool(block, "manage_static_instances", false);
  }
  vrx::JSON rules;
  if (vrx::FindSceneMember(scene, "DrawCtrl", vrx::kJSONTypeArray, &rules)) {
    drawControls.Resize(rules.impl->GetCount(rules));
    // Bounded by what the array holds, should the resize have failed.
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(rules.impl->GetCount(rules), drawControls.GetCount()));
    for (uint32_t i = 0; i < count; ++i) {
      const vrx::JSON element = rules.impl->GetElement(rules, i);
      SceneDrawControl& control = drawControls[i];
      // Clears what an earlier load may have left in the slot, before the type check can skip the
      // rest. A skipped element still takes its slot, so three elements give three controls.
      control = SceneDrawControl{};
      // An element that is not an object reads as zeros.
      if (rules.impl->GetType(element) != vrx::kJSONTypeObject) continue;
      control.sceneId = vrx::JSON::GetInt(element, "scene", 0);
      control.ctrlSceneId = vrx::JSON::GetInt(element, "ctrl_scene", 0);
      control.flag = static_cast<uint32_t>(vrx::JSON::GetInt(element, "flag", 0));
    }
  }
  LookUpPlaceParam();
  return true;
}

bool Scene::SaveSettings(vrx::JSONImpl& writer) {
  bool saved = settings.Save(writer);
  int32_t failed = writer.BeginObject("ShadowMap");
  failed |= writer.BeginObject("Bounds");
  const vmath::Vector3& centre = shadowMapBox.position;
  const vmath::Vector3& size = shadowMapBox.scale;
  failed |= writer.WriteFloat("x", centre.x) | writer.WriteFloat("y", centre.y) | writer.WriteFloat("z", centre.z);
  failed |= writer.WriteFloat("sx", size.x) | writer.WriteFloat("sy", size.y) | writer.WriteFloat("sz", size.z);
  failed |= writer.EndObject();
  failed |= writer.EndObject();
  failed |= writer.BeginObject("Other");
  failed |= writer.WriteBool("manage_static_instances", manageStaticInstances);
  failed |= writer.EndObject();
  failed |= writer.BeginArray("DrawCtrl");
  for (const SceneDrawControl& control : drawControls) {
    failed |= writer.BeginObject(nullptr);
    // The cast mirrors the one in LoadSettings, so the top bit survives the trip: 0x80000000 is
    // written as -2147483648 and reads back as 0x80000000.
    failed |= writer.WriteInt("scene", control.sceneId) | writer.WriteInt("ctrl_scene", control.ctrlSceneId) |
              writer.WriteInt("flag", static_cast<int32_t>(control.flag));
    failed |= writer.EndObject();
  }
  failed |= writer.EndArray();
  return saved && failed == 0;
}

// Puts two opposite corners of a unit cube through the box's matrix: position x 10 with scale 4
// gives 8 to 12. The min and max sort the corners again when a negative scale swaps them. Two
// corners give the full extent only while the box is unrotated. Must be called after each change
// of the box.
void Scene::UpdateShadowMapBounds() {
  shadowMapBox.UpdateWorldMatrix(nullptr, true);
  const vmath::Vector4 a = shadowMapBox.worldMatrix * vmath::Point3(0.5f, 0.5f, 0.5f);
  const vmath::Vector4 b = shadowMapBox.worldMatrix * vmath::Point3(-0.5f, -0.5f, -0.5f);
  shadowMapBounds.min = vmath::Vector3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
  shadowMapBounds.max = vmath::Vector3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

int32_t Scene::LoadMiniMapModel(const char* filename) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr || field->minimapLink.loadMapModel == nullptr) {
    // Static, so the message appears once per process and not once per scene; the exchange lets
    // only one thread log it.
    static std::atomic<bool> logged{false};
    // A field without its HUD (tools, tests of the field alone) has no minimap by design.
    if (!logged.exchange(true)) VRX_LOG(1, "minimap model %s: no minimap to load it", filename);
    return -1;
  }
  return field->minimapLink.loadMapModel(field->minimapLink.context, filename, this);
}

// The root copies each group, even one marked inherited, because it has no enclosing scene to take
// values from; other scenes copy only the groups they own.
void Scene::InheritSettings(SceneSettings& out) const { out.CopyGroups(settings, !IsRoot()); }

void Scene::StartSettingsBlending(const vrx::Scene* active, float time) {
  // A null active scene, or one that is not a field scene, falls back to this scene. The result is
  // stored in this scene, not in the shown one.
  const auto* shown = dynamic_cast<const Scene*>(active != nullptr ? active : this);
  if (shown == nullptr) shown = this;
  vrx::Scene* chain[kMaxEnclosingScenes];
  // Visits the collected chain from its last entry to its first, so three scenes are applied as 2,
  // 1, 0 and then the shown one. Later copies overwrite earlier ones, which lets the shown scene's
  // own groups win.
  for (int32_t i = shown->CollectEnclosingScenes(chain); i-- > 0;) {
    if (const auto* field = dynamic_cast<const Scene*>(chain[i])) field->InheritSettings(targetSettings);
  }
  shown->InheritSettings(targetSettings);
  // With a positive time the values move only through LerpSettings; otherwise they jump to the
  // target here, and the clips and field of view must be sent at once.
  if (time > 0.0f) {
    blendFromSettings = currentSettings;
  } else {
    currentSettings = targetSettings;
    ApplyCameraClipAndFov();
  }
  // Taken after the branch: the starting values when a blend begins, the target values when there
  // is none.
  referenceSettings = currentSettings;
  SceneCameraValues legs;
  legs.parts = SceneCameraValues::kLegs;
  // The camera tweens run as long as the settings blend; a time of 0 makes them jump.
  legs.legTime = time;
  // Read before any blend frame: with a blend it is still the distance in force.
  legs.charaDistance = GetCameraCharaDistance();
  legs.restPitch = targetSettings.pitch;
  legs.lookOffset = vmath::Vector3(targetSettings.lookOffsetX, targetSettings.lookOffsetY, 0.0f);
  HandOverCameraValues(legs);
}

void Scene::LerpSettings(float t) {
  currentSettings.Blend(blendFromSettings, targetSettings, t);
  ApplyCameraClipAndFov();
}

void Scene::ApplyCameraClipAndFov() {
  if (!IsRoot()) return;
  SceneCameraValues values;
  values.parts = SceneCameraValues::kClips | SceneCameraValues::kFov;
  values.nearClip = kNearClip;
  values.fov = currentSettings.fov;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SceneSettingTable* table = tables != nullptr ? tables->GetSceneSettingTable() : nullptr;
  if (table != nullptr) {
    const uint32_t section = table->GetSection(datatable::SceneSettingTable::kSlotCommon);
    // The far clip is the first float of the first row, so the row must exist and hold at least
    // four bytes. It is copied out by memcpy, which needs no alignment of the row.
    if (table->GetRowCount(section) > 0 && table->GetRowSize(section) >= sizeof(float)) {
      float farClip = 0.0f;
      std::memcpy(&farClip, table->GetRow(section, 0), sizeof(farClip));
      // A table value that would invert or poison the projection keeps the clip in force.
      if (std::isfinite(farClip) && farClip > kNearClip) {
        values.farClip = farClip;
      } else {
        // The test is strict, so a value equal to the near clip is refused too; values.farClip
        // then keeps its default.
        VRX_LOG(3, "SceneCommonSetting: far clip %f is not above the near clip", static_cast<double>(farClip));
      }
    }
  }
  HandOverCameraValues(values);
}

// Without a field manager only the clips can take effect, since Apply stops after them on a null
// field.
void Scene::HandOverCameraValues(const SceneCameraValues& values) {
  if (Manager* field = Manager::GetInstance()) {
    field->HandOverSceneCamera(values);
  } else {
    values.Apply(nullptr);
  }
}

// Begins at other if given, or at its enclosing scene with kMiniMapOwnerOfOther, falling back to
// scene when that one is no field scene. It then climbs to the first scene that does not inherit:
// if a room inherits and its floor does not, the floor's settings come back. Null means that no
// scene on the way has its own. The pointer leads into that scene's loaded settings, not the
// blended ones, and is valid only while the scene lives.
const SceneMiniMapSettings* Scene::GetMiniMapSettings(const Scene* scene, const Scene* other, uint32_t flags) {
  const Scene* start = scene;
  if (other != nullptr) {
    if ((flags & kMiniMapOwnerOfOther) == 0) {
      start = other;
    } else if (const auto* owner = dynamic_cast<const Scene*>(other->GetEnclosingScene())) {
      start = owner;
    }
  }
  for (const Scene* at = start; at != nullptr; at = dynamic_cast<const Scene*>(at->GetEnclosingScene())) {
    if (!at->settings.minimap.minimapInherit) return &at->settings.minimap;
  }
  return nullptr;
}

}  // namespace tenvo::fieldmap

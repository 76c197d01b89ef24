// The per-map settings of a field scene: ambient occlusion, the field camera's framing, the NPC
// draw distance and the minimap, each a group a child scene may inherit from the scene enclosing
// it, with their reading and writing of the "Scene" block, their composition and their blend;
// the values a root scene puts in force on the cameras; and the draw-control rules by which an
// active child scene hides or simplifies another.
#pragma once

#include <cstdint>

#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
struct JSON;
class JSONImpl;
}  // namespace vrx

namespace tenvo::fieldmap {

class Manager;
class Scene;

// Scene-file readers shared by the settings and the environments. A number that no f32 can carry
// (NaN, or out of range) reads as the fallback: it would reach the cameras and the renderer.
float ReadSceneFloat(const vrx::JSON& object, const char* key, float fallback);
// The text cut to the whole UTF-8 characters that fit in 31 bytes.
void CutSceneName(const char* text, vrx::StaticString<32>& out);
// A string member so cut; a member that is missing or not a string leaves the name as it is.
void ReadSceneName(const vrx::JSON& object, const char* key, vrx::StaticString<32>& out);

// The MiniMap group, the one the minimap reads through Scene::GetMiniMapSettings.
struct SceneMiniMapSettings {
  float northDir = 0.0f;
  float scale = 1.0f;
  float fadeStartH = 3.0f;
  float fadeEndH = 8.0f;
  // Names keep 31 characters.
  vrx::StaticString<32> filename;
  vrx::StaticString<32> baseActor;
  // The loaded minimap model's id; -1 none.
  int32_t minimapId = -1;
  bool minimapInherit = false;
};

// Constructed with the values a scene has before its "Scene" block is read.
struct SceneSettings {
  // AO group.
  float aoColor[3] = {0.0f, 0.0f, 0.0f};
  float aoIntensity = 1.0f;
  float aoRadius = 0.4f;
  float aoLimit = 1.0f;
  float aoBias = 0.01f;
  float aoFadeStart = 50.0f;
  float aoFadeEnd = 100.0f;
  bool aoInherit = false;
  // Camera group; angles in radians.
  float charaDistance = 5.0f;
  float lookOffsetX = 0.0f;
  float lookOffsetY = 1.6f;
  float pitch = 0.0f;
  float pitchMin = -0.6981317f;
  float pitchMax = 1.0471976f;
  float fov = 0.6981317f;
  bool cameraInherit = false;
  // NPC group.
  float npcFarClip = 100.0f;
  bool npcInherit = false;
  SceneMiniMapSettings minimap;

  // Reads the "AO", "Camera", "NPC" and "MiniMap" objects of a "Scene" block that are present; a
  // key missing from a present object takes its own default (which for some keys differs from
  // the constructed value). Leaves the minimap id alone.
  void Load(const vrx::JSON& scene);
  // Writes the four objects; false when the writer refused a value.
  bool Save(vrx::JSONImpl& writer) const;
  // Copies each group of `from` into this one, skipping those `from` marks inherited when
  // `skipInherited` is set.
  void CopyGroups(const SceneSettings& from, bool skipInherited);
  // This record at t between `from` and `to` (exactly `to` from t = 1 on): the AO values (not its
  // flag) and the camera's offsets, pitches and fov are blended, the chara distance, the NPC and
  // MiniMap groups take `to` at once.
  void Blend(const SceneSettings& from, const SceneSettings& to, float t);
};

// What a root field scene puts in force on the cameras, part by part: each part named in `parts`
// is applied, the others are left as they are.
struct SceneCameraValues {
  // The camera manager's clips; a far clip of 0 keeps the one in force.
  static constexpr uint32_t kClips = 0x1;
  // The field camera's fov at once; not while a story event runs.
  static constexpr uint32_t kFov = 0x2;
  // The field camera's distance, rest pitch and look offset, each eased over `legTime` (at once
  // for 0 or less); not while a turn battle runs.
  static constexpr uint32_t kLegs = 0x4;
  // The field camera's distance to the chara at once (`placeDistance`), keeping its easing: what
  // a loaded map's place asks.
  static constexpr uint32_t kPlaceDistance = 0x8;

  uint32_t parts = 0;
  float nearClip = 0.0f;
  float farClip = 0.0f;
  float fov = 0.0f;
  float legTime = 0.0f;
  float charaDistance = 0.0f;
  float restPitch = 0.0f;
  vmath::Vector3 lookOffset{0.0f, 0.0f, 0.0f};
  float placeDistance = 0.0f;

  // The parts of `later` replace those of this record.
  void Merge(const SceneCameraValues& later);
  // Puts the parts in force: the clips on the camera manager, the fov and the legs on the field
  // camera of `field` (none without it).
  void Apply(Manager* field) const;
};

// While `scene` is active, `flag` is or-ed into the draw flags of `ctrlScene`. The ids are
// scene-tree node ids (the root answers to 0); the pointers stay null until an id resolves.
struct SceneDrawControl {
  int32_t sceneId = 0;
  Scene* scene = nullptr;
  int32_t ctrlSceneId = 0;
  Scene* ctrlScene = nullptr;
  uint32_t flag = 0;
};

}  // namespace tenvo::fieldmap

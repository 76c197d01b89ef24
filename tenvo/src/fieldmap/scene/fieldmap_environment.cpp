/*
 * Fills an Environment's field-map values from scene JSON, writes them back, passes them from one
 * Environment to another and blends two of them by a factor. Loading works block by block: an
 * absent block leaves its fields alone, while a block that is present sets its fields, using
 * fallbacks for missing keys. A sky setting id pulls the light colour and dome parameters from the
 * data table rather than from the JSON. Inheritance relies on the flags read during loading, so a
 * child map has to be loaded before it is laid over its parent's values.
 */
#include "fieldmap/scene/fieldmap_environment.h"

#include <cmath>
#include <cstring>

#include "core/file/json/json_impl.h"
#include "core/scene/scene_json.h"
#include "core/math/vrx_math.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_scene.h"
#include "fieldmap/scene/fieldmap_scene_settings.h"

namespace tenvo::fieldmap {
namespace {

// The sun's Euler angles are blended as rotations in this order.
constexpr int32_t kSunRotationOrder = 0;
// The player light's attenuation and scatter anisotropy while it has no weight.
constexpr float kUnlitAttenuation = 1.0f;
constexpr float kUnlitAnisotropy = 0.25f;

// t is not clamped: 0 gives a, 1 gives b, and a value outside that range extrapolates. For
// example, 10 and 30 at 0.25 give 15.
float LerpValue(float a, float b, float t) { return a + (b - a) * t; }

// The same blend for whatever type has +, - and scaling by a float; it serves both the
// three-component colours and directions and the four-component sky light colour.
template <typename T>
T LerpVector(const T& a, const T& b, float t) {
  return a + (b - a) * t;
}

// Asks for an object only. On false the callers skip the whole block, so the values set earlier
// survive.
bool FindEnvironmentBlock(const vrx::JSON& element, const char* key, vrx::JSON* out) {
  return vrx::FindSceneMember(element, key, vrx::kJSONTypeObject, out);
}

// The one fallback stands in for each missing component separately: with a fallback of 1, a colour
// that lacks only its green key keeps its red and blue and gets green 1.
vmath::Vector3 ReadVector(const vrx::JSON& object, const char* x, const char* y, const char* z, float fallback) {
  return vmath::Vector3(ReadSceneFloat(object, x, fallback), ReadSceneFloat(object, y, fallback),
                        ReadSceneFloat(object, z, fallback));
}

// The bitwise or does not short-circuit, so the three components are written even if one of them
// fails, and any nonzero result shows in the sum of bits. The language does not fix which operand
// runs first, so nothing may depend on the order of the keys.
int32_t WriteVector(vrx::JSONImpl& writer, const char* x, const char* y, const char* z, const vmath::Vector3& v) {
  return writer.WriteFloat(x, v.x) | writer.WriteFloat(y, v.y) | writer.WriteFloat(z, v.z);
}

// The switch becomes 1 or 0 as a float because LerpFieldValues blends it like any other value;
// halfway between off and on it is 0.5.
float ReadSwitch(const vrx::JSON& object, const char* key) {
  return vrx::JSON::GetBool(object, key, false) ? 1.0f : 0.0f;
}

// A field is an index of 32-bit cells, not a byte offset: field 7 starts at byte 28. The memcpy
// reads the bits without needing the row to be aligned for a float. There is no bounds check, so
// the field must lie within the row.
float ReadTableFloat(const uint8_t* row, uint32_t field) {
  float value = 0.0f;
  std::memcpy(&value, row + field * sizeof(uint32_t), sizeof(value));
  return value;
}

// The sky row's colour components are bytes held in 32-bit fields.
float ReadTableColor(const uint8_t* row, uint32_t field) {
  // Read as an integer first, then scaled so that 255 becomes 1 and 51 becomes 0.2.
  uint32_t value = 0;
  std::memcpy(&value, row + field * sizeof(uint32_t), sizeof(value));
  return static_cast<float>(value) / 255.0f;
}

}  // namespace

// Without a light the answer is opaque white, a neutral factor for a caller that multiplies by it.
vmath::Vector4 Environment::GetLightColor() const {
  return sun.light != nullptr ? sun.light->color : vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
}

// Without a light the colour is dropped, and GetLightColor goes on answering white.
void Environment::SetLightColor(const vmath::Vector4& color) {
  if (sun.light != nullptr) sun.light->color = color;
}

// The blocks are independent of each other, so their order matters only for HideNodes, which can
// end the function early. Each inherit flag falls back to false, meaning the map uses its own
// values unless the scene says otherwise.
void Environment::LoadFieldBlocks(const vrx::JSON& element) {
  using vrx::JSON;
  JSON block;
  if (FindEnvironmentBlock(element, "Wind", &block)) {
    windInherit = JSON::GetBool(block, "inherit_parent_map", false);
    windAngle = ReadSceneFloat(block, "angle", 0.0f);
    windForce = ReadSceneFloat(block, "force", 0.0f);
    windWaveSpeed = ReadSceneFloat(block, "wave_speed", 0.0f);
    windWaveFrequency = ReadSceneFloat(block, "wave_frequency", 0.0f);
    // Derived from the angle, which is in radians, and always level: angle 0 blows along +z, and a
    // quarter turn along +x. Whoever changes windAngle has to renew this as well, since nothing
    // else here recomputes it from the angle.
    windDirection = vmath::Vector3(std::sin(windAngle), 0.0f, std::cos(windAngle));
  }
  if (FindEnvironmentBlock(element, "FogExt", &block)) {
    // This block has no inherit key of its own; InheritFieldBlocks goes by inheritParentFog, which
    // is not set here.
    fogHeightMax = ReadSceneFloat(block, "height_max", 0.0f);
    fogHeightMin = ReadSceneFloat(block, "height_min", 0.0f);
  }
  if (FindEnvironmentBlock(element, "Atomosphere", &block)) {
    atmosphereInherit = JSON::GetBool(block, "inherit_parent_map", false);
    atmosphereFadeStart = ReadSceneFloat(block, "fade_start", 0.0f);
    atmosphereFadeEnd = ReadSceneFloat(block, "fade_end", 0.0f);
    atmosphereIntensity = ReadSceneFloat(block, "intensity", 0.0f);
  }
  if (FindEnvironmentBlock(element, "VolumeFog", &block)) {
    volumeFogInherit = JSON::GetBool(block, "inherit_parent_map", false);
    volumeFogEnable = ReadSwitch(block, "enable");
    volumeFogEnableExceptNx = ReadSwitch(block, "enable_except_nx");
    volumeFogShadowmapIntensity = ReadSceneFloat(block, "shadowmap_intensity", 1.0f);
    volumeFogDensity = ReadSceneFloat(block, "density", 1.0f);
    volumeFogLightBright = ReadSceneFloat(block, "light_bright", 1.0f);
    volumeFogFar = ReadSceneFloat(block, "far", 30.0f);
    volumeFogColor = ReadVector(block, "color_r", "color_g", "color_b", 1.0f);
    volumeFogNearFadeDist = ReadSceneFloat(block, "near_fade_dist", 0.5f);
    volumeFogNearFadeValue = ReadSceneFloat(block, "near_fade_value", 0.0f);
  }
  if (FindEnvironmentBlock(element, "Sky", &block)) {
    skyEnable = JSON::GetBool(block, "enable", false);
    skyInheritFlags = JSON::GetInt(block, "inherit_flags", 0);
    skySettingId = JSON::GetInt(block, "setting_id", kNoSkySetting);
    // Needs skySettingId to be set already. Without a setting the light colour and the dome
    // parameters keep their earlier values.
    if (skySettingId != kNoSkySetting) ApplySkySetting();
    JSON rotation;
    if (FindEnvironmentBlock(block, "sun_rot", &rotation)) {
      sunRotation = ReadVector(rotation, "x", "y", "z", 0.0f);
    } else {
      // The sun's own rotation, in radians as the framework keeps it.
      const vrx::Transform* transform = const_cast<vrx::DirectionalLightActor&>(sun).GetTransform();
      // The stored Euler angles count only while eulerValid is set; otherwise they are worked out
      // from the quaternion, using the transform's own rotation order.
      sunRotation = transform->eulerValid
                        ? transform->eulerAngles
                        : vrx::math::EulerFromQuaternion(transform->rotation, transform->rotationOrder);
    }
  }
  if (FindEnvironmentBlock(element, "Star", &block)) {
    starRandomSeed = JSON::GetInt(block, "random_seed", 0);
    starCount = JSON::GetInt(block, "count", 0);
    starDistance = ReadSceneFloat(block, "distance", 0.0f);
  }
  if (FindEnvironmentBlock(element, "Glow", &block)) {
    glowInherit = JSON::GetBool(block, "inherit_parent_map", false);
    glowLumThreshold = ReadSceneFloat(block, "lum_threshold", 0.0f);
    glowIntensity = ReadSceneFloat(block, "intensity", 1.0f);
  }
  if (FindEnvironmentBlock(element, "PlayerLight", &block)) {
    playerLightInherit = JSON::GetBool(block, "inherit_parent_map", false);
    playerLightRadius = ReadSceneFloat(block, "radius", 0.0f);
    playerLightColor = ReadVector(block, "r", "g", "b", 0.0f);
    playerLightAttenuation = ReadSceneFloat(block, "attenuation", 0.0f);
    playerLightIntensity = ReadSceneFloat(block, "intensity", 0.0f);
    playerLightScatterAnisotropy = ReadSceneFloat(block, "scatter_anisotropy", 0.0f);
    playerLightScatterIntensity = ReadSceneFloat(block, "scatter_intensity", 0.0f);
    playerLightSpecularIntensity = ReadSceneFloat(block, "specular_intensity", 0.0f);
    // Despite the name, LerpFieldValues uses this as the light's weight: 0 takes the light out of
    // the blend and 1 counts it in full. A block without the key therefore gives a light of no
    // weight.
    playerLightDisable = ReadSceneFloat(block, "disable", 0.0f);
    // The fallback is -1 here, not 0, so a missing key does not read as a stored intensity of 0.
    playerLightCharaIntensity = ReadSceneFloat(block, "chara_intensity", -1.0f);
  }
  if (FindEnvironmentBlock(element, "Rain", &block)) {
    rainInherit = JSON::GetBool(block, "inherit_parent_map", false);
    rainEnable = JSON::GetBool(block, "enable", false);
    rainCountScale = ReadSceneFloat(block, "count_scale", 0.0f);
  }
  JSON names;
  if (vrx::FindSceneMember(element, "HideNodes", vrx::kJSONTypeArray, &names)) {
    // A HideNodes array replaces the earlier list rather than adding to it, and an empty one
    // clears it. Without the array the old list stays.
    hideNodes.RemoveAll();
    const uint32_t count = names.impl->GetCount(names);
    // If the room can't be had, the list stays empty and loading ends here, so a block read after
    // this point would be skipped too.
    if (!hideNodes.Reserve(count)) return;
    for (uint32_t i = 0; i < count; ++i) {
      const JSON name = names.impl->GetElement(names, i);
      // Elements that are not strings are passed over, so the list can end up shorter than count.
      if (names.impl->GetType(name) != vrx::kJSONTypeString) continue;
      const char* text = names.impl->GetString(name);
      if (text == nullptr) continue;
      vrx::StaticString<32> cut;
      CutSceneName(text, cut);
      hideNodes.PushBack(cut);
    }
  }
}

// Writes the blocks under the keys LoadFieldBlocks reads, so a key renamed in one has to be
// renamed in the other. Each writer call returns 0 on success; the results are gathered in one
// value and writing goes on after a failure, so a false result can leave partial output behind.
bool Environment::SaveFieldBlocks(vrx::JSONImpl& writer) const {
  int32_t failed = writer.BeginObject("Wind");
  failed |= writer.WriteBool("inherit_parent_map", windInherit);
  // The wind's direction is not written, because loading derives it again from the angle.
  failed |= writer.WriteFloat("angle", windAngle) | writer.WriteFloat("force", windForce);
  failed |= writer.WriteFloat("wave_speed", windWaveSpeed) | writer.WriteFloat("wave_frequency", windWaveFrequency);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("FogExt");
  failed |= writer.WriteFloat("height_max", fogHeightMax) | writer.WriteFloat("height_min", fogHeightMin);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("Atomosphere");
  failed |= writer.WriteBool("inherit_parent_map", atmosphereInherit);
  failed |= writer.WriteFloat("fade_start", atmosphereFadeStart) | writer.WriteFloat("fade_end", atmosphereFadeEnd);
  failed |= writer.WriteFloat("intensity", atmosphereIntensity);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("VolumeFog");
  failed |= writer.WriteBool("inherit_parent_map", volumeFogInherit);
  // Any positive amount is saved as on, so a half-blended 0.5 comes back as a full 1 after
  // loading.
  failed |= writer.WriteBool("enable", volumeFogEnable > 0.0f);
  failed |= writer.WriteBool("enable_except_nx", volumeFogEnableExceptNx > 0.0f);
  failed |= writer.WriteFloat("shadowmap_intensity", volumeFogShadowmapIntensity);
  failed |= writer.WriteFloat("density", volumeFogDensity) | writer.WriteFloat("light_bright", volumeFogLightBright);
  failed |= writer.WriteFloat("far", volumeFogFar);
  failed |= WriteVector(writer, "color_r", "color_g", "color_b", volumeFogColor);
  failed |= writer.WriteFloat("near_fade_dist", volumeFogNearFadeDist);
  failed |= writer.WriteFloat("near_fade_value", volumeFogNearFadeValue);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("Sky");
  failed |= writer.WriteBool("enable", skyEnable) | writer.WriteInt("inherit_flags", skyInheritFlags);
  failed |= writer.WriteInt("setting_id", skySettingId);
  // LoadFieldBlocks does not read this object; on loading the colour comes from the table row that
  // setting_id names.
  failed |= writer.BeginObject("incoming_light_color");
  failed |= WriteVector(writer, "r", "g", "b", skyLightColor.GetXYZ());
  failed |= writer.EndObject();
  failed |= writer.BeginObject("sun_rot");
  failed |= WriteVector(writer, "x", "y", "z", sunRotation);
  failed |= writer.EndObject();
  failed |= writer.EndObject();
  failed |= writer.BeginObject("Star");
  failed |= writer.WriteInt("random_seed", starRandomSeed) | writer.WriteInt("count", starCount);
  failed |= writer.WriteFloat("distance", starDistance);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("Glow");
  failed |= writer.WriteBool("inherit_parent_map", glowInherit);
  failed |= writer.WriteFloat("lum_threshold", glowLumThreshold) | writer.WriteFloat("intensity", glowIntensity);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("PlayerLight");
  failed |= writer.WriteBool("inherit_parent_map", playerLightInherit);
  failed |= writer.WriteFloat("radius", playerLightRadius);
  failed |= WriteVector(writer, "r", "g", "b", playerLightColor);
  failed |= writer.WriteFloat("attenuation", playerLightAttenuation);
  failed |= writer.WriteFloat("intensity", playerLightIntensity);
  failed |= writer.WriteFloat("scatter_anisotropy", playerLightScatterAnisotropy);
  failed |= writer.WriteFloat("scatter_intensity", playerLightScatterIntensity);
  failed |= writer.WriteFloat("specular_intensity", playerLightSpecularIntensity);
  failed |= writer.WriteFloat("disable", playerLightDisable);
  failed |= writer.WriteFloat("chara_intensity", playerLightCharaIntensity);
  failed |= writer.EndObject();
  failed |= writer.BeginObject("Rain");
  failed |= writer.WriteBool("inherit_parent_map", rainInherit) | writer.WriteBool("enable", rainEnable);
  failed |= writer.WriteFloat("count_scale", rainCountScale);
  failed |= writer.EndObject();
  failed |= writer.BeginArray("HideNodes");
  // Array elements have no key, hence the null name.
  for (const vrx::StaticString<32>& name : hideNodes) failed |= writer.WriteString(nullptr, name.CStr());
  failed |= writer.EndArray();
  return failed == 0;
}

// Looks up the row for skySettingId and takes over its colour and parameters. If the table
// manager, the table or the row is missing, it returns before writing, so the previous sky stays
// whole.
void Environment::ApplySkySetting() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SceneSettingTable* table = tables != nullptr ? tables->GetSceneSettingTable() : nullptr;
  const uint8_t* row = table != nullptr ? table->FindSkyRow(skySettingId) : nullptr;
  if (row == nullptr) return;
  // Fields 4 to 6 hold red, green and blue; the fourth component is set to 0 and is not part of
  // the saved colour.
  skyLightColor = vmath::Vector4(ReadTableColor(row, 4), ReadTableColor(row, 5), ReadTableColor(row, 6), 0.0f);
  // p1 .. p11 by field: the row keeps them in its own order.
  static constexpr uint32_t kParamFields[kSkyParamCount] = {7, 11, 12, 9, 10, 8, 17, 13, 14, 15, 16};
  // Entry i names the field that feeds skyParams[i]: skyParams[1] comes from field 11, at byte 44.
  // If kSkyParamCount grows, the table has to grow with it, because entries without an initialiser
  // become 0 and would read field 0.
  for (uint32_t i = 0; i < kSkyParamCount; ++i) {
    const float value = ReadTableFloat(row, kParamFields[i]);
    // A value no f32 can carry would poison the sky's dome: the earlier one stays.
    if (std::isfinite(value)) skyParams[i] = value;
  }
}

// Lays this environment over out. With child set, out should already hold the parent's values: a
// block marked as inherited is skipped, so the parent's values remain there. Without child the
// flags are ignored and each block is copied. The hideNodes list, inheritParentFog and
// skyInheritFlags are never passed on.
void Environment::InheritFieldBlocks(Environment* out, bool child) const {
  if (out == nullptr) return;
  // Only a child that inherits holds a block back; the other three combinations copy it.
  const auto copies = [child](bool inherits) { return !child || !inherits; };
  if (copies(inheritParentFog)) {
    out->fogHeightMax = fogHeightMax;
    out->fogHeightMin = fogHeightMin;
  }
  if (copies(atmosphereInherit)) {
    out->atmosphereFadeStart = atmosphereFadeStart;
    out->atmosphereFadeEnd = atmosphereFadeEnd;
    out->atmosphereIntensity = atmosphereIntensity;
    // For a child this line is reached only when the flag is false, so out's flag is cleared along
    // with the new values; a plain copy carries the flag over as it is. The blocks below do the
    // same.
    out->atmosphereInherit = atmosphereInherit;
  }
  if (copies(volumeFogInherit)) {
    out->volumeFogEnable = volumeFogEnable;
    out->volumeFogEnableExceptNx = volumeFogEnableExceptNx;
    out->volumeFogDensity = volumeFogDensity;
    out->volumeFogLightBright = volumeFogLightBright;
    out->volumeFogFar = volumeFogFar;
    out->volumeFogShadowmapIntensity = volumeFogShadowmapIntensity;
    out->volumeFogColor = volumeFogColor;
    out->volumeFogNearFadeDist = volumeFogNearFadeDist;
    out->volumeFogNearFadeValue = volumeFogNearFadeValue;
    out->volumeFogInherit = volumeFogInherit;
  }
  if (copies(windInherit)) {
    out->windAngle = windAngle;
    out->windForce = windForce;
    out->windWaveFrequency = windWaveFrequency;
    out->windWaveSpeed = windWaveSpeed;
    out->windDirection = windDirection;
    out->windInherit = windInherit;
  }
  if (copies(glowInherit)) {
    out->glowLumThreshold = glowLumThreshold;
    out->glowIntensity = glowIntensity;
    out->glowInherit = glowInherit;
  }
  if (copies(playerLightInherit)) {
    out->playerLightColor = playerLightColor;
    out->playerLightRadius = playerLightRadius;
    out->playerLightIntensity = playerLightIntensity;
    out->playerLightCharaIntensity = playerLightCharaIntensity;
    out->playerLightAttenuation = playerLightAttenuation;
    out->playerLightSpecularIntensity = playerLightSpecularIntensity;
    out->playerLightScatterIntensity = playerLightScatterIntensity;
    out->playerLightScatterAnisotropy = playerLightScatterAnisotropy;
    out->playerLightDisable = playerLightDisable;
    out->playerLightInherit = playerLightInherit;
  }
  if (copies(rainInherit)) {
    out->rainEnable = rainEnable;
    out->rainCountScale = rainCountScale;
    out->rainInherit = rainInherit;
  }
  // The sky uses bits instead of one flag, so dome and stars are inherited separately: with only
  // the stars bit set, the child's sky is copied and the parent's stars stay. A mask of 0 makes a
  // plain copy take both.
  const int32_t skyFlags = child ? skyInheritFlags : 0;
  if ((skyFlags & kSkyInheritSky) == 0) {
    out->skySettingId = skySettingId;
    out->skyLightColor = skyLightColor;
    for (uint32_t i = 0; i < kSkyParamCount; ++i) out->skyParams[i] = skyParams[i];
    out->sunRotation = sunRotation;
    out->skyEnable = skyEnable;
  }
  if ((skyFlags & kSkyInheritStars) == 0) {
    out->starCount = starCount;
    out->starDistance = starDistance;
    out->starRandomSeed = starRandomSeed;
  }
}

// A full copy of the blocks, made by switching the inheritance rules off. If either side is null,
// dest is left untouched.
void Environment::CopyFieldValues(Environment* dest, const Environment* src) {
  if (dest != nullptr && src != nullptr) src->InheritFieldBlocks(dest, false);
}

// Blends from at t = 0 into to at t = 1. Values that have no useful halfway point, such as ids,
// counts, seeds and bools, come from to at once, even at t = 0. Each field is read from both sides
// before it is written, so out may be the same object as from or to; keep that order when adding
// fields.
void Environment::LerpFieldValues(Environment* out, const Environment* from, const Environment* to, float t) {
  if (out == nullptr || from == nullptr || to == nullptr) return;
  out->fogHeightMax = LerpValue(from->fogHeightMax, to->fogHeightMax, t);
  out->fogHeightMin = LerpValue(from->fogHeightMin, to->fogHeightMin, t);
  out->atmosphereFadeStart = LerpValue(from->atmosphereFadeStart, to->atmosphereFadeStart, t);
  out->atmosphereFadeEnd = LerpValue(from->atmosphereFadeEnd, to->atmosphereFadeEnd, t);
  out->atmosphereIntensity = LerpValue(from->atmosphereIntensity, to->atmosphereIntensity, t);
  out->volumeFogEnable = LerpValue(from->volumeFogEnable, to->volumeFogEnable, t);
  out->volumeFogEnableExceptNx = LerpValue(from->volumeFogEnableExceptNx, to->volumeFogEnableExceptNx, t);
  out->volumeFogDensity = LerpValue(from->volumeFogDensity, to->volumeFogDensity, t);
  out->volumeFogLightBright = LerpValue(from->volumeFogLightBright, to->volumeFogLightBright, t);
  out->volumeFogFar = LerpValue(from->volumeFogFar, to->volumeFogFar, t);
  out->volumeFogShadowmapIntensity = LerpValue(from->volumeFogShadowmapIntensity, to->volumeFogShadowmapIntensity, t);
  out->volumeFogColor = LerpVector(from->volumeFogColor, to->volumeFogColor, t);
  out->volumeFogNearFadeDist = LerpValue(from->volumeFogNearFadeDist, to->volumeFogNearFadeDist, t);
  out->volumeFogNearFadeValue = LerpValue(from->volumeFogNearFadeValue, to->volumeFogNearFadeValue, t);
  out->windAngle = LerpValue(from->windAngle, to->windAngle, t);
  out->windForce = LerpValue(from->windForce, to->windForce, t);
  out->windWaveSpeed = LerpValue(from->windWaveSpeed, to->windWaveSpeed, t);
  out->glowLumThreshold = LerpValue(from->glowLumThreshold, to->glowLumThreshold, t);
  out->glowIntensity = LerpValue(from->glowIntensity, to->glowIntensity, t);
  // The colour is blended without the weights; the fade of a light that goes out comes from the
  // radius and the intensities further down.
  out->playerLightColor = LerpVector(from->playerLightColor, to->playerLightColor, t);
  out->starDistance = LerpValue(from->starDistance, to->starDistance, t);
  // The wind's direction stays a unit vector (or 0 while neither side has one).
  const vmath::Vector3 direction = LerpVector(from->windDirection, to->windDirection, t);
  // Blending shortens a direction: +x and +z at 0.5 give (0.5, 0, 0.5), whose squared length is
  // 0.5, so it is scaled back to about (0.707, 0, 0.707). Opposite winds can cancel to 0 halfway,
  // and the test then avoids a division by zero.
  const float squared = vmath::Dot(direction, direction);
  out->windDirection = squared > 0.0f ? direction / std::sqrt(squared) : direction;
  out->windWaveFrequency = to->windWaveFrequency;
  out->skyLightColor = LerpVector(from->skyLightColor, to->skyLightColor, t);
  for (uint32_t i = 0; i < kSkyParamCount; ++i) out->skyParams[i] = LerpValue(from->skyParams[i], to->skyParams[i], t);
  // During a blend this id names the target sky while the colour and parameters above are still
  // mixed, so calling ApplySkySetting on out would replace the mix with the target's row.
  out->skySettingId = to->skySettingId;
  out->skyEnable = to->skyEnable;
  // Blending the angles one by one can take the sun the wrong way round: 350 and 10 degrees would
  // average to 180. So both sides become quaternions, are interpolated as rotations, and are
  // turned back into angles in the same order. Normalizing first removes rounding drift from the
  // interpolated quaternion.
  const vmath::Quat sunFrom = vrx::MakeQuaternionFromEuler(from->sunRotation, kSunRotationOrder);
  const vmath::Quat sunTo = vrx::MakeQuaternionFromEuler(to->sunRotation, kSunRotationOrder);
  out->sunRotation = vrx::math::EulerFromQuaternion(vmath::Normalize(vmath::Slerp(t, sunFrom, sunTo)), kSunRotationOrder);
  out->starCount = to->starCount;
  out->starRandomSeed = to->starRandomSeed;
  // The player light's values weigh by its weight on each side, so a light that is switched off
  // fades out rather than jumping.
  const float wFrom = from->playerLightDisable;
  // Both weights are held in locals because playerLightDisable is itself overwritten at the end,
  // and out may be one of the two sides.
  const float wTo = to->playerLightDisable;
  // Takes a pointer to a member so that one formula serves several fields. A radius of 8 at weight
  // 1 going to a radius of 4 at weight 0 is blended from 8 to 0, which gives 4 at t = 0.5; the
  // unlit side's own 4 plays no part.
  const auto weighed = [&](float Environment::*value) {
    return LerpValue(from->*value * wFrom, to->*value * wTo, t);
  };
  out->playerLightRadius = weighed(&Environment::playerLightRadius);
  out->playerLightIntensity = weighed(&Environment::playerLightIntensity);
  out->playerLightCharaIntensity = weighed(&Environment::playerLightCharaIntensity);
  out->playerLightSpecularIntensity = weighed(&Environment::playerLightSpecularIntensity);
  out->playerLightScatterIntensity = weighed(&Environment::playerLightScatterIntensity);
  // These two are not scaled by the weight; a side without weight is replaced by the neutral value
  // instead. An attenuation of 3 going to an unlit side runs from 3 to 1, so it is 2 at t = 0.5.
  // With both sides unlit the result is the neutral value.
  const auto lit = [&](float Environment::*value, float unlit) {
    return LerpValue(wFrom > 0.0f ? from->*value : unlit, wTo > 0.0f ? to->*value : unlit, t);
  };
  out->playerLightAttenuation = lit(&Environment::playerLightAttenuation, kUnlitAttenuation);
  out->playerLightScatterAnisotropy = lit(&Environment::playerLightScatterAnisotropy, kUnlitAnisotropy);
  // The weight itself is blended plainly. The radius and intensities above already have the
  // weights multiplied in.
  out->playerLightDisable = LerpValue(wFrom, wTo, t);
  // Rain is not faded here: the switch and the count scale take the target's values at any t.
  out->rainEnable = to->rainEnable;
  out->rainCountScale = to->rainCountScale;
}

}  // namespace tenvo::fieldmap

// The field's environment record: the framework's lighting and fog values plus the blocks the
// field adds on top of them (fog height, wind, atmosphere, volume fog, sky and stars, glow, the
// player light, rain and the model nodes to hide), with their reading and writing in scene files,
// their block-by-block inheritance in a child scene and their blend. Scripts override single
// values of the record in force through the field scene's EnvironmentOverride.
#pragma once

#include <cstdint>

#include "core/scene/scene_environment.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
struct JSON;
class JSONImpl;
}  // namespace vrx

namespace tenvo::fieldmap {

class Environment : public vrx::SceneEnvironment {
 public:
  // skyInheritFlags: a child scene keeps the enclosing scene's sky (bit 0) or its stars (bit 3).
  static constexpr int32_t kSkyInheritSky = 0x1;
  static constexpr int32_t kSkyInheritStars = 0x8;
  static constexpr uint32_t kSkyParamCount = 11;
  // "setting_id" missing: no sky-setting row applies.
  static constexpr int32_t kNoSkySetting = -1;

  // The sun's colour, (1, 1, 1, 1) when the sun has no light.
  vmath::Vector4 GetLightColor() const;
  void SetLightColor(const vmath::Vector4& color);

  // Reads the field's blocks of an "Environment" element; a block that is absent leaves its values,
  // a key missing from a present block takes its own default (which may differ from a new record's).
  // The framework's blocks are read before, since a sky without "sun_rot" takes the sun's rotation.
  void LoadFieldBlocks(const vrx::JSON& element);
  // Writes what LoadFieldBlocks reads; false when the writer refused a value.
  bool SaveFieldBlocks(vrx::JSONImpl& writer) const;
  // The sky colour and parameters from the scene-setting table's sky row of skySettingId; a
  // missing row (or table) leaves them as they are.
  void ApplySkySetting();

  // Copies this record's blocks into a composed one; in a child scene a block whose inherit flag
  // is set (the sky and the stars by skyInheritFlags) is left to the enclosing scenes. The fog
  // height goes with the framework's fog flag.
  void InheritFieldBlocks(Environment* out, bool child) const;
  // Copies or blends (at t) the field's own values, whatever the inherit flags; the hide names
  // and skyInheritFlags stay with the destination.
  static void CopyFieldValues(Environment* dest, const Environment* src);
  static void LerpFieldValues(Environment* out, const Environment* from, const Environment* to, float t);

  // FogExt.
  float fogHeightMax = 100.0f;
  float fogHeightMin = 0.0f;
  // Wind; the angle in radians, the direction a unit vector (0 until a "Wind" block is read).
  float windAngle = 0.0f;
  float windForce = 0.0f;
  float windWaveFrequency = 0.1f;
  float windWaveSpeed = 2.0f;
  vmath::Vector3 windDirection{0.0f, 0.0f, 0.0f};
  bool windInherit = false;
  // Sky: the incoming light colour and the parameters p1 .. p11 come from the sky-setting row.
  vmath::Vector4 skyLightColor{1.0f, 1.0f, 1.0f, 1.0f};
  float skyParams[kSkyParamCount] = {4.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.76f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f};
  vmath::Vector3 sunRotation{0.0f, 0.0f, 0.0f};  // radians
  // Star.
  int32_t starRandomSeed = 123;
  int32_t starCount = 0;
  float starDistance = 1000.0f;
  int32_t skySettingId = 0;
  bool skyEnable = false;
  int32_t skyInheritFlags = 0;
  // Atmosphere.
  float atmosphereFadeStart = 100.0f;
  float atmosphereFadeEnd = 150.0f;
  float atmosphereIntensity = 0.2f;
  bool atmosphereInherit = false;
  // VolumeFog; the two switches are 0 or 1 and pass through the values between while blending.
  float volumeFogEnable = 0.0f;
  float volumeFogEnableExceptNx = 0.0f;
  float volumeFogDensity = 1.0f;
  float volumeFogLightBright = 1.0f;
  float volumeFogFar = 30.0f;
  float volumeFogShadowmapIntensity = 1.0f;
  vmath::Vector3 volumeFogColor{0.0f, 0.0f, 0.0f};
  float volumeFogNearFadeDist = 2.0f;
  float volumeFogNearFadeValue = 0.0f;
  bool volumeFogInherit = false;
  // Glow.
  float glowLumThreshold = 1.0f;
  float glowIntensity = 1.0f;
  bool glowInherit = false;
  // PlayerLight. `playerLightDisable` is the light's weight: drawn only above 0, and a blend
  // weighs the light's values by it.
  vmath::Vector3 playerLightColor{1.0f, 1.0f, 1.0f};
  float playerLightRadius = 10.0f;
  float playerLightIntensity = 0.7f;
  float playerLightCharaIntensity = -1.0f;
  float playerLightAttenuation = 1.0f;
  float playerLightSpecularIntensity = 0.1f;
  float playerLightScatterIntensity = 0.0f;
  float playerLightScatterAnisotropy = 0.25f;
  float playerLightDisable = 0.0f;
  bool playerLightInherit = false;
  // Rain.
  bool rainEnable = false;
  float rainCountScale = 1.0f;
  bool rainInherit = false;
  // Model nodes (and model lights) hidden on the map's terrain and map objects: a name hides every
  // node whose name begins with it, with the node's subtree. Names keep 31 characters.
  vrx::Array<vrx::StaticString<32>> hideNodes;
};

}  // namespace tenvo::fieldmap

// The field's environment record: the framework's lighting and fog values plus what the field
// adds on top of them (fog height, atmosphere, stars, rain and wind). Scripts override single
// values of the record in force through the field scene's EnvironmentOverride; the reading of the
// field blocks from scene files comes with the field scene's settings.
#pragma once

#include <cstdint>

#include "core/scene/scene_environment.h"
#include "core/vrx_array.h"
#include "core/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::fieldmap {

class Environment : public vrx::SceneEnvironment {
 public:
  // The sun's colour, (1, 1, 1, 1) when the sun has no light.
  vmath::Vector4 GetLightColor() const;
  void SetLightColor(const vmath::Vector4& color);

  // Copies or blends (at t) the field's own values; the framework values go their own way.
  static void CopyFieldValues(Environment* dest, const Environment* src);
  static void LerpFieldValues(Environment* out, const Environment* from, const Environment* to, float t);

  float fogHeightMax = 100.0f;
  float fogHeightMin = 0.0f;
  float windForce = 0.0f;
  float atmosphereFadeStart = 100.0f;
  float atmosphereFadeEnd = 150.0f;
  float atmosphereIntensity = 0.2f;
  int32_t starCount = 0;
  bool rainEnable = false;
  float rainCountScale = 1.0f;
  // Model nodes (and model lights) hidden on the map's terrain and map objects: a name hides every
  // node whose name begins with it, with the node's subtree. Names keep 31 characters.
  vrx::Array<vrx::StaticString<32>> hideNodes;
};

}  // namespace tenvo::fieldmap

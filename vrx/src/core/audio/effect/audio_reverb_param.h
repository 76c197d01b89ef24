// The parameter record of the EFX reverb voice in I3DL2 units, filled from one of thirty numbered
// room presets.
#pragma once

#include <cstdint>

namespace vrx::audio {

inline constexpr int32_t kReverbPresetCount = 30;

struct ReverbParam {
  // Preset 0 (the effect switched off) by default. A number outside 0-29 leaves every value 0, so
  // that no unset value reaches a voice; callers that must refuse such a number check it first.
  ReverbParam() : ReverbParam(0) {}
  explicit ReverbParam(int32_t preset);

  float room;              // mB
  float roomHF;            // mB
  float hfReference;       // Hz
  float decayTime;         // s
  float decayHFRatio;
  float reflections;       // mB
  float reflectionsDelay;  // s
  float reverb;            // mB
  float reverbDelay;       // s
  float diffusion;         // %
  float density;           // %
};
static_assert(sizeof(ReverbParam) == 44);

}  // namespace vrx::audio

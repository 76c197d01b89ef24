// The Light module: every particle of the emitter carries a point or spot light from the effect
// manager's light pools, made like the module's template light, coloured over the particle's life
// by the effect's colour, specular and HSV settings, and added to the frame's light lists.
#pragma once

#include <cstdint>

#include "core/animation/animation_curve.h"
#include "core/vfx/module/vfx_module.h"

namespace vrx {
class Light;
}  // namespace vrx

namespace vrx::vfx::module {

class Light : public Module {
 public:
  static constexpr const char* kTypeName = "Light";

  // The colour curve at its one-key default (1, 1, 1, 1), no template.
  Light();
  ~Light() override;
  // A Light module with its construction defaults; null without memory.
  static Module* Create();

  const char* GetTypeName() const override { return kTypeName; }
  uint32_t GetTypeHash() const override;
  // A light of the template's kind from the pool, set up like the template and fully faded in;
  // none when the pool is empty or there is no template.
  void InitParticle(Particle& particle) const override;
  void PostInitParticle(Particle& particle) const override { UpdateLight(particle); }
  void UpdateParticle(Particle& particle) const override { UpdateLight(particle); }
  // The lights of the emitter instance's live particles into the frame's point and spot lists.
  void Accumulate(EmitterInstance& emitterInstance, SceneElementsAccumulator& accumulator) const override;
  // With "light_type" 0 or 1 the template reads its own keys from the object; without it, a point
  // light of "radius" and "intensity"; another type gives no template (logged).
  bool Load(const JSON& object) override;
  bool Save(JSONImpl& writer) const override;

  // Colour, place, activity and fade of the particle's light for this frame.
  void UpdateLight(Particle& particle) const;

  AnimationCurve color;  // red, green, blue and intensity factor over the normalised age
  vrx::Light* lightTemplate = nullptr;  // owned
};

// The colour `rgb` (0..1 each) with its hue shifted by `hue` turns and its saturation and value
// multiplied by the two factors.
void ShiftHSV(float rgb[3], float hue, float saturation, float value);

}  // namespace vrx::vfx::module

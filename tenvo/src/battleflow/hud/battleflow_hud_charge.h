// The battle HUD's charge gauge: the two needles over the HUD record's charge value ("half" for
// the first 100 points, "full" for the second), the effect when a needle reaches its end and the
// panel that slides in while a field battle runs.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::battle {

class Hud;

class ChargeGauge {
 public:
  static constexpr int32_t kHidden = 0;
  static constexpr int32_t kShown = 1;
  static constexpr int32_t kSlidingOut = 2;
  static constexpr float kHalfBase = 0.7853982f;   // 45 degrees
  static constexpr float kHalfSweep = 0.6981316f;  // 40 degrees
  static constexpr float kFullBase = 1.5707964f;   // 90 degrees
  static constexpr float kFullSweep = 0.6981317f;
  static constexpr float kHalfTop = 1.4835298f;    // 85 degrees: 100 points
  static constexpr float kFullTop = 2.268928f;     // 130 degrees: 200 points
  static constexpr float kSlideAway = -30.0f;
  static constexpr float kSlideSeconds = 0.2f;
  static constexpr float kFadeSeconds = 0.1f;
  static constexpr float kPopSeconds = 0.3f;
  static constexpr int32_t kEffect = 142;

  // The effect at its screen place: the half-angle of its turn about the view axis.
  struct Effects {
    void (*play)(const vmath::Vector3& position, float scale, float halfTurn) = nullptr;
  };
  static const Effects kFieldEffects;

  // Finds "full", "half" and "slide" under `gauge` (a missing one leaves it inert with one log)
  // and starts hidden.
  ChargeGauge(vrx::ui::Layout* layout, vrx::ui::Item* gauge, vrx::ui::Item* attach);
  ChargeGauge(const ChargeGauge&) = delete;
  ChargeGauge& operator=(const ChargeGauge&) = delete;

  // The shown value jumps to the record's, the needles follow, the panel hides away.
  void Reset(Hud& hud);
  // After the record's own frame (which eases the shown value): the needles, their effects, the
  // gauge's place and the panel's machine. `visible` is ReadVisible's answer.
  void Update(float dt, Hud& hud, bool visible);
  // A field battle runs, no story event or menu holds the field, and nothing hides the HUD.
  static bool ReadVisible();
  // The needles' angles for a shown value.
  static float HalfAngle(float shown);
  static float FullAngle(float shown);

  vrx::StateMachine<ChargeGauge, 3> stateMachine;
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* gauge = nullptr;
  vrx::ui::Item* attach = nullptr;
  vrx::ui::Item* full = nullptr;
  vrx::ui::Item* half = nullptr;
  vrx::ui::Item* slide = nullptr;
  float halfAngle = kHalfBase;
  float fullAngle = kFullBase;
  // The shown value the needles stood at last frame: a needle plays its effect when it passes.
  float lastShown = 0.0f;
  // Screen width / height.
  float aspect = 16.0f / 9.0f;
  const Effects* effects = &kFieldEffects;

 private:
  static void StateHidden(ChargeGauge* self, float dt);
  static void StateShown(ChargeGauge* self, float dt);
  static void StateSlidingOut(ChargeGauge* self, float dt);
  void Jump();
  void SetNeedles(float shown, bool jump);
  void PlayEffect(float halfTurn);

  Hud* hud_ = nullptr;
  bool visible_ = false;
};

}  // namespace tenvo::battle

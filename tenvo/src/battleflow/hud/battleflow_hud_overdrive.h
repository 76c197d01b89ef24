// The overdrive button on the command ring: shown while the acting chara may enter overdrive, its
// gauge fills while the overdrive key is held for a second, and the command selection then puts
// the chara into overdrive.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo {
class EffectController;
namespace chara {
class Actor;
}
}  // namespace tenvo
namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::battle {

class Chara;
class Hud;
class Object;

class OverdriveButton {
 public:
  static constexpr float kHoldSeconds = 1.0f;
  static constexpr float kNeedleBase = -2.1816616f;  // -125 degrees
  static constexpr float kNeedleSweep = 4.4505897f;  // 255 degrees
  static constexpr float kPulseHeld = 1.5f;
  static constexpr float kPulseSeconds = 0.2f;
  static constexpr float kFadeSeconds = 0.1f;
  static constexpr float kNoticeFadeSeconds = 0.2f;
  static constexpr int32_t kHoldEffect = 256;
  static constexpr int32_t kAnnounceEffect = 391;
  static constexpr float kAnnounceScale = 0.2f;
  static constexpr int32_t kAuraSlot = 152;
  static constexpr float kAuraHeldSpeed = 2.0f;
  static constexpr int32_t kAction = 58;  // "overdrive_battle"
  static constexpr uint8_t kKeyHeld = 0x4;
  static constexpr int32_t kPointsNeeded = 100;
  static constexpr uint32_t kBlockFlag = 60;
  static constexpr uint32_t kSystemThread = 0xF8;

  // What the button reads of the world each frame (ReadFrame in the game).
  struct Frame {
    int32_t hudState = -1;
    bool keyHeld = false;
    // The battle-system script thread runs, or a restriction notice holds the turn battle.
    bool inputBlocked = false;
    // The acting chara and its readiness; its actor's effects and its combat entity.
    Chara* acting = nullptr;
    bool ready = false;
    EffectController* effects = nullptr;
    chara::Actor* actor = nullptr;
    Object* object = nullptr;
  };
  // The steps that reach beyond the HUD, replaceable by tests.
  struct Hooks {
    // Effect 391 at a point of the screen (-1..1 in y, the aspect in x).
    void (*announce)(const vmath::Vector3& position) = nullptr;
    // "btlcom.AniBtlOverDriveButton" as a hold begins.
    void (*holdBegins)() = nullptr;
    // The chara enters overdrive: its condition, its move area, the battle script's hook.
    void (*enter)(Chara* acting) = nullptr;
  };
  static const Hooks kGameHooks;

  // Finds "gauge_root" (with its needle "gauge") and "hold" in `buttonB` and the effect point in
  // the layout; a missing item is skipped wherever it is used.
  OverdriveButton(vrx::ui::Layout* layout, vrx::ui::Item* buttonB, Hud* hud);
  OverdriveButton(const OverdriveButton&) = delete;
  OverdriveButton& operator=(const OverdriveButton&) = delete;

  // Shows or hides the button; either way a key held now must be released before it counts.
  void Show(bool show, const Frame& frame);
  void Update(float dt, const Frame& frame);
  // Back to rest: hidden, pulse 1.0, no effect, no progress.
  void Reset();
  // The command selection's check before it reads any key: a full gauge hides the button and,
  // when the chara is still ready, enters overdrive. True when the gauge was full.
  bool TryFire(const Frame& frame);

  // The readiness of an entity: scenario flag 60 clear, its row and side allow overdrive, its
  // points full and not already in overdrive.
  static bool IsReady(bool blocked, bool canOverdrive, int32_t points, bool inOverdrive);
  static Frame ReadFrame(const Hud& hud);
  static float NeedleAngle(float progress) { return progress * kNeedleSweep + kNeedleBase; }

  vrx::ui::Layout* layout = nullptr;
  Hud* hud = nullptr;
  vrx::ui::Item* gaugeRoot = nullptr;
  vrx::ui::Item* gauge = nullptr;
  vrx::ui::Item* hold = nullptr;
  vrx::ui::Item* effectPoint = nullptr;
  int32_t effectKey = -1;
  // The effects this handle was played on, so that hiding stops it on the same controller.
  EffectController* effectOwner = nullptr;
  vrx::Tween<float> pulse{1.0f, 1.0f, 1.0f};
  float progress = 0.0f;
  bool shown = false;
  bool waitRelease = true;
  // Screen width / height.
  float aspect = 16.0f / 9.0f;
  const Hooks* hooks = &kGameHooks;

 private:
  void StopHoldEffect(EffectController* effects, bool restoreAura);
  void BeginHold(const Frame& frame);
  void SetNeedle(float angle);
  void FadeGauge(float alpha);
};

}  // namespace tenvo::battle

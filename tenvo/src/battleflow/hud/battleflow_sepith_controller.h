// The sepith crystals that burst out where sepith drops: a display only (the drop itself credits
// the sepith). A pool of 160 crystals, each the field's crystal effect in a slot of the field's
// effect controller, tinted by its kind, launched from the battle's draws, falling and bouncing
// on the field scene's ground for two seconds, then fading out and freed.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx {
class Scene;
}

namespace tenvo {
class EffectController;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class Hud;

class SepithController {
 public:
  static constexpr uint32_t kMaxCrystals = 160;
  static constexpr uint32_t kNoOwner = 0xFFFF;
  // The crystal is this loaded effect of the field's effect controller; its bounce this sound.
  static constexpr uint32_t kCrystalEffect = 257;
  static constexpr int32_t kBounceSound = 40425;
  static constexpr float kBounceSoundDistance = 10.0f;
  // Seconds of flight before the fade, and of the fade.
  static constexpr float kLifetime = 2.0f;
  static constexpr float kFadeTime = 0.2f;
  // A fading crystal is freed once its alpha is below this.
  static constexpr float kGoneAlpha = 0.05f;
  static constexpr float kLargeScale = 0.3f;
  static constexpr float kSmallScale = 0.15f;
  static constexpr float kGravity = 7.35f;  // units per second squared
  static constexpr float kBounceDamping = 0.5f;
  // The crystal's rays start this far below its centre, which rests this far above the ground.
  static constexpr float kGroundOffset = 0.09f;
  static constexpr uint32_t kGroundMask = 0x48;
  static constexpr uint32_t kGroundCategories = 5;

  enum State : uint8_t { kStateIdle = 0, kStateFlying = 1, kStateFading = 2 };

  struct Crystal {
    State state = kStateIdle;
    uint8_t kind = 0;  // sepith 0-7 (items 310-317), 8 other items
    int32_t effectSlot = -1;  // its key in `effects`; -1 while free
    EffectController* effects = nullptr;
    vrx::Scene* scene = nullptr;  // for the ground rays
    uint32_t ownerId = kNoOwner;  // chr id of the chara that dropped it
    float scale = kLargeScale;
    bool playSound = false;
    bool bouncePending = false;  // this step found a contact
    float age = 0.0f;
    float lifetime = kLifetime;
    vmath::Vector3 contactPosition;
    vmath::Vector3 contactNormal;
    vmath::Vector3 velocity;  // units per second
    vmath::Vector3 position;
    vmath::Vector3 previousPosition;
    vmath::Vector3 rotation;  // Euler angles, radians
    vmath::Vector3 spin;  // radians per second per unit of speed
  };

  // The crystal colour of a sepith kind (0-1 per channel); white for other items.
  static vmath::Vector3 KindColor(uint8_t kind);

  // `count` crystals of `kind` at the centre of `source`'s main collider, the first half (rounded
  // up) large, the rest small; nothing for a source without a main collider.
  void SpawnSepith(const chara::Actor* source, uint8_t kind, int32_t count, bool playSound);
  // One crystal launched from `position`: nothing without the field's effect controller, a free
  // crystal or a free effect slot (logged).
  void SpawnOne(const vmath::Vector3& position, uint32_t ownerId, uint8_t kind, float scale, bool playSound);
  // Spawns what `hud` asks for (and empties its requests), then steps every crystal in flight and
  // drops those that were freed.
  void Update(float dt, Hud* hud);
  // Frees every crystal, stopping its effect (the battle's reset, the S-craft space).
  void ReleaseAll();
  // Moves the crystals of `ownerId` by `delta` (a chara put somewhere else at once), leaving their
  // motion as it was.
  void MoveOwnedBy(uint32_t ownerId, const vmath::Vector3& delta);

  uint32_t GetActiveCount() const { return activeCount_; }
  // The crystals in flight, in spawn order.
  const Crystal& GetActive(uint32_t index) const { return pool_[active_[index]]; }

 private:
  // Frees the crystal, stopping its effect when its slot still holds one.
  static void Release(Crystal& crystal);
  // Takes the slot: its effects and scene, the kind's colour on its instance; false when the
  // slot holds no effect.
  static bool SetupEffect(Crystal& crystal, vrx::Scene* scene, int32_t slot, EffectController* effects, uint8_t kind,
                          float scale);
  // Whether the crystal's effect still plays in its slot of the field's current controller.
  static bool IsEffectAlive(const Crystal& crystal);
  static void UpdateFlying(Crystal& crystal, float dt);
  static void UpdateFading(Crystal& crystal, float dt);
  // Gravity, motion, the ground's bounce and the effect's placement.
  static void Step(Crystal& crystal, float dt);
  static void TestCollision(Crystal& crystal, const vmath::Vector3& motion);

  Crystal pool_[kMaxCrystals];
  uint16_t active_[kMaxCrystals] = {};
  uint32_t activeCount_ = 0;
};

}  // namespace tenvo::battle

// The sepith crystals that burst out where sepith drops: a pool of 160 crystals, spawned at a
// chara on request (the drops ask through the HUD record), aged for their flight and fade, and
// released. Their effects, their launch, flight and bounce come with the HUD's sepith pick-ups;
// until then a crystal is its kind, owner, size and age.
#pragma once

#include <cstdint>

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class Hud;

class SepithController {
 public:
  static constexpr uint32_t kMaxCrystals = 160;
  static constexpr uint32_t kNoOwner = 0xFFFF;
  // Seconds of flight, then of fading, before a crystal is free again.
  static constexpr float kLifetime = 2.0f;
  static constexpr float kFadeTime = 0.2f;
  static constexpr float kLargeScale = 0.3f;
  static constexpr float kSmallScale = 0.15f;

  struct Crystal {
    bool active = false;
    uint8_t kind = 0;  // sepith 0-7 (items 310-317), 8 other items
    uint32_t ownerId = kNoOwner;  // chr id of the chara that dropped it
    float scale = kLargeScale;
    bool playSound = false;
    float age = 0.0f;
  };

  // `count` crystals of `kind` at `source`, the first half (rounded up) large, the rest small;
  // crystals beyond the pool are not made.
  void SpawnSepith(const chara::Actor* source, uint8_t kind, int32_t count, bool playSound);
  // Spawns what `hud` asks for (and empties its requests), then ages the crystals in flight and
  // frees those past their fade.
  void Update(float dt, Hud* hud);
  // Frees every crystal (the battle's reset, the S-craft space).
  void ReleaseAll();

  uint32_t GetActiveCount() const { return activeCount_; }
  // The crystals in flight, in spawn order.
  const Crystal& GetActive(uint32_t index) const { return pool_[active_[index]]; }

 private:
  bool SpawnOne(uint32_t ownerId, uint8_t kind, float scale, bool playSound);

  Crystal pool_[kMaxCrystals];
  uint16_t active_[kMaxCrystals] = {};
  uint32_t activeCount_ = 0;
};

}  // namespace tenvo::battle

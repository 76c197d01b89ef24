#include "battleflow/hud/battleflow_sepith_controller.h"

#include "battle/manager/battle_hud.h"
#include "chara/actor/chara_actor.h"

namespace tenvo::battle {

void SepithController::SpawnSepith(const chara::Actor* source, uint8_t kind, int32_t count, bool playSound) {
  if (source == nullptr) return;
  // The first half, rounded up, are the large crystals.
  const int32_t large = (count + 1) / 2;
  for (int32_t i = 0; i < count; ++i) {
    const float scale = count <= 1 || i < large ? kLargeScale : kSmallScale;
    if (!SpawnOne(source->chrId, kind, scale, playSound)) return;
  }
}

bool SepithController::SpawnOne(uint32_t ownerId, uint8_t kind, float scale, bool playSound) {
  if (activeCount_ >= kMaxCrystals) return false;
  for (uint32_t i = 0; i < kMaxCrystals; ++i) {
    Crystal& crystal = pool_[i];
    if (crystal.active) continue;
    crystal = Crystal{true, kind, ownerId, scale, playSound, 0.0f};
    active_[activeCount_++] = static_cast<uint16_t>(i);
    return true;
  }
  return false;
}

void SepithController::Update(float dt, Hud* hud) {
  if (hud != nullptr) {
    for (uint32_t i = 0; i < hud->sepithSpawns.GetCount(); ++i) {
      const Hud::SepithSpawn& spawn = hud->sepithSpawns[i];
      SpawnSepith(spawn.actor, static_cast<uint8_t>(spawn.kind), spawn.count, spawn.flag);
    }
    hud->sepithSpawns.Clear();
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < activeCount_; ++i) {
    Crystal& crystal = pool_[active_[i]];
    crystal.age += dt;
    if (crystal.age > kLifetime + kFadeTime) {
      crystal = Crystal{};
      continue;
    }
    active_[kept++] = active_[i];
  }
  activeCount_ = kept;
}

void SepithController::ReleaseAll() {
  for (Crystal& crystal : pool_) crystal = Crystal{};
  activeCount_ = 0;
}

}  // namespace tenvo::battle

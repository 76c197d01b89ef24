// Random bytes as a retried battle's snapshot: laid over the retry block's regions (battle_retry_
// block.h) and restored against the fixture battle. Whatever the bytes, the battle keeps its three
// charas once each (no monster is made without a field to make it on), every position and AT delay
// stays a number, and every status passes the parameter bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "battle_retry_block.h"
#include "fuzz_support.h"
#include "savedata/savedata_manager.h"

namespace {

using fuzz::Require;

struct World {
  tenvo::savedata::Manager save;
  fuzz::retry::FixtureBattle battle;
};

World& GetWorld() {
  static World* world = [] {
    auto* w = new World();
    tenvo::savedata::Manager::SetInstance(&w->save);
    return w;
  }();
  return *world;
}

bool Finite(const vmath::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& world = GetWorld();
  uint8_t* block = world.save.GetRetryBlock();
  Require(block != nullptr && world.save.GetPlayData() != nullptr);
  world.battle.Reset();
  fuzz::retry::Lay(data, size, block);

  tenvo::battle::Manager& battles = world.battle.battles;
  // The laid-out block stands for a snapshot that wrote every region the restore reads.
  battles.retryRegions = tenvo::battle::Manager::kRetryRegionAll;
  battles.RestoreRetryState();

  Require(battles.charas.GetCount() == fuzz::retry::FixtureBattle::kCount);
  for (uint32_t i = 0; i < fuzz::retry::FixtureBattle::kCount; ++i) {
    const tenvo::battle::Chara* chara = world.battle.Get(i);
    uint32_t seen = 0;
    for (const tenvo::battle::Chara* listed : battles.charas) seen += listed == chara ? 1 : 0;
    Require(seen == 1);
    Require(std::isfinite(chara->atDelay));
    Require(Finite(chara->actor->GetTransform()->position));
    const tenvo::battle::Status* status = chara->GetObject()->GetStatus();
    Require(status->maxHp >= 0 && status->hp >= 0 && status->hp <= status->maxHp);
    Require(status->level >= 0 && status->level <= 120);
  }
  return 0;
}

// The glowing reward that flies from a beaten enemy or a broken object to the player: an effect
// that launches sideways, curves back and homes onto the player's chara, then grants its EP, CP
// or item, plays the pickup effect, logs the gain and runs the chara's drop-get Ani function.
// It lives only at run time: it has no entry in the actor-type registry and is never saved.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"
#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::fieldmap {

class DropItem : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0xD2E025FFu;
  static constexpr uint32_t kTypeId = 65;
  // Reward kinds; every other kind is an item.
  static constexpr int32_t kKindEP = 2;
  static constexpr int32_t kKindCP = 3;
  // Common effects: the flight and the pickup.
  static constexpr uint32_t kFlyEffect = 221;
  static constexpr uint32_t kGetEffect = 222;
  enum State : int32_t { kStateNone = 0, kStateFly = 1, kStateGet = 2, kStateCount = 3 };

  struct Reward {
    int32_t kind = 0;
    int32_t value = 0;  // the EP or CP amount, or the item id
  };

  // A drop flying from `position` in the field scene; null (nothing made) when the field has no
  // scene or effects, or no effect slot is free.
  static DropItem* Create(const vmath::Vector3& position, const Reward& reward);
  // Gives the reward to the player's chara with its system-log line: EP and CP to its battle
  // side (nothing without one), an item to the inventory.
  static void GrantReward(const Reward& reward);

  const char* GetTypeName() const override { return "DropItem"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  void Update(float dt) override;

  // Ends the drop: its flight stops and the field removes it with its next update. A drop that
  // has not granted its reward yet grants it now, so that no reward is lost.
  void Dispose();

  static void StateFly(DropItem* self, float dt);
  static void StateGet(DropItem* self, float dt);

  Reward reward;
  vrx::StateMachine<DropItem, kStateCount> stateMachine;
  int32_t effectSlot = -1;
  bool granted = false;
  bool disposed = false;
};

}  // namespace tenvo::fieldmap

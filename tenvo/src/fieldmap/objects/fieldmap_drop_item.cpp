/*
 * Carries a reward from a spawn point to the player and pays it out once. Create takes an effect
 * slot, builds the actor around it and starts a homing move; StateFly waits for that move to end,
 * then StateGet pays, shows the pickup and disposes. The slot number is the link between the two
 * halves: the effect controller moves the visible flight, while the actor's own transform stays at
 * the launch point. StateGet and Dispose share the granted flag, so the reward is paid by
 * whichever comes first.
 */
#include "fieldmap/objects/fieldmap_drop_item.h"

#include "battle/combat/battle_object.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/vfx/vfx_instance.h"
#include "chara/model/chara_effect_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"

namespace tenvo::fieldmap {
namespace {

constexpr char kDropGetFunction[] = "btlcom.OnDropItemGet";
constexpr float kDegrees = 3.14159265f / 180.0f;
// Two to the power of minus 32, which maps a 32-bit draw onto 0 to 1: a draw of 0x80000000 gives
// 0.5.
constexpr float kDrawScale = 1.0f / 4294967296.0f;
// The flight: launch speed, acceleration, turn rate and its growth, arrival distance, the time
// steering starts and the time the flight ends.
constexpr float kFlySpeed = 3.0f;
constexpr float kFlyAcceleration = 10.0f;
constexpr float kFlyTurnRate = 200.0f * kDegrees;
constexpr float kFlyTurnGrowth = 1000.0f * kDegrees;
constexpr float kFlyArrival = 0.5f;
constexpr float kFlySteerFrom = 0.25f;
constexpr float kFlyEnd = 1.5f;
constexpr uint32_t kFlyMoveFlags = 0x208000;
constexpr float kFlyScale = 0.5f;

vmath::Vector3 RewardColour(int32_t kind) {
  if (kind == DropItem::kKindEP) return vmath::Vector3(0.093f, 0.943f, 0.95f);
  if (kind == DropItem::kKindCP) return vmath::Vector3(0.84f, 0.883f, 0.936f);
  return vmath::Vector3(0.338f, 0.292f, 0.89f);
}

chara::Actor* PlayerChara() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? field->player.chara : nullptr;
}

}  // namespace

DropItem* DropItem::Create(const vmath::Vector3& position, const Reward& reward) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr || field->effects == nullptr || field->GetScene() == nullptr) return nullptr;
  EffectController* effects = field->effects;
  // The slot is taken before the actor is allocated, so a failure here leaves nothing to undo.
  const int32_t slot = effects->PlayAuto(kFlyEffect, nullptr, 0, 0.0f);
  if (slot < 0) return nullptr;

  auto* drop = new DropItem();
  drop->stateMachine.user = drop;
  drop->stateMachine.states[kStateNone] = nullptr;
  drop->stateMachine.states[kStateFly] = &DropItem::StateFly;
  drop->stateMachine.states[kStateGet] = &DropItem::StateGet;
  drop->SetTypeInfo(vrx::Actor::FindType(kTypeHash));
  drop->SetName("dropitem");
  Scene* scene = field->GetScene();
  drop->SetScene(scene);
  scene->AddActor(drop, vrx::kSceneAddNodeLast);
  drop->effectSlot = slot;
  drop->reward = reward;

  effects->SetHSV(slot, RewardColour(reward.kind));
  effects->SetTransform(slot, position, vmath::Quat::Identity(), vmath::Vector3(kFlyScale, kFlyScale, kFlyScale),
                        nullptr, nullptr, 0, true);
  // Drops launch to alternate sides, so that a handful of them fans out.
  const uint32_t u1 = static_cast<uint32_t>(field->random());
  const uint32_t u2 = static_cast<uint32_t>(field->random());
  const float side = field->dropItemSide == 0 ? 220.0f : 100.0f;
  // The toggle lives in the field manager, so the sides alternate across successive drops and not
  // within one drop.
  field->dropItemSide ^= 1;
  // Side 0 gives a yaw of 220 to 260 degrees, side 1 one of 100 to 140; a middle draw gives 240 or
  // 120. The pitch runs from -60 to -45 degrees in the same way.
  const float yaw = (side + 40.0f * static_cast<float>(u1) * kDrawScale) * kDegrees;
  const float pitch = (-60.0f + 15.0f * static_cast<float>(u2) * kDrawScale) * kDegrees;
  const chara::Actor* player = PlayerChara();
  effects->MoveHoming(slot, kFlySpeed, kFlyAcceleration, yaw, pitch, kFlyTurnRate, kFlyTurnGrowth, kFlyArrival,
                      kFlySteerFrom, kFlyEnd, player != nullptr ? player->modelInstance : nullptr,
                      player != nullptr ? player->centerPointNode : nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f),
                      kFlyMoveFlags, true);
  drop->GetTransform()->position = position;
  drop->GetTransform()->previousPosition = position;
  drop->stateMachine.ChangeState(kStateFly);
  return drop;
}

// EP and CP need the player's battle object; without one the call returns before anything is added
// or logged. For an item the value is its id, so the count of 1 is passed separately.
void DropItem::GrantReward(const Reward& reward) {
  Manager* field = Manager::GetInstance();
  const auto log = [field](int32_t kind, int32_t value, int32_t count) {
    if (field != nullptr && field->shellLink.logGain != nullptr) field->shellLink.logGain(kind, value, count);
  };
  if (reward.kind == kKindEP || reward.kind == kKindCP) {
    chara::Actor* player = PlayerChara();
    battle::Object* object = player != nullptr ? player->battleObject : nullptr;
    if (object == nullptr) return;
    if (reward.kind == kKindEP) {
      object->AddEP(reward.value);
      log(Manager::ShellLink::kGainEP, reward.value, 0);
    } else {
      object->AddCP(reward.value);
      log(Manager::ShellLink::kGainCP, reward.value, 0);
    }
    return;
  }
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->AddItem(static_cast<uint32_t>(reward.value), 1);
  log(Manager::ShellLink::kGainItem, reward.value, 1);
}

void DropItem::Update(float dt) {
  vrx::Actor::Update(dt);
  stateMachine.Update(dt);
}

void DropItem::StateFly(DropItem* self, float) {
  Manager* field = Manager::GetInstance();
  // Without a field or effects the flight cannot be asked about, so it counts as arrived and the
  // reward is still paid.
  if (field == nullptr || field->effects == nullptr || field->effects->IsMoveEnd(self->effectSlot)) {
    self->stateMachine.ChangeState(kStateGet);
  }
}

void DropItem::StateGet(DropItem* self, float) {
  // The work is done on the state's first frame only, and not at all if Dispose has already paid.
  if (self->stateMachine.GetFramesInState() != 0 || self->granted) return;
  const uint32_t before = self->ChangeFlags(vrx::kActorNoCollide, 0);
  self->OnVisibilityChanged(before, self->GetFlags());

  Manager* field = Manager::GetInstance();
  EffectController* effects = field != nullptr ? field->effects : nullptr;
  if (effects != nullptr) {
    // A fixed key in place of one from PlayAuto; the colour and the placement below address the
    // pickup effect by it.
    constexpr int32_t kPickupSlot = -2;
    effects->Play(kGetEffect, kPickupSlot, nullptr, 0, 0.0f, 0, nullptr);
    effects->SetHSV(kPickupSlot, RewardColour(self->reward.kind));
  }
  // Set before the payment, so that the Dispose at the end does not pay a second time.
  self->granted = true;
  GrantReward(self->reward);
  if (effects != nullptr) {
    vmath::Vector3 where = self->GetTransform()->position;
    // The actor never moved, so the arrival place is read from the flight effect. This has to
    // happen before Dispose, which stops that effect.
    if (effects->GetPosition(self->effectSlot, &where)) {
      effects->SetTransform(-2, where, vmath::Quat::Identity(), vmath::Vector3(1.0f, 1.0f, 1.0f), nullptr, nullptr, 0,
                            true);
    }
  }
  if (chara::Actor* player = PlayerChara()) {
    uint32_t index = 0;
    vrx::script::Script* script = player->FindAniFunction(kDropGetFunction, &index);
    const chara::ScriptLink& link = chara::GetScriptLink();
    if (script == nullptr || link.callSync == nullptr) {
      VRX_LOG(3, chara::kMessageAniNotFound, static_cast<int>(player->chrId), kDropGetFunction);
    } else {
      const uint32_t argument = vrx::script::Value::FromInt(self->reward.kind).GetWord();
      link.callSync(player, script, index, &argument, 1);
    }
  }
  self->Dispose();
}

// A repeated call returns at once. The order matters: pay if still owed, stop the flight, switch
// updates off, then queue the removal, so the actor is not deleted here while its own state
// handler may still be running.
void DropItem::Dispose() {
  if (disposed) return;
  disposed = true;
  if (!granted) {
    granted = true;
    GrantReward(reward);
  }
  Manager* field = Manager::GetInstance();
  if (field != nullptr && field->effects != nullptr) {
    if (EffectController::Instance* instance = field->effects->FindInstance(effectSlot)) instance->effect->Stop(0);
  }
  const uint32_t before = ChangeFlags(vrx::kActorNoUpdate, 0);
  OnVisibilityChanged(before, GetFlags());
  if (field != nullptr) field->QueueSceneRemoval(this);
}

}  // namespace tenvo::fieldmap

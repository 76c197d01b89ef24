// The character group's creation, destruction, placement and chara-flag commands. Charas are made
// and destroyed by the field map; placing the leader keeps the player controller's record of where
// it stands in step, so that a script's jump is not taken for a move of the player.
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/player/fieldmap_player.h"
#include "platform/vectormath/vectormath.h"
#include "scenario/scenario_event_kind_link.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// Turns the chara to the Euler angles (radians, in its rotation order) at once, its swaying bones
// settled again.
void TurnChara(chara::Actor* chara, const vmath::Vector3& angles) {
  vrx::Transform* transform = chara->GetTransform();
  transform->rotation = vrx::MakeQuaternionFromEuler(angles, transform->rotationOrder);
  transform->eulerAngles = angles;
  transform->eulerValid = true;
  chara->RefreshTransform();
  chara->ResetDynamicBone(1, 1);
}

// Stands the chara at `position` turned to `yaw` (radians) at once, with no move from where it was.
void PlaceChara(chara::Actor* chara, const vmath::Vector3& position, float yaw) {
  vrx::Transform* transform = chara->GetTransform();
  transform->position = position;
  transform->previousPosition = position;
  TurnChara(chara, vmath::Vector3(0.0f, yaw, 0.0f));
}

// The player controller takes the place as the leader's last one, with no move since.
void RecordLeaderPlace(fieldmap::Player& player, const vmath::Vector3& position, float yaw) {
  player.lastPosition = position;
  player.lastYaw = yaw;
  player.moveDelta = vmath::Vector3(0.0f, 0.0f, 0.0f);
  player.resetLastPosition = true;
}

// The charas a flag command's id names: the one chara GetActor gives, else the group.
void FlagTargets(const Thread* thread, vrx::Array<chara::Actor*>& out) {
  const auto id = static_cast<uint32_t>(thread->GetArgInt(1));
  if (chara::Actor* chara = thread->GetActor(id)) {
    out.RemoveAll();
    out.PushBack(chara);
    return;
  }
  thread->GetActorList(id, out);
}

}  // namespace

void CommandChr::ScpChrSetPos(Thread* thread) {
  const auto id = static_cast<uint32_t>(thread->GetArgInt(1));
  const vmath::Vector3 position(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4));
  const float yaw = thread->GetArgFloat(5) * vrx::kDegreesToRadians;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (id == ChrId::kPartyAll) {
    if (field == nullptr) return;
    if (chara::Actor* leader = field->player.chara) {
      RecordLeaderPlace(field->player, position, yaw);
      PlaceChara(leader, position, yaw);
    }
    for (fieldmap::Follower* follower : field->followers) {
      if (follower != nullptr) follower->WarpToLeader(fieldmap::Follower::kWarpFaceLeader);
    }
    return;
  }
  chara::Actor* chara = thread->GetActor(id);
  if (chara == nullptr) return;
  if (field != nullptr && (id == ChrId::kPlayer || chara == field->player.chara)) {
    RecordLeaderPlace(field->player, position, yaw);
  }
  PlaceChara(chara, position, yaw);
}

void CommandChr::ScpChrSetRot(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    TurnChara(chara, vmath::Vector3(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4)) *
                         vrx::kDegreesToRadians);
  }
}

void CommandChr::ScpChrSetFlags(Thread* thread) {
  const auto bits = static_cast<uint32_t>(thread->GetArgInt(2));
  vrx::Array<chara::Actor*> charas;
  FlagTargets(thread, charas);
  for (chara::Actor* chara : charas) chara->SetCharaFlags(chara->charaFlags | bits);
}

void CommandChr::ScpChrResetFlags(Thread* thread) {
  const auto bits = static_cast<uint32_t>(thread->GetArgInt(2));
  vrx::Array<chara::Actor*> charas;
  FlagTargets(thread, charas);
  for (chara::Actor* chara : charas) chara->SetCharaFlags(chara->charaFlags & ~bits);
}

void CommandChr::ScpChrCreate(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const char* asset = thread->GetArgString(2);
  const char* name = thread->GetArgString(3);
  if (field == nullptr || !IsDataPathArgument(thread, asset) || !IsDataPathArgument(thread, name)) return;
  auto flags = static_cast<uint32_t>(thread->GetArgInt(4));
  const battle::Manager* battles = battle::Manager::GetInstance();
  const bool inBattle = battles != nullptr && battles->turnBattleActive != 0;
  if (eventlink::CurrentKind() == 0 && !inBattle) flags |= kCreateFlagLookPlayer;
  // Also on the loading thread: the field's chara-list lock guards the registry there.
  field->CreateChara(static_cast<uint32_t>(thread->GetArgInt(1)), chara::kCharaKindNpc,
                     fieldmap::CharaCreateMode::NextUpdate, asset, name, flags, chara::Actor::kChrIdNone, thread->owner);
}

void CommandChr::ScpChrDestroy(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* chara = ArgChara(thread, 1);
  if (field == nullptr || chara == nullptr) return;
  field->DestroyChara(chara, chara == thread->owner);
}

void CommandChr::ScpChrCheckFlags(Thread* thread) {
  if (const chara::Actor* chara = ArgChara(thread, 1)) {
    thread->SetResultInt(static_cast<int32_t>(chara->charaFlags & static_cast<uint32_t>(thread->GetArgInt(2))));
  }
}

void CommandChr::SetCreateHandlers() {
  Bind(kCreate, &CommandChr::ScpChrCreate);
  Bind(kDestroy, &CommandChr::ScpChrDestroy);
  Bind(kCheckFlags, &CommandChr::ScpChrCheckFlags);
}

}  // namespace tenvo::script

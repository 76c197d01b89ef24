// The field-action commands: the leader's attack animations open the window in which the
// player's presses are buffered, run the buffered follow-up, tune the attack's homing and set the
// dodge's cool-down on the player controller; a party follower's attack animations open its chain
// window and its combo window, which its field attack reads to chain; the leader's guard against
// field hits and its stagger time.
#include "chara/actor/chara_actor.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/player/fieldmap_player.h"
#include "script/chara/script_command_chr.h"

namespace tenvo::script {
namespace {

// The kinds of kSetFieldAttackParam beyond the flag word.
constexpr int32_t kFieldAttackParamFixedTurn = 1;
constexpr int32_t kFieldAttackParamFixedTurnSwitch = 2;
constexpr int32_t kFieldAttackParamHoming = 3;
// The kinds of kSetFieldTimer.
constexpr int32_t kFieldTimerProtection = 0;
constexpr int32_t kFieldTimerStagger = 1;

// The player controller, when `chara` is the leader it drives; null otherwise.
fieldmap::Player* LeaderController(const chara::Actor* chara) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (chara == nullptr || field == nullptr || field->player.GetChara() != chara) return nullptr;
  return &field->player;
}

// The follower walking `chara`, when it is a party member behind the leader; null otherwise.
fieldmap::Follower* PartyFollower(const chara::Actor* chara) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (chara == nullptr || field == nullptr || chara->kind != chara::kCharaKindPartyMember) return nullptr;
  if (field->player.GetChara() == chara) return nullptr;
  // Only followers answer the search.
  return static_cast<fieldmap::Follower*>(field->FindCharaInterface(chara));
}

const chara::Actor* Argument(Thread* thread) {
  return thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
}

}  // namespace

void CommandChr::ScpChrSetFieldAttackParam(Thread* thread) {
  const chara::Actor* chara = Argument(thread);
  const int32_t kind = thread->GetArgInt(3);
  if (fieldmap::Player* player = LeaderController(chara)) {
    switch (kind) {
      case kFieldAttackParamFlags:
        player->SetInputMask(thread->GetArgInt(2));
        break;
      case kFieldAttackParamFixedTurn:
        player->SetHomingFixedAngle(thread->GetArgFloat(2));
        break;
      case kFieldAttackParamFixedTurnSwitch:
        player->SetUseFixedHoming(thread->GetArgFloat(2) != 0.0f);
        break;
      case kFieldAttackParamHoming:
        // Negative angles stay negative in radians, which the setters turn into a half turn.
        player->SetHomingMaxAngle(thread->GetArgFloat(2) * vrx::kDegreesToRadians);
        player->SetHomingTurnRate(thread->GetArgFloat(4) * vrx::kDegreesToRadians);
        break;
      default:
        break;
    }
    return;
  }
  fieldmap::Follower* follower = PartyFollower(chara);
  if (follower != nullptr && kind == kFieldAttackParamFlags) follower->chainSignal = thread->GetArgInt(2);
}

void CommandChr::ScpChrFieldAttackEntry(Thread* thread) {
  const chara::Actor* chara = Argument(thread);
  if (fieldmap::Player* player = LeaderController(chara)) {
    player->SetChainWindow(thread->GetArgInt(2));
    return;
  }
  fieldmap::Follower* follower = PartyFollower(chara);
  if (follower != nullptr && (thread->GetArgInt(2) & kFieldEntryAttack) != 0) follower->workAttack.comboOpen = 1;
}

void CommandChr::ScpChrSetFieldAttackMask(Thread* thread) {
  if (fieldmap::Player* player = LeaderController(Argument(thread))) player->SetInputBufferWindow(thread->GetArgInt(2));
}

void CommandChr::ScpChrSetFieldTimer(Thread* thread) {
  fieldmap::Player* player = LeaderController(Argument(thread));
  if (player == nullptr) return;
  const float seconds = thread->GetArgFloat(3);
  switch (thread->GetArgInt(2)) {
    case kFieldTimerProtection: player->SetProtectionTime(seconds); break;
    case kFieldTimerStagger: player->staggerTime = seconds; break;
    default: break;
  }
}

void CommandChr::ScpChrSetAvoidCooldown(Thread* thread) {
  if (fieldmap::Player* player = LeaderController(Argument(thread))) player->encountCooldown = thread->GetArgFloat(2);
}

}  // namespace tenvo::script

// The party followers' share of the field-action commands: the attack animations of a follower
// open its chain window and its combo window, which its field attack reads to chain.
#include "chara/actor/chara_actor.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/chara/script_command_chr.h"

namespace tenvo::script {
namespace {

// The follower walking `chara`, when it is a party member behind the leader; null otherwise.
fieldmap::Follower* PartyFollower(const chara::Actor* chara) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (chara == nullptr || field == nullptr || chara->kind != chara::kCharaKindPartyMember) return nullptr;
  if (field->player.GetChara() == chara) return nullptr;
  // Only followers answer the search.
  return static_cast<fieldmap::Follower*>(field->FindCharaInterface(chara));
}

}  // namespace

void CommandChr::ScpChrSetFieldAttackParam(Thread* thread) {
  fieldmap::Follower* follower = PartyFollower(thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1))));
  if (follower != nullptr && thread->GetArgInt(3) == kFieldAttackParamFlags) follower->chainSignal = thread->GetArgInt(2);
}

void CommandChr::ScpChrFieldAttackEntry(Thread* thread) {
  fieldmap::Follower* follower = PartyFollower(thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1))));
  if (follower != nullptr && (thread->GetArgInt(2) & kFieldEntryAttack) != 0) follower->workAttack.comboOpen = 1;
}

}  // namespace tenvo::script

/*
 * Sets up the battle script command table and holds the helpers its handlers share. The
 * constructor first gives each index a do-nothing handler, then lays the real ones over it,
 * directly or through the family setup calls. The helpers narrow script arguments, turn actors,
 * ids and groups into entries of the battle manager's list, and resolve an operand code to a
 * position. Chara lookups end in one search of that list by chr id, so an actor that is not in the
 * battle yields null or is left out of a group. A scoped lock guards handlers that run on an
 * asynchronous thread.
 */
#include "battleflow/script/battleflow_command_btl.h"

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_script_command.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/math/vrx_transform.h"
#include "script/manager/script_manager.h"

namespace tenvo::script {

CommandBtl::CommandBtl() {
  // Ties the group buffer to the battle's own chara limit; changing one constant without the other
  // stops the build.
  static_assert(kMaxGroupCharas == battle::Manager::kMaxCharas);
  // Every index starts as a registered command that does nothing; the families fill theirs.
  for (uint32_t index = 0; index < kCount; ++index) SetEmptyHandler(index, FlagsOf(index));
  const struct {
    uint32_t index;
    Handler handler;
  } built[] = {
      {kScriptAttack, &CommandBtl::ScpBtlScriptAttack},
      {kDamageAnime, &CommandBtl::ScpBtlDamageAnime},
      {kDamageBonus, &CommandBtl::ScpBtlDamageBonus},
      {kCheckHit, &CommandBtl::ScpBtlCheckHit},
      {kClearHitCache, &CommandBtl::ScpBtlClearHitCache},
      {kCreateMonster, &CommandBtl::ScpBtlCreateMonster},
      {kDestroyChara, &CommandBtl::ScpBtlDestroyChara},
      {kResetAreaMonsters, &CommandBtl::ScpBtlResetAreaMonsters},
      {kDestroyRemovedMonsters, &CommandBtl::ScpBtlDestroyRemovedMonsters},
      {kStart, &CommandBtl::ScpBtlStart},
      {kRemoveChara, &CommandBtl::ScpBtlRemoveChara},
      {kSetMonsterLunge, &CommandBtl::ScpBtlSetMonsterLunge},
      {kLoadAreaMonsters, &CommandBtl::ScpBtlLoadAreaMonsters},
      {kWaitBattleEnd, &CommandBtl::ScpBtlWaitBattleEnd},
      {kGetAreaInfo, &CommandBtl::ScpBtlGetAreaInfo},
      {kAddAiSkill, &CommandBtl::ScpBtlAddAiSkill},
      {kAddAiRoutine, &CommandBtl::ScpBtlAddAiRoutine},
      {kAddSummon, &CommandBtl::ScpBtlAddSummon},
      {kKill, &CommandBtl::ScpBtlKill},
      {kExcludeFromTurn, &CommandBtl::ScpBtlExcludeFromTurn},
      {kChrCreate, &CommandBtl::ScpBtlChrCreate},
      {kCopyBattleState, &CommandBtl::ScpBtlCopyBattleState},
      {kCopySummonStatus, &CommandBtl::ScpBtlCopySummonStatus},
      {kAbsorb, &CommandBtl::ScpBtlAbsorb},
      {kWaitAbsorb, &CommandBtl::ScpBtlWaitAbsorb},
      {kSetSurvival, &CommandBtl::ScpBtlSetSurvival},
      {kSetAiPoint, &CommandBtl::ScpBtlSetAiPoint},
      {kQueueFixedValue, &CommandBtl::ScpBtlQueueFixedValue},
  };
  // Must follow the empty fill above, which would otherwise overwrite these handlers; the same
  // holds for the family calls below.
  for (const auto& entry : built) SetHandler(entry.index, entry.handler, FlagsOf(entry.index));
  SetConditionHandlers();
  SetFlagHandlers();
  SetHudHandlers();
  SetSkillHandlers();
  SetMoveHandlers();
  SetStagingHandlers();
}

// ---- What the handlers share ----

uint8_t CommandBtl::ArgByte(const Thread* thread, uint32_t k) { return static_cast<uint8_t>(thread->GetArgInt(k)); }

// Keeps the low 16 bits: an argument of -1 becomes 65535.
uint16_t CommandBtl::ArgU16(const Thread* thread, uint32_t k) { return static_cast<uint16_t>(thread->GetArgInt(k)); }

// Reinterprets the sign: -1 becomes 0xFFFFFFFF.
uint32_t CommandBtl::ArgId(const Thread* thread, uint32_t k) { return static_cast<uint32_t>(thread->GetArgInt(k)); }

namespace {

// The battle list's entry whose actor has the chr id of `actor`.
battle::Chara* ListedCharaById(uint32_t chrId) {
  const battle::Manager* manager = battle::Manager::GetInstance();
  if (manager == nullptr) return nullptr;
  // The list may have empty slots and entries without an actor, so both are tested before the id;
  // the first match wins.
  for (battle::Chara* chara : manager->charas) {
    if (chara != nullptr && chara->actor != nullptr && chara->actor->chrId == chrId) return chara;
  }
  return nullptr;
}

// Matches by id rather than by pointer, so a different actor object with the same chr id finds the
// same entry.
battle::Chara* ListedCharaOf(const chara::Actor* actor) {
  return actor != nullptr ? ListedCharaById(actor->chrId) : nullptr;
}

bool IsBattleGroup(uint32_t groupId) {
  using battle::ScriptCommand;
  return groupId == ScriptCommand::kGroupAll || groupId == ScriptCommand::kGroupTargets ||
         groupId == ScriptCommand::kGroupSelection || groupId == ScriptCommand::kGroupParty;
}

}  // namespace

// Lets the thread resolve the id first, so script codes such as ChrId::kSelf work here;
// FindListedChara takes the id literally.
battle::Chara* CommandBtl::FindBattleChara(const Thread* thread, uint32_t chrId) {
  return ListedCharaOf(thread->GetActor(chrId));
}

battle::Chara* CommandBtl::FindListedChara(uint32_t chrId) { return ListedCharaById(chrId); }

bool CommandBtl::GetGroupCharas(const Thread* thread, uint32_t groupId, CharaGroup& out) {
  // Emptied first, so a reused group keeps nothing from an earlier call. False means that no
  // member had a battle entry.
  out.Clear();
  const auto add = [&out](const chara::Actor* actor) {
    battle::Chara* chara = ListedCharaOf(actor);
    if (chara != nullptr) out.Add(chara);
  };
  if (IsBattleGroup(groupId)) {
    // The battle's groups are the battle's own lists, read here for the thread's owner.
    battle::ScriptCommand::ActorGroup actors;
    battle::ScriptCommand::ResolveActorGroup(thread->owner, groupId, actors);
    for (const chara::Actor* actor : actors) add(actor);
  } else {
    vrx::Array<chara::Actor*> actors;
    thread->GetActorList(groupId, actors);
    for (const chara::Actor* actor : actors) add(actor);
  }
  return !out.IsEmpty();
}

// Tries the thread's own actor, then the battle's target codes, then an actor named by the code.
// On failure the position is zero and the rotation is left untouched, so callers must check the
// result before using the rotation.
bool CommandBtl::GetOperandPosition(const Thread* thread, uint32_t code, chara::Actor* base,
                                    vmath::Vector3* position, vmath::Quat* rotation) {
  *position = vmath::Vector3(0.0f, 0.0f, 0.0f);
  const auto take = [position, rotation](chara::Actor* actor) {
    const vrx::Transform* transform = actor->GetTransform();
    *position = transform->position;
    if (rotation != nullptr) *rotation = transform->rotation;
    return true;
  };
  if (code == ChrId::kSelf) {
    chara::Actor* owner = thread->GetActor(ChrId::kSelf);
    return owner != nullptr && take(owner);
  }
  // This one code is resolved relative to the thread's owner; the others use the caller's base,
  // which may be null and then gives no reference rotation.
  chara::Actor* relative = code == battle::ScriptCommand::kCodeAreaCentreFacing ? thread->owner : base;
  const vmath::Quat* reference = relative != nullptr ? &relative->GetTransform()->rotation : nullptr;
  vmath::Vector3 resolved(0.0f, 0.0f, 0.0f);
  vmath::Quat turned = vmath::Quat::Identity();
  // Resolves into locals, so a failed attempt leaves nothing half-written in the caller's outputs
  // before the actor lookup.
  if (battle::ScriptCommand::ResolveTarget(code, reference, &resolved, &turned, nullptr, relative)) {
    *position = resolved;
    if (rotation != nullptr) *rotation = turned;
    return true;
  }
  chara::Actor* named = thread->GetActor(code);
  return named != nullptr && take(named);
}

// The format must take a string and then an int, the script name and the current line, in that
// order.
void CommandBtl::LogScriptMisuse(const Thread* thread, const char* format) {
  const vrx::script::Script* script = thread->GetScript();
  VRX_LOG(3, format, script != nullptr ? script->GetName() : "", static_cast<int>(thread->GetCurrentLine()));
}

CommandBtl::AsyncListLock::AsyncListLock(const Thread* thread) {
  // A thread that is not running asynchronously takes no lock.
  if (!thread->IsAsyncRunning()) return;
  const Manager* scripts = Manager::GetInstance();
  held_ = scripts != nullptr ? scripts->application.mutex : nullptr;
  if (held_ == nullptr) {
    VRX_LOG(3, kMessageNoApplicationPart, "the application mutex");
    return;
  }
  held_->lock();
}

CommandBtl::AsyncListLock::~AsyncListLock() {
  // Releases only what the constructor locked; on its early returns there is nothing to unlock.
  if (held_ != nullptr) held_->unlock();
}

}  // namespace tenvo::script

// The battle group's battle charas: creating them (also on the loading thread during an
// asynchronous run), killing them, keeping them out of the next-turn choice, copying battle state
// and status into dummies and summons, and the AI files' skills, routines, summons and move point.
#include "battleflow/script/battleflow_command_btl.h"

#include <cstdint>
#include <cstdio>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

bool InTurnBattle() {
  // With no battle manager this counts as no turn battle, so the kill and create handlers take
  // their field path instead of failing.
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0;
}

// The dummies that act for another chara and the locals of a chara take their maker's state.
bool TakesMakersState(uint32_t chrId) {
  // The two ranges end differently: the last dummy id is included, while the local range stops
  // before kOwnedFirst + kLocalChrIdCount. With locals starting at 22000 and a count of 12, 22011
  // passes and 22012 does not.
  return (chrId >= battle::Manager::kFirstDummyChrId && chrId <= battle::Manager::kLastDummyChrId) ||
         (chrId >= ChrId::kOwnedFirst && chrId < ChrId::kOwnedFirst + CommandBtl::kLocalChrIdCount);
}

// The source's targeting (target list, target point and chara, current skill) and its status, the
// copy keeping the destination's own chr id.
void CopyBattleState(const battle::Chara& source, battle::Chara& destination) {
  // Targeting is copied before the status checks below, so a pair in which either side lacks a
  // status still shares its targets and current skill.
  destination.targets = source.targets;
  destination.targetPos = source.targetPos;
  destination.targetActor = source.targetActor;
  destination.currentSkill = source.currentSkill;
  const battle::Object* from = source.GetObject();
  battle::Object* to = destination.GetObject();
  const battle::Status* status = from != nullptr ? from->GetStatus() : nullptr;
  const battle::Status* own = to != nullptr ? to->GetStatus() : nullptr;
  if (status == nullptr || own == nullptr) return;
  battle::Status copy = *status;
  // Runs before SetStatus: the copy holds the source's chr id at this point, and writing it
  // unchanged would give the destination the identity of the source.
  copy.chrId = own->chrId;
  to->SetStatus(&copy);
}

// The battle side of a chara made by ScpBtlChrCreate: its combat entity (with its roster status
// when its name row names a status), its battle chara, and a dummy's or local's state from the
// thread's owner.
void JoinBattle(const Thread* thread, uint32_t chrId, chara::Actor* chara) {
  // A combat entity the chara already has is kept, and the roster is not looked up for it.
  if (chara->battleObject == nullptr) {
    battle::Status* roster = nullptr;
    const char* statusName = chara->nameRow != nullptr ? datatable::NameTable::GetStatusName(chara->nameRow) : nullptr;
    savedata::Manager* save = savedata::Manager::GetInstance();
    // The roster stays null without a chr id, a name row with a non-empty status name, or a save
    // manager; the entity is then created from that null record.
    if (chrId != ChrId::kNull && statusName != nullptr && statusName[0] != '\0' && save != nullptr) {
      roster = save->FindCharaRecord(static_cast<uint16_t>(chrId));
    }
    chara->CreateBattleObject(roster);
  }
  battle::Manager* battles = battle::Manager::GetInstance();
  battle::Chara* joined = chara->battleChara;
  // An existing battle chara is reused, so one chara does not get a second entry here. This
  // follows the entity step because the status copy below does nothing for a battle chara whose
  // object has no status.
  if (joined == nullptr && battles != nullptr) joined = battles->CreateChara(chara, 0);
  if (joined == nullptr) return;
  // Charas outside the dummy and local ranges stop here and keep their own targeting, status and
  // display name.
  if (!TakesMakersState(chrId)) return;
  const battle::Chara* maker = thread->owner != nullptr ? thread->owner->battleChara : nullptr;
  // An owner without a battle chara has no state to give; the dummy or local still gets its name
  // below.
  if (maker != nullptr) CopyBattleState(*maker, *joined);
  char name[16];
  // Id 59900 gives "dummy_59900", 11 characters plus the terminator, which fits the 16 bytes.
  std::snprintf(name, sizeof name, "dummy_%05u", chrId);
  chara->displayName = name;
}

}  // namespace

// ---- Kills and the next-turn choice ----

void CommandBtl::ScpBtlKill(Thread* thread) {
  chara::Actor* actor = thread->GetActor(ArgId(thread, 1));
  battle::Object* object = actor != nullptr ? actor->battleObject : nullptr;
  battle::Status* status = object != nullptr ? object->GetStatus() : nullptr;
  if (status == nullptr) return;
  if (!InTurnBattle()) {
    // The mode argument is not read on this path; outside a turn battle every kill is a plain HP
    // write.
    status->Apply(battle::kStatusSetHp, 0);
    return;
  }
  battle::Chara* chara = actor->battleChara;
  if (chara == nullptr) return;
  // ForceDefeat handles the whole defeat, so none of the manual steps below may run after it.
  if (thread->GetArgInt(2) == kKillByDefeat) {
    chara->ForceDefeat();
    return;
  }
  // From here the kill is done by hand: survival list, HP, animation flags, then the plates, which
  // are refreshed last so that they follow the new HP.
  object->holdHp.Clear();
  status->Apply(battle::kStatusSetHp, 0);
  chara->actionFlags |= battle::ActionFlags::kNoDyingAnimation | battle::ActionFlags::kNoDeadAnimation;
  object->RefreshPlates();
}

void CommandBtl::ScpBtlExcludeFromTurn(Thread* thread) {
  if (battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1))) {
    // Only a bit is added, so other action flags stay set and repeating the command changes
    // nothing.
    chara->actionFlags |= battle::ActionFlags::kEndIntoLeave;
  }
}

// ---- Creation ----

void CommandBtl::ScpBtlChrCreate(Thread* thread) {
  const uint32_t chrId = ArgId(thread, 1);
  const uint32_t sourceId = ArgId(thread, 2);
  const char* asset = thread->GetArgString(3);
  const char* status = thread->GetArgString(4);
  const auto flags = static_cast<uint32_t>(thread->GetArgInt(5));
  chara::Actor* owner = thread->owner;
  chara::Actor* chara = thread->GetActor(chrId);
  // An actor without a battle chara passes this test; it skips the creation below and goes
  // straight to JoinBattle.
  if (chara != nullptr && chara->battleChara != nullptr) return;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  constexpr fieldmap::CharaCreateMode kMode = fieldmap::CharaCreateMode::NextUpdate;
  if (!InTurnBattle()) {
    // The source id is handed on as it is: the source lookup and argument 6 matter only in a turn
    // battle.
    field->CreateChara(chrId, chara::kCharaKindNpc, kMode, asset, status, flags, sourceId, owner);
    return;
  }
  if (chara == nullptr) {
    // All three creation routes below pass this callback, so the resident effect is loaded
    // whichever way the chara is made.
    const auto residentEffects = [](chara::Actor* made) { made->LoadResidentEffect(); };
    chara::Actor* source = sourceId != ChrId::kNull ? thread->GetActor(sourceId) : nullptr;
    if (sourceId == ChrId::kNull) {
      chara = field->CreateChara(chrId, chara::kCharaKindNpc, kMode, asset, status, flags, ChrId::kNull, owner,
                                 residentEffects);
    } else if (source != nullptr) {
      // A copy takes its look from the source, so the asset and status arguments go unused here.
      chara = source->CreateCopy(chrId, flags, owner, source, residentEffects);
    } else if (thread->GetArgInt(6) != 0) {
      chara = field->CreateChara(chrId, chara::kCharaKindNpc, kMode, asset, status, flags, sourceId, owner,
                                 residentEffects);
    }
    // Reached with null when creation failed, or when the source id names no actor and argument 6
    // is 0.
    if (chara == nullptr) return;
  }
  {
    // The braces limit the lock to the joining and the flag change; the creation above runs
    // without it.
    AsyncListLock lock(thread);
    JoinBattle(thread, chrId, chara);
    // Clears the bit even if argument 5 asked for it: flags 0x104 end as 0x004. A chara that
    // existed before the command loses it too.
    chara->SetCharaFlags(chara->charaFlags & ~kCreatedFlagLookPlayer);
  }
}

// ---- State copies ----

void CommandBtl::ScpBtlCopyBattleState(Thread* thread) {
  const battle::Chara* source = FindBattleChara(thread, ArgId(thread, 1));
  battle::Chara* destination = FindBattleChara(thread, ArgId(thread, 2));
  if (source != nullptr && destination != nullptr) CopyBattleState(*source, *destination);
}

void CommandBtl::ScpBtlCopySummonStatus(Thread* thread) {
  // The summoner needs only an actor with a combat entity, while the summon must already have a
  // battle chara.
  const chara::Actor* summoner = thread->GetActor(ArgId(thread, 1));
  const battle::Chara* summon = FindBattleChara(thread, ArgId(thread, 2));
  const battle::Object* master = summoner != nullptr ? summoner->battleObject : nullptr;
  const battle::Status* from = master != nullptr ? master->GetStatus() : nullptr;
  const battle::Object* object = summon != nullptr ? summon->GetObject() : nullptr;
  battle::Status* to = object != nullptr ? object->GetStatus() : nullptr;
  if (from == nullptr || to == nullptr) return;
  to->CopyForSummon(*from, thread->GetArgInt(3), summoner->statusParam);
}

// ---- The AI files ----

battle::BattleAI* CommandBtl::OwnAi(const Thread* thread) {
  const chara::Actor* owner = thread->owner;
  battle::Chara* chara = owner != nullptr ? owner->battleChara : nullptr;
  // Null for a thread without an owner, an owner outside the battle or a battle chara without an
  // AI; the registering commands then do nothing.
  return chara != nullptr ? chara->ai : nullptr;
}

void CommandBtl::ScpBtlAddAiSkill(Thread* thread) {
  battle::BattleAI* ai = OwnAi(thread);
  if (ai == nullptr) return;
  datatable::SkillParam row{};
  battle::BattleAI::SkillTexts texts;
  // k walks the arguments in script order, so the order of the reads below is the argument layout;
  // moving, adding or dropping one shifts everything after it.
  uint32_t k = 1;
  row.id = ArgU16(thread, k++);
  texts.flagLetters = thread->GetArgString(k++);
  row.kind = ArgByte(thread, k++);
  row.element = ArgByte(thread, k++);
  texts.sightLetters = thread->GetArgString(k++);
  row.targetShape = ArgU16(thread, k++);
  row.value36 = thread->GetArgFloat(k++);
  row.rangeRadius = thread->GetArgFloat(k++);
  row.rangeAngle = thread->GetArgFloat(k++);
  // Each effect takes four arguments, the first starting at argument 10 and the second at 14, so
  // the size of row.effects decides where the later arguments lie.
  for (datatable::SkillEffect& effect : row.effects) {
    effect.id = ArgU16(thread, k++);
    effect.a = thread->GetArgInt(k++);
    effect.b = thread->GetArgInt(k++);
    effect.c = thread->GetArgInt(k++);
  }
  // The script passes an integer here, unlike the range values above, which are read as floats.
  row.value128 = static_cast<float>(thread->GetArgInt(k++));
  // The low 16 bits are reinterpreted as signed, so a script value of -1 arrives as 0xFFFF and
  // becomes -1 again.
  row.driveTime = static_cast<int16_t>(ArgU16(thread, k++));
  row.stiffnessTime = static_cast<int16_t>(ArgU16(thread, k++));
  row.cost = ArgByte(thread, k++);
  for (const char*& text : texts.texts) text = thread->GetArgString(k++);
  // The owner needs no check: OwnAi returned an AI, which it can only reach through the owner.
  row.chrId = static_cast<uint16_t>(thread->owner->chrId);
  ai->AddSkill(row, texts);
}

void CommandBtl::ScpBtlAddAiRoutine(Thread* thread) {
  battle::BattleAI* ai = OwnAi(thread);
  if (ai == nullptr) return;
  battle::BattleAI::Algo algo;
  algo.skillId = static_cast<uint32_t>(thread->GetArgInt(1));
  const char* letters = thread->GetArgString(2);
  algo.percent = static_cast<uint32_t>(thread->GetArgInt(3));
  algo.maxUses = static_cast<uint32_t>(thread->GetArgInt(4));
  algo.useCondition = static_cast<uint32_t>(thread->GetArgInt(5));
  algo.condParam1 = thread->GetArgInt(6);
  algo.condParam2 = thread->GetArgInt(7);
  algo.targetKind = static_cast<uint32_t>(thread->GetArgInt(8));
  algo.targetParam1 = thread->GetArgInt(9);
  algo.targetParam2 = thread->GetArgInt(10);
  // The routine is chosen by the name of the script function now running, not by an argument, so
  // the same call registers under a different routine when moved to another function.
  ai->AddAlgo(battle::BattleAI::RoutineIdFromName(thread->GetCurrentFunctionName()), algo, letters);
}

void CommandBtl::ScpBtlAddSummon(Thread* thread) {
  battle::BattleAI* ai = OwnAi(thread);
  if (ai == nullptr) return;
  ai->AddSummonEntry(thread->GetArgInt(1), thread->GetArgString(2), thread->GetArgInt(3), thread->GetArgInt(4));
}

void CommandBtl::ScpBtlSetAiPoint(Thread* thread) {
  // Unlike the registering commands above, this one sets the point of the chara named by argument
  // 1, not of the thread's owner.
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara == nullptr || chara->ai == nullptr) return;
  chara->ai->specifiedMovePos =
      vmath::Vector3(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4));
}

}  // namespace tenvo::script

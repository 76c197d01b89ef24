// The character group's general query: one property of a chara by its code, read from the chara,
// its table rows, its combat entity and battle chara, the party list and the battle manager.
#include <cstdint>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

constexpr float kInfoDegreesPerRadian = 57.295776f;
// The art kind of a skill row, which a charging chara's pending skill is tested for.
constexpr uint8_t kInfoArtsKind = 4;
// The states of a battle chara's action machine that code 15 asks for.
constexpr int32_t kInfoActionStateA = 2;
constexpr int32_t kInfoActionStateB = 3;
// The state bit of the combat entity and of the battle chara the codes read.
constexpr uint32_t kInfoEntityStateBit = 0x8;
constexpr uint32_t kInfoCharaStateBit = 0x4;
constexpr uint32_t kInfoCannotTakeTurn = 0x80;
// Active members stand in the first four places of the party list.
constexpr uint32_t kInfoActiveSlots = 4;
// Entry flags that keep a member out of both party tests, and the guest bit.
constexpr uint32_t kInfoOutOfLineup = fieldmap::Party::kGuest | fieldmap::Party::kCompanion | fieldmap::Party::kReserve;
constexpr uint16_t kInfoOwnVoices = 0xFFFF;

// What the battle codes read of a chara: its battle chara's record through the flow link, with no
// battle chara while the flow is not installed.
struct InfoBattle {
  bool present = false;
  battle::CharaInfo info;
};

InfoBattle BattleOf(const chara::Actor& chara) {
  InfoBattle battle;
  if (chara.battleChara == nullptr || !battle::IsFlowLinkInstalled()) return battle;
  battle.present = true;
  battle.info = battle::FlowCharaInfo(chara.battleChara);
  return battle;
}

const fieldmap::Party* CurrentParty() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->GetCurrentParty() : nullptr;
}

// The party-list tests of codes 17 and 18 for a chara without a battle chara: a member within the
// list's member limit that none of the lineup's exclusions keeps out, in the first four places or
// behind them.
bool InfoPartyMember(uint32_t chrId, bool active) {
  const fieldmap::Party* party = CurrentParty();
  const int32_t at = party != nullptr ? party->Find(static_cast<int32_t>(chrId)) : -1;
  if (at < 0 || at >= party->memberLimit || (party->entries[at].flags & kInfoOutOfLineup) != 0) return false;
  return active == (static_cast<uint32_t>(at) < kInfoActiveSlots);
}

// The guest bit of the chr id's party entry; false when the list does not hold it.
bool InfoPartyGuest(uint32_t chrId) {
  const fieldmap::Party* party = CurrentParty();
  const int32_t at = party != nullptr ? party->Find(static_cast<int32_t>(chrId)) : -1;
  return at >= 0 && (party->entries[at].flags & fieldmap::Party::kGuest) != 0;
}

// The combat entity of a monster chara's field monster; null without one.
const battle::Object* FieldMonsterObject(const chara::Actor& chara) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  const battle::FieldMonsterLink* link = battle::GetFieldMonsterLink();
  fieldmap::monster::Monster* monster = battles != nullptr ? battles->FindMonster(&chara) : nullptr;
  return monster != nullptr && link != nullptr && link->monsterObject != nullptr ? link->monsterObject(monster)
                                                                                 : nullptr;
}

// The chara's HP share in steps of 0.01: a monster's from its field monster's entity, a non-zero HP
// never reading 0; 1.0 without an entity or without a maximum.
float HpRatio(const chara::Actor& chara) {
  const bool monster = chara.kind == chara::kCharaKindMonster;
  const battle::Object* object = monster ? FieldMonsterObject(chara) : chara.battleObject;
  if (object == nullptr) return 1.0f;
  const int64_t hp = object->GetParam(battle::Object::kParamHp);
  const int64_t maxHp = object->GetParam(battle::Object::kParamMaxHp);
  if (maxHp <= 0) return 1.0f;
  int64_t percent = hp * 100 / maxHp;
  if (monster && hp != 0 && percent == 0) percent = 1;
  return static_cast<float>(percent) * 0.01f;
}

bool Stunned(const chara::Actor& chara) {
  const battle::Status* status = chara.battleObject != nullptr ? chara.battleObject->GetStatus() : nullptr;
  return status != nullptr && status->stunTurns > 0;
}

int32_t HealthBits(const chara::Actor& chara) {
  const battle::Object* object = chara.battleObject;
  if (object == nullptr) return 0;
  int32_t bits = 0;
  const int64_t hp = object->GetParam(battle::Object::kParamHp);
  const int64_t maxHp = object->GetParam(battle::Object::kParamMaxHp);
  if (maxHp > 0 && hp <= maxHp * 20 / 100) bits |= CommandChr::kHealthLow;
  if ((object->stateFlags & kInfoEntityStateBit) != 0) bits |= CommandChr::kHealthStateBit;
  if (Stunned(chara)) bits |= CommandChr::kHealthStunned;
  return bits;
}

// Codes 1-3: the position of a battle target code asked for the thread's owner, else of the chara
// the code names; 0.0 when neither gives one.
void StorePositionOf(Thread* thread, uint32_t code, uint32_t axis) {
  vmath::Vector3 position(0.0f, 0.0f, 0.0f);
  if (!CommandChr::ResolveBattleTarget(thread, code, thread->owner, &position, nullptr)) {
    chara::Actor* chara = thread->GetActor(code);
    if (chara != nullptr) position = chara->GetTransform()->position;
  }
  const float values[3] = {position.x, position.y, position.z};
  thread->SetResultFloat(values[axis - CommandChr::kInfoX]);
}

// Every code but 1-3, for a chara; the codes that store nothing leave register 0.
void StoreInfo(Thread* thread, chara::Actor& chara, uint32_t kind) {
  const auto flag = [thread](bool value) { thread->SetResultInt(value ? 1 : 0); };
  const datatable::StatusParam* row = chara.statusParam;
  switch (kind) {
    case CommandChr::kInfoChrId: thread->SetResultInt(static_cast<int32_t>(chara.chrId)); return;
    case CommandChr::kInfoHealthBits: thread->SetResultInt(HealthBits(chara)); return;
    case CommandChr::kInfoLeader: flag(chara.kind == chara::kCharaKindPlayer); return;
    case CommandChr::kInfoRadius: thread->SetResultFloat(chara.GetCollisionRadius()); return;
    case CommandChr::kInfoHeight:
      thread->SetResultFloat(row != nullptr ? row->height * chara.GetTransform()->scale.y : 0.0f);
      return;
    case CommandChr::kInfoYaw: thread->SetResultFloat(chara.GetYaw() * kInfoDegreesPerRadian); return;
    case CommandChr::kInfoHpRatio: thread->SetResultFloat(HpRatio(chara)); return;
    case CommandChr::kInfoStatusKind: thread->SetResultInt(row != nullptr ? row->kind : 0); return;
    case CommandChr::kInfoStunned: flag(Stunned(chara)); return;
    case CommandChr::kInfoMonster: flag(chara.kind == chara::kCharaKindMonster); return;
    case CommandChr::kInfoEventId:
      if (chara.monsterSetting == nullptr) return;
      thread->SetResultInt(chara.monsterSetting->eventId);
      return;
    case CommandChr::kInfoLocal: flag(chara.owner != nullptr); return;
    case CommandChr::kInfoOwnersSide: {
      const chara::Actor* owner = thread->owner;
      flag(owner != nullptr &&
           (owner->kind == chara::kCharaKindMonster) == (chara.kind == chara::kCharaKindMonster));
      return;
    }
    case CommandChr::kInfoVoiceChrId:
      thread->SetResultInt(row != nullptr ? row->voiceChrId : kInfoOwnVoices);
      return;
    case CommandChr::kInfoFollowing: flag(chara.optionController != nullptr); return;
    case CommandChr::kInfoPlacedNpc: flag(chara.npcPlacement != nullptr && chara.kind == chara::kCharaKindNpc); return;
    case CommandChr::kInfoPathPosition: {
      const chara::MoveController* mover = chara.moveController;
      thread->SetResultFloat(mover != nullptr && mover->IsMoving() ? mover->pathPosition : 0.0f);
      return;
    }
    case CommandChr::kInfoMoving: flag(chara.moveController != nullptr && chara.moveController->IsMoving()); return;
    case CommandChr::kInfoMenuChara: flag(chara.kind == chara::kCharaKindMenu); return;
    case CommandChr::kInfoResidentEffects: flag(chara.residentEffectLoaded); return;
    case CommandChr::kInfoDead: flag(chara.battleObject != nullptr && chara.battleObject->IsDead()); return;
    case CommandChr::kInfoFootIK: flag(!chara.footIKControllers.IsEmpty()); return;
    case CommandChr::kInfoLookIK: flag(chara.lookIK != nullptr); return;
    case CommandChr::kInfoLoaded: flag(chara.loaded.load()); return;
    default: break;
  }
  // The codes of the battle chara.
  const InfoBattle battle = BattleOf(chara);
  const battle::CharaInfo& info = battle.info;
  switch (kind) {
    case CommandChr::kInfoChargingArts:
      flag(battle.present && info.pendingSkill != nullptr && info.pendingSkill->kind == kInfoArtsKind);
      return;
    case CommandChr::kInfoActionState:
      flag(battle.present && (info.state == kInfoActionStateA || info.state == kInfoActionStateB));
      return;
    case CommandChr::kInfoPlayerSide: {
      const battle::Manager* battles = battle::Manager::GetInstance();
      const bool byAi = battles != nullptr && (battles->flags & battle::Manager::kFlagPlayerSideByAi) != 0;
      flag(battle.present && !byAi && info.object != nullptr && info.object->IsPlayerSide(false));
      return;
    }
    case CommandChr::kInfoActiveMember:
      if (battle.present) {
        flag((chara.kind == chara::kCharaKindPlayer || chara.kind == chara::kCharaKindPartyMember) &&
             !chara.IsGuestMember());
      } else {
        flag(InfoPartyMember(chara.chrId, true));
      }
      return;
    case CommandChr::kInfoReserveMember:
      if (battle.present) {
        flag(info.object != nullptr && info.object->IsPlayerSide(true) && !info.joinedFromReserve &&
             chara.kind == chara::kCharaKindReserve);
      } else {
        flag(InfoPartyMember(chara.chrId, false));
      }
      return;
    case CommandChr::kInfoReserveMark:
      flag(battle.present ? info.joinedFromReserve : InfoPartyGuest(chara.chrId));
      return;
    case CommandChr::kInfoStateFlag2: flag(battle.present && (info.stateFlags & kInfoCharaStateBit) != 0); return;
    case CommandChr::kInfoCannotTakeTurn:
      flag(battle.present && (info.actionFlags & kInfoCannotTakeTurn) != 0);
      return;
    case CommandChr::kInfoBraveAttack: flag(battle.present && info.braveParticipant); return;
    default: return;
  }
}

}  // namespace

void CommandChr::SetInfoHandlers() { Bind(kGetInfo, &CommandChr::ScpChrGetInfo); }

void CommandChr::ScpChrGetInfo(Thread* thread) {
  const auto code = static_cast<uint32_t>(thread->GetArgInt(1));
  const auto kind = static_cast<uint32_t>(thread->GetArgInt(2));
  if (kind >= kInfoX && kind <= kInfoZ) {
    StorePositionOf(thread, code, kind);
    return;
  }
  chara::Actor* chara = thread->GetActor(code);
  if (chara == nullptr) {
    thread->SetResultInt(kind == kInfoChrId ? static_cast<int32_t>(ChrId::kNull) : 0);
    return;
  }
  if (kind <= kInfoLast) StoreInfo(thread, *chara, kind);
}

}  // namespace tenvo::script

// The battle's own monster creation: a field monster by status row that joins the running battle
// in its monster area, as a summon of the battle.
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "platform/plat_sync.h"

namespace tenvo::battle {

namespace {

// The chara flag a monster made for the battle carries while it fights.
constexpr uint32_t kBattleMonsterCharaFlag = 0x1;

}  // namespace

chara::Actor* Manager::CreateBattleMonster(const char* statusName, uint32_t chrId) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || statusName == nullptr || battleMonsterArea == nullptr) return nullptr;
  // The field's chara list changes here; its lock is recursive, so a caller may hold it already.
  plat::ScopedLock lock(field->charaListLock);
  chara::Actor* actor = field->CreateMonster(statusName, fieldmap::CharaCreateMode::Immediate, chrId);
  if (actor == nullptr) return nullptr;
  actor->monsterSetting = nullptr;
  actor->monsterArea = battleMonsterArea;
  fieldmap::monster::Monster* monster = RegisterMonster(battleMonsterArea, actor, nullptr);
  if (monster == nullptr || monster->GetChara() == nullptr) return nullptr;
  if (actor->battleObject == nullptr) actor->CreateBattleObject(nullptr);
  Chara* joined = AddChara(actor, 0);
  if (joined == nullptr) return nullptr;
  monster->SetTurnBattleMode(true);
  actor->SetCharaFlags(actor->charaFlags | kBattleMonsterCharaFlag);
  joined->stateMachine.ChangeState(Chara::kStateIdle);
  AddSummonedChara(joined);
  return actor;
}

}  // namespace tenvo::battle

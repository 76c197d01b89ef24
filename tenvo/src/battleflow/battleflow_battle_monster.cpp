// The battle's own monster creation: a field monster by status row that joins the running battle.
#include "battle/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"

namespace tenvo::battle {

chara::Actor* Manager::CreateBattleMonster(const char* statusName) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || statusName == nullptr) return nullptr;
  chara::Actor* actor = field->CreateMonster(statusName, fieldmap::CharaCreateMode::Immediate, chara::Actor::kChrIdNone);
  if (actor != nullptr) actor->CreateBattleObject(nullptr);
  return actor;
}

}  // namespace tenvo::battle

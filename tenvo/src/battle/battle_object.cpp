#include "battle/battle_object.h"

#include "battle/battle_status.h"

namespace tenvo::battle {

bool Object::IsDead() const { return status_ != nullptr && status_->maxHp >= 1 && status_->hp <= 0; }

}  // namespace tenvo::battle

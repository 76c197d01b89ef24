// One enemy in the field battle watch's first slot that can fight, for the tests of what asks
// whether a turn battle may start now (a start without contact, a contact by a hit). The enemy
// stands only in the slot; no monster group holds it.
#pragma once

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"

namespace field_battle_enemy {

class Enemy {
 public:
  // Puts the enemy in the slot, with a monster link that answers for it alone.
  explicit Enemy(tenvo::battle::Manager& battles) : battles_(battles), previous_(tenvo::battle::GetFieldMonsterLink()) {
    static const tenvo::battle::FieldMonsterLink link = [] {
      tenvo::battle::FieldMonsterLink made;
      made.monsterFacts = [](const tenvo::fieldmap::monster::Monster*) { return tenvo::battle::FieldMonsterFacts{}; };
      return made;
    }();
    if (battles_.fieldBattle == nullptr) battles_.fieldBattle = new tenvo::battle::FieldBattle;
    tenvo::battle::InstallFieldMonsterLink(&link);
    battles_.fieldBattle->combatants[0].monster = reinterpret_cast<tenvo::fieldmap::monster::Monster*>(&token_);
  }
  ~Enemy() {
    battles_.fieldBattle->combatants[0] = tenvo::battle::FieldBattle::Combatant{};
    tenvo::battle::InstallFieldMonsterLink(previous_);
  }
  Enemy(const Enemy&) = delete;
  Enemy& operator=(const Enemy&) = delete;

 private:
  tenvo::battle::Manager& battles_;
  const tenvo::battle::FieldMonsterLink* previous_;
  int token_ = 0;
};

}  // namespace field_battle_enemy

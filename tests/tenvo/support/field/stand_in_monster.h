// A stand-in field monster for the tests of the AI, the followers and the leader: an AI chara that
// the battle's monster lists hold through the field-monster link, with the state word the link
// answers set by the test.
#pragma once

#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"

namespace stand_in_monster {

using Link = tenvo::battle::FieldMonsterLink;

class StandInMonster : public tenvo::fieldmap::AiChara {
 public:
  struct Attack : WorkAttack {
    void Reset() override {}
  };
  explicit StandInMonster(tenvo::chara::Actor* actor, float rangeScale = 0.0f) {
    chara = actor;
    isMonster = true;
    attack.rangeScale = rangeScale;
  }
  bool IsOnLadder() const override { return false; }
  tenvo::fieldmap::EventBox* GetLadder() const override { return nullptr; }
  void Disarm(bool) override {}
  bool IsArmed() const override { return false; }
  WorkMove* GetWorkMove() override { return &move; }
  WorkAttack* GetWorkAttack() override { return &attack; }

  uint32_t state = Link::kActive | Link::kTargetable | Link::kAlerted;
  WorkMove move;
  Attack attack;
};

// The stand-in as the battle's lists hold it, and back.
inline tenvo::fieldmap::monster::Monster* Listed(StandInMonster* monster) {
  return reinterpret_cast<tenvo::fieldmap::monster::Monster*>(monster);
}
inline StandInMonster* FromListed(const tenvo::fieldmap::monster::Monster* monster) {
  return reinterpret_cast<StandInMonster*>(const_cast<tenvo::fieldmap::monster::Monster*>(monster));
}

// The link over the stand-ins (stand_in_monster.cpp); every monster in the battle's lists must be
// one while it is installed.
extern const Link kLink;

}  // namespace stand_in_monster

// A field monster: the controller of a monster chara that a monster area keeps on the field. The
// battle manager owns it in the group of its area and makes it when the area registers the chara,
// from a saved record when a map is restored. So far it holds where the monster started and takes
// its saved placement; its behaviour and state machine come with the field monster itself.
#pragma once

#include <cstdint>

#include "fieldmap/fieldmap_ai_chara.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::fieldmap::monster {

class Monster : public CharaInterface {
 public:
  // Over `chara` (not owned). With a saved record (FieldMonsterRecordLayout, its size read) the
  // chara takes the record's position, spawn position and yaw, and stands at its spawn position
  // when the record says it was on its way home; a position or yaw that is not finite is not
  // taken. Without one the monster starts where the chara stands.
  Monster(chara::Actor* chara, const uint8_t* record);
  // The battle manager's way of making one (null without a chara).
  static Monster* NewMonster(chara::Actor* chara, const uint8_t* record);

  chara::Actor* GetChara() override { return chara_; }
  const chara::Actor* GetChara() const override { return chara_; }
  bool IsOnLadder() const override { return false; }
  EventBox* GetLadder() const override { return nullptr; }
  void Disarm(bool) override {}
  bool IsArmed() const override { return false; }

  // Where the monster was placed, and the point it returns to.
  vmath::Vector3 spawnPos{0.0f, 0.0f, 0.0f};
  vmath::Vector3 anchorPos{0.0f, 0.0f, 0.0f};

 private:
  chara::Actor* chara_ = nullptr;
};

}  // namespace tenvo::fieldmap::monster

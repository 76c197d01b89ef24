// The combat entity of a chara, made from its status and the chara. This holds what the chara
// reads of it (the status and whether it is dead); the battle rules complete it.
#pragma once

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

struct Status;

class Object {
 public:
  Object(Status* status, chara::Actor* chara) : status_(status), chara_(chara) {}

  // Dead when the maximum HP is at least 1 and the HP is 0 or less; false without a status.
  bool IsDead() const;

  Status* GetStatus() const { return status_; }
  chara::Actor* GetChara() const { return chara_; }

 private:
  Status* status_ = nullptr;
  chara::Actor* chara_ = nullptr;
};

}  // namespace tenvo::battle

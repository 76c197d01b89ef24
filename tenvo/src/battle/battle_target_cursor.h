// The battle side's target cursor: the actor the player has locked on, which the leader's armed
// walk strafes around. Picking, switching and drawing the cursor come with the battle HUD.
#pragma once

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class TargetCursor {
 public:
  chara::Actor* GetTarget() const { return target; }
  // Forgets a chara that goes away.
  void OnActorRemoved(const chara::Actor* actor) {
    if (target == actor) target = nullptr;
  }

  // The locked actor, not owned; null when nothing is locked.
  chara::Actor* target = nullptr;
};

}  // namespace tenvo::battle

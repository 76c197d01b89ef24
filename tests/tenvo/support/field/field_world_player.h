// A person at the keyboard and pad of a field world's turn battle, for the battle tests and the
// field's frame benchmark alike (no test framework here): frames run by the world's own frame, the
// stand-in buttons pressed as a person presses them and read through the default key bindings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tenvo/support/field/field_world.h"

namespace tenvo::battle {
class Chara;
}  // namespace tenvo::battle

namespace field_world {

class Player {
 public:
  // The buttons: the pad's B confirms and attacks, A cancels, Y opens the craft list, RB held
  // opens the sub-command ring, on which A held flees; the keyboard's guard and item keys are the
  // command ring's one-key shortcuts.
  static const World::Button kConfirm;
  static const World::Button kCancel;
  static const World::Button kAttack;
  static const World::Button kCraft;
  static const World::Button kEscape;
  static const World::Button kSubCommand;
  static const World::Button kGuard;
  static const World::Button kItem;
  // The frames a battle may take at most.
  static constexpr int kBattleFrames = 90 * 60;

  explicit Player(World& played) : world(played) {}

  // Frames until `done` holds, at most `limit`; answers whether it held.
  template <typename Done>
  bool RunUntil(Done done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      world.frame();
    }
    return done();
  }

  // The HUD's state (-1 without a HUD), and whether it stands in `state` with nothing else asked.
  int32_t HudState() const;
  bool HudAt(int32_t state) const;
  tenvo::battle::Chara* Acting() const;

  // What a run of commanded turns did.
  struct Play {
    bool healEveryTurn = false;  // a salve whenever somebody is wounded, not only the first time
    bool craftUsed = false;
    bool itemUsed = false;
    int commanded = 0;
    int guarded = 0;
    // Per commanded turn: who was asked, then every listed chara's HP.
    std::vector<std::vector<int32_t>> turns;
  };
  // The player's turns until the battle ends or the game-over menu comes: a wounded member gets a
  // salve from the item menu, the leader strikes with its first craft once the cursor can reach
  // the beetle (cancelling back to the ring and guarding while it cannot), the others attack, or
  // guard when their attack cannot reach. False with the reason when a step the player waits for
  // does not come.
  bool PlayTurns(Play* play, std::string* error);

  World& world;
};

}  // namespace field_world

// The battle manager: the one battle object of the game, alive from the loading state to
// shut-down whether or not a battle runs. This is the part the application shell reads: whether
// a turn battle runs, the field battle's state and the HUD's party plates. Battles themselves come
// with the battle flow.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Actor;
}
namespace vrx::script {
class Script;
}

namespace tenvo::battle {

class FieldBattle;
class Hud;
struct TurnState;

class Manager : public vrx::Singleton<Manager> {
 public:
  // Start flag: a battle without player commands (the party plates stay empty).
  static constexpr uint32_t kStartNoPlayerCommands = 0x80000;
  // Bit of `flags` the charas read: while it is clear in turn state 4, a hidden chara's battle
  // side only advances.
  static constexpr uint32_t kFlagShowHiddenResults = 0x1;

  Manager() = default;
  // Finalize.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Creates the parts of the battle; false when one could not be made.
  bool Initialize();
  void Finalize();

  // Set by the turn-battle start, cleared by its end.
  uint8_t turnBattleActive = 0;
  // Set while a battle runs.
  uint8_t running = 0;
  // Set and cleared by a pair of battle script commands: the field's event boxes do not trigger
  // meanwhile unless forced.
  uint8_t scriptedPause = 0;
  // Seconds of the running battle: advanced by UpdateClock while `running` is set, standing still
  // outside a battle. Cursor motions 3 and 4 swing on it.
  float battleClock = 0.0f;
  // The game frame's step of the clock.
  void UpdateClock(float dt) {
    if (running != 0) battleClock += dt;
  }
  // The current battle's script ("battle/%s"), null when none; the script manager owns it.
  vrx::script::Script* battleScript = nullptr;
  // Owned; made by Initialize.
  FieldBattle* fieldBattle = nullptr;
  // The turn battle's area actor while the area exists (the scene owns it; null otherwise) and
  // the centre of the turn area the battle keeps.
  vrx::Actor* battleArea = nullptr;
  vmath::Vector3 turnAreaCenter{0.0f, 0.0f, 0.0f};
  // Owned; made by Initialize.
  Hud* hud = nullptr;
  // The current turn battle's start flags.
  uint32_t startFlags = 0;
  // The turn loop of the running turn battle; owned, made by the battle flow; null when none.
  TurnState* turnState = nullptr;
  // The battle's flags word (kFlag*).
  uint32_t flags = 0;
};

}  // namespace tenvo::battle

// The battle's way up to the battle flow (the battle charas, their AI, the flow's states and the
// HUD widgets), which sits above the field, UI and scripts: sixteen entries the application
// installs. Everything below the flow reaches a battle chara through these and the manager's lists.
// An entry that is not installed answers "nothing there" (false, zero, null) and logs once.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class Chara;
class Manager;
class Object;

// What the field and the HUD read of a battle chara.
struct CharaInfo {
  bool playerSide = false;  // fights on the player's side
  bool acting = false;      // its action is running
  bool skipped = false;     // its command is skipped
  int32_t state = -1;       // current state of its action machine, -1 none
  chara::Actor* actor = nullptr;   // its field chara
  chara::Actor* target = nullptr;  // the target of its current action, null none
};

struct FlowLink {
  // ---- The manager's life and frame ----
  bool (*initialize)(Manager& manager) = nullptr;
  void (*finalize)(Manager& manager) = nullptr;
  void (*update)(Manager& manager, float dt) = nullptr;
  // The flow's share of the manager's Reset (its charas, the AT bar, the pop-ups) and of
  // CloseWindows (the pop-ups).
  void (*reset)(Manager& manager) = nullptr;
  void (*closeWindows)(Manager& manager) = nullptr;
  bool (*turnBattleStart)(Manager& manager, chara::Actor* contact, uint32_t startFlags) = nullptr;
  // A chara actor goes away (the field releases it): every battle chara forgets it.
  void (*actorReleased)(Manager& manager, chara::Actor* actor) = nullptr;
  // A battle target code resolved for a chara's battle side; false when it names nothing.
  bool (*resolveTarget)(uint32_t code, const chara::Actor* relative, vmath::Vector3* position) = nullptr;

  // ---- What the combat rules ask of the acting side ----
  // A hit of `kind` with the hit flags was applied to the chara's combat entity.
  void (*onHit)(Chara* chara, Object* attacker, int32_t kind, uint32_t hitFlags) = nullptr;
  // Ends a charge; `goIdle` sends the chara back to idle.
  void (*cancelAria)(Chara* chara, bool goIdle) = nullptr;
  // A turn boundary of the chara (begin or end, by `timing`).
  void (*turnTiming)(Chara* chara, int32_t timing) = nullptr;
  void (*setAtDelay)(Chara* chara, float delay) = nullptr;
  // The AT bonus of `kind` the chara holds, into `value`; false when none.
  bool (*atBonus)(const Chara* chara, int32_t kind, int32_t* value) = nullptr;

  // ---- A chara's own functions, looks and facts ----
  // Runs one of the chara's named battle functions; false when it did not run.
  bool (*charaFunction)(Chara* chara, const char* name) = nullptr;
  // A change of the chara's look (highlight mode and the like).
  void (*charaVisual)(Chara* chara, int32_t mode) = nullptr;
  CharaInfo (*charaInfo)(const Chara* chara) = nullptr;
};

// Installs the link (static storage); null removes it. Every entry missing from the new link logs
// again once when it is called.
void InstallFlowLink(const FlowLink* link);
// Whether a link with the initialize entry is installed (the battle data works alone without
// it).
bool IsFlowLinkInstalled();

// The entries as their callers use them.
bool FlowInitialize(Manager& manager);
void FlowFinalize(Manager& manager);
void FlowUpdate(Manager& manager, float dt);
void FlowReset(Manager& manager);
void FlowCloseWindows(Manager& manager);
bool FlowTurnBattleStart(Manager& manager, chara::Actor* contact, uint32_t startFlags);
void FlowActorReleased(Manager& manager, chara::Actor* actor);
bool FlowResolveTarget(uint32_t code, const chara::Actor* relative, vmath::Vector3* position);
void FlowOnHit(Chara* chara, Object* attacker, int32_t kind, uint32_t hitFlags);
void FlowCancelAria(Chara* chara, bool goIdle);
void FlowTurnTiming(Chara* chara, int32_t timing);
void FlowSetAtDelay(Chara* chara, float delay);
bool FlowAtBonus(const Chara* chara, int32_t kind, int32_t* value);
bool FlowCharaFunction(Chara* chara, const char* name);
void FlowCharaVisual(Chara* chara, int32_t mode);
// A null chara reads as the default record, without a log.
CharaInfo FlowCharaInfo(const Chara* chara);

inline constexpr char kMessageFlowEntryMissing[] = "battle: the battle flow's entry %s is not installed";

}  // namespace tenvo::battle

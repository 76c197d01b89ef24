// The battle flow's share of the battle manager's life: making and releasing the parts that belong
// to the flow, and the settled test the end, retry and turn states wait on.
//
// The battle flow module (namespace tenvo::battle, with battle/ below it) is laid out by concern:
//   chara/    the battle chara: data, skills, targets, queries, turn, execution, reactions,
//             inserted actions, formation, defeat, look-at, condition hooks, UI slots
//   ai/       the battle AI: think, candidates, aim, decide, select, interrupts, summons
//   manager/  the manager's flow side: states, charas, areas, routes, search, insert queue,
//             formation, difficulty, retry, defeat, targets, monsters, loading jobs, flow link
//   audio/    the battle's music and the battle voices
//   turn/     the turn battle: start, turn state, waves, S-craft space, skip, presentation, game
//             over, escape gauge, party experience
//   brave/    the brave attack, its gauge and its cut-in
//   field/    the field battle's services and their link
//   hud/      the HUD widgets: command ring, skill list, plates, panels, key help, charge gauge,
//             turn widgets, damage pop-ups, enemy information, condition icons, sepith crystals
//   atbar/    the AT bar and the AT bonuses riding on it
//   camera/   the battle camera
//   script/   the battle command group and its services
#pragma once

#include <cstdint>

namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

class Chara;
class Manager;
class SCraftSpace;

// Makes the flow's parts not made yet, in order; false when one could not be made (the parts
// made so far stay for FinalizeFlowParts).
bool InitializeFlowParts(Manager& manager);
// Releases the battle charas, then each flow part made, once, in order.
void FinalizeFlowParts(Manager& manager);
// The flow's share of the manager's Reset: the charas go, the AT bar empties, the pop-ups go.
void ResetFlowParts(Manager& manager);
// The flow's share of OnActorReleased: the charas, the acting, partner and turn slots, the skip,
// the brave attack, the field battle slots, the pop-ups and the HUD slots let the actor go.
void ForgetReleasedActor(Manager& manager, chara::Actor* actor);
// The flow's share of CloseWindows: the pop-ups go.
void CloseFlowWindows(Manager& manager);
// The flow's share of the manager's frame: the S-craft space's states, the field battle watch and
// its voices, and the listed charas while a battle runs.
void UpdateFlowParts(Manager& manager, float dt);
// Runs a qualified script function ("btlsys.BattleInit") to its end on a temporary thread with
// the owner (null: none) and integer arguments; a missing one is logged and skipped.
void CallScriptToEnd(const char* name, chara::Actor* owner, const uint32_t* arguments, uint32_t count);
// The battle script's own function `name` to its end, when the script defines it.
void CallBattleScriptToEnd(const Manager& manager, const char* name, chara::Actor* owner, const uint32_t* arguments,
                           uint32_t count);
// A battle's end (and each action's) finds the S-craft space as it should be: an extra space still
// loaded is logged, and an active space is logged and, with `restore`, left so that the field
// takes the stage again.
void CheckSCraftSpaceReturned(SCraftSpace* space, bool restore = true);
// Whether the manager's state `state` steps the battle charas itself.
bool StatesStepCharas(int32_t state);
// A fallen monster not yet among the battle record's defeated enemies is listed there, once.
void RecordDefeatedEnemy(const Chara& chara);
// Every battle chara is settled: a fallen chara rests (or is hidden), none is in states 41 or 46,
// the presentation skip is at rest, and each finished its action. True without charas.
bool IsBattleSettled(const Manager& manager);

}  // namespace tenvo::battle

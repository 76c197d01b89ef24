// The battle HUD's assembly and its switches between the modes: the HUD's layout and every widget
// built on it, made and released with the flow's parts, and the HUD calls that open and close the
// turn battle, begin a chara's turn and hand the battle's events on to the AT bar.
#pragma once

namespace tenvo::battle {

class Hud;
class Manager;

// Builds the HUD once on its layout ("layout/btl_hud.lay"): the machines, the plates, the clips
// at their first pose, the AT bar, the panels, the brave and charge gauges, the three skill lists
// on "pivot_menu" and its two copies, the command ring, the damage bonus, "field" hidden. A
// missing layout or item leaves what needs it null, each missing item logged once; the bar is made
// in any case (without a layout it keeps the order alone) and given to the manager.
void MakeHudTurnWidgets(Manager& manager);
// Frees every widget once, then the layout they were built on.
void ReleaseHudTurnWidgets(Manager& manager);
// The main and visibility machines' states (battleflow_hud.cpp): state 0 asked for, nothing run.
void InstallHudStates(Hud& hud);
// The command selection's states (battleflow_hud_commands.cpp): 5-9, 11-14 and 16-20.
void InstallHudCommandStates(Hud& hud);

}  // namespace tenvo::battle

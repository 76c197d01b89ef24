// The battle HUD's turn-battle widgets: the HUD's layout and the AT bar built on it, made and
// released with the flow's parts, and the HUD calls that hand the battle's events on to the bar.
#pragma once

namespace tenvo::battle {

class Manager;

// Makes the HUD's layout and its AT bar (once; the layout may be missing, the bar then keeps the
// order alone) and gives the bar to the manager.
void MakeHudTurnWidgets(Manager& manager);
// Releases the bar, then the layout it was built on.
void ReleaseHudTurnWidgets(Manager& manager);

}  // namespace tenvo::battle

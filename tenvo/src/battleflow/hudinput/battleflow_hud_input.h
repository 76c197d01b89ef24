// The battle HUD's command input widgets and gates, built, stepped and released with the HUD: the
// action-name window, the sub-information panel, the enemy information panel at the target and
// the S-break bar, and the record the HUD keeps for the queries the battle asks from below.
#pragma once

namespace tenvo::battle {

class Hud;
class Manager;

// Builds the widgets on the HUD's layout ("skill_name", "sub_info", "target_info") and the S-break
// bar on its own; an item the layout lacks leaves its widget out with one message (the action-name
// window is made in any case and only names nothing). The manager's action-name window is the
// HUD's from here on.
void MakeHudInputWidgets(Manager& manager);
// Frees the widgets; the manager no longer points at the window.
void ReleaseHudInputWidgets(Manager& manager);
// The turn battle's share of the HUD frame: the sub-information panel's step (the record's open
// mark written after it), then the S-break bar's buttons while it shows them and its step.
void StepHudTurnInput(Hud& hud, float dt);
// What IsCommandInputOpen reads, written into the record at the end of each HUD frame: the main
// state takes commands (5-9 or 12) with no battle system script running and the S-break bar shut,
// and whether a notice panel shows or fades (battleflow_hud_queries.cpp).
void WriteHudInputGates(Hud& hud);
// Every HUD frame: the action-name window, the enemy information panel with the long look's
// voice, the S-break bar's face requests and the record's input gates.
void StepHudInputWidgets(Hud& hud, float dt);
// The game's message window is idle or closed (or there is none): HUD input may go on.
bool IsMessageWindowIdle();

}  // namespace tenvo::battle

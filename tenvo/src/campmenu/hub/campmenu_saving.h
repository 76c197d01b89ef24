// Whether the camp pages may offer saving now: the scenario has not barred it, no turn battle is
// running and the save and load flow is idle. The top page and the system page both ask it.
#pragma once

namespace tenvo::campmenu {

// The scenario flag that bars saving from the camp menu.
inline constexpr unsigned kFlagNoSaving = 14;

// False without a save-data manager (nothing could be saved).
bool IsSavingAllowed();

}  // namespace tenvo::campmenu

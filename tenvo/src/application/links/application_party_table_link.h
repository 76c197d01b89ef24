// Links the field map's party lists to the character table, the scenario flags and the battle
// HUD's party plates, which sit above the field map: installed once at start-up.
#pragma once

namespace tenvo {

void InstallPartyTableLink();

}  // namespace tenvo

// The game commands of the camp menu and the notebook: a script opens either and waits until it
// has closed, and reads the notebook's result flags.
#pragma once

#include <cstdint>

namespace tenvo::script {

class CommandGame;

// Registers entries 3, 11 and 12 of the game group.
void RegisterGameMenuCommands(CommandGame* group);

// The camp-menu id a script's page opens.
int32_t CampMenuIdOfPage(int32_t page);

}  // namespace tenvo::script

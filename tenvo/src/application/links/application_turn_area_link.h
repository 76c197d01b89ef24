// Links the battle's turn-area actors to the graphics side that sits above the battle: the
// battle-area mask's build and the frame's list of areas. Installed at start-up and removed
// when the application goes, so no later user sees a link into a finished game.
#pragma once

namespace tenvo {

void InstallTurnAreaLink();
void RemoveTurnAreaLink();

}  // namespace tenvo

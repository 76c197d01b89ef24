// Links the battle's turn-area actors to the graphics side that sits above the battle: the
// battle-area mask's build and the frame's list of areas. Installed once at start-up.
#pragma once

namespace tenvo {

void InstallTurnAreaLink();

}  // namespace tenvo

// The field's link to the mini-game manager, which the application installs at start-up and
// removes at shut-down.
#pragma once

namespace tenvo {

void InstallMinigameLink();
void RemoveMinigameLink();

}  // namespace tenvo

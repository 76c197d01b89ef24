// The links through which the battle's lower half (battle/, below the chara and the field) reaches
// the battle flow and the graphics above it: the flow's entries, the waves, the field battle, the
// S-craft space, the battle music and the turn areas' drawing. The application installs them at
// start-up and removes them when it goes; a test that runs the whole battle installs the same.
#pragma once

namespace tenvo {

void InstallBattleLinks();
void RemoveBattleLinks();

}  // namespace tenvo

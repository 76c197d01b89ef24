/*
 * Passes the link objects that the battle flow provides to the battle's install functions, and
 * clears them again by installing null. Only the music has a removal function of its own.
 */
#include "application/links/application_battle_links.h"

#include "application/links/application_turn_area_link.h"
#include "battle/manager/battle_flow_link.h"
#include "battleflow/audio/battleflow_battle_music.h"
#include "battleflow/field/battleflow_field_battle.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/turn/battleflow_scraft_space.h"
#include "battleflow/turn/battleflow_wave.h"

namespace tenvo {

void InstallBattleLinks() {
  InstallTurnAreaLink();
  battle::InstallFlowLink(&battle::GetFlowLink());
  battle::InstallWaveLink(&battle::GetWaveLink());
  battle::InstallFieldBattleLink(&battle::GetGameFieldBattleLink());
  battle::InstallSCraftSpaceLink(&battle::GetSCraftSpaceLink());
  battle::InstallBattleMusic();
}

// Mirrors InstallBattleLinks entry by entry; a link added there needs its removal here, or it
// stays installed after this call.
void RemoveBattleLinks() {
  RemoveTurnAreaLink();
  battle::InstallFlowLink(nullptr);
  battle::InstallWaveLink(nullptr);
  battle::InstallFieldBattleLink(nullptr);
  battle::InstallSCraftSpaceLink(nullptr);
  battle::RemoveBattleMusic();
}

}  // namespace tenvo

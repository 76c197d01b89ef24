// The quest commands of the screens: a script opens the quest report and the quest board and waits
// for them, and asks for report voices. Registering them also installs the quest screens' link to
// the scripts and the player's input.
#pragma once

#include <cstdint>

namespace tenvo::script {

class CommandQuest;

// Registers entries 9-12 and 15 of the quest group and installs the quest link.
void RegisterQuestScreenCommands(CommandQuest* group);

inline constexpr char kMessageReportOpen[] = "quest: a quest report is already open";
inline constexpr char kMessageBoardOpen[] = "quest: a quest board is already open";

}  // namespace tenvo::script

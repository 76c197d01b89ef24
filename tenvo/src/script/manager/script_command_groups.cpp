/*
 * Maps a command group id to a newly allocated group object, with one class for each id from 0 to
 * 27.
 */
#include "script/manager/script_command_groups.h"

#include "script/system/script_command_sys.h"

namespace tenvo::script {

// No object is kept or shared here: two calls with the same id give two separate objects, each to
// be deleted by whoever holds it.
command::CommandBase* CreateCommandGroup(uint32_t id) {
  switch (id) {
    case 0: return new CommandSys;
    case 1: return new CommandChr;
    case 2: return new CommandCamera;
    case 3: return new CommandEventSlot;
    case 4: return new CommandFade;
    case 5: return new CommandMes;
    case 6: return new CommandSound;
    case 7: return new CommandPad;
    case 8: return new CommandMovie;
    case 9: return new CommandTrophy;
    case 10: return new CommandDebug;
    case 11: return new CommandMap;
    case 12: return new CommandParty;
    case 13: return new CommandBtlSlot;
    case 14: return new CommandEffect;
    case 15: return new CommandMenu;
    case 16: return new CommandItem;
    case 17: return new CommandSaveData;
    case 18: return new CommandPortrait;
    case 19: return new CommandScreen;
    case 20: return new CommandAVoice;
    case 21: return new CommandMapJump;
    case 22: return new CommandUI;
    case 23: return new CommandQuestSlot;
    case 24: return new CommandChrStatus;
    case 25: return new CommandShopSlot;
    case 26: return new CommandMinigameSlot;
    case 27: return new CommandGame;
    // Id 28 is the first without a class. A caller that stores the result for such an id stores
    // null, so it has to test the pointer before using the group.
    default: return nullptr;
  }
}

}  // namespace tenvo::script

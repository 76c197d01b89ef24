// The 28 command groups by group id, and their creation. Groups with a file of their own
// (script_command_<group>.h, included below) carry their commands; the others are created here with
// their sizes and templates, every entry empty (a virtual command does nothing), so the thread skips
// their commands.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/chara/script_command_chr.h"
#include "script/chara/script_command_chr_status.h"
#include "script/menu/script_command_item.h"
#include "script/menu/script_command_item_game.h"
#include "script/field/script_command_map.h"
#include "script/field/script_command_mapjump.h"
#include "script/menu/script_command_menu.h"
#include "script/menu/script_command_message.h"
#include "script/system/script_command_pad.h"
#include "script/chara/script_command_party.h"
#include "script/chara/script_command_portrait.h"
#include "script/system/script_command_savedata.h"
#include "script/menu/script_command_ui.h"
#include "script/chara/script_command_voice.h"
#include "script/staging/script_command_camera.h"
#include "script/staging/script_command_effect.h"
#include "script/staging/script_command_fade.h"
#include "script/staging/script_command_movie.h"
#include "script/staging/script_command_screen.h"
#include "script/staging/script_command_sound.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

namespace command = vrx::script::command;

// Group 3 until the application registers the event commands in its place.
class CommandEventSlot : public command::Event<CommandEventSlot, Thread, 52> {};
// Every entry empty, every flag 0.
class CommandDebug : public command::Command<CommandDebug, Thread, 18> {};
// Group 13 until the application registers the battle commands in its place.
class CommandBtlSlot : public command::Command<CommandBtlSlot, Thread, 132> {};
// Group 26 until the application registers the mini-game commands in its place.
class CommandMinigameSlot : public command::Command<CommandMinigameSlot, Thread, 2> {};
// Group 23 until the application registers the quest commands (of the notebook) in its place.
class CommandQuestSlot : public command::Command<CommandQuestSlot, Thread, 18> {};
// Group 25 until the application registers the shop commands in its place.
class CommandShopSlot : public command::Command<CommandShopSlot, Thread, 10> {};

// A new group object of id 0-27 (the caller owns it); null for any other id.
command::CommandBase* CreateCommandGroup(uint32_t id);

}  // namespace tenvo::script

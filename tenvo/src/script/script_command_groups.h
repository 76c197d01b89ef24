// The 28 command groups by group id, and their creation. Groups 0, 9 and 12 are the system,
// trophy and party commands; the others are created here with their sizes and templates and get their commands
// from the issues of their own Parts: until then every entry is empty (a virtual command does
// nothing) and the thread skips their commands.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/script_command_party.h"
#include "script/script_thread.h"

namespace tenvo::script {

namespace command = vrx::script::command;

class CommandChr : public command::Chr<CommandChr, Thread, 223> {};
class CommandCamera : public command::Camera<CommandCamera, Thread, 48> {};
class CommandEvent : public command::Event<CommandEvent, Thread, 52> {};
class CommandFade : public command::Fade<CommandFade, Thread, 3> {};
class CommandMes : public command::Mes<CommandMes, Thread, 19> {};
class CommandSound : public command::Sound<CommandSound, Thread, 45> {};
class CommandPad : public command::Pad<CommandPad, Thread, 1> {};
class CommandMovie : public command::Movie<CommandMovie, Thread, 3> {};
// Every entry empty, every flag 0.
class CommandDebug : public command::Command<CommandDebug, Thread, 18> {};
// Group 11, the map commands. Its commands live in several files by the part of the field they
// act on; each file registers its own entries as plain functions through SetCommand.
class CommandMap : public command::Command<CommandMap, Thread, 102> {
 public:
  using Function = void (*)(Thread*);
  CommandMap();
  // Entry `index` runs F; every map command runs in normal runs only.
  template <Function F>
  void SetCommand(uint32_t index) {
    SetHandler(index, &CommandMap::Run<F>, command::CommandFlag::kNormal);
  }

 private:
  template <Function F>
  void Run(Thread* thread) {
    F(thread);
  }
};
class CommandBtl : public command::Command<CommandBtl, Thread, 132> {};
class CommandEffect : public command::Command<CommandEffect, Thread, 37> {};
class CommandMenu : public command::Command<CommandMenu, Thread, 12> {};
class CommandItem : public command::Command<CommandItem, Thread, 18> {};
class CommandSaveData : public command::Command<CommandSaveData, Thread, 6> {};
class CommandPortrait : public command::Command<CommandPortrait, Thread, 14> {};
class CommandScreen : public command::Command<CommandScreen, Thread, 29> {};
class CommandAVoice : public command::Command<CommandAVoice, Thread, 6> {};
class CommandMapJump : public command::Command<CommandMapJump, Thread, 18> {};
class CommandUI : public command::Command<CommandUI, Thread, 42> {};
class CommandQuest : public command::Command<CommandQuest, Thread, 18> {};
class CommandChrStatus : public command::Command<CommandChrStatus, Thread, 25> {};
class CommandShop : public command::Command<CommandShop, Thread, 10> {};
class CommandMinigame : public command::Command<CommandMinigame, Thread, 2> {};
class CommandGame : public command::Command<CommandGame, Thread, 16> {};

// A new group object of id 0-27 (the caller owns it); null for any other id.
command::CommandBase* CreateCommandGroup(uint32_t id);

}  // namespace tenvo::script

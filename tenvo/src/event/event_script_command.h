// Group 3, the event commands: scripts begin and end events, stage the field scene's Maya scene
// players and its cutscene player (event_script_command.cpp), finish and chain events, enter
// charas, bring the party to a stop before a speaker, keep talk flags and carry out pending map
// jumps (event_script_command_flow.cpp). The group sits above the scripts (it drives the event manager,
// which runs scripts), so the application registers it in place of the scripts' empty group 3.
// It keeps no state of its own.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace vrx {
class MayaScenePlayer;
}

namespace tenvo::event {

class Manager;

inline constexpr char kMessageMayaNotLoaded[] = "Mayaシーンが未初期化です";

class CommandEvent : public vrx::script::command::Event<CommandEvent, script::Thread, 52> {
 public:
  static constexpr uint32_t kGroupId = 3;
  // The loading group an event waits for at a story begin, and the priority its jobs get.
  static constexpr uint32_t kStoryLoadGroup = 0x20;
  static constexpr float kStoryLoadPriority = 99999.0f;
  // Player numbers scripts may name; the field fills fewer.
  static constexpr int32_t kMayaNumbers = 8;
  // Off-screen screens a Maya scene may drive.
  static constexpr int32_t kSceneScreens = 8;

  CommandEvent();

  // The field's Maya scene player of the number; null for a number outside 0..7 or an empty slot.
  static vrx::MayaScenePlayer* FindMayaPlayer(int32_t number);

  void ScpEventBegin(script::Thread* thread);
  void ScpEventEnd(script::Thread* thread);
  void ScpEventMayaLoad(script::Thread* thread);
  void ScpEventMayaRelease(script::Thread* thread);
  void ScpEventMayaPlay(script::Thread* thread);
  void ScpEventMayaWait(script::Thread* thread);
  void ScpEventMayaSetPosition(script::Thread* thread);
  void ScpEventMayaSetSpeed(script::Thread* thread);
  void ScpEventMayaSetFrame(script::Thread* thread);
  void ScpEventMayaSetCamera(script::Thread* thread);
  void ScpEventMayaAttachCamera(script::Thread* thread);
  void ScpEventMayaDetachCamera(script::Thread* thread);
  void ScpEventMayaAttachChr(script::Thread* thread);
  void ScpEventMayaDetachChr(script::Thread* thread);
  void ScpEventCutsceneLoad(script::Thread* thread);
  void ScpEventCutsceneStop(script::Thread* thread);
  void ScpEventCutsceneBind(script::Thread* thread);
  void ScpEventCutscenePlay(script::Thread* thread);
  void ScpEventCutsceneWait(script::Thread* thread);

  // Entries 20-51.
  void ScpEventFinish(script::Thread* thread);
  void ScpEventStartNext(script::Thread* thread);
  void ScpEventSetNext(script::Thread* thread);
  void ScpEventIsOtherMap(script::Thread* thread);
  void ScpEventReturnField(script::Thread* thread);
  void ScpEventGetKind(script::Thread* thread);
  void ScpEventSkipEnable(script::Thread* thread);
  void ScpEventBatchSkipClear(script::Thread* thread);
  void ScpEventChrKeep(script::Thread* thread);
  void ScpEventChrEntry(script::Thread* thread);
  void ScpEventChrAdd(script::Thread* thread);
  void ScpEventTalkFlagSet(script::Thread* thread);
  void ScpEventTalkFlagClear(script::Thread* thread);
  void ScpEventTalkFlagClearAll(script::Thread* thread);
  void ScpEventTalkFlagSetEntry(script::Thread* thread);
  void ScpEventPartyReady(script::Thread* thread);
  void ScpEventChrIsEntry(script::Thread* thread);
  void ScpEventTalkRefresh(script::Thread* thread);
  void ScpEventGetId(script::Thread* thread);
  void ScpEventQueue(script::Thread* thread);
  void ScpEventGetParentKind(script::Thread* thread);
  void ScpEventMapJump(script::Thread* thread);
  void ScpEventHasMapJump(script::Thread* thread);
  void ScpEventTalkStart(script::Thread* thread);
  void ScpEventTalkFlagStash(script::Thread* thread);
  void ScpEventTalkFlagUnstash(script::Thread* thread);
  void ScpEventGetSavedPosition(script::Thread* thread);
  void ScpEventChrWaitLoad(script::Thread* thread);
  void ScpEventGetFinishFlag(script::Thread* thread);
  void ScpEventTalkFlagSetGroup(script::Thread* thread);
  void ScpEventTalkFlagClearGroup(script::Thread* thread);

 private:
  void RegisterFlow();

 protected:
  void VirtualCommand(uint32_t slot, script::Thread* thread) override;
};

}  // namespace tenvo::event

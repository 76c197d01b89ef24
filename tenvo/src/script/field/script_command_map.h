// Group 11, the map commands: the script's hand on the field map. The flow commands change maps
// and environments, load the per-map tables and map scripts, set up NPCs, monsters and field
// items and answer where the player is; the map-object commands move, show, hide, fade and
// animate the objects placed on the map and record what they did, so that an object loaded
// again comes back as the script left it. The group's event box, look point, minimap, camera,
// environment and scene rendering commands are in script_command_eventbox.*,
// script_command_camera_env.* and script_command_scene.*; those on treasure boxes, doors, break
// objects, healing devices and fishing points in script_command_device.*.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::fieldmap {
class ObjectActor;
}

namespace tenvo::script {

class CommandMap : public vrx::script::command::Command<CommandMap, Thread, 102> {
 public:
  // Frame numbers of the map and map-object commands (scene time, clip times) count at this rate.
  static constexpr float kFramesPerSecond = 30.0f;

  // Registers the handlers and installs the map objects' script link.
  CommandMap();

  // The map object a name names: the empty name is the thread's object; null when none.
  static fieldmap::ObjectActor* FindObject(const Thread* thread, const char* name);

  // The group's commands of event boxes, cameras, the environment and scene rendering live in
  // files of their own, which register plain functions: entry `index` runs F, in normal runs only.
  using Function = void (*)(Thread*);
  template <Function F>
  void SetCommand(uint32_t index) {
    SetHandler(index, &CommandMap::Run<F>, vrx::script::command::CommandFlag::kNormal);
  }

 private:
  template <Function F>
  void Run(Thread* thread) {
    F(thread);
  }

  // Map flow, tables and places.
  void ScpMapChange(Thread* thread);
  void ScpMapLoadNpcTable(Thread* thread);
  void ScpMapLoadMonsterTable(Thread* thread);
  void ScpMapGetPlaceId(Thread* thread);
  void ScpMapGetCurrentPlaceId(Thread* thread);
  void ScpMapChangeEnvironment(Thread* thread);
  void ScpMapIsCurrentMap(Thread* thread);
  void ScpMapGetFrame(Thread* thread);
  void ScpMapGetTimeSince(Thread* thread);
  void ScpMapSetupNpcs(Thread* thread);
  void ScpMapSetupMonsters(Thread* thread);
  void ScpMapSetPlaceReference(Thread* thread);
  void ScpMapApplyObjGroups(Thread* thread);
  void ScpMapWaitDelayLoad(Thread* thread);
  void ScpMapIsArmedArea(Thread* thread);
  void ScpMapLoadMapScript(Thread* thread);
  void ScpMapPlacePartyAtEntry(Thread* thread);
  void ScpMapGetCurrentPlaceValue(Thread* thread);
  void ScpMapAddMonsterTable(Thread* thread);
  void ScpMapGetPlaceFlags(Thread* thread);
  void ScpMapSetupFieldItems(Thread* thread);

  // Map objects.
  void ScpMapObjIsModel(Thread* thread);
  void ScpMapObjPlayAni(Thread* thread);
  void ScpMapObjPlayClip(Thread* thread);
  void ScpMapObjWaitClip(Thread* thread);
  void ScpMapObjWaitClipFrame(Thread* thread);
  void ScpMapObjWaitClipLoop(Thread* thread);
  void ScpMapObjSetAlpha(Thread* thread);
  void ScpMapObjSetFlags(Thread* thread);
  void ScpMapObjClearFlags(Thread* thread);
  void ScpMapObjSetPos(Thread* thread);
  void ScpMapObjSetRot(Thread* thread);
  void ScpMapObjSetScale(Thread* thread);
  void ScpMapShowObjGroup(Thread* thread);
  void ScpMapHideObjGroup(Thread* thread);
  void ScpMapObjSetLightEnable(Thread* thread);
  void ScpMapObjPlayEffect(Thread* thread);
  void ScpMapObjStopEffect(Thread* thread);
  void ScpMapObjAttachEffect(Thread* thread);
  void ScpMapObjSetEffectPose(Thread* thread);
  void ScpMapObjSetClipFrame(Thread* thread);
  void ScpMapObjGetClipLength(Thread* thread);
  void ScpMapObjSetClipSpeed(Thread* thread);
  void ScpMapObjCallScript(Thread* thread);
  void ScpMapClearObjOperations(Thread* thread);
  void ScpMapObjGetPos(Thread* thread);
  void ScpMapObjGetYaw(Thread* thread);

  // The shared body of 64 and 65.
  void AttachOrPoseEffect(Thread* thread, bool attach);
  void ShowOrHideGroup(Thread* thread, bool hidden);
  // The shared body of 73 and 79.
  void SetClipValue(Thread* thread, bool speed);
};

// Installs the map objects' script link (ani scripts and functions run for an object); the map
// group's constructor does it.
void InstallMapObjectScriptLink();

inline constexpr char kMessageGroupNotFound[] = "マップオブジェクトグループが見つかりません(group = %s)";
inline constexpr char kMessageUnreachableFrame[] = "到達不能なフレーム数が指定されています(obj=%s)";

// Loads "scena/<name>" as a map script of the field (once; at most kMaxMapScripts); false when the
// name is not a bare name, the file cannot be loaded or there is no room.
bool LoadMapScript(const char* name);

}  // namespace tenvo::script

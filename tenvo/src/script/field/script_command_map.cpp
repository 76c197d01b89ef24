/*
 * Fills the map command group's table and runs its flow commands: map changes, per-map tables,
 * place queries and map scripts. Handlers read the script's arguments by number from 1, act on the
 * field map manager, its scene or the data tables, and answer through the thread's result. A
 * command that must wait makes its request once and sets the command-wait state; when the thread
 * runs it again, it only polls the manager until the request is done. Names that become file paths
 * go through CheckBareName first. A missing manager or scene leads to a default answer or to no
 * action.
 */
#include "script/field/script_command_map.h"

#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/script/script_file.h"
#include "core/math/vrx_math.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/field/script_command_camera_env.h"
#include "script/system/script_command_device.h"
#include "script/field/script_command_eventbox.h"
#include "script/field/script_command_scene.h"
#include "script/manager/script_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;

// Byte offset into a place table row of the 32-bit value that ScpMapGetCurrentPlaceValue answers.
// It is tied to the row's layout, so a change to that layout must be carried over here.
constexpr uint32_t kPlaceValueOffset = 152;
constexpr uint32_t kMapScriptOwner = 0xFFFF;

void Wait(Thread* thread) { thread->AddRunState(ThreadState::kCommandWait); }
void StopWaiting(Thread* thread) { thread->ClearRunState(ThreadState::kCommandWait); }
// Clearing kRunning finishes the thread as a whole, while StopWaiting only lets it go on past the
// command that held it.
void EndThread(Thread* thread) { thread->ClearRunState(ThreadState::kRunning); }

// The second run on of a command that waits for the field map's request word: true (and the wait
// over once the word is 0) when the thread was waiting already.
bool WaitForRequestWord(Thread* thread, const fieldmap::Manager* field) {
  // On the first run the thread is not waiting yet, so the caller goes on to make its request and
  // sets the wait itself.
  if (!IsWaiting(thread)) return false;
  // A field map that has gone away counts as finished, or the thread would wait for a word nobody
  // can clear. While the word is nonzero the wait stays set, and true still tells the caller not
  // to repeat its request.
  if (field == nullptr || field->busy == 0) StopWaiting(thread);
  return true;
}

// "table/" + name + ".tbl" for a bare file name; false (logged) when the name is refused or the
// path does not fit.
bool MakeTablePath(vrx::StaticString<128>& path, const char* name) {
  // The name is checked before anything is built from it. For example "npc_a" gives
  // "table/npc_a.tbl". After a false return the path may hold only its first parts, so callers use
  // it only on true.
  if (!vrx::CheckBareName(name)) return false;
  path = "";
  return path.Append("table/") && path.Append(name) && path.Append(".tbl");
}

// Seconds of the field scene's clock, or 0 without a scene, so the frame commands need no check of
// their own.
float SceneTime() {
  const fieldmap::Scene* scene = FieldScene();
  return scene != nullptr ? scene->GetTime() : 0.0f;
}

}  // namespace

CommandMap::CommandMap() {
  using Self = CommandMap;
  constexpr uint32_t kNormal = vrx::script::command::CommandFlag::kNormal;
  SetHandler(0, &Self::ScpMapChange, kNormal);
  SetHandler(1, &Self::ScpMapLoadNpcTable, kNormal);
  SetHandler(2, &Self::ScpMapLoadMonsterTable, kNormal);
  SetHandler(8, &Self::ScpMapGetPlaceId, kNormal);
  SetHandler(9, &Self::ScpMapGetCurrentPlaceId, kNormal);
  SetHandler(10, &Self::ScpMapChangeEnvironment, kNormal);
  SetHandler(16, &Self::ScpMapIsCurrentMap, kNormal);
  SetHandler(17, &Self::ScpMapGetFrame, kNormal);
  SetHandler(18, &Self::ScpMapGetTimeSince, kNormal);
  SetHandler(26, &Self::ScpMapSetupNpcs, kNormal);
  SetHandler(27, &Self::ScpMapSetupMonsters, kNormal);
  SetHandler(33, &Self::ScpMapSetPlaceReference, kNormal);
  SetHandler(41, &Self::ScpMapApplyObjGroups, kNormal);
  SetHandler(68, &Self::ScpMapWaitDelayLoad, kNormal);
  SetHandler(71, &Self::ScpMapIsArmedArea, kNormal);
  SetHandler(74, &Self::ScpMapLoadMapScript, kNormal);
  SetHandler(78, &Self::ScpMapPlacePartyAtEntry, kNormal);
  SetHandler(89, &Self::ScpMapGetCurrentPlaceValue, kNormal);
  SetHandler(90, &Self::ScpMapAddMonsterTable, kNormal);
  SetHandler(93, &Self::ScpMapGetPlaceFlags, kNormal);
  SetHandler(100, &Self::ScpMapSetupFieldItems, kNormal);
  // These four calls add their entries to the same table through SetCommand, which wraps a plain
  // function in Run. Entry numbers are shared by the whole group, so a new command must take one
  // that none of the lists uses.
  RegisterCameraEnvCommands(this);
  RegisterSceneCommands(this);
  RegisterEventBoxCommands(this);
  RegisterDeviceCommands(this);
  // Map objects.
  SetHandler(19, &Self::ScpMapObjIsModel, kNormal);
  SetHandler(20, &Self::ScpMapObjPlayAni, kNormal);
  SetHandler(21, &Self::ScpMapObjPlayClip, kNormal);
  SetHandler(22, &Self::ScpMapObjWaitClip, kNormal);
  SetHandler(23, &Self::ScpMapObjWaitClipFrame, kNormal);
  SetHandler(24, &Self::ScpMapObjWaitClipLoop, kNormal);
  SetHandler(25, &Self::ScpMapObjSetAlpha, kNormal);
  SetHandler(28, &Self::ScpMapObjSetFlags, kNormal);
  SetHandler(29, &Self::ScpMapObjClearFlags, kNormal);
  SetHandler(30, &Self::ScpMapObjSetPos, kNormal);
  SetHandler(31, &Self::ScpMapObjSetRot, kNormal);
  SetHandler(32, &Self::ScpMapObjSetScale, kNormal);
  SetHandler(39, &Self::ScpMapShowObjGroup, kNormal);
  SetHandler(40, &Self::ScpMapHideObjGroup, kNormal);
  SetHandler(57, &Self::ScpMapObjSetLightEnable, kNormal);
  SetHandler(62, &Self::ScpMapObjPlayEffect, kNormal);
  SetHandler(63, &Self::ScpMapObjStopEffect, kNormal);
  SetHandler(64, &Self::ScpMapObjAttachEffect, kNormal);
  SetHandler(65, &Self::ScpMapObjSetEffectPose, kNormal);
  SetHandler(73, &Self::ScpMapObjSetClipFrame, kNormal);
  SetHandler(77, &Self::ScpMapObjGetClipLength, kNormal);
  SetHandler(79, &Self::ScpMapObjSetClipSpeed, kNormal);
  SetHandler(81, &Self::ScpMapObjCallScript, kNormal);
  SetHandler(82, &Self::ScpMapClearObjOperations, kNormal);
  SetHandler(96, &Self::ScpMapObjGetPos, kNormal);
  SetHandler(97, &Self::ScpMapObjGetYaw, kNormal);
  InstallMapObjectScriptLink();
  // Every command of the group runs in normal execution only, the empty entries included.
  for (uint32_t i = 0; i < kCount; ++i) AddFlags(i, kNormal);
}

// The argument count picks the form: 1 is the map alone, 2 or 3 add an entry name, 5 or 6 give x,
// y, z and a yaw in degrees. Four arguments match no form, because a position without a yaw is
// incomplete, and the thread ends without a jump.
void CommandMap::ScpMapChange(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (WaitForRequestWord(thread, field)) return;
  const char* map = thread->GetArgString(1);
  const uint32_t argc = thread->GetArgCount();
  // A name that is not one file name (or no field map) changes nothing, like a malformed call.
  if (field == nullptr || !(argc == 1 || argc == 2 || argc == 3 || argc == 5 || argc == 6) ||
      !vrx::CheckBareName(map)) {
    EndThread(thread);
    return;
  }
  // Compared before MapJump is called, so the answer concerns the map on which the script asked.
  // The reinitialize flag in the last argument counts only when this is true.
  const bool sameMap = std::strcmp(map, field->currentMapName.CStr()) == 0;
  bool wait = false;
  if (argc == 1) {
    field->MapJump(map, nullptr, vmath::Vector3(0.0f), 0.0f, 0);
  } else if (argc <= 3) {
    if (!thread->GetArg(2).IsString()) {
      EndThread(thread);
      return;
    }
    uint32_t flags = 0;
    // Only a reinitialized current map lets the thread live on and wait. With the flag set but
    // another map named, flags stays 0 and the thread ends below.
    if (argc == 3 && thread->GetArgInt(3) != 0 && sameMap) {
      flags = fieldmap::Manager::kJumpReinitialize;
      wait = true;
    }
    field->MapJump(map, thread->GetArgString(2), vmath::Vector3(0.0f), 0.0f, flags);
  } else {
    const vmath::Vector3 position(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4));
    // Scripts give the yaw in degrees and MapJump takes radians, so 180 is passed as about 3.1416.
    const float yaw = thread->GetArgFloat(5) * vrx::kDegreesToRadians;
    uint32_t flags = fieldmap::Manager::kJumpAtPosition;
    if (argc == 6 && thread->GetArgInt(6) != 0 && sameMap) {
      flags |= fieldmap::Manager::kJumpReinitialize;
      wait = true;
    }
    field->MapJump(map, nullptr, position, yaw, flags);
  }
  // A change to another map unloads this thread's scripts: the thread ends here.
  if (wait) {
    Wait(thread);
  } else {
    EndThread(thread);
  }
}

void CommandMap::ScpMapLoadNpcTable(Thread* thread) {
  datatable::Manager* tables = datatable::Manager::GetInstance();
  datatable::Manager::TableHolder* holder = tables != nullptr ? tables->GetHolder(datatable::kHolderNpc) : nullptr;
  if (holder == nullptr) return;
  // The old table goes before the new name is checked, so a refused name leaves the holder
  // released and nothing loaded in its place.
  holder->Release();
  vrx::StaticString<128> path;
  if (MakeTablePath(path, thread->GetArgString(1))) holder->Load(path.CStr());
}

void CommandMap::ScpMapLoadMonsterTable(Thread* thread) {
  datatable::Manager* tables = datatable::Manager::GetInstance();
  if (tables == nullptr) return;
  // Replaces the whole monster setting, whereas ScpMapAddMonsterTable loads another one without
  // unloading first. Scripts that want several tables call this one first and the adding one
  // afterwards.
  tables->UnloadMonsterSetting();
  datatable::Manager::TableHolder* holder = tables->GetHolder(datatable::kHolderMonsterSetting);
  vrx::StaticString<128> path;
  if (holder != nullptr && MakeTablePath(path, thread->GetArgString(1))) holder->Load(path.CStr());
}

void CommandMap::ScpMapAddMonsterTable(Thread* thread) {
  datatable::Manager* tables = datatable::Manager::GetInstance();
  const char* name = thread->GetArgString(1);
  if (tables != nullptr && vrx::CheckBareName(name)) tables->LoadMonsterSetting(name);
}

// Asks the scene for its place id, while ScpMapGetCurrentPlaceId reads the row the manager holds
// as current. Both answer 0 when there is nothing to ask.
void CommandMap::ScpMapGetPlaceId(Thread* thread) {
  const fieldmap::Scene* scene = FieldScene();
  thread->SetResultInt(static_cast<int32_t>(scene != nullptr ? scene->GetPlaceId() : 0));
}

void CommandMap::ScpMapGetCurrentPlaceId(Thread* thread) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const datatable::PlaceTableData* place = field != nullptr ? field->currentPlace : nullptr;
  thread->SetResultInt(place != nullptr ? static_cast<int32_t>(place->id) : 0);
}

void CommandMap::ScpMapGetCurrentPlaceValue(Thread* thread) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  uint32_t value = 0;
  if (field != nullptr && field->currentPlace != nullptr) {
    // Copied with memcpy because the row is addressed by raw offset; this avoids reading through a
    // pointer of an unrelated type and needs no alignment.
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(field->currentPlace) + kPlaceValueOffset, sizeof value);
  }
  thread->SetResultInt(static_cast<int32_t>(value));
}

void CommandMap::ScpMapGetPlaceFlags(Thread* thread) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PlaceTable* places = tables != nullptr ? tables->GetPlaceTable() : nullptr;
  const auto id = static_cast<uint32_t>(thread->GetArgInt(1));
  uint32_t flags = 0;
  if (places != nullptr) {
    // The scan runs to the end without stopping, so if two rows share an id the later one decides.
    // An id found in no row answers 0.
    for (uint32_t i = 0; i < places->GetCount(); ++i) {
      const datatable::PlaceTableData& row = places->GetData(i);
      if (row.id == id) flags = row.letters;
    }
  }
  thread->SetResultInt(static_cast<int32_t>(flags));
}

void CommandMap::ScpMapChangeEnvironment(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (WaitForRequestWord(thread, field)) return;
  if (field != nullptr) field->ChangeEnvironment(static_cast<uint32_t>(thread->GetArgInt(1)));
  // Set even without a field map; the next run then finds the manager null and clears it.
  Wait(thread);
}

void CommandMap::ScpMapIsCurrentMap(Thread* thread) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const bool current = field != nullptr && std::strcmp(thread->GetArgString(1), field->currentMapName.CStr()) == 0;
  thread->SetResultInt(current ? 1 : 0);
}

void CommandMap::ScpMapGetFrame(Thread* thread) {
  // Rounds down to whole frames: 1.99 seconds times 30 is 59.7, which answers 59.
  thread->SetResultInt(static_cast<int32_t>(std::floor(SceneTime() * kFramesPerSecond)));
}

void CommandMap::ScpMapGetTimeSince(Thread* thread) {
  const float since = static_cast<float>(thread->GetArgInt(1)) / kFramesPerSecond;
  thread->SetResultFloat(SceneTime() - since);
}

void CommandMap::ScpMapSetupNpcs(Thread*) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->ApplyNpcTable();
}

void CommandMap::ScpMapSetupMonsters(Thread*) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->SetupMapMonsters(0);
}

void CommandMap::ScpMapPlacePartyAtEntry(Thread*) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->PlaceLeaderAtEntry();
}

void CommandMap::ScpMapSetupFieldItems(Thread*) {
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->SetupFieldItems();
}

void CommandMap::ScpMapSetPlaceReference(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  const auto mode = static_cast<uint32_t>(thread->GetArgInt(1));
  chara::Actor* chara = nullptr;
  // Argument 2 is read only in this mode; in the others the manager receives a null actor.
  if (mode == fieldmap::Manager::kPlaceAtChara) chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(2)));
  field->SetPlaceReference(mode, chara);
}

void CommandMap::ScpMapApplyObjGroups(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (WaitForRequestWord(thread, field)) return;
  // The request is made on the first run alone. Later runs return at the check above until the
  // manager's word is 0.
  if (field != nullptr) field->RequestApplyGroups();
  Wait(thread);
}

void CommandMap::ScpMapWaitDelayLoad(Thread* thread) {
  // The first run only sets the wait, even if loading is already complete, so the state is first
  // examined on the following run.
  if (!IsWaiting(thread)) {
    Wait(thread);
    return;
  }
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) {
    StopWaiting(thread);
    return;
  }
  // Two conditions must hold together: the delayed loads are complete and the grids are ready.
  const bool loading = !field->IsDelayLoadComplete() || field->gridsReady == 0;
  // The event's flag, when one is attached, is rewritten on each polling run and so ends at 0
  // before the thread is released.
  if (field->eventDelayLoadWait != nullptr) *field->eventDelayLoadWait = loading ? 1 : 0;
  if (loading) return;
  // Raises the stage to at least 2 and never lowers it, so a field map already further along keeps
  // its place.
  if (field->loadingStage < 2) field->loadingStage = 2;
  StopWaiting(thread);
}

void CommandMap::ScpMapIsArmedArea(Thread* thread) {
  const fieldmap::Scene* scene = FieldScene();
  // Without a scene the answer is 1, the same as for an armed area.
  thread->SetResultInt(scene == nullptr || scene->IsArmedArea() ? 1 : 0);
}

void CommandMap::ScpMapLoadMapScript(Thread* thread) { LoadMapScript(thread->GetArgString(1)); }

bool LoadMapScript(const char* name) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  Manager* scripts = Manager::GetInstance();
  if (field == nullptr || scripts == nullptr || !vrx::CheckBareName(name)) return false;
  vrx::StaticString<64> path("scena/");
  if (!path.Append(name)) return false;
  // Loaded scripts are looked for before the room check, so asking again for one already held
  // succeeds even when the list is full. The comparison uses the full path with its "scena/"
  // prefix, not the bare name.
  for (uint32_t i = 0; i < field->mapScriptCount; ++i) {
    if (field->mapScripts[i] != nullptr && std::strcmp(field->mapScripts[i]->GetName(), path.CStr()) == 0) return true;
  }
  if (field->mapScriptCount >= fieldmap::Manager::kMaxMapScripts) return false;
  vrx::script::Script* script = scripts->LoadScript(path.CStr(), kMapScriptOwner, ScriptKind::kMap, false);
  if (script == nullptr) return false;
  // Only a script that really loaded takes a slot, so a failed load leaves the count and the list
  // as they were.
  field->mapScripts[field->mapScriptCount++] = script;
  return true;
}

}  // namespace tenvo::script

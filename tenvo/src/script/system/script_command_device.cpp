#include "script/system/script_command_device.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "achievement/achievement_manager.h"
#include "core/debug/debug_print.h"
#include "datatable/world/datatable_breakobject.h"
#include "fieldmap/objects/fieldmap_break_object.h"
#include "fieldmap/objects/fieldmap_door.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/objects/fieldmap_healing.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_tbox.h"
#include "script/field/script_command_camera_env.h"
#include "script/manager/script_command_groups.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "scenario/scenario_flags.h"
#include "ui/panels/ui_item_get_dialog.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::script {
namespace {

using fieldmap::DoorBehavior;
using fieldmap::ObjectActor;
using fieldmap::TBoxBehavior;
using vrx::script::ThreadState;

constexpr char kMessageNotTBox[] = "指定したマップオブジェクトが宝箱ではありません(obj = %s)";
constexpr char kMessageNotDoor[] = "指定オブジェクトはドアではありません(obj = %s)";
// Item-get dialog option: refuse the list when an item would go over what may be carried.
constexpr uint32_t kItemGetCheckLimit = ui::ItemGetDialog::kOptionCheckLimit;
// Steps of the treasure-box sequence, kept in the thread's wait word; the dialog's outcome is in
// the second wait word.
constexpr uint32_t kStepShowContents = 0;
constexpr uint32_t kStepWaitDialog = 1;
constexpr uint32_t kStepWaitClosed = 2;
constexpr uint32_t kOutcomeTaken = 0;
constexpr uint32_t kOutcomeRefused = 1;
// The achievement work that counts opened treasure boxes.
constexpr int32_t kWorkTreasureBoxes = 57;

fieldmap::Manager* Field() { return fieldmap::Manager::GetInstance(); }

template <typename Behavior>
Behavior* BehaviorOf(ObjectActor* object, uint32_t kind) {
  return object != nullptr && object->kind == kind ? dynamic_cast<Behavior*>(object->behavior) : nullptr;
}

// The treasure box of argument 1 (the empty name: the object the player examines); null after
// the report when there is no such object or it is not a treasure box.
TBoxBehavior* FindTBox(Thread* thread) {
  const char* name = thread->GetArgString(1);
  fieldmap::Manager* field = Field();
  ObjectActor* object = nullptr;
  if (field != nullptr) object = name[0] == '\0' ? field->player.openedTreasureBox : field->FindObject(name);
  if (object == nullptr) {
    thread->ScriptError(fieldmap::kMessageObjectNotFound, name);
    return nullptr;
  }
  TBoxBehavior* box = BehaviorOf<TBoxBehavior>(object, ObjectActor::kKindTBox);
  if (box == nullptr) thread->ScriptError(kMessageNotTBox, name);
  return box;
}

// Shows the box's contents in the item-get dialog; the outcome tells whether they were refused.
uint32_t ShowContents(const TBoxBehavior& box) {
  fieldmap::TBoxContents contents;
  box.CollectContents(contents);
  std::vector<ui::ItemGetEntry> entries;
  entries.reserve(contents.items.GetCount());
  for (const fieldmap::TBoxContent& line : contents.items) entries.push_back({line.item, line.count, line.mira});
  ui::Manager* screens = ui::Manager::GetInstance();
  const bool taken = screens != nullptr &&
                     screens->OpenItemGetDialog(entries.data(), static_cast<uint32_t>(entries.size()), kItemGetCheckLimit);
  return taken ? kOutcomeTaken : kOutcomeRefused;
}

// The contents were taken: the box is marked opened and can no longer be examined.
void MarkTaken(TBoxBehavior& box) {
  for (uint32_t flag : {box.openedFlag, box.takenFlag}) {
    if (flag != 0) scenario::SetFlag(flag);
  }
  if (achievement::Manager* achievements = achievement::Manager::GetInstance()) {
    achievements->UpdateWork(kWorkTreasureBoxes, 0);
  }
  if (fieldmap::Manager* field = Field()) field->DestroyLookPoint(box.lookPoint);
  box.lookPoint = nullptr;
}

// Opens the box, shows its contents and waits for the dialog; then the box either stays open,
// marked opened, or (contents refused) closes again and the command waits until it has.
void ScpMapTBoxProcess(Thread* thread) {
  TBoxBehavior* box = FindTBox(thread);
  if (box == nullptr) {
    thread->ClearRunState(ThreadState::kCommandWait);
    return;
  }
  if (!IsWaiting(thread)) {
    if (box->param == nullptr || (box->param->letters & TBoxBehavior::kRowNoOpening) == 0) box->Open();
    thread->waitWord = kStepShowContents;
    thread->AddRunState(ThreadState::kCommandWait);
    return;
  }
  switch (thread->waitWord) {
    case kStepShowContents:
      thread->secondWaitWord = ShowContents(*box);
      thread->waitWord = kStepWaitDialog;
      return;
    case kStepWaitDialog: {
      const ui::Manager* screens = ui::Manager::GetInstance();
      if (screens != nullptr && screens->GetItemGetDialog() != nullptr) return;
      if (thread->secondWaitWord == kOutcomeRefused) {
        box->Close();
        thread->waitWord = kStepWaitClosed;
        return;
      }
      MarkTaken(*box);
      thread->ClearRunState(ThreadState::kCommandWait);
      return;
    }
    default:
      if (box->GetState() == TBoxBehavior::kStateWait) thread->ClearRunState(ThreadState::kCommandWait);
      return;
  }
}

void ScpMapTBoxOpen(Thread* thread) {
  if (TBoxBehavior* box = FindTBox(thread)) box->Open();
}

void ScpMapTBoxClose(Thread* thread) {
  if (TBoxBehavior* box = FindTBox(thread)) box->Close();
}

// Recorded first, so that a device loaded later is set up too; then the first healing device of
// that name is activated.
void ScpMapSetupHealMachine(Thread* thread) {
  const char* name = thread->GetArgString(1);
  const int32_t first = thread->GetArgInt(2);
  const int32_t flag = thread->GetArgInt(3);
  const int32_t second = thread->GetArgInt(4);
  fieldmap::ObjectOperation record(fieldmap::kOperationTargetObject, name, fieldmap::kOperationHealMachine);
  record.SetInt(0, first);
  record.SetInt(1, flag);
  record.SetInt(2, second);
  if (fieldmap::ObjectOperationRecorder* recorder = FieldRecorder()) recorder->Record(record);
  fieldmap::Manager* field = Field();
  if (field == nullptr) return;
  for (ObjectActor* object : field->healMachines) {
    if (object == nullptr || std::strcmp(object->GetName(), name) != 0) continue;
    if (auto* device = BehaviorOf<fieldmap::HealMachineBehavior>(object, ObjectActor::kKindHealMachine)) {
      device->Activate(first, static_cast<uint32_t>(flag), second);
    } else {
      thread->ScriptError(fieldmap::kMessageNotHealMachine, name);
    }
    return;
  }
}

void ScpMapSetDoorState(Thread* thread) {
  const char* name = thread->GetArgString(1);
  ObjectActor* object = CommandMap::FindObject(thread, name);
  if (object == nullptr) {
    thread->ScriptError(fieldmap::kMessageObjectNotFound, name);
    return;
  }
  DoorBehavior* door = BehaviorOf<DoorBehavior>(object, ObjectActor::kKindDoor);
  if (door == nullptr) {
    thread->ScriptError(kMessageNotDoor, name);
    return;
  }
  constexpr int32_t kStates[] = {DoorBehavior::kStateClosed, DoorBehavior::kStateOpenWait1,
                                 DoorBehavior::kStateOpenWait2};
  const auto which = static_cast<uint32_t>(thread->GetArgInt(2));
  if (which < std::size(kStates)) door->states.ChangeState(kStates[which]);
}

// A name that finds no object is reported like one that is not a door.
void ScpMapOpenDoorFor(Thread* thread) {
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(2)));
  fieldmap::Manager* field = Field();
  if (chara == nullptr || field == nullptr) return;
  const char* name = thread->GetArgString(1);
  if (name[0] != '\0') {
    DoorBehavior* door = BehaviorOf<DoorBehavior>(field->FindObject(name), ObjectActor::kKindDoor);
    if (door == nullptr) {
      thread->ScriptError(kMessageNotDoor, name);
      return;
    }
    door->OpenFor(chara);
    return;
  }
  for (ObjectActor* object : field->doorObjects) {
    if (DoorBehavior* door = BehaviorOf<DoorBehavior>(object, ObjectActor::kKindDoor)) door->OpenFor(chara);
  }
}

void ScpMapSetupBreakObjects(Thread*) {
  fieldmap::Manager* field = Field();
  if (field == nullptr) return;
  for (ObjectActor* object : field->breakObjects) {
    if (object != nullptr && object->behavior != nullptr) field->SetupBreakObject(object);
  }
}

void ScpMapSetupFishingPoints(Thread*) {
  const fieldmap::Manager* field = Field();
  if (field == nullptr) return;
  for (fieldmap::EventBox* box : field->eventBoxes) {
    if (box != nullptr && box->event_type == fieldmap::EventBox::kTypeFishing) box->SpawnFishingPoints();
  }
}

// The event boxes' script link.
void CallTouchFunction(const char* function) {
  Manager* scripts = Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(function, nullptr, &index, kOwnerKeyAny);
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, kMessageBadFunctionName, function);
    return;
  }
  scripts->CallFunctionSync(nullptr, nullptr, script, index, nullptr, 0);
}

void RunTouchFunction(const char* function, int32_t threadId) {
  if (Manager* scripts = Manager::GetInstance()) {
    scripts->RunFunctionOnThread(static_cast<uint32_t>(threadId), function, nullptr, nullptr, nullptr, 0);
  }
}

bool MainThreadRunning() {
  const Manager* scripts = Manager::GetInstance();
  const Thread* thread = scripts != nullptr ? scripts->GetNamedThread(0) : nullptr;
  return thread != nullptr && (thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0;
}

const fieldmap::EventBoxScriptLink kEventBoxScriptLink = {&CallTouchFunction, &RunTouchFunction, &MainThreadRunning};

}  // namespace

void RegisterDeviceCommands(CommandMap* group) {
  group->SetCommand<ScpMapTBoxProcess>(38);
  group->SetCommand<ScpMapSetupHealMachine>(43);
  group->SetCommand<ScpMapSetDoorState>(56);
  group->SetCommand<ScpMapSetupBreakObjects>(75);
  group->SetCommand<ScpMapSetupFishingPoints>(76);
  group->SetCommand<ScpMapTBoxOpen>(94);
  group->SetCommand<ScpMapTBoxClose>(95);
  group->SetCommand<ScpMapOpenDoorFor>(101);
  fieldmap::InstallEventBoxScriptLink(&kEventBoxScriptLink);
}

}  // namespace tenvo::script

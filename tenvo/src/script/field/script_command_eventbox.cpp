/*
 * Lets scripts change event boxes and look points of the field map, place the leader at an entry
 * box, and keep the record of visited minimap nodes. Boxes and points are found by name through
 * FindBox and FindLookPoint, which report a missing one to the script, and the caller then stops.
 * Box switches share SwitchBoxFlag. For minimap nodes the save data holds the lasting record and
 * the minimap only the display, so the record is changed first and the display follows if that key
 * is loaded.
 */
#include "script/field/script_command_eventbox.h"

#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/items/datatable_shop.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/minimap_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_command_groups.h"

namespace tenvo::script {
namespace {

using fieldmap::EventBox;

// Reports the error itself, also when there is no field map, so callers need only return on null.
EventBox* FindBox(Thread* thread, const char* name) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  EventBox* box = field != nullptr ? field->FindEventBox(name) : nullptr;
  if (box == nullptr) thread->ScriptError("イベントボックスが見つかりません(%s)", name);
  return box;
}

fieldmap::LookPoint* FindLookPoint(Thread* thread, const char* name) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  fieldmap::LookPoint* point = field != nullptr ? field->FindLookPoint(name) : nullptr;
  if (point == nullptr) thread->ScriptError("ルックポイントが見つかりません(%s)", name);
  return point;
}

// Finds the box of argument 1 and sets `bit` when argument 2 is non-zero (`setWhenOn`) or zero
// (!setWhenOn), clearing it otherwise; then the box follows its flags.
void SwitchBoxFlag(Thread* thread, uint32_t bit, bool setWhenOn) {
  EventBox* box = FindBox(thread, thread->GetArgString(1));
  if (box == nullptr) return;
  const bool on = thread->GetArgInt(2) != 0;
  if (on == setWhenOn) {
    box->flag |= bit;
  } else {
    box->flag &= ~bit;
  }
  // Changing the bits alone is not enough: this call makes the box act on them, so it has to come
  // after the change.
  box->ApplyFlags();
}

// The flag has the opposite sense of the argument, hence `false`: argument 2 as 1 clears
// kFlagNotLive, and 0 sets it. The three switches below set their flag on non-zero.
void ScpMapSetEventBoxEnable(Thread* thread) { SwitchBoxFlag(thread, EventBox::kFlagNotLive, false); }
void ScpMapSetEventBoxStaticWall(Thread* thread) { SwitchBoxFlag(thread, EventBox::kFlagStaticWall, true); }
void ScpMapSetEventBoxWall(Thread* thread) { SwitchBoxFlag(thread, EventBox::kFlagWall, true); }
void ScpMapSetEventBoxNoLabel(Thread* thread) { SwitchBoxFlag(thread, EventBox::kFlagNoExitLabel, true); }

void ScpMapSetEventBoxTouchScript(Thread* thread) {
  EventBox* box = FindBox(thread, thread->GetArgString(1));
  if (box == nullptr) return;
  box->touchFunction = thread->GetArgString(2);
  box->touchThread = thread->GetArgInt(3);
}

// Moves the leader straight to the box with the list index of argument 1, the number
// ScpMapGetEventBoxIndex answers. A bad index or a missing leader ends it quietly, while a box of
// the wrong type is reported.
void ScpMapPlaceLeaderAtEntry(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  // Compared as unsigned: a negative index is beyond the list as well.
  const uint32_t index = static_cast<uint32_t>(thread->GetArgInt(1));
  if (index >= field->eventBoxes.GetCount() || field->eventBoxes[index] == nullptr) return;
  const EventBox* box = field->eventBoxes[index];
  if (box->event_type != EventBox::kTypeEntry) {
    thread->ScriptError("イベントボックスの種類がエントリーではありません(%s)", box->GetName());
    return;
  }
  chara::Actor* leader = field->player.chara;
  if (leader == nullptr) return;
  const vmath::Vector3 position(box->GetEntryPosition());
  const float half = box->GetEntryYaw() * 0.5f;
  vrx::Transform* transform = leader->GetTransform();
  transform->position = position;
  // Both positions get the same value, so that the distance between them is zero after the jump
  // and does not span the way from the old place.
  transform->previousPosition = position;
  // A turn about the y axis as a quaternion uses half the angle: a yaw of 1.571 radians (90
  // degrees) gives y and w of about 0.707 each, a yaw of 0 gives w 1 and no turn.
  transform->rotation = vmath::Quat(0.0f, std::sin(half), 0.0f, std::cos(half));
}

void ScpMapSetLookPointShop(Thread* thread) {
  fieldmap::LookPoint* point = FindLookPoint(thread, thread->GetArgString(1));
  if (point == nullptr) return;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ShopTable* shops = tables != nullptr ? tables->GetShopTable() : nullptr;
  // The id is cut to 16 bits, so 65537 would look up shop 1. Without the shop table the point's
  // row becomes null; the earlier shop is not kept.
  point->shopRow = shops != nullptr ? shops->FindShopInfo(static_cast<uint16_t>(thread->GetArgInt(2))) : nullptr;
}

void ScpMapSetLookPointEnable(Thread* thread) {
  if (fieldmap::LookPoint* point = FindLookPoint(thread, thread->GetArgString(1))) {
    point->SetLive(thread->GetArgInt(2) != 0);
  }
}

void ScpMapShowMiniMapNode(Thread* thread) {
  if (minimap::Manager* minimap = minimap::Manager::GetInstance()) {
    minimap->SetNodeShown(thread->GetArgInt(1), static_cast<uint32_t>(thread->GetArgInt(2)), thread->GetArgInt(3) != 0);
  }
}

// Records the visit in the save data, then shows the node if the minimap has that key loaded.
// Otherwise only the record changes.
void ScpMapVisitMiniMapNode(Thread* thread) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const int32_t key = thread->GetArgInt(1);
  const uint32_t node = static_cast<uint32_t>(thread->GetArgInt(2));
  // A false from the save data ends the command here, so a node it did not take is not shown
  // either.
  if (save == nullptr || !save->SetMiniMapNodeVisited(key, node)) return;
  minimap::Manager* minimap = minimap::Manager::GetInstance();
  if (minimap != nullptr && minimap->IsLoaded(key)) minimap->SetNodeShown(key, node, true);
}

// Asks the save data, not the minimap, so it also answers for keys that are not loaded. Without
// save data the answer is 0.
void ScpMapIsMiniMapNodeVisited(Thread* thread) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const bool visited =
      save != nullptr && save->IsMiniMapNodeVisited(thread->GetArgInt(1), static_cast<uint32_t>(thread->GetArgInt(2)));
  thread->SetResultInt(visited ? 1 : 0);
}

// The node is cleared in the log, and redisplayed (now hidden) where the minimap has the key.
void ScpMapClearMiniMapNode(Thread* thread) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const int32_t key = thread->GetArgInt(1);
  const uint32_t node = static_cast<uint32_t>(thread->GetArgInt(2));
  if (save == nullptr || !save->miniMapLog.ClearVisited(key, node)) return;
  minimap::Manager* minimap = minimap::Manager::GetInstance();
  if (minimap != nullptr && minimap->IsLoaded(key)) minimap->SetNodeShown(key, node, true);
}

void ScpMapGetEventBoxIndex(Thread* thread) {
  const char* name = thread->GetArgString(1);
  // With an empty argument the name of the thread's current function is used, so a function named
  // like its box can ask for the index without spelling the name out.
  if (name[0] == '\0') name = thread->GetCurrentFunctionName();
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  int32_t index = -1;
  // Stops at the first match through the index test, so of two boxes with one name the lower index
  // wins. Without a field map the loop never starts and the answer stays -1, which
  // ScpMapPlaceLeaderAtEntry rejects as beyond the list.
  for (uint64_t i = 0; field != nullptr && i < field->eventBoxes.GetCount() && index < 0; ++i) {
    const EventBox* box = field->eventBoxes[i];
    if (box != nullptr && std::strcmp(box->GetName(), name) == 0) index = static_cast<int32_t>(i);
  }
  thread->SetResultInt(index);
}

}  // namespace

// Shares the number space of the map group with RegisterCameraEnvCommands, which is why the
// entries are scattered.
void RegisterEventBoxCommands(CommandMap* group) {
  group->SetCommand<ScpMapSetEventBoxEnable>(3);
  group->SetCommand<ScpMapSetEventBoxStaticWall>(34);
  group->SetCommand<ScpMapSetEventBoxWall>(35);
  group->SetCommand<ScpMapSetEventBoxTouchScript>(36);
  group->SetCommand<ScpMapPlaceLeaderAtEntry>(37);
  group->SetCommand<ScpMapSetLookPointShop>(42);
  group->SetCommand<ScpMapShowMiniMapNode>(58);
  group->SetCommand<ScpMapVisitMiniMapNode>(59);
  group->SetCommand<ScpMapIsMiniMapNodeVisited>(60);
  group->SetCommand<ScpMapSetLookPointEnable>(61);
  group->SetCommand<ScpMapSetEventBoxNoLabel>(72);
  group->SetCommand<ScpMapClearMiniMapNode>(80);
  group->SetCommand<ScpMapGetEventBoxIndex>(83);
}

}  // namespace tenvo::script

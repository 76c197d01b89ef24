/*
 * Implements a box placed on a map that reacts to the player: by its event_type it calls script
 * functions, leads to another map, blocks or pushes characters, carries a ladder or holds fishing
 * spots. Load reads the fields, builds the collider and then lets ApplyFlags turn type and flag
 * bits into collision settings. CheckTouch tests a point and hands over to Trigger, which chooses
 * between a battle's event queue, a map script call and a map jump. Scripts and events are reached
 * through two installed tables of function pointers, and each pointer is tested before use.
 */
#include "fieldmap/actors/fieldmap_event_box.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <cstring>

#include "core/collision/collision_collider.h"
#include "core/collision/collision_pair_tests.h"
#include "core/collision/collision_ray.h"
#include "core/graphics/camera.h"
#include "core/graphics/mesh/mesh_batch.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/scene_elements_accumulator.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene.h"
#include "core/vfx/vfx_instance.h"
#include "core/math/vrx_transform.h"
#include "core/cutscene/sequence_track.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/json/json_impl.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_turn_state.h"
#include "chara/actor/chara_actor.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_minigame.h"
#include "chara/model/chara_effect_controller.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "core/script/script_value.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_places.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {

EventBox::~EventBox() {
  // The actor's main collider may be this box's own, so it is released before the delete;
  // otherwise the actor would keep a dangling pointer.
  SetColliderMain(false);
  ReleaseExitGuide();
  delete collider;
}

void EventBox::SetColliderMain(bool main) {
  if (collider == nullptr) return;
  if (main) {
    SetMainCollider(collider);
  } else if (GetMainCollider() == collider) {
    ReleaseMainCollider();
  }
}

vrx::Actor* EventBox::Create() { return new EventBox(); }

int32_t EventBox::MiniMapIconAdapter::GetIconId() const {
  const bool exitIcon = box_->event_type == kTypeEntry && (box_->flag & kFlagExitIcon) != 0 && box_->IsLive();
  return exitIcon ? kIconMapExit : kIconNone;
}

namespace {

EventBoxScriptLink gScriptLink;
EventBoxEventLink gEventLink;

constexpr float kCoincident = 1e-6f;

// Gives a column of the matrix without its scale: (0, 0, 4) becomes (0, 0, 1). A column of almost
// no length is returned as it is, which avoids a division by zero.
vmath::Vector3 Axis(const vmath::Matrix4& matrix, int column) {
  const vmath::Vector3 axis = matrix.col[column].GetXYZ();
  const float length = vmath::Length(axis);
  return length > kCoincident ? axis / length : axis;
}

}  // namespace

vmath::Vector3 EventBox::GetEntryPosition() const {
  const vmath::Matrix4& world = transform_.worldMatrix;
  // The axes are unit length, so the entry offsets are world distances along the box's directions:
  // with entry_x 2 the point lies 2 units to the side, however wide the box is scaled.
  return world.GetTranslation() + Axis(world, 0) * exit.entry_x + Axis(world, 1) * exit.entry_y +
         Axis(world, 2) * exit.entry_z;
}

float EventBox::GetEntryYaw() const {
  const vmath::Vector3 toEntry = GetEntryPosition() - transform_.worldMatrix.GetTranslation();
  vmath::Vector3 direction = toEntry;
  // An entry point at the origin or straight above or below it gives no horizontal direction, so
  // the box's own z axis stands in.
  if (std::fabs(toEntry.x) <= kCoincident && std::fabs(toEntry.z) <= kCoincident) {
    direction = Axis(transform_.worldMatrix, 2);
  }
  // Yaw 0 looks along +z. An entry point displaced by (1, 0, 0) gives atan2(1, 0), about 1.571,
  // and entry_r is added to that in radians.
  return std::atan2(direction.x, direction.z) + exit.entry_r;
}

namespace {

bool IsNumber(uint8_t type) {
  return type == vrx::kJSONTypeNumber || type == vrx::kJSONTypeInt || type == vrx::kJSONTypeFloat;
}

// A member of the wrong type reads as missing.
int32_t ReadInt(const vrx::JSON& object, const char* key, int32_t fallback) {
  if (object.impl == nullptr) return fallback;
  const vrx::JSON member = object.impl->Find(object, key);
  return IsNumber(object.impl->GetType(member)) ? object.impl->GetInt(member) : fallback;
}

float ReadFloat(const vrx::JSON& object, const char* key, float fallback) {
  if (object.impl == nullptr) return fallback;
  const vrx::JSON member = object.impl->Find(object, key);
  return IsNumber(object.impl->GetType(member)) ? object.impl->GetFloat(member) : fallback;
}

const char* ReadString(const vrx::JSON& object, const char* key) {
  const char* text = object.impl != nullptr ? vrx::sequence::FindJSONString(object, key) : nullptr;
  // The result is never null, so callers can measure and compare it directly.
  return text != nullptr ? text : "";
}

// Stores the text whole when it fits (and, for a map name, is a bare name); else logs and leaves
// `out` empty.
template <uint32_t N>
bool ReadName(const vrx::JSON& object, const char* key, bool mapName, const char* box, vrx::StaticString<N>* out) {
  const char* text = ReadString(object, key);
  *out = "";
  // A missing name is not an error: the caller gets true and an empty string.
  if (text[0] == '\0') return true;
  // N has to leave room for the terminator, so the longest text accepted has N - 1 characters. A
  // longer one is refused rather than cut, since a shortened name could match something else.
  if (std::strlen(text) >= N || (mapName && !vrx::CheckBareName(text))) {
    VRX_LOG(3, kMessageBadExitName, box, key, text);
    return false;
  }
  *out = text;
  return true;
}

}  // namespace

// The order matters: the collider depends on shape_type and event_type, the exit guide casts a ray
// at the collider, and ApplyFlags needs the finished flag bits. Bad shapes and names are logged,
// but the result is still true.
bool EventBox::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  vrx::Actor::Load(object, stream);
  shapeType = ReadInt(object, "shape_type", kShapeBox);
  event_type = static_cast<uint32_t>(ReadInt(object, "event_type", 0));
  flag = static_cast<uint32_t>(ReadInt(object, "flag", 0));
  CreateCollider();
  // A box of this type starts switched off whatever the data says, and Testable refuses it until
  // SetLive(true).
  if (event_type == kTypeOther) flag |= kFlagNotLive;
  if (event_type == kTypeEntry) {
    bool usable = ReadName(object, "entry_map", true, GetName(), &exit.entry_map);
    // The &= form still runs each read after a failure, so every bad name gets its own log line.
    usable &= ReadName(object, "entry_name", false, GetName(), &exit.entry_name);
    exit.place = ReadInt(object, "place", 0);
    exit.entry_x = ReadFloat(object, "entry_x", 0.0f);
    exit.entry_y = ReadFloat(object, "entry_y", 0.0f);
    exit.entry_z = ReadFloat(object, "entry_z", 0.0f);
    exit.entry_r = ReadFloat(object, "entry_r", 0.0f);
    // Must be stored before BuildExitGuide, which casts its ray from this point.
    exit.entryWorldPosition = GetEntryPosition();
    usable &= ReadName(object, "exec_scp", false, GetName(), &exit.exec_scp);
    // One bad name empties all three. With an empty entry_map, CheckTouch refuses the box, so a
    // half-read exit cannot send the player anywhere.
    if (!usable) {
      exit.entry_map = "";
      exit.entry_name = "";
      exit.exec_scp = "";
    }
    BuildExitGuide();
  } else if (event_type == kTypeLinked) {
    steps = ReadInt(object, "steps", 0);
    attr = ReadInt(object, "attr", 50);
    // The other end of a ladder is read only under this flag. Here a bad name just stays empty and
    // does not clear its neighbours.
    if ((flag & kFlagLadderLeadsAway) != 0) {
      ReadName(object, "entry_map_upper", true, GetName(), &entryMapUpper);
      ReadName(object, "entry_upper", false, GetName(), &entryUpper);
      entryCameraRotUpper = ReadFloat(object, "entry_camera_rot_upper", 0.0f);
      ReadName(object, "entry_map_lower", true, GetName(), &entryMapLower);
      ReadName(object, "entry_lower", false, GetName(), &entryLower);
      entryCameraRotLower = ReadFloat(object, "entry_camera_rot_lower", 0.0f);
      entryEnterCallback = ReadString(object, "entry_enter_cb");
      entryExitCallback = ReadString(object, "entry_exit_cb");
    }
  } else if (event_type == kTypeBlocker) {
    speed = ReadFloat(object, "speed", 0.0f);
  }
  ApplyFlags();
  return true;
}

bool EventBox::Save(vrx::JSONImpl& writer) {
  const bool saved = vrx::Actor::Save(writer);
  // Each write returns 0 on success. The results are or-ed together, so later members are still
  // written after a failure and the final test catches any of them.
  int32_t failed = writer.WriteInt("shape_type", shapeType);
  failed |= writer.WriteInt("event_type", static_cast<int32_t>(event_type));
  failed |= writer.WriteInt("flag", static_cast<int32_t>(flag));
  if (event_type == kTypeEntry) {
    failed |= writer.WriteString("entry_map", exit.entry_map.CStr());
    failed |= writer.WriteString("entry_name", exit.entry_name.CStr());
    failed |= writer.WriteInt("place", exit.place);
    failed |= writer.WriteFloat("entry_x", exit.entry_x);
    failed |= writer.WriteFloat("entry_y", exit.entry_y);
    failed |= writer.WriteFloat("entry_z", exit.entry_z);
    failed |= writer.WriteFloat("entry_r", exit.entry_r);
    failed |= writer.WriteString("exec_scp", exit.exec_scp.CStr());
  } else if (event_type == kTypeLinked) {
    failed |= writer.WriteInt("steps", steps);
    failed |= writer.WriteInt("attr", attr);
    if ((flag & kFlagLadderLeadsAway) != 0) {
      failed |= writer.WriteString("entry_map_upper", entryMapUpper.CStr());
      failed |= writer.WriteString("entry_upper", entryUpper.CStr());
      failed |= writer.WriteFloat("entry_camera_rot_upper", entryCameraRotUpper);
      failed |= writer.WriteString("entry_map_lower", entryMapLower.CStr());
      failed |= writer.WriteString("entry_lower", entryLower.CStr());
      failed |= writer.WriteFloat("entry_camera_rot_lower", entryCameraRotLower);
      // The callbacks are written only when set; Load reads a missing one as an empty string.
      if (entryEnterCallback.GetLength() != 0) failed |= writer.WriteString("entry_enter_cb", entryEnterCallback.CStr());
      if (entryExitCallback.GetLength() != 0) failed |= writer.WriteString("entry_exit_cb", entryExitCallback.CStr());
    }
  } else if (event_type == kTypeBlocker) {
    failed |= writer.WriteFloat("speed", speed);
  }
  return saved && failed == 0;
}

// Replaces the collider with a new one for the current shapeType. Group, mask and category get
// starting values here, and ApplyFlags settles them afterwards.
void EventBox::CreateCollider() {
  // Has to come before the delete, because SetColliderMain compares the main collider with the
  // pointer still held.
  SetColliderMain(false);
  delete collider;
  collider = nullptr;
  if (shapeType == kShapeBox) {
    collider = new vrx::BoxCollider();
  } else if (shapeType == kShapeCylinder) {
    collider = new vrx::CylinderCollider();
  } else {
    VRX_LOG(3, kMessageBadShape, GetName(), shapeType);
    // An unknown shape leaves the collider null. Testable then fails, so the box cannot be
    // touched, and ApplyFlags and Update return before using it.
    return;
  }
  collider->category = vrx::Collider::kCategoryNoPush;
  collider->group = 0xFFFFFFFFu;
  collider->transform = &transform_;
  collider->ownerKind = vrx::Collider::kOwnerActor;
  collider->owner = this;
  // Lifts a ladder's shape by half a local unit so that the box's origin lies at its foot.
  // LadderPoint counts on this: its bottom is at the origin's height and its top a full box height
  // above.
  if (event_type == kTypeLinked) collider->localMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.5f, 0.0f));
  // Calls the base class directly, so the guide fade and the wall switching of EventBox::Update do
  // not run while the collider is being set up.
  vrx::Actor::Update(0.0f);
  collider->Update();
}

bool EventBox::Testable() const {
  return collider != nullptr && GetHidden() == 0 && (GetFlags() & vrx::kActorUpdate) != 0 &&
         (GetFlags() & vrx::kActorNoUpdate) == 0 && (flag & kFlagNotLive) == 0;
}

// Tests a point as a sphere of radius 0, so boxes and cylinders go through the same pair test. The
// collider must exist; both callers check Testable first.
bool EventBox::Touches(const vmath::Vector3& point) const {
  vrx::SphereCollider probe;
  probe.radius = 0.0f;
  probe.group = 0;
  probe.mask = 0xFFFFFFFFu;
  probe.category = vrx::Collider::kCategoryActor;
  vrx::Transform place;
  place.position = point;
  // The probe reads its place through this transform, so the world matrix has to be current before
  // probe.Update().
  place.UpdateWorldMatrix(nullptr, true);
  probe.transform = &place;
  probe.Update();
  vrx::collision::HitResult hit{};
  return vrx::collision::HitTestColliders(&hit, &probe, collider, true);
}

bool EventBox::ContainsPoint(const vmath::Vector3& point) const { return Testable() && Touches(point); }

void EventBox::SetLive(bool live) {
  if (live) {
    flag &= ~kFlagNotLive;
  } else {
    flag |= kFlagNotLive;
  }
  // Changing the bit alone has no effect on collision or on ladder points; ApplyFlags carries it
  // over to them.
  ApplyFlags();
}

// Derives the collider settings and the ladder points' state from event_type and flag. Call it
// after either changes. The later blocks overwrite what the earlier ones set, so their order
// decides which rule wins.
void EventBox::ApplyFlags() {
  if (collider == nullptr) return;
  const bool notLive = (flag & kFlagNotLive) != 0;
  if (event_type == kTypeLinked) {
    constexpr uint32_t kSwitched = vrx::kActorNoUpdate | vrx::kActorNoCollide;
    // The look points of a ladder follow the box: switched off, they neither update nor collide.
    // Either may be null, as it is until CreateLadderPoints has run.
    for (vrx::Actor* actor : {lowerPoint, upperPoint}) {
      if (actor == nullptr) continue;
      const uint32_t before = notLive ? actor->ChangeFlags(kSwitched, 0) : actor->ChangeFlags(0, kSwitched);
      actor->OnVisibilityChanged(before, actor->GetFlags());
    }
  }
  // A box is never pushed itself: outside the static collision its collider keeps the category it
  // was made with.
  bool main = false;
  if ((flag & (kFlagStaticWall | kFlagWall)) != 0) {
    collider->group = kWallGroup;
    collider->mask = kWallMask;
    // With both wall flags set, the static category wins.
    collider->category = (flag & kFlagStaticWall) != 0 ? vrx::Collider::kCategoryStatic : vrx::Collider::kCategoryNoPush;
    main = true;
  } else {
    // With an empty mask and no main collider, the box is not an obstacle, yet Touches can still
    // test it directly.
    collider->mask = 0;
    collider->category = vrx::Collider::kCategoryNoPush;
  }
  // Runs after the wall block and replaces its category, so a live solid box that is also a static
  // wall ends up as no-push. Switched off, the box keeps what the wall block chose.
  if ((event_type == kTypeOther || event_type == kTypeEntry) && (flag & kFlagSolid) != 0 && !notLive) {
    collider->group = kWallGroup;
    collider->mask = kWallMask;
    collider->category = vrx::Collider::kCategoryNoPush;
    // A blocker stays a main collider even when the not-live flag is set.
    main = true;
  } else if (event_type == kTypeBlocker) {
    collider->group = 0;
    collider->mask = kWallMask;
    collider->flags |= vrx::Collider::kFlagNoPush;
    collider->category = vrx::Collider::kCategoryNoPush;
    main = true;
  }
  SetColliderMain(main);
}

}  // namespace tenvo::fieldmap

namespace tenvo::fieldmap {

void InstallEventBoxScriptLink(const EventBoxScriptLink* link) {
  // The table is copied, so the caller's struct need not outlive the call. Null puts back an empty
  // table, after which the helpers below report no running thread and no event.
  gScriptLink = link != nullptr ? *link : EventBoxScriptLink{};
}

void InstallEventBoxEventLink(const EventBoxEventLink* link) {
  gEventLink = link != nullptr ? *link : EventBoxEventLink{};
}

namespace {

// The turn states in which the battle refuses a box's trigger.
constexpr int32_t kRefusingTurnStates[] = {1, 6, 7, 10};
// Scenario flag 1: the player is switched off.
constexpr uint32_t kFlagPlayerOff = 1;
// The story-event kind during which walls block the player.
constexpr uint32_t kEventKindBlocking = 4;
// An exit with a shorter map name counts as leading nowhere: two characters are refused, three
// pass.
constexpr size_t kMinEntryMapLength = 3;

// Returns the manager only while a turn battle is active, so a null test also answers whether one
// is running.
const battle::Manager* ActiveTurnBattle() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0 ? battles : nullptr;
}

bool MainThreadRunning() { return gScriptLink.mainThreadRunning != nullptr && gScriptLink.mainThreadRunning(); }

const char* TriggeredEvent(const char* name) {
  return gEventLink.findTriggeredEvent != nullptr ? gEventLink.findTriggeredEvent(name) : nullptr;
}

}  // namespace

// True means the point lies in a box that can be tested, not that something was started: Trigger
// may still decline. Without a point, the player's is used, and without a player the answer is
// false.
bool EventBox::CheckTouch(const vmath::Vector3* point, uint8_t force) {
  if (event_type != kTypeOther && event_type != kTypeEntry && event_type != kTypeTouch) return false;
  if (event_type == kTypeEntry && std::strlen(exit.entry_map.CStr()) < kMinEntryMapLength) return false;
  if (!Testable()) return false;
  vmath::Vector3 at;
  if (point != nullptr) {
    at = *point;
  } else {
    const Manager* field = Manager::GetInstance();
    chara::Actor* player = field != nullptr ? field->player.chara : nullptr;
    if (player == nullptr) return false;
    at = PlayerPointOf(player);
  }
  if (!Touches(at)) return false;
  Trigger(force);
  return true;
}

// Starts what the box stands for, without testing any position. A turn battle has its own path
// that only queues events and never jumps to a map. The force argument matters there alone, where
// it skips the pause and turn-state checks.
void EventBox::Trigger(uint8_t force) {
  const char* name = GetName();
  if (const battle::Manager* battles = ActiveTurnBattle()) {
    if (force == 0) {
      if (battles->scriptedPause != 0) return;
      // A battle without a turn state is treated as idle.
      const int32_t state = battles->turnState != nullptr ? battles->turnState->state : battle::TurnState::kStateIdle;
      for (int32_t refusing : kRefusingTurnStates) {
        if (state == refusing) return;
      }
    }
    if (gEventLink.queueEvent == nullptr) return;
    if (event_type == kTypeOther) {
      gEventLink.queueEvent(name);
    } else if (event_type == kTypeEntry) {
      // An exit queues only the event function found for it, and a touch box does nothing during a
      // turn battle.
      if (const char* function = TriggeredEvent(name)) gEventLink.queueEvent(function);
    }
    return;
  }
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  if (event_type == kTypeOther || event_type == kTypeTouch) {
    // While the main script thread runs, the call is made only if an event is found for this name;
    // with the thread idle it is made regardless.
    if (!MainThreadRunning() || TriggeredEvent(name) != nullptr) field->CallMapScriptFunction(name, nullptr, 0);
    return;
  }
  if (event_type != kTypeEntry) return;
  // An event found for an exit takes the place of its script and its jump, and is called even
  // while the main thread runs.
  if (const char* function = TriggeredEvent(name)) {
    field->CallMapScriptFunction(function, nullptr, 0);
    return;
  }
  if (MainThreadRunning()) return;
  if (!exit.exec_scp.IsEmpty()) {
    // The thread refuses the call while it runs asynchronously.
    int32_t index = -1;
    for (uint32_t i = 0; i < field->eventBoxes.GetCount(); ++i) {
      if (field->eventBoxes[i] == this) {
        index = static_cast<int32_t>(i);
        break;
      }
    }
    // The script receives the box's index in the field's list as its one argument, or -1 if the
    // box is not in that list.
    const uint32_t argument = vrx::script::Value::FromInt(index).GetWord();
    field->CallMapScriptFunction(exit.exec_scp.CStr(), &argument, 1);
    return;
  }
  // The icon flag is tested first, so an exit with an icon warps even when it leads to the current
  // map. Without the icon, the same map name asks for a reinitialize, and a different map leaves
  // the flags at 0.
  uint32_t jump = 0;
  if ((flag & kFlagExitIcon) != 0) {
    jump = Manager::kJumpWarp;
  } else if (std::strcmp(exit.entry_map.CStr(), field->currentMapName.CStr()) == 0) {
    jump = Manager::kJumpReinitialize;
  }
  field->MapJump(exit.entry_map.CStr(), exit.entry_name.CStr(), vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, jump);
}

// Tells whether the box stops this character. For a wall the check can also run a script function,
// so calling it has side effects.
bool EventBox::CheckCharaContact(chara::Actor* chara) {
  if (chara == nullptr) return false;
  const bool turnBattle = ActiveTurnBattle() != nullptr;
  if ((event_type == kTypeOther || event_type == kTypeEntry) && (flag & kFlagSolid) != 0) {
    const bool blocked = chara->kind == chara::kCharaKindPartyMember || chara->kind == chara::kCharaKindMonster;
    // A solid box holds back party members and monsters, and during a turn battle every kind of
    // character. A running main thread lets them all through. Such a box does not reach the wall
    // rules below.
    return !MainThreadRunning() && (blocked || turnBattle);
  }
  if ((flag & (kFlagStaticWall | kFlagWall)) == 0 || chara->kind != chara::kCharaKindPlayer) return false;
  const Manager* field = Manager::GetInstance();
  const uint32_t eventKind = eventlink::CurrentKind();
  if (field != nullptr && field->GetCurrentState() == Manager::kStateField && eventKind == 0) {
    if (turnBattle) return false;
    // With the player switched off, the wall holds but its touch function is not called.
    if (scenario::GetFlag(kFlagPlayerOff)) return true;
    if (MainThreadRunning()) return false;
    if (!touchFunction.IsEmpty()) {
      // A touchThread of -1 means a synchronous call; other values name the thread to run on. The
      // wall blocks whether or not a function could be called.
      if (touchThread == -1) {
        if (gScriptLink.callFunctionSync != nullptr) gScriptLink.callFunctionSync(touchFunction.CStr());
      } else if (gScriptLink.runFunctionOnThread != nullptr) {
        gScriptLink.runFunctionOnThread(touchFunction.CStr(), touchThread);
      }
    }
    return true;
  }
  // Reached while an event runs or the field is in another state. The wall then holds only for the
  // one blocking event kind or while the player is switched off.
  if (turnBattle) return false;
  return eventKind == kEventKindBlocking || scenario::GetFlag(kFlagPlayerOff);
}

void EventBox::ApplyPush(chara::Actor* chara) const {
  if (chara == nullptr || event_type != kTypeBlocker) return;
  const vmath::Vector3 d = Axis(transform_.worldMatrix, 2);
  const vmath::Vector3 v = chara->fallVelocity;
  // The horizontal velocity is replaced but the vertical one is added to. With speed 2 along (0,
  // 0, 1), a velocity of (1, -3, 0) becomes (0, -3, 2).
  chara->fallVelocity = vmath::Vector3(d.x * speed, v.y + d.y * speed, d.z * speed);
}

void EventBox::Update(float dt) {
  if (event_type == kTypeEntry) UpdateExitGuide(dt);
  if ((flag & (kFlagStaticWall | kFlagWall)) == 0 || collider == nullptr) return;
  // Walls are taken out of collision while an event or a turn battle runs, and come back on the
  // first update after it.
  if (eventlink::CurrentKind() != 0 || ActiveTurnBattle() != nullptr) {
    collider->flags |= vrx::Collider::kFlagDisabled;
  } else {
    collider->flags &= ~vrx::Collider::kFlagDisabled;
  }
}

void EventBox::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  if (accumulator == nullptr || accumulator->meshBatch == nullptr || event_type != kTypeEntry) return;
  if (eventlink::CurrentKind() != 0 || (flag & kFlagNotLive) != 0 || (flag & kFlagGuide) == 0) return;
  // UpdateExitGuide stops recolouring the markers at alpha 0, so they keep their last colour and
  // must not be drawn.
  if (exit.guideAlpha <= 0.0f) return;
  for (vrx::ModelInstance* instance : exit.guideInstances) accumulator->meshBatch->AddModelInstance(instance);
}

// ---- Exit guides ----

namespace {

constexpr char kGuideModel[] = "ob_s00_000";
constexpr float kGuideSpacing = 0.3f;
constexpr float kGuideRaise = 1.0f;
constexpr float kGuideFadeSpeed = 4.0f;
constexpr float kGuideFadeDistance = 30.0f;
// Squared distance over which a marker is lit (3 units), and the light of the rest.
constexpr float kGuideLitDistanceSq = 9.0f;
constexpr float kGuideUnlit = 0.1f;
// Every mask bit, and the ray categories 0 to 2.
constexpr uint32_t kGuideRayFlags = 7;
// A guide wider than this is left out rather than filling the scene with markers.
constexpr uint32_t kGuideMaxMarkers = 1024;

}  // namespace

void EventBox::ReleaseExitGuide() {
  // The instances were built from the model, so they go before the cache is told to release it.
  for (vrx::ModelInstance* instance : exit.guideInstances) delete instance;
  exit.guideInstances.Clear();
  if (exit.guideModel != nullptr) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(exit.guideModel);
    exit.guideModel = nullptr;
  }
}

void EventBox::GetExitGuideEnds(vmath::Vector3& first, vmath::Vector3& second) const {
  const vmath::Matrix4& world = transform_.worldMatrix;
  vmath::Vector3 base = world.GetTranslation();
  if (collider != nullptr) {
    vrx::collision::Ray ray(exit.entryWorldPosition, base, 0xFFFFFFFFu, kGuideRayFlags);
    vrx::collision::HitResult hit{};
    // The ray runs from the entry point to the box's origin, so a hit moves the guide onto the
    // side facing the entry. Without a hit it stays at the origin.
    if (collider->RayCast(ray, &hit, false)) base = hit.position;
  }
  base += Axis(world, 1) * kGuideRaise;
  // This column keeps its scale: a box 6 units wide puts the ends 3 units either side of the base.
  const vmath::Vector3 halfWidth = world.col[0].GetXYZ() * 0.5f;
  first = base - halfWidth;
  second = base + halfWidth;
}

void EventBox::BuildExitGuide() {
  // Clears an earlier guide first, so building again neither leaks markers nor doubles them.
  ReleaseExitGuide();
  exit.guideAlpha = 0.0f;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  exit.guideModel = cache != nullptr ? cache->LoadModel(kGuideModel, 0) : nullptr;
  if (exit.guideModel == nullptr) return;
  vmath::Vector3 first;
  vmath::Vector3 second;
  GetExitGuideEnds(first, second);
  const float length = vmath::Length(second - first);
  const float steps = length / kGuideSpacing + 1.0f;
  // A non-finite or huge width (stored data) places no markers.
  if (!(steps >= 1.0f && steps <= static_cast<float>(kGuideMaxMarkers))) return;
  // The cast rounds down: a width of 1 gives 1 / 0.3 + 1 = 4.33, so 4 markers at 0, 0.3, 0.6 and
  // 0.9. What is left over stays free at the second end. A width of 0 still gives one marker.
  const auto count = static_cast<uint32_t>(steps);
  const vmath::Vector3 direction = length > kCoincident ? (second - first) / length : vmath::Vector3(0.0f);
  exit.guideStart = first;
  exit.guideStep = direction * kGuideSpacing;
  for (uint32_t i = 0; i < count; ++i) {
    auto* instance = new (std::nothrow) vrx::ModelInstance(exit.guideModel, 0);
    // If memory runs out, the guide is shorter but still usable.
    if (instance == nullptr) break;
    const vmath::Vector3 at = GetGuideMarkerPosition(i);
    instance->Update(0.0f, vmath::Matrix4::Translation(at), nullptr, nullptr);
    const uint64_t before = exit.guideInstances.GetCount();
    // An unchanged count means the array did not take the instance, so it is deleted here; nothing
    // else would own it.
    if (exit.guideInstances.PushBack(instance) == before) {
      delete instance;
      break;
    }
  }
}

void EventBox::UpdateExitGuide(float dt) {
  const uint64_t count = exit.guideInstances.GetCount();
  if (count == 0) return;
  const vrx::Scene* scene = GetScene();
  const vrx::Camera* camera = scene != nullptr ? scene->GetCamera() : nullptr;
  const vmath::Vector3 eye = camera != nullptr ? camera->eye : vmath::Vector3(0.0f);
  const bool near = vmath::Length(eye - exit.entryWorldPosition) < kGuideFadeDistance;
  const float step = kGuideFadeSpeed * dt;
  // Fades in while the camera is within 30 units of the entry point, otherwise out. With a dt of
  // 0.016 the alpha moves 0.064 per call, so a full fade takes about 16 calls.
  exit.guideAlpha = near ? std::min(1.0f, exit.guideAlpha + step) : std::max(0.0f, exit.guideAlpha - step);
  if (exit.guideAlpha <= 0.0f) return;
  vmath::Vector3 reference = eye;
  const Manager* field = Manager::GetInstance();
  // Lighting follows the player when there is one, else the camera, while the fade above depends
  // on the camera alone.
  if (field != nullptr && field->player.chara != nullptr) reference = field->player.chara->GetTransform()->position;
  const vmath::Vector3 start = GetGuideMarkerPosition(0);
  const vmath::Vector3 end = GetGuideMarkerPosition(static_cast<uint32_t>(count - 1));
  const vmath::Vector3 segment = end - start;
  const float lengthSq = vmath::Dot(segment, segment);
  // Projects the reference onto the row of markers. A single marker gives a segment of length 0,
  // where t stays 0 instead of dividing by zero; the clamp below keeps the bright spot between the
  // end markers.
  float t = lengthSq > kCoincident ? vmath::Dot(reference - start, segment) / lengthSq : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const vmath::Vector3 projected = start + segment * t;
  for (uint32_t i = 0; i < count; ++i) {
    const vmath::Vector3 d = GetGuideMarkerPosition(i) - projected;
    const float v = 1.0f - std::min(vmath::Dot(d, d) / kGuideLitDistanceSq, 1.0f);
    // Brightness drops with the square of v. At 1.5 units, v is 1 - 2.25 / 9 = 0.75 and a is 0.9 *
    // 0.5625 + 0.1, about 0.61 of the guide's alpha. From 3 units on it stays at 0.1.
    const float a = ((1.0f - kGuideUnlit) * v * v + kGuideUnlit) * exit.guideAlpha;
    exit.guideInstances[i]->SetColor(vmath::Vector4(1.0f, 1.0f, 1.0f, a));
  }
}

// ---- Ladders ----

namespace {

// Where a climber takes hold at the top (beyond the front face), at the bottom, and steps off.
constexpr float kLadderTopBeyond = 0.462f;
constexpr float kLadderBottomInside = 0.25f;
constexpr float kLadderExitInside = 1.0f;
constexpr float kLadderPointInside = 0.5f;
constexpr float kLadderPointRadius = 2.0f;
constexpr float kLadderPointHeight = 0.25f;
constexpr float kLadderMarkerHeight = 1.0f;
constexpr float kHalfTurn = 3.14159265f;

}  // namespace

vmath::Vector3 EventBox::LocalToWorld(const vmath::Vector3& local) const {
  // Goes through a point, so translation and scale both apply: local -0.5 to 0.5 spans the full
  // size of the box.
  return (transform_.worldMatrix * vmath::Point3(local)).GetXYZ();
}

vmath::Quat EventBox::BoxRotation() const {
  const vmath::Matrix4& world = transform_.worldMatrix;
  // The scale is taken out first, because a quaternion can only be built properly from unit axes.
  const vmath::Matrix3 axes(Axis(world, 0), Axis(world, 1), Axis(world, 2));
  return vmath::Normalize(vmath::Quat(axes));
}

// Finds a point on the ladder's centre line, `inside` world units behind the front face; a
// negative value lies in front of it. At depth 2, an inside of 0.5 becomes an offset of 0.25 and a
// local z of 0.25.
vmath::Vector3 EventBox::LadderPoint(float inside, bool top) const {
  const vmath::Matrix4& world = transform_.worldMatrix;
  const float depth = vmath::Length(world.col[2].GetXYZ());
  // A box without depth takes hold on its front face.
  const float offset = depth > kCoincident ? inside / depth : 0.0f;
  vmath::Vector3 point = LocalToWorld(vmath::Vector3(0.0f, 0.0f, 0.5f - offset));
  // The height is set separately from the origin and the box's full height, replacing whatever y
  // the transform gave.
  point.y = world.GetTranslation().y + (top ? vmath::Length(world.col[1].GetXYZ()) : 0.0f);
  return point;
}

void EventBox::GetLadderTop(vmath::Vector3& position, vmath::Quat& rotation) const {
  position = LadderPoint(-kLadderTopBeyond, true);
  rotation = BoxRotation();
}

void EventBox::GetLadderBottom(vmath::Vector3& position, vmath::Quat& rotation) const {
  position = LadderPoint(kLadderBottomInside, false);
  rotation = BoxRotation();
}

void EventBox::GetLadderBottomExit(vmath::Vector3& position, vmath::Quat& rotation) const {
  position = LadderPoint(kLadderExitInside, false);
  // Multiplying on the right turns about the box's own up axis, so the climber steps off facing
  // the opposite way.
  rotation = BoxRotation() * vmath::Quat::RotationY(kHalfTurn);
}

vmath::Quat EventBox::GetUpperCameraRotation() const {
  // The stored camera angle is in radians and relative to the box, so turning the box turns the
  // camera with it.
  return vmath::Normalize(BoxRotation() * vmath::Quat::RotationY(entryCameraRotUpper));
}

vmath::Quat EventBox::GetLowerCameraRotation() const {
  return vmath::Normalize(BoxRotation() * vmath::Quat::RotationY(entryCameraRotLower));
}

void EventBox::CreateLadderPoints() {
  // Does nothing if either point exists, so a repeated call makes no duplicates.
  if (event_type != kTypeLinked || upperPoint != nullptr || lowerPoint != nullptr) return;
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  for (bool top : {true, false}) {
    LookPoint* point = field->CreateLookPoint("", LadderPoint(kLadderPointInside, top), kLadderPointRadius,
                                              kLadderPointHeight);
    // If one point cannot be created, the other end is still tried.
    if (point == nullptr) continue;
    point->lp_type = LookPoint::kTypeClimb;
    point->Bind(this);
    point->markerPosition = vmath::Vector3(0.0f, kLadderMarkerHeight, 0.0f);
    (top ? upperPoint : lowerPoint) = point;
  }
  // The new points must take over the box's live state, since the ApplyFlags call in Load ran
  // before they were made here.
  ApplyFlags();
}

// ---- Fishing spots ----

namespace {

constexpr uint32_t kFishingGroundMask = 32;
constexpr float kFishingFarClip = 50.0f;

// Cells along an edge: ceil(length / cell), 1 to 16 (a degenerate or non-finite box gives 1).
uint32_t FishingCells(float length, float cell) {
  const float cells = std::ceil(length / cell);
  // Written as a negated comparison so that NaN, which fails every comparison, also ends up as 1.
  if (!(cells >= 1.0f)) return 1;
  return cells >= static_cast<float>(EventBox::kFishingGridMax) ? EventBox::kFishingGridMax
                                                                : static_cast<uint32_t>(cells);
}

}  // namespace

void EventBox::StopFishingEffects() {
  const Manager* field = Manager::GetInstance();
  EffectController* effects = field != nullptr ? field->effects : nullptr;
  for (const FishingPoint& point : fishingPoints) {
    // A negative slot marks a point that has no marker effect.
    if (effects == nullptr || point.effectSlot < 0) continue;
    if (EffectController::Instance* marker = effects->FindInstance(point.effectSlot)) marker->effect->Stop(0);
  }
  fishingPoints.RemoveAll();
  // Reset together with the points, so no row from an earlier spawn stays selected.
  fishingRow = nullptr;
}

// Picks random spots in the box for each table row that matches the current map, the scenario
// flags and this box's name. Earlier points are cleared first, so calling again replaces them.
void EventBox::SpawnFishingPoints() {
  if (event_type != kTypeFishing) return;
  StopFishingEffects();
  Manager* field = Manager::GetInstance();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MinigameFishingTable* table = tables != nullptr ? tables->GetMinigameFishingTable() : nullptr;
  if (field == nullptr || table == nullptr) return;
  const vmath::Matrix4& world = transform_.worldMatrix;
  const float width = vmath::Length(world.col[0].GetXYZ());
  const float depth = vmath::Length(world.col[2].GetXYZ());
  const float tall = vmath::Length(world.col[1].GetXYZ());
  const uint32_t slot = datatable::MinigameFishingTable::kSpot;
  for (uint32_t r = 0; r < table->GetSlotRowCount(slot); ++r) {
    const datatable::FishingSpot& row = table->SlotRow<datatable::FishingSpot>(slot, r);
    if (row.map == nullptr || std::strcmp(row.map, field->currentMapName.CStr()) != 0) continue;
    if (!scenario::CheckFlags(row.requiredFlags, row.requiredFlagCount, row.forbiddenFlags, row.forbiddenFlagCount)) {
      continue;
    }
    if (row.boxName == nullptr || std::strcmp(row.boxName, GetName()) != 0) continue;
    if (row.minCount <= 0 && row.maxCount <= 0) {
      // A row without counts places no points and becomes the row of the whole box; if several
      // match, the last one stays.
      fishingRow = &row;
      continue;
    }
    const int32_t low = std::min<int32_t>(row.minCount, row.maxCount);
    const int32_t high = std::max<int32_t>(row.minCount, row.maxCount);
    // Both bounds are included: for 2 to 4 the remainder is taken by 3, giving 2, 3 or 4. Sorting
    // the bounds first keeps the divisor at 1 or more even if the table has them swapped.
    const int32_t n = low + static_cast<int32_t>(field->random() % static_cast<uint32_t>(high - low + 1));
    if (n <= 0) continue;
    // A cell is at least a sixteenth of the edge, so a large box gets bigger cells instead of more
    // of them, and the fixed array below can hold the grid.
    const uint32_t nx = FishingCells(width, std::max(kFishingGridStep, width / 16.0f));
    const uint32_t nz = FishingCells(depth, std::max(kFishingGridStep, depth / 16.0f));
    uint32_t cells[kFishingGridMax * kFishingGridMax];
    const uint32_t count = nx * nz;
    for (uint32_t i = 0; i < count; ++i) cells[i] = i;
    // Shuffles the cell numbers, and the last `taken` of them are used. Points of one row
    // therefore never share a cell, though another matching row shuffles its own grid and may
    // reuse one.
    for (uint32_t i = 1; i < count; ++i) std::swap(cells[i], cells[field->random() % (i + 1)]);
    const uint32_t taken = std::min(static_cast<uint32_t>(n), count);
    for (uint32_t i = count - taken; i < count; ++i) {
      const uint32_t k = cells[i];
      // Turns a cell number into local coordinates at the cell's low corner. With nx 4 and nz 2,
      // cell 5 is column 1, row 1, which gives x -0.25 and z 0.
      const vmath::Vector3 local(static_cast<float>(k % nx) / static_cast<float>(nx) - 0.5f, 0.0f,
                                 static_cast<float>(k / nx) / static_cast<float>(nz) - 0.5f);
      vmath::Vector3 at = LocalToWorld(local);
      float ground = 0.0f;
      // A cell with no ground beneath it is dropped and not replaced, so there can be fewer points
      // than n.
      if (!field->RayCastGround(at, &ground, nullptr, 0.5f * tall, tall, kFishingGroundMask, nullptr)) continue;
      at.y = ground;
      // The point keeps a pointer to the table row, so the table has to stay loaded while the
      // points exist.
      FishingPoint point{at, &row, -1};
      if (EffectController* effects = field->effects) {
        // The marker is optional: with no controller, or if the effect fails to start, the point
        // is still added with a negative slot.
        point.effectSlot = effects->PlayAuto(kFishingMarkerEffect, nullptr, EffectController::kPlayPlayerLight, 0.0f);
        if (point.effectSlot >= 0) {
          effects->SetFarClipDistance(point.effectSlot, kFishingFarClip);
          effects->SetTransform(point.effectSlot, at, vmath::Quat::Identity(), vmath::Vector3(1.0f, 1.0f, 1.0f),
                                nullptr, nullptr, 0, false);
        }
      }
      fishingPoints.PushBack(point);
    }
  }
}

// Makes the file-local lookup available outside; the result is null when no event link is
// installed.
const char* FindTriggeredEventFunction(const char* name) { return TriggeredEvent(name); }

}  // namespace tenvo::fieldmap

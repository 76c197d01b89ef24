/*
 * Loads and saves a trigger volume, builds its collider and keeps that collider and any linked
 * actors in step with the box's type and flag word. Load works in a fixed order: shape, type and
 * flags are read before CreateCollider, which depends on them, and ApplyFlags comes last to give
 * the new collider its wall setup. SetLive later changes one bit and goes through ApplyFlags
 * again. Touches reach scripts through one link shared by all boxes.
 */
#include "fieldmap/fieldmap_event_box.h"

#include <cmath>
#include <cstring>

#include "core/collision/collision_collider.h"
#include "core/collision/collision_pair_tests.h"
#include "core/vrx_transform.h"
#include "core/cutscene/sequence_track.h"
#include "core/debug/debug_print.h"
#include "core/file/file_path_check.h"
#include "core/file/json_impl.h"
#include "event_kind_link.h"
#include "fieldmap/fieldmap_manager.h"

namespace tenvo::fieldmap {

EventBox::~EventBox() { delete collider; }

vrx::Actor* EventBox::Create() { return new EventBox(); }

int32_t EventBox::MiniMapIconAdapter::GetIconId() const {
  const bool exitIcon = box_->eventType == kTypeEntry && (box_->boxFlags & kFlagExitIcon) != 0 && box_->IsLive();
  return exitIcon ? kIconMapExit : kIconNone;
}

namespace {

EventBoxScriptLink gScriptLink;

constexpr float kCoincident = 1e-6f;

// Dividing by the length takes the actor's scale out of the axis; a column scaled to almost
// nothing is returned as it is, which avoids a division by zero.
vmath::Vector3 Axis(const vmath::Matrix4& matrix, int column) {
  const vmath::Vector3 axis = matrix.col[column].GetXYZ();
  const float length = vmath::Length(axis);
  return length > kCoincident ? axis / length : axis;
}

}  // namespace

// Offsets are in world units whatever the box's size: on an unrotated box scaled by 4 along x,
// entryOffset.x = 2 moves the point 2 units, not 8.
vmath::Vector3 EventBox::GetEntryPosition() const {
  const vmath::Matrix4& world = transform_.worldMatrix;
  return world.GetTranslation() + Axis(world, 0) * entryOffset.x + Axis(world, 1) * entryOffset.y +
         Axis(world, 2) * entryOffset.z;
}

// Yaw 0 looks along +z and a quarter turn along +x: for an unrotated box with offset (3, 0, 0),
// atan2(3, 0) gives about 1.571, and entryRotation is added to that. The sum is not wrapped, so it
// can leave the range -pi to pi.
float EventBox::GetEntryYaw() const {
  const vmath::Vector3 toEntry = GetEntryPosition() - transform_.worldMatrix.GetTranslation();
  vmath::Vector3 direction = toEntry;
  // Height is left out of the test: an entry point straight above the centre gives no horizontal
  // direction, so the forward axis stands in.
  if (std::fabs(toEntry.x) <= kCoincident && std::fabs(toEntry.z) <= kCoincident) {
    direction = Axis(transform_.worldMatrix, 2);
  }
  return std::atan2(direction.x, direction.z) + entryRotation;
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
  return text != nullptr ? text : "";
}

// Stores the text whole when it fits (and, for a map name, is a bare name); else logs and leaves
// `out` empty.
template <uint32_t N>
bool ReadName(const vrx::JSON& object, const char* key, bool mapName, const char* box, vrx::StaticString<N>* out) {
  const char* text = ReadString(object, key);
  *out = "";
  // A missing or empty text counts as success, since a box may have no destination or function.
  if (text[0] == '\0') return true;
  // N includes the terminator: a map name with N = 16 takes 15 characters, and a text of 16 is
  // refused.
  if (std::strlen(text) >= N || (mapName && !vrx::CheckBareName(text))) {
    VRX_LOG(3, kMessageBadExitName, box, key, text);
    return false;
  }
  *out = text;
  return true;
}

}  // namespace

bool EventBox::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  vrx::Actor::Load(object, stream);
  shapeType = ReadInt(object, "shape_type", kShapeBox);
  eventType = static_cast<uint32_t>(ReadInt(object, "event_type", 0));
  boxFlags = static_cast<uint32_t>(ReadInt(object, "flag", 0));
  CreateCollider();
  // Boxes of this type start out not live whatever the scene says, so kFlagSolid has no effect on
  // them until the bit is cleared, as SetLive(true) does.
  if (eventType == kTypeOther) boxFlags |= kFlagNotLive;
  if (eventType == kTypeEntry) {
    bool usable = ReadName(object, "entry_map", true, GetName(), &entryMap);
    // The &= form still calls ReadName after an earlier failure, so each bad name of the box gets
    // its own log line.
    usable &= ReadName(object, "entry_name", false, GetName(), &entryName);
    place = ReadInt(object, "place", 0);
    entryOffset = vmath::Vector3(ReadFloat(object, "entry_x", 0.0f), ReadFloat(object, "entry_y", 0.0f),
                                 ReadFloat(object, "entry_z", 0.0f));
    entryRotation = ReadFloat(object, "entry_r", 0.0f);
    usable &= ReadName(object, "exec_scp", false, GetName(), &execScript);
    // One bad name clears all three, so no part of a refused destination stays behind.
    if (!usable) {
      entryMap = "";
      entryName = "";
      execScript = "";
    }
  } else if (eventType == kTypeLinked) {
    steps = ReadInt(object, "steps", 0);
    attr = ReadInt(object, "attr", 50);
    if ((boxFlags & kFlagLadderLeadsAway) != 0) {
      ReadName(object, "entry_map_upper", true, GetName(), &entryMapUpper);
      ReadName(object, "entry_upper", false, GetName(), &entryUpper);
      entryCameraRotUpper = ReadFloat(object, "entry_camera_rot_upper", 0.0f);
      ReadName(object, "entry_map_lower", true, GetName(), &entryMapLower);
      ReadName(object, "entry_lower", false, GetName(), &entryLower);
      entryCameraRotLower = ReadFloat(object, "entry_camera_rot_lower", 0.0f);
      entryEnterCallback = ReadString(object, "entry_enter_cb");
      entryExitCallback = ReadString(object, "entry_exit_cb");
    }
  } else if (eventType == kTypeBlocker) {
    speed = ReadFloat(object, "speed", 0.0f);
  }
  ApplyFlags();
  return true;
}

bool EventBox::Save(vrx::JSONImpl& writer) {
  const bool saved = vrx::Actor::Save(writer);
  // Results are OR-ed together, so a failed write does not stop the later keys from being
  // attempted but still makes Save return false.
  int32_t failed = writer.WriteInt("shape_type", shapeType);
  failed |= writer.WriteInt("event_type", static_cast<int32_t>(eventType));
  // The flag word is written as it stands now, including changes made by SetLive and the bit Load
  // forces on type 0.
  failed |= writer.WriteInt("flag", static_cast<int32_t>(boxFlags));
  if (eventType == kTypeEntry) {
    failed |= writer.WriteString("entry_map", entryMap.CStr());
    failed |= writer.WriteString("entry_name", entryName.CStr());
    failed |= writer.WriteInt("place", place);
    failed |= writer.WriteFloat("entry_x", entryOffset.x);
    failed |= writer.WriteFloat("entry_y", entryOffset.y);
    failed |= writer.WriteFloat("entry_z", entryOffset.z);
    failed |= writer.WriteFloat("entry_r", entryRotation);
    failed |= writer.WriteString("exec_scp", execScript.CStr());
  } else if (eventType == kTypeLinked) {
    failed |= writer.WriteInt("steps", steps);
    failed |= writer.WriteInt("attr", attr);
    if ((boxFlags & kFlagLadderLeadsAway) != 0) {
      failed |= writer.WriteString("entry_map_upper", entryMapUpper.CStr());
      failed |= writer.WriteString("entry_upper", entryUpper.CStr());
      failed |= writer.WriteFloat("entry_camera_rot_upper", entryCameraRotUpper);
      failed |= writer.WriteString("entry_map_lower", entryMapLower.CStr());
      failed |= writer.WriteString("entry_lower", entryLower.CStr());
      failed |= writer.WriteFloat("entry_camera_rot_lower", entryCameraRotLower);
      if (entryEnterCallback.GetLength() != 0) failed |= writer.WriteString("entry_enter_cb", entryEnterCallback.CStr());
      if (entryExitCallback.GetLength() != 0) failed |= writer.WriteString("entry_exit_cb", entryExitCallback.CStr());
    }
  } else if (eventType == kTypeBlocker) {
    failed |= writer.WriteFloat("speed", speed);
  }
  return saved && failed == 0;
}

// Deletes the old collider, so pointers to it taken earlier become invalid. The wall mask and main
// mark go with it; ApplyFlags has to run afterwards to set them again, as Load does.
void EventBox::CreateCollider() {
  delete collider;
  collider = nullptr;
  colliderIsMain = false;
  if (shapeType == kShapeBox) {
    collider = new vrx::BoxCollider();
  } else if (shapeType == kShapeCylinder) {
    collider = new vrx::CylinderCollider();
  } else {
    VRX_LOG(3, kMessageBadShape, GetName(), shapeType);
    return;
  }
  collider->category = vrx::Collider::kCategoryNoPush;
  collider->group = 0xFFFFFFFFu;
  collider->transform = &transform_;
  collider->ownerKind = vrx::Collider::kOwnerActor;
  collider->owner = this;
  // Half a unit up puts the foot of the unit-high volume on the origin: it spans 0 to 1 in local
  // height instead of -0.5 to 0.5.
  if (eventType == kTypeLinked) collider->localMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.5f, 0.0f));
  vrx::Actor::Update(0.0f);
  collider->Update();
}

bool EventBox::ContainsPoint(const vmath::Vector3& point) const {
  if (collider == nullptr || GetHidden() != 0 || (GetFlags() & vrx::kActorUpdate) == 0 ||
      (GetFlags() & vrx::kActorNoUpdate) != 0 || (boxFlags & kFlagNotLive) != 0) {
    return false;
  }
  // A sphere of radius 0 stands for the point, so one pair test serves both shapes. The
  // transform's matrix is built before probe.Update(), which relies on it.
  vrx::SphereCollider probe;
  probe.radius = 0.0f;
  probe.group = 0;
  probe.mask = 0xFFFFFFFFu;
  probe.category = vrx::Collider::kCategoryActor;
  vrx::Transform place;
  place.position = point;
  place.UpdateWorldMatrix(nullptr, true);
  probe.transform = &place;
  probe.Update();
  vrx::collision::HitResult hit{};
  return vrx::collision::HitTestColliders(&hit, &probe, collider, true);
}

void EventBox::SetLive(bool live) {
  if (live) {
    boxFlags &= ~kFlagNotLive;
  } else {
    boxFlags |= kFlagNotLive;
  }
  ApplyFlags();
}

// Works from the whole flag word, not from the bit that changed. A live entry box with flags 0x40
// gets the wall mask and is main; SetLive(false) makes the word 0x42, and the collider falls back
// to mask 0 and not main.
void EventBox::ApplyFlags() {
  const bool notLive = (boxFlags & kFlagNotLive) != 0;
  if (eventType == kTypeLinked) {
    constexpr uint32_t kSwitched = vrx::kActorNoUpdate | vrx::kActorNoCollide;
    for (vrx::Actor* actor : linkedActors) {
      if (actor == nullptr) continue;
      const uint32_t before = notLive ? actor->ChangeFlags(kSwitched, 0) : actor->ChangeFlags(0, kSwitched);
      actor->OnVisibilityChanged(before, actor->GetFlags());
    }
  }
  if (collider == nullptr) return;
  colliderIsMain = false;
  if ((boxFlags & (kFlagStaticWall | kFlagWall)) != 0) {
    collider->group = kWallGroup;
    collider->mask = kWallMask;
    collider->category = (boxFlags & kFlagStaticWall) != 0 ? vrx::Collider::kCategoryStatic : vrx::Collider::kCategoryActor;
    colliderIsMain = true;
  } else {
    collider->mask = 0;
  }
  // Comes after the wall step and overrides it: a live solid entry box that also has
  // kFlagStaticWall ends in the actor category, not the static one.
  if ((eventType == kTypeOther || eventType == kTypeEntry) && (boxFlags & kFlagSolid) != 0 && !notLive) {
    collider->group = kWallGroup;
    collider->mask = kWallMask;
    collider->category = vrx::Collider::kCategoryActor;
    colliderIsMain = true;
  } else if (eventType == kTypeBlocker) {
    collider->group = 0;
    collider->mask = kWallMask;
    collider->flags |= vrx::Collider::kFlagNoPush;
    collider->category = vrx::Collider::kCategoryActor;
    colliderIsMain = true;
  }
}

}  // namespace tenvo::fieldmap

namespace tenvo::fieldmap {

// The link is copied by value; after a null, both functions are null and OnTouch returns false.
void InstallEventBoxScriptLink(const EventBoxScriptLink* link) {
  gScriptLink = link != nullptr ? *link : EventBoxScriptLink{};
}

bool EventBox::OnTouch(const chara::Actor* chara) {
  if ((boxFlags & (kFlagStaticWall | kFlagWall)) == 0 || touchFunction.CStr()[0] == '\0') return false;
  const Manager* field = Manager::GetInstance();
  if (field == nullptr || chara == nullptr || chara != field->player.chara) return false;
  if (field->GetCurrentState() != Manager::kStateField || eventlink::CurrentKind() != 0) return false;
  // Either function of the link may be absent, so the one needed is checked before the call.
  if (touchThreadId == -1) {
    if (gScriptLink.callFunctionSync == nullptr) return false;
    gScriptLink.callFunctionSync(touchFunction.CStr());
  } else {
    if (gScriptLink.runFunctionOnThread == nullptr) return false;
    gScriptLink.runFunctionOnThread(touchFunction.CStr(), touchThreadId);
  }
  return true;
}

void EventBox::SetupFishingPoints() {
  if (eventType != kTypeFishing) return;
  fishingPoints.RemoveAll();
  // Scattering needs the field's ground ray and the fishing marker effects.
  VRX_LOG(3, kMessageNotBuilt, "fishing point placement");
}

}  // namespace tenvo::fieldmap

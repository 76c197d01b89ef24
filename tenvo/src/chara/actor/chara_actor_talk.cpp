// The chara's talk side: its display name, the talk flags kept for it, starting its talk
// function, the talk range, the overhead event marker and the map icon, and the state an event
// saves when it takes the chara and gives back when it ends, with the turn back afterwards.
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "datatable/world/datatable_npc.h"
#include "datatable/items/datatable_shop.h"
#include "scenario/scenario_flags.h"

namespace tenvo::chara {
namespace {

// Exclusive upper bounds for the talk flag code: a flag id taken from a data row must be below
// 32768 and a chrId below 65536 before either reaches the scenario calls.
constexpr uint32_t kTalkScenarioFlagCount = 0x8000;
constexpr uint32_t kGeneralTalkFlagCount = 0x10000;
// "SCP_THREAD_0".
constexpr uint32_t kTalkThreadId = 0xF0;
constexpr float kTalkPi = 3.14159265f;
constexpr float kTalkHalfPi = 0.5f * kTalkPi;
constexpr float kTalkDegree = kTalkPi / 180.0f;
constexpr float kTalkTurnOffset = 2.443461f;  // 140 degrees
// The player walks this far (surface distance) before a chara that talked turns back.
constexpr float kTalkEndDistance = 2.0f;
constexpr float kTalkLookBlend = 0.2f;
constexpr float kTalkFaceBlend = 0.1f;
// Quest ids with a state byte of their own; bits 1 to 3 of it hide the quest's markers.
constexpr uint32_t kFirstQuestId = 1;
constexpr uint32_t kLastQuestId = 255;
// 0x0E is bits 1, 2 and 3 together, so a quest state of 0x01 still lets the marker show while 0x02
// or 0x08 hides it.
constexpr uint8_t kQuestStateHidesMarker = 0x0E;
// Map icons.
constexpr int32_t kIconPlayer = 400;
constexpr int32_t kIconPartyMember = 425;
constexpr int32_t kIconMonster = 424;
constexpr int32_t kIconTalk = 403;
constexpr int32_t kIconTalked = 404;
constexpr int32_t kIconShop = 405;
constexpr int32_t kIconShopNew = 406;
constexpr int32_t kIconShopTalked = 407;
constexpr int32_t kIconBoard = 412;
constexpr int32_t kIconBoardNew = 413;
constexpr int32_t kIconBoardTalked = 414;

// Scripts turn every overhead marker off with this scenario flag (bit 0 of flag byte 10).
constexpr uint32_t kScenarioFlagMarkersOff = 10 * 8;

// Chara flags the talk side reads.
constexpr uint32_t kCharaFlagNoTalkLook = 0x200;
constexpr uint32_t kCharaFlagNoTalkTurn = 0x400;
constexpr uint32_t kCharaFlagKeepTalkState = 0x1000;
constexpr uint32_t kCharaFlagKeepFace = 0x200000;

using datatable::NPCTableData;

// Drops the height so that the distances and angles built from the result are measured on the
// ground plane.
vmath::Vector3 TalkLevel(const vmath::Vector3& v) { return vmath::Vector3(v.x, 0.0f, v.z); }

bool HasTalkText(const char* text) { return text != nullptr && text[0] != '\0'; }

// A chara without a placement row reads as having no flags set, which lets callers test bits
// without a null check of their own.
uint32_t TalkPlacementFlags(const NPCTableData* row) { return row != nullptr ? row->lettersA : 0u; }

// A true result also guarantees that npcPlacement and shopIds[0] can be read, and GetMapLabel
// relies on that.
bool HasTalkShops(const NPCTableData* row) { return row != nullptr && row->shopIds != nullptr && row->shopIdCount > 0; }

// Without the field link the mode is 0, which matches neither of the values this code tests for, 1
// and 3.
int32_t TalkEventMode() {
  const FieldLink& field = GetFieldLink();
  return field.eventMode != nullptr ? field.eventMode() : 0;
}

// Yaw is 0 along +Z and grows towards +X, so a direction of (1, 0, 0) gives pi / 2. The argument
// order x, z matters.
float TalkYawOf(const vmath::Vector3& d) { return std::atan2(d.x, d.z); }

}  // namespace

// ---- Names --------------------------------------------------------------------------------------

const char* Actor::GetDisplayName() const {
  // A name set on the chara itself wins over both the name table and the status row.
  if (!displayName.IsEmpty()) return displayName.CStr();
  const datatable::NameTableData* row = nameRow;
  if (row == nullptr) {
    // The row found here is not stored, so a chara without a nameRow searches the table on each
    // call.
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
    row = names != nullptr ? names->FindData(chrId) : nullptr;
  }
  const char* statusName = statusParam != nullptr && statusParam->name != nullptr ? statusParam->name : nullptr;
  if (row != nullptr) {
    const uint32_t flag = row->altStatusFlag;
    bool flagSet = false;
    // An out-of-range flag is logged and then treated as not set, so the caller still gets the
    // row's ordinary name.
    if (flag >= kTalkScenarioFlagCount) {
      VRX_LOG(3, kMessageScenarioFlagRange);
    } else {
      // Flag 0 stands for "no flag" and never selects the alternative name.
      flagSet = flag != 0 && scenario::GetFlag(flag);
    }
    // The status name replaces the row's name only while the row's flag is set. With the flag set
    // but no status name, the row's name stays.
    if (statusName != nullptr && flagSet) return statusName;
    // A row whose name is null gives an empty string and does not fall through to the status name
    // below, which serves charas with no row at all.
    return row->name != nullptr ? row->name : "";
  }
  return statusName != nullptr ? statusName : "";
}

const char* Actor::GetMapLabel() const {
  // Slot 1 holds the label given to SetEventFunctions, and it takes priority over the shop's own
  // name.
  if (!eventFunctions[1].IsEmpty()) return eventFunctions[1].CStr();
  // Only the first shop of the placement row names the chara on the map, and a first id of 0
  // counts as no shop.
  if (!HasTalkShops(npcPlacement) || npcPlacement->shopIds[0] == 0) return "";
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ShopTable* shops = tables != nullptr ? tables->GetShopTable() : nullptr;
  const datatable::ShopInfo* shop = shops != nullptr ? shops->FindShopInfo(npcPlacement->shopIds[0]) : nullptr;
  return shop != nullptr && shop->name != nullptr ? shop->name : "";
}

void Actor::SetEventFunctions(const char* shopFunction, const char* label, const char* guideText) {
  // The order fixes the slot numbers used elsewhere: GetMapLabel reads slot 1, and the icon and
  // marker choices test slots 0 and 1.
  const char* texts[3] = {shopFunction, label, guideText};
  for (uint32_t i = 0; i < 3; ++i) {
    // A null argument leaves the slot's present text alone, so a caller can replace one of the
    // three without knowing the others.
    if (texts[i] != nullptr) eventFunctions[i] = texts[i];
  }
}

// ---- Talk flags ---------------------------------------------------------------------------------

void Actor::SetTalkFlag(uint8_t bits) {
  // A placement row that names a scenario flag takes over from the per-chara talk flags. In that
  // case the bits argument has no effect, because the scenario flag is simply set.
  const uint32_t flag = npcPlacement != nullptr ? npcPlacement->talkScenarioFlag : 0u;
  if (flag != 0) {
    // A bad flag id ends the call here. It does not fall back to the flags kept by chrId, and
    // IsTalkFlagSet answers false for the same row.
    if (flag >= kTalkScenarioFlagCount) {
      VRX_LOG(3, kMessageScenarioFlagRange);
      return;
    }
    scenario::SetFlag(flag);
    return;
  }
  if (chrId >= kGeneralTalkFlagCount) {
    VRX_LOG(3, kMessageTalkFlagRange);
    return;
  }
  scenario::SetTalkFlags(chrId, bits);
}

bool Actor::IsTalkFlagSet() const {
  // Must choose between the scenario flag and the chrId in the same way as SetTalkFlag, or a talk
  // would be recorded in one place and looked up in the other.
  const uint32_t flag = npcPlacement != nullptr ? npcPlacement->talkScenarioFlag : 0u;
  if (flag != 0) {
    if (flag < kTalkScenarioFlagCount) return scenario::GetFlag(flag);
    VRX_LOG(3, kMessageScenarioFlagRange);
    return false;
  }
  if (chrId < kGeneralTalkFlagCount) return scenario::GetTalkFlag(chrId);
  VRX_LOG(3, kMessageTalkFlagRange);
  return false;
}

// ---- Talking ------------------------------------------------------------------------------------

bool Actor::StartTalk(uint8_t argument) {
  // The marker and the talk guide go away before a function is looked for, so they are hidden even
  // when the call returns false.
  HideEventMarker();
  const UiLink& ui = GetUiLink();
  if (ui.hideTalkGuide != nullptr) ui.hideTalkGuide(0.0f);
  const char* name = nullptr;
  // Argument 0 prefers the event's function and falls back to the ordinary one. Any other argument
  // goes straight to the ordinary function, even while an event function is set.
  if (argument == 0 && !eventTalkFunction.IsEmpty()) {
    name = eventTalkFunction.CStr();
  } else if (!talkFunction.IsEmpty()) {
    name = talkFunction.CStr();
  }
  if (name == nullptr) return false;
  const ScriptLink& scripts = GetScriptLink();
  if (scripts.runOnNamedThread == nullptr) {
    ReportMissingLink("talk thread");
    return false;
  }
  if (argument == 0) return scripts.runOnNamedThread(kTalkThreadId, name, this, nullptr, 0);
  // A non-zero argument is packed as a script integer and passed as the single parameter; for
  // argument 0 the function is started with no parameters.
  const uint32_t word = vrx::script::Value::FromInt(argument).GetWord();
  return scripts.runOnNamedThread(kTalkThreadId, name, this, &word, 1);
}

bool Actor::CanTalkTo(const Actor& speaker, float* outDistance, float* outAngle) const {
  const vmath::Vector3 own = transform_.position;
  vmath::Vector3 reference = own;
  if ((TalkPlacementFlags(npcPlacement) & datatable::kNpcPlaceHeadDistance) != 0) {
    const vmath::Vector3 head = GetHeadPosition();
    // Uses the head's x and z but keeps the chara's own height, so a tall chara that leans forward
    // is reached from below its head without the height adding to the distance.
    reference = vmath::Vector3(head.x, own.y, head.z);
  }
  const vmath::Vector3 from = speaker.transform_.position;
  float g = vmath::Length(reference - from);
  const FieldLink& field = GetFieldLink();
  if (npcLookPoint != nullptr && field.lookPointShape != nullptr) {
    vmath::Vector3 point(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    float height = 0.0f;
    // The look point acts as an upright cylinder centred on the point. With a height of 2 and a
    // point at y = 1, the speaker's y must lie between 0 and 2.
    if (field.lookPointShape(npcLookPoint, &point, &radius, &height) && std::fabs(from.y - point.y) <= 0.5f * height) {
      const vmath::Vector3 d = TalkLevel(point - from);
      const float u = vmath::Length(d);
      // The speaker's collision circle has to touch the cylinder, and the look point can only
      // shorten the distance: it never puts a chara out of reach that was in reach by its own
      // position.
      if (u <= speaker.GetCollisionRadius() + radius && u < g) g = u;
    }
  }
  // With radii of 0.5 and 0.4 and a talkRange of 1.0, the distance must be below 1.9. Written as a
  // negated comparison, the test also turns away a distance that is not a number.
  if (!(g < GetCollisionRadius() + talkRange + speaker.GetCollisionRadius())) return false;
  // The outputs are written only on success, so a caller must not read them after a false result.
  if (outDistance != nullptr) *outDistance = g;
  // The angle is taken towards the chara's own position, even when the distance came from the head
  // or the look point.
  if (outAngle != nullptr) *outAngle = speaker.GetAngleTo(own - from, true);
  return true;
}

// ---- Markers ------------------------------------------------------------------------------------

bool MarkerEventHolds(const MarkerEvent& event) {
  // Both conditions must hold: the scenario flags first, then the quest state where the event has
  // a quest.
  if (!scenario::CheckFlags(event.requiredFlags, event.requiredCount, event.forbiddenFlags, event.forbiddenCount)) {
    return false;
  }
  // Ids outside 1 to 255 have no state byte, so for them the flags alone decide.
  if (event.questId < kFirstQuestId || event.questId > kLastQuestId) return true;
  const GameLink& game = GetGameLink();
  // With no quest link the state reads as 0, which does not hide the marker.
  const uint8_t state = game.questState != nullptr ? game.questState(event.questId) : 0;
  return (state & kQuestStateHidesMarker) == 0;
}

void Actor::SelectMarkerEvent() {
  // Cleared before any early return, so a missing link or a list without a match leaves no
  // selection from an earlier call.
  selectedMarkerEvent = nullptr;
  const FieldLink& field = GetFieldLink();
  if (field.markerEvents == nullptr) return;
  uint32_t count = 0;
  const MarkerEvent* events = field.markerEvents(&count);
  for (uint32_t i = 0; events != nullptr && i < count; ++i) {
    const MarkerEvent& event = events[i];
    if (event.targetType != MarkerEvent::kTargetChara || event.chrId != chrId || !MarkerEventHolds(event)) continue;
    // The lowest markerKind wins, and on a tie the event that comes first in the list is kept.
    if (selectedMarkerEvent == nullptr || event.markerKind < selectedMarkerEvent->markerKind) {
      // This is a pointer into the list the link returned, not a copy, so that list must stay in
      // place for as long as the selection is used.
      selectedMarkerEvent = &event;
    }
  }
}

void Actor::UpdateShopMarkerState() {
  shopMarker = false;
  if (HasTalkShops(npcPlacement)) {
    const FieldLink& field = GetFieldLink();
    if (field.hasNewShopItem == nullptr) {
      ReportMissingLink("new shop goods");
    } else {
      // Stops at the first shop with new goods, since one is enough to set the mark.
      for (uint32_t i = 0; i < npcPlacement->shopIdCount && !shopMarker; ++i) {
        shopMarker = field.hasNewShopItem(npcPlacement->shopIds[i]);
      }
    }
  }
  if ((TalkPlacementFlags(npcPlacement) & datatable::kNpcPlaceBoard) != 0) {
    const GameLink& game = GetGameLink();
    // A board adds to the result and never clears it: the mark stays set if a shop already set it,
    // and otherwise follows whether a quest is in progress.
    shopMarker = shopMarker || (game.questInProgress != nullptr && game.questInProgress());
  }
}

int32_t Actor::GetMapIconId() const {
  // The order of the tests below is the priority. Disabled charas and rows that forbid an icon
  // come before everything else, even a selected marker event.
  if ((charaFlags & CharaFlags::kDisabled) != 0) return 0;
  const uint32_t placement = TalkPlacementFlags(npcPlacement);
  if ((placement & datatable::kNpcPlaceNoMapIcon) != 0) return 0;
  if (kind == kCharaKindPlayer) return kIconPlayer;
  if (kind == kCharaKindPartyMember) return kIconPartyMember;
  // Comes after the player and party tests but before the monster and NPC ones, so an event's icon
  // can replace a monster's icon but not a party member's.
  if (selectedMarkerEvent != nullptr) return selectedMarkerEvent->iconId;
  if (kind == kCharaKindMonster) return kIconMonster;
  // Kinds without a rule of their own give -1, which is distinct from the 0 returned for a chara
  // that has its icon withheld or has nothing to offer.
  if (kind != kCharaKindNpc) return -1;
  if ((placement & datatable::kNpcPlaceBoard) != 0) {
    return shopMarker ? kIconBoardNew : (IsTalkFlagSet() ? kIconBoardTalked : kIconBoard);
  }
  // Scripts can make a shop of a chara that has no shop ids, but only by giving both slot 0 and
  // slot 1. New goods outrank the talked state in the choice of icon.
  if (HasTalkShops(npcPlacement) || (!eventFunctions[0].IsEmpty() && !eventFunctions[1].IsEmpty())) {
    return shopMarker ? kIconShopNew : (IsTalkFlagSet() ? kIconShopTalked : kIconShop);
  }
  if (!talkFunction.IsEmpty() || !eventTalkFunction.IsEmpty()) return IsTalkFlagSet() ? kIconTalked : kIconTalk;
  return 0;
}

void Actor::UpdateEventMarker() {
  // These exits only skip the update; a marker that is already open is not closed here.
  if (!loaded.load() || hidden || scenario::GetFlag(kScenarioFlagMarkersOff) || !talkFunction2.IsEmpty()) return;
  const uint32_t placement = TalkPlacementFlags(npcPlacement);
  if (talkFunction.IsEmpty() && eventTalkFunction.IsEmpty()) {
    // A chara with nothing to say can still show the approach marker, as long as its row names an
    // approach function, does not forbid the marker, and the approach has not been done.
    if (npcPlacement != nullptr && HasTalkText(npcPlacement->approachFunction) &&
        (placement & datatable::kNpcPlaceNoApproachMarker) == 0 && !approachDone) {
      ShowEventMarker(kMarkerApproach, nullptr);
    }
    return;
  }
  vmath::Vector3 point(0.0f, 0.0f, 0.0f);
  const vmath::Vector3* position = nullptr;
  const FieldLink& field = GetFieldLink();
  if ((placement & datatable::kNpcPlaceAtLookPoint) != 0 && npcLookPoint != nullptr && field.lookPointShape != nullptr) {
    float radius = 0.0f;
    float height = 0.0f;
    field.lookPointShape(npcLookPoint, &point, &radius, &height);
    position = &point;
  }
  int32_t type = IsTalkFlagSet() ? kMarkerTalked : kMarkerNotTalked;
  bool badge = false;
  // The shop test comes before the board test here, while GetMapIconId asks for the board first. A
  // chara that is both gets a shop marker over its head and a board icon on the map.
  if (HasTalkShops(npcPlacement) ||
      (!HasTalkShops(npcPlacement) && !eventFunctions[0].IsEmpty() && !eventFunctions[1].IsEmpty())) {
    type = IsTalkFlagSet() ? kMarkerShopTalked : kMarkerShop;
    badge = true;
  } else if ((placement & datatable::kNpcPlaceBoard) != 0) {
    type = IsTalkFlagSet() ? kMarkerBoardTalked : kMarkerBoard;
    badge = true;
  } else if ((placement & datatable::kNpcPlaceOtherMarker) != 0) {
    type = kMarkerOther;
  }
  ShowEventMarker(type, position);
  // ShowEventMarker may open nothing, for instance in event mode 1 or without the UI link, so the
  // marker has to be tested again before it is adjusted.
  if (eventMarker == nullptr) return;
  const UiLink& ui = GetUiLink();
  if (badge && ui.setMarkerBadgeHidden != nullptr) ui.setMarkerBadgeHidden(eventMarker, shopMarker);
  if (ui.setEventMarkerKind != nullptr) {
    // -1 tells the UI that no marker event is selected.
    ui.setEventMarkerKind(eventMarker, selectedMarkerEvent != nullptr ? selectedMarkerEvent->markerKind : -1);
  }
}

void Actor::ShowEventMarker(int32_t type, const vmath::Vector3* position) {
  if (TalkEventMode() == 1) return;
  if (eventMarker != nullptr) {
    // Lets UpdateEventMarker be called repeatedly without reopening the marker. While the type
    // stays the same, a new position or distance is not passed on.
    if (eventMarkerType == type) return;
    HideEventMarker();
  }
  const UiLink& ui = GetUiLink();
  if (ui.openEventMarker == nullptr) {
    ReportMissingLink("event marker");
    return;
  }
  const float distance = npcPlacement != nullptr ? npcPlacement->markerDistance : 0.0f;
  eventMarker = ui.openEventMarker(this, type, position, distance);
  // The type is kept only for a marker that really opened. After a failure eventMarker is null, so
  // the next call tries again.
  eventMarkerType = eventMarker != nullptr ? type : -1;
}

bool Actor::ShowMarker(int32_t iconId, const vmath::Vector3& offset, float scale, int32_t flags) {
  const UiLink& ui = GetUiLink();
  if (ui.showMarker == nullptr) {
    ReportMissingLink("marker");
    return false;
  }
  return ui.showMarker(this, iconId, offset, scale, flags);
}

vmath::Vector3 Actor::GetHeadPosition() const {
  const bool shown = loaded.load() && !hidden;
  // Nodes are read only while the model is loaded and shown. The emotion point is used exactly as
  // placed, while each of the fallbacks below adds 0.2 of height.
  if (shown && emotionPointNode != nullptr) return vrx::PositionOf(emotionPointNode);
  const vmath::Vector3 up(0.0f, 0.2f, 0.0f);
  const vmath::Vector3 position = transform_.position;
  if (!shown) return position + up;
  if (headNode != nullptr) return vrx::PositionOf(headNode) + up;
  // With no head node, a chara of height 1.6 standing at y = 0 gets a head position of y = 1.8.
  if (statusParam != nullptr) return position + vmath::Vector3(0.0f, statusParam->height, 0.0f) + up;
  return position + up;
}

vmath::Vector3 Actor::GetCenterPosition() const {
  const vmath::Vector3 position = transform_.position;
  if (!loaded.load() || hidden) return position;
  if (centerPointNode != nullptr) return vrx::PositionOf(centerPointNode);
  const float height = statusParam != nullptr ? statusParam->height : 0.0f;
  // Half the status height, scaled with the chara: a height of 1.8 at scale 2 puts the centre 1.8
  // above the feet. Without a status row it is the position itself.
  return position + vmath::Vector3(0.0f, 0.5f * height * transform_.scale.y, 0.0f);
}

// ---- Events that take the chara -----------------------------------------------------------------

bool Actor::GetTalkTurnAngle(const Actor& other, float* outYaw) const {
  vmath::Vector3 d = TalkLevel(other.transform_.position - transform_.position);
  const float length = vmath::Length(d);
  // Two charas on the same spot have no direction between them, and leaving here avoids a division
  // by zero. outYaw is not written on any false return.
  if (!(length > 0.0f)) return false;
  d = d / length;
  const vmath::Vector3 f = GetFacing();
  if (GetAngleTo(d, true) <= kTalkHalfPi) return false;
  // The sign of the cross product picks the side. Facing +Z with the other at yaw 135 degrees, it
  // is positive and the result is 135 + 140 + 180 = 455, that is 95 degrees: the turn ends 40
  // degrees short of the other, on the side it came from.
  const float side = d.x * f.z - d.z * f.x < 0.0f ? -kTalkTurnOffset : kTalkTurnOffset;
  *outYaw = TalkYawOf(d) + side + kTalkPi;
  return true;
}

void Actor::PushSavedState() {
  const int32_t reaction = actionStates.GetCurrentState();
  // A talk state left from an earlier talk is cancelled, or it would go on to turn the chara and
  // resume its threads while the new event holds it.
  if (reaction == kActionTalking || reaction == kActionTalkEnd) actionStates.Reset(kActionNone);
  savedStateStack.PushBack(SavedState{});
  SavedState& record = savedStateStack[savedStateStack.GetCount() - 1];
  record.charaFlags = charaFlags;
  if (lookIK != nullptr) {
    record.lookPitch = lookIK->pitchOffset;
    record.lookYaw = lookIK->yawOffset;
    record.lookTwist = lookIK->twistTween.current;
    record.lookPosition = lookIK->targetPosition;
    record.lookCameraIndex = lookIK->cameraIndex;
    record.lookFlags = lookIK->flags;
    // The look target is saved by id and not by pointer, because that chara may be gone by the
    // time PopSavedState searches for it.
    record.lookTargetId = lookIK->targetActor != nullptr ? lookIK->targetActor->chrId : kChrIdNone;
  }
  if (faceController != nullptr) {
    for (uint32_t i = 0; i < kFacePartCount; ++i) {
      const FaceController::PartController* part = faceController->parts[i];
      if (part == nullptr) continue;
      SavedState::FacePart& saved = record.faceParts[i];
      saved.command = part->command;
      saved.onCommand = part->onCommand;
      saved.pose = part->pose;
      saved.codeChar = part->codeChar;
      saved.autoMode = part->autoMode;
      // Marks the parts that existed at this moment; PopSavedState leaves all others untouched.
      saved.saved = true;
    }
  }
  // A chara with kNoGround and a placement row goes back to its home yaw; any other goes back to
  // the yaw it has now.
  const bool fromPlacement = (charaFlags & CharaFlags::kNoGround) != 0 && npcPlacement != nullptr;
  record.yaw = fromPlacement ? homeYaw : GetYaw();
}

void Actor::OnTalkBegin(Actor* other, int32_t mode) {
  // The look is set at each level of nested events, while the pausing and turning below happen
  // only at the first.
  if ((charaFlags & kCharaFlagNoTalkLook) == 0 && lookIK != nullptr) {
    if (mode == 3) {
      vmath::Vector3 camera(0.0f, 0.0f, 0.0f);
      const FieldLink& field = GetFieldLink();
      if (field.cameraPosition != nullptr && field.cameraPosition(&camera)) {
        lookIK->LookAtPosition(camera, 0.0f);
        lookIK->SetLookWeight(1.0f, 0.0f);
      }
    } else if (other != nullptr) {
      lookIK->LookAtActor(other, kTalkLookBlend);
    }
  }
  // Expects PushSavedState to have run already, so a count of 1 means the first event. A nested
  // one finds the threads and the movement already paused.
  if (savedStateStack.GetCount() > 1) return;
  const ScriptLink& scripts = GetScriptLink();
  // ActionStateTalkEnd resumes these same two threads and the move controller, so the two places
  // must be changed together.
  for (uint32_t i : {static_cast<uint32_t>(THREAD_0), static_cast<uint32_t>(THREAD_1)}) {
    if (scriptThreads[i] != nullptr && scripts.setSuspended != nullptr) scripts.setSuspended(scriptThreads[i], true);
  }
  if (moveController != nullptr) moveController->Pause(0.0f);
  const bool turns = (charaFlags & kCharaFlagNoTalkTurn) == 0 && turnController != nullptr;
  if (mode == 3) {
    float yaw = 0.0f;
    if (turns && other != nullptr && GetTalkTurnAngle(*other, &yaw)) {
      turnController->TurnToYaw(yaw, 0.0f, TurnController::TurnFlag::kDuration, mode, kTalkDegree);
    }
    // Runs in mode 3 whether or not the chara turned.
    ResetDynamicBone(30, 2);
    return;
  }
  if (!turns || other == nullptr) return;
  const vmath::Vector3 d = TalkLevel(other->transform_.position - transform_.position);
  // Other modes turn the chara to face the other directly, and only when the other is more than 90
  // degrees away from its facing.
  if (GetAngleTo(d, true) > kTalkHalfPi) turnController->TurnToYaw(TalkYawOf(d), kTalkPi, 0, 2, kTalkDegree);
}

void Actor::PopSavedState() {
  const uint64_t count = savedStateStack.GetCount();
  if (count == 0) return;
  SavedState& top = savedStateStack[count - 1];
  // For the last record the turn back and the resuming are left to the talk action states. The
  // flag is read before the saved flags are restored, so it is the value set during the event that
  // counts.
  const bool outermost = count == 1 && (charaFlags & kCharaFlagKeepTalkState) == 0;
  if (lookIK != nullptr) {
    // The saved flags go back first, and then each kind of look that they name is started again.
    lookIK->flags = top.lookFlags;
    lookIK->SetTwist(top.lookTwist, kTalkLookBlend);
    if ((top.lookFlags & LookIKController::kAngles) != 0) lookIK->LookAtAngles(top.lookPitch, top.lookYaw, kTalkLookBlend);
    if ((top.lookFlags & LookIKController::kActor) != 0 && top.lookTargetId != kChrIdNone) {
      Actor* target = nullptr;
      const FieldLink& field = GetFieldLink();
      if (field.forEachChara != nullptr) {
        struct Search {
          uint32_t id;
          Actor* found;
        } search{top.lookTargetId, nullptr};
        CharaListLock lock;
        field.forEachChara(
            [](Actor* chara, void* context) {
              auto* s = static_cast<Search*>(context);
              // The walk cannot be stopped early, so the null test is what makes the first match
              // win.
              if (s->found == nullptr && chara->chrId == s->id) s->found = chara;
            },
            &search);
        target = search.found;
      }
      if (target != nullptr) lookIK->LookAtActor(target, kTalkLookBlend);
    }
    if ((top.lookFlags & LookIKController::kPosition) != 0) lookIK->LookAtPosition(top.lookPosition, kTalkLookBlend);
    if ((top.lookFlags & LookIKController::kCamera) != 0) lookIK->LookAtCamera(kTalkLookBlend, top.lookCameraIndex);
    const uint32_t held = LookIKController::kActor | LookIKController::kPosition | LookIKController::kAngles;
    // A chara outside the party whose saved look had no actor, position or angles to hold is put
    // back to rest at once.
    if ((charaFlags & CharaFlags::kPartyMember) == 0 && (top.lookFlags & held) == 0) lookIK->Reset(0.0f);
  }
  // An inner event, or a chara that keeps its talk state, turns back right here. The outermost
  // case waits until the player has walked away.
  if (!outermost && turnController != nullptr) {
    if (TalkEventMode() == 3) {
      turnController->TurnToYaw(top.yaw, 0.0f, TurnController::TurnFlag::kDuration, 3, kTalkDegree);
      ResetDynamicBone(30, 2);
    } else if (GetAngleToYaw(top.yaw) > kTalkHalfPi) {
      turnController->TurnToYaw(top.yaw, kTalkPi, 0, 2, kTalkDegree);
    }
  }
  // Like the test for outermost, this reads the flags as the event left them, since the saved ones
  // are restored further down.
  if ((charaFlags & kCharaFlagKeepFace) == 0 && faceController != nullptr) {
    for (uint32_t i = 0; i < kFacePartCount; ++i) {
      FaceController::PartController* part = faceController->parts[i];
      const SavedState::FacePart& saved = top.faceParts[i];
      if (part == nullptr || !saved.saved) continue;
      part->command = saved.command;
      part->onCommand = saved.onCommand;
      part->codeChar = saved.codeChar;
      part->autoMode = saved.autoMode;
      part->SetPose(saved.pose, kTalkFaceBlend);
    }
  }
  const uint32_t oldFlags = charaFlags;
  // All flags return to their saved values except kNoTalk, which keeps its current one, so a
  // change made to it during the event outlives the event.
  charaFlags = (top.charaFlags & ~CharaFlags::kNoTalk) | (oldFlags & CharaFlags::kNoTalk);
  ApplyCharaFlags(oldFlags, charaFlags);
  if (outermost) {
    actionStates.Reset(kActionTalking);
    // Copied because the record is about to be dropped, while ActionStateTalkEnd still needs its
    // yaw.
    savedState = top;
  }
  // Must stay last: top refers to the element that this removes.
  savedStateStack.Resize(count - 1);
}

void Actor::ActionStateTalking(Actor* self, float) {
  const FieldLink& field = GetFieldLink();
  const Actor* player = field.leaderChara != nullptr ? field.leaderChara() : nullptr;
  // At a distance of exactly 2.0 the chara keeps waiting, and without a leader it stays in this
  // state with its threads still suspended.
  if (player != nullptr && player->GetSurfaceDistance(*self) > kTalkEndDistance) {
    self->actionStates.ChangeState(kActionTalkEnd);
  }
}

void Actor::ActionStateTalkEnd(Actor* self, float) {
  TurnController* turn = self->turnController;
  // The turn is requested only in the state's first frame, so later frames just wait for it. A
  // chara within 90 degrees of its saved yaw does not turn at all.
  if (self->actionStates.GetFramesInState() == 0 && turn != nullptr &&
      self->GetAngleToYaw(self->savedState.yaw) > kTalkHalfPi) {
    turn->TurnToYaw(self->savedState.yaw, kTalkPi, 0, 2, kTalkDegree);
  }
  // Scripts and movement must not start again during the turn. Without a turn controller the
  // function goes straight on and finishes in the same frame.
  if (turn != nullptr && turn->IsTurning()) return;
  const ScriptLink& scripts = GetScriptLink();
  for (uint32_t i : {static_cast<uint32_t>(THREAD_0), static_cast<uint32_t>(THREAD_1)}) {
    if (self->scriptThreads[i] != nullptr && scripts.setSuspended != nullptr) {
      scripts.setSuspended(self->scriptThreads[i], false);
    }
  }
  if (self->moveController != nullptr) self->moveController->Resume(0.0f, true);
  self->actionStates.ChangeState(kActionNone);
}

}  // namespace tenvo::chara

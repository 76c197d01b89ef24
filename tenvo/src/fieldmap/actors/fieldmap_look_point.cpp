/*
 * Places a point of interest in the field, with a marker, a mini-map icon, a talk guide and, for
 * field items, the pick-up. Marker and guide calls go through a table of functions that other code
 * installs. Being live is kept twice, as kFlagNotLive in `flag` and as kActorNoUpdate in the actor
 * flags; Load, SetLive and PickUpFieldItem change both and then call OnVisibilityChanged, which
 * opens or releases the marker. RefreshEventEntry chooses the event that later decides the icon
 * and the marker kind.
 */
#include "fieldmap/actors/fieldmap_look_point.h"

#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/script/script_value.h"
#include "core/ui/ui_json.h"
#include "core/vfx/vfx_instance.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/items/datatable_shop.h"
#include "chara/model/chara_effect_controller.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_shop_menu_link.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

// Holds a copy of the installed table. Entries may be null, so each one is tested before it is
// called.
LookPointMarkerLink gMarkerLink;

// Scenario flags above this are outside the store.
constexpr uint32_t kLastScenarioFlag = 0x7FFF;
// The script manager's named thread 0.
constexpr uint32_t kScriptThread0 = 0xF0;
constexpr char kMessageBadFunction[] = "スクリプト関数名が不正 (%s)";
constexpr float kTalkGuideHideTime = 0.1f;

}  // namespace

void InstallLookPointMarkerLink(const LookPointMarkerLink* link) {
  gMarkerLink = link != nullptr ? *link : LookPointMarkerLink{};
}

bool IsUiInputCaptured() { return gMarkerLink.inputCaptured != nullptr && gMarkerLink.inputCaptured(); }

int32_t LookPoint::MiniMapIconAdapter::GetIconId() const { return point_->GetIconId(); }

// Needs repeated calls to change guides: while another point's guide is still visible it only asks
// for that one to hide, and this point's guide is shown by a later call, once the fade has reached
// 0. A visible guide of this point is left alone.
void LookPoint::OfferTalkGuide() const {
  if (gMarkerLink.showTalkGuide == nullptr || gMarkerLink.talkGuideFade == nullptr) return;
  const LookPoint* shown = nullptr;
  if (!(gMarkerLink.talkGuideFade(&shown) > 0.0f)) {
    gMarkerLink.showTalkGuide(this);
  } else if (shown != this) {
    const chara::UiLink& ui = chara::GetUiLink();
    if (ui.hideTalkGuide != nullptr) ui.hideTalkGuide(kTalkGuideHideTime);
  }
}

vrx::Actor* LookPoint::Create() { return new LookPoint(); }

LookPoint::~LookPoint() {
  // The marker and the guide were both given this point's address, so both have to let go of it
  // before it is destroyed.
  ReleaseMarker();
  if (gMarkerLink.forgetTalkGuide != nullptr) gMarkerLink.forgetTalkGuide(this);
}

bool LookPoint::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  vrx::Actor::Load(object, stream);
  lp_type = static_cast<uint32_t>(vrx::ui::ReadInteger(object, "lp_type", 0));
  radius = vrx::ui::ReadNumber(object, "lp_radius", 0.0f);
  height = vrx::ui::ReadNumber(object, "lp_height", 0.0f);
  labelKeyHash = static_cast<uint32_t>(vrx::ui::ReadInteger(object, "str_key_hash", 0));
  markerPosition = vmath::Vector3(vrx::ui::ReadNumber(object, "lp_marker_pos_x", 0.0f),
                                  vrx::ui::ReadNumber(object, "lp_marker_pos_y", 0.0f),
                                  vrx::ui::ReadNumber(object, "lp_marker_pos_z", 0.0f));
  flag = static_cast<uint32_t>(vrx::ui::ReadInteger(object, "flag", 0));
  fade_dist = vrx::ui::ReadNumber(object, "fade_dist", 0.0f);
  // The story events enable a placed point by their conditions.
  flag |= kFlagNotLive;
  RefreshTransform();
  // Matches kFlagNotLive in the actor flags, so IsShown is false for a freshly loaded point until
  // SetLive(true).
  const uint32_t before = ChangeFlags(vrx::kActorNoUpdate, 0);
  OnVisibilityChanged(before, GetFlags());
  return true;
}

bool LookPoint::Save(vrx::JSONImpl& writer) {
  const bool saved = vrx::Actor::Save(writer);
  int32_t failed = writer.WriteInt("lp_type", static_cast<int32_t>(lp_type));
  failed |= writer.WriteFloat("lp_radius", radius);
  failed |= writer.WriteFloat("lp_height", height);
  failed |= writer.WriteFloat("lp_marker_pos_x", markerPosition.x);
  failed |= writer.WriteFloat("lp_marker_pos_y", markerPosition.y);
  failed |= writer.WriteFloat("lp_marker_pos_z", markerPosition.z);
  failed |= writer.WriteFloat("fade_dist", fade_dist);
  failed |= writer.WriteInt("str_key_hash", static_cast<int32_t>(labelKeyHash));
  // The not-live bit is written as it stands, but Load sets it regardless, so a point that was
  // live when saved comes back not live.
  failed |= writer.WriteInt("flag", static_cast<int32_t>(flag));
  return saved && failed == 0;
}

bool LookPoint::IsShown() const {
  const uint32_t flags = GetFlags();
  return GetHidden() == 0 && (flags & vrx::kActorUpdate) != 0 && (flags & vrx::kActorNoUpdate) == 0;
}

void LookPoint::OnVisibilityChanged(uint32_t oldFlags, uint32_t newFlags) {
  vrx::Actor::OnVisibilityChanged(oldFlags, newFlags);
  // Both tests are needed: IsShown reads only the actor's own state and knows nothing of
  // kFlagNotLive.
  if (!IsShown() || !IsLive()) {
    ReleaseMarker();
    return;
  }
  const Manager* field = Manager::GetInstance();
  // The player's current look point gets no marker opened here, and one it already has is not
  // released.
  if (field != nullptr && field->player.lookPoint == this) return;
  if (lp_type == kTypeNormal) ShowMarker(kMarkerNormal);
  if (lp_type == kTypeShop) ShowMarker(kMarkerShop);
}

void LookPoint::SetLive(bool live) {
  const uint32_t before = live ? ChangeFlags(0, vrx::kActorNoUpdate) : ChangeFlags(vrx::kActorNoUpdate, 0);
  if (live) {
    flag &= ~kFlagNotLive;
  } else {
    flag |= kFlagNotLive;
  }
  // Comes last because the handler reads both the actor flags and `flag`; called earlier, it would
  // decide on the old state.
  OnVisibilityChanged(before, GetFlags());
}

void LookPoint::ShowMarker(int32_t icon) {
  if (!IsShown()) return;
  // The old marker goes before the checks below, so a point with no fade distance ends up with
  // none. A point that is not shown returns earlier and keeps what it has.
  ReleaseMarker();
  if (fade_dist <= 0.0f || gMarkerLink.open == nullptr) return;
  // -1 stands for no event. The kind is passed once, at opening, so a later RefreshEventEntry does
  // not alter an open marker.
  const int32_t eventKind = eventEntry != nullptr ? static_cast<int32_t>(eventEntry->markerKind) : -1;
  marker = gMarkerLink.open(this, icon, GetMarkerWorldPosition(), fade_dist, eventKind);
}

vmath::Vector3 LookPoint::GetMarkerWorldPosition() const {
  // The marker position is an offset in the point's own space. As a Point3 it also takes the
  // translation: offset (0, 2, 0) on an unrotated, unscaled point at (10, 0, 5) gives (10, 2, 5).
  return (transform_.worldMatrix * vmath::Point3(markerPosition)).GetXYZ();
}

void LookPoint::ReleaseMarker() {
  if (marker == nullptr) return;
  ui::CharaIcon* closing = marker;
  // Cleared before the callback, so a nested call finds nothing left to release.
  marker = nullptr;
  if (gMarkerLink.release != nullptr) gMarkerLink.release(closing);
}

void LookPoint::RefreshEventEntry() {
  eventEntry = nullptr;
  if (const Manager* field = Manager::GetInstance()) {
    // The first event that names this point and holds is taken, so list order sets the priority.
    // The entry points into the field's list and has to be refreshed when that list changes.
    for (const chara::MarkerEvent& event : field->markerEvents) {
      if (event.targetType != chara::MarkerEvent::kTargetLookPoint || event.targetName == nullptr) continue;
      if (std::strcmp(event.targetName, GetName()) != 0 || !chara::MarkerEventHolds(event)) continue;
      eventEntry = &event;
      break;
    }
  }
  if (lp_type == kTypeShop && shopRow != nullptr) hasNewItems = HasNewShopItem(shopRow->id);
}

int32_t LookPoint::GetIconId() const {
  // Tested before IsShown, so an event gives its icon even to a point that is not shown.
  if (eventEntry != nullptr) return eventEntry->iconId;
  if (!IsShown()) return minimap::IconAdapter::kIconNone;
  switch (lp_type) {
    case kTypeMapPoint:
      return kIconMapPoint;
    case kTypeShop:
      return hasNewItems ? kIconShopNew : kIconShop;
    case kTypeFieldItem:
      return kIconFieldItem;
    default:
      return minimap::IconAdapter::kIconNone;
  }
}

void LookPoint::PickUpFieldItem(chara::Actor* picker) {
  if (fieldItemRow == nullptr) return;
  // The point is taken out of play before the effect, the flag and the script, so all of these run
  // with it already not live and its marker released.
  flag |= kFlagNotLive;
  const uint32_t before = ChangeFlags(vrx::kActorNoUpdate, 0);
  OnVisibilityChanged(before, GetFlags());
  StopEffect();
  Manager* field = Manager::GetInstance();
  if (EffectController* effects = field != nullptr ? field->effects : nullptr) {
    const int32_t key = effects->PlayAuto(kPickupEffect, nullptr, 0, 0.0f);
    // A negative key means that no effect was started, so there is nothing to place.
    if (key >= 0) {
      effects->SetTransform(key, transform_.position, vmath::Quat::Identity(), vmath::Vector3(1.0f, 1.0f, 1.0f),
                            nullptr, nullptr, 0, false);
    }
  }
  const uint32_t pickupFlag = fieldItemRow->pickupFlag;
  // Flag 0 means the item has none. A number above the limit is logged and not set, and the script
  // still runs.
  if (pickupFlag > kLastScenarioFlag) {
    VRX_LOG(3, chara::kMessageScenarioFlagRange);
  } else if (pickupFlag != 0) {
    scenario::SetFlag(pickupFlag);
  }
  // Checked last, so a missing script runner costs only the script call; the effect and the flag
  // have already been handled.
  if (Manager::scriptLink == nullptr || Manager::scriptLink->runOnThread == nullptr) {
    VRX_LOG(3, kMessageBadFunction, kFieldItemGetFunction);
    return;
  }
  const uint32_t arguments[2] = {vrx::script::Value::FromInt(fieldItemRow->values[0]).GetWord(),
                                 vrx::script::Value::FromInt(fieldItemRow->values[1]).GetWord()};
  Manager::scriptLink->runOnThread(kScriptThread0, kFieldItemGetFunction, picker, arguments, 2);
}

void LookPoint::StopEffect() {
  if (effectSlot == -1) return;
  const Manager* field = Manager::GetInstance();
  if (EffectController* effects = field != nullptr ? field->effects : nullptr) {
    if (EffectController::Instance* sparkle = effects->FindInstance(effectSlot)) sparkle->effect->Stop(0);
  }
  // Reset even when the controller or the instance is gone, so a repeated call returns at once.
  effectSlot = -1;
}

const char* LookPoint::GetText() const {
  return labelKeyHash != 0 ? datatable::Manager::FindText(labelKeyHash) : "";
}

bool LookPoint::Bind(vrx::Actor* actor) {
  // Types left at 0 accept any actor, and null then simply unbinds. For the others null or a
  // different type hash fails and also drops the earlier binding; the hash must be equal, so a
  // derived type with its own hash is refused.
  uint32_t required = 0;
  if (lp_type == kTypeHealMachine || lp_type == kTypeTBox) required = ObjectActor::kTypeHash;
  if (lp_type == kTypeClimb) required = EventBox::kTypeHash;
  if (required != 0 && (actor == nullptr || actor->GetTypeHash() != required)) {
    boundActor = nullptr;
    return false;
  }
  boundActor = actor;
  return true;
}

}  // namespace tenvo::fieldmap

#include "fieldmap/fieldmap_event_box.h"

#include <cmath>

#include "core/collision/collision_collider.h"
#include "core/collision/collision_pair_tests.h"
#include "core/vrx_transform.h"
#include "core/debug/debug_print.h"
#include "event_kind_link.h"
#include "fieldmap/fieldmap_manager.h"

namespace tenvo::fieldmap {

EventBox::~EventBox() { delete collider; }

int32_t EventBox::MiniMapIconAdapter::GetIconId() const {
  const bool exitIcon = box_->eventType == kTypeEntry && (box_->boxFlags & kFlagExitIcon) != 0 && box_->IsLive();
  return exitIcon ? kIconMapExit : kIconNone;
}

namespace {

EventBoxScriptLink gScriptLink;

constexpr float kCoincident = 1e-6f;

vmath::Vector3 Axis(const vmath::Matrix4& matrix, int column) {
  const vmath::Vector3 axis = matrix.col[column].GetXYZ();
  const float length = vmath::Length(axis);
  return length > kCoincident ? axis / length : axis;
}

}  // namespace

vmath::Vector3 EventBox::GetEntryPosition() const {
  const vmath::Matrix4& world = transform_.worldMatrix;
  return world.GetTranslation() + Axis(world, 0) * entryOffset.x + Axis(world, 1) * entryOffset.y +
         Axis(world, 2) * entryOffset.z;
}

float EventBox::GetEntryYaw() const {
  const vmath::Vector3 toEntry = GetEntryPosition() - transform_.worldMatrix.GetTranslation();
  vmath::Vector3 direction = toEntry;
  if (std::fabs(toEntry.x) <= kCoincident && std::fabs(toEntry.z) <= kCoincident) {
    direction = Axis(transform_.worldMatrix, 2);
  }
  return std::atan2(direction.x, direction.z) + entryRotation;
}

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
  if (eventType == kTypeLinked) collider->localMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, 0.5f, 0.0f));
  vrx::Actor::Update(0.0f);
  collider->Update();
}

bool EventBox::ContainsPoint(const vmath::Vector3& point) const {
  if (collider == nullptr || GetHidden() != 0 || (GetFlags() & vrx::kActorUpdate) == 0 ||
      (GetFlags() & vrx::kActorNoUpdate) != 0 || (boxFlags & kFlagNotLive) != 0) {
    return false;
  }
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

void InstallEventBoxScriptLink(const EventBoxScriptLink* link) {
  gScriptLink = link != nullptr ? *link : EventBoxScriptLink{};
}

bool EventBox::OnTouch(const chara::Actor* chara) {
  if ((boxFlags & (kFlagStaticWall | kFlagWall)) == 0 || touchFunction.CStr()[0] == '\0') return false;
  const Manager* field = Manager::GetInstance();
  if (field == nullptr || chara == nullptr || chara != field->player.controlledChara) return false;
  if (field->GetCurrentState() != Manager::kStateField || eventlink::CurrentKind() != 0) return false;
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

/*
 * Looks once per Update for the map exit nearest the player, puts the name plate beside it and
 * drives a three-state machine between hidden, shown and hiding. Update decides which state is
 * wanted; the state functions, stepped by machine.Update at its end, start the fades and watch for
 * their end. Initialize has to make the layout before a plate can be seen. Without a root the
 * states still run and the drawing steps are skipped.
 */
#include "ui/message/ui_entry_name_marker.h"

#include <cmath>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "scenario/scenario_flags.h"

namespace tenvo::ui {

EntryNameMarker::EntryNameMarker() {
  machine.user = this;
  machine.states[kHidden] = StateHidden;
  machine.states[kShown] = StateShown;
  machine.states[kHiding] = StateHiding;
  machine.Reset(kHidden);
}

EntryNameMarker::~EntryNameMarker() {
  if (layout == nullptr) return;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
}

void EntryNameMarker::Initialize() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Once a layout exists a further call does nothing, even if that layout came without a root.
  if (layout != nullptr || ui == nullptr) return;
  layout = ui->CreateLayout(kLayoutId, kGroups, true);
  if (layout == nullptr || layout->root == nullptr) return;
  root = layout->root;
  vrx::ui::Item* name = root->Find("name", vrx::ui::kFindWholeTree, false);
  // static_cast checks nothing itself, so the type hash is compared first; an item of another type
  // leaves nameText null.
  nameText = name != nullptr && name->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(name)
                                                                               : nullptr;
  root->SetHidden(true);
}

void EntryNameMarker::Reset() {
  if (root != nullptr) root->SetHidden(true);
  machine.Reset(kHidden);
}

bool EntryNameMarker::IsAllowed() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->GetCurrentState() != fieldmap::Manager::kStateField) return false;
  if (eventlink::CurrentKind() != 0) return false;
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->turnBattleActive != 0) return false;
  if (scenario::GetFlag(kScenarioFlagNoEntryName)) return false;
  return field->player.chara != nullptr;
}

fieldmap::EventBox* EntryNameMarker::FindNearestExit(const vmath::Vector3& point, float radius) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return nullptr;
  fieldmap::EventBox* nearest = nullptr;
  // Distances stay squared throughout: a radius of 3.5 is compared as 12.25.
  float best = radius * radius;
  for (fieldmap::EventBox* box : field->eventBoxes) {
    if (box == nullptr || box->event_type != fieldmap::EventBox::kTypeEntry ||
        (box->flag & fieldmap::EventBox::kFlagNoExitLabel) != 0) {
      continue;
    }
    const float distance = vmath::LengthSqr(box->GetTransform()->position - point);
    // Strictly nearer, so that the first of equally near boxes stays; the first within reach
    // is taken at the reach itself.
    if (distance < best || (nearest == nullptr && distance <= best)) {
      nearest = box;
      best = distance;
    }
  }
  return nearest;
}

const char* EntryNameMarker::GetExitName(const fieldmap::EventBox& box) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PlaceTable* places = tables != nullptr ? tables->GetPlaceTable() : nullptr;
  if (places == nullptr) return nullptr;
  // A nonzero place id decides alone: if it yields no name, the destination map is not tried.
  if (box.exit.place != 0) return places->GetPlaceName(static_cast<uint32_t>(box.exit.place));
  datatable::PlaceTableData row{};
  if (!places->FindPlaceParam(&row, box.exit.entry_map.CStr(), "")) return nullptr;
  return row.displayName;
}

bool EntryNameMarker::PlaceAt(fieldmap::EventBox& box) {
  const vmath::Vector3 position = box.GetTransform()->position;
  const vmath::Vector3 entry = box.GetEntryPosition();
  const vmath::Vector3 toEntry = entry - position;
  if (root != nullptr) {
    // An entry point on the box itself gives no direction to normalize, so the plate keeps its
    // last rotation.
    if (vmath::LengthSqr(toEntry) > 0.0f) {
      const vmath::Vector3 n = vmath::Normalize(toEntry);
      // A quaternion takes half the turn angle. With the entry along +X, atan2(1, 0) is 90 degrees
      // and half is 45, which turns the offset (0, 1.7, 1) into (1, 1.7, 0): above the box and one
      // unit toward the entry.
      const float half = std::atan2(n.x, n.z) * 0.5f;
      root->rotation.Set(vmath::Quat(0.0f, std::sin(half), 0.0f, std::cos(half)));
    }
    root->translation.Set(position + vmath::Rotate(root->rotation.current, vmath::Vector3(0.0f, kOffsetY, kOffsetZ)));
  }
  const vmath::Vector3 plate = root != nullptr ? root->translation.current : position;
  const vmath::Vector3 away = plate - entry;
  // Written as a negation so that a NaN length is rejected along with zero.
  if (!(vmath::LengthSqr(away) > 0.0f)) return false;
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr) return false;
  return vmath::Dot(vmath::Normalize(away), cameras->camera.GetDirection()) > 0.0f;
}

void EntryNameMarker::RequestHide() {
  // Acts from kShown alone, so Update can call it frame after frame without restarting a running
  // fade.
  if (machine.GetCurrentState() == kShown) machine.ChangeState(kHiding);
}

void EntryNameMarker::Update(float dt) {
  fieldmap::EventBox* box = nullptr;
  if (IsAllowed()) {
    // The wider radius while shown stops flicker at the edge: at a distance of 3.8 a shown plate
    // stays, but a hidden or hiding one does not appear.
    const float radius = machine.GetCurrentState() == kShown ? kKeepRadius : kShowRadius;
    // The unchecked dereferences rely on IsAllowed having found both the field manager and the
    // player chara.
    box = FindNearestExit(fieldmap::Manager::GetInstance()->player.chara->GetTransform()->position, radius);
  }
  if (box == nullptr) {
    RequestHide();
  } else {
    const char* name = GetExitName(*box);
    if (PlaceAt(*box)) {
      if (name != nullptr && machine.GetCurrentState() != kShown) {
        if (nameText != nullptr) nameText->SetText(name);
        machine.ChangeState(kShown);
      }
    } else {
      RequestHide();
    }
  }
  machine.Update(dt);
}

void EntryNameMarker::StateHidden(EntryNameMarker*, float) {}

void EntryNameMarker::StateShown(EntryNameMarker* self, float) {
  // The fade is started on the state's first frame; later frames leave it running.
  if (self->machine.GetFramesInState() != 0 || self->root == nullptr) return;
  self->root->SetHidden(false);
  if (self->layout != nullptr) self->layout->PlayAnimationClip("in");
  self->root->alpha.Set(0.0f);
  self->root->alpha.Start(1.0f, kFadeInTime, vrx::kEasingLinear);
}

void EntryNameMarker::StateHiding(EntryNameMarker* self, float) {
  if (self->root == nullptr) {
    self->machine.ChangeState(kHidden);
    return;
  }
  if (self->machine.GetFramesInState() == 0) {
    self->root->alpha.Start(0.0f, kFadeOutTime, vrx::kEasingLinear);
    // Leaves before the IsFinished test, which is meant for the frames after the fade has started.
    return;
  }
  if (self->root->alpha.IsFinished()) self->machine.ChangeState(kHidden);
}

}  // namespace tenvo::ui

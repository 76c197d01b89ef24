/*
 * Fills and animates one party member's card: portrait mesh, name, level circle, three gauges and
 * a pulsing highlight. AttachRoot comes first, because the other steps work on the items it finds;
 * SetupPortrait, Refresh and SetPosition then fill and place the card, and Update moves the gauges
 * and the highlight on. The look setters all go through SetLook, which measures the status block's
 * height from the base stored by AttachRoot, so switching looks does not add up offsets.
 */
#include "campmenu/hub/campmenu_party_plate.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_vertex_sprite.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/list/ui_item_access.h"

namespace tenvo::campmenu {
namespace {

constexpr float kPlateSlideIn = 40.0f;
constexpr float kPlateSlideTime = 0.2f;
constexpr float kPlateGaugeMarginPx = 2.0f;
constexpr float kPlateLookRaise = -50.0f;
constexpr float kPlateSpecularPeak = 0.3f;
constexpr float kPlateSpecularInTime = 0.6f;
constexpr float kPlateSpecularPulseTime = 1.0f;
constexpr int32_t kPlateEaseOut = vrx::kEasingQuadraticOut;
constexpr int32_t kPlateEaseCosine = vrx::kEasingCosineInOut;
constexpr uint32_t kPortraitMeshFlags = vrx::ui::kVertexSpriteTexcoords | vrx::ui::kVertexSpriteColors;

// The card's columns, and its rows from the top; rows 2 and 4 bulge by 0.1 in columns 2 to 4.
constexpr float kPlateColumnX[TopMenu::PartyPlate::kMeshSide] = {-0.5f, -0.15f, -0.1f, 0.0f, 0.1f, 0.15f, 0.5f};
// Rows run from the top edge at 0.5 down to -0.5, and the portrait's texture coordinates are
// derived from these same numbers. Both tables need one entry per mesh line.
constexpr float kPlateRowY[TopMenu::PartyPlate::kMeshSide] = {0.5f, 0.35f, 0.2f, 0.0f, -0.2f, -0.35f, -0.5f};
constexpr float kPlateBulge = 0.1f;

vrx::ui::VertexSprite* FindPlateVertexSprite(vrx::ui::Item* within, const char* name) {
  return ui::FindNamedItemOfKind<vrx::ui::VertexSprite>(within, name, vrx::ui::kVertexSpriteTypeHash);
}

vrx::ui::Sprite* FindPlateSprite(vrx::ui::Item* within, const char* name) {
  return ui::FindNamedItemOfKind<vrx::ui::Sprite>(within, name, vrx::ui::kSpriteTypeHash);
}

vrx::ui::Number* FindPlateNumber(vrx::ui::Item* within, const char* name) {
  return ui::FindNamedItemOfKind<vrx::ui::Number>(within, name, vrx::ui::kNumberTypeHash);
}

void PlacePlateItem(vrx::ui::Item* item, float x, float y) {
  if (item != nullptr) item->translation.Set(vmath::Vector3(x, y, 0.0f));
}

// Binds a gauge to "gauge" and "num" under its root and shows the value at once.
void ShowPlateGauge(ui::HPGauge& gauge, vrx::ui::Item* status, const char* rootName, int32_t value, int32_t max) {
  gauge.root = ui::FindNamedItem(status, rootName);
  gauge.bar = FindPlateSprite(gauge.root, "gauge");
  gauge.number = FindPlateNumber(gauge.root, "num");
  // Replaces the margin of 1 that the constructor gave the gauge.
  gauge.minFillPx = gauge.endGapPx = kPlateGaugeMarginPx;
  // The maximum goes in before the value, so the value is shown against this record's maximum and
  // not the one set earlier.
  gauge.SetMax(static_cast<float>(max));
  gauge.SetValue(static_cast<float>(value), 0.0f);
}

void PutPlatePortrait(vrx::ui::VertexSprite* sprite, vrx::Texture* texture, const float* positions, const float* uvs,
                 const float* colors, const uint16_t* indices) {
  if (sprite == nullptr) return;
  sprite->SetTexture(texture, true);
  sprite->SetMesh(TopMenu::PartyPlate::kVertexCount, TopMenu::PartyPlate::kIndexCount, kPortraitMeshFlags, positions,
                  uvs, colors, indices);
  sprite->indexLimit = -1;
  sprite->UpdateMaterial();
}

}  // namespace

TopMenu::PartyPlate::PartyPlate(int32_t newChrId) : chrId(newChrId) {
  // The plate's numbers are never tinted as low.
  for (ui::HPGaugeBase* gauge : {static_cast<ui::HPGaugeBase*>(&hpGauge), static_cast<ui::HPGaugeBase*>(&epGauge),
                                 static_cast<ui::HPGaugeBase*>(&cpGauge)}) {
    gauge->lowThreshold = -1.0f;
    gauge->minFillPx = gauge->endGapPx = 1.0f;
  }
}

void TopMenu::PartyPlate::AttachRoot(vrx::ui::Item* newRoot) {
  root = newRoot;
  status = ui::FindNamedItem(root, "status");
  // The target is read rather than the current place, so a tween running at this moment does not
  // leave a base height from halfway through.
  if (status != nullptr) statusBaseY = status->translation.target.y;
  image = FindPlateVertexSprite(root, "image");
  specular = FindPlateVertexSprite(root, "specular");
  select = ui::FindNamedItem(root, "select");
}

// Spreads the plates evenly about x 960. Two stand at 694 and 1226, three at 571, 960 and 1349,
// and four at 448, about 789, about 1131 and 1472. A larger count keeps the spacing of four, so
// index 4 would stand at about 1813.
float TopMenu::PartyPlate::PlateX(int32_t index, int32_t count) {
  const auto i = static_cast<float>(index);
  switch (count) {
    case 0:
    case 1: return 960.0f;
    case 2: return 532.0f * i + 694.0f;
    case 3: return 389.0f * i + 571.0f;
    default: return 341.33334f * i + 448.0f;
  }
}

void TopMenu::PartyPlate::SetPosition(int32_t index, int32_t count) {
  if (root == nullptr) return;
  const float x = PlateX(index, count);
  // Read before the Set below, which puts z at 0; the glide then brings the plate back to this
  // depth. The middle plate of three starts at x 920 and reaches 960 after 0.2 s.
  const float z = root->translation.target.z;
  root->translation.Set(vmath::Vector3(x - kPlateSlideIn, 0.0f, 0.0f));
  root->StartTranslation(vmath::Vector3(x, 0.0f, z), kPlateSlideTime, kPlateEaseOut);
}

// Writes a square grid into the caller's arrays, which must hold 3, 2 and 4 floats per vertex and
// kIndexCount indices. A side of 7 makes 49 vertices and 36 cells of 6 indices, 216 in all.
void TopMenu::PartyPlate::BuildPortraitMesh(float* positions, float* uvs, float* colors, uint16_t* indices) {
  for (uint32_t row = 0; row < kMeshSide; ++row) {
    for (uint32_t column = 0; column < kMeshSide; ++column) {
      // Vertices are numbered row by row, so the one directly below v is v + kMeshSide; the index
      // loop relies on this.
      const uint32_t v = row * kMeshSide + column;
      float y = kPlateRowY[row];
      // The middle columns of rows 2 and 4 stand further out: the card's face bulges.
      if ((row == 2 || row == 4) && column >= 2 && column <= 4) y += row == 2 ? kPlateBulge : -kPlateBulge;
      const float x = kPlateColumnX[column];
      positions[v * 3 + 0] = x;
      positions[v * 3 + 1] = y;
      positions[v * 3 + 2] = 0.0f;
      // Shifts the card's -0.5 to 0.5 range to 0 to 1 and turns y over, so the top left corner
      // (-0.5, 0.5) maps to (0, 0).
      uvs[v * 2 + 0] = x + 0.5f;
      // The bulged y is used on purpose of a flat picture: a middle vertex of row 2 moves from 0.2
      // to 0.3 and its v from 0.3 to 0.2, so the vertices shift without stretching the image.
      uvs[v * 2 + 1] = 0.5f - y;
      for (uint32_t c = 0; c < 4; ++c) colors[v * 4 + c] = 1.0f;
    }
  }
  uint32_t at = 0;
  for (uint32_t row = 0; row + 1 < kMeshSide; ++row) {
    for (uint32_t column = 0; column + 1 < kMeshSide; ++column) {
      const auto a = static_cast<uint16_t>(row * kMeshSide + column);
      // Two triangles share the cell's diagonal and wind the same way. The first cell, with a = 0
      // and a side of 7, gives 0, 7, 1 and 8, 1, 7.
      const uint16_t cell[6] = {a,
                                static_cast<uint16_t>(a + kMeshSide),
                                static_cast<uint16_t>(a + 1),
                                static_cast<uint16_t>(a + kMeshSide + 1),
                                static_cast<uint16_t>(a + 1),
                                static_cast<uint16_t>(a + kMeshSide)};
      for (uint16_t index : cell) indices[at++] = index;
    }
  }
}

// Does nothing until `portrait` is set, so the texture must be there before this call; without it
// the items also keep their layout places.
void TopMenu::PartyPlate::SetupPortrait() {
  if (portrait == nullptr) return;
  float positions[kVertexCount * 3];
  float uvs[kVertexCount * 2];
  float colors[kVertexCount * 4];
  uint16_t indices[kIndexCount];
  BuildPortraitMesh(positions, uvs, colors, indices);
  PutPlatePortrait(image, portrait, positions, uvs, colors, indices);
  // The highlight uses the same mesh and texture as the portrait, so it covers exactly the same
  // shape.
  PutPlatePortrait(specular, portrait, positions, uvs, colors, indices);
  static constexpr const char* kFrames[] = {"image1", "image2", "image3", "image4"};
  for (const char* frame : kFrames) {
    if (vrx::ui::Sprite* sprite = FindPlateSprite(select, frame)) sprite->SetTexture(portrait, true);
  }
  const datatable::PortraitDataParam* row = FindPortraitData(chrId);
  // A chara without a portrait row is placed at (0, 0). The portrait, highlight and selection
  // frames share one offset and so stay aligned.
  const float x = row != nullptr ? row->x : 0.0f;
  const float y = row != nullptr ? row->y : 0.0f;
  PlacePlateItem(image, x, y);
  PlacePlateItem(specular, x, y);
  PlacePlateItem(select, x, y);
}

// Gives the share of the current level already earned, from 0 to 1. If the level starts at 1000
// and the next at 1500, a record with 1200 gives 200 / 500 = 0.4.
float TopMenu::PartyPlate::LevelProgress(const battle::Status& record) {
  const int64_t start = battle::Status::GetLevelExp(record.chrId, record.level);
  // The next level is held below the int range; the curve caps the level anyway.
  const int32_t next = record.level < INT32_MAX ? record.level + 1 : record.level;
  // Widened to 64 bits before subtracting, so the difference cannot overflow an int.
  const int64_t span = int64_t{battle::Status::GetLevelExp(record.chrId, next)} - start;
  // Where the next level asks for no more experience than this one, the circle is shown full,
  // which also keeps the division below from a zero span.
  if (span <= 0) return 1.0f;
  // Signed, so that a record whose experience lies below its level's start shows an empty circle.
  const double share = static_cast<double>(int64_t{record.exp} - start) / static_cast<double>(span);
  return static_cast<float>(std::clamp(share, 0.0, 1.0));
}

void TopMenu::PartyPlate::Refresh() {
  status = ui::FindNamedItem(root, "status");
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::NameTableData* nameRow = names != nullptr ? names->FindData(static_cast<uint32_t>(chrId)) : nullptr;
  if (nameRow != nullptr && nameRow->name != nullptr) {
    if (auto* name = ui::FindNamedItemOfKind<vrx::ui::Text>(status, "name", vrx::ui::kTextTypeHash)) {
      name->SetText(nameRow->name);
    }
  }
  savedata::Manager* save = savedata::Manager::GetInstance();
  const battle::Status* record = save != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
  // The name above comes from the name table and is set even without a save record. The level,
  // gauges and cover need the record and otherwise keep what they showed.
  if (record == nullptr) return;
  vrx::ui::Item* level = ui::FindNamedItem(status, "level");
  if (vrx::ui::Number* number = FindPlateNumber(level, "num")) number->SetValue(record->level);
  if (auto* circle = ui::FindNamedItemOfKind<vrx::ui::Circle>(level, "gauge", vrx::ui::kCircleTypeHash)) {
    const float begin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A full turn is 2 pi radians, so a share of 0.4 ends the arc at about 2.51. The angle is the
    // first of the four values and the rest stay 0.
    const float end[4] = {2.0f * vrx::kPi * LevelProgress(*record), 0.0f, 0.0f, 0.0f};
    circle->SetAnimationValue(vrx::ui::kTargetCircleBeginAngle, begin);
    circle->SetAnimationValue(vrx::ui::kTargetCircleEndAngle, end);
  }
  ShowPlateGauge(hpGauge, status, "hp_root", record->hp, record->maxHp);
  ShowPlateGauge(epGauge, status, "ep_root", record->ep, record->maxEp);
  // Of the three gauges this one alone gets an upper bar here. It is bound before ShowPlateGauge,
  // so that the bar is in place when the maximum and value are set.
  cpGauge.upperBar = FindPlateSprite(ui::FindNamedItem(status, "cp_root"), "gauge2");
  ShowPlateGauge(cpGauge, status, "cp_root", record->cp, record->maxCp);
  ui::ShowLowHpCover(ui::FindNamedItem(status, "cover"), record->hp, record->maxHp);
}

// Sets highlight, depth, selection frame and status height together, so a look can follow any
// other without leaving parts of the old one behind.
void TopMenu::PartyPlate::SetLook(bool highlight, float priority, bool showSelect, float dy) {
  highlighted = highlight;
  SetPriority(priority);
  if (specular != nullptr) {
    specular->SetHidden(!highlight);
    specular->alpha.Set(0.0f);
    // A highlight fades in from nothing each time, so a second SetFocused starts over.
    if (highlight) specular->alpha.Start(kPlateSpecularPeak, kPlateSpecularInTime, kPlateEaseCosine);
  }
  if (select != nullptr) select->SetHidden(!showSelect);
  if (status != nullptr) {
    const vmath::Vector3& at = status->translation.target;
    // The height is the stored base plus `dy`, not the present height plus `dy`: with a base of
    // 120 and -50 it is 70, however often the look is set.
    status->translation.Set(vmath::Vector3(at.x, statusBaseY + dy, at.z));
  }
}

void TopMenu::PartyPlate::SetNormal() { SetLook(false, 0.0f, false, 0.0f); }

void TopMenu::PartyPlate::SetFocused() { SetLook(true, kPriorityFocused, false, kPlateLookRaise); }

void TopMenu::PartyPlate::SetFocusedSelected() { SetLook(true, kPrioritySelected, true, kPlateLookRaise); }

// Keeps the selection frame and the shifted status block while the highlight is off, so a chosen
// plate still stands out once the focus has moved on.
void TopMenu::PartyPlate::SetSelectedUnfocused() { SetLook(false, kPrioritySelected, true, kPlateLookRaise); }

void TopMenu::PartyPlate::SetPriority(float offset) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ChrDataTable* charas = tables != nullptr ? tables->GetChrDataTable() : nullptr;
  const datatable::ChrDataParam* row = charas != nullptr ? charas->FindChara(static_cast<uint32_t>(chrId)) : nullptr;
  // The offset counts only when the chara has a table row; otherwise the base depth is 0. With a
  // drawOrder of 10 and offset 0 the portrait gets 10, the highlight 11 and the selection frame 9,
  // so the portrait lies between the other two.
  const float v = row != nullptr ? static_cast<float>(row->drawOrder) + offset : 0.0f;
  if (image != nullptr) image->depthOffset = v;
  if (specular != nullptr) specular->depthOffset = v + 1.0f;
  if (select != nullptr) select->depthOffset = v - 1.0f;
}

void TopMenu::PartyPlate::Update(float dt) {
  hpGauge.Advance(dt);
  epGauge.Advance(dt);
  cpGauge.Advance(dt);
  // The gauges above advance on a plate without focus too. The pulse goes on only when the running
  // fade has ended, so a fade is not restarted halfway.
  if (!highlighted || specular == nullptr || !specular->alpha.IsFinished()) return;
  // The highlight pulses between its peak and nothing.
  if (specular->alpha.target >= kPlateSpecularPeak) {
    // The rise begun by SetLook takes 0.6 s, but the swings started here take 1 s each, so a full
    // pulse lasts 2 s.
    specular->alpha.Start(0.0f, kPlateSpecularPulseTime, kPlateEaseCosine);
  } else if (specular->alpha.current <= 0.0f) {
    // Reached when the fade to nothing has ended; the target is then 0, and the next rise sets it
    // back to the peak, which keeps the two branches alternating.
    specular->alpha.Start(kPlateSpecularPeak, kPlateSpecularPulseTime, kPlateEaseCosine);
  }
}

}  // namespace tenvo::campmenu

/*
 * Fills the rows of element values for the orbment lines and drives the header that shows which
 * sub-menu is active. For the rows, Setup clones the items once and Refresh rewrites them for a
 * chara, a slot and an optional preview. The header keeps the page, the cover mode and the lock,
 * and turns each change into texture cells and layout clips. Its Update has to run regularly,
 * because a page change stops the loop clip and only Update starts it again.
 */
#include "campmenu/orbment/campmenu_orbment_panels.h"

#include <algorithm>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/text/vrx_safe_format.h"
#include "datatable/items/datatable_item_orbment.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"

namespace tenvo::campmenu {
namespace {

constexpr orbment::Rgb kPanelDim = {168, 162, 145};
constexpr char kClipChange[] = "content_header_change";
constexpr char kClipLoop[] = "content_header_loop";
constexpr char kClipStop[] = "content_header_stop";
constexpr char kClipCover[] = "content_header_cover";
constexpr char kClipSubIn[] = "sub_header_in";
constexpr char kClipSubOut[] = "sub_header_out";

// The type hash check is what makes the cast to Sprite valid; a null item or one of another type
// is left alone.
void SetCell(vrx::ui::Item* item, float column, float row) {
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
    static_cast<vrx::ui::Sprite*>(item)->textureScroll.Set(vrx::Vector2(column, row));
  }
}

vmath::Vector3 Unit(const orbment::Rgb& rgb) { return {rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f}; }

}  // namespace

// ---- Quartz line panel ----

void OrbmentMenu::QuartzLinePanel::Setup(vrx::ui::Item* panel) {
  vrx::ui::Item* rowTemplate = orbment::RequireBelow(panel, "item_template");
  items = orbment::RequireBelow(panel, "items");
  contents = orbment::Below(panel, "contents");
  window = orbment::RequireBelow(panel, "window");
  for (uint32_t i = 0; i < kRows; ++i) {
    // A missing holder or a failed clone leaves the row null, and Refresh skips null rows.
    rows[i] = items != nullptr ? ui::CloneShownItem(rowTemplate) : nullptr;
    if (rows[i] == nullptr) continue;
    items->AddChild(rows[i], nullptr);
    // Cell i of the name image labels row i. With a pitch of 26, the last row (i = 3) sits at y =
    // 78.
    SetCell(orbment::Child(rows[i], "name"), 0.0f, static_cast<float>(i));
    orbment::SetPosition(rows[i], vmath::Vector3(0.0f, kRowPitch * static_cast<float>(i), 0.0f));
  }
}

void OrbmentMenu::QuartzLinePanel::Refresh(uint32_t newChrId, const datatable::OrbmentSlotParam* slot,
                                           const battle::Status* compare) {
  const battle::Status* record = orbment::FindRecord(newChrId);
  // This return comes before chrId is stored, so without a record the panel keeps the previous
  // chara and its numbers.
  if (record == nullptr) return;
  chrId = newChrId;
  battle::Status::LineValues values{};
  battle::Status::LineValues compared{};
  record->GetQuartzElementValues(&values);
  if (compare != nullptr) compare->GetQuartzElementValues(&compared);
  // The panel has only four rows, so further lines of the record get none.
  const uint32_t lines = std::min<uint32_t>(values.lineCount, kRows);
  for (uint32_t i = 0; i < kRows; ++i) {
    vrx::ui::Item* row = rows[i];
    if (row == nullptr) continue;
    // No slot, or a slot that belongs to every line, dims nothing.
    const bool dimmed = slot != nullptr && slot->line != datatable::OrbmentSlotParam::kEveryLine && slot->line != i;
    // Both states are written in full on each call, so a row dimmed for an earlier slot gets its
    // normal look back.
    row->color.Set(dimmed ? vmath::Vector3(0.0f, 0.0f, 0.0f) : vmath::Vector3(1.0f, 1.0f, 1.0f));
    row->specular.Set(dimmed ? Unit(kPanelDim) : vmath::Vector3(0.0f, 0.0f, 0.0f));
    orbment::Show(row, i < lines);
    if (i >= lines) continue;
    for (uint32_t e = 0; e < orbment::kElementCount; ++e) {
      char name[16];
      vrx::SafeFormat(name, sizeof(name), "elem%d", {static_cast<int>(e)});
      vrx::ui::Item* number = orbment::Below(row, name);
      const auto own = static_cast<uint32_t>(values.values[i][e]);
      const auto other = static_cast<uint32_t>(compared.values[i][e]);
      orbment::SetNumber(number, compare != nullptr ? compared.values[i][e] : values.values[i][e]);
      // With an own value of 3, a preview of 5 shows 5 in kAbove and a preview of 2 shows 2 in
      // kBelow. An equal value, or no preview, uses kEqual.
      const orbment::Rgb& color = compare == nullptr || other == own ? kEqual : other > own ? kAbove : kBelow;
      orbment::SetColor(number, color);
    }
  }
  // The window grows with the line count: three lines give 83 + 3 * 26 = 161.
  ui::ResizeItem(window, -1.0f, kWindowBase + kRowPitch * static_cast<float>(values.lineCount));
}

// ---- Content header ----

OrbmentMenu::ContentHeader::ContentHeader(vrx::ui::Layout* newLayout, vrx::ui::Item* header, int32_t openRequest)
    : layout(newLayout), root(header) {
  main = orbment::RequireBelow(root, "main");
  mainImage = orbment::Below(main, "sub_image");
  sub = orbment::RequireBelow(root, "sub");
  subImage = orbment::Below(sub, "sub_image");
  button = orbment::Below(root, "button");
  locked = openRequest == kOpenArtsOnly || openRequest == kOpenQuartzOnly;
  // Of the two locking requests only the quartz one starts on page 1; any other request starts on
  // page 0.
  page = openRequest == kOpenQuartzOnly ? 1 : 0;
  ApplyPage();
  if (locked) {
    orbment::Show(sub, false);
    orbment::Show(button, false);
  }
  if (layout == nullptr) return;
  // The change clip is posed as already finished, so the header opens in its settled look before
  // the loop starts.
  layout->ShowAnimationClipEnd(kClipChange);
  layout->ShowAnimationClipStart(kClipStop);
  layout->PlayAnimationClip(kClipLoop);
}

void OrbmentMenu::ContentHeader::ApplyPage() {
  // The two images show opposite cells: on page 0 the main image has cell 0 and the sub image cell
  // 1, on page 1 the reverse.
  SetCell(mainImage, 0.0f, page == 0 ? 0.0f : 1.0f);
  SetCell(subImage, 0.0f, page == 0 ? 1.0f : 0.0f);
}

void OrbmentMenu::ContentHeader::SetPageMouse(bool enabled) {
  for (vrx::ui::Item* item : {main, sub}) {
    if (item != nullptr) item->SetMouseControlEnabled(enabled);
  }
}

void OrbmentMenu::ContentHeader::TogglePage() {
  // The lock is not checked here, so a caller has to test it first.
  page = 1 - page;
  ApplyPage();
  if (layout == nullptr) return;
  // The loop must be stopped here, since Update restarts it only when neither clip is playing.
  layout->StopAnimationClip(kClipLoop);
  layout->PlayAnimationClip(kClipChange);
}

void OrbmentMenu::ContentHeader::SetCoverMode(int32_t mode) {
  const int32_t clamped = std::clamp(mode, 0, 1);
  // Asking for the current mode again returns here, so the clips do not restart. Out-of-range
  // values count as the nearest mode, for example 5 as 1.
  if (clamped == coverMode) return;
  coverMode = clamped;
  if (layout != nullptr) {
    if (coverMode == 1) {
      layout->PlayAnimationClip(kClipCover);
      layout->PlayAnimationClip(kClipSubOut);
    } else {
      // The clip is posed at its end first, so the reverse playback has the whole way to go back.
      layout->ShowAnimationClipEnd(kClipCover);
      layout->PlayAnimationClipReverse(kClipCover);
      layout->PlayAnimationClip(kClipSubIn);
    }
  }
  SetPageMouse(coverMode == 0);
}

void OrbmentMenu::ContentHeader::ShowSubHeader() {
  if (layout != nullptr) layout->PlayAnimationClip(kClipSubIn);
  SetPageMouse(true);
}

void OrbmentMenu::ContentHeader::HideSubHeader() {
  if (layout != nullptr) layout->PlayAnimationClip(kClipSubOut);
  SetPageMouse(false);
}

void OrbmentMenu::ContentHeader::Update() {
  if (layout == nullptr) return;
  if (layout->IsAnimationClipPlaying(kClipSubIn)) {
    if (layout->IsAnimationClipPlaying(kClipLoop)) {
      layout->StopAnimationClip(kClipLoop);
      layout->ShowAnimationClipStart(kClipStop);
    }
    // Returning while the sub header slides in keeps the check below from starting the loop again
    // at once.
    return;
  }
  if (!layout->IsAnimationClipPlaying(kClipChange) && !layout->IsAnimationClipPlaying(kClipLoop)) {
    layout->PlayAnimationClip(kClipLoop);
  }
}

}  // namespace tenvo::campmenu

/*
 * Drives two scrolling art lists of the orbment menu: one sets the art table's element needs
 * against a character's quartz lines, the other shows the arts the character has with their EP
 * cost. Both share a base that finds the UI parts, applies a Look, slides in and out and moves the
 * cursor. Rows are built from a character's record; an optional preview status is compared with
 * that record to mark arts as gained or lost. The order is build and sort rows, set up the scroll
 * parts, then place the cursor. The active flag decides cursor visibility, input mode and greying.
 */
#include "campmenu/orbment/campmenu_orbment_arts_lists.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

using datatable::ArtsParam;
using datatable::SkillParam;
using orbment::kElementCount;
using LineValues = battle::Status::LineValues;

constexpr float kWindowHeight = 538.0f;
constexpr float kHeaderHeight = 48.0f;
constexpr float kSubHeight = 30.0f;
constexpr float kWindowBorder = 64.0f;
constexpr float kKeyHelpLift = 8.0f;
constexpr int32_t kMarkMotion = 2;

// The values are positional, so they must stay in step with the field order of Look; ApplyLook is
// where they are used.
const OrbmentMenu::ArtsListMenuBase::Look kElemLook = {
    {1680.0f, 0.0f, 144.0f, 144.0f}, 595.0f, 530.0f, "TXT_CAMP_ORBMENT_ARTS", "TXT_CAMP_ORBMENT_NEED_ELEMENT",
    0, 210.0f, vmath::Vector3(310.0f, 4.0f, 0.0f), 553.0f, 286.0f, 525.0f};
const OrbmentMenu::ArtsListMenuBase::Look kHaveLook = {
    {1536.0f, 0.0f, 144.0f, 144.0f}, 502.0f, 437.0f, "TXT_CAMP_ORBMENT_HAVE_ARTS", "TXT_CAMP_ORBMENT_EP_CONSUME",
    1, 150.0f, vmath::Vector3(416.0f, 4.0f, 0.0f), 462.0f, 240.0f, 435.0f};

// The arts array ends at its first zero, so an id stored after a gap is not found. A null status
// counts as having no arts, which lets callers pass a missing record or preview directly.
bool HasArt(const battle::Status* status, uint16_t skillId) {
  if (status == nullptr) return false;
  for (const uint16_t art : status->arts) {
    if (art == 0) break;
    if (art == skillId) return true;
  }
  return false;
}

// Call this once per mark, because each call adds another motion plugin to the image. The mark
// starts hidden and ShowStateMark reveals it later.
void AddMarkMotion(vrx::ui::Item* mark) {
  if (vrx::ui::Item* image = orbment::Child(mark, "image")) image->AddPlugin(new ui::plugin::CursorMotion(kMarkMotion));
  orbment::Show(mark, false);
}

void RestartMarkMotion(vrx::ui::Item* mark) {
  vrx::ui::Item* image = orbment::Child(mark, "image");
  // The lookup by plugin type is what makes the static_cast below valid; a mark without the plugin
  // is left alone.
  vrx::ui::ItemPlugin* plugin = image != nullptr ? image->FindPlugin(ui::plugin::kTypeCursorMotion) : nullptr;
  if (plugin != nullptr) static_cast<ui::plugin::CursorMotion*>(plugin)->restart = true;
}

// At most one of the two marks is visible; any state other than gained or lost hides both.
void ShowStateMark(vrx::ui::Item* gained, vrx::ui::Item* lost, ArtsChange state) {
  orbment::Show(gained, state == kArtsGained);
  orbment::Show(lost, state == kArtsLost);
}

void ColorText(vrx::ui::Item* item, const orbment::Rgb& color, const orbment::Rgb& shadow) {
  orbment::SetColor(item, color);
  orbment::SetShadowColor(item, shadow);
}

// Fills `out` with line `line` of `lines` (line 0 for -1), zeros without lines.
void LineOf(const LineValues* lines, int32_t line, int32_t out[kElementCount]) {
  const int32_t at = line < 0 ? 0 : line;
  for (uint32_t e = 0; e < kElementCount; ++e) {
    out[e] = lines != nullptr && static_cast<uint32_t>(at) < lines->lineCount ? lines->values[at][e] : 0;
  }
}

// The lines (at most four) of `lines` that meet every need of the art, in order.
uint32_t QualifyingLines(const ArtsParam& art, const LineValues* lines, int32_t out[battle::Status::kMaxLines]) {
  uint32_t count = 0;
  // The kMaxLines bound keeps writes inside the caller's array. Entries past the returned count
  // stay unset, so callers must check the count before reading.
  for (uint32_t line = 0; lines != nullptr && line < lines->lineCount && line < battle::Status::kMaxLines; ++line) {
    if (OrbmentMenu::ArtsElemListMenu::IsLineSufficient(art, *lines, static_cast<int32_t>(line))) {
      out[count++] = static_cast<int32_t>(line);
    }
  }
  return count;
}

void ApplyLook(OrbmentMenu::ArtsListMenuBase& list, const OrbmentMenu::ArtsListMenuBase::Look& look) {
  // The type hash is checked before the cast because the layout may supply another kind of item
  // under this name.
  if (list.window != nullptr && list.window->GetTypeHash() == vrx::ui::kWindowTypeHash) {
    auto* frame = static_cast<vrx::ui::Window*>(list.window);
    if (frame->GetWindowType() != vrx::ui::kWindowNinePart) frame->SetWindowType(vrx::ui::kWindowNinePart);
    frame->LayoutParts(look.windowSource[0], look.windowSource[1], look.windowSource[2], look.windowSource[3],
                       kWindowBorder, kWindowBorder, kWindowBorder, kWindowBorder);
  }
  ui::ResizeItem(list.window, look.windowWidth, kWindowHeight);
  ui::ResizeItem(list.headerWindow, look.headerWidth, kHeaderHeight);
  orbment::SetKeyText(list.title, look.titleKey);
  orbment::SetKeyText(list.subTitle, look.subKey);
  if (list.subTitle != nullptr && list.subTitle->GetTypeHash() == vrx::ui::kTextTypeHash) {
    static_cast<vrx::ui::Text*>(list.subTitle)->pivot = look.subPivot;
  }
  ui::ResizeItem(list.subTitle, look.subWidth, kSubHeight);
  orbment::SetPosition(list.subTitle, look.subPosition);
  // Moves an item sideways while keeping its y and z, so those two still come from the layout.
  const auto placeX = [](vrx::ui::Item* item, float x) {
    const vmath::Vector3 at = orbment::GetPosition(item);
    orbment::SetPosition(item, vmath::Vector3(x, at.y, at.z));
  };
  placeX(list.scrollBar, look.scrollBarX);
  placeX(list.scrollArrow, look.scrollArrowX);
  ui::ResizeItem(list.cursorWindow, look.cursorWindowWidth, -1.0f);
}

}  // namespace

// ---- The shared frame ----

OrbmentMenu::ArtsListMenuBase::ArtsListMenuBase(vrx::ui::Item* listRoot, const Look& look,
                                                vrx::ui::Item* newSharedCursor, std::function<void()> callback)
    : sharedCursor(newSharedCursor), onCursorMoved(std::move(callback)) {
  window = orbment::RequireChild(listRoot, "window");
  vrx::ui::Item* header = orbment::Child(listRoot, "header");
  headerWindow = orbment::Child(header, "window");
  title = orbment::Child(header, "title");
  subTitle = orbment::Child(header, "sub");
  cursor = orbment::RequireChild(listRoot, "cursor");
  pivot = orbment::Below(cursor, "pivot");
  cursorWindow = orbment::Below(cursor, "window");
  scrollBar = orbment::Child(listRoot, "scroll_bar");
  keyHelp = orbment::Below(scrollBar, "key_help");
  orbment::Show(keyHelp, false);
  scrollArrow = orbment::Child(listRoot, "scroll_arrow");
  orbment::SetupScrollArrow(scrollArrow);
  // Has to follow the child lookups above, since it reads the members they fill.
  ApplyLook(*this, look);
  // Without an "items" child the list is set up with a null root instead of a partial one.
  SetupList(orbment::RequireChild(listRoot, "items") != nullptr ? listRoot : nullptr, kVisibleRows, kRowPitch);
  inputMode = kCursorMode;
  SetMouseWheelItem(window);
  BindScrollArrow(scrollArrow);
  slide.Bind(listRoot);
}

// The derived lists default their destructors and rely on this call to clear their rows.
OrbmentMenu::ArtsListMenuBase::~ArtsListMenuBase() { ClearItems(); }

void OrbmentMenu::ArtsListMenuBase::Open(uint32_t flags) {
  ListMenuBase::Open(flags);
  slide.SlideIn();
  if (scrollArrow != nullptr) scrollArrow->SetMouseControlEnabled(true);
}

void OrbmentMenu::ArtsListMenuBase::Close() {
  ListMenuBase::Close();
  slide.SlideOut();
}

// Both conditions are needed: the list may be finished while its slide-out is still running, and
// an owner that stops then would cut the animation short.
bool OrbmentMenu::ArtsListMenuBase::IsFinished() const { return finished && slide.IsOut(); }

void OrbmentMenu::ArtsListMenuBase::Update(float dt) {
  // The base update may scroll the list, so the old top is kept for comparison. Marks and arrow
  // are touched just on frames where the top row changed.
  const int32_t oldTop = topIndex;
  ListMenuBase::Update(dt);
  if (topIndex == oldTop) return;
  // Rows outside the view are restarted too, so marks that scroll in begin together with those
  // already showing.
  for (ui::ListMenuItem* row : rows) RestartRowMarks(row);
  orbment::UpdateScrollArrow(*this, scrollArrow);
}

void OrbmentMenu::ArtsListMenuBase::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  // The cursor is placed before the callback runs, so a callback that asks for the pivot position
  // works from the updated cursor.
  PlaceCursor(orbment::kCursorSeconds);
  if (onCursorMoved) onCursorMoved();
  sound::PlaySE(orbment::kCursorSound);
}

void OrbmentMenu::ArtsListMenuBase::MoveCursor(int32_t delta, bool freshPress) {
  const int32_t oldTop = topIndex;
  ListMenuBase::MoveCursor(delta, freshPress);
  // In row mode the input scrolls the page, so the cursor index is pulled to the middle of the new
  // page. With 8 visible rows and a new top of 4, the index becomes 4 + 8 / 2 = 8. Without this
  // the index could stay on a row that has scrolled away.
  if (topIndex != oldTop && !active && inputMode == kRowMode) SetCursorIndex(topIndex + visibleRows / 2, topIndex, true);
}

void OrbmentMenu::ArtsListMenuBase::PlaceCursor(float seconds) {
  orbment::PlaceCursorItem(*this, cursor, seconds);
  orbment::UpdateScrollArrow(*this, scrollArrow);
}

vmath::Vector3 OrbmentMenu::ArtsListMenuBase::GetCursorPivotPosition() const {
  return orbment::GetPivotPosition(cursor, pivot);
}

// Switches between cursor control and plain row scrolling, fading both cursors to match. Greying
// in the usable-arts list also depends on the active flag but is not recomputed here; UpdateUsable
// does that.
void OrbmentMenu::ArtsListMenuBase::SetActive(bool newActive, float seconds) {
  active = newActive;
  const bool shown = active && GetRowCount() > 0;
  inputMode = active ? kCursorMode : kRowMode;
  for (vrx::ui::Item* item : {cursor, sharedCursor}) {
    if (item == nullptr) continue;
    // An active but empty list has no row to point at, so its cursors vanish at once instead of
    // fading.
    if (active && !shown) {
      item->alpha.Set(0.0f);
    } else {
      item->alpha.Start(shown ? 1.0f : 0.0f, seconds, vrx::kEasingLinear);
    }
  }
  orbment::Show(keyHelp, !active);
}

// Call this after the rows are added and sorted, because the scroll bar and arrow are set up from
// the list itself.
void OrbmentMenu::ArtsListMenuBase::SetupScrollParts() {
  orbment::SetupScrollBar(*this, scrollBar);
  if (keyHelp != nullptr && scrollThumb != nullptr) {
    const vmath::Vector3 at = orbment::GetPosition(keyHelp);
    // Puts the key help just above the thumb's half height: a thumb 100 high gives y = 100 / 2 - 8
    // = 42. The thumb must be set up first, so SetupScrollBar comes before this.
    orbment::SetPosition(keyHelp, vmath::Vector3(at.x, ui::GetItemHeight(scrollThumb) / 2.0f - kKeyHelpLift, 0.0f));
  }
  orbment::UpdateScrollArrow(*this, scrollArrow);
}

// Applies the same visibility rule as SetActive but without a fade. It is meant for after a
// refresh, when the row count may have gone to or from zero.
void OrbmentMenu::ArtsListMenuBase::ShowCursorsForMode() {
  const float alpha = active && GetRowCount() > 0 ? 1.0f : 0.0f;
  if (cursor != nullptr) cursor->alpha.Set(alpha);
  if (sharedCursor != nullptr) sharedCursor->alpha.Set(alpha);
  orbment::Show(keyHelp, !active);
}

// ---- The element list ----

OrbmentMenu::ArtsElemListMenu::ListMenuItem::ListMenuItem(vrx::ui::Item* rowRoot, const SkillParam& newSkill,
                                                          const ArtsParam& newArts, uint32_t newChrId,
                                                          const int32_t values[kElementCount])
    : root(rowRoot), skill(&newSkill), arts(&newArts), chrId(newChrId) {
  // Set before the early return, so a row without a root is not selectable either. The row also
  // keeps pointers to its skill and art entries, which must outlive it.
  flags |= kFlagNotSelectable;
  if (root == nullptr) return;
  root->SetHidden(false);
  gained = orbment::Child(root, "status_add");
  lost = orbment::Child(root, "status_sub");
  AddMarkMotion(gained);
  AddMarkMotion(lost);
  orbment::SetIcon(orbment::Below(root, "icon"), orbment::GetArtIcon(*skill));
  name = orbment::Below(root, "name");
  orbment::SetText(name, skill->name);
  ColorText(name, kStateColors[kArtsKept], kShadow);
  orbment::FillElementStrip(orbment::Below(root, "element"), skill->element, arts->required, values, skill->name);
  Refresh();
}

// The row owns the item cloned for it in CreateItems and deletes it here.
OrbmentMenu::ArtsElemListMenu::ListMenuItem::~ListMenuItem() { ui::DeleteItem(root); }

// The state indexes kStateColors directly, so it must be one of the table's entries. The strip is
// refilled even when the state is unchanged, because the values may now come from another line.
void OrbmentMenu::ArtsElemListMenu::ListMenuItem::SetStatus(ArtsChange newState, const int32_t values[kElementCount]) {
  state = newState;
  ShowStateMark(gained, lost, state);
  ColorText(name, kStateColors[state], kShadow);
  orbment::FillElementStrip(orbment::Below(root, "element"), skill->element, arts->required, values, skill->name);
}

OrbmentMenu::ArtsElemListMenu::ArtsElemListMenu(vrx::ui::Item* listRoot, vrx::ui::Item* newSharedCursor,
                                                std::function<void()> callback)
    : ArtsListMenuBase(listRoot, kElemLook, newSharedCursor, std::move(callback)) {}

OrbmentMenu::ArtsElemListMenu::~ArtsElemListMenu() = default;

// Rebuilds the list from the whole art table, whether or not the character has the art. An art is
// left out if its scenario flag makes it unavailable, its skill is not found or the skill carries
// the hidden letter.
void OrbmentMenu::ArtsElemListMenu::CreateItems(uint32_t newChrId) {
  chrId = static_cast<int32_t>(newChrId);
  ClearItems();
  const battle::Status* record = orbment::FindRecord(newChrId);
  LineValues lines{};
  if (record != nullptr) record->GetQuartzElementValues(&lines);
  int32_t values[kElementCount];
  LineOf(record != nullptr ? &lines : nullptr, 0, values);
  vrx::ui::Item* rowTemplate = orbment::Below(root, "item_template");
  const float rowWidth = ui::GetItemWidth(cursorWindow);
  const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
  for (uint32_t i = 0; table != nullptr && i < table->GetArtsCount(); ++i) {
    const ArtsParam& arts = table->GetArts(i);
    if (!orbment::IsArtAvailable(table->GetArtsScenarioFlag(i))) continue;
    const SkillParam* skill = orbment::FindArtSkill(static_cast<uint32_t>(arts.skillId));
    if (skill == nullptr || (skill->letters & orbment::kLetterHidden) != 0) continue;
    auto* row = new ListMenuItem(ui::CloneShownItem(rowTemplate), *skill, arts, newChrId, values);
    AddItem(row);
    // Widens the row's mouse area to the cursor bar's width, so the pointer reacts over the same
    // span that the cursor covers.
    if (row->root != nullptr && row->root->mouseControl != nullptr) row->root->mouseControl->boundingWidth = rowWidth;
  }
  SortItems(
      [](const ui::ListMenuItem* a, const ui::ListMenuItem* b) {
        return static_cast<const ListMenuItem*>(a)->skill->id < static_cast<const ListMenuItem*>(b)->skill->id;
      },
      static_cast<uint32_t>(GetRowCount()));
  SetupScrollParts();
  SetCursorIndex(0, 0, false);
  PlaceCursor(0.0f);
  orbment::Show(keyHelp, !active);
  // With no slot and no preview this sets the plain owned or not owned state, replacing the
  // provisional state and values from the constructor.
  UpdateItems(newChrId, nullptr, nullptr);
}

// A line suffices when each element reaches its need; equality is enough. Needs of 2 and 1 are met
// by 2 and 1 but not by 5 and 0, as a surplus in one element does not cover another.
bool OrbmentMenu::ArtsElemListMenu::IsLineSufficient(const ArtsParam& art, const LineValues& lines, int32_t line) {
  // The index is checked against both the filled lines and the array size before any value is
  // read.
  if (line < 0 || static_cast<uint32_t>(line) >= lines.lineCount || line >= static_cast<int32_t>(battle::Status::kMaxLines)) {
    return false;
  }
  for (uint32_t e = 0; e < kElementCount; ++e) {
    if (lines.values[line][e] < static_cast<int32_t>(art.required[e])) return false;
  }
  return true;
}

int32_t OrbmentMenu::ArtsElemListMenu::FindBestLine(const ArtsParam& art, const LineValues* lines) {
  if (lines == nullptr) return 0;
  int32_t best = 0;
  int32_t bestCount = 0;
  int64_t bestSum = 0;
  bool any = false;
  for (uint32_t line = 0; line < lines->lineCount && line < battle::Status::kMaxLines; ++line) {
    int32_t count = 0;
    int64_t sum = 0;
    for (uint32_t e = 0; e < kElementCount; ++e) {
      const int32_t value = lines->values[line][e];
      sum += value;
      // Elements the art does not need are skipped, or they would raise the count of any line with
      // a value of zero or more. They still add to the sum.
      if (art.required[e] != 0 && value >= static_cast<int32_t>(art.required[e])) ++count;
    }
    if (!any || count > bestCount || (count == bestCount && sum > bestSum)) {
      best = static_cast<int32_t>(line);
      bestCount = count;
      bestSum = sum;
      any = true;
    }
  }
  return bestCount > 0 ? best : 0;
}

// Gives each row a state and a line to display without rebuilding the list. The state comes from
// comparing the arts of record and preview, not from the element values; the values just guide the
// choice of line.
void OrbmentMenu::ArtsElemListMenu::UpdateItems(uint32_t newChrId, const datatable::OrbmentSlotParam* slot,
                                                const battle::Status* preview) {
  chrId = static_cast<int32_t>(newChrId);
  const battle::Status* current = orbment::FindRecord(newChrId);
  LineValues currentLines{};
  LineValues previewLines{};
  if (current != nullptr) current->GetQuartzElementValues(&currentLines);
  if (preview != nullptr) preview->GetQuartzElementValues(&previewLines);
  const LineValues* now = current != nullptr ? &currentLines : nullptr;
  const LineValues* then = preview != nullptr ? &previewLines : nullptr;
  // A slot that counts for every line points to no particular one, so it is treated like having no
  // slot when a line is chosen.
  const bool slotLine = slot != nullptr && slot->line != datatable::OrbmentSlotParam::kEveryLine;
  for (tenvo::ui::ListMenuItem* item : rows) {
    auto* row = static_cast<ListMenuItem*>(item);
    const ArtsParam& art = *row->arts;
    const bool inNow = HasArt(current, row->skill->id);
    const bool inThen = HasArt(preview, row->skill->id);
    ArtsChange state = kArtsKept;
    // Without a current record there is nothing to compare, so the row keeps the kept state.
    if (current != nullptr) {
      if (preview != nullptr && !inNow && inThen) {
        state = kArtsGained;
      } else if (preview != nullptr && inNow && !inThen) {
        state = kArtsLost;
      } else {
        // Reached without a preview or when the preview changes nothing for this art, so the
        // record alone decides.
        state = inNow ? kArtsKept : kArtsNone;
      }
    }
    int32_t nowLines[battle::Status::kMaxLines];
    int32_t thenLines[battle::Status::kMaxLines];
    const uint32_t nowCount = QualifyingLines(art, now, nowLines);
    const uint32_t thenCount = QualifyingLines(art, then, thenLines);
    int32_t line = -1;
    switch (state) {
      case kArtsKept: line = nowCount > 0 ? nowLines[0] : -1; break;
      case kArtsGained: line = thenCount > 0 ? thenLines[0] : -1; break;
      case kArtsLost:
        // The art is gone although a line still qualifies, or no line qualified before either, so
        // there is no broken line to point out.
        if (thenCount > 0 || nowCount == 0) {
          line = -1;
        } else if (nowCount == 1) {
          // Exactly one line supported the art, so that line is shown with its reduced values.
          line = nowLines[0];
        } else {
          // Several lines supported the art before and none does now. The line of the slot being
          // changed is preferred; otherwise the preview line closest to the needs is used.
          line = slotLine ? slot->line : FindBestLine(art, then);
        }
        break;
      // For an art the character lacks, the slot's line shows what the change does there.
      // Otherwise the nearest line is searched in the preview if there is one, else in the current
      // values.
      case kArtsNone: line = slotLine ? slot->line : FindBestLine(art, then != nullptr ? then : now); break;
    }
    int32_t values[kElementCount];
    LineOf(then != nullptr ? then : now, line, values);
    row->SetStatus(state, values);
  }
  if (!active) {
    for (tenvo::ui::ListMenuItem* row : rows) {
      row->flags &= ~tenvo::ui::ListMenuItem::kFlagGreyed;
      row->Refresh();
    }
  }
  PlaceCursor(0.0f);
  ShowCursorsForMode();
}

void OrbmentMenu::ArtsElemListMenu::SetActive(bool newActive, float seconds) {
  ArtsListMenuBase::SetActive(newActive, seconds);
  if (!active) return;
  const int32_t last = std::min(GetLastVisibleIndex(topIndex), GetRowCount() - 1);
  // Brings the cursor onto the visible page instead of scrolling back to it: with top 5 and last
  // visible row 12, an index of 2 becomes 5. The inner max keeps the upper bound from falling
  // below the lower one, which std::clamp requires; an empty list has last = -1 and top 0, giving
  // index 0.
  SetCursorIndex(std::clamp(cursorIndex, topIndex, std::max(last, topIndex)), topIndex, false);
  PlaceCursor(seconds);
}

void OrbmentMenu::ArtsElemListMenu::RestartRowMarks(tenvo::ui::ListMenuItem* row) {
  // The cast holds because CreateItems adds rows of this type alone.
  auto* shown = static_cast<ListMenuItem*>(row);
  RestartMarkMotion(shown->gained);
  RestartMarkMotion(shown->lost);
}

// ---- The usable-arts list ----

OrbmentMenu::HaveArtsListMenu::ListMenuItem::ListMenuItem(vrx::ui::Item* rowRoot, const SkillParam& newSkill,
                                                          ArtsChange newState, uint32_t newChrId)
    : root(rowRoot), skill(&newSkill), state(newState), chrId(newChrId) {
  // The cost is looked up before the root check, so a row without a root has it too.
  if (battle::Status* record = orbment::FindRecord(chrId)) {
    // A short-lived entity over the record answers the cost as the battle would.
    const battle::Object entity(record, nullptr);
    entity.GetSkillCost(skill, cost);
  }
  if (root == nullptr) return;
  root->SetHidden(false);
  gained = orbment::Child(root, "status_add");
  lost = orbment::Child(root, "status_sub");
  AddMarkMotion(gained);
  AddMarkMotion(lost);
  vrx::ui::Item* icon = orbment::Below(root, "icon");
  orbment::SetIcon(icon, orbment::GetArtIcon(*skill));
  cover = orbment::AddCoverOverlay(icon);
  name = orbment::Below(root, "name");
  orbment::SetText(name, skill->name);
  vrx::ui::Item* epRoot = orbment::Child(root, "ep");
  orbment::Show(epRoot, true);
  ep = orbment::Below(epRoot, "num");
  // Index 1 of the cost is the EP part; UpdateUsable compares the same index with the current EP
  // and index 0 with CP.
  orbment::SetNumber(ep, cost[1]);
  // Runs last because it colours the name and number and toggles the cover, which are assigned
  // above.
  Refresh();
}

OrbmentMenu::HaveArtsListMenu::ListMenuItem::~ListMenuItem() { ui::DeleteItem(root); }

void OrbmentMenu::HaveArtsListMenu::ListMenuItem::Refresh() {
  const bool greyed = (flags & kFlagGreyed) != 0;
  // A state beyond kArtsLost takes the kept colour. Greying overrides the state colour, and below
  // it hides the gained or lost mark as well.
  const orbment::Rgb& color = greyed ? orbment::kGreyText : kStateColors[state <= kArtsLost ? state : kArtsKept];
  ColorText(name, color, orbment::kNameShadow);
  ColorText(ep, color, orbment::kNameShadow);
  ShowStateMark(gained, lost, greyed ? kArtsKept : state);
  orbment::Show(cover, greyed);
}

OrbmentMenu::HaveArtsListMenu::HaveArtsListMenu(vrx::ui::Item* listRoot, int32_t newPartyIndex,
                                                vrx::ui::Item* newSharedCursor, std::function<void()> callback)
    : ArtsListMenuBase(listRoot, kHaveLook, newSharedCursor, std::move(callback)),
      partyIndex(newPartyIndex),
      party(FindPartyList(newPartyIndex)) {}

OrbmentMenu::HaveArtsListMenu::~HaveArtsListMenu() = default;

// Rebuilds the rows from the record merged with the preview. With current arts 10 and 11 and
// preview arts 11 and 12, art 12 is gained, 10 is lost and 11 is kept. If the character has no
// record, the old rows stay as they are.
void OrbmentMenu::HaveArtsListMenu::SetupItems(uint32_t newChrId, const battle::Status* preview, bool resetTop) {
  const battle::Status* current = orbment::FindRecord(newChrId);
  if (current == nullptr) return;
  chrId = static_cast<int32_t>(newChrId);
  // Read before the rows are cleared, so the scroll position can be restored after the rebuild.
  const int32_t oldTop = topIndex;
  ClearItems();
  vrx::ui::Item* rowTemplate = orbment::Below(root, "item_template");
  const auto add = [&](uint16_t id, ArtsChange state) {
    const SkillParam* skill = orbment::FindArtSkill(id);
    if (skill == nullptr || (skill->letters & orbment::kLetterHidden) != 0) return;
    AddItem(new ListMenuItem(ui::CloneShownItem(rowTemplate), *skill, state, newChrId));
  };
  for (uint32_t i = 0; preview != nullptr && i < battle::Status::kArtsCount && preview->arts[i] != 0; ++i) {
    // Arts present in both sets are left to the next loop; adding them here would list them twice.
    if (!HasArt(current, preview->arts[i])) add(preview->arts[i], kArtsGained);
  }
  for (uint32_t i = 0; i < battle::Status::kArtsCount && current->arts[i] != 0; ++i) {
    add(current->arts[i], preview != nullptr && !HasArt(preview, current->arts[i]) ? kArtsLost : kArtsKept);
  }
  // Gained, then lost, then the rest; arts usable from the menu first in each; then by skill id.
  const auto key = [](const tenvo::ui::ListMenuItem* item) {
    const auto* row = static_cast<const ListMenuItem*>(item);
    const int32_t group = row->state == kArtsGained ? 0 : row->state == kArtsLost ? 1 : 2;
    const int32_t menu = (row->skill->letters & orbment::kLetterMenuUsable) != 0 ? 0 : 1;
    // Tuples compare from left to right, so the id matters just within equal group and menu
    // values. A kept menu art with id 5 gives (2, 0, 5) and sorts before a kept non-menu art with
    // id 3, which gives (2, 1, 3).
    return std::make_tuple(group, menu, row->skill->id);
  };
  SortItems([&key](const tenvo::ui::ListMenuItem* a, const tenvo::ui::ListMenuItem* b) { return key(a) < key(b); },
            static_cast<uint32_t>(GetRowCount()));
  SetupScrollParts();
  const int32_t rowCount = GetRowCount();
  // The old top is limited to the last full page: with 20 rows, 8 visible and an old top of 15,
  // the top becomes 12. Testing for short lists first keeps the upper bound of the clamp from
  // going negative.
  const int32_t top = resetTop || rowCount <= visibleRows ? 0 : std::clamp(oldTop, 0, rowCount - visibleRows);
  SetCursorIndex(0, top, false);
  UpdateUsable();
  PlaceCursor(0.0f);
  ShowCursorsForMode();
}

// Greying is redone from scratch: the first loop clears it from the rows, and the rest runs just
// for an active list. An inactive list therefore shows its rows in their state colours. Call it
// again when the active flag, EP, CP or reserve status changes.
void OrbmentMenu::HaveArtsListMenu::UpdateUsable() {
  for (tenvo::ui::ListMenuItem* row : rows) {
    row->flags &= ~tenvo::ui::ListMenuItem::kFlagGreyed;
    row->Refresh();
  }
  if (!active) return;
  battle::Status* record = orbment::FindRecord(static_cast<uint32_t>(chrId));
  if (record == nullptr) return;
  const battle::Object entity(record, nullptr);
  // A missing party list counts as not being in reserve.
  const bool reserve = party != nullptr && party->IsReserveMember(chrId);
  const int32_t epNow = entity.GetParam(battle::Object::kParamEp);
  const int32_t cpNow = entity.GetParam(battle::Object::kParamCp);
  for (tenvo::ui::ListMenuItem* item : rows) {
    auto* row = static_cast<ListMenuItem*>(item);
    int32_t cost[2] = {0, 0};
    entity.GetSkillCost(row->skill, cost);
    // The art must be usable from the menu, both costs must be covered and the character must not
    // be in reserve. A cost equal to what is left still passes: 30 EP with 30 left is usable, with
    // 29 it is greyed.
    const bool usable = (row->skill->letters & orbment::kLetterMenuUsable) != 0 && cost[1] <= epNow &&
                        cost[0] <= cpNow && !reserve;
    if (usable) continue;
    row->flags |= tenvo::ui::ListMenuItem::kFlagGreyed;
    row->Refresh();
  }
  PlaceCursor(0.0f);
}

// Returns null when there is no row under the cursor. The pointer is the one the row holds, not a
// copy, and it may refer to a greyed art, so callers must check usability separately.
const SkillParam* OrbmentMenu::HaveArtsListMenu::GetCursorSkill() const {
  const auto* row = static_cast<const ListMenuItem*>(GetCursorItem());
  return row != nullptr ? row->skill : nullptr;
}

void OrbmentMenu::HaveArtsListMenu::RestartRowMarks(tenvo::ui::ListMenuItem* row) {
  auto* shown = static_cast<ListMenuItem*>(row);
  RestartMarkMotion(shown->gained);
  RestartMarkMotion(shown->lost);
}

}  // namespace tenvo::campmenu

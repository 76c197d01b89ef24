/*
 * Shows a party's characters as a row of face tabs that scrolls sideways, with two arrows and a
 * scroll bar. Load must come first: it registers the layout and makes a tab for each listed
 * member; Create then clones the layout's tree, gives the tabs their faces and hands them to the
 * tab control. From then on Update runs once a frame. The mouse callbacks move nothing themselves:
 * they leave a wheel step, or a drag step and distance, which Update turns into a new selection
 * and a new first visible tab. That first index, the selected index and the count of tabs that do
 * not fit tie the strip, its scroll bar and its fading edges together.
 */
#include "ui/list/ui_chara_select_tab.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_window.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::ui {
namespace {

constexpr uint32_t kStripGroupMask = 4;
constexpr int32_t kFaceBlinkMode = 2;
constexpr int32_t kArrowBlinkMode = 1;
constexpr int32_t kLeftArrowMotion = 5;
constexpr int32_t kRightArrowMotion = 6;
constexpr uint32_t kWheelMouseFlags = 0x200 | 0x80;
constexpr float kHalfGrey = 0.5f;

// Party entry flags the strip reads.
constexpr uint32_t kNeverListed = fieldmap::Party::kGuest | fieldmap::Party::kCompanion;
// A name-table row with this flag stays out of the strip.
constexpr uint32_t kNameNotListed = 0x2;

// A null parent gives null, so lookups can be chained through parts the layout lacks without a
// test at each step.
vrx::ui::Item* FindInStrip(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// The type hash must match exactly before the cast; an item of the right name but another kind
// counts as not found.
template <typename T>
T* FindKind(vrx::ui::Item* parent, const char* name, uint32_t typeHash) {
  vrx::ui::Item* item = FindInStrip(parent, name);
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<T*>(item) : nullptr;
}

// Looks at direct children, where FindInStrip searches the whole tree; the first child of that
// name wins.
vrx::ui::Item* FindChild(vrx::ui::Item* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  for (vrx::ui::Item* child : parent->children) {
    if (std::strcmp(child->name.CStr(), name) == 0) return child;
  }
  return nullptr;
}

// The index is the member's place in the party, unlisted entries included. With a limit of 4, a
// member at index 5 counts as reserve even without the reserve flag, and is then listed unless
// flagged as never reserve.
bool IsListed(const fieldmap::PartyMember& member, int32_t index, int32_t memberLimit) {
  const uint32_t flags = member.flags;
  if ((flags & kNeverListed) != 0) return false;
  const bool active = (flags & fieldmap::Party::kReserve) == 0 && index < memberLimit;
  return active || (flags & fieldmap::Party::kNeverReserve) == 0;
}

// The arrow swings and pulses unless the strip has nothing to scroll to (`still`).
void AttachArrowPlugins(vrx::ui::Item* arrow, int32_t motionMode, bool still, plugin::CursorMotion** motion,
                        plugin::BlinkColor** blink) {
  // Without an arrow nothing is made, and the caller's two pointers keep the values they had.
  if (arrow == nullptr) return;
  *motion = new plugin::CursorMotion(motionMode);
  *blink = new plugin::BlinkColor(kArrowBlinkMode, false);
  (*motion)->hold = still;
  (*blink)->stop = still;
  arrow->AddPlugin(*motion);
  arrow->AddPlugin(*blink);
}

// Index -1 means the field's current party, others pick from its party list. Null, for a missing
// field or an index out of range, is a valid outcome: Load then makes no tabs.
fieldmap::Party* ChooseParty(int32_t index) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return nullptr;
  if (index == -1) return field->GetCurrentParty();
  if (index < 0 || index >= static_cast<int32_t>(fieldmap::Manager::kPartyListCount)) return nullptr;
  return &field->parties[index];
}

}  // namespace

// ---- Tabs ----

CharaSelectTab::TabItem::~TabItem() {
  // The item tree goes first because its face sprite may still show the texture that is handed
  // back to the cache next.
  delete root;
  if (texture != nullptr) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(texture);
  }
}

// Lifts the face by a negative y offset from its rest at zero. Face and blink are tested apart, as
// a tab whose template could not be cloned has neither.
void CharaSelectTab::TabItem::OnFocus() {
  if (face != nullptr) {
    face->StartTranslation(vmath::Vector3(0.0f, -kFocusLift, 0.0f), kSlideSeconds, vrx::kEasingQuadraticOut);
  }
  if (blink != nullptr) blink->stop = false;
}

void CharaSelectTab::TabItem::OnUnfocus() {
  if (face != nullptr) face->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), kSlideSeconds, vrx::kEasingQuadraticOut);
  if (blink != nullptr) blink->stop = true;
}

// ---- The strip ----

CharaSelectTab::CharaSelectTab(int32_t newPartyListIndex)
    : partyListIndex(newPartyListIndex), party(ChooseParty(newPartyListIndex)) {}

CharaSelectTab::~CharaSelectTab() {
  // Once the control exists the tabs are left to it, and deleting them here as well would free
  // them twice. The loop serves a strip that was loaded but never got its tree.
  if (tabControl != nullptr) {
    delete tabControl;
  } else {
    for (TabItem* tab : tabs) delete tab;
  }
  tabs.Clear();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  // The instance is released before the id it was created from is unregistered.
  if (layout != nullptr) ui->ReleaseLayout(layout);
  if (layoutId != 0) ui->UnregisterLayout(layoutId);
}

// Registers the layout even when there is no party, so Create can still build an empty strip. Tabs
// keep party order. A member without a row in the name table gets no tab, so a missing table
// leaves the strip empty.
void CharaSelectTab::Load(int32_t newLayoutId) {
  layoutId = newLayoutId;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->RegisterLayout(kLayoutPath, layoutId);
  if (party == nullptr) return;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const uint32_t count = std::min(party->count, fieldmap::Party::kCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    const fieldmap::PartyMember& member = party->entries[i];
    if (!IsListed(member, static_cast<int32_t>(i), party->memberLimit)) continue;
    if (member.chrId == kNoChara) continue;
    const datatable::NameTableData* row =
        names != nullptr ? names->FindData(static_cast<uint32_t>(member.chrId)) : nullptr;
    if (row == nullptr || (row->flags & kNameNotListed) != 0) continue;
    tabs.PushBack(new TabItem(member.chrId, LoadCharaFaceTexture(member.chrId)));
  }
}

void CharaSelectTab::Create() {
  // A second call would build a second tree over tabs the first one holds.
  if (tree != nullptr) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(layoutId, kStripGroupMask, false) : nullptr;
  tree = layout != nullptr && layout->root != nullptr ? ui->CloneItem(layout->root, true) : nullptr;
  // On this path the tab control stays null, which makes Update return false and MoveSelection do
  // nothing.
  if (tree == nullptr) {
    VRX_LOG(3, "ui::CharaSelectTab: %s (id %d) has no instance; the strip stays empty", kLayoutPath, layoutId);
    return;
  }
  tree->flags |= vrx::ui::kItemFlagAlphaFromParent;
  itemTemplate = FindInStrip(tree, "item_template");
  keyIcon = FindInStrip(tree, "key_icon");
  scrollBar = FindInStrip(tree, "scroll_bar");

  tabControl = new TabControll();
  tabControl->Setup(tree, kTabPitch);
  tabControl->Clear();
  tabControl->tabFlags |= TabControll::kTabClick;
  // A tab whose root could not be cloned is still added, so an index means the same tab in the
  // control and in the tab array.
  for (TabItem* tab : tabs) {
    tab->root = itemTemplate != nullptr ? ui->CloneItem(itemTemplate, true) : nullptr;
    if (tab->root != nullptr) {
      tab->root->SetHidden(false);
      tab->face = FindInStrip(tab->root, "face");
    }
    if (tab->face != nullptr) {
      tab->blink = new plugin::BlinkColor(kFaceBlinkMode, false);
      tab->face->AddPlugin(tab->blink);
      auto* sprite = tab->face->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(tab->face)
                                                                          : nullptr;
      if (sprite != nullptr && tab->texture != nullptr) sprite->SetTexture(tab->texture, true);
    }
    // Puts the tab in its unselected look, with the blink stopped, before the first one is focused
    // below.
    tab->OnUnfocus();
    tabControl->AddItem(tab);
  }
  // The index is written directly, so the first tab's focus has to be called by hand.
  tabControl->currentTab = 0;
  if (!tabs.IsEmpty()) tabs[0]->OnFocus();

  items = FindInStrip(tree, "items");
  // The first child of "items" is the part that ScrollTo slides; the tabs' own positions are read
  // relative to it.
  tabHolder = items != nullptr && !items->children.IsEmpty() ? items->children[0] : nullptr;
  SetupKeyIcons();
  SetupScrollBar();
  // A zero step sets the edge fading at once, so tabs past the last slot are already hidden before
  // the first Update.
  UpdateTabVisibility(0.0f);
}

// Needs the cloned tabs, since the first face gives the width. With a pitch of 100, a face 120
// wide and three tabs shown, the overhang is 20, the right arrow goes to 320 and the strip is 330
// wide. Without a face sprite the width falls back to the pitch and the overhang is zero.
void CharaSelectTab::SetupKeyIcons() {
  const int32_t shown = std::max(1, std::min(visibleCount, GetTabCount()));
  const vrx::ui::Sprite* face =
      !tabs.IsEmpty() ? FindKind<vrx::ui::Sprite>(tabs[0]->root, "face", vrx::ui::kSpriteTypeHash) : nullptr;
  const float faceWidth = face != nullptr ? face->textureRect.z : kTabPitch;
  const float overhang = faceWidth - kTabPitch;
  const float rightX = static_cast<float>(shown) * kTabPitch + overhang;
  stripWidth = rightX + overhang * 0.5f;
  leftArrow = FindInStrip(keyIcon, "key_l");
  rightArrow = FindInStrip(keyIcon, "key_r");
  // One shown slot, which is also the floor for an empty strip, keeps both arrows still.
  const bool still = shown <= 1;
  if (rightArrow != nullptr) {
    const vmath::Vector3 at = rightArrow->translation.current;
    rightArrow->translation.Set(vmath::Vector3(rightX, at.y, at.z));
  }
  AttachArrowPlugins(leftArrow, kLeftArrowMotion, still, &leftMotion, &leftBlink);
  AttachArrowPlugins(rightArrow, kRightArrowMotion, still, &rightMotion, &rightBlink);
}

void CharaSelectTab::SetupScrollBar() {
  bar = FindKind<vrx::ui::Window>(scrollBar, "bar", vrx::ui::kWindowTypeHash);
  cursor = FindKind<vrx::ui::Window>(scrollBar, "cursor", vrx::ui::kWindowTypeHash);
  if (cursor != nullptr && cursor->mouseControl != nullptr) {
    // Both callbacks capture this strip, so it must outlive any mouse event these items can still
    // report.
    cursor->mouseControl->callback = [this](vrx::ui::Item* item, vrx::ui::MouseAction action, const void* user) {
      OnCursorMouse(item, action, user);
    };
  }
  if (vrx::ui::Item* wheel = FindInStrip(scrollBar, "mouse_wheel"); wheel != nullptr && wheel->mouseControl != nullptr) {
    wheel->mouseControl->callback = [this](vrx::ui::Item* item, vrx::ui::MouseAction action, const void* user) {
      OnWheelMouse(item, action, user);
    };
    wheel->AddMouseControlFlags(kWheelMouseFlags);
  }
  const int32_t count = GetTabCount();
  const int32_t shown = std::max(1, std::min(visibleCount, count));
  const float barWidth = static_cast<float>(shown) * kTabPitch + kBarAllowance;
  if (bar != nullptr) {
    bar->width = barWidth;
    barLength = bar->height;
  }
  // Without tabs the cursor keeps its least height rather than dividing by the count.
  const float share = count > 0 ? static_cast<float>(visibleCount) / static_cast<float>(count) * barWidth : 0.0f;
  // The cursor takes the visible share of the bar's width: 4 visible of 8 tabs give half of it.
  // The minimum keeps it large enough to grab when there are many tabs.
  cursorHeight = std::max(kMinCursorHeight, share);
  if (cursor != nullptr) cursor->height = cursorHeight;
  if (scrollBar != nullptr) scrollBar->SetHidden(count <= visibleCount);
}

// Slides the tabs and the scroll cursor to match a first visible index, but does not store it;
// callers set firstVisible themselves. With 10 tabs and 4 visible, 6 are hidden, so index 3 puts
// the cursor halfway along its free length.
void CharaSelectTab::ScrollTo(int32_t first) {
  if (tabHolder != nullptr) {
    tabHolder->StartTranslation(vmath::Vector3(-static_cast<float>(first) * kTabPitch, 0.0f, 0.0f), kSlideSeconds,
                                vrx::kEasingQuadraticOut);
  }
  if (cursor == nullptr) return;
  const int32_t hidden = GetTabCount() - visibleCount;
  const float y = hidden > 0 ? (barLength - cursorHeight) * static_cast<float>(first) / static_cast<float>(hidden)
                             : 0.0f;
  cursor->StartTranslation(vmath::Vector3(0.0f, y, 0.0f), kSlideSeconds, vrx::kEasingQuadraticOut);
}

// Fades tabs by their place in the window. With a pitch of 100 and four slots, positions 0 to 300
// are opaque, -25 gives 0.75, 350 gives 0.5, and anything below -100 or above 400 is hidden.
void CharaSelectTab::UpdateTabVisibility(float dt) {
  const int32_t shown = std::min(visibleCount, GetTabCount());
  const float lastSlot = static_cast<float>(shown - 1) * kTabPitch;
  const float end = static_cast<float>(shown) * kTabPitch;
  float holderX = 0.0f;
  if (tabHolder != nullptr) {
    // Steps a copy of the tween to learn where the holder will be after this frame; updating the
    // holder's own tween here would advance it an extra time.
    vrx::Tween<vmath::Vector3> next = tabHolder->translation;
    next.Update(dt);
    holderX = next.current.x;
  }
  for (TabItem* tab : tabs) {
    if (tab->root == nullptr) continue;
    const float h = holderX + tab->root->translation.current.x;
    float alpha = 0.0f;
    if (h >= 0.0f && h <= lastSlot) {
      alpha = 1.0f;
    } else if (h >= -kTabPitch && h < 0.0f) {
      alpha = (h + kTabPitch) / kTabPitch;
    } else if (h > lastSlot && h <= end) {
      alpha = (end - h) / kTabPitch;
    } else {
      tab->root->alpha.Set(0.0f);
      tab->root->SetHidden(true);
      continue;
    }
    tab->root->SetHidden(false);
    tab->root->alpha.Set(alpha);
  }
}

// Stops at both ends instead of wrapping. At an end the same tab is unfocused and focused again,
// so it stays selected.
void CharaSelectTab::MoveSelection(int32_t delta) {
  const int32_t count = GetTabCount();
  if (tabControl == nullptr || count == 0) return;
  tabs[static_cast<uint64_t>(tabControl->currentTab)]->OnUnfocus();
  tabControl->currentTab = std::clamp(tabControl->currentTab + delta, 0, count - 1);
  tabs[static_cast<uint64_t>(tabControl->currentTab)]->OnFocus();
}

// Handles one source of movement per frame: a change made by the tab control comes first, then the
// wheel, then a drag. Returns true when the selection or the window moved.
bool CharaSelectTab::Update(float dt) {
  if (tabControl == nullptr) return false;
  const int32_t count = GetTabCount();
  const int32_t hidden = count - visibleCount;
  const int32_t old = tabControl->currentTab;
  tabControl->Update();
  bool changed = tabControl->currentTab != old;
  if (changed) {
    const int32_t current = tabControl->currentTab;
    int32_t first = firstVisible;
    // Keeps a margin of tabs visible around the selection. With four slots, a right margin of 1
    // and the window at 0, selecting tab 3 gives 3 + 1 > 3, so the window moves to 3 + 1 - 4 + 1 =
    // 1.
    if (current - leftMargin < firstVisible) {
      first = std::max(current - leftMargin, 0);
    } else if (current + rightMargin > visibleCount - 1 + firstVisible) {
      first = current + rightMargin - visibleCount + 1;
      // Stops the window at the last tab. With fewer tabs than slots the hidden count is negative
      // and would pull the index below zero, so it is not used as a bound.
      if (hidden >= 0) first = std::min(first, hidden);
    }
    if (first != firstVisible) {
      firstVisible = first;
      ScrollTo(first);
    }
  } else if (wheelStep != 0) {
    const int32_t first = firstVisible + wheelStep;
    // Window and selection move by the same step, so the selected tab keeps its place on screen. A
    // step past either end is dropped.
    if (first >= 0 && first <= hidden) {
      MoveSelection(wheelStep);
      firstVisible = first;
      changed = true;
    }
    ScrollTo(firstVisible);
  } else if (dragging) {
    const int32_t first = firstVisible + dragStep;
    if (dragStep != 0 && first >= 0 && first <= hidden) {
      firstVisible = first;
      MoveSelection(dragStep);
      ScrollTo(first);
      changed = true;
    }
    // The step was measured against the old firstVisible; left in place, it would be applied again
    // next frame.
    dragStep = 0;
    if (cursor != nullptr) {
      const vmath::Vector3 at = cursor->translation.current;
      const float y = std::max(0.0f, std::min(pressPosition + dragDistance, barLength - cursorHeight));
      // Comes after ScrollTo, which has just started the cursor on a slide to the tab's exact
      // position, so that during a drag the cursor follows the pointer instead.
      cursor->translation.Set(vmath::Vector3(at.x, y, at.z));
    }
  }
  // Cleared even when another source won this frame, so an unused wheel step does not fire later.
  wheelStep = 0;
  UpdateTabVisibility(dt);
  return changed;
}

void CharaSelectTab::SetHighlight(bool on) {
  const int32_t current = GetCurrentIndex();
  for (int32_t i = 0; i < GetTabCount(); ++i) {
    vrx::ui::Item* root = tabs[static_cast<uint64_t>(i)]->root;
    if (root == nullptr) continue;
    // Switching off gives each tab full colour again, whichever is selected.
    const float grey = on && i != current ? kHalfGrey : 1.0f;
    root->color.Set(vmath::Vector3(grey, grey, grey));
  }
}

// The mark belongs to the tab, not to the selection: after the selection moves, IsSelectedMarked
// answers for the new tab while the old one keeps its mark.
void CharaSelectTab::SetSelectedMarker(bool on) {
  const int32_t current = GetCurrentIndex();
  if (current >= 0 && current < GetTabCount()) tabs[static_cast<uint64_t>(current)]->marker = on;
}

bool CharaSelectTab::IsSelectedMarked() const {
  const int32_t current = GetCurrentIndex();
  return current >= 0 && current < GetTabCount() && tabs[static_cast<uint64_t>(current)]->marker;
}

void CharaSelectTab::SetInputEnable(bool on) {
  if (tree != nullptr) SetMouseInputEnabled(tree, on);
  if (keyIcon != nullptr) {
    SetMouseInputEnabled(FindChild(keyIcon, "key_l"), on);
    SetMouseInputEnabled(FindChild(keyIcon, "key_r"), on);
  }
  SetMouseInputEnabled(cursor, on);
  SetMouseInputEnabled(FindInStrip(scrollBar, "mouse_wheel"), on);
}

int32_t CharaSelectTab::GetCurrentChrId() const {
  const int32_t current = GetCurrentIndex();
  // The range test matters for an empty strip, where Create still sets the current index to 0.
  return current >= 0 && current < GetTabCount() ? tabs[static_cast<uint64_t>(current)]->chrId : kNoChara;
}

// Gives the pointer's x in the coordinates of the layout that shows the strip; the drag uses the
// differences between successive readings. Without a dispatcher it is zero.
float CharaSelectTab::GetPointerX() const {
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::MouseDispatcher* dispatcher = ui != nullptr ? ui->GetMouseDispatcher() : nullptr;
  if (dispatcher == nullptr) return 0.0f;
  // The tree lives in its owner's layout once attached; before that, the strip's own instance.
  const vrx::ui::Layout* shownIn = tree != nullptr ? dispatcher->FindLayoutOfItem(tree) : nullptr;
  float pointer[2] = {};
  dispatcher->GetPointerInLayout(pointer, shownIn != nullptr ? shownIn : layout);
  return pointer[0];
}

void CharaSelectTab::OnCursorMouse(vrx::ui::Item*, vrx::ui::MouseAction action, const void*) {
  if ((action & vrx::ui::kMouseButtonDown) != 0) {
    dragging = true;
    pressPosition = cursor != nullptr ? cursor->translation.current.y : 0.0f;
    dragDistance = 0.0f;
    lastPointerX = GetPointerX();
    dragStep = 0;
  } else if ((action & vrx::ui::kMouseHeld) != 0) {
    // Holding still pauses the drag but keeps the distance and the last pointer position, so the
    // next movement carries on from there.
    if ((action & vrx::ui::kMouseMoved) == 0) {
      dragging = false;
      return;
    }
    dragging = true;
    const float x = GetPointerX();
    // The sum is not clamped, so a pointer that overshot the end must come back by the same amount
    // before the cursor leaves it.
    dragDistance += x - lastPointerX;
    lastPointerX = x;
    const int32_t hidden = GetTabCount() - visibleCount;
    const float freeLength = barLength - cursorHeight;
    // A bar no longer than its cursor has nowhere to drag to.
    if (hidden >= 1 && freeLength > 0.0f) {
      const float at = std::max(0.0f, std::min(pressPosition + dragDistance, freeLength));
      // Turns the cursor's place into the nearest window index and stores the difference. With a
      // free length of 200, 6 hidden tabs and the cursor at 110, 3.3 rounds to 3; from a window at
      // 1 the step is 2.
      dragStep = static_cast<int32_t>(std::round(at / freeLength * static_cast<float>(hidden))) - firstVisible;
    }
  } else if ((action & vrx::ui::kMouseReleased) != 0) {
    dragging = false;
  }
}

// The step is set, not summed, so several wheel events between two Updates move the strip by one
// tab, in the direction of the last.
void CharaSelectTab::OnWheelMouse(vrx::ui::Item*, vrx::ui::MouseAction action, const void*) {
  if ((action & vrx::ui::kMouseWheelUp) != 0) {
    wheelStep = -1;
  } else if ((action & vrx::ui::kMouseWheelDown) != 0) {
    wheelStep = 1;
  }
}

}  // namespace tenvo::ui

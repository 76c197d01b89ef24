/*
 * Keeps a row of tabs under a holder item and tracks which one is current. Setup has to come
 * before AddItem for a tab to be parented and placed. Update turns pad, key or pointer input into
 * at most one request per call, which reaches MakeCurrent directly or through Select; MakeCurrent
 * writes currentTab and fires the focus callbacks.
 */
#include "ui/list/ui_tab_control.h"

#include <algorithm>

#include "core/ui/ui_item.h"
#include "core/ui/ui_mouse_action.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::ui {
namespace {

constexpr int32_t kPadShoulderPrev = 267;
constexpr int32_t kPadShoulderNext = 268;
constexpr int32_t kTabPadLeft = 262;
constexpr int32_t kTabPadRight = 260;
constexpr int32_t kTabExtNext = 30;  // "menu_tab_next"
constexpr int32_t kTabExtPrev = 31;  // "menu_tab_prev"
constexpr int32_t kTabExtLeft = 28;
constexpr int32_t kTabExtRight = 29;
constexpr float kGreyedTab = 0.5f;

}  // namespace

// Clear runs first because it detaches the tab items through tabHolder, which must still exist
// then.
TabControll::~TabControll() {
  Clear();
  delete tabHolder;  // the item leaves its parent's children itself
}

// Nothing changes until the search succeeds, so a failed call keeps the earlier binding. A
// repeated call reuses the holder and moves it under the new item, tabs included.
bool TabControll::Setup(vrx::ui::Item* newRoot, float newTabPitch) {
  if (newRoot == nullptr) return false;
  vrx::ui::Item* found = nullptr;
  for (vrx::ui::Item* child : newRoot->children) {
    found = child->Find("items", vrx::ui::kFindWholeTree, true);
    if (found != nullptr) break;
  }
  if (found == nullptr) return false;
  root = newRoot;
  itemsItem = found;
  if (tabHolder == nullptr) {
    tabHolder = new vrx::ui::NullItem();
    tabHolder->flags |= vrx::ui::kItemFlagAlphaFromParent;
  }
  if (tabHolder->parent != nullptr) tabHolder->parent->RemoveChild(tabHolder);
  itemsItem->AddChild(tabHolder, nullptr);
  tabPitch = newTabPitch;
  return true;
}

void TabControll::AddItem(TabControllItem* tab) {
  if (tab == nullptr) return;
  vrx::ui::Item* item = tab->GetItem();
  if (tabHolder != nullptr && item != nullptr) {
    float x = 0.0f;
    if (tabPitch >= 0.0f) {
      // The tab is not in the array yet, so the count is its own index: with pitch 100 and spacing
      // 10 the third tab lands at x 220.
      x = (tabPitch + tabSpacing) * static_cast<float>(tabs.GetCount());
    } else {
      for (TabControllItem* placed : tabs) x += placed->GetWidth() + tabSpacing;
    }
    tabHolder->AddChild(item, nullptr);
    item->translation.Set(vmath::Vector3(x, 0.0f, 0.0f));
  }
  tabs.PushBack(tab);
  if ((tab->flags & TabControllItem::kFlagGreyed) != 0 && item != nullptr) {
    item->color.Set(vmath::Vector3(kGreyedTab, kGreyedTab, kGreyedTab));
  }
}

void TabControll::Clear() {
  if (tabHolder != nullptr) {
    // The tabs delete their own items; orphaning them first keeps the holder from seeing them go.
    for (vrx::ui::Item* child : tabHolder->children) child->parent = nullptr;
    tabHolder->children.Clear();
  }
  for (TabControllItem* tab : tabs) delete tab;
  tabs.Clear();
}

float TabControll::GetTotalWidth() {
  if (tabPitch >= 0.0f) return (tabPitch + tabSpacing) * static_cast<float>(tabs.GetCount());
  float total = 0.0f;
  for (TabControllItem* tab : tabs) total += tab->GetWidth();
  return total;
}

void TabControll::MakeCurrent(int32_t tab) {
  const int32_t count = static_cast<int32_t>(tabs.GetCount());
  if (count == 0) return;
  tab = std::clamp(tab, 0, count - 1);
  if (tab == currentTab) return;
  // Clear leaves currentTab as it was, so after a refill with fewer tabs the old index can be out
  // of range, with nothing to unfocus.
  if (currentTab >= 0 && currentTab < count) tabs[static_cast<uint64_t>(currentTab)]->OnUnfocus();
  currentTab = tab;
  tabs[static_cast<uint64_t>(currentTab)]->OnFocus();
}

void TabControll::Select(int32_t delta, bool wrap) {
  const int32_t count = static_cast<int32_t>(tabs.GetCount());
  if (count == 0) return;
  // With five tabs and tab 4 current, +1 gives 5: wrapping turns it into 0, otherwise MakeCurrent
  // clamps it back to 4 and nothing changes. An overshoot is not carried over, so +3 from tab 3
  // also wraps to 0.
  int32_t tab = currentTab + delta;
  if (wrap) {
    if (tab < 0) tab = count - 1;
    if (tab >= count) tab = 0;
  }
  MakeCurrent(tab);
}

void TabControll::Update() {
  if (tabs.GetCount() == 0) return;
  uint8_t previous = 0;
  uint8_t next = 0;
  if ((tabFlags & kTabShoulder) != 0) {
    previous |= ReadPadCode(kPadShoulderPrev) | ReadExtAction(kTabExtPrev, kExtKeysAndPad);
    next |= ReadPadCode(kPadShoulderNext) | ReadExtAction(kTabExtNext, kExtKeysAndPad);
  }
  if ((tabFlags & kTabLeftRight) != 0) {
    previous |= ReadPadCode(kTabPadLeft) | ReadExtAction(kTabExtLeft, kExtKeysAndPad);
    next |= ReadPadCode(kTabPadRight) | ReadExtAction(kTabExtRight, kExtKeysAndPad);
  }
  // The repeat bit gates the step and the press bit only decides wrapping, so a repeat without a
  // press stops at the end tab. Previous wins when both directions are down, and either one skips
  // the pointer for this call.
  if ((previous & kKeyRepeat) != 0) {
    Select(-1, (previous & kKeyPressed) != 0);
    return;
  }
  if ((next & kKeyRepeat) != 0) {
    Select(+1, (next & kKeyPressed) != 0);
    return;
  }
  int32_t hit = -1;
  uint32_t state = ReadPointerAt(root, &hit);
  if (hit < 0) return;
  if ((tabFlags & kTabHover) == 0) state &= ~static_cast<uint32_t>(vrx::ui::kMouseMoved);
  if ((tabFlags & kTabClick) == 0) state &= ~static_cast<uint32_t>(vrx::ui::kMouseButtonDown);
  const uint32_t wanted = vrx::ui::kMouseMoved | vrx::ui::kMouseButtonDown;
  if ((state & wanted) == 0 || hit >= static_cast<int32_t>(tabs.GetCount()) || hit == currentTab) return;
  MakeCurrent(hit);
}

void TabControll::SetInputEnable(bool enable) {
  inputEnabled = enable;
  SetMouseInputEnabled(root, enable);
  SetMouseInputEnabled(prevButtonItem, enable);
  SetMouseInputEnabled(nextButtonItem, enable);
}

}  // namespace tenvo::ui

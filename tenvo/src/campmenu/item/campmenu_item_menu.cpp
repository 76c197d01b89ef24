// The item page's object, its opening, the list state with its decisions, the item scripts, the
// close hook and the closing; the common cursor, the key help and the sepith window.
#include "campmenu/item/campmenu_item_menu.h"

#include <cstdio>
#include <new>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_dialogs.h"
#include "campmenu/hub/campmenu_list_ops.h"
#include "campmenu/item/campmenu_item_list.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_tween.h"
#include "core/script/script_value.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "datatable/items/datatable_item.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"
#include "ui/panels/ui_status_list.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kItemPageSeDecided = 10000;
constexpr int32_t kItemPageSeCancelled = 10001;
constexpr int32_t kItemPageSeCursor = 10002;
constexpr int32_t kItemPageSeRefused = 10019;
constexpr float kItemPageCursorGlide = 0.1f;
constexpr float kItemPageKeyDim = 0.5f;
constexpr int32_t kItemPageCursorMotionPlain = 0;
// Bits of an item's `letters`. CanUseItem tests 0x8000 alone, while DecideItem compares both bits
// of the mask: letters 0x8000 may start the item's own script, but 0xC000 & 0xC000 is not 0x8000,
// so that item is usable yet goes to the target choice.
constexpr uint32_t kItemPageUseInMenu = 0x8000;
constexpr uint32_t kItemPageUseMask = 0xC000;
constexpr uint32_t kItemPageDiscardable = 0x1;
constexpr int32_t kItemPageScriptKind = 30;
// "menu_action2", the discard key.
constexpr int32_t kItemPageDiscardAction = 75;
constexpr float kItemPageSepithPitch = 50.0f;
constexpr float kItemPageSepithLastGap = 10.0f;

vmath::Vector3 ItemPageZero() { return vmath::Vector3(0.0f, 0.0f, 0.0f); }

// Picks the items whose key help shows the recipe entry: category 1 with sub-category 3 or 4.
bool ItemPageIsCookKind(const datatable::ItemTableData& item) {
  return item.category == 1 && (item.subCategory == 3 || item.subCategory == 4);
}

// Sets one grey level on all three channels. Null is accepted because callers pass the results of
// layout lookups unchecked.
void ItemPageSetKeyColor(vrx::ui::Item* entry, float value) {
  if (entry != nullptr) entry->color.Set(vmath::Vector3(value, value, value));
}

// Reaches the entry and its direct children only; anything nested deeper keeps its mouse setting.
void ItemPageSetKeyMouse(vrx::ui::Item* entry, bool on) {
  if (entry == nullptr) return;
  ui::SetMouseInputEnabled(entry, on);
  for (vrx::ui::Item* child : entry->children) ui::SetMouseInputEnabled(child, on);
}

}  // namespace

// Fills the handler table by state id, so a new state needs both an enum value and an entry here.
// The ids 13 to 16 are not named by the enum and get no handler from this constructor.
ItemMenu::ItemMenu(CampMenu* hub) : PageMenu(kPageId, hub, kStateClosing, "item") {
  stateMachine.states[kStateCreate] = &StateCreate;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateWaitScript] = &StateWaitCampScript;
  stateMachine.states[kStateItemSelect] = &StateItemSelect;
  stateMachine.states[kStateDiscardConfirm] = &StateDiscardConfirm;
  stateMachine.states[kStateTargetSelectIn] = &StateTargetSelectIn;
  stateMachine.states[kStateUseItem] = &StateUseItem;
  stateMachine.states[kStateTargetSelectOut] = &StateTargetSelectOut;
  stateMachine.states[kStateAfterUse] = &StateAfterUse;
  stateMachine.states[kStateUnlockRecipe] = &StateUnlockRecipe;
  stateMachine.states[kStateStatusRaised] = &StateStatusRaised;
  stateMachine.states[kStateNoEffect] = &StateNoEffect;
  stateMachine.states[kStateItemScript] = &StateItemScript;
  stateMachine.states[kStateCloseScript] = &StateCloseScript;
  stateMachine.states[kStateClose] = &StateClose;
  // The end state has no handler; StateClose and a failed StateCreate both lead here.
  stateMachine.states[kStateFinished] = nullptr;
  // Made here rather than in Build because LoadResources stores the layout id in it. The
  // allocation may give null, so the code below tests the pointer before each use.
  statusList = new (std::nothrow) ui::StatusList();
}

ItemMenu::~ItemMenu() {
  // LoadResources writes the status list's layout id.
  DetachLoadJobs();
  campmenu::DeleteCursorCopies(cursorCopies);
  delete itemList;
  itemList = nullptr;
  // The id lives in the status list, so it is read before the delete; the layout is unregistered
  // only after the list is gone. An id of 0 means nothing was registered.
  const int32_t listLayoutId = statusList != nullptr ? statusList->layoutId : 0;
  delete statusList;
  statusList = nullptr;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance(); ui != nullptr && listLayoutId != 0) {
    ui->UnregisterLayout(listLayoutId);
  }
}

bool ItemMenu::Close() {
  // From a pushed state too: the close runs on the bottom level.
  stateMachine.Reset(kStateClose);
  return true;
}

void ItemMenu::Update(float dt) {
  // Runs in whatever state the page is, once the status list has its menu. The item list is not
  // updated here: StateItemSelect drives it.
  if (statusList != nullptr && statusList->menu != nullptr) statusList->Update(dt);
  PageMenu::Update(dt);
}

void ItemMenu::LoadResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  // An id is kept only once it is ours, so that no destructor drops another's registration.
  if (ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
  // A status list that fails to register does not close the page by itself; StateCreate tests only
  // the page's own layout id.
  if (statusList != nullptr && ui->RegisterLayout(kStatusListLayoutPath, kStatusListLayoutId)) {
    statusList->layoutId = kStatusListLayoutId;
  }
}

// ---- Queries ----

const datatable::ItemTableData* ItemMenu::GetFocusedItem() const {
  const ItemBase* row = itemList != nullptr ? itemList->GetCursorRow() : nullptr;
  return row != nullptr ? row->GetItemParam() : nullptr;
}

// A heading or an empty tab gives no item and so is never usable. UpdateKeyHelp and DecideItem
// both ask this method, which keeps the lit key and the accepted press in agreement.
bool ItemMenu::CanUseItem() const {
  const datatable::ItemTableData* item = GetFocusedItem();
  return item != nullptr && (item->category == 1 || item->category == 2) && (item->letters & kItemPageUseInMenu) != 0;
}

bool ItemMenu::CanDiscardItem() const {
  const datatable::ItemTableData* item = GetFocusedItem();
  savedata::Manager* save = savedata::Manager::GetInstance();
  // The save data counts sepith by its counters and logs an id it keeps no record of.
  return item != nullptr && (item->attributes & kItemPageDiscardable) != 0 && save != nullptr && save->GetItemCount(item->id) > 0;
}

// ---- Clips and cursor ----

void ItemMenu::PlayClip(const char* clip) {
  if (layout != nullptr) layout->PlayAnimationClip(clip);
}

void ItemMenu::PlayHubClip(const char* clip) {
  vrx::ui::Layout* hubLayout = camp != nullptr ? camp->GetLayout() : nullptr;
  if (hubLayout != nullptr) hubLayout->PlayAnimationClip(clip);
}

// False without a layout, so a state that waits for a clip to end moves on instead of waiting
// forever.
bool ItemMenu::IsClipPlaying(const char* clip) const { return layout != nullptr && layout->IsAnimationClipPlaying(clip); }

float ItemMenu::ClipLength(const char* clip) const {
  return layout != nullptr ? vrx::ui::GetAnimationClipLength(*layout, clip) : 0.0f;
}

vmath::Vector3 ItemMenu::GetItemCursorPoint() const {
  return itemList != nullptr ? itemList->GetCursorPoint() : ItemPageZero();
}

vmath::Vector3 ItemMenu::GetStatusCursorPoint() const {
  const ui::StatusList::ListMenu* menu = statusList != nullptr ? statusList->menu : nullptr;
  return menu != nullptr ? GetPivotListCursorPoint(menu->cursorItem) : ItemPageZero();
}

vmath::Vector3 ItemMenu::GetClipCursorPoint(const char* clip, bool atEnd) const {
  if (layout == nullptr || layout->root == nullptr) return GetItemCursorPoint();
  // The list's anchor moved by the clip's offset of "item_list" from where the list rests now.
  const vrx::ui::Item* list = layout->root->Find("item_list", vrx::ui::kFindWholeTree, false);
  const float time = atEnd ? ClipLength(clip) : 0.0f;
  const vmath::Vector3 key = vrx::ui::GetAnimationClipKeyValue(*layout, clip, time, list);
  // The value at the clip's last moment is the reference, so `atEnd` gives an offset of zero. For
  // an opening clip that moves the list's x from -300 to 0, the start gives -300 - 0, a point 300
  // lower in x than the list's cursor point.
  const vmath::Vector3 rest = vrx::ui::GetAnimationClipKeyValue(*layout, clip, ClipLength(clip), list);
  return GetItemCursorPoint() + (key - rest);
}

// The page's cursor and the list's own row cursor are switched together, so neither stays behind
// on an empty tab.
void ItemMenu::SetCursorVisible(bool visible) {
  const float alpha = visible ? 1.0f : 0.0f;
  if (cursor != nullptr) cursor->alpha.Set(alpha);
  if (itemList != nullptr && itemList->cursor != nullptr) itemList->cursor->alpha.Set(alpha);
}

void ItemMenu::SetListInput(bool on) {
  if (itemList != nullptr) itemList->SetInputEnable(on);
}

void ItemMenu::SetStatusInput(bool on) {
  if (statusList != nullptr && statusList->menu != nullptr) statusList->menu->SetInputEnable(on);
}

// Besides serving as the list's cursor callback, this is called directly by Build and
// StateItemScript to bring the help line, status preview, cursor and key help up to date. A
// heading or a missing row sends help id 0.
void ItemMenu::OnItemCursorMoved() {
  const datatable::ItemTableData* item = GetFocusedItem();
  if (camp != nullptr) camp->SetItemHelpText(item != nullptr ? static_cast<int32_t>(item->id) : 0);
  UpdateStatusPreview();
  if (cursor != nullptr) cursor->StartTranslation(GetItemCursorPoint(), kItemPageCursorGlide, vrx::kEasingQuadraticOut);
  UpdateKeyHelp();
}

void ItemMenu::OnTabChanged() {
  const datatable::ItemTableData* item = GetFocusedItem();
  if (camp != nullptr) camp->SetItemHelpText(item != nullptr ? static_cast<int32_t>(item->id) : 0);
  UpdateStatusPreview();
  // The rows have just been replaced, so the cursor jumps to its new place, where a move inside a
  // tab glides over 0.1 seconds.
  if (cursor != nullptr) cursor->translation.Set(GetItemCursorPoint());
  // A tab can be empty, and then there is no row to point at; going back to a filled tab shows the
  // cursors again.
  SetCursorVisible(itemList != nullptr && itemList->GetRowCount() > 0);
  UpdateKeyHelp();
}

void ItemMenu::OnStatusCursorMoved() {
  if (cursor != nullptr) cursor->StartTranslation(GetStatusCursorPoint(), kItemPageCursorGlide, vrx::kEasingQuadraticOut);
  // The sound belongs in this callback, whereas OnItemCursorMoved stays silent because it also
  // runs when no cursor has moved.
  sound::PlaySE(kItemPageSeCursor);
}

// ---- Key help ----

void ItemMenu::SetKeyHelpEnable(bool enabled) {
  // Sets both entries alike without looking at the focused item. Code that dims them for a while
  // has to call UpdateKeyHelp afterwards to get the per-item state back.
  vrx::ui::Item* keys = layout != nullptr ? ui::FindNamedItem(layout->root, "key_help") : nullptr;
  for (const char* name : {"use", "discard"}) {
    vrx::ui::Item* entry = ui::FindChildItem(keys, name);
    ItemPageSetKeyColor(entry, enabled ? 1.0f : kItemPageKeyDim);
    ItemPageSetKeyMouse(entry, enabled);
  }
}

void ItemMenu::UpdateKeyHelp() {
  vrx::ui::Item* keys = layout != nullptr ? ui::FindNamedItem(layout->root, "key_help") : nullptr;
  vrx::ui::Item* recipe = ui::FindChildItem(keys, "recipe");
  // Hidden before anything else, so that the early return for a missing item, and items of other
  // kinds, leave no recipe entry from the previous row.
  ui::ShowItem(recipe, false);
  const datatable::ItemTableData* item = GetFocusedItem();
  if (item == nullptr) {
    SetKeyHelpEnable(false);
    return;
  }
  const bool usable = CanUseItem();
  const bool discardable = CanDiscardItem();
  vrx::ui::Item* use = ui::FindChildItem(keys, "use");
  vrx::ui::Item* discard = ui::FindChildItem(keys, "discard");
  ItemPageSetKeyColor(use, usable ? 1.0f : kItemPageKeyDim);
  ItemPageSetKeyColor(discard, discardable ? 1.0f : kItemPageKeyDim);
  if (ItemPageIsCookKind(*item)) {
    ui::ShowItem(recipe, true);
    const item::Manager* items = item::Manager::GetInstance();
    const bool cooked = items != nullptr && items->GetCookItemFlag(static_cast<int32_t>(item->id));
    if (vrx::ui::Sprite* icon = ui::AsSprite(ui::FindChildItem(recipe, "icon"))) {
      // The scroll picks the icon's picture: x is 1 once the item's cook flag is set, and 0
      // otherwise or without an item manager.
      icon->textureScroll.Set(vrx::Vector2{cooked ? 1.0f : 0.0f, 0.0f});
    }
  }
  ItemPageSetKeyMouse(use, usable);
  ItemPageSetKeyMouse(discard, discardable);
}

// ---- Set-up ----

void ItemMenu::SetupSepithWindow() {
  // Uses the layout without a test: Build calls this, and StateCreate runs Build only after
  // checking the layout and its root.
  vrx::ui::Item* window = ui::FindNamedItem(layout->root, "sepith_window");
  vrx::ui::Item* rowTemplate = ui::FindChildItem(window, "item_template");
  savedata::Manager* save = savedata::Manager::GetInstance();
  // A missing template costs only the sepith rows; the page still opens.
  if (rowTemplate == nullptr) {
    VRX_LOG(3, kMessageItemLayoutMissing, "sepith_window");
    return;
  }
  const vmath::Vector3 at = rowTemplate->translation.current;
  for (int32_t i = 0; i < kSepithRows; ++i) {
    vrx::ui::Item* row = ui::CloneShownItem(rowTemplate);
    if (row == nullptr) continue;
    // Rows are 50 apart, with 10 more before the last. From a template at y 20, row 0 lies at 20,
    // row 6 at 320 and row 7 at 20 + 350 + 10 = 380.
    const float y = at.y + kItemPageSepithPitch * static_cast<float>(i) + (i == kSepithRows - 1 ? kItemPageSepithLastGap : 0.0f);
    row->translation.Set(vmath::Vector3(at.x, y, at.z));
    char name[64];
    std::snprintf(name, sizeof name, "sepith%d", i);
    row->name = name;
    if (vrx::ui::Sprite* icon = ui::AsSprite(ui::FindChildItem(row, "icon"))) {
      icon->textureScroll.Set(vrx::Vector2{static_cast<float>(i), 0.0f});
    }
    // Row i shows item id 310 + i, so the eight rows cover 310 to 317. Without save data the count
    // is 0.
    const uint32_t count = save != nullptr ? save->GetItemCount(kSepithFirst + static_cast<uint32_t>(i)) : 0;
    ui::SetItemNumber(ui::FindChildItem(row, "num"), count);
    window->AddChild(row, nullptr);
  }
}

// Only a missing "item_list" or a failed allocation of the list makes this fail; the other parts
// are optional. The cursor is bound before the list is made because the list's callbacks move it,
// and the list comes before UpdateStatusPreview, which depends on the focused item.
bool ItemMenu::Build() {
  vrx::ui::Item* root = layout->root;
  fade = ui::FindChildItem(root, "fade");
  if (fade != nullptr) fade->alpha.Set(0.0f);
  cursor = ui::FindChildItem(root, "common_cursor");
  if (cursor != nullptr) {
    cursor->SetHidden(false);
    if (vrx::ui::Item* image = ui::FindChildItem(cursor, "image")) image->AddPlugin(new ui::plugin::CursorMotion(kItemPageCursorMotionPlain));
    cursor->alpha.Set(0.0f);
  }
  SetupSepithWindow();
  vrx::ui::Item* listRoot = ui::FindNamedItem(root, "item_list");
  if (listRoot == nullptr) {
    VRX_LOG(3, kMessageItemLayoutMissing, "item_list");
    return false;
  }
  // `itemList` is assigned only when the constructor has returned. A callback fired from inside it
  // still sees null and finds no focused item, which is why OnItemCursorMoved is called again
  // below.
  itemList = new (std::nothrow) ItemListMenu(listRoot, [this] { OnItemCursorMoved(); }, [this] { OnTabChanged(); });
  if (itemList == nullptr) return false;
  itemList->Open(1);
  // Opened but deaf: input stays off until StateItemSelect is entered.
  itemList->SetInputEnable(false);
  OnItemCursorMoved();
  if (statusList != nullptr && statusList->Create()) {
    statusList->SetupItems(camp != nullptr ? camp->charaResources : nullptr, camp != nullptr ? camp->partyListIndex : -1,
                           [this] { OnStatusCursorMoved(); });
    vrx::ui::Item* holder = ui::FindNamedItem(root, "status_list_root");
    if (holder != nullptr) holder->AddChild(statusList->listRoot, nullptr);
  }
  UpdateStatusPreview();
  // Poses the layout at the start of the opening clip, as StateOpen starts playing it only later.
  if (layout != nullptr) layout->ShowAnimationClipStart("in");
  for (const char* clip : {"gear0_loop", "gear1_loop", "gear2_loop"}) PlayClip(clip);
  // The list's callbacks can have made the cursor visible through SetCursorVisible; it is hidden
  // again until StateOpen places it.
  if (cursor != nullptr) cursor->alpha.Set(0.0f);
  return true;
}

// ---- States ----

void ItemMenu::StateCreate(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  self->layout = ui != nullptr && self->layoutId != 0 ? ui->CreateLayout(self->layoutId, kLayoutGroupMask, true) : nullptr;
  // Without its layout the page has nothing to show: it closes.
  if (self->layout == nullptr || self->layout->root == nullptr || !self->Build()) {
    VRX_LOG(3, kMessageItemLayoutMissing, kLayoutPath);
    // Goes straight to the end state, past StateClose, since there is nothing to play a closing
    // clip on.
    self->stateMachine.Reset(kStateFinished);
    return;
  }
  self->stateMachine.ChangeState(kStateOpen);
}

void ItemMenu::StateOpen(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("in");
    self->PlayClip("status_list_in");
    self->PlayHubClip("gear_in");
    if (self->statusList != nullptr && self->statusList->menu != nullptr) {
      self->statusList->Open(0.0f);
      // The status rows are on view from the start but take no input while the item list is in
      // use.
      self->SetStatusInput(false);
    }
    if (self->cursor != nullptr) {
      self->cursor->translation.Set(self->GetClipCursorPoint("in", false));
      self->cursor->StartTranslation(self->GetClipCursorPoint("in", true), self->ClipLength("in"), vrx::kEasingQuadraticOut);
    }
    self->SetCursorVisible(self->itemList != nullptr && self->itemList->GetRowCount() > 0);
  }
  if (self->IsClipPlaying("in")) return;
  // The page the hub left (the top page) fades out first.
  if (self->CountOpenHubPages() != 1) return;
  self->stateMachine.ChangeState(kStateItemSelect);
  // Pushed after the change to kStateItemSelect, so the item selection lies beneath the waiting
  // state and is what a pop returns to.
  if (self->camp != nullptr && self->camp->RunOnCampMenuOpen(kOpenHookTab)) self->stateMachine.PushState(kStateWaitScript);
}

void ItemMenu::StateItemSelect(PageMenu* base, float dt) {
  auto* self = static_cast<ItemMenu*>(base);
  ItemListMenu* list = self->itemList;
  if (list == nullptr) return;
  if (self->IsFirstFrame()) {
    // The page also comes back here after an item was used, discarded or run as a script, so the
    // focused row may be out of date. With `true` the list is rebuilt when no copy is left; this
    // precedes reading the cursor point and row count, which a rebuild can change.
    if (const datatable::ItemTableData* item = self->GetFocusedItem()) list->RefreshItem(item, true);
    list->SetInputEnable(true);
    if (self->cursor != nullptr) self->cursor->StartTranslation(self->GetItemCursorPoint(), kItemPageCursorGlide, vrx::kEasingQuadraticOut);
    self->SetCursorVisible(list->GetRowCount() > 0);
    self->UpdateKeyHelp();
  }
  list->Update(dt);
  // One outcome is handled per frame: a decision goes before a cancel, and a cancel before the
  // discard key.
  if (list->decided) {
    self->DecideItem();
  } else if (list->cancelled) {
    // The list must not react while the close hook runs. StateCloseScript turns input on again if
    // the page stays open.
    list->SetInputEnable(false);
    self->stateMachine.PushState(kStateCloseScript);
    sound::PlaySE(kItemPageSeCancelled);
  } else if ((ui::ReadExtAction(kItemPageDiscardAction, ui::kExtKeysAndPad) & ui::kKeyPressed) != 0) {
    list->SetInputEnable(false);
    if (self->CanDiscardItem()) {
      self->stateMachine.ChangeState(kStateDiscardConfirm);
      sound::PlaySE(kItemPageSeDecided);
    } else {
      list->SetInputEnable(true);
      sound::PlaySE(kItemPageSeRefused);
    }
  }
}

void ItemMenu::DecideItem() {
  // Input comes back at once on a refusal. On success it stays off through the following states,
  // until StateItemSelect is entered again.
  SetListInput(false);
  const datatable::ItemTableData* item = GetFocusedItem();
  if (item == nullptr || !CanUseItem()) {
    SetListInput(true);
    sound::PlaySE(kItemPageSeRefused);
    return;
  }
  const bool hasScript = item->string192 != nullptr && item->string192[0] != '\0';
  // The script path needs all three: a sub-category other than 30, a non-empty script name and use
  // bits of exactly 0x8000. For instance, an item of sub-category 30 with a script and 0x8000
  // still goes to the target choice.
  if (item->subCategory != kItemPageScriptKind && hasScript && (item->letters & kItemPageUseMask) == kItemPageUseInMenu) {
    stateMachine.ChangeState(kStateItemScript);
  } else {
    stateMachine.ChangeState(kStateTargetSelectIn);
  }
  sound::PlaySE(kItemPageSeDecided);
}

void ItemMenu::StateItemScript(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  if (self->IsFirstFrame()) {
    const datatable::ItemTableData* item = self->GetFocusedItem();
    if (item != nullptr && self->camp != nullptr) {
      const uint32_t argument = vrx::script::Value::FromInt(static_cast<int32_t>(item->id)).GetWord();
      // Only a loaded script function runs; any other name runs nothing.
      if (!self->camp->CallCampScript(item->string192, &argument, 1)) VRX_LOG(3, kMessageBadScriptFunction, item->string192);
    }
    // Dims the use and discard entries while the script runs; OnItemCursorMoved restores them
    // below through UpdateKeyHelp.
    self->SetKeyHelpEnable(false);
    // The first frame only starts the script; whether it is still running is asked from the next
    // frame on.
    return;
  }
  if (self->camp != nullptr && self->camp->IsCampScriptRunning()) return;
  // The script may have changed what the page shows, so the help line, preview and key help are
  // refreshed here; the row's counts follow on the first frame of StateItemSelect.
  self->OnItemCursorMoved();
  self->stateMachine.Reset(kStateItemSelect);
}

void ItemMenu::StateCloseScript(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  // Asked again every frame until the hook has an answer.
  switch (self->PollCloseHook()) {
    case CloseHook::kRunning: return;
    case CloseHook::kClose: self->stateMachine.Reset(kStateClose); return;
    case CloseHook::kStay:
      // This state was pushed over kStateItemSelect, so a pop is enough to resume it, with the
      // cursor where it was.
      self->stateMachine.PopState();
      self->SetListInput(true);
      return;
  }
}

void ItemMenu::StateClose(PageMenu* base, float) {
  auto* self = static_cast<ItemMenu*>(base);
  // Close can be called before StateCreate has made a layout; there is then nothing to animate and
  // the page ends at once.
  if (self->layout == nullptr) {
    self->stateMachine.ChangeState(kStateFinished);
    return;
  }
  if (self->IsFirstFrame()) {
    self->PlayClip("out");
    self->PlayClip("status_list_out");
    self->PlayHubClip("gear_out");
    if (self->statusList != nullptr && self->statusList->listRoot != nullptr) {
      // The status rows vanish on the first closing frame instead of lasting until the clip ends.
      self->statusList->listRoot->alpha.Set(0.0f);
      if (self->statusList->menu != nullptr) self->statusList->menu->Close();
    }
    const float length = self->ClipLength("out");
    if (self->cursor != nullptr) {
      self->cursor->translation.Set(self->GetClipCursorPoint("out", false));
      self->cursor->StartTranslation(self->GetClipCursorPoint("out", true), length, vrx::kEasingQuadraticOut);
      // The fade lasts as long as the clip. With a length of 0 the alpha is set directly, so the
      // cursor is hidden either way.
      if (length > 0.0f) {
        self->cursor->alpha.Start(0.0f, length, vrx::kEasingLinear);
      } else {
        self->cursor->alpha.Set(0.0f);
      }
    }
    self->SetListInput(false);
  }
  // Only the page's "out" clip holds the page open; the status list's and the hub's closing clips
  // are not waited for.
  if (self->IsClipPlaying("out")) return;
  self->stateMachine.ChangeState(kStateFinished);
}

}  // namespace tenvo::campmenu

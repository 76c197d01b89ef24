/*
 * Runs the battle's item list, from building its rows out of layout templates to leaving the
 * player's choice for a caller to read. ItemMenu owns the help text and the list; its Open
 * rebuilds the rows and requests the open state, and later updates carry the list through select
 * and close back to idle. Cursor moves come back through OnNotify, which moves the cursor graphic
 * and has the owner replace the help text. The choice stands in result and decidedItem as soon as
 * selection ends, while finished waits for the fade out.
 */
#include "battleflow/hud/battleflow_item_menu.h"

#include <algorithm>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/templates/vrx_array.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::battle {
namespace {

constexpr float kItemMenuGreyRow = 0.5f;
constexpr float kItemMenuGreyText = 195.0f / 255.0f;
constexpr float kItemMenuTextRed = 26.0f / 255.0f;
constexpr float kItemMenuTextDark = 1.0f / 255.0f;
constexpr int32_t kItemMenuCursorMotion = 0;
constexpr int32_t kItemMenuArrowMotion = 2;
constexpr int32_t kItemMenuDirectChild = 1;

// A null parent returns null without a log, so one missing item is not reported again for the
// parts looked up beneath it.
vrx::ui::Item* ItemMenuFind(vrx::ui::Item* parent, const char* name, int32_t depth = vrx::ui::kFindWholeTree) {
  vrx::ui::Item* found = parent != nullptr ? parent->Find(name, depth, false) : nullptr;
  if (found == nullptr && parent != nullptr) {
    vrx::DebugPrint(3, __FILE__, __LINE__, "アイテムメニューのアイテムが見つかりません(%s) btl_hud.lay を確認してください", name);
  }
  return found;
}
// The silent search, for parts whose absence the callers accept; on copied rows a log here would
// repeat for row after row.
vrx::ui::Item* ItemMenuPart(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}
// The type hash is compared before the cast, so a layout item of another kind comes back as null
// and callers need a single check.
template <typename T>
T* ItemMenuKind(vrx::ui::Item* item, uint32_t typeHash) {
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<T*>(item) : nullptr;
}
void ItemMenuShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}
void ItemMenuIcon(vrx::ui::Item* item, uint32_t icon) {
  // Passing the sprite's present width and height keeps the layout's size whatever icon is set.
  if (auto* sprite = ItemMenuKind<vrx::ui::Sprite>(item, vrx::ui::kSpriteTypeHash)) {
    sprite->SetIcon(icon, sprite->width, sprite->height);
  }
}
bool ItemMenuHasEffect(const datatable::ItemTableData& row, uint16_t effect) {
  for (const datatable::ItemEffect& entry : row.effects) {
    if (entry.id == effect) return true;
  }
  return false;
}
const datatable::ItemTable* ItemMenuTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetItemTable() : nullptr;
}
void ItemMenuFade(vrx::ui::Item* item, float alpha) {
  if (item != nullptr) item->alpha.Start(alpha, ItemMenu::kFadeSeconds, vrx::kEasingLinear);
}
// A missing item counts as faded, otherwise StateOpen and StateClose would wait forever on a null
// root.
bool ItemMenuFadeDone(const vrx::ui::Item* item) { return item == nullptr || item->alpha.IsFinished(); }

}  // namespace

// ---- Rows ----

ItemMenu::MenuItem::MenuItem(const datatable::ItemTableData* row, vrx::ui::Item* rowTemplate,
                             bool levelExperienceLocked)
    : item(row) {
  root = ui::CloneShownItem(rowTemplate);
  if (root == nullptr || item == nullptr) return;
  ItemMenuIcon(ItemMenuPart(root, "icon"), item->icon);
  name = ItemMenuKind<vrx::ui::Text>(ItemMenuPart(root, "name"), vrx::ui::kTextTypeHash);
  if (name != nullptr) name->SetText(item->name != nullptr ? item->name : "");
  // The first generated skill with this item's id supplies both icons; an item without one has
  // them hidden.
  const datatable::SkillParam* skill = nullptr;
  if (const datatable::ItemTable* items = ItemMenuTable()) {
    for (const datatable::ItemSkillParam& generated : items->GetItemSkills()) {
      if (generated.itemId == item->id) {
        skill = &generated.skill;
        break;
      }
    }
  }
  vrx::ui::Item* effectIcon = ItemMenuPart(root, "eff_icon");
  vrx::ui::Item* rangeIcon = ItemMenuPart(root, "range_icon");
  ItemMenuShow(effectIcon, skill != nullptr);
  ItemMenuShow(rangeIcon, skill != nullptr);
  if (skill != nullptr) {
    ItemMenuIcon(effectIcon, skill->icon);
    ItemMenuIcon(rangeIcon, skill->GetRangeIconId());
  }
  num = ItemMenuKind<vrx::ui::Number>(ItemMenuPart(root, "num"), vrx::ui::kNumberTypeHash);
  savedata::Manager* save = savedata::Manager::GetInstance();
  // The count is read once, at construction. It is up to date on opening because ItemMenu::Open
  // rebuilds the rows.
  if (num != nullptr) num->SetValue(save != nullptr ? static_cast<int32_t>(save->GetItemCount(item->id)) : 0);
  // A locked experience item stays in the list, greyed and not selectable, but without
  // kFlagSkipped, so its help text can still be shown. Rows that are not locked skip Refresh here
  // and keep the template's colours.
  if (levelExperienceLocked && ItemMenuHasEffect(*item, kEffectLevelExperience)) {
    flags = kFlagNotSelectable | kFlagGreyed;
    Refresh();
  }
  const item::Manager* items = item::Manager::GetInstance();
  ItemMenuShow(ItemMenuPart(root, "recipe_learn"),
               items != nullptr && items->GetCookItemFlag(static_cast<int32_t>(item->id)));
}

ItemMenu::MenuItem::~MenuItem() { ui::DeleteItem(root); }

// Derives the look from flags alone, so it has to run again after they change. Greyed rows get a
// 0.5 shade and light grey text (195/255, about 0.76); others get full shade and a very dark red.
void ItemMenu::MenuItem::Refresh() {
  if (root == nullptr) return;
  const bool greyed = (flags & kFlagGreyed) != 0;
  const float shade = greyed ? kItemMenuGreyRow : 1.0f;
  root->color.Set(vmath::Vector3(shade, shade, shade));
  root->SetMouseControlEnabled((flags & kFlagSkipped) == 0);
  const vmath::Vector3 text = greyed ? vmath::Vector3(kItemMenuGreyText, kItemMenuGreyText, kItemMenuGreyText)
                                     : vmath::Vector3(kItemMenuTextRed, kItemMenuTextDark, kItemMenuTextDark);
  if (name != nullptr) name->SetTextColor(text.x, text.y, text.z);
  if (num != nullptr) num->color.Set(text);
}

ItemMenu::SeparatorItem::SeparatorItem(vrx::ui::Item* separatorTemplate, uint8_t category) {
  // Set before the copy is made, so a separator whose template is missing still counts as skipped
  // in CursorItem and SetHelpText.
  flags = kFlagSkipped;
  root = ui::CloneShownItem(separatorTemplate);
  if (root == nullptr) return;
  const datatable::ItemTable* items = ItemMenuTable();
  const datatable::ItemKindParam2* kind = items != nullptr ? items->FindKindParam(category) : nullptr;
  auto* text = ItemMenuKind<vrx::ui::Text>(ItemMenuPart(root, "kind"), vrx::ui::kTextTypeHash);
  if (text != nullptr && kind != nullptr) text->SetText(kind->text != nullptr ? kind->text : "");
  Refresh();
}

ItemMenu::SeparatorItem::~SeparatorItem() { ui::DeleteItem(root); }

// ---- The list ----

ItemMenu::ListMenu::ListMenu(ItemMenu* newOwner, vrx::ui::Item* menuRoot) : owner(newOwner) {
  // The machine is complete before SetupList can fail and end the constructor, so Update has valid
  // states to run even for a menu without rows.
  machine.user = this;
  machine.states[kStateIdle] = StateIdle;
  machine.states[kStateOpen] = StateOpen;
  machine.states[kStateSelect] = StateSelect;
  machine.states[kStateClose] = StateClose;
  machine.Reset(kStateIdle);
  if (!SetupList(menuRoot, kVisibleRows, kRowPitch)) {
    if (menuRoot != nullptr) VRX_LOG(3, "battle item menu: \"item_menu\" has no \"items\"; the menu stays empty");
    return;
  }
  topMargin = 1;
  bottomMargin = 1;
  selectCursor = ItemMenuFind(menuRoot, "select_cursor");
  scrollArrow = ItemMenuFind(menuRoot, "scroll_arrow");
  if (vrx::ui::Item* cursor = ItemMenuPart(selectCursor, "cursor")) {
    cursor->AddPlugin(new ui::plugin::CursorMotion(kItemMenuCursorMotion));
  }
  if (vrx::ui::Item* cursor = ItemMenuPart(scrollArrow, "cursor")) {
    cursor->AddPlugin(new ui::plugin::CursorMotion(kItemMenuArrowMotion));
  }
  SetMouseWheelItem(ItemMenuFind(menuRoot, "window", kItemMenuDirectChild));
  BindScrollArrow(scrollArrow);
  // At rest from the start: the menu's root hides.
  machine.Update(0.0f);
}

ItemMenu::ListMenu::~ListMenu() { ClearItems(); }

// `keep` points into the item table, not at a row, so it can still be compared after ClearItems.
// Without the table, the save data or a root the list is left empty.
void ItemMenu::ListMenu::BuildList(const datatable::ItemTableData* keep) {
  ClearItems();
  const datatable::ItemTable* items = ItemMenuTable();
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (items == nullptr || save == nullptr || root == nullptr) return;
  vrx::ui::Item* rowTemplate = ItemMenuFind(root, "item_template", kItemMenuDirectChild);
  vrx::ui::Item* separatorTemplate = ItemMenuFind(root, "separator_template");
  vrx::Array<const datatable::ItemTableData*> listed;
  for (uint32_t i = 0; i < items->GetItemCount(); ++i) {
    // The rows and decidedItem hold pointers to these table entries, so the table must outlive
    // them.
    const datatable::ItemTableData& row = items->GetItem(i);
    // The save data logs an id it holds no record for and counts it as none.
    if (save->GetItemCount(row.id) == 0) continue;
    if ((row.letters & kFlagNeverListed) != 0 || row.subCategory == kCategoryHidden) continue;
    if ((row.letters & kFlagUsableInBattle) == 0) continue;
    listed.PushBack(&row);
  }
  // By category, then by list order; equals keep the table's order.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const datatable::ItemTableData* a, const datatable::ItemTableData* b) {
                     // Category has to be the first key: the loop below spots a new group just by
                     // comparing with the previous row. Category and key pairs (2,5), (1,9), (2,1)
                     // come out as (1,9), (2,1), (2,5).
                     if (a->subCategory != b->subCategory) return a->subCategory < b->subCategory;
                     return a->sortKey < b->sortKey;
                   });
  const Manager* battles = Manager::GetInstance();
  // Experience items are open to use only when the battle's start flags include kEscapeAllowed and
  // none has been applied yet; having no battle manager locks them too.
  const bool experienceLocked =
      battles == nullptr || (battles->startFlags & TurnBattleStartFlag::kEscapeAllowed) == 0 ||
      battles->experienceItemApplied != 0;
  // Sorted categories 1, 1, 3 give separator, item, item, separator, item. Starting from 0 means a
  // group of category 0 gets no separator.
  uint8_t previous = 0;
  int32_t kept = -1;
  for (const datatable::ItemTableData* row : listed) {
    if (row->subCategory != previous) {
      AddItem(new SeparatorItem(separatorTemplate, row->subCategory));
      previous = row->subCategory;
    }
    // Taken before AddItem, so the count equals the index the row is about to get, separators
    // included: after a separator and one item, the next item is row 2. An item used up since is
    // not listed, and kept stays -1.
    if (row == keep) kept = GetRowCount();
    AddItem(new MenuItem(row, rowTemplate, experienceLocked));
  }
  if (GetRowCount() == 0) return;
  if (kept >= 0) {
    SetCursorIndex(kept, -1, false);
  } else {
    // Row 0 is normally a separator, hence the search forward; std::max turns a negative result
    // into row 0.
    SetCursorIndex(std::max(FindSelectableRow(0, 1, false), 0), 0, false);
  }
}

// The skipped flag is tested before the cast because a separator has no item to return. An empty
// list gives null as well.
const datatable::ItemTableData* ItemMenu::ListMenu::CursorItem() const {
  const ui::ListMenuItem* row = GetCursorItem();
  return row != nullptr && (row->flags & ui::ListMenuItem::kFlagSkipped) == 0 ? static_cast<const MenuItem*>(row)->item
                                                                             : nullptr;
}

void ItemMenu::ListMenu::Close() {
  // Requests in other states are ignored. Closing this way leaves result at the kResultNone set by
  // Open, which tells it apart from a cancel or a decision.
  if (machine.GetCurrentState() == kStateSelect) machine.ChangeState(kStateClose);
}

// Replaces the base update with the machine; the base's own Update runs from StateSelect alone, so
// the list is not navigated while fading.
void ItemMenu::ListMenu::Update(float dt) { machine.Update(dt); }

void ItemMenu::ListMenu::OnNotify(int32_t kind) {
  if (kind == kNotifyCursorMoved) {
    MoveSelectCursor(kCursorGlide);
    owner->SetHelpText(GetCursorItem());
    sound::PlaySE(kSoundCursor);
  } else if (kind == kNotifyRefused) {
    sound::PlaySE(kSoundRefuse);
  }
}

void ItemMenu::ListMenu::MoveSelectCursor(float time) {
  if (selectCursor == nullptr) return;
  const float y = GetCursorOffsetY();
  const vmath::Vector3 at = selectCursor->translation.current;
  // With no time to glide, the current position is written directly, so the cursor does not show
  // at its old row first.
  if (time <= 0.0f) selectCursor->translation.current = vmath::Vector3(at.x, y, at.z);
  selectCursor->StartTranslation(vmath::Vector3(at.x, y, at.z), time, vrx::kEasingQuadraticOut);
}

void ItemMenu::ListMenu::SetInputWanted(bool wanted) {
  if (inputEnabled == wanted) return;
  inputEnabled = wanted;
  UpdateInputState();
}

void ItemMenu::ListMenu::StateIdle(ListMenu* self, float) {
  // A frame count of 0 marks the first run after a state change; the states use it as their entry
  // step.
  if (self->machine.GetFramesInState() == 0 && self->root != nullptr) self->root->SetHidden(true);
}

void ItemMenu::ListMenu::StateOpen(ListMenu* self, float) {
  if (self->machine.GetFramesInState() != 0) {
    // Waits for the fade and for the script thread, on which the entry step started the opening
    // hook, so selection does not begin while that script runs.
    if (ItemMenuFadeDone(self->root) && !IsBattleSystemThreadBusy()) self->machine.ChangeState(kStateSelect);
    return;
  }
  sound::PlaySE(kSoundOpen);
  const bool hasRows = self->GetRowCount() > 0;
  ItemMenuShow(self->selectCursor, hasRows);
  vrx::ui::Item* bar = ItemMenuPart(self->root, "scroll_bar");
  ItemMenuShow(self->scrollArrow, bar != nullptr && !bar->IsHidden());
  self->Open(kOpenFlags);
  // Comes after the base's Open; StateSelect turns input back on in its first frame.
  self->SetInputWanted(false);
  self->MoveSelectCursor(0.0f);
  if (hasRows) self->owner->SetHelpText(self->GetCursorItem());
  ItemMenuFade(self->root, 1.0f);
  RunBattleSystemHook(kOpenHook);
}

void ItemMenu::ListMenu::StateSelect(ListMenu* self, float dt) {
  if (self->machine.GetFramesInState() == 0) {
    // Cleared on entry, or a decision left from the last opening would close the menu at once.
    self->decided = self->cancelled = false;
    self->SetInputWanted(true);
  }
  self->ListMenuBase::Update(dt);
  // Cancel is tested first, so it wins if both flags are set in one frame.
  if (self->cancelled) {
    sound::PlaySE(kSoundCancel);
    self->result = kResultCancelled;
    self->machine.ChangeState(kStateClose);
  } else if (self->decided) {
    sound::PlaySE(kSoundDecide);
    self->result = kResultDecided;
    self->decidedItem = self->CursorItem();
    self->machine.ChangeState(kStateClose);
  }
}

void ItemMenu::ListMenu::StateClose(ListMenu* self, float) {
  if (self->machine.GetFramesInState() == 0) {
    sound::PlaySE(kSoundOpen);
    ItemMenuFade(self->root, 0.0f);
    return;
  }
  if (!ItemMenuFadeDone(self->root)) return;
  // Raised after the fade out, later than result; the idle state then hides the root.
  self->finished = true;
  self->OnNotify(kNotifyClosed);
  self->machine.ChangeState(kStateIdle);
}

// ---- The menu ----

ItemMenu::ItemMenu(vrx::ui::Item* itemMenu) : list(this, itemMenu) {
  // The list was given this menu's pointer before helpText was bound; the idle step its
  // constructor runs does not use the owner.
  helpText = ItemMenuKind<vrx::ui::Text>(ItemMenuPart(ItemMenuFind(itemMenu, "explain"), "text"), vrx::ui::kTextTypeHash);
}

ItemMenu::~ItemMenu() = default;

// Both are compared because a requested change may not have taken effect yet: after Open asks for
// kStateOpen, a second call must not rebuild the rows.
bool ItemMenu::AtRest() const { return list.GetState() == kStateIdle && list.machine.GetRequestedState() == kStateIdle; }

void ItemMenu::Update(float dt) {
  list.Update(dt);
  // Checked after the list's update, so a remembered opening starts as soon as the close has
  // settled.
  if (openPending_ && AtRest()) Open(pendingKeepCursor_);
}

void ItemMenu::Open(bool keepCursor) {
  if (helpText != nullptr) helpText->SetText("");
  if (!AtRest()) {
    if (list.GetState() == kStateClose || list.machine.GetRequestedState() == kStateClose) {
      // A call during the close is remembered, the latest keepCursor winning. The old result is
      // cleared now so it is not taken for the new opening's, while decidedItem stays for the
      // deferred BuildList.
      openPending_ = true;
      pendingKeepCursor_ = keepCursor;
      list.result = kResultNone;
    }
    return;
  }
  openPending_ = false;
  // Must read decidedItem before the next line clears it.
  list.BuildList(keepCursor ? list.decidedItem : nullptr);
  list.decidedItem = nullptr;
  list.result = kResultNone;
  list.machine.ChangeState(kStateOpen);
}

void ItemMenu::SetHelpText(const ui::ListMenuItem* row) {
  // Rejecting skipped rows here is what makes the cast below valid; the text then stays as it was.
  if (row == nullptr || helpText == nullptr || (row->flags & ui::ListMenuItem::kFlagSkipped) != 0) return;
  const datatable::ItemTableData* item = static_cast<const MenuItem*>(row)->item;
  const item::Manager* items = item::Manager::GetInstance();
  if (item == nullptr || items == nullptr) return;
  item::HelpText text;
  items->BuildItemHelpText(item, text, kHelpMode);
  helpText->SetText(text.CStr());
}

}  // namespace tenvo::battle

/*
 * Runs the camp menu's equipment page as a table of states, from waiting for the layout to playing
 * the closing clip. A slot chosen in the slot list opens an item list, and an item that is out of
 * stock leads on to a list of members to take it from. Cursor callbacks move one shared cursor and
 * fill the status panel's preview, while the states make the real changes through item::Manager
 * and then call RefreshAfterChange. The slot, item and wearer in question are read from the lists'
 * cursor rows, so those lists must stay set up until the change is done. Build creates the lists,
 * and the states after StateOpen rely on its success.
 */
#include "campmenu/equip/campmenu_equip_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string_view>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/equip/campmenu_equip_lists.h"
#include "campmenu/equip/campmenu_equip_rules.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_list_ops.h"
#include "campmenu/hub/campmenu_page_dialog.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/math/vrx_tween.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "item/item_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/panels/ui_plugin.h"
#include "ui/panels/ui_status_panel.h"

namespace tenvo::campmenu {
namespace {

constexpr uint32_t kEquipPageSlotListOpen = 0x801;
constexpr uint32_t kEquipPageSubListOpen = ui::ListMenuBase::kOpenCancellable;
constexpr int32_t kEquipPageRemoveAction = 74;      // "menu_action1"
constexpr int32_t kEquipPageAutoEquipAction = 76;   // "menu_action3"
// Passed to StartTranslation where MoveCursorToClip passes a clip's length, so it is in the same
// unit of time.
constexpr float kEquipPageGlide = 0.1f;
constexpr float kEquipPageFadeTime = 0.1f;
// Strength of the screen fade behind the questions and messages; FadeScreen(0.0f) takes it away
// again.
constexpr float kEquipPageFadeAlpha = 0.25f;
constexpr float kEquipPageDim = 0.5f;
constexpr uint32_t kEquipPageChoiceFlags = 0x801D;
constexpr uint32_t kEquipPagePlainFlags = 0x8001;
constexpr float kEquipPageAutoEquipY = 350.0f;
// The choice menu is created in this slot and looked up in it again on later frames, so both uses
// must share the constant.
constexpr uint32_t kEquipPageChoiceSlot = 0;

constexpr int32_t kEquipPageSeDecided = 10000;
constexpr int32_t kEquipPageSeCancelled = 10001;
constexpr int32_t kEquipPageSeChanged = 10004;
constexpr int32_t kEquipPageSeRefused = 10019;
// Besides slots 1 and 2, this serves changes that are not tied to one slot's sound: auto-equip and
// taking an item over from its wearer.
constexpr int32_t kEquipPageSeArmour = 10024;

constexpr char kEquipPageStockFullKey[] = "TXT_CAMP_EQUIP_REMOVE_ITEM_MAX";
constexpr char kEquipPageAutoEquipKey[] = "TXT_CAMP_EQUIP_AUTO_EQUIP";
// The auto-equip menu's rows: the text key's hash and the row id (0-3 the modes of AutoEquip).
struct EquipPageAutoRow {
  uint32_t keyHash;
  int32_t id;
};
// The menu shows the rows in this order, but the id decides what happens, so rows can be reordered
// as long as each keeps its id.
constexpr EquipPageAutoRow kEquipPageAutoRows[] = {
    {0xDE9B88EDu, 0}, {0xAA5E70F0u, 1}, {0x41C095B3u, 2}, {0x47E0826Bu, 3}, {0x297E5238u, 4}};

void EquipPageInput(ui::ListMenuBase* list, bool on) {
  if (list != nullptr) list->SetInputEnable(on);
}

// Sets only the colour, the same value in all three channels. Input is not touched here;
// SetKeyHelpEnabled switches it separately.
void EquipPageGrey(vrx::ui::Item* item, bool bright) {
  const float value = bright ? 1.0f : kEquipPageDim;
  if (item != nullptr) item->color.Set(vmath::Vector3(value, value, value));
}

bool EquipPagePressed(int32_t action) {
  return (ui::ReadExtAction(action, ui::kExtKeysAndPad) & ui::kKeyPressed) != 0;
}

const item::Manager* EquipPageItems() { return item::Manager::GetInstance(); }

// Gives null without a game UI, which StateAutoEquipMenu treats as a cancelled choice.
ui::Menu* EquipPageChoiceMenu() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->GetMenu(kEquipPageChoiceSlot) : nullptr;
}

// Gives 0, meaning no item, for a missing record or a slot beyond the shown ones, so callers may
// pass the cursor's slot unchecked.
uint32_t EquipPageItemOf(const battle::Status* record, uint32_t slot) {
  return record != nullptr && slot < kShownEquipSlots ? record->equip[slot] : 0;
}

}  // namespace

// A null hub is accepted: the frame then gets party list index -1. Each state index needs its
// handler here, since the rest of the page switches states by index.
EquipMenu::EquipMenu(CampMenu* hub)
    : PageMenu(kPageId, hub, kStateClosing, "equipment"), frame(hub != nullptr ? hub->partyListIndex : -1), modelView(hub) {
  stateMachine.states[kStateInit] = &StateInit;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateWaitOpenScript] = &StateWaitOpenScript;
  stateMachine.states[kStateSlotSelect] = &StateSlotSelect;
  stateMachine.states[kStateRemoveEquip] = &StateRemoveEquip;
  stateMachine.states[kStateItemListIn] = &StateItemListIn;
  stateMachine.states[kStateItemSelect] = &StateItemSelect;
  stateMachine.states[kStateItemListOut] = &StateItemListOut;
  stateMachine.states[kStateEquipItem] = &StateEquipItem;
  stateMachine.states[kStateUnequipItem] = &StateUnequipItem;
  stateMachine.states[kStateCharaListIn] = &StateCharaListIn;
  stateMachine.states[kStateCharaSelect] = &StateCharaSelect;
  stateMachine.states[kStateCharaListOut] = &StateCharaListOut;
  stateMachine.states[kStateAutoEquipMenu] = &StateAutoEquipMenu;
  stateMachine.states[kStateSwapConfirm] = &StateSwapConfirm;
  stateMachine.states[kStateStockFullMessage] = &StateStockFullMessage;
  stateMachine.states[kStateCloseRequest] = &StateCloseRequest;
  stateMachine.states[kStateClose] = &StateClose;
  // The end state has no handler, and Update leaves the model view alone once it is reached.
  stateMachine.states[kStateFinished] = nullptr;
}

EquipMenu::~EquipMenu() {
  // LoadResources writes the strip and the panels.
  DetachLoadJobs();
  // Does nothing unless dialogOpen_ says that this page has a dialog up.
  CloseDialogs();
  // The page owns all four lists. Three of them hold callbacks that capture this page, so they
  // must not outlive it. Deleting null is harmless, which covers a page whose Build never ran or
  // stopped halfway.
  delete slotListA;
  slotListA = nullptr;
  delete slotListB;
  slotListB = nullptr;
  delete itemList;
  itemList = nullptr;
  delete charaList;
  charaList = nullptr;
}

// Returns before anything is shown: StateInit still has to wait for the load and build the lists.
bool EquipMenu::Open() {
  stateMachine.Reset(kStateInit);
  return true;
}

bool EquipMenu::Close() {
  RequestClose();
  return true;
}

// Called from StateInit, from Close and from the pushed StateCloseRequest, so it sets the state
// outright instead of popping back to a caller.
void EquipMenu::RequestClose() { stateMachine.Reset(kStateClose); }

void EquipMenu::Update(float dt) {
  PageMenu::Update(dt);
  // Read after the base update, so that a change to the closing state made there already counts in
  // this frame.
  const int32_t state = GetState();
  if (state == kStateClose || state == kStateFinished) return;
  // Dragging turns the model only while the slot list takes input. StateSlotSelect switches that
  // input off before it opens the item list, which stops the turning too.
  modelView.Update(dt, slotListA != nullptr && slotListA->inputEnabled ? EquipModelView::MouseTurn::kDrag
                                                                        : EquipModelView::MouseTurn::kOff);
  chrId = modelView.chrId;
}

// If the UI manager is missing or the registration fails, layoutId is not set here; StateInit
// takes 0 as having no layout and closes the page.
void EquipMenu::LoadResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  // An id is kept only once it is ours, so that the destructor never drops another's registration.
  if (ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
  frame.Load(kTabLayoutId, kPanelLayoutId, kPreviousPanelLayoutId);
}

int32_t EquipMenu::GetSelectedChara() const { return frame.GetSelectedChara(); }

// Answers 0 without a slot list, which is also a real slot number. Code that indexes an equip
// array with the result checks it against kShownEquipSlots first.
uint32_t EquipMenu::GetCursorSlot() const { return slotListA != nullptr ? slotListA->GetCursorSlot() : 0; }

// Slot 0 and the pair 3 and 4 have sounds of their own and every other slot shares one: slot 2
// gives 10024, slot 4 gives 10026.
int32_t EquipMenu::GetEquipSound(uint32_t slot) {
  if (slot == 0) return 10023;
  if (slot == 3 || slot == 4) return 10026;
  return kEquipPageSeArmour;
}

bool EquipMenu::CanChange() const {
  return CanChangeEquip(camp != nullptr ? camp->partyListIndex : -1, GetSelectedChara());
}

// Unlike CanChange, the answer depends on the slot under the cursor, so it has to be asked again
// after each cursor move.
bool EquipMenu::CanRemove() const {
  return CanRemoveEquip(camp != nullptr ? camp->partyListIndex : -1, GetSelectedChara(), GetCursorSlot());
}

// A missing item is logged and comes back as null. A null parent is accepted as well, so a search
// inside an item that was itself not found is logged in the same way.
vrx::ui::Item* EquipMenu::FindNeeded(vrx::ui::Item* within, const char* name, int32_t depth) {
  vrx::ui::Item* item = within != nullptr ? within->Find(name, depth, false) : nullptr;
  if (item == nullptr) VRX_LOG(3, kMessageEquipItemMissing, name);
  return item;
}

void EquipMenu::PlayClip(const char* clip) {
  if (layout != nullptr) layout->PlayAnimationClip(clip);
}

// Without a layout the answer is false, so a state that waits for a clip moves on instead of
// waiting forever.
bool EquipMenu::IsClipPlaying(const char* clip) { return layout != nullptr && layout->IsAnimationClipPlaying(clip); }

// ---- The common cursor ----

vmath::Vector3 EquipMenu::GetListCursorTarget(const vrx::ui::Item* root, const vmath::Vector3& cursor) const {
  return campmenu::GetListCursorTarget(layout, root, cursor);
}

// Adds the offset that the clip gives the list's root at this time to the cursor's place in the
// list. With a cursor at (10, 40, 0) and a root that the clip has at (300, 0, 0), the target is
// (310, 40, 0). An unknown clip name or a missing list gives the zero vector.
vmath::Vector3 EquipMenu::GetClipCursorTarget(const char* clip, float time) const {
  const vrx::ui::Item* root = nullptr;
  vmath::Vector3 cursor(0.0f);
  const std::string_view name(clip);
  if ((name == "in" || name == "out") && slotListA != nullptr) {
    root = equipRoot_;
    cursor = slotListA->GetCursorPosition();
  } else if (name == "item_list_in" && itemList != nullptr) {
    root = itemListRoot_;
    cursor = itemList->GetCursorPosition();
  } else if (name == "equip_chara_list_in" && charaList != nullptr) {
    root = charaListRoot_;
    cursor = charaList->GetCursorPosition();
  }
  if (root == nullptr || layout == nullptr) return vmath::Vector3(0.0f);
  return cursor + vrx::ui::GetAnimationClipKeyValue(*layout, clip, time, root);
}

// Aims at the place the list will have when the clip ends and takes exactly the clip's length, so
// cursor and list arrive together. The list must be set up first, because its cursor position goes
// into the target.
void EquipMenu::MoveCursorToClip(const char* clip) {
  if (commonCursor == nullptr || layout == nullptr) return;
  const float length = vrx::ui::GetAnimationClipLength(*layout, clip);
  commonCursor->StartTranslation(GetClipCursorTarget(clip, length), length, vrx::kEasingQuadraticOut);
}

// ---- Callbacks of the lists ----

void EquipMenu::OnEquipCursorChanged() {
  if (slotListA == nullptr) return;
  if (camp != nullptr) camp->SetItemHelpText(static_cast<int32_t>(slotListA->GetCursorItemId()));
  if (commonCursor != nullptr) {
    commonCursor->StartTranslation(GetListCursorTarget(equipRoot_, slotListA->GetCursorPosition()), kEquipPageGlide,
                                   vrx::kEasingQuadraticOut);
  }
  // There is no candidate item here, so the saved values stay as they are and UpdateParams gets
  // false; the two preview callbacks below pass true.
  if (frame.panel != nullptr) {
    frame.panel->SaveBaseStatus();
    frame.panel->UpdateParams(false);
  }
  // Whether the slot can be emptied changes with the cursor, so the key help is tinted anew on
  // each move.
  ColorKeyHelp();
}

void EquipMenu::OnItemCursorChanged() {
  if (itemList == nullptr) return;
  const ItemListItem* row = itemList->GetCursorRow();
  // A row without table data counts as item 0, and the preview then shows the slot empty.
  const uint32_t candidate = row != nullptr && row->row != nullptr ? row->row->id : 0;
  if (camp != nullptr) camp->SetItemHelpText(static_cast<int32_t>(candidate));
  if (commonCursor != nullptr) {
    commonCursor->StartTranslation(GetListCursorTarget(itemListRoot_, itemList->GetCursorPosition()), kEquipPageGlide,
                                   vrx::kEasingQuadraticOut);
  }
  if (frame.panel == nullptr) return;
  // The order is save, replace one slot, update. A candidate written before the save could be
  // overwritten by it, and one written after the update would not be in the numbers shown.
  frame.panel->SaveBaseStatus();
  const uint32_t slot = GetCursorSlot();
  if (slot < kShownEquipSlots) frame.panel->baseStatus.equip[slot] = candidate;
  frame.panel->UpdateParams(true);
}

void EquipMenu::OnCharaCursorChanged() {
  if (charaList == nullptr) return;
  if (commonCursor != nullptr) {
    commonCursor->StartTranslation(GetListCursorTarget(charaListRoot_, charaList->GetCursorPosition()), kEquipPageGlide,
                                   vrx::kEasingQuadraticOut);
  }
  if (frame.panel == nullptr || itemList == nullptr) return;
  const ItemListItem* candidateRow = itemList->GetCursorRow();
  const uint32_t candidate = candidateRow != nullptr && candidateRow->row != nullptr ? candidateRow->row->id : 0;
  const CharaListItem* wearer = charaList->GetCursorRow();
  // The selected member may be the wearer, with the item in another slot. With the item in slot 3
  // and the cursor on slot 4, the preview sets slot 3 to 0 and slot 4 to the item, so it is not
  // counted twice.
  if (wearer != nullptr && !wearer->IsBackRow() && wearer->chrId == GetSelectedChara()) {
    // The member's own item leaves its other slot: the preview shows that slot emptied.
    int32_t leaving = -1;
    for (uint64_t i = 0; slotListA != nullptr && i < slotListA->rows.GetCount(); ++i) {
      const auto* slotRow = static_cast<const EquipListItem*>(slotListA->rows[i]);
      if (slotRow->itemId == candidate) {
        leaving = static_cast<int32_t>(slotRow->slot);
        break;
      }
    }
    // If the slot list has no row with the item, the panel is left untouched, as nothing has been
    // saved yet.
    if (leaving < 0) return;
    frame.panel->SaveBaseStatus();
    frame.panel->baseStatus.equip[leaving] = 0;
  } else {
    frame.panel->SaveBaseStatus();
  }
  // Written after the leaving slot was cleared, so the candidate wins if both are the same slot.
  const uint32_t slot = GetCursorSlot();
  if (slot < kShownEquipSlots) frame.panel->baseStatus.equip[slot] = candidate;
  frame.panel->UpdateParams(true);
}

// ---- Helpers ----

void EquipMenu::ColorKeyHelp() {
  if (keyHelp == nullptr) return;
  // This changes the tint alone. The keys are still read in StateSlotSelect, which asks CanRemove
  // and CanChange again and refuses with a sound.
  EquipPageGrey(keyHelp->Find("remove", 1, false), CanRemove());
  EquipPageGrey(keyHelp->Find("auto_equip", 1, false), CanChange());
}

// Sets the tint and the mouse input of both entries and of their direct children. Switching on
// makes both bright whatever the rules say, so callers follow it with OnEquipCursorChanged, which
// ends in ColorKeyHelp and corrects the tint.
void EquipMenu::SetKeyHelpEnabled(bool on) {
  if (keyHelp == nullptr) return;
  for (const char* name : {"remove", "auto_equip"}) {
    vrx::ui::Item* entry = keyHelp->Find(name, 1, false);
    if (entry == nullptr) continue;
    EquipPageGrey(entry, on);
    ui::SetMouseInputEnabled(entry, on);
    for (vrx::ui::Item* child : entry->children) ui::SetMouseInputEnabled(child, on);
  }
}

void EquipMenu::FadeKeyIcon(float alpha) {
  vrx::ui::Item* icon = frame.tabStrip != nullptr ? frame.tabStrip->keyIcon : nullptr;
  if (icon != nullptr) icon->alpha.Start(alpha, kEquipPageFadeTime, vrx::kEasingLinear);
}

void EquipMenu::SetTabInput(bool on) {
  if (frame.tabStrip != nullptr) frame.tabStrip->SetInputEnable(on);
}

void EquipMenu::FadeScreen(float alpha) {
  if (fade != nullptr) fade->alpha.Start(alpha, kEquipPageFadeTime, vrx::kEasingLinear);
}

// To be called after the item manager has made the change: the panel and the slot list are set up
// again for the same member. The update with 0.0f lets the list take in its new rows in this frame
// without moving time on.
void EquipMenu::RefreshAfterChange(int32_t sound) {
  const int32_t member = GetSelectedChara();
  if (frame.panel != nullptr) frame.panel->SetChara(member);
  if (slotListA != nullptr) {
    slotListA->Setup(member);
    slotListA->Update(0.0f);
  }
  sound::PlaySE(sound);
}

// dialogOpen_ is set only if the message really opened, because CloseDialogs relies on it to
// decide whether there is anything to close.
void EquipMenu::ShowMessage(const char* text, float y, uint32_t flags) {
  if (ShowPageMessage(text, y, flags)) dialogOpen_ = true;
}

float EquipMenu::GetBelowMessageY() const { return GetBelowPageMessageY(); }

// The flag is cleared on the first call and later calls do nothing, so StateClose and the
// destructor can both call this.
void EquipMenu::CloseDialogs() {
  if (!dialogOpen_) return;
  dialogOpen_ = false;
  FadeScreen(0.0f);
  ClosePageDialogs();
}

// chrId is read back from the model view instead of being taken from the argument, so that the two
// agree.
void EquipMenu::ShowChara(int32_t newChrId) {
  modelView.ShowChara(static_cast<uint32_t>(newChrId));
  chrId = modelView.chrId;
}

// ---- Set-up ----

bool EquipMenu::Build() {
  // StateInit has checked the layout and its root, so neither is tested here. The cursor, fade,
  // key help and sprite may be missing: that is logged and their later uses test for null.
  vrx::ui::Item* root = layout->root;
  commonCursor = FindNeeded(root, "common_cursor", 1);
  if (vrx::ui::Item* image = FindNeeded(commonCursor, "image", 1)) image->AddPlugin(new ui::plugin::CursorMotion(0));
  if (commonCursor != nullptr) commonCursor->alpha.Set(0.0f);
  fade = FindNeeded(root, "fade", 1);
  keyHelp = FindNeeded(root, "key_help", 1);
  vrx::ui::Item* window = FindNeeded(root, "chara_sprite", 1);
  // The search returns a plain item, so its type is checked before the cast; an item of another
  // type leaves the page without a model sprite.
  modelView.sprite = window != nullptr && window->GetTypeHash() == vrx::ui::kSpriteTypeHash
                         ? static_cast<vrx::ui::Sprite*>(window)
                         : nullptr;
  modelView.spriteWidth = static_cast<float>(layout->width);
  modelView.spriteHeight = static_cast<float>(layout->height);
  if (modelView.sprite != nullptr) modelView.sprite->alpha.Set(0.0f);
  frame.Attach(root);
  const int32_t member = GetSelectedChara();
  equipRoot_ = FindNeeded(root, "equip_root", vrx::ui::kFindWholeTree);
  vrx::ui::Item* previousRoot = FindNeeded(root, "temp_equip_root", vrx::ui::kFindWholeTree);
  itemListRoot_ = FindNeeded(root, "item_list", vrx::ui::kFindWholeTree);
  charaListRoot_ = FindNeeded(root, "equip_chara_list", vrx::ui::kFindWholeTree);
  // The lists are the page: without one of them it cannot work.
  if (equipRoot_ == nullptr || previousRoot == nullptr || itemListRoot_ == nullptr || charaListRoot_ == nullptr) {
    return false;
  }
  const int32_t partyIndex = camp != nullptr ? camp->partyListIndex : -1;
  // The list pointer is not yet set while its constructor runs. Each callback therefore tests its
  // pointer first, and a call made that early does nothing.
  slotListA = new (std::nothrow) EquipListMenu(equipRoot_, partyIndex, [this] { OnEquipCursorChanged(); }, member);
  // The second slot list shows the previous member's slots during the change clip. It takes no
  // input and so needs no callback.
  slotListB = new (std::nothrow) EquipListMenu(previousRoot, partyIndex, {}, member);
  itemList = new (std::nothrow) ItemListMenu(itemListRoot_, [this] { OnItemCursorChanged(); });
  charaList = new (std::nothrow) CharaListMenu(charaListRoot_, partyIndex, [this] { OnCharaCursorChanged(); });
  // The nothrow form of new gives null on failure. Lists that were created stay in their fields,
  // and the destructor frees them.
  if (slotListA == nullptr || slotListB == nullptr || itemList == nullptr || charaList == nullptr) return false;
  slotListA->Open(kEquipPageSlotListOpen);
  slotListA->SetInputEnable(false);
  OnEquipCursorChanged();
  slotListB->Open(0);
  slotListB->SetInputEnable(false);
  itemList->SetInputEnable(false);
  charaList->SetInputEnable(false);
  ShowChara(member);
  // Puts the layout at the beginning of the clip that StateOpen plays, so the page does not show
  // first in its final place.
  layout->ShowAnimationClipStart("in");
  PlayClip("gear0_loop");
  PlayClip("gear1_loop");
  PlayClip("gear2_loop");
  // The cursor stays invisible until StateOpen fades it in along with the clip.
  if (commonCursor != nullptr) commonCursor->alpha.Set(0.0f);
  return true;
}

// ---- States ----

void EquipMenu::StateInit(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  // Asked again each frame until the load jobs are done; nothing of the layout may be touched
  // before that.
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  self->layout = ui != nullptr && self->layoutId != 0 ? ui->CreateLayout(self->layoutId, kLayoutGroupMask, true) : nullptr;
  if (self->layout == nullptr || self->layout->root == nullptr) {
    // Without its layout the page has nothing to show: it closes.
    VRX_LOG(3, kMessageEquipItemMissing, kLayoutPath);
    // StateClose finds no layout or, if only the root is missing, an unbuilt page; it allows for
    // both.
    self->RequestClose();
    return;
  }
  if (!self->Build()) {
    // The layout exists here although some lists may not, so StateClose still plays the closing
    // clip and has to accept null lists.
    self->RequestClose();
    return;
  }
  self->stateMachine.ChangeState(kStateOpen);
}

void EquipMenu::StateOpen(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("in");
    // Stops mouse clicks on the key help while the page slides in. It also greys both entries,
    // which is why ColorKeyHelp follows at the end of this block.
    self->SetKeyHelpEnabled(false);
    if (vrx::ui::Item* cursor = self->commonCursor) {
      const float length = vrx::ui::GetAnimationClipLength(*self->layout, "in");
      // The cursor is first put where the list stands at time 0. MoveCursorToClip sets only the
      // target, so without this the glide would begin from wherever the cursor was before.
      cursor->translation.Set(self->GetClipCursorTarget("in", 0.0f));
      cursor->alpha.Set(0.0f);
      self->MoveCursorToClip("in");
      cursor->alpha.Start(1.0f, length, vrx::kEasingLinear);
    }
    self->ColorKeyHelp();
  }
  // Besides the clip, this waits until just one hub page is open.
  if (self->IsClipPlaying("in") || self->CountOpenHubPages() != 1) return;
  // The order matters: slot selection becomes the current state first and the waiting state is
  // pushed on top, so that popping it lands in slot selection.
  self->stateMachine.ChangeState(kStateSlotSelect);
  if (self->camp != nullptr && self->camp->RunOnCampMenuOpen(kOpenHookTab)) {
    self->stateMachine.PushState(kStateWaitOpenScript);
  }
}

// Holds the page back while the camp thread has a run state other than 0. A missing camp or thread
// counts as finished.
void EquipMenu::StateWaitOpenScript(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  const script::Thread* thread = self->camp != nullptr ? self->camp->campThread : nullptr;
  if (thread != nullptr && thread->GetRunState() != 0) return;
  self->stateMachine.PopState();
}

// Returns true in the frame in which the member changed. It uses both slot lists without a test,
// which holds because StateSlotSelect is reached only after a successful Build.
bool EquipMenu::UpdateCharaChange(float dt) {
  if (!frame.UpdateChara(dt)) return false;
  const int32_t member = GetSelectedChara();
  PlayClip("chara_change");
  // The second list must copy the cursor and member of the first before the first is set up for
  // the new member. The other way round both would show the new member, and the clip would have no
  // old slots to show.
  slotListB->SetCursorIndex(slotListA->cursorIndex, -1, false);
  slotListB->Setup(slotListA->chrId);
  slotListB->Update(dt);
  slotListA->Setup(member);
  slotListA->Update(dt);
  ShowChara(member);
  sound::PlaySE(kEquipPageSeChanged);
  return true;
}

// Handles at most one request per frame, in a fixed order: member change, decide, cancel, remove,
// auto-equip.
void EquipMenu::StateSlotSelect(Self* base, float dt) {
  auto* self = static_cast<EquipMenu*>(base);
  EquipListMenu* list = self->slotListA;
  if (self->IsFirstFrame()) {
    self->SetKeyHelpEnabled(true);
    list->SetInputEnable(true);
    self->FadeKeyIcon(1.0f);
    self->SetTabInput(true);
    self->OnEquipCursorChanged();
  }
  // Ends the frame after a member change, so that a key pressed at the same moment does not act on
  // the member who has just appeared.
  if (self->UpdateCharaChange(dt)) return;
  list->Update(dt);
  self->slotListB->Update(dt);
  if (list->decided) {
    if (self->CanChange()) {
      list->SetInputEnable(false);
      self->stateMachine.ChangeState(kStateItemListIn);
      sound::PlaySE(kEquipPageSeDecided);
    } else {
      // A refusal keeps the page in this state, so the list is set to take input again for the
      // next choice.
      list->SetInputEnable(true);
      sound::PlaySE(kEquipPageSeRefused);
    }
    return;
  }
  if (list->cancelled) {
    list->SetInputEnable(false);
    // Pushed, not changed to, because the close hook may decide to stay. StateCloseRequest then
    // pops back here and switches on the input that was switched off above.
    self->stateMachine.PushState(kStateCloseRequest);
    sound::PlaySE(kEquipPageSeCancelled);
    return;
  }
  if (EquipPagePressed(kEquipPageRemoveAction)) {
    // Two separate refusals: the slot may not be emptied at all, or its item has no room left in
    // the inventory. Only the second one explains itself with a message.
    if (!self->CanRemove()) {
      sound::PlaySE(kEquipPageSeRefused);
    } else if (IsStockFull(EquipPageItemOf(FindEquipRecord(self->GetSelectedChara()), self->GetCursorSlot()))) {
      sound::PlaySE(kEquipPageSeRefused);
      self->stateMachine.PushState(kStateStockFullMessage);
    } else {
      list->SetInputEnable(false);
      self->stateMachine.ChangeState(kStateRemoveEquip);
    }
    return;
  }
  if (EquipPagePressed(kEquipPageAutoEquipAction)) {
    if (!self->CanChange()) {
      sound::PlaySE(kEquipPageSeRefused);
      return;
    }
    list->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateAutoEquipMenu);
    sound::PlaySE(kEquipPageSeDecided);
  }
}

// Does its work in a single frame, with no clip to wait for, and returns to the slots whether or
// not the removal succeeded.
void EquipMenu::StateRemoveEquip(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  const item::Manager* items = EquipPageItems();
  const uint32_t slot = self->GetCursorSlot();
  // 0 means success. A missing item manager is given the value 2, so it takes the same path as any
  // other refusal.
  const int32_t result = items != nullptr ? items->RemoveEquip(self->GetSelectedChara(), slot) : 2;
  if (result != 0) {
    sound::PlaySE(kEquipPageSeRefused);
  } else {
    self->RefreshAfterChange(GetEquipSound(slot));
  }
  self->stateMachine.ChangeState(kStateSlotSelect);
}

void EquipMenu::StateItemListIn(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("item_list_in");
    const uint32_t slot = self->GetCursorSlot();
    // Set up before the list is opened and before MoveCursorToClip, which reads this list's cursor
    // position.
    self->itemList->Setup(self->GetSelectedChara(), slot, EquipPageItemOf(FindEquipRecord(self->GetSelectedChara()), slot));
    self->itemList->Open(kEquipPageSubListOpen);
    // Comes after Open so that the list takes no input while it slides in; StateItemSelect
    // switches it on.
    self->itemList->SetInputEnable(false);
    self->MoveCursorToClip("item_list_in");
    self->FadeKeyIcon(0.0f);
    self->SetTabInput(false);
    self->SetKeyHelpEnabled(false);
  }
  if (self->IsClipPlaying("item_list_in")) return;
  self->stateMachine.ChangeState(kStateItemSelect);
}

void EquipMenu::StateItemSelect(Self* base, float dt) {
  auto* self = static_cast<EquipMenu*>(base);
  ItemListMenu* list = self->itemList;
  if (self->IsFirstFrame()) {
    list->SetInputEnable(true);
    // Fills the help text and the preview for the first row, which would otherwise wait for the
    // cursor to move.
    self->OnItemCursorChanged();
  }
  list->Update(dt);
  if (list->cancelled) {
    sound::PlaySE(kEquipPageSeCancelled);
    list->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateItemListOut);
    return;
  }
  if (!list->decided) return;
  const ItemListItem* row = list->GetCursorRow();
  const uint32_t held = EquipPageItemOf(FindEquipRecord(self->GetSelectedChara()), self->GetCursorSlot());
  // Choosing the item that the slot already holds changes nothing, so it is refused and the list
  // stays open.
  if (row == nullptr || row->IsCurrentEquip()) {
    sound::PlaySE(kEquipPageSeRefused);
    list->SetInputEnable(true);
    return;
  }
  // An empty slot gives nothing back, so held 0 skips the check. It stands before the branches
  // below and so covers equipping, removing and taking over alike.
  if (held != 0 && IsStockFull(held)) {
    // The item the slot gives back would not fit into the inventory.
    sound::PlaySE(kEquipPageSeRefused);
    list->SetInputEnable(true);
    self->stateMachine.PushState(kStateStockFullMessage);
    return;
  }
  // With no copy in stock, the item has to come from a member who wears one, so the member list
  // opens instead of equipping at once.
  if (IsItemOutOfStock(row->row)) {
    sound::PlaySE(kEquipPageSeDecided);
    list->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateCharaListIn);
    return;
  }
  list->SetInputEnable(false);
  self->stateMachine.ChangeState(row->IsRemoveRow() ? kStateUnequipItem : kStateEquipItem);
}

// Undoes what StateItemListIn switched off. OnEquipCursorChanged brings the shared cursor back to
// the slots, and replaces the preview with the member's real values.
void EquipMenu::StateItemListOut(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("item_list_out");
    self->itemList->SetInputEnable(false);
    self->itemList->Close();
    self->SetKeyHelpEnabled(true);
    self->FadeKeyIcon(1.0f);
    self->SetTabInput(true);
    self->OnEquipCursorChanged();
  }
  if (self->IsClipPlaying("item_list_out")) return;
  self->stateMachine.ChangeState(kStateSlotSelect);
}

// The item list is still set up here, so its cursor row is the item just chosen. Success and
// failure both continue to StateItemListOut, which closes the list.
void EquipMenu::StateEquipItem(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  const item::Manager* items = EquipPageItems();
  const ItemListItem* row = self->itemList->GetCursorRow();
  const uint32_t slot = self->GetCursorSlot();
  const int32_t member = self->GetSelectedChara();
  const bool equipped =
      items != nullptr && row != nullptr && row->row != nullptr && items->SetEquip(member, slot, row->row->id, false);
  if (!equipped) {
    sound::PlaySE(kEquipPageSeRefused);
  } else {
    self->RefreshAfterChange(GetEquipSound(slot));
    // A visible piece of equipment shows on the model.
    if (chara::Actor* actor = self->modelView.FindLoadedActor()) actor->UpdateCostume();
  }
  self->stateMachine.ChangeState(kStateItemListOut);
}

// Makes the same removal as StateRemoveEquip, but starts from the item list, so it has to leave
// through StateItemListOut to slide that list away.
void EquipMenu::StateUnequipItem(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  const item::Manager* items = EquipPageItems();
  const uint32_t slot = self->GetCursorSlot();
  const int32_t result = items != nullptr ? items->RemoveEquip(self->GetSelectedChara(), slot) : 2;
  if (result == 0) {
    self->RefreshAfterChange(GetEquipSound(slot));
  } else {
    sound::PlaySE(kEquipPageSeRefused);
  }
  self->stateMachine.ChangeState(kStateItemListOut);
}

// Slides the item list out without closing it: its cursor row still names the item for the preview
// and for StateSwapConfirm, and the player may come back to it.
void EquipMenu::StateCharaListIn(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("equip_chara_list_in");
    self->PlayClip("item_list_out");
    const ItemListItem* row = self->itemList->GetCursorRow();
    self->charaList->Setup(row != nullptr && row->row != nullptr ? row->row->id : 0);
    self->charaList->Open(kEquipPageSubListOpen);
    self->charaList->SetInputEnable(false);
    self->MoveCursorToClip("equip_chara_list_in");
  }
  // The two clips run side by side, and the longer one decides when the member list starts to take
  // input.
  if (self->IsClipPlaying("equip_chara_list_in") || self->IsClipPlaying("item_list_out")) return;
  self->stateMachine.ChangeState(kStateCharaSelect);
}

void EquipMenu::StateCharaSelect(Self* base, float dt) {
  auto* self = static_cast<EquipMenu*>(base);
  CharaListMenu* list = self->charaList;
  if (self->IsFirstFrame()) {
    list->SetInputEnable(true);
    self->OnCharaCursorChanged();
    // Cleared on entry; each path from here to StateCharaListOut sets a target first, in this
    // state or in StateSwapConfirm.
    self->charaListReturnState = 0;
  }
  list->Update(dt);
  if (list->decided) {
    sound::PlaySE(kEquipPageSeDecided);
    list->SetInputEnable(false);
    const CharaListItem* row = list->GetCursorRow();
    // A member's row leads to the question. The back row acts like cancel, except that it plays
    // the sound for deciding.
    if (row != nullptr && !row->IsBackRow()) {
      self->stateMachine.ChangeState(kStateSwapConfirm);
      return;
    }
    self->charaListReturnState = kStateItemSelect;
    self->stateMachine.ChangeState(kStateCharaListOut);
    return;
  }
  if (list->cancelled) {
    sound::PlaySE(kEquipPageSeCancelled);
    list->SetInputEnable(false);
    self->charaListReturnState = kStateItemSelect;
    self->stateMachine.ChangeState(kStateCharaListOut);
  }
}

void EquipMenu::StateCharaListOut(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  const bool toSlots = self->charaListReturnState == kStateSlotSelect;
  const bool toItems = self->charaListReturnState == kStateItemSelect;
  // Only two targets are known, and with any other value the state does nothing and stays.
  if (!toSlots && !toItems) return;
  if (self->IsFirstFrame()) {
    self->PlayClip("equip_chara_list_out");
    self->charaList->SetInputEnable(false);
    self->charaList->Close();
    if (toSlots) {
      // After a completed swap the item list is finished with as well. StateCharaListIn has
      // already slid it out, so it is closed here without playing its clip again.
      self->itemList->SetInputEnable(false);
      self->itemList->Close();
      self->SetKeyHelpEnabled(true);
      self->FadeKeyIcon(1.0f);
      self->SetTabInput(true);
      self->OnEquipCursorChanged();
    } else {
      // On the way back to the items the list slides in again without a new Setup, so it still
      // stands on the row chosen before.
      self->PlayClip("item_list_in");
      self->MoveCursorToClip("item_list_in");
    }
  }
  if (self->IsClipPlaying("equip_chara_list_out") || (toItems && self->IsClipPlaying("item_list_in"))) return;
  // The stored value is used directly as the next state's index, which the test at the top of this
  // function has limited to two states.
  self->stateMachine.ChangeState(self->charaListReturnState);
}

void EquipMenu::StateAutoEquipMenu(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (self->IsFirstFrame()) {
    self->FadeScreen(kEquipPageFadeAlpha);
    self->SetKeyHelpEnabled(false);
    self->FadeKeyIcon(0.0f);
    self->SetTabInput(false);
    self->ShowMessage(datatable::Manager::FindText(vrx::NameHash(kEquipPageAutoEquipKey)), kEquipPageAutoEquipY,
                      kEquipPageChoiceFlags);
    ui::Menu* menu = gameUi != nullptr ? gameUi->CreateMenu(kEquipPageChoiceSlot, 5, 27, 0) : nullptr;
    if (menu != nullptr) {
      // A row whose text the table lacks shows empty and still works.
      for (const EquipPageAutoRow& row : kEquipPageAutoRows) {
        const char* text = datatable::Manager::FindText(row.keyHash);
        menu->AddItem(text != nullptr ? text : "", row.id, 0);
      }
      // The menu is placed by the message's lower edge, so the message has to be shown first.
      menu->Open(-1, static_cast<int32_t>(self->GetBelowMessageY()), 3, 0, nullptr);
    }
  }
  ui::Menu* menu = EquipPageChoiceMenu();
  // Without the game UI's choice menu nothing can be chosen: the page goes back to its slots.
  const bool decided = menu != nullptr && menu->decided;
  const bool cancelled = menu == nullptr || menu->cancelled;
  if (!decided && !cancelled) return;
  if (decided) {
    const ui::ListMenuItem* row = menu != nullptr ? menu->GetCursorItem() : nullptr;
    const int32_t id = row != nullptr ? row->id : 0;
    const int32_t member = self->GetSelectedChara();
    // Emptying the accessories is done here, on slots 3 and 4; the other ids go to AutoEquip as
    // its mode.
    if (id == kAutoEquipRemoveAccessories) {
      // A slot whose item cannot go back keeps it.
      if (const item::Manager* items = EquipPageItems()) {
        items->RemoveEquip(member, 3);
        items->RemoveEquip(member, 4);
      }
    } else {
      AutoEquip(member, id);
    }
    self->RefreshAfterChange(kEquipPageSeArmour);
  }
  self->CloseDialogs();
  self->stateMachine.ChangeState(kStateSlotSelect);
}

// Asks whether to take the item from its wearer and makes the exchange on yes. Any other final
// answer, or an exchange that fails, returns to the member list.
void EquipMenu::StateSwapConfirm(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  // This state updates neither list, so the rows read on each frame remain the ones that were
  // chosen.
  const ItemListItem* itemRow = self->itemList->GetCursorRow();
  const CharaListItem* wearer = self->charaList->GetCursorRow();
  const datatable::ItemTableData* item = itemRow != nullptr ? itemRow->row : nullptr;
  if (self->IsFirstFrame()) {
    self->FadeScreen(kEquipPageFadeAlpha);
    OpenTakeOverQuestion(wearer != nullptr ? wearer->chrId : static_cast<int32_t>(kNoChara), item);
    self->dialogOpen_ = true;
  }
  const YesNoAnswer answer = PollYesNo();
  if (answer == YesNoAnswer::kWaiting || answer == YesNoAnswer::kKeep) return;
  int32_t next = kStateCharaSelect;
  if (answer == YesNoAnswer::kYes) {
    const item::Manager* items = EquipPageItems();
    const int32_t member = self->GetSelectedChara();
    const uint32_t slot = self->GetCursorSlot();
    // The wearer's removal stands last in the condition, so it happens only when everything else
    // is in place. It must come before SetEquip, which needs a copy in stock: from 0 the count
    // goes to 1 when the wearer gives the item up, and back to 0 when the member puts it on.
    if (items != nullptr && item != nullptr && wearer != nullptr && !wearer->IsBackRow() &&
        items->RemoveEquip(wearer->chrId, wearer->slot) == 0) {
      if (items->SetEquip(member, slot, item->id, false)) {
        self->RefreshAfterChange(kEquipPageSeArmour);
        // Tells StateCharaListOut to skip the item list and return straight to the slots.
        self->charaListReturnState = kStateSlotSelect;
        next = kStateCharaListOut;
      } else {
        // The wearer keeps its item: it goes back from the inventory it just entered.
        items->SetEquip(wearer->chrId, wearer->slot, item->id, false);
        sound::PlaySE(kEquipPageSeRefused);
      }
    } else {
      sound::PlaySE(kEquipPageSeRefused);
    }
  }
  self->CloseDialogs();
  self->stateMachine.ChangeState(next);
}

// Pushed from the slot list as well as from the item list, so it pops and thereby returns to
// whichever of them asked.
void EquipMenu::StateStockFullMessage(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  if (self->IsFirstFrame()) {
    self->FadeScreen(kEquipPageFadeAlpha);
    self->ShowMessage(datatable::Manager::FindText(vrx::NameHash(kEquipPageStockFullKey)), -1.0f, kEquipPagePlainFlags);
    return;
  }
  if (IsPageMessageOpen()) return;
  // The message has already closed by itself, so just the flag and the fade are reset here,
  // without CloseDialogs.
  self->dialogOpen_ = false;
  self->FadeScreen(0.0f);
  self->stateMachine.PopState();
}

void EquipMenu::StateCloseRequest(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  switch (self->PollCloseHook()) {
    case CloseHook::kRunning: return;
    case CloseHook::kClose: self->RequestClose(); return;
    // StateSlotSelect switched the list's input off before pushing this state; without switching
    // it on here the slots could stay dead.
    case CloseHook::kStay:
      self->stateMachine.PopState();
      self->slotListA->SetInputEnable(true);
      return;
  }
}

void EquipMenu::StateClose(Self* base, float) {
  auto* self = static_cast<EquipMenu*>(base);
  // Reached when the layout could not be created: there is no clip to play, so the page finishes
  // at once.
  if (self->layout == nullptr) {
    self->stateMachine.ChangeState(kStateFinished);
    return;
  }
  if (self->IsFirstFrame()) {
    self->CloseDialogs();
    // A Build that failed early leaves lists null, so the input goes off through the helper that
    // tests for it.
    EquipPageInput(self->slotListA, false);
    EquipPageInput(self->itemList, false);
    EquipPageInput(self->charaList, false);
    self->PlayClip("out");
    // A member change may still be running. It is set to its end so that it does not go on moving
    // items while the closing clip plays.
    if (self->layout->IsAnimationClipPlaying("chara_change")) self->layout->ShowAnimationClipEnd("chara_change");
    if (vrx::ui::Item* cursor = self->commonCursor) {
      const float length = vrx::ui::GetAnimationClipLength(*self->layout, "out");
      // The cursor follows the slot list out and fades over the same length, so both are gone when
      // the clip ends.
      self->MoveCursorToClip("out");
      cursor->alpha.Start(0.0f, length, vrx::kEasingLinear);
    }
  }
  if (self->IsClipPlaying("out")) return;
  self->stateMachine.ChangeState(kStateFinished);
}

}  // namespace tenvo::campmenu

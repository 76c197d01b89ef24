/*
 * Runs the costume page as a state machine: it waits for loading, builds the layout, then moves
 * between the slot list, the candidate list, the wearer list and the model view until the closing
 * clip ends. Slide-in states set up a list with its input off; the select state that follows turns
 * it on and reads decided and cancelled. The chara tab decides the member, item::Manager changes
 * the equipment, and RefreshAfterChange then updates preview and slot list. Later states read the
 * cursor rows of earlier lists, so those must stay set up until the change is done.
 */
#include "campmenu/costume/campmenu_costume_menu.h"

#include <new>
#include <string_view>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/costume/campmenu_costume_lists.h"
#include "campmenu/costume/campmenu_costume_preview.h"
#include "campmenu/equip/campmenu_equip_rules.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_list_ops.h"
#include "campmenu/hub/campmenu_page_dialog.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/input/input_records.h"
#include "core/math/vrx_tween.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

constexpr uint32_t kCostumePageSlotListOpen = 0x801;
constexpr uint32_t kCostumePageSubListOpen = ui::ListMenuBase::kOpenCancellable;
constexpr int32_t kCostumePageRemoveAction = 74;   // "menu_action1"
constexpr int32_t kCostumePageInfoAction = 75;     // "menu_action2"
constexpr int32_t kCostumePageModelAction = 76;    // "menu_action3"
constexpr int32_t kCostumePageResetAction = 82;    // "menu_reset_view"
constexpr int32_t kCostumePageMoveForward = 34;    // "move_forward"
constexpr int32_t kCostumePageMoveBack = 35;       // "move_back"
constexpr int32_t kCostumePageMoveLeft = 36;       // "move_left"
constexpr int32_t kCostumePageMoveRight = 37;      // "move_right"
constexpr int32_t kCostumePageZoomIn = 78;         // "menu_zoom_in"
constexpr int32_t kCostumePageZoomOut = 79;        // "menu_zoom_out"
constexpr float kCostumePageGlide = 0.1f;
constexpr float kCostumePageFadeTime = 0.1f;
constexpr float kCostumePageFadeAlpha = 0.25f;
constexpr float kCostumePageDim = 0.5f;

constexpr int32_t kCostumePageSeDecided = 10000;
constexpr int32_t kCostumePageSeCancelled = 10001;
constexpr int32_t kCostumePageSeChanged = 10004;
constexpr int32_t kCostumePageSeRefused = 10019;
constexpr int32_t kCostumePageSeDressed = 10024;

// Accepts null, so the result of a Find can be passed in directly. The colour is 1.0 on all
// channels when bright and 0.5 when dim.
void CostumePageGrey(vrx::ui::Item* item, bool bright) {
  const float value = bright ? 1.0f : kCostumePageDim;
  if (item != nullptr) item->color.Set(vmath::Vector3(value, value, value));
}

// For one-shot commands such as remove, reset and model view; the camera's pan and zoom use
// CostumePageHeld, since they go on while the key is down.
bool CostumePagePressed(int32_t action) {
  return (ui::ReadExtAction(action, ui::kExtKeysAndPad) & ui::kKeyPressed) != 0;
}

bool CostumePageHeld(int32_t action) {
  return (ui::ReadExtAction(action, ui::kExtKeysAndPad) & ui::kKeyHeld) != 0;
}

const item::Manager* CostumePageItems() { return item::Manager::GetInstance(); }

// Reads the current record, so after a change it gives the new costume. 0 covers an empty slot, a
// missing record and a slot out of range.
uint32_t CostumePageWorn(int32_t chrId, uint32_t slot) {
  const battle::Status* record = FindEquipRecord(chrId);
  return record != nullptr && slot < battle::Status::kEquipSlotCount ? record->equip[slot] : 0;
}

// One more copy of the costume in `slot` would not fit into the inventory: it cannot come off.
bool CostumePageNoRoomFor(int32_t chrId, uint32_t slot) {
  const uint32_t worn = CostumePageWorn(chrId, slot);
  // An empty slot gives nothing back, so it is not held up by a full stock.
  return worn != 0 && IsStockFull(worn);
}

}  // namespace

CostumeMenu::CostumeMenu(CampMenu* hub)
    : PageMenu(kPageId, hub, kStateClosing, "costume"), preview(hub) {
  // The allocation may fail and leave null, which is why uses of the strip test it first. Without
  // a hub, index -1 selects the current party.
  tabStrip = new (std::nothrow) ui::CharaSelectTab(hub != nullptr ? hub->partyListIndex : -1);
  stateMachine.states[kStateCreate] = &StateCreate;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateWaitCampScript] = &StateWaitCampScript;
  stateMachine.states[kStateSlotSelect] = &StateSlotSelect;
  stateMachine.states[kStateRemoveByKey] = &StateRemoveByKey;
  stateMachine.states[kStateItemListIn] = &StateItemListIn;
  stateMachine.states[kStateItemSelect] = &StateItemSelect;
  stateMachine.states[kStateItemListOut] = &StateItemListOut;
  stateMachine.states[kStateEquip] = &StateEquip;
  stateMachine.states[kStateRemove] = &StateRemove;
  stateMachine.states[kStateCharaListIn] = &StateCharaListIn;
  stateMachine.states[kStateCharaSelect] = &StateCharaSelect;
  stateMachine.states[kStateCharaListOut] = &StateCharaListOut;
  stateMachine.states[kStateTakeOverConfirm] = &StateTakeOverConfirm;
  stateMachine.states[kStateModelConfirmIn] = &StateModelConfirmIn;
  stateMachine.states[kStateModelConfirm] = &StateModelConfirm;
  stateMachine.states[kStateModelConfirmOut] = &StateModelConfirmOut;
  stateMachine.states[kStateCloseScript] = &StateCloseScript;
  stateMachine.states[kStateClose] = &StateClose;
  // The finished state has no handler: the page does nothing more there.
  stateMachine.states[kStateFinished] = nullptr;
}

CostumeMenu::~CostumeMenu() {
  // LoadResources writes the strip.
  DetachLoadJobs();
  // The question is closed while the page's fade item can still be reached, since CloseDialogs
  // also fades the screen back.
  CloseDialogs();
  // The strip's tree stays with the page's layout: the strip goes first.
  delete tabStrip;
  tabStrip = nullptr;
  // The lists delete their cloned rows here, before the destructor of PageMenu runs. They are null
  // if the page closed before Build made them, and deleting null does nothing.
  delete slotList;
  slotList = nullptr;
  delete tempSlotList;
  tempSlotList = nullptr;
  delete itemList;
  itemList = nullptr;
  delete charaList;
  charaList = nullptr;
}

// Arms the state machine and reports success at once. Whether the layout can be created shows
// later, in StateCreate, which closes the page if it cannot.
bool CostumeMenu::Open() {
  stateMachine.Reset(kStateCreate);
  return true;
}

bool CostumeMenu::Close() {
  RequestClose();
  return true;
}

// Can be called from any state, the pushed close-script state included. The page is not gone
// afterwards: StateClose still plays the closing clip.
void CostumeMenu::RequestClose() { stateMachine.Reset(kStateClose); }

// The state is read after the base update, so a page that has started to close within it no longer
// moves its preview.
void CostumeMenu::Update(float dt) {
  PageMenu::Update(dt);
  const int32_t state = GetState();
  if (state == kStateClose || state == kStateFinished) return;
  const bool slotsTakeInput = slotList != nullptr && slotList->inputEnabled;
  // The mouse turns the model freely in the model view, by dragging while the slot list takes
  // input, and not at all elsewhere, so that it stays with the candidate and wearer lists.
  preview.Update(dt, state == kStateModelConfirm ? EquipModelView::MouseTurn::kAlways
                     : slotsTakeInput            ? EquipModelView::MouseTurn::kDrag
                                                 : EquipModelView::MouseTurn::kOff);
  // Follows the chara the preview holds, which need not be the one on the tab at that moment.
  chrId = preview.chrId;
  if (preview.machine.GetCurrentState() == EquipModelView::kStateControl &&
      (state == kStateSlotSelect || state == kStateModelConfirm)) {
    UpdatePreviewCamera(dt, state == kStateModelConfirm);
  }
}

// Collects the input, steps a copy of the camera and writes it back if something changed. Outside
// the model view just the tilt is collected; pan and zoom stay at their defaults.
void CostumeMenu::UpdatePreviewCamera(float dt, bool modelView) {
  // A reset takes the whole frame: the return keeps tilt, pan or zoom input from being applied on
  // top of it.
  if (CostumePagePressed(kCostumePageResetAction)) {
    preview.RequestReset();
    sound::PlaySE(kCostumePageSeDecided);
    return;
  }
  // The preview turns the model by the horizontal input itself; the page adds the tilt, and in
  // the model view the pan and the zoom.
  CostumeCameraInput input;
  float turn = 0.0f;
  const EquipModelView::MouseTurn mouse = modelView                                     ? EquipModelView::MouseTurn::kAlways
                                          : slotList != nullptr && slotList->inputEnabled ? EquipModelView::MouseTurn::kDrag
                                                                                          : EquipModelView::MouseTurn::kOff;
  // The call yields both axes, but turn is not used any further; the tilt goes into input.v.
  EquipModelView::ReadTurnInput(mouse, &turn, &input.v, CostumeModelView::kMouseTiltFactor);
  if (modelView) {
    const vrx::Input* device = vrx::Input::GetInstance();
    const vrx::InputVector stick = device != nullptr ? device->GetLeftStick() : vrx::InputVector{};
    // Stick and keys add up: a stick at 0.5 with move-right held gives 1.5, and left and right
    // held together cancel out.
    input.panH = stick.x + (CostumePageHeld(kCostumePageMoveRight) ? 1.0f : 0.0f) -
                 (CostumePageHeld(kCostumePageMoveLeft) ? 1.0f : 0.0f);
    // Back counts as positive and forward as negative, in line with adding them to the stick's y.
    input.panV = stick.y + (CostumePageHeld(kCostumePageMoveBack) ? 1.0f : 0.0f) -
                 (CostumePageHeld(kCostumePageMoveForward) ? 1.0f : 0.0f);
    // The first input held wins.
    if (CostumePageHeld(kCostumePageZoomOut)) {
      // Zoom sources do not add up as the pan does: while the zoom-out key is held, turning the
      // wheel forward has no effect.
      input.zoom = CostumeCameraInput::kZoomKeys;
    } else if ((ui::ReadKeyCode(vrx::kInputWheelForward) & ui::kKeyHeld) != 0) {
      input.zoom = -CostumeCameraInput::kZoomWheel;
    } else if (CostumePageHeld(kCostumePageZoomIn)) {
      input.zoom = -CostumeCameraInput::kZoomKeys;
    } else if ((ui::ReadKeyCode(vrx::kInputWheelBackward) & ui::kKeyHeld) != 0) {
      input.zoom = CostumeCameraInput::kZoomWheel;
    }
  }
  // A working copy in the field order of CostumeCamera. The yaw goes in with the rest but is not
  // copied back below, because turning the model is left to the preview.
  CostumeCamera camera{preview.modelX, preview.cameraHeight, preview.modelZ,
                       preview.cameraPitch, preview.modelYaw, preview.cameraDistance};
  float rightX = 0.0f;
  float rightZ = 0.0f;
  // Without an across from the screen's camera the pan only raises and lowers.
  if (modelView) preview.GetPanRight(&rightX, &rightZ);
  // False means nothing to apply, so the preview's values and its model camera are left as they
  // are.
  if (!StepCostumeCamera(camera, input, modelView, dt, rightX, rightZ)) return;
  preview.modelX = camera.x;
  preview.cameraHeight = camera.height;
  preview.modelZ = camera.z;
  preview.cameraPitch = camera.pitch;
  preview.cameraDistance = camera.distance;
  // Must follow the assignments above, since it takes no arguments and works from the preview's
  // fields.
  preview.ApplyModelCamera();
}

// Runs as a load job, so it may write nothing that the destructor frees before DetachLoadJobs. If
// registering fails, layoutId is not set here, and StateCreate closes the page on an id of 0.
void CostumeMenu::LoadResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  // An id is kept only once it is ours, so that the destructor never drops another's registration.
  if (ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
  if (tabStrip != nullptr) tabStrip->Load(kTabLayoutId);
}

// The tab strip is the one source for the selected member; the states ask for it again each time,
// so they follow a tab change without a copy of their own.
int32_t CostumeMenu::GetSelectedChara() const {
  return tabStrip != nullptr ? tabStrip->GetCurrentChrId() : static_cast<int32_t>(kNoChara);
}

uint32_t CostumeMenu::GetCursorSlot() const { return slotList != nullptr ? slotList->GetCursorSlot() : 0; }

// Decides both whether the candidate list may open and, through CanRemoveCostume, whether the
// remove key works.
bool CostumeMenu::CanChangeCostume() const {
  return CanChangeEquip(camp != nullptr ? camp->partyListIndex : -1, GetSelectedChara());
}

// Room in the inventory is not part of this test; StateSlotSelect checks that separately when the
// key is pressed.
bool CostumeMenu::CanRemoveCostume() const {
  return CanChangeCostume() && CostumePageWorn(GetSelectedChara(), GetCursorSlot()) != 0;
}

// A null parent is allowed, so lookups can be chained: a missing cursor makes the search for its
// image return null too. Each miss is logged, and the caller decides whether the page can go on.
vrx::ui::Item* CostumeMenu::FindNeeded(vrx::ui::Item* within, const char* name, int32_t depth) {
  vrx::ui::Item* item = within != nullptr ? within->Find(name, depth, false) : nullptr;
  if (item == nullptr) VRX_LOG(3, kMessageCostumeItemMissing, name);
  return item;
}

void CostumeMenu::PlayClip(const char* clip) {
  if (layout != nullptr) layout->PlayAnimationClip(clip);
}

void CostumeMenu::PlayHubClip(const char* clip) {
  vrx::ui::Layout* hubLayout = camp != nullptr ? camp->GetLayout() : nullptr;
  if (hubLayout != nullptr) hubLayout->PlayAnimationClip(clip);
}

// False without a layout, so a state that waits for a clip moves on and does not wait for ever.
bool CostumeMenu::IsClipPlaying(const char* clip) { return layout != nullptr && layout->IsAnimationClipPlaying(clip); }

// ---- The common cursor ----

vmath::Vector3 CostumeMenu::GetClipCursorPosition(const char* clip, float time) const {
  // Adds the cursor's place inside its list to the list root's key value in the clip at the given
  // time. A cursor at (100, 200) in a list whose root is keyed at x 300 gives (400, 200). The
  // common cursor can thus aim at where a sliding list will be.
  const vrx::ui::Item* root = nullptr;
  vmath::Vector3 cursor(0.0f);
  const std::string_view name(clip);
  // These four clips move the slot list's root, so the cursor is taken from the slot list; the two
  // below belong to the lists sliding in.
  if ((name == "in" || name == "out" || name == "model_confirm_in" || name == "model_confirm_out") &&
      slotList != nullptr) {
    root = costumeRoot_;
    cursor = slotList->GetCursorPosition();
  } else if (name == "item_list_in" && itemList != nullptr) {
    root = itemListRoot_;
    cursor = GetPivotListCursorPoint(itemList->cursor);
  } else if (name == "equip_chara_list_in" && charaList != nullptr) {
    root = charaListRoot_;
    cursor = GetPivotListCursorPoint(charaList->cursor);
  }
  // An unknown clip name, or a list that is not there, gives the origin.
  if (root == nullptr || layout == nullptr) return vmath::Vector3(0.0f);
  return cursor + vrx::ui::GetAnimationClipKeyValue(*layout, clip, time, root);
}

// Aims at the list's place at the end of the clip and takes as long as the clip, so cursor and
// list arrive together. The list must be set up first, as the target depends on its cursor row.
void CostumeMenu::MoveCursorToClip(const char* clip) {
  if (commonCursor == nullptr || layout == nullptr) return;
  const float length = vrx::ui::GetAnimationClipLength(*layout, clip);
  commonCursor->StartTranslation(GetClipCursorPosition(clip, length), length, vrx::kEasingQuadraticOut);
}

// For a list at rest: a short glide of fixed length to the current row, without looking at clip
// keys.
void CostumeMenu::MoveCursorToList(const vrx::ui::Item* root, const vmath::Vector3& cursor) {
  if (commonCursor == nullptr) return;
  commonCursor->StartTranslation(GetListCursorTarget(layout, root, cursor), kCostumePageGlide, vrx::kEasingQuadraticOut);
}

// ---- Callbacks of the lists ----

void CostumeMenu::OnSlotCursorMoved() {
  // The slot list calls this from its own constructor, when slotList is not assigned yet. That
  // call ends here, and Build repeats it once the pointer is set.
  if (slotList == nullptr) return;
  if (camp != nullptr) camp->SetItemHelpText(static_cast<int32_t>(slotList->GetCursorItemId()));
  MoveCursorToList(costumeRoot_, slotList->GetCursorPosition());
  // Dimmed again at each move, as one slot may hold a costume and the next may be empty.
  if (keyHelpNormal != nullptr) CostumePageGrey(keyHelpNormal->Find("remove", 1, false), CanRemoveCostume());
}

void CostumeMenu::OnItemCursorMoved() {
  if (itemList == nullptr) return;
  const ItemListItem* row = itemList->GetCursorRow();
  // The remove row has no item, so it passes id 0 to the help line.
  if (camp != nullptr) camp->SetItemHelpText(row != nullptr && row->row != nullptr ? static_cast<int32_t>(row->row->id) : 0);
  MoveCursorToList(itemListRoot_, GetPivotListCursorPoint(itemList->cursor));
}

void CostumeMenu::OnCharaCursorMoved() {
  if (charaList != nullptr) MoveCursorToList(charaListRoot_, GetPivotListCursorPoint(charaList->cursor));
}

// ---- Helpers ----

void CostumeMenu::SetKeyHelpEnable(bool on) {
  struct Entry {
    vrx::ui::Item* panel;
    const char* name;
  };
  // A missing panel or entry is skipped without a log. With on false, the entries are dimmed and
  // their key icons hidden, so no key is offered while a clip plays.
  const Entry entries[] = {{keyHelpNormal, "remove"},    {keyHelpNormal, "info"},       {keyHelpModelInfo, "move"},
                           {keyHelpModelInfo, "rot"},    {keyHelpModelInfo, "change"},  {keyHelpModelInfo, "scale"},
                           {keyHelpModelInfo, "reset"},  {keyHelpModelInfo, "hide"}};
  for (const Entry& entry : entries) {
    vrx::ui::Item* item = entry.panel != nullptr ? entry.panel->Find(entry.name, 1, false) : nullptr;
    if (item == nullptr) continue;
    CostumePageGrey(item, on);
    if (vrx::ui::Item* key = item->Find("key_icon", 1, false)) key->SetHidden(!on);
  }
}

void CostumeMenu::FadeKeyIcon(float alpha) {
  vrx::ui::Item* icon = tabStrip != nullptr ? tabStrip->keyIcon : nullptr;
  if (icon != nullptr) icon->alpha.Start(alpha, kCostumePageFadeTime, vrx::kEasingLinear);
}

void CostumeMenu::SetTabInput(bool on) {
  if (tabStrip != nullptr) tabStrip->SetInputEnable(on);
}

void CostumeMenu::FadeScreen(float alpha) {
  if (fade != nullptr) fade->alpha.Start(alpha, kCostumePageFadeTime, vrx::kEasingLinear);
}

// Does nothing unless this page opened a question, so the destructor, StateClose and
// StateTakeOverConfirm can all call it without closing somebody else's dialog or fading twice.
void CostumeMenu::CloseDialogs() {
  if (!dialogOpen_) return;
  dialogOpen_ = false;
  FadeScreen(0.0f);
  ClosePageDialogs();
}

void CostumeMenu::SetPreviewChara(int32_t newChrId) {
  preview.ShowChara(static_cast<uint32_t>(newChrId));
  // Taken back from the preview instead of newChrId, so that both agree on the chara shown.
  chrId = preview.chrId;
}

void CostumeMenu::RefreshAfterChange(uint32_t slot) {
  // A new outfit is a new model: the hub reloads it and the preview fades it out and in. Attached
  // parts and slot 9 dress the shown model in place.
  preview.RefreshPreviewCostume(slot);
  // Rebuilt from the equip record, so this must run after the change has succeeded. The zero-time
  // update lets the new rows be processed in this frame without advancing their tweens.
  if (slotList != nullptr) {
    slotList->SetupItems(GetSelectedChara());
    slotList->Update(0.0f);
  }
  sound::PlaySE(kCostumePageSeDressed);
}

// ---- Set-up ----

bool CostumeMenu::Build() {
  // StateCreate has checked layout and root before calling. Missing decorations are logged and
  // done without; a missing list root ends in false.
  vrx::ui::Item* root = layout->root;
  commonCursor = FindNeeded(root, "common_cursor", 1);
  if (vrx::ui::Item* image = FindNeeded(commonCursor, "image", 1)) image->AddPlugin(new ui::plugin::CursorMotion(0));
  // Kept invisible here; StateOpen places the cursor and fades it in with the opening clip.
  if (commonCursor != nullptr) commonCursor->alpha.Set(0.0f);
  fade = FindNeeded(root, "fade", 1);
  if (fade != nullptr) fade->alpha.Set(0.0f);
  keyHelpNormal = FindNeeded(root, "key_help_normal", 1);
  keyHelpModelInfo = FindNeeded(root, "key_help_model_info", 1);
  if (keyHelpModelInfo != nullptr) keyHelpModelInfo->SetHidden(true);
  vrx::ui::Item* window = FindNeeded(root, "chara_sprite", 1);
  // The type hash is compared before the cast, since the name alone does not prove that the item
  // is a sprite. Otherwise the preview has no sprite.
  preview.sprite = window != nullptr && window->GetTypeHash() == vrx::ui::kSpriteTypeHash
                       ? static_cast<vrx::ui::Sprite*>(window)
                       : nullptr;
  preview.spriteWidth = static_cast<float>(layout->width);
  preview.spriteHeight = static_cast<float>(layout->height);
  if (preview.sprite != nullptr) preview.sprite->alpha.Set(0.0f);
  if (tabStrip != nullptr) {
    tabStrip->Create();
    vrx::ui::Item* holder = FindNeeded(root, "chara_select_root", vrx::ui::kFindWholeTree);
    if (holder != nullptr && tabStrip->tree != nullptr) {
      // Centres the strip on its holder: a strip 600 wide is moved to x -300.
      tabStrip->tree->translation.Set(vmath::Vector3(-tabStrip->stripWidth / 2.0f, 0.0f, 0.0f));
      holder->AddChild(tabStrip->tree, nullptr);
    }
  }
  // Asked after the strip has been created, because the strip supplies the member for both slot
  // lists and the preview.
  const int32_t member = GetSelectedChara();
  costumeRoot_ = FindNeeded(root, "costume_root", vrx::ui::kFindWholeTree);
  vrx::ui::Item* tempRoot = FindNeeded(root, "temp_costume_root", vrx::ui::kFindWholeTree);
  itemListRoot_ = FindNeeded(root, "item_list", vrx::ui::kFindWholeTree);
  charaListRoot_ = FindNeeded(root, "equip_chara_list", vrx::ui::kFindWholeTree);
  // The lists are the page: without one of them it cannot work.
  if (costumeRoot_ == nullptr || tempRoot == nullptr || itemListRoot_ == nullptr || charaListRoot_ == nullptr) {
    return false;
  }
  const int32_t partyIndex = camp != nullptr ? camp->partyListIndex : -1;
  slotList = new (std::nothrow) CostumeListMenu(costumeRoot_, partyIndex, [this] { OnSlotCursorMoved(); }, member);
  // The second slot list gets no callback: it shows the rows of the member being left during a tab
  // change and must not move the common cursor.
  tempSlotList = new (std::nothrow) CostumeListMenu(tempRoot, partyIndex, {}, member);
  itemList = new (std::nothrow) ItemListMenu(itemListRoot_, [this] { OnItemCursorMoved(); });
  charaList = new (std::nothrow) CharaListMenu(charaListRoot_, partyIndex, [this] { OnCharaCursorMoved(); });
  // Lists that were made before a failure stay in their members and are deleted by the destructor.
  if (slotList == nullptr || tempSlotList == nullptr || itemList == nullptr || charaList == nullptr) return false;
  // Opened now so that it can be seen sliding in, but without input until StateSlotSelect turns it
  // on.
  slotList->Open(kCostumePageSlotListOpen);
  slotList->SetInputEnable(false);
  OnSlotCursorMoved();
  tempSlotList->Open(0);
  tempSlotList->SetInputEnable(false);
  itemList->SetInputEnable(false);
  charaList->SetInputEnable(false);
  SetPreviewChara(member);
  // Puts the layout into the first pose of the clip, so that the finished page is not seen before
  // StateOpen plays it.
  layout->ShowAnimationClipStart("in");
  PlayClip("gear0_loop");
  PlayClip("gear1_loop");
  PlayClip("gear2_loop");
  if (commonCursor != nullptr) commonCursor->alpha.Set(0.0f);
  return true;
}

// ---- States ----

void CostumeMenu::StateCreate(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  // Stays here, frame after frame, until the load jobs are done.
  if (!self->IsLoaded()) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  self->layout = ui != nullptr && self->layoutId != 0 ? ui->CreateLayout(self->layoutId, kLayoutGroupMask, true) : nullptr;
  if (self->layout == nullptr || self->layout->root == nullptr) {
    // Without its layout the page has nothing to show: it closes.
    VRX_LOG(3, kMessageCostumeItemMissing, kLayoutPath);
    self->RequestClose();
    return;
  }
  if (!self->Build()) {
    self->RequestClose();
    return;
  }
  self->stateMachine.ChangeState(kStateOpen);
}

void CostumeMenu::StateOpen(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("in");
    self->PlayHubClip("gear_in");
    self->SetKeyHelpEnable(false);
    if (vrx::ui::Item* cursor = self->commonCursor) {
      const float length = vrx::ui::GetAnimationClipLength(*self->layout, "in");
      // Starts from the list's place at the beginning of the clip and then glides along to its
      // end.
      cursor->translation.Set(self->GetClipCursorPosition("in", 0.0f));
      self->MoveCursorToClip("in");
      // A clip without length leaves no time to fade over, so the cursor is made visible at once.
      if (length > 0.0f) {
        cursor->alpha.Start(1.0f, length, vrx::kEasingLinear);
      } else {
        cursor->alpha.Set(1.0f);
      }
    }
    if (self->keyHelpNormal != nullptr) {
      CostumePageGrey(self->keyHelpNormal->Find("remove", 1, false), self->CanRemoveCostume());
      CostumePageGrey(self->keyHelpNormal->Find("info", 1, false), true);
    }
  }
  // Waits for the page's own clip and also until the hub counts one open page, so that input does
  // not start while another page is still open.
  if (self->IsClipPlaying("in") || self->CountOpenHubPages() != 1) return;
  // Slot selection is set before the script state is pushed on top, so it is the state that lies
  // beneath while the hook runs.
  self->stateMachine.ChangeState(kStateSlotSelect);
  if (self->camp != nullptr && self->camp->RunOnCampMenuOpen(kOpenHookTab)) {
    self->stateMachine.PushState(kStateWaitCampScript);
  }
}

// Returns true in a frame that changed the member; the caller then skips the rest of its input.
// Both slot lists must exist, which a successful Build guarantees.
bool CostumeMenu::UpdateCharaChange(float dt) {
  if (tabStrip == nullptr || !tabStrip->Update(dt)) return false;
  const int32_t member = GetSelectedChara();
  PlayClip("chara_change");
  // The outgoing copy gets the same cursor index first, so its rebuild below focuses the same row
  // as the real list.
  tempSlotList->SetCursorIndex(slotList->cursorIndex, -1, false);
  // Must come before slotList is rebuilt: slotList->chrId still names the old member here. On a
  // change from member 1 to member 2, the copy shows 1 and the real list then shows 2.
  tempSlotList->SetupItems(slotList->chrId);
  tempSlotList->Update(dt);
  slotList->SetupItems(member);
  slotList->Update(dt);
  SetPreviewChara(member);
  sound::PlaySE(kCostumePageSeChanged);
  return true;
}

// Input is tried in a fixed order: tab change, decide, cancel, remove, model view. Each that
// applies returns, so one frame carries out one command.
void CostumeMenu::StateSlotSelect(Self* base, float dt) {
  auto* self = static_cast<CostumeMenu*>(base);
  CostumeListMenu* list = self->slotList;
  if (self->IsFirstFrame()) {
    self->SetKeyHelpEnable(true);
    list->SetInputEnable(true);
    self->FadeKeyIcon(1.0f);
    self->SetTabInput(true);
    self->OnSlotCursorMoved();
  }
  if (self->UpdateCharaChange(dt)) return;
  list->Update(dt);
  // Keeps the outgoing rows moving while the change clip may still be playing.
  self->tempSlotList->Update(dt);
  if (list->decided) {
    if (self->CanChangeCostume()) {
      list->SetInputEnable(false);
      self->stateMachine.ChangeState(kStateItemListIn);
      sound::PlaySE(kCostumePageSeDecided);
    } else {
      // The refusal leaves the page in this state, so the list is put back to taking input.
      list->SetInputEnable(true);
      sound::PlaySE(kCostumePageSeRefused);
    }
    return;
  }
  if (list->cancelled) {
    list->SetInputEnable(false);
    // Pushed, not changed to, because the script may decide that the page stays open; popping then
    // leads back here.
    self->stateMachine.PushState(kStateCloseScript);
    sound::PlaySE(kCostumePageSeCancelled);
    return;
  }
  if (CostumePagePressed(kCostumePageRemoveAction)) {
    // A costume whose copy would not fit back into the inventory stays on: nothing is thrown away.
    if (!self->CanRemoveCostume() || CostumePageNoRoomFor(self->GetSelectedChara(), self->GetCursorSlot())) {
      sound::PlaySE(kCostumePageSeRefused);
      return;
    }
    list->SetInputEnable(false);
    // No sound is played at this point: StateRemoveByKey plays the dressed or the refused sound,
    // depending on the result.
    self->stateMachine.ChangeState(kStateRemoveByKey);
    return;
  }
  if (CostumePagePressed(kCostumePageModelAction)) {
    list->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateModelConfirmIn);
    sound::PlaySE(kCostumePageSeDecided);
  }
}

void CostumeMenu::StateRemoveByKey(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  const item::Manager* items = CostumePageItems();
  const uint32_t slot = self->GetCursorSlot();
  // 0 is the success value. Without a manager any other value will do, and 2 leads to the refused
  // sound.
  const int32_t result = items != nullptr ? items->RemoveEquip(self->GetSelectedChara(), slot) : 2;
  if (result == 0) {
    self->RefreshAfterChange(slot);
  } else {
    sound::PlaySE(kCostumePageSeRefused);
  }
  self->stateMachine.ChangeState(kStateSlotSelect);
}

void CostumeMenu::StateItemListIn(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("item_list_in");
    const uint32_t slot = self->GetCursorSlot();
    const int32_t member = self->GetSelectedChara();
    // The id worn now lets the list start its cursor on the current costume.
    self->itemList->SetupItems(member, slot, CostumePageWorn(member, slot));
    self->itemList->Open(kCostumePageSubListOpen);
    self->itemList->SetInputEnable(false);
    // Has to follow SetupItems, since the target depends on the row the cursor starts on.
    self->MoveCursorToClip("item_list_in");
    self->FadeKeyIcon(0.0f);
    // The candidates were built for this member, so the tab must not change the member while they
    // are open.
    self->SetTabInput(false);
    self->SetKeyHelpEnable(false);
  }
  if (self->IsClipPlaying("item_list_in")) return;
  self->stateMachine.ChangeState(kStateItemSelect);
}

void CostumeMenu::StateItemSelect(Self* base, float dt) {
  auto* self = static_cast<CostumeMenu*>(base);
  ItemListMenu* list = self->itemList;
  if (self->IsFirstFrame()) {
    list->SetInputEnable(true);
    // Repeated on entry because the help line and the common cursor may come from another list,
    // for instance after returning from the wearer list.
    self->OnItemCursorMoved();
  }
  list->Update(dt);
  if (list->cancelled) {
    list->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateItemListOut);
    sound::PlaySE(kCostumePageSeCancelled);
    return;
  }
  if (!list->decided) return;
  const ItemListItem* row = list->GetCursorRow();
  // The costume the slot gives back must fit into the inventory, for a change as for the remove row.
  if (row == nullptr || row->IsDisabled() || CostumePageNoRoomFor(self->GetSelectedChara(), self->GetCursorSlot())) {
    // Refused, the page stays on the candidates. IsDisabled is asked afresh here, and the room
    // test concerns the costume worn now, not the one chosen.
    sound::PlaySE(kCostumePageSeRefused);
    list->SetInputEnable(true);
    return;
  }
  // No copy is left in the inventory, yet the costume was listed because someone in the party
  // wears it. The player therefore picks the wearer before anything is changed.
  if (IsItemOutOfStock(row->row)) {
    sound::PlaySE(kCostumePageSeDecided);
    list->SetInputEnable(false);
    self->stateMachine.ChangeState(kStateCharaListIn);
    return;
  }
  list->SetInputEnable(false);
  self->stateMachine.ChangeState(row->IsRemoveRow() ? kStateRemove : kStateEquip);
}

// The common way back after a cancel, a change or a removal. Help line, key help and tab come back
// while the clip still plays; the slot list itself gets its input in StateSlotSelect.
void CostumeMenu::StateItemListOut(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("item_list_out");
    self->itemList->SetInputEnable(false);
    self->itemList->Close();
    self->SetKeyHelpEnable(true);
    self->FadeKeyIcon(1.0f);
    self->SetTabInput(true);
    self->OnSlotCursorMoved();
  }
  if (self->IsClipPlaying("item_list_out")) return;
  self->stateMachine.ChangeState(kStateSlotSelect);
}

// Done in one pass. The candidate list is closed later, in StateItemListOut, so its cursor row can
// still be read here. If SetEquip fails, preview and slot list are left alone and the page goes
// back all the same.
void CostumeMenu::StateEquip(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  const item::Manager* items = CostumePageItems();
  const ItemListItem* row = self->itemList->GetCursorRow();
  const uint32_t slot = self->GetCursorSlot();
  if (items != nullptr && row != nullptr && row->row != nullptr &&
      items->SetEquip(self->GetSelectedChara(), slot, row->row->id, false)) {
    self->RefreshAfterChange(slot);
  }
  self->stateMachine.ChangeState(kStateItemListOut);
}

void CostumeMenu::StateRemove(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  const item::Manager* items = CostumePageItems();
  const uint32_t slot = self->GetCursorSlot();
  // RemoveEquip returns 0 on success, so the refresh and its sound follow only then.
  if (items != nullptr && items->RemoveEquip(self->GetSelectedChara(), slot) == 0) self->RefreshAfterChange(slot);
  self->stateMachine.ChangeState(kStateItemListOut);
}

void CostumeMenu::StateCharaListIn(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("equip_chara_list_in");
    // The candidate list slides out but is not closed: its cursor row still names the wanted
    // costume, for this state and for the confirmation.
    self->PlayClip("item_list_out");
    const ItemListItem* row = self->itemList->GetCursorRow();
    self->charaList->Setup(row != nullptr && row->row != nullptr ? row->row->id : 0);
    self->charaList->Open(kCostumePageSubListOpen);
    self->charaList->SetInputEnable(false);
    self->MoveCursorToClip("equip_chara_list_in");
  }
  // Both clips run side by side, and both have to end before the wearer list takes input.
  if (self->IsClipPlaying("equip_chara_list_in") || self->IsClipPlaying("item_list_out")) return;
  self->stateMachine.ChangeState(kStateCharaSelect);
}

void CostumeMenu::StateCharaSelect(Self* base, float dt) {
  auto* self = static_cast<CostumeMenu*>(base);
  CharaListMenu* list = self->charaList;
  if (self->IsFirstFrame()) {
    list->SetInputEnable(true);
    self->OnCharaCursorMoved();
    // Cleared on entry, so that a choice from an earlier visit cannot steer StateCharaListOut.
    self->charaListReturnState = 0;
  }
  list->Update(dt);
  if (list->decided) {
    sound::PlaySE(kCostumePageSeDecided);
    list->SetInputEnable(false);
    const CharaListItem* row = list->GetCursorRow();
    // A real wearer leads to the question; the back row falls through and has the same effect as a
    // cancel.
    if (row != nullptr && !row->IsBackRow()) {
      self->stateMachine.ChangeState(kStateTakeOverConfirm);
      return;
    }
    self->charaListReturnState = kStateItemSelect;
    self->stateMachine.ChangeState(kStateCharaListOut);
    return;
  }
  if (list->cancelled) {
    sound::PlaySE(kCostumePageSeCancelled);
    list->SetInputEnable(false);
    self->charaListReturnState = kStateItemSelect;
    self->stateMachine.ChangeState(kStateCharaListOut);
  }
}

void CostumeMenu::StateCharaListOut(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  const bool toSlots = self->charaListReturnState == kStateSlotSelect;
  const bool toItems = self->charaListReturnState == kStateItemSelect;
  // Whoever changes to this state must have set charaListReturnState to slot or item selection
  // first; with another value the state does nothing.
  if (!toSlots && !toItems) return;
  if (self->IsFirstFrame()) {
    self->PlayClip("equip_chara_list_out");
    self->charaList->SetInputEnable(false);
    self->charaList->Close();
    // After a take-over the candidate list is finished too, so both lists close and the slot view
    // is restored. On a step back it slides in again with the rows it already had.
    if (toSlots) {
      self->itemList->SetInputEnable(false);
      self->itemList->Close();
      self->SetKeyHelpEnable(true);
      self->FadeKeyIcon(1.0f);
      self->SetTabInput(true);
      self->OnSlotCursorMoved();
    } else {
      self->PlayClip("item_list_in");
      self->MoveCursorToClip("item_list_in");
    }
  }
  if (self->IsClipPlaying("equip_chara_list_out") || (toItems && self->IsClipPlaying("item_list_in"))) return;
  self->stateMachine.ChangeState(self->charaListReturnState);
}

void CostumeMenu::StateTakeOverConfirm(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  // Both rows are looked up each frame; neither list is updated while the question is open, so
  // they keep naming the same costume and wearer.
  const ItemListItem* itemRow = self->itemList->GetCursorRow();
  const CharaListItem* wearer = self->charaList->GetCursorRow();
  const datatable::ItemTableData* item = itemRow != nullptr ? itemRow->row : nullptr;
  if (self->IsFirstFrame()) {
    self->FadeScreen(kCostumePageFadeAlpha);
    OpenTakeOverQuestion(wearer != nullptr ? wearer->chrId : static_cast<int32_t>(kNoChara), item);
    self->dialogOpen_ = true;
  }
  const YesNoAnswer answer = PollYesNo();
  // No answer yet: the question stays up, and nothing has been changed so far.
  if (answer == YesNoAnswer::kWaiting || answer == YesNoAnswer::kKeep) return;
  // No and every refusal lead back to the wearer list; a successful take-over alone replaces this.
  int32_t next = kStateCharaSelect;
  if (answer == YesNoAnswer::kYes) {
    const item::Manager* items = CostumePageItems();
    const int32_t member = self->GetSelectedChara();
    const uint32_t slot = self->GetCursorSlot();
    const bool fits = !CostumePageNoRoomFor(member, slot);
    // RemoveEquip stands last because it already changes the wearer: it runs only when there is
    // room, an item and a real wearer. With 0 copies in stock, taking the costume off puts 1
    // there, which SetEquip can then give to the member.
    if (fits && items != nullptr && item != nullptr && wearer != nullptr && !wearer->IsBackRow() &&
        items->RemoveEquip(wearer->chrId, wearer->slot) == 0) {
      if (items->SetEquip(member, slot, item->id, false)) {
        // The wearer's field chara shows its changed look once the camp closes.
        fieldmap::Manager* field = fieldmap::Manager::GetInstance();
        chara::Actor* actor = field != nullptr ? field->FindChara(wearer->chrId) : nullptr;
        // The flag is set on a chara of the NPC kind alone and added to the flags it already has.
        if (actor != nullptr && actor->kind == chara::kCharaKindNpc) {
          actor->SetCharaFlags(actor->charaFlags | chara::CharaFlags::kEventEndedUnplaced);
        }
        self->RefreshAfterChange(slot);
        // Both values are needed: next starts the slide-out, and the return state sends it on to
        // the slot list.
        self->charaListReturnState = kStateSlotSelect;
        next = kStateCharaListOut;
      } else {
        // The wearer keeps its costume: it goes back from the inventory it just entered.
        items->SetEquip(wearer->chrId, wearer->slot, item->id, false);
        sound::PlaySE(kCostumePageSeRefused);
      }
    } else {
      sound::PlaySE(kCostumePageSeRefused);
    }
  }
  // Closes the question and fades the screen back for every answer before the next state begins.
  self->CloseDialogs();
  self->stateMachine.ChangeState(next);
}

void CostumeMenu::StateModelConfirmIn(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("model_confirm_in");
    if (self->keyHelpModelInfo != nullptr) self->keyHelpModelInfo->SetHidden(false);
    if (self->camp != nullptr) self->camp->ShowHelpLine(false);
    // The cursor has no row to point at in the model view, so it travels with the leaving list and
    // fades out; a clip without length places and hides it at once.
    if (vrx::ui::Item* cursor = self->commonCursor) {
      const float length = self->layout != nullptr ? vrx::ui::GetAnimationClipLength(*self->layout, "model_confirm_in") : 0.0f;
      if (length > 0.0f) {
        self->MoveCursorToClip("model_confirm_in");
        cursor->alpha.Start(0.0f, length, vrx::kEasingLinear);
      } else {
        cursor->translation.Set(self->GetClipCursorPosition("model_confirm_in", 0.0f));
        cursor->alpha.Set(0.0f);
      }
    }
    // The key help is shown at each entry, even if it was hidden on the last visit.
    self->modelKeyHelpShown = true;
  }
  if (self->IsClipPlaying("model_confirm_in")) return;
  self->stateMachine.ChangeState(kStateModelConfirm);
}

void CostumeMenu::StateModelConfirm(Self* base, float dt) {
  auto* self = static_cast<CostumeMenu*>(base);
  // The slot list is out of view here, so the strip is read directly, without the change clip and
  // the outgoing copy. The list is still rebuilt, so that it shows the right member on return.
  if (self->tabStrip != nullptr && self->tabStrip->Update(dt)) {
    const int32_t member = self->GetSelectedChara();
    self->slotList->SetupItems(member);
    self->slotList->Update(dt);
    self->SetPreviewChara(member);
    sound::PlaySE(kCostumePageSeChanged);
    return;
  }
  if (CostumePagePressed(kCostumePageInfoAction)) {
    sound::PlaySE(kCostumePageSeDecided);
    // Toggles the key help panel; the camera keys work the same while it is hidden.
    self->modelKeyHelpShown = !self->modelKeyHelpShown;
    if (self->keyHelpModelInfo != nullptr) self->keyHelpModelInfo->SetHidden(!self->modelKeyHelpShown);
    return;
  }
  // No list takes input in this state, so cancel is read from the menu input itself.
  if ((ui::ReadMenuCancel() & ui::kKeyPressed) != 0) {
    sound::PlaySE(kCostumePageSeCancelled);
    self->stateMachine.ChangeState(kStateModelConfirmOut);
  }
}

void CostumeMenu::StateModelConfirmOut(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  if (self->IsFirstFrame()) {
    self->PlayClip("model_confirm_out");
    if (self->keyHelpModelInfo != nullptr) self->keyHelpModelInfo->SetHidden(true);
    // Undoes what StateModelConfirmIn did to the help line, while the cursor returns with the slot
    // list.
    if (self->camp != nullptr) self->camp->ShowHelpLine(true);
    if (vrx::ui::Item* cursor = self->commonCursor) {
      const float length = self->layout != nullptr ? vrx::ui::GetAnimationClipLength(*self->layout, "model_confirm_out") : 0.0f;
      self->MoveCursorToClip("model_confirm_out");
      if (length > 0.0f) {
        cursor->alpha.Start(1.0f, length, vrx::kEasingLinear);
      } else {
        cursor->alpha.Set(1.0f);
      }
    }
    // The member's own framing comes back with a fade.
    self->preview.RequestReset();
  }
  if (self->IsClipPlaying("model_confirm_out")) return;
  self->stateMachine.ChangeState(kStateSlotSelect);
}

void CostumeMenu::StateCloseScript(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  switch (self->PollCloseHook()) {
    case CloseHook::kRunning: return;
    case CloseHook::kClose: self->RequestClose(); return;
    case CloseHook::kStay:
      // The script keeps the page open. StateSlotSelect turned the list's input off before pushing
      // this state, so it must be turned on again here.
      self->stateMachine.PopState();
      self->slotList->SetInputEnable(true);
      return;
  }
}

void CostumeMenu::StateClose(Self* base, float) {
  auto* self = static_cast<CostumeMenu*>(base);
  // When the layout was never created there is no clip to play, and the page is finished at once.
  if (self->layout == nullptr) {
    self->stateMachine.ChangeState(kStateFinished);
    return;
  }
  if (self->IsFirstFrame()) {
    // A close can be requested from outside while the take-over question is still up.
    self->CloseDialogs();
    for (ui::ListMenuBase* list : {static_cast<ui::ListMenuBase*>(self->slotList), static_cast<ui::ListMenuBase*>(self->itemList),
                                   static_cast<ui::ListMenuBase*>(self->charaList)}) {
      // Lists may be null if Build gave up before making them.
      if (list != nullptr) list->SetInputEnable(false);
    }
    self->PlayClip("out");
    self->PlayHubClip("gear_out");
    // A member change cut short by the close is taken to its final pose, so it does not play on
    // beneath the closing clip.
    if (self->layout->IsAnimationClipPlaying("chara_change")) self->layout->ShowAnimationClipEnd("chara_change");
    if (vrx::ui::Item* cursor = self->commonCursor) {
      const float length = vrx::ui::GetAnimationClipLength(*self->layout, "out");
      self->MoveCursorToClip("out");
      cursor->alpha.Start(0.0f, length, vrx::kEasingLinear);
    }
  }
  // The page counts as finished once the closing clip has ended, not when the close was asked for.
  if (self->IsClipPlaying("out")) return;
  self->stateMachine.ChangeState(kStateFinished);
}

}  // namespace tenvo::campmenu

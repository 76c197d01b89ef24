/*
 * Runs a shop visit as a screen driven by three state machines: one for the screen itself, one for
 * the shown charas and one for voices. OpenShop checks the shop's row and type and prepares
 * scripts and charas, Open starts the load state, and from then on Update steps the windows first
 * and the machines after them. The load state waits for the layout, the visit's resources and the
 * orbment chara, then builds the screen, plays the opening and its hook and arrives at the top
 * menu, from which the lists, the exchange and the camp screens are entered. Script hooks run on
 * the shop's own thread, and the close hook's answer decides whether the visit ends. Release gives
 * back what a visit holds and is shared by the close state, the destructor and the next OpenShop.
 */
#include "shop/shop_menu.h"

#include <cstdio>
#include <new>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/orbment/campmenu_orbment_view.h"
#include "chara/actor/chara_actor.h"
#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_tween.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "item/item_manager.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "shell/shell_loading_thread.h"
#include "shop/shop_chara_list.h"
#include "shop/shop_chara_windows.h"
#include "shop/shop_check_window.h"
#include "shop/shop_cost_windows.h"
#include "shop/shop_data.h"
#include "shop/shop_exchange_window.h"
#include "shop/shop_item_list.h"
#include "shop/shop_normal_window.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/panels/ui_plugin.h"
#include "ui/panels/ui_status_panel.h"

namespace tenvo::shop {
namespace {

constexpr char kShopThreadName[] = "shop";
constexpr char kVoiceThreadName[] = "shop_voice";
constexpr char kOpenHook[] = "system.OnShopOpen";
constexpr char kTopMenuHook[] = "system.OnShopTopMenu";
constexpr char kCloseHook[] = "system.OnShopClose";

constexpr uint32_t kLoadGroupMask = 4;
constexpr float kLoadPriority = 10000.0f;
constexpr int32_t kScreenBarsAll = 2;
constexpr float kScreenBarSize = 300.0f;
constexpr float kScreenBarsHideTime = 0.05f;
constexpr float kFadeTime = 0.1f;
constexpr int32_t kCursorMotionImage = 0;
// The shop's notices: the whole page at once, taking the player's advance at any time.
constexpr uint32_t kPlainMessageFlags = 0x8001;

// The camp hub's screens as the shop opens them: the equipment screen, and the orbment screen as
// the shop's child.
constexpr int32_t kCampEquipScreen = 2;
constexpr int32_t kCampOrbmentScreen = 10;

// The services whose window has not been built; each notes it once.
uint32_t gServiceMissingLogged = 0;

fieldmap::Manager* Field() { return fieldmap::Manager::GetInstance(); }

}  // namespace

// Shared by the menu and the load job of one visit. The job holds the mutex for the whole load and
// works through `menu`, which Release sets to null under the same mutex, so a job that starts late
// finds null and does nothing.
struct Menu::LoadTicket {
  plat::Mutex mutex;
  Menu* menu = nullptr;
};

const fieldmap::Party* FindCurrentParty() { return campmenu::FindPartyList(-1); }

// An entry without kNeverReserve is listed at any valid position. One with that flag needs
// kReserve clear and a position below memberLimit: with a limit of 4, position 3 is listed and
// position 4 is not. Guests and companions are left out before either rule applies.
bool IsListedPartyEntry(const fieldmap::Party& party, uint32_t position) {
  if (position >= party.count || position >= fieldmap::Party::kCapacity) return false;
  const uint32_t flags = party.entries[position].flags;
  if ((flags & (fieldmap::Party::kGuest | fieldmap::Party::kCompanion)) != 0) return false;
  if ((flags & fieldmap::Party::kNeverReserve) == 0) return true;
  return (flags & fieldmap::Party::kReserve) == 0 && static_cast<int32_t>(position) < party.memberLimit;
}

// Fills the state tables once; visits only reset the machines. The four list states share
// StateList, and the two camp screens share StateEquipMenu, which asks the machine for the current
// state to tell them apart.
Menu::Menu() : MenuBase(0) {
  stateMachine.user = this;
  stateMachine.states[kStateLoad] = &StateLoad;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateOpenScript] = &StateOpenScript;
  stateMachine.states[kStateTopMenu] = &StateTopMenu;
  stateMachine.states[kStateItemList] = &StateList;
  stateMachine.states[kStateQuartzList] = &StateList;
  stateMachine.states[kStateCustomizeList] = &StateList;
  stateMachine.states[kStateTradeList] = &StateList;
  stateMachine.states[kStateConfirm] = &StateConfirm;
  stateMachine.states[kStateEquipChara] = &StateEquipChara;
  stateMachine.states[kStateEquipSlot] = &StateEquipSlot;
  stateMachine.states[kStateCustomizeChara] = &StateCustomizeChara;
  stateMachine.states[kStateMessage] = &StateMessage;
  stateMachine.states[kStateExchange] = &StateExchange;
  stateMachine.states[kStateSlotSetup] = &StateSlotSetup;
  stateMachine.states[kStateSlotSelect] = &StateSlotSelect;
  stateMachine.states[kStateSlotConfirm] = &StateSlotConfirm;
  stateMachine.states[kStateEquipMenu] = &StateEquipMenu;
  stateMachine.states[kStateOrbmentMenu] = &StateEquipMenu;
  stateMachine.states[kStateClose] = &StateClose;
  stateMachine.states[kStateWaitScript] = &StateWaitScript;
  charaMachine.user = this;
  charaMachine.states[kCharaSetup] = &StateCharaSetup;
  charaMachine.states[kCharaFadeIn] = &StateCharaFadeIn;
  charaMachine.Reset(kCharaIdle);
  voiceMachine.user = this;
  voiceMachine.states[kVoiceOpen] = &StateOpenVoice;
  voiceMachine.states[kVoiceGuest] = &StateGuestVoice;
  voiceMachine.Reset(kVoiceIdle);
  // Idle from the start: the field asks IsFinished before any visit.
  stateMachine.stack[0].current = kStateNone;
  stateMachine.stack[0].requested = kStateNone;
}

// Release runs here as well, so a menu destroyed in the middle of a visit, or after OpenShop
// without Open, still gives back its threads, windows and layout. After a completed close the
// pointers are already null.
Menu::~Menu() {
  DetachLoadJobs();
  Release();
}

// Prepares a visit without starting it: the screen's machine stays finished until Open. The id,
// row and type are checked before Release, so a refused call leaves an earlier prepared visit as
// it was. Returns false when a visit is running or the tables lack the shop or its type.
bool Menu::OpenShop(chara::Actor* servedNpc, const void* shopCounter, uint32_t newShopId, uint32_t groupMask) {
  if (!IsFinished()) {
    VRX_LOG(3, kMessageShopStillOpen, static_cast<int>(newShopId));
    return false;
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ShopTable* shops = tables != nullptr ? tables->GetShopTable() : nullptr;
  // The range is tested before the cast, because a 16-bit cast wraps: 65537 would become 1 and
  // open another shop's row.
  const datatable::ShopInfo* row =
      shops != nullptr && newShopId <= UINT16_MAX ? shops->FindShopInfo(static_cast<uint16_t>(newShopId)) : nullptr;
  if (row == nullptr) {
    VRX_LOG(3, kMessageNoShop, static_cast<int>(newShopId));
    return false;
  }
  const datatable::ShopTypeDesc* type = shops->FindShopTypeDesc(row->type);
  if (type == nullptr) {
    VRX_LOG(3, kMessageBadShopType, static_cast<int>(newShopId));
    return false;
  }
  // A visit that was prepared but never shown leaves its threads and charas behind.
  Release();
  shopRow = row;
  shopType = type;
  shopId = newShopId;
  npc = servedNpc;
  counter = shopCounter;
  // Either thread may be null when memory is short. Update, CallHook and IsShopScriptRunning test
  // for that, and the visit then goes on without its hooks.
  shopThread = new (std::nothrow) script::Thread(kShopThreadName);
  voiceThread = new (std::nothrow) script::Thread(kVoiceThreadName);
  layoutGroupMask = groupMask;
  closeVoice = row->closeVoice;
  scriptFlags = 0;
  LoadCharas();
  RequestOpenVoices();
  orbmentView = new (std::nothrow) campmenu::OrbmentView();
  // Requested this early because StateLoad does not build the screen until this chara is ready.
  CreateChara(kOrbmentChara, orbmentView != nullptr ? orbmentView->LoadPartsCallback() : nullptr);
  return true;
}

// Starts the visit that OpenShop prepared; the states read the row, type and threads set there, so
// OpenShop must have returned true first. The result is true in every case.
bool Menu::Open() {
  stateMachine.Reset(kStateLoad);
  if (vrx::Application* application = vrx::Application::GetInstance()) application->WarpCursorToCenter();
  return true;
}

// Only asks for the close, which then takes several frames for the clip and the release. A caller
// that needs the shop gone polls IsFinished. With no visit running nothing happens and the result
// is still true.
bool Menu::Close() {
  // From a pushed state too: the close runs on the bottom level.
  if (!IsFinished()) stateMachine.Reset(kStateClose);
  return true;
}

// True before the first visit (kStateNone) and after StateClose has finished (kStateEnd). It is
// also true between OpenShop and Open, which is why a second OpenShop is accepted there and
// replaces the first.
bool Menu::IsFinished() {
  const int32_t state = stateMachine.GetCurrentState();
  return state == kStateNone || state == kStateEnd;
}

void Menu::LoadResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The id is kept only once it is ours, so that Release never drops another's registration.
  if (ui != nullptr && layoutId == 0 && ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
}

// The id doubles as the menu id that IsChildOpen looks for among the children. An unknown id or a
// failed allocation gives null.
menu::MenuBase* Menu::NewMenu(int32_t id) {
  switch (id) {
    case kChildEquip: return new (std::nothrow) campmenu::CampMenu(kCampEquipScreen, nullptr, kChildEquip, false);
    case kChildOrbment: return new (std::nothrow) campmenu::CampMenu(kCampOrbmentScreen, nullptr, kChildOrbment, false);
    default: return nullptr;
  }
}

// The windows go before the state machine, so what they report, such as the exchange window's
// notice, is handled by the state in the same frame. Each window is tested for null because they
// exist only between BuildScreen and Release.
void Menu::Update(float dt) {
  if (shopThread != nullptr) shopThread->Update(dt);
  if (voiceThread != nullptr) voiceThread->Update(dt);
  if (itemWindow != nullptr) itemWindow->Update(dt);
  if (quartzCostWindow != nullptr) quartzCostWindow->list.Update(dt);
  if (exchange != nullptr) exchange->Update(dt);
  if (equipSlotWindow != nullptr) equipSlotWindow->Update(dt);
  if (customizeWindow != nullptr) customizeWindow->Update(dt);
  if (charaList != nullptr) charaList->Update(dt);
  // Before the screen's state, which reads the answer in the frame it was given.
  if (checkWindow != nullptr) checkWindow->Update(dt);
  UpdateCharaListAnimation();
  UpdatePulse();
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  charaMachine.Update(dt);
  charaMachine.stateCounter += dt;
  voiceMachine.Update(dt);
  voiceMachine.stateCounter += dt;
  const int32_t state = stateMachine.GetCurrentState();
  // The camp hub's screens step the charas they show themselves.
  if (state != kStateEquipMenu && state != kStateOrbmentMenu) UpdateCharas(dt);
  // StateClose may have run Release inside the machine's update above, so the view has to be
  // tested here, at the end of the frame.
  if (orbmentView != nullptr) orbmentView->Update(dt);
}

uint32_t Menu::GetFirstShownChara() const { return shownCharas.GetCount() > 0 ? shownCharas[0] : kNoChara; }

uint32_t Menu::GetThirdShownChara() const { return shownCharas.GetCount() > 2 ? shownCharas[2] : kNoChara; }

// ---- Display operations ----

void Menu::RefreshMira() {
  // The shown amount is a copy of the save data's mira, so it must be refreshed after a deal, as
  // StateExchange does. Without save data it shows 0.
  const savedata::Manager* save = savedata::Manager::GetInstance();
  ui::SetItemNumber(ui::FindChildItem(miraWindow, "value"), save != nullptr ? save->GetMira() : 0);
}

// Zero hides the line and leaves its old text in place; 1500 shows as "+1500". The 24 bytes are
// enough for the sign, the 20 digits of the largest 64-bit value and the terminator.
void Menu::SetAddValue(uint64_t value) {
  vrx::ui::Item* line = ui::FindChildItem(miraWindow, "add_value");
  ui::ShowItem(line, value != 0);
  if (value == 0) return;
  char text[24];
  std::snprintf(text, sizeof(text), "+%llu", static_cast<unsigned long long>(value));
  ui::SetItemText(line, text);
}

void Menu::SetSubValue(uint64_t value) {
  vrx::ui::Item* line = ui::FindChildItem(miraWindow, "sub_value");
  ui::ShowItem(line, value != 0);
  if (value == 0) return;
  char text[24];
  std::snprintf(text, sizeof(text), "-%llu", static_cast<unsigned long long>(value));
  ui::SetItemText(line, text);
}

// Opens the game UI's message window with the shop's flags and does not wait for it; StateMessage
// does the waiting. A null text is shown as an empty one.
void Menu::ShowMessage(const char* text) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Message* message = gameUi != nullptr ? gameUi->GetMessage() : nullptr;
  if (message == nullptr) return;
  // The window belongs to the game UI and not to the shop, so flags, position and anchor are set
  // anew before the text, and opening comes last.
  message->ResetFlags();
  message->SetPosition(-1.0f, -1.0f);
  message->fixedAnchor = -1;
  message->SetText(text != nullptr ? text : "");
  message->SetFlags(kPlainMessageFlags);
  message->Open(nullptr);
}

// A missing window counts as idle, so StateMessage goes on at once instead of waiting for a
// message that could not be opened.
bool Menu::IsMessageShowing() {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  const uint32_t state = message != nullptr ? message->GetState() : ui::WindowState::kIdle;
  return state != ui::WindowState::kIdle && state != ui::WindowState::kClosed;
}

void Menu::FadeCommonCursor(bool show, float time) {
  ui::FadeItem(commonCursor, show ? 1.0f : 0.0f, time, vrx::kEasingLinear);
}

// Called by the item window when its cursor moves, and brings the help text and the side panels of
// the current tab in line with the row. An inactive window changes nothing. A row without an item
// hides the help text and leaves the comparison and the costs as they were.
void Menu::OnListCursorMoved() {
  if (itemWindow == nullptr || itemWindow->list == nullptr || helpText == nullptr || !itemWindow->active) return;
  const NormalWindow::ListItemBase* row = itemWindow->list->GetCursorRow();
  const item::Manager* items = item::Manager::GetInstance();
  if (row == nullptr || row->item == nullptr || items == nullptr) {
    helpText->SetHidden(true);
    return;
  }
  item::HelpText text;
  items->BuildItemHelpText(row->item, text, 0);
  helpText->strKeyHash = 0;
  helpText->SetText(text.CStr());
  helpText->SetHidden(false);
  const datatable::ItemTableData* item = row->item;
  switch (GetCurrentTabType()) {
    case kTabBuy:
    case kTabSell:
      if (charaList != nullptr) {
        // The customise tab can leave the list showing a single chara. The party is put back
        // first, so that the focus and the comparison below work on all its members.
        if (charaList->singleMode != 0) charaList->ShowParty();
        charaList->FocusFirstEquippable(item);
        charaList->ComparePreview(item, -1);
      }
      if (GetCurrentTabType() == kTabBuy) {
        // Only the buy tab sets this by the item: a worn piece brings the chara list in and any
        // other piece sends it out. UpdateCharaListAnimation plays the matching clip on a later
        // step.
        charaListShown = IsWornKind(*item);
        if (charaList != nullptr) charaList->compareMode = charaListShown;
      }
      break;
    case kTabCustomize:
      if (tradeCostWindow != nullptr) tradeCostWindow->Show(item, 1);
      if (charaList == nullptr) break;
      // A weapon is made for its chara; other worn pieces show the first member until a copy is
      // chosen.
      if (item->category == 11) {
        charaList->ShowSingle(item->chrRestriction);
      } else if (IsWornKind(*item)) {
        charaList->ShowSingle(kNoChara);
      } else {
        // Leaves the switch, so a piece that nobody wears updates the cost window alone and skips
        // the comparison below.
        break;
      }
      charaList->ComparePreview(item, -1);
      break;
    case kTabTrade:
      if (tradeCostWindow != nullptr) tradeCostWindow->Show(item, 1);
      break;
    case kTabQuartz:
      if (quartzCostWindow != nullptr) quartzCostWindow->ShowQuartzCost(item);
      break;
    default: break;
  }
}

// ---- Helpers ----

bool Menu::CallHook(script::Thread* thread, const char* function, const uint32_t* args, uint32_t count) {
  // False means that the hook was not started: no manager, no thread, no such function, or a
  // refused call. Callers that wait can go on at once, and AttemptClose takes it as leave to
  // close.
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || thread == nullptr) return false;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(function, thread, &index, script::kOwnerKeyAny);
  if (script == nullptr || index == vrx::script::kNoFunction) return false;
  return thread->Call(script, index, args, count);
}

// A missing thread counts as not running, so the states that wait for a hook cannot get stuck
// without one.
bool Menu::IsShopScriptRunning() const { return shopThread != nullptr && shopThread->GetRunState() != 0; }

void Menu::PlayClip(const char* clip) {
  if (layout != nullptr) layout->PlayAnimationClip(clip);
}

// Without a layout no clip counts as playing, so the opening and closing states, which wait for
// "in" and "out", still move on.
bool Menu::IsClipPlaying(const char* clip) { return layout != nullptr && layout->IsAnimationClipPlaying(clip); }

// A finished child may still be in the list; it counts as closed, which is what lets
// StateEquipMenu return to the top menu.
bool Menu::IsChildOpen(int32_t id) const {
  for (menu::MenuBase* child : children) {
    if (child != nullptr && child->GetMenuId() == id && !child->IsFinished()) return true;
  }
  return false;
}

// Compares the wanted state with the value the alpha is heading for, not with its current value,
// so a fade under way is judged by its end. A target strictly between 0 and 1 starts neither clip:
// at 0.5 the list waits for a later frame.
void Menu::UpdateCharaListAnimation() {
  if (charaListAnimationRoot == nullptr) return;
  const float target = charaListAnimationRoot->alpha.target;
  if (charaListShown && target <= 0.0f) PlayClip("chara_list_in");
  if (!charaListShown && target >= 1.0f) PlayClip("chara_list_out");
}

void Menu::UpdatePulse() {
  for (TabItem* tab : tabs) {
    if (tab != nullptr) tab->Pulse();
  }
}

// A negative screenId means there is no off-screen view to pause, and the call does nothing.
void Menu::PausePreview(bool pause) {
  graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance();
  if (screens == nullptr || screenId < 0) return;
  if (pause) {
    screens->PauseScreen(static_cast<uint32_t>(screenId));
  } else {
    screens->ResumeScreen(static_cast<uint32_t>(screenId));
  }
}

// ---- States ----

void Menu::StateLoad(Menu* self, float) {
  // The first frame starts the loads, and the later ones only repeat the wait below. The holders
  // and panels are created here and filled by the job, so the job has nothing to allocate in the
  // menu's own fields.
  if (self->IsFirstFrame()) {
    if (!self->IsLoaded()) self->LoadRequest();
    if (!self->resourcesLoaded.load()) {
      fieldmap::Manager* field = Field();
      self->charaImages = new (std::nothrow) ui::CharaResourceHolder();
      self->beforePanel = new (std::nothrow) ui::StatusPanel();
      self->afterPanel = new (std::nothrow) ui::StatusPanel();
      self->charaSelectTab =
          new (std::nothrow) ui::CharaSelectTab(field != nullptr ? static_cast<int32_t>(field->partyIndex) : -1);
      // Each visit gets its own ticket. The job's copy of the shared pointer keeps the mutex alive
      // even when the menu has dropped the ticket or has been destroyed before the job runs.
      self->ticket_ = std::make_shared<LoadTicket>();
      self->ticket_->menu = self;
      std::shared_ptr<LoadTicket> ticket = self->ticket_;
      auto job = [ticket](bool) {
        plat::ScopedLock<plat::Mutex> lock(ticket->mutex);
        if (ticket->menu != nullptr) ticket->menu->LoadVisitResources();
      };
      // Without a running loading thread nothing would ever run the job.
      if (LoadingThread* loading = LoadingThread::GetRunning()) {
        loading->AddJob(job, kLoadGroupMask, kLoadPriority);
      } else {
        // Runs the same job in place, which stalls this frame but sets resourcesLoaded before the
        // test below.
        job(false);
      }
    }
  }
  if (!self->IsLoaded() || !self->resourcesLoaded.load() || !self->IsCharaReady(kOrbmentChara)) return;
  self->BuildScreen();
  self->charaMachine.ChangeState(kCharaSetup);
  self->stateMachine.ChangeState(kStateOpen);
}

// Runs on the loading thread, or in place when there is none, with the ticket's mutex held in both
// cases. Release therefore cannot delete the panels and images while they are being filled.
void Menu::LoadVisitResources() {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // Each panel gives back the id it was given.
    if (beforePanel != nullptr && ui->RegisterLayout(kStatusLayoutPath, kBeforePanelLayoutId)) {
      beforePanel->layoutId = kBeforePanelLayoutId;
    }
    if (afterPanel != nullptr && ui->RegisterLayout(kStatusLayoutPath, kAfterPanelLayoutId)) {
      afterPanel->layoutId = kAfterPanelLayoutId;
    }
  }
  if (charaSelectTab != nullptr) charaSelectTab->Load(kCharaSelectLayoutId);
  const fieldmap::Party* party = FindCurrentParty();
  if (charaImages != nullptr && party != nullptr) {
    for (uint32_t i = 0; i < party->count && i < fieldmap::Party::kCapacity; ++i) {
      if (IsListedPartyEntry(*party, i)) charaImages->Load(party->entries[i].chrId);
    }
  }
  // Must stay last: StateLoad builds the screen as soon as it reads true. It is set even if a
  // layout could not be registered or there is no party, so a missing resource does not hold up
  // the visit.
  resourcesLoaded.exchange(true);
}

void Menu::BuildScreen() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The items looked up below are borrowed from this layout and go with it. The window objects
  // made around them are owned by the menu, and Release deletes them before it releases the
  // layout.
  layout = ui != nullptr && layoutId != 0 ? ui->CreateLayout(layoutId, layoutGroupMask, true) : nullptr;
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  shopTitle = ui::FindChildItem(root, "shop_title");
  ui::SetItemText(ui::FindChildItem(shopTitle, "shop_name"), shopRow != nullptr ? shopRow->name : "");
  vrx::ui::Item* help = ui::FindChildItem(root, "help");
  helpText = ui::AsText(ui::FindChildItem(help, "text"));
  miraWindow = ui::FindChildItem(help, "mira");
  RefreshMira();
  SetAddValue(0);
  SetSubValue(0);
  commonCursor = ui::FindChildItem(root, "common_cursor");
  if (vrx::ui::Item* image = ui::FindChildItem(commonCursor, "image")) {
    image->AddPlugin(new ui::plugin::CursorMotion(kCursorMotionImage));
  }
  topFade = ui::FindChildItem(root, "top_fade");
  vrx::ui::Item* windowRoot = ui::FindChildItem(root, "window_root");
  normalWindow = ui::FindChildItem(windowRoot, "normal_window");
  exchangeWindow = ui::FindChildItem(windowRoot, "exchange_window");
  iconWindow = ui::FindChildItem(windowRoot, "icon_window");
  selectWindow = ui::FindChildItem(root, "select_window");
  customizeCharaWindow = ui::FindChildItem(root, "customize_chara_window");
  charaListAnimationRoot = ui::FindChildItem(root, "chara_list_animation_root");
  // The callback keeps a bare `this`. That holds because Release deletes the window, and the
  // destructor runs Release.
  itemWindow = new (std::nothrow) NormalWindow(this, normalWindow, shopRow, [this] { OnListCursorMoved(); });
  if (itemWindow != nullptr && shopType != nullptr) itemWindow->Setup(shopType->tabs[0]);
  vrx::ui::Item* charaListRoot = ui::FindItemBelow(charaListAnimationRoot, "chara_list");
  charaList = new (std::nothrow) CharaList(charaListRoot, [this] { OnCharaCursorMoved(); });
  if (charaList != nullptr && !charaList->Create(charaImages)) {
    VRX_LOG(2, "shop: the layout has no chara list; the party is not compared");
    delete charaList;
    charaList = nullptr;
  }
  exchange = new (std::nothrow) ExchangeWindow(exchangeWindow, shopRow, nullptr);
  // Without a usable exchange window the pointer stays null, and DecideTab then refuses the
  // exchange tab with the notice for a missing service.
  if (exchange != nullptr && !exchange->Setup()) {
    delete exchange;
    exchange = nullptr;
  }
  equipSlotWindow = new (std::nothrow) EquipSlotWindow(ui::FindItemBelow(root, "equip_slot_window_root"),
                                                       [this] { OnSlotCursorMoved(); });
  quartzCostWindow = new (std::nothrow) QuartzCostWindow(ui::FindChildItem(root, "quartz_cost_window"));
  // Unlike the chara list and the exchange, this window is kept after a failed setup; the failure
  // is only logged.
  if (quartzCostWindow != nullptr && !quartzCostWindow->Setup()) {
    VRX_LOG(2, "shop: the layout has no quartz cost rows; the sepith costs stay unshown");
  }
  checkWindow = new (std::nothrow) CheckWindow(this, selectWindow);
  vrx::ui::Item* tradeRoot = ui::FindChildItem(root, "trade_cost_window");
  vrx::ui::Item* tradeBase = ui::FindChildItem(tradeRoot, "base");
  tradeCostWindow = new (std::nothrow) TradeCostWindow(tradeRoot, tradeBase, ui::FindChildItem(tradeBase, "item_holder"));
  customizeWindow = new (std::nothrow) CustomizeCharaWindow(customizeCharaWindow, [this] { OnCustomizeCharaCursorMoved(); });
  SetupTabStrip();
  statusWindowRoot = ui::FindChildItem(root, "status_window_root");
  struct Place {
    ui::StatusPanel* panel;
    const char* holder;
  };
  for (const Place& place : {Place{beforePanel, "before_status_root"}, Place{afterPanel, "after_status_root"}}) {
    // A panel that is missing or cannot be created is skipped, and its holder in the layout stays
    // empty while the other panel is still placed.
    if (place.panel == nullptr || !place.panel->Create(kStatusPanelBlocks)) continue;
    vrx::ui::Item* holder = ui::FindChildItem(statusWindowRoot, place.holder);
    if (holder != nullptr) holder->AddChild(place.panel->root, nullptr);
  }
  selectedItemWindow = ui::FindChildItem(root, "selected_item_window");
  orbmentSlotWindow = ui::FindChildItem(root, "orbment_slot_window");
  orbmentStatusWindow = ui::FindChildItem(root, "orbment_status_window");
  charaSprite = ui::FindChildItem(root, "chara_sprite");
  ui::SetItemAlpha(charaSprite, 0.0f);
  if (charaSelectTab != nullptr) {
    charaSelectTab->Create();
    vrx::ui::Item* holder = ui::FindChildItem(root, "chara_select_tab_root");
    if (charaSelectTab->tree != nullptr && holder != nullptr) {
      // Shifts the strip left by half its width so that it is centred on the holder: a strip 600
      // wide moves to x = -300.
      charaSelectTab->tree->translation.Set(vmath::Vector3(-charaSelectTab->stripWidth / 2.0f, 0.0f, 0.0f));
      holder->AddChild(charaSelectTab->tree, nullptr);
    }
  }
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(true, 0.0f, kScreenBarsAll, kScreenBarSize);
}

// The first frame only starts the clips, and the test for the end of "in" begins with the next
// one. The loop clips are not waited for.
void Menu::StateOpen(Menu* self, float) {
  self->scriptFlags = 0;
  self->UpdateTabChange();
  if (self->IsFirstFrame()) {
    self->RefreshTabHelp();
    for (const char* clip : {"in", "gear_loop_large", "gear_loop_middle", "gear_loop_small", "status_window_arrow_loop"}) {
      self->PlayClip(clip);
    }
    return;
  }
  if (!self->IsClipPlaying("in")) self->stateMachine.ChangeState(kStateOpenScript);
}

void Menu::StateOpenScript(Menu* self, float) {
  if (self->IsFirstFrame()) {
    const uint32_t args[2] = {vrx::script::Value::FromInt(static_cast<int32_t>(self->shopId)).GetWord(),
                              vrx::script::Value::FromInt(static_cast<int32_t>(self->GetFirstShownChara())).GetWord()};
    self->CallHook(self->shopThread, kOpenHook, args, 2);
  }
  // Tested in the first frame too, so a missing hook, or one that ends within its call, leads to
  // the top menu without a frame's delay.
  if (!self->IsShopScriptRunning()) self->stateMachine.ChangeState(kStateTopMenu);
}

void Menu::StateTopMenu(Menu* self, float) {
  if (self->IsFirstFrame()) {
    // The result is ignored and the hook is not waited for: the top menu works the same without
    // it.
    self->CallHook(self->shopThread, kTopMenuHook, nullptr, 0);
    // A flag the hooks changed while the shop showed greys or frees its tab from now on.
    self->BuildTabs();
    for (TabItem* tab : self->tabs) tab->pulse = true;
    const int32_t current = self->tabStrip != nullptr ? self->tabStrip->currentTab : -1;
    if (current >= 0 && current < static_cast<int32_t>(self->tabs.GetCount())) {
      self->tabs[static_cast<uint64_t>(current)]->ShowFocused();
    }
    self->FadeCommonCursor(false, kFadeTime);
    self->RefreshTabHelp();
    self->charaListShown = false;
    if (self->charaList != nullptr) {
      self->charaList->compareMode = false;
      self->charaList->list.ClearPreview();
    }
    ui::FadeItem(self->topFade, 0.0f, kFadeTime, vrx::kEasingLinear);
  }
  // A close hook that went on running: its answer once it has ended.
  if (self->closeHookPending) {
    if (self->IsShopScriptRunning()) return;
    // Cleared before the answer is read, so one close request is answered once. A nonzero register
    // 0 closes the shop; with zero the top menu simply carries on with this frame.
    self->closeHookPending = false;
    if (self->shopThread != nullptr && campmenu::ScriptResultInt(self->shopThread->GetRegister(0)) != 0) {
      self->stateMachine.ChangeState(kStateClose);
      return;
    }
  }
  if (self->shopTitle != nullptr && self->shopTitle->alpha.current <= 0.0f) self->PlayClip("shop_title_in");
  self->UpdateTabChange();
  // Input is not read until the tabs are back in place, so a press during the clip is not acted on
  // here.
  if (self->IsClipPlaying("top_tab_in")) return;
  // One action a frame: a decision takes the frame, a cancel pressed with it is dropped.
  if (IsPressed(ui::ReadAction(kConfirmAction))) {
    self->DecideTab();
    return;
  }
  if (IsPressed(ui::ReadMenuCancel())) self->AttemptClose();
}

// A handled tab returns from inside the switch. A break means that the object behind the tab is
// missing, and leads to the notice and the refusal sound at the end. Types without a help text and
// disabled tabs are refused before the switch, without a notice.
void Menu::DecideTab() {
  const int32_t type = GetCurrentTabType();
  const bool known = GetTabHelpKey(type) != nullptr;
  if (!known || !IsShopTabEnabled(type)) {
    sound::PlaySE(kSeRefused);
    return;
  }
  switch (type) {
    case kTabEquip:
      sound::PlaySE(kSeDecide);
      stateMachine.ChangeState(kStateEquipMenu);
      return;
    case kTabOrbment:
      sound::PlaySE(kSeDecide);
      stateMachine.ChangeState(kStateOrbmentMenu);
      return;
    case kTabExit:
      sound::PlaySE(kSeDecide);
      AttemptClose();
      return;
    case kTabBuy:
    case kTabSell:
    case kTabQuartz:
    case kTabCustomize:
    case kTabTrade:
      sound::PlaySE(kSeDecide);
      EnterList(type);
      return;
    case kTabSlot:
      if (orbmentView == nullptr) break;
      sound::PlaySE(kSeDecide);
      for (const char* clip : {"orbment_status_window_in", "chara_select_tab_in", "orbment_in", "header_in", "top_tab_out",
                               "quartz_cost_window_in", "shop_title_out"}) {
        PlayClip(clip);
      }
      stateMachine.ChangeState(kStateSlotSetup);
      return;
    case kTabExchange:
      if (exchange == nullptr) break;
      sound::PlaySE(kSeDecide);
      stateMachine.ChangeState(kStateExchange);
      return;
    default: break;
  }
  // Waits on the service's window (the exchange's is missing when the shop has no rates).
  const uint32_t bit = 1u << (static_cast<uint32_t>(type) & 31u);
  if ((gServiceMissingLogged & bit) == 0) {
    VRX_LOG(2, kMessageServiceMissing, static_cast<int>(type));
    gServiceMissingLogged |= bit;
  }
  sound::PlaySE(kSeRefused);
}

void Menu::AttemptClose() {
  if (!CallHook(shopThread, kCloseHook, nullptr, 0)) {
    // Without the hook nothing can keep the shop open.
    stateMachine.ChangeState(kStateClose);
    return;
  }
  if (IsShopScriptRunning()) {
    // Set only if the wait state was really entered. StateWaitScript pops once the hook has ended,
    // and StateTopMenu then reads the answer.
    closeHookPending = stateMachine.PushState(kStateWaitScript);
    return;
  }
  // The hook ended within the call, so its answer is ready now. The thread is not null here, since
  // CallHook returns false for a null one.
  if (campmenu::ScriptResultInt(shopThread->GetRegister(0)) != 0) stateMachine.ChangeState(kStateClose);
}

void Menu::StateMessage(Menu* self, float) {
  if (IsMessageShowing()) return;
  ui::FadeItem(self->topFade, 0.0f, kFadeTime, vrx::kEasingLinear);
  // The list the message interrupted takes input again.
  if (self->resumeState == kStateEquipChara && self->charaList != nullptr) self->charaList->SetInput(true);
  if (self->resumeState == kStateEquipSlot && self->equipSlotWindow != nullptr) self->equipSlotWindow->SetInput(true);
  if (self->resumeState == kStateItemList && self->itemWindow != nullptr) self->itemWindow->SetActive(true);
  // Cleared before the pop, so a later message that interrupts no list does not switch an old one
  // back on.
  self->resumeState = kStateNone;
  self->stateMachine.PopState();
}

void Menu::StateExchange(Menu* self, float) {
  // DecideTab does not enter this state without a window; the test also covers any other way in
  // and goes back to the top menu.
  ExchangeWindow* window = self->exchange;
  if (window == nullptr) {
    self->stateMachine.ChangeState(kStateTopMenu);
    return;
  }
  if (self->IsFirstFrame()) {
    self->PlayClip("header_in");
    self->PlayClip("top_tab_out");
    self->PlayClip("shop_title_out");
    window->Enter();
    self->SetAddValue(window->total);
    return;
  }
  // The notice is taken and cleared in one go, so each is handled once. The window holds a single
  // notice at a time.
  const uint32_t notice = window->notice;
  window->notice = ExchangeWindow::kNoticeNone;
  switch (notice) {
    case ExchangeWindow::kNoticeExchanged:
      self->RefreshMira();
      self->SetAddValue(0);
      // An exchange that used no sepith refreshes the display but is not recorded as a deal.
      if (window->lastSepith != 0) {
        self->RecordDeal(kTabExchange, 0, window->lastSepith, static_cast<int64_t>(window->lastMira));
      }
      break;
    case ExchangeWindow::kNoticeChanged: self->SetAddValue(window->total); break;
    case ExchangeWindow::kNoticeClosed:
      window->Leave();
      self->SetAddValue(0);
      self->PlayClip("header_out");
      self->PlayClip("top_tab_in");
      self->stateMachine.ChangeState(kStateTopMenu);
      break;
    default: break;
  }
}

void Menu::StateEquipMenu(Menu* self, float) {
  const int32_t child = self->stateMachine.GetCurrentState() == kStateEquipMenu ? kChildEquip : kChildOrbment;
  // If the child screen cannot be opened, the shop returns to the top menu in the same frame. The
  // child test comes first in neither case: opening happens before IsChildOpen is asked.
  if (self->IsFirstFrame() && !self->OpenMenu(child)) {
    self->stateMachine.ChangeState(kStateTopMenu);
    return;
  }
  if (self->IsChildOpen(child)) {
    // Repeated in each frame while the child is open, and undone once below when it has closed.
    // Update leaves out the shop's own charas for the same time.
    self->PausePreview(true);
    return;
  }
  self->PausePreview(false);
  self->stateMachine.ChangeState(kStateTopMenu);
}

void Menu::StateClose(Menu* self, float) {
  if (self->IsFirstFrame()) {
    sound::PlaySE(kSeCancel);
    self->PlayClip("out");
    self->PausePreview(true);
    self->StopCharaVoices();
    // Played before the release, which sets npc to null; closeVoice was copied from the shop's row
    // by OpenShop.
    if (self->npc != nullptr && self->closeVoice != 0) self->npc->PlayVoice(static_cast<int32_t>(self->closeVoice));
    return;
  }
  if (self->IsClipPlaying("out")) return;
  // Release resets the chara and voice machines but not the screen's own, so the change to
  // kStateEnd below still takes effect and IsFinished turns true.
  self->Release();
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
    gameUi->SetScreenBars(false, kScreenBarsHideTime, kScreenBarsAll, kScreenBarSize);
  }
  self->stateMachine.ChangeState(kStateEnd);
}

void Menu::StateWaitScript(Menu* self, float) {
  if (!self->IsShopScriptRunning()) self->stateMachine.PopState();
}

// ---- Release ----

void Menu::Release() {
  // The visit's load job finds no screen from now on (a running one is waited for).
  if (ticket_ != nullptr) {
    plat::ScopedLock<plat::Mutex> lock(ticket_->mutex);
    ticket_->menu = nullptr;
  }
  // Comes after the lock's scope has ended: the mutex lives in the ticket, and dropping the last
  // reference while it is held would destroy a locked mutex.
  ticket_.reset();
  tabs.Clear();
  // The view lets go of the orbment model's screen before the charas go.
  if (orbmentView != nullptr) orbmentView->Release();
  delete orbmentView;
  orbmentView = nullptr;
  // What hangs items in the shop layout goes before the layout.
  delete tabStrip;
  tabStrip = nullptr;
  delete itemWindow;
  itemWindow = nullptr;
  delete quartzCostWindow;
  quartzCostWindow = nullptr;
  delete checkWindow;
  checkWindow = nullptr;
  delete tradeCostWindow;
  tradeCostWindow = nullptr;
  delete exchange;
  exchange = nullptr;
  delete charaList;
  charaList = nullptr;
  if (equipSlotWindow != nullptr) equipSlotWindow->Close();
  delete equipSlotWindow;
  equipSlotWindow = nullptr;
  delete customizeWindow;
  customizeWindow = nullptr;
  equipItem = nullptr;
  resumeState = kStateNone;
  delete charaSelectTab;
  charaSelectTab = nullptr;
  delete charaImages;
  charaImages = nullptr;
  delete beforePanel;
  beforePanel = nullptr;
  delete afterPanel;
  afterPanel = nullptr;
  // Makes the next visit's StateLoad create its holders, panels and ticket again, since those of
  // this visit are deleted above.
  resourcesLoaded.exchange(false);
  delete shopThread;
  shopThread = nullptr;
  delete voiceThread;
  voiceThread = nullptr;
  shopRow = nullptr;
  shopType = nullptr;
  npc = nullptr;
  counter = nullptr;
  closeHookPending = false;
  // The child menus go while the shop's layout still exists; the layout is released next and its
  // registration last, as it must not lose its id while in use.
  DeleteChildren();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (layout != nullptr && ui != nullptr) ui->ReleaseLayout(layout);
  layout = nullptr;
  if (layoutId != 0 && ui != nullptr) ui->UnregisterLayout(layoutId);
  layoutId = 0;
  loaded.exchange(false);
  helpText = nullptr;
  // These pointers were borrowed from the layout released above and would dangle. Null keeps a
  // second Release, or a call between visits, from touching freed items.
  miraWindow = commonCursor = topFade = shopTitle = nullptr;
  normalWindow = exchangeWindow = iconWindow = customizeCharaWindow = nullptr;
  charaListAnimationRoot = statusWindowRoot = selectedItemWindow = selectWindow = nullptr;
  orbmentSlotWindow = orbmentStatusWindow = charaSprite = nullptr;
  ReleaseCharas();
  selectedSlot = -1;
  slotViewReady = false;
  charaMachine.Reset(kCharaIdle);
  voiceMachine.Reset(kVoiceIdle);
}

}  // namespace tenvo::shop

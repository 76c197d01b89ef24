/*
 * Drives the camp menu through its states: load, open, one waiting state per page, close and end.
 * Open and Close just request a state; Update steps the script thread, then the current state,
 * then the charas. currentTab holds the remapped page id once loading starts, while openTab keeps
 * the tab as the caller gave it, and together they decide whether a finished page closes the hub
 * or leads back to the top page. The script hooks share one thread, so an answer has to be read
 * before the next hook is called.
 */
#include "campmenu/hub/campmenu_camp_menu.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "campmenu/achievement/campmenu_achievement_menu.h"
#include "campmenu/costume/campmenu_costume_menu.h"
#include "campmenu/equip/campmenu_equip_menu.h"
#include "campmenu/hub/campmenu_system_menu.h"
#include "campmenu/hub/campmenu_top_menu.h"
#include "campmenu/item/campmenu_item_menu.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "campmenu/status/campmenu_status_menu.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_tab_control.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::campmenu {
namespace {

constexpr char kThreadName[] = "camp";
constexpr char kOpenSoundFunction[] = "sound.MenuOpenSound";
constexpr char kCloseSoundFunction[] = "sound.MenuCloseSound";
constexpr char kOpenHook[] = "system.OnCampMenuOpen";
constexpr char kCloseHook[] = "system.OnCampMenuClose";
constexpr char kDecidedTabHook[] = "system.OnCampDecidedTab";

constexpr int32_t kSeDecided = 10000;
constexpr int32_t kSeTabChanged = 10004;
constexpr int32_t kSeRefused = 10019;
constexpr int32_t kSeOpened = 10020;

// UI layout group bit 0 fades out behind the camp menu.
constexpr uint32_t kFieldUiGroups = 1;
constexpr float kUiFadeTime = 0.2f;
constexpr float kBackgroundInTime = 0.25f;
constexpr float kBackgroundOutTime = 0.2f;
constexpr int32_t kScreenBarsAll = 2;
constexpr float kScreenBarSize = 300.0f;
// The field's party rebuild flags after a visit: the top page's formation, else the costumes.
constexpr uint32_t kPartyApplyFromTop = 1;
constexpr uint32_t kPartyApplyFromPage = 4;

// Ties a waiting state to its page. The constructor registers StatePage from this table,
// StateOfTab reads it from page to state, and StatePage from state to page, so a new page needs a
// row here: without one its state has no handler and its tab leads to kStateClose.
struct PageWatch {
  int32_t state;
  int32_t page;
};
// The waiting state of each page.
constexpr PageWatch kPageStates[] = {
    {CampMenu::kStateTopMenu, CampMenu::kPageTop},         {CampMenu::kStateEquipMenu, CampMenu::kPageEquip},
    {CampMenu::kStateOrbmentMenu, CampMenu::kPageOrbment}, {CampMenu::kStateItemMenu, CampMenu::kPageItem},
    {CampMenu::kStateStatusMenu, CampMenu::kPageStatus},   {CampMenu::kStateAchievementMenu, CampMenu::kPageAchievement},
    {CampMenu::kStateCostumeMenu, CampMenu::kPageCostume}, {CampMenu::kStateSystemMenu, CampMenu::kPageSystem},
};

// hookArgument is the script's own number for the page, not the page id: equip is page 2 but is
// told as 1, and system is page 11 but is told as 8. RunOnCampMenuClose uses the same numbers for
// these pages.
struct StripEntry {
  int32_t page;
  int32_t state;
  int32_t hookArgument;
};
// The top page's strip entries in strip order.
constexpr StripEntry kStripEntries[TopMenu::kStripCount] = {
    {CampMenu::kPageEquip, CampMenu::kStateEquipMenu, 1},
    {CampMenu::kPageOrbment, CampMenu::kStateOrbmentMenu, 2},
    {CampMenu::kPageItem, CampMenu::kStateItemMenu, 3},
    {CampMenu::kPageStatus, CampMenu::kStateStatusMenu, 4},
    {CampMenu::kPageAchievement, CampMenu::kStateAchievementMenu, 5},
    {CampMenu::kPageCostume, CampMenu::kStateCostumeMenu, 6},
    {CampMenu::kPageSystem, CampMenu::kStateSystemMenu, 8},
};

// Runs a function of the game script to its end on a thread of its own; a missing one is logged.
void RunSoundFunction(const char* name) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(name, nullptr, &index, script::kOwnerKeyAny);
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, kMessageBadScriptFunction, name);
    return;
  }
  uint32_t result = 0;
  scripts->CallFunctionSync(nullptr, &result, script, index, nullptr, 0);
}

fieldmap::Manager* Field() { return fieldmap::Manager::GetInstance(); }

// Null means that the page was not made or is no longer a child, and callers must allow for it.
// The cast is unchecked, so a child that uses a page id has to be a PageMenu.
PageMenu* FindPage(const menu::MenuBase& menu, int32_t id) {
  for (menu::MenuBase* child : menu.GetChildren()) {
    if (child->GetMenuId() == id) return static_cast<PageMenu*>(child);
  }
  return nullptr;
}

// The hash must match exactly, so a layout item of another type that carries the expected name
// gives null instead of a wrong cast.
vrx::ui::Text* AsText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

void ShowHelpText(vrx::ui::Text* text, const char* value) {
  if (text == nullptr) return;
  if (value == nullptr) {
    text->SetHidden(true);
    return;
  }
  text->SetText(value);
  text->SetHidden(false);
}

}  // namespace

// `tab` may be one of the special tabs, since StateLoad remaps it later. A null closeScriptName is
// stored as an empty string, which makes RunOnCampMenuClose use the standard close hook.
CampMenu::CampMenu(int32_t tab, const char* closeScriptName, int32_t id, bool playOpenSound)
    : MenuBase(id), currentTab(tab), openTab(tab), closeScript(closeScriptName != nullptr ? closeScriptName : "") {
  stateMachine.user = this;
  stateMachine.states[kStateLoad] = &StateLoad;
  stateMachine.states[kStateOpen] = &StateOpen;
  for (const PageWatch& watch : kPageStates) stateMachine.states[watch.state] = &StatePage;
  stateMachine.states[kStateClose] = &StateClose;
  stateMachine.states[kStateEnd] = &StateEnd;
  charaResources = new (std::nothrow) ui::CharaResourceHolder();
  RunSoundFunction(kOpenSoundFunction);
  // The flag governs just this effect; the script's open sound function above runs either way.
  if (playOpenSound) sound::PlaySE(kSeOpened);
  if (fieldmap::Manager* field = Field()) {
    partyListIndex = static_cast<int32_t>(field->partyIndex);
    // Indices 0 to 3 are accepted. Any other leaves partyList null, and LoadResources then loads
    // no party images.
    partyList = partyListIndex >= 0 && partyListIndex < 4 ? &field->parties[partyListIndex] : nullptr;
  }
  // If this allocation fails the menu still works without hooks: CallCampScript returns false and
  // AskCloseHook answers kCloseLeave, so a page is never held open by a hook that cannot run.
  campThread = new (std::nothrow) script::Thread(kThreadName);
}

CampMenu::~CampMenu() {
  // LoadResources reads the image holder and the party list.
  DetachLoadJobs();
  delete charaResources;
  charaResources = nullptr;
  ReleasAllCharas();
  delete campThread;
  campThread = nullptr;
  // The close sound function belongs to the hub's destruction, not to the start of kStateClose,
  // and does not need the campThread deleted above.
  RunSoundFunction(kCloseSoundFunction);
  closeScript = "";
  charas.Clear();
}

bool CampMenu::Open() {
  stateMachine.ChangeState(kStateLoad);
  return true;
}

// Returns before anything has closed. IsFinished turns true once StateClose has seen the out clip
// and the top page end.
bool CampMenu::Close() {
  stateMachine.ChangeState(kStateClose);
  return true;
}

void CampMenu::Update(float dt) {
  // The hooks run on the hub's own thread, which no manager steps: a hook that waits goes on here,
  // before the pages that wait for it.
  if (campThread != nullptr) campThread->Update(dt);
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  UpdateCharas(dt);
}

void CampMenu::LoadResources() {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // The id is kept only once it is ours: another camp menu's registration must not be dropped
    // by this one's destructor.
    if (ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
  }
  if (charaResources != nullptr && partyList != nullptr) {
    // The capacity bounds the loop as well as the count, so a count above it cannot read past the
    // list's places.
    for (uint32_t i = 0; i < partyList->count && i < fieldmap::Party::kCapacity; ++i) {
      charaResources->Load(partyList->entries[i].chrId);
    }
  }
}

// Expects a remapped id: tab 8 or 9 would fall to the default and give null. A null page does not
// block the hub, because StatePage treats it as finished.
menu::MenuBase* CampMenu::NewMenu(int32_t id) {
  switch (id) {
    case kPageTop: return new (std::nothrow) TopMenu(this);
    case kPageEquip: return new (std::nothrow) EquipMenu(this);
    case kPageOrbment: return new (std::nothrow) OrbmentMenu(this);
    case kPageItem: return new (std::nothrow) ItemMenu(this);
    case kPageStatus: return new (std::nothrow) StatusMenu(this);
    case kPageAchievement: return new (std::nothrow) AchievementMenu(this);
    case kPageCostume: return new (std::nothrow) CostumeMenu(this);
    case kPageSystem: return new (std::nothrow) SystemMenu(this);
    default: return nullptr;
  }
}

// Unknown tabs pass through unchanged. Tab 0, for example, stays 0, gets no page from NewMenu, and
// StateOfTab sends the hub straight to kStateClose.
int32_t CampMenu::RemapTab(int32_t tab) {
  switch (tab) {
    case kTabFormation: return kPageTop;
    case kTabOrbmentFromShop:
    case kTabOrbmentShopChild: return kPageOrbment;
    case kTabSystemAlt: return kPageSystem;
    default: return tab;
  }
}

// Takes raw and remapped tabs alike, because remapping twice changes nothing: 9 gives 3, and 3
// stays 3.
int32_t CampMenu::StateOfTab(int32_t tab) {
  const int32_t page = RemapTab(tab);
  for (const PageWatch& watch : kPageStates) {
    if (watch.page == page) return watch.state;
  }
  return kStateClose;
}

// ---- States ----

void CampMenu::StateLoad(CampMenu* self, float) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (self->IsFirstFrame()) {
    if (ui != nullptr) ui->SetGroupAlpha(kFieldUiGroups, 0.0f, kUiFadeTime);
    // A hub with a parent neither requests its own load nor touches the menu background.
    // StateClose makes the same parent test, so the effect is switched off by the hub that
    // switched it on.
    if (self->parent == nullptr) {
      if (fieldmap::Manager* field = Field()) field->SetMenuBackgroundEffect(true, kBackgroundInTime, 0);
      self->LoadRequest();
    }
    // The raw tab must be saved before the remap. With tab 9, openTab stays 9 and currentTab
    // becomes 3; in the other order the 9 would be lost and the close hook would be told 2
    // instead.
    self->openTab = self->currentTab;
    self->currentTab = RemapTab(self->currentTab);
    self->CreateMenu(self->currentTab);
  }
  if (!self->IsLoaded()) return;
  // layoutId is still 0 when the registration was refused. The hub then runs without a layout:
  // helpText stays null and the later states skip their waits for clips.
  self->layout = ui != nullptr && self->layoutId != 0 ? ui->CreateLayout(self->layoutId, kLayoutGroupMask, true) : nullptr;
  if (vrx::ui::Layout* layout = self->layout) {
    vrx::ui::Item* help = layout->root != nullptr ? layout->root->Find("help", vrx::ui::kFindWholeTree, false) : nullptr;
    if (help != nullptr) {
      self->helpText = AsText(help->Find("text", vrx::ui::kFindWholeTree, false));
      if (self->helpText != nullptr) self->helpText->SetHidden(true);
      self->miraText = help->Find("mira", vrx::ui::kFindWholeTree, false);
    }
    layout->ShowAnimationClipStart("in");
  }
  self->stateMachine.ChangeState(kStateOpen);
}

void CampMenu::StateOpen(CampMenu* self, float) {
  if (self->IsFirstFrame()) {
    if (vrx::ui::Layout* layout = self->layout) {
      layout->PlayAnimationClip("in");
      layout->PlayAnimationClip("help_in");
      layout->PlayAnimationClip("gear_loop");
    }
    // The page opens while the hub's own clip still plays; it was created in StateLoad and waited
    // there for the load.
    self->OpenMenu(self->currentTab);
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(true, 0.0f, kScreenBarsAll, kScreenBarSize);
  }
  // Of the three clips just "in" holds the state back. Without a layout the state moves on at
  // once.
  if (self->layout != nullptr && self->layout->IsAnimationClipPlaying("in")) return;
  self->stateMachine.ChangeState(StateOfTab(self->currentTab));
}

// Shared by the eight waiting states, so it first turns the state back into a page id;
// kStateItemMenu, for example, gives page 4.
void CampMenu::StatePage(CampMenu* self, float) {
  const int32_t state = self->stateMachine.GetCurrentState();
  int32_t pageId = kPageTop;
  for (const PageWatch& watch : kPageStates) {
    if (watch.state == state) pageId = watch.page;
  }
  if (self->IsFirstFrame() && self->helpText != nullptr) {
    const bool alwaysHide = state == kStateCostumeMenu || state == kStateSystemMenu;
    // Clears text left over from the top page. A hub opened directly on equip has currentTab 2 and
    // keeps the text, since that page has been open since StateOpen and may have set it; reached
    // from the top page (currentTab 1), the text is hidden. Costume and system hide it either way.
    if (state != kStateTopMenu && (alwaysHide || self->currentTab != pageId)) self->helpText->SetHidden(true);
  }
  PageMenu* page = FindPage(*self, pageId);
  if (state == kStateTopMenu && page != nullptr) {
    auto* top = static_cast<TopMenu*>(page);
    if (self->HandleTopMenuDecision(top)) {
      // By now the chosen page is open and the state has changed. Without the return, the closing
      // top page would reach OnPageFinished below, and a hub opened on the top page would close
      // itself.
      top->Close();
      return;
    }
  }
  // A page that is gone (it could not be made) counts as finished, so the menu never waits on it.
  if (page == nullptr || page->IsClosing()) self->OnPageFinished(pageId);
}

void CampMenu::StateClose(CampMenu* self, float) {
  if (self->IsFirstFrame()) {
    fieldmap::Manager* field = Field();
    // currentTab is the page the hub was opened on, not the one last shown: a hub opened on the
    // top page passes 1 here even after a visit to the costume page.
    if (field != nullptr) field->ApplyPartyCharas(self->currentTab == kPageTop ? kPartyApplyFromTop : kPartyApplyFromPage);
    battle::Manager* battles = battle::Manager::GetInstance();
    if (battles != nullptr && battles->hud != nullptr) battles->hud->SetupPartyPlates(false);
    if (field != nullptr) field->ApplyNpcTable();
    eventlink::RefreshMapEvents();
    if (field != nullptr) field->RefreshTalkEvents();
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->SetGroupAlpha(kFieldUiGroups, 1.0f, kUiFadeTime);
    if (self->parent == nullptr && field != nullptr) field->SetMenuBackgroundEffect(false, kBackgroundOutTime, 0);
    if (vrx::ui::Layout* layout = self->layout) {
      layout->PlayAnimationClip("out");
      layout->PlayAnimationClip("help_out");
    }
  }
  if (self->layout != nullptr && self->layout->IsAnimationClipPlaying("out")) return;
  PageMenu* top = FindPage(*self, kPageTop);
  // A hub that never showed the top page has no such child and ends as soon as the out clip is
  // over.
  if (top == nullptr || top->IsFinished()) self->stateMachine.ChangeState(kStateEnd);
}

// The hub already counts as finished in this state. The shop test is repeated on each update, and
// the screen bars stay while an unfinished shop menu exists.
void CampMenu::StateEnd(CampMenu* self, float) {
  (void)self;
  const fieldmap::Manager* field = Field();
  const bool shopOpen = field != nullptr && field->shopMenu != nullptr && !field->shopMenu->IsFinished();
  if (shopOpen) return;
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(false, 0.0f, kScreenBarsAll, kScreenBarSize);
}

// ---- Page flow ----

bool CampMenu::HandleTopMenuDecision(TopMenu* top) {
  // The strip takes input just while the top page is in its main state. Comparing the tab before
  // and after the update finds a change, so the help and the sound follow once per move.
  if (top->GetState() == TopMenu::kStateMain && top->strip != nullptr) {
    const int32_t before = top->strip->currentTab;
    top->strip->Update();
    if (top->strip->currentTab != before) {
      top->SetTabHelp(top->strip->currentTab);
      sound::PlaySE(kSeTabChanged);
    }
  }
  for (const StripEntry& entry : kStripEntries) {
    if (!top->IsTabDecided(entry.page)) continue;
    if (!top->IsMenuAvailable(entry.page)) {
      sound::PlaySE(kSeRefused);
      // False also stands for "nothing decided": the caller stays on the top page and goes on to
      // check whether that page is closing.
      return false;
    }
    // The page is opened before the state changes, so a page that fails to open leaves the hub on
    // the top page with no sound and no hook.
    if (!OpenMenu(entry.page)) return false;
    stateMachine.ChangeState(entry.state);
    sound::PlaySE(kSeDecided);
    // Hook arguments are script value words, so a plain integer has to be wrapped first.
    const uint32_t argument = vrx::script::Value::FromInt(entry.hookArgument).GetWord();
    CallCampScript(kDecidedTabHook, &argument, 1);
    return true;
  }
  return false;
}

void CampMenu::OnPageFinished(int32_t pageId) {
  // True for the page the hub was opened on. Opened with tab 9, currentTab is 3 and openTab remaps
  // to 3, so the orbment page closes the hub. Opened on the top page, a finished equip page (2)
  // does not match 1 and the top page is opened again.
  if (currentTab == pageId && (openTab == pageId || RemapTab(openTab) == pageId)) {
    stateMachine.ChangeState(kStateClose);
    return;
  }
  OpenMenu(kPageTop);
  stateMachine.ChangeState(kStateTopMenu);
}

uint32_t CampMenu::CountOpenPages() const {
  uint32_t open = 0;
  for (menu::MenuBase* child : GetChildren()) {
    if (!child->IsFinished()) ++open;
  }
  return open;
}

// ---- Script hooks ----

int32_t ScriptResultInt(uint32_t word) {
  const vrx::script::Value value(word);
  if (value.IsInt()) return value.GetInt();
  if (!value.IsFloat()) return 0;
  const float f = value.GetFloat();
  if (!std::isfinite(f)) return 0;
  // Converting a float outside the int32 range is undefined, so the value is clamped to
  // 2147483520, the largest float below 2^31. 3.9 gives 3, -3.9 gives -3 and 3e9 gives 2147483520;
  // NaN and infinities were already answered with 0.
  return static_cast<int32_t>(std::clamp(f, -2147483520.0f, 2147483520.0f));
}

int32_t CampMenu::GetCampScriptResult() const {
  return campThread != nullptr ? ScriptResultInt(campThread->GetRegister(0)) : 0;
}

bool CampMenu::IsCampScriptRunning() const { return campThread != nullptr && campThread->GetRunState() != 0; }

CampMenu::CloseAnswer CampMenu::AskCloseHook(bool start) {
  // Even a hook that ends within the call answers kCloseWait; its result is read on the next call
  // with `start` false. Calling with false without a start would read the answer of whichever hook
  // ran last.
  if (start) return RunOnCampMenuClose() ? kCloseWait : kCloseLeave;
  // Has to come before the result is read: without a thread GetCampScriptResult gives 0, which
  // would mean keep and hold the page open for good.
  if (campThread == nullptr) return kCloseLeave;
  if (IsCampScriptRunning()) return kCloseWait;
  return GetCampScriptResult() == 0 ? kCloseKeep : kCloseLeave;
}

// A missing function is reported by false alone, with no log, so a script may leave a hook out.
bool CampMenu::CallCampScript(const char* function, const uint32_t* args, int32_t argc) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || campThread == nullptr || function == nullptr) return false;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(function, campThread, &index, script::kOwnerKeyAny);
  if (script == nullptr || index == vrx::script::kNoFunction) return false;
  // A negative count becomes 0; cast directly, -1 would turn into 4294967295 arguments.
  return campThread->Call(script, index, args, argc > 0 ? static_cast<uint32_t>(argc) : 0);
}

bool CampMenu::RunOnCampMenuOpen(int32_t tab) {
  const uint32_t argument = vrx::script::Value::FromInt(tab).GetWord();
  // True means that the hook is still running and the page has to wait. A hook that is missing or
  // ended at once gives false. The thread can be read here because a successful call proves it is
  // not null.
  return CallCampScript(kOpenHook, &argument, 1) && campThread->GetRunState() != 0;
}

bool CampMenu::RunOnCampMenuClose() {
  // A close script given by the caller replaces the standard hook and gets no argument, whichever
  // page is open.
  if (!closeScript.IsEmpty()) return CallCampScript(closeScript.CStr(), nullptr, 0);
  struct CloseCode {
    int32_t page;
    int32_t code;
  };
  // The order is a priority: the first page that exists as a child decides the code. The top page
  // comes last, so if equip and top both exist the hook is told 1, not 0.
  static constexpr CloseCode kCloseCodes[] = {
      {kPageSystem, 8}, {kPageCostume, 6}, {kPageAchievement, 5}, {kPageStatus, 4},
      {kPageItem, 3},   {kPageOrbment, 2}, {kPageEquip, 1},       {kPageTop, 0},
  };
  for (const CloseCode& entry : kCloseCodes) {
    if (FindPage(*this, entry.page) == nullptr) continue;
    int32_t code = entry.code;
    // currentTab is the orbment page just when the hub was opened on it. Reached from the top
    // page, it sends the ordinary code 2.
    if (entry.page == kPageOrbment && currentTab == kPageOrbment) {
      // The shop's orbment child closes without the hook; opened from the shop's list, it has its
      // own code.
      if (openTab == kTabOrbmentShopChild) return false;
      if (openTab == kTabOrbmentFromShop) code = kTabOrbmentFromShop;
    }
    const uint32_t argument = vrx::script::Value::FromInt(code).GetWord();
    return CallCampScript(kCloseHook, &argument, 1);
  }
  return false;
}

// ---- Help line ----

void CampMenu::ShowHelpLine(bool show) {
  // Moves the line in or out by its clip and leaves the text and its hidden flag as they are.
  if (layout != nullptr) layout->PlayAnimationClip(show ? "help_in" : "help_out");
}

void CampMenu::SetItemHelpText(int32_t itemId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  // The sign is tested before the cast, because -1 would become a huge unsigned id. A negative or
  // unknown id finds no row and hides the text.
  const datatable::ItemTableData* row = items != nullptr && itemId >= 0 ? items->FindItem(static_cast<uint32_t>(itemId)) : nullptr;
  const item::Manager* itemManager = item::Manager::GetInstance();
  if (row == nullptr || itemManager == nullptr) {
    ShowHelpText(helpText, nullptr);
    return;
  }
  item::HelpText text;
  itemManager->BuildItemHelpText(row, text, 0);
  ShowHelpText(helpText, text.CStr());
}

// The id is narrowed to 16 bits for the lookup, so callers must stay within 0 to 65535; 65536
// would look up skill 0. As with items, a missing row hides the text.
void CampMenu::SetSkillHelpText(int32_t skillId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  const datatable::SkillParam* row =
      skills != nullptr ? skills->FindSkill(static_cast<uint16_t>(skillId), CampMenu::kNoChara, -1) : nullptr;
  const item::Manager* itemManager = item::Manager::GetInstance();
  if (row == nullptr || itemManager == nullptr) {
    ShowHelpText(helpText, nullptr);
    return;
  }
  item::HelpText text;
  itemManager->BuildSkillHelpText(row, text, 3);
  ShowHelpText(helpText, text.CStr());
}

}  // namespace tenvo::campmenu

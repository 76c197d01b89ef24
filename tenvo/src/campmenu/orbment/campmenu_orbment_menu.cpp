// The orbment page's object, its set-up and the routines its states share: the member strip, the
// focus of the lists and the common cursor, the key help, the slot help on the help line, the
// script hooks and the clips.
#include "campmenu/orbment/campmenu_orbment_menu.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_dialogs.h"
#include "campmenu/orbment/campmenu_orbment_arts_lists.h"
#include "campmenu/orbment/campmenu_orbment_cover_list.h"
#include "campmenu/orbment/campmenu_orbment_info_lists.h"
#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "campmenu/orbment/campmenu_orbment_panels.h"
#include "campmenu/orbment/campmenu_orbment_quartz_lists.h"
#include "campmenu/orbment/campmenu_orbment_view.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/math/vrx_tween.h"
#include "core/text/vrx_utf8.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"
#include "ui/panels/ui_status_list.h"
#include "ui/panels/ui_status_panel.h"

namespace tenvo::campmenu {
namespace {

// The order follows the KeyHelp enumerators: FindKeyHelp stores the item found for name k in
// keyHelp[k], and the rest of the page reads that array by enumerator. A new entry needs its name
// at the same position here, or the wrong prompt would light up.
constexpr const char* kOrbmentKeyHelpNames[OrbmentMenu::kKeyHelpCount] = {
    "have_arts", "need_element", "arts_list", "quartz_list", "back",
    "auto_equip", "cover_change", "rotation", "cover_open", "reset"};
// The entries whose children take clicks while no information list is up.
constexpr OrbmentMenu::KeyHelp kOrbmentMouseKeys[] = {
    OrbmentMenu::kKeyHaveArts,  OrbmentMenu::kKeyNeedElement, OrbmentMenu::kKeyCoverOpen,
    OrbmentMenu::kKeyAutoEquip, OrbmentMenu::kKeyCoverChange, OrbmentMenu::kKeyArtsList,
    OrbmentMenu::kKeyQuartzList, OrbmentMenu::kKeyBack,       OrbmentMenu::kKeyReset};

constexpr int32_t kOrbmentPanelParts = 45;
constexpr float kOrbmentKeyDim = 0.5f;
constexpr float kOrbmentCursorGlide = 0.1f;
constexpr float kOrbmentTabStripFade = 0.1f;
constexpr int32_t kOrbmentCursorMotionPlain = 0;
// The information lists' key-help entries draw on the message layer, over the dimmer.
constexpr int32_t kOrbmentOverFadeLayer = 95;
// The eight-bit colour 255, 235, 59 divided by 255, a yellow.
constexpr vmath::Vector3 kOrbmentInfoKeyText{1.0f, 0.92156863f, 0.23137255f};
// Size in bytes, terminator included, of the buffers ShowSlotHelp builds its line in. AppendHelp
// gets a bare pointer and relies on the buffer having this size.
constexpr uint32_t kOrbmentHelpLineSize = 2048;

constexpr char kOrbmentChangeMenuHook[] = "system.OnCampOrbmentChangeMenu";
constexpr char kOrbmentChangeTabHook[] = "system.OnCampOrbmentChangeTab";
constexpr char kOrbmentHelpOverflow[] = "StaticString length over!!\n";

vmath::Vector3 OrbmentZero() { return vmath::Vector3(0.0f, 0.0f, 0.0f); }

// Reads the target of the tween rather than its momentary value, so a cursor aimed while an item
// still moves goes to where the item will rest. A missing item counts as no offset, which lets
// callers add up several of these without testing.
vmath::Vector3 OrbmentTranslation(const vrx::ui::Item* item) {
  return item != nullptr ? item->translation.target : OrbmentZero();
}

// Appends to the help line, dropping an append that would not fit.
void AppendHelp(char* line, const char* text) {
  const size_t used = std::strlen(line);
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  // The 1 is for the terminator: 2040 bytes in the line plus 7 new ones make 2048 and fit, 8 new
  // ones make 2049 and are dropped. The text is dropped whole rather than cut, so no multi-byte
  // character is split.
  if (used + length + 1 > kOrbmentHelpLineSize) {
    VRX_LOG(3, "%s", kOrbmentHelpOverflow);
    return;
  }
  std::memcpy(line + used, text, length);
  line[used + length] = '\0';
}

// A key without text gives an empty string, so the result can go straight into a format or an
// append.
const char* TextOf(const char* key) {
  const char* text = datatable::Manager::FindText(vrx::NameHash(key));
  return text != nullptr ? text : "";
}

}  // namespace

// Creates just the parts that can exist before the layout is loaded; the header and the lists wait
// for Build, which needs the layout's items. The allocations do not throw, so a part may stay
// null, and for this reason the other methods test these members before use.
OrbmentMenu::OrbmentMenu(CampMenu* hub) : PageMenu(kPageId, hub, kStateClosing, "orbment") {
  stateMachine.states[kStateLoad] = &StateLoad;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateWaitCampScript] = &StateWaitCampScript;
  stateMachine.states[kStateArtsEnter] = &StateArtsEnter;
  stateMachine.states[kStateArts] = &StateArts;
  stateMachine.states[kStateTargetEnter] = &StateTargetEnter;
  stateMachine.states[kStateTarget] = &StateTarget;
  stateMachine.states[kStateTargetLeave] = &StateTargetLeave;
  stateMachine.states[kStateAfterCast] = &StateAfterCast;
  stateMachine.states[kStateCoverEnter] = &StateCoverEnter;
  stateMachine.states[kStateCover] = &StateCover;
  stateMachine.states[kStateCoverLeave] = &StateCoverLeave;
  stateMachine.states[kStateQuartzEnter] = &StateQuartzEnter;
  stateMachine.states[kStateQuartz] = &StateQuartz;
  stateMachine.states[kStateSlotEnter] = &StateSlotEnter;
  stateMachine.states[kStateSlot] = &StateSlot;
  stateMachine.states[kStateSlotLeave] = &StateSlotLeave;
  stateMachine.states[kStateEquipQuartz] = &StateEquipQuartz;
  stateMachine.states[kStateRemoveQuartz] = &StateRemoveQuartz;
  stateMachine.states[kStateWearerEnter] = &StateWearerEnter;
  stateMachine.states[kStateWearer] = &StateWearer;
  stateMachine.states[kStateWearerLeave] = &StateWearerLeave;
  stateMachine.states[kStateAutoEquip] = &StateAutoEquip;
  stateMachine.states[kStateTakeFromWearer] = &StateTakeFromWearer;
  stateMachine.states[kStateMoveQuartz] = &StateMoveQuartz;
  // One handler serves the whole run of message states, so their enumerators must stay consecutive
  // from kStateMessageStockFull to kStateMessageBladeShield. A message state added outside that
  // run would get no handler here.
  for (int32_t state = kStateMessageStockFull; state <= kStateMessageBladeShield; ++state) {
    stateMachine.states[state] = &StateEquipMessage;
  }
  stateMachine.states[kStateQuartzInfoEnter] = &StateQuartzInfoEnter;
  stateMachine.states[kStateQuartzInfo] = &StateQuartzInfo;
  stateMachine.states[kStateQuartzInfoLeave] = &StateQuartzInfoLeave;
  stateMachine.states[kStateArtsInfoEnter] = &StateArtsInfoEnter;
  stateMachine.states[kStateArtsInfo] = &StateArtsInfo;
  stateMachine.states[kStateArtsInfoLeave] = &StateArtsInfoLeave;
  stateMachine.states[kStateChangeMenuHook] = &StateChangeMenuHook;
  stateMachine.states[kStateChangeTabHook] = &StateChangeTabHook;
  stateMachine.states[kStateCloseRequest] = &StateCloseRequest;
  stateMachine.states[kStateClose] = &StateClose;
  // The end state has no handler. Update stops at it, and ChangeStateChecked takes it as the
  // highest state it accepts, so it must remain the last enumerator.
  stateMachine.states[kStateFinished] = nullptr;
  linePanel = new (std::nothrow) QuartzLinePanel();
  statusPanel = new (std::nothrow) ui::StatusPanel();
  statusList = new (std::nothrow) ui::StatusList();
  charaTab = new (std::nothrow) ui::CharaSelectTab(hub != nullptr ? hub->partyListIndex : -1);
  view = new (std::nothrow) OrbmentView();
}

// Returns something callable in both cases, so a caller need not test for a missing view; without
// one the loaded actor is simply ignored.
std::function<void(chara::Actor*)> OrbmentMenu::MakeViewLoader() {
  if (view != nullptr) return view->LoadPartsCallback();
  return [](chara::Actor*) {};
}

// Objects go before the items they were built on: elemList before elemListRoot, and the
// information lists before their own root inside DeleteInfoLists.
OrbmentMenu::~OrbmentMenu() {
  // LoadResources writes the strip, the panel's and the list's ids.
  DetachLoadJobs();
  DeleteCursorClones();
  delete charaTab;
  charaTab = nullptr;
  // The panel gives its own layout id back; the list's id is the page's.
  delete statusPanel;
  statusPanel = nullptr;
  // Read before the delete because the id lives in the list object. LoadResources writes it once
  // the registration succeeded, so 0 means there is nothing to unregister.
  const int32_t listLayoutId = statusList != nullptr ? statusList->layoutId : 0;
  delete statusList;
  statusList = nullptr;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance(); ui != nullptr && listLayoutId != 0) {
    ui->UnregisterLayout(listLayoutId);
  }
  // Release switches the view's load callback off: a load job of the orbment chara that runs
  // later finds no view.
  if (view != nullptr) view->Release();
  delete view;
  view = nullptr;
  delete linePanel;
  linePanel = nullptr;
  delete quartzList;
  quartzList = nullptr;
  delete wearerList;
  wearerList = nullptr;
  delete haveArtsList;
  haveArtsList = nullptr;
  delete elemList;
  elemList = nullptr;
  delete header;
  header = nullptr;
  delete coverList;
  coverList = nullptr;
  // The clone hangs in the layout's tree but is owned by this page. It is taken out of its parent
  // first, so the tree is not left with a pointer to a deleted item.
  if (elemListRoot != nullptr) {
    if (elemListRoot->parent != nullptr) elemListRoot->parent->RemoveChild(elemListRoot);
    delete elemListRoot;
    elemListRoot = nullptr;
  }
  DeleteInfoLists();
}

// Only sets the first state; true means the request was taken, not that the page is loaded or
// visible.
bool OrbmentMenu::Open() {
  stateMachine.Reset(kStateLoad);
  return true;
}

bool OrbmentMenu::Close() {
  stateMachine.Reset(kStateClose);
  return true;
}

void OrbmentMenu::Update(float dt) {
  PageMenu::Update(dt);
  // Tested after the base update, so that it sees the state and the layout as that call left them.
  // Everything below works on layout items and is skipped while there is no layout.
  if (GetState() == kStateFinished || layout == nullptr) return;
  if (header != nullptr) header->Update();
  if (view != nullptr) view->Update(dt);
  if (haveArtsList != nullptr) haveArtsList->Update(dt);
  if (elemList != nullptr) elemList->Update(dt);
  if (coverList != nullptr) coverList->Update(dt);
}

void OrbmentMenu::LoadResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  // An id is kept only once it is ours, so that no destructor drops another's registration.
  if (ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
  if (charaTab != nullptr) charaTab->Load(kTabLayoutId);
  // The order of the two tests matters: without a panel object nothing is registered, since no one
  // would hold the id and give it back later. The status list below follows the same rule.
  if (statusPanel != nullptr && ui->RegisterLayout(kPanelLayoutPath, kPanelLayoutId)) statusPanel->layoutId = kPanelLayoutId;
  if (statusList != nullptr && ui->RegisterLayout(kStatusListLayoutPath, kStatusListLayoutId)) {
    statusList->layoutId = kStatusListLayoutId;
  }
}

// ---- Queries ----

uint32_t OrbmentMenu::GetChara() const {
  const int32_t chrId = charaTab != nullptr ? charaTab->GetCurrentChrId() : static_cast<int32_t>(kNoChara);
  // Folds a missing strip and a negative id into the single value kNoChara, so callers have one
  // case to test: -1 becomes 0xFFFF, while 3 stays 3.
  return chrId < 0 ? kNoChara : static_cast<uint32_t>(chrId);
}

bool OrbmentMenu::IsLocked() const { return header != nullptr && header->locked; }

int32_t OrbmentMenu::GetPage() const { return header != nullptr ? header->page : kPageArts; }

bool OrbmentMenu::CanEditOrbment() const {
  const int32_t partyIndex = camp != nullptr ? camp->partyListIndex : -1;
  // Indices from 4 up are refused at once. The -1 that stands for a missing hub passes this line
  // and is left to the party lookup below, where a null party refuses it.
  if (partyIndex >= 4) return false;
  const uint32_t chrId = GetChara();
  if (chrId == kNoChara) return false;
  const fieldmap::Party* party = FindPartyList(partyIndex);
  // Membership in the party is not enough: the chara must also have a roster record and be
  // playable by the name table, and failing one of these makes the orbment read-only. The
  // auto-equip prompt is dimmed from this same answer.
  if (party == nullptr || !party->Contains(static_cast<int32_t>(chrId))) return false;
  if (orbment::FindRecord(chrId) == nullptr) return false;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  return datatable::NameTable::IsPlayable(names != nullptr ? names->FindData(chrId) : nullptr);
}

const datatable::OrbmentSlotParam* OrbmentMenu::FindSlotParam(uint32_t chrId, int32_t slot) const {
  const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
  // Takes the -1 that callers pass for a missing view, and kNoChara, so they need not filter
  // either. There is no upper limit on the slot here; that is left to the table, and code that
  // indexes another array with the slot must check its own bound.
  if (table == nullptr || slot < 0 || chrId == kNoChara) return nullptr;
  return table->FindSlotParam(static_cast<int32_t>(chrId), slot);
}

// ---- Helpers ----

vrx::ui::Item* OrbmentMenu::FindNeeded(vrx::ui::Item* within, const char* name, int32_t depth) {
  // A null `within` is logged under the child's name as well, so one missing parent can produce
  // several log lines. The result may be null, and callers have to test it.
  vrx::ui::Item* item = within != nullptr ? within->Find(name, depth, false) : nullptr;
  if (item == nullptr) VRX_LOG(3, kMessageOrbmentItemMissing, name);
  return item;
}

void OrbmentMenu::PlayClip(const char* clip) {
  if (layout != nullptr) layout->PlayAnimationClip(clip);
}

void OrbmentMenu::RewindClip(const char* clip) {
  if (layout != nullptr) layout->ShowAnimationClipStart(clip);
}

bool OrbmentMenu::IsClipPlaying(const char* clip) { return layout != nullptr && layout->IsAnimationClipPlaying(clip); }

float OrbmentMenu::ClipLength(const char* clip) {
  return layout != nullptr ? vrx::ui::GetAnimationClipLength(*layout, clip) : 0.0f;
}

// Plays on the hub's layout, not on this page's own, so the clip name must be one of the hub's.
void OrbmentMenu::PlayHubClip(const char* clip) {
  vrx::ui::Layout* hubLayout = camp != nullptr ? camp->GetLayout() : nullptr;
  if (hubLayout != nullptr) hubLayout->PlayAnimationClip(clip);
}

void OrbmentMenu::HideHelpLine() {
  if (camp != nullptr && camp->helpText != nullptr) camp->helpText->SetHidden(true);
}

void OrbmentMenu::ChangeStateChecked(int32_t state) {
  // A number outside the table is ignored and the current state stays. The check keeps computed
  // state numbers from indexing past the handlers.
  if (state >= 0 && state <= kStateFinished) stateMachine.ChangeState(state);
}

// Packs the integers into script words for a function of the camp script. There is room for three
// arguments and further ones are dropped: {2, 5} calls with a count of 2, and {1, 2, 3, 4} passes
// 1, 2, 3. A call that reports failure is logged, and the page carries on.
void OrbmentMenu::RunHook(const char* function, std::initializer_list<int32_t> values) {
  if (camp == nullptr) return;
  uint32_t args[3] = {};
  int32_t count = 0;
  for (const int32_t value : values) {
    if (count == 3) break;
    args[count++] = vrx::script::Value::FromInt(value).GetWord();
  }
  if (!camp->CallCampScript(function, args, count)) VRX_LOG(3, kMessageBadScriptFunction, function);
}

// ---- Cursor ----

vmath::Vector3 OrbmentMenu::GetListCursorTarget(const ui::ListMenuBase* list) const {
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  const auto panel = [root](const char* name) {
    return OrbmentTranslation(root != nullptr ? root->Find(name, vrx::ui::kFindWholeTree, false) : nullptr);
  };
  // Must come before the comparisons. A list that is not built yet is a null member, so a null
  // argument would match it and then be dereferenced.
  if (list == nullptr) return OrbmentZero();
  if (list == haveArtsList) {
    return haveArtsList->GetCursorPivotPosition() + panel("arts_list_root") + OrbmentTranslation(artsListTemplate);
  }
  if (list == elemList) {
    return elemList->GetCursorPivotPosition() + panel("arts_list_root") + OrbmentTranslation(elemListRoot);
  }
  if (list == coverList) return coverList->GetCursorPivotPosition() + panel("orbment_cover_list");
  if (list == quartzList) return quartzList->GetCursorPivotPosition() + panel("quartz_list");
  if (list == wearerList) return wearerList->GetCursorPivotPosition() + panel("equip_chara_list");
  // This list has no pivot to ask for; its own cursor item gives the row, and the list root and
  // the panel add their offsets.
  if (statusList != nullptr && list == statusList->menu) {
    const vrx::ui::Item* rowCursor = statusList->menu->cursorItem;
    return OrbmentTranslation(rowCursor) + OrbmentTranslation(statusList->listRoot) + panel("status_list_root");
  }
  return OrbmentZero();
}

// Gives the place of the cursor at the end of a panel's clip, so the cursor can be sent there
// while the panel is still moving. GetListCursorTarget would use the panel's present translation
// instead. Clip names not handled here, and lists not built yet, give zero.
vmath::Vector3 OrbmentMenu::GetClipCursorTarget(const char* clip) const {
  if (layout == nullptr || clip == nullptr) return OrbmentZero();
  const ui::ListMenuBase* list = nullptr;
  const char* panelName = nullptr;
  vmath::Vector3 row = OrbmentZero();
  if (std::strcmp(clip, "in") == 0 || std::strcmp(clip, "out") == 0) {
    list = haveArtsList;
    panelName = "arts_list_root";
    if (haveArtsList != nullptr) row = haveArtsList->GetCursorPivotPosition() + OrbmentTranslation(artsListTemplate);
  } else if (std::strcmp(clip, "quartz_list_in") == 0) {
    list = quartzList;
    panelName = "quartz_list";
    if (quartzList != nullptr) row = quartzList->GetCursorPivotPosition();
  } else if (std::strcmp(clip, "equip_chara_list_in") == 0) {
    list = wearerList;
    panelName = "equip_chara_list";
    if (wearerList != nullptr) row = wearerList->GetCursorPivotPosition();
  }
  if (list == nullptr) return OrbmentZero();
  const vrx::ui::Item* panel = layout->root != nullptr ? layout->root->Find(panelName, vrx::ui::kFindWholeTree, false) : nullptr;
  // Sampling the panel's keys at the clip's full length gives its final position. A row at (20,
  // -60) in a panel that ends at (300, 100) gives (320, 40).
  const float length = vrx::ui::GetAnimationClipLength(*layout, clip);
  return row + vrx::ui::GetAnimationClipKeyValue(*layout, clip, length, panel);
}

void OrbmentMenu::MoveCursorTo(const vmath::Vector3& target, float seconds) {
  if (cursor != nullptr) cursor->StartTranslation(target, seconds, vrx::kEasingQuadraticOut);
}

// Sets the alpha without a tween, so the cursor appears or vanishes at once even while its
// position still glides.
void OrbmentMenu::SetCursorAlphaNow(float alpha) {
  if (cursor != nullptr) cursor->alpha.Set(alpha);
}

// ---- Focus ----

OrbmentMenu::ArtsListMenuBase* OrbmentMenu::GetShownArtsList() const {
  if (artsListMode == 0) return haveArtsList;
  return elemList;
}

// Run as the list's callback and also called directly by FocusShownArtsList. The two arts lists
// share one cursor and one help line, so a list that is not active must leave both alone;
// otherwise refilling the one in the background would pull the cursor away from the one on screen.
void OrbmentMenu::OnHaveArtsFocus() {
  if (haveArtsList == nullptr || !haveArtsList->IsActive()) return;
  const datatable::SkillParam* skill = haveArtsList->GetCursorSkill();
  if (camp != nullptr) {
    if (skill != nullptr) {
      camp->SetSkillHelpText(skill->id);
    } else {
      HideHelpLine();
    }
  }
  MoveCursorTo(GetListCursorTarget(haveArtsList), kOrbmentCursorGlide);
  // The cursor is hidden for a list without rows, as it would otherwise point at an empty place.
  SetCursorAlphaNow(haveArtsList->GetRowCount() > 0 ? 1.0f : 0.0f);
}

void OrbmentMenu::OnArtsElemFocus() {
  if (elemList == nullptr || !elemList->IsActive()) return;
  const auto* row = static_cast<const ArtsElemListMenu::ListMenuItem*>(elemList->GetCursorItem());
  if (camp != nullptr) {
    // A row may carry no skill; it then counts like no row for the help line, though the cursor
    // still goes to it.
    if (row != nullptr && row->skill != nullptr) {
      camp->SetSkillHelpText(row->skill->id);
    } else {
      HideHelpLine();
    }
  }
  MoveCursorTo(GetListCursorTarget(elemList), kOrbmentCursorGlide);
  SetCursorAlphaNow(elemList->GetRowCount() > 0 ? 1.0f : 0.0f);
}

void OrbmentMenu::OnStatusRowFocus() {
  if (statusList == nullptr || statusList->menu == nullptr) return;
  MoveCursorTo(GetListCursorTarget(statusList->menu), kOrbmentCursorGlide);
  SetCursorAlphaNow(statusList->menu->GetRowCount() > 0 ? 1.0f : 0.0f);
  // The sound is played here, unlike in the other focus routines of this page, so calling this
  // directly is audible.
  sound::PlaySE(orbment::kCursorSound);
}

void OrbmentMenu::OnCoverFocus() {
  if (coverList == nullptr) return;
  const CoverSelectMenu::ListMenuItem* row = coverList->GetCursorRow();
  if (camp != nullptr) {
    if (coverList->GetRowCount() > 0) {
      // A row without item data asks for the help of id 0, whereas a list without rows hides the
      // line altogether.
      camp->SetItemHelpText(row != nullptr && row->row != nullptr ? static_cast<int32_t>(row->row->id) : 0);
    } else {
      HideHelpLine();
    }
  }
  MoveCursorTo(GetListCursorTarget(coverList), kOrbmentCursorGlide);
  SetCursorAlphaNow(coverList->GetRowCount() > 0 ? 1.0f : 0.0f);
}

void OrbmentMenu::FocusShownArtsList() {
  if (artsListMode == 0) {
    OnHaveArtsFocus();
  } else {
    OnArtsElemFocus();
  }
}

void OrbmentMenu::ToggleArtsList() {
  // Fetched before the mode flips, because GetShownArtsList decides by artsListMode. The flip maps
  // 0 to 1 and 1 to 0, so the mode must hold no other value. The key help is updated last since it
  // names the list one can switch to.
  ArtsListMenuBase* old = GetShownArtsList();
  artsListMode = 1 - artsListMode;
  ArtsListMenuBase* shown = GetShownArtsList();
  if (old != nullptr) old->Close();
  if (shown != nullptr) {
    shown->Open(0);
    if (shown->IsActive()) FocusShownArtsList();
  }
  UpdateKeyHelp();
}

void OrbmentMenu::SetListsInput(bool on) {
  for (ArtsListMenuBase* list : {static_cast<ArtsListMenuBase*>(haveArtsList), static_cast<ArtsListMenuBase*>(elemList)}) {
    if (list == nullptr) continue;
    const bool listOn = on && list == GetShownArtsList();
    // Switching on touches the shown list alone, switching off touches both. In mode 0, `on`
    // enables the have-arts list and skips the element list, which keeps the setting it had; after
    // a toggle the caller must therefore switch off before switching on.
    if (!on || listOn) {
      list->SetInputEnable(listOn);
      if (list->scrollArrow != nullptr) list->scrollArrow->SetMouseControlEnabled(listOn);
    }
  }
}

// Mouse control follows the cursor flag, so the view can be left rotatable while its slots take no
// clicks.
void OrbmentMenu::SetViewInput(bool cursorInput, bool rotationInput) {
  if (view == nullptr) return;
  view->cursorInput = cursorInput;
  view->SetMouseControl(cursorInput);
  view->rotationInput = rotationInput;
}

// ---- The member strip ----

bool OrbmentMenu::UpdateCharaSelect(float dt) {
  // Returns true just when the strip reports a change of member, after everything that depends on
  // the chara has been refilled.
  if (charaTab == nullptr || !charaTab->Update(dt)) return false;
  const uint32_t chrId = GetChara();
  if (view != nullptr) view->SetChara(chrId);
  // Both remembered slots belong to the previous member's orbment and must not be carried over.
  lastSlot = -1;
  decidedSlot = -1;
  if (statusPanel != nullptr) statusPanel->SetChara(static_cast<int32_t>(chrId));
  if (haveArtsList != nullptr) haveArtsList->SetupItems(chrId, nullptr, true);
  // Looked up after view->SetChara, so the cursor slot is the one the view holds for the new
  // member. The lists are filled before the focus call below, which reads the cursor row for the
  // help text and the cursor's place.
  const datatable::OrbmentSlotParam* slot = view != nullptr ? FindSlotParam(chrId, view->cursorSlot) : nullptr;
  if (elemList != nullptr) elemList->UpdateItems(chrId, slot, nullptr);
  FocusShownArtsList();
  if (linePanel != nullptr) linePanel->Refresh(chrId, slot, nullptr);
  UpdateKeyHelp();
  SetKeyHelpColor(keyHelp[kKeyAutoEquip], CanEditOrbment() ? 1.0f : kOrbmentKeyDim);
  sound::PlaySE(orbment::kTabSound);
  return true;
}

void OrbmentMenu::SetStripAside(bool aside) {
  if (charaTab == nullptr) return;
  if (charaTab->tree != nullptr) {
    charaTab->tree->alpha.Start(aside ? 0.0f : 1.0f, kOrbmentTabStripFade, vrx::kEasingLinear);
  }
  charaTab->SetHighlight(aside);
  charaTab->SetSelectedMarker(aside);
}

// ---- Help line ----

void OrbmentMenu::ShowViewSlotHelp() {
  if (camp == nullptr) return;
  const uint32_t chrId = GetChara();
  const int32_t slot = view != nullptr ? view->cursorSlot : -1;
  const datatable::OrbmentSlotParam* param = FindSlotParam(chrId, slot);
  if (param == nullptr) {
    HideHelpLine();
    return;
  }
  const battle::Status* record = orbment::FindRecord(chrId);
  // The slot is checked against the record's array here, because a row in the slot table does not
  // prove that the index fits it.
  const uint32_t quartz = record != nullptr && slot >= 0 && static_cast<uint32_t>(slot) < battle::Status::kQuartzSlotCount
                              ? record->quartz[slot]
                              : 0;
  if (quartz != 0) {
    camp->SetItemHelpText(static_cast<int32_t>(quartz));
  } else {
    ShowSlotHelp();
  }
}

// Builds two lines, the slot's place and then its element restriction. Without slot data the help
// line is left as it stands; hiding it is up to the caller, as ShowViewSlotHelp does.
void OrbmentMenu::ShowSlotHelp() {
  if (camp == nullptr || camp->helpText == nullptr) return;
  const int32_t slot = view != nullptr ? view->cursorSlot : -1;
  const datatable::OrbmentSlotParam* param = FindSlotParam(GetChara(), slot);
  if (param == nullptr) return;
  char place[kOrbmentHelpLineSize];
  // Tested first because kEveryLine is a marker and not a line number, so adding 1 to it below
  // would print a meaningless line.
  if (param->line == datatable::OrbmentSlotParam::kEveryLine) {
    std::snprintf(place, sizeof(place), "%s", TextOf("TXT_CAMP_ORBMENT_SLOT_CENTER_INFO"));
  } else {
    char numbers[2][vrx::kFullWidthBufferSize];
    const int32_t values[2] = {param->line + 1, param->position};
    for (int32_t k = 0; k < 2; ++k) {
      char digits[16];
      std::snprintf(digits, sizeof(digits), "%d", values[k]);
      vrx::ToFullWidth(numbers[k], digits);
    }
    vrx::SafeFormat(place, sizeof(place), TextOf("TXT_CAMP_ORBMENT_SLOT_LINE_INFO"), {numbers[0], numbers[1]});
  }
  // Starts as an empty string because AppendHelp finds the end with strlen.
  char line[kOrbmentHelpLineSize] = "";
  char part[kOrbmentHelpLineSize];
  if (vrx::SafeFormat(part, sizeof(part), TextOf("TXT_CAMP_ORBMENT_SLOT_NUM_INFO"), {place}) < 0) {
    VRX_LOG(3, "%s", kOrbmentHelpOverflow);
  }
  AppendHelp(line, part);
  AppendHelp(line, "\n");
  const uint8_t element = param->elementRestriction;
  // Elements 1 to 7 name their restriction; 0 means none and takes the other branch, as 8 would.
  if (element >= 1 && element <= orbment::kElementCount) {
    const datatable::OrbmentTable* table = orbment::GetOrbmentTable();
    const datatable::AttrData* attr = table != nullptr ? table->FindAttrData(element) : nullptr;
    const char* name = attr != nullptr && attr->name != nullptr ? attr->name : "";
    if (vrx::SafeFormat(part, sizeof(part), TextOf("TXT_CAMP_ORBMENT_EXCLUSIVE_SLOT_PARAM_INFO"), {name}) < 0) {
      VRX_LOG(3, "%s", kOrbmentHelpOverflow);
    }
    AppendHelp(line, part);
  } else {
    // Restrictions past the seven elements read as an open slot.
    AppendHelp(line, TextOf("TXT_CAMP_ORBMENT_NORMAL_SLOT_PARAM_INFO"));
  }
  camp->helpText->SetText(line);
  camp->helpText->SetHidden(false);
}

// ---- Key help ----

void OrbmentMenu::FindKeyHelp(vrx::ui::Item* root) {
  vrx::ui::Item* holder = FindNeeded(root, "key_help", 1);
  for (int32_t k = 0; k < kKeyHelpCount; ++k) {
    // Without the holder the entries become null with no further log line for each, as the missing
    // holder has been logged already.
    keyHelp[k] = holder != nullptr ? FindNeeded(holder, kOrbmentKeyHelpNames[k], 1) : nullptr;
  }
}

void OrbmentMenu::UpdateKeyHelp() {
  // Hiding everything first means no earlier set has to be remembered. On the quartz page with
  // artsListMode 0 and no arts information list, the result is auto_equip, need_element and
  // arts_list.
  for (vrx::ui::Item* entry : keyHelp) orbment::Show(entry, false);
  if (header != nullptr && header->coverMode == 1) {
    for (KeyHelp key : {kKeyBack, kKeyRotation, kKeyCoverOpen, kKeyReset}) orbment::Show(keyHelp[key], true);
    return;
  }
  orbment::Show(keyHelp[GetPage() == kPageQuartz ? kKeyAutoEquip : kKeyCoverChange], true);
  // The prompt offers the list that is not shown: mode 0 shows the learnt arts, so the key leads
  // to the element list.
  orbment::Show(keyHelp[artsListMode == 0 ? kKeyNeedElement : kKeyHaveArts], true);
  const int32_t state = GetState();
  // The leaving state is not counted, so the prompt is back to the arts list as soon as an update
  // runs during the slide-out.
  const bool artsInfo = state == kStateArtsInfoEnter || state == kStateArtsInfo;
  orbment::Show(keyHelp[artsInfo ? kKeyQuartzList : kKeyArtsList], true);
}

void OrbmentMenu::SetKeyHelpColor(vrx::ui::Item* entry, float value) {
  if (entry != nullptr) entry->color.Set(vmath::Vector3(value, value, value));
}

// `a` lights auto-equip, `b` both information-list keys, `c` both arts-list keys. `d` lights the
// cover change only together with `b` and `c`: true, true, false, true leaves it dim. This changes
// colours alone; whether the entries take clicks is set by SetKeyHelpMouse.
void OrbmentMenu::DimKeyHelp(bool a, bool b, bool c, bool d) {
  SetKeyHelpColor(keyHelp[kKeyAutoEquip], a ? 1.0f : kOrbmentKeyDim);
  SetKeyHelpColor(keyHelp[kKeyArtsList], b ? 1.0f : kOrbmentKeyDim);
  SetKeyHelpColor(keyHelp[kKeyQuartzList], b ? 1.0f : kOrbmentKeyDim);
  SetKeyHelpColor(keyHelp[kKeyHaveArts], c ? 1.0f : kOrbmentKeyDim);
  SetKeyHelpColor(keyHelp[kKeyNeedElement], c ? 1.0f : kOrbmentKeyDim);
  SetKeyHelpColor(keyHelp[kKeyCoverChange], d && b && c ? 1.0f : kOrbmentKeyDim);
}

void OrbmentMenu::DimKeyHelpForMainState() { DimKeyHelp(CanEditOrbment(), true, true, !IsLocked()); }

void OrbmentMenu::SetKeyHelpMouse(bool on) {
  for (KeyHelp key : kOrbmentMouseKeys) {
    vrx::ui::Item* entry = keyHelp[key];
    if (entry == nullptr) continue;
    // The children are what the mouse hits, so the flag goes to them and not to the entry.
    for (vrx::ui::Item* child : entry->children) child->SetMouseControlEnabled(on);
  }
}

void OrbmentMenu::HighlightInfoKeys(bool on, bool recolourTexts) {
  for (KeyHelp key : {kKeyArtsList, kKeyQuartzList}) {
    vrx::ui::Item* entry = keyHelp[key];
    if (entry == nullptr) continue;
    if (on) {
      entry->SetRenderLayer(kOrbmentOverFadeLayer);
    } else {
      // Makes the entry follow its parent's layer again, undoing the fixed layer set above.
      entry->flags |= vrx::ui::kItemFlagInheritRenderLayer;
    }
    if (!recolourTexts) continue;
    vrx::ui::Item* text = entry->Find("text", 1, false);
    // The type is checked before the cast, since the name alone does not prove that the item is a
    // text.
    if (text == nullptr || text->GetTypeHash() != vrx::ui::kTextTypeHash) continue;
    const vmath::Vector3 colour = on ? kOrbmentInfoKeyText : vmath::Vector3(1.0f, 1.0f, 1.0f);
    static_cast<vrx::ui::Text*>(text)->SetTextColor(colour.x, colour.y, colour.z);
  }
}

// ---- Set-up ----

bool OrbmentMenu::Build() {
  vrx::ui::Item* root = layout->root;
  const uint32_t chrId = GetChara();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (charaTab != nullptr) {
    charaTab->Create();
    vrx::ui::Item* holder = FindNeeded(root, "chara_select_root", vrx::ui::kFindWholeTree);
    if (holder != nullptr && charaTab->tree != nullptr) {
      // Moves the strip left by half its width to centre it on its holder: a width of 400 gives x
      // = -200. The tree and its width are there only after Create.
      charaTab->tree->translation.Set(vmath::Vector3(-charaTab->stripWidth / 2.0f, 0.0f, 0.0f));
      holder->AddChild(charaTab->tree, nullptr);
    }
  }
  const int32_t openRequest = camp != nullptr ? camp->openTab : 0;
  header = new (std::nothrow) ContentHeader(layout, FindNeeded(root, "content_header", vrx::ui::kFindWholeTree), openRequest);
  cursor = FindNeeded(root, "common_cursor", 1);
  if (cursor != nullptr) {
    cursor->SetHidden(false);
    cursor->alpha.Set(0.0f);
    if (vrx::ui::Item* image = FindNeeded(cursor, "image", 1)) image->AddPlugin(new ui::plugin::CursorMotion(kOrbmentCursorMotionPlain));
  }
  fade = FindNeeded(root, "fade", 1);
  if (fade != nullptr) fade->alpha.Set(0.0f);
  FindKeyHelp(root);
  headerButton = header != nullptr ? header->button : nullptr;
  if (statusPanel != nullptr && statusPanel->Create(kOrbmentPanelParts)) {
    statusPanel->SetChara(static_cast<int32_t>(chrId));
    vrx::ui::Item* holder = FindNeeded(root, "status_window_root", vrx::ui::kFindWholeTree);
    if (holder != nullptr) holder->AddChild(statusPanel->root, nullptr);
  }
  if (statusList != nullptr && statusList->Create()) {
    statusList->SetupItems(camp != nullptr ? camp->charaResources : nullptr, camp != nullptr ? camp->partyListIndex : -1,
                           [this] { OnStatusRowFocus(); });
    vrx::ui::Item* holder = FindNeeded(root, "status_list_root", vrx::ui::kFindWholeTree);
    if (holder != nullptr) holder->AddChild(statusList->listRoot, nullptr);
  }
  vrx::ui::Item* artsRoot = FindNeeded(root, "arts_list_root", vrx::ui::kFindWholeTree);
  artsListTemplate = artsRoot != nullptr ? FindNeeded(artsRoot, "quartz_arts_list", vrx::ui::kFindWholeTree) : nullptr;
  if (artsListTemplate != nullptr && ui != nullptr) {
    // Cloned before haveArtsList is built on the template, so the element list starts from the
    // plain layout item and not from one already filled with rows. It stays hidden until needed.
    elemListRoot = ui->CloneItem(artsListTemplate, true);
    if (elemListRoot != nullptr) {
      elemListRoot->SetHidden(true);
      artsRoot->AddChild(elemListRoot, nullptr);
    }
  }
  const int32_t partyIndex = camp != nullptr ? camp->partyListIndex : -1;
  if (artsListTemplate != nullptr) {
    // Should the callback run inside the constructor, haveArtsList is still null and
    // OnHaveArtsFocus returns at its first test.
    haveArtsList = new (std::nothrow) HaveArtsListMenu(artsListTemplate, partyIndex, cursor, [this] { OnHaveArtsFocus(); });
  }
  if (haveArtsList != nullptr) {
    haveArtsList->SetActive(true, 0.0f);
    haveArtsList->SetupItems(chrId, nullptr, true);
    haveArtsList->Open(0);
    // All three lists start with input off, so none reacts before a state hands it control;
    // SetListsInput does that for the two arts lists.
    haveArtsList->SetInputEnable(false);
    if (haveArtsList->scrollArrow != nullptr) haveArtsList->scrollArrow->SetMouseControlEnabled(false);
  }
  if (elemListRoot != nullptr) elemList = new (std::nothrow) ArtsElemListMenu(elemListRoot, cursor, [this] { OnArtsElemFocus(); });
  if (elemList != nullptr) {
    elemList->SetActive(true, 0.0f);
    elemList->CreateItems(chrId);
    elemList->SetInputEnable(false);
    if (elemList->scrollArrow != nullptr) elemList->scrollArrow->SetMouseControlEnabled(false);
  }
  coverListItem = FindNeeded(root, "orbment_cover_list", vrx::ui::kFindWholeTree);
  if (coverListItem != nullptr) coverList = new (std::nothrow) CoverSelectMenu(coverListItem, [this] { OnCoverFocus(); });
  if (coverList != nullptr) {
    coverList->SetupItems(chrId, true);
    coverList->SetInputEnable(false);
  }
  if (view != nullptr) {
    view->SetLayout(layout);
    view->HideCursors(0.0f);
  }
  if (linePanel != nullptr) {
    linePanel->Setup(FindNeeded(root, "quartz_line", vrx::ui::kFindWholeTree));
    linePanel->Refresh(chrId, nullptr, nullptr);
  }
  quartzInfoItem = FindNeeded(root, "quartz_info_list", vrx::ui::kFindWholeTree);
  artsInfoItem = FindNeeded(root, "arts_info_list", vrx::ui::kFindWholeTree);
  // Puts the panels at the first frame of their entry clips, so they wait in their starting pose
  // until a state plays the clip.
  for (const char* clip : {"quartz_line_in", "quartz_name_in", "quartz_list_in", "status_list_in", "status_window_in",
                           "equip_chara_list_in", "quartz_info_list_in", "arts_info_list_in", "in"}) {
    RewindClip(clip);
  }
  for (const char* clip : {"gear0_loop", "gear1_loop", "gear2_loop"}) PlayClip(clip);
  // Matches the set-up above, where the have-arts list was opened and the element list was not. It
  // must be set before UpdateKeyHelp, which reads it.
  artsListMode = 0;
  viewShown = true;
  UpdateKeyHelp();
  DimKeyHelpForMainState();
  return header != nullptr;
}

// ---- Information lists ----

vrx::ui::Item* OrbmentMenu::MakeInfoListRoot(vrx::ui::Item* holder) {
  // The quartz and arts information lists share infoListRoot, so one can exist at a time and the
  // earlier one goes first. This happens even when the method then returns null.
  DeleteInfoLists();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* source = layout != nullptr && layout->root != nullptr ? layout->root->Find("list_template", 1, false) : nullptr;
  if (source == nullptr || holder == nullptr || ui == nullptr) return nullptr;
  infoListRoot = ui->CloneItem(source, true);
  if (infoListRoot == nullptr) return nullptr;
  // The clone carries the template's name; the new one is what the lookup at the end searches for
  // below the holder. The returned item is borrowed, and DeleteInfoLists frees it.
  infoListRoot->name = "list_root";
  infoListRoot->translation.Set(OrbmentZero());
  infoListRoot->SetHidden(false);
  holder->AddChild(infoListRoot, nullptr);
  return holder->Find("list_root", vrx::ui::kFindWholeTree, false);
}

// The lists go before the root they stand on, and the root leaves its parent before it is deleted.
// With the pointers cleared, a second call does nothing, which MakeInfoListRoot and the destructor
// rely on.
void OrbmentMenu::DeleteInfoLists() {
  delete artsInfoList;
  artsInfoList = nullptr;
  delete quartzInfoList;
  quartzInfoList = nullptr;
  if (infoListRoot != nullptr) {
    if (infoListRoot->parent != nullptr) infoListRoot->parent->RemoveChild(infoListRoot);
    delete infoListRoot;
    infoListRoot = nullptr;
  }
}

void OrbmentMenu::DeleteCursorClones() { DeleteCursorCopies(cursorClones); }

}  // namespace tenvo::campmenu

/*
 * Runs the hub page that shows the party's plates, a strip of page tabs and the key help, and that
 * starts the formation and saving. The constructor sorts the party into plates, reserve icons and
 * follower icons, LoadResources fetches the portraits, and StateSetup waits for that load before
 * Setup makes the items. StateOpen then fades the page in and StateMain reads the input; the
 * formation and saving are states that come back to StateMain, while leaving goes through
 * StateClose. A page opened again keeps its layout and restarts at StateOpen, which therefore
 * refreshes what may have changed meanwhile. The hub learns from IsMenuAvailable and IsTabDecided
 * which page may open and when.
 */
#include "campmenu/hub/campmenu_top_menu.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "campmenu/hub/campmenu_formation_menu.h"
#include "campmenu/hub/campmenu_party_plate.h"
#include "campmenu/hub/campmenu_saving.h"
#include "core/debug/debug_print.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "fieldmap/party/fieldmap_party.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_saveload_state.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kTopActionConfirm = 20;
constexpr int32_t kPortraitKind = 2;  // the "st_" image
constexpr uint32_t kNameFlagNoPlate = datatable::kNameFlagI;
constexpr uint32_t kNotOnPlateFlags = fieldmap::Party::kGuest | fieldmap::Party::kCompanion | fieldmap::Party::kReserve;

constexpr int32_t kTopSeDecided = 10000;
constexpr int32_t kTopSeCancelled = 10001;
constexpr int32_t kTopSeRefused = 10019;

constexpr float kTopRootFadeTime = 0.2f;
constexpr float kMiraInTime = 0.25f;
constexpr float kMiraOutTime = 0.18f;
constexpr float kTabGlideTime = 0.1f;
constexpr float kTabFocusRaise = 16.0f;
constexpr float kTabGlowTime = 1.0f;
constexpr int32_t kTabCellsPerRow = 6;
constexpr float kKeyHelpGrey = 0.5f;
// An index into the strip, so this is the fifth tab; StateOpen leaves the mark out when the strip
// has four tabs or fewer.
constexpr int32_t kNotifyTab = 4;
// The strip's arrows: a nudge outwards each and a blink.
constexpr int32_t kLeftArrowMotion = 5;
constexpr int32_t kRightArrowMotion = 6;
constexpr int32_t kArrowBlink = 1;

const vmath::Vector3 kTabGlow(92.0f / 255.0f, 47.0f / 255.0f, 8.0f / 255.0f);
const vmath::Vector3 kTopBlack(0.0f, 0.0f, 0.0f);

// The scenario flag that locks each page; 0 for the pages always open.
struct TopPageLock {
  int32_t menuId;
  uint32_t flag;
};
// A set flag closes the page: page 4 is unavailable while flag 47 is set. A page id without a row
// here counts as unavailable, so a new page needs a row even if nothing locks it.
constexpr TopPageLock kTopPageLocks[] = {{1, 0},  {12, 0}, {2, 34}, {3, 33}, {4, 47},
                                   {5, 53}, {6, 29}, {7, 84}, {8, 94}, {11, 26}};

bool TopPressed(uint8_t bits) { return (bits & ui::kKeyPressed) != 0; }

bool IsTopActionTriggered(int32_t extAction) { return TopPressed(ui::ReadExtAction(extAction, ui::kExtKeysAndPad)); }

// Finds an item the page needs; a missing one is logged by name and its feature stays off.
vrx::ui::Item* FindTopItem(vrx::ui::Item* within, const char* name, int32_t depth) {
  // A null parent ends in the same log line as a missing child, so callers can pass on the result
  // of an earlier search unchecked.
  vrx::ui::Item* item = within != nullptr ? within->Find(name, depth, false) : nullptr;
  if (item == nullptr) VRX_LOG(3, kMessageTopItemMissing, name);
  return item;
}

vrx::ui::Item* CloneTopItem(const vrx::ui::Item* source) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Gives null when there is no manager or no template, so callers test just the copy. The copy is
  // shown even if the template it came from is hidden.
  vrx::ui::Item* copy = ui != nullptr && source != nullptr ? ui->CloneItem(source, true) : nullptr;
  if (copy != nullptr) copy->SetHidden(false);
  return copy;
}

vrx::ui::Sprite* AsTopSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                            : nullptr;
}

void SetTopItemGrey(vrx::ui::Item* item, float value) {
  if (item != nullptr) item->color.Set(vmath::Vector3(value, value, value));
}

// Appends a record made by the page; one that could not be made or kept is left out.
template <typename T>
void KeepTopRecord(vrx::Array<T*>& into, T* record) {
  if (record == nullptr) return;
  // PushBack's result is compared with the count from before: an unchanged count means the array
  // did not take the record, which is then deleted here because nothing else points at it.
  const uint64_t before = into.GetCount();
  if (into.PushBack(record) == before) delete record;
}

}  // namespace

// ---- TabItem ----

TopMenu::TabItem::TabItem(const vrx::ui::Item* itemTemplate, int32_t newIndex) : index(newIndex) {
  root = CloneTopItem(itemTemplate);
  if (root != nullptr) {
    plate = root->Find("plate", vrx::ui::kFindWholeTree, false);
    image = AsTopSprite(root->Find("image", vrx::ui::kFindWholeTree, false));
    separate = root->Find("separate", vrx::ui::kFindWholeTree, false);
    notify = root->Find("notify", vrx::ui::kFindWholeTree, false);
  }
  if (notify != nullptr) notify->SetHidden(true);
  if (image != nullptr) {
    // The rest position is taken before the first ShowFocus, which moves the image relative to it.
    const vmath::Vector3& rest = image->translation.current;
    restX = rest.x;
    restY = rest.y;
    restZ = rest.z;
  }
  ShowFocus(false);
}

TopMenu::TabItem::~TabItem() { delete root; }

void TopMenu::TabItem::OnFocus() { ShowFocus(true); }

void TopMenu::TabItem::OnUnfocus() { ShowFocus(false); }

void TopMenu::TabItem::ShowFocus(bool focus) {
  focused = focus;
  if (image == nullptr) return;
  // Six tabs a row pair; the focused picture is one row below the normal one.
  const auto column = static_cast<float>(index % kTabCellsPerRow);
  // The picture is a grid of cells: tab 4 uses column 4, row 0, and row 1 with the focus. A tab 7
  // would wrap to column 1, row 2, and row 3 with the focus.
  const auto row = static_cast<float>(2 * (index / kTabCellsPerRow) + (focus ? 1 : 0));
  image->textureScroll.Set(vrx::Vector2(column, row));
  // The target is built from the stored rest position and not from where the image is now, so
  // quick focus changes in the middle of a glide do not add up.
  image->StartTranslation(vmath::Vector3(restX, restY + (focus ? kTabFocusRaise : 0.0f), 0.0f), kTabGlideTime,
                          vrx::kEasingQuadraticOut);
  // Sets the colour at once; UpdateTabGlow carries on from it, fading a focused tab down from the
  // glow first.
  image->specular.Set(focus ? kTabGlow : kTopBlack);
}

// ---- The page ----

TopMenu::TopMenu(CampMenu* hub) : PageMenu(kPageId, hub, kStateClose, "top") {
  flags |= kFlagKeep | kFlagMayReopen;
  stateMachine.states[kStateSetup] = &StateSetup;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateOpenScript] = &StateOpenScript;
  stateMachine.states[kStateMain] = &StateMain;
  stateMachine.states[kStateOpenFormation] = &StateOpenFormation;
  stateMachine.states[kStateFormation] = &StateFormation;
  stateMachine.states[kStateSaveOut] = &StateSaveOut;
  stateMachine.states[kStateSave] = &StateSave;
  stateMachine.states[kStateCloseScript] = &StateCloseScript;
  stateMachine.states[kStateClose] = &StateClose;
  stateMachine.states[kStateFinished] = nullptr;

  const fieldmap::Party* party = hub != nullptr ? hub->partyList : nullptr;
  // Without a party the three lists stay empty, and the empty plate list in turn makes the
  // formation unavailable.
  if (party == nullptr) return;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  // The party's count is capped at its capacity so that the loop cannot read past the entries.
  const uint32_t count = std::min<uint32_t>(party->count, fieldmap::Party::kCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    const fieldmap::PartyMember& entry = party->entries[i];
    if (entry.chrId == fieldmap::Party::kNoChara) continue;
    // The order of these tests decides where a member goes: companions first, then the reserve,
    // and what is left may get a plate. An entry at or beyond memberLimit can therefore still
    // appear as an icon.
    if ((entry.flags & fieldmap::Party::kCompanion) != 0) {
      KeepTopRecord(followerIcons, new (std::nothrow) MemberIcon{entry.chrId, nullptr, nullptr});
      continue;
    }
    if (party->IsReserveMember(entry.chrId)) {
      KeepTopRecord(reserveIcons, new (std::nothrow) MemberIcon{entry.chrId, nullptr, nullptr});
      continue;
    }
    const datatable::NameTableData* nameRow =
        names != nullptr ? names->FindData(static_cast<uint32_t>(entry.chrId)) : nullptr;
    // The limit is compared with the entry's place in the party, not with the plates made so far:
    // with a memberLimit of 4, entry 4 gets no plate even if an earlier entry was passed over.
    const bool active = static_cast<int32_t>(i) < party->memberLimit && (entry.flags & kNotOnPlateFlags) == 0;
    // A member whose name row cannot be found, or for whom there is no name table, gets no plate
    // either.
    if (active && nameRow != nullptr && (nameRow->flags & kNameFlagNoPlate) == 0) {
      KeepTopRecord(plates, new (std::nothrow) PartyPlate(entry.chrId));
    }
  }
}

TopMenu::~TopMenu() {
  // LoadResources writes the plates' portraits.
  DetachLoadJobs();
  // This copy hangs under the hub's help item, not in this page's layout, so releasing the layout
  // below would not take it away.
  delete miraCopy;
  miraCopy = nullptr;
  delete strip;  // with its tabs and their items
  strip = nullptr;
  tabItems.Clear();
  // The layout, which shows the portraits, goes before them.
  if (layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
    layout = nullptr;
  }
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  for (PartyPlate* plate : plates) {
    // The portrait stays null when no image name was found for the character or there was no cache
    // at load time, so there may be nothing to release.
    if (plate->portrait != nullptr && cache != nullptr) cache->Release(plate->portrait);
    delete plate;
  }
  plates.Clear();
  for (MemberIcon* icon : reserveIcons) delete icon;
  for (MemberIcon* icon : followerIcons) delete icon;
  reserveIcons.Clear();
  followerIcons.Clear();
}

bool TopMenu::Open() {
  reopened = false;
  // A page that was set up before opens again on its layout; it may still be fading out when the
  // page the hub opened meanwhile ends at once.
  if (IsLoaded() && layout != nullptr) {
    // Makes StateOpen play "prev" instead of "in", fade the copied mira item in, and skip the
    // camp's open hook.
    reopened = true;
    stateMachine.Reset(kStateOpen);
  } else {
    stateMachine.Reset(kStateSetup);
  }
  return true;
}

bool TopMenu::Close() {
  // Without its layout there is nothing to fade out.
  stateMachine.Reset(layout != nullptr ? kStateClose : kStateFinished);
  return true;
}

void TopMenu::Update(float dt) {
  PageMenu::Update(dt);
  for (PartyPlate* plate : plates) plate->Update(dt);
  UpdateTabGlow();
}

void TopMenu::LoadResources() {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // layoutId is set once the registration has succeeded; Setup takes 0 as the sign that there is
    // no layout to create.
    if (ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
  }
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (cache == nullptr) return;
  for (PartyPlate* plate : plates) {
    vrx::StaticString<64> name;
    // A character without an image name keeps a null portrait, and the loop goes on with the other
    // plates.
    if (!ui::FindCharaImageName(name, plate->chrId, kPortraitKind)) continue;
    plate->portrait = cache->LoadTexture(name.CStr(), 0);
  }
}

menu::MenuBase* TopMenu::NewMenu(int32_t id) {
  if (id == kFormationId) return new (std::nothrow) FormationMenu(camp, this);
  return nullptr;
}

// ---- What the hub asks ----

bool TopMenu::IsMenuAvailable(int32_t menuId) const {
  for (const TopPageLock& lock : kTopPageLocks) {
    if (lock.menuId != menuId) continue;
    if (lock.flag != 0 && scenario::GetFlag(lock.flag)) return false;
    // The formation needs at least one plate besides its flag, since it works on the plates.
    return menuId != kFormationId || !plates.IsEmpty();
  }
  return false;
}

bool TopMenu::IsTabDecided(int32_t menuId) const {
  // Without a strip no page is reported as decided, and neither is one while the page is opening,
  // closing, saving or in a script.
  if (stateMachine.GetCurrentState() != kStateMain || strip == nullptr) return false;
  const int32_t requested = stateMachine.GetRequestedState();
  // A change asked for earlier may not have taken effect, so the current state can still read as
  // main; without this test one press could start the formation and open a page as well. The range
  // relies on the formation and saving states standing together in the enum.
  if (requested >= kStateOpenFormation && requested <= kStateSave) return false;
  // These two ids are answered from the state alone; no input is read for them here.
  if (menuId == kPageId || menuId == kSystemAltId) return true;
  if (menuId == kFormationId) return IsTopActionTriggered(kExtMenuDown);
  for (int32_t k = 0; k < kStripCount; ++k) {
    if (kStripPages[k] != menuId) continue;
    // The strip must already stand on this page's tab; a confirm or a click for another tab's page
    // is not reported under this id.
    if (strip->currentTab != k) return false;
    int32_t hit = -1;
    const bool clicked = (ui::ReadPointerAt(strip->root, &hit) & vrx::ui::kMouseButtonDown) != 0;
    return TopPressed(ui::ReadAction(kTopActionConfirm)) || clicked;
  }
  return false;
}

void TopMenu::SetTabHelp(int32_t tabIndex) {
  vrx::ui::Text* help = camp != nullptr ? camp->helpText : nullptr;
  if (help == nullptr) return;
  // An index outside the strip, such as -1, hides the help line and leaves its old text in place.
  if (tabIndex < 0 || tabIndex >= kStripCount) {
    help->SetHidden(true);
    return;
  }
  help->SetHidden(false);
  help->strKeyHash = kStripHelpKeys[tabIndex];
  help->SetText(datatable::Manager::FindText(help->strKeyHash));
}

void TopMenu::UpdateKeyHelp() {
  // Flag 94 is also the lock of page 8 in kTopPageLocks, so a change of that number has to be
  // considered in both places. The grey is a display matter: HandleMainInput tests again when the
  // key is pressed.
  const bool formation = !plates.IsEmpty() && !scenario::GetFlag(94);
  SetTopItemGrey(keyHelpTop != nullptr ? keyHelpTop->Find("formation", vrx::ui::kFindWholeTree, false) : nullptr,
                 formation ? 1.0f : kKeyHelpGrey);
  SetTopItemGrey(keyHelpTop != nullptr ? keyHelpTop->Find("system", vrx::ui::kFindWholeTree, false) : nullptr,
                 IsSavingAllowed() ? 1.0f : kKeyHelpGrey);
}

void TopMenu::SetInputMouseEnabled(bool enabled) {
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  vrx::ui::Item* formationHelp = root != nullptr ? root->Find("key_help_formation", vrx::ui::kFindWholeTree, false) : nullptr;
  vrx::ui::Item* items[] = {
      keyHelpTop != nullptr ? keyHelpTop->Find("formation", vrx::ui::kFindWholeTree, false) : nullptr,
      keyHelpTop != nullptr ? keyHelpTop->Find("system", vrx::ui::kFindWholeTree, false) : nullptr,
      formationHelp != nullptr ? formationHelp->Find("swap", vrx::ui::kFindWholeTree, false) : nullptr,
      tabRoot,
      rButton,
      lButton,
  };
  for (vrx::ui::Item* item : items) ui::SetMouseInputEnabled(item, enabled);
}

// ---- Set-up ----

void TopMenu::Setup() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // A layoutId of 0 means that LoadResources could not register the layout.
  layout = ui != nullptr && layoutId != 0 ? ui->CreateLayout(layoutId, kLayoutGroupMask, true) : nullptr;
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  // The page goes on without a layout: fades count as finished, clips are skipped, and with no
  // strip the main state answers nothing but cancel.
  if (root == nullptr) return;
  // Starts invisible, so that the first FadeRoot(1) has something to fade in from.
  root->alpha.Set(0.0f);

  vrx::ui::Item* items = FindTopItem(root, "items", vrx::ui::kFindWholeTree);
  // Searched at depth 1 and not in the whole tree, because the member lists and the tab item are
  // searched for an "item_template" of their own.
  vrx::ui::Item* plateTemplate = FindTopItem(root, "item_template", 1);
  const auto count = static_cast<int32_t>(plates.GetCount());
  for (int32_t i = 0; i < count; ++i) {
    PartyPlate* plate = plates[static_cast<uint64_t>(i)];
    vrx::ui::Item* plateRoot = items != nullptr ? CloneTopItem(plateTemplate) : nullptr;
    // The record stays in the list without an item, so the positions of the other plates are still
    // worked out from the full count.
    if (plateRoot == nullptr) continue;
    plate->AttachRoot(plateRoot);
    plate->SetPosition(i, count);
    plate->SetupPortrait();
    plate->Refresh();
    plate->SetNormal();
    items->AddChild(plateRoot, nullptr);
    // The formation moves its cursor over the plates; the pointer never picks them.
    plateRoot->SetMouseControlEnabled(false);
  }

  BuildMemberIcons("reserve_list", reserveIcons, &reserveList);
  BuildMemberIcons("follower_list", followerIcons, &followerList);
  BuildStrip();

  keyHelpTop = FindTopItem(root, "key_help_top", vrx::ui::kFindWholeTree);
  vrx::ui::Layout* hubLayout = camp != nullptr ? camp->GetLayout() : nullptr;
  vrx::ui::Item* hubHelp =
      hubLayout != nullptr && hubLayout->root != nullptr ? hubLayout->root->Find("help", vrx::ui::kFindWholeTree, false)
                                                          : nullptr;
  vrx::ui::Item* mira = FindTopItem(root, "mira", vrx::ui::kFindWholeTree);
  if (hubHelp != nullptr && mira != nullptr) {
    // The copy lives in the hub's layout and so does not follow the fade of this page's root;
    // StateOpen and StateClose fade it separately.
    miraCopy = CloneTopItem(mira);
    if (miraCopy != nullptr) {
      miraCopy->alpha.Set(1.0f);
      hubHelp->AddChild(miraCopy, nullptr);
    }
  }
}

void TopMenu::BuildMemberIcons(const char* listName, const vrx::Array<MemberIcon*>& icons, vrx::ui::Item** listOut) {
  // Needs a layout with a root, which Setup has checked before calling. The list is handed out
  // even if its parts turn out to be missing, so that StateOpenFormation can still hide it.
  vrx::ui::Item* list = FindTopItem(layout->root, listName, vrx::ui::kFindWholeTree);
  *listOut = list;
  if (list == nullptr) return;
  vrx::ui::Item* items = FindTopItem(list, "items", vrx::ui::kFindWholeTree);
  vrx::ui::Item* iconTemplate = FindTopItem(list, "item_template", vrx::ui::kFindWholeTree);
  if (items == nullptr || iconTemplate == nullptr) return;
  ui::CharaResourceHolder* faces = camp != nullptr ? camp->charaResources : nullptr;
  for (uint64_t k = 0; k < icons.GetCount(); ++k) {
    MemberIcon* icon = icons[k];
    icon->root = CloneTopItem(iconTemplate);
    if (icon->root == nullptr) continue;
    icon->image = AsTopSprite(icon->root->Find("image", vrx::ui::kFindWholeTree, false));
    vrx::Texture* face = faces != nullptr ? faces->Find(icon->chrId) : nullptr;
    if (icon->image != nullptr) {
      if (face != nullptr) {
        icon->image->SetTexture(face, true);
      } else {
        // Without a face the texture is cleared, so that the icon does not show the picture it
        // copied from the template.
        icon->image->ClearTexture();
      }
    }
    items->AddChild(icon->root, nullptr);
    // The place follows from the index in the list: the third icon sits at twice the pitch, and an
    // icon that could not be cloned leaves a gap.
    icon->root->translation.Set(vmath::Vector3(0.0f, kIconPitch * static_cast<float>(k), 0.0f));
  }
}

void TopMenu::BuildStrip() {
  tabRoot = FindTopItem(layout->root, "tab", vrx::ui::kFindWholeTree);
  if (tabRoot == nullptr) return;
  vrx::ui::Item* tabTemplate = FindTopItem(tabRoot, "item_template", 1);
  lButton = FindTopItem(tabRoot, "l_button", 1);
  rButton = FindTopItem(tabRoot, "r_button", 1);
  if (lButton != nullptr) {
    lButton->AddPlugin(new ui::plugin::CursorMotion(kLeftArrowMotion));
    lButton->AddPlugin(new ui::plugin::BlinkColor(kArrowBlink, false));
  }
  if (rButton != nullptr) {
    rButton->AddPlugin(new ui::plugin::CursorMotion(kRightArrowMotion));
    rButton->AddPlugin(new ui::plugin::BlinkColor(kArrowBlink, false));
  }
  strip = new (std::nothrow) ui::TabControll();
  if (strip == nullptr) return;
  // A strip that cannot be set up is dropped entirely; the null strip then turns off the tabs, the
  // formation key and the save key.
  if (!strip->Setup(tabRoot, kTabPitch)) {
    VRX_LOG(3, kMessageTopItemMissing, "items");
    delete strip;
    strip = nullptr;
    return;
  }
  strip->tabFlags = ui::TabControll::kTabShoulder | ui::TabControll::kTabLeftRight | ui::TabControll::kTabHover |
                    ui::TabControll::kTabClick;
  strip->prevButtonItem = lButton;
  strip->nextButtonItem = rButton;
  strip->SetInputEnable(true);
  int32_t first = -1;
  for (int32_t k = 0; k < kStripCount; ++k) {
    auto* tab = new (std::nothrow) TabItem(tabTemplate, k);
    if (tab == nullptr) continue;
    // The strip owns a tab once added; the page's list only points at it.
    if (!IsMenuAvailable(kStripPages[k])) {
      // A locked page keeps its tab, greyed, so that tab k still matches entry k of kStripPages
      // and kStripHelpKeys.
      tab->flags |= ui::TabControllItem::kFlagGreyed;
    } else if (first < 0) {
      first = k;
    }
    tabItems.PushBack(tab);
    strip->AddItem(tab);
  }
  if (tabItems.IsEmpty()) return;
  const int32_t last = static_cast<int32_t>(tabItems.GetCount()) - 1;
  // The cursor starts on the first available page: with tabs 0 and 1 locked it starts on 2. If
  // none is available it starts on 0, and the clamp keeps it among the tabs that were made.
  strip->currentTab = std::clamp(first < 0 ? 0 : first, 0, last);
  // currentTab was written directly, so the tab is told of its focus by hand.
  tabItems[static_cast<uint64_t>(strip->currentTab)]->OnFocus();
}

// ---- Helpers of the states ----

void TopMenu::FadeRoot(float alpha) {
  if (layout != nullptr && layout->root != nullptr) layout->root->alpha.Start(alpha, kTopRootFadeTime, vrx::kEasingLinear);
}

bool TopMenu::IsRootFadeDone() const {
  // A missing layout counts as a finished fade; otherwise the states that wait for the fade would
  // never move on.
  return layout == nullptr || layout->root == nullptr || layout->root->alpha.IsFinished();
}

void TopMenu::PlayClip(const char* name) {
  if (layout != nullptr) layout->PlayAnimationClip(name);
}

uint32_t TopMenu::OpenHubPages() const { return camp != nullptr ? camp->CountOpenPages() : 0; }

bool TopMenu::OpenedForFormation() const { return camp != nullptr && camp->openTab == CampMenu::kTabFormation; }

void TopMenu::UpdateTabGlow() {
  for (TabItem* tab : tabItems) {
    vrx::ui::Sprite* image = tab->image;
    // A colour change still running is left to finish, so a new one starts about once per
    // kTabGlowTime. The full pulse from glow to black and back takes two of them, 2 seconds.
    if (image == nullptr || !image->specular.IsFinished()) continue;
    const vmath::Vector3& now = image->specular.current;
    // The exact comparison works because the colour rests on the very value it was given. From any
    // other colour a focused tab heads for the glow.
    const bool glowing = now.x == kTabGlow.x && now.y == kTabGlow.y && now.z == kTabGlow.z;
    // The focused tab pulses between the glow and black; the others settle to black.
    image->specular.Start(tab->focused && !glowing ? kTabGlow : kTopBlack, kTabGlowTime, vrx::kEasingCosineInOut);
  }
}

void TopMenu::ReorderAndRefreshPlates() {
  const fieldmap::Party* party = camp != nullptr ? camp->partyList : nullptr;
  const uint64_t count = plates.GetCount();
  const uint64_t members = party != nullptr ? std::min<uint64_t>(party->count, fieldmap::Party::kCapacity) : 0;
  for (uint64_t i = 0; i < count && i < members; ++i) {
    const int32_t chrId = party->entries[i].chrId;
    if (chrId == fieldmap::Party::kNoChara) continue;
    // Brings the plate of party entry i to slot i by swapping pointers, so no plate is lost or
    // doubled. With plates A, B, C and the party now C, B, A, the first step swaps A and C and the
    // rest already fits. If the character has no plate, slot i keeps the one it has.
    if (plates[i]->chrId != chrId) {
      for (uint64_t j = 0; j < count; ++j) {
        if (plates[j]->chrId != chrId) continue;
        std::swap(plates[i], plates[j]);
        break;
      }
    }
    // Follows the swap, since the position and the refresh are meant for the plate that now stands
    // in slot i.
    plates[i]->SetPosition(static_cast<int32_t>(i), static_cast<int32_t>(count));
    plates[i]->Refresh();
  }
}

// ---- States ----

void TopMenu::StateSetup(Self* base, float) {
  auto* self = static_cast<TopMenu*>(base);
  // Tried again on each update until the load is done; Setup hands the plates the portraits that
  // the load writes.
  if (!self->IsLoaded()) return;
  self->Setup();
  // When the camp was opened for the formation, the normal opening with its hook and key help is
  // passed over.
  self->stateMachine.ChangeState(self->OpenedForFormation() ? kStateOpenFormation : kStateOpen);
}

void TopMenu::StateOpen(Self* base, float dt) {
  auto* self = static_cast<TopMenu*>(base);
  if (self->IsFirstFrame()) {
    self->FadeRoot(1.0f);
    if (self->reopened) {
      self->PlayClip("prev");
      if (self->miraCopy != nullptr) {
        // Set puts the alpha to 0 first, so the fade starts from nothing whatever the last closing
        // left behind.
        self->miraCopy->alpha.Set(0.0f);
        self->miraCopy->alpha.Start(1.0f, kMiraInTime, vrx::kEasingLinear);
      }
    } else {
      self->PlayClip("in");
    }
    // The marks are hidden first, so one shown at an earlier opening does not stay after its
    // reward has been collected.
    for (TabItem* tab : self->tabItems) {
      if (tab->notify != nullptr) tab->notify->SetHidden(true);
    }
    if (static_cast<int32_t>(self->tabItems.GetCount()) > kNotifyTab) {
      TabItem* achievements = self->tabItems[kNotifyTab];
      const bool enabled = (achievements->flags & ui::TabControllItem::kFlagGreyed) == 0;
      if (achievements->notify != nullptr && enabled && HasCollectableAchievementReward()) {
        achievements->notify->SetHidden(false);
      }
    }
    self->PlayClip("gear0_loop");
    self->PlayClip("gear1_loop");
    self->PlayClip("gear2_loop");
    self->SetTabHelp(self->GetTabIndex());
    // The party may have been changed on another page since the last opening.
    self->ReorderAndRefreshPlates();
    const savedata::Manager* save = savedata::Manager::GetInstance();
    auto* mira = self->miraCopy != nullptr ? self->miraCopy->Find("num", vrx::ui::kFindWholeTree, false) : nullptr;
    if (save != nullptr && mira != nullptr && mira->GetTypeHash() == vrx::ui::kNumberTypeHash) {
      // The amount is unsigned but the number item takes a signed value, so it is capped first:
      // 3,000,000,000 would show as 2,147,483,647 and not as a negative number.
      static_cast<vrx::ui::Number*>(mira)->SetValue(static_cast<int32_t>(std::min<uint32_t>(save->GetMira(), INT32_MAX)));
    }
    self->UpdateKeyHelp();
    self->saveLatched = false;
    self->openingTime = 0.0f;
  }
  // A save press during the fade is remembered for HandleMainInput. The time grows just while
  // saving is allowed, and a press before kSaveGrace has passed is ignored.
  if (IsSavingAllowed()) {
    self->openingTime += dt;
    if (self->openingTime >= kSaveGrace && IsTopActionTriggered(kExtMenuAction3)) self->saveLatched = true;
  }
  // Besides the fade, this waits until the page is the hub's single open one, so a page that is
  // still closing holds the main state back.
  if (!self->IsRootFadeDone() || self->OpenHubPages() != 1) return;
  self->stateMachine.ChangeState(kStateMain);
  if (!self->reopened && self->camp != nullptr && self->camp->RunOnCampMenuOpen(0)) {
    // Pushed after the change to main, so that main lies below the script state and PopState lands
    // there.
    self->stateMachine.PushState(kStateOpenScript);
  }
}

void TopMenu::StateOpenScript(Self* base, float) {
  auto* self = static_cast<TopMenu*>(base);
  // The pointer is switched off on its own, as the keys of HandleMainInput are already out of play
  // while this state covers main.
  if (self->IsFirstFrame()) self->SetInputMouseEnabled(false);
  if (self->camp != nullptr && self->camp->IsCampScriptRunning()) return;
  self->stateMachine.PopState();
  self->SetInputMouseEnabled(true);
}

void TopMenu::StateMain(Self* base, float) { static_cast<TopMenu*>(base)->HandleMainInput(); }

void TopMenu::HandleMainInput() {
  if (TopPressed(ui::ReadMenuCancel())) {
    // Pushed and not changed to, because the close hook may answer that the camp stays open, and
    // popping then returns here.
    stateMachine.PushState(kStateCloseScript);
    sound::PlaySE(kTopSeCancelled);
    return;
  }
  const int32_t requested = stateMachine.GetRequestedState();
  const bool leaving = requested >= kStateOpenFormation && requested <= kStateSave;
  if (!leaving && strip != nullptr && IsTopActionTriggered(kExtMenuDown)) {
    if (!IsMenuAvailable(kFormationId)) {
      sound::PlaySE(kTopSeRefused);
      return;
    }
    // If the formation cannot be opened, the page stays in main without a sound.
    if (!OpenMenu(kFormationId)) return;
    // Goes straight to the waiting state; StateOpenFormation, with its fade and hidden items, is
    // for a camp opened for the formation.
    stateMachine.ChangeState(kStateFormation);
    sound::PlaySE(kTopSeDecided);
    return;
  }
  if (strip == nullptr || !(saveLatched || IsTopActionTriggered(kExtMenuAction3))) return;
  // A latched press is answered once, saved or refused.
  saveLatched = false;
  // Tested again here, because a latched press dates from the opening and saving may no longer be
  // allowed.
  if (!IsSavingAllowed()) {
    sound::PlaySE(kTopSeRefused);
    return;
  }
  stateMachine.ChangeState(kStateSaveOut);
  sound::PlaySE(kTopSeDecided);
}

void TopMenu::StateOpenFormation(Self* base, float) {
  auto* self = static_cast<TopMenu*>(base);
  if (self->IsFirstFrame()) {
    self->FadeRoot(1.0f);
    self->PlayClip("in");
    vrx::ui::Layout* hubLayout = self->camp != nullptr ? self->camp->GetLayout() : nullptr;
    vrx::ui::Item* hubHelp = hubLayout != nullptr && hubLayout->root != nullptr
                                 ? hubLayout->root->Find("help", vrx::ui::kFindWholeTree, false)
                                 : nullptr;
    // These items are not shown again here, as the page closes once this formation ends. Hiding
    // the hub's help item also hides the mira copy below it.
    for (vrx::ui::Item* item : {hubHelp, self->tabRoot, self->followerList, self->keyHelpTop}) {
      if (item != nullptr) item->SetHidden(true);
    }
  }
  if (!self->IsRootFadeDone()) return;
  if (self->OpenMenu(kFormationId)) {
    self->stateMachine.ChangeState(kStateFormation);
    return;
  }
  // Without the formation, opened for it alone, the camp menu has nothing else to show.
  self->stateMachine.ChangeState(kStateClose);
}

void TopMenu::StateFormation(Self* base, float) {
  auto* self = static_cast<TopMenu*>(base);
  // The formation's closing states end it, and a gone child too.
  FormationMenu* formation = nullptr;
  for (menu::MenuBase* child : self->GetChildren()) {
    if (child->GetMenuId() == kFormationId) formation = static_cast<FormationMenu*>(child);
  }
  // Relies on the formation's closing states coming from kStateClose onwards in its enum; a new
  // working state has to stand before it.
  if (formation != nullptr && formation->stateMachine.GetCurrentState() < FormationMenu::kStateClose) return;
  if (self->OpenedForFormation()) {
    self->stateMachine.ChangeState(kStateClose);
    return;
  }
  // The plates in the formation's order.
  if (formation != nullptr && formation->plates.GetCount() == self->plates.GetCount()) {
    // Copies pointers, not plates. This page's destructor deletes what is in its list, so both
    // lists must hold the same records; with differing counts the old order is kept.
    for (uint64_t i = 0; i < self->plates.GetCount(); ++i) self->plates[i] = formation->plates[i];
  }
  self->stateMachine.ChangeState(kStateMain);
}

void TopMenu::StateSaveOut(Self* base, float) {
  auto* self = static_cast<TopMenu*>(base);
  if (self->IsFirstFrame()) {
    self->FadeRoot(0.0f);
    self->PlayClip("next");
    if (self->camp != nullptr) self->camp->ShowHelpLine(false);
    self->saveLatched = false;
  }
  // Waits for the clip and not for the fade, so the save dialog is not requested while the page is
  // still moving out.
  if (self->layout != nullptr && self->layout->IsAnimationClipPlaying("next")) return;
  self->stateMachine.ChangeState(kStateSave);
}

void TopMenu::StateSave(Self* base, float) {
  auto* self = static_cast<TopMenu*>(base);
  savedata::Manager* save = savedata::Manager::GetInstance();
  // Without a save manager the request counts as made, and the page fades straight back in.
  if (self->IsFirstFrame()) self->saveRequested = save == nullptr;
  if (!self->saveRequested) {
    // Asked again each frame while another save runs, until the dialog is taken.
    self->saveRequested = save->IsFree() && save->RequestSave(0);
    if (!self->saveRequested) return;
  }
  // The dialog runs outside this page, which stays faded out until the save flow reports it
  // finished.
  if (save != nullptr && save->saveLoad.dialogFinished == 0) return;
  self->FadeRoot(1.0f);
  self->PlayClip("prev");
  if (self->camp != nullptr) self->camp->ShowHelpLine(true);
  self->stateMachine.ChangeState(kStateMain);
}

void TopMenu::StateCloseScript(Self* base, float) {
  auto* self = static_cast<TopMenu*>(base);
  // The hook is told which frame is the first and is then asked again until it decides; without a
  // camp the page simply leaves.
  const CampMenu::CloseAnswer answer =
      self->camp != nullptr ? self->camp->AskCloseHook(self->IsFirstFrame()) : CampMenu::kCloseLeave;
  if (answer == CampMenu::kCloseWait) return;
  if (answer == CampMenu::kCloseKeep) {
    // Returns to the main state that HandleMainInput left below this one.
    self->stateMachine.PopState();
    return;
  }
  // Main still lies below this pushed state and is not to be returned to, hence Reset and not
  // PopState.
  self->stateMachine.Reset(kStateClose);
}

void TopMenu::StateClose(Self* base, float) {
  auto* self = static_cast<TopMenu*>(base);
  if (self->IsFirstFrame()) {
    self->FadeRoot(0.0f);
    // The count includes this page: 1 means that the camp itself is closing, while more means that
    // another page is taking over, which calls for the "next" clip.
    if (self->OpenHubPages() == 1) {
      self->PlayClip("out");
    } else {
      self->PlayClip("next");
      if (self->miraCopy != nullptr) {
        self->miraCopy->alpha.Set(1.0f);
        // At 0.18 seconds this ends before the root's fade of 0.2, so the copy is gone by the time
        // the page counts as finished.
        self->miraCopy->alpha.Start(0.0f, kMiraOutTime, vrx::kEasingLinear);
      }
    }
  }
  if (self->IsRootFadeDone()) self->stateMachine.ChangeState(kStateFinished);
}

}  // namespace tenvo::campmenu

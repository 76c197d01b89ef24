// The shop screen's deals: the yes/no question over the chosen goods, and the deal itself once the
// player agreed. Every deal checks funds, materials, sepith and room again right before it commits
// (a script may have spent them since the list took the decision) and charges or pays only for
// what the inventory really took or gave; a deal that gives nothing changes nothing, plays the
// refusal sound and runs no hook.
#include <algorithm>
#include <cstdint>

#include "achievement/achievement_manager.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_tween.h"
#include "core/script/script_value.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_item.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/items/datatable_shop.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_thread.h"
#include "shop/shop_check_window.h"
#include "shop/shop_data.h"
#include "shop/shop_item_list.h"
#include "shop/shop_item_rules.h"
#include "shop/shop_menu.h"
#include "shop/shop_normal_window.h"
#include "shop/shop_tab_type.h"
#include "shop/shop_window_common.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_ops.h"

namespace tenvo::shop {
namespace {

constexpr char kGetItemHook[] = "system.OnShopGetItem";
constexpr int32_t kSeBought = 40349;
constexpr int32_t kSeQuartzMade = 10012;
constexpr int32_t kSeTraded = 10009;
constexpr int32_t kSeCustomized = 10014;
constexpr float kPanelFadeIn = 0.15f;
constexpr float kPanelFadeOut = 0.2f;
constexpr uint32_t kCheckTextSize = 512;
constexpr uint32_t kSepithKinds = datatable::QuartzParam::kElementCount;
constexpr uint8_t kWeaponCategory = 11;
// Holds the same number as the weapon category, but the two are compared with different fields:
// this one with subCategory, the weapon one with category. They can't be merged or swapped.
constexpr uint8_t kAccessoryKind = 11;
// The achievement works a customisation raises, by what it made.
constexpr int32_t kWorkCustomQuartz = 63;
constexpr int32_t kWorkCustomWeapon = 60;
constexpr int32_t kWorkCustomAccessory = 62;
constexpr int32_t kWorkCustomArmour = 61;
// Why a buy is refused at the counter.
constexpr char kBuyShortKey[] = "TXT_SHOP_BUY_MIRA_SHORT";
constexpr char kBuyFullKey[] = "TXT_SHOP_BUY_ITEM_FULL";
// The text languages whose check texts name the count before the goods.
constexpr uint8_t kCountFirstLanguages[] = {1, 2, 4};

// Counts the material entries with a nonzero count. Callers use the result as the end of a loop
// from entry 0, so filled entries have to come first without gaps: counts {2, 3, 0} give 2, and
// entries 0 and 1 are visited.
uint32_t UsedMaterials(const datatable::TradeItem& trade) {
  uint32_t used = 0;
  for (const datatable::TradeItem::Material& material : trade.materials) {
    if (material.count != 0) ++used;
  }
  return used;
}

// Null covers both a missing shop table and an item without a trade row, so callers need one test
// for either case.
const datatable::TradeItem* FindTrade(uint32_t item) {
  const datatable::ShopTable* shops = GetShopTable();
  return shops != nullptr ? shops->FindTradeItem(item) : nullptr;
}

const datatable::QuartzParam* FindQuartz(uint32_t item) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::OrbmentTable* orbment = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  return orbment != nullptr ? orbment->FindQuartzParam(item) : nullptr;
}

// Falls back to 0 without a save manager. 0 is not among the count-first languages, so the check
// texts then get the goods before the count.
uint8_t TextLanguage() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetSystemData().Config().text_language : 0;
}

bool CountComesFirst() {
  const uint8_t language = TextLanguage();
  return std::find(std::begin(kCountFirstLanguages), std::end(kCountFirstLanguages), language) !=
         std::end(kCountFirstLanguages);
}

// The offer of the item on the tab as the rules read it.
datatable::ShopItem OfferOf(const datatable::ItemTableData& item, int32_t tab) {
  datatable::ShopItem offer{};
  // Ids above 65535 are clamped instead of cut to their low 16 bits: 65537 becomes 65535, where a
  // bare cast would give 1 and so the offer of another item.
  offer.item = static_cast<uint16_t>(std::min<uint32_t>(item.id, UINT16_MAX));
  offer.tab = static_cast<uint8_t>(tab);
  return offer;
}

// Clamps while the value is still 64 bits wide, then narrows. The parameter is unsigned, so a
// negative total cast to it turns into a huge number and comes out as the full limit; ExecuteSell
// raises its total to at least 0 first for that reason.
int32_t ToMiraArgument(uint64_t value) { return static_cast<int32_t>(std::min<uint64_t>(value, savedata::kMiraLimit)); }

}  // namespace

// Reads the row under the cursor at the moment of the call, so the answer can change once the list
// is refreshed. Code that needs the item across a deal has to fetch it beforehand and keep the
// pointer. Null means no window, no list or no row.
const datatable::ItemTableData* Menu::GetDealItem() const {
  const NormalWindow::ListItemBase* row =
      itemWindow != nullptr && itemWindow->list != nullptr ? itemWindow->list->GetCursorRow() : nullptr;
  return row != nullptr ? row->item : nullptr;
}

// ---- The question ----

void Menu::OpenCheck() {
  const datatable::ItemTableData* item = GetDealItem();
  const item::Manager* items = item::Manager::GetInstance();
  const uint32_t icon = items != nullptr && item != nullptr ? items->GetIconId(item) : 0;
  const char* name = item != nullptr && item->name != nullptr ? item->name : "";
  const uint32_t count = itemWindow != nullptr ? itemWindow->GetCount() : 0;
  const int32_t base = item != nullptr ? item->price : 0;
  // The same fallback of 100 as in ExecuteBuy, so the total quoted here and the price charged
  // there start from the same rate when no shop row is set.
  const uint32_t rate = shopRow != nullptr ? shopRow->priceRate : 100;
  const char* key = nullptr;
  int32_t kind = 0;
  int64_t total = 0;
  switch (GetCurrentTabType()) {
    case kTabBuy:
      key = "TXT_SHOP_BUY_CHECK";
      kind = CheckWindow::kKindBuy;
      total = ShopBuyTotal(rate, base, count);
      break;
    case kTabSell:
      key = "TXT_SHOP_SELL_CHECK";
      kind = CheckWindow::kKindSell;
      total = ShopSellTotal(base, count);
      break;
    // Quartz and customising make one piece per deal and take no mira, so these two tabs leave
    // total at 0 and their texts get the icon and name alone.
    case kTabQuartz:
      key = "TXT_SHOP_CREATE_CHECK";
      kind = CheckWindow::kKindQuartz;
      break;
    case kTabCustomize:
      key = "TXT_SHOP_CUSTOMIZE_CHECK";
      kind = CheckWindow::kKindCustomize;
      break;
    case kTabTrade:
      key = "TXT_SHOP_TRADE_CHECK";
      kind = CheckWindow::kKindTrade;
      break;
    default: break;
  }
  const char* format = key != nullptr ? datatable::Manager::FindText(vrx::NameHash(key)) : "";
  char text[kCheckTextSize];
  if (kind == CheckWindow::kKindBuy || kind == CheckWindow::kKindSell) {
    // The argument order has to match the placeholders of the text in the current language. For 3
    // pieces at a total of 300, language 1 receives 3, icon, name, 300, while language 0 receives
    // icon, name, 3, 300.
    if (CountComesFirst()) {
      vrx::SafeFormat(text, sizeof(text), format, {count, icon, name, total});
    } else {
      vrx::SafeFormat(text, sizeof(text), format, {icon, name, count, total});
    }
  } else if (kind == CheckWindow::kKindTrade) {
    if (CountComesFirst()) {
      vrx::SafeFormat(text, sizeof(text), format, {count, icon, name});
    } else {
      vrx::SafeFormat(text, sizeof(text), format, {icon, name, count});
    }
  } else {
    vrx::SafeFormat(text, sizeof(text), format, {icon, name});
  }
  if (checkWindow != nullptr) checkWindow->Open(kind, text);
}

void Menu::SetupSelectedItemWindow() {
  // Takes the count the player chose as the panel's number. It has to be set before RefreshHaveNum
  // below, which prints this field; after a buy StateConfirm replaces it with the number really
  // taken.
  pendingCount = itemWindow != nullptr ? static_cast<int32_t>(std::min<uint32_t>(itemWindow->GetCount(), INT32_MAX)) : 0;
  const datatable::ItemTableData* item = GetDealItem();
  const item::Manager* items = item::Manager::GetInstance();
  const datatable::ItemTable* table = GetItemTable();
  if (item != nullptr) {
    ui::SetItemIcon(ui::FindChildItem(selectedItemWindow, "icon"), items != nullptr ? items->GetIconId(item) : 0);
    ui::SetItemText(ui::FindChildItem(selectedItemWindow, "item_name"), item->name);
    const datatable::ItemKindParam2* kindRow = table != nullptr ? table->FindKindParam(item->subCategory) : nullptr;
    ui::SetItemText(ui::FindChildItem(selectedItemWindow, "category_name"), kindRow != nullptr ? kindRow->text : "");
  }
  const int32_t tab = GetCurrentTabType();
  // Quartz and customise deals concern a single piece, so the number, its shadow and the "x" are
  // hidden. They are set on every call in both directions, since the panel is shared by the tabs
  // and would otherwise keep the last tab's state.
  const bool countShown = tab != kTabQuartz && tab != kTabCustomize;
  ui::SetItemText(ui::FindChildItem(selectedItemWindow, "x"), "x");
  for (const char* part : {"have_num", "have_num_shadow", "x"}) {
    ui::ShowItem(ui::FindChildItem(selectedItemWindow, part), countShown);
  }
  RefreshHaveNum();
  PlayClip(tab == kTabCustomize ? "selected_item_window_slide" : "selected_item_window_reset");
  ui::FadeItem(selectedItemWindow, 1.0f, kPanelFadeIn, vrx::kEasingLinear);
}

// Shows pendingCount, the pieces in this deal, and not how many the player owns. The number and
// its shadow are separate items and have to be written together to stay equal.
void Menu::RefreshHaveNum() {
  const std::string count = std::to_string(pendingCount);
  ui::SetItemText(ui::FindChildItem(selectedItemWindow, "have_num"), count.c_str());
  ui::SetItemText(ui::FindChildItem(selectedItemWindow, "have_num_shadow"), count.c_str());
}

// Runs over several frames: the first one swaps the list for the selected item panel and opens the
// question, the following ones wait until the check window has finished, and the last one carries
// out the answer and picks the next state.
void Menu::StateConfirm(Menu* self, float) {
  if (self->IsFirstFrame()) {
    ui::FadeItem(self->normalWindow, 0.0f, kPanelFadeIn, vrx::kEasingLinear);
    ui::SetItemAlpha(self->commonCursor, 0.0f);
    self->SetupSelectedItemWindow();
    self->OpenCheck();
    return;
  }
  CheckWindow* check = self->checkWindow;
  if (check != nullptr && !check->finished) return;
  // A missing check window counts as No, so the state still ends and no deal is made without an
  // answer.
  const int32_t answer = check != nullptr ? check->result : CheckWindow::kResultNo;
  if (check != nullptr) {
    // Lowered once the answer is read, so that the flag of this question can't be taken for an
    // answer to the next.
    check->finished = false;
    check->Close();
  }
  const int32_t tab = self->GetCurrentTabType();
  // The row the deal was about: the list is rebuilt by the deal.
  const datatable::ItemTableData* item = self->GetDealItem();
  // lastDeal keeps the previous deal when one is refused, so its count alone can't tell whether
  // this one went through. With serial 4 and count 3 left from before, a refusal keeps 4 and gave
  // is false; a recorded deal makes it 5 and the new count decides.
  const uint32_t serial = self->lastDeal.serial;
  // Cleared before the deal, because a reason left from an earlier refusal would otherwise be
  // shown again after this one, even when the player answered No.
  self->refusal = nullptr;
  // True means the got-item hook is still running, not that the deal succeeded: a sale, or a hook
  // that ends at once, gives false here. Success is read from lastDeal on the next line.
  const bool hookRunning = answer == CheckWindow::kResultYes && self->ExecuteTransaction();
  const bool gave = self->lastDeal.serial != serial && self->lastDeal.count > 0;
  if (tab == kTabCustomize) {
    // The customise list starts over; the got-item hook runs on by itself.
    if (self->itemWindow != nullptr) self->itemWindow->SetActive(true);
    ui::FadeItem(self->selectedItemWindow, 0.0f, kPanelFadeOut, vrx::kEasingLinear);
    self->stateMachine.Reset(kStateCustomizeList);
    return;
  }
  ui::SetItemAlpha(self->commonCursor, 1.0f);
  self->SetAddValue(0);
  self->SetSubValue(0);
  if (tab == kTabBuy && gave && item != nullptr && IsWornKind(*item) && self->CanAnyMemberWear(*item)) {
    // The pieces the inventory took go on to the members now.
    self->equipItem = item;
    self->pendingCount = static_cast<int32_t>(std::min<uint32_t>(self->lastDeal.count, INT32_MAX));
    self->RefreshHaveNum();
    if (self->itemWindow != nullptr) self->itemWindow->SetActive(false);
    self->stateMachine.ChangeState(kStateEquipChara);
    self->PlayClip("selected_item_window_slide");
    // Pushed after the change to the equip state, so the wait lies on top of it and the equip
    // choice follows when the script has ended. In the other order the change would act on the
    // wait state.
    if (hookRunning) self->stateMachine.PushState(kStateWaitScript);
    return;
  }
  if (self->itemWindow != nullptr) self->itemWindow->SetActive(true);
  ui::FadeItem(self->selectedItemWindow, 0.0f, kPanelFadeOut, vrx::kEasingLinear);
  // ExecuteBuy sets this when the stack is full or the mira is short. The other deals leave it
  // null and have played the refusal sound themselves.
  if (self->refusal != nullptr) {
    // A deal refused at the counter says why; the list takes input once it is read.
    if (self->itemWindow != nullptr) self->itemWindow->SetActive(false);
    self->ShowRefusal(self->refusal, kStateItemList);
    self->stateMachine.ChangeState(kStateMessage);
    return;
  }
  // The list comes back once the got-item hook has ended.
  if (hookRunning) {
    self->stateMachine.ChangeState(kStateWaitScript);
  } else {
    self->stateMachine.PopState();
  }
}

// ---- The deals ----

bool Menu::ExecuteTransaction() {
  // Fetched before the deal because the refresh further down may put another row under the cursor,
  // while the hook has to receive the id of the item that was dealt.
  const datatable::ItemTableData* item = GetDealItem();
  savedata::Manager* save = savedata::Manager::GetInstance();
  const uint32_t count = itemWindow != nullptr ? itemWindow->GetCount() : 0;
  const int32_t tab = GetCurrentTabType();
  bool gave = false;
  bool customized = false;
  if (item != nullptr && save != nullptr) {
    switch (tab) {
      case kTabBuy: gave = ExecuteBuy(*item, count); break;
      // The result of a sale is dropped on purpose of the flow: gave stays false, so the got-item
      // hook is not called for goods that leave the inventory.
      case kTabSell: ExecuteSell(*item, count); break;
      case kTabQuartz: gave = ExecuteQuartz(*item); break;
      case kTabTrade: gave = ExecuteTrade(*item, count); break;
      case kTabCustomize:
        gave = ExecuteCustomize(*item);
        customized = true;
        break;
      default: break;
    }
  }
  // Done after a refusal as well: the deal may have been refused because a script changed the
  // holdings, and the rows and the mira display then have to catch up.
  if (itemWindow != nullptr && itemWindow->list != nullptr) {
    itemWindow->list->RefreshAfterTransaction(itemWindow->listType == kTabSell);
  }
  RefreshMira();
  return gave && item != nullptr && CallGetItemHook(item->id, customized);
}

// Called by each deal after the inventory has changed. mira is signed from the player's side:
// buying 2 pieces at 100 records -200, selling for 200 records 200. The new serial is what tells
// StateConfirm that a deal took place.
void Menu::RecordDeal(int32_t tab, uint32_t item, uint32_t count, int64_t mira) {
  lastDeal.tab = tab;
  lastDeal.item = item;
  lastDeal.count = count;
  lastDeal.mira = mira;
  // Reset for each deal, so ExecuteCustomize has to write the wearer after this call, not before
  // it.
  lastDeal.chrId = kNoChara;
  ++lastDeal.serial;
}

// Uses the save manager without a null test; ExecuteTransaction has made that test before calling.
// The same holds for the other deals.
bool Menu::ExecuteBuy(const datatable::ItemTableData& item, uint32_t count) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const uint32_t rate = shopRow != nullptr ? shopRow->priceRate : 100;
  const int64_t price = ShopPrice(rate, item.price);
  const uint32_t held = GetHeldCount(item.id);
  // A script may have spent the mira or filled the stack since the list took the decision.
  const char* why = nullptr;
  // Tested before the funds, so a player with a full stack and too little mira is told about the
  // stack. A stack with some room left passes, even if count is larger than the room.
  if (count > 0 && held >= item.stackLimit) {
    why = kBuyFullKey;
  } else if (count > 0 && ShopBuyTotal(rate, item.price, count) > save->GetMira()) {
    why = kBuyShortKey;
  }
  // AddItem stands last in the condition because it changes the inventory: it runs once the count
  // and both reasons have been ruled out. A count of 0 has no reason text and gets the refusal
  // sound.
  if (count == 0 || why != nullptr || !save->AddItem(item.id, static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)))) {
    if (why != nullptr) {
      vrx::SafeFormat(refusalText, sizeof(refusalText), datatable::Manager::FindText(vrx::NameHash(why)), {item.name});
      refusal = refusalText;
    } else {
      sound::PlaySE(kSeRefused);
    }
    return false;
  }
  const uint32_t after = GetHeldCount(item.id);
  // Charges by the difference in stock, not by count. Holding 97, asking for 5 and ending at 99
  // gives 2, so at 100 each the player pays 200, although the check above required funds for all
  // 5. The min keeps the unsigned subtraction from wrapping if the stock went down.
  const uint32_t added = after - std::min(held, after);
  const int64_t total = price * added;
  save->RemoveMira(ToMiraArgument(static_cast<uint64_t>(total)));
  save->SetItemBought(item.id);
  sound::PlaySE(kSeBought);
  RecordDeal(kTabBuy, item.id, added, -total);
  return added > 0;
}

bool Menu::ExecuteSell(const datatable::ItemTableData& item, uint32_t count) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const uint32_t held = GetHeldCount(item.id);
  if (count == 0 || held == 0 || !save->RemoveItem(item.id, static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)))) {
    sound::PlaySE(kSeRefused);
    return false;
  }
  // Pays for what left the inventory: 10 held before and 7 after gives 3, whatever count was. The
  // min turns a stock that grew into 0 instead of a wrapped number.
  const uint32_t removed = held - std::min(held, GetHeldCount(item.id));
  const int64_t total = ShopSellTotal(item.price, removed);
  save->AddMira(ToMiraArgument(static_cast<uint64_t>(std::max<int64_t>(total, 0))));
  sound::PlaySE(kSeBought);
  RecordDeal(kTabSell, item.id, removed, total);
  return removed > 0;
}

bool Menu::ExecuteQuartz(const datatable::ItemTableData& item) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const datatable::QuartzParam* quartz = FindQuartz(item.id);
  // The rules are checked first and the quartz is added second, so a failure of either leaves the
  // sepith untouched. Costs are taken below, once the piece is in the inventory.
  if (quartz == nullptr || CheckQuartzItem(OfferOf(item, kTabQuartz), &item) != kOfferOk || !save->AddItem(item.id, 1)) {
    sound::PlaySE(kSeRefused);
    return false;
  }
  for (uint32_t k = 0; k < kSepithKinds; ++k) {
    // Index k picks both the cost and the sepith item, so the item ids have to run on from
    // kFirstSepithItem in the order of sepithCosts. Kinds with no cost are skipped.
    if (quartz->sepithCosts[k] != 0) save->RemoveItem(kFirstSepithItem + k, quartz->sepithCosts[k]);
  }
  sound::PlaySE(kSeQuartzMade);
  RecordDeal(kTabQuartz, item.id, 1, 0);
  return true;
}

bool Menu::ExecuteTrade(const datatable::ItemTableData& item, uint32_t count) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const datatable::TradeItem* trade = FindTrade(item.id);
  const uint32_t used = trade != nullptr ? UsedMaterials(*trade) : 0;
  const uint32_t held = GetHeldCount(item.id);
  // Asks for room for at least one piece, while the loop below asks for the materials of the full
  // count. The loop stops at the first material that falls short.
  bool enough = trade != nullptr && count > 0 && held < item.stackLimit;
  for (uint32_t k = 0; enough && k < used; ++k) {
    const datatable::TradeItem::Material& material = trade->materials[k];
    // Multiplied in 64 bits, because a 32-bit product could wrap and let a trade pass: 3000000000
    // times 2 would become 1705032704.
    enough = uint64_t{GetHeldCount(material.item)} >= uint64_t{count} * material.count;
  }
  if (!enough || !save->AddItem(item.id, static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)))) {
    sound::PlaySE(kSeRefused);
    return false;
  }
  // A trade clamped by the stack takes the materials of the pieces it gave.
  const uint32_t added = GetHeldCount(item.id) - std::min(held, GetHeldCount(item.id));
  sound::PlaySE(kSeTraded);
  for (uint32_t k = 0; k < used; ++k) {
    const datatable::TradeItem::Material& material = trade->materials[k];
    const uint64_t take = uint64_t{added} * material.count;
    save->RemoveItem(material.item, static_cast<int32_t>(std::min<uint64_t>(take, INT32_MAX)));
  }
  RecordDeal(kTabTrade, item.id, added, 0);
  return added > 0;
}

// Tells whether the customisation uses a piece someone in the party has equipped, and stores that
// piece and its count. The first material that is a weapon, worn piece or quartz decides; later
// ones are not looked at. Both fields are cleared first, so a false result leaves them at 0.
bool Menu::FindCustomizeSource() {
  customizeSource = 0;
  customizeSourceCount = 0;
  const datatable::ItemTableData* item = GetDealItem();
  const datatable::TradeItem* trade = item != nullptr ? FindTrade(item->id) : nullptr;
  const item::Manager* items = item::Manager::GetInstance();
  if (trade == nullptr || items == nullptr) return false;
  const uint32_t used = UsedMaterials(*trade);
  for (uint32_t k = 0; k < used; ++k) {
    const datatable::ItemTableData* material = FindItemRow(trade->materials[k].item);
    if (material == nullptr) continue;
    // A weapon goes back on the chara it is made for.
    if (material->category == kWeaponCategory) return false;
    if (!IsWornKind(*material) && material->category != kQuartzCategory) continue;
    if (items->CountEquippedInParty(-1, material) == 0) return false;
    customizeSource = material->id;
    customizeSourceCount = trade->materials[k].count;
    return true;
  }
  return false;
}

// Searches the equipment and quartz slots of the listed members in party order and returns the
// first match; if two members wear the same item, the earlier entry wins. Item 0 is turned away at
// the start so it can't match a slot holding 0.
uint32_t Menu::FindWearer(uint32_t itemId) {
  const fieldmap::Party* party = FindCurrentParty();
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (party == nullptr || save == nullptr || itemId == 0) return kNoChara;
  // Bounded by the capacity as well as the count, so a count larger than the array doesn't read
  // past entries.
  for (uint32_t i = 0; i < party->count && i < fieldmap::Party::kCapacity; ++i) {
    if (!IsListedPartyEntry(*party, i)) continue;
    const battle::Status* record = save->FindCharaRecord(static_cast<uint16_t>(party->entries[i].chrId));
    if (record == nullptr) continue;
    const bool wears = std::find(std::begin(record->equip), std::end(record->equip), itemId) != std::end(record->equip) ||
                       std::find(std::begin(record->quartz), std::end(record->quartz), itemId) != std::end(record->quartz);
    if (wears) return party->entries[i].chrId;
  }
  return kNoChara;
}

bool Menu::ExecuteCustomize(const datatable::ItemTableData& item) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const item::Manager* items = item::Manager::GetInstance();
  const datatable::TradeItem* trade = FindTrade(item.id);
  if (trade == nullptr || items == nullptr) {
    sound::PlaySE(kSeRefused);
    return false;
  }
  // The new piece is added before any material is touched. A refusal therefore leaves equipment
  // and materials as they were, and the piece is already owned when it is put into the slot below.
  if (CheckTradeItem(OfferOf(item, kTabCustomize), &item) != kOfferOk || !save->AddItem(item.id, 1)) {
    sound::PlaySE(kSeRefused);
    return false;
  }
  sound::PlaySE(kSeCustomized);
  uint32_t replacedOn = kNoChara;
  const uint32_t used = UsedMaterials(*trade);
  for (uint32_t k = 0; k < used; ++k) {
    const datatable::TradeItem::Material& pair = trade->materials[k];
    const datatable::ItemTableData* material = FindItemRow(pair.item);
    if (material != nullptr && (IsWornKind(*material) || material->category == kQuartzCategory)) {
      // A weapon goes back to the chara it is made for; one anyone may wear, to the member
      // wearing it.
      if (material->category == kWeaponCategory) {
        // Overwrites the chara for weapons alone; other worn pieces and quartz use the value
        // customizeChara already holds. With kNoChara no record is looked up, and the new piece
        // just stays in the inventory.
        customizeChara = material->chrRestriction != kNoChara ? material->chrRestriction : FindWearer(pair.item);
      }
      battle::Status* record =
          customizeChara != kNoChara ? save->FindCharaRecord(static_cast<uint16_t>(customizeChara)) : nullptr;
      const int32_t chr = static_cast<int32_t>(customizeChara);
      if (record != nullptr && IsWornKind(*material)) {
        uint32_t* slot = std::find(std::begin(record->equip), std::end(record->equip), pair.item);
        if (slot != std::end(record->equip)) {
          const uint32_t j = static_cast<uint32_t>(slot - std::begin(record->equip));
          // The old piece leaves its slot before the new one takes the same index, and both happen
          // before RemoveItem below takes the material away, so the record doesn't keep a piece
          // that was used up.
          items->RemoveEquip(chr, j);
          if (items->SetEquip(chr, j, item.id, false)) replacedOn = customizeChara;
        }
      } else if (record != nullptr) {
        uint32_t* slot = std::find(std::begin(record->quartz), std::end(record->quartz), pair.item);
        if (slot != std::end(record->quartz)) {
          const uint32_t j = static_cast<uint32_t>(slot - std::begin(record->quartz));
          items->RemoveOrbmentQuartz(chr, j);
          // Only a successful set names the chara, so lastDeal reports kNoChara when the new piece
          // was not put on anyone.
          if (items->SetOrbmentQuartz(chr, j, item.id, false)) replacedOn = customizeChara;
        }
      }
    }
    // Runs for every used material, equipped or not. One piece is made per deal, so the row's
    // count is taken as it stands, without a factor.
    save->RemoveItem(pair.item, static_cast<int32_t>(std::min<uint32_t>(pair.count, INT32_MAX)));
  }
  // Stays -1 for goods outside the four groups, and no achievement is raised. Category is tested
  // before subCategory, so a weapon or quartz is not counted as an accessory or armour by its
  // sub-category number.
  int32_t work = -1;
  if (item.category == kQuartzCategory) {
    work = kWorkCustomQuartz;
  } else if (item.category == kWeaponCategory) {
    work = kWorkCustomWeapon;
  } else if (item.subCategory == kAccessoryKind) {
    work = kWorkCustomAccessory;
  } else if (item.subCategory >= kFirstWornKind && item.subCategory < kAccessoryKind) {
    work = kWorkCustomArmour;
  }
  if (work >= 0) {
    if (achievement::Manager* achievements = achievement::Manager::GetInstance()) achievements->UpdateWork(work, 0);
  }
  RecordDeal(kTabCustomize, item.id, 1, 0);
  // Has to follow RecordDeal, which resets this field to kNoChara.
  lastDeal.chrId = replacedOn;
  return true;
}

// Passes the item id, the first shown chara and a 1 or 0 for customised, in that order, which the
// script function relies on. The result says whether a shop script is still running, so a hook
// that has already ended gives false and StateConfirm doesn't wait.
bool Menu::CallGetItemHook(uint32_t itemId, bool customized) {
  PlayOkVoice(customized);
  const uint32_t args[3] = {vrx::script::Value::FromInt(static_cast<int32_t>(itemId)).GetWord(),
                            vrx::script::Value::FromInt(static_cast<int32_t>(GetFirstShownChara())).GetWord(),
                            vrx::script::Value::FromInt(customized ? 1 : 0).GetWord()};
  // The hook is optional.
  CallHook(shopThread, kGetItemHook, args, 3);
  return IsShopScriptRunning();
}

}  // namespace tenvo::shop

// The shop screen: the full-screen menu of one shop, opened from a shopkeeper, a shop counter or
// the Shop script commands. It loads its layout, shows the shop's services as a tab strip with
// their help lines, runs the shop's script hooks ("system.OnShopOpen", "system.OnShopTopMenu",
// "system.OnShopClose") on its own "shop" thread, opens the camp hub on its equipment or orbment
// screen as a child menu, and closes back to the field. The field keeps one screen for its life;
// every visit goes OpenShop, Open, states 1 to 20, then 21, and Release frees what the visit made.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "menu/menu_menubase.h"
#include "shop/shop_tab_type.h"
#include "ui/list/ui_tab_control.h"

namespace vrx::ui {
class Item;
class Text;
}  // namespace vrx::ui

namespace tenvo::campmenu {
class OrbmentView;
}
namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct CharaSettingInfo;
struct ItemTableData;
struct ShopInfo;
struct ShopTypeDesc;
}  // namespace tenvo::datatable
namespace tenvo::fieldmap {
struct Party;
}
namespace tenvo::script {
class Thread;
}
namespace tenvo::ui {
class CharaResourceHolder;
class CharaSelectTab;
class StatusPanel;
}  // namespace tenvo::ui

namespace tenvo::shop {

class CharaList;
class CheckWindow;
class CustomizeCharaWindow;
class EquipSlotWindow;
class ExchangeWindow;
class NormalWindow;
class QuartzCostWindow;
class TradeCostWindow;

// The help line key of an orbment slot: open, openable, short of sepith, or waiting on the slot
// before it on its line.
const char* GetSlotHelpKey(bool open, bool canOpen, bool predecessorOpen);
// The help text key of a tab type; null for a type outside the table.
const char* GetTabHelpKey(int32_t type);
// The icon cell of a tab type in the tab image; 0 for a type outside the table.
int32_t GetTabIconCell(int32_t type);

// A chara the shop loads on the loading thread: a shown member or the orbment model. The screen
// reads `state` and touches the actor only once it is kLoaded; the load job touches only its own
// record, and never one whose visit was released.
struct ShopChara {
  enum State : int32_t { kNew, kLoading, kLoaded, kSkip };
  chara::Actor* actor = nullptr;  // owned
  uint32_t chrId = 0;
  std::atomic<int32_t> state{kNew};
  std::atomic<uint32_t> jobId{0};
  std::atomic<bool> setUp{false};
  std::atomic<bool> released{false};
  // A reload gave way to a screen still drawing the chara; the next frame queues it again.
  std::atomic<bool> retry{false};
  std::function<void(chara::Actor*)> onLoaded;
};

class Menu : public menu::MenuBase {
 public:
  enum State : int32_t {
    kStateNone,
    kStateLoad,
    kStateOpen,
    kStateOpenScript,
    kStateTopMenu,
    kStateItemList,
    kStateEquipChara,
    kStateEquipSlot,
    kStateExchange,
    kStateQuartzList,
    kStateCustomizeList,
    kStateCustomizeChara,
    kStateTradeList,
    kStateSlotSetup,
    kStateSlotSelect,
    kStateSlotConfirm,
    kStateConfirm,
    kStateMessage,
    kStateEquipMenu,
    kStateOrbmentMenu,
    kStateClose,
    kStateEnd,
    kStateWaitScript,
    kStateCount
  };
  using StateMachine = vrx::StateMachine<Menu, kStateCount, float>;
  // The preview charas (second machine) and the open voices (third machine); 0 is idle in both.
  enum CharaState : int32_t { kCharaIdle, kCharaSetup, kCharaFadeIn, kCharaStateCount };
  enum VoiceState : int32_t { kVoiceIdle, kVoiceOpen, kVoiceGuest, kVoiceStateCount };
  using CharaMachine = vrx::StateMachine<Menu, kCharaStateCount, float>;
  using VoiceMachine = vrx::StateMachine<Menu, kVoiceStateCount, float>;

  static constexpr int32_t kLayoutId = 59;
  static constexpr char kLayoutPath[] = "layout/shop.lay";
  static constexpr char kStatusLayoutPath[] = "layout/status_window.lay";
  static constexpr int32_t kBeforePanelLayoutId = 60;
  static constexpr int32_t kAfterPanelLayoutId = 61;
  static constexpr int32_t kCharaSelectLayoutId = 62;
  // The blocks the status panels show (StatusPanel::Create).
  static constexpr int32_t kStatusPanelBlocks = 63;
  static constexpr float kTabPitch = 162.0f;
  static constexpr uint32_t kOrbmentChara = 65400;
  static constexpr uint32_t kNoChara = 0xFFFF;
  // The child menus: the camp hub on its equipment screen and on its orbment screen.
  static constexpr int32_t kChildEquip = 0;
  static constexpr int32_t kChildOrbment = 1;

  // One service tab: a copy of the strip's "item_template" with its icon cell.
  class TabItem : public ui::TabControllItem {
   public:
    // Takes the tab's root.
    TabItem(vrx::ui::Item* tabRoot, int32_t tabType);
    ~TabItem() override;
    TabItem(const TabItem&) = delete;
    TabItem& operator=(const TabItem&) = delete;

    vrx::ui::Item* GetItem() override { return root; }
    void OnFocus() override;
    void OnUnfocus() override;
    // The focused look at once: highlighted cell, raised image, no tween.
    void ShowFocused();
    // One step of the pulse between dark brown and black (a tween of 1 s once the last ended).
    void Pulse();

    vrx::ui::Item* root = nullptr;
    vrx::ui::Item* image = nullptr;
    int32_t type = kTabNone;
    bool focused = false;
    bool pulse = false;
  };

  Menu();
  ~Menu() override;

  // Prepares the screen for shop `shopId` served by `npc` and/or shown by the shop counter
  // `counter` (either may be null), the screen's layout in the group mask: the shop and type rows,
  // the "shop" and "shop_voice" threads, the close voice from the shop row, and the charas that
  // stand in the shop. False, logged, for a shop or shop type the tables lack, and while a shop
  // still shows; nothing is made then.
  bool OpenShop(chara::Actor* npc, const void* counter, uint32_t shopId, uint32_t layoutGroupMask);

  // Starts the visit (state 1) and centres the mouse cursor.
  bool Open() override;
  // Asks the screen to close unless it has finished.
  bool Close() override;
  bool IsFinished() override;
  void Update(float dt) override;
  // On the loading thread: registers the shop layout under its id.
  void LoadResources() override;
  // 0: the camp hub on its equipment screen, 1 on its orbment screen; null for other ids.
  MenuBase* NewMenu(int32_t id) override;

  // ---- Display operations the windows call ----
  // The mira window shows the mira counter.
  void RefreshMira();
  // The mira window's "+%d" (what a deal gives) and "-%d" (what it costs); 0 hides the line.
  void SetAddValue(uint64_t value);
  void SetSubValue(uint64_t value);
  // The shared message window with `text`, centred and plain, for the player to close.
  void ShowMessage(const char* text);
  // The shared message window is opening, showing or closing.
  static bool IsMessageShowing();
  // Fades the common cursor in or out over `time` (at once for 0 or less).
  void FadeCommonCursor(bool show, float time);

  // ---- The tab strip (shop_menu_tabs.cpp) ----
  // Rebuilds the tabs from the shop type row: its leading non-zero tab bytes, then Exit when the
  // row lists none; a tab whose scenario flag is set is greyed.
  void BuildTabs();
  // Exchange, Equip, Quartz, Slot and Orbment are greyed while their scenario flag is set.
  static bool IsShopTabEnabled(int32_t type);
  // Centres the strip.
  void LayoutTabStrip();
  // The help line, window and content header of the current tab.
  void RefreshTabHelp();
  void ShowTabWindow(int32_t type);
  void SetContentHeader(int32_t type);
  // The item list's cursor moved: the help line shows its item's help (hidden without an item)
  // while the list takes input, and the chara list and cost windows follow the item.
  void OnListCursorMoved();
  // The chara list's cursor moved: the status panels compare the item on that chara.
  void OnCharaCursorMoved();
  // The slot window's cursor moved: the panels compare the item in that slot.
  void OnSlotCursorMoved();
  // The customise window's cursor moved: the chara list shows that copy's wearer.
  void OnCustomizeCharaCursorMoved();
  // Both status panels show chara `chrId`; the after panel wears the item in `slot` (below 10).
  void SetStatusCompare(uint32_t chrId, uint32_t itemId, uint32_t slot);
  // Whether the chara may wear the item (the shop's one wear test).
  static bool CanWear(uint32_t chrId, const datatable::ItemTableData* item);
  // The equipment slot a piece of the item's category is compared in on the chara (10 none).
  static uint32_t GetCompareSlot(uint32_t chrId, const datatable::ItemTableData& item);
  // The current tab's type; kTabNone without tabs.
  int32_t GetCurrentTabType() const;
  // SE 10004 and RefreshTabHelp when the player moved to another tab.
  void UpdateTabChange();

  // ---- What the Shop script commands read ----
  int32_t GetState() const { return stateMachine.GetCurrentState(); }
  // The third shown chara; 0xFFFF while fewer than three are shown.
  uint32_t GetThirdShownChara() const;
  // The first shown chara; 0xFFFF while none is.
  uint32_t GetFirstShownChara() const;

  StateMachine stateMachine;
  CharaMachine charaMachine;
  VoiceMachine voiceMachine;
  ui::TabControll* tabStrip = nullptr;  // owned
  // The tabs of the strip in strip order (the strip owns them).
  vrx::Array<TabItem*> tabs;
  ui::CharaResourceHolder* charaImages = nullptr;  // owned
  ui::StatusPanel* beforePanel = nullptr;          // owned
  ui::StatusPanel* afterPanel = nullptr;           // owned
  ui::CharaSelectTab* charaSelectTab = nullptr;    // owned
  NormalWindow* itemWindow = nullptr;              // owned
  QuartzCostWindow* quartzCostWindow = nullptr;    // owned
  CheckWindow* checkWindow = nullptr;              // owned
  TradeCostWindow* tradeCostWindow = nullptr;      // owned
  ExchangeWindow* exchange = nullptr;              // owned
  CharaList* charaList = nullptr;                  // owned
  EquipSlotWindow* equipSlotWindow = nullptr;      // owned
  CustomizeCharaWindow* customizeWindow = nullptr; // owned

  // Layout items of the shop layout (its instance owns them).
  vrx::ui::Text* helpText = nullptr;
  vrx::ui::Item* miraWindow = nullptr;
  vrx::ui::Item* commonCursor = nullptr;
  vrx::ui::Item* topFade = nullptr;
  vrx::ui::Item* shopTitle = nullptr;
  vrx::ui::Item* normalWindow = nullptr;
  vrx::ui::Item* exchangeWindow = nullptr;
  vrx::ui::Item* iconWindow = nullptr;
  vrx::ui::Item* customizeCharaWindow = nullptr;
  vrx::ui::Item* charaListAnimationRoot = nullptr;
  vrx::ui::Item* statusWindowRoot = nullptr;
  vrx::ui::Item* selectedItemWindow = nullptr;
  vrx::ui::Item* selectWindow = nullptr;
  vrx::ui::Item* orbmentSlotWindow = nullptr;
  vrx::ui::Item* orbmentStatusWindow = nullptr;
  vrx::ui::Item* charaSprite = nullptr;

  // The last deal the screen carried out, for whoever follows the shop (the play journal):
  // `serial` counts the deals of the screen's life.
  struct Deal {
    uint32_t serial = 0;
    int32_t tab = kTabNone;
    uint32_t item = 0;
    uint32_t count = 0;  // what the inventory took or gave
    int64_t mira = 0;    // paid (negative) or earned
    // A customisation's wearer whose piece was reworked in place (0xFFFF: the bag's copy).
    uint32_t chrId = kNoChara;
  };
  Deal lastDeal;
  // The last orbment slot the service opened, for whoever follows the shop (the play journal).
  struct OpenedSlot {
    uint32_t serial = 0;
    uint32_t chrId = 0;
    int32_t slot = -1;
  };
  OpenedSlot lastSlot;
  // The last bought piece put on a member, and the last comparison the chara list showed while the
  // player chose who receives one, for whoever follows the shop (the play journal).
  struct Equipped {
    uint32_t serial = 0;
    uint32_t chrId = kNoChara;
    uint32_t item = 0;
    uint32_t slot = 0;
  };
  Equipped lastEquip;
  struct Preview {
    uint32_t serial = 0;
    uint32_t chrId = kNoChara;
    uint32_t item = 0;
  };
  Preview lastPreview;
  // The slot service's slot under the view's cursor (-1 none), and whether the view was bound to
  // the visit's layout and model.
  int32_t selectedSlot = -1;
  bool slotViewReady = false;

  // The count still to equip after a purchase; also the count shown as held.
  int32_t pendingCount = 0;
  // The bought piece the equip step places (a table row; null outside it).
  const datatable::ItemTableData* equipItem = nullptr;
  // A customisation's receiver (0xFFFF none), and the worn material it replaces with its count.
  uint32_t customizeChara = kNoChara;
  uint32_t customizeSource = 0;
  uint32_t customizeSourceCount = 0;
  uint32_t layoutGroupMask = 1;
  const datatable::ShopTypeDesc* shopType = nullptr;
  const datatable::ShopInfo* shopRow = nullptr;
  uint32_t shopId = 0;
  chara::Actor* npc = nullptr;
  const void* counter = nullptr;
  script::Thread* shopThread = nullptr;   // owned, "shop"
  script::Thread* voiceThread = nullptr;  // owned, "shop_voice"
  // The preview screen of the shown charas (-1 none).
  int32_t screenId = -1;
  // The shown charas' chr ids in order (index 2 the guest), at most three, and the places they
  // stand at (the CharaSettingInfo rows of their pattern, in table order).
  vrx::Array<uint32_t> shownCharas;
  vrx::Array<const datatable::CharaSettingInfo*> charaPlaces;
  // The charas the visit loads, in creation order: the shown ones, then the orbment model.
  vrx::Array<ShopChara*> charaRecords;
  // The slot service's 3D orbment, made with the visit so that the model's load can build its parts.
  campmenu::OrbmentView* orbmentView = nullptr;  // owned
  std::atomic<bool> resourcesLoaded{false};
  // The voice the NPC says when the shop closes (0 none): from the shop row, a script may
  // replace it.
  uint32_t closeVoice = 0;
  // Bits the Shop script commands OR in and read back; cleared on every frame of state 2.
  uint32_t scriptFlags = 0;
  // The chara list slides in rather than out.
  bool charaListShown = false;
  // The list state (6 the chara list, 7 the slot window) that takes input again after a message.
  int32_t resumeState = kStateNone;
  uint32_t openVoice = 0;
  uint32_t guestVoice = 0;
  // Why the last deal was refused, for the player (null when it was not, or says nothing).
  const char* refusal = nullptr;
  char refusalText[256] = {};
  // A close hook that was still running when the top menu asked it; the top menu reads its answer
  // once the thread has ended.
  bool closeHookPending = false;

 private:
  struct LoadTicket;

  static void StateLoad(Menu* self, float dt);
  static void StateOpen(Menu* self, float dt);
  static void StateOpenScript(Menu* self, float dt);
  static void StateTopMenu(Menu* self, float dt);
  // States 5, 9, 10 and 12 (shop_menu_lists.cpp): the item window's list of the current tab.
  static void StateList(Menu* self, float dt);
  static void StateMessage(Menu* self, float dt);
  // State 8: the sepith exchange window takes the input until it is cancelled.
  static void StateExchange(Menu* self, float dt);
  // State 16 (shop_menu_deals.cpp): the yes/no question over the chosen goods, then the deal.
  static void StateConfirm(Menu* self, float dt);
  // States 6 and 7: who receives a bought piece, and which accessory slot it goes to.
  static void StateEquipChara(Menu* self, float dt);
  static void StateEquipSlot(Menu* self, float dt);
  // State 11: which copy of the worn source a customisation reworks.
  static void StateCustomizeChara(Menu* self, float dt);
  static void StateEquipMenu(Menu* self, float dt);
  static void StateClose(Menu* self, float dt);
  static void StateWaitScript(Menu* self, float dt);

  // Frees everything the visit made and leaves the screen reusable.
  void Release();
  // The StateLoad job's part on the loading thread: the status panels' layouts, the chara select
  // tab and the party's images.
  void LoadVisitResources();
  // The first frame after the loads: the layout instance, its items and the strip.
  void BuildScreen();
  void SetupTabStrip();
  // Handles a decision on the current tab in the top menu; false when it refused it.
  void DecideTab();
  // The top menu's way into a list service: its clips and the state of its list.
  void EnterList(int32_t type);
  // Runs "system.OnShopClose": closes at once without a hook, waits in state 22 while it runs.
  void AttemptClose();
  // Calls a hook of the "system" script on the thread; false when there is no such function or
  // the call did not start.
  bool CallHook(script::Thread* thread, const char* function, const uint32_t* args, uint32_t count);
  bool IsShopScriptRunning() const;
  void PlayClip(const char* clip);
  bool IsClipPlaying(const char* clip);
  void UpdateCharaListAnimation();
  void UpdatePulse();
  // Pauses or resumes the preview screen of the shown charas.
  void PausePreview(bool pause);
  // Whether a child menu of the id exists and has not finished.
  bool IsChildOpen(int32_t id) const;
  bool IsFirstFrame() const { return stateMachine.GetFramesInState() == 0; }

  // ---- The deals (shop_menu_deals.cpp) ----
  // The item of the item window's cursor row; null on a heading or without a list.
  const datatable::ItemTableData* GetDealItem() const;
  // The question of the current tab over the cursor row's item and the chosen count.
  void OpenCheck();
  // Puts one bought piece on chara `chrId` in `slot` from the inventory; a failure shows the
  // message, plays the refusal and comes back to `resume` once it is read.
  bool EquipBought(uint32_t chrId, uint32_t slot, int32_t resume);
  // The equip step ends: the chara list lets go and the list comes back.
  void LeaveEquip();
  // Whether a member of the current party may wear the bought piece.
  bool CanAnyMemberWear(const datatable::ItemTableData& item) const;
  // The refusal of a deal the player should read: SE 10019, the dimmed screen and the message;
  // the list state at `resume` takes input again once it is read (kStateNone: none).
  void ShowRefusal(const char* text, int32_t resume);
  // The chosen goods' panel: icon, name, kind and the pending count.
  void SetupSelectedItemWindow();
  void RefreshHaveNum();
  // Carries out the agreed deal of the current tab, then rebuilds the list and the mira; true
  // while the got-item hook it started still runs.
  bool ExecuteTransaction();
  // Each deal checks again what it takes and gives, and answers whether it gave something.
  bool ExecuteBuy(const datatable::ItemTableData& item, uint32_t count);
  bool ExecuteSell(const datatable::ItemTableData& item, uint32_t count);
  bool ExecuteQuartz(const datatable::ItemTableData& item);
  bool ExecuteTrade(const datatable::ItemTableData& item, uint32_t count);
  bool ExecuteCustomize(const datatable::ItemTableData& item);
  void RecordDeal(int32_t tab, uint32_t item, uint32_t count, int64_t mira);
  // Whether the customisation of the cursor row replaces a piece the party wears (its first
  // worn-kind material, kept in customizeSource); a weapon material never asks.
  bool FindCustomizeSource();
  // The first listed member of the current party wearing the item; 0xFFFF when none does.
  static uint32_t FindWearer(uint32_t itemId);
  // "system.OnShopGetItem"(item, first shown chara or 0xFFFF, customised 0/1) when the scripts
  // have it; true while the shop thread still runs it.
  bool CallGetItemHook(uint32_t itemId, bool customized);

  // ---- The orbment slot service (shop_menu_slots.cpp) ----
 public:
  // The chara of the chara strip's current tab; 0xFFFF without one.
  uint32_t GetSlotChara() const;
  // The party's rows of "orbment_slot_window": the listed members with their opened-slot counts,
  // each at its party place, 50 apart.
  void BuildSlotCharaList();
  // The costs, the status preview and the help line of the view's slot for the strip's chara.
  void RefreshSlotInfo();
  // EP and ATS now and with the slot open, on a copy of the chara's record.
  void ShowSlotStatus(uint32_t chrId, int32_t slot);
  void RefreshSlotHelp();
  // The slot's place on its line ("centre" or line and position); false, with an empty text, for
  // no slot or one the chara's orbment lacks.
  bool BuildSlotLineText(char* out, uint32_t size) const;
  // Checks again, pays the slot's seven sepith costs and opens it; false, with SE 10019 and
  // nothing taken, when it cannot be opened now.
  bool OpenOrbmentSlot();

 private:
  static void StateSlotSetup(Menu* self, float dt);
  static void StateSlotSelect(Menu* self, float dt);
  static void StateSlotConfirm(Menu* self, float dt);

  // ---- The shop's charas (shop_menu_charas.cpp) ----
 public:
  // Makes or reuses the record of `chrId` and loads it (a loaded one reloads) on the loading
  // thread; `onLoaded` runs there with the actor once it is set up. Nothing while a load runs.
  chara::Actor* CreateChara(uint32_t chrId, const std::function<void(chara::Actor*)>& onLoaded);
  // Picks the shown charas from the current party (the two main charas in an order drawn from
  // the field's generator, then one other at random and a second other when room is left) and
  // their places, and starts loading them.
  void LoadCharas();
  // "system.GetShopOpenVoice" and, with a third chara, "system.GetShopOpenVoiceGuest".
  void RequestOpenVoices();
  // The line after a deal: "system.GetShopOKVoice" for the first record, or the second when both
  // main charas stand and the draw is odd.
  void PlayOkVoice(bool customized);
  // Whether chara `chrId` is loaded or will never be (skipped, or a chara the shop does not load).
  bool IsCharaReady(uint32_t chrId) const;
  // The loaded record of `chrId`; null while it loads or when there is none.
  ShopChara* FindLoadedChara(uint32_t chrId) const;
  // The width and height of the preview screen for a client of `width` x `height`: 16:9, the
  // width from the height unless the client is narrower than 16:9.
  static void PreviewScreenSize(int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight);

 private:
  void ReleaseCharas();
  void UpdateCharas(float dt);
  void StopCharaVoices();
  void ArrangeChara(const datatable::CharaSettingInfo* place, uint32_t chrId, uint32_t voiceKey);
  static void StateCharaSetup(Menu* self, float dt);
  static void StateCharaFadeIn(Menu* self, float dt);
  static void StateOpenVoice(Menu* self, float dt);
  static void StateGuestVoice(Menu* self, float dt);

  // The visit's StateLoad job reaches the screen through this, cleared by Release.
  std::shared_ptr<LoadTicket> ticket_;
};

// The current party list of the field; null without a field.
const fieldmap::Party* FindCurrentParty();
// Whether a party entry at `position` is listed by the shop's windows: neither a guest nor a
// companion, and either not a never-reserve entry or one below the member limit that is not on
// the bench.
bool IsListedPartyEntry(const fieldmap::Party& party, uint32_t position);

inline constexpr char kMessageNoShop[] = "ショップが見つかりません(id = %d)";
inline constexpr char kMessageBadShopType[] = "ショップタイプが不正です(id = %d)";
inline constexpr char kMessageShopStillOpen[] = "shop: shop %d cannot open while another shop shows";
inline constexpr char kMessageServiceMissing[] = "shop: service %d comes with its window";

}  // namespace tenvo::shop

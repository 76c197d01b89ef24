// The camp's orbment page (page 3): for the member chosen on a tab strip, two sub-menus the player
// switches between: arts (the party's status list, the member's usable arts or every art with its
// element needs, the orbment cover choice, casting an art on the party) and quartz (the member's
// status window, the element values per orbment line and the 3D orbment with its six slots). Two
// reference lists (every art, every quartz) open over either sub-menu. The page runs the camp's
// script hooks on a sub-menu switch, a member change and a close request.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "battle/combat/battle_object.h"
#include "campmenu/hub/campmenu_page_menu.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct OrbmentSlotParam;
}
namespace tenvo::ui {
class CharaSelectTab;
class ListMenuBase;
class StatusList;
class StatusPanel;
}  // namespace tenvo::ui

namespace tenvo::campmenu {

class OrbmentView;

class OrbmentMenu : public PageMenu {
 public:
  // The screen's lists (campmenu_orbment_arts_lists.h).
  class ArtsListMenuBase;
  class ArtsElemListMenu;
  class HaveArtsListMenu;
  // campmenu_orbment_quartz_lists.h and campmenu_orbment_cover_list.h.
  class QuartzSelectMenu;
  class CharaListMenu;
  class CoverSelectMenu;
  // campmenu_orbment_info_lists.h and campmenu_orbment_panels.h.
  class InfoListMenuBase;
  class ArtsInfoListMenu;
  class QuartzInfoListMenu;
  class QuartzLinePanel;
  class ContentHeader;

  enum State : int32_t {
    kStateNone,
    kStateLoad,
    kStateOpen,
    kStateWaitCampScript,
    kStateArtsEnter,
    kStateArts,
    kStateTargetEnter,
    kStateTarget,
    kStateTargetLeave,
    kStateAfterCast,
    kStateCoverEnter,
    kStateCover,
    kStateCoverLeave,
    kStateUnused13,
    kStateQuartzEnter,
    kStateQuartz,
    kStateSlotEnter,
    kStateSlot,
    kStateSlotLeave,
    kStateEquipQuartz,
    kStateRemoveQuartz,
    kStateWearerEnter,
    kStateWearer,
    kStateWearerLeave,
    kStateAutoEquip,
    kStateTakeFromWearer,
    kStateMoveQuartz,
    kStateMessageStockFull,
    kStateMessageSameType,
    kStateMessageBladeShield,
    kStateQuartzInfoEnter,
    kStateQuartzInfo,
    kStateQuartzInfoLeave,
    kStateArtsInfoEnter,
    kStateArtsInfo,
    kStateArtsInfoLeave,
    kStateChangeMenuHook,
    kStateChangeTabHook,
    kStateCloseRequest,
    kStateClose,
    kStateFinished,
    kStateCount
  };
  static_assert(kStateCount == PageMenu::kMaxStates);

  // The two sub-menus (the content header's page).
  static constexpr int32_t kPageArts = 0;
  static constexpr int32_t kPageQuartz = 1;
  // The ten key-help entries, in their layout order.
  enum KeyHelp : int32_t {
    kKeyHaveArts,
    kKeyNeedElement,
    kKeyArtsList,
    kKeyQuartzList,
    kKeyBack,
    kKeyAutoEquip,
    kKeyCoverChange,
    kKeyRotation,
    kKeyCoverOpen,
    kKeyReset,
    kKeyHelpCount
  };

  static constexpr int32_t kPageId = 3;
  static constexpr int32_t kStateClosing = kStateClose;
  static constexpr int32_t kLayoutId = 36;
  static constexpr char kLayoutPath[] = "layout/camp_orbment.lay";
  static constexpr int32_t kTabLayoutId = 46;
  static constexpr int32_t kPanelLayoutId = 47;
  static constexpr char kPanelLayoutPath[] = "layout/status_window.lay";
  static constexpr int32_t kStatusListLayoutId = 48;
  static constexpr char kStatusListLayoutPath[] = "layout/status_list.lay";
  static constexpr uint32_t kOrbmentChrId = 65400;
  static constexpr uint32_t kNoChara = 0xFFFF;
  // The open hook's tab of this page; a page opened by the request that locks it on the arts
  // sub-menu passes that request instead.
  static constexpr int32_t kOpenHookTab = 2;
  static constexpr int32_t kOpenArtsOnly = 9;
  static constexpr int32_t kOpenQuartzOnly = 10;

  // The clock the cast's voice pick is seeded from, in whole seconds.
  using SecondsClock = std::function<uint32_t()>;

  explicit OrbmentMenu(CampMenu* camp);
  ~OrbmentMenu() override;

  bool Open() override;
  bool Close() override;
  void Update(float dt) override;
  void LoadResources() override;

  // The member of the strip's selected tab; kNoChara without one.
  uint32_t GetChara() const;
  // The member may have quartz set: an active member of the hub's party list with a roster record
  // and a name row that is saved.
  bool CanEditOrbment() const;
  bool IsLocked() const;
  int32_t GetPage() const;
  // The chara's slot row of a view slot; null for none.
  const datatable::OrbmentSlotParam* FindSlotParam(uint32_t chrId, int32_t slot) const;

  // Casts an art of the member on `target` (0xFFFF: the whole party for a party-wide art).
  battle::Object::UseSkillResult UseSkill(uint32_t skillId, uint32_t target);
  void SetSecondsClock(SecondsClock clock) { secondsClock_ = std::move(clock); }

  // ---- Quartz equipping (campmenu_orbment_equip.cpp) ----
  // The automatic equip's options: 0 upgrade, 1 balance, 2-4 the best STR, ATS, SPD; 5 empties
  // every slot. False without a roster record, or for an option above 4 once a slot is empty.
  bool AutoEquip(int32_t option);
  // The owned quartz of highest auto-equip priority that fits the slot and the chara does not
  // wear; 0 for none.
  uint32_t PickBalanceQuartz(uint32_t chrId, uint32_t slot) const;

  // While clear, the hub drops no camp chara for this page.
  bool viewShown = false;

  ui::CharaSelectTab* charaTab = nullptr;
  OrbmentView* view = nullptr;
  int32_t lastSlot = -1;
  int32_t decidedSlot = -1;
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* fade = nullptr;
  vrx::Array<vrx::ui::Item*> cursorClones;
  HaveArtsListMenu* haveArtsList = nullptr;
  ArtsElemListMenu* elemList = nullptr;
  vrx::ui::Item* artsListTemplate = nullptr;
  vrx::ui::Item* elemListRoot = nullptr;
  int32_t artsListMode = 0;
  QuartzSelectMenu* quartzList = nullptr;
  CharaListMenu* wearerList = nullptr;
  QuartzLinePanel* linePanel = nullptr;
  ui::StatusPanel* statusPanel = nullptr;
  ui::StatusList* statusList = nullptr;
  ContentHeader* header = nullptr;
  CoverSelectMenu* coverList = nullptr;
  vrx::ui::Item* coverListItem = nullptr;
  ArtsInfoListMenu* artsInfoList = nullptr;
  QuartzInfoListMenu* quartzInfoList = nullptr;
  vrx::ui::Item* artsInfoItem = nullptr;
  vrx::ui::Item* quartzInfoItem = nullptr;
  vrx::ui::Item* infoListRoot = nullptr;
  int32_t returnState = kStateArts;
  vrx::ui::Item* keyHelp[kKeyHelpCount] = {};
  vrx::ui::Item* headerButton = nullptr;
  // The party-wide art being cast (state 7): the skill and whether it takes one target.
  bool castSingleTarget = true;

 protected:
  int32_t GetOpenState() const override { return kStateLoad; }

 private:
  using Self = PageMenu;

  static void StateLoad(Self* base, float dt);
  static void StateOpen(Self* base, float dt);
  static void StateWaitCampScript(Self* base, float dt);
  static void StateArtsEnter(Self* base, float dt);
  static void StateArts(Self* base, float dt);
  static void StateTargetEnter(Self* base, float dt);
  static void StateTarget(Self* base, float dt);
  static void StateTargetLeave(Self* base, float dt);
  static void StateAfterCast(Self* base, float dt);
  static void StateCoverEnter(Self* base, float dt);
  static void StateCover(Self* base, float dt);
  static void StateCoverLeave(Self* base, float dt);
  static void StateQuartzEnter(Self* base, float dt);
  static void StateQuartz(Self* base, float dt);
  // ---- Quartz equipping (campmenu_orbment_equip.cpp) ----
  static void StateSlotEnter(Self* base, float dt);
  static void StateSlot(Self* base, float dt);
  static void StateSlotLeave(Self* base, float dt);
  static void StateEquipQuartz(Self* base, float dt);
  static void StateRemoveQuartz(Self* base, float dt);
  static void StateWearerEnter(Self* base, float dt);
  static void StateWearer(Self* base, float dt);
  static void StateWearerLeave(Self* base, float dt);
  static void StateAutoEquip(Self* base, float dt);
  static void StateTakeFromWearer(Self* base, float dt);
  static void StateMoveQuartz(Self* base, float dt);
  static void StateEquipMessage(Self* base, float dt);
  void OnQuartzFocus();
  void OnWearerFocus();
  void DecideQuartz();
  bool HandleListKeys(ui::ListMenuBase* list, int32_t state);
  void SetQuartzListInput(bool on);
  // The panels, the view and the arts lists again from the save data, then `sound`; `slotShown`
  // also highlights the slot and refreshes the quartz rows.
  void RefreshAfterEquip(bool slotShown, int32_t sound);
  void RunEquipHook();
  void OpenEquipDialog(const char* text, float y, bool choice);
  float GetBelowMessageY() const;
  void CloseEquipDialog();
  int32_t GetEquipSlot() const;
  bool equipDialogOpen_ = false;
  static void StateQuartzInfoEnter(Self* base, float dt);
  static void StateQuartzInfo(Self* base, float dt);
  static void StateQuartzInfoLeave(Self* base, float dt);
  static void StateArtsInfoEnter(Self* base, float dt);
  static void StateArtsInfo(Self* base, float dt);
  static void StateArtsInfoLeave(Self* base, float dt);
  static void StateChangeMenuHook(Self* base, float dt);
  static void StateChangeTabHook(Self* base, float dt);
  static void StateCloseRequest(Self* base, float dt);
  static void StateClose(Self* base, float dt);

  // ---- Set-up (state 1) ----
  bool Build();
  void FindKeyHelp(vrx::ui::Item* root);

  // ---- Shared routines ----
  bool UpdateCharaSelect(float dt);
  // While a choice for the selected member is open (a quartz, a dialog, an art's target) the
  // strip fades out, dims every other tab and marks the selected one; `aside` false undoes it.
  // The strip's input is the caller's.
  void SetStripAside(bool aside);
  void OnHaveArtsFocus();
  void OnArtsElemFocus();
  void OnStatusRowFocus();
  void OnCoverFocus();
  void FocusShownArtsList();
  ArtsListMenuBase* GetShownArtsList() const;
  void ToggleArtsList();
  // "menu_action2" of the main states: the other arts list is shown; true when it was pressed.
  bool HandleArtsListKey();
  void SetListsInput(bool on);
  void SetViewInput(bool cursorInput, bool rotationInput);
  // The help line for the view's slot under the cursor: its quartz, or the slot's help when empty.
  void ShowViewSlotHelp();
  void ShowSlotHelp();
  void UpdateKeyHelp();
  void DimKeyHelp(bool a, bool b, bool c, bool d);
  void DimKeyHelpForMainState();
  void SetKeyHelpMouse(bool on);
  void SetKeyHelpColor(vrx::ui::Item* entry, float value);
  void HighlightInfoKeys(bool on, bool recolourTexts);
  vmath::Vector3 GetListCursorTarget(const ui::ListMenuBase* list) const;
  vmath::Vector3 GetClipCursorTarget(const char* clip) const;
  void MoveCursorTo(const vmath::Vector3& target, float seconds);
  void SetCursorAlphaNow(float alpha);
  // Runs a hook with integer arguments (at most three) on the hub's "camp" thread; one that does
  // not run is logged.
  void RunHook(const char* function, std::initializer_list<int32_t> values);
  void PlayClip(const char* clip);
  void RewindClip(const char* clip);
  bool IsClipPlaying(const char* clip);
  float ClipLength(const char* clip);
  void PlayHubClip(const char* clip);
  void HideHelpLine();
  vrx::ui::Item* FindNeeded(vrx::ui::Item* within, const char* name, int32_t depth);
  // The information lists: one shared clone under `holder`, the other list and clone deleted.
  vrx::ui::Item* MakeInfoListRoot(vrx::ui::Item* holder);
  void DeleteInfoLists();
  void DeleteCursorClones();
  void EnterInfoList(bool arts);
  void LeaveInfoList(bool arts);
  void UpdateInfoList(bool arts, float dt);
  void FinishInfoList(const char* clip);
  void ChangeStateChecked(int32_t state);

  // ---- Casting (campmenu_orbment_cast.cpp) ----
  void DecideCastTarget();
  void RefreshStatusRows(uint32_t chrId);
  static bool IsLowHp(uint32_t chrId);

  // The orbment chara's load callback: it reaches the view while the page lives.
  std::function<void(chara::Actor*)> MakeViewLoader();

  SecondsClock secondsClock_;
};

inline constexpr char kMessageOrbmentItemMissing[] = "campmenu: the orbment page's layout has no item %s";

}  // namespace tenvo::campmenu

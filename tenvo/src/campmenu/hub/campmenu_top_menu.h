// The camp's top page (page 1): the party plates, the reserve and follower icons, the strip of
// seven tabs to the other pages with their locks and glow, the mira on the hub's help bar and the
// key help. It stays alive between visits (kept and reopenable). The hub drives its strip and
// opens the page decided on it; the page itself leaves the camp on cancel (through the close
// hook), opens the party formation and the save dialog.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"
#include "core/templates/vrx_array.h"
#include "ui/list/ui_tab_control.h"

namespace vrx::ui {
class Item;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::campmenu {

class TopMenu : public PageMenu {
 public:
  // One member's card (campmenu_party_plate.h).
  class PartyPlate;
  // The party formation, child 8 (campmenu_formation_menu.h).
  class FormationMenu;

  // A reserve member's or a follower's small picture.
  struct MemberIcon {
    int32_t chrId = 0;
    vrx::ui::Item* root = nullptr;  // a copy of the list's template, owned by the list's items
    vrx::ui::Sprite* image = nullptr;
  };

  // One tab of the strip; the strip owns it, and it owns its copy of the strip's template.
  class TabItem : public ui::TabControllItem {
   public:
    TabItem(const vrx::ui::Item* itemTemplate, int32_t index);
    ~TabItem() override;
    vrx::ui::Item* GetItem() override { return root; }
    void OnFocus() override;
    void OnUnfocus() override;

    vrx::ui::Item* root = nullptr;
    vrx::ui::Item* plate = nullptr;
    vrx::ui::Sprite* image = nullptr;
    vrx::ui::Item* separate = nullptr;
    vrx::ui::Item* notify = nullptr;
    float restX = 0.0f;
    float restY = 0.0f;
    float restZ = 0.0f;
    bool focused = false;
    int32_t index = 0;

   private:
    void ShowFocus(bool focus);
  };

  enum State : int32_t {
    kStateNone,
    kStateSetup,
    kStateOpen,
    kStateOpenScript,
    kStateMain,
    kStateOpenFormation,
    kStateFormation,
    kStateSaveOut,
    kStateSave,
    kStateCloseScript,
    kStateClose,
    kStateFinished,
    kStateCount
  };

  static constexpr int32_t kPageId = 1;
  static constexpr int32_t kLayoutId = 34;
  static constexpr char kLayoutPath[] = "layout/camp_top.lay";
  // The strip's tabs: equipment, orbment, items, status, achievements, costumes, system.
  static constexpr int32_t kStripCount = 7;
  static constexpr int32_t kStripPages[kStripCount] = {2, 3, 4, 5, 6, 7, 11};
  // The help-line text of each tab, by its key's name hash.
  static constexpr uint32_t kStripHelpKeys[kStripCount] = {0xDEFF7C73u, 0x3AF6AE05u, 0x45501DA6u, 0x902DB5ECu,
                                                           0x447A5C0Cu, 0x6F34A352u, 0x2260C17Bu};
  // The formation child and the pages always open.
  static constexpr int32_t kFormationId = 8;
  static constexpr int32_t kSystemAltId = 12;
  static constexpr float kTabPitch = 165.0f;
  static constexpr float kIconPitch = 85.0f;
  // menu_action3 opens the save dialog only after this long into the opening.
  static constexpr float kSaveGrace = 0.1f;

  explicit TopMenu(CampMenu* camp);
  ~TopMenu() override;

  bool Open() override;
  bool Close() override;
  bool IsFinished() override { return stateMachine.GetCurrentState() == kStateFinished; }
  void Update(float dt) override;
  void LoadResources() override;
  menu::MenuBase* NewMenu(int32_t id) override;

  // ---- What the hub asks ----
  // Per the lock flags; 8 also needs a plate.
  bool IsMenuAvailable(int32_t menuId) const;
  // Whether the page of `menuId` was decided this frame (only in the main state).
  bool IsTabDecided(int32_t menuId) const;
  // Shows the tab's help text on the hub's help line; hides the line for an index without one.
  void SetTabHelp(int32_t tabIndex);
  // Greys the "formation" and "system" key help when they cannot be used now.
  void UpdateKeyHelp();
  void SetInputMouseEnabled(bool enabled);
  // The strip's current tab; -1 without a strip.
  int32_t GetTabIndex() const { return strip != nullptr ? strip->currentTab : -1; }

  // Owned.
  vrx::Array<PartyPlate*> plates;
  // The strip owns them.
  vrx::Array<TabItem*> tabItems;
  ui::TabControll* strip = nullptr;  // owned
  vrx::Array<MemberIcon*> reserveIcons;
  vrx::Array<MemberIcon*> followerIcons;
  vrx::ui::Item* tabRoot = nullptr;
  vrx::ui::Item* reserveList = nullptr;
  vrx::ui::Item* followerList = nullptr;
  vrx::ui::Item* keyHelpTop = nullptr;
  // Owned: attached to the hub's "help" element.
  vrx::ui::Item* miraCopy = nullptr;
  vrx::ui::Item* lButton = nullptr;
  vrx::ui::Item* rButton = nullptr;
  bool saveLatched = false;
  // The save dialog was taken by the save data (a running autosave holds it off).
  bool saveRequested = false;
  bool reopened = false;
  // Time of the opening while saving is allowed, for the grace of menu_action3.
  float openingTime = 0.0f;

 private:
  using Self = PageMenu;

  static void StateSetup(Self* self, float dt);
  static void StateOpen(Self* self, float dt);
  static void StateOpenScript(Self* self, float dt);
  static void StateMain(Self* self, float dt);
  static void StateOpenFormation(Self* self, float dt);
  static void StateFormation(Self* self, float dt);
  static void StateSaveOut(Self* self, float dt);
  static void StateSave(Self* self, float dt);
  static void StateCloseScript(Self* self, float dt);
  static void StateClose(Self* self, float dt);

  void Setup();
  void BuildMemberIcons(const char* listName, const vrx::Array<MemberIcon*>& icons, vrx::ui::Item** listOut);
  void BuildStrip();
  void ReorderAndRefreshPlates();
  void FadeRoot(float alpha);
  bool IsRootFadeDone() const;
  void PlayClip(const char* name);
  // Children of the hub that have not finished.
  uint32_t OpenHubPages() const;
  bool OpenedForFormation() const;
  void UpdateTabGlow();
  // The main state's inputs, first match wins: cancel, menu_down, menu_action3 (or the latch).
  void HandleMainInput();
  bool IsFirstFrame() const { return stateMachine.GetFramesInState() == 0; }
};

// menu_down and menu_action3 of the key configuration.
inline constexpr int32_t kExtMenuDown = 27;
inline constexpr int32_t kExtMenuAction3 = 76;

inline constexpr char kMessageTopItemMissing[] = "campmenu: the top page's layout has no \"%s\"; its feature is off";

}  // namespace tenvo::campmenu

// The camp's status page (page 5): one party member at a time, chosen on a tab strip, with its
// status window, portrait and name image, and two pages of skill lists (S-crafts and crafts;
// overdrive and support abilities, campmenu_status_lists.h). Deciding an S-craft makes it the
// member's S-break craft. A chara change slides the new lists in while twin lists and a twin
// status window keep showing the previous member.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_member_frame.h"
#include "campmenu/hub/campmenu_page_menu.h"
#include "core/templates/vrx_state_machine.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
class Sprite;
}  // namespace vrx::ui
namespace tenvo::campmenu {

// A member's 2D image on a layout sprite: loaded for the latest member only, faded in, and faded
// out before the next member's image replaces it. The texture comes from the resource cache.
class StatusImageView {
 public:
  enum State : int32_t { kStateHidden, kStateLoad, kStateFadeIn, kStateShown, kStateFadeOut, kStateCount };
  static constexpr float kFadeTime = 0.2f;
  static constexpr int32_t kNoChara = 0xFFFF;

  // `kind` is the image kind of ui::Manager::GetCharaImageName; `placed` moves the sprite to the
  // member's portrait placement.
  StatusImageView(int32_t kind, bool placed);
  ~StatusImageView();
  StatusImageView(const StatusImageView&) = delete;
  StatusImageView& operator=(const StatusImageView&) = delete;

  // The member to show: loaded at once when none was shown, else after the old one faded out.
  void Show(int32_t newChrId);
  void Update(float dt);
  // Gives the texture back to the cache and clears the sprite.
  void ReleaseTexture();

  vrx::StateMachine<StatusImageView, kStateCount, float> machine;
  vrx::ui::Sprite* sprite = nullptr;
  vrx::Texture* texture = nullptr;  // one cache reference
  int32_t chrId = kNoChara;
  int32_t kind = 0;
  bool placed = false;

 private:
  static void StateHidden(StatusImageView* self, float dt);
  static void StateLoad(StatusImageView* self, float dt);
  static void StateFadeIn(StatusImageView* self, float dt);
  static void StateFadeOut(StatusImageView* self, float dt);
};

class StatusMenu : public PageMenu {
 public:
  // The skill lists and their rows (campmenu_status_lists.h).
  class ListRow;
  class SCraftListItem;
  class CraftListItem;
  class OverdriveListItem;
  class AbilityListItem;
  class SkillListMenu;
  class SCraftListMenu;
  class CraftListMenu;
  class OverdriveListMenu;
  class AbilityListMenu;

  enum State : int32_t {
    kStateNone,
    kStateSetup,
    kStateOpen,
    kStateOpenScript,
    kStateEnterCraftPage,
    // Kept for its number: nothing leads to it.
    kStateEnterAbilityPage,
    kStateChangeToCraftPage,
    kStateSCraftList,
    kStateCraftList,
    kStateChangeToAbilityPage,
    kStateOverdriveList,
    kStateAbilityList,
    kStateCloseScript,
    kStateClose,
    kStateFinished,
  };
  // The lists, in page order.
  enum List : int32_t { kListSCraft, kListCraft, kListOverdrive, kListAbility, kListCount };

  static constexpr int32_t kPageId = 5;
  static constexpr int32_t kStateClosing = kStateClose;
  // The page's layout, which holds the four lists.
  static constexpr int32_t kLayoutId = 38;
  static constexpr char kLayoutPath[] = "layout/camp_status.lay";
  static constexpr int32_t kTabLayoutId = 51;
  static constexpr int32_t kPanelLayoutId = 52;
  static constexpr int32_t kPreviousPanelLayoutId = 53;
  static constexpr int32_t kNoChara = 0xFFFF;
  // The hook argument of this page.
  static constexpr int32_t kOpenHookTab = 4;

  explicit StatusMenu(CampMenu* camp);
  ~StatusMenu() override;

  bool Open() override;
  bool Close() override;
  void Update(float dt) override;
  void LoadResources() override;

  // The member of the strip's selected tab; kNoChara without one.
  int32_t GetSelectedChara() const;
  // The S-craft under the cursor may become the selected member's S-break craft.
  bool CanSetSBreak() const;
  // The portrait and the name image follow the member.
  void SetChara(int32_t chrId);
  SkillListMenu* GetList(int32_t list) const { return list >= 0 && list < kListCount ? lists[list] : nullptr; }

  // The tab strip and the status window with its twin.
  MemberFrame frame;
  SkillListMenu* lists[kListCount] = {};
  SkillListMenu* twins[kListCount] = {};
  int32_t activeList = kListSCraft;
  StatusImageView portrait;
  StatusImageView nameImage;
  vrx::ui::Item* commonCursor = nullptr;
  vrx::ui::Item* fade = nullptr;
  vrx::ui::Item* keyHelp = nullptr;
  // Per list: its layout item, its twin's container and the copy of the item in that container.
  vrx::ui::Item* listItems[kListCount] = {};
  vrx::ui::Item* twinContainers[kListCount] = {};
  vrx::ui::Item* twinClones[kListCount] = {};

 protected:
  int32_t GetOpenState() const override { return kStateSetup; }

 private:
  using Self = PageMenu;

  static void StateSetup(Self* base, float dt);
  static void StateOpen(Self* base, float dt);
  static void StateOpenScript(Self* base, float dt);
  static void StateEnterCraftPage(Self* base, float dt);
  static void StateEnterAbilityPage(Self* base, float dt);
  static void StateChangeToCraftPage(Self* base, float dt);
  static void StateChangeToAbilityPage(Self* base, float dt);
  static void StateList(Self* base, float dt);
  static void StateCloseScript(Self* base, float dt);
  static void StateClose(Self* base, float dt);

  void Setup();
  void CloneListRoots();
  void BuildLists();
  void ReleaseListClones();
  // Enters page (first list `first`, else `second`) at row 0 and asks for its list state.
  void EnterPage(int32_t first, int32_t second);
  void BeginPageChange(int32_t first, int32_t second, const char* clip);
  bool UpdatePageChange(int32_t first, int32_t second, const char* clip, float dt);
  void ShowPage(int32_t list);
  void SetSBreakHelpEnabled(bool enabled);
  void SetKeyHelpMouseEnabled(bool enabled);
  void Focus(int32_t list);
  void OnOverflow(int32_t list, int step);
  void DecideSBreak();
  // The check of every list state: true when the member changed (the frame ends there).
  bool UpdateCharaChange(float dt);
  // The list's cursor to row 0 (step > 0) or its last row, shown at once.
  void ResetCursor(int32_t list, bool toLast, bool animate);
  void HideCursor(int32_t list);
  vmath::Vector3 GetCommonCursorTarget(int32_t list) const;
  vmath::Vector3 GetCommonCursorClipPosition(const char* clip, float time) const;
  void PlayClip(const char* clip);
  bool IsClipPlaying(const char* clip);
  void PlayHubClip(const char* clip);
  bool IsPageKeyTriggered() const;
  static int32_t SiblingOf(int32_t list);
  static int32_t StateOfList(int32_t list);
  static int32_t ListOfState(int32_t state);
  vrx::ui::Item* FindNeeded(vrx::ui::Item* within, const char* name, int32_t depth);
};

inline constexpr char kMessageStatusItemMissing[] = "campmenu: the status page's layout has no item %s";

}  // namespace tenvo::campmenu

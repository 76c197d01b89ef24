// The camp menu: the hub of the full-screen party menus, opened by the field map (or as the shop's
// child) on a requested tab. It owns the frame around its pages (the common layout with the help
// line, the UI fade, the menu background, the screen bars, the "camp" script thread, the party's
// 2D images and the pages' 3D charas, loaded and released on the loading thread), opens the page
// its caller asked for, moves between the top page and the other pages as they finish, and closes
// itself when the page it was opened on finishes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "menu/menu_menubase.h"

namespace vrx::ui {
class Item;
class Text;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}
namespace tenvo::datatable {
struct PortraitDataParam;
}
namespace tenvo::fieldmap {
struct Party;
}
namespace tenvo::script {
class Thread;
}
namespace tenvo::ui {
class CharaResourceHolder;
}

namespace tenvo::campmenu {

class TopMenu;

// One 3D chara of the camp pages. The state is shared with the loading thread.
struct CampChara {
  static constexpr int32_t kCreated = 0;
  static constexpr int32_t kLoadQueued = 1;
  static constexpr int32_t kLoaded = 2;
  static constexpr int32_t kReleased = 3;

  chara::Actor* actor = nullptr;  // owned
  uint32_t chrId = 0;
  std::atomic<uint32_t> loadJobId{0};
  std::atomic<int32_t> state{kCreated};
  // Set by the load job once the actor is set up; a later load reloads its model.
  std::atomic<bool> setUp{false};
  // A reload found the chara still drawn and gave up its run; the next frame queues it again.
  std::atomic<bool> retry{false};
  std::function<void(chara::Actor*)> onLoaded;
};

class CampMenu : public menu::MenuBase {
 public:
  enum State : int32_t {
    kStateNone,
    kStateLoad,
    kStateOpen,
    kStateTopMenu,
    kStateEquipMenu,
    kStateOrbmentMenu,
    kStateItemMenu,
    kStateStatusMenu,
    kStateAchievementMenu,
    kStateCostumeMenu,
    kStateSystemMenu,
    kStateClose,
    kStateEnd,
    kStateCount
  };
  using StateMachine = vrx::StateMachine<CampMenu, kStateCount, float>;

  // Page ids (menu ids of the children).
  static constexpr int32_t kPageTop = 1;
  static constexpr int32_t kPageEquip = 2;
  static constexpr int32_t kPageOrbment = 3;
  static constexpr int32_t kPageItem = 4;
  static constexpr int32_t kPageStatus = 5;
  static constexpr int32_t kPageAchievement = 6;
  static constexpr int32_t kPageCostume = 7;
  static constexpr int32_t kPageSystem = 11;
  // Tabs that open a page in a particular way.
  static constexpr int32_t kTabFormation = 8;
  static constexpr int32_t kTabOrbmentFromShop = 9;
  static constexpr int32_t kTabOrbmentShopChild = 10;
  static constexpr int32_t kTabSystemAlt = 12;

  static constexpr int32_t kLayoutId = 33;
  static constexpr char kLayoutPath[] = "layout/camp_common.lay";
  // The orbment view's own chara, never dropped for the view flag.
  static constexpr uint32_t kOrbmentViewChara = 0xFF78;
  static constexpr uint32_t kNoChara = 0xFFFF;

  CampMenu(int32_t tab, const char* closeScript, int32_t menuId, bool playOpenSound);
  ~CampMenu() override;

  bool Open() override;
  bool Close() override;
  bool IsFinished() override { return stateMachine.GetCurrentState() == kStateEnd; }
  void Update(float dt) override;
  void LoadResources() override;
  MenuBase* NewMenu(int32_t id) override;

  // ---- For the pages ----
  bool RunOnCampMenuOpen(int32_t tab);
  bool RunOnCampMenuClose();
  bool CallCampScript(const char* function, const uint32_t* args, int32_t argc);
  void ShowHelpLine(bool show);
  void SetItemHelpText(int32_t itemId);
  void SetSkillHelpText(int32_t skillId);
  // The chara of `chrId` for a page, loaded (or reloaded) on the loading thread; `onLoaded` runs
  // there once it is ready, unless the chara was released meanwhile.
  chara::Actor* CreateChara(uint32_t chrId, const std::function<void(chara::Actor*)>& onLoaded);
  void ReleasAllCharas();
  // Children that have not finished: a page waits until it is the only one before it takes input.
  uint32_t CountOpenPages() const;
  // Whether a hook still runs on the "camp" thread.
  bool IsCampScriptRunning() const;
  // What the last hook on the "camp" thread answered, as an integer (ScriptResultInt).
  int32_t GetCampScriptResult() const;
  // A page that is left asks the close hook: `start` runs it (no hook to run means leave), later
  // calls wait for its thread and read its answer, 0 keeping the page.
  enum CloseAnswer : int32_t { kCloseWait, kCloseKeep, kCloseLeave };
  CloseAnswer AskCloseHook(bool start);

  // The page id a tab opens (8 -> 1, 9 and 10 -> 3, 12 -> 11; others as they are).
  static int32_t RemapTab(int32_t tab);
  // The waiting state of a tab; kStateClose for a tab without one.
  static int32_t StateOfTab(int32_t tab);

  StateMachine stateMachine;
  ui::CharaResourceHolder* charaResources = nullptr;
  vrx::ui::Text* helpText = nullptr;
  vrx::ui::Item* miraText = nullptr;
  int32_t currentTab = 0;
  int32_t openTab = 0;
  int32_t partyListIndex = -1;
  fieldmap::Party* partyList = nullptr;
  vrx::Array<CampChara*> charas;
  script::Thread* campThread = nullptr;
  vrx::StaticString<256> closeScript;

 private:
  static void StateLoad(CampMenu* self, float dt);
  static void StateOpen(CampMenu* self, float dt);
  static void StatePage(CampMenu* self, float dt);
  static void StateClose(CampMenu* self, float dt);
  static void StateEnd(CampMenu* self, float dt);

  bool HandleTopMenuDecision(TopMenu* top);
  void OnPageFinished(int32_t pageId);
  void UpdateCharas(float dt);
  // Whether a page or an off-screen screen still shows the chara.
  bool IsCharaKept(uint32_t chrId);
  void QueueCharaLoad(CampChara* entry);
  bool IsFirstFrame() const { return stateMachine.GetFramesInState() == 0; }
};

// An integer result of a script: a float is truncated, any other value reads 0.
int32_t ScriptResultInt(uint32_t word);

// The party list of an index (-1 the current one); null for any other index or without a field.
const fieldmap::Party* FindPartyList(int32_t partyListIndex);
// Whether the chara is an active member (no guest, companion or reserve bit, in the first four
// places, below the member limit) of party list `partyListIndex` (-1: the current one).
bool IsActivePartyMember(int32_t chrId, int32_t partyListIndex);
// True when either id is none, else whether the two differ; false for a missing party list.
bool IsDifferentMember(int32_t chrIdA, int32_t chrIdB, int32_t partyListIndex);
// The portrait row of the chara as it looks now (its status name and current costume's model).
const datatable::PortraitDataParam* FindPortraitData(int32_t chrId);
// Whether an unlocked, uncollected and visible achievement reward waits.
bool HasCollectableAchievementReward();

inline constexpr char kMessageBadScriptFunction[] = "スクリプト関数名が不正 (%s)";

}  // namespace tenvo::campmenu

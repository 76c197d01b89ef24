// The camp's achievement page (page 6): the achievement list (three tabs of achievements under
// their category headings, with counters, gauges and rewards) and the play-record list take turns
// on one layout; deciding an achieved row gives its reward through the item-get dialog and marks
// it received, a reward that would overflow is refused with a message, `menu_action1` slides to
// the other list and cancel asks the hub's close hook.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct AchievementTableData;
struct PlayRecordData;
}  // namespace tenvo::datatable
namespace tenvo::ui {
class ListMenuBase;
}

namespace tenvo::campmenu {

class AchievementMenu : public PageMenu {
 public:
  enum State : int32_t {
    kStateNone,
    kStateSetup,
    kStateOpen,
    kStateWaitCampScript,
    kStateRewardList,
    kStateReceiveReward,
    kStateItemMaxMessage,
    kStateRecordList,
    kStateSwitchList,
    kStateCloseRequest,
    kStateClose,
    kStateFinished,
  };
  static constexpr int32_t kPageId = 6;
  static constexpr int32_t kStateClosing = kStateClose;
  static constexpr int32_t kOpenHookTab = 5;
  static constexpr int32_t kLayoutId = 39;
  static constexpr char kLayoutPath[] = "layout/camp_achievement.lay";
  static constexpr uint32_t kLayoutGroupMask = 4;
  // "menu_action1": the key that slides to the other list.
  static constexpr int32_t kSwitchAction = 74;
  static constexpr int32_t kListRewards = 0;
  static constexpr int32_t kListRecords = 1;

  explicit AchievementMenu(CampMenu* camp);
  ~AchievementMenu() override;
  AchievementMenu(const AchievementMenu&) = delete;
  AchievementMenu& operator=(const AchievementMenu&) = delete;

  bool Close() override;
  void LoadResources() override;

  // The reward an achievement gives now: the alternative item and count once the party holds the
  // primary item (and the row has an alternative), else the primary; the second item goes with
  // the primary only.
  struct Reward {
    uint32_t item = 0;
    int32_t count = 0;
    bool withSecond = false;
  };
  static Reward ChooseReward(const datatable::AchievementTableData& row);

  class RewardItem;
  class RecordItem;
  class SeparatorItem;
  class TabItem;
  class RewardListMenu;
  class RecordListMenu;

  vrx::ui::Item* commonCursor = nullptr;
  vrx::ui::Item* listArea = nullptr;
  vrx::ui::Item* rewardRoot = nullptr;
  vrx::ui::Item* recordRoot = nullptr;
  vrx::ui::Item* fade = nullptr;
  vrx::ui::Item* keyHelp = nullptr;
  RewardListMenu* rewardList = nullptr;
  RecordListMenu* recordList = nullptr;
  int32_t currentList = kListRewards;
  bool skipRebuild = false;
  // What the page gave, for the play journal: the rewards received and the last one's entries.
  uint32_t rewardsGiven = 0;
  uint32_t lastRewardItem = 0;
  int32_t lastRewardCount = 0;
  uint32_t lastSecondItem = 0;
  int32_t lastSecondCount = 0;

 protected:
  int32_t GetOpenState() const override { return kStateSetup; }

 private:
  static void StateSetup(PageMenu* self, float dt);
  static void StateOpen(PageMenu* self, float dt);
  static void StateRewardList(PageMenu* self, float dt);
  static void StateReceiveReward(PageMenu* self, float dt);
  static void StateItemMaxMessage(PageMenu* self, float dt);
  static void StateRecordList(PageMenu* self, float dt);
  static void StateSwitchList(PageMenu* self, float dt);
  static void StateCloseRequest(PageMenu* self, float dt);
  static void StateClose(PageMenu* self, float dt);

  bool Build();
  void DecideReward();
  // Cancel asks the close hook, `menu_action1` slides to the other list; the first that holds.
  void LeaveListOnInput(ui::ListMenuBase& list);
  void UpdateKeyHelp(bool active);
  void OnListCursorChanged();
  void OnRewardTabChanged();
  void ShowRewardHelp();
  void MoveCommonCursor();
  void SetCurrentListInput(bool on);
  vmath::Vector3 GetPivot() const;
  vmath::Vector3 GetCursorTarget() const;
  vmath::Vector3 GetCursorPositionAtClipEnd(const char* clip) const;
  void PlayClip(const char* clip);
  void PlayHubClip(const char* clip);
  float ClipLength(const char* clip) const;
  const datatable::AchievementTableData* GetFocusedAchievement() const;
};

inline constexpr char kMessageAchievementLayoutMissing[] = "campmenu: the achievement page finds no %s";
inline constexpr char kMessageAchievementRewardRefused[] =
    "campmenu: the reward of achievement %u (%s) is not in the item table or has no count";

}  // namespace tenvo::campmenu

// What the camp's member pages share: the party's tab strip and the selected member's status
// window, with a twin window that keeps showing the previous member while a chara change plays.
#pragma once

#include <cstdint>

namespace vrx::ui {
class Item;
}
namespace tenvo::ui {
class CharaSelectTab;
class StatusPanel;
}  // namespace tenvo::ui

namespace tenvo::campmenu {

class MemberFrame {
 public:
  static constexpr int32_t kPanelParts = 63;
  static constexpr char kPanelLayoutPath[] = "layout/status_window.lay";
  static constexpr int32_t kNoChara = 0xFFFF;

  // The strip over party list `partyListIndex` (-1 the current one).
  explicit MemberFrame(int32_t partyListIndex);
  // The strip first (its tree stays with the page's layout), then the windows; each window layout
  // id this frame registered is unregistered.
  ~MemberFrame();
  MemberFrame(const MemberFrame&) = delete;
  MemberFrame& operator=(const MemberFrame&) = delete;

  // On the page's loading step: the strip's layout and the two windows' layouts under their ids.
  void Load(int32_t tabLayoutId, int32_t panelLayoutId, int32_t previousPanelLayoutId);
  // Builds the strip and both windows and attaches them under the layout's "chara_select_root",
  // "status_root" and "temp_status_root" (each missing one logged); the window shows the member.
  void Attach(vrx::ui::Item* root);
  // The member of the strip's selected tab; kNoChara without one.
  int32_t GetSelectedChara() const;
  // The strip's step: on a new tab the twin takes the member shown so far and the window the new
  // one; true then.
  bool UpdateChara(float dt);

  ui::CharaSelectTab* tabStrip = nullptr;
  ui::StatusPanel* panel = nullptr;
  ui::StatusPanel* previousPanel = nullptr;
};

inline constexpr char kMessageMemberFrameItemMissing[] = "campmenu: the page's layout has no item %s";

}  // namespace tenvo::campmenu

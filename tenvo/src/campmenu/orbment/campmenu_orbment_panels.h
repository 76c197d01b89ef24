// Two parts of the orbment screen's layout beside its lists: the panel of element values per
// orbment line ("quartz_line"), compared with a preview and dimmed to one slot's line, and the
// content header ("content_header") with its page images, cover mode, lock and clips.
#pragma once

#include <cstdint>

#include "campmenu/orbment/campmenu_orbment_lists.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui
namespace tenvo::battle {
struct Status;
}
namespace tenvo::datatable {
struct OrbmentSlotParam;
}

namespace tenvo::campmenu {

class OrbmentMenu::QuartzLinePanel {
 public:
  static constexpr uint32_t kRows = 4;
  static constexpr float kRowPitch = 26.0f;
  static constexpr float kWindowBase = 83.0f;
  static constexpr orbment::Rgb kEqual = {31, 81, 112};
  static constexpr orbment::Rgb kAbove = {25, 161, 232};
  static constexpr orbment::Rgb kBelow = {220, 65, 65};

  QuartzLinePanel() = default;
  QuartzLinePanel(const QuartzLinePanel&) = delete;
  QuartzLinePanel& operator=(const QuartzLinePanel&) = delete;

  // Finds the panel's parts below `panel` and makes its four rows, row i labelled as line i.
  void Setup(vrx::ui::Item* panel);
  // One row per orbment line of the chara with the line's element values (`compare`'s when given,
  // coloured above or below the chara's own); rows off the slot's line dimmed; nothing without a
  // roster record.
  void Refresh(uint32_t newChrId, const datatable::OrbmentSlotParam* slot, const battle::Status* compare);

  vrx::ui::Item* window = nullptr;
  vrx::ui::Item* items = nullptr;
  vrx::ui::Item* contents = nullptr;
  vrx::ui::Item* rows[kRows] = {};
  uint32_t chrId = orbment::kNoChara;
};

class OrbmentMenu::ContentHeader {
 public:
  // The open requests that show one page only.
  static constexpr int32_t kOpenArtsOnly = 9;
  static constexpr int32_t kOpenQuartzOnly = 10;

  // `openRequest` is the hub's open request for this page.
  ContentHeader(vrx::ui::Layout* newLayout, vrx::ui::Item* header, int32_t openRequest);
  ContentHeader(const ContentHeader&) = delete;
  ContentHeader& operator=(const ContentHeader&) = delete;

  void TogglePage();
  // 0 or 1 (clamped); the cover clip plays forward into mode 1 and back out of it.
  void SetCoverMode(int32_t mode);
  void ShowSubHeader();
  void HideSubHeader();
  // Pauses the header loop while the sub header slides in and restarts it after a page change.
  void Update();

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* main = nullptr;
  vrx::ui::Item* mainImage = nullptr;
  vrx::ui::Item* sub = nullptr;
  vrx::ui::Item* subImage = nullptr;
  vrx::ui::Item* button = nullptr;
  int32_t page = 0;
  int32_t coverMode = 0;
  bool locked = false;

  // The mouse control of the "main" and "sub" pages; a dialog over the screen turns it off.
  void SetPageMouse(bool enabled);

 private:
  void ApplyPage();
};

}  // namespace tenvo::campmenu

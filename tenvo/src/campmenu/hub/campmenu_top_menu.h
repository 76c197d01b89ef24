// The camp's top page (page 1): the page tabs the player picks the other pages from. It stays alive
// between visits (kept and reopenable). Its plates, strip and formation are not built yet: with a
// strip it idles, tells the hub which page was decided on it and closes on cancel; without one it
// closes at once.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::ui {
class TabControll;
}

namespace tenvo::campmenu {

class TopMenu : public PageMenu {
 public:
  static constexpr int32_t kPageId = 1;
  static constexpr int32_t kStateIdle = 4;
  static constexpr int32_t kStateClosing = 10;
  // The strip's entries: equipment, orbment, items, status, achievements, costumes, system.
  static constexpr int32_t kStripCount = 7;
  static constexpr int32_t kStripPages[kStripCount] = {2, 3, 4, 5, 6, 7, 11};

  explicit TopMenu(CampMenu* camp);

  void Update(float dt) override;

  // The strip's index moved (-1 without a strip).
  void OnTabChanged(int32_t index) { tabIndex = index; }
  // Whether the decide button or a click chose the page's strip entry this frame while idle.
  bool IsDecided(int32_t pageId) const;
  // Whether the page may open now.
  bool CanOpenPage(int32_t pageId) const;

  // Not owned; null until the page's layout is built.
  ui::TabControll* strip = nullptr;
  int32_t tabIndex = 0;
  // The page decided on the strip this frame; -1 none. Cleared after the page's own update.
  int32_t decidedPage = -1;
  // Pages that may not open now, a bit per page id.
  uint32_t lockedPages = 0;

 protected:
  int32_t GetOpenState() const override { return kStateIdle; }

 private:
  static void StateIdle(PageMenu* self, float dt);
};

}  // namespace tenvo::campmenu

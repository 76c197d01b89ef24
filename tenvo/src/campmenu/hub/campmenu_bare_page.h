// A camp page whose content is not built yet: it says so once, then goes through the frame every
// page shares, so that the player can reach it from the top page and leave it as any other: the
// opening (the hub's gear clip, the open hook with the page's tab number once it is the hub's only
// open page), a main state that waits for cancel, the close hook that may keep it, and the close.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_page_menu.h"

namespace tenvo::campmenu {

class BarePage : public PageMenu {
 public:
  enum State : int32_t { kStateNone, kStateOpen, kStateOpenScript, kStateMain, kStateCloseScript };

  // `closingState` and the state after it close the page (above kStateCloseScript); `openHookTab`
  // is the number the open hook is told.
  BarePage(int32_t pageId, CampMenu* camp, int32_t closingState, const char* pageName, int32_t openHookTab);

  bool Open() override;
  bool Close() override;

 private:
  static void StateOpen(PageMenu* self, float dt);
  static void StateMain(PageMenu* self, float dt);
  static void StateCloseScript(PageMenu* self, float dt);
  static void StateClose(PageMenu* self, float dt);

  void PlayHubClip(const char* clip);

  int32_t openHookTab_ = 0;
};

inline constexpr char kMessagePageNotBuilt[] = "campmenu: the %s page's content is not built yet";

// Forgets which pages have noted that their content is missing, so each notes it again once.
void ForgetPageNotBuiltNotes();

}  // namespace tenvo::campmenu

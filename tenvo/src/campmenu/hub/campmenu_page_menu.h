// What the camp menu sees of each of its pages: a menu of the camp tree with a state machine whose
// two closing states tell the hub the page is done; the top page (TopMenu) has its own opening.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "menu/menu_menubase.h"

namespace tenvo::campmenu {

class CampMenu;

class PageMenu : public menu::MenuBase {
 public:
  // The most states a page has (the orbment page's 41).
  static constexpr int32_t kMaxStates = 41;
  using StateMachine = vrx::StateMachine<PageMenu, kMaxStates, float>;

  // `closingState` and the state after it mean the page is closing; the second is its last.
  PageMenu(int32_t pageId, CampMenu* camp, int32_t closingState, const char* pageName);

  // Starts the page: the state machine starts over, so that a kept page that finished is live
  // again at once.
  bool Open() override;
  bool Close() override;
  bool IsFinished() override { return stateMachine.GetCurrentState() == closingState + 1; }
  void Update(float dt) override;

  int32_t GetState() const { return stateMachine.GetCurrentState(); }
  bool IsClosing() const { return GetState() == closingState || GetState() == closingState + 1; }
  int32_t GetClosingState() const { return closingState; }

  CampMenu* camp = nullptr;
  StateMachine stateMachine;

  // What a page's close request hears from the hub's close hook.
  enum class CloseHook { kRunning, kStay, kClose };
  // Starts the hook on the calling state's first frame (no hook, or no hub: close at once), then
  // waits for the hub's script thread; its result 0 keeps the page open.
  CloseHook PollCloseHook();
  // The hub's pages that have not finished, this one included (CampMenu::CountOpenPages); 0
  // without a hub.
  uint32_t CountOpenHubPages() const;
  bool IsFirstFrame() const { return stateMachine.GetFramesInState() == 0; }

 protected:
  // The state Open starts.
  virtual int32_t GetOpenState() const { return closingState; }
  // The wait a page pushes over the state that started a hook on the hub's "camp" thread: pops
  // once the thread is idle (at once without a hub).
  static void StateWaitCampScript(PageMenu* self, float dt);

  int32_t closingState = 0;
  const char* pageName = "";

 private:
  static void StateClosing(PageMenu* self, float dt);
};

}  // namespace tenvo::campmenu

// The party formation (child 8 of the camp's top page): a cursor over the party plates, a first
// decide picks a member, a second on another member swaps the two in the plate row and in the
// party list. It has no layout of its own: it works on the top page's layout and the hub's. Opened
// alone (the camp opened for the formation) it leaves through the camp's close hook.
#pragma once

#include <cstdint>

#include "campmenu/hub/campmenu_top_menu.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "menu/menu_menubase.h"

namespace vrx::ui {
class Item;
class Layout;
class Text;
}  // namespace vrx::ui

namespace tenvo::campmenu {

class CampMenu;

class TopMenu::FormationMenu : public menu::MenuBase {
 public:
  enum State : int32_t {
    kStateNone,
    kStateSetup,
    kStateOpen,
    kStateOpenScript,
    kStateMain,
    kStateSwap,
    kStateCloseScript,
    kStateClose,
    kStateFinished,
    kStateCount
  };
  using StateMachine = vrx::StateMachine<FormationMenu, kStateCount, float>;

  static constexpr int32_t kMenuId = 8;
  static constexpr int32_t kNoChara = 0xFFFF;
  // The tab the camp's open hook hears.
  static constexpr int32_t kOpenHookTab = 7;

  // The plates are the top page's, in its order; the formation reorders its own copy of the array.
  FormationMenu(CampMenu* hub, TopMenu* top);
  ~FormationMenu() override;

  bool Open() override;
  bool Close() override;
  bool IsFinished() override { return stateMachine.GetCurrentState() == kStateFinished; }
  void Update(float dt) override;

  // Moves the cursor by `delta` plates; `wrap` lets it pass an end to the other.
  void MoveCursor(int32_t delta, bool wrap);
  // Greys "swap" unless the member under the cursor may be swapped (with the picked one).
  void UpdateKeyHelp();
  // The "select" icons in the look of the button prompt and the device in use.
  void UpdateSelectIcon();
  void CloseNow();

  CampMenu* hub = nullptr;
  TopMenu* top = nullptr;
  StateMachine stateMachine;
  vrx::ui::Layout* topLayout = nullptr;  // the top page's
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* keyHelp = nullptr;
  int32_t cursorIndex = 0;
  int32_t previousCursorIndex = 0;
  int32_t cursorChrId = kNoChara;
  int32_t previousCursorChrId = kNoChara;
  int32_t pickedChrId = kNoChara;
  vrx::Array<PartyPlate*> plates;  // not owned
  PartyPlate* swapPlates[2] = {};
  vrx::ui::Text* leftIcon = nullptr;
  vrx::ui::Text* rightIcon = nullptr;

 private:
  static void StateSetup(FormationMenu* self, float dt);
  static void StateOpen(FormationMenu* self, float dt);
  static void StateOpenScript(FormationMenu* self, float dt);
  static void StateMain(FormationMenu* self, float dt);
  static void StateSwap(FormationMenu* self, float dt);
  static void StateCloseScript(FormationMenu* self, float dt);
  static void StateClose(FormationMenu* self, float dt);

  bool IsFirstFrame() const { return stateMachine.GetFramesInState() == 0; }
  void SetupSelectIcons();
  void HandleInput();
  // The plate of a member; -1 when none shows it.
  int32_t FindPlate(int32_t chrId) const;
  PartyPlate* CursorPlate() const;
  // Every plate normal, the one under the cursor focused (picked or not).
  void ShowPlates(bool cursorPicked);
  void MoveCursorItem(bool animate);
  void SetPlatesMouseEnabled(bool enabled);
  void SwapClips(bool open);
  bool CanSwapCursor() const;
  bool OpenedAlone() const;
};

}  // namespace tenvo::campmenu

// The option screen as a full-screen menu: it loads and shows "layout/option_menu.lay", plays an
// intro clip, hands every frame to the option list until the player leaves it, plays an outro clip
// and finally has the field re-create what the changed graphics options need. The camp's system
// page opens it as its child (id 12); the title screen opens it as a root of its own. The row
// description, the rows, the tabs and the list are declared here as members of the screen and
// defined in their own headers.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "menu/menu_menubase.h"

namespace tenvo::campmenu {

class OptionMenu : public menu::MenuBase {
 public:
  struct GaugeInfo;
  struct OptionItemParam;
  class OptionItem;
  class TabItem;
  class OptionListMenu;
  class KeyConfigListMenu;

  static constexpr int32_t kMenuId = 12;
  static constexpr int32_t kLayoutId = 42;
  static constexpr char kLayoutPath[] = "layout/option_menu.lay";

  enum State : int32_t {
    kStateIdle = 0,
    kStateOpen = 1,
    kStateOpening = 2,
    kStateRunning = 3,
    kStateClosing = 4,
    kStateFinished = 5,
    kStateCount = 6,
  };
  using StateMachine = vrx::StateMachine<OptionMenu, kStateCount, float>;

  // `openedFromTitle` 1: the title screen's, which plays "in"/"out" and leaves the difficulty out;
  // 0: the camp's, which plays "cover_in"/"cover_out".
  explicit OptionMenu(int32_t openedFromTitle);
  ~OptionMenu() override;

  bool Open() override;
  // Lets a running list commit its changes, then plays the outro; before the screen is up it
  // finishes at once.
  bool Close() override;
  bool IsFinished() override { return stateMachine.GetCurrentState() == kStateFinished; }
  void Update(float dt) override;
  void LoadResources() override;

  // The index of a pad binding row's byte in the settings' pad buttons, by the row's label key;
  // 0 for any other key.
  static int GetPadActionIndex(unsigned textKey);

  OptionListMenu* GetList() const { return optionList; }
  int32_t GetOpenedFromTitle() const { return openedFromTitle; }
  const char* GetIntroClip() const { return introClip.CStr(); }
  const char* GetOutroClip() const { return outroClip.CStr(); }

  StateMachine stateMachine;

 private:
  static void StateIdle(OptionMenu* self, float dt);
  static void StateOpen(OptionMenu* self, float dt);
  static void StateOpening(OptionMenu* self, float dt);
  static void StateRunning(OptionMenu* self, float dt);
  static void StateClosing(OptionMenu* self, float dt);
  static void StateFinished(OptionMenu* self, float dt);

  OptionListMenu* optionList = nullptr;  // owned, never null after construction
  int32_t openedFromTitle = 0;
  vrx::String introClip;
  vrx::String outroClip;
  // State 2 has shown the screen and set the list up.
  bool introStarted = false;
  // The render quality before the list changed anything was copied aside.
  bool snapshotTaken = false;
  // State 5 handed the change to the field.
  bool graphicsApplied = false;
};

inline constexpr char kMessageOptionLayoutMissing[] = "campmenu: the option screen's layout %d cannot be made";

}  // namespace tenvo::campmenu

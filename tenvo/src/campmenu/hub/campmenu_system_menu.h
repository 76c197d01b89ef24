// The camp's system page (page 11): a list of seven commands (save, load, delete save data, the
// help notebook, the options, the return to the title and quitting) with the hub's help line, and
// the total play time. Saving, loading and deleting run the save flow's slot dialog while the page
// waits; the notebook (0) and the option screen (12) open as its children; returning to the title
// and quitting ask first. Cancelling asks the camp's close hook whether the camp may close.
#pragma once

#include <cstdint>
#include <functional>

#include "campmenu/hub/campmenu_page_menu.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
class Text;
class Window;
}  // namespace vrx::ui

namespace tenvo::campmenu {

class SystemMenu : public PageMenu {
 public:
  // The command list, bound to the layout's "list".
  class ListMenu : public ui::ListMenuBase {
   public:
    static constexpr int32_t kVisibleRows = 7;
    static constexpr float kRowPitch = 87.0f;
    // Cancel allowed; the wheel does not move the list.
    static constexpr uint32_t kOpenFlags = kOpenCancellable | kOpenNoWheel;

    // Builds the seven rows from the copies of "item_template", puts the cursor on the first and
    // opens the list; a "list" without "items" leaves it without rows.
    ListMenu(vrx::ui::Item* listItem, std::function<void()> onCursorMoved);
    ~ListMenu() override;
    // A cursor move shows the new row's help and plays 10002.
    void OnNotify(int32_t kind) override;

   private:
    std::function<void()> onCursorMoved_;
  };

  // One command: a copy of the template, owned.
  class ListItem : public ui::ListMenuItem {
   public:
    ListItem(vrx::ui::Item* copy, int32_t index);
    ~ListItem() override;
    vrx::ui::Item* GetItem() override { return root; }
    void OnFocus() override;
    void OnUnfocus() override;

    vrx::ui::Item* root = nullptr;
    vrx::ui::Window* window = nullptr;
    vrx::ui::Text* text = nullptr;
    int32_t index = 0;

   private:
    void ShowFocus(bool focus);
  };

  enum State : int32_t {
    kStateNone,
    kStateInit,
    kStateOpen,
    kStateWaitScript,
    kStateMain,
    kStateSave,
    kStateLoadGame,
    kStateDelete,
    kStateNotebook,
    kStateOptions,
    kStateReturnTitle,
    kStateExitGame,
    kStateExit,
    kStateExitWait,
    kStateCloseConfirm,
    kStateLeaveCheck,
    kStateClose,
    kStateFinished,
    kStateCount
  };

  enum Command : int32_t {
    kCommandSave,
    kCommandLoad,
    kCommandDelete,
    kCommandNotebook,
    kCommandOptions,
    kCommandTitle,
    kCommandQuit,
    kCommandCount
  };

  static constexpr int32_t kPageId = 11;
  static constexpr int32_t kLayoutId = 41;
  static constexpr char kLayoutPath[] = "layout/camp_system.lay";
  static constexpr int32_t kNotebookId = 0;
  static constexpr int32_t kOptionsId = 12;
  // The tab the open hook hears.
  static constexpr int32_t kOpenHookTab = 8;

  // Hours, minutes and seconds of a play time, as the page shows them.
  struct PlayTime {
    uint32_t hours = 0;
    uint32_t minutes = 0;
    uint32_t seconds = 0;
  };

  explicit SystemMenu(CampMenu* camp);
  ~SystemMenu() override;

  bool Open() override;
  bool Close() override;
  // The state machine, then the list and, while the page is up, the play time.
  void Update(float dt) override;
  void LoadResources() override;
  // The notebook on its help notes for id 0, the camp's option screen for id 12; null otherwise.
  menu::MenuBase* NewMenu(int32_t id) override;

  // The cursor row's help on the hub's help line, then the greying of the first three rows.
  void UpdateHelpText();
  void RefreshGreyedRows();
  // Whether a command is greyed now: saving while it is not allowed, loading and deleting while
  // the save flow is busy.
  static bool IsCommandGreyed(int32_t command);
  // A play time in seconds split for the page: a value that is not finite or below 0 is 0, and
  // from 1,000 hours on it is 999:59:59.
  static PlayTime SplitPlayTime(double seconds);

  ListMenu* list = nullptr;  // owned
  vrx::ui::Item* listItem = nullptr;
  vrx::ui::Item* timeItem = nullptr;
  vrx::ui::Item* fadeItem = nullptr;
  // The decide sound of a confirmed quit, which the page lets finish before the window closes.
  int32_t exitSound = -1;

 private:
  using Self = PageMenu;

  static void StateInit(Self* self, float dt);
  static void StateOpen(Self* self, float dt);
  static void StateWaitScript(Self* self, float dt);
  static void StateMain(Self* self, float dt);
  static void StateSave(Self* self, float dt);
  static void StateLoadGame(Self* self, float dt);
  static void StateDelete(Self* self, float dt);
  static void StateNotebook(Self* self, float dt);
  static void StateOptions(Self* self, float dt);
  static void StateReturnTitle(Self* self, float dt);
  static void StateExitGame(Self* self, float dt);
  static void StateExit(Self* self, float dt);
  static void StateExitWait(Self* self, float dt);
  static void StateCloseConfirm(Self* self, float dt);
  static void StateLeaveCheck(Self* self, float dt);
  static void StateClose(Self* self, float dt);

  bool IsFirstFrame() const { return stateMachine.GetFramesInState() == 0; }
  void PlayClip(const char* name);
  void PlayHubClip(const char* name);
  void HideHelpText();
  // The page and the hub's help line and gears going away for a slot dialog or the notebook, and
  // coming back.
  void LeaveForDialog();
  void ReturnFromDialog();
  // The save flow's dialog has closed.
  static bool IsDialogClosed();
  // Asks the save flow for the dialog of `state` (save, load or delete) once it is free (a running
  // autosave holds it off); true once taken, or when there is no save data.
  bool RequestDialog(int32_t state);
  // Dims the page and asks the question of `textKey`; the title's yes/no menu or the quit's
  // buttons below the message.
  void OpenConfirmation(const char* textKey, bool buttons);
  // The answer of the open confirmation: 1 yes, 0 no, -1 cancelled, -2 none yet. A menu without
  // rows answers no.
  static int32_t ReadConfirmation();
  void ShowPlayTime();
  void SetInputEnable(bool enable);
  void PostWindowClose();
  void FadeTo(float alpha);
  menu::MenuBase* FindChildMenu(int32_t id) const;

  // The map change to the title was asked for: the page waits for the field to take it down.
  bool titleRequested_ = false;
  bool closePosted_ = false;
  // The command's dialog was taken by the save flow.
  bool dialogRequested_ = false;
};

inline constexpr char kMessageSystemLayoutMissing[] = "campmenu: the system page's layout %d cannot be made";
inline constexpr char kMessageSystemItemMissing[] = "campmenu: the system page's layout has no \"%s\"; its feature is off";

}  // namespace tenvo::campmenu

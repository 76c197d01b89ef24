// The option screen's list: every player setting as a row of a scrolling list over four tab pages.
// Left and right, the pointer and the wheel change the focused row through its handlers; decide
// opens a row's window, a reset dialog restores a row or a page to its defaults, the help line
// shows the focused row's text, and the display rows choose among the monitors, resolutions and
// refresh rates the render device offers. Leaving the list marks the settings dirty and writes the
// settings file.
#pragma once

#include <cstdint>

#include "campmenu/option/campmenu_option_item.h"
#include "campmenu/option/campmenu_option_menu.h"
#include "savedata/savedata_game_data.h"
#include "core/graphics/graphics_setting.h"
#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
class Layout;
class NullItem;
class Text;
}  // namespace vrx::ui

namespace tenvo::campmenu {

class OptionMenu::OptionListMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 14;
  static constexpr float kRowPitch = 44.0f;
  static constexpr int32_t kTabCount = 4;
  static constexpr float kTabPitch = 192.0f;
  static constexpr float kTabSpacing = -4.0f;
  static constexpr int32_t kPageCount = 4;
  static constexpr int32_t kListCount = 6;
  // Description lists by use: the game, display, general key (the key-binding list's pad page),
  // graphics and controls pages.
  static constexpr int32_t kListGame = 0;
  static constexpr int32_t kListDisplay = 1;
  static constexpr int32_t kListGeneralKey = 2;
  static constexpr int32_t kListGraphics = 3;
  static constexpr int32_t kListControls = 4;
  // Pages as the tabs carry them; the strip shows them in the order 0, 1, 3, 2.
  enum Page : int32_t { kPageGame = 0, kPageDisplay = 1, kPageInput = 2, kPageGraphics = 3 };
  static constexpr int32_t kStripPages[kTabCount] = {kPageGame, kPageDisplay, kPageGraphics, kPageInput};

  enum State : int32_t {
    kStateMain = 0,
    kStateResetConfirmOpen = 1,
    kStateResetConfirm = 2,
    kStateResetConfirmClose = 3,
    kStateLevelWindowOpen = 4,
    kStateLevelWindow = 5,
    kStateLevelWindowClose = 6,
    kStateLevelAlertOpen = 7,
    kStateLevelAlert = 8,
    kStateLevelAlertClose = 9,
    kStateLanguageWindowOpen = 10,
    kStateLanguageWindow = 11,
    kStateLanguageWindowClose = 12,
    kStateNaviModeWindowOpen = 13,
    kStateNaviModeWindow = 14,
    kStateNaviModeWindowClose = 15,
    kStateScreenSetOpen = 16,
    kStateScreenSet = 17,
    kStateScreenSetClose = 18,
    kStateScreenResetConfirmOpen = 19,
    kStateScreenResetConfirm = 20,
    kStateScreenResetConfirmClose = 21,
    kStateKeyConfigOpen = 22,
    kStateWindowModeWindowOpen = 25,
    kStateWindowModeWindow = 26,
    kStateWindowModeWindowClose = 27,
    kStateDisplayWindowOpen = 28,
    kStateDisplayWindow = 29,
    kStateDisplayWindowClose = 30,
    kStateResolutionWindowOpen = 31,
    kStateResolutionWindow = 32,
    kStateResolutionWindowClose = 33,
    kStateRefreshRateWindowOpen = 34,
    kStateRefreshRateWindow = 35,
    kStateRefreshRateWindowClose = 36,
    kStateFrameRateWindowOpen = 37,
    kStateFrameRateWindow = 38,
    kStateFrameRateWindowClose = 39,
    kStateButtonPromptWindowOpen = 40,
    kStateButtonPromptWindow = 41,
    kStateButtonPromptWindowClose = 42,
    kStateKeyBindingListOpen = 43,
    kStateKeyBindingList = 44,
    kStateKeyBindingListClose = 45,
    kStateMouseControlConfirmOpen = 46,
    kStateMouseControlConfirm = 47,
    kStateMouseControlConfirmClose = 48,
    kStateMouseControlConflict = 49,
    kStateMouseControlConflictClose = 50,
    kStateGraphicsPresetWindowOpen = 51,
    kStateGraphicsPresetWindow = 52,
    kStateGraphicsWindowClose = 73,
    kStateDisplayChangeConfirmOpen = 74,
    kStateDisplayChangeConfirm = 75,
    kStateDisplayChangeConfirmClose = 76,
    kStateExitOpen = 77,
    kStateExit = 78,
    kStateCount = 79,
  };
  using StateMachine = vrx::StateMachine<OptionListMenu, kStateCount, float>;

  // The reset dialog's choices, as its menu's row ids.
  enum ResetChoice : int32_t { kResetIndividual = 0, kResetAll = 1, kResetCancel = 2 };

  struct Resolution {
    uint32_t width = 0;
    uint32_t height = 0;
  };

  OptionListMenu();
  ~OptionListMenu() override;

  // Binds the list to the option layout's root and builds its tabs and first page; `title` when
  // opened from the title screen.
  void Initialize(vrx::ui::Item* layoutRoot, bool title, float dt);
  // One step of the state machine; the list's own update runs only in its main state.
  void Update(float dt) override;
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  void SetInputEnable(bool enable) override;

  // Fills the description lists (the rows of every page).
  void SetupOptionItemParam();
  // The game page (difficulty, languages, sound and play) and the display page (field, camera,
  // screen and the display settings).
  void SetupGamePage(vrx::Array<OptionItemParam>& page);
  void SetupDisplayPage(vrx::Array<OptionItemParam>& page);
  // The general key page: the pad actions under their headings, which the key-binding list shows.
  void SetupGeneralKeyPage(vrx::Array<OptionItemParam>& page);
  void SetupOptionTab();
  void SetupOptionItem(const vrx::Array<OptionItemParam>& list);
  // Every row of the list back to its default, then the display copy and the preset refreshed.
  void InitOptionItemPage(const vrx::Array<OptionItemParam>& list);
  void UpdateInfoText(uint32_t infoKey);
  void UpdateCursorPos(float time, int32_t easing);
  void EnableOptionCursor(bool show);
  void PushLRButtonProcess(int32_t button);
  void HandleOptionInput();
  void UpdateSelectMultipleArrows(float time, int32_t easing);
  void RefreshGraphicsPresetRow();
  void RefreshDisplayLists();
  void UpdateBrightnessCursorPos(uint32_t item, float time, int32_t easing);
  void SetBarBrightnessGauge(uint32_t value, float time);
  // Refreshes the first row (not a key sub-heading) of the label key; nothing without one.
  void RefreshRowByKey(uint32_t textKey);
  // The way out: the settings are marked dirty and the settings file is written, once; a write
  // that fails is tried again by the next way out.
  void Commit();

  // Half the width of a strip of `tabs` tabs, from which the strip and its buttons are placed.
  static float TabStripHalfWidth(int32_t tabs);
  // A settings block at its defaults, as the reset hands it to the rows.
  static savedata::ConfigData MakeDefaultConfig();
  // Pushes a window state one level up (nothing when all four levels are in use).
  bool PushWindowState(int32_t state);
  // The page the strip's current tab shows; 0 without tabs.
  int32_t GetPage() const;
  // The description list of a page.
  vrx::Array<OptionItemParam>& PageList(int32_t page);
  OptionItem* GetCursorRow() const;
  OptionItem* FindRowByKey(uint32_t textKey) const;
  // The preset whose nine values the settings hold, or customPreset.
  uint8_t FindMatchingPreset() const;

  vrx::Array<OptionItemParam> paramLists[kListCount];
  // The two flags the key-binding list is opened with: mouse and keyboard (not the pad), and
  // decide held back.
  bool keyListIsMouseKeyboard = false;
  bool keyListDecideLocked = false;
  // The key group a key row asked for.
  int32_t keyGroup = 0;
  vrx::ui::Item* layout = nullptr;
  // The option screen's layout instance the key-binding list plays its clip on; not owned.
  vrx::ui::Layout* layoutInstance = nullptr;
  // The key-binding list while states 43-45 run; owned.
  KeyConfigListMenu* keyBindingList = nullptr;
  vrx::ui::Item* itemList = nullptr;
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* listArrow = nullptr;
  vrx::ui::Item* help = nullptr;
  vrx::ui::Item* topFade = nullptr;
  vrx::ui::Item* brightness = nullptr;
  vrx::ui::Item* brightnessCursor = nullptr;
  vrx::ui::Item* brightnessArrow = nullptr;
  vrx::ui::Item* brightnessGauge = nullptr;
  vrx::ui::Item* brightnessGaugeBar = nullptr;
  vrx::ui::Item* brightnessGaugeCursor = nullptr;
  vrx::ui::Item* brightnessBaseIndex = nullptr;
  vrx::ui::Item* tabLButton = nullptr;
  vrx::ui::Item* tabRButton = nullptr;
  vrx::ui::Item* rowsRoot = nullptr;
  int32_t helpLineHeight = 0;
  int32_t brightnessCursorItem = 0;
  float gaugeBarWidth = 0.0f;
  bool isTitle = false;
  bool brightnessInputEnabled = false;
  StateMachine stateMachine;
  vrx::Array<vrx::MonitorInfo> monitorList;
  vrx::Array<Resolution> resolutionList;
  vrx::Array<uint32_t> refreshRateList;
  // The last accepted display settings.
  vrx::GraphicsSetting displaySetting;
  uint8_t graphicsPreset = 0;
  uint8_t customPreset = 255;
  bool hdrAvailable = false;
  bool hadPad = false;
  float confirmSecondsLeft = 0.0f;
  float confirmSeconds = 15.0f;
  // The reset dialog's decided row id; -1 for none.
  int32_t resetChoice = -1;
  // The difficulty chosen in the window, which the alert asks about.
  int32_t chosenDifficulty = 0;
  // The mouse-control conflict note is open.
  bool conflictNoteOpened = false;

 private:
  static void StateMain(OptionListMenu* self, float dt);
  static void StateResetConfirmOpen(OptionListMenu* self, float dt);
  static void StateResetConfirm(OptionListMenu* self, float dt);
  static void StateResetConfirmClose(OptionListMenu* self, float dt);
  // State 22, which no window takes: it pops back and gives the list its input again.
  static void StateNoWindow(OptionListMenu* self, float dt);
  static void StateExitOpen(OptionListMenu* self, float dt);
  static void StateExit(OptionListMenu* self, float dt);
  // The graphics preset window.
  static void StateGraphicsPresetWindowOpen(OptionListMenu* self, float dt);
  static void StateGraphicsPresetWindow(OptionListMenu* self, float dt);
  static void StateGraphicsWindowClose(OptionListMenu* self, float dt);
  // The brightness screen and its reset question.
  static void StateScreenSetOpen(OptionListMenu* self, float dt);
  static void StateScreenSet(OptionListMenu* self, float dt);
  static void StateScreenSetClose(OptionListMenu* self, float dt);
  static void StateScreenResetConfirmOpen(OptionListMenu* self, float dt);
  static void StateScreenResetConfirm(OptionListMenu* self, float dt);
  static void StateScreenResetConfirmClose(OptionListMenu* self, float dt);
  // The choice windows: open (first frame builds, second hands over), choose, close.
  static void StateChoiceWindowOpen(OptionListMenu* self, float dt);
  static void StateChoiceWindow(OptionListMenu* self, float dt);
  static void StateChoiceWindowClose(OptionListMenu* self, float dt);
  // The display windows' closing states, which ask to keep a change.
  static void StateDisplayWindowClose(OptionListMenu* self, float dt);
  static void StateLevelAlertOpen(OptionListMenu* self, float dt);
  static void StateLevelAlert(OptionListMenu* self, float dt);
  static void StateLevelAlertClose(OptionListMenu* self, float dt);
  static void StateMouseControlConfirmOpen(OptionListMenu* self, float dt);
  static void StateMouseControlConfirm(OptionListMenu* self, float dt);
  static void StateMouseControlConfirmClose(OptionListMenu* self, float dt);
  static void StateMouseControlConflict(OptionListMenu* self, float dt);
  static void StateMouseControlConflictClose(OptionListMenu* self, float dt);
  static void StateDisplayChangeConfirmOpen(OptionListMenu* self, float dt);
  static void StateDisplayChangeConfirm(OptionListMenu* self, float dt);
  static void StateDisplayChangeConfirmClose(OptionListMenu* self, float dt);
  // Builds the window of an open state in menu slot 0 next to the cursor row.
  void OpenChoiceWindow(int32_t openState);
  // Applies the decided row of the window of a choosing state; the state to change to.
  int32_t ApplyChoice(int32_t chooseState, int32_t chosenIndex, int32_t chosenId);
  // The question text of the display-change confirmation with the whole seconds left.
  void SetDisplayConfirmText();
  // The key-binding list: made and opened, run until it finishes, closed and deleted.
  static void StateKeyBindingListOpen(OptionListMenu* self, float dt);
  static void StateKeyBindingList(OptionListMenu* self, float dt);
  static void StateKeyBindingListClose(OptionListMenu* self, float dt);

  // The cursor on the first row that is not skipped (row 0 when all are), without animation.
  void CursorToFirstRow();
  void ResetCursorRow(const savedata::ConfigData& defaults);
  void CopyDeviceDisplaySetting();

  bool committed = false;
};

// The not-found message of an operation and an element.
inline constexpr char kMessageOptionNotFound[] = "%s() not found \"%s\"";
inline constexpr char kMessageOptionInitializeNotFound[] = "%s() not found \"%s\".";
inline constexpr char kMessageOptionSettingsNotSaved[] = "campmenu: the settings file was not written";

}  // namespace tenvo::campmenu

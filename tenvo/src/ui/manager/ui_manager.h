// The game's UI manager: configures the UI framework for the game and owns the game's windows
// (messages, popups, subtitles, menus) and HUD widgets, which it makes at start-up, clears on a
// field change, rebuilds after a language switch and deletes at shut-down. The application shell
// and the events ask it for the message window state, the queue of notices the system log shows,
// the message-wait flag and the full-screen movie display.
//
// The game UI module (namespace tenvo::ui) is laid out by concern:
//   manager/  this manager: set-up, update, options, staging, chara icons and images, face images
//   message/  message window, pop-up balloon, subtitle and its face, help strip, effect message,
//             text tag parser, talk guide, entry-name marker
//   list/     list menu, pointer, input, tab control, chara tab strip, choice menu, item access
//             and size
//   staging/  cinema frame, cut-ins, fades, movie display, map-name effect, name visuals,
//             portraits, calendar, time limit, speed-up indicator
//   panels/   status list and panel, gauges, help window, item-get dialog, system log and banner,
//             icon data finder, plug-ins
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"
#include "ui/staging/ui_calender.h"
#include "ui/staging/ui_cutin.h"
#include "ui/panels/ui_help_window.h"
#include "ui/panels/ui_item_get_dialog.h"
#include "ui/message/ui_message_help.h"
#include "ui/staging/ui_speed_up_indicator.h"
#include "ui/staging/ui_staging.h"
#include "ui/panels/ui_system_log.h"
#include "ui/message/ui_talk_guide.h"

namespace vrx::ui {
class Item;
class Layout;
class Manager;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}

namespace tenvo::datatable {
struct StatusParam;
}

namespace tenvo::ui {

class CharaIcon;
class EffectMessage;
class EntryNameMarker;
class IconDataFinder;
class ListMenuBase;
class MapNameEffect;
class Menu;
class PortraitManager;
class Message;
class MovieDisplay;
class NameVisual;
class Popup;
class Subtitle;
class TextTagParser;
class TimeLimitController;

// The game's UI shader pairs; their order gives the shader indices items use.
inline constexpr const char* kUiShaderNames[] = {"ui_basic",        "ui_depth_alpha", "ui_basic_mono",
                                                 "ui_basic_vcolor", "ui_bold",        "ui_bold_depth_alpha"};
inline constexpr int32_t kUiShaderMono = 2;
inline constexpr int32_t kUiShaderBold = 4;
inline constexpr int32_t kUiShaderBoldDepthAlpha = 5;

class Manager : public vrx::Singleton<Manager> {
 public:
  // Installs the chara's link to the overhead markers; the destructor removes it.
  Manager();
  // Finalize, then the framework UI's Finalize when ConfigureFramework ran.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Configures the framework UI once with the game's values: its six UI shader pairs, 2000
  // meshes on the default layer, the game's text defaults on the current language's text table
  // (fixed pitch for language 0 or without save data), the game's render layers, the separator
  // and emphasis marks, the ten colour presets, the middle font sizes, 28 letters a second, and
  // the game's tag parser and icon finder. The destructor ends the framework UI when this
  // configured it.
  void ConfigureFramework();

  // Deletes every widget the game UI holds, in the order they were made, and releases the
  // screen bars; the resident layouts, the parser and the finder stay. Shut-down runs it before
  // the field map, the scripts and the tables the widgets read go; the manager stays usable.
  void Finalize();

  // ---- Set-up, reset and language reload (ui_manager_setup.cpp) ----
  // Creates the HUD widgets in their order: the subtitle and the message window, the message-auto
  // indicator (layout 95), the portraits, the effect message, the system log, the key-help strip
  // (layout 68), the entry-name marker (layout 13, hidden) and the four black screen bars (alpha
  // 0, on layer 95). Widgets that exist already are kept.
  void Initialize();
  // A field change: popups, menus, markers and every on-demand widget go, the text windows and
  // the talk guide are reset, the message-wait flag and the script auto mode clear. The system
  // log, the key-help strip, the message-auto indicator and the screen bars stay.
  void Reset();
  // Around a language switch: true runs Finalize and lets the resident layouts and icon textures
  // go; false takes the new language's text table and marks, registers the resident layouts and
  // icon textures again, runs Initialize and fades the screen bars in over 0.2 s.
  void ReloadForLanguage(bool release);

  // ---- Message options (ui_manager_options.cpp) ----
  // Places of the options in the system settings block.
  static constexpr uint32_t kSettingTextSize = 44;
  static constexpr uint32_t kSettingMessageSpeed = 70;
  static constexpr uint32_t kSettingAutoSpeed = 72;
  // The message-auto option the message windows toggle (0 off).
  static constexpr uint32_t kSettingMessageAuto = 71;
  // The font-size presets of the text-size option, the letter speed scale of the message speed
  // and the automatic-advance unit of the auto speed, from the system settings block; nothing
  // for null.
  void ApplyMessageOptions(const uint8_t* settings);
  // The ten font-size presets of a text-size option: 0 small, 2 large, any other the middle.
  static const int32_t* GetFontSizePresets(uint8_t textSize);
  // Message speed 0-10: 0.5 .. 1 .. 9; 10 shows a page at once.
  static float GetLetterSpeedScale(uint8_t speed);
  // Auto speed 0-10: 3 .. 1 .. 0.25.
  static float GetAutoAdvanceUnit(uint8_t speed);

  // The colours the phone's copies take.
  struct MonoTone {
    float color[3] = {1.0f, 0.91f, 0.8f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float alpha = 0.65f;
  };
  static constexpr int32_t kScreenBarCount = 4;
  static constexpr int32_t kScreenBarLayer = 95;
  static constexpr float kScreenBarDepthOffset = 300.0f;

  // The automatic advance of the message windows waits in this unit (seconds).
  float autoAdvanceUnit = 1.0f;
  // Set by a message command: the windows advance on their own and refuse to hide.
  uint8_t scriptAutoMode = 0;
  // Some menu took the hide-message request this frame.
  uint8_t menuHide = 0;
  // The message-log state the update applied last.
  uint8_t messageLogState = 0;
  // The hide-UI input has faded the HUD layouts out.
  uint8_t uiHidden = 0;
  // Not 0: the target cursor's candidates get no highlight.
  uint8_t suppressTargetHighlight = 0;
  MonoTone monoTone;
  // Owned; null while not made.
  MessageAutoIndicator* messageAuto = nullptr;
  MessageLogHelp* messageLogHelp = nullptr;
  // The application's fast-forward toggle, whose script lock dims the strip's entry; not owned.
  SpeedUpIndicator* const* speedUpIndicator = nullptr;
  // The plate naming the place behind the nearest map exit; owned, stepped by Update.
  EntryNameMarker* entryName = nullptr;
  vrx::ui::Layout* screenBars = nullptr;
  // The game's parsers, also the framework's; null before ConfigureFramework.
  TextTagParser* GetTextTagParser() const { return textTagParser_; }
  IconDataFinder* GetIconDataFinder() const { return iconDataFinder_; }

  // The layouts every screen of the game instantiates by id, in registration order.
  struct ResidentLayout {
    const char* path;
    int32_t id;
  };
  static constexpr uint32_t kResidentLayoutCount = 32;
  static const ResidentLayout kResidentLayouts[kResidentLayoutCount];
  // The start-up job's loads (on the loading thread): the preset number layout, the resident
  // layouts and the icon textures, "icons" in icon slot 0 and "icons_button" in slot 1 (cells of
  // 48 texels).
  void LoadResources();
  // Registers every resident layout in table order (a failure is logged by the registration and
  // the next one follows), then appends the textures "icons" and "icons_button" to `textures`,
  // in that order (null for one that could not be loaded).
  void PreloadLayouts(vrx::Array<vrx::Texture*>& textures);
  // Whether the id is one of the resident layouts, and whether they have been registered.
  static bool IsResidentLayoutId(int32_t id);
  bool AreResidentLayoutsLoaded() const { return residentLayoutsLoaded_.load() != 0; }
  // The icon textures PreloadLayouts loaded, released by the destructor.
  const vrx::Array<vrx::Texture*>& GetIconTextures() const { return iconTextures_; }
  static constexpr float kIconCellSize = 48.0f;

  // The file name of a chara's 2D image (ui_manager_chara_images.cpp): kinds 0 to 5 ("fc_",
  // "avf", "st_", "cn_", "sn_", "at_") over the status row's face image name, then the costume's
  // model suffix when it fits in 63 characters; any other kind answers true and leaves `out` as it
  // was. False for no row, and with a message for a row without a face image name.
  static bool GetCharaImageName(vrx::StaticString<64>& out, int32_t chrId, const datatable::StatusParam* status,
                                const char* costumeName, int32_t kind);

  // Whether the message window is open (opening or showing).
  bool IsMessageWindowOpen() const;
  // The y just under the message window's frame, where a menu asked below it opens; 0 without one.
  float GetBelowMessageY() const;

  // ---- Text windows ----
  // The message window, the subtitle and the effect message, made on first use and kept.
  Message* GetMessage();
  Subtitle* GetSubtitle();
  EffectMessage* GetEffectMessage();
  // The same, null while not made.
  Message* FindMessage() const { return message_; }
  Subtitle* FindSubtitle() const { return subtitle_; }
  EffectMessage* FindEffectMessage() const { return effectMessage_; }
  // The popup bound to the speaker (none: the popup of no speaker), made when there is none. A
  // popup is deleted by the update once it has closed.
  Popup* GetPopup(chara::Actor* speaker);
  const vrx::Array<Popup*>& GetPopups() const { return popups_; }
  // Starts closing the popups of that speaker id (0xFFFF: all).
  void ClosePopups(uint32_t chrId);
  // True while a popup has no close request, the subtitle is open and not closing, or the message
  // window is opening or open and not closing.
  bool IsMessageBusy() const;
  // Where popups open (x, y, z; -1, -1, 0 places them by their speaker); copied in at opening.
  // Reset leaves (-1, -1, 1).
  float popupPosition[3] = {-1.0f, -1.0f, 0.0f};
  // While set the player can neither advance a message nor toggle the automatic mode, and the
  // automatic mode does not advance.
  uint8_t messageInputLock = 0;

  // A system-log entry waiting to be shown, as its kind and first two values.
  struct Notice {
    int32_t kind = 0;
    uint32_t id = 0;
    int32_t count = 0;  // of an item gain
  };
  static constexpr int32_t kNoticeItem = SystemLog::kKindItem;
  static constexpr int32_t kNoticeAchievement = SystemLog::kKindAchievement;
  static constexpr int32_t kNoticeMapJumpSpot = SystemLog::kKindMapJumpSpot;
  static constexpr uint32_t kNoticeCapacity = SystemLog::kCapacity;

  // Each queues into the system log (made when there is none): an achievement notice (kind 6),
  // the line of a field item gain (kind 0: item, count, on the log's layer) and a newly usable map-jump spot (kind
  // 7). Refused with a message when the queue is full.
  bool QueueAchievementNotice(uint32_t id);
  bool QueueItemNotice(uint32_t item, int32_t count);
  bool QueueMapJumpSpotNotice(uint32_t spotId);
  // The line of a gain in the published manager's system log: an item of kind 0 with its count,
  // CP (kind 2) or EP (kind 3) with the amount. Nothing without a published manager.
  static void QueueGainNotice(int32_t kind, int32_t value, int32_t count);
  // Empties the queue of the system log (what the log shows next).
  void ClearSystemLog() {
    if (systemLog != nullptr) systemLog->Clear();
  }
  // Takes the oldest entry of the system log; false when none waits.
  bool TakeNotice(Notice* notice);
  uint32_t GetNoticeCount() const { return systemLog != nullptr ? systemLog->GetCount() : 0; }

  // The message-wait flag: set while a script waits for messages; events read and clear it, and
  // so does Reset.
  uint8_t scriptWaiting = 0;
  // The choice menus a script opened, by slot; null when the slot is empty. The UI deletes a menu
  // once it has finished.
  static constexpr uint32_t kChoiceMenuSlots = 4;
  ListMenuBase* choiceMenus[kChoiceMenuSlots] = {};
  // The dialogs that block the field (the item-get dialog is one of them); null when empty. Their
  // classes come with the game UI.
  static constexpr uint32_t kBlockingDialogSlots = 3;
  void* blockingDialogs[kBlockingDialogSlots] = {};
  // The list menu that takes the player's input now (set by the menu screens while they run); not
  // owned, null when none.
  ListMenuBase* activeListMenu = nullptr;
  // Whether the current menu lets the message log open.
  uint8_t logAllowed = 0;
  // True when every occupied choice-menu slot holds a finished menu.
  bool AreChoiceMenusFinished() const;
  // The movie display (ui_movie_display.h), made on first use and reused while it lives: shows
  // the movie of a video handle (-1 when none could be made) with the display's flags; the update
  // deletes it once it has closed. kMovieFullScreen lets every listed key skip.
  static constexpr uint32_t kMovieFullScreen = 0x8000;
  void ShowMovie(int32_t handle, uint32_t flags);
  // The player's skip: the movie's player is closed and the skip reported.
  void SkipMovie();
  // The handle shown, -1 once the display closed.
  int32_t GetMovieHandle() const;
  // Whether the player skipped the movie shown last.
  bool IsMovieSkipped() const;
  // The extended action whose binding skips a movie ("event_skip").
  static constexpr int32_t kActionMovieSkip = 73;
  // Once per frame (ui_manager_update.cpp), in this order: the hide-UI input, the hide-message
  // request, the message windows (frozen while the message log is open; closed popups go), the
  // talk guide, the choice menus with the hide request (finished ones go), the key-help wish, the
  // item-get dialog, the markers, the effect message and the staging widgets; a faded-out close
  // icon goes, the entry-name marker steps, and the movie display steps and is deleted once it has
  // closed.
  void Update(float dt);
  // Whether the key-help strip is wanted this frame and in which form (0 the dialogue's keys, 1 a
  // choice menu's), as the last Update found: a menu taking input opened with Menu::kOpenKeyHelp
  // asks for the menu form; holding the hide key asks for it when something took the hide request
  // and the message log is closed.
  bool IsKeyHelpWanted() const { return keyHelpWanted_; }
  int32_t GetKeyHelpKind() const { return keyHelpKind_; }
  // Two rows (text0 id 0, text1 id 1) in a new menu of the slot, opened centred at y with cursor
  // 0; null for a slot above 3.
  Menu* OpenChoiceMenu(uint32_t slot, float y, const char* text0, const char* text1, uint32_t openFlags);
  // "TXT_YES" and "TXT_NO", cancellable.
  Menu* OpenYesNoMenu(uint32_t slot, float y);
  // Shows the bars of a type (0 left and right, 1 top and bottom, 2 all four; the others go at
  // once) over `time`, with the priority as the bars' depth offset; hiding fades all four out.
  void SetScreenBars(bool show, float time, int32_t type, float priority);
  // Whether any of the four bars is shown or fading in.
  bool AreScreenBarsShown() const;

  // ---- Overhead markers (ui_manager_chara_icons.cpp) ----
  // A new marker, kept (owned) in the icon list until it has closed.
  CharaIcon* CreateCharaIcon();
  // Every marker steps; the closed ones are deleted (Update runs it).
  void UpdateCharaIcons(float dt);
  // Every active marker of the chara id is dismissed.
  void CloseCharaIconsOf(uint32_t chrId);
  // A chara that goes leaves nothing behind: its markers and its popup are deleted at once, and the
  // message window and the subtitle it speaks in are reset.
  void ForgetChara(const chara::Actor* chara);
  // The chara's first active marker whose secondary bit equals flag 0x4 leaves the list (the
  // chara forgets it when it is its event marker) and is deleted; then a new marker of the icon
  // is shown (CharaIcon::Show) at `offset` from the head at `scale`. False when the icon cannot
  // be set up.
  bool ShowCharaMarker(chara::Actor* chara, int32_t iconId, const vmath::Vector3& offset, float scale, int32_t flags);
  const vrx::Array<CharaIcon*>& GetCharaIcons() const { return charaIcons_; }
  // The talk guide, stepped by Update.
  TalkGuide talkGuide;
  // Set while a screen of the game UI takes the player's input: the leader only moves.
  uint8_t inputCaptured = 0;

  // The item-get dialog, made on first use with its instance of layout 79 (group mask 1 | 0x800,
  // hidden): false when it refuses the list (ItemGetDialog::Open), and then none stays open.
  bool OpenItemGetDialog(const ItemGetEntry* entries, uint32_t count, uint32_t options);
  // The state bits of a basic action this frame (the application's GetActionInput, mode 0), which
  // the item-get dialog reads for its confirm; installed by the application, null reads nothing.
  uint8_t (*actionInput)(int32_t action) = nullptr;
  // The key bindings of an extended action (the application's key configuration), which the
  // windows and the hide inputs read; null reads nothing.
  ActionInputQuery actionBindings = nullptr;
  // The application's mouse-input flag, which decides whether the message window takes clicks,
  // and whether the mouse cursor shows, which decides whether the item-get dialog takes them;
  // installed by the application. Null answers on and shown, as both start.
  bool (*mouseInputFlag)() = nullptr;
  bool (*cursorShown)() = nullptr;
  bool IsMouseInputOn() const { return mouseInputFlag == nullptr || mouseInputFlag(); }
  bool IsCursorShown() const { return cursorShown == nullptr || cursorShown(); }
  // The key states of an extended action this frame: its keys (keyboard alias) and its pad button
  // together; 0 without bindings or input.
  uint8_t ReadAction(int32_t action) const;
  // Null once the dialog has closed and been deleted.
  ItemGetDialog* GetItemGetDialog() const { return itemGetDialog_.get(); }
  // The staging widgets of the UI commands (ui_manager_staging.cpp). Each is made on first use
  // and deleted by UpdateStaging once it has closed; null or absent while there is none.
  // A new name visual appended to the list; null, with "そのＩＤのネームビジュアルは既に使用しています。",
  // when the id is in use.
  NameVisual* CreateNameVisual(int32_t id);
  NameVisual* FindNameVisual(int32_t id) const;
  // The monotone styling of the mono copies (balloon and subtitle faces, the phone), at once:
  // shader 2 at full mono amount, colour (1, 0.91, 0.8), no specular, alpha 0.65.
  static void ApplyMonoTone(vrx::ui::Sprite* sprite);
  // Shows the close icon at a design position fading in over 0.1 s with the text, or with the
  // text of "TXT_KEY_HELP_CLOSE" when it is empty; HideCloseIcon fades it out over 0.1 s.
  void ShowCloseIcon(float x, float y, const char* text);
  void HideCloseIcon();
  // Makes the map-name effect once and shows the text.
  void ShowMapNameEffect(const char* text, float x, float y, float time);
  // The cinema frame, made when there is none, opened; closed when there is one. The update
  // deletes it (and its layout instance) once its close has finished.
  void OpenCinemaFrame();
  void CloseCinemaFrame();
  // Makes the system log when there is none.
  SystemLog* GetSystemLog();
  // The widgets' step; deletes the ones that have closed.
  void UpdateStaging(float dt);
  // Deletes every staging widget, choice menu and portrait at once.
  void DestroyStaging();
  // Deletes the slot's menu and puts a new script choice menu there; null for a slot above 3.
  Menu* CreateMenu(uint32_t slot, int32_t visibleRows, int32_t width, int32_t type);
  // The script choice menu in the slot; null when empty or above 3.
  Menu* GetMenu(uint32_t slot) const;
  // The portrait manager, made on first use.
  PortraitManager* GetPortraitManager();
  // The cursor index the next opening of each choice menu starts at.
  int32_t menuCursorMemory[kChoiceMenuSlots] = {};

  vrx::Array<NameVisual*> nameVisuals;
  CutinList cutins;
  Calender* calender = nullptr;
  CinemaFrame* cinemaFrame = nullptr;
  CloseIcon* closeIcon = nullptr;
  HelpWindow* helpWindow = nullptr;
  TimeLimitController* timeLimit = nullptr;
  SystemLog* systemLog = nullptr;
  MapNameEffect* mapNameEffect = nullptr;
  PortraitManager* portraits = nullptr;
  // Non-null while a movie shows.
  MovieDisplay* movieDisplay = nullptr;

 private:
  // ---- ui_manager_update.cpp ----
  // The hide-UI chord or key fades the HUD layouts out and back.
  void UpdateHideUi();
  // The frame's hide request of the message windows and whether the hide key makes it.
  void ReadHideMessage(bool* request, bool* keyHeld) const;
  // The message log opened (closed): the showing windows' letters and page icons stop (go on).
  void ApplyMessageLogPause(bool open);
  // Each choice menu takes the frame's hide request (when it is open to it) and steps; finished
  // menus go. Sets the menu-hide flag and the key-help wishes of the menus.
  void UpdateChoiceMenus(float dt, bool hideRequest);
  // ---- ui_manager_setup.cpp ----
  // The separator and emphasis marks of the framework from its text table by their key hashes.
  static void ResolveMarkTexts(vrx::ui::Manager* ui);
  // Fixed pitch by default: without save data or for text language 0.
  static int32_t DefaultFixedPitch();
  // The resident layouts and icon textures into the framework, and out of it again.
  void RegisterResidentResources();
  void ReleaseResidentResources();
  void CreateScreenBars();
  // Every marker is deleted; with `detach` it first leaves its chara and look point.
  void DeleteCharaIcons(bool detach);
  void DeletePopups();
  void DeleteMenus();
  // The widgets other subsystems open on demand, as Reset and Finalize let them go.
  void DeleteOnDemandWidgets(bool finalizing);
  // Installs (or removes) the chara's and the look points' links to the markers (and the talk
  // guide) of the published manager.
  static void LinkCharaMarkers(bool install);
  // Stops the save data's obtained tactical bonuses from queueing lines here.
  static void UnlinkTacticalBonusLines();

  std::unique_ptr<ItemGetDialog> itemGetDialog_;
  bool hideKeyHeld_ = false;
  bool anyHideable_ = false;
  bool keyHelpWanted_ = false;
  int32_t keyHelpKind_ = 0;
  vrx::Array<vrx::Texture*> iconTextures_;
  std::atomic<uint8_t> residentLayoutsLoaded_{0};
  bool frameworkConfigured_ = false;
  bool movieSkipped_ = false;
  Message* message_ = nullptr;
  Subtitle* subtitle_ = nullptr;
  EffectMessage* effectMessage_ = nullptr;
  vrx::Array<Popup*> popups_;
  vrx::Array<CharaIcon*> charaIcons_;
  TextTagParser* textTagParser_ = nullptr;    // owned
  IconDataFinder* iconDataFinder_ = nullptr;  // owned
};

}  // namespace tenvo::ui

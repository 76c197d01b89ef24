// The save and load flow: every trip of the game to its saves, over the platform accessor. It reads
// and writes the settings record, opens the save, load and delete dialogs, runs the autosave, the
// chapter-interval saves and slot loads without a dialog, searches for the newest save and for
// clear data, checks a loaded image before it replaces the live one, shows queued error texts and
// the saving indicator. The save-data manager owns it, starts its operations and steps it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/savedata/savedata_accessor.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "savedata/savedata_game_data.h"

namespace vrx::ui {
class Layout;
}

namespace tenvo::savedata {

class Manager;

// What the flow reaches above the save data: the game's message window (open it on a text; whether
// it is still showing), the dialog's sounds, the game's key state for the dialog, whether the game
// may be autosaved now (the field is settled and no battle runs), whether the package installer
// still works, and the screen bars around a dialog. The application installs it; a missing part is logged once and answers "nothing
// there": no message is shown, no sound played, no key held, autosaves refused, no installer busy.
struct FlowLink {
  void (*openMessage)(const char* text) = nullptr;
  bool (*messageShowing)() = nullptr;
  void (*playSound)(int32_t soundId) = nullptr;
  void (*readKeys)(vrx::savedata::KeyboardDialogControlParam& keys) = nullptr;
  bool (*autoSaveAllowed)() = nullptr;
  bool (*installerBusy)() = nullptr;
  // The screen bars around a slot dialog: hidden while it is open (answering whether they were
  // shown), and shown again afterwards when they were.
  bool (*hideScreenBars)() = nullptr;
  void (*restoreScreenBars)(bool shown) = nullptr;
  // Whether the content has a map of this scene name, which a loaded image must name. Without
  // it (logged once) only an empty name is refused.
  bool (*mapExists)(const char* scene) = nullptr;
};

// A slot's folder is the prefix and its three-digit number ("save001"); its data file is named so.
inline constexpr char kSaveSlotPrefix[] = "save";
inline constexpr char kSaveDataFileName[] = "user.dat";

class SaveLoadState {
 public:
  enum State : int32_t {
    kNone,
    kReadSystemData,
    kLoadSystemData,
    kSaveDialog,
    kLoadDialog,
    kDeleteDialog,
    kAutoSave,
    kLoadSlot,
    kSaveSlot,
    kSearchLatest,
    kSearchClearData,
    kShowMessages,
    kWaitInstaller,
    kIdle,
    kStateCount
  };
  // Slots: 0..169 by hand, the autosave, the chapter-interval saves (kFirstChapterSlot + n for n up
  // to kLastChapterSave), clear data from kFirstClearSlot to kLastClearSlot.
  static constexpr int32_t kLastManualSlot = 169;
  static constexpr int32_t kAutoSaveSlot = 170;
  static constexpr int32_t kFirstChapterSlot = 171;
  static constexpr uint32_t kLastChapterSave = 8;
  static constexpr int32_t kFirstClearSlot = 180;
  static constexpr int32_t kLastClearSlot = 199;
  // lastResult: the accessor's result of a save or search; a load sets kResultSuccess or
  // kResultLoadFailed.
  static constexpr int32_t kResultSuccess = 1;
  static constexpr int32_t kResultFailure = 0;
  static constexpr int32_t kResultLoadFailed = 11;
  static constexpr uint32_t kMessageQueueCapacity = 32;
  // The indicator is shown at least this long once faded in.
  static constexpr float kIndicatorMinimumTime = 0.5f;

  // Idle until the accessor comes (SetAccessor).
  explicit SaveLoadState(Manager& manager);
  ~SaveLoadState();
  SaveLoadState(const SaveLoadState&) = delete;
  SaveLoadState& operator=(const SaveLoadState&) = delete;

  // The first accessor starts the settings read (kReadSystemData); without one the settings the
  // game holds count as loaded. Null later only detaches it.
  void SetAccessor(vrx::savedata::Accessor* accessor);
  // The main machine, then the indicator's while its layout exists.
  void Update(float dt);
  // The state the flow is in or will enter at its next update; a state that has asked for idle
  // counts as idle.
  int32_t GetState() const { return machine_.GetRequestedState(); }
  bool IsIdle() const { return GetState() == kIdle; }
  // A state asked for and not entered yet.
  bool IsPending(int32_t state) const {
    return machine_.GetRequestedState() == state && machine_.GetCurrentState() != state;
  }
  // Enters `state` at the next update, anew when it is the current state; `fresh` also drops the
  // current state at once (the requests that must not see its remains).
  void Request(int32_t state, bool fresh = false);
  // Writes the settings record: `force` writes the defaults; otherwise the manager's settings,
  // only when they differ from what was last read or written, and from what last failed to be
  // written. False when a write was due and could not start (the caller keeps it pending); the
  // stored copy follows once the write succeeded. A write that fails is logged once (with the
  // file and the reason) until one succeeds again; the game goes on with the settings it holds.
  bool SaveSystemData(bool force);
  // Checks a loaded image (kind below 7, version 2, checksum, a scene name that is not empty,
  // does not start with "a" and names a map of the content, the indices and strings the game
  // reads within their bounds) and installs it into the live image (mode 0) or the carried-over
  // image (mode 1). A failure queues its text, stores kResultLoadFailed and goes to
  // kShowMessages; the images stay untouched.
  bool ValidateLoadedGame(const GameSaveData& image, int32_t mode);
  // Queues the text of a text-table key (by its name hash; `key` for the log when it has no row)
  // for the message window; a full queue drops it.
  void QueueMessage(uint32_t keyHash, const char* key = nullptr);
  uint32_t GetQueuedMessageCount() const { return messageCount_; }
  uint32_t GetQueuedMessage(uint32_t i) const { return i < messageCount_ ? messages_[i] : 0; }
  // The dialog's callbacks: the sound of a dialog step (OperationType) and the game's key state.
  static void PlayDialogSound(int32_t operation);
  static void ControlDialogKeyboard(vrx::savedata::KeyboardDialogControlParam& keys);
  // The buffer saves are built in and loads read into.
  GameSaveData& GetSaveBuffer() { return *buffer_; }
  const SystemSaveData& GetStoredSettings() const { return stored_; }
  int32_t GetIndicatorState() const { return indicator_.GetCurrentState(); }

  static inline FlowLink link;

  int32_t lastResult = kResultFailure;
  // The newest save's slot (-1 none) and detail, after kSearchLatest.
  int32_t foundSlot = -1;
  vrx::savedata::SaveDetail latestDetail;
  // Clear data found by kSearchClearData, with its detail.
  bool clearDataFound = false;
  vrx::savedata::SaveDetail clearDetail;
  // The slot kSaveSlot writes and the one kLoadSlot reads.
  int32_t requestedSlot = -1;
  int32_t slotToLoad = -1;
  // 0 normal, 1 chapter interval, 2 clear data; a load: 0 normal slots, 1 clear data.
  int32_t saveMode = 0;
  int32_t loadMode = 0;
  // Set when a save or delete dialog has closed and whenever idle is entered.
  uint8_t dialogFinished = 1;
  // Set once the settings were read or replaced by defaults.
  uint8_t systemDataLoaded = 0;
  // Set when the stored settings could not be used; the application then writes the defaults.
  uint8_t systemDataReset = 0;
  // Saves (dialog, autosave, chapter) that could not be written, and the slot of the last one.
  uint32_t saveFailures = 0;
  int32_t failedSlot = -1;
  // The settings could not be written since the last write that succeeded.
  bool settingsUnwritable = false;
  // Whether the screen bars were shown when the open dialog hid them.
  uint8_t screenBarsShown = 0;
  // The saving indicator's layout (group 78), made by the manager; released with the flow.
  vrx::ui::Layout* savingIndicator = nullptr;

 private:
  using Machine = vrx::StateMachine<SaveLoadState, kStateCount>;
  using IndicatorMachine = vrx::StateMachine<SaveLoadState, 4>;

  static void StateNone(SaveLoadState*, float) {}
  static void StateReadSystemData(SaveLoadState* self, float dt);
  static void StateLoadSystemData(SaveLoadState* self, float dt);
  static void StateSaveDialog(SaveLoadState* self, float dt);
  static void StateLoadDialog(SaveLoadState* self, float dt);
  static void StateDeleteDialog(SaveLoadState* self, float dt);
  static void StateAutoSave(SaveLoadState* self, float dt);
  static void StateLoadSlot(SaveLoadState* self, float dt);
  static void StateSaveSlot(SaveLoadState* self, float dt);
  static void StateSearchLatest(SaveLoadState* self, float dt);
  static void StateSearchClearData(SaveLoadState* self, float dt);
  static void StateShowMessages(SaveLoadState* self, float dt);
  static void StateWaitInstaller(SaveLoadState* self, float dt);
  static void StateIdle(SaveLoadState* self, float dt);
  static void IndicatorHidden(SaveLoadState* self, float dt);
  static void IndicatorFadeIn(SaveLoadState* self, float dt);
  static void IndicatorShown(SaveLoadState* self, float dt);
  static void IndicatorFadeOut(SaveLoadState* self, float dt);

  bool FirstFrame() const { return machine_.GetFramesInState() == 0; }
  // The request every operation names: the slot prefix, the file name and the data.
  void FillRequest(vrx::savedata::AccessRequest& request, void* data, uint64_t size) const;
  // A save's request: the image, the slot texts (subtitle of `subtitleMode`) and the icon.
  void FillSaveRequest(int32_t subtitleMode, const void* icon, uint64_t iconSize);
  void FillSlotList(const vrx::savedata::SlotRange* ranges, uint32_t count, uint32_t maxEntries, uint32_t sortKey,
                    bool grouped, uint32_t initialRule);
  vrx::savedata::CommonDialogLayoutParam DialogParam(bool yesFirst) const;
  // An accessor start that was refused.
  void Refused(const char* operation);
  void ApplyDefaults();
  // A state's operation over the accessor: `begin` on the state's first frame once the accessor is
  // free (false: refused), `finish` with the accessor's result once it is done; without an
  // accessor or when refused, `finish` with a failure.
  void RunOperation(const char* name, bool (*begin)(SaveLoadState*), void (*finish)(SaveLoadState*, vrx::savedata::AccessResult));
  // A load that ended in the accessor with `result`: validated on success, else refused with
  // its message (`silent` for the results a dialog ends with when nothing was chosen).
  void FinishLoad(vrx::savedata::AccessResult result, int32_t mode, bool silent);
  static void FinishSave(SaveLoadState* flow, vrx::savedata::AccessResult result);
  // A text key without a row in the text table: logged once (by `key`, else its hash).
  void MissingText(uint32_t keyHash, const char* key);
  // The image names a map the content has (link.mapExists).
  bool SceneLoadable(const GameSaveData& image) const;
  // A save into `slot` that failed: logged with the accessor's reason, counted, and its text
  // queued (`queue`) for the message window.
  void ReportSaveFailure(int32_t slot, bool queue);
  // While the save dialog is open: a save that failed in it shows its text over the dialog,
  // which takes no input until the window has closed.
  void WatchDialogSaves();
  // Builds the image (mode 0 or 1) and writes it into `slot` with the icon, showing the indicator.
  bool BeginSlotSave(int32_t imageMode, uint32_t icon, int32_t slot);
  bool BeginSearch(const vrx::savedata::SlotRange* ranges, uint32_t count, uint32_t maxEntries);
  // The bytes of one of the manager's icons (null and 0 when it is not loaded).
  const void* IconBytes(uint32_t icon, uint64_t* size) const;
  void ShowIndicator();
  bool LinkPart(bool installed, uint32_t bit, const char* what) const;
  // Around a dialog: the bars noted and hidden before it opens, restored once it has closed.
  void HideScreenBars();
  void RestoreScreenBars();
  bool NoAccessor() const;

  Manager& manager_;
  vrx::savedata::Accessor* accessor_ = nullptr;
  Machine machine_;
  IndicatorMachine indicator_;
  std::unique_ptr<GameSaveData> buffer_;
  SystemSaveData stored_;
  // The settings record being read or written; stored_ takes it once the accessor succeeded.
  SystemSaveData pending_;
  bool writingSettings_ = false;
  // The state's operation was handed to the accessor.
  bool started_ = false;
  uint32_t messages_[kMessageQueueCapacity] = {};
  const char* messageKeys_[kMessageQueueCapacity] = {};
  uint32_t messageCount_ = 0;
  // Keys found without a row, each logged once.
  static constexpr uint32_t kMissingTextCapacity = 8;
  uint32_t missingTexts_[kMissingTextCapacity] = {};
  uint32_t missingTextCount_ = 0;
  // The settings record whose write failed last; not written again until the settings change.
  SystemSaveData failedSettings_;
  // The dialog's failed saves already told, and whether its input is held for the text of one.
  uint32_t dialogFailuresSeen_ = 0;
  bool dialogMessage_ = false;
  vrx::savedata::SlotListParam slotList_;
  vrx::savedata::SaveDataList searchResult_;
  float indicatorTime_ = 0.0f;
  mutable uint32_t missingLinks_ = 0;
};

inline constexpr char kMessageSystemDataLoaded[] = "システムデータをロード";
inline constexpr char kMessageSystemDataLoadFailed[] = "システムデータのロードに失敗";
inline constexpr char kMessageSystemDataDamaged[] = "システムデータが破損しているようです";
inline constexpr char kMessageSystemDataSaved[] = "システムデータをセーブ";
inline constexpr char kMessageCannotAutoSave[] = "Can not AutoSave";
inline constexpr char kTextVersionIncorrect[] = "TXT_SAVE_LOAD_VERSION_INCORRECT";
inline constexpr char kTextSaveDataIncorrect[] = "TXT_SAVE_LOAD_SAVEDATA_INCORRECT";
inline constexpr char kTextSaveFailed[] = "TXT_SAVE_SAVEDATA_FAILED";
inline constexpr char kMessageSaveFailed[] = "savedata: slot %d could not be saved: %s";
inline constexpr char kMessageTextMissing[] = "savedata: the text %s has no row; no window is opened for it";
inline constexpr char kMessageSettingsUnwritable[] =
    "savedata: the settings could not be written: %s; the game goes on with the settings it holds";

}  // namespace tenvo::savedata

// The desktop save-data accessor: a 15-state machine stepped once per frame, worker threads for
// the directory search and the automatic save and load, and the slot files under the user's save
// folder (<root>/savedata/<prefix><number>/ with the data file, "icon0.png" and "detail.json").
#pragma once

#include <atomic>
#include <cstdint>

#include "core/file/json/json_impl_text.h"
#include "core/savedata/savedata_accessor.h"
#include "core/savedata/win32/savedata_common_dialog.h"
#include "core/savedata/win32/savedata_slot_grid.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "core/thread/vrx_thread.h"

namespace vrx {
class Texture;
}

namespace vrx::savedata {

// The game's compression level (zstd's maximum).
inline constexpr int kSaveCompressionLevel = 22;
// The largest "icon0.png" a dialog reads. A save's icon is a thumbnail of a few hundred pixels
// (the game's is 228 x 128, about 117 KB even uncompressed); a larger file is no icon of a save.
inline constexpr uint64_t kMaxSlotIconBytes = uint64_t{1} << 20;

class AccessorWin32 : public Accessor {
 public:
  enum State : int32_t {
    kStateNone,
    kStateDialogOpen,
    kStateDialog,
    kStateDialogWait,
    kStateDialogSave,
    kStateDialogLoad,
    kStateDialogDelete,
    kStateDialogClose,
    kStateDialogFinish,
    kStateAutoSave,
    kStateAutoLoad,
    kStateWriteFile,
    kStateReadFile,
    kStateSearchSaveDataDir,
    kStateIdle,
    kStateCount
  };

  struct SlotEntry {
    Texture* thumbnail = nullptr;
    JSONImplText* detail = nullptr;
    bool detailLoaded = false;
  };

  // The save root is this application's folder under the saved-games folder; empty (every
  // operation fails) when the system has none.
  AccessorWin32();
  // The same with the root given, '/'-separated (tests and tools).
  explicit AccessorWin32(const char* saveRoot);
  // Joins a running worker and releases the slot table.
  ~AccessorWin32() override;
  AccessorWin32(const AccessorWin32&) = delete;
  AccessorWin32& operator=(const AccessorWin32&) = delete;

  void Setup(const SystemDataDescription* descriptions, uint32_t count) override;
  void Update(float dt) override;
  bool OpenSaveDialog(const CommonDialogLayoutParam& layout, const SlotListParam* param) override;
  bool OpenLoadDialog(const CommonDialogLayoutParam& layout, const SlotListParam* param) override;
  bool OpenDeleteDialog(const CommonDialogLayoutParam& layout, const SlotListParam* param) override;
  bool AutoSave(int32_t slot) override;
  bool AutoLoad(int32_t slot) override;
  bool WriteFile(int32_t fileNumber, const AccessRequest& request) override;
  bool ReadFile(int32_t fileNumber, const AccessRequest& request) override;
  bool SearchSaveDataDir(const SlotListParam* param, SaveDataList* out) override;
  bool IsIdle() const override;
  AccessResult GetResult() const override { return result_; }
  int32_t GetSelectedSlot() const override { return selectedSlot_; }
  int32_t GetSavedSlot() const override { return savedSlot_; }
  const char* GetWriteFailure() const override { return writeFailure_.CStr(); }
  uint32_t GetFailedSaveCount() const override { return failedSaves_; }
  int32_t GetFailedSaveSlot() const override { return failedSaveSlot_; }
  void HoldDialogInput(bool hold) override { inputHeld_ = hold; }
  bool IsWorking() const override { return busy_.load(std::memory_order_acquire) != 0; }
  bool BackUpSystemFile(int32_t fileNumber, const AccessRequest& request) override;

  // Tests compress faster; every level decodes the same.
  void SetCompressionLevel(int level) { compressionLevel_ = level; }
  const String& GetSaveRoot() const { return root_; }
  int32_t GetState() const { return machine_.GetCurrentState(); }
  int32_t GetRequestedState() const { return machine_.GetRequestedState(); }
  const SlotEntry& GetSlotEntry(int32_t slot) const { return slots_[static_cast<uint64_t>(slot)]; }
  // The open dialog: the layout dialog, or the built-in grid when its layouts could not be built.
  const AccessorCommonDialog& GetDialog() const { return dialog_; }
  AccessorCommonDialog& GetDialog() { return dialog_; }
  const SlotGrid& GetGrid() const { return grid_; }
  bool IsGridShown() const { return useGrid_; }
  // A "detail.json" document as the search lists it (time clamped to calendar ranges).
  static void ReadSaveDetail(const JSONImplText& document, SaveDetail& out);

  // The slot files (savedata_accessor_win32_files.cpp). `system` picks the system-file
  // directory ("sdmem" + number) instead of the request's slot prefix.
  // The directory of a slot or system file with a trailing '/'; false, logged, when the root is
  // unavailable or a name of the request is not one path component.
  bool MakeSlotDirectoryPath(StaticString<1024>& out, int32_t number, bool system, const AccessRequest& request) const;
  // 1 or 6. The three files are written beside the old ones and renamed over them, "detail.json"
  // last; any failure keeps every old file and leaves no temporary, and GetWriteFailure names the
  // file and the reason. The data file's temporary is made before the slow compression, so that
  // an unwritable slot fails at once. With `detailOut` the new detail document replaces the one
  // held there.
  AccessResult ExecSave(int32_t number, JSONImplText** detailOut, const AccessRequest& request, bool system);
  // 1, 6, 7 or 9. The request's buffer is written only when the whole load succeeds (or, for a
  // missing system file, zeroed).
  AccessResult ExecLoad(int32_t number, const AccessRequest& request, bool system);
  // 1, or 6 when a file or the directory remains.
  AccessResult ExecDelete(int32_t slot);
  // 1, 6 (no root) or 7 (no "savedata" folder, or the listing failed).
  AccessResult ExecSearchSaveDataDir(const SlotListParam& param, SaveDataList& list);
  void LoadSlotIcons();
  // The slot's "detail.json", loaded at most once per opened dialog; null when it cannot be read.
  const JSONImplText* LoadSaveDetail(int32_t slot);
  void ReleaseSlotData();

 private:
  using Machine = StateMachine<AccessorWin32, kStateCount>;

  static void StateNone(AccessorWin32* self, float dt);
  static void StateDialogOpen(AccessorWin32* self, float dt);
  static void StateDialog(AccessorWin32* self, float dt);
  static void StateDialogWait(AccessorWin32* self, float dt);
  static void StateDialogSave(AccessorWin32* self, float dt);
  static void StateDialogLoad(AccessorWin32* self, float dt);
  static void StateDialogDelete(AccessorWin32* self, float dt);
  static void StateDialogClose(AccessorWin32* self, float dt);
  static void StateDialogFinish(AccessorWin32* self, float dt);
  static void StateAutoSave(AccessorWin32* self, float dt);
  static void StateAutoLoad(AccessorWin32* self, float dt);
  static void StateWriteFile(AccessorWin32* self, float dt);
  static void StateReadFile(AccessorWin32* self, float dt);
  static void StateSearchSaveDataDir(AccessorWin32* self, float dt);
  static void StateIdle(AccessorWin32* self, float dt);

  // Idle with no operation requested and not yet entered.
  bool CanStart() const;
  void Start(int32_t state);
  bool OpenDialog(int32_t mode, const CommonDialogLayoutParam& layout, const SlotListParam* param);
  // A worker state's step: starts `operation` on a thread on the state's first frame; true once
  // it has finished and been joined (workerResult_ holds its result).
  bool StepWorker(const char* name, AccessResult (AccessorWin32::*operation)());
  AccessResult RunDialogSearch();
  AccessResult RunAutoSave();
  AccessResult RunAutoLoad();
  AccessResult RunCallerSearch();
  // The root of the request's application; false, logged, when there is none.
  bool GetRequestRoot(const AccessRequest& request, String& out) const;
  // A write that failed: `path` and `reason` kept for GetWriteFailure.
  AccessResult WriteFailed(const char* path, const char* reason);
  bool InActiveRange(int32_t slot) const;
  // The list's initial slot by the parameter's rule (save dialogs may start on a free slot).
  void ChooseInitialSlot(const SlotListParam& param, SaveDataList& list) const;
  // The dialog's part of StateDialog: the player's input (keys, the game's key state, the
  // pointer), then one thumbnail handed to the layout dialog.
  void UpdateDialogInput();
  void UpdateSlotIcons();
  // Decide on the cursor's slot: in the layout dialog only once the confirmation says Yes.
  void DecideSlot();
  // The chosen slot's operation, behind a wait for the confirmation's close animation.
  void RunDialogOperation();
  void CancelDialog();
  int32_t GetChosenSlot() const { return useGrid_ ? grid_.GetSlot() : dialog_.GetSelectedSlot(); }
  // The cursor slot's detail loaded, and the grid's texts refilled.
  void CursorSlotChanged();

  int32_t dialogMode_ = 0;
  Machine machine_;
  Array<SlotEntry> slots_;
  String root_;
  CommonDialogLayoutParam layout_;
  String pageFormat_;
  String dateFormat_;
  Texture* newDataIcon_ = nullptr;
  AccessResult result_ = kAccessNone;
  AccessResult workerResult_ = kAccessNone;
  int32_t pendingSlot_ = -1;
  int32_t selectedSlot_ = -1;
  int32_t savedSlot_ = -1;
  // Written by the operation (on its worker for an autosave), read once it has ended.
  StaticString<1536> writeFailure_;
  uint32_t failedSaves_ = 0;
  int32_t failedSaveSlot_ = -1;
  bool inputHeld_ = false;
  Thread worker_;
  std::atomic<uint8_t> busy_{0};
  AccessRequest fileRequest_;
  int32_t fileNumber_ = 0;
  const SlotListParam* activeParam_ = nullptr;
  SaveDataList* callerList_ = nullptr;
  SlotListParam defaultParam_;
  SaveDataList dialogList_;
  AccessorCommonDialog dialog_;
  SlotGrid grid_;
  bool useGrid_ = false;
  int32_t cursorSlot_ = -1;
  int compressionLevel_ = kSaveCompressionLevel;
};

}  // namespace vrx::savedata

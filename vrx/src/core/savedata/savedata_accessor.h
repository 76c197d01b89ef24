// The door through which the game reaches its saves: it fills a request, starts one operation of
// an Accessor and polls until the accessor is idle again. The records of requests, slot lists
// and results are shared by every platform's accessor.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace vrx::savedata {

// Slot numbers run from 0 to kSlotCount - 1.
inline constexpr int32_t kSlotCount = 300;
inline constexpr uint32_t kMaxSlotRanges = 8;
inline constexpr uint32_t kMaxSystemDataDescriptions = 4;

// The value of GetResult.
enum AccessResult : int32_t {
  kAccessNone = 0,       // nothing finished yet
  kAccessSuccess = 1,
  kAccessCancelled = 2,  // a dialog closed with no operation run in it
  kAccessFailed = 6,     // not opened, read or written, or not valid data
  kAccessNoData = 7,     // no data file, or no save folder to search
  kAccessEmpty = 9,      // the data file is empty
};

struct SaveDetail {
  StaticString<128> title;
  StaticString<128> subtitle;
  StaticString<1024> detail;  // may hold line breaks
  uint32_t userParam = 0;
  // The save's local time as the decimal number YYYYMMDDhhmmss; larger is newer. Filled by the
  // directory search.
  int64_t timeKey = 0;
};

struct AccessRequest {
  void* data = nullptr;  // written from, or read into
  uint64_t size = 0;     // the expected size of a load
  // Empty: this application's saves; else another application's folder beside this one's.
  StaticString<16> otherApplication;
  StaticString<128> reserved0;
  uint32_t reserved1 = 0;
  StaticString<32> slotPrefix;   // slot directories are prefix + number
  StaticString<32> fileName;     // the data file inside a slot directory
  StaticString<128> newDataTitle;
  SaveDetail detail;
  const void* icon = nullptr;  // PNG file bytes of the slot's thumbnail, or null
  uint64_t iconSize = 0;
};

struct SlotRange {
  int32_t first = 0;
  int32_t last = 0;  // inclusive
  uint8_t selectable = 0;
};

// Which slots a dialog or a search covers and how its list is ordered.
struct SlotListParam {
  uint32_t sortKey = 1;        // 1 time key; 0 and 2 directory name; else directory order
  uint8_t ascending = 0;       // 0 largest first
  uint8_t groupByRanges = 0;   // 1: the list is regrouped range by range, in the given order
  uint32_t initialSlotRule = 0;  // 0 first listed, 1 newest, 2 first free (save dialogs)
  uint32_t maxEntries = kSlotCount;
  uint32_t rangeCount = 0;     // 0: every slot
  SlotRange ranges[kMaxSlotRanges] = {};
};

// What a directory search found: names[i] is described by details[i].
struct SaveDataList {
  Array<StaticString<32>> names;
  Array<SaveDetail> details;
  int32_t initialSlot = -1;
};

struct SystemDataDescription {
  uint32_t fileNumber = 0;
  uint32_t size = 0;
  const void* icon = nullptr;
  uint64_t iconSize = 0;
  StaticString<128> title;
  StaticString<128> subtitle;
  StaticString<1024> detail;
};

// The game's own key state for the slot dialog, filled each frame by its keyboard callback: the
// key-state bits (1 pressed this frame, 2 repeat pulse) of up, down, right, left, decide and cancel.
struct KeyboardDialogControlParam {
  uint8_t up = 0;
  uint8_t down = 0;
  uint8_t right = 0;
  uint8_t left = 0;
  uint8_t decide = 0;
  uint8_t cancel = 0;
};

// What the slot dialog is shown with: the three layouts and the ids they are registered under,
// the instances' group mask and render layer, the new-save line's icon, the page and date formats
// with the date parts shown, whether the confirmation opens on Yes, and the game's callbacks for
// the sound of each step and for its key state.
struct CommonDialogLayoutParam {
  // The step a sound is played for.
  enum OperationType : int32_t {
    kCursorMoved = 0,    // another slot, or the yes/no choice changed
    kPageTurned = 1,     // page, wrap or wheel
    kDecideAccepted = 2, // the confirmation opens
    kCancelled = 3,
    kAnsweredYes = 4,
    kAnsweredNo = 5,
    kDecideRefused = 6,  // an empty slot in a load or delete dialog
  };
  // Date parts: 1 year, 2 month, 4 day, 8 hour, 16 minute, 32 second.
  static constexpr uint32_t kAllDateParts = 63;

  uint32_t groupMask = 0;
  uint32_t renderLayer = 0;
  const void* newDataIcon = nullptr;  // PNG file bytes shown for an empty slot
  uint64_t newDataIconSize = 0;
  StaticString<1024> baseLayout;
  StaticString<1024> itemLayout;
  StaticString<1024> yesNoLayout;
  uint32_t layoutIds[3] = {};
  void (*soundCallback)(int32_t operation) = nullptr;
  const char* pageFormat = nullptr;  // null: "%d / %d"
  const char* dateFormat = nullptr;  // null: "%04d/%2d/%2d %2d:%02d:%02d"
  uint32_t dateParts = kAllDateParts;
  uint8_t layoutsSet = 0;
  uint8_t yesPreselected = 0;
  void (*keyboardCallback)(KeyboardDialogControlParam& keys) = nullptr;
};

// The game's save-menu layouts ("layout/savemenu_base.lay", "layout/savemenu_item.lay",
// "layout/savemenu_yesno.lay" under ids 3, 4 and 5) written into a parameter.
void SetSaveMenuLayouts(CommonDialogLayoutParam& param);

class Accessor {
 public:
  virtual ~Accessor() = default;

  // Once, before any other operation, while nothing runs.
  virtual void Setup(const SystemDataDescription* descriptions, uint32_t count) = 0;
  // One step; every frame from the update thread.
  virtual void Update(float dt) = 0;
  // Each start below returns false and changes nothing unless the accessor is idle with nothing
  // pending. Dialogs, AutoSave and AutoLoad use the current request.
  virtual bool OpenSaveDialog(const CommonDialogLayoutParam& layout, const SlotListParam* param) = 0;
  virtual bool OpenLoadDialog(const CommonDialogLayoutParam& layout, const SlotListParam* param) = 0;
  virtual bool OpenDeleteDialog(const CommonDialogLayoutParam& layout, const SlotListParam* param) = 0;
  virtual bool AutoSave(int32_t slot) = 0;
  virtual bool AutoLoad(int32_t slot) = 0;
  // System files: the request is copied.
  virtual bool WriteFile(int32_t fileNumber, const AccessRequest& request) = 0;
  virtual bool ReadFile(int32_t fileNumber, const AccessRequest& request) = 0;
  // `param` is required; `out` is filled by a worker and must not be touched until idle.
  virtual bool SearchSaveDataDir(const SlotListParam* param, SaveDataList* out) = 0;
  virtual bool IsIdle() const = 0;
  // Whether an operation's worker thread is running at this moment (a run on simulated time waits
  // for it between frames). Any thread.
  virtual bool IsWorking() const { return false; }
  virtual AccessResult GetResult() const = 0;
  // The slot the game was last loaded from by this accessor, or -1.
  virtual int32_t GetSelectedSlot() const = 0;
  // The slot the last save chosen in a save dialog was written to, or -1.
  virtual int32_t GetSavedSlot() const { return -1; }
  // The file and the reason of the last write that failed, "" when the last write succeeded; read
  // once the operation has ended (in a save dialog, after each of its saves).
  virtual const char* GetWriteFailure() const { return ""; }
  // The saves that failed in the open save dialog, counted from its opening, and the slot of the
  // last of them (-1 none). The dialog stays open on that slot.
  virtual uint32_t GetFailedSaveCount() const { return 0; }
  virtual int32_t GetFailedSaveSlot() const { return -1; }
  // While held, the open dialog reads no input: a message the game shows over it has the keys.
  virtual void HoldDialogInput(bool) {}
  // Moves a system file that could not be used aside (its name + ".bak"), so that the defaults
  // written in its place do not destroy it; while idle only. False when nothing was moved (also on
  // platforms without files of their own).
  virtual bool BackUpSystemFile(int32_t, const AccessRequest&) { return false; }

  // Filled by the caller before a dialog, AutoSave or AutoLoad.
  AccessRequest& GetCurrentRequest() { return request_; }
  const AccessRequest& GetCurrentRequest() const { return request_; }

  // The decimal number that starts in `name` at the length of the current request's slot prefix
  // (the prefix itself is not compared); -1 when no digit is there or the number overflows.
  int32_t ParseSlotNumber(const char* name) const;

 protected:
  AccessRequest request_;
};

}  // namespace vrx::savedata

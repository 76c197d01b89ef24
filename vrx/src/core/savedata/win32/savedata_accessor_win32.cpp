/*
 * Turns save, load, delete and search requests into states of one machine that Update steps. A
 * public call stores its arguments in members and resets the machine to a starting state; the work
 * follows in Update, which leaves the outcome in result_ and returns to kStateIdle. Searches,
 * autosaves and autoloads run on worker_ through StepWorker, which passes workerResult_ across
 * behind the busy_ flag. Operations chosen in a dialog, and the numbered system files, run on the
 * thread that calls Update. A dialog opens, browses, detours into operations, then closes and
 * frees its slot data.
 */
#include "core/savedata/win32/savedata_accessor_win32.h"

#include <cstdint>

#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/resource/vrx_png.h"
#include "platform/plat_thread.h"

namespace vrx::savedata {
namespace {

// Worker threads need little: the operations allocate their buffers.
constexpr uint32_t kWorkerStackSize = 65536;

// Without an Application the root stays empty, and GetRequestRoot then refuses the operations that
// need a path.
String ComputeSaveRoot() {
  String root;
  if (const Application* application = Application::GetInstance()) application->GetSaveFolderPath(root, nullptr);
  return root;
}

}  // namespace

// The temporary String lives until the delegated constructor has returned, so the pointer stays
// valid while root_ is built from it.
AccessorWin32::AccessorWin32() : AccessorWin32(ComputeSaveRoot().CStr()) {}

// A null root becomes an empty one. The table needs a handler for each State value below
// kStateCount, so a new state has to be entered here too.
AccessorWin32::AccessorWin32(const char* saveRoot) : root_(saveRoot != nullptr ? saveRoot : "") {
  machine_.user = this;
  machine_.states[kStateNone] = StateNone;
  machine_.states[kStateDialogOpen] = StateDialogOpen;
  machine_.states[kStateDialog] = StateDialog;
  machine_.states[kStateDialogWait] = StateDialogWait;
  machine_.states[kStateDialogSave] = StateDialogSave;
  machine_.states[kStateDialogLoad] = StateDialogLoad;
  machine_.states[kStateDialogDelete] = StateDialogDelete;
  machine_.states[kStateDialogClose] = StateDialogClose;
  machine_.states[kStateDialogFinish] = StateDialogFinish;
  machine_.states[kStateAutoSave] = StateAutoSave;
  machine_.states[kStateAutoLoad] = StateAutoLoad;
  machine_.states[kStateWriteFile] = StateWriteFile;
  machine_.states[kStateReadFile] = StateReadFile;
  machine_.states[kStateSearchSaveDataDir] = StateSearchSaveDataDir;
  machine_.states[kStateIdle] = StateIdle;
  machine_.Reset(kStateNone);
  // The slot table has its full size from here on; the states index it directly after checking a
  // slot against kSlotCount.
  slots_.Resize(kSlotCount);
}

// The worker runs a member function on this object, so it has to end before the slot data and the
// members go.
AccessorWin32::~AccessorWin32() {
  worker_.Join();
  ReleaseSlotData();
}

void AccessorWin32::Setup(const SystemDataDescription*, uint32_t) {
  // The descriptions only matter to consoles' save systems.
  machine_.Reset(kStateIdle);
}

// The machine steps first, so a dialog that it opens or changes gets its own update in the same
// frame. The grid is updated only while it stands in for the layout dialog.
void AccessorWin32::Update(float dt) {
  machine_.Update(dt);
  dialog_.Update(dt);
  if (useGrid_) grid_.Update(dt);
}

// Accepts kStateNone as well as kStateIdle, so an operation can start before Setup, when IsIdle is
// still false. A requested state that has not been entered yet also passes, provided that no state
// is current; this covers the time between Setup and the first Update.
bool AccessorWin32::CanStart() const {
  const int32_t requested = machine_.GetRequestedState();
  const int32_t current = machine_.GetCurrentState();
  if (requested != kStateNone && requested != kStateIdle) return false;
  return current == requested || current == Machine::kNoState;
}

bool AccessorWin32::IsIdle() const {
  return machine_.GetCurrentState() == kStateIdle && machine_.GetRequestedState() == kStateIdle;
}

// Reset drops whatever the machine was in, so callers test CanStart first.
void AccessorWin32::Start(int32_t state) { machine_.Reset(state); }

// Clears the results of the previous dialog and requests the opening state; nothing is shown
// before a later Update. The parameter is kept as a pointer, so the caller's SlotListParam has to
// live until the dialog has finished; null selects defaultParam_. selectedSlot_ is not reset,
// because it tells which slot was loaded last, not what this dialog did.
bool AccessorWin32::OpenDialog(int32_t mode, const CommonDialogLayoutParam& layout, const SlotListParam* param) {
  if (!CanStart()) return false;
  result_ = kAccessNone;
  savedSlot_ = -1;
  failedSaves_ = 0;
  failedSaveSlot_ = -1;
  inputHeld_ = false;
  dialogMode_ = mode;
  activeParam_ = param != nullptr ? param : &defaultParam_;
  layout_ = layout;
  // The caller's format strings need not outlive the call.
  pageFormat_ = String(layout.pageFormat != nullptr ? layout.pageFormat : "");
  dateFormat_ = String(layout.dateFormat != nullptr ? layout.dateFormat : "");
  // Null stays null: the dialog's own default formats.
  layout_.pageFormat = layout.pageFormat != nullptr ? pageFormat_.CStr() : nullptr;
  layout_.dateFormat = layout.dateFormat != nullptr ? dateFormat_.CStr() : nullptr;
  // Comes after the members are set, since the opening state reads them.
  Start(kStateDialogOpen);
  return true;
}

bool AccessorWin32::OpenSaveDialog(const CommonDialogLayoutParam& layout, const SlotListParam* param) {
  return OpenDialog(1, layout, param);
}

bool AccessorWin32::OpenLoadDialog(const CommonDialogLayoutParam& layout, const SlotListParam* param) {
  return OpenDialog(2, layout, param);
}

bool AccessorWin32::OpenDeleteDialog(const CommonDialogLayoutParam& layout, const SlotListParam* param) {
  return OpenDialog(3, layout, param);
}

bool AccessorWin32::AutoSave(int32_t slot) {
  if (!CanStart()) return false;
  // RunAutoSave reads the slot from this member on the worker. CanStart keeps a second request
  // from changing it while the first one runs.
  pendingSlot_ = slot;
  result_ = kAccessNone;
  Start(kStateAutoSave);
  return true;
}

bool AccessorWin32::AutoLoad(int32_t slot) {
  if (!CanStart()) return false;
  pendingSlot_ = slot;
  result_ = kAccessNone;
  Start(kStateAutoLoad);
  return true;
}

// Copies the request because the state runs in a later Update, when the caller's object may be
// gone. The data buffer it points to stays the caller's and must live until the accessor is idle.
bool AccessorWin32::WriteFile(int32_t fileNumber, const AccessRequest& request) {
  if (!CanStart()) return false;
  fileRequest_ = request;
  fileNumber_ = fileNumber;
  Start(kStateWriteFile);
  return true;
}

bool AccessorWin32::ReadFile(int32_t fileNumber, const AccessRequest& request) {
  if (!CanStart()) return false;
  fileRequest_ = request;
  fileNumber_ = fileNumber;
  Start(kStateReadFile);
  return true;
}

// Both pointers are kept and used on the worker, which fills the caller's list. They must stay
// valid, and the list untouched, until the operation has ended.
bool AccessorWin32::SearchSaveDataDir(const SlotListParam* param, SaveDataList* out) {
  if (param == nullptr || out == nullptr || !CanStart()) return false;
  activeParam_ = param;
  callerList_ = out;
  result_ = kAccessNone;
  Start(kStateSearchSaveDataDir);
  return true;
}

// Called once per frame by a worker state. Frame 0 starts the thread and returns false, so even an
// instant operation takes a second frame. Later frames return false while busy_ is set, then join
// and return true once.
bool AccessorWin32::StepWorker(const char* name, AccessResult (AccessorWin32::*operation)()) {
  if (machine_.GetFramesInState() == 0) {
    // Set before the thread starts: set afterwards, it could overwrite the zero of a worker that
    // had already finished, and the state would wait forever.
    busy_.exchange(1);
    ThreadStartParam param;
    param.body = [this, operation] {
      workerResult_ = (this->*operation)();
      // The last act: the update thread reads the result once it sees the flag clear.
      busy_.exchange(0);
    };
    param.name = name;
    param.affinityMask = MakeThreadAffinityMask(plat::GetHardwareThreadCount());
    param.stackSize = kWorkerStackSize;
    param.priorityCode = plat::kThreadPriorityBelowNormal;
    // Without a thread nobody else would clear the flag, so it is cleared here and the step ends
    // at once as a failed operation.
    if (!worker_.Start(param)) {
      busy_.exchange(0);
      workerResult_ = kAccessFailed;
      return true;
    }
    return false;
  }
  // The acquire load pairs with the worker's exchange, so workerResult_ and the data the operation
  // wrote are visible here.
  if (busy_.load(std::memory_order_acquire) != 0) return false;
  worker_.Join();
  return true;
}

// These wrappers take no arguments, so that StepWorker can run them through one type of member
// pointer; their inputs come from members set before the state was requested.
AccessResult AccessorWin32::RunDialogSearch() { return ExecSearchSaveDataDir(*activeParam_, dialogList_); }
AccessResult AccessorWin32::RunAutoSave() { return ExecSave(pendingSlot_, nullptr, request_, false); }
AccessResult AccessorWin32::RunAutoLoad() { return ExecLoad(pendingSlot_, request_, false); }
AccessResult AccessorWin32::RunCallerSearch() { return ExecSearchSaveDataDir(*activeParam_, *callerList_); }

// Both ends of a range belong to it, and no parameter or no ranges admits every slot. With ranges
// 0 to 9 and 20 to 29, slot 29 passes and slot 10 does not. Ranges beyond kMaxSlotRanges are
// ignored.
bool AccessorWin32::InActiveRange(int32_t slot) const {
  if (activeParam_ == nullptr || activeParam_->rangeCount == 0) return true;
  const uint32_t count = activeParam_->rangeCount < kMaxSlotRanges ? activeParam_->rangeCount : kMaxSlotRanges;
  for (uint32_t i = 0; i < count; ++i) {
    if (slot >= activeParam_->ranges[i].first && slot <= activeParam_->ranges[i].last) return true;
  }
  return false;
}

// ---- States

void AccessorWin32::StateNone(AccessorWin32*, float) {}

// Waits for the search, then builds the dialog in a single frame. The search's result is not
// examined: with an empty list the dialog still opens.
void AccessorWin32::StateDialogOpen(AccessorWin32* self, float) {
  if (!self->StepWorker("SearchSaveDir", &AccessorWin32::RunDialogSearch)) return;
  // Must precede the icon loading, because it releases the slot thumbnails and newDataIcon_ and
  // resets both views.
  self->ReleaseSlotData();
  self->LoadSlotIcons();
  if (self->layout_.newDataIcon != nullptr) {
    self->newDataIcon_ = DecodePNGToTexture(self->layout_.newDataIcon, self->layout_.newDataIconSize);
  }
  AccessorCommonDialog& dialog = self->dialog_;
  dialog.Prepare(kSlotCount, [self](const char* name) { return self->ParseSlotNumber(name); });
  const SlotListParam& param = *self->activeParam_;
  bool opened = false;
  switch (self->dialogMode_) {
    case 1: opened = dialog.OpenSave(self->layout_, self->dialogList_, self->newDataIcon_, param); break;
    case 2: opened = dialog.OpenLoad(self->layout_, self->dialogList_, param); break;
    default: opened = dialog.OpenDelete(self->layout_, self->dialogList_, param); break;
  }
  self->useGrid_ = !opened;
  // The search leaves -1 when it found no slot to start on; the cursor then starts on slot 0.
  const int32_t initial = self->dialogList_.initialSlot >= 0 ? self->dialogList_.initialSlot : 0;
  self->LoadSaveDetail(initial);
  if (self->useGrid_) {
    if (!self->grid_.Open(self->dialogMode_, self->layout_.groupMask, self->newDataIcon_, param)) {
      // Nothing can be shown: the dialog ends as if the player had closed it.
      VRX_LOG(3, "savedata: the slot dialog cannot be shown without the UI; it closes at once.");
      self->result_ = kAccessCancelled;
      self->machine_.ChangeState(kStateDialogClose);
      return;
    }
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
      self->grid_.SetThumbnail(slot, self->slots_[static_cast<uint64_t>(slot)].thumbnail);
    }
    self->grid_.Select(initial);
  } else {
    dialog.SelectSlot(initial, 0);
  }
  // Forgetting the cursor's slot makes CursorSlotChanged treat the current one as new and fill the
  // grid's texts.
  self->cursorSlot_ = -1;
  self->CursorSlotChanged();
  self->UpdateSlotIcons();
  self->machine_.ChangeState(kStateDialog);
}

void AccessorWin32::StateDialog(AccessorWin32* self, float) {
  // Held input stops the player's control, while thumbnails keep arriving.
  if (!self->inputHeld_) self->UpdateDialogInput();
  self->UpdateSlotIcons();
}

void AccessorWin32::StateDialogWait(AccessorWin32* self, float) {
  // This state is pushed over the chosen operation, so popping it lets that operation run. The
  // grid has no confirmation to wait for and passes straight on.
  if (self->useGrid_ || self->dialog_.IsBrowsing()) self->machine_.PopState();
}

// Saves on the update thread, then brings the slot's cached detail and picture in line with the
// disk, so the dialog can stay open without a new search.
void AccessorWin32::StateDialogSave(AccessorWin32* self, float) {
  const int32_t slot = self->GetChosenSlot();
  const bool known = slot >= 0 && slot < kSlotCount;
  // On success ExecSave replaces the cached document through this pointer; on failure it leaves it
  // alone.
  JSONImplText** cached = known ? &self->slots_[static_cast<uint64_t>(slot)].detail : nullptr;
  self->result_ = self->ExecSave(slot, cached, self->request_, false);
  if (self->result_ == kAccessSuccess) {
    self->selectedSlot_ = -1;
    self->savedSlot_ = slot;
    if (known) {
      SlotEntry& entry = self->slots_[static_cast<uint64_t>(slot)];
      Texture* old = entry.thumbnail;
      entry.detailLoaded = true;
      // A save without a picture keeps the slot's old one on disk, and so here.
      if (self->request_.icon != nullptr) {
        entry.thumbnail = DecodePNGToTexture(self->request_.icon, self->request_.iconSize);
      }
      SaveDetail detail;
      if (entry.detail != nullptr) ReadSaveDetail(*entry.detail, detail);
      StaticString<32> name;
      // At least three digits: prefix "slot" and slot 7 give "slot007", the same folder name that
      // the search would list.
      name.Format("%s%03d", self->request_.slotPrefix.CStr(), slot);
      // The views let go of the old picture before it is released.
      if (self->useGrid_) {
        self->grid_.SetThumbnail(slot, entry.thumbnail);
        self->cursorSlot_ = -1;
        self->CursorSlotChanged();
      } else {
        self->dialog_.OnSlotSaved(slot, detail, entry.thumbnail, name.CStr());
      }
      // Without a new picture both pointers are equal and the texture is still in use, so it is
      // kept.
      if (old != entry.thumbnail) ReleaseAndClear(old);
    }
  } else {
    // The dialog stays on the slot; the game tells the player.
    ++self->failedSaves_;
    // The counter rises with each failure, so two in a row on one slot can be told apart.
    self->failedSaveSlot_ = slot;
  }
  self->machine_.ChangeState(kStateDialog);
}

void AccessorWin32::StateDialogLoad(AccessorWin32* self, float) {
  const int32_t slot = self->GetChosenSlot();
  self->result_ = self->ExecLoad(slot, self->request_, false);
  // A slot read from another application's folder is not a slot of this game, so it does not
  // become the selected one.
  if (self->result_ == kAccessSuccess && self->request_.otherApplication.IsEmpty()) self->selectedSlot_ = slot;
  // An empty slot returns the player to browsing; success and the other failures close the dialog.
  self->machine_.ChangeState(self->result_ == kAccessNoData ? kStateDialog : kStateDialogClose);
}

void AccessorWin32::StateDialogDelete(AccessorWin32* self, float) {
  const int32_t slot = self->GetChosenSlot();
  self->result_ = self->ExecDelete(slot);
  if (self->result_ == kAccessSuccess && slot >= 0 && slot < kSlotCount) {
    if (self->useGrid_) {
      self->grid_.SetThumbnail(slot, nullptr);
    } else {
      self->dialog_.OnSlotDeleted(slot);
    }
    SlotEntry& entry = self->slots_[static_cast<uint64_t>(slot)];
    ReleaseAndClear(entry.thumbnail);
    JSONImpl* detail = entry.detail;
    DestroyJSON(detail);
    entry.detail = nullptr;
    // A null document marked as loaded records that the slot has none, which spares LoadSaveDetail
    // a look at the disk.
    entry.detailLoaded = true;
    if (self->selectedSlot_ == slot) self->selectedSlot_ = -1;
    // The cursor has not moved, but its slot's texts have changed, so a refill is forced.
    self->cursorSlot_ = -1;
    self->CursorSlotChanged();
  }
  self->machine_.ChangeState(kStateDialog);
}

void AccessorWin32::StateDialogClose(AccessorWin32* self, float) {
  // The closing animation is started once, on the first frame; the later frames wait for it to
  // end.
  if (self->machine_.GetFramesInState() == 0) {
    if (self->useGrid_) {
      self->grid_.BeginClose();
    } else {
      self->dialog_.BeginClose();
    }
  }
  if (self->useGrid_ ? self->grid_.IsClosed() : self->dialog_.IsClosed()) self->machine_.ChangeState(kStateDialogFinish);
}

void AccessorWin32::StateDialogFinish(AccessorWin32* self, float) {
  self->inputHeld_ = false;
  // The layout's format pointers aim into these two strings, so both sides are cleared together.
  self->pageFormat_ = String();
  self->dateFormat_ = String();
  self->layout_.pageFormat = nullptr;
  self->layout_.dateFormat = nullptr;
  // Clears useGrid_ too, which the closing state needed to know which view to wait for.
  self->ReleaseSlotData();
  self->machine_.ChangeState(kStateIdle);
}

void AccessorWin32::StateAutoSave(AccessorWin32* self, float) {
  if (!self->StepWorker("AutoSave", &AccessorWin32::RunAutoSave)) return;
  // Read after StepWorker has joined the thread, so the worker no longer writes it.
  self->result_ = self->workerResult_;
  if (self->result_ == kAccessSuccess) self->selectedSlot_ = -1;
  self->machine_.ChangeState(kStateIdle);
}

void AccessorWin32::StateAutoLoad(AccessorWin32* self, float) {
  if (!self->StepWorker("AutoLoad", &AccessorWin32::RunAutoLoad)) return;
  self->result_ = self->workerResult_;
  if (self->result_ == kAccessSuccess && self->request_.otherApplication.IsEmpty()) {
    self->selectedSlot_ = self->pendingSlot_;
  }
  self->machine_.ChangeState(kStateIdle);
}

// Runs on the update thread in a single step; the final true picks the system-file directory
// instead of the slot prefix.
void AccessorWin32::StateWriteFile(AccessorWin32* self, float) {
  self->result_ = self->ExecSave(self->fileNumber_, nullptr, self->fileRequest_, true);
  self->machine_.ChangeState(kStateIdle);
}

void AccessorWin32::StateReadFile(AccessorWin32* self, float) {
  self->result_ = self->ExecLoad(self->fileNumber_, self->fileRequest_, true);
  self->machine_.ChangeState(kStateIdle);
}

void AccessorWin32::StateSearchSaveDataDir(AccessorWin32* self, float) {
  if (!self->StepWorker("SearchSaveDir", &AccessorWin32::RunCallerSearch)) return;
  self->result_ = self->workerResult_;
  self->machine_.ChangeState(kStateIdle);
}

void AccessorWin32::StateIdle(AccessorWin32*, float) {}

}  // namespace vrx::savedata

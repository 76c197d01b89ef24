/*
 * Runs the save, load, delete and search operations as states of one machine, which Update steps.
 * Request chooses a state; RunOperation then starts the accessor's work, waits over the following
 * updates and hands the result to a finish function, which ends in idle or in the message state.
 * Game images pass through the shared buffer_, so one operation has to end before the next one
 * fills it. Settings are written outside the machine: SaveSystemData starts the write and Update
 * collects its outcome. A second, smaller machine fades the saving indicator.
 */
#include "savedata/savedata_saveload_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "core/resource/resource_loader.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::savedata {
namespace {

using vrx::savedata::AccessResult;
using vrx::savedata::SlotRange;

constexpr int32_t kSettingsFile = 0;
// Scenario flags: StateAutoSave gives up while either of these two is set.
constexpr uint32_t kFlagNoSaveNow = 1;
constexpr uint32_t kFlagNoAutoSave = 14;
constexpr float kIndicatorFadeTime = 0.2f;
constexpr uint32_t kDialogGroupMask = 2;
constexpr uint32_t kDialogRenderLayer = 95;
constexpr char kDialogDateFormat[] = "%04d/%2d/%2d/%2d:%02d:%02d";
// Sort keys and initial-slot rules of a slot list.
constexpr uint32_t kSortByTime = 1;
constexpr uint32_t kSortBySlot = 2;
constexpr uint32_t kInitialFirst = 0;
constexpr uint32_t kInitialNewest = 1;

constexpr char kMessageFlowLinkMissing[] = "savedata: the save flow's %s is not installed";
constexpr char kMessageNoAccessor[] = "savedata: no save-data accessor; %s ends without one";
constexpr char kMessageAccessorRefused[] = "savedata: the accessor refused %s";

// The dialog's steps and the sound effects they play.
constexpr int32_t kSoundCursor = 10002;
constexpr int32_t kSoundDecide = 10000;
constexpr int32_t kSoundCancel = 10001;
constexpr int32_t kSoundRefused = 10019;

// The text table's string for the key, or the fallback when that string is empty. The result of
// FindText is read without a null test, so a key without a text has to come back as an empty
// string.
const char* TextOr(const char* key, const char* fallback) {
  const char* text = datatable::Manager::FindText(vrx::ComputeNameHash(key));
  return text[0] != '\0' ? text : fallback;
}

}  // namespace

// Both machines carry this object as their user pointer, since the state functions are static and
// get it back as self. The order of the table follows the state constants, not the order of
// assignment, so a new state needs its own entry here. The flow starts idle, and the settings read
// begins when SetAccessor brings an accessor.
SaveLoadState::SaveLoadState(Manager& manager) : manager_(manager), buffer_(std::make_unique<GameSaveData>()) {
  machine_.user = this;
  machine_.states[kNone] = StateNone;
  machine_.states[kReadSystemData] = StateReadSystemData;
  machine_.states[kLoadSystemData] = StateLoadSystemData;
  machine_.states[kSaveDialog] = StateSaveDialog;
  machine_.states[kLoadDialog] = StateLoadDialog;
  machine_.states[kDeleteDialog] = StateDeleteDialog;
  machine_.states[kAutoSave] = StateAutoSave;
  machine_.states[kLoadSlot] = StateLoadSlot;
  machine_.states[kSaveSlot] = StateSaveSlot;
  machine_.states[kSearchLatest] = StateSearchLatest;
  machine_.states[kSearchClearData] = StateSearchClearData;
  machine_.states[kShowMessages] = StateShowMessages;
  machine_.states[kWaitInstaller] = StateWaitInstaller;
  machine_.states[kIdle] = StateIdle;
  machine_.Reset(kIdle);
  indicator_.user = this;
  indicator_.states[0] = IndicatorHidden;
  indicator_.states[1] = IndicatorFadeIn;
  indicator_.states[2] = IndicatorShown;
  indicator_.states[3] = IndicatorFadeOut;
  indicator_.Reset(0);
  stored_.Reset();
}

SaveLoadState::~SaveLoadState() {
  if (savingIndicator != nullptr) {
    // The layout can be given back only while the UI manager exists; if that has gone first, the
    // pointer is just dropped.
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(savingIndicator);
    savingIndicator = nullptr;
  }
}

// Once the settings count as loaded, a change of accessor starts no second read. Passing null also
// marks them loaded, so an accessor that is set afterwards does not read them either.
void SaveLoadState::SetAccessor(vrx::savedata::Accessor* accessor) {
  accessor_ = accessor;
  if (systemDataLoaded != 0) return;
  // The settings are read through the first accessor; without one the game keeps those it has.
  if (accessor_ != nullptr) {
    Request(kReadSystemData, true);
  } else {
    systemDataLoaded = 1;
  }
}

void SaveLoadState::Request(int32_t state, bool fresh) {
  // A state asked for again while it is still the current one (it has asked for idle, which the
  // next update would enter) starts over; else it would run on past its first frame and never
  // begin its operation.
  Machine::Entry& entry = machine_.stack[machine_.depth];
  // With kNoState as the current state, the request counts as a change of state even when it names
  // the state that was running.
  if (fresh || entry.current == state) entry.current = Machine::kNoState;
  entry.requested = state;
}

void SaveLoadState::Update(float dt) {
  // The outcome of a settings write started last frame: the stored copy follows only a write
  // that succeeded; a failed one is asked for again.
  if (writingSettings_ && (accessor_ == nullptr || accessor_->IsIdle())) {
    writingSettings_ = false;
    if (accessor_ != nullptr && accessor_->GetResult() == vrx::savedata::kAccessSuccess) {
      stored_ = pending_;
      settingsUnwritable = false;
    } else {
      // A folder that cannot be written stays so: the record is not written again until the
      // settings change, and the player keeps those in force. Told once until a write succeeds.
      if (!settingsUnwritable) {
        const char* reason = accessor_ != nullptr ? accessor_->GetWriteFailure() : "";
        VRX_LOG(3, kMessageSettingsUnwritable, reason[0] != '\0' ? reason : "the write did not end");
      }
      settingsUnwritable = true;
      // Remembered so that SaveSystemData can tell the record that failed from one the player has
      // changed since.
      failedSettings_ = pending_;
    }
  }
  machine_.Update(dt);
  // The indicator's states use the layout without testing it, so they must not be stepped before
  // one is installed.
  if (savingIndicator != nullptr) indicator_.Update(dt);
}

// Passes `installed` through and logs a missing part once, remembering it by its bit in
// missingLinks_. A new part needs a bit of its own: if two shared one, the second would go
// unreported. NoAccessor keeps 0x100 of the same mask.
bool SaveLoadState::LinkPart(bool installed, uint32_t bit, const char* what) const {
  if (!installed && (missingLinks_ & bit) == 0) {
    missingLinks_ |= bit;
    VRX_LOG(2, kMessageFlowLinkMissing, what);
  }
  return installed;
}

bool SaveLoadState::NoAccessor() const {
  if (accessor_ != nullptr) return false;
  if ((missingLinks_ & 0x100) == 0) {
    missingLinks_ |= 0x100;
    VRX_LOG(2, kMessageNoAccessor, "every save operation");
  }
  return true;
}

void SaveLoadState::Refused(const char* operation) {
  VRX_LOG(3, kMessageAccessorRefused, operation);
}

// The request is reset first, so an icon or a title left from an earlier operation cannot reach
// this one. Callers therefore set their details after this call, not before.
void SaveLoadState::FillRequest(vrx::savedata::AccessRequest& request, void* data, uint64_t size) const {
  request = vrx::savedata::AccessRequest{};
  request.slotPrefix = kSaveSlotPrefix;
  request.fileName = kSaveDataFileName;
  request.data = data;
  request.size = size;
}

// Needs an accessor, whose current request is filled in place, so this has to run before the call
// that starts the save. The image must already be built in buffer_, as the request points at that
// buffer.
void SaveLoadState::FillSaveRequest(int32_t subtitleMode, const void* icon, uint64_t iconSize) {
  vrx::savedata::AccessRequest& request = accessor_->GetCurrentRequest();
  FillRequest(request, buffer_.get(), GameSaveData::kSize);
  request.newDataTitle = TextOr("TXT_SAVEDATA_NEWDATA_TITLE", "");
  manager_.BuildSaveTitle(request.detail.title);
  manager_.BuildSaveSubtitle(request.detail.subtitle, subtitleMode);
  manager_.BuildSaveDetail(request.detail.detail);
  request.icon = icon;
  request.iconSize = iconSize;
}

void SaveLoadState::FillSlotList(const SlotRange* ranges, uint32_t count, uint32_t maxEntries, uint32_t sortKey,
                                 bool grouped, uint32_t initialRule) {
  slotList_ = vrx::savedata::SlotListParam{};
  slotList_.sortKey = sortKey;
  // Descending order. StateSearchLatest depends on it: sorted by time, the first name found is the
  // newest save.
  slotList_.ascending = 0;
  slotList_.groupByRanges = grouped ? 1 : 0;
  slotList_.initialSlotRule = initialRule;
  slotList_.maxEntries = maxEntries;
  // Ranges beyond kMaxSlotRanges are dropped, so the copy below stays within the parameter's
  // array.
  slotList_.rangeCount = std::min(count, vrx::savedata::kMaxSlotRanges);
  for (uint32_t i = 0; i < slotList_.rangeCount; ++i) slotList_.ranges[i] = ranges[i];
}

// The load dialog asks for yes to be preselected; the save and delete dialogs, which can replace
// or remove data, do not.
vrx::savedata::CommonDialogLayoutParam SaveLoadState::DialogParam(bool yesFirst) const {
  vrx::savedata::CommonDialogLayoutParam param;
  param.groupMask = kDialogGroupMask;
  param.renderLayer = kDialogRenderLayer;
  param.newDataIcon = IconBytes(Manager::kIconSave, &param.newDataIconSize);
  vrx::savedata::SetSaveMenuLayouts(param);
  param.soundCallback = &SaveLoadState::PlayDialogSound;
  param.dateFormat = kDialogDateFormat;
  param.dateParts = vrx::savedata::CommonDialogLayoutParam::kAllDateParts;
  param.yesPreselected = yesFirst ? 1 : 0;
  param.keyboardCallback = &SaveLoadState::ControlDialogKeyboard;
  return param;
}

// Called by the dialog as a plain callback, so it reaches the sound player through link, which
// belongs to the class and not to one object. Operations outside 0 to 6 make no sound.
void SaveLoadState::PlayDialogSound(int32_t operation) {
  int32_t sound = 0;
  switch (operation) {
    case 0:
    case 1: sound = kSoundCursor; break;
    case 2:
    case 4: sound = kSoundDecide; break;
    case 3:
    case 5: sound = kSoundCancel; break;
    case 6: sound = kSoundRefused; break;
    default: return;
  }
  if (link.playSound != nullptr) link.playSound(sound);
}

void SaveLoadState::ControlDialogKeyboard(vrx::savedata::KeyboardDialogControlParam& keys) {
  if (link.readKeys != nullptr) link.readKeys(keys);
}

// ---- Settings

void SaveLoadState::ApplyDefaults() {
  systemDataReset = 1;
  pending_.Reset();
  // The stored copy takes the defaults as well, although nothing has been written yet, so that a
  // later SaveSystemData without force compares the current settings with these defaults.
  stored_ = pending_;
  manager_.ApplySystemData(pending_);
}

void SaveLoadState::StateReadSystemData(SaveLoadState* self, float) {
  // Even without an accessor the path leads through the load state, since that is where the
  // settings are marked as loaded.
  if (self->NoAccessor()) {
    self->machine_.ChangeState(kLoadSystemData);
    return;
  }
  if (self->FirstFrame()) {
    vrx::savedata::SystemDataDescription description;
    description.fileNumber = kSettingsFile;
    description.size = sizeof(SystemSaveData);
    description.icon = self->IconBytes(Manager::kIconSystem, &description.iconSize);
    description.title = TextOr("TXT_SAVEDATA_TITLE", "Tenvo the 1st");
    description.subtitle = TextOr("TXT_SYSTEM_SAVEDATA_SUB_TITLE", "SystemData");
    description.detail = TextOr("TXT_SYSTEM_SAVEDATA_DETAIL", "");
    self->accessor_->Setup(&description, 1);
    return;
  }
  // The outcome of Setup is not looked at here; the load state reads the file next and judges what
  // it finds.
  if (self->accessor_->IsIdle()) self->machine_.ChangeState(kLoadSystemData);
}

void SaveLoadState::StateLoadSystemData(SaveLoadState* self, float) {
  if (self->accessor_ == nullptr) {
    // Without a store of its own the game keeps the settings it was given.
    self->systemDataLoaded = 1;
    self->machine_.ChangeState(kIdle);
    return;
  }
  if (self->FirstFrame()) {
    // The file is read into pending_ and not into the manager's settings, so a file that fails the
    // checks below does not reach the settings in force.
    self->pending_ = SystemSaveData{};
    vrx::savedata::AccessRequest request;
    self->FillRequest(request, &self->pending_, sizeof(SystemSaveData));
    if (!self->accessor_->ReadFile(kSettingsFile, request)) self->Refused("the settings read");
    return;
  }
  if (!self->accessor_->IsIdle()) return;
  const AccessResult result = self->accessor_->GetResult();
  // A stored file that cannot be used is kept aside before the defaults are written over it.
  auto keepDamaged = [self] {
    vrx::savedata::AccessRequest request;
    self->FillRequest(request, nullptr, 0);
    self->accessor_->BackUpSystemFile(kSettingsFile, request);
  };
  // The order of these tests matters. A file that was never written arrives as zeros and has to be
  // recognised by its zero checksum before kind and version are compared, or it would be kept
  // aside and reported as damaged.
  if (result != vrx::savedata::kAccessSuccess) {
    // A missing file is no damage: there is nothing to keep aside.
    if (result != vrx::savedata::kAccessNoData) keepDamaged();
    self->ApplyDefaults();
    VRX_LOG(3, kMessageSystemDataLoadFailed);
  } else if (self->pending_.checksum == 0) {
    // No settings stored yet: the accessor reads a missing file as zeros.
    self->ApplyDefaults();
  } else if (self->pending_.kind != SystemSaveData::kKind || self->pending_.version != SystemSaveData::kVersion ||
             self->pending_.checksum != self->pending_.Checksum()) {
    keepDamaged();
    self->ApplyDefaults();
    VRX_LOG(3, kMessageSystemDataDamaged);
  } else {
    self->stored_ = self->pending_;
    self->manager_.ApplySystemData(self->pending_);
    VRX_LOG(0, kMessageSystemDataLoaded);
  }
  self->systemDataLoaded = 1;
  self->machine_.ChangeState(kIdle);
}

// Starts a write of the settings and returns without waiting for it. True means that the write has
// started or that none is needed; false means that one is still running, that there is no
// accessor, or that it refused. With `force` a freshly reset record is written in place of the
// manager's settings, and without any comparison.
bool SaveLoadState::SaveSystemData(bool force) {
  // The record being written is the accessor's until it reports back.
  if (writingSettings_) return false;
  if (force) {
    pending_.Reset();
  } else {
    pending_ = manager_.GetSystemData();
    pending_.kind = SystemSaveData::kKind;
    pending_.version = SystemSaveData::kVersion;
    pending_.checksum = pending_.Checksum();
    // The checksums are compared first as the cheap test; the bodies decide, since different
    // settings can share a checksum.
    const auto same = [this](const SystemSaveData& other) {
      return pending_.checksum == other.checksum && std::memcmp(pending_.body, other.body, sizeof pending_.body) == 0;
    };
    // Example: settings A could not be written, so failedSettings_ holds A. Further calls with A
    // return true here without touching the folder; once the player changes them to B, neither
    // copy matches and the write is tried again.
    if (same(stored_) || (settingsUnwritable && same(failedSettings_))) return true;
  }
  if (NoAccessor()) return false;
  vrx::savedata::AccessRequest request;
  FillRequest(request, &pending_, sizeof(SystemSaveData));
  request.icon = IconBytes(Manager::kIconSystem, &request.iconSize);
  request.detail.title = TextOr("TXT_SAVEDATA_TITLE", "Tenvo the 1st");
  request.detail.subtitle = TextOr("TXT_SYSTEM_SAVEDATA_SUB_TITLE", "SystemData");
  request.detail.detail = TextOr("TXT_SYSTEM_SAVEDATA_DETAIL", "");
  if (!accessor_->WriteFile(kSettingsFile, request)) {
    Refused("the settings write");
    return false;
  }
  writingSettings_ = true;
  VRX_LOG(0, kMessageSystemDataSaved);
  return true;
}

// ---- Dialogs

namespace {

constexpr SlotRange kManualSlots[] = {{0, SaveLoadState::kLastManualSlot, 1}};
// Clear data has a list of its own, used by the save dialog in saveMode 2, by the load dialog in
// loadMode 1 and by the clear-data search.
constexpr SlotRange kClearSlots[] = {{SaveLoadState::kFirstClearSlot, SaveLoadState::kLastClearSlot, 1}};
constexpr SlotRange kLoadableSlots[] = {{SaveLoadState::kAutoSaveSlot, SaveLoadState::kAutoSaveSlot, 1},
                                        {0, SaveLoadState::kLastManualSlot, 1},
                                        {SaveLoadState::kFirstChapterSlot, 174, 1}};
constexpr SlotRange kSearchedSlots[] = {{0, SaveLoadState::kLastManualSlot, 1},
                                        {SaveLoadState::kFirstChapterSlot, 179, 1},
                                        {SaveLoadState::kAutoSaveSlot, SaveLoadState::kAutoSaveSlot, 1}};

}  // namespace

// Drives one accessor operation across several updates. The first update resets started_ and, if
// the accessor is idle, calls begin at once; otherwise begin waits until the running operation has
// ended. Later updates wait for the accessor to become idle again and then call finish with its
// result. If begin returns false, finish follows in the same update with kAccessFailed. It is also
// called that way when there is no accessor, so a finish function has to cope with a null
// accessor_.
void SaveLoadState::RunOperation(const char* name, bool (*begin)(SaveLoadState*),
                                 void (*finish)(SaveLoadState*, AccessResult)) {
  if (FirstFrame()) {
    started_ = false;
    if (NoAccessor()) {
      finish(this, vrx::savedata::kAccessFailed);
      return;
    }
  }
  if (accessor_ == nullptr) return;
  if (!started_) {
    // An operation the accessor still runs (a settings write) ends first.
    if (!accessor_->IsIdle()) return;
    started_ = true;
    if (!begin(this)) {
      Refused(name);
      finish(this, vrx::savedata::kAccessFailed);
    }
    // The accessor is not asked for a result in the update that began the work, but from the next
    // one on.
    return;
  }
  if (accessor_->IsIdle()) finish(this, accessor_->GetResult());
}

// The bytes belong to the manager's icon resource and are not copied. An icon that is not there
// gives null and size 0, so the request goes out without one.
const void* SaveLoadState::IconBytes(uint32_t icon, uint64_t* size) const {
  const vrx::BinaryResource* resource = manager_.GetIcon(static_cast<Manager::Icon>(icon));
  *size = resource != nullptr ? resource->GetSize() : 0;
  return resource != nullptr ? resource->GetData() : nullptr;
}

// Runs beside the open save dialog, because a save can fail there without ending the dialog. A
// failure shows as a change in the accessor's count. The dialog's input is then held while the
// message window is up, so that a key pressed to close the text does not also act on the slot
// list.
void SaveLoadState::WatchDialogSaves() {
  if (dialogMessage_) {
    // If the link has gone, the message counts as closed, so the dialog's input is released and
    // not held for good.
    if (link.messageShowing != nullptr && link.messageShowing()) return;
    dialogMessage_ = false;
    accessor_->HoldDialogInput(false);
    return;
  }
  const uint32_t failures = accessor_->GetFailedSaveCount();
  if (failures == dialogFailuresSeen_) return;
  dialogFailuresSeen_ = failures;
  // Not queued: the text is shown right here over the dialog, and a queued copy would appear a
  // second time after it closed.
  ReportSaveFailure(accessor_->GetFailedSaveSlot(), false);
  const uint32_t key = vrx::ComputeNameHash(kTextSaveFailed);
  const char* text = datatable::Manager::FindText(key);
  if (text[0] == '\0') {
    MissingText(key, kTextSaveFailed);
  } else if (LinkPart(link.openMessage != nullptr && link.messageShowing != nullptr, 0x2, "message window")) {
    // The dialog stays open on the slot, under the text, until the player has read it.
    link.openMessage(text);
    accessor_->HoldDialogInput(true);
    dialogMessage_ = true;
  } else {
    VRX_LOG(2, "savedata: %s", text);
  }
}

void SaveLoadState::StateSaveDialog(SaveLoadState* self, float) {
  if (self->FirstFrame()) {
    // Relies on the accessor's count starting from 0 with the dialog; a count left from before
    // would be told as a new failure.
    self->dialogFailuresSeen_ = 0;
    self->dialogMessage_ = false;
  } else if (self->started_ && self->accessor_ != nullptr) {
    self->WatchDialogSaves();
  }
  self->RunOperation(
      "the save dialog",
      [](SaveLoadState* flow) {
        const bool clearData = flow->saveMode == 2;
        // BuildSaveImage accepts 0 and 1 and refuses other modes, so clear data (saveMode 2) is
        // built as a plain image of mode 0. The unchanged saveMode still chooses the subtitle
        // below.
        flow->manager_.BuildSaveImage(*flow->buffer_, flow->saveMode == 1 ? 1 : 0);
        uint64_t iconSize = 0;
        const void* icon = clearData ? flow->IconBytes(Manager::kIconClear, &iconSize)
                                     : flow->manager_.GetThumbnailPng(&iconSize);
        flow->FillSaveRequest(flow->saveMode, icon, iconSize);
        if (clearData) {
          flow->FillSlotList(kClearSlots, 1, 20, kSortBySlot, false, kInitialNewest);
        } else {
          flow->FillSlotList(kManualSlots, 1, 170, kSortBySlot, false, kInitialNewest);
        }
        // Hidden before the dialog is asked for. If the accessor refuses it, RunOperation still
        // calls the finish function, which brings the bars back.
        flow->HideScreenBars();
        return flow->accessor_->OpenSaveDialog(flow->DialogParam(false), &flow->slotList_);
      },
      [](SaveLoadState* flow, AccessResult result) {
        flow->dialogFinished = 1;
        flow->lastResult = result;
        flow->machine_.ChangeState(kIdle);
        flow->manager_.StoreTitleProgress();
        flow->RestoreScreenBars();
        // A save that failed as the dialog closed is told once it has gone.
        if (flow->accessor_ != nullptr && flow->accessor_->GetFailedSaveCount() != flow->dialogFailuresSeen_) {
          flow->dialogFailuresSeen_ = flow->accessor_->GetFailedSaveCount();
          flow->ReportSaveFailure(flow->accessor_->GetFailedSaveSlot(), true);
          // Takes the place of the idle state requested above, which has not been entered yet.
          flow->machine_.ChangeState(kShowMessages);
        }
      });
}

void SaveLoadState::StateLoadDialog(SaveLoadState* self, float) {
  self->RunOperation(
      "the load dialog",
      [](SaveLoadState* flow) {
        // The file lands in buffer_; the live image stays untouched until ValidateLoadedGame has
        // accepted what was read.
        flow->FillRequest(flow->accessor_->GetCurrentRequest(), flow->buffer_.get(), GameSaveData::kSize);
        if (flow->loadMode == 1) {
          flow->FillSlotList(kClearSlots, 1, 20, kSortBySlot, true, kInitialNewest);
        } else {
          flow->FillSlotList(kLoadableSlots, 3, 180, kSortBySlot, true, kInitialNewest);
        }
        flow->HideScreenBars();
        return flow->accessor_->OpenLoadDialog(flow->DialogParam(true), &flow->slotList_);
      },
      [](SaveLoadState* flow, AccessResult result) {
        // Silent, because leaving the dialog without a choice is no error to report.
        // dialogFinished is not set here: StateIdle sets it when it is entered, which after a
        // failed load is once the player has read the message.
        flow->FinishLoad(result, flow->loadMode, true);
        flow->RestoreScreenBars();
      });
}

void SaveLoadState::StateDeleteDialog(SaveLoadState* self, float) {
  self->RunOperation(
      "the delete dialog",
      [](SaveLoadState* flow) {
        flow->FillRequest(flow->accessor_->GetCurrentRequest(), nullptr, 0);
        flow->FillSlotList(kLoadableSlots, 3, 200, kSortBySlot, true, kInitialFirst);
        flow->HideScreenBars();
        return flow->accessor_->OpenDeleteDialog(flow->DialogParam(false), &flow->slotList_);
      },
      [](SaveLoadState* flow, AccessResult result) {
        flow->dialogFinished = 1;
        flow->lastResult = result;
        flow->machine_.ChangeState(kIdle);
        flow->RestoreScreenBars();
      });
}

void SaveLoadState::HideScreenBars() {
  screenBarsShown = 0;
  // Both functions are required before the bars are hidden, since bars without a way back would
  // stay hidden. The answer of hideScreenBars is kept and handed to restoreScreenBars later.
  if (LinkPart(link.hideScreenBars != nullptr && link.restoreScreenBars != nullptr, 0x40, "screen bars")) {
    screenBarsShown = link.hideScreenBars() ? 1 : 0;
  }
}

void SaveLoadState::RestoreScreenBars() {
  if (link.restoreScreenBars != nullptr) link.restoreScreenBars(screenBarsShown != 0);
}

// ---- Saves and loads without a dialog

void SaveLoadState::ShowIndicator() {
  // An indicator that is already fading in or shown is left alone, so a second save does not
  // restart its animation. From hidden or fading out it goes to the fade-in.
  if (savingIndicator != nullptr && indicator_.GetRequestedState() != 1 && indicator_.GetRequestedState() != 2) {
    indicator_.ChangeState(1);
  }
}

void SaveLoadState::ReportSaveFailure(int32_t slot, bool queue) {
  const char* reason = accessor_ != nullptr ? accessor_->GetWriteFailure() : "";
  VRX_LOG(3, kMessageSaveFailed, static_cast<int>(slot), reason[0] != '\0' ? reason : "the save did not start");
  ++saveFailures;
  failedSlot = slot;
  if (queue) QueueMessage(vrx::ComputeNameHash(kTextSaveFailed), kTextSaveFailed);
}

void SaveLoadState::FinishSave(SaveLoadState* flow, AccessResult result) {
  flow->lastResult = result;
  flow->manager_.StoreTitleProgress();
  // Without a store at all (logged once) there is nothing to tell the player.
  if (result == vrx::savedata::kAccessSuccess || flow->accessor_ == nullptr) {
    flow->machine_.ChangeState(kIdle);
    return;
  }
  // The state is read here to find the slot: an autosave goes to kAutoSaveSlot and does not use
  // requestedSlot, which may still name the slot of an earlier save.
  const bool autosave = flow->machine_.GetCurrentState() == kAutoSave;
  flow->ReportSaveFailure(autosave ? kAutoSaveSlot : flow->requestedSlot, true);
  flow->machine_.ChangeState(kShowMessages);
}

// Builds the image, fills the request around it and starts the save, in that order, since the
// request points at the finished image. The indicator appears only after the accessor has taken
// the save, so a refused one shows no sign of saving.
bool SaveLoadState::BeginSlotSave(int32_t imageMode, uint32_t icon, int32_t slot) {
  manager_.BuildSaveImage(*buffer_, imageMode);
  uint64_t iconSize = 0;
  const void* bytes = IconBytes(icon, &iconSize);
  FillSaveRequest(imageMode, bytes, iconSize);
  if (!accessor_->AutoSave(slot)) return false;
  ShowIndicator();
  return true;
}

void SaveLoadState::StateAutoSave(SaveLoadState* self, float) {
  if (self->FirstFrame()) {
    // Decided on the first update alone; a save that then waits for the accessor is not asked
    // about again. The flags come first, so the link is consulted only when they permit a save.
    // Without that link there is no autosave.
    const bool allowed = !scenario::GetFlag(kFlagNoSaveNow) && !scenario::GetFlag(kFlagNoAutoSave) &&
                         self->LinkPart(link.autoSaveAllowed != nullptr, 0x1, "autosave condition") &&
                         link.autoSaveAllowed();
    if (!allowed) {
      VRX_LOG(0, kMessageCannotAutoSave);
      self->machine_.ChangeState(kIdle);
      return;
    }
  }
  self->RunOperation(
      "the autosave",
      [](SaveLoadState* flow) { return flow->BeginSlotSave(0, Manager::kIconAuto, kAutoSaveSlot); },
      &SaveLoadState::FinishSave);
}

void SaveLoadState::StateSaveSlot(SaveLoadState* self, float) {
  self->RunOperation(
      "the chapter save",
      [](SaveLoadState* flow) { return flow->BeginSlotSave(1, Manager::kIconBackup, flow->requestedSlot); },
      &SaveLoadState::FinishSave);
}

// Loads slotToLoad without a dialog. Nothing is silent here: the slot was asked for by number, so
// missing data is reported to the player like other failures.
void SaveLoadState::StateLoadSlot(SaveLoadState* self, float) {
  self->RunOperation(
      "the slot load",
      [](SaveLoadState* flow) {
        flow->FillRequest(flow->accessor_->GetCurrentRequest(), flow->buffer_.get(), GameSaveData::kSize);
        return flow->accessor_->AutoLoad(flow->slotToLoad);
      },
      [](SaveLoadState* flow, AccessResult result) { flow->FinishLoad(result, 0, false); });
}

void SaveLoadState::FinishLoad(AccessResult result, int32_t mode, bool silent) {
  if (result == vrx::savedata::kAccessSuccess) {
    ValidateLoadedGame(*buffer_, mode);
    return;
  }
  // A cancelled dialog is recorded as a failed load too; `silent` spares the player the message
  // and does not change the result.
  lastResult = kResultLoadFailed;
  if (silent && (result == vrx::savedata::kAccessCancelled || result == vrx::savedata::kAccessNoData)) {
    machine_.ChangeState(kIdle);
    return;
  }
  QueueMessage(vrx::ComputeNameHash(kTextSaveDataIncorrect), kTextSaveDataIncorrect);
  machine_.ChangeState(kShowMessages);
}

namespace {

// Whether a fixed string field ends within its bytes.
template <uint32_t N>
bool Terminated(const char (&text)[N]) {
  // The length comes from the array type, so the search ends with the field; strlen would run on
  // past a field without a terminator.
  return std::memchr(text, '\0', N) != nullptr;
}

// What the game reads of a loaded image by index stays within its arrays.
bool IndicesInBounds(const GameSaveData& image) {
  if (image.currentPartyList >= kPartyListCount) return false;
  if (image.weeding.currentSlot >= WeedingRecord::kSlotCount) return false;
  // For the trail's 100 points a write index of 0 to 99 and a count of 0 to 100 pass. A full trail
  // has count 100, while an index of 100 would already lie past the last point.
  if (!image.positionTrail.IsValid()) return false;
  if (!Terminated(image.sceneName)) return false;
  uint32_t newest = 0;
  for (const MessageLogEntry& entry : image.messageLog) {
    if ((entry.flags & kMessageLogNewest) != 0) ++newest;
  }
  // An empty log has no newest entry and a used one has exactly one. With two, the end of the ring
  // could not be told.
  return newest <= 1;
}

}  // namespace

bool SaveLoadState::SceneLoadable(const GameSaveData& image) const {
  if (image.sceneName[0] == '\0') return false;
  // Without the content's word any named map is taken; the map load then reports a missing one.
  if (!LinkPart(link.mapExists != nullptr, 0x200, "map check")) return true;
  return link.mapExists(image.sceneName);
}

// Decides whether the image that was read may become the game's. The tests stop at the first
// failure, and their order matters: IndicesInBounds makes sure that the scene name ends within its
// field before SceneLoadable passes it on as a string. A kind of 7 or more is told as a wrong
// version, the other failures as incorrect data. On failure neither target image has been changed.
bool SaveLoadState::ValidateLoadedGame(const GameSaveData& image, int32_t mode) {
  const char* failure = nullptr;
  if (image.kind >= 7) {
    failure = kTextVersionIncorrect;
  } else if (image.version != GameSaveData::kVersion || image.checksum != image.Checksum() ||
             (image.sceneName[0] == 'a') || !IndicesInBounds(image) || !SceneLoadable(image)) {
    // An image whose map the content does not have would continue into an empty map, or none.
    failure = kTextSaveDataIncorrect;
  }
  if (failure != nullptr) {
    QueueMessage(vrx::ComputeNameHash(failure), failure);
    lastResult = kResultLoadFailed;
    machine_.ChangeState(kShowMessages);
    return false;
  }
  GameSaveData& target = mode == 1 ? manager_.GetCarriedImage() : manager_.GetLiveImage();
  // The caller may pass the target itself, and memcpy must not be given overlapping memory.
  if (&target != &image) std::memcpy(static_cast<void*>(&target), &image, sizeof(GameSaveData));
  // A matching checksum vouches for no value: the gauges everything reads stay in range.
  for (battle::Status& record : target.roster) record.ClampGauges();
  lastResult = kResultSuccess;
  machine_.ChangeState(kIdle);
  return true;
}

// ---- Searches

bool SaveLoadState::BeginSearch(const vrx::savedata::SlotRange* ranges, uint32_t count, uint32_t maxEntries) {
  FillRequest(accessor_->GetCurrentRequest(), nullptr, 0);
  FillSlotList(ranges, count, maxEntries, kSortByTime, false, kInitialFirst);
  // Emptied first, because the finish functions judge by the number of names and details, and
  // leftovers of an earlier search would pass for new finds.
  searchResult_.names.Clear();
  searchResult_.details.Clear();
  return accessor_->SearchSaveDataDir(&slotList_, &searchResult_);
}

void SaveLoadState::StateSearchLatest(SaveLoadState* self, float) {
  self->RunOperation(
      "the search", [](SaveLoadState* flow) { return flow->BeginSearch(kSearchedSlots, 3, 180); },
      [](SaveLoadState* flow, AccessResult result) {
        flow->lastResult = result;
        // Stays -1 when nothing was found. The accessor is tested as well, because without one
        // BeginSearch has not run and searchResult_ may still hold an older search.
        flow->foundSlot = -1;
        if (flow->accessor_ != nullptr && flow->searchResult_.names.GetCount() > 0) {
          // The slot is the number after the four characters of the prefix.
          const char* name = flow->searchResult_.names[0].CStr();
          int32_t slot = 0;
          if (std::strlen(name) > 4) {
            // Digits are taken until another character or the limit: 0172 after the prefix goes 0,
            // 1, 17, 172. The limit also prevents overflow, since 99999 is the largest value that
            // takes one more digit, giving at most 999999.
            for (const char* digit = name + 4; *digit >= '0' && *digit <= '9' && slot < 100000; ++digit) {
              slot = slot * 10 + (*digit - '0');
            }
          }
          flow->foundSlot = slot;
          if (flow->searchResult_.details.GetCount() > 0) flow->latestDetail = flow->searchResult_.details[0];
        }
        flow->machine_.ChangeState(kIdle);
      });
}

void SaveLoadState::StateSearchClearData(SaveLoadState* self, float) {
  // Cleared as the search begins, so that an earlier find does not outlast a search that finds
  // nothing. clearDetail is left as it was and counts only while this flag is set.
  if (self->FirstFrame()) self->clearDataFound = false;
  self->RunOperation(
      "the clear-data search", [](SaveLoadState* flow) { return flow->BeginSearch(kClearSlots, 1, 20); },
      [](SaveLoadState* flow, AccessResult result) {
        flow->lastResult = result;
        if (flow->accessor_ != nullptr && flow->searchResult_.details.GetCount() > 0) {
          flow->clearDataFound = true;
          flow->clearDetail = flow->searchResult_.details[0];
        }
        flow->machine_.ChangeState(kIdle);
      });
}

// ---- Messages, installer, idle

void SaveLoadState::QueueMessage(uint32_t keyHash, const char* key) {
  // A full queue drops the new message and keeps those that wait. The key is stored as a pointer,
  // so callers must pass a string that outlives the queue's use of it, such as a constant.
  if (messageCount_ >= kMessageQueueCapacity) return;
  messageKeys_[messageCount_] = key;
  messages_[messageCount_++] = keyHash;
}

void SaveLoadState::MissingText(uint32_t keyHash, const char* key) {
  // One report per text. When the list of reported hashes is full, a further one cannot be
  // remembered and is logged again whenever it comes up.
  for (uint32_t i = 0; i < missingTextCount_; ++i) {
    if (missingTexts_[i] == keyHash) return;
  }
  if (missingTextCount_ < kMissingTextCapacity) missingTexts_[missingTextCount_++] = keyHash;
  if (key != nullptr) {
    VRX_LOG(3, kMessageTextMissing, key);
  } else {
    char name[16];
    // Without a key name the hash stands in: 0x1A2B is written as 0x00001A2B, ten characters and a
    // terminator, which fit the 16 bytes.
    std::snprintf(name, sizeof name, "0x%08X", static_cast<unsigned>(keyHash));
    VRX_LOG(3, kMessageTextMissing, name);
  }
}

// Shows the queue's first message, waits until its window has closed, removes it and enters itself
// again for the next. The first update opens the window and later ones poll it. An empty text is
// reported and removed in the same update. Without a message window the text goes to the log and
// is removed on the next update.
void SaveLoadState::StateShowMessages(SaveLoadState* self, float) {
  if (self->messageCount_ == 0) {
    self->machine_.ChangeState(kIdle);
    return;
  }
  const bool window = self->LinkPart(link.openMessage != nullptr && link.messageShowing != nullptr, 0x2,
                                     "message window");
  if (self->FirstFrame()) {
    const char* text = datatable::Manager::FindText(self->messages_[0]);
    if (text[0] == '\0') {
      // No empty window: the key is told and the next text follows at once.
      self->MissingText(self->messages_[0], self->messageKeys_[0]);
    } else if (window) {
      link.openMessage(text);
      return;
    } else {
      VRX_LOG(2, "savedata: %s", text);
      return;
    }
  } else if (window && link.messageShowing()) {
    return;
  }
  // The count is at least 1 here, so the size cannot wrap below zero; with a single message
  // nothing is moved. Hashes and key names shift together, because an index refers to the same
  // message in both arrays.
  std::memmove(self->messages_, self->messages_ + 1, (self->messageCount_ - 1) * sizeof self->messages_[0]);
  std::memmove(self->messageKeys_, self->messageKeys_ + 1, (self->messageCount_ - 1) * sizeof self->messageKeys_[0]);
  --self->messageCount_;
  // Starting afresh gives the next message a first update of its own, in which its window is
  // opened.
  self->Request(self->messageCount_ > 0 ? kShowMessages : kIdle, true);
}

void SaveLoadState::StateWaitInstaller(SaveLoadState* self, float) {
  // Without the link the installer counts as finished, so the flow does not wait for an answer
  // that cannot come.
  if (link.installerBusy != nullptr && link.installerBusy()) return;
  self->machine_.ChangeState(kIdle);
}

void SaveLoadState::StateIdle(SaveLoadState* self, float) {
  // Entering idle marks the dialog as finished for those operations that do not set it themselves,
  // among them the load dialog.
  if (self->FirstFrame()) self->dialogFinished = 1;
}

// ---- The saving indicator

namespace {

void SetIndicatorAlpha(vrx::ui::Layout* layout, float alpha) {
  if (layout->root != nullptr) layout->root->alpha.Set(alpha);
}

float IndicatorAlpha(const vrx::ui::Layout* layout) {
  // A layout without a root reads as fully transparent: the fade-in then runs its whole time, and
  // the fade-out ends in its first update.
  return layout->root != nullptr ? layout->root->alpha.current : 0.0f;
}

}  // namespace

void SaveLoadState::IndicatorHidden(SaveLoadState* self, float) {
  if (self->indicator_.GetFramesInState() == 0) self->savingIndicator->visible = 0;
}

void SaveLoadState::IndicatorFadeIn(SaveLoadState* self, float dt) {
  if (self->indicator_.GetFramesInState() == 0) {
    self->savingIndicator->visible = 1;
    // Starts from the alpha the layout has now, so a fade-out that is interrupted turns back
    // without a jump. At alpha 0.5 the time starts at 0.5 * 0.2 = 0.1, and the other half of the
    // fade remains.
    self->indicatorTime_ = IndicatorAlpha(self->savingIndicator) * kIndicatorFadeTime;
    self->savingIndicator->PlayAnimationClip("loop");
  } else {
    self->indicatorTime_ += dt;
  }
  SetIndicatorAlpha(self->savingIndicator, std::min(self->indicatorTime_ / kIndicatorFadeTime, 1.0f));
  if (self->indicatorTime_ >= kIndicatorFadeTime) self->indicator_.ChangeState(2);
}

void SaveLoadState::IndicatorShown(SaveLoadState* self, float dt) {
  if (self->indicator_.GetFramesInState() == 0) self->indicatorTime_ = 0.0f;
  self->indicatorTime_ += dt;
  // Both conditions are needed: the minimum time keeps a quick save visible long enough to be
  // noticed, and the idle test keeps the indicator up through a long one.
  if (self->indicatorTime_ > kIndicatorMinimumTime && self->IsIdle()) self->indicator_.ChangeState(3);
}

void SaveLoadState::IndicatorFadeOut(SaveLoadState* self, float dt) {
  if (self->indicator_.GetFramesInState() == 0) {
    // The fade-in's rule reversed: at alpha 0.75 the time starts at 0.25 * 0.2 = 0.05, and the
    // line below gives 1 - 0.05 / 0.2 = 0.75 again.
    self->indicatorTime_ = (1.0f - IndicatorAlpha(self->savingIndicator)) * kIndicatorFadeTime;
  } else {
    self->indicatorTime_ += dt;
  }
  SetIndicatorAlpha(self->savingIndicator, std::max(1.0f - self->indicatorTime_ / kIndicatorFadeTime, 0.0f));
  if (self->indicatorTime_ >= kIndicatorFadeTime) self->indicator_.ChangeState(0);
}

}  // namespace tenvo::savedata

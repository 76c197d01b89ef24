/*
 * Starts and stops the store's SDK, routes its callbacks to the manager, and wraps saves in a
 * write batch. Initialize passes the manager as the context of the registrations, and RunCallbacks
 * pumps the queued events, whose static handlers cast that context back and call the matching
 * member. Statistics run as a cycle: a successful store requests them again, and a successful
 * receipt runs SyncAchievements, which may store once more. initialized_ gates the pump, the
 * synchronisation, the shutdown and new write batches.
 */
#include "core/store/steam/store_steam.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/store/store_write_batch.h"

namespace vrx::store::steam {
namespace {

// Reports a failed statistics request or store, naming the callback.
void LogStatsFailure(const char* callbackName, int32_t result) {
  if (result == plat::store::kResultNoConnection) {
    VRX_LOG(3, "Steam: %s failed. No network connection.", callbackName);
  } else {
    VRX_LOG(3, "Steam: %s failed. %d", callbackName, result);
  }
}

}  // namespace

CallbackListener::Callback::Callback(int32_t callbackId, plat::store::CallbackFunction function,
                                     void* context)
    : callbackId_(callbackId), context_(context) {
  plat::store::RegisterCallback(callbackId, function, context);
  registered_ = true;
}

CallbackListener::Callback::~Callback() {
  if (registered_) plat::store::UnregisterCallback(callbackId_, context_);
}

// The static handlers cast the context straight back to Manager*, so it must be passed as exactly
// that type.
CallbackListener::CallbackListener(Manager* manager)
    : overlayActivated_(plat::store::kCallbackOverlayActivated, &OnOverlayActivated, manager),
      userStatsReceived_(plat::store::kCallbackUserStatsReceived, &OnUserStatsReceived, manager),
      userStatsStored_(plat::store::kCallbackUserStatsStored, &OnUserStatsStored, manager) {}

void CallbackListener::OnOverlayActivated(void* context, const void* payload) {
  static_cast<Manager*>(context)->OnOverlayActivated(
      *static_cast<const plat::store::OverlayActivated*>(payload));
}

void CallbackListener::OnUserStatsReceived(void* context, const void* payload) {
  static_cast<Manager*>(context)->OnUserStatsReceived(
      *static_cast<const plat::store::UserStatsReceived*>(payload));
}

void CallbackListener::OnUserStatsStored(void* context, const void* payload) {
  static_cast<Manager*>(context)->OnUserStatsStored(
      *static_cast<const plat::store::UserStatsStored*>(payload));
}

Manager::~Manager() {
  if (initialized_) {
    plat::store::InputShutdown();
    plat::store::Shutdown();
    delete listener_;
    listener_ = nullptr;
    initialized_ = false;
  }
  achievements_.Clear();
}

bool Manager::Initialize() {
  if (initialized_) return true;
  if (plat::store::Init() != 0) {
    VRX_LOG(3, "SteamAPI_Init() failed.");
    return false;
  }
  // Each failure from here on undoes the steps before it and leaves initialized_ false, so the
  // destructor does not shut down a second time and Initialize can be called again.
  if (!plat::store::InputInit(false)) {
    VRX_LOG(3, "SteamInput()->Init() failed.");
    plat::store::Shutdown();
    return false;
  }
  listener_ = new (std::nothrow) CallbackListener(this);
  if (listener_ == nullptr) {
    plat::store::InputShutdown();
    plat::store::Shutdown();
    return false;
  }
  RequestUserStats();
  // No write batch may be left open from an earlier run; the save code opens its own.
  plat::store::EndFileWriteBatch();
  initialized_ = true;
  return true;
}

void Manager::RunCallbacks() {
  if (initialized_) plat::store::RunCallbacks();
}

void Manager::SyncAchievements() {
  if (!initialized_ || !plat::store::IsRunning() || achievements_.IsEmpty()) return;
  const trophy::AchievementRecord* completion = nullptr;
  // The completion record may stand anywhere in the list, so it is only remembered here and set
  // after the loop. With A achieved, completion C unset and B not achieved, the pass returns at B
  // and C stays unset; once B is achieved, the loop ends and C is set.
  for (const trophy::AchievementRecord& record : achievements_) {
    bool achieved = false;  // a failed query counts as not achieved
    plat::store::GetAchievement(record.apiName, &achieved);
    if (record.isCompletion) {
      // This ends the store-and-receive cycle: a receipt that finds the completion already
      // achieved writes nothing, so no further store follows.
      if (achieved) return;
      completion = &record;
    } else if (!achieved) {
      return;
    }
  }
  if (completion == nullptr) return;
  plat::store::SetAchievement(completion->apiName);
  plat::store::StoreStats();
}

void Manager::SetAchievementList(const trophy::AchievementRecord* records, uint32_t count) {
  achievements_.RemoveAll();
  // A null list or a failed reservation leaves the list empty, and SyncAchievements then returns
  // without touching the store.
  if (records != nullptr && achievements_.Reserve(count)) {
    for (uint32_t i = 0; i < count; ++i) achievements_.Add(records[i]);
  }
  SyncAchievements();
}

void Manager::OnOverlayActivated(const plat::store::OverlayActivated& event) {
  VRX_LOG(0, event.active ? "Steam overlay now active." : "Steam overlay now inactive.");
  overlayActive_ = event.active != 0;
  if (Input* input = Input::GetInstance()) input->Clear();
}

void Manager::OnUserStatsReceived(const plat::store::UserStatsReceived& event) {
  if (event.result == plat::store::kResultOk) {
    SyncAchievements();
  } else {
    LogStatsFailure("OnUserStatsReceived", event.result);
  }
}

void Manager::OnUserStatsStored(const plat::store::UserStatsStored& event) {
  if (event.result == plat::store::kResultOk) {
    RequestUserStats();
  } else {
    LogStatsFailure("OnUserStatsStored", event.result);
  }
}

void Manager::RequestUserStats() { plat::store::RequestUserStats(plat::store::GetUserId()); }

FileWriteBatch::FileWriteBatch() {
  const Manager* manager = Manager::GetInstance();
  // The destructor tests this stored answer, not the manager, so a batch skipped here is not ended
  // there.
  active_ = manager != nullptr && manager->IsInitialized();
  if (active_ && !plat::store::BeginFileWriteBatch()) VRX_LOG(3, "Steam: BeginFileWriteBatch failed.");
}

FileWriteBatch::~FileWriteBatch() {
  if (active_ && !plat::store::EndFileWriteBatch()) VRX_LOG(3, "Steam: EndFileWriteBatch failed.");
}

}  // namespace vrx::store::steam

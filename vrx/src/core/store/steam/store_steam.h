// The store platform manager: starts and stops the store's SDK, listens to its overlay and
// statistics callbacks, and keeps the game's achievement list so that the completion achievement
// is set on the store exactly when every other listed achievement is achieved there.
#pragma once

#include <cstdint>

#include "core/trophy/trophy_manager.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "platform/store/plat_store.h"

namespace vrx::store::steam {

class Manager;

// The store callbacks the manager listens to; each unregisters itself when destroyed.
class CallbackListener {
 public:
  explicit CallbackListener(Manager* manager);
  CallbackListener(const CallbackListener&) = delete;
  CallbackListener& operator=(const CallbackListener&) = delete;

 private:
  class Callback {
   public:
    Callback(int32_t callbackId, plat::store::CallbackFunction function, void* context);
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
    ~Callback();

   private:
    int32_t callbackId_;
    void* context_;
    bool registered_ = false;
  };

  static void OnOverlayActivated(void* context, const void* payload);
  static void OnUserStatsReceived(void* context, const void* payload);
  static void OnUserStatsStored(void* context, const void* payload);

  Callback overlayActivated_;
  Callback userStatsReceived_;
  Callback userStatsStored_;
};

class Manager : public Singleton<Manager> {
 public:
  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;
  // Shuts the store down when it was started.
  ~Manager() override;

  // Starts the store and its controller interface, registers the callbacks and asks for the
  // user's statistics. False, with the reason logged, when the store cannot start.
  bool Initialize();

  // The per-loop callback pump: runs the store's queued callbacks, only while started.
  void RunCallbacks();

  // Sets the completion achievement when every other listed achievement is achieved.
  void SyncAchievements();

  // Replaces the achievement list with a copy of `records`, then synchronises.
  void SetAchievementList(const trophy::AchievementRecord* records, uint32_t count);

  bool IsInitialized() const { return initialized_; }
  bool IsOverlayActive() const { return overlayActive_; }

 private:
  friend class CallbackListener;

  void OnOverlayActivated(const plat::store::OverlayActivated& event);
  void OnUserStatsReceived(const plat::store::UserStatsReceived& event);
  void OnUserStatsStored(const plat::store::UserStatsStored& event);
  void RequestUserStats();

  CallbackListener* listener_ = nullptr;
  bool initialized_ = false;
  bool overlayActive_ = false;
  Array<trophy::AchievementRecord> achievements_;
};

}  // namespace vrx::store::steam

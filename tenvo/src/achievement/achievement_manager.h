// The achievement manager: keeps the achievement counters (script global work 50 to 179) in step
// with the game state, unlocks the achievement rows whose counter reaches its threshold (one byte
// per row in the save data) and reports the platform achievements to the application and the
// trophy manager.
#pragma once

#include <cstdint>

#include "core/templates/vrx_singleton.h"

namespace tenvo::datatable {
struct AchievementTableData;
}
namespace tenvo::quest {
class QuestBook;
}
namespace tenvo::savedata {
class Manager;
}

namespace tenvo::achievement {

// The global works that count towards achievements.
inline constexpr int32_t kFirstWork = 50;
inline constexpr int32_t kLastWork = 179;
inline constexpr uint32_t kWorkCount = kLastWork - kFirstWork + 1;
// The work of the most mira held at once.
inline constexpr int32_t kWorkMostMira = 59;

// The platform achievements, in platform number order.
inline constexpr uint32_t kPlatformAchievementCount = 43;
inline constexpr uint32_t kPlatformCompletion = 2;

// Scenario flags the unlock rules read: unlocks are possible only while kFlagUnlocksEnabled is
// set; kFlagCarriedOver marks a game carried over from a cleared one.
inline constexpr uint32_t kFlagUnlocksEnabled = 300;
inline constexpr uint32_t kFlagCarriedOver = 305;

// CheckUnlocks mode bits.
inline constexpr uint32_t kCheckAllRows = 0x1;
inline constexpr uint32_t kCheckNoPlatformReport = 0x2;

inline constexpr char kMessageBadWork[] = "アチーブメントワーク番号が不正";
inline constexpr char kMessageNoUpdate[] = "アチーブメントワークの更新ができません";
inline constexpr char kMessageUnlocked[] = "アチーブメントアンロック(%s)";

class Manager : public vrx::Singleton<Manager> {
 public:
  // Recounts a work for a key (an item or character id, or 0); true when the key concerned it.
  using UpdateCallback = bool (*)(Manager* self, int32_t work, int32_t key);

  // What the manager reads of modules above it: the quest records and the copies of an item the
  // current party has equipped. The state that creates the manager connects them; unset, the
  // works that need them stay as they are and no item counts as equipped.
  struct Links {
    const quest::QuestBook* (*questBook)() = nullptr;
    uint32_t (*countEquippedInParty)(uint32_t itemId) = nullptr;
  };

  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Fills the callback table and hands the platform achievement list to the trophy manager.
  void Initialize();
  // Tells the manager of items and mira added to the save data.
  static void ConnectSaveData(savedata::Manager& save);

  // Runs the work's callback, clamps the work and checks the unlocks (of this work; without
  // platform reports when the key did not concern the work). Works outside 50..179 and works
  // without a callback are logged and ignored.
  void UpdateWork(int32_t work, int32_t chrId);
  // Raises the work to `value` when that is larger, clamps it and checks its unlocks.
  void SetWorkMax(int32_t work, int32_t value);
  // Lowers the work to its row's maximum when it is above it.
  void ClampWork(int32_t work);
  // Unlocks the rows of `work` (every row with kCheckAllRows) that reached their threshold, and
  // reports the completion achievement when no needed row is left.
  void CheckUnlocks(int32_t work, uint32_t mode);
  // Whether the achievement screens show the row.
  bool IsRowVisible(const datatable::AchievementTableData& row) const;
  // Whether the item is owned or equipped by the current party.
  bool HasCollectedItem(uint32_t itemId) const;

  // While set, reached achievements are also reported to the platform. Set at creation.
  bool IsPlatformReportEnabled() const { return platformReport_; }
  void SetPlatformReportEnabled(bool on) { platformReport_ = on; }

  // Reports a platform achievement to the application, then to the trophy manager; a load from
  // save data reports those the save holds again.
  void ReportPlatform(uint32_t number) const;

  Links links;

 private:
  UpdateCallback callbacks_[kWorkCount] = {};
  bool platformReport_ = true;
};

// The work's integer: a tagged integer, a float truncated, anything else 0.
int32_t ReadWork(int32_t work);
// Stores the integer as a tagged integer.
void WriteWork(int32_t work, int32_t value);

}  // namespace tenvo::achievement

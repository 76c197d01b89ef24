// The quest report: the screen a script opens when the player reports quests at the bracer guild.
// It shows each reported quest in turn, pays its mira, marks it reported, counts its bracer points
// into the rank meter, runs a rank-up with the rank's reward item whenever the meter fills, and
// lets the player look at the rank list before closing. The quest manager owns it; the field
// update steps it each frame and deletes it once it has reached its final state. The layouts are
// loaded as UI templates 81 and 93; without layout instances the report still runs its states.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::quest {

class Manager;

class Report {
 public:
  enum State : int32_t {
    kStateIdle = 0,
    kStateLoad = 1,
    kStateOpen = 2,
    kStateQuest = 3,
    kStatePoints = 4,
    kStateRankUp = 5,
    kStateRankShown = 6,
    kStateRankMove = 7,
    kStateReward = 8,
    kStateWaiting = 9,
    kStateRankList = 10,
    kStateClose = 11,
    kStateDone = 12,
    kStateVoice = 13,
    kStateCount = 14,
  };
  // Voice cases of "system.PlayReportVoice".
  enum VoiceCase : int32_t {
    kVoiceNothing = 0,
    kVoiceReports = 1,
    kVoiceRankUp = 2,
    kVoiceReward = 3,
    kVoiceClosing = 4,
  };
  static constexpr int32_t kReportLayoutId = 81;
  static constexpr int32_t kRankUpLayoutId = 93;
  // The style that closes without the closing voice.
  static constexpr int32_t kStyleQuiet = 2;
  // The extended action that opens the rank list.
  static constexpr int32_t kActionRankList = 75;
  // Set when the report closes; the quest refresh clears it.
  static constexpr uint32_t kFlagReportClosed = 382;

  // The named quests (ids of 256 or more left out by the caller) are marked listed.
  Report(Manager* quests, int32_t style, const uint32_t* named, uint32_t count);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Requests the load state.
  void Open();
  void Update(float dt);
  int32_t GetState() const { return machine_.GetCurrentState(); }

  int32_t GetStyle() const { return style_; }
  bool IsNamed() const { return named_; }
  bool HasReports() const { return hasReports_; }
  // The quests shown, in order: the named ones, or those found ready to report.
  const vrx::Array<uint32_t>& GetQuests() const { return named_ ? namedQuests_ : listedQuests_; }
  uint32_t GetIndex() const { return index_; }
  int32_t GetShownRank() const { return shownRank_; }
  int32_t GetPoints() const { return counter_.current; }
  int32_t GetSpan() const { return span_; }
  float GetFill() const { return fill_.current; }
  int32_t GetTotalShown() const { return totalShown_; }
  vrx::ui::Layout* GetReportLayout() const { return reportLayout_; }
  vrx::ui::Layout* GetRankUpLayout() const { return rankUpLayout_; }

  // The reward's "unit" stands this far right of its number's last digit: x = digits x 20 - 145.
  static float UnitX(int32_t mira);

 private:
  // Written by the loading job, which may outlive the report at shut-down.
  struct Loading {
    std::atomic<uint8_t> loaded{0};
    bool reportRegistered = false;
    bool rankUpRegistered = false;
  };

  static void StateLoad(Report* self, float dt);
  static void StateOpen(Report* self, float dt);
  static void StateQuest(Report* self, float dt);
  static void StatePoints(Report* self, float dt);
  static void StateRankUp(Report* self, float dt);
  static void StateRankShown(Report* self, float dt);
  static void StateRankMove(Report* self, float dt);
  static void StateReward(Report* self, float dt);
  static void StateWaiting(Report* self, float dt);
  static void StateRankList(Report* self, float dt);
  static void StateClose(Report* self, float dt);
  static void StateVoice(Report* self, float dt);

  // The items the report fills, found once the layouts are there; null where a layout lacks one.
  struct Items {
    vrx::ui::Item* title = nullptr;
    vrx::ui::Item* requester = nullptr;
    vrx::ui::Item* points = nullptr;
    vrx::ui::Item* add = nullptr;
    vrx::ui::Item* addEnd = nullptr;
    vrx::ui::Item* addNumber = nullptr;
    vrx::ui::Item* mira = nullptr;
    vrx::ui::Item* unit = nullptr;
    vrx::ui::Item* rankName = nullptr;
    vrx::ui::Item* child = nullptr;
    vrx::ui::Item* parent = nullptr;
    vrx::ui::Item* meter = nullptr;
    vrx::ui::Item* next = nullptr;
    vrx::ui::Item* max = nullptr;
    vrx::ui::Item* total = nullptr;
    vrx::ui::Item* help = nullptr;
    vrx::ui::Item* rankCell = nullptr;
    vrx::ui::Item* effectPoint = nullptr;
  };

  bool IsEntry() const { return machine_.GetFramesInState() == 0; }
  static void RegisterLayouts(Loading* loading);
  void BindItems();
  void ShowMeter();
  // Trophy 3 once the bracer rank has reached the top.
  void ReportTopRank(int32_t rank) const;
  void BuildScreen();
  uint32_t CurrentQuest() const;
  void ShowQuest(uint32_t quest, bool pay);
  void SetupRankMeter();
  void CountPoints();
  void PushVoice(int32_t voiceCase);
  void PlayClip(vrx::ui::Layout* layout, const char* name);
  bool IsClipPlaying(vrx::ui::Layout* layout, const char* name) const;

  Manager* quests_;
  vrx::StateMachine<Report, kStateCount> machine_;
  Items items_;
  vrx::ui::Layout* reportLayout_ = nullptr;
  vrx::ui::Layout* rankUpLayout_ = nullptr;
  std::shared_ptr<Loading> loading_ = std::make_shared<Loading>();
  bool WasReportedBefore(uint32_t quest) const;
  vrx::Array<uint32_t> namedQuests_;
  // Named quests reported before this report: shown, but they pay and count nothing again.
  vrx::Array<uint32_t> reportedBefore_;
  vrx::Array<uint32_t> listedQuests_;
  int32_t style_ = 0;
  int32_t voiceCase_ = kVoiceNothing;
  int32_t rank_ = 0;
  int32_t shownRank_ = 0;
  int32_t totalShown_ = 0;
  uint32_t index_ = 0;
  int32_t lastPaidIndex_ = -1;
  vrx::TweenInt counter_;
  vrx::Tween<float> fill_;
  int32_t span_ = 0;
  int32_t pointsToAdd_ = 0;
  bool named_ = false;
  bool hasReports_ = false;
  bool nextRankExists_ = true;
  bool stampPlayed_ = false;
};

// Reward items are held in the save image's item counts, which end below this id.
inline constexpr uint32_t kFirstBadRewardItem = 5000;
inline constexpr char kMessageBadRewardItem[] = "不正なアイテムIDでセーブデータにアクセスしようとしています(%d)";
inline constexpr char kMessageReportLayoutMissing[] = "quest::Report: the layout %d could not be made";

}  // namespace tenvo::quest

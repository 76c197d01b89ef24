// The full-screen day calendar that story scripts show when time passes: a column of nine day
// cells rolls from a start date to a target date over "layout/calender.lay", two month panels flip
// as the roll crosses a month boundary, optional labels name the start and target dates, and the
// calendar fades out after a pause. The game UI manager steps it every frame and deletes it once
// it has released its layout (state 7 or 8).
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
}  // namespace vrx::ui

namespace tenvo {
struct ASyncLoadRequest;
}

namespace tenvo::ui {

// The year a calendar of year 0 runs in.
inline constexpr int32_t kCalenderDefaultYear = 1208;

class Calender {
 public:
  enum State : int32_t {
    kStateIdle = 0,
    kStateLoad = 1,
    kStateOpen = 2,
    kStateRoll = 3,
    kStateCheck = 4,
    kStateHold = 5,
    kStateFadeOut = 6,
    kStateRelease = 7,
    kStateDone = 8,
    kStateCount = 9,
  };
  static constexpr int32_t kLayoutId = 76;
  static constexpr const char* kLayoutPath = "layout/calender.lay";
  static constexpr int32_t kCellCount = 9;
  static constexpr int32_t kPanelCount = 2;
  static constexpr float kCellPitch = 153.0f;
  static constexpr float kCentreY = 888.0f;
  static constexpr float kSecondsPerDay = 0.275f;
  static constexpr float kMinSeconds = 1.25f;
  static constexpr float kMaxSeconds = 4.0f;
  static constexpr float kHoldSeconds = 2.0f;
  static constexpr int32_t kNoLabel = -1;

  struct DayCell {
    int32_t month = 0;
    int32_t day = 0;
    int32_t weekday = 0;
    bool arrived = false;
    vrx::ui::Item* item = nullptr;  // "day%d", not owned
  };
  struct MonthPanel {
    int32_t month = 0;
    int32_t year = 0;
    vrx::ui::Item* item = nullptr;  // "month%d", not owned
  };

  Calender();
  // Releases a layout instance and a load request still held.
  ~Calender();
  Calender(const Calender&) = delete;
  Calender& operator=(const Calender&) = delete;

  // Rolls from month/day to targetMonth/targetDay (years of 0 are 1208); a label of -1 shows
  // none. Refused with "カレンダーを多重起動しています。" while running, and with a message for a
  // month outside 1..12 or a day outside the month: both change nothing.
  bool Open(int32_t month, int32_t day, int32_t startLabel, int32_t targetMonth, int32_t targetDay,
            int32_t targetLabel, int32_t x, int32_t year, int32_t targetYear);
  // One frame of the state machine, then dt is added to the time spent in the state.
  void Update(float dt);
  int32_t GetState() const { return stateMachine_.GetCurrentState(); }
  // Asks for the release state on the next update (the UI manager's reset).
  void RequestRelease() { stateMachine_.ChangeState(kStateRelease); }
  int32_t GetRequestedState() const { return stateMachine_.GetRequestedState(); }
  // The layout is released: the owner deletes the calendar.
  bool IsClosed() const { return GetState() == kStateRelease || GetState() == kStateDone; }

  // The calendar's own dates: twelve months of 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 days,
  // no leap years. Months outside 1..12 have no days.
  static int32_t GetMonthLength(int32_t month);
  // (day of the year + year - 1206) mod 7, in 0..6.
  static int32_t GetWeekday(int32_t year, int32_t month, int32_t day);
  static bool IsHoliday(int32_t month, int32_t day);

  // The day the roll starts from and the one it rolls to.
  int32_t GetStartMonth() const { return month_; }
  int32_t GetStartDay() const { return day_; }
  int32_t GetTargetMonth() const { return targetMonth_; }
  int32_t GetTargetDay() const { return targetDay_; }
  int32_t GetDayOffset() const { return dayOffset_; }
  bool IsBackward() const { return backward_; }
  int32_t GetYear() const { return year_; }
  int32_t GetTargetYear() const { return targetYear_; }
  int32_t GetStartWeekday() const { return startWeekday_; }
  int32_t GetCentreCell() const { return centreCell_; }
  const vrx::Tween<float>& GetScroll() const { return scroll_; }
  const DayCell& GetCell(int32_t i) const { return cells_[i]; }
  const MonthPanel& GetPanel(int32_t i) const { return panels_[i]; }
  vrx::ui::Layout* GetLayout() const { return layout_; }

 private:
  static void StateIdle(Calender* self, float dt);
  static void StateLoad(Calender* self, float dt);
  static void StateOpen(Calender* self, float dt);
  static void StateRoll(Calender* self, float dt);
  static void StateCheck(Calender* self, float dt);
  static void StateHold(Calender* self, float dt);
  static void StateFadeOut(Calender* self, float dt);
  static void StateRelease(Calender* self, float dt);
  static void StateDone(Calender* self, float dt);

  bool IsEntry() const { return stateMachine_.GetFramesInState() == 0; }
  // Logs why the layout could not be had and goes to the release.
  void FailLoad(const char* reason);
  void ReleaseResources();
  void SetupView();
  void UpdatePanel(MonthPanel& panel);
  void StepCell(DayCell& cell, int32_t days);
  // The roll of one frame; true once the scroll has finished.
  bool Roll(float dt, bool firstFrame);
  void MoveCells(float delta);
  void Arrive();
  bool HasPassedCentre(const DayCell& cell) const;
  // Plays the clip from time 0 on the state's first frame; true once it no longer plays (a
  // missing clip counts as finished).
  bool PlayClip(const char* name);

  vrx::StateMachine<Calender, kStateCount> stateMachine_;
  vrx::ui::Layout* layout_ = nullptr;    // owned instance of layout 76
  ASyncLoadRequest* request_ = nullptr;  // handed back to the loader at the release
  vrx::Tween<float> scroll_;
  DayCell cells_[kCellCount];
  MonthPanel panels_[kPanelCount];
  bool backward_ = false;
  int32_t year_ = 0;
  int32_t targetYear_ = 0;
  int32_t month_ = 0;
  int32_t day_ = 0;
  int32_t startLabel_ = kNoLabel;
  int32_t targetMonth_ = 0;
  int32_t targetDay_ = 0;
  int32_t targetLabel_ = kNoLabel;
  int32_t startWeekday_ = 0;
  int32_t currentMonth_ = 0;
  int32_t currentDay_ = 0;
  int32_t dayOffset_ = 0;
  int32_t centreCell_ = 0;
  float appliedScroll_ = 0.0f;
  float x_ = 0.0f;
  // Found at the view set-up; null when the layout lacks them.
  vrx::ui::Sprite* startLabelSprite_ = nullptr;
  vrx::ui::Sprite* targetLabelSprite_ = nullptr;
};

}  // namespace tenvo::ui

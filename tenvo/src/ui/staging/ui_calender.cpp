/*
 * Plays the day calendar from a start date to a target date. Open checks the dates, counts the
 * days between them and sets up one scroll tween; Update then steps the states from load through
 * open, roll, check, hold and fade-out to release. SetupView binds the cells and panels to the
 * loaded layout before the roll uses them. During the roll, MoveCells shifts the cells by each
 * frame's share of the scroll and gives a cell that leaves one end a date nine days on, while
 * Arrive follows the date at the centre and swaps the month panels. ReleaseResources hands back
 * the layout and the load request, both at the end and on destruction.
 */
#include "ui/staging/ui_calender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "shell/shell_async_loader.h"

namespace tenvo::ui {
namespace {

constexpr int32_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t kWeekdayBaseYear = 1206;
constexpr int32_t kTopCellOffset = 5;  // the start date's cell, counted from the top cell
constexpr uint32_t kGroupMask = 1;

// The roll's geometry in layout units: the column wraps by its nine cells.
constexpr float kWrapDistance = 1377.0f;
// The wrap limits lie four cell pitches from the centre: 888 - 4 * 153 = 276 and 888 + 4 * 153 =
// 1500. A change of pitch or centre must be carried over here.
constexpr float kForwardWrapY = 276.0f;
constexpr float kBackwardWrapY = 1500.0f;
constexpr float kWrappedCellX = 634.0f;
constexpr float kArrivalBand = 0.01f;
// One pitch of 153 to either side of the centre at 888. A cell changes size between these two
// lines.
constexpr float kAboveCentreY = 735.0f;
constexpr float kBelowCentreY = 1041.0f;
constexpr float kCentreScale = 0.5f;
constexpr float kSideScale = 0.333f;
// The centre scale minus the side scale, 0.5 - 0.333, so the size blend meets both ends without a
// jump.
constexpr float kScaleRange = 0.167f;

// Month panel flips.
constexpr float kPanelRestY = 782.0f;
// A new month enters from 57 units to one side of its rest position at 782, the same side from
// which the days come in that direction.
constexpr float kPanelForwardFromY = 839.0f;
constexpr float kPanelBackwardFromY = 725.0f;
constexpr float kPanelFlipSeconds = 0.4f;
constexpr float kPanelHideSeconds = 0.1f;
constexpr float kLabelFadeSeconds = 0.4f;
constexpr float kFadeOutSeconds = 0.2f;

// The glyph atlas of the layout's texture.
constexpr float kDigitX = 704.0f;
constexpr float kDigitPitchX = 64.0f;
constexpr float kDigitPitchY = 86.0f;
constexpr float kYearX = 704.0f;
constexpr float kYearPitch = 112.0f;
constexpr float kMonthNameY = 320.0f;
constexpr float kMonthNamePitch = 40.0f;
constexpr float kLabelY = 800.0f;
constexpr float kLabelPitch = 48.0f;
constexpr float kTensAdvance = 64.0f;
constexpr float kSingleDigitAdvance = 32.0f;

const vmath::Vector3 kRed(1.0f, 0.0f, 0.0f);
const vmath::Vector3 kBlue(0.0f, 0.0f, 1.0f);
const vmath::Vector3 kBlack(0.0f, 0.0f, 0.0f);

// The % operator keeps the sign of a negative value, so 7 is added before the second remainder.
// For -2 the steps are -2, 5, 5.
int32_t Mod7(int32_t value) { return ((value % 7) + 7) % 7; }

// Both helpers wrap within the year and carry no year change; the month panels handle their year
// in UpdatePanel.
int32_t NextMonth(int32_t month) { return month >= 12 ? 1 : month + 1; }
int32_t PreviousMonth(int32_t month) { return month <= 1 ? 12 : month - 1; }

// Counts from 1: 1 March is 31 + 28 + 1 = 60.
int32_t DayOfYear(int32_t month, int32_t day) {
  int32_t days = day;
  for (int32_t m = 1; m < month && m <= 12; ++m) days += kMonthLengths[m - 1];
  return days;
}

// A month outside 1..12 has length 0, so every day in it is refused.
bool IsDate(int32_t month, int32_t day) { return day >= 1 && day <= Calender::GetMonthLength(month); }

// A null parent gives null, so lookups can be chained through items that the layout lacks.
vrx::ui::Item* FindBelow(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// The type hash is compared before the cast, because a name may belong to an item of another kind.
vrx::ui::Sprite* AsSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                              : nullptr;
}

vrx::ui::Sprite* FindSprite(vrx::ui::Item* parent, const char* name) { return AsSprite(FindBelow(parent, name)); }

// The digits stand in rows of five. Digit 7 is column 2 of row 1, so x is 704 + 2 * 64 = 832 and y
// is 86.
void SetDigitGlyph(vrx::ui::Sprite* sprite, int32_t digit) {
  if (sprite == nullptr) return;
  sprite->textureRect.x = kDigitX + kDigitPitchX * static_cast<float>(digit % 5);
  sprite->textureRect.y = kDigitPitchY * static_cast<float>(digit / 5);
}

// The number in the item's "month_num_10place" (tens) and "month_num" (units) sprites. A day cell
// drops a leading zero and moves its units digit to where the pair is centred.
void ShowNumber(vrx::ui::Item* item, int32_t number, bool dayCell) {
  vrx::ui::Sprite* tens = FindSprite(item, "month_num_10place");
  vrx::ui::Sprite* units = FindSprite(item, "month_num");
  const int32_t tensDigit = number / 10;
  SetDigitGlyph(units, number % 10);
  SetDigitGlyph(tens, tensDigit);
  if (tens != nullptr && units != nullptr) {
    // The tens sprite takes over the units sprite's z and w, so both cut a piece of the same size
    // from the atlas.
    tens->textureRect.z = units->textureRect.z;
    tens->textureRect.w = units->textureRect.w;
  }
  if (!dayCell || tens == nullptr || units == nullptr) return;
  // The offset is measured from the tens sprite, which keeps its place even when hidden, so
  // repeated calls do not drift. At scale 0.5, day 17 puts the units 32 units along and day 7 puts
  // them 16 along.
  const float advance = (tensDigit != 0 ? kTensAdvance : kSingleDigitAdvance) * units->scale.target.x;
  tens->SetHidden(tensDigit == 0);
  units->translation.Set(tens->translation.current + vmath::Vector3(advance, 0.0f, 0.0f));
}

// Picks one 48-unit strip of the atlas: row 2 starts at 800 + 96 = 896. Callers test for kNoLabel
// first, so -1 does not arrive here as a row.
void SetLabelRow(vrx::ui::Sprite* label, int32_t row) {
  if (label == nullptr) return;
  label->textureRect.y = kLabelY + kLabelPitch * static_cast<float>(row);
  label->SetHidden(false);
}

}  // namespace

Calender::Calender() {
  stateMachine_.user = this;
  stateMachine_.states[kStateIdle] = StateIdle;
  stateMachine_.states[kStateLoad] = StateLoad;
  stateMachine_.states[kStateOpen] = StateOpen;
  stateMachine_.states[kStateRoll] = StateRoll;
  stateMachine_.states[kStateCheck] = StateCheck;
  stateMachine_.states[kStateHold] = StateHold;
  stateMachine_.states[kStateFadeOut] = StateFadeOut;
  stateMachine_.states[kStateRelease] = StateRelease;
  stateMachine_.states[kStateDone] = StateDone;
  stateMachine_.Reset(kStateIdle);
}

Calender::~Calender() { ReleaseResources(); }

int32_t Calender::GetMonthLength(int32_t month) { return month >= 1 && month <= 12 ? kMonthLengths[month - 1] : 0; }

// A year of 365 days is 52 weeks and one day, so each year moves the weekday on by one. For 13
// March 1208 this is 72 + 2 = 74, which leaves 4.
int32_t Calender::GetWeekday(int32_t year, int32_t month, int32_t day) {
  return Mod7(DayOfYear(month, day) + year - kWeekdayBaseYear);
}

// These dates are painted red like weekday 0, whatever the year.
bool Calender::IsHoliday(int32_t month, int32_t day) { return (month == 2 && day == 27) || (month == 3 && day == 13); }

bool Calender::Open(int32_t month, int32_t day, int32_t startLabel, int32_t targetMonth, int32_t targetDay,
                    int32_t targetLabel, int32_t x, int32_t year, int32_t targetYear) {
  // The requested state is tested, so a change that is still pending counts as running too. The
  // done state does not lead back to idle, so one calendar plays one roll.
  if (stateMachine_.GetRequestedState() != kStateIdle) {
    VRX_LOG(3, "カレンダーを多重起動しています。");
    return false;
  }
  // The walk below only ends on a date of the calendar.
  if (!IsDate(month, day) || !IsDate(targetMonth, targetDay)) {
    VRX_LOG(3, "ui::Calender: %d/%d to %d/%d is not a roll between two dates of the calendar", month, day,
            targetMonth, targetDay);
    return false;
  }
  month_ = month;
  day_ = day;
  startLabel_ = startLabel;
  targetMonth_ = targetMonth;
  targetDay_ = targetDay;
  targetLabel_ = targetLabel;
  x_ = static_cast<float>(x);
  // The default year is filled in first, because the direction below compares the two years.
  year_ = year != 0 ? year : kCalenderDefaultYear;
  targetYear_ = targetYear != 0 ? targetYear : kCalenderDefaultYear;
  // The year decides before month and day do: 30 December 1208 to 2 January 1209 runs forward,
  // though January is the smaller month.
  backward_ = targetYear_ < year_ ||
              (targetYear_ == year_ && (targetMonth < month || (targetMonth == month && targetDay < day)));

  // Day by day, ignoring the years.
  currentMonth_ = month;
  currentDay_ = day;
  dayOffset_ = 0;
  int32_t walkMonth = month;
  int32_t walkDay = day;
  // Stops at the first match of month and day, so it takes at most 364 steps. From 30 December
  // forward to 2 January it counts 3, and a backward walk counts below zero.
  while (walkMonth != targetMonth || walkDay != targetDay) {
    if (backward_) {
      if (--walkDay <= 0) {
        walkMonth = PreviousMonth(walkMonth);
        walkDay = GetMonthLength(walkMonth);
      }
      --dayOffset_;
    } else {
      if (++walkDay > GetMonthLength(walkMonth)) {
        walkMonth = NextMonth(walkMonth);
        walkDay = 1;
      }
      ++dayOffset_;
    }
  }

  scroll_ = vrx::Tween<float>{};
  // The sign of the offset gives the scroll its direction. Three days are 459 units, and their
  // 0.825 seconds are raised to 1.25; ten days take 2.75 seconds; thirty would take 8.25 and are
  // cut to 4.
  scroll_.target = static_cast<float>(dayOffset_) * kCellPitch;
  scroll_.duration =
      std::clamp(static_cast<float>(std::abs(dayOffset_)) * kSecondsPerDay, kMinSeconds, kMaxSeconds);
  scroll_.easing = vrx::kEasingCosineInOut;
  appliedScroll_ = 0.0f;
  centreCell_ = kTopCellOffset;
  startWeekday_ = GetWeekday(year_, month, day);
  stateMachine_.Reset(kStateLoad);
  return true;
}

void Calender::Update(float dt) {
  stateMachine_.Update(dt);
  stateMachine_.stateCounter += dt;
}

// Runs from the release state and again from the destructor; clearing each pointer makes the
// second call do nothing. The cell, panel and label pointers refer to items of the layout, so they
// are dropped together with it.
void Calender::ReleaseResources() {
  if (layout_ != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout_);
    layout_ = nullptr;
  }
  if (request_ != nullptr) {
    if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(request_);
    request_ = nullptr;
  }
  startLabelSprite_ = nullptr;
  targetLabelSprite_ = nullptr;
  for (DayCell& cell : cells_) cell.item = nullptr;
  for (MonthPanel& panel : panels_) panel.item = nullptr;
}

// Leads through the release state, so that a request or layout already obtained is handed back.
// Callers return right after it.
void Calender::FailLoad(const char* reason) {
  VRX_LOG(3, "ui::Calender: %s is not there (%s); the calendar closes", kLayoutPath, reason);
  stateMachine_.ChangeState(kStateRelease);
}

bool Calender::PlayClip(const char* name) {
  // Without a layout the clip counts as finished, so the calling state moves on.
  if (layout_ == nullptr) return true;
  if (IsEntry()) {
    layout_->SetAnimationClipTime(name, 0.0f);
    layout_->PlayAnimationClip(name);
  }
  return !layout_->IsAnimationClipPlaying(name);
}

void Calender::StateIdle(Calender*, float) {}

void Calender::StateLoad(Calender* self, float) {
  if (self->IsEntry()) {
    ASyncLoader* loader = ASyncLoader::GetInstance();
    self->request_ = loader != nullptr ? loader->LoadLayout(kLayoutPath, kLayoutId) : nullptr;
    if (self->request_ == nullptr) {
      self->FailLoad("no load request");
      return;
    }
  }
  // Polled each frame. The request's state is read once the finished flag is set, and it is still
  // needed then, because a failed load finishes as well.
  if (self->request_ == nullptr || self->request_->finished.load() == 0) return;
  if (self->request_->state.load() != ASyncLoadRequest::kLoaded) {
    self->FailLoad("the load did not finish");
    return;
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The request is kept after the layout instance exists and goes back to the loader in
  // ReleaseResources.
  self->layout_ = ui != nullptr ? ui->CreateLayout(self->request_->layoutId, kGroupMask, true) : nullptr;
  if (self->layout_ == nullptr || self->layout_->root == nullptr) {
    self->FailLoad("no layout instance");
    return;
  }
  self->layout_->root->SetHidden(false);
  self->stateMachine_.ChangeState(kStateOpen);
}

void Calender::StateOpen(Calender* self, float) {
  // The dates and labels must be in place before the opening clip starts, or its first frame would
  // show the layout's own contents.
  if (self->IsEntry()) self->SetupView();
  if (self->PlayClip(self->backward_ ? "open_past" : "open")) self->stateMachine_.ChangeState(kStateRoll);
}

void Calender::StateRoll(Calender* self, float dt) {
  if (self->Roll(dt, self->IsEntry())) self->stateMachine_.ChangeState(kStateCheck);
}

void Calender::StateCheck(Calender* self, float) {
  // SetupView left the target label at alpha 0; it fades in now that the roll has arrived.
  if (self->IsEntry() && self->targetLabel_ != kNoLabel && self->targetLabelSprite_ != nullptr) {
    self->targetLabelSprite_->alpha.Start(1.0f, kLabelFadeSeconds, vrx::kEasingLinear);
  }
  if (self->PlayClip("check")) self->stateMachine_.ChangeState(kStateHold);
}

void Calender::StateHold(Calender* self, float) {
  if (self->stateMachine_.stateCounter > kHoldSeconds) self->stateMachine_.ChangeState(kStateFadeOut);
}

void Calender::StateFadeOut(Calender* self, float) {
  vrx::ui::Item* root = self->layout_ != nullptr ? self->layout_->root : nullptr;
  // With nothing to fade, the calendar goes straight to the release.
  if (root == nullptr) {
    self->stateMachine_.ChangeState(kStateRelease);
    return;
  }
  // Started before the test below, so that the test asks about this fade and not about an earlier
  // state of the tween.
  if (self->IsEntry()) root->alpha.Start(0.0f, kFadeOutSeconds, vrx::kEasingLinear);
  if (root->alpha.IsFinished()) self->stateMachine_.ChangeState(kStateRelease);
}

void Calender::StateRelease(Calender* self, float) {
  self->ReleaseResources();
  self->stateMachine_.ChangeState(kStateDone);
}

void Calender::StateDone(Calender*, float) {}

void Calender::SetupView() {
  vrx::ui::Item* root = layout_->root;
  int32_t topMonth = month_;
  int32_t topDay = day_ - kTopCellOffset;
  int32_t topYear = year_;
  // The top cell lies five days before the start. For 3 March that is day -2, which becomes -2 +
  // 28 = 26 February.
  if (topDay <= 0) {
    if (topMonth == 1) --topYear;
    topMonth = PreviousMonth(topMonth);
    topDay += GetMonthLength(topMonth);
  }
  const int32_t topWeekday = Mod7(startWeekday_ - kTopCellOffset);

  vrx::ui::Item* underground = FindBelow(root, "underground");
  startLabelSprite_ = FindSprite(underground, "day_name1");
  targetLabelSprite_ = FindSprite(underground, "day_name2");
  if (startLabel_ != kNoLabel) SetLabelRow(startLabelSprite_, startLabel_);
  if (targetLabel_ != kNoLabel && targetLabelSprite_ != nullptr) {
    SetLabelRow(targetLabelSprite_, targetLabel_);
    // The label is unhidden but kept transparent until the check state fades it in.
    targetLabelSprite_->alpha.Set(0.0f);
  }

  for (int32_t i = 0; i < kPanelCount; ++i) {
    char name[24];
    std::snprintf(name, sizeof(name), "month%d", i + 1);
    panels_[i] = MonthPanel{month_ + i, topYear, FindBelow(root, name)};
    UpdatePanel(panels_[i]);
  }

  vrx::ui::Item* days = FindBelow(root, "days");
  for (int32_t i = 0; i < kCellCount; ++i) {
    char name[24];
    std::snprintf(name, sizeof(name), "day%d", i);
    cells_[i] = DayCell{topMonth, topDay, topWeekday, false, FindBelow(days, name)};
    // Every cell starts from the top date and is moved on by its index, so cell 5 holds the start
    // date. The step of 0 for the first cell changes no date but still draws its number and
    // colour.
    StepCell(cells_[i], i);
  }

  const vmath::Vector3 position = root->translation.current;
  // Just x comes from the caller of Open; y and z stay as the layout has them.
  root->translation.Set(vmath::Vector3(x_, position.y, position.z));
}

// Callers may pass a month one step outside the year. Rolling forward, 13 becomes month 1 of the
// next year; rolling backward, 0 becomes month 12 of the year before.
void Calender::UpdatePanel(MonthPanel& panel) {
  if (backward_ && panel.month <= 0) {
    panel.month = 12;
    --panel.year;
  } else if (!backward_ && panel.month > 12) {
    panel.month = 1;
    ++panel.year;
  }
  if (vrx::ui::Sprite* year = FindSprite(panel.item, "year1")) {
    year->textureRect.x = kYearX + static_cast<float>(panel.year - kCalenderDefaultYear) * kYearPitch;
  }
  if (vrx::ui::Sprite* name = FindSprite(panel.item, "month_text")) {
    // Month names are stacked 40 units apart, so month 3 reads from 320 + 80 = 400.
    name->textureRect.y = kMonthNameY + static_cast<float>(panel.month - 1) * kMonthNamePitch;
  }
  ShowNumber(panel.item, panel.month, false);
}

// Moves a cell's date by a signed number of days and redraws it. One month correction is enough
// because steps are at most nine days and the shortest month has 28: 25 February + 9 is 34, thus 6
// March, and 4 March - 9 is -5, thus 23 February.
void Calender::StepCell(DayCell& cell, int32_t days) {
  cell.day += days;
  if (days >= 0) {
    const int32_t length = GetMonthLength(cell.month);
    if (cell.day > length) {
      cell.day -= length;
      cell.month = NextMonth(cell.month);
    }
  } else if (cell.day <= 0) {
    // Going back, the month changes first, because the length to add is that of the month being
    // entered. Going forward, the length of the month being left is subtracted.
    cell.month = PreviousMonth(cell.month);
    cell.day += GetMonthLength(cell.month);
  }
  cell.weekday = Mod7(cell.weekday + days);
  if (cell.item == nullptr) return;
  ShowNumber(cell.item, cell.day, true);
  // Red is tested first, so a holiday on weekday 6 is red and not blue.
  const bool red = cell.weekday == 0 || IsHoliday(cell.month, cell.day);
  cell.item->color.Set(red ? kRed : (cell.weekday == 6 ? kBlue : kBlack));
}

bool Calender::HasPassedCentre(const DayCell& cell) const {
  if (cell.item == nullptr) return false;
  const float y = cell.item->translation.target.y;
  // The small band absorbs rounding error, so a cell that stops at the centre counts as arrived in
  // both directions.
  if (y >= kCentreY - kArrivalBand && y <= kCentreY + kArrivalBand) return true;
  return backward_ ? y > kCentreY : y < kCentreY;
}

bool Calender::Roll(float dt, bool firstFrame) {
  if (firstFrame) {
    // The start cell and those beyond it are marked at once, or they would be reported as arrivals
    // before anything has moved.
    for (DayCell& cell : cells_) cell.arrived = cell.arrived || HasPassedCentre(cell);
  }
  // Looks at the positions left by the previous frame's move and handles at most one arrival per
  // frame. It comes before the finish test, so the positions after the last move are still
  // examined.
  for (int32_t i = 0; i < kCellCount; ++i) {
    if (cells_[i].arrived || !HasPassedCentre(cells_[i])) continue;
    cells_[i].arrived = true;
    centreCell_ = i;
    Arrive();
    break;
  }
  if (scroll_.IsFinished()) return true;
  if (firstFrame && startLabel_ != kNoLabel && startLabelSprite_ != nullptr) {
    startLabelSprite_->alpha.Start(0.0f, kLabelFadeSeconds, vrx::kEasingLinear);
  }
  scroll_.Update(dt);
  // The cells get just the part of the scroll not yet applied. Their positions cannot be set from
  // the scroll directly, because wrapped cells have jumped by 1377.
  const float delta = scroll_.current - appliedScroll_;
  MoveCells(delta);
  appliedScroll_ += delta;
  return false;
}

void Calender::MoveCells(float delta) {
  constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
  for (DayCell& cell : cells_) {
    if (cell.item == nullptr) continue;
    const vmath::Vector3 end = cell.item->translation.target;
    const float y = end.y;
    const float moved = y - delta;
    float x = end.x;
    float newY = moved;
    // Tested on the position before this frame's move. A cell at 1510 with a delta of -10 goes to
    // 1510 - 1377 + 10 = 143, takes the date nine days earlier and may arrive at the centre again.
    if (backward_ && y > kBackwardWrapY) {
      StepCell(cell, -kCellCount);
      cell.arrived = false;
      newY = y - kWrapDistance - delta;
      x = kWrappedCellX;
    } else if (!backward_ && y < kForwardWrapY) {
      StepCell(cell, kCellCount);
      cell.arrived = false;
      newY = y + kWrapDistance - delta;
      x = kWrappedCellX;
    }
    cell.item->translation.Set(vmath::Vector3(x, newY, end.z));

    float scale = kSideScale;
    // The old position selects the band and the new one sets the size. The two directions measure
    // from opposite ends of the same slope: at 811.5, halfway, both give 0.4165.
    if (y > kAboveCentreY && y < kCentreY) {
      scale = backward_ ? kSideScale + std::fabs(moved - kAboveCentreY) / kCellPitch * kScaleRange
                        : kCentreScale - std::fabs(moved - kCentreY) / kCellPitch * kScaleRange;
    } else if (y > kCentreY && y < kBelowCentreY) {
      scale = backward_ ? kCentreScale - std::fabs(moved - kCentreY) / kCellPitch * kScaleRange
                        : kSideScale + std::fabs(moved - kBelowCentreY) / kCellPitch * kScaleRange;
    } else if (y >= kCentreY - kEpsilon && y <= kCentreY) {
      scale = kCentreScale;
    }
    cell.item->scale.Set(vmath::Vector3(scale, scale, scale));
  }
}

void Calender::Arrive() {
  constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
  // The current date is still the day being left, so the month changes when forward leaves its
  // last day or backward leaves day 1. It must not be updated until the panels are done.
  const bool monthChanges = backward_ ? currentDay_ == 1 : currentDay_ == GetMonthLength(currentMonth_);
  if (monthChanges) {
    for (MonthPanel& panel : panels_) {
      if (panel.item == nullptr) continue;
      // The two panels take turns: the one whose alpha target is 0 gets the new month and flips
      // in, while the other fades out. Testing the target counts a panel that is still fading as
      // free.
      if (std::fabs(panel.item->alpha.target) <= kEpsilon) {
        // This can give 0 or 13, which UpdatePanel folds back into 1..12.
        panel.month = backward_ ? currentMonth_ - 1 : currentMonth_ + 1;
        UpdatePanel(panel);
        const vmath::Vector3 end = panel.item->translation.target;
        panel.item->translation.Set(
            vmath::Vector3(end.x, backward_ ? kPanelBackwardFromY : kPanelForwardFromY, end.z));
        panel.item->StartTranslation(vmath::Vector3(end.x, kPanelRestY, end.z), kPanelFlipSeconds,
                                     vrx::kEasingCosineInOut);
        panel.item->alpha.Start(1.0f, kPanelFlipSeconds, vrx::kEasingCosineInOut);
      } else {
        panel.item->alpha.Start(0.0f, kPanelHideSeconds, vrx::kEasingCosineInOut);
      }
    }
  }
  // The date comes from the cell that arrived, not from counting, so it matches what stands at the
  // centre.
  currentMonth_ = cells_[centreCell_].month;
  currentDay_ = cells_[centreCell_].day;
}

}  // namespace tenvo::ui

// The calendar through the UI command group: the roll's offset and time, the month panels that
// flip when the first day of a month reaches the centre, the cell colours, the wrap of the column,
// the refusals, a layout that cannot be loaded, and the wait that lasts until the fade-out.
#include "ui/staging/ui_calender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "shell/shell_async_loader.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/loading_thread_harness.h"
#include "tenvo/support/ui/ui_command_fixture.h"

namespace ui_calender_test {
namespace {

using tenvo::ui::Calender;
using ui_test::Thread;

// The script commands are addressed by group and number: command 3 of group 22 opens the calendar,
// command 4 makes the script wait on it.
constexpr uint32_t kGroup = 22;
constexpr uint32_t kOpen = 3;
constexpr uint32_t kWait = 4;
// One test frame is a twentieth of a second, so a 1.25 s roll takes 25 scroll steps and a 0.25 s
// clip takes five.
constexpr float kDt = 0.05f;

// An item's keys: the type and name, the flag and alpha unless `extra` gives them, unit scale.
std::string Keys(const char* type, const std::string& name, const std::string& extra) {
  // The object opened here is left without its closing brace; Sprite and Null append their own
  // last key and close it. `extra` therefore has to be empty or begin with a comma.
  std::string keys = R"({"type": )" + std::string(type) + R"(, "name": ")" + name + R"(", "scale": {"x": 1, "y": 1, "z": 1})";
  // The default goes in only when `extra` lacks the key, which keeps the key from appearing twice
  // in one object.
  if (extra.find("\"flag\"") == std::string::npos) keys += R"(, "flag": 0)";
  if (extra.find("\"alpha\"") == std::string::npos) keys += R"(, "alpha": 1)";
  return keys + extra;
}

std::string Sprite(const std::string& name, const std::string& extra = "") {
  // The first closing brace ends "uv", the second ends the item that Keys opened.
  return Keys(game_test::kSpriteType, name, extra) + R"(, "uv": {"x": 0, "y": 0, "z": 60, "w": 80}})";
}

// `children` is a comma-separated list of finished items with no comma at either end, since it
// lands directly between the brackets.
std::string Null(const std::string& name, const std::string& extra, const std::string& children) {
  return Keys(game_test::kNullType, name, extra) + R"(, "children": [)" + children + "]}";
}

// Only the tens sprite is given a position. The test of the December column expects the units
// digit 64 to its right, a place that this layout does not supply.
std::string Digits() {
  return Sprite("month_num_10place", R"(, "pos": {"x": 10, "y": 0, "z": 0})") + "," + Sprite("month_num");
}

// The cells stand 153 apart with cell 5 on the centre line; panel 1 shows, panel 2 is hidden.
// Clips "open" and "check"; "open_past" is missing.
std::string CalenderLayout() {
  std::string cells;
  for (int i = 0; i < 9; ++i) {
    // Cell 0 gets 888 - 5 * 153 = 123, cell 5 gets 888 and cell 8 gets 1347, so five cells start
    // above the centre line and three below it.
    const int y = 888 + (i - 5) * 153;
    cells.append(i > 0 ? "," : "");
    cells += Null("day" + std::to_string(i), R"(, "pos": {"x": 634, "y": )" + std::to_string(y) + R"(, "z": 0})",
                  Digits());
  }
  std::string panels;
  for (int i = 1; i <= 2; ++i) {
    // Each panel brings its own leading comma because the "underground" group always precedes it
    // in the root's list. The alpha is passed in `extra`, so Keys leaves out its default of 1 and
    // panel 2 really starts at 0.
    panels += "," + Null("month" + std::to_string(i),
                         R"(, "pos": {"x": 300, "y": 782, "z": 0}, "alpha": )" + std::string(i == 1 ? "1" : "0"),
                         Sprite("year1") + "," + Sprite("month_text") + "," + Digits());
  }
  const std::string labels = Sprite("day_name1", R"(, "flag": 1)") + "," + Sprite("day_name2", R"(, "flag": 1)");
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)" +
         Null("underground", "", labels) + panels + "," + Null("days", "", cells) +
         R"(]}, "AnimationClips": [{"name": "open", "end_time": 0.25}, {"name": "check", "end_time": 0.25}]})";
}

// The order of the result is the command's argument order, not that of the parameters: start
// month, day and label, target month, day and label, a constant "0", then the two years. The tests
// rely on it when they read the start date from indices 0 and 1 and the target date from 3 and 4.
std::vector<std::string> Dates(int month, int day, int targetMonth, int targetDay, int year = 0, int targetYear = 0,
                               int startLabel = -1, int targetLabel = -1) {
  return {std::to_string(month),      std::to_string(day),       std::to_string(startLabel),
          std::to_string(targetMonth), std::to_string(targetDay), std::to_string(targetLabel),
          "0",                         std::to_string(year),      std::to_string(targetYear)};
}

// Adds a real loading thread and an asynchronous loader to the UI command fixture. Both are owned
// here and published as the global instances; loads run only when Step drains the thread's queue,
// which makes the frame of each load predictable.
class CalenderTest : public ui_test::UiCommandFixture {
 protected:
  void SetUp() override {
    UiCommandFixture::SetUp();
    loading_ = new tenvo::LoadingThread;
    tenvo::LoadingThread::SetInstance(loading_);
    // A failed assertion leaves SetUp at once, and loader_ then stays null; deleting it later does
    // nothing.
    ASSERT_TRUE(loading_->Start());
    loader_ = new tenvo::ASyncLoader;
    tenvo::ASyncLoader::SetInstance(loader_);
  }
  void DestroyGameObjects() override {
    // The base class's objects go first, while the loading thread and the loader instances still
    // exist. Each instance pointer is reset after its delete so that it does not dangle into the
    // next test.
    UiCommandFixture::DestroyGameObjects();
    delete loading_;
    tenvo::LoadingThread::SetInstance(nullptr);
    delete loader_;
    tenvo::ASyncLoader::SetInstance(nullptr);
  }

  // Deletes the calendar and lets its layout go at once, as a frame of the application would.
  void Restart() {
    // Tests that loop over cases need this before each Open: a calendar still running would refuse
    // the new one, and the case would then examine the old dates.
    gameUi_.DestroyStaging();
    loader_->DestroyReleasedRequests();
    ui_->DestroyReleasedLayouts();
  }
  // Returns whatever calendar the game UI holds afterwards. That is null when the dates are
  // refused, but the earlier calendar when one is already running, so a non-null result alone does
  // not prove that the command was accepted.
  Calender* Open(const std::vector<std::string>& arguments) {
    Start(kGroup, kOpen, arguments);
    return gameUi_.calender;
  }
  // One frame: the game UI steps the calendar, the load queued meanwhile runs, then the layouts'
  // clips and items advance.
  void Step(float dt = kDt) {
    // The order matters: targets set by the calendar in this frame are already picked up by the
    // items in the same Step, while a load that it queues is finished before its next Update.
    gameUi_.Update(dt);
    test::LoadingThreadHarness::Drain(*loading_);
    ui_->Update(dt);
    loader_->DestroyReleasedRequests();
  }
  // Steps until the calendar is in the state (or gone); the number of frames it took.
  int StepUntil(int32_t state) {
    int frames = 0;
    // The limit of 1000 frames, 50 seconds of game time, turns a state that is never reached into
    // a failed expectation instead of a hang. The loop also ends when the calendar is gone, so
    // callers have to check gameUi_.calender before they use a pointer they kept.
    while (gameUi_.calender != nullptr && gameUi_.calender->GetState() != state && frames < 1000) {
      Step();
      ++frames;
    }
    return frames;
  }
  // The const_cast is only there to call Find; the result is const again. The static_cast is
  // unchecked, so `name` must belong to a sprite.
  static const vrx::ui::Sprite* SpriteIn(const vrx::ui::Item* item, const char* name) {
    return static_cast<const vrx::ui::Sprite*>(const_cast<vrx::ui::Item*>(item)->Find(name, vrx::ui::kFindWholeTree, false));
  }

  tenvo::LoadingThread* loading_ = nullptr;
  tenvo::ASyncLoader* loader_ = nullptr;
};

// The offset counts days with a sign: 1/30 to 2/2 passes 1/31 and 2/1, giving 3, and 3/1 to 2/27
// gives -2 because February has 28 days. Fourteen days take 3.85 s, or 0.275 s a day; that rate
// would give 0.825 s for three days and 5.5 s for twenty, outside the 1.25 s and 4.0 s expected
// for them.
TEST_F(CalenderTest, ARollTakesItsClampedTimeAndMovesTheColumnByItsOffset) {
  WriteLayout("layout/calender.lay", CalenderLayout());
  struct Case {
    std::vector<std::string> arguments;
    int32_t offset;
    float seconds;
  } cases[] = {
      {Dates(3, 1, 3, 1), 0, 1.25f},
      {Dates(1, 30, 2, 2), 3, 1.25f},
      {Dates(3, 1, 2, 27), -2, 1.25f},
      {Dates(1, 1, 1, 21), 20, 4.0f},
      {Dates(12, 30, 1, 2, 1208, 1209), 3, 1.25f},   // across the year
      {Dates(1, 3, 12, 20, 1209, 1208), -14, 3.85f},  // backward into the year before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + "/" + c.arguments[1] + " to " + c.arguments[3] + "/" + c.arguments[4]);
    Restart();
    Calender* calender = Open(c.arguments);
    ASSERT_NE(calender, nullptr);
    EXPECT_EQ(calender->GetDayOffset(), c.offset);
    EXPECT_EQ(calender->IsBackward(), c.offset < 0);
    EXPECT_FLOAT_EQ(calender->GetScroll().duration, c.seconds);
    // Each day is one cell spacing: 3 days make 459, and -14 days make -2142.
    EXPECT_FLOAT_EQ(calender->GetScroll().target, static_cast<float>(c.offset) * 153.0f);
    EXPECT_EQ(calender->GetScroll().easing, vrx::kEasingCosineInOut);

    StepUntil(Calender::kStateRoll);
    ASSERT_NE(gameUi_.calender, nullptr);
    std::vector<float> before;
    // Taken as the roll begins, for the case with offset 0, where no cell may move at all.
    for (int i = 0; i < 9; ++i) before.push_back(calender->GetCell(i).item->translation.target.y);
    // A roll of 1.25 s should take 25 + 2 = 27 frames; the tolerance of one frame absorbs the
    // rounding of summed time steps.
    const int frames = StepUntil(Calender::kStateCheck);
    // The frames that step the scroll, one that sees it finished and one that enters the check.
    EXPECT_NEAR(static_cast<float>(frames - 2) * kDt, c.seconds, kDt);
    // The centre cell is asked for anew because cells wrap during the roll, so the one on the
    // centre line need not be cell 5 any longer.
    const Calender::DayCell& centre = calender->GetCell(calender->GetCentreCell());
    EXPECT_NEAR(centre.item->translation.target.y, 888.0f, 0.01f);
    EXPECT_EQ(centre.month, std::stoi(c.arguments[3]));
    EXPECT_EQ(centre.day, std::stoi(c.arguments[4]));
    if (c.offset == 0) {
      for (int i = 0; i < 9; ++i) EXPECT_EQ(calender->GetCell(i).item->translation.target.y, before[i]) << i;
    }
  }
}

TEST_F(CalenderTest, ThePanelsFlipOnceWhenTheFirstOrLastDayOfTheNewMonthArrives) {
  WriteLayout("layout/calender.lay", CalenderLayout());
  struct Case {
    std::vector<std::string> arguments;
    // Forward, the flip belongs to the first day of the new month (2/1); backward, to its last day
    // (2/28), which is the first one reached from that side.
    int flipMonth;  // the date at the centre when the hidden panel comes in
    int flipDay;
    int newPanelMonth;
  } cases[] = {
      {Dates(1, 30, 2, 2), 2, 1, 2},
      {Dates(3, 1, 2, 27), 2, 28, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + "/" + c.arguments[1]);
    Restart();
    Calender* calender = Open(c.arguments);
    StepUntil(Calender::kStateRoll);
    int flips = 0;
    // The game UI's pointer is tested first, so that a calendar already deleted is not asked for
    // its state.
    while (gameUi_.calender != nullptr && calender->GetState() == Calender::kStateRoll) {
      const float hiddenBefore = calender->GetPanel(1).item->alpha.target;
      Step();
      // Comparing the alpha targets on both sides of one Step catches the very frame in which the
      // fade is ordered, when the centre cell still shows the date that caused it.
      if (hiddenBefore == 0.0f && calender->GetPanel(1).item->alpha.target == 1.0f) {
        ++flips;
        const Calender::DayCell& centre = calender->GetCell(calender->GetCentreCell());
        EXPECT_EQ(centre.month, c.flipMonth);
        EXPECT_EQ(centre.day, c.flipDay);
        EXPECT_EQ(calender->GetPanel(1).month, c.newPanelMonth);
        EXPECT_EQ(calender->GetPanel(0).item->alpha.target, 0.0f) << "the shown panel fades out";
        // The incoming panel slides to its place from below (forward) or above (backward).
        EXPECT_EQ(calender->GetPanel(1).item->translation.start.y, calender->IsBackward() ? 725.0f : 839.0f);
        // Both starting heights lie 57 from the layout's 782; y grows downward, so 839 is below
        // and 725 above.
        EXPECT_EQ(calender->GetPanel(1).item->translation.target.y, 782.0f);
        const vrx::ui::Sprite* name = SpriteIn(calender->GetPanel(1).item, "month_text");
        // The month names are stacked 40 apart from y 320, so February is at 360.
        EXPECT_EQ(name->textureRect.y, 320.0f + static_cast<float>(c.newPanelMonth - 1) * 40.0f);
      }
    }
    EXPECT_EQ(flips, 1);
  }
}

TEST_F(CalenderTest, SundaysAndTheTwoHolidaysAreRedSaturdaysBlueAndYear0Shows1208) {
  struct Weekday {
    int year;
    int month;
    int day;
    int weekday;
  } weekdays[] = {{1208, 1, 1, 3}, {1208, 1, 5, 0}, {1208, 3, 1, 6}, {1209, 1, 1, 4}, {1200, 1, 1, 2}, {1100, 1, 1, 0}};
  // Weekdays run from 0 for Sunday to 6 for Saturday, and each year has 365 days. From 1208/1/1
  // (3), 59 days lead to 3/1: (3 + 59) % 7 = 6. The years 1200 and 1100 check that counting
  // backward also stays within 0 to 6.
  for (const Weekday& w : weekdays) {
    EXPECT_EQ(Calender::GetWeekday(w.year, w.month, w.day), w.weekday) << w.year << "/" << w.month << "/" << w.day;
  }

  WriteLayout("layout/calender.lay", CalenderLayout());
  // These rolls bring both holidays into the column. In 1208, 2/27 and 3/13 each have weekday 4,
  // so their red can come only from the holiday rule.
  for (const auto& arguments : {Dates(3, 1, 2, 27), Dates(3, 12, 3, 14), Dates(1, 13, 1, 14)}) {
    Restart();
    Calender* calender = Open(arguments);
    StepUntil(Calender::kStateRoll);
    EXPECT_EQ(SpriteIn(calender->GetPanel(0).item, "year1")->textureRect.x, 704.0f);
    for (int frame = 0; gameUi_.calender != nullptr && frame < 200; ++frame) {
      for (int i = 0; i < 9; ++i) {
        const Calender::DayCell& cell = calender->GetCell(i);
        ASSERT_EQ(cell.weekday, Calender::GetWeekday(1208, cell.month, cell.day)) << cell.month << "/" << cell.day;
        const bool red = cell.weekday == 0 || (cell.month == 2 && cell.day == 27) || (cell.month == 3 && cell.day == 13);
        // Red takes precedence over Saturday's blue; the remaining days are black.
        const vmath::Vector3 want = red ? vmath::Vector3(1, 0, 0) : vmath::Vector3(0, 0, cell.weekday == 6 ? 1.0f : 0.0f);
        // This reads the current colour, not the target, so a cell still blending from its
        // previous date's colour would fail.
        const vmath::Vector3 color = cell.item->color.current;
        ASSERT_TRUE(color.x == want.x && color.y == want.y && color.z == want.z) << cell.month << "/" << cell.day;
        // A single digit drops its tens sprite.
        EXPECT_EQ(SpriteIn(cell.item, "month_num_10place")->IsHidden(), cell.day < 10);
      }
      // Leaving only after the cells were examined means that the first frame of the check state
      // is covered too.
      if (calender->GetState() == Calender::kStateCheck) break;
      Step();
    }
  }
}

TEST_F(CalenderTest, CellsWrappingBackwardFromJanuaryStepIntoDecember) {
  WriteLayout("layout/calender.lay", CalenderLayout());
  // Fourteen rows through a column of nine cells wrap every cell at least once, and the dates go
  // from January 1209 back into December 1208.
  Calender* calender = Open(Dates(1, 3, 12, 20, 1209, 1208));
  ASSERT_NE(calender, nullptr);
  StepUntil(Calender::kStateCheck);
  ASSERT_NE(gameUi_.calender, nullptr);
  // Top to bottom the column reads one day after another, with December's 31 days.
  std::vector<const Calender::DayCell*> column;
  for (int i = 0; i < 9; ++i) column.push_back(&calender->GetCell(i));
  // After the wraps a cell's index says nothing about its height, so the cells are put in order by
  // y before neighbours are compared.
  std::sort(column.begin(), column.end(), [](const Calender::DayCell* a, const Calender::DayCell* b) {
    return a->item->translation.target.y < b->item->translation.target.y;
  });
  for (size_t i = 1; i < column.size(); ++i) {
    const Calender::DayCell& above = *column[i - 1];
    const Calender::DayCell& cell = *column[i];
    EXPECT_NEAR(cell.item->translation.target.y - above.item->translation.target.y, 153.0f, 0.01f);
    const bool monthEnd = above.day == Calender::GetMonthLength(above.month);
    EXPECT_EQ(cell.day, monthEnd ? 1 : above.day + 1) << above.month << "/" << above.day;
    // The modulo carries December into January: 12 % 12 + 1 = 1, while 11 % 12 + 1 = 12.
    EXPECT_EQ(cell.month, monthEnd ? above.month % 12 + 1 : above.month);
  }
  // The target is fifth from the top, so the nine rows read 12/16 to 12/24.
  EXPECT_EQ(column[4]->month, 12);
  EXPECT_EQ(column[4]->day, 20);
  // "20" from the glyph atlas: digits of 64 x 86 in rows of five from x 704; the units digit one
  // advance right of the tens.
  const vrx::ui::Sprite* tens = SpriteIn(column[4]->item, "month_num_10place");
  const vrx::ui::Sprite* units = SpriteIn(column[4]->item, "month_num");
  // Digit 2 is in column 2 of the first row: 704 + 2 * 64 = 832. Digit 0 is at the atlas origin, x
  // 704.
  EXPECT_EQ(tens->textureRect.x, 832.0f);
  EXPECT_EQ(tens->textureRect.y, 0.0f);
  EXPECT_EQ(units->textureRect.x, 704.0f);
  EXPECT_EQ(units->textureRect.y, 0.0f);
  EXPECT_EQ(units->translation.current.x, tens->translation.current.x + 64.0f);
  // The units digit of 16 is 6, which falls in the second row: column 6 % 5 = 1 and row 6 / 5 = 1,
  // hence x 768 and y 86.
  const vrx::ui::Sprite* eight = SpriteIn(column[0]->item, "month_num");  // 12/16
  EXPECT_EQ(eight->textureRect.x, 704.0f + 64.0f * 1);
  EXPECT_EQ(eight->textureRect.y, 86.0f);
}

TEST_F(CalenderTest, ARunningCalendarAndDatesOutsideTheCalendarAreRefused) {
  WriteLayout("layout/calender.lay", CalenderLayout());
  // The dates step just outside each limit, on the start side and on the target side: month 13 and
  // 0, day 32 and 0, 2/29 and 4/31.
  for (const auto& arguments : {Dates(13, 1, 1, 1), Dates(1, 32, 2, 1), Dates(2, 29, 3, 1), Dates(1, 1, 0, 5),
                                Dates(1, 1, 4, 31), Dates(1, 0, 1, 5)}) {
    SCOPED_TRACE(arguments[0] + "/" + arguments[1] + " to " + arguments[3] + "/" + arguments[4]);
    // Without clearing, the message of the previous case would satisfy the search for this one.
    capture_.Clear();
    EXPECT_EQ(Open(arguments), nullptr);
    EXPECT_NE(Logged().find("ui::Calender:"), std::string::npos) << Logged();
    Thread* wait = Start(kGroup, kWait, {});
    EXPECT_FALSE(Waiting(wait)) << "no calendar is left to wait on";
  }

  Calender* calender = Open(Dates(3, 1, 3, 11));
  ASSERT_NE(calender, nullptr);
  Step();
  capture_.Clear();
  EXPECT_EQ(Open(Dates(1, 1, 1, 2)), calender);
  EXPECT_EQ(Count(Logged(), "カレンダーを多重起動しています。"), 1u);
  // The offset of 10 is that of 3/1 to 3/11; had the second command been taken, it would be 1.
  EXPECT_EQ(calender->GetDayOffset(), 10);
  EXPECT_EQ(calender->GetState(), Calender::kStateLoad);
  // A bad date on the running calendar does not touch it either.
  EXPECT_EQ(Open(Dates(13, 1, 1, 1)), calender);
  EXPECT_EQ(calender->GetDayOffset(), 10);
}

TEST_F(CalenderTest, ALayoutThatCannotBeLoadedLeavesNoCalendarBehind) {
  // No layout is written in this test. Opening still succeeds, because the missing file shows only
  // when the load runs some frames later.
  Thread* wait = Start(kGroup, kWait, {});
  EXPECT_FALSE(Waiting(wait));
  ASSERT_NE(Open(Dates(3, 1, 3, 2)), nullptr);
  wait = Start(kGroup, kWait, {});
  EXPECT_TRUE(Waiting(wait));
  for (int frame = 0; frame < 5 && gameUi_.calender != nullptr; ++frame) Step();
  EXPECT_EQ(gameUi_.calender, nullptr);
  EXPECT_NE(Logged().find("ui::Calender: layout/calender.lay is not there"), std::string::npos) << Logged();
  // Running the script for zero seconds lets it test its wait again without any time passing.
  wait->Run(0.0f);
  EXPECT_FALSE(Waiting(wait));
}

TEST_F(CalenderTest, TheScriptsWaitEndsAfterTheFadeOut) {
  WriteLayout("layout/calender.lay", CalenderLayout());
  Calender* calender = Open(Dates(3, 1, 3, 2, 0, 0, 2, 3));
  Thread* wait = Start(kGroup, kWait, {});
  EXPECT_TRUE(Waiting(wait));
  StepUntil(Calender::kStateRoll);
  // The layout and the sprites found in it are used only while the calendar exists; nothing reads
  // them after the last loop, which runs until it is gone.
  const vrx::ui::Layout* layout = calender->GetLayout();
  ASSERT_NE(layout, nullptr);
  const vrx::ui::Item* labels = layout->root->Find("underground", vrx::ui::kFindWholeTree, false);
  const vrx::ui::Sprite* startLabel = SpriteIn(labels, "day_name1");
  const vrx::ui::Sprite* targetLabel = SpriteIn(labels, "day_name2");
  EXPECT_FALSE(startLabel->IsHidden());
  // Label texts are 48 apart from y 800, so index 2 is at 896 and index 3 at 944.
  EXPECT_EQ(startLabel->textureRect.y, 800.0f + 2 * 48.0f);
  EXPECT_EQ(targetLabel->textureRect.y, 800.0f + 3 * 48.0f);
  EXPECT_EQ(targetLabel->alpha.target, 0.0f);
  EXPECT_EQ(startLabel->alpha.target, 0.0f) << "the start label fades as the roll begins";

  StepUntil(Calender::kStateHold);
  // The target label stays invisible through the roll and is faded in by the time the hold begins.
  EXPECT_EQ(targetLabel->alpha.target, 1.0f);
  wait->Run(0.0f);
  EXPECT_TRUE(Waiting(wait));
  const int holdFrames = StepUntil(Calender::kStateFadeOut);
  // More than two seconds, then one frame to enter the fade.
  EXPECT_GT(static_cast<float>(holdFrames - 1) * kDt, 2.0f);
  // Together the two bounds admit only 42 frames: 41 * 0.05 = 2.05 is above two seconds, and 40 *
  // 0.05 = 2.0 is not. The small margin is for float rounding.
  EXPECT_LE(static_cast<float>(holdFrames - 2) * kDt, 2.0f + 1e-4f);
  // The fade is ordered by the first update in the fade-out state, so one more frame is needed
  // before the root's alpha target is 0.
  Step();
  EXPECT_EQ(layout->root->alpha.target, 0.0f);
  wait->Run(0.0f);
  EXPECT_TRUE(Waiting(wait)) << "still fading";
  // The wait follows the calendar's existence, not its state, so the script is released only once
  // the fade has ended and the calendar has been removed, here within half a second.
  for (int frame = 0; frame < 10 && gameUi_.calender != nullptr; ++frame) Step();
  EXPECT_EQ(gameUi_.calender, nullptr);
  wait->Run(0.0f);
  EXPECT_FALSE(Waiting(wait));
}

}  // namespace
}  // namespace ui_calender_test

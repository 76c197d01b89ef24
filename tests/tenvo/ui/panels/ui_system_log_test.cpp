// The HUD's system log over its layout built in code: lines sliding into the five rows, their
// slots and pushes, the display time at the front and the leaving fade, the battle-reward lines
// held while the result dialog is up, Clear, lines that cannot be shown, and the pushes' checks;
// the announcement banner: its hold, "hide", the order under events and closing, and each kind's look.
#include "ui/panels/ui_system_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/world/datatable_mapjump.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "tenvo/support/item_fixture.h"
#include "tenvo/support/ui/system_log_layout.h"

namespace ui_system_log_test {
namespace {

using table_test::Row;
using tenvo::ui::SystemLog;

// At this step the 0.2 s slide is 4 frames and the 2 s display time is 40, so tolerances below are
// given in frames.
constexpr float kFrame = 0.05f;

class SystemLogTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    // Three items are enough for the lines: 100 is a plain one, 101 has the flag "R" that gives
    // the gold look, and an id such as 999 is not in the table.
    Load(tenvo::datatable::kHolderItem,
         {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
           {Row().U32(0, 100).Str(200, "Tear"), Row().U32(0, 101).Flags(16, "R").Str(200, "Gem"),
            Row().U32(0, 102).Str(200, "Herb")},
           {}}});
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    system_log_test::RegisterSystemLogLayout(*ui_);
    // The log takes its layout while it is constructed, so the manager has to be installed and the
    // layout registered before this.
    log_ = std::make_unique<SystemLog>();
    ASSERT_NE(log_->GetLayout(), nullptr);
  }
  // The order matters: the log goes while the manager that holds its layout is still installed,
  // and the manager goes after it. The battle manager's pointer is cleared first because some
  // tests point it at this fixture's own member.
  void TearDown() override {
    tenvo::battle::Manager::SetInstance(nullptr);
    log_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    ui_.reset();
    ItemFixture::TearDown();
  }
  // One frame as the game runs it: the log, then the layouts' tweens.
  void Frame(float dt = kFrame) {
    // A tween started by the log advances within the same frame, because the layouts are updated
    // after it. A test that wants a tween's starting values has to update the log alone.
    log_->Update(dt);
    ui_->Update(dt);
  }
  void Run(float seconds) {
    // The small allowance keeps rounding in the sum from adding a frame, so a run of 1 s is 20
    // frames and not 21.
    for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame) Frame();
  }
  // Valid for a line that has been given a row. A line still waiting for a free one must not be
  // asked.
  vrx::ui::Item* RootOf(uint32_t queueIndex) const { return log_->GetLines()[queueIndex].row->root; }
  // The slots of the queued lines, oldest first.
  std::vector<int32_t> Slots() const {
    std::vector<int32_t> slots;
    for (uint32_t i = 0; i < log_->GetLines().GetCount(); ++i) slots.push_back(log_->GetLines()[i].slot);
    return slots;
  }
  // This counts rows, not lines: a row whose line has left the queue stays in use until its fade
  // has ended.
  uint32_t RowsInUse() const {
    uint32_t used = 0;
    for (uint32_t i = 0; i < SystemLog::kRowCount; ++i) used += log_->GetRow(i).inUse ? 1 : 0;
    return used;
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  std::unique_ptr<SystemLog> log_;
  // The log sees this manager only in tests that install it with SetInstance.
  tenvo::battle::Manager battles_;
};

TEST_F(SystemLogTest, OneLineSlidesInStaysTwoSecondsThenFadesRightAndTheLogHides) {
  EXPECT_EQ(log_->GetLayout()->groupMask, SystemLog::kShownGroupMask);
  EXPECT_TRUE(log_->GetLogItem()->IsHidden());
  ASSERT_TRUE(log_->PushEntry(100, 3, false, -1));
  Frame();  // idle sees the queue
  // Just the log is updated here, so the slide and the fade-in can be read at their starting
  // values before the layouts move them.
  log_->Update(kFrame);
  EXPECT_EQ(log_->GetState(), SystemLog::kStateShow);
  EXPECT_FALSE(log_->GetLogItem()->IsHidden());
  const SystemLog::Entry& line = log_->GetLines()[0];
  ASSERT_NE(line.row, nullptr);
  // The root is kept apart from the line because it is still read after the line has left the
  // queue.
  vrx::ui::Item* root = line.row->root;
  EXPECT_FALSE(root->IsHidden());
  EXPECT_FLOAT_EQ(root->translation.current.x, SystemLog::kSlideFromX);
  EXPECT_FLOAT_EQ(root->translation.target.x, 0.0f);
  EXPECT_FLOAT_EQ(root->translation.duration, 0.2f);
  EXPECT_FLOAT_EQ(root->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(root->alpha.target, 1.0f);
  EXPECT_STREQ(line.row->name->GetText(), "Tear");
  EXPECT_STREQ(line.row->x->text.CStr(), "x");
  // The comparison with the flag itself requires its full bit pattern, not just a part of it.
  EXPECT_EQ(root->flags & vrx::ui::kItemFlagInheritRenderLayer, vrx::ui::kItemFlagInheritRenderLayer);
  // This completes the frame that was split above for the checks.
  ui_->Update(kFrame);

  // Slide over 0.2 s, then 2 s on screen at the front.
  float shown = 0.0f;
  // The limit of 5 s ends the loop if the line never leaves, and the check after it then fails.
  while (log_->GetLines().GetCount() > 0 && shown < 5.0f) {
    Frame();
    // State 2 is a line standing on screen after its slide, so the slide's frames aren't counted.
    if (log_->GetLines().GetCount() > 0 && log_->GetLines()[0].state == 2) shown += kFrame;
  }
  EXPECT_NEAR(shown, 2.0f + kFrame, 1.5f * kFrame);  // counted from the frame the slide ended
  EXPECT_FLOAT_EQ(root->translation.start.x, 0.0f);
  EXPECT_FLOAT_EQ(root->translation.target.x, SystemLog::kLeaveDistance);
  EXPECT_FLOAT_EQ(root->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(root->alpha.duration, 0.2f);
  // The line is already gone from the queue, but its row goes on fading and is marked as leaving.
  EXPECT_TRUE(log_->GetRow(0).leaving);

  // The row is free once its fade has ended; "log" hides on the frame after.
  int frames = 0;
  while (log_->GetRow(0).inUse && ++frames < 20) Frame();
  EXPECT_TRUE(root->IsHidden());
  EXPECT_FALSE(log_->GetLogItem()->IsHidden());
  Frame();
  EXPECT_EQ(log_->GetState(), SystemLog::kStateIdle);
  EXPECT_TRUE(log_->GetLogItem()->IsHidden());
}

TEST_F(SystemLogTest, NewLinesTakeSlotZeroAndPushTheShownOnesOnePitchUp) {
  // Three in one frame: the newest at slot 0.
  for (uint32_t item : {100u, 101u, 102u}) log_->PushEntry(static_cast<int32_t>(item), 1, false, -1);
  Frame();
  // The first frame only wakes the idle log; it is the second one that gives the queued lines
  // their rows.
  Frame();
  EXPECT_EQ(Slots(), (std::vector<int32_t>{2, 1, 0}));
  // A slot is 50 high and y goes up as it gets smaller: the oldest line in slot 2 heads for -100,
  // the newest in slot 0 for 0.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(RootOf(i)->translation.target.y, -50.0f * static_cast<float>(2 - i));
  // The rare item's line: the gold plate and name.
  EXPECT_FLOAT_EQ(log_->GetLines()[1].row->base->textureRect.y, 40.0f);
  EXPECT_FLOAT_EQ(log_->GetLines()[1].row->name->color.current.y, 0.9254902f);
  EXPECT_FLOAT_EQ(log_->GetLines()[0].row->base->textureRect.y, 0.0f);

  // When the oldest leaves the others keep their slots.
  Run(2.5f);
  ASSERT_EQ(log_->GetLines().GetCount(), 2u);
  EXPECT_EQ(Slots(), (std::vector<int32_t>{1, 0}));

  // A new line while two show: it takes slot 0, both others move one pitch over 0.2 s.
  log_->PushEntry(100, 1, false, -1);
  // One frame is enough this time, since the log is already showing and doesn't have to wake from
  // idle.
  Frame();
  EXPECT_EQ(Slots(), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_FLOAT_EQ(RootOf(0)->translation.target.y, -100.0f);
  EXPECT_FLOAT_EQ(RootOf(0)->translation.duration, 0.2f);
  EXPECT_FLOAT_EQ(RootOf(1)->translation.target.y, -50.0f);
  EXPECT_FLOAT_EQ(RootOf(2)->translation.target.y, 0.0f);
}

TEST_F(SystemLogTest, SevenLinesFillFiveRowsAndTheSixthWaitsForAFreedRow) {
  // The amount, stored as b, runs from 1 to 7 and serves to tell the lines apart in the queue.
  for (int32_t i = 0; i < 7; ++i) log_->PushEntry(100, i + 1, false, -1);
  Frame();
  Frame();
  EXPECT_EQ(RowsInUse(), 5u);
  // State 0 is a line without a row: five rows are taken, so index 5, the sixth line, waits.
  EXPECT_EQ(log_->GetLines()[5].state, 0);
  // The first leaves after its time; the sixth stays waiting until that row's fade has ended.
  for (int i = 0; i < 100 && log_->GetLines()[0].b == 1; ++i) Frame();
  // The first line has left the queue, which moves the sixth to index 4, but the count is still
  // five because the old row is fading.
  EXPECT_EQ(RowsInUse(), 5u);
  EXPECT_EQ(log_->GetLines()[4].b, 6);
  int frames = 0;
  while (log_->GetLines()[4].state == 0 && ++frames < 20) Frame();
  EXPECT_GE(frames, 4);  // the 0.2 s fade, and the frame that frees the row
  EXPECT_EQ(RowsInUse(), 5u);
  EXPECT_EQ(log_->GetLines()[4].slot, 0);
  // One row came free and one line took it. The seventh line goes on waiting.
  EXPECT_EQ(log_->GetLines()[5].state, 0);
}

TEST_F(SystemLogTest, BattleRewardLinesWaitWhileTheResultDialogHoldsThem) {
  tenvo::battle::ResultDialog dialog;
  // The log finds the dialog through the battle manager, so both this pointer and the instance
  // below are needed.
  battles_.resultDialog = &dialog;
  tenvo::battle::Manager::SetInstance(&battles_);
  struct Case {
    int32_t state;
    int32_t next;
    bool fromBattle;
    bool counts;
  };
  // A line from battle is held in states 3 and 7 and on the way from 1 to 2. State 8 lets it go,
  // and so does 0 on the way to 1. The last case has a line that isn't from battle, which the
  // dialog doesn't hold.
  const Case cases[] = {{3, 3, true, false}, {1, 2, true, false}, {7, 7, true, false}, {8, 8, true, true},
                        {0, 1, true, true},  {4, 4, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    log_->Clear();
    dialog.state = c.state;
    dialog.nextState = c.next;
    log_->PushEntry(100, 1, c.fromBattle, c.fromBattle ? SystemLog::kBattleLayer : -1);
    Run(1.0f);
    // A held line still slides in and stands on screen; what stops is its countdown.
    ASSERT_EQ(log_->GetLines()[0].state, 2);
    // The timer starts at the display time and falls, so a value still equal to it means that no
    // time was counted.
    EXPECT_EQ(log_->GetLines()[0].timer < SystemLog::kDisplaySeconds, c.counts);
  }
  // Once the dialog lets go the held line counts down and leaves.
  dialog.state = dialog.nextState = 9;
  log_->Clear();
  log_->PushEntry(100, 1, true, SystemLog::kBattleLayer);
  Run(3.0f);
  EXPECT_EQ(log_->GetLines().GetCount(), 0u);
  // The dialog is a local and goes before the manager, so the pointer must not be left behind.
  battles_.resultDialog = nullptr;
}

TEST_F(SystemLogTest, ClearDuringASlideFreesEveryRowAtOnce) {
  log_->PushEntry(100, 1, false, -1);
  log_->PushGain(SystemLog::kKindEP, 30);
  // Close changes the layout's group mask but doesn't empty the queue: both lines still get their
  // rows in the frames below.
  log_->Close();
  EXPECT_EQ(log_->GetLayout()->groupMask, SystemLog::kClosedGroupMask);
  Frame();
  Frame();
  ASSERT_EQ(RowsInUse(), 2u);
  EXPECT_STREQ(log_->GetLines()[1].row->x->text.CStr(), "+");
  // A gain has no item name to show, so its caption is set by text key and the "get" part is
  // hidden.
  EXPECT_EQ(log_->GetLines()[1].row->name->strKeyHash, SystemLog::kEPCaptionHash);
  EXPECT_TRUE(log_->GetLines()[1].row->get->IsHidden());
  // Two frames in, both lines are still sliding. Clear must free their rows without the leaving
  // fade, and it also undoes the Close.
  log_->Clear();
  EXPECT_EQ(RowsInUse(), 0u);
  for (uint32_t i = 0; i < SystemLog::kRowCount; ++i) EXPECT_TRUE(log_->GetRow(i).root->IsHidden());
  EXPECT_EQ(log_->GetLayout()->groupMask, SystemLog::kShownGroupMask);
  EXPECT_EQ(log_->closed, 0);
  log_->Update(kFrame);
  EXPECT_EQ(log_->GetState(), SystemLog::kStateIdle);
  EXPECT_TRUE(log_->GetLogItem()->IsHidden());
}

TEST_F(SystemLogTest, ALineThatCannotBeShownGivesItsPlaceInTheSameFrame) {
  log_->PushEntry(100, 1, false, -1);
  log_->PushEntry(999, 1, false, -1);
  Frame();
  // The messages are noted after the frame that wakes the log, so a change would come from the
  // frame that drops the line.
  const std::string before = Log();
  Frame();
  ASSERT_EQ(log_->GetLines().GetCount(), 1u);
  EXPECT_EQ(log_->GetLines()[0].a, 100);
  // The newest line takes slot 0 and pushes the older ones up. Had the missing item been given a
  // place, item 100 would stand in slot 1.
  EXPECT_EQ(log_->GetLines()[0].slot, 0);
  EXPECT_EQ(RowsInUse(), 1u);
  EXPECT_EQ(Log(), before);  // dropped without a message
}

TEST_F(SystemLogTest, PushesCheckTheirInput) {
  // Tactical bonuses: only rows of the table.
  Load(tenvo::datatable::kHolderBattleSys,
       {{"TacticalBonus", 16, {Row().U8(4, 1).Str(8, "Ambush"), Row().U8(4, 2).Str(8, "Rescue")}, {}}});
  // The id is the row's index from 0, not the number stored at byte 4: with two rows, 2 is
  // refused, and 1 below finds "Rescue", whose stored number is 2.
  for (int32_t id : {-1, 2, 1000}) {
    EXPECT_FALSE(log_->PushTacticalBonus(id));
    EXPECT_NE(Log().find("タクティカルボーナステーブルが見つかりません(id = " + std::to_string(id) + ")"),
              std::string::npos);
  }
  EXPECT_EQ(log_->GetCount(), 0u);
  ASSERT_TRUE(log_->PushTacticalBonus(1));
  EXPECT_STREQ(log_->GetLines()[0].bonusName, "Rescue");
  Frame();
  Frame();
  EXPECT_STREQ(log_->GetLines()[0].row->tacticalBonusName->GetText(), "Rescue");
  EXPECT_FALSE(log_->GetLines()[0].row->tacticalBonus->IsHidden());
  EXPECT_TRUE(log_->GetLines()[0].row->item->IsHidden());

  // Texts are cut at 2047 bytes on a whole character.
  std::string text(2045, 'a');
  text += "\xE3\x81\x82";  // three bytes that would end at 2048
  ASSERT_TRUE(log_->PushText(text.c_str()));
  // The character of three bytes would bring the text to 2048. Cutting at 2047 would leave two of
  // its bytes, so the whole character is dropped and 2045 remain.
  EXPECT_EQ(std::string(log_->GetNotices()[0].text), std::string(2045, 'a'));
  // A null text is accepted and queued as an empty notice.
  ASSERT_TRUE(log_->PushText(nullptr));
  EXPECT_STREQ(log_->GetNotices()[1].text, "");
}

// ---- The announcement banner ----

using Announce = SystemLog::Announce;

// The event hook is a lambda that captures nothing, so the tests pass it the event kind through
// this global. Zero stands for no event.
uint32_t gAnnounceEventKind = 0;

class AnnounceTest : public SystemLogTest {
 protected:
  void SetUp() override {
    SystemLogTest::SetUp();
    hooks_.kind = [](const void*) { return gAnnounceEventKind; };
    // The hooks are registered under this fixture's address and taken out under the same one,
    // while hooks_ is still alive.
    tenvo::eventlink::Install(this, &hooks_);
  }
  void TearDown() override {
    // A global outlives the test, so an event left running would hold back the banner in the next
    // one.
    gAnnounceEventKind = 0;
    tenvo::eventlink::Uninstall(this);
    SystemLogTest::TearDown();
  }
  Announce& Banner() { return log_->GetAnnounce(); }
  // Frames until the banner is in `state`; the seconds it took.
  float RunUntil(int32_t state, float limit = 30.0f) {
    float t = 0.0f;
    // Reaching the limit isn't a failure here: the caller sees it in the returned time or in its
    // next check. If the banner is already in the state, no frame runs and the result is 0.
    while (Banner().GetState() != state && t < limit) {
      Frame();
      t += kFrame;
    }
    return t;
  }
  // The front of this list is the notice the banner shows or will take next. Kind 4 is help, 5
  // text, 6 a play record and 7 a map-jump spot.
  std::vector<int32_t> QueuedKinds() const {
    std::vector<int32_t> kinds;
    for (uint32_t i = 0; i < log_->GetNotices().GetCount(); ++i) kinds.push_back(log_->GetNotices()[i].kind);
    return kinds;
  }
  std::vector<int32_t> QueuedIds() const {
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < log_->GetNotices().GetCount(); ++i) ids.push_back(log_->GetNotices()[i].a);
    return ids;
  }
  void LoadBannerTables() {
    Load(tenvo::datatable::kHolderHelp,
         {{"HelpTitle", 24, {Row().U16(0, 7).Str(8, "Camping").U8(16, 4), Row().U16(0, 8).Str(8, "Fishing")}, {}}});
    Load(tenvo::datatable::kHolderAchievement,
         {{"PlayRecordData", sizeof(tenvo::datatable::PlayRecordData), {Row().U8(0, 1).Str(16, "Walker"),
                                                                     Row().U8(0, 3).Str(16, "Collector")},
           {}}});
    Load(tenvo::datatable::kHolderMapJump,
         {{"MapJumpSpotData", sizeof(tenvo::datatable::MapJumpSpotData), {Row().U32(0, 12).Str(16, "Harbor")}, {}}});
    // The map-jump text has "%n" and "%d" around its "%s" to show that the name alone is put in
    // and the rest stays as plain text.
    LoadTexts({{"TXT_HUD_ADD_HELP", "Help added: %s"},
               {"TXT_HUD_ADD_MAPJUMP_SPOT", "%n%s%d"},
               {"TXT_STEAM_BUTTON_OPEN_HELP", "Open help"},
               {"TXT_MINIMAP_KEY_HELP_MENU", "Map"}});
    // The layout's items look their texts up through the manager, so the loaded table has to be
    // handed to it.
    ui_->textDefaults.textTable = tables_.GetTextTable();
  }

  tenvo::eventlink::Hooks hooks_;
};

TEST_F(AnnounceTest, ANoticeHoldsTenSecondsAloneAndTwoOnceAnotherWaits) {
  EXPECT_TRUE(Banner().announce->IsHidden());
  // Alone: in-clip, 10 s, out-clip, idle and hidden again.
  log_->PushText("Quest started");
  Frame();  // idle sees the notice
  Frame();
  EXPECT_EQ(Banner().GetState(), Announce::kStateIn);
  EXPECT_FALSE(Banner().announce->IsHidden());
  EXPECT_STREQ(Banner().text->GetText(), "Quest started");
  EXPECT_FLOAT_EQ(Banner().text->translation.current.x, Announce::kFreeTextX);
  EXPECT_TRUE(Banner().button->IsHidden());
  EXPECT_TRUE(Banner().playRecordIcon->IsHidden());
  EXPECT_TRUE(log_->GetLayout()->IsAnimationClipPlaying("help_log_in"));
  const float in = RunUntil(Announce::kStateShow);
  EXPECT_NEAR(in, 0.5f, 3 * kFrame);
  EXPECT_NEAR(RunUntil(Announce::kStateOut), Announce::kHoldSeconds, 2 * kFrame);
  // The notice leaves the queue as the out-clip begins, while its text is still on the banner.
  EXPECT_EQ(log_->GetNotices().GetCount(), 0u);
  EXPECT_TRUE(log_->GetLayout()->IsAnimationClipPlaying("help_log_out"));
  EXPECT_NEAR(RunUntil(Announce::kStateIdle), 0.5f, 3 * kFrame);
  Frame();
  EXPECT_TRUE(Banner().announce->IsHidden());

  // A second notice after 3 s ends the first at once; after 1 s the first stays until 2 s.
  struct Case {
    float queuedAfter;
    float shownFor;
  };
  // Once another notice waits, two seconds are enough. After 3 s that is already past, so the
  // first goes at once; after 1 s it stays one second more.
  for (const Case& c : {Case{3.0f, 3.0f}, Case{1.0f, 2.0f}}) {
    SCOPED_TRACE(c.queuedAfter);
    log_->Clear();
    log_->PushText("first");
    RunUntil(Announce::kStateShow);
    Run(c.queuedAfter);
    log_->PushText("second");
    const float left = RunUntil(Announce::kStateOut);
    EXPECT_NEAR(c.queuedAfter + left, c.shownFor, 2 * kFrame);
    // The second notice is still in the queue while the first plays its out-clip, and starts after
    // that.
    EXPECT_EQ(QueuedKinds(), std::vector<int32_t>{SystemLog::kKindText});
    RunUntil(Announce::kStateIn);
    EXPECT_STREQ(Banner().text->GetText(), "second");
  }
}

TEST_F(AnnounceTest, AMapLoadOrAFadedOutHideHoldsTheBannerBack) {
  // While a map loads or "hide" is faded out nothing starts.
  log_->PushText("held");
  field_->busy = tenvo::fieldmap::Manager::kBusyMapLoad;
  Run(1.0f);
  EXPECT_EQ(Banner().GetState(), Announce::kStateIdle);
  field_->busy = 0;
  // "hide" is made transparent here without being hidden, so the banner has to look at its alpha.
  Banner().hide->alpha.Set(0.0f);
  Run(1.0f);
  EXPECT_EQ(Banner().GetState(), Announce::kStateIdle);
  Banner().hide->alpha.Set(1.0f);
  RunUntil(Announce::kStateShow);
  // About half a second of the ten is left when the fade of "hide" begins.
  Run(9.5f);
  Banner().hide->alpha.Start(0.0f, 0.3f, 0);
  Run(20.0f);
  // Twenty seconds pass without ending the notice, because its time doesn't run out while "hide"
  // is faded.
  EXPECT_EQ(Banner().GetState(), Announce::kStateShow);
  EXPECT_LE(log_->GetNotices()[0].timer, Announce::kHoldSeconds - 1.0f);
  Banner().hide->alpha.Set(1.0f);
  // With half a second left before the fade, the notice still gets a whole second once "hide" is
  // back, so the player has time to see it.
  EXPECT_NEAR(RunUntil(Announce::kStateOut), 1.0f, 2 * kFrame);
}

TEST_F(AnnounceTest, EventsAndClosingLetOnlyPlayRecordsThroughInAStableOrder) {
  LoadBannerTables();
  // During a story event: play records first among all but map-jump spots, which go last in their
  // own order.
  gAnnounceEventKind = 1;
  log_->PushMapJumpSpot(12);
  log_->PushHelp(7);
  log_->PushMapJumpSpot(13);
  log_->PushPlayRecord(1);
  log_->PushText("t");
  Frame();
  // The kinds were pushed as 7, 4, 7, 6, 5. The two map-jump spots go to the back and the others
  // keep their order, so the help stays ahead of the play record.
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{4, 6, 5, 7, 7}));
  EXPECT_EQ(QueuedIds()[3], 12);
  EXPECT_EQ(QueuedIds()[4], 13);
  EXPECT_EQ(Banner().GetState(), Announce::kStateIdle);  // the help at the front waits
  log_->Clear();
  log_->PushMapJumpSpot(12);
  log_->PushPlayRecord(1);
  log_->PushHelp(7);
  Frame();
  Frame();
  EXPECT_EQ(Banner().GetState(), Announce::kStateIn);
  // This time the play record was pushed before the help. With the map-jump spot moved back it is
  // at the front, and it may start during the event.
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{6, 4, 7}));
  RunUntil(Announce::kStateIdle);
  Run(1.0f);
  // After the play record the help is at the front, and the event holds it for as long as it runs.
  EXPECT_EQ(Banner().GetState(), Announce::kStateIdle);
  // Ending the event is enough; the waiting help starts without being pushed again.
  gAnnounceEventKind = 0;
  Frame();
  Frame();
  EXPECT_EQ(Banner().GetState(), Announce::kStateIn);
  EXPECT_EQ(log_->GetNotices()[0].kind, SystemLog::kKindHelp);

  // Close drops a shown help notice; only play records show until Clear drops the rest.
  RunUntil(Announce::kStateShow);
  log_->PushText("waits");
  log_->PushPlayRecord(0);
  log_->Close();
  // The shown help is gone and the rest are still in the order they were pushed. The sorting comes
  // with the next frame.
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{7, 5, 6}));
  Frame();
  EXPECT_EQ(Banner().GetState(), Announce::kStateIdle);
  // When closed, the play record moves to the very front, past the map-jump spot and the text,
  // which keep their order behind it.
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{6, 7, 5}));
  Frame();
  EXPECT_EQ(Banner().GetState(), Announce::kStateIn);
  // A shown play record keeps playing through Close and ClearLines.
  log_->Close();
  log_->ClearLines();
  EXPECT_EQ(Banner().GetState(), Announce::kStateIn);
  RunUntil(Announce::kStateIdle);
  Run(3.0f);
  EXPECT_EQ(Banner().GetState(), Announce::kStateIdle);
  // The log is still closed, so these two wait, and Clear below is what drops them.
  EXPECT_EQ(QueuedKinds(), (std::vector<int32_t>{7, 5}));
  log_->Clear();
  EXPECT_EQ(log_->GetNotices().GetCount(), 0u);
  EXPECT_EQ(log_->closed, 0);
}

TEST_F(AnnounceTest, EachKindFillsTheBannerAndUnknownIdsAreDroppedSilently) {
  LoadBannerTables();
  tenvo::battle::Manager::SetInstance(&battles_);
  struct Case {
    int32_t kind;
    int32_t a;
    bool battle;
    const char* text;     // null: dropped
    const char* button;   // null: hidden
    float iconX;          // < 0: hidden
  };
  // The help id is stored in 16 bits, and 0x10007 cut to that size would be 7, so it must be
  // refused and not shown as "Camping". Play records go by row index: 1 is "Collector", whose
  // stored 3 puts the icon at 3 x 64 = 192, and 2 is past the end.
  const Case cases[] = {
      {SystemLog::kKindHelp, 7, false, "Help added: Camping", "TXT_STEAM_BUTTON_OPEN_HELP", -1.0f},
      {SystemLog::kKindHelp, 7, true, "Help added: Camping", "TXT_STEAM_BUTTON_OPEN_HELP", -1.0f},
      {SystemLog::kKindAchievement, 1, false, "Collector", nullptr, 3.0f * 64.0f},
      {SystemLog::kKindMapJumpSpot, 12, false, "%nHarbor%d", "TXT_MINIMAP_KEY_HELP_MENU", -1.0f},
      {SystemLog::kKindHelp, 99, false, nullptr, nullptr, -1.0f},
      {SystemLog::kKindHelp, 0x10007, false, nullptr, nullptr, -1.0f},
      {SystemLog::kKindAchievement, 2, false, nullptr, nullptr, -1.0f},
      {SystemLog::kKindAchievement, -1, false, nullptr, nullptr, -1.0f},
      {SystemLog::kKindMapJumpSpot, 42, false, nullptr, nullptr, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.a << " " << c.battle);
    log_->Clear();
    // Both records are emptied so that a case can't pass on what the one before it wrote.
    save_->lastHelp[0] = {};
    save_->lastHelp[1] = {};
    battles_.running = c.battle ? 1 : 0;
    if (c.kind == SystemLog::kKindHelp) log_->PushHelp(c.a);
    if (c.kind == SystemLog::kKindAchievement) log_->PushPlayRecord(c.a);
    if (c.kind == SystemLog::kKindMapJumpSpot) log_->PushMapJumpSpot(c.a);
    // The messages are noted after the push, so the comparison covers the frames in which the
    // banner drops the notice.
    const std::string before = Log();
    Frame();
    Frame();
    if (c.text == nullptr) {
      // The extra frame shows that the banner stays idle once the dropped notice is gone.
      Frame();
      EXPECT_EQ(Banner().GetState(), Announce::kStateIdle);
      EXPECT_EQ(log_->GetNotices().GetCount(), 0u);
      EXPECT_EQ(Log(), before);
      // A help that couldn't be shown must not be remembered as the last one.
      EXPECT_EQ(save_->lastHelp[0].id, 0);
      continue;
    }
    ASSERT_EQ(Banner().GetState(), Announce::kStateIn);
    EXPECT_STREQ(Banner().text->GetText(), c.text);
    EXPECT_FLOAT_EQ(Banner().text->translation.current.x, Announce::kTextX);
    EXPECT_EQ(Banner().button->IsHidden(), c.button == nullptr);
    if (c.button != nullptr) {
      EXPECT_EQ(Banner().button->strKeyHash, vrx::NameHash(c.button));
    }
    EXPECT_EQ(Banner().playRecordIcon->IsHidden(), c.iconX < 0.0f);
    if (c.iconX >= 0.0f) {
      EXPECT_FLOAT_EQ(Banner().playRecordIcon->textureRect.x, c.iconX);
    }
    const bool help = c.kind == SystemLog::kKindHelp;
    // A help shown in battle is kept in record 1 and one shown outside in record 0. The other
    // kinds leave the record empty.
    const tenvo::savedata::LastHelpRecord& record = save_->lastHelp[c.battle ? 1 : 0];
    EXPECT_EQ(record.id, help ? 7 : 0);
    EXPECT_EQ(record.category, help ? 4 : 0);
    EXPECT_EQ(record.page, 0);
    // The record of the other situation has to stay as it was emptied above.
    EXPECT_EQ(save_->lastHelp[c.battle ? 0 : 1].id, 0);
  }
}

}  // namespace
}  // namespace ui_system_log_test

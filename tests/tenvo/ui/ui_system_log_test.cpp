// The HUD's system log over its layout built in code: lines sliding into the five rows, their
// slots and pushes, the display time at the front and the leaving fade, the battle-reward lines
// held while the result dialog is up, Clear, lines that cannot be shown, and the pushes' checks.
#include "ui/ui_system_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle_manager.h"
#include "battle/battle_result_dialog.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "tenvo/support/item_fixture.h"
#include "tenvo/support/system_log_layout.h"

namespace ui_system_log_test {
namespace {

using table_test::Row;
using tenvo::ui::SystemLog;

constexpr float kFrame = 0.05f;

class SystemLogTest : public item_test::ItemFixture {
 protected:
  void SetUp() override {
    ItemFixture::SetUp();
    Load(tenvo::datatable::kHolderItem,
         {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
           {Row().U32(0, 100).Str(200, "Tear"), Row().U32(0, 101).Flags(16, "R").Str(200, "Gem"),
            Row().U32(0, 102).Str(200, "Herb")},
           {}}});
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    system_log_test::RegisterSystemLogLayout(*ui_);
    log_ = std::make_unique<SystemLog>();
    ASSERT_NE(log_->GetLayout(), nullptr);
  }
  void TearDown() override {
    tenvo::battle::Manager::SetInstance(nullptr);
    log_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    ui_.reset();
    ItemFixture::TearDown();
  }
  // One frame as the game runs it: the log, then the layouts' tweens.
  void Frame(float dt = kFrame) {
    log_->Update(dt);
    ui_->Update(dt);
  }
  void Run(float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame) Frame();
  }
  vrx::ui::Item* RootOf(uint32_t queueIndex) const { return log_->GetLines()[queueIndex].row->root; }
  // The slots of the queued lines, oldest first.
  std::vector<int32_t> Slots() const {
    std::vector<int32_t> slots;
    for (uint32_t i = 0; i < log_->GetLines().GetCount(); ++i) slots.push_back(log_->GetLines()[i].slot);
    return slots;
  }
  uint32_t RowsInUse() const {
    uint32_t used = 0;
    for (uint32_t i = 0; i < SystemLog::kRowCount; ++i) used += log_->GetRow(i).inUse ? 1 : 0;
    return used;
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  std::unique_ptr<SystemLog> log_;
  tenvo::battle::Manager battles_;
};

TEST_F(SystemLogTest, OneLineSlidesInStaysTwoSecondsThenFadesRightAndTheLogHides) {
  EXPECT_EQ(log_->GetLayout()->groupMask, SystemLog::kShownGroupMask);
  EXPECT_TRUE(log_->GetLogItem()->IsHidden());
  ASSERT_TRUE(log_->PushEntry(100, 3, false, -1));
  Frame();  // idle sees the queue
  log_->Update(kFrame);
  EXPECT_EQ(log_->GetState(), SystemLog::kStateShow);
  EXPECT_FALSE(log_->GetLogItem()->IsHidden());
  const SystemLog::Entry& line = log_->GetLines()[0];
  ASSERT_NE(line.row, nullptr);
  vrx::ui::Item* root = line.row->root;
  EXPECT_FALSE(root->IsHidden());
  EXPECT_FLOAT_EQ(root->translation.current.x, SystemLog::kSlideFromX);
  EXPECT_FLOAT_EQ(root->translation.target.x, 0.0f);
  EXPECT_FLOAT_EQ(root->translation.duration, 0.2f);
  EXPECT_FLOAT_EQ(root->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(root->alpha.target, 1.0f);
  EXPECT_STREQ(line.row->name->GetText(), "Tear");
  EXPECT_STREQ(line.row->x->text.CStr(), "x");
  EXPECT_EQ(root->flags & vrx::ui::kItemFlagInheritRenderLayer, vrx::ui::kItemFlagInheritRenderLayer);
  ui_->Update(kFrame);

  // Slide over 0.2 s, then 2 s on screen at the front.
  float shown = 0.0f;
  while (log_->GetLines().GetCount() > 0 && shown < 5.0f) {
    Frame();
    if (log_->GetLines().GetCount() > 0 && log_->GetLines()[0].state == 2) shown += kFrame;
  }
  EXPECT_NEAR(shown, 2.0f + kFrame, 1.5f * kFrame);  // counted from the frame the slide ended
  EXPECT_FLOAT_EQ(root->translation.start.x, 0.0f);
  EXPECT_FLOAT_EQ(root->translation.target.x, SystemLog::kLeaveDistance);
  EXPECT_FLOAT_EQ(root->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(root->alpha.duration, 0.2f);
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
  Frame();
  EXPECT_EQ(Slots(), (std::vector<int32_t>{2, 1, 0}));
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
  Frame();
  EXPECT_EQ(Slots(), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_FLOAT_EQ(RootOf(0)->translation.target.y, -100.0f);
  EXPECT_FLOAT_EQ(RootOf(0)->translation.duration, 0.2f);
  EXPECT_FLOAT_EQ(RootOf(1)->translation.target.y, -50.0f);
  EXPECT_FLOAT_EQ(RootOf(2)->translation.target.y, 0.0f);
}

TEST_F(SystemLogTest, SevenLinesFillFiveRowsAndTheSixthWaitsForAFreedRow) {
  for (int32_t i = 0; i < 7; ++i) log_->PushEntry(100, i + 1, false, -1);
  Frame();
  Frame();
  EXPECT_EQ(RowsInUse(), 5u);
  EXPECT_EQ(log_->GetLines()[5].state, 0);
  // The first leaves after its time; the sixth stays waiting until that row's fade has ended.
  for (int i = 0; i < 100 && log_->GetLines()[0].b == 1; ++i) Frame();
  EXPECT_EQ(RowsInUse(), 5u);
  EXPECT_EQ(log_->GetLines()[4].b, 6);
  int frames = 0;
  while (log_->GetLines()[4].state == 0 && ++frames < 20) Frame();
  EXPECT_GE(frames, 4);  // the 0.2 s fade, and the frame that frees the row
  EXPECT_EQ(RowsInUse(), 5u);
  EXPECT_EQ(log_->GetLines()[4].slot, 0);
  EXPECT_EQ(log_->GetLines()[5].state, 0);
}

TEST_F(SystemLogTest, BattleRewardLinesWaitWhileTheResultDialogHoldsThem) {
  tenvo::battle::ResultDialog dialog;
  battles_.resultDialog = &dialog;
  tenvo::battle::Manager::SetInstance(&battles_);
  struct Case {
    int32_t state;
    int32_t next;
    bool fromBattle;
    bool counts;
  };
  const Case cases[] = {{3, 3, true, false}, {1, 2, true, false}, {7, 7, true, false}, {8, 8, true, true},
                        {0, 1, true, true},  {4, 4, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    log_->Clear();
    dialog.state = c.state;
    dialog.nextState = c.next;
    log_->PushEntry(100, 1, c.fromBattle, c.fromBattle ? SystemLog::kBattleLayer : -1);
    Run(1.0f);
    ASSERT_EQ(log_->GetLines()[0].state, 2);
    EXPECT_EQ(log_->GetLines()[0].timer < SystemLog::kDisplaySeconds, c.counts);
  }
  // Once the dialog lets go the held line counts down and leaves.
  dialog.state = dialog.nextState = 9;
  log_->Clear();
  log_->PushEntry(100, 1, true, SystemLog::kBattleLayer);
  Run(3.0f);
  EXPECT_EQ(log_->GetLines().GetCount(), 0u);
  battles_.resultDialog = nullptr;
}

TEST_F(SystemLogTest, ClearDuringASlideFreesEveryRowAtOnce) {
  log_->PushEntry(100, 1, false, -1);
  log_->PushGain(SystemLog::kKindEP, 30);
  log_->Close();
  EXPECT_EQ(log_->GetLayout()->groupMask, SystemLog::kClosedGroupMask);
  Frame();
  Frame();
  ASSERT_EQ(RowsInUse(), 2u);
  EXPECT_STREQ(log_->GetLines()[1].row->x->text.CStr(), "+");
  EXPECT_EQ(log_->GetLines()[1].row->name->strKeyHash, SystemLog::kEPCaptionHash);
  EXPECT_TRUE(log_->GetLines()[1].row->get->IsHidden());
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
  const std::string before = Log();
  Frame();
  ASSERT_EQ(log_->GetLines().GetCount(), 1u);
  EXPECT_EQ(log_->GetLines()[0].a, 100);
  EXPECT_EQ(log_->GetLines()[0].slot, 0);
  EXPECT_EQ(RowsInUse(), 1u);
  EXPECT_EQ(Log(), before);  // dropped without a message
}

TEST_F(SystemLogTest, PushesCheckTheirInput) {
  // Tactical bonuses: only rows of the table.
  Load(tenvo::datatable::kHolderBattleSys,
       {{"TacticalBonus", 16, {Row().U8(4, 1).Str(8, "Ambush"), Row().U8(4, 2).Str(8, "Rescue")}, {}}});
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
  EXPECT_EQ(std::string(log_->GetNotices()[0].text), std::string(2045, 'a'));
  ASSERT_TRUE(log_->PushText(nullptr));
  EXPECT_STREQ(log_->GetNotices()[1].text, "");
}

}  // namespace
}  // namespace ui_system_log_test

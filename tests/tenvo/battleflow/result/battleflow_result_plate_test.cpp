// The result dialog's sepith panel and character plates on the dialog's own layout: the rows'
// count-up with its ticks, sign and colours and the bonus clip; the plates' experience count-up
// with its level-ups, the skip, the craft and support presentations with their effects and voice,
// the gauges' refill and the face load's release.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chara/model/chara_effect_controller.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "shell/shell_async_loader.h"
#include "tenvo/battleflow/result/battleflow_result_fixture.h"

namespace battleflow_result_test {
namespace {

using tenvo::battle::OverkillPanel;
using tenvo::battle::StatusPlate;

size_t Count(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}
size_t Count(const std::string& call) { return Count(Recorder().calls, call); }

std::string Shown(vrx::ui::Item* number) { return static_cast<vrx::ui::Number*>(number)->text.CStr(); }
std::string Sign(vrx::ui::Item* text) { return static_cast<vrx::ui::Text*>(text)->GetText(); }

class ResultPanelTest : public ResultFixture {
 protected:
  // Starts the panel on the counts and runs it to idle (at most 5 s of 0.05 s frames); the frames
  // taken.
  int RunPanel(const int32_t (&base)[8], const int32_t (&bonus)[8]) {
    OverkillPanel& panel = *dialog_.panel;
    panel.Reset();
    panel.SetCounts(base, bonus);
    panel.Start();
    ForgetPlayed();
    int frames = 0;
    do {
      panel.Update(0.05f);
      ui_->Update(0.05f);
      ++frames;
    } while (panel.active && frames < 100);
    return frames;
  }
  vrx::ui::Item* Row(int k, const char* child) const {
    return ResultItem(("sepith/" + std::to_string(k) + "/" + child).c_str());
  }
};

TEST_F(ResultPanelTest, RowsCountTheirBaseAtAFifthOfASecondPerFourUnitsAndAtMostHalfASecond) {
  ASSERT_NO_FATAL_FAILURE(MakeDialog({{"overkill_bonus_in", 0.2f}}));
  const int32_t base[8] = {0, 4, 20, -3, 0, 0, 0, 0};
  const int32_t none[8] = {};
  RunPanel(base, none);
  const OverkillPanel& panel = *dialog_.panel;
  // Row 0 has nothing to count; 4 take 0.2 s, 20 (and more) 0.5 s; the loss lands at once.
  EXPECT_FLOAT_EQ(panel.rows[0].count.duration, 0.0f);
  EXPECT_FLOAT_EQ(panel.rows[1].count.duration, 0.2f);
  EXPECT_FLOAT_EQ(panel.rows[2].count.duration, 0.5f);
  EXPECT_EQ(Shown(Row(1, "num")), "4");
  EXPECT_EQ(Shown(Row(2, "num")), "20");
  // A negative count shows its amount with "-" and turns red; the others keep "+" and white.
  EXPECT_EQ(Shown(Row(3, "num")), "3");
  EXPECT_EQ(Sign(Row(3, "+")), "-");
  EXPECT_EQ(Sign(Row(1, "+")), "+");
  EXPECT_NEAR(Row(3, "")->color.target.y, 0.0549f, 1e-6f);
  EXPECT_FLOAT_EQ(Row(1, "")->color.target.y, 1.0f);
  // Without a bonus the panel ends after the base: the clip never plays.
  EXPECT_FALSE(panel.active);
  EXPECT_EQ(panel.stateMachine.GetRequestedState(), OverkillPanel::kStateIdle);
  EXPECT_FALSE(dialog_.layout->IsAnimationClipPlaying("overkill_bonus_in"));
  EXPECT_EQ(Shown(Row(0, "num")), "0");
}

TEST_F(ResultPanelTest, NothingToCountNeverTicks) {
  ASSERT_NO_FATAL_FAILURE(MakeDialog());
  const int32_t none[8] = {};
  EXPECT_EQ(RunPanel(none, none), 1);
  EXPECT_EQ(Count(Played(), "se40331"), 0u);
  const int32_t one[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  RunPanel(one, none);
  EXPECT_EQ(Count(Played(), "se40331"), 1u);
}

TEST_F(ResultPanelTest, ABonusPlaysTheClipThenCountsOnAndEveryPositiveRowTurnsCyan) {
  ASSERT_NO_FATAL_FAILURE(MakeDialog({{"overkill_bonus_in", 0.2f}}));
  const int32_t base[8] = {2, 5, 0, 0, 0, 0, 0, 0};
  const int32_t bonus[8] = {3, 0, 0, 0, 0, 0, 0, 0};
  OverkillPanel& panel = *dialog_.panel;
  panel.Reset();
  panel.SetCounts(base, bonus);
  panel.Start();
  bool clipSeen = false;
  for (int frame = 0; frame < 100 && panel.active; ++frame) {
    panel.Update(0.05f);
    clipSeen |= panel.stateMachine.GetCurrentState() == OverkillPanel::kStateBonusIn &&
                dialog_.layout->IsAnimationClipPlaying("overkill_bonus_in");
    ui_->Update(0.05f);
  }
  EXPECT_TRUE(clipSeen);
  EXPECT_EQ(Shown(Row(0, "num")), "5");
  EXPECT_EQ(Shown(Row(1, "num")), "5");
  EXPECT_FLOAT_EQ(Row(0, "")->color.target.x, 0.0f);
  EXPECT_FLOAT_EQ(Row(1, "")->color.target.x, 0.0f);  // its own bonus is 0
  EXPECT_FLOAT_EQ(Row(2, "")->color.target.x, 1.0f);
}

TEST_F(ResultPanelTest, AMissingBonusClipCountsAsPlayed) {
  ASSERT_NO_FATAL_FAILURE(MakeDialog());
  const int32_t base[8] = {1};
  const int32_t bonus[8] = {1};
  EXPECT_LT(RunPanel(base, bonus), 100);
  EXPECT_EQ(Shown(Row(0, "num")), "2");
  EXPECT_NE(Log().find("UIアニメーションクリップが見つかりません(overkill_bonus_in)"), std::string::npos);
}

class ResultPlateTest : public ResultFixture {
 protected:
  void SetUp() override {
    ResultFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeDialog());
    MakeRoster({7});
    roster_ = save_->FindCharaRecord(7);
    plate_ = dialog_.plates[0];
    dialog_.layout->root->SetHidden(false);
  }
  // The plate shows chara 7 as it was; the roster then gains `gained` experience.
  void SetupGaining(int32_t gained) {
    const tenvo::battle::Status before = *roster_;
    roster_->AddExp(gained);
    plate_->Setup(7, before);
  }
  // Frames of 0.05 s until the plate is idle (at most 10 s); the seconds taken.
  float RunPlate() {
    float seconds = 0.0f;
    do {
      plate_->Update(0.05f);
      ui_->Update(0.05f);
      seconds += 0.05f;
    } while (plate_->busy && seconds < 10.0f);
    return seconds;
  }
  vrx::ui::Item* Item(const char* path) const { return ResultItem((std::string("status_plates/0/") + path).c_str()); }

  tenvo::battle::Status* roster_ = nullptr;
  StatusPlate* plate_ = nullptr;
};

TEST_F(ResultPlateTest, NoExperienceEndsOnTheFirstFrameWithoutTickOrLevelUp) {
  SetupGaining(0);
  plate_->Present(StatusPlate::kStateExp);
  ForgetPlayed();
  EXPECT_FLOAT_EQ(RunPlate(), 0.05f);
  EXPECT_FALSE(plate_->busy);
  const std::vector<std::string> played = Played();
  EXPECT_EQ(Count(played, "se40331"), 0u);
  EXPECT_EQ(Count(played, "se40378"), 0u);
  EXPECT_TRUE(Recorder().calls.empty());
}

TEST_F(ResultPlateTest, ACountUpOverTwoLevelsRestartsTheLevelUpAtEachAndWaitsForItsEnd) {
  // Level 1 (400) to level 3 (1800): the count crosses 1000 and 1800 within its half second.
  SetupGaining(1400);
  plate_->Present(StatusPlate::kStateExp);
  ForgetPlayed();
  const float seconds = RunPlate();
  EXPECT_EQ(Count("play 283@130"), 2u);
  EXPECT_EQ(Count(Played(), "se40378"), 2u);
  // The last crossing comes with the count's end; the plate waits two seconds more.
  EXPECT_GT(seconds, 2.5f);
  EXPECT_LT(seconds, 2.7f);
  EXPECT_EQ(Shown(Item("level/level_num")), "3");
  EXPECT_EQ(Shown(Item("level/exp_num")), "1400");
  // The level-up line of the chara once per result.
  EXPECT_EQ(Count("voice 17 7 0"), 1u);
}

TEST_F(ResultPlateTest, ASkipShowsTheFinalValuesAtOnceAndStillPlaysThePendingLevelUp) {
  SetupGaining(700);
  plate_->Present(StatusPlate::kStateExp);
  plate_->Update(0.05f);
  ForgetPlayed();
  Recorder().calls.clear();
  EXPECT_TRUE(plate_->Skip());
  EXPECT_FALSE(plate_->busy);
  EXPECT_EQ(Shown(Item("level/exp_num")), "700");
  EXPECT_EQ(Shown(Item("level/level_num")), "2");
  EXPECT_EQ(Count(Played(), "se40378"), 1u);
  EXPECT_EQ(Count("play 283@130"), 1u);
}

TEST_F(ResultPlateTest, AFirstSkipDuringACraftStopsItsEffectAndASecondEndsIt) {
  SetupGaining(0);
  plate_->craftQueue.Add({10, 0});
  plate_->craftQueue.Add({11, 0});
  plate_->Present(StatusPlate::kStateCraftIn);
  plate_->Update(0.05f);
  EXPECT_EQ(Count("play 284@134"), 1u);
  EXPECT_FALSE(plate_->Skip());
  EXPECT_EQ(Count("stop 134"), 1u);
  EXPECT_FLOAT_EQ(Item("craft_get")->alpha.current, 1.0f);
  EXPECT_TRUE(plate_->busy);
  EXPECT_TRUE(plate_->Skip());
  EXPECT_FALSE(plate_->busy);
  EXPECT_FLOAT_EQ(Item("craft_get")->alpha.current, 0.0f);
  // The second craft waits for the dialog to hand it over again.
  EXPECT_EQ(plate_->craftQueue.GetCount(), 1u);
}

TEST_F(ResultPlateTest, TheCraftLineIsAskedForOnceForAllTheCraftsOfAResult) {
  SetupGaining(0);
  plate_->craftQueue.Add({10, 0});
  plate_->craftQueue.Add({11, 0});
  plate_->Present(StatusPlate::kStateCraftIn);
  RunPlate();
  EXPECT_EQ(Count("play 284@134"), 2u);
  EXPECT_EQ(Count("voice 18 7 10"), 1u);
  EXPECT_EQ(Count("voice 18 7 11"), 0u);
}

TEST_F(ResultPlateTest, HpAndEpMoveOnlyOnceTheGaugesAnimate) {
  roster_->hp = 40;
  const tenvo::battle::Status before = *roster_;
  roster_->hp = 100;
  roster_->exp += 100;  // within level 1
  plate_->Setup(7, before);
  plate_->Present(StatusPlate::kStateExp);
  RunPlate();
  EXPECT_FLOAT_EQ(plate_->hp.target, 40.0f);
  plate_->Skip();
  for (int i = 0; i < 10; ++i) plate_->Update(0.05f);
  EXPECT_FLOAT_EQ(plate_->hp.target, 100.0f);
}

TEST_F(ResultPlateTest, TheExperienceArcIsTheShareOfTheLevelReached) {
  SetupGaining(300);  // 700 of level 1's 400..1000
  plate_->Present(StatusPlate::kStateExp);
  RunPlate();
  const auto* arc = static_cast<vrx::ui::Circle*>(Item("level/exp_gauge"));
  EXPECT_NEAR(arc->endAngle.current, 0.5f * 6.2831853f, 1e-4f);
}

TEST_F(ResultPlateTest, AtTheLevelCapTheArcIsFull) {
  roster_->level = 120;
  roster_->exp = tenvo::battle::Status::GetLevelExp(7, 120);
  SetupGaining(0);
  const auto* arc = static_cast<vrx::ui::Circle*>(Item("level/exp_gauge"));
  EXPECT_NEAR(arc->endAngle.current, 6.2831853f, 1e-4f);
}

TEST_F(ResultPlateTest, ASupportAbilityTintsItsEffectAndAMissingSlotIsReportedUnlessQuiet) {
  UseFieldScene();
  tenvo::EffectController effects(0, 8);
  field_->effects = &effects;
  SetupGaining(0);
  plate_->world = &tenvo::battle::kFieldResultWorld;
  for (const bool quiet : {false, true}) {
    capture_.Clear();
    effects.flags = quiet ? tenvo::EffectController::kFlagBlocked : 0;
    plate_->supportQueue.Add(3);
    plate_->Present(StatusPlate::kStateSupportIn);
    plate_->Update(0.05f);
    EXPECT_EQ(Log().find("SetHSV: 存在しないエフェクトスロットです(134)") != std::string::npos, !quiet);
    plate_->Clear();
  }
  field_->effects = nullptr;
}

TEST_F(ResultPlateTest, AClearedPlateReleasesItsPendingFaceLoad) {
  tenvo::ASyncLoader loader;
  tenvo::ASyncLoader::SetInstance(&loader);
  LoadNames({chara_test::NameRow(7, "Seven", "", "", "Seven", "", 1)});
  LoadTable(tenvo::datatable::kHolderStatus, "StatusParam", 416, {chara_test::Row().Str(0, "Seven").Str(32, "seven")});
  SetupGaining(0);
  tenvo::ASyncLoadRequest* request = plate_->faceRequest;
  ASSERT_NE(request, nullptr);
  EXPECT_STREQ(request->name.CStr(), "fc_seven");
  plate_->Clear();
  EXPECT_EQ(plate_->faceRequest, nullptr);
  EXPECT_EQ(request->state.load(), tenvo::ASyncLoadRequest::kReleased);
  loader.DestroyReleasedRequests();
  tenvo::ASyncLoader::SetInstance(nullptr);
}

}  // namespace
}  // namespace battleflow_result_test

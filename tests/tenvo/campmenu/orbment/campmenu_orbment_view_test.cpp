// The orbment screen's 3D orbment over the sample content: the orbment chara and its parts loaded
// through the camp hub's chara cache on its loading thread, the sample orbment layout, the sample
// party's slot rows, a live off-screen renderer and the asynchronous loader. The screen's size,
// the framing and its tilt limits, the parts that follow the roster record, the cover row chosen,
// the states of a change of character, a release before the load job ran, and the cursor: its
// fixed moves, its sound, the stick, the mouse and the clips kept in step.
#include "campmenu/orbment/campmenu_orbment_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "camera/camera_controller.h"
#include "campmenu/hub/campmenu_camp_menu.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/model/chara_model_part_set.h"
#include "chara/motion/chara_animation_controller.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "platform/vectormath/vectormath.h"
#include "shell/shell_async_loader.h"
#include "shop/shop_menu.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/field/field_bench.h"
#include "tenvo/support/ui/list_input_fixture.h"
#include "tenvo/support/sample_content.h"
#include "vrx/core/datatable/table_fixture.h"

namespace campmenu_orbment_view_test {
namespace {

using tenvo::campmenu::OrbmentView;
using tenvo::graphics::OffScreenRenderer;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr int32_t kLayoutId = 36;
// The sample party: Aster (six slots, elements 0 2 0 3 0 1), Brenna (six), Corin (five).
constexpr uint32_t kAster = 0;
constexpr uint32_t kBrenna = 1;
constexpr uint32_t kCorin = 2;
constexpr int32_t kAsterElements[6] = {0, 2, 0, 3, 0, 1};
constexpr uint32_t kRuby = 900;  // a fire quartz (element 3)
constexpr int32_t kMoveSound = OrbmentView::kMoveSound;
constexpr int32_t kUp = 26;
constexpr int32_t kLeft = 28;

class OrbmentViewTest : public test::ListInputFixtureOver<field_bench::FieldBench> {
 protected:
  void SetUp() override {
    ListInputFixtureOver::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadSampleContent());
    LoadSoundEffects({kMoveSound});
    // A quartz of element 3 for the colour checks.
    LoadRows(tenvo::datatable::kHolderItem, "ItemTableData", sizeof(tenvo::datatable::ItemTableData),
             {table_test::Row().U32(0, kRuby).U32(4, 0xFFFF).U8(30, 3).Str(200, "Ruby")});
    for (uint32_t chara : {kAster, kBrenna, kCorin}) save_->roster[chara + 1].chrId = chara;
    graphics_.SetRenderSize(1920, 1080);
    tenvo::graphics::Manager::SetInstance(&graphics_);
    OffScreenRenderer::SetInstance(&renderer_);
    tenvo::ASyncLoader::SetInstance(&loader_);
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "camp_orbment", kLayoutId, &error)) << error;
    layout_ = ui_->CreateLayout(kLayoutId, 4, true);
    ASSERT_NE(layout_, nullptr);
    camp_ = new tenvo::campmenu::CampMenu(1, nullptr, 0, false);
    view_ = std::make_unique<OrbmentView>();
  }
  void TearDown() override {
    if (view_ != nullptr) view_->Release();
    view_.reset();
    delete camp_;
    camp_ = nullptr;
    RunLoadingJobs();
    ui_->ReleaseLayout(layout_);
    ui_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    loader_.DestroyReleasedRequests();
    tenvo::ASyncLoader::SetInstance(nullptr);
    OffScreenRenderer::SetInstance(nullptr);
    tenvo::graphics::Manager::SetInstance(nullptr);
    ListInputFixtureOver::TearDown();
  }

  // The orbment chara loaded by the hub's job with the view's parts, the layout, and Setup.
  void SetUpView(uint32_t chara) {
    tenvo::chara::Actor* actor = camp_->CreateChara(OrbmentView::kOrbmentChrId, view_->LoadPartsCallback());
    ASSERT_NE(actor, nullptr);
    RunLoadingJobs();
    actor->UpdateStates(0.0f);  // the parts made on the loading thread join the chara
    ASSERT_NE(actor->FindAttachObject(OrbmentView::kCoverId), nullptr) << LogText();
    view_->actor = actor;
    view_->SetLayout(layout_);
    view_->HideCursors(0.0f);
    view_->Setup(chara);
  }
  // One frame as the screen runs it: the view, the layout, the screens and the loading jobs; the
  // view's state after each frame is recorded once each.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      view_->Update(kStep);
      ui_->Update(kStep);
      renderer_.GetImpl().Update(kStep);
      RunLoadingJobs();
      ReleaseAll();
      const int32_t state = view_->machine.GetCurrentState();
      if (states_.empty() || states_.back() != state) states_.push_back(state);
    }
  }
  bool RunUntilIdle() {
    for (int i = 0; i < 60; ++i) {
      Run(1);
      if (view_->machine.GetCurrentState() == OrbmentView::kStateIdle) return true;
    }
    return false;
  }
  // Slot work as the orbment screen enters it, and its first frame, in which the triangle lands
  // on the cursor's slot with the move sound.
  void EnterSlotWork() {
    view_->OpenCover();
    view_->ShowQuartzNames();
    view_->ShowCursors(0.05f);
    view_->cursorInput = true;
    ClearSoundEffects();
    Run(1);
    EXPECT_EQ(SoundEffects(), std::vector<int32_t>{kMoveSound});
    ClearSoundEffects();
  }
  tenvo::chara::AttachObject* Part(int32_t id) const { return view_->actor->FindAttachObject(id); }
  float Alpha(int32_t id) const { return Part(id)->alphaTween.current; }
  vmath::Vector3 Color(int32_t id) const { return Part(id)->colorTween.current; }
  tenvo::camera::Controller& Camera() { return *renderer_.GetCameraController(static_cast<uint32_t>(view_->screen)); }
  float Roll() const {
    const vmath::Quat& q = view_->actor->GetTransform()->rotation;
    return 2.0f * std::atan2(q.z, q.w);
  }
  tenvo::battle::Status& Record(uint32_t chara) { return save_->roster[chara + 1]; }
  static test::FakeInput& Input() { return *static_cast<test::FakeInput*>(vrx::Input::GetInstance()); }
  void LeftStick(float x, float y) {
    Input().leftStick.x = x;
    Input().leftStick.y = y;
  }
  // A slot's place in the centre node's frame, as the cursor measures it.
  vmath::Vector3 Slot(int32_t slot) const { return view_->SlotPosition(slot) - view_->SlotPosition(0); }

  tenvo::graphics::Manager graphics_;
  OffScreenRenderer renderer_;
  tenvo::ASyncLoader loader_;
  std::unique_ptr<vrx::ui::Manager> ui_;
  vrx::ui::Layout* layout_ = nullptr;
  tenvo::campmenu::CampMenu* camp_ = nullptr;
  std::unique_ptr<OrbmentView> view_;
  std::vector<int32_t> states_;
};

// ---- The orbment ----

TEST_F(OrbmentViewTest, TheScreenIsTheRenderWidthWideAndSixteenNinthsOfItHigh) {
  const struct {
    uint32_t width;
    int32_t height;
  } cases[] = {{1920, 1080}, {1366, 768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    graphics_.SetRenderSize(c.width, 720);
    OrbmentView view;
    view.Setup(kAster);
    ASSERT_GE(view.screen, 0);
    EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(view.screen))->width, static_cast<int32_t>(c.width));
    EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(view.screen))->height, c.height);
    view.Release();
  }
}

TEST_F(OrbmentViewTest, WithoutAFreeScreenTheOrbmentStaysHiddenWithOneLog) {
  for (uint32_t i = 0; i < OffScreenRenderer::kScreenCount; ++i) renderer_.CreateScreen(64, 64, OffScreenRenderer::kAnySlot);
  ClearLog();
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(view_->screen, -1);
  EXPECT_EQ(view_->sprite->alpha.current, 0.0f);
  const std::vector<std::string> lines = LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(tenvo::campmenu::kMessageOrbmentNoScreen)), 1);
  // The menu goes on: slot work runs without the picture.
  EnterSlotWork();
  Ext(kUp, kFresh);
  Run(1);
  EXPECT_EQ(view_->cursorSlot, 3);
}

TEST_F(OrbmentViewTest, TheFramingResetsAndTheTiltStaysWithinItsLimits) {
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_NEAR(Camera().GetEulerAngles().x, 1.6406095f, 1e-5f);
  EXPECT_FLOAT_EQ(Camera().data->distance.current, 2.8f);
  EXPECT_NEAR(Roll(), 0.0f, 1e-6f);
  view_->rotationInput = true;
  const struct {
    float h, v;
    float pitchDegrees, rollDegrees;
  } cases[] = {{1.0f, 1.0f, 104.0f, -10.0f}, {-1.0f, -1.0f, 84.0f, 10.0f}};
  for (const auto& c : cases) {
    for (int i = 0; i < 120; ++i) {
      RightStick(c.h, c.v);
      Run(1);
    }
    EXPECT_NEAR(Camera().GetEulerAngles().x, c.pitchDegrees * kDegrees, 1e-4f);
    EXPECT_NEAR(Roll(), c.rollDegrees * kDegrees, 1e-4f);
    EXPECT_FLOAT_EQ(Camera().data->distance.current, 2.8f);
  }
  // "menu_reset_view" brings the framing back at once.
  RightStick(0.0f, 0.0f);
  Ext(82, kFresh);
  Run(1);
  EXPECT_NEAR(Camera().GetEulerAngles().x, 1.6406095f, 1e-5f);
  EXPECT_NEAR(Roll(), 0.0f, 1e-6f);
  // Without rotation input the stick tilts nothing.
  view_->rotationInput = false;
  RightStick(1.0f, 1.0f);
  Run(10);
  EXPECT_NEAR(Camera().GetEulerAngles().x, 1.6406095f, 1e-5f);
}

TEST_F(OrbmentViewTest, BasesLinesAndLocksFollowTheRosterRecordAndClearingAHighlightRestoresTheColours) {
  const struct {
    const char* what;
    uint32_t open[6];
    uint32_t quartz[6];
  } cases[] = {
      // Slot 1 is open from the start by the sample table, yet locked while its record says so.
      {"only the centre open", {1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"the lower left line open, a ruby in slot 1", {1, 1, 1, 0, 0, 0}, {0, kRuby, 0, 0, 0, 0}},
      {"all open, rubies in 0 and 4", {1, 1, 1, 1, 1, 1}, {kRuby, 0, 0, 0, kRuby, 0}},
  };
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  const vmath::Vector3 ruby = OrbmentView::GetElementColor(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int s = 0; s < 6; ++s) {
      Record(kAster).slotLevel[s] = c.open[s];
      Record(kAster).quartz[s] = c.quartz[s];
    }
    view_->Setup(kAster);
    ASSERT_TRUE(RunUntilIdle());
    for (int32_t s = 0; s < 6; ++s) {
      SCOPED_TRACE(s);
      for (int32_t e = 0; e < 8; ++e) {
        EXPECT_EQ(Alpha(OrbmentView::kBaseId + 20 * e + s), e == kAsterElements[s] ? 1.0f : 0.0f) << e;
      }
      EXPECT_EQ(Alpha(OrbmentView::kLockId + s), c.open[s] == 0 ? 1.0f : 0.0f);
      EXPECT_EQ(Alpha(OrbmentView::kQuartzId + s), c.quartz[s] != 0 ? 1.0f : 0.0f);
    }
    // Lines join each slot to the one before it on its line: 1-0, 2-1, 3-0, 4-3, 5-0.
    for (int32_t i : {0, 2, 4, 5, 7}) EXPECT_EQ(Alpha(OrbmentView::kLineOnId + i), 1.0f) << i;
    for (int32_t i : {1, 3, 6, 8}) EXPECT_EQ(Alpha(OrbmentView::kLineOnId + i), 0.0f) << i;
    EXPECT_EQ(view_->lines[5].from, 1);
    EXPECT_EQ(view_->lines[5].to, 2);

    view_->HighlightSlot(1);
    EXPECT_FLOAT_EQ(Color(OrbmentView::kBaseId + 20 * kAsterElements[2] + 2).x, 0.1f);
    EXPECT_FLOAT_EQ(Color(OrbmentView::kBaseId + 20 * kAsterElements[1] + 1).x, 1.0f);
    view_->ClearHighlight();
    for (int32_t s = 0; s < 6; ++s) {
      const vmath::Vector3 quartz = c.quartz[s] != 0 ? ruby : vmath::Vector3(1.0f);
      EXPECT_NEAR(Color(OrbmentView::kQuartzId + s).x, quartz.x, 1e-6f) << s;
      EXPECT_NEAR(Color(OrbmentView::kQuartzId + s).y, quartz.y, 1e-6f) << s;
      EXPECT_FLOAT_EQ(Color(OrbmentView::kBaseId + 20 * kAsterElements[s] + s).x, 1.0f) << s;
      EXPECT_FLOAT_EQ(Color(OrbmentView::kLockId + s).x, 1.0f) << s;
    }
  }
  EXPECT_NEAR(ruby.x, 190.0f / 255.0f, 1e-6f);
}

TEST_F(OrbmentViewTest, AFiveSlotOrbmentAfterASixSlotOneShowsNoBaseOnTheSixthSlot) {
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Alpha(OrbmentView::kBaseId + 20 * 1 + 5), 1.0f);
  view_->SetChara(kCorin);
  Run(2);
  ASSERT_TRUE(RunUntilIdle());
  for (int32_t e = 0; e < 8; ++e) EXPECT_EQ(Alpha(OrbmentView::kBaseId + 20 * e + 5), 0.0f) << e;
  EXPECT_EQ(Alpha(OrbmentView::kBaseId + 20 * 7 + 4), 1.0f);
}

TEST_F(OrbmentViewTest, OnlyThisCharasCoverRowsCountAndAPathOutsideTheContentIsRefused) {
  using tenvo::datatable::CostumeParam;
  const auto cover = [](uint16_t chara, uint16_t id, uint16_t flag, const char* model) {
    return table_test::Row().U16(0, chara).U8(2, 3).U16(4, id).U16(6, flag).Str(48, model);
  };
  LoadRows(tenvo::datatable::kHolderCostume, "CostumeParam", sizeof(CostumeParam),
           {cover(kAster, 0, 0, "orbment_cover_plain"), cover(kBrenna, 7, 0, "orbment_cover_brenna"),
            table_test::Row().U16(0, kAster).U8(2, 0).U16(4, 7).Str(48, "chr000"),
            cover(CostumeParam::kAnyChara, 8, 0x7000, "orbment_cover_any"), cover(kCorin, 0, 0, "../outside"),
            cover(kCorin, 9, 0x8000, "orbment_cover_flagged")});
  const struct {
    uint32_t chara;
    uint16_t worn;
    const char* model;
  } cases[] = {
      {kAster, 0, "orbment_cover_plain"},
      {kAster, 7, "orbment_cover_plain"},  // Brenna's cover 7 is not Aster's
      {kBrenna, 7, "orbment_cover_brenna"},
      {kAster, 8, "orbment_cover_any"},
      {kCorin, 0, "../outside"},  // the flagged row's flag is out of range: it is no fallback
  };
  for (const auto& c : cases) {
    Record(c.chara).orbmentCover = c.worn;
    const char* model = OrbmentView::FindCoverModel(c.chara);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model, c.model) << c.chara << " " << c.worn;
  }
  EXPECT_TRUE(Logged(tenvo::campmenu::kMessageScenarioFlagOutOfRange));
  ClearLog();
  view_->RequestCoverModel(kCorin);
  EXPECT_EQ(view_->coverRequest, nullptr);
  char line[128];
  std::snprintf(line, sizeof(line), tenvo::campmenu::kMessageOrbmentCoverRefused, "../outside");
  EXPECT_TRUE(Logged(line)) << LogText();
  view_->RequestCoverModel(kBrenna);
  ASSERT_NE(view_->coverRequest, nullptr);
  EXPECT_STREQ(view_->coverRequest->name.CStr(), "orbment_cover_brenna");
}

TEST_F(OrbmentViewTest, AChangeOfCharaFadesOutLoadsTheCoverBuildsAndFadesInAndNoneSkipsTheFadeOut) {
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(states_, (std::vector<int32_t>{OrbmentView::kStateLoadCover, OrbmentView::kStateBuild,
                                           OrbmentView::kStateFadeIn, OrbmentView::kStateIdle}));
  // The sample cover loaded and is worn as the cover's part.
  const tenvo::chara::AttachObject* cover = Part(OrbmentView::kCoverId);
  ASSERT_NE(cover->partSet, nullptr);
  EXPECT_NE(cover->partSet->FindPart(OrbmentView::kCoverPartKey), nullptr);
  EXPECT_FLOAT_EQ(view_->sprite->alpha.current, 1.0f);

  states_.clear();
  view_->SetChara(kBrenna);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(states_, (std::vector<int32_t>{OrbmentView::kStateFadeOut, OrbmentView::kStateLoadCover,
                                           OrbmentView::kStateBuild, OrbmentView::kStateFadeIn,
                                           OrbmentView::kStateIdle}));
  EXPECT_EQ(view_->chrId, kBrenna);

  states_.clear();
  view_->SetChara(OrbmentView::kNoChara);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(states_, (std::vector<int32_t>{OrbmentView::kStateLoadCover, OrbmentView::kStateBuild,
                                           OrbmentView::kStateFadeIn, OrbmentView::kStateIdle}));
  // No chara: every lock shows, no quartz and no line.
  for (int32_t s = 0; s < 6; ++s) {
    EXPECT_EQ(Alpha(OrbmentView::kLockId + s), 1.0f);
    EXPECT_EQ(Alpha(OrbmentView::kQuartzId + s), 0.0f);
  }
  for (int32_t i = 0; i < OrbmentView::kLineCount; ++i) EXPECT_EQ(Alpha(OrbmentView::kLineOnId + i), 0.0f);
}

TEST_F(OrbmentViewTest, ReleasingTheViewBeforeItsLoadJobRanLeavesTheJobToTheHubsEntry) {
  OrbmentView* view = new OrbmentView();
  // The loading thread waits until the view is gone, so the job cannot run before.
  HoldLoading();
  tenvo::chara::Actor* actor = camp_->CreateChara(OrbmentView::kOrbmentChrId, view->LoadPartsCallback());
  view->Release();
  delete view;
  ReleaseLoading();
  ASSERT_NE(actor, nullptr);
  RunLoadingJobs();
  actor->UpdateStates(0.0f);
  // The chara loaded; the freed view's parts were never asked for.
  EXPECT_NE(actor->modelInstance, nullptr);
  EXPECT_EQ(actor->FindAttachObject(OrbmentView::kCoverId), nullptr);
  EXPECT_TRUE(actor->attachObjects.IsEmpty());
}

TEST_F(OrbmentViewTest, AViewGivenTheHubsCharaBuildsOnceTheCharaLoaded) {
  // As the orbment screen does: the view holds the hub's chara from the start, and is set up only
  // once the loading thread has loaded it (the chara is the loading thread's until then).
  tenvo::chara::Actor* actor = camp_->CreateChara(OrbmentView::kOrbmentChrId, view_->LoadPartsCallback());
  ASSERT_NE(actor, nullptr);
  view_->actor = actor;
  view_->SetLayout(layout_);
  RunLoadingJobs();
  actor->UpdateStates(0.0f);  // as the hub steps its loaded charas
  view_->Setup(kAster);
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_NE(Part(OrbmentView::kCircleId), nullptr);
  EXPECT_NE(Part(OrbmentView::kCircleId)->binding, nullptr);
  EXPECT_EQ(view_->target, 0);
  EXPECT_FLOAT_EQ(view_->sprite->alpha.current, 1.0f);
}

// ---- The cursor ----

TEST(OrbmentViewCursorTable, EveryFixedMoveAndItsTieBreak) {
  enum Dir { kU, kD, kL, kR };
  const struct {
    int32_t from;
    Dir dir;
    int32_t tieBreak;
    int32_t to;
  } cases[] = {
      {0, kU, -1, 3}, {0, kD, -1, -1}, {0, kL, 2, 2}, {0, kL, -1, 1}, {0, kL, 4, 1}, {0, kR, 4, 4}, {0, kR, -1, 5},
      {1, kU, -1, 2}, {1, kD, -1, -1}, {1, kL, -1, -1}, {1, kR, -1, 0},
      {2, kU, -1, 3}, {2, kD, -1, 1}, {2, kL, -1, -1}, {2, kR, 3, 3}, {2, kR, -1, 0},
      {3, kU, -1, -1}, {3, kD, -1, 0}, {3, kL, -1, 2}, {3, kR, -1, 4},
      {4, kU, -1, 3}, {4, kD, -1, 5}, {4, kL, 3, 3}, {4, kL, -1, 0}, {4, kR, -1, -1},
      {5, kU, -1, 4}, {5, kD, -1, -1}, {5, kL, -1, 0}, {5, kR, -1, -1},
      {-1, kU, -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OrbmentView::TableMove(c.from, c.tieBreak, c.dir == kU, c.dir == kD, c.dir == kL, c.dir == kR), c.to)
        << c.from << " " << c.dir << " " << c.tieBreak;
  }
  // Several at once: the first that applies in the slot's order.
  EXPECT_EQ(OrbmentView::TableMove(0, -1, true, false, true, true), 3);
  EXPECT_EQ(OrbmentView::TableMove(3, -1, true, false, true, true), 2);
  EXPECT_EQ(OrbmentView::TableMove(5, -1, false, true, true, true), 0);
}

TEST_F(OrbmentViewTest, AMoveTweensWithItsSoundOnceAndARefusedMovePlaysNothing) {
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  ASSERT_TRUE(RunUntilIdle());
  EnterSlotWork();
  ASSERT_EQ(view_->cursorSlot, 0);
  Ext(kUp, kFresh);
  Run(1);
  EXPECT_EQ(view_->target, 3);
  EXPECT_EQ(view_->cursorSlot, 3);  // the slot under the cursor switches as the move starts
  EXPECT_EQ(view_->tieBreakSlot, 0);
  EXPECT_FLOAT_EQ(view_->circlePosition.duration, 0.2f);
  EXPECT_EQ(view_->circlePosition.easing, 2);
  EXPECT_EQ(view_->trianglePosition.easing, 2);
  Run(30);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{kMoveSound});
  EXPECT_NEAR(view_->circlePosition.current.z, Slot(3).z, 1e-5f);
  // Up from the top slot goes nowhere.
  ClearSoundEffects();
  Ext(kUp, kFresh);
  Run(10);
  EXPECT_EQ(view_->cursorSlot, 3);
  EXPECT_TRUE(SoundEffects().empty());
  // Without cursor input nothing moves and no click is taken.
  view_->cursorInput = false;
  Ext(27, kFresh);
  Point(view_->orbmentItem, 0, vrx::ui::kMouseMoved | vrx::ui::kMouseButtonDown);
  Run(1);
  EXPECT_EQ(view_->cursorSlot, 3);
  EXPECT_FALSE(view_->clicked);
}

TEST_F(OrbmentViewTest, TheStickClearsTheTieBreakSnapsNearASlotAndNeverLeavesTheRing) {
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  ASSERT_TRUE(RunUntilIdle());
  EnterSlotWork();
  // Left from the centre after leaving slot 2 goes back to 2, unless the stick was pushed.
  view_->tieBreakSlot = 2;
  LeftStick(0.6f, 0.0f);
  Run(1);
  EXPECT_EQ(view_->tieBreakSlot, -1);
  view_->PlaceCursorsOnSlot(0);
  LeftStick(0.0f, 0.0f);
  Run(1);
  Ext(kLeft, kFresh);
  Run(1);
  EXPECT_EQ(view_->target, 1);

  // Towards the top slot: within 0.05 of it the target is the slot; let go, the circle lands.
  view_->PlaceCursorsOnSlot(0);
  Run(20);
  ClearSoundEffects();
  for (int i = 0; i < 60 && view_->target != 3; ++i) {
    LeftStick(0.0f, 1.0f);
    Run(1);
  }
  ASSERT_EQ(view_->target, 3);
  LeftStick(0.0f, 0.0f);
  Run(10);
  EXPECT_NEAR(view_->circlePosition.current.x, Slot(3).x, 1e-5f);
  EXPECT_NEAR(view_->circlePosition.current.z, Slot(3).z, 1e-5f);
  EXPECT_EQ(view_->cursorSlot, 3);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{kMoveSound});

  // Pushed on and on, the free cursor stops at the ring.
  for (int i = 0; i < 120; ++i) {
    LeftStick(0.0f, 1.0f);
    Run(1);
    const vmath::Vector3 at = view_->circlePosition.current;
    ASSERT_LE(std::sqrt(at.x * at.x + at.z * at.z), OrbmentView::kFreeRadius + 1e-5f) << i;
  }
  LeftStick(0.0f, 0.0f);
}

TEST_F(OrbmentViewTest, UpBetweenSlotsReachesTheSlotAboveNotTheNearestOne) {
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  ASSERT_TRUE(RunUntilIdle());
  EnterSlotWork();
  // Left of the lower right slot, nearest to it, with nothing under the cursor.
  const vmath::Vector3 between(Slot(5).x - 0.07f, OrbmentView::kCircleHeight, Slot(5).z);
  view_->circlePosition.Set(between);
  view_->trianglePosition.Set(between);
  view_->freePosition = between;
  view_->snapBlend.Set(0.0f);
  view_->triangleBlend.Set(0.0f);
  view_->target = -1;
  view_->cursorSlot = -1;
  EXPECT_EQ(view_->CostMove(0.0f, -1.0f), 4);
  EXPECT_EQ(view_->CostMove(0.0f, 1.0f), 5);
  EXPECT_EQ(view_->CostMove(-1.0f, 0.0f), 1);
  Ext(kUp, kFresh);
  Run(1);
  EXPECT_EQ(view_->target, 4);
  EXPECT_EQ(view_->cursorSlot, 4);
}

TEST_F(OrbmentViewTest, HoveringASlotMovesTheCursorAndBetweenSlotsNoneIsUnderIt) {
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  ASSERT_TRUE(RunUntilIdle());
  EnterSlotWork();
  ASSERT_NE(view_->orbmentItem, nullptr);
  Point(view_->orbmentItem, 4, vrx::ui::kMouseMoved);
  Run(1);
  EXPECT_EQ(view_->target, 4);
  EXPECT_EQ(view_->cursorSlot, 4);
  EXPECT_EQ(view_->tieBreakSlot, -1);  // the mouse leaves the tie-break alone
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{kMoveSound});
  Point(view_->orbmentItem, 4, vrx::ui::kMouseButtonDown);
  Run(1);
  EXPECT_TRUE(view_->clicked);
  Run(1);
  EXPECT_FALSE(view_->clicked);
  // The slot under the cursor is the one within 0.04 of where the triangle goes.
  Run(30);
  const vmath::Vector3 halfway = (Slot(4) + Slot(3)) * 0.5f;
  const struct {
    vmath::Vector3 at;
    int32_t under;
  } cases[] = {{Slot(4) + vmath::Vector3(0.03f, 0.0f, 0.0f), 4}, {Slot(4) + vmath::Vector3(0.0f, 0.0f, 0.045f), -1},
               {halfway, -1}};
  for (const auto& c : cases) {
    view_->trianglePosition.Start(c.at, 10.0f, 0);
    view_->circlePosition.Start(c.at, 10.0f, 0);
    Run(1);
    EXPECT_EQ(view_->cursorSlot, c.under);
  }
}

TEST_F(OrbmentViewTest, TheCircleClipFollowsTheTrianglesPastThreeQuartersAndBelowAQuarter) {
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  tenvo::AnimationController* triangle = Part(OrbmentView::kTriangleId)->animationController;
  tenvo::AnimationController* circle = Part(OrbmentView::kCircleId)->animationController;
  ASSERT_TRUE(triangle->Play("loop", 0.0f, 0, 0, true));
  ASSERT_TRUE(circle->Play("loop", 0.0f, 0, 0, true));
  const float lt = triangle->GetLength(0);
  const float lc = circle->GetLength(0);
  ASSERT_GT(lt, 0.0f);
  ASSERT_GT(lc, 0.0f);
  const struct {
    float b, d, sync;  // triangle and circle fractions; the circle's time to go to, in lengths
  } loops[] = {{0.1f, 0.9f, 1.1f}, {0.1f, 0.5f, 0.6f}, {0.1f, 0.3f, 0.1f}, {0.5f, 0.6f, 0.5f}};
  for (const auto& c : loops) {
    triangle->SetTime(0, c.b * lt);
    circle->SetTime(0, c.d * lc);
    EXPECT_NEAR(view_->GetCircleSyncTime(), c.sync * lc, 1e-4f) << c.b << " " << c.d;
  }
  ASSERT_TRUE(triangle->Play("start", 0.0f, 0, 0, true));
  const struct {
    float d, sync;
  } starts[] = {{0.8f, 1.0f}, {0.5f, 0.5f}, {0.2f, 0.0f}};
  for (const auto& c : starts) {
    triangle->SetTime(0, 0.0f);
    circle->SetTime(0, c.d * lc);
    EXPECT_NEAR(view_->GetCircleSyncTime(), c.sync * lc, 1e-4f) << c.d;
  }
}

// ---- Over the shop ----

TEST_F(OrbmentViewTest, OverTheShopsOrbmentScreenAClosedSlotReadsNotOpenInGreyAndOverItsSlotServiceItsCost) {
  ASSERT_NO_FATAL_FAILURE(SetUpView(kAster));
  Record(kAster).slotLevel[0] = 1;
  Record(kAster).slotLevel[3] = 0;
  auto* shop = static_cast<tenvo::shop::Menu*>(Field().shopMenu);
  ASSERT_NE(shop, nullptr);
  // The shop shows (its slot service is the view's only user then).
  shop->stateMachine.stack[0].current = tenvo::shop::Menu::kStateTopMenu;
  shop->stateMachine.stack[0].requested = tenvo::shop::Menu::kStateTopMenu;
  auto label = [this] {
    return static_cast<vrx::ui::Text*>(view_->nameItem->Find("name_3", vrx::ui::kFindWholeTree, false)->Find("text", 1, false));
  };
  view_->RefreshSlotNames();
  EXPECT_EQ(label()->strKeyHash, vrx::NameHash("TXT_CAMP_ORBMENT_LACK_SEPITH"));
  EXPECT_FLOAT_EQ(label()->textColor[0], 1.0f);
  // The camp hub open as the shop's orbment screen (its child menu 1).
  ASSERT_NE(shop->CreateMenu(tenvo::shop::Menu::kChildOrbment), nullptr);
  view_->RefreshSlotNames();
  EXPECT_EQ(label()->strKeyHash, vrx::NameHash("TXT_CAMP_ORBMENT_NO_OPEN"));
  EXPECT_FLOAT_EQ(label()->textColor[0], 179.0f / 255.0f);
  shop->stateMachine.stack[0].current = tenvo::shop::Menu::kStateNone;
  shop->stateMachine.stack[0].requested = tenvo::shop::Menu::kStateNone;
}

}  // namespace
}  // namespace campmenu_orbment_view_test

// The monster page's model view: the picture mesh, the screen's width, the charas loaded on the
// loading thread (chr ids, a reload that waits for its screen without holding the worker, the
// release with the page), and the player's turn, tilt, zoom and reset over a live off-screen
// renderer.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_transform.h"
#include "core/ui/ui_vertex_sprite.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "notemenu/notemenu_battle_note.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/notemenu/notemenu_fixture.h"

namespace notemenu_battle_model_test {
namespace {

using table_test::Row;
using tenvo::graphics::OffScreenRenderer;
using tenvo::notemenu::BattleNote;
using namespace notemenu_test;

constexpr float kPitchLimit = 1.0471976f;
constexpr float kStartPitch = 0.1308997f;

TEST(BattleModelPicture, TheMeshIsAnElevenByElevenGridWithAFadedRim) {
  float positions[BattleNote::kMeshVertices * 3];
  float uvs[BattleNote::kMeshVertices * 2];
  float colors[BattleNote::kMeshVertices * 4];
  uint16_t indices[BattleNote::kMeshIndices];
  BattleNote::BuildPictureMesh(positions, uvs, colors, indices);
  EXPECT_FLOAT_EQ(positions[12 * 3 + 0], -0.4f);
  EXPECT_FLOAT_EQ(positions[12 * 3 + 1], 0.4f);
  EXPECT_FLOAT_EQ(positions[12 * 3 + 2], 0.0f);
  EXPECT_FLOAT_EQ(uvs[12 * 2 + 0], 0.1f);
  EXPECT_FLOAT_EQ(uvs[12 * 2 + 1], 0.1f);
  EXPECT_FLOAT_EQ(colors[12 * 4 + 3], 0.0f);  // column 1
  EXPECT_FLOAT_EQ(colors[24 * 4 + 3], 1.0f);  // row 2, column 2
  EXPECT_FLOAT_EQ(colors[24 * 4 + 0], 1.0f);
  EXPECT_FLOAT_EQ(colors[(9 * 11 + 8) * 4 + 3], 1.0f);
  EXPECT_FLOAT_EQ(colors[(9 * 11 + 9) * 4 + 3], 0.0f);
  EXPECT_FLOAT_EQ(colors[(10 * 11 + 5) * 4 + 3], 0.0f);
  const uint16_t first[6] = {0, 11, 1, 12, 1, 11};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[i], first[i]) << i;
  // The last cell: a = 11 x 9 + 9.
  EXPECT_EQ(indices[594], 108);
  EXPECT_EQ(indices[597], 120);
}

TEST(BattleModelPicture, TheScreenIsAtMostSixteenByNineAndOfAnEvenWidth) {
  const struct {
    int32_t width, height, expected;
  } cases[] = {{2560, 1080, 1920}, {2000, 1003, 1784}, {1920, 1080, 1920}, {1280, 1024, 1280}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(BattleNote::ModelScreenWidth(c.width, c.height), c.expected) << c.width;
}

class BattleModelTest : public NoteFixture {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    graphics_.SetRenderSize(1920, 1080);
    tenvo::graphics::Manager::SetInstance(&graphics_);
    OffScreenRenderer::SetInstance(&renderer_);
    chara_test::CharaModel shape;
    shape.headHeight = 1.0f;
    WriteCharaModel("mon_a", shape);
    WriteCharaModel("mon_b", shape);
    // Scale, default, least and greatest distance and the focus's raise at 176..192.
    auto row = [](const char* name, const char* asset) {
      return Row().Str(0, name).U8(16, 1).Str(24, asset).F32(176, 1.5f).F32(180, 4.0f).F32(184, 2.0f).F32(188, 8.0f).F32(
          192, 0.25f);
    };
    LoadSections(tenvo::datatable::kHolderStatus,
                 {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {row("A", "mon_a"), row("B", "mon_b")}, {}}});
    RegisterLayout("layout/note_battle.lay", BattleLayoutJson(), BattleNote::kLayoutId);
    note_ = std::make_unique<BattleNote>(nullptr, -1);
    ASSERT_TRUE(note_->CreatePageLayout());
    // The names as the status table holds them, as the page's rows hand them over.
    nameA_ = tables_.GetStatusTable()->FindParam("A")->name;
    nameB_ = tables_.GetStatusTable()->FindParam("B")->name;
  }
  void DestroyPages() override {
    note_.reset();
    RunLoadingJobs();
    renderer_.GetImpl().PrepareScreens(nullptr);
    ui_.DestroyReleasedLayouts();
    OffScreenRenderer::SetInstance(nullptr);
    tenvo::graphics::Manager::SetInstance(nullptr);
  }
  // One frame as the page runs it: the page, its layout's tweens, the screens' cameras, the
  // drawing side's preparation (which carries out released screens) and the loading thread's jobs.
  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      note_->Update(kFrame);
      ui_.Update(kFrame);
      renderer_.GetImpl().Update(kFrame);
      renderer_.GetImpl().PrepareScreens(nullptr);
      RunLoadingJobs();
    }
  }
  bool RunUntilView() {
    for (int i = 0; i < 60 && note_->GetModelState() != BattleNote::kModelView; ++i) Frame();
    return note_->GetModelState() == BattleNote::kModelView;
  }
  BattleNote::CharaEntry* Entry(const char* name) const { return note_->FindEntry(name); }
  tenvo::camera::Controller& Camera() { return *renderer_.GetCameraController(static_cast<uint32_t>(note_->GetScreen())); }
  vrx::ui::VertexSprite* Picture() {
    return static_cast<vrx::ui::VertexSprite*>(
        note_->GetInfos()->Find("vertex_sprite", vrx::ui::kFindWholeTree, false));
  }
  bool ScreenShows(const tenvo::chara::Actor* actor) const {
    for (uint32_t i = 0; i < OffScreenRenderer::kScreenCount; ++i) {
      const OffScreenRenderer::Screen* screen = renderer_.GetScreen(i);
      if (!screen->InUse() || screen->releaseRequested != 0) continue;
      for (const tenvo::chara::Actor* listed : screen->drawList) {
        if (listed == actor) return true;
      }
    }
    return false;
  }
  static float YawOf(const vmath::Quat& q) { return 2.0f * std::atan2(q.y, q.w); }

  tenvo::graphics::Manager graphics_;
  OffScreenRenderer renderer_;
  std::unique_ptr<BattleNote> note_;
  const char* nameA_ = nullptr;
  const char* nameB_ = nullptr;
};

TEST_F(BattleModelTest, TheSelectedMonsterLoadsShowsOnItsScreenFramedByItsRowAndFadesIn) {
  note_->SelectModel(nameA_, true);
  ASSERT_TRUE(RunUntilView());
  tenvo::chara::Actor* actor = note_->FindChara(nameA_);
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->chrId, BattleNote::kModelChrId);
  EXPECT_EQ(actor->charaFlags & tenvo::chara::Actor::kCharaFlagDisable, 0u);
  ASSERT_GE(note_->GetScreen(), 0);
  EXPECT_TRUE(ScreenShows(actor));
  EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(note_->GetScreen()))->width, 1920);
  EXPECT_EQ(Picture()->texture, renderer_.GetScreenTexture(static_cast<uint32_t>(note_->GetScreen())).texture);
  EXPECT_FLOAT_EQ(Picture()->alpha.current, 1.0f);
  EXPECT_EQ(Picture()->GetVertexCount(), BattleNote::kMeshVertices);
  EXPECT_FLOAT_EQ(actor->GetTransform()->scale.x, 1.5f);
  EXPECT_FLOAT_EQ(Camera().data->distance.current, 4.0f);
  EXPECT_NEAR(Camera().GetEulerAngles().x, kStartPitch, 1e-4f);
  EXPECT_FLOAT_EQ(note_->GetMinDistance(), 2.0f);
  EXPECT_FLOAT_EQ(note_->GetMaxDistance(), 8.0f);
  // The focus: the model's bounding-box centre raised by the row's offset.
  const vmath::Vector3 low = actor->modelInstance->boundsMin;
  const vmath::Vector3 high = actor->modelInstance->boundsMax;
  EXPECT_NEAR(Camera().data->lookAt.current.y, (low.y + high.y) / 2.0f + 0.25f, 1e-4f);
}

TEST_F(BattleModelTest, TheKeysTurnTiltZoomAndResetTheViewWithinTheirBounds) {
  note_->SelectModel(nameA_, true);
  ASSERT_TRUE(RunUntilView());
  tenvo::chara::Actor* actor = note_->FindChara(nameA_);
  // Tilt down 60 frames: the pitch stops at 60 degrees; up stops at 0.
  Ext(21, kRepeatHeld);
  Frame(60);
  EXPECT_NEAR(Camera().GetEulerAngles().x, kPitchLimit, 1e-4f);
  ReleaseAll();
  Ext(20, kRepeatHeld);
  Frame(60);
  EXPECT_NEAR(Camera().GetEulerAngles().x, 0.0f, 1e-4f);
  ReleaseAll();
  // Right for a second: 120 degrees about the vertical axis.
  const float before = YawOf(actor->GetTransform()->rotation);
  Ext(23, kRepeatHeld);
  Frame(30);
  ReleaseAll();
  EXPECT_NEAR(YawOf(actor->GetTransform()->rotation) - before, 2.0943952f, 1e-3f);
  // Zoom in and out: held within the row's least and greatest distance.
  Ext(78, kRepeatHeld);
  Frame(40);
  EXPECT_FLOAT_EQ(Camera().data->distance.current, 2.0f);
  ReleaseAll();
  Ext(79, kRepeatHeld);
  Frame(40);
  EXPECT_FLOAT_EQ(Camera().data->distance.current, 8.0f);
  ReleaseAll();
  // The reset: identity, the default distance and the starting pitch after 0.25 s.
  Pad(272, kFresh);
  Frame();
  ReleaseAll();
  Frame(8);
  const vmath::Quat q = actor->GetTransform()->rotation;
  EXPECT_NEAR(q.w, 1.0f, 1e-4f);
  EXPECT_NEAR(q.y, 0.0f, 1e-4f);
  EXPECT_NEAR(Camera().data->distance.current, 4.0f, 1e-4f);
  EXPECT_NEAR(Camera().GetEulerAngles().x, kStartPitch, 1e-4f);
}

TEST_F(BattleModelTest, TwoMonstersInFlightTakeTheTwoChrIds) {
  HoldLoading();
  note_->SelectModel(nameA_, true);
  note_->SelectModel(nameB_, true);
  ASSERT_NE(Entry(nameA_), nullptr);
  ASSERT_NE(Entry(nameB_), nullptr);
  EXPECT_EQ(Entry(nameA_)->chrId, BattleNote::kModelChrId);
  EXPECT_EQ(Entry(nameB_)->chrId, BattleNote::kSecondModelChrId);
  EXPECT_EQ(Entry(nameA_)->state.load(), BattleNote::kCharaLoading);
  EXPECT_EQ(Entry(nameB_)->state.load(), BattleNote::kCharaLoading);
  ReleaseLoading();
  RunLoadingJobs();
  EXPECT_EQ(note_->FindChara(nameB_)->chrId, BattleNote::kSecondModelChrId);
  // A is not wanted: the upkeep drops it once loaded; B is shown.
  ASSERT_TRUE(RunUntilView());
  EXPECT_EQ(Entry(nameA_), nullptr);
  EXPECT_TRUE(ScreenShows(note_->FindChara(nameB_)));
}

TEST_F(BattleModelTest, ReselectingAMonsterWhileItsPictureFadesReloadsItOnceItsScreenIsGone) {
  note_->SelectModel(nameA_, true);
  ASSERT_TRUE(RunUntilView());
  tenvo::chara::Actor* a = note_->FindChara(nameA_);
  note_->SelectModel(nameB_, true);
  Frame();
  ASSERT_EQ(note_->GetModelState(), BattleNote::kModelFadeOut);
  // Back to A while its picture still fades: the reload waits for A's screen without holding the
  // worker, whose other jobs go on.
  note_->SelectModel(nameA_, true);
  Frame();
  EXPECT_EQ(Entry(nameA_)->state.load(), BattleNote::kCharaLoading);
  EXPECT_TRUE(ScreenShows(a));
  std::atomic<bool> ran{false};
  tenvo::LoadingThread::GetRunning()->AddJob([&ran](bool) { ran.store(true); }, 0, 1.0f);
  RunLoadingJobs();
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(Entry(nameA_)->state.load(), BattleNote::kCharaLoading);
  // Once the fade has released the screen, A reloads and comes back on a new one.
  ASSERT_TRUE(RunUntilView());
  EXPECT_EQ(note_->FindChara(nameA_), a);
  EXPECT_EQ(Entry(nameA_)->state.load(), BattleNote::kCharaLoaded);
  EXPECT_TRUE(ScreenShows(a));
  EXPECT_EQ(Entry(nameB_), nullptr);
}

TEST_F(BattleModelTest, AnUnrecordedMonsterOrNoScreenKeepsTheViewWaitingWithThePictureClear) {
  note_->SelectModel(nameA_, false);
  Frame(5);
  EXPECT_EQ(note_->GetModelState(), BattleNote::kModelLoad);
  EXPECT_EQ(Entry(nameA_), nullptr);
  EXPECT_FLOAT_EQ(Picture()->alpha.current, 0.0f);

  // A game screen of no size: no screen, logged once, tried again every frame.
  graphics_.SetRenderSize(0, 0);
  ClearLog();
  note_->SelectModel(nameB_, true);
  Frame(10);
  EXPECT_EQ(note_->GetModelState(), BattleNote::kModelLoad);
  EXPECT_EQ(note_->GetScreen(), -1);
  EXPECT_EQ(CountLogged("BattleNote: no off-screen screen for the model (0 x 0)"), 1);
  graphics_.SetRenderSize(2560, 1080);
  ASSERT_TRUE(RunUntilView());
  EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(note_->GetScreen()))->width, 1920);
}

TEST_F(BattleModelTest, DestroyingThePageCancelsItsLoadsReleasesTheScreenAndDeletesTheCharas) {
  note_->SelectModel(nameA_, true);
  ASSERT_TRUE(RunUntilView());
  const auto screen = static_cast<uint32_t>(note_->GetScreen());
  HoldLoading();
  note_->SelectModel(nameB_, true);
  ASSERT_EQ(Entry(nameB_)->state.load(), BattleNote::kCharaLoading);
  note_.reset();
  ReleaseLoading();
  RunLoadingJobs();
  // Paused at once, released with the next preparation.
  EXPECT_TRUE(renderer_.GetScreen(screen)->paused != 0);
  renderer_.GetImpl().PrepareScreens(nullptr);
  EXPECT_FALSE(renderer_.GetScreen(screen)->InUse());
}

}  // namespace
}  // namespace notemenu_battle_model_test

// The subtitle's face element over an empty layout and a live off-screen renderer: where each face
// type sits by text size and screen width, its screen's kind and camera, the fades, the reopen of
// a fading face, the mono copy, closing, reset and a face without a free screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "tenvo/support/game_fixture.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_subtitle_face.h"
#include "vrx/core/datatable/table_fixture.h"

namespace ui_subtitle_face_test {
namespace {

using tenvo::chara::Actor;
using tenvo::graphics::OffScreenRenderer;
using tenvo::ui::SubtitleFace;

// One step is half of the 0.2 s fade, so a single pass moves a full fade's alpha by 0.5 and two
// passes complete it.
constexpr float kStep = 0.1f;
constexpr uint32_t kSpeakerId = 5;

// The marker hook is a lambda without captures, so its record of closed chara ids sits in a
// function static. That static outlives a test, which is why SetUp empties it.
std::vector<uint32_t>& ClosedMarkers() {
  static std::vector<uint32_t> closed;
  return closed;
}

class SubtitleFaceTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    OffScreenRenderer::SetInstance(&renderer_);
    // A copy of the link in force is kept for DestroyGameObjects. The test link starts from that
    // copy, so only closeMarkersOf differs from it.
    previousLink_ = tenvo::chara::GetUiLink();
    tenvo::chara::UiLink link = previousLink_;
    link.closeMarkersOf = [](uint32_t chrId) { ClosedMarkers().push_back(chrId); };
    tenvo::chara::InstallUiLink(&link);
    ClosedMarkers().clear();
    speaker_.chrId = kSpeakerId;
  }
  // The global renderer pointer refers to a member of this fixture, so it has to be cleared before
  // the member is destroyed. The link is put back so that the recording hook does not leak into
  // later tests.
  void DestroyGameObjects() override {
    tenvo::chara::InstallUiLink(&previousLink_);
    OffScreenRenderer::SetInstance(nullptr);
  }
  // The face's step, then the framework's step of its items (the fades), as the game UI runs them.
  void Run(SubtitleFace& face, int frames) {
    for (int i = 0; i < frames; ++i) {
      // The order matters: Update starts the fade or notices its end, and the layout's step then
      // moves alpha. After Open, one pass therefore already gives 0.5; with the calls swapped, the
      // alpha would lag one step behind the state.
      face.Update(kStep);
      layout_.root->Update(kStep, &layout_);
    }
  }
  // Call this before Open, which settles the position: the placement cases read it with no step in
  // between.
  void SetTextSize(uint8_t size) {
    save_.GetSystemData().GetSettings()[tenvo::ui::Manager::kSettingTextSize] = size;
  }
  // A face without a screen holds -1, which this cast would turn into a huge index, so callers
  // assert screen >= 0 first.
  const OffScreenRenderer::Screen& ScreenOf(const SubtitleFace& face) {
    return *renderer_.GetScreen(static_cast<uint32_t>(face.screen));
  }
  static vmath::Vector3 At(const vrx::ui::Item* item) { return item->translation.current; }

  OffScreenRenderer renderer_;
  vrx::ui::Layout layout_{7};
  Actor speaker_;
  tenvo::chara::UiLink previousLink_;
};

TEST_F(SubtitleFaceTest, EachFaceTypeSitsByTextSizeAndScreenWidthWithItsKindAndShadow) {
  // Each step of text size shifts a face by 30, and the right side mirrors the left: at size 2 the
  // left 512 face starts at 70 and the right one at 1920 - 70 - 512 = 1338. For y, 1080 - 512 =
  // 568 and 1080 - 60 - 384 = 636. In the 2240 row the left face of size 1 goes from 100 to 100 +
  // 160 = 260. The shadow columns are offsets from the face, not positions.
  const struct {
    uint8_t textSize;
    int32_t type;
    int32_t fittedWidth;
    int32_t fittedHeight;
    float x;
    float y;
    float size;
    int32_t kind;
    float shadowX;
    float shadowY;
  } cases[] = {
      {2, 0, 1920, 1080, 70.0f, 568.0f, 512.0f, 3, -50.0f, 15.0f},
      {2, 1, 1920, 1080, 1338.0f, 568.0f, 512.0f, 4, 50.0f, 15.0f},
      {0, 0, 1920, 1080, 130.0f, 568.0f, 512.0f, 3, -50.0f, 15.0f},
      {0, 1, 1920, 1080, 1278.0f, 568.0f, 512.0f, 4, 50.0f, 15.0f},
      // The 384 faces end 60 above the bottom; on the left 128 further right than the 512 face.
      {2, 2, 1920, 1080, 198.0f, 636.0f, 384.0f, 5, -30.0f, 10.0f},
      {1, 3, 1920, 1080, 1308.0f, 636.0f, 384.0f, 6, 30.0f, 10.0f},
      // A wider screen moves the faces right by half the extra width; the bottom follows the height.
      {1, 0, 2240, 1200, 260.0f, 688.0f, 512.0f, 3, -50.0f, 15.0f},
      {1, 2, 2242, 1080, 389.0f, 636.0f, 384.0f, 5, -30.0f, 10.0f},
      // An unknown type reads as the right 512 face.
      {1, 9, 1920, 1080, 1308.0f, 568.0f, 512.0f, 4, 50.0f, 15.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The cast makes the trace print a number; a uint8_t would be streamed as a character.
    SCOPED_TRACE(static_cast<int>(c.textSize));
    SetTextSize(c.textSize);
    // The fitted size is set before the face is built and opened, because its position is derived
    // from it.
    layout_.width = c.fittedWidth;
    layout_.height = c.fittedHeight;
    SubtitleFace face(&layout_);
    face.Open(&speaker_, c.type, false);
    ASSERT_GE(face.screen, 0);
    EXPECT_EQ(face.faceType, c.type);
    EXPECT_EQ(face.actor, &speaker_);
    const OffScreenRenderer::Screen& screen = ScreenOf(face);
    EXPECT_EQ(screen.variant, c.kind);
    // The count is asserted, not just expected, because the next check reads element 0.
    ASSERT_EQ(screen.drawList.GetCount(), 1u);
    EXPECT_EQ(screen.drawList[0], &speaker_);
    EXPECT_EQ(screen.renderScale, 1.0f);
    EXPECT_FLOAT_EQ(screen.renderSecond, 0.6666667f);

    const OffScreenRenderer::ScreenTexture image = renderer_.GetScreenTexture(static_cast<uint32_t>(face.screen));
    ASSERT_NE(image.texture, nullptr);
    // The shadow is the same image drawn a second time, so both sprites must share the screen's
    // texture and rect. The drawn size comes from the face type and is checked apart from the
    // image's own width.
    for (const vrx::ui::Sprite* sprite : {face.GetFaceSprite(), face.GetShadowSprite()}) {
      EXPECT_EQ(sprite->texture, image.texture);
      EXPECT_EQ(sprite->textureRect.z, image.width);
      EXPECT_EQ(sprite->GetDrawnSize().x, c.size);
      EXPECT_EQ(sprite->GetDrawnSize().y, c.size);
    }
    EXPECT_EQ(At(face.GetFaceSprite()).x, c.x);
    EXPECT_EQ(At(face.GetFaceSprite()).y, c.y);
    // For the first row the shadow lands at 70 - 50 = 20 and 568 + 15 = 583, outwards from the
    // face; on the right side the x offset is positive.
    EXPECT_EQ(At(face.GetShadowSprite()).x, c.x + c.shadowX);
    EXPECT_EQ(At(face.GetShadowSprite()).y, c.y + c.shadowY);
    EXPECT_EQ(face.GetShadowSprite()->color.current.x, 0.0f);
    EXPECT_FLOAT_EQ(face.GetShadowSprite()->alpha.current, 0.3f);
    // Reset only requests the release of the screen, and no renderer step follows here. Emptying
    // the slots by hand keeps earlier cases from using them up, which would leave a later face at
    // -1.
    face.Reset();
    renderer_.ReleaseAllScreens();
  }
}

TEST_F(SubtitleFaceTest, ASpeakerWithASubtitleCameraRowIsFramedByItAndOneWithoutKeepsTheDefault) {
  // Row of chara 7: popup distance 1.5 and angle 30 (bytes 40, 44), subtitle 2.5 and 35 (60, 64).
  const std::string path = "table/popup_face.tbl";
  // The popup pair differs from the subtitle pair, so a face that read the wrong columns would
  // fail the checks on 35 degrees and 2.5.
  WriteFile(path, table_test::TableBytes({{"PopupFaceParam",
                                           72,
                                           {table_test::Row().U16(0, 7).F32(40, 1.5f).F32(44, 30.0f).F32(60, 2.5f).F32(
                                               64, 35.0f)},
                                           {}}}));
  // The holders must exist before one can be fetched and loaded.
  tables_.CreateHolders();
  tables_.GetHolder(tenvo::datatable::kHolderPopupFace)->Load(path.c_str());
  ASSERT_NE(tables_.GetPopupFaceTable(), nullptr);

  SubtitleFace plain(&layout_);
  plain.Open(&speaker_, 0, false);
  ASSERT_GE(plain.screen, 0);
  // No face touches this screen, so its camera shows the renderer's defaults. The plain face is
  // compared with it instead of with literal numbers, so the test holds if the defaults change.
  const int32_t reference = renderer_.CreateScreen(64, 64, OffScreenRenderer::kAnySlot);
  ASSERT_GE(reference, 0);
  const tenvo::camera::CameraData& untouched = *renderer_.GetCameraController(static_cast<uint32_t>(reference))->data;
  const tenvo::camera::CameraData& kept = *renderer_.GetCameraController(static_cast<uint32_t>(plain.screen))->data;
  EXPECT_EQ(kept.fov.target, untouched.fov.target);
  EXPECT_EQ(kept.distance.target, untouched.distance.target);

  Actor framed;
  framed.chrId = 7;
  SubtitleFace face(&layout_);
  face.Open(&framed, 1, false);
  ASSERT_GE(face.screen, 0);
  const tenvo::camera::CameraData& camera = *renderer_.GetCameraController(static_cast<uint32_t>(face.screen))->data;
  // The table holds degrees and the camera radians: 35 becomes about 0.611. Reading current rather
  // than target shows that the framing applies at once, without a blend.
  EXPECT_FLOAT_EQ(camera.fov.current, 35.0f * 3.14159265f / 180.0f);
  EXPECT_FLOAT_EQ(camera.distance.current, 2.5f);
  plain.Reset();
  face.Reset();
}

// One face is taken through opening, shown, closing, a reopen in mid-fade, a full close and a
// reset. The steps build on each other, so the alpha left by one is the start of the next.
TEST_F(SubtitleFaceTest, AFadingFaceReopenedResumesItsScreenAndClosingLetsItGoAfterTheFade) {
  SubtitleFace face(&layout_);
  face.Open(&speaker_, 0, false);
  const int32_t screen = face.screen;
  ASSERT_GE(screen, 0);
  // Open leaves the holder hidden at alpha 0; the first Update is what shows it.
  EXPECT_TRUE(face.GetHolder()->IsHidden());
  EXPECT_EQ(face.GetHolder()->alpha.current, 0.0f);
  Run(face, 1);
  EXPECT_EQ(face.GetState(), SubtitleFace::kStateOpening);
  EXPECT_FALSE(face.GetHolder()->IsHidden());
  EXPECT_FLOAT_EQ(face.GetHolder()->alpha.current, 0.5f);
  // The first of these passes brings alpha to 1. The others are there because Update runs before
  // the layout's step and so can only see a finished fade on a later pass.
  Run(face, 3);
  EXPECT_EQ(face.GetState(), SubtitleFace::kStateShown);
  EXPECT_FLOAT_EQ(face.GetHolder()->alpha.current, 1.0f);

  // Half way out, the next line of the same speaker brings it back from there.
  face.Close();
  Run(face, 1);
  EXPECT_EQ(face.GetState(), SubtitleFace::kStateClosing);
  EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(screen))->paused, 1);
  EXPECT_FLOAT_EQ(face.GetHolder()->alpha.current, 0.5f);
  face.Open(&speaker_, 0, false);
  // The same slot is kept and unpaused inside Open itself, before any step, so the picture resumes
  // without a new screen.
  EXPECT_EQ(face.screen, screen);
  EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(screen))->paused, 0);
  Run(face, 1);
  EXPECT_EQ(face.GetState(), SubtitleFace::kStateOpening);
  // The new fade starts at the current 0.5 and again takes 0.2 s for the rest: half of the
  // remaining 0.5 gives 0.75 after one step. A restart from 0 would give 0.5.
  EXPECT_FLOAT_EQ(face.GetHolder()->alpha.current, 0.75f);
  Run(face, 3);
  EXPECT_EQ(face.GetState(), SubtitleFace::kStateShown);
  EXPECT_FLOAT_EQ(face.GetHolder()->alpha.current, 1.0f);

  // The screen and the speaker's markers go only when the fade-out has run its 0.2 s.
  face.Close();
  Run(face, 2);
  // After two passes alpha has just reached 0 in the layout's step, but the face has not yet had
  // an Update that sees it, so it still holds the screen.
  EXPECT_EQ(face.screen, screen);
  EXPECT_TRUE(ClosedMarkers().empty());
  Run(face, 2);
  EXPECT_EQ(face.GetState(), SubtitleFace::kStateIdle);
  EXPECT_EQ(face.screen, -1);
  EXPECT_EQ(face.actor, nullptr);
  // The index saved at the start is used because face.screen is already -1.
  EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(screen))->releaseRequested, 1);
  EXPECT_EQ(ClosedMarkers(), std::vector<uint32_t>{kSpeakerId});
  EXPECT_TRUE(face.GetHolder()->IsHidden());
  EXPECT_EQ(face.GetFaceSprite()->texture, nullptr);
  EXPECT_EQ(face.GetShadowSprite()->texture, nullptr);

  // Reset lets both go at once.
  face.Open(&speaker_, 1, false);
  const int32_t second = face.screen;
  ASSERT_GE(second, 0);
  Run(face, 4);
  // Emptied so that the id found below can only come from Reset, not from the close above.
  ClosedMarkers().clear();
  face.Reset();
  EXPECT_EQ(face.screen, -1);
  EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(second))->releaseRequested, 1);
  EXPECT_EQ(ClosedMarkers(), std::vector<uint32_t>{kSpeakerId});
  EXPECT_EQ(face.GetHolder()->alpha.current, 0.0f);
  EXPECT_TRUE(face.GetHolder()->IsHidden());
  // A further step shows that Reset left no pending state which would bring the face back.
  Run(face, 1);
  EXPECT_EQ(face.GetState(), SubtitleFace::kStateIdle);
}

// The last argument of Open asks for the mono copy. It must match the face in texture, rect, size
// and position, or the two images would not cover each other.
TEST_F(SubtitleFaceTest, TheMonoCopyFollowsTheFaceAndALineWithoutItHidesButKeepsIt) {
  SubtitleFace face(&layout_);
  face.Open(&speaker_, 2, true);
  vrx::ui::Sprite* mono = face.GetMonoSprite();
  ASSERT_NE(mono, nullptr);
  EXPECT_FALSE(mono->IsHidden());
  EXPECT_EQ(mono->shader, tenvo::ui::kUiShaderMono);
  EXPECT_EQ(mono->mono.current, 1.0f);
  EXPECT_EQ(mono->texture, face.GetFaceSprite()->texture);
  EXPECT_EQ(mono->textureRect.z, face.GetFaceSprite()->textureRect.z);
  EXPECT_EQ(mono->GetDrawnSize().x, 384.0f);
  EXPECT_EQ(At(mono).x, At(face.GetFaceSprite()).x);
  EXPECT_EQ(At(mono).y, At(face.GetFaceSprite()).y);
  // Sharing the holder as parent is what makes the copy fade together with the face.
  EXPECT_EQ(mono->parent, face.GetHolder());

  face.Open(&speaker_, 2, false);
  // The sprite is reused rather than rebuilt, so the pointer taken earlier stays valid for the
  // checks below. Reset must clear its texture even while it is hidden.
  EXPECT_EQ(face.GetMonoSprite(), mono);
  EXPECT_TRUE(mono->IsHidden());
  face.Reset();
  EXPECT_EQ(mono->texture, nullptr);
}

TEST_F(SubtitleFaceTest, WithoutAFreeScreenTheFaceStillRunsItsStatesAndClosesCleanly) {
  // Taking each slot in turn leaves none for the face, so its Open has to cope with a failed
  // screen request.
  for (uint32_t i = 0; i < OffScreenRenderer::kScreenCount; ++i) {
    renderer_.CreateScreen(64, 64, OffScreenRenderer::kAnySlot);
  }
  SubtitleFace face(&layout_);
  face.Open(&speaker_, 3, false);
  EXPECT_EQ(face.screen, -1);
  EXPECT_EQ(face.faceType, 3);
  EXPECT_EQ(face.actor, &speaker_);
  EXPECT_EQ(face.GetFaceSprite()->texture, nullptr);
  // Size and type are set even without an image, so the states can run as usual.
  EXPECT_EQ(face.GetFaceSprite()->GetDrawnSize().x, 384.0f);
  Run(face, 4);
  EXPECT_EQ(face.GetState(), SubtitleFace::kStateShown);
  face.Close();
  Run(face, 4);
  EXPECT_EQ(face.GetState(), SubtitleFace::kStateIdle);
  EXPECT_EQ(face.actor, nullptr);
  // The face closed with screen -1, so none of the slots held by others may have received a
  // release request.
  for (uint32_t i = 0; i < OffScreenRenderer::kScreenCount; ++i) EXPECT_EQ(renderer_.GetScreen(i)->releaseRequested, 0) << i;
}

}  // namespace
}  // namespace ui_subtitle_face_test

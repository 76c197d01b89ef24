// Cut-ins: the list's ids, kinds and deletion of closed cut-ins, the vertex-sprite cut-in's screen
// size by output aspect and render scale, its centred texture coordinates and rebuild rules, its
// movie and camera, the screens given back, and the monotone styling of the phone's copies.
#include "ui/staging/ui_cutin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "core/graphics/render_resource.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_vertex_sprite.h"
#include "core/video/video_manager.h"
#include "support/movie_test_player.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "tenvo/support/game_fixture.h"
#include "ui/manager/ui_manager.h"

namespace ui_cutin_test {
namespace {

using tenvo::graphics::OffScreenRenderer;
using tenvo::ui::Cutin;
using tenvo::ui::CutinDisplay;
using tenvo::ui::CutinList;
using tenvo::ui::CutinVertexSprite;

// A movie whose frames go to a texture of the test's; counts its starts.
class TexturedMovie : public movie_test::Player {
 public:
  // Static because the player is made by a plain creator function and the test never holds the
  // object: both fields have to be reachable without an instance. They outlive a test, so a test
  // that uses them sets them first. The texture belongs to the test, which creates and releases
  // it; the player only hands out the pointer.
  static inline vrx::Texture* texture = nullptr;
  static inline int plays = 0;
  bool Play() override {
    ++plays;
    return movie_test::Player::Play();
  }
  vrx::Texture* GetTexture() const override { return texture; }
};

vrx::video::Player* CreateTexturedMovie() { return new TexturedMovie; }

class CutinTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    OffScreenRenderer::SetInstance(&renderer_);
  }
  void DestroyGameObjects() override {
    // The cut-ins go while the renderer is still the registered instance, since deleting one asks
    // for its screen to be given back.
    list_.DeleteAll();
    OffScreenRenderer::SetInstance(nullptr);
  }

  // Declared before the list, so it is destroyed after it and outlives any cut-in still in the
  // list.
  OffScreenRenderer renderer_;
  CutinList list_;
};

// The size comes from a static function of the kind and the display alone, so no fixture is
// needed. Kind 3 follows the aspect: 1.6 gives 1920 x 1200, and 2.3703704 gives 1080 x 2.3703704 =
// 2560 wide. Scales of 0.5 halve both sides, to 960 x 600. Kind 1 keeps one side at 512 and
// switches which: 1920 x 512 at 16:9, but 512 x 1440 at 4:3, where 1920 / (4/3) = 1440.
TEST(CutinScreenSize, FollowsTheSizeKindTheOutputAspectAndTheRenderScale) {
  struct Case {
    int32_t sizeKind;
    CutinDisplay display;
    int32_t width;
    int32_t height;
  } cases[] = {
      {3, {1.6f, 1.0f, 1.0f}, 1920, 1200},
      {3, {1.6f, 0.5f, 0.5f}, 960, 600},
      {3, {2.3703704f, 1.0f, 1.0f}, 2560, 1080},
      {1, {1.7777778f, 1.0f, 1.0f}, 1920, 512},
      {1, {4.0f / 3.0f, 1.0f, 1.0f}, 512, 1440},
      {7, {1.7777778f, 1.0f, 1.0f}, 1920, 256},
      // An unknown output or a render scale of 0 keeps the size kind's own size.
      {2, {0.0f, 1.0f, 1.0f}, 1024, 1024},
      {2, {1.6f, 0.0f, 1.0f}, 1024, 1024},
  };
  for (const Case& c : cases) {
    int32_t w = 0;
    int32_t h = 0;
    CutinVertexSprite::GetScreenSize(c.sizeKind, c.display, &w, &h);
    EXPECT_EQ(w, c.width) << c.sizeKind << " " << c.display.aspect;
    EXPECT_EQ(h, c.height) << c.sizeKind << " " << c.display.aspect;
  }
}

TEST_F(CutinTest, TheListRefusesUsedIdsMakesKindsAndDeletesClosedCutins) {
  EXPECT_TRUE(list_.Create(1, 1, 3, -1));
  EXPECT_FALSE(list_.Create(1, 0, 0, -1));
  EXPECT_TRUE(list_.Create(2, 0, 0, -1));
  // Create returns true here although no cut-in is made, so its result alone does not prove that
  // the id exists; Find does.
  EXPECT_TRUE(list_.Create(3, 9, 0, -1));  // an unknown kind adds nothing
  ASSERT_EQ(list_.GetCount(), 2u);
  EXPECT_TRUE(list_.Find(1)->IsVertexSprite());
  EXPECT_FALSE(list_.Find(2)->IsVertexSprite());
  EXPECT_EQ(list_.Find(3), nullptr);
  // The index is copied now because the update below deletes the cut-in, while the renderer's
  // screen can still be looked up by it afterwards.
  const int32_t screen = static_cast<CutinVertexSprite*>(list_.Find(1))->screen;
  ASSERT_GE(screen, 0);

  // The first one released reports closed: deleted, and the next one still updates.
  list_.Find(1)->Release();
  // Opened before the update, so that one pass over the list both deletes its first entry and has
  // to reach the one after it.
  ASSERT_TRUE(list_.Find(2)->Open(0.0f));
  list_.Update(0.0f);
  EXPECT_EQ(list_.Find(1), nullptr);
  ASSERT_NE(list_.Find(2), nullptr);
  EXPECT_TRUE(list_.Find(2)->IsActive());
  EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(screen))->releaseRequested, 1);
  // A phone on show refuses another open.
  list_.Update(0.0f);
  EXPECT_FALSE(list_.Find(2)->Open(0.0f));
}

TEST_F(CutinTest, TheDefaultQuadShowsTheCentredWindowOfTheScreen) {
  ASSERT_TRUE(list_.Create(1, 1, 3, -1));
  auto* cutin = static_cast<CutinVertexSprite*>(list_.Find(1));
  ASSERT_EQ(renderer_.GetScreen(static_cast<uint32_t>(cutin->screen))->width, 1920);
  cutin->Update(0.0f);
  const float* uv = cutin->screenSprite->GetTexcoords();
  // The pointer is read again after the second update, so the test relies on a rebuild writing
  // into the same buffer.
  ASSERT_NE(uv, nullptr);
  // Vertices 0 to 3 are corners 2, 3, 1, 0; corners 0 and 1 lie at y = 0.
  const float want[8] = {0.2333f, 0.0259f, 0.7667f, 0.0259f, 0.7667f, 0.9741f, 0.2333f, 0.9741f};
  // The expected values are those of a 1024 x 1024 quad centred on a 1920 x 1080 screen: (1920 -
  // 1024) / 2 = 448 and 448 / 1920 = 0.2333 across, (1080 - 1024) / 2 = 28 and 28 / 1080 = 0.0259
  // down. Vertex 0 is corner 2, at the large y, yet gets the small v: v runs against the corners'
  // y.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(uv[i], want[i], 1e-4f) << i;

  // Corners spanning the screen's size give the whole texture.
  cutin->corners[1].Set(vmath::Vector3(1920.0f, 0.0f, 0.0f));
  cutin->corners[2].Set(vmath::Vector3(0.0f, 1080.0f, 0.0f));
  cutin->corners[3].Set(vmath::Vector3(1920.0f, 1080.0f, 0.0f));
  // Set jumps to the value and leaves no tween running, so the rebuild is asked for through the
  // flag.
  cutin->meshDirty = true;
  cutin->Update(0.0f);
  const float whole[8] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(uv[i], whole[i], 1e-5f) << i;
}

TEST_F(CutinTest, AMovingCornerRebuildsEveryFrameUntilItsTweenEnds) {
  ASSERT_TRUE(list_.Create(1, 1, 3, -1));
  auto* cutin = static_cast<CutinVertexSprite*>(list_.Find(1));
  // Uses up the first build, so that the rebuilds seen below come from the tween alone.
  cutin->Update(0.0f);
  cutin->corners[3].Start(vmath::Vector3(1200.0f, 1024.0f, 0.0f), 0.2f, 0);
  float* positions = cutin->screenSprite->GetPositions();
  for (int frame = 0; frame < 2; ++frame) {
    // Cleared by hand before each update, so that a true value afterwards can only come from that
    // update.
    cutin->screenSprite->verticesDirty = false;
    // Two steps of 0.1 s end the 0.2 s tween exactly on the second, which must still rebuild or
    // the quad would stop short of 1200. The third update finds the tween finished and leaves the
    // vertices alone.
    cutin->Update(0.1f);
    EXPECT_TRUE(cutin->screenSprite->verticesDirty) << frame;
  }
  EXPECT_FLOAT_EQ(positions[1 * 3], 1200.0f);  // vertex 1 is corner 3
  cutin->screenSprite->verticesDirty = false;
  cutin->Update(0.1f);
  EXPECT_FALSE(cutin->screenSprite->verticesDirty);

  // A colour change rebuilds once.
  cutin->cornerColors[0] = vmath::Vector4(0.5f, 0.5f, 0.5f, 0.25f);
  cutin->meshDirty = true;
  cutin->Update(0.0f);
  // Colours take four floats a vertex, so 3 * 4 + 3 is the alpha of vertex 3; positions take
  // three.
  EXPECT_FLOAT_EQ(cutin->screenSprite->GetColors()[3 * 4 + 3], 0.25f);  // vertex 3 is corner 0
  cutin->screenSprite->verticesDirty = false;
  cutin->Update(0.0f);
  EXPECT_FALSE(cutin->screenSprite->verticesDirty);

  // Close on a cut-in never opened does nothing.
  cutin->Close(0.0f);
  cutin->Update(0.0f);
  EXPECT_FALSE(cutin->IsClosed());
  EXPECT_EQ(cutin->stateMachine.GetCurrentState(), CutinVertexSprite::kIdle);
}

TEST_F(CutinTest, TheFirstMoviePlaysBehindTheScreenAndASecondIsRefused) {
  vrx::video::Manager video;
  vrx::video::Manager::SetInstance(&video);
  // Makes the manager build the counting player, whose texture the test controls.
  video.SetPlayerCreator(CreateTexturedMovie);
  vrx::TextureDesc desc;
  desc.format = vrx::RenderDataFormat::R8G8B8A8_UNORM;
  desc.width = 320;
  desc.height = 180;
  desc.mipLevels = 1;
  desc.arraySize = 1;
  desc.shaderResource = 1;
  TexturedMovie::texture = device_.CreateTexture(desc);
  TexturedMovie::plays = 0;
  ASSERT_NE(TexturedMovie::texture, nullptr);

  ASSERT_TRUE(list_.Create(1, 1, 3, -1));
  auto* cutin = static_cast<CutinVertexSprite*>(list_.Find(1));
  ASSERT_NE(cutin->layout, nullptr);
  EXPECT_TRUE(cutin->PlayMovie("opening"));
  EXPECT_EQ(TexturedMovie::plays, 1);
  ASSERT_NE(cutin->movieSprite, nullptr);
  const vrx::Array<vrx::ui::Item*>& children = cutin->layout->root->children;
  ASSERT_EQ(children.GetCount(), 2u);
  // The movie's sprite is made after the screen's but must come first among the children, to be
  // drawn behind it.
  EXPECT_EQ(children[0], cutin->movieSprite);
  EXPECT_EQ(children[1], cutin->screenSprite);
  EXPECT_EQ(cutin->movieSprite->texture, TexturedMovie::texture);
  EXPECT_FLOAT_EQ(cutin->movieSprite->textureRect.z, 320.0f);
  EXPECT_FLOAT_EQ(cutin->movieSprite->textureRect.w, 180.0f);
  // A screen cleared to zero, alpha included, lets the movie show wherever the scene draws
  // nothing.
  const vmath::Vector4 clear = renderer_.GetScreen(static_cast<uint32_t>(cutin->screen))->clearColor;
  EXPECT_FLOAT_EQ(clear.x + clear.y + clear.z + clear.w, 0.0f);
  // The movie quad takes the screen quad's texture coordinates.
  cutin->Update(0.0f);
  EXPECT_FLOAT_EQ(cutin->movieSprite->GetTexcoords()[0], cutin->screenSprite->GetTexcoords()[0]);

  EXPECT_FALSE(cutin->PlayMovie("second"));
  EXPECT_EQ(TexturedMovie::plays, 1);
  // The refused call must leave the first movie's player alive, not just avoid starting another.
  EXPECT_NE(video.GetPlayer(cutin->movieHandle), nullptr);
  const int32_t handle = cutin->movieHandle;
  // The list is emptied here and not left to the fixture, because the video manager is a local of
  // this test and the cut-in has to close its movie while that manager is still registered. The
  // texture is released last, after the player that handed it out is gone.
  list_.DeleteAll();  // the movie closes with the cut-in
  EXPECT_EQ(video.GetPlayer(handle), nullptr);
  vrx::video::Manager::SetInstance(nullptr);
  vrx::ReleaseGraphicsResource(TexturedMovie::texture);
  TexturedMovie::texture = nullptr;
}

TEST_F(CutinTest, TheCameraIsPlacedAtTheCharaTurnedByItsYawAtOnce) {
  tenvo::chara::Actor chara;
  chara.GetTransform()->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
  const float charaYaw = 0.75f;
  // A turn of 0.75 rad about the y axis, written as a half-angle quaternion.
  chara.GetTransform()->rotation = vmath::Quat(0.0f, std::sin(charaYaw * 0.5f), 0.0f, std::cos(charaYaw * 0.5f));
  ASSERT_TRUE(list_.Create(1, 1, 1, -1));
  ASSERT_TRUE(list_.Create(2, 0, 0, -1));
  const vmath::Vector3 offset(0.0f, 1.5f, -0.5f);
  const vmath::Vector3 angles(0.2f, 0.5f, 0.1f);
  EXPECT_FALSE(list_.SetCamera(2, &chara, offset, angles, 4.0f));  // a phone has no such camera
  EXPECT_FALSE(list_.SetCamera(9, &chara, offset, angles, 4.0f));
  ASSERT_TRUE(list_.SetCamera(1, &chara, offset, angles, 4.0f));

  const int32_t screen = static_cast<CutinVertexSprite*>(list_.Find(1))->screen;
  const tenvo::camera::CameraData& camera = *renderer_.GetCameraController(static_cast<uint32_t>(screen))->data;
  EXPECT_FLOAT_EQ(camera.lookAt.current.x, 1.0f);
  // The offset is added to the position unturned by the chara's yaw: 2 + 1.5 = 3.5 here and 3 -
  // 0.5 = 2.5 for z. Turning it would move x away from 1.
  EXPECT_FLOAT_EQ(camera.lookAt.current.y, 3.5f);
  EXPECT_FLOAT_EQ(camera.lookAt.current.z, 2.5f);
  EXPECT_FLOAT_EQ(camera.distance.current, 4.0f);
  // Only the yaw takes in the chara's own turn: 0.5 + 0.75 = 1.25 rad, so the y component is
  // sin(0.625). Pitch and roll use the given angles as they are.
  const float yaw = angles.y + chara.GetYaw();
  EXPECT_NEAR(camera.yaw.current.y, std::sin(yaw * 0.5f), 1e-5f);
  EXPECT_NEAR(camera.yaw.current.w, std::cos(yaw * 0.5f), 1e-5f);
  EXPECT_NEAR(camera.pitch.current.x, std::sin(angles.x * 0.5f), 1e-5f);
  EXPECT_NEAR(camera.roll.current.z, std::sin(angles.z * 0.5f), 1e-5f);
  // A finished tween means that the camera is already there; one still running would show it
  // gliding into place.
  for (bool finished : {camera.lookAt.IsFinished(), camera.distance.IsFinished(), camera.yaw.IsFinished(),
                        camera.pitch.IsFinished(), camera.roll.IsFinished()}) {
    EXPECT_TRUE(finished);
  }
}

TEST_F(CutinTest, ADeletedVertexSpriteCutinGivesItsScreenBack) {
  ASSERT_TRUE(list_.Create(1, 1, 2, -1));
  const int32_t screen = static_cast<CutinVertexSprite*>(list_.Find(1))->screen;
  ASSERT_GE(screen, 0);
  list_.DeleteAll();
  // Giving a screen back takes two steps: deleting the cut-in only marks the request, and the slot
  // becomes free when the renderer next prepares its screens.
  EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(screen))->releaseRequested, 1);
  renderer_.GetImpl().PrepareScreens(nullptr);
  EXPECT_FALSE(renderer_.GetScreen(static_cast<uint32_t>(screen))->InUse());
}

TEST_F(CutinTest, TheMonotoneStylingIsSetAtOnce) {
  vrx::ui::Sprite sprite;
  // Both tweens are left running on purpose: the styling must end them as well as set the values,
  // or alpha would go on drifting from 0.65 towards 0.2.
  sprite.alpha.Start(0.2f, 3.0f, 0);
  sprite.mono.Start(0.3f, 2.0f, 0);
  tenvo::ui::Manager::ApplyMonoTone(&sprite);
  EXPECT_EQ(sprite.shader, 2);
  // Fully monochrome: the shader greys the copy by this amount.
  EXPECT_FLOAT_EQ(sprite.mono.current, 1.0f);
  EXPECT_TRUE(sprite.mono.IsFinished());
  EXPECT_FLOAT_EQ(sprite.color.current.x, 1.0f);
  EXPECT_FLOAT_EQ(sprite.color.current.y, 0.91f);
  EXPECT_FLOAT_EQ(sprite.color.current.z, 0.8f);
  EXPECT_FLOAT_EQ(sprite.specular.current.x + sprite.specular.current.y + sprite.specular.current.z, 0.0f);
  EXPECT_FLOAT_EQ(sprite.alpha.current, 0.65f);
  EXPECT_TRUE(sprite.alpha.IsFinished());
  EXPECT_TRUE(sprite.color.IsFinished());
}

}  // namespace
}  // namespace ui_cutin_test

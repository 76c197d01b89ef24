// The field's render hooks: camera cuts, whether the field scene is drawn this frame and the
// handshake with the loading thread, and the render inputs the field adds to the scene's
// gathering (the mirror, the player light and the wind), with the scene's own player light and
// the ambient occlusion, glow, sky and volume fog handed to the renderer.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/graphics/camera.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/render_device.h"
#include "core/scene/scene_actor.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/scene/fieldmap_scene_settings.h"
#include "graphics/lighting/graphics_ssao.h"
#include "graphics/post/graphics_antialiasing.h"
#include "graphics/post/graphics_glow.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "graphics/post/graphics_screen_capture_filter.h"
#include "graphics/lighting/graphics_sky.h"
#include "graphics/lighting/graphics_volume_fog.h"
#include "minimap/minimap_manager.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace fieldmap_render_hook_test {
namespace {

// Turns a vector into a float list so that one EXPECT_EQ compares all three components exactly and
// a failure prints them. Exact comparison suits the values here, which are passed on unchanged or
// come from small whole-number arithmetic.
std::vector<float> Xyz(const vmath::Vector3& v) { return {v.x, v.y, v.z}; }

using tenvo::fieldmap::Manager;
using tenvo::fieldmap::ObjectActor;

// Pi / 180, for the yaw angles that the camera cases give in degrees.
constexpr float kDegree = 0.017453292f;

// Runs the two render hooks on a field built by hand, with a 32 by 16 renderer and one scene.
// Tests set state on the field, the scene or its environment, run a frame and read back what
// reached the renderer.
class RenderHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(device_.Initialize(), 0);
    Manager::SetInstance(&field_);
    tenvo::graphics::SceneRenderer::InitParam param;
    param.renderWidth = 32;
    param.renderHeight = 16;
    field_.Initialize(param);
    scene_ = new tenvo::fieldmap::Scene();
    scene_->SetupEnvironments();
    scene_->SetCamera(&camera_);
    field_.SetScene(scene_);
    Look(vmath::Vector3(0.0f, 2.0f, 10.0f), vmath::Vector3(0.0f, 2.0f, 0.0f));
  }
  // Any hold a test left on the scene is let go first, then the field gives up the scene, then the
  // global instance is cleared while `field_` still exists.
  void TearDown() override {
    field_.EndSceneDraw();
    field_.SetScene(nullptr);
    Manager::SetInstance(nullptr);
  }

  // The camera is updated after both points are written, so a frame never runs on a new eye with
  // values worked out from the old one.
  void Look(const vmath::Vector3& eye, const vmath::Vector3& target) {
    camera_.eye = eye;
    camera_.target = target;
    camera_.Update();
  }
  // The application's pre-render and render steps of one frame.
  void Frame() {
    // The hook gathers the scene and takes the hold on it, and EndSceneDraw gives the hold back.
    // The renderer's own Render is not called in between, so these tests judge what was gathered
    // and handed over, not pixels.
    field_.RenderField(device_.Immediate(), view_);
    field_.EndSceneDraw();
  }
  // A mirror of the field at the position, facing along `normal`, registered.
  ObjectActor* AddMirror(const vmath::Vector3& position, const vmath::Vector3& normal) {
    auto* mirror = new ObjectActor();
    mirror->objectFlags = ObjectActor::kFlagMirror;
    mirror->GetTransform()->position = position;
    // The plane is stored as normal and distance: a point p lies on it when dot(p, normal) equals
    // w. A mirror at (0, 2, 2) facing (0, 0, 1) gets w = 2.
    mirror->worldMirrorPlane = vmath::Vector4(normal, vmath::Dot(position, normal));
    scene_->AddActor(mirror, vrx::kSceneAddNoNode);
    field_.RegisterObjectActor(mirror);
    return mirror;
  }
  const tenvo::graphics::SceneAccumulator& Gathered() { return field_.sceneRenderer.GetAccumulator(); }

  // Members are destroyed in reverse order, so the device and the camera must stay declared before
  // the field that uses them.
  test::DX11TestDevice device_;
  vrx::Camera camera_;
  Manager field_;
  tenvo::fieldmap::Scene* scene_ = nullptr;  // owned by field_
  tenvo::ViewRecord view_;
};

// The cases bracket the two limits: a cut starts somewhere between 1.9 and 2.1 units of travel, or
// between 19 and 21 degrees of turn. Each case changes only the position or only the direction, so
// one limit cannot hide the other.
TEST_F(RenderHookTest, ACameraThatJumpsOrTurnsTooFarInOneFrameCutsAndSmallerMovesDoNot) {
  struct Case {
    const char* name;
    vmath::Vector3 eye;
    float yawDegrees;
    bool cut;
  };
  const Case cases[] = {
      {"move 1.9", vmath::Vector3(1.9f, 2.0f, 10.0f), 0.0f, false},
      {"move 2.1", vmath::Vector3(0.0f, 2.0f, 12.1f), 0.0f, true},
      {"turn 19", vmath::Vector3(0.0f, 2.0f, 10.0f), 19.0f, false},
      {"turn 21", vmath::Vector3(0.0f, 2.0f, 10.0f), 21.0f, true},
  };
  tenvo::graphics::TemporalAntiAliasing* taa = field_.sceneRenderer.GetTAA();
  ASSERT_NE(taa, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same view, drawn once, so that the second frame is compared with
    // a known camera. Coming back from the case before can itself be a cut, so the results of this
    // frame are overwritten below.
    Look(vmath::Vector3(0.0f, 2.0f, 10.0f), vmath::Vector3(0.0f, 2.0f, 0.0f));
    Frame();
    field_.cutBlendFactor = 1.0f;
    field_.historySkipFrames = 0;
    // The anti-aliasing takes its history as it stands.
    taa->UpdateConstants(device_.Immediate(), camera_, 1.0f, 1.0f, 1.0f / 60.0f);
    // Without this a reset left over from the first frame would pass for one caused by the move
    // under test.
    ASSERT_FALSE(taa->IsResetPending());
    const float yaw = c.yawDegrees * kDegree;
    // Yaw 0 looks along -z, as the starting view does. At 21 degrees the direction is about
    // (-0.36, 0, -0.93), and the target lies 10 units along it from the eye.
    Look(c.eye, c.eye + vmath::Vector3(-std::sin(yaw), 0.0f, -std::cos(yaw)) * 10.0f);
    Frame();
    // A cut shows in three places at once: the blend factor drops to 0, one frame of history is
    // skipped and the anti-aliasing is told to reset. A smaller move must leave all three as they
    // were set.
    EXPECT_EQ(field_.cutBlendFactor, c.cut ? 0.0f : 1.0f);
    EXPECT_EQ(field_.historySkipFrames, c.cut ? 1 : 0);
    EXPECT_EQ(taa->IsResetPending(), c.cut);
  }
}

TEST_F(RenderHookTest, TheSceneIsDrawnOnlyWhenNoJobChangesItAndNoFullScreenUiCoversIt) {
  // Static, so that the lambda below can read it without a capture while the loop changes it for
  // each case.
  static bool fullScreen = false;
  field_.shellLink.fullScreenUiOpen = [] { return fullScreen; };
  struct Case {
    const char* name;
    uint32_t busy;
    bool fullScreenUi;
    bool heldByJob;
    bool drawn;
  };
  // A map jump alone does not stop the drawing. A map load does, unless the grid-load bit is set
  // beside it, which is why the two rows that contain kBusyMapLoad expect different answers.
  const Case cases[] = {
      {"idle", 0, false, false, true},
      {"fading out for a jump", Manager::kBusyMapJump, false, false, true},
      {"map load", Manager::kBusyMapJump | Manager::kBusyMapLoad, false, false, false},
      {"grids streaming after a load", Manager::kBusyMapLoad | Manager::kBusyGridLoad, false, false, true},
      {"environment change", Manager::kBusyEnvironment, false, false, false},
      {"party application", Manager::kBusyPartyApply, false, false, false},
      {"full-screen UI", 0, true, false, false},
      {"a job holds the scene", 0, false, true, false},
  };
  tenvo::graphics::ScreenCaptureFilter* filter = field_.sceneRenderer.GetCaptureFilter();
  ASSERT_NE(filter, nullptr);
  // The menu background moves by frame time, so a zero step would leave the cover unchanged and
  // the check on it would fail.
  field_.frameTime = 0.25f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    field_.busy = c.busy;
    fullScreen = c.fullScreenUi;
    // The test takes the lock in the place of a loading job. The hook runs on this same thread, so
    // it has to give up on the frame at once; waiting for the lock would never end.
    if (c.heldByJob) field_.sceneRenderBusy.Lock();
    field_.SetMenuBackgroundEffect(true, 1.0f, 0);
    const float coverBefore = filter->cover.current;
    // Parked far from the camera, whose eye is at x = 0. Gathering puts the light on the eye, so
    // its x tells whether the scene was gathered.
    field_.playerLight.position = vmath::Vector3(99.0f, 99.0f, 99.0f);
    field_.RenderField(device_.Immediate(), view_);
    EXPECT_EQ(field_.IsSceneDrawn(), c.drawn);
    // Drawn, the hook holds the scene until the render step is over; not drawn, only the menu
    // background moves on and the scene is not gathered (the player light stays where it was).
    EXPECT_EQ(field_.playerLight.position.x == camera_.eye.x, c.drawn);
    if (!c.drawn) {
      EXPECT_GT(filter->cover.current, coverBefore);
    }
    // When the job has the lock it reads as held although nothing is drawn, so this check only
    // makes sense for the other cases.
    if (!c.heldByJob) {
      EXPECT_EQ(field_.sceneRenderBusy.IsHeld(), c.drawn);
    }
    field_.EndSceneDraw();
    // EndSceneDraw may release only a hold that RenderField took. If it also dropped the job's,
    // drawing could start in the middle of a change.
    EXPECT_EQ(field_.sceneRenderBusy.IsHeld(), c.heldByJob);
    if (c.heldByJob) field_.sceneRenderBusy.Unlock();
  }
}

// The camera stands at z = 10 and looks towards -z, so the chosen mirror is 8 units away and the
// further one 15. The mirrors at z = 6, 5 and 4 are nearer than both and each is ruled out for one
// reason. The one at z = 20 is 10 units away, so it would win over the further mirror later in the
// test if being behind the camera did not count.
TEST_F(RenderHookTest, TheNearestMirrorSeenFromItsFrontIsChosenWithItsReflectedCamera) {
  const vmath::Vector3 front(0.0f, 0.0f, 1.0f);
  ObjectActor* chosen = AddMirror(vmath::Vector3(0.0f, 2.0f, 2.0f), front);
  ObjectActor* further = AddMirror(vmath::Vector3(0.0f, 2.0f, -5.0f), front);
  AddMirror(vmath::Vector3(0.0f, 2.0f, 6.0f), -front);                     // seen from behind
  AddMirror(vmath::Vector3(0.0f, 2.0f, 5.0f), front)->objectFlags |= ObjectActor::kFlagHidden;  // hidden
  AddMirror(vmath::Vector3(0.0f, 2.0f, 4.0f), front)->mirrorStrength = 0.0f;  // reflects nothing
  AddMirror(vmath::Vector3(0.0f, 2.0f, 20.0f), -front);                    // behind the camera
  Frame();
  EXPECT_EQ(field_.activeMirror, chosen);
  EXPECT_EQ(Gathered().mirrorCamera, &field_.mirrorCamera);
  EXPECT_EQ(Xyz(Gathered().mirrorPlane.GetXYZ()), Xyz(chosen->worldMirrorPlane.GetXYZ()));
  EXPECT_EQ(Gathered().mirrorPlane.w, 2.0f);
  // Reflection in the plane z = 2 maps z to 4 - z: the eye goes from 10 to -6 and the target from
  // 0 to 4, while x and y stay.
  EXPECT_EQ(Xyz(field_.mirrorCamera.eye), Xyz(vmath::Vector3(0.0f, 2.0f, -6.0f)));
  EXPECT_EQ(Xyz(field_.mirrorCamera.target), Xyz(vmath::Vector3(0.0f, 2.0f, 4.0f)));
  EXPECT_EQ(field_.mirrorCamera.farClip, 50.0f);
  EXPECT_EQ(Xyz(field_.mirrorCamera.up), Xyz(vmath::Vector3(0.0f, -1.0f, 0.0f)));

  // A nearer floor mirror keeps the camera upright; with none of weight above 0 left, none is
  // chosen.
  field_.UnregisterObjectActor(chosen);
  // Unregistering the mirror in use clears the choice immediately, before another frame runs, so
  // no pointer to an unregistered actor is kept.
  EXPECT_EQ(field_.activeMirror, nullptr);
  // Its position is about 10.2 units from the eye against 15 for the further mirror, so it wins
  // once the chosen one is gone. The view is tilted down to bring it into sight.
  ObjectActor* floor = AddMirror(vmath::Vector3(0.0f, 0.0f, 0.0f), vmath::Vector3(0.0f, 1.0f, 0.0f));
  Look(vmath::Vector3(0.0f, 2.0f, 10.0f), vmath::Vector3(0.0f, 0.0f, 0.0f));
  Frame();
  EXPECT_EQ(field_.activeMirror, floor);
  EXPECT_EQ(Xyz(field_.mirrorCamera.up), Xyz(vmath::Vector3(0.0f, 1.0f, 0.0f)));
  // Strength, alpha and visibility each rule a mirror out when they are 0: strength was tried
  // above, alpha here and visibility next.
  floor->alpha.current = 0.0f;
  Frame();
  EXPECT_EQ(field_.activeMirror, further);
  further->mirrorVisibility = 0.0f;
  Frame();
  EXPECT_EQ(field_.activeMirror, nullptr);
  EXPECT_EQ(Gathered().mirrorCamera, nullptr);
}

TEST_F(RenderHookTest, ThePlayerLightFollowsTheCameraAndOnlyWindForTheWholeSceneIsGathered) {
  // Searches by address, because the gathered list may hold other point lights too.
  const auto playerLightListed = [this] {
    for (const vrx::LightList::PointEntry& entry : Gathered().lights.pointLights) {
      if (entry.light == &field_.playerLight) return true;
    }
    return false;
  };
  Frame();
  EXPECT_TRUE(playerLightListed());
  EXPECT_EQ(Xyz(field_.playerLight.position), Xyz(camera_.eye));
  field_.playerLight.SetDisabled(true);
  Frame();
  EXPECT_FALSE(playerLightListed());

  tenvo::fieldmap::WindSource source;
  // No fade-in and a long full time, so the source is already in force when the frame is gathered.
  source.radius = 1.0f;
  source.fadeInTime = 0.0f;
  source.fullTime = 10.0f;
  field_.wind.AddSource(source);
  // The same source is added again with only this flag different, so the single gathered block
  // below shows that the flag alone keeps it out.
  source.flags = tenvo::fieldmap::WindSource::kFlagOwnKeyOnly;
  field_.wind.AddSource(source);
  field_.wind.phase = 0.75f;
  Frame();
  ASSERT_EQ(Gathered().windBlocks.GetCount(), 1u);
  // The gathered entry points at the wind's own source and is not a copy, so that source has to
  // stay in place while the gathered scene is in use.
  EXPECT_EQ(Gathered().windBlocks[0], &field_.wind.GetSources()[0]);
  EXPECT_EQ(Gathered().globalWind, 0.75f);
}

// This is the light of the scene, separate from the field's own player light in the test before.
// It needs both a weight above 0 and a leader, so each is left out once before the frame that has
// both.
TEST_F(RenderHookTest, TheScenesPlayerLightShinesAtTheLookAtPointOnlyWithAWeightAndALeader) {
  const auto sceneLight = [this]() -> const vrx::PointLight* {
    for (const vrx::LightList::PointEntry& entry : Gathered().lights.pointLights) {
      if (entry.light == &scene_->playerLight) return entry.light;
    }
    return nullptr;
  };
  tenvo::fieldmap::Environment* environment = scene_->GetEnvironmentInForce();
  ASSERT_NE(environment, nullptr);
  environment->playerLightColor = vmath::Vector3(0.5f, 0.25f, 1.0f);
  environment->playerLightRadius = 8.0f;
  environment->playerLightScatterAnisotropy = 0.5f;
  environment->playerLightCharaIntensity = 0.3f;
  tenvo::chara::Actor leader;
  field_.player.chara = &leader;
  Frame();
  EXPECT_EQ(sceneLight(), nullptr);  // "disable" 0: no weight
  // Despite its name the value works as a weight: 0 gives no light and 0.5 lets it shine. The
  // colour expected below is the full one, not halved.
  environment->playerLightDisable = 0.5f;
  field_.player.chara = nullptr;
  Frame();
  EXPECT_EQ(sceneLight(), nullptr);  // no leader
  field_.player.chara = &leader;
  Frame();
  // The leader lives on this function's stack. The pointer is cleared before the assertions that
  // can leave the test early, so that TearDown never sees it dangling.
  field_.player.chara = nullptr;
  const vrx::PointLight* light = sceneLight();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(Xyz(light->position), Xyz(camera_.target));
  EXPECT_EQ(std::vector<float>({light->color.x, light->color.y, light->color.z, light->color.w}),
            std::vector<float>({0.5f, 0.25f, 1.0f, 0.0f}));
  EXPECT_EQ(light->radius, 8.0f);
  EXPECT_EQ(light->scatterAnisotropy, 0.5f);
  EXPECT_EQ(light->charaIntensity, 0.3f);
  EXPECT_EQ(light->GetFarClip(), 1000000.0f);
  EXPECT_EQ(light->GetFade(), 1.0f);
}

TEST_F(RenderHookTest, TheSkyStarsAndVolumeFogInForceReachTheSceneRenderer) {
  tenvo::fieldmap::Environment* environment = scene_->GetEnvironmentInForce();
  ASSERT_NE(environment, nullptr);
  environment->skyLightColor = vmath::Vector4(0.2f, 0.4f, 0.6f, 0.0f);
  // Each slot gets its own value, so a shifted or swapped copy would show: slot 0 holds 10 and
  // slot 10 holds 20.
  for (uint32_t i = 0; i < tenvo::fieldmap::Environment::kSkyParamCount; ++i) environment->skyParams[i] = 10.0f + i;
  environment->sunRotation = vmath::Vector3(0.1f, 0.2f, 0.3f);
  environment->skyEnable = true;
  environment->starCount = 42;
  environment->starDistance = 500.0f;
  environment->starRandomSeed = 9;
  environment->volumeFogEnable = 0.5f;
  environment->volumeFogFar = 70.0f;
  environment->volumeFogColor = vmath::Vector3(0.3f, 0.2f, 0.1f);
  environment->volumeFogNearFadeValue = 0.25f;
  Frame();
  const tenvo::graphics::SkyEnvironment& sky = field_.sceneRenderer.skyEnvironment;
  EXPECT_EQ(std::vector<float>(sky.params.color, sky.params.color + 4), std::vector<float>({0.2f, 0.4f, 0.6f, 0.0f}));
  EXPECT_EQ(sky.params.s[0], 10.0f);
  EXPECT_EQ(sky.params.s[10], 20.0f);
  EXPECT_EQ(std::vector<float>(sky.params.sunAngles, sky.params.sunAngles + 3), std::vector<float>({0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(sky.params.starSeed, 9);
  EXPECT_TRUE(sky.enabled);
  EXPECT_EQ(sky.starCount, 42);
  EXPECT_EQ(sky.starDistance, 500.0f);
  const tenvo::graphics::VolumeFogEnvironment& fog = field_.sceneRenderer.volumeFogEnvironment;
  EXPECT_EQ(fog.enable, 0.5f);
  EXPECT_EQ(fog.far, 70.0f);
  EXPECT_EQ(std::vector<float>(fog.color, fog.color + 3), std::vector<float>({0.3f, 0.2f, 0.1f}));
  EXPECT_EQ(fog.nearFadeValue, 0.25f);
}

// Each setting has to arrive in its own slot. The glow and the atmosphere share one block of
// constants, while the occlusion settings are split between its pass and the view constants.
TEST_F(RenderHookTest, TheMapsAmbientOcclusionAndTheGlowInForceReachTheirPasses) {
  tenvo::fieldmap::SceneSettings& settings = scene_->currentSettings;
  settings.aoColor[0] = 0.5f;
  settings.aoColor[1] = 0.25f;
  settings.aoColor[2] = 0.125f;
  settings.aoRadius = 0.75f;
  settings.aoIntensity = 2.0f;
  settings.aoLimit = 3.0f;
  settings.aoBias = 0.5f;
  settings.aoFadeStart = 10.0f;
  settings.aoFadeEnd = 30.0f;
  tenvo::fieldmap::Environment* environment = scene_->GetEnvironmentInForce();
  ASSERT_NE(environment, nullptr);
  environment->glowIntensity = 1.5f;
  environment->glowLumThreshold = 0.5f;
  environment->atmosphereFadeStart = 20.0f;
  environment->atmosphereFadeEnd = 60.0f;
  environment->atmosphereIntensity = 0.25f;
  Frame();

  using tenvo::graphics::GlowRenderer;
  const GlowRenderer* glow = field_.sceneRenderer.GetGlow();
  ASSERT_NE(glow, nullptr);
  const float* words = glow->GetConstantWords();
  EXPECT_EQ(words[GlowRenderer::kWordIntensity], 1.5f);
  EXPECT_EQ(words[GlowRenderer::kWordThreshold], 0.5f);
  EXPECT_EQ(words[GlowRenderer::kWordFadeStart], 20.0f);
  // The fade is stored as the inverse of its length: 1 / (60 - 20) = 0.025.
  EXPECT_EQ(words[GlowRenderer::kWordFadeScale], 0.025f);
  EXPECT_EQ(words[GlowRenderer::kWordAtmosphere], 0.25f);

  const tenvo::graphics::SSAORenderer* ssao = field_.sceneRenderer.GetSSAO();
  ASSERT_NE(ssao, nullptr);
  EXPECT_EQ(Xyz(ssao->map.color), std::vector<float>({0.5f, 0.25f, 0.125f}));
  EXPECT_EQ(std::vector<float>({ssao->map.pc, ssao->map.pe, ssao->map.pf, ssao->map.rangeStart, ssao->map.rangeEnd}),
            std::vector<float>({2.0f, 3.0f, 0.5f, 10.0f, 30.0f}));

  // The lighting takes the colour with the radius (floats 8 to 11 of the view constants).
  auto* views = static_cast<vrx::ConstantBufferDX11*>(field_.sceneRenderer.GetViewConstants())->GetBuffer();
  // Floats 8 to 10 hold the colour and float 11 the radius, 0.75, which is not among the values
  // compared on the pass itself.
  float floats[16];
  std::memcpy(floats, views->GetSubresourceData(0), sizeof floats);
  EXPECT_EQ(std::vector<float>(floats + 8, floats + 12), std::vector<float>({0.5f, 0.25f, 0.125f, 0.75f}));
}

// Takes one menu through open, closing and closed, with a frame after each state. Only the closed
// state lets the frame destroy it.
TEST_F(RenderHookTest, ADrawnFrameShowsTheOpenMapMenuOrLetsAClosedOneGo) {
  using tenvo::minimap::Menu;
  tenvo::minimap::Manager minimap;
  minimap.mapMenu = std::make_unique<Menu>();
  minimap.mapMenu->ResetState(Menu::kStateMain);
  minimap.mapMenu->Update(0.0f);
  Frame();
  EXPECT_TRUE(minimap.menuDrawing);
  // While it closes the HUD draws its own view again.
  minimap.mapMenu->ResetState(Menu::kStateClose);
  minimap.mapMenu->Update(0.0f);
  Frame();
  EXPECT_FALSE(minimap.menuDrawing);
  // A closing menu still exists although it no longer counts as drawing, so the drawing flag and
  // the pointer must not be taken for each other.
  ASSERT_NE(minimap.mapMenu, nullptr);
  // A finished menu goes in the render preparation, its result kept for the field.
  minimap.mapMenu->jumped = 1;
  minimap.mapMenu->jumpSpotId = 7;
  minimap.mapMenu->ResetState(Menu::kStateClosed);
  minimap.mapMenu->Update(0.0f);
  Frame();
  EXPECT_EQ(minimap.mapMenu, nullptr);
  EXPECT_FALSE(minimap.menuDrawing);
  // These were written on the menu, which is gone by now; they can still be read because the frame
  // copied them to the manager before letting it go.
  EXPECT_EQ(minimap.jumped, 1);
  EXPECT_EQ(minimap.jumpSpotId, 7);
}

// A loading-thread job that changes the field scene while the main thread draws it would add and
// delete actors under the gathering's feet; the handshake keeps the two apart.
class RenderHandshakeTest : public field_bench::FieldBench {};

// The job changes the scene under the lock again and again while this thread runs the hooks and
// really renders. Each side raises a flag for its own work and looks at the other's, so an overlap
// is counted and need not crash to be noticed.
TEST_F(RenderHandshakeTest, ALoadingThreadJobThatChangesTheSceneNeverOverlapsItsDrawing) {
  LoadFlatMap();
  Manager& field = Field();
  vrx::Renderer* renderer = vrx::RenderDevice::GetInstance()->GetImmediateRenderer();
  // Both sides go on until each has had its turn many times while the other was running.
  constexpr int kRounds = 50;
  std::atomic<bool> stop{false};
  std::atomic<bool> changing{false};
  std::atomic<bool> drawing{false};
  std::atomic<int> overlaps{0};
  std::atomic<int> changes{0};
  const uint32_t job = loading_.AddJob(
      [&](bool) {
        while (!stop.load()) {
          // Taken anew on each round, so the lock is free between changes and the drawing gets its
          // turn. Held across the whole loop, it would keep every frame from being drawn.
          vrx::SpinLockGuard guard(field.sceneRenderBusy);
          changing.store(true);
          // Each side sets its own flag before it reads the other's. With the default sequential
          // order of atomics, two sides that overlap cannot both miss each other. The flag goes
          // down again before the guard releases the lock.
          if (drawing.load()) ++overlaps;
          auto* actor = new ObjectActor();
          field.GetScene()->AddActor(actor, vrx::kSceneAddNoNode);
          field.GetScene()->RemoveActor(actor, true);
          delete actor;
          ++changes;
          changing.store(false);
        }
      },
      0, 0.0f);
  int drawn = 0;
  // Runs until both sides have had 50 turns, since a count on one side alone could be reached
  // without the other ever running.
  while (drawn < kRounds || changes.load() < kRounds) {
    field.RenderField(renderer, tenvo::ViewRecord());
    // A frame that finds the scene held by the job is not drawn and not counted; the loop simply
    // tries again.
    if (field.IsSceneDrawn()) {
      drawing.store(true);
      if (changing.load()) ++overlaps;
      field.sceneRenderer.Render(renderer);
      ++drawn;
      // Lowered before EndSceneDraw gives the scene back. The other way round, the job could start
      // while the flag was still up and be counted as an overlap.
      drawing.store(false);
    }
    field.EndSceneDraw();
  }
  // The job ends only when it sees this flag, so it has to be set before the drain. The drain in
  // turn must finish before the locals that the job holds by reference go out of scope.
  stop.store(true);
  test::LoadingThreadHarness::Drain(loading_);
  EXPECT_TRUE(loading_.IsJobDone(job));
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace fieldmap_render_hook_test

// The field's render hooks: the application's pre-render step asks the field whether and how its
// scene is drawn this frame (camera cuts, the UI and effect cameras, the handshake with the
// loading thread) and hands the renderer the ambient occlusion, glow, sky and volume fog in force;
// the scene's gathering asks it for the mirror, the player light and the wind.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

#include "camera/camera_manager.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fieldmap/scene/fieldmap_scene_settings.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "graphics/post/graphics_screen_filters.h"
#include "graphics/lighting/graphics_sky.h"
#include "graphics/lighting/graphics_volume_fog.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

// A camera that moves further than this, or turns by more than 20 degrees, in one frame cuts.
constexpr float kCutDistance = 2.0f;
constexpr float kCutAngle = 0.34906584f;
// The scenario flag that sets the scene renderer's switch.
constexpr uint32_t kFlagRenderSwitch = 16;
constexpr float kMirrorFarClip = 50.0f;

bool IsCameraCut(const vmath::Matrix4& lastView, const vmath::Matrix4& view) {
  const vmath::Matrix4 before = vmath::Inverse(lastView);
  const vmath::Matrix4 now = vmath::Inverse(view);
  if (vmath::Length(now.GetTranslation() - before.GetTranslation()) > kCutDistance) return true;
  const vmath::Vector3 a = vmath::Normalize(before.col[2].GetXYZ());
  const vmath::Vector3 b = vmath::Normalize(now.col[2].GetXYZ());
  return std::acos(std::clamp(vmath::Dot(a, b), -1.0f, 1.0f)) > kCutAngle;
}

// The map's ambient occlusion in force: its colour and radius for the lighting, the rest for the
// occlusion pass.
void HandAmbientOcclusion(const SceneSettings& settings, graphics::FieldFrameValues& values) {
  values.aoColor = vmath::Vector4(settings.aoColor[0], settings.aoColor[1], settings.aoColor[2], settings.aoRadius);
  values.aoIntensity = settings.aoIntensity;
  values.aoLimit = settings.aoLimit;
  values.aoBias = settings.aoBias;
  values.aoFadeStart = settings.aoFadeStart;
  values.aoFadeEnd = settings.aoFadeEnd;
}

// The sky, the stars and the volume fog in force, as the scene renderer reads them.
void HandSkyAndVolumeFog(const Environment& environment, graphics::SceneRenderer& renderer) {
  graphics::SkyEnvironment& sky = renderer.skyEnvironment;
  const vmath::Vector4& color = environment.skyLightColor;
  const float colors[4] = {color.x, color.y, color.z, color.w};
  std::copy(colors, colors + 4, sky.params.color);
  static_assert(Environment::kSkyParamCount == std::size(graphics::SkyParams{}.s));
  std::copy(environment.skyParams, environment.skyParams + Environment::kSkyParamCount, sky.params.s);
  sky.params.sunAngles[0] = environment.sunRotation.x;
  sky.params.sunAngles[1] = environment.sunRotation.y;
  sky.params.sunAngles[2] = environment.sunRotation.z;
  sky.params.starSeed = environment.starRandomSeed;
  sky.enabled = environment.skyEnable;
  sky.starCount = environment.starCount;
  sky.starDistance = environment.starDistance;

  graphics::VolumeFogEnvironment& fog = renderer.volumeFogEnvironment;
  fog.far = environment.volumeFogFar;
  fog.density = environment.volumeFogDensity;
  fog.lightBright = environment.volumeFogLightBright;
  fog.shadowmapIntensity = environment.volumeFogShadowmapIntensity;
  fog.color[0] = environment.volumeFogColor.x;
  fog.color[1] = environment.volumeFogColor.y;
  fog.color[2] = environment.volumeFogColor.z;
  fog.enable = environment.volumeFogEnable;
  fog.enableExceptNx = environment.volumeFogEnableExceptNx;
  fog.nearFadeDist = environment.volumeFogNearFadeDist;
  fog.nearFadeValue = environment.volumeFogNearFadeValue;
}

}  // namespace

void Manager::RenderField(vrx::Renderer* target, const ViewRecord& view) {
  // Charas taken out before this preparation are no longer gathered (DeleteCharasAfterDraw).
  renderPreparations_.fetch_add(1);
  if (rendererResetPending.exchange(false)) sceneRenderer.ResetForMap();
  ApplyPendingGraphicsOptions();
  ApplyPendingMenuBackground();
  if (scene_ != nullptr) scene_->ProcessStaticBatchRequests(target);
  if (!RendersField()) return;
  // 1.
  if (historySkipFrames > 0) --historySkipFrames;
  // 2.
  if (const vrx::Camera* camera = scene_->GetCamera();
      camera != nullptr && IsCameraCut(sceneRenderer.GetLastView(), camera->view)) {
    sceneRenderer.RestartTemporalEffects();
    historySkipFrames = std::max(historySkipFrames, 1);
    cutBlendFactor = 0.0f;
  }
  renderHistoryBlend = HistoryBlend();
  // 3.
  camera::Manager* cameras = camera::Manager::GetInstance();
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance(); ui != nullptr && cameras != nullptr) {
    ui->SetDefaultCamera(&cameras->camera, view.renderScaleX, view.renderScaleY);
  }
  if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) {
    effects->SetRenderSize(static_cast<uint32_t>(static_cast<float>(view.renderWidth) * view.renderScaleX),
                           static_cast<uint32_t>(static_cast<float>(view.renderHeight) * view.renderScaleY),
                           view.renderScaleX, view.renderScaleY);
  }
  // 5. A job that changes the scene holds sceneRenderBusy for its whole work: while it does, the
  // frame is not drawn rather than waiting, and once the hook holds it no job starts a change
  // before the render step has drawn (EndSceneDraw).
  const bool fullScreenUi = shellLink.fullScreenUiOpen != nullptr && shellLink.fullScreenUiOpen();
  const bool wanted = !fullScreenUi && (busy < kBusyMapLoad || (busy & kBusyGridLoad) != 0);
  if (!wanted) EndSceneDraw();
  if (wanted && !sceneDrawHeld_) sceneDrawHeld_ = sceneRenderBusy.TryLock();
  // 6.
  if (!sceneDrawHeld_) {
    sceneRenderer.UpdateMenuBackgroundOnly(target, frameTime);
    return;
  }
  // 7.
  sceneRenderer.renderSwitch =
      scenario::GetFlag(kFlagRenderSwitch) || (fieldCamera.controlFlags & CameraController::kFirstPerson) != 0;
  graphics::FieldFrameValues& values = sceneRenderer.fieldValues;
  values.fieldTime = scene_->GetTime();
  HandAmbientOcclusion(scene_->currentSettings, values);
  if (const Environment* environment = scene_->GetEnvironmentInForce()) {
    values.fogHeightMin = environment->fogHeightMin;
    values.fogHeightMax = environment->fogHeightMax;
    values.windForce = environment->windForce;
    values.glowIntensity = environment->glowIntensity;
    values.glowThreshold = environment->glowLumThreshold;
    values.atmosphereFadeStart = environment->atmosphereFadeStart;
    values.atmosphereFadeEnd = environment->atmosphereFadeEnd;
    values.atmosphereIntensity = environment->atmosphereIntensity;
    HandSkyAndVolumeFog(*environment, sceneRenderer);
  }
  if (graphics::CrossFadeRenderer* crossFade = sceneRenderer.GetCrossFade()) {
    if (fadeParameter.restart) crossFade->Start();
    if (fadeParameter.changed || fadeParameter.restart) crossFade->SetAlpha(fadeParameter.value);
    fadeParameter.restart = fadeParameter.changed = false;
  }
  // 4. The scene's gathering (GatherRenderInputs among it), under the handshake.
  sceneRenderer.Reset();
  sceneRenderer.Prepare(target, view);
  // The screens start from the field's frame constants just made.
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) {
    offScreen->GetImpl().PrepareScreens(target);
  }
  // 8.
  if (minimapLink.renderViews != nullptr) minimapLink.renderViews(minimapLink.context, target);
}

void Manager::GatherRenderInputs(graphics::SceneAccumulator* accumulator) {
  if (accumulator == nullptr) return;
  // 1.
  activeMirror = nullptr;
  const vrx::Camera* camera = accumulator->camera;
  if (camera == nullptr && scene_ != nullptr) camera = scene_->GetCamera();
  if (camera == nullptr) return;
  float nearest = FLT_MAX;
  for (ObjectActor* object : mirrorObjects) {
    if (!(object->GetMirrorWeight() > 0.0f)) continue;
    const vmath::Vector3 normal = object->worldMirrorPlane.GetXYZ();
    if (vmath::Dot(camera->eye - normal * object->worldMirrorPlane.w, normal) < 0.0f) continue;
    if (!object->IsVisibleFrom(*camera)) continue;
    const float distance = vmath::Length(object->GetTransform()->position - camera->eye);
    if (distance < nearest) {
      nearest = distance;
      activeMirror = object;
    }
  }
  // 2.
  if (activeMirror != nullptr) {
    camera::Manager::MakeReflectionCamera(mirrorCamera, *camera, activeMirror->worldMirrorPlane, kMirrorFarClip);
    accumulator->mirrorPlane = activeMirror->worldMirrorPlane;
    accumulator->mirrorCamera = &mirrorCamera;
  }
  // 3.
  if (!playerLight.IsDisabled()) {
    playerLight.position = camera->eye;
    accumulator->lights.pointLights.PushBack({&playerLight, 0.0f, 0});
  }
  // 4. A source that moves only its own chara moves nothing the renderer draws. The blocks stay
  // valid until the next field update changes the sources.
  for (const WindSource& source : wind.GetSources()) {
    if ((source.flags & WindSource::kFlagOwnKeyOnly) == 0) accumulator->windBlocks.PushBack(&source);
  }
  accumulator->globalWind = wind.phase;
}

}  // namespace tenvo::fieldmap

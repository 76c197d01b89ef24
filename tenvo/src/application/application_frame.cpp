// The application's frame: the per-frame steps of the managers, the render size, the gamma, the
// composition of the layers, resizes and achievement unlocks.
#include <algorithm>

#include "application/application.h"
#include "shell/shell_async_loader.h"
#include "shell/shell_loading_thread.h"
#include "core/thread/vrx_clock.h"
#include "platform/input/plat_input_replay.h"
#include "platform/plat_thread.h"
#include "core/savedata/savedata_accessor.h"
#include "camera/camera_manager.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/graphics/renderer.h"
#include "core/input/input.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_manager.h"
#include "core/video/video_manager.h"
#include "core/memory/vrx_memory_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "scenario/scenario_event_kind_link.h"
#include "ui/staging/ui_fade_manager.h"
#include "core/app/framework.h"
#include "fieldmap/ai/fieldmap_navi_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/minimap_manager.h"
#include "graphics/scene/graphics_deferred_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "application/application_now_loading.h"
#include "platform/window/plat_message_queue.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "sound/sound_music.h"
#include "ui/manager/ui_manager.h"

namespace tenvo {
namespace {

constexpr uint32_t kTrophyFlagBase = 900;
constexpr uint32_t kAchievementFlagBase = 8000;
constexpr uint32_t kAchievementFlagLast = 8099;
// The field states in which the render size holds still.
constexpr int32_t kFieldStateNoDynamicFirst = fieldmap::Manager::kStateCampMenu;
constexpr int32_t kFieldStateNoDynamicLast = fieldmap::Manager::kStateNoteMenu;

// Draws through the UI and effect managers, and composes the field renderer's stage pictures
// and overlay into the back buffer.
class ManagerLayers : public FrameLayers {
 public:
  ManagerLayers(vrx::Renderer* renderer, Application* application) : renderer_(renderer), application_(application) {}
  void DrawUi(int32_t layer) override {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->DrawRenderLayer(renderer_, layer);
  }
  void DrawEffects(int32_t layer) override {
    if (layer == Application::kLowResolutionEffectLayer && application_->lowResolutionEffects) {
      application_->RenderLowResolutionEffects(renderer_);
    } else if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) {
      effects->RenderLayer(renderer_, layer);
    }
  }
  void ComposeStage(int32_t stage) override {
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
      fieldmap::ComposeStage(field->composition, stage, renderer_, application_->backBufferWidth,
                             application_->backBufferHeight, &application_->rememberedBackBuffer);
    }
  }
  void DrawFieldBlur() override {
    fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
    vrx::RenderTarget* backBuffer = device != nullptr ? device->GetMainColorTarget() : nullptr;
    if (field == nullptr || backBuffer == nullptr || !field->sceneRenderer.RenderBlurOverUi(renderer_, backBuffer)) {
      return;
    }
    // The layers above draw into the back buffer again.
    renderer_->SetRenderTargets(1, &backBuffer, nullptr, false, nullptr, 0);
    renderer_->SetViewport(0, 0, static_cast<int32_t>(application_->backBufferWidth),
                           static_cast<int32_t>(application_->backBufferHeight));
  }
  void DrawFieldOverlay() override {
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) fieldmap::DrawOverlay(field->composition, renderer_);
  }

 private:
  vrx::Renderer* renderer_;
  Application* application_;
};

// The frame rate the dynamic resolution budgets for: the paced rate, the display's refresh rate
// when presentation waits for it and it is lower than the limit.
float FrameRate() {
  const vrx::Framework* framework = vrx::Framework::GetInstance();
  return framework != nullptr ? static_cast<float>(framework->PacedFrameRate()) : 0.0f;
}

// A full-screen quad of `source` with the device's copy programs into the bound target.
void DrawCopyQuad(vrx::Renderer* renderer, vrx::RenderDevice& device, vrx::Texture* source, vrx::VertexBuffer* quad) {
  renderer->SetPSSampler(0, 2);
  renderer->SetDepthStencilState(1);
  renderer->SetBlendState(0);
  renderer->SetRasterizerState(0);
  renderer->SetVertexShader(device.GetCopyTargetVS(), 0);
  renderer->SetPixelShader(device.GetCopyTargetPS());
  renderer->SetPSResource(0, source);
  renderer->SetVertexBuffer(quad, 16, 0);
  renderer->SetPrimitiveTopology(4);
  renderer->Draw(4);
  renderer->SetPSResource(0, static_cast<vrx::Texture*>(nullptr));
}

float Ratio(uint32_t numerator, uint32_t denominator) {
  return denominator != 0 ? static_cast<float>(numerator) / static_cast<float>(denominator) : 1.0f;
}

}  // namespace

int32_t Application::PickResolutionIndex(uint32_t windowWidth, int32_t previous) {
  int32_t index = previous;
  for (uint32_t i = 0; i < kResolutionCount; ++i) {
    if (kResolutionWidths[i] <= windowWidth) index = static_cast<int32_t>(i);
  }
  return index;
}

float Application::GammaFromBrightness(uint8_t brightness) {
  const float offset = (static_cast<float>(brightness) - 50.0f) / 50.0f;
  return 2.2f / (2.2f + offset * 2.2f * 0.5f);
}

void Application::ComposeLayers(FrameLayers& layers) {
  for (const RenderStep& step : kRenderPlan) {
    for (int32_t layer = step.first; layer <= step.last; ++layer) {
      switch (step.kind) {
        case RenderStep::kUi:
          layers.DrawUi(layer);
          break;
        case RenderStep::kEffects:
          layers.DrawEffects(layer);
          break;
        case RenderStep::kStage:
          layers.ComposeStage(layer);
          break;
        case RenderStep::kFieldBlur:
          layers.DrawFieldBlur();
          break;
        case RenderStep::kFieldOverlay:
          layers.DrawFieldOverlay();
          break;
      }
    }
  }
}

// The render size follows the GPU only while the field plays: not while a field menu holds the
// world, the field is in its menu, message-log or notebook states (3 to 6), an event shows its
// scene, a full-screen sub-screen is up or a save or load runs.
bool Application::FieldAllowsDynamicResolution() const {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->worldPaused) return false;
  const int32_t state = field->GetCurrentState();
  if (state >= kFieldStateNoDynamicFirst && state <= kFieldStateNoDynamicLast) return false;
  if (eventlink::CurrentKind() != 0 || field->composition.subScreenActive) return false;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save == nullptr || save->saveLoad.IsIdle();
}

void Application::UpdateRenderSize() {
  const bool first = !renderSizeInitialized;
  if (first) {
    windowWidth = width;
    windowHeight = height;
    automaticResolutionIndex = PickResolutionIndex(windowWidth, automaticResolutionIndex);
    backBufferWidth = windowWidth;
    backBufferHeight = windowHeight;
    windowRatioX = static_cast<float>(windowWidth) / 1920.0f;
    windowRatioY = static_cast<float>(windowHeight) / 1080.0f;
    baseRenderWidth = kResolutionWidths[automaticResolutionIndex];
    baseRenderHeight = kResolutionHeights[automaticResolutionIndex];
    dynamicResolution.Set(baseRenderWidth, baseRenderHeight);
  } else if (!fixedResolutionIndex && FieldAllowsDynamicResolution()) {
    dynamicResolution.Update(gpuFrameTimer.GetLastGPUTime(), FrameRate());
    renderScaleX = renderScaleY = Ratio(dynamicResolution.currentWidth, dynamicResolution.baseWidth);
    renderWidth = static_cast<uint32_t>(static_cast<float>(baseRenderWidth) * renderScaleX);
    renderHeight = static_cast<uint32_t>(static_cast<float>(baseRenderHeight) * renderScaleY);
  }
  if (indexChangeRequest != 0 || secondChangeRequest || first || fixedResolutionIndex) {
    if (!fixedResolutionIndex) resolutionIndex = automaticResolutionIndex;
    const int32_t index = std::clamp(resolutionIndex, 0, static_cast<int32_t>(kResolutionCount) - 1);
    renderWidth = kResolutionWidths[index];
    renderHeight = kResolutionHeights[index];
    if (first) {
      baseRenderWidth = kResolutionWidths[automaticResolutionIndex];
      baseRenderHeight = kResolutionHeights[automaticResolutionIndex];
    }
    renderScaleX = Ratio(renderWidth, baseRenderWidth);
    renderScaleY = Ratio(renderHeight, baseRenderHeight);
    if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) {
      device->SetRenderSize(backBufferWidth, backBufferHeight);
    }
    renderSizeInitialized = true;
    indexChangeRequest = 0;
    secondChangeRequest = false;
  }
}

Application::ViewRecord Application::GetViewRecord() const {
  ViewRecord view;
  view.renderWidth = view.viewWidth = baseRenderWidth;
  view.renderHeight = view.viewHeight = baseRenderHeight;
  view.displayWidth = backBufferWidth;
  view.displayHeight = backBufferHeight;
  view.renderScaleX = renderScaleX;
  view.renderScaleY = renderScaleY;
  return view;
}

void Application::WaitForLoadingThread() {
  // A recorded input runs on simulated time: its frames wait for the loading thread's jobs and
  // the save accessor's worker, so that a load or a save ends at the same frame on a fast or a
  // slow machine and the input meets the same screens. The wait has a bound for a job that never
  // ends.
  LoadingThread* loading = LoadingThread::GetInstance();
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const vrx::savedata::Accessor* accessor = save != nullptr ? save->GetAccessor() : nullptr;
  const auto busy = [&] {
    return (loading != nullptr && !loading->IsGroupDone(~0u) && !loading->IsStopRequested()) ||
           (accessor != nullptr && accessor->IsWorking());
  };
  const double deadline = vrx::GetTimeSeconds() + kLoadingWaitSeconds;
  while (busy()) {
    if (vrx::GetTimeSeconds() > deadline) {
      VRX_LOG(2, "The replayed run goes on while the loading thread is still busy after %.0f seconds.",
              kLoadingWaitSeconds);
      return;
    }
    plat::SleepMilliseconds(1);
  }
}

void Application::WaitForOldMusic() {
  // The audio engine fades a piece out on the wall clock, while a recorded input's frames run
  // ahead of it on simulated time: a place's music waiting for the old piece to end would count
  // out its limit in a fraction of the fade and start late, by its timeout. The frames rest
  // instead until the engine has let the piece go, so that the new piece starts once the fade has
  // run, as it does in real time.
  const sound::Music* music = sound::Music::GetInstance();
  if (music == nullptr) return;
  const double deadline = vrx::GetTimeSeconds() + sound::Music::kStreamWaitLimit;
  while (music->IsWaitingForOldPiece() && vrx::GetTimeSeconds() <= deadline) plat::SleepMilliseconds(1);
}

int Application::PreUpdate(float) {
  if (journalled && plat::input::IsReplaying()) {
    WaitForLoadingThread();
    WaitForOldMusic();
  }
  if (startupFailed.load() != 0 && !quitPosted_) {
    plat::window::PostQuitMessage(1);
    quitPosted_ = true;
  }
  if (renderSuspended.load() != 0) return 0;
  vrx::Input* input = vrx::Input::GetInstance();
  if (input == nullptr || input->HasPad() || controllerModeHold || quitting.load()) return 0;
  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    uint8_t* settings = save->GetSystemData().GetSettings();
    settings[kSettingOptions] = static_cast<uint8_t>(settings[kSettingOptions] & ~kOptionControllerMode);
  }
  input->keyboardMouseEnabled = 1;
  return 0;
}

int Application::Update(float dt) {
  std::lock_guard<std::mutex> lock(mutex_);
  realFrameTime = dt;
  // A job the update queues and polls within one frame is awaited at the poll while a recording
  // plays, as the frame waits for the rest before it starts. The update runs on a thread of its
  // own, which is the one whose polls wait.
  if (journalled && plat::input::IsReplaying()) {
    if (LoadingThread* loading = LoadingThread::GetInstance()) loading->SettlePollsOfThisThread();
    const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    if (field != nullptr && field->naviManager != nullptr) field->naviManager->SettleResultsOfThisThread();
  }
  if (startupFailed.load() == 0) stateMachine.Update(dt);
  if (journalled) playJournal.Step(*this);
  if (FadeManager* fade = FadeManager::GetInstance()) fade->Update(dt);
  if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->DestroyReleasedRequests();
  if (NowLoading* loading = NowLoading::GetInstance(); loading != nullptr && loading->initialized != 0) {
    loading->Update(dt);
  }
  if (vrx::video::Manager* video = vrx::video::Manager::GetInstance()) video->UpdateAll(dt);
  resizedThisFrame = false;
  displayChanged = false;
  return 0;
}

void Application::BeginFrame() {
  if (!resizedThisFrame) return;
  if (camera::Manager* cameras = camera::Manager::GetInstance(); cameras != nullptr && windowHeight != 0) {
    cameras->SetAspect(static_cast<float>(windowWidth) / static_cast<float>(windowHeight));
  }
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->sceneRenderer.InvalidateShadowsForResize();
}

int Application::PreRender(float) {
  std::lock_guard<std::mutex> lock(mutex_);
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  vrx::Renderer* renderer = device != nullptr ? device->GetImmediateRenderer() : nullptr;
  TakeHandOver();
  // A thumbnail the update thread asked for, drawn from the frame before this one's drawing.
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->CapturePendingThumbnail();
  if (device != nullptr) {
    gpuFrameTimer.Update(static_cast<uint32_t>(std::max(device->GetFrameLatency(), 0)));
    gpuFrameTimer.Begin(renderer);
  }
  UpdateRenderSize();
  drawnRenderQuality = renderQuality[0];
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance(); field != nullptr && renderer != nullptr) {
    field->RenderField(renderer, GetViewRecord());
  }
  if (graphics::DeferredManager* deferred = graphics::DeferredManager::GetInstance()) deferred->Upload(renderer);
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->PrepareRender(renderer);
  if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) effects->Update(renderer);
  if (vrx::video::Manager* video = vrx::video::Manager::GetInstance()) video->UpdateTextures(renderer);
  if (device != nullptr) {
    const savedata::Manager* save = savedata::Manager::GetInstance();
    const uint8_t brightness = save != nullptr ? save->GetSystemData().GetSettings()[kSettingBrightness] : 50;
    device->SetGamma(GammaFromBrightness(brightness));
  }
  return 0;
}

int Application::Render() {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  vrx::Renderer* renderer = device != nullptr ? device->GetImmediateRenderer() : nullptr;
  if (renderer == nullptr) return 0;
  // The game draws its frame into the device's main colour target ("the back buffer" of the
  // game's passes); the framework then composes it into the window's back buffer with the gamma.
  // Drawing into the window's buffer directly would be overwritten by that composition.
  vrx::RenderTarget* backBuffer = device->GetMainColorTarget();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (renderSuspended.load() != 0) {
    if (field != nullptr) field->EndSceneDraw();
    if (backBuffer != nullptr) renderer->ClearRenderTarget(backBuffer, vmath::Vector4(0.0f, 0.0f, 0.0f, 1.0f), 0);
    return 0;
  }
  // ---- Field renderers (step 2) ----
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (field != nullptr) {
    if (field->IsSceneDrawn()) {
      if (ui != nullptr) ui->auxiliaryTexture = device->GetWhiteTexture();
      if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) {
        offScreen->GetImpl().Render(renderer);
      }
      field->sceneRenderer.Render(renderer);
      field->secondRenderer.Render(renderer);
      if (minimap::Manager* minimap = minimap::Manager::GetInstance()) minimap->RenderView(renderer);
    } else {
      field->sceneRenderer.RenderWithoutScene(renderer);
    }
    field->EndSceneDraw();
    field->sceneRenderer.RenderOverFrame(renderer, backBuffer);
  }
  // ---- End of field renderers ----
  if (backBuffer != nullptr) renderer->SetRenderTargets(1, &backBuffer, nullptr, false, nullptr, 0);
  renderer->SetViewport(0, 0, static_cast<int32_t>(backBufferWidth), static_cast<int32_t>(backBufferHeight));
  ManagerLayers layers(renderer, this);
  ComposeLayers(layers);
  if (ui != nullptr) ui->auxiliaryTexture = nullptr;
  renderer->SetViewport(0, 0, static_cast<int32_t>(backBufferWidth), static_cast<int32_t>(backBufferHeight));
  if (graphics::Manager* graphicsManager = graphics::Manager::GetInstance()) graphicsManager->ResetRenderTargetUse();
  gpuFrameTimer.End();
  return 0;
}

void Application::RenderLowResolutionEffects(vrx::Renderer* renderer) {
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  if (effects == nullptr) return;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  graphics::Manager* graphicsManager = graphics::Manager::GetInstance();
  vrx::RenderTarget* backBuffer = device != nullptr ? device->GetMainColorTarget() : nullptr;
  graphics::PooledRenderTarget* low =
      graphicsManager != nullptr && backBuffer != nullptr && backBuffer->GetTexture() != nullptr
          ? graphicsManager->AcquireRenderTarget(kLowResolutionTargetFormat, static_cast<int32_t>(baseRenderWidth),
                                                 static_cast<int32_t>(baseRenderHeight), false)
          : nullptr;
  if (low == nullptr || low->target == nullptr || low->target->GetTexture() == nullptr) {
    if (low != nullptr) low->inUse = false;
    effects->RenderLayer(renderer, kLowResolutionEffectLayer);
    return;
  }
  renderer->SetRenderTargets(1, &low->target, nullptr, false, nullptr, 0);
  renderer->SetViewport(0, 0, static_cast<int32_t>(baseRenderWidth), static_cast<int32_t>(baseRenderHeight));
  DrawCopyQuad(renderer, *device, backBuffer->GetTexture(), quadBuffers[0]);
  effects->RenderLayer(renderer, kLowResolutionEffectLayer);
  renderer->SetRenderTargets(1, &backBuffer, nullptr, false, nullptr, 0);
  renderer->SetViewport(0, 0, static_cast<int32_t>(backBufferWidth), static_cast<int32_t>(backBufferHeight));
  DrawCopyQuad(renderer, *device, low->target->GetTexture(), quadBuffers[1]);
  low->inUse = false;
}

void Application::TakeHandOver() {
  if (graphicsPending_) {
    if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) device->GetSettings() = pendingGraphics_;
    graphicsPending_ = false;
  }
  if (renderingScalePending_) {
    renderingScalePending_ = false;
    ApplyRenderingScale(pendingRenderingScale_);
  }
  if (fieldSetupPending_) InitializeField();
}

void Application::ApplyRenderingScale(float factor) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return;
  if (OnUpdateThread()) {
    pendingRenderingScale_ = factor;
    renderingScalePending_ = true;
    return;
  }
  // The render lock before the device's, the order the frame takes them in: nothing draws while
  // the targets change.
  plat::ScopedLock<plat::RecursiveMutex> render(device->GetContextMutex());
  plat::ScopedLock<plat::RecursiveMutex> lock(device->GetDeviceMutex());
  device->Flush();
  baseRenderWidth = renderWidth = static_cast<uint32_t>(static_cast<float>(windowWidth) * factor);
  baseRenderHeight = renderHeight = static_cast<uint32_t>(static_cast<float>(windowHeight) * factor);
  graphics::Manager* graphicsManager = graphics::Manager::GetInstance();
  if (graphicsManager != nullptr) graphicsManager->SetRenderSize(baseRenderWidth, baseRenderHeight);
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->sceneRenderer.OnResize(baseRenderWidth, baseRenderHeight);
  if (graphicsManager != nullptr) graphicsManager->ReleaseRenderTargets();
}

bool Application::OnResize(uint32_t clientWidth, uint32_t clientHeight) {
  const bool changed = vrx::Application::OnResize(clientWidth, clientHeight);
  if (!changed) return false;
  windowWidth = clientWidth;
  windowHeight = clientHeight;
  // The frame's target has the framework's size: the client size held to the supported aspects.
  backBufferWidth = width;
  backBufferHeight = height;
  const float scale = renderQuality[0].renderingScale;
  baseRenderWidth = renderWidth = static_cast<uint32_t>(static_cast<float>(clientWidth) * scale);
  baseRenderHeight = renderHeight = static_cast<uint32_t>(static_cast<float>(clientHeight) * scale);
  if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) {
    effects->SetRenderSize(renderWidth, renderHeight, 1.0f, 1.0f);
  }
  renderScaleX = renderScaleY = 1.0f;
  windowRatioX = windowRatioY =
      std::max(static_cast<float>(clientWidth) / 1920.0f, static_cast<float>(clientHeight) / 1080.0f);
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) hdr = device->GetSettings().hdr;
  if (FadeManager* fade = FadeManager::GetInstance()) fade->UpdateSizes();
  resizedThisFrame = true;
  return changed;
}

void Application::OnResizeFinished() {
  VRX_LOG(0, "Resize finished. Width:%d Height:%d", static_cast<int>(windowWidth), static_cast<int>(windowHeight));
  if (graphics::Manager* graphicsManager = graphics::Manager::GetInstance()) {
    graphicsManager->SetRenderSize(baseRenderWidth, baseRenderHeight);
  }
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->sceneRenderer.OnResize(baseRenderWidth, baseRenderHeight);
    field->secondRenderer.Resize();
  }
  if (minimap::Manager* minimap = minimap::Manager::GetInstance()) minimap->OnResize(windowRatioX);
  if (graphics::Manager* graphicsManager = graphics::Manager::GetInstance()) graphicsManager->ReleaseRenderTargets();
}

void Application::OnTrophyUnlocked(uint32_t id) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  // Each sum is checked before it is formed, so that no id wraps into a valid flag.
  if (id < script::kScenarioFlagLimit - kTrophyFlagBase) {
    scripts->SetScenarioFlag(kTrophyFlagBase + id);
  } else {
    script::Manager::CheckScenarioFlagRange(script::kScenarioFlagLimit);
  }
  if (id > kAchievementFlagLast - kAchievementFlagBase) return;
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (!scripts->GetScenarioFlag(kAchievementFlagBase + id)) {
    scripts->SetScenarioFlag(kAchievementFlagBase + id);
    if (gameUi != nullptr) gameUi->QueueAchievementNotice(id);
  }
  // Completion: every row but the all-achievements rows must have its flag (a row past 99 has
  // none); then the last all-achievements row is unlocked, once.
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::AchievementTable* achievements = tables != nullptr ? tables->GetAchievementTable() : nullptr;
  if (achievements == nullptr) return;
  const uint32_t count = achievements->GetSlotRowCount(datatable::AchievementTable::kAchievement);
  uint32_t allRow = UINT32_MAX;
  for (uint32_t i = 0; i < count; ++i) {
    const auto& row = achievements->SlotRow<datatable::AchievementTableData>(datatable::AchievementTable::kAchievement, i);
    if (row.type == datatable::AchievementTableData::kTypeAll) {
      allRow = i;
      continue;
    }
    if (i > kAchievementFlagLast - kAchievementFlagBase || !scripts->GetScenarioFlag(kAchievementFlagBase + i)) return;
  }
  if (allRow > kAchievementFlagLast - kAchievementFlagBase || scripts->GetScenarioFlag(kAchievementFlagBase + allRow)) {
    return;
  }
  scripts->SetScenarioFlag(kAchievementFlagBase + allRow);
  if (gameUi != nullptr) gameUi->QueueAchievementNotice(allRow);
}

void Application::CheckCPUMemory() {
  vrx::MemoryManager* memory = vrx::MemoryManager::GetInstance();
  if (memory == nullptr) return;
  const double budget = static_cast<double>(memory->GetBudget());
  const vrx::VirtualMemoryAllocator& allocator = memory->GetAllocator();
  if (static_cast<double>(allocator.GetAllocatableSize()) >= budget * 0.1 &&
      static_cast<double>(allocator.GetUsedSize()) <= budget * 0.76 && allocator.GetFragmentation() <= 0.8f) {
    return;
  }
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) {
    cache->MakeFreeSpaceInCPUMemory(memory->GetBudget());
  }
  VRX_LOG(0, "clear cpu resource cache");
}

}  // namespace tenvo

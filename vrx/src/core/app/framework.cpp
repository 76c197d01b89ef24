#include "core/app/framework.h"

#include <algorithm>

#include "core/activity/activity_manager.h"
#include "core/audio/engine/audio.h"
#include "core/audio/out/audio_impl_xaudio2.h"
#include "core/cutscene/cutscene_track_types.h"
#include "core/cutscene/sequence_track.h"
#include "core/debug/debug_print.h"
#include "core/file/pack/archive_manager.h"
#include "core/file/pack/file_cache_manager.h"
#include "core/file/path/file_path_manager.h"
#include "core/file/pack/package_installer.h"
#include "core/text/font.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/input/input.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene_actor.h"
#include "core/trophy/trophy_manager.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/user/user_manager.h"
#include "core/thread/vrx_clock.h"
#include "platform/input/plat_input_replay.h"
#include "platform/plat_thread.h"

namespace vrx {
namespace {

std::atomic<uint32_t> g_mainThreadId{0};

constexpr uint32_t kParallelUpdateStackSize = 0x80000;

// The part of a wait left to yielding: a wake-up from the clock's sleep may come this late.
constexpr double kYieldWindowSeconds = 0.0001;
// A rest this little longer than the window is yielded too: right after a sleep the clock, in
// whole microseconds, may still read a little before the time slept to.
constexpr double kSleepMarginSeconds = 0.00005;

// Sleeps to the clock's time a fraction of a millisecond before the frame is due (an absolute
// time: the wait does not drift with the time the loop takes) and yields through the rest, so
// that no frame starts early or late and the main thread does not hold a processor while it
// waits.
void SleepUntilDue(double now, double due) {
  if (due - now > kYieldWindowSeconds + kSleepMarginSeconds) {
    SleepUntilTimeSeconds(due - kYieldWindowSeconds);
  } else {
    plat::YieldThread();
  }
}

// The implementation of a platform facade, or null.
template <typename Facade>
auto* ImplOf() {
  Facade* facade = Facade::GetInstance();
  return facade != nullptr ? facade->GetImpl() : nullptr;
}

template <typename Facade>
void DestroyImplOf() {
  if (Facade* facade = Facade::GetInstance()) facade->DestroyImpl();
}

// A facade implementation's start-up; an absent one counts as failed.
template <typename Facade>
bool InitializeImpl() {
  auto* impl = ImplOf<Facade>();
  return impl != nullptr && impl->Initialize();
}

}  // namespace

namespace {

// The audio system thread asks this on every step: sound fades out while the application is not
// to be heard.
bool IsFrameworkAudible() {
  const Framework* framework = Framework::GetInstance();
  if (framework == nullptr) return true;
  return audio::AudioImpl_XAudio2::IsAudible(framework->active.load(), framework->minimized.load(),
                                             framework->runInBackground.load());
}

}  // namespace

Framework::Framework(FrameworkClient* client) : client_(client), idleWait_(SleepUntilDue) {
  audio::SetAudibilityQuery(&IsFrameworkAudible);
}

Framework::~Framework() {
  audio::SetAudibilityQuery(nullptr);
  if (parallelUpdateThread.IsJoinable()) {
    stopRequested.store(true);
    updateStartSemaphore.Signal();
    parallelUpdateThread.Join();
  }
}

uint32_t Framework::GetMainThreadId() { return g_mainThreadId.load(); }

int Framework::Initialize() {
  g_mainThreadId.store(plat::GetCurrentThreadId());
  FrameworkClient* application = client_;

  RenderDevice* device = RenderDevice::GetInstance();
  if (device == nullptr || device->Initialize() != 0) {
    VRX_LOG(3, "RenderDevice Initialize failed");
    return 1;
  }
  if (!InitializeImpl<ArchiveManager>()) {
    VRX_LOG(3, "ArchiveManager Initialize failed");
    return 1;
  }
  if (!InitializeImpl<PackageInstaller>()) {
    VRX_LOG(3, "PackageInstaller Initialize failed");
    return 1;
  }
  FilePathManager* paths = FilePathManager::GetInstance();
  if (paths == nullptr || !paths->Initialize()) {
    VRX_LOG(3, "FilePathManager Initialize failed");
    return 1;
  }
  if (application == nullptr || application->PreInitialize() != 0) {
    VRX_LOG(3, "Application PreInitialize failed");
    return 1;
  }
  ResourceCache* cache = ResourceCache::GetInstance();
  if (cache == nullptr || cache->Initialize() != 0) {
    VRX_LOG(3, "ResourceCache Initialize failed");
    return 1;
  }
  Font* font = Font::GetInstance();
  if (font == nullptr || font->Initialize() != 0) {
    VRX_LOG(3, "Font Initialize failed");
    return 1;
  }
  Input* input = Input::GetInstance();
  if (input == nullptr || input->Initialize() != 0) {
    VRX_LOG(3, "Input Initialize failed");
    return 1;
  }
  if (!InitializeImpl<trophy::Manager>()) {
    VRX_LOG(3, "trophy::Manager Initialize failed");
    return 1;
  }
  if (!InitializeImpl<activity::Manager>()) {
    VRX_LOG(3, "activity::Manager Initialize failed");
    return 1;
  }
  if (!InitializeImpl<user::Manager>()) {
    VRX_LOG(3, "user::Manager Initialize failed");
    return 1;
  }
  Actor::RegisterBuiltinTypes();
  cutscene::RegisterTrackTypes();
  if (application->Initialize() != 0) {
    VRX_LOG(3, "Application Initialize failed");
    return 1;
  }

  if (plat::input::IsReplaying()) {
    simulatedTime = true;
    pacedReplay = plat::input::IsReplayPaced();
    plat::input::SetReplayFrameRate(PacedFrameRate());
  }
  initialized = true;
  ThreadStartParam param;
  param.body = [this] { ParallelUpdateThread(); };
  param.name = "ParallelUpdate";
  param.stackSize = kParallelUpdateStackSize;
  param.priorityCode = plat::kThreadPriorityNormal;
  // Without the update thread a frame would wait for it for ever.
  if (!parallelUpdateThread.Start(param)) {
    initialized = false;
    return 1;
  }
  return 0;
}

void Framework::ParallelUpdateThread() {
  parallelUpdateThreadId.store(plat::GetCurrentThreadId());
  while (!stopRequested.load()) {
    updateStartSemaphore.Wait();
    if (stopRequested.load()) break;
    if (client_ != nullptr) client_->Update(smoothDeltaTime);
    updateDoneSemaphore.Signal();
  }
}

uint32_t Framework::PacedFrameRate() const {
  uint32_t target = frameRateLimit;
  RenderDevice* device = RenderDevice::GetInstance();
  if (device != nullptr && device->GetSettings().vsync) {
    const int32_t refreshRate = device->GetSettings().refresh_rate;
    if (refreshRate > 0) target = std::min(target, static_cast<uint32_t>(refreshRate));
  }
  return target;
}

double Framework::FramePeriod() {
  // A rate of 0 would never let a frame start.
  return 1.0 / static_cast<double>(std::max(PacedFrameRate(), 1u));
}

void Framework::AdvanceFrameTime(double now, double elapsed, double period) {
  ++fpsFrameCount;
  fpsElapsed += elapsed;
  if (fpsElapsed >= 1.0) {
    fps = static_cast<float>(fpsFrameCount);
    fpsFrameCount = 0;
    fpsElapsed = 0.0;
  }
  lastFrameTime = now;
  if (framesRun++ != 0) runSeconds += elapsed;

  const float longest = 1.0f / static_cast<float>(std::max(minFrameRate, 1u));
  const float dt = std::max(static_cast<float>(period), std::min(static_cast<float>(elapsed), longest));
  deltaTime = dt * timeScale;
  deltaHistory[historyIndex] = dt;
  historyIndex ^= 1u;
  historyCount = std::min(historyCount + 1, 2u);
  float sum = 0.0f;
  for (uint32_t i = 0; i < historyCount; ++i) sum += deltaHistory[i];
  averageDelta = sum / static_cast<float>(historyCount);
  smoothDeltaTime = averageDelta * timeScale;
}

void Framework::UpdateDevices(float dt) {
  if (auto* impl = ImplOf<user::Manager>()) impl->Update(dt);
  if (auto* impl = ImplOf<PackageInstaller>()) impl->Update(dt);
  if (auto* impl = ImplOf<trophy::Manager>()) impl->Update(dt);
  if (auto* impl = ImplOf<activity::Manager>()) impl->Update(dt);
  if (Input* input = Input::GetInstance()) input->Update(dt);
  if (ui::Manager* ui = ui::Manager::GetInstance()) {
    if (ui::MouseDispatcher* dispatcher = ui->GetMouseDispatcher()) dispatcher->Update(dt);
  }
}

int Framework::Update() {
  FrameworkClient* application = client_;
  RenderDevice* device = RenderDevice::GetInstance();
  if (application == nullptr || device == nullptr || !initialized) return 0;
  if (!active.load() && !runInBackground.load() && !application->IsHiddenWindow()) return 0;

  const double period = FramePeriod();
  // A paced replay waits for its frame's start on the real clock and then runs it: the recorded
  // input counts the passes of the message loop as frames, so no pass may go by without one. Its
  // frame times stay simulated.
  const bool paced = !unpaced.load() && (!simulatedTime || pacedReplay);
  if (simulatedTime && paced) {
    const double real = GetTimeSeconds();
    const double due = lastRealFrameTime + period;
    if (real < due) idleWait_(real, due);
    lastRealFrameTime = std::max(real, due);
  }
  const double now = simulatedTime ? lastFrameTime + period : GetTimeSeconds();
  const double elapsed = now - lastFrameTime;
  if (elapsed < period && paced && !simulatedTime) {
    idleWait_(now, lastFrameTime + period);
    return 0;
  }
  AdvanceFrameTime(now, elapsed, period);
  const float dt = smoothDeltaTime;

  UpdateDevices(dt);
  application->UpdateCursor();
  if (!application->IsEditorMode()) device->ApplyDisplaySettings();
  application->BeginFrame();
  application->PreUpdate(dt);

  device->GetContextMutex().Lock();
  application->PreRender(dt);
  ResourceCache* cache = ResourceCache::GetInstance();
  if (cache != nullptr) cache->SetRenderWindow(true);
  updateStartSemaphore.Signal();
  renderEvent.Reset();
  rendering.store(true);
  application->Render();
  rendering.store(false);
  renderEvent.Set();
  Compose();
  device->Present(!paced || simulatedTime ? 0 : (device->GetSettings().vsync ? 1 : 0));
  if (cache != nullptr) cache->SetRenderWindow(false);
  device->GetContextMutex().Unlock();

  // The main thread rests towards the next frame before it takes the update's hand-back, so
  // that the update thread, done by then as a rule, hands back to nobody asleep on it and wakes
  // no one: the main thread wakes once a frame, from its rest. The rest ends a period of the
  // default rate after the frame's start at the latest, so that an update that raises the limit
  // (the next frame reads it) starts the next frame no later than that rate would; the next call
  // waits out what is left of a longer period.
  if (paced) {
    const double start = simulatedTime ? lastRealFrameTime : lastFrameTime;
    const double due = start + std::min(period, 1.0 / static_cast<double>(kDefaultFrameRateLimit));
    const double later = GetTimeSeconds();
    if (later < due) idleWait_(later, due);
  }
  updateDoneSemaphore.Wait();
  return 0;
}

void Framework::Compose() {
  RenderDevice* device = RenderDevice::GetInstance();
  Renderer* renderer = device->GetImmediateRenderer();
  RenderTarget* backBuffer = device->GetBackBufferTarget();
  if (renderer == nullptr || backBuffer == nullptr) return;
  if (client_->IsEditorMode()) {
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    renderer->ClearRenderTarget(backBuffer, black, 0);
    return;
  }
  const uint32_t savedBlend = renderer->GetBlendState();
  renderer->SetBlendState(0);
  RenderTarget* mainColor = device->GetMainColorTarget();
  Texture* scene = mainColor != nullptr ? mainColor->GetTexture() : nullptr;
  if (device->GetSettings().hdr) {
    device->CopyTargetHDR(backBuffer, scene);
  } else {
    device->CopyTargetWithGamma(backBuffer, scene, device->GetGamma());
  }
  renderer->SetBlendState(savedBlend);
}

int Framework::Finalize() {
  if (initialized) {
    stopRequested.store(true);
    updateStartSemaphore.Signal();
    parallelUpdateThread.Join();
    initialized = false;
  }
  RenderDevice* device = RenderDevice::GetInstance();
  if (device != nullptr) device->StopReleaseThread(true);
  if (client_ != nullptr) client_->Finalize();
  if (audio::Audio* audio = audio::Audio::GetInstance()) audio->DestroyImpl();
  if (Input* input = Input::GetInstance()) input->Finalize();
  if (Font* font = Font::GetInstance()) font->Finalize();
  if (ResourceCache* cache = ResourceCache::GetInstance()) cache->Finalize();
  if (FileCacheManager* files = FileCacheManager::GetInstance()) files->Clear();
  if (FilePathManager* paths = FilePathManager::GetInstance()) {
    paths->RemoveReplacePathInfoByKey(FilePathManager::kKeyAll);
  }
  DestroyImplOf<trophy::Manager>();
  DestroyImplOf<activity::Manager>();
  DestroyImplOf<ArchiveManager>();
  DestroyImplOf<PackageInstaller>();
  if (device != nullptr) device->Finalize();
  DestroyImplOf<user::Manager>();
  Actor::ReleaseTypes();
  // The track registry is only read while the framework runs; its storage must not outlive the
  // memory manager.
  sequence::Track::ReleaseTypes();
  lastFrameTime = GetTimeSeconds();
  return 0;
}

}  // namespace vrx

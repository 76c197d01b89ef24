// The application's top-level states: start-up (save data and settings), loading (every game
// manager, the start-up job on the loading thread), the wait of at least two seconds that ends
// with "system.InitGame", the boot logos, the game itself, and the two states that resume the
// newest save when the command line asks for it.
#include <new>

#include "achievement/achievement_manager.h"
#include "activevoice/activevoice_manager.h"
#include "application/application.h"
#include "core/math/vrx_random.h"
#include "platform/input/plat_input_replay.h"
#include "battle/manager/battle_manager.h"
#include "application/application_boot_logos.h"
#include "camera/camera_manager.h"
#include "core/debug/debug_print.h"
#include "core/app/framework.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/store/store_device.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_manager.h"
#include "core/video/video_manager.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "event/event_manager.h"
#include "event/event_que.h"
#include "ui/staging/ui_fade_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "shell/shell_loading_thread.h"
#include "minimap/minimap_manager.h"
#include "application/application_now_loading.h"
#include "platform/window/plat_message_queue.h"
#include "item/item_manager.h"
#include "notemenu/notemenu_quest_manager.h"
#include "application/application_resource_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "ui/staging/ui_speed_up_indicator.h"
#include "ui/manager/ui_manager.h"

namespace tenvo {
namespace {

// The frame-rate limit while the game starts.
constexpr int32_t kStartupFrameRate = 20;
constexpr uint32_t kStartupJobGroup = 1;
// The draws of a replayed run.
constexpr uint32_t kReplaySeed = 1;
// The UI groups the logos and the game hide.
constexpr uint32_t kHiddenGroupLogos = 0x20;
constexpr uint32_t kThumbnailWidth = 228;
constexpr uint32_t kThumbnailHeight = 128;
constexpr uint32_t kThumbnailFormat = 8;
constexpr int32_t kEffectQualityHandheld = 3;

void SetFrameRateLimit(int32_t limit) {
  if (vrx::Framework* framework = vrx::Framework::GetInstance()) framework->frameRateLimit = static_cast<uint32_t>(limit);
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) device->SetFrameRateLimit(limit);
}

void UpdateGameUi(float dt) {
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->Update(dt);
}

void UpdateSaveData(float dt) {
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->Update(dt);
}

bool SaveLoadIdle(const savedata::Manager* save) {
  return save == nullptr || save->saveLoad.IsIdle();
}

void HideLogoGroups() {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->hiddenGroupMask |= kHiddenGroupLogos;
}

}  // namespace

void Application::StopStartup(const char* step) {
  VRX_LOG(3, "tenvo::Application: %s failed, start-up stopped", step);
  startupFailed.store(1);
}

void Application::RunInitGame() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t function = script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(kInitGameFunction, nullptr, &function, script::kOwnerKeyAny);
  if (script == nullptr || function == script::kNoFunction) {
    VRX_LOG(3, script::kMessageBadFunctionName, kInitGameFunction);
    return;
  }
  Called(kInitGameFunction);
  uint32_t result = 0;
  scripts->CallFunctionSync(nullptr, &result, script, function, nullptr, 0);
}

void Application::StateInit(Application* self, float dt) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (self->stateMachine.GetFramesInState() == 0) {
    SetFrameRateLimit(kStartupFrameRate);
    if (save == nullptr) {
      save = new (std::nothrow) savedata::Manager();
      savedata::Manager::SetInstance(save);
      if (!Created("tenvo::savedata::Manager", save != nullptr)) {
        self->StopStartup("tenvo::savedata::Manager");
        return;
      }
      SetDefaultSystemSettings(save->GetSystemData().GetSettings());
      save->SetAccessor(CreateSaveDataAccessor());
    }
    self->LoadSettings();
  } else if (save->saveLoad.systemDataLoaded != 0) {
    self->stateMachine.ChangeState(kStateLoad);
  }
  save->Update(dt);
}

void Application::RunStartupJob() {
  if (!editorMode) {
    if (resource::Manager* resources = resource::Manager::GetInstance()) {
      resources->Load();
      if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) {
        offScreen->SetDefaultEnvironment(resources->menuCube);
      }
    }
  }
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->LoadResources();
  // The field's common effects load with the field's initialisation, which makes their controller
  // (FinishLoading).
  startupJobDone.exchange(1);
}

void Application::StateLoad(Application* self, float dt) {
  if (self->stateMachine.GetFramesInState() == 0) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    // Settings that could not be read are stored again as the defaults they were replaced by.
    if (save != nullptr && save->saveLoad.systemDataReset != 0) save->saveLoad.SaveSystemData(true);
    const uint8_t* settings = save != nullptr ? save->GetSystemData().GetSettings() : nullptr;
    if (settings != nullptr) {
      if (settings[kSettingTextLanguage] != 0) SetupLanguagePaths(settings[kSettingTextLanguage]);
      if (settings[kSettingVoiceLanguage] != 0) SetupVoiceLanguagePaths(settings[kSettingVoiceLanguage]);
      SetupMusicSetPaths(settings[kSettingMusicSet]);
    }
    if (script::Manager* scripts = script::Manager::GetInstance()) {
      scripts->Initialize();
      Called("tenvo::script::Manager::Initialize");
    }
    datatable::Manager* tables = datatable::Manager::GetInstance();
    if (tables == nullptr || !tables->Initialize()) {
      self->StopStartup("tenvo::datatable::Manager::Initialize");
      return;
    }
    Called("tenvo::datatable::Manager::Initialize");
    if (sound::Manager* sounds = sound::Manager::GetInstance()) {
      sounds->Initialize();
      Called("tenvo::sound::Manager::Initialize");
    }
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->ConfigureFramework();
    if (NowLoading* loading = NowLoading::GetInstance()) loading->Initialize();
    if (FadeManager* fades = FadeManager::GetInstance()) fades->Initialize();
    if (vrx::video::Manager* video = vrx::video::Manager::GetInstance()) video->movieFolder = "movie";

    const datatable::GraphicsPresetTable* presets = tables->GetGraphicsPresetTable();
    self->ReadGraphics2Settings(presets != nullptr ? presets->GetDefaultPreset(nullptr) : nullptr);
    self->ApplyRenderingScale(self->renderQuality[0].renderingScale);
    if (vrx::store::IsDeviceQueryTrue()) {
      if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance()) effects->qualityLevel = kEffectQualityHandheld;
    }

    self->elapsed = 0.0f;
    FadeManager* fades = FadeManager::GetInstance();
    fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    if (fades != nullptr) {
      fades->fadeTarget = field != nullptr ? &field->fadeParameter : nullptr;
      fades->SetFade(0, kFadeBlack, 0.0f, 1.0f);
    }
    if (NowLoading* loading = NowLoading::GetInstance()) loading->Start(true);
    LoadingThread* loading = LoadingThread::GetInstance();
    if (loading == nullptr || loading->AddJob([self](bool) { self->RunStartupJob(); }, kStartupJobGroup, 0.0f) == 0) {
      // Without a worker the job has run on this thread, or not at all.
      if (self->startupJobDone.load() == 0) self->RunStartupJob();
    }
    self->renderSuspended.exchange(0);
  }
  if (self->startupJobDone.load() != 0) self->FinishLoading();
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->Update(dt);
  self->elapsed += dt;
}

bool Application::InitializeField() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->IsInitialized()) return true;
  if (OnUpdateThread()) {
    fieldSetupPending_ = true;
    return false;
  }
  fieldSetupPending_ = false;
  graphics::SceneRenderer::InitParam param;
  param.renderWidth = renderWidth;
  param.renderHeight = renderHeight;
  param.shadowQuality = renderQuality[0].shadowQuality;
  param.ssaoQuality = renderQuality[0].ssaoQuality;
  param.ssrQuality = renderQuality[0].ssrQuality;
  param.volumetricQuality = renderQuality[0].volumetricQuality;
  drawnRenderQuality = renderQuality[0];
  field->sceneRenderer.renderQuality = &drawnRenderQuality;
  field->Initialize(param);
  Called("tenvo::fieldmap::Manager::Initialize");
  return true;
}

namespace {

// The live and the battle-retry images hold a new game's records until a game is loaded.
void ResetGameImages() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) return;
  save->GetLiveImage().Reset();
  save->GetRetryImage().Reset();
}

}  // namespace

void Application::FinishLoading() {
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) {
    const int32_t limit = device->GetSettings().frame_rate_limit;
    if (limit != 0) {
      SetFrameRateLimit(limit);
    } else if (vrx::Framework* framework = vrx::Framework::GetInstance()) {
      // No limit of the player's: the start-up rate must not stay in force.
      framework->frameRateLimit = vrx::Framework::kDefaultFrameRateLimit;
    }
  }
  ResetGameImages();
  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    // The save screens' icons and the saving indicator's layout.
    save->LoadSaveMenuIcons(false);
    vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
    if (device != nullptr && save->thumbnailTarget == nullptr) {
      vrx::RenderTargetDesc desc;
      desc.width = kThumbnailWidth;
      desc.height = kThumbnailHeight;
      desc.mipLevels = 1;
      desc.format = static_cast<vrx::RenderDataFormat>(kThumbnailFormat);
      save->thumbnailTarget = device->CreateRenderTarget(desc);
    }
  }
  // The game-save images once more, now that the settings may have been written (the system icon
  // loaded with the save screens' icons above); the game UI starts in its manager's set-up, and a
  // new quest manager's records start clear.
  ResetGameImages();
  if (activevoice::Manager::GetInstance() == nullptr) {
    activevoice::Manager::SetInstance(new (std::nothrow) activevoice::Manager());
    if (!Created("tenvo::activevoice::Manager", activevoice::Manager::GetInstance() != nullptr)) {
      StopStartup("tenvo::activevoice::Manager");
      return;
    }
    activevoice::Manager::GetInstance()->SetupLayout();
  }
  // The field (its renderer at the render size), then the story events with their queue, then its
  // HUD, whose minimap links itself to the field and its map-jump lists. On the update thread the
  // field's initialisation waits for the next PreRender and this step goes on in the frame after.
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    if (!InitializeField()) return;
    if (events == nullptr) {
      eventQueue = new (std::nothrow) event::EventQue();
      events = eventQueue != nullptr ? new (std::nothrow) event::Manager() : nullptr;
      if (!Created("tenvo::event::Manager", events != nullptr)) {
        StopStartup("tenvo::event::Manager");
        return;
      }
      events->queue = eventQueue;
    }
    field->LoadCommonEffects();
    field->CreateFieldHud();
    if (minimap::Manager::GetInstance() == nullptr) {
      StopStartup("tenvo::minimap::Manager");
      return;
    }
  }
  if (battle::Manager::GetInstance() == nullptr) {
    auto* battles = new (std::nothrow) battle::Manager();
    battle::Manager::SetInstance(battles);
    if (!Created("tenvo::battle::Manager", battles != nullptr)) {
      StopStartup("tenvo::battle::Manager");
      return;
    }
    if (!editorMode && !battles->Initialize()) {
      StopStartup("tenvo::battle::Manager::Initialize");
      return;
    }
    // The program seeds the field's and the battle's draws from the clock; a replayed run draws
    // the same every time, so that its recorded input meets the same monsters and turns.
    if (plat::input::IsReplaying()) {
      battles->random.seed(kReplaySeed);
      if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->random.seed(kReplaySeed);
      vrx::SetHashRandomCounter(0);
    }
  }
  if (item::Manager::GetInstance() == nullptr) {
    item::Manager::SetInstance(new (std::nothrow) item::Manager());
    if (!Created("tenvo::item::Manager", item::Manager::GetInstance() != nullptr)) {
      StopStartup("tenvo::item::Manager");
      return;
    }
    if (savedata::Manager* save = savedata::Manager::GetInstance()) item::Manager::ConnectSaveData(*save);
  }
  if (quest::Manager::GetInstance() == nullptr) {
    quest::Manager::SetInstance(new (std::nothrow) quest::Manager());
    if (!Created("tenvo::quest::Manager", quest::Manager::GetInstance() != nullptr)) {
      StopStartup("tenvo::quest::Manager");
      return;
    }
    quest::Manager::GetInstance()->Reset();
  }
  if (achievement::Manager::GetInstance() == nullptr) {
    auto* achievements = new (std::nothrow) achievement::Manager();
    achievement::Manager::SetInstance(achievements);
    if (!Created("tenvo::achievement::Manager", achievements != nullptr)) {
      StopStartup("tenvo::achievement::Manager");
      return;
    }
    achievements->links.questBook = []() -> const quest::QuestBook* {
      const quest::Manager* quests = quest::Manager::GetInstance();
      return quests != nullptr ? &quests->quests : nullptr;
    };
    achievements->links.countEquippedInParty = [](uint32_t itemId) -> uint32_t {
      const item::Manager* items = item::Manager::GetInstance();
      const datatable::Manager* tables = datatable::Manager::GetInstance();
      const datatable::ItemTable* table = tables != nullptr ? tables->GetItemTable() : nullptr;
      const datatable::ItemTableData* row = table != nullptr ? table->FindItem(itemId) : nullptr;
      return items != nullptr && row != nullptr ? items->CountEquippedInParty(-1, row) : 0;
    };
    achievements->Initialize();
    if (savedata::Manager* save = savedata::Manager::GetInstance()) achievement::Manager::ConnectSaveData(*save);
  }
  if (speedUpIndicator == nullptr) {
    speedUpIndicator = new (std::nothrow) SpeedUpIndicator();
    if (!Created("tenvo::SpeedUpIndicator", speedUpIndicator != nullptr)) {
      StopStartup("tenvo::SpeedUpIndicator");
      return;
    }
    speedUpIndicator->Initialize(GetActionInputs);
  }
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
    gameUi->Initialize();
    if (const savedata::Manager* save = savedata::Manager::GetInstance()) {
      gameUi->ApplyMessageOptions(save->GetSystemData().GetSettings());
    }
  }
  stateMachine.ChangeState(kStateInitGame);
}

void Application::StateInitGame(Application* self, float dt) {
  self->elapsed += dt;
  if (self->elapsed >= kMinimumLoadSeconds) {
    if (NowLoading* loading = NowLoading::GetInstance()) loading->RequestClose();
    self->stateMachine.ChangeState(kStateLogo);
    RunInitGame();
    if (self->resumeLatest) {
      self->stateMachine.ChangeState(kStateResumeLoad);
      self->resumeLatest = false;
    }
  }
  UpdateGameUi(dt);
  UpdateSaveData(dt);
}

void Application::StateLogo(Application* self, float dt) {
  if (self->stateMachine.GetFramesInState() == 0) {
    HideLogoGroups();
    delete self->bootLogos;
    self->bootLogos = new (std::nothrow) BootLogos();
  }
  for (float& step : self->updateContext.steps) step = dt;
  if (self->bootLogos != nullptr) self->bootLogos->Update(dt);
  // The field already runs behind the logos.
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->Update(self->updateContext);
  if (battle::Manager* battles = battle::Manager::GetInstance()) battles->UpdateUi(dt);
  UpdateGameUi(dt);
  // The logos wait for the loading screen, whose layout clips play on as in the load state.
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->Update(dt);
  if (self->bootLogos == nullptr || self->bootLogos->IsDone()) {
    delete self->bootLogos;
    self->bootLogos = nullptr;
    self->stateMachine.ChangeState(kStateGame);
    // The logos end in the title's backdrop map.
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
      field->MapJump("", nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, fieldmap::Manager::kJumpBootToTitle);
    }
  }
}

void Application::StateGame(Application* self, float dt) {
  const float rate = self->speedUpIndicator != nullptr ? self->speedUpIndicator->GetSpeedRate() : 1.0f;
  const float s = dt * rate;
  if (self->speedUpIndicator != nullptr) self->speedUpIndicator->Update(s);
  self->scaledFrameTime = s;
  self->gameFrameTime = s;
  const float override = self->timeScaleOverride[2];
  const float t = override > 0.0f ? s * override : s;
  const float a = self->timeScaleTweens[0].current;
  const float b = self->timeScaleTweens[1].current;
  float* context = self->updateContext.steps;
  context[0] = s;
  context[1] = dt;
  if ((self->pauseFlags & kPauseTime) == 0) {
    context[2] = t * a * b;
    context[3] = t * a;
    context[4] = t * b;
  } else {
    context[2] = context[3] = context[4] = t;
  }
  if ((self->pauseFlags & kPauseScripts) == 0) {
    if (script::Manager* scripts = script::Manager::GetInstance()) scripts->UpdateNamedThreads(context[2]);
  }
  // ---- The field frame, then the camera with s x A (times the override) ----
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr) field->Update(self->updateContext);
  if ((self->pauseFlags & kPauseCamera) == 0 && (field == nullptr || !field->worldPaused)) {
    camera::Manager* cameras = camera::Manager::GetInstance();
    if (cameras != nullptr && (cameras->flags & camera::Manager::kFlagUpdateEnabled) != 0) {
      cameras->Update(override > 0.0f ? s * a * override : s * a, cameras->currentSlot);
    }
  }
  UpdateSaveData(dt);
  if (battle::Manager* battles = battle::Manager::GetInstance()) {
    battles->UpdateClock(s);
    battles->UpdateUi(s);
  }
  UpdateGameUi(s);
  // Then the framework's layouts: their group fades, clips and item trees (the title's intro and
  // its lists' clips run on them).
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->Update(s);
  self->StepGameEffects(s);
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->Update(dt);
  if ((self->pauseFlags & kPauseTime) == 0) {
    self->timeScaleTweens[0].Update(s);
    self->timeScaleTweens[1].Update(s);
  }
}

void Application::StepGameEffects(float s) {
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  if (effects == nullptr) return;
  camera::Manager* cameras = camera::Manager::GetInstance();
  plat::ScopedLock<plat::RecursiveMutex> lock(effects->GetMutex());
  effects->UpdateInstances(s, cameras != nullptr ? &cameras->camera : nullptr);
}

void Application::StateResumeLoad(Application* self, float dt) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (self->stateMachine.GetFramesInState() == 0) {
    if (save != nullptr) save->RequestSearchLatest();
  } else if (SaveLoadIdle(save)) {
    const bool found = save != nullptr && save->saveLoad.lastResult == savedata::SaveLoadState::kResultSuccess &&
                       save->saveLoad.foundSlot != -1;
    self->stateMachine.ChangeState(found ? kStateResumeStart : kStateLogo);
  }
  UpdateGameUi(dt);
  UpdateSaveData(dt);
}

void Application::StateResumeStart(Application* self, float dt) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (self->stateMachine.GetFramesInState() == 0) {
    if (save != nullptr) save->RequestLoadSlot(save->saveLoad.foundSlot);
  } else if (SaveLoadIdle(save)) {
    // The field starts from the loaded save (LoadFromSaveData) or, after a failed load, from the
    // first map, once the field map can load maps.
    if (save == nullptr || save->saveLoad.lastResult != savedata::SaveLoadState::kResultSuccess) HideLogoGroups();
    self->stateMachine.ChangeState(kStateGame);
  }
  UpdateGameUi(dt);
  UpdateSaveData(dt);
}

}  // namespace tenvo

/*
 * Brings the game up and takes it down again. The constructor fills the state table, reads the
 * settings and mounts the packs; CreateManagers then builds the singletons in dependency order and
 * joins them through links, and DestroyManagers ends them. The links are mostly plain functions
 * that look an instance up at the moment of the call and fall back to a neutral value when there
 * is none, so they can be installed before their target exists. Creation stops at the first
 * failure, and teardown copes with a partly built program through null tests and started flags. An
 * optional observer hears of the steps made and ended.
 */
#include "application/application.h"

#include <cstring>
#include <iterator>
#include <new>

#include "achievement/achievement_manager.h"
#include "shell/shell_async_loader.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "battleflow/turn/battleflow_skip_stage.h"
#include "battleflow/turn/battleflow_turn_battle_start.h"
#include "application/application_actor_types.h"
#include "application/links/application_battle_links.h"
#include "application/links/application_effect_link.h"
#include "application/application_boot_logos.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "chara/actor/chara_links.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_manager.h"
#include "core/file/json/json_impl_text.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/app/framework.h"
#include "core/graphics/render_device.h"
#include "core/input/input.h"
#include "core/scene/scene_actor.h"
#include "core/store/store_device.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/vfx/vfx_manager.h"
#include "core/video/video_manager.h"
#include "core/text/vrx_hash.h"
#include "core/thread/vrx_job_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "chara/model/chara_effect_controller.h"
#include "event/event_manager.h"
#include "event/event_script_command.h"
#include "event/event_que.h"
#include "ui/staging/ui_fade_manager.h"
#include "ui/panels/ui_icon_data_finder.h"
#include "activevoice/activevoice_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "chara/model/chara_model_part_set.h"
#include "graphics/scene/graphics_deferred_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "shell/shell_loading_thread.h"
#include "minigame/minigame_command.h"
#include "minigame/minigame_manager.h"
#include "minimap/minimap_manager.h"
#include "application/application_now_loading.h"
#include "application/links/application_camp_menu_link.h"
#include "application/links/application_minigame_link.h"
#include "application/links/application_note_menu_link.h"
#include "application/links/application_note_shortcut_link.h"
#include "application/links/application_shop_menu_link.h"
#include "application/links/application_title_link.h"
#include "application/links/application_option_link.h"
#include "application/links/application_message_log_link.h"
#include "application/links/application_save_image_link.h"
#include "application/links/application_party_table_link.h"
#include "shop/shop_command_shop.h"
#include "shop/shop_online_manager.h"
#include "platform/input/plat_input_replay.h"
#include "platform/plat_thread.h"
#include "platform/window/plat_cursor.h"
#include "item/item_manager.h"
#include "notemenu/notemenu_command_quest.h"
#include "notemenu/notemenu_quest_manager.h"
#include "application/application_resource_manager.h"
#include "application/links/application_status_table_link.h"
#include "savedata/savedata_manager.h"
#include "core/script/script_value.h"
#include "script/manager/script_manager.h"
#include "script/staging/script_command_effect.h"
#include "sound/sound_manager.h"
#include "ui/staging/ui_speed_up_indicator.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_manager.h"

namespace tenvo {
namespace {

// Kept at file scope so that the free template Destroy can reach it as well as the members. It is
// null until SetLifecycleObserver is called, so a use has to test it first.
Application::LifecycleObserver g_observer = nullptr;
// Handed back untouched as the observer's first argument; nothing here looks into it.
void* g_observerContext = nullptr;

// The pause switch handed to the script manager and the field map.
void PauseApplication(uint32_t flags, uint32_t uiGroupMask) {
  // The cast has no run-time check: it relies on the running application being a
  // tenvo::Application. With no instance the request is dropped.
  if (auto* app = static_cast<Application*>(vrx::Application::GetInstance())) app->SetPause(flags, uiGroupMask);
}

// What the charas read of the application: the fast-forward factor (the application has no
// game-speed switch, so it is always in force) and the level-of-detail distance scale.
float CharaGameSpeedFactor() {
  const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
  // The indicator is null until it is made and again after DestroyManagers deletes it; 1.0 then
  // leaves the speed as it is.
  return app != nullptr && app->speedUpIndicator != nullptr ? app->speedUpIndicator->GetSpeedRate() : 1.0f;
}

float CharaLodDistanceScale() {
  const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
  // Entry 0 is the one whose address the field map manager also receives, so the charas and the
  // field follow the same quality settings.
  return app != nullptr ? app->renderQuality[0].distanceScale : 1.0f;
}

// The quests' state bytes and progress, which the charas' markers read.
uint8_t CharaQuestState(uint32_t questId) {
  const quest::Manager* quests = quest::Manager::GetInstance();
  const quest::QuestRecord* record = quests != nullptr ? quests->quests.Find(questId) : nullptr;
  // An unknown quest and a missing manager both give 0, so a caller can't tell them from a record
  // whose state is 0.
  return record != nullptr ? record->state : 0;
}

bool CharaQuestInProgress() {
  const quest::Manager* quests = quest::Manager::GetInstance();
  // The answer is that of HasQuestToReport: true means a quest is waiting to be reported, and a
  // missing manager counts as none.
  return quests != nullptr && quests->HasQuestToReport();
}

float CharaFrameTime() {
  const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
  // Reads gameFrameTime, whereas the scripts are given scaledFrameTime in LinkScriptManager; the
  // two are separate fields.
  return app != nullptr ? app->gameFrameTime : 1.0f;
}

// The entries are matched by position. The first, second and fifth have the same signature, so
// swapping them would still compile and feed the charas the wrong number. The table has static
// storage, so its address stays good after CreateManagers returns.
const chara::GameLink kCharaGameLink = {&CharaGameSpeedFactor, &CharaLodDistanceScale, &CharaQuestState,
                                        &CharaQuestInProgress, &CharaFrameTime};

// The field camera's input: actions through the key bindings and pad options. The application
// keeps no switch that blocks mouse camera input, so the mouse is never blocked.
uint8_t CameraActionInput(int32_t action) {
  const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
  return app != nullptr ? app->GetActionInput(action, 0) : 0;
}

uint8_t CameraExtActionInput(int32_t action) {
  const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
  return app != nullptr ? app->GetExtActionInput(action, 0) : 0;
}

// Differs from CameraExtActionInput only in the mode passed on, 1 instead of 0.
uint8_t CameraExtActionKeys(int32_t action) {
  const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
  return app != nullptr ? app->GetExtActionInput(action, 1) : 0;
}

// Matched by position as well: the null third entry leaves out the mouse-block query, and the
// other three share one signature, so the compiler would not notice a swap.
const fieldmap::CameraInputLink kCameraInputLink = {&CameraActionInput, &CameraExtActionInput, nullptr,
                                                    &CameraExtActionKeys};

// The opening movie plays from the English folder's copy.
constexpr int32_t kOpeningMovieKey = 1;
// Used with the key only when PreInitialize has to add a new path rule; a rule already there keeps
// its own attribute and key.
constexpr uint16_t kOpeningMovieAttribute = 1;

// The effect manager's configuration.
constexpr vrx::vfx::ShaderEntry kEffectShaders[] = {
    {"vfx_basic", 0},
    {"vfx_distortion", 0},
    {"vfx_multi_color_alpha", 0},
    {"vfx_multi_color_alpha_alpha", 0},
    {"vfx_multi_color_alpha_distortion", 0},
    {"vfx_multi_color_distortion", 0},
    {"vfx_multi_distortion_alpha", 0},
    {"vfx_token_basic", 0},
    {"vfx_gpu_basic", 1},
    {"vfx_rain_basic", 1},
    {"vfx_trail_basic", 2},
    {"vfx_trail_multi_color_alpha", 2},
    {"vfx_trail_multi_color_alpha_distortion", 2},
    {"vfx_decal_basic", 3},
    {"vfx_decal_distortion", 3},
    {"vfx_decal_multi_color_alpha", 3},
    {"vfx_decal_multi_color_alpha_distortion", 3},
    {"vfx_decal_multi_distortion_alpha", 3},
    {"vfx_decal_chara", 3},
    {"vfx_decal_map", 3},
    {"vfx_rain_splash_pos", 4},
};
// The user-data size (index 6) holds a field attack's record, which the particles' hits read back.
constexpr uint32_t kEffectCapacities[vrx::vfx::InitParam::kCapacityCount] = {300,    1500, 3000,    256,    300,
                                                                              0x8000, 96,   6000000, 7000000};
// Entry 6 is 96 bytes. A FieldAttack that grows beyond that stops the build here instead of
// overrunning the particles' user data at run time; raise the capacity along with the record.
static_assert(sizeof(tenvo::chara::FieldAttack) <= kEffectCapacities[vrx::vfx::Manager::kCapacityUserDataSize]);
// One row shape serves three tables. The mask is read for the collision groups alone, so the
// layers and sound categories fill it with 0.
struct EffectName {
  int32_t id;
  const char* label;
  uint32_t mask;
};
constexpr EffectName kEffectRenderLayers[] = {
    {10, "半透明よりも手前", 0}, {40, "半透明よりも奥", 0}, {20, "UIよりも前", 0},
    {30, "UIよりも後", 0},       {25, "UIの背景に重ねる", 0},
};
// The third mask is the union of the first two: 0x40800000 | 0x80500050 = 0xC0D00050. A bit added
// to either of them has to go into the third too, or the combined group falls out of step.
constexpr EffectName kEffectCollisionGroups[] = {
    {1, "キャラ", 0x40800000}, {2, "マップ", 0x80500050}, {3, "マップ＋キャラ", 0xC0D00050}};
constexpr EffectName kEffectSoundCategories[] = {
    {2, "3DシーンSE", 0}, {20, "環境音SE", 0}, {23, "エフェクトSE", 0}, {1, "メニューSE", 0}};

// The full-screen quad: x, y, u, v of four corners.
constexpr float kQuadVertices[16] = {1, 1, 1, 0, -1, 1, 0, 0, 1, -1, 1, 1, -1, -1, 0, 1};
// Four floats of 4 bytes make one corner, so the 16 floats are four vertices in 64 bytes. y = 1 is
// paired with v = 0 and y = -1 with v = 1, which puts the start of the texture's v axis at the top
// edge.
constexpr uint32_t kQuadStride = 16;

// The position is the slot in cursors and also the shape id given to the mouse dispatcher: 0 away
// from items, 1 over them.
constexpr const char* kCursorFiles[2] = {"cursor/cursor_off.cur", "cursor/cursor_on.cur"};

// Stores the pointer even when it is null, so a failed allocation leaves GetInstance returning
// null and the caller gets false. From here on the instance pointer is the owning one; Destroy
// deletes through it.
template <typename T>
bool Publish(T* object) {
  T::SetInstance(object);
  return object != nullptr;
}

// The sound manager's script hooks ("sound.Init", "sound.ChangeEnvSE"): run to their end with
// integer arguments; a name no loaded script defines is logged.
bool CallSoundScript(const char* name, const int32_t* arguments, uint32_t count) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return false;
  uint32_t function = script::kNoFunction;
  // The function index starts as kNoFunction, so a lookup that finds a script but leaves the index
  // alone also counts as a miss below.
  vrx::script::Script* script = scripts->FindFunction(name, nullptr, &function, script::kOwnerKeyAny);
  if (script == nullptr || function == script::kNoFunction) {
    VRX_LOG(3, script::kMessageBadFunctionName, name);
    return false;
  }
  constexpr uint32_t kMaxArguments = 4;
  uint32_t words[kMaxArguments] = {};
  // Arguments beyond the fourth are dropped without a message: a count of 6 passes on the first
  // four.
  const uint32_t used = count < kMaxArguments ? count : kMaxArguments;
  for (uint32_t i = 0; i < used; ++i) words[i] = vrx::script::Value::FromInt(arguments[i]).GetWord();
  uint32_t result = 0;
  // The script's own result lands in a local and is discarded; the caller learns only what
  // CallFunctionSync returns. With no arguments a null pointer is passed rather than the zeroed
  // array.
  return scripts->CallFunctionSync(nullptr, &result, script, function, used != 0 ? words : nullptr, used);
}

// Deletes before clearing the instance pointer, so the object's destructor can still find itself
// through GetInstance. A missing instance is skipped without telling the observer, which lets
// DestroyManagers run after a start-up that stopped halfway.
template <typename T>
void Destroy(const char* name) {
  T* object = T::GetInstance();
  if (object == nullptr) return;
  delete object;
  T::SetInstance(nullptr);
  if (g_observer != nullptr) g_observer(g_observerContext, name, false);
}

}  // namespace

// The constructor mounts the names in this order, so packIds[i] belongs to kPackNames[i].
// kPackCount must equal the number of names: a larger count would leave null entries that reach
// Mount, and a smaller one does not compile.
const char* const Application::kPackNames[kPackCount] = {
    "asset_common_font",        "asset_common_font_en",     "asset_common_font_de",       "asset_common_font_es",
    "asset_common_font_fr",     "asset_common_model",       "asset_common_model_en",      "asset_common_model_de",
    "asset_common_model_es",    "asset_common_model_fr",    "asset_common_model_info",    "asset_common_model_info_en",
    "asset_common_model_info_de", "asset_common_model_info_es", "asset_common_model_info_fr", "image",
    "image_en",                 "image_de",                 "image_es",                   "image_fr",
    "shader",                   "bgm1",                     "bgm2",                       "bgm3",
    "se",                       "voice",                    "voice_en",                   "movie",
    "movie_en",                 "layout",                   "scene",                      "table",
    "table_en",                 "table_de",                 "table_es",                   "table_fr",
    "script",                   "script_en",                "script_de",                  "script_es",
    "script_fr",                "vfx",                      "misc",
};

// Works in two stages. The names, sizes and state table are filled unconditionally; the render
// size, settings and packs follow only when IsReady agrees.
Application::Application() {
  keyConfig.ResetKeyConfig();
  name = "Quellmarch";
  title = "Quellmarch Demo";
  width = 1920;
  height = 1080;
  minAspect = 1.6f;
  // 43 / 18 is about 2.39. The default 1920 x 1080 gives about 1.78, which lies between this and
  // the lower bound of 1.6.
  maxAspect = 43.0f / 18.0f;
  editorMode = false;
  // The states are entered in the table as plain functions, so the application travels beside them
  // as the user pointer.
  stateMachine.user = this;
  stateMachine.states[kStateInit] = StateInit;
  stateMachine.states[kStateLoad] = StateLoad;
  stateMachine.states[kStateInitGame] = StateInitGame;
  stateMachine.states[kStateLogo] = StateLogo;
  stateMachine.states[kStateGame] = StateGame;
  stateMachine.states[kStateResumeLoad] = StateResumeLoad;
  stateMachine.states[kStateResumeStart] = StateResumeStart;
  stateMachine.stack[0] = {kStateInit, kStateInit, 0};
  // Leaving here keeps packIds empty and the settings unread, but the state table is complete.
  if (!IsReady()) return;
  UpdateRenderSize();
  keyConfig.ResetKeyConfig();
  // Read after the key bindings have been reset, so the defaults are in place for whatever the
  // settings leave untouched.
  LoadSettings();
  // Start, target and current are all 1.0, a tween at rest at normal speed. The scripts later get
  // this array's address and the effects the address of each current value, so the tweens have to
  // stay members of this object.
  timeScaleTweens[0].current = timeScaleTweens[0].target = timeScaleTweens[0].start = 1.0f;
  timeScaleTweens[1] = timeScaleTweens[0];
  vrx::PackFileManager* packs = vrx::PackFileManager::GetInstance();
  if (packs == nullptr) return;
  packIds.Reserve(kPackCount);
  // The result of Mount is stored whatever it is, which keeps the ids in step with the names.
  for (const char* pack : kPackNames) packIds.PushBack(packs->Mount(pack));
}

// Several links hold this object or addresses inside it (keyConfig, the tweens), so they are
// withdrawn before the members go. The packs follow, and the settings document, which this class
// owns, comes last.
Application::~Application() {
  chara::InstallGameLink(nullptr);
  EffectController::InstallLink(nullptr);
  script::CommandEffect::InstallEventLink(nullptr);
  ModelPartSet::releaseScreen = nullptr;
  fieldmap::InstallCameraInputLink(nullptr);
  RemoveBattleLinks();
  battle::InstallSkipOverride(nullptr);
  // The link structure is static and outlives the application, but its context is this object, so
  // it has to be uninstalled.
  battle::InstallTurnBattleEventLink(nullptr);
  RemoveStatusTableLink();
  RemoveMessageLogLink();
  RemoveSaveImageLink();
  RemoveSaveSettingsLink();
  RemoveSaveFlowLink();
  RemoveCampMenuLink();
  RemoveMinigameLink();
  RemoveNoteMenuLink();
  RemoveShopMenuLink();
  RemoveTitleLink();
  RemoveOptionLink();
  // When the constructor left early the id list is empty and there is nothing to unmount.
  if (vrx::PackFileManager* packs = vrx::PackFileManager::GetInstance()) {
    for (uint32_t id : packIds) packs->Unmount(id);
  }
  packIds.Clear();
  delete settingsDocument_;
  settingsDocument_ = nullptr;
}

// Replaces any earlier observer, and null turns the reports off. Steps finished before the call
// are not repeated. The context has to live as long as the observer is set.
void Application::SetLifecycleObserver(LifecycleObserver observer, void* context) {
  g_observer = observer;
  g_observerContext = context;
}

// Hands its second argument back so that a creation step can be written as the condition of an if.
// A failure is logged and not reported to the observer; a success is reported and not logged.
bool Application::Created(const char* step, bool made) {
  if (!made) {
    VRX_LOG(3, "%s could not be created", step);
    return false;
  }
  if (g_observer != nullptr) g_observer(g_observerContext, step, true);
  return true;
}

// The same report as a successful Created, for a step that has no result to test.
void Application::Called(const char* step) {
  if (g_observer != nullptr) g_observer(g_observerContext, step, true);
}

void Application::Destroyed(const char* step) {
  if (g_observer != nullptr) g_observer(g_observerContext, step, false);
}

// Words are compared whole and case-sensitively, and unknown ones are ignored. Their order counts,
// because -reset_graphics replaces the entire settings: with -no_extra_host_buffering before it
// the mode goes to 2 and back to 0, and with it after, the mode ends at 2.
void Application::ParseCommandLine(const vrx::Array<vrx::String>& words) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  for (const vrx::String& word : words) {
    if (std::strcmp(word.CStr(), "-reset_graphics") == 0) {
      if (device != nullptr) {
        vrx::GraphicsSetting& settings = device->GetSettings();
        settings = vrx::GraphicsSetting();
        settings.display_name = "";
        settings.extra_buffering_mode = 0;
      }
      // Set even when there is no render device, so the request for defaults isn't lost with it.
      useDefaultGraphics2 = true;
    } else if (std::strcmp(word.CStr(), "-resume_latest") == 0) {
      resumeLatest = true;
    } else if (std::strcmp(word.CStr(), "-no_extra_host_buffering") == 0) {
      if (device != nullptr) device->GetSettings().extra_buffering_mode = 2;
    }
  }
}

// Only notes the change; no size is altered inside the callback.
void Application::OnDisplayChanged() { displayChanged = true; }

// Points the opening movie's path at another file. It returns 0 even without a path manager, so a
// missing redirection does not stop the start.
int Application::PreInitialize() {
  // Kept for CreateManagers, which combines it with the replay state to decide whether the loading
  // thread waits for its jobs.
  journalled = PlayJournal::IsWanted();
  vrx::FilePathManager* paths = vrx::FilePathManager::GetInstance();
  if (paths == nullptr) return 0;
  vrx::StaticString<64> target;
  // With the code "en" this gives movie_en/webm/tenvo_1st_ed.webm, 31 characters, well inside the
  // 64 of the buffer.
  target.Format("movie_%s/webm/tenvo_1st_ed.webm", vrx::kLanguageCodes[1]);
  // Held over both the search and the change, so that another thread using this lock can't add or
  // alter a rule between them.
  plat::ScopedLock<plat::RecursiveMutex> lock(paths->GetLock());
  // An existing rule for the movie gets a new target instead of a second rule being added for the
  // same source.
  if (vrx::FilePathManager::ReplacePathInfo* rule = paths->FindReplacePathInfo(kOpeningMovie)) {
    rule->dst = target.CStr();
  } else {
    paths->AddReplacePathInfo(kOpeningMovie, target.CStr(), kOpeningMovieAttribute, kOpeningMovieKey, 0);
  }
  return 0;
}

// Returns 1 when a step fails. What was already created is not undone here; that is left to
// DestroyManagers, which skips what is missing.
int Application::Initialize() {
  if (!CreateManagers()) {
    VRX_LOG(3, "tenvo::Application: start-up stopped");
    return 1;
  }
  return 0;
}

// Gives the scripts callbacks and addresses of members. The lambdas capture nothing and look their
// target up on each call, which matters because NowLoading, for one, is created well after this
// runs.
void Application::LinkScriptManager() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  // The false keeps the loading tip: the field map's link passes true for a screen without one.
  scripts->application.startLoadingScreen = [] {
    if (NowLoading* screen = NowLoading::GetInstance()) screen->Start(false);
  };
  scripts->application.endLoadingScreen = [] {
    if (NowLoading* screen = NowLoading::GetInstance()) screen->RequestClose();
  };
  // These are live addresses, not copies, so the scripts read the current values without calling
  // back; they are valid only as long as the application exists.
  scripts->application.timeScales = timeScaleTweens;
  scripts->application.gameTimeStep = &scaledFrameTime;
  scripts->application.keyConfig = &keyConfig;
  // The event inputs and the skip menu's pause.
  scripts->application.setPause = PauseApplication;
  scripts->application.actionInput = [](int32_t action, int32_t mode) -> uint8_t {
    const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
    return app != nullptr ? app->GetActionInput(action, mode) : 0;
  };
  scripts->application.extActionInput = [](int32_t action) -> uint8_t {
    const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
    return app != nullptr ? app->GetExtActionInput(action, 0) : 0;
  };
  scripts->application.isOverlayActive = vrx::store::IsOverlayActive;
  scripts->application.vibrate = [](float left, float right, float duration, float fadeIn, float fadeOut) {
    if (auto* app = static_cast<Application*>(vrx::Application::GetInstance())) {
      app->Vibrate(left, right, duration, fadeIn, fadeOut);
    }
  };
  // The address of the pointer, not the pointer itself: the scripts see the indicator once it is
  // made and see null once it is deleted.
  scripts->application.speedUpIndicator = &speedUpIndicator;
  scripts->application.speedOverride = timeScaleOverride;
  scripts->application.mutex = &mutex_;
}

// The order follows the dependencies, and each failed step returns at once. That is why later
// lines may use GetInstance() without a null test right after the matching Created has passed.
bool Application::CreateManagers() {
  for (const FieldActorType& type : GetFieldActorTypes()) {
    if (!Created("field actor type", RegisterFieldActorType(type))) return false;
  }
  vrx::JobManager* jobs = vrx::JobManager::GetInstance();
  // Initialize reports success as 0. The flag is kept so that DestroyManagers finalizes the job
  // manager only if it was really started.
  jobsStarted_ = jobs != nullptr && jobs->Initialize() == 0;
  if (!Created("vrx::JobManager", jobsStarted_)) return false;
  auto* shop = new (std::nothrow) online_shop::Manager();
  // A shop without its implementation is treated like a failed allocation: it is deleted and the
  // pointer cleared, so Publish stores null and Created fails the start.
  if (shop != nullptr && !shop->HasImpl()) {
    delete shop;
    shop = nullptr;
  }
  if (!Created("tenvo::online_shop::Manager", Publish(shop))) return false;
  // The && keeps Start from being called on a null instance. If Start itself fails, the object
  // stays published and DestroyManagers still finds and removes it.
  if (!Created("tenvo::LoadingThread", Publish(new (std::nothrow) LoadingThread()) &&
                                           LoadingThread::GetInstance()->Start())) {
    return false;
  }
  // A recorded input runs on simulated time: a job ends in the frame that queued it.
  LoadingThread::GetInstance()->SetWaitForJobs(journalled && plat::input::IsReplaying());
  if (!Created("tenvo::ASyncLoader", Publish(new (std::nothrow) ASyncLoader()))) return false;
  // The script manager's Initialize runs in the load state; here it only learns what of the
  // application its commands reach.
  if (!Created("tenvo::script::Manager", Publish(new (std::nothrow) script::Manager()))) return false;
  // Has to follow the publishing of the script manager, as it returns silently when there is none.
  LinkScriptManager();
  // The battle commands sit above the scripts: they take group 13 before Initialize fills the rest.
  script::Manager::GetInstance()->SetCommandGroup(script::CommandBtl::kGroupId, new (std::nothrow) script::CommandBtl);
  // So do the shop commands, which drive the shop screen.
  script::Manager::GetInstance()->SetCommandGroup(script::CommandShop::kGroupId, new (std::nothrow) script::CommandShop);
  // So do the event commands, which drive the event manager.
  script::Manager::GetInstance()->SetCommandGroup(event::CommandEvent::kGroupId, new (std::nothrow) event::CommandEvent);
  // And the mini-game commands, which start the games above the field.
  script::Manager::GetInstance()->SetCommandGroup(script::CommandMinigame::kGroupId,
                                                  new (std::nothrow) script::CommandMinigame);
  // And the quest commands, which drive the notebook's quest screens.
  script::Manager::GetInstance()->SetCommandGroup(script::CommandQuest::kGroupId, new (std::nothrow) script::CommandQuest);
  // Its tables load in the load state, once the packs are mounted.
  if (!Created("tenvo::datatable::Manager", Publish(new (std::nothrow) datatable::Manager()))) return false;
  // Comes before InitializeEffects, which passes the off-screen renderer's cameras to the effects
  // and would leave that out if the renderer did not exist yet.
  if (!CreateGraphicsManagers()) return false;
  // The framework UI is configured in the load state, on the language's text table.
  if (!Created("tenvo::ui::Manager", Publish(new (std::nothrow) ui::Manager()))) return false;
  ui::Manager::GetInstance()->speedUpIndicator = &speedUpIndicator;
  // The game UI's dialogs read the player's actions through the application.
  ui::Manager::GetInstance()->actionInput = [](int32_t action) -> uint8_t {
    const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
    return app != nullptr ? app->GetActionInput(action, 0) : 0;
  };
  ui::Manager::GetInstance()->actionBindings = &Application::GetActionInputs;
  // The message window's clicks follow the mouse-input flag, the item-get dialog's the cursor.
  ui::Manager::GetInstance()->mouseInputFlag = []() -> bool {
    const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
    // With no application the answer is true, so clicks count; the action inputs fall back to 0
    // instead, which means not pressed.
    return app == nullptr || app->mouseInput != 0;
  };
  ui::Manager::GetInstance()->cursorShown = []() -> bool {
    const vrx::Application* app = vrx::Application::GetInstance();
    return app == nullptr || app->cursorShown;
  };
  // Static, because the list input is given the structure's address and uses it after this method
  // has returned. A missing application reads as no input, or as -1 for the pad button. The icon
  // link below is static for the same reason.
  static const ui::ListInputLink listInput = {
      .actionInput = [](int32_t action) -> uint8_t {
        const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
        return app != nullptr ? app->GetActionInput(action, 0) : 0;
      },
      .extActionInput = [](int32_t action, int32_t mode) -> uint8_t {
        const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
        return app != nullptr ? app->GetExtActionInput(action, mode) : 0;
      },
      .padButtonForAction = [](int32_t action) -> int32_t {
        const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
        return app != nullptr ? app->GetPadButtonForAction(action) : -1;
      },
  };
  ui::InstallListInputLink(&listInput);
  // The pictures of texts show the keys and buttons bound to actions.
  static const ui::ButtonIconLink buttonIcons = {
      .buttonIcon = [](int32_t placeholder, int32_t mode) -> int32_t {
        const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
        return app != nullptr ? app->GetButtonIcon(placeholder, nullptr, mode, true) : 0;
      },
  };
  ui::InstallButtonIconLink(&buttonIcons);
  if (!Created("tenvo::NowLoading", Publish(new (std::nothrow) NowLoading()))) return false;
  if (!Created("tenvo::FadeManager", Publish(new (std::nothrow) FadeManager()))) return false;
  if (!Created("tenvo::sound::Manager", Publish(new (std::nothrow) sound::Manager()))) return false;
  if (!Created("vrx::video::Manager", Publish(new (std::nothrow) vrx::video::Manager()))) return false;
  // The effect manager is not allocated here: InitializeEffects finds an existing instance, and
  // fails the start if there is none.
  if (!Created("vrx::vfx::Manager", InitializeEffects())) return false;
  // The callback set below captures this raw pointer, so the effects must be finalized before the
  // sound manager is deleted. DestroyManagers keeps that order.
  if (sound::Manager* sounds = sound::Manager::GetInstance()) {
    sounds->callScript = &CallSoundScript;
    // The effects' sound requests play as the game's sound effects.
    vrx::vfx::Manager::GetInstance()->SetPlaySeCallback(
        [sounds](vrx::vfx::PlaySeCallbackArgs& request) { return sounds->OnPlaySe(request); });
  }
  if (!Created("full-screen quads", CreateQuadBuffers())) return false;
  if (!Created("tenvo::camera::Manager", Publish(new (std::nothrow) camera::Manager()))) return false;
  if (!Created("tenvo::fieldmap::Manager", Publish(new (std::nothrow) fieldmap::Manager()))) return false;
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    // The field's menus pause the game while they are open; the field HUD (the minimap and the note
    // shortcut panel beside it) is made and released when the field asks.
    field->setPause = PauseApplication;
    // An address again, so a change of quality reaches the field without a new call. The field
    // manager has to be gone before the entry is, as it is in DestroyManagers.
    field->renderQuality = &renderQuality[0];
    field->hudLink.create = [] {
      // A repeated request returns here, so neither a second minimap nor a second shortcut panel
      // is made.
      if (minimap::Manager::GetInstance() != nullptr) return;
      minimap::Manager::SetInstance(new (std::nothrow) minimap::Manager());
      minimap::Manager* minimap = minimap::Manager::GetInstance();
      // The result is ignored on purpose of control flow: a minimap that can't be made is logged,
      // and the shortcut panel is created all the same.
      Created("tenvo::minimap::Manager", minimap != nullptr);
      const auto* application = static_cast<const Application*>(vrx::Application::GetInstance());
      if (minimap != nullptr) minimap->Initialize(application != nullptr ? application->windowRatioX : 1.0f);
      CreateNoteShortcut();
    };
    // Releases the shortcut panel before the minimap, the same order DestroyManagers uses.
    // Releasing when there is no minimap does nothing for it, as Destroy tests for the instance.
    field->hudLink.release = [] {
      ReleaseNoteShortcut();
      Destroy<minimap::Manager>("tenvo::minimap::Manager");
    };
    // The map change's screen fades and loading screen.
    field->shellLink.fade = [](bool out, float seconds) {
      // The last argument is the strength to reach: fading out over half a second asks layer 0 for
      // 1.0 in 0.5, and fading in asks for 0.0.
      if (FadeManager* fades = FadeManager::GetInstance()) fades->SetFade(0, kFadeBlack, seconds, out ? 1.0f : 0.0f);
    };
    field->shellLink.resetFades = [] {
      FadeManager* fades = FadeManager::GetInstance();
      // Zero seconds and zero strength clear a layer at once. The null test sits in the loop
      // condition, so without a fade manager the body doesn't run.
      for (int32_t layer = 0; fades != nullptr && layer < FadeManager::kLayerCount; ++layer) {
        fades->SetFade(layer, kFadeBlack, 0.0f, 0.0f);
      }
    };
    // A change whose flags carry the loading type bit shows the screen without a tip.
    field->shellLink.startLoadingScreen = [](uint32_t typeBit) {
      if (NowLoading* screen = NowLoading::GetInstance()) screen->Start(typeBit != 0);
    };
    field->shellLink.closeLoadingScreen = [] {
      if (NowLoading* screen = NowLoading::GetInstance()) screen->RequestClose();
    };
    // A map load ends a low-resolution pass of the effects a screen command started. The flag is
    // written only when set: the render step reads it meanwhile.
    field->shellLink.endLowResolutionEffects = [] {
      auto* app = static_cast<Application*>(vrx::Application::GetInstance());
      if (app != nullptr && app->lowResolutionEffects) app->lowResolutionEffects = false;
    };
    // A map's clean-up and a re-initialisation close what the game UI showed of the map left,
    // before its charas go.
    field->shellLink.resetGameUi = [] {
      if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->Reset();
    };
    field->shellLink.resetSystemLog = [] {
      if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->ClearSystemLog();
    };
    field->shellLink.logGain = &ui::Manager::QueueGainNotice;
    field->shellLink.vibrate = [](float left, float right, float duration, float fadeIn, float fadeOut) {
      if (auto* app = static_cast<Application*>(vrx::Application::GetInstance())) {
        app->Vibrate(left, right, duration, fadeIn, fadeOut);
      }
    };
    // The title's screen bars.
    field->shellLink.screenBars = [](bool show, float time, int32_t type, float size) {
      if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(show, time, type, size);
    };
    // A rendering scale the options change resizes the render targets.
    field->applyRenderingScale = [](float scale) {
      if (auto* app = static_cast<Application*>(vrx::Application::GetInstance())) app->ApplyRenderingScale(scale);
    };
  }
  InstallPartyTableLink();
  InstallStatusTableLink();
  InstallBattleLinks();
  // The scripts were given the same override in LinkScriptManager, so both work on one setting.
  battle::InstallSkipOverride(timeScaleOverride);
  // A turn battle tells the story events it starts, and its end lets the event queue go on.
  static battle::TurnBattleEventLink turnBattleEvents;
  // The structure is static but its context is set anew on each run of this method, so it follows
  // the current application.
  turnBattleEvents.context = this;
  // The event manager is looked up when the battle starts, not now, because it may not exist yet
  // at this point and may have been deleted by then.
  turnBattleEvents.battleStarts = [](void* app) {
    if (event::Manager* running = static_cast<Application*>(app)->events) running->OnTurnBattleStart();
  };
  turnBattleEvents.battleEnded = [](void* app, int32_t gameOverChoice, uint32_t startFlags) {
    event::EventQue* queue = static_cast<Application*>(app)->eventQueue;
    // Without an event queue nothing can go on after the battle, and the answer is false.
    if (queue == nullptr) return false;
    return queue->OnTurnBattleEnd(event::TurnBattleEnd{gameOverChoice, 0, startFlags});
  };
  battle::InstallTurnBattleEventLink(&turnBattleEvents);
  InstallMessageLogLink(&keyConfig);
  InstallSaveImageLink();
  InstallSaveSettingsLink();
  InstallSaveFlowLink();
  InstallCampMenuLink();
  InstallMinigameLink();
  InstallNoteMenuLink();
  InstallShopMenuLink();
  InstallTitleLink();
  InstallOptionLink(this);
  chara::InstallGameLink(&kCharaGameLink);
  EffectLink effectLink = MakeEffectLink();
  // The effects receive addresses here, so speed changes in the flags and tweens show up without
  // another call.
  effectLink.speedFlags = &gameSpeedFlags;
  effectLink.speedFactors[0] = &timeScaleTweens[0].current;
  effectLink.speedFactors[1] = &timeScaleTweens[1].current;
  EffectController::InstallLink(&effectLink);
  script::EffectEventLink effectEvents;
  effectEvents.context = this;
  // A missing event manager gives kind 0.
  effectEvents.runningKind = [](void* app) {
    const event::Manager* running = static_cast<Application*>(app)->events;
    return running != nullptr ? running->GetKind() : 0u;
  };
  // Returns the event manager's own array rather than a copy, so the pointer is good only while
  // that manager lives. Null means there is no manager.
  effectEvents.heldEffects = [](void* app) -> vrx::Array<uint32_t>* {
    event::Manager* running = static_cast<Application*>(app)->events;
    return running != nullptr ? &running->GetEventEffects() : nullptr;
  };
  script::CommandEffect::InstallEventLink(&effectEvents);
  // Looks the renderer up on each call, so a part set that is released when no renderer exists
  // simply skips this.
  ModelPartSet::releaseScreen = [](int32_t screen) {
    if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) {
      offScreen->ReleaseScreen(static_cast<uint32_t>(screen));
    }
  };
  fieldmap::InstallCameraInputLink(&kCameraInputLink);
  if (!Created("GPU timers", CreateGpuTimers())) return false;

  if (vrx::Framework* framework = vrx::Framework::GetInstance()) {
    framework->minFrameRate = 20;
    vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
    // A limit of 0, or no device, leaves the framework's own limit alone. A limit of 60 is written
    // to both the framework and the device. Since a missing device gives 0, the device pointer can
    // be used inside the if.
    const int32_t limit = device != nullptr ? device->GetSettings().frame_rate_limit : 0;
    if (limit != 0) {
      framework->frameRateLimit = static_cast<uint32_t>(limit);
      device->SetFrameRateLimit(limit);
    }
  }
  LoadCursors();
  // Editor mode runs without the resource manager; the matching Destroy then finds no instance and
  // does nothing.
  if (!editorMode) {
    if (!Created("tenvo::resource::Manager", Publish(new (std::nothrow) resource::Manager()))) return false;
  }
  return true;
}

// Publishes the deferred manager, the graphics manager and the off-screen renderer in that order.
// Each is published before its Initialize runs, so its own set-up can already find it through
// GetInstance.
bool Application::CreateGraphicsManagers() {
  auto* deferred = new (std::nothrow) graphics::DeferredManager();
  if (!Created("tenvo::graphics::DeferredManager", Publish(deferred) && deferred->Initialize())) return false;
  auto* manager = new (std::nothrow) graphics::Manager();
  if (!Created("tenvo::graphics::Manager", Publish(manager))) return false;
  // Uses the base size, while InitializeEffects passes the effects the render size and its scales.
  // It is set first so that Initialize has it.
  manager->SetRenderSize(baseRenderWidth, baseRenderHeight);
  manager->Initialize();
  auto* offScreen = new (std::nothrow) graphics::OffScreenRenderer();
  // Needs its own null test because Created only judges the allocation on the next line. The
  // renderer gets an address, so it follows later changes of the resolution.
  if (offScreen != nullptr) offScreen->SetMainResolution(&dynamicResolution);
  return Created("tenvo::graphics::OffScreenRenderer", Publish(offScreen) && offScreen->GetImpl().Initialize());
}

// Configures the effect manager and then registers the layers, collision groups and sound
// categories. One failed registration makes the whole step fail.
bool Application::InitializeEffects() {
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  if (effects == nullptr) return false;
  vrx::vfx::InitParam param;
  param.shaders = kEffectShaders;
  param.shaderCount = static_cast<uint32_t>(std::size(kEffectShaders));
  for (uint32_t i = 0; i < vrx::vfx::InitParam::kCapacityCount; ++i) param.capacities[i] = kEffectCapacities[i];
  if (!effects->Initialize(param)) return false;
  // Set as soon as Initialize succeeds and before the registrations, so that a failed registration
  // still leads to Finalize during teardown.
  effectsStarted_ = true;
  effects->SetRenderSize(renderWidth, renderHeight, renderScaleX, renderScaleY);
  bool registered = true;
  // The &= does not short-circuit: the remaining names are still registered after one fails, and
  // the failure is kept in the result.
  for (const EffectName& layer : kEffectRenderLayers) registered &= effects->RegisterRenderLayer(layer.id, layer.label);
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) {
    offScreen->AssignEffectCameras(*effects);
  }
  for (const EffectName& group : kEffectCollisionGroups) {
    registered &= effects->RegisterCollisionGroup(group.id, group.label, group.mask);
  }
  for (const EffectName& category : kEffectSoundCategories) {
    registered &= effects->RegisterSoundCategory(category.id, category.label);
  }
  return registered;
}

bool Application::CreateQuadBuffers() {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  vrx::BufferDesc desc;
  desc.size = sizeof(kQuadVertices);
  desc.stride = kQuadStride;
  // The loop variable is a reference to the slot, so the buffers land in quadBuffers itself. If
  // one can't be made, those before it stay there and ReleaseDeviceObjects frees them.
  for (vrx::VertexBuffer*& buffer : quadBuffers) {
    buffer = device->CreateVertexBuffer(desc, kQuadVertices);
    if (buffer == nullptr) return false;
  }
  return true;
}

bool Application::CreateGpuTimers() {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr) return false;
  return gpuFrameTimer.Initialize(*device);
}

void Application::LoadCursors() {
  for (uint32_t i = 0; i < 2; ++i) {
    // A handle of 0 means not loaded, so a second call only tries the ones still missing.
    if (cursors[i] == 0) cursors[i] = plat::window::LoadCursorFromFile(kCursorFiles[i]);
  }
  // The UI shows shape 1 over its mouse items and shape 0 elsewhere.
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (vrx::ui::MouseDispatcher* dispatcher = ui != nullptr ? ui->GetMouseDispatcher() : nullptr) {
    dispatcher->defaultCursorId = 0;
    dispatcher->hoverCursorId = 1;
  }
  // Without the first cursor there is nothing to show, so cursorIndex keeps its value. The
  // dispatcher has its shape ids by then.
  if (cursors[0] == 0) return;
  cursorIndex = 0;
  const vrx::Input* input = vrx::Input::GetInstance();
  // The shape is put on screen only while keyboard and mouse input is enabled; otherwise just the
  // index is recorded.
  if (input != nullptr && input->keyboardMouseEnabled != 0) plat::window::SetCursor(cursors[0]);
}

// Saving comes before DestroyManagers, which puts renderQuality back to its defaults and deletes
// the managers. The base class finishes last.
int Application::Finalize() {
  // A file the player may want back is never replaced by the settings in force (the defaults,
  // as it could not be read); a refused one was named at start-up.
  if (settingsFile_ == SettingsFile::Unreadable) {
    vrx::String path;
    GetSettingsPath(path);
    VRX_LOG(2, "The settings file could not be read and is left as it is: %s", path.CStr());
  } else if (settingsFile_ != SettingsFile::Refused) {
    SaveSettings();
  }
  DestroyManagers();
  return vrx::Application::Finalize();
}

// Can be run again without harm: the observer is told only when something was really released, and
// the slots are cleared afterwards.
void Application::ReleaseDeviceObjects() {
  if (gpuFrameTimer.Finalize()) Destroyed("GPU timers");
  bool any = false;
  for (vrx::VertexBuffer*& buffer : quadBuffers) {
    // Has to be read before the release, because the slot is empty afterwards and the observer
    // would not be told.
    any |= buffer != nullptr;
    vrx::ReleaseGraphicsResource(buffer);
    buffer = nullptr;
  }
  if (any) Destroyed("full-screen quads");
}

// Tears down in an order set by who still reads whom, which is not simply the reverse of creation.
// Steps that find nothing are skipped, so it also serves a start-up that failed partway.
void Application::DestroyManagers() {
  // The start-up job and the loads still queued reach the managers below: the worker ends first.
  if (LoadingThread* loading = LoadingThread::GetInstance()) {
    loading->RequestStop();
    loading->JoinAndFlush();
    Destroyed("tenvo::LoadingThread joined");
  }
  if (bootLogos != nullptr) {
    delete bootLogos;
    bootLogos = nullptr;
  }
  if (speedUpIndicator != nullptr) {
    delete speedUpIndicator;
    // Clearing it matters: the scripts and the game UI hold the address of this pointer and read
    // null from now on.
    speedUpIndicator = nullptr;
    Destroyed("tenvo::SpeedUpIndicator");
  }
  ReleaseDeviceObjects();
  ReleaseNoteShortcut();
  Destroy<minimap::Manager>("tenvo::minimap::Manager");
  if (events != nullptr) {
    delete events;
    // The battle and effect links test this member on each call, so it must not keep pointing at
    // the deleted manager.
    events = nullptr;
    Destroyed("tenvo::event::Manager");
  }
  delete eventQueue;
  eventQueue = nullptr;
  Destroy<savedata::Manager>("tenvo::savedata::Manager");
  Destroy<online_shop::Manager>("tenvo::online_shop::Manager");
  Destroy<quest::Manager>("tenvo::quest::Manager");
  Destroy<achievement::Manager>("tenvo::achievement::Manager");
  Destroy<item::Manager>("tenvo::item::Manager");
  Destroy<battle::Manager>("tenvo::battle::Manager");
  // Clears the requests released up to now. The loader itself is among the last to go, after the
  // managers below.
  if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->DestroyReleasedRequests();
  // The game UI's widgets read the field, the scripts and the tables: they go first.
  // A table left open when the program ends goes while its layout and balloons still exist.
  if (minigame::Manager* games = minigame::Manager::GetInstance()) games->ReleaseGame();
  // The game UI ends in two steps: Finalize here, while the field, scripts and tables still exist,
  // and deletion further down once the effects are finalized.
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
    gameUi->Finalize();
    Destroyed("tenvo::ui::Manager::Finalize");
  }
  Destroy<fieldmap::Manager>("tenvo::fieldmap::Manager");
  Destroy<camera::Manager>("tenvo::camera::Manager");
  Destroy<FadeManager>("tenvo::FadeManager");
  Destroy<script::Manager>("tenvo::script::Manager");
  Destroy<activevoice::Manager>("tenvo::activevoice::Manager");
  Destroy<NowLoading>("tenvo::NowLoading");
  Destroy<datatable::Manager>("tenvo::datatable::Manager");
  Destroy<resource::Manager>("tenvo::resource::Manager");
  // Finalized but not deleted, as this class did not create it. This must stay ahead of the sound
  // manager's deletion, since the sound callback holds a raw pointer to that manager.
  if (vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance(); effects != nullptr && effectsStarted_) {
    effects->Finalize();
    effectsStarted_ = false;
    Destroyed("vrx::vfx::Manager");
  }
  Destroy<ui::Manager>("tenvo::ui::Manager");
  Destroy<graphics::DeferredManager>("tenvo::graphics::DeferredManager");
  Destroy<graphics::OffScreenRenderer>("tenvo::graphics::OffScreenRenderer");
  Destroy<graphics::Manager>("tenvo::graphics::Manager");
  Destroy<sound::Manager>("tenvo::sound::Manager");
  Destroy<vrx::video::Manager>("vrx::video::Manager");
  // Like the effect manager it is only finalized, and only if it was started; clearing the flag
  // keeps a second call from finalizing it twice.
  if (vrx::JobManager* jobs = vrx::JobManager::GetInstance(); jobs != nullptr && jobsStarted_) {
    jobs->Finalize();
    jobsStarted_ = false;
    Destroyed("vrx::JobManager");
  }
  Destroy<LoadingThread>("tenvo::LoadingThread");
  Destroy<ASyncLoader>("tenvo::ASyncLoader");
  // Reset last, after the field manager that held the address of entry 0 is gone, so both entries
  // are back at their defaults for another start.
  renderQuality[0] = graphics::RenderQuality();
  renderQuality[1] = graphics::RenderQuality();
}

}  // namespace tenvo

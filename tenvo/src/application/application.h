// The game's application object, the one object of the framework's application class. It
// describes the game to the framework, mounts the game's packs, creates every game manager at
// start-up in a fixed order and destroys them at shut-down in a fixed order, steps them each
// frame, composes the frame from the UI and effect layers, keeps the render size and the gamma,
// and answers resizes and achievement unlocks. It owns the player's key bindings and keeps the
// settings file "setting.json" in the user folder (display settings, graphics options, key
// bindings) and the system settings block of the save data (defaults, first language, the path
// rules of the language and music options).
//
// The application module is the game's composition root: this object and its states, frame,
// settings and input, the boot logos, the loading screen, the resource manager and the links it
// installs between modules. What the modules below it read of the application's shell (the
// loading thread, the async loader, key config, button icons, the frame's update context and view
// record) is in shell/, below every module that reads it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/app/application.h"
#include "core/graphics/graphics_setting.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "application/journal/application_play_journal.h"
#include "fieldmap/manager/fieldmap_renderer.h"
#include "graphics/manager/graphics_dynamic_resolution.h"
#include "graphics/manager/graphics_render_quality.h"
#include "shell/shell_key_config.h"
#include "savedata/savedata_manager.h"
#include "ui/staging/ui_speed_up_indicator.h"
#include "shell/shell_update_context.h"
#include "shell/shell_view_record.h"

namespace vrx {
class JSONImplText;
class Renderer;
class VertexBuffer;
namespace savedata {
class Accessor;
}  // namespace savedata
}  // namespace vrx

namespace tenvo {

class BootLogos;
class SpeedUpIndicator;

namespace event {
class EventQue;
class Manager;
}  // namespace event

// Where Render draws: the UI layers, the effect layers, the two scene composition stages, the
// field renderer's blur over the UI and its overlay, in the order of kRenderPlan.
class FrameLayers {
 public:
  virtual ~FrameLayers() = default;
  virtual void DrawUi(int32_t layer) = 0;
  virtual void DrawEffects(int32_t layer) = 0;
  virtual void ComposeStage(int32_t stage) = 0;
  virtual void DrawFieldBlur() = 0;
  virtual void DrawFieldOverlay() = 0;
};

namespace datatable {
struct GraphicsPresetTableData;
}

class Application : public vrx::Application {
 public:
  // Places in the system settings block.
  static constexpr uint32_t kSettingTextLanguage = 47;
  static constexpr uint32_t kSettingVoiceLanguage = 48;
  static constexpr uint32_t kSettingMusicSet = 49;
  static constexpr uint32_t kSettingGraphicsFirst = savedata::SystemSaveData::kSettingGraphicsFirst;
  static constexpr uint32_t kGraphicsOptionCount = graphics::kGraphicsOptionCount;
  static constexpr uint32_t kSettingBrightness = 13;
  static constexpr uint32_t kSettingOptions = 54;
  static constexpr uint8_t kOptionControllerMode = 0x20;

  static constexpr uint32_t kPackCount = 43;
  // The packs start-up mounts, in mount order.
  static const char* const kPackNames[kPackCount];
  // The opening movie; start-up and the language settings both lead it to the English copy.
  static constexpr const char* kOpeningMovie = "movie/webm/tenvo_1st_ed.webm";
  static constexpr uint32_t kResolutionCount = 10;
  static constexpr uint32_t kResolutionWidths[kResolutionCount] = {640,  800,  960,  1280, 1440,
                                                                   1600, 1920, 2560, 2880, 3840};
  static constexpr uint32_t kResolutionHeights[kResolutionCount] = {360, 450, 540,  720,  810,
                                                                    900, 1080, 1440, 1620, 2160};
  static constexpr int32_t kDefaultResolutionIndex = 6;
  // The effect layer drawn at the base render size while lowResolutionEffects is set, into a
  // pooled target of this format.
  static constexpr int32_t kLowResolutionEffectLayer = 20;
  static constexpr int32_t kLowResolutionTargetFormat = 8;

  // One step of Render: a UI layer range, an effect layer, a composition stage or the overlay.
  struct RenderStep {
    enum Kind : int32_t { kUi, kEffects, kStage, kFieldBlur, kFieldOverlay };
    Kind kind;
    int32_t first;
    int32_t last;  // inclusive
  };
  static constexpr RenderStep kRenderPlan[] = {
      {RenderStep::kUi, 0, 0},      {RenderStep::kStage, 1, 1},        {RenderStep::kUi, 5, 15},
      {RenderStep::kUi, 19, 19},    {RenderStep::kEffects, 25, 25},    {RenderStep::kStage, 2, 2},
      {RenderStep::kUi, 20, 21},    {RenderStep::kFieldBlur, 0, 0},    {RenderStep::kFieldOverlay, 0, 0},
      {RenderStep::kUi, 85, 85},    {RenderStep::kEffects, 20, 20},    {RenderStep::kUi, 90, 95},
      {RenderStep::kUi, 96, 100},
  };

  // The top-level states.
  static constexpr int32_t kStateInit = 0;
  static constexpr int32_t kStateLoad = 1;
  static constexpr int32_t kStateInitGame = 2;
  static constexpr int32_t kStateLogo = 3;
  static constexpr int32_t kStateGame = 4;
  static constexpr int32_t kStateResumeLoad = 5;
  static constexpr int32_t kStateResumeStart = 6;
  static constexpr int32_t kStateCount = 7;
  // The logos start no earlier than this long after the load state began.
  static constexpr float kMinimumLoadSeconds = 2.0f;
  static constexpr const char* kInitGameFunction = "system.InitGame";

  // Pause flags (SetPause).
  static constexpr uint32_t kPauseTime = 0x01;         // scripted time scales frozen and ignored
  static constexpr uint32_t kPauseUiGroups = 0x02;     // the given UI groups paused
  static constexpr uint32_t kPauseEffectGroup0 = 0x04;
  static constexpr uint32_t kPauseEffectGroup1 = 0x08;
  static constexpr uint32_t kPauseScripts = 0x10;      // the named script threads not run
  static constexpr uint32_t kPauseCamera = 0x20;
  static constexpr uint32_t kPauseVoices = 0x40;       // sound effects of the voice tags paused
  static constexpr uint32_t kPauseBattleUi = 0x80;
  static constexpr uint32_t kVoiceTags[2] = {70010, 70015};
  static constexpr float kVoicePauseFade = 0.2f;
  // Places in the system settings block read by Vibrate.
  static constexpr uint32_t kSettingVibration = 15;
  static constexpr uint32_t kSettingVibrationStrength = 41;

  // Called with the name of each manager start-up creates or shut-down destroys, and of each
  // start-up call the top-level states make, as it happens.
  using LifecycleObserver = void (*)(void* context, const char* step, bool created);

  // Sets the description, picks the first render size, reads the settings file and mounts the
  // game's packs, keeping every mount id (also a failed one).
  Application();
  // Unmounts the packs and lets the settings file's document go.
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // "-reset_graphics", "-resume_latest" and "-no_extra_host_buffering", in the order given.
  void ParseCommandLine(const vrx::Array<vrx::String>& words) override;
  void OnDisplayChanged() override;
  // Sends the opening movie to its English copy.
  int PreInitialize() override;
  // Creates the managers in their order; 1, with a message naming it, at the first that cannot
  // be made. Finalize after a failed Initialize destroys what was made.
  int Initialize() override;
  // Destroys the managers in their order, skipping those never made, after writing the settings
  // in force back to the settings file, so that the next start finds them; a file that was there
  // but could not be read, or was refused, is left for the player to mend.
  int Finalize() override;
  // Also ends the program (exit code 1) once the top-level states stopped start-up.
  int PreUpdate(float dt) override;
  // Under the application mutex: the top-level state, then the managers' per-frame steps.
  int Update(float dt) override;
  // Under the application mutex: GPU timing, the render size, the UI and effect preparation and
  // the gamma.
  int PreRender(float dt) override;
  void BeginFrame() override;
  int Render() override;
  bool OnResize(uint32_t clientWidth, uint32_t clientHeight) override;
  void OnResizeFinished() override;
  // Sets scenario flag 900 + id and, for ids 0 to 99, flag 8000 + id with a notice, then the
  // all-achievements row when every other row is set.
  void OnTrophyUnlocked(uint32_t id) override;

  // The render size from the window size and the dynamic resolution (at construction and every
  // PreRender).
  void UpdateRenderSize();
  // The sizes the field's scene renderer draws at this frame.
  using ViewRecord = tenvo::ViewRecord;
  ViewRecord GetViewRecord() const;
  // The last table entry not wider than `windowWidth`; `previous` when the window is narrower
  // than the first.
  static int32_t PickResolutionIndex(uint32_t windowWidth, int32_t previous);
  // The factor the render device's gamma takes for a brightness of 0 to 100 (50: 1.0).
  static float GammaFromBrightness(uint8_t brightness);
  // Draws the frame's layers in the order of kRenderPlan.
  static void ComposeLayers(FrameLayers& layers);
  // Effect layer 20 into a pooled target at the base render size, seeded from the back buffer
  // and copied back onto it with the two full-screen quads; drawn directly when no target or
  // back buffer can take it.
  void RenderLowResolutionEffects(vrx::Renderer* renderer);
  // The render size from the window size and a rendering scale: base and current size become
  // the window size times `factor`; the graphics manager's target limit follows and its pooled
  // targets are dropped. Under the render lock and the device's lock, after the device's flush.
  // Asked on the update thread, it is applied at the next PreRender, on the main thread, which
  // holds the render lock already: the update thread never takes it under the application mutex.
  void ApplyRenderingScale(float factor);
  // The field's initialisation at the render size, which the load state asks for. The main thread
  // reads the field's scene renderer while it draws, so on the update thread it is left for the
  // next PreRender and the answer is false until it has run.
  bool InitializeField();
  // Frees cached resources when the allocator is short of memory before a map loads.
  void CheckCPUMemory();

  static void SetLifecycleObserver(LifecycleObserver observer, void* context);

  // Stores the pause flags (the next call replaces them) and applies each flag's pause or resume
  // to the UI groups of `uiGroupMask`, the two effect groups and the voices.
  void SetPause(uint32_t flags, uint32_t uiGroupMask);
  // Starts a pad vibration when the vibration option is on, the last input came from the pad, no
  // time-scale override runs and a pad device exists; the strengths are scaled by the strength
  // option (10: as given), and the pad device limits them to 0-1.
  void Vibrate(float left, float right, float duration, float fadeIn, float fadeOut);
  // Action input. Basic actions 0-19 take the basic key bindings and the pad button of their
  // option, 20 and 21 are confirm and cancel; extended actions 20-89 take the extended bindings.
  // An action outside its table answers 0, -1 (pad code) or 0 (icon).
  // The pad code of a basic action, 20 and 21 the confirm and cancel buttons; -1 without one.
  int32_t GetPadButtonForAction(int32_t action) const;
  // State bits of a basic action; mode 1: keys and mouse only.
  uint8_t GetActionInput(int32_t action, int32_t mode) const;
  // State bits of an extended action; mode 1: keys only, 2: pad only.
  uint8_t GetExtActionInput(int32_t action, int32_t mode) const;
  int32_t GetPadIconForAction(int32_t action) const;
  // The pad icon of the action of a basic placeholder (900-919).
  int32_t GetButtonIconForAction(int32_t placeholder) const;
  // The icon of a placeholder: kind 0 follows the last input device, 1 keyboard, 2 pad; `primary`
  // picks the first key over the second. `bindings` null: the application's own.
  int32_t GetButtonIcon(int32_t placeholder, const KeyConfig* bindings, int32_t kind, bool primary) const;
  // Copies the bindings for the key configuration menu into `target`: with `fromApplication` the
  // source application's basic and extended tables (20 and 70 records at most); otherwise the pad
  // page, the 20 basic records with the pad-button option of each action as key 1 and no key 2.
  static void CopyKeyBindings(const Application* source, KeyConfig* target, bool fromApplication);
  // Presses the action's pad button for the next state query (the UI mouse dispatcher's click).
  void PressActionButton(int32_t action) override;
  // The inputs of an extended action, as the fast-forward toggle asks for them.
  static ActionInputs GetActionInputs(int32_t action);

  // Runs "system.InitGame" to its end; a name that does not resolve is logged and skipped.
  static void RunInitGame();

  // Reads "Graphics" into the render device's display settings and "KeyConfig" into the key
  // bindings; a missing or unreadable file leaves both as they are. Called on the update thread,
  // the display settings reach the device at the next PreRender, on the main thread. The file is
  // read at the first call (at construction) and kept: later calls and the graphics options take
  // what was read then. A path too long for a stream, or a file larger than
  // vrx::kUserFileSizeLimit, is refused with one message.
  void LoadSettings();
  // Writes the whole settings file: the device's display settings, the graphics options of the
  // system settings block (when the save-data manager exists) and the key bindings. A failed
  // write, or a path too long to read back, is logged and keeps the previous file; false then.
  bool SaveSettings() const;
  // How many times the settings file was written, for the play journal.
  uint32_t GetSettingsSaveCount() const { return settingsSaveCount_.load(std::memory_order_relaxed); }
  // Fills the graphics options of the system settings block from "Graphics2" of the settings
  // file, each value within its option's range, else the platform preset's (`preset`, may be
  // null), else the default. Without the file's section, or when useDefaultGraphics2 is set,
  // every option takes the preset's value or the default, and useDefaultGraphics2 is set. Each
  // stored option is applied to renderQuality[0] at once. Nothing without the save-data manager.
  void ReadGraphics2Settings(const datatable::GraphicsPresetTableData* preset);

  // Fills a system settings block (SystemSaveData::kSettingsSize bytes from body byte 512) with the
  // defaults and the store's languages; positions 34-39 and the music set stay as they are.
  static void SetDefaultSystemSettings(uint8_t* block);
  // The path rules of a text language (0-7; any other number is English), then the fonts of
  // the language.
  static void SetupLanguagePaths(int32_t textLanguage);
  // The voice folder of a voice language (1-7; 0 and any other number take the Japanese
  // voices), then tells the audio engine to drop the voices it holds.
  static void SetupVoiceLanguagePaths(int32_t voiceLanguage);
  // The music folder of a music set (1 or 2; other sets keep the first soundtrack's folder).
  static void SetupMusicSetPaths(int32_t musicSet);
  // After the text language changed (application_language.cpp): the paths and tables of the
  // language, the scripts, the game UI and what is built on it (fast-forward indicator, loading
  // screen, save icons, active-voice pop-ups), the field's HUD, effects and map scripts and the
  // battle's parts are let go and built again in the new language.
  void ReloadLanguage(int32_t textLanguage);
  // The soundtrack option changed: stores it, points the music folder at the set's and restarts
  // what plays on the other bank of music lines while the old lines fade out.
  static void SwitchMusicSet(int32_t musicSet);
  // "setting.json" in the user folder.
  static void GetSettingsPath(vrx::String& out);
  // Connects the save data's settings to the modules above it: a loaded settings record reaches
  // the sound volumes, the UI's message options and the graphics options of the running
  // application; the soundtrack option reaches SwitchMusicSet. Remove undoes it.
  static void InstallSaveSettingsLink();
  static void RemoveSaveSettingsLink();
  // Connects the save and load flow to the game's message window, sounds and keys, and to the
  // field's and the battle's say on autosaves (application_save_flow.cpp).
  static void InstallSaveFlowLink();
  static void RemoveSaveFlowLink();

  KeyConfig keyConfig;
  // "Graphics2" of the settings file is not read: the graphics options take the preset.
  bool useDefaultGraphics2 = false;

  // Set from construction until the loading state starts its job: Render only clears.
  std::atomic<uint8_t> renderSuspended{1};
  std::atomic<uint8_t> startupJobDone{0};
  UpdateContext updateContext;
  // The render-size block.
  uint32_t windowWidth = 0;
  uint32_t windowHeight = 0;
  uint32_t baseRenderWidth = 0;
  uint32_t baseRenderHeight = 0;
  uint32_t renderWidth = 0;
  uint32_t renderHeight = 0;
  uint32_t backBufferWidth = 0;
  uint32_t backBufferHeight = 0;
  float renderScaleX = 1.0f;
  float renderScaleY = 1.0f;
  float windowRatioX = 1.0f;  // window width / 1920
  float windowRatioY = 1.0f;  // window height / 1080
  int32_t indexChangeRequest = 0;
  int32_t resolutionIndex = kDefaultResolutionIndex;
  int32_t automaticResolutionIndex = kDefaultResolutionIndex;
  bool renderSizeInitialized = false;
  bool fixedResolutionIndex = false;
  bool secondChangeRequest = false;
  // Effect layer 20 is drawn at the base render size (set by the field map and a script command).
  bool lowResolutionEffects = false;
  graphics::DynamicResolution dynamicResolution;
  // The back-buffer size when the field's post-process output became active (Render).
  fieldmap::RememberedSize rememberedBackBuffer;
  // The render quality in force ([0], filled from the graphics options) and the one before the
  // option menu changed them ([1]).
  graphics::RenderQuality renderQuality[2];
  // The render quality the scene renderer draws a frame with: renderQuality[0] as it stood when the
  // frame was handed to the render thread, so that an option changed during the next update is not
  // read half-written by the draw.
  graphics::RenderQuality drawnRenderQuality;

  float realFrameTime = 0.0f;
  float scaledFrameTime = 0.0f;
  vrx::Tween<float> timeScaleTweens[2];
  // Three scales and a word; a third scale above 0 multiplies the world's time. The battle's skip
  // writes all four.
  float timeScaleOverride[4] = {-1.0f, -1.0f, -1.0f, 0.0f};
  uint32_t pauseFlags = 0;
  // Bit 0: effects keep their own speed instead of following the two time scales.
  uint32_t gameSpeedFlags = 0;
  bool resizedThisFrame = false;
  bool displayChanged = false;
  // While set PreUpdate does not fall back to keyboard and mouse without a pad.
  bool controllerModeHold = false;
  // Set by a menu that quits the program: PreUpdate no longer switches keyboard and mouse back on
  // while the window closes.
  std::atomic<bool> quitting{false};
  bool resumeLatest = false;
  // Mouse input of the message window: while 0 its clicks stay off (the game UI reads it through
  // its link).
  uint8_t mouseInput = 1;
  float elapsed = 0.0f;
  // Owned; made by the states.
  SpeedUpIndicator* speedUpIndicator = nullptr;
  BootLogos* bootLogos = nullptr;
  // The story events of the field and their queue; owned, made by the load state after the
  // field's initialisation.
  event::Manager* events = nullptr;
  event::EventQue* eventQueue = nullptr;
  vrx::StateMachine<Application, kStateCount> stateMachine;
  // Set by the top-level states when start-up cannot go on: the states stop and the program ends.
  std::atomic<uint8_t> startupFailed{0};

  vrx::Array<uint32_t> packIds;
  vrx::VertexBuffer* quadBuffers[2] = {};
  graphics::GPUFrameTimer gpuFrameTimer;

  // The in-game frame's seconds (the update's step times the game speed) the field monsters turn
  // the leader's displacement into a speed with; 1 until the first in-game frame (StateGame).
  float gameFrameTime = 1.0f;

  // Written while the environment names a recorded input, also one that was refused (set at
  // PreInitialize).
  bool journalled = false;
  PlayJournal playJournal;

  std::mutex& GetMutex() { return mutex_; }

 private:
  enum class SettingsFile { NotRead, Read, Missing, Unreadable, Refused };
  // Records the step for the observer; on failure logs "<name> could not be created".
  static bool Created(const char* name, bool made);
  static void Destroyed(const char* name);
  bool CreateManagers();
  // The deferred material table, the graphics manager (its target limit the base render size)
  // and the off-screen renderer with its render flow.
  bool CreateGraphicsManagers();
  // Hands the script manager the loading screen, the time scales and the key bindings.
  void LinkScriptManager();
  bool InitializeEffects();
  bool CreateQuadBuffers();
  bool CreateGpuTimers();
  void LoadCursors();
  void DestroyManagers();
  void ReleaseDeviceObjects();
  bool FieldAllowsDynamicResolution() const;

  // The settings file's document, read at the first call (null when the file could not be read).
  const vrx::JSONImplText* GetSettingsDocument();
  // The render device's settings, which the main thread reads while it composes and presents a
  // frame: written at once on any thread but the update thread, which leaves them for PreRender.
  void HandOverGraphicsSetting(const vrx::GraphicsSetting& settings);
  // What the update thread left for the main thread: the display settings, the rendering scale and
  // the field's initialisation.
  void TakeHandOver();
  bool OnUpdateThread() const { return IsMainOrParallelUpdateThread() && !IsMainThread(); }

  // Reports a start-up call to the observer.
  static void Called(const char* step);
  // Logs the failed step and stops start-up.
  void StopStartup(const char* step);
  // The start-up job of the loading thread.
  void RunStartupJob();
  void FinishLoading();
  void StepGameEffects(float dt);
  // While a recording plays: rests until the loading thread has no job left and the save
  // accessor's worker has ended (or kLoadingWaitSeconds).
  void WaitForLoadingThread();
  static constexpr double kLoadingWaitSeconds = 60.0;
  // While a recording plays: rests while a place's music waits for the audio engine to let the
  // old piece go (at most the music's own limit for that wait).
  void WaitForOldMusic();
  // The platform's save-data accessor (the one place that names its back end).
  static vrx::savedata::Accessor* CreateSaveDataAccessor();
  static void StateInit(Application* self, float dt);
  static void StateLoad(Application* self, float dt);
  static void StateInitGame(Application* self, float dt);
  static void StateLogo(Application* self, float dt);
  static void StateGame(Application* self, float dt);
  static void StateResumeLoad(Application* self, float dt);
  static void StateResumeStart(Application* self, float dt);

  std::mutex mutex_;
  // What start-up configured, so that shut-down finalises only that.
  bool jobsStarted_ = false;
  bool effectsStarted_ = false;
  bool quitPosted_ = false;
  // The last write is at shut-down, on the main thread.
  mutable std::atomic<uint32_t> settingsSaveCount_{0};
  // What reading the settings file found, and the document read (owned).
  SettingsFile settingsFile_ = SettingsFile::NotRead;
  vrx::JSONImplText* settingsDocument_ = nullptr;
  // What the update thread left for the next PreRender; under the application mutex.
  vrx::GraphicsSetting pendingGraphics_;
  bool graphicsPending_ = false;
  float pendingRenderingScale_ = 1.0f;
  bool renderingScalePending_ = false;
  bool fieldSetupPending_ = false;
};

}  // namespace tenvo

// A field to run frames on, for the field tests' bench, benchmarks and fuzz targets alike (no test
// framework here): the field map manager after Initialize with the camera and battle managers, the
// sound manager over the test audio engine, an input the caller steers, a started loading thread
// the caller can hold, job groups run inline, seeded random draws and frames of 1/60 s; the sample
// content written and loaded as the program has it; and the walks of a player's stick. What a
// field needs beneath it (files, device, resource cache, scripts, tables, save data) is either the
// caller's (the tests' fixtures) or an Environment.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "core/audio/engine/audio.h"
#include "core/scene/scene_actor.h"
#include "core/file/pack/file_cache_manager.h"
#include "core/file/pack/pack_file_manager.h"
#include "core/thread/vrx_job_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "shell/shell_key_config.h"
#include "shell/shell_loading_thread.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/loading_thread_harness.h"
#include "vrx/core/resource/resource_test_device.h"

namespace vrx {
class ResourceCache;
class ModelMaterialFactory;
}  // namespace vrx
namespace vrx::script {
class Script;
}  // namespace vrx::script
namespace vrx::ui {
class Manager;
}  // namespace vrx::ui
namespace vrx::vfx {
class Manager;
}  // namespace vrx::vfx
namespace tenvo::ui {
class Manager;
}  // namespace tenvo::ui
namespace tenvo::item {
class Manager;
}  // namespace tenvo::item

namespace field_world {

// One frame.
inline constexpr float kFrame = 1.0f / 60.0f;
// The size the scene renderer prepares its frames at.
inline constexpr uint32_t kRenderWidth = 64;
inline constexpr uint32_t kRenderHeight = 36;

// What lies beneath a field, for a program without the tests' fixtures: a fresh folder as the
// current one (removed again by Stop), file cache and pack managers, the stand-in render device
// (with an immediate renderer when asked), a resource cache with the graphics loaders and plain
// materials, a script manager, the data-table holders and save data, each made the instance.
class Environment {
 public:
  Environment();
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // False with the reason when a step fails; Stop undoes what was done either way.
  bool Start(bool rendering, std::string* error);
  void Stop();

  std::unique_ptr<tenvo::script::Manager> scripts;
  tenvo::datatable::Manager tables;
  std::unique_ptr<tenvo::savedata::Manager> save;

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
  vrx::FileCacheManager fileCache_;
  vrx::PackFileManager packs_;
  std::unique_ptr<resource_test::TestDevice> device_;
  std::unique_ptr<vrx::ModelMaterialFactory> materials_;
  vrx::ResourceCache* cache_ = nullptr;
  bool started_ = false;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // An actor type of the scene files, registered once.
  static void RegisterActorType(const char* name, vrx::ActorTypeInfo::Creator creator, uint32_t id);

  // Registers the field's scene actor types, installs every manager as the instance, starts the
  // loading thread and initialises the field (its scene renderer at kRenderWidth x
  // kRenderHeight); with `rendering`, RenderFrame prepares and draws each frame on the device's
  // immediate renderer. Needs the script manager, tables and save data as instances. False with
  // the reason when a step fails.
  bool Start(bool rendering, std::string* error);
  // Lets the loading thread end (its queued jobs cancelled) and lets everything go, the field
  // first; the caller's instances (scripts, tables, save data) stay.
  void Stop();

  // Writes the program's sample content below the current folder as the build writes it, loads
  // the start-up tables and the resident scripts a map change and the field's objects call into.
  bool LoadSampleContent(std::string* error);
  // Runs `command <group> <index>` with the arguments (script literals) on a script thread
  // without owner, as a map script would. False when the call does not assemble.
  bool RunCommand(uint32_t group, uint32_t index, const std::vector<std::string>& arguments, std::string* error);
  // A new game's party: the list cleared, the charas joined and the first made leader, each by
  // its party command as the game's scripts run them.
  bool SetUpParty(const std::vector<uint32_t>& charas, std::string* error);
  // A new game as the title starts it: the sample content's "system.NewGame" on the script
  // manager's main thread (the party joins and takes up its roster records). False when it does
  // not run.
  bool NewGame(std::string* error);
  // The battle as the application runs it: the item manager over the save data, the game UI over
  // the framework's, the battle commands as script group 13, the battle's links and the battle
  // manager's flow parts; the field's, the menus' and the UI's actions read the stand-in keyboard
  // and pad through the key bindings (`keys`, the defaults) as the application reads the real
  // ones. From then on every Step also runs the battle's clock and UI and both UIs, as the game
  // state does; Stop lets it all go. Call after LoadSampleContent. False with the reason when a
  // step fails.
  bool StartBattle(std::string* error);
  // The effects as the program starts them, with the field's common ones loaded (the field
  // attack's strike among them), stepped by every Step from then on and let go with the battle.
  // Without them the leader's field attack strikes nothing. Call after StartBattle.
  bool StartEffects(std::string* error);

  // A button of the stand-in devices: a pad code, or a keyboard key's input code, which the key
  // bindings ask through the keyboard alias.
  struct Button {
    int32_t code = -1;
    bool keyboard = false;
  };
  static Button Pad(int32_t padCode) { return Button{padCode, false}; }
  // The key of a key index (the key bindings' numbering).
  static Button Key(int32_t keyIndex);
  // The pad button the system settings give a basic action (0-19), or confirm (20) and cancel (21).
  static Button PadOf(int32_t action);
  // Presses the button for one frame, then lets it go.
  void Press(Button button);
  // Holds the button down (pressed on the first frame) until it is let go.
  void Hold(Button button, bool down);
  // The player's key bindings the actions are read through.
  tenvo::KeyConfig keys;

  // ---- The sample world's battle (after StartBattle) ----
  // A new game on "sample01" (with `lineup`, only those of the party fight), then the leader walks
  // up to the beetle's area until the beetle engages the party and presses the encounter button.
  // With `strikeFirst` the leader walks up to the beetle and strikes it with the field attack
  // until it is stunned before pressing the button. False with the reason when the battle did not
  // start.
  bool MeetSampleBeetle(const std::vector<uint32_t>& lineup, std::string* error, bool strikeFirst = false);
  // The beetle's field-monster state (-1 without it), and whether it is the stun.
  int32_t SampleBeetleFieldState();
  bool SampleBeetleStunned();
  // The leader's field attack runs or is about to.
  bool LeaderSwinging() const;
  // A turn of the battle: who acted, whether its AT delay was the least of the charas still
  // standing, and every listed chara's HP as the turn began.
  struct BattleTurn {
    uint32_t chrId = 0;
    bool soonest = false;
    std::vector<int32_t> hp;
    bool operator==(const BattleTurn& other) const { return chrId == other.chrId && hp == other.hp; }
  };
  struct BattleRun {
    std::vector<int32_t> states;  // the battle manager's states, each once, in order
    std::vector<BattleTurn> turns;
    std::map<uint32_t, std::vector<uint16_t>> skills;  // per chr id, the skills it acted with
    bool popupShown = false;
    int frames = 0;
  };
  // Frames until the turn battle has ended and the manager is back in its field state, or its
  // game-over menu is open, at most `limit`.
  BattleRun RunTurnBattle(int limit);

  // The field in play: its play state at the bottom of the stack, entered by one frame.
  void EnterField();
  // The states pushed over the bottom level of the stack, from the bottom up.
  std::vector<int32_t> PushedStates() const;
  // Places the camera as an outside driver would: the camera manager no longer copies its slots
  // into it.
  void SetCamera(const vmath::Vector3& eye, const vmath::Vector3& target);

  // Frames as the game state runs them: the named script threads, the field with every time of
  // the context at kFrame, the effects (after StartEffects), then the camera.
  void Step(int frames = 1);
  // The application's pre-render and render steps of one frame for the field (nothing without
  // rendering): the scene gathered and prepared, then drawn and the handshake let go; after
  // StartBattle the UI's layers over it, as the program composes them.
  void RenderFrame();
  // The loading thread: held inside a job (what is queued waits), let go, and run to its end.
  void HoldLoading();
  void ReleaseLoading();
  void RunLoadingJobs();
  // Frames (Step and the loading thread drained) until the field is no longer busy and nothing is
  // pushed over the bottom of its stack, at most `limit`.
  void RunMapChange(int limit = 300);

  // ---- Walking: each frame of a walk runs `frame` ----
  std::function<void()> frame;
  // The leader (null without one) and where it stands.
  tenvo::chara::Actor* Leader() const;
  vmath::Vector3 LeaderAt() const;
  // Holds the left stick at (x, y) (y negative: away from the camera) for `frames` frames, then
  // lets go.
  void Walk(float x, float y, int frames);
  // Steers the leader toward `target` with the stick at `tilt`, against the camera's view as a
  // player would, until it is within `near` of it on the ground plane (the stick let go and one
  // more frame) or `frames` have passed; answers whether it got there.
  bool WalkTo(const vmath::Vector3& target, float near, int frames, float tilt);

  std::unique_ptr<tenvo::fieldmap::Manager> field;
  tenvo::camera::Manager cameras;
  tenvo::battle::Manager battles;
  vrx::JobManager jobs;
  tenvo::LoadingThread loading;
  test::FakeInput input;
  vrx::audio::Audio audio;
  test::AudioTestEngine* engine = nullptr;  // owned by audio
  tenvo::sound::Manager sounds;
  // Made by StartEffects and StartBattle.
  std::unique_ptr<vrx::vfx::Manager> vfx;
  std::unique_ptr<vrx::ui::Manager> ui;
  std::unique_ptr<tenvo::ui::Manager> gameUi;
  std::unique_ptr<tenvo::item::Manager> items;

 private:
  void StopBattle();

  test::LoadingThreadHarness harness_;
  bool rendering_ = false;
  bool held_ = false;
  bool started_ = false;
  bool battleStarted_ = false;
  std::vector<std::unique_ptr<std::vector<uint8_t>>> images_;
  std::vector<std::unique_ptr<vrx::script::Script>> scriptObjects_;
};

}  // namespace field_world
